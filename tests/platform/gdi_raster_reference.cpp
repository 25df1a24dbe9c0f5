// The raster rules of the shape calls as first written: every figure
// collects its pixels in a hash set, then applies the raster operation pixel
// by pixel. The span rasteriser must draw exactly the same pixels; the
// differential tests compare the two on random figures.
#include "tests/platform/gdi_raster_reference.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>

#include "platform/gdi/internal.h"

namespace raster_reference {
using namespace gdi;
namespace {

// Draws shapes and text by testing one pixel at a time, using the DC's own state, limits and
// excluded areas. A shape call first gathers its outline in a PixelSet in surface coordinates,
// then fills the interior while skipping the pixels in that set, and finally applies the pen to
// the set. The set ensures that a pixel covered by several segments gets the raster operation
// once; with R2_NOT, a second application would undo the first. FillRect and ExtTextOutA touch
// each pixel at most once by their loops, so they write straight to the surface without a set.
constexpr double kPi = std::numbers::pi;

// A pen pixel takes the pen colour and a gap pixel the background colour. Gaps of a transparent
// line have the value 0 and are not put in a set at all, so the brush may fill them.
enum : std::uint8_t { kPenPixel = 1, kGapPixel = 2 };

// A set of surface pixels with a value each, restricted to a rectangle.
class PixelSet {
public:
    // The limits are half-open: left and top belong to the area, right and bottom do not.
    explicit PixelSet(RECT limits) : lim_(limits) {}
    bool inside(long long x, long long y) const
    {
        return x >= lim_.left && x < lim_.right && y >= lim_.top && y < lim_.bottom;
    }
    void add(long long x, long long y, std::uint8_t value)
    {
        // Testing the range first also means that the 64-bit coordinates fit the two 32-bit halves
        // of the key built below.
        if (!inside(x, y))
            return;
        // The row goes in the upper half and the column in the lower half. A pixel keeps the first
        // value it was given: if one segment stores a dash there, a later segment's gap does not
        // replace it.
        auto key = static_cast<std::uint64_t>((y << 32) | (x & 0xFFFFFFFF));
        if (map_.emplace(key, value).second)
            order_.push_back(key);
    }
    // Must build the key exactly as add() does. Going through unsigned keeps a negative x from
    // spreading its sign bits into the row half.
    bool contains(int x, int y) const { return map_.count(static_cast<std::uint64_t>((static_cast<long long>(y) << 32) | (static_cast<unsigned>(x)))) != 0; }
    template <class F>
    void each(F&& f) const
    {
        // Visits each pixel once, in the order it was first added. The casts to signed types
        // restore negative coordinates.
        for (auto key : order_)
            f(static_cast<int>(static_cast<std::int32_t>(key & 0xFFFFFFFF)),
              static_cast<int>(static_cast<std::int64_t>(key) >> 32), map_.at(key));
    }
    const RECT& limits() const { return lim_; }

private:
    RECT lim_;
    std::unordered_map<std::uint64_t, std::uint8_t> map_;
    std::vector<std::uint64_t> order_;
};

// Pen value of the n-th pixel of a styled line (0: not drawn).
std::uint8_t style_value(const Pen& pen, int bk_mode, long long n)
{
    // Runs alternate between dash and gap, starting with a dash, and no runs means a solid line.
    // With runs of 3 and 1 the period is 4: pixel 6 is at position 2, in the dash, and pixel 7 is
    // at position 3, in the gap.
    const auto& runs = style_runs(pen.style);
    if (runs.empty())
        return kPenPixel;
    long long period = 0;
    for (int r : runs)
        period += r;
    // n must not be negative, because the remainder would then be negative too and fall into the
    // first dash.
    long long pos = n % period;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (pos < runs[i])
            return (i % 2 == 0) ? kPenPixel : (bk_mode == OPAQUE ? kGapPixel : 0);
        pos -= runs[i];
    }
    return kPenPixel;
}

long long floor_div(long long a, long long b)
{
    // Division in C++ truncates towards zero, so a negative inexact quotient is lowered by one: -7
    // / 2 gives -3 and becomes -4.
    long long q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Thin line from (x0,y0) towards (x1,y1), end pixel excluded; `phase` counts
// pixels for the line style and runs on across segments.
void thin_segment(PixelSet& set, const Pen& pen, int bk_mode, long long x0, long long y0, long long x1,
                  long long y1, long long& phase)
{
    long long dx = x1 - x0, dy = y1 - y0;
    long long adx = std::llabs(dx), ady = std::llabs(dy);
    long long sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    // A segment has one pixel per step along its longer axis. A segment of zero length draws
    // nothing and leaves the phase as it was.
    long long n = std::max(adx, ady);
    if (n == 0)
        return;
    const RECT& lim = set.limits();
    // An exact diagonal counts as x-major.
    bool xmajor = adx >= ady;
    long long major0 = xmajor ? x0 : y0, smajor = xmajor ? sx : sy;
    long long lo = xmajor ? lim.left : lim.top, hi = xmajor ? lim.right : lim.bottom;
    // Steps whose major coordinate lies within [lo, hi).
    long long i0, i1;
    if (smajor > 0) {
        i0 = lo - major0;
        i1 = hi - major0;
    } else {
        // Going down, step i is at major0 - i, so the range is turned round. From 10 with limits 0
        // to 8, i0 is 3, which is coordinate 7, and i1 is 11, which makes coordinate 0 the last
        // one drawn.
        i0 = major0 - hi + 1;
        i1 = major0 - lo + 1;
    }
    i0 = std::max(i0, 0LL);
    i1 = std::min(i1, n);
    long long amaj = xmajor ? adx : ady, amin = xmajor ? ady : adx;
    for (long long i = i0; i < i1; ++i) {
        long long minor = floor_div(2 * i * amin + amaj, 2 * amaj);
        long long x = xmajor ? x0 + sx * i : x0 + sx * minor;
        long long y = xmajor ? y0 + sy * minor : y0 + sy * i;
        // i counts from the true start of the segment, so a line that enters from outside the
        // limits shows the same dashes as it would unclipped.
        std::uint8_t v = style_value(pen, bk_mode, phase + i);
        if (v)
            set.add(x, y, v);
    }
    // Adds the full length, including steps cut off by the limits, so the next segment continues
    // the pattern in the right place.
    phase += n;
}

// Wide solid line with round caps: pixels whose centres lie within width/2
// of the segment.
void wide_segment(PixelSet& set, int width, double x0, double y0, double x1, double y1)
{
    // Pixel centres are at whole coordinates here. An even width needs its middle between two
    // pixels: width 2 at row 10 is centred on 9.5 and covers rows 9 and 10, while width 3 stays on
    // 10 and covers 9 to 11.
    double shift = (width % 2 == 0) ? -0.5 : 0.0;
    x0 += shift;
    y0 += shift;
    x1 += shift;
    y1 += shift;
    double r = width / 2.0;
    const RECT& lim = set.limits();
    // Unlike the limits themselves, these four bounds are inclusive, hence the - 1 on the right
    // and bottom.
    long long left = std::max<long long>(lim.left, static_cast<long long>(std::floor(std::min(x0, x1) - r)));
    long long right = std::min<long long>(lim.right - 1, static_cast<long long>(std::ceil(std::max(x0, x1) + r)));
    long long top = std::max<long long>(lim.top, static_cast<long long>(std::floor(std::min(y0, y1) - r)));
    long long bottom = std::min<long long>(lim.bottom - 1, static_cast<long long>(std::ceil(std::max(y0, y1) + r)));
    double vx = x1 - x0, vy = y1 - y0, len2 = vx * vx + vy * vy;
    for (long long y = top; y <= bottom; ++y) {
        // Columns that can lie within r of the segment on this row: those
        // under the part of the segment within r vertically, widened by r.
        double fy = static_cast<double>(y), t0 = 0.0, t1 = 1.0;
        // Finds the part of the segment within r of this row vertically. With y0 = 0, vy = 10 and
        // r = 2, row 5 gives t from 0.3 to 0.7. A horizontal segment keeps the whole range, which
        // also avoids dividing by zero.
        if (vy != 0) {
            double ta = (fy - r - y0) / vy, tb = (fy + r - y0) / vy;
            t0 = std::max(0.0, std::min(ta, tb));
            t1 = std::min(1.0, std::max(ta, tb));
        }
        long long row_left = left, row_right = right;
        // This only saves work; the distance test below decides. The extra column on each side
        // allows for rounding, and when no part of the segment is near, the row is scanned at full
        // width and rejected pixel by pixel.
        if (t0 <= t1) {
            double xa = x0 + t0 * vx, xb = x0 + t1 * vx;
            row_left = std::max(left, static_cast<long long>(std::floor(std::min(xa, xb) - r)) - 1);
            row_right = std::min(right, static_cast<long long>(std::ceil(std::max(xa, xb) + r)) + 1);
        }
        for (long long x = row_left; x <= row_right; ++x) {
            double px = static_cast<double>(x) - x0, py = static_cast<double>(y) - y0;
            // Projects the pixel onto the segment. Clamping t to the end points makes the caps
            // round, and a segment of zero length becomes a disc.
            double t = len2 > 0 ? std::clamp((px * vx + py * vy) / len2, 0.0, 1.0) : 0.0;
            double ex = px - t * vx, ey = py - t * vy;
            // The small allowance keeps pixels at a distance of exactly r from being lost to
            // rounding.
            if (ex * ex + ey * ey <= r * r + 1e-9)
                set.add(x, y, kPenPixel);
        }
    }
}

// A styled pen does not count as wide whatever its width, so its lines are drawn one pixel thick.
bool wide(const Pen& pen) { return pen.width > 1 && style_runs(pen.style).empty(); }

// Outline of an open or closed path of logical points.
void path_outline(const Dc& dc, PixelSet& set, const std::vector<POINT>& pts, bool closed)
{
    const Pen& pen = pen_of(dc);
    if (pen.style == PS_NULL || pts.empty())
        return;
    std::vector<std::pair<long long, long long>> p;
    for (const auto& q : pts)
        p.emplace_back(static_cast<long long>(q.x) + dc.origin.x, static_cast<long long>(q.y) + dc.origin.y);
    // Repeating the first point adds the closing side. With thin lines, that side leaves out its
    // last pixel, which belongs to the start of the first side.
    if (closed)
        p.push_back(p.front());
    // Neighbouring wide segments overlap where they meet; the round caps form the joint and the
    // set merges the shared pixels.
    if (wide(pen)) {
        for (std::size_t i = 0; i + 1 < p.size(); ++i)
            wide_segment(set, pen.width, static_cast<double>(p[i].first), static_cast<double>(p[i].second),
                         static_cast<double>(p[i + 1].first), static_cast<double>(p[i + 1].second));
        if (p.size() == 1)
            wide_segment(set, pen.width, static_cast<double>(p[0].first), static_cast<double>(p[0].second),
                         static_cast<double>(p[0].first), static_cast<double>(p[0].second));
        return;
    }
    // One phase serves the whole path, so dashes run on round the corners and do not restart at
    // each point.
    long long phase = 0;
    for (std::size_t i = 0; i + 1 < p.size(); ++i)
        thin_segment(set, pen, dc.state.bk_mode, p[i].first, p[i].second, p[i + 1].first, p[i + 1].second, phase);
}

void apply_pen(Dc& dc, const PixelSet& set)
{
    std::uint32_t pen = device_pixel(dc, pen_of(dc).colour);
    std::uint32_t gap = device_pixel(dc, dc.state.bk_colour);
    int rop = dc.state.rop2;
    set.each([&](int x, int y, std::uint8_t v) {
        // The set already respects the DC's limits, but excluded areas are tested only here, at
        // the moment of writing.
        if (dc.masked(x, y))
            return;
        auto& d = dc.draw_surface()->at(x, y);
        d = apply_rop2(rop, v == kGapPixel ? gap : pen, d);
    });
}

// Fills the pixels `inside` accepts within the box, skipping the outline.
template <class Inside>
void apply_fill(Dc& dc, long long left, long long top, long long right, long long bottom, const PixelSet& outline,
                Inside inside)
{
    const Brush& brush = brush_of(dc);
    if (brush.style == BS_NULL)
        return;
    // The box is half-open and in surface coordinates. If it misses the limits, the loops below do
    // not run.
    RECT lim = dc.limits();
    left = std::max<long long>(left, lim.left);
    top = std::max<long long>(top, lim.top);
    right = std::min<long long>(right, lim.right);
    bottom = std::min<long long>(bottom, lim.bottom);
    int rop = dc.state.rop2;
    for (long long y = top; y < bottom; ++y)
        for (long long x = left; x < right; ++x) {
            int xi = static_cast<int>(x), yi = static_cast<int>(y);
            // A pixel held by the outline is left to apply_pen, so it does not get both the brush
            // and the pen operation. This includes the gaps of an opaque line.
            if (!inside(xi, yi) || outline.contains(xi, yi) || dc.masked(x, y))
                continue;
            std::uint32_t p;
            // When brush_pixel returns false the surface keeps its old value.
            if (brush_pixel(dc, brush, xi, yi, p)) {
                auto& d = dc.draw_surface()->at(xi, yi);
                d = apply_rop2(rop, p, d);
            }
        }
}

// A directed polygon side in surface coordinates. Its direction matters: whether it runs down or
// up gives the sign used for the winding count.
struct Edge {
    double x0, y0, x1, y1;
};

// Pixels of a polygon's interior: centres inside the polygon (vertices are
// pixel corners), by the DC's fill mode.
// Several closed rings fill as one figure (PolyPolygon): holes by the fill mode.
void fill_polygon(Dc& dc, const std::vector<std::vector<POINT>>& rings, const PixelSet& outline)
{
    if (brush_of(dc).style == BS_NULL)
        return;
    std::vector<Edge> edges;
    double miny = 1e300, maxy = -1e300;
    for (const auto& pts : rings) {
        // A ring of fewer than three points encloses nothing; it still has an outline, but adds no
        // edges here.
        if (pts.size() < 3)
            continue;
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const POINT& a = pts[i];
            const POINT& b = pts[(i + 1) % pts.size()];
            double ax = static_cast<double>(a.x) + dc.origin.x, ay = static_cast<double>(a.y) + dc.origin.y;
            double bx = static_cast<double>(b.x) + dc.origin.x, by = static_cast<double>(b.y) + dc.origin.y;
            miny = std::min({miny, ay, by});
            maxy = std::max({maxy, ay, by});
            // Horizontal sides are left out: they do not cross the middle of a row, and they would
            // make the division for the crossing point one by zero.
            if (ay != by)
                edges.push_back(Edge{ax, ay, bx, by});
        }
    }
    if (edges.empty())
        return;
    RECT lim = dc.limits();
    long long top = std::max<long long>(lim.top, static_cast<long long>(std::floor(miny)));
    long long bottom = std::min<long long>(lim.bottom, static_cast<long long>(std::ceil(maxy)));
    const Brush& brush = brush_of(dc);
    int rop = dc.state.rop2;
    std::vector<std::pair<double, int>> xs;
    for (long long y = top; y < bottom; ++y) {
        // Rows are sampled at their middle. Vertices have whole coordinates, so the sample line
        // does not pass through one, and a closed ring gives an even number of crossings.
        double yc = static_cast<double>(y) + 0.5;
        xs.clear();
        for (const Edge& e : edges) {
            double lo = std::min(e.y0, e.y1), hi = std::max(e.y0, e.y1);
            if (yc < lo || yc >= hi)
                continue;
            // The side from (0,0) to (4,8) crosses the middle of row 2, at 2.5, where x is 1.25.
            double x = e.x0 + (yc - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0);
            xs.emplace_back(x, e.y1 > e.y0 ? 1 : -1);
        }
        std::sort(xs.begin(), xs.end());
        int winding = 0;
        for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
            winding += xs[i].second;
            // WINDING fills where the signs passed so far do not cancel out; otherwise every
            // second gap between crossings is filled, starting with the first.
            bool in = dc.state.poly_fill_mode == WINDING ? winding != 0 : (i % 2 == 0);
            if (!in)
                continue;
            // Takes the pixels whose centre lies from the left crossing up to, but not including,
            // the right one. Crossings at 1.25 and 3.5 give pixels 1 and 2. Spans that meet share
            // no pixel, so none is combined with the brush twice.
            long long x0 = std::max<long long>(lim.left, static_cast<long long>(std::ceil(xs[i].first - 0.5)));
            long long x1 = std::min<long long>(lim.right, static_cast<long long>(std::ceil(xs[i + 1].first - 0.5)));
            for (long long x = x0; x < x1; ++x) {
                int xi = static_cast<int>(x), yi = static_cast<int>(y);
                if (outline.contains(xi, yi) || dc.masked(x, y))
                    continue;
                std::uint32_t p;
                if (brush_pixel(dc, brush, xi, yi, p)) {
                    auto& d = dc.draw_surface()->at(xi, yi);
                    d = apply_rop2(rop, p, d);
                }
            }
        }
    }
}

