// Length text in every unit and rounding setting, and the quantity lists.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "model/lengthtext.h"
#include "estimating/quantities.h"
#include "model/settings.h"
#include "model/units.h"

namespace {

// Lets each test change the global settings freely: the whole record is copied before and put back
// after. The metric switch is set by its own call, so it is reset separately.
class LengthText : public ::testing::Test {
protected:
    void SetUp() override { saved_ = program_settings(); }
    void TearDown() override
    {
        program_settings() = saved_;
        set_metric(0);
    }
    void use(int metric, int units, int round, int prec, int fractions)
    {
        set_metric(metric);
        PROGRAM_SETTINGS& s = program_settings();
        s.panellength_units = units;
        s.panellength_round = round;
        s.panellength_prec = prec;
        s.panellength_inchfractions = fractions;
    }
    PROGRAM_SETTINGS saved_;
};

// One row of the table: the five settings in the order use takes them, the length in feet, and the
// expected text with its feet and inches. Inches-only rows still split the result into feet and
// inches, while decimal feet and metric rows leave the inches at 0.
struct Case {
    int metric, units, round, prec, fractions;
    double feet;
    const char* text;
    double feet_out, inches_out;
};

TEST_F(LengthText, TableOfUnitsRoundingsAndPrecisions)
{
    // Round 0 goes up and round 1 goes to the nearest step. 10.26 ft is 10 ft 3.12 in, so in half
    // inches it becomes 3.5 or 3.0. A slight excess is not rounded up: 12.504 ft is 12 ft 6.048 in
    // and stays at 6. Metric rows expect the rounded metric value turned back into feet, so 305 cm
    // gives about 10.0066 ft.
    const Case cases[] = {
        // Feet and inches, inch precision.
        {0, 0, 0, 1, 0, 12.55, "12'7\"", 12, 7},
        {0, 0, 1, 1, 0, 12.55, "12'7\"", 12, 7},
        {0, 0, 0, 1, 0, 12.504, "12'6\"", 12, 6},
        {0, 0, 1, 1, 0, 12.54, "12'6\"", 12, 6},
        {0, 0, 0, 7, 0, 12.55, "12'7\"", 12, 7},  // unknown precision acts as inch
        // Half inch.
        {0, 0, 0, 0, 0, 11.99, "12'0.0\"", 12, 0},
        {0, 0, 0, 0, 0, 10.26, "10'3.5\"", 10, 3.5},
        {0, 0, 1, 0, 0, 10.26, "10'3.0\"", 10, 3},
        {0, 0, 0, 0, 1, 10.26, "10'3 1/2\"", 10, 3.5},
        // Quarter and eighth inch.
        {0, 0, 0, 4, 0, 10.26, "10'3.25\"", 10, 3.25},
        {0, 0, 1, 4, 0, 10.26, "10'3.00\"", 10, 3},
        {0, 0, 0, 5, 1, 10.26, "10'3 1/8\"", 10, 3.125},
        {0, 0, 0, 5, 0, 10.26, "10'3.125\"", 10, 3.125},
        {0, 0, 1, 5, 0, 10.26, "10'3.125\"", 10, 3.125},
        // Half foot and foot.
        {0, 0, 0, 2, 0, 10.26, "10'6\"", 10, 6},
        {0, 0, 1, 2, 0, 10.26, "10'6\"", 10, 6},
        {0, 0, 1, 2, 0, 10.2, "10'0\"", 10, 0},
        {0, 0, 0, 2, 0, 10.6, "11'0\"", 11, 0},
        {0, 0, 0, 3, 0, 10.01, "11'", 11, 0},
        {0, 0, 1, 3, 0, 10.4, "10'", 10, 0},
        // Inches only.
        {0, 2, 0, 1, 0, 12.55, "151\"", 12, 7},
        {0, 2, 0, 0, 0, 10.26, "123.5\"", 10, 3.5},
        {0, 2, 0, 5, 1, 10.26, "123 1/8\"", 10, 3.125},
        {0, 2, 0, 3, 0, 10.01, "132\"", 11, 0},
        // Decimal feet.
        {0, 1, 0, 1, 0, 7.43, "7.5'", 7.5, 0},
        {0, 1, 0, 1, 0, 7.404, "7.4'", 7.4, 0},
        {0, 1, 1, 2, 0, 7.436, "7.44'", 7.44, 0},
        {0, 1, 0, 0, 0, 7.43, "8'", 8, 0},
        // Metric.
        {1, 1, 0, 2, 0, 10.0, "305 cm", 305 * 0.0328084, 0},
        {1, 1, 1, 2, 0, 10.0, "305 cm", 305 * 0.0328084, 0},
        {1, 1, 0, 3, 0, 10.0, "304.8 cm", 3.048 * 3.28084, 0},
        {1, 2, 0, 3, 0, 10.0, "3048 mm", 3.048 * 3.28084, 0},
        {1, 0, 0, 2, 0, 10.0, "3.05 m", 3.05 * 3.28084, 0},
        {1, 0, 0, 1, 0, 10.0, "3.1 m", 3.1 * 3.28084, 0},
        {1, 0, 1, 1, 0, 10.0, "3.0 m", 3.0 * 3.28084, 0},
        {1, 0, 0, 0, 0, 10.0, "3 m", 3 * 3.28084, 0},  // 3.048: within 0.05
        {1, 0, 0, 0, 0, 11.0, "4 m", 4 * 3.28084, 0},
        {1, 0, 1, 0, 0, 11.0, "3 m", 3 * 3.28084, 0},
    };
    for (const Case& c : cases) {
        use(c.metric, c.units, c.round, c.prec, c.fractions);
        // No row expects -1, so an output left unset fails the checks below.
        double f = -1, i = -1;
        std::string text = length_to_text(c.feet, f, i);
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(text, c.text);
        EXPECT_NEAR(f, c.feet_out, 1e-6);
        EXPECT_NEAR(i, c.inches_out, 1e-9);
        // The single-value form must equal feet plus inches over 12: 12 ft 7 in is 12.5833.
        EXPECT_NEAR(round_length_feet(c.feet), c.feet_out + c.inches_out / 12.0, 1e-6);
        // The rounding without the text: the same bits.
        double rf = -1, ri = -1;
        round_length(c.feet, rf, ri);
        // Comparing bytes is stricter than comparing values, as 0.0 and -0.0 would differ here.
        EXPECT_EQ(std::memcmp(&rf, &f, sizeof f), 0);
        EXPECT_EQ(std::memcmp(&ri, &i, sizeof i), 0);
    }
}

TEST_F(LengthText, RoundingHelpers)
{
    // With 0 a value goes up unless it exceeds a whole number by a trifle: 4.04 gives 4 but 4.06
    // gives 5. With 1 it goes to the nearest, and halves move away from zero, so -2.5 gives -3.
    double v = 4.04;
    round_length_value(v, 0);
    EXPECT_EQ(v, 4.0);
    v = 4.06;
    round_length_value(v, 0);
    EXPECT_EQ(v, 5.0);
    v = 2.5;
    round_length_value(v, 1);
    EXPECT_EQ(v, 3.0);
    v = -2.5;
    round_length_value(v, 1);
    EXPECT_EQ(v, -3.0);
    // Fractions come out in lowest terms, 0.75 as 3/4 and not 6/8, and a whole number has no
    // fraction.
    EXPECT_EQ(inches_fraction_text(3.125), "3 1/8\"");
    EXPECT_EQ(inches_fraction_text(7.75), "7 3/4\"");
    EXPECT_EQ(inches_fraction_text(12.0), "12\"");
}

TEST(QuantityLists, ItemsMergeAndSort)
{
    ItemList list;
    merge_items(list, ItemList{{5, 2.0, -1}, {5, 3.0, -1}});
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.front().quantity, 5.0);

