#include "platform/x11/dirty.h"

#include <algorithm>

namespace x11 {

namespace {

long long area(const RECT& r)
{
    return static_cast<long long>(std::max<LONG>(0, r.right - r.left)) * std::max<LONG>(0, r.bottom - r.top);
}

RECT unite(const RECT& a, const RECT& b)
{
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

bool empty_rect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// What copying the union costs beyond copying both: the pixels it adds.
long long waste(const RECT& a, const RECT& b) { return area(unite(a, b)) - area(a) - area(b); }

// Rectangles this close (a small gap or an overlap) are cheaper as one copy.
constexpr long long kSlack = 64 * 64;

}  // namespace

void DirtyRects::add(const RECT& r)
{
    if (empty_rect(r))
        return;
    RECT cur = r;
    // Fold every rectangle that is cheap to join into the new one, until
    // none is left; then the list is still pairwise expensive.
    bool merged = true;
    while (merged) {
        merged = false;
        for (auto it = rects_.begin(); it != rects_.end(); ++it) {
            if (waste(cur, *it) <= kSlack) {
                cur = unite(cur, *it);
                rects_.erase(it);
                merged = true;
                break;
            }
        }
    }
    rects_.push_back(cur);
    while (rects_.size() > kMaxRects) {
        // Join the cheapest pair.
        std::size_t bi = 0, bj = 1;
        long long best = -1;
        for (std::size_t i = 0; i < rects_.size(); ++i)
            for (std::size_t j = i + 1; j < rects_.size(); ++j)
                if (long long w = waste(rects_[i], rects_[j]); best < 0 || w < best) {
                    best = w;
                    bi = i;
                    bj = j;
                }
        rects_[bi] = unite(rects_[bi], rects_[bj]);
        rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(bj));
    }
}

std::vector<RECT> DirtyRects::take(const RECT& bounds)
{
    std::vector<RECT> out;
    for (const RECT& r : rects_) {
        RECT c{std::max(r.left, bounds.left), std::max(r.top, bounds.top), std::min(r.right, bounds.right),
               std::min(r.bottom, bounds.bottom)};
        if (!empty_rect(c))
            out.push_back(c);
    }
    rects_.clear();
    return out;
}

}  // namespace x11
