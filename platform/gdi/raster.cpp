// Lines and shapes, drawn as runs of pixels. Every primitive first collects
// the set of pixels its outline touches (each pixel once, in surface
// coordinates, inside the DC's limits) as runs, fills its interior row by
// row around them, and then applies the DC's binary raster operation to each
// run, so any figure drawn twice in an inverting mode restores the surface
// exactly.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <span>
#include <vector>

#include "platform/gdi/internal.h"
#include "platform/gdi/spans.h"

namespace gdi {
namespace {

constexpr double kPi = std::numbers::pi;

// The pen values of a styled line, pixel after pixel from a given count.
class StyleWalk {
public:
    StyleWalk(const Pen& pen, int bk_mode, long long n) : runs_(style_runs(pen.style)), gap_(bk_mode == OPAQUE)
    {
        if (runs_.empty())
            return;
        long long period = 0;
        for (int r : runs_)
            period += r;
        pos_ = n % period;
        while (pos_ >= runs_[index_]) {
            pos_ -= runs_[index_];
            ++index_;
        }
    }
    std::uint8_t next()
    {
        if (runs_.empty())
            return kPenPixel;
        std::uint8_t v = (index_ % 2 == 0) ? kPenPixel : (gap_ ? kGapPixel : 0);
        if (++pos_ == runs_[index_]) {
            pos_ = 0;
            index_ = (index_ + 1) % runs_.size();
        }
        return v;
    }

private:
    const std::vector<int>& runs_;
    bool gap_;
    long long pos_ = 0;
    std::size_t index_ = 0;
};

long long floor_div(__int128 a, long long b)
{
    __int128 q = a / b;
    return static_cast<long long>((a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q);
}

// Thin line from (x0,y0) towards (x1,y1), end pixel excluded; `phase` counts
// pixels for the line style and runs on across segments. Calls
// add(x, y, value) for each pixel whose major coordinate lies within `lim`
// (the minor one may not), each pixel once. Solid: the pen is known to have
// no style (every pixel kPenPixel).
template <bool Solid = false, class Add>
void thin_walk(const RECT& lim, const Pen& pen, int bk_mode, long long x0, long long y0, long long x1, long long y1,
               long long& phase, Add&& add)
{
    long long dx = x1 - x0, dy = y1 - y0;
    long long adx = std::llabs(dx), ady = std::llabs(dy);
    long long sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    long long n = std::max(adx, ady);
    if (n == 0)
        return;
    bool xmajor = adx >= ady;
    long long major0 = xmajor ? x0 : y0, smajor = xmajor ? sx : sy;
    long long lo = xmajor ? lim.left : lim.top, hi = xmajor ? lim.right : lim.bottom;
    // Steps whose major coordinate lies within [lo, hi).
    long long i0, i1;
    if (smajor > 0) {
        i0 = lo - major0;
        i1 = hi - major0;
    } else {
        i0 = major0 - hi + 1;
        i1 = major0 - lo + 1;
    }
    i0 = std::max(i0, 0LL);
    i1 = std::min(i1, n);
    long long amaj = xmajor ? adx : ady, amin = xmajor ? ady : adx;
    if (i0 < i1) {
        // minor(i) = floor((2 i amin + amaj) / (2 amaj)), stepped: the
        // remainder grows by 2 amin <= 2 amaj a step.
        long long den = 2 * amaj;
        long long minor = 0, rem = amaj;  // at i = 0
        if (i0 > 0) {
            __int128 num = static_cast<__int128>(2) * i0 * amin + amaj;
            minor = floor_div(num, den);
            rem = static_cast<long long>(num - static_cast<__int128>(minor) * den);
        }
        if constexpr (Solid) {
            for (long long i = i0; i < i1; ++i) {
                long long x = xmajor ? x0 + sx * i : x0 + sx * minor;
                long long y = xmajor ? y0 + sy * minor : y0 + sy * i;
                add(x, y, kPenPixel);
                rem += 2 * amin;
                if (rem >= den) {
                    rem -= den;
                    ++minor;
                }
            }
        } else {
            StyleWalk style(pen, bk_mode, phase + i0);
            for (long long i = i0; i < i1; ++i) {
                long long x = xmajor ? x0 + sx * i : x0 + sx * minor;
                long long y = xmajor ? y0 + sy * minor : y0 + sy * i;
                if (std::uint8_t v = style.next())
                    add(x, y, v);
                rem += 2 * amin;
                if (rem >= den) {
                    rem -= den;
                    ++minor;
                }
            }
        }
    }
    phase += n;
}

void thin_segment(SpanSet& set, const Pen& pen, int bk_mode, long long x0, long long y0, long long x1,
                  long long y1, long long& phase)
{
    thin_walk(set.limits(), pen, bk_mode, x0, y0, x1, y1, phase,
              [&set](long long x, long long y, std::uint8_t v) { set.add(x, y, v); });
}

// Wide solid line with round caps: pixels whose centres lie within width/2
// of the segment. The pixels of a row form one run (the figure is convex):
// only its two ends are searched for.
void wide_segment(SpanSet& set, int width, double x0, double y0, double x1, double y1)
{
    double shift = (width % 2 == 0) ? -0.5 : 0.0;
    x0 += shift;
    y0 += shift;
    x1 += shift;
    y1 += shift;
    double r = width / 2.0;
    const RECT& lim = set.limits();
    long long left = std::max<long long>(lim.left, static_cast<long long>(std::floor(std::min(x0, x1) - r)));
    long long right = std::min<long long>(lim.right - 1, static_cast<long long>(std::ceil(std::max(x0, x1) + r)));
    long long top = std::max<long long>(lim.top, static_cast<long long>(std::floor(std::min(y0, y1) - r)));
    long long bottom = std::min<long long>(lim.bottom - 1, static_cast<long long>(std::ceil(std::max(y0, y1) + r)));
    double vx = x1 - x0, vy = y1 - y0, len2 = vx * vx + vy * vy;
    for (long long y = top; y <= bottom; ++y) {
        // Columns that can lie within r of the segment on this row: those
        // under the part of the segment within r vertically, widened by r.
        double fy = static_cast<double>(y), t0 = 0.0, t1 = 1.0;
        if (vy != 0) {
            double ta = (fy - r - y0) / vy, tb = (fy + r - y0) / vy;
            t0 = std::max(0.0, std::min(ta, tb));
            t1 = std::min(1.0, std::max(ta, tb));
        }
        long long row_left = left, row_right = right;
        if (t0 <= t1) {
            double xa = x0 + t0 * vx, xb = x0 + t1 * vx;
            row_left = std::max(left, static_cast<long long>(std::floor(std::min(xa, xb) - r)) - 1);
            row_right = std::min(right, static_cast<long long>(std::ceil(std::max(xa, xb) + r)) + 1);
        }
        auto near = [&](long long x) {
            double px = static_cast<double>(x) - x0, py = static_cast<double>(y) - y0;
            double t = len2 > 0 ? std::clamp((px * vx + py * vy) / len2, 0.0, 1.0) : 0.0;
            double ex = px - t * vx, ey = py - t * vy;
            return ex * ex + ey * ey <= r * r + 1e-9;
        };
        long long a = row_left;
        while (a <= row_right && !near(a))
            ++a;
        if (a > row_right)
            continue;
        long long b = row_right;
        while (b > a && !near(b))
            --b;
        set.add_run(y, a, b + 1, kPenPixel);
    }
}

bool wide(const Pen& pen) { return pen.width > 1 && !styled_pen(pen.style); }

// Outline of an open or closed path of logical points.
void path_outline(const Dc& dc, SpanSet& set, std::span<const POINT> pts, bool closed)
{
    const Pen& pen = pen_of(dc);
    if (pen.style == PS_NULL || pts.empty())
        return;
    // Room kept from one outline to the next on this thread.
    thread_local std::vector<std::pair<long long, long long>> p;
    p.clear();
    p.reserve(pts.size() + 1);
    for (const auto& q : pts)
        p.emplace_back(static_cast<long long>(q.x) + dc.origin.x, static_cast<long long>(q.y) + dc.origin.y);
    if (closed)
        p.push_back(p.front());
    if (wide(pen)) {
        for (std::size_t i = 0; i + 1 < p.size(); ++i)
            wide_segment(set, pen.width, static_cast<double>(p[i].first), static_cast<double>(p[i].second),
                         static_cast<double>(p[i + 1].first), static_cast<double>(p[i + 1].second));
        if (p.size() == 1)
            wide_segment(set, pen.width, static_cast<double>(p[0].first), static_cast<double>(p[0].second),
                         static_cast<double>(p[0].first), static_cast<double>(p[0].second));
        return;
    }
    long long phase = 0;
    for (std::size_t i = 0; i + 1 < p.size(); ++i)
        thin_segment(set, pen, dc.state.bk_mode, p[i].first, p[i].second, p[i + 1].first, p[i + 1].second, phase);
}

// Lines whose major length is this many times their minor one or more are
// written in runs: the runs are long enough to pay for working out their
// lengths (a plan's lines, a few pixels long, cost fewer instructions so
// than with runs from four pixels on).
constexpr long long kRunSlope = 8;

// Calls run(p, k) for each run of k pixels of a line of n steps whose minor
// coordinate moves amin times (0 < amin <= n), as thin_walk steps it: its
// remainder starts at n and grows by 2 amin a step, and the minor coordinate
// moves after the step that takes it to 2 n or beyond. So the first run has
// ceil(n / 2 amin) pixels and each later one q or q + 1 (q = 2 n / 2 amin),
// as the remainder left after the move says. run advances p past its
// pixels; `minor` takes p to the next run.
template <class Run>
void runs_of(long long n, long long amin, std::uint32_t* p, std::ptrdiff_t minor, Run&& run)
{
    const long long den = 2 * n, inc = 2 * amin;
    long long k = (n + inc - 1) / inc;
    long long rem = n + k * inc - den;  // in [0, inc)
    const long long q = den / inc, s = den % inc;
    for (long long left = n;;) {
        k = std::min(k, left);
        run(p, k);
        left -= k;
        if (left == 0)
            return;
        p += minor;
        const bool longer = rem < s;
        k = q + (longer ? 1 : 0);
        rem += (longer ? inc : 0) - s;
    }
}

// A surface's pixels as a solid thin pen writes them.
struct PenRows {
    std::uint32_t* pixels;
    std::ptrdiff_t width;
    std::uint32_t ink;
};

// A solid thin line from (x0, y0) towards (x1, y1), end pixel left out,
// whose ends both lie on the surface: the pixels thin_walk gives, reached
// by stepping a pointer. Rows and columns are written straight, lines near
// to either a run at a time, any other pixel by pixel. Inlined into the
// loops over a call's lines, which keep what it reads in registers.
template <class Op>
[[gnu::always_inline]] inline void surface_line(const PenRows& to, long long x0, long long y0, long long x1,
                                                long long y1, Op op)
{
    const long long dx = x1 - x0, dy = y1 - y0;
    const long long adx = std::llabs(dx), ady = std::llabs(dy);
    const std::ptrdiff_t width = to.width;
    const std::uint32_t ink = to.ink;
    std::uint32_t* p = to.pixels + y0 * width + x0;
    if (ady == 0) {
        // A row: its pixels from x0 toward x1.
        std::uint32_t* a = dx >= 0 ? p : p + dx + 1;
        for (long long i = 0; i < adx; ++i)
            a[i] = op(ink, a[i]);
        return;
    }
    const std::ptrdiff_t sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -width : width;
    if (adx == 0) {
        // A column.
        for (long long i = 0; i < ady; ++i, p += sy)
            *p = op(ink, *p);
        return;
    }
    if (adx >= kRunSlope * ady) {
        // Runs along rows, each written from its leftmost pixel.
        runs_of(adx, ady, p, sy, [&](std::uint32_t*& q, long long k) {
            std::uint32_t* a = sx > 0 ? q : q - k + 1;
            for (long long i = 0; i < k; ++i)
                a[i] = op(ink, a[i]);
            q += sx * k;
        });
        return;
    }
    if (ady >= kRunSlope * adx) {
        runs_of(ady, adx, p, sx, [&](std::uint32_t*& q, long long k) {
            for (long long i = 0; i < k; ++i, q += sy)
                *q = op(ink, *q);
        });
        return;
    }
    const bool xmajor = adx >= ady;
    const long long n = xmajor ? adx : ady, amin = xmajor ? ady : adx;
    const std::ptrdiff_t major = xmajor ? sx : sy, minor = xmajor ? sy : sx;
    const long long den = 2 * n, inc = 2 * amin;
    long long rem = n;
    for (long long i = 0; i < n; ++i) {
        *p = op(ink, *p);
        p += major;
        rem += inc;
        if (rem >= den) {
            rem -= den;
            p += minor;
        }
    }
}

// Thin lines painted as they are walked, without collecting their pixels:
// a line's pixels are all different, so each takes the raster operation
// once, as the collected runs would. Made once for a DC with a thin pen
// (not null, not wide) and a surface, then used for any number of lines.
class ThinLines {
public:
    // `pen` is the DC's (pen_of(dc)).
    ThinLines(Dc& dc, const Pen& pen)
        : dc_(dc), pen_(pen), lim_(dc.limits()), ink_(device_pixel(dc, pen_.colour)),
          gap_(device_pixel(dc, dc.state.bk_colour)), rop_(dc.state.rop2), bk_mode_(dc.state.bk_mode),
          solid_(!styled_pen(pen_.style)), masked_(!dc.excluded.empty()), surface_(*dc.draw_surface())
    {
        if (rop2_reads_destination(rop_))
            surface_read(surface_);
    }

    // The line from `from` to `to` (logical points), its end pixel left out.
    void line(POINT from, POINT to)
    {
        with_rop2(rop_, [&](auto op) { line_with(from, to, op); });
    }

    // The polylines of a PolyPolyline: those of two points drawn here, the
    // raster operation chosen once for them all; the others handed to
    // other(points, count).
    template <class Other>
    void polylines(const POINT* points, const DWORD* counts, DWORD polylines, Other&& other)
    {
        if (rop_ == R2_NOP) {
            // No line changes a pixel.
            for (DWORD i = 0; i < polylines; points += counts[i], ++i)
                if (counts[i] != 2)
                    other(points, counts[i]);
            return;
        }
        with_rop2(rop_, [&](auto op) {
            const POINT* p = points;
            if (!solid_ || masked_ || lim_.right <= lim_.left || lim_.bottom <= lim_.top) {
                for (DWORD i = 0; i < polylines; p += counts[i], ++i) {
                    if (counts[i] == 2)
                        line_with(p[0], p[1], op);
                    else
                        other(p, counts[i]);
                }
                return;
            }
            // A solid line with nothing left out whose ends both lie within
            // the limits (most of a plan's) is written at once, from values
            // held here: the pixels it writes could be any of the members'.
            const PenRows rows{surface_.pixels.data(), surface_.width, ink_};
            const long long ox = dc_.origin.x, oy = dc_.origin.y, left = lim_.left, top = lim_.top;
            const auto width = static_cast<unsigned long long>(lim_.right - lim_.left);
            const auto height = static_cast<unsigned long long>(lim_.bottom - lim_.top);
            // Both ends within the limits: a coordinate left of or above
            // them is taken to a huge unsigned value, so the greater of the
            // two ends' offsets says it for both.
            using Offset = unsigned long long;
            auto within = [&](long long xa, long long ya, long long xb, long long yb) {
                const Offset x = std::max(static_cast<Offset>(xa - left), static_cast<Offset>(xb - left));
                const Offset y = std::max(static_cast<Offset>(ya - top), static_cast<Offset>(yb - top));
                return (x < width) & (y < height);
            };
            for (DWORD i = 0; i < polylines; ++i) {
                const DWORD count = counts[i];
                if (count == 2) {
                    const long long x0 = p[0].x + ox, y0 = p[0].y + oy, x1 = p[1].x + ox, y1 = p[1].y + oy;
                    if (within(x0, y0, x1, y1))
                        surface_line(rows, x0, y0, x1, y1, op);
                    else
                        line_with(p[0], p[1], op);
                } else {
                    other(p, count);
                }
                p += count;
            }
        });
    }

private:
    template <class Op>
    void line_with(POINT from, POINT to, Op op)
    {
        const long long x0 = static_cast<long long>(from.x) + dc_.origin.x;
        const long long y0 = static_cast<long long>(from.y) + dc_.origin.y;
        const long long x1 = static_cast<long long>(to.x) + dc_.origin.x;
        const long long y1 = static_cast<long long>(to.y) + dc_.origin.y;
        // Every pixel of the line lies in the box of its two ends.
        const long long left = std::min(x0, x1), right = std::max(x0, x1);
        const long long top = std::min(y0, y1), bottom = std::max(y0, y1);
        if (right < lim_.left || left >= lim_.right || bottom < lim_.top || top >= lim_.bottom)
            return;
        if (masked_) {
            masked_line(x0, y0, x1, y1);
            return;
        }
        // Nothing to leave out: each pixel takes the operation where it is.
        if (solid_ && y0 == y1) {
            // A row: its pixels from x0 toward x1, as one run.
            long long a = x0 <= x1 ? x0 : x1 + 1, b = x0 <= x1 ? x1 : x0 + 1;
            a = std::max<long long>(a, lim_.left);
            b = std::min<long long>(b, lim_.right);
            std::uint32_t* row = row_of(y0);
            const std::uint32_t ink = ink_;
            for (long long x = a; x < b; ++x)
                row[x] = op(ink, row[x]);
            return;
        }
        if (solid_ && left >= lim_.left && right < lim_.right && top >= lim_.top && bottom < lim_.bottom) {
            // Wholly inside: the walk steps through the surface itself.
            surface_line(PenRows{surface_.pixels.data(), surface_.width, ink_}, x0, y0, x1, y1, op);
            return;
        }
        auto plot = [&](long long x, long long y, std::uint8_t v) {
            if (x < lim_.left || x >= lim_.right || y < lim_.top || y >= lim_.bottom)
                return;
            std::uint32_t& d = row_of(y)[x];
            d = op(v == kGapPixel ? gap_ : ink_, d);
        };
        long long phase = 0;
        if (solid_)
            thin_walk<true>(lim_, pen_, bk_mode_, x0, y0, x1, y1, phase, plot);
        else
            thin_walk(lim_, pen_, bk_mode_, x0, y0, x1, y1, phase, plot);
    }

    std::uint32_t* row_of(long long y) const
    {
        return surface_.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(surface_.width);
    }

    // With parts of the DC left out: pixels next to each other on a row
    // are painted as one run, cut around the excluded rectangles.
    void masked_line(long long x0, long long y0, long long x1, long long y1)
    {
        long long run_y = 0, run_x0 = 0, run_x1 = 0;
        std::uint8_t run_v = 0;
        auto flush = [&] {
            if (!run_v)
                return;
            std::uint32_t* row = row_of(run_y);
            const std::uint32_t p = run_v == kGapPixel ? gap_ : ink_;
            visible_runs(dc_, run_y, run_x0, run_x1, [&](long long a, long long b) { rop2_run(row, a, b, rop_, p); });
            run_v = 0;
        };
        long long phase = 0;
        thin_walk(lim_, pen_, bk_mode_, x0, y0, x1, y1, phase, [&](long long x, long long y, std::uint8_t v) {
            if (x < lim_.left || x >= lim_.right || y < lim_.top || y >= lim_.bottom)
                return;
            if (run_v == v && run_y == y) {
                if (x == run_x1) {
                    ++run_x1;
                    return;
                }
                if (x == run_x0 - 1) {
                    --run_x0;
                    return;
                }
            }
            flush();
            run_y = y;
            run_x0 = x;
            run_x1 = x + 1;
            run_v = v;
        });
        flush();
    }

    Dc& dc_;
    const Pen& pen_;
    const RECT lim_;
    const std::uint32_t ink_, gap_;
    const int rop_, bk_mode_;
    const bool solid_;
    const bool masked_;  // parts of the DC are left out
    Surface& surface_;
};

void apply_pen(Dc& dc, const SpanSet& set)
{
    if (set.empty())
        return;
    std::uint32_t pen = device_pixel(dc, pen_of(dc).colour);
    std::uint32_t gap = device_pixel(dc, dc.state.bk_colour);
    int rop = dc.state.rop2;
    Surface& s = *dc.draw_surface();
    if (rop2_reads_destination(rop))
        surface_read(s);
    for (const Span& span : set.spans()) {
        std::uint32_t* row = s.pixels.data() + static_cast<std::size_t>(span.y) * static_cast<std::size_t>(s.width);
        std::uint32_t p = span.value == kGapPixel ? gap : pen;
        visible_runs(dc, span.y, span.x0, span.x1, [&](long long a, long long b) { rop2_run(row, a, b, rop, p); });
    }
}

// Fills the runs [x0, x1) of rows the callback gives within the box,
// skipping the outline: runs(y, paint) calls paint(x0, x1) for each run of
// row y.
template <class Runs>
void apply_fill(Dc& dc, long long left, long long top, long long right, long long bottom, const SpanSet& outline,
                Runs runs)
{
    const Brush& brush = brush_of(dc);
    BrushRuns painter(dc, brush);
    if (!painter.paints())
        return;
    RECT lim = dc.limits();
    left = std::max<long long>(left, lim.left);
    top = std::max<long long>(top, lim.top);
    right = std::min<long long>(right, lim.right);
    bottom = std::min<long long>(bottom, lim.bottom);
    int rop = dc.state.rop2;
    Surface& s = *dc.draw_surface();
    if (rop2_reads_destination(rop))
        surface_read(s);
    SpanRows cut(outline, top);
    for (long long y = top; y < bottom; ++y) {
        std::uint32_t* row = s.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(s.width);
        const auto cut_row = cut.row(y);
        runs(y, [&](long long x0, long long x1) {
            x0 = std::max(x0, left);
            x1 = std::min(x1, right);
            if (x0 >= x1)
                return;
            runs_outside(cut_row, x0, x1, [&](long long a, long long b) {
                visible_runs(dc, y, a, b, [&](long long c, long long d) { painter.rop2(row, y, c, d, rop); });
            });
        });
    }
}

// The pixels of [x0, x1) on row y that `inside` accepts, as runs.
template <class Inside, class Paint>
void runs_where(long long y, long long x0, long long x1, Inside& inside, Paint& paint)
{
    long long x = x0;
    while (x < x1) {
        while (x < x1 && !inside(x, y))
            ++x;
        long long start = x;
        while (x < x1 && inside(x, y))
            ++x;
        if (start < x)
            paint(start, x);
    }
}

struct Edge {
    double x0, y0, x1, y1;
};

// Pixels of a polygon's interior: centres inside the polygon (vertices are
// pixel corners), by the DC's fill mode.
// Several closed rings fill as one figure (PolyPolygon): holes by the fill mode.
void fill_polygon(Dc& dc, std::span<const std::span<const POINT>> rings, const SpanSet& outline)
{
    if (!BrushRuns(dc, brush_of(dc)).paints())
        return;
    // Room kept from one polygon to the next on this thread.
    thread_local std::vector<Edge> edges;
    thread_local std::vector<std::pair<double, int>> xs;
    edges.clear();
    double miny = 1e300, maxy = -1e300;
    for (const auto& pts : rings) {
        if (pts.size() < 3)
            continue;
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const POINT& a = pts[i];
            const POINT& b = pts[(i + 1) % pts.size()];
            double ax = static_cast<double>(a.x) + dc.origin.x, ay = static_cast<double>(a.y) + dc.origin.y;
            double bx = static_cast<double>(b.x) + dc.origin.x, by = static_cast<double>(b.y) + dc.origin.y;
            miny = std::min({miny, ay, by});
            maxy = std::max({maxy, ay, by});
            if (ay != by)
                edges.push_back(Edge{ax, ay, bx, by});
        }
    }
    if (edges.empty())
        return;
    RECT lim = dc.limits();
    long long top = std::max<long long>(lim.top, static_cast<long long>(std::floor(miny)));
    long long bottom = std::min<long long>(lim.bottom, static_cast<long long>(std::ceil(maxy)));
    bool winding_rule = dc.state.poly_fill_mode == WINDING;
    apply_fill(dc, lim.left, top, lim.right, bottom, outline, [&](long long y, auto&& paint) {
        double yc = static_cast<double>(y) + 0.5;
        xs.clear();
        for (const Edge& e : edges) {
            double lo = std::min(e.y0, e.y1), hi = std::max(e.y0, e.y1);
            if (yc < lo || yc >= hi)
                continue;
            double x = e.x0 + (yc - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0);
            xs.emplace_back(x, e.y1 > e.y0 ? 1 : -1);
        }
        std::sort(xs.begin(), xs.end());
        int winding = 0;
        for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
            winding += xs[i].second;
            bool in = winding_rule ? winding != 0 : (i % 2 == 0);
            if (!in)
                continue;
            paint(static_cast<long long>(std::ceil(xs[i].first - 0.5)),
                  static_cast<long long>(std::ceil(xs[i + 1].first - 0.5)));
        }
    });
}

// Ellipse geometry of a bounding box (right/bottom exclusive), in surface
// pixel-index coordinates.
struct EllipseBox {
    double cx, cy, a, b;
    long long left, top, right, bottom;
    bool inside(double x, double y, double da = 0.5) const
    {
        double ra = a + da, rb = b + da;
        if (ra <= 0 || rb <= 0)
            return false;
        double u = (x - cx) / ra, v = (y - cy) / rb;
        return u * u + v * v <= 1.0 + 1e-12;
    }
    // The columns [x0, x1) of row y that inside(x, y, da) accepts: one run,
    // since the test grows with the distance from the centre column.
    std::pair<long long, long long> row(long long y, double da) const
    {
        double ra = a + da, rb = b + da;
        if (ra <= 0 || rb <= 0)
            return {0, 0};
        double v = (static_cast<double>(y) - cy) / rb;
        double room = 1.0 + 1e-12 - v * v;
        if (room < 0)
            return {0, 0};
        double half = ra * std::sqrt(room);
        long long c = static_cast<long long>(std::floor(cx));
        if (!inside(static_cast<double>(c), static_cast<double>(y), da)) {
            c = static_cast<long long>(std::ceil(cx));
            if (!inside(static_cast<double>(c), static_cast<double>(y), da))
                return {0, 0};
        }
        auto in = [&](long long x) { return inside(static_cast<double>(x), static_cast<double>(y), da); };
        long long l = std::min(c, static_cast<long long>(std::ceil(cx - half)));
        while (!in(l))
            ++l;
        while (in(l - 1))
            --l;
        long long r = std::max(c, static_cast<long long>(std::floor(cx + half)));
        while (!in(r))
            --r;
        while (in(r + 1))
            ++r;
        return {l, r + 1};
    }
    double angle(double x, double y) const
    {
        double t = std::atan2(-(y - cy), x - cx);
        return t < 0 ? t + 2 * kPi : t;
    }
    // The point where the radial at angle t meets the ellipse, rounded.
    std::pair<long long, long long> on_ellipse(double t) const
    {
        double ux = std::cos(t), uy = -std::sin(t);
        double k = (a > 0 && b > 0) ? 1.0 / std::sqrt((ux / a) * (ux / a) + (uy / b) * (uy / b)) : 0.0;
        return {std::llround(cx + ux * k), std::llround(cy + uy * k)};
    }
};

EllipseBox ellipse_box(const Dc& dc, int l, int t, int r, int b)
{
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
    e.cx = (static_cast<double>(L + R) - 1) / 2;
    e.cy = (static_cast<double>(T + B) - 1) / 2;
    e.a = std::max(0.0, (static_cast<double>(R - L) - 1) / 2);
    e.b = std::max(0.0, (static_cast<double>(B - T) - 1) / 2);
    return e;
}

// Calls f(x0, x1) for the runs of the ellipse's outline on row y: a thin
// outline is the pixels inside with a neighbour outside, a wide one the
// pixels within the pen's half width of the curve.
template <class F>
void outline_row(const EllipseBox& e, int w, long long y, F&& f)
{
    using Run = std::pair<long long, long long>;
    auto emit_minus = [&](Run outer, Run inner) {
        if (outer.first >= outer.second)
            return;
        if (inner.first >= inner.second) {
            f(outer.first, outer.second);
            return;
        }
        if (outer.first < inner.first)
            f(outer.first, std::min(outer.second, inner.first));
        if (inner.second < outer.second)
            f(std::max(outer.first, inner.second), outer.second);
    };
    if (w == 1) {
        Run here = e.row(y, 0.5), above = e.row(y - 1, 0.5), below = e.row(y + 1, 0.5);
        // Pixels with all four neighbours inside.
        Run core{std::max({here.first + 1, above.first, below.first}),
                 std::min({here.second - 1, above.second, below.second})};
        if (core.first > core.second)
            core = {0, 0};
        emit_minus(here, core);
        return;
    }
    double half = w / 2.0;
    emit_minus(e.row(y, half), e.row(y, -half));
}

// Outline pixels of an ellipse, optionally limited to an angular range,
// with the pen's style applied along the curve.
void ellipse_outline(const Dc& dc, SpanSet& set, const EllipseBox& e, bool ranged, double start, double sweep)
{
    const Pen& pen = pen_of(dc);
    if (pen.style == PS_NULL)
        return;
    RECT lim = set.limits();
    int w = wide(pen) ? pen.width : 1;
    long long l = std::max<long long>(lim.left, e.left - w), r = std::min<long long>(lim.right, e.right + w);
    long long t = std::max<long long>(lim.top, e.top - w), b = std::min<long long>(lim.bottom, e.bottom + w);
    bool styled = styled_pen(pen.style);
    // The angle of a pixel from the range's start, or -1 outside the range.
    auto in_range = [&](long long x, long long y) {
        double ang = e.angle(static_cast<double>(x), static_cast<double>(y));
        if (!ranged)
            return ang;
        double d = std::fmod(ang - start + 4 * kPi, 2 * kPi);
        return d > sweep + 1e-12 ? -1.0 : d;
    };
    if (!styled) {
        for (long long y = t; y < b; ++y)
            outline_row(e, w, y, [&](long long x0, long long x1) {
                x0 = std::max(x0, l);
                x1 = std::min(x1, r);
                if (!ranged) {
                    set.add_run(y, x0, x1, kPenPixel);
                    return;
                }
                for (long long x = x0; x < x1; ++x)
                    if (in_range(x, y) >= 0)
                        set.add(x, y, kPenPixel);
            });
        return;
    }
    // A styled outline counts its pixels along the curve, by angle, from
    // the start of the whole curve: where the DC's clip or a limit cuts it,
    // the pixels left are those of the whole outline, dashes and gaps in
    // the same places. Walking a figure whole costs about a millisecond per
    // 3,000 pixels across, so one more than twice a screen's width (a
    // figure seen close up, mostly off the surface) counts from its first
    // pixel inside the limits instead.
    constexpr long long WALKED_WHOLE = 1 << 12;
    if (e.right - e.left <= WALKED_WHOLE && e.bottom - e.top <= WALKED_WHOLE) {
        l = e.left - w;
        r = e.right + w;
        t = e.top - w;
        b = e.bottom + w;
    }
    std::vector<std::pair<double, std::pair<long long, long long>>> pixels;
    for (long long y = t; y < b; ++y)
        outline_row(e, w, y, [&](long long x0, long long x1) {
            for (long long x = std::max(x0, l); x < std::min(x1, r); ++x)
                if (double ang = in_range(x, y); ang >= 0)
                    pixels.push_back({ang, {x, y}});
        });
    std::sort(pixels.begin(), pixels.end());
    StyleWalk style(pen, dc.state.bk_mode, 0);
    for (const auto& [ang, p] : pixels)
        if (std::uint8_t v = style.next())
            set.add(p.first, p.second, v);
}

void line_into(const Dc& dc, SpanSet& set, std::pair<long long, long long> a, std::pair<long long, long long> b)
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
    set.add(b.first, b.second, kPenPixel);
}

