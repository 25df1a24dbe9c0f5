// Sections built in the section store and rebuilt into roof planes.
#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "geometry/plan_scale.h"
#include "geometry/planegroups.h"
#include "geometry/roofgen.h"
#include "geometry/roofstore.h"
#include "model/message.h"
#include "materials/tileshingle.h"
#include "platform/msgbox.h"
#include "tests/geometry/generated_project.h"
#include "tests/geometry/plane_bytes.h"
#include "tests/geometry/roof_helpers.h"
#include "tests/geometry/store_roof.h"
#include "tests/model/store_fixture.h"
#include "tests/support/message_boxes.h"

namespace {

class RoofStoreTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        saved_units_ = world_units_per_foot();
        set_world_units_per_foot(10.0);
        set_world_corner(6000.0, 4400.0);
        new_project();
    }
    void TearDown() override
    {
        set_world_units_per_foot(saved_units_);
        StoreTest::TearDown();
    }
    // World point of a model point (feet).
    static double wx(double x) { return 6000.0 - 10.0 * x; }
    static double wy(double y) { return 4400.0 - 10.0 * y; }

    int roof_section(const char* name, char kind, const std::vector<std::pair<double, double>>& pts,
                     const std::vector<double>& angles)
    {
        int number = store_roof_section(name, kind, pts, angles);
        EXPECT_NE(number, -1);
        return number;
    }

    // A child section of the kind under the parent, its outline the model
    // points with their angles.
    int child_section(const char* name, char kind, const char* parent,
                      const std::vector<std::array<double, 3>>& pts)
    {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%s", name);
        EXPECT_EQ(create_section(buf, kind), 1);
        int number = current_section()->rec.number;
        place_newsect(parent ? 1 : 0, parent);
        int prev = -1;
        for (const auto& p : pts)
            prev = add_pnt(PL_OUTLINE, wx(p[0]), wy(p[1]), 0, p[2], 0, 0, 1, prev, -1);
        return number;
    }

    static INF_REC& edit_inf(int number, INF_REC& inf)
    {
        SECT_REC rec;
        EXPECT_NE(s_get_rec(number, rec), -1);
        EXPECT_NE(i_get_rec(rec.info_index, inf), -1);
        return inf;
    }
    static void put_inf(int number, const INF_REC& inf)
    {
        SECT_REC rec;
        s_get_rec(number, rec);
        i_put_rec(rec.info_index, inf);
    }

    double saved_units_ = 0.0;
};

constexpr double DEG = 57.29577951308232;

}  // namespace

TEST_F(RoofStoreTest, HipAndGableThroughTheStore)
{
    double s = pitch_deg(6);
    roof_section("HIP", SK_REGULAR, {{0, 0}, {40, 0}, {40, 20}, {0, 20}}, {s, s, s, s});
    roof_section("GABLE", SK_REGULAR, {{0, 0}, {40, 0}, {40, 20}, {0, 20}}, {s, -1, s, -1});
    ROOF_NODE hip;
    ASSERT_EQ(rebuild_roof_node("hip", hip), 1);
    ASSERT_EQ(hip.planes.size(), 4u);
    EXPECT_NEAR(total_area(hip.planes), 894.43, 0.01);
    EXPECT_EQ(edges_tagged(hip.planes, EDGE_HIP).size(), 8u);
    EXPECT_EQ(edges_tagged(hip.planes, EDGE_EAVE).size(), 4u);
    EXPECT_EQ(edges_tagged(hip.planes, EDGE_RIDGE).size(), 2u);
    EXPECT_EQ(hip.offset_planes.size(), 4u);

    ROOF_NODE gable;
    ASSERT_EQ(rebuild_roof_node("GABLE", gable), 1);
    ASSERT_EQ(gable.planes.size(), 2u);
    EXPECT_NEAR(total_area(gable.planes), 894.43, 0.01);
    EXPECT_EQ(edges_tagged(gable.planes, EDGE_RAKE).size(), 4u);
    // Two plane groups, numbered from 1.
    std::set<int> groups;
    for (const auto& p : gable.planes)
        groups.insert(p.group);
    EXPECT_EQ(groups, (std::set<int>{1, 2}));
    ROOF_NODE none;
    EXPECT_EQ(rebuild_roof_node("NOSUCH", none), 0);
}

