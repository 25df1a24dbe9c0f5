// Add Roof Section driven through the whole shell: a roof drawn by clicks
// and by typed distances, closing, arcs, abandoning, the view following the
// points, the section limit, cutout details and Elevation Adjust.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "app/sections/addroof.h"
#include "app/sections/elevation.h"
#include "app/sections/hiproof.h"
#include "app/shell/digitizer.h"
#include "app/shell/mainwnd.h"
#include "planview/modes/inputpnt.h"
#include "planview/bars/prompt.h"
#include "estimating/planeresults.h"
#include "estimating/sectlist.h"
#include "geometry/plan_scale.h"
#include "model/points.h"
#include "model/projset.h"
#include "model/secinfo.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/undo.h"
#include "platform/gdi.h"
#include "platform/msgbox.h"
#include "tests/app/addroof_script.h"
#include "tests/app/shell_fixture.h"
#include "app/viewing/worldmap.h"
#include "tests/support/message_boxes.h"
#include "tests/support/plan_check.h"
#include "tests/geometry/store_roof.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace addroof_script;

constexpr double SLOPE6 = 26.565051177077990;  // atan(6 / 12) in degrees

class AddRoof : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        test::pass_missing_file_boxes();
        start();
        open_new_project(dir_.path().string() + "/");
        // About 0.1 ft a pixel around the middle of the drawing area.
        PNT2D c = prepare_drawing();
        u_ = world_units_per_foot();
        cx_ = c.x;
        cy_ = c.y;
    }
    void TearDown() override
    {
        test::fail_unexpected_boxes();
        ShellTest::TearDown();
    }

    void start_addroof(char type = '0', double slope = 6.0)
    {
        answer_addroof(drv, type, slope);
        SendMessageA(main, WM_COMMAND, ADDROOF_COMMAND, 0);
        ASSERT_EQ(current_mode(), ADDROOF_MODE);
        ASSERT_NE(addroof_state(), nullptr);
    }
    int sections() const { return static_cast<int>(sec_list().size()) - 1; }

    // The plan view's back buffer.
    static std::vector<COLORREF> plan_pixels()
    {
        HBITMAP plan = shell_state().backbuffer;
        BITMAP info{};
        GetObjectA(plan, sizeof info, &info);
        HDC mem = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(mem, plan);
        std::vector<COLORREF> px;
        px.reserve(static_cast<std::size_t>(info.bmWidth * info.bmHeight));
        for (int y = 0; y < info.bmHeight; ++y)
            for (int x = 0; x < info.bmWidth; ++x)
                px.push_back(GetPixel(mem, x, y));
        SelectObject(mem, old);
        DeleteDC(mem);
        return px;
    }
    // After an abandon: nothing stored, no undo entry, the plan as a fresh
    // full redraw draws it.
    void expect_clean_abandon(int sections_before, int undo_before)
    {
        EXPECT_EQ(current_mode(), 0);
        EXPECT_EQ(addroof_state(), nullptr);
        EXPECT_EQ(sections(), sections_before);
        EXPECT_EQ(undo_count(), undo_before);
        std::vector<COLORREF> after = plan_pixels();
        redraw_view(1, 1);
        EXPECT_TRUE(after == plan_pixels());
    }

    TempDir dir_;
    double u_ = 0, cx_ = 0, cy_ = 0;
};

void expect_same_points(const std::vector<POINT_REC>& a, const std::vector<POINT_REC>& b, const char* what)
{
    ASSERT_EQ(a.size(), b.size()) << what;
    for (std::size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(std::string(what) + " point " + std::to_string(i));
        EXPECT_EQ(a[i].id, b[i].id);
        EXPECT_DOUBLE_EQ(a[i].x, b[i].x);
        EXPECT_DOUBLE_EQ(a[i].y, b[i].y);
        EXPECT_DOUBLE_EQ(a[i].z, b[i].z);
        EXPECT_NEAR(a[i].angle, b[i].angle, 1e-9);
        EXPECT_EQ(a[i].panel_offset, b[i].panel_offset);
        EXPECT_EQ(a[i].tile_offset, b[i].tile_offset);
        EXPECT_EQ(a[i].partial_panel, b[i].partial_panel);
        EXPECT_EQ(a[i].next_id, b[i].next_id);
        EXPECT_EQ(a[i].prev_id, b[i].prev_id);
    }
}

// The section as the storage API writes it: outline and low area of the
// four corners at 6 in 12, the closer, the slope in its defaults.
int store_rectangle(const char* name, const PNT2D& f, double u)
{
    const int number = store_rectangle_section(name, f, u);
    project_changed();
    return number;
}

int section_number(const char* name)
{
    for (auto& n : sec_list())
        if (std::strncmp(n->rec.name, name, std::strlen(name)) == 0 && n->rec.name[std::strlen(name)] == 0)
            return n->rec.number;
    return -1;
}

std::vector<std::vector<double>> planes_of(int number, double& area)
{
    metaldata_to_view3d(0);
    std::vector<std::vector<double>> out;
    area = 0;
    V3D_SECTLIST* node = find_coverage_node(number);
    if (!node)
        return out;
    for (const V3D_POLYLIST& p : node->planes) {
        area += plane_area(&p);
        std::vector<double> v;
        for (const V3D_POINT& q : p.polygon->vertices)
            v.insert(v.end(), {q.x, q.y, q.z, q.w});
        out.push_back(v);
    }
    return out;
}

std::vector<std::string> close_labels;
void record_close(test::Driver& drv, int answer_index)
{
    drv.expect_dialog("CmdlineDlg", [answer_index](test::DialogModal& d) {
        close_labels.clear();
        for (int id = 100; id < 105; ++id)
            if (d.exists(id))
                close_labels.push_back(d.text(id));
        if (answer_index < 0)
            d.cancel();
        else
            d.click(100 + answer_index);
    });
}