// The pixels a solid thin pen walks around the ring of the box [l, r) x
// [t, b) (at least two pixels each way), each once: its top and bottom rows
// and the two columns between them, added row by row as runs (within the
// set's limits).
void frame_runs(SpanSet& set, long long l, long long t, long long r, long long b)
{
    const RECT& lim = set.limits();
    set.add_run(t, l, r, kPenPixel);
    const long long from = std::max<long long>(t + 1, lim.top), to = std::min<long long>(b - 1, lim.bottom);
    for (long long y = from; y < to; ++y) {
        set.add_run(y, l, l + 1, kPenPixel);
        set.add_run(y, r - 1, r, kPenPixel);
    }
    set.add_run(b - 1, l, r, kPenPixel);
}

// The line LineTo draws from `from` to `to` on a DC with a surface.
void raster_line(Dc& dc, POINT from, POINT to)
{
    const Pen& pen = pen_of(dc);
    if (pen.style == PS_NULL)
        return;
    if (!wide(pen)) {
        ThinLines(dc, pen).line(from, to);
        return;
    }
    SpanSet set(dc.limits());
    const POINT ends[] = {from, to};
    path_outline(dc, set, ends, false);
    apply_pen(dc, set);
}

enum class ArcKind { Arc, Chord, Pie };

