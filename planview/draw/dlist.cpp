#include "planview/draw/dlist.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <string_view>
#include <tuple>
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

namespace {

// A record as it is drawn: a DLIST_NODE's fields with its text seen where
// it is kept (followed by a NUL).
struct FIGURE {
    std::int32_t kind = DLIST_LINE;
    HPEN pen = nullptr;
    COLORREF colour = 0;
    std::int32_t style = 0;
    std::int32_t centred = 0;
    std::int32_t angle = 0;
    double height = 0.0;
    PNT2D p{}, q{}, c{};
    std::string_view text = "";
};

FIGURE figure_of(const DLIST_NODE& n)
{
    return FIGURE{n.kind, n.pen, n.colour, n.style, n.centred, n.angle, n.height, n.p, n.q, n.c, n.text};
}

// A scaled text's font and anchor as the last replay worked them out, with
// what they depend on (the view's scale, the letter size settings and the
// kept fonts).
struct SCALED_TEXT_WORK {
    double world_width = 0.0;
    std::int32_t pixel_width = 0;
    double letter_scale = 0.0;
    int min_lettersize = 0, max_lettersize = 0;
    std::uint64_t fonts_made = 0;  // 0: never worked out
    HFONT font = nullptr;
    PNT2D at{};
    // How far from its anchor the text can reach, in pixels: its characters
    // and one more, each at most twice the font's height or width wide, in
    // any direction.
    std::int64_t reach = 0;
    // The text's ink in its font, written without selecting the font (null:
    // written by TextOutA).
    std::shared_ptr<const gdi::TextInk> ink;
};

// A record other than a solid line or a scaled text: its figure, and its
// text kept in the list's texts (from `text_at`, `text_size` characters and
// a NUL).
struct FIGURE_RECORD {
    FIGURE figure;  // its text is left empty here
    std::uint32_t text_at = 0, text_size = 0;
};

// A scaled text: what it needs of a figure.
struct SCALED_TEXT_RECORD {
    PNT2D p{};
    double height = 0.0;
    COLORREF colour = 0;
    std::int32_t angle = 0;
    std::int32_t centred = 0;
    std::uint32_t text_at = 0, text_size = 0;
};

// The world extent of what a step draws, before its pen's width. A text's
// extent is not known until it is drawn: it is unbounded.
struct EXTENT {
    double xmin = -HUGE_VAL, ymin = -HUGE_VAL, xmax = HUGE_VAL, ymax = HUGE_VAL;

    static EXTENT of(const PNT2D& p) { return EXTENT{p.x, p.y, p.x, p.y}; }
    void add(const PNT2D& p)
    {
        xmin = std::min(xmin, p.x);
        ymin = std::min(ymin, p.y);
        xmax = std::max(xmax, p.x);
        ymax = std::max(ymax, p.y);
    }
    bool bounded() const { return std::isfinite(xmin) && std::isfinite(ymin) && std::isfinite(xmax) && std::isfinite(ymax); }
};

// A run of lines is cut after this many, so that each run stays in a small
// part of the plan (a section's lines come one after the other) and a
// replay of part of the plan passes over the runs outside it.
constexpr std::uint32_t RUN_LINES = 32;

// A step of the list: a run of solid lines drawn with one pen, their ends
// kept together so that a replay converts them in one pass and draws them
// in one call, or one other record.
struct STEP {
    std::int32_t kind = DLIST_LINE;
    std::uint32_t node = 0;   // the (first) record's number in drawing order
    std::uint32_t lines = 0;  // a run of solid lines: how many (0: one other record)
    std::uint32_t first = 0;  // the run's first line in `line_ends`, the record in `scaled`
                              // (scaled texts) or in `figures`
    HPEN pen = nullptr;       // figures: the record's pen
    EXTENT extent;
    // What the step draws, summed up (see step hashing below): steps alike
    // in it draw the same pixels under the same view, fonts and pens.
    std::uint64_t hash = 0;
};

// Step hashing: a run's hash takes in its pen and its lines' ends one
// after the other (a run grown by a line takes in that line), another
// record's its fields and text. Only what the drawing reads counts (not
// the points' flags or the record numbers).
std::uint64_t hash_in(std::uint64_t h, std::uint64_t v)
{
    v *= 0x9E3779B97F4A7C15ull;
    v ^= v >> 29;
    h = (h ^ v) * 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 32);
}

std::uint64_t hash_in(std::uint64_t h, double d)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    return hash_in(h, bits);
}

std::uint64_t hash_in(std::uint64_t h, std::string_view text)
{
    h = hash_in(h, static_cast<std::uint64_t>(text.size()));
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t v = 0;
        std::memcpy(&v, text.data() + i, 8);
        h = hash_in(h, v);
    }
    if (i < text.size()) {
        std::uint64_t v = 0;
        std::memcpy(&v, text.data() + i, text.size() - i);
        h = hash_in(h, v);
    }
    return h;
}

std::uint64_t run_seed(HPEN pen)
{
    return hash_in(std::uint64_t{0x52554E}, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(pen)));
}

std::uint64_t line_in(std::uint64_t h, const std::array<double, 4>& e)
{
    for (double v : e)
        h = hash_in(h, v);
    return h;
}


// A run of lines' pixels as the last replay worked them out: valid while
// the view window, the pixel area and the run are as they were then.
struct STEP_PIXELS {
    std::uint64_t stamp = 0;  // 0: never worked out
    std::uint32_t lines = 0;
};

// A label's placing as the last replay worked it out: its pixel's offset
// from its point's and its text alignment, with its ink in the label font.
struct LABEL_WORK {
    std::uint64_t stamp = 0;  // 0: never worked out
    POINT offset{};
    UINT align = 0;
    std::shared_ptr<const gdi::TextInk> ink;
};

// The point flags of a line's ends, kept only where either is not 0.
struct LINE_FLAGS {
    std::uint32_t line = 0;  // in `line_ends`
    std::int32_t p = 0, q = 0;
};

// A step of a replay's drawing order (see make_replay_order): steps `first`
// to `last` of the list's, runs of lines with one pen drawn in one call, or
// the one step `first`.
enum REPLAY_OP_KIND : std::uint32_t { OP_LINES, OP_SCALEDTEXT, OP_STEP };
struct REPLAY_OP {
    REPLAY_OP_KIND kind = OP_STEP;
    std::uint32_t first = 0, last = 0;
};

// What a replay's drawing order depends on beyond the DC: the records, the
// pixels of the lines, the scaled texts' fonts and the font engine.
struct REPLAY_ORDER_KEY {
    std::uint64_t content = 0, pixel_stamp = 0, fonts = 0, engine = 0;
    double letter_scale = 0.0;
    int min_lettersize = 0, max_lettersize = 0;
    bool operator==(const REPLAY_ORDER_KEY&) const = default;
};

// A scaled text put off behind lines drawn after it: its step and the box
// of its pixels.
struct PUT_OFF_TEXT {
    std::uint32_t step = 0;
    RECT box{};
};

using STRETCH_PLACE = DLIST_STRETCH_PLACE;

// How long each of the list's vectors is.
struct LIST_SIZES {
    std::size_t steps, lines, flags, figures, scaled, texts;
    bool operator==(const LIST_SIZES&) const = default;
};

// A run of steps of the list matched with steps the kept ink stands for
// (see match_steps): `count` steps from `old_at` of the kept ones and from
// `new_at` of the list's.
struct MATCHED_RUN {
    std::uint32_t old_at = 0, new_at = 0, count = 0;
};

// A kept ink with what a repaint in part needs of it (see repaint_changed),
// put aside while the list draws another drawing: the fields of
// DLIST_STATE that stand for the kept ink in use.
struct INK_ENTRY {
    std::shared_ptr<gdi::InkLayer> ink;
    std::string key, base;
    POINT end{};
    std::uint64_t recording = 0, content = 0;
    LIST_SIZES sizes{};
    STEP last_step;
    std::vector<std::pair<HPEN, std::array<int, 4>>> pens;
    std::vector<std::uint64_t> hashes;
    std::vector<RECT> boxes;
};

// The list is kept as the replay walks it: recording a solid line extends
// the run of lines before it when the pen is the same. A new recording
// writes over the old one's room.
struct DLIST_STATE {
    bool recording = false;
    bool cut = false;  // the next solid line starts a run
    std::uint32_t count = 0;  // records
    std::vector<STEP> steps;
    std::vector<std::array<double, 4>> line_ends;  // x1, y1, x2, y2
    std::vector<LINE_FLAGS> line_flags;            // by line
    std::vector<FIGURE_RECORD> figures;
    std::vector<SCALED_TEXT_RECORD> scaled;
    std::vector<char> texts;
    // The scaled texts' work, one for each of `scaled` from the first replay
    // of a recording on.
    std::vector<SCALED_TEXT_WORK> works;
    KEPT_FONTS fonts{64};
    // The scaled texts' inks by font and text, shared by the texts alike;
    // made under the kept fonts of generation `inks_made`.
    std::unordered_map<std::string, std::shared_ptr<const gdi::TextInk>> inks;
    std::uint64_t inks_made = 0;
    // The labels' placing and ink (by figure), valid while `label_stamp` is
    // what it was when they were worked out; it changes with the label font.
    std::vector<LABEL_WORK> label_works;
    LOGFONTA label_lf{};
    std::uint64_t label_stamp = 1;
    // The pixels of the runs' lines (both ends of each, by line), kept from
    // one replay to the next under an unchanged view: `pixel_stamp` changes
    // with the view (a new recording starts with none worked out).
    std::vector<POINT> line_pixels;
    std::vector<STEP_PIXELS> step_pixels;  // by step
    std::uint64_t pixel_stamp = 1;
    VIEW_WINDOW pixels_view{};
    // Counts the recordings; `bounds` is the extent of every step with a
    // bounded one of the records named `bounds_of` (see `content`; 0: none
    // worked out).
    std::uint64_t recordings = 1, bounds_of = 0;
    EXTENT bounds;
    // Room reused by every replay.
    std::vector<DWORD> twos;
    // Counts the changes to the list's records (every record added or taken
    // back, every new recording). `content` names the records the list
    // holds: a new name with each change, the name they had before when a
    // recording comes out the same as the one before (see settle_pending);
    // `content_before` is the name the recording before ended with.
    std::uint64_t edits = 0, content = 0, content_before = 0;
    // A recording gives stretches kept from the recording before mostly at
    // the place they had there: while they do, their records are not
    // copied (the recording before's room holds them at that place) and
    // only the sizes the list has grow, from `pending_from` (what the
    // list's vectors hold) to `pending_to` (see dlist_append_segment).
    // The stretches given while pending may also lie in that room at
    // another place, all of them moved by the same shift: from
    // `pending_src` on there, their steps' record numbers less
    // `pending_node_shift` (mod 2^32). `pending_room` tells the room: 1 the
    // recording before's, 2 the one before that (a drawing recorded in turn
    // with another finds its own stretches there).
    bool pending = false;
    LIST_SIZES pending_from{}, pending_to{}, pending_src{};
    std::uint32_t pending_node_shift = 0;
    int pending_room = 1;
    // How the stretches given in this recording were taken.
    DLIST_TAKEN taken{};
    // A record was taken back (no memory) in this recording, in the one
    // before, in the one before that.
    bool dropped = false, dropped_before = false, dropped_before2 = false;
    // The drawing order worked out for the replays under `order_key` (when
    // `order_made`); the key is that of the last replay.
    std::vector<REPLAY_OP> order;
    REPLAY_ORDER_KEY order_key;
    bool order_made = false;
    std::vector<PUT_OFF_TEXT> put_off;  // room for working it out
    // The calls the last replay drew its runs of lines in.
    std::size_t line_calls = 0;
    // The pixels the drawing in `order` wrote, taken under `ink_key` (null:
    // none), and where it left the current position; `ink_tried` is the key
    // a taking was last tried under. `ink_used`: the last replay wrote them.
    std::shared_ptr<gdi::InkLayer> ink;
    std::string ink_key, ink_tried;
    POINT ink_end{};
    bool ink_used = false;
    // The records the ink stands for: those named `ink_content`, of
    // recording `ink_recording`, as many as `ink_sizes` counts, the last
    // step as it was then.
    std::uint64_t ink_recording = 0, ink_content = 0;
    // Whether the records named `compared_content` in recording
    // `compared_in` begin as those of the recording before (see
    // same_as_before): compared once.
    std::uint64_t compared_in = 0, compared_content = 0;
    bool compared_same = false;
    // The recording whose scaled texts last took the work of the same
    // texts at the same place in the recording before.
    std::uint64_t carried_in = 0;
    LIST_SIZES ink_sizes{};
    STEP ink_last_step;
    // For a redraw of other records under the same view, fonts and drawing
    // context, painted in part (see repaint_changed): the ink's key without
    // the pens, the pens' attributes, and by step of the records it stands
    // for their hashes and the boxes of the pixels they can write (empty
    // when not known).
    std::string ink_base;
    std::vector<std::pair<HPEN, std::array<int, 4>>> ink_pens;
    std::vector<std::uint64_t> ink_hashes;
    std::vector<RECT> ink_boxes;
    // What the last replay did (see dlist_last_repaint).
    DLIST_REPAINT repaint{};
    // Kept inks of other drawings (the plan and the estimate views drawn in
    // turn), the latest first; and the views (keys without pens and
    // position) and records of the last replays, the latest first.
    std::vector<INK_ENTRY> inks_aside;
    std::vector<std::pair<std::string, std::uint64_t>> recent_views;
    // Room reused by the repaints in part.
    std::vector<MATCHED_RUN> matched;
    // The kept steps ahead by hash while matching (see match_steps): an
    // open table, its slots of earlier matchings told by their round.
    struct AHEAD_SLOT {
        std::uint64_t hash = 0;
        std::uint32_t at = 0, round = 0;
    };
    std::vector<AHEAD_SLOT> ahead;
    std::uint32_t ahead_round = 0;
    std::vector<RECT> new_boxes, unmatched_boxes;
    std::vector<std::uint32_t> area_steps, near_steps;
    // The replay before: its ink key (see kept_ink_key), the recording,
    // name and sizes of the records it drew, and how many replays in a row
    // before it drew the same (the same key and records, in one recording
    // or the next).
    std::string seen_key;
    std::uint64_t seen_recording = 0, seen_content = 0;
    LIST_SIZES seen_sizes{};
    unsigned same_replays = 0;
    // The records of the recording before, kept as they were (their room
    // reused by the next recording but one).
    std::vector<STEP> steps_before;
    std::vector<std::array<double, 4>> line_ends_before;
    std::vector<LINE_FLAGS> line_flags_before;
    std::vector<FIGURE_RECORD> figures_before;
    std::vector<SCALED_TEXT_RECORD> scaled_before;
    std::vector<char> texts_before;
    // The records of the recording before that one (a drawing recorded in
    // turn with another finds its own there), the scaled texts with their
    // work.
    std::vector<STEP> steps_before2;
    std::vector<std::array<double, 4>> line_ends_before2;
    std::vector<LINE_FLAGS> line_flags_before2;
    std::vector<SCALED_TEXT_RECORD> scaled_before2;
    std::vector<char> texts_before2;
    std::vector<SCALED_TEXT_WORK> works_before2;
    // Its figures too, with the labels' work, and the recording whose
    // labels last took the work of the same labels there.
    std::vector<FIGURE_RECORD> figures_before2;
    std::vector<LABEL_WORK> label_works_before2;
    std::uint64_t labels_carried_in = 0;
    // The pens the list's records draw with, and whether every record is
    // one whose drawing a kept ink stands for (see kept_ink_key), worked
    // out for the records named `pens_of`.
    std::vector<HPEN> pens;
    bool plain = false;
    std::uint64_t pens_of = 0;
    // The steps' hashes one after the other, for the records named
    // `hashes_of` (0: none noted): noted in the same pass as the pens, read
    // by a repaint in part (see match_steps).
    std::vector<std::uint64_t> step_hashes;
    std::uint64_t hashes_of = 0;
    // The work the replays did for the recording before, so that a stretch
    // of it given again (its place kept with it) takes its records' work
    // along.
    std::vector<SCALED_TEXT_WORK> works_before;
    std::vector<LABEL_WORK> label_works_before;
    std::vector<POINT> line_pixels_before;
    std::vector<STEP_PIXELS> step_pixels_before;
    // Where the runs were cut in this recording: the record number and the
    // sizes of the list's vectors then (see places_at).
    std::vector<std::pair<std::size_t, LIST_SIZES>> cut_marks;
    // A recording that gives the stretches of one of the two recordings
    // before at the places they had there, with records recorded anew
    // between them where that room held as many of its own, is written over
    // that room rather than copied out of it (see write_over): `over_room`
    // (0: not so) is the room; the list's records up to `over_at` lie there
    // (those recorded anew written over the room's own), and the list's
    // vectors hold the records recorded anew since, placed as if they were
    // the list's first. `over_same`: every record written over the room
    // was the one the room held there.
    int over_room = 0;
    LIST_SIZES over_at{};
    bool over_same = false;
    // The room written over in this recording (0: none) and how many of its
    // first steps no longer hold its own records: a stretch placed there
    // is not taken from it, and the room is let go with the next recording.
    int spoilt_room = 0;
    std::size_t spoilt_steps = 0;
    // The room written over whose records were moved to stand where the
    // list takes them (0: none, see move_room_tail): of the places noted
    // there, those before step `moved_at` are where they were, those from
    // `moved_from` on moved by `moved_by` (mod 2^N, their record numbers by
    // `moved_nodes`), those between gone. `steps_moved` counts the steps
    // moved in this recording.
    int moved_room = 0;
    std::size_t moved_at = 0;
    LIST_SIZES moved_from{}, moved_by{};
    std::uint32_t moved_nodes = 0;
    std::size_t steps_moved = 0;
};

