// Dormers, dutch gables and eave extensions built from the wizard state
// through the section store, read back from it and from the rebuilt roof
// planes; every figure a closed form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "editing/dormerbuild.h"
#include "estimating/repinfo.h"
#include "estimating/report.h"
#include "estimating/sectlist.h"
#include "geometry/edgetags.h"
#include "geometry/plantests.h"
#include "model/dirs.h"
#include "model/points.h"
#include "model/sectchains.h"
#include "model/sectnames.h"
#include "platform/crt.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "tests/editing/dormer_fixture.h"

namespace {

using namespace dormertest;

constexpr double SLOPE_FACTOR6 = 1.118033988749895;  // sqrt(1 + 0.5^2)
constexpr double ROOT2 = 1.4142135623730951;

using Points = std::vector<std::pair<double, double>>;

void expect_points(const Points& got, const Points& want, const std::string& what)
{
    SCOPED_TRACE(what);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].first, want[i].first, 1e-6) << "point " << i;
        EXPECT_NEAR(got[i].second, want[i].second, 1e-6) << "point " << i;
    }
}

std::vector<double> angles_of(const std::vector<POINT_REC>& pts)
{
    std::vector<double> out;
    for (const POINT_REC& p : pts)
        if (!is_separator(p))
            out.push_back(p.angle);
    return out;
}

// The planes of a section's node (the dormers merged into it) whose id is
// number.
double area_of_id(const ROOF_NODE& node, int number)
{
    double a = 0;
    for (const auto& p : node.planes)
        if (p.id == number && p.polygon)
            a += plane_area(*p.polygon);
    return a;
}

double length_tagged(const PlaneList& planes, double tag)
{
    double len = 0;
    for (const auto& [a, b] : edges_tagged(planes, tag))
        len += vec_distance(a, b);
    return len;
}

class DormerBuild : public DormerProject {
protected:
    // A Gable dormer 6 ft wide at 12 in 12 whose front corner is 17 ft
    // along the front eave and 2 ft in, overhangs 0.
    DORMER_STATE& gable_dormer(int specify, double value)
    {
        DORMER_STATE& st = on_front_eave(DK_DORMER, 17, 2);
        st.style = DS_GABLE;
        st.slope = 12;
        st.width = 6;
        st.specify = specify;
        st.value = value;
        return st;
    }
};

TEST_F(DormerBuild, GableDormerFromEachSpecifyIsOneSection)
{
    struct Case {
        int specify;
        double value;
        double z;
    };
    // Elevation 12, Edge Length 2 and Ridge Length 8 describe one dormer;
    // Edge Length 4 lifts it to 13.
    int n = 0;
    for (const Case& c : {Case{0, 12, 12}, Case{1, 2, 12}, Case{2, 8, 12}, Case{1, 4, 13}}) {
        SCOPED_TRACE("specify " + std::to_string(c.specify) + " value " + std::to_string(c.value));
        const std::string tag = std::to_string(n++);
        int main_no = gable(("MAIN" + tag).c_str());
        DORMER_STATE& st = gable_dormer(c.specify, c.value);
        std::snprintf(st.name, sizeof st.name, "DORM%s", tag.c_str());
        DORMER_FIGURE fig = dormer_figure(st);
        EXPECT_NEAR(fig.front, 2.0, 1e-9);
        EXPECT_NEAR(fig.elevation, c.z, 1e-9);
        ASSERT_EQ(create_dormer(st), 1);
        EXPECT_EQ(st.step, DORMER_STEP_FINISHED);
        EXPECT_EQ(current_section()->rec.number, main_no);
        const SECT_NODE& d = *sec_list().back();
        EXPECT_EQ(d.rec.kind, SK_DORMER);
        EXPECT_EQ(std::string(d.rec.name), "DORM" + tag);
        // Depth: the ridge at z + 3 meets the roof (z - 10) / 0.5 ft from
        // the eave.
        double depth = (c.z + 3 - 10) / 0.5 - 2;
        std::vector<POINT_REC> outline = list_of(d.rec.number, PL_OUTLINE);
        expect_points(model_points(outline), {{17, 2}, {17, 2 + depth}, {23, 2 + depth}, {23, 2}}, "outline");
        for (const POINT_REC& p : outline) {
            EXPECT_NEAR(p.z, c.z, 1e-9);
            EXPECT_NEAR(p.angle, 45.0, 1e-9);
            EXPECT_EQ(p.partial_panel, 0);
        }
        std::vector<POINT_REC> low = list_of(d.rec.number, PL_LOWAREA);
        ASSERT_EQ(low.size(), 5u);
        EXPECT_TRUE(is_separator(low[4]));
        EXPECT_EQ(low[4].y, -2.0);
        EXPECT_EQ(angles_of(low), (std::vector<double>{45.0, -1.0, 45.0, -1.0}));
        EXPECT_EQ(low[0].partial_panel, 1);
        EXPECT_TRUE(list_of(d.rec.number, PL_DETAILS).empty());
    }
}