// Recorded points as the metafile being played places them.
std::vector<POINT> map_points(const std::vector<POINT>& pts)
{
    std::vector<POINT> out;
    out.reserve(pts.size());
    for (POINT p : pts)
        out.push_back(play_map().point(p));
    return out;
}

BOOL arc_figure(HDC hdc, ArcKind kind, int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    Dc* dc = find_dc(hdc);
    if (!dc)
        return FALSE;
    if (dc->recording_only()) {
        dc->record([=](HDC to) {
            const PlayMap& m = play_map();
            int ml = m.x(l), mt = m.y(t), mr = m.x(r), mb = m.y(b);
            int mxs = m.x(xs), mys = m.y(ys), mxe = m.x(xe), mye = m.y(ye);
            kind == ArcKind::Arc     ? Arc(to, ml, mt, mr, mb, mxs, mys, mxe, mye)
            : kind == ArcKind::Chord ? Chord(to, ml, mt, mr, mb, mxs, mys, mxe, mye)
                                     : Pie(to, ml, mt, mr, mb, mxs, mys, mxe, mye);
        });
        return TRUE;
    }
    if (dc->sink) {
        vector_ellipse(*dc,
                       kind == ArcKind::Arc     ? EllipsePart::Arc
                       : kind == ArcKind::Chord ? EllipsePart::Chord
                                                : EllipsePart::Pie,
                       l, t, r, b, xs, ys, xe, ye);
        return TRUE;
    }
    if (!dc->draw_surface())
        return FALSE;
    EllipseBox e = ellipse_box(*dc, l, t, r, b);
    double start = e.angle(static_cast<double>(xs) + dc->origin.x, static_cast<double>(ys) + dc->origin.y);
    double end = e.angle(static_cast<double>(xe) + dc->origin.x, static_cast<double>(ye) + dc->origin.y);
    double sweep = std::fmod(end - start + 4 * kPi, 2 * kPi);
    bool full = sweep == 0.0;  // start and end on the same radial: the whole ellipse
    if (full)
        sweep = 2 * kPi;
    SpanSet outline(dc->limits());
    ellipse_outline(*dc, outline, e, true, start, sweep);
    auto ps = e.on_ellipse(start), pe = e.on_ellipse(start + sweep);
    std::pair<long long, long long> centre{std::llround(e.cx), std::llround(e.cy)};
    if (kind == ArcKind::Pie && !full) {
        line_into(*dc, outline, centre, ps);
        line_into(*dc, outline, centre, pe);
    } else if (kind == ArcKind::Chord && !full) {
        line_into(*dc, outline, pe, ps);
    }
    if (kind != ArcKind::Arc) {
        double mid = start + sweep / 2;
        auto pm = e.on_ellipse(mid);
        double ax = static_cast<double>(ps.first), ay = static_cast<double>(ps.second);
        double cx = static_cast<double>(pe.first) - ax, cy = static_cast<double>(pe.second) - ay;
        double side = cx * (static_cast<double>(pm.second) - ay) - cy * (static_cast<double>(pm.first) - ax);
        auto inside = [&](long long x, long long y) {
            if (full)
                return true;
            if (kind == ArcKind::Pie) {
                double d = std::fmod(e.angle(static_cast<double>(x), static_cast<double>(y)) - start + 4 * kPi, 2 * kPi);
                return d <= sweep || (x == centre.first && y == centre.second);
            }
            double s = cx * (static_cast<double>(y) - ay) - cy * (static_cast<double>(x) - ax);
            return s * side >= 0;
        };
        apply_fill(*dc, e.left, e.top, e.right, e.bottom, outline, [&](long long y, auto&& paint) {
            auto [x0, x1] = e.row(y, 0.5);
            runs_where(y, x0, x1, inside, paint);
        });
    }
    apply_pen(*dc, outline);
    return TRUE;
}

}  // namespace

