#pragma once
// The planes of one roof section from plain inputs: its low area with the
// slope of every edge, its outline, its interior outlines and the outlines
// of its cutouts. The glue that reads a section from the project store
// fills ROOF_SECTION_INPUT and calls build_section_planes.
#include <cstdint>
#include <vector>

#include "geometry/kernel3d.h"

// A low-area point: model feet, the slope in degrees of the edge to the
// next point (-1 unsloped, 0 level), and its edge's panel attributes.
struct ROOF_GEN_POINT {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double slope = -1.0;
    int partial_placement = 0;
    double panel_offset = 0.0;
    double tile_offset = 0.0;
};

// An interior child section: its outline (model feet) and its slope in
// degrees.
struct ROOF_INTERIOR {
    std::vector<V3D_POINT> outline;
    double slope = 0.0;
};

struct ROOF_SECTION_INPUT {
    std::int16_t id = 0;
    std::vector<ROOF_GEN_POINT> low_area;
    std::vector<V3D_POINT> outline;  // empty: no clipping
    std::vector<ROOF_INTERIOR> interiors;
    std::vector<std::vector<V3D_POINT>> cutouts;
    int partial_panel = 0;   // the section's own setting; 5 keeps each point's own
    bool tile_coverage = false;
};

// Partial-panel code for "Customized": each edge keeps its own.
inline constexpr int PARTIAL_PANEL_CUSTOMIZED = 5;

// The generating polygon and attribute array of a low area, cleaned
// clockwise: w of every vertex is its edge's slope.
void roof_generating_polygon(const ROOF_SECTION_INPUT& section, PlaneList& generating, AttrArray& attrs);

// Generates, clips to the outline, splits pinched planes and cuts the
// cutouts out; the planes come out clockwise and untagged (a flat section's
// single plane carries its -8 reference edge).
PlaneList build_section_planes(const ROOF_SECTION_INPUT& section);
