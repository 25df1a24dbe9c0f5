// One walk through every page of the "Setup Materials Database" sheet, as
// a user edits a whole catalogue: rows added, typed, copied, moved and
// deleted on each page, Itemize on a tile and a detail, then OK. The seven
// material files and EXTRAS.XTR read with Python's struct hold the typed
// values in the rows' order; opened again, every page visited and OK
// pressed, all eight files are rewritten byte for byte the same.
#include <map>
#include <string>
#include <vector>

#include "app/exchange/materialsdlg.h"
#include "materials/detailpage.h"
#include "materials/dtltypepage.h"
#include "materials/extraspage.h"
#include "materials/itemize.h"
#include "materials/itempage.h"
#include "materials/metpanpage.h"
#include "materials/ssgrid.h"
#include "materials/tilepage.h"
#include "platform/controls.h"
#include "tests/app/materials_fixture.h"
#include "tests/support/python_tool.h"

namespace {

using MaterialsWalk = MaterialsEditorTest;

// Every record of the eight files, one line each: position, id and the
// fields the walk types.
const char* const dump_files = R"(import struct, sys
d = sys.argv[1] + '/'
def recs(name, size, head):
    data = open(d + name, 'rb').read()
    return [data[at:at + size] for at in range(head, len(data), size)]
def s(r, o, n):
    return r[o:o + n].split(b'\0')[0].decode()
def sc(p):
    return '%d/%d' % (-1 if p & 0x8000 else p & 0x3FF, -1 if p & 0x4000 else (p >> 10) & 15)
def acc(r, count_at, ids_at, qty_at, units_at):
    n, = struct.unpack_from('<h', r, count_at)
    return ' '.join('%d:%g:%d' % (struct.unpack_from('<h', r, ids_at + 2 * k)[0],
                                  struct.unpack_from('<d', r, qty_at + 8 * k)[0], r[units_at + k]) for k in range(n))
for r in recs('METPAN.M73', 2272, 4):
    i, ident = struct.unpack_from('<hh', r, 0)
    packed, unit = struct.unpack_from('<HB', r, 35)
    print('P', i, ident, s(r, 4, 31), sc(packed), chr(unit), acc(r, 1940, 1942, 2002, 2242))
for r in recs('SHINGLES.M98', 448, 0):
    i, ident = struct.unpack_from('<hh', r, 0)
    w, e, st = struct.unpack_from('<3d', r, 35)
    act, = struct.unpack_from('<i', r, 59)
    reuse, rw, pcs, unit, cost, mk, packed = struct.unpack_from('<hdhhddH', r, 63)
    print('T', i, ident, s(r, 4, 31), w, e, st, act, reuse, rw, pcs, unit, cost, mk, sc(packed),
          s(r, 95, 21), acc(r, 116, 118, 178, 418))
for r in recs('DETAIL.M72', 450, 0):
    i, ident = struct.unpack_from('<hh', r, 0)
    sup, ln, w, ov = struct.unpack_from('<hddd', r, 35)
    cost, mk = struct.unpack_from('<dd', r, 63)
    rl, ty = struct.unpack_from('<dh', r, 432)
    print('D', i, ident, s(r, 4, 31), sup, ln, w, ov, chr(r[61]), chr(r[62]), cost, mk, s(r, 79, 21), rl, ty,
          acc(r, 100, 102, 162, 402))
for r in recs('ITEM.M73', 91, 4):
    i, ident = struct.unpack_from('<hh', r, 0)
    sup, = struct.unpack_from('<h', r, 35)
    cost, mk = struct.unpack_from('<dd', r, 54)
    print('I', i, ident, s(r, 4, 31), sup, s(r, 37, 16), chr(r[53]), cost, mk, s(r, 70, 21))
for r in recs('SUPPLIER.M72', 200, 0):
    i, ident = struct.unpack_from('<hh', r, 0)
    print('S', i, ident, '|'.join([s(r, 4, 31), s(r, 35, 41), s(r, 76, 41), s(r, 117, 41), s(r, 158, 21), s(r, 179, 21)]))
for r in recs('DTLTYPE.M77', 125, 0):
    i, ident = struct.unpack_from('<hh', r, 0)
    print('Y', i, ident, s(r, 4, 50), s(r, 54, 15), *struct.unpack_from('<hh', r, 69))
for r in recs('FLATSHTS.M95', 90, 0):
    i, ident = struct.unpack_from('<hh', r, 0)
    w, ln, cost, mk = struct.unpack_from('<4d', r, 35)
    print('F', i, ident, s(r, 4, 31), w, ln, cost, mk, struct.unpack_from('<h', r, 67)[0], s(r, 69, 21))
for r in recs('EXTRAS.XTR', 125, 4):
    print('X', s(r, 0, 31), struct.unpack_from('<d', r, 31)[0], s(r, 39, 21), *struct.unpack_from('<2d', r, 60), s(r, 76, 21))
)";

