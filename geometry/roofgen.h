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
// The result is empty when no plane could be made. Without interior
// outlines the planes must cover the generating polygon once in plan; when
// they fall short the trimming is done again, corrected past reflex corners
// whose valley ends a neighbour's plane early, and the corrected planes are
// taken when they come closer.
PlaneList generate_roof(PlaneList& generating, PlaneList* interior, const AttrArray& attrs,
                        std::int16_t id);

// While one of these lives (a whole rebuild of the roof planes), the
// "invalid height" message of the trimming is shown at most once in all the
// roofs generated; outside one, at most once per roof.
class RoofRebuildScope {
public:
    RoofRebuildScope();
    ~RoofRebuildScope();
    RoofRebuildScope(const RoofRebuildScope&) = delete;
    RoofRebuildScope& operator=(const RoofRebuildScope&) = delete;

private:
    bool reported_ = false;
    bool* outer_ = nullptr;
};

// The plane rising from the edge (x1, y1, z1)-(x2, y2, z2) at the slope,
// covering the box and cut off below zmin; a construction wall (every tag
// -9) for a slope below 0 or of 85 and more; none for an edge without extent
// in plan ("create_plane - Divide by Zero.").
std::optional<V3D_POLYLIST> create_plane(double x1, double y1, double z1, double x2, double y2,
                                         double z2, double slope, double xmax, double xmin,
                                         double ymax, double ymin, double zmin,
                                         std::int16_t id);

// Trims the plane at `it` against the planes of the next and the previous
// edge of the list (wrapping). neighbour_clip reports a negative base height
// once: `reported` is set when the message has been shown and keeps it from
// showing again.
void neighbour_clip(PlaneList& list, PlaneList::iterator it, double zbase, bool& reported);
void neighbour_clip2(PlaneList& list, PlaneList::iterator it, double zbase);

// Cut the plane back along its line with the next (previous) edge's plane,
// the line starting at the eave height zbase.
void clip_to_next_plane(V3D_POLYLIST& plane, CutlineList& lines, double zbase);
void clip_to_prev_plane(V3D_POLYLIST& plane, CutlineList& lines, double zbase);

// Drops every edge of the polygon with no extent in plan (it cannot carry a
// plane): its end vertex goes and its start takes over the next edge's
// slope (w) and attributes. True when one was dropped.
bool drop_zero_plan_edges(V3D_POLYGON& poly, AttrArray& attrs);

// Removes every plane whose first vertex is tagged as a construction wall.
void drop_wall_planes(PlaneList& planes);

// Cuts apart coplanar planes of the list whose side edges cross.
void separate_coplanar_planes(PlaneList& planes);
