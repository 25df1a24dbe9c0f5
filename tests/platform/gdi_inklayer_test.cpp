// Drawing limited to an area and kept ink taken again inside areas: a
// drawing limited to an area writes inside it exactly the pixels the whole
// drawing writes there (lines thin, styled and wide, figures and dashed
// curves, text written and text ink, on a window DC with an origin and a
// clip) and nothing outside; ink taken again inside the areas where a
// second drawing differs from the first stands for the second drawing over
// any picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/inklayer.h"
#include "platform/gdi/surface.h"
#include "platform/gdi/textink.h"

namespace {

constexpr int W = 200, H = 150;

class InkLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        gdi::set_font_engine(gdi::FontEngineKind::Builtin);
        surface_ = std::make_shared<gdi::Surface>(W, H);
        dc_ = gdi_create_window_dc(surface_, POINT{6, 4}, RECT{2, 1, W - 3, H - 2});
        thin_ = CreatePen(PS_SOLID, 1, RGB(200, 0, 0));
        dashed_ = CreatePen(PS_DASH, 1, RGB(0, 0, 200));
        wide_ = CreatePen(PS_SOLID, 4, RGB(0, 150, 0));
        odd_ = CreatePen(PS_SOLID, 3, RGB(90, 90, 0));
        LOGFONTA lf{};
        lf.lfHeight = 14;
        lf.lfEscapement = lf.lfOrientation = 300;
        font_ = CreateFontIndirectA(&lf);
    }
    void TearDown() override
    {
        SelectObject(dc_, GetStockObject(BLACK_PEN));
        SelectObject(dc_, GetStockObject(SYSTEM_FONT));
        for (HPEN pen : {thin_, dashed_, wide_, odd_})
            DeleteObject(pen);
        DeleteObject(font_);
        gdi_release_window_dc(dc_);
    }
    // A picture below, different for each k.
    void below(int k)
    {
        std::uint32_t v = 777u + 31u * static_cast<std::uint32_t>(k);
        for (auto& p : surface_->pixels) {
            v = v * 1103515245u + 12345u;
            p = (v >> 8) & 0xFFFFFF;
        }
    }
    // Figures in every way a plan draws them, across the whole DC and
    // beyond its edges; `variant` adds its own figures inside `part`
    // (logical units) in the middle of the drawing.
    void draw(int variant, const RECT& part = RECT{0, 0, 0, 0})
    {
        HDC dc = dc_;
        HGDIOBJ own_pen = GetCurrentObject(dc, OBJ_PEN);
        SetBkMode(dc, TRANSPARENT);
        HGDIOBJ own_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        SelectObject(dc, thin_);
        const POINT lines[] = {{-20, 3}, {230, 140}, {5, 150}, {190, -10}, {30, 30}, {31, 120}, {0, 70}, {199, 71}};
        const DWORD twos[] = {2, 2, 2, 2};
        PolyPolyline(dc, lines, twos, 4);
        SelectObject(dc, dashed_);
        MoveToEx(dc, 10, 140, nullptr);
        LineTo(dc, 180, 8);
        LineTo(dc, 150, 130);
        SelectObject(dc, wide_);
        MoveToEx(dc, 20, 20, nullptr);
        LineTo(dc, 170, 100);
        if (variant > 0) {
            const int w = part.right - part.left, h = part.bottom - part.top;
            SelectObject(dc, variant == 1 ? odd_ : thin_);
            // A wide pen reaches two pixels beyond the line's ends.
            MoveToEx(dc, part.left + w / 4, part.top + 3, nullptr);
            LineTo(dc, part.right - 4, part.bottom - 4 - (variant == 2 ? h / 3 : 0));
            Ellipse(dc, part.left + 2, part.top + 2, part.left + 2 + w / 2, part.top + 2 + h / 2);
            SetTextColor(dc, RGB(0, 0, 90 * variant));
            TextOutA(dc, part.left + 1, part.top + h / 2, variant == 1 ? "Ab" : "Xy", 2);
        }
        SelectObject(dc, odd_);
        Arc(dc, 40, 30, 160, 140, 170, 90, 40, 20);
        // Dashed curves: their dashes counted along the whole curve, also
        // where it runs beyond the DC's clip.
        SelectObject(dc, dashed_);
        Arc(dc, -30, 15, 120, 165, 130, 20, -40, 90);
        Ellipse(dc, 120, -20, 215, 60);
        SelectObject(dc, thin_);
        Ellipse(dc, 96, 60, 101, 65);
        SelectObject(dc, font_);
        SetTextColor(dc, RGB(120, 0, 120));
        TextOutA(dc, 60, 90, "12'6\"", 5);
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
        if (auto ink = gdi_text_ink(dc, "S7 label", 8))
            gdi_text_ink_out_in(dc, 110, 40, *ink, RGB(0, 0, 160), TRANSPARENT);
        SelectObject(dc, own_pen);
        SelectObject(dc, own_brush);
    }
    std::shared_ptr<gdi::Surface> surface_;
    HDC dc_ = nullptr;
    HPEN thin_ = nullptr, dashed_ = nullptr, wide_ = nullptr, odd_ = nullptr;
    HFONT font_ = nullptr;
};

