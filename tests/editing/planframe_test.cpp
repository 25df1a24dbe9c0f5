// The plan view's frame never depends on what was drawn before: after each
// step of seeded random sequences of edits (Point Adjust, Move Roof
// Section, Adjust Slope), undos, redos, zooms and scrolls, the back buffer
// holds exactly what a fresh start draws of the project saved at that step
// under the same view (the saved project opened again, every kept drawing
// let go, the plan drawn once).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "planview/modes/appmsg.h"
#include "planview/draw/dlist.h"
#include "planview/modes/inputpnt.h"
#include "planview/draw/navigate.h"
#include "planview/draw/redraw.h"
#include "planview/draw/viewmap.h"
#include "editing/edgeangle.h"
#include "editing/modetable.h"
#include "editing/moveroof.h"
#include "editing/pointadjust.h"
#include "editing/sectmove.h"
#include "estimating/coverdraw.h"
#include "estimating/panels.h"
#include "geometry/plan_scale.h"
#include "model/dirs.h"
#include "model/lifecycle.h"
#include "model/planview_hooks.h"
#include "model/points.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/shellhooks.h"
#include "model/storehooks.h"
#include "model/undo.h"
#include "platform/crt.h"
#include "tests/app/shell_fixture.h"
#include "tests/geometry/store_roof.h"
#include "tests/support/plan_check.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr int kColumns = 6, kRows = 5;  // 30 sections
constexpr int kCorners = 20;

// Section i's corner k: a 20-gon 16 ft across in a cell of 20 ft.
std::pair<double, double> grid_corner(int i, int k)
{
    const double cx = 10 + 20.0 * (i % kColumns), cy = 10 + 20.0 * (i / kColumns);
    const double a = 2 * M_PI * k / kCorners;
    return {cx + 8 * std::cos(a), cy + 8 * std::sin(a)};
}

// What one step left on the screen, and where the project it shows was
// saved.
struct Frame {
    std::string what;
    std::vector<std::uint32_t> pixels;
    WORLD_WINDOW view;
    int current = 0, highlighted = -1;
    REF_POINT ref;
    fs::path saved;
};

class PlanFrameTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Saved at every step: no flush to the disk is needed.
        crt::set_file_call_hook([](crt::FileCall call, const char*) {
            return call == crt::FileCall::Sync ? crt::FILE_CALL_SKIP : 0;
        });
        main = shelltest::start_real();
        open_new_project(dir_.path().string() + "/");
        program_settings().snapval = 0;
        program_settings().attachmode = 0;
        const double slope = std::atan(0.5) * 57.29577951308232;
        for (int i = 0; i < kColumns * kRows; ++i) {
            std::vector<std::pair<double, double>> pts;
            for (int k = 0; k < kCorners; ++k)
                pts.push_back(grid_corner(i, k));
            char name[16];
            std::snprintf(name, sizeof name, "S%02d", i + 1);
            ASSERT_GT(store_roof_section(name, SK_REGULAR, pts, std::vector<double>(kCorners, slope)), 0);
        }
        start_sec(0, 0);
        project_changed();
        WORLD_WINDOW& w = planview_window();
        w = WORLD_WINDOW{store_world_x(-4), store_world_y(-4), store_world_x(20.0 * kColumns + 4),
                         store_world_y(20.0 * kRows + 4)};
        fixaspect(w.xmax, w.ymax, w.xmin, w.ymin, 0);
        project_flags().planes_dirty = 1;
        planview_redraw(1, 1);
        reset_undo_list();
        project_checkpoint(-1);
        project_flags().checkpoint_due = 0;
    }

    void TearDown() override
    {
        ShellTest::TearDown();
        crt::set_file_call_hook({});
    }

    // The pixel of a world point under the active window, as a click's.
    static LPARAM pixel(double x, double y)
    {
        std::int32_t sx = 0, sy = 0;
        worldtoscreen(x, y, sx, sy);
        return MAKELPARAM(static_cast<WORD>(sx), static_cast<WORD>(sy));
    }

    // The pixels the plan view shows: its pixel area (edges included) in
    // the back buffer.
    static std::vector<std::uint32_t> shown()
    {
        const std::vector<std::uint32_t> all = plancheck::plan_pixels();
        const int width = plancheck::plan_width();
        const PIXEL_AREA& a = view_window().area;
        std::vector<std::uint32_t> out;
        for (int y = a.top; y <= a.bottom; ++y)
            for (int x = a.left; x <= a.right; ++x)
                out.push_back(all.at(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)));
        return out;
    }

    // The frame as it is now, with the project saved beside it.
    Frame keep(const std::string& what, int step)
    {
        Frame f;
        f.what = what;
        f.pixels = shown();
        f.view = planview_window();
        f.current = current_section() ? current_section()->rec.number : 0;
        f.ref = ref_point();
        f.highlighted = hilite_section();
        EXPECT_EQ(project_checkpoint(0), 1);
        f.saved = dir_.path() / ("step" + std::to_string(step));
        fs::create_directories(f.saved);
        fs::copy(dir_.path() / "JOB.DIR", f.saved / "JOB.DIR", fs::copy_options::recursive);
        return f;
    }

    // What a fresh start draws of the frame's saved project under its view
    // (with the current and highlighted section and the reference point the
    // user left, which the project does not keep): every section drawn, no
    // kept pixels written.
    std::vector<std::uint32_t> fresh(const Frame& f)
    {
        closeproj(main, CLOSE_DISCARD);
        program_dirs().projects_dir = f.saved.string() + "/";
        program_dirs().project_name = "JOB";
        EXPECT_EQ(openproj(main), 1);
        forget_kept_plan_records();
        forget_panel_layouts();
        dlist_free();
        start_sec(0, std::max(0, f.highlighted));
        set_hilitesection();
        start_sec(0, f.current);
        ref_point() = f.ref;
        planview_window() = f.view;
        planview_redraw(1, 1);
        EXPECT_EQ(kept_plan_sections_given(), 0u);
        EXPECT_EQ(dlist_kept_ink_written(), 0);
        return shown();
    }

    TempDir dir_;
};

