// The materials editor's page operations on sheets: ids of new records,
// the Metal Panels page's store, copy and delete, the Panel Data sheet and
// the Itemize sheet, each with the messages it shows.
#include <cmath>
#include <string>
#include <vector>

#include "materials/details.h"
#include "materials/itemize.h"
#include "materials/items.h"
#include "materials/mateditor.h"
#include "materials/metpan.h"
#include "materials/metpanpage.h"
#include "materials/paneldata.h"
#include "materials/tileshingle.h"
#include "materials/tilepage.h"
#include "materials/detailpage.h"
#include "materials/dtltypepage.h"
#include "materials/itempage.h"
#include "model/units.h"
#include "platform/msgbox.h"
#include "tests/materials/fixture.h"

namespace {

// Gives each test a sheet of its own and an empty record of shown messages. The helpers fill the
// shared material lists directly, type into cells and read back what the page operations left in
// the lists.
class PageOps : public MaterialsTest {
protected:
    void SetUp() override
    {
        MaterialsTest::SetUp();
        // Boxes left from earlier work would spoil the counts the tests make, so the record starts
        // empty.
        msgbox_script::clear_shown();
        sheet = malloc_ssdata();
    }
    void TearDown() override
    {
        free_ssdata(sheet);
        MaterialsTest::TearDown();
    }
    // The texts of the message boxes shown so far, then forgotten.
    static std::vector<std::string> boxes()
    {
        // The texts are copied out before clearing, because clearing forgets the boxes. A second
        // call straight afterwards returns an empty vector.
        std::vector<std::string> out;
        for (const auto& b : msgbox_script::shown())
            out.push_back(b.text);
        msgbox_script::clear_shown();
        return out;
    }
    // Messages the test expects (answered OK).
    static void expect_boxes(std::initializer_list<const char*> texts)
    {
        // Expectations are queued in the order given, so the texts must be listed in the order the
        // operation shows them. They have to be queued before the operation runs.
        for (const char* t : texts)
            msgbox_script::expect(IDOK, t);
    }
    // Changes the text of the cell and nothing else; correction and conversion wait until a store
    // or copy reads the row.
    void put(int row, int col, const char* text) { set_sscell(*sheet, row, col, text); }
    std::string cell(int row, int col) const { return sheet->cell(row, col); }

    // Sets the id and a description that shows it; the other fields keep the record's defaults.
    static METPAN_REC panel(int id)
    {
        METPAN_REC r;
        r.id = static_cast<std::int16_t>(id);
        r.description = "PANEL " + std::to_string(id);
        return r;
    }
    // Replaces the whole list, so references and pointers to earlier records are dead after the
    // call. An empty list of ids gives a loaded but empty list.
    static void panels(std::initializer_list<int> ids)
    {
        metpan_list().records.clear();
        for (int id : ids)
            metpan_list().records.push_back(panel(id));
        metpan_list().loaded = true;
    }
    // Returns null when no record has the id. The pointer leads into the list's vector, so look
    // the record up again after an operation that adds or removes records.
    static const METPAN_REC* find(int id)
    {
        for (const METPAN_REC& r : metpan_list().records)
            if (r.id == id)
                return &r;
        return nullptr;
    }
    static void items(std::initializer_list<int> ids)
    {
        item_list().records.clear();
        for (int id : ids) {
            ITEM_REC r;
            r.id = static_cast<std::int16_t>(id);
            r.description = "Item " + std::to_string(id);
            item_list().records.push_back(r);
        }
        item_list().loaded = true;
    }

    // A test that needs a sheet filled under other conditions frees this one and puts a new one in
    // its place; TearDown frees whichever is there at the end.
    std::unique_ptr<SSDATA> sheet;
};

// ---- Ids, Add, Copy and Delete -------------------------------------------------------

TEST_F(PageOps, NewRecordsTakeTheSmallestFreeId)
{
    // With 0, 1, 2 and 5 taken, the gaps 3 and 4 are used first and then 6, because 5 is already
    // in use.
    panels({0, 1, 2, 5});
    init_metpandata(*sheet);
    std::vector<int> ids;
    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(material_page_add(*sheet, metpan_page_ops), 1);
        // The new row is the last one of the sheet, and its id must count as taken in the next
        // round, before anything has been stored.
        ids.push_back(std::stoi(cell(sheet->rows - 1, MP_ID)));
    }
    EXPECT_EQ(ids, (std::vector<int>{3, 4, 6}));
    // Delete works on the current row. It takes the record out of the list but leaves the row in
    // the sheet, so the test has to remove the row itself.
    sheet->current_row = 1;  // record 1
    material_page_delete(*sheet, metpan_page_ops);
    EXPECT_EQ(find(1), nullptr);
    // The grid takes the row out of the sheet.
    free_ssline(sheet.get(), 1);
    // Moves the rows below up by one place. The loop stops one short of the end because it reads
    // row r + 1; the last row is then dropped by lowering the row count.
    for (int r = 1; r < sheet->rows - 1; ++r)
        for (int c = 0; c < sheet->columns; ++c)
            sheet->cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] =
                std::move(sheet->cells[static_cast<std::size_t>(r + 1)][static_cast<std::size_t>(c)]);
    --sheet->rows;
    material_page_add(*sheet, metpan_page_ops);
    EXPECT_EQ(cell(sheet->rows - 1, MP_ID), "1");
    // With leading blanks a row's id still counts.
    put(0, MP_ID, " 0 ");
    // The rows now hold 0 to 6. Were the padded 0 not recognised, the answer would be 0 instead of
    // 7.
    EXPECT_EQ(next_free_id(*sheet), 7);
}

// A thousand rows is the limit. Add and Copy both return 0 and leave the list alone, but each has
// its own wording, so the two messages are not interchangeable.
TEST_F(PageOps, AFullSheetRefusesAddAndCopyWithTheirNouns)
{
    metpan_list().records.clear();
    for (int id = 0; id < 1000; ++id)
        metpan_list().records.push_back(panel(id));
    init_metpandata(*sheet);
    ASSERT_EQ(sheet->rows, 1000);
    expect_boxes({"Maximum Number of Materials reached."});
    EXPECT_EQ(material_page_add(*sheet, metpan_page_ops), 0);
    sheet->current_row = 0;
    expect_boxes({"Maximum Number of Metal Panels reached."});
    EXPECT_EQ(material_page_copy(*sheet, metpan_page_ops), 0);
    EXPECT_EQ(boxes().size(), 2u);
    EXPECT_EQ(metpan_list().records.size(), 1000u);
}

// Records 1000 and 1001 get no row. A store that rebuilt the list from the sheet alone would lose
// them, and one that appended them carelessly would double them on the second store.
TEST_F(PageOps, ALongListShowsItsFirstThousandAndKeepsTheRest)
{
    metpan_list().records.clear();
    for (int id = 0; id < 1002; ++id)
        metpan_list().records.push_back(panel(id));
    // Marks the last record with a value the sheet does not show, to prove that the record itself
    // survives and not just its id.
    metpan_list().records[1001].size_count = 3;
    expect_boxes({"Maximum number of spreadsheet lines reached."});
    init_metpandata(*sheet);
    EXPECT_EQ(sheet->rows, 1000);
    put(0, MP_DESCRIPTION, "FIRST");
    store_metpandata(*sheet);
    store_metpandata(*sheet);  // a second store (Print, then leaving) keeps them too
    ASSERT_EQ(metpan_list().records.size(), 1002u);
    EXPECT_EQ(metpan_list().records[0].description, "FIRST");
    EXPECT_EQ(metpan_list().records[1001].id, 1001);
    EXPECT_EQ(metpan_list().records[1001].size_count, 3);
}

