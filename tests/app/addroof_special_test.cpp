// The special section types of Add Roof Section drawn as a roofer would,
// by messages to the main window (dialogs answered, clicks at world
// points, keys): barrels, cones, domes, multi hip roofs, mansards and
// walls, each checked on the planes the roof generation builds from it.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/sections/addroof.h"
#include "app/sections/addroof_special.h"
#include "app/sections/barreldlg.h"
#include "app/sections/hiproof.h"
#include "app/sections/mansard.h"
#include "planview/modes/inputpnt.h"
#include "planview/bars/prompt.h"
#include "estimating/planeresults.h"
#include "estimating/sectlist.h"
#include "geometry/plan_scale.h"
#include "model/points.h"
#include "model/shellhooks.h"
#include "model/secinfo.h"
#include "model/sections.h"
#include "model/settings.h"
#include "platform/msgbox.h"
#include "tests/app/addroof_script.h"
#include "tests/app/shell_fixture.h"
#include "tests/support/plan_check.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace addroof_script;

constexpr double PI = 3.14159265358979323846;

class AddRoofSpecial : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        start();
        open_new_project(dir_.path().string() + "/");
        PNT2D c = prepare_drawing();
        u_ = world_units_per_foot();
        cx_ = c.x;
        cy_ = c.y;
        hiproof_values() = HIPROOF_VALUES{};
    }
    void TearDown() override
    {
        hiproof_values() = HIPROOF_VALUES{};
        ShellTest::TearDown();
    }

    void start_addroof(char type, double slope, const std::string& name)
    {
        answer_addroof(drv, type, slope, name);
        SendMessageA(main, WM_COMMAND, ADDROOF_COMMAND, 0);
    }
    // Add Roof Section of a multi hip roof with HipRoofDlg answered.
    void start_hiproof(const std::string& name, int eaves, double length, int cutout = -1, double value = 0);
    void key(int vk) { SendMessageA(main, WM_KEYDOWN, static_cast<WPARAM>(vk), 0); }
    int sections() const { return static_cast<int>(sec_list().size()) - 1; }

    // A point dx feet to the right and dy feet down on the plan from p.
    PNT2D off(const PNT2D& p, double dx, double dy) const { return PNT2D{p.x - dx * u_, p.y + dy * u_, 0}; }

    TempDir dir_;
    double u_ = 0, cx_ = 0, cy_ = 0;
};

int section_number(const char* name)
{
    for (auto& n : sec_list())
        if (std::strcmp(n->rec.name, name) == 0)
            return n->rec.number;
    return -1;
}

// The planes the roof generation builds for a section.
struct Planes {
    std::vector<const V3D_POLYLIST*> planes;
    double area = 0;
    double zmin = 1e300, zmax = -1e300;
};
Planes planes_of(int number)
{
    metaldata_to_view3d(0);
    Planes out;
    V3D_SECTLIST* node = find_coverage_node(number);
    if (!node)
        return out;
    for (const V3D_POLYLIST& p : node->planes) {
        out.planes.push_back(&p);
        out.area += plane_area(&p);
        for (const V3D_POINT& v : p.polygon->vertices) {
            out.zmin = std::min(out.zmin, v.z);
            out.zmax = std::max(out.zmax, v.z);
        }
    }
    return out;
}