// The values are the page numbers show_page takes, so their order must follow the order of the
// sheet's tabs. The sheet opens on METPAN, and the second visit below counts through the same
// numbers 7 to 0.
enum Page { METPAN, TILES, DETAILS, ITEMS, SUPPLIERS, DTLTYPES, FLATSHEETS, EXTRAS };

using Cells = std::vector<std::pair<int, std::string>>;

// On the current page: Add, the cells typed into the new row; returns its row.
int add_row(test::DialogModal& d, const Cells& cells)
{
    HWND grid = MaterialsEditorTest::grid_of(d.page());
    d.click(IDC_MAT_ADD);
    // Add puts the new row at the end, so the row number is read after the click; read before it,
    // it would name the previous last row.
    const int row = MaterialsEditorTest::sheet_of(grid).rows - 1;
    for (const auto& [col, text] : cells)
        MaterialsEditorTest::type_cell(d, grid, row, col, text);
    return row;
}

// Copy of the current row, then the cells typed into the copy.
void copy_row(test::DialogModal& d, const Cells& cells)
{
    HWND grid = MaterialsEditorTest::grid_of(d.page());
    // Copy works on the current row, which is the new one straight after add_row; otherwise
    // pick_row has to come first. The copy goes to the end of the grid, wherever its source
    // stands.
    d.click(IDC_MAT_COPY);
    const int row = MaterialsEditorTest::sheet_of(grid).rows - 1;
    for (const auto& [col, text] : cells)
        MaterialsEditorTest::type_cell(d, grid, row, col, text);
}

void pick_row(test::DialogModal& d, int row)
{
    HWND grid = MaterialsEditorTest::grid_of(d.page());
    // The click goes into column 1 and not on the row marker, because the marker is what picks a
    // row up for moving.
    const POINT p = MaterialsEditorTest::cell_point(grid, row, 1);
    d.click(grid, p.x, p.y);
}

void delete_row(test::DialogModal& d, int row)
{
    // Delete has no row argument and takes the current row, so the row must be picked first.
    pick_row(d, row);
    d.click(IDC_MAT_DELETE);
}

// Itemize on a row: the first `count` items of the chooser inserted.
void itemize(test::DialogModal& d, int row, std::vector<int> entries)
{
    pick_row(d, row);
    // The dialogs nest, so each one is expected before the click that opens it. The entries are
    // zero-based places in the chooser's list, not item ids: with items 1 and 4 stocked, entry 1
    // inserts item 4.
    test::driver().expect_dialog("ItemDlg", [entries](test::DialogModal& it) {
        test::driver().expect_dialog("Select Items", [entries](test::DialogModal& sel) {
            for (int e : entries)
                SendMessageA(sel.item(IDC_SELITEM_LIST), LB_SETSEL, TRUE, e);
            sel.click(IDOK);
        });
        it.click(IDC_ITEM_INSERT);
        it.click(IDOK);
    });
    d.click(IDC_MAT_ITEMIZE);
}

