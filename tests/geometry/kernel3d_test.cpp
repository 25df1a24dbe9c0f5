#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <random>
#include <cstdint>
#include <vector>

#include "geometry/conventions.h"
#include "geometry/kernel3d.h"
#include "platform/msgbox.h"
#include "platform/win32.h"
#include "tests/geometry/helpers.h"

namespace {

TEST(Normal, LargerThresholdWinsAndZIsNonPositive)
{
    // First triple: cross product of length 0.5; second: length 20, in the
    // plane x = 0 with a normal along x.
    auto poly = make_poly({{0, 0, 0}, {0, 0.5, 0}, {0, 0.5, 1}, {0, -19.5, 1}});
    V3D_POINT n;
    polygon_normal(poly.get(), n);
    EXPECT_NEAR(std::fabs(n.x), 1.0, 1e-12);
    EXPECT_LE(n.z, 0.0);

    auto ccw = make_poly({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    polygon_normal(ccw.get(), n);
    EXPECT_TRUE(near3(n, {0, 0, -1}));
    EXPECT_EQ(n.w, 1.0);
    auto cw = make_poly({{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}});
    polygon_normal(cw.get(), n);
    EXPECT_TRUE(near3(n, {0, 0, -1}));
    // A sloped plane rising to +y: the normal leans to +y, pointing down.
    auto slope = make_poly({{0, 0, 0}, {10, 0, 0}, {10, 10, 5}, {0, 10, 5}});
    polygon_normal(slope.get(), n);
    EXPECT_NEAR(n.y, 5 / std::sqrt(125.0), 1e-12);
    EXPECT_LT(n.z, 0);
    // Averaged normal of a plane agrees with the plain one.
    V3D_POINT avg;
    polygon_avg_normal(slope.get(), avg);
    EXPECT_TRUE(near3(avg, n));
    polygon_normal(nullptr, n);
    EXPECT_TRUE(near3(n, {0, 0, -1}));
}

TEST(Orient, ReversalKeepsEdgeTags)
{
    // Counter-clockwise from above; the tag of edge 0->1 is 7.
    auto poly = make_poly({{0, 0, 0, 7}, {10, 0, 0, 1}, {10, 10, 0, 2}, {0, 10, 0, 3}});
    AttrArray attrs = {{{7, 0, 0, 0}}, {{1, 0, 0, 0}}, {{2, 0, 0, 0}}, {{3, 0, 0, 0}}};
    orient_polygon(poly.get(), 1, &attrs);  // already counter-clockwise
    EXPECT_EQ((*poly)[0].w, 7);
    orient_polygon(poly.get(), 0, &attrs);
    // New vertex j is old n-1-j; the tag of old edge 0->1 now stands on the
    // edge from new vertex 2 to new vertex 3, the same two points.
    EXPECT_TRUE(near3((*poly)[2], {10, 0, 0}));
    EXPECT_TRUE(near3((*poly)[3], {0, 0, 0}));
    EXPECT_EQ((*poly)[2].w, 7);
    EXPECT_EQ(attrs[2][0], 7);
    // Every edge keeps its tag: old edge k->k+1 with tag t.
    double expect_tags[] = {2, 1, 7, 3};  // new edges 0..3
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ((*poly)[j].w, expect_tags[j]) << j;
        EXPECT_EQ(attrs[static_cast<std::size_t>(j)][0], expect_tags[j]) << j;
    }
    orient_polygon(poly.get(), 0, &attrs);  // now clockwise: unchanged
    EXPECT_EQ((*poly)[2].w, 7);
}

// The orientation as it was worked out by summing every corner's angle.
void orient_by_angle_sum(V3D_POLYGON& poly, int want_ccw, AttrArray& attrs)
{
    const int n = poly.count();
    const V3D_POLYGON& v = poly;
    double sum = 0.0;
    bool stop = false;
    auto corner = [&](int i0, int i1, int i2) {
        V3D_POINT a = vec_unit(vec_sub(v[i1], v[i0]));
        V3D_POINT b = vec_unit(vec_sub(v[i2], v[i1]));
        double dot = vec_dot(a, b);
        if (!(dot > -geom::PARALLEL_COS && dot < geom::PARALLEL_COS))
            return;
        V3D_POINT c;
        vec_cross(a, b, c);
        if (c.z == 0.0)
            stop = true;
        else
            sum += c.z > 0.0 ? std::acos(dot) : -std::acos(dot);
    };
    for (int i = 0; i + 2 < n && !stop; ++i)
        corner(i, i + 1, i + 2);
    if (!stop)
        corner(n - 2, n - 1, 0);
    if (!stop)
        corner(n - 1, 0, 1);
    if (stop || !((sum > 0.0 && want_ccw == 0) || (sum < 0.0 && want_ccw == 1)))
        return;
    const std::vector<V3D_POINT> old = poly.vertices;
    const AttrArray old_attrs = attrs;
    for (int j = 0; j < n; ++j) {
        const int tag_src = j == n - 1 ? n - 1 : n - 2 - j;
        poly[j] = old[static_cast<std::size_t>(n - 1 - j)];
        poly[j].w = old[static_cast<std::size_t>(tag_src)].w;
        attrs[static_cast<std::size_t>(j)] = old_attrs[static_cast<std::size_t>(tag_src)];
    }
}

TEST(Orient, SameAsTheAngleSum)
{
    std::vector<std::vector<V3D_POINT>> polygons = {
        {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}},                    // convex, counter-clockwise
        {{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}},                    // convex, clockwise
        {{0, 0, 0}, {10, 0, 0}, {10, 4, 0}, {4, 4, 0}, {4, 10, 0}, {0, 10, 0}},  // concave L
        {{0, 0, 0}, {0, 10, 0}, {4, 10, 0}, {4, 4, 0}, {10, 4, 0}, {10, 0, 0}},  // the L clockwise
        {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}, {10, 5, 0}, {10, 10, 0}, {0, 10, 0}},  // collinear points
        {{0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}},        // a duplicate point
        {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {10, 20, 0}, {10, 10, 0}, {0, 10, 0}},  // a spike
        {{0, 0, 0}, {10, 10, 0}, {10, 0, 0}, {0, 10, 0}},                    // figure eight
        {{0, 0, 0}, {10, 10, 0}, {20, 0, 0}, {20, 10, 0}, {10, 0, 0}, {0, 10, 0}},  // crossing twice
        {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}},                                  // all on one line
        {{0, 0, 0}, {10, 0, 0}, {10, 0, 0}},                                 // two points
        {{0, 0, 0}, {12, 0, 0}, {12, 8, 6}, {0, 8, 6}},                      // sloped
        {{0, 0, 0}, {4, 1, 0}, {5, 5, 0}, {6, 1, 0}, {10, 0, 0}, {6, -1, 0}, {5, -5, 0}, {4, -1, 0}},  // star
        {{0, 0, 0}, {40, 0, 0}, {40, 1.5, 0.1}, {20, 1.5 + 1e-9, 0.1}, {0, 1.5, 0.1}},  // thin strip, shallow turn
        {{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {2, 3, 0}, {2, 1, 0}, {1, 1, 0}, {1, 3, 0}, {0, 3, 0}},  // notch
        {{1e6, 1e6, 0}, {1e6 + 1e-7, 1e6, 0}, {1e6 + 1e-7, 1e6 + 1e-7, 0}, {1e6, 1e6 + 1e-7, 0}},  // tiny, far out
    };
    // Corners near the edges of what tells a turn: nearly straight (the
    // cosine about PARALLEL_COS), nearly folded back, nearly collinear,
    // running up a wall, tiny and far out.
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const double folds[] = {geom::PARALLEL_COS, -geom::PARALLEL_COS, 1.0, -1.0, 0.0};
    const double nudges[] = {0.0, 1e-16, -1e-16, 1e-12, -1e-12, 1e-9, -1e-9, 1e-6};
    const double scales[] = {1.0, 1e-6, 1e-110, 1e5, 1e120};
    for (double fold : folds)
        for (double nudge : nudges)
            for (double scale : scales) {
                // Two edges meeting at the given cosine (nudged), then a way back.
                const double c = std::clamp(fold + nudge, -1.0, 1.0), sn = std::sqrt(1.0 - c * c);
                const V3D_POINT p0{unit(random) * scale, unit(random) * scale, unit(random) * scale, 0};
                const V3D_POINT p1{p0.x + scale, p0.y, p0.z, 0};
                const V3D_POINT p2{p1.x + c * scale, p1.y + sn * scale, p1.z + unit(random) * nudge * scale, 0};
                const V3D_POINT p3{p0.x + unit(random) * scale, p0.y - scale, p0.z + scale * unit(random), 0};
                polygons.push_back({p0, p1, p2, p3});
                polygons.push_back({p0, p1, p2});
                polygons.push_back({p0, p1, {p1.x, p1.y, p1.z + scale, 0}, {p0.x, p0.y + nudge * scale, p0.z + scale, 0}});
            }
    for (std::size_t k = 0; k < polygons.size(); ++k)
        for (int want_ccw : {0, 1}) {
            V3D_POLYGON got, want;
            AttrArray got_attrs, want_attrs;
            for (std::size_t i = 0; i < polygons[k].size(); ++i) {
                V3D_POINT p = polygons[k][i];
                p.w = static_cast<double>(i + 1);
                got.vertices.push_back(p);
                got_attrs.push_back({static_cast<double>(i), 0.5, 0.0, -1.0});
            }
            want = got;
            want_attrs = got_attrs;
            orient_polygon(&got, want_ccw, &got_attrs);
            orient_by_angle_sum(want, want_ccw, want_attrs);
            ASSERT_EQ(got.vertices.size(), want.vertices.size());
            for (std::size_t i = 0; i < got.vertices.size(); ++i) {
                const V3D_POINT& g = got.vertices[i];
                const V3D_POINT& w = want.vertices[i];
                EXPECT_TRUE(std::bit_cast<std::uint64_t>(g.x) == std::bit_cast<std::uint64_t>(w.x) &&
                            std::bit_cast<std::uint64_t>(g.y) == std::bit_cast<std::uint64_t>(w.y) &&
                            std::bit_cast<std::uint64_t>(g.z) == std::bit_cast<std::uint64_t>(w.z) &&
                            std::bit_cast<std::uint64_t>(g.w) == std::bit_cast<std::uint64_t>(w.w))
                    << "polygon " << k << " ccw " << want_ccw << " vertex " << i;
            }
            EXPECT_EQ(got_attrs, want_attrs) << "polygon " << k << " ccw " << want_ccw;
        }
}

