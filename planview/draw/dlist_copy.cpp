// Kept records copied out: stretches of the list copied into one room for
// them all (dlist_copy_segments), on the kept helpers when they are many,
// or behind the program's thread (dlist_copy_segments_behind); the blocks
// of large copies kept for the next and the room made ahead for them
// (dlist_copy_room_ahead); and what a copied stretch holds
// (dlist_segment_lines, dlist_segments_same). Giving them again in a later
// recording is dlist_kept.cpp's.
#include "planview/draw/dlist_internal.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>

#include <pthread.h>

#include "planview/draw/drawmath.h"
#include "planview/draw/keptfont.h"
#include "planview/hooks/plotstate.h"
#include "planview/draw/screendraw.h"
#include "planview/hooks/viewhooks.h"
#include "planview/draw/viewmap.h"
#include "geometry/roofstore.h"
#include "model/jobthreads.h"
#include "model/gdiobjects.h"
#include "model/settings.h"
#include "platform/gdi.h"
#include "platform/gdi/inklayer.h"
#include "platform/gdi/textink.h"

using namespace dlist;

namespace dlist {

// A block of memory for copies.
struct BYTES {
    std::unique_ptr<std::byte[]> data;
    std::size_t size = 0;
};

// The blocks of the last large copies let go, kept for the next. Two are
// kept: a
// drawing that copies out every section keeps the room of the drawing
// before till its end, and the next copy (of the few sections a change
// draws again, while the large room stays in use) then finds that room,
// of about its size, where the one kept for large copies is far larger.
struct SPARE_BLOCK {
    std::array<BYTES, 2> blocks;
    // Set once the spares are gone (at exit): blocks let go after them free
    // their own memory.
    static inline bool gone = false;
    ~SPARE_BLOCK() { gone = true; }
    // The smallest spare of at least `bytes` and not far larger; null
    // where none is.
    BYTES* fitting(std::size_t bytes)
    {
        BYTES* best = nullptr;
        for (BYTES& b : blocks)
            if (b.data && b.size >= bytes && b.size <= 4 * bytes && (!best || b.size < best->size))
                best = &b;
        return best;
    }
    // The largest spare (an empty one where none is held).
    BYTES& largest()
    {
        return *std::max_element(blocks.begin(), blocks.end(),
                                 [](const BYTES& a, const BYTES& b) { return a.size < b.size; });
    }
    // The smallest spare (an empty one first).
    BYTES& smallest()
    {
        return *std::min_element(blocks.begin(), blocks.end(),
                                 [](const BYTES& a, const BYTES& b) { return a.size < b.size; });
    }
};

SPARE_BLOCK& spare_block()
{
    static SPARE_BLOCK spare;
    return spare;
}

// Copies of fewer bytes take their room from the heap.
constexpr std::size_t LARGE_COPY = std::size_t{1} << 20;

// Blocks a copy made for itself, finding no spare that fits
// (dlist_copy_blocks_made).
std::size_t g_copy_blocks_made = 0;

// Memory for records copied out together: one block for them all, taken
// from the front (a spare one where one fits).
class COPY_BLOCK {
public:
    // Room for `bytes`; none (every taking fails) when they are few.
    explicit COPY_BLOCK(std::size_t bytes)
    {
        if (bytes < LARGE_COPY)
            return;
        SPARE_BLOCK& spares = spare_block();
        if (BYTES* spare = spares.fitting(bytes)) {
            std::swap(block_, *spare);
        } else {
            ++g_copy_blocks_made;
            block_.data = std::make_unique_for_overwrite<std::byte[]>(bytes);
            block_.size = bytes;
        }
    }
    ~COPY_BLOCK()
    {
        if (!block_.data || SPARE_BLOCK::gone)
            return;
        // Kept in place of the smallest spare, where larger (an empty
        // place first).
        BYTES& spare = spare_block().smallest();
        if (!spare.data || spare.size < block_.size)
            std::swap(spare, block_);
    }
    COPY_BLOCK(const COPY_BLOCK&) = delete;
    COPY_BLOCK& operator=(const COPY_BLOCK&) = delete;
    // `bytes` aligned to `align`, from the block; null when they do not fit.
    void* take(std::size_t bytes, std::size_t align)
    {
        const std::size_t at = (used_ + align - 1) / align * align;
        if (!block_.data || at > block_.size || bytes > block_.size - at)
            return nullptr;
        used_ = at + bytes;
        return block_.data.get() + at;
    }
    // Whether it has a block (large copies).
    bool held() const { return block_.data != nullptr; }

private:
    BYTES block_;
    std::size_t used_ = 0;
};

// How many of each a room holds, or a stretch's copy takes.
struct ROOM_SIZES {
    std::size_t steps = 0, lines = 0, flags = 0, figures = 0, scaled = 0, texts = 0;
};

ROOM_SIZES operator+(const ROOM_SIZES& a, const ROOM_SIZES& b)
{
    return ROOM_SIZES{a.steps + b.steps,     a.lines + b.lines,   a.flags + b.flags,
                      a.figures + b.figures, a.scaled + b.scaled, a.texts + b.texts};
}

// The bytes a room takes for copies of these sizes.
std::size_t room_bytes(const ROOM_SIZES& n)
{
    return n.steps * sizeof(STEP) + n.lines * sizeof(std::array<double, 4>) + n.flags * sizeof(LINE_FLAGS) +
           n.figures * sizeof(FIGURE_RECORD) + n.scaled * sizeof(SCALED_TEXT_RECORD) + n.texts +
           6 * alignof(std::max_align_t);
}

// The records of stretches copied out together (those a drawing keeps), in
// the list's own form, one after the other in one room for them all: each
// kind in its part of one block (see COPY_BLOCK), or of memory from the
// heap when they are few. The records are plain data, written in place:
// every stretch's part is known before any is copied, so that stretches
// may be copied on several threads at once.
struct SEGMENT_ROOM {
    COPY_BLOCK block;
    std::unique_ptr<std::byte[]> heap;
    STEP* steps = nullptr;
    std::array<double, 4>* line_ends = nullptr;
    LINE_FLAGS* line_flags = nullptr;
    FIGURE_RECORD* figures = nullptr;
    SCALED_TEXT_RECORD* scaled = nullptr;
    char* texts = nullptr;