TEST_F(AddRoof, RectangleByClicksAndByTypingEqualsTheStoredOne)
{
    // By clicks.
    int undo_before = undo_count();
    start_addroof();
    EXPECT_EQ(prompt_text(), "ENTER SECTION START POINT    A (Adjust)");
    PNT2D f = rectangle_by_clicks(main, drv, cx_ + 10 * u_, cy_ - 5 * u_);
    ASSERT_EQ(current_mode(), 0);
    ASSERT_EQ(sections(), 1);
    int clicked = sec_list().back()->rec.number;
    ASSERT_EQ(undo_count(), undo_before + 1);
    EXPECT_EQ(undo_label(undo_index()), "Add Roof Section...");

    // The same typed after the first click, under another name.
    std::snprintf(sec_list().back()->rec.name, 21, "%s", "CLICKED");
    start_addroof();
    PNT2D g = rectangle_by_typing(main, drv, cx_ + 10 * u_, cy_ - 5 * u_);
    ASSERT_EQ(current_mode(), 0);
    ASSERT_EQ(sections(), 2);
    EXPECT_DOUBLE_EQ(g.x, f.x);
    EXPECT_DOUBLE_EQ(g.y, f.y);
    int typed = sec_list().back()->rec.number;

    int stored = store_rectangle("STORED", f, u_);
    for (int other : {typed, stored}) {
        SECT_REC a, b;
        s_get_rec(clicked, a);
        s_get_rec(other, b);
        EXPECT_EQ(a.kind, b.kind);
        EXPECT_EQ(a.flags, b.flags);
        EXPECT_EQ(a.first_child, b.first_child);
        EXPECT_EQ(a.prev_connected, b.prev_connected);
        EXPECT_EQ(a.next_connected, b.next_connected);
        EXPECT_DOUBLE_EQ(a.xmin, b.xmin);
        EXPECT_DOUBLE_EQ(a.ymin, b.ymin);
        EXPECT_DOUBLE_EQ(a.xmax, b.xmax);
        EXPECT_DOUBLE_EQ(a.ymax, b.ymax);
        INF_REC ia, ib;
        i_get_rec(a.info_index, ia);
        i_get_rec(b.info_index, ib);
        EXPECT_EQ(ia.outline_slope, 6.0);
        EXPECT_EQ(ib.outline_slope, 6.0);
        expect_same_points(list_of(clicked, PL_OUTLINE), list_of(other, PL_OUTLINE), "outline");
        expect_same_points(list_of(clicked, PL_LOWAREA), list_of(other, PL_LOWAREA), "low area");
        expect_same_points(list_of(clicked, PL_DETAILS), list_of(other, PL_DETAILS), "details");
    }
    std::vector<POINT_REC> low = list_of(clicked, PL_LOWAREA);
    ASSERT_EQ(low.size(), 5u);
    EXPECT_NEAR(low[0].angle, 26.565, 0.0005);
    EXPECT_EQ(low[0].partial_panel, 1);
    EXPECT_TRUE(is_separator(low[4]));

    // The planes rebuilt from each are the same: four planes, 894.43 sq ft.
    double area_clicked = 0, area_typed = 0, area_stored = 0;
    auto pc = planes_of(clicked, area_clicked);
    auto pt = planes_of(typed, area_typed);
    auto ps = planes_of(stored, area_stored);
    EXPECT_EQ(pc.size(), 4u);
    EXPECT_NEAR(area_clicked, 894.43, 0.005);
    EXPECT_EQ(pc, pt);
    EXPECT_EQ(pc, ps);
}

std::vector<std::uint32_t> map_pixels() { return plancheck::backbuffer_pixels(HDC_WORLDMAP); }

TEST_F(AddRoof, TheWorldMapShowsTheNewSection)
{
    ASSERT_NE(worldmap_window(), nullptr);
    drv.pump();
    const std::vector<std::uint32_t> before = map_pixels();
    ASSERT_FALSE(before.empty());
    start_addroof();
    rectangle_by_clicks(main, drv, cx_ + 10 * u_, cy_ - 5 * u_);
    ASSERT_EQ(sections(), 1);
    drv.pump();
    const std::vector<std::uint32_t> after = map_pixels();
    EXPECT_NE(after, before);
    // What a fresh drawing of the map shows.
    worldmap_forget_picture();
    worldmap_draw();
    EXPECT_EQ(after, map_pixels());
}

TEST_F(AddRoof, TypedPointsFollowTheirCodes)
{
    double saved = world_units_per_foot();
    set_world_units_per_foot(100.0);
    const PNT2D last{5000, 5000, 0};
    const PNT2D left_of{5500, 5300, 0};  // the floating point lies left and below
    struct Case {
        int code;
        double v1, v2;
        int horizvert;
        double x, y;
    } cases[] = {
        {'R', 10, 0, 0, 4000, 5000},
        {'L', 10, 0, 0, 6000, 5000},
        {'U', 10, 0, 0, 5000, 4000},
        {'D', 10, 0, 0, 5000, 6000},
        {'W', 13, 5, 0, 5000, 3800},   // 13 ft on a 5 in 12 slope runs 12 ft
        {'Z', 13, 5, 0, 6200, 5000},
        {'Y', 13, -4, 0, 3700, 5000},  // a negative slope is flat
        {'H', 10, 0, 0, 4000, 5000},
        {'H', -10, 0, 0, 6000, 5000},
        {'H', 10, 0, 1, 6000, 5000},   // towards the cursor's side
        {'H', -10, 0, 1, 6000, 5000},  // whatever the sign
        {'V', 10, 0, 0, 5000, 4000},
        {'V', -10, 0, 1, 5000, 6000},
        {'S', 2, 3, 0, 5200, 5300},
        {'C', 2, 3, 0, 5200, 5300},
        {'A', 10, 90, 0, 5000, 4000},
    };
    for (const Case& c : cases) {
        program_settings().horizvert_input = c.horizvert;
        PNT2D p;
        ASSERT_EQ(typed_outline_point(c.code, last, left_of, c.v1, c.v2, p), 1);
        EXPECT_NEAR(p.x, c.x, 1e-6) << static_cast<char>(c.code) << " " << c.v1;
        EXPECT_NEAR(p.y, c.y, 1e-6) << static_cast<char>(c.code) << " " << c.v1;
    }
    PNT2D p;
    EXPECT_EQ(typed_outline_point('Q', last, left_of, 1, 1, p), 0);
    set_world_units_per_foot(saved);
}

TEST_F(AddRoof, TypedPointBelowZeroIsRefusedAndTheBandStays)
{
    start_addroof();
    PNT2D f = first_corner(main, cx_, cy_);
    ADDROOF_STATE* s = addroof_state();
    ASSERT_EQ(s->count, 1);
    s->points[1] = PNT2D{f.x - 3 * u_, f.y, 0};
    msgbox_script::expect(IDOK, "Negative point not accepted.");
    answer_value(drv, "100000");
    SendMessageA(main, WM_KEYDOWN, 'R', 0);
    ASSERT_EQ(addroof_state(), s);
    EXPECT_EQ(s->count, 1);
    EXPECT_EQ(s->step, 2);
    EXPECT_EQ(prompt_text(), addroof_step2_prompt('0', 1));
    EXPECT_EQ(msgbox_script::pending(), 0u);

    // Add Low Area's twin refuses it the same way.
    ADDLOW_STATE low;
    low.step = 1;
    low.count = 1;
    low.points[0] = PNT2D{100, 100, 0};
    low.points[1] = PNT2D{150, 100, 0};
    msgbox_script::expect(IDOK, "Negative point not accepted.");
    addlow_typedpnt(main, 'R', low, 2.0 * 100.0 / u_ + 1, 0);  // beyond x = 0
    EXPECT_EQ(low.count, 1);
    EXPECT_EQ(low.step, 1);
    addlow_typedpnt(main, 'L', low, 2, 0);
    EXPECT_EQ(low.count, 2);
    EXPECT_DOUBLE_EQ(low.points[1].x, 100 + 2 * u_);
    EXPECT_EQ(msgbox_script::pending(), 0u);

    // Esc on the next question abandons.
    int undo_before = undo_count();
    drv.expect_dialog("CmdlineDlg", [](test::DialogModal& d) { d.cancel(); });
    SendMessageA(main, WM_KEYDOWN, 'U', 0);
    expect_clean_abandon(0, undo_before);
}

