// Cutouts with their detail runs: AddCutoutDlg and the program's and the
// project's cutout detail values, and the cutout wizard (mode 86) driven
// through the whole shell by scripts of messages.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/sections/addroof.h"
#include "app/sections/cutoutdetails.h"
#include "app/sections/cutoutwizard.h"
#include "planview/modes/inputpnt.h"
#include "planview/bars/prompt.h"
#include "planview/modes/sectchoose.h"
#include "geometry/plan_scale.h"
#include "model/dirs.h"
#include "model/points.h"
#include "model/projset.h"
#include "model/secinfo.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/undo.h"
#include "platform/msgbox.h"
#include "tests/app/addroof_script.h"
#include "tests/app/ini_readback.h"
#include "tests/app/shell_fixture.h"
#include "tests/geometry/store_roof.h"
#include "tests/support/message_boxes.h"
#include "tests/support/plan_check.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace addroof_script;

constexpr double SLOPE6 = 26.565051177077990;  // atan(6 / 12) in degrees

class Cutouts : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        test::pass_missing_file_boxes();
    }
    // The shell started with the program keys given (the others at their
    // defaults) and a new project open.
    void start_with(const std::map<std::string, std::string>& keys)
    {
        {
            SettingsBatch batch;
            cutoutdetail_settings() = CUTOUTDETAIL_SETTINGS{};
            cutoutdetails_write_settings();
            for (const auto& [k, v] : keys)
                ini_put_string(INI_SECTION, k.c_str(), v.c_str());
        }
        start();
        open_new_project(dir_.path().string() + "/");
        prepare_drawing();
        u_ = world_units_per_foot();
    }
    void TearDown() override
    {
        test::fail_unexpected_boxes();
        // The next test starts from the defaults again.
        cutoutdetail_settings() = CUTOUTDETAIL_SETTINGS{};
        ShellTest::TearDown();
    }
    // A gable 40 x 20 ft at 6 in 12, its ridge along x at 10 ft, in view.
    int gable()
    {
        int g = store_roof_section("GABLE", SK_REGULAR, {{0, 0}, {40, 0}, {40, 20}, {0, 20}},
                                   {SLOPE6, -1, SLOPE6, -1});
        project_changed();
        start_sec(0, g);
        view_about(store_world_x(20), store_world_y(10), 60);
        return g;
    }

    TempDir dir_;
    double u_ = 0;
};

// Adds a cutout of the kind (AddRoofDlg's button) named name by typing: a
// start at model (x, y) and a rectangle w x h ft towards larger model x
// and y (to the right and up on the screen).
void typed_cutout(HWND main, test::Driver& drv, int button, const char* name, double x, double y, double w,
                  double h, std::function<void(test::DialogModal&)> addcutout = {})
{
    drv.expect_dialog("AddRoofDlg", [button, name](test::DialogModal& d) {
        d.set_text(100, name);
        d.check(button);
        d.ok();
    });
    if (addcutout)
        drv.expect_dialog("AddCutoutDlg", addcutout);
    SendMessageA(main, WM_COMMAND, ADDROOF_COMMAND, 0);
    ASSERT_NE(addroof_state(), nullptr);
    move_refpoint_marked(store_world_x(x), store_world_y(y));
    move_to(main, store_world_x(x + 1), store_world_y(y + 1));
    drv.expect_dialog("CmdlineDlg", [](test::DialogModal& d) {
        d.set_text(100, "0");
        d.set_text(101, "0");
        d.ok();
    });
    SendMessageA(main, WM_KEYDOWN, 'A', 0);
    SendMessageA(main, WM_KEYDOWN, 'X', 0);
    move_to(main, store_world_x(x + 1), store_world_y(y + 1));
    drv.expect_dialog("CmdlineDlg", [w, h](test::DialogModal& d) {
        d.set_text(100, std::to_string(w));
        d.set_text(101, std::to_string(h));
        d.ok();
    });
    SendMessageA(main, WM_KEYDOWN, 'A', 0);
}

