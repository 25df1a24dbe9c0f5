// The display list's records and their recording (see dlist.h for the
// list as its users see it, dlist_internal.h for the types the files share).
//
// The list is kept as steps (STEP): a run of solid lines drawn with one pen,
// their ends side by side in `line_ends`, or one other record (a figure or a
// scaled text, with its text in `texts`). Recording appends to them here:
// dlist_add_* and dlist_add_node, each step with its world extent and hash
// (step hashing, dlist_internal.h). A new recording writes over the room of
// the one before and keeps the two recordings before aside (their rooms):
// the stretches of records kept from them and given again are appended by
// dlist_kept.cpp, which this file calls before each record it appends
// (close_pending) and when a line would grow a run lying in a room.
// Reading the records back (dlist_nodes, dlist_steps), letting the list go
// (dlist_free), and comparing records field by field (same_step and the
// others, which the kept records, the replay and the kept ink use) are here
// too.
#include "planview/draw/dlist_internal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "planview/draw/drawmath.h"
#include "planview/draw/keptfont.h"
#include "planview/hooks/plotstate.h"
#include "planview/draw/screendraw.h"
#include "planview/hooks/viewhooks.h"
#include "planview/draw/viewmap.h"
#include "model/gdiobjects.h"
#include "model/settings.h"
#include "platform/gdi.h"
#include "platform/gdi/inklayer.h"
#include "platform/gdi/textink.h"

using namespace dlist;