// Where p lies on the segment from o along d, measured along each axis in
// turn (the reference for pnt_on_segment).
double on_segment_by_axes(const V3D_POINT& d, const V3D_POINT& o, const V3D_POINT& p)
{
    // Each axis along which the segment runs gives a t (-1 beyond EPS past
    // an end) and the distance from p to the point at t; the last of the
    // least distances wins.
    const double dc[3] = {d.x, d.y, d.z}, oc[3] = {o.x, o.y, o.z}, pc[3] = {p.x, p.y, p.z};
    double t[3] = {-1.0, -1.0, -1.0}, res[3] = {1.0, 1.0, 1.0};
    for (int axis = 0; axis < 3; ++axis)
        if (std::fabs(dc[axis]) > geom::EPS) {
            const double u = (pc[axis] - oc[axis]) / dc[axis];
            t[axis] = u < -geom::EPS || u > 1.0 + geom::EPS ? -1.0 : u;
            res[axis] = vec_distance(p, vec_add(o, vec_scale(d, t[axis])));
        }
    int best = 0;
    for (int axis = 1; axis < 3; ++axis)
        if (res[axis] <= res[best])
            best = axis;
    const double best_res = res[best], best_t = t[best];
    return best_res < geom::EPS ? best_t : -1.0;
}

