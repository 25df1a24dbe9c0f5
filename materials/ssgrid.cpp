/*
 * Runs the spreadsheet grid window: it draws headings and rows from an SSDATA and lays a single
 * edit control over the current cell. Keys reach SpreadsheetEditProc, which turns them into
 * SSM_MOVE and other messages to the grid, while clicks and scroll bars go straight to
 * SpreadsheetWndProc. The handlers change the position fields in SSDATA, then place the edit and
 * repaint. Typed text lives in the edit until commit_ssedit copies it into the sheet, so a handler
 * commits before it changes the current cell. SSM_SETDATA has to come before SSM_SETLAYOUT,
 * because the layout uses the row height and column widths measured there.
 */
#include "materials/ssgrid.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "materials/sseditors.h"
#include "model/gdiobjects.h"
#include "model/numtext.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/user.h"

namespace {

// The two window longs: the sheet and the in-place edit.
constexpr int kSheetSlot = 0;
constexpr int kEditSlot = 4;

// The edit's own procedure, to which SpreadsheetEditProc passes on.
WNDPROC& edit_class_proc()
{
    // One variable serves the edits of all grids, as they are created from the same window class.
    // WM_CREATE of the grid fills it when it puts SpreadsheetEditProc in place.
    static WNDPROC proc = nullptr;
    return proc;
}

// Column 0 stays put while the others scroll. With a row marker column 1 stays put as well, so
// scrolling starts at column 2.
int first_scrolling(const SSDATA& s) { return s.row_marker ? 2 : 1; }
bool is_fixed(const SSDATA& s, int col) { return col >= 0 && col < first_scrolling(s); }
// A scrolling column scrolled out to the left.
bool left_of_view(const SSDATA& s, int col) { return col >= first_scrolling(s) && col < s.left_column; }
// Left edge of column 0. The marker box covers x = -1 to 8 and shares its right line with column
// 0; without a marker the first left line falls at -1, just outside the client area.
int column_start(const SSDATA& s) { return s.row_marker ? 8 : -1; }
int width_of(const SSDATA& s, int col) { return s.col(col).pixel_width; }
// Neighbouring rows share one border line, so they lie one pixel closer than their height: a row
// height of 22 gives a step of 21. Columns overlap in the same way, hence the "- 1" after each
// width.
int row_step(const SSDATA& s) { return s.row_height - 1; }

// The columns in display order with their left edges, while f returns true:
// the fixed columns, then left_column on, until the client's right edge is
// passed. Returns the left edge after the last column laid out.
template <class F>
int for_each_shown(const SSDATA& s, F f)
{
    // f may end the walk early by returning false; the value returned is then the left edge of the
    // column it stopped at, not the end of the layout.
    int x = column_start(s);
    int fixed = std::min(first_scrolling(s), s.columns);
    for (int c = 0; c < fixed && x < s.client.right; ++c) {
        if (!f(c, x))
            return x;
        x += width_of(s, c) - 1;
    }
    // Starting at no less than fixed keeps a fixed column from being laid out twice if left_column
    // is small.
    for (int c = std::max(s.left_column, fixed); c < s.columns && x < s.client.right; ++c) {
        if (!f(c, x))
            return x;
        x += width_of(s, c) - 1;
    }
    return x;
}

// The right edge after the fixed columns (the marker included).
int fixed_right(const SSDATA& s)
{
    // Summed without the stop at the client's right edge that for_each_shown has, so the result
    // holds even in a window narrower than the fixed columns.
    int x = column_start(s);
    for (int c = 0; c < std::min(first_scrolling(s), s.columns); ++c)
        x += width_of(s, c) - 1;
    return x;
}

// The least left_column with which a scrolling column is wholly shown
// (its box's right line at most at the client's right edge): the column
// itself when it is wider than the room beside the fixed columns.
int least_left_showing(const SSDATA& s, int col)
{
    int first = first_scrolling(s);
    int right = fixed_right(s) + width_of(s, col) - 1;
    // Starts with col directly beside the fixed columns and takes in columns to its left while all
    // still fit. With no marker, all widths 101 and a client right of 400, column 5 ends at 199;
    // adding column 4 gives 299 and column 3 gives 399, while column 2 would give 499, so the
    // result is 3.
    int left = col;
    while (left - 1 >= first && right + width_of(s, left - 1) - 1 <= s.client.right) {
        --left;
        right += width_of(s, left) - 1;
    }
    return left;
}

// Drawing tools: the program's shared brushes and pens, or own ones when
// they are not built (freed with the tools).
class Tools {
public:
    Tools() = default;
    Tools(const Tools&) = delete;
    Tools& operator=(const Tools&) = delete;
    ~Tools()
    {
        for (HBRUSH b : brushes_)
            if (b)
                DeleteObject(b);
        for (HPEN p : pens_)
            if (p)
                DeleteObject(p);
    }
    HBRUSH brush(int ci)
    {
        // The shared brush belongs to the program and is not stored here, so the destructor
        // deletes just the brushes made below. An own brush is made on first use and kept for
        // later calls with the same index.
        if (HBRUSH b = color_brush(ci))
            return b;
        HBRUSH& own = brushes_[static_cast<std::size_t>(ci)];
        if (!own)
            own = CreateSolidBrush(colorindex_torgb(ci));
        return own;
    }
    HPEN pen(int ci)
    {
        if (HPEN p = thin_pen(ci))
            return p;
        HPEN& own = pens_[static_cast<std::size_t>(ci)];
        if (!own)
            own = CreatePen(PS_SOLID, 1, colorindex_torgb(ci));
        return own;
    }
    void line(HDC dc, int ci, int x0, int y0, int x1, int y1)
    {
        SelectObject(dc, pen(ci));
        MoveToEx(dc, x0, y0, nullptr);
        LineTo(dc, x1, y1);
    }
    void box(HDC dc, int outline, int face, int left, int top, int right, int bottom)
    {
        // Rectangle draws its outline with the selected pen and fills with the selected brush. It
        // leaves out the right and bottom coordinates, so the border lines lie at right - 1 and
        // bottom - 1, where the next box begins.
        SelectObject(dc, pen(outline));
        SelectObject(dc, brush(face));
        Rectangle(dc, left, top, right, bottom);
    }

private:
    std::array<HBRUSH, COLOR_COUNT> brushes_{};
    std::array<HPEN, COLOR_COUNT> pens_{};
};

// Keeps the DC's objects, font, colours and mode around a paint routine.
class DcState {
public:
    // SaveDC has to run before the font and mode are changed, since RestoreDC brings back what was
    // selected at that moment. Text is drawn transparently so that it does not paint a background
    // over the cell's face.
    explicit DcState(HDC dc) : dc_(dc), saved_(SaveDC(dc))
    {
        if (HFONT font = standard_font())
            SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
    }
    DcState(const DcState&) = delete;
    DcState& operator=(const DcState&) = delete;
    ~DcState() { RestoreDC(dc_, saved_); }

private:
    HDC dc_;
    int saved_;
};

int text_height(HDC dc)
{
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    return tm.tmHeight;
}

void clipped_text(HDC dc, int x, int y, const RECT& clip, const char* text)
{
    // A cell without text may be a null pointer, which strlen could not take; nothing is drawn for
    // it or for an empty string.
    if (text && *text)
        ExtTextOutA(dc, x, y, ETO_CLIPPED, &clip, text, static_cast<UINT>(std::strlen(text)), nullptr);
}

// The raised edges inside a box: white along the left and top, dark grey
// along the bottom and right.
void raised_edges(HDC dc, Tools& t, int left, int top, int right, int bottom)
{
    t.line(dc, CI_WHITE, left + 1, bottom - 2, left + 1, top + 1);
    t.line(dc, CI_WHITE, left + 1, top + 1, right - 1, top + 1);
    t.line(dc, CI_DARKGRAY, left + 1, bottom - 2, right - 1, bottom - 2);
    // LineTo leaves out its end point, so each line starts where the one before stopped. This last
    // line overwrites the final white pixel at the top right, which makes that corner dark.
    t.line(dc, CI_DARKGRAY, right - 2, top + 1, right - 2, bottom - 1);
}

void paint_heading_box(HDC dc, Tools& t, const SSDATA& s, int col, int x)
{
    int h = s.row_height;
    int w = width_of(s, col);
    // heading_column is the column whose whole-column editor is running, or -1. Its heading is
    // drawn sunken: dark face, black inner edge, and the text moved two pixels right and down.
    bool pressed = col == s.heading_column;
    t.box(dc, CI_BLACK, pressed ? CI_DARKGRAY : CI_LIGHTGRAY, x, -1, x + w, h - 1);
    if (pressed) {
        t.line(dc, CI_BLACK, x + 1, h - 3, x + 1, 0);
        t.line(dc, CI_BLACK, x + 1, 0, x + w - 1, 0);
    } else {
        raised_edges(dc, t, x, -1, x + w, h - 1);
    }
    const char* heading = s.col(col).heading;
    SIZE size{};
    GetTextExtentPoint32A(dc, heading, static_cast<int>(std::strlen(heading)), &size);
    // A heading wider than its column gives a start left of the box; the clip rectangle then cuts
    // it evenly on both sides.
    int tx = x + (w - size.cx) / 2;
    int ty = (h - text_height(dc)) / 2 - 1;
    if (pressed) {
        tx += 2;
        ty += 2;
    }
    SetTextColor(dc, colorindex_torgb(pressed ? CI_WHITE : CI_BLACK));
    clipped_text(dc, tx, ty, RECT{x + 1, 0, x + w - 1, h - 2}, heading);
}

void paint_cell(HDC dc, Tools& t, const SSDATA& s, int row, int col, int x)
{
    int h = s.row_height;
    int w = width_of(s, col);
    int top = ssrow_top(s, row);
    // Two things invert a cell: its column is selected for a whole-column change, or its row has
    // been picked up to be moved.
    bool dark = col == s.heading_column || (s.row_moving && row == s.current_row);
    t.box(dc, CI_LIGHTGRAY, dark ? CI_BLACK : CI_WHITE, x, top, x + w, top + h);
    // The view may hold more rows than the sheet. Those extra rows get an empty box, and the test
    // keeps s.cell from being asked for a row that does not exist.
    if (row < s.rows) {
        SetTextColor(dc, colorindex_torgb(dark ? CI_WHITE : CI_BLACK));
        clipped_text(dc, x + 3, top + 3, RECT{x + 1, top + 1, x + w - 1, top + h - 1}, s.cell(row, col));
    }
}

// The space right of the last column laid out, dark grey, over y0 .. y1.
void paint_beyond(HDC dc, Tools& t, const SSDATA& s, int x_end, int y0, int y1)
{
    // x_end is the right border line of the last column, so the fill starts one pixel later and
    // leaves that line standing.
    if (x_end + 1 >= s.client.right)
        return;
    RECT r{x_end + 1, y0, s.client.right, y1};
    FillRect(dc, &r, t.brush(CI_DARKGRAY));
}

void paint_marker(HDC dc, Tools& t, const SSDATA& s, int row, int state)
{
    int h = s.row_height;
    int top = ssrow_top(s, row);
    bool real = row < s.rows;
    // A row past the end of the sheet is grey whatever its state. Among real rows the picked-up
    // one is dark and flat, while possible targets are yellow and raised.
    int face = !real ? CI_LIGHTGRAY : state == SSMARKER_PICKED ? CI_DARKGRAY
                                    : state == SSMARKER_TARGET ? CI_YELLOW
                                                               : CI_LIGHTGRAY;
    t.box(dc, CI_BLACK, face, -1, top, 9, top + h);
    if (!real || state != SSMARKER_PICKED)
        raised_edges(dc, t, -1, top, 9, top + h);
    if (!real)
        return;
    int cx = 4;
    int cy = top + h / 2;
    int ink = state == SSMARKER_PICKED ? CI_WHITE : CI_BLACK;
    if (state == SSMARKER_TARGET) {
        // A small arrow pointing at the row.
        for (int i = 0; i < 4; ++i)
            t.line(dc, ink, 2 + i, cy - 3 + i, 2 + i, cy + 4 - i);
        return;
    }
    // A small up-and-down tick.
    t.line(dc, ink, cx, cy - 3, cx, cy + 4);
    t.line(dc, ink, cx - 1, cy - 2, cx + 2, cy - 2);
    t.line(dc, ink, cx - 1, cy + 2, cx + 2, cy + 2);
}

int marker_state(const SSDATA& s, int row)
{
    // While a row is picked up, every other row counts as a target, because a click on its marker
    // drops the row there.
    if (!s.row_moving)
        return SSMARKER_PLAIN;
    return row == s.current_row ? SSMARKER_PICKED : SSMARKER_TARGET;
}

// ---- The window's state --------------------------------------------------

SSDATA* sheet_of(HWND grid) { return reinterpret_cast<SSDATA*>(GetWindowLongPtrA(grid, kSheetSlot)); }
HWND edit_of(HWND grid) { return reinterpret_cast<HWND>(GetWindowLongPtrA(grid, kEditSlot)); }

// The rows area (below the heading row) and the scrolling columns.
void redraw_rows(HWND grid, const SSDATA& s)
{
    // The top is the border line shared by the heading and the first row: with a row height of 22
    // that line is y = 20, the value ssrow_top gives for the top row.
    RECT r{0, s.row_height - 2, s.client.right, s.client.bottom};
    InvalidateRect(grid, &r, FALSE);
    UpdateWindow(grid);
}

void redraw_scrolling_columns(HWND grid, const SSDATA& s)
{
    RECT r{std::max(fixed_right(s), 0), 0, s.client.right, s.client.bottom};
    InvalidateRect(grid, &r, FALSE);
    UpdateWindow(grid);
}

void set_vertical_range(HWND grid, const SSDATA& s)
{
    // The positions are the possible top rows. With 30 rows and 10 visible they run from 0 to 20,
    // so the last page ends exactly at the last row.
    int range = s.rows - s.visible_rows;
    SetScrollRange(grid, SB_VERT, 0, std::max(range, 0), TRUE);
    EnableScrollBar(grid, SB_VERT, s.rows <= s.visible_rows ? ESB_DISABLE_BOTH : ESB_ENABLE_BOTH);
}

void move(HWND grid, int code, int argument = 0)
{
    // SendMessage returns after on_move has finished, so callers can use the new position at once.
    // The argument travels in 16 bits and has to lie between 0 and 65535; -1 would arrive as
    // 65535.
    SendMessageA(grid, SSM_MOVE, MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(argument)), 0);
}

