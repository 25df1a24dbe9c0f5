// Details, low areas and erasing driven through the whole shell on a hip
// of 40 x 20 ft at 6 in 12: Add Detail with "GetMatDlg", Add Low Area, Move
// and Copy Detail, Change Detail Material, Erase Detail, Erase Roof
// Section and Erase Multiple with "EraseMSDlg".
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/shell/digitizer.h"
#include "app/shell/mainwnd.h"
#include "planview/modes/inputpnt.h"
#include "planview/modes/modes.h"
#include "planview/bars/prompt.h"
#include "planview/draw/viewmap.h"
#include "planview/modes/walks.h"
#include "editing/adddetail.h"
#include "editing/addlow.h"
#include "editing/chngdetailmat.h"
#include "editing/erase.h"
#include "editing/getmatdlg.h"
#include "editing/movedetail.h"
#include "estimating/planeresults.h"
#include "estimating/sectlist.h"
#include "geometry/outlinegeom.h"
#include "geometry/plan_scale.h"
#include "model/dirs.h"
#include "model/points.h"
#include "model/secinfo.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/undo.h"
#include "platform/controls.h"
#include "platform/msgbox.h"
#include "tests/app/addroof_script.h"
#include "tests/app/hip_script.h"
#include "tests/app/shell_fixture.h"
#include "tests/geometry/store_roof.h"
#include "tests/objects/detail_stock.h"
#include "tests/support/message_boxes.h"
#include "tests/support/plan_check.h"
#include "tests/support/python_tool.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace addroof_script;
using namespace hip_script;

// Control ids inside GetMatDlg. They are per dialog: 100 and 101 are also the two edit fields of
// CmdlineDlg in answer_values, and 100 is the section list of EraseMSDlg.
constexpr int GM_LIST = 100, GM_OVERRIDE = 101, GM_TYPE = 200, GM_MULTIPLE = 250;

// Each test gets its own project in a temporary directory, with the view set on the middle of the
// first hip (O + 20, O + 10). Dialog answers and message box expectations are queued first, then a
// command, key or click is sent that uses them up; results are read back from the section store,
// the undo list and the plan's pixels.
class DetailModes : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Box handling is changed before start() runs, and TearDown sets it again before the base
        // class takes the shell down, so keep the two calls paired.
        test::pass_missing_file_boxes();
        start();
        open_new_project(dir_.path().string() + "/");
        prepare_detail_modes();
        // Kept for the whole test: feet_between divides by it and the move tests multiply by it to
        // turn feet into world units.
        u_ = world_units_per_foot();
        // The hips' model origin, and an 80 ft view about the first.
        view_about(store_world_x(O + 20), store_world_y(O + 10), 80);
    }
    void TearDown() override
    {
        test::fail_unexpected_boxes();
        ShellTest::TearDown();
    }

    // Sums the sloped area of the planes of every section; a section without a coverage node adds
    // nothing. A 40 x 20 ft hip at 6 in 12 covers 800 sq ft in plan, times sqrt(1 + 0.5 * 0.5) =
    // 1.118, which gives the 894.43 the tests expect.
    static double planes_area()
    {
        // The coverage nodes are filled from the current sections first; without this the sum
        // would describe the roof as it was before the edit under test.
        metaldata_to_view3d(0);
        double area = 0;
        for (auto& n : sec_list())
            if (V3D_SECTLIST* node = find_coverage_node(n->rec.number))
                for (const V3D_POLYLIST& p : node->planes)
                    area += plane_area(&p);
        return area;
    }
    // The runs of the current section: end points and code.
    struct Run {
        PNT2D a, b;
        // Material number with the override folded in. A stock number is stored as it is (7) or,
        // with override, negated and moved by 100 (-107). An automatic material goes down by 10
        // (-12 becomes -22, -13 becomes -23), and none is -1.
        double code;
    };
    // Reads from the section that is current, so a test with several sections has to call
    // start_sec before relying on it. The result is a copy: call it again after an edit.
    static std::vector<Run> runs()
    {
        std::vector<Run> out;
        PNT2D pts[MAX_POLY_PNTS + 1];
        // A run is stored as three points: the two ends and a third whose y holds the code. A
        // negative return marks the index past the last run and ends the loop.
        for (int n = 0; get_pnt_array(PL_DETAILS, pts, n) >= 0; ++n)
            out.push_back({pts[0], pts[1], pts[2].y});
        return out;
    }
    double feet_between(const PNT2D& a, const PNT2D& b) const { return std::hypot(a.x - b.x, a.y - b.y) / u_; }
    // SendMessageA returns only when the command has been handled, including any modal dialog it
    // opens. Answers and box expectations must therefore be queued before begin() is called;
    // pump() then works off what was posted meanwhile.
    void begin(int command)
    {
        SendMessageA(main, WM_COMMAND, static_cast<WPARAM>(command), 0);
        drv.pump();
    }
    void key(int vk)
    {
        SendMessageA(main, WM_KEYDOWN, static_cast<WPARAM>(vk), 0);
        drv.pump();
    }
    // Queues the answer for the next GetMatDlg. With multiple ticked, Add Detail stays in its mode
    // after a run, so such a test must end it with a right click.
    void answer_getmat(const std::string& entry, bool override, bool multiple = true)
    {
        // Captured by value, because the answer runs later, when this function's arguments are
        // gone.
        drv.expect_dialog("GetMatDlg", [=](test::DialogModal& d) {
            d.select(GM_LIST, entry);
            d.check(GM_OVERRIDE, override);
            // Change Detail Material shows the dialog without this box, so it is set only where it
            // is visible.
            if (d.visible(GM_MULTIPLE))
                d.check(GM_MULTIPLE, multiple);
            d.ok();
        });
    }
    // Queues the offsets typed after "A", in feet from the reference point. A positive h goes
    // right, which is towards smaller world x.
    void answer_values(const std::string& h, const std::string& v)
    {
        drv.expect_dialog("CmdlineDlg", [h, v](test::DialogModal& d) {
            d.set_text(100, h);
            d.set_text(101, v);
            d.ok();
        });
    }
    std::string last_undo() const { return undo_label(undo_index()); }
    // Compares what the mode left on the plan with a full redraw. A leftover marker, an unerased
    // old line or a missing new one shows up as differing pixels.
    void expect_fresh_plan()
    {
        const auto after = plancheck::plan_pixels();
        redraw_view(1, 1);
        EXPECT_EQ(plancheck::differing(after, plancheck::plan_pixels()), 0u);
    }

    static constexpr double O = 200;  // model feet of the hip's first corner
    TempDir dir_;
    double u_ = 0;
};