// Points of an outline entered straight into the running mode.
void enter_points(const std::vector<PNT2D>& pts)
{
    ADDROOF_STATE* s = addroof_state();
    ASSERT_NE(s, nullptr);
    for (std::size_t i = 0; i < pts.size(); ++i)
        s->points[i] = pts[i];
    s->count = static_cast<int>(pts.size());
    s->points[pts.size()] = pts.back();
    s->step = 2;
}

TEST_F(AddRoof, ClosingOffersWhatTheOutlineAllows)
{
    double u = u_;
    int undo_before = undo_count();
    // Two points of a regular roof: only the mansard, whose dialog is
    // cancelled here.
    start_addroof();
    first_corner(main, cx_, cy_);
    click_at(main, addroof_state()->points[0].x - 10 * u, addroof_state()->points[0].y);
    record_close(drv, 0);
    drv.expect_dialog("MansardDlg", [](test::DialogModal& d) { d.cancel(); });
    SendMessageA(main, WM_RBUTTONDOWN, 0, pixel_of(cx_, cy_));
    EXPECT_EQ(close_labels, (std::vector<std::string>{"&Mansard"}));
    expect_clean_abandon(0, undo_before);

    // An L: the right angle is offered, and the mansard.
    start_addroof();
    PNT2D a{cx_, cy_, 0};
    enter_points({a, {a.x - 20 * u, a.y, 0}, {a.x - 20 * u, a.y + 10 * u, 0}});
    record_close(drv, -1);  // Esc abandons
    SendMessageA(main, WM_KEYDOWN, 'Q', 0);
    EXPECT_EQ(close_labels,
              (std::vector<std::string>{"&Sloped", "&Horizontal", "&Vertical", "&Right Angle", "&Mansard"}));
    expect_clean_abandon(0, undo_before);

    // 251 points of a staircase: no mansard.
    start_addroof();
    std::vector<PNT2D> stairs;
    for (int i = 0; stairs.size() < 251; ++i) {
        stairs.push_back({a.x - i * 0.2 * u, a.y + i * 0.2 * u, 0});
        stairs.push_back({a.x - (i + 1) * 0.2 * u, a.y + i * 0.2 * u, 0});
    }
    stairs.resize(251);
    enter_points(stairs);
    record_close(drv, -1);
    SendMessageA(main, WM_KEYDOWN, 'Q', 0);
    ASSERT_GE(close_labels.size(), 3u);
    EXPECT_EQ(close_labels[0], "&Sloped");
    EXPECT_EQ(std::count(close_labels.begin(), close_labels.end(), std::string("&Mansard")), 0);
    expect_clean_abandon(0, undo_before);

    // Horizontal closing of a triangle moves its first point.
    start_addroof();
    PNT2D b{a.x, a.y - 3 * u, 0};
    enter_points({b, {a.x - 20 * u, a.y, 0}, {a.x - 10 * u, a.y + 10 * u, 0}});
    record_close(drv, 1);
    SendMessageA(main, WM_KEYDOWN, 'Q', 0);
    ASSERT_EQ(sections(), 1);
    std::vector<POINT_REC> out = list_of(sec_list().back()->rec.number, PL_OUTLINE);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_DOUBLE_EQ(out[0].x, b.x);
    EXPECT_DOUBLE_EQ(out[0].y, a.y + 10 * u);
    EXPECT_EQ(undo_count(), undo_before + 1);

    // Vertical moves its x instead; a right-angle preset that cannot be
    // honoured (parallel ends) closes sloped without asking.
    std::snprintf(sec_list().back()->rec.name, 21, "%s", "FIRST");
    start_addroof();
    enter_points({{a.x, a.y + 30 * u, 0}, {a.x - 20 * u, a.y + 30 * u, 0}, {a.x - 20 * u, a.y + 40 * u, 0},
                  {a.x, a.y + 40 * u, 0}});
    addroof_state()->close_code = 4;
    SendMessageA(main, WM_RBUTTONDOWN, 0, pixel_of(cx_, cy_));
    ASSERT_EQ(sections(), 2);
    out = list_of(sec_list().back()->rec.number, PL_OUTLINE);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_DOUBLE_EQ(out[0].y, a.y + 30 * u);
    std::snprintf(sec_list().back()->rec.name, 21, "%s", "SECOND");
    start_addroof();
    enter_points({{a.x + 5 * u, a.y, 0}, {a.x + 20 * u, a.y, 0}, {a.x + 10 * u, a.y + 10 * u, 0}});
    record_close(drv, 2);
    SendMessageA(main, WM_KEYDOWN, 'Q', 0);
    ASSERT_EQ(sections(), 3);
    out = list_of(sec_list().back()->rec.number, PL_OUTLINE);
    EXPECT_DOUBLE_EQ(out[0].x, a.x + 10 * u);
    EXPECT_DOUBLE_EQ(out[0].y, a.y);
}