// A current row of -1 means no row is chosen. Copy returns 0, Delete changes nothing, and neither
// shows a message.
TEST_F(PageOps, ButtonsWithoutACurrentRowDoNothing)
{
    panels({0, 1});
    init_metpandata(*sheet);
    sheet->current_row = -1;
    EXPECT_EQ(material_page_copy(*sheet, metpan_page_ops), 0);
    material_page_delete(*sheet, metpan_page_ops);
    EXPECT_EQ(metpan_list().records.size(), 2u);
    EXPECT_EQ(sheet->rows, 2);
    EXPECT_TRUE(boxes().empty());
}

// ---- Metal Panels: store and copy ---------------------------------------------------------

TEST_F(PageOps, MetalPanelCellsStoreAsTheirFields)
{
    // The first three texts are typed into a row, the next three fields say what the record must
    // hold, and the last is the unit text after a fresh fill.
    struct Case {
        const char* unit;
        const char* supplier;
        const char* color;
        char letter;
        int want_supplier;
        int want_color;
        const char* shown;
    };
    // A single Q is accepted for SQUARE, but QX is not a unit and becomes L. Supplier 999 is kept
    // while 1000 turns into -1; colour 15 is kept while 16 turns into -1. An empty supplier or
    // colour reads as 0, which is different from none.
    const Case cases[] = {
        {"SQUARE", "2", "3", 'Q', 2, 3, "SQUARE"},
        {"SQR FT", "", "-1", 'S', 0, -1, "SQR FT"},  // an empty supplier reads 0
        {"Q", "-1", "3", 'Q', -1, 3, "SQUARE"},
        {"QX", "1000", "", 'L', -1, 0, "LN FT"},
        {"PANEL", "2", "16", 'P', 2, -1, "PANEL"},  // colour 16: no colour, supplier kept
        {"LN FT", "999", "15", 'L', 999, 15, "LN FT"},
    };
    panels({});
    init_metpandata(*sheet);
    // The cell holds three characters; a longer number comes only from a
    // wider sheet, and reads as no supplier all the same.
    sheet->col(MP_SUPPLIER).max_length = 4;
    for (const Case& c : cases) {
        // Starting from an empty list, the free ids run 0, 1, 2 and so on, so row, record and case
        // share one index in the checks below.
        add_metpanline(*sheet, next_free_id(*sheet));
        const int r = sheet->rows - 1;
        put(r, MP_UNIT, c.unit);
        put(r, MP_SUPPLIER, c.supplier);
        put(r, MP_COLOR, c.color);
    }
    add_metpanline(*sheet, next_free_id(*sheet));  // a new row left as it is
    expect_boxes({"Bad Unit of Measure Was Reset."});
    store_metpandata(*sheet);
    EXPECT_EQ(boxes().size(), 1u);  // once, however many rows were bad
    const auto& recs = metpan_list().records;
    ASSERT_EQ(recs.size(), std::size(cases) + 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].unit);
        EXPECT_EQ(recs[i].unit, cases[i].letter);
        // Supplier and colour share one packed field, so both halves are unpacked to show that a
        // bad value in one leaves the other intact.
        EXPECT_EQ(unpack_supplier_color(recs[i].supplier_color, SC_SUPPLIER), cases[i].want_supplier);
        EXPECT_EQ(unpack_supplier_color(recs[i].supplier_color, SC_COLOR), cases[i].want_color);
    }
    // The untouched row keeps 0xFFFF, which unpacks as neither supplier nor colour, unlike a row
    // whose cells were emptied.
    EXPECT_EQ(recs.back().supplier_color, 0xFFFF);
    EXPECT_EQ(recs.back().unit, 'L');
    // Shown again as the fill shows them.
    auto again = malloc_ssdata();
    // Filling a second sheet from the stored records shows the round trip: the Q typed in row 2
    // comes back as SQUARE.
    init_metpandata(*again);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(std::string(again->cell(static_cast<int>(i), MP_UNIT)), cases[i].shown);
    EXPECT_EQ(std::string(again->cell(0, MP_SUPPLIER)), "2");
    // Row 4 is the case with colour 16, which now shows as no colour.
    EXPECT_EQ(std::string(again->cell(4, MP_COLOR)), "-1");
    free_ssdata(again);
}

// A copy has two sources. The cells of the row supply what may have been edited since the last
// store, and the record supplies the sizes and accessories, which have no cells on this page.
TEST_F(PageOps, CopyTakesTheEditedRowAndTheRecordsSizesAndItems)
{
    METPAN_REC r = panel(0);
    r.size_count = 5;
    // Widths run from 1 to 5 and the accessories from 10 to 12 with quantities 0.5 to 2.5, so
    // checking the last entry of each shows that the copy did not stop early.
    for (int k = 0; k < 5; ++k)
        r.sizes[static_cast<std::size_t>(k)].width = k + 1;
    r.accessory_count = 3;
    for (int k = 0; k < 3; ++k) {
        r.accessory_ids[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(10 + k);
        r.accessory_qty[static_cast<std::size_t>(k)] = k + 0.5;
        r.accessory_unit[static_cast<std::size_t>(k)] = 'T';
    }
    metpan_list().records = {r};
    metpan_list().loaded = true;
    init_metpandata(*sheet);
    put(0, MP_DESCRIPTION, "EDITED");
    // Blanks around the unit must not make it a bad one; the new row shows it trimmed.
    put(0, MP_UNIT, " SQR FT ");
    sheet->current_row = 0;
    ASSERT_EQ(material_page_copy(*sheet, metpan_page_ops), 1);
    // Record 0 is the sole one, so the copy takes id 1. The pointer is used up before the next
    // copy, which may move the records in memory.
    const METPAN_REC* copy = find(1);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->description, "EDITED");
    EXPECT_EQ(copy->unit, 'S');
    EXPECT_EQ(copy->size_count, 5);
    EXPECT_EQ(copy->sizes[4].width, 5);
    EXPECT_EQ(copy->accessory_count, 3);
    EXPECT_EQ(copy->accessory_ids[2], 12);
    EXPECT_EQ(copy->accessory_qty[2], 2.5);
    EXPECT_EQ(std::string(sheet->cell(1, MP_DESCRIPTION)), "EDITED");
    EXPECT_EQ(std::string(sheet->cell(1, MP_UNIT)), "SQR FT");
    // A bad unit copies as L without a message.
    put(0, MP_UNIT, "X");
    // The current row is still the source, so this reads the X just typed. The new record gets id
    // 2.
    material_page_copy(*sheet, metpan_page_ops);
    EXPECT_EQ(find(2)->unit, 'L');
    EXPECT_TRUE(boxes().empty());
}

// ---- Panel Data ----------------------------------------------------------------------------

class PanelData : public PageOps {
protected:
    // The panel must be in the list before the sheet is filled, since the fill looks up panel 7.
    // It has no sizes yet, so the sheet starts without rows.
    void SetUp() override
    {
        PageOps::SetUp();
        panels({7});
        init_paneldata(nullptr, *sheet, 7);
    }
    // A new row with some cells replaced.
    void row_with(std::initializer_list<std::pair<int, const char*>> cells)
    {
        // A failed ASSERT leaves this helper but not the test that called it, and it needs a
        // function returning void.
        ASSERT_EQ(add_panelline(*sheet), 1);
        for (auto [col, text] : cells)
            put(sheet->rows - 1, col, text);
    }
    // Looks the panel up on every call, so the result reflects the latest store. A size is valid
    // to check only below the stored size_count.
    const PANEL_SIZE& size(int k) const { return find(7)->sizes[static_cast<std::size_t>(k)]; }
};

