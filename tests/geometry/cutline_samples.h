#pragma once
// Sections over seeded outlines and plane lists with cut lines for the joining of a plane's cut lines
// (merge_plane_lines): the planes of a generated section cut against each
// other pair by pair, with a large dormer-like plane over the whole section
// cut against every roof plane, for the differential test and the benchmark.
// Every call with the same arguments builds the same list.
#include <algorithm>
#include <cmath>
#include <random>

#include "geometry/kernel3d.h"
#include "geometry/planecut.h"
#include "geometry/roofsection.h"
#include "tests/geometry/outline_samples.h"

namespace cutline_samples {

// Shape 0: stepped rectilinear, 1: star-shaped, 2: serrated circle.
inline OutlineXY outline(int shape, int corners)
{
    std::mt19937 rng(1000u + static_cast<unsigned>(corners));
    if (shape == 0)
        return stepped_outline(rng, corners);
    if (shape == 1)
        return star_outline(rng, corners);
    OutlineXY pts;
    for (int i = 0; i < corners; ++i) {
        double a = 2.0 * M_PI * i / corners + 0.1;
        double r = i % 2 ? 46.0 : 50.0;
        pts.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return pts;
}

// A section at 6 in 12 on every edge whose outline is its low area.
inline ROOF_SECTION_INPUT section_input(int shape, int corners)
{
    ROOF_SECTION_INPUT s;
    s.id = 1;
    const double slope = std::atan(0.5) * 57.29577951308232;
    for (const auto& p : outline(shape, corners)) {
        ROOF_GEN_POINT g;
        g.x = p.first;
        g.y = p.second;
        g.slope = slope;
        s.low_area.push_back(g);
        s.outline.push_back({g.x, g.y, 0.0, 0.0});
    }
    return s;
}

// The section's planes, every pair cut against each other (both keep the
// line, linked as partners), and at the head a plane tilted over the whole
// section at roof height cut against every roof plane (only it keeps the
// lines), as a dormer's planes are cut into a roof.
inline PlaneList section_cut_lines(int shape, int corners)
{
    const ROOF_SECTION_INPUT input = section_input(shape, corners);
    PlaneList planes = build_section_planes(input);
    double xmax = -1e300, ymax = -1e300, xmin = 1e300, ymin = 1e300, zmax = 0.0;
    for (const ROOF_GEN_POINT& g : input.low_area) {
        xmax = std::max(xmax, g.x), xmin = std::min(xmin, g.x);
        ymax = std::max(ymax, g.y), ymin = std::min(ymin, g.y);
    }
    for (const V3D_POLYLIST& p : planes)
        for (const V3D_POINT& v : p.polygon ? p.polygon->vertices : std::vector<V3D_POINT>{})
            zmax = std::max(zmax, v.z);
    for (auto a = planes.begin(); a != planes.end(); ++a)
        for (auto b = std::next(a); b != planes.end(); ++b)
            if (a->polygon && b->polygon)
                cut_plane_pair(*a, *b, 1);
    auto cover = std::make_unique<V3D_POLYGON>();
    const double z0 = 0.2 * zmax, z1 = 0.6 * zmax;
    cover->vertices = {{xmin - 1, ymin - 1, z0, 0.0},
                       {xmax + 1, ymin - 1, z0, 0.0},
                       {xmax + 1, ymax + 1, z1, 0.0},
                       {xmin - 1, ymax + 1, z1, 0.0}};
    V3D_POLYLIST& dormer = *create_polylist_node(planes, std::move(cover), 2);
    for (V3D_POLYLIST& r : planes)
        if (&r != &dormer && r.polygon)
            cut_plane_pair(dormer, r, 0);
    orient_plane_lines(dormer, 1);
    return planes;
}

}  // namespace cutline_samples