TEST(OnSegment, SameAsMeasuringAlongEachAxis)
{
    constexpr double E = geom::EPS;
    const std::vector<std::pair<V3D_POINT, V3D_POINT>> segments = {
        {{10, 0, 0}, {0, 0, 0}},          {{0, -7, 0}, {3, 4, 0}},      {{3, 4, 5}, {-2, 1, 0.5}},
        {{2 * E, 0, 0}, {1, 1, 1}},       {{0.5 * E, 0, 0}, {1, 1, 1}}, {{0, 0, 0}, {1, 1, 1}},
        {{12.5, -3.25, 2}, {1e5, -2e5, 40}}, {{1e-3, 20, 1e-3}, {7, 7, 7}}};
    const double ts[] = {-1.0, -0.01, -E, -E / 2, 0.0, 0.3, 1.0, 1.0 + E / 2, 1.0 + E, 1.01, 2.0};
    const double offsets[] = {0.0, E / 2, 0.99 * E, E, 1.5 * E, 2.5 * E, 0.01, 1.0};
    for (const auto& [d, o] : segments)
        for (double t : ts)
            for (double off : offsets)
                for (int axis = 0; axis < 3; ++axis)
                    for (double sign : {1.0, -1.0}) {
                        V3D_POINT p = vec_add(o, vec_scale(d, t));
                        (axis == 0 ? p.x : axis == 1 ? p.y : p.z) += sign * off;
                        const double got = pnt_on_segment(d, o, p), want = on_segment_by_axes(d, o, p);
                        EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want))
                            << "d " << d.x << "," << d.y << "," << d.z << " t " << t << " off " << sign * off
                            << " axis " << axis;
                    }
}

