// Edge Adjust on the 40 x 20 ft hip at 6 in 12 and on a barrel: a low-area
// eave set at a typed distance from the opposite side, the refusals (not
// parallel, a collinear neighbour, below 0), the barrel's side by distance
// and by dragging, its elevation angles; and Undo after every point and
// edge mode giving the saved files back byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "planview/modes/walks.h"
#include "editing/edgeadjust.h"
#include "model/dirs.h"
#include "tests/app/pointmodes_fixture.h"

namespace {

using namespace pointmodes_fixture;
using namespace addroof_script;

// Drives the edge-adjust mode through shell commands, clicks, keys and dialogs, then checks the
// stored corners, the drawn plan and the Undo list. For a low area, the first click brings
// eaarea_state() to step 1, which waits for a reference edge, and the second opens the distance
// question. A barrel side goes straight to step 2, which takes a new position, D or A. The mode is
// back at 0 once an edit is made, refused or abandoned. Answers to dialogs and message boxes have
// to be queued before the click or key that opens them.
class EdgeAdjust : public PointModes {
protected:
    // CmdlineDlg with one value: the proposal seen, then the answer.
    void answer_value(const std::string& value, std::string* proposed = nullptr)
    {
        // The handler runs later, when the dialog opens, so the value is captured by copy. The
        // proposed pointer is kept as it is, and the caller's string must still exist at that
        // time.
        drv.expect_dialog("CmdlineDlg", [value, proposed](test::DialogModal& d) {
            if (proposed)
                *proposed = d.text(100);
            d.set_text(100, value);
            d.ok();
        });
    }
    // Finds a part of the text in any box recorded so far. A test that runs several cases has to
    // call clear_shown() between them, or a box from an earlier case would count for a later one.
    bool shown(const std::string& part) const
    {
        for (const msgbox_script::Box& b : msgbox_script::shown())
            if (b.text.find(part) != std::string::npos)
                return true;
        return false;
    }
    // A barrel of 30 x 20 ft at 10 ft right of the hip's corner 0, its
    // elevation angles 60 and 120 degrees; it becomes the current section.
    int store_barrel()
    {
        char name[] = "BAR";
        EXPECT_EQ(create_section(name, SK_BARREL), 1);
        const int number = current_section()->rec.number;
        // The angles sit on corners 0 and 2, with -1 on the other two. The barrel test reads them
        // back from the same corners after its edits.
        const double angles[] = {60, -1, 120, -1};
        // Side 0 runs from 40 to 10 ft and is 30 ft long. Side 1 is the 20 ft side at 10 ft, so a
        // click at (10, 10) takes side 1, and moving it changes the length of side 0.
        const PNT2D c[] = {from_corner(40, 0), from_corner(10, 0), from_corner(10, 20), from_corner(40, 20)};
        int prev = -1;
        // Each point is chained behind the one just added, whose id add_pnt returned; the first
        // has -1, no predecessor.
        for (int k = 0; k < 4; ++k)
            prev = add_pnt(PL_OUTLINE, c[k].x, c[k].y, 0, angles[k], 0, 0, 0, prev, -1);
        place_newsect(0, nullptr);
        start_sec(0, number);
        project_checkpoint(-1);
        project_flags().checkpoint_due = 0;
        planview_redraw(1, 1);
        return number;
    }
};

TEST_F(EdgeAdjust, LowAreaEaveSetAtADistanceFromTheOppositeSide)
{
    const int position = undo_list().position;
    command_(EAAREA_COMMAND);
    ASSERT_EQ(current_mode(), MODE_EAAREA);
    EXPECT_EQ(prompt_text(), "SELECT LOW AREA EDGE TO ADJUST (F2 to walk through list)");
    click(from_corner(-20, 0));
    ASSERT_EQ(eaarea_state()->step, 1);
    EXPECT_EQ(prompt_text(), "SELECT REFERENCE EDGE (F2 to walk through list)");
    std::string proposed;
    // Queued before the second click, because that click itself opens the question.
    answer_value("15", &proposed);
    click(from_corner(-20, 20));
    EXPECT_EQ(current_mode(), 0);
    // The proposal is the present distance between the two edges, the 20 ft depth of the hip.
    EXPECT_DOUBLE_EQ(std::stod(proposed), 20.0);
    const std::vector<PNT2D> low = corners_of(PL_LOWAREA);
    ASSERT_EQ(low.size(), 4u);
    // The sides stay exactly vertical; the eave comes 5 ft in.
    EXPECT_EQ(low[0].x, hip_corner(0).x);
    EXPECT_EQ(low[1].x, hip_corner(1).x);
    // 15 ft from the side at 20 ft puts the eave at 5 ft.
    EXPECT_NEAR(low[0].y, from_corner(0, 5).y, 1e-9);
    EXPECT_NEAR(low[1].y, from_corner(0, 5).y, 1e-9);
    // The outline is a list of its own and must not follow the low area.
    EXPECT_EQ(corners_of(PL_OUTLINE)[0].y, hip_corner(0).y);
    // 40 x 15 ft is 600 sq ft in plan; at 6 in 12 the slope factor is the root of 1.25, about
    // 1.1180, which gives 670.82.
    EXPECT_NEAR(roof_area(), 670.82, 0.005);
    // Both corners moved, yet the whole edit is one Undo step.
    ASSERT_EQ(undo_list().position, position + 1);
    EXPECT_EQ(last_undo_label(), "Change Low Area Edge Adjust...");
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

TEST_F(EdgeAdjust, BothEdgesChosenByWalkingTheLists)
{
    install_walks();
    command_(EAAREA_COMMAND);
    // The walk starts on the closing edge; Tab goes on to the eave.
    key(VK_F2);
    key(VK_TAB);
    key(VK_RETURN);
    // Return takes the highlighted edge as a click would, so the mode now waits for the reference
    // edge.
    ASSERT_EQ(current_mode(), MODE_EAAREA);
    ASSERT_EQ(eaarea_state()->step, 1);
    // The reference edge: the low area chosen in "SelectDlg", three edges on.
    drv.expect_dialog("SelectDlg", [](test::DialogModal& d) { d.click(102); });
    key(VK_F2);
    // From the closing edge 3-0 the three Tabs reach 0-1, 1-2 and then 2-3, the side opposite the
    // eave.
    key(VK_TAB);
    key(VK_TAB);
    key(VK_TAB);
    std::string proposed;
    answer_value("15", &proposed);
    key(VK_RETURN);
    EXPECT_EQ(current_mode(), 0);
    EXPECT_DOUBLE_EQ(std::stod(proposed), 20.0);
    EXPECT_NEAR(corners_of(PL_LOWAREA)[0].y, from_corner(0, 5).y, 1e-9);
    EXPECT_NEAR(corners_of(PL_LOWAREA)[1].y, from_corner(0, 5).y, 1e-9);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

TEST_F(EdgeAdjust, RefusalsChangeNothing)
{
    const int position = undo_list().position;
    struct Case {
        const char* what;
        PNT2D reference;
        const char* typed;  // nullptr: no question
        const char* message;
    };
    const Case cases[] = {
        {"unchanged distance", from_corner(-20, 20), "20.05", nullptr},
        {"not parallel", from_corner(-40, 10), nullptr, "ERROR(edge_adjust): The two edges must be parallel"},
        {"below 0", from_corner(-20, 20), "100000", "Negative point not accepted."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, shown() could find a message left by the case before.
        msgbox_script::clear_shown();
        if (c.message)
            msgbox_script::expect(IDOK, c.message);
        command_(EAAREA_COMMAND);
        click(from_corner(-20, 0));
        if (c.typed)
            answer_value(c.typed);
        click(c.reference);
        EXPECT_EQ(current_mode(), 0);
        if (c.message) {
            EXPECT_TRUE(shown(c.message));
        }
        EXPECT_EQ(corners_of(PL_LOWAREA)[0].y, hip_corner(0).y);
        EXPECT_EQ(corners_of(PL_LOWAREA)[1].y, hip_corner(1).y);
        EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
    }
    // Checked after the loop, so it covers all three cases: none of them added an Undo step.
    EXPECT_EQ(undo_list().position, position);
}

TEST_F(EdgeAdjust, ACollinearNeighbourIsRefusedBeforeAnythingIsWritten)
{
    // A point in the middle of the straight low-area eave.
    const std::vector<POINT_REC> low = list_of(number_, PL_LOWAREA);
    // Linked between corners 0 and 1, the point splits the eave into two halves on one line.
    add_pnt(PL_LOWAREA, from_corner(-20, 0).x, from_corner(-20, 0).y, 0, SLOPE6, 0, 0, 1, low[0].id, low[1].id);
    project_checkpoint(-1);
    project_flags().checkpoint_due = 0;
    const std::vector<POINT_REC> before = list_of(number_, PL_LOWAREA);
    const int position = undo_list().position;
    command_(EAAREA_COMMAND);
    // Picks the half from corner 0 to the new point. Its neighbour beyond that point lies on the
    // same line, so a shifted edge would run parallel to it and have no crossing.
    click(from_corner(-10, 0));
    // The distance is still asked; the refusal comes only when the answer is applied.
    answer_value("15");
    msgbox_script::expect(IDOK, "edge_adjust_apply - Divide by Zero.");
    click(from_corner(-30, 20));
    EXPECT_EQ(current_mode(), 0);
    EXPECT_TRUE(shown("edge_adjust_apply"));
    const std::vector<POINT_REC> after = list_of(number_, PL_LOWAREA);
    ASSERT_EQ(after.size(), before.size());
    // Compared exactly. The end at corner 0 does have a valid crossing, so a corner written before
    // the other end was refused would show up here.
    for (std::size_t k = 0; k < after.size(); ++k) {
        EXPECT_EQ(after[k].x, before[k].x) << k;
        EXPECT_EQ(after[k].y, before[k].y) << k;
    }
    EXPECT_EQ(undo_list().position, position);
}

TEST_F(EdgeAdjust, EdgesEitherSideOfVerticalAreParallel)
{
    // The low area's side 1-2 leans 89.6 degrees, a detail run beside it
    // -89.7 degrees: less than a degree apart.
    std::vector<POINT_REC> low = list_of(number_, PL_LOWAREA);
    // Over the 20 ft height, tan 0.4 degrees shifts corner 2 by about 0.14 ft, to -39.86. The
    // detail run leans the other way by about 0.10 ft. As numbers 89.6 and -89.7 are 179.3 apart,
    // but as directions only 0.7 degrees.
    low[2].x = from_corner(-40 + 20 * std::tan(0.4 * 3.14159265358979 / 180), 20).x;
    put_mem_rec(PL_LOWAREA, low[2].id, low[2]);
    ASSERT_EQ(append_detail_run(from_corner(-30, 0), from_corner(-30 - 20 * std::tan(0.3 * 3.14159265358979 / 180), 20),
                                -1),
              1);
    planview_redraw(1, 1);
    msgbox_script::clear_shown();
    command_(EAAREA_COMMAND);
    click(from_corner(-40, 6));
    ASSERT_EQ(eaarea_state()->step, 1);
    std::string proposed;
    drv.expect_dialog("CmdlineDlg", [&](test::DialogModal& d) {
        proposed = d.text(100);
        d.cancel();
    });
    // Halfway up, the run has shifted by about 0.05 ft, so this click falls on it.
    click(from_corner(-30.05, 10));
    EXPECT_EQ(current_mode(), 0);
    EXPECT_FALSE(shown("parallel"));
    // The lines are 10 ft apart at their lower ends and close in slightly further up, hence the
    // tolerance.
    EXPECT_NEAR(std::stod(proposed), 10.0, 0.1);
}

TEST_F(EdgeAdjust, BarrelSideByDistanceDragAndAngles)
{
    const int barrel = store_barrel();
    // Reads the stored list at each call, so it has to be called again after an edit; start,
    // before and c are snapshots.
    auto corners = [&] {
        std::vector<PNT2D> out;
        for (const POINT_REC& p : list_of(barrel, PL_OUTLINE))
            out.push_back(PNT2D{p.x, p.y, 0});
        return out;
    };
    const std::vector<PNT2D> start = corners();
    // "D" 40 on side 1: side 0 exactly 40 ft, the rectangle kept.
    command_(EAAREA_COMMAND);
    EXPECT_EQ(prompt_text(), "SELECT EDGE TO ADJUST (F2 to walk through list)");
    click(from_corner(10, 10));
    ASSERT_EQ(eaarea_state()->step, 2);
    EXPECT_EQ(eaarea_state()->side, 1);
    EXPECT_EQ(prompt_text(), "ENTER NEW POINT    D (Distance), A (Adjust Elevation Angles)");
    // Equal elevation angles change nothing.
    answer_values("45", "45");
    key('A');
    // At this step slope_ab and icpt_ab hold the two elevation angles. The equal pair 45 and 45
    // was not taken, so 60 and 120 remain.
    EXPECT_EQ(eaarea_state()->slope_ab, 60.0);
    EXPECT_EQ(eaarea_state()->icpt_ab, 120.0);
    std::string proposed;
    answer_value("40", &proposed);
    key('D');
    EXPECT_EQ(current_mode(), 0);
    EXPECT_DOUBLE_EQ(std::stod(proposed), 30.0);
    std::vector<PNT2D> c = corners();
    // Side 1 moves from 10 ft to 0 ft while corners 0 and 3 stay at 40 ft, which is why the next
    // drag picks it up at (0, 10).
    EXPECT_DOUBLE_EQ(std::hypot(c[1].x - c[0].x, c[1].y - c[0].y), 40 * u_);
    EXPECT_DOUBLE_EQ(std::hypot(c[2].x - c[3].x, c[2].y - c[3].y), 40 * u_);
    EXPECT_EQ(c[0].x, start[0].x);
    EXPECT_EQ(c[3].y, start[3].y);
    EXPECT_EQ(c[1].y, start[1].y);
    EXPECT_EQ(last_undo_label(), "Change Low Area Edge Adjust...");
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());

    // Dragging side 1 by 3.4 ft moves it by whole snap steps (1 ft).
    const std::vector<PNT2D> before = corners();
    command_(EAAREA_COMMAND);
    click(from_corner(0, 10));
    ASSERT_EQ(eaarea_state()->step, 2);
    move(from_corner(-3.4, 12));
    click(from_corner(-3.4, 12));
    EXPECT_EQ(current_mode(), 0);
    c = corners();
    // The 3.4 ft drag is cut to 3 whole steps: 40 + 3 = 43 ft.
    EXPECT_NEAR(std::hypot(c[1].x - c[0].x, c[1].y - c[0].y), 43 * u_, 1e-9);
    EXPECT_EQ(c[0].x, before[0].x);
    // The elevation angles as they were, on corners 0 and 2.
    const std::vector<POINT_REC> stored = list_of(barrel, PL_OUTLINE);
    EXPECT_EQ(stored[0].angle, 60.0);
    EXPECT_EQ(stored[1].angle, -1.0);
    EXPECT_EQ(stored[2].angle, 120.0);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());

    // A right click leaves the barrel.
    command_(EAAREA_COMMAND);
    click(from_corner(-3, 10));
    ASSERT_EQ(eaarea_state()->step, 2);
    // Moves the side's image before the right click, so the redraw check below also shows that no
    // trace of it stays on the plan.
    move(from_corner(-8, 10));
    right_click_at(main, from_corner(-8, 10).x, from_corner(-8, 10).y);
    drv.pump();
    EXPECT_EQ(current_mode(), 0);
    EXPECT_EQ(corners()[1].x, c[1].x);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

// Save, a mode's edit, Undo, save: every store file as the first save
// wrote it.
TEST_F(EdgeAdjust, UndoAfterEachModeGivesTheSavedFilesBack)
{
    project_checkpoint(-1);
    // Saves through the menu command and returns the name and bytes of each store file. Binary
    // mode keeps the bytes as written, and sorting makes the result independent of the directory's
    // order.
    auto save_and_read = [&] {
        SendMessageA(main, WM_COMMAND, 1100, 0);
        drv.pump();
        std::vector<std::pair<std::string, std::string>> files;
        for (const std::string& name : list_dir_files(project_dir_path())) {
            const bool store = name == "FILE00.SEC" ||
                               (name.rfind("SECT", 0) == 0 && name.size() > 4 &&
                                name.substr(name.size() - 4) == ".SHP");
            if (!store)
                continue;
            std::ifstream in(project_dir_path() + "/" + name, std::ios::binary);
            files.emplace_back(name, std::string(std::istreambuf_iterator<char>(in), {}));
        }
        std::sort(files.begin(), files.end());
        return files;
    };
    const auto first = save_and_read();
    // Guards the comparisons below: two empty lists would be equal and prove nothing.
    ASSERT_GE(first.size(), 2u);
    // The label is checked before Undo, while the edit is still the last step. Comparing with the
    // first save each time also makes sure that the next mode starts from the original corners.
    auto undo_and_compare = [&](const char* what, const char* label) {
        SCOPED_TRACE(what);
        EXPECT_EQ(current_mode(), 0);
        EXPECT_EQ(last_undo_label(), label);
        undo_fn(main);
        drv.pump();
        EXPECT_TRUE(save_and_read() == first);
        // Makes the hip the current section again for the next mode's command.
        start_sec(0, number_);
    };
    command_(ADJUST_CMD_OUTLINE);
    click_corner(1, true);
    click(from_corner(-43, -2));
    undo_and_compare("Point Adjust", "Change Roof Outline Point Adjust...");

    command_(ADDPNT_CMD_OUTLINE);
    click(from_corner(-20, 0), true);
    click(from_corner(-20, -4));
    undo_and_compare("Add Point", "Change Roof Outline Add Point...");

    command_(ERASEPNT_CMD_LOWAREA);
    click_corner(2, true);
    undo_and_compare("Remove Point", "Change Low Area Remove Point...");

    command_(EAAREA_COMMAND);
    click(from_corner(-20, 0));
    answer_value("12");
    click(from_corner(-20, 20));
    undo_and_compare("Edge Adjust", "Change Low Area Edge Adjust...");

    drv.expect_dialog("ExpandDlg", [](test::DialogModal& d) {
        d.select(EXD_APPLYTO, EXPAND_BOTH);
        d.set_text(EXD_DISTANCE, "2");
        d.click(EXD_OK);
    });
    command_(EXPAND_COMMAND);
    undo_and_compare("Expand", "Expand Section...");
}

}  // namespace