TEST_F(Cutouts, DoorWithItsPromptOffOpensNoDialogAndTakesTheProjectValues)
{
    start_with({{"cutoutdetails_door_prompt", "0"},
                {"cutoutdetails_door_sill_add", "1"},
                {"cutoutdetails_door_sill_matid", "7"}});
    EXPECT_EQ(cutoutdetail_settings().prompt[CUTOUT_DOOR], 0);
    EXPECT_EQ(cutoutdetail_settings().prompt[CUTOUT_WINDOW], 1);
    int g = gable();
    // No AddCutoutDlg is expected: the driver fails the test on one.
    typed_cutout(main, drv, 112, "DOOR", 10, 2, 4, 4);
    EXPECT_EQ(current_mode(), 0);
    const SECT_NODE& door = *sec_list().back();
    EXPECT_EQ(door.rec.kind, SK_CUTOUT);
    EXPECT_STREQ(door.rec.name, "DOOR");
    // Only the sill: the level edge below the door (a point a foot uphill
    // lies in it), material 7.
    std::vector<POINT_REC> runs = list_of(g, PL_DETAILS);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_DOUBLE_EQ(runs[0].y, store_world_y(2));
    EXPECT_DOUBLE_EQ(runs[1].y, store_world_y(2));
    EXPECT_DOUBLE_EQ(std::fabs(runs[0].x - runs[1].x), 4 * u_);
    EXPECT_EQ(runs[2].y, -107.0);
}

TEST_F(Cutouts, NewProjectOffersTheWindowDefaultsAndKeepsItsOwnAfterOk)
{
    start_with({{"cutoutdetails_window_jamb_add", "1"},
                {"cutoutdetails_window_jamb_matid", "0"},
                {"cutoutdetails_window_sill_add", "1"}});
    set_cutoutkind(CUTOUT_WINDOW);
    std::string material_zero;
    drv.expect_dialog("AddCutoutDlg", [&](test::DialogModal& d) {
        EXPECT_EQ(d.caption(), "Add Window Cutout");
        EXPECT_EQ(d.text(200), "Window Cutout Details");
        EXPECT_EQ(d.text(100), "&Jamb:");
        EXPECT_EQ(d.text(110), "&Header:");
        EXPECT_EQ(d.text(120), "&Sill:");
        EXPECT_TRUE(d.visible(122));
        std::vector<std::string> items = d.items(102);
        ASSERT_GE(items.size(), 2u);
        EXPECT_EQ(items[0], "-1 None");
        // The defaults of the settings file.
        EXPECT_TRUE(d.checked(101));
        EXPECT_TRUE(d.enabled(102));
        ASSERT_GE(d.selection(102), 1);
        material_zero = items[static_cast<std::size_t>(d.selection(102))];
        EXPECT_EQ(material_zero, "0 Default Detail");
        EXPECT_FALSE(d.checked(111));
        EXPECT_FALSE(d.enabled(112));
        EXPECT_TRUE(d.checked(121));
        EXPECT_EQ(d.selection(122), 0);
        // The user changes them: no jambs, a header of material 0.
        d.check(101, false);
        EXPECT_FALSE(d.enabled(102));
        d.check(111, true);
        EXPECT_TRUE(d.enabled(112));
        d.select(112, material_zero);
        d.ok();
    });
    EXPECT_EQ(addcutout_dialog(main, 1), 1);
    std::map<std::string, std::string> stored = project_settings_by_python();
    EXPECT_EQ(stored["cutout_window_sideadd"], "0");
    EXPECT_EQ(stored["cutout_window_sidematid"], "0");
    EXPECT_EQ(stored["cutout_window_topadd"], "1");
    EXPECT_EQ(stored["cutout_window_topmatid"], "0");
    EXPECT_EQ(stored["cutout_window_bottomadd"], "1");
    EXPECT_EQ(stored["cutout_window_bottommatid"], "-1");
    EXPECT_EQ(stored.count("cutout_door_sideadd"), 0u);
    EXPECT_EQ(stored.count("cutout_regular_sideadd"), 0u);

    // Other program defaults later: the project keeps its own; Cancel
    // stores nothing.
    cutoutdetail_settings().rows[CUTOUT_WINDOW][CUTOUT_SIDE] = {1, 0};
    cutoutdetail_settings().rows[CUTOUT_WINDOW][CUTOUT_TOP] = {0, -1};
    drv.expect_dialog("AddCutoutDlg", [](test::DialogModal& d) {
        EXPECT_FALSE(d.checked(101));
        EXPECT_TRUE(d.checked(111));
        EXPECT_EQ(d.selection(112), 1);
        d.check(121, false);
        d.cancel();
    });
    EXPECT_EQ(addcutout_dialog(main, 1), 0);
    EXPECT_EQ(project_settings_by_python(), stored);
    int side = 0, sm = 0, top = 0, tm = 0, bottom = 0, bm = 0;
    cutoutdetails_get(CUTOUT_WINDOW, side, sm, top, tm, bottom, bm);
    EXPECT_EQ((std::vector<int>{side, sm, top, tm, bottom, bm}), (std::vector<int>{0, 0, 1, 0, 1, -1}));
}

