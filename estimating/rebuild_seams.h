#pragma once
// Operations of other parts of the program that the coverage rebuild calls,
// each under its own name in namespace seam. Until their owners provide
// them, each does nothing (or answers the neutral value given). When an
// owner's operation arrives, its entry here forwards to it, so the swap
// happens in this one file.
#include <cstdint>
#include <vector>

#include "estimating/sectlist.h"
#include "geometry/kernel3d.h"
#include "model/secinfo.h"
#include "platform/win32.h"

namespace seam {

// ---- Roof generation --------------------------------------------------------
// The roof planes of a generating polygon (low area with the slope of every
// edge in w) and its interior outlines; both inputs are emptied. Empty for
// now.
PlaneList generate_roof(PlaneList& generating, PlaneList* interior, const AttrArray& attrs,
                        std::int16_t id);
// The planes trimmed to the first outline plane; the outline list is
// emptied. For now the planes as they were.
PlaneList clip_planes_to_outline(PlaneList& planes, PlaneList& outlines);
// Curved sections; empty for now.
PlaneList create_barrel_planes(PolygonPtr& polygon, double width, double& radius_out, int placement,
                               double offset, std::int16_t id);
PlaneList create_cone_planes(PolygonPtr& polygon, double width, int mode, std::int16_t id,
                             double& facet_width_out);
PlaneList create_dome_planes(PolygonPtr& polygon, double width, int mode, double& radius_out,
                             std::int16_t id, double& facet_width_out);
// Cutouts: planes a cutout covers, cut lines of outlines on the planes, the
// split of a plane along its cut-line loops (in place; returns the iterator
// past the pieces). For now: nothing, nothing, the plane as it is.
void remove_covered_planes(PlaneList& planes, const PlaneList& cutouts);
void project_cutout_lines(PlaneList& planes, const PlaneList& outlines);
PlaneList::iterator cutout_in_place(PlaneList& planes, PlaneList::iterator it);
// One dormer for cut_dormers_into_roof: its planes and overhangs (inches).
struct DORMER_CUT {
    PlaneList* planes = nullptr;
    double side_overhang = 0.0;
    double front_overhang = 0.0;
};
// The plan loops of the dormers cut into the roof; empty for now.
PlaneList cut_dormers_into_roof(PlaneList& roof, const std::vector<DORMER_CUT>& dormers);
// 1 when the first plane's polygon has a vertex whose w is exactly 0.
int has_untagged_edge(const PlaneList& planes);
// 1 when every vertex's z equals vertex 0's within 0.0001. For now 0.
int is_flat_plane(const V3D_POLYLIST* plane);

// ---- Passes over the coverage section list ------------------------------------
void assign_eaves(V3D_SECTLIST& node, CoverageList& nodes);
void merge_connected_sections(CoverageList& nodes);
void group_coplanar_planes(CoverageList& nodes);
void tag_plane_edges(V3D_SECTLIST& node, CoverageList& nodes);
// The offset planes of a node; for now a copy of its planes.
PlaneList create_offset_polylist(const V3D_SECTLIST& node);

// ---- Roof objects -----------------------------------------------------------------
// Appends the group objects' nodes to the list; nothing for now.
void objects_compute_planes(CoverageList& nodes);
// The section defaults equivalent of a group object; 0 (none) for now.
int objects_group_to_secinfo(int object_id, INF_REC& rec);
// The detail segments of a group object's detail objects; none for now.
void objects_compute_details(const V3D_SECTLIST& node, DetailSegmentList& segments);

// ---- 3-D view ------------------------------------------------------------------------
void free_bsp_tree();
// 1 while a hidden-surface tree exists; 0 for now.
int bsp_tree_exists();
void build_view3d_scene();
void clear_edge_tags();
void mark_shared_edges();

// ---- Panel layout, drawing and the shell --------------------------------------------------
// The panel layout of a node with an operation (0 seams for the 3-D view,
// 6 counting); nothing for now.
void calculate_panels(HDC dc, V3D_SECTLIST& node, int operation);
// The user's display options: coverage mode and the three label flags.
struct DRAW_OPTIONS {
    int coverage_mode = 100;
    int section_labels = 1;
    int plane_labels = 1;
    int third_flag = 1;
};
DRAW_OPTIONS get_drawoptions();
void start_display_list();
void stop_display_list();
// The plan drawing of a redraw (type 1) or of the estimate (type 2).
void draw_plan(const DRAW_OPTIONS& options);
// 1 while the panel export collects.
int exportpanels_active();
// 1 while the planes regression run is active.
int planes_regression_active();

}  // namespace seam

// The section defaults of a coverage node (a group object's equivalent for
// owner 1); 1 when found.
int coverage_node_defaults(const V3D_SECTLIST& node, INF_REC& rec);