namespace dlist {

namespace {

HPEN current_pen(HDC hdc) { return hdc ? reinterpret_cast<HPEN>(GetCurrentObject(hdc, OBJ_PEN)) : nullptr; }

// Adds a step and counts its record; a record left out (no memory) leaves
// the list as it was: the replay lacks it until the next full redraw.
template <typename ADD>
void append(ADD&& add)
{
    close_pending();
    DLIST_STATE& s = state();
    const LIST_SIZES was = list_sizes();
    try {
        add(s);
        ++s.count;
        changed(s);
    } catch (const std::bad_alloc&) {
        drop_partial(was);
    }
}

// As append, the room the record takes made first: adding it then takes
// no memory, and where the room cannot be made nothing was added (the
// list's sizes are read only then, for the record left out). (Inlined: a
// drawing records a scaled text for each of its many labels.)
template <typename ROOM, typename ADD>
[[gnu::always_inline]] inline void append_in_room(ROOM&& room, ADD&& add)
{
    close_pending();
    DLIST_STATE& s = state();
    try {
        room(s);
    } catch (const std::bad_alloc&) {
        drop_partial(list_sizes());
        return;
    }
    add(s);
    ++s.count;
    changed(s);
}

// Whether a line drawn with the pen goes in the list's last run.
bool grows_run(const DLIST_STATE& s, HPEN pen)
{
    return !s.cut && !s.steps.empty() && s.steps.back().lines && s.steps.back().lines < RUN_LINES &&
           s.steps.back().pen == pen;
}

// Appends a step to the list's steps (room made for it), its fields
// written where it lies: a step built apart and copied in would be read
// back at once, in pieces wider than it was written in, which waits for
// its writes to land.
STEP& add_step(DLIST_STATE& s, std::int32_t kind, std::uint32_t lines, std::uint32_t first, HPEN pen,
               std::uint64_t hash)
{
    STEP& step = s.steps.emplace_back();
    step.kind = kind;
    step.node = s.count;
    step.lines = lines;
    step.first = first;
    step.pen = pen;
    step.hash = hash;
    return step;
}

void append_line(HPEN pen, const PNT2D& p, const PNT2D& q)
{
    // A line that grows a run lying in a room is recorded as the list's
    // vectors hold it whole.
    if (extends_room_run(pen))
        copy_out_of_room();
    append([&](DLIST_STATE& s) {
        const auto line = static_cast<std::uint32_t>(s.line_ends.size());
        room_for(s.line_ends);
        s.line_ends.push_back({p.x, p.y, q.x, q.y});
        if (p.flag || q.flag) {
            room_for(s.line_flags);
            s.line_flags.push_back(LINE_FLAGS{line, p.flag, q.flag});
        }
        if (grows_run(s, pen)) {
            ++s.steps.back().lines;
        } else {
            room_for(s.steps);
            s.steps.push_back(STEP{DLIST_LINE, s.count, 1, line, pen, EXTENT::of(p), run_seed(pen)});
        }
        s.steps.back().hash = line_in(s.steps.back().hash, s.line_ends.back());
        s.steps.back().extent.add(p);
        s.steps.back().extent.add(q);
        s.cut = false;
    });
}

// The ends of lines given as pairs of points (ends[2i] to ends[2i + 1]).
struct PointPairs {
    static constexpr bool FLAGS = true;
    const PNT2D* ends;
    std::array<double, 4> line(std::size_t i) const
    {
        const PNT2D &p = ends[2 * i], &q = ends[2 * i + 1];
        return {p.x, p.y, q.x, q.y};
    }
    PNT2D start(std::size_t i) const { return ends[2 * i]; }
    PNT2D end(std::size_t i) const { return ends[2 * i + 1]; }
};

// Lines with no flags given as rows of their four coordinates, `stride`
// bytes apart.
struct CoordinateRows {
    static constexpr bool FLAGS = false;
    const unsigned char* first;
    std::size_t stride;
    std::array<double, 4> line(std::size_t i) const
    {
        std::array<double, 4> e;
        std::memcpy(e.data(), first + i * stride, sizeof e);
        return e;
    }
    PNT2D start(std::size_t i) const
    {
        const std::array<double, 4> e = line(i);
        return PNT2D{e[0], e[1], 0};
    }
    PNT2D end(std::size_t i) const
    {
        const std::array<double, 4> e = line(i);
        return PNT2D{e[2], e[3], 0};
    }
};

// A run's extent grown by a line's ends, start then end, as EXTENT::add
// grows it (the same comparisons, both coordinates at once).
void extent_add_line(EXTENT& extent, const std::array<double, 4>& e)
{
#if defined(__SSE2__)
    static_assert(offsetof(EXTENT, ymin) == offsetof(EXTENT, xmin) + sizeof(double) &&
                  offsetof(EXTENT, xmax) == offsetof(EXTENT, xmin) + 2 * sizeof(double) &&
                  offsetof(EXTENT, ymax) == offsetof(EXTENT, xmin) + 3 * sizeof(double));
    // min_pd(a, b) is a < b ? a : b and max_pd(a, b) a > b ? a : b: with
    // the end first, std::min(low, end) and std::max(high, end) exactly.
    const __m128d p = _mm_loadu_pd(e.data()), q = _mm_loadu_pd(e.data() + 2);
    __m128d low = _mm_loadu_pd(&extent.xmin), high = _mm_loadu_pd(&extent.xmax);
    low = _mm_min_pd(q, _mm_min_pd(p, low));
    high = _mm_max_pd(q, _mm_max_pd(p, high));
    _mm_storeu_pd(&extent.xmin, low);
    _mm_storeu_pd(&extent.xmax, high);
#else
    extent.add(PNT2D{e[0], e[1], 0});
    extent.add(PNT2D{e[2], e[3], 0});
#endif
}

// Solid lines drawn with one pen: recorded as append_line records them one
// after the other, with room made for all of them first. When that room
// cannot be had they are recorded one by one (each left out alone when
// memory runs out).
template <class ENDS>
void append_lines(HPEN pen, const ENDS& ends, std::size_t lines)
{
    if (lines == 0)
        return;
    // The first line may grow a run lying in a room; none after it does
    // (it ends pending records and the room written over, see append).
    if (extends_room_run(pen))
        copy_out_of_room();
    close_pending();
    DLIST_STATE& s = state();
    // A line takes a flags record only where an end has a flag (the
    // outline's lines, at most, of a plan's): the lines with one are
    // counted only where the flags' room left would not hold every line's.
    std::size_t flagged = 0;
    if constexpr (ENDS::FLAGS) {
        flagged = lines;
        if (s.line_flags.capacity() - s.line_flags.size() < lines) {
            flagged = 0;
            for (std::size_t i = 0; i < lines; ++i)
                flagged += (ends.ends[2 * i].flag | ends.ends[2 * i + 1].flag) != 0 ? 1 : 0;
        }
    }
    try {
        room_for(s.line_ends, lines);
        room_for(s.line_flags, flagged);
        room_for(s.steps, lines / RUN_LINES + 2);
    } catch (const std::bad_alloc&) {
        for (std::size_t i = 0; i < lines; ++i)
            append_line(pen, ends.start(i), ends.end(i));
        return;
    }
    const std::uint64_t seed = run_seed(pen);
    // The ends are written once, into the room made (no copy, no throw).
    std::vector<std::array<double, 4>>& out = s.line_ends;
    for (std::size_t i = 0; i < lines;) {
        // The run the next line grows, or a new one.
        if (!grows_run(s, pen)) {
            // (Room was made for every run these lines start.)
            add_step(s, DLIST_LINE, 0, static_cast<std::uint32_t>(out.size()), pen, seed).extent =
                EXTENT::of(ends.start(i));
            s.cut = false;
        }
        STEP& step = s.steps.back();
        const std::size_t take = std::min<std::size_t>(lines - i, RUN_LINES - step.lines);
        std::uint64_t hash = step.hash;
        EXTENT extent = step.extent;
        for (const std::size_t last = i + take; i < last; ++i) {
            const std::array<double, 4> e = ends.line(i);
            if constexpr (ENDS::FLAGS) {
                const PNT2D &p = ends.ends[2 * i], &q = ends.ends[2 * i + 1];
                if (p.flag || q.flag)
                    s.line_flags.push_back(LINE_FLAGS{static_cast<std::uint32_t>(out.size()), p.flag, q.flag});
            }
            out.push_back(e);
            hash = line_in(hash, e);
            extent_add_line(extent, e);
        }
        step.hash = hash;
        step.extent = extent;
        step.lines += static_cast<std::uint32_t>(take);
        s.count += static_cast<std::uint32_t>(take);
    }
    // Each line a change, as recorded one by one.
    s.edits += lines;
    s.content = s.edits;
}

// Keeps a text `n` bytes long (with its NUL after them) in the list's
// texts: where and how long. (Inlined: a drawing records a scaled text for
// each of its many labels.)
[[gnu::always_inline]] inline std::pair<std::uint32_t, std::uint32_t> keep_text(const char* text, std::size_t n)
{
    std::vector<char>& texts = state().texts;
    const auto at = static_cast<std::uint32_t>(texts.size());
    room_for(texts, n + 1);
    texts.insert(texts.end(), text, text + n + 1);
    return {at, static_cast<std::uint32_t>(n)};
}

std::pair<std::uint32_t, std::uint32_t> keep_text(const char* text) { return keep_text(text, std::strlen(text)); }

// Where a figure draws in the world, before its pen's width and the pixels
// its markers reach beyond its points.
EXTENT figure_extent(const FIGURE& f)
{
    switch (f.kind) {
    case DLIST_POINT: return EXTENT::of(f.p);
    case DLIST_LINE: {
        EXTENT e = EXTENT::of(f.p);
        e.add(f.q);
        return e;
    }
    case DLIST_ARC: {
        // The whole circle.
        const double r = std::hypot(f.p.x - f.c.x, f.p.y - f.c.y);
        if (!std::isfinite(r))
            return EXTENT{};
        return EXTENT{f.c.x - r, f.c.y - r, f.c.x + r, f.c.y + r};
    }
    default: return EXTENT{};
    }
}

}  // namespace

std::uint64_t figure_hash(const FIGURE& f, std::string_view text)
{
    // The fields taken in at once, then the text.
    auto bits = [](double v) {
        std::uint64_t b = 0;
        std::memcpy(&b, &v, sizeof b);
        return b;
    };
    const std::array<std::uint64_t, 13> fields{static_cast<std::uint64_t>(static_cast<std::uint32_t>(f.kind)),
                                               static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(f.pen)),
                                               static_cast<std::uint64_t>(f.colour),
                                               static_cast<std::uint64_t>(static_cast<std::uint32_t>(f.style)),
                                               static_cast<std::uint64_t>(static_cast<std::uint32_t>(f.centred)),
                                               static_cast<std::uint64_t>(static_cast<std::uint32_t>(f.angle)),
                                               bits(f.height),
                                               bits(f.p.x),
                                               bits(f.p.y),
                                               bits(f.q.x),
                                               bits(f.q.y),
                                               bits(f.c.x),
                                               bits(f.c.y)};
    return hash_in(hash_words(std::uint64_t{0x464947}, fields), text);
}