bool inside(int x, int y, const RECT& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

TEST_F(InkLayer, DrawingWithinAnAreaWritesThereWhatTheWholeDrawingWrites)
{
    below(0);
    const std::vector<std::uint32_t> was = surface_->pixels;
    draw(1, RECT{100, 90, 160, 130});
    const std::vector<std::uint32_t> whole = surface_->pixels;
    RECT clip_before{};
    GetClipBox(dc_, &clip_before);
    // Areas in logical units (the DC's origin is (6, 4)): inside, across
    // the clip's edges, a pixel, none, and the whole surface.
    const RECT areas[] = {{30, 20, 90, 70},    {-10, -10, 40, 30}, {150, 100, 260, 200}, {64, 64, 65, 65},
                          {70, 70, 70, 90},    {-6, -4, W, H},     {97, 58, 103, 66},    {0, 85, 190, 95}};
    for (const RECT& area : areas) {
        const std::string what = std::to_string(area.left) + "," + std::to_string(area.top) + "," +
                                 std::to_string(area.right) + "," + std::to_string(area.bottom);
        below(0);
        gdi_draw_within(dc_, area, [&] { draw(1, RECT{100, 90, 160, 130}); });
        RECT clip_after{};
        GetClipBox(dc_, &clip_after);
        EXPECT_TRUE(clip_before.left == clip_after.left && clip_before.top == clip_after.top &&
                    clip_before.right == clip_after.right && clip_before.bottom == clip_after.bottom)
            << what;
        int drawn = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * W + static_cast<std::size_t>(x);
                // The device pixel (x, y) is logical (x - 6, y - 4).
                const bool in = inside(x - 6, y - 4, area);
                ASSERT_EQ(surface_->pixels[i], in ? whole[i] : was[i]) << what << " at " << x << "," << y;
                drawn += in && whole[i] != was[i] ? 1 : 0;
            }
        if (area.right - area.left > 30 && area.bottom - area.top > 5) {
            EXPECT_GT(drawn, 0) << what;
        }
    }
}

TEST_F(InkLayer, InkTakenAgainInsideTheAreasThatDifferStandsForTheNewDrawing)
{
    const RECT part{100, 90, 160, 130}, edge{-6, 100, 20, 118};
    below(0);
    const std::shared_ptr<gdi::InkLayer> layer = gdi_take_ink_layer(dc_, [&] { draw(1, part); });
    ASSERT_TRUE(layer);
    // The second drawing differs inside `part` (other figures there) and at
    // the left edge (a line where the first drew nothing).
    auto second = [&] {
        draw(2, part);
        SelectObject(dc_, thin_);
        MoveToEx(dc_, -3, 104, nullptr);
        LineTo(dc_, 15, 112);
        SelectObject(dc_, GetStockObject(BLACK_PEN));
    };
    auto second_over = [&](int k) {
        below(k);
        second();
        return surface_->pixels;
    };
    below(1);
    ASSERT_TRUE(gdi_put_ink_layer_outside(dc_, *layer, {part, edge}));
    EXPECT_TRUE(gdi_retake_ink_layer_in(dc_, *layer, part, second));
    EXPECT_TRUE(gdi_retake_ink_layer_in(dc_, *layer, edge, second));
    const std::vector<std::uint32_t> repainted = surface_->pixels;
    const std::vector<std::uint32_t> want1 = second_over(1);
    for (std::size_t i = 0; i < want1.size(); ++i)
        if (want1[i] != repainted[i])
            ADD_FAILURE() << "at " << i % W << "," << i / W << " " << std::hex << repainted[i] << " " << want1[i];
    EXPECT_EQ(repainted, want1);
    for (int k = 2; k < 5; ++k) {
        const std::vector<std::uint32_t> want = second_over(k);
        below(k);
        ASSERT_TRUE(gdi_put_ink_layer(dc_, *layer));
        EXPECT_EQ(surface_->pixels, want) << k;
    }
    // Pixels that depend on those below are not kept.
    below(5);
    const bool sound = gdi_retake_ink_layer_in(dc_, *layer, part, [&] {
        SetROP2(dc_, R2_XORPEN);
        second();
        SetROP2(dc_, R2_COPYPEN);
    });
    EXPECT_FALSE(sound);
}

