/*
 * Builds a sheet of predictable texts, shows it in a real grid window and turns cell positions
 * into clicks and pixel reads. A test calls make_sheet first and show second, since show hands the
 * sheet to the grid; clicks and reads need the window that show creates. Notices from the grid
 * reach owner_proc, which stores them in a list shared by the tests and cleared in SetUp.
 */
#include "tests/materials/grid_fixture.h"

#include "model/gdiobjects.h"
#include "platform/gdi.h"
#include "platform/user.h"

namespace {

LRESULT owner_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg == SSN_ENTER || msg == SSN_ESCAPE) {
        // A window procedure gets no fixture pointer, so the list is static and reached through
        // the class.
        GridTest::notices().push_back(msg);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wparam, lparam);
}

}  // namespace

std::vector<UINT>& GridTest::notices()
{
    static std::vector<UINT> seen;
    return seen;
}

void GridTest::SetUp()
{
    MaterialsTest::SetUp();
    create_fonts();
    create_colorbrushes();
    create_thinpens();
    register_spreadsheet_class(nullptr);
    WNDCLASSA wc{};
    wc.lpfnWndProc = owner_proc;
    wc.lpszClassName = "GridOwner";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    // The result is not checked: if the class is still registered from an earlier test, this call
    // fails and that registration serves.
    RegisterClassA(&wc);
    notices().clear();
}

void GridTest::TearDown()
{
    // Destroying the owner also destroys its child grid, which must go before the sheet it points
    // to. A test that destroys the owner itself sets it to null so that this is skipped.
    if (owner)
        DestroyWindow(owner);
    free_ssdata(sheet);
    delete_fonts();
    delete_colorbrushes();
    delete_thinpens();
    MaterialsTest::TearDown();
}

void GridTest::make_sheet(int rows, int columns, int row_marker, int fit_columns, int max_length)
{
    sheet = malloc_ssdata();
    sheet->columns = columns;
    sheet->row_marker = row_marker;
    sheet->fit_columns = fit_columns;
    for (int c = 0; c < columns; ++c)
        set_sscolumn(sheet->col(c), ("C" + std::to_string(c)).c_str(), max_length, 8, 0, 0, SSCELL_TEXT, "");
    for (int r = 0; r < rows; ++r) {
        ASSERT_EQ(malloc_ssline(*sheet, r), 1);
        for (int c = 0; c < columns; ++c)
            set_sscell(*sheet, r, c, "r" + std::to_string(r) + "c" + std::to_string(c));
    }
    sheet->rows = rows;
}

void GridTest::show(int visible_rows, int right)
{
    owner = CreateWindowExA(0, "GridOwner", "Grid owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 760, 560, nullptr,
                            nullptr, nullptr, nullptr);
    // The 10 by 10 size is a placeholder; SSM_SETLAYOUT below gives the grid its real size.
    grid = CreateWindowExA(0, SPREADSHEET_CLASS, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_BORDER | WS_VSCROLL |
                                                         WS_HSCROLL,
                           0, 0, 10, 10, owner, nullptr, nullptr, nullptr);
    edit = spreadsheet_edit(grid);
    // The grid gets a plain pointer; the fixture still owns the sheet and must keep it alive while
    // the window exists.
    SendMessageA(grid, SSM_SETDATA, reinterpret_cast<WPARAM>(sheet.get()), 0);
    // Kept in a member because the grid may rewrite the record, as it does when it fits the
    // columns.
    layout = SSLAYOUT{10, 10, right, visible_rows};
    SendMessageA(grid, SSM_SETLAYOUT, reinterpret_cast<WPARAM>(&layout), 0);
    UpdateWindow(owner);
    drv.pump();
}

POINT GridTest::cell_point(int row, int col) const
{
    int h = sheet->row_height;
    // With a row height of 20, the heading is hit at y = 9 and a row 10 pixels below its top.
    int y = row < 0 ? h / 2 - 1 : ssrow_top(*sheet, row) + h / 2;
    int x = 3;
    if (col >= 0) {
        sscolumn_left(*sheet, col, x);
        x += sheet->col(col).pixel_width / 2;
    }
    return POINT{x, y};
}

void GridTest::click_cell(int row, int col, int button)
{
    POINT p = cell_point(row, col);
    drv.click(grid, p.x, p.y, button);
}

std::vector<std::string> GridTest::column_texts(int col) const
{
    std::vector<std::string> texts;
    for (int r = 0; r < sheet->rows; ++r)
        texts.emplace_back(sheet->cell(r, col));
    return texts;
}

COLORREF GridTest::pixel(int x, int y) const
{
    HDC dc = GetDC(grid);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(grid, dc);
    return c;
}

std::string GridTest::edit_text() const
{
    char text[64] = {};
    GetWindowTextA(edit, text, sizeof text);
    return text;
}
