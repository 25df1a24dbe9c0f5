// Metal panel records: layout, size rows, packed supplier/colour word and
// the upgrade of the older layouts.
#include <gtest/gtest.h>

#include <vector>

#include "materials/metpan.h"
#include "model/units.h"
#include "platform/msgbox.h"
#include "platform/win32.h"
#include "tests/materials/fixture.h"

namespace {

using MetalPanels = MaterialsTest;

// Builds a size row with only the fields that the search and sort tests look at; the others keep
// what PANEL_SIZE gives them.
PANEL_SIZE row(double width, double length, const std::string& order = "")
{
    PANEL_SIZE s;
    s.width = width;
    // The effective width is kept 0.1 below the width, so a search, a sort or a stored field that
    // picked up the wrong one of the two would show in the expected numbers.
    s.eff_width = width - 0.1;
    s.length = length;
    s.order_info = order;
    return s;
}

}  // namespace

// With no METPAN.M73 present, opn_metpan reports it and writes a file holding one default record.
// The bytes are read only after cls_metpan has closed the file.
TEST_F(MetalPanels, DefaultRecordBytes)
{
    // The expected message box has to be queued before the call that raises it.
    msgbox_script::expect(IDOK, "Metal Panel File Doesn't Exist.");
    opn_metpan();
    cls_metpan();
    // The first 4 bytes are the version header, so every offset below counts from the start of the
    // record.
    std::string r = bytes_of("METPAN.M73").substr(4);
    // 40 bytes of head, 20 size rows of 95 bytes (1900), a 2-byte accessory count at 1940, then 30
    // ids of 2 bytes, 30 quantities of 8 and 30 unit letters: 40 + 1900 + 2 + 60 + 240 + 30 =
    // 2272.
    ASSERT_EQ(r.size(), 2272u);
    // All bits set reads back as neither supplier nor colour, as PackedSupplierAndColour shows.
    EXPECT_EQ(raw_u16(r, 35), 0xFFFFu);
    EXPECT_EQ(raw_byte(r, 37), 'L');
    EXPECT_EQ(raw_i16(r, 38), 1);
    EXPECT_EQ(raw_f64(r, 40), 1.5);
    EXPECT_EQ(raw_f64(r, 48), 1.5);
    EXPECT_EQ(raw_f64(r, 56), 40.0);
    EXPECT_EQ(raw_f64(r, 40 + 56), 1.0);  // cost
    EXPECT_EQ(raw_byte(r, 40 + 72), 'A');
    EXPECT_EQ(raw_byte(r, 40 + 73), 'S');
    EXPECT_EQ(raw_i16(r, 1940), 0);
    EXPECT_EQ(raw_i16(r, 1942), -1);
    // The last of the 30 accessory ids, at 1942 + 2 * 29; unused slots hold -1 rather than 0.
    EXPECT_EQ(raw_i16(r, 1942 + 58), -1);
    EXPECT_EQ(raw_byte(r, 2242), 'L');
    // The last unit letter is also the last byte of the record, 2242 + 29.
    EXPECT_EQ(raw_byte(r, 2271), 'L');
}

// Metric defaults are round metric figures converted to feet: 0.5 m becomes 1.64042 and 12 m
// becomes 39.37008, at 3.28084 feet to the metre.
TEST_F(MetalPanels, MetricDefaultRecordIsStoredInFeet)
{
    set_metric(1);
    METPAN_REC r = default_metpan_rec();
    EXPECT_NEAR(r.sizes[0].width, 1.64042, 1e-9);
    EXPECT_NEAR(r.sizes[0].eff_width, 1.64042, 1e-9);
    EXPECT_NEAR(r.sizes[0].length, 39.37008, 1e-9);
    // A cost is per unit of length, so it is divided where the lengths are multiplied: 1 / 3.28084
    // = 0.3048 per foot.
    EXPECT_NEAR(r.sizes[0].cost, 0.3047999902464, 1e-12);
}

