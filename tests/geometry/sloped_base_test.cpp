// Roofs over a low area whose corners stand at different heights: the
// planes meet without steps, each holds its own edge, they cover the low
// area once, and over a convex low area they are the lower envelope of the
// edge planes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "geometry/polyclean.h"
#include "geometry/roofgen.h"
#include "tests/geometry/roof_helpers.h"

namespace {

struct Corner {
    double x, y, z, slope;
};

PlaneList roof_of(const std::vector<Corner>& corners)
{
    PlaneList g;
    auto poly = std::make_unique<V3D_POLYGON>();
    for (const Corner& c : corners)
        poly->vertices.push_back({c.x, c.y, c.z, c.slope});
    create_polylist_node(g, std::move(poly), 1);
    clean_polygon(g.front(), 0);
    return generate_roof(g, nullptr, {}, 1);
}

// The height of the plane through the point with the normal at (x, y).
double z_on(const V3D_POINT& n, const V3D_POINT& a, double x, double y)
{
    return a.z - (n.x * (x - a.x) + n.y * (y - a.y)) / n.z;
}

// The plane of the edge a-b rising at its slope away from the edge towards
// the inside point.
double edge_plane_z(const Corner& a, const Corner& b, double x, double y)
{
    double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    double plan = std::hypot(dx, dy), len = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Rise per foot square to the edge in plan, and along it.
    double across = len / plan * std::tan(a.slope / 57.29577951308232);
    double along = dz / plan;
    double t = ((x - a.x) * dx + (y - a.y) * dy) / plan;
    double d = std::fabs((x - a.x) * dy - (y - a.y) * dx) / plan;
    return a.z + along * t + across * d;
}

double twice_signed(const std::vector<V3D_POINT>& v)
{
    double s = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const auto& p = v[i];
        const auto& q = v[(i + 1) % v.size()];
        s += p.x * q.y - q.x * p.y;
    }
    return s;
}

// Distance in plan from the point to the ring's sides, negative outside.
double inside_by(const std::vector<V3D_POINT>& v, double x, double y)
{
    bool in = false;
    double d = 1e300;
    for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
        const auto& a = v[j];
        const auto& b = v[i];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
            in = !in;
        double dx = b.x - a.x, dy = b.y - a.y;
        double t = std::clamp(((x - a.x) * dx + (y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        d = std::min(d, std::hypot(a.x + t * dx - x, a.y + t * dy - y));
    }
    return in ? d : -d;
}

std::vector<V3D_POINT> plan_of(const std::vector<Corner>& c)
{
    std::vector<V3D_POINT> v;
    for (const Corner& p : c)
        v.push_back({p.x, p.y, p.z, 0});
    return v;
}

// Continuity, own edges and single coverage; the roof's height at each
// sample point to `heights`.
void check_roof(const std::vector<Corner>& corners, const PlaneList& roof, std::mt19937& rng,
                std::vector<std::array<double, 3>>* heights = nullptr)
{
    ASSERT_FALSE(roof.empty());
    const double tol = 1e-6;
    // Every corner of a plane lies on every plane that covers it in plan.
    for (const auto& p : roof)
        for (const auto& c : p.polygon->vertices)
            for (const auto& q : roof) {
                if (&p == &q || inside_by(q.polygon->vertices, c.x, c.y) < -1e-7)
                    continue;
                EXPECT_NEAR(z_on(q.normal, (*q.polygon)[0], c.x, c.y), c.z, tol)
                    << "corner (" << c.x << ", " << c.y << ")";
            }
    // Each edge of the low area is a side of a plane, at its heights.
    const std::size_t n = corners.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Corner& a = corners[i];
        const Corner& b = corners[(i + 1) % n];
        bool held = false;
        for (const auto& p : roof) {
            const auto& v = p.polygon->vertices;
            for (std::size_t k = 0; k < v.size(); ++k) {
                const auto& s = v[k];
                const auto& e = v[(k + 1) % v.size()];
                auto same = [&](const V3D_POINT& u, const Corner& w) {
                    return std::hypot(u.x - w.x, u.y - w.y) < 1e-9 && std::fabs(u.z - w.z) < tol;
                };
                held = held || (same(s, a) && same(e, b)) || (same(s, b) && same(e, a));
            }
        }
        EXPECT_TRUE(held) << "edge " << i;
    }
    // Covered once: the areas add up and a sample point lies in one plane.
    std::vector<V3D_POINT> outline = plan_of(corners);
    double area = 0;
    for (const auto& p : roof)
        area += std::fabs(twice_signed(p.polygon->vertices)) / 2;
    EXPECT_NEAR(area, std::fabs(twice_signed(outline)) / 2, 1e-6 * area);
    double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
    for (const Corner& c : corners) {
        x0 = std::min(x0, c.x), x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
    }
    std::uniform_real_distribution<double> ux(x0, x1), uy(y0, y1);
    for (int s = 0; s < 400; ++s) {
        double x = ux(rng), y = uy(rng);
        if (inside_by(outline, x, y) < 1e-6)
            continue;
        int in = 0;
        double z = 0;
        bool near_side = false;
        for (const auto& p : roof) {
            double d = inside_by(p.polygon->vertices, x, y);
            near_side = near_side || std::fabs(d) < 1e-6;
            if (d > 0) {
                ++in;
                z = z_on(p.normal, (*p.polygon)[0], x, y);
            }
        }
        if (near_side)
            continue;
        EXPECT_EQ(in, 1) << "(" << x << ", " << y << ")";
        if (heights && in == 1)
            heights->push_back({x, y, z});
    }
}

double lower_envelope(const std::vector<Corner>& c, double x, double y)
{
    double z = 1e300;
    for (std::size_t i = 0; i < c.size(); ++i)
        z = std::min(z, edge_plane_z(c[i], c[(i + 1) % c.size()], x, y));
    return z;
}

// check_roof, and the roof's height at its sample points and corners is the
// lower envelope of the edge planes.
void check_envelope_roof(const std::vector<Corner>& c, const PlaneList& roof, std::mt19937& rng)
{
    std::vector<std::array<double, 3>> h;
    check_roof(c, roof, rng, &h);
    for (const auto& s : h)
        EXPECT_NEAR(s[2], lower_envelope(c, s[0], s[1]), 1e-6);
    for (const auto& p : roof)
        for (const auto& v : p.polygon->vertices)
            EXPECT_NEAR(v.z, lower_envelope(c, v.x, v.y), 1e-6);
}

}  // namespace

