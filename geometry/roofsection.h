#pragma once
// The planes of one roof section from plain inputs: its low area with the
// slope of every edge, its outline, its interior outlines and the outlines
// of its cutouts. The glue that reads a section from the project store
// fills ROOF_SECTION_INPUT and calls build_section_planes.
#include <cstdint>
#include <string>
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

// A curved roof (a barrel section or barrel dormer, a cone, a dome) as its
// builder receives it: the polygon of its first outline points (model feet,
// z the point's z, w the point's angle as the builder reads it), the
// coverage width (barrels: feet; cones and domes: inches) and the placement
// of partial panels (barrels: the first point's code and panel offset in
// feet; cones and domes: the cone/dome partial-panel mode 0..4).
struct ROOF_CURVED_INPUT {
    std::vector<V3D_POINT> polygon;
    double width = 0.0;
    int placement = 0;
    double offset = 0.0;
};

// A dormer ('3') or barrel dormer ('7') child of a section: its own low
// area and outline (a dormer) or barrel polygon (a barrel dormer), and the
// overhangs (inches) of its section defaults with which its footprint is
// cut out of the roof below.
struct ROOF_DORMER_INPUT {
    char kind = '3';
    std::string name;
    std::int16_t id = 0;
    std::vector<ROOF_GEN_POINT> low_area;
    std::vector<V3D_POINT> outline;
    int partial_panel = 0;
    bool tile_coverage = false;
    ROOF_CURVED_INPUT barrel;
    double side_overhang = 0.0;
    double front_overhang = 0.0;
};

struct ROOF_SECTION_INPUT {
    std::int16_t id = 0;
    std::vector<ROOF_GEN_POINT> low_area;
    std::vector<V3D_POINT> outline;  // empty: no clipping
    std::vector<ROOF_INTERIOR> interiors;
    std::vector<std::vector<V3D_POINT>> cutouts;
    int partial_panel = 0;   // the section's own setting; 5 keeps each point's own
    bool tile_coverage = false;
    // The section kind: '0' regular (generated from the low area), '4'
    // cone, '5' barrel, '6' dome (built from `curved`); any other kind (a
    // child section outside a section) builds no planes of its own.
    char kind = '0';
    ROOF_CURVED_INPUT curved;
    std::vector<ROOF_DORMER_INPUT> dormers;
};

// The planes of one dormer child, after they were cut at the roof below.
struct ROOF_DORMER_PLANES {
    char kind = '3';
    std::string name;
    std::int16_t id = 0;
    PlaneList planes;
    double arc_radius = 0.0;
};

// Everything a section's rebuild makes: its own planes (cut by its cutouts
// and by the footprints of its dormers), the radius of a barrel or dome and
// the facet width of a cone or dome, and the planes of its dormers, the
// last child first.
struct ROOF_SECTION_PLANES {
    PlaneList planes;
    double arc_radius = 0.0;
    double facet_width = 0.0;
    std::vector<ROOF_DORMER_PLANES> dormers;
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

// The facets of a curved roof of the kind ('4' cone, '5' and '7' barrel, '6'
// dome); radius and facet width as the builders give them. Empty for any
// other kind or a degenerate input.
PlaneList build_curved_planes(char kind, const ROOF_CURVED_INPUT& curved, std::int16_t id,
                              double& radius, double& facet_width);

// A dormer's own planes: generated from its low area and clipped to its
// outline (a dormer), or the facets of its barrel (a barrel dormer).
PlaneList build_dormer_planes(const ROOF_DORMER_INPUT& dormer, double& radius);

// The whole rebuild of one section: its dormers built (the last child
// first), its own planes (generated or curved; a low area with a level edge
// is one flat plane with its reference edge, unclipped), clipped, cut by its
// cutouts, the dormers cut into it and their footprints cut out of it,
// every plane clockwise.
ROOF_SECTION_PLANES build_section(const ROOF_SECTION_INPUT& section);