// Ellipse geometry of a bounding box (right/bottom exclusive), in surface
// pixel-index coordinates.
struct EllipseBox {
    // Centre and half-axes are measured between pixel centres: a box from 0 to 10 holds pixels 0
    // to 9, so cx and a are both 4.5.
    double cx, cy, a, b;
    long long left, top, right, bottom;
    bool inside(double x, double y, double da = 0.5) const
    {
        // The half-axes grow by da before the test; the default of half a pixel reaches the outer
        // edge of the border pixels. A negative da can use up an axis, and then nothing is inside.
        double ra = a + da, rb = b + da;
        if (ra <= 0 || rb <= 0)
            return false;
        double u = (x - cx) / ra, v = (y - cy) / rb;
        return u * u + v * v <= 1.0 + 1e-12;
    }
    double angle(double x, double y) const
    {
        // Angles run counter-clockwise on screen from 0 up to 2 pi. Rows grow downwards, so y is
        // negated, and a point straight above the centre has the angle pi / 2.
        double t = std::atan2(-(y - cy), x - cx);
        return t < 0 ? t + 2 * kPi : t;
    }
    // The point where the radial at angle t meets the ellipse, rounded.
    std::pair<long long, long long> on_ellipse(double t) const
    {
        double ux = std::cos(t), uy = -std::sin(t);
        // k is the distance from the centre to the curve along the radial. A box too thin to have
        // both half-axes yields the centre itself, which avoids dividing by zero.
        double k = (a > 0 && b > 0) ? 1.0 / std::sqrt((ux / a) * (ux / a) + (uy / b) * (uy / b)) : 0.0;
        return {std::llround(cx + ux * k), std::llround(cy + uy * k)};
    }
};

