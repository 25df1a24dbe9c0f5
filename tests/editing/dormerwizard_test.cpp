// Mode 33 driven through the whole shell: the dormer, eave extension and
// dutch gable wizards from their commands to the built sections, the
// overhangs of a dormer section, Specify... measuring, and the ends.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/shell/mainwnd.h"
#include "planview/modes/appmsg.h"
#include "planview/modes/inputpnt.h"
#include "planview/modes/modes.h"
#include "planview/draw/viewmap.h"
#include "planview/bars/prompt.h"
#include "editing/dormerbuild.h"
#include "editing/dormerdlg.h"
#include "editing/dormerwizard.h"
#include "model/undo.h"
#include "platform/msgbox.h"
#include "tests/editing/dormer_fixture.h"
#include "tests/support/plan_check.h"

namespace {

using namespace dormertest;
using addroof_script::click_at;
using addroof_script::move_to;
using addroof_script::right_click_at;

constexpr const char* SELECT_EDGE = "SELECT LOW AREA EDGE (F2 to walk through list)";
constexpr const char* PLACE_DORMER =
    "PLACE DORMER    A (Adjust)    O (On Slope)    R (Reference)    T (Toggle Locator Point)";

// Each test runs the real mode procedure by messages to the main window. A command opens the
// dialog, clicks choose the eave and the place, and the built section, the undo list and the
// plan's pixels are then checked.
class DormerWizard : public DormerProject {
protected:
    void SetUp() override
    {
        DormerProject::SetUp();
        // Has to come after the base SetUp, or the fixture's recording procedure would still
        // answer for this mode.
        register_modeproc(DORMERWIZARD_MODE, cv_dormerwizard);  // the fixture records every mode
        PROGRAM_SETTINGS& s = program_settings();
        // Inches: places snap to whole feet here, so a cursor offset of 16.8 ft becomes 17.
        s.snapval = 12.0;
        s.orthomode = 0;
        s.attachmode = 0;
        // The T key writes the locator into the program settings, so a test that cycles it would
        // otherwise change where the next one starts.
        s.dorm_locator = 0;
        s.repeat_flags = {};
        dormer_kept() = DORMER_KEPT{};
    }
    int main_gable()
    {
        // The roof is rebuilt by section name, and one test stores three gables side by side in
        // the list, so each gets its own name. The counter runs on from test to test in the same
        // process.
        static int n = 0;
        const std::string name = "MAIN" + std::to_string(n++);
        int g = gable(name.c_str());
        addroof_script::view_about(store_world_x(20), store_world_y(15), 60);
        project_flags().checkpoint_due = 0;  // the stored gable is no edit of the mode's
        return g;
    }
    // The command with the dialog's handler.
    void command(int id, std::function<void(test::DialogModal&)> dialog)
    {
        // The answer is queued before the command is sent, because the modal dialog opens and
        // closes inside SendMessage. Nothing left pending afterwards proves that it really came
        // up.
        drv.expect_dialog("DORMERDLG", std::move(dialog));
        SendMessageA(main, WM_COMMAND, static_cast<WPARAM>(id), 0);
        EXPECT_EQ(drv.pending(), 0u);
    }
    // Plan feet to the world coordinates that the click helpers take; model_x and model_y go the
    // other way in the checks.
    double wx(double x) const { return store_world_x(x); }
    double wy(double y) const { return store_world_y(y); }
    // The sections made since `before` sections were there.
    const SECT_NODE* last_section() const { return sec_list().back().get(); }
};

// Gable, 12 in 12, Elevation 12, width 6, no overhangs.
void answer_gable(test::DialogModal& d)
{
    // Sets the style, the slope and the sizes outright, since the dialog can come up with values
    // from an earlier run. With both overhangs 0 the roof corners and the wall corners coincide.
    d.select(DD_STYLE, "Gable");
    d.set_text(DD_SLOPE, "12");
    d.select(DD_SPECIFY, 0);
    d.set_text(DD_VALUE, "12");
    d.select(DD_WIDTHTYPE, 0);
    d.set_text(DD_WIDTH, "6");
    d.set_text(DD_SIDE, "0");
    d.set_text(DD_FRONT, "0");
    d.ok();
}

// The section's outline and low area as the construction builds them from
// a state placed 17 ft along the front eave and 2 ft in.
void expect_as_built(const SECT_NODE& made, int parent, const DORMER_STATE& like)
{
    // Works on a copy and sets the place from literal numbers, so a click that landed elsewhere
    // shows up as a wrong outline instead of being carried into the expected one.
    DORMER_STATE st = like;
    // The eave starts at x = 40 and runs toward smaller x, so 17 ft along it is x = 23.
    st.place_x = store_world_x(40 - 17);
    st.place_y = store_world_y(2);
    DORMER_FIGURE fig = dormer_figure(st);
    EXPECT_EQ(made.rec.kind, SK_DORMER);
    SECT_REC p;
    // A return of 0 means the parent was found. A failed ASSERT leaves only this helper; the
    // calling test goes on with its own checks.
    ASSERT_EQ(s_find_parent(made.rec.number, p, 1), 0);
    EXPECT_EQ(p.number, parent);
    std::vector<POINT_REC> outline = list_of(made.rec.number, PL_OUTLINE);
    ASSERT_EQ(outline.size(), 4u);
    // The outline is compared corner by corner, so its starting corner and direction count as well
    // as its shape.
    const PNT2D want[4] = {fig.f, fig.g, fig.k, fig.q};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(outline[static_cast<std::size_t>(i)].x, want[i].x, 1e-6) << i;
        EXPECT_NEAR(outline[static_cast<std::size_t>(i)].y, want[i].y, 1e-6) << i;
        EXPECT_NEAR(outline[static_cast<std::size_t>(i)].z, fig.elevation, 1e-9) << i;
    }
    // The front corner on the start side is the place: 17 ft along, 2 in.
    EXPECT_NEAR(model_x(fig.q.x), 23, 1e-9);
    // The expected outline comes from dormer_figure itself, so these literal values are what tie
    // it to the place that was asked for.
    EXPECT_NEAR(model_y(fig.q.y), 2, 1e-9);
    EXPECT_NEAR(fig.elevation, 12, 1e-9);
    // The roof it makes: two dormer planes of 15 sq ft in plan at 12 in
    // 12, the front plane less the 30 sq ft footprint.
    SECT_REC parent_rec;
    s_get_rec(parent, parent_rec);
    ROOF_NODE node;
    ASSERT_EQ(rebuild_roof_node(parent_rec.name, node), 1);
    int planes = 0;
    double front = 0;
    // A plane carries the number of the section it belongs to, which tells the dormer's planes
    // from those of the gable under it.
    for (const auto& pl : node.planes) {
        if (pl.id == made.rec.number) {
            ++planes;
            // The main roof is 6 in 12 with its eave at 10 ft. It reaches the dormer's eave height
            // of 12 ft at 4 ft in and its ridge height of 15 ft at 10 ft in. From the front at 2
            // ft the sides are 2 and 8 ft long, so a plane covers (2 + 8) / 2 x 3 = 15 sq ft in
            // plan, and 15 x 1.4142 = 21.21 on the slope.
            EXPECT_NEAR(plane_area(*pl.polygon), 21.21, 5e-3);
        } else if (pl.id == parent) {
            double cy = 0;
            for (const auto& v : pl.polygon->vertices)
                cy += v.y;
            // Both main planes carry the parent's number. The front one lies between y = 0 and 15,
            // the back one beyond, so the mean y of the corners separates them.
            if (cy / pl.polygon->count() < 15)
                front += plane_area(*pl.polygon);
        }
    }
    EXPECT_EQ(planes, 2);
    // In plan 40 x 15 - 30 = 570 sq ft, and at 6 in 12 the slope factor is 1.1180, giving 637.28.
    EXPECT_NEAR(front, 637.28, 5e-3);
}

