#pragma once
// The view window and the world/screen mapping every plan surface uses,
// and the back buffers the surfaces draw into.
//
// World coordinates are doubles in hundredths of an inch of drawing; world
// x grows to the LEFT on the screen and world y DOWNWARD (the digitizer
// tablet's corner is the world origin): the window's xmin falls on the
// right edge of the pixel area, xmax on the left, ymin on the top, ymax on
// the bottom. Pixel-area edges are inclusive.
#include <climits>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "model/numtext.h"
#include "platform/win32.h"

// The usable drawing area ends at world x 15000 and y 10000.
inline constexpr double DRAWING_LIMIT_X = 15000.0;
inline constexpr double DRAWING_LIMIT_Y = 10000.0;

struct WORLD_WINDOW {
    double xmax = 0.0;
    double ymax = 0.0;
    double xmin = 0.0;
    double ymin = 0.0;
};

struct PIXEL_AREA {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

// The active mapping: the world window and the pixel area of the surface
// being drawn. worldtoscreen, screentoworld and convert_toworld use it.
struct VIEW_WINDOW {
    WORLD_WINDOW world;
    PIXEL_AREA area;
};
VIEW_WINDOW& view_window();

// What the plan view shows; copied into the active window at the start of
// every redraw of the plan view.
WORLD_WINDOW& planview_window();

// The four values become the active world window.
void set_worldwindow(double xmax, double ymax, double xmin, double ymin);
// The pixel area of the surface being drawn.
void set_pixelarea(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);

// Fits a world window to the proportions of the current pixel area: each
// extent is at least 10 feet of world units, and the short direction grows
// about its centre (the window never shrinks). margin 1 also moves the
// window so that xmin and ymin stay above 100.
void fixaspect(double& xmax, double& ymax, double& xmin, double& ymin, int margin);
// The proportion step of fixaspect alone: the short direction grows about
// its centre to the pixel area's proportions; 0 (message 502) when the
// pixel area is degenerate.
int fit_proportions(double& xmax, double& ymax, double& xmin, double& ymin);

// World point to pixel, rounded half away from zero. A degenerate window
// shows "worldtoscreen - Divide by Zero." and leaves sx, sy untouched.
void worldtoscreen(double x, double y, std::int32_t& sx, std::int32_t& sy);

// A value rounded half away from zero to an int32 (NaN gives 0, values
// beyond the range are held at its ends).
inline std::int32_t rounded_int32(double value)
{
    double r = value >= 0.0 ? value + 0.5 : value - 0.5;
    if (!(r == r))
        return 0;
    if (r <= -2147483648.0)
        return INT32_MIN;
    if (r >= 2147483647.0)
        return INT32_MAX;
    return static_cast<std::int32_t>(r);  // truncates toward zero
}

// worldtoscreen's mapping taken once for many points (a replay converts
// thousands): pixel() gives exactly the pixel worldtoscreen gives, without
// the message; valid() is false where worldtoscreen would show it.
class SCREEN_MAP {
public:
    explicit SCREEN_MAP(const VIEW_WINDOW& v)
        : xmin_(v.world.xmin), ymin_(v.world.ymin), dx_(v.world.xmax - v.world.xmin),
          dy_(v.world.ymax - v.world.ymin), right_(v.area.right), top_(v.area.top),
          width_(static_cast<double>(v.area.right) - v.area.left), height_(static_cast<double>(v.area.bottom) - v.area.top)
    {
    }
    bool valid() const { return dx_ != 0.0 && dy_ != 0.0; }
    std::int32_t x(double wx) const { return rounded_int32(right_ - (wx - xmin_) / dx_ * width_); }
    std::int32_t y(double wy) const { return rounded_int32(top_ + (wy - ymin_) / dy_ * height_); }
    // Both at once: the same arithmetic, the two coordinates side by side.
    POINT pixel(double wx, double wy) const
    {
#if defined(__SSE2__)
        const __m128d t = _mm_mul_pd(_mm_div_pd(_mm_sub_pd(_mm_set_pd(wy, wx), _mm_set_pd(ymin_, xmin_)),
                                                _mm_set_pd(dy_, dx_)),
                                     _mm_set_pd(height_, width_));
        // right - t for x is right + (-t), exactly.
        const __m128d v = _mm_add_pd(_mm_set_pd(top_, right_), _mm_xor_pd(t, _mm_set_pd(0.0, -0.0)));
        // Half away from zero (NaN stays NaN), NaN to 0, held within int32, truncated.
        const __m128d up = _mm_cmpge_pd(v, _mm_setzero_pd());
        const __m128d half = _mm_or_pd(_mm_and_pd(up, _mm_set1_pd(0.5)), _mm_andnot_pd(up, _mm_set1_pd(-0.5)));
        __m128d r = _mm_add_pd(v, half);
        r = _mm_and_pd(r, _mm_cmpord_pd(r, r));
        r = _mm_min_pd(_mm_max_pd(r, _mm_set1_pd(-2147483648.0)), _mm_set1_pd(2147483647.0));
        const __m128i n = _mm_cvttpd_epi32(r);
        return POINT{_mm_cvtsi128_si32(n), _mm_cvtsi128_si32(_mm_shuffle_epi32(n, 1))};
#else
        return POINT{x(wx), y(wy)};
#endif
    }

private:
    double xmin_, ymin_, dx_, dy_, right_, top_, width_, height_;
};
// Pixel to world point, the exact inverse without rounding.
void screentoworld(std::int32_t sx, std::int32_t sy, double& x, double& y);
// A length in pixels to world units by the horizontal scale.
void convert_toworld(std::int32_t pixels, double& length);

// Rounds value in place half away from zero (2.5 gives 3, -2.5 gives -3)
// and returns it; values beyond the int32 range are held at its ends.
std::int32_t round_nearest(double& value);
// round_decimals lives with the number text helpers (model/numtext.h).

// HDC_KIND: the surfaces that own a back buffer.
enum HDC_KIND : int {
    HDC_PLANVIEW = 1,
    HDC_PLOTPREVIEW = 2,
    HDC_FILEPREVIEW = 3,
    HDC_WORLDMAP = 4,
    HDC_QUOTECANVAS = 5,
};

// Opens the memory device context of back buffer kind, ready to draw (null
// for any other kind); tag only appears in the nesting message. A second
// open before the release is reported ("init_mem_hdc(bad count) - %d") and
// still carried out.
HDC init_mem_hdc(int kind, int tag);
// Ends drawing into it and repaints the surface.
void release_mem_hdc(HDC hdc, int kind, int tag);
// 1 while a back-buffer device context is open.
int mem_hdc_open();