TEST_F(AddRoof, HalfCircleArcBecomesItsChordPoints)
{
    start_addroof();
    PNT2D f = first_corner(main, cx_, cy_);
    // A Shift-click fixes the arc end 20 ft to the right; H makes a half
    // circle; the dialog asks 2 ft segments.
    click_at(main, f.x - 20 * u_, f.y, true);
    ADDROOF_STATE* s = addroof_state();
    ASSERT_EQ(s->step, 6);
    ASSERT_EQ(s->count, 2);
    drv.expect_dialog("AddArcDlg", [](test::DialogModal& d) {
        d.select(100, 0);
        d.set_text(101, "2");
        d.ok();
    });
    move_to(main, f.x - 10 * u_, f.y - 5 * u_);
    SendMessageA(main, WM_KEYDOWN, 'H', 0);
    ASSERT_EQ(s->step, 2);
    ASSERT_EQ(s->count, 17);  // the start, 15 inner points, the end
    PNT2D centre{f.x - 10 * u_, f.y, 0};
    for (int i = 1; i < 16; ++i) {
        EXPECT_NEAR(pnt_distance(s->points[static_cast<std::size_t>(i)], centre), 10 * u_, 0.01) << i;
        EXPECT_LT(s->points[static_cast<std::size_t>(i)].y, f.y) << i;  // the cursor's side
    }
    EXPECT_DOUBLE_EQ(s->points[16].x, f.x - 20 * u_);
    EXPECT_EQ(program_settings().addarc_knownumsegments, 0);
    EXPECT_EQ(program_settings().addarc_numberorlength, 2.0);

    // By number: 4.7 gives 4 segments.
    PNT2D e = s->points[16];
    click_at(main, e.x, e.y + 20 * u_, true);
    drv.expect_dialog("AddArcDlg", [](test::DialogModal& d) {
        d.select(100, 1);
        d.set_text(101, "4.7");
        d.ok();
    });
    move_to(main, e.x - 5 * u_, e.y + 10 * u_);
    SendMessageA(main, WM_KEYDOWN, 'H', 0);
    EXPECT_EQ(s->count, 17 + 4);

    // Cancel drops the arc end: entry goes on from the arc's start.
    PNT2D last = s->points[static_cast<std::size_t>(s->count - 1)];
    click_at(main, last.x + 20 * u_, last.y, true);
    drv.expect_dialog("AddArcDlg", [](test::DialogModal& d) { d.cancel(); });
    SendMessageA(main, WM_KEYDOWN, 'H', 0);
    EXPECT_EQ(s->count, 21);
    EXPECT_EQ(s->step, 2);
    EXPECT_DOUBLE_EQ(s->points[20].x, last.x);
    record_close(drv, -1);
    SendMessageA(main, WM_KEYDOWN, VK_ESCAPE, 0);  // Esc: a right click, then Esc in "CLOSE:"
    drv.pump();
    EXPECT_EQ(current_mode(), 0);
}

TEST_F(AddRoof, TypedArcEndAndTypedRise)
{
    start_addroof();
    PNT2D f = first_corner(main, cx_, cy_);
    ADDROOF_STATE* s = addroof_state();
    SendMessageA(main, WM_KEYDOWN, 'C', 0);
    ASSERT_EQ(s->step, 7);
    EXPECT_EQ(prompt_text(), "ENTER ARC END    A (Adjust)");
    // The arc end typed 20 ft towards the cursor (right), no edge drawn yet.
    move_to(main, f.x - 3 * u_, f.y);
    drv.expect_dialog("CmdlineDlg", [](test::DialogModal& d) {
        d.set_text(100, "20");
        d.set_text(101, "0");
        d.ok();
    });
    SendMessageA(main, WM_KEYDOWN, 'A', 0);
    ASSERT_EQ(s->step, 6);
    ASSERT_EQ(s->count, 2);
    EXPECT_DOUBLE_EQ(s->points[1].x, f.x - 20 * u_);
    // A typed rise of 10 ft (its sign picks the side), then two segments.
    drv.expect_dialog("CmdlineDlg", [](test::DialogModal& d) {
        d.set_text(100, "-10");
        d.ok();
    });
    drv.expect_dialog("AddArcDlg", [](test::DialogModal& d) {
        d.select(100, 1);
        d.set_text(101, "2");
        d.ok();
    });
    SendMessageA(main, WM_KEYDOWN, 'A', 0);
    ASSERT_EQ(s->step, 2);
    ASSERT_EQ(s->count, 3);  // start, one inner point, end
    EXPECT_NEAR(s->points[1].x, f.x - 10 * u_, 0.05);
    EXPECT_NEAR(std::fabs(s->points[1].y - f.y), 10 * u_, 0.05);
    EXPECT_EQ(prompt_text(), addroof_step2_prompt('0', 3));
    record_close(drv, -1);
    right_click_at(main, f.x, f.y);
    EXPECT_EQ(current_mode(), 0);
}

TEST_F(AddRoof, AbandonsLeaveNothingBehind)
{
    int undo_before = undo_count();
    // A right click with one point.
    start_addroof();
    PNT2D f = first_corner(main, cx_, cy_);
    SendMessageA(main, WM_MOUSEMOVE, 0, pixel_of(f.x - 7 * u_, f.y + 3 * u_));
    right_click_at(main, f.x - 7 * u_, f.y + 3 * u_);
    expect_clean_abandon(0, undo_before);
    // Esc in "CLOSE:".
    start_addroof();
    f = first_corner(main, cx_, cy_);
    click_at(main, f.x - 10 * u_, f.y);
    click_at(main, f.x - 10 * u_, f.y + 10 * u_);
    record_close(drv, -1);
    right_click_at(main, f.x, f.y + 10 * u_);
    expect_clean_abandon(0, undo_before);
    // A right click before any point ends the mode without a redraw.
    start_addroof();
    right_click_at(main, cx_, cy_);
    EXPECT_EQ(current_mode(), 0);
    EXPECT_EQ(undo_count(), undo_before);
}

TEST_F(AddRoof, TypedPointFarOutsideGrowsTheView)
{
    start_addroof();
    PNT2D f = first_corner(main, cx_, cy_);
    WORLD_WINDOW before = planview_window();
    // 50 ft beyond the right edge (world x grows to the left).
    double right = (f.x - before.xmin) / u_ + 50;
    answer_value(drv, std::to_string(right));
    SendMessageA(main, WM_KEYDOWN, 'R', 0);
    ADDROOF_STATE* s = addroof_state();
    ASSERT_EQ(s->count, 2);
    PNT2D p = s->points[1];
    const WORLD_WINDOW& w = planview_window();
    EXPECT_LE(w.xmin, p.x - 3.2 * u_ + 0.5);
    EXPECT_LE(w.ymin, std::min(f.y, p.y) - 3.2 * u_ + 0.5);
    EXPECT_GE(w.xmax, std::max(before.xmax, f.x + 3.2 * u_));
    EXPECT_GE(w.ymax, before.ymax);
    const PIXEL_AREA& a = view_window().area;
    double aspect = static_cast<double>(a.right - a.left) / (a.bottom - a.top);
    EXPECT_NEAR((w.xmax - w.xmin) / (w.ymax - w.ymin), aspect, 0.02);
    POINT c{};
    GetCursorPos(&c);
    ScreenToClient(main, &c);
    std::int32_t sx = 0, sy = 0;
    worldtoscreen(p.x, p.y, sx, sy);
    EXPECT_NEAR(c.x, sx, 1);
    EXPECT_NEAR(c.y, sy, 1);
    // A point in view changes nothing.
    WORLD_WINDOW grown = w;
    EXPECT_EQ(addroof_keepvisible(main, *s), 0);
    EXPECT_EQ(planview_window().xmin, grown.xmin);
    record_close(drv, -1);
    SendMessageA(main, WM_RBUTTONDOWN, 0, pixel_of(p.x, p.y));
    EXPECT_EQ(current_mode(), 0);
}