// The three ways of giving the place must lead to one result. Each pass stores its own gable and
// makes it current, so no pass sees the dormer cut into the roof of an earlier one.
TEST_F(DormerWizard, ClickedTypedAndOnSlopePlacesBuildTheSameDormer)
{
    enum How { CLICK, ADJUST, ON_SLOPE };
    for (How how : {CLICK, ADJUST, ON_SLOPE}) {
        SCOPED_TRACE(how);
        int g = main_gable();
        start_sec(0, g);
        int undo_before = undo_count();
        command(3015, answer_gable);
        ASSERT_NE(dormer_state(), nullptr);
        EXPECT_EQ(current_mode(), DORMERWIZARD_MODE);
        EXPECT_EQ(prompt_text(), SELECT_EDGE);
        click_at(main, wx(20), wy(0));
        DORMER_STATE& st = *dormer_state();
        ASSERT_EQ(st.step, DORMER_STEP_PLACE);
        EXPECT_EQ(prompt_text(), PLACE_DORMER);
        // The start of the eave is its end at x = 40 on this outline, so
        // that into the roof is bearing + 270.
        EXPECT_NEAR(model_x(st.edge_start.x), 40, 1e-9);
        EXPECT_NEAR(ref_point().x, st.edge_start.x, 1e-9);
        // Building the dormer ends the mode and frees its state, so what the later check needs is
        // copied while it still exists. The reference st must not be used after that either.
        const DORMER_STATE kept = st;
        // Two moves make the mode take off the figure drawn at the first place before it draws the
        // second. A leftover would fail the redraw check at the end of the pass.
        move_to(main, wx(30), wy(5));
        move_to(main, wx(23.2), wy(1.9));
        EXPECT_NEAR(model_x(st.place_x), 23, 1e-9);  // snapped by 12 in along the eave
        EXPECT_NEAR(model_y(st.place_y), 2, 1e-9);
        if (how == CLICK) {
            click_at(main, wx(23.2), wy(1.9));
        } else {
            // The handler runs inside the key message below, so it has to be queued first.
            drv.expect_dialog("CmdlineDlg", [how](test::DialogModal& d) {
                // Prefilled with the cursor's offsets, on the slope with O.
                EXPECT_NEAR(std::stod(d.text(100)), 17.0, 1e-3);
                // At 6 in 12, 2 ft in plan measure 2 x 1.1180 = 2.2361 ft on the slope. The
                // tolerance leaves room for the rounding of the shown text.
                EXPECT_NEAR(std::stod(d.text(101)), how == ADJUST ? 2.0 : 2.2361, 1e-3);
                d.set_text(100, "17");
                // Typed with seven decimals so that the place worked back into plan stays within
                // the 1e-6 allowed for the outline.
                d.set_text(101, how == ADJUST ? "2" : "2.2360680");
                d.ok();
            });
            SendMessageA(main, WM_KEYDOWN, how == ADJUST ? 'A' : 'O', 0);
            EXPECT_EQ(drv.pending(), 0u);
        }
        EXPECT_EQ(current_mode(), 0);
        EXPECT_EQ(dormer_state(), nullptr);
        expect_as_built(*last_section(), g, kept);
        // The whole run, from dialog to built section, is a single undo step.
        EXPECT_EQ(undo_count(), undo_before + 1);
        EXPECT_TRUE(undo_label().ends_with("Dormer Wizard...")) << undo_label();
        EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
    }
}