    ItemList sorted;
    // The merged list runs from the highest item number down, whatever the order of the input.
    merge_items(sorted, ItemList{{3, 1, -1}, {7, 1, -1}, {5, 1, -1}});
    std::vector<int> ids;
    for (auto& n : sorted)
        ids.push_back(n.item);
    EXPECT_EQ(ids, (std::vector<int>{7, 5, 3}));

    ItemList angles;
    // 90 and 90.5 count as one angle, with quantity 1 + 2 = 3. 91 stays apart although it is also
    // half a degree from 90.5.
    merge_items(angles, ItemList{{4, 1, 90}, {4, 2, 90.5}, {4, 3, 91}});
    ASSERT_EQ(angles.size(), 2u);
    EXPECT_EQ(angles.front().angle, 91);  // higher angle first
    EXPECT_EQ(angles.back().quantity, 3.0);

    ItemList none;
    // A zero quantity, a negative item number and a negative quantity each keep an entry out of
    // the list.
    merge_items(none, ItemList{{6, 0.0, -1}, {-1, 4.0, -1}, {2, -1.0, -1}});
    EXPECT_TRUE(none.empty());
}

TEST(QuantityLists, DetailsMergeLengthAndPieces)
{
    // The values are material, length, pieces and angle. The entries at 120 and 120.4 join, giving
    // length 10 + 5 = 15 and pieces 1 + 0.5 = 1.5. The one at 90 stays separate though its
    // material is the same, and follows because higher angles come first within a material.
    DetailList list;
    merge_details(list, DetailList{{2, 10, 1, 120}, {2, 5, 0.5, 120.4}, {2, 3, 1, 90}, {8, 1, 1, 90}});
    ASSERT_EQ(list.size(), 3u);
    auto it = list.begin();
    EXPECT_EQ(it->material, 8);
    ++it;
    EXPECT_EQ(it->material, 2);
    EXPECT_EQ(it->length, 15);
    EXPECT_EQ(it->pieces, 1.5);
    ++it;
    EXPECT_EQ(it->angle, 90);
}

}  // namespace
