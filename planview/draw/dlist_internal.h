#pragma once
// What the files of the display list share (dlist.h is the list as its
// users see it): the records as they are kept, steps and their hashing, the
// list's one state, and the functions one file calls in another. The files,
// by step:
//   dlist_record.cpp  records and recording, reading them back;
//   dlist_copy.cpp    stretches copied out to be kept (on the helpers, or
//                     behind the program's thread), and their rooms;
//   dlist_kept.cpp    stretches kept given again in a later recording, and
//                     the rooms of the recordings before they are taken from;
//   dlist_replay.cpp  the replay, and the work it keeps for the next one
//                     (and the work of texts written as they are recorded,
//                     kept for the first);
//   dlist_order.cpp   runs' pixels, and the order a replay draws in;
//   dlist_ink.cpp     kept ink and the repaint in part, and the table of
//                     the texts' inks (dlist_inks.h);
//   dlist_match.cpp   step matching for the repaint in part.
// Everything here is the list's own: no other part of the program includes
// this header.
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "planview/draw/dlist.h"
#include "planview/draw/dlist_inks.h"
#include "planview/draw/keptfont.h"
#include "planview/draw/viewmap.h"
#include "platform/gdi.h"
#include "platform/gdi/inklayer.h"
#include "platform/gdi/textink.h"

namespace dlist {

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

// What a scaled text's font and anchor depend on beyond its record: the
// view's scale along either axis, the letter size settings and the kept
// fonts. Each met is given a number of its own (see text_work_under).
struct TEXT_WORK_UNDER {
    double world_width = 0.0, world_height = 0.0;
    std::int32_t pixel_width = 0, pixel_height = 0;
    double letter_scale = 0.0;
    int min_lettersize = 0, max_lettersize = 0;
    std::uint64_t fonts_made = 0;
    bool same(const TEXT_WORK_UNDER& o) const
    {
        return fonts_made == o.fonts_made && world_width == o.world_width && world_height == o.world_height &&
               pixel_width == o.pixel_width && pixel_height == o.pixel_height && letter_scale == o.letter_scale &&
               min_lettersize == o.min_lettersize && max_lettersize == o.max_lettersize;
    }
};

// The view, letter sizes and kept fonts as text_work_under read them, bit
// for bit, with the number it gave (0: none kept): while they read the
// same, it gives that number again.
struct TEXT_WORK_READ {
    VIEW_WINDOW view{};
    double letter_scale = 0.0;
    int min_lettersize = 0, max_lettersize = 0;
    std::uint64_t fonts_made = 0;
    std::uint64_t under = 0;
    bool same(const VIEW_WINDOW& v, double scale, int least, int most, std::uint64_t fonts) const
    {
        static_assert(sizeof(VIEW_WINDOW) == 4 * sizeof(double) + 4 * sizeof(std::int32_t));
        return under != 0 && std::memcmp(&view, &v, sizeof v) == 0 &&
               std::bit_cast<std::uint64_t>(letter_scale) == std::bit_cast<std::uint64_t>(scale) &&
               min_lettersize == least && max_lettersize == most && fonts_made == fonts;
    }
};

// A scaled text's font and anchor as the last replay worked them out, with
// the number of what they depend on (a list of tens of thousands of texts
// keeps one number a text, not the conditions themselves).
struct SCALED_TEXT_WORK {
    std::uint64_t under = 0;  // 0: never worked out
    HFONT font = nullptr;
    PNT2D at{};
    // How far from its anchor the text can reach, in pixels: its characters
    // and one more, each at most twice the font's height or width wide, in
    // any direction.
    std::int64_t reach = 0;
    // The text's ink in its font, written without selecting the font (null:
    // written by TextOutA). The list's ink table holds it while the kept
    // fonts the work was done under are kept: it is read only while the
    // work is current.
    const gdi::TextInk* ink = nullptr;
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

// Room for `n` more entries in a vector the list appends to. A vector
// found full is moved to one of at least twice its room.
// Vectors of the list moved to more room (dlist_rooms_grown).
inline std::size_t g_rooms_grown = 0;

template <typename T>
void grow_room(std::vector<T>& v, std::size_t n)
{
    ++g_rooms_grown;
    std::vector<T> bigger;
    bigger.reserve(std::max({v.size() + n, 2 * v.capacity(), std::size_t{4096} / sizeof(T) + 1}));
    bigger.insert(bigger.end(), std::make_move_iterator(v.begin()), std::make_move_iterator(v.end()));
    v.swap(bigger);
}

template <typename T>
void room_for(std::vector<T>& v, std::size_t n = 1)
{
    if (v.capacity() - v.size() < n)
        grow_room(v, n);
}

// A vector of the replays' work resized to `n` entries; where it outgrows
// its room, it moves as grow_room moves it.
template <typename T>
void resize_room(std::vector<T>& v, std::size_t n)
{
    if (v.capacity() < n)
        grow_room(v, n - v.size());
    v.resize(n);
}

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
inline std::uint64_t hash_in(std::uint64_t h, std::uint64_t v)
{
    v *= 0x9E3779B97F4A7C15ull;
    v ^= v >> 29;
    h = (h ^ v) * 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 32);
}

inline std::uint64_t hash_in(std::uint64_t h, double d)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    return hash_in(h, bits);
}

