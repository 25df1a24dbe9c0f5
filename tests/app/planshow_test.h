#pragma once
// A project put together through the project store, as the storage core
// keeps it (a hip roof, a gable whose ends are null edges, a detail run
// along the gable's ridge, both outlines a foot outside their low areas),
// and what the plan view shows of it: pixels by colour.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "planview/draw/dlist.h"
#include "planview/draw/redraw.h"
#include "planview/draw/viewmap.h"
#include "model/gdiobjects.h"
#include "model/points.h"
#include "model/sections.h"
#include "model/settings.h"
#include "tests/geometry/store_roof.h"
#include "tests/support/plan_check.h"

namespace planshow {

inline int add_roof(const char* name, double ox, const std::vector<double>& angles)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s", name);
    if (create_section(buf, SK_REGULAR) != 1)
        return -1;
    const int number = current_section()->rec.number;
    place_newsect(0, nullptr);
    const std::pair<double, double> corners[] = {{0, 0}, {40, 0}, {40, 20}, {0, 20}};
    int prev = -1;
    for (auto [x, y] : corners)
        prev = add_pnt(PL_OUTLINE, store_world_x(ox + (x == 0 ? -1 : 41)), store_world_y(y == 0 ? -1 : 21), 0, -1, 0,
                       0, 1, prev, -1);
    prev = -1;
    for (int i = 0; i < 4; ++i)
        prev = add_pnt(PL_LOWAREA, store_world_x(ox + corners[i].first), store_world_y(corners[i].second), 0,
                       angles[static_cast<std::size_t>(i)], 0, 0, 1, prev, -1);
    return number;
}

// Each roof's label (of add_roof at ox feet) stands under the middle of its
// outline (a foot outside the 40 x 20 ft low area), once in the display
// list, at the first redraw (light), a replay and a full one.
inline void expect_labels_in_place(const WORLD_WINDOW& window, const std::vector<std::pair<const char*, double>>& roofs)
{
    auto labels_in_place = [&](const char* when) {
        SCOPED_TRACE(when);
        for (const auto& [name, ox] : roofs) {
            int found = 0;
            for (const DLIST_NODE& n : dlist_nodes()) {
                if (n.kind != DLIST_TEXT || n.text != name)
                    continue;
                ++found;
                EXPECT_DOUBLE_EQ(n.p.x, (store_world_x(ox - 1) + store_world_x(ox + 41)) / 2) << name;
                EXPECT_DOUBLE_EQ(n.p.y, std::max(store_world_y(-1), store_world_y(21))) << name;
            }
            EXPECT_EQ(found, 1) << name;
        }
    };
    planview_window() = window;
    planview_redraw(0, 1);
    labels_in_place("first redraw");
    planview_redraw(0, 1);
    labels_in_place("replay");
    planview_redraw(1, 1);
    labels_in_place("full redraw");
}

// The hip at 50..90 ft, the gable at 0..40 ft with its detail run.
inline bool build_project()
{
    const double s = std::atan(0.5) * 57.29577951308232;
    if (add_roof("HIP", 50, {s, s, s, s}) < 0 || add_roof("GABLE", 0, {s, -1, s, -1}) < 0)
        return false;
    int a = add_pnt(PL_DETAILS, store_world_x(0), store_world_y(10), 0, -1, 0, 0, 0, -1, -1);
    int b = add_pnt(PL_DETAILS, store_world_x(40), store_world_y(10), 0, -1, 0, 0, 0, a, -1);
    add_pnt(PL_DETAILS, SEPARATOR_X, 7, 0, -1, 0, 0, 0, b, -1);
    project_flags().planes_dirty = 1;
    return true;
}

inline std::uint32_t rgb_of(int colour_index)
{
    const COLORREF c = colorindex_torgb(colour_index);
    return (static_cast<std::uint32_t>(GetRValue(c)) << 16) | (static_cast<std::uint32_t>(GetGValue(c)) << 8) |
           GetBValue(c);
}

inline int count(const std::vector<std::uint32_t>& pixels, std::uint32_t rgb)
{
    int n = 0;
    for (std::uint32_t p : pixels)
        n += (p & 0xFFFFFFu) == rgb;
    return n;
}

// The colours of outlines, low areas, null edges and details.
struct Colours {
    std::uint32_t outline, lowarea, nulledge, detail;
};
inline Colours colours()
{
    const COLOR_SETTINGS& c = program_settings().colors;
    return Colours{rgb_of(c.outline), rgb_of(c.lowarea), rgb_of(c.nulledge), rgb_of(c.detail)};
}

// Of the pixels of a colour in before (width w), the share found again
// moved by (dx, dy) in after, counting those that stay inside.
inline double moved_share(const std::vector<std::uint32_t>& before, const std::vector<std::uint32_t>& after, int w,
                          int dx, int dy, std::uint32_t rgb)
{
    const int h = w > 0 ? static_cast<int>(before.size()) / w : 0;
    int total = 0, found = 0;
    for (int y = 2; y < h - 2; ++y)
        for (int x = 2; x < w - 2; ++x) {
            if ((before[static_cast<std::size_t>(y * w + x)] & 0xFFFFFFu) != rgb)
                continue;
            const int nx = x + dx, ny = y + dy;
            if (nx < 2 || ny < 2 || nx >= w - 2 || ny >= h - 2)
                continue;
            ++total;
            found += (after[static_cast<std::size_t>(ny * w + nx)] & 0xFFFFFFu) == rgb;
        }
    return total ? static_cast<double>(found) / total : 0.0;
}

}  // namespace planshow