TEST(SlopedBase, HipWithRaisedEndMeetsAtItsCorners)
{
    // 40 x 20 ft at 30 degrees, the right-hand corners 3 ft up.
    std::vector<Corner> c{{0, 0, 0, 30}, {40, 0, 3, 30}, {40, 20, 3, 30}, {0, 20, 0, 30}};
    PlaneList roof = roof_of(c);
    ASSERT_EQ(roof.size(), 4u);
    // Corners at one plan position stand at one height.
    for (const auto& p : roof)
        for (const auto& u : p.polygon->vertices)
            for (const auto& q : roof)
                for (const auto& v : q.polygon->vertices)
                    if (std::hypot(u.x - v.x, u.y - v.y) < 1e-9) {
                        EXPECT_NEAR(u.z, v.z, 1e-9) << "(" << u.x << ", " << u.y << ")";
                    }
    std::mt19937 rng(49);
    check_envelope_roof(c, roof, rng);
}

TEST(SlopedBase, ConvexLowAreasAreTheLowerEnvelope)
{
    auto regular = [](int k, double r) {
        std::vector<std::pair<double, double>> v;
        for (int i = 0; i < k; ++i)
            v.push_back({r * std::cos(-2 * M_PI * i / k), r * std::sin(-2 * M_PI * i / k)});
        return v;
    };
    struct Shape {
        const char* name;
        std::vector<std::pair<double, double>> pts;
        double rise;  // the corners stand up to this much above the lowest
    };
    std::vector<Shape> shapes{
        {"rectangle", {{0, 0}, {40, 0}, {40, 20}, {0, 20}}, 3},
        {"square", {{0, 0}, {30, 0}, {30, 30}, {0, 30}}, 2},
        {"triangle", {{0, 0}, {50, 0}, {20, 35}}, 2},
        {"pentagon", {{0, 0}, {36, -4}, {48, 18}, {25, 34}, {-6, 22}}, 2.5},
        {"hexagon", regular(6, 20), 2},
        {"octagon", regular(8, 25), 1.5},
        // Short edges turn little: a larger rise along one would take it
        // below its neighbour's plane (no roof holds such an edge).
        {"twenty-four sides", regular(24, 30), 0.25},
        {"long strip", {{0, 0}, {120, 0}, {120, 12}, {0, 12}}, 4},
    };
    std::mt19937 rng(4949);
    for (const Shape& shape : shapes)
        for (int trial = 0; trial < 6; ++trial) {
            SCOPED_TRACE(std::string(shape.name) + " trial " + std::to_string(trial));
            std::uniform_real_distribution<double> up(0, shape.rise), slope(15, 45);
            std::vector<Corner> c;
            double s = slope(rng);
            for (const auto& p : shape.pts)
                c.push_back({p.first, p.second, up(rng), trial % 2 ? slope(rng) : s});
            std::vector<Corner> cw = c;
            if (twice_signed(plan_of(c)) > 0) {
                // Clockwise, each slope staying with its edge.
                std::reverse(cw.begin(), cw.end());
                for (std::size_t i = 0; i < cw.size(); ++i)
                    cw[i].slope = c[(2 * c.size() - 2 - i) % c.size()].slope;
            }
            check_envelope_roof(cw, roof_of(cw), rng);
        }
}

TEST(SlopedBase, LShapeIsContinuousAndCoveredOnce)
{
    std::mt19937 rng(1049);
    std::uniform_real_distribution<double> up(0, 2.5);
    const std::vector<std::pair<double, double>> l{{0, 0}, {0, 40}, {20, 40}, {20, 20}, {40, 20}, {40, 0}};
    for (int trial = 0; trial < 8; ++trial) {
        SCOPED_TRACE(trial);
        std::vector<Corner> c;
        for (const auto& p : l)
            c.push_back({p.first, p.second, trial == 0 ? (p.first >= 40 ? 3.0 : 0.0) : up(rng), 30});
        check_roof(c, roof_of(c), rng);
    }
}