namespace {

// A scaled text record as the figure it draws (its text aside).
FIGURE scaled_figure(const SCALED_TEXT_RECORD& r)
{
    FIGURE f;
    f.kind = DLIST_SCALEDTEXT;
    f.colour = r.colour;
    f.centred = r.centred;
    f.angle = r.angle;
    f.height = r.height;
    f.p = r.p;
    return f;
}

// (Inlined, as keep_text.)
[[gnu::always_inline]] inline std::uint64_t scaled_hash(const SCALED_TEXT_RECORD& r, std::string_view text)
{
    // figure_hash of the figure it draws, with only the fields a scaled
    // text sets mixed, each by its place's multiplier: the others (the
    // pen, the style, the second and third points) are 0, and a word of 0
    // mixes to 0 (adds nothing to the fields' sum).
    auto bits = [](double v) {
        std::uint64_t b = 0;
        std::memcpy(&b, &v, sizeof b);
        return b;
    };
    const std::uint64_t fields =
        word_mix<0>(static_cast<std::uint64_t>(static_cast<std::uint32_t>(DLIST_SCALEDTEXT))) +
        word_mix<2>(static_cast<std::uint64_t>(r.colour)) +
        word_mix<4>(static_cast<std::uint64_t>(static_cast<std::uint32_t>(r.centred))) +
        word_mix<5>(static_cast<std::uint64_t>(static_cast<std::uint32_t>(r.angle))) + word_mix<6>(bits(r.height)) +
        word_mix<7>(bits(r.p.x)) + word_mix<8>(bits(r.p.y));
    return hash_in(hash_in(std::uint64_t{0x464947}, fields), text);
}

void append_figure(const FIGURE& f, const char* text)
{
    append([&](DLIST_STATE& s) {
        const auto index = static_cast<std::uint32_t>(s.figures.size());
        room_for(s.figures);
        room_for(s.steps);
        FIGURE_RECORD& r = s.figures.emplace_back();
        r.figure = f;
        if (text)
            std::tie(r.text_at, r.text_size) = keep_text(text);
        s.steps.push_back(STEP{f.kind, s.count, 0, index, f.pen, figure_extent(f),
                               figure_hash(f, text ? std::string_view(text) : std::string_view())});
    });
}

// Record `line` of step `k` (a run's line, or the step's one record) as read.
DLIST_NODE node_at(std::size_t k, std::size_t line)
{
    const DLIST_STATE& s = state();
    const STEP& step = s.steps[k];
    DLIST_NODE n;
    if (step.lines) {
        const auto i = static_cast<std::uint32_t>(step.first + line);
        const std::array<double, 4>& e = s.line_ends[i];
        auto flags = std::lower_bound(s.line_flags.begin(), s.line_flags.end(), i,
                                      [](const LINE_FLAGS& f, std::uint32_t l) { return f.line < l; });
        const bool flagged = flags != s.line_flags.end() && flags->line == i;
        n.kind = DLIST_LINE;
        n.pen = step.pen;
        n.p = PNT2D{e[0], e[1], flagged ? flags->p : 0};
        n.q = PNT2D{e[2], e[3], flagged ? flags->q : 0};
        return n;
    }
    const FIGURE f = step_figure(step);
    n.kind = f.kind;
    n.pen = f.pen;
    n.colour = f.colour;
    n.style = f.style;
    n.centred = f.centred;
    n.angle = f.angle;
    n.height = f.height;
    n.p = f.p;
    n.q = f.q;
    n.c = f.c;
    n.text = f.text;
    return n;
}

// The same text of a record: where an empty one lies is never read (a
// record without text keeps the place it was given with, moved or not).
bool same_text_place(std::uint32_t at_a, std::uint32_t size_a, std::uint32_t at_b, std::uint32_t size_b)
{
    return size_a == size_b && (size_a == 0 || at_a == at_b);
}

}  // namespace

FIGURE figure_of(const DLIST_NODE& n)
{
    return FIGURE{n.kind, n.pen, n.colour, n.style, n.centred, n.angle, n.height, n.p, n.q, n.c, n.text};
}

// The replays' work of this recording, all of it as never worked out.
void forget_replay_work(DLIST_STATE& s)
{
    s.works.clear();
    s.label_works.clear();
    s.line_pixels.clear();
    s.step_pixels.clear();
}

// A change to the list's records: they have a new name.
void changed(DLIST_STATE& s)
{
    ++s.edits;
    s.content = s.edits;
}

