// Tiles and shingles, detail materials, detail types and the
// detail-material colour list.
#include <gtest/gtest.h>

#include "materials/details.h"
#include "materials/program_settings.h"
#include "materials/tileshingle.h"
#include "model/units.h"
#include "platform/msgbox.h"
#include "platform/win32.h"
#include "tests/materials/fixture.h"

namespace {

using TilesAndDetails = MaterialsTest;

// Builds a detail material with just an id, a description and a type; the other fields keep the
// record's defaults. The description comes from the id, so detail(20, 3) is "Detail 20" of detail
// type 3.
DETAIL_REC detail(int id, int type)
{
    DETAIL_REC d;
    d.id = static_cast<std::int16_t>(id);
    d.description = "Detail " + std::to_string(id);
    d.detail_type = static_cast<std::int16_t>(type);
    return d;
}

// Builds a detail type whose description is made from its abbreviation, "RDG" giving "RDG type".
// The colour is stored unchecked, which lets a test put a value such as 16 in the file.
DETAILTYPE_REC dtype(int id, const std::string& abbr, int color, int kind)
{
    DETAILTYPE_REC t;
    t.id = static_cast<std::int16_t>(id);
    t.description = abbr + " type";
    t.abbreviation = abbr;
    t.color = static_cast<std::int16_t>(color);
    t.kind = static_cast<std::int16_t>(kind);
    return t;
}

}  // namespace

// Opening creates the missing file with a single default record. The bytes are read after the
// close, and since the file has no version word the record starts at offset 0.
TEST_F(TilesAndDetails, DefaultTileShingleBytes)
{
    ASSERT_EQ(open_tileshingle_file(), 1);
    ASSERT_EQ(close_tileshingle_file(), 1);
    std::string r = bytes_of("SHINGLES.M98");
    ASSERT_EQ(r.size(), 448u);
    EXPECT_EQ(raw_text(r, 4, 31), "Default Tile/Shingle");
    EXPECT_EQ(raw_f64(r, 35), 36.0);
    EXPECT_EQ(raw_f64(r, 43), 12.0);
    EXPECT_EQ(raw_f64(r, 51), 18.0);
    EXPECT_EQ(raw_i32(r, 59), 1);
    EXPECT_EQ(raw_i16(r, 63), 0);
    EXPECT_EQ(raw_f64(r, 65), 0.0);
    EXPECT_EQ(raw_i16(r, 73), 1);
    EXPECT_EQ(raw_i16(r, 75), 0);
    EXPECT_EQ(raw_f64(r, 77), 1.0);
    EXPECT_EQ(raw_f64(r, 85), 0.0);
    // Sixteen set bits: the field is read unsigned here, so a stored -1 shows up as 0xFFFF.
    EXPECT_EQ(raw_u16(r, 93), 0xFFFFu);
    EXPECT_EQ(raw_text(r, 95, 21), "");
    EXPECT_EQ(raw_i16(r, 116), 0);
    // The accessory ids fill thirty 2-byte slots from 118, so the last one is at 118 + 29 * 2 =
    // 176. Checking both ends shows that the whole array is set to -1 and not just its first
    // entry.
    EXPECT_EQ(raw_i16(r, 118), -1);
    EXPECT_EQ(raw_i16(r, 176), -1);
    EXPECT_EQ(raw_byte(r, 418), 0);

    // The metric defaults are round in metres but held in inches: a width of 1 m is 39.37008 and
    // half a metre is 19.68504.
    set_metric(1);
    TILESHINGLE_REC m = default_tileshingle_rec();
    EXPECT_NEAR(m.width, 39.37008, 1e-6);
    EXPECT_NEAR(m.exposure, 19.68504, 1e-6);
    EXPECT_NEAR(m.step, 19.68504, 1e-6);
}