TEST_F(DormerBuild, GableDormerIsCutIntoTheRoof)
{
    int main_no = gable();
    ROOF_NODE before;
    ASSERT_EQ(rebuild_roof_node("MAIN", before), 1);
    EXPECT_NEAR(total_area(before.planes), 2 * 600 * SLOPE_FACTOR6, 1e-3);  // 1341.64

    DORMER_STATE& st = gable_dormer(0, 12);
    ASSERT_EQ(create_dormer(st), 1);
    int dormer = sec_list().back()->rec.number;

    ROOF_NODE node;
    ASSERT_EQ(rebuild_roof_node("MAIN", node), 1);
    // Two dormer planes of 15 sq ft in plan at 12 in 12.
    int dormer_planes = 0;
    for (const auto& p : node.planes)
        if (p.id == dormer) {
            ++dormer_planes;
            EXPECT_NEAR(plane_area(*p.polygon), 15 * ROOT2, 1e-3);
        }
    EXPECT_EQ(dormer_planes, 2);
    // The front plane loses the 30 sq ft footprint; the back one is whole.
    double front = 0, back = 0;
    for (const auto& p : node.planes) {
        if (p.id != main_no)
            continue;
        double a = plane_area(*p.polygon);
        double cy = 0;
        for (const auto& v : p.polygon->vertices)
            cy += v.y;
        (cy / p.polygon->count() < 15 ? front : back) += a;
    }
    EXPECT_NEAR(front, 570 * SLOPE_FACTOR6, 1e-2);  // 637.28
    EXPECT_NEAR(back, 600 * SLOPE_FACTOR6, 1e-2);   // 670.82
    EXPECT_NEAR(total_area(node.planes), 1350.53, 5e-3);

    // The ridge of 8 ft at 15 ft, two valleys of sqrt(54) from the dormer's
    // eaves 4 ft in at 12 ft to the ridge's end 10 ft in (each edge listed
    // by both its planes).
    EXPECT_NEAR(length_tagged(node.planes, EDGE_RIDGE), 2 * (40.0 + 8.0), 1e-6);
    auto valleys = edges_tagged(node.planes, EDGE_VALLEY);
    ASSERT_EQ(valleys.size(), 4u);
    for (const auto& [a, b] : valleys) {
        EXPECT_NEAR(vec_distance(a, b), std::sqrt(54.0), 1e-6);
        const V3D_POINT& low = a.z < b.z ? a : b;
        const V3D_POINT& high = a.z < b.z ? b : a;
        EXPECT_NEAR(low.y, 4.0, 1e-6);
        EXPECT_NEAR(low.z, 12.0, 1e-6);
        EXPECT_NEAR(high.x, 20.0, 1e-6);
        EXPECT_NEAR(high.y, 10.0, 1e-6);
        EXPECT_NEAR(high.z, 15.0, 1e-6);
    }

    // What the estimate and the reports count: the rebuilt section list.
    ASSERT_EQ(metaldata_to_view3d(6), 1);
    double counted = 0;
    for (const V3D_SECTLIST& n : coverage_list())
        counted += total_area(n.planes);
    EXPECT_NEAR(counted, 1350.53, 5e-3);
}

TEST_F(DormerBuild, OverhangsLeaveTheWallsFootprintAsTheHole)
{
    int main_no = gable();
    DORMER_STATE& st = gable_dormer(0, 12);
    st.side_overhang = 6;
    st.front_overhang = 6;
    ASSERT_EQ(create_dormer(st), 1);
    int dormer = sec_list().back()->rec.number;
    INF_REC info = defaults_of(dormer);
    EXPECT_EQ(info.dormer_side_overhang, 6.0);
    EXPECT_EQ(info.dormer_front_overhang, 6.0);
    EXPECT_EQ(info.outline_slope, program_settings().addroof_slope);

    ROOF_NODE node;
    ASSERT_EQ(rebuild_roof_node("MAIN", node), 1);
    EXPECT_NEAR(area_of_id(node, dormer), 2 * 15 * ROOT2, 1e-3);
    EXPECT_NEAR(area_of_id(node, main_no), (1200 - 25) * SLOPE_FACTOR6, 1e-2);  // hole of 27.95
}