// How long the list's vectors are as they are held.
LIST_SIZES held_sizes(const DLIST_STATE& s)
{
    return {s.steps.size(), s.line_ends.size(), s.line_flags.size(), s.figures.size(), s.scaled.size(), s.texts.size()};
}

LIST_SIZES plus(const LIST_SIZES& a, const LIST_SIZES& b)
{
    return {a.steps + b.steps,     a.lines + b.lines,   a.flags + b.flags,
            a.figures + b.figures, a.scaled + b.scaled, a.texts + b.texts};
}

// The sizes of the list's vectors (while pending, those they are to have;
// while written over a room, those of the records there and the records
// held).
LIST_SIZES list_sizes()
{
    const DLIST_STATE& s = state();
    if (s.pending)
        return s.pending_to;
    if (s.over_room)
        return plus(s.over_at, held_sizes(s));
    return held_sizes(s);
}

LIST_SIZES sizes_before()
{
    const DLIST_STATE& s = state();
    return {s.steps_before.size(),   s.line_ends_before.size(), s.line_flags_before.size(),
            s.figures_before.size(), s.scaled_before.size(),    s.texts_before.size()};
}

// How many records the steps hold.
std::uint32_t records_of(const std::vector<STEP>& steps)
{
    return steps.empty() ? 0 : steps.back().node + std::max<std::uint32_t>(1, steps.back().lines);
}

// Takes back what was added of a record that could not be added whole.
void drop_partial(LIST_SIZES was)
{
    DLIST_STATE& s = state();
    if (s.over_room) {
        // The records held follow those lying in the room.
        const LIST_SIZES& at = s.over_at;
        was = LIST_SIZES{was.steps - at.steps,     was.lines - at.lines,   was.flags - at.flags,
                         was.figures - at.figures, was.scaled - at.scaled, was.texts - at.texts};
        s.over_same = false;
    }
    s.steps.resize(std::min(was.steps, s.steps.size()));
    s.line_ends.resize(std::min(was.lines, s.line_ends.size()));
    s.line_flags.resize(std::min(was.flags, s.line_flags.size()));
    s.figures.resize(std::min(was.figures, s.figures.size()));
    s.scaled.resize(std::min(was.scaled, s.scaled.size()));
    s.texts.resize(std::min(was.texts, s.texts.size()));
    if (!s.steps.empty() && s.steps.back().lines)
        s.steps.back().lines = static_cast<std::uint32_t>(s.line_ends.size() - s.steps.back().first);
    ++s.pixel_stamp;  // a line taken back may be written again differently
    s.dropped = true;
    s.cut_marks.clear();
    changed(s);
}

std::string_view text_of(std::uint32_t at, std::uint32_t size)
{
    return size ? std::string_view(state().texts.data() + at, size) : std::string_view("");
}

// Kept records as they are drawn.
FIGURE figure_of(const FIGURE_RECORD& r)
{
    FIGURE f = r.figure;
    f.text = text_of(r.text_at, r.text_size);
    return f;
}

FIGURE figure_of(const SCALED_TEXT_RECORD& r)
{
    FIGURE f = scaled_figure(r);
    f.text = text_of(r.text_at, r.text_size);
    return f;
}

// The one record of a step that is not a run of lines, as it is drawn.
FIGURE step_figure(const STEP& step)
{
    const DLIST_STATE& s = state();
    return step.kind == DLIST_SCALEDTEXT ? figure_of(s.scaled[step.first]) : figure_of(s.figures[step.first]);
}

bool same_step(const STEP& a, const STEP& b)
{
    return a.kind == b.kind && a.node == b.node && a.lines == b.lines && a.first == b.first && a.pen == b.pen &&
           same_bits(&a.extent.xmin, &b.extent.xmin, sizeof a.extent.xmin) &&
           same_bits(&a.extent.ymin, &b.extent.ymin, sizeof a.extent.ymin) &&
           same_bits(&a.extent.xmax, &b.extent.xmax, sizeof a.extent.xmax) &&
           same_bits(&a.extent.ymax, &b.extent.ymax, sizeof a.extent.ymax);
}

bool same_figure(const FIGURE_RECORD& a, const FIGURE_RECORD& b)
{
    const FIGURE &f = a.figure, &g = b.figure;
    return f.kind == g.kind && f.pen == g.pen && f.colour == g.colour && f.style == g.style &&
           f.centred == g.centred && f.angle == g.angle && same_bits(&f.height, &g.height, sizeof f.height) &&
           same_point(f.p, g.p) && same_point(f.q, g.q) && same_point(f.c, g.c) &&
           same_text_place(a.text_at, a.text_size, b.text_at, b.text_size);
}

bool same_scaled(const SCALED_TEXT_RECORD& a, const SCALED_TEXT_RECORD& b)
{
    return same_point(a.p, b.p) && same_bits(&a.height, &b.height, sizeof a.height) && a.colour == b.colour &&
           a.angle == b.angle && a.centred == b.centred &&
           same_text_place(a.text_at, a.text_size, b.text_at, b.text_size);
}

// Room for a quarter more than `now` entries given to an empty room whose
// room is less (a room holding records is left alone: what stands for its
// records may point into it), so that it is not grown and moved as it is
// written. The quarter more is for a list outgrowing what it was expected
// to hold.
template <typename T>
void room_ahead(std::vector<T>& room, std::size_t now)
{
    const std::size_t want = now + now / 4;
    if (!room.empty() || room.capacity() >= want)
        return;
    try {
        std::vector<T> bigger;
        bigger.reserve(want);
        room.swap(bigger);
    } catch (const std::bad_alloc&) {
        return;
    }
}

}  // namespace dlist

