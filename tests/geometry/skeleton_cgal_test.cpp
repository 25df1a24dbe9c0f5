// The planes of equal-pitch roofs against CGAL's interior straight skeleton
// of the same outlines, corner for corner (run only where CGAL is
// installed).
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "geometry/roofsection.h"
#include "tests/geometry/outline_samples.h"
#include "tests/geometry/roof_helpers.h"

#ifdef VANTREL_COMPARE_WITH_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_2.h>
#include <CGAL/create_straight_skeleton_2.h>
#endif

#ifdef VANTREL_COMPARE_WITH_CGAL
namespace {

using Corner = std::array<double, 3>;

// The corners without repeats (within tol) and without corners on the
// line of their neighbours.
std::vector<Corner> cleaned(std::vector<Corner> c, double tol)
{
    // Each removal gives the remaining corners new neighbours, so the scan restarts until a full
    // pass removes nothing. Fewer than three corners end it, which leaves a collapsed ring with
    // two.
    for (bool again = true; again && c.size() >= 3;) {
        again = false;
        for (std::size_t i = 0; i < c.size(); ++i) {
            const Corner& a = c[(i + c.size() - 1) % c.size()];
            const Corner& b = c[i];
            const Corner& d = c[(i + 1) % c.size()];
            double ux = b[0] - a[0], uy = b[1] - a[1], vx = d[0] - b[0], vy = d[1] - b[1];
            // Only x and y are tested, so a corner in line in plan goes whatever its height. The
            // cross product over the summed edge lengths approximates the distance of b from the
            // line a-d: (0,0), (5,0), (10,0) gives 0 and drops the middle corner.
            if (std::hypot(ux, uy) < tol || std::fabs(ux * vy - uy * vx) < tol * (std::hypot(ux, uy) + std::hypot(vx, vy))) {
                // The erase invalidates references into the vector, so the loop must break before
                // a, b or d is read again.
                c.erase(c.begin() + static_cast<std::ptrdiff_t>(i));
                again = true;
                break;
            }
        }
    }
    return c;
}

// True when b is a rotation of a, corner for corner within tol.
bool same_ring(const std::vector<Corner>& a, const std::vector<Corner>& b, double tol)
{
    if (a.size() != b.size())
        return false;
    std::size_t n = a.size();
    // Tries each start s in b: P,Q,R matches R,P,Q at s = 1. A ring running the other way does not
    // match, and two empty rings give false.
    for (std::size_t s = 0; s < n; ++s) {
        bool all = true;
        for (std::size_t i = 0; i < n && all; ++i)
            for (int k = 0; k < 3 && all; ++k)
                all = std::fabs(a[i][k] - b[(s + i) % n][k]) < tol;
        if (all)
            return true;
    }
    return false;
}

}  // namespace
#endif

TEST(SkeletonAgainstCgal, EqualPitchPlanesMatchTheInteriorStraightSkeleton)
{
#ifndef VANTREL_COMPARE_WITH_CGAL
    GTEST_SKIP() << "CGAL is not installed";
#else
    using K = CGAL::Exact_predicates_inexact_constructions_kernel;
    std::mt19937 rng(2024);
    std::uniform_int_distribution<int> corners(4, 120);
    int compared = 0;
    for (int k = 0; k < 80; ++k) {
        // Clearing the lowest bit makes the stepped outline's count even, so 7 becomes 6.
        OutlineXY pts = k % 2 == 0 ? stepped_outline(rng, corners(rng) & ~1) : star_outline(rng, corners(rng));
        // Runs from 1 to 24 and then repeats. As k also picks the outline kind, stepped outlines
        // get the odd rises and stars the even ones.
        double rise = 1 + k % 24;
        double pitch = pitch_deg(rise);
        PlaneList planes = build_section_planes(section_of(pts, std::vector<double>(pts.size(), pitch)));

        CGAL::Polygon_2<K> poly;
        for (const auto& p : pts)
            poly.push_back(K::Point_2(p.first, p.second));
        auto ss = CGAL::create_interior_straight_skeleton_2(poly.vertices_begin(), poly.vertices_end(), K());
        ASSERT_TRUE(ss);
        double scale = 0.0;
        for (const auto& p : pts)
            scale = std::max({scale, std::fabs(p.first), std::fabs(p.second)});
        // Scales with the largest coordinate, so 50 gives 5e-6.
        const double tol = 1e-7 * scale;
        // Every face of CGAL's skeleton, lifted at the pitch, is one of the
        // planes: the planes run clockwise, the faces counter-clockwise.
        std::size_t faces = 0;
        for (auto f = ss->faces_begin(); f != ss->faces_end(); ++f) {
            std::vector<Corner> face;
            auto h = f->halfedge();
            do {
                auto v = h->vertex();
                // The time of a skeleton vertex is its distance in plan from the edges that reach
                // it, and the rise is per 12 of run: time 10 at rise 6 gives height 5.
                face.push_back({v->point().x(), v->point().y(), v->time() * rise / 12.0});
                h = h->next();
            } while (h != f->halfedge());
            face = cleaned(face, tol);
            bool found = false;
            for (const auto& p : planes) {
                std::vector<Corner> plane;
                // Read backwards to run the same way as the face, since same_ring tries rotations
                // only.
                for (auto v = p.polygon->vertices.rbegin(); v != p.polygon->vertices.rend(); ++v)
                    plane.push_back({v->x, v->y, v->z});
                if (same_ring(face, cleaned(plane, tol), tol)) {
                    found = true;
                    break;
                }
            }
            EXPECT_TRUE(found) << "outline #" << k << ": a face of " << face.size() << " corners from ("
                               << face[0][0] << ", " << face[0][1] << ") has no plane";
            ++faces;
        }
        // The search goes from faces to planes, so a surplus plane shows up only in this count.
        EXPECT_EQ(faces, planes.size()) << "outline #" << k;
        ++compared;
    }
    EXPECT_EQ(compared, 80);
#endif
}
