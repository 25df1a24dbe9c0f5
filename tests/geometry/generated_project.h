#pragma once
// A generated project of many roof sections, for timing the rebuild and for
// comparing its results run against run: hips, gables and L-shapes of 20 to
// 40 ft in rows, every fifth with a skylight cutout, every seventh gable with
// a dormer on its front plane, every tenth section connected to a gable
// built against its right end. The
// store must hold an open project; the world is made large enough for a
// thousand sections at 12.5 units a foot.
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "geometry/plan_scale.h"
#include "model/points.h"
#include "model/sections.h"
#include "tests/geometry/store_roof.h"

namespace generated {

using Outline = std::vector<std::pair<double, double>>;

inline double six_in_twelve() { return std::atan(0.5) * 57.29577951308232; }

// The world scale and corner the generated sections are placed with.
inline void use_generated_world()
{
    set_world_units_per_foot(12.5);
    set_world_corner(40000.0, 40000.0);
}

// A child section (cutout, dormer, interior) of parent with its outline and
// optional low-area angles; its number, -1 when not made.
inline int child_section(const char* name, char kind, const char* parent, const Outline& pts,
                         const std::vector<double>& angles)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s", name);
    if (create_section(buf, kind) != 1)
        return -1;
    const int number = current_section()->rec.number;
    place_newsect(1, parent);
    store_roof_points(pts, angles);
    return number;
}

inline Outline shifted(const Outline& pts, double ox, double oy)
{
    Outline out;
    for (const auto& p : pts)
        out.push_back({p.first + ox, p.second + oy});
    return out;
}

// Adds `count` sections in all (top-level sections, their children and
// the gables connected to every tenth) to the open project; the store
// holds at most 999 besides its root. 1 when all were made.
inline int add_generated_sections(int count)
{
    const double s = six_in_twelve();
    const int columns = 40;
    int made = 0;
    for (int i = 0; made < count; ++i) {
        const double ox = 55.0 * (i % columns), oy = 50.0 * (i / columns);
        // 20 to 40 ft long, 16 to 24 ft deep.
        const double w = 20.0 + (i * 7) % 21, d = 16.0 + (i * 3) % 9;
        char name[24];
        std::snprintf(name, sizeof name, "S%04d", i);
        Outline pts;
        std::vector<double> angles;
        const int shape = i % 3;
        if (shape == 0) {  // gable
            pts = {{0, 0}, {w, 0}, {w, d}, {0, d}};
            angles = {s, -1, s, -1};
        } else if (shape == 1) {  // hip
            pts = {{0, 0}, {w, 0}, {w, d}, {0, d}};
            angles = {s, s, s, s};
        } else {  // L-shape
            pts = {{0, 0}, {w, 0}, {w, d / 2}, {w / 2, d / 2}, {w / 2, d + 10}, {0, d + 10}};
            angles = {s, s, s, s, s, s};
        }
        if (store_roof_section(name, SK_REGULAR, shifted(pts, ox, oy), angles) == -1)
            return 0;
        ++made;
        const int own = current_section()->rec.number;
        if (i % 5 == 4 && made < count) {
            char hole[24];
            std::snprintf(hole, sizeof hole, "K%04d", i);
            if (child_section(hole, SK_CUTOUT, name,
                              shifted({{3, 3}, {6, 3}, {6, 6}, {3, 6}}, ox, oy), {}) == -1)
                return 0;
            ++made;
        }
        if (shape == 0 && i % 7 == 0 && made < count) {
            char dormer[24];
            std::snprintf(dormer, sizeof dormer, "D%04d", i);
            const double c = w / 2;
            if (child_section(dormer, SK_DORMER, name,
                              shifted({{c - 4, 0}, {c - 4, 10}, {c + 4, 10}, {c + 4, 0}}, ox, oy),
                              {s, -1, s, -1}) == -1)
                return 0;
            ++made;
        }
        if (shape == 0 && i % 10 == 0 && made < count) {
            // A gable of the same depth against the right end, one chain.
            char next[24];
            std::snprintf(next, sizeof next, "C%04d", i);
            const int other = store_roof_section(next, SK_REGULAR,
                                                 shifted({{w, 0}, {w + 10, 0}, {w + 10, d}, {w, d}}, ox, oy),
                                                 {s, -1, s, -1});
            if (other == -1)
                return 0;
            store_connect_sections(own, other);
            ++made;
        }
    }
    return 1;
}

}  // namespace generated
