// The apex search of the dutch gable wizard.
#include "editing/dutchgable.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "planview/modes/inputpnt.h"
#include "planview/draw/viewmap.h"
#include "estimating/sectlist.h"
#include "geometry/kernel3d.h"
#include "geometry/plan_scale.h"
#include "geometry/planegroups.h"
#include "geometry/plangeom.h"
#include "geometry/plantests.h"
#include "model/message.h"
#include "model/sectchains.h"
#include "model/sections.h"
#include "model/settings.h"
#include "platform/paths.h"

namespace {

constexpr double DEG = 180.0 / std::numbers::pi;

// A plane's pitch (rise per 12) and the plan bearing of its normal, the
// uphill direction of a roof plane.
struct PITCH {
    double slope = 0.0;
    double bearing = 0.0;
};

PITCH pitch_of(const V3D_POLYLIST& plane)
{
    V3D_POINT n{};
    plane_normal(plane, n);
    // Roof planes keep downward normals, whose plan direction is uphill.
    if (n.z > 0.0)
        n = V3D_POINT{-n.x, -n.y, -n.z, n.w};
    PITCH p;
    p.slope = 12.0 * std::tan(std::acos(std::clamp(-n.z, -1.0, 1.0)));
    if (std::fabs(n.x) < 0.0001)
        p.bearing = n.y >= 0.0 ? 90.0 : 270.0;
    else if (std::fabs(n.y) < 0.0001)
        p.bearing = n.x >= 0.0 ? 0.0 : 180.0;
    else
        p.bearing = normalize_angle(std::atan2(n.y, n.x) * DEG);
    return p;
}

double folded(double d)
{
    d = std::fabs(normalize_angle(d));
    return std::min(d, 360.0 - d);
}

bool same_point(const V3D_POINT& a, const V3D_POINT& b) { return pnts3_equal(a.x, a.y, a.z, b.x, b.y, b.z) != 0; }

// The plane list of the 3-D node of the current section's chain.
const PlaneList* chain_planes()
{
    SECT_NODE* cur = current_section();
    if (!cur)
        return nullptr;
    SECT_REC head;
    if (s_get_rec(chain_head_number(cur->rec.number), head) == -1)
        return nullptr;
    for (const V3D_SECTLIST& node : coverage_list())
        if (node.owner == OWNER_SECTION && iequals(node.name, head.name))
            return &node.planes;
    return nullptr;
}

}  // namespace

int find_dutchgable_apex(DORMER_STATE& st, int px, int py)
{
    const PlaneList* planes = chain_planes();
    if (!planes)
        return 0;
    const double s = world_units_per_foot();
    const double cx = world_corner_x(), cy = world_corner_y();
    if (s <= 0.0)
        return 0;

    // The pick box's corners in the planes' feet.
    const int h = program_settings().selectboxsize * 2 + 4;
    const int corners[4][2] = {{px - h, py - h}, {px + h, py - h}, {px + h, py + h}, {px - h, py + h}};
    double feet[4][2] = {};
    for (int i = 0; i < 4; ++i) {
        double wx = 0, wy = 0;
        screentoworld(corners[i][0], corners[i][1], wx, wy);
        feet[i][0] = (cx - wx) / s;
        feet[i][1] = (cy - wy) / s;
    }

    // The picked plane: the first one holding a corner.
    int picked = -1;
    const V3D_POLYLIST* picked_plane = nullptr;
    int position = 0;
    for (const V3D_POLYLIST& plane : *planes) {
        if (plane.polygon && plane.polygon->count() > 0) {
            std::vector<PNT2D> plan;
            for (const V3D_POINT& v : plane.polygon->vertices)
                plan.push_back(PNT2D{v.x, v.y, 0});
            for (const auto& c : feet)
                if (pnt_in_polygon(c[0], c[1], plan.data(), static_cast<int>(plan.size()))) {
                    picked = position;
                    break;
                }
        }
        if (picked != -1) {
            picked_plane = &plane;
            break;
        }
        ++position;
    }
    if (!picked_plane)
        return 0;
    const PITCH end = pitch_of(*picked_plane);
    const double r = end.bearing;

    // The hip end, split or not, and its apex and lowest point.
    std::vector<int> set{picked};
    collect_coplanar_planes(*planes, set);
    std::sort(set.begin(), set.end());
    bool any = false, single = true;
    V3D_POINT apex{}, lowest{};
    position = 0;
    for (const V3D_POLYLIST& plane : *planes) {
        if (std::binary_search(set.begin(), set.end(), position++) && plane.polygon) {
            for (const V3D_POINT& v : plane.polygon->vertices) {
                if (!any) {
                    apex = lowest = v;
                    any = true;
                } else if (std::fabs(v.z - apex.z) < 0.0001 && !same_point(v, apex)) {
                    single = false;
                } else if (v.z > apex.z) {
                    apex = v;
                    single = true;
                } else if (v.z < lowest.z) {
                    lowest = v;
                }
            }
        }
    }
    if (!any) {
        show_message("Sorry, no apex was found.");
        return -1;
    }
    if (!single) {
        show_message("Sorry, no single apex was found.");
        return -1;
    }

    // The sloped planes through the apex on either side of the hip end;
    // on each side the one whose bearing is nearest to the end's.
    bool side1 = false, side2 = false;
    double m2 = 0.0, diff1 = 0.0, diff2 = 0.0;
    position = 0;
    for (const V3D_POLYLIST& plane : *planes) {
        if (position++ == picked || !plane.polygon)
            continue;
        const auto& vs = plane.polygon->vertices;
        if (std::none_of(vs.begin(), vs.end(), [&](const V3D_POINT& v) { return same_point(v, apex); }))
            continue;
        const PITCH n = pitch_of(plane);
        // A level plane has no pitch to meet the hip end with.
        if (!(n.slope > 1e-9) || !std::isfinite(n.slope))
            continue;
        const double d = folded(n.bearing - r);
        if (normalize_angle(n.bearing - r + 180.0) < 180.0) {
            if (!side1 || d < diff1) {
                side1 = true;
                diff1 = d;
                m2 = n.slope;
            }
        } else if (normalize_angle(n.bearing - r) < 180.0) {
            if (!side2 || d < diff2) {
                side2 = true;
                diff2 = d;
            }
        }
    }
    if (!side1 || !side2) {
        show_message("Sorry, apex neighbors weren't found.");
        return -1;
    }

    // The eave corners in world coordinates.
    const PNT2D a{cx - s * apex.x, cy - s * apex.y, 0};
    const PNT2D b{cx - s * lowest.x, cy - s * lowest.y, 0};
    const double down = normalize_angle(r + 180.0);
    const double run = dist_along_bearing(a, b, down);
    const double k = run * end.slope / m2;
    PNT2D mid, p;
    pnt_at_bearing(mid, a, run, down);
    pnt_at_bearing(p, mid, k, normalize_angle(r + 270.0));
    st.edge_start.x = p.x;
    st.edge_start.y = p.y;
    st.edge_start.z = lowest.z;
    st.edge_start.angle = std::atan(end.slope / 12.0) * DEG;
    pnt_at_bearing(p, mid, k, normalize_angle(r + 90.0));
    st.edge_end.x = p.x;
    st.edge_end.y = p.y;
    st.edge_end.angle = std::atan(m2 / 12.0) * DEG;
    return 1;
}