// A value that is not a finite number (a damaged shape file or defaults
// record) is refused where the section is read, naming the section.
TEST_F(RoofStoreTest, NonFiniteValuesAreRefusedNamingTheSection)
{
    const double nan = std::nan(""), inf = HUGE_VAL, s = pitch_deg(6);
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> pts;
        std::vector<double> angles;
        double skylight_rise;
    } cases[] = {
        {"coordinate", {{0, 0}, {nan, 0}, {40, 20}, {0, 20}}, {s, s, s, s}, 0},
        {"huge coordinate", {{0, 0}, {40, 0}, {40, inf}, {0, 20}}, {s, s, s, s}, 0},
        {"slope", {{0, 0}, {40, 0}, {40, 20}, {0, 20}}, {s, -inf, s, s}, 0},
        {"cutout slope", {{0, 0}, {40, 0}, {40, 20}, {0, 20}}, {s, s, s, s}, nan},
    };
    for (const Case& c : cases) {
        new_project();
        roof_section("DAMAGED", SK_REGULAR, c.pts, c.angles);
        if (c.skylight_rise != 0) {
            int hole = child_section("HOLE", SK_CUTOUT, "DAMAGED", {{{10, 3, 0}}, {{14, 3, 0}}, {{14, 7, 0}}, {{10, 7, 0}}});
            INF_REC rec;
            edit_inf(hole, rec).outline_slope = c.skylight_rise;
            put_inf(hole, rec);
        }
        msgbox_script::expect(IDOK, "Section DAMAGED holds a point, height or slope that is not a number");
        ROOF_NODE node;
        EXPECT_EQ(rebuild_roof_node("DAMAGED", node), 0) << c.what;
        EXPECT_TRUE(node.planes.empty()) << c.what;
    }
}

// Finite but extreme coordinates (a damaged shape file) go through the
// whole rebuild without a fault; the sanitizer build checks its memory.
TEST_F(RoofStoreTest, ExtremeCoordinatesAreBuiltWithoutFault)
{
    const double s = pitch_deg(6);
    // Planes that cannot be made from them are reported; any report will do.
    msgbox_script::set_unexpected_handler([](const msgbox_script::Box&) {});
    for (double scale : {1e150, 1e-150, 5e-324, 1e-310}) {
        new_project();
        roof_section("ODD", SK_REGULAR, {{0, 0}, {40 * scale, 0}, {40 * scale, 20}, {0, 20 * scale}}, {s, s, s, s});
        child_section("HOLE", SK_CUTOUT, "ODD", {{{10, 3, 0}}, {{14 * scale, 3, 0}}, {{14, 7 * scale, 0}}});
        RoofNodeList nodes;
        EXPECT_LE(rebuild_roof_nodes("ODD", nodes), 1) << scale;
        for (const ROOF_NODE& n : nodes)
            for (const V3D_POLYLIST& p : n.planes)
                EXPECT_TRUE(p.polygon) << scale;
    }
    test::fail_unexpected_boxes();
}

TEST_F(RoofStoreTest, SkylightChildAndSectionDefaults)
{
    double s = pitch_deg(6);
    int main = roof_section("MAIN", SK_REGULAR, {{0, 0}, {40, 0}, {40, 20}, {0, 20}}, {s, -1, s, -1});
    // Section defaults: an eave offset of 6 inches.
    SECT_REC rec;
    ASSERT_NE(s_get_rec(main, rec), -1);
    INF_REC inf;
    ASSERT_NE(i_get_rec(rec.info_index, inf), -1);
    inf.eave_offset = 6.0;
    i_put_rec(rec.info_index, inf);
    char name[] = "SKY";
    ASSERT_EQ(create_section(name, SK_CUTOUT), 1);
    place_newsect(1, "MAIN");
    int prev = -1;
    for (auto [x, y] : std::vector<std::pair<double, double>>{{10, 3}, {14, 3}, {14, 7}, {10, 7}})
        prev = add_pnt(PL_OUTLINE, wx(x), wy(y), 0, -1, 0, 0, 1, prev, -1);
    ROOF_SECTION_INPUT in;
    ROOF_SECTION_INFO info;
    ASSERT_EQ(read_roof_section("MAIN", in, info), 1);
    ASSERT_EQ(in.cutouts.size(), 1u);
    EXPECT_EQ(info.eave_offset, 6.0);
    ROOF_NODE node;
    ASSERT_EQ(rebuild_roof_node("MAIN", node), 1);
    EXPECT_NEAR(total_area(node.planes), 2 * 447.2136 - 16 * 1.118034, 1e-3);
    // The offset planes grow by half a foot along each of the two eaves.
    EXPECT_NEAR(total_area(node.offset_planes), total_area(node.planes) + 2 * 40 * 0.5, 1e-3);
}

