// Kept records given again: stretches copied out (dlist_copy.cpp) given
// again in a later recording (dlist_append_segment), and the rooms of the
// two recordings before that they are taken from.
//
// A recording that gives again, at the places they had, stretches kept from
// a recording before is not copied record by record: while it does, the
// list is "pending" (its sizes grow, its records lie in that recording's
// room), and the first record recorded anew (close_pending, called by
// dlist_record.cpp's append) either writes the list over that room
// (write_over) or copies it out. At a pause of the recording
// (settle_pending) or before the list is read (flush_pending) it is made
// whole. The work the replays did for a stretch's records (scaled texts'
// fonts, labels' placing, runs' pixels, see dlist_replay.cpp) moves with
// them, so that a drawing recorded again mostly unchanged replays as fast
// as before.
#include "planview/draw/dlist_internal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>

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

// Notes where a stretch's records lie in this recording.
void place_stretch(DLIST_SEGMENT_HEAD& h, const STRETCH_PLACE& place)
{
    h.placed_in = state().recordings;
    h.place = place;
}

namespace {

// Moves `n` entries from `from` (at `at`) into `to` (at `into`, its size at
// most `into`), when `from` holds them; those left in `from` are reset.
template <typename T>
void move_work(std::vector<T>& from, std::size_t at, std::vector<T>& to, std::size_t into, std::size_t n)
{
    if (n == 0 || at + n > from.size() || to.size() > into)
        return;
    to.resize(into);
    const auto first = from.begin() + static_cast<std::ptrdiff_t>(at);
    const auto last = first + static_cast<std::ptrdiff_t>(n);
    to.insert(to.end(), std::make_move_iterator(first), std::make_move_iterator(last));
    // What is left behind reads as never worked out.
    std::fill(first, last, T{});
}

// Where a stretch of records starts (or how many it holds): its steps,
// lines, figures and scaled texts.
struct WORK_AT {
    std::size_t step, line, figure, scaled;
};

WORK_AT work_at(const STRETCH_PLACE& place) { return {place.step, place.line, place.figure, place.scaled}; }

// Moves the replays' work for `n` records from where they lay in the
// recording before (`was`) to where they lie now; true when the runs'
// pixels went with them.
bool move_replay_work(DLIST_STATE& s, const WORK_AT& was, const WORK_AT& now, const WORK_AT& n)
{
    move_work(s.works_before, was.scaled, s.works, now.scaled, n.scaled);
    move_work(s.label_works_before, was.figure, s.label_works, now.figure, n.figure);
    if (s.step_pixels.size() > now.step || s.line_pixels.size() > 2 * now.line ||
        was.step + n.step > s.step_pixels_before.size() || 2 * (was.line + n.line) > s.line_pixels_before.size())
        return false;
    move_work(s.step_pixels_before, was.step, s.step_pixels, now.step, n.step);
    move_work(s.line_pixels_before, 2 * was.line, s.line_pixels, 2 * now.line, 2 * n.line);
    return true;
}

// A stretch given again at `now`: the work the replays did for its records
// where it lay in the recording before goes with it. Each piece of work
// stays checked as before (scaled texts against the view and fonts, labels
// against the label font, a run's pixels against the view and its length):
// what moves is only what the same records under the same view would give.
// A stretch given twice in a recording takes its work the first time only;
// after a recording that left records out, where they were to lie may hold
// others.
void take_stretch_work(DLIST_SEGMENT_HEAD& h, const STRETCH_PLACE& now)
{
    DLIST_STATE& s = state();
    // (Not from a room written over whose records were moved.)
    const bool before = h.placed_in + 1 == s.recordings && !s.dropped_before && s.moved_room != 1;
    const STRETCH_PLACE was = h.place;
    place_stretch(h, now);
    if (!before)
        return;
    try {
        if (move_replay_work(s, work_at(was), work_at(now), {h.steps, h.lines, h.figures, h.scaled})) {
            // Where the stretch lay, a line recorded after it may have grown
            // its last run: the pixels of that line did not come along.
            const std::size_t last = now.step + h.steps - 1;
            if (last < s.step_pixels.size() && s.step_pixels[last].lines != h.last_lines)
                s.step_pixels[last] = STEP_PIXELS{};
        }
    } catch (const std::bad_alloc&) {
        // The work is done again.
        forget_replay_work(s);
    }
}

// The records of an earlier recording, as its room keeps them: 1 the
// recording before, 2 the one before that; with the work the replays did
// for them (the runs' pixels kept only for the recording before: null for
// the other).
struct ROOM {
    std::vector<STEP>& steps;
    std::vector<std::array<double, 4>>& line_ends;
    std::vector<LINE_FLAGS>& line_flags;
    std::vector<FIGURE_RECORD>& figures;
    std::vector<SCALED_TEXT_RECORD>& scaled;
    std::vector<char>& texts;
    std::vector<SCALED_TEXT_WORK>& works;
    std::vector<LABEL_WORK>& label_works;
    std::vector<STEP_PIXELS>* step_pixels;
    std::vector<POINT>* line_pixels;

