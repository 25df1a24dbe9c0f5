// Kept ink and the repaint in part.
//
// A drawing that comes round unchanged (the same records, view, fonts and
// drawing context, told by kept_ink_key) is not drawn again: the pixels its
// replay wrote (the kept ink, taken by dlist_replay.cpp) are written
// instead. A drawing that differs from the kept ink in a few small areas
// is repainted in part (repaint_changed): its steps are matched with those
// the ink stands for by their hashes (match_steps, dlist_match.cpp), the
// ink is written outside the areas where they differ, and inside them the
// steps that touch them are drawn again (replay_steps, dlist_replay.cpp).
// Inks of another drawing shown in turn (the plan and the estimate views)
// are put aside, and the replays before are remembered to tell when a
// drawing is worth taking. The table the replay keeps the texts' inks in
// (INK_TABLE, dlist_inks.h) is here too.
#include "planview/draw/dlist_internal.h"
#include "planview/draw/dlist_inks.h"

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

using namespace dlist;

namespace dlist {

namespace {

// The list's pens and whether a kept ink can stand for its drawing: its
// records are solid lines, points, arcs, scaled texts, labels (codes 12 to
// 20) and dimensions, whose drawing depends on nothing but the list, the
// view, the fonts and the drawing context (no settings read as it draws; a
// dimension keeps what its drawing reads).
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
            s.plain = s.plain && (label || with_pen || f.kind == DLIST_DIMENSION);
            if (with_pen && std::find(s.pens.begin(), s.pens.end(), f.pen) == s.pens.end())
                s.pens.push_back(f.pen);
        }
    }
    s.pens_of = s.content;
    if (hashes)
        s.hashes_of = s.content;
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

// A replay under `ink_key` that draws no kept ink: whether it draws what
// the replays before drew, under the same key, often enough in a row for
// its ink to be taken. Taking costs about two or three drawings more (a
// second drawing and passes over every pixel): a drawing shown a few times
// between changes (a redraw after an edit, an undo and the redraws after
// it) is drawn, one that keeps coming round is taken, as a key or a
// recording unchanged for three replays in a row mostly stays so.
constexpr unsigned TAKE_AFTER_SAME = 3;

// A pen's attributes as a drawing reads them: whether it is known, its
// style, width and colour.
std::array<int, 4> pen_attributes(HPEN pen)
{
    LOGPEN lp{};
    const int known = pen && GetObjectA(pen, sizeof lp, &lp) ? 1 : 0;
    return {known, static_cast<int>(lp.lopnStyle), static_cast<int>(lp.lopnWidth.x), static_cast<int>(lp.lopnColor)};
}

bool box_empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

bool boxes_meet(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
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

// The areas drawn again by a repaint in part, at most this many (more are
// taken as the one box around them all); a repaint whose areas cover more
// than a third of the view draws everything.
constexpr std::size_t REPAINT_AREAS = 12;

}  // namespace