TEST_F(RoofStoreTest, GableWithDormerChild)
{
    // A gable dormer 10 ft wide and 12 ft deep on the front plane of a
    // 40 x 20 gable, both at 6 in 12: its ridge (z 2.5) meets the roof at
    // y = 5, so its footprint under the roof is the triangle (15,0)-(25,0)-
    // (20,5) of 25 sq ft in plan.
    double s = pitch_deg(6);
    roof_section("MAIN", SK_REGULAR, {{0, 0}, {40, 0}, {40, 20}, {0, 20}}, {s, -1, s, -1});
    int dormer = roof_section("DORM", SK_DORMER, {{15, 0}, {15, 12}, {25, 12}, {25, 0}}, {s, -1, s, -1});
    place_newsect(1, "MAIN");
    ROOF_SECTION_INPUT in;
    ROOF_SECTION_INFO info;
    ASSERT_EQ(read_roof_section("MAIN", in, info), 1);
    ASSERT_EQ(in.dormers.size(), 1u);
    EXPECT_EQ(in.dormers[0].kind, SK_DORMER);
    EXPECT_EQ(in.dormers[0].low_area.size(), 4u);

    RoofNodeList built;
    ASSERT_EQ(build_section_nodes("MAIN", built), 1);
    ASSERT_EQ(built.size(), 2u);
    const double k = std::sqrt(1.25);  // slope factor of 6 in 12
    EXPECT_NEAR(total_area(built.front().planes), (800.0 - 25.0) * k, 1e-3);
    EXPECT_EQ(built.back().name, "DORM");
    EXPECT_EQ(built.back().sect_kind, SK_DORMER);
    ASSERT_EQ(built.back().planes.size(), 2u);
    EXPECT_NEAR(total_area(built.back().planes), 25.0 * k, 1e-3);
    for (const auto& p : built.back().planes)
        EXPECT_EQ(p.id, dormer);

    // Through the passes the dormer's planes join the section's node: the
    // roof is whole again in area. The dormer's own eaves lie under the
    // roof but at (15,0) and (25,0), so the front eave loses its 10 ft.
    ROOF_NODE node;
    ASSERT_EQ(rebuild_roof_node("MAIN", node), 1);
    EXPECT_EQ(node.planes.size(), built.front().planes.size() + 2);
    EXPECT_NEAR(total_area(node.planes), 800.0 * k, 1e-3);
    double eave = 0.0;
    for (const auto& [a, b] : edges_tagged(node.planes, EDGE_EAVE))
        eave += std::hypot(b.x - a.x, b.y - a.y);
    EXPECT_NEAR(eave, 2 * 40.0 - 10.0, 1e-6);
    // Both copies of: two valleys (15,0,0)-(20,5,2.5) of 7.5 ft; the main
    // ridge and the dormer's 5 ft ridge; four rakes of sqrt(125) and the
    // dormer's two front rakes of sqrt(31.25).
    auto length = [&](double tag) {
        double len = 0.0;
        for (const auto& [a, b] : edges_tagged(node.planes, tag))
            len += vec_distance(a, b);
        return len;
    };
    EXPECT_NEAR(length(EDGE_VALLEY), 4 * 7.5, 1e-6);
    EXPECT_NEAR(length(EDGE_RIDGE), 2 * (40.0 + 5.0), 1e-6);
    EXPECT_NEAR(length(EDGE_RAKE), 4 * std::sqrt(125.0) + 2 * std::sqrt(31.25), 1e-6);
}

TEST_F(RoofStoreTest, BarrelSectionAndBarrelDormer)
{
    // A half cylinder over a 20 ft span, 30 ft long: 18 facets of 10
    // degrees, radius 10, each facet a 30 ft strip whose width is the chord
    // 2 R sin 5.
    child_section("VAULT", SK_BARREL, nullptr, {{{0, 0, 0}, {0, 30, -1}, {20, 30, 180}, {20, 0, -1}}});
    ROOF_NODE vault;
    ASSERT_EQ(rebuild_roof_node("VAULT", vault), 1);
    EXPECT_EQ(vault.sect_kind, SK_BARREL);
    ASSERT_EQ(vault.planes.size(), 18u);
    EXPECT_NEAR(vault.arc_radius, 10.0, 1e-9);
    EXPECT_NEAR(total_area(vault.planes), 18 * 30.0 * 2 * 10.0 * std::sin(5.0 / DEG), 1e-6);

    // A barrel dormer of radius 3 (x 15..21) on the front plane of a gable
    // at 6 in 12 (z = y / 2): over x its faceted arc stands z(x) high and
    // meets the roof at y = 2 z(x), so the footprint cut from the roof is
    // twice the area under the arc: 2 x 9 half-facets of a radius-3 18-gon.
    double s = pitch_deg(6);
    roof_section("MAIN", SK_REGULAR, {{0, 0}, {40, 0}, {40, 20}, {0, 20}}, {s, -1, s, -1});
    int bd = child_section("BDORM", SK_BARREL_DORMER, "MAIN",
                           {{{15, 0, 0}, {15, 12, -1}, {21, 12, 180}, {21, 0, -1}}});
    RoofNodeList nodes;
    ASSERT_EQ(rebuild_roof_nodes("MAIN", nodes), 1);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes.back().sect_kind, SK_BARREL_DORMER);
    EXPECT_EQ(nodes.back().number, bd);
    EXPECT_NEAR(nodes.back().arc_radius, 3.0, 1e-9);
    EXPECT_EQ(nodes.back().planes.size(), 18u);
    double footprint = 2 * 9 * 9.0 * std::sin(10.0 / DEG);
    EXPECT_NEAR(total_area(nodes.front().planes), (800.0 - footprint) * std::sqrt(1.25), 1e-3);
}