TEST_F(TilesAndDetails, TileShingleRecordRoundTripsThroughItsOffsets)
{
    TILESHINGLE_REC t;
    t.id = 6;
    t.description = "Slate";
    t.width = 10.5;
    t.exposure = 7.25;
    t.step = 5.0;
    t.step_action = 0;
    t.reuse_extra = 1;
    t.reuse_width = 3.0;
    t.pieces_per_bundle = 24;
    t.cost_unit = 4;
    t.cost = 55.0;
    t.markup = 0.2;
    t.supplier_color = 0x1003;
    t.order_info = "SL-6";
    t.accessory_count = 1;
    t.accessory_ids[0] = 44;
    t.accessory_qty[0] = 2.5;
    t.accessory_unit[0] = 3;
    // The record under test goes second, so that its position (1) differs from its id (6) and the
    // two fields cannot be mistaken for each other in the bytes.
    tileshingle_list().records = {default_tileshingle_rec(), t};
    tileshingle_list().loaded = true;
    write_tileshingle_list();
    std::string r = bytes_of("SHINGLES.M98").substr(448);
    ASSERT_EQ(r.size(), 448u);
    EXPECT_EQ(raw_i16(r, 0), 1);
    EXPECT_EQ(raw_i16(r, 2), 6);
    EXPECT_EQ(raw_f64(r, 35), 10.5);
    EXPECT_EQ(raw_f64(r, 43), 7.25);
    EXPECT_EQ(raw_f64(r, 51), 5.0);
    EXPECT_EQ(raw_i32(r, 59), 0);
    EXPECT_EQ(raw_i16(r, 63), 1);
    EXPECT_EQ(raw_f64(r, 65), 3.0);
    EXPECT_EQ(raw_i16(r, 73), 24);
    EXPECT_EQ(raw_i16(r, 75), 4);
    EXPECT_EQ(raw_f64(r, 77), 55.0);
    EXPECT_EQ(raw_f64(r, 85), 0.2);
    EXPECT_EQ(raw_u16(r, 93), 0x1003u);
    EXPECT_EQ(raw_text(r, 95, 21), "SL-6");
    EXPECT_EQ(raw_i16(r, 116), 1);
    EXPECT_EQ(raw_i16(r, 118), 44);
    // Quantities follow the ids at 118 + 30 * 2 = 178 and take 8 bytes each, which puts the unit
    // bytes at 178 + 30 * 8 = 418 and the end of the record at 448.
    EXPECT_EQ(raw_f64(r, 178), 2.5);
    EXPECT_EQ(raw_byte(r, 418), 3);

    ASSERT_EQ(open_tileshingle_file(), 1);
    TILESHINGLE_REC back;
    // The lookup goes by id, not by position. A miss gives 0 here, while the supplier and item
    // lookups give -1, so callers cannot test them all in the same way.
    ASSERT_EQ(get_tileshingle_rec(6, back), 1);
    EXPECT_EQ(back.description, "Slate");
    EXPECT_EQ(get_tileshingle_rec(-1, back), 0);
    EXPECT_EQ(get_tileshingle_rec(99, back), 0);
    close_tileshingle_file();
}

// The count in a file may not fit the thirty accessory slots. Loading brings 31 down to 30 and -4
// up to 0, so a loop that runs up to the count stays inside the arrays.
TEST_F(TilesAndDetails, AccessoryCountBeyondTheArraysIsClamped)
{
    std::string t(448, '\0');
    // The count sits at 116 in a tile record but at 100 in a detail record; the rest of both
    // records stays zero.
    set_i16(t, 116, 31);
    std::string d(450, '\0');
    set_i16(d, 100, -4);
    write_file(aux("SHINGLES.M98"), t);
    write_file(aux("DETAIL.M72"), d);
    ASSERT_EQ(load_tileshingle_list(), 1);
    EXPECT_EQ(tileshingle_list().records.at(0).accessory_count, 30);
    load_detail_list();
    EXPECT_EQ(detail_list().records.at(0).accessory_count, 0);
}

