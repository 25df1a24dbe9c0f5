// Inspect, Measure Distance, Inspect Elevation, the section hierarchy and
// Measure Scale on the 40 x 20 ft hip at 6 in 12: what each shows, and
// that none of them changes the project.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/shell/mainwnd.h"
#include "planview/modes/inputpnt.h"
#include "planview/modes/modes.h"
#include "planview/bars/prompt.h"
#include "editing/inspect.h"
#include "editing/inspectelev.h"
#include "editing/scaler.h"
#include "estimating/sectlist.h"
#include "geometry/plan_scale.h"
#include "materials/details.h"
#include "model/dirs.h"
#include "model/numtext.h"
#include "model/points.h"
#include "model/secinfo.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/undo.h"
#include "platform/dialog.h"
#include "platform/msgbox.h"
#include "tests/app/addroof_script.h"
#include "tests/app/hip_script.h"
#include "tests/app/hipmode_fixture.h"
#include "tests/app/shell_fixture.h"
#include "tests/app/store_files.h"
#include "tests/geometry/store_roof.h"
#include "tests/support/plan_check.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace addroof_script;
using namespace hip_script;

// As the hip does not start at zero, the offsets in round brackets and the stored coordinates in
// angle brackets differ in the texts, and a mix-up would show.
constexpr double O = 200;  // model feet of the hip's first corner
// Indices into repeat_flags. SetUp clears both, because the tests expect the mode to be over after
// a single measurement.
constexpr int REPEAT_MEASUREDIST = 22, REPEAT_INSPECTELEV = 23;

// Each test starts on a freshly drawn hip that is the current section, with the checkpoint taken
// and the undo index noted. It then sends a command, clicks or presses keys, checks the prompt or
// the dialog, and ends with expect_unchanged. A test that alters the project on purpose must
// refresh undo_before_ and checkpoint_due first.
class InspectModes : public HipModeTest {
protected:
    // Calls ShellTest::SetUp directly, past HipModeTest, so the project, the mode procedures and
    // the roof are all prepared here.
    void SetUp() override
    {
        ShellTest::SetUp();
        start_project();
        register_modeproc(INSPECT_MODE, cv_inspect);
        register_modeproc(MEASUREDIST_MODE, cv_measuredist);
        register_modeproc(INSPECTELEV_MODE, cv_inspectelev);
        register_modeproc(SCALER_MODE, modeprocedure_scaler);
        program_settings().repeat_flags[REPEAT_MEASUREDIST] = 0;
        program_settings().repeat_flags[REPEAT_INSPECTELEV] = 0;
        program_settings().dimen_unittype = DU_FEET_INCHES;
        // Centres the view on the middle of the 40 x 20 roof, so the corners the tests click lie
        // evenly around it.
        view_about(store_world_x(O + 20), store_world_y(O + 10), 80);
        number_ = store_hip("HIP", O, O);
        start_sec(0, number_);
        ref_point() = REF_POINT{at(O, O).x, at(O, O).y};
        // Storing the hip is itself a change. It is checkpointed and the due flag cleared before
        // undo_before_ is read, so whatever is found later comes from the command under test.
        project_checkpoint(-1);
        project_flags().checkpoint_due = 0;
        redraw_view(1, 1);
        undo_before_ = undo_index();
    }
    // Nothing of the project changed and no undo entry was added.
    void expect_unchanged()
    {
        EXPECT_EQ(current_mode(), 0);
        EXPECT_EQ(undo_index(), undo_before_);
        EXPECT_EQ(project_flags().checkpoint_due, 0);
        // The pixels must be taken before the redraw: compared with a full redraw, any line or
        // mark the mode left on the plan shows up as a difference.
        const auto after = plancheck::plan_pixels();
        redraw_view(1, 1);
        EXPECT_EQ(plancheck::differing(after, plancheck::plan_pixels()), 0u);
    }
    // Builds the coordinates as the prompts print them: model feet turned into stored coordinates
    // by at(), with two decimals.
    static std::string xy_text(double mx, double my)
    {
        char buf[64];
        std::snprintf(buf, sizeof buf, "<%.2f,%.2f>", at(mx, my).x, at(mx, my).y);
        return buf;
    }

    int number_ = -1;
    int undo_before_ = 0;
};

