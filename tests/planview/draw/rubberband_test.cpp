/*
 * Checks temporary drawings that are laid over a picture and taken off again: inverted figures, a
 * snap marker, length labels, and the list that lets a shared edge be drawn a single time. The
 * drawing tests work on the surface behind dc_ and compare pixels before and after, mostly by
 * copying the surface, drawing twice and expecting the copy back. The list tests need no device
 * context and look at return values, 1 for a new segment and 0 for a repeat. That list outlives a
 * single test, so each of them frees it first and last.
 */
#include "planview/draw/rubberband.h"

#include <cmath>

#include "geometry/plan_scale.h"
#include "model/numtext.h"
#include "tests/planview/draw/draw_fixture.h"

namespace {

// Inverting a pixel twice gives back its old value, so R2_NOT set here is what the erase checks
// rest on. The pens and the marker are not tied to dc_, hence the explicit cleanup in TearDown.
class RubberBand : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        create_dottedpen();
        // A background every pixel of which differs from its neighbours.
        for (std::size_t i = 0; i < surface_->pixels.size(); ++i)
            surface_->pixels[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFFu;
        SelectObject(dc_, GetStockObject(BLACK_PEN));
        SetROP2(dc_, R2_NOT);
    }
    void TearDown() override
    {
        snapmarker_off();
        delete_rubberpens();
        DrawTest::TearDown();
    }
    // World x falls as the pixel column grows, while y grows downward, both at 15 units a pixel:
    // px(100, 100) is x = wx(0) - 1500, y = 1500.
    static PNT2D px(double sx, double sy) { return PNT2D{wx(0) - sx * 15.0, sy * 15.0, 0}; }
};

}  // namespace

// The last argument is 0 to show a figure and 1 to remove it.
TEST_F(RubberBand, DrawingAFigureAgainRestoresEveryPixel)
{
    using Figure = int (*)(HDC, const PNT2D&, const PNT2D&, int);
    struct Case {
        const char* name;
        Figure figure;
        PNT2D p, q;
    } cases[] = {
        {"line", rubber_line, px(100, 100), px(250, 180)},
        {"line across the edge", rubber_line, px(300, 250), px(460, 330)},
        {"line to the corner", rubber_line, px(395, 10), px(399, 2)},
        {"rectangle", rubber_rect, px(50, 60), px(220, 200)},
        {"rectangle across the edge", rubber_rect, px(-40, -30), px(120, 90)},
        {"right angle", rubber_rightangle, px(120, 200), px(300, 40)},
        {"right angle across the edge", rubber_rightangle, px(350, 280), px(420, 320)},
        {"straight right angle", rubber_rightangle, px(20, 150), px(380, 150)},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> before = pixels();
        c.figure(dc_, c.p, c.q, 0);
        // Without this check a figure that draws nothing would pass the restore check below.
        EXPECT_NE(pixels(), before) << c.name;
        c.figure(dc_, c.p, c.q, 1);
        EXPECT_EQ(pixels(), before) << c.name;
    }
    // A figure of one point draws nothing.
    std::vector<std::uint32_t> before = pixels();
    rubber_line(dc_, px(10, 10), px(10, 10), 0);
    EXPECT_EQ(pixels(), before);
    // Removing a label that is not shown does nothing.
    EXPECT_EQ(draw_lengthlabel(dc_, px(0, 0), px(100, 0), 1, LENGTHLABEL_SEGMENT), 0);
    EXPECT_EQ(pixels(), before);
}

TEST_F(RubberBand, SnapMarkerIsABlueSquareThatTheSecondDrawingErases)
{
    std::vector<std::uint32_t> before = pixels();
    snapmarker_set(1, wx(395), wy(150));  // half of it beyond the edge
    snapmarker_draw(dc_);
    EXPECT_NE(pixels(), before);
    // The marker is drawn with the caller's raster operation put back afterwards; the rubber
    // figures depend on R2_NOT staying set.
    EXPECT_EQ(GetROP2(dc_), R2_NOT);
    snapmarker_draw(dc_);
    EXPECT_EQ(pixels(), before);
    snapmarker_off();
    snapmarker_draw(dc_);
    EXPECT_EQ(pixels(), before);
    // On a white background the square reads blue.
    fill(0xFFFFFFu);
    snapmarker_set(1, wx(200), wy(150));
    snapmarker_draw(dc_);
    // The square is hollow: 10 pixels left of its centre lies on its side, while the centre keeps
    // the background.
    EXPECT_EQ(at(190, 150), 0x0000FFu);
    EXPECT_EQ(at(200, 150), 0xFFFFFFu);
}

