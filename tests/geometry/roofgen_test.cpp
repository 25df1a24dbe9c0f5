// Roof generation checked against closed-form figures: areas, ridge and hip
// lengths and heights, tags, and the plan-area property over many outlines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "geometry/edgetags.h"
#include "geometry/plantests.h"
#include "geometry/polyclean.h"
#include "geometry/roofgen.h"
#include "geometry/roofsection.h"
#include "platform/msgbox.h"
#include "tests/geometry/roof_helpers.h"

namespace {

using XY = std::pair<double, double>;

const std::vector<XY> rect40x20{{0, 0}, {40, 0}, {40, 20}, {0, 20}};

}  // namespace

TEST(GenerateRoof, HipRoofClosedForms)
{
    struct Case {
        double rise;
        double area;
        double ridge_z;
        double hip;
    };
    for (const Case& c : {Case{6, 894.43, 5.0, 15.0}, Case{12, 1131.37, 10.0, 17.3205},
                          Case{2, 811.04, 1.6667, std::sqrt(200.0 + 1.6667 * 1.6667)}}) {
        SCOPED_TRACE(c.rise);
        double s = pitch_deg(c.rise);
        PlaneList r = build_tagged(section_of(rect40x20, {s, s, s, s}));
        ASSERT_EQ(r.size(), 4u);
        EXPECT_NEAR(total_area(r), c.area, 0.01);
        auto ridges = edges_tagged(r, EDGE_RIDGE);
        auto hips = edges_tagged(r, EDGE_HIP);
        auto eaves = edges_tagged(r, EDGE_EAVE);
        ASSERT_EQ(ridges.size(), 2u);  // both copies
        EXPECT_NEAR(vec_distance(ridges[0].first, ridges[0].second), 20.0, 1e-4);
        EXPECT_NEAR(ridges[0].first.z, c.ridge_z, 1e-4);
        ASSERT_EQ(hips.size(), 8u);
        for (auto& h : hips)
            EXPECT_NEAR(vec_distance(h.first, h.second), c.hip, 1e-3);
        ASSERT_EQ(eaves.size(), 4u);
        EXPECT_EQ(edges_tagged(r, EDGE_NONE).size(), 0u);
        for (const auto& p : r) {
            EXPECT_NEAR(std::acos(-p.normal.z) * 57.29577951308232, s, 1e-6);
            EXPECT_EQ((*p.polygon)[0].w, EDGE_EAVE);  // each plane starts at its eave
        }
    }
}

TEST(GenerateRoof, GableRoof)
{
    double s = pitch_deg(6);
    PlaneList r = build_tagged(section_of(rect40x20, {s, -1, s, -1}));
    ASSERT_EQ(r.size(), 2u);
    for (const auto& p : r)
        EXPECT_NEAR(plane_area(*p.polygon), 447.21, 0.01);
    auto ridges = edges_tagged(r, EDGE_RIDGE);
    ASSERT_EQ(ridges.size(), 2u);
    EXPECT_NEAR(vec_distance(ridges[0].first, ridges[0].second), 40.0, 1e-4);
    EXPECT_NEAR(ridges[0].first.z, 5.0, 1e-6);
    auto rakes = edges_tagged(r, EDGE_RAKE);
    ASSERT_EQ(rakes.size(), 4u);
    for (auto& e : rakes)
        EXPECT_NEAR(vec_distance(e.first, e.second), 11.1803, 1e-4);
    EXPECT_EQ(edges_tagged(r, EDGE_EAVE).size(), 2u);
}

TEST(GenerateRoof, LShapeHasOneValley)
{
    double s = pitch_deg(6);
    std::vector<XY> l{{0, 0}, {40, 0}, {40, 20}, {20, 20}, {20, 40}, {0, 40}};
    PlaneList r = build_tagged(section_of(l, std::vector<double>(6, s)));
    EXPECT_NEAR(total_area(r), 1341.64, 0.01);
    auto valleys = edges_tagged(r, EDGE_VALLEY);
    ASSERT_EQ(valleys.size(), 2u);  // the two copies of one valley
    EXPECT_NEAR(vec_distance(valleys[0].first, valleys[0].second), 15.0, 1e-4);
}