// The direction in which an outline was drawn must not decide which side of the eave is the roof,
// nor from which end the offset is measured.
TEST_F(DormerWizard, EitherWindingPutsTheDormerIntoTheRoof)
{
    double s = pitch_deg(6);
    int ccw = roof("CCW", {{0, 0}, {40, 0}, {40, 30}, {0, 30}}, {s, -1, s, -1}, 10.0);
    // The same rectangle walked the other way. Its first edge is now a gable end, so the slope
    // list shifts by one to keep the eaves at y = 0 and y = 30.
    int cw = roof("CW", {{0, 0}, {0, 30}, {40, 30}, {40, 0}}, {-1, s, -1, s}, 10.0);
    addroof_script::view_about(wx(20), wy(15), 60);
    std::vector<std::vector<POINT_REC>> made;
    for (int g : {ccw, cw}) {
        start_sec(0, g);
        EXPECT_EQ(outline_orientation(), g == ccw ? 1 : 0);
        command(3015, answer_gable);
        click_at(main, wx(20), wy(0));
        ASSERT_NE(dormer_state(), nullptr);
        EXPECT_NEAR(model_x(dormer_state()->edge_start.x), 40, 1e-9);
        click_at(main, wx(23), wy(2));
        made.push_back(list_of(last_section()->rec.number, PL_OUTLINE));
    }
    ASSERT_EQ(made[0].size(), 4u);
    ASSERT_EQ(made[1].size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        // Compared index by index: the corners must agree in order too, not just as a set.
        EXPECT_DOUBLE_EQ(made[0][i].x, made[1][i].x);
        EXPECT_DOUBLE_EQ(made[0][i].y, made[1][i].y);
        EXPECT_GE(model_y(made[1][i].y), 2 - 1e-9);  // inside the roof
    }
}

