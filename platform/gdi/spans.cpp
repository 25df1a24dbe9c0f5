// Runs of pixels (spans.h).
#include "platform/gdi/spans.h"

namespace gdi {

namespace {

// The rooms for runs the sets made on this thread left: a drawing call
// makes a set or two, whose rooms the next calls take again.
constexpr std::size_t kRoomsKept = 8, kLargestRoomKept = 4096;
std::vector<std::vector<Span>>& rooms_kept()
{
    // One store for each thread, so taking and giving back rooms needs no lock; a set destroyed on
    // another thread leaves its room there.
    thread_local std::vector<std::vector<Span>> rooms;
    return rooms;
}

}  // namespace

// Hands out an empty vector that usually has capacity already, the room given back last going out
// first. With nothing kept it starts one with space for 64 runs.
std::vector<Span> SpanSet::take_room()
{
    std::vector<std::vector<Span>>& rooms = rooms_kept();
    if (rooms.empty()) {
        std::vector<Span> room;
        room.reserve(64);
        return room;
    }
    std::vector<Span> room = std::move(rooms.back());
    rooms.pop_back();
    return room;
}

// Keeps the allocation for a later take_room(), at most 8 rooms of up to 4096 runs each, so one
// huge figure doesn't hold its memory for the life of the thread. A room turned down is left as it
// was, and its owner frees it.
void SpanSet::give_room(std::vector<Span>&& room)
{
    std::vector<std::vector<Span>>& rooms = rooms_kept();
    if (rooms.size() >= kRoomsKept || room.capacity() > kLargestRoomKept || room.capacity() == 0)
        return;
    room.clear();
    rooms.push_back(std::move(room));
}

SpanSet::SpanSet(RECT limits) : lim_(limits), spans_(take_room()) {}

SpanSet::~SpanSet() { give_room(std::move(spans_)); }

void SpanSet::add(long long x, long long y, std::uint8_t value)
{
    // Clipping comes before any narrowing: a pixel within the RECT fits the 32-bit fields of Span.
    if (!inside(x, y))
        return;
    if (!spans_.empty()) {
        // Only the run added last may grow: a run added in between would
        // otherwise lose its claim on the pixel.
        Span& last = spans_.back();
        if (last.y == y && last.value == value) {
            if (x >= last.x0 && x < last.x1)
                return;
            if (x == last.x1) {
                ++last.x1;
                return;
            }
            if (x == last.x0 - 1) {
                --last.x0;
                // Growing left may reach the run before it.
                if (spans_.size() > 1) {
                    const Span& before = spans_[spans_.size() - 2];
                    if (before.y == y && before.x1 > last.x0)
                        resolved_ = false;
                }
                return;
            }
        }
        // The set stays resolved while runs arrive in row order and to the right of the last one.
        // After row 5 [10, 13), a pixel at x = 13 of another value keeps it so, but x = 12
        // overlaps and x = 4 is out of order, and both leave the work to resolve().
        if (resolved_ && (y < last.y || (y == last.y && x < last.x1)))
            resolved_ = false;
    }
    spans_.push_back(Span{static_cast<std::int32_t>(y), static_cast<std::int32_t>(x), static_cast<std::int32_t>(x + 1), value});
}

void SpanSet::add_run(long long y, long long x0, long long x1, std::uint8_t value)
{
    if (y < lim_.top || y >= lim_.bottom)
        return;
    // Cuts the run to the limits: with columns 0 to 100, [-5, 7) becomes [0, 7), and a run wholly
    // outside ends up with x0 >= x1 and is dropped.
    x0 = std::max<long long>(x0, lim_.left);
    x1 = std::min<long long>(x1, lim_.right);
    if (x0 >= x1)
        return;
    if (!spans_.empty()) {
        const Span& last = spans_.back();
        if (resolved_ && (y < last.y || (y == last.y && x0 < last.x1)))
            resolved_ = false;
    }
    spans_.push_back(Span{static_cast<std::int32_t>(y), static_cast<std::int32_t>(x0), static_cast<std::int32_t>(x1), value});
}

// Sorting is put off until the runs are first read, so this const call may replace the whole
// vector. The reference holds only until the set is added to again or destroyed.
const std::vector<Span>& SpanSet::spans() const
{
    if (!resolved_)
        resolve();
    return spans_;
}

// The binary search relies on spans() having sorted the runs by row. The pointers kept here lead
// into the set's own vector, so the set must outlive this object and not be added to meanwhile.
SpanRows::SpanRows(const SpanSet& set, long long first)
{
    const auto& s = set.spans();
    auto from = std::lower_bound(s.begin(), s.end(), first, [](const Span& a, long long v) { return a.y < v; });
    next_ = s.data() + (from - s.begin());
    end_ = s.data() + s.size();
}

// Steps past the rows above y but not past y itself, so asking for the same row twice gives the
// same runs. A row without runs gives two equal pointers.
std::pair<const Span*, const Span*> SpanRows::row(long long y)
{
    while (next_ != end_ && next_->y < y)
        ++next_;
    const Span* last = next_;
    while (last != end_ && last->y == y)
        ++last;
    return {next_, last};
}

// Sorts the runs by row (keeping the order they were added in within a
// row), then makes each row's runs disjoint, earlier runs keeping their
// pixels, and joins neighbours of one value.
void SpanSet::resolve() const
{
    const auto by_row = [](const Span& a, const Span& b) { return a.y < b.y; };
    if (spans_.size() <= kInsertionSorted) {
        // Few runs (a small figure's outline): sorted in place, each run
        // after those of its row before it, without the room a merge sort
        // takes.
        for (std::size_t i = 1; i < spans_.size(); ++i) {
            const Span s = spans_[i];
            std::size_t j = i;
            // The strict comparison stops at a run of the same row, which keeps the order of
            // adding that decides who owns a pixel.
            for (; j > 0 && by_row(s, spans_[j - 1]); --j)
                spans_[j] = spans_[j - 1];
            spans_[j] = s;
        }
    } else {
        std::stable_sort(spans_.begin(), spans_.end(), by_row);
    }
    std::vector<Span> out = take_room();
    out.reserve(spans_.size());
    // Room kept from one set to the next on this thread.
    thread_local std::vector<Span> taken, pieces;
    for (std::size_t i = 0; i < spans_.size();) {
        std::size_t j = i + 1;
        bool one_value = true;
        while (j < spans_.size() && spans_[j].y == spans_[i].y) {
            one_value = one_value && spans_[j].value == spans_[i].value;
            ++j;
        }
        taken.assign(spans_.begin() + static_cast<std::ptrdiff_t>(i), spans_.begin() + static_cast<std::ptrdiff_t>(j));
        if (!one_value) {
            // First come, first served: each run keeps what no earlier one took.
            std::vector<Span> kept;
            // With [2, 5) in kept, a later run [0, 8) of another value adds only [0, 2) and [5,
            // 8). The pieces are gathered first because inserting into kept while walking it would
            // invalidate the loop's iterators.
            for (const Span& s : taken) {
                pieces.clear();
                std::int32_t x = s.x0;
                for (const Span& k : kept) {  // sorted by x0
                    if (k.x1 <= x)
                        continue;
                    if (k.x0 >= s.x1)
                        break;
                    if (k.x0 > x)
                        pieces.push_back(Span{s.y, x, k.x0, s.value});
                    x = std::max(x, k.x1);
                }
                if (x < s.x1)
                    pieces.push_back(Span{s.y, x, s.x1, s.value});
                for (const Span& p : pieces)
                    kept.insert(std::upper_bound(kept.begin(), kept.end(), p,
                                                 [](const Span& a, const Span& b) { return a.x0 < b.x0; }),
                                p);
            }
            taken = std::move(kept);
        } else {
            // With one value in the row it doesn't matter which run owns a pixel, so sorting by
            // column is enough and the join below absorbs overlaps.
            std::sort(taken.begin(), taken.end(), [](const Span& a, const Span& b) { return a.x0 < b.x0; });
        }
        // Join overlapping (one value) or touching runs of one value.
        for (const Span& s : taken) {
            if (!out.empty() && out.back().y == s.y && out.back().value == s.value && s.x0 <= out.back().x1) {
                // The larger end is taken because a run may lie inside the one before: [2, 9) then
                // [3, 4) stays [2, 9).
                out.back().x1 = std::max(out.back().x1, s.x1);
                continue;
            }
            out.push_back(s);
        }
        i = j;
    }
    // The old room goes back before the result moves in, ready for the next resolve() or set on
    // this thread.
    give_room(std::move(spans_));
    spans_ = std::move(out);
    resolved_ = true;
}

// row points at column 0 of the row, and nothing is clipped here, so [x0, x1) must already lie on
// the surface. An empty range writes nothing.
void rop2_run(std::uint32_t* row, long long x0, long long x1, int rop2, std::uint32_t p)
{
    if (rop2 == R2_COPYPEN) {
        fill_pixels(row + x0, x1 - x0, p & 0xFFFFFFu);
        return;
    }
    with_rop2(rop2, [&](auto op) {
        for (long long x = x0; x < x1; ++x)
            row[x] = op(p, row[x]);
    });
}

// Both coordinates run from 0 to 7. HS_CROSS inks 15 cells, its two lines sharing the corner (7,
// 7), while HS_DIAGCROSS inks 16, since its diagonals never meet in a cell.
bool hatch_ink(int hatch, int ux, int uy)
{
    bool h = uy == 7, v = ux == 7, f = ux == uy, bd = ux + uy == 7;
    switch (hatch) {
    case HS_HORIZONTAL: return h;
    case HS_VERTICAL: return v;
    case HS_FDIAGONAL: return f;
    case HS_BDIAGONAL: return bd;
    case HS_CROSS: return h || v;
    case HS_DIAGCROSS: return f || bd;
    default: return false;
    }
}

// Works out colours, origin and pattern once, so later changes to the DC don't reach this object.
// A style other than solid or hatched paints nothing.
BrushRuns::BrushRuns(const Dc& dc, const Brush& brush)
{
    switch (brush.style) {
    case BS_SOLID:
        kind_ = Kind::Solid;
        ink_ = device_pixel(dc, brush.colour);
        break;
    case BS_HATCHED: {
        kind_ = Kind::Hatch;
        ink_ = device_pixel(dc, brush.colour);
        bk_ = device_pixel(dc, dc.state.bk_colour);
        org_x_ = static_cast<long long>(dc.origin.x) + dc.state.brush_org.x;
        org_y_ = static_cast<long long>(dc.origin.y) + dc.state.brush_org.y;
        // In opaque mode the cells between the lines take the background colour; otherwise they
        // are skipped and the destination shows through.
        Cell gap = dc.state.bk_mode == OPAQUE ? Cell::Back : Cell::Skip;
        for (int uy = 0; uy < 8; ++uy)
            for (int ux = 0; ux < 8; ++ux) {
                rows_[static_cast<std::size_t>(uy)][static_cast<std::size_t>(ux)] =
                    hatch_ink(brush.hatch, ux, uy) ? Cell::Ink : gap;
            }
        break;
    }
    default: kind_ = Kind::None; break;
    }
}

const std::array<BrushRuns::Cell, 8>& BrushRuns::pattern(long long y) const
{
    // The remainder of a negative number is negative in C++, hence the added 8: row 3 with the
    // origin at 5 gives -2, then 6.
    return rows_[static_cast<std::size_t>(((y - org_y_) % 8 + 8) % 8)];
}

// A solid brush has the same pixel everywhere and goes through rop2_run(), which picks the
// operation once for the run. A hatch goes cell by cell through each(), which also leaves skipped
// cells untouched and does nothing for a brush that doesn't paint.
void BrushRuns::rop2(std::uint32_t* row, long long y, long long x0, long long x1, int rop2) const
{
    if (kind_ == Kind::Solid) {
        rop2_run(row, x0, x1, rop2, ink_);
        return;
    }
    if (rop2 == R2_COPYPEN) {
        each(row, y, x0, x1, [](std::uint32_t p, std::uint32_t) { return p & 0xFFFFFF; });
        return;
    }
    each(row, y, x0, x1, [rop2](std::uint32_t p, std::uint32_t d) { return apply_rop2(rop2, p, d); });
}

}  // namespace gdi