EllipseBox ellipse_box(const Dc& dc, int l, int t, int r, int b)
{
    // Opposite corners may be given in either order.
    long long L = std::min(l, r), R = std::max(l, r), T = std::min(t, b), B = std::max(t, b);
    L += dc.origin.x;
    R += dc.origin.x;
    T += dc.origin.y;
    B += dc.origin.y;
    EllipseBox e;
    e.left = L;
    e.top = T;
    e.right = R;
    e.bottom = B;
    // The - 1 is there because right and bottom are exclusive. An empty side would make a
    // half-axis -0.5, which is raised to 0 below.
    e.cx = (static_cast<double>(L + R) - 1) / 2;
    e.cy = (static_cast<double>(T + B) - 1) / 2;
    e.a = std::max(0.0, (static_cast<double>(R - L) - 1) / 2);
    e.b = std::max(0.0, (static_cast<double>(B - T) - 1) / 2);
    return e;
}

// Outline pixels of an ellipse, optionally limited to an angular range,
// with the pen's style applied along the curve.
void ellipse_outline(const Dc& dc, PixelSet& set, const EllipseBox& e, bool ranged, double start, double sweep)
{
    const Pen& pen = pen_of(dc);
    if (pen.style == PS_NULL)
        return;
    RECT lim = set.limits();
    int w = wide(pen) ? pen.width : 1;
    double half = w / 2.0;
    // A styled outline's dashes are counted along the whole curve, the
    // pixels beyond the limits included.
    const bool styled = !style_runs(pen.style).empty();
    // The search area is widened beyond the DC's limits here, but set.add() still drops the pixels
    // outside them, so they only count towards the dash pattern.
    if (styled)
        lim = RECT{static_cast<LONG>(e.left - w), static_cast<LONG>(e.top - w), static_cast<LONG>(e.right + w),
                   static_cast<LONG>(e.bottom + w)};
    long long l = std::max<long long>(lim.left, e.left - w), r = std::min<long long>(lim.right, e.right + w);
    long long t = std::max<long long>(lim.top, e.top - w), b = std::min<long long>(lim.bottom, e.bottom + w);
    std::vector<std::pair<double, std::pair<long long, long long>>> pixels;
    for (long long y = t; y < b; ++y)
        for (long long x = l; x < r; ++x) {
            double fx = static_cast<double>(x), fy = static_cast<double>(y);
            bool on;
            if (w == 1) {
                // A thin outline consists of inside pixels with at least one outside neighbour
                // above, below, left or right.
                on = e.inside(fx, fy) && (!e.inside(fx - 1, fy) || !e.inside(fx + 1, fy) || !e.inside(fx, fy - 1) ||
                                          !e.inside(fx, fy + 1));
            } else {
                // A wide outline is the ring between the ellipse grown by half the width and the
                // one shrunk by it. If the shrunk one vanishes, the ring becomes a filled ellipse.
                on = e.inside(fx, fy, half) && !e.inside(fx, fy, -half);
            }
            if (!on)
                continue;
            double ang = e.angle(fx, fy);
            if (ranged) {
                // The counter-clockwise distance from the start angle. Both angles lie in 0 to 2
                // pi, so adding 4 pi keeps the value positive for fmod. Storing this distance as
                // the angle makes the dashes start at the start of the arc.
                double d = std::fmod(ang - start + 4 * kPi, 2 * kPi);
                if (d > sweep + 1e-12)
                    continue;
                ang = d;
            }
            pixels.push_back({ang, {x, y}});
        }
    // Pixels were found row by row, but dashes have to follow the curve, so they are sorted by
    // angle, then by x and y. A solid pen gives them equal values and needs no order.
    if (styled)
        std::sort(pixels.begin(), pixels.end());
    long long n = 0;
    for (const auto& [ang, p] : pixels) {
        // Dashes are counted in pixels, not in distance along the curve.
        std::uint8_t v = style_value(pen, dc.state.bk_mode, n++);
        if (v)
            set.add(p.first, p.second, v);
    }
}

