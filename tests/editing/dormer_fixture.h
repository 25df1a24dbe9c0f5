#pragma once
// A new project open in the whole shell, with the roofs the dormer wizards
// build on: model points in feet (x to the right, y up on the plan), eaves
// at an elevation, and the wizard state filled as the mode fills it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "editing/dormerstate.h"
#include "geometry/plan_scale.h"
#include "geometry/plangeom.h"
#include "geometry/roofstore.h"
#include "model/points.h"
#include "model/secinfo.h"
#include "model/sections.h"
#include "model/settings.h"
#include "platform/msgbox.h"
#include "tests/app/addroof_script.h"
#include "tests/app/shell_fixture.h"
#include "tests/geometry/roof_helpers.h"
#include "tests/geometry/store_roof.h"
#include "tests/support/temp_dir.h"

namespace dormertest {

inline double model_x(double wx) { return (world_corner_x() - wx) / world_units_per_foot(); }
inline double model_y(double wy) { return (world_corner_y() - wy) / world_units_per_foot(); }

// A point list of a section as stored, in order.
using addroof_script::list_of;

// A list's points in model feet (x, y) for comparison.
inline std::vector<std::pair<double, double>> model_points(const std::vector<POINT_REC>& pts)
{
    std::vector<std::pair<double, double>> out;
    for (const POINT_REC& p : pts)
        if (!is_separator(p))
            out.emplace_back(model_x(p.x), model_y(p.y));
    return out;
}

inline INF_REC defaults_of(int number)
{
    SECT_REC rec;
    INF_REC info;
    s_get_rec(number, rec);
    i_get_rec(rec.info_index, info);
    return info;
}

class DormerProject : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        start();
        open_new_project(dir_.path().string() + "/");
        u_ = world_units_per_foot();
    }

    // A Regular section with its outline and low area at the points, eaves
    // at elevation z, each low-area edge at its angle; left current.
    int roof(const char* name, const std::vector<std::pair<double, double>>& pts, const std::vector<double>& angles,
             double z)
    {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%s", name);
        EXPECT_EQ(create_section(buf, SK_REGULAR), 1);
        int number = current_section()->rec.number;
        place_newsect(0, nullptr);
        int prev = -1;
        for (const auto& p : pts)
            prev = add_pnt(PL_OUTLINE, store_world_x(p.first), store_world_y(p.second), z, -1, 0, 0, 1, prev, -1);
        prev = -1;
        for (std::size_t i = 0; i < pts.size() && i < angles.size(); ++i)
            prev = add_pnt(PL_LOWAREA, store_world_x(pts[i].first), store_world_y(pts[i].second), z, angles[i], 0,
                           0, 1, prev, -1);
        project_changed();
        start_sec(0, number);
        return number;
    }
    // The gable 40 x 30 ft at 6 in 12, eaves at 10 ft, ridge along x.
    int gable(const char* name = "MAIN")
    {
        double s = pitch_deg(6);
        return roof(name, {{0, 0}, {40, 0}, {40, 30}, {0, 30}}, {s, -1, s, -1}, 10.0);
    }

    // A new wizard state on the front eave (y = 0) of the gable, as the
    // edge pick leaves it on this counter-clockwise outline: the eave's
    // start at (40, 0), so that bearing + 270 points into the roof. The
    // place is `along` ft from the start and `in` ft into the roof.
    DORMER_STATE& on_front_eave(int kind, double along, double in, double pitch = 6.0)
    {
        DORMER_STATE* st = new_dormer_state();
        st->kind = kind;
        std::snprintf(st->name, sizeof st->name, "%s", kind == 2 ? "EXT" : "DORM");
        st->edge_start.x = store_world_x(40);
        st->edge_start.y = store_world_y(0);
        st->edge_start.z = 10.0;
        st->edge_start.angle = pitch_deg(pitch);
        st->edge_end.x = store_world_x(0);
        st->edge_end.y = store_world_y(0);
        st->edge_end.z = 10.0;
        st->bearing = pnt_bearing(PNT2D{st->edge_start.x, st->edge_start.y, 0},
                                  PNT2D{st->edge_end.x, st->edge_end.y, 0});
        st->place_x = store_world_x(40 - along);
        st->place_y = store_world_y(in);
        st->parent = current_section()->rec.number;
        return *st;
    }

    void TearDown() override
    {
        free_dormer_state();
        ShellTest::TearDown();
    }

    TempDir dir_;
    double u_ = 0;
};

}  // namespace dormertest