// Widths are typed in inches and kept in feet, so the default 18 is stored as 1.5. Being defaults,
// none of the values may trigger a correction message.
TEST_F(PanelData, ANewRowStoresTheDefaults)
{
    row_with({});
    store_paneldata(*sheet, 7);
    ASSERT_EQ(find(7)->size_count, 1);
    const PANEL_SIZE& s = size(0);
    EXPECT_DOUBLE_EQ(s.width, 1.5);
    EXPECT_DOUBLE_EQ(s.length, 40);
    EXPECT_DOUBLE_EQ(s.eff_width, 1.5);
    EXPECT_DOUBLE_EQ(s.min_length, 0);
    EXPECT_EQ(s.min_action, 'A');
    EXPECT_DOUBLE_EQ(s.horz_step, 0);
    EXPECT_EQ(s.step_action, 'S');
    EXPECT_DOUBLE_EQ(s.tile_interval, 0);
    EXPECT_DOUBLE_EQ(s.start_offset, 0);
    EXPECT_DOUBLE_EQ(s.cost, 1);
    EXPECT_DOUBLE_EQ(s.markup, 0);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(PanelData, BadValuesAreCorrectedWithOneMessagePerFieldInOrder)
{
    // The member pointer names the one field to check, which lets a single loop test cases that
    // concern different fields.
    struct Case {
        std::vector<std::pair<int, const char*>> cells;
        double PANEL_SIZE::*field;
        double want;
    };
    // An effective width of 10 is raised to the width of 12 inches, or 1.0 feet. A length of 10 is
    // raised to the minimum of 12, and a minimum of -3 loses its sign. A step of 30 is cut to 20,
    // half the default length of 40. The rounding choice is kept as the sign of the interval: NO
    // makes 6 into -6, YES leaves 6, and an unknown text counts as YES.
    const std::vector<Case> cases = {
        {{{PD_WIDTH, "0"}}, &PANEL_SIZE::width, 1.5},
        {{{PD_WIDTH, "12"}, {PD_EFF_WIDTH, "10"}}, &PANEL_SIZE::eff_width, 1.0},
        {{{PD_LENGTH, "10"}, {PD_MIN_LENGTH, "12"}}, &PANEL_SIZE::length, 12},
        {{{PD_MIN_LENGTH, "-3"}}, &PANEL_SIZE::min_length, 3},
        {{{PD_HORZ_STEP, "30"}}, &PANEL_SIZE::horz_step, 20},
        {{{PD_HORZ_STEP, "-2"}}, &PANEL_SIZE::horz_step, 0},
        {{{PD_TILE_INTERVAL, "6"}, {PD_ROUND_UP, "NO"}}, &PANEL_SIZE::tile_interval, -6},
        {{{PD_TILE_INTERVAL, "6"}, {PD_ROUND_UP, "YES"}}, &PANEL_SIZE::tile_interval, 6},
        {{{PD_TILE_INTERVAL, "-6"}, {PD_ROUND_UP, "MAYBE"}}, &PANEL_SIZE::tile_interval, 6},
        {{{PD_START_OFFSET, "-1"}}, &PANEL_SIZE::start_offset, 0},
        {{{PD_COST, "-1"}}, &PANEL_SIZE::cost, 0},
    };
    for (const Case& c : cases) {
        // One row is added per case, so row i becomes size i when stored.
        ASSERT_EQ(add_panelline(*sheet), 1);
        for (auto [col, text] : c.cells)
            put(sheet->rows - 1, col, text);
    }
    // Two bad action letters are added to rows that already test something else; their corrections
    // touch other fields.
    put(0, PD_MIN_ACTION, "X");
    put(1, PD_STEP_ACTION, "Q");
    // Messages follow a fixed order of fields, not of rows. The step, start offset and cost are
    // corrected without a message, so they are missing here.
    expect_boxes({"Bad Width Was Reset.", "Bad Length Was Reset.", "Bad Effective Width Was Reset.",
                  "Bad Minimum Length Was Reset.", "Bad Min Action Was Reset.", "Bad Step Action Was Reset.",
                  "Bad Rounding Action Was Reset."});
    store_paneldata(*sheet, 7);
    EXPECT_EQ(boxes().size(), 7u);
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_DOUBLE_EQ(size(static_cast<int>(i)).*cases[i].field, cases[i].want) << i;
    EXPECT_EQ(size(0).min_action, 'A');
    EXPECT_EQ(size(1).step_action, 'S');
    // A NO interval shows again as 6 and NO.
    auto again = malloc_ssdata();
    init_paneldata(nullptr, *again, 7);
    // Row 6 was stored as -6. The fill must split it back into the amount and the NO, since
    // showing the sign would look like a wrong entry.
    EXPECT_EQ(std::string(again->cell(6, PD_TILE_INTERVAL)), "6");
    EXPECT_EQ(std::string(again->cell(6, PD_ROUND_UP)), "NO");
    EXPECT_EQ(std::string(again->cell(7, PD_ROUND_UP)), "YES");
    free_ssdata(again);
}

// Half a metre is 1.64042 feet and 12 metres are 39.37008 feet, but the interval is kept in
// inches: 0.1 metres are 3.937008. It comes out negative because a new row's rounding choice is
// NO.
TEST_F(PanelData, MetricCellsAreMetres)
{
    set_metric(1);
    init_paneldata(nullptr, *sheet, 7);  // the metric unit labels
    EXPECT_STREQ(sheet->col(PD_WIDTH).units, get_unit_label(UT_INCHES_M));
    row_with({{PD_WIDTH, "0.5"}, {PD_EFF_WIDTH, "0.5"}, {PD_LENGTH, "12"}, {PD_TILE_INTERVAL, "0.1"}});
    store_paneldata(*sheet, 7);
    EXPECT_NEAR(size(0).width, 1.64042, 1e-5);
    EXPECT_NEAR(size(0).length, 39.37008, 1e-5);
    EXPECT_NEAR(size(0).tile_interval, -3.937008, 1e-6);  // "NO"
}

// The limit is reached by both buttons, each with its own message: the first text belongs to Add
// and the second to Copy. Both return 0 and the sheet keeps its 19 rows.
TEST_F(PanelData, NineteenRowsRefuseAddAndCopy)
{
    for (int k = 0; k < PANELDATA_MAX_ROWS; ++k)
        ASSERT_EQ(add_panelline(*sheet), 1);
    sheet->current_row = 0;
    expect_boxes({"Maximum Number of Metal Panel Types reached.", "Maximum Number of Panel Data reached."});
    EXPECT_EQ(add_panelline(*sheet), 0);
    EXPECT_EQ(copy_panelline(*sheet, 7), 0);
    EXPECT_EQ(sheet->rows, 19);
    EXPECT_EQ(boxes().size(), 2u);
}

// The new row is shown from corrected values: width 0 becomes 18 inches, and -6 with N becomes 6
// with NO. N is accepted as short for NO, and a copy shows no message even for the bad width.
TEST_F(PanelData, CopyShowsTheCorrectedRow)
{
    row_with({{PD_WIDTH, "0"}, {PD_TILE_INTERVAL, "-6"}, {PD_ROUND_UP, "N"}, {PD_COST, "2.5"}});
    sheet->current_row = 0;
    ASSERT_EQ(copy_panelline(*sheet, 7), 1);
    EXPECT_EQ(std::string(sheet->cell(1, PD_WIDTH)), "18");
    EXPECT_EQ(std::string(sheet->cell(1, PD_TILE_INTERVAL)), "6");
    EXPECT_EQ(std::string(sheet->cell(1, PD_ROUND_UP)), "NO");
    EXPECT_EQ(std::string(sheet->cell(1, PD_COST)), "2.5");
    EXPECT_TRUE(boxes().empty());
}

// ---- Itemize ----------------------------------------------------------------------------------

class Itemize : public PageOps {
protected:
    // Just the items 1, 4 and 9 exist, so the tests know which accessory ids can be resolved.
    void SetUp() override
    {
        PageOps::SetUp();
        items({1, 4, 9});
    }
};

TEST_F(Itemize, AnItemInsertedIntoADetailIsOneLinearAngleIgnored)
{
    // Each round builds a new record and a new sheet, because the unit texts and conversions are
    // settled by the unit system in force.
    for (int metric : {0, 1}) {
        set_metric(metric);
        DETAIL_REC d;
        d.id = 2;
        detail_list().records = {d};
        auto s = malloc_ssdata();
        init_itemizedata(nullptr, *s, 2, ACC_DETAIL);
        EXPECT_EQ(s->columns, 9);
        EXPECT_EQ(append_itemize_rows(*s, {4}, ACC_DETAIL), 1);
        EXPECT_EQ(std::string(s->cell(0, IZ_UNIT)), metric ? "LN M" : "LN FT");
        store_itemizedata(*s, 2, ACC_DETAIL);
        const DETAIL_REC& got = detail_list().records[0];
        ASSERT_EQ(got.accessory_count, 1);
        EXPECT_EQ(got.accessory_ids[0], 4);
        EXPECT_EQ(got.accessory_unit[0], 12);
        // One piece per metre is 0.3048 per foot. The stored unit code stays 12 in both systems;
        // just the quantity is converted.
        EXPECT_NEAR(got.accessory_qty[0], metric ? 0.3048 : 1.0, 1e-6);
        free_ssdata(s);
    }
}

// The same text is stored differently for each kind of owner. SQUARE is the letter Q for a panel,
// 3 for a tile and 1 for a detail.
TEST_F(Itemize, UnitTextsStoreAsEachKindsUnits)
{
    struct Case {
        int kind;
        const char* um;
        const char* angle;
        int unit;
        double qty;
        const char* bad;
    };
    // For details the answer N adds 0x20 to the unit code, so LN FT becomes 44, while Y leaves the
    // code plain. An unknown answer is reported and handled as Y. Unknown units fall back to L for
    // panels and to 0 for tiles.
    const Case cases[] = {
        {ACC_METPAN, "SQR FT", "", 'S', 2, nullptr},
        {ACC_METPAN, "STRIP", "", 'T', 2, nullptr},
        {ACC_METPAN, "SQUARE", "", 'Q', 2, nullptr},
        {ACC_METPAN, "XYZ", "", 'L', 2, "Bad Unit of Measure Was Reset."},
        {ACC_TILE, "BUNDLE", "", 4, 2, nullptr},
        {ACC_TILE, "Q", "", 3, 2, nullptr},
        {ACC_TILE, "QX", "", 0, 2, "Bad Unit of Measure Was Reset."},
        {ACC_TILE, "SQR FT", "", 2, 2, nullptr},
        {ACC_DETAIL, "LN FT", "N", 12 | 0x20, 2, nullptr},
        {ACC_DETAIL, "SQUARE", "Y", 1, 2, nullptr},
        {ACC_DETAIL, "PIECE", "?", 0, 2, "Bad Ignore Detail Angle Was Reset."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.um);
        // A record with id 1 goes into all three lists, so the kind passed to the store decides
        // which one is changed, and the lists start fresh for every case.
        METPAN_REC p = panel(1);
        metpan_list().records = {p};
        DETAIL_REC d;
        d.id = 1;
        detail_list().records = {d};
        TILESHINGLE_REC t;
        t.id = 1;
        tileshingle_list().records = {t};
        auto s = malloc_ssdata();
        init_itemizedata(nullptr, *s, 1, c.kind);
        append_itemize_rows(*s, {1}, c.kind);
        set_sscell(*s, 0, IZ_QTY, "2");
        set_sscell(*s, 0, IZ_UNIT, c.um);
        // Of the three kinds, details are the one that takes an angle answer.
        if (c.kind == ACC_DETAIL)
            set_sscell(*s, 0, IZ_ANGLE, c.angle);
        if (c.bad)
            expect_boxes({c.bad});
        store_itemizedata(*s, 1, c.kind);
        EXPECT_EQ(boxes().size(), c.bad ? 1u : 0u);
        int unit = 0;
        double qty = 0;
        // The owner types are separate records, so the result has to be fetched from the list that
        // matches the kind. The panel's letter is compared as its character code.
        if (c.kind == ACC_METPAN) {
            unit = metpan_list().records[0].accessory_unit[0];
            qty = metpan_list().records[0].accessory_qty[0];
        } else if (c.kind == ACC_DETAIL) {
            unit = detail_list().records[0].accessory_unit[0];
            qty = detail_list().records[0].accessory_qty[0];
        } else {
            unit = tileshingle_list().records[0].accessory_unit[0];
            qty = tileshingle_list().records[0].accessory_qty[0];
        }
        EXPECT_EQ(unit, c.unit);
        EXPECT_DOUBLE_EQ(qty, c.qty);
        free_ssdata(s);
    }
}

// Item 5 is not in the item list, so accessories 1, 5 and 9 fill two rows and 9 moves up to row 1.
TEST_F(Itemize, ItemsGoneFromTheItemListAreDroppedAndThirtyIsTheMost)
{
    METPAN_REC p = panel(1);
    p.accessory_count = 3;
    p.accessory_ids[0] = 1;
    p.accessory_ids[1] = 5;  // deleted on the Items page
    p.accessory_ids[2] = 9;
    metpan_list().records = {p};
    init_itemizedata(nullptr, *sheet, 1, ACC_METPAN);
    ASSERT_EQ(sheet->rows, 2);
    EXPECT_EQ(std::string(sheet->cell(1, IZ_ID)), "9");
    // A choice that would pass 30 rows is cut at 30.
    std::vector<int> many(30, 4);
    expect_boxes({"Maximum Number of Items reached."});
    // Two rows are in use, so 28 of the 30 chosen items fit. The return value counts the rows
    // added, not those asked for, and choosing the same item repeatedly is allowed.
    EXPECT_EQ(append_itemize_rows(*sheet, many, ACC_METPAN), 28);
    EXPECT_EQ(sheet->rows, 30);
    store_itemizedata(*sheet, 1, ACC_METPAN);
    EXPECT_EQ(metpan_list().records[0].accessory_count, 30);
    EXPECT_EQ(metpan_list().records[0].accessory_ids[1], 9);
    // Removing every row leaves no accessories.
    auto empty = malloc_ssdata();
    init_itemizedata(nullptr, *empty, 1, ACC_METPAN);
    // Imitates a sheet from which the user has removed every row. The count is set back to 30
    // before freeing, so that free_ssdata sees the rows the fill created.
    empty->rows = 0;
    store_itemizedata(*empty, 1, ACC_METPAN);
    EXPECT_EQ(metpan_list().records[0].accessory_count, 0);
    empty->rows = 30;
    free_ssdata(empty);
}

// The id is the number at the start of the entry, with or without a text after it. At most nine
// digits are read, so a very long number is cut to 123456789 and still fits an int.
TEST_F(Itemize, ChooserEntriesGiveTheirIds)
{
    EXPECT_EQ(itemize_entry_id("12 Item twelve"), 12);
    EXPECT_EQ(itemize_entry_id("7"), 7);
    EXPECT_EQ(itemize_entry_id("1234567890123 X"), 123456789);
}

}  // namespace