void line_into(const Dc& dc, PixelSet& set, std::pair<long long, long long> a, std::pair<long long, long long> b)
{
    const Pen& pen = pen_of(dc);
    if (pen.style == PS_NULL)
        return;
    if (wide(pen)) {
        wide_segment(set, pen.width, static_cast<double>(a.first), static_cast<double>(a.second),
                     static_cast<double>(b.first), static_cast<double>(b.second));
        return;
    }
    long long phase = 0;
    thin_segment(set, pen, dc.state.bk_mode, a.first, a.second, b.first, b.second, phase);
    // thin_segment leaves out the end pixel, so it is added here. If the set already holds that
    // pixel, the earlier value stays.
    set.add(b.first, b.second, kPenPixel);
}

enum class ArcKind { Arc, Chord, Pie };


BOOL arc_figure(HDC hdc, ArcKind kind, int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    Dc* dc = find_dc(hdc);
    if (!dc)
        return FALSE;
    if (!dc->draw_surface())
        return FALSE;
    // The start and end points only give directions from the centre; they need not lie on the
    // ellipse.
    EllipseBox e = ellipse_box(*dc, l, t, r, b);
    double start = e.angle(static_cast<double>(xs) + dc->origin.x, static_cast<double>(ys) + dc->origin.y);
    double end = e.angle(static_cast<double>(xe) + dc->origin.x, static_cast<double>(ye) + dc->origin.y);
    // The sweep runs counter-clockwise from start to end. From 3/2 pi to 1/2 pi, the difference of
    // -pi plus 4 pi is reduced to pi.
    double sweep = std::fmod(end - start + 4 * kPi, 2 * kPi);
    bool full = sweep == 0.0;  // start and end on the same radial: the whole ellipse
    if (full)
        sweep = 2 * kPi;
    PixelSet outline(dc->limits());
    // A full ellipse also goes in as a range, so that its dashes start at the given radial.
    ellipse_outline(*dc, outline, e, true, start, sweep);
    auto ps = e.on_ellipse(start), pe = e.on_ellipse(start + sweep);
    std::pair<long long, long long> centre{std::llround(e.cx), std::llround(e.cy)};
    // A full ellipse gets no radials and no chord. The lines join the set after the curve, so
    // where they meet it the curve's pixel value stays.
    if (kind == ArcKind::Pie && !full) {
        line_into(*dc, outline, centre, ps);
        line_into(*dc, outline, centre, pe);
    } else if (kind == ArcKind::Chord && !full) {
        line_into(*dc, outline, pe, ps);
    }
    if (kind != ArcKind::Arc) {
        // The middle of the arc shows which side of the chord to fill: side is the cross product
        // that tells where this point lies relative to the line from start to end.
        double mid = start + sweep / 2;
        auto pm = e.on_ellipse(mid);
        double ax = static_cast<double>(ps.first), ay = static_cast<double>(ps.second);
        double cx = static_cast<double>(pe.first) - ax, cy = static_cast<double>(pe.second) - ay;
        double side = cx * (static_cast<double>(pm.second) - ay) - cy * (static_cast<double>(pm.first) - ax);
        apply_fill(*dc, e.left, e.top, e.right, e.bottom, outline, [&](int x, int y) {
            if (!e.inside(x, y))
                return false;
            if (full)
                return true;
            if (kind == ArcKind::Pie) {
                double d = std::fmod(e.angle(x, y) - start + 4 * kPi, 2 * kPi);
                // The centre pixel is accepted whatever its angle, since all radials meet there
                // and its angle does not tell whether it belongs to the sector.
                return d <= sweep || (x == centre.first && y == centre.second);
            }
            double s = cx * (y - ay) - cy * (x - ax);
            // A pixel is filled when it lies on the same side as the middle of the arc or on the
            // chord itself. If side is 0, this test accepts each pixel within the ellipse.
            return s * side >= 0;
        });
    }
    apply_pen(*dc, outline);
    return TRUE;
}

}  // namespace