// Puts down a picked-up row: the cursor is gone, the row and the other
// markers are drawn plain again.
void end_move(HWND grid, SSDATA& s)
{
    if (!s.row_moving)
        return;
    int picked = s.current_row;
    // Both fields are cleared before anything is drawn: paint_cell would otherwise still show the
    // row inverted, and place_ssedit hides the edit because there is no current row. The picked
    // row's number is kept beforehand for the repaint.
    s.row_moving = 0;
    s.current_row = -1;
    HWND edit = edit_of(grid);
    place_ssedit(edit, s, 0);
    if (HDC dc = GetDC(grid)) {
        {
            DcState state(dc);
            Tools t;
            // A picked-up row can have been scrolled out of view, and then there is nothing to
            // repaint for it.
            if (picked >= s.top_row && picked < s.top_row + s.visible_rows)
                paint_ssrow(dc, s, picked);
            if (s.row_marker)
                for (int r = s.top_row; r < s.top_row + s.visible_rows; ++r)
                    paint_marker(dc, t, s, r, SSMARKER_PLAIN);
        }
        ReleaseDC(grid, dc);
    }
    SetFocus(edit);
}

// After a keyboard move: the current column into view.
void show_column_after_key(HWND grid, SSDATA& s)
{
    if (left_of_view(s, s.current_column))
        move(grid, SSMOVE_LEFT_COLUMN, s.current_column);
    else if (scroll_to_sscolumn(s))
        move(grid, SSMOVE_LEFT_COLUMN, s.left_column);
}