// Each plane as its sorted vertices (rounded to 1e-6 ft), the planes sorted:
// two sections that cover the same roof compare equal.
std::vector<std::vector<std::vector<long long>>> plane_shapes(int number)
{
    std::vector<std::vector<std::vector<long long>>> out;
    for (const V3D_POLYLIST* p : planes_of(number).planes) {
        std::vector<std::vector<long long>> vs;
        for (const V3D_POINT& v : p->polygon->vertices)
            vs.push_back({std::llround(v.x * 1e6), std::llround(v.y * 1e6), std::llround(v.z * 1e6)});
        std::sort(vs.begin(), vs.end());
        out.push_back(vs);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The cone width (inches) and the partial-facet placement (4: None).
void set_cone_defaults(int number, double width_in, int mode)
{
    SECT_REC rec;
    INF_REC info;
    ASSERT_EQ(s_get_rec(number, rec), SECT_REC_SIZE);
    ASSERT_NE(i_get_rec(rec.info_index, info), -1);
    info.cone_panel_width = width_in;
    info.cone_partial_panel = mode;
    i_put_rec(rec.info_index, info);
    project_changed();
}

// ---- Barrel ----

void answer_barrel_height(test::Driver& drv, const std::string& height, double* width_seen = nullptr)
{
    drv.expect_dialog("BarrelDlg", [height, width_seen](test::DialogModal& d) {
        EXPECT_EQ(d.caption(), "Close Barrel");
        d.select(100, 0);
        EXPECT_EQ(d.text(200), "&Height:");
        EXPECT_FALSE(d.visible(102));
        if (width_seen)
            *width_seen = std::atof(d.text(101).c_str()) * 2.0;
        d.set_text(101, height);
        d.ok();
    });
}
void answer_barrel_angles(test::Driver& drv, const std::string& a1, const std::string& a2)
{
    drv.expect_dialog("BarrelDlg", [a1, a2](test::DialogModal& d) {
        d.select(100, 1);
        EXPECT_EQ(d.text(200), "Elevation Angle &1:");
        EXPECT_EQ(d.text(202), "Elevation Angle &2:");
        EXPECT_TRUE(d.visible(102));
        EXPECT_EQ(d.text(101), "0");
        EXPECT_EQ(d.text(102), "180");
        d.set_text(101, a1);
        d.set_text(102, a2);
        d.ok();
    });
}

TEST_F(AddRoofSpecial, BarrelByClicksHeightAnglesAndTypedWidth)
{
    const char* const prompt4 = "ENTER LAST POINT ON CURVED EDGE    D (Distance)";
    // Base edge 30 ft to the right; the far side clicked 20.5 ft down is
    // truncated to whole snap steps (12 in): 20 ft.
    start_addroof('5', 0, "BARREL");
    PNT2D a = first_corner(main, cx_ + 15 * u_, cy_ - 10 * u_);
    click_at(main, off(a, 30, 0).x, a.y);
    ADDROOF_STATE* s = addroof_state();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->step, 4);
    EXPECT_EQ(prompt_text(), prompt4);

    // A click less than one step from the base is no width: no dialog, the
    // step goes on.
    click_at(main, off(a, 30, 0.6).x, off(a, 30, 0.6).y);
    EXPECT_EQ(s->step, 4);
    EXPECT_EQ(prompt_text(), prompt4);
    EXPECT_EQ(sections(), 0);
    // Two angles above 180 are both 180: refused as equal.
    answer_barrel_angles(drv, "200", "190");
    click_at(main, off(a, 30, 20.5).x, off(a, 30, 20.5).y);
    EXPECT_EQ(s->step, 4);
    EXPECT_EQ(sections(), 0);
    EXPECT_NEAR(s->points[2].y - s->points[1].y, 20 * u_, 1e-9);
    // Height 10 over the width of 20: a half circle of radius 10.
    double seen = 0;
    answer_barrel_height(drv, "10", &seen);
    click_at(main, off(a, 30, 20.5).x, off(a, 30, 20.5).y);
    ASSERT_EQ(current_mode(), 0);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
    EXPECT_DOUBLE_EQ(seen, 20.0);
    int half = section_number("BARREL");
    ASSERT_NE(half, -1);
    std::vector<POINT_REC> out = list_of(half, PL_OUTLINE);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_DOUBLE_EQ(out[0].angle, 0.0);
    EXPECT_DOUBLE_EQ(out[2].angle, 180.0);
    EXPECT_DOUBLE_EQ(out[2].x, a.x - 30 * u_);
    EXPECT_DOUBLE_EQ(out[2].y, a.y + 20 * u_);
    Planes p = planes_of(half);
    // 18 facets of 10 degrees on a radius of 10 ft; the crown 10 ft up.
    EXPECT_EQ(p.planes.size(), 18u);
    EXPECT_NEAR(p.area, 30 * 18 * 2 * 10 * std::sin(5 * PI / 180), 1e-6);
    EXPECT_NEAR(p.area, 941.28, 0.005);
    EXPECT_NEAR(p.zmax - p.zmin, 10.0, 1e-9);

    // The same barrel by the angles 0 and 180, its width typed (D).
    std::vector<std::vector<std::vector<long long>>> half_shapes = plane_shapes(half);
    start_addroof('5', 0, "BYANGLES");
    first_corner(main, cx_ + 15 * u_, cy_ - 10 * u_);
    click_at(main, off(a, 30, 0).x, a.y);
    move_to(main, off(a, 30, 3).x, off(a, 30, 3).y);  // the far side below the base
    answer_value(drv, "20");
    answer_barrel_angles(drv, "0", "180");
    key('D');
    ASSERT_EQ(current_mode(), 0);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
    EXPECT_EQ(plane_shapes(section_number("BYANGLES")), half_shapes);

    // Height 5: R 12.5, angles 36.87 and 143.13, 12 facets, none empty.
    start_addroof('5', 0, "LOW");
    first_corner(main, cx_ + 15 * u_, cy_ - 10 * u_);
    click_at(main, off(a, 30, 0).x, a.y);
    answer_barrel_height(drv, "5");
    click_at(main, off(a, 30, 20.5).x, off(a, 30, 20.5).y);
    ASSERT_EQ(current_mode(), 0);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
    int low = section_number("LOW");
    out = list_of(low, PL_OUTLINE);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_NEAR(out[0].angle, std::acos(0.8) * 180 / PI, 1e-9);
    EXPECT_NEAR(out[0].angle, 36.87, 0.005);
    EXPECT_NEAR(out[2].angle, 143.13, 0.005);
    p = planes_of(low);
    ASSERT_EQ(p.planes.size(), 12u);
    for (const V3D_POLYLIST* plane : p.planes)
        EXPECT_GT(plane_area(plane), 1.0);
    EXPECT_NEAR(p.zmax - p.zmin, 5.0, 1e-9);  // R (1 - sin 36.87)
}

TEST(BarrelDlgValues, HeightGivesTheCircleThroughBothEnds)
{
    double a1 = 0, a2 = 0;
    EXPECT_TRUE(barrel_height_angles(20, 10, a1, a2));
    EXPECT_DOUBLE_EQ(a1, 0.0);
    EXPECT_DOUBLE_EQ(a2, 180.0);
    EXPECT_TRUE(barrel_height_angles(20, 5, a1, a2));
    EXPECT_NEAR(a1, 36.8699, 1e-4);
    EXPECT_NEAR(a2, 143.1301, 1e-4);
    for (double bad : {0.0, -1.0, 10.01}) {
        EXPECT_FALSE(barrel_height_angles(20, bad, a1, a2)) << bad;
        EXPECT_EQ(a1, 0.0);
        EXPECT_EQ(a2, 180.0);
    }
}

TEST(BarrelFarSide, WholeStepsAcrossTheBaseUnlessAttached)
{
    double saved_units = world_units_per_foot();
    double saved_snap = program_settings().snapval;
    set_world_units_per_foot(100);
    struct Case {
        double snap;  // inches
        int snapped;
        double want;  // feet across
    };
    // A base at 45 degrees; the cursor 7.6 ft across it (and 3 ft along).
    for (const Case& k : {Case{0, 1, 7.0}, Case{0, 0, 7.6}, Case{6, 1, 7.5}, Case{12, 1, 7.0}}) {
        program_settings().snapval = k.snap;
        ADDROOF_STATE s;
        s.points[0] = PNT2D{5000, 5000, 0};
        pnt_at_bearing(s.points[1], s.points[0], 2000, 45.0);
        PNT2D along, cursor;
        pnt_at_bearing(along, s.points[1], 300, 45.0);
        pnt_at_bearing(cursor, along, 760, 135.0);
        barrel_farside(s, cursor, k.snapped);
        EXPECT_NEAR(pnt_distance(s.points[1], s.points[2]), k.want * 100, 1e-6) << k.snap << " " << k.snapped;
        EXPECT_NEAR(pnt_distance(s.points[0], s.points[3]), k.want * 100, 1e-6);
        EXPECT_NEAR(pnt_bearing(s.points[1], s.points[2]), 135.0, 1e-9);
    }
    program_settings().snapval = saved_snap;
    set_world_units_per_foot(saved_units);
}

TEST_F(AddRoofSpecial, BadBarrelHeightWarnsAndCancelRepeatsTheStep)
{
    start_addroof('5', 0, "B");
    PNT2D a = first_corner(main, cx_, cy_);
    click_at(main, off(a, 30, 0).x, a.y);
    ADDROOF_STATE* s = addroof_state();
    drv.expect_dialog("BarrelDlg", [](test::DialogModal& d) { d.cancel(); });
    click_at(main, off(a, 30, 10.5).x, off(a, 30, 10.5).y);
    EXPECT_EQ(s->step, 4);
    EXPECT_EQ(barrel_values().angle1, 0.0);
    EXPECT_EQ(barrel_values().angle2, 180.0);
    // A height above half the width: the warning and the half circle.
    msgbox_script::expect(IDOK, "WARNING: Bad Height; default angles of 0\xB0 and 180\xB0 will be used.");
    answer_barrel_height(drv, "6");
    click_at(main, off(a, 30, 10.5).x, off(a, 30, 10.5).y);
    ASSERT_EQ(current_mode(), 0);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
    std::vector<POINT_REC> out = list_of(section_number("B"), PL_OUTLINE);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].angle, 0.0);
    EXPECT_EQ(out[2].angle, 180.0);
    EXPECT_EQ(program_settings().barrel_specify, 0);
    EXPECT_EQ(msgbox_script::pending(), 0u);
}