bool g_keep_ink = true;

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
std::string kept_ink_key(HDC hdc, const REPLAY_ORDER_KEY& key, std::size_t* base_size)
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
        s.ink_boxes.reserve(s.steps.size());
        // The ink of a scaled text some steps ahead is fetched meanwhile:
        // its box is read from it.
        constexpr std::size_t AHEAD = 8;
        for (std::size_t k = 0; k < s.steps.size(); ++k) {
            if (k + AHEAD < s.steps.size()) {
                const STEP& ahead = s.steps[k + AHEAD];
                if (ahead.kind == DLIST_SCALEDTEXT && !ahead.lines && ahead.first < s.works.size())
                    __builtin_prefetch(s.works[ahead.first].ink);
            }
            RECT box;
            if (!step_box(hdc, map, k, label_font, box)) {
                s.ink_boxes.clear();
                return;
            }
            s.ink_boxes.push_back(box);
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

namespace {

// Whether `n` bytes are the same, compared a word at a time and the last
// (up to 8) as two words of 4 that may overlap, or byte by byte below 4: a
// key is a few bytes, a library call to compare them costs as much again.
bool same_key_bytes(const char* a, const char* b, std::size_t n)
{
    const auto word = [](const char* p, auto w) {
        std::memcpy(&w, p, sizeof w);
        return w;
    };
    for (; n > 8; n -= 8, a += 8, b += 8)
        if (word(a, std::uint64_t{}) != word(b, std::uint64_t{}))
            return false;
    if (n >= 4)
        return word(a, std::uint32_t{}) == word(b, std::uint32_t{}) &&
               word(a + n - 4, std::uint32_t{}) == word(b + n - 4, std::uint32_t{});
    for (; n != 0; --n)
        if (*a++ != *b++)
            return false;
    return true;
}

}  // namespace

// The texts' inks by key (see dlist_inks.h): at most half the slots in use,
// a key's slot the first free or holding that key from its hash's on.
INK_TABLE::INK& INK_TABLE::find_or_add(std::uint64_t hash, std::string_view prefix, std::string_view text)
{
    const std::size_t key_size = prefix.size() + text.size();
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    if (!slots_.empty()) {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const SLOT& slot = slots_[i];
            if (!slot.ink)
                break;
            if (slot.hash != tag || slot.key_size != key_size)
                continue;
            const char* key = keys_.data() + slot.key_at;
            if (same_key_bytes(key, prefix.data(), prefix.size()) &&
                same_key_bytes(key + prefix.size(), text.data(), text.size()))
                return inks_[slot.ink - 1];
        }
    }
    // Places and sizes are kept in 32 bits: a room that would outgrow them
    // is emptied first (its inks made again as they are asked for), the
    // inks it held kept aside.
    if (keys_.size() + key_size >= UINT32_MAX || inks_.size() + 1 >= UINT32_MAX) {
        retired_.insert(retired_.end(), std::make_move_iterator(inks_.begin()), std::make_move_iterator(inks_.end()));
        forget_keys();
    }
    if (2 * (inks_.size() + 1) > slots_.size())
        grow(std::max<std::size_t>(64, 2 * slots_.size()));
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    while (slots_[i].ink)
        i = (i + 1) & mask;
    slots_[i] = SLOT{tag, static_cast<std::uint32_t>(keys_.size()), static_cast<std::uint32_t>(key_size),
                     static_cast<std::uint32_t>(inks_.size() + 1)};
    keys_.insert(keys_.end(), prefix.begin(), prefix.end());
    keys_.insert(keys_.end(), text.begin(), text.end());
    hashes_.push_back(hash);
    return inks_.emplace_back();
}

void INK_TABLE::reserve(std::size_t n, std::size_t key_bytes)
{
    std::size_t slots = std::max<std::size_t>(64, slots_.size());
    while (slots < 2 * n)
        slots *= 2;
    if (slots > slots_.size())
        grow(slots);
    inks_.reserve(n);
    hashes_.reserve(n);
    keys_.reserve(key_bytes);
}

// Lays the keys out again over `slots` slots (a power of two).
void INK_TABLE::grow(std::size_t slots)
{
    std::vector<SLOT> bigger(slots);
    const std::size_t mask = slots - 1;
    for (const SLOT& slot : slots_) {
        if (!slot.ink)
            continue;
        std::size_t i = hashes_[slot.ink - 1] & mask;
        while (bigger[i].ink)
            i = (i + 1) & mask;
        bigger[i] = slot;
    }
    slots_.swap(bigger);
}

void INK_TABLE::clear()
{
    retired_.clear();
    if (!inks_.empty())
        forget_keys();
}

void INK_TABLE::forget_keys()
{
    std::fill(slots_.begin(), slots_.end(), SLOT{});
    keys_.clear();
    inks_.clear();
    hashes_.clear();
}

}  // namespace dlist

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
