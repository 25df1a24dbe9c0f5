#pragma once
// Roof sections put into the section store by tests: outline and low area
// given as model points (feet), converted to world units with the current
// plan scale and world corner.
#include <cstdio>
#include <utility>
#include <vector>

#include "geometry/plan_scale.h"
#include "model/points.h"
#include "model/sections.h"

inline double store_world_x(double x) { return world_corner_x() - world_units_per_foot() * x; }
inline double store_world_y(double y) { return world_corner_y() - world_units_per_foot() * y; }

// The current section's outline (the points) and low area (the first
// angles.size() points, each low-area edge at its angle; -1 unsloped).
inline void store_roof_points(const std::vector<std::pair<double, double>>& pts, const std::vector<double>& angles)
{
    int prev = -1;
    for (const auto& p : pts)
        prev = add_pnt(PL_OUTLINE, store_world_x(p.first), store_world_y(p.second), 0, -1, 0, 0, 1, prev, -1);
    prev = -1;
    for (std::size_t i = 0; i < angles.size() && i < pts.size(); ++i)
        prev = add_pnt(PL_LOWAREA, store_world_x(pts[i].first), store_world_y(pts[i].second), 0, angles[i], 0, 0,
                       1, prev, -1);
}

// A section whose outline is the points and whose low area is the first
// angles.size() points, each low-area edge at its angle (degrees; -1
// unsloped). Returns the section number; the section is left current.
inline int store_roof_section(const char* name, char kind, const std::vector<std::pair<double, double>>& pts,
                              const std::vector<double>& angles)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s", name);
    if (create_section(buf, kind) != 1)
        return -1;
    int number = current_section()->rec.number;
    place_newsect(0, nullptr);
    store_roof_points(pts, angles);
    return number;
}

// Connects section second after section first (their connection links).
inline void store_connect_sections(int first, int second)
{
    SECT_REC a, b;
    s_get_rec(first, a);
    s_get_rec(second, b);
    a.next_connected = static_cast<std::int16_t>(second);
    b.prev_connected = static_cast<std::int16_t>(first);
    s_put_rec(first, a);
    s_put_rec(second, b);
}