// ---- Tiles/Shingles ------------------------------------------------------------------

class TilePage : public PageOps {
protected:
    // Clears the list before filling the sheet, so the sheet starts without rows and the first row
    // added becomes record 0.
    void SetUp() override
    {
        PageOps::SetUp();
        tileshingle_list().records.clear();
        tileshingle_list().loaded = true;
        init_tileshingledata(*sheet);
    }
    // A new row with the given cells typed over its defaults.
    void row_with(std::initializer_list<std::pair<int, const char*>> cells)
    {
        // The id is taken from the sheet itself, so rows added one after another get different ids
        // without a store in between.
        ASSERT_EQ(add_tileshingleline(*sheet, next_free_id(*sheet)), 1);
        for (auto [col, text] : cells)
            put(sheet->rows - 1, col, text);
    }
    // Uses at(), so a store that left too few records fails the test with an exception instead of
    // reading past the end.
    static const TILESHINGLE_REC& rec(std::size_t k) { return tileshingle_list().records.at(k); }
};

// Tile widths, exposures and steps are kept in inches as typed, unlike panel widths. The default
// step of 18 is exactly half the width of 36, the largest value that passes uncorrected.
TEST_F(TilePage, ANewRowStoresTheDefaults)
{
    row_with({});
    store_tileshingledata(*sheet);
    const TILESHINGLE_REC& r = rec(0);
    EXPECT_DOUBLE_EQ(r.width, 36);
    EXPECT_DOUBLE_EQ(r.exposure, 12);
    EXPECT_DOUBLE_EQ(r.step, 18);
    EXPECT_EQ(r.step_action, 1);
    EXPECT_EQ(r.reuse_extra, 0);
    EXPECT_DOUBLE_EQ(r.reuse_width, 0);
    EXPECT_EQ(r.pieces_per_bundle, 1);
    EXPECT_EQ(r.cost_unit, 0);
    EXPECT_DOUBLE_EQ(r.cost, 1);
    EXPECT_DOUBLE_EQ(r.markup, 0);
    EXPECT_EQ(r.supplier_color, 0xFFFF);
    EXPECT_EQ(r.accessory_count, 0);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(TilePage, BadValuesAreCorrectedWithOneMessagePerFieldInOrder)
{
    struct Case {
        std::vector<std::pair<int, const char*>> cells;
        double TILESHINGLE_REC::*field;
        double want;
    };
    // A step above half the width is halved once: with a width of 12, 10 becomes 5 and 30 becomes
    // 15, while 6 is just allowed. A negative step becomes 0. The row with width 0 also sets its
    // step to 0, because the default 18 would be too large for the corrected width of 12.
    const std::vector<Case> cases = {
        {{{TS_WIDTH, "12"}, {TS_STEP, "10"}}, &TILESHINGLE_REC::step, 5},
        {{{TS_WIDTH, "12"}, {TS_STEP, "30"}}, &TILESHINGLE_REC::step, 15},  // halved, still above half
        {{{TS_WIDTH, "12"}, {TS_STEP, "6"}}, &TILESHINGLE_REC::step, 6},
        {{{TS_STEP, "-1"}}, &TILESHINGLE_REC::step, 0},
        {{{TS_WIDTH, "0"}, {TS_STEP, "0"}}, &TILESHINGLE_REC::width, 12},
        {{{TS_EXPOSURE, "0"}}, &TILESHINGLE_REC::exposure, 12},
        {{{TS_REUSE_WIDTH, "-3"}}, &TILESHINGLE_REC::reuse_width, 0},
        {{{TS_COST, "-3"}}, &TILESHINGLE_REC::cost, 0},
        {{{TS_MARKUP, "-3"}}, &TILESHINGLE_REC::markup, 0},
    };
    for (const Case& c : cases) {
        // row_with takes an initializer list, which cannot be made from the vector in the case. An
        // empty list adds the row, and the cells are typed in afterwards.
        std::initializer_list<std::pair<int, const char*>> none{};
        row_with(none);
        for (auto [col, text] : c.cells)
            put(sheet->rows - 1, col, text);
    }
    // The last row gathers the bad texts and the bad piece count, whose fields are not of type
    // double and so do not fit the table.
    row_with({{TS_PIECES, "0"}, {TS_STEP_ACTION, "X"}, {TS_REUSE_EXTRA, "MAYBE"}, {TS_UNIT, "QQ"}});
    // Negative costs and markups become 0 without a message, so eight fields are reported although
    // more were corrected.
    expect_boxes({"Bad Width Was Reset.", "Bad Exposure Was Reset.", "Bad Step Was Reset.",
                  "Bad Step Action Was Reset.", "Bad Reuse Extra Was Reset.", "Bad Reuse Width Was Reset.",
                  "Bad Pieces Per Bundle Was Reset.", "Bad Unit of Measure Was Reset."});
    store_tileshingledata(*sheet);
    EXPECT_EQ(boxes().size(), 8u);
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_DOUBLE_EQ(rec(i).*cases[i].field, cases[i].want) << i;
    // This row was added after the cases, so its index equals their number.
    const TILESHINGLE_REC& last = rec(cases.size());
    EXPECT_EQ(last.pieces_per_bundle, 1);
    EXPECT_EQ(last.step_action, 1);
    EXPECT_EQ(last.reuse_extra, 0);
    EXPECT_EQ(last.cost_unit, 0);
}

TEST_F(TilePage, UnitTextsStoreAsTheirCodesAndShowAgain)
{
    // The codes do not follow the order of the letters or the table, so each is written out. Q is
    // a second spelling of code 3 and shows again as SQUARE.
    const std::vector<std::pair<const char*, int>> cases = {
        {"SQUARE", 3}, {"SQR FT", 2}, {"Q", 3}, {"BUNDLE", 4}, {"LN FT", 1}, {"PIECE", 0}};
    for (auto [text, code] : cases)
        row_with({{TS_UNIT, text}});
    store_tileshingledata(*sheet);
    EXPECT_TRUE(boxes().empty());
    auto again = malloc_ssdata();
    init_tileshingledata(*again);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(rec(i).cost_unit, cases[i].second) << cases[i].first;
        EXPECT_EQ(std::string(again->cell(static_cast<int>(i), TS_UNIT)),
                  cases[i].second == 3 ? "SQUARE" : cases[i].first);
    }
    free_ssdata(again);
}