BOOL LineTo(HDC hdc, int x, int y)
{
    Dc* dc = find_dc(hdc);
    if (!dc)
        return FALSE;
    POINT from = dc->state.pos;
    // The current position moves even when the DC has no surface and the call returns FALSE.
    dc->state.pos = POINT{x, y};
    if (!dc->draw_surface())
        return FALSE;
    PixelSet set(dc->limits());
    // A thin line stops before its end pixel, so a LineTo that continues from there draws that
    // pixel just once.
    path_outline(*dc, set, {from, POINT{x, y}}, false);
    apply_pen(*dc, set);
    return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* points, int count)
{
    Dc* dc = find_dc(hdc);
    if (!dc || !points || count < 2)
        return FALSE;
    std::vector<POINT> pts(points, points + count);
    if (!dc->draw_surface())
        return FALSE;
    PixelSet set(dc->limits());
    path_outline(*dc, set, pts, false);
    apply_pen(*dc, set);
    return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* points, int count)
{
    Dc* dc = find_dc(hdc);
    if (!dc || !points || count < 2)
        return FALSE;
    std::vector<POINT> pts(points, points + count);
    if (!dc->draw_surface())
        return FALSE;
    // The outline has to be complete before the fill, which uses it to skip pixels. Two points are
    // accepted and give an outline without a fill.
    PixelSet outline(dc->limits());
    path_outline(*dc, outline, pts, true);
    fill_polygon(*dc, {pts}, outline);
    apply_pen(*dc, outline);
    return TRUE;
}

