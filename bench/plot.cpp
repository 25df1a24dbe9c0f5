// Timing of the plot of a project of 999 hip sections (40 x 20 ft at 6 in
// 12, 36 in panels): the preview pass that fills the preview blocks, the
// DXF pass that writes the file, and one mouse move while the plan block is
// dragged on the preview window.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "planview/hooks/plotstate.h"
#include "planview/draw/viewmap.h"
#include "bench/temp_project.h"
#include "estimating/sectlist.h"
#include "model/gdiobjects.h"
#include "model/points.h"
#include "model/settings.h"
#include "output/plot/plotdraw.h"
#include "output/plot/plotout.h"
#include "output/plot/plotsheet.h"
#include "output/plot/preview.h"
#include "platform/user.h"

namespace {

constexpr int kSections = 999;
constexpr double kCorner = 30000.0;

// Feet run against the world axes: 0 ft is kCorner itself, and a larger distance gives a smaller
// coordinate.
double world(double feet) { return kCorner - world_units_per_foot() * feet; }

// Lays section i out in a grid of 37 columns, 50 ft apart across and 30 ft apart down, so
// neighbouring 40 x 20 ft outlines stay 10 ft clear of each other. Section 38, for example, is in
// column 1, row 1, with its corner at (50, 30); the 999 sections fill 27 rows exactly.
void add_hip(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "S%03d", i);
    if (create_section(name, SK_REGULAR) != 1)
        std::abort();
    place_newsect(0, nullptr);
    const double ox = 50.0 * (i % 37), oy = 30.0 * (i / 37);
    // The slope is passed in degrees: a rise of 6 in 12 is atan(0.5), about 26.57.
    const double s = std::atan(0.5) * 57.29577951308232;
    const double pts[4][2] = {{0, 0}, {40, 0}, {40, 20}, {0, 20}};
    // Each add_pnt gets the result of the call before it as prev, which chains the corners in
    // order; -1 begins a chain.
    int prev = -1;
    for (const auto& p : pts)
        prev = add_pnt(PL_OUTLINE, world(ox + p[0]), world(oy + p[1]), 0, -1, 0, 0, 1, prev, -1);
    // Back to -1, so that the low-area points form a chain of their own instead of continuing the
    // outline.
    prev = -1;
    for (const auto& p : pts)
        prev = add_pnt(PL_LOWAREA, world(ox + p[0]), world(oy + p[1]), 0, s, 0, 0, 1, prev, -1);
}

struct Project {
    TempProject files{kCorner};
    HWND parent = nullptr;

    Project()
    {
        set_fixed_values(program_settings().fixed);
        for (std::size_t i = 0; i < program_settings().dxf_layernames.size(); ++i)
            program_settings().dxf_layernames[i] = DXF_LAYER_DEFAULTS[i];
        program_settings().export_layers.fill(1);
        for (int i = 0; i < kSections; ++i)
            add_hip(i);
        start_sec(0, 0);
        // The saved view around the whole project.
        put_mem_org(0, kCorner, kCorner);
        // The last column ends at 36 * 50 + 40 = 1840 ft and the last row at 26 * 30 + 20 = 800
        // ft, which leaves a margin of 10 ft.
        put_mem_org(1, world(1850), world(810));
        project_flags().planes_dirty = 1;
        metaldata_to_view3d(6);
        create_fonts();
        create_thinpens();
        create_linepens();
        pp_install();
        program_settings().plot_grid = 100;
        program_settings().plot_border = 1;
        set_plot_size(3);  // D
        plot_state().plot_scale = 0.0125;
        plot_state().sheetfactor = 1.0;
        register_plotpreview_class();
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "BenchPlotParent";
        RegisterClassA(&wc);
        parent = CreateWindowExA(0, "BenchPlotParent", "Plot", WS_POPUP | WS_VISIBLE, 0, 0, 1300, 900, nullptr,
                                 nullptr, nullptr, nullptr);
        CreateWindowExA(0, PLOTPREVIEW_CLASS, "", WS_CHILD | WS_VISIBLE, 100, 0, 1100, 850, parent, nullptr,
                        nullptr, nullptr);
    }
    ~Project() { free_view3d_sections(); }
};

Project& project()
{
    // Built on the first call and shared by the three benchmarks, which call this ahead of their
    // timed loops so that the setup is not measured.
    static Project p;
    return p;
}

void pass(int measure)
{
    const PROGRAM_SETTINGS& s = program_settings();
    // Lives until pass returns, so it spans the opening, drawing and closing of the output.
    OUTPUT_PASS p(OUTDEV_DXF, measure);
    if (!measure)
        opfiles();
    plot_setarea();
    HDC hdc = measure ? init_mem_hdc(HDC_PLOTPREVIEW, 1) : nullptr;
    plot_drawing(hdc, s.plot_grid, 1, 1, 1, 1, 1);
    if (hdc)
        release_mem_hdc(hdc, HDC_PLOTPREVIEW, 1);
    if (!measure)
        dxf_closefile();
}

void BM_preview_pass(benchmark::State& state)
{
    project();
    for (auto _ : state) {
        // Inside the timed loop, so freeing the previous pass's lists counts towards the result.
        pp_freelists();
        pass(1);
    }
    std::size_t items = 0;
    for (int b = 0; b < PP_BLOCK_COUNT; ++b)
        items += pp_items(b).size();
    state.counters["items"] = static_cast<double>(items);
}
BENCHMARK(BM_preview_pass)->Unit(benchmark::kMillisecond);

void BM_dxf_pass(benchmark::State& state)
{
    project();
    for (auto _ : state)
        pass(0);
}
BENCHMARK(BM_dxf_pass)->Unit(benchmark::kMillisecond);

void BM_drag_plan_block(benchmark::State& state)
{
    project();
    pp_freelists();
    pass(1);
    pp_anchor() = 1;
    pp_startmove(PP_PLAN);
    int x = 400;
    for (auto _ : state) {
        // Alternates between 420 and 400, so every timed move really changes the position by 20
        // pixels.
        x = x == 400 ? 420 : 400;
        pp_dragmove(x, 300);
    }
    pp_endmove(0, x, 300);
    state.counters["plan items"] = static_cast<double>(pp_items(PP_PLAN).size());
}
BENCHMARK(BM_drag_plan_block)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