TEST_F(DormerBuild, StylesTable)
{
    gable();
    struct Case {
        int style;
        std::vector<double> low;  // edge angles of the low area; empty: none
        int outline_end_type;
    };
    const double a = 45.0;
    for (const Case& c : {Case{DS_GABLE, {a, -1, a, -1}, 0}, Case{DS_HIP, {a, -1, a, a}, 0},
                          Case{DS_SHED, {-1, -1, -1, a}, 0}, Case{DS_BARREL, {}, 1}}) {
        SCOPED_TRACE("style " + std::to_string(c.style));
        DORMER_STATE& st = on_front_eave(DK_DORMER, 17, 2);
        std::snprintf(st.name, sizeof st.name, "D%d", c.style);
        st.style = c.style;
        st.slope = 12;
        st.width = 6;
        st.value = 12;
        st.barrel_height = 3;
        ASSERT_EQ(create_dormer(st), 1);
        const SECT_NODE& d = *sec_list().back();
        EXPECT_EQ(d.rec.kind, c.style == DS_BARREL ? SK_BARREL_DORMER : SK_DORMER);
        std::vector<POINT_REC> outline = list_of(d.rec.number, PL_OUTLINE);
        ASSERT_EQ(outline.size(), 4u);
        EXPECT_EQ(outline[0].partial_panel, c.outline_end_type);
        std::vector<POINT_REC> low = list_of(d.rec.number, PL_LOWAREA);
        EXPECT_EQ(angles_of(low), c.low);
    }
}

TEST_F(DormerBuild, ShedDepthMeetsTheParentRoof)
{
    struct Case {
        double slope;
        double depth;
        double plane;  // sq ft; 0: not checked
    };
    // 3 in 12 from 2 ft up at 12 ft meets the 6 in 12 roof 4 ft behind its
    // front (the plane stops there); parallel roofs take the width.
    for (const Case& c : {Case{3, 4.01, 24 * std::sqrt(1 + 1 / 16.0)}, Case{6, 6.01, 0}}) {
        SCOPED_TRACE("shed at " + std::to_string(c.slope));
        const std::string parent = "MAIN" + std::to_string(static_cast<int>(c.slope));
        gable(parent.c_str());
        DORMER_STATE& st = on_front_eave(DK_DORMER, 17, 2);
        std::snprintf(st.name, sizeof st.name, "SHED%d", static_cast<int>(c.slope));
        st.style = DS_SHED;
        st.slope = c.slope;
        st.width = 6;
        st.value = 12;
        EXPECT_NEAR(dormer_figure(st).depth, c.depth, 1e-9);
        ASSERT_EQ(create_dormer(st), 1);
        int dormer = sec_list().back()->rec.number;
        expect_points(model_points(list_of(dormer, PL_OUTLINE)),
                      {{17, 2}, {17, 2 + c.depth}, {23, 2 + c.depth}, {23, 2}}, "outline");
        if (c.plane > 0) {
            ROOF_NODE node;
            ASSERT_EQ(rebuild_roof_node(parent.c_str(), node), 1);
            EXPECT_NEAR(area_of_id(node, dormer), c.plane, 1e-2);  // 24.74
        }
    }
}

TEST_F(DormerBuild, BarrelSpringingAngles)
{
    struct Case {
        double height;
        double a1, a2, built;
        bool warned;
    };
    const double a = std::acos(3.0 / 3.25) * 180.0 / 3.14159265358979323846;  // 22.62
    for (const Case& c : {Case{3, 0, 180, 3, false}, Case{2, a, 180 - a, 2, false}, Case{0, 0, 180, 3, true},
                          Case{4, 0, 180, 3, true}}) {
        SCOPED_TRACE("height " + std::to_string(c.height));
        BARREL_ANGLES arc = barrel_dormer_angles(6, c.height);
        EXPECT_NEAR(arc.a1, c.a1, 1e-9);
        EXPECT_NEAR(arc.a2, c.a2, 1e-9);
        EXPECT_EQ(arc.bad_height, c.warned);
    }
    EXPECT_NEAR(a, 22.62, 0.005);

    // Built: the warning, then a half cylinder of height 3.
    gable();
    DORMER_STATE& st = on_front_eave(DK_DORMER, 17, 2);
    st.style = DS_BARREL;
    st.width = 6;
    st.value = 12;
    st.barrel_height = 4;
    msgbox_script::expect(IDOK, "WARNING: Bad Height; default angles of 0\xB0 and 180\xB0 will be used.");
    ASSERT_EQ(create_dormer(st), 1);
    EXPECT_EQ(msgbox_script::pending(), 0u);
    EXPECT_EQ(st.barrel_height, 3.0);
    std::vector<POINT_REC> outline = list_of(sec_list().back()->rec.number, PL_OUTLINE);
    EXPECT_EQ(angles_of(outline), (std::vector<double>{0, -1, 180, -1}));
    // The top at 15 meets the roof 10 ft from the eave.
    EXPECT_NEAR(model_y(outline[1].y), 10.0, 1e-9);
}

