// The grid window driven as a user drives it: keys through the in-place
// edit, clicks on cells, markers and headings, the scroll bars; its
// geometry, scroll ranges and pixels.
#include <gtest/gtest.h>

#include "materials/ssgrid.h"
#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/user.h"
#include "tests/materials/grid_fixture.h"

namespace {

using Grid = GridTest;

std::vector<std::string> labels(const std::vector<int>& rows, int col = 0)
{
    std::vector<std::string> out;
    for (int r : rows)
        out.push_back("r" + std::to_string(r) + "c" + std::to_string(col));
    return out;
}

int vertical_max(HWND grid)
{
    int lo = 0, hi = 0;
    GetScrollRange(grid, SB_VERT, &lo, &hi);
    return hi;
}

TEST_F(Grid, MeasuresFromTheWindowsFontAndFitsTheColumns)
{
    make_sheet(20, 3, 1, 1);
    show(11, 300);
    HDC dc = GetDC(grid);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    ReleaseDC(grid, dc);
    const SSDATA& s = *sheet;
    EXPECT_EQ(s.row_height, tm.tmHeight + 6);
    EXPECT_EQ(s.col(1).pixel_width, tm.tmAveCharWidth * 8 + 20);
    EXPECT_EQ(s.current_row, -1);
    EXPECT_EQ(s.left_column, 2);
    EXPECT_EQ(s.visible_rows, 11);

    // Sized to the columns, the centre kept; the caller's record rewritten.
    int total = 3 * (s.col(0).pixel_width - 1) + GetSystemMetrics(SM_CXVSCROLL) + 9;
    EXPECT_EQ(layout.right - layout.left, total);
    int d = total - 290;
    EXPECT_EQ(layout.left, 10 - (d / 2 + d % 2));
    RECT wr;
    GetWindowRect(grid, &wr);
    EXPECT_EQ(wr.right - wr.left, total + 2);
    EXPECT_EQ(wr.bottom - wr.top, (s.row_height - 1) * 12 + 1);
    // Never sideways; down as far as the last row.
    EXPECT_EQ(s.last_left_column, 2);
    EXPECT_EQ(GetWindowLongA(grid, GWL_STYLE) & WS_HSCROLL, 0);
    EXPECT_EQ(vertical_max(grid), 20 - 11);
}

TEST_F(Grid, ScrollRangesOfAWideSheet)
{
    make_sheet(5, 12);
    show(11, 400);
    const SSDATA& s = *sheet;
    int pw = s.col(0).pixel_width;
    // Columns from last_left_column on, after column 0, fill the client.
    int k = s.last_left_column;
    int sum = pw * (1 + (12 - k));
    EXPECT_LE(sum - pw, s.client.right);
    EXPECT_GT(sum + pw, s.client.right);
    // One step per scrolling column, the page those shown at the end.
    SCROLLINFO h{sizeof h, SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
    GetScrollInfo(grid, SB_HORZ, &h);
    EXPECT_EQ(h.nMin, 0);
    EXPECT_EQ(h.nMax, 10);
    EXPECT_EQ(static_cast<int>(h.nPage), 12 - k);
    // Fewer rows than shown: nothing to scroll down.
    SCROLLINFO si{sizeof si, SIF_RANGE, 0, 0, 0, 0, 0};
    GetScrollInfo(grid, SB_VERT, &si);
    EXPECT_EQ(si.nMax, 0);
}

TEST_F(Grid, HitTestsByBandsAndColumns)
{
    make_sheet(3, 4, 1);
    sheet->col(2).read_only = 1;
    show(5);
    const SSDATA& s = *sheet;
    int h = s.row_height;
    int pw = s.col(0).pixel_width;
    struct Case {
        int x, y;
        int hit, row, col;
    } cases[] = {
        {3, h + 2, 1, 0, -1},                   // a marker
        {8, h + 2, 1, 0, 0},                    // column 0 starts at 8
        {8 + pw - 2, h + 2, 1, 0, 0},           // its last pixel before the shared line
        {8 + pw - 1, h + 2, 1, 0, 1},           // the shared line belongs to the next
        {8 + 2 * (pw - 1) + 5, 2, 0, 0, 0},     // the heading of read-only column 2
        {10, 2, 1, -1, 0},                      // heading of column 0
        {3, 2, 0, 0, 0},                        // the corner above the markers
        {10, 3 * (h - 1) + 2, 1, 2, 0},         // the last row
        {10, 4 * (h - 1) + 2, 0, 0, 0},         // past the last row
        {10, 7 * (h - 1), 0, 0, 0},             // below every band
    };
    for (const Case& c : cases) {
        int row = 0, col = 0;
        int hit = hittest_spreadsheet(c.x, c.y, s, row, col);
        ASSERT_EQ(hit, c.hit) << c.x << "," << c.y;
        if (hit) {
            EXPECT_EQ(row, c.row) << c.x << "," << c.y;
            EXPECT_EQ(col, c.col) << c.x << "," << c.y;
        }
    }
}

TEST_F(Grid, TabWrapsWithinTheRowAndArrowsStopAtTheEnds)
{
    make_sheet(4, 3, 0, 1);
    show(11);
    click_cell(0, 2);
    EXPECT_EQ(GetFocus(), edit);
    drv.key(VK_TAB);
    EXPECT_EQ(sheet->current_row, 0);
    EXPECT_EQ(sheet->current_column, 0);
    drv.key(VK_TAB, test::Shift);
    EXPECT_EQ(sheet->current_column, 2);
    EXPECT_EQ(edit_text(), "r0c2");
    drv.key(VK_UP);
    EXPECT_EQ(sheet->current_row, 0);
    click_cell(3, 1);
    drv.key(VK_DOWN);
    EXPECT_EQ(sheet->current_row, 3);
    drv.key(VK_UP);
    EXPECT_EQ(sheet->current_row, 2);
    EXPECT_EQ(edit_text(), "r2c1");
}

TEST_F(Grid, PageDownMovesByTheRowsShownLessOne)
{
    make_sheet(30, 2, 0, 1);
    show(11);
    click_cell(3, 0);
    drv.key(VK_NEXT);
    EXPECT_EQ(sheet->current_row, 13);
    EXPECT_EQ(sheet->top_row, 3);  // the new row at the bottom
    EXPECT_EQ(GetScrollPos(grid, SB_VERT), 3);
    sheet->current_row = 25;
    drv.key(VK_NEXT);
    EXPECT_EQ(sheet->current_row, 29);
    EXPECT_EQ(sheet->top_row, 19);
    drv.key(VK_PRIOR);
    EXPECT_EQ(sheet->current_row, 19);
    EXPECT_EQ(edit_text(), "r19c0");
}

TEST_F(Grid, TypedTextIsInTheCellAfterTab)
{
    make_sheet(3, 3, 0, 1, 6);
    sheet->col(1).upper_case = 1;
    show(5);
    click_cell(1, 1);
    drv.type("ridge cap");  // longer than the column holds
    drv.key(VK_TAB);
    EXPECT_EQ(std::string(sheet->cell(1, 1)), "RIDGE ");
    EXPECT_EQ(sheet->current_column, 2);
    // A read-only column keeps its text whatever is typed.
    sheet->col(2).read_only = 1;
    click_cell(1, 2);
    drv.type("x");
    drv.key(VK_TAB);
    EXPECT_EQ(std::string(sheet->cell(1, 2)), "r1c2");
}

TEST_F(Grid, EnterAndEscapeGoToTheOwner)
{
    make_sheet(3, 2, 1, 1);
    show(5);
    click_cell(0, 0);
    drv.type("new");
    drv.key(VK_RETURN);
    drv.key(VK_ESCAPE);
    ASSERT_EQ(notices().size(), 2u);
    EXPECT_EQ(notices()[0], static_cast<UINT>(SSN_ENTER));
    EXPECT_EQ(notices()[1], static_cast<UINT>(SSN_ESCAPE));
    // Enter itself does not commit: the owner asks for it.
    EXPECT_EQ(std::string(sheet->cell(0, 0)), "r0c0");
    SendMessageA(grid, SSM_COMMIT, 0, 0);
    EXPECT_EQ(std::string(sheet->cell(0, 0)), "new");
    EXPECT_EQ(edit_text(), "new");  // no Enter character typed into the edit
}

TEST_F(Grid, RowsMoveByTheirMarkers)
{
    struct Case {
        int picked, dropped_on;
        std::vector<int> order;
    } cases[] = {
        {5, 2, {0, 1, 5, 2, 3, 4, 6}},
        {2, 5, {0, 1, 3, 4, 2, 5, 6}},
    };
    for (const Case& c : cases) {
        make_sheet(7, 3, 1);
        show(11);
        click_cell(c.picked, -1);
        EXPECT_EQ(sheet->row_moving, 1);
        click_cell(c.dropped_on, -1);
        EXPECT_EQ(sheet->row_moving, 0);
        EXPECT_EQ(column_texts(0), labels(c.order)) << c.picked;
        EXPECT_EQ(column_texts(2), labels(c.order, 2)) << c.picked;
        DestroyWindow(owner);
        owner = nullptr;
        free_ssdata(sheet);
    }
}

TEST_F(Grid, PuttingARowDownLeavesNoCursor)
{
    make_sheet(4, 3, 1);
    show(11);
    click_cell(1, -1);
    ASSERT_EQ(sheet->row_moving, 1);
    drv.key(VK_DOWN);  // any move puts the row down first
    EXPECT_EQ(sheet->row_moving, 0);
    EXPECT_EQ(sheet->current_row, -1);
    EXPECT_FALSE(IsWindowVisible(edit));
    drv.key(VK_DOWN);  // and then does nothing
    EXPECT_EQ(sheet->current_row, -1);
    // A click on a row's own marker puts it down where it was.
    click_cell(2, -1);
    click_cell(2, -1);
    EXPECT_EQ(sheet->row_moving, 0);
    EXPECT_EQ(column_texts(0), labels({0, 1, 2, 3}));
    // SSM_ENDMOVE puts a picked-up row down.
    click_cell(3, -1);
    SendMessageA(grid, SSM_ENDMOVE, 0, 0);
    EXPECT_EQ(sheet->row_moving, 0);
    EXPECT_EQ(sheet->current_row, -1);
}

TEST_F(Grid, DeletingRows)
{
    make_sheet(1, 2, 0, 1);
    show(5);
    click_cell(0, 1);
    SendMessageA(grid, SSM_DELLINE, 0, 0);
    EXPECT_EQ(sheet->rows, 0);
    EXPECT_EQ(sheet->current_row, -1);
    EXPECT_EQ(sheet->cell(0, 0), nullptr);
    EXPECT_FALSE(IsWindowVisible(edit));
    SendMessageA(grid, SSM_DELLINE, 0, 0);  // no cursor: nothing
    EXPECT_EQ(sheet->rows, 0);
    DestroyWindow(owner);
    owner = nullptr;
    free_ssdata(sheet);

    // The last of 12 rows shown by 5: the cursor stays on the new last row.
    make_sheet(12, 2, 0, 1);
    show(5);
    SendMessageA(grid, SSM_MOVE, MAKEWPARAM(SSMOVE_TOP_ROW, 7), 0);
    click_cell(11, 0);
    SendMessageA(grid, SSM_DELLINE, 0, 0);
    EXPECT_EQ(sheet->rows, 11);
    EXPECT_EQ(sheet->current_row, 10);
    EXPECT_EQ(sheet->top_row, 6);
    EXPECT_EQ(vertical_max(grid), 6);
    EXPECT_EQ(edit_text(), "r10c0");
    // From the middle: the rows below move up.
    click_cell(8, 0);
    SendMessageA(grid, SSM_DELLINE, 0, 0);
    EXPECT_EQ(column_texts(0), labels({0, 1, 2, 3, 4, 5, 6, 7, 9, 10}));
}

TEST_F(Grid, AddedRowBecomesCurrentAndShown)
{
    make_sheet(12, 2, 1, 1);
    show(5);
    ASSERT_EQ(malloc_ssline(*sheet, 12), 1);
    EXPECT_EQ(std::string(sheet->cell(12, 0)), "");  // new cells are empty
    sheet->rows = 13;
    SendMessageA(grid, SSM_ADDLINE, 0, 0);
    EXPECT_EQ(sheet->current_row, 12);
    EXPECT_EQ(sheet->current_column, 0);
    EXPECT_EQ(sheet->top_row, 8);
    EXPECT_EQ(vertical_max(grid), 8);
    EXPECT_TRUE(IsWindowVisible(edit));
    EXPECT_EQ(GetFocus(), edit);
}

TEST_F(Grid, ScrollBarsMoveTheView)
{
    make_sheet(40, 12);
    show(10, 400);
    SSDATA& s = *sheet;
    struct Case {
        UINT msg;
        WORD request;
        int position;
        int top, left;
    } cases[] = {
        {WM_VSCROLL, SB_LINEDOWN, 0, 1, 1},     {WM_VSCROLL, SB_PAGEDOWN, 0, 10, 1},
        {WM_VSCROLL, SB_THUMBTRACK, 30, 30, 1}, {WM_VSCROLL, SB_LINEDOWN, 0, 30, 1},
        {WM_VSCROLL, SB_PAGEUP, 0, 21, 1},      {WM_VSCROLL, SB_THUMBPOSITION, 0, 0, 1},
        {WM_VSCROLL, SB_LINEUP, 0, 0, 1},       {WM_HSCROLL, SB_LINERIGHT, 0, 0, 2},
        {WM_HSCROLL, SB_LINELEFT, 0, 0, 1},     {WM_HSCROLL, SB_LINELEFT, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SendMessageA(grid, c.msg, MAKEWPARAM(c.request, static_cast<WORD>(c.position)), 0);
        EXPECT_EQ(s.top_row, c.top) << c.request;
        EXPECT_EQ(s.left_column, c.left) << c.request;
    }
    SendMessageA(grid, WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 50), 0);
    EXPECT_EQ(s.left_column, s.last_left_column);
    SendMessageA(grid, WM_HSCROLL, MAKEWPARAM(SB_PAGELEFT, 0), 0);
    EXPECT_LT(s.left_column, s.last_left_column - 1);
    EXPECT_GE(s.left_column, 1);
}

TEST_F(Grid, KeysBringTheCurrentColumnIntoView)
{
    make_sheet(3, 12);
    show(5, 400);
    SSDATA& s = *sheet;
    click_cell(0, 0);
    for (int i = 0; i < 11; ++i)
        drv.key(VK_TAB);
    EXPECT_EQ(s.current_column, 11);
    EXPECT_EQ(s.left_column, s.last_left_column);
    int x = 0;
    ASSERT_TRUE(sscolumn_left(s, 11, x));
    RECT er;
    GetWindowRect(edit, &er);
    POINT origin{0, 0};
    ClientToScreen(grid, &origin);
    EXPECT_EQ(er.left - origin.x, x);
    EXPECT_LE(x + s.col(11).pixel_width - 1, s.client.right);
    drv.key(VK_TAB);  // back to column 0 of the row: the columns scroll back
    EXPECT_EQ(s.current_column, 0);
    EXPECT_EQ(s.left_column, 1);
    drv.key(VK_TAB, test::Shift);
    EXPECT_EQ(s.left_column, s.last_left_column);
}

// The thumb of the grid's sideways bar as its window shows it: the first
// and last pixel of its raised face along the bar's middle, in client x;
// {-1, -1} when the bar has none.
std::pair<int, int> shown_thumb(HWND grid)
{
    RECT c{};
    GetClientRect(grid, &c);
    POINT origin{0, 0};
    ClientToScreen(grid, &origin);
    RECT w{};
    GetWindowRect(grid, &w);
    const int dx = origin.x - w.left, dy = origin.y - w.top;
    const int thick = GetSystemMetrics(SM_CYHSCROLL);
    HDC dc = GetWindowDC(grid);
    std::pair<int, int> thumb{-1, -1};
    for (int x = thick; x < c.right - thick; ++x) {
        const COLORREF p = GetPixel(dc, dx + x, dy + c.bottom + thick / 2);
        if (p == GetSysColor(COLOR_BTNHIGHLIGHT) && thumb.first < 0)
            thumb.first = x;
        if (p == GetSysColor(COLOR_3DDKSHADOW))
            thumb.second = x;
    }
    ReleaseDC(grid, dc);
    return thumb;
}

// Whether a column's box, its right line included, lies inside the client.
bool wholly_shown(const SSDATA& s, int col)
{
    int x = 0;
    return sscolumn_left(s, col, x) && x + s.col(col).pixel_width - 1 <= s.client.right;
}

// Row markers, two fixed columns and three scrolling ones of which two and
// a half fit beside them (as Metal Panels in a wide font): the bar has a
// thumb of two thirds of its track, its arrows, track and thumb scroll a
// column at a time as far as the last column wholly shown, and Tab into
// the cut column scrolls it into view.
TEST_F(Grid, AFewScrollingColumnsScrollUntilTheLastIsWhole)
{
    make_sheet(3, 5, 1);
    show(5);
    SSDATA& s = *sheet;
    const int pw = s.col(0).pixel_width;
    int fixed = 0;
    ASSERT_TRUE(sscolumn_left(s, 2, fixed));
    const int room = fixed + 2 * (pw - 1) + pw / 2;
    layout = SSLAYOUT{10, 10, layout.right + room - s.client.right, 5};
    SendMessageA(grid, SSM_SETLAYOUT, reinterpret_cast<WPARAM>(&layout), 0);
    drv.pump();
    ASSERT_EQ(s.client.right, room);
    ASSERT_FALSE(wholly_shown(s, 4));
    EXPECT_EQ(s.last_left_column, 3);

    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(grid, SB_HORZ, &si);
    EXPECT_EQ(si.nMax - static_cast<int>(si.nPage) + 1 - si.nMin, 1);  // one step: columns 2 and 3 first
    const int track = s.client.right - 2 * GetSystemMetrics(SM_CYHSCROLL);
    auto [start, end] = shown_thumb(grid);
    ASSERT_GE(start, 0) << "no thumb";
    EXPECT_NEAR(end + 1 - start, track * 2 / 3, 2);

    const int y = s.client.bottom + GetSystemMetrics(SM_CYHSCROLL) / 2;
    const int thick = GetSystemMetrics(SM_CYHSCROLL);
    struct Step {
        const char* what;
        int x;      // a click there, or the thumb dragged there
        bool drag;
        int left;
    } steps[] = {
        {"right arrow", s.client.right - thick / 2, false, 3},
        {"right arrow at the end", s.client.right - thick / 2, false, 3},
        {"left arrow", thick / 2, false, 2},
        {"track right of the thumb", s.client.right - thick - 2, false, 3},
        {"track left of the thumb", thick + 2, false, 2},
        {"thumb dragged to the end", s.client.right, true, 3},
        {"thumb dragged back", 0, true, 2},
    };
    for (const Step& st : steps) {
        if (st.drag) {
            auto [a, b] = shown_thumb(grid);
            const int from = (a + b) / 2;
            drv.mouse_down(grid, from, y);
            drv.mouse_move(grid, (from + st.x) / 2, y);
            drv.mouse_move(grid, st.x, y);
            drv.mouse_up(grid, st.x, y);
        } else {
            drv.click(grid, st.x, y);
        }
        EXPECT_EQ(s.left_column, st.left) << st.what;
        EXPECT_EQ(GetScrollPos(grid, SB_HORZ), st.left - 2) << st.what;
        EXPECT_EQ(wholly_shown(s, 4), st.left == 3) << st.what;
        // The thumb at the start of its track, or at its end.
        auto [a, b] = shown_thumb(grid);
        EXPECT_EQ(st.left == 2 ? a : b, st.left == 2 ? thick : s.client.right - thick - 1) << st.what;
    }

    // Tab from the description into the cut column.
    SendMessageA(grid, WM_HSCROLL, MAKEWPARAM(SB_LINELEFT, 0), 0);
    click_cell(0, 1);
    drv.key(VK_TAB);
    EXPECT_EQ(s.left_column, 2);
    drv.key(VK_TAB);
    drv.key(VK_TAB);
    EXPECT_EQ(s.current_column, 4);
    EXPECT_EQ(s.left_column, 3);
    EXPECT_EQ(GetScrollPos(grid, SB_HORZ), 1);
    EXPECT_TRUE(wholly_shown(s, 4));
}

TEST_F(Grid, PixelsOfHeadingsPickedUpRowAndTheSpaceBeyond)
{
    make_sheet(6, 2, 1);
    show(8, 600);
    const SSDATA& s = *sheet;
    int h = s.row_height;
    int x0 = 0;
    sscolumn_left(s, 0, x0);
    // A heading's face, left of its text.
    EXPECT_EQ(pixel(x0 + 3, h / 2), RGB(192, 192, 192));
    // The space right of the last column, in the heading row and below.
    int x1 = 0;
    sscolumn_left(s, 1, x1);
    int beyond = x1 + s.col(1).pixel_width + 2;
    ASSERT_LT(beyond, s.client.right);
    EXPECT_EQ(pixel(beyond, h / 2), RGB(144, 144, 144));
    EXPECT_EQ(pixel(beyond, ssrow_top(s, 3) + 2), RGB(144, 144, 144));
    // A cell is white until its row is picked up.
    POINT inside{x1 + s.col(1).pixel_width - 3, ssrow_top(s, 2) + 2};
    EXPECT_EQ(pixel(inside.x, inside.y), RGB(255, 255, 255));
    click_cell(2, -1);
    EXPECT_EQ(pixel(inside.x, inside.y), RGB(0, 0, 0));
    // Its marker is dark, the other markers are yellow.
    EXPECT_EQ(pixel(2, ssrow_top(s, 2) + 3), RGB(144, 144, 144));
    EXPECT_EQ(pixel(6, ssrow_top(s, 4) + 3), RGB(255, 255, 0));
    SendMessageA(grid, SSM_ENDMOVE, 0, 0);
    EXPECT_EQ(pixel(inside.x, inside.y), RGB(255, 255, 255));
    EXPECT_EQ(pixel(6, ssrow_top(s, 4) + 3), RGB(192, 192, 192));
}

TEST_F(Grid, TheEditSitsOverTheCurrentCell)
{
    make_sheet(3, 3, 1, 1);
    show(5);
    click_cell(1, 2);
    int x = 0;
    sscolumn_left(*sheet, 2, x);
    RECT er;
    GetWindowRect(edit, &er);
    POINT origin{0, 0};
    ClientToScreen(grid, &origin);
    EXPECT_EQ(er.left - origin.x, x);
    EXPECT_EQ(er.top - origin.y, ssrow_top(*sheet, 1));
    EXPECT_EQ(er.right - er.left, sheet->col(2).pixel_width);
    EXPECT_EQ(er.bottom - er.top, sheet->row_height);
    EXPECT_EQ(edit_text(), "r1c2");
    DWORD start = 0, end = 0;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 4u);
}

}  // namespace
