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

// ---- Panel layout, drawing and the shell --------------------------------------------------
// 1 while the panel export collects.
int exportpanels_active();
// The panel export's announcement of a plane and of one counted panel.
void exportpanels_setplane(const V3D_SECTLIST& node, const V3D_POLYLIST& plane);
void exportpanels_addpanel(const V3D_POLYLIST& panel, double length);
// 1 while the planes regression run is active.
int planes_regression_active();

}  // namespace seam