// After a click: the clicked column into view, or the scrolling columns
// back to the start when a fixed column was clicked.
void show_column_after_click(HWND grid, SSDATA& s)
{
    if (scroll_to_sscolumn(s))
        move(grid, SSMOVE_LEFT_COLUMN, s.left_column);
    else if (is_fixed(s, s.current_column) && s.left_column > first_scrolling(s))
        move(grid, SSMOVE_LEFT_COLUMN, first_scrolling(s));
}

// Shows a row that is out of view, as the top row when it lies above, the
// bottom row when below; true when it scrolled.
bool show_row(HWND grid, SSDATA& s, int row)
{
    if (row < s.top_row) {
        move(grid, SSMOVE_TOP_ROW, row);
        return true;
    }
    if (row >= s.top_row + s.visible_rows) {
        // Puts the row at the bottom of the view: row 25 with 10 visible rows gives top row 16,
        // which shows rows 16 to 25. A true result also tells the caller that the edit has been
        // placed and loaded by the move.
        move(grid, SSMOVE_TOP_ROW, std::max(row - s.visible_rows + 1, 0));
        return true;
    }
    return false;
}

void on_move(HWND grid, SSDATA& s, int code, int argument)
{
    HWND edit = edit_of(grid);
    // Any move puts down a picked-up row first. That leaves no current row, so a cursor move then
    // stops at the next test, while the two scrolling codes go on since they need no current cell.
    if (s.row_marker)
        end_move(grid, s);
    if (s.current_row == -1 && code != SSMOVE_TOP_ROW && code != SSMOVE_LEFT_COLUMN)
        return;
    int first = first_scrolling(s);
    switch (code) {
    case SSMOVE_UP:
    case SSMOVE_DOWN:
    case SSMOVE_PAGE_UP:
    case SSMOVE_PAGE_DOWN: {
        // The commit comes first because the scrolling below reloads the edit from the sheet,
        // which would discard text not yet written, and because commit_ssedit writes to whatever
        // cell is current at that moment.
        commit_ssedit(edit, s);
        show_column_after_key(grid, s);
        // A page is one row less than the view, so one row stays visible as a link: from row 3
        // with 10 visible rows, page down goes to row 12. The step is at least 1, even in a view
        // of a single row.
        int step = code == SSMOVE_UP || code == SSMOVE_DOWN ? 1 : std::max(s.visible_rows - 1, 1);
        bool down = code == SSMOVE_DOWN || code == SSMOVE_PAGE_DOWN;
        int row = down ? std::min(s.current_row + step, s.rows - 1) : std::max(s.current_row - step, 0);
        if (row == s.current_row)
            return;
        s.current_row = row;
        if (!show_row(grid, s, row))
            place_ssedit(edit, s, 1);
        return;
    }
    case SSMOVE_NEXT:
    case SSMOVE_PREVIOUS: {
        commit_ssedit(edit, s);
        show_row(grid, s, s.current_row);
        bool next = code == SSMOVE_NEXT;
        // Tab stays in the row: after the last column comes column 0 of the same row, and before
        // column 0 comes the last one. Read-only columns are not skipped.
        if (next)
            s.current_column = s.current_column + 1 >= s.columns ? 0 : s.current_column + 1;
        else
            s.current_column = s.current_column <= 0 ? s.columns - 1 : s.current_column - 1;
        // Tabbing forward into a fixed column usually means the row has wrapped round, so the
        // scrolling columns go back to their start. When the columns are fitted there is nothing
        // to scroll and placing the edit is enough.
        if (next && is_fixed(s, s.current_column)) {
            if (s.fit_columns)
                place_ssedit(edit, s, 1);
            else
                move(grid, SSMOVE_LEFT_COLUMN, first);
        } else if (left_of_view(s, s.current_column)) {
            move(grid, SSMOVE_LEFT_COLUMN, s.current_column);
        } else if (scroll_to_sscolumn(s)) {
            move(grid, SSMOVE_LEFT_COLUMN, s.left_column);
        } else {
            place_ssedit(edit, s, 1);
        }
        return;
    }
    case SSMOVE_TOP_ROW:
        // Only the lower bound is checked here; callers pass a top row that suits the number of
        // rows. The edit is reloaded from the sheet, so text in it must be committed before this
        // code is sent.
        s.top_row = std::max(argument, 0);
        SetScrollPos(grid, SB_VERT, s.top_row, TRUE);
        place_ssedit(edit, s, 1);
        SetFocus(edit);
        redraw_rows(grid, s);
        return;
    case SSMOVE_LEFT_COLUMN:
        s.left_column = std::max(argument, first);
        // The bar counts from the first scrolling column: with a marker, left_column 5 is position
        // 3.
        SetScrollPos(grid, SB_HORZ, s.left_column - first, TRUE);
        place_ssedit(edit, s, 1);
        SetFocus(edit);
        redraw_scrolling_columns(grid, s);
        return;
    default:
        return;
    }
}

