// The span rasteriser against the pixel-by-pixel rules it replaced
// (gdi_raster_reference.cpp): random figures, pens of every style and
// width, brushes, raster operations, fill modes and text, drawn on window DCs
// with an origin, a clip and excluded rectangles, must touch exactly the same
// pixels with exactly the same values.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/surface.h"
#include "tests/platform/gdi_raster_reference.h"

namespace {

// Runs the same random drawing twice, once through the gdi calls and once through the
// raster_reference functions, and counts the surface pixels that end up different. Each trial
// builds two DCs over equal noise, gives both the same state, draws one figure with the same
// arguments on each, compares the whole surfaces and then releases everything. Each test gets a
// fresh fixture, so its generator starts from the same seed, but the generator state carries over
// from trial to trial. To replay a failing trial, run its test from trial 0 with the same standard
// library, and note that adding or reordering a random draw changes the trials after it.
constexpr int W = 90, H = 70;

// The two halves of one trial: span is drawn on by the gdi calls, ref by the reference. The
// surfaces stay reachable here because the comparison reads their pixels directly, not through the
// DCs.
struct Pair {
    std::shared_ptr<gdi::Surface> span_surface, ref_surface;
    HDC span = nullptr, ref = nullptr;
};

class RasterDifferentialTest : public ::testing::Test {
protected:
    // Chosen before a font is created, so the text trials draw with glyphs of this engine.
    void SetUp() override { gdi::set_font_engine(gdi::FontEngineKind::Builtin); }

    std::mt19937 rng{20261213};
    // Both ends are included. The sequence produced by the standard distribution may differ
    // between library implementations, so a trial number is only comparable within one of them.
    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    // Logical coordinates that may lie well outside the 90 by 70 surface, so figures get cut at
    // every side. The braces fix the order: x is drawn before y.
    POINT point() { return POINT{uniform(-25, W + 20), uniform(-25, H + 20)}; }

    // Two window DCs on two surfaces of the same noise, set up alike.
    Pair make_pair()
    {
        Pair p;
        p.span_surface = std::make_shared<gdi::Surface>(W, H);
        // One draw from the generator seeds a small recurrence that fills the surface. Varied old
        // values matter because many raster operations combine the new colour with the pixel
        // already there.
        std::uint32_t v = static_cast<std::uint32_t>(rng());
        for (auto& px : p.span_surface->pixels) {
            v = v * 1103515245u + 12345u;
            px = (v >> 8) & 0xFFFFFF;
        }
        // Copied only after the noise is written, so both sides start from the same pixels and a
        // later difference comes from the drawing.
        p.ref_surface = std::make_shared<gdi::Surface>(*p.span_surface);
        POINT origin{uniform(-10, 20), uniform(-10, 20)};
        // Left and top are at most 15, right is at least 75 and bottom at least 55, so the clip is
        // not empty and spans at least 60 by 40 pixels.
        RECT clip{uniform(0, 15), uniform(0, 15), uniform(W - 15, W), uniform(H - 15, H)};
        p.span = gdi_create_window_dc(p.span_surface, origin, clip);
        p.ref = gdi_create_window_dc(p.ref_surface, origin, clip);
        // Up to two rectangles are excluded, the same on both DCs. They may overlap each other and
        // may reach past the surface, for example from column 85 to 115.
        for (int n = uniform(0, 2); n > 0; --n) {
            int l = uniform(0, W - 5), t = uniform(0, H - 5);
            RECT part{l, t, l + uniform(1, 30), t + uniform(1, 25)};
            gdi_exclude_window_dc_rect(p.span, part);
            gdi_exclude_window_dc_rect(p.ref, part);
        }
        return p;
    }

    // The same drawing state on both DCs; the objects made are returned
    // for deletion.
    std::vector<HGDIOBJ> set_state(const Pair& p, std::string& what)
    {
        static const int styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME};
        int style = styles[uniform(0, 6)];
        // About one pen in four is 2 to 9 wide; the others are 0 or 1. Width is drawn
        // independently of style, so dashed styles also meet large widths.
        int width = uniform(0, 3) == 0 ? uniform(2, 9) : uniform(0, 1);
        HPEN pen = CreatePen(style, width, RGB(uniform(0, 255), uniform(0, 255), uniform(0, 255)));
        HBRUSH brush;
        int kind = uniform(0, 2);
        if (kind == 0)
            brush = CreateSolidBrush(RGB(uniform(0, 255), uniform(0, 255), uniform(0, 255)));
        else if (kind == 1)
            brush = CreateHatchBrush(uniform(HS_HORIZONTAL, HS_DIAGCROSS), RGB(uniform(0, 255), 7, 9));
        else
            brush = reinterpret_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
        int rop = uniform(R2_BLACK, R2_WHITE);
        int bk_mode = uniform(0, 1) ? OPAQUE : TRANSPARENT;
        int fill_mode = uniform(0, 1) ? ALTERNATE : WINDING;
        POINT org{uniform(0, 7), uniform(0, 7)};
        // Both DCs select the same pen and brush handles, so an object may be deleted only after
        // it has been taken out of both.
        for (HDC dc : {p.span, p.ref}) {
            SelectObject(dc, pen);
            SelectObject(dc, brush);
            SetROP2(dc, rop);
            SetBkMode(dc, bk_mode);
            SetBkColor(dc, RGB(1, 2, 3));
            SetTextColor(dc, RGB(250, 40, 90));
            SetPolyFillMode(dc, fill_mode);
            SetBrushOrgEx(dc, org.x, org.y, nullptr);
        }
        what = "pen style " + std::to_string(style) + " width " + std::to_string(width) + ", brush kind " +
               std::to_string(kind) + ", rop " + std::to_string(rop) + ", bk mode " + std::to_string(bk_mode) +
               ", fill mode " + std::to_string(fill_mode);
        // The stock brush of kind 2 was not created here, so it is returned as null and release()
        // skips it.
        return {reinterpret_cast<HGDIOBJ>(pen), kind < 2 ? reinterpret_cast<HGDIOBJ>(brush) : nullptr};
    }