    LIST_SIZES sizes() const
    {
        return {steps.size(), line_ends.size(), line_flags.size(), figures.size(), scaled.size(), texts.size()};
    }
};

// The list's own vectors, as a room.
ROOM held_room(DLIST_STATE& s)
{
    return {s.steps,  s.line_ends, s.line_flags, s.figures,      s.scaled,
            s.texts,  s.works,     s.label_works, &s.step_pixels, &s.line_pixels};
}

// Empties a room's records (their room kept).
void clear_records(const ROOM& r)
{
    r.steps.clear();
    r.line_ends.clear();
    r.line_flags.clear();
    r.figures.clear();
    r.scaled.clear();
    r.texts.clear();
}

ROOM room_of(DLIST_STATE& s, int room)
{
    if (room == 2)
        return {s.steps_before2,   s.line_ends_before2, s.line_flags_before2, s.figures_before2,
                s.scaled_before2,  s.texts_before2,     s.works_before2,      s.label_works_before2,
                nullptr,           nullptr};
    return {s.steps_before,  s.line_ends_before, s.line_flags_before,   s.figures_before,
            s.scaled_before, s.texts_before,     s.works_before,        s.label_works_before,
            &s.step_pixels_before, &s.line_pixels_before};
}

// Appends `n` entries of `before` from `from` on.
template <typename T>
void copy_before(const std::vector<T>& before, std::vector<T>& now, std::size_t from, std::size_t n)
{
    const auto first = before.begin() + static_cast<std::ptrdiff_t>(from);
    room_for(now, n);
    now.insert(now.end(), first, first + static_cast<std::ptrdiff_t>(n));
}

// The places the records taken from `src` on in an earlier recording's
// room hold in the list's other vectors (and the steps' record numbers)
// made those of the records at `a` on to `b` now: each moved by its
// vector's shift (mod 2^32, a shift back wraps round).
void shift_taken(DLIST_STATE& s, const LIST_SIZES& a, const LIST_SIZES& b, const LIST_SIZES& src)
{
    const auto line = static_cast<std::uint32_t>(a.lines - src.lines);
    const auto figure = static_cast<std::uint32_t>(a.figures - src.figures);
    const auto scaled = static_cast<std::uint32_t>(a.scaled - src.scaled);
    const auto text = static_cast<std::uint32_t>(a.texts - src.texts);
    const std::uint32_t node = s.pending_node_shift;
    STEP* steps = s.steps.data();
    for (std::size_t k = a.steps; k < b.steps; ++k) {
        STEP& step = steps[k];
        step.node += node;
        step.first += step.lines ? line : step.kind == DLIST_SCALEDTEXT ? scaled : figure;
    }
    for (std::size_t k = a.flags; k < b.flags; ++k)
        s.line_flags[k].line += line;
    for (std::size_t k = a.figures; k < b.figures; ++k)
        s.figures[k].text_at += text;
    for (std::size_t k = a.scaled; k < b.scaled; ++k)
        s.scaled[k].text_at += text;
}

// The records given while pending are copied into the list from the room
// of a recording before, where they lie at the same place or all moved by
// one shift, and the work the replays did for them there goes with them
// (as it goes with each stretch given, see take_stretch_work).
void copy_pending()
{
    DLIST_STATE& s = state();
    if (!s.pending)
        return;
    s.pending = false;
    const LIST_SIZES a = s.pending_from, b = s.pending_to, src = s.pending_src;
    const WORK_AT n{b.steps - a.steps, b.lines - a.lines, b.figures - a.figures, b.scaled - a.scaled};
    try {
        const ROOM r = room_of(s, s.pending_room);
        s.taken.steps_moved += n.step;
        copy_before(r.steps, s.steps, src.steps, n.step);
        copy_before(r.line_ends, s.line_ends, src.lines, n.line);
        copy_before(r.line_flags, s.line_flags, src.flags, b.flags - a.flags);
        copy_before(r.figures, s.figures, src.figures, n.figure);
        copy_before(r.scaled, s.scaled, src.scaled, n.scaled);
        copy_before(r.texts, s.texts, src.texts, b.texts - a.texts);
    } catch (const std::bad_alloc&) {
        // The records given while pending are left out.
        drop_partial(a);
        s.count = records_of(s.steps);
        return;
    }
    if (src != a || s.pending_node_shift != 0) {
        shift_taken(s, a, b, src);
        ++s.taken.moved_runs;
    }
    try {
        if (s.pending_room == 1) {
            move_replay_work(s, {src.steps, src.lines, src.figures, src.scaled},
                             {a.steps, a.lines, a.figures, a.scaled}, n);
        } else {
            // The runs' pixels of two recordings before are not kept (the
            // drawing between had its own view).
            move_work(s.works_before2, src.scaled, s.works, a.scaled, n.scaled);
            move_work(s.label_works_before2, src.figures, s.label_works, a.figures, n.figure);
        }
    } catch (const std::bad_alloc&) {
        forget_replay_work(s);
    }
}

template <typename T>
void shorten(std::vector<T>& v, std::size_t n)
{
    if (v.size() > n)
        v.resize(n);
}

// Whether the records given while pending are all the list holds, as they
// lie at the start of their room: the list is then written over that room
// (see write_over).
bool may_go_over(const DLIST_STATE& s)
{
    return s.pending && !s.over_room && s.pending_from == LIST_SIZES{} && s.pending_src == LIST_SIZES{} &&
           s.pending_node_shift == 0 && s.spoilt_room != s.pending_room;
}

// The record places a record held by the list takes where its records are
// written from `at` on.
void place_held(DLIST_STATE& s, const LIST_SIZES& at)
{
    const auto line = static_cast<std::uint32_t>(at.lines), figure = static_cast<std::uint32_t>(at.figures),
               scaled = static_cast<std::uint32_t>(at.scaled), text = static_cast<std::uint32_t>(at.texts);
    for (STEP& step : s.steps)
        step.first += step.lines ? line : step.kind == DLIST_SCALEDTEXT ? scaled : figure;
    for (LINE_FLAGS& f : s.line_flags)
        f.line += line;
    for (FIGURE_RECORD& r : s.figures)
        r.text_at += text;
    for (SCALED_TEXT_RECORD& r : s.scaled)
        r.text_at += text;
}

// Writes `now` over `room` from `at` on (growing it where it ends before),
// and, at the end of the list, takes back what lies after; `same(i, was,
// entry)` tells whether entry i is the one written over (`was`, null where
// the room ends). False when any is not.
template <typename T, typename SAME>
bool put_over(std::vector<T>& room, std::size_t at, const std::vector<T>& now, bool end, SAME same)
{
    bool alike = true;
    for (std::size_t i = 0; i < now.size(); ++i) {
        const bool held = at + i < room.size();
        if (same(i, held ? &room[at + i] : nullptr, now[i]))
            continue;
        alike = false;
        if (held)
            room[at + i] = now[i];
        else
            room.push_back(now[i]);
    }
    if (end)
        shorten(room, at + now.size());
    return alike;
}

// The records held by the list written over its room where they stand (at
// `over_at`), the list's records there now; at the end of the list
// (`end`), the room's records after them are let go. The work the replays
// did for a record written over goes when the record differs. The room
// has place for the records unless at the end (it may then have to grow:
// out of memory, nothing is written).
void write_over(DLIST_STATE& s, bool end)
{
    ROOM r = room_of(s, s.over_room);
    const LIST_SIZES at = s.over_at, n = held_sizes(s);
    if (end) {
        const LIST_SIZES to = plus(at, n);
        room_for(r.steps, to.steps - std::min(to.steps, r.steps.size()));
        room_for(r.line_ends, to.lines - std::min(to.lines, r.line_ends.size()));
        room_for(r.line_flags, to.flags - std::min(to.flags, r.line_flags.size()));
        room_for(r.figures, to.figures - std::min(to.figures, r.figures.size()));
        room_for(r.scaled, to.scaled - std::min(to.scaled, r.scaled.size()));
        room_for(r.texts, to.texts - std::min(to.texts, r.texts.size()));
    }
    place_held(s, at);
    const bool texts_same = at.texts + n.texts <= r.texts.size() &&
                            (n.texts == 0 || same_bits(r.texts.data() + at.texts, s.texts.data(), n.texts));
    // The work of a record that differs from the one written over is let go.
    const auto let_go = [](auto* works, std::size_t k) {
        using WORK = std::decay_t<decltype((*works)[0])>;
        if (works && k < works->size())
            (*works)[k] = WORK{};
    };
    bool same = texts_same;
    same = put_over(r.steps, at.steps, s.steps, end,
                    [&](std::size_t i, const STEP* was, const STEP& step) {
                        if (was && same_step(*was, step) && was->hash == step.hash)
                            return true;
                        let_go(r.step_pixels, at.steps + i);
                        // The list's last run of lines may be shorter than
                        // the one there (lines recorded after the records
                        // the list is, as a replay drew them, grew it): the
                        // list is still the room's first records, as they
                        // were then (see same_as_before).
                        if (end && i + 1 == n.steps && was && step.lines && was->lines > step.lines &&
                            was->kind == step.kind && was->node == step.node && was->first == step.first &&
                            was->pen == step.pen) {
                            r.steps[at.steps + i] = step;
                            return true;
                        }
                        return false;
                    }) && same;
    same = put_over(r.line_ends, at.lines, s.line_ends, end,
                    [](std::size_t, const std::array<double, 4>* was, const std::array<double, 4>& e) {
                        return was && same_bits(was->data(), e.data(), sizeof e);
                    }) && same;
    same = put_over(r.line_flags, at.flags, s.line_flags, end,
                    [](std::size_t, const LINE_FLAGS* was, const LINE_FLAGS& f) {
                        return was && was->line == f.line && was->p == f.p && was->q == f.q;
                    }) && same;
    same = put_over(r.figures, at.figures, s.figures, end,
                    [&](std::size_t i, const FIGURE_RECORD* was, const FIGURE_RECORD& f) {
                        if (was && texts_same && same_figure(*was, f))
                            return true;
                        let_go(&r.label_works, at.figures + i);
                        return false;
                    }) && same;
    same = put_over(r.scaled, at.scaled, s.scaled, end,
                    [&](std::size_t i, const SCALED_TEXT_RECORD* was, const SCALED_TEXT_RECORD& t) {
                        if (was && texts_same && same_scaled(*was, t))
                            return true;
                        let_go(&r.works, at.scaled + i);
                        return false;
                    }) && same;
    if (!texts_same) {
        if (r.texts.size() < at.texts + n.texts)
            r.texts.resize(at.texts + n.texts);
        std::copy(s.texts.begin(), s.texts.end(), r.texts.begin() + static_cast<std::ptrdiff_t>(at.texts));
    }
    if (end)
        shorten(r.texts, at.texts + n.texts);
    if (!same) {
        s.spoilt_room = s.over_room;
        s.spoilt_steps = std::max(s.spoilt_steps, at.steps + n.steps);
    }
    s.over_same = s.over_same && same;
    s.over_at = plus(at, n);
    clear_records(held_room(s));
}

// Written over a room, the records held are left out (no memory): the
// list lacks them until the next full redraw.
void leave_out_held(DLIST_STATE& s)
{
    clear_records(held_room(s));
    drop_partial(list_sizes());
}

// The records of the room written over, its work with them, let go.
void let_go_room(DLIST_STATE& s, int room)
{
    ROOM r = room_of(s, room);
    clear_records(r);
    r.works.clear();
    r.label_works.clear();
    if (r.step_pixels) {
        r.step_pixels->clear();
        r.line_pixels->clear();
    }
    if (s.spoilt_room == room) {
        s.spoilt_room = 0;
        s.spoilt_steps = 0;
    }
    if (s.moved_room == room)
        s.moved_room = 0;
}

// The list written over its room made whole, at its end: the room, the
// records held written over it and what lay after them let go, becomes
// the list's vectors with the work the replays did for it. When every
// record written over the room was the one there, the list keeps the name
// of the records it is (see settle_pending).
void end_over(DLIST_STATE& s)
{
    if (s.pending) {
        s.over_at = s.pending_to;
        s.pending = false;
    }
    ROOM r = room_of(s, s.over_room);
    const LIST_SIZES had = r.sizes();
    try {
        write_over(s, true);
    } catch (const std::bad_alloc&) {
        // Nothing was written: the list ends with the records lying in the
        // room (the room is only cut).
        leave_out_held(s);
        write_over(s, true);
        s.count = records_of(r.steps);
    }
    const LIST_SIZES to = s.over_at;
    std::uint64_t name = 0;
    if (s.over_room == 1 && s.over_same) {
        if (to == had)
            name = s.content_before;
        else if (s.seen_recording + 1 == s.recordings && s.seen_sizes == to && !s.dropped_before)
            name = s.seen_content;
    }
    std::swap(s.steps, r.steps);
    std::swap(s.line_ends, r.line_ends);
    std::swap(s.line_flags, r.line_flags);
    std::swap(s.figures, r.figures);
    std::swap(s.scaled, r.scaled);
    std::swap(s.texts, r.texts);
    std::swap(s.works, r.works);
    std::swap(s.label_works, r.label_works);
    if (r.step_pixels) {
        std::swap(s.step_pixels, *r.step_pixels);
        std::swap(s.line_pixels, *r.line_pixels);
    } else {
        // The runs' pixels of two recordings before are not kept.
        s.step_pixels.clear();
        s.line_pixels.clear();
    }
    shorten(s.works, to.scaled);
    shorten(s.label_works, to.figures);
    shorten(s.line_pixels, 2 * to.lines);
    shorten(s.step_pixels, to.steps);
    let_go_room(s, s.over_room);
    s.taken.kept_room = s.over_room;
    s.over_room = 0;
    if (name != 0)
        s.content = name;
}

// Makes the entries of `v` from `at` to `end` `n` many (those kept at the
// start), moving what follows.
template <typename T>
void size_gap(std::vector<T>& v, std::size_t at, std::size_t end, std::size_t n)
{
    const auto it = [&](std::size_t k) { return v.begin() + static_cast<std::ptrdiff_t>(k); };
    if (at + n < end)
        v.erase(it(at + n), it(end));
    else if (at + n > end)
        v.insert(it(end), at + n - end, T{});
}

// The same for the work of a room's records (where it goes that far; else
// it is cut at `at`): the work between is let go.
template <typename T>
void size_work_gap(std::vector<T>& v, std::size_t at, std::size_t end, std::size_t n)
{
    if (v.size() <= at)
        return;
    if (v.size() < end) {
        v.resize(at);
        return;
    }
    size_gap(v, at, end, n);
    std::fill(v.begin() + static_cast<std::ptrdiff_t>(at), v.begin() + static_cast<std::ptrdiff_t>(at + n), T{});
}

// Written over a room, a stretch given that lies there at `src`, further
// on than where the list takes it (the room's records between stand for
// fewer or more records than the list holds since): the room's records
// from the stretch on are moved to stand where the list takes them (their
// places in the room's other vectors and their record numbers, moved by
// `node_shift`, with them), with the work the replays did for them, and
// the records held are written over those between. False (nothing done)
// when that would move more steps, with those moved before in this
// recording, than the room holds: the list is then better copied out.
bool move_room_tail(DLIST_STATE& s, const LIST_SIZES& src, std::uint32_t node_shift)
{
    if (s.pending) {
        s.over_at = s.pending_to;
        s.pending = false;
    }
    ROOM r = room_of(s, s.over_room);
    const LIST_SIZES at = s.over_at, n = held_sizes(s), to = plus(at, n);
    const std::size_t tail = r.steps.size() - src.steps;
    if (s.steps_moved + tail > r.steps.size())
        return false;
    try {
        size_gap(r.steps, at.steps, src.steps, n.steps);
        size_gap(r.line_ends, at.lines, src.lines, n.lines);
        size_gap(r.line_flags, at.flags, src.flags, n.flags);
        size_gap(r.figures, at.figures, src.figures, n.figures);
        size_gap(r.scaled, at.scaled, src.scaled, n.scaled);
        size_gap(r.texts, at.texts, src.texts, n.texts);
    } catch (const std::bad_alloc&) {
        // The room no longer holds what it did after `at`: the list ends
        // with the records lying there before.
        leave_out_held(s);
        end_over(s);
        s.count = records_of(s.steps);
        return false;
    }
    try {
        size_work_gap(r.works, at.scaled, src.scaled, n.scaled);
        size_work_gap(r.label_works, at.figures, src.figures, n.figures);
        if (r.step_pixels) {
            size_work_gap(*r.step_pixels, at.steps, src.steps, n.steps);
            size_work_gap(*r.line_pixels, 2 * at.lines, 2 * src.lines, 2 * n.lines);
        }
    } catch (const std::bad_alloc&) {
        r.works.clear();
        r.label_works.clear();
        if (r.step_pixels) {
            r.step_pixels->clear();
            r.line_pixels->clear();
        }
    }
    // The places the records moved hold, moved as they were.
    const LIST_SIZES by{to.steps - src.steps,     to.lines - src.lines,   to.flags - src.flags,
                        to.figures - src.figures, to.scaled - src.scaled, to.texts - src.texts};
    const auto line = static_cast<std::uint32_t>(by.lines), figure = static_cast<std::uint32_t>(by.figures),
               scaled = static_cast<std::uint32_t>(by.scaled), text = static_cast<std::uint32_t>(by.texts);
    for (std::size_t k = to.steps; k < r.steps.size(); ++k) {
        STEP& step = r.steps[k];
        step.node += node_shift;
        step.first += step.lines ? line : step.kind == DLIST_SCALEDTEXT ? scaled : figure;
    }
    for (std::size_t k = to.flags; k < r.line_flags.size(); ++k)
        r.line_flags[k].line += line;
    for (std::size_t k = to.figures; k < r.figures.size(); ++k)
        r.figures[k].text_at += text;
    for (std::size_t k = to.scaled; k < r.scaled.size(); ++k)
        r.scaled[k].text_at += text;
    // Where the places noted in the room lie now: `src` less what the
    // moves before in this recording moved is where the records were
    // noted.
    if (s.moved_room != s.over_room) {
        s.moved_room = s.over_room;
        s.moved_at = at.steps;
        s.moved_by = LIST_SIZES{};
        s.moved_nodes = 0;
    }
    const LIST_SIZES& was = s.moved_by;
    s.moved_from = LIST_SIZES{src.steps - was.steps,     src.lines - was.lines,   src.flags - was.flags,
                              src.figures - was.figures, src.scaled - was.scaled, src.texts - was.texts};
    s.moved_by = plus(s.moved_by, by);
    s.moved_nodes += node_shift;
    s.steps_moved += tail;
    s.taken.steps_moved += tail;
    ++s.taken.moved_runs;
    s.over_same = false;
    write_over(s, false);
    return true;
}

// The room (see room_of) of the recording a stretch given now was last
// given in, appended there, when that was one of the two recordings before
// and the room still holds it as it was given (no run of lines after it
// grew into its last one); else 0. Only the handle's head is read, not
// the stretch's records. `was` is where it lies there (its place noted,
// or where its records were moved to in a room written over).
int lay_before(const DLIST_SEGMENT_HEAD& h, STRETCH_PLACE& was)
{
    DLIST_STATE& s = state();
    was = h.place;
    if (!was.appended || h.steps == 0)
        return 0;
    int room = 0;
    if (h.placed_in + 1 == s.recordings && !s.dropped_before)
        room = 1;
    else if (h.placed_in + 2 == s.recordings && !s.dropped_before2)
        room = 2;
    else
        return 0;
    if (room == s.moved_room && was.step >= s.moved_at) {
        // Its records were moved with those after them, or are gone.
        if (was.step < s.moved_from.steps)
            return 0;
        const auto by = [](std::uint32_t& v, std::size_t n) { v = static_cast<std::uint32_t>(v + n); };
        by(was.step, s.moved_by.steps);
        by(was.line, s.moved_by.lines);
        by(was.flag, s.moved_by.flags);
        by(was.figure, s.moved_by.figures);
        by(was.scaled, s.moved_by.scaled);
        by(was.text, s.moved_by.texts);
        was.node += s.moved_nodes;
    }
    if (room == s.spoilt_room && was.step < s.spoilt_steps)
        return 0;
    const ROOM r = room_of(s, room);
    const std::size_t last = std::size_t{was.step} + h.steps;
    const bool holds = last <= r.steps.size() && std::size_t{was.line} + h.lines <= r.line_ends.size() &&
                       std::size_t{was.flag} + h.flags <= r.line_flags.size() &&
                       std::size_t{was.figure} + h.figures <= r.figures.size() &&
                       std::size_t{was.scaled} + h.scaled <= r.scaled.size() &&
                       std::size_t{was.text} + h.texts <= r.texts.size() && r.steps[last - 1].lines == h.last_lines;
    return holds ? room : 0;
}

// The text a step's record keeps in the list's texts (a run of lines
// keeps none, nor a figure without one): where and how long.
bool step_text(const DLIST_STATE& s, const STEP& k, std::uint32_t& at, std::uint32_t& size)
{
    if (k.lines)
        return false;
    if (k.kind == DLIST_SCALEDTEXT) {
        at = s.scaled[k.first].text_at;
        size = s.scaled[k.first].text_size;
        return true;
    }
    const FIGURE_RECORD& r = s.figures[k.first];
    at = r.text_at;
    size = r.text_size;
    return r.text_size != 0 || r.figure.kind == DLIST_TEXT;
}

// Where the list's lines, scaled texts, figures and texts stand at step
// `at`: as noted where a run was cut before its record, else after those
// of the last step before it holding one, 0 when none does (or the list
// holds none). False when that step lies further back than a few steps.
bool places_at(const DLIST_STATE& s, std::size_t at, LIST_SIZES& out)
{
    // A run cut where the step begins: the sizes noted then.
    const std::uint32_t node = s.steps[at].node;
    auto mark = std::lower_bound(s.cut_marks.begin(), s.cut_marks.end(), std::size_t{node},
                                 [](const auto& m, std::size_t n) { return m.first < n; });
    if (mark != s.cut_marks.end() && mark->first == node && mark->second.steps == at) {
        out = mark->second;
        return true;
    }
    constexpr std::size_t LOOK_BACK = 256;
    bool lines = s.line_ends.empty(), scaled = s.scaled.empty(), figures = s.figures.empty(),
         texts = s.texts.empty();
    out = LIST_SIZES{};
    for (std::size_t k = at, n = 0; k > 0 && !(lines && scaled && figures && texts); --k, ++n) {
        if (n == LOOK_BACK)
            return false;
        const STEP& step = s.steps[k - 1];
        if (step.lines) {
            if (!lines)
                out.lines = std::size_t{step.first} + step.lines;
            lines = true;
        } else if (step.kind == DLIST_SCALEDTEXT) {
            if (!scaled)
                out.scaled = std::size_t{step.first} + 1;
            scaled = true;
        } else {
            if (!figures)
                out.figures = std::size_t{step.first} + 1;
            figures = true;
        }
        std::uint32_t text = 0, size = 0;
        if (!texts && step_text(s, step, text, size)) {
            out.texts = std::size_t{text} + size + 1;
            texts = true;
        }
    }
    return true;
}

}  // namespace

