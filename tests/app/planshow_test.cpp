// An opened project on the plan: outlines, low areas, null edges and
// details in their colours, and a replay under a moved window that draws
// them at the new place.
#include "app/view/drawoptions.h"
#include "model/settings.h"
#include "tests/app/planshow_test.h"

#include "app/view/redraw.h"
#include "estimating/sectlist.h"
#include "model/secinfo.h"
#include "app/view/viewmap.h"
#include "tests/app/shell_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

class PlanShow : public ShellTest {
protected:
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

}  // namespace