TEST_F(RoofStoreTest, ConeAndDomeFollowTheChordRule)
{
    // Cone: centre, rim 10 ft east, end on the rim direction (a full turn),
    // slope 30 degrees; 24 in panels. Full facets of angle f with
    // 2 r sin(f / 2) = 2 ft and the rest in the last facet ("At Right").
    int cone = child_section("CONE", SK_CONE, nullptr, {{{0, 0, 30}, {10, 0, -1}, {10, 0, -1}}});
    INF_REC inf;
    edit_inf(cone, inf);
    inf.cone_panel_width = 24.0;
    inf.cone_partial_panel = 0;
    put_inf(cone, inf);
    const double r = 10.0;
    const double f = 2 * std::asin(1.0 / r) * DEG;
    const int n = static_cast<int>(std::ceil(360.0 / f));
    const double h = r * std::tan(30.0 / DEG);
    auto cone_facet = [&](double a) {
        // Base chord and the apex's distance from the chord's middle.
        return 0.5 * 2 * r * std::sin(a / 2 / DEG) * std::hypot(h, r * std::cos(a / 2 / DEG));
    };
    ROOF_NODE c;
    ASSERT_EQ(rebuild_roof_node("CONE", c), 1);
    EXPECT_EQ(static_cast<int>(c.planes.size()), n);
    EXPECT_NEAR(c.facet_width, 24.0, 1e-9);
    EXPECT_NEAR(total_area(c.planes), (n - 1) * cone_facet(f) + cone_facet(360.0 - (n - 1) * f), 1e-6);

    // Dome: rim at elevation 0 (hemisphere of radius 10), all facets equal
    // ("None"): rings 0-10 .. 60-70 as trapezoids and 70-90 as triangles.
    int dome = child_section("DOME", SK_DOME, nullptr, {{{0, 0, 0}, {10, 0, -1}, {10, 0, -1}}});
    edit_inf(dome, inf);
    inf.cone_panel_width = 24.0;
    inf.cone_partial_panel = 4;
    put_inf(dome, inf);
    const double a = 360.0 / n / DEG;
    auto ring = [&](double g1, double g2) {
        double w1 = 2 * r * std::cos(g1 / DEG) * std::sin(a / 2);
        double w2 = g2 == 90.0 ? 0.0 : 2 * r * std::cos(g2 / DEG) * std::sin(a / 2);
        double rise = std::hypot(r * std::cos(a / 2) * (std::cos(g1 / DEG) - std::cos(g2 / DEG)),
                                 r * (std::sin(g2 / DEG) - std::sin(g1 / DEG)));
        return n * (w1 + w2) / 2 * rise;
    };
    double want = ring(70, 90);
    for (int g = 0; g < 70; g += 10)
        want += ring(g, g + 10);
    ROOF_NODE d;
    ASSERT_EQ(rebuild_roof_node("DOME", d), 1);
    EXPECT_EQ(static_cast<int>(d.planes.size()), 8 * n);
    EXPECT_NEAR(d.arc_radius, 10.0, 1e-9);
    EXPECT_NEAR(total_area(d.planes), want, 1e-6);
    // Below the hemisphere's true area, as inscribed facets are.
    EXPECT_LT(want, 2 * M_PI * r * r);
}

TEST_F(RoofStoreTest, BarrelRemainderUsesTheCoverageWidth)
{
    // A Customized barrel 30 ft long with a first-panel offset of 1 ft: the
    // facets past the crown take the remainder of the 29 ft left after the
    // offset, in whole coverage widths: 0.5 ft in 1.5 ft panels, 1 ft in
    // tiles of 24 in exposure (the tiles' strip width; their 12 in width
    // would leave no remainder).
    char name[] = "VAULT";
    ASSERT_EQ(create_section(name, SK_BARREL), 1);
    int number = current_section()->rec.number;
    place_newsect(0, nullptr);
    int prev = -1;
    for (auto [x, y, a] : std::vector<std::array<double, 3>>{{0, 0, 0}, {0, 30, -1}, {20, 30, 180}, {20, 0, -1}})
        prev = add_pnt(PL_OUTLINE, wx(x), wy(y), 0, a, 0, 1.0, PARTIAL_PANEL_CUSTOMIZED, prev, -1);
    auto past_crown_offsets = [&]() {
        ROOF_NODE n;
        EXPECT_EQ(rebuild_roof_node("VAULT", n), 1);
        std::vector<double> out;
        for (const auto& p : n.planes)
            if (p.normal.x < 0.0)
                out.push_back(p.partial_offset);
        return out;
    };
    INF_REC inf;
    edit_inf(number, inf);
    inf.panel_width = 1.5;
    put_inf(number, inf);
    for (double off : past_crown_offsets())
        EXPECT_NEAR(off, 0.5, 1e-9);

    TILESHINGLE_REC tile;
    tile.id = 7;
    tile.width = 12.0;
    tile.exposure = 24.0;
    tileshingle_list().records = {tile};
    tileshingle_list().loaded = true;
    write_tileshingle_list();
    free_tileshingle_list();
    inf.coverage_type = 1;
    inf.tile_material = 7;
    put_inf(number, inf);
    std::vector<double> offs = past_crown_offsets();
    EXPECT_EQ(offs.size(), 9u);
    for (double off : offs)
        EXPECT_NEAR(off, 1.0, 1e-9);
}