// Whether the stretch copied into `d` from `place` on (its step and node
// filled in) is the list's own steps there, step for step: it begins and
// ends with a step, and its records lie together in each of the list's
// vectors. Its places in them are then filled in: the next recording (or
// the one after) can take it from this one's room as a stretch given now
// (see lay_before), with the same records a copy gives.
bool lies_as_copied(const DLIST_STATE& s, const DLIST_SEGMENT_DATA& d, STRETCH_PLACE& place)
{
    if (d.steps.empty() || place.step + d.steps.size() > s.steps.size())
        return false;
    LIST_SIZES at{};
    if (!places_at(s, place.step, at))
        return false;
    const auto narrow = [](std::size_t n) { return static_cast<std::uint32_t>(n); };
    place.line = narrow(at.lines);
    place.scaled = narrow(at.scaled);
    place.figure = narrow(at.figures);
    place.text = narrow(at.texts);
    for (std::size_t j = 0; j < d.steps.size(); ++j) {
        const STEP& c = d.steps[j];
        const STEP& k = s.steps[place.step + j];
        const std::uint32_t base = c.lines ? place.line : c.kind == DLIST_SCALEDTEXT ? place.scaled : place.figure;
        if (k.kind != c.kind || k.lines != c.lines || k.pen != c.pen || k.hash != c.hash ||
            k.node != place.node + c.node || k.first != base + c.first || k.extent.xmin != c.extent.xmin ||
            k.extent.ymin != c.extent.ymin || k.extent.xmax != c.extent.xmax || k.extent.ymax != c.extent.ymax)
            return false;
        std::uint32_t text = 0, size = 0;
        if (step_text(s, k, text, size)) {
            const std::uint32_t copied = c.kind == DLIST_SCALEDTEXT ? d.scaled[c.first].text_at
                                                                     : d.figures[c.first].text_at;
            if (text != place.text + copied)
                return false;
        }
    }
    place.flag = narrow(std::lower_bound(s.line_flags.begin(), s.line_flags.end(), place.line,
                                         [](const LINE_FLAGS& l, std::uint32_t n) { return l.line < n; }) -
                        s.line_flags.begin());
    return true;
}