// Picks three kinds of edge in one pass of the mode. All three runs must share a single undo
// entry.
TEST_F(DetailModes, AddDetailAlongTheRidgeAHipLineAndAnEave)
{
    store_hip("HIP", O, O);
    const int undo_before = undo_count();
    answer_getmat("7 Ridge cap", true);
    begin(ADDDETAIL_COMMAND);
    ASSERT_EQ(current_mode(), ADDDETAIL_MODE);
    EXPECT_EQ(prompt_text(), "SELECT ROOF OUTLINE EDGE (F2 to walk through list)    S (Select Points)");
    // With equal slopes the ridge runs from 10 ft to 30 ft along the middle, so this click hits
    // its centre and the run is 20 ft long.
    click_at(main, at(O + 20, O + 10).x, at(O + 20, O + 10).y);  // the ridge
    // Halfway up the hip line from the corner (0, 0) to the ridge end (10, 10), whose plan length
    // is sqrt(10 * 10 + 10 * 10) = 14.14 ft.
    click_at(main, at(O + 5, O + 5).x, at(O + 5, O + 5).y);      // a hip line
    click_at(main, at(O + 20, O).x, at(O + 20, O).y);            // the 40 ft eave
    ASSERT_EQ(current_mode(), ADDDETAIL_MODE);
    right_click_at(main, at(O + 20, O - 5).x, at(O + 20, O - 5).y);
    EXPECT_EQ(current_mode(), 0);

    const std::vector<Run> r = runs();
    ASSERT_EQ(r.size(), 3u);
    const double lengths[] = {20.0, std::sqrt(200.0), 40.0};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(feet_between(r[i].a, r[i].b), lengths[i], 0.001) << i;
        // Stock material 7 with the override ticked: -(7 + 100).
        EXPECT_EQ(r[i].code, -107.0) << i;
    }
    EXPECT_EQ(undo_count(), undo_before + 1);
    EXPECT_EQ(last_undo(), "Add Detail...");
    expect_fresh_plan();
}

TEST_F(DetailModes, AddDetailAlongAWalkedOutlineEdge)
{
    store_hip("HIP", O, O);
    answer_getmat("12 Eave trim", false);
    begin(ADDDETAIL_COMMAND);
    // F2 starts the walk through the outline points, Tab steps on, and Return below takes the edge
    // at the point reached.
    drv.key(VK_F2);
    drv.pump();
    drv.key(VK_TAB);
    drv.pump();
    POINT_REC walked;
    drv.key(VK_RETURN);
    drv.pump();
    // Read after Return, so this relies on the walk list still standing on the point that was
    // accepted.
    walklist_get_point(walked);
    const std::vector<Run> r = runs();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_DOUBLE_EQ(r[0].a.x, walked.x);
    EXPECT_DOUBLE_EQ(r[0].a.y, walked.y);
    // To the point before it: an outline edge of 40 or 20 ft.
    POINT_REC before = walked;
    // Steps the copy back in place to the preceding outline point, going round from the first to
    // the last; -1 means there was none.
    ASSERT_NE(prev_pnt_wrap(PL_OUTLINE, before), -1);
    EXPECT_DOUBLE_EQ(r[0].b.x, before.x);
    EXPECT_DOUBLE_EQ(r[0].b.y, before.y);
    EXPECT_EQ(r[0].code, 12.0);
    // Add multiple: back in edge selection.
    ASSERT_EQ(current_mode(), ADDDETAIL_MODE);
    // Step 2 is edge selection. Steps 0 and 1 wait for the first and second point, as the next
    // test shows.
    EXPECT_EQ(adddetail_state()->step, 2);
    right_click_at(main, at(O + 20, O - 5).x, at(O + 20, O - 5).y);
    EXPECT_EQ(current_mode(), 0);
}