// Fills the list by hand, writes it, checks each field at its byte offset and then loads the file
// again. The values are distinct, so two swapped fields of the same type would be noticed.
TEST_F(MetalPanels, RecordIsWrittenFieldByFieldWithRowsSorted)
{
    METPAN_REC p;
    p.id = 31;
    p.description = "R-Panel";
    p.supplier_color = 0x0C0C;
    p.unit = 'Q';
    p.size_count = 3;
    p.sizes[0] = row(2.0, 30.0, "TWO");
    p.sizes[1] = row(1.5, 40.0, "ONE-FORTY");
    p.sizes[2] = row(1.5, 20.0, "ONE-TWENTY");
    // Only this row gets values in the remaining fields. It has to travel from last place to
    // first, which shows that sorting moves whole rows and not just their keys.
    p.sizes[2].min_length = 3.5;
    p.sizes[2].tile_interval = -14.0;
    p.sizes[2].start_offset = 2.25;
    p.sizes[2].horz_step = 0.5;
    p.sizes[2].cost = 2.75;
    p.sizes[2].markup = 0.3;
    p.sizes[2].min_action = 'D';
    p.sizes[2].step_action = 'A';
    p.accessory_count = 2;
    p.accessory_ids[0] = 7;
    p.accessory_qty[0] = 1.25;
    p.accessory_unit[0] = 'P';
    p.accessory_ids[1] = 8;
    p.accessory_qty[1] = 4.0;
    p.accessory_unit[1] = 'S';
    // An empty record goes first so that the one under test is second; its stored index must then
    // be its position, 1, although p never sets it.
    metpan_list().records = {METPAN_REC{}, p};
    // The list did not come through opn_metpan, so the loaded flag is set here as well.
    metpan_list().loaded = true;
    write_metpanlist();

    std::string f = bytes_of("METPAN.M73");
    ASSERT_EQ(f.size(), 4u + 2u * 2272u);
    // Skips the header and the whole first record.
    std::string r = f.substr(4 + 2272);
    EXPECT_EQ(raw_i16(r, 0), 1);
    EXPECT_EQ(raw_i16(r, 2), 31);
    EXPECT_EQ(raw_text(r, 4, 31), "R-Panel");
    EXPECT_EQ(raw_u16(r, 35), 0x0C0Cu);
    EXPECT_EQ(raw_byte(r, 37), 'Q');
    EXPECT_EQ(raw_i16(r, 38), 3);
    // (2, 30), (1.5, 40), (1.5, 20) are stored as (1.5, 20), (1.5, 40), (2, 30).
    const double widths[] = {1.5, 1.5, 2.0};
    const double lengths[] = {20.0, 40.0, 30.0};
    const char* orders[] = {"ONE-TWENTY", "ONE-FORTY", "TWO"};
    for (std::size_t k = 0; k < 3; ++k) {
        // Rows are packed 95 bytes apart with no padding, so they start at 40, 135 and 230.
        std::size_t at = 40 + 95 * k;
        EXPECT_EQ(raw_f64(r, at), widths[k]);
        // Repeats the expression used in row(), which is why an exact comparison of doubles holds.
        EXPECT_EQ(raw_f64(r, at + 8), widths[k] - 0.1);
        EXPECT_EQ(raw_f64(r, at + 16), lengths[k]);
        EXPECT_EQ(raw_text(r, at + 74, 21), orders[k]);
    }
    // The whole row moved: every field of the one that was last.
    EXPECT_EQ(raw_f64(r, 40 + 24), 3.5);
    EXPECT_EQ(raw_f64(r, 40 + 32), -14.0);
    EXPECT_EQ(raw_f64(r, 40 + 40), 2.25);
    EXPECT_EQ(raw_f64(r, 40 + 48), 0.5);
    EXPECT_EQ(raw_f64(r, 40 + 56), 2.75);
    EXPECT_EQ(raw_f64(r, 40 + 64), 0.3);
    EXPECT_EQ(raw_byte(r, 40 + 72), 'D');
    EXPECT_EQ(raw_byte(r, 40 + 73), 'A');
    EXPECT_EQ(raw_i16(r, 1940), 2);
    EXPECT_EQ(raw_i16(r, 1942), 7);
    EXPECT_EQ(raw_i16(r, 1944), 8);
    // The third id lies beyond the accessory count of 2 and is stored as -1.
    EXPECT_EQ(raw_i16(r, 1946), -1);
    EXPECT_EQ(raw_f64(r, 2002), 1.25);
    // Quantities are 8 bytes apart, so the second one is at 2002 + 8.
    EXPECT_EQ(raw_f64(r, 2010), 4.0);
    EXPECT_EQ(raw_byte(r, 2242), 'P');
    EXPECT_EQ(raw_byte(r, 2243), 'S');

    opn_metpan();
    METPAN_REC back;
    // The result 1 means found and is not the position: records that stand first in their file
    // give 1 as well. The position is in back.index.
    ASSERT_EQ(get_metpan_rec(31, back), 1);
    EXPECT_EQ(back.index, 1);
    EXPECT_EQ(back.sizes[1].order_info, "ONE-FORTY");
    // Record 31 is the last one, so stepping on from it gives -1.
    EXPECT_EQ(get_next_metpan_rec(back), -1);
    EXPECT_EQ(get_metpan_rec(-1, back), -1);
    cls_metpan();
}