TEST(GenerateRoof, StretchFactorForShallowSlopes)
{
    // 5 degrees: factor trunc(tan 10 / tan 5) + 1 = 3; heights come back true.
    PlaneList r = build_section_planes(section_of(rect40x20, {5, 5, 5, 5}));
    ASSERT_EQ(r.size(), 4u);
    double top = 0;
    for (const auto& p : r)
        for (const auto& v : p.polygon->vertices)
            top = std::max(top, v.z);
    EXPECT_NEAR(top, 10.0 * std::tan(5.0 / 57.29577951308232), 1e-6);
}

TEST(GenerateRoof, WallAtEightyFiveDegreesPlaneBelow)
{
    auto poly_count = [](double slope) {
        PlaneList g;
        auto poly = std::make_unique<V3D_POLYGON>();
        poly->vertices = {{0, 0, 0, 30}, {40, 0, 0, slope}, {40, 20, 0, 30}, {0, 20, 0, slope}};
        create_polylist_node(g, std::move(poly), 1);
        clean_polygon(g.front(), 0);
        return generate_roof(g, nullptr, {}, 1).size();
    };
    EXPECT_EQ(poly_count(85.0), 2u);
    EXPECT_EQ(poly_count(84.9), 4u);
}

TEST(GenerateRoof, ZeroLengthEdgeIsDroppedNotFatal)
{
    // Two consecutive points at one plan position, different heights.
    double s = pitch_deg(6);
    ROOF_SECTION_INPUT sec = section_of({{0, 0}, {40, 0}, {40, 20}, {40, 20}, {0, 20}}, {s, s, s, s, s});
    sec.low_area[3].z = 0.5;
    sec.outline.erase(sec.outline.begin() + 3);
    PlaneList r = build_section_planes(sec);
    EXPECT_EQ(r.size(), 4u);
    for (const auto& p : r)
        for (const auto& v : p.polygon->vertices)
            EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
}

TEST(GenerateRoof, CreatePlaneWithoutPlanExtentFails)
{
    msgbox_script::expect(IDOK, "create_plane - Divide by Zero.");
    EXPECT_FALSE(create_plane(1, 1, 0, 1, 1, 2, 30, 10, 0, 10, 0, 0, 1).has_value());
}

TEST(GenerateRoof, NegativeBaseReportedOncePerRebuild)
{
    // Six edges at a negative base height: the message appears once only.
    msgbox_script::expect(IDOK, "Error(neighbour_clip) - invalid height.");
    double s = pitch_deg(6);
    std::vector<XY> l{{0, 0}, {40, 0}, {40, 20}, {20, 20}, {20, 40}, {0, 40}};
    PlaneList g;
    auto poly = std::make_unique<V3D_POLYGON>();
    for (auto& p : l)
        poly->vertices.push_back({p.first, p.second, -2.0, s});
    create_polylist_node(g, std::move(poly), 1);
    clean_polygon(g.front(), 0);
    PlaneList r = generate_roof(g, nullptr, {}, 1);
    EXPECT_NEAR(total_area(r), 1341.64, 0.01);
}

TEST(GenerateRoof, NegativeBaseReportedOnceInAWholeRebuild)
{
    // Two roofs at a negative base in one rebuild: one message in all.
    msgbox_script::expect(IDOK, "Error(neighbour_clip) - invalid height.");
    double s = pitch_deg(6);
    RoofRebuildScope rebuild;
    for (int roof = 0; roof < 2; ++roof) {
        PlaneList g;
        auto poly = std::make_unique<V3D_POLYGON>();
        for (auto& p : std::vector<XY>{{0, 0}, {40, 0}, {40, 20}, {20, 20}, {20, 40}, {0, 40}})
            poly->vertices.push_back({p.first, p.second, -2.0, s});
        create_polylist_node(g, std::move(poly), 1);
        clean_polygon(g.front(), 0);
        PlaneList r = generate_roof(g, nullptr, {}, 1);
        EXPECT_NEAR(total_area(r), 1341.64, 0.01);
    }
}

TEST(GenerateRoof, InteriorOutlineWithBadSlopeReportsEachEdge)
{
    double s = pitch_deg(6);
    ROOF_SECTION_INPUT sec = section_of({{0, 0}, {60, 0}, {60, 40}, {0, 40}}, {s, s, s, s});
    sec.interiors.push_back({{{20, 15, 0, 0}, {40, 15, 0, 0}, {40, 25, 0, 0}, {20, 25, 0, 0}}, 5.0});
    for (int i = 0; i < 4; ++i)
        msgbox_script::expect(IDOK, "Error - Generate Roof - Missing Interior Edge");
    PlaneList r = build_section_planes(sec);
    EXPECT_EQ(r.size(), 4u);
}