// Type 0 measures p to q, type 1 the horizontal leg from p, type 2 the vertical leg ending at q.
// For {0, -100, 0, 270, BC} the segment runs left at bearing 180; 180 + 270 = 450 normalizes to
// 90, upward, so the anchor is pixel (150, 145) and the label's bottom centre stands on it.
TEST_F(RubberBand, LengthLabelsStandAtTheCornerTheBearingGives)
{
    enum Corner { TC, BR, MR, BL, BC, TL, ML, TR };
    // q relative to p = pixel (200, 150), in pixels (x right, y down);
    // the anchor moves 5 pixels from the middle of the measured segment
    // toward its bearing + turn.
    struct Case {
        int type;
        int dx, dy;
        double turn;
        Corner corner;
    } cases[] = {
        {0, 100, 0, 270, TC},  {0, 100, -50, 90, BR},  {0, 0, -100, 90, MR},  {0, -100, -50, 270, BL},
        {0, -100, 0, 270, BC}, {0, -100, 50, 90, TL},  {0, 0, 100, 90, ML},   {0, 100, 50, 270, TR},
        {1, 100, -50, 270, TC}, {1, -100, -50, 90, TC}, {1, -100, 50, 270, BC}, {1, 100, 50, 90, BC},
        {2, 100, -50, 270, ML}, {2, -100, -50, 90, MR}, {2, -100, 50, 270, MR}, {2, 100, 50, 90, ML},
    };
    PNT2D p = px(200, 150);
    for (const Case& c : cases) {
        PNT2D q = px(200 + c.dx, 150 + c.dy);
        PNT2D a = p, b = q;
        if (c.type == 1)
            b = PNT2D{q.x, p.y, 0};
        if (c.type == 2)
            a = PNT2D{q.x, p.y, 0};
        LENGTHLABEL_LAYOUT label = lengthlabel_layout(dc_, p, q, c.type);
        // A level segment of 100 pixels is 1500 world units, so the text is that of 1500 / 12.5 =
        // 120.
        EXPECT_EQ(label.text, format_length(pnt_distance(a, b) / 12.5)) << c.type << " " << c.dx << "," << c.dy;

        PNT2D mid{(a.x + b.x) / 2, (a.y + b.y) / 2, 0}, anchor;
        // 75 units are the 5 pixels of clearance.
        pnt_at_bearing(anchor, mid, 75.0, normalize_angle(pnt_bearing(a, b) + c.turn));
        std::int32_t ax = 0, ay = 0;
        worldtoscreen(anchor.x, anchor.y, ax, ay);
        const RECT& r = label.box;
        LONG w = r.right - r.left, h = r.bottom - r.top;
        ASSERT_GT(w, 0);
        LONG x = 0, y = 0;  // the corner's offset within the box
        switch (c.corner) {
        // Halves are cut to whole pixels, so an odd width or height must be halved the same way in
        // the layout for the checks to hold.
        case TC: x = w / 2, y = 0; break;
        case BR: x = w, y = h; break;
        case MR: x = w, y = h / 2; break;
        case BL: x = 0, y = h; break;
        case BC: x = w / 2, y = h; break;
        case TL: x = 0, y = 0; break;
        case ML: x = 0, y = h / 2; break;
        case TR: x = w, y = 0; break;
        }
        EXPECT_EQ(r.left + x, ax) << c.type << " " << c.dx << "," << c.dy;
        EXPECT_EQ(r.top + y, ay) << c.type << " " << c.dx << "," << c.dy;
    }
}

