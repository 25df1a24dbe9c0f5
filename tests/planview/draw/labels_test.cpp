#include "planview/draw/labels.h"

#include "tests/planview/draw/draw_fixture.h"

namespace {

using Labels = DrawTest;

PNT2D P(double x, double y) { return PNT2D{x, y, 0}; }

}  // namespace

TEST_F(Labels, SegmentsSharingAMidpointGetDifferentCandidates)
{
    PNT2D a;
    place_label(a, P(0, 0), P(1000, 0));
    EXPECT_DOUBLE_EQ(a.x, 500);
    EXPECT_DOUBLE_EQ(a.y, 0);
    // The second segment crosses the first at its middle: the quarter point
    // nearer its own p1.
    place_label(a, P(500, -500), P(500, 500));
    EXPECT_DOUBLE_EQ(a.x, 500);
    EXPECT_DOUBLE_EQ(a.y, -250);
    EXPECT_EQ(labelpoint_count(), 2);
}

TEST_F(Labels, TenLabelsOfOneSegmentTakeTheNineCandidatesThenTheMidpoint)
{
    const double expected[] = {400, 200, 600, 0, 800, 300, 500, 100, 700, 400};
    for (double x : expected) {
        PNT2D a;
        place_label(a, P(0, 50), P(800, 50));
        EXPECT_DOUBLE_EQ(a.x, x);
        EXPECT_DOUBLE_EQ(a.y, 50);
    }
    EXPECT_EQ(labelpoint_count(), 9);  // the tenth is not recorded
    free_labelpoints();
    PNT2D a;
    place_label(a, P(0, 50), P(800, 50));
    EXPECT_DOUBLE_EQ(a.x, 400);
}

TEST_F(Labels, CandidatesWithinThePointToleranceCountAsTaken)
{
    // At the default scale two points coincide within 1 world unit.
    struct Case {
        double taken_x, taken_y;
        double expected_x;
    } cases[] = {{400.9, 0.9, 200}, {401.1, 0, 400}, {399, -1, 200}};
    for (const Case& c : cases) {
        free_labelpoints();
        add_labelpoint(c.taken_x, c.taken_y);
        EXPECT_EQ(labelpoint_taken(P(400, 0)), c.expected_x == 200 ? 1 : 0);
        PNT2D a;
        place_label(a, P(0, 0), P(800, 0));
        EXPECT_DOUBLE_EQ(a.x, c.expected_x) << c.taken_x;
    }
}

TEST_F(Labels, ScreenLabelStandsOnOrHangsFromItsAnchorInItsColour)
{
    // Segment across the middle row of the plan: anchor at pixel (200, 150).
    PNT2D p1 = P(wx(100), wy(150)), p2 = P(wx(300), wy(150));
    for (int mode : {1, 0}) {
        fill(0xFFFFFFu);
        free_labelpoints();
        SetTextColor(dc_, RGB(1, 2, 3));
        draw_label(dc_, "M", p1, p2, CI_BLUE, mode);
        int above = 0, below = 0;
        for (int y = 0; y <= H; ++y)
            for (int x = 0; x <= W; ++x)
                if (at(x, y) != 0xFFFFFFu) {
                    EXPECT_EQ(at(x, y), 0x0000FFu);
                    (y < 150 ? above : below)++;
                }
        EXPECT_GT(mode == 1 ? above : below, 0) << mode;
        EXPECT_EQ(mode == 1 ? below : above, 0) << mode;
        EXPECT_EQ(GetTextColor(dc_), RGB(1, 2, 3));
    }
}

TEST_F(Labels, PlotLabelIsWrittenAtThePlacedAnchor)
{
    std::ostringstream dxf;
    PLOT_STATE& s = plot_state();
    s.out = &dxf;
    s.sheet_width = 11;
    s.sheet_height = 8.5;
    s.sheetfactor = 1;
    OUTPUT_PASS pass(OUTDEV_DXF, 0);
    s.dxf_layer = "DETAIL";
    draw_label(nullptr, "7", P(1000, 1000), P(3000, 1000), 0, 1);
    draw_label(nullptr, "7", P(1000, 1000), P(3000, 1000), 0, 1);
    // Bottom start at the anchor: the middle (2000, 1000), then the quarter
    // point (1500, 1000), in DXF inches from the sheet's corner.
    std::string text = dxf.str();
    EXPECT_NE(text.find("  1\n7\n 10\n9.000000\n 20\n7.500000\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  1\n7\n 10\n9.500000\n 20\n7.500000\n"), std::string::npos) << text;
}