// A row matches when both width and length are within 0.01 of the wanted values. The rows are
// tried in order and the first match is returned as its index, or -1 when there is none.
TEST_F(MetalPanels, FindPanelSize)
{
    // Rows 1 and 2 differ by only 0.005 in each direction, so one query can match both and reveal
    // which is preferred.
    std::vector<PANEL_SIZE> rows{row(1.5, 20.0), row(1.5, 40.0), row(1.505, 40.005), row(2.0, 30.0)};
    struct Case {
        double width, length;
        int count;
        int expected;
    };
    const Case cases[] = {
        {1.5, 40.0, 4, 1},        // exact
        {1.505, 40.005, 4, 1},    // both rows within 0.01: the earlier wins
        {1.495, 19.995, 4, 0},    // 0.005 away matches
        {1.52, 20.0, 4, -1},      // 0.02 away does not
        {1.5, 20.02, 4, -1},
        {2.0, 30.0, 3, -1},       // rows at or beyond the count are not looked at
        {1.5, 20.0, 0, -1},       // no rows
        {2.0, 30.0, 25, 3},       // a count beyond the rows is kept to them
        {1.6, 20.0, 4, -1},       // eff width (1.4) is not the key
    };
    for (const Case& c : cases)
        EXPECT_EQ(find_panel_size(c.width, c.length, c.count, rows), c.expected)
            << c.width << " x " << c.length << " count " << c.count;
}

// Rows are ordered by width and, for equal widths, by length. Only the first size_count rows take
// part, and that count is returned.
TEST_F(MetalPanels, SortPanelSizes)
{
    struct Case {
        std::vector<std::pair<double, double>> in, out;
    };
    const Case cases[] = {
        {{{2, 30}, {1.5, 40}, {1.5, 20}}, {{1.5, 20}, {1.5, 40}, {2, 30}}},
        {{{3, 10}}, {{3, 10}}},
        {{}, {}},
        {{{1, 5}, {1, 5}, {0.5, 9}}, {{0.5, 9}, {1, 5}, {1, 5}}},
    };
    for (const Case& c : cases) {
        METPAN_REC rec;
        rec.size_count = static_cast<std::int16_t>(c.in.size());
        for (std::size_t k = 0; k < c.in.size(); ++k)
            rec.sizes[k] = row(c.in[k].first, c.in[k].second);
        // This row is smaller than those in the cases, so a sort that ran one row too far would
        // carry it to the front. For the empty case it sits in row 0 and must stay there.
        rec.sizes[c.in.size()] = row(0.1, 0.1);  // beyond the count: stays
        EXPECT_EQ(sort_panel_sizes(rec), static_cast<int>(c.in.size()));
        for (std::size_t k = 0; k < c.out.size(); ++k) {
            EXPECT_EQ(rec.sizes[k].width, c.out[k].first);
            EXPECT_EQ(rec.sizes[k].length, c.out[k].second);
        }
        EXPECT_EQ(rec.sizes[c.in.size()].width, 0.1);
    }
}

