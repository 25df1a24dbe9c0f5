// The plan view's frame never depends on what was drawn before: after each
// step of seeded random sequences of edits (Point Adjust, Move Roof
// Section, Adjust Slope), undos, redos, zooms and scrolls, the back buffer
// holds exactly what a fresh start draws of the project saved at that step
// under the same view (the saved project opened again, every kept drawing
// let go, the plan drawn once); a project with dimensions, notes and a DXF
// underlay's texts too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "annotations/dimens.h"
#include "annotations/dxfread.h"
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
#include "model/dimen.h"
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
    double note_size = 1.0, dimen_size = 1.0;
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
        f.note_size = program_settings().note_textsize;
        f.dimen_size = program_settings().dimen_textsize;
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
        program_settings().note_textsize = f.note_size;
        program_settings().dimen_textsize = f.dimen_size;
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

    // One edit of a section through its mode (0: Point Adjust, a corner
    // dragged by up to 2 ft; 1: Move Roof Section by up to 3 ft; 2: Adjust
    // Slope, a low-area edge given 4 to 9 in 12), its amounts picked: what
    // it was.
    template <class Pick>
    std::string edit_section(int kind, int section, Pick&& pick)
    {
        start_sec(0, section);
        if (kind == 0) {
            const auto c = grid_corner(section - 1, pick(kCorners));
            const double u = world_units_per_foot();
            const PNT2D from{store_world_x(c.first), store_world_y(c.second), 0};
            const PNT2D to{from.x + (pick(9) - 4) * 0.5 * u, from.y + (pick(9) - 4) * 0.5 * u, 0};
            cv_adjust(main, UM_STARTMODE, MODE_ADJUST, 0);
            cv_adjust(main, WM_LBUTTONDOWN, 0, pixel(from.x, from.y));
            cv_adjust(main, WM_LBUTTONDOWN, 0, pixel(to.x, to.y));
            if (adjust_state())
                cv_adjust(main, UM_ENDMODE, 0, 0);
            return "point adjust";
        }
        if (kind == 1) {
            MOVEROOF_STATE s;
            s.section = section;
            s.preview = build_preview(moving_chain(s.section));
            const double u = world_units_per_foot();
            s.offset_x = (pick(13) - 6) * 0.25 * u;
            s.offset_y = (pick(13) - 6) * 0.25 * u;
            int in_place = 0;
            moveroof_apply(nullptr, s, in_place);
            mode_end_checkpoint(MOVEROOF_COMMAND);
            return "move roof";
        }
        POINT_REC p;
        get_mem_rec(PL_LOWAREA, get_mem_list(PL_LOWAREA), p);
        for (int k = pick(kCorners); k > 0; --k)
            next_mem_rec(PL_LOWAREA, p);
        p.angle = slope_to_angle(4.0 + pick(6));
        put_mem_rec(PL_LOWAREA, p.id, p);
        project_changed();
        mode_end_checkpoint(ADJUSTSLOPE_CMD);
        return "adjust slope";
    }

    // Seeded random steps, each frame kept.
    void random_steps(std::vector<Frame>& frames, unsigned seed, int steps)
    {
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        for (int step = 0; step < steps; ++step) {
            const int section = 1 + pick(kColumns * kRows);
            std::string what;
            const int kind = pick(7);
            switch (kind) {
            case 0:
            case 1:
            case 2:
                what = edit_section(kind, section, pick);
                break;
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

    // How many of the frames differ from a fresh drawing (each one told).
    int differing_frames(const std::vector<Frame>& frames)
    {
        int differ = 0;
        for (const Frame& f : frames) {
            const std::vector<std::uint32_t> again = fresh(f);
            const std::size_t n = plancheck::differing(f.pixels, again);
            if (n) {
                ++differ;
                ADD_FAILURE() << f.what << ": " << n << " pixels differ from a fresh drawing";
            }
        }
        return differ;
    }

    TempDir dir_;
};

TEST_F(PlanFrameTest, EveryFrameEqualsAFreshDrawingOfTheSavedProject)
{
    std::vector<Frame> frames;
    frames.push_back(keep("start", 0));
    for (unsigned seed : {9301u, 9302u, 9303u})
        random_steps(frames, seed, 30);
    EXPECT_EQ(differing_frames(frames), 0);
}

// After the first edit after opening (which draws every section again: the
// edited section is made current, which dims every other one), a drawing
// gives the records kept of every section its change left as it was,
// whatever labels the drawing before placed: a redraw with nothing changed
// gives them all, the undo and the redo all but the edited section. Every
// frame is what a fresh drawing gives.
class AfterTheFirstEditTest : public PlanFrameTest, public ::testing::WithParamInterface<int> {};

TEST_P(AfterTheFirstEditTest, DrawingsGiveTheUnchangedSections)
{
    constexpr int kEdited = 14, kSections = kColumns * kRows;
    // The largest of every amount: the edit changes the section.
    const std::string what = edit_section(GetParam(), kEdited, [](int n) { return n - 1; });
    std::vector<Frame> frames;
    const struct {
        const char* step;
        std::function<void()> run;
        int given;
    } steps[] = {
        {"redraw", [] { planview_redraw(1, 1); }, kSections},
        {"undo", [this] { undo_fn(main); }, kSections - 1},
        {"redo", [this] { redo_fn(main); }, kSections - 1},
    };
    for (const auto& s : steps) {
        s.run();
        EXPECT_EQ(kept_plan_sections_given(), static_cast<std::size_t>(s.given)) << what << ", " << s.step;
        frames.push_back(keep(what + ", " + s.step, static_cast<int>(frames.size())));
    }
    EXPECT_EQ(differing_frames(frames), 0);
}

INSTANTIATE_TEST_SUITE_P(PlanFrameTest, AfterTheFirstEditTest, ::testing::Values(0, 1, 2));

// A DXF drawing in inches: texts of several heights and angles, an MTEXT
// (which the underlay does not show) and a line.
constexpr const char* kTextsDxf =
    "  0\nSECTION\n  2\nENTITIES\n"
    "  0\nLINE\n  8\nWalls\n 10\n0.0\n 20\n0.0\n 11\n960.0\n 21\n0.0\n"
    "  0\nTEXT\n  8\nNotes\n 10\n24.0\n 20\n36.0\n 40\n12.0\n  1\nGARAGE\n"
    "  0\nTEXT\n  8\nNotes\n 10\n300.0\n 20\n240.0\n 40\n30.0\n 50\n30.0\n  1\nPORCH 12x20\n"
    "  0\nTEXT\n  8\nNotes\n 10\n700.0\n 20\n120.0\n 40\n18.0\n 50\n90.0\n  1\nNORTH WALL\n"
    "  0\nTEXT\n  8\nNotes\n 10\n900.0\n 20\n600.0\n 40\n45.0\n 50\n200.0\n  1\nDECK\n"
    "  0\nMTEXT\n  8\nNotes\n 10\n500.0\n 20\n500.0\n 40\n20.0\n  1\nSKIPPED\n"
    "  0\nENDSEC\n  0\nEOF\n";

// The project with dimensions (long and short, at several angles), notes
// at several angles and a DXF underlay with texts, imported again when the
// saved project is opened.
class AnnotatedPlanFrameTest : public PlanFrameTest {
protected:
    void SetUp() override
    {
        PlanFrameTest::SetUp();
        if (HasFatalFailure())
            return;
        auto at = [](double x, double y) { return PNT2D{store_world_x(x), store_world_y(y), 0}; };
        const struct {
            double x1, y1, x2, y2;
            const char* text;
        } dimensions[] = {
            {0, -2, 40, -2, "40'"},           {-2, 0, -2, 60, "60'-0\""},      {20, 20, 50, 45, "39'-1\""},
            {70, -2, 73, -2, "3'"},           {100, 50, 80, 90, "44'-8\""},    {61, 30, 61.5, 96, "66'"},
        };
        for (const auto& d : dimensions)
            append_dimen(DK_DIMENSION, at(d.x1, d.y1), at(d.x2, d.y2), d.text);
        const struct {
            double x, y, angle;
            const char* text;
        } notes[] = {
            {12, 12, 0, "RIDGE VENT"}, {35, 50, 30, "NO.2"}, {80, 15, 90, "VALLEY"}, {95, 70, 135, "CHIMNEY 2x3"},
            {50, 85, 271.5, "SKYLIGHT"},
        };
        for (const auto& n : notes) {
            DIMEN_REC rec;
            const PNT2D p = at(n.x, n.y);
            rec.x1 = p.x;
            rec.y1 = p.y;
            note_setdirection(rec, n.angle);
            append_dimen(DK_NOTE, p, PNT2D{rec.x2, rec.y2, 0}, n.text);
        }
        program_settings().note_textsize = 1.5;

        const std::string path = dir_.path().string() + "/TEXTS.DXF";
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fputs(kTextsDxf, file);
        std::fclose(file);
        program_settings().auto_importdxf = 1;
        program_settings().import_ignoretext = 0;
        DXF_UNDERLAY& u = dxf_underlay();
        u.file_name = path;
        u.scale = 12.0;
        u.import_text = 1;
        int warning = 0;
        ASSERT_EQ(read_dxf(path, dxf_image(), u.scale, 0, 0, warning), 1);
        ASSERT_EQ(std::count_if(dxf_image().entities.begin(), dxf_image().entities.end(),
                                [](const DXF_LIST& e) { return e.kind == DXF_TEXT; }),
                  4);
        const PNT2D first = dxf_first_position(dxf_image());
        u.offset_x = store_world_x(8);
        u.offset_y = store_world_y(4);
        shift_dxfimage(dxf_image(), u.offset_x - first.x, u.offset_y - first.y);
        set_dxf_loaded(1);

        planview_redraw(1, 1);
        reset_undo_list();
        project_checkpoint(-1);
        project_flags().checkpoint_due = 0;
    }
};

// Dimensions, notes and the underlay's texts are sized and placed by one
// rule whether drawn or replayed: every frame, zoomed by replaying the
// display list or drawn again after an edit, is what a fresh drawing gives,
// with the notes at two sizes.
TEST_F(AnnotatedPlanFrameTest, EveryFrameEqualsAFreshDrawingOfTheSavedProject)
{
    std::vector<Frame> frames;
    frames.push_back(keep("start", 0));
    unsigned seed = 9401;
    for (double note_size : {1.5, 0.75}) {
        program_settings().note_textsize = note_size;
        planview_redraw(1, 1);
        random_steps(frames, seed++, 18);
    }
    EXPECT_EQ(differing_frames(frames), 0);
}

}  // namespace
