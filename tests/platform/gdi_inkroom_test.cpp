// The room kept ink is taken in (spare room of layers let go, reused by
// the next takings): a taking keeps the pixels the drawing writes, for the
// first surface size and for the next, for one taking or several.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gdi.h"
#include "platform/gdi/inklayer.h"
#include "platform/gdi/surface.h"

namespace {

void drawing(HDC dc, int w, int h)
{
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(200, 0, 0));
    HGDIOBJ old = SelectObject(dc, pen);
    for (int i = 0; i < 40; ++i) {
        MoveToEx(dc, (i * 37) % w, (i * 53) % h, nullptr);
        LineTo(dc, (i * 91 + 13) % w, (i * 29 + 7) % h);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

TEST(InkLayerRoom, ATakingAtEachSurfaceSizeKeepsTheInkTheDrawingWrites)
{
    for (const auto& size : {std::pair{1024, 768}, std::pair{1280, 900}}) {
        const int w = size.first, h = size.second;
        auto surface = std::make_shared<gdi::Surface>(w, h);
        HDC dc = gdi_create_window_dc(surface, POINT{0, 0}, RECT{0, 0, w, h});
        // Over a picture, then put on a white surface: the drawing's pixels
        // there, as it draws them over white.
        for (auto& p : surface->pixels)
            p = 0x123456;
        const std::shared_ptr<gdi::InkLayer> layer = gdi_take_ink_layer(dc, [&] { drawing(dc, w, h); });
        ASSERT_TRUE(layer) << w;
        for (auto& p : surface->pixels)
            p = 0xFFFFFF;
        ASSERT_TRUE(gdi_put_ink_layer(dc, *layer));
        const std::vector<std::uint32_t> put = surface->pixels;
        for (auto& p : surface->pixels)
            p = 0xFFFFFF;
        drawing(dc, w, h);
        EXPECT_EQ(put, surface->pixels) << w << "x" << h;
        gdi_release_window_dc(dc);
    }
}

// Several takings: the layers, kept side by side, each keep their own
// drawing's pixels.
TEST(InkLayerRoom, SeveralTakingsKeepEachItsOwnInk)
{
    struct Case {
        int w, h, takings;
    };
    for (const Case c : {Case{1200, 700, 2}, Case{1180, 720, 3}}) {
        const int w = c.w, h = c.h;
        auto surface = std::make_shared<gdi::Surface>(w, h);
        HDC dc = gdi_create_window_dc(surface, POINT{0, 0}, RECT{0, 0, w, h});
        auto draw = [&](int k) {
            HPEN pen = CreatePen(PS_SOLID, 1 + k, RGB(200, 40 * k, 0));
            HGDIOBJ old = SelectObject(dc, pen);
            for (int i = 0; i < 40; ++i) {
                MoveToEx(dc, (i * 37 + 200 * k) % w, (i * 53) % h, nullptr);
                LineTo(dc, (i * 91 + 13) % w, (i * 29 + 7 + 90 * k) % h);
            }
            SelectObject(dc, old);
            DeleteObject(pen);
        };
        std::vector<std::shared_ptr<gdi::InkLayer>> layers;
        for (int k = 0; k < c.takings; ++k) {
            for (auto& p : surface->pixels)
                p = 0x123456u + static_cast<std::uint32_t>(k);
            layers.push_back(gdi_take_ink_layer(dc, [&] { draw(k); }));
            ASSERT_TRUE(layers.back()) << c.takings << " takings, layer " << k;
        }
        for (int k = 0; k < c.takings; ++k) {
            for (auto& p : surface->pixels)
                p = 0xFFFFFF;
            draw(k);
            const std::vector<std::uint32_t> want = surface->pixels;
            for (auto& p : surface->pixels)
                p = 0xFFFFFF;
            ASSERT_TRUE(gdi_put_ink_layer(dc, *layers[static_cast<std::size_t>(k)]));
            EXPECT_EQ(want, surface->pixels) << c.takings << " takings, layer " << k;
        }
        gdi_release_window_dc(dc);
    }
}

// Layers taken one after another and kept side by side (one let go on the
// way, its room taken by the next) each keep the pixels of their own
// drawing, whatever the takings after them wrote.
TEST(InkLayerRoom, LayersKeptSideBySideEachKeepTheirOwnDrawing)
{
    const int w = 1100, h = 800;
    auto surface = std::make_shared<gdi::Surface>(w, h);
    HDC dc = gdi_create_window_dc(surface, POINT{0, 0}, RECT{0, 0, w, h});
    // The drawing of layer k: lines in a colour and at places of its own.
    auto draw = [&](int k) {
        HPEN pen = CreatePen(PS_SOLID, 1 + k % 3, RGB(40 * k, 255 - 30 * k, 7 * k));
        HGDIOBJ old = SelectObject(dc, pen);
        for (int i = 0; i < 30; ++i) {
            MoveToEx(dc, (i * 37 + 101 * k) % w, (i * 53 + 17 * k) % h, nullptr);
            LineTo(dc, (i * 91 + 13 * k) % w, (i * 29 + 71 * k) % h);
        }
        SelectObject(dc, old);
        DeleteObject(pen);
    };
    auto fresh = [&](int k) {
        for (auto& p : surface->pixels)
            p = 0xFFFFFF;
        draw(k);
        return surface->pixels;
    };
    constexpr int N = 7;
    std::vector<std::shared_ptr<gdi::InkLayer>> kept(N);
    for (int k = 0; k < N; ++k) {
        for (auto& p : surface->pixels)
            p = 0x102030u * static_cast<std::uint32_t>(k + 1) & 0xFFFFFFu;
        kept[static_cast<std::size_t>(k)] = gdi_take_ink_layer(dc, [&] { draw(k); });
        ASSERT_TRUE(kept[static_cast<std::size_t>(k)]) << k;
        if (k == 3)
            kept[1].reset();
    }
    for (int k = 0; k < N; ++k) {
        if (!kept[static_cast<std::size_t>(k)])
            continue;
        const std::vector<std::uint32_t> want = fresh(k);
        for (auto& p : surface->pixels)
            p = 0xFFFFFF;
        ASSERT_TRUE(gdi_put_ink_layer(dc, *kept[static_cast<std::size_t>(k)]));
        EXPECT_EQ(want, surface->pixels) << "layer " << k;
    }
    gdi_release_window_dc(dc);
}

}  // namespace
