#pragma once
// Edge tagging of a section's roof planes: eaves and headwalls under
// dormers first (assign_eaves), then ridges, hips, valleys, transitions,
// rakes, sidewalls and headwalls (tag_plane_edges); and the edge tests they
// use. The passes take the planes and what they need of the section as plain
// values; roofnode.h has the forms that take a section node.
#include <cstdint>
#include <functional>
#include <vector>

#include "geometry/kernel3d.h"

// 1 when every vertex's z equals vertex 0's within 0.0001; 0 otherwise or
// without polygon.
int is_flat_plane(const V3D_POLYLIST* plane);

// 1 when the edge's 3-D midpoint lies below another plane of the list (not
// `skip`) and, in plan, on or inside that plane's outline.
int edge_under_plane(const V3D_POINT& from, const V3D_POINT& to, const PlaneList& planes,
                     const V3D_POLYLIST* skip);

// The planes of one dormer (or barrel dormer) that is a child of the
// section asked about.
using DormerPlaneSets = std::vector<const PlaneList*>;

// 1 when the edge lies within one of the dormers: its start (plan) on or
// inside a plane of the dormer and its end on or inside any plane of that
// dormer. With exclude_level 1 an edge lying on one level edge of the
// dormer's plane does not count.
int edge_in_dormer(const V3D_POINT& from, const V3D_POINT& to, const DormerPlaneSets& dormers,
                   int exclude_level);

// The dormer test the passes call: (from, to, plane id, exclude_level) ->
// 1/0. Empty for a group object (no section, no dormers).
using DormerTest = std::function<int(const V3D_POINT&, const V3D_POINT&, std::int16_t, int)>;

// One point of a section's detail point list: a terminator ends a run and
// carries the run's material code in `code`; other points are model feet.
struct DETAIL_POINT {
    bool terminator = false;
    double x = 0.0;
    double y = 0.0;
    double code = -1.0;
};

// What assign_eaves needs of the section: its outline in model feet (list
// order, clockwise or not), its detail points, its eave material and the
// material a run's detail code stands for (-1 none).
struct EAVE_INPUT {
    std::vector<V3D_POINT> outline;
    std::vector<DETAIL_POINT> details;
    int eave_material = -1;
    // The material of a run's code, -1 none (read_detail_code's by default).
    std::function<int(double)> detail_material;
};

// Clears every tag but -8, then tags eaves (-5) and headwalls inside
// dormers (-11).
void assign_eaves(PlaneList& planes, const EAVE_INPUT& section, const DormerTest& in_dormer);

// Ridge, hip, valley, transition, rake, sidewall and headwall tags.
void tag_plane_edges(PlaneList& planes, const DormerTest& in_dormer);
