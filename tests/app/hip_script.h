#pragma once
// The roofer's hips of 40 x 20 ft at 6 in 12 and their cutouts, put into
// the project store by the detail and erase tests (headless and X11);
// points are given in model feet.
#include <gtest/gtest.h>

#include <cstdio>
#include <utility>
#include <vector>

#include "model/points.h"
#include "model/secinfo.h"
#include "model/sections.h"
#include "tests/geometry/store_roof.h"

namespace hip_script {

constexpr double SLOPE6 = 26.565051177077990;  // atan(6 / 12) in degrees

inline PNT2D at(double mx, double my) { return PNT2D{store_world_x(mx), store_world_y(my), 0}; }

// A section at model feet (x, y) .. (x + 40, y + 20) at 6 in 12: a hip
// when it has its low area, else only its outline.
inline int store_hip(const char* name, double x, double y, bool low_area = true)
{
    std::vector<PNT2D> c = {
        {store_world_x(x), store_world_y(y), 0},
        {store_world_x(x + 40), store_world_y(y), 0},
        {store_world_x(x + 40), store_world_y(y + 20), 0},
        {store_world_x(x), store_world_y(y + 20), 0},
    };
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s", name);
    EXPECT_EQ(create_section(buf, SK_REGULAR), 1);
    const int number = current_section()->rec.number;
    int prev = -1;
    for (const PNT2D& p : c)
        prev = add_pnt(PL_OUTLINE, p.x, p.y, 0, SLOPE6, 0, 0, 0, prev, -1);
    if (low_area) {
        prev = -1;
        for (const PNT2D& p : c)
            prev = add_pnt(PL_LOWAREA, p.x, p.y, 0, SLOPE6, 0, 0, 1, prev, -1);
        add_pnt(PL_LOWAREA, SEPARATOR_X, -2, 0, 0, 0, 0, 0, prev, -1);
    }
    place_newsect(0, nullptr);
    INF_REC info;
    i_get_rec(current_section()->rec.info_index, info);
    info.outline_slope = 6.0;
    i_put_rec(current_section()->rec.info_index, info);
    project_changed();
    return number;
}

// A 4 ft square cutout at model feet (x, y), placed under the parent.
inline void store_cutout(const char* name, const char* parent, double x, double y)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s", name);
    ASSERT_EQ(create_section(buf, SK_CUTOUT), 1);
    int prev = -1;
    for (auto [dx, dy] : std::vector<std::pair<double, double>>{{0, 0}, {4, 0}, {4, 4}, {0, 4}})
        prev = add_pnt(PL_OUTLINE, store_world_x(x + dx), store_world_y(y + dy), 0, -1, 0, 0, 0, prev, -1);
    place_newsect(1, parent);
    project_changed();
}

}  // namespace hip_script
