// Input points (snapping, Ortho, Attach, snapping along a bearing), the
// reference point and its marker, and the multiple-section selection.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "planview/modes/inputpnt.h"
#include "planview/hooks/viewhooks.h"
#include "planview/draw/viewmap.h"
#include "geometry/plan_scale.h"
#include "model/settings.h"
#include "platform/gdi.h"
#include "platform/gdi/surface.h"
#include "platform/msgbox.h"
#include "tests/model/store_fixture.h"

namespace {

// Scale 1/8 in per ft (12.5 world units per foot); pixel (sx, sy) is world
// (1000 - sx, sy).
class InputPoint : public ::testing::Test {
protected:
    // The settings are copied before anything changes them, since they are shared by the whole
    // program. The plan scale is set afresh here because the snapping test sets the units per foot
    // to zero and relies on the next SetUp to undo it.
    void SetUp() override
    {
        saved_ = program_settings();
        set_plan_scale(0.125);
        set_worldwindow(1000, 1000, 0, 0);
        set_pixelarea(0, 0, 1000, 1000);
        // Attach and Ortho start off, so a test that wants either must turn it on; otherwise a
        // leftover setting could move the points expected below.
        program_settings().attachmode = 0;
        program_settings().orthomode = 0;
    }
    void TearDown() override
    {
        // The settings, the reference point and the selection outlive the fixture, so each is put
        // back or emptied before the next test.
        program_settings() = saved_;
        ref_point() = REF_POINT{};
        multisel_clear();
    }
    // The result is in whole pixels, so a world point sent through here and back may shift by part
    // of a pixel. Callers compare only values that snapping has pulled back onto a step.
    static void pixel_of(double x, double y, int& px, int& py)
    {
        std::int32_t sx = 0, sy = 0;
        worldtoscreen(x, y, sx, sy);
        px = sx;
        py = sy;
    }
    PROGRAM_SETTINGS saved_;
};

TEST_F(InputPoint, SnapRoundsToTheStepHalvesAwayFromZero)
{
    struct Case {
        double snapval, length, snapped;
    };
    // The snap value is in inches: 6 at 12.5 units per foot is a step of 6.25. So 18.7 is 2.992
    // steps and goes to 3 (18.75), 3.125 is exactly half a step and goes out to 6.25, and 3.1
    // falls back to 0. With 12 the step is 12.5, and 18.7 is 1.496 steps, giving 12.5. A snap
    // value of 0 turns snapping off.
    const Case cases[] = {
        {6, 18.7, 18.75}, {6, -3.125, -6.25}, {6, 3.125, 6.25}, {6, 3.1, 0.0},
        {6, -18.7, -18.75}, {12, 18.7, 12.5}, {12, 18.75, 25.0}, {0, 18.7, 18.7},
    };
    for (const Case& c : cases) {
        program_settings().snapval = c.snapval;
        EXPECT_DOUBLE_EQ(snapto(c.length), c.snapped) << c.snapval << " " << c.length;
    }
    // A zero step with snapping on reports and leaves the length alone.
    program_settings().snapval = 6;
    // With the snap value still 6, zero units per foot makes the step itself zero, which is a
    // different case from snapping turned off.
    set_world_units_per_foot(0.0);
    // The expected box must be queued before the call that raises it; the pending count of 0
    // afterwards proves that it was really shown.
    msgbox_script::expect(IDOK, "snapto - Divide by Zero.");
    EXPECT_DOUBLE_EQ(snapto(18.7), 18.7);
    EXPECT_EQ(msgbox_script::pending(), 0u);
}

TEST_F(InputPoint, OrthoTakesTheNearerAxisTiesHorizontal)
{
    struct Case {
        int on;
        double x, y, ex, ey;
    };
    // The sizes of the two distances from the origin (0, 0) are compared without their signs: for
    // (2, -9) the 9 wins, so x drops to 0. For (10, 10) neither wins and y is dropped. The last
    // case has the option off and keeps both.
    const Case cases[] = {
        {1, 10, 10, 10, 0}, {1, 3, 10, 0, 10}, {1, -10, 4, -10, 0}, {1, 2, -9, 0, -9}, {0, 10, 10, 10, 10},
    };
    for (const Case& c : cases) {
        program_settings().orthomode = c.on;
        // ortho_point changes its arguments in place, so it works on copies and the case stays
        // whole for the failure message.
        double x = c.x, y = c.y;
        ortho_point(x, y, 0, 0);
        EXPECT_EQ(x, c.ex) << c.x << "," << c.y;
        EXPECT_EQ(y, c.ey) << c.x << "," << c.y;
    }
}

TEST_F(InputPoint, InputPointsByOption)
{
    program_settings().snapval = 12;  // step 12.5
    double x = 0, y = 0;
    // No option: the pixel's world point.
    EXPECT_EQ(get_inputpoint(600, 300, x, y, 0, 0, 500, 500), 0);
    EXPECT_EQ(x, 400);
    EXPECT_EQ(y, 300);
    // x and y distances snapped (bit 4 beside bit 2 changes nothing).
    EXPECT_EQ(get_inputpoint(605, 306, x, y, 0, IS_SNAP_XY | IS_SNAP_POLAR, 500, 500), 0);
    EXPECT_DOUBLE_EQ(x, 400);
    EXPECT_DOUBLE_EQ(y, 300);
    // Bearing to whole degrees and the distance to the step: 10.3 ft at
    // 30.4 degrees becomes 10 ft at 30 degrees.
    PNT2D origin{500, 500, 0}, aim;
    pnt_at_bearing(aim, origin, 10.3 * 12.5, 30.4);
    int px = 0, py = 0;
    // Going to whole pixels moves the aim slightly off 30.4 degrees and 10.3 ft; the rounding to a
    // degree and a step absorbs that, which is why the results can be held to 1e-9.
    pixel_of(aim.x, aim.y, px, py);
    EXPECT_EQ(get_inputpoint(px, py, x, y, 0, IS_SNAP_POLAR, 500, 500), 0);
    PNT2D got{x, y, 0};
    EXPECT_NEAR(pnt_distance(origin, got), 125.0, 1e-9);
    EXPECT_NEAR(pnt_bearing(origin, got), 30.0, 1e-9);
    // Ortho through the input bit, only while the option is on.
    program_settings().orthomode = 1;
    // Pixel (490, 400) is world (510, 400): 10 across against 100 down from the origin, so the
    // vertical wins and x falls back to 500. With the option off below, the same bit leaves x at
    // 510.
    EXPECT_EQ(get_inputpoint(490, 400, x, y, 0, IS_ORTHO, 500, 500), 0);
    EXPECT_EQ(x, 500);
    EXPECT_EQ(y, 400);
    program_settings().orthomode = 0;
    EXPECT_EQ(get_inputpoint(490, 400, x, y, 0, IS_ORTHO, 500, 500), 0);
    EXPECT_EQ(x, 510);
}

TEST_F(InputPoint, AttachTakesTheExistingPointUnsnapped)
{
    program_settings().snapval = 12;
    program_settings().attachmode = 1;
    // An object point under the cursor (no project: nothing else to find).
    bool object_there = true;
    // The hook captures object_there by reference, so changing the flag later changes its answer.
    // It fills in the point even when it returns 0, so the caller has to go by the return value
    // and not by the coordinates.
    view_hooks().objects_pick_point = [&](int, int, int, PNT2D& a, PNT2D&) {
        a = PNT2D{123.4, 567.8, 0};
        return object_there ? 1 : 0;
    };
    double x = 0, y = 0;
    // A return of 1 means the point was taken from something existing. Snapped from (500, 500) in
    // steps of 12.5, the point would have become (125, 562.5), so the exact 123.4 and 567.8 show
    // that the snap bits were passed over.
    EXPECT_EQ(get_inputpoint(600, 300, x, y, 0xFFFF, IS_SNAP_XY | IS_SNAP_POLAR, 500, 500), 1);
    EXPECT_EQ(x, 123.4);
    EXPECT_EQ(y, 567.8);
    double along = 0, across = 0;
    // The form with a bearing attaches in the same way: the 30 degrees do not pull the found point
    // onto a step.
    EXPECT_EQ(get_inputpoint_along(600, 300, x, y, 0xFFFF, IS_SNAP_XY, 500, 500, 30, along, across), 1);
    EXPECT_EQ(x, 123.4);
    // Nothing to attach to: snapped as usual.
    object_there = false;
    EXPECT_EQ(get_inputpoint(605, 306, x, y, 0xFFFF, IS_SNAP_XY, 500, 500), 0);
    EXPECT_DOUBLE_EQ(x, 400);
    // The hook refers to a local variable of this test and the fixture's TearDown does not clear
    // hooks, so it has to be removed before the test returns.
    view_hooks().objects_pick_point = nullptr;
    program_settings().attachmode = 0;
}

TEST_F(InputPoint, SnappingAlongABearing)
{
    program_settings().snapval = 12;  // one foot: 12.5 world units
    const double w = 12.5;
    // 10.4 ft along and 2.7 ft across a 30 degree bearing: 10 and 3 ft.
    PNT2D origin{500, 500, 0}, foot, point;
    pnt_at_bearing(foot, origin, 10.4 * w, 30);
    // Across is measured towards the bearing plus 90 degrees, here 120, so a point on that side
    // has a positive across distance.
    pnt_at_bearing(point, foot, 2.7 * w, 120);
    double x = point.x, y = point.y, along = 0, across = 0;
    // x and y go in as the raw point and come out snapped; along and across receive the snapped
    // distances, not the measured ones.
    snap_point_along(x, y, origin.x, origin.y, 30, along, across);
    EXPECT_NEAR(along, 10 * w, 1e-9);
    EXPECT_NEAR(across, 3 * w, 1e-9);
    PNT2D expected;
    pnt_at_bearing(foot, origin, 10 * w, 30);
    pnt_at_bearing(expected, foot, 3 * w, 120);
    EXPECT_NEAR(x, expected.x, 1e-9);
    EXPECT_NEAR(y, expected.y, 1e-9);
    // On an axis bearing: the x and y distances, along the axis first.
    x = 500 - 2.2 * w;
    y = 500 + 4.9 * w;
    snap_point_along(x, y, 500, 500, 90, along, across);
    EXPECT_DOUBLE_EQ(along, 5 * w);
    EXPECT_DOUBLE_EQ(across, 2 * w);
    // Through the input routine: along and across of the snapped point.
    int px = 0, py = 0;
    pixel_of(point.x, point.y, px, py);
    // The raw distances are 130 and 33.75 units, 1.25 and 2.5 away from the nearest half step, so
    // the shift to a whole pixel does not change which step is chosen.
    get_inputpoint_along(px, py, x, y, 0, IS_SNAP_XY, 500, 500, 30, along, across);
    EXPECT_NEAR(along, 10 * w, 1e-6);
    EXPECT_NEAR(across, 3 * w, 1e-6);
}

TEST_F(InputPoint, DistancesAlongAndOffsets)
{
    PNT2D p{0, 0, 0}, q;
    pnt_at_bearing(q, p, 100, 60);
    // The distance is the projection on the bearing, with its sign: 100 units at 60 degrees give
    // 100 cos 60 = 50 along 0, and -100 along 240, the opposite direction. Two equal points give
    // 0, though they have no bearing between them.
    EXPECT_NEAR(dist_along_bearing(p, q, 0), 50, 1e-9);
    EXPECT_NEAR(dist_along_bearing(p, q, 240), -100, 1e-9);
    EXPECT_EQ(dist_along_bearing(p, p, 10), 0);
    struct Case {
        PNT2D a, b;
        double ex, ey;
    };
    // Offsets of 2 and 4 ft are 25 and 50 units at this scale. With a at the origin, b moves back
    // to (100 - 25, 100 - 50); with a at (200, 200), both are added, giving (125, 150).
    const Case cases[] = {
        {{0, 0, 0}, {100, 100, 0}, 75, 50},    // a before b: back towards a
        {{200, 200, 0}, {100, 100, 0}, 125, 150},  // a beyond b: away
    };
    for (const Case& c : cases) {
        PNT2D out;
        offset_by_scaled(c.a, c.b, 2, 4, out);
        EXPECT_DOUBLE_EQ(out.x, c.ex);
        EXPECT_DOUBLE_EQ(out.y, c.ey);
    }
}

// A memory device context over a white 201 x 201 surface, mapped 1:5.
class Marker : public InputPoint {
protected:
    void SetUp() override
    {
        // The base comes first because it saves the settings; the mapping it sets is then replaced
        // by one with five world units to a pixel.
        InputPoint::SetUp();
        set_worldwindow(1000, 1000, 0, 0);
        set_pixelarea(0, 0, 200, 200);
        screen_ = gdi_create_screen_dc();
        dc_ = CreateCompatibleDC(screen_);
        // The pixel area runs from 0 to 200 with both ends included, hence 201 pixels each way.
        bitmap_ = CreateCompatibleBitmap(screen_, 201, 201);
        old_ = SelectObject(dc_, bitmap_);
        // The surface is fetched after the bitmap is selected, so that it is the one the drawing
        // calls write to.
        surface_ = gdi_dc_surface(dc_);
        std::fill(surface_->pixels.begin(), surface_->pixels.end(), 0xFFFFFFu);
        program_settings().show_refpnt = 1;
    }
    void TearDown() override
    {
        // GDI does not delete a bitmap that is still selected into a device context, so the old
        // one goes back first.
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
        gdi_release_window_dc(screen_);
        InputPoint::TearDown();
    }
    // A copy is returned, so a snapshot keeps its pixels while later drawing changes the surface.
    std::vector<std::uint32_t> pixels() const { return surface_->pixels; }

