// The help-line, dimension, note and arrow modes driven through the shell
// headless, by mouse messages, keys and their dialogs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "annotations/annotmodes.h"
#include "annotations/dimens.h"
#include "annotations/helplines.h"
#include "app/shell/mainwnd.h"
#include "planview/modes/inputpnt.h"
#include "planview/modes/modes.h"
#include "planview/bars/prompt.h"
#include "planview/draw/redraw.h"
#include "planview/draw/viewmap.h"
#include "geometry/plan_scale.h"
#include "model/dimen.h"
#include "model/lifecycle.h"
#include "model/numtext.h"
#include "model/settings.h"
#include "model/undo.h"
#include "platform/msgbox.h"
#include "tests/app/shell_fixture.h"
#include "tests/model/store_fixture.h"
#include "tests/support/plan_check.h"
#include "tests/support/temp_dir.h"

namespace {

// A 0.125 in per ft scale gives 12.5 units a foot, which puts 100 world units in a plotted inch.
// Expected values are built from it: a plan distance of 600 units is 600 / 12.5 = 48 ft.
constexpr double U = 12.5;  // world units per foot at 1/8 in per ft

// The direction of a line, 0..180.
double line_direction(const PNT2D& a, const PNT2D& b) { return std::fmod(pnt_bearing(a, b) + 360.0, 180.0); }

// Distance of p from the infinite line a-b.
double off_line(const PNT2D& p, const PNT2D& a, const PNT2D& b)
{
    // The cross product of a-p and a-b divided by the length of a-b gives the perpendicular
    // distance. The points a and b must differ, or the division is by zero.
    const double dx = b.x - a.x, dy = b.y - a.y;
    return std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / std::hypot(dx, dy);
}

// Fixture for the mode tests: a started shell with an empty project in a temporary folder, a fixed
// view and known settings. Tests start a mode with begin, feed it move, click and key, then read
// the lists, the prompt and the undo list. Input is pumped before each helper returns, so results
// can be checked right after it.
class AnnotModes : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        start();
        open_new_project(dir_.path().string() + "/");
        const RECT& a = shell_state().plan_area;
        // Ten world units a pixel.
        WORLD_WINDOW w{1000 + 10.0 * (a.right - a.left), 1000 + 10.0 * (a.bottom - a.top), 1000, 1000};
        // The view is held in two places, and both get the same rectangle. Note the argument order
        // of set_worldwindow: both maxima first, then both minima.
        planview_window() = w;
        set_worldwindow(w.xmax, w.ymax, w.xmin, w.ymin);
        // Must agree with U, which the expected lengths are computed from.
        set_plan_scale(0.125);
        install_annotation_modes();
        PROGRAM_SETTINGS& s = program_settings();
        // Known starting values keep clicks at the points given and let a mode end after one item.
        // Tests that need a repeating mode turn it on themselves.
        s.snapval = 0;
        s.orthomode = 0;
        s.attachmode = 0;
        s.addhelpline_ismultiplemode = 0;
        s.repeat_flags.fill(0);
        free_helplist(nullptr, 0);
        ref_point() = REF_POINT{1500, 1500};
        start_sec(0, 0);
        // Takes the baseline after all the setup, so a test can expect exactly one more undo entry
        // from the command it runs.
        project_checkpoint(-1);
        project_flags().checkpoint_due = 0;
        // key() names no window, so the main window has to hold the focus for keys to reach it.
        SetFocus(main);
        planview_redraw(1, 1);
        // Comes last, so that messages recorded during setup don't count in a test that expects
        // none.
        msgbox_script::clear_shown();
    }
    // Pixels are whole numbers and each covers ten world units, so only coordinates that are
    // multiples of ten come back exactly. Tests comparing to 1e-6 click on such points; 2000 + 20
    // * U = 2250 is one as well.
    static POINT at(double x, double y)
    {
        std::int32_t sx = 0, sy = 0;
        worldtoscreen(x, y, sx, sy);
        return POINT{sx, sy};
    }
    // Places the real cursor as well as sending the message, so code that asks for the cursor
    // position and code that reads the message see the same point. SetCursorPos takes screen
    // coordinates, the message client ones.
    void move(double x, double y)
    {
        POINT p = at(x, y);
        POINT s = p;
        ClientToScreen(main, &s);
        SetCursorPos(s.x, s.y);
        drv.mouse_move(main, p.x, p.y);
        drv.pump();
    }
    // Moves first, so the mode has followed the cursor to the point before the button goes down.
    // The right button is what the tests use to end a running mode.
    void click(double x, double y, int button = VK_LBUTTON)
    {
        move(x, y);
        drv.click(main, at(x, y).x, at(x, y).y, button);
        drv.pump();
    }
    void key(int vk)
    {
        drv.key(vk);
        drv.pump();
    }
    // A failed ASSERT here returns only from this helper; the calling test carries on. A dialog
    // that opens as the mode starts has to be expected before this call.
    void begin(int mode, int sub = 0)
    {
        start_mode(mode, sub);
        drv.pump();
        ASSERT_EQ(current_mode(), mode);
    }
    // Reads the entry at the current undo position, which is the newest one as long as nothing was
    // undone. The tests search the label for the command name rather than compare the whole text.
    std::string last_undo_label() const
    {
        const UNDO_LIST& u = undo_list();
        return u.entries[static_cast<std::size_t>(u.position)].label;
    }

    TempDir dir_;
};