const std::vector<int>& style_runs(int style)
{
    static const std::vector<int> none, dash{18, 6}, dot{3, 3}, dashdot{9, 6, 3, 6}, dashdotdot{9, 3, 3, 3, 3, 3};
    switch (style) {
    case PS_DASH: return dash;
    case PS_DOT: return dot;
    case PS_DASHDOT: return dashdot;
    case PS_DASHDOTDOT: return dashdotdot;
    default: return none;
    }
}

std::uint32_t apply_rop2(int rop2, std::uint32_t p, std::uint32_t d)
{
    switch (rop2) {
    case R2_COPYPEN: return p & 0xFFFFFF;
    case R2_NOT: return ~d & 0xFFFFFF;
    case R2_XORPEN: return (p ^ d) & 0xFFFFFF;
    case R2_NOTXORPEN: return ~(p ^ d) & 0xFFFFFF;
    case R2_NOP: return d;
    default: break;
    }
    unsigned t = static_cast<unsigned>(rop2 - 1);
    std::uint32_t r = 0;
    if (t & 1)
        r |= ~p & ~d;
    if (t & 2)
        r |= ~p & d;
    if (t & 4)
        r |= p & ~d;
    if (t & 8)
        r |= p & d;
    return r & 0xFFFFFF;
}

bool brush_pixel(const Dc& dc, const Brush& brush, int x, int y, std::uint32_t& out)
{
    switch (brush.style) {
    case BS_SOLID: out = device_pixel(dc, brush.colour); return true;
    case BS_HATCHED: {
        int ux = ((x - dc.origin.x - dc.state.brush_org.x) % 8 + 8) % 8;
        int uy = ((y - dc.origin.y - dc.state.brush_org.y) % 8 + 8) % 8;
        if (hatch_ink(brush.hatch, ux, uy)) {
            out = device_pixel(dc, brush.colour);
            return true;
        }
        if (dc.state.bk_mode == OPAQUE) {
            out = device_pixel(dc, dc.state.bk_colour);
            return true;
        }
        return false;
    }
    default: return false;
    }
}

}  // namespace gdi