void dlist_record(int on)
{
    // Stretches still being copied behind read the records: a recording
    // begun writes over them, and one ended may make whole those given
    // while pending (or the room written over).
    if (on || state().pending || state().over_room)
        settle_copies_behind();
    if (on) {
        // The new list is mostly as long as the old one: it is written over
        // the old one's room (already in memory) rather than grown anew.
        DLIST_STATE& s = state();
        flush_pending();
        s.count = 0;
        s.told = LIST_SIZES{};
        // The old records are kept aside (a kept ink may stand for them),
        // the scaled texts of the recording before them too.
        std::swap(s.scaled_before, s.scaled_before2);
        std::swap(s.texts_before, s.texts_before2);
        std::swap(s.works_before, s.works_before2);
        std::swap(s.figures_before, s.figures_before2);
        std::swap(s.label_works_before, s.label_works_before2);
        std::swap(s.steps_before, s.steps_before2);
        std::swap(s.line_ends_before, s.line_ends_before2);
        std::swap(s.line_flags_before, s.line_flags_before2);
        std::swap(s.steps, s.steps_before);
        std::swap(s.line_ends, s.line_ends_before);
        std::swap(s.line_flags, s.line_flags_before);
        std::swap(s.figures, s.figures_before);
        std::swap(s.scaled, s.scaled_before);
        std::swap(s.texts, s.texts_before);
        s.steps.clear();
        s.line_ends.clear();
        s.line_flags.clear();
        s.figures.clear();
        s.scaled.clear();
        s.texts.clear();
        // The replays' work is kept aside for the stretches given again.
        std::swap(s.works, s.works_before);
        std::swap(s.label_works, s.label_works_before);
        std::swap(s.line_pixels, s.line_pixels_before);
        std::swap(s.step_pixels, s.step_pixels_before);
        forget_replay_work(s);
        // Its room is made ready while the records are written, for as
        // many as the recording before the one before held (the same
        // drawing, or one drawn in turn with another).
        room_ahead(s.works, s.scaled_before2.size());
        room_ahead(s.line_pixels, 2 * s.line_ends_before2.size());
        room_ahead(s.step_pixels, s.steps_before2.size());
        s.cut = false;
        s.content_before = s.content;
        s.dropped_before2 = s.dropped_before;
        s.dropped_before = s.dropped;
        s.dropped = false;
        s.taken = DLIST_TAKEN{};
        s.steps_moved = 0;
        s.cut_marks.clear();
        ++s.recordings;
        changed(s);
    } else {
        settle_pending();
        take_written_work();
        DLIST_STATE& s = state();
        // The room of this recording's first replay's work, where none was
        // given again with its records, is made for all of it at once: a
        // drawing recorded anew (an estimate after a change) then works out
        // its texts and pixels without growing it.
        room_ahead(s.step_pixels, s.steps.size());
        room_ahead(s.line_pixels, 2 * s.line_ends.size());
        room_ahead(s.works, s.scaled.size());
        // So is the room the next recording is written in (the one kept
        // aside longest) where it was never used: room for a list a little
        // longer than this one. Grown as it is written, it would be moved
        // at each doubling (the first edit after opening a project records
        // the whole plan in it).
        room_ahead(s.steps_before2, s.steps.size());
        room_ahead(s.line_ends_before2, s.line_ends.size());
        // (Flags are kept for the lines that have any.)
        room_ahead(s.line_flags_before2, s.line_flags.size());
        room_ahead(s.figures_before2, s.figures.size());
        room_ahead(s.scaled_before2, s.scaled.size());
        room_ahead(s.texts_before2, s.texts.size());
    }
    state().recording = on != 0;
}

int dlist_recording() { return state().recording ? 1 : 0; }

void dlist_room_for(std::size_t lines, std::size_t scaled_texts, std::size_t characters, std::size_t figures)
{
    settle_copies_behind();
    DLIST_STATE& s = state();
    if (!s.recording || s.count != 0 || s.pending || s.over_room)
        return;
    // A run holds a few lines mostly (a section's lines are cut from the
    // next's), a scaled text a step of its own and a few characters.
    constexpr std::size_t LINES_PER_RUN = 4, CHARACTERS = 8;
    // Flags are kept for the lines that have any (a plan's outlines at
    // most): room for as many as the recording before kept.
    s.told = LIST_SIZES{lines / LINES_PER_RUN + scaled_texts + figures,
                        lines,
                        std::min(lines, s.line_flags_before.size()),
                        figures,
                        scaled_texts,
                        characters != 0 ? characters : (scaled_texts + figures) * CHARACTERS};
    room_ahead(s.line_ends, s.told.lines);
    room_ahead(s.line_flags, s.told.flags);
    room_ahead(s.steps, s.told.steps);
    room_ahead(s.scaled, s.told.scaled);
    room_ahead(s.figures, s.told.figures);
    room_ahead(s.texts, s.told.texts);
    // The work of the texts written as they are recorded gets its room here
    // with the records' (as much as the scaled texts' room, see
    // dlist_write_scaledtext), not when the first text is written: the
    // heap is taken from before the drawing takes more of it.
    if (s.written_works.empty() && s.written_works.capacity() < s.scaled.capacity()) {
        try {
            std::vector<SCALED_TEXT_WORK> room;
            room.reserve(s.scaled.capacity());
            s.written_works.swap(room);
        } catch (const std::bad_alloc&) {
            // Made when the first text is written.
        }
    }
    // A drawing's scaled texts are mostly a few kinds of label written
    // again and again (a layout's lengths): its texts' inks are about a
    // quarter of its texts. The table of inks is given room for them at
    // once rather than laid out again as it doubles.
    constexpr std::size_t TEXTS_PER_INK = 4;
    try {
        const std::size_t inks = s.told.scaled / TEXTS_PER_INK;
        s.inks.reserve(inks, inks * (sizeof(HFONT) + CHARACTERS));
    } catch (const std::bad_alloc&) {
        // The table grows as its inks come.
    }
}

