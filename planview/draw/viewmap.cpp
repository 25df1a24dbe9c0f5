/*
 * Maps between the active world window and its pixel area, and guards the opening and closing of
 * the back buffers. The setters overwrite one shared mapping that later conversions read, so both
 * the window and the area must be set before converting. A conversion tests the extents it divides
 * by and, when one is zero, shows a message and leaves its outputs as they were. Opening and
 * releasing a back buffer share one flag for all kinds, so an open is paired with a release before
 * the next.
 */
#include "planview/draw/viewmap.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "planview/draw/backbuffer.h"
#include "geometry/plan_scale.h"
#include "model/message.h"

VIEW_WINDOW& view_window()
{
    static VIEW_WINDOW view;
    return view;
}

WORLD_WINDOW& planview_window()
{
    static WORLD_WINDOW window;
    return window;
}

void set_worldwindow(double xmax, double ymax, double xmin, double ymin)
{
    view_window().world = WORLD_WINDOW{xmax, ymax, xmin, ymin};
}

void set_pixelarea(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
{
    view_window().area = PIXEL_AREA{left, top, right, bottom};
}

namespace {

void divide_by_zero(const char* where) { show_stringmsg(MSG_DIVIDE_BY_ZERO, where); }

// Widens [lo, hi] about its centre to at least m, keeping it off negative
// values.
void at_least(double& hi, double& lo, double m)
{
    if (hi - lo >= m)
        return;
    double c = (hi + lo) / 2.0;
    hi = c + m / 2.0;
    lo = c - m / 2.0;
    // Slides the whole range up instead of cutting it, so it keeps the length m: lo 10, hi 30 and
    // m 100 give -30 to 70, then 0 to 100.
    if (lo < 0.0) {
        hi += -lo;
        lo = 0.0;
    }
}

}  // namespace

void fixaspect(double& xmax, double& ymax, double& xmin, double& ymin, int margin)
{
    double m = 10.0 * world_units_per_foot();
    at_least(xmax, xmin, m);
    at_least(ymax, ymin, m);
    if (!fit_proportions(xmax, ymax, xmin, ymin))
        return;
    // Moves both ends by the same amount after the fit, so the proportions hold: xmin 40 and xmax
    // 900 become 100 and 960.
    if (margin == 1) {
        if (xmin <= 100.0) {
            xmax += 100.0 - xmin;
            xmin = 100.0;
        }
        if (ymin <= 100.0) {
            ymax += 100.0 - ymin;
            ymin = 100.0;
        }
    }
}

int fit_proportions(double& xmax, double& ymax, double& xmin, double& ymin)
{
    const PIXEL_AREA& a = view_window().area;
    if (a.right == a.left) {
        divide_by_zero("fixaspect");
        return 0;
    }
    double ratio = static_cast<double>(a.bottom - a.top) / static_cast<double>(a.right - a.left);
    double dx = xmax - xmin;
    double dy = ymax - ymin;
    // The height that suits the window's width. An area 200 by 100 and a window 1000 by 300 give t
    // = 500, so ymax and ymin each move out by 100.
    double t = ratio * dx;
    if (dy < t) {
        double u = (t - dy) / 2.0;
        ymax += u;
        ymin -= u;
    } else {
        // An area of no height has t = 0 and ends up here, where the division below needs a
        // nonzero ratio.
        if (ratio == 0.0) {
            divide_by_zero("fixaspect");
            return 0;
        }
        double u = (dy / ratio - dx) / 2.0;
        xmax += u;
        xmin -= u;
    }
    return 1;
}

void worldtoscreen(double x, double y, std::int32_t& sx, std::int32_t& sy)
{
    const SCREEN_MAP map(view_window());
    if (!map.valid()) {
        divide_by_zero("worldtoscreen");
        return;
    }
    sx = map.x(x);
    sy = map.y(y);
}

void screentoworld(std::int32_t sx, std::int32_t sy, double& x, double& y)
{
    const VIEW_WINDOW& v = view_window();
    const PIXEL_AREA& a = v.area;
    // Going back divides by the pixel extents, so the area is tested here; worldtoscreen tests the
    // world window.
    if (a.right - a.left == 0 || a.bottom - a.top == 0) {
        divide_by_zero("screentoworld");
        return;
    }
    const WORLD_WINDOW& w = v.world;
    x = w.xmax - static_cast<double>(sx - a.left) / static_cast<double>(a.right - a.left) * (w.xmax - w.xmin);
    y = w.ymin + static_cast<double>(sy - a.top) / static_cast<double>(a.bottom - a.top) * (w.ymax - w.ymin);
}

void convert_toworld(std::int32_t pixels, double& length)
{
    const VIEW_WINDOW& v = view_window();
    if (v.area.right == v.area.left) {
        divide_by_zero("convert_toworld");
        return;
    }
    length = (v.world.xmax - v.world.xmin) / static_cast<double>(v.area.right - v.area.left) * pixels;
}

std::int32_t round_nearest(double& value)
{
    std::int32_t n = rounded_int32(value);
    value = n;
    return n;
}

namespace {

int g_nesting = 0;

}  // namespace

int mem_hdc_open() { return g_nesting; }

HDC init_mem_hdc(int kind, int tag)
{
    // A second open leaves the flag at 1, so the first release clears it and the second is
    // reported too, though it still reaches close_backbuffer_dc.
    if (g_nesting) {
        char text[80];
        std::snprintf(text, sizeof text, "init_mem_hdc(bad count) - %d", tag);
        show_message(text);
    } else {
        g_nesting = 1;
    }
    if (kind < HDC_PLANVIEW || kind > HDC_QUOTECANVAS)
        return nullptr;
    return open_backbuffer_dc(kind);
}

void release_mem_hdc(HDC hdc, int kind, int tag)
{
    if (g_nesting == 1) {
        g_nesting = 0;
    } else {
        char text[80];
        std::snprintf(text, sizeof text, "release_mem_hdc(bad count) - %d", tag);
        show_message(text);
    }
    close_backbuffer_dc(hdc, kind);
}