TEST_F(InspectModes, InspectReadsTheOutlineTheLowAreaAndTheDetails)
{
    // The outline: the first point with the distance from the last one.
    command_(INSPECT_CMD_OUTLINE);
    ASSERT_EQ(current_mode(), INSPECT_MODE);
    // The 34 characters are the 30 of the fixed text and the first 4 of the coordinates. With
    // 40.00 in place of 0.00 the next prompt needs 35.
    EXPECT_EQ(prompt_text().substr(0, 34), "REGULAR LIST POINT (0.00,0.00)" + xy_text(O, O).substr(0, 4));
    // The first point is measured from the last corner, 20 ft away along the short side. The angle
    // after the @ is left unchecked.
    EXPECT_NE(prompt_text().find(xy_text(O, O) + " 20.00' @ "), std::string::npos) << prompt_text();
    key(VK_SPACE);
    EXPECT_EQ(prompt_text().substr(0, 35), "REGULAR LIST POINT (40.00,0.00)" + xy_text(O + 40, O).substr(0, 4));
    EXPECT_NE(prompt_text().find(" 40.00' @ "), std::string::npos) << prompt_text();
    key(VK_ESCAPE);
    expect_unchanged();

    // A point 10 ft right of and 5 ft above the first outline point.
    INSPECT_STATE s;
    // The state is filled by hand instead of by the mode. The origin is the first outline record,
    // from which the offset of 10 and 5 is measured.
    s.list = PL_OUTLINE;
    s.kind = SK_REGULAR;
    get_mem_rec(PL_OUTLINE, get_mem_list(PL_OUTLINE), s.origin);
    s.current.x = at(O + 10, O + 5).x;
    s.current.y = at(O + 10, O + 5).y;
    // A previous x of -1 stands for no previous point, so the text ends after the coordinates with
    // no distance.
    s.previous.x = -1;
    EXPECT_EQ(inspect_text(s), "REGULAR LIST POINT (10.00,5.00)" + xy_text(O + 10, O + 5) + " ");

    // The low area, stepping past its end (the marker) ends the mode.
    command_(INSPECT_CMD_LOWAREA);
    EXPECT_EQ(prompt_text(), "LIST POINT (0.00,0.00,0.00)" + xy_text(O, O) +
                                 ", Slope 6.00:12, Off 0.00, LEFT, Tile Off 0.00");
    // Four steps lead from the first point over the other three to the closing marker.
    for (int i = 0; i < 4; ++i)
        key(VK_SPACE);
    EXPECT_EQ(prompt_text(), "LIST MARKER <-2.00,-2.00>");
    key(VK_SPACE);
    EXPECT_EQ(current_mode(), 0);
    expect_unchanged();

    // A detail run with code -107: no distance on its first point, its
    // length on the second, the material on the closer.
    start_sec(0, number_);
    // The code -107 means material 7 with the automatic choice off: -100 - (-107) = 7. Appending
    // the run changes the project, so the due flag is cleared before the command.
    append_detail_run(at(O, O + 30), at(O + 20, O + 30), -107);
    project_flags().checkpoint_due = 0;
    command_(INSPECT_CMD_DETAIL);
    EXPECT_EQ(prompt_text(), "DETAIL: LIST POINT (0.00,30.00)" + xy_text(O, O + 30) + " ");
    key(VK_SPACE);
    EXPECT_EQ(prompt_text(), "DETAIL: LIST POINT (20.00,30.00)" + xy_text(O + 20, O + 30) + " 20.00'");
    key(VK_SPACE);
    // The closer carries the run's code as its second coordinate, and the material is read from
    // there.
    EXPECT_EQ(prompt_text(), "LIST MARKER <-2.00,-107.00>  MATERIAL: NO-AUTO 7 Ridge cap");
    key(VK_ESCAPE);
    EXPECT_EQ(current_mode(), 0);

    // The material names are looked up between opn_detail and cls_detail.
    opn_detail();
    EXPECT_EQ(inspect_detail_material(-1), "NO-AUTO No Detail");
    EXPECT_EQ(inspect_detail_material(-11), "[Automatic Hip Detail Material]");
    EXPECT_EQ(inspect_detail_material(-23), "NO-AUTO [Automatic Eave Detail Material]");
    EXPECT_EQ(inspect_detail_material(9), "9 Valley pan");
    // Codes without a record must still give a text. -108 is material 8 with automatic off, so it
    // is not found either but keeps the NO-AUTO prefix.
    EXPECT_EQ(inspect_detail_material(8), "Not Found");
    EXPECT_EQ(inspect_detail_material(-108), "NO-AUTO Not Found");
    cls_detail();
}