// The typed offsets are measured from the reference point, which is put on the hip's corner, so
// each expected end can be written down in feet.
TEST_F(DetailModes, AddDetailByTwoPointsAndTheNegativeRefusal)
{
    store_hip("HIP", O, O);
    answer_getmat("-1 None", false);
    begin(ADDDETAIL_COMMAND);
    key('S');
    EXPECT_EQ(prompt_text(), "INPUT FIRST POINT    A (Adjust), R (Reference), S (Select Edge)");
    move_refpoint_marked(at(O, O).x, at(O, O).y);
    // "A" towards smaller x than the drawing has: refused, nothing taken.
    move_to(main, at(O + 5, O).x, at(O + 5, O).y);
    // 100000 ft to the right takes the world x below zero, which is what triggers the refusal.
    answer_values("100000", "0");
    msgbox_script::expect(IDOK, "Negative point not accepted.");
    key('A');
    // The refusal leaves the mode running and still waiting for the first point, unlike Move
    // Detail, which ends.
    EXPECT_EQ(adddetail_state()->step, 0);
    // A section that has no run yet reports -1, not 0.
    EXPECT_EQ(count_details(), -1);
    // Typed 10 ft and 0 ft right of the reference point, then a click.
    move_to(main, at(O + 5, O).x, at(O + 5, O).y);
    answer_values("10", "0");
    key('A');
    ASSERT_EQ(adddetail_state()->step, 1);
    click_at(main, at(O + 30, O + 4).x, at(O + 30, O + 4).y);
    const std::vector<Run> r = runs();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_DOUBLE_EQ(r[0].a.x, at(O + 10, O).x);
    EXPECT_DOUBLE_EQ(r[0].a.y, at(O, O).y);
    EXPECT_DOUBLE_EQ(r[0].b.x, at(O + 30, O + 4).x);
    EXPECT_EQ(r[0].code, -1.0);  // none stays -1 whatever the box says
    // Add multiple: the next run starts at the first point again.
    EXPECT_EQ(adddetail_state()->step, 0);
    right_click_at(main, at(O, O).x, at(O, O).y);
    EXPECT_EQ(current_mode(), 0);
}

// Fills the section to one short of the limit directly in the store, so that a single click
// reaches it.
TEST_F(DetailModes, TheThousandthRunIsTakenThenTheLimit)
{
    store_hip("HIP", O, O);
    for (int i = 0; i < MAX_DETAIL_RUNS - 1; ++i)
        append_detail_run(at(O, O), at(O + 1, O), 7);
    answer_getmat("7 Ridge cap", false);
    begin(ADDDETAIL_COMMAND);
    ASSERT_EQ(current_mode(), ADDDETAIL_MODE);
    // Shown right after the last free run is taken. The mode then ends by itself although multiple
    // is ticked.
    msgbox_script::expect(IDOK, "Maximum Number of Details reached.");
    click_at(main, at(O + 20, O).x, at(O + 20, O).y);
    EXPECT_EQ(count_details(), MAX_DETAIL_RUNS);
    EXPECT_EQ(current_mode(), 0);
    // No GetMatDlg answer is queued for this second start: the full section has to be refused
    // before the dialog would open.
    msgbox_script::expect(IDOK, "Maximum Number of Details reached.");
    begin(ADDDETAIL_COMMAND);
    EXPECT_EQ(current_mode(), 0);
}

// Runs the dialog alone, without a mode. OK returns 1 and leaves the choice in detail_chooser();
// Cancel returns 0 and keeps the previous choice.
TEST_F(DetailModes, GetMatDlgFiltersByTypeAndWritesTheOverride)
{
    store_hip("HIP", O, O);
    std::vector<std::string> valley;
    drv.expect_dialog("GetMatDlg", [&](test::DialogModal& d) {
        EXPECT_EQ(d.items(GM_TYPE).size(), 11u);
        // None, the eight automatic materials and the three stock materials 7, 9 and 12.
        EXPECT_EQ(d.items(GM_LIST).size(), 1u + 8u + 3u);
        d.select(GM_TYPE, "Valley");
        valley = d.items(GM_LIST);
        d.select(GM_LIST, "-12 [Automatic Valley Detail Material]");
        d.check(GM_OVERRIDE, true);
        d.ok();
    });
    ASSERT_EQ(run_getmatdlg(main, 0), 1);
    // The type filter keeps None at the top, then the automatic material of that type, then the
    // matching stock.
    EXPECT_EQ(valley, (std::vector<std::string>{"-1 None", "-12 [Automatic Valley Detail Material]", "9 Valley pan"}));
    // An automatic material with override moves down by 10: -12 becomes -22.
    EXPECT_EQ(write_detail_code(detail_chooser().material, detail_chooser().override_flag != 0), -22.0);
    // Cancel changes nothing.
    drv.expect_dialog("GetMatDlg", [](test::DialogModal& d) {
        d.select(GM_LIST, "7 Ridge cap");
        d.cancel();
    });
    EXPECT_EQ(run_getmatdlg(main, 0), 0);
    EXPECT_EQ(detail_chooser().material, -12);
}