TEST_F(AddRoof, ThousandSectionsStopTheModeBeforeAnyPoint)
{
    while (sec_list().size() < 1000) {
        auto node = std::make_unique<SECT_NODE>();
        node->rec.number = static_cast<std::int16_t>(sec_list().size());
        node->rec.flags = SECT_FLAG_DELETED;
        sec_list().push_back(std::move(node));
    }
    msgbox_script::expect(IDOK, "Maximum Number of Sections reached.");
    SendMessageA(main, WM_COMMAND, ADDROOF_COMMAND, 0);
    EXPECT_EQ(current_mode(), 0);
    EXPECT_EQ(addroof_state(), nullptr);
    EXPECT_EQ(msgbox_script::pending(), 0u);
    sec_list().resize(1);
}

TEST_F(AddRoof, DoorCutoutSillOnlyOnTheLevelEdgeAboveIt)
{
    // A gable 40 x 20 ft, its ridge along x at 10 ft; the door on the plane
    // of the first edge (model y from 0 to 10), 4 ft wide, 2 to 6 ft up.
    int gable = store_roof_section("GABLE", SK_REGULAR, {{0, 0}, {40, 0}, {40, 20}, {0, 20}},
                                   {SLOPE6, -1, SLOPE6, -1});
    ASSERT_NE(gable, -1);
    project_changed();
    start_sec(0, gable);
    ADDROOF_STATE door;
    door.count = 4;
    door.points[0] = {store_world_x(10), store_world_y(2), 0};
    door.points[1] = {store_world_x(14), store_world_y(2), 0};
    door.points[2] = {store_world_x(14), store_world_y(6), 0};
    door.points[3] = {store_world_x(10), store_world_y(6), 0};
    EXPECT_EQ(add_cutoutdetails(door, 1, 0, -1, 0, -1, 1, 7), 1);
    std::vector<POINT_REC> runs = list_of(gable, PL_DETAILS);
    ASSERT_EQ(runs.size(), 3u);
    // The sill: the level edge whose point a foot uphill lies in the door.
    EXPECT_DOUBLE_EQ(runs[0].y, store_world_y(2));
    EXPECT_DOUBLE_EQ(runs[1].y, store_world_y(2));
    EXPECT_TRUE(is_separator(runs[2]));
    EXPECT_EQ(runs[2].y, -107.0);
    // Without a flag nothing is added; side flags go on the sloped edges.
    EXPECT_EQ(add_cutoutdetails(door, 1, 0, -1, 0, -1, 0, -1), 1);
    EXPECT_EQ(list_of(gable, PL_DETAILS).size(), 3u);
    EXPECT_EQ(add_cutoutdetails(door, 1, 1, -1, 0, -1, 0, -1), 1);
    runs = list_of(gable, PL_DETAILS);
    ASSERT_EQ(runs.size(), 9u);
    EXPECT_DOUBLE_EQ(runs[3].x, store_world_x(14));
    EXPECT_DOUBLE_EQ(runs[6].x, store_world_x(10));
    EXPECT_EQ(runs[5].y, -1.0);
}

TEST_F(AddRoof, ReferenceCornerStepBackSnapToggleAndDigitizerClosing)
{
    PNT2D corner{cx_ + 30 * u_, cy_ - 20 * u_, 0};
    int other = store_rectangle("OTHER", corner, u_);
    std::snprintf(sec_list().back()->rec.name, 21, "%s", "OTHER");
    start_sec(0, 0);
    // The reference comes from a corner of another section.
    drv.expect_dialog("AddRoofDlg", [](test::DialogModal& d) {
        d.check(102);
        d.check(101);
        d.set_text(133, "6");
        d.ok();
    });
    drv.expect_dialog("RoofListDlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.items(100), (std::vector<std::string>{"OTHER"}));
        d.ok();
    });
    SendMessageA(main, WM_COMMAND, ADDROOF_COMMAND, 0);
    ADDROOF_STATE* s = addroof_state();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->step, 0);
    EXPECT_EQ(prompt_text(), "SELECT CORNER (F2 to walk through list)");
    EXPECT_EQ(current_section()->rec.number, other);
    click_at(main, corner.x - 8 * u_, corner.y + 8 * u_);  // nothing picked: nothing happens
    EXPECT_EQ(s->step, 0);
    click_at(main, corner.x, corner.y);  // the corner itself
    EXPECT_EQ(s->step, 1);
    EXPECT_EQ(ref_point().x, corner.x);
    EXPECT_EQ(ref_point().y, corner.y);
    EXPECT_EQ(current_section()->rec.number, 0);  // the current section again

    // Three points, B steps back over the last; M snaps by angle and distance.
    PNT2D f = first_corner(main, corner.x - 5 * u_, corner.y + 5 * u_);
    EXPECT_DOUBLE_EQ(f.x, corner.x - 5 * u_);  // snapped from the reference corner
    click_at(main, f.x - 10 * u_, f.y);
    click_at(main, f.x - 10 * u_, f.y + 10 * u_);
    ASSERT_EQ(s->count, 3);
    SendMessageA(main, WM_KEYDOWN, 'B', 0);
    EXPECT_EQ(s->count, 2);
    EXPECT_EQ(prompt_text(), addroof_step2_prompt('0', 2));
    SendMessageA(main, WM_KEYDOWN, 'M', 0);
    EXPECT_EQ(s->polar_snap, 1);
    SendMessageA(main, WM_KEYDOWN, 'M', 0);
    EXPECT_EQ(s->polar_snap, 0);
    click_at(main, f.x - 10 * u_, f.y + 10 * u_);
    click_at(main, f.x - 3 * u_, f.y + 12 * u_);
    ASSERT_EQ(s->count, 4);

    // The tablet's horizontal-closing button: no question, the first point moves.
    const DIGITIZER_MODE_HOOKS& h = digitizer_mode_hooks();
    ASSERT_TRUE(h.addroof_entering && h.addroof_setcode);
    EXPECT_EQ(h.addroof_entering(), 1);
    h.addroof_setcode(1);
    right_click_at(main, f.x, f.y);
    EXPECT_EQ(current_mode(), 0);
    std::vector<POINT_REC> out = list_of(sec_list().back()->rec.number, PL_OUTLINE);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_DOUBLE_EQ(out[0].x, f.x);
    EXPECT_DOUBLE_EQ(out[0].y, f.y + 12 * u_);
    EXPECT_EQ(h.addroof_entering(), 0);
}

