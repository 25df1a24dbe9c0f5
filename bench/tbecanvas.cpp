// Timing of the title block editor's canvas on size E with 500 borders and
// 300 headers, everything selected: a mouse move while a move is under way
// (state 6: every item drawn twice, with its handles) and a wheel step,
// each with the repaint of the whole back buffer that follows it.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "app/titleblock/tbecanvas.h"
#include "model/gdiobjects.h"
#include "output/titleblock/titleblock.h"
#include "platform/user.h"

namespace {

HWND bench_canvas()
{
    static HWND canvas = [] {
        TBE_SETTINGS& s = tbe_settings();
        s = TBE_SETTINGS{};
        s.tbe_plotsize = 4;
        tbe_list_free();
        for (int i = 0; i < 500; ++i) {
            const double x = 500 + (i % 50) * 850.0, y = 500 + (i / 50) * 3300.0;
            tbe_add_border(x, y, x + 700, y + 3000).selection = TBE_SEL_BORDER;
        }
        for (int i = 0; i < 300; ++i) {
            HDR_REC r;
            std::snprintf(r.name, sizeof r.name, "HEADER %d", i);
            r.name_x[4] = 1000 + (i % 20) * 2100;
            r.name_y[4] = 1000 + (i / 20) * 2100;
            r.value_x[4] = r.name_x[4];
            r.value_y[4] = r.name_y[4] + 500;
            tbe_add_headerrec(i + 4, r);
        }
        for (TBE_NODE& n : tbe_list())
            if (n.kind == TBE_HEADER)
                n.selection = TBE_SEL_NAME | TBE_SEL_VALUE;
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "BENCH:TBEPARENT";
        RegisterClassA(&wc);
        HWND parent = CreateWindowExA(0, "BENCH:TBEPARENT", "", WS_POPUP, 0, 0, 1300, 1000, nullptr, nullptr,
                                      nullptr, nullptr);
        return tbe_create_canvas(parent, RECT{0, 0, 1200, 900});
    }();
    return canvas;
}

void BM_tbe_move_offset(benchmark::State& state)
{
    HWND canvas = bench_canvas();
    tbe_set_dragflags();
    TBE_CANVAS& c = tbe_canvas();
    c.sx = c.ex = 20000;
    c.sy = c.ey = 15000;
    tbe_set_state(TBE_MOVESECOND);
    int i = 0;
    for (auto _ : state) {
        const int x = 300 + (i * 7) % 500, y = 200 + (i * 5) % 400;
        SendMessageA(canvas, WM_MOUSEMOVE, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
        ++i;
    }
    tbe_reset_state();
}
BENCHMARK(BM_tbe_move_offset)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_tbe_wheel_step(benchmark::State& state)
{
    bench_canvas();
    tbe_reset_state();
    TBE_CANVAS& c = tbe_canvas();
    int i = 0;
    for (auto _ : state) {
        // in and out again between 100 and 90 percent about the middle
        tbe_wheelzoom(i % 2 == 0 ? WHEEL_DELTA : -WHEEL_DELTA, c.width / 2, c.height / 2);
        ++i;
    }
}
BENCHMARK(BM_tbe_wheel_step)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

BENCHMARK_MAIN();