// Before a record recorded anew: the records given while pending lie in
// their room where the list takes them, and the list goes on being written
// over it; else they are copied.
void close_pending()
{
    DLIST_STATE& s = state();
    if (!s.pending)
        return;
    if (may_go_over(s)) {
        s.over_room = s.pending_room;
        s.over_same = !s.dropped;
    }
    if (s.over_room) {
        // The pending records stand where the room holds them.
        s.over_at = s.pending_to;
        s.pending = false;
        return;
    }
    copy_pending();
}

// The list written over its room copied out of it, as the records given
// while pending are (see copy_pending), the records held after them: the
// room stays for the stretches given later that lie after the records
// written over it. Without a room written over, the records given while
// pending are copied.
void copy_out_of_room()
{
    DLIST_STATE& s = state();
    if (!s.over_room) {
        copy_pending();
        return;
    }
    if (s.pending) {
        s.over_at = s.pending_to;
        s.pending = false;
    }
    const LIST_SIZES at = s.over_at;
    const int room = s.over_room;
    s.over_room = 0;
    ROOM r = room_of(s, room);
    try {
        place_held(s, at);
        const auto before = [](auto& v, const auto& from, std::size_t n) {
            v.insert(v.begin(), from.begin(), from.begin() + static_cast<std::ptrdiff_t>(n));
        };
        s.taken.steps_moved += at.steps;
        before(s.steps, r.steps, at.steps);
        before(s.line_ends, r.line_ends, at.lines);
        before(s.line_flags, r.line_flags, at.flags);
        before(s.figures, r.figures, at.figures);
        before(s.scaled, r.scaled, at.scaled);
        before(s.texts, r.texts, at.texts);
    } catch (const std::bad_alloc&) {
        // The list's records are left out.
        drop_partial(LIST_SIZES{});
        s.count = 0;
        return;
    }
    try {
        if (room == 1) {
            move_replay_work(s, {0, 0, 0, 0}, {0, 0, 0, 0}, {at.steps, at.lines, at.figures, at.scaled});
        } else {
            move_work(r.works, 0, s.works, 0, at.scaled);
            move_work(r.label_works, 0, s.label_works, 0, at.figures);
        }
    } catch (const std::bad_alloc&) {
        forget_replay_work(s);
    }
}

