#pragma once
// Roof generation: the roof planes of one section from its generating
// polygon (the low area, every edge with its slope) and the inward planes of
// its interior outlines. Model feet; generated planes run clockwise seen from
// above and leave here untagged.
#include <cstdint>
#include <optional>

#include "geometry/kernel3d.h"

// The roof planes of a section. The first node of `generating` holds the
// generating polygon: vertices with their heights in z and, in w, the slope
// in degrees of the edge to the next vertex (-1 unsloped). `attrs` holds four
// values per vertex: partial-panel placement, panel offset, tile offset,
// unused. `interior` holds one node per interior outline, counter-clockwise,
// every w its slope in degrees. Both input lists are emptied in every case.
//
// The planes are the faces of the weighted straight skeleton of the low
// area (with the interior outlines as holes): every sloped edge moves inward
// at 12 / rise per unit of height, so that its plane rises at its slope, and
// an unsloped edge (or one of 85 degrees or more) stays, so its neighbours'
// planes pass over it as a gable. They cover the low area once in plan,
// meet without gaps or steps, and come out one per
// sloped edge (more when an edge's face is pinched apart or wraps round a
// courtyard's planes), each starting at its lowest level edge, clockwise
// and untagged. Over a low area whose points stand at different heights
// every plane still holds its own edge: the wavefront starts where the
// planes stand at the lowest height and reaches each corner at its own
// height (over a convex low area the roof is the lower envelope of the
// edge planes); where it would meet itself before reaching the low area
// (an edge that rises so steeply along itself that a neighbour's plane
// passes under it) no planes are made, with a message.
// A low area with a level edge (slope 0) is one level plane. A low area whose edges cross or touch is refused with a
// message and gives no planes; an interior outline that crosses or lies
// outside is left out with a message. The result is empty when no plane
// could be made.
PlaneList generate_roof(PlaneList& generating, PlaneList* interior, const AttrArray& attrs,
                        std::int16_t id);

// While one of these lives (a whole rebuild of the roof planes), each
// message of the roof generation about a faulty low area is shown at most
// once in all the roofs generated; outside one, at most once per roof.
class RoofRebuildScope {
public:
    // The messages shown.
    struct Reports {
        bool invalid_height = false;
        bool crossing = false;
        bool interior_crossing = false;
        bool failed = false;
    };

    RoofRebuildScope();
    ~RoofRebuildScope();
    RoofRebuildScope(const RoofRebuildScope&) = delete;
    RoofRebuildScope& operator=(const RoofRebuildScope&) = delete;

private:
    Reports reports_;
    Reports* outer_ = nullptr;
};

// Says that a roof has no planes ("Error - Generate Roof - Roof Planes Not
// Made"), once in a rebuild.
void report_roof_not_made();

// The plane rising from the edge (x1, y1, z1)-(x2, y2, z2) at the slope,
// covering the box and cut off below zmin; a construction wall (every tag
// -9) for a slope below 0 or of 85 and more; none for an edge without extent
// in plan ("create_plane - Divide by Zero.").
std::optional<V3D_POLYLIST> create_plane(double x1, double y1, double z1, double x2, double y2,
                                         double z2, double slope, double xmax, double xmin,
                                         double ymax, double ymin, double zmin,
                                         std::int16_t id);

// Drops every edge of the polygon with no extent in plan (it cannot carry a
// plane): its end vertex goes and its start takes over the next edge's
// slope (w) and attributes. True when one was dropped.
bool drop_zero_plan_edges(V3D_POLYGON& poly, AttrArray& attrs);