// The low 10 bits hold the supplier and the next 4 the colour; bit 14 marks "no colour" and bit 15
// "no supplier". Supplier 12 with colour 3 is 12 + (3 << 10) = 0x0C0C.
TEST_F(MetalPanels, PackedSupplierAndColour)
{
    struct Step {
        int kind, value;
        unsigned expected;
    };
    // Each step starts from the word the previous one left, so the order matters. An out-of-range
    // value sets only its marker bit and keeps the old number: supplier 1000 turns 0x0C0C into
    // 0x8C0C.
    const Step steps[] = {
        {SC_SUPPLIER, 12, 0x7C0C},   // colour still none
        {SC_COLOR, 3, 0x0C0C},
        {SC_SUPPLIER, 1000, 0x8C0C},  // out of range: only "no supplier"
        {SC_SUPPLIER, 999, 0x0FE7},
        {SC_COLOR, 16, 0x4FE7},      // out of range: only "no colour"
        {SC_COLOR, 15, 0x3FE7},
        {SC_SUPPLIER, -1, 0xBFE7},
        {SC_SUPPLIER, 0, 0x3C00},
        {2, 5, 0x3C05},              // only kind 1 is the colour
        {2, 2000, 0xBC05},
    };
    std::uint16_t field = 0xFFFF;
    for (const Step& s : steps) {
        // The result is 1 for out-of-range values too, so it does not tell whether a number was
        // stored.
        EXPECT_EQ(pack_supplier_color(&field, s.kind, s.value), 1);
        EXPECT_EQ(field, s.expected) << s.kind << " " << s.value;
    }
    struct Read {
        unsigned field;
        int supplier, colour;
    };
    // A marker bit outranks the number beneath it: 0x8C0C still has 12 in its low bits but reads
    // as supplier -1.
    const Read reads[] = {{0xFFFF, -1, -1}, {0x3C05, 5, 15}, {0x0C0C, 12, 3}, {0x8C0C, -1, 3}, {0x7C0C, 12, -1}, {0x3FE7, 999, 15}};
    for (const Read& r : reads) {
        auto f = static_cast<std::uint16_t>(r.field);
        EXPECT_EQ(unpack_supplier_color(f, SC_SUPPLIER), r.supplier) << r.field;
        EXPECT_EQ(unpack_supplier_color(f, SC_COLOR), r.colour) << r.field;
    }
}

// ---- older layouts ----

namespace {

// The common first 40 bytes of every layout.
std::string old_head(std::size_t size, int id, int rows)
{
    // Starts from zero bytes, so fields that a test does not set read as 0 in the old record.
    std::string r(size, '\0');
    set_i16(r, 0, 0);
    set_i16(r, 2, id);
    puttext(r, 4, "Old Panel " + std::to_string(id));
    // Supplier 5 with colour 3, as 5 + (3 << 10); the word has the same form in the old and the
    // current layout.
    set_i16(r, 35, 0x0C05);
    r[37] = 'P';
    set_i16(r, 38, rows);
    return r;
}

// Writes all 30 slots whatever the count says, so a conversion that copied slots beyond the count
// would be noticed. Slot k gets id 100 + k and quantity k + 0.5; the offsets are parameters
// because the block starts elsewhere in each layout.
void old_accessories(std::string& r, int count, std::size_t count_at, std::size_t ids_at, std::size_t qty_at,
                     std::size_t letters_at)
{
    set_i16(r, count_at, count);
    for (int k = 0; k < 30; ++k) {
        set_i16(r, ids_at + 2 * static_cast<std::size_t>(k), 100 + k);
        set_f64(r, qty_at + 8 * static_cast<std::size_t>(k), k + 0.5);
        r[letters_at + static_cast<std::size_t>(k)] = 'T';
    }
}

}  // namespace

