// Adjust Slope, Adjust All Slope and Edge Toggle on the 40 x 20 ft hip at
// 6 in 12, driven through the shell: the slopes stored, the planes they
// make, the slope's sources, the clipboard, the undo entry and the plan.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/shell/mainwnd.h"
#include "planview/modes/inputpnt.h"
#include "planview/modes/modes.h"
#include "planview/bars/prompt.h"
#include "editing/edgeangle.h"
#include "estimating/planeresults.h"
#include "estimating/sectlist.h"
#include "geometry/plan_scale.h"
#include "model/dirs.h"
#include "model/numtext.h"
#include "model/points.h"
#include "model/secinfo.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/undo.h"
#include "platform/kernel.h"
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

// The hip spans (200, 200) to (240, 220), and the clicks are offsets from O: (O + 20, O) is the
// middle of the eave, edge 0; (O + 40, O + 10) the middle of the right end, edge 1; (O, O + 10)
// the middle of the closing edge, edge 3.
constexpr double O = 200;  // model feet of the hip's first corner
// Indexes into program_settings().repeat_flags. SetUp clears both, and the tests count on a mode
// ending after one edge.
constexpr int REPEAT_EDGETOGGLE = 11, REPEAT_EDGEANGLE = 12;

// Each test starts with the hip stored, current and drawn, and with both modes registered. Tests
// compare the undo position before and after a command, so the starting checkpoint has to come
// after the hip is stored.
class SlopeModes : public HipModeTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        start_project();
        register_modeproc(EDGEANGLE_MODE, cv_edgeangle);
        register_modeproc(EDGETOGGLE_MODE, cv_edgetoggle);
        program_settings().repeat_flags[REPEAT_EDGETOGGLE] = 0;
        program_settings().repeat_flags[REPEAT_EDGEANGLE] = 0;
        view_about(store_world_x(O + 20), store_world_y(O + 10), 80);
        number_ = store_hip("HIP", O, O);
        start_sec(0, number_);
        ref_point() = REF_POINT{at(O, O).x, at(O, O).y};
        // The hip as stored becomes the state Undo goes back to. The due flag is then cleared, so
        // the setup's own edits are not left waiting as a change when the first command ends.
        project_checkpoint(-1);
        project_flags().checkpoint_due = 0;
        redraw_view(1, 1);
    }

    // Generates the 3D planes again from the stored points, so a slope just changed shows in the
    // sum. Without a coverage node the area is 0. The hip is made current again afterwards because
    // default_slope() and the commands work on the current section.
    double planes_area()
    {
        metaldata_to_view3d(0);
        double area = 0;
        if (V3D_SECTLIST* node = find_coverage_node(number_))
            for (const V3D_POLYLIST& p : node->planes)
                area += plane_area(&p);
        start_sec(0, number_);
        return area;
    }
    // Rebuilds as planes_area() does and also leaves the hip current. No node counts as 0 planes.
    int plane_count()
    {
        metaldata_to_view3d(0);
        V3D_SECTLIST* node = find_coverage_node(number_);
        start_sec(0, number_);
        return node ? static_cast<int>(node->planes.size()) : 0;
    }
    // Angles in list order without the separators, so index i is the edge from corner i to the
    // next one and the last index is the closing edge. A value of -1 marks an edge that is not
    // sloped; 0 is a sloped edge that happens to be level.
    std::vector<double> lowarea_angles()
    {
        std::vector<double> out;
        for (const POINT_REC& p : list_of(number_, PL_LOWAREA))
            if (!is_separator(p))
                out.push_back(p.angle);
        return out;
    }
    // Reads the current section, not number_, so the caller must have the wanted section current.
    // The Interior case relies on this to read INNER's default.
    double default_slope()
    {
        INF_REC info;
        i_get_rec(current_section()->rec.info_index, info);
        return info.outline_slope;
    }
    // Answers AdjustSlopeDlg with a slope (and the clipboard choice).
    void answer_slope(const std::string& slope, int clipboard = 0)
    {
        // The dialog opens later, from a command or a click, when this function has returned, so
        // slope and clipboard are captured by value.
        drv.expect_dialog("AdjustSlopeDlg", [slope, clipboard](test::DialogModal& d) {
            d.set_text(100, slope);
            // The box is set either way, because the clipboard choice outlives the dialog and
            // could otherwise carry over from an earlier one.
            d.check(131, clipboard != 0);
            d.ok();
        });
    }
    std::string last_undo() const { return undo_label(undo_index()); }

    int number_ = -1;
};