    explicit SEGMENT_ROOM(const ROOM_SIZES& n) : block(room_bytes(n))
    {
        if (!block.held())
            heap = std::make_unique_for_overwrite<std::byte[]>(room_bytes(n));
        std::size_t used = 0;
        const auto take = [&]<typename T>(T*& p, std::size_t count) {
            static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
            void* at = block.held() ? block.take(count * sizeof(T), alignof(T)) : nullptr;
            if (heap) {
                used = (used + alignof(T) - 1) / alignof(T) * alignof(T);
                at = heap.get() + used;
                used += count * sizeof(T);
            }
            if (!at || used > room_bytes(n))
                throw std::bad_alloc();
            p = static_cast<T*>(at);
        };
        take(steps, n.steps);
        take(line_ends, n.lines);
        take(line_flags, n.flags);
        take(figures, n.figures);
        take(scaled, n.scaled);
        take(texts, n.texts);
    }
    SEGMENT_ROOM(const SEGMENT_ROOM&) = delete;
    SEGMENT_ROOM& operator=(const SEGMENT_ROOM&) = delete;
};

}  // namespace dlist

namespace dlist {

namespace {

// The last step starting at or before record `first`.
std::vector<STEP>::const_iterator step_at(const DLIST_STATE& s, std::size_t first)
{
    return std::upper_bound(s.steps.begin(), s.steps.end(), first,
                            [](std::size_t n, const STEP& step) { return n < step.node; }) -
           1;
}

// Where a stretch's copy goes in a room: the first place of each kind of
// record it takes there.
struct PART_AT {
    SEGMENT_ROOM* room = nullptr;
    ROOM_SIZES at;
};

// The part of room `r` from `from` on, `n` of each, as a copied stretch (its
// room not held).
DLIST_SEGMENT_DATA part_of(const SEGMENT_ROOM& r, const ROOM_SIZES& from, const ROOM_SIZES& n)
{
    DLIST_SEGMENT_DATA d;
    d.steps = std::span<const STEP>(r.steps + from.steps, n.steps);
    d.line_ends = std::span<const std::array<double, 4>>(r.line_ends + from.lines, n.lines);
    d.line_flags = std::span<const LINE_FLAGS>(r.line_flags + from.flags, n.flags);
    d.figures = std::span<const FIGURE_RECORD>(r.figures + from.figures, n.figures);
    d.scaled = std::span<const SCALED_TEXT_RECORD>(r.scaled + from.scaled, n.scaled);
    d.texts = std::span<const char>(r.texts + from.texts, n.texts);
    return d;
}

// Copies records first to last (not included, within the list, first <
// last) into their part of a room (`into`), and notes the stretch's sizes
// and place in the list in `h`; with no room, only counts what the copy
// takes. Each record is the list's, byte for byte, with the places it
// holds made those in the copy. Reads the list alone: stretches are
// copied into their parts on several threads at once.
ROOM_SIZES copy_stretch(const DLIST_STATE& s, std::size_t first, std::size_t last, const PART_AT& into,
                        DLIST_SEGMENT_HEAD* h)
{
    ROOM_SIZES n;
    SEGMENT_ROOM* room = into.room;
    const ROOM_SIZES& at = into.at;
    const auto it = step_at(s, first);
    // A record's text, its place made that in the copy's texts.
    auto copy_text = [&](std::uint32_t& text_at, std::uint32_t size) {
        std::memcpy(room->texts + at.texts + n.texts, s.texts.data() + text_at, std::size_t{size} + 1);
        text_at = static_cast<std::uint32_t>(n.texts);
    };
    auto text_size = [](std::uint32_t size) { return std::size_t{size} + 1; };
    STRETCH_PLACE place;
    place.step = static_cast<std::uint32_t>(it - s.steps.begin());
    bool lines_seen = false, figures_seen = false, scaled_seen = false;
    for (auto k = it; k != s.steps.end() && k->node < last; ++k) {
        STEP* step = room ? room->steps + at.steps + n.steps : nullptr;
        if (step)
            std::memcpy(step, &*k, sizeof *step);
        if (k->lines && !lines_seen) {
            place.line = static_cast<std::uint32_t>(k->first + std::max<std::size_t>(first, k->node) - k->node);
            lines_seen = true;
        } else if (!k->lines && k->kind == DLIST_SCALEDTEXT && !scaled_seen) {
            place.scaled = k->first;
            scaled_seen = true;
        } else if (!k->lines && k->kind != DLIST_SCALEDTEXT && !figures_seen) {
            place.figure = k->first;
            figures_seen = true;
        }
        if (k->lines) {
            // Of a run, the lines within the stretch: a run of their own,
            // its extent and hash worked out as recording them makes them
            // (a run lying wholly within has them already).
            const std::size_t from = std::max<std::size_t>(first, k->node) - k->node;
            const std::size_t to = std::min<std::size_t>(last, k->node + k->lines) - k->node;
            const std::size_t lines = to - from;
            const auto line0 = static_cast<std::uint32_t>(k->first + from);
            const auto flags_from =
                std::lower_bound(s.line_flags.begin(), s.line_flags.end(), line0,
                                 [](const LINE_FLAGS& l, std::uint32_t v) { return l.line < v; });
            auto flags_to = flags_from;
            while (flags_to != s.line_flags.end() && flags_to->line < line0 + lines)
                ++flags_to;
            if (step) {
                const bool whole = from == 0 && to == k->lines;
                const auto into_line = static_cast<std::uint32_t>(n.lines);
                step->node = static_cast<std::uint32_t>(k->node + from - first);
                step->lines = static_cast<std::uint32_t>(lines);
                step->first = into_line;
                std::memcpy(room->line_ends + at.lines + n.lines, s.line_ends.data() + line0,
                            lines * sizeof(std::array<double, 4>));
                if (!whole) {
                    step->hash = run_seed(step->pen);
                    for (std::size_t i = 0; i < lines; ++i) {
                        const std::array<double, 4>& e = s.line_ends[line0 + i];
                        const PNT2D p{e[0], e[1], 0}, q{e[2], e[3], 0};
                        if (i == 0)
                            step->extent = EXTENT::of(p);
                        step->extent.add(p);
                        step->extent.add(q);
                        step->hash = line_in(step->hash, e);
                    }
                }
                LINE_FLAGS* f = room->line_flags + at.flags + n.flags;
                for (auto g = flags_from; g != flags_to; ++g, ++f) {
                    std::memcpy(f, &*g, sizeof *f);
                    f->line = g->line - line0 + into_line;
                }
            }
            n.lines += lines;
            n.flags += static_cast<std::size_t>(flags_to - flags_from);
        } else if (k->kind == DLIST_SCALEDTEXT) {
            const SCALED_TEXT_RECORD& r = s.scaled[k->first];
            if (step) {
                SCALED_TEXT_RECORD* c = room->scaled + at.scaled + n.scaled;
                std::memcpy(c, &r, sizeof *c);
                copy_text(c->text_at, r.text_size);
                step->first = static_cast<std::uint32_t>(n.scaled);
                step->node = static_cast<std::uint32_t>(k->node - first);
            }
            n.texts += text_size(r.text_size);
            ++n.scaled;
        } else {
            const FIGURE_RECORD& r = s.figures[k->first];
            const bool text = r.text_size || r.figure.kind == DLIST_TEXT;
            if (step) {
                FIGURE_RECORD* c = room->figures + at.figures + n.figures;
                std::memcpy(static_cast<void*>(c), &r, sizeof *c);
                if (text)
                    copy_text(c->text_at, r.text_size);
                step->first = static_cast<std::uint32_t>(n.figures);
                step->node = static_cast<std::uint32_t>(k->node - first);
            }
            n.texts += text ? text_size(r.text_size) : 0;
            ++n.figures;
        }
        ++n.steps;
    }
    if (!room || !h)
        return n;
    place.node = static_cast<std::uint32_t>(first);
    // (The parts read here stay where they are until more is copied.)
    place.appended = lies_as_copied(s, part_of(*room, at, n), place);
    h->count = static_cast<std::uint32_t>(last - first);
    h->steps = static_cast<std::uint32_t>(n.steps);
    h->lines = static_cast<std::uint32_t>(n.lines);
    h->flags = static_cast<std::uint32_t>(n.flags);
    h->figures = static_cast<std::uint32_t>(n.figures);
    h->scaled = static_cast<std::uint32_t>(n.scaled);
    h->texts = static_cast<std::uint32_t>(n.texts);
    h->last_lines = n.steps == 0 ? 0 : room->steps[at.steps + n.steps - 1].lines;
    place_stretch(*h, place);
    return n;
}

// Copies of fewer bytes than this are made on the caller's thread alone.
constexpr std::size_t SHARED_COPY = std::size_t{1} << 20;

// Runs work(i) for every i below `count`, on several threads when `bytes`
// (what the work writes, about) are many.
void run_copy_jobs(std::size_t count, std::size_t bytes, const std::function<void(std::size_t)>& work)
{
    const std::size_t threads = bytes < SHARED_COPY ? 1 : static_cast<std::size_t>(roof_build_threads());
    if (threads < 2 || count < 2) {
        for (std::size_t i = 0; i < count; ++i)
            work(i);
        return;
    }
    run_jobs_on_kept_threads(count, threads, work);
}

// Stretches copied into one room: the records of each written into its
// part by copy_stretch, in batches of stretches one after the other.
struct COPY_WORK {
    std::vector<std::pair<std::size_t, std::size_t>> stretches;
    std::vector<ROOM_SIZES> at;  // each stretch's part, and the room's sizes last
    std::size_t batches = 0;