TEST_F(RoofStoreTest, ChildrenReadFromTheirOwnDefaults)
{
    // The section's partial-panel placement goes to its dormers' low areas;
    // an interior's slope and a dormer's overhangs come from the child's own
    // defaults record; a child without outline points is left out.
    double s = pitch_deg(6);
    int main = roof_section("MAIN", SK_REGULAR, {{0, 0}, {40, 0}, {40, 20}, {0, 20}}, {s, -1, s, -1});
    INF_REC inf;
    edit_inf(main, inf);
    inf.partial_panel = 2;
    inf.outline_slope = 3.0;
    inf.dormer_side_overhang = 1.0;
    put_inf(main, inf);
    int dormer = roof_section("DORM", SK_DORMER, {{15, 0}, {15, 12}, {25, 12}, {25, 0}}, {s, -1, s, -1});
    place_newsect(1, "MAIN");
    edit_inf(dormer, inf);
    inf.partial_panel = 3;
    inf.dormer_side_overhang = 6.0;
    put_inf(dormer, inf);
    int interior = child_section("INNER", SK_INTERIOR, "MAIN", {{{5, 5, -1}, {10, 5, -1}, {15, 5, -1}, {15, 10, -1}, {5, 10, -1}}});
    edit_inf(interior, inf);
    inf.outline_slope = 12.0;
    put_inf(interior, inf);
    child_section("EMPTY", SK_DORMER, "MAIN", {});

    ROOF_SECTION_INPUT in;
    ROOF_SECTION_INFO info;
    ASSERT_EQ(read_roof_section("MAIN", in, info), 1);
    ASSERT_EQ(in.dormers.size(), 1u);
    EXPECT_EQ(in.dormers[0].name, "DORM");
    EXPECT_EQ(in.dormers[0].partial_panel, 2);
    EXPECT_EQ(in.dormers[0].side_overhang, 6.0);
    ASSERT_EQ(in.interiors.size(), 1u);
    EXPECT_NEAR(in.interiors[0].slope, 45.0, 1e-9);
    // The straight-through point (10,5) is dropped.
    EXPECT_EQ(in.interiors[0].outline.size(), 4u);
    RoofNodeList built;
    ASSERT_EQ(build_section_nodes("MAIN", built), 1);
    ASSERT_EQ(built.size(), 2u);
    for (const auto& p : built.back().planes)
        EXPECT_EQ(p.partial_placement, 2);

    // A dormer not placed under a section has no planes of its own.
    roof_section("LOOSE", SK_DORMER, {{50, 0}, {60, 0}, {60, 10}, {50, 10}}, {s, s, s, s});
    RoofNodeList loose;
    ASSERT_EQ(build_section_nodes("LOOSE", loose), 1);
    EXPECT_TRUE(loose.front().planes.empty());
}

// The passes over the planes take each section's own defaults: a connected
// section's partial panel, offsets and eave material are its own, not those
// of the first section of its chain.
TEST_F(RoofStoreTest, CatalogueReadsEachSectionsOwnDefaults)
{
    double s = pitch_deg(6);
    int first = roof_section("FIRST", SK_REGULAR, {{0, 0}, {20, 0}, {20, 20}, {0, 20}}, {s, -1, s, -1});
    int second = roof_section("SECOND", SK_REGULAR, {{20, 0}, {40, 0}, {40, 20}, {20, 20}}, {s, -1, s, -1});
    INF_REC inf;
    edit_inf(first, inf);
    inf.partial_panel = 1;
    inf.eave_offset = 2.0;
    put_inf(first, inf);
    edit_inf(second, inf);
    inf.partial_panel = 3;
    inf.eave_offset = 6.0;
    inf.ridge_offset = 1.5;
    put_inf(second, inf);
    store_connect_sections(first, second);

    RoofSectionCatalogue cat = roof_section_catalogue();
    const ROOF_SECTION_INFO* f = find_roof_section(cat, "FIRST");
    const ROOF_SECTION_INFO* g = find_roof_section(cat, "SECOND");
    ASSERT_TRUE(f && g);
    EXPECT_EQ(g->prev_connected, "FIRST");
    EXPECT_EQ(f->partial_panel, 1);
    EXPECT_EQ(g->partial_panel, 3);
    EXPECT_EQ(f->eave_offset, 2.0);
    EXPECT_EQ(g->eave_offset, 6.0);
    EXPECT_EQ(g->ridge_offset, 1.5);
}

