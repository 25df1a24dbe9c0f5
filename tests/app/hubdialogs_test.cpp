// The digitizer and plotter settings and the screen colours as a user sets
// them through the settings hub: the lists and their defaults, the line
// settings greyed for a parallel port, the tablet size table, the port
// clash warning, the keys as configparser reads them after exit; the
// colour sample's pixels, Default then Cancel, and the plan redrawn.
#include "app/settings/hubdialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/shell/digitizer.h"
#include "app/settings/settingsdlg.h"
#include "model/gdiobjects.h"
#include "model/recent.h"
#include "model/settings.h"
#include "model/units.h"
#include "output/plot/plotport.h"
#include "platform/gdi.h"
#include "tests/app/ini_readback.h"
#include "tests/app/shell_fixture.h"
#include "tests/support/plan_check.h"
#include "tests/support/temp_dir.h"

namespace {

using Names = std::vector<std::string>;

// Each test opens one settings dialog by way of the hub. The handler given to through_hub checks
// and works the controls while the dialog is open; the checks after it look at the settings in
// memory or at the file. A test that reads the file as left on exit finishes the shell itself and
// then sets main to nullptr.
class HubDialogs : public ShellTest {
protected:
    // The unit system outlives a test, so set_metric(1) would leak into the next one without this.
    // The base teardown is skipped when the test has already finished the shell, which it shows by
    // a null main.
    void TearDown() override
    {
        set_metric(0);
        if (main)
            ShellTest::TearDown();
    }
    // The inner dialog's handler is queued inside the hub's, just before the click that opens it.
    // That click runs the inner dialog modally, so the handler must close its dialog itself; only
    // then does IDOK close the hub, which returns 1. The pending count catches an expected dialog
    // or message box that never came up.
    void through_hub(int button, const char* dialog, std::function<void(test::DialogModal&)> handler)
    {
        drv.expect_dialog("SettingsDlg", [&](test::DialogModal& hub) {
            drv.expect_dialog(dialog, handler);
            hub.click(button);
            hub.click(IDOK);
        });
        EXPECT_EQ(open_settingsdlg(main), 1);
        EXPECT_EQ(drv.pending(), 0u);
    }
};

}  // namespace

TEST_F(HubDialogs, CommDialogShowsTheDefaultsOfAnEmptyFile)
{
    start();
    std::string stored;
    // Four is the length of "none", the fallback passed in, so each key is absent and the values
    // seen in the dialog below are its own defaults.
    for (const char* key : {"usedig", "digformat", "digheight", "digwidth", "digport", "plotport", "plotparity",
                            "plotwordlen", "plotstopbits", "singlepen", "hpgl_size"})
        EXPECT_EQ(ini_get_string(INI_SECTION, key, "none", 10, stored), 4) << key;  // a fresh file
    through_hub(160, "CommDlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.caption(), "Digitizer and Plotter Settings");
        EXPECT_FALSE(d.checked(100));
        EXPECT_EQ(d.items(101).size(), 12u);
        EXPECT_EQ(d.items(101)[0], "9 x 12");
        EXPECT_EQ(d.items(101)[d.selection(101)], "44 x 60");
        EXPECT_EQ(d.items(102), (Names{"GTCO or KURTA", "GP-9"}));
        EXPECT_EQ(d.selection(102), 0);
        EXPECT_EQ(d.items(103)[d.selection(103)], "COM1");
        EXPECT_EQ(d.items(104), (Names{"9600"}));
        EXPECT_EQ(d.selection(104), 0);
        EXPECT_EQ(d.items(108).size(), 11u);
        EXPECT_EQ(d.items(108)[d.selection(108)], "COM2");
        EXPECT_EQ(d.items(105)[d.selection(105)], "None");
        EXPECT_EQ(d.items(106)[d.selection(106)], "Eight");
        EXPECT_EQ(d.items(107)[d.selection(107)], "One");
        EXPECT_EQ(d.items(112)[d.selection(112)], "Large");
        EXPECT_FALSE(d.checked(109));
        EXPECT_EQ(GetFocus(), d.item(100));
        EXPECT_EQ(d.text(900), get_unit_label(UT_INCHES_MM));
        // A parallel port has no line settings.
        d.select(108, "LPT1");
        // Controls 104 to 107 are the speed, parity, word length and stop bits. Choosing COM3
        // afterwards must bring them back, so the greying has to follow every change of port.
        for (int id : {104, 105, 106, 107})
            EXPECT_FALSE(d.enabled(id)) << id;
        d.select(108, "COM3");
        for (int id : {104, 105, 106, 107})
            EXPECT_TRUE(d.enabled(id)) << id;
        d.click(IDCANCEL);
    });
    set_metric(1);
    through_hub(160, "CommDlg", [](test::DialogModal& d) {
        // The same table in whole millimetres: 9 x 25.4 = 228.6 gives 229 and 12 x 25.4 = 304.8
        // gives 305. The default stays the same entry, 44 x 60, as 1117.6 and 1524.
        EXPECT_EQ(d.items(101)[0], "229 x 305");
        EXPECT_EQ(d.items(101)[d.selection(101)], "1118 x 1524");
        d.click(IDCANCEL);
    });
    ini_get_string(INI_SECTION, "plotport", "none", 10, stored);
    EXPECT_EQ(stored, "none");  // Cancel writes nothing
}