    std::pair<std::size_t, std::size_t> batch(std::size_t b) const
    {
        const std::size_t count = stretches.size();
        return {b * count / batches, (b + 1) * count / batches};
    }
    // Stretch i within the list (its end no further than the list's).
    std::pair<std::size_t, std::size_t> stretch(std::size_t i) const
    {
        return {stretches[i].first, std::min<std::size_t>(stretches[i].second, state().count)};
    }
};

// The heads of stretches copied behind the program's thread, written as
// they are copied (their handles read them once the copying has ended).
struct COPIED_HEADS {
    std::vector<DLIST_SEGMENT_HEAD> heads;
};

// The copying under way behind the program's thread: its batches left to
// a few of the program's helpers (a round of theirs, kept while the
// program's thread goes on), the thread that ends it taking those left and
// waiting for the helpers in it. The room and heads it writes are held
// till it ends.
struct COPY_BEHIND {
    COPY_WORK work;
    std::shared_ptr<SEGMENT_ROOM> room;
    std::shared_ptr<COPIED_HEADS> heads;

    // Batch b copied, as the one-thread copy copies it (on any thread).
    void copy_batch(std::size_t b) const
    {
        const DLIST_STATE& s = state();
        for (auto [i, end] = work.batch(b); i < end; ++i)
            if (const auto [first, last] = work.stretch(i); first < last)
                copy_stretch(s, first, last, PART_AT{room.get(), work.at[i]}, &heads->heads[i]);
    }
};

struct COPYING_BEHIND {
    std::mutex guard;
    std::unique_ptr<COPY_BEHIND> copy;
    // The batches on the helpers, while under way (made after the copy,
    // let go before it).
    std::optional<KeptJobs> jobs;