TEST_F(TilesAndDetails, DetailMaterialBytes)
{
    // The expected text is only the start of the message, which goes on with "Creating Default.";
    // a part is enough to match.
    msgbox_script::expect(IDOK, "Detail File Doesn't Exist.");
    opn_detail();
    cls_detail();
    std::string r = bytes_of("DETAIL.M72");
    ASSERT_EQ(r.size(), 450u);
    EXPECT_EQ(raw_text(r, 4, 31), "Default Detail");
    EXPECT_EQ(raw_i16(r, 35), -1);
    EXPECT_EQ(raw_f64(r, 37), 3.0);
    EXPECT_EQ(raw_f64(r, 45), 1.0);
    EXPECT_EQ(raw_f64(r, 53), 0.0);
    EXPECT_EQ(raw_byte(r, 61), 'Y');
    EXPECT_EQ(raw_byte(r, 62), 'L');
    EXPECT_EQ(raw_f64(r, 63), 1.0);
    EXPECT_EQ(raw_i16(r, 100), 0);
    EXPECT_EQ(raw_i16(r, 102), -1);
    // Thirty unit bytes run from 402 to 431, and each end is checked. The value 12 is 0x0C, which
    // get_detailitem_unit reads as kind 1.
    EXPECT_EQ(raw_byte(r, 402), 12);
    EXPECT_EQ(raw_byte(r, 431), 12);
    EXPECT_EQ(raw_f64(r, 432), 0.0);
    EXPECT_EQ(raw_i16(r, 440), -1);
    EXPECT_EQ(r.substr(442), std::string(8, '\0'));

    DETAIL_REC d = detail(5, 2);
    d.supplier = 3;
    d.length = 10.0;
    d.width = 1.5;
    d.overlap = 0.25;
    d.reuse_extra = 'N';
    d.cost_unit = 'P';
    d.cost = 8.0;
    d.markup = 0.1;
    d.order_info = "RC-5";
    d.accessory_count = 1;
    d.accessory_ids[0] = 77;
    d.accessory_qty[0] = 0.5;
    // Low nibble 3 is unit kind 2, and the 0x20 bit is the angle flag in its 0 state. The byte has
    // to reach the file with both parts intact.
    d.accessory_unit[0] = 0x23;
    d.reuse_length = 2.0;
    detail_list().records = {d};
    detail_list().loaded = true;
    // The write replaces the file's content rather than adding to it: the default record is gone
    // and the size is still that of one record.
    write_detaillist();
    r = bytes_of("DETAIL.M72");
    ASSERT_EQ(r.size(), 450u);
    EXPECT_EQ(raw_i16(r, 2), 5);
    EXPECT_EQ(raw_i16(r, 35), 3);
    EXPECT_EQ(raw_f64(r, 37), 10.0);
    EXPECT_EQ(raw_f64(r, 45), 1.5);
    EXPECT_EQ(raw_f64(r, 53), 0.25);
    EXPECT_EQ(raw_byte(r, 61), 'N');
    EXPECT_EQ(raw_byte(r, 62), 'P');
    EXPECT_EQ(raw_f64(r, 63), 8.0);
    EXPECT_EQ(raw_f64(r, 71), 0.1);
    EXPECT_EQ(raw_text(r, 79, 21), "RC-5");
    EXPECT_EQ(raw_i16(r, 100), 1);
    EXPECT_EQ(raw_i16(r, 102), 77);
    EXPECT_EQ(raw_f64(r, 162), 0.5);
    EXPECT_EQ(raw_byte(r, 402), 0x23);
    EXPECT_EQ(raw_f64(r, 432), 2.0);
    EXPECT_EQ(raw_i16(r, 440), 2);
}

// A missing type file is filled with nine built-in types. Their order matters, because index, id
// and kind all follow from the position.
TEST_F(TilesAndDetails, NineDefaultDetailTypes)
{
    ASSERT_EQ(open_detailtype_file(), 1);
    ASSERT_EQ(load_detailtype_list(), 1);
    std::string f = bytes_of("DTLTYPE.M77");
    ASSERT_EQ(f.size(), 9u * 125u);
    const char* names[] = {"Ridge", "Hip", "Valley", "Eave", "Transition", "Rake", "Sidewall", "Headwall",
                           "High Eave"};
    const int colours[] = {4, 3, 2, 8, 7, 0, 15, 10, 9};
    for (std::size_t i = 0; i < 9; ++i) {
        std::string r = f.substr(125 * i, 125);
        EXPECT_EQ(raw_i16(r, 0), static_cast<int>(i));
        EXPECT_EQ(raw_i16(r, 2), static_cast<int>(i));
        EXPECT_EQ(raw_text(r, 4, 50), names[i]);
        EXPECT_EQ(raw_text(r, 54, 15), names[i]);
        EXPECT_EQ(raw_i16(r, 69), colours[i]);
        // The kind is one more than the id: Ridge has id 0 and kind 1, High Eave has id 8 and kind
        // 9.
        EXPECT_EQ(raw_i16(r, 71), static_cast<int>(i) + 1);
        // The fields end at offset 73; the remaining 125 - 73 = 52 bytes must be written as zeros.
        EXPECT_EQ(r.substr(73), std::string(52, '\0'));
    }
    EXPECT_EQ(detailtype_list().records.size(), 9u);
}