inline std::uint64_t hash_in(std::uint64_t h, std::string_view text)
{
    h = hash_in(h, static_cast<std::uint64_t>(text.size()));
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t v = 0;
        std::memcpy(&v, text.data() + i, 8);
        h = hash_in(h, v);
    }
    if (i < text.size()) {
        // The last bytes as one word, the first lowest (as copied on a
        // little-endian machine), put together without going through memory:
        // from 4 on as the first 4 and the last 4 (the bytes both hold the
        // same in either), fewer one by one.
        const char* tail = text.data() + i;
        const std::size_t n = text.size() - i;
        std::uint64_t v = 0;
        if (std::endian::native == std::endian::little && n >= 4) {
            std::uint32_t first = 0, last = 0;
            std::memcpy(&first, tail, 4);
            std::memcpy(&last, tail + n - 4, 4);
            v = std::uint64_t{first} | std::uint64_t{last} << (8 * (n - 4));
        } else {
            for (std::size_t j = 0; j < n; ++j)
                v |= static_cast<std::uint64_t>(static_cast<unsigned char>(tail[j])) << (8 * j);
        }
        h = hash_in(h, v);
    }
    return h;
}

inline std::uint64_t run_seed(HPEN pen)
{
    return hash_in(std::uint64_t{0x52554E}, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(pen)));
}

// Several words taken in at once: each mixed on its own by a multiplier of
// its place, their mixes summed and the sum taken in as one word. The
// mixes wait on nothing but their words: a run's hash waits on one step
// for each line it takes in, not on one for each end's coordinate.
// (Written out word by word, each with its multiplier as a constant: a
// loop over them is not unrolled by the compiler, and a line's hash would
// pay for it in every line recorded.)
template <std::size_t I>
inline std::uint64_t word_mix(std::uint64_t word)
{
    std::uint64_t v = word * (0x9E3779B97F4A7C15ull * (2 * I + 1));
    v ^= v >> 31;
    v *= 0xD6E8FEB86659FD93ull;
    return v ^ (v >> 32);
}

template <std::size_t N, std::size_t... I>
inline std::uint64_t words_mixed(const std::array<std::uint64_t, N>& words, std::index_sequence<I...>)
{
    return (std::uint64_t{0} + ... + word_mix<I>(words[I]));
}

template <std::size_t N>
inline std::uint64_t hash_words(std::uint64_t h, const std::array<std::uint64_t, N>& words)
{
    return hash_in(h, words_mixed(words, std::make_index_sequence<N>{}));
}