TEST(Orient, OversizeIsRefused)
{
    auto poly = std::make_unique<V3D_POLYGON>();
    for (int i = 0; i < 501; ++i)
        poly->vertices.push_back({std::cos(i * 0.0125), std::sin(i * 0.0125), 0, double(i)});
    msgbox_script::expect(IDOK, "ERROR(orient_polygon): More than 500 vertices.");
    orient_polygon(poly.get(), 0);
    EXPECT_EQ((*poly)[0].w, 0);  // unchanged
}

TEST(Polygon, CreateAndUpdate)
{
    EXPECT_EQ(create_polygon(0, 1), nullptr);
    EXPECT_EQ(create_polygon(2, 0), nullptr);
    auto two = create_polygon(2, 1);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->count(), 2);
    EXPECT_EQ(update_polygon(two.get(), 1, 1, 2, 3, 4), 1);
    EXPECT_EQ((*two)[1].z, 3);
    msgbox_script::expect(IDOK, "update_polygon - Index Out of Bounds.");
    EXPECT_EQ(update_polygon(two.get(), 2, 1, 2, 3, 4), 0);
    EXPECT_EQ(update_polygon(nullptr, 0, 1, 2, 3, 4), 0);
    free_polygon(two);
    EXPECT_EQ(two, nullptr);
}

TEST(Polygon, PlanarPosition)
{
    auto poly = make_poly({{0, 0, 1}, {1, 0, 2}, {1, 1, 3}});
    V3D_POINT up{0, 0, 1, 1};
    EXPECT_EQ(planar_position(poly.get(), up, {0, 0, 0.5}), 0);
    EXPECT_EQ(planar_position(poly.get(), up, {0, 0, 4}), 1);
    EXPECT_EQ(planar_position(poly.get(), up, {0, 0, 2}), 2);
    EXPECT_EQ(planar_position(poly.get(), up, {0, 0, 1}), 0);  // on at z 1, front above
    msgbox_script::expect(IDOK, "planar_position - NULL Pointer.");
    EXPECT_EQ(planar_position(nullptr, up, {0, 0, 0}), -1);
}

TEST(Planes, DirectionsAndHeights)
{
    PlaneList list;
    V3D_POLYLIST& flat = add_plane(list, {{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 10, 0, -8}, {0, 10, 0, 0}});
    V3D_POINT n, d;
    plane_horizontal_dir(flat, n, d);
    EXPECT_TRUE(near3(d, {-1, 0, 0}));  // along the -8 edge
    V3D_POLYLIST& slope = add_plane(list, {{0, 0, 0}, {10, 0, 0}, {10, 10, 5}, {0, 10, 5}});
    plane_horizontal_dir(slope, n, d);
    EXPECT_NEAR(std::fabs(d.x), 1, 1e-12);
    EXPECT_NEAR(d.z, 0, 1e-12);
    EXPECT_NEAR(plane_z_at(slope.normal, {0, 0, 0}, 3, 4), 2, 1e-12);
    EXPECT_EQ(plane_z_at({1, 0, 0}, {0, 0, 0}, 3, 4), 0);
    add_plane(list, {{0, 0, 0, -9}, {1, 0, 0}, {1, 0, 1}});
    EXPECT_EQ(count_planes(list), 2);
    double xmax, ymax, xmin, ymin, zmin;
    plane_extents(&slope, xmax, ymax, xmin, ymin, zmin);
    EXPECT_EQ(xmax, 10);
    EXPECT_EQ(ymin, 0);
    EXPECT_EQ(zmin, 0);
}