// ---- Cone and dome ----

TEST_F(AddRoofSpecial, ConeClosedByFullCircle)
{
    start_addroof('4', 12.0, "CONE");
    PNT2D c = first_corner(main, cx_, cy_);
    click_at(main, off(c, 10, 0).x, c.y);
    ADDROOF_STATE* s = addroof_state();
    ASSERT_EQ(s->step, 3);
    EXPECT_EQ(prompt_text(), "ENTER LAST POINT    A (Angle), F (Full Circle)");
    EXPECT_DOUBLE_EQ(s->radius, 10 * u_);
    // The end follows the cursor in whole degrees about the centre.
    move_to(main, off(c, 3, -4).x, off(c, 3, -4).y);
    EXPECT_NEAR(pnt_distance(s->points[0], s->points[2]), 10 * u_, 1e-9);
    double end = pnt_bearing(s->points[0], s->points[2]);
    EXPECT_NEAR(end, std::round(end), 1e-9);
    EXPECT_NEAR(end, 53.0, 1.0);
    key('F');
    ASSERT_EQ(current_mode(), 0);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
    int cone = section_number("CONE");
    std::vector<POINT_REC> out = list_of(cone, PL_OUTLINE);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_DOUBLE_EQ(out[1].x, out[2].x);
    EXPECT_DOUBLE_EQ(out[1].y, out[2].y);
    EXPECT_DOUBLE_EQ(out[0].angle, 45.0);
    set_cone_defaults(cone, 24, 4);  // partial facets: None
    Planes p = planes_of(cone);
    // 32 facets whose chord is at most 2 ft; the true cone's lateral
    // area is pi r l = 444.29.
    EXPECT_EQ(p.planes.size(), 32u);
    EXPECT_NEAR(p.area, 442.51, 0.005);
    EXPECT_NEAR(PI * 10 * std::sqrt(200.0), 444.29, 0.005);
    EXPECT_NEAR(p.zmax - p.zmin, 10.0, 1e-9);
}

TEST_F(AddRoofSpecial, ConeArcByTypedAngle)
{
    start_addroof('4', 12.0, "ARC");
    PNT2D c = first_corner(main, cx_, cy_);
    click_at(main, off(c, 10, 0).x, c.y);
    answer_value(drv, "90");
    key('A');
    ASSERT_EQ(current_mode(), 0);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
    std::vector<POINT_REC> out = list_of(section_number("ARC"), PL_OUTLINE);
    ASSERT_EQ(out.size(), 3u);
    // A quarter from the start (bearing 0) to bearing 90, straight up.
    EXPECT_NEAR(out[2].x, c.x, 1e-6);
    EXPECT_NEAR(out[2].y, c.y - 10 * u_, 1e-6);
}

