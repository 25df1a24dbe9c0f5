#pragma once
// A grid window on a sheet of test texts, in a plain owner window that
// records the grid's notices, with the program's drawing objects built.
#include <memory>
#include <string>
#include <vector>

#include "materials/sheet.h"
#include "materials/ssgrid.h"
#include "tests/materials/fixture.h"
#include "tests/support/driver.h"

class GridTest : public MaterialsTest {
public:
    // The notices (SSN_ENTER, SSN_ESCAPE) the owner got, oldest first.
    static std::vector<UINT>& notices();

protected:
    void SetUp() override;
    void TearDown() override;

    // A sheet of rows x columns: column c is headed "C<c>", holds up to
    // max_length characters, display width 8; cell (r, c) holds "r<r>c<c>".
    void make_sheet(int rows, int columns, int row_marker = 0, int fit_columns = 0, int max_length = 20);
    // The owner and the grid, the sheet attached and laid out with
    // visible_rows rows from (10, 10) to right.
    void show(int visible_rows, int right = 500);
    // The middle of a cell's box (row -1: the heading; column -1: the
    // marker) in the grid's client coordinates.
    POINT cell_point(int row, int col) const;
    void click_cell(int row, int col, int button = VK_LBUTTON);
    // The texts of one column, row by row.
    std::vector<std::string> column_texts(int col) const;
    // A pixel of the grid's client area as the screen shows it.
    COLORREF pixel(int x, int y) const;
    std::string edit_text() const;

    std::unique_ptr<SSDATA> sheet;
    HWND owner = nullptr;
    HWND grid = nullptr;
    HWND edit = nullptr;
    SSLAYOUT layout{};
    test::Driver& drv = test::driver();
};
