/*
 * Turns the objects drawn on the plan into coverage nodes and detail pieces.
 * objects_compute_planes walks the groups by name, fills a node's coverage values, then raises
 * each plane outline into the 3-D frame, cuts its holes out and moves the resulting pieces into
 * the node. objects_compute_details works later from such a node: it finds the group through the
 * object_id stored there and measures the details directly from the object lists, not from the
 * node's planes.
 */
#include "estimating/objplanes.h"

#include <cmath>
#include <cstdio>
#include <new>
#include <string>

#include "planview/modes/inputpnt.h"
#include "geometry/cutouts.h"
#include "geometry/plan_scale.h"
#include "geometry/plantests.h"
#include "geometry/polyclean.h"
#include "model/message.h"
#include "model/runmode.h"
#include "objects/objestimate.h"
#include "objects/objlists.h"
#include "objects/objnames.h"

namespace {

constexpr std::int32_t OBJECT_PLANE_KIND = 48;

// The coverage values of a group's node from its coverage settings.
void group_coverage_values(V3D_SECTLIST& node, const GROUPOBJ_REC& group)
{
    const GROUPTEMPLATE_REC& c = group.coverage;
    if (c.coverage_type == COVERAGE_TILES) {
        tile_coverage_values(node, c.tileshingle_material, c.tileshingle_waste);
        return;
    }
    node.coverage = COVERAGE_PANELS;
    node.waste_factor = 0.0;
    // The group's settings are in inches and the node's in feet: a width of 36 becomes 3.0. The
    // size row below is looked up with the converted values.
    node.strip_width = c.metalpanel_width / 12.0;
    node.piece_length = c.metalpanel_length / 12.0;
    node.overlap = c.overlap;
    node.direction = c.grid_orientation == 1 ? 1 : 0;
    node.overlap_material = c.overlap_material;
    // Without a matching size row the node still gets usable actions: with min_action 'A'
    // record_panel_piece counts lengths below the minimum as they are, and with step_action 'S' it
    // adds the step rather than subtracting it.
    if (!copy_panel_size_row(node, c.metalpanel_material, node.strip_width, node.piece_length)) {
        node.min_action = 'A';
        node.step_action = 'S';
        if (!is_regressionrun()) {
            char text[120];
            std::snprintf(text, sizeof text, "WARNING: Length or width in group %s does not match materials database.",
                          group.name);
            show_message(text);
        }
    }
}

// A polygon of the points in the 3-D frame at the given heights; null when
// a point cannot be converted.
template <typename Height>
PolygonPtr frame_polygon(int count, const PNT2D* points, Height height)
{
    PolygonPtr poly = create_polygon(count, 0);
    if (!poly)
        return poly;
    for (int i = 0; i < count; ++i) {
        double x = 0, y = 0;
        // One point that fails drops the whole polygon, so callers get either a complete outline
        // or null.
        if (!plan_to_model(points[i], x, y))
            return nullptr;
        update_polygon(poly.get(), i, x, y, height(points[i]), 0.0);
    }
    return poly;
}

// The roof planes of one plane object, its holes cut out; empty when the
// plane has too few points or lies wholly inside its holes.
PlaneList plane_object_planes(const PLANEOBJ_REC& plane, int number)
{
    PlaneList planes;
    if (plane.count <= 2)
        return planes;
    const PNT2D* points = plane.points.data();
    PolygonPtr poly = frame_polygon(plane.count, points, [&](const PNT2D& p) {
        double rise = 0.0;
        objects_plane_rise_at(p.x, p.y, plane.slope, plane.slope_direction, plane.count, points, rise);
        return plane.elevation + rise;
    });
    if (!poly)
        return planes;
    V3D_POLYLIST* node = create_polylist_node(planes, std::move(poly), static_cast<std::int16_t>(plane.id));
    clean_polygon(*node, 0);
    // Cleaning can leave the node without a polygon, so this test has to come before the normal is
    // taken from it.
    if (!node->polygon) {
        planes.clear();
        return planes;
    }
    polygon_normal(node->polygon.get(), node->normal);

    PlaneList holes;
    char name[OBJ_NAME_SIZE] = {};
    int hole_id = -1;
    while (objects_nextbyname(OBJ_HOLE, plane.id, name, hole_id)) {
        const HOLEOBJ_REC* hole = find_hole(hole_id);
        if (!hole || hole->count <= 2)
            continue;
        // Hole outlines are built at height 0 whatever the plane's elevation and slope; only their
        // plan position is set here.
        PolygonPtr outline = frame_polygon(hole->count, hole->points.data(), [](const PNT2D&) { return 0.0; });
        if (!outline)
            continue;
        V3D_POLYLIST* h = create_polylist_node(holes, std::move(outline), static_cast<std::int16_t>(plane.id));
        clean_polygon(*h, 1);
    }
    // Holes that cleaning emptied go first, so a plane left with none skips the cutting
    // altogether.
    purge_empty_planes(holes);
    if (!holes.empty()) {
        remove_covered_planes(planes, holes);
        project_cutout_lines(planes, holes);
        free_polylist(holes);
        // cutout_in_place changes the list and returns where to go on, so the loop must not
        // advance the iterator itself.
        for (auto it = planes.begin(); it != planes.end();)
            it = cutout_in_place(planes, it);
        purge_empty_planes(planes);
    }
    // The holes may leave several pieces of one plane; all carry the same id and group number, and
    // so count as one plane in the results.
    for (V3D_POLYLIST& piece : planes) {
        piece.id = static_cast<std::int16_t>(plane.id);
        piece.kind = OBJECT_PLANE_KIND;
        piece.group = number;
        piece.partial_offset = plane.partial_type == PARTIAL_CUSTOMIZED ? plane.partial_offset : 0.0;
        piece.tile_offset = plane.tile_offset / 12.0;
        piece.partial_placement = objects_partial_code(plane.partial_type);
        // object_strips lays from the low edge when this is 1 and from the high edge otherwise.
        piece.sequence = plane.sequence_type == SEQUENCE_LEFT_TO_RIGHT ? 0 : 1;
        piece.sequence_index = plane.sequence_index;
    }
    return planes;
}

}  // namespace

