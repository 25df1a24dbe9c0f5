// True-length edge labels of a roof built through the storage core.
#include "planview/draw/edgelengths.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "geometry/roofstore.h"
#include "model/lengthtext.h"
#include "tests/planview/draw/draw_fixture.h"
#include "tests/geometry/roof_helpers.h"
#include "tests/geometry/store_roof.h"
#include "tests/model/store_fixture.h"

namespace {

class EdgeLengths : public DrawTestOn<StoreTest> {
protected:
    void SetUp() override
    {
        DrawTestOn<StoreTest>::SetUp();
        new_project();
        double s = pitch_deg(6);
        store_roof_section("HIP", SK_REGULAR, {{0, 0}, {40, 0}, {40, 20}, {0, 20}}, {s, s, s, s});
        ASSERT_EQ(rebuild_roof_node("HIP", node_), 1);
    }
    // World point of a model point (feet).
    static PNT2D world(double x, double y) { return PNT2D{6000 - 12.5 * x, 4400 - 12.5 * y, 0}; }
    ROOF_NODE node_;
};

// One HPGL label: where the pen went before it and its text.
struct HpglLabel {
    double x = 0, y = 0;
    std::string text;
};

std::vector<HpglLabel> hpgl_labels(const std::string& out)
{
    std::vector<HpglLabel> labels;
    HpglLabel pen;
    for (std::size_t at = 0; at < out.size();) {
        std::size_t end = out.find('\n', at);
        std::string line = out.substr(at, end - at);
        at = end == std::string::npos ? out.size() : end + 1;
        double x = 0, y = 0;
        if (std::sscanf(line.c_str(), "PU;PA%lf,%lf;", &x, &y) == 2)
            pen.x = x, pen.y = y;
        if (line.rfind("LB", 0) == 0) {
            pen.text = line.substr(2, line.find('\x03') - 2);
            labels.push_back(pen);
        }
    }
    return labels;
}

}  // namespace

TEST_F(EdgeLengths, NineTrueLengthsOfTheHipRoofAlongTheirEdges)
{
    draw_polygonlengths(dc_, &node_.planes);
    // On the screen each label takes its edge's midpoint.
    EXPECT_EQ(labelpoint_count(), 9);
    PNT2D mids[] = {world(20, 0), world(20, 20), world(0, 10), world(40, 10),  // eaves
                    world(20, 10),                                            // ridge from (10, 10) to (30, 10)
                    world(5, 5), world(35, 5), world(35, 15), world(5, 15)};  // hips
    for (const PNT2D& m : mids)
        EXPECT_EQ(labelpoint_taken(m), 1) << m.x << "," << m.y;
    EXPECT_NE(inked(), 0);
    EXPECT_EQ(draw_polygonlengths(dc_, nullptr), 1);
}

TEST_F(EdgeLengths, PlottedEaveLabelsStandAwayFromThePlanes)
{
    std::ostringstream hpgl;
    PLOT_STATE& s = plot_state();
    s.out = &hpgl;
    s.device_left = -16608;
    s.device_right = 16608;
    set_worldwindow(6000, 4500, 0, 0);
    {
        OUTPUT_PASS pass(OUTDEV_HPGL, 0);
        draw_polygonlengths(nullptr, &node_.planes);
    }
    std::vector<HpglLabel> labels = hpgl_labels(hpgl.str());
    std::vector<std::string> texts;
    for (const HpglLabel& l : labels)
        texts.push_back(l.text);
    std::sort(texts.begin(), texts.end());
    std::vector<std::string> expected = {length_to_text(40), length_to_text(40), length_to_text(20),
                                         length_to_text(20), length_to_text(20), length_to_text(15),
                                         length_to_text(15), length_to_text(15), length_to_text(15)};
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(texts, expected);

    // A label's box runs from the pen point rightward on the screen
    // (decreasing world x) by its length and upward (decreasing world y) by
    // its height; it must lie beyond each eave, on the side without planes.
    const double u = 3 * 12.5 * 0.9 * 0.5;  // character height in world units
    const double east = 6000 - 12.5 * 40, west = 6000, north = 4400 - 12.5 * 20, south = 4400;
    int eaves = 0;
    for (const HpglLabel& l : labels) {
        double xmin = l.x - u * static_cast<double>(l.text.size()), xmax = l.x, ymin = l.y - u, ymax = l.y;
        const double eps = 1e-6;
        if (std::fabs(l.y - south) < 40 && l.text == length_to_text(40)) {
            EXPECT_GE(ymin, south - eps) << "south eave";  // below the roof on the screen
            ++eaves;
        } else if (std::fabs(l.y - north) < 40 && l.text == length_to_text(40)) {
            EXPECT_LE(ymax, north + eps) << "north eave";
            ++eaves;
        } else if (l.text == length_to_text(20) && xmin >= west - eps) {
            ++eaves;  // west eave: wholly left of x = west
        } else if (l.text == length_to_text(20) && xmax <= east + eps) {
            ++eaves;  // east eave
        }
    }
    EXPECT_EQ(eaves, 4);
}
