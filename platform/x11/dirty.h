#pragma once
// The parts of a top-level window waiting to be copied to the display: a
// few rectangles, merged where one copy of their union costs little more
// than two copies.
#include <cstddef>
#include <vector>

#include "platform/win32.h"

namespace x11 {

class DirtyRects {
public:
    static constexpr std::size_t kMaxRects = 8;

    // Empty rectangles are ignored.
    void add(const RECT& r);
    bool empty() const { return rects_.empty(); }
    const std::vector<RECT>& rects() const { return rects_; }
    // The rectangles, each cut to bounds and dropped when empty; clears.
    std::vector<RECT> take(const RECT& bounds);
    void clear() { rects_.clear(); }

private:
    std::vector<RECT> rects_;
};

}  // namespace x11
