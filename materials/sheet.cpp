/*
 * Allocates, fills, reorders and frees the cell texts of one sheet. Each cell has its own heap
 * buffer, sized from its column's max_length, so the columns must be defined before malloc_ssline
 * or append_ssline makes a row. Texts are stored through set_sscell, which cuts them to that same
 * length. Moving a row copies texts between buffers and leaves the buffers where they are.
 */
#include "materials/sheet.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "materials/matmsg.h"
#include "model/strhelp.h"

namespace {

// Cuts the text to size - 1 bytes and terminates it; null gives an empty field. The size must be
// at least 1, because size - 1 is unsigned.
void copy_field(char* field, std::size_t size, const char* text)
{
    std::size_t n = text ? std::min(std::strlen(text), size - 1) : 0;
    if (n)
        std::memcpy(field, text, n);
    field[n] = '\0';
}

bool row_in_sheet(int row) { return row >= 0 && row < SS_MAX_ROWS; }

// Copies the texts of row `from` into the buffers of row `to`.
void copy_row(SSDATA& sheet, int to, int from)
{
    for (int c = 0; c < sheet.columns; ++c) {
        char* dst = sheet.cell(to, c);
        const char* src = sheet.cell(from, c);
        if (dst && src)
            set_sscell(sheet, to, c, src);
    }
}

}  // namespace

std::unique_ptr<SSDATA> malloc_ssdata()
{
    return std::unique_ptr<SSDATA>(new (std::nothrow) SSDATA());
}

void set_sscolumn(SSCOLUMN& column, const char* heading, int max_length, int display_width, int read_only,
                  int upper_case, int cell_type, const char* units)
{
    copy_field(column.heading, sizeof column.heading, heading);
    column.max_length = std::clamp(max_length, 1, SS_MAX_TEXT);
    column.display_width = display_width;
    column.read_only = read_only;
    column.upper_case = upper_case;
    column.cell_type = cell_type;
    copy_field(column.units, sizeof column.units, units);
}

int malloc_ssline(SSDATA& sheet, int row)
{
    if (!row_in_sheet(row)) {
        show_stringmsg(MSG_MAX_SPREADSHEET_LINES, nullptr);
        return 0;
    }
    auto& cells = sheet.cells[static_cast<std::size_t>(row)];
    int columns = std::clamp(sheet.columns, 0, SS_MAX_COLUMNS);
    for (int c = 0; c < columns; ++c) {
        // A max_length of 8 makes 9 bytes, the last for the terminator.
        std::size_t size = static_cast<std::size_t>(std::clamp(sheet.col(c).max_length, 0, SS_MAX_TEXT)) + 1;
        // Value-initialised: a new cell is an empty text.
        cells[static_cast<std::size_t>(c)].reset(new (std::nothrow) char[size]());
        if (!cells[static_cast<std::size_t>(c)]) {
            show_stringmsg(MSG_OUT_OF_MEMORY, "malloc_ssline");
            return 0;
        }
    }
    return 1;
}

void free_ssline(SSDATA* sheet, int row)
{
    if (!sheet || !row_in_sheet(row))
        return;
    // Goes through all SS_MAX_COLUMNS cells, not just the columns in use, so a changed column
    // count leaves nothing behind.
    for (auto& cell : sheet->cells[static_cast<std::size_t>(row)])
        cell.reset();
}

void free_ssdata(std::unique_ptr<SSDATA>& sheet)
{
    if (!sheet)
        return;
    for (int r = 0; r < std::min(sheet->rows, SS_MAX_ROWS); ++r)
        free_ssline(sheet.get(), r);
    sheet.reset();
}

void insert_ssdata(SSDATA& sheet, int before_row, int row)
{
    if (row < 0 || row >= sheet.rows || before_row < 0 || before_row > sheet.rows)
        return;
    if (before_row == row || before_row == row + 1)
        return;
    // The moved row is saved first, because the shifting below overwrites its buffers.
    std::array<std::array<char, SS_MAX_TEXT + 1>, SS_MAX_COLUMNS> saved{};
    for (int c = 0; c < sheet.columns; ++c)
        if (const char* text = sheet.cell(row, c))
            copy_field(saved[static_cast<std::size_t>(c)].data(), saved[0].size(), text);
    int target;
    if (before_row > row) {
        // Moving row 1 before row 4 copies 2 to 1 and 3 to 2, then fills row 3. Going upwards
        // reads each row before it is overwritten.
        for (int r = row + 1; r < before_row; ++r)
            copy_row(sheet, r - 1, r);
        target = before_row - 1;
    } else {
        // Moving row 3 before row 1 copies 2 to 3, then 1 to 2, so this loop must count down.
        for (int r = row - 1; r >= before_row; --r)
            copy_row(sheet, r + 1, r);
        target = before_row;
    }
    for (int c = 0; c < sheet.columns; ++c)
        if (sheet.cell(target, c))
            set_sscell(sheet, target, c, saved[static_cast<std::size_t>(c)].data());
}

void set_sscell(SSDATA& sheet, int row, int col, std::string_view text)
{
    if (!row_in_sheet(row) || col < 0 || col >= SS_MAX_COLUMNS)
        return;
    char* cell = sheet.cell(row, col);
    if (!cell)
        return;
    // The limit is the column's present max_length, which must not be raised above the value the
    // row was allocated with.
    std::size_t n = std::min(text.size(), static_cast<std::size_t>(std::clamp(sheet.col(col).max_length, 0, SS_MAX_TEXT)));
    // The text may be the cell's own (a commit of an unchanged edit).
    std::memmove(cell, text.data(), n);
    cell[n] = '\0';
}

int append_ssline(SSDATA& sheet, std::initializer_list<std::string_view> texts)
{
    const int row = sheet.rows;
    if (!malloc_ssline(sheet, row)) {
        free_ssline(&sheet, row);
        return 0;
    }
    int c = 0;
    for (std::string_view t : texts) {
        if (c >= sheet.columns)
            break;
        set_sscell(sheet, row, c++, t);
    }
    // Counted only now, so a row that failed never becomes part of the sheet.
    sheet.rows = row + 1;
    return 1;
}

std::string trimmed_sscell(const SSDATA& sheet, int row, int col)
{
    if (row < 0 || row >= sheet.rows || col < 0 || col >= sheet.columns || !sheet.cell(row, col))
        return {};
    std::string t = sheet.cell(row, col);
    trim_blanks(t, 1);
    return t;
}