// The result is 1 for counter-clockwise and 0 otherwise, so 0 covers a clockwise outline as well
// as one with no area. Both world axes are reversed against the plan, which amounts to a half turn
// and leaves the winding as it is: the first two edges, (-10,0) and (0,-10), have the cross
// product +100.
TEST_F(DormerWizard, OutlineOrientationTable)
{
    struct Case {
        const char* what;
        std::vector<PNT2D> pts;
        int want;
    };
    // World x grows to the left and y downward: (0,0) (-10,0) (-10,-10)
    // runs right then up on the plan, counter-clockwise.
    const std::vector<Case> cases = {
        {"counter-clockwise", {{0, 0}, {-10, 0}, {-10, -10}, {0, -10}}, 1},
        {"clockwise", {{0, 0}, {0, -10}, {-10, -10}, {-10, 0}}, 0},
        {"two points", {{0, 0}, {-10, 0}}, 0},
        {"none", {}, 0},
        {"straight vertex", {{0, 0}, {-5, 0}, {-10, 0}, {-10, -10}, {0, -10}}, 1},
        {"reversing vertex", {{0, 0}, {-10, 0}, {-15, 0}, {-10, 0}, {-10, -10}, {0, -10}}, 1},
        {"all on a line", {{0, 0}, {-10, 0}, {-20, 0}}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(outline_orientation_of(c.pts), c.want) << c.what;
}

// T steps through four locators and stores the choice in the settings, where the next dormer finds
// it. An eave extension ignores the stored value.
TEST_F(DormerWizard, LocatorsCycleAndPersist)
{
    int g = main_gable();
    command(3015, [](test::DialogModal& d) {
        d.select(DD_STYLE, "Gable");
        d.set_text(DD_SLOPE, "12");
        d.select(DD_SPECIFY, 0);
        d.set_text(DD_VALUE, "12");
        d.set_text(DD_WIDTH, "6");
        // Overhangs are in inches, so 6 is 0.5 ft. With none, the wall corner checked below would
        // fall on the roof corner and the offset could not be seen.
        d.set_text(DD_SIDE, "6");
        d.set_text(DD_FRONT, "6");
        d.ok();
    });
    click_at(main, wx(20), wy(0));
    DORMER_STATE& st = *dormer_state();
    EXPECT_EQ(st.locator, 0);
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) {
        SendMessageA(main, WM_KEYDOWN, 'T', 0);
        seen.push_back(st.locator);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 0}));
    SendMessageA(main, WM_KEYDOWN, 'T', 0);
    SendMessageA(main, WM_KEYDOWN, 'T', 0);
    ASSERT_EQ(st.locator, 2);
    EXPECT_EQ(program_settings().dorm_locator, 2);
    // Locator 2 carries the front wall corner: the roof corner lies 0.5 ft
    // back along the eave and 0.5 ft out of the roof from the cursor.
    move_to(main, wx(23), wy(3));
    DORMER_FIGURE fig = dormer_figure(st);
    // Back toward the start at x = 40 means a larger x, 23 + 0.5, and out of the roof a smaller y,
    // 3 - 0.5.
    EXPECT_NEAR(model_x(fig.q.x), 23.5, 1e-9);
    EXPECT_NEAR(model_y(fig.q.y), 2.5, 1e-9);
    right_click_at(main, wx(23), wy(3));
    EXPECT_EQ(current_mode(), 0);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());

    // The next dormer starts on locator 2; an extension on 0.
    start_sec(0, g);
    command(3015, [](test::DialogModal& d) { d.ok(); });
    ASSERT_NE(dormer_state(), nullptr);
    EXPECT_EQ(dormer_state()->locator, 2);
    right_click_at(main, wx(23), wy(3));
    command(3020, [](test::DialogModal& d) { d.ok(); });
    ASSERT_NE(dormer_state(), nullptr);
    EXPECT_EQ(dormer_state()->locator, 0);
    right_click_at(main, wx(23), wy(3));
    EXPECT_EQ(current_mode(), 0);
}

