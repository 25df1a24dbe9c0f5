#pragma once
// The sheet record of the spreadsheet grid: the cell texts and column
// definitions of one grid. A sheet belongs to the dialog that shows it (its
// owner): the owner allocates it, sets its shape and columns, allocates and
// fills its rows, attaches it to a grid window ("VANTREL:SPREADSHEET",
// materials/ssgrid.h), reads the cells back when the user confirms, and
// frees it. The grid changes cell texts, the cursor and scroll state, and
// the order of rows, but never allocates or frees a sheet or a row.
//
// Every cell is a text: numbers as the user sees them (display units),
// materials as their record id in decimal ("-1" for none), choices as short
// code words; the grid interprets a cell only when an editor opens on it.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "platform/win32.h"

inline constexpr int SS_MAX_ROWS = 1000;
inline constexpr int SS_MAX_COLUMNS = 40;
// The longest text a cell can hold (its column's max_length is at most it).
inline constexpr int SS_MAX_TEXT = 49;

// SSCELL_TYPE: what a column's cells hold, and so which editor F2, a right
// click or a heading click opens (materials/sseditors.h).
enum SSCELL_TYPE : std::int32_t {
    SSCELL_TEXT = 0,
    SSCELL_ITEM = 1,
    SSCELL_UNIT_PANEL = 2,         // panel, length, area, square
    SSCELL_UNIT_PIECE_OLDQ = 3,    // piece, length, area, square (old code "Q")
    SSCELL_UNIT_STRIP = 4,         // panel, length, area, square, strip
    SSCELL_SHOW_HEADER_NAME = 5,   // Y / N
    SSCELL_PARTIAL_PANEL = 6,
    SSCELL_SUPPLIER = 7,
    SSCELL_REUSE_EXTRA = 8,        // YES / NO
    SSCELL_METAL_PANEL = 9,
    SSCELL_DETAIL_RIDGE = 10,      // 10..17: detail material of a kind
    SSCELL_DETAIL_HEADWALL = 17,
    SSCELL_PANEL_WIDTH = 18,
    SSCELL_PANEL_LENGTH = 19,
    SSCELL_GRID_ORIENTATION = 20,  // V / H
    SSCELL_ROUND_UP = 21,          // YES / NO
    SSCELL_ITEM_TYPE = 22,         // DISCRETE / CONT
    SSCELL_MIN_ACTION = 23,
    SSCELL_STEP_ACTION = 24,
    SSCELL_DETAIL_TYPE = 25,
    SSCELL_COLOR = 26,             // 0..15
    SSCELL_FASTENER_UNIT = 27,
    SSCELL_UNIT_TEXT = 28,         // free text with suggestions
    SSCELL_CONE_PARTIAL = 29,
    SSCELL_UNIT_PIECE = 30,
    SSCELL_FLAT_SHEET = 31,
    SSCELL_DETAIL_KIND = 32,       // DETAIL_KIND letter
    SSCELL_FONT = 33,
    SSCELL_HEADER_NAME = 34,
    SSCELL_UNIT_BUNDLE = 35,       // piece, length, area, square, bundle
    SSCELL_COVERAGE_TYPE = 36,     // M / T
    SSCELL_TILE_SHINGLE = 37,
    SSCELL_SHOW_HEADER_VALUE = 38,  // Y / N
    SSCELL_IGNORE_DETAIL_ANGLE = 39,  // Y / N
    SSCELL_COLOR_DEFAULT = 40,     // -1 ("Default") .. 15
};
inline constexpr int SSCELL_LAST = SSCELL_COLOR_DEFAULT;

// One column definition.
struct SSCOLUMN {
    std::int32_t max_length = 0;     // characters a cell holds, at most SS_MAX_TEXT
    std::int32_t display_width = 0;  // width in average characters
    std::int32_t pixel_width = 0;    // set by the grid: average character width x display_width + 20
    std::int32_t cell_type = SSCELL_TEXT;
    std::int32_t read_only = 0;      // 1: not editable, heading not clickable, no editor
    std::int32_t upper_case = 0;     // 1: typed input is upper-cased
    char heading[50] = {};           // centred in the heading row; the plain editor's label
    char units[10] = {};             // the plain editor's units label; "" for none
};

