// Timing of one quote page drawn on the editor's canvas with a project of
// 999 sections open (each a 12 x 12 ft hip in a grid of 40 x 25): a page
// holding a 2D view, a 3D view and a multi object with a report, as a
// roofer's standard quote does. Each drawing rebuilds the whole coverage,
// the 3D scene and the report, as the canvas does after a change that
// touches every section (bench/editcycle.cpp times the page after a change
// of one).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/viewing/plandrawing.h"
#include "planview/hooks/quotestate.h"
#include "planview/draw/viewmap.h"
#include "bench/quote_page.h"
#include "bench/temp_project.h"
#include "estimating/quote/quote.h"
#include "estimating/quote/quoterender.h"
#include "estimating/sectlist.h"
#include "geometry/view3d.h"
#include "model/gdiobjects.h"
#include "model/points.h"
#include "model/storehooks.h"
#include "output/quote/quoteeditor.h"
#include "platform/gdi.h"
#include "platform/user.h"
#include "platform/gdi/surface.h"

namespace {

constexpr double kCorner = 30000.0;

struct QuoteProject {
    TempProject files{kCorner};
    HBITMAP bitmap = nullptr;
    HDC dc = nullptr;

    QuoteProject()
    {
        const double u = world_units_per_foot();
        const double slope = std::atan(0.5) * 57.29577951308232;
        for (int i = 0; i < 999; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "H%04d", i);
            if (create_section(name, SK_REGULAR) != 1)
                std::abort();
            place_newsect(0, nullptr);
            const double x0 = kCorner - u * (2 + 16.0 * (i % 40)), y0 = kCorner - u * (2 + 16.0 * (i / 40));
            const double xs[4] = {x0, x0 - 12 * u, x0 - 12 * u, x0};
            const double ys[4] = {y0, y0, y0 - 12 * u, y0 - 12 * u};
            int outline = -1, low = -1;
            for (int k = 0; k < 4; ++k) {
                outline = add_pnt(PL_OUTLINE, xs[k], ys[k], 0, -1, 0, 0, 1, outline, -1);
                low = add_pnt(PL_LOWAREA, xs[k], ys[k], 0, slope, 0, 0, 1, low, -1);
            }
        }
        start_sec(0, 0);
        create_fonts();
        create_linepens();
        create_colorbrushes();
        create_palette_brushes();
        install_coverage_rebuild();
        install_coverage_drawing();

        quote_standard_page();

        HDC screen = gdi_create_screen_dc();
        bitmap = CreateCompatibleBitmap(screen, 960, 1200);
        dc = CreateCompatibleDC(screen);
        SelectObject(dc, bitmap);
    }
    ~QuoteProject()
    {
        DeleteDC(dc);
        DeleteObject(bitmap);
        free_view3d_sections();
    }
};

// One project for both benchmarks: a second one would find the first's
// sections in the section list and could not create its own.
QuoteProject& quote_project()
{
    static QuoteProject p;
    return p;
}

void BM_quote_canvas_page(benchmark::State& state)
{
    QuoteProject& p = quote_project();
    for (auto _ : state) {
        project_flags().planes_dirty = 1;
        draw_quote_page(nullptr, p.dc, 1);
    }
}
BENCHMARK(BM_quote_canvas_page)->Unit(benchmark::kMillisecond)->Iterations(3);

// The editor's canvas moving the 2D view over the page: each mouse move
// erases and redraws the rubber band only, whatever the project holds.
void BM_quote_canvas_move(benchmark::State& state)
{
    quote_project();
    static const QUOTE_LIST page = quote_current_page();
    static HWND canvas = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "BENCH:QUOTEPARENT";
        RegisterClassA(&wc);
        HWND parent = CreateWindowExA(0, "BENCH:QUOTEPARENT", "", WS_POPUP, 0, 0, 980, 1220, nullptr, nullptr,
                                      nullptr, nullptr);
        HWND c = create_quote_canvas(parent);
        MoveWindow(c, 0, 0, 960, 1200, TRUE);
        return c;
    }();
    // The canvas starts its page afresh: the bench page goes on it again.
    static bool placed = false;
    if (!placed) {
        quote_current_page() = page;
        placed = true;
    }
    SendMessageA(canvas, WM_COMMAND, QUOTE_CMD_MOVE, 0);
    if (quote_drag_state() != QUOTE_DRAG_MOVE)
        state.SkipWithError("the view is not being moved");
    int i = 0;
    for (auto _ : state) {
        int x = 40 + (i * 7) % 400, y = 400 + (i * 5) % 300;
        SendMessageA(canvas, WM_MOUSEMOVE, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
        ++i;
    }
    quote_cancel_drag();
}
BENCHMARK(BM_quote_canvas_move)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
