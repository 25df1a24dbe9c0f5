// An opened project on the plan: outlines, low areas, null edges and
// details in their colours, and a replay under a moved window that draws
// them at the new place; after an opening and after a change the plan
// shows the project as it is.
#include <algorithm>

#include "planview/draw/dlist.h"
#include "planview/draw/drawoptions.h"
#include "planview/modes/picking.h"
#include "model/dirs.h"
#include "model/lifecycle.h"
#include "model/settings.h"
#include "model/storehooks.h"
#include "model/undo.h"
#include "tests/app/planshow_test.h"

#include "planview/draw/redraw.h"
#include "estimating/planepick.h"
#include "estimating/sectlist.h"
#include "model/secinfo.h"
#include "planview/draw/viewmap.h"
#include "tests/app/shell_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

class PlanShow : public ShellTest {
protected:
    // The shell started, the plan drawn in outlines; the plan window at
    // five world units a pixel, the roofs well inside.
    WORLD_WINDOW start_with_outlines()
    {
        start();
        set_drawoptions(COVERAGE_OUTLINE, 1, 1, 1);
        const RECT& a = shell_state().plan_area;
        const double w = 5.0 * (a.right - a.left), h = 5.0 * (a.bottom - a.top);
        return WORLD_WINDOW{6300, 4600, 6300 - w, 4600 - h};
    }
    static double six_in_twelve() { return std::atan(0.5) * 57.29577951308232; }
    void TearDown() override
    {
        set_drawoptions(COVERAGE_GRID_LENGTHS, 1, 1, 1);
        ShellTest::TearDown();
    }
};