TEST_F(HubDialogs, CommDialogStoresTheTenValuesAndWarnsOfAClash)
{
    start();
    // No tablet in the table is 13 high, so the dialog has to fall back to its default size. Both
    // keys are written before the dialog opens, since it takes its first selections from them.
    ini_put_int(INI_SECTION, "digheight", 13);
    ini_put_int(INI_SECTION, "plotport", 10);
    through_hub(160, "CommDlg", [&](test::DialogModal& d) {
        EXPECT_EQ(d.items(101)[d.selection(101)], "44 x 60");  // an unknown height
        EXPECT_FALSE(d.enabled(105));                          // LPT1
        d.check(100);
        d.select(102, "GP-9");
        d.select(103, "COM2");
        // The plotter port is chosen before lists 105 to 107, because they are greyed as long as
        // LPT1 is selected.
        d.select(108, "COM2");
        d.select(105, "Odd");
        d.select(106, "Seven");
        d.select(107, "Two");
        d.select(112, "Small");
        d.check(109);
        drv.expect_msgbox(IDOK, "WARNING: Both Digitizer and Plotter using COM2.");
        // The digitizer's port cannot be opened here.
        drv.expect_msgbox(IDOK, "");
        // Both message boxes are raised during this click, the clash warning first, so they had to
        // be queued before it.
        d.click(IDOK);
    });
    // The plotter's settings in memory are read again with the digitizer's.
    EXPECT_EQ(plotport_settings().plotport, 2);
    // Odd is held as 1 and, in the next line, Small as 0.
    EXPECT_EQ(plotport_settings().plotparity, 1);
    EXPECT_EQ(plotport_settings().hpgl_size, 0);

    // Cancel shows a clash already stored too.
    through_hub(160, "CommDlg", [&](test::DialogModal& d) {
        drv.expect_msgbox(IDOK, "WARNING: Both Digitizer and Plotter using COM2.");
        d.click(IDCANCEL);
    });

    // The shell is finished first so that Python reads the file as the program leaves it. Clearing
    // main then keeps TearDown from finishing it a second time.
    shelltest::finish(main);
    main = nullptr;
    std::map<std::string, std::string> v = configparser_section("VANTREL");
    // The one entry 44 x 60 fills two keys, and its height replaces the unknown 13. GP-9 is the
    // second entry of its list but is stored as 0, so digformat is not the list position.
    const std::map<std::string, std::string> expected = {
        {"usedig", "1"},   {"digformat", "0"},  {"digheight", "44"},  {"digwidth", "60"},
        {"digport", "2"},  {"plotport", "2"},   {"plotparity", "1"},  {"plotwordlen", "0"},
        {"plotstopbits", "1"}, {"singlepen", "1"}, {"hpgl_size", "0"},
    };
    // Indexing the map with a missing key yields an empty string, which matches none of these
    // values, so an unwritten key fails the check with its name shown.
    for (const auto& [key, value] : expected)
        EXPECT_EQ(v[key], value) << key;
}

