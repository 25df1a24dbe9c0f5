// The Extras page of the "Setup Materials Database" sheet run headless:
// what OK and Cancel leave in the default EXTRAS.XTR, read with Python's
// struct.
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/exchange/materialsdlg.h"
#include "materials/extras.h"
#include "materials/extraspage.h"
#include "materials/ssgrid.h"
#include "tests/app/materials_fixture.h"
#include "tests/support/python_tool.h"

namespace {

using MaterialsExtras = MaterialsEditorTest;

constexpr int EXTRAS_PAGE = 7;

// Every record of EXTRAS.XTR: version word, then per record description,
// quantity, unit, cost, markup, order info and whether the reserved bytes
// are all zero.
const char* const read_extras = R"(import struct, sys
data = open(sys.argv[1], 'rb').read()
print(struct.unpack_from('<i', data, 0)[0], len(data))
for at in range(4, len(data), 125):
    r = data[at:at + 125]
    text = lambda o, n: r[o:o + n].split(b'\0')[0].decode()
    q, = struct.unpack_from('<d', r, 31)
    c, m = struct.unpack_from('<2d', r, 60)
    print('%s|%r|%s|%r|%r|%s|%s' % (text(0, 31), q, text(39, 21), c, m, text(76, 21), r[97:] == bytes(28)))
)";

// A default extras file written byte by byte, with quantities and
// reserved bytes that are not 0.
void write_extras_file(const std::string& path)
{
    std::string bytes("\1\0\0\0", 4);
    const char* names[] = {"Crane", "Dumpster"};
    for (int i = 0; i < 2; ++i) {
        EXTRA_REC r;
        r.description = names[i];
        r.quantity = 5 + i;
        r.unit = i ? "Truckloads" : "Hours";
        r.cost = i ? 250 : 12.345678;
        r.markup = 0.15;
        r.order_info = "EX-" + std::to_string(i);
        unsigned char buf[EXTRA_REC::SIZE];
        r.to_bytes(buf);
        std::memset(buf + 97, 0x5A, 28);
        bytes.append(reinterpret_cast<const char*>(buf), sizeof buf);
    }
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST_F(MaterialsExtras, OkRewritesTheExtrasAsShown)
{
    write_extras_file(aux("EXTRAS.XTR"));
    // Straight from the first page and from the Extras page itself.
    for (int page : {0, EXTRAS_PAGE}) {
        drv.expect_dialog("Setup Materials Database", [&](test::DialogModal& d) {
            if (page) {
                d.show_page(page);
                EXPECT_EQ(column(grid_of(d.page()), SX_COST), (std::vector<std::string>{"12.3457", "250"}));
            }
            d.click(IDOK);
        });
        ASSERT_EQ(materials_fn(nullptr), 1);
        EXPECT_EQ(python_output(read_extras, {aux("EXTRAS.XTR")}),
                  "1 254\n"
                  "Crane|0.0|Hours|12.3457|0.15|EX-0|True\n"
                  "Dumpster|0.0|Truckloads|250.0|0.15|EX-1|True\n")
            << page;
    }
}

TEST_F(MaterialsExtras, TypedTextsAndDeletedRowsAreWrittenAndCancelWritesNothing)
{
    write_extras_file(aux("EXTRAS.XTR"));
    // Cancel after edits leaves the file byte for byte.
    const auto before = snapshot();
    drv.expect_dialog("Setup Materials Database", [&](test::DialogModal& d) {
        d.show_page(EXTRAS_PAGE);
        HWND grid = grid_of(d.page());
        type_cell(d, grid, 0, SX_DESCRIPTION, "CHANGED");
        d.click(IDC_MAT_DELETE);
        d.click(IDC_MAT_ADD);
        d.click(IDCANCEL);
    });
    ASSERT_EQ(materials_fn(nullptr), 0);
    EXPECT_EQ(snapshot(), before);

    // A unit of the user's own, a cost that is no number, a new row, a copy.
    drv.expect_dialog("Setup Materials Database", [&](test::DialogModal& d) {
        d.show_page(EXTRAS_PAGE);
        HWND grid = grid_of(d.page());
        type_cell(d, grid, 1, SX_UNIT, "Buckets of tar");
        type_cell(d, grid, 1, SX_COST, "lots");
        d.click(IDC_MAT_ADD);
        EXPECT_EQ(sheet_of(grid).rows, 3);
        type_cell(d, grid, 2, SX_DESCRIPTION, "Permit");
        d.click(IDC_MAT_COPY);
        // Away and back: the page shows the same sheet.
        d.show_page(0);
        d.show_page(EXTRAS_PAGE);
        EXPECT_EQ(column(grid_of(d.page()), SX_DESCRIPTION),
                  (std::vector<std::string>{"Crane", "Dumpster", "Permit", "Permit"}));
        d.click(IDOK);
    });
    ASSERT_EQ(materials_fn(nullptr), 1);
    EXPECT_EQ(python_output(read_extras, {aux("EXTRAS.XTR")}),
              "1 504\n"
              "Crane|0.0|Hours|12.3457|0.15|EX-0|True\n"
              "Dumpster|0.0|Buckets of tar|0.0|0.15|EX-1|True\n"
              "Permit|0.0||0.0|0.0||True\n"
              "Permit|0.0||0.0|0.0||True\n");

    // Every row deleted: the version word alone.
    drv.expect_dialog("Setup Materials Database", [&](test::DialogModal& d) {
        d.show_page(EXTRAS_PAGE);
        HWND grid = grid_of(d.page());
        for (int k = 0; k < 4; ++k) {
            const POINT p = cell_point(grid, 0, SX_DESCRIPTION);
            d.click(grid, p.x, p.y);
            d.click(IDC_MAT_DELETE);
        }
        EXPECT_EQ(sheet_of(grid).rows, 0);
        d.click(IDOK);
    });
    ASSERT_EQ(materials_fn(nullptr), 1);
    EXPECT_EQ(snapshot().at("EXTRAS.XTR"), std::string("\1\0\0\0", 4));
}

TEST_F(MaterialsExtras, AFileOfAnotherVersionShowsAnEmptyPage)
{
    std::ofstream(aux("EXTRAS.XTR"), std::ios::binary) << std::string("\2\0\0\0", 4);
    drv.expect_msgbox(IDOK, "ERROR(open_extrasfile): Unknown version.");
    drv.expect_dialog("Setup Materials Database", [&](test::DialogModal& d) {
        d.show_page(EXTRAS_PAGE);
        EXPECT_EQ(sheet_of(grid_of(d.page())).rows, 0);
        d.click(IDCANCEL);
    });
    ASSERT_EQ(materials_fn(nullptr), 0);
    EXPECT_EQ(snapshot().at("EXTRAS.XTR"), std::string("\2\0\0\0", 4));
}

}  // namespace