// Refused edges, a cancelled prompt and a trip to another mode must all leave the run where it
// was, with the same state object and nothing added to the undo list.
TEST_F(DormerWizard, UnslopedEdgesAreRefusedAndCancelOfAdjustKeepsPlacing)
{
    main_gable();
    int undo_before = undo_count();
    command(3015, answer_gable);
    DORMER_STATE& st = *dormer_state();
    // The gable end at x = 40 is no eave.
    set_prompt("");
    click_at(main, wx(40), wy(15));
    EXPECT_EQ(st.step, DORMER_STEP_CHOOSE);
    // The prompt was blanked before the click, so this text has been put up anew by the refusal.
    EXPECT_EQ(prompt_text(), SELECT_EDGE);
    // The walk bringing the same edge.
    SendMessageA(main, WM_KEYDOWN, VK_F2, 0);
    EXPECT_EQ(walklist_request().kind, PL_LOWAREA);
    EXPECT_EQ(walklist_request().value, 1);
    // From here the test plays the part of the walk: it leaves select mode, writes the two ends of
    // an edge into the request and sends the message that reports a pick.
    set_selectmode_flag(0);
    std::vector<POINT_REC> low = list_of(current_section()->rec.number, PL_LOWAREA);
    // The edge from low[1] to low[2] is the gable end at x = 40; the one from low[0] to low[1] is
    // the front eave used further down.
    walklist_request().point = low[2];
    walklist_request().partner = low[1];
    msgbox_script::expect(IDOK, "Select an active low area edge.");
    SendMessageA(main, UM_WALKDONE, 1, 0);
    EXPECT_EQ(msgbox_script::pending(), 0u);
    EXPECT_EQ(st.step, DORMER_STEP_CHOOSE);
    EXPECT_EQ(prompt_text(), SELECT_EDGE);
    // The walk bringing the front eave.
    walklist_request().point = low[1];
    walklist_request().partner = low[0];
    SendMessageA(main, UM_WALKDONE, 1, 0);
    ASSERT_EQ(st.step, DORMER_STEP_PLACE);
    EXPECT_NEAR(model_x(st.edge_start.x), 40, 1e-9);
    // Esc in the A prompt: still placing.
    move_to(main, wx(23), wy(2));
    drv.expect_dialog("CmdlineDlg", [](test::DialogModal& d) { d.cancel(); });
    SendMessageA(main, WM_KEYDOWN, 'A', 0);
    EXPECT_EQ(st.step, DORMER_STEP_PLACE);
    EXPECT_EQ(current_mode(), DORMERWIZARD_MODE);
    EXPECT_EQ(prompt_text(), PLACE_DORMER);
    // R hands the plan to the Reference Point mode and gets it back.
    SendMessageA(main, WM_KEYDOWN, 'R', 0);
    EXPECT_EQ(current_mode(), MODE_REFPOINT);
    // The wizard is kept as the pushed mode while the reference point is set, so end_mode returns
    // to it instead of ending the run.
    EXPECT_EQ(mode_state().pushed_mode, DORMERWIZARD_MODE);
    end_mode();
    EXPECT_EQ(current_mode(), DORMERWIZARD_MODE);
    EXPECT_EQ(st.step, DORMER_STEP_PLACE);
    // After a redraw the figure is drawn again; the right button ends.
    redraw_view(1, 1);
    right_click_at(main, wx(23), wy(2));
    EXPECT_EQ(current_mode(), 0);
    EXPECT_EQ(undo_count(), undo_before);
    // A second drawing of the figure removes it. Had the redraw left the figure off the plan, the
    // drawing at the end would put one there, and this check would find it.
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

// An extension hangs on the eave's line, so only the offset along it is asked for and the prompt
// offers no O key.
TEST_F(DormerWizard, EaveExtensionTypedAcross)
{
    int g = main_gable();
    int undo_before = undo_count();
    command(3020, [](test::DialogModal& d) {
        d.set_text(DD_SLOPE, "3");
        d.select(DD_SPECIFY, 0);
        d.set_text(DD_VALUE, "4");
        d.set_text(DD_WIDTH, "10");
        d.ok();
    });
    click_at(main, wx(20), wy(0));
    DORMER_STATE& st = *dormer_state();
    ASSERT_EQ(st.step, DORMER_STEP_PLACE);
    EXPECT_EQ(prompt_text(), "PLACE EAVE EXTENSION    A (Adjust)    R (Reference)    T (Toggle Locator Point)");
    move_to(main, wx(28), wy(3));
    // On the eave's line.
    EXPECT_NEAR(model_y(st.place_y), 0, 1e-9);
    drv.expect_dialog("CmdlineDlg", [](test::DialogModal& d) {
        // The cursor at x = 28 is 40 - 28 = 12 ft from the start of the eave.
        EXPECT_EQ(std::stod(d.text(100)), 12.0);
        d.set_text(100, "15");
        d.ok();
    });
    SendMessageA(main, WM_KEYDOWN, 'A', 0);
    EXPECT_EQ(current_mode(), 0);
    const SECT_NODE& ext = *last_section();
    EXPECT_EQ(ext.rec.kind, SK_REGULAR);
    std::vector<POINT_REC> outline = list_of(ext.rec.number, PL_OUTLINE);
    ASSERT_EQ(outline.size(), 4u);
    // 15 ft from the start is x = 40 - 15 = 25, the width of 10 ends it at x = 15, and the 4 ft
    // run outward to y = -4.
    const double want[4][2] = {{25, 0}, {25, -4}, {15, -4}, {15, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(model_x(outline[static_cast<std::size_t>(i)].x), want[i][0], 1e-6) << i;
        EXPECT_NEAR(model_y(outline[static_cast<std::size_t>(i)].y), want[i][1], 1e-6) << i;
    }
    EXPECT_EQ(undo_count(), undo_before + 1);
    EXPECT_TRUE(undo_label().ends_with("Eave Extension Wizard...")) << undo_label();
    // The main gable stays current after the extension is built.
    EXPECT_EQ(current_section()->rec.number, g);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

// This wizard takes a roof plane instead of an eave and a place: one click on a plane with a
// single apex builds the section.
TEST_F(DormerWizard, DutchGableOnTheHipEnd)
{
    double s = pitch_deg(6);
    int h = roof("HIP", {{0, 0}, {40, 0}, {40, 20}, {0, 20}}, {s, s, s, s}, 10.0);
    addroof_script::view_about(wx(20), wy(10), 60);
    project_flags().checkpoint_due = 0;
    int undo_before = undo_count();
    auto up4 = [](test::DialogModal& d) {
        // Up is measured in plan here: 4 ft in from the eave at 10 ft, a 6 in 12 roof stands at 10
        // + 4 x 0.5 = 12 ft.
        d.select(DD_SPECIFY, "Up");
        d.set_text(DD_VALUE, "4");
        d.set_text(DD_FRONT, "0");
        d.ok();
    };
    command(3019, up4);
    EXPECT_EQ(prompt_text(), "SELECT PLANE");
    // Beside the roof nothing happens.
    click_at(main, wx(50), wy(10));
    EXPECT_EQ(current_mode(), DORMERWIZARD_MODE);
    std::size_t before = sec_list().size();
    click_at(main, wx(39), wy(10));
    EXPECT_EQ(current_mode(), 0);
    ASSERT_EQ(sec_list().size(), before + 1);
    const SECT_NODE& dutch = *last_section();
    // Up 4 from the eave corners the search found: the face 4 ft in at
    // 12 ft, 12 ft wide, reaching back to the apex at x = 30.
    EXPECT_EQ(dutch.rec.kind, SK_DORMER);
    std::vector<POINT_REC> outline = list_of(dutch.rec.number, PL_OUTLINE);
    ASSERT_EQ(outline.size(), 4u);
    // With equal slopes the hips close in by 1 ft on each side for each foot inward, so the face
    // runs from y = 4 to 16. They meet 10 ft in, half the 20 ft depth, at x = 30.
    const double want[4][2] = {{36, 4}, {30, 4}, {30, 16}, {36, 16}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(model_x(outline[static_cast<std::size_t>(i)].x), want[i][0], 1e-6) << i;
        EXPECT_NEAR(model_y(outline[static_cast<std::size_t>(i)].y), want[i][1], 1e-6) << i;
        EXPECT_NEAR(outline[static_cast<std::size_t>(i)].z, 12, 1e-6) << i;
    }
    EXPECT_EQ(undo_count(), undo_before + 1);
    EXPECT_TRUE(undo_label().ends_with("Dutch Gable Wizard...")) << undo_label();

    // A side plane has no single apex: the mode ends, nothing built.
    start_sec(0, h);
    command(3019, up4);
    // The plane clicked at (20, 2) ends in the ridge from x = 10 to 30, so it has two upper
    // corners.
    msgbox_script::expect(IDOK, "Sorry, no single apex was found.");
    click_at(main, wx(20), wy(2));
    EXPECT_EQ(msgbox_script::pending(), 0u);
    EXPECT_EQ(current_mode(), 0);
    EXPECT_EQ(sec_list().size(), before + 1);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

// With a dormer as the current section the same command opens a small overhang dialog instead of
// the wizard, and no mode stays active.
TEST_F(DormerWizard, ADormerCurrentEditsItsOverhangs)
{
    main_gable();
    DORMER_STATE& st = on_front_eave(DK_DORMER, 17, 2);
    st.style = DS_GABLE;
    st.slope = 12;
    st.specify = 0;
    st.value = 12;
    st.width = 6;
    st.side_overhang = 6;
    st.front_overhang = 4;
    ASSERT_EQ(create_dormer(st), 1);
    // The dormer was built without running the mode, so the test has to free the state itself; the
    // later check for a null state relies on it. From here st is no longer valid.
    free_dormer_state();
    int dormer = last_section()->rec.number;
    start_sec(0, dormer);
    project_flags().checkpoint_due = 0;
    int undo_before = undo_count();
    drv.expect_dialog("DormerOverhangDlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.caption(), "Adjust Dormer Overhang");
        EXPECT_EQ(std::stod(d.text(100)), 6.0);
        EXPECT_EQ(std::stod(d.text(101)), 4.0);
        EXPECT_EQ(GetFocus(), d.item(100));
        // Typed and then cancelled: the stored 6 must survive, which shows that fields are not
        // written back as they change.
        d.set_text(100, "9");
        d.cancel();
    });
    SendMessageA(main, WM_COMMAND, 3015, 0);
    EXPECT_EQ(drv.pending(), 0u);
    EXPECT_EQ(current_mode(), 0);
    EXPECT_EQ(dormer_state(), nullptr);
    EXPECT_EQ(defaults_of(dormer).dormer_side_overhang, 6.0);
    EXPECT_EQ(undo_count(), undo_before);

    drv.expect_dialog("DormerOverhangDlg", [](test::DialogModal& d) {
        d.set_text(100, "3");
        d.set_text(101, "-2");
        d.click(102);
    });
    SendMessageA(main, WM_COMMAND, 3015, 0);
    EXPECT_EQ(current_mode(), 0);
    EXPECT_EQ(defaults_of(dormer).dormer_side_overhang, 3.0);
    // The typed -2 is stored as 0.
    EXPECT_EQ(defaults_of(dormer).dormer_front_overhang, 0.0);
    EXPECT_EQ(undo_count(), undo_before + 1);
    EXPECT_TRUE(undo_label().ends_with("Dormer Wizard...")) << undo_label();
}

// Specify... closes the dialog, lets two clicks measure a length and opens the dialog again with
// it. The repeat flag opens it again after a part is built.
TEST_F(DormerWizard, SpecifyMeasuresAndTheRepeatFlagReopens)
{
    main_gable();
    int undo_before = undo_count();
    // Half-foot snapping, so that the second click at x = 17.5 can give a width of exactly 7.5.
    program_settings().snapval = 6.0;
    // Specify... of the width: two clicks 7.5 ft apart.
    command(3015, [](test::DialogModal& d) {
        d.select(DD_STYLE, "Gable");
        d.set_text(DD_WIDTH, "5");
        d.click(603);
    });
    ASSERT_NE(dormer_state(), nullptr);
    EXPECT_EQ(dormer_state()->step, DORMER_STEP_MEASURING);
    click_at(main, wx(10), wy(10));
    drv.expect_dialog("DORMERDLG", [](test::DialogModal& d) {
        // 17.5 - 10 = 7.5 takes the place of the typed 5.
        EXPECT_EQ(std::stod(d.text(DD_WIDTH)), 7.5);
        d.set_text(DD_WIDTH, "6.25");
        d.click(603);
    });
    click_at(main, wx(17.5), wy(10));
    EXPECT_EQ(drv.pending(), 0u);
    // A right click brings the dialog back with the typed text.
    click_at(main, wx(10), wy(10));
    drv.expect_dialog("DORMERDLG", [](test::DialogModal& d) {
        // Compared as text: a measurement given up after its first point must hand back what was
        // typed.
        EXPECT_EQ(d.text(DD_WIDTH), "6.25");
        answer_gable(d);
    });
    right_click_at(main, wx(12), wy(10));
    EXPECT_EQ(drv.pending(), 0u);
    ASSERT_NE(dormer_state(), nullptr);
    EXPECT_EQ(dormer_state()->step, DORMER_STEP_CHOOSE);

    // The repeat flag on: the dialog again after the part, with its values.
    program_settings().repeat_flags[36] = 1;
    click_at(main, wx(20), wy(0));
    drv.expect_dialog("DORMERDLG", [](test::DialogModal& d) {
        // The 6 set by answer_gable, not the earlier measured or typed widths. Cancelling here
        // ends the mode but keeps the dormer just built.
        EXPECT_EQ(std::stod(d.text(DD_WIDTH)), 6.0);
        d.cancel();
    });
    click_at(main, wx(23), wy(2));
    EXPECT_EQ(drv.pending(), 0u);
    EXPECT_EQ(current_mode(), 0);
    EXPECT_EQ(last_section()->rec.kind, SK_DORMER);
    EXPECT_EQ(undo_count(), undo_before + 1);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

// A place that would give a corner a negative world coordinate is turned down after the prompt is
// accepted. Nothing is built and the run stays at the placing step.
TEST_F(DormerWizard, ANegativeCornerIsRefusedAndPlacingGoesOn)
{
    main_gable();
    command(3015, answer_gable);
    click_at(main, wx(20), wy(0));
    DORMER_STATE& st = *dormer_state();
    ASSERT_EQ(st.step, DORMER_STEP_PLACE);
    move_to(main, wx(23), wy(2));
    // So far into the roof that the dormer passes the world's edge.
    const double beyond = world_corner_y() / u_ + 10;
    std::size_t before = sec_list().size();
    msgbox_script::expect(IDOK, "Negative point not accepted.");
    drv.expect_dialog("CmdlineDlg", [beyond](test::DialogModal& d) {
        d.set_text(100, "17");
        // World y falls going up the plan, so an offset 10 ft longer than the distance to the
        // world's edge brings the corner below zero.
        d.set_text(101, std::to_string(beyond));
        d.ok();
    });
    SendMessageA(main, WM_KEYDOWN, 'A', 0);
    EXPECT_EQ(msgbox_script::pending(), 0u);
    EXPECT_EQ(sec_list().size(), before);
    EXPECT_EQ(st.step, DORMER_STEP_PLACE);
    EXPECT_EQ(current_mode(), DORMERWIZARD_MODE);
    EXPECT_EQ(prompt_text(), PLACE_DORMER);
    move_to(main, wx(24), wy(3));
    right_click_at(main, wx(23), wy(2));
    EXPECT_EQ(current_mode(), 0);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

// The mode erases its figure by drawing it again, which works only if the second drawing touches
// exactly the same pixels. Each kind, style and locator here is drawn straight into the plan
// without running the mode.
TEST_F(DormerWizard, EveryFigureDrawnTwiceIsGone)
{
    main_gable();
    struct Case {
        const char* what;
        int kind, style, locator;
        double side, front;
    };
    const Case cases[] = {
        {"gable", DK_DORMER, DS_GABLE, 0, 0, 0},         {"gable with walls", DK_DORMER, DS_GABLE, 3, 6, 6},
        {"hip with walls", DK_DORMER, DS_HIP, 1, 6, 0},  {"shed with walls", DK_DORMER, DS_SHED, 2, 0, 6},
        {"barrel", DK_DORMER, DS_BARREL, 0, 6, 6},       {"extension", DK_EAVEEXTENSION, DS_GABLE, 1, 0, 0},
    };
    const std::vector<std::uint32_t> clean = plancheck::plan_pixels();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DORMER_STATE& st = on_front_eave(c.kind, 17, 2);
        st.style = c.style;
        st.locator = c.locator;
        st.width = 6;
        st.slope = 12;
        st.value = 4;
        st.side_overhang = c.side;
        st.front_overhang = c.front;
        HDC dc = init_mem_hdc(HDC_PLANVIEW, DORMERWIZARD_MODE);
        ASSERT_NE(dc, nullptr);
        draw_dormerfigure(dc, st);
        release_mem_hdc(dc, HDC_PLANVIEW, DORMERWIZARD_MODE);
        // Makes sure that something was drawn at all; an empty figure would pass the second
        // comparison too.
        EXPECT_GT(plancheck::differing(plancheck::plan_pixels(), clean), 50u);
        dc = init_mem_hdc(HDC_PLANVIEW, DORMERWIZARD_MODE);
        draw_dormerfigure(dc, st);
        release_mem_hdc(dc, HDC_PLANVIEW, DORMERWIZARD_MODE);
        EXPECT_EQ(plancheck::differing(plancheck::plan_pixels(), clean), 0u);
    }
}

// Whichever way a run is given up, there must be no new section, no undo step and no mark on the
// plan.
TEST_F(DormerWizard, AbandonedRunsBuildNothing)
{
    int g = main_gable();
    int undo_before = undo_count();
    std::size_t before = sec_list().size();
    // Cancel in the dialog.
    command(3015, [](test::DialogModal& d) { d.cancel(); });
    EXPECT_EQ(current_mode(), 0);
    EXPECT_EQ(dormer_state(), nullptr);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
    // The right button while choosing the eave.
    command(3020, [](test::DialogModal& d) { d.ok(); });
    EXPECT_EQ(current_mode(), DORMERWIZARD_MODE);
    right_click_at(main, wx(20), wy(0));
    EXPECT_EQ(current_mode(), 0);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
    EXPECT_EQ(sec_list().size(), before);
    EXPECT_EQ(undo_count(), undo_before);

    // No room for another section: no dialog, the mode ends.
    for (std::size_t i = sec_list().size(); i < 1000; ++i) {
        char name[21];
        std::snprintf(name, sizeof name, "F%zu", i);
        // Fills the list up to 1000 sections, where the wizard refuses to start.
        ASSERT_EQ(create_section(name, SK_REGULAR), 1);
    }
    start_sec(0, g);
    project_flags().checkpoint_due = 0;
    msgbox_script::expect(IDOK, "Sections");
    // Sent directly and not through command(), which would wait for a dialog that must not open
    // here.
    SendMessageA(main, WM_COMMAND, 3015, 0);
    EXPECT_EQ(msgbox_script::pending(), 0u);
    EXPECT_EQ(current_mode(), 0);
    EXPECT_EQ(dormer_state(), nullptr);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

}  // namespace
