// PolyPolyline: several open polylines in one call, each drawn as Polyline
// draws it alone (two-point ones as MoveToEx and LineTo draw the line),
// whatever the pen, raster operation, clip or excluded parts of the DC. The
// lines one by one are drawn by the pixel rules' reference
// (gdi_raster_reference.cpp), so a fault shared by LineTo shows too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/surface.h"
#include "tests/platform/gdi_fixture.h"
#include "tests/platform/gdi_raster_reference.h"

namespace {

constexpr int W = 80, H = 60;

// Two window DCs on two copies of one noisy surface, set up alike: one
// draws the polylines in one call, the other line by line.
struct TwoDcs {
    std::shared_ptr<gdi::Surface> one_surface, each_surface;
    HDC one = nullptr, each = nullptr;

    TwoDcs(std::uint32_t seed, POINT origin, RECT clip, const std::vector<RECT>& excluded)
    {
        one_surface = std::make_shared<gdi::Surface>(W, H);
        std::uint32_t v = seed;
        for (auto& px : one_surface->pixels) {
            v = v * 1103515245u + 12345u;
            px = (v >> 8) & 0xFFFFFF;
        }
        each_surface = std::make_shared<gdi::Surface>(*one_surface);
        one = gdi_create_window_dc(one_surface, origin, clip);
        each = gdi_create_window_dc(each_surface, origin, clip);
        for (const RECT& r : excluded) {
            gdi_exclude_window_dc_rect(one, r);
            gdi_exclude_window_dc_rect(each, r);
        }
    }
    ~TwoDcs()
    {
        for (HDC dc : {one, each}) {
            SelectObject(dc, GetStockObject(BLACK_PEN));
            gdi_release_window_dc(dc);
        }
    }
    int differing() const
    {
        int n = 0;
        for (std::size_t i = 0; i < one_surface->pixels.size(); ++i)
            n += one_surface->pixels[i] != each_surface->pixels[i];
        return n;
    }
};

TEST(PolyPolyline, DrawsEachPolylineAsItsOwnCallsWould)
{
    gdi::set_font_engine(gdi::FontEngineKind::Builtin);
    std::mt19937 rng(50);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // Ends well past the surface and the clip on every side.
    auto point = [&] { return POINT{uniform(-30, W + 30), uniform(-30, H + 30)}; };
    static const int styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME};
    static const int rops[] = {R2_COPYPEN, R2_COPYPEN, R2_NOT, R2_XORPEN, R2_MERGEPEN, R2_NOP};
    for (int trial = 0; trial < 600; ++trial) {
        const int style = styles[uniform(0, 5)];
        const int width = uniform(0, 3) == 0 ? uniform(2, 6) : uniform(0, 1);
        const int rop = rops[uniform(0, 5)];
        const int bk_mode = uniform(0, 1) ? OPAQUE : TRANSPARENT;
        std::vector<RECT> excluded;
        if (trial % 3 == 0)
            excluded.push_back(RECT{uniform(0, W / 2), uniform(0, H / 2), uniform(W / 2, W), uniform(H / 2, H)});
        TwoDcs dcs(static_cast<std::uint32_t>(trial), POINT{uniform(-8, 8), uniform(-8, 8)},
                   RECT{uniform(0, 10), uniform(0, 10), uniform(W - 10, W), uniform(H - 10, H)}, excluded);
        HPEN pen = CreatePen(style, width, RGB(uniform(0, 255), uniform(0, 255), uniform(0, 255)));
        for (HDC dc : {dcs.one, dcs.each}) {
            SelectObject(dc, pen);
            SetROP2(dc, rop);
            SetBkMode(dc, bk_mode);
            SetBkColor(dc, RGB(1, 2, 3));
            MoveToEx(dc, 7, 9, nullptr);
        }
        // Mostly two-point polylines, some of which overlap, now and then a longer one.
        std::vector<POINT> points;
        std::vector<DWORD> counts;
        for (int n = uniform(1, 12); n > 0; --n) {
            counts.push_back(uniform(0, 5) == 0 ? static_cast<DWORD>(uniform(3, 5)) : 2u);
            for (DWORD k = 0; k < counts.back(); ++k)
                points.push_back(k > 0 && uniform(0, 3) == 0 ? points.back() : point());
        }
        ASSERT_TRUE(PolyPolyline(dcs.one, points.data(), counts.data(), static_cast<DWORD>(counts.size())));
        const POINT* p = points.data();
        for (DWORD count : counts) {
            if (count == 2) {
                MoveToEx(dcs.each, p[0].x, p[0].y, nullptr);
                raster_reference::LineTo(dcs.each, p[1].x, p[1].y);
            } else {
                raster_reference::Polyline(dcs.each, p, static_cast<int>(count));
            }
            p += count;
        }
        std::string what = "trial " + std::to_string(trial) + ": style " + std::to_string(style) + " width " +
                           std::to_string(width) + " rop " + std::to_string(rop);
        EXPECT_EQ(dcs.differing(), 0) << what;
        // The current position is neither used nor moved.
        POINT pos{};
        GetCurrentPositionEx(dcs.one, &pos);
        EXPECT_EQ(pos.x, 7) << what;
        EXPECT_EQ(pos.y, 9) << what;
        SelectObject(dcs.one, GetStockObject(BLACK_PEN));
        SelectObject(dcs.each, GetStockObject(BLACK_PEN));
        DeleteObject(pen);
    }
}