void walk(test::DialogModal& d)
{
    // Suppliers first, so that every reference below names an existing one.
    d.show_page(SUPPLIERS);
    // A new row gets the lowest id not in use. With supplier 2 stocked, ROOF SUPPLY becomes 0 and
    // its copy TILE HOUSE becomes 1, and later pages refer to suppliers by these ids.
    add_row(d, {{SU_COMPANY, "ROOF SUPPLY"}, {SU_ADDRESS1, "1 MAIN ST"}, {SU_ADDRESS3, "SPRINGFIELD"},
                {SU_PHONE, "555-0100"}});
    copy_row(d, {{SU_COMPANY, "TILE HOUSE"}, {SU_FAX, "555-0199"}});
    // Moving the last row to the front changes the order in the file but not the ids: the
    // suppliers are written as 1, 2, 0.
    MaterialsEditorTest::move_row(d, MaterialsEditorTest::grid_of(d.page()), 2, 0);

    d.show_page(ITEMS);
    add_row(d, {{IT_DESCRIPTION, "SCREWS"}, {IT_REPORT_UNITS, "BOX"}, {IT_TYPE, "C"}, {IT_UNIT_COST, "12.5"},
                {IT_MARKUP, "0.2"}, {IT_SUPPLIER, "1"}, {IT_ORDER_INFO, "SC-1"}});
    copy_row(d, {{IT_DESCRIPTION, "NAILS"}, {IT_TYPE, "D"}});
    add_row(d, {{IT_DESCRIPTION, "GONE"}});
    // Rows 0 to 3 hold Item 1, Item 4, SCREWS and NAILS, so row 4 is the one just added.
    delete_row(d, 4);

    d.show_page(DTLTYPES);
    // The built-in types use ids 0 to 8, so Coping gets 9, the type the detail below asks for;
    // this page must therefore come before the details. Typing "r" stores kind 1, the same as
    // Ridge, and not the 6 of Rake.
    add_row(d, {{DTY_DESCRIPTION, "Coping"}, {DTY_KIND, "r"}, {DTY_ABBREVIATION, "CP"}, {DTY_COLOR, "9"}});

    d.show_page(DETAILS);
    // Width and overlap are typed in inches and stored in feet, while the length is in feet
    // already: 18 becomes 1.5, 2 becomes 0.1666 and 10 stays 10.0. Tiles and flat sheets are
    // stored in the numbers typed.
    add_row(d, {{DT_DESCRIPTION, "COPING CAP"}, {DT_TYPE, "9"}, {DT_WIDTH, "18"}, {DT_LENGTH, "10"},
                {DT_OVERLAP, "2"}, {DT_COST, "4.25"}, {DT_SUPPLIER, "2"}, {DT_ORDER_INFO, "CC-18"}});
    const int cap = MaterialsEditorTest::sheet_of(MaterialsEditorTest::grid_of(d.page())).rows - 1;
    // Itemize comes before the copy, so that the copy takes the accessory along; both details are
    // expected to list item 4.
    itemize(d, cap, {1});
    MaterialsEditorTest::move_row(d, MaterialsEditorTest::grid_of(d.page()), cap, 0);
    // The source is picked again after the move so that Copy surely takes the detail now in row 0.
    pick_row(d, 0);
    copy_row(d, {{DT_DESCRIPTION, "COPING CAP 2"}, {DT_REUSE_EXTRA, "NO"}});

    d.show_page(TILES);
    add_row(d, {{TS_DESCRIPTION, "SLATE"}, {TS_WIDTH, "12"}, {TS_EXPOSURE, "8"}, {TS_STEP, "6"},
                {TS_STEP_ACTION, "ALT"}, {TS_PIECES, "20"}, {TS_UNIT, "BUNDLE"}, {TS_COST, "30"},
                {TS_SUPPLIER, "2"}, {TS_COLOR, "3"}, {TS_ORDER_INFO, "SL-12"}});
    // Row 0 is the default tile, so SLATE is row 1. Once row 0 is deleted, SLATE is written at
    // position 0 but keeps id 1.
    itemize(d, 1, {0, 1});
    delete_row(d, 0);

    d.show_page(FLATSHEETS);
    add_row(d, {{FS_DESCRIPTION, "COIL SHEET"}, {FS_WIDTH, "36"}, {FS_LENGTH, "96"}, {FS_COST, "80"},
                {FS_SUPPLIER, "1"}});

    d.show_page(METPAN);
    // The stocked panel has id 0, so this one gets 1 and its copy 2. The move then gives the file
    // order 2, 0, 1.
    add_row(d, {{MP_DESCRIPTION, "RIB PANEL"}, {MP_SUPPLIER, "1"}, {MP_COLOR, "8"}, {MP_UNIT, "LN FT"}});
    copy_row(d, {{MP_DESCRIPTION, "RIB COPY"}});
    MaterialsEditorTest::move_row(d, MaterialsEditorTest::grid_of(d.page()), 2, 0);

    d.show_page(EXTRAS);
    add_row(d, {{SX_DESCRIPTION, "Crane"}, {SX_UNIT, "Hours"}, {SX_COST, "125.5"}, {SX_MARKUP, "0.1"},
                {SX_ORDER_INFO, "CR"}});
    // Only description and unit are typed over, so Permit keeps Crane's cost of 125.5, markup of
    // 0.1 and order text.
    copy_row(d, {{SX_DESCRIPTION, "Permit"}, {SX_UNIT, "Units"}});
    MaterialsEditorTest::move_row(d, MaterialsEditorTest::grid_of(d.page()), 1, 0);
    d.click(IDOK);
}