// The older file has its own name and no version header. Opening creates METPAN.M73 from it and
// leaves the old file byte for byte as it was.
TEST_F(MetalPanels, MetpanM72IsConvertedBesideTheOldFile)
{
    std::string r = old_head(METPAN_M72_SIZE, 4, 2);
    puttext(r, 40, "IGNOREDXX");
    for (std::size_t k = 0; k < 2; ++k) {
        // Rows are 93 bytes here and start at 50, after ten extra bytes that follow the head: 50 +
        // 20 * 93 = 1910, where the accessory count stands.
        std::size_t at = 50 + 93 * k;
        set_f64(r, at, 1.0 + static_cast<double>(k));
        set_f64(r, at + 8, 0.9);
        set_f64(r, at + 16, 20.0);
        // Cost, markup and minimum length come in another order than in the current row, where
        // they are at 56, 64 and 24.
        set_f64(r, at + 24, 3.5);   // cost
        set_f64(r, at + 32, 0.15);  // markup
        set_f64(r, at + 40, 2.0);   // min length
        puttext(r, at + 48, "junk");
        puttext(r, at + 64, "ORDER" + std::to_string(k));
    }
    old_accessories(r, 2, 1910, 1912, 1972, 2212);
    write_file(aux("METPAN.M72"), r);

    opn_metpan();
    METPAN_REC p;
    ASSERT_EQ(get_metpan_rec(4, p), 1);
    cls_metpan();
    EXPECT_EQ(bytes_of("METPAN.M72"), r);
    std::string f = bytes_of("METPAN.M73");
    ASSERT_EQ(f.size(), 4u + 2272u);
    EXPECT_EQ(f.substr(0, 4), version_hdr());
    std::string n = f.substr(4);
    EXPECT_EQ(raw_text(n, 4, 31), "Old Panel 4");
    EXPECT_EQ(raw_u16(n, 35), 0x0C05u);
    EXPECT_EQ(raw_byte(n, 37), 'P');
    EXPECT_EQ(raw_i16(n, 38), 2);
    // The second row is checked, because it is found only if both the old and the new row lengths
    // are right.
    std::size_t at = 40 + 95;
    EXPECT_EQ(raw_f64(n, at), 2.0);
    EXPECT_EQ(raw_f64(n, at + 8), 0.9);
    EXPECT_EQ(raw_f64(n, at + 16), 20.0);
    EXPECT_EQ(raw_f64(n, at + 24), 2.0);
    // Tile interval, start offset and horizontal step are given no value in the old rows and
    // become 0, while the two action letters become 'A' and 'S'.
    EXPECT_EQ(raw_f64(n, at + 32), 0.0);
    EXPECT_EQ(raw_f64(n, at + 40), 0.0);
    EXPECT_EQ(raw_f64(n, at + 48), 0.0);
    EXPECT_EQ(raw_f64(n, at + 56), 3.5);
    EXPECT_EQ(raw_f64(n, at + 64), 0.15);
    EXPECT_EQ(raw_byte(n, at + 72), 'A');
    EXPECT_EQ(raw_byte(n, at + 73), 'S');
    EXPECT_EQ(raw_text(n, at + 74, 21), "ORDER1");
    EXPECT_EQ(raw_i16(n, 1940), 2);
    // The second accessory, slot 1: id 100 + 1 and quantity 1 + 0.5.
    EXPECT_EQ(raw_i16(n, 1944), 101);
    EXPECT_EQ(raw_f64(n, 2010), 1.5);
    EXPECT_EQ(raw_byte(n, 2243), 'T');
    EXPECT_EQ(raw_i16(n, 1946), -1);  // beyond the count: the defaults
    EXPECT_EQ(raw_byte(n, 2244), 'L');
}