TEST_F(PlanShow, AStoredProjectShowsItsListsInTheirColoursAndMovesWithTheWindow)
{
    start();
    set_drawoptions(COVERAGE_GRID_LENGTHS, 1, 1, 1);
    TempDir dir;
    open_new_project(dir.path().string() + "/");
    ASSERT_TRUE(planshow::build_project());
    // Five world units a pixel, the roofs well inside.
    const RECT& a = shell_state().plan_area;
    const double w = 5.0 * (a.right - a.left), h = 5.0 * (a.bottom - a.top);
    planview_window() = WORLD_WINDOW{6300, 4600, 6300 - w, 4600 - h};
    planview_redraw(1, 1);
    const auto before = plancheck::plan_pixels();
    const int width = plancheck::plan_width();
    ASSERT_GT(width, 0);
    const planshow::Colours c = planshow::colours();
    // The coverage drawing (grid and lengths): panels cover the gable ends.
    EXPECT_GT(planshow::count(before, c.outline), 200);
    EXPECT_GT(planshow::count(before, c.lowarea), 100);
    EXPECT_GT(planshow::count(before, c.detail), 60);  // the run along the ridge
    // The outline drawing: the gable's ends in the null-edge colour too.
    program_settings().draw_coverage = COVERAGE_OUTLINE;
    planview_redraw(1, 1);
    const auto outlines = plancheck::plan_pixels();
    EXPECT_GT(planshow::count(outlines, c.outline), 200);
    EXPECT_GT(planshow::count(outlines, c.lowarea), 100);
    EXPECT_GT(planshow::count(outlines, c.nulledge), 60);  // two ends of 20 ft
    EXPECT_GT(planshow::count(outlines, c.detail), 60);
    // Scrolled by 100 world units in x and 50 in y: a replay of the display
    // list draws every colour moved by the same pixels.
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    worldtoscreen(5000, 4000, x0, y0);
    WORLD_WINDOW& pw = planview_window();
    pw = WORLD_WINDOW{pw.xmax + 100, pw.ymax + 50, pw.xmin + 100, pw.ymin + 50};
    planview_redraw(0, 1);
    worldtoscreen(5000, 4000, x1, y1);
    ASSERT_NE(x0, x1);
    const auto after = plancheck::plan_pixels();
    for (std::uint32_t colour : {c.outline, c.lowarea, c.nulledge, c.detail})
        EXPECT_GT(planshow::moved_share(outlines, after, width, x1 - x0, y1 - y0, colour), 0.95) << std::hex << colour;
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

// Opening builds the planes once; the plan view, whose display list was
// recorded from another project, draws the opened one at its next redraw
// (light or full), and a change after the opening shows at the next one.
TEST_F(PlanShow, AnOpenedProjectIsDrawnFromPlanesBuiltOnceAndChangesShow)
{
    const WORLD_WINDOW window = start_with_outlines();
    const double s = six_in_twelve();
    // Project B: a gable, saved.
    TempDir b;
    open_new_project(b.path().string() + "/");
    ASSERT_GE(planshow::add_roof("GABLE", 0, {s, -1, s, -1}), 0);
    project_changed();
    ASSERT_EQ(project_checkpoint(0), 1);
    ASSERT_EQ(closeproj(main, CLOSE_DISCARD), 1);
    // Project A: a hip elsewhere, on the plan when it is closed.
    TempDir other;
    open_new_project(other.path().string() + "/");
    ASSERT_GE(planshow::add_roof("HIP", 50, {s, s, s, s}), 0);
    project_changed();
    planview_window() = window;
    planview_redraw(1, 1);
    const auto hip = plancheck::plan_pixels();
    ASSERT_EQ(closeproj(main, CLOSE_DISCARD), 1);

    program_dirs().projects_dir = b.path().string() + "/";
    program_dirs().project_name = "JOB";
    const std::uint64_t builds = planes_builds();
    ASSERT_EQ(openproj(main), 1);
    EXPECT_EQ(planes_builds() - builds, 1u);
    planview_window() = window;
    planview_redraw(0, 1);
    EXPECT_EQ(planes_builds() - builds, 1u);
    const auto gable = plancheck::plan_pixels();
    EXPECT_GT(plancheck::differing(gable, hip), 200u);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());

    // A change after the opening: a hip beside the gable.
    ASSERT_GE(planshow::add_roof("HIP", 50, {s, s, s, s}), 0);
    project_changed();
    planview_redraw(0, 1);
    EXPECT_GT(plancheck::differing(plancheck::plan_pixels(), gable), 200u);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

// Picking a roof's planes finds the planes of the last build: after a roof
// is added, one removed, one moved (removed and added again under its
// name), the project closed and another one opened.
TEST_F(PlanShow, PickingFollowsThePlanesThroughChangesClosingAndOpening)
{
    const WORLD_WINDOW window = start_with_outlines();
    const double s = six_in_twelve();
    auto redraw = [&] {
        planview_window() = window;
        planview_redraw(0, 1);
    };
    // A plane vertex (a ridge end, 10 ft in from a roof's corner) at feet
    // x, y: 1 when picked.
    auto pixel = [](double x, double y) {
        POINT p{};
        std::int32_t px = 0, py = 0;
        worldtoscreen(store_world_x(x), store_world_y(y), px, py);
        p.x = px;
        p.y = py;
        return p;
    };
    auto vertex_at = [&](double x, double y) {
        const POINT p = pixel(x, y);
        POINT_REC a, b;
        return pick_point(p.x, p.y, PICK_PLANES, a, b, 0);
    };
    TempDir first;
    open_new_project(first.path().string() + "/");
    ASSERT_GE(planshow::add_roof("HIP", 50, {s, s, s, s}), 0);
    project_changed();
    redraw();
    EXPECT_EQ(vertex_at(60, 10), 1);
    EXPECT_EQ(vertex_at(10, 10), 0);

    ASSERT_GE(planshow::add_roof("SHED", 0, {s, s, s, s}), 0);
    project_changed();
    redraw();
    EXPECT_EQ(vertex_at(10, 10), 1);
    EXPECT_EQ(vertex_at(60, 10), 1);

    erase_section(nullptr, "SHED", 1);
    project_changed();
    redraw();
    EXPECT_EQ(vertex_at(10, 10), 0);
    EXPECT_EQ(vertex_at(60, 10), 1);

    erase_section(nullptr, "HIP", 1);
    ASSERT_GE(planshow::add_roof("HIP", 0, {s, s, s, s}), 0);
    project_changed();
    redraw();
    EXPECT_EQ(vertex_at(10, 10), 1);
    EXPECT_EQ(vertex_at(60, 10), 0);

    ASSERT_EQ(closeproj(main, CLOSE_DISCARD), 1);
    EXPECT_TRUE(coverage_list_read().empty());
    const POINT at = pixel(10, 10);
    POINT_REC a;
    EXPECT_EQ(pick_planevertex(at.x, at.y, "HIP", a), 0);

    TempDir second;
    open_new_project(second.path().string() + "/");
    ASSERT_GE(planshow::add_roof("HIP", 50, {s, s, s, s}), 0);
    project_changed();
    redraw();
    EXPECT_EQ(vertex_at(60, 10), 1);
    EXPECT_EQ(vertex_at(10, 10), 0);
}

// Each section's label stands under the middle of its own outline, as the
// display list records it, after the project was saved, closed and opened
// again: at the first redraw (light or full) and at a replay. Also when
// the saved file numbers its sections out of list order.
TEST_F(PlanShow, SectionLabelsStandUnderTheirOwnOutlinesAfterReopening)
{
    const WORLD_WINDOW window = start_with_outlines();
    set_drawoptions(COVERAGE_GRID_LENGTHS, 1, 1, 1);
    const double s = six_in_twelve();
    for (const bool out_of_order : {false, true}) {
        SCOPED_TRACE(out_of_order ? "numbers out of list order" : "numbers in list order");
        TempDir dir;
        open_new_project(dir.path().string() + "/");
        ASSERT_GE(planshow::add_roof("MAIN", 0, {s, -1, s, -1}), 0);
        ASSERT_GE(planshow::add_roof("WING", 50, {s, s, s, s}), 0);
        if (out_of_order) {
            // MAIN numbered 2 and WING 1, chained in list order.
            auto& list = sec_list();
            ASSERT_EQ(list.size(), 3u);
            list[0]->rec.first_child = 2;
            list[1]->rec.number = 2;
            list[1]->rec.next_sibling = 1;
            list[2]->rec.number = 1;
            list[2]->rec.next_sibling = -1;
        }
        project_changed();
        planview_window() = window;
        planview_redraw(1, 1);
        ASSERT_EQ(closeproj(main, CLOSE_SAVE), 1);
        program_dirs().projects_dir = dir.path().string() + "/";
        program_dirs().project_name = "JOB";
        ASSERT_EQ(openproj(main), 1);

        planshow::expect_labels_in_place(window, {{"MAIN", 0}, {"WING", 50}});
        ASSERT_EQ(closeproj(main, CLOSE_DISCARD), 1);
    }
}

// Projects opened in turn in one program: each shows its own labels under
// its own outlines, also one saved after a deletion and an addition, and
// one whose roofs have the other's names at the other's places.
TEST_F(PlanShow, SectionLabelsFollowEachProjectOpenedInTurn)
{
    const WORLD_WINDOW window = start_with_outlines();
    set_drawoptions(COVERAGE_GRID_LENGTHS, 1, 1, 1);
    const double s = six_in_twelve();
    TempDir a, b;
    open_new_project(a.path().string() + "/");
    ASSERT_GE(planshow::add_roof("MAIN", 0, {s, -1, s, -1}), 0);
    ASSERT_GE(planshow::add_roof("PORCH", 50, {s, s, s, s}), 0);
    project_changed();
    planview_window() = window;
    planview_redraw(1, 1);
    erase_section(nullptr, "PORCH", 1);
    ASSERT_GE(planshow::add_roof("WING", 50, {s, s, s, s}), 0);
    project_changed();
    planview_redraw(0, 1);
    ASSERT_EQ(closeproj(main, CLOSE_SAVE), 1);
    open_new_project(b.path().string() + "/");
    ASSERT_GE(planshow::add_roof("WING", 0, {s, s, s, s}), 0);
    ASSERT_GE(planshow::add_roof("MAIN", 50, {s, -1, s, -1}), 0);
    project_changed();
    planview_window() = window;
    planview_redraw(1, 1);
    ASSERT_EQ(closeproj(main, CLOSE_SAVE), 1);

    const struct {
        const TempDir* dir;
        std::vector<std::pair<const char*, double>> roofs;
    } opened[] = {{&a, {{"MAIN", 0}, {"WING", 50}}}, {&b, {{"WING", 0}, {"MAIN", 50}}}, {&a, {{"MAIN", 0}, {"WING", 50}}}};
    for (const auto& o : opened) {
        SCOPED_TRACE(o.dir == &a ? "project A" : "project B");
        program_dirs().projects_dir = o.dir->path().string() + "/";
        program_dirs().project_name = "JOB";
        ASSERT_EQ(openproj(main), 1);
        planview_window() = window;
        planview_redraw(0, 1);
        EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
        planshow::expect_labels_in_place(window, o.roofs);
        EXPECT_FALSE(std::any_of(dlist_nodes().begin(), dlist_nodes().end(),
                                 [](const DLIST_NODE& n) { return n.kind == DLIST_TEXT && n.text == "PORCH"; }));
        ASSERT_EQ(closeproj(main, CLOSE_SAVE), 1);
    }
}

// A replay of part of the plan passes over what lies outside the view:
// zoomed into a roof, scrolled half off the plan and wholly off it, the
// picture is the one a replay drawing every record makes, and the one a
// full redraw makes.
TEST_F(PlanShow, AReplayOfPartOfThePlanDrawsWhatAReplayOfEveryRecordDraws)
{
    const WORLD_WINDOW window = start_with_outlines();
    set_drawoptions(COVERAGE_GRID_LENGTHS, 1, 1, 1);
    TempDir dir;
    open_new_project(dir.path().string() + "/");
    ASSERT_TRUE(planshow::build_project());
    planview_window() = window;
    planview_redraw(1, 1);
    // The extent of the plan's lines; the views are placed on it.
    double xmin = 1e300, ymin = 1e300, xmax = -1e300, ymax = -1e300;
    for (const DLIST_NODE& n : dlist_nodes())
        if (n.kind == DLIST_LINE)
            for (const PNT2D& p : {n.p, n.q}) {
                xmin = std::min(xmin, p.x);
                ymin = std::min(ymin, p.y);
                xmax = std::max(xmax, p.x);
                ymax = std::max(ymax, p.y);
            }
    ASSERT_LT(xmin, xmax);
    const double w = xmax - xmin, h = ymax - ymin;
    const struct {
        const char* name;
        double x, y, size;  // the window's corner at (x, y) of the extent, its sides size times the extent's
    } views[] = {
        {"whole", -0.1, -0.1, 1.2},         {"zoomed into a corner", 0, 0, 0.3}, {"zoomed into the middle", 0.4, 0.3, 0.25},
        {"half off the plan", 0.5, 0.5, 1}, {"off the plan", 3, 3, 1},
    };
    for (const auto& v : views) {
        SCOPED_TRACE(v.name);
        planview_window() = WORLD_WINDOW{xmin + (v.x + v.size) * w, ymin + (v.y + v.size) * h, xmin + v.x * w,
                                         ymin + v.y * h};
        set_dlist_culling(0);
        planview_redraw(0, 1);
        const auto every = plancheck::plan_pixels();
        if (v.x < 1) {  // something of the plan shows
            EXPECT_GT(std::count_if(every.begin(), every.end(), [&](std::uint32_t p) { return p != every.front(); }), 100);
        }
        set_dlist_culling(1);
        planview_redraw(0, 1);
        EXPECT_EQ(plancheck::differing(plancheck::plan_pixels(), every), 0u);
        EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
    }
    set_dlist_culling(1);
}

}  // namespace