TEST_F(AddRoofSpecial, DomeHeightsGiveTheirRimAngles)
{
    struct Case {
        const char* name;
        const char* height;
        double angle, sphere;
        int rings, per_ring;
    };
    for (const Case& k : {Case{"HALF", "10", 0.0, 10.0, 8, 32}, Case{"CAP", "5", std::asin(0.6) * 180 / PI, 12.5, 5, 40}}) {
        SCOPED_TRACE(k.name);
        start_addroof('6', 0, k.name);
        PNT2D c = first_corner(main, cx_, cy_);
        click_at(main, off(c, 10, 0).x, c.y);
        answer_value(drv, k.height);
        key('F');
        ASSERT_EQ(current_mode(), 0);
        EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
        int dome = section_number(k.name);
        std::vector<POINT_REC> out = list_of(dome, PL_OUTLINE);
        ASSERT_EQ(out.size(), 3u);
        EXPECT_NEAR(out[0].angle, k.angle, 1e-9);
        set_cone_defaults(dome, 24, 4);
        Planes p = planes_of(dome);
        ASSERT_EQ(p.planes.size(), static_cast<std::size_t>(k.rings * k.per_ring));
        // The rings by the elevation of their lower edge: 32 (or 40) each,
        // every 10 degrees from the rim, the last up to the top.
        std::vector<int> ring_count(static_cast<std::size_t>(k.rings));
        double base = k.sphere * std::sin(k.angle * PI / 180);
        for (const V3D_POLYLIST* plane : p.planes) {
            double low = 1e300;
            for (const V3D_POINT& v : plane->polygon->vertices)
                low = std::min(low, v.z - (p.zmin - base));
            double g = std::asin(std::min(1.0, low / k.sphere)) * 180 / PI;
            int ring = static_cast<int>(std::lround((g - k.angle) / 10.0));
            ASSERT_GE(ring, 0);
            ASSERT_LT(ring, k.rings);
            ++ring_count[static_cast<std::size_t>(ring)];
        }
        for (int n : ring_count)
            EXPECT_EQ(n, k.per_ring);
        EXPECT_NEAR(p.zmax - p.zmin, k.sphere - base, 1e-9);
        // The faceted surface lies under the sphere's: 2 pi R h.
        double cap = 2 * PI * k.sphere * (k.sphere - base);
        EXPECT_LT(p.area, cap);
        EXPECT_GT(p.area, 0.97 * cap);
    }
    EXPECT_NEAR(2 * PI * 12.5 * 5, 392.70, 0.005);

    // Height 0: message 608, the step goes on; then Esc abandons.
    start_addroof('6', 0, "FLAT");
    PNT2D c = first_corner(main, cx_, cy_);
    click_at(main, off(c, 10, 0).x, c.y);
    answer_value(drv, "0");
    msgbox_script::expect(IDOK, "Height Must Be Greater Than Zero.");
    key('F');
    ASSERT_NE(addroof_state(), nullptr);
    EXPECT_EQ(addroof_state()->step, 3);
    EXPECT_EQ(prompt_text(), "ENTER LAST POINT    A (Angle), F (Full Circle)");
    SendMessageA(main, WM_RBUTTONDOWN, 0, pixel_of(cx_, cy_));
    EXPECT_EQ(current_mode(), 0);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
    EXPECT_EQ(section_number("FLAT"), -1);
    EXPECT_EQ(msgbox_script::pending(), 0u);
}

TEST(DomeAngle, FromHeightAndRadius)
{
    EXPECT_DOUBLE_EQ(dome_angle(10, 10), 0.0);
    EXPECT_DOUBLE_EQ(dome_angle(10, 12), 0.0);  // above the radius: a hemisphere
    EXPECT_NEAR(dome_angle(10, 5), 36.8699, 1e-4);
    EXPECT_DOUBLE_EQ(dome_angle(10, 0.1), 85.0);  // very flat: capped
}

// ---- Multi hip ----

void answer_hiproof(test::Driver& drv, int eaves, double length, int cutout = -1, double value = 0)
{
    drv.expect_dialog("HipRoofDlg", [=](test::DialogModal& d) {
        EXPECT_EQ(d.caption(), "Add Multi Hip Roof");
        d.set_text(101, std::to_string(eaves));
        d.set_text(102, std::to_string(length));
        d.set_text(100, "6");
        if (cutout >= 0) {
            d.check(103);
            EXPECT_TRUE(d.enabled(104));
            d.select(104, cutout);
            const char* labels[] = {"&Cutout Edge Length:", "Distance to &Cutout:", "On Slope Distance to &Cutout:"};
            EXPECT_EQ(d.text(200), labels[cutout]);
            d.set_text(105, std::to_string(value));
        } else {
            d.check(103, false);
            EXPECT_FALSE(d.enabled(105));
        }
        d.ok();
    });
}

void AddRoofSpecial::start_hiproof(const std::string& name, int eaves, double length, int cutout, double value)
{
    answer_addroof(drv, '8', 6.0, name);
    answer_hiproof(drv, eaves, length, cutout, value);
    SendMessageA(main, WM_COMMAND, ADDROOF_COMMAND, 0);
}