TEST_F(DetailModes, AddLowAreaByRectangle)
{
    // With false the hip is stored without a low area, which the check for -1 on PL_LOWAREA below
    // relies on.
    const int number = store_hip("ROOF", O, O, false);
    start_sec(0, number);
    move_refpoint_marked(at(O, O).x, at(O, O).y);
    begin(ADDLOW_COMMAND);
    ASSERT_EQ(current_mode(), ADDLOW_MODE);
    EXPECT_EQ(prompt_text(), "SELECT LOW AREA START POINT    A (Adjust), R (Reference)");
    // Two points and a right click store nothing.
    click_at(main, at(O, O).x, at(O, O).y);
    // The tablet's closing buttons reach the mode once it takes points.
    ASSERT_TRUE(digitizer_mode_hooks().addlow_entering);
    // Asked after the first click, because the hook reports 1 only while the mode is taking
    // points.
    EXPECT_EQ(digitizer_mode_hooks().addlow_entering(), 1);
    digitizer_mode_hooks().addlow_setcode(2);
    EXPECT_EQ(addlow_state()->close_code, 2);
    click_at(main, at(O + 40, O).x, at(O + 40, O).y);
    // Two points enclose no area, so closing here must leave neither a low area list nor a new
    // undo entry.
    right_click_at(main, at(O + 40, O + 20).x, at(O + 40, O + 20).y);
    EXPECT_EQ(current_mode(), 0);
    EXPECT_EQ(get_mem_list(PL_LOWAREA), -1);
    EXPECT_EQ(undo_count(), 1);

    begin(ADDLOW_COMMAND);
    // "A" below zero is refused in step 0.
    move_to(main, at(O + 5, O).x, at(O + 5, O).y);
    answer_values("100000", "0");
    msgbox_script::expect(IDOK, "Negative point not accepted.");
    key('A');
    EXPECT_EQ(addlow_state()->step, 0);
    click_at(main, at(O, O).x, at(O, O).y);
    // X after the first point turns the next click into the opposite corner, which closes the
    // shape and ends the mode.
    key('X');
    EXPECT_EQ(prompt_text(), "ENTER RECTANGLE    A (Adjust)");
    click_at(main, at(O + 40, O + 20).x, at(O + 40, O + 20).y);
    EXPECT_EQ(current_mode(), 0);

    PNT2D c[4];
    // The corner order comes from the same two clicked points, so the stored points are compared
    // one by one and not as a set.
    rect_corners(at(O, O).x, at(O, O).y, at(O + 40, O + 20).x, at(O + 40, O + 20).y, c[0], c[1], c[2], c[3]);
    std::vector<POINT_REC> low;
    POINT_REC p;
    for (int id = get_mem_rec(PL_LOWAREA, get_mem_list(PL_LOWAREA), p); id != -1; id = next_mem_rec(PL_LOWAREA, p))
        low.push_back(p);
    // Four corners plus a closing record, which is marked by -2 in both x and y.
    ASSERT_EQ(low.size(), 5u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(low[static_cast<std::size_t>(i)].x, c[i].x) << i;
        EXPECT_DOUBLE_EQ(low[static_cast<std::size_t>(i)].y, c[i].y) << i;
        // The slope as an angle: atan(6 / 12) = 26.565 degrees.
        EXPECT_NEAR(low[static_cast<std::size_t>(i)].angle, 26.565, 0.0005);
        EXPECT_EQ(low[static_cast<std::size_t>(i)].partial_panel, 1);
    }
    EXPECT_EQ(low[4].x, -2.0);
    EXPECT_EQ(low[4].y, -2.0);
    // The low area covers the whole plan, so all 800 sq ft lie in planes, at 1.118 each.
    EXPECT_NEAR(planes_area(), 894.43, 0.005);
    EXPECT_EQ(last_undo(), "Add Low Area...");
    expect_fresh_plan();

    // A section takes one low area; the second start is refused before the mode is entered.
    msgbox_script::expect(IDOK, "Current Section already has a Low Area.");
    begin(ADDLOW_COMMAND);
    EXPECT_EQ(current_mode(), 0);
}

// Shows that the angle follows the section's own outline slope: atan(12 / 12) is 45 degrees,
// against 26.565 for the usual 6 in 12.
TEST_F(DetailModes, AddLowAreaAtTwelveInTwelve)
{
    const int number = store_hip("ROOF", O, O, false);
    INF_REC info;
    // The info record is copied out, changed and written back; changing the copy alone would have
    // no effect on the section.
    i_get_rec(current_section()->rec.info_index, info);
    info.outline_slope = 12.0;
    i_put_rec(current_section()->rec.info_index, info);
    start_sec(0, number);
    begin(ADDLOW_COMMAND);
    click_at(main, at(O, O).x, at(O, O).y);
    key('X');
    click_at(main, at(O + 40, O + 20).x, at(O + 40, O + 20).y);
    POINT_REC p;
    ASSERT_NE(get_mem_rec(PL_LOWAREA, get_mem_list(PL_LOWAREA), p), -1);
    EXPECT_NEAR(p.angle, 45.0, 1e-9);
}