void on_add_line(HWND grid, SSDATA& s)
{
    commit_ssedit(edit_of(grid), s);
    // Takes the last row as the new line, so rows must already count it when SSM_ADDLINE arrives.
    // The commit above still goes to the cell that was current before.
    s.current_row = s.rows - 1;
    s.current_column = 0;
    if (s.rows > s.visible_rows)
        set_vertical_range(grid, s);
    move(grid, SSMOVE_TOP_ROW, std::max(s.rows - s.visible_rows, 0));
    if (s.left_column != 1)
        move(grid, SSMOVE_LEFT_COLUMN, std::max(1, first_scrolling(s)));
}

void on_delete_line(HWND grid, SSDATA& s)
{
    if (s.current_row < 0 || s.current_row >= s.rows)
        return;
    // Each row takes the text of the row below it, starting at the deleted one, which leaves the
    // last line as a spare to be freed. A text is copied where both cells have storage. The edit
    // is not committed, since its text belongs to the row being deleted.
    for (int r = s.current_row + 1; r < s.rows; ++r)
        for (int c = 0; c < s.columns; ++c)
            if (s.cell(r - 1, c) && s.cell(r, c))
                set_sscell(s, r - 1, c, s.cell(r, c));
    free_ssline(&s, s.rows - 1);
    --s.rows;
    // Deleting the last row moves the cursor to the new last row, or to -1 when the sheet is now
    // empty.
    if (s.current_row >= s.rows)
        s.current_row = s.rows - 1;
    set_vertical_range(grid, s);
    int top = 0;
    if (s.current_row >= 0) {
        bool out_of_view = s.current_row < s.top_row || s.current_row >= s.top_row + s.visible_rows;
        top = out_of_view ? s.current_row : s.top_row;
        // Keeps the view filled after the sheet has become shorter. With 12 rows, 5 visible and
        // top row 7, deleting row 11 leaves 11 rows and the top row becomes 6, which shows rows 6
        // to 10.
        top = std::max(std::min(top, s.rows - s.visible_rows), 0);
    }
    move(grid, SSMOVE_TOP_ROW, top);
}

void on_edit_cell(HWND grid, SSDATA& s)
{
    if (s.current_row < 0 || s.current_column < 0 || s.current_row >= s.rows)
        return;
    const SSCOLUMN& column = s.col(s.current_column);
    if (column.cell_type == SSCELL_TEXT || column.read_only)
        return;
    // Stays -1 for cell types outside this range, and for a row whose column 2 is absent or has no
    // text.
    int panel_id = -1;
    if (column.cell_type >= SSCELL_DETAIL_RIDGE && column.cell_type <= SSCELL_PANEL_LENGTH && s.columns > 2 &&
        s.cell(s.current_row, 2))
        panel_id = c_atoi(s.cell(s.current_row, 2));
    HWND edit = edit_of(grid);
    char text[SS_MAX_TEXT + 1] = {};
    // The text comes from the edit and not from the sheet, so typing that has not been committed
    // reaches the editor. The result likewise goes back into the edit alone and enters the sheet
    // with the next commit.
    GetWindowTextA(edit, text, sizeof text);
    std::string value = text;
    if (edit_sscell(GetParent(grid), column.cell_type, panel_id, value) == 1) {
        SetWindowTextA(edit, value.c_str());
        SendMessageA(edit, EM_SETSEL, 0, -1);
    }
    SetFocus(edit);
}