TEST_F(InspectModes, LengthTextsInEachUnitType)
{
    struct Case {
        double feet;
        int unit;
        const char* exact;
        const char* rounded;
        const char* label;
        bool rounded_shown;
    };
    // Only feet and inches have a rounded text. Decimal feet keep four places, while the metric
    // units drop trailing zeros: 10 ft x 304.8 is shown as 3048.
    const Case cases[] = {
        {5.0, DU_FEET_INCHES, "5' 0.0000\"", "5' 0\"", "ft", true},
        {10.999999, DU_FEET_INCHES, "11' 0.0000\"", "11' 0\"", "ft", true},
        {10.99999, DU_FEET_INCHES, "10' 11.9999\"", "11' 0\"", "ft", true},
        {2.5, DU_FEET_INCHES, "2' 6.0000\"", "2' 6\"", "ft", true},
        {2.5, DU_DECIMAL_FEET, "2.5000", "", "ft", false},
        {10.0, DU_METRES, "3.048", "", "m", false},
        {10.0, DU_CENTIMETRES, "304.8", "", "cm", false},
        {10.0, DU_MILLIMETRES, "3048", "", "mm", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exact);
        const LENGTH_TEXTS t = length_texts(c.feet, c.unit);
        EXPECT_EQ(t.exact, c.exact);
        EXPECT_EQ(t.rounded, c.rounded);
        EXPECT_EQ(t.unit, c.label);
        EXPECT_EQ(t.show_rounded, c.rounded_shown);
    }
}

TEST_F(InspectModes, MeasureDistanceShowsTheDistanceItsLegsAndTheAngle)
{
    // The dialog over two points 3 and 4 ft apart, both ways round.
    MEASUREDIST_STATE s;
    // Legs of 3 and 4 ft give a distance of 5 and an angle of atan(4 / 3) = 53.13 degrees.
    s.first = at(O, O);
    s.second = at(O + 3, O + 4);
    std::vector<std::string> angles;
    for (int turn = 0; turn < 2; ++turn) {
        drv.expect_dialog("MeasureDistDlg", [&angles](test::DialogModal& d) {
            EXPECT_EQ(d.caption(), "Measure Distance");
            EXPECT_EQ(d.text(100), "5' 0.0000\"");
            EXPECT_EQ(d.text(200), "5' 0\"");
            EXPECT_EQ(d.text(101), "3' 0.0000\"");
            EXPECT_EQ(d.text(201), "3' 0\"");
            EXPECT_EQ(d.text(102), "4' 0.0000\"");
            EXPECT_EQ(d.text(300), "ft");
            angles.push_back(d.text(103));
            d.ok();
        });
        // The dialog procedure gets the state by pointer. The call is modal, so the local s is
        // still alive while the dialog uses it.
        DialogBoxParamA(nullptr, "MeasureDistDlg", main, MeasureDistDlgProc, reinterpret_cast<LPARAM>(&s));
        // The second turn measures the other way round: distance and legs stay the same and the
        // angle moves by half a turn, to 233.13.
        std::swap(s.first, s.second);
    }
    ASSERT_EQ(angles.size(), 2u);
    // Either order passes, so the test does not fix which way the angle is measured, only that the
    // two directions are 180 degrees apart.
    EXPECT_TRUE((angles[0] == "53.13" && angles[1] == "233.13") || (angles[0] == "233.13" && angles[1] == "53.13"))
        << angles[0] << " " << angles[1];

    // Metres hide the rounded rows.
    program_settings().dimen_unittype = DU_METRES;
    // The same 5 ft in metres: 5 x 0.3048 = 1.524.
    drv.expect_dialog("MeasureDistDlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.text(100), "1.524");
        EXPECT_EQ(d.text(300), "m");
        EXPECT_FALSE(d.visible(200));
        EXPECT_FALSE(d.visible(500));
        EXPECT_FALSE(d.visible(402));
        d.ok();
    });
    DialogBoxParamA(nullptr, "MeasureDistDlg", main, MeasureDistDlgProc, reinterpret_cast<LPARAM>(&s));
    program_settings().dimen_unittype = DU_FEET_INCHES;

    // The mode: two hip corners attached, the 20 ft end.
    program_settings().attachmode = 1;
    // With attachmode on, the clicks take the corners themselves, so the distance comes out as
    // exactly 20 ft.
    command_(MEASUREDIST_CMD);
    ASSERT_EQ(current_mode(), MEASUREDIST_MODE);
    EXPECT_EQ(prompt_text(), "ENTER FIRST POINT (F2 to walk through list)");
    click_model(O, O);
    EXPECT_EQ(prompt_text(), "ENTER SECOND POINT (F2 to walk through list)");
    // Queued before the second click, since that click opens the dialog. The points lie one above
    // the other, so the horizontal leg is 0.
    drv.expect_dialog("MeasureDistDlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.text(100), "20' 0.0000\"");
        EXPECT_EQ(d.text(101), "0' 0.0000\"");
        d.ok();
    });
    click_model(O, O + 20);
    expect_unchanged();
}