std::size_t dlist_rooms_grown() { return g_rooms_grown; }

void dlist_add_point(HDC hdc, const PNT2D& point, int style)
{
    settle_copies_behind();
    if (!state().recording)
        return;
    FIGURE f;
    f.kind = DLIST_POINT;
    f.pen = current_pen(hdc);
    f.p = point;
    f.style = style;
    append_figure(f, nullptr);
}

void dlist_add_line(HDC hdc, const PNT2D& p, const PNT2D& q, int style)
{
    settle_copies_behind();
    if (!state().recording)
        return;
    if (style == 0) {
        append_line(current_pen(hdc), p, q);
        return;
    }
    FIGURE f;
    f.kind = DLIST_LINE;
    f.pen = current_pen(hdc);
    f.p = p;
    f.q = q;
    f.style = style;
    append_figure(f, nullptr);
}

void dlist_add_arc(HDC hdc, const PNT2D& start, const PNT2D& end, const PNT2D& centre)
{
    settle_copies_behind();
    if (!state().recording)
        return;
    FIGURE f;
    f.kind = DLIST_ARC;
    f.pen = current_pen(hdc);
    f.p = start;
    f.q = end;
    f.c = centre;
    append_figure(f, nullptr);
}

void dlist_add_text(HDC hdc, const PNT2D& point, const char* text, int code)
{
    settle_copies_behind();
    if (!state().recording || !text || !*text)
        return;
    FIGURE f;
    f.kind = DLIST_TEXT;
    f.colour = hdc ? GetTextColor(hdc) : RGB(0, 0, 0);
    f.style = code;
    f.p = point;
    append_figure(f, text);
}

void dlist_add_scaledtext(HDC hdc, const PNT2D& anchor, const char* text, double height, int angle, int rule)
{
    if (!state().recording || !text || !*text)
        return;
    dlist_add_scaledtext(hdc, anchor, text, std::strlen(text), height, angle, rule);
}

void dlist_add_scaledtext(HDC hdc, const PNT2D& anchor, const char* text, std::size_t length, double height,
                          int angle, int rule)
{
    add_scaledtext(hdc, anchor, text, length, height, angle, rule);
}

std::size_t dlist::add_scaledtext(HDC hdc, const PNT2D& anchor, const char* text, std::size_t length, double height,
                                  int angle, int rule)
{
    settle_copies_behind();
    if (!state().recording || !text || length == 0)
        return SCALED_NOT_ADDED;
    const COLORREF colour = hdc ? GetTextColor(hdc) : RGB(0, 0, 0);
    const auto room = [&](DLIST_STATE& s) {
        room_for(s.scaled);
        room_for(s.steps);
        room_for(s.texts, length + 1);
    };
    std::size_t added = SCALED_NOT_ADDED;
    append_in_room(room, [&](DLIST_STATE& s) {
        const auto index = static_cast<std::uint32_t>(s.scaled.size());
        SCALED_TEXT_RECORD& r = s.scaled.emplace_back();
        r.p = anchor;
        r.height = height;
        r.colour = colour;
        r.angle = angle;
        r.centred = rule;
        // (The text measured once.)
        std::tie(r.text_at, r.text_size) = keep_text(text, length);
        add_step(s, DLIST_SCALEDTEXT, 0, index, nullptr, scaled_hash(r, std::string_view(text, length)));
        added = index;
    });
    return added;
}

namespace {

// A font side in pixels: at least 1, and a number a font can take.
int font_side(double pixels)
{
    if (!(pixels >= 1.0))
        return 1;
    return static_cast<int>(std::min(pixels, 32767.0));
}

// A note's or dimension's font side: the plan area's pixels over the whole
// number of texts `height` high the window's height holds (the whole area
// when not one fits).
int note_side(const VIEW_WINDOW& v, double height)
{
    const double window = v.world.ymax - v.world.ymin;
    if (height == 0.0 || window == 0.0)
        return 1;
    const double lines = std::floor(std::fabs(window / height));
    const double pixels = static_cast<double>(v.area.bottom) - v.area.top;
    return font_side(lines == 0.0 ? pixels : std::floor(pixels / lines));
}

// A DXF text's font side along one axis: the plan area's pixels over the
// whole number of texts `height` high the window's extent holds; 1 when
// that cannot be formed.
int dxf_side(double pixels, double window, double height)
{
    if (height == 0.0)
        return 1;
    const double texts = std::floor(std::fabs(window) / height);
    if (texts == 0.0)
        return 1;
    const double side = std::trunc(pixels / texts);
    return side >= 1.0 ? font_side(side) : 1;
}

}  // namespace

DLIST_TEXT_CELL dlist_scaledtext_cell(double height, int rule, int max_lettersize)
{
    const VIEW_WINDOW& v = view_window();
    DLIST_TEXT_CELL cell;
    if (rule == DLIST_TEXT_NOTE) {
        cell.height = cell.width = note_side(v, height);
        return cell;
    }
    if (rule == DLIST_TEXT_DXF) {
        cell.height = dxf_side(static_cast<double>(v.area.bottom) - v.area.top, v.world.ymax - v.world.ymin, height);
        cell.width = dxf_side(static_cast<double>(v.area.right) - v.area.left, v.world.xmax - v.world.xmin, height);
        return cell;
    }
    const PROGRAM_SETTINGS& s = program_settings();
    const double ww = std::fabs(v.world.xmax - v.world.xmin);
    const double h = ww == 0.0 ? 0.0 : (v.area.right - v.area.left) / ww * height;
    if (rule == DLIST_TEXT_LABEL) {
        const double size = s.letter_scale * h;
        const int wmin = static_cast<int>(0.6 * s.min_lettersize), wmax = static_cast<int>(0.6 * max_lettersize);
        cell.height = std::max(1, std::clamp(std::max(1, static_cast<int>(size)), s.min_lettersize,
                                             std::max(s.min_lettersize, max_lettersize)));
        cell.width = std::max(1, std::clamp(std::max(1, static_cast<int>(size * 0.6)), wmin, std::max(wmin, wmax)));
    } else {
        cell.height = cell.width = std::max(1, static_cast<int>(h));
    }
    return cell;
}

