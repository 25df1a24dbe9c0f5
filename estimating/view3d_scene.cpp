#include "estimating/view3d_scene.h"

#include <algorithm>

#include "geometry/bsptree.h"
#include "geometry/polyclean.h"
#include "model/sections.h"
#include "objects/objlists.h"
#include "objects/objnames.h"

int view3d_node_shown(const V3D_SECTLIST& node)
{
    SECT_REC current;
    int object_id = -1, object_kind = -1;
    get_currentobject(object_id, object_kind);
    bool project = get_current_section(current, 0) == 0 && current.number == 0;
    if (project && object_id == -1)
        return 1;
    if (node.owner == OWNER_SECTION) {
        SECT_REC rec;
        if (s_get_rec(node.section_no, rec) == -1)
            return 0;
        return section_in_current(rec, 0) || section_is_selected(rec) ? 1 : 0;
    }
    if (node.owner == OWNER_GROUP_OBJECT)
        return objects_group_listed(node.object_id, 1) == 1 ? 1 : 0;
    return 0;
}

void view3d_scene_extents(const CoverageList& list, SCENE_EXTENTS& out)
{
    out = SCENE_EXTENTS{};
    bool any = false;
    for (const V3D_SECTLIST& node : list) {
        if (!view3d_node_shown(node))
            continue;
        for (const V3D_POLYLIST& plane : node.planes) {
            if (!plane.polygon)
                continue;
            for (const V3D_POINT& v : plane.polygon->vertices) {
                if (!any) {
                    out = {v.x, v.y, v.z, v.x, v.y, v.z};
                    any = true;
                    continue;
                }
                out.xmax = std::max(out.xmax, v.x);
                out.ymax = std::max(out.ymax, v.y);
                out.zmax = std::max(out.zmax, v.z);
                out.xmin = std::min(out.xmin, v.x);
                out.ymin = std::min(out.ymin, v.y);
                out.zmin = std::min(out.zmin, v.z);
            }
        }
    }
}

void view3d_set_limits()
{
    SCENE_EXTENTS e;
    view3d_scene_extents(coverage_list(), e);
    view3d_limits_from_extents(e);
}

namespace {
int scene_kind(char sect_kind)
{
    switch (sect_kind) {
    case SK_CONE:
        return SCENE_CONE;
    case SK_BARREL:
    case SK_BARREL_DORMER:
        return SCENE_BARREL;
    case SK_DOME:
        return SCENE_DOME;
    default:
        return SCENE_REGULAR;
    }
}
}  // namespace

void build_view3d_scene()
{
    free_bsp_tree();
    CoverageList& list = coverage_list();
    if (list.empty())
        return;
    const int panel_view = view3d_state().panel_view;
    ScenePlanes scene;
    for (V3D_SECTLIST& node : list) {
        if (!view3d_node_shown(node))
            continue;
        view3d_busy_step();
        bool barrel = node.kind == SK_BARREL || node.kind == SK_BARREL_DORMER;
        PlaneList& planes = (barrel == (panel_view == 1)) ? node.planes : node.offset_planes;
        for (V3D_POLYLIST& plane : planes) {
            if (!plane.polygon || plane.polygon->count() < 3)
                continue;
            auto clone = std::make_unique<V3D_POLYLIST>(copy_plane(plane));
            clone->group_prev = &plane;
            clone->group_next = nullptr;
            clone->kind = scene_kind(node.kind);
            scene.push_front(std::move(clone));
        }
    }
    if (!scene.empty())
        set_bsp_scene(std::move(scene));
}