TEST_F(Cutouts, PlainCutoutHasTwoRowsAndItsBottomTakesTheHeadwall)
{
    start_with({});
    int g = gable();
    typed_cutout(main, drv, 104, "HOLE", 10, 2, 4, 4, [](test::DialogModal& d) {
        EXPECT_EQ(d.caption(), "Add Cutout");
        EXPECT_EQ(d.text(200), "Cutout Details");
        EXPECT_EQ(d.text(100), "&Sidewall:");
        EXPECT_EQ(d.text(110), "&Headwall:");
        EXPECT_FALSE(d.visible(120));
        EXPECT_FALSE(d.visible(121));
        EXPECT_FALSE(d.visible(122));
        d.check(111, true);
        d.select(112, 1);
        d.ok();
    });
    EXPECT_EQ(current_mode(), 0);
    int side = 0, sm = 0, top = 0, tm = 0, bottom = 0, bm = 0;
    cutoutdetails_get(CUTOUT_PLAIN, side, sm, top, tm, bottom, bm);
    ASSERT_EQ(top, 1);
    EXPECT_EQ(bottom, 1);
    EXPECT_EQ(bm, tm);
    EXPECT_EQ(project_settings_by_python().count("cutout_regular_bottomadd"), 0u);
    // The headwall values along both level edges: above and below the hole.
    std::vector<POINT_REC> runs = list_of(g, PL_DETAILS);
    ASSERT_EQ(runs.size(), 6u);
    EXPECT_DOUBLE_EQ(runs[0].y, runs[1].y);
    EXPECT_DOUBLE_EQ(runs[3].y, runs[4].y);
    EXPECT_DOUBLE_EQ(std::fabs(runs[0].y - runs[3].y), 4 * u_);
    EXPECT_EQ(runs[2].y, -100.0 - tm);
    EXPECT_EQ(runs[5].y, -100.0 - tm);
}

TEST_F(Cutouts, TheNineteenProgramKeysAreWrittenWithTheProgramSettings)
{
    start_with({});
    CUTOUTDETAIL_SETTINGS& c = cutoutdetail_settings();
    c.rows[CUTOUT_PLAIN][CUTOUT_TOP] = {1, 12};
    c.rows[CUTOUT_WINDOW][CUTOUT_BOTTOM] = {1, 3};
    c.prompt[CUTOUT_DOOR] = 0;
    save_program_settings();
    std::map<std::string, std::string> ini = configparser_section(INI_SECTION);
    int keys = 0;
    for (const auto& [k, v] : ini)
        keys += k.rfind("cutoutdetails_", 0) == 0;
    EXPECT_EQ(keys, 19);
    EXPECT_EQ(ini["cutoutdetails_regular_headwall_add"], "1");
    EXPECT_EQ(ini["cutoutdetails_regular_headwall_matid"], "12");
    EXPECT_EQ(ini["cutoutdetails_regular_sidewall_matid"], "-1");
    EXPECT_EQ(ini["cutoutdetails_regular_prompt"], "1");
    EXPECT_EQ(ini["cutoutdetails_door_prompt"], "0");
    EXPECT_EQ(ini["cutoutdetails_window_sill_add"], "1");
    EXPECT_EQ(ini["cutoutdetails_window_sill_matid"], "3");
    // Read back as the next start reads them.
    c = CUTOUTDETAIL_SETTINGS{};
    cutoutdetails_read_settings();
    EXPECT_EQ(c.rows[CUTOUT_PLAIN][CUTOUT_TOP].material, 12);
    EXPECT_EQ(c.rows[CUTOUT_WINDOW][CUTOUT_BOTTOM].add, 1);
    EXPECT_EQ(c.prompt[CUTOUT_DOOR], 0);
}

// ---- The cutout wizard ----

