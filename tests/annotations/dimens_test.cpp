// Dimensions, notes and arrows drawn and picked headless: which way the
// text runs, the short and long forms, arrow barbs, rubber-band drawing,
// the pick box, record numbers and the text font; dimensions, notes and
// DXF texts replayed from the display list as their drawing draws them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "annotations/dimens.h"
#include "annotations/dxfread.h"
#include "planview/draw/dlist.h"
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

// Drawn while the display list records, and replayed from it.
class DimensReplay : public Dimens {
protected:
    void SetUp() override
    {
        Dimens::SetUp();
        install_dimen_replay();
        dlist_record(0);
        dlist_free();
    }
    void TearDown() override
    {
        dlist_record(0);
        dlist_free();
        Dimens::TearDown();
    }
    // The notes, the dimensions and the underlay's drawing on white,
    // recorded or not.
    std::vector<std::uint32_t> drawn(bool record, const DXF_IMAGE& image = DXF_IMAGE{})
    {
        std::fill(surface_->pixels.begin(), surface_->pixels.end(), 0xFFFFFFu);
        if (record)
            dlist_record(1);
        draw_notes(dc_);
        draw_dimens(dc_);
        draw_dxfimage(dc_, image, 0.0, 0.0, 13);
        if (record)
            dlist_record(0);
        return surface_->pixels;
    }
    std::vector<std::uint32_t> replayed()
    {
        std::fill(surface_->pixels.begin(), surface_->pixels.end(), 0xFFFFFFu);
        dlist_replay(dc_);
        return surface_->pixels;
    }
};

// Dimensions (long and short, at several angles), notes at several angles
// and DXF texts of several heights and angles, recorded while drawn (and
// given again record by record) and replayed from the display list under
// other views: every replay writes the pixels drawing them under that view
// writes.
TEST_F(DimensReplay, TextsReplayedUnderAnyViewAreThePixelsTheirDrawingGives)
{
    const struct {
        double x1, y1, x2, y2;
        const char* text;
    } dimensions[] = {
        {40, 40, 360, 40, "25'-7\""}, {30, 60, 30, 380, "25'"}, {80, 90, 330, 300, "26'-1\""},
        {200, 350, 230, 352, "2'"},   {370, 120, 250, 330, "19'-4\""},
    };
    for (const auto& d : dimensions)
        append_dimen(DK_DIMENSION, PNT2D{d.x1, d.y1, 0}, PNT2D{d.x2, d.y2, 0}, d.text);
    const struct {
        double x, y, angle;
        const char* text;
    } notes[] = {{60, 120, 0, "RIDGE VENT"}, {150, 200, 30, "NO.2"}, {300, 80, 90, "VALLEY"},
                 {320, 260, 135, "CHIMNEY"}, {120, 320, 271.5, "SKYLIGHT"}};
    for (const auto& n : notes) {
        DIMEN_REC rec;
        rec.x1 = n.x;
        rec.y1 = n.y;
        note_setdirection(rec, n.angle);
        append_dimen(DK_NOTE, PNT2D{n.x, n.y, 0}, PNT2D{rec.x2, rec.y2, 0}, n.text);
    }
    DXF_IMAGE image;
    const struct {
        double x, y, height, angle;
        const char* text;
    } texts[] = {{100, 250, 12.5, 0, "GARAGE"}, {220, 150, 30, 30, "PORCH"}, {350, 300, 18, 90, "WALL"},
                 {260, 380, 40, 200, "DECK"}};
    for (const auto& t : texts) {
        DXF_LIST e;
        e.kind = DXF_TEXT;
        e.x = t.x;
        e.y = t.y;
        e.value1 = t.height;
        e.value2 = t.angle;
        e.text = t.text;
        image.entities.push_back(e);
    }
    program_settings().note_textsize = 1.5;
    drawn(true, image);
    // Given again record by record, as kept records are: the same list.
    const std::vector<DLIST_NODE> nodes(dlist_nodes().begin(), dlist_nodes().end());
    dlist_record(1);
    for (const DLIST_NODE& n : nodes)
        dlist_add_node(n);
    dlist_record(0);
    ASSERT_EQ(dlist_nodes().size(), nodes.size());
    // Zoomed in and out, scrolled by fractions of a unit, and scaled more
    // across than down.
    const WORLD_WINDOW views[] = {{400, 400, 0, 0},          {330, 310, 70, 50},  {520, 520, -120, -120},
                                  {401.3, 398.7, 10.3, 7.9}, {600, 400, -200, 0}, {260.5, 290.25, 120.5, 90.25}};
    for (const WORLD_WINDOW& v : views) {
        SCOPED_TRACE(v.xmax);
        set_worldwindow(v.xmax, v.ymax, v.xmin, v.ymin);
        const std::vector<std::uint32_t> replay = replayed();
        const std::vector<std::uint32_t> drawing = drawn(false, image);
        EXPECT_GT(std::count_if(drawing.begin(), drawing.end(), [](std::uint32_t p) { return p != 0xFFFFFFu; }),
                  1000);
        std::size_t differ = 0;
        for (std::size_t i = 0; i < drawing.size(); ++i)
            differ += drawing[i] != replay[i] ? 1 : 0;
        EXPECT_EQ(differ, 0u);
    }
}