// These layouts share the current file name and are told apart by the header words, 7 followed by
// 3 or 4. The file is rewritten in place with every record converted.
TEST_F(MetalPanels, OldLayoutsAAndBAreReplacedByTheCurrentOne)
{
    struct Case {
        int version;
        std::size_t size, row;
        std::size_t cost, markup, order;
        int start_offset_at;  // -1: none
        std::size_t acc;      // the accessory block's count offset
    };
    // The accessory block follows 20 rows: 40 + 20 * 77 = 1580 and 40 + 20 * 85 = 1740. The 8
    // bytes that B rows have more are the start offset, which pushes cost, markup and order text
    // back.
    const Case cases[] = {
        {3, METPAN_A_SIZE, 77, 40, 48, 56, -1, 1580},
        {4, METPAN_B_SIZE, 85, 48, 56, 64, 40, 1740},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        std::string rec = old_head(c.size, 9, 25);  // a count beyond the room of 20
        for (std::size_t k = 0; k < 20; ++k) {
            std::size_t at = 40 + c.row * k;
            set_f64(rec, at, 1.0 + static_cast<double>(k));
            set_f64(rec, at + 8, 0.75);
            set_f64(rec, at + 16, 10.0);
            // The conversion splits this value: -3.0 becomes minimum length 3.0 with action 'D',
            // and 3.0 keeps its value with action 'A'. The tile interval, in contrast, keeps its
            // sign.
            set_f64(rec, at + 24, k == 0 ? -3.0 : 3.0);  // minimum action in the sign
            set_f64(rec, at + 32, -6.0);                  // tile interval with its sign
            if (c.start_offset_at >= 0)
                set_f64(rec, at + static_cast<std::size_t>(c.start_offset_at), 1.25);
            set_f64(rec, at + c.cost, 9.5);
            set_f64(rec, at + c.markup, 0.05);
            puttext(rec, at + c.order, "OI" + std::to_string(k));
        }
        // A count of 40 exceeds the 30 slots and must come out as 30. The ids, quantities and
        // letters follow the count at 2, 2 + 60 and 62 + 240.
        old_accessories(rec, 40, c.acc, c.acc + 2, c.acc + 62, c.acc + 302);
        // The length is passed explicitly because the text contains a zero byte, at which a plain
        // C string would end.
        std::string file = std::string("\x07\x00", 2) + std::string(1, static_cast<char>(c.version)) + '\0';
        file += rec + rec;
        // Both records are copies with id 9; changing the second id lets the lookup of 10 prove
        // that the reader steps by the old record size.
        set_i16(file, 4 + c.size + 2, 10);  // second record id 10
        write_file(aux("METPAN.M73"), file);

        opn_metpan();
        METPAN_REC p;
        ASSERT_EQ(get_metpan_rec(10, p), 1);
        cls_metpan();
        std::string f = bytes_of("METPAN.M73");
        ASSERT_EQ(f.size(), 4u + 2u * 2272u);
        EXPECT_EQ(f.substr(0, 4), version_hdr());
        std::string n = f.substr(4, 2272);
        EXPECT_EQ(raw_i16(n, 38), 20);
        EXPECT_EQ(raw_f64(n, 40 + 24), 3.0);
        EXPECT_EQ(raw_byte(n, 40 + 72), 'D');
        EXPECT_EQ(raw_f64(n, 40 + 95 + 24), 3.0);
        EXPECT_EQ(raw_byte(n, 40 + 95 + 72), 'A');
        // The last of the 20 rows, at 40 + 95 * 19 = 1845, shows that the conversion reaches the
        // end of the table.
        std::size_t last = 40 + 95 * 19;
        EXPECT_EQ(raw_f64(n, last), 20.0);
        EXPECT_EQ(raw_f64(n, last + 32), -6.0);
        EXPECT_EQ(raw_f64(n, last + 40), c.start_offset_at >= 0 ? 1.25 : 0.0);
        EXPECT_EQ(raw_f64(n, last + 48), 0.0);
        EXPECT_EQ(raw_f64(n, last + 56), 9.5);
        EXPECT_EQ(raw_f64(n, last + 64), 0.05);
        EXPECT_EQ(raw_byte(n, last + 73), 'S');
        EXPECT_EQ(raw_text(n, last + 74, 21), "OI19");
        EXPECT_EQ(raw_i16(n, 1940), 30);
        EXPECT_EQ(raw_i16(n, 1942 + 58), 129);
        EXPECT_EQ(raw_f64(n, 2002 + 8 * 29), 29.5);
        EXPECT_EQ(raw_byte(n, 2242 + 29), 'T');
        // No temporary file is left behind.
        int files = 0;
        for (const auto& e : std::filesystem::directory_iterator(aux(""))) {
            (void)e;
            ++files;
        }
        EXPECT_EQ(files, 1);
    }
}

