// The Roof Calculator opened from the Help menu of the running program,
// its choices kept in the settings file when the program ends.
#include <string>

#include "estimating/calculator.h"
#include "model/settings.h"
#include "platform/dialog.h"
#include "tests/app/shell_fixture.h"

namespace {

using RoofCalculator = ShellTest;

TEST_F(RoofCalculator, FromTheMenuWithItsAnswersAndSavedChoices)
{
    start();
    // Both handlers are queued before Alt+H is pressed, because the menu and the dialog it opens
    // run inside that key press.
    drv.expect_menu([](test::MenuModal& m) { m.choose(10400); });
    drv.expect_dialog("Roof Calculator", [](test::DialogModal& d) {
        d.check(CALC_FROM_METERS);
        d.check(CALC_TO_FEET_INCHES);
        d.set_text(CALC_FROM, "10");
        // 10 m is 32.808 ft, and 0.808 ft is 9.7 inches, rounded to 10.
        EXPECT_EQ(d.text(CALC_ANSWER), "32' 10\"");
        d.check(CALC_CHECK_RISE);
        d.check(CALC_CHECK_RISE + 1);
        d.check(CALC_DEGREES);
        d.set_text(CALC_RISE, "1");
        d.set_text(CALC_RUN, "1");
        EXPECT_EQ(d.text(CALC_SLOPE), "45");
        d.select(CALC_SLOPE_FROM_UNIT, "Degrees");
        d.select(CALC_SLOPE_TO_UNIT, "Percent");
        d.set_text(CALC_SLOPE_FROM, "45");
        // A slope of 45 degrees rises as far as it runs, which is 100 percent.
        EXPECT_EQ(d.text(CALC_SLOPE_TO), "100");
        d.ok();
    });
    drv.key('H', test::Alt);
    EXPECT_EQ(drv.pending(), 0u);
    // Closing the main window ends the program and writes the choices, so the settings file is
    // read after this and the pump. The empty default makes a missing key fail the comparison.
    SendMessageA(main, WM_CLOSE, 0, 0);
    drv.pump();
    std::string text;
    ini_get_string(INI_SECTION, "calculator", "", 16, text);
    EXPECT_EQ(text, "221100012");
}

}  // namespace