TEST_F(AddRoof, EdgeArrowDrawnTwiceLeavesThePlan)
{
    PNT2D a{cx_, cy_, 0}, b{cx_ - 20 * u_, cy_, 0};
    std::vector<PNT2D> arrow = edgearrow_outline(a, b, 90.0, 0);
    ASSERT_EQ(arrow.size(), 8u);
    double px = 0;
    convert_toworld(20, px);
    // The tip 20 px from the edge's middle towards the bearing, the tail 100 px beyond.
    EXPECT_NEAR(arrow[0].x, cx_ - 10 * u_, 1e-6);
    EXPECT_NEAR(arrow[0].y, cy_ - px, 1e-6);
    EXPECT_NEAR(arrow[3].y, cy_ - 6 * px, 1e-6);
    std::vector<PNT2D> flipped = edgearrow_outline(a, b, 90.0, 1);
    EXPECT_NEAR(flipped[0].y, cy_ - 6 * px, 1e-6);  // pointing away from the edge

    std::vector<COLORREF> before = plan_pixels();
    HDC dc = init_mem_hdc(HDC_PLANVIEW, 1);
    draw_edgearrow(dc, a, b, 90.0, 0);
    release_mem_hdc(dc, HDC_PLANVIEW, 1);
    EXPECT_FALSE(before == plan_pixels());
    dc = init_mem_hdc(HDC_PLANVIEW, 1);
    draw_edgearrow(dc, a, b, 90.0, 0);
    release_mem_hdc(dc, HDC_PLANVIEW, 1);
    EXPECT_TRUE(before == plan_pixels());
}

TEST_F(AddRoof, TypedStartAndRectangleMakeACutoutUnderItsRoof)
{
    PNT2D ref_before{0, 0, 0};
    int roof = store_rectangle("ROOF", PNT2D{cx_ + 20 * u_, cy_ - 10 * u_, 0}, u_);
    std::snprintf(sec_list().back()->rec.name, 21, "%s", "ROOF");
    // A cutout (it takes no slope of its own): its details come from the
    // project's settings.
    answer_addroof(drv, '1', 6.0, "DOOR");
    drv.expect_dialog("AddCutoutDlg", [](test::DialogModal& d) { d.ok(); });
    SendMessageA(main, WM_COMMAND, ADDROOF_COMMAND, 0);
    ADDROOF_STATE* s = addroof_state();
    ASSERT_NE(s, nullptr);
    ref_before = PNT2D{ref_point().x, ref_point().y, 0};
    // A typed start point at a negative coordinate is refused.
    drv.expect_dialog("CmdlineDlg", [](test::DialogModal& d) {
        d.set_text(100, "100000");
        d.set_text(101, "0");
        d.ok();
    });
    msgbox_script::expect(IDOK, "Negative point not accepted.");
    move_to(main, ref_before.x - 5 * u_, ref_before.y);  // towards the right
    SendMessageA(main, WM_KEYDOWN, 'A', 0);
    EXPECT_EQ(s->step, 1);
    EXPECT_EQ(prompt_text(), "ENTER SECTION START POINT    A (Adjust)");
    // Then 12 ft right and 8 ft down of the reference point (the cursor's side).
    move_to(main, ref_before.x - 5 * u_, ref_before.y + 5 * u_);
    drv.expect_dialog("CmdlineDlg", [](test::DialogModal& d) {
        d.set_text(100, "12");
        d.set_text(101, "8");
        d.ok();
    });
    SendMessageA(main, WM_KEYDOWN, 'A', 0);
    ASSERT_EQ(s->step, 2);
    PNT2D start{ref_before.x - 12 * u_, ref_before.y + 8 * u_, 0};
    EXPECT_DOUBLE_EQ(s->points[0].x, start.x);
    EXPECT_DOUBLE_EQ(s->points[0].y, start.y);
    EXPECT_EQ(ref_point().x, start.x);
    // X: the rectangle, its corner typed 4 by 7 ft towards the cursor.
    SendMessageA(main, WM_KEYDOWN, 'X', 0);
    ASSERT_EQ(s->step, 8);
    EXPECT_EQ(prompt_text(), "ENTER RECTANGLE    A (Adjust)");
    move_to(main, start.x - 2 * u_, start.y + 2 * u_);
    drv.expect_dialog("CmdlineDlg", [](test::DialogModal& d) {
        d.set_text(100, "4");
        d.set_text(101, "7");
        d.ok();
    });
    SendMessageA(main, WM_KEYDOWN, 'A', 0);
    EXPECT_EQ(current_mode(), 0);
    SECT_REC door;
    ASSERT_EQ(s_get_rec(sec_list().back()->rec.number, door), SECT_REC_SIZE);
    EXPECT_EQ(door.kind, SK_CUTOUT);
    EXPECT_STREQ(door.name, "DOOR");
    std::vector<POINT_REC> out = list_of(door.number, PL_OUTLINE);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_TRUE(list_of(door.number, PL_LOWAREA).empty());
    EXPECT_DOUBLE_EQ(out[0].x, start.x);
    EXPECT_DOUBLE_EQ(out[2].x, start.x - 4 * u_);
    EXPECT_DOUBLE_EQ(out[2].y, start.y + 7 * u_);
    EXPECT_NEAR(out[0].angle, std::atan(program_settings().addroof_slope / 12.0) * 180.0 / 3.14159265358979323846,
                1e-9);
    SECT_REC parent;
    ASSERT_EQ(s_find_parent(door.number, parent, 1), 0);
    EXPECT_EQ(parent.number, roof);
    EXPECT_EQ(current_section()->rec.number, roof);  // its roof is current
    // AddCutoutDlg's OK gave the project its own plain-cutout values.
    int material = 0;
    EXPECT_EQ(projsettings_get_int("cutout_regular_topmatid", material, 5), 1);
    EXPECT_EQ(material, -1);
    EXPECT_EQ(msgbox_script::pending(), 0u);
}