TEST_F(TilePage, MetricCellsAreMetresAndPricesPerMetricUnit)
{
    set_metric(1);
    // The sheet from SetUp was filled in imperial units, so it is replaced by one filled after the
    // switch.
    free_ssdata(sheet);
    sheet = malloc_ssdata();
    init_tileshingledata(*sheet);
    row_with({{TS_UNIT, "SQR M"}, {TS_COST, "5"}});
    store_tileshingledata(*sheet);
    EXPECT_TRUE(boxes().empty());
    // A price of 5 per square metre is 5 x 0.09290304 = 0.4645152 per square foot. The default
    // width of 1 metre and step of 0.5 metres are stored as 39.37008 and 19.68504 inches.
    EXPECT_NEAR(rec(0).cost, 0.4645152, 1e-6);
    EXPECT_NEAR(rec(0).width, 39.37008, 1e-5);
    EXPECT_NEAR(rec(0).step, 19.68504, 1e-5);
    set_metric(0);
}

TEST_F(TilePage, CopyCorrectsSilentlyAndKeepsTheAccessories)
{
    TILESHINGLE_REC r;
    r.id = 4;
    r.description = "SLATE";
    r.accessory_count = 2;
    r.accessory_ids[0] = 3;
    r.accessory_ids[1] = 8;
    r.accessory_qty[1] = 2.5;
    tileshingle_list().records = {r};
    free_ssdata(sheet);
    sheet = malloc_ssdata();
    init_tileshingledata(*sheet);
    // The edits are made after the fill and never stored before the copy, so the copy has to read
    // them from the row.
    put(0, TS_STEP_ACTION, "X");
    put(0, TS_DESCRIPTION, "SLATE 2");
    sheet->current_row = 0;
    ASSERT_EQ(material_page_copy(*sheet, tileshingle_page_ops), 1);
    EXPECT_TRUE(boxes().empty());
    ASSERT_EQ(tileshingle_list().records.size(), 2u);
    const TILESHINGLE_REC& c = rec(1);
    // The source has id 4, so the smallest free id is 0 although the copy comes second in the
    // list.
    EXPECT_EQ(c.id, 0);
    EXPECT_EQ(c.description, "SLATE 2");
    EXPECT_EQ(c.step_action, 1);
    EXPECT_EQ(c.accessory_count, 2);
    EXPECT_EQ(c.accessory_ids[1], 8);
    EXPECT_DOUBLE_EQ(c.accessory_qty[1], 2.5);
    EXPECT_EQ(std::string(sheet->cell(1, TS_STEP_ACTION)), "STAIR");
    // Copying corrected the new row but left the X in the source row. The later store therefore
    // reports it once, and the copy adds nothing to that.
    expect_boxes({"Bad Step Action Was Reset."});
    store_tileshingledata(*sheet);
    EXPECT_EQ(boxes().size(), 1u);
    EXPECT_EQ(rec(0).step_action, 1);
    EXPECT_EQ(rec(0).accessory_count, 2);
}