using namespace gdi;

BOOL LineTo(HDC hdc, int x, int y)
{
    Dc* dc = find_dc(hdc);
    if (!dc)
        return FALSE;
    POINT from = dc->state.pos;
    dc->state.pos = POINT{x, y};
    if (dc->recording_only()) {
        dc->record([x, y](HDC t) { LineTo(t, play_map().x(x), play_map().y(y)); });
        return TRUE;
    }
    if (dc->sink) {
        vector_outline(*dc, {from, POINT{x, y}}, false);
        return TRUE;
    }
    if (!dc->draw_surface())
        return FALSE;
    raster_line(*dc, from, POINT{x, y});
    return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* points, int count)
{
    Dc* dc = find_dc(hdc);
    if (!dc || !points || count < 2)
        return FALSE;
    const std::span<const POINT> pts(points, static_cast<std::size_t>(count));
    if (dc->recording_only()) {
        dc->record([pts = std::vector<POINT>(pts.begin(), pts.end())](HDC t) {
            auto mapped = map_points(pts);
            Polyline(t, mapped.data(), static_cast<int>(mapped.size()));
        });
        return TRUE;
    }
    if (dc->sink) {
        vector_outline(*dc, std::vector<POINT>(pts.begin(), pts.end()), false);
        return TRUE;
    }
    if (!dc->draw_surface())
        return FALSE;
    SpanSet set(dc->limits());
    path_outline(*dc, set, pts, false);
    apply_pen(*dc, set);
    return TRUE;
}