// The locator point is the part of the run that lands on the chosen position; the other end keeps
// its distance from it.
TEST_F(DetailModes, MoveDetailByTheSecondEndTenFeetRight)
{
    store_hip("HIP", O, O);
    append_detail_run(at(O, O + 30), at(O + 20, O + 30), 7);
    set_current_detail(0);
    const PNT2D a = at(O, O + 30), b = at(O + 20, O + 30);
    begin(MOVEDETAIL_COMMAND);
    ASSERT_EQ(current_mode(), MOVEDETAIL_MODE);
    EXPECT_EQ(prompt_text(), "POSITION DETAIL    A (Adjust), R (Reference), L (Locator Point)");
    key('L');
    EXPECT_EQ(prompt_text(), "SELECT LOCATOR POINT (F2 to walk through list)");
    click_at(main, b.x, b.y);
    // Picking the locator returns the mode to positioning, where "A" is accepted again.
    ASSERT_EQ(movedetail_state()->step, 0);
    EXPECT_DOUBLE_EQ(movedetail_state()->locator_x, b.x);
    // The reference point lies on the first end: 30 ft right of it lands
    // the second end 10 ft right of where it was.
    answer_values("30", "0");
    key('A');
    EXPECT_EQ(current_mode(), 0);
    const std::vector<Run> r = runs();
    ASSERT_EQ(r.size(), 1u);
    // Right is smaller world x, hence the minus. The second end goes from 20 ft to 30 ft, so both
    // ends shift by 10 ft.
    EXPECT_DOUBLE_EQ(r[0].a.x, a.x - 10 * u_);
    EXPECT_DOUBLE_EQ(r[0].b.x, b.x - 10 * u_);
    EXPECT_DOUBLE_EQ(r[0].a.y, a.y);
    EXPECT_DOUBLE_EQ(r[0].b.y, b.y);
    EXPECT_EQ(r[0].code, 7.0);
    expect_fresh_plan();

    // A placement below zero is refused: the run stays where it is.
    set_current_detail(0);
    begin(MOVEDETAIL_COMMAND);
    answer_values("100000", "0");
    msgbox_script::expect(IDOK, "Negative point not accepted.");
    key('A');
    // Here the refusal ends the mode.
    EXPECT_EQ(current_mode(), 0);
    EXPECT_DOUBLE_EQ(runs()[0].a.x, a.x - 10 * u_);
    expect_fresh_plan();
}

// Copy Detail appends the copy at once, on top of its source, and then runs the Move Detail mode
// on it. The copy therefore already exists before anything is placed.
TEST_F(DetailModes, CopyDetailPlacedOnItsSourceWarns)
{
    store_hip("HIP", O, O);
    append_detail_run(at(O, O + 30), at(O + 20, O + 30), -23);
    append_detail_run(at(O, O + 35), at(O + 20, O + 35), 9);
    set_current_detail(0);
    begin(COPYDETAIL_COMMAND);
    ASSERT_EQ(current_mode(), MOVEDETAIL_MODE);
    EXPECT_EQ(count_details(), 3);
    // The copy goes to the end of the list and becomes the current detail, so the move acts on it
    // and not on the source.
    EXPECT_EQ(current_detail(), 2);
    EXPECT_NE(last_undo().find("Copy Detail"), std::string::npos) << last_undo();
    msgbox_script::expect(IDOK, "WARNING: Copy of detail now exists in same place as original.");
    // Ending without a placement keeps the copy where it was made, which brings the warning.
    right_click_at(main, at(O + 30, O + 40).x, at(O + 30, O + 40).y);
    EXPECT_EQ(current_mode(), 0);
    const std::vector<Run> r = runs();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_DOUBLE_EQ(r[2].a.x, r[0].a.x);
    EXPECT_DOUBLE_EQ(r[2].b.y, r[0].b.y);
    EXPECT_EQ(r[2].code, -23.0);

    // Placed elsewhere by a click: the copy moves, its source stays.
    set_current_detail(1);
    begin(COPYDETAIL_COMMAND);
    click_at(main, at(O + 5, O + 50).x, at(O + 5, O + 50).y);
    EXPECT_EQ(current_mode(), 0);
    ASSERT_EQ(runs().size(), 4u);
    EXPECT_DOUBLE_EQ(runs()[1].a.y, at(O, O + 35).y);
    EXPECT_NE(runs()[3].a.y, runs()[1].a.y);
    // The placement has its own undo entry above the copy's, so taking a placed copy back needs
    // two undos.
    EXPECT_NE(last_undo().find("Move Detail"), std::string::npos) << last_undo();
    expect_fresh_plan();
}

