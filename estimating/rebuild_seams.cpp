/*
 * Answers the coverage rebuild's calls with neutral results, except the regression query, which
 * asks is_regressionrun.
 */
#include "estimating/rebuild_seams.h"

#include "model/runmode.h"

namespace seam {

int exportpanels_active() { return 0; }
void exportpanels_setplane(const V3D_SECTLIST&, const V3D_POLYLIST&) {}
void exportpanels_addpanel(const V3D_POLYLIST&, double) {}
int planes_regression_active() { return is_regressionrun(); }

}  // namespace seam