TEST_F(SlopeModes, AdjustAllSlopeSetsEverySlopedEdgeAndTheDefault)
{
    // The plan area is 40 x 20 = 800 square feet. At 6 in 12 the factor is sqrt(1 + 0.25) =
    // 1.1180, which gives 894.43.
    EXPECT_NEAR(planes_area(), 894.43, 0.005);
    const int before = undo_index();
    drv.expect_dialog("AdjustSlopeDlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.caption(), "Adjust All Slope");
        EXPECT_EQ(d.text(100), "6");
        EXPECT_EQ(d.text(154), "in 12");
        EXPECT_FALSE(d.visible(110));  // no Specify Point for the whole section
        EXPECT_FALSE(d.visible(200));
        d.set_text(100, "12");
        d.ok();
    });
    command_(ADJUSTALLSLOPE_CMD);
    EXPECT_EQ(current_mode(), 0);
    for (double a : lowarea_angles())
        EXPECT_NEAR(a, 45.0, 1e-9);
    EXPECT_NEAR(default_slope(), 12.0, 1e-9);
    // At 12 in 12 the factor is sqrt(2), so 800 becomes 1131.37.
    EXPECT_NEAR(planes_area(), 1131.37, 0.005);
    EXPECT_EQ(undo_index(), before + 1);
    EXPECT_EQ(last_undo(), "Change Low Area Adjust All Slope...");
    expect_fresh_plan();
}

TEST_F(SlopeModes, AdjustAllSlopeLimitsTheAngle)
{
    struct Case {
        const char* typed;
        char kind;
        double angle;
    };
    // -1 levels a Regular section's edges and gives an Interior 5 degrees;
    // 200 is held at 85.
    const Case cases[] = {{"-1", SK_REGULAR, 0.0}, {"200", SK_REGULAR, 85.0}, {"-1", SK_INTERIOR, 5.0}};
    // A level hip has no roof planes to generate.
    msgbox_script::set_unexpected_handler([](const msgbox_script::Box& box) {
        // Boxes that mention Generate Roof are let through; any other box fails the test.
        if (box.text.find("Generate Roof") == std::string::npos)
            ADD_FAILURE() << "unexpected message box [" << box.caption << "] " << box.text;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        int number = number_;
        // INNER is a 5 ft square inside the hip. Each add_pnt takes the id returned by the one
        // before, which keeps the corners in order; -1 starts the list.
        if (c.kind == SK_INTERIOR) {
            char name[] = "INNER";
            ASSERT_EQ(create_section(name, SK_INTERIOR), 1);
            number = current_section()->rec.number;
            int prev = -1;
            for (auto [dx, dy] : std::vector<std::pair<double, double>>{{5, 5}, {10, 5}, {10, 10}, {5, 10}})
                prev = add_pnt(PL_OUTLINE, at(O + dx, O + dy).x, at(O + dx, O + dy).y, 0, -1, 0, 0, 0, prev, -1);
            place_newsect(1, "HIP");
            start_sec(0, number);
        } else {
            start_sec(0, number_);
        }
        // One not-sloped edge stays not sloped.
        std::vector<POINT_REC> low = list_of(number_, PL_LOWAREA);
        if (c.kind == SK_REGULAR) {
            POINT_REC p = low[1];
            p.angle = -1;
            put_mem_rec(PL_LOWAREA, p.id, p);
        }
        answer_slope(c.typed);
        command_(ADJUSTALLSLOPE_CMD);
        // The default is kept as a rise in 12 and follows the limited angle, not the typed text:
        // 200 is held at 85 degrees, so about 137.16 is stored.
        EXPECT_NEAR(default_slope(), angle_to_slope(c.angle), 1e-9);
        if (c.kind == SK_REGULAR) {
            const std::vector<double> angles = lowarea_angles();
            for (std::size_t i = 0; i < angles.size(); ++i)
                EXPECT_NEAR(angles[i], i == 1 ? -1.0 : c.angle, 1e-9) << i;
        }
    }
}

TEST_F(SlopeModes, AdjustSlopeMinusOneOnBothEndsMakesTheGable)
{
    // The right end (corner 1 to 2), then the closing edge (3 to 0) with
    // its slope on the last point.
    answer_slope("-1");
    // The answer is queued before the command, since the dialog opens inside the click that picks
    // the edge.
    command_(ADJUSTSLOPE_CMD);
    ASSERT_EQ(current_mode(), EDGEANGLE_MODE);
    EXPECT_EQ(prompt_text(), "SELECT SINGLE EDGE (F2 to walk through list)    T (Toggle Selection Mode)");
    click_model(O + 40, O + 10);
    EXPECT_EQ(current_mode(), 0);
    drv.expect_dialog("AdjustSlopeDlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.caption(), "Adjust Slope");
        EXPECT_EQ(d.text(100), "6");
        d.set_text(100, "-1");
        d.ok();
    });
    command_(ADJUSTSLOPE_CMD);
    click_model(O, O + 10);
    const std::vector<double> a = lowarea_angles();
    ASSERT_EQ(a.size(), 4u);
    EXPECT_NEAR(a[0], SLOPE6, 1e-9);
    // Compared exactly because -1 is a stored marker, not a computed angle.
    EXPECT_EQ(a[1], -1.0);
    EXPECT_NEAR(a[2], SLOPE6, 1e-9);
    EXPECT_EQ(a[3], -1.0);
    EXPECT_EQ(plane_count(), 2);
    // The gable's two planes are each 40 ft by 11.18 ft, so the area equals the hip's. The plane
    // count is what tells the two roofs apart.
    EXPECT_NEAR(planes_area(), 894.43, 0.005);
    EXPECT_EQ(last_undo(), "Change Low Area Adjust Slope...");
    expect_fresh_plan();
}

