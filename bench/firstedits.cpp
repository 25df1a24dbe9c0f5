// The edits of one roof section in the project of 999 roof sections
// (section_grid.h) as a user meets them right after opening the project:
// Point Adjust, Move Roof Section and Adjust Slope applied, each followed by
// its Undo and Redo, in a process of its own for each action (forked from
// one in which the project was built, its plan drawn and its opening
// checkpoint taken, as opening leaves it), so that every row's first call
// is the first after opening. Each call is timed beside a zoom redraw of the
// same process (zoom_ratio.h): first_per_zoom is the first call, per_zoom
// the median of the others, in zoom redraws. That zoom shows the plan as
// the edit leaves it, the edited section picked and the 998 others dimmed
// to their outlines. The same calls are also given in zoom redraws of the
// whole plan with every section drawn in full, the root current
// (plan_zoom_ms, first_per_plan_zoom, per_plan_zoom), the redraw a user
// meets zooming the plan as opened; those are timed after the calls.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/child_rows.h"
#include "bench/grid_planview.h"
#include "bench/section_grid.h"
#include "bench/slope_edit.h"
#include "bench/zoom_ratio.h"
#include "editing/edgeangle.h"
#include "editing/modetable.h"
#include "editing/moveroof.h"
#include "editing/pointadjust.h"
#include "editing/sectmove.h"
#include "model/points.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/shellhooks.h"
#include "model/undo.h"
#include "planview/modes/appmsg.h"
#include "planview/draw/viewmap.h"
#include "platform/resource.h"
#include "platform/user.h"

namespace {

using namespace section_grid;

constexpr int kEdited = 500;
// The calls of each row in a process.
constexpr int kCalls = 12;
// The report's row that carries the zoom redraws of the whole plan.
constexpr int kPlanZoom = 3;

// The grid built and drawn, the undo history and the plan as opening
// leaves them, in a program started as the program starts: its resources
// (the main window's menus and texts, the undo entries' labels among them)
// are read before any project is opened, and opening takes the history's
// base state before the plan is painted.
void open_grid()
{
    static bool opened = false;
    if (opened)
        return;
    opened = true;
    char text[UNDO_LABEL_SIZE];
    LoadStringA(nullptr, 0, text, UNDO_LABEL_SIZE);
    grid_project();
    install_editing_modes();
    reset_undo_list();
    project_checkpoint(-1);
    project_flags().checkpoint_due = 0;
    start_sec(0, 0);
    redraw_view(1, 1);
}

LPARAM pixel(const PNT2D& p)
{
    std::int32_t sx = 0, sy = 0;
    worldtoscreen(p.x, p.y, sx, sy);
    return MAKELPARAM(static_cast<WORD>(sx), static_cast<WORD>(sy));
}

// Point Adjust with Repeat off, a corner moved out and back in turn.
void point_adjust(bool back)
{
    program_settings().snapval = 0;
    program_settings().attachmode = 0;
    start_sec(0, kEdited);
    const PNT2D at = grid_corner(kEdited - 1, 3);
    const PNT2D out{at.x + 2 * world_units_per_foot(), at.y, 0};
    const PNT2D from = back ? out : at, to = back ? at : out;
    cv_adjust(nullptr, UM_STARTMODE, MODE_ADJUST, 0);
    cv_adjust(nullptr, WM_LBUTTONDOWN, 0, pixel(from));
    cv_adjust(nullptr, WM_LBUTTONDOWN, 0, pixel(to));
    if (adjust_state())
        cv_adjust(nullptr, UM_ENDMODE, 0, 0);
}

// Move Roof Section one foot across and back, with its checkpoint.
void move_roof(bool back)
{
    MOVEROOF_STATE s;
    s.section = kEdited;
    s.preview = build_preview(moving_chain(s.section));
    s.offset_x = back ? -world_units_per_foot() : world_units_per_foot();
    s.offset_y = 0;
    int in_place = 0;
    moveroof_apply(nullptr, s, in_place);
    mode_end_checkpoint(3200);
}

// Adjust Slope of the first low-area edge, 7 and 6 in 12 in turn: the
// grid's edges have 6, so the first call changes the roof.
void adjust_slope(bool back)
{
    set_low_area_slope(kEdited, back ? 6.0 : 7.0);
    mode_end_checkpoint(ADJUSTSLOPE_CMD);
}

// In a child: kCalls edits, each followed by its undo and redo (the edit
// row, the undo row, the redo row); the edits with the root current
// again before each, as a user picks the next one.
template <class Edit>
child_rows::Report run_rows(Edit edit)
{
    zoom_ratio::Row rows[3];
    for (int i = 0; i < kCalls; ++i) {
        start_sec(0, 0);
        rows[0].add([&] { edit(i % 2 == 1); });
        rows[1].add([] { undo_fn(nullptr); });
        rows[2].add([] { redo_fn(nullptr); });
    }
    child_rows::Report r{};
    for (int k = 0; k < 3; ++k)
        r.rows[k] = rows[k].figures();
    // The whole plan as opened: the root current, every section in full.
    start_sec(0, 0);
    redraw_view(1, 1);
    zoom_ratio::Row plan;
    plan.zoom_after();
    r.rows[kPlanZoom].zoom = zoom_ratio::median(plan.zooms);
    return r;
}

// The child's work: the rows of action k.
child_rows::Report child_rows_of(int k)
{
    open_grid();
    if (k == 0)
        return run_rows(point_adjust);
    if (k == 1)
        return run_rows(move_roof);
    return run_rows(adjust_slope);
}

void first_edits(benchmark::State& state, int k)
{
    child_rows::Report r{};
    for (auto _ : state)
        if (!child_rows::run(state, k, r))
            return;
    static const char* const names[3] = {"edit", "undo", "redo"};
    const double plan_zoom = r.rows[kPlanZoom].zoom;
    for (int k = 0; k < 3; ++k) {
        child_rows::report_named(state, names[k], r.rows[k]);
        const std::string name = names[k];
        state.counters[name + "_first_per_plan_zoom"] = plan_zoom > 0 ? r.rows[k].first / plan_zoom : 0.0;
        state.counters[name + "_per_plan_zoom"] = plan_zoom > 0 ? r.rows[k].median / plan_zoom : 0.0;
    }
    state.counters["zoom_ms"] = r.rows[0].zoom;
    state.counters["plan_zoom_ms"] = plan_zoom;
}

void BM_first_pointadjust(benchmark::State& state) { first_edits(state, 0); }
BENCHMARK(BM_first_pointadjust)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_first_moveroof(benchmark::State& state) { first_edits(state, 1); }
BENCHMARK(BM_first_moveroof)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_first_adjustslope(benchmark::State& state) { first_edits(state, 2); }
BENCHMARK(BM_first_adjustslope)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    if (const int rc = child_rows::child_main(child_rows_of); rc >= 0)
        return rc;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
