/*
 * Translates group and plane objects into the figures an estimate works with. One path copies a
 * group's coverage settings into a section-defaults record, converting units and narrowing codes
 * on the way. The other is plan geometry: a plane's contour direction comes from its slope
 * direction, and the rise at a point is measured from the polygon's farthest point down the slope.
 * Failures return 0, with the output preset to a default or left alone.
 */
#include "objects/objestimate.h"

#include "planview/modes/inputpnt.h"
#include "geometry/plan_scale.h"
#include "geometry/plantests.h"
#include "model/units.h"
#include "objects/objlists.h"

int objects_partial_code(int type)
{
    switch (type) {
    case 1: return 2;
    case 2: return 3;
    case 3: return 8;
    case 4: return 4;
    case 5: return 5;
    default: return 1;
    }
}

int objects_group_to_secinfo(int group_id, INF_REC& rec)
{
    rec = INF_REC{};
    // These defaults survive only when the group is not found; otherwise the panel sizes are
    // overwritten below.
    rec.cone_panel_width = 0.0;
    if (is_metric()) {
        rec.panel_width = from_display_units(0.5, UT_FEET);
        rec.panel_length = from_display_units(12.0, UT_FEET);
    }
    const GROUPOBJ_REC* g = find_group(group_id);
    if (!g)
        return 0;
    const GROUPTEMPLATE_REC& c = g->coverage;
    // Keeps only the low 16 bits, so 65537 becomes 1.
    auto low16 = [](std::int32_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF)); };
    // Inches to feet: a width of 18 gives 1.5.
    rec.panel_width = c.metalpanel_width / 12.0;
    rec.panel_length = c.metalpanel_length / 12.0;
    rec.overlap = c.overlap;
    rec.panel_material = low16(c.metalpanel_material);
    rec.partial_panel = static_cast<std::int16_t>(objects_partial_code(c.partial_type));
    rec.substrate_material = low16(c.substrate_material);
    rec.overlap_material = low16(c.overlap_material);
    rec.grid_orientation = 'V';
    rec.clip_material = low16(c.clip_material);
    rec.clip_amount = c.clip_amount;
    rec.fastener_material = low16(c.fastener_material);
    rec.fastener_amount = c.fastener_amount;
    // A unit outside 1 to 4 is stored as 0.
    rec.fastener_unit = static_cast<std::int16_t>(c.fastener_unit >= 1 && c.fastener_unit <= 4 ? c.fastener_unit : 0);
    rec.flat_sheet_material = low16(c.flatsheet_material);
    rec.coverage_type = c.coverage_type == 1 ? 1 : 0;
    rec.tile_material = low16(c.tileshingle_material);
    rec.waste_factor = c.tileshingle_waste;
    return 1;
}

int objects_plane_slopevector(int plane_id, V3D_POINT& vector)
{
    vector = V3D_POINT{1.0, 0.0, 0.0, 1.0};
    const PLANEOBJ_REC* p = find_plane(plane_id);
    if (!p)
        return 0;
    const PNT2D origin{0.0, 0.0, 0};
    PNT2D ahead;
    // A three-quarter turn from the fall direction runs along the contour: 180 + 270 = 450, the
    // same bearing as 90.
    pnt_at_bearing(ahead, origin, 100.0, normalize_angle(p->slope_direction + 270.0));
    double x0, y0, x1, y1;
    // If either conversion fails, the caller keeps the preset (1, 0, 0, 1).
    if (!plan_to_model(origin, x0, y0) || !plan_to_model(ahead, x1, y1))
        return 0;
    V3D_POINT v{x1 - x0, y1 - y0, 0.0, 1.0};
    vec_normalize(v);
    v.z = 0.0;
    v.w = 1.0;
    vector = v;
    return 1;
}

int polygon_farthest_point(double bearing, int count, const PNT2D* points, PNT2D& out)
{
    if (count <= 0 || !points)
        return 0;
    // The projection as a dot product with the bearing's unit vector, so
    // that points level across the bearing tie exactly.
    const PNT2D origin{0.0, 0.0, 0};
    PNT2D unit;
    pnt_at_bearing(unit, origin, 1.0, normalize_angle(bearing));
    auto along = [&](const PNT2D& p) { return p.x * unit.x + p.y * unit.y; };
    int best = 0;
    double best_along = along(points[0]);
    for (int i = 1; i < count; ++i) {
        const double a = along(points[i]);
        // Strictly greater, so a later point that ties does not replace the first.
        if (a > best_along) {
            best_along = a;
            best = i;
        }
    }
    out = points[best];
    return 1;
}

int objects_plane_rise_at(double x, double y, double slope, double slope_direction, int count,
                          const PNT2D* points, double& rise)
{
    rise = 0.0;
    const double units = world_units_per_foot();
    PNT2D lowest;
    if (units == 0.0 || !polygon_farthest_point(slope_direction, count, points, lowest))
        return 0;
    const PNT2D at{x, y, 0};
    // Measured against the fall, starting at the lowest point. At slope 6, a point 20 feet uphill
    // gives 20 * 6 / 12 = 10 feet of rise.
    const double uphill = dist_along_bearing(lowest, at, normalize_angle(slope_direction + 180.0));
    rise = uphill * slope / (12.0 * units);
    return 1;
}
