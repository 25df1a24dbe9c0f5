#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "geometry/plan_scale.h"
#include "geometry/plantests.h"
#include "tests/geometry/helpers.h"

namespace {

TEST(PointInPolygon, BoundaryCountsAsInside)
{
    PNT2D square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    PNT2D ell[] = {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}};
    PNT2D tiny[] = {{5, 5}, {5.00001, 5}, {5, 5.00001}};
    // Roof planes are clockwise: every edge and vertex must still count.
    PNT2D cw_square[] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    PNT2D cw_triangle[] = {{0, 0}, {5, 8}, {10, 0}};
    struct Case {
        const PNT2D* poly;
        int n;
        double x, y;
        int inside;
    } cases[] = {
        {square, 4, 5, 5, 1},
        {square, 4, 0, 0, 1},       // vertex
        {square, 4, 5, 0, 1},       // edge midpoint
        {square, 4, 5, -0.01, 0},   // just outside an edge
        {square, 4, 20, 5, 0},
        {ell, 6, 15, 15, 0},        // in the notch
        {ell, 6, 5, 15, 1},
        {ell, 6, 15, 5, 1},
        {tiny, 3, 5, 5, 0},         // all vertices within 0.0001
        {square, 0, 5, 5, 0},
        {cw_square, 4, 5, 5, 1},
        {cw_square, 4, 5, 0, 1},        // edge midpoints
        {cw_square, 4, 10, 5, 1},
        {cw_square, 4, 5, 10, 1},
        {cw_square, 4, 0, 5, 1},
        {cw_square, 4, 0, 0, 1},        // vertices
        {cw_square, 4, 10, 10, 1},
        {cw_square, 4, 10, 0, 1},
        {cw_square, 4, 5, 10.00005, 1},  // within the tolerance of an edge
        {cw_square, 4, 5, 10.001, 0},
        {cw_square, 4, 15, 5, 0},
        {cw_triangle, 3, 5, 3, 1},
        {cw_triangle, 3, 5, 0, 1},      // base
        {cw_triangle, 3, 2.5, 4, 1},    // sloping edge
        {cw_triangle, 3, 5, 8, 1},      // apex
        {cw_triangle, 3, 5, 8.01, 0},
        {cw_triangle, 3, 1, 4, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pnt_in_polygon(c.x, c.y, c.poly, c.n), c.inside) << c.x << "," << c.y;
}

// The winding number answers exactly as the angle sum does, on random
// polygons of either direction (simple, self-crossing, with repeated and
// nearly repeated corners) and points inside, outside, on corners, on edges
// and near them within and beyond the tolerance.
TEST(PointInPolygon, WindingNumberAnswersAsTheAngleSum)
{
    std::mt19937 rng(31);
    std::uniform_int_distribution<int> grid(0, 12), corners(1, 12), pick(0, 9);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double nudges[] = {0.0, 0.00005, -0.00005, 0.00009, 0.00011, -0.00015, 0.0002, 0.01};
    int inside = 0, outside = 0;
    for (int round = 0; round < 4000; ++round) {
        std::vector<PNT2D> poly;
        const int n = corners(rng);
        for (int i = 0; i < n; ++i) {
            PNT2D p{static_cast<double>(grid(rng)), static_cast<double>(grid(rng)), 0};
            if (!poly.empty() && pick(rng) == 0)  // a corner repeated or nearly
                p = {poly.back().x + nudges[pick(rng) % 4], poly.back().y + nudges[pick(rng) % 4], 0};
            else if (pick(rng) < 3)
                p = {p.x + unit(rng), p.y + unit(rng), 0};
            poly.push_back(p);
        }
        if (pick(rng) < 5)
            std::reverse(poly.begin(), poly.end());
        for (int k = 0; k < 40; ++k) {
            double x, y;
            const PNT2D& a = poly[static_cast<std::size_t>(k) % poly.size()];
            const PNT2D& b = poly[(static_cast<std::size_t>(k) + 1) % poly.size()];
            const double t = unit(rng), nudge = nudges[pick(rng) % 8];
            switch (k % 4) {
            case 0:  // anywhere
                x = -1.0 + 15.0 * unit(rng);
                y = -1.0 + 15.0 * unit(rng);
                break;
            case 1:  // a grid point
                x = grid(rng);
                y = grid(rng);
                break;
            case 2:  // on or beside an edge
                x = a.x + t * (b.x - a.x) + nudge;
                y = a.y + t * (b.y - a.y) - nudge;
                break;
            default:  // at or beside a corner
                x = a.x + nudge;
                y = a.y + nudges[pick(rng) % 8];
                break;
            }
            const int want = angle_sum_in_polygon(x, y, poly.data(), n);
            ASSERT_EQ(pnt_in_polygon(x, y, poly.data(), n), want) << "round " << round << " point " << x << "," << y;
            std::vector<V3D_POINT> v3;
            for (const PNT2D& p : poly)
                v3.push_back({p.x, p.y, 7.0, -3.0});
            ASSERT_EQ(pnt_in_polygon(x, y, v3.data(), n), want);
            (want ? inside : outside)++;
        }
    }
    // Both answers were asked for often.
    EXPECT_GT(inside, 20000);
    EXPECT_GT(outside, 20000);
}

TEST(LineIntersect2d, ConditionedMeetingPoints)
{
    V3D_POINT out;
    // Vertical and horizontal: solution A is unusable, B is used.
    EXPECT_EQ(line_intersect2d({0, 1, 0}, {3, 0, 0}, {1, 0, 0}, {0, 4, 0}, out), 1);
    EXPECT_TRUE(near3(out, {3, 4, 0}));
    EXPECT_EQ(out.w, 1);
    EXPECT_EQ(line_intersect2d({1, 1, 0}, {0, 0, 0}, {1, -1, 0}, {0, 10, 0}, out), 1);
    EXPECT_TRUE(near3(out, {5, 5, 0}));
    EXPECT_EQ(line_intersect2d({1, 1, 0}, {0, 0, 0}, {2, 2, 0}, {0, 1, 0}, out), 0);
    EXPECT_TRUE(near3(out, {0, 0, 0}));
    EXPECT_EQ(out.w, 0);
}

TEST(PlanToModel, MeasuresFromTheCorner)
{
    set_plan_scale(0.125);
    double x = -1, y = -1;
    EXPECT_EQ(plan_to_model({world_corner_x(), world_corner_y()}, x, y), 1);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(plan_to_model({world_corner_x() - 125, world_corner_y() - 250}, x, y), 1);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    set_world_units_per_foot(0);
    EXPECT_EQ(plan_to_model({0, 0}, x, y), 0);
    EXPECT_EQ(x, 10);
    set_plan_scale(0.125);
    EXPECT_EQ(pnts3_equal(1, 2, 3, 1, 2, 3.00009), 1);
    EXPECT_EQ(pnts3_equal(1, 2, 3, 1, 2, 3.0001), 0);
}

TEST(UntaggedEdge, LevelEdgeMakesFlatSection)
{
    PlaneList list;
    EXPECT_EQ(has_untagged_edge(list), 0);
    add_plane(list, {{0, 0, 0, 26.5}, {1, 0, 0, 0}, {1, 1, 0, 26.5}});
    EXPECT_EQ(has_untagged_edge(list), 1);
    list.front().polygon->vertices[1].w = -1;
    EXPECT_EQ(has_untagged_edge(list), 0);
}

TEST(Exterior, BoxesCentroidsAndDiagonals)
{
    PlaneList list;
    V3D_POLYLIST& b = add_plane(list, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    V3D_POLYLIST& touching = add_plane(list, {{10, 0, 0}, {20, 0, 0}, {20, 10, 0}, {10, 10, 0}});
    EXPECT_EQ(is_exterior2(&touching, &b), 1);  // boxes share an edge only
    V3D_POLYLIST& same = add_plane(list, {{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}});
    EXPECT_EQ(is_exterior2(&same, &b), 0);  // decided by its centroid
    V3D_POLYLIST& inside = add_plane(list, {{2, 2, 0}, {4, 2, 0}, {4, 4, 0}});
    EXPECT_EQ(is_exterior2(&inside, &b), 0);
    // An L whose centroid lies outside the L (in its notch, inside B's box
    // but outside B): the first diagonal midpoint inside A decides.
    V3D_POLYLIST& big_b = add_plane(list, {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}});
    V3D_POLYLIST& ell = add_plane(
        list, {{0, 0, 0}, {4, 0, 0}, {4, 0.5, 0}, {0.5, 0.5, 0}, {0.5, 4, 0}, {0, 4, 0}});
    EXPECT_EQ(is_exterior2(&ell, &big_b), 0);
    V3D_POLYLIST& far_ell = add_plane(
        list, {{0, 0, 0}, {14, 0, 0}, {14, 0.5, 0}, {0.5, 0.5, 0}, {0.5, 14, 0}, {0, 14, 0}});
    V3D_POLYLIST& notch = add_plane(list, {{6, 6, 0}, {12, 6, 0}, {12, 12, 0}, {6, 12, 0}});
    EXPECT_EQ(is_exterior2(&notch, &far_ell), 1);  // overlapping boxes, outside
    EXPECT_EQ(is_exterior2(nullptr, &b), 0);
}

}  // namespace
