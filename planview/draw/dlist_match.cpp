// Step matching: which steps of the list are those a kept ink stands for,
// by their hashes (see STEP and step hashing in dlist_internal.h), so that
// a repaint in part (dlist_ink.cpp) draws again only the steps that differ.
//
// The steps alike at the end of both are matched first; then, from the
// start, after each stretch of steps that differ, the nearest place where
// both go on alike is looked for a bounded way ahead through a table of
// the kept steps by hash (DLIST_STATE::ahead), kept from one matching to
// the next.
#include "planview/draw/dlist_internal.h"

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

// How far ahead a match of the steps looks for steps alike again after
// steps that differ, and how many steps alike in a row it takes for that.
constexpr std::size_t MATCH_AHEAD = 4096, MATCH_ALIKE = 4;

// The slots of the table of steps ahead: twice as many, a power of two.
constexpr std::size_t AHEAD_SLOTS = 8192;

static_assert(AHEAD_SLOTS >= 2 * MATCH_AHEAD && (AHEAD_SLOTS & (AHEAD_SLOTS - 1)) == 0);

}  // namespace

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

}  // namespace dlist