// One sheet. Row r is allocated exactly when 0 <= r < rows; a cell of an
// allocated row has room for its column's max_length characters and the
// terminator.
struct SSDATA {
    std::int32_t rows = 0;              // owner: rows in use, 0..SS_MAX_ROWS
    std::int32_t columns = 1;           // owner: columns in use, 1..SS_MAX_COLUMNS
    std::int32_t row_height = 0;        // grid
    std::int32_t heading_column = -1;   // grid: the column whose "Column Change" editor is open
    std::int32_t current_row = -1;      // grid: -1 when there is no cursor
    std::int32_t current_column = 0;    // grid: -1 is the row-marker column
    std::int32_t top_row = 0;           // grid
    std::int32_t left_column = 1;       // grid: first scrolling column shown
    std::int32_t visible_rows = 0;      // grid
    std::int32_t last_left_column = 1;  // grid: greatest left_column
    RECT client{};                      // grid: the window's client rectangle
    std::int32_t fit_columns = 0;       // owner: 1 sizes the window to all columns
    std::int32_t row_marker = 0;        // owner: 1 shows row markers, columns 0 and 1 fixed
    std::int32_t row_moving = 0;        // grid: 1 while a row is picked up
    std::array<std::array<std::unique_ptr<char[]>, SS_MAX_COLUMNS>, SS_MAX_ROWS> cells;
    std::array<SSCOLUMN, SS_MAX_COLUMNS> column{};

    // The text of a cell of an allocated row.
    char* cell(int row, int col) { return cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)].get(); }
    const char* cell(int row, int col) const
    {
        return cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)].get();
    }
    SSCOLUMN& col(int c) { return column[static_cast<std::size_t>(c)]; }
    const SSCOLUMN& col(int c) const { return column[static_cast<std::size_t>(c)]; }
};

// A new sheet with no rows, or null when memory is short (the owner
// reports it in its own words).
std::unique_ptr<SSDATA> malloc_ssdata();
// Fills one column definition; pixel_width is left for the grid. Texts
// longer than their fields are cut; max_length is kept within 1..49.
void set_sscolumn(SSCOLUMN& column, const char* heading, int max_length, int display_width, int read_only,
                  int upper_case, int cell_type, const char* units);
// Allocates the cells of one row (columns 0 .. columns - 1), every cell
// empty. A row outside the sheet (beyond the 1000th) is refused with
// message 602; a cell that cannot be allocated shows message 501 with
// "malloc_ssline" and stops (the cells allocated before it stay). Returns
// 1 when the whole row is allocated, else 0. The owner raises rows itself.
int malloc_ssline(SSDATA& sheet, int row);
// Frees every cell of a row (null sheet: nothing).
void free_ssline(SSDATA* sheet, int row);
// Frees rows 0 .. rows - 1 and the record; the variable becomes null.
void free_ssdata(std::unique_ptr<SSDATA>& sheet);
// Moves the texts of row `row` so that it comes just before the row that
// is at before_row now (after the last row when before_row is rows). Texts
// move between the existing cell buffers.
void insert_ssdata(SSDATA& sheet, int before_row, int row);

// Stores text in a cell, at most its column's max_length characters.
void set_sscell(SSDATA& sheet, int row, int col, std::string_view text);

// Appends a row holding the texts (one per column, from column 0; missing
// ones stay empty). Returns 1, or 0 when the row could not be allocated
// (message 602 or 501 shown) and the sheet is unchanged.
int append_ssline(SSDATA& sheet, std::initializer_list<std::string_view> texts);
// The text of a cell with leading and trailing blanks removed ("" for a
// cell outside the sheet).
std::string trimmed_sscell(const SSDATA& sheet, int row, int col);