// A line's ends taken in as one word: each end's two coordinates, each
// offset by a constant of its own, multiplied into 128 bits, the product's
// halves folded and the two ends' folds summed (the mix of 16-byte blocks
// in XXH3). Two multiplications a line where mixing each word on its own
// takes eight: a run's hash is taken in for every line recorded. (A fold
// loses its other coordinate only where one coordinate is its constant:
// each is a NaN whose payload no arithmetic makes.)
inline std::uint64_t product_folded(std::uint64_t a, std::uint64_t b)
{
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

inline std::uint64_t line_in(std::uint64_t h, const std::array<double, 4>& e)
{
    std::array<std::uint64_t, 4> words;
    std::memcpy(words.data(), e.data(), sizeof words);
    return hash_in(h, product_folded(words[0] ^ 0x7FFF2A7452E6B438ull, words[1] ^ 0x7FFA6A3A6513270Eull) +
                          product_folded(words[2] ^ 0xFFFD23F01A8B2F33ull, words[3] ^ 0xFFF5D9DC1818E811ull));
}

// A run of lines' pixels as the last replay worked them out: valid while
// the view window, the pixel area and the run are as they were then. A
// stamp is the low half of the list's pixel stamp then (a list of many
// steps keeps one a step, fresh memory for each new list): the stamps are
// forgotten when the high half changes (see prepare_run_pixels).
struct STEP_PIXELS {
    std::uint32_t stamp = 0;  // 0: never worked out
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

// A step of a replay's drawing order (see dlist_order.cpp): steps `first`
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
    // How many of each the recording was told it would hold
    // (dlist_room_for), its room made for them; none while not told.
    LIST_SIZES told{};
    // The scaled texts' work, one for each of `scaled` from the first replay
    // of a recording on.
    std::vector<SCALED_TEXT_WORK> works;
    // The work of the scaled texts written as they were recorded (see
    // dlist_write_scaledtext), by text, in recording `written_in`; given to
    // `works` when the recording ends, unless a stretch was given in it
    // (`written_spoilt`) or a record taken back: each text then still
    // stands where it was written.
    std::vector<SCALED_TEXT_WORK> written_works;
    std::uint64_t written_in = 0, written_spoilt = 0;
    // The conditions scaled texts were last worked out under, the latest
    // first, with their numbers; the numbers given so far.
    std::vector<std::pair<TEXT_WORK_UNDER, std::uint64_t>> text_work_unders;
    std::uint64_t text_work_unders_given = 0;
    // What was read for the conditions met last (the first of those), when
    // they equal themselves (no NaN among them).
    TEXT_WORK_READ text_work_read;
    KEPT_FONTS fonts{64};
    // The scaled texts' inks by font and text, shared by the texts alike;
    // made under the kept fonts of generation `inks_made`.
    INK_TABLE inks;
    std::uint64_t inks_made = 0;
    // The labels' placing and ink (by figure), valid while `label_stamp` is
    // what it was when they were worked out; it changes with the label font.
    std::vector<LABEL_WORK> label_works;
    LOGFONTA label_lf{};
    std::uint64_t label_stamp = 1;
    // The labels' inks by alignment and text, shared by the labels alike;
    // made under label stamp `label_inks_stamp`, kept fonts of generation
    // `label_inks_made` and font engine `label_inks_engine`.
    INK_TABLE label_inks;
    std::uint64_t label_inks_stamp = 0, label_inks_made = 0, label_inks_engine = 0;
    // The pixels of the runs' lines (both ends of each, by line), kept from
    // one replay to the next under an unchanged view: `pixel_stamp` changes
    // with the view (a new recording starts with none worked out).
    std::vector<POINT> line_pixels;
    std::vector<STEP_PIXELS> step_pixels;  // by step
    std::uint64_t pixel_stamp = 1;
    // The high half of the pixel stamp the runs' stamps were given under.
    std::uint64_t pixel_stamps_high = 0;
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
    // The scaled texts the last replay worked out.
    std::size_t texts_worked = 0;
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

inline DLIST_STATE& state()
{
    static DLIST_STATE s;
    return s;
}

extern bool g_keep_ink;

// How a repaint in part went (see repaint_changed).
enum REPAINT_TRY { REPAINT_NONE, REPAINT_FAILED, REPAINT_DONE };

// dlist_record.cpp: the list's sizes and changes, records as drawn, and
// records compared field by field.
FIGURE figure_of(const DLIST_NODE& n);
void forget_replay_work(DLIST_STATE& s);
void changed(DLIST_STATE& s);
LIST_SIZES held_sizes(const DLIST_STATE& s);
LIST_SIZES plus(const LIST_SIZES& a, const LIST_SIZES& b);
LIST_SIZES list_sizes();
LIST_SIZES sizes_before();
std::uint32_t records_of(const std::vector<STEP>& steps);
void drop_partial(LIST_SIZES was);
std::string_view text_of(std::uint32_t at, std::uint32_t size);
FIGURE figure_of(const FIGURE_RECORD& r);
FIGURE figure_of(const SCALED_TEXT_RECORD& r);
// A figure's step hash, its text taken in after its fields.
std::uint64_t figure_hash(const FIGURE& f, std::string_view text);
FIGURE step_figure(const STEP& step);
// Bit for bit (a NaN the same as itself, 0 not as -0). Inline: the checks
// of a text written as it is recorded compare a few fields for each text.
inline bool same_bits(const void* a, const void* b, std::size_t n) { return std::memcmp(a, b, n) == 0; }
inline bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }
inline bool same_point(const PNT2D& a, const PNT2D& b) { return same_bits(a.x, b.x) && same_bits(a.y, b.y) && a.flag == b.flag; }
bool same_step(const STEP& a, const STEP& b);
bool same_figure(const FIGURE_RECORD& a, const FIGURE_RECORD& b);
bool same_scaled(const SCALED_TEXT_RECORD& a, const SCALED_TEXT_RECORD& b);
// Records a scaled text as dlist_add_scaledtext does: the index of its
// record in `scaled`, SCALED_NOT_ADDED where none was added (not
// recording, no text, no memory).
inline constexpr std::size_t SCALED_NOT_ADDED = SIZE_MAX;
std::size_t add_scaledtext(HDC hdc, const PNT2D& anchor, const char* text, std::size_t length, double height,
                           int angle, int rule);

// dlist_copy.cpp: the stretches being copied behind the program's thread
// (dlist_copy_segments_behind) read the list's records: whatever writes
// them (or lets them go) ends the copying first.
inline std::atomic<bool> g_copies_behind{false};
void end_copies_behind();
inline void settle_copies_behind()
{
    if (g_copies_behind.load(std::memory_order_acquire))
        end_copies_behind();
}

// dlist_kept.cpp: where a stretch's records lie in this recording noted
// (place_stretch), and whether a stretch just copied lies in the list's own
// steps as copied (lies_as_copied, see there).
void place_stretch(DLIST_SEGMENT_HEAD& h, const STRETCH_PLACE& place);
bool lies_as_copied(const DLIST_STATE& s, const DLIST_SEGMENT_DATA& d, STRETCH_PLACE& place);
// dlist_kept.cpp: the stretches given while pending and the room written
// over, made whole (see there).
void close_pending();
void copy_out_of_room();
bool extends_room_run(HPEN pen);
void flush_pending();
void settle_pending();

// dlist_replay.cpp: the pieces of a replay a repaint in part draws with;
// the work of the texts written as they were recorded given to the list's
// texts at the recording's end.
bool kept_label(std::uint32_t index);
void take_written_work();
bool step_box(HDC hdc, const SCREEN_MAP& map, std::size_t k, HGDIOBJ label_font, RECT& box);
void replay_steps(HDC hdc, const SCREEN_MAP& map, const std::vector<std::uint32_t>& steps, HGDIOBJ label_font,
                  const RECT* clip);

// How far a line drawn with `pen` can reach beyond the box of its end
// pixels, and the box of a scaled text's pixels when they are known (see
// dlist_replay.cpp).
std::int64_t pen_reach(HPEN pen);
bool scaledtext_box(const SCREEN_MAP& map, std::uint32_t t, RECT& box);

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

// dlist_order.cpp: the pixels of step k's run of lines, converted under the
// view prepare_run_pixels made them ready for; the extent of `n` pixels;
// the drawing order of a replay under `key` (see there).
const POINT* run_pixels(const SCREEN_MAP& map, std::size_t k);
RECT pixels_extent(const POINT* px, std::size_t n);
void prepare_run_pixels(const VIEW_WINDOW& v);
const std::vector<REPLAY_OP>* replay_order(const SCREEN_MAP& map, const REPLAY_ORDER_KEY& key, bool none_outside);

// dlist_ink.cpp: the kept ink (see there); g_keep_ink: whether one is kept
// at all (set_dlist_kept_ink).
const std::vector<std::uint64_t>& list_step_hashes();
std::string kept_ink_key(HDC hdc, const REPLAY_ORDER_KEY& key, std::size_t* base_size = nullptr);
bool ink_records_current();
void remember_replay(const std::string& ink_key);
bool replay_comes_round(const std::string& ink_key);
void note_ink_steps(HDC hdc, const SCREEN_MAP& map, HGDIOBJ label_font, const std::string& ink_key,
                    std::size_t base_size);
REPAINT_TRY repaint_changed(HDC hdc, const SCREEN_MAP& map, const std::string& ink_key, std::size_t base_size,
                     HGDIOBJ label_font);

// dlist_match.cpp: the list's steps matched with those a kept ink stands
// for, into DLIST_STATE::matched.
bool match_steps(const std::vector<std::uint64_t>& old, std::size_t most);

}  // namespace dlist

// A copied stretch: its part of the room it was copied into, each step's
// record number and place in its parts counted from the stretch's start
// (how many it holds of each is in the handle's head too). The handle holds
// the room with it (see dlist_copy_segments).
struct DLIST_SEGMENT_DATA {
    std::span<const dlist::STEP> steps;
    std::span<const std::array<double, 4>> line_ends;
    std::span<const dlist::LINE_FLAGS> line_flags;
    std::span<const dlist::FIGURE_RECORD> figures;
    std::span<const dlist::SCALED_TEXT_RECORD> scaled;
    std::span<const char> texts;
};
