// Point Adjust, Add Point and Remove Point on the 40 x 20 ft hip at 6 in
// 12, driven through the shell: the corners of the outline and the low
// area, the Shift partner, typed offsets and their refusal below 0, the
// list limits, the undo entries and the plan left clean.
#include "planview/modes/walks.h"
#include "tests/app/pointmodes_fixture.h"

namespace {

using namespace pointmodes_fixture;
using namespace addroof_script;

// Without corner 3 the points (0, 0), (-40, 0) and (-40, 20) remain, half the rectangle: 400 sq ft
// in plan, 447.21 on the slope.
TEST_F(PointModes, RemovePointWithShiftLeavesATriangleInBothLists)
{
    EXPECT_NEAR(roof_area(), 894.43, 0.005);
    const int position = undo_list().position;
    command_(ERASEPNT_CMD_LOWAREA);
    ASSERT_EQ(current_mode(), MODE_ERASEPNT);
    EXPECT_EQ(prompt_text(), "SELECT POINT (F2 to walk through list)     + <Shift> (Low Area and Outline)");
    click_corner(3, true);
    EXPECT_EQ(current_mode(), 0);
    EXPECT_EQ(erasepnt_state(), nullptr);
    EXPECT_EQ(points(PL_OUTLINE), 3);
    EXPECT_EQ(points(PL_LOWAREA), 3);
    EXPECT_NEAR(roof_area(), 447.21, 0.005);
    // Both lists changed, but the edit is a single undo step, labelled after the list the command
    // was given for.
    ASSERT_EQ(undo_list().position, position + 1);
    EXPECT_EQ(last_undo_label(), "Change Low Area Remove Point...");
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

// The counterpart of the Shift case: the low area has a point on the same corner and must keep it,
// so the counts part as 3 and 4.
TEST_F(PointModes, RemovePointWithoutShiftChangesOnlyItsList)
{
    command_(ERASEPNT_CMD_OUTLINE);
    ASSERT_EQ(current_mode(), MODE_ERASEPNT);
    click_corner(1, false);
    EXPECT_EQ(points(PL_OUTLINE), 3);
    EXPECT_EQ(points(PL_LOWAREA), 4);
    EXPECT_EQ(last_undo_label(), "Change Roof Outline Remove Point...");
}

TEST_F(PointModes, LowAreaKeepsItsLastThreePoints)
{
    // The outline corner goes with Shift, but the low area is down to three
    // points and keeps its own.
    command_(ERASEPNT_CMD_LOWAREA);
    // Without Shift only the low area loses its corner, which brings it down to the minimum while
    // the outline still has four.
    click_corner(3, false);
    ASSERT_EQ(points(PL_LOWAREA), 3);
    msgbox_script::clear_shown();
    command_(ERASEPNT_CMD_OUTLINE);
    ASSERT_EQ(current_mode(), MODE_ERASEPNT);
    // The expected box is scripted before the click because the refusal comes up while the click
    // is being handled.
    msgbox_script::expect(IDOK, "The last three Low Area points cannot be deleted.");
    // The refusal concerns the partner only: the outline still loses corner 1, and the low area
    // stays at three.
    click_corner(1, true);
    EXPECT_EQ(points(PL_OUTLINE), 3);
    EXPECT_EQ(points(PL_LOWAREA), 3);

    // Remove Point on the low area does not start with three points left.
    msgbox_script::expect(IDOK, "The last three Low Area points cannot be deleted.");
    command_(ERASEPNT_CMD_LOWAREA);
    EXPECT_EQ(current_mode(), 0);
    EXPECT_EQ(points(PL_LOWAREA), 3);
}

// Repeat keeps the mode alive between clicks, and the whole run of removals makes one undo step,
// not one per point.
TEST_F(PointModes, RepeatKeepsRemovingUntilARightClick)
{
    program_settings().repeat_flags[REPEAT_ERASE_OUTLINE] = 1;
    const int position = undo_list().position;
    command_(ERASEPNT_CMD_OUTLINE);
    click_corner(0, false);
    EXPECT_EQ(current_mode(), MODE_ERASEPNT);
    click_corner(2, false);
    // Two points are left. The minimum of three that protects the low area does not hold for the
    // outline.
    EXPECT_EQ(points(PL_OUTLINE), 2);
    std::int32_t sx = 0, sy = 0;
    worldtoscreen(hip_corner(0).x, hip_corner(0).y, sx, sy);
    // The place of the right click is that of a corner already removed; the button alone ends the
    // mode.
    drv.click(main, sx, sy, VK_RBUTTON);
    drv.pump();
    EXPECT_EQ(current_mode(), 0);
    EXPECT_EQ(undo_list().position, position + 1);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

// ---- Point Adjust ------------------------------------------------------------

TEST_F(PointModes, PointAdjustWithShiftMovesBothCornersByTypedOffsets)
{
    const int position = undo_list().position;
    // Typed offsets are measured from the reference point, so it is put on the corner that is
    // about to move.
    ref_point().x = hip_corner(0).x;
    ref_point().y = hip_corner(0).y;
    command_(ADJUST_CMD_LOWAREA);
    ASSERT_EQ(current_mode(), MODE_ADJUST);
    EXPECT_EQ(prompt_text(), "SELECT POINT (F2 to walk through list)     + <Shift> (Low Area and Outline)");
    click_corner(0, true);
    // Step 1 means a point has been picked and the mode waits for its new position. Corner 0 of a
    // closed outline has an edge on either side, hence two neighbours.
    ASSERT_EQ(adjust_state()->step, 1);
    EXPECT_EQ(adjust_state()->neighbours, 2);
    EXPECT_EQ(prompt_text(), "ADJUST POINT    A (Adjust), R (Reference)");
    // Outward along the 40 ft eave's line: 10 ft from the reference point.
    move(from_corner(5, 0));
    // The answer has to be registered first, since the A key opens the value dialog.
    answer_values("10", "0");
    key('A');
    EXPECT_EQ(current_mode(), 0);
    // The typed 10 ft counts, not the 5 ft at which the cursor stood.
    const PNT2D moved = from_corner(10, 0);
    for (int list : {PL_LOWAREA, PL_OUTLINE}) {
        const std::vector<PNT2D> c = corners_of(list);
        ASSERT_EQ(c.size(), 4u) << list;
        EXPECT_NEAR(c[0].x, moved.x, 1e-9) << list;
        EXPECT_NEAR(c[0].y, moved.y, 1e-9) << list;
    }
    // With corner 0 at (10, 0) the plan is a trapezoid with parallel sides of 50 and 40 ft, 20 ft
    // apart: 900 sq ft, times 1.118034 is 1006.23.
    EXPECT_NEAR(roof_area(), 1006.23, 0.005);
    ASSERT_EQ(undo_list().position, position + 1);
    EXPECT_EQ(last_undo_label(), "Change Low Area Point Adjust...");
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

// Corner 2 is dropped two feet further out both ways. The drop is on whole feet from the reference
// point, so snapping leaves it where it is and the tolerance can be 1e-9.
TEST_F(PointModes, PointAdjustDragWithoutShiftMovesOnlyItsList)
{
    command_(ADJUST_CMD_OUTLINE);
    click_corner(2, false);
    ASSERT_EQ(adjust_state()->step, 1);
    move(from_corner(-42, 22));
    click(from_corner(-42, 22));
    EXPECT_EQ(current_mode(), 0);
    EXPECT_NEAR(corners_of(PL_OUTLINE)[2].x, from_corner(-42, 22).x, 1e-9);
    EXPECT_NEAR(corners_of(PL_OUTLINE)[2].y, from_corner(-42, 22).y, 1e-9);
    EXPECT_NEAR(corners_of(PL_LOWAREA)[2].x, hip_corner(2).x, 1e-9);
    EXPECT_EQ(last_undo_label(), "Change Roof Outline Point Adjust...");
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

// A placed point costs one redraw of the plan: at the mode's end without
// Repeat, at the commit with it (the moved point shown while the next one
// is asked for); the plan is then what a fresh full redraw draws.
TEST_F(PointModes, PointAdjustAppliedRedrawsThePlanOnce)
{
    // Static, so that the lambda below can count without a capture.
    static int redraws;
    // The hook counts and then passes the call on. The plan is really drawn, which the comparison
    // with a fresh redraw relies on.
    set_redraw_view([](int full, int notify) {
        ++redraws;
        planview_redraw(full, notify);
    });
    // A failed ASSERT returns from the test at once; the destructor still puts the normal redraw
    // back, so later tests do not run through the counter.
    struct Restore {
        ~Restore() { install_planview_redraw(); }
    } restore;
    for (bool repeat : {false, true}) {
        program_settings().repeat_flags[REPEAT_ADJUST_OUTLINE] = repeat ? 1 : 0;
        command_(ADJUST_CMD_OUTLINE);
        // The first pass has already moved corner 2 off its place, so the second pass takes corner
        // 1, which is still where click_corner aims.
        const int k = repeat ? 1 : 2;
        click_corner(k, false);
        ASSERT_EQ(adjust_state()->step, 1);
        const PNT2D to = repeat ? from_corner(-43, -2) : from_corner(-42, 22);
        move(to);
        // Reset after the cursor move, so that only the redraws caused by placing the point are
        // counted.
        redraws = 0;
        click(to);
        EXPECT_EQ(redraws, 1) << repeat;
        EXPECT_EQ(current_mode(), repeat ? MODE_ADJUST : 0);
        EXPECT_NEAR(corners_of(PL_OUTLINE)[static_cast<std::size_t>(k)].x, to.x, 1e-9) << repeat;
        EXPECT_TRUE(plancheck::plan_is_fresh_redraw()) << repeat;
        // With Repeat the mode is still waiting for another point, and only the right click brings
        // it to an end.
        if (repeat) {
            right_click_at(main, to.x, to.y);
            drv.pump();
            EXPECT_EQ(current_mode(), 0);
        }
    }
}

// Once a point is picked, both ways out end the mode although Repeat is on. Shift is held at the
// pick, so both lists are checked for staying put.
TEST_F(PointModes, PointAdjustRightClickOrCancelLeavesThePointEvenWithRepeat)
{
    program_settings().repeat_flags[REPEAT_ADJUST_LOWAREA] = 1;
    const std::vector<PNT2D> outline = corners_of(PL_OUTLINE), low = corners_of(PL_LOWAREA);
    const int position = undo_list().position;
    for (bool right_click : {true, false}) {
        command_(ADJUST_CMD_LOWAREA);
        click_corner(1, true);
        ASSERT_EQ(adjust_state()->step, 1);
        move(from_corner(-45, -3));
        if (right_click) {
            right_click_at(main, from_corner(-45, -3).x, from_corner(-45, -3).y);
            drv.pump();
        } else {
            // The A key opens the value dialog, and cancelling it must count as giving up the
            // move, not as an offset of zero.
            cancel_values();
            key('A');
        }
        EXPECT_EQ(current_mode(), 0) << right_click;
        EXPECT_EQ(adjust_state(), nullptr);
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_DOUBLE_EQ(corners_of(PL_OUTLINE)[k].x, outline[k].x);
            EXPECT_DOUBLE_EQ(corners_of(PL_LOWAREA)[k].y, low[k].y);
        }
        EXPECT_TRUE(plancheck::plan_is_fresh_redraw()) << right_click;
    }
    // Two abandoned moves leave no undo entry behind.
    EXPECT_EQ(undo_list().position, position);
}

TEST_F(PointModes, PointAdjustRefusesANegativePositionInEveryList)
{
    const int position = undo_list().position;
    for (int command : {ADJUST_CMD_OUTLINE, ADJUST_CMD_LOWAREA}) {
        // Set anew for each command, so that both passes measure from the same corner.
        ref_point().x = hip_corner(0).x;
        ref_point().y = hip_corner(0).y;
        command_(command);
        click_corner(0, true);
        // The cursor stands on the negative side of the reference point, and the 100000 ft typed
        // next is then taken that way, to a y below 0.
        move(from_corner(-1, -1));
        answer_values("0", "100000");
        msgbox_script::expect(IDOK, "Negative point not accepted.");
        key('A');
        EXPECT_EQ(current_mode(), 0) << command;
        // Shift picked both corners, so one refused position has to leave both of them unmoved,
        // whichever list the command was for.
        EXPECT_DOUBLE_EQ(corners_of(PL_OUTLINE)[0].y, hip_corner(0).y);
        EXPECT_DOUBLE_EQ(corners_of(PL_LOWAREA)[0].y, hip_corner(0).y);
        EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
    }
    EXPECT_EQ(undo_list().position, position);
}

TEST_F(PointModes, DetailPointAdjustNeverMovesOutlineOrLowArea)
{
    // The detail runs along the eave from corner 0 to corner 1, so its end points coincide with
    // corners of the outline and the low area. A Shift partner would be there to find.
    ASSERT_EQ(append_detail_run(hip_corner(0), hip_corner(1), -1), 1);
    set_current_detail(0);
    command_(ADJUST_CMD_DETAIL);
    ASSERT_EQ(current_mode(), MODE_ADJUST);
    EXPECT_EQ(prompt_text(), "SELECT POINT (F2 to walk through list)");
    click_corner(0, true);
    ASSERT_EQ(adjust_state()->step, 1);
    // Shift was held at the pick but is not recorded, in keeping with the prompt, which does not
    // offer it for details.
    EXPECT_EQ(adjust_state()->shift, 0);
    // The picked point is the end of an open run, so it has a neighbour on one side only.
    EXPECT_EQ(adjust_state()->neighbours, 1);
    // Shift is held at the drop as well, to show that it does not bring in the other lists there
    // either.
    click(from_corner(3, 2), true);
    EXPECT_EQ(current_mode(), 0);
    const std::vector<POINT_REC> run = list_of(number_, PL_DETAILS);
    ASSERT_GE(run.size(), 2u);
    EXPECT_NEAR(run[0].x, from_corner(3, 2).x, 1e-9);
    EXPECT_DOUBLE_EQ(corners_of(PL_OUTLINE)[0].x, hip_corner(0).x);
    EXPECT_DOUBLE_EQ(corners_of(PL_LOWAREA)[0].x, hip_corner(0).x);
    EXPECT_EQ(last_undo_label(), "Change Detail Point Adjust...");
}

// ---- Add Point -------------------------------------------------------------------

TEST_F(PointModes, AddPointWithShiftSplitsTheEaveInBothLists)
{
    const int position = undo_list().position;
    command_(ADDPNT_CMD_LOWAREA);
    ASSERT_EQ(current_mode(), MODE_ADDPNT);
    EXPECT_EQ(prompt_text(), "SELECT EDGE (F2 to walk through list)     + <Shift> (Low Area and Outline)");
    // The middle of edge 0-1. Add Point picks an edge first and asks for the new point's position
    // in step 1.
    click(from_corner(-20, 0), true);
    ASSERT_EQ(addpnt_state()->step, 1);
    EXPECT_EQ(prompt_text(), "ADD POINT    A (Adjust), R (Reference)");
    move(from_corner(-20, -5));
    click(from_corner(-20, -5));
    EXPECT_EQ(current_mode(), 0);
    EXPECT_EQ(points(PL_LOWAREA), 5);
    EXPECT_EQ(points(PL_OUTLINE), 5);
    const std::vector<POINT_REC> outline = list_of(number_, PL_OUTLINE);
    ASSERT_EQ(outline.size(), 5u);
    // Splitting edge 0-1 puts the new point between its ends, at index 1, and the old corner 1
    // moves on to index 2.
    EXPECT_NEAR(outline[1].x, from_corner(-20, -5).x, 1e-9);
    EXPECT_NEAR(outline[1].y, from_corner(-20, -5).y, 1e-9);
    EXPECT_EQ(outline[1].z, 0.0);
    // The new point starts an edge of its own, which has the 6 in 12 slope of the edge it was
    // split from.
    EXPECT_NEAR(outline[1].angle, SLOPE6, 1e-9);
    EXPECT_NEAR(list_of(number_, PL_LOWAREA)[1].x, from_corner(-20, -5).x, 1e-9);
    // Pulling the middle of the eave out by 5 ft adds a triangle of 40 x 5 / 2 = 100 sq ft, so 900
    // in plan and 1006.23 on the slope.
    EXPECT_NEAR(roof_area(), 1006.23, 0.005);
    ASSERT_EQ(undo_list().position, position + 1);
    EXPECT_EQ(last_undo_label(), "Change Low Area Add Point...");
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

// The edge from corner 3 back to corner 0 has no successor in the list. The new point goes in
// front of corner 0, which then sits at index 1; round the outline the order is the same.
TEST_F(PointModes, AddPointOnTheClosingEdgeBecomesTheFirstPoint)
{
    command_(ADDPNT_CMD_OUTLINE);
    click(from_corner(0, 10));
    ASSERT_EQ(addpnt_state()->step, 1);
    EXPECT_EQ(addpnt_state()->insert_kind, 0);
    click(from_corner(3, 10));
    EXPECT_EQ(current_mode(), 0);
    const std::vector<PNT2D> c = corners_of(PL_OUTLINE);
    ASSERT_EQ(c.size(), 5u);
    EXPECT_NEAR(c[0].x, from_corner(3, 10).x, 1e-9);
    EXPECT_NEAR(c[1].x, hip_corner(0).x, 1e-9);
    EXPECT_EQ(points(PL_LOWAREA), 4);
    EXPECT_EQ(last_undo_label(), "Change Roof Outline Add Point...");
}

// Both ways of not getting a position are tried after the edge is picked: a refused one with Shift
// and a cancelled one without. No list may grow and no undo entry may appear.
TEST_F(PointModes, AddPointRefusesNegativeAndCancelledPositions)
{
    const int position = undo_list().position;
    ref_point().x = hip_corner(0).x;
    ref_point().y = hip_corner(0).y;
    command_(ADDPNT_CMD_LOWAREA);
    click(from_corner(-20, 0), true);
    move(from_corner(-20, -1));
    answer_values("0", "100000");
    msgbox_script::expect(IDOK, "Negative point not accepted.");
    key('A');
    EXPECT_EQ(current_mode(), 0);
    EXPECT_EQ(points(PL_LOWAREA), 4);
    EXPECT_EQ(points(PL_OUTLINE), 4);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());

    command_(ADDPNT_CMD_OUTLINE);
    click(from_corner(-20, 0));
    cancel_values();
    key('A');
    EXPECT_EQ(current_mode(), 0);
    EXPECT_EQ(points(PL_OUTLINE), 4);
    EXPECT_EQ(undo_list().position, position);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

TEST_F(PointModes, AddPointStopsAtFiveHundredPoints)
{
    // 496 more outline points on the closing edge make 500.
    int prev = list_of(number_, PL_OUTLINE).back().id;
    // Steps of 0.04 ft down from corner 3: the first point is at 19.96 ft and the last at 20 -
    // 19.84 = 0.16 ft, so they all lie between corners 3 and 0.
    for (int k = 1; k <= 496; ++k) {
        const PNT2D p = from_corner(0, 20.0 - k * 0.04);
        // Each new id is the predecessor of the next point, which keeps the points in order along
        // the edge.
        prev = add_pnt(PL_OUTLINE, p.x, p.y, 0, SLOPE6, 0, 0, 0, prev, -1);
    }
    ASSERT_EQ(points(PL_OUTLINE), 500);
    msgbox_script::expect(IDOK, "Maximum Number of Points reached.");
    command_(ADDPNT_CMD_OUTLINE);
    // A full list is refused as the command starts, before an edge can be picked.
    EXPECT_EQ(current_mode(), 0);
    EXPECT_EQ(points(PL_OUTLINE), 500);
    // The low area has room; its Shift partner in the full outline is skipped.
    msgbox_script::expect(IDOK, "Maximum Number of Points reached.");
    command_(ADDPNT_CMD_LOWAREA);
    ASSERT_EQ(current_mode(), MODE_ADDPNT);
    click(from_corner(-20, 0), true);
    click(from_corner(-20, -5));
    // The full partner does not stop the edit: the low area gets its fifth point and the outline
    // stays at its limit.
    EXPECT_EQ(points(PL_LOWAREA), 5);
    EXPECT_EQ(points(PL_OUTLINE), 500);
}

}  // namespace

namespace {

using namespace pointmodes_fixture;
using namespace addroof_script;

// Without a current detail the command first has one selected. The mode is already MODE_ADJUST
// meanwhile, and selectdetail_active() tells the two stages apart.
TEST_F(PointModes, DetailPointAdjustWithoutCurrentDetailSelectsOneFirst)
{
    install_walks();
    ASSERT_EQ(append_detail_run(from_corner(-5, 5), from_corner(-25, 5), -1), 1);
    set_current_detail(-1);
    // Cancelled: the mode ends.
    command_(ADJUST_CMD_DETAIL);
    ASSERT_EQ(current_mode(), MODE_ADJUST);
    EXPECT_EQ(selectdetail_active(), 1);
    // Ten feet away from the detail; the right click gives up the selection and the mode with it.
    right_click_at(main, from_corner(-15, 15).x, from_corner(-15, 15).y);
    drv.pump();
    EXPECT_EQ(current_mode(), 0);
    // Chosen on the plan: its points are picked and moved.
    command_(ADJUST_CMD_DETAIL);
    ASSERT_EQ(selectdetail_active(), 1);
    // The middle of the run, away from its end points: this click only chooses the detail, and the
    // point is picked by the next one.
    click(from_corner(-15, 5));
    ASSERT_EQ(current_detail(), 0);
    ASSERT_EQ(current_mode(), MODE_ADJUST);
    EXPECT_EQ(prompt_text(), "SELECT POINT (F2 to walk through list)");
    click(from_corner(-25, 5));
    ASSERT_EQ(adjust_state()->step, 1);
    click(from_corner(-25, 8));
    EXPECT_EQ(current_mode(), 0);
    // Index 1 is the second end of the run, the one at (-25, 5) before the move.
    EXPECT_NEAR(list_of(number_, PL_DETAILS)[1].y, from_corner(-25, 8).y, 1e-9);
}

TEST_F(PointModes, ShiftMovesOnlyTheFirstCoincidingPartner)
{
    // A second low-area run with a corner on the outline's corner 1.
    int prev = list_of(number_, PL_LOWAREA).back().id;
    for (auto [dx, dy] : {std::pair{-40.0, 0.0}, {-35.0, 0.0}, {-35.0, 5.0}})
        prev = add_pnt(PL_LOWAREA, from_corner(dx, dy).x, from_corner(dx, dy).y, 0, SLOPE6, 0, 0, 1, prev, -1);
    // The separator closes the second run. corners_of() leaves it out, so the low area counts 4 +
    // 3 = 7 corners, and index 4 is the first corner of the second run.
    add_pnt(PL_LOWAREA, SEPARATOR_X, -2, 0, 0, 0, 0, 0, prev, -1);
    command_(ADJUST_CMD_OUTLINE);
    click_corner(1, true);
    ASSERT_EQ(adjust_state()->step, 1);
    click(from_corner(-42, -1));
    EXPECT_EQ(current_mode(), 0);
    const std::vector<PNT2D> low = corners_of(PL_LOWAREA);
    ASSERT_EQ(low.size(), 7u);
    // Indexes 1 and 4 both lay on the outline's corner 1. The first one found moves with it and
    // the other keeps its exact coordinates.
    EXPECT_NEAR(low[1].x, from_corner(-42, -1).x, 1e-9);
    EXPECT_EQ(low[4].x, hip_corner(1).x);
    EXPECT_EQ(low[4].y, hip_corner(1).y);
}

}  // namespace

namespace {

using namespace pointmodes_fixture;
using namespace addroof_script;

TEST_F(PointModes, AddPointOnATwoPointListKeepsBothHalves)
{
    // The ids come from a copy taken before the first deletion, so they stay usable for the second
    // one.
    std::vector<POINT_REC> low = list_of(number_, PL_LOWAREA);
    delete_pnt(PL_LOWAREA, low[2].id);
    delete_pnt(PL_LOWAREA, low[3].id);
    // The deletions went through the store and not through a mode, so the undo baseline and the
    // drawn plan are brought up to date by hand.
    project_checkpoint(-1);
    project_flags().checkpoint_due = 0;
    planview_redraw(1, 1);
    command_(ADDPNT_CMD_LOWAREA);
    click(from_corner(-20, 0));
    ASSERT_EQ(addpnt_state()->step, 1);
    // With two points the edges 0-1 and 1-0 lie on top of each other, so the click hits more than
    // one edge of a list that has only these two.
    EXPECT_EQ(addpnt_state()->several, 1);
    EXPECT_EQ(addpnt_state()->two_only, 1);
    click(from_corner(-20, 6));
    EXPECT_EQ(current_mode(), 0);
    // The two edges overlap: the pick finds the closing one, and the new
    // point becomes the first.
    const std::vector<PNT2D> c = corners_of(PL_LOWAREA);
    ASSERT_EQ(c.size(), 3u);
    EXPECT_NEAR(c[0].y, from_corner(-20, 6).y, 1e-9);
    EXPECT_EQ(c[1].x, hip_corner(0).x);
    EXPECT_EQ(points(PL_OUTLINE), 4);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

}  // namespace
