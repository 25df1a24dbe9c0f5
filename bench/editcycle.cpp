// Timing of what one edit of one roof section costs the user in the project
// of 999 roof sections (section_grid.h), everything an action really does:
// the change, project_changed with its rebuild, the redraws the mode makes
// and the undo checkpoint at its end. Point Adjust (the mode driven by its
// clicks), Move Roof Section and Adjust Slope applied; Undo and Redo of such
// a change; the estimate (F11) and a quote page drawn after a change. Beside
// them, in the same run, the full redraw (of an unchanged plan, and after
// the view moved) and the replay of the same plan for the ratios: an edit,
// its undo and its redo should cost at most one and a half full redraws,
// the estimate and the quote page after a change three (the estimate also
// after the 3-D scene was built, after a material file was written, and
// after a change and a scroll, where it draws every section again). Rows
// built on zoom_ratio.h give each call's figures over a zoom redraw of the
// same run, the first call apart from the median (first_per_zoom,
// per_zoom). F11 and the quote page lay their panels on several threads:
// their rows are timed in wall time (the calls and the zoom redraws alike),
// and their first call after opening is timed in a process of its own
// (BM_first_*_after_change).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "planview/modes/appmsg.h"
#include "planview/draw/dlist.h"
#include "planview/draw/redraw.h"
#include "planview/draw/viewmap.h"
#include "bench/child_rows.h"
#include "bench/grid_planview.h"
#include "bench/slope_edit.h"
#include "bench/quote_page.h"
#include "bench/section_grid.h"
#include "bench/zoom_ratio.h"
#include "editing/edgeangle.h"
#include "editing/modetable.h"
#include "editing/moveroof.h"
#include "editing/pointadjust.h"
#include "editing/sectmove.h"
#include "estimating/quote/quote.h"
#include "estimating/quote/quoterender.h"
#include "estimating/coverdraw.h"
#include "estimating/panels.h"
#include "estimating/sectlist.h"
#include "estimating/view3d_scene.h"
#include "materials/details.h"
#include "materials/items.h"
#include "materials/matfile.h"
#include "model/gdiobjects.h"
#include "model/points.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/shellhooks.h"
#include "geometry/bsptree.h"
#include "geometry/view3d.h"
#include "model/storehooks.h"
#include "model/undo.h"
#include "output/quote/quoteeditor.h"
#include "platform/gdi.h"
#include "platform/gdi/surface.h"
#include "platform/user.h"

