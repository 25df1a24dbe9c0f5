#pragma once
// Runs of pixels: what the shape calls collect and paint. A figure's outline
// is a set of horizontal runs (each pixel once, the first value given to a
// pixel kept); fills are runs between edges with the outline cut out; every
// raster operation is applied to a whole run of a row at once.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/gdi/internal.h"

namespace gdi {

// Values a collected pixel carries.
enum : std::uint8_t { kPenPixel = 1, kGapPixel = 2 };

// Pixels [x0, x1) of row y (always within a surface).
struct Span {
    std::int32_t y = 0, x0 = 0, x1 = 0;
    std::uint8_t value = kPenPixel;
};

// A set of surface pixels with a value each, restricted to a rectangle,
// kept as runs. A pixel added again keeps the value it was first given.
class SpanSet {
public:
    explicit SpanSet(RECT limits);
    ~SpanSet();
    SpanSet(const SpanSet&) = delete;
    SpanSet& operator=(const SpanSet&) = delete;
    const RECT& limits() const { return lim_; }
    bool inside(long long x, long long y) const
    {
        return x >= lim_.left && x < lim_.right && y >= lim_.top && y < lim_.bottom;
    }
    // One pixel; a pixel next to the run added last extends it.
    void add(long long x, long long y, std::uint8_t value);
    // The pixels [x0, x1) of row y.
    void add_run(long long y, long long x0, long long x1, std::uint8_t value);
    // The runs, sorted by row and column, disjoint.
    const std::vector<Span>& spans() const;
    bool empty() const { return spans_.empty(); }

private:
    // Sets of up to this many runs are sorted by insertion.
    static constexpr std::size_t kInsertionSorted = 48;
    // Room for runs, from those the sets before left on this thread, and
    // back to them.
    static std::vector<Span> take_room();
    static void give_room(std::vector<Span>&& room);
    void resolve() const;
    RECT lim_;
    mutable std::vector<Span> spans_;
    mutable bool resolved_ = true;
};

// Calls f(x0, x1) for each part of [x0, x1) on row y (surface pixels inside
// the DC's limits) that no excluded rectangle of the DC covers.
template <class F>
void visible_runs(const Dc& dc, long long y, long long x0, long long x1, F&& f)
{
    if (dc.excluded.empty()) {
        if (x0 < x1)
            f(x0, x1);
        return;
    }
    long long x = x0;
    while (x < x1) {
        bool covered = false;
        for (const RECT& r : dc.excluded)
            if (y >= r.top && y < r.bottom && x >= r.left && x < r.right) {
                x = r.right;
                covered = true;
            }
        if (covered)
            continue;
        long long next = x1;
        for (const RECT& r : dc.excluded)
            if (y >= r.top && y < r.bottom && r.left > x && r.left < next)
                next = r.left;
        f(x, next);
        x = next;
    }
}

// A SpanSet's runs row by row, the rows asked for in ascending order: each
// row found by stepping on from the one before, not by a search.
class SpanRows {
public:
    // Rows from `first` on.
    SpanRows(const SpanSet& set, long long first);
    // The runs of row y (a pointer range into the set's spans()); y is at
    // least the row asked for before.
    std::pair<const Span*, const Span*> row(long long y);

private:
    const Span* next_;
    const Span* end_;
};

// Calls f(x0, x1) for each part of [x0, x1) outside the runs [it, end) of
// one row, sorted and disjoint.
template <class F>
void runs_outside(std::pair<const Span*, const Span*> cut, long long x0, long long x1, F&& f)
{
    auto [it, end] = cut;
    while (it != end && it->x1 <= x0)
        ++it;
    long long x = x0;
    for (; it != end && it->x0 < x1 && x < x1; ++it) {
        if (it->x0 > x)
            f(x, it->x0);
        x = std::max<long long>(x, it->x1);
    }
    if (x < x1)
        f(x, x1);
}

// Calls f(op) with op(pen, dst) giving the pixel a binary raster operation
// leaves (24 bits); not at all for R2_NOP, which leaves every pixel.
template <class F>
void with_rop2(int rop2, F&& f)
{
    switch (rop2) {
    case R2_COPYPEN: f([](std::uint32_t p, std::uint32_t) { return p & 0xFFFFFFu; }); return;
    case R2_NOP: return;
    case R2_NOT: f([](std::uint32_t, std::uint32_t d) { return ~d & 0xFFFFFFu; }); return;
    case R2_XORPEN: f([](std::uint32_t p, std::uint32_t d) { return (p ^ d) & 0xFFFFFFu; }); return;
    case R2_NOTXORPEN: f([](std::uint32_t p, std::uint32_t d) { return ~(p ^ d) & 0xFFFFFFu; }); return;
    default: f([rop2](std::uint32_t p, std::uint32_t d) { return apply_rop2(rop2, p, d); }); return;
    }
}

// Sets n pixels from d to the value v, several to a store and, along a
// long run (a background, a filled box), four stores to a step.
inline void fill_pixels(std::uint32_t* d, long long n, std::uint32_t v)
{
    long long i = 0;
    if (n >= 8) {
        const std::uint32_t four[4] = {v, v, v, v};
        for (; i + 16 <= n; i += 16) {
            std::memcpy(d + i, four, sizeof four);
            std::memcpy(d + i + 4, four, sizeof four);
            std::memcpy(d + i + 8, four, sizeof four);
            std::memcpy(d + i + 12, four, sizeof four);
        }
        for (; i + 4 <= n; i += 4)
            std::memcpy(d + i, four, sizeof four);
    }
    for (; i < n; ++i)
        d[i] = v;
}

// A binary raster operation applied to pixels [x0, x1) of a row with one
// pen pixel.
void rop2_run(std::uint32_t* row, long long x0, long long x1, int rop2, std::uint32_t pen);

// Whether the 8 x 8 hatch pattern inks cell (ux, uy).
bool hatch_ink(int hatch, int ux, int uy);

// A brush made ready to paint runs: its pattern pixel where it paints.
class BrushRuns {
public:
    BrushRuns(const Dc& dc, const Brush& brush);
    bool paints() const { return kind_ != Kind::None; }
    // Applies rop2 with the brush to the pixels [x0, x1) of row y.
    void rop2(std::uint32_t* row, long long y, long long x0, long long x1, int rop2) const;
    // Calls op(pattern, dst) for each pixel of [x0, x1) on row y the
    // brush paints.
    template <class Op>
    void each(std::uint32_t* row, long long y, long long x0, long long x1, Op&& op) const
    {
        if (kind_ == Kind::Solid) {
            for (long long x = x0; x < x1; ++x)
                row[x] = op(ink_, row[x]);
            return;
        }
        if (kind_ != Kind::Hatch)
            return;
        const auto& pat = pattern(y);
        int ux = static_cast<int>(((x0 - org_x_) % 8 + 8) % 8);
        for (long long x = x0; x < x1; ++x, ux = (ux + 1) & 7)
            if (pat[ux] != Cell::Skip)
                row[x] = op(pat[ux] == Cell::Ink ? ink_ : bk_, row[x]);
    }

private:
    enum class Kind { None, Solid, Hatch };
    enum class Cell : std::uint8_t { Ink, Back, Skip };
    const std::array<Cell, 8>& pattern(long long y) const;
    Kind kind_ = Kind::None;
    std::uint32_t ink_ = 0, bk_ = 0;
    long long org_x_ = 0, org_y_ = 0;
    std::array<std::array<Cell, 8>, 8> rows_{};
};

}  // namespace gdi