// The tile page follows the same rule as the panels: records past the thousandth have no row and
// must pass through repeated stores unchanged.
TEST_F(TilePage, ALongListShowsItsFirstThousandAndKeepsTheRest)
{
    tileshingle_list().records.clear();
    for (int id = 0; id < 1002; ++id) {
        TILESHINGLE_REC r;
        r.id = static_cast<std::int16_t>(id);
        tileshingle_list().records.push_back(r);
    }
    // A width that differs from the default of 36 shows that the record was kept and not made
    // anew.
    tileshingle_list().records[1001].width = 7;
    free_ssdata(sheet);
    sheet = malloc_ssdata();
    init_tileshingledata(*sheet);
    EXPECT_EQ(sheet->rows, 1000);
    store_tileshingledata(*sheet);
    store_tileshingledata(*sheet);
    ASSERT_EQ(tileshingle_list().records.size(), 1002u);
    EXPECT_EQ(rec(1001).id, 1001);
    EXPECT_DOUBLE_EQ(rec(1001).width, 7);
}

// ---- Details -------------------------------------------------------------------------

class DetailPage : public PageOps {
protected:
    // Starts from an empty, loaded detail list, so row numbers and record numbers agree in the
    // tests that add their own rows.
    void SetUp() override
    {
        PageOps::SetUp();
        detail_list().records.clear();
        detail_list().loaded = true;
        init_detaildata(*sheet);
    }
    void row_with(std::initializer_list<std::pair<int, const char*>> cells)
    {
        ASSERT_EQ(add_detailline(*sheet, next_free_id(*sheet)), 1);
        for (auto [col, text] : cells)
            put(sheet->rows - 1, col, text);
    }
    static const DETAIL_REC& rec(std::size_t k) { return detail_list().records.at(k); }
};

// Detail widths are kept in feet, so the 12 inches shown for a new row are stored as 1. Supplier
// and detail type use -1 for none.
TEST_F(DetailPage, ANewRowStoresTheDefaults)
{
    row_with({});
    store_detaildata(*sheet);
    const DETAIL_REC& r = rec(0);
    EXPECT_DOUBLE_EQ(r.width, 1);
    EXPECT_DOUBLE_EQ(r.length, 3);
    EXPECT_DOUBLE_EQ(r.overlap, 0);
    EXPECT_EQ(r.cost_unit, 'L');
    EXPECT_EQ(r.reuse_extra, 'Y');
    EXPECT_DOUBLE_EQ(r.reuse_length, 0);
    EXPECT_DOUBLE_EQ(r.cost, 1);
    EXPECT_DOUBLE_EQ(r.markup, 0);
    EXPECT_EQ(r.supplier, -1);
    EXPECT_EQ(r.detail_type, -1);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(DetailPage, BadValuesAreCorrectedWithOneMessagePerFieldInOrder)
{
    // The rows spread the mistakes out, so each correction can be checked alone. The last row has
    // valid texts and proves that NO, PIECE and type 7 are stored as typed.
    row_with({{DT_LENGTH, "0"}});
    row_with({{DT_OVERLAP, "40"}});
    row_with({{DT_WIDTH, "-5"}, {DT_SUPPLIER, "-9"}});
    row_with({{DT_REUSE_EXTRA, "MAYBE"}, {DT_UNIT, "X"}});
    row_with({{DT_REUSE_EXTRA, "NO"}, {DT_UNIT, "PIECE"}, {DT_TYPE, "7"}});
    // The negative width and supplier of row 2 become 0 and -1 without a message, which leaves
    // four reported fields.
    expect_boxes({"Bad Length Was Reset.", "Bad Overlap Was Reset.", "Bad Unit of Measure Was Reset.",
                  "Bad Reuse Extra Was Reset."});
    store_detaildata(*sheet);
    EXPECT_EQ(boxes().size(), 4u);
    EXPECT_DOUBLE_EQ(rec(0).length, 3);
    EXPECT_DOUBLE_EQ(rec(1).overlap, 0);
    EXPECT_DOUBLE_EQ(rec(2).width, 0);
    EXPECT_EQ(rec(2).supplier, -1);
    EXPECT_EQ(rec(3).reuse_extra, 'Y');
    EXPECT_EQ(rec(3).cost_unit, 'L');
    EXPECT_EQ(rec(4).reuse_extra, 'N');
    EXPECT_EQ(rec(4).cost_unit, 'P');
    EXPECT_EQ(rec(4).detail_type, 7);
    auto again = malloc_ssdata();
    init_detaildata(*again);
    EXPECT_EQ(std::string(again->cell(4, DT_UNIT)), "PIECE");
    EXPECT_EQ(std::string(again->cell(4, DT_REUSE_EXTRA)), "NO");
    EXPECT_EQ(std::string(again->cell(0, DT_WIDTH)), "12");
    free_ssdata(again);
}

// A price of 2 per metre is 2 x 0.3048 = 0.6096 per foot. The default length in metric is 1 metre,
// stored as 3.28084 feet.
TEST_F(DetailPage, MetricPricePerMetreStoresPerFoot)
{
    set_metric(1);
    row_with({{DT_UNIT, "LN M"}, {DT_COST, "2"}});
    store_detaildata(*sheet);
    EXPECT_NEAR(rec(0).cost, 0.6096, 1e-6);
    EXPECT_NEAR(rec(0).length, 3.28084, 1e-5);
    set_metric(0);
}

TEST_F(DetailPage, CopyKeepsTheAccessoriesOfTheSource)
{
    DETAIL_REC r;
    r.id = 2;
    r.accessory_count = 1;
    r.accessory_ids[0] = 9;
    r.accessory_qty[0] = 4;
    detail_list().records = {r};
    free_ssdata(sheet);
    sheet = malloc_ssdata();
    init_detaildata(*sheet);
    // The bad length is typed into the source row alone, so the 3 in the new record and row must
    // come from the copy's own correction.
    put(0, DT_LENGTH, "0");
    sheet->current_row = 0;
    ASSERT_EQ(material_page_copy(*sheet, detail_page_ops), 1);
    EXPECT_TRUE(boxes().empty());  // the copy corrects silently
    EXPECT_DOUBLE_EQ(rec(1).length, 3);
    EXPECT_EQ(std::string(sheet->cell(1, DT_LENGTH)), "3");
    // The current row still points to the source, so deleting it leaves the copy as the sole
    // record. Its accessories must be its own and must outlive the source.
    material_page_delete(*sheet, detail_page_ops);  // the source
    ASSERT_EQ(detail_list().records.size(), 1u);
    EXPECT_EQ(rec(0).id, 0);
    EXPECT_EQ(rec(0).accessory_count, 1);
    EXPECT_EQ(rec(0).accessory_ids[0], 9);
    EXPECT_DOUBLE_EQ(rec(0).accessory_qty[0], 4);
}

// ---- Detail Types and Flat Sheets ----------------------------------------------------

class TypeAndSheetPages : public PageOps {
protected:
    // Empties both lists but leaves the sheet unfilled, because each test chooses which page to
    // put on it.
    void SetUp() override
    {
        PageOps::SetUp();
        detailtype_list().records.clear();
        detailtype_list().loaded = true;
        flatsheets_list().records.clear();
        flatsheets_list().loaded = true;
    }
};

TEST_F(TypeAndSheetPages, DetailTypesStoreKindAndColourCorrected)
{
    init_detailtypedata(*sheet);
    // The kinds M, R, H and V are stored as 0, 1, 2 and 3, and small letters are accepted. X is no
    // kind and becomes 0. Colours 16 and -2 lie outside the range and become 4, with one message
    // for the two of them.
    const std::vector<std::pair<const char*, const char*>> rows = {
        {"M", "4"}, {"r", "9"}, {"X", "3"}, {"V", "16"}, {"H", "-2"}};
    for (auto [kind, color] : rows) {
        ASSERT_EQ(add_detailtypeline(*sheet, next_free_id(*sheet)), 1);
        put(sheet->rows - 1, DTY_KIND, kind);
        put(sheet->rows - 1, DTY_COLOR, color);
    }
    expect_boxes({"Bad Detail Type Was Reset.", "Bad Color Was Reset."});
    store_detailtypedata(*sheet);
    EXPECT_EQ(boxes().size(), 2u);
    const auto& t = detailtype_list().records;
    ASSERT_EQ(t.size(), 5u);
    const std::vector<std::pair<int, int>> want = {{0, 4}, {1, 9}, {0, 3}, {3, 4}, {2, 4}};
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(t[i].kind, want[i].first) << i;
        EXPECT_EQ(t[i].color, want[i].second) << i;
    }
    // Texts nobody typed are stored as empty strings.
    EXPECT_EQ(t[0].description, "");
    EXPECT_EQ(t[0].abbreviation, "");
}