namespace {

using namespace section_grid;

// The grid with its plan drawn and the base state of the undo history.
struct EditProject {
    GridProject& grid = grid_project();
    bool keep_ink = true;
    EditProject()
    {
        // VANTREL_BENCH_DRAW_ALL=1: every full redraw draws every section
        // again (the sections' records are not kept), for the comparison.
        if (const char* all = std::getenv("VANTREL_BENCH_DRAW_ALL"); all && std::strcmp(all, "1") == 0)
            set_plan_record_keeping(0);
        // VANTREL_BENCH_NO_KEPT_INK=1: every replay draws its records rather
        // than writing the pixels kept from the replay before.
        if (const char* ink = std::getenv("VANTREL_BENCH_NO_KEPT_INK"); ink && std::strcmp(ink, "1") == 0)
            keep_ink = false;
        set_dlist_kept_ink(keep_ink ? 1 : 0);
        install_editing_modes();
        reset_undo_list();
        project_checkpoint(-1);
        project_flags().checkpoint_due = 0;
    }
};

// Every benchmark starts with the root current, the whole project shown
// (an edit makes its section current, and the plan, the estimate and the
// 3D scene of a current section hold that section's coverage alone).
EditProject& edit_project()
{
    static EditProject p;
    start_sec(0, 0);
    return p;
}

// The section edited: one in the middle of the grid.
constexpr int kEdited = 500;


LPARAM pixel(const PNT2D& p)
{
    std::int32_t sx = 0, sy = 0;
    worldtoscreen(p.x, p.y, sx, sy);
    return MAKELPARAM(static_cast<WORD>(sx), static_cast<WORD>(sy));
}

void BM_full_redraw(benchmark::State& state)
{
    edit_project();
    zoom_ratio::Row row;
    for (auto _ : state)
        row.time([] { redraw_view(1, 1); });
    state.counters["records"] = static_cast<double>(dlist_nodes().size());
    state.counters["kept_ink"] = dlist_kept_ink_written();
    state.counters["nodes_read"] = static_cast<double>(kept_plan_nodes_read());
    state.counters["sections_given"] = static_cast<double>(kept_plan_sections_given());
    row.report(state);
    redraw_view(1, 1);
}
BENCHMARK(BM_full_redraw)->Unit(benchmark::kMillisecond);

// The same full redraw with the kept pixels switched off for its loop:
// every record is drawn, as the plan was drawn before pixels were kept.
// The actions below are measured as the program runs them (kept pixels
// on); this is the yardstick of drawing the plan, in the same run.
void BM_full_redraw_drawn(benchmark::State& state)
{
    edit_project();
    set_dlist_kept_ink(0);
    zoom_ratio::Row row;
    for (auto _ : state)
        row.time([] { redraw_view(1, 1); });
    state.counters["kept_ink"] = dlist_kept_ink_written();
    set_dlist_kept_ink(edit_project().keep_ink ? 1 : 0);
    redraw_view(1, 1);
    row.report(state);
}
BENCHMARK(BM_full_redraw_drawn)->Unit(benchmark::kMillisecond);

// The full redraw as the user meets it after scrolling or zooming: the
// view moved by a pixel each time (64 places in turn, more than the kept
// pixels of earlier views can stand for), so every record is drawn.
void BM_full_redraw_view_moved(benchmark::State& state)
{
    edit_project();
    const WORLD_WINDOW whole = planview_window();
    const double step = (whole.xmax - whole.xmin) / section_grid::kWidth;
    int k = 0;
    zoom_ratio::Row row;
    for (auto _ : state) {
        const double d = step * (k++ % 64);
        planview_window() = WORLD_WINDOW{whole.xmax + d, whole.ymax + d, whole.xmin + d, whole.ymin + d};
        row.time([] { redraw_view(1, 1); });
    }
    state.counters["kept_ink"] = dlist_kept_ink_written();
    planview_window() = whole;
    redraw_view(1, 1);
    row.report(state);
}
BENCHMARK(BM_full_redraw_view_moved)->Unit(benchmark::kMillisecond);

void BM_replay(benchmark::State& state)
{
    edit_project();
    redraw_view(1, 1);
    zoom_ratio::Row row;
    for (auto _ : state)
        row.time([] { redraw_view(0, 0); });
    row.report(state);
}
BENCHMARK(BM_replay)->Unit(benchmark::kMillisecond);

// Point Adjust with Repeat off: the first click picks a corner of the
// section, the second places it (store, rebuild, redraw); the mode ends
// with the checkpoint and its redraw. Each iteration moves the corner out
// and the next one back.
void BM_pointadjust_applied(benchmark::State& state)
{
    edit_project();
    program_settings().snapval = 0;
    program_settings().attachmode = 0;
    start_sec(0, kEdited);
    const PNT2D at = grid_corner(kEdited - 1, 3);
    const PNT2D out{at.x + 2 * world_units_per_foot(), at.y, 0};
    bool there = false;
    for (auto _ : state) {
        start_sec(0, kEdited);
        const PNT2D from = there ? out : at, to = there ? at : out;
        cv_adjust(nullptr, UM_STARTMODE, MODE_ADJUST, 0);
        cv_adjust(nullptr, WM_LBUTTONDOWN, 0, pixel(from));
        cv_adjust(nullptr, WM_LBUTTONDOWN, 0, pixel(to));
        if (adjust_state())
            cv_adjust(nullptr, UM_ENDMODE, 0, 0);
        there = !there;
    }
    state.counters["undo_position"] = undo_list().position;
}
BENCHMARK(BM_pointadjust_applied)->Unit(benchmark::kMillisecond);

// The apply of Move Roof Section (one foot across and back), its
// checkpoint and the full redraw that ends the mode.
void BM_moveroof_applied(benchmark::State& state)
{
    edit_project();
    MOVEROOF_STATE s;
    s.section = kEdited;
    s.preview = build_preview(moving_chain(s.section));
    double dx = world_units_per_foot();
    for (auto _ : state) {
        s.offset_x = dx;
        s.offset_y = 0;
        int in_place = 0;
        moveroof_apply(nullptr, s, in_place);
        mode_end_checkpoint(3200);
        dx = -dx;
    }
}
BENCHMARK(BM_moveroof_applied)->Unit(benchmark::kMillisecond);

// The first low-area edge of the edited section given 6 or 7 in 12, the
// store's change notification following.
void change_slope(bool steep) { set_low_area_slope(kEdited, steep ? 6.0 : 7.0); }

// Adjust Slope of one low-area edge (6 and 7 in 12 in turn): the angle
// stored, project_changed, the checkpoint and the redraw at the mode's end.
void BM_adjustslope_applied(benchmark::State& state)
{
    edit_project();
    bool steep = false;
    for (auto _ : state) {
        change_slope(steep);
        mode_end_checkpoint(ADJUSTSLOPE_CMD);
        steep = !steep;
    }
}
BENCHMARK(BM_adjustslope_applied)->Unit(benchmark::kMillisecond);

// The parts of Adjust Slope's cost, each timed alone: the change with
// project_changed, the checkpoint, the full redraw after a change.
void BM_part_change(benchmark::State& state)
{
    edit_project();
    bool steep = false;
    for (auto _ : state) {
        change_slope(steep);
        steep = !steep;
        state.PauseTiming();
        mode_end_checkpoint(ADJUSTSLOPE_CMD);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_part_change)->Unit(benchmark::kMillisecond);

void BM_part_checkpoint(benchmark::State& state)
{
    edit_project();
    for (auto _ : state)
        project_checkpoint(ADJUSTSLOPE_CMD);
}
BENCHMARK(BM_part_checkpoint)->Unit(benchmark::kMillisecond);

void BM_part_redraw_after_change(benchmark::State& state)
{
    edit_project();
    bool steep = false;
    for (auto _ : state) {
        state.PauseTiming();
        change_slope(steep);
        steep = !steep;
        state.ResumeTiming();
        redraw_view(1, 1);
    }
    state.counters["records"] = static_cast<double>(dlist_nodes().size());
    state.counters["painted_in_part"] = dlist_last_repaint().partial;
    state.counters["records_drawn"] = static_cast<double>(dlist_last_repaint().records_drawn);
}
BENCHMARK(BM_part_redraw_after_change)->Unit(benchmark::kMillisecond);

using zoom_ratio::median;
using zoom_ratio::thread_cpu_ms;

// The redraw right after a change against the redraw that follows it,
// back to back, side by side in each iteration (processor time of this
// thread): the change (an Adjust Slope with its rebuild) untimed. The
// counters are the medians of each and of their ratio.
void BM_redraw_after_change_vs_again(benchmark::State& state)
{
    edit_project();
    bool steep = false;
    std::vector<double> after, again, ratio;
    for (auto _ : state) {
        change_slope(steep);
        steep = !steep;
        double at = thread_cpu_ms();
        redraw_view(1, 1);
        const double a = thread_cpu_ms() - at;
        at = thread_cpu_ms();
        redraw_view(1, 1);
        const double b = thread_cpu_ms() - at;
        after.push_back(a);
        again.push_back(b);
        ratio.push_back(a / b);
    }
    state.counters["after_ms"] = median(after);
    state.counters["again_ms"] = median(again);
    state.counters["after_per_again"] = median(ratio);
}
BENCHMARK(BM_redraw_after_change_vs_again)->Unit(benchmark::kMillisecond)->Iterations(40);

// One change made (untimed) so that there is something to undo; the root
// current again, as before it.
void change_once(double& dx)
{
    MOVEROOF_STATE s;
    s.section = kEdited;
    s.preview = build_preview(moving_chain(s.section));
    s.offset_x = dx;
    int in_place = 0;
    moveroof_apply(nullptr, s, in_place);
    mode_end_checkpoint(3200);
    dx = -dx;
    start_sec(0, 0);
}

// Undo and Redo of that change: the sections read again, the roofs built
// again and the full redraw. The counters give the roofs each built and
// how many of them built the whole list.
struct StepCount {
    std::size_t roofs = 0, whole = 0, steps = 0, given = 0, nodes_read = 0, sections_compared = 0;
    void add()
    {
        const COVERAGE_REBUILD_COUNT built = last_coverage_rebuild();
        const SECT_READ_KEPT read = last_undo_sections_read();
        sections_compared += read.read + read.kept - read.unchanged;
        roofs += built.roofs;
        whole += built.whole ? 1 : 0;
        given += kept_plan_sections_given();
        nodes_read += kept_plan_nodes_read();
        ++steps;
    }
    void report(benchmark::State& state) const
    {
        auto per_step = [&](std::size_t n) { return steps ? static_cast<double>(n) / static_cast<double>(steps) : 0.0; };
        state.counters["roofs_built"] = per_step(roofs);
        state.counters["whole_rebuilds"] = static_cast<double>(whole);
        // The redraw after the step: sections whose kept records it gave,
        // coverage nodes it read.
        state.counters["sections_given"] = per_step(given);
        state.counters["nodes_read"] = per_step(nodes_read);
        // The sections the step read or compared with their files.
        state.counters["sections_compared"] = per_step(sections_compared);
    }
};

// The plan as making the root current draws it (after change_once): else
// the first step timed would draw every section again, its kept drawing
// being of the edited section current, once in every run.
void redraw_after_change() { redraw_view(1, 1); }

void BM_undo(benchmark::State& state)
{
    edit_project();
    double dx = world_units_per_foot();
    change_once(dx);
    redraw_after_change();
    StepCount count;
    for (auto _ : state) {
        undo_fn(nullptr);
        state.PauseTiming();
        count.add();
        redo_fn(nullptr);
        state.ResumeTiming();
    }
    count.report(state);
}
BENCHMARK(BM_undo)->Unit(benchmark::kMillisecond);

void BM_redo(benchmark::State& state)
{
    edit_project();
    double dx = world_units_per_foot();
    change_once(dx);
    redraw_after_change();
    StepCount count;
    for (auto _ : state) {
        state.PauseTiming();
        undo_fn(nullptr);
        state.ResumeTiming();
        redo_fn(nullptr);
        state.PauseTiming();
        count.add();
        state.ResumeTiming();
    }
    count.report(state);
}
BENCHMARK(BM_redo)->Unit(benchmark::kMillisecond);

// Undo and Redo against the full redraw, side by side: each iteration
// times (in processor time of this thread) a full redraw, an undo, another
// full redraw and a redo, so that the load of the machine bears on all of
// them alike. The counters are the medians of undo and redo, each divided by
// the mean of the two redraws around it (the goal: at most 1.5).
void BM_undo_redo_vs_redraw(benchmark::State& state)
{
    edit_project();
    double dx = world_units_per_foot();
    change_once(dx);
    std::vector<double> undo, redo, undo_ms, redo_ms, redraw_ms;
    // The redraws that drew their records rather than writing kept pixels,
    // and those that drew some of them (in part).
    int drawn = 0, partial = 0;
    auto timed = [](auto&& f) {
        const double at = thread_cpu_ms();
        f();
        return thread_cpu_ms() - at;
    };
    for (auto _ : state) {
        const double r1 = timed([] { redraw_view(1, 1); });
        drawn += dlist_kept_ink_written() ? 0 : 1;
        partial += dlist_last_repaint().partial;
        const double u = timed([] { undo_fn(nullptr); });
        const double r2 = timed([] { redraw_view(1, 1); });
        drawn += dlist_kept_ink_written() ? 0 : 1;
        partial += dlist_last_repaint().partial;
        const double d = timed([] { redo_fn(nullptr); });
        const double r3 = timed([] { redraw_view(1, 1); });
        drawn += dlist_kept_ink_written() ? 0 : 1;
        partial += dlist_last_repaint().partial;
        undo.push_back(u / ((r1 + r2) / 2));
        redo.push_back(d / ((r2 + r3) / 2));
        undo_ms.push_back(u);
        redo_ms.push_back(d);
        redraw_ms.insert(redraw_ms.end(), {r1, r2, r3});
    }
    state.counters["undo_per_redraw"] = median(undo);
    state.counters["redo_per_redraw"] = median(redo);
    // The medians in milliseconds of processor time.
    state.counters["undo_ms"] = median(undo_ms);
    state.counters["redo_ms"] = median(redo_ms);
    state.counters["redraw_ms"] = median(redraw_ms);
    state.counters["redraws_drawn"] = drawn;
    state.counters["redraws_in_part"] = partial;
}
BENCHMARK(BM_undo_redo_vs_redraw)->Unit(benchmark::kMillisecond)->Iterations(15);

// The material files a fresh folder lacks, made as the first estimate or
// quote page would make them (which builds every roof again after them):
// a user's program directory holds them before the timed calls.
void make_material_files()
{
    opn_item();
    cls_item();
    opn_supplier();
    cls_supplier();
    opn_detail();
    cls_detail();
}

// F11 after a change: the plan drawn with the grid and the lengths.
[[gnu::noinline]] void estimate() { metaldata_to_view3d(2); }

// F11 after each change of the row's loop (and what `between` does after
// it, untimed) beside zoom redraws of the whole plan in the same run
// (zoom_ratio.h).
void estimates_after_changes(benchmark::State& state, const std::function<void()>& between = {})
{
    zoom_ratio::Row row;
    row.wall = true;  // the layouts are laid on several threads
    double dx = world_units_per_foot();
    for (auto _ : state) {
        state.PauseTiming();
        change_once(dx);
        if (between)
            between();
        state.ResumeTiming();
        row.time(estimate);
    }
    // The zoom of the whole plan (the root current), not of the estimate's
    // drawing or of the edited section's.
    redraw_after_change();
    row.report(state);
}

// The first call is the first F11 of this run, after the rows before it
// (BM_first_estimate_after_change: the first after opening).
void BM_estimate_after_change(benchmark::State& state)
{
    edit_project();
    make_material_files();
    estimates_after_changes(state);
    // The nodes whose layouts were laid ahead on several threads.
    state.counters["laid_ahead"] = static_cast<double>(panels_laid_ahead_taken());
}
BENCHMARK(BM_estimate_after_change)->Unit(benchmark::kMillisecond)->Iterations(15);

// The estimate again with nothing changed, for comparison.
void BM_estimate_unchanged(benchmark::State& state)
{
    edit_project();
    zoom_ratio::Row row;
    row.wall = true;  // the layouts are laid on several threads
    for (auto _ : state)
        row.time([] { metaldata_to_view3d(2); });
    // The zoom of the plan, not of the estimate's drawing.
    redraw_view(1, 1);
    row.report(state);
}
BENCHMARK(BM_estimate_unchanged)->Unit(benchmark::kMillisecond);

// F11 after a change once the 3-D scene was built (the 3-D window shown):
// laying the seams took every node to change, and the estimate after it
// goes through its kept layouts' keys once (the first call); the calls
// after it take them as kept (the median).
void BM_estimate_after_scene(benchmark::State& state)
{
    edit_project();
    make_material_files();
    // The program lays the seams on the scene's planes (the shell installs
    // the hooks at start-up).
    install_view3d_strip_hooks();
    estimate();
    metaldata_to_view3d(0);
    estimates_after_changes(state);
}
BENCHMARK(BM_estimate_after_scene)->Unit(benchmark::kMillisecond)->Iterations(15);

// F11 after a change once a material file was written (the same bytes):
// every roof was built again as it was, the sections' kept records still
// given, and the drawing after it lays every layout once (the first call);
// the calls after it find them kept (the median).
void BM_estimate_after_material_file(benchmark::State& state)
{
    edit_project();
    make_material_files();
    estimate();
    const std::string items = matfile::aux_path("ITEM.M73");
    std::error_code error;
    std::filesystem::last_write_time(items, std::filesystem::last_write_time(items, error) + std::chrono::seconds(1),
                                     error);
    if (error) {
        state.SkipWithError("the item file's time could not be set");
        return;
    }
    estimates_after_changes(state);
}
BENCHMARK(BM_estimate_after_material_file)->Unit(benchmark::kMillisecond)->Iterations(15);

// F11 after a change and a scroll of the plan by a quarter of its width
// (to the right and back in turn): the estimate is drawn in a view it was
// not drawn in last, every section again, from the layouts and the places
// of the plane labels kept.
void BM_estimate_after_change_and_scroll(benchmark::State& state)
{
    edit_project();
    make_material_files();
    estimate();
    double quarter = 0.0;
    estimates_after_changes(state, [&quarter] {
        WORLD_WINDOW& w = planview_window();
        quarter = quarter > 0.0 ? -quarter : (w.xmax - w.xmin) / 4;
        w.xmax += quarter;
        w.xmin += quarter;
        redraw_view(0, 0);
    });
}
BENCHMARK(BM_estimate_after_change_and_scroll)->Unit(benchmark::kMillisecond)->Iterations(16);

// A quote page of the editor's canvas (a 2D view, a 3D view and the price
// report) drawn after a change.
struct QuoteCanvas {
    HBITMAP bitmap = nullptr;
    HDC dc = nullptr;
    QuoteCanvas()
    {
        create_palette_brushes();
        // The program lays the panel seams on the 3D view's planes (the
        // shell installs the hooks at start-up); VANTREL_BENCH_NO_SEAMS=1
        // leaves them out, as this benchmark did before.
        if (const char* seams = std::getenv("VANTREL_BENCH_NO_SEAMS"); !seams || std::strcmp(seams, "1") != 0)
            install_view3d_strip_hooks();
        quote_standard_page();
        HDC screen = gdi_create_screen_dc();
        bitmap = CreateCompatibleBitmap(screen, 960, 1200);
        dc = CreateCompatibleDC(screen);
        SelectObject(dc, bitmap);
    }
    ~QuoteCanvas()
    {
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
};

// The pages beside zoom redraws of the whole plan in the same run
// (zoom_ratio.h); the first call is the first page of this run after a
// change (first_ms), the median that of the pages after it.
void BM_quotepage_after_change(benchmark::State& state)
{
    edit_project();
    static QuoteCanvas canvas;
    double dx = world_units_per_foot();
    zoom_ratio::Row row;
    row.wall = true;  // the layouts are laid on several threads
    make_material_files();
    for (auto _ : state) {
        state.PauseTiming();
        change_once(dx);
        state.ResumeTiming();
        row.time([] { draw_quote_page(nullptr, canvas.dc, 1); });
    }
    redraw_after_change();
    row.report(state);
    state.counters["scene_planes"] = bsp_plane_count();
}
// VANTREL_BENCH_QUOTE_ITERATIONS=n draws n pages instead of six (for
// profiling).
benchmark::IterationCount quote_iterations()
{
    const char* n = std::getenv("VANTREL_BENCH_QUOTE_ITERATIONS");
    long v = n ? std::strtol(n, nullptr, 10) : 0;
    return v > 0 ? v : 6;
}
BENCHMARK(BM_quotepage_after_change)->Unit(benchmark::kMillisecond)->Iterations(quote_iterations());

// The estimate and the quote page after a change as a user meets them right
// after opening the project: each in a process of its own (child_rows.h),
// which opens the grid (its plan drawn and its opening checkpoint taken,
// with the material files a user's program directory holds), makes a
// change and times the call, n times over; the zoom redraws of the whole
// plan after the calls.
child_rows::Report first_after_opening(int k)
{
    edit_project();
    make_material_files();
    // Opened again with the material files there, as a user opens it.
    grid_project().view.draw();
    reset_undo_list();
    project_checkpoint(-1);
    project_flags().checkpoint_due = 0;
    start_sec(0, 0);
    zoom_ratio::Row row;
    row.wall = true;  // the layouts are laid on several threads
    double dx = world_units_per_foot();
    if (k == 0) {
        for (int i = 0; i < 15; ++i) {
            change_once(dx);
            row.time(estimate);
        }
    } else {
        static QuoteCanvas canvas;
        for (long i = 0; i < quote_iterations(); ++i) {
            change_once(dx);
            row.time([] { draw_quote_page(nullptr, canvas.dc, 1); });
        }
    }
    redraw_after_change();
    row.zoom_after();
    child_rows::Report r{};
    r.rows[0] = row.figures();
    return r;
}

void first_after_opening_row(benchmark::State& state, int k)
{
    child_rows::Report r{};
    for (auto _ : state)
        if (!child_rows::run(state, k, r))
            return;
    zoom_ratio::report(state, r.rows[0]);
}

void BM_first_estimate_after_change(benchmark::State& state) { first_after_opening_row(state, 0); }
BENCHMARK(BM_first_estimate_after_change)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_first_quotepage_after_change(benchmark::State& state) { first_after_opening_row(state, 1); }
BENCHMARK(BM_first_quotepage_after_change)->Unit(benchmark::kMillisecond)->Iterations(1);

// The full redraw once more, after the rest, for the same ratio.
BENCHMARK(BM_full_redraw)->Unit(benchmark::kMillisecond)->Name("BM_full_redraw_again");
BENCHMARK(BM_full_redraw_drawn)->Unit(benchmark::kMillisecond)->Name("BM_full_redraw_drawn_again");

}  // namespace

BENCHMARK(BM_full_redraw_view_moved)->Unit(benchmark::kMillisecond)->Name("BM_full_redraw_view_moved_again");
namespace {

// The full redraws after an undo or a redo (in turn; each ends with its own
// redraw), each timed alone (processor time of this thread): the first,
// second and third after the step, the medians, with the stretches each
// copied rather than taking them from the room of the recording before.
// Each should cost what BM_full_redraw costs.
void BM_redraws_after_undo_redo(benchmark::State& state)
{
    edit_project();
    double dx = world_units_per_foot();
    change_once(dx);
    redraw_view(1, 1);
    constexpr int N = 3;
    std::vector<double> ms[N];
    double copied[N] = {};
    bool undo = true;
    for (auto _ : state) {
        if (undo)
            undo_fn(nullptr);
        else
            redo_fn(nullptr);
        undo = !undo;
        for (int i = 0; i < N; ++i) {
            const double at = thread_cpu_ms();
            redraw_view(1, 1);
            ms[i].push_back(thread_cpu_ms() - at);
            copied[i] += static_cast<double>(dlist_stretches_taken().copied);
        }
    }
    const double n = static_cast<double>(state.iterations());
    for (int i = 0; i < N; ++i) {
        const std::string r = "redraw" + std::to_string(i + 1);
        state.counters[r + "_ms"] = median(ms[i]);
        state.counters[r + "_copied"] = copied[i] / n;
    }
}
BENCHMARK(BM_redraws_after_undo_redo)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv)
{
    // VANTREL_BENCH_LAYOUT_THREADS=n lays the panels of F11 and the quote
    // page on n threads (1: the program's own alone).
    if (const char* n = std::getenv("VANTREL_BENCH_LAYOUT_THREADS"))
        set_panel_layout_threads(std::atoi(n));
    if (const int rc = child_rows::child_main(first_after_opening); rc >= 0)
        return rc;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