TEST(Planes, SlopeExaggeration)
{
    PlaneList none;
    auto poly = make_poly({{0, 0, 0, 5}, {1, 0, 0, 26.565}, {1, 1, 0, -3}});
    int factor = 1;
    slope_exaggeration(poly.get(), none, factor);
    EXPECT_EQ(factor, 3);  // trunc(0.17633 / 0.08749) + 1
    auto steep = make_poly({{0, 0, 0, 10}, {1, 0, 0, 30}, {1, 1, 0, 0}});
    factor = 1;
    slope_exaggeration(steep.get(), none, factor);
    EXPECT_EQ(factor, 1);
    PlaneList planes;
    add_plane(planes, {{0, 0, 0, 2}, {1, 0, 0}, {1, 1, 0}});
    slope_exaggeration(steep.get(), planes, factor);
    EXPECT_EQ(factor, static_cast<int>(std::trunc(tan_deg(10) / tan_deg(2))) + 1);
    // A damaged, all but level slope: the factor is bounded, not overflowed.
    for (double least : {1e-3, 1e-9, 1e-300, 5e-324}) {
        auto flat = make_poly({{0, 0, 0, least}, {1, 0, 0, 30}, {1, 1, 0, 0}});
        factor = 1;
        slope_exaggeration(flat.get(), none, factor);
        EXPECT_GT(factor, 1) << least;
        EXPECT_LE(factor, MAX_SLOPE_EXAGGERATION) << least;
    }
}

TEST(ArcFacets, CountsInEveryMode)
{
    // Facet width 12 in over a radius of 10 ft: h = acos(1 - 1/200).
    const double h = std::acos(1 - 1.0 / 200) * geom::RAD_TO_DEG;
    double full, part;
    int count, i1, i2;
    ASSERT_EQ(arc_facet_division(12, 10, 3 * h, 0, full, part, count, i1, i2), 1);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(i1, -1);
    EXPECT_EQ(i2, -1);
    EXPECT_DOUBLE_EQ(full, h);
    // Three facets up to rounding: still three, no sliver of a fourth.
    for (double sweep : {std::nextafter(3 * h, 0.0), std::nextafter(3 * h, 360.0)}) {
        ASSERT_EQ(arc_facet_division(12, 10, sweep, 0, full, part, count, i1, i2), 1);
        EXPECT_EQ(count, 3);
        EXPECT_EQ(i1, -1);
    }
    ASSERT_EQ(arc_facet_division(12, 10, h / 2, 2, full, part, count, i1, i2), 1);
    EXPECT_EQ(count, 1);
    EXPECT_DOUBLE_EQ(full, h / 2);

    const double sweep4 = 3.5 * h;  // 4 facets, the last half
    const double sweep5 = 4.5 * h;  // 5 facets
    struct Case {
        int mode;
        double sweep;
        int count, i1, i2;
        double full, part;
    } cases[] = {
        {0, sweep4, 4, 3, -1, h, 0.5 * h},
        {1, sweep4, 4, 0, -1, h, 0.5 * h},
        {2, sweep4, 4, 1, 2, h, 0.75 * h},   // even: two middle facets (h + r) / 2
        {2, sweep5, 5, 2, -1, h, 0.5 * h},   // odd: the partial one in the middle
        {3, sweep4, 5, 0, 4, h, 0.25 * h},   // halves at both ends, one more facet
        {4, sweep4, 4, -1, -1, sweep4 / 4, sweep4 / 4},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(arc_facet_division(12, 10, c.sweep, c.mode, full, part, count, i1, i2), 1);
        EXPECT_EQ(count, c.count) << "mode " << c.mode;
        EXPECT_EQ(i1, c.i1) << "mode " << c.mode;
        EXPECT_EQ(i2, c.i2) << "mode " << c.mode;
        EXPECT_NEAR(full, c.full, 1e-9) << "mode " << c.mode;
        EXPECT_NEAR(part, c.part, 1e-9) << "mode " << c.mode;
    }
    // Bad input.
    EXPECT_EQ(arc_facet_division(0, 10, 90, 0, full, part, count, i1, i2), 0);
    EXPECT_EQ(arc_facet_division(12, 0, 90, 0, full, part, count, i1, i2), 0);
    EXPECT_EQ(arc_facet_division(12, 10, 0, 0, full, part, count, i1, i2), 0);
    EXPECT_EQ(arc_facet_division(12, 10, 90, 5, full, part, count, i1, i2), 0);
    // A chord wider than the diameter: one half turn per facet, never NaN.
    ASSERT_EQ(arc_facet_division(600, 1, 360, 0, full, part, count, i1, i2), 1);
    EXPECT_EQ(count, 2);
    EXPECT_DOUBLE_EQ(full, 180);
}