    HDC screen_ = nullptr, dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    std::shared_ptr<gdi::Surface> surface_;
};

TEST_F(Marker, ReferenceMarkerIsTwoRingsThatADrawingAgainErases)
{
    const auto white = pixels();
    ref_point() = REF_POINT{500, 500};  // pixel (100, 100)
    // The pen and the drawing mode belong to the caller; both are checked after the drawing
    // because a leftover inverting mode or pen would spoil whatever is drawn next.
    HGDIOBJ pen = GetCurrentObject(dc_, OBJ_PEN);
    draw_refpoint(dc_);
    EXPECT_EQ(GetROP2(dc_), R2_COPYPEN);
    EXPECT_EQ(GetCurrentObject(dc_, OBJ_PEN), pen);
    // Along the row through the centre, the pixels 4 and 7 to the right are coloured, while the
    // centre and the pixel 10 to the right stay white.
    EXPECT_NE(surface_->at(104, 100), 0xFFFFFFu);
    EXPECT_NE(surface_->at(107, 100), 0xFFFFFFu);
    EXPECT_EQ(surface_->at(100, 100), 0xFFFFFFu);
    EXPECT_EQ(surface_->at(110, 100), 0xFFFFFFu);
    const auto drawn = pixels();
    draw_refpoint(dc_);
    EXPECT_EQ(pixels(), white);

    // Moving it twice leaves only the marker at the last place.
    draw_refpoint(dc_);
    // Each move has to erase the marker at the old place and draw it at the new one. The last move
    // returns to the start, so a trace left at either stop in between would differ from the first
    // drawing.
    move_refpoint(dc_, 300, 700);
    move_refpoint(dc_, 600, 400);
    move_refpoint(dc_, 500, 500);
    EXPECT_EQ(pixels(), drawn);
    // This drawing erases the marker, so the cases below start from a white surface.
    draw_refpoint(dc_);

    // None, hidden, or outside the view window: nothing drawn.
    for (REF_POINT r : {REF_POINT{}, REF_POINT{1500, 500}, REF_POINT{500, 1000}}) {
        // The window covers 0 to 1000, and y = 1000, exactly on its far limit, already counts as
        // outside.
        ref_point() = r;
        draw_refpoint(dc_);
        EXPECT_EQ(pixels(), white) << r.x << "," << r.y;
    }
    ref_point() = REF_POINT{500, 500};
    program_settings().show_refpnt = 0;
    draw_refpoint(dc_);
    EXPECT_EQ(pixels(), white);
}

TEST(MultipleSelection, HoldsAtMostAThousandDistinctSections)
{
    multisel_clear();
    for (int id = 1; id <= 1001; ++id)
        multisel_add(id);
    // 5 is already held and 1001 was refused because the list was full, so the count stays at
    // 1000.
    multisel_add(5);
    EXPECT_EQ(multisel().count, 1000);
    EXPECT_EQ(multisel_contains(1000), 1);
    EXPECT_EQ(multisel_contains(1001), 0);
    // Removing 2 from 1, 2, 3 moves the later numbers down one place, so index 1 holds 3. It also
    // makes room for 1001, which was refused before.
    multisel_remove(2);
    EXPECT_EQ(multisel().count, 999);
    EXPECT_EQ(multisel().ids[1], 3);  // the gap closed
    multisel_add(1001);
    EXPECT_EQ(multisel_contains(1001), 1);
    // Both fields are given values that differ from their cleared state, so the checks after
    // multisel_clear can see them reset; -1 means that no section is hovered.
    multisel().hovered = 4;
    multisel().cycle = 3;
    multisel_clear();
    EXPECT_EQ(multisel().count, 0);
    EXPECT_EQ(multisel().hovered, -1);
    EXPECT_EQ(multisel().cycle, 0);
}

// Sections of a project in memory, drawn on a memory surface.
class SectionMarks : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        new_project();
        set_plan_scale(0.125);
        set_worldwindow(1000, 1000, 0, 0);
        set_pixelarea(0, 0, 200, 200);
    }
    void TearDown() override
    {
        ref_point() = REF_POINT{};
        multisel_clear();
        StoreTest::TearDown();
    }
};

