// Add Object headless, as a roofer traces roof planes: the kind from
// AddObjectDlg, points by clicks, typed distances, rectangles and arcs,
// the "CLOSE:" choice, and the hand-over to Object Properties.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "objects/grouptemplate.h"
#include "objects/objentermode.h"
#include "objects/objpropsmode.h"
#include "objects/objsettings.h"
#include "tests/app/addroof_script.h"
#include "tests/app/objmodes_fixture.h"

using namespace objmodes_script;
using namespace objmodes_fixture;

namespace {

class AddObject : public ObjModes {
protected:
    void SetUp() override
    {
        ObjModes::SetUp();
        objects_free();
        // The DEFAULT template's panels match the default panel material.
        GROUPTEMPLATE_REC t = grouptemplate_defaults();
        t.metalpanel_width = 18;
        t.metalpanel_length = 480;
        objects_grouptemplate_save(grouptemplate_path(GROUPTEMPLATE_DEFAULT).c_str(), t);
        program_settings().snapval = 12;  // one foot
        group_ = add_group("WEST");
        set_currentobject(-1, OBJ_NONE);
        project_checkpoint(-1);
        project_flags().checkpoint_due = 0;
        planview_redraw(1, 1);
    }
    void TearDown() override
    {
        register_modeproc(MODE_ENTEROBJECT, nullptr);
        ObjModes::TearDown();
    }
    // Add Object from the menu with AddObjectDlg answered: the kind's
    // radio button and the ignore-snap box cleared.
    // then (when given) the next dialog answered too.
    void start_adding(int kind_button, const char* next = nullptr,
                      std::function<void(test::DialogModal&)> answer = {})
    {
        drv.expect_dialog("AddObjectDlg", [kind_button](test::DialogModal& d) {
            d.check(kind_button);
            if (d.exists(100))
                d.check(100, false);
            d.ok();
        });
        if (next)
            drv.expect_dialog(next, std::move(answer));
        SendMessageA(main, WM_COMMAND, CMD_ENTEROBJECT, 0);
        drv.pump();
    }
    void answer_close(const std::string& label) { addroof_script::answer_close(drv, label); }
    void answer_value(const std::string& value) { addroof_script::answer_value(drv, value); }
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
        move(p);
        drv.key_down(VK_SHIFT);
        drv.click(main, pixel(p).x, pixel(p).y);
        drv.key_up(VK_SHIFT);
        drv.pump();
    }
    const ENTEROBJECT_STATE& state() { return *enterobject_state(); }
    std::string saved_objects()
    {
        objects_save(1, 0);
        return file_bytes(objects_file_path());
    }
    static std::vector<PNT2D> sorted(std::vector<PNT2D> v)
    {
        std::sort(v.begin(), v.end(), [](const PNT2D& a, const PNT2D& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
        return v;
    }
    static bool same_points(const std::vector<PNT2D>& a, const std::vector<PNT2D>& b)
    {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!pnts_equal(a[i], b[i]))
                return false;
        return true;
    }
    std::vector<PNT2D> newest_plane_points()
    {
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
    ASSERT_EQ(object_lists().groups.size(), 2u);
    int id = -1, kind = OBJ_NONE;
    get_currentobject(id, kind);
    EXPECT_EQ(kind, OBJ_GROUP);
    EXPECT_EQ(id, object_lists().groups.back().id);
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
        const PNT2D first = state().points[0];
        if (way == 0) {
            click(ft(0, 0));  // 30 ft to the right on the screen
            EXPECT_EQ(prompt_text(),
                      "ENTER NEXT PLANE POINT    Num Keypad, U, D, R, L, H, V, S, A, C, B, M, Q (Quit)");
            click(ft(0, 20));
            click(ft(30, 20));
            answer_close("&Sloped");
            expect_plane_props();
            click(ft(30, 20), VK_RBUTTON);
        } else if (way == 1) {
            for (auto [k, value] : {std::pair<int, const char*>{'R', "30"}, {'D', "20"}, {'L', "30"}}) {
                answer_value(value);
                key(k);
            }
            answer_close("&Sloped");
            expect_plane_props();
            key('Q');
        } else {
            key('X');
            EXPECT_EQ(prompt_text(), "ENTER PLANE RECTANGLE    A (Adjust)");
            expect_plane_props();
            click(PNT2D{first.x - 30 * U(), first.y + 20 * U(), 0});
        }
        expect_ended(CMD_OBJECTPROPS);
        ASSERT_EQ(object_lists().planes.size(), 1u);
        const PLANEOBJ_REC& p = object_lists().planes.back();
        EXPECT_EQ(p.owner_group, group_);
        EXPECT_NEAR(sloped_area(p), 670.82, 0.005);
        planes[way] = newest_plane_points();
        EXPECT_TRUE(pnts_equal(planes[way][0], first));
        ASSERT_EQ(undo_list().position, position + 1);
        EXPECT_NE(last_undo_label().find("Add Object..."), std::string::npos);
        EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
        undo_fn(main);
        drv.pump();
        EXPECT_EQ(saved_objects(), before);
    }
    EXPECT_TRUE(same_points(planes[0], planes[1]));
    EXPECT_TRUE(same_points(sorted(planes[0]), sorted(planes[2])));
}

TEST_F(AddObject, ACutoutAndADetailBelongToThePlaneTheyLieIn)
{
    const int a = add_plane(group_, {ft(0, 0), ft(30, 0), ft(30, 20), ft(0, 20)}, "A");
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
    EXPECT_EQ(object_lists().holes.back().owner_plane, a);

    start_adding(203);
    EXPECT_EQ(prompt_text(), "INPUT FIRST DETAIL POINT    A (Adjust)");
    click(ft(5, 10));
    EXPECT_EQ(prompt_text(), "INPUT SECOND DETAIL POINT    A (Adjust)");
    drv.expect_dialog("DetailObjectPropsDlg", [](test::DialogModal& d) { d.ok(); });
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
        click(ft(28, 22));
        const PNT2D last = state().points[3];
        answer_close(c.label);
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
        d.set_text(100, "5000");
        d.set_text(101, "0");
        d.ok();
    });
    msgbox_script::expect(IDOK, "Negative point not accepted.");
    move(ft(4, 10));
    key('A');
    EXPECT_EQ(msgbox_script::pending(), 0u);
    EXPECT_EQ(current_mode(), 0);
    EXPECT_TRUE(object_lists().details.empty());
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

