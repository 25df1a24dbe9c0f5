#include "geometry/roofsection.h"

#include <cmath>

#include "geometry/conventions.h"
#include "geometry/curvedroof.h"
#include "geometry/cutouts.h"
#include "geometry/plantests.h"
#include "geometry/polyclean.h"
#include "geometry/roofgen.h"

namespace {

PlaneList outline_list(const std::vector<V3D_POINT>& pts, int want_ccw, double w)
{
    PlaneList list;
    if (pts.size() < 3)
        return list;
    auto poly = std::make_unique<V3D_POLYGON>();
    for (const V3D_POINT& p : pts)
        poly->vertices.push_back({p.x, p.y, 0.0, w});
    create_polylist_node(list, std::move(poly), -1);
    clean_polygon(list.front(), want_ccw);
    purge_empty_planes(list);
    return list;
}

// True when the polygons have the same corners in plan (within the
// tolerance) in the same cyclic order.
bool same_plan_polygon(const V3D_POLYGON& a, const V3D_POLYGON& b)
{
    int n = a.count();
    if (n != b.count() || n == 0)
        return false;
    auto near = [](const V3D_POINT& p, const V3D_POINT& q) {
        return std::hypot(p.x - q.x, p.y - q.y) < geom::EPS;
    };
    for (int s = 0; s < n; ++s) {
        if (!near(a[0], b[s]))
            continue;
        bool all = true;
        for (int i = 1; i < n && all; ++i)
            all = near(a[i], b[(s + i) % n]);
        if (all)
            return true;
    }
    return false;
}

}  // namespace

void roof_generating_polygon(const ROOF_SECTION_INPUT& s, PlaneList& generating, AttrArray& attrs)
{
    generating.clear();
    attrs.clear();
    if (s.low_area.size() < 3)
        return;
    auto poly = std::make_unique<V3D_POLYGON>();
    for (const ROOF_GEN_POINT& p : s.low_area) {
        poly->vertices.push_back({p.x, p.y, p.z, p.slope});
        double placement = s.tile_coverage ? 1.0
                           : s.partial_panel == PARTIAL_PANEL_CUSTOMIZED ? p.partial_placement
                                                                         : s.partial_panel;
        attrs.push_back({placement, p.panel_offset, p.tile_offset, 0.0});
    }
    drop_zero_plan_edges(*poly, attrs);
    create_polylist_node(generating, std::move(poly), s.id);
    clean_polygon(generating.front(), 0, &attrs);
    purge_empty_planes(generating);
    // A low area with no extent (its points on one line) is a section
    // without a roof: say so.
    if (generating.empty() || generating.front().polygon->count() < 3)
        report_roof_not_made();
}

namespace {

// The planes a low area generates, clipped to the outline. A level edge
// makes the low area one flat plane when `flat_on_level` (a regular
// section); interior outlines rise inward when `use_interiors`.
PlaneList generated_planes(const ROOF_SECTION_INPUT& s, bool flat_on_level, bool use_interiors)
{
    PlaneList generating;
    AttrArray attrs;
    roof_generating_polygon(s, generating, attrs);
    if (generating.empty())
        return PlaneList{};
    if (flat_on_level && has_untagged_edge(generating)) {
        // A level edge: the low area is the one flat plane. Its first edge
        // that is not unsloped is the reference edge and gives the plane
        // its partial-panel placement and panel offset; it is not clipped.
        // Its other edges are untagged: the slopes (and the -1 of the
        // unsloped edges) belong to the generating polygon, not to a plane.
        V3D_POLYLIST& flat = generating.front();
        std::vector<V3D_POINT>& v = flat.polygon->vertices;
        bool have_reference = false;
        for (std::size_t k = 0; k < v.size(); ++k) {
            if (!have_reference && v[k].w != -1.0) {
                v[k].w = EDGE_FLAT_REFERENCE;
                have_reference = true;
                if (k < attrs.size()) {
                    flat.partial_placement = static_cast<std::int32_t>(attrs[k][0]);
                    flat.partial_offset = attrs[k][1];
                }
            } else {
                v[k].w = EDGE_NONE;
            }
        }
        return generating;
    }
    PlaneList interior;
    if (use_interiors)
        for (const ROOF_INTERIOR& in : s.interiors) {
            PlaneList one = outline_list(in.outline, 1, in.slope);
            interior.splice(interior.begin(), one);
        }
    PlaneList low_area;
    if (!s.outline.empty())
        low_area.push_back(copy_plane(generating.front()));
    PlaneList planes = generate_roof(generating, &interior, attrs, s.id);
    if (!s.outline.empty()) {
        PlaneList outline = outline_list(s.outline, 0, 0.0);
        // The planes lie within the low area: an outline that is the low
        // area itself leaves them as they are.
        if (!outline.empty() && same_plan_polygon(*outline.front().polygon, *low_area.front().polygon))
            return planes;
        planes = clip_planes_to_outline(planes, outline);
        split_self_touching_tagged(planes);
    }
    return planes;
}

// Cuts every plane of the list along the edges of the outline planes.
void cut_along(PlaneList& planes, const PlaneList& outlines)
{
    project_cutout_lines(planes, outlines);
    for (auto it = planes.begin(); it != planes.end();)
        it = cutout_in_place(planes, it);
    purge_empty_planes(planes);
}

void finish_planes(PlaneList& planes)
{
    for (V3D_POLYLIST& p : planes) {
        p.cutlines.clear();
        orient_polygon(p.polygon.get(), 0);
    }
}

}  // namespace