// Whether a solid line recorded now with `pen` would grow the last run of
// lines of records that lie in a room (given while pending or written
// over it) and are not copied out before it.
bool extends_room_run(HPEN pen)
{
    DLIST_STATE& s = state();
    if (s.cut)
        return false;
    std::size_t last = 0;
    if (s.pending && (s.over_room || may_go_over(s)))
        last = s.pending_to.steps;
    else if (!s.pending && s.over_room && s.steps.empty())
        last = s.over_at.steps;
    if (last == 0)
        return false;
    const STEP& step = room_of(s, s.over_room ? s.over_room : s.pending_room).steps[last - 1];
    return step.lines && step.lines < RUN_LINES && step.pen == pen;
}

// The list's vectors made whole: the records given while pending copied
// into them or, where they are all the list holds, the room they lie in
// taken as the list's, as the room written over is. A room written over
// in part, or whose records were moved, is let go (it no longer holds the
// recording's records as it held them).
void flush_pending()
{
    DLIST_STATE& s = state();
    if (may_go_over(s)) {
        s.over_room = s.pending_room;
        s.over_same = !s.dropped;
    }
    if (s.over_room)
        end_over(s);
    else
        copy_pending();
    if (s.spoilt_room)
        let_go_room(s, s.spoilt_room);
    if (s.moved_room)
        let_go_room(s, s.moved_room);
}