// ---- Colors ----------------------------------------------------------------------------

namespace {

struct SampleBox {
    int L, R, T, B, h, M;
};
// Repeats the layout of the sample: 140 pixels wide, ending 10 short of the right edge, with a 10
// pixel margin above and below. In a client area 400 wide and 220 high, L is 250, R 390, M 320, T
// 10, B 210 and h 100. If the dialog's layout changes, this must change with it.
SampleBox sample_box(HWND dialog)
{
    RECT c{};
    GetClientRect(dialog, &c);
    SampleBox s{c.right - 150, c.right - 10, c.top + 10, c.bottom - 10, 0, 0};
    s.h = (s.B - s.T) / 2;
    s.M = (s.L + s.R) / 2;
    return s;
}
// Reads what is really painted in the client area. The DC is released before returning, as each
// GetDC needs its own release.
COLORREF pixel(HWND dialog, int x, int y)
{
    HDC dc = GetDC(dialog);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(dialog, dc);
    return c;
}

}  // namespace

TEST_F(HubDialogs, ColorsSampleShowsTheChosenColours)
{
    start();
    // A reference to the live settings, so the checks after each dialog see what it stored or left
    // alone.
    COLOR_SETTINGS& c = program_settings().colors;
    c = COLOR_SETTINGS{};
    c.polyback = 99;  // outside the colours: shown and stored as the default
    through_hub(150, "ColorsDlg", [&](test::DialogModal& d) {
        EXPECT_EQ(d.caption(), "Colors Settings");
        EXPECT_EQ(d.items(105).size(), 16u);
        EXPECT_EQ(d.items(105)[15], "Brown");
        // The selection is compared with the colour index directly, so the list order has to match
        // the CI_ numbering.
        EXPECT_EQ(d.selection(105), CI_WHITE);
        EXPECT_EQ(d.selection(110), CI_LIGHTGRAY);
        EXPECT_EQ(GetFocus(), d.item(105));
        // The eight lists get eight different colours, none of them the frame's black, so a part
        // painted from the wrong list shows up.
        d.select(105, "Yellow");
        d.select(104, "Magenta");
        d.select(102, "Cyan");
        d.select(108, "Brown");
        d.select(100, "Dark Blue");
        d.select(101, "Dark Red");
        d.select(106, "Red");
        d.select(107, "Blue");
        const HWND w = d.hwnd();
        const SampleBox s = sample_box(w);
        // Each point lies on one part of the sample. In the ridge's height the two M - L terms
        // cancel, leaving the middle of the lower half: with T 10, h 100 and B 210 that is (110 +
        // 210) / 2 = 160. The DXF and help lines start one and two thirds of the way down, at 76
        // and 143.
        struct Point {
            const char* what;
            int x, y;
            int colour;
        } points[] = {
            {"frame", s.L - 1, s.T + 3, CI_BLACK},
            {"background", s.L + 2, s.T + s.h, CI_YELLOW},
            {"low-area side", s.L + 5, s.T + 7, CI_CYAN},
            {"toggled-off top", s.M, s.T + 5, CI_BROWN},
            {"outline rectangle", s.M, s.T + 10, CI_DARKBLUE},
            {"detail rectangle", s.L + 5, s.B - 20, CI_MAGENTA},
            {"ridge", s.M, (s.T + s.h + s.M - s.L + s.B - (s.M - s.L)) / 2, CI_DARKBLUE},
            {"panel line", s.L + 10, s.T + s.h + 7, CI_DARKRED},
            {"DXF line start", s.L, (s.B + 2 * s.T) / 3, CI_RED},
            {"help line start", s.L, (s.T + 2 * s.B) / 3, CI_BLUE},
        };
        // The dialog is still open here, so the selections alone must have repainted the sample.
        for (const Point& p : points)
            EXPECT_EQ(pixel(w, p.x, p.y), colorindex_torgb(p.colour)) << p.what;
        // Default then Cancel: the lists go back, nothing is stored.
        d.click(132);
        EXPECT_EQ(d.selection(105), CI_WHITE);
        EXPECT_EQ(d.selection(104), CI_RED);
        // The background pixel shows that Default repaints the sample as well as resetting the
        // lists.
        EXPECT_EQ(pixel(w, s.L + 2, s.T + s.h), colorindex_torgb(CI_WHITE));
        d.click(IDCANCEL);
    });
    EXPECT_EQ(c.screen, CI_WHITE);
    // The out-of-range value survives Cancel: the default shown in its place is written only by
    // OK, as the last check of this test confirms without list 110 being touched.
    EXPECT_EQ(c.polyback, 99);

    through_hub(150, "ColorsDlg", [&](test::DialogModal& d) {
        d.select(105, "Black");
        d.select(103, "Black");
        d.click(IDOK);
    });
    EXPECT_EQ(c.screen, CI_BLACK);
    EXPECT_EQ(c.letter, CI_BLACK);
    EXPECT_EQ(c.polyback, CI_LIGHTGRAY);
}

