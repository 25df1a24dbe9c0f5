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
// The section defaults equivalent of a group object (the objects' own).
int objects_group_to_secinfo(int object_id, INF_REC& rec);

// ---- Panel layout, drawing and the shell --------------------------------------------------
// 1 while the planes regression run is active.
int planes_regression_active();

}  // namespace seam

// The section defaults of a coverage node (a group object's equivalent for
// owner 1); 1 when found.
int coverage_node_defaults(const V3D_SECTLIST& node, INF_REC& rec);