int objects_compute_planes()
{
    CoverageList& list = coverage_list();
    char group_name[OBJ_NAME_SIZE] = {};
    int group_id = -1;
    while (objects_nextbyname(OBJ_GROUP, -1, group_name, group_id)) {
        const GROUPOBJ_REC* group = find_group(group_id);
        if (!group)
            continue;
        try {
            list.emplace_back();
        } catch (const std::bad_alloc&) {
            show_message("ERROR(objects_compute_planes): Could not allocate memory for V3D_SECTLIST.");
            return 0;
        }
        V3D_SECTLIST& node = list.back();
        node.owner = OWNER_GROUP_OBJECT;
        node.kind = SK_REGULAR;
        node.name = group->name;
        node.section_no = -1;
        node.object_id = group->id;
        group_coverage_values(node, *group);

        char plane_name[OBJ_NAME_SIZE] = {};
        int plane_id = -1;
        // Numbers the planes used within the group, from 1. Planes of 4, 2 and 5 points get 1,
        // none and 2; a plane wholly cut away by its holes still uses up its number.
        int number = 1;
        while (objects_nextbyname(OBJ_PLANE, group->id, plane_name, plane_id)) {
            const PLANEOBJ_REC* plane = find_plane(plane_id);
            if (!plane || plane->count <= 2)
                continue;
            try {
                PlaneList pieces = plane_object_planes(*plane, number);
                node.planes.splice(node.planes.end(), pieces);
            } catch (const std::bad_alloc&) {
                show_message("ERROR(objects_compute_planes): Could not allocate memory for V3D_POLYLIST.");
                return 0;
            }
            ++number;
        }
    }
    return 1;
}

int objects_compute_details(const V3D_SECTLIST* node, DetailSegmentList* holder)
{
    if (!holder || !node || node->owner == OWNER_SECTION)
        return 0;
    const double units = world_units_per_foot();
    // The lengths below are divided by this scale, so without one nothing is added to the holder.
    if (units == 0.0)
        return 1;
    for (const DETAILOBJ_REC& detail : object_lists().details) {
        const PLANEOBJ_REC* plane = find_plane(detail.owner_plane);
        if (!plane || plane->owner_group != node->object_id || !find_group(plane->owner_group) || detail.count < 2)
            continue;
        const PNT2D& a = detail.points[0];
        const PNT2D& b = detail.points[1];
        const double run = dist_along_bearing(a, b, plane->slope_direction);
        // The slope is the rise per 12 of run. With a run of 120 plan units straight up a slope of
        // 6, the height is 60 and the sloped length about 134.2, or 13.42 feet at 10 units per
        // foot. The sign of the run does not matter, as the height is squared.
        const double height = run * plane->slope / 12.0;
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double length = std::sqrt(dx * dx + dy * dy + height * height) / units;
        try {
            DETAIL_SEGMENT piece;
            piece.from = V3D_POINT{0.0, 0.0, 0.0, -1.0};
            // Only the length is kept: the piece lies along x from zero, not where the detail was
            // drawn.
            piece.to = V3D_POINT{length, 0.0, 0.0, 0.0};
            piece.kind = 0;
            piece.material = detail.detail_material;
            piece.run = 0;
            // Pushing to the front leaves the pieces in the reverse of the detail list's order,
            // ahead of what the holder already had.
            holder->push_front(piece);
        } catch (const std::bad_alloc&) {
            // A piece that cannot be made is left out.
        }
    }
    return 1;
}