TEST_F(AddObject, BackUpRectangleKeyAndANegativeTypedPoint)
{
    start_adding(201);
    click(ft(30, 0));
    key('B');  // one point: nothing
    EXPECT_EQ(state().count, 1);
    click(ft(0, 0));
    click(ft(0, 20));
    key('X');  // not with more than one point
    EXPECT_EQ(state().step, ENTER_NEXT);
    key('B');
    EXPECT_EQ(state().count, 2);
    // A typed point below zero is refused and the polygon kept.
    answer_value("5000");
    msgbox_script::expect(IDOK, "Negative point not accepted.");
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
    ASSERT_EQ(state().step, ENTER_ARCTIP);
    ASSERT_EQ(state().count, 2);
    EXPECT_EQ(prompt_text(), "ENTER ARC TIP    A (Adjust)    H (Half Circle)");
    drv.expect_dialog("AddArcDlg", [](test::DialogModal& d) {
        d.select(100, 0);
        d.set_text(101, "2");
        d.ok();
    });
    move(PNT2D{f.x - 10 * U(), f.y - 5 * U(), 0});
    key('H');
    ASSERT_EQ(state().step, ENTER_NEXT);
    ASSERT_EQ(state().count, 17);  // the start, 15 inner points, the end
    const PNT2D centre{f.x - 10 * U(), f.y, 0};
    for (int i = 1; i < 16; ++i)
        EXPECT_NEAR(pnt_distance(state().points[static_cast<std::size_t>(i)], centre), 10 * U(), 0.01) << i;
    EXPECT_NEAR(state().points[16].x, f.x - 20 * U(), 1e-9);
    drv.expect_dialog("CmdlineDlg", [](test::DialogModal& d) { d.cancel(); });  // "CLOSE:"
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
    enterobject_digbutton(main, px.x, px.y, 11);
    drv.pump();
    expect_ended(CMD_OBJECTPROPS);
    ASSERT_EQ(object_lists().planes.size(), 1u);
    EXPECT_EQ(object_lists().planes.back().count, 4);
}

}  // namespace
