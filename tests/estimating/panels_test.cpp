// The panel layout counted on in-memory roofs: strips, pieces and panel
// lengths of gable and hip planes, the strip rules and the split rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "estimating/panels.h"
#include "estimating/planeresults.h"
#include "materials/items.h"
#include "materials/metpan.h"
#include "geometry/plan_scale.h"
#include "planview/hooks/plotstate.h"
#include "planview/hooks/quotestate.h"
#include "planview/draw/viewmap.h"
#include "platform/gdi.h"
#include "model/lengthtext.h"
#include "model/gdiobjects.h"
#include "model/settings.h"
#include "platform/msgbox.h"
#include "platform/user.h"
#include "platform/win32.h"
#include "tests/estimating/fixture.h"

namespace {

using Cuts = std::vector<std::pair<std::string, int>>;

// Tests fill node_ by hand, run calculate_panels on it and compare the cut lists left in
// node_.results. Strips are 3 ft wide and stock is 40 ft long, so a strip is cut into several
// lengths only where a test shortens piece_length.
class PanelTest : public CoverageTest {
protected:
    void SetUp() override
    {
        CoverageTest::SetUp();
        // The copy is taken before the settings are prepared, so TearDown puts back what stood
        // before the fixture touched them. Later tests then see nothing of a changed panel colour.
        saved_ = program_settings();
        feet_inch_lengths_and_default_panel();
        node_.kind = SK_REGULAR;
        node_.section_no = -1;
        node_.strip_width = 3.0;
        node_.piece_length = 40.0;
    }
    void TearDown() override
    {
        program_settings() = saved_;
        CoverageTest::TearDown();
    }
    // The same planes as the roof and as its offset planes, all of one type.
    template <typename Build>
    void roof(Build build, int type = PP_AT_LEFT, double offset = 0.0)
    {
        // The builder runs twice so that each list owns its own polygons. The planes are appended,
        // so a test that lays several roofs has to clear both lists between them. Placement and
        // offset are set on the offset planes only.
        build(node_.planes);
        build(node_.offset_planes);
        for (V3D_POLYLIST& p : node_.offset_planes) {
            p.partial_placement = type;
            p.partial_offset = offset;
        }
    }
    // A plane sloping up along y: w ft wide along x, rising 0.6 and running
    // 0.8 of its slope length s.
    static void sloped(PlaneList& planes, double w, double s)
    {
        // 0.6 and 0.8 are the sides of a right triangle with hypotenuse 1, so s = 10 rises 6 ft
        // over a run of 8 ft and measures exactly 10 ft up the slope. The last argument is the
        // group that cuts(1) reads back.
        add_plane(planes, {{w, 0, 0, -5}, {0, 0, 0, -7}, {0, 0.8 * s, 0.6 * s, -2}, {w, 0.8 * s, 0.6 * s, -7}}, 1);
    }
    // The cut list of a group as (displayed length, count) runs.
    Cuts cuts(int group) const
    {
        // Lengths are compared as displayed text, so the expected lists carry the rounding up to
        // inches: 11.1803 ft is 11' 2.16" and reads 11'3". A few hundredths of an inch do not push
        // it up, as 11.5036 ft still reads 11'6" in the cone test.
        Cuts out;
        for (const PLANE_RESULT& r : node_.results)
            if (r.group == group)
                for (const CUTLIST_NODE& c : r.cuts)
                    out.emplace_back(length_to_text(c.length), c.count);
        return out;
    }
    int pieces() const
    {
        int n = 0;
        for (const PLANE_RESULT& r : node_.results)
            for (const CUTLIST_NODE& c : r.cuts)
                n += c.count;
        return n;
    }
    double waste() const
    {
        // A run's waste already covers all its pieces, so it is not multiplied by the count. The
        // sum runs over every plane of the roof.
        double w = 0;
        for (const PLANE_RESULT& r : node_.results)
            for (const CUTLIST_NODE& c : r.cuts)
                w += c.waste;
        return w;
    }
    // Counting draws nothing, hence the null device context. Tests that count more than once clear
    // node_.results first.
    void count() { calculate_panels(nullptr, &node_, PANEL_OP_COUNT); }