TEST_F(PlanFrameTest, EveryFrameEqualsAFreshDrawingOfTheSavedProject)
{
    std::vector<Frame> frames;
    frames.push_back(keep("start", 0));
    for (unsigned seed : {9301u, 9302u, 9303u}) {
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        for (int step = 0; step < 30; ++step) {
            const int section = 1 + pick(kColumns * kRows);
            std::string what;
            switch (pick(7)) {
            case 0: {  // Point Adjust: a corner dragged by up to 2 ft
                start_sec(0, section);
                const auto c = grid_corner(section - 1, pick(kCorners));
                const double u = world_units_per_foot();
                const PNT2D from{store_world_x(c.first), store_world_y(c.second), 0};
                const PNT2D to{from.x + (pick(9) - 4) * 0.5 * u, from.y + (pick(9) - 4) * 0.5 * u, 0};
                cv_adjust(main, UM_STARTMODE, MODE_ADJUST, 0);
                cv_adjust(main, WM_LBUTTONDOWN, 0, pixel(from.x, from.y));
                cv_adjust(main, WM_LBUTTONDOWN, 0, pixel(to.x, to.y));
                if (adjust_state())
                    cv_adjust(main, UM_ENDMODE, 0, 0);
                what = "point adjust";
                break;
            }
            case 1: {  // Move Roof Section: by up to 3 ft
                start_sec(0, section);
                MOVEROOF_STATE s;
                s.section = section;
                s.preview = build_preview(moving_chain(s.section));
                const double u = world_units_per_foot();
                s.offset_x = (pick(13) - 6) * 0.25 * u;
                s.offset_y = (pick(13) - 6) * 0.25 * u;
                int in_place = 0;
                moveroof_apply(nullptr, s, in_place);
                mode_end_checkpoint(MOVEROOF_COMMAND);
                what = "move roof";
                break;
            }
            case 2: {  // Adjust Slope: a low-area edge given 4 to 9 in 12
                start_sec(0, section);
                POINT_REC p;
                get_mem_rec(PL_LOWAREA, get_mem_list(PL_LOWAREA), p);
                for (int k = pick(kCorners); k > 0; --k)
                    next_mem_rec(PL_LOWAREA, p);
                p.angle = slope_to_angle(4.0 + pick(6));
                put_mem_rec(PL_LOWAREA, p.id, p);
                project_changed();
                mode_end_checkpoint(ADJUSTSLOPE_CMD);
                what = "adjust slope";
                break;
            }
            case 3:
                if (undo_list().position >= 1)
                    undo_fn(main);
                what = "undo";
                break;
            case 4:
                if (undo_list().position < undo_list().top)
                    redo_fn(main);
                what = "redo";
                break;
            case 5: {  // a zoom step in or out about a pixel of the plan
                const PIXEL_AREA& a = view_window().area;
                zoom_step(pick(2), 1, a.left + pick(a.right - a.left), a.top + pick(a.bottom - a.top));
                what = "zoom";
                break;
            }
            default: {  // a scroll by a quarter of the window
                WORLD_WINDOW& w = planview_window();
                const double dx = (pick(3) - 1) * 0.25 * (w.xmax - w.xmin), dy = (pick(3) - 1) * 0.25 * (w.ymax - w.ymin);
                w = WORLD_WINDOW{w.xmax + dx, w.ymax + dy, w.xmin + dx, w.ymin + dy};
                redraw_view(0, 1);
                what = "scroll";
                break;
            }
            }
            frames.push_back(keep("seed " + std::to_string(seed) + " step " + std::to_string(step) + ": " + what,
                                  static_cast<int>(frames.size())));
        }
    }
    int differ = 0;
    for (const Frame& f : frames) {
        const std::vector<std::uint32_t> again = fresh(f);
        const std::size_t n = plancheck::differing(f.pixels, again);
        if (n) {
            ++differ;
            ADD_FAILURE() << f.what << ": " << n << " pixels differ from a fresh drawing";
        }
    }
    EXPECT_EQ(differ, 0);
}

}  // namespace
