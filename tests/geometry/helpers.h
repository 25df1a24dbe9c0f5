#pragma once
#include <cmath>
#include <initializer_list>
#include <vector>

#include "geometry/kernel3d.h"

inline PolygonPtr make_poly(std::initializer_list<V3D_POINT> pts)
{
    auto poly = std::make_unique<V3D_POLYGON>();
    poly->vertices.assign(pts.begin(), pts.end());
    return poly;
}

// Puts a plane with these vertices at the head of the list.
inline V3D_POLYLIST& add_plane(PlaneList& list, std::initializer_list<V3D_POINT> pts, short id = 0)
{
    return *create_polylist_node(list, make_poly(pts), id);
}

inline bool near3(const V3D_POINT& a, const V3D_POINT& b, double tol = 1e-6)
{
    return std::fabs(a.x - b.x) < tol && std::fabs(a.y - b.y) < tol && std::fabs(a.z - b.z) < tol;
}

// True when the polygon holds exactly these points in this cyclic order,
// starting anywhere.
inline bool same_ring(const V3D_POLYGON& poly, std::vector<V3D_POINT> pts)
{
    int n = poly.count();
    if (n != static_cast<int>(pts.size()))
        return false;
    for (int s = 0; s < n; ++s) {
        bool ok = true;
        for (int i = 0; i < n && ok; ++i)
            ok = near3(poly[(s + i) % n], pts[static_cast<std::size_t>(i)]);
        if (ok)
            return true;
    }
    return false;
}
