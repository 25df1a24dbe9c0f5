#pragma once
// The 3D view's scene from the coverage section list: which nodes are
// shown, their extents, the scene limits and the hidden-surface tree.
#include "estimating/sectlist.h"
#include "geometry/view3d.h"

// 1 when the node is shown in the 3D view (the PROJECT pseudo-section with
// no current object shows every node).
int view3d_node_shown(const V3D_SECTLIST& node);
// The extents over every vertex of the roof planes of the shown nodes;
// all 0 when none.
void view3d_scene_extents(const CoverageList& list, SCENE_EXTENTS& out);
void view3d_set_limits();
// Rebuilds the hidden-surface tree from the shown nodes' planes.
void build_view3d_scene();