TEST_F(DormerBuild, WallCornerLocatorsPutTheFrontTheOverhangNearerTheEave)
{
    gable();
    struct Case {
        int locator;
        double place_along;  // ft from the eave's start (x = 40)
        double q_x, f_x, front_y;
    };
    // Side and front overhangs 6 in: the wall corners stand half a foot
    // inside the roof's corners.
    for (const Case& c : {Case{0, 17, 23, 17, 2}, Case{1, 23, 23, 17, 2}, Case{2, 17, 23.5, 17.5, 1.5},
                          Case{3, 23, 22.5, 16.5, 1.5}}) {
        SCOPED_TRACE("locator " + std::to_string(c.locator));
        DORMER_STATE& st = on_front_eave(DK_DORMER, c.place_along, 2);
        st.locator = c.locator;
        st.slope = 12;
        st.width = 6;
        st.value = 12;
        st.side_overhang = 6;
        st.front_overhang = 6;
        DORMER_FIGURE fig = dormer_figure(st);
        EXPECT_NEAR(fig.front, c.front_y, 1e-9);
        EXPECT_NEAR(model_x(fig.q.x), c.q_x, 1e-9);
        EXPECT_NEAR(model_y(fig.q.y), c.front_y, 1e-9);
        EXPECT_NEAR(model_x(fig.f.x), c.f_x, 1e-9);
        EXPECT_NEAR(model_y(fig.f.y), c.front_y, 1e-9);
    }
}

TEST_F(DormerBuild, DormerIsTheParentsLastChild)
{
    int main_no = gable();
    char kid[] = "FIRSTKID";
    ASSERT_EQ(create_section(kid, SK_CUTOUT), 1);
    int first = current_section()->rec.number;
    place_newsect(1, "MAIN");
    int prev = -1;
    for (auto [x, y] : Points{{2, 20}, {6, 20}, {6, 24}})
        prev = add_pnt(PL_OUTLINE, store_world_x(x), store_world_y(y), 0, -1, 0, 0, 1, prev, -1);
    start_sec(0, main_no);
    SECT_REC r, m;

    DORMER_STATE& st = gable_dormer(0, 12);
    ASSERT_EQ(create_dormer(st), 1);
    int dormer = sec_list().back()->rec.number;
    s_get_rec(main_no, m);
    EXPECT_EQ(m.first_child, first);
    s_get_rec(first, r);
    EXPECT_EQ(r.next_sibling, dormer);
    s_get_rec(dormer, r);
    EXPECT_EQ(r.next_sibling, -1);
    EXPECT_EQ(r.prev_connected, -1);
    EXPECT_EQ(r.next_connected, -1);
}

// An eave of pitch 0 gives no depth from the roof: the dormer is as deep
// as it is wide, every number finite.
TEST_F(DormerBuild, FlatEaveTakesTheWidthAsDepth)
{
    roof("FLAT", {{0, 0}, {40, 0}, {40, 30}, {0, 30}}, {0, -1, 0, -1}, 10.0);
    DORMER_STATE& st = on_front_eave(DK_DORMER, 17, 2, 0.0);
    st.slope = 12;
    st.width = 6;
    st.value = 12;
    for (int style : {DS_GABLE, DS_HIP, DS_BARREL}) {
        st.style = style;
        st.barrel_height = 3;
        EXPECT_EQ(dormer_figure(st).depth, 6.0) << style;
    }
    ASSERT_EQ(create_dormer(st), 1);
    for (const POINT_REC& p : list_of(sec_list().back()->rec.number, PL_OUTLINE)) {
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    }
    expect_points(model_points(list_of(sec_list().back()->rec.number, PL_OUTLINE)),
                  {{17, 2}, {17, 8}, {23, 8}, {23, 2}}, "outline");
}

