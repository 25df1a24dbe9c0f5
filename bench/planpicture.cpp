// Timing of the plan view over a plan picture: the benchmarks' grid of 999
// roof sections (section_grid.h) in its 1000 x 750 plan view, redrawn in
// full and replayed from the display list, without and with a US letter
// PDF page (drawn here with ps2pdf, loaded at 96 dpi) placed under the
// whole view, and replayed while the view scrolls. The page's cost is the
// difference of the pairs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "annotations/helplines.h"
#include "annotations/planimg.h"
#include "annotations/planimg_lib.h"
#include "planview/hooks/annothooks.h"
#include "planview/draw/dlist.h"
#include "planview/draw/redraw.h"
#include "planview/hooks/viewhooks.h"
#include "bench/grid_planview.h"
#include "model/settings.h"

namespace {

// A plan-like page: a grid of thin lines, boxes and labels.
std::string make_letter_pdf()
{
    const std::string dir = "/tmp/vantrel_bench_planpicture_" + std::to_string(getpid());
    std::system(("mkdir -p " + dir).c_str());
    const std::string ps = dir + "/page.ps", pdf = dir + "/page.pdf";
    std::ofstream out(ps);
    out << "%!PS\n<< /PageSize [612 792] >> setpagedevice\n"
        << "0.3 setlinewidth 0 setgray\n"
        << "0 36 612 { dup 0 moveto 792 lineto stroke } for\n"
        << "0 36 792 { dup 0 exch moveto 612 exch lineto stroke } for\n"
        << "0.8 0.2 0.2 setrgbcolor 1 1 20 { dup 30 mul exch 40 mul 50 50 rectfill } for\n"
        << "/Helvetica findfont 12 scalefont setfont 0 setgray\n"
        << "1 1 40 { dup 20 mul 20 exch 18 mul moveto (Ridge 12 ft 6 in) show } for\n"
        << "showpage\n";
    out.close();
    std::system(("ps2pdf -dDEVICEWIDTHPOINTS=612 -dDEVICEHEIGHTPOINTS=792 " + ps + " " + pdf).c_str());
    return pdf;
}

// The grid's project with the page under it while it lives.
struct PageUnder {
    std::string pdf = make_letter_pdf();
    bool loaded = false;

    PageUnder()
    {
        grid_project();
        annotations_install();
        view_hooks().underlay_shown = [](int which) {
            return which == 0 ? program_settings().show_importdxf : program_settings().show_importplan;
        };
        program_settings().show_importplan = 1;
        double xmax = 0, ymax = 0, xmin = 0, ymin = 0;
        // At scale 1 first, then scaled so that the page spans the view's
        // height, its corner at the view's corner.
        if (!image_pdf_load(pdf.c_str(), 1.0, 1))
            return;
        planimg_rec().loaded = 1;
        if (!image_getextents(&xmax, &ymax, &xmin, &ymin))
            return;
        const WORLD_WINDOW& w = planview_window();
        const double scale = (w.xmax - w.xmin) / (xmax - xmin) * 0.9;
        image_close();
        if (!image_pdf_load(pdf.c_str(), scale, 1))
            return;
        planimg_rec().loaded = 1;
        image_setoffsets(w.xmin, w.ymin);
        loaded = true;
    }
    ~PageUnder()
    {
        image_close();
        std::remove(pdf.c_str());
    }
};

PageUnder& page()
{
    static PageUnder p;
    return p;
}

void BM_full_redraw(benchmark::State& state)
{
    grid_project();
    planview_redraw(1, 0);
    for (auto _ : state)
        planview_redraw(1, 0);
}
BENCHMARK(BM_full_redraw)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_replay_redraw(benchmark::State& state)
{
    grid_project();
    planview_redraw(1, 0);
    for (auto _ : state)
        planview_redraw(0, 0);
    state.counters["records"] = static_cast<double>(dlist_nodes().size());
}
BENCHMARK(BM_replay_redraw)->Unit(benchmark::kMillisecond);

// Replays while the user scrolls (the window moved by three pixels each
// time, back after four), without the page (timed before it is loaded) and
// with it: a scroll draws the page under the new window.
void replay_scrolled(benchmark::State& state)
{
    const WORLD_WINDOW start = planview_window();
    const double step = 3 * (start.xmax - start.xmin) / section_grid::kWidth;
    planview_redraw(1, 0);
    int k = 0;
    for (auto _ : state) {
        const double d = step * (k++ % 4);
        planview_window() = WORLD_WINDOW{start.xmax + d, start.ymax + d, start.xmin + d, start.ymin + d};
        planview_redraw(0, 0);
    }
    planview_window() = start;
}

void BM_replay_scrolled(benchmark::State& state)
{
    grid_project();
    replay_scrolled(state);
}
BENCHMARK(BM_replay_scrolled)->Unit(benchmark::kMillisecond);

void BM_full_redraw_over_pdf(benchmark::State& state)
{
    if (!page().loaded) {
        state.SkipWithError("the page did not load");
        return;
    }
    // The first redraw scales the page for the view and keeps it; every
    // later one, as a user's pans and zooms back, draws what is kept.
    planview_redraw(1, 0);
    for (auto _ : state)
        planview_redraw(1, 0);
}
BENCHMARK(BM_full_redraw_over_pdf)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_replay_redraw_over_pdf(benchmark::State& state)
{
    if (!page().loaded) {
        state.SkipWithError("the page did not load");
        return;
    }
    planview_redraw(1, 0);
    for (auto _ : state)
        planview_redraw(0, 0);
}
BENCHMARK(BM_replay_redraw_over_pdf)->Unit(benchmark::kMillisecond);

void BM_replay_scrolled_over_pdf(benchmark::State& state)
{
    if (!page().loaded) {
        state.SkipWithError("the page did not load");
        return;
    }
    replay_scrolled(state);
}
BENCHMARK(BM_replay_scrolled_over_pdf)->Unit(benchmark::kMillisecond);


}  // namespace

BENCHMARK_MAIN();
