#pragma once
// Vector output of GDI drawing. A vector DC does not rasterise: each
// drawing call reaches a VectorSink as a figure (a path to fill and/or
// stroke, a run of glyphs, an image) in device pixels, with the DC's pen,
// brush, font and colours resolved. Printer pages are played into one to
// become PDF pages (platform/print), so lines stay lines and text stays text.
//
// Coordinates are continuous device pixels: pixel (x, y) covers the square
// [x, x+1) x [y, y+1). Figures follow the raster rules' geometry: thin pens
// run through pixel centres, fills cover the pixels the raster would fill.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/gdi/surface.h"

namespace gdi {

struct VectorPath {
    struct Op {
        enum Kind { Move, Line, Arc, Close } kind = Move;
        double x = 0, y = 0;  // Move, Line: the point
        // Arc: the ellipse (centre, radii) and the run from angle `start`
        // by `sweep` (radians, counted counter-clockwise as seen on the
        // screen; the point at angle t is (cx + rx cos t, cy - ry sin t)).
        // Joined to the current point by a line when there is one.
        double cx = 0, cy = 0, rx = 0, ry = 0, start = 0, sweep = 0;
    };
    std::vector<Op> ops;

    void move(double px, double py) { ops.push_back({Op::Move, px, py}); }
    void line(double px, double py) { ops.push_back({Op::Line, px, py}); }
    void arc(double cx, double cy, double rx, double ry, double start, double sweep)
    {
        Op op;
        op.kind = Op::Arc;
        op.cx = cx;
        op.cy = cy;
        op.rx = rx;
        op.ry = ry;
        op.start = start;
        op.sweep = sweep;
        ops.push_back(op);
    }
    void close() { ops.push_back({Op::Close}); }
};

struct VectorStroke {
    COLORREF colour = 0;
    double width = 1;           // device pixels
    bool round = false;         // round caps and joins (wide pens); else butt caps, miter joins
    std::vector<double> dashes;  // on/off lengths in device pixels; empty: solid
    std::optional<COLORREF> gaps;  // the dash gaps' colour (opaque background)
};

struct VectorFill {
    COLORREF colour = 0;
    bool even_odd = true;  // ALTERNATE; false: WINDING
    int hatch = -1;        // HS_* for a hatched brush (lines in `colour`), -1: solid
    double hatch_cell = 8;  // size of the hatch pattern's cell in device pixels
    std::optional<COLORREF> background;  // hatch gaps when the background is opaque
};

// The font file a face's glyphs come from, with its size in device pixels.
struct FontSource {
    std::string file;
    int index = 0;
    double em = 0;    // pixels per em, vertically
    double x_em = 0;  // pixels per em, horizontally (a width asked for stretches it)
};

struct VectorGlyphRun {
    std::string text;              // code page 1252, one glyph a byte
    std::vector<double> offsets;   // each glyph's origin along the baseline from the run's origin
    double x = 0, y = 0;           // the run's origin on the baseline
    double angle = 0;              // baseline direction, radians counter-clockwise on the screen
    COLORREF colour = 0;
    std::optional<FontSource> font;  // none when no font file can be found
    std::optional<RECT> clip;      // ETO_CLIPPED rectangle, device pixels
};

struct VectorImage {
    Surface pixels;          // top-down, already in final colours
    double x = 0, y = 0, width = 0, height = 0;  // where the image lands
    bool mirror_x = false, mirror_y = false;
    bool smooth = false;     // HALFTONE stretching; else nearest pixel
};

class VectorSink {
public:
    virtual ~VectorSink() = default;
    // Fills (when `fill`) and then strokes (when `stroke`) the path.
    virtual void path(const VectorPath& path, const VectorFill* fill, const VectorStroke* stroke) = 0;
    virtual void text(const VectorGlyphRun& run) = 0;
    virtual void image(const VectorImage& image) = 0;
    // The rectangle (device pixels) the figures that follow are cut to, as
    // IntersectClipRect set it; none: they are not cut. Said before every
    // figure.
    virtual void clip(const std::optional<RECT>& rect) { (void)rect; }
};

// The font file and size behind a font as GDI resolves it, for drawing its
// glyphs as outlines; none when no font file stands in for it.
std::optional<FontSource> font_source(const LOGFONTA& lf);

}  // namespace gdi

// A DC whose drawing goes to `sink`; it answers GetDeviceCaps from `caps`.
HDC gdi_create_vector_dc(std::shared_ptr<gdi::VectorSink> sink, const gdi::DeviceCaps& caps);