// At a pause of the recording. When every record so far was given while
// pending, the list is the recording before's as it ended, or as it was
// when the replay before drew it (a drawing recording more after its
// replay): its room, with the work the replays did for it, is taken back
// as it is rather than copied, and the records keep the name they had
// then (a kept ink, a drawing order or the replays' count of the same
// drawing stand for them as before). Else they are made whole.
void settle_pending()
{
    DLIST_STATE& s = state();
    if (!s.pending || s.over_room) {
        flush_pending();
        return;
    }
    const LIST_SIZES to = s.pending_to;
    std::uint64_t name = 0;
    if (s.pending_room == 1 && s.pending_from == LIST_SIZES{} && s.pending_src == LIST_SIZES{} &&
        s.pending_node_shift == 0) {
        if (to == sizes_before())
            name = s.content_before;
        else if (s.seen_recording + 1 == s.recordings && s.seen_sizes == to && !s.dropped_before)
            name = s.seen_content;
    }
    if (name == 0) {
        flush_pending();
        return;
    }
    s.pending = false;
    std::swap(s.steps, s.steps_before);
    std::swap(s.line_ends, s.line_ends_before);
    std::swap(s.line_flags, s.line_flags_before);
    std::swap(s.figures, s.figures_before);
    std::swap(s.scaled, s.scaled_before);
    std::swap(s.texts, s.texts_before);
    std::swap(s.works, s.works_before);
    std::swap(s.label_works, s.label_works_before);
    std::swap(s.line_pixels, s.line_pixels_before);
    std::swap(s.step_pixels, s.step_pixels_before);
    shorten(s.steps, to.steps);
    shorten(s.line_ends, to.lines);
    shorten(s.line_flags, to.flags);
    shorten(s.figures, to.figures);
    shorten(s.scaled, to.scaled);
    shorten(s.texts, to.texts);
    shorten(s.works, to.scaled);
    shorten(s.label_works, to.figures);
    shorten(s.line_pixels, 2 * to.lines);
    shorten(s.step_pixels, to.steps);
    s.content = name;
    s.taken.kept_room = 1;
}

}  // namespace dlist