TEST_F(SlopeModes, MultipleSelectionTogglesEdgesAndTakesAtMost500)
{
    command_(ADJUSTSLOPE_CMD);
    key('T');
    EXPECT_EQ(prompt_text(), "SELECT MULTIPLE EDGES (F2 to walk through list)    T (Toggle Selection Mode)");
    click_model(O + 40, O + 10);
    click_model(O, O + 10);
    click_model(O + 20, O);
    ASSERT_NE(edgeangle_state(), nullptr);
    EXPECT_EQ(edgeangle_state()->count, 3);
    click_model(O + 20, O);  // picked again: dropped
    EXPECT_EQ(edgeangle_state()->count, 2);
    // Several edges may differ in slope, so the dialog proposes the section's default. It opens on
    // the right click that closes the selection, not on the picks.
    drv.expect_dialog("AdjustSlopeDlg", [](test::DialogModal& d) {
        EXPECT_TRUE(d.visible(200));
        EXPECT_EQ(d.text(100), "6");  // the section's default
        d.set_text(100, "-1");
        d.ok();
    });
    right_click_model(O + 20, O + 10);
    EXPECT_EQ(current_mode(), 0);
    EXPECT_EQ(plane_count(), 2);
    expect_fresh_plan();

    // The 501st edge is refused.
    EDGEANGLE_STATE s;
    get_first_last_pnt(PL_LOWAREA, s.first, s.last);
    const int id = s.first.id;
    // The state is filled by hand instead of drawing 500 edges. The made-up ids start at 1000 so
    // that the real id is not among them; if it were, the call would drop that edge instead of
    // refusing it.
    s.count = EDGEANGLE_MAX_EDGES;
    for (int i = 0; i < EDGEANGLE_MAX_EDGES; ++i)
        s.edge_ids[static_cast<std::size_t>(i)] = 1000 + i;
    EXPECT_EQ(edgeangle_toggleedge(s, id), 0);
    // Setting the count to 0 is enough to empty the selection, as the old ids beyond it are not
    // looked at.
    s.count = 0;
    EXPECT_EQ(edgeangle_toggleedge(s, id), 1);
    EXPECT_EQ(s.count, 1);
    // The marker sits in the middle of the edge.
    EXPECT_NEAR(s.marks[0].x, at(O + 20, O).x, 1e-6);
    EXPECT_NEAR(s.marks[0].y, at(O + 20, O).y, 1e-6);
}