TEST_F(SectionMarks, ReferencePointResetsToTheFirstOutlinePoint)
{
    int n = add_section("SHED", SK_REGULAR, {300, 300, 700, 300, 700, 600, 300, 600});
    ASSERT_GT(n, 0);
    // A point away from the outline is stored first, so that the reset has something to replace.
    ref_point() = REF_POINT{1, 1};
    reset_refpoint();
    EXPECT_EQ(ref_point().x, 300);
    EXPECT_EQ(ref_point().y, 300);
    // The root has none.
    set_current_section(sec_list().front().get());
    reset_refpoint();
    EXPECT_EQ(ref_point().x, -1);
}

TEST_F(SectionMarks, SelectionDrawnTwiceLeavesNoTrace)
{
    int a = add_section("SHED", SK_REGULAR, {300, 300, 700, 300, 700, 600, 300, 600});
    // The three points of the cone are its centre and the start and end of its arc, so the drawing
    // covers a curved outline as well as a straight one.
    int cone = add_section("SILO", SK_CONE, {500, 800, 600, 800, 500, 900});
    HDC screen = gdi_create_screen_dc();
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 201, 201);
    HGDIOBJ old = SelectObject(dc, bitmap);
    auto surface = gdi_dc_surface(dc);
    std::fill(surface->pixels.begin(), surface->pixels.end(), 0xFFFFFFu);
    const auto white = surface->pixels;
    multisel_clear();
    multisel_add(a);
    multisel_add(cone);
    // The shed is both selected and hovered, so its marks overlap; they too must cancel out when
    // drawn a second time.
    multisel().hovered = static_cast<std::int16_t>(a);
    HGDIOBJ pen = GetCurrentObject(dc, OBJ_PEN);
    multisel_draw(dc);
    EXPECT_NE(surface->pixels, white);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen);
    // World (500, 300) is pixel ((1000 - 500) / 5, 300 / 5), or (100, 60), halfway along the
    // shed's first edge.
    EXPECT_NE(surface->at(100, 60), 0xFFFFFFu);  // the outline edge at y 300
    multisel_draw(dc);
    EXPECT_EQ(surface->pixels, white);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    gdi_release_window_dc(screen);
}

}  // namespace

