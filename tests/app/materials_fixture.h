#pragma once
// The materials editor run headless over a fresh auxiliary-files
// directory (which is also the program directory, where listings go): the
// grid class and drawing objects made, every material file present, and
// helpers that act on a page's grid as a user does (clicks on cells and
// markers, typing into the in-place edit).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "materials/sheet.h"
#include "tests/support/driver.h"
#include "tests/support/temp_dir.h"

class MaterialsEditorTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

public:
    std::string aux(const std::string& name) const { return dir_.file(name); }
    // The bytes of every file of the directory, by name.
    std::map<std::string, std::string> snapshot() const;

    // Writes a database: suppliers, items (supplier 2, unit cost id / 2)
    // and metal panels with the given ids ("PANEL <id>").
    static void stock(const std::vector<int>& suppliers, const std::vector<int>& items, const std::vector<int>& panels);

    // The grid of the current page or of a dialog, and its sheet.
    static HWND grid_of(HWND window);
    static SSDATA& sheet_of(HWND grid);
    // The middle of a cell (col -1: its row marker) in grid coordinates.
    static POINT cell_point(HWND grid, int row, int col);
    // A click on the cell, then the text typed over its old text.
    static void type_cell(test::Modal& m, HWND grid, int row, int col, const std::string& text);
    // Picks up row `from` by its marker and puts it down before row `to`.
    static void move_row(test::Modal& m, HWND grid, int from, int to);
    static std::vector<std::string> column(HWND grid, int col);

    test::Driver& drv = test::driver();

private:
    TempDir dir_;
    std::string saved_aux_, saved_program_;
};
