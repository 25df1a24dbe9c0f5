#include "geometry/roofsection.h"

#include "geometry/cutouts.h"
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
}

PlaneList build_section_planes(const ROOF_SECTION_INPUT& s)
{
    PlaneList generating;
    AttrArray attrs;
    roof_generating_polygon(s, generating, attrs);
    if (generating.empty())
        return PlaneList{};
    PlaneList planes;
    bool level = false;
    for (const V3D_POINT& v : generating.front().polygon->vertices)
        level = level || v.w == 0.0;
    if (level) {
        V3D_POLYLIST& flat = generating.front();
        bool marked = false;
        for (V3D_POINT& v : flat.polygon->vertices) {
            if (!marked && v.w != -1.0) {
                v.w = EDGE_FLAT_REFERENCE;
                marked = true;
            } else {
                v.w = EDGE_NONE;
            }
        }
        if (!attrs.empty()) {
            flat.partial_placement = static_cast<std::int32_t>(attrs[0][0]);
            flat.partial_offset = attrs[0][1];
            flat.tile_offset = attrs[0][2];
        }
        planes.splice(planes.end(), generating);
    } else {
        PlaneList interior;
        for (const ROOF_INTERIOR& in : s.interiors) {
            PlaneList one = outline_list(in.outline, 1, in.slope);
            interior.splice(interior.end(), one);
        }
        planes = generate_roof(generating, &interior, attrs, s.id);
    }
    if (!s.outline.empty()) {
        PlaneList outline = outline_list(s.outline, 0, 0.0);
        planes = clip_planes_to_outline(planes, outline);
        split_self_touching_tagged(planes);
    }
    if (!s.cutouts.empty()) {
        PlaneList cuts;
        for (const auto& c : s.cutouts) {
            PlaneList one = outline_list(c, 1, 0.0);
            cuts.splice(cuts.end(), one);
        }
        remove_covered_planes(planes, cuts);
        project_cutout_lines(planes, cuts);
        for (auto it = planes.begin(); it != planes.end();)
            it = cutout_in_place(planes, it);
        purge_empty_planes(planes);
    }
    for (V3D_POLYLIST& p : planes) {
        p.cutlines.clear();
        orient_polygon(p.polygon.get(), 0);
    }
    return planes;
}