// A corner at a negative world coordinate is refused as every point entry
// refuses it: nothing is built.
TEST_F(DormerBuild, NegativeCornerIsRefused)
{
    gable();
    std::size_t sections = sec_list().size();
    DORMER_STATE& st = gable_dormer(0, 12);
    st.place_y = 3 * u_;  // the back corners 8 ft into the roof, past y = 0
    msgbox_script::expect(IDOK, "Negative point not accepted.");
    EXPECT_EQ(create_dormer(st), 0);
    EXPECT_EQ(sec_list().size(), sections);
    EXPECT_NE(st.step, DORMER_STEP_FINISHED);

    DORMER_STATE& ext = on_front_eave(DK_EAVEEXTENSION, 15, 0);
    ext.slope = 3;
    ext.width = 10;
    ext.value = 4;
    ext.locator = 1;  // the extension lies 10 ft back along the eave, past x = 0
    ext.place_x = 5 * u_;
    msgbox_script::expect(IDOK, "Negative point not accepted.");
    EXPECT_EQ(create_eaveextension(ext), 0);
    EXPECT_EQ(sec_list().size(), sections);
    EXPECT_TRUE(list_of(current_section()->rec.number, PL_DETAILS).empty());
}

// ---- Eave extensions ----

class EaveExtension : public DormerProject {
protected:
    // The gable with eave material 5 and transition material 6.
    int gable_with_materials(const char* name = "MAIN")
    {
        int g = gable(name);
        SECT_REC rec;
        s_get_rec(g, rec);
        INF_REC info;
        i_get_rec(rec.info_index, info);
        info.detail_material[ADI_EAVE] = 5;
        info.detail_material[ADI_TRANSITION] = 6;
        i_put_rec(rec.info_index, info);
        return g;
    }
    DORMER_STATE& extension(double along, double width, double slope, int specify, double value)
    {
        DORMER_STATE& st = on_front_eave(DK_EAVEEXTENSION, along, 0);
        st.width = width;
        st.slope = slope;
        st.specify = specify;
        st.value = value;
        return st;
    }
    // The detail runs of a section: (from x, to x, code) in model feet.
    struct Run {
        double from, to;
        int code;
    };
    std::vector<Run> runs_of(int number)
    {
        std::vector<POINT_REC> pts = list_of(number, PL_DETAILS);
        std::vector<Run> out;
        for (std::size_t i = 0; i + 2 < pts.size(); i += 3) {
            EXPECT_TRUE(is_separator(pts[i + 2]));
            EXPECT_NEAR(model_y(pts[i].y), 0.0, 1e-9);
            EXPECT_NEAR(model_y(pts[i + 1].y), 0.0, 1e-9);
            out.push_back(Run{model_x(pts[i].x), model_x(pts[i + 1].x), static_cast<int>(pts[i + 2].y)});
        }
        return out;
    }
    void expect_runs(const std::vector<Run>& got, const std::vector<Run>& want)
    {
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE("run " + std::to_string(i));
            EXPECT_NEAR(got[i].from, want[i].from, 1e-6);
            EXPECT_NEAR(got[i].to, want[i].to, 1e-6);
            EXPECT_EQ(got[i].code, want[i].code);
        }
    }
};

TEST_F(EaveExtension, LengthAndLengthOnSlope)
{
    struct Case {
        int specify;
        double len, eave, area;
    };
    const double c = std::cos(std::atan(0.25));
    for (const Case& k : {Case{0, 4, 9, 41.23}, Case{1, 4 * c, 10 - 4 * c * 0.25, 40.00}}) {
        SCOPED_TRACE("specify " + std::to_string(k.specify));
        const std::string tag = std::to_string(k.specify);
        int g = gable_with_materials(("MAIN" + tag).c_str());
        DORMER_STATE& st = extension(15, 10, 3, k.specify, 4);
        std::snprintf(st.name, sizeof st.name, "EXT%s", tag.c_str());
        ASSERT_EQ(create_eaveextension(st), 1);
        EXPECT_EQ(current_section()->rec.number, g);
        const SECT_NODE& ext = *sec_list().back();
        EXPECT_EQ(ext.rec.kind, SK_REGULAR);
        EXPECT_EQ(std::string(ext.rec.name), "EXT" + tag);
        std::vector<POINT_REC> outline = list_of(ext.rec.number, PL_OUTLINE);
        expect_points(model_points(outline), {{25, 0}, {25, -k.len}, {15, -k.len}, {15, 0}}, "outline");
        EXPECT_NEAR(outline[0].z, k.eave, 1e-9);
        std::vector<POINT_REC> low = list_of(ext.rec.number, PL_LOWAREA);
        ASSERT_EQ(low.size(), 4u);  // no closer
        double alpha = pitch_deg(3);
        EXPECT_EQ(angles_of(low), (std::vector<double>{-1, alpha, -1, -1}));
        EXPECT_EQ(low[0].partial_panel, 1);
        // The end of the parent's chain, slope field 3.
        EXPECT_EQ(chain_tail_number(g), ext.rec.number);
        EXPECT_EQ(chain_head_number(ext.rec.number), g);
        EXPECT_EQ(defaults_of(ext.rec.number).outline_slope, 3.0);
        ROOF_NODE node;
        ASSERT_EQ(rebuild_roof_node(ext.rec.name, node), 1);
        ASSERT_EQ(node.planes.size(), 1u);
        EXPECT_NEAR(total_area(node.planes), k.area, 5e-3);
    }
    EXPECT_NEAR(4 * c, 3.8806, 5e-5);
    EXPECT_NEAR(10 - 4 * c * 0.25, 9.0299, 5e-5);
}

