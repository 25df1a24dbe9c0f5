#include "estimating/rebuild_seams.h"

#include "model/runmode.h"
#include "objects/objestimate.h"

namespace seam {

int objects_group_to_secinfo(int object_id, INF_REC& rec) { return ::objects_group_to_secinfo(object_id, rec); }

int planes_regression_active() { return is_regressionrun(); }

}  // namespace seam
