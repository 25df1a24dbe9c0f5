#pragma once
// The check every mode test shares: after a mode ends or is abandoned the
// plan view's back buffer holds exactly what a fresh full redraw draws, so
// no rubber band, marker or half-drawn figure is left behind. Header only:
// it needs the plan view library, which the test program links.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "planview/draw/backbuffer.h"
#include "planview/draw/redraw.h"
#include "planview/draw/viewmap.h"
#include "platform/gdi/surface.h"

namespace plancheck {

// The pixels of a back buffer (HDC_PLANVIEW, HDC_WORLDMAP, ...; empty when
// it has none).
inline std::vector<std::uint32_t> backbuffer_pixels(int kind)
{
    std::vector<std::uint32_t> pixels;
    HDC dc = open_backbuffer_dc(kind);
    if (!dc)
        return pixels;
    if (auto surface = gdi_dc_surface(dc))
        pixels = surface->pixels;
    close_backbuffer_dc(dc, kind);
    return pixels;
}

// The plan view's back buffer pixels (empty when it has none).
inline std::vector<std::uint32_t> plan_pixels() { return backbuffer_pixels(HDC_PLANVIEW); }

// The width of the back buffer in pixels (0 when it has none).
inline int plan_width()
{
    int width = 0;
    HDC dc = open_backbuffer_dc(HDC_PLANVIEW);
    if (!dc)
        return 0;
    if (auto surface = gdi_dc_surface(dc))
        width = surface->width;
    close_backbuffer_dc(dc, HDC_PLANVIEW);
    return width;
}

// The number of pixels in which two pictures differ (all of them when the
// sizes differ).
inline std::size_t differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b)
{
    if (a.size() != b.size())
        return std::max(a.size(), b.size());
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        n += a[i] != b[i];
    return n;
}

// Success when the back buffer equals a full redraw made now; the failure
// counts the pixels that differ.
inline ::testing::AssertionResult plan_is_fresh_redraw()
{
    const std::vector<std::uint32_t> before = plan_pixels();
    planview_redraw(1, 0);
    const std::vector<std::uint32_t> after = plan_pixels();
    const std::size_t n = differing(before, after);
    if (n == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << n << " pixels differ from a fresh full redraw";
}

}  // namespace plancheck