TEST_F(TypeAndSheetPages, DeletingADetailTypeClearsItFromItsDetails)
{
    for (int id : {2, 3}) {
        DETAILTYPE_REC t;
        t.id = static_cast<std::int16_t>(id);
        detailtype_list().records.push_back(t);
    }
    detail_list().records.clear();
    for (int type : {3, 2, 3}) {
        DETAIL_REC d;
        // The id is the list's size before the record is added, so the details get 0, 1 and 2.
        d.id = static_cast<std::int16_t>(detail_list().records.size());
        d.detail_type = static_cast<std::int16_t>(type);
        detail_list().records.push_back(d);
    }
    detail_list().loaded = true;
    init_detailtypedata(*sheet);
    // Row 1 holds detail type 3, which the first and last details use. Their type must become -1,
    // while the detail with type 2 keeps it.
    sheet->current_row = 1;
    material_page_delete(*sheet, detailtype_page_ops);
    ASSERT_EQ(detailtype_list().records.size(), 1u);
    EXPECT_EQ(detailtype_list().records[0].id, 2);
    EXPECT_EQ(detail_list().records[0].detail_type, -1);
    EXPECT_EQ(detail_list().records[1].detail_type, 2);
    EXPECT_EQ(detail_list().records[2].detail_type, -1);
}

// Row 0 stays untouched to show the defaults of 48 by 120 inches; the corrected rows must end up
// with the same values. Here a negative cost, markup and supplier are reported too, unlike on the
// tile page, and the supplier comes last.
TEST_F(TypeAndSheetPages, FlatSheetsStoreDefaultsAndCorrections)
{
    init_flatsheetsdata(*sheet);
    for (int k = 0; k < 3; ++k)
        ASSERT_EQ(add_flatsheetsline(*sheet, next_free_id(*sheet)), 1);
    put(1, FS_WIDTH, "0");
    put(1, FS_LENGTH, "-1");
    put(2, FS_SUPPLIER, "-5");
    put(2, FS_COST, "-1");
    put(2, FS_MARKUP, "-1");
    expect_boxes({"Bad Flat Sheet Width Was Reset.", "Bad Flat Sheet Length Was Reset.",
                  "Bad Flat Sheet Cost Was Reset.", "Bad Flat Sheet Markup Was Reset.",
                  "Bad Flat Sheet Supplier Was Reset."});
    store_flatsheetsdata(*sheet);
    EXPECT_EQ(boxes().size(), 5u);
    const auto& f = flatsheets_list().records;
    ASSERT_EQ(f.size(), 3u);
    for (const FLATSHEETS_REC& r : f) {
        EXPECT_DOUBLE_EQ(r.width, 48);
        EXPECT_DOUBLE_EQ(r.length, 120);
        EXPECT_DOUBLE_EQ(r.cost, 0);
        EXPECT_EQ(r.supplier, -1);
    }
}

// The metric defaults are 1.2 by 3 metres, stored as 47.244096 and 118.11024 inches, so they
// differ slightly from the imperial 48 by 120.
TEST_F(TypeAndSheetPages, MetricFlatSheetDefaultsAreMetres)
{
    set_metric(1);
    init_flatsheetsdata(*sheet);
    ASSERT_EQ(add_flatsheetsline(*sheet, 0), 1);
    store_flatsheetsdata(*sheet);
    EXPECT_TRUE(boxes().empty());
    EXPECT_NEAR(flatsheets_list().records[0].width, 47.244096, 1e-5);
    EXPECT_NEAR(flatsheets_list().records[0].length, 118.11024, 1e-5);
    set_metric(0);
}

TEST_F(TypeAndSheetPages, CopyCorrectsSilently)
{
    init_flatsheetsdata(*sheet);
    add_flatsheetsline(*sheet, 0);
    put(0, FS_WIDTH, "0");
    sheet->current_row = 0;
    ASSERT_EQ(material_page_copy(*sheet, flatsheets_page_ops), 1);
    EXPECT_EQ(std::string(sheet->cell(1, FS_WIDTH)), "48");
    // The detail types have columns of their own and need a second sheet. Colour 99 becomes 4 in
    // the copied row, again without a message.
    auto types = malloc_ssdata();
    init_detailtypedata(*types);
    add_detailtypeline(*types, 0);
    set_sscell(*types, 0, DTY_COLOR, "99");
    types->current_row = 0;
    ASSERT_EQ(material_page_copy(*types, detailtype_page_ops), 1);
    EXPECT_EQ(std::string(types->cell(1, DTY_COLOR)), "4");
    EXPECT_TRUE(boxes().empty());
    free_ssdata(types);
}

// ---- Items and Suppliers -------------------------------------------------------------

