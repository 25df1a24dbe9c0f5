// The database listings written to a stream: layout of the lines, items
// that no longer exist, empty lists and the heading's company name.
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "materials/details.h"
#include "materials/items.h"
#include "materials/listing.h"
#include "materials/matlistings.h"
#include "materials/metpan.h"
#include "materials/sheet.h"
#include "materials/tileshingle.h"
#include "model/settings.h"
#include "model/units.h"
#include "tests/materials/fixture.h"
#include "tests/materials/stock.h"

namespace {

// What a writer puts on a stream.
template <class Write>
std::string written(Write write)
{
    // The temporary file is opened for update in binary mode and vanishes when closed, so newlines
    // and the page break come back unchanged and no file is left behind.
    std::FILE* f = std::tmpfile();
    write(f);
    // C requires a flush or a repositioning between writing to a stream and reading from it; the
    // rewind also moves back to the first byte.
    std::fflush(f);
    std::rewind(f);
    std::string text;
    // The character is kept in an int so that EOF stays distinct from a byte of value 0xFF.
    for (int c; (c = std::fgetc(f)) != EOF;)
        text.push_back(static_cast<char>(c));
    std::fclose(f);
    return text;
}

// Splits at newlines and drops them. A page break after the last newline therefore comes out as a
// line of its own, and an empty text gives no lines.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

// Compares whole lines, so column positions and trailing blanks count; a plain search would also
// accept a row with extra text around it.
bool has_line(const std::string& text, const std::string& line)
{
    for (const std::string& l : lines_of(text))
        if (l == line)
            return true;
    return false;
}

// Keeps the company name from before the test and puts it back afterwards, because the name is
// changed through program_settings(), which is not part of the fixture.
class Listings : public MaterialsTest {
protected:
    void SetUp() override
    {
        MaterialsTest::SetUp();
        saved_company_ = program_settings().cmpnyname;
    }
    void TearDown() override
    {
        program_settings().cmpnyname = saved_company_;
        MaterialsTest::TearDown();
    }

    // Items 1 and 4 of supplier 2 in the item file.
    void items_1_and_4()
    {
        // Unit costs come out as 0.50 for item 1 and 2.00 for item 4. After being written to the
        // file the list is freed, so a listing that needs the items has to load them itself.
        std::vector<ITEM_REC> items;
        for (int id : {1, 4}) {
            ITEM_REC r;
            r.id = static_cast<std::int16_t>(id);
            r.description = "Item " + std::to_string(id);
            r.supplier = 2;
            r.unit_cost = 0.5 * id;
            r.markup = 0.1;
            items.push_back(r);
        }
        item_list().records = items;
        item_list().loaded = true;
        write_itemlist();
        free_item_list();
    }

