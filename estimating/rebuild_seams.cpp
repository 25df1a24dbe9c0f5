#include "estimating/rebuild_seams.h"

#include "model/runmode.h"

namespace seam {

int planes_regression_active() { return is_regressionrun(); }

}  // namespace seam