TEST_F(DetailModes, ChangeDetailMaterialUnticksTheOverride)
{
    store_hip("HIP", O, O);
    append_detail_run(at(O, O + 30), at(O + 20, O + 30), 7);
    append_detail_run(at(O, O), at(O + 40, O), -23);
    // With numbers and abbreviations drawn, a change of material also changes the label on the
    // plan, which the pixel comparisons below then cover.
    program_settings().draw_dtlnums = 1;
    program_settings().draw_dtlabbrevs = 1;
    program_settings().draw_dtlmatnums = 0;
    redraw_view(1, 1);
    project_flags().checkpoint_due = 0;
    const int undo_before = undo_count();

    // Cancel writes nothing and leaves no entry.
    set_current_detail(1);
    drv.expect_dialog("GetMatDlg", [](test::DialogModal& d) {
        EXPECT_FALSE(d.visible(GM_MULTIPLE));
        d.cancel();
    });
    begin(CHNGDETAILMAT_COMMAND);
    EXPECT_EQ(current_mode(), 0);
    EXPECT_EQ(runs()[1].code, -23.0);
    EXPECT_EQ(undo_count(), undo_before);

    set_current_detail(1);
    std::string shown;
    bool ticked = false;
    drv.expect_dialog("GetMatDlg", [&](test::DialogModal& d) {
        const int sel = d.selection(GM_LIST);
        // The selection is negative when no entry is chosen; it must not be used as an index then.
        shown = sel >= 0 ? d.items(GM_LIST)[static_cast<std::size_t>(sel)] : "";
        ticked = d.checked(GM_OVERRIDE);
        d.check(GM_OVERRIDE, false);
        d.ok();
    });
    begin(CHNGDETAILMAT_COMMAND);
    EXPECT_EQ(current_mode(), 0);
    EXPECT_EQ(shown, "-13 [Automatic Eave Detail Material]");
    EXPECT_TRUE(ticked);
    // The stored -23 is shown as -13 with the box ticked. Unticking it leaves the plain automatic
    // code -13.
    EXPECT_EQ(runs()[1].code, -13.0);
    EXPECT_EQ(undo_count(), undo_before + 1);
    expect_fresh_plan();

    // Run 0 relabelled in place: the same pixels as a full redraw.
    set_current_detail(0);
    answer_getmat("12 Eave trim", false);
    const int position = undo_list().position;
    // Called without the command around it: the material is written but the undo position stays
    // put, so the undo entry belongs to the command and not to this function.
    chngdetailmat_apply(main);
    EXPECT_EQ(runs()[0].code, 12.0);
    EXPECT_EQ(undo_list().position, position);
    const auto painted = plancheck::plan_pixels();
    redraw_view(1, 1);
    EXPECT_EQ(plancheck::differing(painted, plancheck::plan_pixels()), 0u);
}

// The runs carry the codes 7, 8 and 9. After the middle one goes, code 9 moves from index 1 + 1 to
// index 1, so any index held across an erase is stale.
TEST_F(DetailModes, EraseDetailRenumbers)
{
    store_hip("HIP", O, O);
    for (int i = 0; i < 3; ++i)
        append_detail_run(at(O, O + 30 + i), at(O + 20, O + 30 + i), 7 + i);
    set_current_detail(1);
    msgbox_script::expect(IDOK, "About to Erase Detail: 1");
    begin(ERASEDETAIL_COMMAND);
    EXPECT_EQ(current_mode(), 0);
    const std::vector<Run> r = runs();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].code, 7.0);
    EXPECT_EQ(r[1].code, 9.0);
    // Nothing is current after an erase, which is why the next start of the command asks for a
    // pick on the plan.
    EXPECT_EQ(current_detail(), -1);
    EXPECT_EQ(last_undo(), "Erase Detail...");
    expect_fresh_plan();

    // Chosen on the plan, cancelled at the question: nothing changes.
    begin(ERASEDETAIL_COMMAND);
    ASSERT_EQ(current_mode(), ERASEDETAIL_MODE);
    EXPECT_EQ(prompt_text(), "SELECT DETAIL (F2 to walk through list)");
    msgbox_script::expect(IDCANCEL, "About to Erase Detail: 1");
    // The run stored at O + 32 is the one with code 9; its question names it as 1, its index after
    // the renumbering.
    click_at(main, at(O + 10, O + 32).x, at(O + 10, O + 32).y);
    EXPECT_EQ(current_mode(), 0);
    EXPECT_EQ(runs().size(), 2u);
}