// The catalogue for a list of nodes holds every section with the same
// values; only the eaves (read for a node's own section alone) are left
// out for sections no node is named after. Names match without case.
TEST_F(RoofStoreTest, CatalogueForNodesReadsEavesOfTheirSectionsOnly)
{
    double s = pitch_deg(6);
    int first = roof_section("FIRST", SK_REGULAR, {{0, 0}, {20, 0}, {20, 20}, {0, 20}}, {s, -1, s, -1});
    int second = roof_section("SECOND", SK_REGULAR, {{20, 0}, {40, 0}, {40, 20}, {20, 20}}, {s, -1, s, -1});
    store_connect_sections(first, second);
    RoofNodeList nodes;
    ASSERT_EQ(build_section_nodes("SECOND", nodes), 1);
    nodes.front().name = "second";

    const RoofSectionCatalogue whole = roof_section_catalogue();
    const RoofSectionCatalogue part = roof_section_catalogue(nodes);
    ASSERT_EQ(part.size(), whole.size());
    for (std::size_t i = 0; i < whole.size(); ++i) {
        const ROOF_SECTION_INFO& w = whole[i];
        const ROOF_SECTION_INFO& p = part[i];
        EXPECT_EQ(p.name, w.name);
        EXPECT_EQ(p.number, w.number);
        EXPECT_EQ(p.parent, w.parent);
        EXPECT_EQ(p.prev_connected, w.prev_connected);
        EXPECT_EQ(p.next_connected, w.next_connected);
        EXPECT_EQ(p.partial_panel, w.partial_panel);
        EXPECT_EQ(p.eave_offset, w.eave_offset);
        const bool own = w.name == "SECOND";
        ASSERT_FALSE(w.eaves.outline.empty()) << w.name;
        EXPECT_EQ(p.eaves.outline.size(), own ? w.eaves.outline.size() : 0u) << w.name;
        EXPECT_EQ(p.eaves.details.size(), own ? w.eaves.details.size() : 0u) << w.name;
    }
}

// Two connected gables side by side: their planes are coplanar in pairs
// along the joint and end in one node. They form panel groups across the
// joint only when both sections place partial panels alike.
TEST_F(RoofStoreTest, ConnectedSectionsGroupOnlyWithTheSamePartialPanel)
{
    double s = pitch_deg(6);
    for (int second_panel : {1, 3}) {
        new_project();
        int first = roof_section("FIRST", SK_REGULAR, {{0, 0}, {20, 0}, {20, 20}, {0, 20}}, {s, -1, s, -1});
        int second = roof_section("SECOND", SK_REGULAR, {{20, 0}, {40, 0}, {40, 20}, {20, 20}}, {s, -1, s, -1});
        INF_REC inf;
        edit_inf(first, inf).partial_panel = 1;
        put_inf(first, inf);
        edit_inf(second, inf).partial_panel = second_panel;
        put_inf(second, inf);
        store_connect_sections(first, second);

        RoofNodeList nodes;
        ASSERT_EQ(build_section_nodes("FIRST", nodes), 1);
        ASSERT_EQ(build_section_nodes("SECOND", nodes), 1);
        run_roof_node_passes(nodes, roof_section_catalogue());
        ASSERT_EQ(nodes.size(), 1u);
        ASSERT_EQ(nodes.front().planes.size(), 4u);
        int across = 0;
        for (const V3D_POLYLIST& p : nodes.front().planes)
            across += p.group_next && p.group_next->id != p.id;
        EXPECT_EQ(across, second_panel == 1 ? 2 : 0) << "partial panels 1 and " << second_panel;
    }
}