TEST(CutLine, ThroughVertexRecordsItOnce)
{
    PlaneList list;
    V3D_POLYLIST& tri = add_plane(list, {{0, 0, 0}, {10, 0, 0}, {5, 10, 0}});
    // The plane x = 5 passes through the apex (5, 10).
    auto line = make_cutline(tri, {1, 0, 0, 1}, {5, 0, 0, 1});
    ASSERT_TRUE(line.has_value());
    EXPECT_TRUE(near3(line->p0, {5, 0, 0}) || near3(line->p1, {5, 0, 0}));
    EXPECT_TRUE(near3(line->p0, {5, 10, 0}) || near3(line->p1, {5, 10, 0}));
    // Touching only at a corner is no line.
    EXPECT_FALSE(make_cutline(tri, {0, 1, 0, 1}, {0, 10, 0, 1}).has_value());
    EXPECT_FALSE(make_cutline(tri, {1, 0, 0, 1}, {20, 0, 0, 1}).has_value());
}

TEST(CutLine, ClipToPlaneUpdatesPartner)
{
    V3D_CUTLINE a({0, 0, 0}, {10, 0, 0}), b({0, 0, 0}, {10, 0, 0});
    V3D_CUTLINE::link(a, b);
    V3D_POINT nx{1, 0, 0, 1};
    EXPECT_EQ(clip_line_to_plane(a, nx, {20, 0, 0}, 1), 0);  // wholly below: kept
    EXPECT_EQ(clip_line_to_plane(a, nx, {4, 0, 0}, 1), 0);   // spanning: shortened
    EXPECT_TRUE(near3(a.p1, {4, 0, 0}));
    EXPECT_TRUE(near3(b.p1, {4, 0, 0}));
    EXPECT_EQ(clip_line_to_plane(a, nx, {1, 0, 0}, 0), 0);   // keep x >= 1
    EXPECT_TRUE(near3(a.p0, {1, 0, 0}));
    EXPECT_EQ(clip_line_to_plane(a, nx, {6, 0, 0}, 0), 1);   // wholly discarded
    EXPECT_EQ(a.done, 1);
    EXPECT_EQ(b.done, 1);
    EXPECT_EQ(a.partner, nullptr);
    EXPECT_EQ(b.partner, nullptr);

    // A spanning line shorter than the tolerance is discarded, not kept
    // because its shortness makes it look parallel to the plane.
    V3D_CUTLINE tiny({0, 0, 0}, {0.00005, 0, 0}), mate({0, 0, 0}, {0.00005, 0, 0});
    V3D_CUTLINE::link(tiny, mate);
    EXPECT_EQ(clip_line_to_plane(tiny, nx, {0.00002, 0, 0}, 1), 1);
    EXPECT_EQ(tiny.done, 1);
    EXPECT_EQ(mate.done, 1);
    EXPECT_EQ(mate.partner, nullptr);
    // A long line nearly parallel to the plane stays as it was.
    V3D_CUTLINE flat({0, 0, 0}, {10, 0, 0.00005});
    EXPECT_EQ(clip_line_to_plane(flat, {0, 0, 1, 1}, {0, 0, 0.00002}, 1), 0);
    EXPECT_EQ(flat.done, 0);
    EXPECT_TRUE(near3(flat.p1, {10, 0, 0.00005}));
}

TEST(CutLine, PartnersUnlinkWhenFreed)
{
    CutlineList one, two;
    one.emplace_front(V3D_POINT{0, 0, 0}, V3D_POINT{1, 0, 0});
    two.emplace_front(V3D_POINT{0, 0, 0}, V3D_POINT{1, 0, 0});
    V3D_CUTLINE::link(one.front(), two.front());
    CutlineList copy = one;  // copies carry no partner
    EXPECT_EQ(copy.front().partner, nullptr);
    EXPECT_EQ(two.front().partner, &one.front());
    free_segments(one);
    EXPECT_EQ(two.front().partner, nullptr);
}