void on_click(HWND grid, SSDATA& s, int x, int y, bool right)
{
    HWND edit = edit_of(grid);
    // A right click while a row is picked up cancels the move and does nothing else.
    if (right && s.row_moving) {
        end_move(grid, s);
        return;
    }
    int row = 0, col = 0;
    if (!hittest_spreadsheet(x, y, s, row, col)) {
        if (s.row_marker)
            end_move(grid, s);
        return;
    }
    if (row < 0) {
        // A click on the heading whose column is already being changed is ignored, so the column
        // editor is not opened a second time.
        if (col == s.heading_column)
            return;
        if (s.row_marker)
            end_move(grid, s);
        // The cell is committed before the column editor writes to every row; a later commit would
        // overwrite that result. Setting current_row to -1 then hides the edit and turns later
        // commits into no-ops until a cell is chosen.
        commit_ssedit(edit, s);
        s.current_row = -1;
        s.current_column = col;
        place_ssedit(edit, s, 0);
        if (scroll_to_sscolumn(s))
            move(grid, SSMOVE_LEFT_COLUMN, s.left_column);
        change_sscolumn(grid, s, col);
        SetFocus(edit);
        return;
    }
    commit_ssedit(edit, s);
    bool moved = false;
    if (!right && s.row_marker) {
        if (s.row_moving) {
            // Rows are moved with two clicks on the markers. The first picks the row up and makes
            // it current with column -1, so the edit is hidden; the second, on another row's
            // marker, moves it there. A click on a cell or on the same marker just puts it down.
            if (col == -1 && row != s.current_row)
                insert_ssdata(s, row, s.current_row);
            s.row_moving = 0;
            moved = true;
        } else if (col == -1) {
            s.row_moving = 1;
            moved = true;
        }
    }
    s.current_row = row;
    s.current_column = col;
    place_ssedit(edit, s, 1);
    SetFocus(edit);
    show_column_after_click(grid, s);
    if (moved)
        redraw_rows(grid, s);
    // Sent last, when the clicked cell is current and the edit holds its text. On the marker the
    // column is -1 and on_edit_cell returns without opening anything.
    if (right)
        SendMessageA(grid, SSM_EDITCELL, 0, 0);
}

void on_scroll(HWND grid, SSDATA& s, bool vertical, WORD request, int position)
{
    int first = first_scrolling(s);
    if (vertical) {
        int top = s.top_row;
        switch (request) {
        case SB_LINEUP:
            if (top > 0)
                --top;
            break;
        case SB_LINEDOWN:
            if (top + s.visible_rows < s.rows)
                ++top;
            break;
        case SB_PAGEUP:
            if (top > 0)
                top = std::max(top - s.visible_rows + 1, 0);
            break;
        case SB_PAGEDOWN:
            // One row of the old page stays in view, and the last page is not passed: with 30 rows
            // and 10 visible, top row 5 goes to 14, and top row 15 goes to 20.
            if (top + s.visible_rows < s.rows)
                top = std::min(top + s.visible_rows - 1, s.rows - s.visible_rows);
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            top = std::clamp(position, 0, std::max(s.rows - s.visible_rows, 0));
            break;
        default:
            return;
        }
        if (top == s.top_row)
            return;
        s.top_row = top;
        SetScrollPos(grid, SB_VERT, top, TRUE);
        // Scrolling by the bar leaves the current cell as it is, so the edit is moved or hidden
        // without loading and keeps text that has not been committed.
        place_ssedit(edit_of(grid), s, 0);
        redraw_rows(grid, s);
        return;
    }
    int left = s.left_column;
    // The full widths of the fixed columns (and the marker).
    int fixed = width_of(s, 0) + (s.row_marker ? width_of(s, 1) + 9 : 0);
    switch (request) {
    case SB_LINELEFT:
        if (left > first)
            --left;
        break;
    case SB_LINERIGHT:
        if (left < s.last_left_column)
            ++left;
        break;
    case SB_PAGELEFT:
        if (left > first) {
            // The sum starts with the old leftmost column, so that column stays in view after the
            // page. With 100 for the fixed part, widths of 100 and a client right of 450, left
            // column 6 goes to 5 at a sum of 300 and to 4 at 400; one more would need 500.
            int sum = fixed + width_of(s, left);
            --left;
            sum += width_of(s, left);
            while (left > first && sum + width_of(s, left - 1) < s.client.right) {
                --left;
                sum += width_of(s, left);
            }
        }
        break;
    case SB_PAGERIGHT:
        if (left < s.last_left_column) {
            // The mirror of paging left: it moves at least one column, then on while the widths
            // passed still fit, but not beyond last_left_column.
            int sum = fixed + width_of(s, left);
            ++left;
            sum += width_of(s, left);
            while (left < s.last_left_column && sum + width_of(s, left + 1) < s.client.right) {
                ++left;
                sum += width_of(s, left);
            }
        }
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        left = std::clamp(position + first, first, std::max(s.last_left_column, first));
        break;
    default:
        return;
    }
    // When the columns are fitted, last_left_column equals first, so the value falls back to first
    // and nothing scrolls.
    left = std::clamp(left, first, std::max(s.last_left_column, first));
    if (left == s.left_column)
        return;
    s.left_column = left;
    SetScrollPos(grid, SB_HORZ, left - first, TRUE);
    place_ssedit(edit_of(grid), s, 0);
    redraw_scrolling_columns(grid, s);
}

void on_set_data(HWND grid, SSDATA* sheet)
{
    // The window keeps the pointer alone and does not free the sheet, so the sheet has to live
    // until the grid is gone or a null pointer is set.
    SetWindowLongPtrA(grid, kSheetSlot, reinterpret_cast<LONG_PTR>(sheet));
    if (!sheet)
        return;
    SSDATA& s = *sheet;
    s.current_row = -1;
    s.current_column = 0;
    s.top_row = 0;
    s.left_column = first_scrolling(s);
    // Stays 0 until place_spreadsheet sets the number of rows; until then no data rows are painted
    // or hit.
    s.visible_rows = 0;
    s.heading_column = -1;
    s.row_moving = 0;
    measure_sscolumns(grid, s);
}

}  // namespace