// A note moved back and forth across a dimension, each drawing recorded and
// replayed under one view: the replays after a move are painted in part
// (the dimension drawn again where the note was) and each is what drawing
// the plan as it stands writes.
// A list holding dimensions and a note, replayed again and again under one
// view, is written from its kept ink from some replay on: every replay is
// the pixels their drawing gives.
TEST_F(DimensReplay, TheirKeptInkIsThePixelsTheirDrawingGives)
{
    append_dimen(DK_DIMENSION, PNT2D{40, 40, 0}, PNT2D{360, 40, 0}, "25'-7\"");
    append_dimen(DK_DIMENSION, PNT2D{200, 60, 0}, PNT2D{200, 380, 0}, "25'");
    append_dimen(DK_NOTE, PNT2D{150, 48, 0}, PNT2D{250, 48, 0}, "RIDGE VENT");
    drawn(true);
    const std::vector<std::uint32_t> drawing = drawn(false);
    int written = 0;
    for (int replay = 0; replay < 8; ++replay) {
        SCOPED_TRACE(::testing::Message() << "replay " << replay);
        EXPECT_EQ(replayed(), drawing);
        written += dlist_kept_ink_written();
    }
    EXPECT_GT(written, 0);
}

TEST_F(DimensReplay, ANoteMovedAcrossADimensionIsPaintedInPartAsDrawn)
{
    append_dimen(DK_DIMENSION, PNT2D{40, 40, 0}, PNT2D{360, 40, 0}, "25'-7\"");
    append_dimen(DK_DIMENSION, PNT2D{200, 60, 0}, PNT2D{200, 380, 0}, "25'");
    append_dimen(DK_DIMENSION, PNT2D{230, 300, 0}, PNT2D{260, 302, 0}, "2'");
    const int note = append_dimen(DK_NOTE, PNT2D{150, 48, 0}, PNT2D{250, 48, 0}, "RIDGE VENT");
    auto place_note = [&](int where) {
        for (DIMEN_REC& d : dimen_list())
            if (d.index == note) {
                const PNT2D at[] = {{150, 48, 0}, {185, 240, 0}, {205, 305, 0}};
                const double angle[] = {0, 90, 30};
                d.x1 = at[where].x;
                d.y1 = at[where].y;
                note_setdirection(d, angle[where]);
            }
    };
    int partial = 0;
    for (int turn = 0; turn < 6; ++turn) {
        for (int redraw = 0; redraw < 2; ++redraw) {
            SCOPED_TRACE(::testing::Message() << "turn " << turn << " redraw " << redraw);
            place_note(turn % 3);
            drawn(true);
            const std::vector<std::uint32_t> replay = replayed();
            partial += dlist_last_repaint().partial;
            EXPECT_EQ(replay, drawn(false));
        }
    }
    EXPECT_GE(partial, 2);
}

}  // namespace