// Ink taken within an area (inside the DC, across its edges, none of it)
// stands for the drawing limited to the area over any picture, and the
// taking leaves the picture that drawing gives; a drawing that depends on
// the pixels below is not kept.
TEST_F(InkLayer, InkTakenWithinAnAreaStandsForTheDrawingLimitedToIt)
{
    const RECT part{100, 90, 160, 130};
    const RECT areas[] = {{30, 20, 90, 70}, {-10, -10, 120, 100}, {150, 100, 260, 200}, {70, 70, 70, 90}};
    for (const RECT& area : areas) {
        const std::string what = std::to_string(area.left) + "," + std::to_string(area.top);
        auto within_over = [&](int k) {
            below(k);
            gdi_draw_within(dc_, area, [&] { draw(1, part); });
            return surface_->pixels;
        };
        const std::vector<std::uint32_t> want0 = within_over(0);
        below(0);
        const std::shared_ptr<gdi::InkLayer> layer = gdi_take_ink_layer_in(dc_, area, [&] { draw(1, part); });
        ASSERT_TRUE(layer) << what;
        EXPECT_EQ(surface_->pixels, want0) << what;
        for (int k = 1; k < 4; ++k) {
            const std::vector<std::uint32_t> want = within_over(k);
            below(k);
            ASSERT_TRUE(gdi_put_ink_layer(dc_, *layer));
            EXPECT_EQ(surface_->pixels, want) << what << " over " << k;
        }
    }
    below(5);
    const auto xored = gdi_take_ink_layer_in(dc_, areas[1], [&] {
        SetROP2(dc_, R2_XORPEN);
        draw(1, part);
        SetROP2(dc_, R2_COPYPEN);
    });
    EXPECT_FALSE(xored);
}

// Ink taken whole, on surfaces whose rows are not all of whole groups of
// pixels and on one as large as a view, and taken again in the room the
// ink before left: it stands for
// the drawing over any picture, and the taking leaves the picture the
// drawing gives. A drawing that depends on the pixels below (a line drawn
// exclusive-or from the middle of a row on) is not kept, and leaves the
// picture the drawing gives all the same.
TEST_F(InkLayer, InkTakenWholeStandsForTheDrawingOverAnyPicture)
{
    for (const int width : {W, 203, 5, 1100}) {
        // (The widest as large as a view: over a megabyte of pixels.)
        const int height = width > 1000 ? 260 : 40;
        auto surface = std::make_shared<gdi::Surface>(width, height);
        HDC dc = gdi_create_window_dc(surface, POINT{1, 2}, RECT{0, 0, width, height});
        auto picture = [&](int k) {
            std::uint32_t v = 99u + 17u * static_cast<std::uint32_t>(k);
            for (auto& p : surface->pixels) {
                v = v * 1103515245u + 12345u;
                p = (v >> 8) & 0xFFFFFF;
            }
        };
        auto drawing = [&](bool exclusive) {
            HGDIOBJ own = SelectObject(dc, thin_);
            const POINT lines[] = {{-3, 0}, {width + 4, 30}, {0, 20}, {width - 1, 20}, {2, 37}, {2, 1}};
            const DWORD twos[] = {2, 2, 2};
            PolyPolyline(dc, lines, twos, 3);
            SetTextColor(dc, RGB(0, 90, 0));
            TextOutA(dc, 0, 8, "Hip 7", 5);
            if (exclusive) {
                SetROP2(dc, R2_XORPEN);
                MoveToEx(dc, width / 2 - 1, 33, nullptr);
                LineTo(dc, width + 9, 33);
                SetROP2(dc, R2_COPYPEN);
            }
            SelectObject(dc, own);
        };
        auto drawn_over = [&](int k, bool exclusive) {
            picture(k);
            drawing(exclusive);
            return surface->pixels;
        };
        for (int round = 0; round < 2; ++round) {
            picture(round);
            const std::shared_ptr<gdi::InkLayer> layer = gdi_take_ink_layer(dc, [&] { drawing(false); });
            ASSERT_TRUE(layer) << width;
            EXPECT_EQ(surface->pixels, drawn_over(round, false)) << width << " " << round;
            for (int k = 2; k < 4; ++k) {
                const std::vector<std::uint32_t> want = drawn_over(k, false);
                picture(k);
                ASSERT_TRUE(gdi_put_ink_layer(dc, *layer));
                EXPECT_EQ(surface->pixels, want) << width << " " << round << " " << k;
            }
        }
        picture(4);
        EXPECT_FALSE(gdi_take_ink_layer(dc, [&] { drawing(true); })) << width;
        const std::vector<std::uint32_t> taken = surface->pixels;
        EXPECT_EQ(taken, drawn_over(4, true)) << width;
        gdi_release_window_dc(dc);
    }
}

