// Add Object headless, as a roofer traces roof planes: the kind from
// AddObjectDlg, points by clicks, typed distances, rectangles and arcs,
// the "CLOSE:" choice, and the hand-over to Object Properties.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "estimating/objplanes.h"
#include "estimating/repinfo.h"
#include "estimating/report.h"
#include "estimating/sectlist.h"
#include "model/dirs.h"
#include "platform/crt.h"
#include "platform/dialog.h"
#include "platform/paths.h"
#include "objects/grouptemplate.h"
#include "objects/objentermode.h"
#include "objects/objpropsmode.h"
#include "objects/objsettings.h"
#include "tests/app/addroof_script.h"
#include "tests/app/objmodes_fixture.h"

using namespace objmodes_script;
using namespace objmodes_fixture;

namespace {

constexpr int CMD_ESTIMATE = 6900;

// Runs Add Object from its menu command to the hand-over, and checks the objects, the undo list
// and the redrawn plan afterwards. Dialogs and message boxes are modal, so their answers are
// queued before the key, click or command that opens them. A test begins with one group, WEST, a
// snap of one foot and a fresh checkpoint. state() reads the running mode and is of use only while
// that mode lasts, so points needed later are copied.
class AddObject : public ObjModes {
protected:
    void SetUp() override
    {
        ObjModes::SetUp();
        // Starts from empty lists, so counts such as one plane or two groups can be checked
        // directly.
        objects_free();
        // The DEFAULT template's panels match the default panel material.
        GROUPTEMPLATE_REC t = grouptemplate_defaults();
        t.metalpanel_width = 18;
        t.metalpanel_length = 480;
        objects_grouptemplate_save(grouptemplate_path(GROUPTEMPLATE_DEFAULT).c_str(), t);
        program_settings().snapval = 12;  // one foot
        group_ = add_group("WEST");
        set_currentobject(-1, OBJ_NONE);
        // The checkpoint comes after the group was added, so WEST belongs to the state that an
        // undo returns to, and a finished object adds exactly one position to the undo list.
        project_checkpoint(-1);
        project_flags().checkpoint_due = 0;
        planview_redraw(1, 1);
    }
    void TearDown() override
    {
        // The mode's procedure is withdrawn before the base class takes down what it would work
        // on.
        register_modeproc(MODE_ENTEROBJECT, nullptr);
        ObjModes::TearDown();
    }
    // Add Object from the menu with AddObjectDlg answered: the kind's
    // radio button and the ignore-snap box cleared.
    // then (when given) the next dialog answered too.
    void start_adding(int kind_button, const char* next = nullptr,
                      std::function<void(test::DialogModal&)> answer = {})
    {
        // Queued ahead of the command because the dialog runs inside SendMessage. The button is
        // captured by value, as the answer is called later.
        drv.expect_dialog("AddObjectDlg", [kind_button](test::DialogModal& d) {
            d.check(kind_button);
            // The ignore-snap box is not there in every form of the dialog, so it is looked for
            // first. Clearing it keeps the clicks on the one-foot grid.
            if (d.exists(100))
                d.check(100, false);
            d.ok();
        });
        // Queued second because this dialog opens after AddObjectDlg has closed.
        if (next)
            drv.expect_dialog(next, std::move(answer));
        SendMessageA(main, WM_COMMAND, CMD_ENTEROBJECT, 0);
        drv.pump();
    }
    void answer_close(const std::string& label) { addroof_script::answer_close(drv, label); }
    void answer_value(const std::string& value) { addroof_script::answer_value(drv, value); }
    // Typed after the first point: R width, D height, L width; "&Sloped"
    // answers the closing that Q asks next.
    void type_rectangle(const char* width, const char* height)
    {
        // From a first point at (30, 0), with 30 and 20 typed, R leads to (0, 0), D to (0, 20) and
        // L to (30, 20). The value is queued before its key because the key opens the prompt at
        // once. The answer to the closing stays queued for the Q that the caller presses.
        for (auto [k, value] : {std::pair<int, const char*>{'R', width}, {'D', height}, {'L', width}}) {
            answer_value(value);
            key(k);
        }
        answer_close("&Sloped");
    }
    // The plane's dialog after creation: slope 6 and OK.
    void expect_plane_props()
    {
        drv.expect_dialog("PlaneObjectPropsDlg", [](test::DialogModal& d) {
            d.set_text(103, "6");
            d.ok();
        });
    }
    void shift_click(const PNT2D& p)
    {
        // The mouse moves there first, so the mode has seen the position before the click. Shift
        // is let go again so that it does not change later keys.
        move(p);
        drv.key_down(VK_SHIFT);
        drv.click(main, pixel(p).x, pixel(p).y);
        drv.key_up(VK_SHIFT);
        drv.pump();
    }
    const ENTEROBJECT_STATE& state() { return *enterobject_state(); }
    std::string saved_objects()
    {
        // Saving and reading the file back gives the whole object state as bytes, so one
        // comparison shows whether undo restored everything that is saved.
        objects_save(1, 0);
        return file_bytes(objects_file_path());
    }
    static std::vector<PNT2D> sorted(std::vector<PNT2D> v)
    {
        // Orders by x and then by y, which removes the starting corner and the direction from the
        // comparison.
        std::sort(v.begin(), v.end(), [](const PNT2D& a, const PNT2D& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
        return v;
    }
    static bool same_points(const std::vector<PNT2D>& a, const std::vector<PNT2D>& b)
    {
        // The sizes are compared first because the loop indexes both lists by the length of a.
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!pnts_equal(a[i], b[i]))
                return false;
        return true;
    }
    // The Estimate command; the sloped area it covers in the group's node
    // (-1 when the group has none).
    double estimated_area(int group)
    {
        SendMessageA(main, WM_COMMAND, CMD_ESTIMATE, 0);
        drv.pump();
        // The owner kind is checked along with the id, since the id alone does not say what sort
        // of object a node belongs to.
        for (const V3D_SECTLIST& n : coverage_list())
            if (n.owner == OWNER_GROUP_OBJECT && n.object_id == group)
                return n.total_area;
        return -1;
    }
    // The "Surface Area" lines of the cut list report by section.
    std::vector<std::string> report_surface_lines()
    {
        REPINFO_REC r = current_report_options();
        r.coverage = RPT_COVERAGE_BY_SECTION;
        r.report_type = RPT_TYPE_CUTLIST;
        set_current_report_options(r);
        // The report is named here because its text is read back from PLANES.TXT below.
        current_report_name() = "PLANES";
        // The first report of a program directory makes the items file.
        if (crt::access(resolve_ci(auxfiles_path("ITEM.M73")).c_str(), 0) != 0)
            msgbox_script::expect(IDOK, "Item File Doesn't Exist");
        // EXPECT is used because ASSERT needs a function returning void. If the report fails, the
        // lines found simply do not match in the caller.
        EXPECT_EQ(generate_report(nullptr, 0), 1);
        std::ifstream in(project_file_path("PLANES.TXT"));
        std::vector<std::string> found;
        std::string line;
        while (std::getline(in, line)) {
            // getline removes the line feed but can leave a carriage return, which would spoil the
            // comparison of whole lines.
            while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
                line.pop_back();
            // Searching backwards from position 0 can match at the start of the line alone, so
            // this is a prefix test.
            if (line.rfind("Surface Area", 0) == 0)
                found.push_back(line);
        }
        return found;
    }
    std::vector<PNT2D> newest_plane_points()
    {
        // Taking the last element needs a non-empty list, so callers check the number of planes
        // first. The points are cut at count because the storage may hold more than are in use.
        const PLANEOBJ_REC& p = object_lists().planes.back();
        return std::vector<PNT2D>(p.points.begin(), p.points.begin() + p.count);
    }

    int group_ = -1;
};

TEST_F(AddObject, AGroupIsMadeAtOnceAndObjectPropertiesTakesTheCheckpoint)
{
    const int position = undo_list().position;
    start_adding(200, "GroupObjectPropsDlg", [](test::DialogModal& d) { d.ok(); });
    expect_ended(CMD_OBJECTPROPS);
    // WEST from the setup and the new group. No point was clicked: confirming the dialogs is
    // enough to make a group.
    ASSERT_EQ(object_lists().groups.size(), 2u);
    int id = -1, kind = OBJ_NONE;
    get_currentobject(id, kind);
    EXPECT_EQ(kind, OBJ_GROUP);
    EXPECT_EQ(id, object_lists().groups.back().id);
    // One position more, not two: the mode and Object Properties together leave a single undo
    // step.
    ASSERT_EQ(undo_list().position, position + 1);
    EXPECT_NE(last_undo_label().find("Add Object..."), std::string::npos);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

TEST_F(AddObject, ClickedTypedAndRectanglePlanesAreTheSamePlane)
{
    const std::string before = saved_objects();
    const int position = undo_list().position;
    std::vector<PNT2D> planes[3];
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        start_adding(201);
        ASSERT_EQ(current_mode(), MODE_ENTEROBJECT);
        EXPECT_EQ(prompt_text(), "ENTER FIRST PLANE POINT    A (Adjust)");
        click(ft(30, 0));
        EXPECT_EQ(prompt_text(),
                  "ENTER NEXT PLANE POINT    Num Keypad, U, D, R, L, H, V, S, A, C, X, B, M, Q (Quit)");
        // Read from the mode and not computed, so the comparisons below use the point as the snap
        // placed it.
        const PNT2D first = state().points[0];
        if (way == 0) {
            click(ft(0, 0));  // 30 ft to the right on the screen
            // X is missing from the keys here, because a rectangle can start from a single point
            // only.
            EXPECT_EQ(prompt_text(),
                      "ENTER NEXT PLANE POINT    Num Keypad, U, D, R, L, H, V, S, A, C, B, M, Q (Quit)");
            click(ft(0, 20));
            click(ft(30, 20));
            answer_close("&Sloped");
            expect_plane_props();
            click(ft(30, 20), VK_RBUTTON);
        } else if (way == 1) {
            type_rectangle("30", "20");
            expect_plane_props();
            key('Q');
        } else {
            key('X');
            EXPECT_EQ(prompt_text(), "ENTER PLANE RECTANGLE    A (Adjust)");
            expect_plane_props();
            // The opposite corner, 30 ft to the right and 20 ft down. It completes the plane by
            // itself, so no closing is queued for this way.
            click(PNT2D{first.x - 30 * U(), first.y + 20 * U(), 0});
        }
        expect_ended(CMD_OBJECTPROPS);
        ASSERT_EQ(object_lists().planes.size(), 1u);
        const PLANEOBJ_REC& p = object_lists().planes.back();
        EXPECT_EQ(p.owner_group, group_);
        // The plan area is 30 * 20 = 600 sq ft. A slope of 6 in 12 stretches it by sqrt(1 + 0.5 *
        // 0.5) = 1.11803, which gives 670.82.
        EXPECT_NEAR(sloped_area(p), 670.82, 0.005);
        planes[way] = newest_plane_points();
        EXPECT_TRUE(pnts_equal(planes[way][0], first));
        ASSERT_EQ(undo_list().position, position + 1);
        EXPECT_NE(last_undo_label().find("Add Object..."), std::string::npos);
        EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
        // Alone in its group, the plane reaches the estimate and the report.
        EXPECT_NEAR(estimated_area(group_), 670.82, 0.005);
        EXPECT_EQ(report_surface_lines(), std::vector<std::string>{"Surface Area = 670.82 SQR FT"});
        // The undo takes the plane away again, so the next way starts from the same saved bytes
        // and again finds exactly one plane.
        undo_fn(main);
        drv.pump();
        EXPECT_EQ(saved_objects(), before);
    }
    EXPECT_TRUE(same_points(planes[0], planes[1]));
    // Clicks and typed distances go round the corners in the same order and are compared as they
    // are. The rectangle may list them in another order, so both sides are sorted.
    EXPECT_TRUE(same_points(sorted(planes[0]), sorted(planes[2])));
}

TEST_F(AddObject, ACutoutAndADetailBelongToThePlaneTheyLieIn)
{
    const int a = add_plane(group_, {ft(0, 0), ft(30, 0), ft(30, 20), ft(0, 20)}, "A");
    // The plane was put straight into the lists, so the plan is drawn again before the mode starts
    // on it.
    planview_redraw(1, 1);
    start_adding(202);
    click(ft(10, 8));
    click(ft(14, 8));
    click(ft(14, 12));
    click(ft(10, 12));
    answer_close("&Sloped");
    drv.expect_dialog("HoleObjectPropsDlg", [](test::DialogModal& d) { d.ok(); });
    key('Q');
    expect_ended(CMD_OBJECTPROPS);
    ASSERT_EQ(object_lists().holes.size(), 1u);
    // No plane was chosen in the test. The cutout spans (10, 8) to (14, 12), inside A, and gets
    // its owner from where it lies.
    EXPECT_EQ(object_lists().holes.back().owner_plane, a);

    start_adding(203);
    EXPECT_EQ(prompt_text(), "INPUT FIRST DETAIL POINT    A (Adjust)");
    click(ft(5, 10));
    EXPECT_EQ(prompt_text(), "INPUT SECOND DETAIL POINT    A (Adjust)");
    drv.expect_dialog("DetailObjectPropsDlg", [](test::DialogModal& d) { d.ok(); });
    // The second point finishes a detail, so its dialog is queued before this click and there is
    // no closing question.
    click(ft(25, 10));
    expect_ended(CMD_OBJECTPROPS);
    ASSERT_EQ(object_lists().details.size(), 1u);
    const DETAILOBJ_REC& d = object_lists().details.back();
    EXPECT_EQ(d.owner_plane, a);
    EXPECT_EQ(d.count, 2);
    EXPECT_NEAR(pnt_distance(d.points[0], d.points[1]), 20 * U(), 1e-9);
    EXPECT_NEAR(d.points[0].y, d.points[1].y, 1e-9);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

TEST_F(AddObject, ClosingHorizontalAndVerticalMoveTheFirstPoint)
{
    struct CloseCase {
        const char* label;
        bool horizontal;
    };
    for (const CloseCase& c : {CloseCase{"&Horizontal", true}, CloseCase{"&Vertical", false}}) {
        SCOPED_TRACE(c.label);
        start_adding(201);
        click(ft(30, 0));
        click(ft(0, 0));
        click(ft(0, 20));
        // The last point misses the first in both directions, (28, 22) against (30, 0). Horizontal
        // has to move the first point to y 22, Vertical to x 28.
        click(ft(28, 22));
        const PNT2D last = state().points[3];
        answer_close(c.label);
        // Cancelling the properties keeps the plane that was just made, and its first point is
        // read below. The second case adds another plane, so the last in the list is the one to
        // check.
        drv.expect_dialog("PlaneObjectPropsDlg", [](test::DialogModal& d) { d.cancel(); });
        key('Q');
        expect_ended(CMD_OBJECTPROPS);
        const PNT2D first = object_lists().planes.back().points[0];
        if (c.horizontal)
            EXPECT_NEAR(first.y, last.y, 1e-9);
        else
            EXPECT_NEAR(first.x, last.x, 1e-9);
        EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
    }
}

TEST_F(AddObject, EveryAbandonLeavesNoObjectAndAFreshPlan)
{
    const int position = undo_list().position;
    const std::size_t groups = object_lists().groups.size();
    // Run after each abandoned polygon. It also compares the undo position, because a checkpoint
    // left behind would give the user an undo step that does nothing.
    auto nothing_left = [&] {
        EXPECT_EQ(current_mode(), 0);
        EXPECT_TRUE(object_lists().planes.empty());
        EXPECT_EQ(object_lists().groups.size(), groups);
        EXPECT_EQ(undo_list().position, position);
        EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
    };
    // Esc at "CLOSE:".
    start_adding(201);
    click(ft(30, 0));
    click(ft(0, 0));
    click(ft(0, 20));
    // Three points are enough for a plane, so the right click asks how to close it. With two
    // points, as in the next case, the mode ends without asking.
    drv.expect_dialog("CmdlineDlg", [](test::DialogModal& d) { d.cancel(); });
    click(ft(0, 20), VK_RBUTTON);
    nothing_left();
    // A right click after two points.
    start_adding(201);
    click(ft(30, 0));
    click(ft(0, 0));
    click(ft(0, 0), VK_RBUTTON);
    nothing_left();
    // Cancel of a typed distance.
    start_adding(201);
    click(ft(30, 0));
    drv.expect_dialog("CmdlineDlg", [](test::DialogModal& d) { d.cancel(); });
    key('U');
    nothing_left();
    // A rectangle abandoned by a right click.
    start_adding(201);
    click(ft(30, 0));
    key('X');
    move(ft(10, 10));
    click(ft(10, 10), VK_RBUTTON);
    nothing_left();
    // A detail's typed second point below zero.
    add_plane(group_, {ft(0, 0), ft(30, 0), ft(30, 20), ft(0, 20)}, "A");
    planview_redraw(1, 1);
    start_adding(203);
    click(ft(5, 10));
    drv.expect_dialog("CmdlineDlg", [](test::DialogModal& d) {
        // Starting at 5 ft, a run of 5000 ft to the right leads below zero in x.
        d.set_text(100, "5000");
        d.set_text(101, "0");
        d.ok();
    });
    msgbox_script::expect(IDOK, "Negative point not accepted.");
    move(ft(4, 10));
    key('A');
    EXPECT_EQ(msgbox_script::pending(), 0u);
    // A refused detail point ends the mode, unlike a plane's typed point, which is refused with
    // the polygon kept. The plane that owns the detail stays, so nothing_left cannot be used here.
    EXPECT_EQ(current_mode(), 0);
    EXPECT_TRUE(object_lists().details.empty());
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

TEST_F(AddObject, BackUpRectangleKeyAndANegativeTypedPoint)
{
    start_adding(201);
    click(ft(30, 0));
    // The first point cannot be backed out of, so the count stays at 1.
    key('B');  // one point: nothing
    EXPECT_EQ(state().count, 1);
    click(ft(0, 0));
    click(ft(0, 20));
    key('X');  // not with more than one point
    EXPECT_EQ(state().step, ENTER_NEXT);
    // Takes back the newest of the three points.
    key('B');
    EXPECT_EQ(state().count, 2);
    // A typed point below zero is refused and the polygon kept.
    answer_value("5000");
    msgbox_script::expect(IDOK, "Negative point not accepted.");
    // From 30 ft, 5000 ft to the right lies far below zero. The refusal must cost neither the two
    // points nor the mode.
    key('R');
    EXPECT_EQ(msgbox_script::pending(), 0u);
    EXPECT_EQ(state().count, 2);
    EXPECT_EQ(current_mode(), MODE_ENTEROBJECT);
    key(VK_ESCAPE);  // a right click with two points abandons
    EXPECT_EQ(current_mode(), 0);
    EXPECT_TRUE(object_lists().planes.empty());
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

TEST_F(AddObject, OnSlopeDistancesRunTheirPlanLengthAndSetTheDefaultSlope)
{
    // A value unlike the 6 typed below, so the test sees both that the prompt offers the default
    // and that the answer replaces it.
    object_settings().defaultslope = 12.0;
    start_adding(201);
    click(ft(30, 0));
    const PNT2D first = state().points[0];
    drv.expect_dialog("CmdlineDlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.text(101).substr(0, 2), "12");
        d.set_text(100, "11.1803");
        d.set_text(101, "6");
        d.ok();
    });
    key('R', test::Shift);
    ASSERT_EQ(state().count, 2);
    // Typed along the slope, 11.1803 ft at 6 in 12 is 11.1803 / sqrt(1.25) = 10 ft on the plan.
    // The tolerance covers the rounding of the typed text.
    EXPECT_NEAR(first.x - state().points[1].x, 10 * U(), 0.01);
    EXPECT_EQ(object_settings().defaultslope, 6.0);
    key(VK_ESCAPE);
    EXPECT_EQ(current_mode(), 0);
}

TEST_F(AddObject, AShiftClickedArcWithAHalfCircleBecomesChordPoints)
{
    start_adding(201);
    click(ft(30, 0));
    const PNT2D f = state().points[0];
    shift_click(PNT2D{f.x - 20 * U(), f.y, 0});
    // Shift+click stores the far end of the arc and then waits for its tip, so the count is 2
    // before any inner point exists.
    ASSERT_EQ(state().step, ENTER_ARCTIP);
    ASSERT_EQ(state().count, 2);
    EXPECT_EQ(prompt_text(), "ENTER ARC TIP    A (Adjust)    H (Half Circle)");
    drv.expect_dialog("AddArcDlg", [](test::DialogModal& d) {
        d.select(100, 0);
        d.set_text(101, "2");
        d.ok();
    });
    // The cursor is just 5 ft off the line between the ends, too flat for a half circle of radius
    // 10 ft. H has to take the full half circle all the same.
    move(PNT2D{f.x - 10 * U(), f.y - 5 * U(), 0});
    key('H');
    ASSERT_EQ(state().step, ENTER_NEXT);
    ASSERT_EQ(state().count, 17);  // the start, 15 inner points, the end
    const PNT2D centre{f.x - 10 * U(), f.y, 0};
    for (int i = 1; i < 16; ++i)
        EXPECT_NEAR(pnt_distance(state().points[static_cast<std::size_t>(i)], centre), 10 * U(), 0.01) << i;
    EXPECT_NEAR(state().points[16].x, f.x - 20 * U(), 1e-9);
    drv.expect_dialog("CmdlineDlg", [](test::DialogModal& d) { d.cancel(); });  // "CLOSE:"
    // Escape acts like a right click. With 17 points it leads to the closing question, and
    // cancelling that abandons the plane.
    key(VK_ESCAPE);
    EXPECT_EQ(current_mode(), 0);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

TEST_F(AddObject, DigitizerButtonElevenClosesSlopedWithoutARightAnglePoint)
{
    start_adding(201);
    click(ft(30, 0));
    click(ft(0, 0));
    click(ft(0, 20));
    click(ft(30, 20));
    expect_plane_props();
    const POINT px = pixel(ft(30, 20));
    // The closing prompt is not queued because this button picks Sloped by itself. The count of 4
    // shows that the pixel handed over did not become a fifth point.
    enterobject_digbutton(main, px.x, px.y, 11);
    drv.pump();
    expect_ended(CMD_OBJECTPROPS);
    ASSERT_EQ(object_lists().planes.size(), 1u);
    EXPECT_EQ(object_lists().planes.back().count, 4);
}

TEST_F(AddObject, ATracedCutoutAndDetailReachTheEstimate)
{
    // The roofer's group from the DEFAULT template, then the plane typed
    // from its first click and sloped 6 in 12.
    objects_free();
    planview_redraw(1, 1);
    start_adding(200, "GroupObjectPropsDlg", [](test::DialogModal& d) { d.ok(); });
    ASSERT_EQ(object_lists().groups.size(), 1u);
    const int group = object_lists().groups.back().id;
    start_adding(201);
    click(ft(30, 0));
    // The first click is at (30, 0), so the typed sides give the corners (0, 0), (0, 20) and (30,
    // 20).
    type_rectangle("30", "20");
    expect_plane_props();
    key('Q');
    expect_ended(CMD_OBJECTPROPS);
    ASSERT_EQ(object_lists().planes.size(), 1u);
    const int plane = object_lists().planes.back().id;
    EXPECT_EQ(object_lists().planes.back().owner_group, group);
    EXPECT_NEAR(estimated_area(group), 670.82, 0.005);
    EXPECT_EQ(report_surface_lines(), std::vector<std::string>{"Surface Area = 670.82 SQR FT"});

    // A 4 x 4 ft cutout typed inside it.
    start_adding(202);
    click(ft(14, 8));
    type_rectangle("4", "4");
    drv.expect_dialog("HoleObjectPropsDlg", [](test::DialogModal& d) { d.ok(); });
    key('Q');
    expect_ended(CMD_OBJECTPROPS);
    ASSERT_EQ(object_lists().holes.size(), 1u);
    EXPECT_EQ(object_lists().holes.back().owner_plane, plane);
    // The 16 sq ft of the cutout come off the plan area before the slope applies: (600 - 16) *
    // 1.11803 = 652.93.
    EXPECT_NEAR(estimated_area(group), 652.93, 0.005);
    EXPECT_EQ(report_surface_lines(), std::vector<std::string>{"Surface Area = 652.93 SQR FT"});

    // A detail along the plane's middle, parallel to the eave (the first
    // side): a level piece of 20 ft.
    start_adding(203);
    click(ft(5, 10));
    drv.expect_dialog("DetailObjectPropsDlg", [](test::DialogModal& d) { d.ok(); });
    click(ft(25, 10));
    expect_ended(CMD_OBJECTPROPS);
    ASSERT_EQ(object_lists().details.size(), 1u);
    EXPECT_EQ(object_lists().details.back().owner_plane, plane);
    V3D_SECTLIST node;
    // The owner kind and the group's id are set here, and everything else in the node keeps its
    // default.
    node.owner = OWNER_GROUP_OBJECT;
    node.object_id = group;
    DetailSegmentList pieces;
    ASSERT_EQ(objects_compute_details(&node, &pieces), 1);
    ASSERT_EQ(pieces.size(), 1u);
    // A level piece keeps its plan length. Running straight up the slope, the same 20 ft would
    // measure 20 * 1.11803 = 22.36.
    EXPECT_NEAR(pieces.front().to.x, 20.0, 1e-6);  // no rise along a 6 in 12 slope
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

TEST_F(AddObject, AChoiceWhoseOwnersAreGoneWarnsAndEndsTheMode)
{
    // AddObjectDlg greys these choices; the mode still refuses them when
    // they arrive, here with objects whose owners are gone (a plane whose
    // group, a cutout and a detail whose plane no longer exist).
    struct MissingOwner {
        int button;
        const char* warning;
    };
    const MissingOwner cases[] = {
        {201, "WARNING: Groups Objects must exist before adding Plane Objects."},
        {202, "WARNING: Plane Objects must exist before adding Cutout Objects."},
        {203, "WARNING: Plane Objects must exist before adding Detail Objects."},
    };
    for (const MissingOwner& c : cases) {
        SCOPED_TRACE(c.warning);
        objects_free();
        group_ = add_group("WEST");
        const int a = add_plane(group_, {ft(0, 0), ft(30, 0), ft(30, 20), ft(0, 20)}, "A");
        if (c.button == 201) {
            // Clearing the list directly leaves the plane behind with the id of a group that is
            // gone, which is the state wanted here.
            object_lists().groups.clear();
        } else {
            const int owned = add_object(c.button == 202 ? OBJ_HOLE : OBJ_DETAIL,
                                         c.button == 202 ? std::vector<PNT2D>{ft(5, 5), ft(9, 5), ft(9, 9)}
                                                         : std::vector<PNT2D>{ft(5, 10), ft(25, 10)});
            // The owner is set by hand to plane A, and the planes are cleared afterwards, so the
            // id no longer leads anywhere.
            if (c.button == 202)
                find_hole(owned)->owner_plane = a;
            else
                find_detail(owned)->owner_plane = a;
            object_lists().planes.clear();
        }
        planview_redraw(1, 1);
        // A full copy, taken once the lists have reached their broken state, so the counts below
        // show what the refused command changed.
        const OBJECT_LISTS before = object_lists();
        const int position = undo_list().position;
        drv.expect_dialog("AddObjectDlg", [&c](test::DialogModal& d) {
            EXPECT_FALSE(d.enabled(c.button));
            // A greyed button does not react to a click, so the choice is set directly in the
            // dialog to get it as far as the mode.
            CheckRadioButton(d.hwnd(), 200, 203, c.button);
            d.ok();
        });
        msgbox_script::expect(IDOK, c.warning);
        SendMessageA(main, WM_COMMAND, CMD_ENTEROBJECT, 0);
        drv.pump();
        EXPECT_EQ(msgbox_script::pending(), 0u);
        // The mode closes under the command that started it and not under Object Properties, since
        // there is no object to hand over.
        expect_ended(CMD_ENTEROBJECT);
        EXPECT_EQ(object_lists().planes.size(), before.planes.size());
        EXPECT_EQ(object_lists().holes.size(), before.holes.size());
        EXPECT_EQ(object_lists().details.size(), before.details.size());
        EXPECT_EQ(object_lists().groups.size(), before.groups.size());
        EXPECT_EQ(undo_list().position, position);
        EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
    }
}

TEST_F(AddObject, TheFiveHundredthClickClosesWithoutAsking)
{
    // With the one-foot snap, points this close together would fall onto the same grid point.
    program_settings().snapval = 0;
    start_adding(201);
    // 500 points four pixels apart, row by row, each row back the other way.
    const PNT2D origin = ft(20, 0);
    auto point = [&](int i) {
        // Even rows count columns up and odd rows count them down. Point 24 is row 0, column 24;
        // point 25 is row 1, column 24; point 26 is row 1, column 23. Neighbours are therefore one
        // step apart, and 500 points fill 20 rows.
        const int row = i / 25, column = row % 2 ? 24 - i % 25 : i % 25;
        return PNT2D{origin.x - 8.0 * column, origin.y + 8.0 * row, 0};
    };
    for (int i = 0; i < OBJ_MAX_POINTS - 1; ++i)
        click(point(i));
    ASSERT_EQ(state().count, OBJ_MAX_POINTS - 1);
    // No room for an arc: Shift+click does nothing.
    shift_click(PNT2D{origin.x - 40.0, origin.y - 40.0, 0});
    // One place is left, and an arc needs its end and inner points, so the step and the count stay
    // as they were.
    EXPECT_EQ(state().step, ENTER_NEXT);
    EXPECT_EQ(state().count, OBJ_MAX_POINTS - 1);
    // The 500th point creates the plane at once: no "CLOSE:".
    expect_plane_props();
    // The answer queued for this click is the properties dialog alone, so a closing question would
    // find no answer waiting.
    click(point(OBJ_MAX_POINTS - 1));
    expect_ended(CMD_OBJECTPROPS);
    ASSERT_EQ(object_lists().planes.size(), 1u);
    const PLANEOBJ_REC& p = object_lists().planes.back();
    ASSERT_EQ(p.count, OBJ_MAX_POINTS);
    for (int i = 0; i < OBJ_MAX_POINTS; ++i)
        EXPECT_TRUE(pnts_equal(p.points[static_cast<std::size_t>(i)], point(i))) << i;
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

TEST_F(AddObject, ATypedPointFarOutsideGrowsTheView)
{
    start_adding(201);
    click(ft(30, 0));
    const PNT2D f = state().points[0];
    // A copy, because the view grows below. The typed distance is the gap from the first point to
    // the left edge plus 50 ft, which puts the new point exactly 50 ft outside.
    const WORLD_WINDOW before = planview_window();
    // 50 ft beyond the left edge (world x grows to the left).
    answer_value(std::to_string((before.xmax - f.x) / U() + 50));
    key('L');
    ASSERT_EQ(state().count, 2);
    const PNT2D p = state().points[1];
    EXPECT_NEAR(p.x - before.xmax, 50 * U(), 0.01);
    const WORLD_WINDOW& w = planview_window();
    const double margin = 3.2 * U();
    EXPECT_GE(w.xmax, p.x + margin - 0.5);
    // The grown view has to hold the old view, the first point and the new one with a margin of
    // 3.2 ft. Half a world unit is allowed for rounding.
    EXPECT_LE(w.xmin, std::min(before.xmin, f.x - margin) + 0.5);
    EXPECT_LE(w.ymin, std::min(before.ymin, f.y - margin) + 0.5);
    EXPECT_GE(w.ymax, std::max(before.ymax, f.y + margin) - 0.5);
    const PIXEL_AREA& a = view_window().area;
    // Width over height still matches the plan area, so growing in x must have widened y as well.
    EXPECT_NEAR((w.xmax - w.xmin) / (w.ymax - w.ymin), static_cast<double>(a.right - a.left) / (a.bottom - a.top),
                0.02);
    // The cursor sits on the new point.
    POINT c{};
    GetCursorPos(&c);
    // GetCursorPos reports screen coordinates, while pixel() gives positions in the main window.
    ScreenToClient(main, &c);
    EXPECT_NEAR(c.x, pixel(p).x, 1);
    EXPECT_NEAR(c.y, pixel(p).y, 1);
    // A point inside the view leaves it as it is.
    const WORLD_WINDOW grown = w;
    answer_value("5");
    key('D');
    ASSERT_EQ(state().count, 3);
    EXPECT_EQ(planview_window().xmin, grown.xmin);
    EXPECT_EQ(planview_window().xmax, grown.xmax);
    EXPECT_EQ(planview_window().ymin, grown.ymin);
    EXPECT_EQ(planview_window().ymax, grown.ymax);
    drv.expect_dialog("CmdlineDlg", [](test::DialogModal& d) { d.cancel(); });  // "CLOSE:"
    key(VK_ESCAPE);
    EXPECT_EQ(current_mode(), 0);
    EXPECT_TRUE(object_lists().planes.empty());
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

TEST_F(AddObject, RightAngleIsOfferedOnlyWhereThePerpendicularsMeet)
{
    // The close labels the prompt line offered.
    auto offered = [this](std::vector<std::string>& labels, const std::string& choose) {
        // The labels are captured by reference, so the caller's list must live until the dialog
        // has run. The choice is copied because the parameter is gone by then.
        drv.expect_dialog("CmdlineDlg", [&labels, choose](test::DialogModal& d) {
            for (int id = 100; id < 105; ++id)
                if (d.exists(id))
                    labels.push_back(d.text(id));
            // A second pass, so that the labels are complete before a click closes the dialog.
            for (int id = 100; id < 105; ++id)
                if (d.exists(id) && d.text(id) == choose) {
                    d.click(id);
                    return;
                }
            d.cancel();
        });
    };
    // Three sides of the rectangle: the perpendiculars at the first and
    // the last point meet at the fourth corner, which Right Angle adds.
    start_adding(201);
    click(ft(30, 0));
    click(ft(0, 0));
    click(ft(0, 20));
    std::vector<std::string> labels;
    // Queued before the properties dialog because the closing question comes first after Q.
    offered(labels, "&Right Angle");
    drv.expect_dialog("PlaneObjectPropsDlg", [](test::DialogModal& d) { d.ok(); });
    key('Q');
    EXPECT_EQ(labels, (std::vector<std::string>{"&Sloped", "&Horizontal", "&Vertical", "&Right Angle"}));
    expect_ended(CMD_OBJECTPROPS);
    ASSERT_EQ(object_lists().planes.size(), 1u);
    ASSERT_EQ(object_lists().planes.back().count, 4);
    const PLANEOBJ_REC& traced = object_lists().planes.back();
    // The added corner takes x from the first point and y from the third: (30, 20) for the clicks
    // (30, 0), (0, 0) and (0, 20).
    EXPECT_NEAR(traced.points[3].x, traced.points[0].x, 1e-9);
    EXPECT_NEAR(traced.points[3].y, traced.points[2].y, 1e-9);

    // All four corners: the perpendiculars run side by side, so there is
    // no Right Angle to offer.
    start_adding(201);
    click(ft(30, 0));
    click(ft(0, 0));
    click(ft(0, 20));
    click(ft(30, 20));
    // The list still holds the four labels of the first polygon, and new ones are appended.
    labels.clear();
    offered(labels, "");
    key('Q');
    EXPECT_EQ(labels, (std::vector<std::string>{"&Sloped", "&Horizontal", "&Vertical"}));
    EXPECT_EQ(current_mode(), 0);
    // The one plane is that of the first half. The second polygon was abandoned at its closing
    // question.
    EXPECT_EQ(object_lists().planes.size(), 1u);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

}  // namespace