BOOL PolyPolygon(HDC hdc, const POINT* points, const INT* counts, int polygons)
{
    Dc* dc = find_dc(hdc);
    if (!dc || !points || !counts || polygons <= 0)
        return FALSE;
    std::vector<std::vector<POINT>> rings;
    const POINT* p = points;
    for (int i = 0; i < polygons; ++i) {
        // The counts are checked before drawing begins, so a ring that is too short leaves the
        // surface unchanged.
        if (counts[i] < 2)
            return FALSE;
        rings.emplace_back(p, p + counts[i]);
        p += counts[i];
    }
    if (!dc->draw_surface())
        return FALSE;
    PixelSet outline(dc->limits());
    // The rings share one set, so pixels common to two outlines get the pen once. The dash pattern
    // starts afresh with each ring.
    for (const auto& r : rings)
        path_outline(*dc, outline, r, true);
    fill_polygon(*dc, rings, outline);
    apply_pen(*dc, outline);
    return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom)
{
    Dc* dc = find_dc(hdc);
    if (!dc)
        return FALSE;
    if (!dc->draw_surface())
        return FALSE;
    // Opposite corners may come in either order; right and bottom are exclusive from here on.
    int l = std::min(left, right), r = std::max(left, right), t = std::min(top, bottom), b = std::max(top, bottom);
    const Pen& pen = pen_of(*dc);
    PixelSet outline(dc->limits());
    long long ox = dc->origin.x, oy = dc->origin.y;
    if (pen.style == PS_NULL) {
        // Without a pen the interior is one pixel smaller on the right and bottom.
        apply_fill(*dc, l + ox, t + oy, r - 1 + ox, b - 1 + oy, outline, [](int, int) { return true; });
        return TRUE;
    }
    // An empty rectangle draws nothing but still counts as success.
    if (r - l < 1 || b - t < 1)
        return TRUE;
    // Moves the ring inwards so that the stroke stays within the box. With width 5 and a box from
    // 0 to 20, the inset is 2, the ring runs from column 2 to 17 and the stroke covers 0 to 4 and
    // 15 to 19.
    int inset = (pen.style == PS_INSIDEFRAME && pen.width > 1) ? pen.width / 2 : 0;
    std::vector<POINT> ring{{l + inset, t + inset}, {r - 1 - inset, t + inset}, {r - 1 - inset, b - 1 - inset},
                            {l + inset, b - 1 - inset}};
    // Drawn as a closed ring, the way back would run over the way out, and its dashes could land
    // in the transparent gaps. The end pixel is then added separately, which also makes a 1 by 1
    // rectangle visible with a thin pen.
    if (r - l == 1 || b - t == 1) {
        // A one-pixel-wide rectangle is a single line, drawn once.
        path_outline(*dc, outline, {ring[0], ring[2]}, false);
        outline.add(ring[2].x + ox, ring[2].y + oy, kPenPixel);
    } else {
        path_outline(*dc, outline, ring, true);
    }
    apply_fill(*dc, l + ox, t + oy, r + ox, b + oy, outline, [](int, int) { return true; });
    apply_pen(*dc, outline);
    return TRUE;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom)
{
    Dc* dc = find_dc(hdc);
    if (!dc)
        return FALSE;
    if (!dc->draw_surface())
        return FALSE;
    EllipseBox e = ellipse_box(*dc, left, top, right, bottom);
    PixelSet outline(dc->limits());
    // The two angles are unused when ranged is false. With PS_NULL the outline stays empty and the
    // fill reaches the edge of the ellipse.
    ellipse_outline(*dc, outline, e, false, 0, 0);
    apply_fill(*dc, e.left, e.top, e.right, e.bottom, outline, [&](int x, int y) { return e.inside(x, y); });
    apply_pen(*dc, outline);
    return TRUE;
}

