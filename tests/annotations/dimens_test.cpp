// Dimensions, notes and arrows drawn and picked headless: which way the
// text runs, the short and long forms, arrow barbs, rubber-band drawing,
// the pick box, record numbers and the text font.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "annotations/dimens.h"
#include "planview/draw/dimenfont.h"
#include "planview/hooks/plotstate.h"
#include "planview/draw/viewmap.h"
#include "geometry/plan_scale.h"
#include "model/dimen.h"
#include "model/gdiobjects.h"
#include "model/settings.h"
#include "platform/gdi.h"
#include "platform/gdi/surface.h"

namespace {

class Dimens : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = program_settings();
        set_plan_scale(0.125);  // 12.5 world units per foot
        // One pixel per world unit.
        set_worldwindow(400, 400, 0, 0);
        set_pixelarea(0, 0, 400, 400);
        free_dimenlist();
        screen_ = gdi_create_screen_dc();
        dc_ = CreateCompatibleDC(screen_);
        bitmap_ = CreateCompatibleBitmap(screen_, 401, 401);
        old_ = SelectObject(dc_, bitmap_);
        surface_ = gdi_dc_surface(dc_);
        std::fill(surface_->pixels.begin(), surface_->pixels.end(), 0xFFFFFFu);
        program_settings().colors.screen = CI_WHITE;
    }
    void TearDown() override
    {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
        gdi_release_window_dc(screen_);
        free_dimenlist();
        program_settings() = saved_;
    }
    static double U() { return world_units_per_foot(); }

    PROGRAM_SETTINGS saved_;
    HDC screen_ = nullptr, dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    std::shared_ptr<gdi::Surface> surface_;
};

TEST_F(Dimens, TextRunsLeftToRightOrBottomToTopNeverUpsideDown)
{
    struct Case {
        double x1, y1, x2, y2;
        int escapement;
    } cases[] = {
        {300, 100, 100, 100, 0},    // horizontal, either order of the ends
        {100, 100, 300, 100, 0},
        {200, 300, 200, 100, 900},  // vertical: bottom (larger y) to top
        {200, 100, 200, 300, 900},
    };
    for (const Case& c : cases) {
        DIMEN_LAYOUT l = dimen_layout(c.x1, c.y1, c.x2, c.y2, 10, 5);
        EXPECT_EQ(l.escapement, c.escapement) << c.x1 << "," << c.y1;
        EXPECT_GE(l.s.x, l.f.x);
    }
    // A sloped dimension reads upwards from the larger x.
    DIMEN_LAYOUT l = dimen_layout(100, 100, 300, 300, 10, 5);
    EXPECT_LT(l.angle, 90.0);
    l = dimen_layout(100, 300, 300, 100, 10, 5);
    EXPECT_GT(l.angle, 270.0);
}

TEST_F(Dimens, TwoFeetEachSideIsStillTheShortForm)
{
    // 10 ft long: a text 6 ft wide leaves exactly 2 ft a side.
    const double length = 10 * U();
    DIMEN_LAYOUT exact = dimen_layout(length, 0, 0, 0, 6 * U(), 1);
    EXPECT_FALSE(exact.long_form);
    // Short form: the text follows beyond F.
    EXPECT_NEAR(exact.anchor.x, -2 * U(), 1e-6);
    DIMEN_LAYOUT more = dimen_layout(length, 0, 0, 0, 6 * U() - 0.01, 1);
    EXPECT_TRUE(more.long_form);
    EXPECT_NEAR(more.anchor.x, length - more.half, 1e-6);
    // Longer than the dimension: short form too.
    EXPECT_FALSE(dimen_layout(length, 0, 0, 0, 12 * U(), 1).long_form);
}

TEST_F(Dimens, ArrowBarbsAreOneFootOrHalfTheArrow)
{
    const PNT2D head{100, 100, 0};
    PNT2D b1, b2;
    arrowhead_points(head, PNT2D{100 + 10 * U(), 100, 0}, b1, b2);
    EXPECT_NEAR(pnt_distance(head, b1), U(), 1e-9);
    EXPECT_NEAR(pnt_distance(head, b2), U(), 1e-9);
    // 1.5 ft long: barbs of 0.75 ft.
    arrowhead_points(head, PNT2D{100 + 1.5 * U(), 100, 0}, b1, b2);
    EXPECT_NEAR(pnt_distance(head, b1), 0.75 * U(), 1e-9);
    EXPECT_NEAR(pnt_distance(b1, b2), 0.75 * U(), 1e-9);  // 30 degrees each side
}

TEST_F(Dimens, DrawingTwiceInModeSixRestoresThePicture)
{
    const auto white = surface_->pixels;
    auto font = create_dimenfont(0);
    ASSERT_TRUE(font);
    DIMEN_REC note;
    note.kind = DK_NOTE;
    note.x1 = 150;
    note.y1 = 250;
    std::strcpy(note.text, "EAVE");
    note_setdirection(note, 30);
    for (int round = 0; round < 2; ++round) {
        draw_dimen(dc_, *font, 350, 100, 50, 100, "12'-0\"", 6);
        draw_arrow(dc_, 100, 300, 300, 350, 6);
        draw_note(dc_, *font, note, 6);
        if (round == 0) {
            EXPECT_NE(surface_->pixels, white);
        }
    }
    EXPECT_EQ(surface_->pixels, white);
    // Mode 13 draws, mode 16 wipes (the lines) back to the background.
    draw_arrow(dc_, 100, 300, 300, 350, 13);
    EXPECT_NE(surface_->pixels, white);
    draw_arrow(dc_, 100, 300, 300, 350, 16);
    EXPECT_EQ(surface_->pixels, white);
}