ATOM register_spreadsheet_class(HINSTANCE instance)
{
    controls::ensure_classes();  // the in-place edit
    WNDCLASSA wc{};
    wc.style = 0;
    wc.lpfnWndProc = SpreadsheetWndProc;
    wc.cbWndExtra = 8;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = SPREADSHEET_CLASS;
    return RegisterClassA(&wc);
}

SSDATA* spreadsheet_data(HWND grid) { return sheet_of(grid); }
HWND spreadsheet_edit(HWND grid) { return edit_of(grid); }

void measure_sscolumns(HWND grid, SSDATA& sheet)
{
    TEXTMETRICA tm{};
    if (HDC dc = GetDC(grid)) {
        GetTextMetricsA(dc, &tm);
        ReleaseDC(grid, dc);
    }
    // The six extra pixels leave room for the three that paint_cell puts above the text and for
    // the border lines. A text height of 16 gives rows of 22.
    sheet.row_height = tm.tmHeight + 6;
    // Goes through all possible columns and not just those in use, so a column that comes into use
    // later already has its width. At an average character width of 7, a display width of 10 gives
    // 90 pixels.
    for (int c = 0; c < SS_MAX_COLUMNS; ++c)
        sheet.col(c).pixel_width = tm.tmAveCharWidth * sheet.col(c).display_width + 20;
}

void place_spreadsheet(HWND grid, SSDATA& sheet, SSLAYOUT& layout)
{
    SSDATA& s = sheet;
    int first = first_scrolling(s);
    int h = s.row_height;
    if (s.fit_columns) {
        int total = GetSystemMetrics(SM_CXVSCROLL) + (s.row_marker ? 9 : 0);
        for (int c = 0; c < s.columns; ++c)
            total += width_of(s, c) - 1;
        int d = total - (layout.right - layout.left);
        int grow = d >= 0 ? d : -d;
        // The difference is shared between both sides, with an odd pixel going to the left. For a
        // total of 405 and a layout from 100 to 400, d is 105, outer is 53 and the layout becomes
        // 47 to 452. The caller's layout is changed in place.
        int outer = grow / 2 + grow % 2;
        if (d >= 0) {
            layout.left -= outer;
            layout.right += grow / 2;
        } else {
            layout.left += outer;
            layout.right -= grow / 2;
        }
    }
    // One step for the heading and one for each row. Fitted columns need one more pixel for the
    // last border line; otherwise the height of the horizontal scroll bar is added.
    int height = (h - 1) * (layout.rows + 1) + (s.fit_columns ? 1 : GetSystemMetrics(SM_CYHSCROLL));
    MoveWindow(grid, layout.left, layout.top, layout.right - layout.left + 2, height, TRUE);
    s.visible_rows = layout.rows;
    set_vertical_range(grid, s);
    if (s.fit_columns) {
        s.last_left_column = first;
        ShowScrollBar(grid, SB_HORZ, FALSE);
        // Read after the scroll bar has been hidden, since showing or hiding a bar changes the
        // client area that the painting and column search rely on.
        GetClientRect(grid, &s.client);
        return;
    }
    // A grid that fitted its columns before (its bar hidden) scrolls them now.
    ShowScrollBar(grid, SB_HORZ, TRUE);
    GetClientRect(grid, &s.client);
    // Scrolled as far as the last column is wholly shown, and no further.
    s.last_left_column = s.columns > first ? least_left_showing(s, s.columns - 1) : first;
    // One step per scrolling column; the thumb is the share of them shown
    // at the end.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE, 0, std::max(s.columns - 1 - first, 0),
                  static_cast<UINT>(std::max(s.columns - s.last_left_column, 1)), 0, 0};
    // With 8 columns, the first scrolling one 1 and last_left_column 4, the range is 0 to 6 and
    // the page 4. Windows then stops the thumb at 6 - 4 + 1 = 3, which is last_left_column counted
    // from the first scrolling column.
    SetScrollInfo(grid, SB_HORZ, &si, TRUE);
    EnableScrollBar(grid, SB_HORZ, s.last_left_column == first ? ESB_DISABLE_BOTH : ESB_ENABLE_BOTH);
}

int hittest_spreadsheet(int x, int y, const SSDATA& s, int& row, int& col)
{
    int step = row_step(s);
    if (step <= 0 || y < -1)
        return 0;
    // Band 0 is the heading and band 1 the top row. With a row height of 22, y = 19 is still
    // heading and y = 20, the shared line, belongs to the top row.
    int band = (y + 1) / step;
    if (band > s.visible_rows)
        return 0;
    // -2 stands for no hit, because -1 is already the marker. A column owns its left border line
    // but not its right one, which belongs to its neighbour. On a return of 0, row and col are
    // left unchanged.
    int hit_col = -2;
    if (s.row_marker && x >= -1 && x <= 7) {
        hit_col = -1;
    } else {
        for_each_shown(s, [&](int c, int left) {
            if (x >= left && x < left + width_of(s, c) - 1) {
                hit_col = c;
                return false;
            }
            return true;
        });
    }
    if (hit_col == -2)
        return 0;
    if (band == 0) {
        // The heading above the marker and the headings of read-only columns do not count as hits,
        // so no column editor opens for them.
        if (hit_col < 0 || s.col(hit_col).read_only)
            return 0;
        row = -1;
        col = hit_col;
        return 1;
    }
    int r = s.top_row + band - 1;
    if (r >= s.rows)
        return 0;
    row = r;
    col = hit_col;
    return 1;
}

bool sscolumn_left(const SSDATA& s, int col, int& x)
{
    // A column that is only partly in view counts as shown. x is written in that case alone, so
    // callers must test the result first.
    bool shown = false;
    for_each_shown(s, [&](int c, int left) {
        if (c != col)
            return true;
        x = left;
        shown = true;
        return false;
    });
    return shown;
}

