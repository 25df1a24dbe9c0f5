/*
 * Registers a callback that walks the section-owned nodes of the coverage list and hands each
 * plane's polygon to a visitor as world points.
 */
#include "estimating/helplineplanes.h"

#include <vector>

#include "annotations/helplines.h"
#include "estimating/sectlist.h"
#include "geometry/plan_scale.h"

void install_helpline_planes()
{
    set_helpline_plane_walk([](const PlanePolygonVisitor& visit) {
        // Scale and corner are read at each walk, so later changes are followed.
        const double u = world_units_per_foot();
        const double cx = world_corner_x(), cy = world_corner_y();
        std::vector<PNT2D> points;
        for (const V3D_SECTLIST& node : coverage_list_read()) {
            if (node.owner != OWNER_SECTION)
                continue;
            for (const V3D_POLYLIST& plane : node.planes) {
                if (!plane.polygon)
                    continue;
                points.clear();
                // Both axes are mirrored: with corner 100 and scale 2, x = 10 lands at 80.
                for (const V3D_POINT& v : plane.polygon->vertices)
                    points.push_back(PNT2D{cx - u * v.x, cy - u * v.y, 0});
                visit(points.data(), static_cast<int>(points.size()));
            }
        }
    });
}
