#pragma once
// Plane results and cut lists of the counting pass, the area totals of a
// coverage node, and the small plane measures the layout uses.
#include <vector>

#include "estimating/sectlist.h"
#include "geometry/kernel3d.h"
#include "geometry/planemeasure.h"

// The result of the group, created (in group order) when missing; null for
// no node or a group below 1.
PLANE_RESULT* add_plane_result(V3D_SECTLIST* node, int group, double pitch);

// Records one counted length on its group's cut list: 0 without node, 1
// when the group has no result, else the count of the run it merged into
// (a new run gives 1).
int add_panel_length(V3D_SECTLIST* node, double length, double value, double net_length,
                     double waste, double area, int group, int run);

// total_area and every result's area from the node's roof planes.
void sum_plane_areas(V3D_SECTLIST& node);
// The same sums from the areas of the node's planes (one for each, in
// order) as plane_area gave them.
void sum_plane_areas(V3D_SECTLIST& node, const std::vector<double>& areas);
// Whether the node holds, bit for bit, the sums sum_plane_areas(node, areas)
// would leave.
bool plane_areas_summed(const V3D_SECTLIST& node, const std::vector<double>& areas);

// The true area of a plane in square feet (0 for none or under 3 vertices).
double plane_area(const V3D_POLYLIST* plane);

// Rise per 12 of a plane (get_plane_pitch of its normal).
double plane_pitch_of(const V3D_POLYLIST& plane);

// |a x b| / 2.
double triangle_area(const V3D_POINT& a, const V3D_POINT& b);

// Extents along axes A and B, relative to the origin plane's first vertex,
// of every plane of the group chain from `first`; every such plane gets the
// done mark 10 in its kind word.
void group_extents(V3D_POLYLIST* first, const V3D_POLYLIST& origin, double& min_a, double& max_a,
                   double& min_b, double& max_b, const V3D_POINT& axis_a, const V3D_POINT& axis_b);

// Extents of all vertices along the first plane's horizontal direction,
// relative to its first vertex; 0, 0 for an empty list.
void plane_run_extent(const PlaneList& planes, double& min, double& max);

// The unit direction of a flat section's reference edge: the first low-area
// edge whose edge value is not -1; (1, 0, 0) when none.
void section_reference_edge(int section_no, V3D_POINT& out);
