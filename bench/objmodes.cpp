// Timing of Adjust Point on Object's placing step: one mouse move with
// Attach on, in a project of 999 roof sections (section_grid.h) that also
// holds group BIG of 400 plane objects of 20 points each (20-sided planes
// 16 ft across in a grid of 20 x 20 cells of 20 ft, between the roofs).
// A move picks the point to attach to among every section, generated roof
// plane and object, erases the rubber band and the snap marker and draws
// them again. The budget is 16 ms a move.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "app/view/appmsg.h"
#include "app/view/viewhooks.h"
#include "app/view/viewmap.h"
#include "bench/grid_planview.h"
#include "bench/section_grid.h"
#include "bench/temp_project.h"
#include "model/settings.h"
#include "objects/objcreate.h"
#include "objects/objlists.h"
#include "objects/objmodes.h"
#include "objects/objpick.h"
#include "objects/objpointmodes.h"
#include "platform/user.h"

namespace {

using namespace section_grid;

constexpr int kPlanes = 400;

PNT2D plane_point(int plane, int k)
{
    const double cx = 20 + 20.0 * (plane % 20), cy = 20 + 20.0 * (plane / 20);
    const double a = 2 * M_PI * k / kPoints;
    return PNT2D{world(cx + 8 * std::cos(a)), world(cy + 8 * std::sin(a)), 0};
}

struct Project {
    TempProject files{kCorner};
    GridPlanView view;
    int group = -1;

    Project()
    {
        add_sections();
        if (objects_add_group("DEFAULT", group) != 1)
            std::abort();
        GROUPOBJ_REC* g = find_group(group);
        objname_set(g->name, "BIG");
        g->coverage.metalpanel_width = 18;
        g->coverage.metalpanel_length = 480;
        for (int i = 0; i < kPlanes; ++i) {
            std::vector<PNT2D> pts;
            for (int k = 0; k < kPoints; ++k)
                pts.push_back(plane_point(i, k));
            int id = -1;
            if (objects_add(OBJ_PLANE, "DEFAULT", kPoints, pts.data(), id) != 1)
                std::abort();
            find_plane(id)->owner_group = group;
            find_plane(id)->slope = 6;
        }
        set_currentobject(group, OBJ_GROUP);
        // Objects are picked through the plan view's mapping.
        set_objects_viewmap(screentoworld, convert_toworld);
        view_hooks().objects_pick_point = [](int px, int py, int edges, PNT2D& a, PNT2D& b) {
            return objects_pick_point(px, py, edges, a, b);
        };
        view.draw();
    }
    ~Project() { objects_free(); }
};

Project& project()
{
    static Project p;
    return p;
}

LPARAM pixel(const PNT2D& p)
{
    std::int32_t sx = 0, sy = 0;
    worldtoscreen(p.x, p.y, sx, sy);
    return MAKELPARAM(static_cast<WORD>(sx), static_cast<WORD>(sy));
}

void BM_adjustobjectpoint_move_attach(benchmark::State& state)
{
    project();
    PROGRAM_SETTINGS& s = program_settings();
    s.snapval = 0;
    s.attachmode = 1;
    // The last plane's point 0 chosen: step 1 with its rubber band.
    adjustobjectpoint_proc(nullptr, UM_STARTMODE, 78, 0);
    adjustobjectpoint_proc(nullptr, WM_LBUTTONDOWN, 0, pixel(plane_point(kPlanes - 1, 0)));
    const OBJPOINT_STATE* st = adjustobjectpoint_state();
    if (!st || st->step != 1)
        std::abort();
    // Moves between a miss beside the grid (every list searched) and a
    // section corner to attach to.
    const LPARAM at[2] = {pixel(PNT2D{world(810), world(560), 0}), pixel(PNT2D{world(10 + 8), world(10), 0})};
    int i = 0;
    for (auto _ : state)
        adjustobjectpoint_proc(nullptr, WM_MOUSEMOVE, 0, at[i++ & 1]);
    state.counters["entries"] = st->count;
    adjustobjectpoint_proc(nullptr, WM_RBUTTONDOWN, 0, 0);
    adjustobjectpoint_proc(nullptr, UM_ENDMODE, 0, 0);
}
BENCHMARK(BM_adjustobjectpoint_move_attach)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
