// Timing of the object modes' mouse moves in a project of 999 roof
// sections (section_grid.h) that also holds group BIG of 400 plane objects
// of 20 points each (20-sided planes 16 ft across in a grid of 20 x 20
// cells of 20 ft, between the roofs), each plane with two square cutouts
// and a detail.
// - Adjust Point on Object's placing step with Attach on: a move picks the
//   point to attach to among every section, generated roof plane and
//   object, erases the rubber band and the snap marker and draws them
//   again.
// - Add Object's next-point step with Attach on: a move picks the point
//   to attach to and draws the rubber right angle again.
// - Move Object on BIG: a move erases and draws the outlines of every
//   plane, cutout and detail of the group (some 11,600 segments, each
//   drawn once a pass).
// The budget is 16 ms a move.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "planview/modes/appmsg.h"
#include "planview/hooks/viewhooks.h"
#include "planview/draw/viewmap.h"
#include "bench/grid_planview.h"
#include "bench/section_grid.h"
#include "bench/temp_project.h"
#include "model/settings.h"
#include "objects/objcreate.h"
#include "objects/objlists.h"
#include "objects/objentermode.h"
#include "objects/objpropsmode.h"
#include "objects/objmodes.h"
#include "objects/objmovemodes.h"
#include "objects/objpick.h"
#include "objects/objpointmodes.h"
#include "platform/dialog.h"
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

// A point of a plane's members, in feet from the plane's centre.
PNT2D member_point(int plane, double dx, double dy)
{
    const double cx = 20 + 20.0 * (plane % 20), cy = 20 + 20.0 * (plane / 20);
    return PNT2D{world(cx + dx), world(cy + dy), 0};
}

void add_member(int kind, int plane_id, const std::vector<PNT2D>& pts)
{
    int id = -1;
    if (objects_add(kind, "DEFAULT", static_cast<int>(pts.size()), pts.data(), id) != 1)
        std::abort();
    if (kind == OBJ_HOLE)
        find_hole(id)->owner_plane = plane_id;
    else
        find_detail(id)->owner_plane = plane_id;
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
            for (const double ox : {-4.0, 2.0})
                add_member(OBJ_HOLE, id,
                           {member_point(i, ox, -1), member_point(i, ox + 2, -1), member_point(i, ox + 2, 1),
                            member_point(i, ox, 1)});
            add_member(OBJ_DETAIL, id, {member_point(i, -5, 4), member_point(i, 5, 4)});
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

void BM_moveobject_move_group(benchmark::State& state)
{
    project();
    PROGRAM_SETTINGS& s = program_settings();
    s.snapval = 0;
    s.attachmode = 0;
    s.orthomode = 0;
    set_currentobject(project().group, OBJ_GROUP);
    moveobject_proc(nullptr, UM_STARTMODE, MAKEWPARAM(MODE_MOVEOBJECT, MOVEOBJECT_MOVE), 0);
    const MOVEOBJECT_STATE* st = moveobject_state();
    if (!st || st->step != 0)
        std::abort();
    // The group follows the cursor between two places.
    const LPARAM at[2] = {pixel(PNT2D{world(200), world(200), 0}), pixel(PNT2D{world(230), world(210), 0})};
    int i = 0;
    for (auto _ : state)
        moveobject_proc(nullptr, WM_MOUSEMOVE, 0, at[i++ & 1]);
    moveobject_proc(nullptr, WM_RBUTTONDOWN, 0, 0);
    moveobject_proc(nullptr, UM_ENDMODE, 0, 0);
}
BENCHMARK(BM_moveobject_move_group)->Unit(benchmark::kMillisecond);

void BM_enterobject_move_attach(benchmark::State& state)
{
    project();
    PROGRAM_SETTINGS& s = program_settings();
    s.snapval = 0;
    s.attachmode = 1;
    // AddObjectDlg answered: a plane.
    user::set_modal_hook([](user::ModalLoop& loop) {
        if (loop.name == "AddObjectDlg") {
            CheckDlgButton(loop.window, 201, BST_CHECKED);
            CheckDlgButton(loop.window, 200, BST_UNCHECKED);
            SendMessageA(loop.window, WM_COMMAND, IDOK, 0);
        } else if (loop.cancel) {
            loop.cancel();
        }
    });
    enterobject_proc(nullptr, UM_STARTMODE, MODE_ENTEROBJECT, 0);
    user::set_modal_hook(nullptr);
    const ENTEROBJECT_STATE* st = enterobject_state();
    if (!st || st->kind != OBJ_PLANE)
        std::abort();
    enterobject_proc(nullptr, WM_LBUTTONDOWN, 0, pixel(PNT2D{world(805), world(555), 0}));
    if (st->step != ENTER_NEXT)
        std::abort();
    const LPARAM at[2] = {pixel(PNT2D{world(810), world(560), 0}), pixel(PNT2D{world(10 + 8), world(10), 0})};
    int i = 0;
    for (auto _ : state)
        enterobject_proc(nullptr, WM_MOUSEMOVE, 0, at[i++ & 1]);
    enterobject_proc(nullptr, WM_RBUTTONDOWN, 0, 0);
    enterobject_proc(nullptr, UM_ENDMODE, 0, 0);
}
BENCHMARK(BM_enterobject_move_attach)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
