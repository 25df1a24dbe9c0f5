// A replay's runs of lines on the screen and the order it draws in: the
// pixels of each run, converted once under a view and kept for the next
// replay under it (run_pixels, prepare_run_pixels), their extent, and the
// drawing order of a replay that passes over no step (replay_order), which
// draws more lines per call. The replay itself is dlist_replay.cpp's.
#include "planview/draw/dlist_internal.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "planview/draw/viewmap.h"
#include "platform/cpuwide.h"
#include "platform/gdi.h"

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define EXTENT_WIDE 1
#endif

namespace dlist {

namespace {

#if defined(EXTENT_WIDE)
// pixels_extent four pixels at a time.
[[gnu::target("avx2")]] RECT pixels_extent_wide(const POINT* px, std::size_t n)
{
    std::int64_t first = 0;
    std::memcpy(&first, px, sizeof first);
    __m256i least = _mm256_set1_epi64x(first), most = least;
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(px + i));
        least = _mm256_min_epi32(least, p);
        most = _mm256_max_epi32(most, p);
    }
    // Each pixel's x and y side by side: the halves, then the pairs, folded.
    __m128i lo = _mm_min_epi32(_mm256_castsi256_si128(least), _mm256_extracti128_si256(least, 1));
    __m128i hi = _mm_max_epi32(_mm256_castsi256_si128(most), _mm256_extracti128_si256(most, 1));
    lo = _mm_min_epi32(lo, _mm_shuffle_epi32(lo, _MM_SHUFFLE(1, 0, 3, 2)));
    hi = _mm_max_epi32(hi, _mm_shuffle_epi32(hi, _MM_SHUFFLE(1, 0, 3, 2)));
    RECT r{_mm_cvtsi128_si32(lo), _mm_extract_epi32(lo, 1), _mm_cvtsi128_si32(hi), _mm_extract_epi32(hi, 1)};
    for (; i < n; ++i) {
        r.left = std::min(r.left, px[i].x);
        r.right = std::max(r.right, px[i].x);
        r.top = std::min(r.top, px[i].y);
        r.bottom = std::max(r.bottom, px[i].y);
    }
    return r;
}
#endif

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
                const RECT run = pixels_extent(px, 2 * static_cast<std::size_t>(step.lines));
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

}  // namespace

// The pixels of step k's run of lines (both ends of each), converted in one
// pass unless the last replay did so under the same view.
const POINT* run_pixels(const SCREEN_MAP& map, std::size_t k)
{
    DLIST_STATE& s = state();
    const STEP& step = s.steps[k];
    POINT* out = s.line_pixels.data() + 2 * static_cast<std::size_t>(step.first);
    STEP_PIXELS& kept = s.step_pixels[k];
    const auto stamp = static_cast<std::uint32_t>(s.pixel_stamp);
    if (kept.stamp == stamp && stamp != 0 && kept.lines == step.lines)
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
    kept.stamp = stamp;
    kept.lines = step.lines;
    return out;
}


// The least and greatest x and y of `n` pixels (n > 0), as left, top, right
// and bottom (all taken in).
RECT pixels_extent(const POINT* px, std::size_t n)
{
#if defined(EXTENT_WIDE)
    if (n >= 8 && cpu_runs_avx2())
        return pixels_extent_wide(px, n);
#endif
    RECT r{px[0].x, px[0].y, px[0].x, px[0].y};
    for (std::size_t i = 1; i < n; ++i) {
        r.left = std::min(r.left, px[i].x);
        r.right = std::max(r.right, px[i].x);
        r.top = std::min(r.top, px[i].y);
        r.bottom = std::max(r.bottom, px[i].y);
    }
    return r;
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
    // Stamps given under another high half may come round again.
    if (s.pixel_stamp >> 32 != s.pixel_stamps_high) {
        std::fill(s.step_pixels.begin(), s.step_pixels.end(), STEP_PIXELS{});
        std::fill(s.step_pixels_before.begin(), s.step_pixels_before.end(), STEP_PIXELS{});
        s.pixel_stamps_high = s.pixel_stamp >> 32;
    }
    resize_room(s.line_pixels, 2 * s.line_ends.size());
    resize_room(s.step_pixels, s.steps.size());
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

}  // namespace dlist