BOOL PolyPolyline(HDC hdc, const POINT* points, const DWORD* counts, DWORD polylines)
{
    Dc* dc = find_dc(hdc);
    if (!dc || !points || !counts || polylines == 0)
        return FALSE;
    std::size_t total = 0;
    for (DWORD i = 0; i < polylines; ++i) {
        if (counts[i] < 2)
            return FALSE;
        total += counts[i];
    }
    if (dc->recording_only()) {
        std::vector<POINT> pts(points, points + total);
        std::vector<DWORD> n(counts, counts + polylines);
        dc->record([pts, n](HDC t) {
            auto mapped = map_points(pts);
            PolyPolyline(t, mapped.data(), n.data(), static_cast<DWORD>(n.size()));
        });
        return TRUE;
    }
    if (dc->sink) {
        const POINT* p = points;
        for (DWORD i = 0; i < polylines; ++i) {
            vector_outline(*dc, std::vector<POINT>(p, p + counts[i]), false);
            p += counts[i];
        }
        return TRUE;
    }
    if (!dc->draw_surface())
        return FALSE;
    const Pen& pen = pen_of(*dc);
    if (pen.style == PS_NULL)
        return TRUE;
    std::optional<ThinLines> thin;
    if (!wide(pen))
        thin.emplace(*dc, pen);
    auto outline = [&](const POINT* p, DWORD count) {
        SpanSet set(dc->limits());
        path_outline(*dc, set, std::span<const POINT>(p, count), false);
        apply_pen(*dc, set);
    };
    if (thin) {
        // A two-point polyline is the line alone.
        thin->polylines(points, counts, polylines, outline);
        return TRUE;
    }
    const POINT* p = points;
    for (DWORD i = 0; i < polylines; p += counts[i], ++i)
        outline(p, counts[i]);
    return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* points, int count)
{
    Dc* dc = find_dc(hdc);
    if (!dc || !points || count < 2)
        return FALSE;
    const std::span<const POINT> pts(points, static_cast<std::size_t>(count));
    if (dc->recording_only()) {
        dc->record([pts = std::vector<POINT>(pts.begin(), pts.end())](HDC t) {
            auto mapped = map_points(pts);
            Polygon(t, mapped.data(), static_cast<int>(mapped.size()));
        });
        return TRUE;
    }
    if (dc->sink) {
        vector_polygon(*dc, std::vector<POINT>(pts.begin(), pts.end()));
        return TRUE;
    }
    if (!dc->draw_surface())
        return FALSE;
    SpanSet outline(dc->limits());
    path_outline(*dc, outline, pts, true);
    fill_polygon(*dc, std::span<const std::span<const POINT>>(&pts, 1), outline);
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
        if (counts[i] < 2)
            return FALSE;
        rings.emplace_back(p, p + counts[i]);
        p += counts[i];
    }
    if (dc->recording_only()) {
        dc->record([rings](HDC t) {
            std::vector<POINT> all;
            std::vector<INT> n;
            for (const auto& r : rings) {
                auto mapped = map_points(r);
                all.insert(all.end(), mapped.begin(), mapped.end());
                n.push_back(static_cast<INT>(mapped.size()));
            }
            PolyPolygon(t, all.data(), n.data(), static_cast<int>(n.size()));
        });
        return TRUE;
    }
    if (dc->sink) {
        for (const auto& r : rings)
            vector_polygon(*dc, r);
        return TRUE;
    }
    if (!dc->draw_surface())
        return FALSE;
    SpanSet outline(dc->limits());
    for (const auto& r : rings)
        path_outline(*dc, outline, r, true);
    const std::vector<std::span<const POINT>> ring_points(rings.begin(), rings.end());
    fill_polygon(*dc, ring_points, outline);
    apply_pen(*dc, outline);
    return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom)
{
    Dc* dc = find_dc(hdc);
    if (!dc)
        return FALSE;
    if (dc->recording_only()) {
        dc->record([=](HDC t) {
            RECT m = play_map().rect(RECT{left, top, right, bottom});
            Rectangle(t, m.left, m.top, m.right, m.bottom);
        });
        return TRUE;
    }
    if (dc->sink) {
        vector_rectangle(*dc, left, top, right, bottom);
        return TRUE;
    }
    if (!dc->draw_surface())
        return FALSE;
    int l = std::min(left, right), r = std::max(left, right), t = std::min(top, bottom), b = std::max(top, bottom);
    const Pen& pen = pen_of(*dc);
    SpanSet outline(dc->limits());
    long long ox = dc->origin.x, oy = dc->origin.y;
    if (pen.style == PS_NULL) {
        // Without a pen the interior is one pixel smaller on the right and bottom.
        apply_fill(*dc, l + ox, t + oy, r - 1 + ox, b - 1 + oy, outline,
                   [&](long long, auto&& paint) { paint(l + ox, r - 1 + ox); });
        return TRUE;
    }
    if (r - l < 1 || b - t < 1)
        return TRUE;
    int inset = (pen.style == PS_INSIDEFRAME && pen.width > 1) ? pen.width / 2 : 0;
    std::vector<POINT> ring{{l + inset, t + inset}, {r - 1 - inset, t + inset}, {r - 1 - inset, b - 1 - inset},
                            {l + inset, b - 1 - inset}};
    if (r - l == 1 || b - t == 1) {
        // A one-pixel-wide rectangle is a single line, drawn once.
        const POINT ends[] = {ring[0], ring[2]};
        path_outline(*dc, outline, ends, false);
        outline.add(ring[2].x + ox, ring[2].y + oy, kPenPixel);
    } else if (!wide(pen) && !styled_pen(pen.style)) {
        frame_runs(outline, l + ox, t + oy, r + ox, b + oy);
    } else {
        path_outline(*dc, outline, ring, true);
    }
    apply_fill(*dc, l + ox, t + oy, r + ox, b + oy, outline, [&](long long, auto&& paint) { paint(l + ox, r + ox); });
    apply_pen(*dc, outline);
    return TRUE;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom)
{
    Dc* dc = find_dc(hdc);
    if (!dc)
        return FALSE;
    if (dc->recording_only()) {
        dc->record([=](HDC t) {
            RECT m = play_map().rect(RECT{left, top, right, bottom});
            Ellipse(t, m.left, m.top, m.right, m.bottom);
        });
        return TRUE;
    }
    if (dc->sink) {
        vector_ellipse(*dc, EllipsePart::Whole, left, top, right, bottom, 0, 0, 0, 0);
        return TRUE;
    }
    if (!dc->draw_surface())
        return FALSE;
    EllipseBox e = ellipse_box(*dc, left, top, right, bottom);
    SpanSet outline(dc->limits());
    ellipse_outline(*dc, outline, e, false, 0, 0);
    apply_fill(*dc, e.left, e.top, e.right, e.bottom, outline, [&](long long y, auto&& paint) {
        auto [x0, x1] = e.row(y, 0.5);
        if (x0 < x1)
            paint(x0, x1);
    });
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

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF colour)
{
    Dc* dc = find_dc(hdc);
    if (!dc)
        return CLR_INVALID;
    if (dc->recording_only()) {
        dc->record([=](HDC t) { SetPixel(t, play_map().x(x), play_map().y(y), colour); });
        return plain_colour(colour);
    }
    if (dc->sink) {
        vector_pixel(*dc, x, y, colour);
        return plain_colour(colour);
    }
    long long sx = static_cast<long long>(x) + dc->origin.x, sy = static_cast<long long>(y) + dc->origin.y;
    RECT lim = dc->limits();
    if (sx < lim.left || sx >= lim.right || sy < lim.top || sy >= lim.bottom || dc->masked(sx, sy))
        return CLR_INVALID;
    std::uint32_t p = device_pixel(*dc, colour);
    dc->draw_surface()->at(static_cast<int>(sx), static_cast<int>(sy)) = p;
    return colorref_from_pixel(p);
}

BOOL SetPixelV(HDC hdc, int x, int y, COLORREF colour) { return SetPixel(hdc, x, y, colour) != CLR_INVALID; }

COLORREF GetPixel(HDC hdc, int x, int y)
{
    Dc* dc = find_dc(hdc);
    if (!dc || !dc->draw_surface())
        return CLR_INVALID;
    long long sx = static_cast<long long>(x) + dc->origin.x, sy = static_cast<long long>(y) + dc->origin.y;
    RECT lim = dc->limits();
    if (sx < lim.left || sx >= lim.right || sy < lim.top || sy >= lim.bottom)
        return CLR_INVALID;
    surface_read(*dc->draw_surface());
    return colorref_from_pixel(dc->draw_surface()->at(static_cast<int>(sx), static_cast<int>(sy)));
}
