#pragma once
// Operations of other parts of the program that the coverage rebuild calls,
// each under its own name in namespace seam. Until their owners provide
// them, each does nothing (or answers the neutral value given). When an
// owner's operation arrives, its entry here forwards to it, so the swap
// happens in this one file.
#include "estimating/sectlist.h"
#include "model/secinfo.h"
#include "platform/win32.h"

namespace seam {

// ---- Roof objects -----------------------------------------------------------------
// Appends the group objects' nodes to the list; nothing for now.
void objects_compute_planes(CoverageList& nodes);
// The section defaults equivalent of a group object (the objects' own).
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
// The options get_drawoptions answers until the plan view keeps its own.
DRAW_OPTIONS& drawoptions();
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
