// What the materials editor leaves in the files: a panel added through the
// page, Panel Data and Itemize, read back with Python's struct; the same
// database opened again and confirmed is rewritten byte for byte; Cancel
// leaves every file as it was.
#include <string>
#include <vector>

#include "app/exchange/materialsdlg.h"
#include "materials/itemize.h"
#include "materials/metpanpage.h"
#include "materials/paneldata.h"
#include "materials/ssgrid.h"
#include "platform/controls.h"
#include "platform/msgbox.h"
#include "tests/app/materials_fixture.h"
#include "tests/support/python_tool.h"

namespace {

using MaterialsFiles = MaterialsEditorTest;

// METPAN.M73's first record as Python reads it: id, description, packed
// supplier/colour, unit, then per size row width ft, length ft, effective
// width ft, cost, markup; then the accessories (id, quantity, unit).
const char* const read_first_panel = R"(import struct, sys
data = open(sys.argv[1], 'rb').read()
assert data[:4] == bytes([9, 0, 8, 0])
r = data[4:4 + 2272]
index, ident = struct.unpack_from('<hh', r, 0)
desc = r[4:35].split(b'\0')[0].decode()
packed, unit, count = struct.unpack_from('<HBh', r, 35)
print(index, ident, desc, packed, chr(unit), count)
for k in range(count):
    w, e, l, m, ti, so, hs, cost, mk = struct.unpack_from('<9d', r, 40 + 95 * k)
    print('%.4f %.4f %.4f %.4f %.4f %c%c' % (w, l, e, cost, mk, r[40 + 95 * k + 72], r[40 + 95 * k + 73]))
acc = struct.unpack_from('<h', r, 1940)[0]
for k in range(acc):
    print(struct.unpack_from('<h', r, 1942 + 2 * k)[0], struct.unpack_from('<d', r, 2002 + 8 * k)[0], chr(r[2242 + k]))
)";

// The walk a new user makes: Add, the row's cells, Panel Data with two
// sizes, Itemize with two items, the row moved to the top, OK.
void add_rib_panel(MaterialsEditorTest& t, test::DialogModal& d)
{
    (void)t;
    HWND grid = MaterialsEditorTest::grid_of(d.page());
    d.click(IDC_MAT_ADD);
    const int row = MaterialsEditorTest::sheet_of(grid).rows - 1;
    MaterialsEditorTest::type_cell(d, grid, row, MP_DESCRIPTION, "RIB PANEL");
    MaterialsEditorTest::type_cell(d, grid, row, MP_SUPPLIER, "2");
    MaterialsEditorTest::type_cell(d, grid, row, MP_COLOR, "8");
    MaterialsEditorTest::type_cell(d, grid, row, MP_UNIT, "LN FT");
    test::driver().expect_dialog("LenWidthDlg", [](test::DialogModal& pd) {
        HWND g = MaterialsEditorTest::grid_of(pd.hwnd());
        const char* sizes[2][2] = {{"36", "40"}, {"24", "20"}};
        for (int k = 0; k < 2; ++k) {
            pd.click(IDC_MAT_ADD);
            MaterialsEditorTest::type_cell(pd, g, k, PD_WIDTH, sizes[k][0]);
            MaterialsEditorTest::type_cell(pd, g, k, PD_LENGTH, sizes[k][1]);
            MaterialsEditorTest::type_cell(pd, g, k, PD_EFF_WIDTH, sizes[k][0]);
            MaterialsEditorTest::type_cell(pd, g, k, PD_COST, "2");
            MaterialsEditorTest::type_cell(pd, g, k, PD_MARKUP, "0.25");
        }
        pd.click(IDOK);
    });
    d.click(IDC_MAT_PANELDATA);
    // The page's grid was built anew: the row is chosen again.
    grid = MaterialsEditorTest::grid_of(d.page());
    const POINT p = MaterialsEditorTest::cell_point(grid, row, MP_DESCRIPTION);
    d.click(grid, p.x, p.y);
    test::driver().expect_dialog("ItemDlg", [](test::DialogModal& it) {
        test::driver().expect_dialog("Select Items", [](test::DialogModal& sel) {
            HWND list = sel.item(IDC_SELITEM_LIST);
            SendMessageA(list, LB_SETSEL, TRUE, 0);
            SendMessageA(list, LB_SETSEL, TRUE, 1);
            sel.click(IDOK);
        });
        it.click(IDC_ITEM_INSERT);
        it.click(IDOK);
    });
    d.click(IDC_MAT_ITEMIZE);
    grid = MaterialsEditorTest::grid_of(d.page());
    MaterialsEditorTest::move_row(d, grid, row, 0);
    EXPECT_EQ(MaterialsEditorTest::sheet_of(grid).cell(0, MP_DESCRIPTION), std::string("RIB PANEL"));
}

TEST_F(MaterialsFiles, ANewPanelIsWrittenFirstWithItsSizesSortedAndItsItems)
{
    stock({2}, {1, 4}, {0});
    drv.expect_dialog("Setup Materials Database", [&](test::DialogModal& d) {
        add_rib_panel(*this, d);
        d.click(IDOK);
    });
    ASSERT_EQ(materials_fn(nullptr), 1);
    EXPECT_EQ(python_output(read_first_panel, {aux("METPAN.M73")}),
              "0 1 RIB PANEL 8194 L 2\n"
              "2.0000 20.0000 2.0000 2.0000 0.2500 AS\n"
              "3.0000 40.0000 3.0000 2.0000 0.2500 AS\n"
              "1 1.0 L\n"
              "4 1.0 L\n");

    // Opened again: Itemize and OK write the same bytes.
    const auto written = snapshot();
    drv.expect_dialog("Setup Materials Database", [&](test::DialogModal& d) {
        HWND grid = grid_of(d.page());
        const POINT p = cell_point(grid, 0, MP_DESCRIPTION);
        d.click(grid, p.x, p.y);
        drv.expect_dialog("ItemDlg", [](test::DialogModal& it) {
            EXPECT_EQ(MaterialsEditorTest::column(MaterialsEditorTest::grid_of(it.hwnd()), IZ_UNIT),
                      (std::vector<std::string>{"LN FT", "LN FT"}));
            it.click(IDOK);
        });
        d.click(IDC_MAT_ITEMIZE);
        d.click(IDOK);
    });
    ASSERT_EQ(materials_fn(nullptr), 1);
    const auto again = snapshot();
    EXPECT_EQ(again.at("METPAN.M73"), written.at("METPAN.M73"));
    EXPECT_EQ(again.at("ITEM.M73"), written.at("ITEM.M73"));
    EXPECT_EQ(again, written);

    // Cancel after edits leaves every file as it was.
    drv.expect_dialog("Setup Materials Database", [&](test::DialogModal& d) {
        add_rib_panel(*this, d);
        HWND grid = grid_of(d.page());
        type_cell(d, grid, 1, MP_DESCRIPTION, "CHANGED");
        d.click(IDC_MAT_DELETE);
        d.click(IDCANCEL);
    });
    ASSERT_EQ(materials_fn(nullptr), 0);
    EXPECT_EQ(snapshot(), written);
}

}  // namespace