// Covers the erase command on a single section, the refusal for the root, and the repair of the
// links between connected sections.
TEST_F(DetailModes, EraseSectionsOneOfTwoHipsAndTheMiddleOfAChain)
{
    store_hip("A", O, O);
    const int b = store_hip("B", O + 50, O);
    EXPECT_NEAR(planes_area(), 1788.85, 0.01);
    start_sec(0, b);
    msgbox_script::expect(IDOK, "About to Erase Roof Section: B (including all internal sections)");
    // Command 4000 is Erase Current Section. It acts on whatever section is current, hence the
    // start_sec before it.
    begin(4000);
    EXPECT_NEAR(planes_area(), 894.43, 0.005);
    EXPECT_EQ(sec_list().size(), 2u);
    // The root stands first in the list and becomes current when the current section is erased.
    EXPECT_EQ(current_section(), sec_list()[0].get());
    EXPECT_EQ(last_undo(), "Erase Current Section...");
    expect_fresh_plan();

    // The root is never erased.
    msgbox_script::expect(IDOK, "WARNING: cannot delete the main section");
    erase_section(nullptr, "PROJECT", 1);
    EXPECT_EQ(sec_list().size(), 2u);

    // A chain of three: the middle's erasure links the outer two and takes
    // its cutout.
    const int c1 = store_hip("C1", O, O + 50), c2 = store_hip("C2", O + 50, O + 50),
              c3 = store_hip("C3", O + 100, O + 50);
    store_connect_sections(c1, c2);
    store_connect_sections(c2, c3);
    start_sec(0, c2);
    store_cutout("CUT", "C2", O + 60, O + 55);
    start_sec(0, c2);
    // The direct call asks no question, so no box is queued for it, unlike the command.
    erase_section(nullptr, "C2", 1);
    SECT_REC r1{}, r3{};
    bool cut_left = false;
    for (auto& n : sec_list()) {
        if (std::strcmp(n->rec.name, "C1") == 0)
            r1 = n->rec;
        if (std::strcmp(n->rec.name, "C3") == 0)
            r3 = n->rec;
        cut_left |= std::strcmp(n->rec.name, "CUT") == 0;
    }
    EXPECT_FALSE(cut_left);
    // The links hold section numbers, not positions in sec_list(), so they stay valid when an
    // entry is taken out of the list.
    EXPECT_EQ(r1.next_connected, r3.number);
    EXPECT_EQ(r3.prev_connected, r1.number);
}

// LB_GETSEL gives a positive value for a selected row, 0 for an unselected one and -1 for a bad
// index; the comparison with 0 counts the last as not ticked.
bool list_ticked(test::DialogModal& d, int index)
{
    return SendMessageA(d.item(100), LB_GETSEL, static_cast<WPARAM>(index), 0) > 0;
}