TEST_F(RoofStoreTest, LevelEdgeMakesOneUnclippedFlatPlane)
{
    // A low area 30 x 10 ft with a level second edge under an outline of
    // 20 x 10: the low area is the one plane, whole; its first edge that is
    // not unsloped (the second) is the reference edge and gives the plane
    // that point's placement and panel offset.
    char name[] = "FLAT";
    ASSERT_EQ(create_section(name, SK_REGULAR), 1);
    place_newsect(0, nullptr);
    int prev = -1;
    for (auto [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {20, 0}, {20, 10}, {0, 10}})
        prev = add_pnt(PL_OUTLINE, wx(x), wy(y), 0, -1, 0, 0, 1, prev, -1);
    prev = -1;
    const std::vector<std::array<double, 5>> low{
        {0, 0, -1, 0.0, 1}, {30, 0, 0, 2.5, 2}, {30, 10, -1, 0.0, 1}, {0, 10, -1, 0.0, 1}};
    for (const auto& p : low)
        prev = add_pnt(PL_LOWAREA, wx(p[0]), wy(p[1]), 0, p[2], 0, p[3], static_cast<int>(p[4]), prev, -1);
    SECT_REC rec = current_section()->rec;
    INF_REC inf;
    edit_inf(rec.number, inf);
    inf.partial_panel = PARTIAL_PANEL_CUSTOMIZED;
    put_inf(rec.number, inf);
    RoofNodeList built;
    ASSERT_EQ(build_section_nodes("FLAT", built), 1);
    ASSERT_EQ(built.front().planes.size(), 1u);
    const V3D_POLYLIST& flat = built.front().planes.front();
    EXPECT_NEAR(total_area(built.front().planes), 300.0, 1e-9);
    EXPECT_EQ(flat.partial_placement, 2);
    EXPECT_EQ(flat.partial_offset, 2.5);
    EXPECT_EQ(edges_tagged(built.front().planes, EDGE_FLAT_REFERENCE).size(), 1u);
    // The other edges are untagged, not left with the generating slopes
    // (whose -1 would read as hidden edges).
    EXPECT_EQ(edges_tagged(built.front().planes, EDGE_NONE).size(), 3u);
}

TEST_F(RoofStoreTest, DormerNodesFollowTheSectionLastChildFirst)
{
    double s = pitch_deg(6);
    roof_section("MAIN", SK_REGULAR, {{0, 0}, {40, 0}, {40, 20}, {0, 20}}, {s, -1, s, -1});
    roof_section("FIRST", SK_DORMER, {{5, 0}, {5, 12}, {13, 12}, {13, 0}}, {s, -1, s, -1});
    place_newsect(1, "MAIN");
    roof_section("SECOND", SK_DORMER, {{25, 0}, {25, 12}, {33, 12}, {33, 0}}, {s, -1, s, -1});
    place_newsect(1, "MAIN");
    RoofNodeList built;
    ASSERT_EQ(build_section_nodes("MAIN", built), 1);
    std::vector<std::string> names;
    for (const auto& n : built)
        names.push_back(n.name);
    EXPECT_EQ(names, (std::vector<std::string>{"MAIN", "SECOND", "FIRST"}));
    // Both footprints (8 ft wide dormers: triangles of 8 x 4 / 2) leave the roof.
    EXPECT_NEAR(total_area(built.front().planes), (800.0 - 2 * 16.0) * std::sqrt(1.25), 1e-3);
}

namespace {

// The nodes as bytes: names, numbers, kinds, and each plane's values and
// corners.
std::string nodes_bytes(const RoofNodeList& nodes)
{
    std::string out;
    for (const ROOF_NODE& n : nodes) {
        out += n.name + '\0';
        plane_bytes::put(out, n.number);
        plane_bytes::put(out, n.sect_kind);
        plane_bytes::put(out, n.grid_horizontal);
        plane_bytes::put(out, n.arc_radius);
        plane_bytes::put(out, n.facet_width);
        plane_bytes::put(out, n.planes.size());
        for (const V3D_POLYLIST& p : n.planes)
            plane_bytes::put_plane_shape(out, p);
    }
    return out;
}

}  // namespace

// The roofs are built on as many threads as the processors the program may
// run on (as taskset -c or a container's share leaves it), at most 8.
TEST(RoofBuildThreads, AsManyAsTheProcessorsTheProgramMayRunOn)
{
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all))
            cpus.push_back(cpu);
    EXPECT_EQ(roof_build_threads(), std::min(static_cast<int>(cpus.size()), 8));
    for (int count : {1, 2, 3}) {
        if (count > static_cast<int>(cpus.size()))
            break;
        cpu_set_t some;
        CPU_ZERO(&some);
        for (int i = 0; i < count; ++i)
            CPU_SET(cpus[static_cast<std::size_t>(i)], &some);
        ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
        EXPECT_EQ(roof_build_threads(), count);
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    set_roof_build_threads(3);
    EXPECT_EQ(roof_build_threads(), 3);
    set_roof_build_threads(0);
}