DLIST_TEXT_CELL dlist_scaledtext_logfont(double height, int angle, int rule, LOGFONTA& lf)
{
    const DLIST_TEXT_CELL cell = dlist_scaledtext_cell(height, rule, program_settings().max_lettersize);
    init_logfont(lf);
    lf.lfHeight = cell.height;
    lf.lfWidth = cell.width;
    lf.lfEscapement = lf.lfOrientation = angle;
    return cell;
}

PNT2D dlist_scaledtext_origin(HDC hdc, const PNT2D& anchor, const char* text, int length, int angle, int align)
{
    SIZE ext{0, 0};
    if (align != 6)
        GetTextExtentPoint32A(hdc, text, length, &ext);
    return dlist_scaledtext_origin(anchor, ext, angle, align);
}

PNT2D dlist_scaledtext_origin(const PNT2D& anchor, SIZE ext, int angle, int align)
{
    const int row = align / 3, column = align % 3;
    if (row == 2 && column == 0)
        return anchor;
    double tw = 0, th = 0;
    convert_toworld(ext.cx, tw);
    convert_toworld(ext.cy, th);
    // A plan's texts come in a few angles, those of a section's planes in
    // turn: the steps along the bearings of the angles met lately are kept
    // (each thread its own) in places told by the angle, every step exactly
    // pnt_at_bearing's.
    struct Bearings {
        int angle = 0;
        bool known = false;
        BearingStep up, back;
    };
    constexpr int PLACE_BITS = 6;
    thread_local std::array<Bearings, std::size_t{1} << PLACE_BITS> met;
    // (Angles a few degrees apart spread over the places by a multiplier.)
    Bearings& last = met[(static_cast<std::uint32_t>(angle) * 0x9E3779B1u) >> (32 - PLACE_BITS)];
    if (!last.known || last.angle != angle) {
        const double degrees = angle * 0.1;
        last = Bearings{angle, true, BearingStep(normalize_angle(degrees + 270.0)),
                        BearingStep(opposite_angle(normalize_angle(degrees)))};
    }
    PNT2D mid = anchor;
    if (row < 2)
        last.up.step(mid, anchor, row == 0 ? th : th / 2.0);
    PNT2D at = mid;
    if (column > 0)
        last.back.step(at, mid, column == 2 ? tw : tw / 2.0);
    return at;
}

void dlist_add_node(const DLIST_NODE& node)
{
    settle_copies_behind();
    if (!state().recording)
        return;
    switch (node.kind) {
    case DLIST_LINE:
        if (node.style == 0) {
            append_line(node.pen, node.p, node.q);
            return;
        }
        break;
    case DLIST_TEXT:
    case DLIST_SCALEDTEXT:
        if (node.text.empty())
            return;
        break;
    default: break;
    }
    if (node.kind == DLIST_SCALEDTEXT) {
        append([&](DLIST_STATE& s) {
            const auto index = static_cast<std::uint32_t>(s.scaled.size());
            room_for(s.scaled);
            room_for(s.steps);
            SCALED_TEXT_RECORD& r = s.scaled.emplace_back();
            r.p = node.p;
            r.height = node.height;
            r.colour = node.colour;
            r.angle = node.angle;
            r.centred = node.centred;
            std::tie(r.text_at, r.text_size) = keep_text(node.text.c_str());
            s.steps.push_back(STEP{DLIST_SCALEDTEXT, s.count, 0, index, nullptr, EXTENT{}, scaled_hash(r, node.text)});
        });
        return;
    }
    FIGURE f = figure_of(node);
    f.text = "";
    // A dimension keeps its text as dlist_add_dimension does: only when it has one.
    const bool text = node.kind == DLIST_TEXT || (node.kind == DLIST_DIMENSION && !node.text.empty());
    append_figure(f, text ? node.text.c_str() : nullptr);
}

void dlist_add_dimension(const PNT2D& p, const PNT2D& q, const char* text, int mode,
                         const DLIST_DIMENSION_LOOK& look)
{
    settle_copies_behind();
    if (!state().recording)
        return;
    FIGURE f;
    f.kind = DLIST_DIMENSION;
    f.style = mode;
    f.p = p;
    f.q = q;
    f.c = PNT2D{look.unit, 0, 0};
    f.height = look.text_height;
    f.centred = look.arrow_type;
    f.colour = static_cast<COLORREF>(look.background);
    append_figure(f, text && *text ? text : nullptr);
}

DLIST_HOLD::DLIST_HOLD() : was_(state().recording) { state().recording = false; }

DLIST_HOLD::~DLIST_HOLD() { state().recording = was_; }

void dlist_add_solid_line(HPEN pen, const PNT2D& p, const PNT2D& q)
{
    settle_copies_behind();
    if (state().recording)
        append_line(pen, p, q);
}

void dlist_add_solid_lines(HPEN pen, const PNT2D* ends, std::size_t lines)
{
    settle_copies_behind();
    if (state().recording)
        append_lines(pen, PointPairs{ends}, lines);
}

void dlist_add_solid_line_rows(HPEN pen, const void* first, std::size_t stride, std::size_t lines)
{
    settle_copies_behind();
    if (state().recording)
        append_lines(pen, CoordinateRows{static_cast<const unsigned char*>(first), stride}, lines);
}

