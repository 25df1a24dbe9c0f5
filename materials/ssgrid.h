#pragma once
// The spreadsheet grid window, class "VANTREL:SPREADSHEET": shows a sheet
// (materials/sheet.h) as a heading row, one row of cells per sheet row,
// optional row markers, fixed left columns and sideways-scrolling columns,
// with one in-place edit over the current cell. It moves the cursor with
// keys (through the edit) and the mouse, scrolls, moves rows by their
// markers, opens the cell editors (F2, right click) and the whole-column
// editor (heading click), and tells its owner (the parent) when Enter or
// Escape is pressed.
//
// An owner creates the window as a child (WS_CHILD | WS_VISIBLE |
// WS_CLIPCHILDREN | WS_BORDER | WS_VSCROLL | WS_HSCROLL), attaches its
// sheet with SSM_SETDATA, places it with SSM_SETLAYOUT, and destroys the
// window before it frees the sheet. All cursor and scroll state lives in
// the sheet.
//
// Geometry (client pixels; h = row_height, first = the first scrolling
// column: 2 with row markers, 1 without): the heading row spans y -1 .. h - 1
// and the row shown at position k spans (k + 1)(h - 1) - 1 plus h, so
// neighbours share their border line; with row markers the marker column
// spans x -1 .. 9 and the first column starts at 8, else at -1; each
// column box is pixel_width wide and the next starts pixel_width - 1
// further right.
#include <cstdint>

#include "materials/sheet.h"
#include "platform/win32.h"

inline constexpr const char* SPREADSHEET_CLASS = "VANTREL:SPREADSHEET";

// The grid's messages; every handler returns 0.
enum : UINT {
    SSM_SETDATA = 0x8064,    // wParam: the sheet; attaches it and resets its state
    SSM_SETLAYOUT = 0x8065,  // wParam: the SSLAYOUT; places the window
    SSM_EDITCELL = 0x8066,   // opens the editor of the current cell
    SSM_ADDLINE = 0x8067,    // the owner appended a row: make it current
    SSM_DELLINE = 0x8068,    // deletes the current row
    SSM_MOVE = 0x8069,       // wParam: LOWORD move code, HIWORD its argument
    SSM_COMMIT = 0x806A,     // stores the in-place edit's text into the cell
    SSN_ENTER = 0x806B,      // to the owner: Enter was pressed
    SSN_ESCAPE = 0x806C,     // to the owner: Escape was pressed
    SSM_ENDMOVE = 0x806D,    // puts down a picked-up row without moving it
};

// SSM_MOVE codes.
enum SSMOVE_CODE : int {
    SSMOVE_UP = 0,
    SSMOVE_DOWN = 1,
    SSMOVE_NEXT = 2,      // Tab: wraps from the last column to column 0 of the row
    SSMOVE_PREVIOUS = 3,  // Shift+Tab
    SSMOVE_TOP_ROW = 4,   // argument: the row to show at the top
    SSMOVE_LEFT_COLUMN = 5,  // argument: the first scrolling column to show
    SSMOVE_PAGE_UP = 6,
    SSMOVE_PAGE_DOWN = 7,
};

// The layout record of SSM_SETLAYOUT: left, top and right in the owner's
// client coordinates and the number of rows to show. With fit_columns the
// grid rewrites left and right.
struct SSLAYOUT {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t rows = 0;
};

LRESULT SpreadsheetWndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
// Installed on the in-place edit: turns keys into grid messages.
LRESULT SpreadsheetEditProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

// The class as the program registers it at start-up (class style 0, two
// window longs, the arrow cursor, the white background). Returns its atom.
ATOM register_spreadsheet_class(HINSTANCE instance);

// The sheet attached to a grid window and its in-place edit.
SSDATA* spreadsheet_data(HWND grid);
HWND spreadsheet_edit(HWND grid);

// row_height and every pixel_width from the window's default font.
void measure_sscolumns(HWND grid, SSDATA& sheet);
// Sizes and moves the window; sets visible_rows, the scroll ranges,
// last_left_column and client.
void place_spreadsheet(HWND grid, SSDATA& sheet, SSLAYOUT& layout);
// 1 and the row (-1 the heading row) and column (-1 the marker column)
// under a client point, or 0 for no hit.
int hittest_spreadsheet(int x, int y, const SSDATA& sheet, int& row, int& col);
// The left edge of a column box when the column is laid out (in display
// order, before the client's right edge is passed); false when not shown.
bool sscolumn_left(const SSDATA& sheet, int col, int& x);
// The top edge of the box of a row shown at position row - top_row.
int ssrow_top(const SSDATA& sheet, int row);

void commit_ssedit(HWND edit, SSDATA& sheet);
void load_ssedit(HWND edit, SSDATA& sheet);
void place_ssedit(HWND edit, SSDATA& sheet, int load);
// Brings the current column into view by changing left_column; 1 when it
// changed it.
int scroll_to_sscolumn(SSDATA& sheet);

// Painting.
void paint_spreadsheet(HDC dc, const SSDATA& sheet);
void paint_ssheadings(HDC dc, const SSDATA& sheet);
void paint_ssheading(HDC dc, const SSDATA& sheet, int col);
void paint_ssrow(HDC dc, const SSDATA& sheet, int row);
void paint_sscolumn(HDC dc, const SSDATA& sheet, int col);
// Marker states: plain, picked up, a target while a row is picked up.
enum SSMARKER_STATE : int { SSMARKER_PLAIN = 0, SSMARKER_PICKED = 1, SSMARKER_TARGET = 2 };
void paint_ssmarker(HDC dc, const SSDATA& sheet, int row, int state);