class CutoutWizard : public Cutouts {
protected:
    void SetUp() override
    {
        Cutouts::SetUp();
        start_with({});
        gable_ = gable();
        register_modeproc(CUTOUTWIZARD_MODE, cv_cutoutwizard_proc);  // the fixture records every mode
        move_refpoint_marked(store_world_x(0), store_world_y(0));
        project_flags().checkpoint_due = 0;  // the stored gable is no edit of the mode's
    }
    // Runs the wizard's command; the dialog's handler answers.
    void start_wizard(std::function<void(test::DialogModal&)> dialog)
    {
        drv.expect_dialog("CutoutWizardDlg", std::move(dialog));
        SendMessageA(main, WM_COMMAND, CUTOUTWIZARD_COMMAND, 0);
    }
    // The cutouts under the gable, in list order.
    std::vector<const SECT_NODE*> cutouts() const
    {
        std::vector<const SECT_NODE*> out;
        for (const auto& n : sec_list()) {
            SECT_REC parent;
            if (n->rec.kind == SK_CUTOUT && s_find_parent(n->rec.number, parent, 1) == 0 &&
                parent.number == gable_)
                out.push_back(n.get());
        }
        return out;
    }
    // The plan area of a closed outline in square feet.
    double area_sqft(const std::vector<POINT_REC>& pts) const
    {
        double a = 0;
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const POINT_REC& p = pts[i];
            const POINT_REC& q = pts[(i + 1) % pts.size()];
            a += p.x * q.y - q.x * p.y;
        }
        return std::fabs(a) / 2.0 / (u_ * u_);
    }

    int gable_ = -1;
};

// Answers the wizard: a plain cutout of the typed size with headwall
// details of material 0 and no sidewall details.
void answer_wizard(test::DialogModal& d, const std::string& width, const std::string& height)
{
    EXPECT_EQ(d.caption(), "Cutout Wizard");
    EXPECT_EQ(d.items(100), (std::vector<std::string>{"Cutout", "Door Cutout", "Window Cutout"}));
    d.select(100, 0);
    EXPECT_EQ(d.text(500), "Cutout Details");
    EXPECT_EQ(d.text(150), "Sidew&all:");
    EXPECT_EQ(d.text(151), "H&eadwall:");
    EXPECT_FALSE(d.visible(162));
    d.set_text(101, width);
    d.set_text(102, height);
    d.check(160, false);
    d.check(161, true);
    d.select(104, "0 Default Detail");
    d.press(VK_RETURN);
}