// The added 1 makes room for the heading. With a row height of 22 and top row 5, row 7 starts at 3
// * 21 - 1 = 62.
int ssrow_top(const SSDATA& s, int row) { return (row - s.top_row + 1) * row_step(s) - 1; }

void commit_ssedit(HWND edit, SSDATA& s)
{
    // Does nothing when there is no current cell or the column is read-only, so callers can commit
    // at any time without testing first.
    if (s.current_row < 0 || s.current_column < 0 || s.current_row >= s.rows || s.col(s.current_column).read_only)
        return;
    char text[SS_MAX_TEXT + 1] = {};
    GetWindowTextA(edit, text, sizeof text);
    set_sscell(s, s.current_row, s.current_column, text);
}

void load_ssedit(HWND edit, SSDATA& s)
{
    if (s.current_row < 0 || s.current_column < 0 || s.current_row >= s.rows)
        return;
    const SSCOLUMN& column = s.col(s.current_column);
    // The limit holds for typing and pasting, not for text set by the program, so a longer text
    // already in the sheet is still shown in full.
    SendMessageA(edit, EM_LIMITTEXT, static_cast<WPARAM>(column.max_length), 0);
    LONG style = GetWindowLongA(edit, GWL_STYLE);
    // One edit serves every column, so the upper-case style is set or cleared anew at each load.
    // It is done before the text is set.
    style = column.upper_case ? (style | static_cast<LONG>(ES_UPPERCASE)) : (style & ~static_cast<LONG>(ES_UPPERCASE));
    SetWindowLongA(edit, GWL_STYLE, style);
    const char* text = s.cell(s.current_row, s.current_column);
    SetWindowTextA(edit, text ? text : "");
    SendMessageA(edit, EM_SETREADONLY, column.read_only ? TRUE : FALSE, 0);
    SendMessageA(edit, EM_SETSEL, 0, -1);
}

void place_ssedit(HWND edit, SSDATA& s, int load)
{
    int x = 0;
    // A cell above or to the left of the view hides the edit. One below or to the right does not:
    // the edit is shown at its calculated place past the visible cells.
    bool hidden = s.current_column < 0 || s.current_row < 0 || left_of_view(s, s.current_column) ||
                  s.current_row < s.top_row || s.current_column >= s.columns;
    if (!hidden && !sscolumn_left(s, s.current_column, x)) {
        // Right of the client area: the edit is placed beyond it.
        x = fixed_right(s);
        for (int c = std::max(s.left_column, first_scrolling(s)); c < s.current_column; ++c)
            x += width_of(s, c) - 1;
    }
    if (hidden) {
        ShowWindow(edit, SW_HIDE);
    } else {
        MoveWindow(edit, x, ssrow_top(s, s.current_row), width_of(s, s.current_column), s.row_height, TRUE);
        ShowWindow(edit, SW_SHOW);
    }
    // Without load the edit keeps its present text, which scrolling relies on. With load it is
    // overwritten by the sheet's text, so a commit must have come first.
    if (load)
        load_ssedit(edit, s);
}

int scroll_to_sscolumn(SSDATA& s)
{
    if (s.fit_columns || s.current_column < 0 || s.current_column >= s.columns)
        return 0;
    bool visible = false;
    for_each_shown(s, [&](int c, int left) {
        // The walk ends at the first column that is cut off at the right, so a partly shown
        // current column counts as not visible.
        if (left + width_of(s, c) - 1 > s.client.right)
            return false;
        if (c == s.current_column) {
            visible = true;
            return false;
        }
        return true;
    });
    if (visible)
        return 0;
    int left = is_fixed(s, s.current_column) ? first_scrolling(s) : least_left_showing(s, s.current_column);
    // A column wider than the room beside the fixed ones can never be shown whole; once it is
    // leftmost, 0 is returned and no needless redraw follows. On 1 just left_column has changed,
    // and the caller sends SSMOVE_LEFT_COLUMN to bring the window into line.
    if (left == s.left_column)
        return 0;
    s.left_column = left;
    return 1;
}

void paint_spreadsheet(HDC dc, const SSDATA& s)
{
    paint_ssheadings(dc, s);
    for (int r = s.top_row; r < s.top_row + s.visible_rows; ++r)
        paint_ssrow(dc, s, r);
}

void paint_ssheadings(HDC dc, const SSDATA& s)
{
    DcState state(dc);
    Tools t;
    int h = s.row_height;
    if (s.row_marker) {
        t.box(dc, CI_BLACK, CI_LIGHTGRAY, -1, -1, 9, h - 1);
        raised_edges(dc, t, -1, -1, 9, h - 1);
    }
    int end = for_each_shown(s, [&](int c, int x) {
        paint_heading_box(dc, t, s, c, x);
        return true;
    });
    paint_beyond(dc, t, s, end, 0, h - 1);
}

void paint_ssheading(HDC dc, const SSDATA& s, int col)
{
    int x = 0;
    if (!sscolumn_left(s, col, x))
        return;
    DcState state(dc);
    Tools t;
    paint_heading_box(dc, t, s, col, x);
}

void paint_ssrow(HDC dc, const SSDATA& s, int row)
{
    DcState state(dc);
    Tools t;
    int top = ssrow_top(s, row);
    int h = s.row_height;
    int end = for_each_shown(s, [&](int c, int x) {
        paint_cell(dc, t, s, row, c, x);
        return true;
    });
    if (row == s.top_row)
        t.line(dc, CI_BLACK, column_start(s), top, end + 1, top);
    if (s.row_marker) {
        // Drawn after the cells, because column 0 has its grey left border at x = 8, on the
        // marker's black right line.
        paint_marker(dc, t, s, row, marker_state(s, row));
        t.line(dc, CI_BLACK, 8, top, 8, top + h);
    }
    paint_beyond(dc, t, s, end, top, top + h);
}

void paint_sscolumn(HDC dc, const SSDATA& s, int col)
{
    int x = 0;
    if (!sscolumn_left(s, col, x))
        return;
    DcState state(dc);
    Tools t;
    paint_heading_box(dc, t, s, col, x);
    for (int r = s.top_row; r < s.top_row + s.visible_rows; ++r)
        paint_cell(dc, t, s, r, col, x);
    if (col == 0 && s.row_marker)
        t.line(dc, CI_BLACK, 8, ssrow_top(s, s.top_row), 8, ssrow_top(s, s.top_row + s.visible_rows) + 1);
}