// ---- Interface Settings ------------------------------------------------------------------

TEST_F(HubDialogs, InterfaceSheetStoresItsPages)
{
    start();
    PROGRAM_SETTINGS& s = program_settings();
    s.max_pp = 9;
    for (int i = 0; i < 9; ++i)
        s.recent_projects[static_cast<std::size_t>(i)] = "/jobs/P" + std::to_string(i + 1);
    // Puts the nine paths into the menu, so that their removal can be seen after the limit drops
    // to 3.
    sync_recent_menu();
    // Beyond the choices offered: the sheet shows 6 and OK stores 6. The template name set next is
    // not in its list either, so "None" is shown and the name is cleared.
    s.export_precision = 25;
    s.postaddroof_drawingtemplate = "GONE";
    s.line_thickness = 1;
    s.hilite_thickness = 3;
    // Kept to tell whether the pens were made anew: the handle must survive a change of highlight
    // and differ after a change of line width.
    const HPEN pen_before = line_pen(CI_BLACK);
    through_hub(122, "Interface Settings", [&](test::DialogModal& d) {
        EXPECT_EQ(d.page_index(), 0);
        EXPECT_EQ(d.text(600), "Anytown Roofing");
        EXPECT_EQ(GetFocus(), d.item(600));
        EXPECT_EQ(d.items(300), (Names{"", ".0", ".00", ".000", ".0000"}));
        EXPECT_EQ(d.selection(300), 4);
        EXPECT_EQ(d.text(301), get_unit_label(UT_FEET));
        EXPECT_EQ(d.items(111).size(), 10u);
        // The surrounding blanks are trimmed from both texts, and the logo path is also put in
        // upper case.
        d.set_text(600, "  Acme Roofs  ");
        d.set_text(601, " c:/logos/acme.bmp ");
        d.select(111, "3");
        d.show_page(1);
        EXPECT_EQ(d.items(103).size(), 10u);
        // The list counts from 1 and positions from 0, so thickness 3 is position 2.
        EXPECT_EQ(d.selection(151), 2);
        d.select(151, "5");  // the highlight alone keeps the pens
        d.show_page(2);
        EXPECT_EQ(d.items(115)[d.selection(115)], "6");
        EXPECT_EQ(d.items(107)[d.selection(107)], "None (use current drawing options)");
        EXPECT_TRUE(d.checked(105));  // "import_ignoretext" 0: text imported
        d.check(105, false);
        d.click(IDOK);
    });
    EXPECT_EQ(s.cmpnyname, "Acme Roofs");
    EXPECT_EQ(s.companylogo, "C:/LOGOS/ACME.BMP");
    EXPECT_EQ(s.max_pp, 3);
    EXPECT_EQ(s.recent_projects[2], "/jobs/P3");
    // With the limit at 3, entries 0 to 2 stay and the rest are emptied. The menu must agree:
    // GetMenuStringA returns 0 for an item that no longer exists.
    for (int i = 3; i < 9; ++i)
        EXPECT_TRUE(s.recent_projects[static_cast<std::size_t>(i)].empty()) << i;
    char text[64] = {};
    EXPECT_GT(GetMenuStringA(GetMenu(main), ID_RECENT_FIRST + 2, text, sizeof text, MF_BYCOMMAND), 0);
    EXPECT_EQ(GetMenuStringA(GetMenu(main), ID_RECENT_FIRST + 3, text, sizeof text, MF_BYCOMMAND), 0);
    EXPECT_EQ(s.hilite_thickness, 5);
    EXPECT_EQ(line_pen(CI_BLACK), pen_before);
    EXPECT_EQ(s.export_precision, 6);
    EXPECT_EQ(s.postaddroof_drawingtemplate, "");
    // The box is the inverse of the setting, so clearing it stores 1.
    EXPECT_EQ(s.import_ignoretext, 1);

    // The line width makes the pens anew; a page never shown changes nothing.
    s.export_precision = 3;
    s.auto_importdxf = 0;
    through_hub(122, "Interface Settings", [&](test::DialogModal& d) {
        // Page 2 is not brought up this time, so OK must leave the two values set above as they
        // are.
        d.show_page(1);
        d.select(103, "4");
        d.click(IDOK);
    });
    EXPECT_EQ(s.line_thickness, 4);
    EXPECT_NE(line_pen(CI_BLACK), pen_before);
    EXPECT_EQ(s.export_precision, 3);
    EXPECT_EQ(s.auto_importdxf, 0);

    // Cancel keeps everything.
    through_hub(122, "Interface Settings", [&](test::DialogModal& d) {
        d.set_text(600, "Other");
        d.click(IDCANCEL);
    });
    EXPECT_EQ(s.cmpnyname, "Acme Roofs");

    shelltest::finish(main);
    main = nullptr;
    std::map<std::string, std::string> v = configparser_section("VANTREL");
    EXPECT_EQ(v["cmpnyname"], "Acme Roofs");
    EXPECT_EQ(v["companylogo"], "C:/LOGOS/ACME.BMP");
    EXPECT_EQ(v["max_pp"], "3");
    EXPECT_EQ(v["line_thickness"], "4");
    EXPECT_EQ(v["hilite_thickness"], "5");
    EXPECT_EQ(v["export_precision"], "3");
    EXPECT_EQ(v["postaddroof_drawingtemplate"], "");
}

TEST_F(HubDialogs, ColorsAndInterfaceOkRedrawThePlan)
{
    start();
    TempDir dir;
    open_new_project(dir.path().string() + "/");
    // Starts from white, so the dark blue found below can only come from the dialog.
    program_settings().colors.screen = CI_WHITE;
    through_hub(150, "ColorsDlg", [&](test::DialogModal& d) {
        d.select(105, "Dark Blue");
        d.click(IDOK);
    });
    const std::vector<std::uint32_t> pixels = plancheck::plan_pixels();
    ASSERT_FALSE(pixels.empty());
    const int width = plancheck::plan_width();
    // Half the pixel count is the start of the middle row when the height is even, and half a
    // width more is its centre: for 100 x 80, 4000 + 50 is row 40, column 50.
    const std::size_t middle = pixels.size() / 2 + static_cast<std::size_t>(width / 2);
    // The mask drops the top byte, which is no part of the colour.
    EXPECT_EQ(pixels[middle] & 0xFFFFFFu, 0x000080u);  // the new background (0xRRGGBB)
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
    through_hub(122, "Interface Settings", [&](test::DialogModal& d) {
        d.show_page(1);
        d.select(103, "3");
        d.click(IDOK);
    });
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}
