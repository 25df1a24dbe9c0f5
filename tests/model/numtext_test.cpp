/*
 * Exercises the conversions between numbers and text: plain numbers, fractions, lengths, scales,
 * slopes and unit labels. Most tests walk a local table of inputs and expected results. Where the
 * result depends on the unit system, the table has an imperial and a metric column and is run once
 * for each. The unit system, the default length type and the C locale are process-wide, so a test
 * that changes one must set it back before it ends.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include "model/numtext.h"
#include "model/settings.h"
#include "model/units.h"
#include "platform/user.h"

namespace {

// Runs a test body in one unit system and restores imperial afterwards.
struct UnitSystem {
    explicit UnitSystem(int metric) { set_metric(metric); }
    // Goes back to 0 rather than to the earlier value, so an inner instance would switch an outer
    // metric one to imperial.
    ~UnitSystem() { set_metric(0); }
};

}  // namespace

TEST(NumText, FormatNumber)
{
    // Trailing zeros go only after the decimal point: 3.0 gives "3" but 1200 stays whole. -0.001
    // rounds to zero at two decimals yet keeps its sign, and max_chars 5 leaves "10000" of the 301
    // digits of 1e300.
    struct Case {
        double value;
        int max_chars, decimals;
        const char* text;
    } cases[] = {
        {2.5, 20, 4, "2.5"},     {3.0, 20, 4, "3"},        {-0.001, 20, 2, "-0"},  {100.0, 20, 0, "100"},
        {0.5, 20, 3, "0.5"},     {12.3456, 4, 4, "12.3"}, {0.0, 20, 4, "0"},      {1200.0, 20, 2, "1200"},
        {-12.5, 20, 1, "-12.5"}, {0.125, 20, -1, "0"},    {1e300, 5, 4, "10000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format_number(c.value, c.max_chars, c.decimals), c.text) << c.value << " " << c.decimals;
        char buffer[80];
        // The buffer overload must give the same text as the string one; 80 bytes is ample for the
        // largest max_chars, 20.
        format_number(c.value, buffer, c.max_chars, c.decimals);
        EXPECT_STREQ(buffer, c.text);
    }
}

TEST(NumText, RoundDecimals)
{
    // Halves round away from zero, so -2.5 becomes -3, and negative decimals leave the value as it
    // is. With 4 decimals 6875493.54156 scales to 68754935415.6, past the 32-bit limit of
    // 2147483647.
    struct Case {
        double value;
        int decimals;
        double expected;
    } cases[] = {
        {1.2345, 2, 1.23}, {-1.255, 1, -1.3}, {2.5, 0, 3}, {-2.5, 0, -3}, {1.23456, -1, 1.23456},
        // Far beyond the 32-bit integers once scaled: still rounded, not held.
        {6875493.54156, 4, 6875493.5416}, {-9999999999.0, 4, -9999999999.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(round_decimals(c.value, c.decimals), c.expected) << c.value << " " << c.decimals;
}

TEST(NumText, NumbersIgnoreTheUserLocale)
{
    // A locale with a decimal comma must not change file or dialog numbers.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the string it returned.
    std::string saved = old ? old : "C";
    bool switched = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    // Under a decimal comma a locale-bound parser would stop at the point and return 1.
    EXPECT_DOUBLE_EQ(c_atof("1.5"), 1.5);
    EXPECT_EQ(c_fixed(1.23456, 4), "1.2346");
    EXPECT_EQ(format_number(2.5, 20, 2), "2.5");
    // Restored before the skip, which returns from the test at once. The checks above have run
    // either way.
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!switched)
        GTEST_SKIP() << "no locale with a decimal comma installed";
}

TEST(NumText, LeadingNumbers)
{
    // Reading stops at the first character that does not fit: "1e" has no exponent digits and
    // gives 1, while "+-1" gives 0. Too large a number becomes infinity, which is why the values
    // are compared with plain equality.
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"12", 12},      {"  -3.5x", -3.5}, {"+.5", 0.5}, {"1e2", 100}, {"1e", 1}, {"abc", 0},
        {"", 0},         {"-", 0},          {"5.", 5},    {"+-1", 0},   {"1e999", INFINITY},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c_atof(c.text), c.value) << c.text;
    EXPECT_EQ(c_atoi(" -42z"), -42);
    EXPECT_EQ(c_atoi("x"), 0);
}

TEST(NumText, FractionsAndSlash)
{
    EXPECT_EQ(find_slash("3/4"), 1);
    EXPECT_EQ(find_slash("34"), -1);
    EXPECT_DOUBLE_EQ(parse_fraction("3/4"), 0.75);
    EXPECT_DOUBLE_EQ(parse_fraction("7"), 7.0);
    // A zero divisor gives 0, not infinity. In the next case the second slash ends the divisor, so
    // the result is 1/2 and not 1/6.
    EXPECT_DOUBLE_EQ(parse_fraction("1/0"), 0.0);
    EXPECT_DOUBLE_EQ(parse_fraction("1/2/3"), 0.5);
    EXPECT_DOUBLE_EQ(parse_fraction("x/2"), 0.0);
}

TEST(NumText, ParseLengthImperialAndMetric)
{
    // A bare number passes unchanged in both systems; a unit turns it into feet or metres. The
    // sign of the feet covers unsigned inches, even for -0, so "-5'6" is -5.5, but "10'-6"
    // subtracts and gives 9.5. Inches after "ft" are ignored. "1/0" keeps the 1, unlike
    // parse_fraction.
    struct Case {
        const char* text;
        double imperial, metric;
    } cases[] = {
        {"12", 12, 12},
        {"12.5", 12.5, 12.5},
        {"3/4", 0.75, 0.75},
        {"12'", 12, 12 * M_PER_FT},
        {"12' 6", 12.5, 12.5 * M_PER_FT},
        {"12'6in", 12.5, 12.5 * M_PER_FT},
        {"5'6in", 5.5, 5.5 * M_PER_FT},
        {"-0' 6", -0.5, -0.5 * M_PER_FT},
        {"-0'6", -0.5, -0.5 * M_PER_FT},
        {"10'-6", 9.5, 9.5 * M_PER_FT},
        {"-5'6", -5.5, -5.5 * M_PER_FT},
        {"6in", 0.5, 0.5 * M_PER_FT},
        {"6i", 0.5, 0.5 * M_PER_FT},
        {"6\"", 0.5, 0.5 * M_PER_FT},
        {"12f", 12, 12 * M_PER_FT},
        {"12ft 6in", 12, 12 * M_PER_FT},
        {"2m", 6.56168, 2},
        {"2.5M", 2.5 * FT_PER_M, 2.5},
        {"250cm", 2.5 * FT_PER_M, 2.5},
        {"2500mm", 2.5 * FT_PER_M, 2.5},
        {"2500MM", 2.5 * FT_PER_M, 2.5},
        {"1/0", 1, 1},
        {"6in/2", 0.25, 0.5 * M_PER_FT / 2},
        {"abc", 0, 0},
        {"m", 0, 0},
    };
    for (int metric : {0, 1}) {
        // Created inside the loop, so each pass ends by going back to imperial.
        UnitSystem units(metric);
        for (const Case& c : cases)
            EXPECT_NEAR(parse_length(c.text), metric ? c.metric : c.imperial, 1e-9)
                << c.text << (metric ? " metric" : " imperial");
    }
}

TEST(NumText, ParseScaleRatio)
{
    // Imperial gives inches per foot, 12/96 = 0.125 for "1:96"; metric gives the right-hand number
    // itself. A zero on either side gives 0, and text without a colon is read as a number or
    // fraction.
    struct Case {
        const char* text;
        double imperial, metric;
    } cases[] = {
        {"1:96", 0.125, 96}, {"0:5", 0, 0}, {"1:0", 0, 0}, {"0.25", 0.25, 0.25}, {"1/8", 0.125, 0.125},
        {"1:50", 0.24, 50},
    };
    for (int metric : {0, 1}) {
        UnitSystem units(metric);
        for (const Case& c : cases)
            EXPECT_NEAR(parse_scale_ratio(c.text), metric ? c.metric : c.imperial, 1e-12) << c.text;
    }
}

TEST(NumText, ParseSlopeSuffix)
{
    // Suffixed slopes become rise in 12 in imperial and degrees in metric: "100%" is 12 or 45. 90
    // degrees has no finite rise, so imperial gives 0 while metric keeps 90. A number without a
    // suffix is not converted.
    struct Case {
        const char* text;
        double imperial, metric;
    } cases[] = {
        {"45d", 12, 45},  {"100%", 12, 45}, {"100p", 12, 45}, {"90d", 0, 90},  {"6", 6, 6},
        {"12\"", 12, 45}, {"12i", 12, 45},  {"-5%", 0, 0},    {"1/2D", 12 * std::tan(0.5 * M_PI / 180), 0.5},
    };
    for (int metric : {0, 1}) {
        UnitSystem units(metric);
        for (const Case& c : cases)
            EXPECT_NEAR(parse_slope_suffix(c.text), metric ? c.metric : c.imperial, 1e-9) << c.text;
    }
}

TEST(NumText, ConvertSlope)
{
    // Negative slopes, and 90 degrees turned into a rise, are refused with 0. A source unit
    // outside the known ones, here 7, counts as rise in 12.
    struct Case {
        double value;
        int from, to;
        int ok;
        double result;
    } cases[] = {
        {45, SLOPE_DEGREES, SLOPE_RISE12, 1, 12},       {45, SLOPE_DEGREES, SLOPE_PERCENT, 1, 100},
        {30, SLOPE_DEGREES, SLOPE_DEGREES, 1, 30},      {90, SLOPE_DEGREES, SLOPE_RISE12, 0, 0},
        {-1, SLOPE_DEGREES, SLOPE_RISE12, 0, 0},        {100, SLOPE_PERCENT, SLOPE_DEGREES, 1, 45},
        {50, SLOPE_PERCENT, SLOPE_RISE12, 1, 6},        {-1, SLOPE_PERCENT, SLOPE_RISE12, 0, 0},
        {6, SLOPE_RISE12, SLOPE_PERCENT, 1, 50},        {12, SLOPE_RISE12, SLOPE_DEGREES, 1, 45},
        {12, 7, SLOPE_RISE12, 1, 12},                   {-0.5, SLOPE_RISE12, SLOPE_DEGREES, 0, 0},
    };
    for (const Case& c : cases) {
        // Starts at a value no case expects, so a refused conversion must really store 0.
        double result = -99;
        EXPECT_EQ(convert_slope(c.value, c.from, &result, c.to), c.ok) << c.value << " " << c.from;
        EXPECT_NEAR(result, c.result, 1e-9) << c.value << " " << c.from << "->" << c.to;
    }
}

TEST(NumText, FormatLength)
{
    // Inches are rounded whole and carried: 11.99 ft is 11' 11.88", which becomes 12' 0". A
    // negative length shows the sign on both parts unless the inches are 0, and type 9 falls back
    // to feet and inches.
    struct Case {
        double feet;
        int type;
        const char* text;
    } cases[] = {
        {12.5, DU_FEET_INCHES, "12' 6\""},  {-1.0, DU_FEET_INCHES, "-1' 0\""}, {0.04, DU_FEET_INCHES, "0' 0\""},
        {-1.5, DU_FEET_INCHES, "-1' -6\""}, {11.99, DU_FEET_INCHES, "12' 0\""}, {12.5, 9, "12' 6\""},
        {12.5, DU_DECIMAL_FEET, "12.50 ft"}, {10.0, DU_METRES, "3.048 m"},     {10.0, DU_CENTIMETRES, "304.8 cm"},
        {10.0, DU_MILLIMETRES, "3048 mm"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(format_length(c.feet, c.type), c.text) << c.feet << " type " << c.type;

    program_settings().dimen_unittype = DU_DECIMAL_FEET;
    // Without a type argument the length follows the setting made above.
    EXPECT_EQ(format_length(2.0), "2.00 ft");
    program_settings().dimen_unittype = DU_FEET_INCHES;
}

TEST(NumText, UnitLabels)
{
    struct Case {
        int type;
        const char* imperial;
        const char* metric;
    } cases[] = {
        {UT_NUMBER, "", ""},           {UT_SCALE, "in/ft", "1:n"},      {UT_SLOPE, "in 12", "deg"},
        {UT_ANGLE, "deg", "deg"},      {UT_FEET, "ft", "m"},            {UT_INCHES_M, "in", "m"},
        {UT_INCHES_MM, "in", "mm"},    {UT_THOUSANDTHS, "in/1000", "mm"}, {UT_ONCENTRE, "in o.c.", "m o.c."},
        {UT_AREA, "sqr ft", "sqr m"},  {UT_AREA100, "100 sqr ft", "100 sqr m"}, {UT_PER_FOOT, "", ""},
        {15, "", ""},                  {-1, "", ""},
    };
    for (int metric : {0, 1}) {
        UnitSystem units(metric);
        for (const Case& c : cases) {
            // The call is given no size. The longest label, "100 sqr ft", takes 11 bytes with its
            // terminator.
            char buffer[12];
            get_unit_label(c.type, buffer);
            EXPECT_STREQ(buffer, metric ? c.metric : c.imperial) << c.type;
        }
    }
}

TEST(NumText, UnitLabelOfAWindow)
{
    // A dialog's unit label, a text window beside its edit field.
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "UnitLabel";
    RegisterClassA(&wc);
    // Starts with a text that no label uses, so a call that changes nothing is noticed.
    HWND label = CreateWindowExA(0, "UnitLabel", "old", WS_POPUP, 0, 0, 60, 16, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(label, nullptr);
    char text[32];
    for (int metric : {0, 1}) {
        UnitSystem units(metric);
        set_unit_label(label, UT_FEET);
        GetWindowTextA(label, text, sizeof text);
        EXPECT_STREQ(text, metric ? "m" : "ft");
    }
    // The window still shows "m" from the metric pass, so the empty text must come from this call.
    set_unit_label(label, UT_NUMBER);  // no label: the old one goes
    GetWindowTextA(label, text, sizeof text);
    EXPECT_STREQ(text, "");
    DestroyWindow(label);
}