TEST_F(SectionMarks, ToggleAndHoverByTheRoofUnderTheCursor)
{
    int shed = add_section("SHED", SK_REGULAR, {300, 300, 700, 300, 700, 600, 300, 600});
    ASSERT_GT(shed, 0);
    auto pixel = [](double x, double y) {
        std::int32_t sx = 0, sy = 0;
        worldtoscreen(x, y, sx, sy);
        return POINT{sx, sy};
    };
    // The shed covers 300 to 700 in x and 300 to 600 in y, so the first point is well within its
    // roof and the second is clear of it.
    const POINT inside = pixel(500, 450), outside = pixel(900, 900);
    multisel_clear();
    // The device context is null here, as only the selection state is examined. A second toggle at
    // the same pixel must take the section out again.
    multisel_toggle(nullptr, inside.x, inside.y);
    EXPECT_EQ(multisel_contains(shed), 1);
    multisel_toggle(nullptr, inside.x, inside.y);
    EXPECT_EQ(multisel_contains(shed), 0);
    // Nothing under the cursor is never selected.
    multisel_toggle(nullptr, outside.x, outside.y);
    EXPECT_EQ(multisel().count, 0);
    multisel_hover(nullptr, inside.x, inside.y);
    EXPECT_EQ(multisel().hovered, shed);
    // Leaving the roof has to clear the hovered number back to -1, not keep the last section.
    multisel_hover(nullptr, outside.x, outside.y);
    EXPECT_EQ(multisel().hovered, -1);
}