BOOL Arc(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    return arc_figure(hdc, ArcKind::Arc, l, t, r, b, xs, ys, xe, ye);
}
BOOL Chord(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    return arc_figure(hdc, ArcKind::Chord, l, t, r, b, xs, ys, xe, ye);
}
BOOL Pie(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    return arc_figure(hdc, ArcKind::Pie, l, t, r, b, xs, ys, xe, ye);
}


void FillRect(HDC hdc, const RECT* rect, HBRUSH brush_handle)
{
    Dc* found = find_dc(hdc);
    auto brush = find<Brush>(brush_handle);
    if (!found || !rect || !brush || !found->draw_surface())
        return;
    Dc& dc = *found;
    RECT lim = dc.limits();
    // The corners are not put in order, so a rectangle with left beyond right or top beyond bottom
    // fills nothing.
    long long l = std::max<long long>(static_cast<long long>(rect->left) + dc.origin.x, lim.left);
    long long t = std::max<long long>(static_cast<long long>(rect->top) + dc.origin.y, lim.top);
    long long rr = std::min<long long>(static_cast<long long>(rect->right) + dc.origin.x, lim.right);
    long long b = std::min<long long>(static_cast<long long>(rect->bottom) + dc.origin.y, lim.bottom);
    for (long long y = t; y < b; ++y)
        for (long long x = l; x < rr; ++x) {
            std::uint32_t p = 0;
            if (dc.masked(x, y))
                continue;
            if (!brush_pixel(dc, *brush, static_cast<int>(x), static_cast<int>(y), p))
                continue;
            auto& d = dc.draw_surface()->at(static_cast<int>(x), static_cast<int>(y));
            // The operation is fixed by the code passed here; the DC's ROP2 mode is not consulted.
            d = apply_rop3(0xF0, p, 0, d);
        }
}

namespace {
// The measured text: one advance per byte, with width as their sum. Height and ascent come from
// the font, so an empty string still has a height.
struct Layout {
    std::string text;
    std::vector<int> advances;
    int width = 0;
    int height = 0;
    int ascent = 0;
};

Layout layout(const Dc& dc, LPCSTR text, int length, const INT* dx)
{
    Layout l;
    if (text && length > 0)
        l.text.assign(text, static_cast<std::size_t>(length));
    const FontFace& face = font_of(dc).resolve();
    l.ascent = face.metrics().ascent;
    l.height = face.metrics().height();
    for (std::size_t i = 0; i < l.text.size(); ++i) {
        // When given, dx replaces the glyphs' own advances and must hold one entry for each byte
        // of the text.
        int a = dx ? dx[i] : face.glyph(static_cast<unsigned char>(l.text[i])).advance;
        l.advances.push_back(a);
        l.width += a;
    }
    return l;
}

}  // namespace

BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length, const INT* dx)
{
    Dc* dc = find_dc(hdc);
    if (!dc || (length > 0 && !text) || !dc->draw_surface())
        return FALSE;
    const Font& font = font_of(*dc);
    const FontFace& face = font.resolve();
    Layout l = layout(*dc, text, static_cast<int>(length), dx);
    UINT align = dc->state.text_align;
    // With TA_UPDATECP the x and y passed in are ignored and the current position is used instead.
    if (align & TA_UPDATECP) {
        x = dc->state.pos.x;
        y = dc->state.pos.y;
    }

    RECT lim = dc->limits();
    RECT clip = lim;
    // The rectangle can only narrow the DC's limits. An empty one leaves the clip empty and no
    // text is drawn.
    if (rect && (options & ETO_CLIPPED)) {
        clip.left = std::max<LONG>(clip.left, rect->left + dc->origin.x);
        clip.top = std::max<LONG>(clip.top, rect->top + dc->origin.y);
        clip.right = std::min<LONG>(clip.right, rect->right + dc->origin.x);
        clip.bottom = std::min<LONG>(clip.bottom, rect->bottom + dc->origin.y);
    }
    // The background goes down before the glyphs, which would otherwise be covered. It fills the
    // whole rectangle, even beyond the text.
    if (rect && (options & ETO_OPAQUE)) {
        Brush bk;
        bk.colour = dc->state.bk_colour;
        fill_rect_rop3(*dc, *rect, &bk, 0xF0);
    }

    int w = l.width, h = l.height;
    // Alignment in the text's own frame.
    int ox = 0, oy = 0;
    // TA_CENTER contains the TA_RIGHT bit, and TA_BASELINE contains the TA_BOTTOM bit. The full
    // masks therefore have to be compared first, or centred text would be taken for right-aligned.
    if ((align & TA_CENTER) == TA_CENTER)
        ox = -(w / 2);
    else if (align & TA_RIGHT)
        ox = -w;
    if ((align & TA_BASELINE) == TA_BASELINE)
        oy = -l.ascent;
    else if (align & TA_BOTTOM)
        oy = -h;

    // Rotation by the escapement (tenths of a degree, counter-clockwise).
    long esc = ((font.lf.lfEscapement % 3600) + 3600) % 3600;
    // The angle has been brought into 0 to 3599, so -900 arrives here as 2700. Right angles get
    // exact values, because the computed cosine of 90 degrees is not quite 0 and could move a
    // sample into the neighbouring cell.
    double cs, sn;
    switch (esc) {
    case 0: cs = 1, sn = 0; break;
    case 900: cs = 0, sn = 1; break;
    case 1800: cs = -1, sn = 0; break;
    case 2700: cs = 0, sn = -1; break;
    default: {
        double a = esc / 10.0 * std::numbers::pi / 180.0;
        cs = std::cos(a);
        sn = std::sin(a);
    }
    }
    // Screen directions: along the baseline u = (cs, -sn), down the cell v = (sn, cs).
    double X = static_cast<double>(x) + dc->origin.x, Y = static_cast<double>(y) + dc->origin.y;
    // The horizontal text mask: l.width x l.height, baseline at row l.ascent.
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(std::max(0, w) * std::max(0, h)), 0);
    int pen_x = 0;
    for (std::size_t i = 0; i < l.text.size(); ++i) {
        const Glyph& g = face.glyph(static_cast<unsigned char>(l.text[i]));
        for (int gy = 0; gy < g.height; ++gy)
            for (int gx = 0; gx < g.width; ++gx) {
                if (!g.mask[static_cast<std::size_t>(gy * g.width + gx)])
                    continue;
                int mx = pen_x + g.left + gx, my = l.ascent + g.top + gy;
                // Parts of a glyph that stick out of the text cell are dropped, so the mask is not
                // written outside its bounds.
                if (mx >= 0 && mx < w && my >= 0 && my < h)
                    mask[static_cast<std::size_t>(my * w + mx)] = 1;
            }
        pen_x += l.advances[i];
    }
    if (font.lf.lfUnderline || font.lf.lfStrikeOut) {
        // The underline is one row below the baseline row, or the last row if the cell ends
        // sooner. The strikeout is a third of the ascent above it: with an ascent of 12, row 8.
        int row_u = std::min(h - 1, l.ascent + 1), row_s = std::max(0, l.ascent - l.ascent / 3);
        for (int mx = 0; mx < w; ++mx) {
            if (font.lf.lfUnderline && row_u >= 0)
                mask[static_cast<std::size_t>(row_u * w + mx)] = 1;
            if (font.lf.lfStrikeOut && row_s < h)
                mask[static_cast<std::size_t>(row_s * w + mx)] = 1;
        }
    }

    // The four corners of the text cell are rotated to find the surface area it can cover. At 90
    // degrees, a corner 10 pixels along the baseline ends up 10 rows above the starting point.
    double corners[4][2] = {{static_cast<double>(ox), static_cast<double>(oy)},
                            {static_cast<double>(ox + w), static_cast<double>(oy)},
                            {static_cast<double>(ox), static_cast<double>(oy + h)},
                            {static_cast<double>(ox + w), static_cast<double>(oy + h)}};
    double minx = 1e300, maxx = -1e300, miny = 1e300, maxy = -1e300;
    for (auto& c : corners) {
        double px = X + c[0] * cs + c[1] * sn, py = Y - c[0] * sn + c[1] * cs;
        minx = std::min(minx, px);
        maxx = std::max(maxx, px);
        miny = std::min(miny, py);
        maxy = std::max(maxy, py);
    }
    long long x0 = std::max<long long>(clip.left, static_cast<long long>(std::floor(minx)) - 1);
    long long x1 = std::min<long long>(clip.right, static_cast<long long>(std::ceil(maxx)) + 1);
    long long y0 = std::max<long long>(clip.top, static_cast<long long>(std::floor(miny)) - 1);
    long long y1 = std::min<long long>(clip.bottom, static_cast<long long>(std::ceil(maxy)) + 1);
    std::uint32_t fg = device_pixel(*dc, dc->state.text_colour);
    std::uint32_t bg = device_pixel(*dc, dc->state.bk_colour);
    bool opaque = dc->state.bk_mode == OPAQUE;
    for (long long py = y0; py < y1; ++py)
        for (long long px = x0; px < x1; ++px) {
            // Works backwards from each surface pixel to the mask, so rotated text has no holes
            // and no pixel is written twice. At 90 degrees, a centre 0.5 right of and 9.5 above
            // the origin maps to a = 9.5 and b = 0.5, which is column 9, row 0 when both offsets
            // are 0.
            double qx = static_cast<double>(px) + 0.5 - X, qy = static_cast<double>(py) + 0.5 - Y;
            double a = qx * cs - qy * sn, b = qx * sn + qy * cs;
            // floor is needed because a plain cast would turn -0.3 into 0 and draw a pixel just
            // outside the cell.
            long long mx = static_cast<long long>(std::floor(a - ox)), my = static_cast<long long>(std::floor(b - oy));
            if (mx < 0 || mx >= w || my < 0 || my >= h)
                continue;
            if (dc->masked(px, py))
                continue;
            // Text replaces the pixel outright, without the DC's raster operation. In OPAQUE mode
            // the rest of the cell takes the background colour.
            bool ink = mask[static_cast<std::size_t>(my * w + mx)] != 0;
            if (ink)
                dc->draw_surface()->at(static_cast<int>(px), static_cast<int>(py)) = fg;
            else if (opaque)
                dc->draw_surface()->at(static_cast<int>(px), static_cast<int>(py)) = bg;
        }
    // The position advances by the text width along the baseline. At 90 degrees and a width of 10,
    // y goes down by 10 and x stays. Both are logical coordinates, without the origin.
    if (align & TA_UPDATECP) {
        dc->state.pos.x = x + static_cast<LONG>(std::lround(w * cs));
        dc->state.pos.y = y - static_cast<LONG>(std::lround(w * sn));
    }
    return TRUE;
}


}  // namespace raster_reference