// A and its cutout A1 are both ticked at the end. Erasing A already takes its internal sections,
// so the code must cope with A1 being gone when its own turn comes.
TEST_F(DetailModes, EraseMultipleSectionsAndTheirCutoutsOnce)
{
    const int a = store_hip("A", O, O);
    store_hip("B", O + 50, O);
    start_sec(0, a);
    store_cutout("A1", "A", O + 10, O + 5);
    start_sec(0, 0);
    project_changed();

    // Nothing ticked: nothing asked, nothing erased.
    drv.expect_dialog("EraseMSDlg", [](test::DialogModal& d) {
        // The root is left out of the list, so it has three rows for four sections.
        EXPECT_EQ(d.items(100), (std::vector<std::string>{"A", "B", "A1"}));
        d.ok();
    });
    begin(ERASEMULTIPLE_COMMAND);
    EXPECT_EQ(current_mode(), 0);
    EXPECT_EQ(sec_list().size(), 4u);

    // "&Specify...", two sections clicked on the plan, a right click: the
    // dialog comes back with both ticked; then A and its cutout erased.
    drv.expect_dialog("EraseMSDlg", [](test::DialogModal& d) { d.click(110); });
    begin(ERASEMULTIPLE_COMMAND);
    ASSERT_EQ(current_mode(), ERASEMULTIPLE_MODE);
    EXPECT_EQ(prompt_text(), "SELECT/DESELECT ROOF SECTIONS     T (Toggle Foreground Roof Section)");
    EXPECT_EQ(multisel_mode(), 1);
    // Inside A but clear of the cutout, so that A and not A1 is picked.
    click_at(main, at(O + 30, O + 15).x, at(O + 30, O + 15).y);
    click_at(main, at(O + 70, O + 10).x, at(O + 70, O + 10).y);
    EXPECT_EQ(multisel().count, 2);
    std::vector<bool> ticks;
    // Queued before the right click below, since that click reopens the dialog.
    drv.expect_dialog("EraseMSDlg", [&](test::DialogModal& d) {
        for (int i = 0; i < 3; ++i)
            ticks.push_back(list_ticked(d, i));
        SendMessageA(d.item(100), LB_SETSEL, FALSE, 1);  // B back out
        SendMessageA(d.item(100), LB_SETSEL, TRUE, 2);   // A1 with A
        d.ok();
    });
    msgbox_script::expect(IDOK, "WARNING: About to erase all selected roof sections (including all internal sections).");
    right_click_at(main, at(O + 70, O + 30).x, at(O + 70, O + 30).y);
    EXPECT_EQ(ticks, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(current_mode(), 0);
    EXPECT_EQ(multisel_mode(), 0);
    // The root and B are left.
    ASSERT_EQ(sec_list().size(), 2u);
    EXPECT_STREQ(sec_list()[1]->rec.name, "B");
    EXPECT_EQ(last_undo(), "Erase Multiple Sections...");
    expect_fresh_plan();
}

// Save, a mode's edit, Undo, save: every store file as the first save
// wrote it.
TEST_F(DetailModes, UndoAfterEachModeGivesTheSavedFilesBack)
{
    store_hip("HIP", O, O);
    store_hip("LOW", O, O + 50, false);
    start_sec(0, 1);
    append_detail_run(at(O, O + 30), at(O + 20, O + 30), 7);
    append_detail_run(at(O, O + 33), at(O + 20, O + 33), -23);
    project_checkpoint(-1);
    // Saves with command 1100, then reads the section list, the info file and the shape files as
    // raw bytes together with their names.
    auto save_and_read = [&] {
        SendMessageA(main, WM_COMMAND, 1100, 0);
        drv.pump();
        std::vector<std::pair<std::string, std::string>> files;
        for (const std::string& name : list_dir_files(project_dir_path())) {
            const bool store = name == "FILE00.SEC" || name == "SECINFO.VNI" ||
                               (name.rfind("SECT", 0) == 0 && name.size() > 4 &&
                                name.substr(name.size() - 4) == ".SHP");
            if (!store)
                continue;
            std::ifstream in(project_dir_path() + "/" + name, std::ios::binary);
            files.emplace_back(name, std::string(std::istreambuf_iterator<char>(in), {}));
            // An empty file would match another empty one and make the comparison pass for
            // nothing.
            EXPECT_FALSE(files.back().second.empty()) << name;
        }
        // Directory order is not fixed, while the vectors are compared element by element.
        std::sort(files.begin(), files.end());
        return files;
    };
    const auto first = save_and_read();
    // Section list, info file and one shape file for each of the two hips.
    ASSERT_GE(first.size(), 4u);
    // Undoes exactly one entry, so an edit that makes more must have the others undone before this
    // is called.
    auto undo_and_compare = [&](const char* what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(current_mode(), 0);
        undo_fn(main);
        drv.pump();
        EXPECT_TRUE(save_and_read() == first);
    };
    start_sec(0, 1);
    answer_getmat("9 Valley pan", true);
    begin(ADDDETAIL_COMMAND);
    click_at(main, at(O + 20, O).x, at(O + 20, O).y);
    right_click_at(main, at(O + 20, O - 5).x, at(O + 20, O - 5).y);
    undo_and_compare("Add Detail");

    start_sec(0, 2);
    begin(ADDLOW_COMMAND);
    click_at(main, at(O, O + 50).x, at(O, O + 50).y);
    key('X');
    click_at(main, at(O + 40, O + 70).x, at(O + 40, O + 70).y);
    undo_and_compare("Add Low Area");

    start_sec(0, 1);
    set_current_detail(0);
    msgbox_script::expect(IDOK, "About to Erase Detail: 0");
    begin(ERASEDETAIL_COMMAND);
    undo_and_compare("Erase Detail");

    start_sec(0, 1);
    set_current_detail(0);
    begin(MOVEDETAIL_COMMAND);
    click_at(main, at(O + 5, O + 40).x, at(O + 5, O + 40).y);
    undo_and_compare("Move Detail");

    start_sec(0, 1);
    set_current_detail(1);
    begin(COPYDETAIL_COMMAND);
    click_at(main, at(O + 5, O + 40).x, at(O + 5, O + 40).y);
    EXPECT_EQ(undo_count() >= 2, true);
    undo_fn(main);  // the placement; then the copy itself
    undo_and_compare("Copy Detail");

    start_sec(0, 1);
    set_current_detail(1);
    answer_getmat("7 Ridge cap", true);
    begin(CHNGDETAILMAT_COMMAND);
    undo_and_compare("Change Detail Material");

    start_sec(0, 1);
    // The start of the question is enough here; the full text also names the section.
    msgbox_script::expect(IDOK, "About to Erase Roof Section");
    begin(4000);
    undo_and_compare("Erase Current Section");

    drv.expect_dialog("EraseMSDlg", [](test::DialogModal& d) {
        // Button 103 ticks the whole list: only the root is left afterwards.
        d.click(103);
        d.click(IDOK);
    });
    msgbox_script::expect(IDOK, "WARNING: About to erase all selected roof sections");
    begin(ERASEMULTIPLE_COMMAND);
    EXPECT_EQ(sec_list().size(), 1u);
    undo_and_compare("Erase Multiple Sections");
}

// A new shape file keeps the plan view's window as its view corners.
TEST_F(DetailModes, NewShapeFilesHoldThePlanWindow)
{
    store_hip("HIP", O, O);
    SendMessageA(main, WM_COMMAND, 1100, 0);
    drv.pump();
    const WORLD_WINDOW w = planview_window();
    // Little-endian doubles: the larger x and y at byte 4, the smaller x and y at byte 24.
    const std::string out = python_output(R"PY(
import struct, sys
data = open(sys.argv[1], 'rb').read()
print('%.4f %.4f %.4f %.4f' % (struct.unpack_from('<dd', data, 4) + struct.unpack_from('<dd', data, 24)))
)PY",
                                          {project_dir_path() + "/SECT01.SHP"});
    char expected[128];
    std::snprintf(expected, sizeof expected, "%.4f %.4f %.4f %.4f\n", w.xmax, w.ymax, w.xmin, w.ymin);
    EXPECT_EQ(out, expected);
    // Rules out a match between a window and a file that both hold only zeros.
    EXPECT_GT(w.xmax, 0.0);
}

}  // namespace
