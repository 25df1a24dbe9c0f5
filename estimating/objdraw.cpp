/*
 * Draws the plan's objects and, for group objects, the coverage computed for them. draw_objects
 * runs planes, holes, details and groups through two subpasses; for groups the first draws
 * coverage and the second labels. Each group is matched by id to its node in the coverage list,
 * and the display mode and output device decide what is drawn from that node.
 */
#include "estimating/objdraw.h"

#include "planview/draw/devdraw.h"
#include "planview/draw/drawoptions.h"
#include "planview/draw/edgelengths.h"
#include "planview/hooks/plotstate.h"
#include "estimating/coverdraw.h"
#include "estimating/panels.h"
#include "estimating/sectlist.h"
#include "model/secinfo.h"
#include "model/settings.h"
#include "objects/objdraw.h"
#include "objects/objestimate.h"
#include "objects/objlists.h"

namespace {

// Null means the group has no coverage node; the caller then skips it.
const V3D_SECTLIST* group_node(int group_id)
{
    for (const V3D_SECTLIST& node : coverage_list_read())
        if (node.owner == OWNER_GROUP_OBJECT && node.object_id == group_id)
            return &node;
    return nullptr;
}

// The coverage of one group's node by display mode; false when the plane
// labels are left out (a panel-origin drawing).
bool draw_group_coverage(HDC dc, const V3D_SECTLIST& node, int colour, int mode, int operation)
{
    const bool screen = outdev_kind() == OUTDEV_SCREEN;
    switch (mode) {
    case COVERAGE_GRID_LENGTHS:
    case COVERAGE_GRID:
        // Panel-origin operations replace the normal grid drawing, and returning false keeps plane
        // labels off it.
        if (mode == COVERAGE_GRID && operation >= PANEL_OP_ORIGIN && operation <= PANEL_OP_ORIGIN_DASHED) {
            calculate_panels(dc, &node, operation);
            return false;
        }
        // DXF output gets the plane outlines as well as the panels, while slopes go to every
        // device except the screen.
        if (outdev_kind() == OUTDEV_DXF) {
            dev_pen(dc, DRAW_PLANE, 0, colour);
            draw_plane_outlines(dc, node.offset_planes);
        }
        if (!screen) {
            dev_pen(dc, DRAW_PLANE, 0, colour);
            draw_plane_slopes(dc, node);
        }
        calculate_panels(dc, &node, mode == COVERAGE_GRID ? PANEL_OP_GRID : PANEL_OP_LENGTHS);
        return true;
    case COVERAGE_PLANES:
        dev_pen(dc, DRAW_PLANE, 0, colour);
        draw_plane_outlines(dc, node.offset_planes);
        if (!screen) {
            dev_pen(dc, DRAW_PLANE, 0, colour);
            draw_plane_slopes(dc, node);
        }
        return true;
    // Layout uses the planes themselves rather than the offset ones, and shows slopes on the
    // screen too.
    case COVERAGE_LAYOUT:
        dev_pen(dc, DRAW_PLANE, 0, colour);
        draw_plane_outlines(dc, node.planes);
        dev_pen(dc, DRAW_PLANE, 0, colour);
        draw_plane_slopes(dc, node);
        return true;
    // Any other mode draws nothing and asks for no labels.
    default:
        return false;
    }
}

}  // namespace

void draw_groupobjects(HDC dc, int subpass, int not_root, int stage, int labels, int plane_labels,
                       int coverage_mode, int operation)
{
    if (subpass == 1) {
        draw_grouplabels(dc, not_root, stage, labels, operation);
        return;
    }
    // Tested after the label subpass, so outline mode still gets its group labels.
    if (coverage_mode == COVERAGE_OUTLINE)
        return;
    const PROGRAM_SETTINGS& s = program_settings();
    const bool screen = outdev_kind() == OUTDEV_SCREEN;
    for (const GROUPOBJ_REC& g : object_lists().groups) {
        const int id = g.id;
        if (!objects_draw_filter(id, OBJ_GROUP, not_root, stage, operation, 1))
            continue;
        const V3D_SECTLIST* node = group_node(id);
        if (!node)
            continue;
        INF_REC inf;
        objects_group_to_secinfo(id, inf);
        // Set first so the pen has a defined colour even if the lookup leaves it untouched.
        int colour = DEFAULT_MATERIAL_COLOR;
        get_material_color(inf, colour);
        const bool with_labels = draw_group_coverage(dc, *node, colour, coverage_mode, operation);
        if (with_labels && plane_labels) {
            dev_pen(dc, DRAW_PLANELABEL, 0, 0);
            draw_plane_labels(dc, *node);
        }
        // A group's own details are drawn only for the plan operation, and not in planes mode.
        if (operation == OBJDRAW_OP_PLAN && coverage_mode != COVERAGE_PLANES)
            draw_group_detailobjects(dc, id);
        // Screen and plotted output have separate switches, and only the value 1 turns the lengths
        // on.
        if ((screen ? s.draw_polygonlengths : s.plot_polygonlengths) == 1) {
            dev_pen(dc, DRAW_PLANELABEL, 0, 0);
            draw_polygonlengths(dc, &node->planes);
        }
    }
}

// The order matters because later drawing lands on top: all first subpasses finish before any
// second one, so group coverage cannot cover the group labels. The result is always 1.
int draw_objects(HDC dc, int not_root, int stage, int labels, int plane_labels, int coverage_mode, int operation)
{
    draw_planeobjects(dc, 0, not_root, stage, labels, operation);
    draw_holeobjects(dc, 0, not_root, stage, labels, operation);
    draw_detailobjects(dc, 0, not_root, stage, labels, operation);
    draw_groupobjects(dc, 0, not_root, stage, labels, plane_labels, coverage_mode, operation);
    draw_detailobjects(dc, 1, not_root, stage, labels, operation);
    draw_planeobjects(dc, 1, not_root, stage, labels, operation);
    draw_holeobjects(dc, 1, not_root, stage, labels, operation);
    draw_groupobjects(dc, 1, not_root, stage, labels, plane_labels, coverage_mode, operation);
    return 1;
}