class ItemAndSupplierPages : public PageOps {
protected:
    // Sets up items 3 to 5, suppliers 6 and 7 and an empty detail list. The ids differ from the
    // row numbers, so confusing the two makes a deletion test fail.
    void SetUp() override
    {
        PageOps::SetUp();
        items({3, 4, 5});
        supplier_list().records.clear();
        for (int id : {6, 7}) {
            SUPPLIER_REC s;
            s.id = static_cast<std::int16_t>(id);
            supplier_list().records.push_back(s);
        }
        supplier_list().loaded = true;
        detail_list().records.clear();
        detail_list().loaded = true;
    }
    // Works for any record type with the accessory count, ids and quantities. Quantities start at
    // 10 and rise by one, so a quantity tells where its entry stood before a deletion.
    template <class Rec>
    static void accessories(Rec& r, std::initializer_list<int> ids)
    {
        r.accessory_count = 0;
        for (int id : ids) {
            // The index is the count before the increment, so the entry goes into the first free
            // place and the count already includes it.
            const auto k = static_cast<std::size_t>(r.accessory_count++);
            r.accessory_ids[k] = static_cast<std::int16_t>(id);
            r.accessory_qty[k] = 10.0 + static_cast<double>(k);
        }
    }
};

TEST_F(ItemAndSupplierPages, DeletingAnItemDropsItFromPanelsAndDetails)
{
    panels({2});
    // The reference stays good through the deletion because panels are changed in place and none
    // is added or removed.
    METPAN_REC& p = metpan_list().records[0];
    accessories(p, {3, 4, 5});
    p.accessory_unit = {'P', 'L', 'S'};
    DETAIL_REC d;
    accessories(d, {4, 3, 4});
    detail_list().records = {d};
    init_itemdata(*sheet);
    sheet->current_row = 1;  // item 4
    material_page_delete(*sheet, item_page_ops);
    ASSERT_EQ(item_list().records.size(), 2u);
    ASSERT_EQ(p.accessory_count, 2);
    EXPECT_EQ(p.accessory_ids[0], 3);
    EXPECT_EQ(p.accessory_ids[1], 5);
    // Id, quantity and unit must move together: item 5 goes from place 2 to place 1 and brings its
    // 12 and S along.
    EXPECT_DOUBLE_EQ(p.accessory_qty[1], 12);
    EXPECT_EQ(p.accessory_unit[1], 'S');
    // The list holds a copy of d, so the result has to be read from the list. Item 4 stood first
    // and last; both entries go, and item 3 is left with its quantity of 11.
    const DETAIL_REC& dd = detail_list().records[0];
    ASSERT_EQ(dd.accessory_count, 1);
    EXPECT_EQ(dd.accessory_ids[0], 3);
    EXPECT_DOUBLE_EQ(dd.accessory_qty[0], 11);
}

// Panels, details and items that name supplier 7 get -1, but the item of supplier 6 is left alone.
// Tiles keep the deleted supplier's number, and the last check fixes that behaviour.
TEST_F(ItemAndSupplierPages, DeletingASupplierClearsPanelsDetailsAndItemsButNotTiles)
{
    panels({1});
    pack_supplier_color(&metpan_list().records[0].supplier_color, SC_SUPPLIER, 7);
    // The colour shares a field with the supplier, so it is set to show that clearing one half
    // spares the other.
    pack_supplier_color(&metpan_list().records[0].supplier_color, SC_COLOR, 5);
    DETAIL_REC d;
    d.supplier = 7;
    detail_list().records = {d};
    item_list().records[0].supplier = 7;
    item_list().records[1].supplier = 6;
    TILESHINGLE_REC t;
    pack_supplier_color(&t.supplier_color, SC_SUPPLIER, 7);
    tileshingle_list().records = {t};
    init_supplierdata(*sheet);
    sheet->current_row = 1;  // supplier 7
    material_page_delete(*sheet, supplier_page_ops);
    ASSERT_EQ(supplier_list().records.size(), 1u);
    EXPECT_EQ(unpack_supplier_color(metpan_list().records[0].supplier_color, SC_SUPPLIER), -1);
    EXPECT_EQ(unpack_supplier_color(metpan_list().records[0].supplier_color, SC_COLOR), 5);
    EXPECT_EQ(detail_list().records[0].supplier, -1);
    EXPECT_EQ(item_list().records[0].supplier, -1);
    EXPECT_EQ(item_list().records[1].supplier, 6);
    EXPECT_EQ(unpack_supplier_color(tileshingle_list().records[0].supplier_color, SC_SUPPLIER), 7);
}

TEST_F(ItemAndSupplierPages, ItemRowsStoreTypeCostAndSupplier)
{
    item_list().records.clear();
    init_itemdata(*sheet);
    // The type is recognised from a shortened text in small letters. X is unknown, so it is stored
    // as D and reported.
    const std::vector<std::pair<const char*, char>> types = {{"cont", 'C'}, {"DISCRETE", 'D'}, {"X", 'D'}};
    for (auto [text, letter] : types) {
        ASSERT_EQ(add_itemline(*sheet, next_free_id(*sheet)), 1);
        put(sheet->rows - 1, IT_TYPE, text);
    }
    // A negative cost and supplier become 0 and -1 without a message, so the bad type is the one
    // box shown. Row 1 keeps its default unit cost of 1.
    put(0, IT_UNIT_COST, "-2");
    put(0, IT_SUPPLIER, "-4");
    put(1, IT_MARKUP, "0.25");
    expect_boxes({"Bad Item Type Was Reset."});
    store_itemdata(*sheet);
    EXPECT_EQ(boxes().size(), 1u);
    const auto& it = item_list().records;
    for (std::size_t i = 0; i < types.size(); ++i)
        EXPECT_EQ(it[i].type, types[i].second) << i;
    EXPECT_DOUBLE_EQ(it[0].unit_cost, 0);
    EXPECT_EQ(it[0].supplier, -1);
    EXPECT_DOUBLE_EQ(it[1].unit_cost, 1);
    EXPECT_DOUBLE_EQ(it[1].markup, 0.25);
}

// The three records past the thousandth have no row. Two stores in a row must neither lose nor
// repeat them, while the edit in row 0 still reaches its record.
TEST_F(ItemAndSupplierPages, ALongItemListKeepsTheRecordsWithoutARow)
{
    item_list().records.clear();
    for (int id = 0; id < 1003; ++id) {
        ITEM_REC r;
        r.id = static_cast<std::int16_t>(id);
        r.description = "I" + std::to_string(id);
        item_list().records.push_back(r);
    }
    init_itemdata(*sheet);
    EXPECT_EQ(sheet->rows, 1000);
    put(0, IT_DESCRIPTION, "EDITED");
    store_itemdata(*sheet);
    store_itemdata(*sheet);
    const auto& it = item_list().records;
    ASSERT_EQ(it.size(), 1003u);
    EXPECT_EQ(it[0].description, "EDITED");
    EXPECT_EQ(it[1002].description, "I1002");
}

TEST_F(ItemAndSupplierPages, SupplierRowsStoreTheirTexts)
{
    supplier_list().records.clear();
    init_supplierdata(*sheet);
    add_supplierline(*sheet, 0);
    add_supplierline(*sheet, 1);
    put(1, SU_COMPANY, "ACME");
    put(1, SU_PHONE, "555");
    // The company and phone have been typed but not stored when the copy is made, so it has to
    // take them from the cells. It gets id 2, as 0 and 1 are in the sheet.
    sheet->current_row = 1;
    ASSERT_EQ(material_page_copy(*sheet, supplier_page_ops), 1);
    store_supplierdata(*sheet);
    EXPECT_TRUE(boxes().empty());
    const auto& s = supplier_list().records;
    ASSERT_EQ(s.size(), 3u);
    // The first row was left as added, so its company is stored as an empty text.
    EXPECT_EQ(s[0].company, "");
    EXPECT_EQ(s[2].id, 2);
    EXPECT_EQ(s[2].company, "ACME");
    EXPECT_EQ(s[2].phone, "555");
}