    // (At the program's end the copying under way is ended, before the
    // list it reads, which outlives this; where the helpers are stopped or
    // gone already, what they left is taken here.)
    ~COPYING_BEHIND()
    {
        if (jobs)
            static_cast<void>(jobs->finish());
    }
};

COPYING_BEHIND& copying_behind()
{
    static COPYING_BEHIND copying;
    return copying;
}

// Helpers copying behind the program's thread: a few (the program's
// thread goes on, and takes what is left when it has to wait).
std::size_t threads_behind()
{
    return std::min<std::size_t>(3, static_cast<std::size_t>(std::max(roof_build_threads(), 1)) - 1);
}

// Ends the copying under way (none: nothing): the batches left taken here,
// the helpers in it waited for. A batch a helper failed to copy stops those
// not begun; every batch is then copied again here, each the same bytes
// wherever it is copied, so that the copy is whole however it ended, and
// the helper's failure is given back (null: none).
std::exception_ptr finish_copies_behind()
{
    COPYING_BEHIND& c = copying_behind();
    std::unique_ptr<COPY_BEHIND> copy;
    std::exception_ptr failure;
    {
        const std::lock_guard lock(c.guard);
        if (!c.copy)
            return nullptr;
        failure = c.jobs->finish();
        c.jobs.reset();
        copy = std::move(c.copy);
        g_copies_behind.store(false, std::memory_order_release);
    }
    if (failure)
        for (std::size_t b = 0; b < copy->work.batches; ++b)
            copy->copy_batch(b);
    // (The room is let go here where no copy holds it any longer.)
    return failure;
}

// The copying is ended before the program forks (a child has none of the
// helpers). A helper's failure has no caller to reach there: the copy is
// whole, copied again on this thread, and the fork goes on.
void end_copies_behind_at_fork()
{
    try {
        static_cast<void>(finish_copies_behind());
    } catch (...) {
        // (Failing again here: the copying is ended all the same.)
    }
}

}  // namespace

void end_copies_behind()
{
    if (const std::exception_ptr failure = finish_copies_behind())
        std::rethrow_exception(failure);
}

// Makes the handles of copied stretches; dlist_copy_segments and its
// behind form.
struct SEGMENT_MAKER {
    static std::vector<DLIST_SEGMENT> copy(const std::vector<std::pair<std::size_t, std::size_t>>& stretches,
                                           bool behind)
    {
        // A copying still under way ends first (its room and the next are
        // taken in turn).
        settle_copies_behind();
        flush_pending();
        const DLIST_STATE& s = state();
        const std::size_t count = stretches.size();
        std::vector<DLIST_SEGMENT> out(count);
        // The stretches are copied in batches, each a run of them: first
        // what each takes, then each stretch into its part of the room,
        // laid out from those sizes in order.
        constexpr std::size_t BATCHES_A_THREAD = 8;
        COPY_WORK work;
        work.stretches = stretches;
        work.batches = std::min<std::size_t>(count, BATCHES_A_THREAD * static_cast<std::size_t>(roof_build_threads()));
        work.at.resize(count + 1);
        std::size_t records = 0;
        for (std::size_t i = 0; i < count; ++i)
            if (const auto [first, last] = work.stretch(i); first < last)
                records += last - first;
        run_copy_jobs(work.batches, records * sizeof(STEP), [&](std::size_t b) {
            for (auto [i, end] = work.batch(b); i < end; ++i)
                if (const auto [first, last] = work.stretch(i); first < last)
                    work.at[i + 1] = copy_stretch(s, first, last, PART_AT{}, nullptr);
        });
        for (std::size_t i = 0; i < count; ++i)
            work.at[i + 1] = work.at[i] + work.at[i + 1];
        // The room taken at once, as large as the copies come out (see
        // COPY_BLOCK).
        auto room = std::make_shared<SEGMENT_ROOM>(work.at[count]);
        const std::size_t bytes = room_bytes(work.at[count]);
        const std::size_t threads = behind && bytes >= SHARED_COPY && work.batches >= 2 ? threads_behind() : 0;
        std::shared_ptr<COPIED_HEADS> heads;
        if (threads == 0) {
            run_copy_jobs(work.batches, bytes, [&](std::size_t b) {
                for (auto [i, end] = work.batch(b); i < end; ++i)
                    if (const auto [first, last] = work.stretch(i); first < last)
                        copy_stretch(s, first, last, PART_AT{room.get(), work.at[i]}, &out[i].head_);
            });
        } else {
            heads = std::make_shared<COPIED_HEADS>();
            heads->heads.resize(count);
            for (std::size_t i = 0; i < count; ++i) {
                const auto [first, last] = work.stretch(i);
                if (first < last) {
                    out[i].head_.count = static_cast<std::uint32_t>(last - first);
                    out[i].behind_ = std::shared_ptr<const DLIST_SEGMENT_HEAD>(heads, &heads->heads[i]);
                }
            }
        }
        // Each copy's part, all made in one piece that holds the room: each
        // copy holds the piece, and the last of them let go lets the room
        // go.
        struct PARTS {
            std::shared_ptr<const SEGMENT_ROOM> room;
            std::vector<DLIST_SEGMENT_DATA> parts;
        };
        auto parts = std::make_shared<PARTS>();
        parts->parts.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            if (out[i].empty())
                continue;
            const ROOM_SIZES& from = work.at[i];
            const ROOM_SIZES& to = work.at[i + 1];
            DLIST_SEGMENT_DATA& d = parts->parts[i];
            d = part_of(*room, from,
                        ROOM_SIZES{to.steps - from.steps, to.lines - from.lines, to.flags - from.flags,
                                   to.figures - from.figures, to.scaled - from.scaled, to.texts - from.texts});
            out[i].data_ = std::shared_ptr<const DLIST_SEGMENT_DATA>(parts, &d);
        }
        parts->room = room;
        if (threads != 0)
            begin_behind(std::move(work), std::move(room), std::move(heads), threads);
        return out;
    }

private:
    static void begin_behind(COPY_WORK&& work, std::shared_ptr<SEGMENT_ROOM>&& room,
                             std::shared_ptr<COPIED_HEADS>&& heads, std::size_t threads)
    {
        static std::once_flag fork_registered;
        std::call_once(fork_registered, [] { ::pthread_atfork(end_copies_behind_at_fork, nullptr, nullptr); });
        auto copy = std::make_unique<COPY_BEHIND>();
        copy->work = std::move(work);
        copy->room = std::move(room);
        copy->heads = std::move(heads);
        COPYING_BEHIND& c = copying_behind();
        const std::lock_guard lock(c.guard);
        const COPY_BEHIND* const copying = copy.get();
        // Up to `threads` helpers (none to be had: every batch is taken
        // when it ends).
        c.jobs.emplace(copy->work.batches, threads + 1, [copying](std::size_t b) { copying->copy_batch(b); });
        c.copy = std::move(copy);
        g_copies_behind.store(true, std::memory_order_release);
    }
};

}  // namespace dlist

