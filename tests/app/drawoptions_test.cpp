// The display options and the drawing templates: the "dtinfo" texts, the
// built-in templates, a damaged count, the menu items, applying a
// template, the Drawing Options dialog as a user drives it, and the keys
// as another program reads them from the settings file.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/settings/drawdlg.h"
#include "planview/draw/drawoptions.h"
#include "model/settings.h"
#include "platform/controls.h"
#include "platform/menu.h"
#include "platform/msgbox.h"
#include "tests/app/shell_fixture.h"
#include "tests/app/ini_readback.h"

namespace {

using Names = std::vector<std::string>;
using KeyMap = std::map<std::string, std::string>;
// The settings section of the templates. Tests clear it on both sides, because an empty section is
// what brings up the five built-in templates.
constexpr const char* DT = "DRAWING TEMPLATES";


// Keeps the order of the list, so comparing the result checks the sequence as well as the names.
Names names_of(const DrawingTemplates& list)
{
    Names n;
    for (const DRAWING_TEMPLATE& t : list)
        n.push_back(t.name);
    return n;
}

// For tests that need the settings but no shell. Applying a template writes into the global
// program settings, so these are reset afterwards too.
class Templates : public ::testing::Test {
protected:
    void SetUp() override { ini_clear_section(DT); }
    void TearDown() override
    {
        ini_clear_section(DT);
        program_settings() = PROGRAM_SETTINGS{};
    }
};

// For tests that drive the dialog in a running shell. The section is cleared after the shell has
// gone down, so templates written during the test or at closing do not reach the next one.
class DrawOptions : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ini_clear_section(DT);
    }
    void TearDown() override
    {
        ShellTest::TearDown();
        ini_clear_section(DT);
    }
};

}  // namespace

// A text is one digit of coverage followed by one character per flag. In "4x0" the 4 is the
// coverage, the x leaves the first flag on and the 0 clears the second, so 13 of 14 remain. Each
// result is also written out and read again, which must change nothing.
TEST(DrawingTemplateInfo, TextsReadAndWriteInTheirOrder)
{
    struct Case {
        const char* text;
        int coverage;
        int flags_on;  // how many of the 14 flags are set
        int arrows;
    } cases[] = {
        {"3", 3, 14, 1},                 // a short text leaves the flags on
        {"9000000000000000", 0, 0, 0},   // a code out of range is Outline
        {"011111111111110", 0, 13, 0},   // the arrows come last in the text
        {"", 0, 14, 1},
        {"4x0", 4, 13, 1},               // only a '0' clears
    };
    for (const Case& c : cases) {
        DRAWING_TEMPLATE t;
        parse_drawingtemplate_info(c.text, t);
        int on = 0;
        for (int f : t.flags)
            on += f;
        EXPECT_EQ(t.coverage, c.coverage) << c.text;
        EXPECT_EQ(on, c.flags_on) << c.text;
        EXPECT_EQ(t.flags[DT_ARROWS], c.arrows) << c.text;
        DRAWING_TEMPLATE back;
        parse_drawingtemplate_info(drawingtemplate_info(t), back);
        EXPECT_EQ(back.flags, t.flags) << c.text;
        EXPECT_EQ(back.coverage, t.coverage) << c.text;
    }
    // A fresh template has its flags off, unlike one parsed from a short text. In the expected
    // text the 2 is the coverage, the help lines are the 11th flag and the arrows the 14th.
    DRAWING_TEMPLATE t;
    t.coverage = 2;
    t.flags[DT_ARROWS] = 1;
    t.flags[DT_HELPLINES] = 1;
    EXPECT_EQ(drawingtemplate_info(t), "200000000001001");
}

TEST_F(Templates, BuiltInsSortingAndADamagedCount)
{
    EXPECT_EQ(names_of(read_drawingtemplates()).size(), 5u);
    EXPECT_EQ(drawingtemplate_names(), (Names{"Background", "Details", "Edge Lengths", "Outline", "Panels"}));
    DrawingTemplates list = read_drawingtemplates();
    // Names are looked up without regard to case.
    const DRAWING_TEMPLATE* panels = find_drawingtemplate(list, "PANELS");
    ASSERT_TRUE(panels);
    EXPECT_EQ(drawingtemplate_info(*panels), "410000000000000");

    // A count of two thousand million reads only the keys there are, at once.
    ini_put_int(DT, "numdrawingtemplates", 2000000000);
    ini_put_string(DT, "dtname_0", "b");
    ini_put_string(DT, "dtinfo_0", "3");
    ini_put_string(DT, "dtname_7", "A");
    ini_put_string(DT, "dtname_07", "ignored");
    auto t0 = std::chrono::steady_clock::now();
    list = read_drawingtemplates();
    // The time limit is the real check here, as stepping through two thousand million numbers
    // would take far longer than a second.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
    EXPECT_EQ(names_of(list), (Names{"A", "b"}));  // each read goes in front
    EXPECT_EQ(list[1].coverage, 3);
    // Written back, the file holds the same list.
    write_drawingtemplates(list);
    EXPECT_EQ(names_of(read_drawingtemplates()), (Names{"b", "A"}));
    // A count below the numbers present bounds the reading.
    ini_put_int(DT, "numdrawingtemplates", 1);
    // A was first in the list and so was written as number 0, the one number that a count of 1
    // still covers.
    EXPECT_EQ(names_of(read_drawingtemplates()), (Names{"A"}));
    // Sorting ignores case; of equal names the later comes first.
    DrawingTemplates same{{"x", 1, {}}, {"B", 2, {}}, {"X", 3, {}}, {"a", 4, {}}};
    sort_drawingtemplates(same);
    EXPECT_EQ(names_of(same), (Names{"a", "B", "X", "x"}));
}