void paint_ssmarker(HDC dc, const SSDATA& s, int row, int state)
{
    DcState saved(dc);
    Tools t;
    paint_marker(dc, t, s, row, state);
}

LRESULT SpreadsheetEditProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    WNDPROC own = edit_class_proc();
    HWND grid = GetParent(hwnd);
    switch (msg) {
    case WM_GETDLGCODE:
        // In a dialog box, Tab, Enter, Escape and the arrow keys would otherwise be taken by the
        // dialog's keyboard handling and not reach the edit.
        return CallWindowProcA(own, hwnd, msg, wparam, lparam) | DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
        switch (static_cast<int>(wparam)) {
        case VK_TAB:
            move(grid, GetKeyState(VK_SHIFT) < 0 ? SSMOVE_PREVIOUS : SSMOVE_NEXT);
            return 0;
        case VK_RETURN:
            // Enter and Escape have no effect on the cell here; the grid puts down a picked-up row
            // and passes the message on to its parent.
            SendMessageA(grid, SSN_ENTER, 0, 0);
            return 0;
        case VK_ESCAPE:
            SendMessageA(grid, SSN_ESCAPE, 0, 0);
            return 0;
        case VK_PRIOR:
            move(grid, SSMOVE_PAGE_UP);
            return 0;
        case VK_NEXT:
            move(grid, SSMOVE_PAGE_DOWN);
            return 0;
        case VK_UP:
            move(grid, SSMOVE_UP);
            return 0;
        case VK_DOWN:
            move(grid, SSMOVE_DOWN);
            return 0;
        case VK_F2:
            SendMessageA(grid, SSM_EDITCELL, 0, 0);
            return 0;
        }
        break;
    case WM_KEYUP:
        switch (static_cast<int>(wparam)) {
        case VK_TAB:
        case VK_RETURN:
        case VK_ESCAPE:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_UP:
        case VK_DOWN:
        case VK_F2:
            return 0;
        }
        break;
    case WM_CHAR:
        // These keys were handled at WM_KEYDOWN, but Windows still sends their characters. A
        // single-line edit would answer them with a beep.
        if (wparam == '\t' || wparam == '\r' || wparam == 0x1B)
            return 0;
        break;
    case WM_RBUTTONDOWN:
        SendMessageA(grid, SSM_EDITCELL, 0, 0);
        return 0;
    }
    return CallWindowProcA(own, hwnd, msg, wparam, lparam);
}

LRESULT SpreadsheetWndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    SSDATA* sheet = sheet_of(hwnd);
    switch (msg) {
    case WM_CREATE: {
        // Created without WS_VISIBLE and with no size; place_ssedit gives it its place and shows
        // it when there is a current cell.
        HWND edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_BORDER | ES_AUTOHSCROLL, 0, 0, 0, 0, hwnd, nullptr,
                                    nullptr, nullptr);
        if (!edit)
            return -1;
        if (HFONT font = standard_font())
            SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        WNDPROC previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SpreadsheetEditProc)));
        // Guards against storing SpreadsheetEditProc as its own predecessor, which would make
        // CallWindowProc call it again without end.
        if (previous != SpreadsheetEditProc)
            edit_class_proc() = previous;
        SetWindowLongPtrA(hwnd, kEditSlot, reinterpret_cast<LONG_PTR>(edit));
        SetWindowLongPtrA(hwnd, kSheetSlot, 0);
        return 0;
    }
    case WM_DESTROY:
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        // Text still in the edit is not written to the sheet here; an owner that wants it sends
        // SSM_COMMIT before destroying the grid. The sheet itself is not freed.
        if (HWND edit = edit_of(hwnd))
            DestroyWindow(edit);
        SetWindowLongPtrA(hwnd, kEditSlot, 0);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint and EndPaint run even without a sheet, because they clear the update region;
        // otherwise Windows would keep sending WM_PAINT.
        HDC dc = BeginPaint(hwnd, &ps);
        if (dc && sheet && sheet->row_height > 0)
            paint_spreadsheet(dc, *sheet);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_VSCROLL:
    case WM_HSCROLL:
        if (sheet)
            on_scroll(hwnd, *sheet, msg == WM_VSCROLL, LOWORD(wparam), static_cast<SHORT>(HIWORD(wparam)));
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        if (sheet)
            on_click(hwnd, *sheet, static_cast<SHORT>(LOWORD(lparam)), static_cast<SHORT>(HIWORD(lparam)),
                     msg == WM_RBUTTONDOWN);
        return 0;
    case SSM_SETDATA:
        on_set_data(hwnd, reinterpret_cast<SSDATA*>(wparam));
        return 0;
    case SSM_SETLAYOUT:
        if (sheet && wparam)
            place_spreadsheet(hwnd, *sheet, *reinterpret_cast<SSLAYOUT*>(wparam));
        return 0;
    case SSM_EDITCELL:
        if (sheet)
            on_edit_cell(hwnd, *sheet);
        return 0;
    case SSM_ADDLINE:
        if (sheet)
            on_add_line(hwnd, *sheet);
        return 0;
    case SSM_DELLINE:
        if (sheet)
            on_delete_line(hwnd, *sheet);
        return 0;
    case SSM_MOVE:
        if (sheet)
            on_move(hwnd, *sheet, LOWORD(wparam), HIWORD(wparam));
        return 0;
    case SSM_COMMIT:
        if (sheet)
            commit_ssedit(edit_of(hwnd), *sheet);
        return 0;
    case SSN_ENTER:
    case SSN_ESCAPE:
        if (sheet && sheet->row_marker)
            end_move(hwnd, *sheet);
        // The parent is told after the picked-up row has been put down, and the sheet is not
        // touched again afterwards.
        SendMessageA(GetParent(hwnd), msg, 0, 0);
        return 0;
    case SSM_ENDMOVE:
        if (sheet)
            end_move(hwnd, *sheet);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wparam, lparam);
}