// Fans of lines from one point to every point of squares around it (every
// direction and slope up to 1:25, odd and even lengths 0 to 25), drawn in
// one call and by the reference line by line: with each raster operation,
// solid, styled and wide pens, the whole surface, a clip cutting the fan
// and a part left out.
TEST(PolyPolyline, EveryDirectionAndSlopeMatchesThePixelRules)
{
    gdi::set_font_engine(gdi::FontEngineKind::Builtin);
    std::vector<POINT> points;
    std::vector<DWORD> counts;
    const POINT centre{37, 32};  // logical: the origin below puts it at (40, 30)
    for (int r : {0, 1, 2, 3, 4, 6, 7, 12, 24, 25}) {
        for (int x = -r; x <= r; ++x)
            for (int y = -r; y <= r; ++y)
                if (std::max(std::abs(x), std::abs(y)) == r) {
                    points.push_back(centre);
                    points.push_back(POINT{centre.x + x, centre.y + y});
                    counts.push_back(2);
                }
    }
    struct Pen {
        int style, width;
    };
    const Pen pens[] = {{PS_SOLID, 1}, {PS_SOLID, 0}, {PS_DASHDOT, 1}, {PS_SOLID, 3}};
    struct Limits {
        RECT clip;
        std::vector<RECT> excluded;
        const char* what;
    };
    const Limits limits[] = {
        {RECT{0, 0, W, H}, {}, "whole surface"},
        {RECT{22, 12, 61, 47}, {}, "clip cutting the fan"},
        {RECT{0, 0, W, H}, {RECT{43, 20, 52, 33}}, "a part left out"},
    };
    for (const Pen& pen_kind : pens)
        for (int rop = R2_BLACK; rop <= R2_WHITE; ++rop)
            for (const Limits& lim : limits) {
                TwoDcs dcs(static_cast<std::uint32_t>(rop * 7 + pen_kind.width), POINT{3, -2}, lim.clip, lim.excluded);
                HPEN pen = CreatePen(pen_kind.style, pen_kind.width, RGB(200, 90, 30));
                for (HDC dc : {dcs.one, dcs.each}) {
                    SelectObject(dc, pen);
                    SetROP2(dc, rop);
                    SetBkMode(dc, OPAQUE);
                    SetBkColor(dc, RGB(1, 2, 3));
                }
                ASSERT_TRUE(PolyPolyline(dcs.one, points.data(), counts.data(), static_cast<DWORD>(counts.size())));
                for (std::size_t i = 0; i < points.size(); i += 2) {
                    MoveToEx(dcs.each, points[i].x, points[i].y, nullptr);
                    raster_reference::LineTo(dcs.each, points[i + 1].x, points[i + 1].y);
                }
                EXPECT_EQ(dcs.differing(), 0) << "style " << pen_kind.style << " width " << pen_kind.width << " rop "
                                              << rop << ", " << lim.what;
                SelectObject(dcs.one, GetStockObject(BLACK_PEN));
                SelectObject(dcs.each, GetStockObject(BLACK_PEN));
                DeleteObject(pen);
            }
}

using PolyPolylineSurface = GdiSurfaceTest;

TEST_F(PolyPolylineSurface, BadCountsDrawNothing)
{
    const POINT points[] = {{1, 1}, {30, 20}, {5, 40}, {40, 5}};
    struct Case {
        std::vector<DWORD> counts;
        const char* what;
    } cases[] = {
        {{}, "no polylines"},
        {{2, 1}, "a polyline of one point"},
        {{0, 2}, "a polyline of no points"},
    };
    for (const Case& c : cases) {
        auto before = pixels();
        EXPECT_FALSE(PolyPolyline(dc, points, c.counts.data(), static_cast<DWORD>(c.counts.size()))) << c.what;
        EXPECT_EQ(count_changed(before), 0) << c.what;
    }
    DWORD two[] = {2};
    EXPECT_FALSE(PolyPolyline(dc, nullptr, two, 1));
    EXPECT_FALSE(PolyPolyline(nullptr, points, two, 1));
}

TEST_F(PolyPolylineSurface, RecordedInAMetafileItPlaysBackAlike)
{
    const POINT points[] = {{2, 3}, {60, 40}, {5, 44}, {44, 2}, {10, 10}, {30, 10}, {30, 30}};
    const DWORD counts[] = {2, 2, 3};
    HPEN pen = CreatePen(PS_DOT, 1, RGB(200, 10, 10));
    auto draw = [&](HDC to) {
        HGDIOBJ old = SelectObject(to, pen);
        SetROP2(to, R2_XORPEN);
        PolyPolyline(to, points, counts, 3);
        SelectObject(to, old);
        SetROP2(to, R2_COPYPEN);
    };
    fill_noise();
    const auto start = pixels();
    draw(dc);
    const auto direct = pixels();
    ASSERT_NE(direct, start);

    HDC meta = CreateEnhMetaFileA(dc, nullptr, nullptr, nullptr);
    ASSERT_NE(meta, nullptr);
    draw(meta);
    HENHMETAFILE emf = CloseEnhMetaFile(meta);
    ASSERT_NE(emf, nullptr);
    surface->pixels = start;
    ASSERT_TRUE(PlayEnhMetaFile(dc, emf, nullptr));
    EXPECT_EQ(pixels(), direct);
    DeleteEnhMetaFile(emf);
    DeleteObject(pen);
}

}  // namespace