    void release(Pair& p, const std::vector<HGDIOBJ>& made)
    {
        // Stock objects replace the pen and brush in both DCs before the deletions below, since a
        // GDI object must not be deleted while a DC still has it selected.
        for (HDC dc : {p.span, p.ref}) {
            SelectObject(dc, GetStockObject(BLACK_PEN));
            SelectObject(dc, GetStockObject(WHITE_BRUSH));
            gdi_release_window_dc(dc);
        }
        for (HGDIOBJ o : made)
            if (o)
                DeleteObject(o);
    }

    // Draws one random figure of the kind given on both DCs and compares.
    void check(int figure, int trial)
    {
        Pair p = make_pair();
        std::string what;
        auto made = set_state(p, what);
        std::string name;
        // Figures 0 to 9 each name a shape call and any other number draws text. The trial number
        // only picks the text string and labels a failure.
        switch (figure) {
        case 0: {
            name = "LineTo";
            POINT a = point(), b = point();
            // Both current positions are set, because the reference LineTo reads its start from
            // its own DC.
            MoveToEx(p.span, a.x, a.y, nullptr);
            MoveToEx(p.ref, a.x, a.y, nullptr);
            LineTo(p.span, b.x, b.y);
            raster_reference::LineTo(p.ref, b.x, b.y);
            break;
        }
        case 1:
        case 2: {
            // Two points are enough for a polygon outline but leave no interior to fill, so that
            // edge case is covered as well.
            std::vector<POINT> pts(static_cast<std::size_t>(uniform(2, 9)));
            for (auto& q : pts)
                q = point();
            int n = static_cast<int>(pts.size());
            if (figure == 1) {
                name = "Polyline";
                Polyline(p.span, pts.data(), n);
                raster_reference::Polyline(p.ref, pts.data(), n);
            } else {
                name = "Polygon";
                Polygon(p.span, pts.data(), n);
                raster_reference::Polygon(p.ref, pts.data(), n);
            }
            break;
        }
        case 3: {
            name = "PolyPolygon";
            std::vector<POINT> pts;
            std::vector<INT> counts;
            // Each ring's size is pushed first and then drives the point loop, so the counts add
            // up to the number of points, as PolyPolygon requires.
            for (int r = uniform(1, 3); r > 0; --r) {
                counts.push_back(uniform(3, 6));
                for (int k = 0; k < counts.back(); ++k)
                    pts.push_back(point());
            }
            PolyPolygon(p.span, pts.data(), counts.data(), static_cast<int>(counts.size()));
            raster_reference::PolyPolygon(p.ref, pts.data(), counts.data(), static_cast<int>(counts.size()));
            break;
        }
        case 4:
        case 5: {
            POINT a = point(), b = point();
            // In about one case in four the corners are at most two pixels apart, which gives
            // empty, one-pixel-wide and reversed boxes that independent points would rarely hit.
            if (uniform(0, 3) == 0)
                b = POINT{a.x + uniform(-2, 2), a.y + uniform(-2, 2)};  // slivers
            if (figure == 4) {
                name = "Rectangle";
                Rectangle(p.span, a.x, a.y, b.x, b.y);
                raster_reference::Rectangle(p.ref, a.x, a.y, b.x, b.y);
            } else {
                name = "Ellipse";
                Ellipse(p.span, a.x, a.y, b.x, b.y);
                raster_reference::Ellipse(p.ref, a.x, a.y, b.x, b.y);
            }
            break;
        }
        case 6:
        case 7:
        case 8: {
            POINT a = point(), b = point(), s = point(), e = point();
            if (uniform(0, 4) == 0)
                e = s;  // the whole ellipse
            if (figure == 6) {
                name = "Arc";
                Arc(p.span, a.x, a.y, b.x, b.y, s.x, s.y, e.x, e.y);
                raster_reference::Arc(p.ref, a.x, a.y, b.x, b.y, s.x, s.y, e.x, e.y);
            } else if (figure == 7) {
                name = "Chord";
                Chord(p.span, a.x, a.y, b.x, b.y, s.x, s.y, e.x, e.y);
                raster_reference::Chord(p.ref, a.x, a.y, b.x, b.y, s.x, s.y, e.x, e.y);
            } else {
                name = "Pie";
                Pie(p.span, a.x, a.y, b.x, b.y, s.x, s.y, e.x, e.y);
                raster_reference::Pie(p.ref, a.x, a.y, b.x, b.y, s.x, s.y, e.x, e.y);
            }
            break;
        }
        case 9: {
            name = "FillRect";
            POINT a = point(), b = point();
            RECT r{a.x, a.y, b.x, b.y};
            // The handle read from the span DC is also the one selected in the reference DC, so
            // both fills use the same brush.
            HBRUSH brush = reinterpret_cast<HBRUSH>(GetCurrentObject(p.span, OBJ_BRUSH));
            FillRect(p.span, &r, brush);
            raster_reference::FillRect(p.ref, &r, brush);
            break;
        }
        default: {
            // Three of the eight entries are unrotated and three are right angles, which the
            // reference computes with exact sines and cosines. The last two, 30 and 135 degrees,
            // take the general path.
            static const int angles[] = {0, 0, 0, 900, 1800, 2700, 300, 1350};
            int esc = angles[uniform(0, 7)];
            HFONT font = CreateFontA(-uniform(6, 20), 0, esc, 0, uniform(0, 1) ? FW_BOLD : FW_NORMAL, 0,
                                     uniform(0, 3) == 0, uniform(0, 3) == 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
            // Added to the list so that release() deletes the font together with the pen and
            // brush.
            made.push_back(reinterpret_cast<HGDIOBJ>(font));
            static const UINT aligns[] = {TA_LEFT | TA_TOP, TA_CENTER | TA_BASELINE, TA_RIGHT | TA_BOTTOM};
            UINT align = aligns[uniform(0, 2)];
            for (HDC dc : {p.span, p.ref}) {
                SelectObject(dc, font);
                SetTextAlign(dc, align);
            }
            const std::string text = trial % 2 ? "Ridge 12' 6\" gjy" : "Wq,;";
            POINT a = point();
            UINT options = 0;
            // Left can exceed right and top can exceed bottom, so some clip rectangles are empty.
            // The rectangle is passed in each trial but only limits the text when ETO_CLIPPED is
            // set.
            RECT r{uniform(-5, 40), uniform(-5, 30), uniform(20, W + 5), uniform(20, H + 5)};
            if (uniform(0, 2) == 0)
                options = ETO_CLIPPED;
            name = "ExtTextOutA escapement " + std::to_string(esc);
            ExtTextOutA(p.span, a.x, a.y, options, &r, text.data(), static_cast<UINT>(text.size()), nullptr);
            raster_reference::ExtTextOutA(p.ref, a.x, a.y, options, &r, text.data(), static_cast<UINT>(text.size()),
                                          nullptr);
            // release() swaps out only the pen and brush, so the font has to leave both DCs here
            // before it is deleted.
            for (HDC dc : {p.span, p.ref})
                SelectObject(dc, GetStockObject(SYSTEM_FONT));
            break;
        }
        }
        // The whole surface is compared, not just the clip, so a stray write outside the clip or
        // inside an excluded rectangle also counts. The index is turned back into a position for
        // the message: 185 is column 5 of row 2, as 185 = 2 * 90 + 5.
        int differ = 0, first = -1;
        for (std::size_t i = 0; i < p.span_surface->pixels.size(); ++i)
            if (p.span_surface->pixels[i] != p.ref_surface->pixels[i]) {
                if (first < 0)
                    first = static_cast<int>(i);
                ++differ;
            }
        // A failed expectation does not leave the function, so release() below still runs and the
        // later trials continue.
        EXPECT_EQ(differ, 0) << name << " trial " << trial << " (" << what << "): first at (" << first % W << ", "
                             << first / W << ")";
        release(p, made);
    }
};

TEST_F(RasterDifferentialTest, LinesAndPolylinesMatchThePixelRules)
{
    // Even trials draw a LineTo and odd ones a Polyline, 750 of each.
    for (int trial = 0; trial < 1500; ++trial)
        check(trial % 2, trial);
}

TEST_F(RasterDifferentialTest, PolygonsAndRectanglesMatchThePixelRules)
{
    // Polygon, PolyPolygon and Rectangle take turns, 500 trials each.
    for (int trial = 0; trial < 1500; ++trial)
        check(trial % 3 == 0 ? 2 : trial % 3 == 1 ? 3 : 4, trial);
}

TEST_F(RasterDifferentialTest, EllipsesArcsChordsAndPiesMatchThePixelRules)
{
    // Figures 5 to 8 take turns, 300 trials each: Ellipse, Arc, Chord and Pie.
    for (int trial = 0; trial < 1200; ++trial)
        check(5 + trial % 4, trial);
}

TEST_F(RasterDifferentialTest, RectangleFillsMatchThePixelRules)
{
    for (int trial = 0; trial < 500; ++trial)
        check(9, trial);
}

TEST_F(RasterDifferentialTest, TextRunsMatchThePixelRules)
{
    // 10 reaches the default case of check(), and odd and even trials get different strings.
    for (int trial = 0; trial < 800; ++trial)
        check(10, trial);
}

}  // namespace
