#pragma once
// Memory surfaces and the hand-over between GDI and the window manager.
//
// A Surface is a plain 32-bit pixel grid, rows top-down, each pixel
// 0x00RRGGBB (the memory layout of a 32-bpp DIB: bytes B, G, R, 0). GDI keeps
// the top byte zero. Bitmaps, top-level windows and the screen are Surfaces.
//
// Hand-over to the window manager:
//  - The window manager owns one Surface per top-level window (and, in the
//    X11 back end, copies it to the display after painting).
//  - GetDC/BeginPaint call gdi_create_window_dc(surface, origin, clip):
//    `origin` is where the window's client (or window, for GetWindowDC) area
//    lies in the surface, in surface pixels; logical (0,0) maps to it.
//    `clip` is the visible part in surface pixels (the client area cut by
//    its parents and, for BeginPaint, by the update rectangle). Nothing is
//    ever drawn outside `clip`. ReleaseDC/EndPaint call
//    gdi_release_window_dc(hdc), which also restores the objects selected
//    into the DC (the DC is destroyed: window DCs are not cached).
//  - gdi_set_window_dc_clip narrows or moves the clip of a live window DC
//    (e.g. when the window manager recomputes visibility);
//    gdi_exclude_window_dc_rect cuts rectangles out of it (child windows
//    of a WS_CLIPCHILDREN window, siblings above a WS_CLIPSIBLINGS one).
//  - GetDC(NULL) / GetDC(GetDesktopWindow()) call gdi_create_screen_dc(),
//    a DC on the screen surface (set with gdi_set_screen_surface; headless:
//    a 1024 x 768 surface made on first use), 96 dpi, true colour.
//  - Printer DCs record their pages and play them onto vector DCs
//    (platform/winspool.h, platform/gdi/vector.h).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace gdi {

struct Surface {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // width * height, row-major, top-down

    Surface() = default;
    Surface(int w, int h, std::uint32_t fill = 0)
        : width(w), height(h), pixels(static_cast<std::size_t>(w > 0 && h > 0 ? w * h : 0), fill)
    {
    }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    std::uint32_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Pixel <-> COLORREF (0x00BBGGRR) conversions.
constexpr std::uint32_t pixel_from_colorref(COLORREF c)
{
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
constexpr COLORREF colorref_from_pixel(std::uint32_t p)
{
    return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16);
}

// What GetDeviceCaps answers for a DC.
struct DeviceCaps {
    int technology = 1;  // DT_RASDISPLAY
    int horzres = 1024;
    int vertres = 768;
    int logpixelsx = 96;
    int logpixelsy = 96;
    int physical_width = 0;  // 0: same as horzres
    int physical_height = 0;  // 0: same as vertres
    int physical_offset_x = 0;
    int physical_offset_y = 0;
    int bitspixel = 32;
    int rastercaps = 0x0001 | 0x0008 | 0x0080 | 0x0200 | 0x0800 | 0x2000;
};

// The screen's capabilities (headless: 1024 x 768, 96 dpi, 32 bits).
DeviceCaps screen_caps();

}  // namespace gdi

// ---- Called by the window manager ------------------------------------------------
HDC gdi_create_window_dc(std::shared_ptr<gdi::Surface> surface, POINT origin, RECT clip);
// The same with the surface made by `surface` when the DC first draws or
// is read: a window DC taken only for compatible bitmaps, DCs or device
// capabilities makes no surface.
HDC gdi_create_window_dc(std::function<std::shared_ptr<gdi::Surface>()> surface, POINT origin, RECT clip);
void gdi_set_window_dc_clip(HDC hdc, RECT clip);
// Leaves a part of a window DC's clip (surface pixels) untouched by every
// drawing call: a child or sibling window that the window must not cover.
void gdi_exclude_window_dc_rect(HDC hdc, RECT part);
BOOL gdi_release_window_dc(HDC hdc);

// The screen surface (the X11 back end sets the root's size; headless makes
// a 1024 x 768 one on first use).
void gdi_set_screen_surface(std::shared_ptr<gdi::Surface> surface);
std::shared_ptr<gdi::Surface> gdi_screen_surface();
HDC gdi_create_screen_dc();

// A DC drawing into `surface` that reports `caps` (printer pages, previews).
HDC gdi_create_device_dc(std::shared_ptr<gdi::Surface> surface, const gdi::DeviceCaps& caps);

// The surface a DC draws into (its selected bitmap for a memory DC; null for
// a metafile DC) and the origin of logical (0,0) in it.
std::shared_ptr<gdi::Surface> gdi_dc_surface(HDC hdc);
POINT gdi_dc_origin(HDC hdc);

// The surface of a bitmap (shared: drawing into it through a DC shows).
std::shared_ptr<gdi::Surface> gdi_bitmap_surface(HBITMAP bitmap);

namespace gdi {

// Writes a surface as an 8-bit RGB PNG; false (and errno-free message in
// `error` when given) on failure.
bool write_png(const Surface& surface, const std::string& path, std::string* error = nullptr);
bool write_png(HDC hdc, const std::string& path, std::string* error = nullptr);
// The same PNG in memory (the clipboard serves it).
bool encode_png(const Surface& surface, std::vector<unsigned char>& out, std::string* error = nullptr);

}  // namespace gdi