TEST_F(Templates, MenuItemsStopAtTheLastIdAndApplyingKeepsTheUnderlays)
{
    HMENU menu = CreatePopupMenu();
    int none = 0;
    // A count of 0 is treated like an empty section, so the menu offers the five built-ins.
    ini_put_int(DT, "numdrawingtemplates", 0);
    drawingtemplate_menuitems(menu, 200, 299, none);
    EXPECT_EQ(GetMenuItemCount(menu), 5);
    EXPECT_EQ(none, 0);
    DestroyMenu(menu);

    {
        // The block ends the batch before the menu reads the section.
        SettingsBatch batch;
        for (int i = 0; i < 150; ++i) {
            char key[32], name[32];
            std::snprintf(key, sizeof key, "dtname_%d", i);
            // Number 0 is named T149 and number 149 is T000. As each reading goes in front, T000
            // leads the list.
            std::snprintf(name, sizeof name, "T%03d", 149 - i);
            ini_put_string(DT, key, name);
        }
        ini_put_int(DT, "numdrawingtemplates", 150);
    }
    menu = CreatePopupMenu();
    drawingtemplate_menuitems(menu, 200, 299, none);
    // Ids 200 to 299 leave room for 100 items, so T100 to T149 get none and no id beyond the range
    // is handed out.
    ASSERT_EQ(GetMenuItemCount(menu), 100);
    char text[32];
    GetMenuStringA(menu, 200, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "T000");
    GetMenuStringA(menu, 299, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "T099");
    DestroyMenu(menu);

    ini_clear_section(DT);
    PROGRAM_SETTINGS& s = program_settings();
    // Start values differ from what the template sets, so the change in help lines and coverage is
    // visible, while the two underlays must stay at 0.
    s.draw_helplines = 0;
    s.show_importdxf = s.show_importplan = 0;
    s.draw_coverage = COVERAGE_GRID;
    // An empty or unknown name returns 0 and leaves the settings alone.
    EXPECT_EQ(apply_drawingtemplate(""), 0);
    EXPECT_EQ(apply_drawingtemplate("Nothing"), 0);
    EXPECT_EQ(s.draw_coverage, COVERAGE_GRID);
    EXPECT_EQ(apply_drawingtemplate("background"), 1);
    EXPECT_EQ(s.draw_helplines, 1);
    EXPECT_EQ(s.draw_coverage, COVERAGE_OUTLINE);
    EXPECT_EQ(s.show_importdxf, 0);
    EXPECT_EQ(s.show_importplan, 0);
    EXPECT_EQ(s.draw_polygonlengths, 0);
}