TEST_F(InspectModes, InspectElevationReadsTheRoofPlanes)
{
    program_settings().dimen_unittype = DU_DECIMAL_FEET;
    struct Case {
        const char* name;
        double x, y;
        const char* height;
    };
    // At 6 in 12 the roof rises half a foot for each foot in from the nearest eave: 10 ft in gives
    // 5, 5 ft in gives 2.5, and the eave itself gives 0.
    const Case cases[] = {{"ridge", O + 20, O + 10, "5.0000"}, {"hip line", O + 5, O + 5, "2.5000"},
                          {"eave", O + 20, O, "0.0000"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_sec(0, number_);
        command_(INSPECTELEV_CMD);
        ASSERT_EQ(current_mode(), INSPECTELEV_MODE);
        EXPECT_EQ(prompt_text(), "SELECT POINT    A (Adjust), R (Reference)");
        drv.expect_dialog("InspectElevationDlg", [&c](test::DialogModal& d) {
            // Field 100 is the section's own height and 101 the height of the roof plane at the
            // point. The rounded field 201 is hidden because the unit is decimal feet.
            EXPECT_EQ(d.text(100), "0.0000");
            EXPECT_EQ(d.text(101), c.height);
            EXPECT_FALSE(d.visible(201));
            d.ok();
        });
        click_model(c.x, c.y);
        expect_unchanged();
    }
    // The hip line read directly: the planes' shared edge.
    metaldata_to_view3d(6);
    V3D_POINT p;
    ASSERT_EQ(inspect_elevation_at(O + 7, O + 7, "hip", p), 1);  // names ignore case
    // 7 ft in from both eaves at half a foot per foot is 3.5.
    EXPECT_NEAR(p.z, 3.5, 1e-9);
    // A point outside the outline gives 0, and so does a section name that does not exist.
    EXPECT_EQ(inspect_elevation_at(O - 5, O + 5, "HIP", p), 0);
    EXPECT_EQ(inspect_elevation_at(O + 5, O + 5, "NONE", p), 0);

    // An Interior section: no section height, its parent's planes.
    char name[] = "INNER";
    ASSERT_EQ(create_section(name, SK_INTERIOR), 1);
    const int inner = current_section()->rec.number;
    int prev = -1;
    // A 10 x 4 ft rectangle around the middle of the ridge. Each add_pnt returns the new point,
    // which is passed as the previous one of the next; the chain starts with -1.
    for (auto [dx, dy] : std::vector<std::pair<double, double>>{{15, 8}, {25, 8}, {25, 12}, {15, 12}})
        prev = add_pnt(PL_OUTLINE, at(O + dx, O + dy).x, at(O + dx, O + dy).y, 0, -1, 0, 0, 0, prev, -1);
    place_newsect(1, "HIP");
    project_checkpoint(-1);
    project_flags().checkpoint_due = 0;
    // Adding the section changed the project, so the undo index is read again after its own
    // checkpoint; otherwise expect_unchanged would compare with the state before it.
    undo_before_ = undo_index();
    start_sec(0, inner);
    redraw_view(1, 1);
    command_(INSPECTELEV_CMD);
    drv.expect_dialog("InspectElevationDlg", [](test::DialogModal& d) {
        // The section height stays empty for an Interior section, while the roof height still
        // comes out as the parent's 5 ft at the ridge.
        EXPECT_EQ(d.text(100), "");
        EXPECT_EQ(d.text(101), "5.0000");
        d.ok();
    });
    click_model(O + 20, O + 10);
    EXPECT_EQ(current_section()->rec.number, inner);  // made current again
    expect_unchanged();
}

TEST_F(InspectModes, HierarchyListsChainsWithTheirInternalSections)
{
    char main_name[] = "MAIN";
    store_cutout("C1", "HIP", O + 5, O + 5);
    start_sec(0, number_);
    SECT_REC rec;
    ASSERT_EQ(s_find_name("HIP", rec), 0);
    std::strcpy(rec.name, main_name);
    // The section is renamed after the cutout was placed under "HIP". The cutout must still be
    // listed beneath it, now under MAIN.
    s_put_rec(rec.number, rec);
    const std::string dashes(99, '-');
    // Each level is indented by four more spaces: the project none, MAIN four, its cutout eight.
    const std::vector<std::string> expected = {program_dirs().project_name + "  (PROJECT)", dashes,
                                               "    MAIN  (Regular)", "        C1  (Cutout)", dashes};
    EXPECT_EQ(section_hierarchy_lines(), expected);
    redraw_view(1, 1);
    // The cutout and the new name were stored outside the command, so the baseline is taken again
    // after the redraw.
    undo_before_ = undo_index();
    project_flags().checkpoint_due = 0;
    drv.expect_dialog("HierarchyDlg", [&expected](test::DialogModal& d) {
        EXPECT_EQ(d.caption(), "Inspect Section Hierarchy");
        EXPECT_EQ(d.items(100), expected);
        EXPECT_EQ(d.selection(100), 0);
        d.ok();
    });
    command_(HIERARCHY_CMD);
    expect_unchanged();
}

TEST_F(InspectModes, MeasureScaleGivesTheScaleOfADesiredDistance)
{
    ASSERT_DOUBLE_EQ(project_scale(), 0.125);
    // The first argument is the distance as stored, 100 to the inch: 20 ft at 0.125 in/ft is 2.5
    // in, or 250. For those 2.5 in to be 10 ft the scale must be 0.25.
    EXPECT_DOUBLE_EQ(scaler_desired_scale(250, 10), 0.25);
    // A desired distance of zero gives 0 instead of a division by zero, and the dialog then leaves
    // the scale field empty.
    EXPECT_DOUBLE_EQ(scaler_desired_scale(250, 0), 0.0);
    program_settings().attachmode = 1;
    command_(SCALER_CMD);
    ASSERT_EQ(current_mode(), SCALER_MODE);
    EXPECT_EQ(prompt_text(), "INPUT FIRST POINT");
    click_model(O + 40, O);
    EXPECT_EQ(prompt_text(), "INPUT SECOND POINT");
    drv.expect_dialog("ScalerDlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.caption(), "Measure Scale");
        EXPECT_EQ(d.text(100), "20");
        EXPECT_EQ(d.text(101), "0.125");
        EXPECT_EQ(d.text(102), "20' 0\"");
        EXPECT_EQ(d.text(103), "0.125 in/ft");
        // The scale is worked out again as soon as the text changes, with no button pressed.
        d.set_text(100, "10");
        EXPECT_EQ(d.text(101), "0.25");
        d.set_text(100, "0");
        EXPECT_EQ(d.text(101), "");
        d.click(104);
    });
    click_model(O + 40, O + 20);
    expect_unchanged();

    // Two points on one spot: no dialog.
    command_(SCALER_CMD);
    click_model(O + 40, O);
    // Queued before the second click, which raises it. The mode has to end here as well, as
    // expect_unchanged checks.
    msgbox_script::expect(IDOK, "Sorry, those points are too close together.");
    click_model(O + 40, O);
    expect_unchanged();
}

