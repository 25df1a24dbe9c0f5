// On a real X server (VANTREL_X11_TESTS=1): a stored project opened in the
// program shows its outlines, low areas, null edges and details in their
// colours in the X11 window, and a replay under a moved world window shows
// them at the new place.
#include <cmath>
#include <utility>
#include <vector>

#include "planview/draw/drawoptions.h"
#include "model/settings.h"
#include "planview/draw/redraw.h"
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

// Projects opened in turn: after each opening the server shows the plan
// as a redraw from scratch draws it, each label under its own outline.
TEST_F(X11PlanShow, ProjectsOpenedInTurnShowTheirOwnLabelsAtOnce)
{
    const double s6 = std::atan(0.5) * 57.29577951308232;
    const RECT& a = shell_state().plan_area;
    const double w = 5.0 * (a.right - a.left), h = 5.0 * (a.bottom - a.top);
    const WORLD_WINDOW window{6300, 4600, 6300 - w, 4600 - h};
    auto build = [&](const char* left, const char* right) {
        ASSERT_GE(planshow::add_roof(left, 0, {s6, -1, s6, -1}), 0);
        ASSERT_GE(planshow::add_roof(right, 50, {s6, s6, s6, s6}), 0);
        project_changed();
        planview_window() = window;
        planview_redraw(1, 1);
        ASSERT_EQ(closeproj(main, CLOSE_SAVE), 1);
    };
    build("MAIN", "WING");
    TempDir other;
    program_dirs().projects_dir = other.path().string() + "/";
    test::driver().expect_dialog("TitleDlg", [](test::DialogModal& d) { d.ok(); });
    ASSERT_EQ(openproj(main), 1);
    build("WING", "MAIN");

    const struct {
        const TempDir* dir;
        std::vector<std::pair<const char*, double>> roofs;
    } opened[] = {{&dir, {{"MAIN", 0}, {"WING", 50}}}, {&other, {{"WING", 0}, {"MAIN", 50}}}, {&dir, {{"MAIN", 0}, {"WING", 50}}}};
    for (const auto& o : opened) {
        SCOPED_TRACE(o.roofs.front().first);
        program_dirs().projects_dir = o.dir->path().string() + "/";
        ASSERT_EQ(openproj(main), 1);
        planview_window() = window;
        planview_redraw(0, 1);
        ASSERT_TRUE(pump_until([&] { return differing_pixels(main) == 0; })) << differing_pixels(main);
        EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
        planshow::expect_labels_in_place(window, o.roofs);
        ASSERT_TRUE(pump_until([&] { return differing_pixels(main) == 0; })) << differing_pixels(main);
        ASSERT_EQ(closeproj(main, CLOSE_SAVE), 1);
    }
}

}  // namespace
