// Vector DCs: the drawing calls turned into figures for a VectorSink, with
// the geometry of the raster rules (thin pens through pixel centres, fills
// over the pixels the raster would fill), so that a page looks the same
// drawn either way.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/gdi/internal.h"

namespace gdi {
namespace {

// Turns drawing calls on a DC into paths, images and glyph runs for the DC's sink. Each drawing
// function shifts its coordinates by the DC's origin, reads pen, brush and modes from the DC into
// a stroke or a fill, and builds the figure from them. Paths go out through one helper that sends
// the clip rectangle first; images and text send the clip themselves before calling the sink.
// Areas and outlines are separate figures, area first, because a fill is measured on pixel corners
// and a thin stroke on pixel centres.
constexpr double kPi = std::numbers::pi;

// The colour a binary raster operation leaves with this pen colour on
// paper; none when it leaves nothing (R2_NOP). Operations that combine with
// what lies below print in the pen's colour.
std::optional<COLORREF> rop_colour(int rop2, COLORREF colour)
{
    colour = plain_colour(colour);
    switch (rop2) {
    case R2_NOP: return std::nullopt;
    case R2_BLACK: return COLORREF{0};
    case R2_WHITE: return COLORREF{0xFFFFFF};
    // The mask keeps the complement within 24 bits: 0x0000FF becomes 0xFFFF00.
    case R2_NOTCOPYPEN: return ~colour & 0xFFFFFF;
    default: return colour;
    }
}

// Device pixels per screen pixel at 96 dpi: 600 dpi gives 6.25. A DC with no resolution set counts
// as 1.0.
double dpi_scale(const Dc& dc) { return dc.caps.logpixelsx > 0 ? dc.caps.logpixelsx / 96.0 : 1.0; }

// Gives no stroke for a null pen or R2_NOP; callers that need to tell the two apart look at the
// pen's style again.
std::optional<VectorStroke> stroke_of(const Dc& dc)
{
    const Pen& pen = pen_of(dc);
    if (pen.style == PS_NULL)
        return std::nullopt;
    auto colour = rop_colour(dc.state.rop2, pen.colour);
    if (!colour)
        return std::nullopt;
    VectorStroke s;
    s.colour = *colour;
    const auto& runs = style_runs(pen.style);
    // A pen whose style has dash runs is drawn one pixel wide whatever its width; only a pen
    // without runs keeps a width above 1.
    bool wide = pen.width > 1 && runs.empty();
    s.width = wide ? pen.width : 1;
    s.round = wide;
    // Styles keep their look on screen: runs in screen pixels.
    for (int r : runs)
        s.dashes.push_back(r * dpi_scale(dc));
    if (!runs.empty() && dc.state.bk_mode == OPAQUE)
        s.gaps = plain_colour(dc.state.bk_colour);
    return s;
}

// Where a stroke's centre line runs for pixel coordinate v: thin and odd
// pens through the pixel centre, even wide pens on the pixel corner.
double stroke_at(const VectorStroke& s, long long v)
{
    // Pixel 10 spans 10 to 11, so a pen of width 1 or 3 runs at 10.5 and one of width 4 at 10.0.
    bool even = static_cast<long long>(s.width) % 2 == 0;
    return static_cast<double>(v) + (even ? 0.0 : 0.5);
}

std::optional<VectorFill> fill_of(const Dc& dc, const Brush& brush)
{
    if (brush.style == BS_NULL)
        return std::nullopt;
    auto colour = rop_colour(dc.state.rop2, brush.colour);
    if (!colour)
        return std::nullopt;
    VectorFill f;
    f.colour = *colour;
    // Any mode other than WINDING is taken as even-odd.
    f.even_odd = dc.state.poly_fill_mode != WINDING;
    if (brush.style == BS_HATCHED) {
        f.hatch = brush.hatch;
        // The hatch repeats every 8 screen pixels, so at 600 dpi a cell is 50 device pixels.
        f.hatch_cell = 8 * dpi_scale(dc);
        if (dc.state.bk_mode == OPAQUE)
            f.background = plain_colour(dc.state.bk_colour);
    }
    return f;
}

std::optional<VectorFill> fill_of(const Dc& dc) { return fill_of(dc, brush_of(dc)); }

// Declared ahead because cut_to_clip uses them before their definitions.
long long sx(const Dc& dc, long long x);
long long sy(const Dc& dc, long long y);

// Tells the sink the DC's clip rectangle before a figure.
void cut_to_clip(Dc& dc)
{
    // Stays empty when the DC has no clip and is still sent, so the sink also learns that an
    // earlier clip no longer holds.
    std::optional<RECT> clip;
    if (const auto& c = dc.state.clip_rect)
        clip = RECT{static_cast<LONG>(sx(dc, c->left)), static_cast<LONG>(sy(dc, c->top)),
                    static_cast<LONG>(sx(dc, c->right)), static_cast<LONG>(sy(dc, c->bottom))};
    dc.sink->clip(clip);
}

// Either part may be absent, and with both absent the sink is not called at all, not even for the
// clip. The sink gets pointers into the caller's optionals, which are only sure to last for this
// call.
void emit(Dc& dc, const VectorPath& path, const std::optional<VectorFill>& fill,
          const std::optional<VectorStroke>& stroke)
{
    if (!fill && !stroke)
        return;
    cut_to_clip(dc);
    dc.sink->path(path, fill ? &*fill : nullptr, stroke ? &*stroke : nullptr);
}

// The sum is made in 64 bits, so a coordinate near the int limit plus the origin does not
// overflow.
long long sx(const Dc& dc, long long x) { return x + dc.origin.x; }
long long sy(const Dc& dc, long long y) { return y + dc.origin.y; }

VectorPath rect_path(double l, double t, double r, double b)
{
    VectorPath p;
    p.move(l, t);
    p.line(r, t);
    p.line(r, b);
    p.line(l, b);
    p.close();
    return p;
}

}  // namespace

void vector_outline(Dc& dc, const std::vector<POINT>& points, bool closed)
{
    auto stroke = stroke_of(dc);
    if (!stroke || points.empty())
        return;
    VectorPath p;
    for (std::size_t i = 0; i < points.size(); ++i) {
        double x = stroke_at(*stroke, sx(dc, points[i].x)), y = stroke_at(*stroke, sy(dc, points[i].y));
        i == 0 ? p.move(x, y) : p.line(x, y);
    }
    // A lone move holds no segment to stroke, so a single point gets a line of zero length back to
    // itself.
    if (points.size() == 1)
        p.line(p.ops[0].x, p.ops[0].y);
    if (closed)
        p.close();
    emit(dc, p, std::nullopt, stroke);
}

void vector_polygon(Dc& dc, const std::vector<POINT>& points)
{
    // Fewer than three points enclose no area; they still get their outline below.
    if (points.size() >= 3) {
        // Vertices are pixel corners for the fill.
        VectorPath area;
        for (std::size_t i = 0; i < points.size(); ++i) {
            double x = static_cast<double>(sx(dc, points[i].x)), y = static_cast<double>(sy(dc, points[i].y));
            i == 0 ? area.move(x, y) : area.line(x, y);
        }
        area.close();
        emit(dc, area, fill_of(dc), std::nullopt);
    }
    vector_outline(dc, points, true);
}

void vector_rectangle(Dc& dc, int left, int top, int right, int bottom)
{
    // The corners may come in either order.
    long long l = sx(dc, std::min(left, right)), r = sx(dc, std::max(left, right));
    long long t = sy(dc, std::min(top, bottom)), b = sy(dc, std::max(top, bottom));
    auto stroke = stroke_of(dc);
    // There are two ways to have no stroke. A null pen still fills, so a box from 0 to 10 is
    // filled from 0 to 9; a real pen under R2_NOP draws nothing, the fill included.
    if (!stroke) {
        // Without a pen the interior is one pixel smaller on the right and bottom.
        if (pen_of(dc).style == PS_NULL && r - 1 > l && b - 1 > t)
            emit(dc, rect_path(l, t, r - 1, b - 1), fill_of(dc), std::nullopt);
        return;
    }
    if (r - l < 1 || b - t < 1)
        return;
    emit(dc, rect_path(l, t, r, b), fill_of(dc), std::nullopt);
    const Pen& pen = pen_of(dc);
    // Moves the centre line inwards so that a wide frame stays inside the box. With width 5 and a
    // box from 0 to 20 the inset is 2, the lines run at 2.5 and 17.5, and the ink covers 0 to 5
    // and 15 to 20.
    long long inset = (pen.style == PS_INSIDEFRAME && pen.width > 1) ? pen.width / 2 : 0;
    double x0 = stroke_at(*stroke, l + inset), x1 = stroke_at(*stroke, r - 1 - inset);
    double y0 = stroke_at(*stroke, t + inset), y1 = stroke_at(*stroke, b - 1 - inset);
    emit(dc, rect_path(x0, y0, x1, y1), std::nullopt, stroke);
}

void vector_ellipse(Dc& dc, EllipsePart part, int left, int top, int right, int bottom, int xs, int ys, int xe,
                    int ye)
{
    double L = static_cast<double>(sx(dc, std::min(left, right))), R = static_cast<double>(sx(dc, std::max(left, right)));
    double T = static_cast<double>(sy(dc, std::min(top, bottom))), B = static_cast<double>(sy(dc, std::max(top, bottom)));
    double cx = (L + R) / 2, cy = (T + B) / 2;
    // The outline runs through the centres of the box's edge pixels; the
    // fill covers the box's ellipse.
    double a = std::max(0.0, (R - L - 1) / 2), b = std::max(0.0, (B - T - 1) / 2);
    double start = 0, sweep = 2 * kPi;
    if (part != EllipsePart::Whole) {
        auto angle = [&](double x, double y) {
            // y is negated because the surface's y grows downwards, so angles grow
            // counterclockwise as seen. The 0.5 aims at the centre of the given pixel, and the
            // result is brought into 0 to 2 pi.
            double t = std::atan2(-(y + 0.5 - cy), x + 0.5 - cx);
            return t < 0 ? t + 2 * kPi : t;
        };
        start = angle(static_cast<double>(sx(dc, xs)), static_cast<double>(sy(dc, ys)));
        double end = angle(static_cast<double>(sx(dc, xe)), static_cast<double>(sy(dc, ye)));
        // The added 4 pi keeps the value positive for fmod. From 270 to 90 degrees: 90 - 270 + 720
        // = 540, which leaves a sweep of 180.
        sweep = std::fmod(end - start + 4 * kPi, 2 * kPi);
        // Start and end on the same ray mean the whole ellipse, not an empty arc.
        if (sweep == 0.0)
            sweep = 2 * kPi;
    }
    bool full = sweep >= 2 * kPi;
    auto figure = [&](double rx, double ry) {
        VectorPath p;
        // A pie's path begins at the centre so that closing it takes in the two radii. A full
        // sweep leaves the centre out, or a radius would show in the outline.
        if (part == EllipsePart::Pie && !full)
            p.move(cx, cy);
        p.arc(cx, cy, rx, ry, start, sweep);
        if (part != EllipsePart::Arc)
            p.close();
        return p;
    };
    if (part != EllipsePart::Arc)
        emit(dc, figure((R - L) / 2, (B - T) / 2), fill_of(dc), std::nullopt);
    emit(dc, figure(a, b), std::nullopt, stroke_of(dc));
}

// Takes its colour from the argument alone: the pen, the brush and the DC's raster operation play
// no part.
void vector_pixel(Dc& dc, int x, int y, COLORREF colour)
{
    VectorFill f;
    f.colour = plain_colour(colour);
    double px = static_cast<double>(sx(dc, x)), py = static_cast<double>(sy(dc, y));
    emit(dc, rect_path(px, py, px + 1, py + 1), f, std::nullopt);
}

// `rop` is the raster operation's code byte. Unlike vector_rectangle, a box with swapped corners
// draws nothing.
void vector_fill_rect(Dc& dc, RECT r, const Brush* brush, std::uint8_t rop)
{
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    std::optional<VectorFill> fill;
    switch (rop) {
    case 0x00:  // BLACKNESS
    case 0xFF:  // WHITENESS
        // Black and white need no brush and ignore the DC's own rop2, which fill_of would apply.
        fill = VectorFill{};
        fill->colour = rop == 0 ? 0 : 0xFFFFFF;
        break;
    case 0x55:  // DSTINVERT
    case 0x5A:  // PATINVERT
    case 0xAA:  // the destination itself
        return;  // paper cannot be inverted
    default:
        // Without a brush the fill stays empty and emit drops the figure.
        if (brush)
            fill = fill_of(dc, *brush);
        if (fill && (rop == 0x0F || rop == 0x33))  // the inverted pattern
            fill->colour = ~fill->colour & 0xFFFFFF;
        break;
    }
    emit(dc, rect_path(static_cast<double>(sx(dc, r.left)), static_cast<double>(sy(dc, r.top)),
                       static_cast<double>(sx(dc, r.right)), static_cast<double>(sy(dc, r.bottom))),
         fill, std::nullopt);
}

// `pixels` is taken by value, so inverting it and moving it into the image touch only this
// function's copy.
void vector_image(Dc& dc, long long x, long long y, long long width, long long height, Surface pixels, bool mirror_x,
                  bool mirror_y, std::uint8_t rop)
{
    if (width == 0 || height == 0 || pixels.width <= 0 || pixels.height <= 0)
        return;
    if (rop == 0x33 || rop == 0x11)  // NOTSRCCOPY, NOTSRCERASE: the source inverted
        for (auto& p : pixels.pixels)
            p = ~p & 0xFFFFFF;
    VectorImage image;
    image.pixels = std::move(pixels);
    // A negative size extends left or up from the point: x 100 with width -40 covers 60 to 100.
    // The sign only places the image; mirroring comes from the two flags.
    long long l = width < 0 ? x + width : x, t = height < 0 ? y + height : y;
    image.x = static_cast<double>(sx(dc, l));
    image.y = static_cast<double>(sy(dc, t));
    image.width = static_cast<double>(std::llabs(width));
    image.height = static_cast<double>(std::llabs(height));
    image.mirror_x = mirror_x;
    image.mirror_y = mirror_y;
    image.smooth = dc.state.stretch_mode == HALFTONE;
    cut_to_clip(dc);
    dc.sink->image(image);
}

void vector_text(Dc& dc, const TextFrame& f, const std::string& text, const std::vector<int>& advances,
                 const Font& font, const RECT* clip_rect)
{
    // Frame point (a, b) on the surface.
    auto at = [&](double a, double b) {
        // `a` runs along the text and `b` down from its top. Unturned this is (X + a, Y + b); with
        // cs 0 and sn 1 it is (X + b, Y - a), text running upwards. X and Y are used as surface
        // coordinates, without sx and sy, whereas the clip rectangle below still needs them.
        return std::pair<double, double>{f.X + a * f.cs + b * f.sn, f.Y - a * f.sn + b * f.cs};
    };
    // Four turned corners instead of rect_path, since the box follows the text's angle.
    auto frame_box = [&](double a0, double b0, double a1, double b1) {
        VectorPath p;
        auto [x0, y0] = at(a0, b0);
        auto [x1, y1] = at(a1, b0);
        auto [x2, y2] = at(a1, b1);
        auto [x3, y3] = at(a0, b1);
        p.move(x0, y0);
        p.line(x1, y1);
        p.line(x2, y2);
        p.line(x3, y3);
        p.close();
        return p;
    };
    std::optional<RECT> clip;
    if (clip_rect)
        clip = RECT{static_cast<LONG>(sx(dc, clip_rect->left)), static_cast<LONG>(sy(dc, clip_rect->top)),
                    static_cast<LONG>(sx(dc, clip_rect->right)), static_cast<LONG>(sy(dc, clip_rect->bottom))};
    if (dc.state.bk_mode == OPAQUE && f.width > 0 && !clip) {
        VectorFill bk;
        bk.colour = plain_colour(dc.state.bk_colour);
        emit(dc, frame_box(f.ox, f.oy, f.ox + f.width, f.oy + f.height), bk, std::nullopt);
    }
    VectorGlyphRun run;
    run.text = text;
    double pen = 0;
    for (int a : advances) {
        // Each offset is the pen position before its own advance: advances 7, 5, 6 give 0, 7, 12.
        run.offsets.push_back(pen);
        pen += a;
    }
    // The run is placed by its baseline, which lies `ascent` below the frame's top, not by the top
    // corner.
    std::tie(run.x, run.y) = at(f.ox, f.oy + f.ascent);
    run.angle = std::atan2(f.sn, f.cs);
    run.colour = plain_colour(dc.state.text_colour);
    run.font = font_source(font.lf);
    run.clip = clip;
    if (!run.text.empty()) {
        cut_to_clip(dc);
        dc.sink->text(run);
    }
    // Underline and strikeout are filled boxes in the text's colour, turned with the frame. They
    // depend on the frame's width, not on there being characters.
    if ((font.lf.lfUnderline || font.lf.lfStrikeOut) && f.width > 0) {
        VectorFill ink;
        ink.colour = run.colour;
        // A twentieth of the height, at least one pixel: height 50 gives 3, height 12 gives 1.
        double thick = std::max(1.0, std::round(f.height / 20.0));
        if (font.lf.lfUnderline) {
            // One pixel below the baseline, but pulled up where the box would end past the frame.
            // Height 20 with ascent 16 gives 17; with ascent 19 it is held at 19.
            double b = std::min<double>(f.height - thick, f.ascent + 1);
            emit(dc, frame_box(f.ox, f.oy + b, f.ox + f.width, f.oy + b + thick), ink, std::nullopt);
        }
        if (font.lf.lfStrikeOut) {
            // About two thirds of the ascent down from the top, in whole numbers: ascent 16 gives
            // 16 - 5 = 11.
            double b = std::max(0, f.ascent - f.ascent / 3);
            emit(dc, frame_box(f.ox, f.oy + b, f.ox + f.width, f.oy + b + thick), ink, std::nullopt);
        }
    }
}

}  // namespace gdi

using namespace gdi;

// Returns null without a sink, since the drawing functions call it unchecked. The DC shares
// ownership of the sink, and the resolution in `caps` sets the scale of dashes and hatches.
HDC gdi_create_vector_dc(std::shared_ptr<VectorSink> sink, const DeviceCaps& caps)
{
    if (!sink)
        return nullptr;
    auto dc = std::make_unique<Dc>();
    dc->kind = DcKind::Vector;
    dc->sink = std::move(sink);
    dc->caps = caps;
    return new_dc(std::move(dc));
}
