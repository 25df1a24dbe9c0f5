/*
 * Gives each GDI test a fresh white bitmap selected into a memory DC, and direct access to the
 * pixels behind it. Tests draw through the DC, take a snapshot with pixels() and compare later
 * contents against it. The RECT operators at the end let test assertions compare and print
 * rectangles.
 */
#pragma once
// A memory DC on a 32-bit bitmap for GDI pixel tests, with the built-in font.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/gdi.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/surface.h"

class GdiSurfaceTest : public ::testing::Test {
protected:
    static constexpr int W = 64;
    static constexpr int H = 48;

    void SetUp() override
    {
        gdi::set_font_engine(gdi::FontEngineKind::Builtin);
        screen = gdi_create_screen_dc();
        dc = CreateCompatibleDC(screen);
        bitmap = CreateCompatibleBitmap(screen, W, H);
        old_bitmap = SelectObject(dc, bitmap);
        // Taken after the bitmap is selected, so that the pointer reaches the pixels the DC draws
        // on.
        surface = gdi_dc_surface(dc);
        fill(0xFFFFFF);
    }
    void TearDown() override
    {
        // The bitmap has to leave the DC before it is deleted, and the DC goes before the screen
        // DC it was made from.
        SelectObject(dc, old_bitmap);
        DeleteObject(bitmap);
        DeleteDC(dc);
        gdi_release_window_dc(screen);
    }
    void fill(std::uint32_t pixel) { std::fill(surface->pixels.begin(), surface->pixels.end(), pixel); }
    // Deterministic noise, so that inverting modes show on every pixel.
    void fill_noise()
    {
        // The fixed seed makes every call produce the same noise.
        std::uint32_t v = 12345;
        for (auto& p : surface->pixels) {
            v = v * 1103515245u + 12345u;
            p = (v >> 8) & 0xFFFFFF;
        }
    }
    std::vector<std::uint32_t> pixels() const { return surface->pixels; }
    std::uint32_t px(int x, int y) const { return surface->at(x, y); }
    // Bounding box of the pixels that differ from `before` (empty when none).
    RECT changed_box(const std::vector<std::uint32_t>& before) const
    {
        // Starts inside out, so the first differing pixel sets all four sides; with no difference
        // it stays {W,H,0,0}.
        RECT r{W, H, 0, 0};
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (surface->at(x, y) != before[static_cast<std::size_t>(y * W + x)]) {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    // Right and bottom are exclusive, as usual for RECT: a lone pixel at (5,7)
                    // gives {5,7,6,8}.
                    r.right = std::max<LONG>(r.right, x + 1);
                    r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        return r;
    }
    // The snapshot must not hold more pixels than the surface, since its size drives the loop.
    int count_changed(const std::vector<std::uint32_t>& before) const
    {
        int n = 0;
        for (std::size_t i = 0; i < before.size(); ++i)
            n += surface->pixels[i] != before[i];
        return n;
    }

    HDC screen = nullptr;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old_bitmap = nullptr;
    std::shared_ptr<gdi::Surface> surface;
};

inline bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::ostream& operator<<(std::ostream& os, const RECT& r)
{
    return os << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
}