TEST(HipRoofPoints, SquareAtHundredUnitsAFoot)
{
    double saved = world_units_per_foot();
    set_world_units_per_foot(100);
    hiproof_values() = HIPROOF_VALUES{};
    ADDROOF_STATE s;
    ASSERT_EQ(compute_hiproofpnts(s), 1);
    ASSERT_EQ(s.count, 4);
    const double want[4][2] = {{0, 0}, {2000, 0}, {2000, -2000}, {0, -2000}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(s.points[static_cast<std::size_t>(i)].x, want[i][0], 1e-9) << i;
        EXPECT_NEAR(s.points[static_cast<std::size_t>(i)].y, want[i][1], 1e-9) << i;
    }
    // The cutout 10 ft square is inset 5 ft on both axes, given by its edge
    // or by its distance.
    for (int specify : {0, 1}) {
        hiproof_values().add_cutout = 1;
        hiproof_values().specify = specify;
        hiproof_values().cutout_value = specify == 0 ? 10 : 5;
        ASSERT_EQ(compute_hiproofpnts(s), 1);
        EXPECT_EQ(hiproof_cutout_count(s), 4);
        const double hole[4][2] = {{500, -500}, {1500, -500}, {1500, -1500}, {500, -1500}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(s.cutout_points[static_cast<std::size_t>(i)].x, hole[i][0], 1e-9);
            EXPECT_NEAR(s.cutout_points[static_cast<std::size_t>(i)].y, hole[i][1], 1e-9);
        }
    }
    // 3 eaves: an equilateral triangle; 500 are taken.
    hiproof_values() = HIPROOF_VALUES{};
    hiproof_values().eaves = 3;
    ASSERT_EQ(compute_hiproofpnts(s), 1);
    EXPECT_NEAR(pnt_distance(s.points[2], s.points[0]), 2000, 1e-9);
    hiproof_values().eaves = 500;
    EXPECT_EQ(compute_hiproofpnts(s), 1);
    EXPECT_EQ(s.count, 500);
    hiproof_values() = HIPROOF_VALUES{};
    set_world_units_per_foot(saved);
}

TEST_F(AddRoofSpecial, HipRoofDlgKeepsItsValuesAndTakesNoNegativeSlope)
{
    program_settings().addroof_slope = 4.0;
    drv.expect_dialog("HipRoofDlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.text(101), "4");
        EXPECT_EQ(d.text(102), "20");
        EXPECT_EQ(d.text(100), "4");
        EXPECT_FALSE(d.checked(103));
        EXPECT_FALSE(d.enabled(104));
        EXPECT_EQ(d.items(104), (std::vector<std::string>{"Cutout Edge Length", "Distance to Cutout",
                                                          "On Slope Distance to Cutout"}));
        d.check(103);
        EXPECT_TRUE(d.enabled(104));
        EXPECT_TRUE(d.enabled(105));
        d.select(104, 2);
        EXPECT_EQ(d.text(200), "On Slope Distance to &Cutout:");
        d.set_text(100, "-3");
        d.set_text(101, "7");
        d.ok();
    });
    EXPECT_EQ(hiproof_dialog(main), 1);
    EXPECT_EQ(program_settings().addroof_slope, 0.0);
    EXPECT_EQ(hiproof_values().eaves, 7);
    EXPECT_EQ(hiproof_values().add_cutout, 1);
    EXPECT_EQ(hiproof_values().specify, 2);
    // Cancel changes nothing.
    drv.expect_dialog("HipRoofDlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.text(101), "7");
        EXPECT_TRUE(d.checked(103));
        d.set_text(101, "9");
        d.cancel();
    });
    EXPECT_EQ(hiproof_dialog(main), 0);
    EXPECT_EQ(hiproof_values().eaves, 7);
}

TEST_F(AddRoofSpecial, MultiHipEqualsTheRegularDrawnByHand)
{
    // By hand: 20 x 20 ft, clicked right, down, left, closed sloped.
    answer_addroof(drv, '0', 6.0, "HAND");
    SendMessageA(main, WM_COMMAND, ADDROOF_COMMAND, 0);
    PNT2D f = first_corner(main, cx_, cy_);
    click_at(main, off(f, 20, 0).x, f.y);
    click_at(main, off(f, 20, 20).x, off(f, 20, 20).y);
    click_at(main, f.x, off(f, 0, 20).y);
    answer_close(drv, "&Sloped");
    right_click_at(main, f.x, off(f, 0, 20).y);
    ASSERT_EQ(current_mode(), 0);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
    int hand = section_number("HAND");

    // The multi hip: 4 eaves of 20 ft, its first corner (running left, then
    // up) placed at the hand-drawn roof's lower right corner.
    start_hiproof("HIP", 4, 20);
    ADDROOF_STATE* s = addroof_state();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->step, 5);
    EXPECT_EQ(prompt_text(), "POSITION SECTION    A (Adjust)    T (Toggle Locator Point)");
    EXPECT_EQ(s->count, 4);
    EXPECT_DOUBLE_EQ(s->points[2].x, 20 * u_);
    EXPECT_DOUBLE_EQ(s->points[2].y, -20 * u_);
    // T moves the locator to the next corner: corner 1 (20 ft left of the
    // first) then sits on the cursor.
    key('T');
    EXPECT_EQ(s->locator, 1);
    click_at(main, f.x, off(f, 0, 20).y);
    ASSERT_EQ(current_mode(), 0);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
    int hip = section_number("HIP");
    ASSERT_NE(hip, -1);
    EXPECT_EQ(sec_list()[static_cast<std::size_t>(sections())]->rec.kind, SK_REGULAR);
    std::vector<POINT_REC> out = list_of(hip, PL_OUTLINE);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_DOUBLE_EQ(out[1].x, f.x);
    EXPECT_DOUBLE_EQ(out[1].y, f.y + 20 * u_);
    EXPECT_EQ(list_of(hip, PL_LOWAREA).size(), 5u);

    Planes p = planes_of(hip);
    EXPECT_EQ(p.planes.size(), 4u);
    EXPECT_NEAR(p.area, 400 * std::sqrt(1.25), 1e-6);
    EXPECT_NEAR(p.area, 447.21, 0.005);
    EXPECT_NEAR(p.zmax - p.zmin, 5.0, 1e-9);
    // Every hip runs from an eave corner to the apex: 15.00 ft.
    for (const V3D_POLYLIST* plane : p.planes) {
        const V3D_POINT* top = nullptr;
        for (const V3D_POINT& v : plane->polygon->vertices)
            if (!top || v.z > top->z)
                top = &v;
        for (const V3D_POINT& v : plane->polygon->vertices)
            if (v.z < top->z - 1) {
                double d = std::sqrt((v.x - top->x) * (v.x - top->x) + (v.y - top->y) * (v.y - top->y) +
                                     (v.z - top->z) * (v.z - top->z));
                EXPECT_NEAR(d, 15.0, 1e-9);
            }
    }
    EXPECT_EQ(plane_shapes(hip), plane_shapes(hand));

    // 6 eaves of 10 ft: a hexagon, apex 10 cos 30 x 6 / 12 up.
    start_hiproof("HEX", 6, 10);
    click_at(main, cx_ - 30 * u_, cy_);
    ASSERT_EQ(current_mode(), 0);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
    p = planes_of(section_number("HEX"));
    EXPECT_EQ(p.planes.size(), 6u);
    EXPECT_NEAR(p.area, 290.47, 0.005);
    EXPECT_NEAR(p.zmax - p.zmin, 4.330, 0.0005);
}