PlaneList build_curved_planes(char kind, const ROOF_CURVED_INPUT& c, std::int16_t id,
                              double& radius, double& facet_width)
{
    radius = 0.0;
    facet_width = 0.0;
    auto poly = std::make_unique<V3D_POLYGON>();
    poly->vertices = c.polygon;
    switch (kind) {
    case '5':
    case '7':
        return create_barrel_planes(poly, c.width, radius, c.placement, c.offset, id);
    case '4':
        return create_cone_planes(poly, c.width, c.placement, id, facet_width);
    case '6':
        return create_dome_planes(poly, c.width, c.placement, radius, id, facet_width);
    default:
        return PlaneList{};
    }
}

PlaneList build_dormer_planes(const ROOF_DORMER_INPUT& d, double& radius)
{
    radius = 0.0;
    if (d.kind == '7') {
        double facet_width = 0.0;
        return build_curved_planes('7', d.barrel, d.id, radius, facet_width);
    }
    ROOF_SECTION_INPUT s;
    s.id = d.id;
    s.low_area = d.low_area;
    s.outline = d.outline;
    s.partial_panel = d.partial_panel;
    s.tile_coverage = d.tile_coverage;
    PlaneList planes = generated_planes(s, false, false);
    finish_planes(planes);
    return planes;
}

ROOF_SECTION_PLANES build_section(const ROOF_SECTION_INPUT& s)
{
    ROOF_SECTION_PLANES out;
    // The dormers are built first, as their children are read; the last
    // child comes first.
    std::vector<const ROOF_DORMER_INPUT*> dormer_inputs;
    for (auto it = s.dormers.rbegin(); it != s.dormers.rend(); ++it) {
        ROOF_DORMER_PLANES dp;
        dp.kind = it->kind;
        dp.name = it->name;
        dp.id = it->id;
        dp.planes = build_dormer_planes(*it, dp.arc_radius);
        out.dormers.push_back(std::move(dp));
        dormer_inputs.push_back(&*it);
    }
    PlaneList& planes = out.planes;
    // A child kind standing on its own (not under a section) has no planes.
    if (s.kind == '4' || s.kind == '5' || s.kind == '6')
        planes = build_curved_planes(s.kind, s.curved, s.id, out.arc_radius, out.facet_width);
    else if (s.kind == '0')
        planes = generated_planes(s, true, true);
    if (!s.cutouts.empty() && !planes.empty()) {
        PlaneList cuts;
        for (const auto& c : s.cutouts) {
            PlaneList one = outline_list(c, 1, 0.0);
            cuts.splice(cuts.begin(), one);
        }
        remove_covered_planes(planes, cuts);
        cut_along(planes, cuts);
    }
    if (!out.dormers.empty() && !planes.empty()) {
        std::vector<DORMER_CUT> cuts;
        for (std::size_t i = 0; i < out.dormers.size(); ++i)
            if (!out.dormers[i].planes.empty())
                cuts.push_back({&out.dormers[i].planes, dormer_inputs[i]->side_overhang,
                                dormer_inputs[i]->front_overhang});
        PlaneList loops = cut_dormers_into_roof(planes, cuts);
        if (!loops.empty())
            cut_along(planes, loops);
    }
    finish_planes(planes);
    for (ROOF_DORMER_PLANES& dp : out.dormers)
        finish_planes(dp.planes);
    return out;
}

PlaneList build_section_planes(const ROOF_SECTION_INPUT& s)
{
    return build_section(s).planes;
}