TEST_F(CutoutWizard, Locator2PutsTheClickAtTheBottomRightOfEachNamedCutout)
{
    int undo_before = undo_count();
    start_wizard([](test::DialogModal& d) { answer_wizard(d, "3", "7"); });
    ASSERT_NE(cutoutwizard_state(), nullptr);
    CUTOUTWIZARD_STATE& s = *cutoutwizard_state();
    EXPECT_EQ(s.step, 1);
    EXPECT_EQ(prompt_text(),
              "PLACE CUTOUT    A (Adjust)    R (Reference)    T (Toggle Locator Point)    P (Properties)");
    // Confirming wrote the wizard's settings at once.
    double width = 0, height = 0;
    int type = -1;
    EXPECT_EQ(ini_get_double(INI_SECTION, "cutoutwizard_width", "0", width), 3.0);
    EXPECT_EQ(ini_get_double(INI_SECTION, "cutoutwizard_height", "0", height), 7.0);
    EXPECT_EQ(ini_get_int(INI_SECTION, "cutoutwizard_type", -1, type), 0);
    // T five times comes back round; twice gives the bottom-right corner.
    for (int i = 0; i < 5; ++i)
        SendMessageA(main, WM_KEYDOWN, 'T', 0);
    EXPECT_EQ(s.locator, 0);
    SendMessageA(main, WM_KEYDOWN, 'T', 0);
    SendMessageA(main, WM_KEYDOWN, 'T', 0);
    ASSERT_EQ(s.locator, 2);

    click_at(main, store_world_x(13), store_world_y(2));
    PNT2D p{store_world_x(13), store_world_y(2), 0};
    EXPECT_DOUBLE_EQ(s.place.x, p.x);
    EXPECT_EQ(s.step, 1);
    EXPECT_EQ(current_mode(), CUTOUTWIZARD_MODE);
    click_at(main, store_world_x(30), store_world_y(2));
    click_at(main, store_world_x(22), store_world_y(11));

    std::vector<const SECT_NODE*> made = cutouts();
    ASSERT_EQ(made.size(), 3u);
    EXPECT_STREQ(made[0]->rec.name, "GABLE1");
    EXPECT_STREQ(made[1]->rec.name, "GABLE2");
    EXPECT_STREQ(made[2]->rec.name, "GABLE3");
    EXPECT_EQ(current_section()->rec.number, gable_);
    std::vector<POINT_REC> out = list_of(made[0]->rec.number, PL_OUTLINE);
    ASSERT_EQ(out.size(), 4u);
    double w = 3 * u_, h = 7 * u_;
    const std::pair<double, double> want[4] = {{p.x + w, p.y - h}, {p.x, p.y - h}, {p.x, p.y}, {p.x + w, p.y}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(out[static_cast<std::size_t>(i)].x, want[i].first) << i;
        EXPECT_DOUBLE_EQ(out[static_cast<std::size_t>(i)].y, want[i].second) << i;
        EXPECT_EQ(out[static_cast<std::size_t>(i)].angle, -1.0);
        EXPECT_EQ(out[static_cast<std::size_t>(i)].z, 0.0);
    }
    EXPECT_NEAR(area_sqft(out), 21.0, 1e-9);
    INF_REC info;
    ASSERT_NE(i_get_rec(made[0]->rec.info_index, info), -1);
    EXPECT_EQ(info.outline_slope, 0.0);

    // A plain cutout's bottom takes the headwall row: both level edges of
    // each cutout get material 0 (the third lies on the upper plane).
    std::vector<POINT_REC> runs = list_of(gable_, PL_DETAILS);
    ASSERT_EQ(runs.size(), 18u);
    EXPECT_DOUBLE_EQ(runs[0].y, store_world_y(9));
    EXPECT_DOUBLE_EQ(runs[3].y, store_world_y(2));
    for (std::size_t i = 2; i < runs.size(); i += 3)
        EXPECT_EQ(runs[i].y, -100.0) << i;

    // A cutout that would reach below 0 is refused: nothing stored, still
    // placing.
    view_about(10 * u_, 10 * u_, 40);
    msgbox_script::expect(IDOK, "Negative point not accepted.");
    click_at(main, 2 * u_, 5 * u_);
    EXPECT_EQ(msgbox_script::pending(), 0u);
    EXPECT_EQ(cutouts().size(), 3u);
    EXPECT_EQ(s.step, 1);
    EXPECT_EQ(current_mode(), CUTOUTWIZARD_MODE);

    // The right button ends the mode with one undo entry.
    right_click_at(main, 10 * u_, 10 * u_);
    EXPECT_EQ(current_mode(), 0);
    EXPECT_EQ(cutoutwizard_state(), nullptr);
    EXPECT_EQ(undo_count(), undo_before + 1);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

TEST_F(CutoutWizard, SpecifyRectangleMeasuresAndARightClickKeepsTheOldValues)
{
    start_wizard([](test::DialogModal& d) { answer_wizard(d, "4", "4"); });
    ASSERT_NE(cutoutwizard_state(), nullptr);
    CUTOUTWIZARD_STATE& s = *cutoutwizard_state();
    ASSERT_EQ(s.step, 1);
    // P: the dialog again, the preview and the marker gone from the plan;
    // Specify Rectangle measures 5 x 2 ft.
    move_to(main, store_world_x(20), store_world_y(5));
    drv.expect_dialog("CutoutWizardDlg", [](test::DialogModal& d) {
        EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
        EXPECT_EQ(d.text(101), "4");
        d.click(122);
    });
    SendMessageA(main, WM_KEYDOWN, 'P', 0);
    ASSERT_EQ(s.step, CUTOUTWIZARD_MEASURING);
    EXPECT_EQ(s.measure, 2);
    EXPECT_EQ(prompt_text().rfind("INPUT FIRST POINT OF RECTANGLE", 0), 0u) << prompt_text();
    click_at(main, store_world_x(10), store_world_y(2));
    drv.expect_dialog("CutoutWizardDlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.text(101), "5");
        EXPECT_EQ(d.text(102), "2");
        d.click(120);  // Specify... of the width
    });
    click_at(main, store_world_x(15), store_world_y(4));
    ASSERT_EQ(s.step, CUTOUTWIZARD_MEASURING);
    EXPECT_EQ(s.measure, 0);
    // A right click while measuring: the dialog with the values before.
    click_at(main, store_world_x(10), store_world_y(2));
    drv.expect_dialog("CutoutWizardDlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.text(101), "5");
        EXPECT_EQ(d.text(102), "2");
        d.click(111);  // Cancel
    });
    right_click_at(main, store_world_x(12), store_world_y(2));
    EXPECT_EQ(current_mode(), 0);
    EXPECT_TRUE(cutouts().empty());
    EXPECT_EQ(cutoutwizard_values().width, 5.0);
    EXPECT_EQ(cutoutwizard_values().height, 2.0);
}