TEST_F(AddRoofSpecial, MultiHipCutoutsAndRefusals)
{
    // Cutout edge 10 and distance 5 give the same cutout section.
    std::vector<std::vector<POINT_REC>> holes;
    for (int specify : {0, 1}) {
        std::string name = specify == 0 ? "EDGE" : "DIST";
        start_hiproof(name, 4, 20, specify, specify == 0 ? 10 : 5);
        click_at(main, cx_, cy_);
        ASSERT_EQ(current_mode(), 0);
        EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
        int hip = section_number(name.c_str());
        ASSERT_NE(hip, -1);
        const SECT_NODE& hole = *sec_list().back();
        EXPECT_EQ(hole.rec.kind, SK_CUTOUT);
        SECT_REC parent;
        ASSERT_EQ(s_find_parent(hole.rec.number, parent, 1), 0);
        EXPECT_EQ(parent.number, hip);
        holes.push_back(list_of(hole.rec.number, PL_OUTLINE));
        ASSERT_EQ(holes.back().size(), 4u);
        std::vector<POINT_REC> roof = list_of(hip, PL_OUTLINE);
        EXPECT_NEAR(holes.back()[0].x - roof[0].x, 5 * u_, 1e-9);
        EXPECT_NEAR(holes.back()[0].y - roof[0].y, -5 * u_, 1e-9);
        // The roof's planes lose the hole: 447.21 less the sloped 10 x 10.
        EXPECT_NEAR(planes_of(hip).area, 300 * std::sqrt(1.25), 1e-6);
    }
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(holes[0][i].x, holes[1][i].x);
        EXPECT_DOUBLE_EQ(holes[0][i].y, holes[1][i].y);
    }

    // A cutout as long as the eave, or a distance of half the eave: the
    // message, and the roof alone.
    int before = sections();
    for (int specify : {0, 1}) {
        msgbox_script::expect(IDOK, specify == 0 ? "ERROR(compute_hiproofpnts): Cutout is too large."
                                                 : "ERROR(compute_hiproofpnts): Cutout is too small.");
        start_hiproof(specify == 0 ? "LARGE" : "SMALL", 4, 20, specify, specify == 0 ? 20 : 10);
        ASSERT_EQ(current_mode(), ADDROOF_MODE);
        click_at(main, cx_ - 25 * u_, cy_);
        ASSERT_EQ(current_mode(), 0);
        EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
    }
    EXPECT_EQ(sections(), before + 2);

    // 501 eaves: refused, the mode ends.
    msgbox_script::expect(IDOK, "ERROR(compute_hiproofpnts): Too many eaves.");
    start_hiproof("MANY", 501, 20);
    EXPECT_EQ(current_mode(), 0);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
    msgbox_script::expect(IDOK, "ERROR(compute_hiproofpnts): Too few eaves.");
    start_hiproof("FEW", 2, 20);
    EXPECT_EQ(current_mode(), 0);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());

    // A typed position that puts a corner below 0: message 601, nothing.
    start_hiproof("NEG", 4, 20);
    move_to(main, ref_point().x - 5 * u_, ref_point().y);  // right of the reference point
    drv.expect_dialog("CmdlineDlg", [](test::DialogModal& d) {
        d.set_text(100, "100000");
        d.set_text(101, "0");
        d.ok();
    });
    msgbox_script::expect(IDOK, "Negative point not accepted.");
    key('A');
    EXPECT_EQ(current_mode(), 0);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
    EXPECT_EQ(sections(), before + 2);
    EXPECT_EQ(msgbox_script::pending(), 0u);
}

// ---- Mansard ----

void answer_mansard(test::Driver& drv, int on_slope, const std::string& width, const std::string& slope,
                    int direction, int entered)
{
    drv.expect_dialog("MansardDlg", [=](test::DialogModal& d) {
        EXPECT_EQ(d.caption(), "Close Mansard");
        d.select(100, on_slope);
        EXPECT_EQ(d.text(101), on_slope ? "&Width On Slope:" : "&Width:");
        d.set_text(102, width);
        d.set_text(103, slope);
        d.select(104, direction);
        d.select(107, entered);
        d.ok();
    });
}

