// Timing of the coverage rebuild of a project of group objects: 10 groups
// of 40 planes of 30 x 20 ft at 6 in 12, each plane with two 4 x 4 ft
// holes, in metal panels of the default size, in a temporary folder.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "bench/temp_project.h"
#include "estimating/sectlist.h"
#include "geometry/plan_scale.h"
#include "model/sections.h"
#include "objects/objlists.h"

namespace {

constexpr int kGroups = 10;
constexpr int kPlanes = 40;
constexpr double kCorner = 30000.0;

// Coordinates come in feet and are scaled to world units here, so the scale must be set before the
// first call: at 10 units a foot, x = 40 becomes 400. The corners run round the rectangle without
// repeating the first, and the box is computed once they are in place.
template <typename Rec>
void set_rect(Rec& rec, double x1, double y1, double x2, double y2)
{
    const double u = world_units_per_foot();
    rec.count = 4;
    rec.points[0] = {x1 * u, y1 * u, 0};
    rec.points[1] = {x2 * u, y1 * u, 0};
    rec.points[2] = {x2 * u, y2 * u, 0};
    rec.points[3] = {x1 * u, y2 * u, 0};
    rec.box = polygon_extents(rec.count, rec.points.data());
}

struct Project {
    // As a member, this is made before the constructor body runs and destroyed after the
    // destructor body, so the sections and objects are freed while it still exists.
    TempProject files{kCorner};

    Project()
    {
        set_world_units_per_foot(10.0);
        OBJECT_LISTS& lists = object_lists();
        // One counter numbers groups, planes and holes alike, so no id repeats: group 0 takes 0,
        // its first plane 1, that plane's holes 2 and 3, and group 1 starts at 121.
        int id = 0;
        for (int g = 0; g < kGroups; ++g) {
            GROUPOBJ_REC group;
            group.id = id++;
            char name[OBJ_NAME_SIZE];
            std::snprintf(name, sizeof name, "GROUP%02d", g);
            objname_set(group.name, name);
            group.coverage.metalpanel_width = 18;
            group.coverage.metalpanel_length = 480;
            lists.groups.push_back(group);
            for (int p = 0; p < kPlanes; ++p) {
                // Steps of 35 and 25 ft leave 5 ft between neighboring planes, so none overlap.
                const double x = 10.0 + 35.0 * p, y = 10.0 + 25.0 * g;
                PLANEOBJ_REC plane;
                plane.id = id++;
                plane.owner_group = group.id;
                std::snprintf(name, sizeof name, "G%02dP%02d", g, p);
                objname_set(plane.name, name);
                plane.slope = 6;
                plane.slope_direction = 90;
                set_rect(plane, x, y, x + 30, y + 20);
                lists.planes.push_back(plane);
                for (int h = 0; h < 2; ++h) {
                    HOLEOBJ_REC hole;
                    hole.id = id++;
                    hole.owner_plane = plane.id;
                    std::snprintf(name, sizeof name, "G%02dP%02dH%d", g, p, h);
                    objname_set(hole.name, name);
                    // The holes span 5 to 9 and 17 to 21 ft in x and 8 to 12 ft in y from the
                    // plane's corner, clear of each other and of its edges.
                    set_rect(hole, x + 5 + 12 * h, y + 8, x + 9 + 12 * h, y + 12);
                    lists.holes.push_back(hole);
                }
            }
        }
    }
    ~Project()
    {
        free_view3d_sections();
        objects_free();
    }
};

// Built on the first call and kept until the program exits, so repeated runs of the benchmark
// share one project.
Project& project()
{
    static Project p;
    return p;
}

void BM_rebuild_group_objects(benchmark::State& state)
{
    project();
    for (auto _ : state) {
        // Set again each round, so that every rebuild starts with the planes marked dirty.
        project_flags().planes_dirty = 1;
        metaldata_to_view3d(6);
    }
    std::size_t planes = 0;
    for (const V3D_SECTLIST& node : coverage_list())
        planes += node.planes.size();
    state.counters["nodes"] = static_cast<double>(coverage_list().size());
    state.counters["planes"] = static_cast<double>(planes);
}
BENCHMARK(BM_rebuild_group_objects)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
