// Timing of the GDI raster path on a 1920 x 1080 memory bitmap: the plan
// view's background rectangle (what an empty redraw costs), thin, styled
// and wide lines, filled polygons like roof outlines, hatched fills,
// ellipses, inverting rubber lines and runs of text, upright and turned.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gdi.h"
#include "platform/gdi/surface.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

// A memory DC on a screen-compatible bitmap, with a pen and a brush.
struct Canvas {
    HDC screen = nullptr;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old_bitmap = nullptr;

    Canvas()
    {
        screen = gdi_create_screen_dc();
        dc = CreateCompatibleDC(screen);
        bitmap = CreateCompatibleBitmap(screen, kWidth + 1, kHeight + 1);
        old_bitmap = SelectObject(dc, bitmap);
    }
    ~Canvas()
    {
        SelectObject(dc, old_bitmap);
        DeleteObject(bitmap);
        DeleteDC(dc);
        gdi_release_window_dc(screen);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
};

// Selects a pen and a brush for the life of the object.
struct Tools {
    HDC dc;
    HPEN pen;
    HBRUSH brush;
    HGDIOBJ old_pen, old_brush;
    Tools(HDC d, HPEN p, HBRUSH b) : dc(d), pen(p), brush(b)
    {
        old_pen = SelectObject(dc, pen);
        old_brush = SelectObject(dc, brush);
    }
    ~Tools()
    {
        SelectObject(dc, old_pen);
        SelectObject(dc, old_brush);
        DeleteObject(pen);
        DeleteObject(brush);
    }
    Tools(const Tools&) = delete;
    Tools& operator=(const Tools&) = delete;
};

// The plan view's background: the whole view in one rectangle drawn with
// a pen and a brush of the background colour.
void BM_GdiBackgroundRectangle(benchmark::State& state)
{
    Canvas c;
    Tools t(c.dc, CreatePen(PS_SOLID, 1, RGB(255, 255, 240)), CreateSolidBrush(RGB(255, 255, 240)));
    for (auto _ : state)
        Rectangle(c.dc, 0, 0, kWidth + 1, kHeight + 1);
}
BENCHMARK(BM_GdiBackgroundRectangle)->Unit(benchmark::kMillisecond);

void BM_GdiHatchedRectangle(benchmark::State& state)
{
    Canvas c;
    Tools t(c.dc, CreatePen(PS_NULL, 1, 0), CreateHatchBrush(HS_DIAGCROSS, RGB(200, 0, 0)));
    SetBkMode(c.dc, static_cast<int>(state.range(0)));
    for (auto _ : state)
        Rectangle(c.dc, 0, 0, kWidth + 1, kHeight + 1);
}
BENCHMARK(BM_GdiHatchedRectangle)->Arg(OPAQUE)->Arg(TRANSPARENT)->Unit(benchmark::kMillisecond);

// 2000 lines across the bitmap in every direction, with a pen of the
// style and width given.
void lines(benchmark::State& state, int style, int width, int rop)
{
    Canvas c;
    Tools t(c.dc, CreatePen(style, width, RGB(0, 0, 128)), CreateSolidBrush(0));
    SetROP2(c.dc, rop);
    for (auto _ : state)
        for (int i = 0; i < 2000; ++i) {
            double a = i * 0.0031415;
            int cx = 100 + (i * 37) % (kWidth - 200), cy = 100 + (i * 53) % (kHeight - 200);
            MoveToEx(c.dc, cx, cy, nullptr);
            LineTo(c.dc, cx + static_cast<int>(std::lround(90 * std::cos(a))),
                   cy + static_cast<int>(std::lround(90 * std::sin(a))));
        }
}
void BM_GdiLinesThin(benchmark::State& state) { lines(state, PS_SOLID, 1, R2_COPYPEN); }
void BM_GdiLinesDotted(benchmark::State& state) { lines(state, PS_DOT, 1, R2_COPYPEN); }
void BM_GdiLinesWide(benchmark::State& state) { lines(state, PS_SOLID, 3, R2_COPYPEN); }
void BM_GdiLinesInverting(benchmark::State& state) { lines(state, PS_SOLID, 1, R2_NOTXORPEN); }
BENCHMARK(BM_GdiLinesThin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GdiLinesDotted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GdiLinesWide)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GdiLinesInverting)->Unit(benchmark::kMillisecond);

// 1000 filled 20-sided outlines, 40 pixels across, as a plan of roofs.
void BM_GdiPolygons(benchmark::State& state)
{
    Canvas c;
    Tools t(c.dc, CreatePen(PS_SOLID, 1, 0), CreateSolidBrush(RGB(180, 200, 220)));
    std::vector<POINT> ring(20);
    for (auto _ : state)
        for (int i = 0; i < 1000; ++i) {
            int cx = 30 + (i % 40) * 46, cy = 30 + (i / 40) * 42;
            for (int k = 0; k < 20; ++k) {
                double a = k * 2 * 3.14159265358979 / 20;
                ring[static_cast<std::size_t>(k)] = POINT{cx + static_cast<LONG>(std::lround(20 * std::cos(a))),
                                                         cy + static_cast<LONG>(std::lround(20 * std::sin(a)))};
            }
            Polygon(c.dc, ring.data(), 20);
        }
}
BENCHMARK(BM_GdiPolygons)->Unit(benchmark::kMillisecond);

void BM_GdiEllipses(benchmark::State& state)
{
    Canvas c;
    Tools t(c.dc, CreatePen(PS_SOLID, static_cast<int>(state.range(0)), 0), CreateSolidBrush(RGB(0, 160, 0)));
    for (auto _ : state)
        for (int i = 0; i < 200; ++i) {
            int x = (i * 97) % (kWidth - 120), y = (i * 61) % (kHeight - 90);
            Ellipse(c.dc, x, y, x + 120, y + 90);
        }
}
BENCHMARK(BM_GdiEllipses)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

// 1000 labels in a plan's font, upright or turned by 30 degrees.
void BM_GdiText(benchmark::State& state)
{
    Canvas c;
    HFONT font = CreateFontA(-13, 0, static_cast<int>(state.range(0)), 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0,
                             0, "Arial");
    HGDIOBJ old = SelectObject(c.dc, font);
    SetBkMode(c.dc, TRANSPARENT);
    const char* label = "Ridge 12 ft 6 in";
    for (auto _ : state)
        for (int i = 0; i < 1000; ++i)
            TextOutA(c.dc, 40 + (i % 20) * 90, 40 + (i / 20) * 20, label, static_cast<int>(std::strlen(label)));
    SelectObject(c.dc, old);
    DeleteObject(font);
}
BENCHMARK(BM_GdiText)->Arg(0)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
