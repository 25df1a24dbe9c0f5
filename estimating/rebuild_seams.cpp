#include "estimating/rebuild_seams.h"

#include "model/runmode.h"
#include "objects/objestimate.h"

namespace seam {

void objects_compute_planes(CoverageList&) {}
int objects_group_to_secinfo(int object_id, INF_REC& rec) { return ::objects_group_to_secinfo(object_id, rec); }
void objects_compute_details(const V3D_SECTLIST&, DetailSegmentList&) {}

void free_bsp_tree() {}
int bsp_tree_exists() { return 0; }
void build_view3d_scene() {}
void clear_edge_tags() {}
void mark_shared_edges() {}

void calculate_panels(HDC, V3D_SECTLIST&, int) {}
DRAW_OPTIONS& drawoptions()
{
    static DRAW_OPTIONS options;
    return options;
}
DRAW_OPTIONS get_drawoptions() { return drawoptions(); }
void draw_plan(const DRAW_OPTIONS&) {}
int exportpanels_active() { return 0; }
int planes_regression_active() { return is_regressionrun(); }

}  // namespace seam