TEST_F(DrawOptions, DialogEnablesSavesTemplatesAndTheFileReadsBack)
{
    start();
    open_fake_project("/p/", "HOUSE");
    PROGRAM_SETTINGS& s = program_settings();
    s.draw_coverage = COVERAGE_LAYOUT;
    // Cancel: nothing changes but the built-ins are written.
    drv.expect_dialog("DrawDlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.caption(), "Drawing Options");
        EXPECT_EQ(d.items(150), (Names{"Background", "Details", "Edge Lengths", "Outline", "Panels"}));
        EXPECT_EQ(d.selection(150), -1);
        EXPECT_TRUE(d.checked(103));
        EXPECT_FALSE(d.enabled(450));  // no DXF underlay
        // Controls 100 to 104 choose the coverage: grid with lengths, grid, planes, layout,
        // outline. The details 130 to 132 are usable with the grid, but 135 stays disabled until
        // the layout is chosen again.
        d.click(102);                  // Planes
        for (int id : {135, 136, 130, 131, 132})
            EXPECT_FALSE(d.enabled(id)) << id;
        EXPECT_TRUE(d.enabled(116));
        d.click(101);  // Grid frees the details only
        for (int id : {130, 131, 132})
            EXPECT_TRUE(d.enabled(id)) << id;
        EXPECT_FALSE(d.enabled(135));
        EXPECT_FALSE(d.enabled(136));
        d.click(104);  // Outline
        EXPECT_FALSE(d.enabled(116));
        EXPECT_FALSE(d.enabled(134));
        d.click(103);
        EXPECT_TRUE(d.enabled(135));
        d.cancel();
    });
    EXPECT_EQ(run_drawdlg(main), 0);
    EXPECT_EQ(s.draw_coverage, COVERAGE_LAYOUT);
    int count = 0;
    EXPECT_EQ(ini_get_int(DT, "numdrawingtemplates", 0, count), 5);

    // Selecting a template shows it; "details" overwrites "Details" and
    // keeps its name; OK stores the options.
    drv.expect_dialog("DrawDlg", [this](test::DialogModal& d) {
        d.select(150, "Panels");
        EXPECT_TRUE(d.checked(100));
        EXPECT_FALSE(d.checked(134));
        EXPECT_TRUE(d.checked(113));
        d.check(115, true);   // help lines
        d.check(133, true);   // the plan underlay
        // The inner dialog and the message box are scripted just before the click on 151 that
        // opens them, from inside the outer dialog's own script.
        drv.expect_dialog("DrawingTemplateDlg", [](test::DialogModal& t) {
            EXPECT_EQ(t.caption(), "Save As Drawing Template");
            EXPECT_EQ(t.items(100).size(), 5u);
            t.set_text(100, "details");
            t.click(IDOK);
        });
        drv.expect_msgbox(IDOK, "About to overwrite Details drawing template.");
        d.click(151);
        // Saved from the same check boxes as Details, so both templates must end up with the same
        // text.
        drv.expect_dialog("DrawingTemplateDlg", [](test::DialogModal& t) {
            t.set_text(100, "Mine");
            t.click(IDOK);
        });
        d.click(151);
        EXPECT_EQ(d.items(150).size(), 6u);
        d.select(150, "Outline");
        // Cancelling the question keeps all six templates; the same click answered with OK removes
        // Outline.
        drv.expect_msgbox(IDCANCEL, "About to delete Outline drawing template.");
        d.click(152);
        EXPECT_EQ(d.items(150).size(), 6u);
        drv.expect_msgbox(IDOK, "About to delete Outline drawing template.");
        d.click(152);
        EXPECT_EQ(d.items(150).size(), 5u);
        d.select(150, "Panels");
        // Selecting templates has reset the help lines, so they are ticked again. The plan
        // underlay is not, yet it is stored as on below: a selection leaves the underlay boxes as
        // the user set them.
        d.check(115, true);
        d.click(IDOK);
    });
    EXPECT_EQ(run_drawdlg(main), 1);
    EXPECT_EQ(s.draw_coverage, COVERAGE_GRID_LENGTHS);
    EXPECT_EQ(s.draw_helplines, 1);
    EXPECT_EQ(s.show_importplan, 1);
    EXPECT_EQ(get_drawoptions().coverage_mode, COVERAGE_GRID_LENGTHS);
    DrawingTemplates list = read_drawingtemplates();
    EXPECT_EQ(list.size(), 5u);
    const DRAWING_TEMPLATE* details = find_drawingtemplate(list, "DETAILS");
    ASSERT_TRUE(details);
    EXPECT_EQ(details->name, "Details");
    // Coverage 4, then the 1st flag for the section labels that Panels brings, the 11th for the
    // help lines and the 13th for the plan underlay.
    EXPECT_EQ(drawingtemplate_info(*details), "410000000001010");
    EXPECT_TRUE(find_drawingtemplate(list, "Mine"));
    EXPECT_FALSE(find_drawingtemplate(list, "Outline"));

    drv.expect_dialog("DrawDlg", [](test::DialogModal& d) {
        d.click(104);
        d.check(113, false);
        d.click(IDOK);
    });
    EXPECT_EQ(run_drawdlg(main), 1);
    EXPECT_EQ(s.draw_coverage, COVERAGE_OUTLINE);

    // The shell is finished before the file is read, so the keys are checked as they stand after
    // the program has ended. main is cleared because its window is gone.
    shelltest::finish(main);
    main = nullptr;
    KeyMap v = configparser_section("VANTREL");
    // A missing key would read as an empty string here and fail the comparison. The list below
    // uses count instead, as it asks just whether each key was written.
    EXPECT_EQ(v["draw_coverage"], "0");
    EXPECT_EQ(v["draw_sectionlabels"], "0");
    // The last dialog did not touch the help lines, so the value from the one before it must
    // survive.
    EXPECT_EQ(v["draw_helplines"], "1");
    for (const char* key : {"draw_planelabels", "draw_slopetext", "draw_slopearrow", "draw_polygonlengths",
                            "draw_dtlnums", "draw_dtlmatnums", "draw_dtlabbrevs", "show_notes", "show_dimensions",
                            "show_arrows"})
        EXPECT_EQ(v.count(key), 1u) << key;
    KeyMap t = configparser_section(DT);
    EXPECT_EQ(t["numdrawingtemplates"], "5");
    // Each reading puts the templates in front, so the order turns.
    EXPECT_EQ(t["dtname_4"], "Mine");
    EXPECT_EQ(t["dtinfo_4"], "410000000001010");
    EXPECT_EQ(t["dtname_0"], "Edge Lengths");
}