struct PropertyFailure {
    int index;  // k of the outline in its sample
    std::string text;
};

// Builds `count` generated outlines (the k-th orthogonal or star-shaped
// and at its rise as the caller chooses) and lists every one whose planes
// fail the plan-area property.

template <class Orthogonal, class Rise>
std::vector<PropertyFailure> property_failures(unsigned seed, int count, Orthogonal orthogonal, Rise rise_of)
{
    std::mt19937 rng(seed);
    std::vector<PropertyFailure> failures;
    for (int k = 0; k < count; ++k) {
        std::vector<XY> pts = orthogonal(k) ? random_orthogonal_outline(rng) : random_star_outline(rng);
        double rise = rise_of(k);
        PlaneList r = build_section_planes(section_of(pts, std::vector<double>(pts.size(), pitch_deg(rise))));
        std::string why = check_roof_property(r, pts, rise);
        if (!why.empty())
            failures.push_back({k, describe_outline(pts, rise) + ": " + why});
    }
    return failures;
}

// Prints the failures that are not among the known ones (by index in
// their sample), so a run stays quiet until something new breaks.
void print_new_failures(const std::vector<PropertyFailure>& failures, const std::vector<int>& known)
{
    for (const PropertyFailure& f : failures)
        if (std::find(known.begin(), known.end(), f.index) == known.end())
            std::printf("OUTLINE FAILS (new): #%d %s\n", f.index, f.text.c_str());
}

// For any simple outline with one pitch on every edge the planes cover the
// plan exactly once at that pitch.
TEST(GenerateRoof, GeneratedOutlinesProperty)
{
    auto failures = property_failures(12345, 40, [](int k) { return k < 20; },
                                      [](int k) { return 3.0 + (k % 5) * 2.0; });
    RecordProperty("failing_outlines", static_cast<int>(failures.size()));
    print_new_failures(failures, known_property_failure_indices());
    EXPECT_LE(static_cast<int>(failures.size()), known_property_failures());
}

// A wider sample, steeper and shallower pitches included. The count of
// failures may only go down.
TEST(GenerateRoof, WiderSampleOfGeneratedOutlines)
{
    auto failures = property_failures(777, 300, [](int k) { return k % 2 == 1; },
                                      [](int k) { return 2.0 + (k % 7) * 2.0; });
    RecordProperty("failing_outlines", static_cast<int>(failures.size()));
    print_new_failures(failures, known_wider_sample_failure_indices());
    EXPECT_LE(static_cast<int>(failures.size()), known_wider_sample_failures());
}

// A star-shaped outline with one reflex corner at (-10.61, 7.02): the plane
// of the edge before it (from (-24.57, -2.38)) vanishes at Q, where it meets
// its neighbours on both sides, before its neighbour on the far side (the
// plane of the edge from (-7.16, -13.82)) reaches its own top. Beyond Q that
// plane meets the plane of the edge after the corner, up to R. Q and R are
// the points equidistant from three edge lines (at 3 in 12, a quarter of
// the distance high); nothing of the plan may be left uncovered.
TEST(GenerateRoof, PlaneBeyondAValleyThatEndsEarly)
{
    const std::vector<XY> pts{{14.07, 3.55}, {-1.25, 15.6},  {-10.61, 7.02}, {-24.57, -2.38},
                              {-7.16, -13.82}, {1.9, -16.47}, {20.47, -18.11}};
    const double s = pitch_deg(3);
    PlaneList r = build_section_planes(section_of(pts, std::vector<double>(pts.size(), s)));
    EXPECT_EQ(check_roof_property(r, pts, 3.0), "");
    // Distance inward (the outline runs counter-clockwise) from the edge
    // line i -> i + 1.
    auto dist = [&](double x, double y, std::size_t i) {
        const XY& a = pts[i];
        const XY& b = pts[(i + 1) % pts.size()];
        return ((b.first - a.first) * (y - a.second) - (b.second - a.second) * (x - a.first)) /
               std::hypot(b.first - a.first, b.second - a.second);
    };
    // The node equidistant from the edge lines i, j and k (j and k meeting
    // at vertex k): on the bisector of that corner, where the distance to
    // edge i, linear along it, equals the distance to edge k.
    auto node = [&](std::size_t i, std::size_t j, std::size_t k) {
        const XY& c = pts[k];
        const XY& p = pts[j];
        const XY& q = pts[(k + 1) % pts.size()];
        double ux = p.first - c.first, uy = p.second - c.second, vx = q.first - c.first, vy = q.second - c.second;
        double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
        double bx = ux / lu + vx / lv, by = uy / lu + vy / lv;
        double lb = std::hypot(bx, by);
        bx /= lb;
        by /= lb;
        auto f = [&](double m) { return dist(c.first + m * bx, c.second + m * by, i) - dist(c.first + m * bx, c.second + m * by, k); };
        double m = f(0.0) / (f(0.0) - f(1.0));
        double x = c.first + m * bx, y = c.second + m * by;
        return V3D_POINT{x, y, dist(x, y, k) / 4.0, 0.0};
    };
    // Edges 1 (from (-1.25, 15.6)), 2 and 3 meet at Q; edges 1, 3 and 4 at R.
    V3D_POINT q = node(1, 2, 3);
    V3D_POINT rr = node(1, 3, 4);
    auto has_vertex = [&](const V3D_POINT& p) {
        int planes = 0;
        for (const auto& pl : r)
            for (const auto& v : pl.polygon->vertices)
                if (vec_distance(v, p) < 1e-3) {
                    ++planes;
                    break;
                }
        return planes;
    };
    EXPECT_EQ(has_vertex(q), 3);
    EXPECT_EQ(has_vertex(rr), 3);
}