// Many sections' planes built on several threads at once are those one
// thread builds, and their messages come out as one thread gives them, in
// the sections' order (a refusal shown once in a rebuild stays once): the
// generated project (hips, gables, L-shapes, skylights, dormers, connected
// gables) with roofs whose low area crosses itself among them.
TEST_F(RoofStoreTest, SectionsBuiltOnSeveralThreadsAreThoseBuiltOnOne)
{
    generated::use_generated_world();
    ASSERT_EQ(generated::add_generated_sections(120), 1);
    const double s = pitch_deg(6);
    for (const char* name : {"CROSSED1", "CROSSED2"}) {
        ASSERT_NE(store_roof_section(name, SK_REGULAR, {{0, 0}, {20, 20}, {20, 0}, {0, 20}}, {s, s, s, s}), -1);
    }
    ASSERT_NE(store_roof_section("UNDER", SK_REGULAR, {{30, 0}, {70, 0}, {70, 20}, {30, 20}}, {s, s, s, s}), -1);
    std::vector<std::string> names;
    for (const auto& n : sec_list())
        if (n->rec.number != 0 && n->rec.kind == SK_REGULAR)
            names.push_back(n->rec.name);
    ASSERT_GT(names.size(), 60u);

    auto build = [&](int threads, std::vector<std::string>& messages) {
        RoofRebuildScope rebuild;
        std::vector<SECTION_NODES_JOB> jobs(names.size());
        std::vector<SECTION_NODES_JOB*> read;
        for (std::size_t i = 0; i < names.size(); ++i)
            if (read_section_nodes_job(names[i].c_str(), jobs[i]))
                read.push_back(&jobs[i]);
        build_section_nodes_jobs(read, threads);
        HeldMessages held;
        RoofNodeList nodes;
        for (SECTION_NODES_JOB* job : read)
            take_section_nodes(*job, nodes);
        messages = held.texts();
        return nodes_bytes(nodes);
    };
    // The sections one by one, as an edit builds them.
    std::vector<std::string> one_by_one_messages;
    std::string one_by_one;
    {
        RoofRebuildScope rebuild;
        HeldMessages held;
        RoofNodeList nodes;
        for (const std::string& name : names)
            build_section_nodes(name.c_str(), nodes);
        one_by_one_messages = held.texts();
        one_by_one = nodes_bytes(nodes);
    }
    ASSERT_FALSE(one_by_one_messages.empty());
    EXPECT_EQ(one_by_one_messages[0], "Error - Generate Roof - Low Area Crosses Itself");
    std::vector<std::string> messages;
    EXPECT_EQ(build(1, messages), one_by_one);
    EXPECT_EQ(messages, one_by_one_messages);
    for (int threads : {2, 4, 7}) {
        for (int run = 0; run < 3; ++run) {
            EXPECT_EQ(build(threads, messages), one_by_one) << threads << " threads";
            EXPECT_EQ(messages, one_by_one_messages) << threads << " threads";
        }
    }
}

// The passes after the planes' build over many nodes: the edge tags and
// offset planes made on several threads are those one thread makes (the
// planes with their tags, groups and group links, the offset planes), and
// the messages come out in node order as on one thread: nodes with a plane
// of more than 500 corners, whose offset plane is refused with a message,
// among them.
TEST_F(RoofStoreTest, PassesOverManyNodesOnSeveralThreadsAreThoseOnOne)
{
    generated::use_generated_world();
    ASSERT_EQ(generated::add_generated_sections(120), 1);
    std::vector<std::string> names;
    for (const auto& n : sec_list())
        if (n->rec.number != 0 && n->rec.kind == SK_REGULAR)
            names.push_back(n->rec.name);
    auto passes = [&](int threads, std::vector<std::string>& messages) {
        RoofRebuildScope rebuild;
        RoofNodeList nodes;
        for (const std::string& name : names)
            build_section_nodes(name.c_str(), nodes);
        // Every 25th node's first plane given corners past the limit: the
        // last corner again and again (edges of no length, tagged as none).
        int at = 0;
        for (ROOF_NODE& n : nodes) {
            if (at++ % 25 != 0 || n.planes.empty() || !n.planes.front().polygon)
                continue;
            std::vector<V3D_POINT>& corners = n.planes.front().polygon->vertices;
            corners.resize(510, corners.back());
        }
        set_roof_build_threads(threads);
        HeldMessages held;
        run_roof_node_passes(nodes, roof_section_catalogue(nodes));
        set_roof_build_threads(0);
        messages = held.texts();
        std::string out = nodes_bytes(nodes);
        for (const ROOF_NODE& n : nodes) {
            std::map<const V3D_POLYLIST*, std::size_t> place;
            for (const V3D_POLYLIST& p : n.planes)
                place.emplace(&p, place.size());
            for (const V3D_POLYLIST& p : n.planes)
                plane_bytes::put(out, p.group_prev ? static_cast<long>(place.count(p.group_prev) ? place[p.group_prev] : 9999) : -1L);
            plane_bytes::put(out, n.offset_planes.size());
            for (const V3D_POLYLIST& p : n.offset_planes)
                plane_bytes::put_plane_shape(out, p);
        }
        return out;
    };
    std::vector<std::string> one_messages, messages;
    const std::string one = passes(1, one_messages);
    const auto refused = std::count(one_messages.begin(), one_messages.end(),
                                    std::string("ERROR(untangle_polygon): More than 500 vertices."));
    EXPECT_GE(refused, 3);
    for (int threads : {2, 4, 7}) {
        EXPECT_EQ(passes(threads, messages), one) << threads << " threads";
        EXPECT_EQ(messages, one_messages) << threads << " threads";
    }
}
