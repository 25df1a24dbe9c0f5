// On a real X server (VANTREL_X11_TESTS=1): a stored project opened in the
// program shows its outlines, low areas, null edges and details in their
// colours in the X11 window, and a replay under a moved world window shows
// them at the new place.
#include "planview/drawoptions.h"
#include "model/settings.h"
#include "planview/redraw.h"
#include "estimating/sectlist.h"
#include "model/secinfo.h"
#include "platform/x11/x11_backend.h"
#include "tests/app/planshow_test.h"
#include "tests/app/x11_shell_fixture.h"

namespace {

using x11test::pump_until;

class X11PlanShow : public X11ShellTest {
protected:
    void SetUp() override
    {
        X11ShellTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        open_project();
    }
    void TearDown() override
    {
        set_drawoptions(COVERAGE_GRID_LENGTHS, 1, 1, 1);
        X11ShellTest::TearDown();
    }
};

TEST_F(X11PlanShow, TheListsInTheirColoursOnTheServerAndAfterAReplay)
{
    ASSERT_TRUE(planshow::build_project());
    const RECT& a = shell_state().plan_area;
    const double w = 5.0 * (a.right - a.left), h = 5.0 * (a.bottom - a.top);
    planview_window() = WORLD_WINDOW{6300, 4600, 6300 - w, 4600 - h};
    program_settings().draw_coverage = COVERAGE_OUTLINE;  // the outline drawing: null edges stay in view
    planview_redraw(1, 1);
    ASSERT_TRUE(pump_until([&] { return x11::window_of(main) != 0 && differing_pixels(main) == 0; }))
        << differing_pixels(main);
    const planshow::Colours c = planshow::colours();
    const auto before = plancheck::plan_pixels();
    for (std::uint32_t colour : {c.outline, c.lowarea, c.nulledge, c.detail})
        EXPECT_GT(planshow::count(before, colour), 40) << std::hex << colour;
    // A point of the gable's null edge, read back from the server.
    std::int32_t sx = 0, sy = 0;
    worldtoscreen(store_world_x(0), store_world_y(5), sx, sy);
    POINT on_screen{sx, sy};
    ClientToScreen(main, &on_screen);
    const COLORREF nulledge = colorindex_torgb(program_settings().colors.nulledge);
    EXPECT_EQ(screen_pixel(on_screen) & 0xFFFFFF, nulledge & 0xFFFFFF);

    WORLD_WINDOW& pw = planview_window();
    pw = WORLD_WINDOW{pw.xmax + 100, pw.ymax + 50, pw.xmin + 100, pw.ymin + 50};
    planview_redraw(0, 1);
    ASSERT_TRUE(pump_until([&] { return differing_pixels(main) == 0; })) << differing_pixels(main);
    std::int32_t nx = 0, ny = 0;
    worldtoscreen(store_world_x(0), store_world_y(5), nx, ny);
    ASSERT_NE(nx, sx);
    POINT moved{nx, ny};
    ClientToScreen(main, &moved);
    EXPECT_EQ(screen_pixel(moved) & 0xFFFFFF, nulledge & 0xFFFFFF);
    // The null edges are checked on the server above: the grey beyond the
    // drawing's limit shares their colour in this smaller window.
    const auto after = plancheck::plan_pixels();
    for (std::uint32_t colour : {c.outline, c.lowarea, c.detail})
        EXPECT_GT(planshow::moved_share(before, after, plancheck::plan_width(), nx - sx, ny - sy, colour), 0.95)
            << std::hex << colour;
}

}  // namespace