// The low nibble of the byte holds the unit and the 0x20 bit an angle flag. The tables check that
// reading ignores the upper bits and that writing the unit leaves them alone.
TEST_F(TilesAndDetails, AccessoryUnitByte)
{
    struct UnitCase {
        std::uint8_t byte;
        int kind, nibble;
    };
    // Nibble 12 is kind 1, 3 is kind 2, 1 is kind 3, and other values give kind 0. The raw nibble
    // is returned as well, so 0x07 yields kind 0 but still returns 7.
    const UnitCase units[] = {{0x2C, 1, 12}, {0x0C, 1, 12}, {0x03, 2, 3}, {0x41, 3, 1}, {0x00, 0, 0}, {0x07, 0, 7}};
    for (const UnitCase& c : units) {
        // Starts at a value that is no kind, so a call that leaves the output unset fails the
        // check.
        int kind = -5;
        EXPECT_EQ(get_detailitem_unit(c.byte, kind), c.nibble) << int(c.byte);
        EXPECT_EQ(kind, c.kind) << int(c.byte);
    }
    struct SetCase {
        std::uint8_t before;
        int kind;
        std::uint8_t after;
    };
    // Only the low nibble changes: 0xD0 set to kind 1 becomes 0xDC. A kind without a nibble of its
    // own, such as 9, clears it, so 0x2C becomes 0x20.
    const SetCase sets[] = {{0x2C, 2, 0x23}, {0xD0, 1, 0xDC}, {0x2C, 3, 0x21}, {0x2C, 9, 0x20}, {0x03, 0, 0x00}};
    for (const SetCase& c : sets) {
        std::uint8_t b = c.before;
        set_detailitem_unit(&b, c.kind);
        EXPECT_EQ(b, c.after) << int(c.before) << " kind " << c.kind;
    }
    std::uint8_t b = 0x0C;
    // The sense of the bit is reversed: flag 0 sets 0x20, and a nonzero flag clears it. Storing 5
    // therefore reads back as 1, and a plain 0x0C counts as flag 1.
    set_detailitem_angleflag(&b, 0);
    EXPECT_EQ(b, 0x2C);
    int flag = -1;
    get_detailitem_angleflag(b, flag);
    EXPECT_EQ(flag, 0);
    set_detailitem_angleflag(&b, 5);
    EXPECT_EQ(b, 0x0C);
    get_detailitem_angleflag(b, flag);
    EXPECT_EQ(flag, 1);
}

TEST_F(TilesAndDetails, DetailKindLetters)
{
    struct Case {
        const char* text;
        int code, result;
    };
    // One letter in either case is accepted; a whole word is not, even if it names a kind. Failure
    // also sets the code to 0, which is the code of "M", so only the result tells the two apart.
    const Case cases[] = {{"k", 6, 1}, {"K", 6, 1}, {"M", 0, 1}, {"i", 9, 1}, {"Ridge", 0, 0}, {"", 0, 0}, {"X", 0, 0}};
    for (const Case& c : cases) {
        int code = -7;
        EXPECT_EQ(detailkind_from_letter(c.text, code), c.result) << c.text;
        EXPECT_EQ(code, c.code) << c.text;
    }
    // Codes outside the table, here 10 and -1, fall back to "M".
    const std::pair<int, const char*> letters[] = {{0, "M"}, {1, "R"}, {6, "K"}, {8, "D"}, {9, "I"}, {10, "M"}, {-1, "M"}};
    for (const auto& [code, letter] : letters)
        EXPECT_EQ(detailkind_letter(code), letter) << code;
    // Ridge..Headwall have the automatic pseudo-materials -10..-17; the
    // others none (-1, never the real material 0).
    for (const DETAIL_KIND& k : detail_kinds)
        EXPECT_EQ(k.auto_material, k.code >= 1 && k.code <= 8 ? -9 - k.code : -1) << k.code;
}