DLIST_SEGMENT_HEAD& DLIST_SEGMENT::head() const
{
    if (behind_) {
        dlist::settle_copies_behind();
        head_ = *behind_;
        behind_.reset();
    }
    return head_;
}

DLIST_SEGMENT dlist_copy_segment(std::size_t first, std::size_t last)
{
    std::vector<DLIST_SEGMENT> one = dlist_copy_segments({{first, last}});
    return std::move(one.front());
}

std::vector<DLIST_SEGMENT> dlist_copy_segments(const std::vector<std::pair<std::size_t, std::size_t>>& stretches)
{
    return SEGMENT_MAKER::copy(stretches, false);
}

std::vector<DLIST_SEGMENT> dlist_copy_segments_behind(
    const std::vector<std::pair<std::size_t, std::size_t>>& stretches)
{
    return SEGMENT_MAKER::copy(stretches, true);
}

bool dlist_copying_behind() { return g_copies_behind.load(std::memory_order_acquire); }

void dlist_copy_room_ahead()
{
    if (SPARE_BLOCK::gone)
        return;
    // As many records as the list holds, and a quarter more, or as it was
    // told it would hold, and a quarter more, where that is more (a drawing
    // just begun, its room made ahead for what it will record: the room is
    // not grown on the program's thread when the drawing has filled it).
    // Not told, as many as it has room for: the room of the recordings
    // before.
    const DLIST_STATE& s = state();
    const LIST_SIZES n = list_sizes();
    const std::size_t held = room_bytes(ROOM_SIZES{n.steps, n.lines, n.flags, n.figures, n.scaled, n.texts});
    const LIST_SIZES ahead = s.told != LIST_SIZES{} ? s.told
                                                    : LIST_SIZES{s.steps.capacity(),   s.line_ends.capacity(),
                                                                 s.line_flags.capacity(), s.figures.capacity(),
                                                                 s.scaled.capacity(),  s.texts.capacity()};
    const std::size_t room = room_bytes(ROOM_SIZES{std::max(n.steps, ahead.steps), std::max(n.lines, ahead.lines),
                                                   std::max(n.flags, ahead.flags), std::max(n.figures, ahead.figures),
                                                   std::max(n.scaled, ahead.scaled), std::max(n.texts, ahead.texts)});
    const std::size_t want = std::max(s.told != LIST_SIZES{} ? room + room / 4 : room, held + held / 4);
    BYTES& spare = spare_block().largest();
    if (room < LARGE_COPY || spare.size >= want)
        return;
    // A smaller spare is made anew at that size (it holds nothing); where
    // there is no memory for it, the copies make their own.
    try {
        spare.data = std::make_unique_for_overwrite<std::byte[]>(want);
        spare.size = want;
    } catch (const std::bad_alloc&) {
    }
}