TEST_F(CutoutWizard, DoorRowsAndTypedAdjustPlaceADoorWithItsSill)
{
    start_wizard([](test::DialogModal& d) {
        d.select(100, "Door Cutout");
        EXPECT_EQ(d.text(500), "Door Cutout Details");
        EXPECT_EQ(d.text(150), "J&amb:");
        EXPECT_EQ(d.text(151), "H&eader:");
        EXPECT_EQ(d.text(152), "&Sill:");
        EXPECT_TRUE(d.visible(162));
        d.check(160, false);
        d.check(161, false);
        d.check(162, true);
        EXPECT_TRUE(d.enabled(105));
        d.select(105, "0 Default Detail");
        // Another type shows its own rows; the door's are kept meanwhile.
        d.select(100, "Window Cutout");
        EXPECT_EQ(d.text(500), "Window Cutout Details");
        EXPECT_FALSE(d.checked(162));
        EXPECT_FALSE(d.enabled(105));
        d.select(100, "Door Cutout");
        EXPECT_TRUE(d.checked(162));
        EXPECT_EQ(d.selection(105), 1);
        d.set_text(101, "4");
        d.set_text(102, "4");
        d.click(110);
    });
    ASSERT_NE(cutoutwizard_state(), nullptr);
    CUTOUTWIZARD_STATE& s = *cutoutwizard_state();
    ASSERT_EQ(s.step, 1);
    // The door's rows are the project's now.
    int side = 0, sm = 0, top = 0, tm = 0, bottom = 0, bm = 0;
    cutoutdetails_get(CUTOUT_DOOR, side, sm, top, tm, bottom, bm);
    EXPECT_EQ((std::vector<int>{side, top, bottom, bm}), (std::vector<int>{0, 0, 1, 0}));
    // A: 10 ft right and 2 ft up of the reference point (the cursor's side);
    // locator 3 puts it at the bottom-left corner.
    SendMessageA(main, WM_KEYDOWN, 'T', 0);
    SendMessageA(main, WM_KEYDOWN, 'T', 0);
    SendMessageA(main, WM_KEYDOWN, 'T', 0);
    move_to(main, store_world_x(5), store_world_y(1));
    drv.expect_dialog("CmdlineDlg", [](test::DialogModal& d) {
        d.set_text(100, "10");
        d.set_text(101, "2");
        d.ok();
    });
    SendMessageA(main, WM_KEYDOWN, 'A', 0);
    ASSERT_EQ(cutouts().size(), 1u);
    std::vector<POINT_REC> out = list_of(cutouts()[0]->rec.number, PL_OUTLINE);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_DOUBLE_EQ(out[3].x, store_world_x(10));
    EXPECT_DOUBLE_EQ(out[3].y, store_world_y(2));
    std::vector<POINT_REC> runs = list_of(gable_, PL_DETAILS);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_DOUBLE_EQ(runs[0].y, store_world_y(2));
    EXPECT_EQ(runs[2].y, -100.0);
    // Esc right-clicks: the mode ends.
    SendMessageA(main, WM_KEYDOWN, VK_ESCAPE, 0);
    drv.pump();
    EXPECT_EQ(current_mode(), 0);
}

TEST_F(CutoutWizard, WithTheRootCurrentTheOnlyRoofTakesTheCutoutsAndCancelEnds)
{
    start_sec(0, 0);
    int undo_before = undo_count();
    start_wizard([](test::DialogModal& d) { d.cancel(); });
    EXPECT_EQ(current_mode(), 0);
    EXPECT_EQ(cutoutwizard_state(), nullptr);
    EXPECT_EQ(current_section()->rec.number, gable_);
    EXPECT_EQ(undo_count(), undo_before);
}

}  // namespace