TEST_F(TilesAndDetails, ColourListJoinsDetailsToTheirTypes)
{
    detailtype_list().records = {dtype(0, "RDG", 4, 1), dtype(3, "VAL", 16, 3), dtype(5, "SW", 7, 7)};
    detailtype_list().loaded = true;
    write_detailtype_list();
    // 11 names a deleted type, -1 none.
    detail_list().records = {detail(20, 3), detail(21, 11), detail(22, -1), detail(23, 5), detail(24, 0)};
    detail_list().loaded = true;
    write_detaillist();
    // Both lists are emptied so that the build has to take its data from the files just written.
    free_detail_list();
    free_detailtype_list();

    ASSERT_EQ(build_detailcolor_list(), 1);
    std::vector<int> ids;
    for (const DETAILCOLOR_NODE& n : detailcolor_list())
        ids.push_back(n.material);
    // Details 21 and 22 get no node. Detail 24 does, because its type 0 is a real type and not a
    // mark for none.
    EXPECT_EQ(ids, (std::vector<int>{20, 23, 24}));
    // The build cleans up after itself: the detail file is closed and the type list is freed,
    // while the colour list stays in memory.
    EXPECT_EQ(detail_file_handle(), -1);
    EXPECT_FALSE(detailtype_list().loaded);

    struct Case {
        int id;
        int setting;
        int result;
        const char* abbr;
        int colour, kind;
    };
    const Case cases[] = {
        {23, 4, 1, "SW", 7, 7},
        {20, 4, 1, "VAL", 4, 3},   // a type colour of 16 reads as 4
        {24, 4, 1, "RDG", 4, 1},
        {21, 9, 0, "", 9, 0},      // no node: the detail colour setting
        {21, 20, 0, "", 4, 0},     // a setting outside 0..15 gives 4
        {-1, 2, 0, "", 2, 0},
    };
    // The setting counts only when the material has no node: detail 23 keeps its type's colour 7
    // although the setting is 4.
    for (const Case& c : cases) {
        set_detail_color_setting(c.setting);
        // The outputs start with wrong values because a failed lookup must fill them too, with an
        // empty abbreviation, the fallback colour and kind 0.
        std::string abbr = "junk";
        int colour = -3;
        std::int16_t kind = -3;
        EXPECT_EQ(get_detail_typeinfo(c.id, abbr, colour, kind), c.result) << c.id;
        EXPECT_EQ(abbr, c.abbr) << c.id;
        EXPECT_EQ(colour, c.colour) << c.id;
        EXPECT_EQ(kind, c.kind) << c.id;
    }
    free_detailcolor_list();
    EXPECT_TRUE(detailcolor_list().empty());
}

TEST_F(TilesAndDetails, MetricDefaultsAreStoredInInchesAndFeet)
{
    set_metric(1);
    ASSERT_EQ(open_tileshingle_file(), 1);
    close_tileshingle_file();
    msgbox_script::expect(IDOK, "Detail File Doesn't Exist.");
    opn_detail();
    cls_detail();
    const std::string t = bytes_of("SHINGLES.M98");
    const std::string d = bytes_of("DETAIL.M72");
    struct Case {
        const std::string* file;
        std::size_t offset;
        double expected;
    };
    // Lengths are multiplied, so 0.3 m becomes 0.3 * 3.28084 = 0.984252 ft. A cost per length is
    // divided instead: 1.0 per metre is 1.0 / 3.28084, about 0.3048 per foot.
    const Case cases[] = {
        {&t, 35, 39.37008},         // tile width 1 m, inches
        {&t, 43, 19.68504},         // exposure 0.5 m
        {&t, 51, 19.68504},         // step 0.5 m
        {&d, 37, 3.28084},          // detail length 1 m, feet
        {&d, 45, 0.984252},         // detail width 0.3 m
        {&d, 63, 0.3047999902464},  // 1.0 per metre, stored per foot
    };
    for (const Case& c : cases)
        EXPECT_NEAR(raw_f64(*c.file, c.offset), c.expected, 1e-5) << c.offset;
    EXPECT_EQ(raw_f64(t, 77), 1.0);  // a tile's cost is per piece: not converted
}
