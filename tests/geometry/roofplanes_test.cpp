// The roof planes of generated outlines (stepped rectilinear ones with many
// equal widths and star-shaped ones, 3 to 500 corners) at equal, mixed and
// gable-ended pitches: every roof passes the property check; closed forms
// of mixed pitches; refusal of a low area that crosses itself.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <random>
#include <string>
#include <vector>

#include "geometry/edgetags.h"
#include "geometry/roofgen.h"
#include "geometry/roofsection.h"
#include "platform/msgbox.h"
#include "tests/geometry/outline_samples.h"
#include "tests/geometry/roof_helpers.h"
#include "tests/geometry/roof_property.h"

namespace {

enum class Pitches { equal, mixed, gables };

struct Sample {
    const char* name;
    bool stepped;
    int count;
    int least_corners;
    int most_corners;
    Pitches pitches;
    unsigned seed;
};

std::string describe(const OutlineXY& pts, const std::vector<double>& slopes)
{
    std::string s;
    char buf[80];
    for (std::size_t i = 0; i < pts.size(); ++i) {
        std::snprintf(buf, sizeof buf, " (%.17g,%.17g)@%.17g", pts[i].first, pts[i].second, slopes[i]);
        s += buf;
    }
    return s;
}

class GeneratedRoofs : public ::testing::TestWithParam<Sample> {};

TEST_P(GeneratedRoofs, CoverTheOutlineOnceAtEveryEdgesPitch)
{
    const Sample& sample = GetParam();
    std::mt19937 rng(sample.seed);
    std::uniform_int_distribution<int> corners(sample.least_corners, sample.most_corners);
    std::uniform_int_distribution<int> rise(1, 24), mixed_rise(3, 12), gable(0, 3);
    int failures = 0;
    for (int k = 0; k < sample.count; ++k) {
        int n = corners(rng);
        OutlineXY pts = sample.stepped ? stepped_outline(rng, n + n % 2) : star_outline(rng, n);
        std::vector<double> slopes(pts.size(), pitch_deg(1 + k % 24));
        for (std::size_t i = 0; i < pts.size(); ++i) {
            if (sample.pitches != Pitches::equal)
                slopes[i] = pitch_deg(sample.pitches == Pitches::mixed ? mixed_rise(rng) : rise(rng));
            if (sample.pitches == Pitches::gables && gable(rng) == 0 && convex_ends(pts, i))
                slopes[i] = -1.0;
        }
        PlaneList planes = build_section_planes(section_of(pts, slopes));
        std::string why = roof_property::check(planes, pts, slopes, 0.0, 200 + 2 * static_cast<int>(pts.size()));
        if (!why.empty() && ++failures <= 3)
            ADD_FAILURE() << sample.name << " #" << k << ": " << why << "\n outline:" << describe(pts, slopes);
    }
    EXPECT_EQ(failures, 0);
}

// Over a thousand outlines at equal pitches from 1 to 24 in 12, then mixed
// pitches (3 to 12 in 12 on each edge) and gable ends.
INSTANTIATE_TEST_SUITE_P(
    Samples, GeneratedRoofs,
    ::testing::Values(Sample{"StepsEqualSmall", true, 300, 4, 40, Pitches::equal, 101},
                      Sample{"StepsEqualLarge", true, 200, 41, 500, Pitches::equal, 102},
                      Sample{"StarsEqualSmall", false, 300, 3, 40, Pitches::equal, 103},
                      Sample{"StarsEqualLarge", false, 200, 41, 500, Pitches::equal, 104},
                      Sample{"StepsMixed", true, 150, 4, 300, Pitches::mixed, 105},
                      Sample{"StarsMixed", false, 150, 3, 300, Pitches::mixed, 106},
                      Sample{"StepsGables", true, 100, 4, 300, Pitches::gables, 107},
                      Sample{"StarsGables", false, 100, 3, 300, Pitches::gables, 108}),
    [](const ::testing::TestParamInfo<Sample>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

const OutlineXY rect40x20{{0, 0}, {40, 0}, {40, 20}, {0, 20}};

}  // namespace

TEST(RoofPlanes, HipWithSteeperEndsClosedForm)
{
    // Sides at 6 in 12 meet 5 ft up; the ends at 12 in 12 have come 5 ft in
    // by then: a 30 ft ridge, 2 x 350 sq ft at sec 6/12 and 2 x 50 at sec
    // 12/12.
    double side = pitch_deg(6), end = pitch_deg(12);
    PlaneList r = build_tagged(section_of(rect40x20, {side, end, side, end}));
    ASSERT_EQ(r.size(), 4u);
    EXPECT_NEAR(total_area(r), 700.0 * std::sqrt(1.25) + 100.0 * std::sqrt(2.0), 1e-6);
    EXPECT_NEAR(total_area(r), 924.05, 0.005);
    auto ridges = edges_tagged(r, EDGE_RIDGE);
    ASSERT_EQ(ridges.size(), 2u);
    EXPECT_NEAR(vec_distance(ridges[0].first, ridges[0].second), 30.0, 1e-9);
    EXPECT_NEAR(ridges[0].first.z, 5.0, 1e-9);
    EXPECT_EQ(edges_tagged(r, EDGE_HIP).size(), 8u);
    for (const auto& p : r) {
        double pitch = std::acos(-p.normal.z) * 57.29577951308232;
        EXPECT_TRUE(std::fabs(pitch - side) < 1e-6 || std::fabs(pitch - end) < 1e-6) << pitch;
    }
}

TEST(RoofPlanes, ShallowEaveOvertakingASteepOneMeetsItAtATransition)
{
    // The eave at y 0 runs at 3 in 12, the one at y 2 past the step at 12
    // in 12 (the rest at 6 in 12): 2/3 ft up both stand at y 8/3, the step
    // between them gone. The shallow plane goes on over the steep one's
    // whole length: a level transition of 20 ft at 2/3 ft.
    OutlineXY pts{{0, 0}, {20, 0}, {20, 2}, {40, 2}, {40, 20}, {0, 20}};
    double half = pitch_deg(6);
    std::vector<double> slopes{pitch_deg(3), half, pitch_deg(12), half, half, half};
    PlaneList r = build_tagged(section_of(pts, slopes));
    EXPECT_EQ(roof_property::check(r, pts, slopes, 0.0, 2000), "");
    auto transitions = edges_tagged(r, EDGE_TRANSITION);
    ASSERT_EQ(transitions.size(), 2u);  // both copies
    EXPECT_NEAR(vec_distance(transitions[0].first, transitions[0].second), 20.0, 1e-9);
    EXPECT_NEAR(transitions[0].first.z, 2.0 / 3.0, 1e-9);
    EXPECT_NEAR(transitions[0].first.y, 8.0 / 3.0, 1e-9);
}

TEST(RoofPlanes, LowAreaThatCrossesItselfIsRefusedOncePerRebuild)
{
    msgbox_script::expect(IDOK, "Error - Generate Roof - Low Area Crosses Itself");
    RoofRebuildScope rebuild;
    double s = pitch_deg(6);
    for (int roof = 0; roof < 2; ++roof) {
        PlaneList r = build_section_planes(section_of({{0, 0}, {20, 20}, {20, 0}, {0, 20}}, {s, s, s, s}));
        EXPECT_TRUE(r.empty());
    }
}

TEST(RoofPlanes, InteriorOutlineCrossingTheLowAreaIsLeftOut)
{
    msgbox_script::expect(IDOK, "Error - Generate Roof - Interior Outline Crosses or Lies Outside");
    double s = pitch_deg(6);
    ROOF_SECTION_INPUT sec = section_of(rect40x20, {s, s, s, s});
    sec.interiors.push_back({{{30, 5, 0, 0}, {50, 5, 0, 0}, {50, 15, 0, 0}, {30, 15, 0, 0}}, s});
    PlaneList r = build_section_planes(sec);
    EXPECT_EQ(r.size(), 4u);
    EXPECT_NEAR(total_area(r), 800.0 * std::sqrt(1.25), 1e-6);
}

TEST(RoofPlanes, DormerWithALevelEdgeIsOneLevelPlane)
{
    ROOF_DORMER_INPUT d;
    double s = pitch_deg(6);
    for (auto [x, y, slope] : {std::tuple{0.0, 0.0, s}, {10.0, 0.0, -1.0}, {10.0, 8.0, 0.0}, {0.0, 8.0, -1.0}}) {
        ROOF_GEN_POINT p;
        p.x = x;
        p.y = y;
        p.slope = slope;
        d.low_area.push_back(p);
    }
    double radius = 0.0;
    PlaneList r = build_dormer_planes(d, radius);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_NEAR(plane_area(*r.front().polygon), 80.0, 1e-9);
    for (const auto& v : r.front().polygon->vertices)
        EXPECT_EQ(v.z, 0.0);
}

TEST(RoofPlanes, LowAreaAtTwoHeightsKeepsEachPlaneOnItsEdge)
{
    // The right end stands a foot higher: its edge is level at 1 ft, the
    // sides rise along their length; every plane still holds its edge.
    double s = pitch_deg(6);
    ROOF_SECTION_INPUT sec = section_of(rect40x20, {s, s, s, s});
    sec.low_area[1].z = 1.0;
    sec.low_area[2].z = 1.0;
    PlaneList r = build_section_planes(sec);
    ASSERT_EQ(r.size(), 4u);
    for (std::size_t e = 0; e < 4; ++e) {
        const ROOF_GEN_POINT& a = sec.low_area[e];
        const ROOF_GEN_POINT& b = sec.low_area[(e + 1) % 4];
        int holding = 0;
        for (const auto& p : r) {
            int ends = 0;
            for (const auto& v : p.polygon->vertices)
                for (const ROOF_GEN_POINT* q : {&a, &b})
                    ends += std::hypot(v.x - q->x, v.y - q->y) < 1e-9 && std::fabs(v.z - q->z) < 1e-9;
            holding += ends == 2;
        }
        EXPECT_EQ(holding, 1) << "edge " << e;
    }
}