DLIST_STATE& state()
{
    static DLIST_STATE s;
    return s;
}

// Trades the kept ink in use with `e`.
void swap_ink(DLIST_STATE& s, INK_ENTRY& e)
{
    std::swap(s.ink, e.ink);
    std::swap(s.ink_key, e.key);
    std::swap(s.ink_base, e.base);
    std::swap(s.ink_end, e.end);
    std::swap(s.ink_recording, e.recording);
    std::swap(s.ink_content, e.content);
    std::swap(s.ink_sizes, e.sizes);
    std::swap(s.ink_last_step, e.last_step);
    std::swap(s.ink_pens, e.pens);
    std::swap(s.ink_hashes, e.hashes);
    std::swap(s.ink_boxes, e.boxes);
}

// How many kept inks are put aside at most (each as large as the view).
constexpr std::size_t INKS_ASIDE = 2;
// How many of the last replays' views are remembered.
constexpr std::size_t RECENT_VIEWS = 3;

// The replays' work of this recording, all of it as never worked out.
void forget_replay_work(DLIST_STATE& s)
{
    s.works.clear();
    s.label_works.clear();
    s.line_pixels.clear();
    s.step_pixels.clear();
}

HPEN current_pen(HDC hdc) { return hdc ? reinterpret_cast<HPEN>(GetCurrentObject(hdc, OBJ_PEN)) : nullptr; }

COLORREF pen_colour(HPEN pen)
{
    LOGPEN lp{};
    if (pen && GetObjectA(pen, sizeof lp, &lp))
        return lp.lopnColor;
    return RGB(0, 0, 0);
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

void flush_pending();
void settle_pending();
void close_pending();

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

// Adds a step and counts its record; a record left out (no memory) leaves
// the list as it was: the replay lacks it until the next full redraw.
template <typename ADD>
void append(ADD&& add)
{
    close_pending();
    const LIST_SIZES was = list_sizes();
    try {
        add(state());
        ++state().count;
        changed(state());
    } catch (const std::bad_alloc&) {
        drop_partial(was);
    }
}

bool extends_room_run(HPEN pen);
void copy_out_of_room();

void append_line(HPEN pen, const PNT2D& p, const PNT2D& q)
{
    // A line that grows a run lying in a room is recorded as the list's
    // vectors hold it whole.
    if (extends_room_run(pen))
        copy_out_of_room();
    append([&](DLIST_STATE& s) {
        const auto line = static_cast<std::uint32_t>(s.line_ends.size());
        s.line_ends.push_back({p.x, p.y, q.x, q.y});
        if (p.flag || q.flag)
            s.line_flags.push_back(LINE_FLAGS{line, p.flag, q.flag});
        if (!s.cut && !s.steps.empty() && s.steps.back().lines && s.steps.back().lines < RUN_LINES &&
            s.steps.back().pen == pen) {
            ++s.steps.back().lines;
        } else {
            s.steps.push_back(STEP{DLIST_LINE, s.count, 1, line, pen, EXTENT::of(p), run_seed(pen)});
        }
        s.steps.back().hash = line_in(s.steps.back().hash, s.line_ends.back());
        s.steps.back().extent.add(p);
        s.steps.back().extent.add(q);
        s.cut = false;
    });
}

// Keeps a text (with its NUL) in the list's texts: where and how long.
std::pair<std::uint32_t, std::uint32_t> keep_text(const char* text)
{
    std::vector<char>& texts = state().texts;
    const auto at = static_cast<std::uint32_t>(texts.size());
    const std::size_t n = std::strlen(text);
    texts.insert(texts.end(), text, text + n + 1);
    return {at, static_cast<std::uint32_t>(n)};
}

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

std::uint64_t figure_hash(const FIGURE& f, std::string_view text)
{
    std::uint64_t h = hash_in(std::uint64_t{0x464947}, static_cast<std::uint64_t>(static_cast<std::uint32_t>(f.kind)));
    h = hash_in(h, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(f.pen)));
    h = hash_in(h, static_cast<std::uint64_t>(f.colour));
    h = hash_in(h, static_cast<std::uint64_t>(static_cast<std::uint32_t>(f.style)));
    h = hash_in(h, static_cast<std::uint64_t>(static_cast<std::uint32_t>(f.centred)));
    h = hash_in(h, static_cast<std::uint64_t>(static_cast<std::uint32_t>(f.angle)));
    for (double v : {f.height, f.p.x, f.p.y, f.q.x, f.q.y, f.c.x, f.c.y})
        h = hash_in(h, v);
    return hash_in(h, text);
}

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

std::uint64_t scaled_hash(const SCALED_TEXT_RECORD& r, std::string_view text)
{
    return figure_hash(scaled_figure(r), text);
}

void append_figure(const FIGURE& f, const char* text)
{
    append([&](DLIST_STATE& s) {
        const auto index = static_cast<std::uint32_t>(s.figures.size());
        FIGURE_RECORD& r = s.figures.emplace_back();
        r.figure = f;
        if (text)
            std::tie(r.text_at, r.text_size) = keep_text(text);
        s.steps.push_back(STEP{f.kind, s.count, 0, index, f.pen, figure_extent(f),
                               figure_hash(f, text ? std::string_view(text) : std::string_view())});
    });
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

POINT pixel(double x, double y)
{
    std::int32_t sx = 0, sy = 0;
    worldtoscreen(x, y, sx, sy);
    return POINT{sx, sy};
}

void pixel_run(HDC hdc, int x1, int y1, int x2, int y2)
{
    MoveToEx(hdc, x1, y1, nullptr);
    LineTo(hdc, x2, y2);
}

void replay_point(HDC hdc, const FIGURE& n)
{
    POINT p = pixel(n.p.x, n.p.y);
    if (n.style == 1) {
        // A five-pixel cross.
        pixel_run(hdc, p.x - 2, p.y, p.x + 3, p.y);
        pixel_run(hdc, p.x, p.y - 2, p.x, p.y + 3);
        return;
    }
    draw_dot(hdc, n.p.x, n.p.y);
    // Arms from 2 to 4 pixels right, left, below and above.
    pixel_run(hdc, p.x + 2, p.y, p.x + 5, p.y);
    pixel_run(hdc, p.x - 2, p.y, p.x - 5, p.y);
    pixel_run(hdc, p.x, p.y + 2, p.x, p.y + 5);
    pixel_run(hdc, p.x, p.y - 2, p.x, p.y - 5);
}

void replay_line(HDC hdc, const FIGURE& n)
{
    if (n.style == 1) {
        draw_dottedworldline(hdc, n.p, n.q, rgb_tocolorindex(pen_colour(n.pen)));
    } else if (n.style == -1) {
        draw_dottedworldline(hdc, n.p, n.q, program_settings().colors.screen);
    } else {
        world_moveto(hdc, n.p.x, n.p.y);
        world_lineto(hdc, n.q.x, n.q.y);
    }
}

void replay_arc(HDC hdc, const FIGURE& n)
{
    double radius = std::hypot(n.p.x - n.c.x, n.p.y - n.c.y);
    draw_arc(hdc, n.c.x, n.c.y, radius, vector_angle(n.c, n.p), vector_angle(n.c, n.q));
}

void replay_text(HDC hdc, const FIGURE& n)
{
    COLORREF old_colour = SetTextColor(hdc, n.colour);
    if (n.style >= 6 && n.style <= 11) {
        static constexpr int kinds[] = {3, 3, 3, 0, 1, 2};
        if (view_hooks().draw_objectlabel)
            view_hooks().draw_objectlabel(hdc, n.text.data(), n.p.x, n.p.y, kinds[n.style - 6], n.style);
    } else if (n.style >= 12 && n.style <= 20) {
        draw_labeltext(hdc, n.text.data(), n.p.x, n.p.y, n.style);
    } else {
        static constexpr UINT aligns[] = {TA_BOTTOM | TA_LEFT,     TA_TOP | TA_CENTER,    TA_BASELINE | TA_CENTER,
                                          TA_TOP | TA_LEFT,        TA_BOTTOM | TA_CENTER, TA_TOP | TA_LEFT};
        int code = std::clamp<int>(n.style, 0, 5);
        bool label = code == 1 || code == 4 || code == 5;
        HGDIOBJ old_font = nullptr;
        if (label && label_font())
            old_font = SelectObject(hdc, label_font());
        UINT old_align = SetTextAlign(hdc, aligns[code]);
        draw_worldtext(hdc, n.text.data(), n.p.x, n.p.y, code);
        SetTextAlign(hdc, old_align);
        if (old_font)
            SelectObject(hdc, old_font);
    }
    SetTextColor(hdc, old_colour);
}

// The font of a scaled text under the active window and settings.
HFONT scaledtext_font(const FIGURE& n)
{
    const DLIST_TEXT_CELL cell = dlist_scaledtext_cell(n.height, n.centred, program_settings().max_lettersize);
    LOGFONTA lf;
    init_logfont(lf);
    lf.lfHeight = cell.height;
    lf.lfWidth = cell.width;
    lf.lfEscapement = lf.lfOrientation = n.angle;
    return state().fonts.font(lf);
}

// The world point a scaled text is written from in the font selected.
PNT2D scaledtext_anchor(HDC hdc, const FIGURE& n)
{
    return dlist_scaledtext_origin(hdc, n.p, n.text.data(), static_cast<int>(n.text.size()), n.angle,
                                   n.centred ? 4 : 6);
}

// The DC state every scaled text is written in; the state before is put
// back by restore().
struct SCALED_TEXT_MODES {
    HDC hdc;
    HGDIOBJ font;
    int rop, bk;
    UINT align;
    COLORREF colour;
    SCALED_TEXT_MODES(HDC dc, COLORREF text_colour)
        : hdc(dc), font(GetCurrentObject(dc, OBJ_FONT)), rop(SetROP2(dc, R2_COPYPEN)),
          bk(SetBkMode(dc, TRANSPARENT)), align(SetTextAlign(dc, TA_LEFT | TA_BOTTOM)),
          colour(SetTextColor(dc, text_colour))
    {
    }
    void restore() const
    {
        SetTextColor(hdc, colour);
        SetTextAlign(hdc, align);
        SetBkMode(hdc, bk);
        SetROP2(hdc, rop);
        SelectObject(hdc, font);
    }
};

void replay_scaledtext(HDC hdc, const FIGURE& n)
{
    HFONT font = scaledtext_font(n);
    HGDIOBJ old_font = SelectObject(hdc, font);
    SCALED_TEXT_MODES modes(hdc, n.colour);
    modes.font = old_font;
    PNT2D at = scaledtext_anchor(hdc, n);
    POINT p = pixel(at.x, at.y);
    TextOutA(hdc, p.x, p.y, n.text.data(), static_cast<int>(n.text.size()));
    modes.restore();
}

}  // namespace

void dlist_record(int on)
{
    if (on) {
        // The new list is mostly as long as the old one: it is written over
        // the old one's room (already in memory) rather than grown anew.
        DLIST_STATE& s = state();
        flush_pending();
        s.count = 0;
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
    }
    state().recording = on != 0;
}

int dlist_recording() { return state().recording ? 1 : 0; }

void dlist_add_point(HDC hdc, const PNT2D& point, int style)
{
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
    if (!state().recording || !text || !*text)
        return;
    FIGURE f;
    f.kind = DLIST_TEXT;
    f.colour = hdc ? GetTextColor(hdc) : RGB(0, 0, 0);
    f.style = code;
    f.p = point;
    append_figure(f, text);
}