    V3D_SECTLIST node_;
    PROGRAM_SETTINGS saved_;
};

// Slope length of a plane that rises 5 ft over a run of 10 ft.
const double SLOPE = std::sqrt(125.0);  // 11.1803 ft

TEST_F(PanelTest, GableAcrossTheSlopeByPartialPanelType)
{
    struct Case {
        int type;
        int strips;
        double waste;  // of one plane
        int run;
    };
    // The eave is 40 ft, or 13.33 strips. 14 strips cover 42 ft and waste 2 ft times the slope
    // length, at one end or 1 ft at each. Single centres a strip on the middle and needs 7 more on
    // each side, so 15 strips cover 45 ft and reach 2.5 ft past either end. In Middle wastes as
    // much as Dual and is told apart by its run flag of -1.
    for (const Case& c : {Case{PP_AT_LEFT, 14, 2 * SLOPE, 0}, Case{PP_AT_RIGHT, 14, 2 * SLOPE, 0},
                          Case{PP_BOTH_SINGLE, 15, 2 * 2.5 * SLOPE, 0},
                          Case{PP_BOTH_DUAL, 14, 2 * 1.0 * SLOPE, 0},
                          Case{PP_IN_MIDDLE, 14, 2 * 1.0 * SLOPE, -1}}) {
        SCOPED_TRACE(c.type);
        node_.results.clear();
        node_.planes.clear();
        node_.offset_planes.clear();
        // The net area is set back to zero for each layout, while total_area is left alone. Both
        // are expected to come out at the area of two planes every time.
        node_.net_area = 0;
        roof([](PlaneList& p) { gable_roof(p); }, c.type);
        count();
        ASSERT_EQ(node_.results.size(), 2u);
        for (int g : {1, 2}) {
            EXPECT_EQ(cuts(g), (Cuts{{"11'3\"", c.strips}}));
            EXPECT_EQ(node_.results.front().cuts.front().run, c.run);
        }
        EXPECT_NEAR(waste(), 2 * c.waste, 0.01);
        // One plane is 40 ft by 11.1803 ft, which is 447.21 square feet.
        EXPECT_NEAR(node_.total_area, 2 * 447.21, 0.01);
        EXPECT_NEAR(node_.net_area, 2 * 447.21, 0.01);
    }
}

TEST_F(PanelTest, GableAlongTheSlopeAndSplitWithOverlap)
{
    // Direction 1 lays the strips along the 40 ft eave and stacks them up the slope: 11.18 / 3 =
    // 3.73, so four strips. Each is exactly one stock length and stays whole.
    node_.direction = 1;
    roof([](PlaneList& p) { gable_roof(p); });
    count();
    EXPECT_EQ(cuts(1), (Cuts{{"40'0\"", 4}}));
    EXPECT_EQ(cuts(2), (Cuts{{"40'0\"", 4}}));

    node_.results.clear();
    node_.piece_length = 20.0;
    // The overlap is in inches while the lengths are in feet. The first 20 ft piece covers 20 ft,
    // the second only 19.5 ft more, and the last 0.5 ft plus its own 0.5 ft overlap makes the 1'0"
    // piece.
    node_.overlap = 6.0;
    count();
    Cuts strip{{"20'0\"", 2}, {"1'0\"", 1}};
    // Pieces are listed strip by strip and equal lengths of different strips are not merged, so
    // the same two runs come four times.
    Cuts four;
    for (int i = 0; i < 4; ++i)
        four.insert(four.end(), strip.begin(), strip.end());
    EXPECT_EQ(cuts(1), four);
}

TEST_F(PanelTest, HipAtLeftInCountingOrder)
{
    roof([](PlaneList& p) { hip_roof(p); });
    count();
    // The hip gains 1.118 ft of slope length for each foot along the eave, and a strip is cut to
    // its longer side. The first strip ends at 3 ft, giving 3.354 ft or 3'5". At the other end the
    // 14th strip starts at 39 ft, and the 1 ft left gives 1.118 ft or 1'2".
    const Cuts trapezoid{{"3'5\"", 1}, {"6'9\"", 1}, {"10'1\"", 1}, {"11'3\"", 8},
                         {"7'10\"", 1}, {"4'6\"", 1}, {"1'2\"", 1}};
    // On the 20 ft eave the fourth strip, from 9 to 12 ft, holds the peak and gets the full slope
    // length. The seventh starts at 18 ft, so the 2 ft left give 2.236 ft or 2'3".
    const Cuts triangle{{"3'5\"", 1}, {"6'9\"", 1}, {"10'1\"", 1}, {"11'3\"", 1},
                        {"9'0\"", 1}, {"5'8\"", 1}, {"2'3\"", 1}};
    // Counting may start from either end of a plane, so the mirrored order is accepted too, but no
    // other order.
    auto reversed = [](Cuts c) { return Cuts(c.rbegin(), c.rend()); };
    for (int g : {1, 2}) {
        Cuts got = cuts(g);
        EXPECT_TRUE(got == trapezoid || got == reversed(trapezoid)) << g;
    }
    for (int g : {3, 4}) {
        Cuts got = cuts(g);
        EXPECT_TRUE(got == triangle || got == reversed(triangle)) << g;
    }
    // Two trapezoids of 14 strips and two triangles of 7.
    EXPECT_EQ(pieces(), 42);
    double total = 0;
    for (const PLANE_RESULT& r : node_.results)
        for (const CUTLIST_NODE& c : r.cuts)
            total += c.length * c.count;
    // The stored lengths are already rounded to inches: 123'9" for each trapezoid and 48'5" for
    // each triangle make 344'4". Unrounded lengths would total about 342 ft.
    EXPECT_EQ(length_to_text(total), "344'4\"");
}

TEST_F(PanelTest, StripAndSplitRules)
{
    struct Case {
        const char* what;
        int type;
        double offset;
        double width;   // of the plane across the strips
        double slope;   // slope length
        // Interval, stock and minimum length are in feet, the overlap in inches.
        double interval, stock, overlap, min_length;
        // For a strip shorter than min_length, 'D' leaves it out, 'S' lengthens it to the minimum
        // without counting waste, and 'A' keeps it as it is.
        char min_action;
        Cuts expect;
        double waste;
    };
    const double W = 3.0, L = 10.0;
    // Waste is the strip area beyond the plane. Single over 10.5 ft lays 5 strips, 15 ft, so 2.25
    // ft or 0.75 W hangs over each end. A remainder or offset of 0.04 ft gets no strip of its own.
    // The 14 in interval turns 120 in into 9 intervals, 126 in or 10.5 ft, and a negative interval
    // leaves the length unrounded.
    const Case cases[] = {
        {"At Left over 3.5 W", PP_AT_LEFT, 0, 3.5 * W, L, 0, 40, 0, 0, 0, {{"10'0\"", 4}}, 1.5 * L},
        {"At Left over 3 W + 0.04", PP_AT_LEFT, 0, 3 * W + 0.04, L, 0, 40, 0, 0, 0, {{"10'0\"", 3}}, 0},
        {"Single over 3.5 W", PP_BOTH_SINGLE, 0, 3.5 * W, L, 0, 40, 0, 0, 0, {{"10'0\"", 5}}, 2 * 0.75 * W * L},
        {"Dual over 3.5 W", PP_BOTH_DUAL, 0, 3.5 * W, L, 0, 40, 0, 0, 0, {{"10'0\"", 4}}, 2 * 0.25 * W * L},
        {"In Middle over 5.5 W", PP_IN_MIDDLE, 0, 5.5 * W, L, 0, 40, 0, 0, 0, {{"10'0\"", 6}}, 2 * 0.25 * W * L},
        {"Customized 0.04", PP_CUSTOMIZED, 0.04, 3 * W, L, 0, 40, 0, 0, 0, {{"10'0\"", 3}}, 0},
        {"Customized 0.5 W", PP_CUSTOMIZED, 0.5 * W, 3 * W, L, 0, 40, 0, 0, 0, {{"10'0\"", 4}}, W * L},
        {"30 ft on 20 ft stock", PP_AT_LEFT, 0, W, 30, 0, 20, 6, 0, 0, {{"20'0\"", 1}, {"10'6\"", 1}}, 0},
        {"14 in interval rounds up", PP_AT_LEFT, 0, W, L, 14.0 / 12, 40, 0, 0, 0, {{"10'6\"", 1}}, 2 * 0.5 * W},  // short of 10.5 x W, and the extra again
        {"negative interval", PP_AT_LEFT, 0, W, L, -14.0 / 12, 40, 0, 0, 0, {{"10'0\"", 1}}, 0},
        {"minimum D drops", PP_AT_LEFT, 0, W, 3, 0, 40, 0, 4, 'D', {}, 0},
        {"minimum S stretches", PP_AT_LEFT, 0, W, 3, 0, 40, 0, 4, 'S', {{"4'0\"", 1}}, 0},
        {"minimum A keeps", PP_AT_LEFT, 0, W, 3, 0, 40, 0, 4, 'A', {{"3'0\"", 1}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        node_.results.clear();
        node_.planes.clear();
        node_.offset_planes.clear();
        // Every rule field is written on each pass, so no case inherits a rule from the one
        // before.
        node_.tile_interval = c.interval;
        node_.piece_length = c.stock;
        node_.overlap = c.overlap;
        node_.min_length = c.min_length;
        node_.min_action = c.min_action;
        roof([&](PlaneList& p) { sloped(p, c.width, c.slope); }, c.type, c.offset);
        count();
        EXPECT_EQ(cuts(1), c.expect);
        EXPECT_NEAR(waste(), c.waste, 0.001);
    }
}

TEST_F(PanelTest, GroupObjectStripsFromTheirStartSideAndIndex)
{
    struct Case {
        const char* what;
        // The side goes into the offset plane's sequence and the index into its sequence_index.
        // Index 3 splits the four strips into two runs of two, the second flagged 1.
        int type, side, index;
        std::vector<std::pair<int, int>> runs;  // (run flag, count) in counting order
        double waste;                           // in strip widths x the slope length
    };
    const double L = 10.0;
    const Case cases[] = {
        {"At Left", PP_AT_LEFT, 1, 1, {{0, 4}}, 0.5},
        {"At Left from the high side", PP_AT_LEFT, 2, 1, {{0, 4}}, 0.5},
        {"At Right", PP_AT_RIGHT, 1, 1, {{0, 4}}, 0.5},
        {"from the third strip", PP_AT_LEFT, 1, 3, {{0, 2}, {1, 2}}, 0.5},
        {"Single about the middle", PP_BOTH_SINGLE, 1, 1, {{0, 5}}, 1.5},
        {"In Middle", PP_IN_MIDDLE, 2, 1, {{-1, 4}}, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        node_.results.clear();
        node_.planes.clear();
        node_.offset_planes.clear();
        node_.owner = OWNER_GROUP_OBJECT;
        node_.object_id = 9999;  // no such object: default settings
        roof([](PlaneList& p) { sloped(p, 10.5, 10); }, c.type);
        // These are set after roof(), which has just built new offset planes.
        node_.offset_planes.front().sequence = c.side;
        node_.offset_planes.front().sequence_index = c.index;
        count();
        std::vector<std::pair<int, int>> runs;
        for (const CUTLIST_NODE& n : node_.results.front().cuts)
            runs.emplace_back(n.run, n.count);
        EXPECT_EQ(runs, c.runs);
        EXPECT_NEAR(waste(), c.waste * 3.0 * L, 0.001);
    }
    node_.results.clear();
    // An Arrowed layout is refused for a group object: the message appears and no strip is cut.
    // The planes are those of the last case, so only the placement differs.
    node_.offset_planes.front().partial_placement = PP_ARROWED;
    // The script must know the message before count() raises it.
    msgbox_script::expect(IDOK, "ERROR(calculate_panels): Illegal panel type.");
    count();
    EXPECT_TRUE(cuts(1).empty());
}

TEST_F(PanelTest, OverlapOfASplitIsCountedOnce)
{
    store_items({item(9, 'C')});
    // The item store is opened before counting and closed after it, because the overlap material
    // is looked up by its number, 9.
    opn_item();
    node_.piece_length = 20.0;
    node_.overlap = 6.0;
    node_.overlap_material = 9;
    roof([](PlaneList& p) { sloped(p, 3.0, 30.0); });
    count();
    cls_item();
    // The 6 in the two lengths share is roof once, and one overlap 3 ft wide.
    EXPECT_NEAR(node_.net_area, 90.0, 0.001);
    ASSERT_EQ(node_.results.size(), 1u);
    const PLANE_RESULT& r = node_.results.front();
    EXPECT_EQ(r.overlap_count, 1);
    EXPECT_NEAR(r.overlap_length, 3.0, 1e-6);
    ASSERT_EQ(r.overlap_items.size(), 1u);
    EXPECT_NEAR(r.overlap_items.front().quantity, 3.0, 1e-6);
}

TEST_F(PanelTest, ArrowedPastTheExtentRunsBackFromTheHighEnd)
{
    roof([](PlaneList& p) { sloped(p, 10.5, 10); }, PP_ARROWED, 25.0);
    count();
    // An offset of 25 ft lies beyond the 10.5 ft plane, so counting replaces it in the offset
    // plane itself with minus the plane's width. The layout then comes out as an ordinary one of 4
    // strips, 12 ft, with 1.5 ft wasted.
    EXPECT_NEAR(node_.offset_planes.front().partial_offset, -10.5, 1e-9);
    ASSERT_EQ(node_.results.size(), 1u);
    EXPECT_EQ(cuts(1), (Cuts{{"10'0\"", 4}}));
    EXPECT_EQ(node_.results.front().cuts.front().run, 0);
    EXPECT_NEAR(waste(), 1.5 * 10, 0.001);
}

// A kept layout drawn again on the screen passes over the pen steps that
// change nothing, and draws what the layout drew: the arrow of the Arrowed
// layout in its own pen (black), the strips in the panel pen of a quote.
// A replay draws as the replay before while each pen step leaves what it
// left then: with the panel pen made black, the arrow's pen is the panel
// pen and the steps after the arrow change nothing, until it is not again.
TEST_F(PanelTest, AKeptLayoutDrawnAgainOnTheScreenDrawsAsItWasLaid)
{
    // Two planes, the second's strips drawn after the first's arrow.
    roof(
        [](PlaneList& p) {
            sloped(p, 10.5, 10);
            add_plane(p, {{22.5, 0, 0, -5}, {12, 0, 0, -7}, {12, 8, 6, -2}, {22.5, 8, 6, -7}}, 2);
        },
        PP_ARROWED, 4.0);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // The bitmap is made to match the screen and not dc, since a new memory context holds a
    // monochrome bitmap and the pen colours would be lost.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 160, 160);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    create_linepens();
    // A reference into the live settings, so assigning to it changes the panel colour for the next
    // drawing. TearDown restores it.
    int& panel = program_settings().colors.panel;
    panel = 6;
    ASSERT_NE(line_pen(panel), nullptr);
    const int kept_outdev = outdev_kind();
    set_outdev_kind(OUTDEV_SCREEN);
    set_quote_render_mode(QUOTE_RENDER_EDITOR);
    set_pixelarea(0, 0, 160, 160);
    const double upf = world_units_per_foot(), cx = world_corner_x(), cy = world_corner_y();
    // World coordinates fall as feet grow, so the window runs from 1 ft before the corner to 24 ft
    // past it. Those 25 ft on 160 pixels give 6.4 pixels a foot, and both planes, up to 22.5 ft
    // across, fit.
    set_worldwindow(cx + upf, cy + upf, cx - 24 * upf, cy - 24 * upf);
    auto draw = [&] {
        RECT all{0, 0, 160, 160};
        // Painting the bitmap white first keeps pixels of the previous drawing out of the
        // comparison.
        FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        calculate_panels(dc, &node_, PANEL_OP_GRID);
        std::vector<COLORREF> pixels;
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 160; ++x)
                pixels.push_back(GetPixel(dc, x, y));
        return pixels;
    };
    // Each panel colour's drawing as laid.
    std::map<int, std::vector<COLORREF>> laid;  // 0: CI_BLACK
    for (int colour : {6, static_cast<int>(CI_BLACK)}) {
        panel = colour;
        // Dropping the kept layouts forces a fresh layout in each colour, which gives the
        // reference picture that replays are held against.
        forget_panel_layouts();
        laid[colour] = draw();
    }
    // Black and the panel colour must both appear, or the later comparisons could pass on pictures
    // that lack the arrow or the strips.
    EXPECT_NE(std::count(laid[6].begin(), laid[6].end(), RGB(0, 0, 0)), 0);
    EXPECT_NE(std::count(laid[6].begin(), laid[6].end(), colorindex_torgb(6)), 0);
    const std::size_t passed = kept_layout_pen_steps_passed();
    const std::size_t as_before = kept_layout_replays_as_before();
    // Nothing is forgotten between these drawings, so they come from the kept layout. Repeated
    // colours allow a replay to go as the one before, and each change of colour makes the pen
    // steps leave something else. Exactly two of the seven are expected to count as replayed like
    // the one before.
    for (int colour : {0, 0, 6, 6, 6, 0, 0}) {
        panel = colour;
        EXPECT_TRUE(draw() == laid[colour]) << colour;
    }
    EXPECT_GT(kept_layout_pen_steps_passed(), passed);
    EXPECT_EQ(kept_layout_replays_as_before() - as_before, 2u);
    set_quote_render_mode(QUOTE_RENDER_NONE);
    set_outdev_kind(kept_outdev);
    // A bitmap cannot be deleted while it is selected, so the old one goes back first. The context
    // goes before the line pens for the same reason.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    delete_linepens();
    // Layouts kept here must not be replayed in a later test.
    forget_panel_layouts();
}

TEST_F(PanelTest, HorizontalStepAlternatesOrStairs)
{
    // Strips across a 50 ft wide plane, 9 ft up the slope: three strips.
    node_.direction = 1;
    node_.piece_length = 20.0;
    node_.horz_step = 2.0;
    // Each strip fills 50 ft from 20 ft stock. Unstepped that is 20 + 20 + 10. A step of 2 ft puts
    // a 2 ft piece first and leaves 8 at the end, and a double step makes it 4 and 6.
    const Cuts plain{{"20'0\"", 2}, {"10'0\"", 1}};
    const Cuts stepped{{"2'0\"", 1}, {"20'0\"", 2}, {"8'0\"", 1}};
    const Cuts stepped_twice{{"4'0\"", 1}, {"20'0\"", 2}, {"6'0\"", 1}};
    for (char action : {'A', 'S'}) {
        SCOPED_TRACE(action);
        node_.results.clear();
        node_.planes.clear();
        node_.offset_planes.clear();
        node_.step_action = action;
        roof([](PlaneList& p) { sloped(p, 50, 9); });
        count();
        Cuts expect = plain;
        expect.insert(expect.end(), stepped.begin(), stepped.end());
        // 'A' returns to the unstepped start on the third strip, while 'S' shifts it by a further
        // 2 ft.
        const Cuts& third = action == 'A' ? plain : stepped_twice;
        expect.insert(expect.end(), third.begin(), third.end());
        EXPECT_EQ(cuts(1), expect);
    }
}

TEST_F(PanelTest, RefusedWidthsAndLengths)
{
    struct Case {
        double width, length, overlap;
        const char* message;
    };
    // An overlap of 6 in on half-foot stock leaves no gain per piece, and 7 in would step
    // backwards, so a split could never reach the end of the strip. Both are refused like a length
    // of zero.
    for (const Case& c : {Case{0, 20, 0, "ERROR:calculate_panels - Incorrect Width."},
                          Case{3, 0, 0, "ERROR:calculate_panels - Incorrect Length."},
                          Case{3, 0.5, 6, "ERROR:calculate_panels - Incorrect Length."},
                          Case{3, 0.5, 7, "ERROR:calculate_panels - Incorrect Length."}}) {
        node_.results.clear();
        node_.planes.clear();
        node_.offset_planes.clear();
        node_.strip_width = c.width;
        node_.piece_length = c.length;
        node_.overlap = c.overlap;
        roof([](PlaneList& p) { sloped(p, 9, 9); });
        msgbox_script::expect(IDOK, c.message);
        count();
        EXPECT_TRUE(node_.results.empty());
        // The refusal comes before any area is added to the section.
        EXPECT_EQ(node_.total_area, 0.0);
    }
}

}  // namespace

#include "geometry/curvedroof.h"

namespace {

// The fourth value of each point carries an angle in degrees for the curved roofs, not an edge
// tag.
PolygonPtr outline(std::initializer_list<V3D_POINT> points)
{
    PolygonPtr poly = create_polygon(static_cast<int>(points.size()), 0);
    poly->vertices.assign(points.begin(), points.end());
    return poly;
}

// Curved roofs are laid from node_.planes alone, and the offset planes stay empty.
class CurvedPanelTest : public PanelTest {
protected:
    void curved(char kind, PlaneList planes, double width)
    {
        node_.kind = kind;
        node_.strip_width = width;
        for (V3D_POLYLIST& p : planes)
            p.group = 1;
        node_.planes = std::move(planes);
    }
    // Every displayed length with its count, whatever the order of runs.
    std::map<std::string, int> lengths() const
    {
        std::map<std::string, int> out;
        for (const auto& [text, n] : cuts(1))
            out[text] += n;
        return out;
    }
};

TEST_F(CurvedPanelTest, BarrelStripsRunOverTheCrownAsOnePanel)
{
    // Span 20 ft, 30 ft long, arcs 0 to 180 degrees: 18 facets, radius 10.
    auto poly = outline({{0, 0, 0, 0}, {0, 30, 0, 0}, {20, 30, 0, 180}, {20, 0, 0, 0}});
    double radius = 0;
    curved(SK_BARREL, create_barrel_planes(poly, 2.0, radius, 1, 0.0, 4), 3.0);
    ASSERT_EQ(node_.planes.size(), 18u);
    count();
    // 30 ft of length takes ten 3 ft strips, each running from eave to eave over all the facets.
    EXPECT_EQ(lengths(), (std::map<std::string, int>{{"31'5\"", 10}}));
    ASSERT_EQ(node_.results.size(), 1u);
    EXPECT_EQ(node_.results.front().pitch, -1.0);
    // Each facet spans 10 degrees, so its chord is 2 x 10 x sin 5 = 1.743 ft. Eighteen of them
    // times 1.001 give 31.407 ft, shown as 31'5". The value field keeps the length before
    // rounding.
    const double chord = 2 * 10.0 * std::sin(5.0 / 57.29577951308232);
    EXPECT_NEAR(node_.results.front().cuts.front().value, 18 * chord * 1.001, 1e-6);
}

TEST_F(CurvedPanelTest, ConeFacetsAndTheRemainder)
{
    auto poly = outline({{0, 0, 0, 30}, {10, 0, 0, 30}, {10, 0, 0, 30}});
    double facet = 0;
    curved(SK_CONE, create_cone_planes(poly, 24.0, 0, 5, facet), 2.0);
    count();
    EXPECT_EQ(lengths(), (std::map<std::string, int>{{"11'6\"", 31}, {"11'7\"", 1}}));
    // The cone rises 10 x tan 30 = 5.77 ft. A full facet is 2 ft wide at the eave, so its middle
    // lies sqrt(100 - 1) ft from the axis, and the slant there is 11.504 ft. The narrower
    // remainder facet lies farther out and comes out an inch longer.
    const double h = 10 * std::tan(30 / 57.29577951308232);
    bool found = false;
    for (const CUTLIST_NODE& c : node_.results.front().cuts) {
        EXPECT_EQ(c.run, -1);
        if (c.count == 31) {
            EXPECT_NEAR(c.value, std::sqrt(h * h + 100 - 1), 1e-6);
            found = true;
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(CurvedPanelTest, DomeGoresAreOnePanelEach)
{
    auto poly = outline({{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 0, 0, 0}});
    double radius = 0, facet = 0;
    curved(SK_DOME, create_dome_planes(poly, 24.0, 0, radius, 6, facet), 2.0);
    count();
    // 32 gores; the narrow remainder gore's facets stand closer to the
    // sphere, so its run is a little longer.
    EXPECT_EQ(lengths(), (std::map<std::string, int>{{"15'8\"", 31}, {"15'9\"", 1}}));
}

TEST_F(CurvedPanelTest, LevelConeFacetIsReportedAndAddsNoPiece)
{
    PlaneList planes;
    // All corners lie at height 0, so the facet has no rise to divide by. The message is expected
    // once, and the facet leaves no entry in the cut list.
    add_plane(planes, {{0, 0, 0, 0}, {10, 0, 0, 0}, {0, 10, 0, 0}}, 1);
    curved(SK_CONE, std::move(planes), 2.0);
    msgbox_script::expect(IDOK, "cut_cone_panels - Divide by Zero.");
    count();
    EXPECT_TRUE(cuts(1).empty());
}

}  // namespace