TEST_F(AnnotModes, HelpLineByTwoPointsIsStoredByItsBorderPointsWithOneUndoEntry)
{
    const int position = undo_list().position;
    begin(MODE_ADDHELPLINE);
    EXPECT_EQ(prompt_text(),
              "ENTER FIRST POINT OF HELP LINE   A (Adjust)   R (Ref Pnt)   P (Par)   D (Per)   G (Ang)   B (Bi)");
    click(2000, 2000);
    EXPECT_EQ(prompt_text(), "ENTER ANGLE OF HELP LINE    A (Angle)    (D) Adjust");
    click(2400, 2400);  // the angle is snapped to whole degrees: 45 here
    EXPECT_EQ(current_mode(), 0);
    ASSERT_EQ(helpline_list().size(), 1u);
    const HLP_NODE& n = helpline_list()[0];
    // The clicked points are not what is stored: the line is extended both ways, and each end must
    // have an x or y equal to 0 or to the drawing area's limit.
    for (const PNT2D& p : {n.p1, n.p2})
        EXPECT_TRUE(std::fabs(p.x) < 1e-6 || std::fabs(p.x - DRAWING_AREA_X) < 1e-6 || std::fabs(p.y) < 1e-6 ||
                    std::fabs(p.y - DRAWING_AREA_Y) < 1e-6);
    // Since the ends lie on the border, the clicks are checked by their distance from the line.
    EXPECT_LT(off_line(PNT2D{2000, 2000, 0}, n.p1, n.p2), 1e-6);
    EXPECT_LT(off_line(PNT2D{2400, 2400, 0}, n.p1, n.p2), 1e-6);
    EXPECT_EQ(program_settings().draw_helplines, 1);
    ASSERT_EQ(undo_list().position, position + 1);
    EXPECT_NE(last_undo_label().find("Add Help Line"), std::string::npos);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

// A perpendicular to bearing 300 has bearing 390 - 360 = 30 or its reverse, 210. line_direction
// folds both to 30, so the order of the stored ends doesn't matter.
TEST_F(AnnotModes, PerpendicularToAnEdgeOfBearing300Runs30)
{
    PNT2D a{2000, 2000, 0}, b;
    pnt_at_bearing(b, a, 400, 300);
    add_outline_section("R1", SK_REGULAR, {a.x, a.y, b.x, b.y, 2400, 2000});
    start_sec(0, 0);
    begin(MODE_ADDHELPLINE);
    key('D');
    EXPECT_EQ(prompt_text(), "SELECT PERPENDICULAR EDGE (F2 to walk through list)");
    // The midpoint lies 100 and about 173.2 units from a along the axes, so it falls between
    // pixels and the pick has to allow a small distance from the edge.
    click((a.x + b.x) / 2, (a.y + b.y) / 2);
    ASSERT_EQ(addhelpline_state()->step, 5);
    EXPECT_EQ(prompt_text(), "ENTER PERPENDICULAR HELP LINE    A (Adjust)    O (On Slope)    R (Reference)");
    click(2600, 2600);
    EXPECT_EQ(current_mode(), 0);
    ASSERT_EQ(helpline_list().size(), 1u);
    EXPECT_NEAR(line_direction(helpline_list()[0].p2, helpline_list()[0].p1), 30.0, 1e-6);
}

// At slope 12 in 12 a distance along the slope shrinks in plan by 12 / sqrt(12² + 12²): 14.1421 *
// 0.70711 = 10 ft, which is 125 world units.
TEST_F(AnnotModes, OnSlopeDistanceOf14Point1421AtSlope12PlacesTheLineTenFeetOff)
{
    ref_point() = REF_POINT{3000, 3000};
    begin(MODE_ADDHELPLINE);
    // The dialog opens while the key is being handled, so its answer is registered beforehand.
    // Here control 100 takes the angle of the line.
    drv.expect_dialog("CmdlineDlg", [](test::DialogModal& d) {
        d.set_text(100, "0");
        d.ok();
    });
    key('G');
    ASSERT_EQ(addhelpline_state()->step, 4);
    EXPECT_EQ(prompt_text(), "ENTER ANGLED HELP LINE    A (Adjust)    O (On Slope)    R (Reference)");
    move(3100, 3060);  // below the reference line: that side
    drv.expect_dialog("CmdlineDlg", [](test::DialogModal& d) {
        d.set_text(100, "14.1421");
        d.set_text(101, "12");
        d.ok();
    });
    key('O');
    EXPECT_EQ(current_mode(), 0);
    ASSERT_EQ(helpline_list().size(), 1u);
    // With the cursor at y = 3060 the line goes to the greater y, 3125 and not 2875. The tolerance
    // covers the rounding in 14.1421.
    EXPECT_NEAR(helpline_list()[0].p1.y, 3000 + 10 * U, 0.01);
    EXPECT_NEAR(helpline_list()[0].p2.y, 3000 + 10 * U, 0.01);
}

TEST_F(AnnotModes, MultipleParallelLinesUntilTheRightClick)
{
    // Set before the mode begins; the prompt below then asks for multiple lines.
    program_settings().addhelpline_ismultiplemode = 1;
    add_outline_section("R1", SK_REGULAR, {2000, 2000, 2600, 2000, 2600, 2400});
    start_sec(0, 0);
    begin(MODE_ADDHELPLINE);
    key('P');
    // Picks the edge along y = 2000 as the one to run parallel to; this click adds no line itself.
    click(2300, 2000);
    EXPECT_EQ(prompt_text(), "ENTER MULTIPLE PARALLEL HELP LINES    A (Adjust)    O (On Slope)    R (Reference)");
    click(2300, 2100);
    click(2300, 2200);
    click(2300, 2300);
    EXPECT_EQ(current_mode(), MODE_ADDHELPLINE);
    // Ends the mode without adding a line at the cursor, so the count stays at three.
    click(2300, 2300, VK_RBUTTON);
    EXPECT_EQ(current_mode(), 0);
    ASSERT_EQ(helpline_list().size(), 3u);
    for (const HLP_NODE& n : helpline_list())
        EXPECT_NEAR(n.p1.y, n.p2.y, 1e-6);
}

TEST_F(AnnotModes, DeleteHelpPointNeverRemovesALine)
{
    insert_helpline(0, 3000, DRAWING_AREA_X, 3000);
    // An end of -1, -1 makes the entry a help point. It is put right on the line, so one click
    // position touches both.
    insert_helpline(3000, 3000, -1, -1);
    // The list was filled directly, so the points derived from it are dropped and built again
    // before the mode picks from them.
    free_helplinepnts();
    rebuild_helplinepnts();
    begin(MODE_DELHELP, 0);
    EXPECT_EQ(prompt_text(), "SELECT HELP POINT");
    // 500 units from the point. The miss leaves the mode running, and the next click goes to the
    // same selection.
    click(2500, 3000);  // on the line only: nothing
    EXPECT_EQ(helpline_list().size(), 2u);
    click(3000, 3000);  // the point
    EXPECT_EQ(current_mode(), 0);
    ASSERT_EQ(helpline_list().size(), 1u);
    EXPECT_FALSE(helpline_list()[0].is_point());
    // The point is gone but the line still passes through the position, so a click there must
    // leave the line alone. The right click then leaves the mode before line deletion, sub mode 1,
    // is started.
    begin(MODE_DELHELP, 0);
    click(3000, 3000);
    EXPECT_EQ(helpline_list().size(), 1u);
    click(3000, 3000, VK_RBUTTON);
    begin(MODE_DELHELP, 1);
    EXPECT_EQ(prompt_text(), "SELECT HELP LINE");
    click(2500, 3000);
    EXPECT_TRUE(helpline_list().empty());
    EXPECT_NE(last_undo_label().find("Delete Help Line"), std::string::npos);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

TEST_F(AnnotModes, HelpPointIsStoredWhereClicked)
{
    begin(MODE_ADDHELPPNT);
    EXPECT_EQ(prompt_text(), "PLACE HELP POINT    A (Adjust), R (Reference)");
    click(2200, 2400);
    EXPECT_EQ(current_mode(), 0);
    ASSERT_EQ(helpline_list().size(), 1u);
    EXPECT_TRUE(helpline_list()[0].is_point());
    EXPECT_NEAR(helpline_list()[0].p1.x, 2200, 1e-6);
    // The separate list of points is kept in step with the help-line list.
    EXPECT_EQ(helpline_points().size(), 1u);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

// Calls the calculation directly with hand-made edges, without starting the mode or picking
// anything.
TEST_F(AnnotModes, BisectingLines)
{
    ADDHELPLINE_STATE s;
    auto edge = [](double x1, double y1, double x2, double y2) {
        std::array<POINT_REC, 2> e{};
        e[0].x = x1, e[0].y = y1, e[1].x = x2, e[1].y = y2;
        // Any slope other than zero will do for these cases; an angle of 0 marks a flat edge,
        // which is refused.
        e[0].angle = e[1].angle = 45.0;
        return e;
    };
    // Equal slopes meeting at a right angle: 45 degrees through the corner.
    s.edge_a = edge(3000, 1000, 1000, 1000);  // bearing 0
    s.edge_b = edge(1000, 1000, 1000, 3000);  // bearing 270
    ASSERT_EQ(addhelpline_bisect(s), 1);
    ASSERT_EQ(helpline_list().size(), 1u);
    // A copy, because the next line goes in at the front of the list and entry 0 is then another
    // one.
    HLP_NODE n = helpline_list()[0];
    EXPECT_LT(off_line(PNT2D{1000, 1000, 0}, n.p1, n.p2), 1e-6);
    EXPECT_NEAR(line_direction(n.p2, n.p1), 45.0, 1e-6);
    // Opposite facing parallel edges 20 ft apart: midway.
    s.edge_a = edge(3000, 1000, 1000, 1000);                    // bearing 0
    // The edges lie at y = 1000 and y = 1250, so the line is expected at 1125.
    s.edge_b = edge(1000, 1000 + 20 * U, 3000, 1000 + 20 * U);  // bearing 180
    ASSERT_EQ(addhelpline_bisect(s), 1);
    n = helpline_list()[0];
    EXPECT_NEAR(n.p1.y, 1000 + 10 * U, 1e-6);
    EXPECT_NEAR(n.p2.y, 1000 + 10 * U, 1e-6);
    // A flat edge: the message, nothing stored.
    s.edge_b[0].angle = 0;
    msgbox_script::expect(IDOK, "Toggled off or flat low area edges do not intersect.");
    EXPECT_EQ(addhelpline_bisect(s), 0);
    EXPECT_EQ(helpline_list().size(), 2u);
}

// New lines go to the front, so the list in memory runs H3, H2, H1. Saving and reopening turns it
// round to H1, H2, H3.
TEST_F(AnnotModes, SavedHelpLinesReopenInTurnedOrderAndUndoTakesBackAHelpPoint)
{
    insert_helpline(0, 2000, DRAWING_AREA_X, 2000);  // H1
    insert_helpline(0, 2100, DRAWING_AREA_X, 2100);  // H2
    insert_helpline(0, 2200, DRAWING_AREA_X, 2200);  // H3: the head
    project_changed();
    ASSERT_EQ(closeproj(main, CLOSE_SAVE), 1);
    EXPECT_TRUE(helpline_list().empty());
    ASSERT_EQ(openproj(main), 1);
    ASSERT_EQ(helpline_list().size(), 3u);
    EXPECT_DOUBLE_EQ(helpline_list()[0].p1.y, 2000);
    EXPECT_DOUBLE_EQ(helpline_list()[1].p1.y, 2100);
    EXPECT_DOUBLE_EQ(helpline_list()[2].p1.y, 2200);

    // Takes a new baseline after reopening, so that the undo below takes back the help point alone
    // and not the loaded lines.
    project_checkpoint(-1);
    project_flags().checkpoint_due = 0;
    begin(MODE_ADDHELPPNT);
    click(3000, 3000);
    ASSERT_EQ(helpline_list().size(), 4u);
    undo_fn(main);
    drv.pump();
    ASSERT_EQ(helpline_list().size(), 3u);
    for (const HLP_NODE& n : helpline_list())
        EXPECT_FALSE(n.is_point());
}

TEST_F(AnnotModes, BisectingLineOfTwoPickedLowAreaEdges)
{
    // A low area 80 x 20 ft; its long edges face each other.
    add_outline_section("R1", SK_REGULAR, {2000, 2000, 3000, 2000, 3000, 2000 + 20 * U, 2000, 2000 + 20 * U});
    // Each call returns the point's index, which the next call takes as its predecessor; -1 starts
    // the chain.
    int prev = -1;
    for (const PNT2D& p : {PNT2D{2000, 2000, 0}, PNT2D{3000, 2000, 0}, PNT2D{3000, 2000 + 20 * U, 0},
                           PNT2D{2000, 2000 + 20 * U, 0}})
        prev = add_pnt(PL_LOWAREA, p.x, p.y, 0, 45, 0, 0, 1, prev, -1);
    start_sec(0, 0);
    planview_redraw(1, 1);
    // Queues one answer to the roof list, so it is called again for each time the list is to
    // appear, ahead of the input that opens it. The list is needed because section 0 is current,
    // not R1.
    auto choose_r1 = [this] {
        drv.expect_dialog("RoofListDlg", [](test::DialogModal& d) {
            d.select(100, "R1");
            d.ok();
        });
    };
    begin(MODE_ADDHELPLINE);
    choose_r1();
    key('B');
    // The state is checked for null before its step is read, as it belongs to a running mode.
    ASSERT_NE(addhelpline_state(), nullptr);
    ASSERT_EQ(addhelpline_state()->step, 6);
    EXPECT_EQ(prompt_text(), "SELECT FIRST LOW AREA EDGE (F2 to walk through list)");
    choose_r1();
    click(2500, 2000);
    ASSERT_EQ(addhelpline_state()->step, 7);
    click(2500, 2000 + 20 * U);
    EXPECT_EQ(current_mode(), 0);
    // Both edges have an angle of 45, so the flat-edge message must not have come up.
    EXPECT_TRUE(msgbox_script::shown().empty());
    ASSERT_EQ(helpline_list().size(), 1u);
    // Midway between y = 2000 and 2250 is 2125.
    EXPECT_NEAR(helpline_list()[0].p1.y, 2000 + 10 * U, 1e-6);
    EXPECT_NEAR(helpline_list()[0].p2.y, 2000 + 10 * U, 1e-6);
    // The section current before the mode is current again.
    EXPECT_EQ(current_section()->rec.number, 0);
}

// ---- Dimensions, notes, arrows ----

class DimenModes : public AnnotModes {
protected:
    void SetUp() override
    {
        AnnotModes::SetUp();
        add_outline_section("R1", SK_REGULAR, {2000, 2000, 2600, 2000, 2600, 2400});
        start_sec(0, 0);
        planview_redraw(1, 1);
        // A second baseline, so that adding the section is not counted with the first dimension's
        // undo entry.
        project_checkpoint(-1);
        project_flags().checkpoint_due = 0;
    }
    // Adds a dimension of kind (0 horizontal, 1 vertical, 2 sloped) from
    // (2000, 2000) to (2600, 2400) placed at the cursor point.
    void add_dimension(int kind, double cx, double cy, const std::string& shown = {})
    {
        begin(37, kind);
        EXPECT_EQ(prompt_text(), "SELECT FIRST POINT (F2 to walk through list)");
        click(2000, 2000);
        EXPECT_EQ(prompt_text(), "SELECT SECOND POINT (F2 to walk through list)");
        // The dialog comes up on the click for the second point, before the position is asked for.
        // With no shown text given, the measured length is not checked.
        drv.expect_dialog("DimenDlg", [shown](test::DialogModal& d) {
            if (!shown.empty()) {
                EXPECT_EQ(d.text(100), shown);
            }
            d.ok();
        });
        click(2600, 2400);
        EXPECT_EQ(prompt_text(), "POSITION DIMENSION");
        click(cx, cy);
        EXPECT_EQ(current_mode(), 0);
    }
};

TEST_F(DimenModes, HorizontalMeasuresTheXDistanceAtTheCursorHeight)
{
    const int position = undo_list().position;
    // The x distance is 600 units, 48 ft. The y distance would give 32 ft and the straight
    // distance about 57.7 ft.
    add_dimension(0, 2300, 1800, "48.0000 ft");
    ASSERT_EQ(dimen_list().size(), 1u);
    const DIMEN_REC& d = dimen_list()[0];
    EXPECT_EQ(d.kind, DK_DIMENSION);
    EXPECT_DOUBLE_EQ(d.x1, 2000);
    EXPECT_DOUBLE_EQ(d.x2, 2600);
    // Both ends take the cursor's y, not the 2000 and 2400 of the picked points.
    EXPECT_DOUBLE_EQ(d.y1, 1800);
    EXPECT_DOUBLE_EQ(d.y2, 1800);
    // The stored text follows the unit setting for dimensions, so it is compared with the
    // formatter's result and not with the text the dialog showed.
    EXPECT_STREQ(d.text, format_length(48.0, program_settings().dimen_unittype).c_str());
    EXPECT_EQ(program_settings().show_dimensions, 1);
    ASSERT_EQ(undo_list().position, position + 1);
    EXPECT_NE(last_undo_label().find("Add Horizontal Dimension"), std::string::npos);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

TEST_F(DimenModes, ChangeDimensionTextKeepsTheLine)
{
    add_dimension(0, 2300, 1800);
    // A copy, so the old ends can still be compared once the command has changed the list.
    const DIMEN_REC before = dimen_list()[0];
    const int position = undo_list().position;
    begin(39);
    EXPECT_EQ(prompt_text(), "SELECT DIMENSION (F2 to walk through list)");
    // Control 100 shows the measured length; control 101 takes text of the user's own, which is
    // stored in its place.
    drv.expect_dialog("DimenDlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.text(100), "48.0000 ft");
        d.set_text(101, "EAVE 48 FT");
        d.ok();
    });
    click(2300, 1800);
    EXPECT_EQ(current_mode(), 0);
    ASSERT_EQ(dimen_list().size(), 1u);
    EXPECT_STREQ(dimen_list()[0].text, "EAVE 48 FT");
    EXPECT_DOUBLE_EQ(dimen_list()[0].x1, before.x1);
    EXPECT_DOUBLE_EQ(dimen_list()[0].y2, before.y2);
    ASSERT_EQ(undo_list().position, position + 1);
    EXPECT_NE(last_undo_label().find("Change Dimension Text"), std::string::npos);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

TEST_F(DimenModes, SlopedStaysParallelOnEitherSide)
{
    // The cursors lie on opposite sides of the line through the points: at x = 2100 that line is
    // at y = 2066.7, below 2500, and at x = 2500 it is at 2333.3, above 1900.
    for (PNT2D cursor : {PNT2D{2100, 2500, 0}, PNT2D{2500, 1900, 0}}) {
        free_dimenlist();
        add_dimension(2, cursor.x, cursor.y);
        ASSERT_EQ(dimen_list().size(), 1u);
        const DIMEN_REC& d = dimen_list()[0];
        const PNT2D e1{d.x1, d.y1, 0}, e2{d.x2, d.y2, 0}, p{2000, 2000, 0}, q{2600, 2400, 0};
        // Parallel to the points, ends on the perpendiculars through them.
        EXPECT_NEAR(line_direction(e1, e2), line_direction(p, q), 1e-6);
        // A dot product of zero means the step from the point to the dimension's end is square to
        // the measured line. The product scales with lengths in the hundreds, hence the wider
        // tolerance.
        EXPECT_NEAR((e1.x - p.x) * (q.x - p.x) + (e1.y - p.y) * (q.y - p.y), 0.0, 1e-3);
        EXPECT_NEAR((e2.x - q.x) * (q.x - p.x) + (e2.y - q.y) * (q.y - p.y), 0.0, 1e-3);
        // Rules out a dimension lying on the points themselves, which would pass the checks above.
        EXPECT_GT(pnt_distance(e1, p), 10.0);
    }
}

TEST_F(DimenModes, DeletingTheLastDimensionThenNoneAreLeft)
{
    add_dimension(1, 2800, 2200);
    ASSERT_EQ(dimen_list().size(), 1u);
    EXPECT_DOUBLE_EQ(dimen_list()[0].x1, 2800);
    begin(38);
    // Halfway along the vertical dimension, which stands at x = 2800 between y = 2000 and 2400.
    click(2800, 2200);
    EXPECT_EQ(current_mode(), 0);
    EXPECT_TRUE(dimen_list().empty());
    EXPECT_NE(last_undo_label().find("Delete Dimension"), std::string::npos);
    msgbox_script::expect(IDOK, "No Dimensions in Project.");
    // Started directly, since begin asserts that the mode is running and this one ends at once
    // when the list is empty. A pending count of 0 shows that the expected message did appear.
    start_mode(38, 0);
    drv.pump();
    EXPECT_EQ(current_mode(), 0);
    EXPECT_EQ(msgbox_script::pending(), 0u);
}

TEST_F(DimenModes, NotesAreAddedUntilTheRightClickWhenMultiple)
{
    // Expected before begin, because this dialog opens as the mode starts. Control 105 asks for
    // multiple notes, and control 101 is the angle in degrees.
    drv.expect_dialog("NoteDlg", [](test::DialogModal& d) {
        EXPECT_TRUE(d.visible(105));
        d.set_text(100, "RIDGE VENT");
        d.set_text(101, "30");
        d.check(105);
        d.ok();
    });
    begin(46);
    EXPECT_EQ(prompt_text(), "POSITION NOTE");
    click(2000, 3000);
    click(2200, 3000);
    click(2400, 3000);
    EXPECT_EQ(current_mode(), 46);
    click(2400, 3000, VK_RBUTTON);
    EXPECT_EQ(current_mode(), 0);
    ASSERT_EQ(dimen_list().size(), 3u);
    for (const DIMEN_REC& d : dimen_list()) {
        EXPECT_EQ(d.kind, DK_NOTE);
        EXPECT_STREQ(d.text, "RIDGE VENT");
        // The second point of a note carries its angle: the bearing from the first to the second
        // is the 30 entered.
        EXPECT_NEAR(pnt_bearing(PNT2D{d.x1, d.y1, 0}, PNT2D{d.x2, d.y2, 0}), 30.0, 1e-6);
    }
    EXPECT_NE(last_undo_label().find("Add Note"), std::string::npos);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

TEST_F(DimenModes, ChangeNoteEndedByARightClickKeepsItsPlace)
{
    append_dimen(DK_NOTE, PNT2D{2500, 3000, 0}, PNT2D{2600, 3000, 0}, "OLD");
    begin(48);
    // Expected only after begin, since here the dialog opens once a note is clicked. The choice of
    // multiple notes is hidden when changing one.
    drv.expect_dialog("NoteDlg", [](test::DialogModal& d) {
        EXPECT_FALSE(d.visible(105));
        EXPECT_EQ(d.text(100), "OLD");
        d.set_text(100, "NEW");
        d.set_text(101, "90");
        d.ok();
    });
    click(2500, 3000);
    EXPECT_EQ(prompt_text(), "REPOSITION NOTE");
    // The note has been moved along with the cursor when the right click comes. The click gives up
    // the new place but keeps the new text and angle, so the second point is turned about the old
    // first one.
    move(2800, 3300);
    click(2800, 3300, VK_RBUTTON);
    EXPECT_EQ(current_mode(), 0);
    ASSERT_EQ(dimen_list().size(), 1u);
    const DIMEN_REC& d = dimen_list()[0];
    EXPECT_DOUBLE_EQ(d.x1, 2500);
    EXPECT_DOUBLE_EQ(d.y1, 3000);
    EXPECT_STREQ(d.text, "NEW");
    EXPECT_NEAR(pnt_bearing(PNT2D{d.x1, d.y1, 0}, PNT2D{d.x2, d.y2, 0}), 90.0, 1e-6);
}

TEST_F(DimenModes, ArrowNumbersReuseTheFreedOne)
{
    append_dimen(DK_ARROW, PNT2D{2000, 3000, 0}, PNT2D{2200, 3000, 0}, nullptr);
    append_dimen(DK_ARROW, PNT2D{2000, 3200, 0}, PNT2D{2200, 3200, 0}, nullptr);
    append_dimen(DK_ARROW, PNT2D{2000, 3400, 0}, PNT2D{2200, 3400, 0}, nullptr);
    // Delete Arrow takes the one clicked.
    begin(60);
    EXPECT_EQ(prompt_text(), "SELECT ARROW (F2 to walk through list)");
    click(2100, 3200);
    EXPECT_EQ(current_mode(), 0);
    ASSERT_EQ(dimen_list().size(), 2u);
    EXPECT_DOUBLE_EQ(dimen_list()[1].y1, 3400);
    // Saving numbers the records by their place again (0, 1); with 0, 1
    // and 2 and number 1 gone, the next one takes 1.
    append_dimen(DK_ARROW, PNT2D{2000, 3600, 0}, PNT2D{2200, 3600, 0}, nullptr);
    // Removed from the list directly and not by the command, so the plan is redrawn by hand before
    // the next mode starts.
    dimen_list().erase(dimen_list().begin() + 1);
    planview_redraw(1, 1);
    // Read after the deletion above, which made an entry of its own.
    const int position = undo_list().position;
    begin(59);
    EXPECT_EQ(prompt_text(), "INPUT ARROW HEAD     A (Adjust)     R (Reference)");
    click(3000, 3000);
    EXPECT_EQ(prompt_text(), "INPUT ARROW TAIL     A (Adjust)     R (Reference)");
    // Set after the head has been placed, so the mode has to read the flag when the arrow is
    // finished and not when it starts.
    program_settings().repeat_flags[43] = 1;  // Add Arrow repeats
    click(3300, 3100);
    EXPECT_EQ(current_mode(), 59);
    EXPECT_EQ(prompt_text(), "INPUT ARROW HEAD     A (Adjust)     R (Reference)");
    ASSERT_EQ(dimen_list().size(), 3u);
    EXPECT_EQ(dimen_list().back().index, 1);
    EXPECT_DOUBLE_EQ(dimen_list().back().x1, 3000);
    EXPECT_DOUBLE_EQ(dimen_list().back().x2, 3300);
    // Ends the repeated mode while it waits for another head. No further arrow is added, and the
    // one finished arrow accounts for the single undo entry.
    click(3300, 3100, VK_RBUTTON);
    EXPECT_EQ(current_mode(), 0);
    ASSERT_EQ(undo_list().position, position + 1);
    EXPECT_NE(last_undo_label().find("Add Arrow"), std::string::npos);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

}  // namespace
