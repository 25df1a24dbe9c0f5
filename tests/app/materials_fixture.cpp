/*
 * Gives the materials editor tests a directory of default files and drives the spreadsheet grids
 * by mouse and keyboard. SetUp points the global program directories at the fixture's own
 * directory before it opens the lists, and TearDown puts the old ones back. A test can replace
 * three lists through stock, work the grid through cell_point and the helpers that click where it
 * says, then compare files through snapshot.
 */
#include "tests/app/materials_fixture.h"

#include "tests/materials/close_all.h"

#include <algorithm>
#include <filesystem>

#include "materials/details.h"
#include "materials/items.h"
#include "materials/metpan.h"
#include "materials/ssgrid.h"
#include "materials/tileshingle.h"
#include "model/dirs.h"
#include "model/gdiobjects.h"
#include "model/units.h"
#include "platform/controls.h"
#include "platform/msgbox.h"
#include "platform/user.h"
#include "tests/support/message_boxes.h"


void MaterialsEditorTest::SetUp()
{
    saved_aux_ = program_dirs().auxfiles_dir;
    saved_program_ = program_dirs().program_dir;
    program_dirs().auxfiles_dir = dir_.path().string();
    program_dirs().program_dir = dir_.path().string() + "/";
    set_metric(0);
    create_fonts();
    create_colorbrushes();
    create_thinpens();
    register_spreadsheet_class(nullptr);
    close_all_materials();
    // Every material file made with its defaults (each says so once).
    test::pass_missing_file_boxes();
    opn_item();
    opn_supplier();
    opn_metpan();
    opn_detail();
    open_flatsheets_file();
    open_detailtype_file();
    open_tileshingle_file();
    close_all_materials();
    // Boxes pass only while the defaults are made; from here an unexpected one fails the test, and
    // clearing the record leaves a test to count just its own.
    test::fail_unexpected_boxes();
    msgbox_script::clear_shown();
}

void MaterialsEditorTest::TearDown()
{
    close_all_materials();
    delete_fonts();
    delete_colorbrushes();
    delete_thinpens();
    set_metric(0);
    program_dirs().auxfiles_dir = saved_aux_;
    program_dirs().program_dir = saved_program_;
}

// Keyed by bare file name, top directory only, so two snapshots are equal only when the same files
// hold the same contents.
std::map<std::string, std::string> MaterialsEditorTest::snapshot() const
{
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
        if (e.is_regular_file())
            files[e.path().filename().string()] = read_file(e.path().string());
    return files;
}

// Fills each list in memory, marks it loaded and writes it, then closes all, so that the editor
// starts from the files.
void MaterialsEditorTest::stock(const std::vector<int>& suppliers, const std::vector<int>& items,
                                const std::vector<int>& panels)
{
    supplier_list().records.clear();
    for (int id : suppliers) {
        SUPPLIER_REC r;
        r.id = static_cast<std::int16_t>(id);
        r.company = "Supplier " + std::to_string(id);
        supplier_list().records.push_back(r);
    }
    supplier_list().loaded = true;
    write_supplierlist();
    item_list().records.clear();
    for (int id : items) {
        ITEM_REC r;
        r.id = static_cast<std::int16_t>(id);
        r.description = "Item " + std::to_string(id);
        r.supplier = 2;
        // Gives the items distinct costs: id 1 costs 0.5, id 4 costs 2.0.
        r.unit_cost = id / 2.0;
        item_list().records.push_back(r);
    }
    item_list().loaded = true;
    write_itemlist();
    metpan_list().records.clear();
    for (int id : panels) {
        METPAN_REC r;
        r.id = static_cast<std::int16_t>(id);
        r.description = "PANEL " + std::to_string(id);
        metpan_list().records.push_back(r);
    }
    metpan_list().loaded = true;
    write_metpanlist();
    close_all_materials();
}

HWND MaterialsEditorTest::grid_of(HWND window) { return GetDlgItem(window, 200); }

SSDATA& MaterialsEditorTest::sheet_of(HWND grid) { return *spreadsheet_data(grid); }

POINT MaterialsEditorTest::cell_point(HWND grid, int row, int col)
{
    SSDATA& s = sheet_of(grid);
    // A column scrolled out of view, or cut by the right edge, is scrolled
    // in, as the scroll bar would.
    if (int x = 0; col >= 0 && (!sscolumn_left(s, col, x) || x + s.col(col).pixel_width > s.client.right)) {
        SendMessageA(grid, SSM_COMMIT, 0, 0);
        // The target is capped at last_left_column: with a cap of 3, column 5 is reached by
        // scrolling to 3.
        SendMessageA(grid, SSM_MOVE, MAKEWPARAM(SSMOVE_LEFT_COLUMN, std::min(col, s.last_left_column)), 0);
    }
    const int h = s.row_height;
    // Stays 3 for column -1, a point by the row's left edge, which move_row clicks.
    int x = 3;
    if (col >= 0) {
        // Asked again, as the scroll may have moved the column.
        sscolumn_left(s, col, x);
        x += s.col(col).pixel_width / 2;
    }
    return POINT{x, ssrow_top(s, row) + h / 2};
}

void MaterialsEditorTest::type_cell(test::Modal& m, HWND grid, int row, int col, const std::string& text)
{
    const POINT p = cell_point(grid, row, col);
    m.click(grid, p.x, p.y);
    // Selects the whole text after the click, so typing replaces the old content.
    SendMessageA(spreadsheet_edit(grid), EM_SETSEL, 0, -1);
    m.type(text);
}

void MaterialsEditorTest::move_row(test::Modal& m, HWND grid, int from, int to)
{
    POINT p = cell_point(grid, from, -1);
    m.click(grid, p.x, p.y);
    // Worked out anew, since the first click may have changed the grid.
    p = cell_point(grid, to, -1);
    m.click(grid, p.x, p.y);
}

std::vector<std::string> MaterialsEditorTest::column(HWND grid, int col)
{
    std::vector<std::string> out;
    const SSDATA& s = sheet_of(grid);
    for (int r = 0; r < s.rows; ++r)
        out.emplace_back(s.cell(r, col));
    return out;
}