// What a drawing writes whatever lies below, found by drawing it over a
// picture and over the picture inverted: a pixel with one colour both
// times is ink, one left as it was both times is not; any other makes the
// drawing one that depends on what lies below (no ink).
struct TwiceDrawn {
    bool sound = true;
    std::vector<std::uint32_t> ink;  // the colour where written, else kNone
    static constexpr std::uint32_t kNone = 0xFF000000u;
};

// Drawn again with only the pixels of `inverted` (surface pixels) inverted,
// when given: a drawing limited to it.
TwiceDrawn drawn_twice(gdi::Surface& surface, const std::vector<std::uint32_t>& picture,
                       const std::function<void()>& draw, const RECT* inverted = nullptr)
{
    surface.pixels = picture;
    draw();
    const std::vector<std::uint32_t> once = surface.pixels;
    surface.pixels = picture;
    for (std::size_t i = 0; i < picture.size(); ++i) {
        const int x = static_cast<int>(i % static_cast<std::size_t>(surface.width));
        const int y = static_cast<int>(i / static_cast<std::size_t>(surface.width));
        if (!inverted || (x >= inverted->left && x < inverted->right && y >= inverted->top && y < inverted->bottom))
            surface.pixels[i] = picture[i] ^ 0xFFFFFFu;
    }
    draw();
    TwiceDrawn r;
    r.ink.assign(picture.size(), TwiceDrawn::kNone);
    for (std::size_t i = 0; i < picture.size(); ++i) {
        const std::uint32_t a = once[i], b = surface.pixels[i];
        if (a == b && a <= 0xFFFFFFu)
            r.ink[i] = a;
        else if (a != picture[i] || b != (picture[i] ^ 0xFFFFFFu))
            r.sound = false;
    }
    return r;
}

// The pixels a layer writes (kNone where it writes none), read from it
// written over two pictures that differ in every pixel.
std::vector<std::uint32_t> ink_of(HDC dc, gdi::Surface& surface, const gdi::InkLayer& layer)
{
    const std::size_t n = surface.pixels.size();
    std::vector<std::uint32_t> over[2];
    for (int k = 0; k < 2; ++k) {
        for (std::size_t i = 0; i < n; ++i)
            surface.pixels[i] = k == 0 ? 0x123456u + static_cast<std::uint32_t>(i) % 97u
                                       : (0x123456u + static_cast<std::uint32_t>(i) % 97u) ^ 0xFFFFFFu;
        EXPECT_TRUE(gdi_put_ink_layer(dc, layer));
        over[k] = surface.pixels;
    }
    std::vector<std::uint32_t> ink(n, TwiceDrawn::kNone);
    for (std::size_t i = 0; i < n; ++i)
        if (over[0][i] == over[1][i])
            ink[i] = over[0][i];
    return ink;
}