TEST_F(AddRoof, LowAreaClosesAndStoresInItsList)
{
    // A section with an outline only; its low area is closed three ways.
    int roof = store_roof_section("BARE", SK_REGULAR, {{0, 0}, {40, 0}, {40, 20}, {0, 20}}, {});
    start_sec(0, roof);
    auto low_with = [&](std::vector<PNT2D> pts, int step) {
        ADDLOW_STATE st;
        st.step = step;
        st.edge_angle = 30.0;
        for (std::size_t i = 0; i < pts.size(); ++i)
            st.points[i] = pts[i];
        st.count = static_cast<int>(pts.size());
        st.points[pts.size()] = pts.back();
        return st;
    };
    std::vector<PNT2D> ell = {{store_world_x(0), store_world_y(0), 0},
                              {store_world_x(40), store_world_y(0), 0},
                              {store_world_x(40), store_world_y(20), 0}};
    // Esc: nothing stored.
    ADDLOW_STATE st = low_with(ell, 1);
    record_close(drv, -1);
    EXPECT_EQ(addlow_close(main, st), 0);
    EXPECT_EQ(close_labels, (std::vector<std::string>{"&Sloped", "&Horizontal", "&Vertical", "&Right Angle"}));
    EXPECT_TRUE(list_of(roof, PL_LOWAREA).empty());
    // Right angle: the fourth corner is appended, every point at the edge
    // angle with end type 1, then the closer.
    st = low_with(ell, 1);
    record_close(drv, 3);
    EXPECT_EQ(addlow_close(main, st), 1);
    std::vector<POINT_REC> low = list_of(roof, PL_LOWAREA);
    ASSERT_EQ(low.size(), 5u);
    EXPECT_DOUBLE_EQ(low[3].x, store_world_x(0));
    EXPECT_DOUBLE_EQ(low[3].y, store_world_y(20));
    EXPECT_EQ(low[0].angle, 30.0);
    EXPECT_EQ(low[0].partial_panel, 1);
    EXPECT_TRUE(is_separator(low[4]));
    EXPECT_EQ(low[4].partial_panel, 0);
    // A rectangle (step 8) is stored without a question, after the first run.
    st = low_with({ell[0], ell[1], ell[2], {store_world_x(0), store_world_y(20), 0}}, 8);
    EXPECT_EQ(addlow_close(main, st), 1);
    EXPECT_EQ(list_of(roof, PL_LOWAREA).size(), 10u);
    // A preset right angle that cannot be made closes sloped.
    st = low_with({ell[0], ell[1], {store_world_x(0), store_world_y(20), 0}, {store_world_x(40), store_world_y(20), 0}}, 1);
    st.close_code = 4;
    EXPECT_EQ(addlow_close(main, st), 1);
    EXPECT_EQ(st.count, 4);
}

TEST_F(AddRoof, EveryTypeIsStoredWithItsAnglesAndLists)
{
    program_settings().addroof_slope = 6.0;
    auto state_of = [&](char type, const char* name, std::vector<std::pair<double, double>> pts) {
        ADDROOF_STATE st;
        st.values.type = type;
        st.values.name = name;
        st.values.elevation = 2.0;
        for (std::size_t i = 0; i < pts.size(); ++i)
            st.points[i] = PNT2D{store_world_x(pts[i].first), store_world_y(pts[i].second), 0};
        st.count = static_cast<int>(pts.size());
        return st;
    };
    auto angles = [](const std::vector<POINT_REC>& pts) {
        std::vector<double> a;
        for (const POINT_REC& p : pts)
            a.push_back(std::round(p.angle * 1000) / 1000);
        return a;
    };
    const double s6 = std::round(SLOPE6 * 1000) / 1000;
    // A wall on its first edge (the bottom): the low area spans the outline
    // from that edge's line, its first edge nearly flat, the others unsloped.
    ADDROOF_STATE wall = state_of('9', "WALL", {{0, 0}, {30, 0}, {30, 8}, {0, 8}});
    wall.edge = 0;
    addroof_buildsection(wall, 0);
    int n = sec_list().back()->rec.number;
    EXPECT_EQ(sec_list().back()->rec.kind, SK_REGULAR);
    EXPECT_EQ(angles(list_of(n, PL_OUTLINE)), (std::vector<double>{0, 0, 0, 0}));
    std::vector<POINT_REC> low = list_of(n, PL_LOWAREA);
    ASSERT_EQ(low.size(), 5u);
    EXPECT_EQ(angles(low), (std::vector<double>{0.597, -1, -1, -1, 0}));
    EXPECT_NEAR(low[0].y, store_world_y(0), 1e-6);
    EXPECT_NEAR(low[1].y, store_world_y(0), 1e-6);
    EXPECT_NEAR(std::fabs(low[0].x - low[1].x), 30 * u_, 1e-6);
    EXPECT_NEAR(std::fabs(low[1].y - low[2].y), 8 * u_, 1e-6);
    EXPECT_EQ(low[0].z, 2.0);
    // With the top edge chosen the sloped edge lies on the far side.
    ADDROOF_STATE top = state_of('9', "WALLTOP", {{0, 0}, {30, 0}, {30, 8}, {0, 8}});
    top.edge = 0;
    top.wall_top = 1;
    addroof_buildsection(top, 0);
    low = list_of(sec_list().back()->rec.number, PL_LOWAREA);
    ASSERT_EQ(low.size(), 5u);
    EXPECT_NEAR(low[0].y, store_world_y(8), 1e-6);
    EXPECT_NEAR(low[1].y, store_world_y(8), 1e-6);
    // A barrel: four outline points, no low area, its eaves at the angles.
    ADDROOF_STATE barrel = state_of('5', "BARREL", {{50, 0}, {70, 0}, {70, 10}, {50, 10}});
    barrel.angle1 = 30;
    barrel.angle2 = 150;
    addroof_buildsection(barrel, 0);
    n = sec_list().back()->rec.number;
    EXPECT_EQ(sec_list().back()->rec.kind, SK_BARREL);
    EXPECT_EQ(angles(list_of(n, PL_OUTLINE)), (std::vector<double>{30, -1, 150, -1}));
    EXPECT_EQ(list_of(n, PL_OUTLINE)[0].partial_panel, 1);
    EXPECT_TRUE(list_of(n, PL_LOWAREA).empty());
    // A cone: centre, arc start and end at the slope's angle; a dome at its own.
    ADDROOF_STATE cone = state_of('4', "CONE", {{90, 10}, {100, 10}, {100, 10}});
    addroof_buildsection(cone, 0);
    EXPECT_EQ(angles(list_of(sec_list().back()->rec.number, PL_OUTLINE)), (std::vector<double>{s6, s6, s6}));
    ADDROOF_STATE dome = state_of('6', "DOME", {{120, 10}, {130, 10}, {130, 10}});
    dome.angle1 = 40;
    addroof_buildsection(dome, 0);
    EXPECT_EQ(angles(list_of(sec_list().back()->rec.number, PL_OUTLINE)), (std::vector<double>{40, 40, 40}));
    // A mansard of 8 points entered by its low edges: points 3 to 7 unsloped.
    program_settings().mansard_edgetype = 0;
    ADDROOF_STATE mansard =
        state_of('0', "MANSARD", {{0, 30}, {20, 30}, {20, 40}, {0, 40}, {2, 38}, {18, 38}, {18, 32}, {2, 32}});
    addroof_buildsection(mansard, 1);
    EXPECT_EQ(angles(list_of(sec_list().back()->rec.number, PL_LOWAREA)),
              (std::vector<double>{s6, s6, s6, -1, -1, -1, -1, -1, 0}));
    EXPECT_EQ(angles(list_of(sec_list().back()->rec.number, PL_OUTLINE)),
              (std::vector<double>{s6, s6, s6, s6, s6, s6, s6, s6}));
    // A multi hip roof with its cutout: a regular section and, under it, a
    // cutout named after it; the multi hip stays current.
    ADDROOF_STATE hip = state_of('8', "HIP", {{60, 30}, {90, 30}, {90, 50}, {60, 50}});
    const std::pair<double, double> hole[] = {{70, 35}, {80, 35}, {80, 45}, {70, 45}};
    for (int i = 0; i < 4; ++i)
        hip.cutout_points[static_cast<std::size_t>(i)] = {store_world_x(hole[i].first), store_world_y(hole[i].second), 0};
    hiproof_values().add_cutout = 1;
    addroof_buildsection(hip, 0);
    hiproof_values() = HIPROOF_VALUES{};
    int hipno = section_number("HIP");
    int holeno = section_number("HIP1");
    ASSERT_NE(hipno, -1);
    ASSERT_NE(holeno, -1);
    EXPECT_EQ(current_section()->rec.number, hipno);
    SECT_REC parent;
    ASSERT_EQ(s_find_parent(holeno, parent, 1), 0);
    EXPECT_EQ(parent.number, hipno);
    EXPECT_EQ(angles(list_of(holeno, PL_OUTLINE)), (std::vector<double>{s6, s6, s6, s6}));
    EXPECT_EQ(list_of(hipno, PL_LOWAREA).size(), 5u);
}