TEST_F(MaterialsWalk, EveryPageEditedIsWrittenAsTypedAndRewrittenTheSame)
{
    stock({2}, {1, 4}, {0});
    drv.expect_dialog("Setup Materials Database", walk);
    ASSERT_EQ(materials_fn(nullptr), 1);
    const std::string dump = python_output(dump_files, {aux("")});
    // After the letter for the file, most lines give position and then id. Moves and deletions
    // renumber positions only, which is why references by id, such as 4:1:12 for item 4, still
    // hold. Extras have no id and show their order alone.
    EXPECT_EQ(dump,
              "P 0 2 RIB COPY 1/8 L \n"
              "P 1 0 PANEL 0 -1/-1 L \n"
              "P 2 1 RIB PANEL 1/8 L \n"
              "T 0 1 SLATE 12.0 8.0 6.0 0 0 0.0 20 4 30.0 0.0 2/3 SL-12 1:1:1 4:1:1\n"
              "D 0 1 COPING CAP 2 10.0 1.5 0.16666666666666666 Y L 4.25 0.0 CC-18 0.0 9 4:1:12\n"
              "D 1 0 Default Detail -1 3.0 1.0 0.0 Y L 1.0 0.0  0.0 -1 \n"
              "D 2 2 COPING CAP 2 2 10.0 1.5 0.16666666666666666 N L 4.25 0.0 CC-18 0.0 9 4:1:12\n"
              "I 0 1 Item 1 2  D 0.5 0.0 \n"
              "I 1 4 Item 4 2  D 2.0 0.0 \n"
              "I 2 0 SCREWS 1 BOX C 12.5 0.2 SC-1\n"
              "I 3 2 NAILS 1 BOX D 12.5 0.2 SC-1\n"
              "S 0 1 TILE HOUSE|1 MAIN ST||SPRINGFIELD|555-0100|555-0199\n"
              "S 1 2 Supplier 2|||||\n"
              "S 2 0 ROOF SUPPLY|1 MAIN ST||SPRINGFIELD|555-0100|\n"
              "Y 0 0 Ridge Ridge 4 1\n"
              "Y 1 1 Hip Hip 3 2\n"
              "Y 2 2 Valley Valley 2 3\n"
              "Y 3 3 Eave Eave 8 4\n"
              "Y 4 4 Transition Transition 7 5\n"
              "Y 5 5 Rake Rake 0 6\n"
              "Y 6 6 Sidewall Sidewall 15 7\n"
              "Y 7 7 Headwall Headwall 10 8\n"
              "Y 8 8 High Eave High Eave 9 9\n"
              "Y 9 9 Coping CP 9 1\n"
              "F 0 0 Default Flat Sheet 48.0 120.0 0.0 0.0 -1 \n"
              "F 1 1 COIL SHEET 36.0 96.0 80.0 0.0 1 \n"
              "X Permit 0.0 Units 125.5 0.1 CR\n"
              "X Crane 0.0 Hours 125.5 0.1 CR\n");

    // Opened again, every page visited, OK: the same bytes.
    const auto written = snapshot();
    // Nothing is typed this time, so a difference in the bytes would mean that loading or saving a
    // page changes a value.
    drv.expect_dialog("Setup Materials Database", [](test::DialogModal& d) {
        for (int page = 7; page >= 0; --page)
            d.show_page(page);
        d.click(IDOK);
    });
    ASSERT_EQ(materials_fn(nullptr), 1);
    const auto again = snapshot();
    for (const char* name : {"METPAN.M73", "SHINGLES.M98", "DETAIL.M72", "ITEM.M73", "SUPPLIER.M72", "DTLTYPE.M77",
                             "FLATSHTS.M95", "EXTRAS.XTR"})
        EXPECT_EQ(again.at(name), written.at(name)) << name;
}

// Deleting an item sweeps it from the panels and details in memory only:
// Cancel leaves every file as it was.
TEST_F(MaterialsWalk, CancelAfterDeletingAnItemLeavesTheFiles)
{
    stock({2}, {1, 4}, {0});
    drv.expect_dialog("Setup Materials Database", [](test::DialogModal& d) {
        // No show_page is needed, as the sheet opens on the metal panels. Item 4 goes on the panel
        // here and on the default detail next, so the deletion below has references to sweep in
        // both.
        itemize(d, 0, {1});
        d.show_page(DETAILS);
        itemize(d, 0, {0, 1});
        d.click(IDOK);
    });
    ASSERT_EQ(materials_fn(nullptr), 1);
    // The snapshot is taken after a saved run, so files the editor creates on first use are
    // already in it and cannot show up as a difference later.
    const auto before = snapshot();
    drv.expect_dialog("Setup Materials Database", [](test::DialogModal& d) {
        d.show_page(ITEMS);
        // Row 1 is item 4, the one both records use. The two pages are then shown so that they
        // have met the deletion before Cancel.
        delete_row(d, 1);
        d.show_page(DETAILS);
        d.show_page(METPAN);
        d.click(IDCANCEL);
    });
    ASSERT_EQ(materials_fn(nullptr), 0);
    // The whole directory is compared, so a file added or removed by the cancelled run would fail
    // the test as well as a changed one.
    EXPECT_EQ(snapshot(), before);
}

}  // namespace