TEST_F(EaveExtension, RunsOnTheParentEave)
{
    struct Case {
        const char* what;
        double along, width, slope;
        std::vector<Run> runs;
    };
    const std::vector<Case> cases = {
        // The eave without material, the transition under the extension,
        // the eave material where the eave stays uncovered.
        {"3 in 12", 15, 10, 3, {{0, 40, -1}, {15, 25, -106}, {0, 15, -105}, {25, 40, -105}}},
        {"6 in 12", 15, 10, 6, {{0, 15, -105}, {25, 40, -105}}},
        {"whole eave", 0, 40, 6, {}},
        {"whole eave, 3 in 12", 0, 40, 3, {{0, 40, -1}, {0, 40, -106}}},
        // Past the eave's end: runs stay on the eave.
        {"past the end", 35, 10, 3, {{0, 40, -1}, {0, 5, -106}, {5, 40, -105}}},
        {"before the start", -5, 10, 6, {{0, 35, -105}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string tag = std::to_string(n++);
        int g = gable_with_materials(("MAIN" + tag).c_str());
        DORMER_STATE& st = extension(c.along, c.width, c.slope, 0, 4);
        std::snprintf(st.name, sizeof st.name, "EXT%s", tag.c_str());
        ASSERT_EQ(create_eaveextension(st), 1);
        expect_runs(runs_of(g), c.runs);
    }
}

TEST_F(EaveExtension, NoDetailsWhenTheSettingIsOff)
{
    int g = gable_with_materials();
    program_settings().eaveextension_dodetails = 0;
    DORMER_STATE& st = extension(15, 10, 3, 0, 4);
    ASSERT_EQ(create_eaveextension(st), 1);
    EXPECT_TRUE(list_of(g, PL_DETAILS).empty());
    program_settings().eaveextension_dodetails = 1;
}

// ---- Dutch gables ----

class DutchGable : public DormerProject {
protected:
    // The hip 40 x 20 ft, eaves at 10 ft, sides at 6 in 12 and ends at
    // end_rise in 12.
 int hip(double end_rise, const char* name = "HIP")
    {
        double s = pitch_deg(6), e = pitch_deg(end_rise);
        return roof(name, {{0, 0}, {40, 0}, {40, 20}, {0, 20}}, {s, e, s, e}, 10.0);
    }
    // The state as the apex search leaves it for the end at x = 40: the
    // eave corners, the start carrying the end's pitch and the eave
    // elevation, the end the side planes' pitch.
    DORMER_STATE& dutch(double end_rise, int specify, double value, double front_overhang)
    {
        DORMER_STATE* st = new_dormer_state();
        st->kind = DK_DUTCHGABLE;
        std::snprintf(st->name, sizeof st->name, "DUTCH");
        st->edge_start.x = store_world_x(40);
        st->edge_start.y = store_world_y(20);
        st->edge_start.z = 10;
        st->edge_start.angle = pitch_deg(end_rise);
        st->edge_end.x = store_world_x(40);
        st->edge_end.y = store_world_y(0);
        st->edge_end.angle = pitch_deg(6);
        st->specify = specify;
        st->value = value;
        st->front_overhang = front_overhang;
        st->parent = current_section()->rec.number;
        return *st;
    }
};

TEST_F(DutchGable, EachSpecifyGivesOneSection)
{
    struct Case {
        double end_rise;
        int specify;
        double value;
        double face_x, half_width, z, apex_x;
    };
    const std::vector<Case> cases = {
        {6, 1, 4, 36, 6, 12, 30},      // Up 4
        {6, 0, 12, 36, 6, 12, 30},     // Width 12
        {6, 3, 6.7082039, 36, 6, 12, 30},  // Width On Slope
        {6, 2, 4 / std::cos(std::atan(0.5)), 36, 6, 12, 30},  // Up On Slope
        {12, 1, 2, 38, 6, 12, 35},     // a 12 in 12 end: u 3, W 12
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("end " + std::to_string(c.end_rise) + " specify " + std::to_string(c.specify));
        const std::string tag = std::to_string(n++);
        int h = hip(c.end_rise, ("HIP" + tag).c_str());
        DORMER_STATE& st = dutch(c.end_rise, c.specify, c.value, 0);
        std::snprintf(st.name, sizeof st.name, "DUTCH%s", tag.c_str());
        std::size_t before = sec_list().size();
        ASSERT_EQ(create_dormer(st), 1);
        EXPECT_EQ(sec_list().size(), before + 1);
        const SECT_NODE& d = *sec_list().back();
        EXPECT_EQ(d.rec.kind, SK_DORMER);
        std::vector<POINT_REC> outline = list_of(d.rec.number, PL_OUTLINE);
        expect_points(model_points(outline),
                      {{c.face_x, 10 - c.half_width}, {c.apex_x, 10 - c.half_width}, {c.apex_x, 10 + c.half_width},
                       {c.face_x, 10 + c.half_width}},
                      "outline");
        for (const POINT_REC& p : outline) {
            EXPECT_NEAR(p.z, c.z, 1e-6);
            EXPECT_NEAR(p.angle, pitch_deg(6), 1e-9);
        }
        EXPECT_EQ(angles_of(list_of(d.rec.number, PL_LOWAREA)),
                  (std::vector<double>{pitch_deg(6), -1, pitch_deg(6), -1}));
        INF_REC info = defaults_of(d.rec.number);
        EXPECT_EQ(info.dormer_side_overhang, 0.0);
        EXPECT_EQ(info.dormer_front_overhang, 0.0);
        SECT_REC parent;
        s_get_rec(h, parent);
        EXPECT_EQ(parent.first_child, d.rec.number);
        // The gable's ridge ends at the hip's apex, 15 ft high.
        ROOF_NODE node;
        ASSERT_EQ(rebuild_roof_node(("HIP" + tag).c_str(), node), 1);
        double top = 0;
        for (const auto& p : node.planes)
            if (p.id == d.rec.number)
                for (const auto& v : p.polygon->vertices)
                    top = std::max(top, v.z);
        EXPECT_NEAR(top, 15.0, 1e-6);
    }
}

TEST_F(DutchGable, FrontOverhangAddsTheStripBehindTheFace)
{
    int h = hip(6);
    program_settings().addroof_slope = 7;
    SECT_REC rec;
    s_get_rec(h, rec);
    INF_REC info;
    i_get_rec(rec.info_index, info);
    info.detail_material[ADI_HEADWALL] = 9;
    i_put_rec(rec.info_index, info);

    DORMER_STATE& st = dutch(6, 1, 4, 6);
    std::size_t before = sec_list().size();
    ASSERT_EQ(create_dormer(st), 1);
    ASSERT_EQ(sec_list().size(), before + 2);
    const SECT_NODE& strip = *sec_list().back();
    EXPECT_EQ(strip.rec.kind, SK_REGULAR);
    EXPECT_STREQ(strip.rec.name, "HIP1");
    expect_points(model_points(list_of(strip.rec.number, PL_OUTLINE)),
                  {{36, 4}, {35.5, 4.5}, {35.5, 15.5}, {36, 16}}, "outline");
    std::vector<POINT_REC> low = list_of(strip.rec.number, PL_LOWAREA);
    expect_points(model_points(low), {{36, 4}, {35.5, 4}, {35.5, 16}, {36, 16}}, "low area");
    EXPECT_EQ(angles_of(low), (std::vector<double>{-1, -1, -1, pitch_deg(6)}));
    // 5.75 sq ft in plan.
    Points o = model_points(list_of(strip.rec.number, PL_OUTLINE));
    double twice = 0;
    for (std::size_t i = 0; i < o.size(); ++i)
        twice += o[i].first * o[(i + 1) % o.size()].second - o[(i + 1) % o.size()].first * o[i].second;
    EXPECT_NEAR(std::fabs(twice) / 2, 5.75, 1e-9);
    // The headwall run of 11 ft with the chain's headwall material.
    std::vector<POINT_REC> runs = list_of(strip.rec.number, PL_DETAILS);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_NEAR(std::fabs(model_y(runs[1].y) - model_y(runs[0].y)), 11.0, 1e-9);
    EXPECT_EQ(runs[2].y, -109.0);
    EXPECT_EQ(chain_tail_number(h), strip.rec.number);
    EXPECT_EQ(defaults_of(strip.rec.number).outline_slope, 7.0);

    // Its plane is the outline on the hip end's slope (the low area behind
    // the face is wider): the corners beside the hips stay under the
    // hip's own planes (its sides with the gable cut in), not the strip's.
    ROOF_NODE node;
    ASSERT_EQ(rebuild_roof_node("HIP1", node), 1);
    ASSERT_EQ(node.planes.size(), 1u);
    EXPECT_NEAR(area_of_id(node, strip.rec.number), 5.75 * SLOPE_FACTOR6, 1e-9);
    auto in_plan = [](const V3D_POLYLIST& plane, double x, double y) {
        return pnt_in_polygon(x, y, plane.polygon->vertices.data(), plane.polygon->count()) != 0;
    };
    ROOF_NODE parent;
    ASSERT_EQ(rebuild_roof_node("HIP", parent), 1);
    for (const auto& corner : Points{{35.6, 4.2}, {35.6, 15.8}}) {
        SCOPED_TRACE(std::to_string(corner.second));
        EXPECT_FALSE(in_plan(node.planes.front(), corner.first, corner.second));
        EXPECT_TRUE(std::any_of(parent.planes.begin(), parent.planes.end(), [&](const V3D_POLYLIST& p) {
            return in_plan(p, corner.first, corner.second);
        }));
    }
    EXPECT_TRUE(in_plan(node.planes.front(), 35.75, 10));
    program_settings().addroof_slope = 12;
}

TEST_F(DutchGable, OnlyTheDormerWithoutOverhang)
{
    hip(6);
    std::size_t before = sec_list().size();
    ASSERT_EQ(create_dormer(dutch(6, 1, 4, 0)), 1);
    EXPECT_EQ(sec_list().size(), before + 1);
}

TEST_F(DutchGable, OnlyTheDormerAtTheSectionLimit)
{
    // Fill the project up to one record short of 1000: the dormer takes
    // it and no room is left for the strip.
    int h = hip(6);
    for (std::size_t i = sec_list().size(); i < 999; ++i) {
        char name[21];
        std::snprintf(name, sizeof name, "F%zu", i);
        ASSERT_EQ(create_section(name, SK_REGULAR), 1);
    }
    start_sec(0, h);
    msgbox_script::expect(IDOK, "Sections");
    ASSERT_EQ(create_dormer(dutch(6, 1, 4, 6)), 1);
    EXPECT_EQ(sec_list().size(), 1000u);
    EXPECT_EQ(sec_list().back()->rec.kind, SK_DORMER);
}

TEST_F(DutchGable, FaceOffTheHipEndIsNotBuilt)
{
    hip(6);
    std::size_t before = sec_list().size();
    // Up 12 puts the face past the apex (10 ft up); Width 24 beyond the eave.
    msgbox_script::expect(IDOK, "past the apex");
    EXPECT_EQ(create_dormer(dutch(6, 1, 12, 0)), 0);
    msgbox_script::expect(IDOK, "beyond the eave");
    EXPECT_EQ(create_dormer(dutch(6, 0, 24, 0)), 0);
    EXPECT_EQ(sec_list().size(), before);
}

}  // namespace

namespace {

// The cut list report of the roof: its Total Surface Area line.
std::string total_surface_area_line(const char* name)
{
    REPINFO_REC r = current_report_options();
    r.coverage = RPT_COVERAGE_BY_SECTION;
    r.report_type = RPT_TYPE_CUTLIST;
    set_current_report_options(r);
    current_report_name() = name;
    EXPECT_EQ(generate_report(nullptr, 0), 1);
    std::ifstream in(project_file_path(std::string(name) + ".TXT"));
    std::string line, found;
    while (std::getline(in, line))
        if (line.rfind("Total Surface Area", 0) == 0)
            found = line;
    while (!found.empty() && (found.back() == '\r' || found.back() == '\n'))
        found.pop_back();
    return found;
}

TEST_F(DormerBuild, CutListReportCountsTheDormer)
{
    gable();
    // The first report of a program directory makes the items file.
    if (crt::access(resolve_ci(auxfiles_path("ITEM.M73")).c_str(), 0) != 0)
        msgbox_script::expect(IDOK, "Item File Doesn't Exist");
    EXPECT_EQ(total_surface_area_line("JOB_BEFORE"), "Total Surface Area = 1341.64 SQR FT");
    ASSERT_EQ(create_dormer(gable_dormer(0, 12)), 1);
    EXPECT_EQ(total_surface_area_line("JOB_AFTER"), "Total Surface Area = 1350.53 SQR FT");
}

}  // namespace
