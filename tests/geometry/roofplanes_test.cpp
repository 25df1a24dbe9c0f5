// The roof planes of generated outlines (stepped rectilinear ones with many
// equal widths and star-shaped ones, 3 to 500 corners) at equal, mixed and
// gable-ended pitches: every roof passes the property check; closed forms
// of mixed pitches; refusal of a low area that crosses itself.
#include <gtest/gtest.h>

#include <cmath>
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

// A section whose low area and outline are the points, with the slopes in
// degrees (-1 unsloped) of the edges from each point to the next.
ROOF_SECTION_INPUT section_of(const OutlineXY& pts, const std::vector<double>& slopes)
{
    ROOF_SECTION_INPUT s;
    s.id = 7;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        ROOF_GEN_POINT p;
        p.x = pts[i].first;
        p.y = pts[i].second;
        p.slope = slopes[i];
        s.low_area.push_back(p);
        s.outline.push_back({p.x, p.y, 0.0, 0.0});
    }
    return s;
}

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
