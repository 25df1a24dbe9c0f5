#pragma once
// The 3D view's scene from the coverage section list: which nodes are
// shown, their extents, the scene limits and the hidden-surface tree.
#include <cstddef>
#include <functional>
#include <vector>

#include "estimating/sectlist.h"
#include "geometry/view3d.h"

// 1 when the node is shown in the 3D view (the PROJECT pseudo-section with
// no current object shows every node).
int view3d_node_shown(const V3D_SECTLIST& node);
// The extents over every vertex of the roof planes of the shown nodes;
// all 0 when none.
void view3d_scene_extents(const CoverageList& list, SCENE_EXTENTS& out);
// The scene's limits set from the extents. With beside given, the caller's
// thread runs it while the nodes' corners are taken on the kept helpers
// (it must not touch the nodes' planes nor the 3D view's state).
void view3d_set_limits(const std::function<void()>& beside = {});
// Makes the hidden-surface tree of the shown nodes' planes, a part for
// each node (nodes whose planes come too near each other share one): the
// parts of the tree before whose planes are still the same are kept, the
// others built. After free_bsp_tree it builds every part: the tree equals
// the one kept parts make, node for node. Returns the parts built; cloned,
// when given, gets the nodes whose planes were cloned anew.
std::size_t build_view3d_scene(std::vector<const V3D_SECTLIST*>* cloned = nullptr);
// Operation 0 of the panel layout draws its strip seams (solid) and tile
// intervals (dashed) on the 3D view's hidden-surface copies of the planes
// through these; the shell installs them at start-up.
void install_view3d_strip_hooks();