void dlist_append_segment(const DLIST_SEGMENT& segment)
{
    settle_copies_behind();
    if (!state().recording || segment.empty())
        return;
    DLIST_SEGMENT_HEAD& h = segment.head();
    DLIST_STATE& s = state();
    // The texts written as they were recorded may no longer stand where
    // their work was kept (see take_written_work).
    s.written_spoilt = s.recordings;
    STRETCH_PLACE was;
    int room = lay_before(h, was);
    const auto sizes_of = [](const STRETCH_PLACE& p) {
        return LIST_SIZES{p.step, p.line, p.flag, p.figure, p.scaled, p.text};
    };
    // Whether it lies next to the records given while pending, as they lay
    // there (moved by the same shift).
    const auto continues = [&](const LIST_SIZES& at) {
        const LIST_SIZES src = sizes_of(was);
        return room == s.pending_room && s.count - was.node == s.pending_node_shift &&
               src == LIST_SIZES{s.pending_src.steps + (at.steps - s.pending_from.steps),
                                 s.pending_src.lines + (at.lines - s.pending_from.lines),
                                 s.pending_src.flags + (at.flags - s.pending_from.flags),
                                 s.pending_src.figures + (at.figures - s.pending_from.figures),
                                 s.pending_src.scaled + (at.scaled - s.pending_from.scaled),
                                 s.pending_src.texts + (at.texts - s.pending_from.texts)};
    };
    const auto lies_after = [](const LIST_SIZES& src, const LIST_SIZES& at) {
        return src.steps >= at.steps && src.lines >= at.lines && src.flags >= at.flags && src.figures >= at.figures &&
               src.scaled >= at.scaled && src.texts >= at.texts;
    };
    // The records given while pending at the start of their room are
    // written over it from here on when the stretch does not follow them
    // there (copied when it lies in the other room).
    if (room && may_go_over(s) && !continues(list_sizes())) {
        if (room == s.pending_room)
            close_pending();
        else
            copy_pending();
    }
    // So are the records the list holds (recorded anew or copied) when they
    // are fewer than the steps from the stretch on in its room (which the
    // list would copy).
    if (room && !s.pending && !s.over_room && s.count != 0 && room != s.spoilt_room && room != s.moved_room &&
        s.steps.size() <= room_of(s, room).steps.size() - std::size_t{was.step}) {
        s.over_room = room;
        s.over_at = LIST_SIZES{};
        s.over_same = !s.dropped;
        forget_replay_work(s);
    }
    if (room && s.over_room) {
        // Written over a room: a stretch lying there where the list takes
        // it is given from there, the records held written over the room's
        // before it. One lying further on is moved there with what follows
        // it (see move_room_tail), or else the list is copied out of the
        // room. One from another room or lying before is copied.
        const LIST_SIZES src = sizes_of(was), at = list_sizes();
        if (room != s.over_room || !lies_after(src, s.pending ? s.pending_to : s.over_at)) {
            room = 0;
        } else if (s.count == was.node && src == at) {
            if (!s.pending)
                write_over(s, false);
        } else if (move_room_tail(s, src, s.count - was.node)) {
            room = lay_before(h, was);
        } else {
            copy_out_of_room();
            room = lay_before(h, was);
        }
    }
    if (room) {
        // Its records lie in the room of a recording before: they are
        // taken from there at the end, with those given next to them that
        // lay next to them there (at the same place as now, or all moved
        // by one shift).
        const LIST_SIZES src = sizes_of(was);
        LIST_SIZES at = list_sizes();
        if (s.pending && !continues(at)) {
            copy_pending();
            at = list_sizes();
        }
        if (!s.pending) {
            s.pending = true;
            s.pending_from = at;
            s.pending_src = src;
            s.pending_node_shift = s.count - was.node;
            s.pending_room = room;
        }
        s.pending_to = LIST_SIZES{at.steps + h.steps,     at.lines + h.lines,   at.flags + h.flags,
                                  at.figures + h.figures, at.scaled + h.scaled, at.texts + h.texts};
        place_stretch(h, STRETCH_PLACE{static_cast<std::uint32_t>(at.steps), static_cast<std::uint32_t>(at.lines),
                                       static_cast<std::uint32_t>(at.figures), static_cast<std::uint32_t>(at.scaled),
                                       s.count, static_cast<std::uint32_t>(at.flags),
                                       static_cast<std::uint32_t>(at.texts), true});
        s.count += h.count;
        s.cut = false;
        changed(s);
        ++s.taken.from_room;
        s.taken.from_two_before += room == 2 ? 1 : 0;
        return;
    }
    // Copied record by record (after the records held, when written over
    // a room).
    close_pending();
    ++s.taken.copied;
    const DLIST_SEGMENT_DATA& d = *segment.data_;
    const LIST_SIZES sizes = list_sizes();
    try {
        const auto node0 = s.count;
        const auto line0 = static_cast<std::uint32_t>(s.line_ends.size());
        const auto figure0 = static_cast<std::uint32_t>(s.figures.size());
        const auto scaled0 = static_cast<std::uint32_t>(s.scaled.size());
        const auto text0 = static_cast<std::uint32_t>(s.texts.size());
        const auto flag0 = static_cast<std::uint32_t>(s.line_flags.size());
        room_for(s.line_ends, d.line_ends.size());
        s.line_ends.insert(s.line_ends.end(), d.line_ends.begin(), d.line_ends.end());
        room_for(s.texts, d.texts.size());
        s.texts.insert(s.texts.end(), d.texts.begin(), d.texts.end());
        room_for(s.line_flags, d.line_flags.size());
        for (LINE_FLAGS f : d.line_flags) {
            f.line += line0;
            s.line_flags.push_back(f);
        }
        room_for(s.figures, d.figures.size());
        for (FIGURE_RECORD r : d.figures) {
            r.text_at += text0;
            s.figures.push_back(r);
        }
        room_for(s.scaled, d.scaled.size());
        for (SCALED_TEXT_RECORD r : d.scaled) {
            r.text_at += text0;
            s.scaled.push_back(r);
        }
        const auto step0 = static_cast<std::uint32_t>(s.steps.size());
        room_for(s.steps, d.steps.size());
        for (STEP step : d.steps) {
            step.node += node0;
            step.first += step.lines ? line0 : step.kind == DLIST_SCALEDTEXT ? scaled0 : figure0;
            s.steps.push_back(step);
        }
        s.count += h.count;
        s.cut = false;
        changed(s);
        if (s.over_room) {
            // Its place in the list; the replays work its records out
            // again.
            const LIST_SIZES& base = s.over_at;
            const auto in_list = [](std::uint32_t v, std::size_t from) { return static_cast<std::uint32_t>(v + from); };
            place_stretch(h, STRETCH_PLACE{in_list(step0, base.steps), in_list(line0, base.lines),
                                           in_list(figure0, base.figures), in_list(scaled0, base.scaled), node0,
                                           in_list(flag0, base.flags), in_list(text0, base.texts), true});
        } else {
            take_stretch_work(h, STRETCH_PLACE{step0, line0, figure0, scaled0, node0, flag0, text0, true});
        }
    } catch (const std::bad_alloc&) {
        drop_partial(sizes);
    }
}

DLIST_TAKEN dlist_stretches_taken() { return state().taken; }