TEST(GenerateRoof, InteriorOutlineRisesAwayFromTheCourtyard)
{
    // A 60 x 40 roof around a 20 x 10 courtyard, one pitch everywhere: the
    // planes cover the ring once at that pitch.
    double s = pitch_deg(6);
    ROOF_SECTION_INPUT sec = section_of({{0, 0}, {60, 0}, {60, 40}, {0, 40}}, {s, s, s, s});
    sec.interiors.push_back({{{20, 15, 0, 0}, {40, 15, 0, 0}, {40, 25, 0, 0}, {20, 25, 0, 0}}, s});
    PlaneList r = build_section_planes(sec);
    EXPECT_EQ(r.size(), 8u);
    EXPECT_NEAR(total_area(r), (2400.0 - 200.0) * std::sqrt(1.25), 1e-3);
    for (const auto& p : r)
        EXPECT_NEAR(std::acos(-p.normal.z) * 57.29577951308232, s, 1e-6);
}

TEST(GenerateRoof, RegularPolygonsOfManyCornersKeepTheirArea)
{
    // A round tower traced with many points: every corner turns less than
    // a degree, yet each stands out of its neighbours' line by more than
    // the clean-up's tolerance.
    const double s = pitch_deg(6), r = 15.0;
    for (int n : {8, 24, 100, 440, 450, 500, 501, 1000, 2000}) {
        SCOPED_TRACE(n);
        std::vector<XY> pts;
        std::vector<double> slopes(static_cast<std::size_t>(n), s);
        for (int i = 0; i < n; ++i)
            pts.push_back({r * std::cos(-2 * M_PI * i / n), r * std::sin(-2 * M_PI * i / n)});
        double plan = n / 2.0 * r * r * std::sin(2 * M_PI / n);
        if (n > 500) {
            // Beyond the clean-up's 500 points the outline and the low area
            // are taken as they are, each with a word.
            msgbox_script::expect(IDOK, "ERROR(clean_polygon): More than 500 vertices.");
            msgbox_script::expect(IDOK, "ERROR(clean_polygon): More than 500 vertices.");
        }
        PlaneList roof = build_section_planes(section_of(pts, slopes));
        EXPECT_NEAR(total_area(roof), plan / std::cos(s / 57.29577951308232), 1e-6 * plan);
    }
}

TEST(GenerateRoof, LowAreaWithoutExtentSaysSo)
{
    // Four points on one line (one of them a hair off it): no roof, and a word.
    double s = pitch_deg(6);
    msgbox_script::expect(IDOK, "Error - Generate Roof - Roof Planes Not Made");
    PlaneList r = build_section_planes(section_of({{0, 0}, {10, 0.00002}, {20, 0}, {30, 0}}, {s, s, s, s}));
    EXPECT_TRUE(r.empty());
}