// Each source proposes its slope to the dialog, which then shows it.
TEST_F(SlopeModes, TheSlopesSourcesProposeTheirSlope)
{
    struct Case {
        const char* name;
        int command;
        int button;                          // 111 length, 110 point, 112 elevation
        std::vector<std::pair<double, double>> clicks;  // model feet after the dialog
        const char* typed;                   // the on-slope answer, or null
        double proposed;
    };
    // Length: the clicks are 10 ft apart, so 11.1803 ft along the slope rises sqrt(125 - 100) = 5
    // ft, which is 6 in 12. A length of 9 is shorter than the run and gives 0. The point lies on
    // the existing 6 in 12 plane and so proposes 6 again.
    const Case cases[] = {
        {"length", ADJUSTSLOPE_CMD, 111, {{O, O - 5}, {O + 10, O - 5}}, "11.1803", 6.0},
        {"shorter length", ADJUSTSLOPE_CMD, 111, {{O, O - 5}, {O + 10, O - 5}}, "9", 0.0},
        {"point", ADJUSTSLOPE_CMD, 110, {{O + 20, O + 4}}, nullptr, 6.0},
        {"elevation", ADJUSTSLOPE_CMD, 112, {{O + 20, O + 6}}, "5", 9.0},
        // Adjust All Slope measures from the section's elevation too.
        {"all, elevation", ADJUSTALLSLOPE_CMD, 112, {{O + 20, O + 6}}, "5", 9.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drv.expect_dialog("AdjustSlopeDlg", [&c](test::DialogModal& d) { d.click(c.button); });
        command_(c.command);
        // Adjust All Slope has no edge to pick, so its dialog opens with the command itself.
        if (c.command == ADJUSTSLOPE_CMD)
            click_model(O + 20, O);  // the eave
        ASSERT_EQ(current_mode(), EDGEANGLE_MODE);
        // Dialogs are expected in the order they open: the typed value comes before the second
        // AdjustSlopeDlg and must be queued first.
        if (c.typed)
            answer_value(drv, c.typed);
        // A start value no case proposes, so the check fails if the second dialog never opens.
        // That dialog is cancelled, which is why the stored slope is still 6 in 12 at the end.
        double shown = -100;
        drv.expect_dialog("AdjustSlopeDlg", [&shown](test::DialogModal& d) {
            shown = c_atof(d.text(100));
            d.cancel();
        });
        for (auto [x, y] : c.clicks)
            click_model(x, y);
        EXPECT_NEAR(shown, c.proposed, 0.001);
        EXPECT_EQ(current_mode(), 0);
        EXPECT_EQ(drv.pending(), 0u);
    }
    EXPECT_NEAR(lowarea_angles()[0], SLOPE6, 1e-9);  // nothing stored
}

TEST_F(SlopeModes, ClipboardGetsTheSlopeText)
{
    answer_slope("8", 1);
    command_(ADJUSTSLOPE_CMD);
    click_model(O + 20, O);
    EXPECT_EQ(clipboard::contents().text, "8\r\n");
    EXPECT_NEAR(lowarea_angles()[0], slope_to_angle(8), 1e-9);
    EXPECT_EQ(adjustslope_clipboard_choice(), 1);
    // The choice is shared state that outlives this test, so it is put back for the tests that
    // follow.
    adjustslope_clipboard_choice() = 0;
}

TEST_F(SlopeModes, DomeHeightGivesItsAngle)
{
    // A dome of radius 10: the first outline point its centre's radius
    // end, angle 36.87 degrees.
    const double a = std::atan(0.75) * 180.0 / 3.14159265358979323846;
    char name[] = "DOME";
    ASSERT_EQ(create_section(name, SK_DOME), 1);
    const int dome = current_section()->rec.number;
    int prev = add_pnt(PL_OUTLINE, at(O + 60, O).x, at(O + 60, O).y, 0, a, 0, 0, 0, -1, -1);
    add_pnt(PL_OUTLINE, at(O + 70, O).x, at(O + 70, O).y, 0, a, 0, 0, 0, prev, -1);
    place_newsect(0, nullptr);
    struct Case {
        const char* typed;
        double angle;
        bool refused;
    };
    // With radius 10 and height 5 the sphere's radius is 12.5 and its centre lies 7.5 below the
    // rim, so the angle is atan(7.5 / 10) = 36.87. A height of 12 exceeds the radius and is held
    // at the half sphere, angle 0. A height of 0 is refused and the old angle stays.
    const Case cases[] = {{"5", a, false}, {"12", 0.0, false}, {"0", 0.0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        start_sec(0, dome);
        drv.expect_dialog("CmdlineDlg", [c](test::DialogModal& d) {
            EXPECT_NEAR(c_atof(d.text(100)), 5.0, 1e-4);
            d.set_text(100, c.typed);
            d.ok();
        });
        // Reset to 36.87 degrees so that each case proposes 5 ft.
        for (const POINT_REC& p0 : list_of(dome, PL_OUTLINE)) {
            POINT_REC p = p0;
            p.angle = a;
            put_mem_rec(PL_OUTLINE, p.id, p);
        }
        if (c.refused)
            msgbox_script::expect(IDOK, "Height must be greater than zero");
        command_(ADJUSTALLSLOPE_CMD);
        EXPECT_EQ(current_mode(), 0);
        for (const POINT_REC& p : list_of(dome, PL_OUTLINE))
            EXPECT_NEAR(p.angle, c.refused ? a : c.angle, 1e-6);
    }
}

TEST_F(SlopeModes, EdgeToggleMakesTheGableAndGivesTheDefaultBack)
{
    command_(EDGETOGGLE_CMD);
    ASSERT_EQ(current_mode(), EDGETOGGLE_MODE);
    EXPECT_EQ(prompt_text(), "SELECT EDGE (F2 to walk through list)");
    click_model(O + 40, O + 10);
    // The mode ended with the first edge, so the second needs the command again.
    command_(EDGETOGGLE_CMD);
    click_model(O, O + 10);
    std::vector<double> a = lowarea_angles();
    EXPECT_EQ(a[1], -1.0);
    EXPECT_EQ(a[3], -1.0);  // the closing edge, on the last point
    EXPECT_EQ(plane_count(), 2);
    EXPECT_EQ(last_undo(), "Change Low Area Edge Toggle...");
    expect_fresh_plan();

    // Toggled back with a default of 9 in 12: the default, not 6.
    INF_REC info;
    i_get_rec(current_section()->rec.info_index, info);
    // info is a copy of the record, so the new default counts once i_put_rec has stored it.
    info.outline_slope = 9;
    i_put_rec(current_section()->rec.info_index, info);
    command_(EDGETOGGLE_CMD);
    click_model(O + 40, O + 10);
    EXPECT_NEAR(lowarea_angles()[1], slope_to_angle(9), 1e-9);

    // A default of 0 gives angle 0, a sloped edge.
    info.outline_slope = 0;
    i_put_rec(current_section()->rec.info_index, info);
    command_(EDGETOGGLE_CMD);
    click_model(O, O + 10);
    // Exactly 0 and not -1: toggling back must leave the edge sloped even when the default is
    // level.
    EXPECT_EQ(lowarea_angles()[3], 0.0);
}

// Save, a slope change, Undo, save: the store files as the first save
// wrote them.
TEST_F(SlopeModes, UndoGivesTheSavedFilesBack)
{
    auto save_and_read = [&] { return store_files::save_and_read(main); };
    const auto first = save_and_read();
    // Guards the comparisons below, which would also hold between two empty saves.
    ASSERT_GE(first.size(), 3u);
    // Each call undoes one command and saves again. The three edits run in turn on the same
    // project, so a state not fully restored by one also shows in the next comparison.
    auto undo_and_compare = [&](const char* what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(current_mode(), 0);
        undo_fn(main);
        drv.pump();
        start_sec(0, number_);
        // A plain comparison in EXPECT_TRUE keeps a failure from printing whole store files.
        EXPECT_TRUE(save_and_read() == first);
    };
    answer_slope("12");
    command_(ADJUSTALLSLOPE_CMD);
    undo_and_compare("Adjust All Slope");
    answer_slope("3");
    command_(ADJUSTSLOPE_CMD);
    click_model(O + 20, O);
    undo_and_compare("Adjust Slope");
    command_(EDGETOGGLE_CMD);
    click_model(O + 20, O);
    undo_and_compare("Edge Toggle");
}

}  // namespace

namespace {

// On a barrel the picked outline edge takes a typed elevation angle,
// brought into [0, 360) and held at 180.
TEST_F(SlopeModes, BarrelEdgesTakeAnElevationAngle)
{
    const int barrel =
        store_roof_section("BARREL", SK_BARREL, {{O + 60, O}, {O + 100, O}, {O + 100, O + 20}, {O + 60, O + 20}}, {});
    // Starts at 30 degrees, which none of the cases expects, so an answer that was not stored
    // would show.
    for (const POINT_REC& p0 : list_of(barrel, PL_OUTLINE)) {
        POINT_REC p = p0;
        p.angle = 30;
        put_mem_rec(PL_OUTLINE, p.id, p);
    }
    msgbox_script::set_unexpected_handler([](const msgbox_script::Box&) {});
    struct Case {
        const char* typed;
        double angle;
    };
    // 400 - 360 = 40 is within the limit. 200 is already in the circle but above 180, and -90 +
    // 360 = 270 is too, so both are held at 180.
    for (Case c : {Case{"400", 40.0}, Case{"200", 180.0}, Case{"-90", 180.0}}) {
        SCOPED_TRACE(c.typed);
        start_sec(0, barrel);
        drv.expect_dialog("CmdlineDlg", [c](test::DialogModal& d) {
            d.set_text(100, c.typed);
            d.ok();
        });
        command_(ADJUSTSLOPE_CMD);
        ASSERT_EQ(current_mode(), EDGEANGLE_MODE);
        EXPECT_EQ(prompt_text(), "SELECT EDGE");
        // The middle of the first outline edge, whose angle is kept on point 0.
        click_model(O + 80, O);
        EXPECT_EQ(current_mode(), 0);
        EXPECT_NEAR(list_of(barrel, PL_OUTLINE)[0].angle, c.angle, 1e-9);
    }
}

}  // namespace