void dlist_cut_run()
{
    settle_copies_behind();
    DLIST_STATE& s = state();
    s.cut = true;
    if (!s.recording)
        return;
    try {
        if (!s.cut_marks.empty() && s.cut_marks.back().first >= s.count)
            s.cut_marks.back() = {s.count, list_sizes()};
        else
            s.cut_marks.emplace_back(s.count, list_sizes());
    } catch (const std::bad_alloc&) {
        s.cut_marks.clear();
    }
}

void dlist_record_resume() { state().recording = true; }

std::vector<DLIST_STEP> dlist_steps()
{
    flush_pending();
    std::vector<DLIST_STEP> out;
    out.reserve(state().steps.size());
    for (const STEP& step : state().steps)
        out.push_back(DLIST_STEP{step.kind, step.node, step.lines, step.hash, step.extent.xmin, step.extent.ymin,
                                 step.extent.xmax, step.extent.ymax});
    return out;
}

namespace {

// A room emptied: kept for reuse, or given back.
template <typename T>
void empty_room(std::vector<T>& room, bool keep_room)
{
    if (keep_room)
        room.clear();
    else
        std::vector<T>().swap(room);
}

// Every record, kept drawing and note of the list dropped; its rooms kept
// for the next recording and replay where `keep_room` (so that a drawing
// made anew writes in memory already in use rather than in pages taken
// afresh), else given back.
void drop_list(bool keep_room)
{
    settle_copies_behind();
    DLIST_STATE& s = state();
    s.pending = false;
    s.over_room = 0;
    s.over_at = LIST_SIZES{};
    s.spoilt_room = 0;
    s.spoilt_steps = 0;
    s.moved_room = 0;
    s.count = 0;
    s.told = LIST_SIZES{};
    s.taken = DLIST_TAKEN{};
    empty_room(s.cut_marks, keep_room);
    empty_room(s.steps, keep_room);
    empty_room(s.line_ends, keep_room);
    empty_room(s.line_flags, keep_room);
    empty_room(s.figures, keep_room);
    empty_room(s.scaled, keep_room);
    empty_room(s.texts, keep_room);
    empty_room(s.works, keep_room);
    empty_room(s.written_works, keep_room);
    empty_room(s.label_works, keep_room);
    empty_room(s.line_pixels, keep_room);
    empty_room(s.step_pixels, keep_room);
    empty_room(s.works_before, keep_room);
    empty_room(s.label_works_before, keep_room);
    empty_room(s.line_pixels_before, keep_room);
    empty_room(s.step_pixels_before, keep_room);
    empty_room(s.steps_before, keep_room);
    empty_room(s.line_ends_before, keep_room);
    empty_room(s.figures_before, keep_room);
    empty_room(s.scaled_before, keep_room);
    empty_room(s.texts_before, keep_room);
    empty_room(s.line_flags_before, keep_room);
    empty_room(s.steps_before2, keep_room);
    empty_room(s.line_ends_before2, keep_room);
    empty_room(s.line_flags_before2, keep_room);
    empty_room(s.scaled_before2, keep_room);
    empty_room(s.texts_before2, keep_room);
    empty_room(s.figures_before2, keep_room);
    empty_room(s.label_works_before2, keep_room);
    empty_room(s.works_before2, keep_room);
    s.ink.reset();
    s.ink_key.clear();
    s.ink_tried.clear();
    s.ink_base.clear();
    empty_room(s.ink_hashes, keep_room);
    empty_room(s.ink_boxes, keep_room);
    // The repaints' room and what the last replay noted of the records.
    empty_room(s.matched, keep_room);
    empty_room(s.ahead, keep_room);
    empty_room(s.new_boxes, keep_room);
    empty_room(s.unmatched_boxes, keep_room);
    empty_room(s.area_steps, keep_room);
    empty_room(s.near_steps, keep_room);
    empty_room(s.step_hashes, keep_room);
    s.hashes_of = 0;
    empty_room(s.pens, keep_room);
    s.pens_of = 0;
    s.inks_aside.clear();
    s.recent_views.clear();
    s.seen_key.clear();
    s.same_replays = 0;
    ++s.pixel_stamp;
    ++s.recordings;
    changed(s);
    s.fonts.forget();
}

}  // namespace

void dlist_free() { drop_list(true); }

void dlist_release() { drop_list(false); }

DLIST_NODE DLIST_NODES::iterator::operator*() const { return node_at(step_, line_); }

DLIST_NODES::iterator& DLIST_NODES::iterator::operator++()
{
    if (++line_ >= std::max<std::uint32_t>(1, state().steps[step_].lines)) {
        ++step_;
        line_ = 0;
    }
    return *this;
}

std::size_t DLIST_NODES::size() const { return state().count; }

DLIST_NODE DLIST_NODES::operator[](std::size_t i) const
{
    flush_pending();
    // The last step starting at or before record i.
    const std::vector<STEP>& steps = state().steps;
    auto it = std::upper_bound(steps.begin(), steps.end(), i,
                               [](std::size_t n, const STEP& step) { return n < step.node; });
    const std::size_t k = static_cast<std::size_t>(it - steps.begin()) - 1;
    return node_at(k, i - steps[k].node);
}

DLIST_NODES::iterator DLIST_NODES::begin() const
{
    flush_pending();
    return iterator(0, 0);
}

DLIST_NODES::iterator DLIST_NODES::end() const
{
    flush_pending();
    return iterator(state().steps.size(), 0);
}

DLIST_NODES dlist_nodes() { return DLIST_NODES{}; }

std::uint64_t dlist_content()
{
    flush_pending();
    return state().content;
}
