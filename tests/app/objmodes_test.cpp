// The object modes' common start and end, the object walk, and Adjust,
// Add and Remove Point on Object, driven through the shell headless by
// mouse messages, keys and the prompt-line questions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/shell/mainwnd.h"
#include "planview/modes/appmsg.h"
#include "planview/modes/inputpnt.h"
#include "planview/modes/modes.h"
#include "planview/bars/prompt.h"
#include "planview/draw/redraw.h"
#include "planview/bars/toolwindows.h"
#include "app/viewing/worldmap.h"
#include "geometry/plan_scale.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/undo.h"
#include "objects/objfile.h"
#include "objects/objlists.h"
#include "objects/objmodes.h"
#include "objects/objmovemodes.h"
#include "objects/objpointmodes.h"
#include "objects/objwalk.h"
#include "platform/msgbox.h"
#include "tests/app/objmodes_fixture.h"
#include "tests/app/objmodes_script.h"
#include "tests/app/shell_fixture.h"
#include "tests/support/plan_check.h"
#include "tests/support/temp_dir.h"

using namespace objmodes_script;
using namespace objmodes_fixture;

namespace {

// ---- The common start ----

// One row a mode and situation; the other object modes add theirs.
struct StartCase {
    const char* name;
    int mode;
    // Tool button that belongs to the mode. In the table it is the mode number plus 2425, as 78
    // and 2503.
    int command;
    // Runs just before the start. It is handed the fixture's ids so that a row can make the detail
    // the current object.
    std::function<void(const West&)> arrange;  // the situation
    const char* message;                        // the box shown, null none
};

// Each row brings the shell into a state the mode cannot start from, starts it, and expects one
// message box followed by the same clean end as a mode that ran.
TEST_F(ObjModes, StartWithoutProjectOrObjectEndsAtOnceAndGivesTheUserInterfaceBack)
{
    auto no_project = [](const West&) { project_flags().project_open = 0; };
    auto no_object = [](const West&) { set_currentobject(-1, OBJ_NONE); };
    auto detail = [](const West& w) { set_currentobject(w.detail, OBJ_DETAIL); };
    // An id that no fixture object has. Something is current here, so the mode gets past the "No
    // current Object" check and fails on the lookup instead.
    auto vanished = [](const West&) { set_currentobject(9999, OBJ_PLANE); };
    const StartCase cases[] = {
        {"78 without project", 78, 2503, no_project, "No Project is currently open."},
        {"79 without project", 79, 2504, no_project, "No Project is currently open."},
        {"80 without project", 80, 2505, no_project, "No Project is currently open."},
        {"77 without object", 77, 2502, no_object, "WARNING: No current Object."},
        {"78 without object", 78, 2503, no_object, "WARNING: No current Object."},
        {"79 without object", 79, 2504, no_object, "WARNING: No current Object."},
        {"80 without object", 80, 2505, no_object, "WARNING: No current Object."},
        {"79 on a detail", 79, 2504, detail, "WARNING: Cannot add points to Detail Object."},
        {"80 on a detail", 80, 2505, detail, "WARNING: Detail Object points cannot be removed."},
        {"77 on a vanished object", 77, 2502, vanished, "WARNING: Current Object not found."},
        {"81 without project", 81, 2506, no_project, "No Project is currently open."},
        {"82 without project", 82, 2507, no_project, "No Project is currently open."},
        {"84 without project", 84, 2509, no_project, "No Project is currently open."},
        {"81 without object", 81, 2506, no_object, "WARNING: No current Object."},
        {"82 without object", 82, 2507, no_object, "WARNING: No current Object."},
        {"84 without object", 84, 2509, no_object, "WARNING: No current Object."},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange(west_);
        msgbox_script::clear_shown();
        if (c.message)
            msgbox_script::expect(IDOK, c.message);
        // The button is pressed by hand, as a user's click would leave it. Without this the state
        // 0 that expect_ended looks for would prove nothing about the mode letting it up.
        toolbar_setbutton(c.command, 1);
        start_mode(c.mode, 0);
        drv.pump();
        // An expected box still pending means the mode ended without showing its message.
        EXPECT_EQ(msgbox_script::pending(), 0u);
        if (!c.message) {
            EXPECT_TRUE(msgbox_script::shown().empty());
        }
        expect_ended(c.command);
        EXPECT_EQ(toolbar_buttonenabled(2500), 1);
        // The arrange step changed shared state, so the open project and WEST as current object
        // are put back before the next row.
        project_flags().project_open = 1;
        set_currentobject(west_.group, OBJ_GROUP);
    }
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

TEST_F(ObjModes, AStartedModeGreysEverythingButTheOptionButtons)
{
    // Noted before the start so that the end of the test can show that a cancelled mode adds no
    // undo step.
    const int position = undo_list().position;
    begin(MODE_ADJUSTOBJECTPOINT);
    EXPECT_EQ(prompt_text(), "SELECT GROUP POINT (F2 to walk through list)");
    EXPECT_EQ(toolbar_buttonenabled(2500), 0);
    // This is the Reference Point button, which has to stay usable because that mode can run on
    // top of a started one.
    EXPECT_EQ(toolbar_buttonenabled(10703), 1);
    // No point has been picked yet; a right click at this stage ends the mode without changing an
    // object.
    click(ft(45, 10), VK_RBUTTON);
    expect_ended(2503);
    EXPECT_EQ(toolbar_buttonenabled(2500), 1);
    EXPECT_EQ(undo_list().position, position);
}

// ---- The object walk ----

TEST_F(ObjModes, WalkOverATriangleAndADetailMarksEachEdgeInTurn)
{
    // Stands clear of WEST, which ends at x = 60 ft, and belongs to no group, so the walk over it
    // stays within its three edges.
    const int triangle = add_object(OBJ_PLANE, {ft(70, 0), ft(80, 0), ft(75, 10)});
    // The triangle has to be on the plan before the walk draws its marker, or the picture check at
    // the end would compare against a plan without it.
    planview_redraw(1, 1);
    set_current_mode(85);  // a mode that only records what reaches it
    objectwalk_start(triangle, OBJ_PLANE, 1, 0, 0);
    drv.pump();
    // A reference to the live state, not a copy: the values read after each key, and in the second
    // walk below, are the current ones.
    const OBJWALK_STATE& w = objectwalk_state();
    EXPECT_EQ(prompt_text(), "[<Shift>] <Tab> Next Edge, <Enter> Accept, <Esc> Quit");
    std::vector<int> marked{w.index};
    for (int i = 0; i < 3; ++i) {
        key(VK_TAB);
        marked.push_back(w.index);
    }
    // Three edges and three Tabs: the walk goes 0, 1, 2 and wraps to 0 again.
    EXPECT_EQ(marked, (std::vector<int>{0, 1, 2, 0}));
    key(VK_TAB, test::Shift);
    EXPECT_EQ(w.index, 2);
    // Edge 2 closes the triangle from point 2 to point 0, so next wraps to 0 and does not become
    // 3.
    EXPECT_EQ(w.next, 0);
    // Esc ends the walk, never the mode; the mode hears it was cancelled.
    modetest::messages().clear();
    key(VK_ESCAPE);
    EXPECT_EQ(objectwalk_active(), 0);
    EXPECT_EQ(current_mode(), 85);
    ASSERT_FALSE(modetest::messages().empty());
    EXPECT_EQ(modetest::messages().back().msg, static_cast<UINT>(UM_WALKDONE));
    // The walk reports its end to the current mode with UM_WALKDONE. A wparam of 0 means
    // cancelled; the accepted walk further down sends 1.
    EXPECT_EQ(modetest::messages().back().wparam, 0u);

    objectwalk_start(west_.detail, OBJ_DETAIL, 1, 0, 0);
    drv.pump();
    // A detail with two points is an open line with the single edge 0 to 1. Tab and Shift+Tab both
    // stay on it, and there is no closing edge from 1 back to 0.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(w.index, 0);
        EXPECT_EQ(w.next, 1);
        key(VK_TAB, i == 1 ? test::Shift : test::NoMods);
    }
    modetest::messages().clear();
    key(VK_RETURN);
    EXPECT_EQ(current_mode(), 85);
    ASSERT_FALSE(modetest::messages().empty());
    EXPECT_EQ(modetest::messages().back().wparam, 1u);
    int count = 0;
    OBJWALK_ENTRIES entries{};
    // The accepted result is still there to fetch after the walk has ended. For an edge, i and j
    // are the indexes of its two end points.
    objectwalk_get(count, entries);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(entries[0].id, west_.detail);
    EXPECT_EQ(entries[0].edge, 1);
    EXPECT_EQ(entries[0].i, 0);
    EXPECT_EQ(entries[0].j, 1);
    // Return ended the walk but left mode 85 current, so the test itself goes back to idle.
    set_current_mode(0);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

// Steps through WEST's members in list order, A, then B, then the detail, and checks that the walk
// crosses from one member to the next in both directions.
TEST_F(ObjModes, GroupWalkPassesFromPlaneToPlaneBothWays)
{
    set_current_mode(81);
    objectwalk_start(west_.group, OBJ_GROUP, 0, 1, 1);
    drv.pump();
    const OBJWALK_STATE& w = objectwalk_state();
    EXPECT_EQ(w.member_id, west_.a);
    for (int i = 0; i < 3; ++i)
        key(VK_TAB);
    // Three Tabs from point 0 reach point 3, A's last, so the fourth must move on to point 0 of B.
    EXPECT_EQ(w.member_id, west_.a);
    EXPECT_EQ(w.index, 3);
    key(VK_TAB);
    EXPECT_EQ(w.member_id, west_.b);
    EXPECT_EQ(w.index, 0);
    key(VK_TAB, test::Shift);
    EXPECT_EQ(w.member_id, west_.a);
    // Going back into a member lands on its last point, here 3, not on its first.
    EXPECT_EQ(w.index, 3);
    // A redraw that tells the modes puts the walk's marker back, so the
    // next step erases it cleanly.
    planview_redraw(1, 1);
    // The marker is on the plan, so the picture must differ from a plain redraw. The redraw after
    // this check brings the marker back before the walk goes on.
    EXPECT_FALSE(plancheck::plan_is_fresh_redraw());
    planview_redraw(1, 1);
    // Back from A's point 0 the walk wraps to the last member, the detail.
    for (int i = 0; i < 4; ++i)
        key(VK_TAB, test::Shift);
    EXPECT_EQ(w.member_id, west_.detail);
    // Four steps back from point 3 pass 2, 1 and 0 and then wrap to the detail, entered at the
    // last of its two points.
    EXPECT_EQ(w.index, 1);
    key(VK_RETURN);
    int count = 0;
    OBJWALK_ENTRIES entries{};
    objectwalk_get(count, entries);
    ASSERT_EQ(count, 1);  // member-only: the marked point alone
    EXPECT_EQ(entries[0].id, west_.detail);
    EXPECT_EQ(entries[0].kind, OBJ_DETAIL);
    set_current_mode(0);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

// Covers two ways of having nothing to walk: a group without members, and a group whose one plane
// has no points. In both the walk cancels itself and takes the mode with it.
TEST_F(ObjModes, AWalkWithNothingToWalkEndsAtOnceAsCancelled)
{
    const int empty = add_group("EMPTY");
    const int bare = add_group("BARE");
    // A plane read from a file can hold no points.
    const int pointless = add_plane(bare, {ft(70, 0), ft(80, 0), ft(75, 10)}, "P");
    // The plane is first added with three valid points and emptied afterwards, because add_object
    // expects objects_add to succeed.
    find_plane(pointless)->count = 0;
    for (int group : {empty, bare}) {
        set_currentobject(group, OBJ_GROUP);
        planview_redraw(1, 1);
        begin(MODE_ADJUSTOBJECTPOINT);
        // F2 starts the walk from within the mode. The walk's immediate cancel must end the mode
        // too, as no further key follows.
        key(VK_F2);
        expect_ended(2503);
        EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
    }
}

// ---- Adjust Point on Object ----

struct AdjustCase {
    const char* name;
    // Adds a hole to A with a corner at (30, 0), so that a cutout has to follow the shared corner
    // as well.
    bool cutout;
    // Points the mode should hold after the pick: A's point 1, B's point 0 and the detail's point
    // 1 make 3, and the cutout's point 1 makes 4.
    int entries;
};

// Picks the corner (30, 0) by keyboard, moves it 10 ft by typed offsets, and checks geometry,
// areas, the undo step and the saved file.
TEST_F(ObjModes, AdjustingTheSharedCornerByWalkAndTypedOffsetsMovesEveryMember)
{
    for (const AdjustCase& c : {AdjustCase{"planes and detail", false, 3}, AdjustCase{"and a cutout", true, 4}}) {
        SCOPED_TRACE(c.name);
        // The second case must not start from objects the first one has changed. build_west hands
        // out new ids, so west_ is set again.
        objects_free();
        west_ = build_west();
        const int cutout = c.cutout ? add_corner_cutout(west_) : -1;
        // The file is saved and read first and the checkpoint is taken after that, both from the
        // same objects. The bytes saved after the undo can then be compared with these.
        objects_save(1, 0);
        const std::string before = file_bytes(objects_file_path());
        project_checkpoint(-1);
        project_flags().checkpoint_due = 0;
        const int position = undo_list().position;
        planview_redraw(1, 1);

        begin(MODE_ADJUSTOBJECTPOINT);
        key(VK_F2);
        EXPECT_EQ(prompt_text(), "[<Shift>] <Tab> Next Point, <Enter> Accept, <Esc> Quit");
        key(VK_TAB);  // A's point 1: the shared eave corner
        key(VK_RETURN);
        // The state is read while the mode runs; the checks through s all come before key('A')
        // ends it.
        const OBJPOINT_STATE* s = adjustobjectpoint_state();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->step, 1);
        EXPECT_EQ(s->count, c.entries);
        EXPECT_EQ(prompt_text(), "ADJUST GROUP POINT    A (Adjust), R (Reference)");
        // Accepting the point also makes it the reference point, so the offsets typed below count
        // from (30, 0).
        EXPECT_NEAR(ref_point().x, ft(30, 0).x, 1e-9);
        move(ft(35, 0));  // the held point lies towards B
        // The cursor at x = 35 is on the plus side of the reference point at 30, so the typed 10
        // is added and the corner goes to x = 40.
        answer_offsets("10", "0");
        key('A');
        expect_ended(2503);

        const PNT2D moved = ft(40, 0);
        EXPECT_TRUE(pnts_equal(plane(west_.a).points[1], moved));
        EXPECT_TRUE(pnts_equal(plane(west_.b).points[0], moved));
        EXPECT_TRUE(pnts_equal(find_detail(west_.detail)->points[1], moved));
        if (cutout != -1) {
            EXPECT_TRUE(pnts_equal(find_hole(cutout)->points[1], moved));
        }
        // A becomes a trapezoid with sides of 40 and 30 ft, 20 ft apart: (40 + 30) / 2 * 20 = 700.
        // B keeps 30 ft on one side and 20 on the other, which gives 500. The total stays at 1200.
        EXPECT_NEAR(plan_area(plane(west_.a)), 700.0, 1e-6);
        EXPECT_NEAR(plan_area(plane(west_.b)), 500.0, 1e-6);
        // At 6 in 12 the factor is the square root of 1.25, about 1.11803, so 700 square feet of
        // plan become 782.62 and 500 become 559.02.
        EXPECT_NEAR(sloped_area(plane(west_.a)), 782.62, 0.005);
        EXPECT_NEAR(sloped_area(plane(west_.b)), 559.02, 0.005);
        EXPECT_NEAR(sloped_area(plane(west_.a)) + sloped_area(plane(west_.b)), 1341.64, 0.005);
        // Three or four objects changed, yet the whole adjustment must be a single undo step.
        ASSERT_EQ(undo_list().position, position + 1);
        EXPECT_NE(last_undo_label().find("Adjust Point on Object..."), std::string::npos);
        EXPECT_TRUE(plancheck::plan_is_fresh_redraw());

        undo_fn(main);
        drv.pump();
        objects_save(1, 0);
        EXPECT_EQ(file_bytes(objects_file_path()), before);
    }
}

TEST_F(ObjModes, TheRubberBandDrawsTheCommonEdgeOnceAndLeavesNothingBehind)
{
    const int position = undo_list().position;
    // Taken before the mode starts, so that a later difference comes from what the mode draws.
    const std::vector<std::uint32_t> base = plancheck::plan_pixels();
    begin(MODE_ADJUSTOBJECTPOINT);
    click(ft(30, 0));
    const OBJPOINT_STATE* s = adjustobjectpoint_state();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->count, 3);
    const PNT2D to = ft(36, -6);
    move(to);
    // The cursor reaches the mode through whole pixels, hence the tolerance of one world unit.
    EXPECT_NEAR(s->new_position.x, to.x, 1.0);
    EXPECT_NEAR(s->new_position.y, to.y, 1.0);
    // The middle of the rubber edge to the common corner (30, 20), which
    // both planes bring: drawn once, so it shows.
    const POINT mid = pixel(PNT2D{(to.x + ft(30, 20).x) / 2, (to.y + ft(30, 20).y) / 2, 0});
    // Looking at 3 x 3 pixels allows for the line passing one pixel beside the computed middle.
    EXPECT_GT(changed_around(base, mid), 0);
    // Redrawn with notice, the figure comes back and still goes cleanly.
    planview_redraw(1, 1);
    EXPECT_NE(plancheck::plan_pixels(), base);
    // One more move after the redraw makes the mode erase the figure it has just put back. A
    // figure remembered wrongly would leave pixels that the last check finds.
    move(ft(38, -4));
    click(ft(38, -4), VK_RBUTTON);
    expect_ended(2503);
    EXPECT_EQ(undo_list().position, position);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

// With the detail itself as the current object the prompts name a DETAIL point, and the click
// picks its end at (20, 0), which no plane corner shares.
TEST_F(ObjModes, AnEndOfATwoPointDetailShowsOneRubberSegment)
{
    set_currentobject(west_.detail, OBJ_DETAIL);
    planview_redraw(1, 1);
    const std::vector<std::uint32_t> base = plancheck::plan_pixels();
    begin(MODE_ADJUSTOBJECTPOINT);
    EXPECT_EQ(prompt_text(), "SELECT DETAIL POINT (F2 to walk through list)");
    click(ft(20, 0));
    ASSERT_EQ(adjustobjectpoint_state()->step, 1);
    EXPECT_EQ(prompt_text(), "ADJUST DETAIL POINT    A (Adjust), R (Reference)");
    const PNT2D to = ft(20, -8);
    move(to);
    // Both edges at point 0 run to point 1: one segment, shown.
    const POINT mid = pixel(PNT2D{(to.x + ft(30, 0).x) / 2, (to.y + ft(30, 0).y) / 2, 0});
    EXPECT_GT(changed_around(base, mid), 0);
    // Here a click places the point, where the earlier test typed offsets; both ways end the mode
    // when its repeat flag is off.
    click(to);
    expect_ended(2503);
    EXPECT_TRUE(pnts_equal(find_detail(west_.detail)->points[0], to));
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

TEST_F(ObjModes, ANegativeTypedPointIsRefusedAndTheRepeatFlagAsksForTheNextPick)
{
    // With the flag set, the mode goes back to picking a point after a placement or a refusal, and
    // ends when the user cancels it.
    program_settings().repeat_flags[40] = 1;  // mode 78
    begin(MODE_ADJUSTOBJECTPOINT);
    click(ft(60, 20));
    ASSERT_EQ(adjustobjectpoint_state()->step, 1);
    move(ft(55, 20));  // towards smaller x: the minus side
    // From x = 60 ft, 1000 ft towards smaller x gives 1200 - 940 * U() world units, which is below
    // zero.
    answer_offsets("1000", "0");
    msgbox_script::expect(IDOK, "Negative point not accepted.");
    key('A');
    EXPECT_EQ(msgbox_script::pending(), 0u);
    EXPECT_EQ(current_mode(), MODE_ADJUSTOBJECTPOINT);
    // Step 0 is the pick and step 1 the placing. The refused point is dropped and the user picks
    // again.
    EXPECT_EQ(adjustobjectpoint_state()->step, 0);
    EXPECT_EQ(prompt_text(), "SELECT GROUP POINT (F2 to walk through list)");
    EXPECT_TRUE(pnts_equal(plane(west_.b).points[2], ft(60, 20)));
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
    // The next pick, then a click places it.
    click(ft(60, 20));
    // A valid placement after the refusal shows that nothing of the refused point was kept.
    click(ft(62, 22));
    EXPECT_TRUE(pnts_equal(plane(west_.b).points[2], ft(62, 22)));
    key(VK_ESCAPE);
    expect_ended(2503);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

// Runs the Reference Point mode on top of a half-finished adjustment and checks that the held
// point and the step survive it.
TEST_F(ObjModes, ReferencePointKeyRunsOverThePlacingStepAndHandsItBack)
{
    begin(MODE_ADJUSTOBJECTPOINT);
    click(ft(60, 0));
    ASSERT_EQ(adjustobjectpoint_state()->step, 1);
    key('R');
    EXPECT_EQ(current_mode(), MODE_REFPOINT);
    // The interrupted mode is remembered as the pushed mode, which is how the shell knows where to
    // return.
    EXPECT_EQ(mode_state().pushed_mode, MODE_ADJUSTOBJECTPOINT);
    EXPECT_EQ(find_toolbutton(10703)->state, 1);
    // Sets the point directly in place of a click in the Reference Point mode. It differs from the
    // picked (60, 0), so the result shows which of the two the offsets used.
    ref_point() = REF_POINT{ft(50, 0).x, ft(50, 0).y};
    SendMessageA(main, UM_ENDMODE, 0, 0);  // the Reference Point mode ends
    drv.pump();
    EXPECT_EQ(current_mode(), MODE_ADJUSTOBJECTPOINT);
    EXPECT_EQ(adjustobjectpoint_state()->step, 1);
    EXPECT_EQ(prompt_text(), "ADJUST GROUP POINT    A (Adjust), R (Reference)");
    // Typed offsets now measure from the new reference point.
    move(ft(58, 1));
    // The cursor at (58, 1) is on the plus side of (50, 0) in both directions, so 5 and 2 give
    // (55, 2). Counted from the picked corner they would not.
    answer_offsets("5", "2");
    key('A');
    expect_ended(2503);
    EXPECT_TRUE(pnts_equal(plane(west_.b).points[1], ft(55, 2)));
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

// ---- Add Point and Remove Point ----

TEST_F(ObjModes, AddPointOnTheSharedEdgeInsertsItIntoBothPlanes)
{
    begin(MODE_ADDOBJECTPOINT);
    EXPECT_EQ(prompt_text(), "SELECT GROUP EDGE (F2 to walk through list)");
    // The middle of the edge x = 30, well away from its corners, so the pick is clearly this edge.
    click(ft(30, 10));
    const OBJPOINT_STATE* s = addobjectpoint_state();
    ASSERT_NE(s, nullptr);
    // One entry for A's edge from point 1 to 2 and one for B's closing edge from point 3 to 0,
    // which lie on the same line.
    ASSERT_EQ(s->count, 2);
    EXPECT_EQ(prompt_text(), "ADD GROUP POINT    A (Adjust), R (Reference)");
    click(ft(32, 10));
    expect_ended(2504);
    ASSERT_EQ(plane(west_.a).count, 5);
    ASSERT_EQ(plane(west_.b).count, 5);
    // In A the new point goes between points 1 and 2 and becomes index 2. In B it splits the
    // closing edge, so it comes after point 3 as index 4.
    EXPECT_TRUE(pnts_equal(plane(west_.a).points[2], ft(32, 10)));
    EXPECT_TRUE(pnts_equal(plane(west_.b).points[4], ft(32, 10)));
    EXPECT_NE(last_undo_label().find("Add Point to Object..."), std::string::npos);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

// Tries both ends of the range: taking a corner from a triangle, and adding one to a plane that
// already has OBJ_MAX_POINTS.
TEST_F(ObjModes, PointLimitsShowTheirNotesAndChangeNoObject)
{
    const int triangle = add_object(OBJ_PLANE, {ft(70, 0), ft(80, 0), ft(75, 10)});
    std::vector<PNT2D> ring;
    for (int k = 0; k < OBJ_MAX_POINTS; ++k) {
        // Spreads the points evenly on a circle of 8 ft about (80, 30). Point 0 is at angle 0,
        // that is at (88, 30), which the click on this plane uses below.
        const double a = 2 * M_PI * k / OBJ_MAX_POINTS;
        ring.push_back(ft(80 + 8 * std::cos(a), 30 + 8 * std::sin(a)));
    }
    const int full = add_object(OBJ_PLANE, ring);
    planview_redraw(1, 1);

    set_currentobject(triangle, OBJ_PLANE);
    begin(MODE_REMOVEOBJECTPOINT);
    EXPECT_EQ(prompt_text(), "SELECT PLANE POINT (F2 to walk through list)");
    // Queued before the click, because the box comes up while the click is being handled.
    msgbox_script::expect(IDOK, "Note that objects will consist of at least three points.");
    click(ft(80, 0));
    EXPECT_EQ(msgbox_script::pending(), 0u);
    expect_ended(2505);
    EXPECT_EQ(plane(triangle).count, 3);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());

    set_currentobject(full, OBJ_PLANE);
    begin(MODE_ADDOBJECTPOINT);
    click(ft(88, 30));
    // The full plane still lets an edge be picked and reaches the placing step; the limit is
    // reported at the second click.
    ASSERT_EQ(addobjectpoint_state()->step, 1);
    msgbox_script::expect(IDOK, "Note that objects will not have maximum number of points exceeded.");
    click(ft(90, 30));
    EXPECT_EQ(msgbox_script::pending(), 0u);
    expect_ended(2504);
    // The refused point must not have been stored beyond the last index.
    EXPECT_EQ(plane(full).count, OBJ_MAX_POINTS);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

// The picked corner (30, 0) is shared by A, B and the cutout, and removing it must take it out of
// all three.
TEST_F(ObjModes, RemovePointOnAGroupRemovesEveryMemberCornerThere)
{
    const int cutout = add_corner_cutout(west_);
    planview_redraw(1, 1);
    begin(MODE_REMOVEOBJECTPOINT);
    key(VK_F2);
    key(VK_TAB);
    key(VK_RETURN);  // A's point 1
    expect_ended(2505);
    // Each of the three had four points, so three remain, the fewest an object may have.
    EXPECT_EQ(plane(west_.a).count, 3);
    EXPECT_EQ(plane(west_.b).count, 3);
    EXPECT_EQ(find_hole(cutout)->count, 3);
    EXPECT_EQ(find_detail(west_.detail)->count, 2);  // details are not picked
    EXPECT_NE(last_undo_label().find("Remove Point from Object..."), std::string::npos);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

}  // namespace

// ---- Move, Copy, Rotate and Mirror Object ----

namespace {

std::vector<PNT2D> points_of(const PLANEOBJ_REC& p)
{
    // Takes just the first count points and copies them, so that the result stays as it was when
    // the objects change later.
    return std::vector<PNT2D>(p.points.begin(), p.points.begin() + p.count);
}

int group_planes(int group)
{
    int n = 0;
    // The comparison counts as 1 for a plane owned by the group and as 0 for others.
    for (const PLANEOBJ_REC& p : object_lists().planes)
        n += p.owner_group == group;
    return n;
}

}  // namespace

// Moves A with what belongs to it, undoes that, and then tries a move that one dependent corner
// makes impossible.
TEST_F(ObjModes, MovingAPlaneByTypedOffsetsTakesItsCutoutAndDetailAndUndoRestoresTheFile)
{
    const int cutout = add_corner_cutout(west_);
    set_currentobject(west_.a, OBJ_PLANE);
    objects_save(1, 0);
    const std::string before = file_bytes(objects_file_path());
    project_checkpoint(-1);
    project_flags().checkpoint_due = 0;
    const int position = undo_list().position;
    planview_redraw(1, 1);

    begin(MODE_MOVEOBJECT);
    EXPECT_EQ(prompt_text(), "POSITION PLANE OBJECT    A (Adjust), R (Reference), L (Locator Point)");
    // The locator starts at the plane's first point, and the reference point goes there as well,
    // so typed offsets shift the object by just that much.
    EXPECT_TRUE(pnts_equal(moveobject_state()->locator, ft(0, 0)));
    EXPECT_NEAR(ref_point().x, ft(0, 0).x, 1e-9);
    move(ft(5, 0));  // the plus side
    answer_offsets("40", "0");
    key('A');
    expect_ended(2506);
    // All three move by 40 ft in x: A's corner from 0 to 40, the cutout's from 25 to 65 and the
    // detail's from 20 to 60.
    EXPECT_TRUE(pnts_equal(plane(west_.a).points[0], ft(40, 0)));
    EXPECT_TRUE(pnts_equal(find_hole(cutout)->points[0], ft(65, 0)));
    EXPECT_TRUE(pnts_equal(find_detail(west_.detail)->points[0], ft(60, 0)));
    EXPECT_TRUE(pnts_equal(plane(west_.b).points[0], ft(30, 0)));  // B stays
    ASSERT_EQ(undo_list().position, position + 1);
    EXPECT_NE(last_undo_label().find("Move Object..."), std::string::npos);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());

    undo_fn(main);
    drv.pump();
    objects_save(1, 0);
    EXPECT_EQ(file_bytes(objects_file_path()), before);

    // A move that would put the cutout's corner at x = -1 is refused whole.
    set_currentobject(west_.a, OBJ_PLANE);
    // This corner is now at world x 1100 while A starts at 1200. The next move leaves A above
    // zero, so the cutout alone causes the refusal.
    find_hole(cutout)->points[0].x = X0 - 100.0;
    const std::vector<PNT2D> a_before = points_of(plane(west_.a));
    const int refused_at = undo_list().position;
    begin(MODE_MOVEOBJECT);
    move(ft(-1, 0));  // the minus side
    // The offset comes to 1101 world units, written in feet. Towards smaller x the cutout's corner
    // would go from 1100 to -1 and A's first corner from 1200 to 99.
    answer_offsets(std::to_string((X0 - 100.0 + 1.0) / U()), "0");
    msgbox_script::expect(IDOK, "Negative point not accepted.");
    key('A');
    EXPECT_EQ(msgbox_script::pending(), 0u);
    expect_ended(2506);
    EXPECT_EQ(points_of(plane(west_.a)).size(), a_before.size());
    for (std::size_t i = 0; i < a_before.size(); ++i)
        EXPECT_TRUE(pnts_equal(plane(west_.a).points[i], a_before[i]));
    // Neither A nor the cutout has moved and no undo step was added: the points are accepted
    // together or not at all.
    EXPECT_NEAR(find_hole(cutout)->points[0].x, X0 - 100.0, 1e-9);
    EXPECT_EQ(undo_list().position, refused_at);
}

TEST_F(ObjModes, CopyObjectIsPlacedByMoveObjectAndAnUnmovedCopyIsAnnounced)
{
    set_currentobject(west_.a, OBJ_PLANE);
    objects_save(1, 0);
    const std::string before = file_bytes(objects_file_path());
    const int position = undo_list().position;
    // Sent as a menu command and not through begin, because the copy is made first and the mode
    // that then runs is Move Object.
    SendMessageA(main, WM_COMMAND, CMD_COPYOBJECT, 0);
    drv.pump();
    ASSERT_EQ(current_mode(), MODE_MOVEOBJECT);
    ASSERT_NE(moveobject_state(), nullptr);
    EXPECT_EQ(moveobject_state()->suboption, MOVEOBJECT_COPY);
    const int copy = moveobject_state()->object_id;
    EXPECT_NE(copy, west_.a);
    // The copy is in the list, owned by WEST, while it is still being placed: A, B and the copy
    // make 3.
    EXPECT_EQ(group_planes(west_.group), 3);
    click(ft(40, 0));
    expect_ended(2506);
    EXPECT_TRUE(pnts_equal(plane(copy).points[0], ft(40, 0)));
    EXPECT_TRUE(pnts_equal(plane(west_.a).points[0], ft(0, 0)));
    // The copy keeps A's slope and its 30 x 20 ft: 600 * 1.11803 = 670.82.
    EXPECT_NEAR(sloped_area(plane(copy)), 670.82, 0.005);
    // Making the copy and placing it count as one undo step, so the single undo below must remove
    // the copy altogether.
    ASSERT_EQ(undo_list().position, position + 1);
    EXPECT_NE(last_undo_label().find("Copy Object..."), std::string::npos);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
    undo_fn(main);
    drv.pump();
    objects_save(1, 0);
    EXPECT_EQ(file_bytes(objects_file_path()), before);

    // A click without moving leaves the copy on A, and says so.
    set_currentobject(west_.a, OBJ_PLANE);
    SendMessageA(main, WM_COMMAND, CMD_COPYOBJECT, 0);
    drv.pump();
    ASSERT_NE(moveobject_state(), nullptr);
    const int second = moveobject_state()->object_id;
    msgbox_script::expect(IDOK, "WARNING: Copy of Object now exists in same place as original.");
    // A's first corner is the locator, so a click there is a move by nothing.
    click(ft(0, 0));
    EXPECT_EQ(msgbox_script::pending(), 0u);
    expect_ended(2506);
    EXPECT_EQ(points_of(plane(second)).size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(pnts_equal(plane(second).points[static_cast<std::size_t>(i)],
                               plane(west_.a).points[static_cast<std::size_t>(i)]));
}

TEST_F(ObjModes, RotateReadsTheCursorBearingAndTurnsTheGroupWithItsSlopes)
{
    objects_save(1, 0);
    const std::string before = file_bytes(objects_file_path());
    const int position = undo_list().position;
    // Starts A at 0 so that the direction after the turn can be read directly as the angle.
    find_plane(west_.a)->slope_direction = 0.0;
    begin(MODE_ROTATEOBJECT);
    EXPECT_EQ(prompt_text(), "ROTATE GROUP OBJECT    A (Angle), R (Reference), L (Locator Point)");
    // Ten feet towards smaller y from the locator at (0, 0), which is bearing 90 in this mode.
    move(ft(0, -10));  // straight up from the centre
    ASSERT_NE(rotateobject_state(), nullptr);
    EXPECT_NEAR(rotateobject_state()->angle, 90.0, 1e-9);
    // A typed -90 turns by 270; Cancel turns nothing.
    drv.expect_dialog("CmdlineDlg", [](test::DialogModal& d) {
        // The dialog opens with the angle under the cursor already filled in.
        EXPECT_EQ(d.text(100), "90");
        d.set_text(100, "-90");
        d.cancel();
    });
    key('A');
    expect_ended(2507);
    EXPECT_EQ(undo_list().position, position);

    begin(MODE_ROTATEOBJECT);
    click(ft(0, -10));
    expect_ended(2507);
    // The slope direction has to turn with the outline, from 0 to 90, or the plane would drain the
    // wrong way across its own edges.
    EXPECT_NEAR(plane(west_.a).slope_direction, 90.0, 1e-9);
    // A turn changes no area, so A keeps 600 * 1.11803 and the group its total of 1341.64.
    EXPECT_NEAR(sloped_area(plane(west_.a)), 670.82, 0.005);
    EXPECT_NEAR(sloped_area(plane(west_.a)) + sloped_area(plane(west_.b)), 1341.64, 0.005);
    ASSERT_EQ(undo_list().position, position + 1);
    EXPECT_NE(last_undo_label().find("Rotate Object..."), std::string::npos);
    // Turned, WEST's highlight runs off the view; the redraws still agree.
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());

    undo_fn(main);
    drv.pump();
    objects_save(1, 0);
    EXPECT_EQ(file_bytes(objects_file_path()), before);

    // Typed: -90 is a turn of 270.
    set_currentobject(west_.group, OBJ_GROUP);
    // The undo has restored the earlier direction, so it is read here and not assumed. The
    // expected value wraps at 360: a direction of 90 would give 90 + 270 = 360, that is 0.
    const double direction = plane(west_.a).slope_direction;
    begin(MODE_ROTATEOBJECT);
    drv.expect_dialog("CmdlineDlg", [](test::DialogModal& d) {
        d.set_text(100, "-90");
        d.ok();
    });
    key('A');
    expect_ended(2507);
    EXPECT_NEAR(plane(west_.a).slope_direction, std::fmod(direction + 270.0, 360.0), 1e-9);
}

TEST_F(ObjModes, RotationAngleFromTheCursor)
{
    // The arguments are centre, locator, cursor and the attach flag. A locator on the centre has
    // no bearing of its own, so the cursor's bearing alone gives the angle.
    const PNT2D c{1000, 1000, 0};
    // With all three points the same there is no direction at all, and the result must be a plain
    // 0.
    EXPECT_EQ(rotateobject_angle(c, c, c, 0), 0.0);
    EXPECT_NEAR(rotateobject_angle(c, c, PNT2D{1000, 900, 0}, 0), 90.0, 1e-9);
    // The locator on bearing 90, the cursor on bearing 0: a turn of 270.
    EXPECT_NEAR(rotateobject_angle(c, PNT2D{1000, 900, 0}, PNT2D{900, 1000, 0}, 0), 270.0, 1e-9);
    // The cursor is 100 units across and 1 up: atan(1 / 100) is 0.5729 degrees, which goes to 1 as
    // a whole degree. With the attach flag set the fraction is kept.
    EXPECT_NEAR(rotateobject_angle(c, c, PNT2D{900, 999, 0}, 0), 1.0, 1e-9);  // rounded
    EXPECT_NEAR(rotateobject_angle(c, c, PNT2D{900, 999, 0}, 1), 0.5729, 1e-3);  // attached
}

TEST_F(ObjModes, MirrorByArrowsAndByAnglesMakesTheSameCopies)
{
    set_currentobject(west_.a, OBJ_PLANE);
    find_plane(west_.a)->slope_direction = 0.0;
    // A copy of the box, since the plane list grows and shrinks in the loops below.
    const OBJ_BOX a_box = plane(west_.a).box;
    struct MirrorCase {
        const char* name;
        int arrow;
        const char* angle;
    };
    const MirrorCase cases[] = {
        {"right", VK_RIGHT, "0"}, {"up", VK_UP, "90"}, {"left", VK_LEFT, "180"}, {"down", VK_DOWN, "270"}};
    for (const MirrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The arrow's result goes in slot 0 and the typed angle's in slot 1, to be compared once
        // both passes are done.
        std::vector<PNT2D> copies[2];
        for (int by_angle = 0; by_angle < 2; ++by_angle) {
            // Mirroring leaves the new copy as the current object, so A has to be chosen again
            // before each pass.
            set_currentobject(west_.a, OBJ_PLANE);
            const int position = undo_list().position;
            begin(MODE_MIRROROBJECT);
            EXPECT_EQ(prompt_text(),
                      "SELECT OBJECT EDGE FOR MIRROR AXIS (F2 to walk through list), Arrow Keys, A (Angle)");
            if (by_angle) {
                const std::string angle = c.angle;
                drv.expect_dialog("CmdlineDlg", [angle](test::DialogModal& d) {
                    EXPECT_EQ(d.text(100), "0");
                    d.set_text(100, angle);
                    d.ok();
                });
                key('A');
            } else {
                key(c.arrow);
            }
            // Move Object places the mirrored copy; Esc leaves it there silently.
            ASSERT_EQ(current_mode(), MODE_MOVEOBJECT);
            ASSERT_NE(moveobject_state(), nullptr);
            EXPECT_EQ(moveobject_state()->suboption, MOVEOBJECT_MIRROR);
            const int copy = moveobject_state()->object_id;
            msgbox_script::clear_shown();
            key(VK_ESCAPE);
            // Unlike an unmoved copy from Copy Object, a mirrored one left in place brings up no
            // box.
            EXPECT_TRUE(msgbox_script::shown().empty());
            expect_ended(2506);
            copies[by_angle] = points_of(plane(copy));
            // A reflection keeps the outline's size and the slope, so the copy has A's sloped
            // area.
            EXPECT_NEAR(sloped_area(plane(copy)), 670.82, 0.005);
            if (c.arrow == VK_RIGHT) {
                EXPECT_NEAR(plane(copy).box.xmax, a_box.xmin, 1e-9);  // its left side on A's right side
            }
            ASSERT_EQ(undo_list().position, position + 1);
            EXPECT_NE(last_undo_label().find("Mirror Object..."), std::string::npos);
            // Takes the mirrored copy away again, so that the next pass starts with the same
            // objects.
            undo_fn(main);
            drv.pump();
        }
        // The sizes must match before the loop indexes both lists. The points are compared in
        // order, so the two ways must also number the corners alike.
        ASSERT_EQ(copies[0].size(), copies[1].size());
        for (std::size_t i = 0; i < copies[0].size(); ++i)
            EXPECT_TRUE(pnts_equal(copies[0][i], copies[1][i]));
    }
    // A right click makes nothing.
    const std::size_t planes = object_lists().planes.size();
    set_currentobject(west_.a, OBJ_PLANE);
    planview_redraw(1, 1);
    begin(MODE_MIRROROBJECT);
    click(ft(45, 10), VK_RBUTTON);
    expect_ended(2509);
    EXPECT_EQ(object_lists().planes.size(), planes);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

TEST_F(ObjModes, MirrorAboutAClickedEdgeOfAGroup)
{
    const std::size_t planes = object_lists().planes.size();
    begin(MODE_MIRROROBJECT);
    click(ft(60, 10));  // B's right-hand edge as the user sees it: x = 60 ft
    ASSERT_EQ(current_mode(), MODE_MOVEOBJECT);
    key(VK_ESCAPE);
    // A and B were both mirrored, which adds two planes.
    EXPECT_EQ(object_lists().planes.size(), planes + 2);
    int id = -1, kind = OBJ_NONE;
    // The mirrored group is a new one and has become the current object.
    get_currentobject(id, kind);
    EXPECT_EQ(kind, OBJ_GROUP);
    EXPECT_NE(id, west_.group);
    PNT2D min, max;
    ASSERT_EQ(objects_group_extents(id, min, max), 1);
    // About x = 60 a point at x goes to 120 - x: B's 30 to 60 becomes 60 to 90 and A's 0 to 30
    // becomes 90 to 120, so the new group reaches from 60 to 120.
    EXPECT_NEAR(min.x, ft(60, 0).x, 1e-9);
    EXPECT_NEAR(max.x, ft(120, 0).x, 1e-9);
}

// Mirrors a group whose planes slope across the axis and along it, as a reflection must treat the
// two directions differently.
TEST_F(ObjModes, MirroringAGroupByTheRightArrowTurnsSlopeDirectionZeroToOneEighty)
{
    find_plane(west_.a)->slope_direction = 0.0;
    find_plane(west_.b)->slope_direction = 90.0;
    const std::size_t planes = object_lists().planes.size();
    begin(MODE_MIRROROBJECT);
    key(VK_RIGHT);
    ASSERT_EQ(current_mode(), MODE_MOVEOBJECT);
    key(VK_ESCAPE);
    ASSERT_EQ(object_lists().planes.size(), planes + 2);
    int id = -1, kind = OBJ_NONE;
    get_currentobject(id, kind);
    ASSERT_EQ(kind, OBJ_GROUP);
    // New planes are added at the end of the list in member order, so the old size is the index of
    // A's copy and the next one is B's. The references are taken after the last change to the
    // list.
    const PLANEOBJ_REC& a_copy = object_lists().planes[planes];
    const PLANEOBJ_REC& b_copy = object_lists().planes[planes + 1];
    EXPECT_EQ(a_copy.owner_group, id);
    // The reflection turns a direction d into 180 - d: 0 becomes 180, while 90 stays 90.
    EXPECT_NEAR(a_copy.slope_direction, 180.0, 1e-9);
    EXPECT_NEAR(b_copy.slope_direction, 90.0, 1e-9);  // along the axis: kept
    EXPECT_NEAR(sloped_area(a_copy) + sloped_area(b_copy), 1341.64, 0.005);
    // The copy's highlight runs off the view: two full redraws still agree.
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}