void dlist_add_scaledtext(HDC hdc, const PNT2D& anchor, const char* text, double height, int angle, int centred)
{
    if (!state().recording || !text || !*text)
        return;
    const COLORREF colour = hdc ? GetTextColor(hdc) : RGB(0, 0, 0);
    append([&](DLIST_STATE& s) {
        const auto index = static_cast<std::uint32_t>(s.scaled.size());
        SCALED_TEXT_RECORD& r = s.scaled.emplace_back();
        r.p = anchor;
        r.height = height;
        r.colour = colour;
        r.angle = angle;
        r.centred = centred;
        std::tie(r.text_at, r.text_size) = keep_text(text);
        s.steps.push_back(STEP{DLIST_SCALEDTEXT, s.count, 0, index, nullptr, EXTENT{}, scaled_hash(r, text)});
    });
}

DLIST_TEXT_CELL dlist_scaledtext_cell(double height, int centred, int max_lettersize)
{
    const VIEW_WINDOW& v = view_window();
    const PROGRAM_SETTINGS& s = program_settings();
    const double ww = std::fabs(v.world.xmax - v.world.xmin);
    const double h = ww == 0.0 ? 0.0 : (v.area.right - v.area.left) / ww * height;
    DLIST_TEXT_CELL cell;
    if (centred) {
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

PNT2D dlist_scaledtext_origin(HDC hdc, const PNT2D& anchor, const char* text, int length, int angle, int align)
{
    const int row = align / 3, column = align % 3;
    if (row == 2 && column == 0)
        return anchor;
    SIZE ext{0, 0};
    GetTextExtentPoint32A(hdc, text, length, &ext);
    double tw = 0, th = 0;
    convert_toworld(ext.cx, tw);
    convert_toworld(ext.cy, th);
    const double degrees = angle * 0.1;
    PNT2D mid = anchor;
    if (row < 2)
        pnt_at_bearing(mid, anchor, row == 0 ? th : th / 2.0, normalize_angle(degrees + 270.0));
    PNT2D at = mid;
    if (column > 0)
        pnt_at_bearing(at, mid, column == 2 ? tw : tw / 2.0, opposite_angle(normalize_angle(degrees)));
    return at;
}

void dlist_add_node(const DLIST_NODE& node)
{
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
    append_figure(f, node.kind == DLIST_TEXT ? node.text.c_str() : nullptr);
}

void dlist_add_solid_line(HPEN pen, const PNT2D& p, const PNT2D& q)
{
    if (state().recording)
        append_line(pen, p, q);
}

void dlist_cut_run()
{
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

// A copied stretch: the list's vectors for its records alone, each step's
// record number and place in its vectors counted from the stretch's start
// (how many it holds of each is in the handle's head too).
struct DLIST_SEGMENT_DATA {
    std::vector<STEP> steps;
    std::vector<std::array<double, 4>> line_ends;
    std::vector<LINE_FLAGS> line_flags;
    std::vector<FIGURE_RECORD> figures;
    std::vector<SCALED_TEXT_RECORD> scaled;
    std::vector<char> texts;
};

namespace {

// Room for `n` more entries, grown by at least half (appending stretch
// after stretch stays linear).
template <typename T>
void reserve_more(std::vector<T>& v, std::size_t n)
{
    if (v.capacity() - v.size() < n)
        v.reserve(std::max(v.size() + n, v.capacity() + v.capacity() / 2));
}

// Notes where a stretch's records lie in this recording.
void place_stretch(DLIST_SEGMENT_HEAD& h, const STRETCH_PLACE& place)
{
    h.placed_in = state().recordings;
    h.place = place;
}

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

bool same_bits(const void* a, const void* b, std::size_t n);
bool same_step(const STEP& a, const STEP& b);
bool same_figure(const FIGURE_RECORD& a, const FIGURE_RECORD& b);
bool same_scaled(const SCALED_TEXT_RECORD& a, const SCALED_TEXT_RECORD& b);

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
        reserve_more(r.steps, to.steps - std::min(to.steps, r.steps.size()));
        reserve_more(r.line_ends, to.lines - std::min(to.lines, r.line_ends.size()));
        reserve_more(r.line_flags, to.flags - std::min(to.flags, r.line_flags.size()));
        reserve_more(r.figures, to.figures - std::min(to.figures, r.figures.size()));
        reserve_more(r.scaled, to.scaled - std::min(to.scaled, r.scaled.size()));
        reserve_more(r.texts, to.texts - std::min(to.texts, r.texts.size()));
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

}  // namespace

DLIST_SEGMENT dlist_copy_segment(std::size_t first, std::size_t last)
{
    flush_pending();
    DLIST_SEGMENT out;
    const DLIST_STATE& s = state();
    last = std::min<std::size_t>(last, s.count);
    if (first >= last)
        return out;
    auto d = std::make_shared<DLIST_SEGMENT_DATA>();
    // The last step starting at or before the first record.
    auto it = std::upper_bound(s.steps.begin(), s.steps.end(), first,
                               [](std::size_t n, const STEP& step) { return n < step.node; });
    auto copy_text = [&](std::uint32_t& at, std::uint32_t size) {
        const auto from = s.texts.begin() + at;
        at = static_cast<std::uint32_t>(d->texts.size());
        d->texts.insert(d->texts.end(), from, from + size + 1);
    };
    // The copy's room taken at once, as large as it comes out: a stretch
    // copied first (after opening a project, every section's) is made in
    // new memory.
    {
        std::size_t steps = 0, lines = 0, figures = 0, scaled = 0, texts = 0;
        std::uint32_t line0 = 0, line_end = 0;
        for (auto k = it - 1; k != s.steps.end() && k->node < last; ++k) {
            ++steps;
            if (k->lines) {
                const std::size_t from = std::max<std::size_t>(first, k->node) - k->node;
                const std::size_t to = std::min<std::size_t>(last, k->node + k->lines) - k->node;
                if (!lines)
                    line0 = static_cast<std::uint32_t>(k->first + from);
                lines += to - from;
                line_end = static_cast<std::uint32_t>(k->first + to);
            } else if (k->kind == DLIST_SCALEDTEXT) {
                ++scaled;
                texts += s.scaled[k->first].text_size + 1;
            } else {
                ++figures;
                const FIGURE_RECORD& r = s.figures[k->first];
                if (r.text_size || r.figure.kind == DLIST_TEXT)
                    texts += r.text_size + 1;
            }
        }
        const auto flags_from = std::lower_bound(s.line_flags.begin(), s.line_flags.end(), line0,
                                                 [](const LINE_FLAGS& l, std::uint32_t n) { return l.line < n; });
        const auto flags_to = std::lower_bound(flags_from, s.line_flags.end(), line_end,
                                               [](const LINE_FLAGS& l, std::uint32_t n) { return l.line < n; });
        d->steps.reserve(steps);
        d->line_ends.reserve(lines);
        d->line_flags.reserve(std::min(lines, static_cast<std::size_t>(flags_to - flags_from)));
        d->figures.reserve(figures);
        d->scaled.reserve(scaled);
        d->texts.reserve(texts);
    }
    STRETCH_PLACE place;
    place.step = static_cast<std::uint32_t>(it - 1 - s.steps.begin());
    bool lines_seen = false, figures_seen = false, scaled_seen = false;
    for (auto k = it - 1; k != s.steps.end() && k->node < last; ++k) {
        STEP step = *k;
        if (step.lines && !lines_seen) {
            place.line = static_cast<std::uint32_t>(step.first + std::max<std::size_t>(first, step.node) - step.node);
            lines_seen = true;
        } else if (!step.lines && step.kind == DLIST_SCALEDTEXT && !scaled_seen) {
            place.scaled = step.first;
            scaled_seen = true;
        } else if (!step.lines && step.kind != DLIST_SCALEDTEXT && !figures_seen) {
            place.figure = step.first;
            figures_seen = true;
        }
        if (step.lines) {
            // Of a run, the lines within the stretch: a run of their own,
            // its extent worked out as recording them makes it.
            const std::size_t from = std::max<std::size_t>(first, step.node) - step.node;
            const std::size_t to = std::min<std::size_t>(last, step.node + step.lines) - step.node;
            step.node = static_cast<std::uint32_t>(step.node + from - first);
            step.lines = static_cast<std::uint32_t>(to - from);
            const auto line0 = static_cast<std::uint32_t>(step.first + from);
            const auto into = static_cast<std::uint32_t>(d->line_ends.size());
            step.first = into;
            step.hash = run_seed(step.pen);
            for (std::size_t i = 0; i < step.lines; ++i) {
                const std::array<double, 4>& e = s.line_ends[line0 + i];
                const PNT2D p{e[0], e[1], 0}, q{e[2], e[3], 0};
                if (i == 0)
                    step.extent = EXTENT::of(p);
                step.extent.add(p);
                step.extent.add(q);
                step.hash = line_in(step.hash, e);
                d->line_ends.push_back(e);
            }
            for (auto f = std::lower_bound(s.line_flags.begin(), s.line_flags.end(), line0,
                                           [](const LINE_FLAGS& l, std::uint32_t n) { return l.line < n; });
                 f != s.line_flags.end() && f->line < line0 + step.lines; ++f)
                d->line_flags.push_back(LINE_FLAGS{f->line - line0 + into, f->p, f->q});
        } else if (step.kind == DLIST_SCALEDTEXT) {
            SCALED_TEXT_RECORD r = s.scaled[step.first];
            copy_text(r.text_at, r.text_size);
            step.first = static_cast<std::uint32_t>(d->scaled.size());
            d->scaled.push_back(r);
            step.node = static_cast<std::uint32_t>(step.node - first);
        } else {
            FIGURE_RECORD r = s.figures[step.first];
            if (r.text_size || r.figure.kind == DLIST_TEXT)
                copy_text(r.text_at, r.text_size);
            step.first = static_cast<std::uint32_t>(d->figures.size());
            d->figures.push_back(r);
            step.node = static_cast<std::uint32_t>(step.node - first);
        }
        d->steps.push_back(step);
    }
    place.node = static_cast<std::uint32_t>(first);
    place.appended = lies_as_copied(s, *d, place);
    DLIST_SEGMENT_HEAD& h = out.head_;
    h.count = static_cast<std::uint32_t>(last - first);
    h.steps = static_cast<std::uint32_t>(d->steps.size());
    h.lines = static_cast<std::uint32_t>(d->line_ends.size());
    h.flags = static_cast<std::uint32_t>(d->line_flags.size());
    h.figures = static_cast<std::uint32_t>(d->figures.size());
    h.scaled = static_cast<std::uint32_t>(d->scaled.size());
    h.texts = static_cast<std::uint32_t>(d->texts.size());
    h.last_lines = d->steps.empty() ? 0 : d->steps.back().lines;
    place_stretch(h, place);
    out.data_ = std::move(d);
    return out;
}

void dlist_append_segment(const DLIST_SEGMENT& segment)
{
    if (!state().recording || segment.empty())
        return;
    DLIST_SEGMENT_HEAD& h = segment.head_;
    DLIST_STATE& s = state();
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
        s.line_ends.insert(s.line_ends.end(), d.line_ends.begin(), d.line_ends.end());
        s.texts.insert(s.texts.end(), d.texts.begin(), d.texts.end());
        reserve_more(s.line_flags, d.line_flags.size());
        for (LINE_FLAGS f : d.line_flags) {
            f.line += line0;
            s.line_flags.push_back(f);
        }
        reserve_more(s.figures, d.figures.size());
        for (FIGURE_RECORD r : d.figures) {
            r.text_at += text0;
            s.figures.push_back(r);
        }
        reserve_more(s.scaled, d.scaled.size());
        for (SCALED_TEXT_RECORD r : d.scaled) {
            r.text_at += text0;
            s.scaled.push_back(r);
        }
        const auto step0 = static_cast<std::uint32_t>(s.steps.size());
        reserve_more(s.steps, d.steps.size());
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

void dlist_record_resume() { state().recording = true; }

DLIST_TAKEN dlist_stretches_taken() { return state().taken; }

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

void dlist_free()
{
    DLIST_STATE& s = state();
    s.pending = false;
    s.over_room = 0;
    s.over_at = LIST_SIZES{};
    s.spoilt_room = 0;
    s.spoilt_steps = 0;
    s.moved_room = 0;
    s.count = 0;
    s.taken = DLIST_TAKEN{};
    std::vector<std::pair<std::size_t, LIST_SIZES>>().swap(s.cut_marks);
    std::vector<STEP>().swap(s.steps);
    std::vector<std::array<double, 4>>().swap(s.line_ends);
    std::vector<LINE_FLAGS>().swap(s.line_flags);
    std::vector<FIGURE_RECORD>().swap(s.figures);
    std::vector<SCALED_TEXT_RECORD>().swap(s.scaled);
    std::vector<char>().swap(s.texts);
    std::vector<SCALED_TEXT_WORK>().swap(s.works);
    std::vector<LABEL_WORK>().swap(s.label_works);
    std::vector<POINT>().swap(s.line_pixels);
    std::vector<STEP_PIXELS>().swap(s.step_pixels);
    std::vector<SCALED_TEXT_WORK>().swap(s.works_before);
    std::vector<LABEL_WORK>().swap(s.label_works_before);
    std::vector<POINT>().swap(s.line_pixels_before);
    std::vector<STEP_PIXELS>().swap(s.step_pixels_before);
    std::vector<STEP>().swap(s.steps_before);
    std::vector<std::array<double, 4>>().swap(s.line_ends_before);
    std::vector<FIGURE_RECORD>().swap(s.figures_before);
    std::vector<SCALED_TEXT_RECORD>().swap(s.scaled_before);
    std::vector<char>().swap(s.texts_before);
    std::vector<LINE_FLAGS>().swap(s.line_flags_before);
    std::vector<STEP>().swap(s.steps_before2);
    std::vector<std::array<double, 4>>().swap(s.line_ends_before2);
    std::vector<LINE_FLAGS>().swap(s.line_flags_before2);
    std::vector<SCALED_TEXT_RECORD>().swap(s.scaled_before2);
    std::vector<char>().swap(s.texts_before2);
    std::vector<FIGURE_RECORD>().swap(s.figures_before2);
    std::vector<LABEL_WORK>().swap(s.label_works_before2);
    std::vector<SCALED_TEXT_WORK>().swap(s.works_before2);
    s.ink.reset();
    s.ink_key.clear();
    s.ink_tried.clear();
    s.ink_base.clear();
    std::vector<std::uint64_t>().swap(s.ink_hashes);
    std::vector<RECT>().swap(s.ink_boxes);
    // The repaints' room and what the last replay noted of the records.
    std::vector<MATCHED_RUN>().swap(s.matched);
    std::vector<DLIST_STATE::AHEAD_SLOT>().swap(s.ahead);
    std::vector<RECT>().swap(s.new_boxes);
    std::vector<RECT>().swap(s.unmatched_boxes);
    std::vector<std::uint32_t>().swap(s.area_steps);
    std::vector<std::uint32_t>().swap(s.near_steps);
    std::vector<std::uint64_t>().swap(s.step_hashes);
    s.hashes_of = 0;
    std::vector<HPEN>().swap(s.pens);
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

namespace {

// The one record of a step that is not a run of lines, as it is drawn.
FIGURE step_figure(const STEP& step)
{
    const DLIST_STATE& s = state();
    return step.kind == DLIST_SCALEDTEXT ? figure_of(s.scaled[step.first]) : figure_of(s.figures[step.first]);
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

}  // namespace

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

namespace {

// Draws a record with the pen already in place.
void replay_figure(HDC hdc, const FIGURE& f)
{
    switch (f.kind) {
    case DLIST_POINT: replay_point(hdc, f); break;
    case DLIST_LINE: replay_line(hdc, f); break;
    case DLIST_ARC: replay_arc(hdc, f); break;
    case DLIST_TEXT: replay_text(hdc, f); break;
    case DLIST_SCALEDTEXT: replay_scaledtext(hdc, f); break;
    default: break;
    }
}

bool draws_with_pen(std::int32_t kind) { return kind != DLIST_TEXT && kind != DLIST_SCALEDTEXT; }

}  // namespace

void dlist_replay_node(HDC hdc, const DLIST_NODE& node)
{
    if (!hdc)
        return;
    HGDIOBJ old_pen = draws_with_pen(node.kind) && node.pen ? SelectObject(hdc, node.pen) : nullptr;
    replay_figure(hdc, figure_of(node));
    if (old_pen)
        SelectObject(hdc, old_pen);
}

namespace {

// The pens of a replay: each record draws with its own pen (texts with the
// DC's own), changed only where it differs from the pen in place.
class REPLAY_PENS {
public:
    explicit REPLAY_PENS(HDC hdc) : hdc_(hdc), own_(GetCurrentObject(hdc, OBJ_PEN)), current_(own_) {}
    void use(std::int32_t kind, HPEN pen)
    {
        HGDIOBJ wanted = draws_with_pen(kind) && pen ? reinterpret_cast<HGDIOBJ>(pen) : own_;
        if (wanted == current_)
            return;
        if (SelectObject(hdc_, wanted))
            current_ = wanted;
        else if (current_ != own_ && SelectObject(hdc_, own_))
            current_ = own_;  // a pen deleted since: the DC's own
    }
    // A figure that leaves another pen selected is followed.
    void follow() { current_ = GetCurrentObject(hdc_, OBJ_PEN); }
    void restore()
    {
        if (current_ != own_)
            SelectObject(hdc_, own_);
    }

private:
    HDC hdc_;
    HGDIOBJ own_, current_;
};

// The pixels of step k's run of lines (both ends of each), converted in one
// pass unless the last replay did so under the same view.
const POINT* run_pixels(const SCREEN_MAP& map, std::size_t k)
{
    DLIST_STATE& s = state();
    const STEP& step = s.steps[k];
    POINT* out = s.line_pixels.data() + 2 * static_cast<std::size_t>(step.first);
    STEP_PIXELS& kept = s.step_pixels[k];
    if (kept.stamp == s.pixel_stamp && kept.lines == step.lines)
        return out;
    const std::array<double, 4>* ends = s.line_ends.data() + step.first;
    for (std::uint32_t i = 0; i < step.lines; ++i) {
        const std::array<double, 4>& e = ends[i];
        // A line that starts where the one before ends (an outline) shares its pixel.
        if (i > 0 && e[0] == ends[i - 1][2] && e[1] == ends[i - 1][3])
            out[2 * i] = out[2 * i - 1];
        else
            out[2 * i] = map.pixel(e[0], e[1]);
        out[2 * i + 1] = map.pixel(e[2], e[3]);
    }
    kept.stamp = s.pixel_stamp;
    kept.lines = step.lines;
    return out;
}

// Makes the kept pixels ready for a replay under `v`: room for every line,
// and those of an earlier view forgotten.
void prepare_run_pixels(const VIEW_WINDOW& v)
{
    DLIST_STATE& s = state();
    const VIEW_WINDOW& w = s.pixels_view;
    if (std::memcmp(&v.world, &w.world, sizeof v.world) != 0 || v.area.left != w.area.left ||
        v.area.top != w.area.top || v.area.right != w.area.right || v.area.bottom != w.area.bottom) {
        s.pixels_view = v;
        ++s.pixel_stamp;
    }
    s.line_pixels.resize(2 * s.line_ends.size());
    s.step_pixels.resize(s.steps.size());
}

// The runs of solid lines of steps k to last (other steps between them
// passed over here), one after the other in the list's lines and drawn with
// one pen, drawn in one call (which leaves the current position to the
// caller).
void replay_lines(HDC hdc, const SCREEN_MAP& map, std::size_t k, std::size_t last)
{
    DLIST_STATE& s = state();
    const std::uint32_t lines = s.steps[last].first + s.steps[last].lines - s.steps[k].first;
    if (s.twos.size() < lines)
        s.twos.assign(lines, 2);
    const POINT* pixels = run_pixels(map, k);
    for (std::size_t j = k + 1; j <= last; ++j)
        if (s.steps[j].lines)
            run_pixels(map, j);
    PolyPolyline(hdc, pixels, s.twos.data(), lines);
    ++s.line_calls;
}

// A scaled text, with its font and anchor worked out again only when the
// view's scale, the letter sizes or the kept fonts have changed since.
// Consecutive scaled texts: the modes they share, and the font and colour
// last put in place (changed only where a text needs others).
// Texts written from their kept ink need none of them: the modes are put
// in place only for a text whose work is done again or that is written by
// TextOutA.
struct SCALED_TEXT_RUN {
    HDC hdc;
    bool set = false;
    // The context's own font and modes, while `set`.
    HGDIOBJ own_font = nullptr;
    int own_rop = 0, own_bk = 0;
    UINT own_align = 0;
    COLORREF own_colour = 0;
    // The font and colour in place, while `set`.
    HGDIOBJ font = nullptr;
    COLORREF colour = 0;
    explicit SCALED_TEXT_RUN(HDC dc) : hdc(dc) {}
    // The modes of a scaled text in place (those replay_scaledtext sets),
    // in `text_colour`.
    void set_modes(COLORREF text_colour)
    {
        if (!set) {
            own_font = font = GetCurrentObject(hdc, OBJ_FONT);
            own_rop = SetROP2(hdc, R2_COPYPEN);
            own_bk = SetBkMode(hdc, TRANSPARENT);
            own_align = SetTextAlign(hdc, TA_LEFT | TA_BOTTOM);
            own_colour = SetTextColor(hdc, text_colour);
            set = true;
        } else if (text_colour != colour) {
            SetTextColor(hdc, text_colour);
        }
        colour = text_colour;
    }
    void restore() const
    {
        if (!set)
            return;
        SetTextColor(hdc, own_colour);
        SetTextAlign(hdc, own_align);
        SetBkMode(hdc, own_bk);
        SetROP2(hdc, own_rop);
        SelectObject(hdc, own_font);
    }
    // The context's own modes back, for other figures to draw in; the next
    // text puts the modes in place again.
    void end()
    {
        restore();
        set = false;
    }
};

// The ink of a scaled text in its font, selected in the DC with the modes
// of a scaled text.
std::shared_ptr<const gdi::TextInk> scaledtext_ink(HDC hdc, HFONT font, std::string_view text)
{
    DLIST_STATE& s = state();
    if (s.inks_made != s.fonts.generation()) {
        s.inks.clear();
        s.inks_made = s.fonts.generation();
    }
    std::string key(reinterpret_cast<const char*>(&font), sizeof font);
    key += text;
    std::shared_ptr<const gdi::TextInk>& ink = s.inks[key];
    if (!ink)
        ink = gdi_text_ink(hdc, text.data(), static_cast<int>(text.size()));
    return ink;
}

// Whether a scaled text's work was done under the active view's scale, the
// letter sizes and the kept fonts now.
bool work_current(const SCALED_TEXT_WORK& work)
{
    const VIEW_WINDOW& v = view_window();
    const PROGRAM_SETTINGS& ps = program_settings();
    return work.fonts_made == state().fonts.generation() && work.world_width == v.world.xmax - v.world.xmin &&
           work.pixel_width == v.area.right - v.area.left && work.letter_scale == ps.letter_scale &&
           work.min_lettersize == ps.min_lettersize && work.max_lettersize == ps.max_lettersize;
}

// Works out a scaled text's font, anchor, reach and ink again unless they
// were worked out under the view, letter sizes and fonts now.
void work_out_scaledtext(SCALED_TEXT_RUN& run, const SCALED_TEXT_RECORD& r, SCALED_TEXT_WORK& work)
{
    HDC hdc = run.hdc;
    if (!work_current(work)) {
        const VIEW_WINDOW& v = view_window();
        const PROGRAM_SETTINGS& ps = program_settings();
        const double world_width = v.world.xmax - v.world.xmin;
        const std::int32_t pixel_width = v.area.right - v.area.left;
        const FIGURE n = figure_of(r);
        run.set_modes(r.colour);
        // Making a font may forget the kept ones: none of them stays selected.
        SelectObject(hdc, run.own_font);
        HFONT font = scaledtext_font(n);
        SelectObject(hdc, font);
        run.font = font ? reinterpret_cast<HGDIOBJ>(font) : run.own_font;
        work.at = scaledtext_anchor(hdc, n);
        work.font = font;
        work.ink = font ? scaledtext_ink(hdc, font, n.text) : nullptr;
        LOGFONTA lf{};
        work.reach = font && GetObjectA(font, sizeof lf, &lf)
                         ? 2 * (static_cast<std::int64_t>(r.text_size) + 1) *
                               std::max<std::int64_t>(std::abs(lf.lfHeight), std::abs(lf.lfWidth))
                         : -1;
        work.world_width = world_width;
        work.pixel_width = pixel_width;
        work.letter_scale = ps.letter_scale;
        work.min_lettersize = ps.min_lettersize;
        work.max_lettersize = ps.max_lettersize;
        work.fonts_made = state().fonts.generation();
    }
}

// clip: the drawing context's clip box when texts wholly outside it are
// passed over, else null.
void replay_kept_scaledtext(SCALED_TEXT_RUN& run, const SCREEN_MAP& map, const SCALED_TEXT_RECORD& r,
                            SCALED_TEXT_WORK& work, const RECT* clip)
{
    HDC hdc = run.hdc;
    work_out_scaledtext(run, r, work);
    const POINT at = map.pixel(work.at.x, work.at.y);
    if (clip && work.reach >= 0 &&
        (at.x + work.reach < clip->left || at.x - work.reach >= clip->right || at.y + work.reach < clip->top ||
         at.y - work.reach >= clip->bottom))
        return;  // wholly outside: writing it would change no pixel
    if (work.ink) {
        gdi_text_ink_out_in(hdc, at.x, at.y, *work.ink, r.colour, TRANSPARENT);
        return;
    }
    run.set_modes(r.colour);
    HGDIOBJ font = work.font ? reinterpret_cast<HGDIOBJ>(work.font) : run.own_font;
    if (font != run.font) {
        SelectObject(hdc, font);
        run.font = font;
    }
    TextOutA(hdc, at.x, at.y, state().texts.data() + r.text_at, static_cast<int>(r.text_size));
}

// Whether figure `index` is a label a replay writes from its kept placing
// and ink (a text of code 12 to 20, on the screen).
bool kept_label(std::uint32_t index)
{
    const FIGURE_RECORD& r = state().figures[index];
    return r.figure.kind == DLIST_TEXT && r.figure.style >= 12 && r.figure.style <= 20 &&
           outdev_kind() == OUTDEV_SCREEN;
}

// A kept label's placing and ink, worked out again unless they were under
// the label font now.
LABEL_WORK& label_work(HDC hdc, const SCREEN_MAP& map, HGDIOBJ font, std::uint32_t index)
{
    DLIST_STATE& s = state();
    const FIGURE_RECORD& r = s.figures[index];
    LABEL_WORK& work = s.label_works[index];
    const char* text = s.texts.data() + r.text_at;
    const PNT2D& at = r.figure.p;
    if (work.stamp != s.label_stamp) {
        HGDIOBJ old_font = SelectObject(hdc, font);
        POINT p{};
        work.align = place_labeltext(hdc, text, at.x, at.y, r.figure.style, p);
        const POINT base = map.pixel(at.x, at.y);
        work.offset = POINT{p.x - base.x, p.y - base.y};
        const UINT old_align = SetTextAlign(hdc, work.align);
        work.ink = gdi_text_ink(hdc, text, static_cast<int>(r.text_size));
        SetTextAlign(hdc, old_align);
        SelectObject(hdc, old_font);
        work.stamp = s.label_stamp;
    }
    return work;
}

// A label (a text of code 12 to 20) as draw_labeltext writes it, from its
// kept placing and ink; false when it is not one.
bool replay_kept_label(HDC hdc, const SCREEN_MAP& map, HGDIOBJ font, std::uint32_t index)
{
    if (!kept_label(index))
        return false;
    const FIGURE_RECORD& r = state().figures[index];
    const PNT2D& at = r.figure.p;
    const LABEL_WORK& work = label_work(hdc, map, font, index);
    if (!work.ink)
        return true;  // an empty text writes nothing
    // In its colour and alignment (the ink's), the context's own left as they are.
    const POINT base = map.pixel(at.x, at.y);
    gdi_text_ink_out_in(hdc, base.x + work.offset.x, base.y + work.offset.y, *work.ink, r.figure.colour, 0);
    return true;
}

// The font labels are written in; kept labels are worked out again when
// it has changed since the last replay.
HGDIOBJ prepare_labels()
{
    DLIST_STATE& s = state();
    HGDIOBJ font = label_font() ? reinterpret_cast<HGDIOBJ>(label_font()) : GetStockObject(SYSTEM_FONT);
    LOGFONTA lf{};
    GetObjectA(font, sizeof lf, &lf);
    if (std::memcmp(&lf, &s.label_lf, sizeof lf) != 0) {
        s.label_lf = lf;
        ++s.label_stamp;
    }
    s.label_works.resize(s.figures.size());
    return font;
}

// Which steps a replay passes over: those whose extent, widened by their
// pen and the pixels a point's marker reaches, lies wholly outside the
// drawing context's clip box. A step passed over leaves the current
// position where drawing it would have left it.
class REPLAY_CULL {
public:
    REPLAY_CULL(HDC hdc, const SCREEN_MAP& map, bool on) : map_(map)
    {
        on_ = on && GetClipBox(hdc, &clip_) != 0;
        if (!on_)
            return;
        // When every bounded step lies inside the clip box, none is passed
        // over: their extents need not be converted one by one.
        const EXTENT& all = list_bounds();
        if (all.bounded()) {
            const POINT a = map_.pixel(all.xmin, all.ymin), b = map_.pixel(all.xmax, all.ymax);
            steps_inside_ = std::min(a.x, b.x) >= clip_.left && std::max(a.x, b.x) < clip_.right &&
                            std::min(a.y, b.y) >= clip_.top && std::max(a.y, b.y) < clip_.bottom;
        }
    }
    // Whether the step lies outside; then `end` is the pixel its drawing
    // would have ended at.
    bool outside(const STEP& step, const DLIST_STATE& s, POINT& end)
    {
        if (!on_ || steps_inside_ || !step.extent.bounded())
            return false;
        const bool ends_known = step.lines || step.kind == DLIST_POINT ||
                                (step.kind == DLIST_LINE && s.figures[step.first].figure.style == 0);
        if (!ends_known)
            return false;
        const POINT a = map_.pixel(step.extent.xmin, step.extent.ymin);
        const POINT b = map_.pixel(step.extent.xmax, step.extent.ymax);
        const int width = pen_width(step.pen);
        if (width < 0)
            return false;
        const std::int64_t margin = 8 + width;
        const std::int64_t left = std::min(a.x, b.x) - margin, right = std::max(a.x, b.x) + margin;
        const std::int64_t top = std::min(a.y, b.y) - margin, bottom = std::max(a.y, b.y) + margin;
        if (!(right < clip_.left || left >= clip_.right || bottom < clip_.top || top >= clip_.bottom))
            return false;
        // Where drawing it would have left the current position.
        if (step.lines) {
            const std::array<double, 4>& e = s.line_ends[step.first + step.lines - 1];
            end = map_.pixel(e[2], e[3]);  // as run_pixels() gives it
            return true;
        }
        const FIGURE_RECORD& r = s.figures[step.first];
        if (step.kind == DLIST_LINE) {
            end = map_.pixel(r.figure.q.x, r.figure.q.y);
            return true;
        }
        end = map_.pixel(r.figure.p.x, r.figure.p.y);
        end.y += r.figure.style == 1 ? 3 : -5;
        return true;
    }

    // The clip box when passing over is on, else null.
    const RECT* clip() const { return on_ ? &clip_ : nullptr; }
    // Whether no step is passed over.
    bool none_outside() const { return !on_ || steps_inside_; }

private:
    // The width of the pen, -1 when it cannot be told (a pen deleted since).
    int pen_width(HPEN pen)
    {
        if (pen == pen_)
            return width_;
        LOGPEN lp{};
        width_ = pen && GetObjectA(pen, sizeof lp, &lp) ? std::max<int>(1, lp.lopnWidth.x) : -1;
        pen_ = pen;
        return width_;
    }

    // The extent of every bounded step of the list, worked out once for
    // the records named now (a recording that comes out the same as the one
    // before keeps it).
    static const EXTENT& list_bounds()
    {
        DLIST_STATE& s = state();
        if (s.bounds_of != s.content || s.bounds_of == 0) {
            s.bounds = EXTENT{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
            for (const STEP& step : s.steps)
                if (step.extent.bounded()) {
                    s.bounds.add(PNT2D{step.extent.xmin, step.extent.ymin, 0});
                    s.bounds.add(PNT2D{step.extent.xmax, step.extent.ymax, 0});
                }
            s.bounds_of = s.content;
        }
        return s.bounds;
    }

    const SCREEN_MAP& map_;
    bool on_ = false;
    bool steps_inside_ = false;
    RECT clip_{};
    HPEN pen_ = nullptr;
    int width_ = -1;
};

bool g_replay_cull = true;

// How far a line drawn with `pen` can reach beyond the box of its end
// pixels; -1 when it cannot be told (a pen deleted since).
std::int64_t pen_reach(HPEN pen)
{
    LOGPEN lp{};
    if (!pen || !GetObjectA(pen, sizeof lp, &lp))
        return -1;
    return std::max<std::int64_t>(1, lp.lopnWidth.x) + 1;
}

// The box of a scaled text's pixels, when they are known: its work done
// under the view and fonts now and its ink written as kept.
bool scaledtext_box(const SCREEN_MAP& map, std::uint32_t t, RECT& box)
{
    const SCALED_TEXT_WORK& work = state().works[t];
    if (!work.ink || !work_current(work) || !gdi_text_ink_box(*work.ink, box))
        return false;
    const POINT at = map.pixel(work.at.x, work.at.y);
    box.left += at.x;
    box.right += at.x;
    box.top += at.y;
    box.bottom += at.y;
    return true;
}

// Whether the line from pixel a to pixel b can touch a pixel of `box`
// (right and bottom excluded) when `reach` pixels wider all round: every
// pixel a line is drawn in lies within a pixel of the segment between its
// ends, and `reach` is at least that (see pen_reach).
bool line_touches(POINT a, POINT b, std::int64_t reach, const RECT& box)
{
    const double r = static_cast<double>(reach);
    const double left = box.left - r, right = box.right - 1 + r;
    const double top = box.top - r, bottom = box.bottom - 1 + r;
    const double x0 = a.x, y0 = a.y, dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
    // The part of the segment (0 to 1 along it) within the widened box.
    double t0 = 0.0, t1 = 1.0;
    auto keep = [&](double p, double q) {
        // The side p * t <= q.
        if (p == 0.0)
            return q >= 0.0;
        const double t = q / p;
        if (p < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        return t0 <= t1;
    };
    return keep(-dx, x0 - left) && keep(dx, right - x0) && keep(-dy, y0 - top) && keep(dy, bottom - y0);
}

// Whether a line of step `step`'s run (its pixels `px`), widened by
// `reach`, can touch a pixel of `box`.
bool run_touches(const STEP& step, const POINT* px, std::int64_t reach, const RECT& box)
{
    for (std::uint32_t i = 0; i < step.lines; ++i)
        if (line_touches(px[2 * i], px[2 * i + 1], reach, box))
            return true;
    return false;
}

// Scaled texts put off at most before the lines drawn across them are.
constexpr std::size_t PUT_OFF_TEXTS = 32;

// Works out the drawing order of a replay in which no step is passed over:
// the runs of lines with one pen that follow one another in the list, with
// only scaled texts between them, are drawn in one call and the texts after
// them, where no line drawn earlier than it was touches a text's pixels.
// Written text and lines then give every pixel as drawing in the list's
// order does: the texts keep their order among themselves, the lines theirs,
// and a text and a line change places only where they share no pixel.
// Texts whose pixels are not known beforehand, and every other record, are
// drawn where they stand, with everything before them drawn first.
void make_replay_order(const SCREEN_MAP& map)
{
    DLIST_STATE& s = state();
    std::vector<REPLAY_OP>& ops = s.order;
    std::vector<PUT_OFF_TEXT>& texts = s.put_off;
    ops.clear();
    texts.clear();
    bool lines = false;
    std::uint32_t first = 0, last = 0;
    HPEN pen = nullptr, reach_pen = nullptr;
    std::int64_t reach = -1;
    auto flush = [&] {
        if (lines)
            ops.push_back(REPLAY_OP{OP_LINES, first, last});
        for (const PUT_OFF_TEXT& t : texts)
            ops.push_back(REPLAY_OP{OP_SCALEDTEXT, t.step, t.step});
        texts.clear();
        lines = false;
    };
    for (std::uint32_t k = 0; k < s.steps.size(); ++k) {
        const STEP& step = s.steps[k];
        if (step.lines) {
            const POINT* px = run_pixels(map, k);
            if (step.pen != reach_pen || k == 0) {
                reach = pen_reach(step.pen);
                reach_pen = step.pen;
            }
            bool joins = lines && reach >= 0 && step.pen == pen &&
                         step.first == s.steps[last].first + s.steps[last].lines;
            if (joins && !texts.empty()) {
                // The run's box first, then its lines one by one.
                RECT run{px[0].x, px[0].y, px[0].x, px[0].y};
                for (std::uint32_t i = 0; i < 2 * step.lines; ++i) {
                    run.left = std::min(run.left, px[i].x);
                    run.right = std::max(run.right, px[i].x);
                    run.top = std::min(run.top, px[i].y);
                    run.bottom = std::max(run.bottom, px[i].y);
                }
                for (const PUT_OFF_TEXT& t : texts) {
                    if (run.left - reach < t.box.right && run.right + reach >= t.box.left &&
                        run.top - reach < t.box.bottom && run.bottom + reach >= t.box.top &&
                        run_touches(step, px, reach, t.box)) {
                        joins = false;
                        break;
                    }
                }
            }
            if (!joins) {
                flush();
                lines = true;
                first = k;
                pen = step.pen;
            }
            last = k;
            if (reach < 0)
                flush();  // its lines' reach is not known: nothing is put off behind them
            continue;
        }
        RECT box{};
        if (step.kind == DLIST_SCALEDTEXT && lines && texts.size() < PUT_OFF_TEXTS &&
            scaledtext_box(map, step.first, box)) {
            texts.push_back(PUT_OFF_TEXT{k, box});
            continue;
        }
        flush();
        ops.push_back(REPLAY_OP{step.kind == DLIST_SCALEDTEXT ? OP_SCALEDTEXT : OP_STEP, k, k});
    }
    flush();
}

// The drawing order for a replay under `key` in which no step is passed
// over: worked out on the second replay under the same key (the first does
// the texts' work and converts the lines), used from then on; null when the
// list's order is to be walked.
const std::vector<REPLAY_OP>* replay_order(const SCREEN_MAP& map, const REPLAY_ORDER_KEY& key, bool none_outside)
{
    DLIST_STATE& s = state();
    if (!(s.order_key == key)) {
        s.order_key = key;
        s.order_made = false;
        return nullptr;
    }
    if (!none_outside)
        return nullptr;
    if (!s.order_made) {
        try {
            make_replay_order(map);
        } catch (const std::bad_alloc&) {
            s.order.clear();
            return nullptr;
        }
        s.order_made = true;
    }
    return &s.order;
}

bool g_keep_ink = true;

// Where the last run of lines ended: the current position, moved there
// before anything else draws and at the end.
struct LINE_END {
    HDC hdc;
    POINT at{0, 0};
    bool moved = false;
    explicit LINE_END(HDC dc) : hdc(dc) {}
    void ended(POINT end)
    {
        at = end;
        moved = true;
    }
    void settle()
    {
        if (moved)
            MoveToEx(hdc, at.x, at.y, nullptr);
        moved = false;
    }
};

// Draws steps one after the other as a replay draws them: scaled texts
// written in runs, a run of lines leaving the current position at its end
// (moved there before the next record that reads it, or when done), and
// the DC's pen and modes as they were once done.
struct STEP_DRAWER {
    HDC hdc;
    const SCREEN_MAP& map;
    HGDIOBJ label_font;
    const RECT* clip;
    REPLAY_PENS pens;
    SCALED_TEXT_RUN texts;
    LINE_END run_end;

    STEP_DRAWER(HDC dc, const SCREEN_MAP& m, HGDIOBJ font, const RECT* c)
        : hdc(dc), map(m), label_font(font), clip(c), pens(dc), texts(dc), run_end(dc)
    {
    }
    // Written text reads no current position and uses no pen.
    void scaled_text(const STEP& step)
    {
        DLIST_STATE& s = state();
        replay_kept_scaledtext(texts, map, s.scaled[step.first], s.works[step.first], clip);
    }
    // Steps first to last, runs of lines with one pen.
    void lines(std::uint32_t first, std::uint32_t last)
    {
        DLIST_STATE& s = state();
        texts.end();
        const STEP& step = s.steps[first];
        pens.use(step.kind, step.pen);
        replay_lines(hdc, map, first, last);
        const STEP& end = s.steps[last];
        run_end.ended(s.line_pixels[2 * (static_cast<std::size_t>(end.first) + end.lines) - 1]);
    }
    void figure(const STEP& step)
    {
        texts.end();
        run_end.settle();
        pens.use(step.kind, step.pen);
        if (step.kind != DLIST_TEXT || !replay_kept_label(hdc, map, label_font, step.first))
            replay_figure(hdc, step_figure(step));
        pens.follow();
    }
    void finish()
    {
        texts.end();
        run_end.settle();
        pens.restore();
    }
};

// Draws the list in a worked-out order; as the list's order draws it, with
// the current position left where that leaves it and the DC's pen and modes
// as they were.
void replay_in_order(HDC hdc, const SCREEN_MAP& map, const std::vector<REPLAY_OP>& order, HGDIOBJ label_font_now,
                     const RECT* clip)
{
    DLIST_STATE& s = state();
    STEP_DRAWER draw(hdc, map, label_font_now, clip);
    for (const REPLAY_OP& op : order) {
        if (op.kind == OP_SCALEDTEXT)
            draw.scaled_text(s.steps[op.first]);
        else if (op.kind == OP_LINES)
            draw.lines(op.first, op.last);
        else
            draw.figure(s.steps[op.first]);
    }
    draw.finish();
}

// The list's pens and whether a kept ink can stand for its drawing: its
// records are solid lines, points, arcs, scaled texts and labels (codes 12
// to 20), whose drawing depends on nothing but the list, the view, the
// fonts and the drawing context (no hooks, no settings read as it draws).
void note_list_pens()
{
    DLIST_STATE& s = state();
    if (s.pens_of == s.content && s.pens_of != 0)
        return;
    s.pens.clear();
    s.plain = true;
    HPEN last = nullptr;
    std::uint64_t* hashes = nullptr;
    try {
        s.step_hashes.resize(s.steps.size());
        hashes = s.step_hashes.data();
    } catch (const std::bad_alloc&) {
        s.step_hashes.clear();
    }
    s.hashes_of = 0;
    for (const STEP& step : s.steps) {
        if (hashes)
            *hashes++ = step.hash;
        if (step.lines) {
            if (step.pen != last && std::find(s.pens.begin(), s.pens.end(), step.pen) == s.pens.end())
                s.pens.push_back(step.pen);
            last = step.pen;
        } else if (step.kind != DLIST_SCALEDTEXT) {
            const FIGURE& f = s.figures[step.first].figure;
            const bool label = f.kind == DLIST_TEXT && f.style >= 12 && f.style <= 20;
            const bool with_pen = f.kind == DLIST_POINT || f.kind == DLIST_ARC;
            s.plain = s.plain && (label || with_pen);
            if (with_pen && std::find(s.pens.begin(), s.pens.end(), f.pen) == s.pens.end())
                s.pens.push_back(f.pen);
        }
    }
    s.pens_of = s.content;
    if (hashes)
        s.hashes_of = s.content;
}

// The steps' hashes one after the other, as note_list_pens notes them (here
// when it has not for the records now).
const std::vector<std::uint64_t>& list_step_hashes()
{
    DLIST_STATE& s = state();
    if (s.hashes_of == 0 || s.hashes_of != s.content || s.step_hashes.size() != s.steps.size()) {
        s.step_hashes.resize(s.steps.size());
        for (std::size_t k = 0; k < s.steps.size(); ++k)
            s.step_hashes[k] = s.steps[k].hash;
        s.hashes_of = s.content;
    }
    return s.step_hashes;
}

// Everything a replay in order under `key` depends on beyond the list's
// records: the view, the fonts and text sizes, the label font, the output
// device, the attributes of the list's pens and the drawing context's whole
// drawing state. Empty when no kept ink can stand for the drawing.
// `base_size`, when given, is set to the length of the key's part that
// leaves the pens and the current position out (the pens' attributes are
// checked one by one where a drawing is repainted in part, see
// repaint_changed).
std::string kept_ink_key(HDC hdc, const REPLAY_ORDER_KEY& key, std::size_t* base_size = nullptr)
{
    DLIST_STATE& s = state();
    note_list_pens();
    if (!s.plain || outdev_kind() != OUTDEV_SCREEN)
        return {};
    // The current position is read by none of the records: it goes last,
    // out of the part a repaint in part compares (which leaves the position
    // where a whole drawing from the position now leaves it).
    std::string dc = gdi_dc_drawing_key(hdc, false);
    if (dc.empty())
        return {};
    std::string out;
    auto add = [&](const void* bytes, std::size_t n) { out.append(static_cast<const char*>(bytes), n); };
    const VIEW_WINDOW& v = view_window();
    add(&v.world.xmax, sizeof v.world.xmax);
    add(&v.world.ymax, sizeof v.world.ymax);
    add(&v.world.xmin, sizeof v.world.xmin);
    add(&v.world.ymin, sizeof v.world.ymin);
    add(&v.area.left, sizeof v.area.left);
    add(&v.area.top, sizeof v.area.top);
    add(&v.area.right, sizeof v.area.right);
    add(&v.area.bottom, sizeof v.area.bottom);
    add(&key.fonts, sizeof key.fonts);
    add(&key.engine, sizeof key.engine);
    add(&key.letter_scale, sizeof key.letter_scale);
    add(&key.min_lettersize, sizeof key.min_lettersize);
    add(&key.max_lettersize, sizeof key.max_lettersize);
    add(&s.label_stamp, sizeof s.label_stamp);
    out += dc;
    if (base_size)
        *base_size = out.size();
    for (HPEN pen : s.pens) {
        LOGPEN lp{};
        const int known = pen && GetObjectA(pen, sizeof lp, &lp) ? 1 : 0;
        add(&pen, sizeof pen);
        add(&known, sizeof known);
        add(&lp.lopnStyle, sizeof lp.lopnStyle);
        add(&lp.lopnWidth.x, sizeof lp.lopnWidth.x);
        add(&lp.lopnColor, sizeof lp.lopnColor);
    }
    POINT at{};
    GetCurrentPositionEx(hdc, &at);
    add(&at.x, sizeof at.x);
    add(&at.y, sizeof at.y);
    return out;
}

bool same_bits(const void* a, const void* b, std::size_t n) { return std::memcmp(a, b, n) == 0; }

bool same_point(const PNT2D& a, const PNT2D& b)
{
    return same_bits(&a.x, &b.x, sizeof a.x) && same_bits(&a.y, &b.y, sizeof a.y) && a.flag == b.flag;
}

bool same_step(const STEP& a, const STEP& b)
{
    return a.kind == b.kind && a.node == b.node && a.lines == b.lines && a.first == b.first && a.pen == b.pen &&
           same_bits(&a.extent.xmin, &b.extent.xmin, sizeof a.extent.xmin) &&
           same_bits(&a.extent.ymin, &b.extent.ymin, sizeof a.extent.ymin) &&
           same_bits(&a.extent.xmax, &b.extent.xmax, sizeof a.extent.xmax) &&
           same_bits(&a.extent.ymax, &b.extent.ymax, sizeof a.extent.ymax);
}

// The same text of a record: where an empty one lies is never read (a
// record without text keeps the place it was given with, moved or not).
bool same_text_place(std::uint32_t at_a, std::uint32_t size_a, std::uint32_t at_b, std::uint32_t size_b)
{
    return size_a == size_b && (size_a == 0 || at_a == at_b);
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

// The scaled texts of this recording that were recorded anew (no work
// came with them) take the work done for the same text at the same place
// in one of the two recordings before, when it was done under the view and
// fonts now: a drawing recorded again with its texts unchanged (also in
// turn with another drawing) writes them without working out their fonts,
// anchors and ink again. Once a recording, before its first replay.
void carry_scaledtext_work()
{
    DLIST_STATE& s = state();
    if (s.carried_in == s.recordings)
        return;
    s.carried_in = s.recordings;
    // What work_current reads, read once.
    const VIEW_WINDOW& v = view_window();
    const PROGRAM_SETTINGS& ps = program_settings();
    const double world_width = v.world.xmax - v.world.xmin;
    const std::int32_t pixel_width = v.area.right - v.area.left;
    const std::uint64_t fonts_made = s.fonts.generation();
    auto current = [&](const SCALED_TEXT_WORK& work) {
        return work.fonts_made == fonts_made && work.world_width == world_width && work.pixel_width == pixel_width &&
               work.letter_scale == ps.letter_scale && work.min_lettersize == ps.min_lettersize &&
               work.max_lettersize == ps.max_lettersize;
    };
    // The work of the recording before the one before is let go with the
    // next recording: it is moved rather than copied.
    auto carry = [&](const std::vector<SCALED_TEXT_RECORD>& scaled, const std::vector<char>& texts,
                     std::vector<SCALED_TEXT_WORK>& works, bool move) {
        const std::size_t n = std::min({s.scaled.size(), scaled.size(), works.size(), s.works.size()});
        for (std::size_t t = 0; t < n; ++t) {
            SCALED_TEXT_WORK& work = s.works[t];
            SCALED_TEXT_WORK& was = works[t];
            if (work.fonts_made != 0 || was.fonts_made == 0)
                continue;
            const SCALED_TEXT_RECORD &a = s.scaled[t], &b = scaled[t];
            if (!same_point(a.p, b.p) || !same_bits(&a.height, &b.height, sizeof a.height) || a.angle != b.angle ||
                a.centred != b.centred || a.text_size != b.text_size ||
                b.text_at + static_cast<std::size_t>(b.text_size) > texts.size() ||
                !same_bits(s.texts.data() + a.text_at, texts.data() + b.text_at, a.text_size) || !current(was))
                continue;
            if (move)
                work = std::exchange(was, SCALED_TEXT_WORK{});
            else
                work = was;
        }
    };
    carry(s.scaled_before, s.texts_before, s.works_before, false);
    carry(s.scaled_before2, s.texts_before2, s.works_before2, true);
}

// The labels of this recording not worked out take the work done for the
// same label at the same place in the recording before the one before,
// when it was done under the label font now: a drawing recorded in turn
// with another (the plan and the estimate views) writes its labels without
// working out their placing and ink again. Once a recording, after the
// label font is known.
void carry_label_work()
{
    DLIST_STATE& s = state();
    if (s.labels_carried_in == s.recordings)
        return;
    s.labels_carried_in = s.recordings;
    const std::size_t n = std::min({s.figures.size(), s.figures_before2.size(), s.label_works_before2.size(),
                                    s.label_works.size()});
    for (std::size_t t = 0; t < n; ++t) {
        LABEL_WORK& work = s.label_works[t];
        LABEL_WORK& was = s.label_works_before2[t];
        if (work.stamp == s.label_stamp || was.stamp != s.label_stamp)
            continue;
        const FIGURE_RECORD &a = s.figures[t], &b = s.figures_before2[t];
        if (a.figure.kind != DLIST_TEXT || b.figure.kind != DLIST_TEXT || a.figure.style != b.figure.style ||
            !same_point(a.figure.p, b.figure.p) || a.text_size != b.text_size ||
            b.text_at + static_cast<std::size_t>(b.text_size) > s.texts_before2.size() ||
            !same_bits(s.texts.data() + a.text_at, s.texts_before2.data() + b.text_at, a.text_size))
            continue;
        // Let go with the next recording: moved rather than copied.
        work = std::exchange(was, LABEL_WORK{});
    }
}

// Whether the list's records are the first of those the recording before
// ended with, record for record (the list's last run of lines may be
// shorter than the one there); compared once for the records named now.
bool same_as_before()
{
    DLIST_STATE& s = state();
    if (s.compared_in == s.recordings && s.compared_content == s.content)
        return s.compared_same;
    s.compared_in = s.recordings;
    s.compared_content = s.content;
    s.compared_same = false;
    const LIST_SIZES now = list_sizes();
    if (now.steps == 0 || s.steps_before.size() < now.steps || s.line_ends_before.size() < now.lines ||
        s.figures_before.size() < now.figures || s.scaled_before.size() < now.scaled ||
        s.texts_before.size() < now.texts)
        return false;
    for (std::size_t i = 0; i + 1 < now.steps; ++i)
        if (!same_step(s.steps[i], s.steps_before[i]))
            return false;
    const STEP &last = s.steps.back(), &was = s.steps_before[now.steps - 1];
    if (last.kind != was.kind || last.node != was.node || last.first != was.first || last.pen != was.pen)
        return false;
    if (now.lines && !same_bits(s.line_ends.data(), s.line_ends_before.data(), now.lines * sizeof s.line_ends[0]))
        return false;
    if (now.texts && !same_bits(s.texts.data(), s.texts_before.data(), now.texts))
        return false;
    for (std::size_t i = 0; i < now.figures; ++i)
        if (!same_figure(s.figures[i], s.figures_before[i]))
            return false;
    for (std::size_t i = 0; i < now.scaled; ++i)
        if (!same_scaled(s.scaled[i], s.scaled_before[i]))
            return false;
    s.compared_same = true;
    return true;
}

// Whether the list holds the records the kept ink stands for: those it
// was taken for (by name), or, in the recording after, record for record
// the same. The ink then stands for this recording's records.
bool ink_records_current()
{
    DLIST_STATE& s = state();
    if (s.ink_content == s.content) {
        s.ink_recording = s.recordings;
        return true;
    }
    if (s.ink_recording + 1 != s.recordings || s.steps.empty() || !(list_sizes() == s.ink_sizes) ||
        !same_step(s.steps.back(), s.ink_last_step) || !same_as_before())
        return false;
    s.ink_recording = s.recordings;
    s.ink_content = s.content;
    return true;
}

// A replay under `ink_key` that draws no kept ink: whether it draws what
// the replays before drew, under the same key, often enough in a row for
// its ink to be taken. Taking costs about two or three drawings more (a
// second drawing and passes over every pixel): a drawing shown a few times
// between changes (a redraw after an edit, an undo and the redraws after
// it) is drawn, one that keeps coming round is taken, as a key or a
// recording unchanged for three replays in a row mostly stays so.
constexpr unsigned TAKE_AFTER_SAME = 3;

// Notes what the replay now drawn drew: its key and records.
void remember_replay(const std::string& ink_key)
{
    DLIST_STATE& s = state();
    s.seen_key = ink_key;
    s.seen_recording = s.recordings;
    s.seen_content = s.content;
    s.seen_sizes = list_sizes();
}

bool replay_comes_round(const std::string& ink_key)
{
    DLIST_STATE& s = state();
    // The same records: by name, or those the recording before ended with,
    // record for record.
    const bool again =
        !ink_key.empty() && ink_key == s.seen_key &&
        (s.seen_content == s.content ||
         (s.seen_recording + 1 == s.recordings && s.seen_content == s.content_before &&
          list_sizes() == sizes_before() && same_as_before()));
    s.same_replays = again ? s.same_replays + 1 : 0;
    remember_replay(ink_key);
    return again && s.same_replays >= TAKE_AFTER_SAME;
}

// A pen's attributes as a drawing reads them: whether it is known, its
// style, width and colour.
std::array<int, 4> pen_attributes(HPEN pen)
{
    LOGPEN lp{};
    const int known = pen && GetObjectA(pen, sizeof lp, &lp) ? 1 : 0;
    return {known, static_cast<int>(lp.lopnStyle), static_cast<int>(lp.lopnWidth.x), static_cast<int>(lp.lopnColor)};
}

// A box of pixels from its first and last pixels (taken in), widened by
// `margin` all round, held within the int32 range.
RECT pixel_box(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom, std::int64_t margin)
{
    auto held = [](std::int64_t v) {
        return static_cast<LONG>(std::clamp<std::int64_t>(v, INT32_MIN / 2, INT32_MAX / 2));
    };
    return RECT{held(left - margin), held(top - margin), held(right + margin + 1), held(bottom + margin + 1)};
}

bool box_empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

bool boxes_meet(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The box of every pixel step k can write under the view now (right and
// bottom excluded; empty when it writes none); false when it cannot be
// told. Its texts' work is done as a replay does it.
bool step_box(HDC hdc, const SCREEN_MAP& map, std::size_t k, HGDIOBJ label_font, RECT& box)
{
    DLIST_STATE& s = state();
    const STEP& step = s.steps[k];
    if (step.lines) {
        const std::int64_t reach = pen_reach(step.pen);
        if (reach < 0)
            return false;
        const POINT* px = run_pixels(map, k);
        std::int64_t left = px[0].x, right = px[0].x, top = px[0].y, bottom = px[0].y;
        for (std::uint32_t i = 1; i < 2 * step.lines; ++i) {
            left = std::min<std::int64_t>(left, px[i].x);
            right = std::max<std::int64_t>(right, px[i].x);
            top = std::min<std::int64_t>(top, px[i].y);
            bottom = std::max<std::int64_t>(bottom, px[i].y);
        }
        box = pixel_box(left, top, right, bottom, reach);
        return true;
    }
    if (step.kind == DLIST_SCALEDTEXT) {
        SCALED_TEXT_RUN run(hdc);
        work_out_scaledtext(run, s.scaled[step.first], s.works[step.first]);
        run.restore();
        if (scaledtext_box(map, step.first, box))
            return true;
        const SCALED_TEXT_WORK& work = s.works[step.first];
        if (work.reach < 0)
            return false;
        const POINT at = map.pixel(work.at.x, work.at.y);
        box = pixel_box(at.x, at.y, at.x, at.y, work.reach);
        return true;
    }
    const FIGURE& f = s.figures[step.first].figure;
    if (f.kind == DLIST_TEXT) {
        if (!kept_label(step.first))
            return false;
        const LABEL_WORK& work = label_work(hdc, map, label_font, step.first);
        if (!work.ink) {
            box = RECT{0, 0, 0, 0};  // writes nothing
            return true;
        }
        RECT ink{};
        if (!gdi_text_ink_box(*work.ink, ink))
            return false;
        const POINT base = map.pixel(f.p.x, f.p.y);
        const std::int64_t x = static_cast<std::int64_t>(base.x) + work.offset.x;
        const std::int64_t y = static_cast<std::int64_t>(base.y) + work.offset.y;
        box = pixel_box(x + ink.left, y + ink.top, x + ink.right - 1, y + ink.bottom - 1, 0);
        return true;
    }
    const std::int64_t reach = pen_reach(step.pen);
    if (reach < 0)
        return false;
    if (f.kind == DLIST_POINT) {
        // Its marker reaches five pixels from its own.
        const POINT p = map.pixel(f.p.x, f.p.y);
        box = pixel_box(p.x, p.y, p.x, p.y, 5 + reach);
        return true;
    }
    if (f.kind == DLIST_ARC && step.extent.bounded()) {
        // Within its whole circle's box, a pixel's rounding more.
        const POINT a = map.pixel(step.extent.xmin, step.extent.ymin);
        const POINT b = map.pixel(step.extent.xmax, step.extent.ymax);
        box = pixel_box(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y), reach + 2);
        return true;
    }
    return false;
}

// The kept ink let go, with its key and what a repaint in part reads of it.
void drop_kept_ink(DLIST_STATE& s)
{
    s.ink.reset();
    s.ink_key.clear();
    s.ink_base.clear();
    s.ink_hashes.clear();
    s.ink_boxes.clear();
}

// Notes, for a kept ink just taken for the list's records, what a repaint
// in part needs of them: its key without the pens, the pens' attributes,
// and each step's hash and box (none when a record was left out of the
// recording or a box cannot be told).
void note_ink_steps(HDC hdc, const SCREEN_MAP& map, HGDIOBJ label_font, const std::string& ink_key,
                    std::size_t base_size)
{
    DLIST_STATE& s = state();
    s.ink_hashes.clear();
    s.ink_boxes.clear();
    s.ink_base.clear();
    s.ink_pens.clear();
    if (!s.ink || s.dropped || ink_key.size() < base_size)
        return;
    try {
        s.ink_boxes.resize(s.steps.size());
        for (std::size_t k = 0; k < s.steps.size(); ++k)
            if (!step_box(hdc, map, k, label_font, s.ink_boxes[k])) {
                s.ink_boxes.clear();
                return;
            }
        s.ink_hashes = list_step_hashes();
        s.ink_base.assign(ink_key, 0, base_size);
        for (HPEN pen : s.pens)
            s.ink_pens.emplace_back(pen, pen_attributes(pen));
    } catch (const std::bad_alloc&) {
        s.ink_hashes.clear();
        s.ink_boxes.clear();
        s.ink_base.clear();
    }
}

// How far ahead a match of the steps looks for steps alike again after
// steps that differ, and how many steps alike in a row it takes for that.
constexpr std::size_t MATCH_AHEAD = 4096, MATCH_ALIKE = 4;
// The slots of the table of steps ahead: twice as many, a power of two.
constexpr std::size_t AHEAD_SLOTS = 8192;
static_assert(AHEAD_SLOTS >= 2 * MATCH_AHEAD && (AHEAD_SLOTS & (AHEAD_SLOTS - 1)) == 0);

// Matches the list's steps with those the kept ink stands for (their
// hashes `old`), in the order of both: the steps alike at the end, and
// from the start on, after each stretch of steps that differ, the nearest
// place where both go on alike (MATCH_ALIKE steps in a row, or to the end)
// within MATCH_AHEAD steps. Sets `matched` to the runs of steps matched,
// in the order of both. False when more than `most` steps (of both sides
// together) are left unmatched.
bool match_steps(const std::vector<std::uint64_t>& old, std::size_t most)
{
    DLIST_STATE& s = state();
    const std::uint64_t* now = list_step_hashes().data();
    const std::size_t n = old.size(), m = s.steps.size();
    s.matched.clear();
    auto match = [&](std::size_t i, std::size_t k, std::size_t count) {
        if (count)
            s.matched.push_back(MATCHED_RUN{static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(k),
                                            static_cast<std::uint32_t>(count)});
    };
    std::size_t tail = 0;
    while (tail < n && tail < m && old[n - 1 - tail] == now[m - 1 - tail])
        ++tail;
    const std::size_t old_end = n - tail, new_end = m - tail;
    std::size_t i = 0, k = 0, left = 0;
    auto alike_from = [&](std::size_t a, std::size_t b) {
        for (std::size_t d = 0; d < MATCH_ALIKE; ++d) {
            if (a + d == old_end || b + d == new_end)
                return true;
            if (old[a + d] != now[b + d])
                return false;
        }
        return true;
    };
    while (i < old_end && k < new_end) {
        if (old[i] == now[k]) {
            std::size_t alike = 1;
            while (i + alike < old_end && k + alike < new_end && old[i + alike] == now[k + alike])
                ++alike;
            match(i, k, alike);
            i += alike;
            k += alike;
            continue;
        }
        // The place nearest to (i, k) where both go on alike, looked for
        // within a few steps first: a place found less than `window` steps
        // on (both sides together) is the nearest within MATCH_AHEAD too,
        // as every nearer one lies within the window on both sides.
        std::size_t best_a = old_end, best_b = new_end, best = SIZE_MAX;
        for (std::size_t window = std::min<std::size_t>(64, MATCH_AHEAD);; window = std::min(4 * window, MATCH_AHEAD)) {
            // The kept steps ahead by hash (the nearest of each).
            if (++s.ahead_round == 0) {
                s.ahead.assign(AHEAD_SLOTS, DLIST_STATE::AHEAD_SLOT{});
                s.ahead_round = 1;
            }
            s.ahead.resize(AHEAD_SLOTS);
            const std::uint32_t round = s.ahead_round;
            auto slot_of = [&](std::uint64_t h) {
                std::size_t at = static_cast<std::size_t>((h * 0x9E3779B97F4A7C15ull) >> 51);  // AHEAD_SLOTS = 2^13
                while (s.ahead[at].round == round && s.ahead[at].hash != h)
                    at = (at + 1) & (AHEAD_SLOTS - 1);
                return at;
            };
            const std::size_t old_last = std::min(old_end, i + window), new_last = std::min(new_end, k + window);
            for (std::size_t a = old_last; a-- > i;)
                s.ahead[slot_of(old[a])] = DLIST_STATE::AHEAD_SLOT{old[a], static_cast<std::uint32_t>(a - i), round};
            best_a = old_end;
            best_b = new_end;
            best = SIZE_MAX;
            for (std::size_t b = k; b < new_last && b - k < best; ++b) {
                const DLIST_STATE::AHEAD_SLOT& found = s.ahead[slot_of(now[b])];
                if (found.round != round)
                    continue;
                const std::size_t a = i + found.at;
                if ((a - i) + (b - k) < best && alike_from(a, b)) {
                    best = (a - i) + (b - k);
                    best_a = a;
                    best_b = b;
                }
            }
            if (best < window || window == MATCH_AHEAD || (old_last == old_end && new_last == new_end))
                break;
        }
        left += (best_a - i) + (best_b - k);
        if (left > most)
            return false;
        i = best_a;
        k = best_b;
    }
    left += (old_end - i) + (new_end - k);
    match(old_end, new_end, tail);
    return left <= most;
}

// Draws steps `steps` of the list (in the list's order) as a replay draws
// them, their texts passed over where wholly outside `clip`; the current
// position is left where the last of them leaves it and the DC's pen and
// modes as they were.
void replay_steps(HDC hdc, const SCREEN_MAP& map, const std::vector<std::uint32_t>& steps, HGDIOBJ label_font,
                  const RECT* clip)
{
    DLIST_STATE& s = state();
    STEP_DRAWER draw(hdc, map, label_font, clip);
    for (std::uint32_t k : steps) {
        const STEP& step = s.steps[k];
        if (step.kind == DLIST_SCALEDTEXT && !step.lines)
            draw.scaled_text(step);
        else if (step.lines)
            draw.lines(k, k);
        else
            draw.figure(step);
    }
    draw.finish();
}

// The areas drawn again by a repaint in part, at most this many (more are
// taken as the one box around them all); a repaint whose areas cover more
// than a third of the view draws everything.
constexpr std::size_t REPAINT_AREAS = 12;

// A replay of records that differ from those the kept ink stands for,
// under the same view, fonts and drawing context (`ink_key` the key now,
// its first `base_size` bytes without the pens): when the steps that
// differ (on either side) can touch only a few small areas, and the steps
// common to both keep their order, the kept ink is written outside those
// areas, and inside them every step that can touch them is drawn in the
// list's order, its drawing limited to the area. Every pixel outside is
// written last by the same common step as a whole drawing writes it, or
// by none; every pixel inside is drawn as a whole drawing draws it. The
// ink is then taken again inside the areas: it stands for the records now.
// Nothing is drawn when that is not tried (no kept ink under the same view,
// fonts and context) or cannot be done.
enum REPAINT_TRY { REPAINT_NONE, REPAINT_FAILED, REPAINT_DONE };
REPAINT_TRY repaint_changed(HDC hdc, const SCREEN_MAP& map, const std::string& ink_key, std::size_t base_size,
                     HGDIOBJ label_font)
{
    DLIST_STATE& s = state();
    if (!s.ink || s.dropped || s.ink_base.empty() || s.ink_hashes.size() != s.ink_boxes.size() ||
        s.ink_base.size() != base_size || ink_key.compare(0, base_size, s.ink_base) != 0 ||
        s.steps.size() > static_cast<std::size_t>(INT32_MAX))
        return REPAINT_NONE;
    // The pens of both drawings draw alike.
    for (HPEN pen : s.pens)
        for (const auto& [was, attributes] : s.ink_pens)
            if (was == pen && attributes != pen_attributes(pen))
                return REPAINT_FAILED;
    RECT view{};
    if (GetClipBox(hdc, &view) == 0 || box_empty(view))
        return REPAINT_FAILED;
    const long long view_pixels = static_cast<long long>(view.right - view.left) * (view.bottom - view.top);
    std::vector<RECT> areas;
    long long area_pixels = 0;
    bool in_place = false;
    try {
        // Steps that differ beyond a sixteenth of both lists draw everything.
        if (!match_steps(s.ink_hashes, std::max<std::size_t>(256, (s.ink_hashes.size() + s.steps.size()) / 16)))
            return REPAINT_FAILED;
        auto add_area = [&](RECT b) {
            b.left = std::max(b.left, view.left);
            b.top = std::max(b.top, view.top);
            b.right = std::min(b.right, view.right);
            b.bottom = std::min(b.bottom, view.bottom);
            if (box_empty(b))
                return true;
            // Areas that meet are taken as one.
            for (std::size_t i = 0; i < areas.size();) {
                if (boxes_meet(areas[i], b)) {
                    b = RECT{std::min(b.left, areas[i].left), std::min(b.top, areas[i].top),
                             std::max(b.right, areas[i].right), std::max(b.bottom, areas[i].bottom)};
                    areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(i));
                    i = 0;
                } else {
                    ++i;
                }
            }
            areas.push_back(b);
            area_pixels = 0;
            for (const RECT& a : areas)
                area_pixels += static_cast<long long>(a.right - a.left) * (a.bottom - a.top);
            return 3 * area_pixels <= view_pixels;
        };
        // The kept steps left unmatched, then the list's.
        std::size_t i = 0;
        auto old_unmatched_to = [&](std::size_t end) {
            for (; i < end; ++i)
                if (!add_area(s.ink_boxes[i]))
                    return false;
            return true;
        };
        for (const MATCHED_RUN& run : s.matched) {
            if (!old_unmatched_to(run.old_at))
                return REPAINT_FAILED;
            i = static_cast<std::size_t>(run.old_at) + run.count;
        }
        if (!old_unmatched_to(s.ink_hashes.size()))
            return REPAINT_FAILED;
        // The boxes of the list's unmatched steps, in their order (a matched
        // step's box is the kept one).
        s.unmatched_boxes.clear();
        std::size_t k = 0;
        auto new_unmatched_to = [&](std::size_t end) {
            for (; k < end; ++k) {
                RECT box{};
                if (!step_box(hdc, map, k, label_font, box) || !add_area(box))
                    return false;
                s.unmatched_boxes.push_back(box);
            }
            return true;
        };
        for (const MATCHED_RUN& run : s.matched) {
            if (!new_unmatched_to(run.new_at))
                return REPAINT_FAILED;
            k = static_cast<std::size_t>(run.new_at) + run.count;
        }
        if (!new_unmatched_to(s.steps.size()))
            return REPAINT_FAILED;
        // Room for the boxes of the list's steps: the kept boxes themselves
        // when every matched step keeps its place, else a copy.
        in_place = s.steps.size() == s.ink_boxes.size() &&
                   std::all_of(s.matched.begin(), s.matched.end(),
                               [](const MATCHED_RUN& run) { return run.old_at == run.new_at; });
        if (!in_place)
            s.new_boxes.resize(s.steps.size());
        // Room for the steps near the areas (see below), kept as long as the
        // longest list.
        if (s.near_steps.size() < s.steps.size())
            s.near_steps.resize(s.steps.size());
    } catch (const std::bad_alloc&) {
        return REPAINT_FAILED;
    }
    if (areas.size() > REPAINT_AREAS) {
        RECT all = areas.front();
        for (const RECT& a : areas)
            all = RECT{std::min(all.left, a.left), std::min(all.top, a.top), std::max(all.right, a.right),
                       std::max(all.bottom, a.bottom)};
        areas.assign(1, all);
    }
    area_pixels = 0;
    for (const RECT& a : areas)
        area_pixels += static_cast<long long>(a.right - a.left) * (a.bottom - a.top);
    if (3 * area_pixels > view_pixels)
        return REPAINT_FAILED;
    if (!gdi_put_ink_layer_outside(hdc, *s.ink, areas))
        return REPAINT_FAILED;
    // From the last step that puts the current position where it ends on,
    // the steps that can read or move the position: drawn in the last area
    // (or in none), they leave it where a whole drawing leaves it. Texts
    // written from their kept work (scaled texts, labels) read and move
    // none: after that step they are drawn only where they can touch the
    // area, as everywhere else.
    std::size_t tail = s.steps.size();
    while (tail > 0 && !s.steps[tail - 1].lines && s.steps[tail - 1].kind != DLIST_POINT)
        --tail;
    tail = tail > 0 ? tail - 1 : 0;
    auto to_end = [&](std::size_t k) {
        const STEP& step = s.steps[k];
        return k == tail ||
               !(step.kind == DLIST_SCALEDTEXT || (step.kind == DLIST_TEXT && kept_label(step.first)));
    };
    // The boxes of the list's steps: the matched ones' kept, the others'
    // worked out above.
    std::vector<RECT>& boxes = in_place ? s.ink_boxes : s.new_boxes;
    {
        std::size_t k = 0, u = 0;
        auto unmatched_to = [&](std::size_t end) {
            for (; k < end; ++k)
                boxes[k] = s.unmatched_boxes[u++];
        };
        for (const MATCHED_RUN& run : s.matched) {
            unmatched_to(run.new_at);
            if (!in_place)
                std::copy_n(s.ink_boxes.begin() + run.old_at, run.count, boxes.begin() + run.new_at);
            k = static_cast<std::size_t>(run.new_at) + run.count;
        }
        unmatched_to(s.steps.size());
    }
    // The steps that can touch an area: those that meet the box around the
    // areas (none without areas), in one pass over them all; the first
    // `near` of near_steps.
    std::size_t near = 0;
    if (!areas.empty()) {
        RECT around = areas.front();
        for (const RECT& a : areas)
            around = RECT{std::min(around.left, a.left), std::min(around.top, a.top), std::max(around.right, a.right),
                          std::max(around.bottom, a.bottom)};
        std::uint32_t* out = s.near_steps.data();
        for (std::size_t k = 0; k < boxes.size(); ++k) {
            out[near] = static_cast<std::uint32_t>(k);
            near += boxes_meet(boxes[k], around) ? 1 : 0;
        }
    }
    DLIST_REPAINT done{};
    done.partial = 1;
    done.areas = areas.size();
    done.area_pixels = area_pixels;
    auto count_drawn = [&] {
        done.steps_drawn += s.area_steps.size();
        for (std::uint32_t k : s.area_steps)
            done.records_drawn += std::max<std::uint32_t>(1, s.steps[k].lines);
    };
    bool sound = true;
    for (std::size_t a = 0; a < areas.size(); ++a) {
        const RECT area = areas[a];
        const bool last = a + 1 == areas.size();
        s.area_steps.clear();
        for (std::size_t j = 0; j < near; ++j) {
            const std::uint32_t k = s.near_steps[j];
            if (last && k >= tail)
                break;
            if (boxes_meet(boxes[k], area))
                s.area_steps.push_back(k);
        }
        if (last)
            for (std::size_t k = tail; k < s.steps.size(); ++k)
                if (boxes_meet(boxes[k], area) || to_end(k))
                    s.area_steps.push_back(static_cast<std::uint32_t>(k));
        count_drawn();
        auto draw = [&] { replay_steps(hdc, map, s.area_steps, label_font, &area); };
        if (sound)
            sound = gdi_retake_ink_layer_in(hdc, *s.ink, area, draw);
        else
            gdi_draw_within(hdc, area, draw);
    }
    if (areas.empty()) {
        s.area_steps.clear();
        for (std::size_t k = tail; k < s.steps.size(); ++k)
            if (to_end(k))
                s.area_steps.push_back(static_cast<std::uint32_t>(k));
        const RECT none{0, 0, 0, 0};
        gdi_draw_within(hdc, none, [&] { replay_steps(hdc, map, s.area_steps, label_font, &none); });
    }
    if (sound) {
        s.ink_key = ink_key;
        s.ink_recording = s.recordings;
        s.ink_content = s.content;
        s.ink_sizes = list_sizes();
        s.ink_last_step = s.steps.empty() ? STEP{} : s.steps.back();
        GetCurrentPositionEx(hdc, &s.ink_end);
        // The hashes matched above are those of the records now.
        s.ink_hashes.swap(s.step_hashes);
        s.hashes_of = 0;
        if (!in_place)
            s.ink_boxes.swap(s.new_boxes);
        s.ink_pens.clear();
        for (HPEN pen : s.pens)
            s.ink_pens.emplace_back(pen, pen_attributes(pen));
    } else {
        drop_kept_ink(s);
    }
    s.repaint = done;
    return REPAINT_DONE;
}

}  // namespace

void set_dlist_culling(int on) { g_replay_cull = on != 0; }
std::size_t dlist_replay_line_calls() { return state().line_calls; }
void set_dlist_kept_ink(int on)
{
    g_keep_ink = on != 0;
    if (!g_keep_ink) {
        DLIST_STATE& s = state();
        drop_kept_ink(s);
        s.ink_tried.clear();
        s.inks_aside.clear();
        s.recent_views.clear();
    }
}
int dlist_kept_ink_written() { return state().ink_used ? 1 : 0; }
DLIST_REPAINT dlist_last_repaint() { return state().repaint; }
int dlist_culling() { return g_replay_cull ? 1 : 0; }

void dlist_replay(HDC hdc)
{
    if (!hdc)
        return;
    // Replaying draws through the recording primitives: nothing may be
    // appended to the list being walked.
    flush_pending();
    DLIST_STATE& s = state();
    bool was = s.recording;
    s.recording = false;
    s.line_calls = 0;
    s.repaint = DLIST_REPAINT{};
    // Each record draws as dlist_replay_node draws it alone, its pen in
    // place and texts under the DC's own pen.
    REPLAY_PENS pens(hdc);
    const SCREEN_MAP map(view_window());
    if (!map.valid()) {
        // Every conversion reports the window: record by record.
        for (const STEP& step : s.steps) {
            if (!step.lines) {
                pens.use(step.kind, step.pen);
                replay_figure(hdc, step_figure(step));
                pens.follow();
                continue;
            }
            for (std::uint32_t i = step.first; i < step.first + step.lines; ++i) {
                FIGURE line;
                line.pen = step.pen;
                line.p = PNT2D{s.line_ends[i][0], s.line_ends[i][1], 0};
                line.q = PNT2D{s.line_ends[i][2], s.line_ends[i][3], 0};
                pens.use(DLIST_LINE, step.pen);
                replay_figure(hdc, line);
                pens.follow();
            }
        }
    } else {
        if (s.works.size() < s.scaled.size())
            s.works.resize(s.scaled.size());
        carry_scaledtext_work();
        prepare_run_pixels(view_window());
        const HGDIOBJ label_font_now = prepare_labels();
        carry_label_work();
        const PROGRAM_SETTINGS& ps = program_settings();
        const REPLAY_ORDER_KEY key{s.content,          s.pixel_stamp,     s.fonts.generation(), gdi_font_engine_serial(),
                                   ps.letter_scale,   ps.min_lettersize, ps.max_lettersize};
        // What the ordered drawing writes is kept from the replay that
        // works out the order on, and written from then on while nothing it
        // depends on has changed: the same records (in this recording or
        // the next), view, fonts and drawing context.
        std::size_t base_size = 0;
        const std::string ink_key = g_keep_ink ? kept_ink_key(hdc, key, &base_size) : std::string();
        s.ink_used = !ink_key.empty() && s.ink && ink_key == s.ink_key && ink_records_current() &&
                     gdi_put_ink_layer(hdc, *s.ink);
        // Painted in part from the kept ink in use, or from one put aside
        // under the same view (which is then in use, the other aside).
        REPAINT_TRY in_part = REPAINT_NONE;
        if (!s.ink_used && !ink_key.empty()) {
            in_part = repaint_changed(hdc, map, ink_key, base_size, label_font_now);
            for (INK_ENTRY& e : s.inks_aside) {
                if (in_part == REPAINT_DONE)
                    break;
                if (e.base.size() != base_size || ink_key.compare(0, base_size, e.base) != 0)
                    continue;
                swap_ink(s, e);
                const REPAINT_TRY aside = repaint_changed(hdc, map, ink_key, base_size, label_font_now);
                if (aside != REPAINT_DONE)
                    swap_ink(s, e);
                in_part = std::max(in_part, aside);
            }
        }
        // Whether the replay before under this view drew other records (by
        // their steps' hashes, worked out where no kept ink stands for the
        // view; 0 where not): a drawing edited under a view seen before
        // keeps ink at once, for its next change to be painted in part.
        bool edited_view = false;
        if (!ink_key.empty()) {
            const std::string_view view(ink_key.data(), base_size);
            std::uint64_t drawn = 0;
            if (!s.ink_used && in_part == REPAINT_NONE) {
                drawn = hash_in(std::uint64_t{0}, static_cast<std::uint64_t>(s.steps.size()));
                for (const STEP& step : s.steps)
                    drawn = hash_in(drawn, step.hash);
                drawn |= 1;
            }
            auto seen = std::find_if(s.recent_views.begin(), s.recent_views.end(),
                                     [&](const auto& v) { return v.first == view; });
            if (seen != s.recent_views.end()) {
                edited_view = drawn != 0 && seen->second != 0 && seen->second != drawn;
                s.recent_views.erase(seen);
            }
            s.recent_views.insert(s.recent_views.begin(), {std::string(view), drawn});
            if (s.recent_views.size() > RECENT_VIEWS)
                s.recent_views.pop_back();
        }
        if (in_part == REPAINT_DONE) {
            remember_replay(ink_key);
            pens.restore();
            s.recording = was;
            return;
        }
        // Which steps lie outside the clip: read only by a replay that
        // draws (kept ink written, whole or in part, needs none of it).
        REPLAY_CULL cull(hdc, map, g_replay_cull && !s.ink_used);
        const std::vector<REPLAY_OP>* order = nullptr;
        // A drawing under the view of the kept ink that differs too much
        // from it to be painted in part takes its ink at once: the next
        // change under this view is then painted in part.
        const bool comes_round = !s.ink_used && (replay_comes_round(ink_key) || in_part == REPAINT_FAILED ||
                                                 (in_part == REPAINT_NONE && edited_view));
        if (s.ink_used) {
            remember_replay(ink_key);
            MoveToEx(hdc, s.ink_end.x, s.ink_end.y, nullptr);
        } else {
            order = replay_order(map, key, cull.none_outside());
        }
        // Taken once for the same records and key: a drawing whose pixels
        // depend on what lies below is not tried again.
        std::string tried = ink_key;
        tried.append(reinterpret_cast<const char*>(&s.content), sizeof s.content);
        auto take = [&](const std::function<void()>& draw) {
                    s.ink_tried = tried;
            // The ink in use, when a repaint in part can start from it, is
            // put aside for its drawing.
            if (s.ink && !s.ink_base.empty()) {
                s.inks_aside.insert(s.inks_aside.begin(), INK_ENTRY{});
                swap_ink(s, s.inks_aside.front());
                if (s.inks_aside.size() > INKS_ASIDE)
                    s.inks_aside.pop_back();
            }
            s.ink.reset();
            s.ink = gdi_take_ink_layer(hdc, draw);
            s.ink_key = s.ink ? ink_key : std::string();
            s.ink_recording = s.recordings;
            s.ink_content = s.content;
            s.ink_sizes = list_sizes();
            s.ink_last_step = s.steps.empty() ? STEP{} : s.steps.back();
            GetCurrentPositionEx(hdc, &s.ink_end);
            note_ink_steps(hdc, map, label_font_now, ink_key, base_size);
            // Inks of another size (the view's was changed) are let go.
            if (s.ink)
                std::erase_if(s.inks_aside, [&](const INK_ENTRY& e) {
                    return !e.ink || gdi_ink_layer_pixels(*e.ink) != gdi_ink_layer_pixels(*s.ink);
                });
        };
        if (order) {
            auto draw = [&] { replay_in_order(hdc, map, *order, label_font_now, cull.clip()); };
            if (comes_round && tried != s.ink_tried)
                take(draw);
            else
                draw();
        }
        // The list's own order, passing over what lies outside the clip.
        auto walk = [&] {
            REPLAY_PENS walk_pens(hdc);
            LINE_END run_end(hdc);
            for (std::size_t k = 0; k < s.steps.size(); ++k) {
                const STEP& step = s.steps[k];
                if (cull.outside(step, s, run_end.at)) {
                    run_end.moved = true;
                    continue;
                }
                if (step.lines) {
                    walk_pens.use(step.kind, step.pen);
                    // The runs that follow with the same pen, none passed over,
                    // go in the same call.
                    std::size_t last = k;
                    POINT passed{};
                    while (last + 1 < s.steps.size()) {
                        const STEP& next = s.steps[last + 1];
                        if (!next.lines || next.pen != step.pen ||
                            next.first != s.steps[last].first + s.steps[last].lines || cull.outside(next, s, passed))
                            break;
                        ++last;
                    }
                    replay_lines(hdc, map, k, last);
                    k = last;
                    const STEP& end = s.steps[last];
                    run_end.ended(s.line_pixels[2 * (static_cast<std::size_t>(end.first) + end.lines) - 1]);
                    continue;  // drawing lines leaves the pen in place
                }
                run_end.settle();
                if (step.kind == DLIST_SCALEDTEXT) {
                    // Consecutive scaled texts share the modes they are written
                    // in. Writing text uses no pen: the one in place stays.
                    SCALED_TEXT_RUN run(hdc);
                    for (;; ++k) {
                        const std::uint32_t t = s.steps[k].first;
                        replay_kept_scaledtext(run, map, s.scaled[t], s.works[t], cull.clip());
                        if (k + 1 == s.steps.size() || s.steps[k + 1].kind != DLIST_SCALEDTEXT)
                            break;
                    }
                    run.restore();
                    continue;
                }
                walk_pens.use(step.kind, step.pen);
                if (step.kind != DLIST_TEXT || !replay_kept_label(hdc, map, label_font_now, step.first))
                    replay_figure(hdc, step_figure(step));
                walk_pens.follow();
            }
            run_end.settle();
            walk_pens.restore();
        };
        if (!s.ink_used && !order) {
            if (comes_round && tried != s.ink_tried) {
                // A drawing of the same records as the replays before (a
                // redraw that changed nothing): its ink is kept.
                take(walk);
            } else {
                walk();
            }
        }
    }
    pens.restore();
    s.recording = was;
}