// A file in the current layout is read without being rewritten, so even an unusual header survives
// opening and closing.
TEST_F(MetalPanels, CurrentVersionIsUsedAsItIs)
{
    METPAN_REC p = default_metpan_rec();
    p.id = 3;
    metpan_list().records = {p};
    metpan_list().loaded = true;
    write_metpanlist();
    const std::string written = bytes_of("METPAN.M73");
    // Any first word but 7 is the current layout.
    const char* const headers[] = {"\x09\x00\x08\x00", "\x08\x00\x01\x00", "\x00\x00\x00\x00"};
    for (const char* header : headers) {
        // Keeps the record bytes and swaps only the header; the length 4 is needed because the
        // headers contain zero bytes.
        std::string before = std::string(header, 4) + written.substr(4);
        write_file(aux("METPAN.M73"), before);
        opn_metpan();
        METPAN_REC back;
        EXPECT_EQ(get_metpan_rec(3, back), 1) << raw_i16(before, 0);
        cls_metpan();
        EXPECT_EQ(bytes_of("METPAN.M73"), before);
    }
}

// First word 7 with second word 5 matches no known layout. Loading reports it and leaves no open
// handle, no records and the loaded flag off.
TEST_F(MetalPanels, UnknownVersionIsRefusedAndNeverWrittenBack)
{
    std::string file = std::string("\x07\x00\x05\x00", 4) + std::string(3000, 'z');
    write_file(aux("METPAN.M73"), file);
    msgbox_script::expect(IDOK, "unknown version 7.5");
    load_metpan_list();
    EXPECT_EQ(metpan_file_handle(), -1);
    EXPECT_TRUE(metpan_list().empty());
    EXPECT_FALSE(metpan_list().loaded);

    metpan_list().loaded = true;  // as an editor storing its sheet would
    // Even with the flag forced on, writing must end in an error message and leave the bytes
    // alone, since otherwise the unread data would be lost.
    msgbox_script::expect(IDOK, "ERROR(write_metpanlist)");
    write_metpanlist();
    EXPECT_EQ(bytes_of("METPAN.M73"), file);
}

TEST_F(MetalPanels, FileTooShortForItsHeaderIsReplacedByTheDefault)
{
    // One byte cannot hold the 4-byte header. The file is then handled like a missing one, which
    // is why two messages are expected, in this order.
    write_file(aux("METPAN.M73"), "\x09");
    msgbox_script::expect(IDOK, "Unable to get version information");
    msgbox_script::expect(IDOK, "Metal Panel File Doesn't Exist.  Creating Default.");
    opn_metpan();
    EXPECT_GE(metpan_file_handle(), 0);
    cls_metpan();
    // The single byte is gone: the file now holds a header and one default record.
    EXPECT_EQ(bytes_of("METPAN.M73").size(), 4u + 2272u);
}