TEST_F(Dimens, PickBoxOrderAndStatus)
{
    ASSERT_EQ(program_settings().selectboxsize, 3);
    // Two dimensions on the same line: a deleted one first, then two live.
    append_dimen(DK_DIMENSION, PNT2D{300, 200, 0}, PNT2D{100, 200, 0}, "A");
    dimen_list().back().state = DIMEN_DELETED;
    append_dimen(DK_DIMENSION, PNT2D{300, 200, 0}, PNT2D{100, 200, 0}, "B");
    append_dimen(DK_DIMENSION, PNT2D{300, 200, 0}, PNT2D{100, 200, 0}, "C");
    append_dimen(DK_ARROW, PNT2D{100, 50, 0}, PNT2D{300, 50, 0}, nullptr);
    append_dimen(DK_NOTE, PNT2D{200, 350, 0}, PNT2D{300, 350, 0}, "");
    std::int32_t px = 0, py = 0;
    worldtoscreen(200, 200, px, py);
    // Half-width 10 px; the crossing test widens the box by the point
    // tolerance (one world unit, one pixel here).
    ASSERT_DOUBLE_EQ(point_tolerance(), 1.0);
    struct Case {
        int dy;
        bool hit;
    } cases[] = {{0, true}, {10, true}, {-10, true}, {12, false}, {-12, false}};
    for (const Case& c : cases) {
        DIMEN_REC got;
        EXPECT_EQ(pick_dimen(px, py + c.dy, got), c.hit ? 1 : 0) << c.dy;
        if (c.hit) {
            EXPECT_STREQ(got.text, "B");
        }
    }
    DIMEN_REC got;
    EXPECT_EQ(pick_arrow(px, py, got), 0);
    worldtoscreen(200, 50, px, py);
    EXPECT_EQ(pick_arrow(px, py + 9, got), 1);
    EXPECT_EQ(got.kind, DK_ARROW);
    // The empty note: only by its position.
    worldtoscreen(200, 350, px, py);
    EXPECT_EQ(pick_note(px + 10, py, got), 1);
    EXPECT_EQ(pick_note(px + 11, py, got), 0);
}

TEST_F(Dimens, RecordNumbersTakeTheSmallestFree)
{
    EXPECT_EQ(append_dimen(DK_DIMENSION, PNT2D{}, PNT2D{1, 0, 0}, "0"), 0);
    EXPECT_EQ(append_dimen(DK_NOTE, PNT2D{}, PNT2D{1, 0, 0}, "1"), 1);
    EXPECT_EQ(append_dimen(DK_ARROW, PNT2D{}, PNT2D{1, 0, 0}, nullptr), 2);
    dimen_list().erase(dimen_list().begin() + 1);
    EXPECT_EQ(append_dimen(DK_ARROW, PNT2D{}, PNT2D{1, 0, 0}, nullptr), 1);
    EXPECT_EQ(dimen_list().back().index, 1);
    // An arrow's text is 20 zero bytes; a dimension's at most 19 characters.
    for (char c : dimen_list().back().text)
        EXPECT_EQ(c, 0);
    char text[DIMEN_TEXT_LEN];
    std::memset(text, 'x', sizeof text);
    copy_dimentext(text, "ABCDEFGHIJKLMNOPQRSTUVW", DK_DIMENSION);
    EXPECT_EQ(std::strlen(text), 19u);
}

TEST_F(Dimens, FontHeightFollowsTheWindowAndFillsTheAreaWhenTaller)
{
    PROGRAM_SETTINGS& s = program_settings();
    s.dimen_textsize = 1.0;  // 12.5 world units: 32 lines in 400
    EXPECT_EQ(create_dimenfont(0)->lfHeight, 400 / 32);
    s.note_textsize = 40.0;  // 500 world units: taller than the window
    EXPECT_EQ(create_dimenfont(1)->lfHeight, 400);
    EXPECT_EQ(create_dimenfont(1)->lfWidth, 400);
    s.dimen_textsize = 0.0;
    EXPECT_EQ(create_dimenfont(0)->lfHeight, 1);
    // HPGL without a device range in either axis: one pixel.
    {
        OUTPUT_PASS pass(OUTDEV_HPGL, 1);
        PLOT_STATE saved = plot_state();
        plot_state().device_left = 0;
        plot_state().device_right = 1000;
        plot_state().device_top = plot_state().device_bottom = 0;
        EXPECT_EQ(create_dimenfont(2)->lfHeight, 1);
        EXPECT_EQ(create_dimenfont(2)->lfWidth, 1);
        plot_state() = saved;
    }
    {
        OUTPUT_PASS pass(OUTDEV_DXF, 1);
        PLOT_STATE saved = plot_state();
        plot_state().sheet_height = 8.0;
        plot_state().sheet_width = 10.0;
        EXPECT_EQ(create_dimenfont(2)->lfHeight, static_cast<LONG>(400 * 125 / 8000.0));
        EXPECT_EQ(create_dimenfont(2)->lfWidth, static_cast<LONG>(400 * 125 / 10000.0));
        plot_state() = saved;
    }
}

}  // namespace