std::size_t dlist_copy_blocks_made() { return g_copy_blocks_made; }

bool dlist_segment_lines(const DLIST_SEGMENT& segment, std::vector<PNT2D>& ends)
{
    segment.head();
    ends.clear();
    if (segment.empty() || !segment.data_)
        return false;
    const DLIST_SEGMENT_DATA& d = *segment.data_;
    // Runs of lines one after the other, their lines those of the stretch.
    std::size_t lines = 0;
    for (const STEP& step : d.steps) {
        if (step.kind != DLIST_LINE || step.lines == 0 || step.first != lines)
            return false;
        lines += step.lines;
    }
    if (lines != d.line_ends.size())
        return false;
    ends.resize(2 * lines);
    for (std::size_t i = 0; i < lines; ++i) {
        const std::array<double, 4>& e = d.line_ends[i];
        ends[2 * i] = PNT2D{e[0], e[1], 0};
        ends[2 * i + 1] = PNT2D{e[2], e[3], 0};
    }
    for (const LINE_FLAGS& f : d.line_flags) {
        if (f.line >= lines) {
            ends.clear();
            return false;
        }
        ends[2 * std::size_t{f.line}].flag = f.p;
        ends[2 * std::size_t{f.line} + 1].flag = f.q;
    }
    return true;
}

