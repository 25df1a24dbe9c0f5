// The Roof Calculator: its length converter, triangle and slope converter
// as a user types into them, and the choices it keeps.
#include <gtest/gtest.h>

#include <string>

#include "estimating/calculator.h"
#include "model/settings.h"
#include "model/units.h"
#include "platform/dialog.h"
#include "tests/support/driver.h"

namespace {

// Types into the calculator dialog through the test driver and compares the answers it shows. The
// dialog's choices live in program_settings().calculator, which has a text form of nine digits;
// SetUp loads a fixed one, so no test depends on what another left there. with_calculator queues
// the handler that acts as the user, then runs the dialog, which the handler confirms. The last
// test calls the feet and inches formatter directly, without a dialog.
class Calculator : public ::testing::Test {
protected:
    void SetUp() override
    {
        set_metric(0);
        // The third to sixth digits are the check boxes for rise, run, slope and distance, so 1100
        // opens with rise and run checked. The seventh is 1 for in 12 and 0 for degrees; the last
        // two are the slope converter's units.
        calculator_from_text("001100120", program_settings().calculator);
    }
    // The metric setting outlives a test, so the one that turns it on must not leave it on for
    // others.
    void TearDown() override { set_metric(0); }
    // Opens the calculator, lets f act on it, and confirms it.
    template <class F>
    void with_calculator(F f)
    {
        // The handler has to be registered first, because run_calcdlg does not return until the
        // dialog is closed.
        drv.expect_dialog("CalcDlg", [&](test::DialogModal& d) {
            f(d);
            d.click(IDOK);
        });
        EXPECT_EQ(run_calcdlg(nullptr), 1);
    }
    static std::string saved()
    {
        char text[16] = {};
        calculator_to_text(program_settings().calculator, text);
        return text;
    }
    test::Driver& drv = test::driver();
};

TEST_F(Calculator, ConvertsLengths)
{
    // Feet and inches round to the whole inch: 11.99 ft is 143.88 in, shown as 12', and 0.04 ft is
    // 0.48 in, shown as 0. The metre answer is 10 / 3.28084 to nine digits; an exact 0.3048 would
    // give another text.
    struct Case {
        const char* typed;
        int from, to;
        const char* answer;
    } cases[] = {
        {"10", CALC_FROM_METERS, CALC_TO_FEET_INCHES, "32' 10\""},
        {"11.99", CALC_FROM_FEET, CALC_TO_FEET_INCHES, "12'"},
        {"0.04", CALC_FROM_FEET, CALC_TO_FEET_INCHES, "0"},
        {"6", CALC_FROM_INCHES, CALC_TO_FEET_INCHES, "6\""},
        {"18", CALC_FROM_INCHES, CALC_TO_FEET, "1.5'"},
        {"2.5", CALC_FROM_FEET, CALC_TO_INCHES, "30\""},
        {"10", CALC_FROM_FEET, CALC_TO_METERS, "3.04799990 m"},
        {"0", CALC_FROM_FEET, CALC_TO_METERS, "0"},
    };
    with_calculator([&](test::DialogModal& d) {
        EXPECT_EQ(d.text(CALC_ANSWER), "0");
        EXPECT_EQ(d.text(900), "ft");
        for (const Case& c : cases) {
            // All cases share one open dialog, so both units are set before the text is typed and
            // the answer is read only after all three.
            d.check(c.from);
            d.check(c.to);
            d.set_text(CALC_FROM, c.typed);
            EXPECT_EQ(d.text(CALC_ANSWER), c.answer) << c.typed;
        }
    });
}

TEST_F(Calculator, SolvesTheTriangleFromAnyTwoValues)
{
    // Rise 3 and distance 5 give run 4 and slope 12 * 3/4 = 9. A slope of 0 never reaches a rise
    // of 2, so the run is shown as 9999999999. Long answers are cut, not rounded: the square root
    // of 3, 1.7320508075..., appears as 1.73205080.
    struct Case {
        int first, second;  // the two boxes checked
        const char* first_value;
        const char* second_value;
        int unit;  // CALC_IN12 or CALC_DEGREES
        int out1, out2;
        const char* expected1;
        const char* expected2;
    } cases[] = {
        {CALC_RISE, CALC_RUN, "4", "12", CALC_IN12, CALC_SLOPE, CALC_DISTANCE, "4", "12.6491106"},
        {CALC_SLOPE, CALC_RUN, "6", "12", CALC_IN12, CALC_RISE, CALC_DISTANCE, "6", "13.4164078"},
        {CALC_RISE, CALC_RUN, "1", "1", CALC_DEGREES, CALC_SLOPE, CALC_DISTANCE, "45", "1.41421356"},
        {CALC_RUN, CALC_DISTANCE, "12", "12", CALC_IN12, CALC_RISE, CALC_SLOPE, "0", "0"},
        {CALC_RISE, CALC_DISTANCE, "3", "5", CALC_IN12, CALC_RUN, CALC_SLOPE, "4", "9"},
        {CALC_SLOPE, CALC_DISTANCE, "30", "2", CALC_DEGREES, CALC_RISE, CALC_RUN, "1", "1.73205080"},
        {CALC_RISE, CALC_SLOPE, "2", "0", CALC_IN12, CALC_RUN, CALC_DISTANCE, "9999999999", "2"},
        {CALC_RISE, CALC_RUN, "-3", "0", CALC_DEGREES, CALC_SLOPE, CALC_DISTANCE, "270", "3"},
        // A sloped distance shorter than the rise or run makes no triangle.
        {CALC_RISE, CALC_DISTANCE, "6", "5", CALC_IN12, CALC_RUN, CALC_SLOPE, "Undefined", "Undefined"},
        {CALC_RUN, CALC_DISTANCE, "6", "5", CALC_DEGREES, CALC_RISE, CALC_SLOPE, "Undefined", "Undefined"},
    };
    for (const Case& c : cases) {
        with_calculator([&](test::DialogModal& d) {
            // The boxes checked in the previous case were saved when it was confirmed. With two
            // checked the others are disabled, so all are cleared before this case's pair is
            // chosen.
            for (int id = CALC_CHECK_RISE; id <= CALC_CHECK_DISTANCE; ++id)
                d.check(id, false);
            // Relies on the check boxes' ids running in the same order as the value boxes' ids,
            // both starting at rise.
            d.check(CALC_CHECK_RISE + (c.first - CALC_RISE));
            d.check(CALC_CHECK_RISE + (c.second - CALC_RISE));
            // The unit comes after the two boxes, since CALC_IN12 is disabled while fewer than two
            // are checked.
            d.check(c.unit);
            d.set_text(c.first, c.first_value);
            d.set_text(c.second, c.second_value);
            EXPECT_EQ(d.text(c.out1), c.expected1) << c.first_value << " " << c.second_value;
            EXPECT_EQ(d.text(c.out2), c.expected2) << c.first_value << " " << c.second_value;
        });
    }
}

TEST_F(Calculator, AtMostTwoBoxesAndOnlyTheirValuesAreEditable)
{
    with_calculator([](test::DialogModal& d) {
        // The stored states: rise and run checked.
        EXPECT_TRUE(d.checked(CALC_CHECK_RISE));
        EXPECT_TRUE(d.checked(CALC_CHECK_RISE + 1));
        EXPECT_FALSE(d.enabled(CALC_CHECK_RISE + 2));
        EXPECT_FALSE(d.enabled(CALC_CHECK_DISTANCE));
        EXPECT_TRUE(d.enabled(CALC_IN12));
        // A computed value's box is read-only, while a checked one accepts typing.
        EXPECT_EQ(GetWindowLongA(d.item(CALC_SLOPE), GWL_STYLE) & ES_READONLY, ES_READONLY);
        EXPECT_EQ(GetWindowLongA(d.item(CALC_RISE), GWL_STYLE) & ES_READONLY, 0);
        // One box cleared: the others come back, nothing is editable.
        d.check(CALC_CHECK_RISE, false);
        EXPECT_TRUE(d.enabled(CALC_CHECK_DISTANCE));
        EXPECT_FALSE(d.enabled(CALC_IN12));
        EXPECT_EQ(GetWindowLongA(d.item(CALC_RUN), GWL_STYLE) & ES_READONLY, ES_READONLY);
        d.check(CALC_CHECK_DISTANCE);
        EXPECT_FALSE(d.enabled(CALC_CHECK_RISE));
    });
    // Rise was cleared and distance added, which leaves run and distance: 0101 in the order rise,
    // run, slope, distance.
    EXPECT_EQ(saved().substr(2, 4), "0101");
}

TEST_F(Calculator, ConvertsSlopes)
{
    // The units are list positions: 0 is in 12, 1 degrees, 2 percent. So 6 in 12 is 26.5651
    // degrees or 50 percent, and 45 degrees is 12 in 12. A vertical or negative slope has no
    // answer.
    struct Case {
        const char* typed;
        int from, to;
        const char* answer;
    } cases[] = {
        {"45", 1, 0, "12"},         {"90", 1, 0, "Undefined"}, {"6", 0, 1, "26.5651"},
        {"6", 0, 2, "50"},          {"-1", 0, 1, "Undefined"}, {"100", 2, 1, "45"},
        {"89.9999", 1, 0, "6875493.54"},  // far beyond the 32-bit integers before rounding
    };
    with_calculator([&](test::DialogModal& d) {
        EXPECT_EQ(d.text(CALC_SLOPE_FROM), "0");
        for (const Case& c : cases) {
            d.select(CALC_SLOPE_FROM_UNIT, c.from);
            d.select(CALC_SLOPE_TO_UNIT, c.to);
            d.set_text(CALC_SLOPE_FROM, c.typed);
            EXPECT_EQ(d.text(CALC_SLOPE_TO), c.answer) << c.typed;
        }
        // One Clear resets the length converter as well as the slope converter.
        d.click(CALC_CLEAR);
        EXPECT_EQ(d.text(CALC_SLOPE_FROM), "0");
        EXPECT_EQ(d.text(CALC_FROM), "0");
    });
}

TEST_F(Calculator, RemembersTheChoices)
{
    with_calculator([](test::DialogModal& d) {
        d.check(CALC_FROM_METERS);
        d.check(CALC_TO_FEET_INCHES);
        d.check(CALC_DEGREES);
        d.select(CALC_SLOPE_FROM_UNIT, "Degrees");
        d.select(CALC_SLOPE_TO_UNIT, "Percent");
    });
    // Metres and feet-inches are the two leading 2s, 1100 is the untouched rise and run, 0 is
    // degrees, and 1 and 2 are the slope units Degrees and Percent.
    EXPECT_EQ(saved(), "221100012");
    // Opened again on them.
    with_calculator([](test::DialogModal& d) {
        EXPECT_TRUE(d.checked(CALC_FROM_METERS));
        EXPECT_TRUE(d.checked(CALC_TO_FEET_INCHES));
        EXPECT_TRUE(d.checked(CALC_DEGREES));
        EXPECT_EQ(d.selection(CALC_SLOPE_TO_UNIT), 2);
        d.press(VK_ESCAPE);  // closing keeps them too
    });
}

TEST_F(Calculator, MetricLengthsAreShownInMetres)
{
    // Set before the dialog opens, so that it starts up in metres.
    set_metric(1);
    with_calculator([](test::DialogModal& d) {
        EXPECT_EQ(d.text(901), "m");
        d.check(CALC_IN12);
        d.set_text(CALC_RISE, "1");
        d.set_text(CALC_RUN, "2");
        // The slope is still per 12 in metric: 1/2 * 12 = 6.
        EXPECT_EQ(d.text(CALC_SLOPE), "6");
        EXPECT_EQ(d.text(CALC_DISTANCE), "2.23606797");
    });
}

// Inches that round up to 12 carry into the feet: 0.99 ft is 11.88 in, hence 1'. A part that is
// zero is left out, as in 6" and 3', and when both are zero a bare 0 remains.
TEST(CalculatorText, FeetAndInches)
{
    struct Case {
        double feet;
        const char* text;
    } cases[] = {
        {32.8084, "32' 10\""}, {11.99, "12'"}, {0.5, "6\""}, {3.0, "3'"}, {0.02, "0"}, {0.99, "1'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(feet_inches_text(c.feet), c.text) << c.feet;
}

}  // namespace