TEST_F(RubberBand, ShownLabelIsBlackOnWhiteOrWhiteOnBlack)
{
    fill(0x808080u);
    PNT2D p = px(100, 100), q = px(300, 100);
    draw_lengthlabel(dc_, p, q, 0, LENGTHLABEL_SEGMENT);
    // The box is taken from the layout rather than from the drawing, so the counts also show that
    // the label is drawn where the layout puts it. Right and bottom are exclusive.
    RECT r = lengthlabel_layout(dc_, p, q, LENGTHLABEL_SEGMENT).box;
    int white = 0, black = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            white += at(x, y) == 0xFFFFFFu;
            black += at(x, y) == 0u;
        }
    EXPECT_GT(white, black);
    EXPECT_GT(black, 0);
    EXPECT_EQ(at(r.left - 1, r.top), 0x808080u);
    EXPECT_EQ(GetROP2(dc_), R2_NOT);  // the caller's raster operation is kept
    draw_lengthlabel(dc_, p, q, 1, LENGTHLABEL_SEGMENT);
    EXPECT_EQ(at(r.left, r.top), 0x808080u);

    // The label's colours follow the screen colour setting, not the pixels beneath, which are
    // still grey. The box from the first half is used again, so its place must not depend on the
    // colours.
    program_settings().colors.screen = CI_BLACK;
    draw_lengthlabel(dc_, p, q, 0, LENGTHLABEL_SEGMENT);
    white = black = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            white += at(x, y) == 0xFFFFFFu;
            black += at(x, y) == 0u;
        }
    EXPECT_GT(black, white);
    EXPECT_GT(white, 0);
}

// An edge inverted twice would vanish, so the second square's copy must be refused: 4 segments
// from the first square and 3 from the second make 7.
TEST(XorLineList, SharedEdgeIsDrawnOnce)
{
    free_xorlinelist();
    // Two adjacent squares share the edge (100, 0)-(100, 100), the second
    // walking it the other way; a point a hair away is the same point.
    const double a[][4] = {{0, 0, 100, 0}, {100, 0, 100, 100}, {100, 100, 0, 100}, {0, 100, 0, 0}};
    const double b[][4] = {{100, 0, 200, 0}, {200, 0, 200, 100}, {200, 100, 100, 100}, {100, 100.0001, 100, 0}};
    int drawn = 0;
    for (const auto& s : a)
        drawn += addto_xorlinelist(s[0], s[1], s[2], s[3]);
    for (const auto& s : b)
        drawn += addto_xorlinelist(s[0], s[1], s[2], s[3]);
    EXPECT_EQ(drawn, 7);
    EXPECT_EQ(addto_xorlinelist(0, 0, 100, 5), 1);  // a different segment
    clear_xorlinelist();
    EXPECT_EQ(addto_xorlinelist(100, 0, 100, 100), 1);  // a new pass
    free_xorlinelist();
    EXPECT_EQ(addto_xorlinelist(100, 0, 100, 100), 1);
    free_xorlinelist();
}

TEST(XorLineList, EndsWithinTheToleranceMatchAcrossTheIndexCellsAndManySegmentsStayDistinct)
{
    // Set before the tolerance is read, as the offsets below are multiples of it.
    set_plan_scale(0.125);
    const double tol = point_tolerance();
    free_xorlinelist();
    // Ends that lie on both sides of a cell border of the index, each
    // within the tolerance of the first drawing, either way round.
    const double border = 16.0 * tol * 10;
    ASSERT_EQ(addto_xorlinelist(border - 0.4 * tol, 50, 500, 500), 1);
    EXPECT_EQ(addto_xorlinelist(border + 0.4 * tol, 50, 500, 500), 0);
    // Ends swapped, and each end 0.9 tolerances from the stored one: +0.5 against -0.4 at the
    // border, 500 + 0.9 against 500.
    EXPECT_EQ(addto_xorlinelist(500, 500 + 0.9 * tol, border + 0.5 * tol, 50), 0);
    // 1.9 tolerances from the stored end at -0.4.
    EXPECT_EQ(addto_xorlinelist(border + 1.5 * tol, 50, 500, 500), 1);  // beyond the tolerance
    // Thousands of segments (the table grows): each once, a repeat refused.
    clear_xorlinelist();
    int drawn = 0;
    // Neighbours stand 3 tolerances apart, too far to match each other.
    for (int i = 0; i < 5000; ++i)
        drawn += addto_xorlinelist(i * 3.0 * tol, 0, i * 3.0 * tol, 100);
    EXPECT_EQ(drawn, 5000);
    // Looks up every seventh segment with its ends swapped, so entries made before the table grew
    // must still be found.
    for (int i = 0; i < 5000; i += 7)
        EXPECT_EQ(addto_xorlinelist(i * 3.0 * tol, 100, i * 3.0 * tol, 0), 0);
    free_xorlinelist();
}