    // Widths and lengths are in feet: a width of 2 lists as 24.0 inches and a length of 20 as 20.0
    // feet. The id without an item sits between two good ones, so a listing that stopped there
    // would lose item 4.
    METPAN_REC rib_panel()
    {
        METPAN_REC r;
        r.id = 3;
        r.description = "RIB PANEL";
        r.supplier_color = 0xFFFF;
        pack_supplier_color(&r.supplier_color, SC_SUPPLIER, 2);
        pack_supplier_color(&r.supplier_color, SC_COLOR, 8);
        r.unit = 'L';
        r.size_count = 2;
        r.sizes[0].width = 2;
        r.sizes[0].length = 20;
        r.sizes[1].width = 3;
        r.sizes[1].length = 40;
        // The loop also fills entries beyond size_count, which must not show up in the listing.
        for (auto& s : r.sizes) {
            s.cost = 2;
            s.markup = 0.25;
        }
        r.accessory_count = 3;
        r.accessory_ids[0] = 1;
        r.accessory_qty[0] = 2;
        r.accessory_unit[0] = 'S';
        r.accessory_ids[1] = 7;  // no such item
        r.accessory_ids[2] = 4;
        r.accessory_qty[2] = 1;
        r.accessory_unit[2] = 'T';
        return r;
    }

private:
    std::string saved_company_;
};

TEST_F(Listings, MetalPanelsListTheirSizesAndTheAccessoriesThatExist)
{
    items_1_and_4();
    // With no sizes, accessories, supplier or colour set, this record gives -1 in both columns and
    // the line about the missing panel size.
    METPAN_REC bare;
    bare.id = 5;
    bare.description = "BARE";
    metpan_list().records = {rib_panel(), bare};
    metpan_list().loaded = true;
    const std::string text = written(metpan_listing);
    const auto lines = lines_of(text);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_NE(lines[1].find("METAL PANEL DATA"), std::string::npos);
    EXPECT_EQ(lines[3], "  #  DESCRIPTION         SUPPLIER CLR      NUMPER   UM       COST     MARKUP");
    EXPECT_EQ(lines[4], std::string(79, '-'));
    EXPECT_TRUE(has_line(text, "  3 RIB PANEL                2     8               Ln Ft ")) << text;
    EXPECT_TRUE(has_line(text, "       24.0\" X 20.0'                                          2.00      0.25"));
    EXPECT_TRUE(has_line(text, "       36.0\" X 40.0'                                          2.00      0.25"));
    EXPECT_TRUE(has_line(text, "    Item 1                   2              2.00   Sqr Ft     0.50      0.10"));
    EXPECT_TRUE(has_line(text, "    Item 4                   2              1.00   Strip      2.00      0.10"));
    EXPECT_EQ(text.find("Item 7"), std::string::npos);
    EXPECT_TRUE(has_line(text, "  5 BARE                    -1    -1               Ln Ft "));
    EXPECT_TRUE(has_line(text, "      Error - No panel size specified"));
    // The listing loaded the item list and left it loaded; its last line
    // ends with a page break.
    EXPECT_TRUE(item_list().loaded);
    EXPECT_EQ(text.substr(text.size() - 2), "\n\f");
}

// In metric the 2 by 20 foot size becomes 0.610 by 6.096 metres, and the cost of 2 per foot
// becomes 2 / 0.3048 = 6.56 per metre.
TEST_F(Listings, MetricPanelSizesAreMetres)
{
    items_1_and_4();
    set_metric(1);
    metpan_list().records = {rib_panel()};
    metpan_list().loaded = true;
    const std::string text = written(metpan_listing);
    EXPECT_TRUE(has_line(text, "       0.610 X  6.096                                         6.56      0.25")) << text;
}

// An empty list must not even produce a heading. The extras listing takes its sheet as a second
// argument, hence the lambda, and a null sheet counts as empty.
TEST_F(Listings, AnEmptyListWritesNothing)
{
    metpan_list().loaded = true;
    item_list().loaded = true;
    EXPECT_EQ(written(metpan_listing), "");
    EXPECT_EQ(written(item_listing), "");
    EXPECT_EQ(written(supplier_listing), "");
    EXPECT_EQ(written(detailtype_listing), "");
    EXPECT_EQ(written(tileshingle_listing), "");
    EXPECT_EQ(written(detail_listing), "");
    EXPECT_EQ(written(flatsheets_listing), "");
    EXPECT_EQ(written([](std::FILE* f) { extras_listing(f, nullptr); }), "");
}

TEST_F(Listings, EveryListingLaysOutItsRows)
{
    items_1_and_4();
    load_item_list();
    SUPPLIER_REC s;
    s.id = 2;
    s.company = "ACME";
    s.address1 = "1 Main St";
    s.phone = "555";
    supplier_list().records = {s};
    DETAILTYPE_REC t;
    t.id = 0;
    t.description = "Ridge";
    t.abbreviation = "RDG";
    t.color = 8;
    t.kind = 0;
    // Differs from the first type in its id and in colour 16, which has no name and must list as
    // Unknown.
    DETAILTYPE_REC odd = t;
    odd.id = 1;
    odd.color = 16;
    detailtype_list().records = {t, odd};
    TILESHINGLE_REC tile;
    tile.id = 0;
    tile.description = "SLATE";
    tile.reuse_extra = 1;
    tile.cost_unit = 4;
    tile.accessory_count = 1;
    tile.accessory_ids[0] = 4;
    tile.accessory_qty[0] = 3;
    tile.accessory_unit[0] = 4;
    tileshingle_list().records = {tile};
    DETAIL_REC d;
    d.id = 0;
    d.description = "RIDGE CAP";
    d.accessory_count = 1;
    d.accessory_ids[0] = 1;
    d.accessory_qty[0] = 1;
    d.accessory_unit[0] = 12;  // per foot, angle ignored
    detail_list().records = {d};
    FLATSHEETS_REC f;
    f.id = 0;
    f.description = "COIL";
    f.order_info = "ORD";
    flatsheets_list().records = {f};

    const std::string items = written(item_listing);
    EXPECT_TRUE(has_line(items, "  1 Item 1                                      DISC     2     0.50   0.10")) << items;
    const std::string suppliers = written(supplier_listing);
    EXPECT_TRUE(has_line(suppliers, "  2    ACME                          "));
    EXPECT_TRUE(has_line(suppliers, "       1 Main St                               "));
    EXPECT_TRUE(has_line(suppliers, "       Phone: 555                           "));
    // The supplier has no fax number, so the whole line is left out instead of showing an empty
    // label.
    EXPECT_EQ(suppliers.find("Fax:"), std::string::npos);
    const std::string types = written(detailtype_listing);
    // The search covers the row up to the colour name, so whatever follows it on the line is left
    // open.
    EXPECT_NE(types.find("  0  Ridge                                    M    RDG            Blue        "),
              std::string::npos)
        << types;
    EXPECT_NE(types.find("Unknown"), std::string::npos);
    const std::string tiles = written(tileshingle_listing);
    EXPECT_TRUE(has_line(tiles, "  0 SLATE                  36.0   12.0 Yes    0.0      1 Bundle   1.00   0.00")) << tiles;
    EXPECT_TRUE(has_line(tiles, "    Item 4                                           3.0 Bundle   2.00   0.10"));
    const std::string details = written(detail_listing);
    EXPECT_TRUE(has_line(details, "    Item 1                                1.0 Ln Ft  Yes          0.50   0.10")) << details;
    const std::string sheets = written(flatsheets_listing);
    EXPECT_TRUE(has_line(sheets, "  0  COIL                    48.0   120.0    0.00    0.00  ORD                 "));
}

// The description is cut to 25 characters, the text 12.50 is read as a number and printed as 12.5,
// and x, which is no number, prints as 0.
TEST_F(Listings, ExtrasListTheirSheetWithNumbersReadBack)
{
    auto sheet = malloc_ssdata();
    sheet->columns = 5;
    for (int c = 0; c < 5; ++c)
        set_sscolumn(sheet->col(c), "C", 30, 10, 0, 0, SSCELL_TEXT, "");
    append_ssline(*sheet, {"A VERY LONG DESCRIPTION OF AN EXTRA", "Hours", "12.50", "x", "ORDER"});
    const std::string text = written([&](std::FILE* f) { extras_listing(f, sheet.get()); });
    EXPECT_TRUE(has_line(text, "A VERY LONG DESCRIPTION O Hours           12.5       0          ORDER          ")) << text;
    free_ssdata(sheet);
}

TEST_F(Listings, ALongCompanyNameIsCutAndTheTimeStampKeepsItsColumn)
{
    program_settings().cmpnyname = std::string(45, 'C');
    // One default record is enough to get a heading, since an empty list writes nothing.
    item_list().records = {ITEM_REC{}};
    const auto lines = lines_of(written(item_listing));
    ASSERT_FALSE(lines.empty());
    // Of the 45 letters 39 are kept, plus a blank. With the 20 leading blanks that makes 60
    // columns, so the time stamp starts at index 60 whatever the length of the name.
    EXPECT_EQ(lines[0].substr(0, 60), std::string(20, ' ') + std::string(39, 'C') + " ");
    EXPECT_EQ(lines[0][60], '2');  // the year of the time stamp
}

}  // namespace