// Ink taken from a drawing run once over the picture is the ink of the
// drawing run over the picture and over its inverse, pixel for pixel, for
// drawings of every kind: lines, figures, fills, text, bitmaps, kept ink
// written again, drawing in the colour already there; drawings that read
// what lies below (exclusive-or pens, inverting, a blit from the surface
// itself, GetPixel) are not kept unless what they read is written over
// whatever lay below. The picture the taking leaves is the drawing's, and
// a drawing that reads nothing below is run once to be taken.
TEST_F(InkLayer, InkTakenInOneRunIsTheInkOfTheDrawingOverAPictureAndItsInverse)
{
    const COLORREF sky = RGB(10, 120, 230);
    HDC memory = CreateCompatibleDC(dc_);
    HBITMAP bitmap = CreateCompatibleBitmap(dc_, 24, 16);
    HGDIOBJ own_bitmap = SelectObject(memory, bitmap);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x)
            SetPixel(memory, x, y, RGB(x * 10, y * 15, (x * y) & 0xFF));
    // A 4 x 3 DIB, 24 bits, bottom-up (rows padded to 12 bytes).
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 4, 3, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    std::uint8_t dib[36];
    for (int i = 0; i < 36; ++i)
        dib[i] = static_cast<std::uint8_t>(i * 37);
    HBRUSH solid = CreateSolidBrush(RGB(0, 160, 80));
    HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(200, 0, 200));
    HBRUSH same = CreateSolidBrush(sky);
    HPEN same_pen = CreatePen(PS_SOLID, 1, sky);
    // Kept ink of some lines, written again inside other drawings.
    below(7);
    const std::shared_ptr<gdi::InkLayer> kept = gdi_take_ink_layer(dc_, [&] { draw(0); });
    ASSERT_TRUE(kept);

    auto lines = [&] { draw(1, RECT{100, 90, 160, 130}); };
    auto figures = [&] {
        SelectObject(dc_, solid);
        Rectangle(dc_, 10, 10, 60, 40);
        const POINT star[] = {{120, 10}, {150, 70}, {90, 30}, {160, 30}, {100, 70}};
        SetPolyFillMode(dc_, ALTERNATE);
        Polygon(dc_, star, 5);
        SelectObject(dc_, hatch);
        SetBkMode(dc_, TRANSPARENT);
        Ellipse(dc_, 20, 60, 90, 120);
        SetBkMode(dc_, OPAQUE);
        Pie(dc_, 100, 80, 170, 140, 170, 80, 100, 140);
        SelectObject(dc_, GetStockObject(WHITE_BRUSH));
        SetBkMode(dc_, TRANSPARENT);
    };
    auto fills = [&] {
        const RECT r{-10, 5, 70, 50}, f{80, 60, 150, 100};
        FillRect(dc_, &r, solid);
        FrameRect(dc_, &f, hatch);
        SelectObject(dc_, hatch);
        PatBlt(dc_, 30, 100, 60, 30, PATCOPY);
        PatBlt(dc_, 150, 10, 30, 30, BLACKNESS);
        PatBlt(dc_, 160, 50, 30, 30, WHITENESS);
        SelectObject(dc_, GetStockObject(WHITE_BRUSH));
    };
    auto text = [&] {
        SetBkMode(dc_, OPAQUE);
        SetBkColor(dc_, RGB(255, 255, 200));
        SetTextColor(dc_, RGB(90, 0, 0));
        TextOutA(dc_, 5, 5, "Ridge 14'3\"", 11);
        SelectObject(dc_, font_);
        SetBkMode(dc_, TRANSPARENT);
        TextOutA(dc_, 40, 120, "Valley", 6);
        SelectObject(dc_, GetStockObject(SYSTEM_FONT));
        if (auto ink = gdi_text_ink(dc_, "S12", 3))
            gdi_text_ink_out_in(dc_, 150, 100, *ink, RGB(0, 0, 160), TRANSPARENT);
    };
    auto bitmaps = [&] {
        BitBlt(dc_, 10, 10, 24, 16, memory, 0, 0, SRCCOPY);
        BitBlt(dc_, 185, 120, 24, 16, memory, 0, 0, NOTSRCCOPY);
        StretchBlt(dc_, 50, 40, 60, 30, memory, 2, 2, 20, 12, SRCCOPY);
        StretchDIBits(dc_, 120, 20, 16, 9, 0, 0, 4, 3, dib, &info, DIB_RGB_COLORS, SRCCOPY);
    };
    // The picture below is all `sky`: drawn in the same colour, the pixels
    // do not change, and are written all the same.
    auto sky_over_sky = [&] {
        SelectObject(dc_, same);
        SelectObject(dc_, same_pen);
        Rectangle(dc_, 20, 20, 120, 80);
        MoveToEx(dc_, 0, 100, nullptr);
        LineTo(dc_, 190, 130);
        SetTextColor(dc_, sky);
        TextOutA(dc_, 130, 10, "Eave", 4);
        SelectObject(dc_, GetStockObject(WHITE_BRUSH));
        SelectObject(dc_, GetStockObject(BLACK_PEN));
    };
    auto kept_ink = [&] {
        SelectObject(dc_, solid);
        Rectangle(dc_, 60, 60, 140, 120);
        ASSERT_TRUE(gdi_put_ink_layer(dc_, *kept));
        SelectObject(dc_, GetStockObject(WHITE_BRUSH));
    };
    auto nothing = [&] {};
    auto exclusive = [&] {
        SetROP2(dc_, R2_XORPEN);
        lines();
        SetROP2(dc_, R2_COPYPEN);
    };
    auto exclusive_covered = [&] {
        // Drawn exclusive-or, then painted over: what it read is gone.
        SetROP2(dc_, R2_XORPEN);
        SelectObject(dc_, thin_);
        MoveToEx(dc_, 30, 30, nullptr);
        LineTo(dc_, 70, 50);
        SetROP2(dc_, R2_COPYPEN);
        const RECT r{20, 20, 90, 60};
        FillRect(dc_, &r, solid);
        lines();
    };
    auto inverted_twice = [&] {
        // Every pixel inverted twice is left as it was.
        const RECT r{40, 30, 120, 90};
        InvertRect(dc_, &r);
        lines();
        InvertRect(dc_, &r);
    };
    auto inverted = [&] {
        lines();
        PatBlt(dc_, 40, 30, 20, 20, DSTINVERT);
    };
    auto focus = [&] {
        const RECT r{10, 10, 100, 60};
        DrawFocusRect(dc_, &r);
    };
    auto from_itself = [&] {
        lines();
        BitBlt(dc_, 100, 10, 40, 30, dc_, 0, 0, SRCCOPY);
    };
    auto from_written = [&] {
        // A blit from a part of the surface painted whole before it.
        const RECT r{0, 0, 50, 40};
        FillRect(dc_, &r, solid);
        SetTextColor(dc_, RGB(250, 250, 0));
        TextOutA(dc_, 2, 2, "Hip", 3);
        BitBlt(dc_, 100, 60, 40, 30, dc_, 5, 5, SRCCOPY);
    };
    auto read_back = [&] {
        const COLORREF c = GetPixel(dc_, 50, 50);
        HPEN pen = CreatePen(PS_SOLID, 1, c);
        HGDIOBJ own = SelectObject(dc_, pen);
        MoveToEx(dc_, 10, 10, nullptr);
        LineTo(dc_, 150, 120);
        SelectObject(dc_, own);
        DeleteObject(pen);
    };
    auto taken_inside = [&] {
        // The drawing takes ink of its own part on the same surface.
        figures();
        const std::shared_ptr<gdi::InkLayer> inner = gdi_take_ink_layer(dc_, [&] { lines(); });
        EXPECT_TRUE(inner);
        text();
    };
    struct Case {
        const char* what;
        std::function<void()> draw;
        bool sound;  // kept: what it wrote does not depend on what lay below
        bool reads;  // reads what lies below: drawn twice to be taken
        bool uniform = false;  // the picture below all `sky`
    };
    const Case cases[] = {
        {"lines", lines, true, false},
        {"figures", figures, true, false},
        {"fills", fills, true, false},
        {"text", text, true, false},
        {"bitmaps", bitmaps, true, false},
        {"same colour as below", sky_over_sky, true, false, true},
        {"kept ink", kept_ink, true, false},
        {"nothing", nothing, true, false},
        {"exclusive-or", exclusive, false, true},
        {"exclusive-or painted over", exclusive_covered, true, true},
        {"inverted twice", inverted_twice, true, true},
        {"inverted", inverted, false, true},
        {"focus frame", focus, false, true},
        {"blit from itself", from_itself, false, true},
        {"blit from its own ink", from_written, true, true},
        {"colour read back", read_back, false, true},
        {"ink taken inside", taken_inside, true, true},
    };
    // The pixels of a layer against those wanted; how many it writes.
    auto same_ink = [&](const std::string& what, const std::vector<std::uint32_t>& ink,
                        const std::vector<std::uint32_t>& want) {
        int written = 0;
        for (std::size_t i = 0; i < ink.size(); ++i) {
            written += ink[i] != TwiceDrawn::kNone ? 1 : 0;
            if (ink[i] != want[i]) {
                ADD_FAILURE() << what << " at " << i % W << "," << i / W << ": " << std::hex << ink[i] << " for "
                              << want[i];
                break;
            }
        }
        return written;
    };
    // Taken again inside an area (logical units; the DC's origin is (6, 4)).
    const RECT part{30, 20, 130, 100};
    for (const Case& c : cases) {
        if (c.uniform) {
            std::fill(surface_->pixels.begin(), surface_->pixels.end(), gdi::pixel_from_colorref(sky));
        } else {
            below(3);
        }
        const std::vector<std::uint32_t> picture = surface_->pixels;
        const TwiceDrawn twice = drawn_twice(*surface_, picture, c.draw);
        EXPECT_EQ(twice.sound, c.sound) << c.what;
        surface_->pixels = picture;
        c.draw();
        const std::vector<std::uint32_t> drawn = surface_->pixels;
        surface_->pixels = picture;
        int runs = 0;
        const std::shared_ptr<gdi::InkLayer> layer = gdi_take_ink_layer(dc_, [&] {
            ++runs;
            c.draw();
        });
        EXPECT_EQ(runs, c.reads ? 2 : 1) << c.what;
        EXPECT_TRUE(surface_->pixels == drawn) << c.what;
        EXPECT_EQ(layer != nullptr, twice.sound) << c.what;
        if (layer && twice.sound) {
            const int written = same_ink(c.what, ink_of(dc_, *surface_, *layer), twice.ink);
            EXPECT_EQ(written > 0, std::strcmp(c.what, "nothing") != 0) << c.what;
        }

        auto within = [&] { gdi_draw_within(dc_, part, c.draw); };
        const RECT device{part.left + 6, part.top + 4, part.right + 6, part.bottom + 4};
        const TwiceDrawn inside = drawn_twice(*surface_, picture, within, &device);
        surface_->pixels = picture;
        within();
        const std::vector<std::uint32_t> drawn_inside = surface_->pixels;
        below(9);
        const std::shared_ptr<gdi::InkLayer> again = gdi_take_ink_layer(dc_, [&] { draw(0); });
        ASSERT_TRUE(again);
        std::vector<std::uint32_t> want = ink_of(dc_, *surface_, *again);
        for (int y = device.top; y < device.bottom; ++y)
            for (int x = device.left; x < device.right; ++x)
                want[static_cast<std::size_t>(y) * W + static_cast<std::size_t>(x)] =
                    inside.ink[static_cast<std::size_t>(y) * W + static_cast<std::size_t>(x)];
        surface_->pixels = picture;
        runs = 0;
        const bool sound = gdi_retake_ink_layer_in(dc_, *again, part, [&] {
            ++runs;
            c.draw();
        });
        EXPECT_EQ(runs, c.reads ? 2 : 1) << c.what << " inside";
        EXPECT_TRUE(surface_->pixels == drawn_inside) << c.what << " inside";
        EXPECT_EQ(sound, inside.sound) << c.what << " inside";
        if (sound && inside.sound)
            same_ink(std::string(c.what) + " inside", ink_of(dc_, *surface_, *again), want);
    }
    SelectObject(dc_, GetStockObject(BLACK_PEN));
    SelectObject(dc_, GetStockObject(WHITE_BRUSH));
    DeleteObject(solid);
    DeleteObject(hatch);
    DeleteObject(same);
    DeleteObject(same_pen);
    SelectObject(memory, own_bitmap);
    DeleteObject(bitmap);
    DeleteDC(memory);
}

}  // namespace