bool dlist_segments_same(const DLIST_SEGMENT& a, const DLIST_SEGMENT& b)
{
    const DLIST_SEGMENT_HEAD &x = a.head(), &y = b.head();
    const DLIST_STRETCH_PLACE &p = x.place, &q = y.place;
    if (x.count != y.count || x.steps != y.steps || x.lines != y.lines || x.flags != y.flags ||
        x.figures != y.figures || x.scaled != y.scaled || x.texts != y.texts || x.last_lines != y.last_lines ||
        x.placed_in != y.placed_in || p.step != q.step || p.line != q.line || p.figure != q.figure ||
        p.scaled != q.scaled || p.node != q.node || p.flag != q.flag || p.text != q.text ||
        p.appended != q.appended || !a.data_ != !b.data_)
        return false;
    if (!a.data_)
        return true;
    const auto same = [](auto u, auto v) {
        return u.size() == v.size() && (u.empty() || std::memcmp(u.data(), v.data(), u.size_bytes()) == 0);
    };
    const DLIST_SEGMENT_DATA &c = *a.data_, &d = *b.data_;
    return same(c.steps, d.steps) && same(c.line_ends, d.line_ends) && same(c.line_flags, d.line_flags) &&
           same(c.figures, d.figures) && same(c.scaled, d.scaled) && same(c.texts, d.texts);
}