TEST_F(AddRoofSpecial, MansardClosesTheBandOnItsSide)
{
    // Two points 20 ft apart, width 5, clockwise: the 20 x 5 rectangle on
    // the right of the edge (below it on the plan).
    start_addroof('0', 6.0, "BAND");
    PNT2D a = first_corner(main, cx_, cy_);
    click_at(main, off(a, 20, 0).x, a.y);
    answer_close(drv, "&Mansard");
    answer_mansard(drv, 0, "5", "6", 0, 1);
    right_click_at(main, cx_, cy_);
    ASSERT_EQ(current_mode(), 0);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
    std::vector<POINT_REC> out = list_of(section_number("BAND"), PL_OUTLINE);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_NEAR(out[2].x, a.x - 20 * u_, 1e-9);
    EXPECT_NEAR(out[2].y, a.y + 5 * u_, 1e-9);
    EXPECT_NEAR(out[3].x, a.x, 1e-9);
    EXPECT_NEAR(out[3].y, a.y + 5 * u_, 1e-9);
    EXPECT_EQ(program_settings().mansard_width, 5.0);
    EXPECT_EQ(program_settings().mansard_edgetype, 1);
    // High edges entered: the first half and the last point are level.
    std::vector<POINT_REC> low = list_of(section_number("BAND"), PL_LOWAREA);
    ASSERT_EQ(low.size(), 5u);
    EXPECT_EQ(low[0].angle, -1.0);
    EXPECT_EQ(low[3].angle, -1.0);
    EXPECT_NEAR(low[2].angle, 26.565, 0.0005);

    // A right-angle corner: its offset 5 / sin 45 = 7.071 ft along the
    // bisector (down and to the left of the corner for the right side).
    start_addroof('0', 6.0, "CORNER");
    a = first_corner(main, cx_, cy_ - 30 * u_);
    click_at(main, off(a, 20, 0).x, a.y);
    click_at(main, off(a, 20, 20).x, off(a, 20, 20).y);
    answer_close(drv, "&Mansard");
    answer_mansard(drv, 0, "5", "6", 0, 0);
    right_click_at(main, cx_, cy_);
    ASSERT_EQ(current_mode(), 0);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
    out = list_of(section_number("CORNER"), PL_OUTLINE);
    ASSERT_EQ(out.size(), 6u);
    PNT2D corner{out[1].x, out[1].y, 0}, inner{out[4].x, out[4].y, 0};
    EXPECT_NEAR(pnt_distance(corner, inner) / u_, 5 * std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(pnt_distance(corner, inner) / u_, 7.071, 0.0005);
    EXPECT_NEAR(pnt_bearing(corner, inner), 225.0, 1e-9);

    // 13 ft on the slope at 5 in 12 is 12 ft in plan; counterclockwise puts
    // the band on the left (above the edge).
    start_addroof('0', 6.0, "SLOPED");
    a = first_corner(main, cx_, cy_ + 20 * u_);
    click_at(main, off(a, 20, 0).x, a.y);
    answer_close(drv, "&Mansard");
    answer_mansard(drv, 1, "13", "5", 1, 1);
    right_click_at(main, cx_, cy_);
    ASSERT_EQ(current_mode(), 0);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
    out = list_of(section_number("SLOPED"), PL_OUTLINE);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_NEAR(out[3].y, a.y - 12 * u_, 1e-9);
    EXPECT_EQ(program_settings().addroof_slope, 5.0);
}

TEST_F(AddRoofSpecial, MansardPointLimitsAndCancel)
{
    ADDROOF_STATE s;
    for (int i = 0; i < 251; ++i)
        s.points[static_cast<std::size_t>(i)] = PNT2D{cx_ - i * 0.2 * u_, cy_ + (i % 2) * 0.2 * u_, 0};
    s.count = 251;
    msgbox_script::expect(IDOK, "ERROR(close_mansard): Not enough room for mansard points.");
    EXPECT_EQ(close_mansard(main, s), 0);
    EXPECT_EQ(s.count, 251);
    s.count = 1;
    msgbox_script::expect(IDOK, "ERROR(close_mansard): Not enough points have been entered for mansard.");
    EXPECT_EQ(close_mansard(main, s), 0);
    s.count = 250;
    drv.expect_dialog("MansardDlg", [](test::DialogModal& d) { d.cancel(); });
    EXPECT_EQ(close_mansard(main, s), 0);
    EXPECT_EQ(s.count, 250);
    drv.expect_dialog("MansardDlg", [](test::DialogModal& d) { d.ok(); });
    EXPECT_EQ(close_mansard(main, s), 1);
    EXPECT_EQ(s.count, 500);
    EXPECT_EQ(msgbox_script::pending(), 0u);

    // A band that would reach below 0 is shifted to 100 with a warning.
    ADDROOF_STATE edge;
    edge.points[0] = PNT2D{3000, 10, 0};
    edge.points[1] = PNT2D{1000, 10, 0};  // to the right; its right side lies below
    edge.count = 2;
    program_settings().mansard_direction = 1;  // the left: above, below y 0
    program_settings().mansard_specify = 0;
    drv.expect_dialog("MansardDlg", [](test::DialogModal& d) { d.ok(); });
    msgbox_script::expect(IDOK, "WARNING: Roof section has been shifted out of negative coordinates.");
    EXPECT_EQ(close_mansard(main, edge), 1);
    double ymin = 1e300;
    for (int i = 0; i < 4; ++i)
        ymin = std::min(ymin, edge.points[static_cast<std::size_t>(i)].y);
    EXPECT_DOUBLE_EQ(ymin, 100.0);
    EXPECT_DOUBLE_EQ(edge.points[0].x, 3000.0);
}

TEST(MansardBand, NarrowCornerKeepsItsPoint)
{
    // A spike whose angle on the band's side is 10 degrees.
    std::vector<PNT2D> pts = {{0, 0, 0}, {1000, 0, 0}, {0, 0, 0}};
    pnt_at_bearing(pts[2], pts[1], 1000, 10.0);
    std::vector<PNT2D> band = mansard_band(pts, 100, 1);
    ASSERT_EQ(band.size(), 6u);
    EXPECT_DOUBLE_EQ(band[4].x, pts[1].x);
    EXPECT_DOUBLE_EQ(band[4].y, pts[1].y);
}

// ---- Wall ----

// A wall 30 x 8 ft clicked right, down, left and closed sloped; step 9.
PNT2D draw_wall(HWND main, test::Driver& drv, const std::string& name, double x, double y, double u)
{
    answer_addroof(drv, '9', 0, name);
    SendMessageA(main, WM_COMMAND, ADDROOF_COMMAND, 0);
    PNT2D f = first_corner(main, x, y);
    click_at(main, f.x - 30 * u, f.y);
    click_at(main, f.x - 30 * u, f.y + 8 * u);
    click_at(main, f.x, f.y + 8 * u);
    answer_close(drv, "&Sloped");
    right_click_at(main, f.x, f.y + 8 * u);
    return f;
}

TEST_F(AddRoofSpecial, WallEdgeByClickAndByTabWalkBuildTheSameSection)
{
    const char* const bottom = "SELECT WALL BOTTOM EDGE (F2 to walk through list)    T (Toggle Direction)";
    PNT2D f = draw_wall(main, drv, "CLICKED", cx_, cy_, u_);
    ADDROOF_STATE* s = addroof_state();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->step, 9);
    EXPECT_EQ(prompt_text(), bottom);
    EXPECT_EQ(s->edge, -1);
    // Beside every edge: no edge; over the lower edge (edge 2): that one.
    move_to(main, f.x - 15 * u_, f.y + 4 * u_);
    EXPECT_EQ(s->edge, -1);
    click_at(main, f.x - 15 * u_, f.y + 4 * u_);
    EXPECT_EQ(s->step, 9);
    move_to(main, f.x - 15 * u_, f.y + 8 * u_);
    EXPECT_EQ(s->edge, 2);
    click_at(main, f.x - 15 * u_, f.y + 8 * u_);
    ASSERT_EQ(current_mode(), 0);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
    int clicked = section_number("CLICKED");

    // The same edge by F2 and Tab: 0, 1, 2; Shift+Tab wraps from 0 to 3.
    draw_wall(main, drv, "WALKED", cx_, cy_, u_);
    s = addroof_state();
    drv.key(VK_F2);
    ASSERT_EQ(s->step, 10);
    EXPECT_EQ(GetCapture(), main);
    EXPECT_EQ(prompt_text(), "[<Shift>] <Tab> Next Edge, <Enter> Accept, <Esc> Quit");
    EXPECT_EQ(s->edge, 0);
    drv.key(VK_TAB, test::Shift);
    EXPECT_EQ(s->edge, 3);
    drv.key(VK_TAB);
    EXPECT_EQ(s->edge, 0);
    drv.key(VK_TAB);
    drv.key(VK_TAB);
    EXPECT_EQ(s->edge, 2);
    drv.key('X');  // ignored
    EXPECT_EQ(s->step, 10);
    drv.key(VK_RETURN);
    ASSERT_EQ(current_mode(), 0);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
    EXPECT_EQ(GetCapture(), nullptr);
    int walked = section_number("WALKED");
    for (int list : {PL_OUTLINE, PL_LOWAREA}) {
        std::vector<POINT_REC> a = list_of(clicked, list), b = list_of(walked, list);
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_DOUBLE_EQ(a[i].x, b[i].x);
            EXPECT_DOUBLE_EQ(a[i].y, b[i].y);
            EXPECT_DOUBLE_EQ(a[i].angle, b[i].angle);
        }
    }
    // The bottom edge chosen: the sloped low-area edge lies on it.
    std::vector<POINT_REC> low = list_of(clicked, PL_LOWAREA);
    ASSERT_EQ(low.size(), 5u);
    EXPECT_NEAR(low[0].y, f.y + 8 * u_, 1e-6);
    EXPECT_NEAR(low[1].y, f.y + 8 * u_, 1e-6);
    EXPECT_NEAR(low[0].angle, std::atan(0.125 / 12) * 180 / PI, 1e-9);
    EXPECT_EQ(planes_of(clicked).planes.size(), planes_of(walked).planes.size());

    // T: the top variant; its sloped edge on the far side.
    draw_wall(main, drv, "TOP", cx_, cy_, u_);
    s = addroof_state();
    key('T');
    EXPECT_EQ(s->wall_top, 1);
    EXPECT_EQ(prompt_text(), "SELECT WALL TOP EDGE (F2 to walk through list)    T (Toggle Direction)");
    click_at(main, f.x - 15 * u_, f.y + 8 * u_);
    ASSERT_EQ(current_mode(), 0);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
    low = list_of(section_number("TOP"), PL_LOWAREA);
    ASSERT_EQ(low.size(), 5u);
    EXPECT_NEAR(low[0].y, f.y, 1e-6);
    EXPECT_NEAR(low[1].y, f.y, 1e-6);

    // Esc in the walk abandons: nothing stored, the mouse released.
    int before = sections();
    draw_wall(main, drv, "GONE", cx_, cy_, u_);
    drv.key(VK_F2);
    drv.key(VK_ESCAPE);
    EXPECT_EQ(current_mode(), 0);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(sections(), before);
}

}  // namespace