// Every inspecting command, then a save: the store files as before.
TEST_F(InspectModes, NoneOfThemChangesAByte)
{
    const auto first = store_files::save_and_read(main);
    // Makes sure there are files to compare, since two empty results would also be equal.
    ASSERT_GE(first.size(), 3u);
    // Read after the first save, so that only the commands that follow are judged.
    undo_before_ = undo_index();
    program_settings().attachmode = 1;
    command_(INSPECT_CMD_OUTLINE);
    key(VK_SPACE);
    click_model(O + 40, O + 20);
    // Inspect is left with Escape; the later commands end by themselves when their dialog closes.
    key(VK_ESCAPE);
    drv.expect_dialog("MeasureDistDlg", [](test::DialogModal& d) { d.ok(); });
    command_(MEASUREDIST_CMD);
    click_model(O, O);
    click_model(O + 40, O);
    drv.expect_dialog("InspectElevationDlg", [](test::DialogModal& d) { d.ok(); });
    command_(INSPECTELEV_CMD);
    click_model(O + 20, O + 10);
    drv.expect_dialog("HierarchyDlg", [](test::DialogModal& d) { d.ok(); });
    command_(HIERARCHY_CMD);
    drv.expect_dialog("ScalerDlg", [](test::DialogModal& d) { d.cancel(); });
    command_(SCALER_CMD);
    click_model(O, O);
    click_model(O, O + 20);
    EXPECT_EQ(drv.pending(), 0u);
    expect_unchanged();
    // Saves again after all the commands and compares the contents. The == inside EXPECT_TRUE
    // keeps a failure from printing whole files.
    EXPECT_TRUE(store_files::save_and_read(main) == first);
}

}  // namespace