class Elevation : public AddRoof {
protected:
    void answer_elevation(const std::string& text)
    {
        drv.expect_dialog("ChngHeightDlg", [text](test::DialogModal& d) {
            d.set_text(100, text);
            d.ok();
        });
    }
    static double first_z(int number, int list)
    {
        std::vector<POINT_REC> pts = list_of(number, list);
        return pts.empty() ? -999 : pts.front().z;
    }
    // A dormer (low area of the points) or barrel dormer (outline) hung
    // under parent through the storage API.
    static int store_child(const char* name, char kind, int parent,
                           const std::vector<std::pair<double, double>>& pts)
    {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%s", name);
        EXPECT_EQ(create_section(buf, kind), 1);
        int number = current_section()->rec.number;
        int prev = -1;
        for (const auto& p : pts)
            prev = add_pnt(PL_OUTLINE, store_world_x(p.first), store_world_y(p.second), 0, SLOPE6, 0, 0, 1, prev,
                           -1);
        if (kind == SK_DORMER) {
            prev = -1;
            for (const auto& p : pts)
                prev = add_pnt(PL_LOWAREA, store_world_x(p.first), store_world_y(p.second), 0, SLOPE6, 0, 0, 1,
                               prev, -1);
        }
        SECT_REC pr, c;
        s_get_rec(parent, pr);
        s_get_rec(number, c);
        c.next_sibling = pr.first_child;
        pr.first_child = static_cast<std::int16_t>(number);
        s_put_rec(number, c);
        s_put_rec(parent, pr);
        return number;
    }
};

TEST_F(Elevation, ChainMovesWithItsDormersAndPlaneAreasStay)
{
    std::vector<double> s4 = {SLOPE6, SLOPE6, SLOPE6, SLOPE6};
    int a = store_roof_section("A", SK_REGULAR, {{0, 0}, {40, 0}, {40, 20}, {0, 20}}, s4);
    int b = store_roof_section("B", SK_REGULAR, {{40, 0}, {80, 0}, {80, 20}, {40, 20}}, s4);
    store_connect_sections(a, b);
    int d = store_child("D", SK_DORMER, b, {{50, 2}, {54, 2}, {54, 6}, {50, 6}});
    int lone = store_child("E", SK_DORMER, a, {{10, 2}, {14, 2}, {14, 6}, {10, 6}});
    int bd = store_child("F", SK_BARREL_DORMER, a, {{20, 2}, {24, 2}, {24, 6}, {20, 6}});
    int other = store_roof_section("OTHER", SK_REGULAR, {{100, 0}, {140, 0}, {140, 20}, {100, 20}}, s4);
    project_changed();
    double area_before = 0;
    planes_of(a, area_before);

    start_sec(0, b);  // any member of the chain
    answer_elevation("10");
    ASSERT_EQ(change_elevation(main), 1);
    EXPECT_EQ(current_section()->rec.number, b);
    EXPECT_DOUBLE_EQ(first_z(a, PL_LOWAREA), 10.0);
    EXPECT_DOUBLE_EQ(first_z(b, PL_LOWAREA), 10.0);
    EXPECT_DOUBLE_EQ(first_z(d, PL_LOWAREA), 10.0);
    EXPECT_DOUBLE_EQ(first_z(lone, PL_LOWAREA), 10.0);
    EXPECT_DOUBLE_EQ(first_z(bd, PL_OUTLINE), 10.0);
    EXPECT_DOUBLE_EQ(first_z(a, PL_OUTLINE), 0.0);  // outlines keep their z
    EXPECT_DOUBLE_EQ(first_z(other, PL_LOWAREA), 0.0);
    double area_after = 0;
    planes_of(a, area_after);
    EXPECT_NEAR(area_after, area_before, 1e-6);

    // A dormer by itself moves alone.
    start_sec(0, d);
    answer_elevation("12.5");
    ASSERT_EQ(change_elevation(main), 1);
    EXPECT_DOUBLE_EQ(first_z(d, PL_LOWAREA), 12.5);
    EXPECT_DOUBLE_EQ(first_z(b, PL_LOWAREA), 10.0);

    // Below zero: every section rises so that the lowest stands at 0.
    start_sec(0, other);
    answer_elevation("-4");
    msgbox_script::expect(IDOK, "All elevations were adjusted");
    ASSERT_EQ(change_elevation(main), 1);
    EXPECT_DOUBLE_EQ(first_z(other, PL_LOWAREA), 0.0);
    EXPECT_DOUBLE_EQ(first_z(a, PL_LOWAREA), 14.0);
    EXPECT_DOUBLE_EQ(first_z(d, PL_LOWAREA), 16.5);
    EXPECT_EQ(msgbox_script::pending(), 0u);

    // Cancel changes nothing.
    drv.expect_dialog("ChngHeightDlg", [](test::DialogModal& dlg) {
        EXPECT_EQ(dlg.text(100), "0");
        dlg.cancel();
    });
    EXPECT_EQ(change_elevation(main), 0);
}

TEST_F(Elevation, CommandRunsFromTheMenu)
{
    int a = store_roof_section("A", SK_REGULAR, {{0, 0}, {40, 0}, {40, 20}, {0, 20}},
                               {SLOPE6, SLOPE6, SLOPE6, SLOPE6});
    project_changed();
    start_sec(0, a);
    int undo_before = undo_count();
    answer_elevation("3");
    SendMessageA(main, WM_COMMAND, 3011, 0);
    EXPECT_DOUBLE_EQ(first_z(a, PL_LOWAREA), 3.0);
    EXPECT_EQ(undo_count(), undo_before + 1);
}

}  // namespace