TEST(CutLine, MergeCollinearPiecesInAnyOrder)
{
    V3D_POINT P{0, 0, 0}, Q{2, 1, 1}, R{4, 2, 2}, S{6, 3, 3};
    const V3D_POINT ends[3][2] = {{P, Q}, {Q, R}, {R, S}};
    int orders[][3] = {{0, 1, 2}, {2, 0, 1}, {1, 2, 0}, {2, 1, 0}};
    for (auto& order : orders)
        for (int flip = 0; flip < 8; ++flip) {
            PlaneList list;
            V3D_POLYLIST& plane = add_plane(list, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
            for (int k : order) {
                bool reversed = (flip >> k) & 1;
                plane.cutlines.emplace_back(ends[k][reversed ? 1 : 0], ends[k][reversed ? 0 : 1]);
            }
            merge_plane_lines(list);
            int live = 0;
            for (const V3D_CUTLINE& line : plane.cutlines)
                if (!line.done) {
                    ++live;
                    EXPECT_TRUE((near3(line.p0, P) && near3(line.p1, S)) ||
                                (near3(line.p0, S) && near3(line.p1, P)));
                }
            EXPECT_EQ(live, 1);
        }
}

TEST(Segments, IntersectionAndPointOn)
{
    V3D_POINT out;
    EXPECT_EQ(seg_intersect3d({10, 0, 0}, {0, 0, 0}, {0, 10, 0}, {5, -5, 0}, out), 1);
    EXPECT_TRUE(near3(out, {5, 0, 0}));
    EXPECT_EQ(out.w, 1);
    // Skew lines: gap of 1 in z.
    EXPECT_EQ(seg_intersect3d({10, 0, 0}, {0, 0, 0}, {0, 10, 0}, {5, -5, 1}, out), 0);
    EXPECT_TRUE(near3(out, {0, 0, 0}));
    // Vertical segment against a sloped one (only the yz and zx projections work).
    EXPECT_EQ(seg_intersect3d({0, 0, 4}, {1, 1, 0}, {2, 2, 2}, {0, 0, 1}, out), 1);
    EXPECT_TRUE(near3(out, {1, 1, 2}));

    EXPECT_NEAR(pnt_on_segment({10, 0, 0}, {0, 0, 0}, {2.5, 0, 0}), 0.25, 1e-12);
    EXPECT_EQ(pnt_on_segment({10, 0, 0}, {0, 0, 0}, {2.5, 0.001, 0}), -1);
    EXPECT_EQ(pnt_on_segment({10, 0, 0}, {0, 0, 0}, {11, 0, 0}), -1);
    EXPECT_NEAR(pnt_on_segment({10, 0, 0}, {0, 0, 0}, {10.00005, 0, 0}), 1.000005, 1e-9);
    EXPECT_EQ(pnt_on_segment({0, 0, 0}, {0, 0, 0}, {0, 0, 0}), -1);

    V3D_CUTLINE a({0, 0, 0}, {1, 0, 0}), b({1, 0, 0}, {0, 0, 0});
    EXPECT_EQ(segments_opposed(a, b), 1);
    EXPECT_EQ(segments_same(a, a), 1);
    EXPECT_EQ(segments_same(a, b), 0);
    CutlineList lines;
    lines.push_back(b);
    orient_segments(lines, 0, {1, 0, 0});
    EXPECT_TRUE(near3(lines.front().p0, {0, 0, 0}));

    V3D_POINT pts[] = {{3, 0, 0}, {1, 5, 0}, {2, 0, 0}, {1, 7, 0}};
    sort_points_by_axis(pts, 4, 0);
    EXPECT_EQ(pts[0].y, 5);  // ties keep the earlier point first
    EXPECT_EQ(pts[1].y, 7);
    EXPECT_EQ(pts[3].x, 3);
}

TEST(Lists, GroupChainsAndNumbering)
{
    PlaneList list;
    // Four planes whose first vertices project on x at 1, 3, 2 and 3.
    V3D_POLYLIST& a = add_plane(list, {{1, 0, 0}, {1, 1, 0}, {2, 1, 0}}, 1);
    V3D_POLYLIST& b = add_plane(list, {{3, 0, 0}, {3, 1, 0}, {4, 1, 0}}, 2);
    V3D_POLYLIST& c = add_plane(list, {{2, 0, 0}, {2, 1, 0}, {3, 1, 0}}, 3);
    V3D_POLYLIST& d = add_plane(list, {{3, 0, 0}, {3, 2, 0}, {4, 2, 0}}, 4);
    V3D_POINT dir{1, 0, 0, 1};
    insert_in_group_chain(&b, &a, dir);
    insert_in_group_chain(&c, &a, dir);
    insert_in_group_chain(&d, &c, dir);  // equal to b's projection: after b
    insert_in_group_chain(&c, &b, dir);  // already in the chain: nothing
    // Head holds the largest projection: b, d, c, a.
    EXPECT_EQ(b.group_prev, nullptr);
    EXPECT_EQ(b.group_next, &d);
    EXPECT_EQ(d.group_next, &c);
    EXPECT_EQ(c.group_next, &a);
    EXPECT_EQ(a.group_next, nullptr);
    EXPECT_EQ(a.group_prev, &c);

    V3D_POLYLIST& lone = add_plane(list, {{9, 0, 0}, {9, 1, 0}, {8, 1, 0}}, 5);
    PlaneList cone;
    add_plane(cone, {{0, 0, 0}, {1, 0, 0}, {1, 1, 1}});
    add_plane(cone, {{0, 0, 0}, {1, 0, 0}, {1, 1, 1}});
    PlaneList cutout;
    add_plane(cutout, {{0, 0, 0}, {1, 0, 0}, {1, 1, 1}}).group = 9;
    number_plane_groups({{'0', &list}, {'4', &cone}, {'1', &cutout}});
    EXPECT_EQ(lone.group, 1);  // first in list order
    for (V3D_POLYLIST* p : {&a, &b, &c, &d}) {
        EXPECT_EQ(p->group, 2);
        EXPECT_EQ(p->kind, 1234);
    }
    for (const V3D_POLYLIST& p : cone)
        EXPECT_EQ(p.group, 1);
    EXPECT_EQ(cutout.front().group, 0);  // reset, then left alone

    // Freeing a member joins the chain around it.
    list.remove_if([&](const V3D_POLYLIST& p) { return &p == &c; });
    EXPECT_EQ(d.group_next, &a);
    EXPECT_EQ(a.group_prev, &d);
}

TEST(Lists, PurgeAndLast)
{
    PlaneList list;
    EXPECT_EQ(last_polylist(list), nullptr);
    add_plane(list, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, 1);
    add_plane(list, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, 2).polygon.reset();
    add_plane(list, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, 3);
    EXPECT_EQ(list.front().id, 3);  // new nodes at the head
    EXPECT_EQ(last_polylist(list)->id, 1);
    EXPECT_EQ(list.front().sequence, 1);
    purge_empty_planes(list);
    EXPECT_EQ(list.size(), 2u);
    free_polylist(list);
    EXPECT_TRUE(list.empty());
}

TEST(Matrices, TransformsAsRowVectors)
{
    V3D_MATRIX m;
    matrix_rotate_z(1, 0, m);  // 90 degrees
    V3D_MATRIX t;
    matrix_translate(5, 0, 0, t);
    matrix_multiply(m, t);     // rotate, then translate
    V3D_POINT p{1, 0, 0, 1};
    vec_transform(p, m);
    EXPECT_TRUE(near3(p, {5, 1, 0}));
    matrix_perspective(0, m);
    EXPECT_EQ(m.m[11], 1 / 0.0001);
    matrix_flip_z(m);
    p = {1, 2, 3, 1};
    vec_transform(p, m);
    EXPECT_TRUE(near3(p, {1, 2, -3}));
    matrix_rotate_x(1, 0, m);
    p = {0, 1, 0, 1};
    vec_transform(p, m);
    EXPECT_TRUE(near3(p, {0, 0, 1}));
    matrix_rotate_y(1, 0, m);
    p = {1, 0, 0, 1};
    vec_transform(p, m);
    EXPECT_TRUE(near3(p, {0, 0, -1}));
}

}  // namespace
