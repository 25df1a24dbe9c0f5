#pragma once
// The benchmarks' project at the section limit: 999 roof sections (and the
// root: 1000 sections), each a hipped 20-sided roof 16 ft across with its
// low area, in a grid of 40 x 25 cells of 20 ft, laid out in feet from the
// digitizer corner (world x and y grow away from it).
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "geometry/plan_scale.h"
#include "geometry/plangeom.h"
#include "model/points.h"
#include "model/sections.h"

namespace section_grid {

inline constexpr int kSections = 999;  // with the root, the 1000 sections a project holds
inline constexpr int kPoints = 20;
inline constexpr double kCorner = 30000.0;
inline constexpr int kWidth = 1000, kHeight = 750;

inline double world(double feet) { return kCorner - world_units_per_foot() * feet; }

inline void add_section(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "S%04d", i);
    if (create_section(name, SK_REGULAR) != 1)
        std::abort();
    place_newsect(0, nullptr);
    const double cx = 10 + 20.0 * (i % 40), cy = 10 + 20.0 * (i / 40);
    const double slope = std::atan(0.5) * 57.29577951308232;
    int prev = -1, low = -1;
    for (int k = 0; k < kPoints; ++k) {
        const double a = 2 * M_PI * k / kPoints;
        const double x = world(cx + 8 * std::cos(a)), y = world(cy + 8 * std::sin(a));
        prev = add_pnt(PL_OUTLINE, x, y, 0, -1, 0, 0, 1, prev, -1);
        low = add_pnt(PL_LOWAREA, x, y, 0, slope, 0, 0, 1, low, -1);
    }
}

// Corner k of the outline of the grid's section i (0-based: section number
// i + 1).
inline PNT2D grid_corner(int i, int k)
{
    const double cx = 10 + 20.0 * (i % 40), cy = 10 + 20.0 * (i / 40);
    const double a = 2 * M_PI * k / kPoints;
    return PNT2D{world(cx + 8 * std::cos(a)), world(cy + 8 * std::sin(a)), 0};
}

// The first `count` sections of the grid (every one unless given), the
// root made current again.
inline void add_sections(int count = kSections)
{
    for (int i = 0; i < count; ++i)
        add_section(i);
    start_sec(0, 0);
}

}  // namespace section_grid
