#include "estimating/rebuild_seams.h"
#include <iterator>
#include "geometry/polyclean.h"

namespace seam {

PlaneList generate_roof(PlaneList& generating, PlaneList* interior, const AttrArray&, std::int16_t)
{
    free_polylist(generating);
    if (interior)
        free_polylist(*interior);
    return {};
}

PlaneList clip_planes_to_outline(PlaneList& planes, PlaneList& outlines)
{
    free_polylist(outlines);
    PlaneList out;
    out.splice(out.end(), planes);
    return out;
}

PlaneList create_barrel_planes(PolygonPtr& polygon, double, double& radius_out, int, double, std::int16_t)
{
    polygon.reset();
    radius_out = 0.0;
    return {};
}

PlaneList create_cone_planes(PolygonPtr& polygon, double, int, std::int16_t, double& facet_width_out)
{
    polygon.reset();
    facet_width_out = 0.0;
    return {};
}

PlaneList create_dome_planes(PolygonPtr& polygon, double, int, double& radius_out, std::int16_t,
                             double& facet_width_out)
{
    polygon.reset();
    radius_out = 0.0;
    facet_width_out = 0.0;
    return {};
}

void remove_covered_planes(PlaneList&, const PlaneList&) {}
void project_cutout_lines(PlaneList&, const PlaneList&) {}

PlaneList::iterator cutout_in_place(PlaneList& planes, PlaneList::iterator it)
{
    if (it != planes.end())
        free_segments(it->cutlines);
    return it == planes.end() ? it : std::next(it);
}

PlaneList cut_dormers_into_roof(PlaneList&, const std::vector<DORMER_CUT>&) { return {}; }

int has_untagged_edge(const PlaneList& planes)
{
    if (planes.empty() || !planes.front().polygon)
        return 0;
    for (const V3D_POINT& v : planes.front().polygon->vertices) {
        if (v.w == 0.0)
            return 1;
    }
    return 0;
}

int is_flat_plane(const V3D_POLYLIST*) { return 0; }

void assign_eaves(V3D_SECTLIST&, CoverageList&) {}
void merge_connected_sections(CoverageList&) {}
void group_coplanar_planes(CoverageList&) {}
void tag_plane_edges(V3D_SECTLIST&, CoverageList&) {}

PlaneList create_offset_polylist(const V3D_SECTLIST& node)
{
    PlaneList out;
    for (const V3D_POLYLIST& p : node.planes)
        out.push_back(copy_plane(p));
    return out;
}

void objects_compute_planes(CoverageList&) {}
int objects_group_to_secinfo(int, INF_REC&) { return 0; }
void objects_compute_details(const V3D_SECTLIST&, DetailSegmentList&) {}

void free_bsp_tree() {}
int bsp_tree_exists() { return 0; }
void build_view3d_scene() {}
void clear_edge_tags() {}
void mark_shared_edges() {}

void calculate_panels(HDC, V3D_SECTLIST&, int) {}
DRAW_OPTIONS get_drawoptions() { return {}; }
void start_display_list() {}
void stop_display_list() {}
void draw_plan(const DRAW_OPTIONS&) {}
int exportpanels_active() { return 0; }
int planes_regression_active() { return 0; }

}  // namespace seam
