#pragma once
// Curved roofs as flat facets: barrels (strips of at most 10 degrees with a
// break at the crown), cones and domes (slices whose chord is the panel
// width). Every facet is put at the head of its list; polygons run
// clockwise from their lowest level edge.
#include <cstdint>

#include "geometry/kernel3d.h"

// Polygon of 4 points P0..P3 (model feet) whose w at P0 and P2 are the arc
// angles in degrees. Width and offset in feet; radius_out gets the barrel
// radius. The polygon is freed.
PlaneList create_barrel_planes(PolygonPtr& polygon, double width, double& radius_out,
                               int placement, double offset, std::int16_t id);

// Polygon: centre, rim point, end point; w = the cone's slope in degrees.
// Width in inches; facet_width_out the chord of a full facet in inches.
PlaneList create_cone_planes(PolygonPtr& polygon, double width, int mode, std::int16_t id,
                             double& facet_width_out);

// Polygon: centre (w = rim elevation angle), rim point, end point.
PlaneList create_dome_planes(PolygonPtr& polygon, double width, int mode, double& radius_out,
                             std::int16_t id, double& facet_width_out);

std::optional<V3D_POLYLIST> create_cone_facet(const V3D_POINT& centre, double height,
                                              double base_z, double radius, double az1,
                                              double az2, std::int16_t id);
std::optional<V3D_POLYLIST> create_dome_facet(const V3D_POINT& centre, double base_z,
                                              double radius, double az1, double az2, double el1,
                                              double el2, std::int16_t id);
