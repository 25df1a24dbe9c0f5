// Cutouts, curved roofs, plan outlines, groups and offsets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "geometry/curvedroof.h"
#include "geometry/cutouts.h"
#include "geometry/edgetags.h"
#include "geometry/planecut.h"
#include "geometry/planegroups.h"
#include "geometry/planeoutline.h"
#include "geometry/polyclean.h"
#include "geometry/roofsection.h"
#include "platform/msgbox.h"
#include "tests/geometry/helpers.h"
#include "tests/geometry/plane_bytes.h"
#include "tests/geometry/roof_helpers.h"

namespace {

// A four-point section whose outline is its low area.
ROOF_SECTION_INPUT four_point_section(std::int16_t id, const double (&pts)[4][2], const double (&sl)[4])
{
    ROOF_SECTION_INPUT s;
    s.id = id;
    for (int i = 0; i < 4; ++i) {
        ROOF_GEN_POINT g;
        g.x = pts[i][0];
        g.y = pts[i][1];
        g.slope = sl[i];
        s.low_area.push_back(g);
        s.outline.push_back({g.x, g.y, 0, 0});
    }
    return s;
}

ROOF_SECTION_INPUT gable40x20()
{
    double p = pitch_deg(6);
    return four_point_section(2, {{0, 0}, {40, 0}, {40, 20}, {0, 20}}, {p, -1, p, -1});
}

std::vector<V3D_POINT> square(double x, double y, double side)
{
    return {{x, y, 0, 0}, {x + side, y, 0, 0}, {x + side, y + side, 0, 0}, {x, y + side, 0, 0}};
}

}  // namespace

TEST(Cutouts, SkylightInsideOneGablePlane)
{
    ROOF_SECTION_INPUT s = gable40x20();
    s.cutouts.push_back(square(10, 3, 4));
    PlaneList r = build_section_planes(s);
    // The plane holding the hole is split through its centre: three planes.
    EXPECT_EQ(r.size(), 3u);
    EXPECT_NEAR(total_area(r), 2 * 447.2136 - 16 * 1.118034, 1e-3);
}

TEST(Cutouts, CutoutCrossingAnEdgeNotchesThePlane)
{
    ROOF_SECTION_INPUT s = gable40x20();
    s.cutouts.push_back(square(-2, 3, 4));  // half of it outside the outline
    PlaneList r = build_section_planes(s);
    EXPECT_EQ(r.size(), 2u);
    EXPECT_NEAR(total_area(r), 2 * 447.2136 - 8 * 1.118034, 1e-3);
}

// A cutout that touches the plane's boundary at one point still splits the
// plane first: the roof keeps everything but the hole. Gable 40 x 20 ft at
// 6 in 12 (894.43 sq ft).
TEST(Cutouts, CutoutTouchingTheBoundaryAtOnePoint)
{
    const double slope = std::sqrt(1.0 + 0.25), whole = 800 * slope;
    struct Case {
        const char* what;
        std::vector<V3D_POINT> hole;
        double plan_area;
    } cases[] = {
        {"diamond touching the eave", {{20, 0, 0, 0}, {25, 4, 0, 0}, {20, 8, 0, 0}, {15, 4, 0, 0}}, 40},
        {"triangle whose apex touches the ridge", {{17, 5, 0, 0}, {20, 10, 0, 0}, {23, 5, 0, 0}}, 15},
    };
    for (const Case& c : cases) {
        ROOF_SECTION_INPUT s = gable40x20();
        s.cutouts.push_back(c.hole);
        PlaneList r = build_section_planes(s);
        EXPECT_NEAR(total_area(r), whole - c.plan_area * slope, 1e-3) << c.what;
    }
}

TEST(Cutouts, PlaneInsideCutoutDisappears)
{
    ROOF_SECTION_INPUT s = gable40x20();
    s.cutouts.push_back({{-1, -1, 0, 0}, {41, -1, 0, 0}, {41, 10, 0, 0}, {-1, 10, 0, 0}});
    PlaneList r = build_section_planes(s);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_NEAR(total_area(r), 447.2136, 1e-3);
}

TEST(Cutouts, ClipToSmallerOutline)
{
    ROOF_SECTION_INPUT s = gable40x20();
    s.outline = {{0, 0, 0, 0}, {30, 0, 0, 0}, {30, 20, 0, 0}, {0, 20, 0, 0}};
    PlaneList r = build_section_planes(s);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_NEAR(total_area(r), 600 * 1.118034, 1e-3);
}

// A one-plane strip (only the face edge at x 36 sloped) whose outline lies
// within the plane and runs along its edges (the face, and for the short
// back a side and part of the back too): the plane is the outline on the
// slope.
TEST(Cutouts, ClipToOutlineAlongThePlanesEdges)
{
    struct Case {
        const char* what;
        std::vector<V3D_POINT> outline;
        double plan_area;
    };
    const std::vector<Case> cases = {
        {"trapezoid", {{36, 4, 0, 0}, {35.5, 4.5, 0, 0}, {35.5, 15.5, 0, 0}, {36, 16, 0, 0}}, 5.75},
        {"triangle", {{36, 4, 0, 0}, {35.5, 10, 0, 0}, {36, 16, 0, 0}}, 3.0},
        {"short back", {{36, 4, 0, 0}, {35.5, 4, 0, 0}, {35.5, 12, 0, 0}, {36, 16, 0, 0}}, 5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ROOF_SECTION_INPUT s =
            four_point_section(4, {{36, 4}, {35.5, 4}, {35.5, 16}, {36, 16}}, {-1, -1, -1, pitch_deg(6)});
        for (ROOF_GEN_POINT& p : s.low_area)
            p.z = 12;
        s.outline = c.outline;
        PlaneList r = build_section_planes(s);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_NEAR(total_area(r), c.plan_area * 1.118033988749895, 1e-9);
        for (const V3D_POINT& v : r.front().polygon->vertices)
            EXPECT_NEAR(v.z, 12 + (36 - v.x) / 2, 1e-9);
    }
}

TEST(Cutouts, PlaneWithinPlan)
{
    PlaneList l;
    V3D_POLYLIST& big = add_plane(l, {{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}});
    V3D_POLYLIST& small = add_plane(l, {{2, 2, 5}, {2, 4, 5}, {4, 4, 5}, {4, 2, 5}});
    V3D_POLYLIST& across = add_plane(l, {{8, 2, 0}, {8, 4, 0}, {14, 4, 0}, {14, 2, 0}});
    EXPECT_EQ(plane_within_plan(small, big), 1);
    EXPECT_EQ(plane_within_plan(big, small), 0);
    EXPECT_EQ(plane_within_plan(across, big), 0);
}

TEST(CurvedRoofs, BarrelHalfCylinder)
{
    // Span 20 ft (P1 - P2), 30 ft long (P0 - P1), arcs 0 to 180 degrees.
    auto poly = make_poly({{0, 0, 0, 0}, {0, 30, 0, 0}, {20, 30, 0, 180}, {20, 0, 0, 0}});
    double radius = 0;
    PlaneList f = create_barrel_planes(poly, 2.0, radius, 1, 0.0, 4);
    EXPECT_FALSE(poly);
    ASSERT_EQ(f.size(), 18u);
    EXPECT_NEAR(radius, 10.0, 1e-9);
    // Listed from the last facet made: the first nine are past the crown.
    int past = 0;
    for (const auto& p : f)
        past += p.partial_placement == 2;
    EXPECT_EQ(past, 9);
    double chord = 2 * 10.0 * std::sin(5.0 / 57.29577951308232);
    EXPECT_NEAR(total_area(f), 18 * chord * 30.0, 1e-6);
}

TEST(CurvedRoofs, BarrelBreaksAtCrownAndSwapsAngles)
{
    auto poly = make_poly({{0, 0, 0, 150}, {0, 30, 0, 0}, {20, 30, 0, 30}, {20, 0, 0, 0}});
    double radius = 0;
    PlaneList f = create_barrel_planes(poly, 2.0, radius, 0, 0.0, 4);
    EXPECT_EQ(f.size(), 12u);  // 30-40 .. 80-90, 90-100 .. 140-150
    // The 10-degree grid from 35 breaks at the crown and goes on past it:
    // 35-45 .. 75-85, 85-90, 90-95, 95-105 .. 135-145.
    auto off_grid = make_poly({{0, 0, 0, 35}, {0, 30, 0, 0}, {20, 30, 0, 145}, {20, 0, 0, 0}});
    PlaneList g = create_barrel_planes(off_grid, 2.0, radius, 1, 0.0, 4);
    ASSERT_EQ(g.size(), 12u);
    std::vector<double> widths;  // plan widths across the span, first facet first
    for (auto it = g.rbegin(); it != g.rend(); ++it) {
        double lo = 1e9, hi = -1e9;
        for (const auto& v : it->polygon->vertices) {
            lo = std::min(lo, v.x);
            hi = std::max(hi, v.x);
        }
        widths.push_back(hi - lo);
    }
    auto plan_width = [&](double e1, double e2) {
        return radius * std::fabs(std::cos(e1 / 57.29577951308232) - std::cos(e2 / 57.29577951308232));
    };
    EXPECT_NEAR(widths[5], plan_width(85, 90), 1e-9);
    EXPECT_NEAR(widths[6], plan_width(90, 95), 1e-9);
    EXPECT_NEAR(widths[7], plan_width(95, 105), 1e-9);
    auto flat = make_poly({{0, 0, 0, 88}, {0, 30, 0, 0}, {20, 30, 0, 92}, {20, 0, 0, 0}});
    msgbox_script::expect(IDOK, "Barrel section is too flat.");
    EXPECT_TRUE(create_barrel_planes(flat, 2.0, radius, 0, 0.0, 4).empty());
    EXPECT_EQ(radius, 0.0);
}

TEST(CurvedRoofs, ConeAndDomeFollowTheChordRule)
{
    // r = 10 ft, 24 in panels: facet angle acos(1 - 2^2 / (2 * 10^2)).
    double h = std::acos(1.0 - 4.0 / 200.0) * 57.29577951308232;
    int full = static_cast<int>(std::ceil(360.0 / h));
    auto cone = make_poly({{0, 0, 0, 30}, {10, 0, 0, 30}, {10, 0, 0, 30}});
    double fw = 0;
    PlaneList c = create_cone_planes(cone, 24.0, 0, 5, fw);
    EXPECT_EQ(static_cast<int>(c.size()), full);
    EXPECT_NEAR(fw, 24.0, 1e-9);
    auto cone3 = make_poly({{0, 0, 0, 30}, {10, 0, 0, 30}, {10, 0, 0, 30}});
    EXPECT_EQ(static_cast<int>(create_cone_planes(cone3, 24.0, 3, 5, fw).size()), full + 1);
    auto bad = make_poly({{0, 0, 0, 30}, {10, 0, 0, 30}, {10, 0, 0, 30}});
    EXPECT_TRUE(create_cone_planes(bad, 0.0, 0, 5, fw).empty());

    // Dome with the rim at 0 degrees: rings 0-10 .. 60-70 and 70-90.
    auto dome = make_poly({{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 0, 0, 0}});
    double radius = 0;
    PlaneList d = create_dome_planes(dome, 24.0, 0, radius, 6, fw);
    EXPECT_EQ(static_cast<int>(d.size()), 8 * full);
    EXPECT_NEAR(radius, 10.0, 1e-9);
    // A rim at 90 is taken as 85: one top ring of triangles.
    auto top = make_poly({{0, 0, 0, 90}, {10, 0, 0, 0}, {10, 0, 0, 0}});
    PlaneList t = create_dome_planes(top, 24.0, 4, radius, 6, fw);
    double R = 10.0 / std::cos(85.0 / 57.29577951308232);
    double ht = std::acos(1.0 - 4.0 / (2 * R * R)) * 57.29577951308232;
    EXPECT_EQ(static_cast<int>(t.size()), static_cast<int>(std::ceil(360.0 / ht)));
    for (const auto& p : t)
        EXPECT_EQ(p.polygon->count(), 3);
}

TEST(PlaneOutline, SharedEdgeJoinsAndCollinearPointsGo)
{
    PlaneList l;
    add_plane(l, {{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}});
    add_plane(l, {{10, 0, 0}, {10, 10, 0}, {20, 10, 0}, {20, 0, 0}});
    PlaneList loops = outline_from_planes(l, nullptr, 0, 0);
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_TRUE(same_ring(*loops.front().polygon, {{0, 0, 0}, {20, 0, 0}, {20, 10, 0}, {0, 10, 0}}));
    EXPECT_EQ(loops.front().id, -1);
    add_plane(l, {{50, 0, 0}, {50, 5, 0}, {55, 5, 0}, {55, 0, 0}});
    EXPECT_EQ(outline_from_planes(l, nullptr, 0, 0).size(), 2u);
}

TEST(PlaneGroups, CoplanarRowGroupsAndHidesSharedEdges)
{
    RoofNodeList nodes(1);
    ROOF_NODE& n = nodes.front();
    n.name = "A";
    for (int i = 2; i >= 0; --i)
        add_plane(n.planes, {{10.0 * i, 0, 0}, {10.0 * i, 10, 5}, {10.0 * i + 10, 10, 5}, {10.0 * i + 10, 0, 0}}, 1);
    RoofSectionCatalogue cat(1);
    cat[0].name = "a";
    group_coplanar_planes(nodes, cat);
    int hidden = static_cast<int>(edges_tagged(n.planes, EDGE_HIDDEN).size());
    EXPECT_EQ(hidden, 4);
    // One chain of three.
    const V3D_POLYLIST* head = nullptr;
    for (const auto& p : n.planes)
        if (!p.group_prev)
            head = head ? nullptr : &p;
    ASSERT_NE(head, nullptr);
    int len = 0;
    for (const V3D_POLYLIST* p = head; p; p = p->group_next)
        ++len;
    EXPECT_EQ(len, 3);
    // Only a corner shared: no group.
    RoofNodeList corner(1);
    corner.front().name = "A";
    add_plane(corner.front().planes, {{0, 0, 0}, {0, 10, 5}, {10, 10, 5}, {10, 0, 0}}, 1);
    add_plane(corner.front().planes, {{10, 10, 5}, {10, 20, 10}, {20, 20, 10}, {20, 10, 5}}, 1);
    group_coplanar_planes(corner, cat);
    for (const auto& p : corner.front().planes)
        EXPECT_FALSE(p.group_prev || p.group_next);
}

TEST(PlaneGroups, EaveOffsetMovesTheEaveOut)
{
    PlaneList l;
    // A plane rising from its eave along y = 0.
    V3D_POLYLIST& p = add_plane(l, {{0, 0, 0, EDGE_EAVE}, {0, 10, 5}, {10, 10, 5}, {10, 0, 0}});
    orient_polygon(p.polygon.get(), 0);
    rotate_to_low_edge(p.polygon.get());
    (*p.polygon)[0].w = EDGE_EAVE;
    polygon_normal(p.polygon.get(), p.normal);
    PlaneList off = create_offset_planes(l, 0, 0, 0, 6.0, true);
    ASSERT_EQ(off.size(), 1u);
    double ymin = 1e9;
    for (const auto& v : off.front().polygon->vertices)
        ymin = std::min(ymin, v.y);
    // Half a foot out along the plane: y moves by 0.5 * cos(pitch).
    EXPECT_NEAR(ymin, -0.5 * 10.0 / std::sqrt(125.0), 1e-9);
    for (const auto& v : off.front().polygon->vertices)
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    // A tiny offset is ignored.
    PlaneList same = create_offset_planes(l, 0, 0, 0, 0.0012, true);
    EXPECT_TRUE(same_ring(*same.front().polygon, p.polygon->vertices));
}

// An eave broken by a vertex in its middle: each half is its own eave edge,
// parallel to its neighbour. Both halves move out once, to one line, with
// no vertex lost to a division by zero.
TEST(PlaneGroups, EaveOffsetWithCollinearNeighbourEdges)
{
    PlaneList l;
    V3D_POLYLIST& p = add_plane(l, {{0, 0, 0}, {0, 10, 5}, {20, 10, 5}, {20, 0, 0}, {10, 0, 0}});
    orient_polygon(p.polygon.get(), 0);
    rotate_to_low_edge(p.polygon.get());
    polygon_normal(p.polygon.get(), p.normal);
    for (V3D_POINT& v : p.polygon->vertices) {
        const V3D_POINT& next = (&v == &p.polygon->vertices.back()) ? p.polygon->vertices.front() : *(&v + 1);
        v.w = (v.y == 0 && next.y == 0) ? EDGE_EAVE : EDGE_NONE;
    }
    ASSERT_EQ(p.polygon->count(), 5);
    PlaneList off = create_offset_planes(l, 0, 0, 0, 6.0, true);
    ASSERT_EQ(off.size(), 1u);
    ASSERT_TRUE(off.front().polygon);
    double want_y = -0.5 * 10.0 / std::sqrt(125.0), want_z = -0.5 * 5.0 / std::sqrt(125.0);
    int low = 0;
    for (const auto& v : off.front().polygon->vertices) {
        ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
        if (v.y < 1.0) {
            ++low;
            EXPECT_NEAR(v.y, want_y, 1e-9);
            EXPECT_NEAR(v.z, want_z, 1e-9);
        }
    }
    // The middle vertex of the eave moves straight out with it.
    EXPECT_EQ(low, 3);
    // The plane grows by the strip of the offset along the 20 ft eave.
    EXPECT_NEAR(total_area(off), total_area(l) + 20.0 * 0.5, 1e-6);
}

TEST(PlaneGroups, MergeAdjacentPlanesJoinsSharedEdges)
{
    PlaneList l;
    add_plane(l, {{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}});
    add_plane(l, {{10, 0, 0}, {10, 10, 0}, {20, 10, 0}, {20, 0, 0}});
    merge_adjacent_planes(l);
    ASSERT_EQ(l.size(), 1u);
    EXPECT_NEAR(total_area(l), 200.0, 1e-9);
}

// Two planes whose joined outline would not fit the work arrays are left
// apart rather than joined into a polygon cut short.
TEST(PlaneGroups, MergeAdjacentPlanesKeepsAnOversizeJoinApart)
{
    PlaneList l;
    // Each plane: the shared edge x = 10 and a saw-tooth far side of many points.
    auto saw = [](double x0, double x1) {
        std::vector<V3D_POINT> v{{x1, 0, 0}, {x1, 10, 0}};
        double far = x0;
        for (int k = 0; k <= 300; ++k)
            v.push_back({far + ((k % 2) ? (x0 < x1 ? -0.01 : 0.01) : 0.0), 10.0 - k * (10.0 / 300), 0});
        return v;
    };
    std::vector<V3D_POINT> left = saw(0, 10);
    std::vector<V3D_POINT> right = saw(20, 10);
    std::reverse(right.begin(), right.end());
    for (std::vector<V3D_POINT>* v : {&left, &right}) {
        V3D_POLYLIST& p = l.emplace_back();
        p.polygon = std::make_unique<V3D_POLYGON>();
        p.polygon->vertices = *v;
    }
    double before = total_area(l);
    merge_adjacent_planes(l);
    EXPECT_EQ(l.size(), 2u);
    EXPECT_NEAR(total_area(l), before, 1e-9);
}

TEST(Dormers, GableDormerCutIntoGableRoof)
{
    PlaneList roof = build_section_planes(gable40x20());
    double p = pitch_deg(6);
    ROOF_SECTION_INPUT d = four_point_section(7, {{15, 0}, {15, 12}, {25, 12}, {25, 0}}, {p, -1, p, -1});
    PlaneList dormer = build_section_planes(d);
    ASSERT_EQ(dormer.size(), 2u);
    PlaneList loops = cut_dormers_into_roof(roof, {DORMER_CUT{&dormer, 0.0, 0.0}});
    ASSERT_EQ(loops.size(), 1u);
    // The dormer's footprint under the roof, counter-clockwise.
    EXPECT_TRUE(same_ring(*loops.front().polygon, {{15, 0, 0}, {25, 0, 0}, {20, 5, 0}}));
    EXPECT_NEAR(total_area(dormer), 25.0 * 1.118034, 1e-3);
    project_cutout_lines(roof, loops);
    for (auto it = roof.begin(); it != roof.end();)
        it = cutout_in_place(roof, it);
    EXPECT_NEAR(total_area(roof), 2 * 447.2136 - 25.0 * 1.118034, 1e-3);
}

TEST(PlaneGroups, NodePassesTagThroughTheCatalogue)
{
    RoofNodeList nodes(1);
    ROOF_NODE& n = nodes.front();
    n.name = "Main";
    n.number = 2;
    n.planes = build_section_planes(gable40x20());
    RoofSectionCatalogue cat(1);
    cat[0].name = "MAIN";
    cat[0].number = 2;
    cat[0].eave_offset = 6.0;
    cat[0].eaves.outline = {{0, 0, 0}, {40, 0, 0}, {40, 20, 0}, {0, 20, 0}};
    assign_eaves(n, nodes, cat);
    group_coplanar_planes(nodes, cat);
    tag_plane_edges(n, nodes, cat);
    EXPECT_EQ(edges_tagged(n.planes, EDGE_EAVE).size(), 2u);
    EXPECT_EQ(edges_tagged(n.planes, EDGE_RIDGE).size(), 2u);
    PlaneList off = create_offset_polylist(n, cat);
    ASSERT_EQ(off.size(), 2u);
    // Each eave moved half a foot out along its plane.
    EXPECT_NEAR(total_area(off), 2 * 447.2136 + 2 * 40 * 0.5, 1e-3);
    n.name = "Unknown";
    EXPECT_TRUE(create_offset_polylist(n, cat).empty());
}

TEST(PlaneGroups, TouchingGroupsMergeIntoOneChain)
{
    // Two groups of two that turn out to touch end as one chain of four,
    // every link answered from both sides.
    RoofNodeList nodes(1);
    ROOF_NODE& n = nodes.front();
    n.name = "A";
    for (int i = 3; i >= 0; --i)
        add_plane(n.planes, {{10.0 * i, 0, 0}, {10.0 * i, 10, 5}, {10.0 * i + 10, 10, 5}, {10.0 * i + 10, 0, 0}}, 1);
    std::vector<V3D_POLYLIST*> p;
    for (auto& q : n.planes)
        p.push_back(&q);
    insert_in_group_chain(p[1], p[0], {1, 0, 0, 1});
    insert_in_group_chain(p[3], p[2], {1, 0, 0, 1});
    RoofSectionCatalogue cat;
    group_coplanar_planes(nodes, cat);
    int heads = 0, len = 0;
    for (auto& q : n.planes) {
        if (q.group_next) {
            EXPECT_EQ(q.group_next->group_prev, &q);
        }
        if (!q.group_prev) {
            ++heads;
            for (V3D_POLYLIST* m = &q; m; m = m->group_next)
                ++len;
        }
    }
    EXPECT_EQ(heads, 1);
    EXPECT_EQ(len, 4);
}

TEST(PlaneGroups, MergeConnectedSectionsAndDormers)
{
    RoofNodeList nodes(4);
    const char* names[] = {"Main", "Wing", "Dorm", "Other"};
    char kinds[] = {'0', '0', '3', '0'};
    int i = 0;
    for (auto& n : nodes) {
        n.name = names[i];
        n.sect_kind = kinds[i];
        add_plane(n.planes, {{0, 0, 0}, {0, 1, 1}, {1, 1, 1}, {1, 0, 0}}, static_cast<short>(i));
        ++i;
    }
    RoofSectionCatalogue cat(4);
    for (int k = 0; k < 4; ++k) {
        cat[k].name = names[k];
        cat[k].kind = kinds[k];
    }
    cat[0].next_connected = "wing";
    cat[1].prev_connected = "main";
    cat[2].parent = "Other";
    merge_connected_sections(nodes, cat);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes.front().name, "Main");
    EXPECT_EQ(nodes.front().planes.size(), 2u);
    EXPECT_EQ(nodes.back().name, "Other");
    EXPECT_EQ(nodes.back().planes.size(), 2u);
}

TEST(Cutouts, SplitPlaneByPlaneGivesBothSides)
{
    PlaneList l;
    V3D_POLYLIST& p = add_plane(l, {{0, 0, 0}, {0, 10, 5}, {10, 10, 5}, {10, 0, 0}}, 4);
    p.partial_placement = 2;
    PlaneList pieces = split_plane_by_plane(p, {1, 0, 0, 1}, {4, 0, 0, 1});
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_NEAR(total_area(pieces), total_area(l), 1e-9);
    for (const auto& q : pieces) {
        EXPECT_EQ(q.partial_placement, 2);
        EXPECT_EQ(q.id, 4);
    }
    // A plane that misses the polygon leaves one piece.
    EXPECT_EQ(split_plane_by_plane(p, {1, 0, 0, 1}, {40, 0, 0, 1}).size(), 1u);
}

// cutout_copy against cutout_polygon of the plane's copy holding the same
// lines, bit for bit, the cases twice over in turn (the room a trace works
// in is kept from one plane to the next, larger or smaller): the ends of a
// strip as a layout finds and turns them (both ways), one end alone, a
// plane of many corners, lines that form no piece and a polygon too small
// to cut; the plane itself is left as it was.
TEST(Cutouts, CutoutOfACopyIsTheCopyCutOut)
{
    const std::vector<V3D_POINT> sloped{{0, 0, 0}, {0, 10, 5}, {10, 10, 5}, {10, 0, 0}};
    std::vector<V3D_POINT> round;
    for (int i = 0; i < 24; ++i) {
        const double a = -i * 2 * M_PI / 24;
        round.push_back({5 + 5 * std::cos(a), 5 + 5 * std::sin(a), 0.5 * (5 + 5 * std::sin(a)), 0});
    }
    const V3D_POINT axis{1, 0, 0, 1}, run{0, 1, 0.5, 1};
    struct Case {
        const char* name;
        std::vector<V3D_POINT> in;
        double low, high;  // where the strip's ends cut (none where outside)
        int against;       // how the low end's lines are turned (the high end's the other way)
        bool stray;        // with a line away from the polygon too
        std::size_t pieces;
    } cases[] = {
        {"strip", sloped, 3, 6, 1, false, 2},
        {"strip turned", sloped, 3, 6, 0, false, 1},
        {"low end alone", sloped, 8, 12, 1, false, 1},
        {"round", round, 2.5, 4, 1, false, 2},
        {"no piece", sloped, 20, 30, 1, true, 1},
        {"too small", {{0, 0, 0}, {10, 0, 0}}, 3, 6, 1, true, 1},
    };
    auto shapes = [](const PlaneList& planes) {
        std::string out;
        for (const V3D_POLYLIST& p : planes)
            plane_bytes::put_plane_shape(out, p);
        return out;
    };
    for (int pass = 0; pass < 2; ++pass)
        for (const Case& c : cases) {
            PlaneList list;
            V3D_POLYLIST& plane = *create_polylist_node(list, std::make_unique<V3D_POLYGON>(), 6);
            plane.polygon->vertices = c.in;
            plane.kind = 10;
            plane.group = 3;
            plane.tile_offset = 0.5;
            plane.normal = {0.1, 0.2, -0.9, 1};  // not its polygon's
            std::vector<CutSegment> low, high, lines;
            find_cutlines(plane, axis, {c.low, 0, 0, 1}, 1, low);
            find_cutlines(plane, axis, {c.high, 0, 0, 1}, 1, high);
            orient_segments(low, c.against, run);
            orient_segments(high, 1 - c.against, run);
            if (c.stray)
                low.push_back({{3, 20, 0, 1}, {3, 30, 0, 1}});
            lines.assign(low.rbegin(), low.rend());
            lines.insert(lines.end(), high.rbegin(), high.rend());
            V3D_POLYLIST copy = copy_plane(plane);
            for (const CutSegment& l : lines)
                copy.cutlines.emplace_back(l.p0, l.p1);
            const std::string kept = shapes(list);
            const PlaneList before = cutout_polygon(std::move(copy));
            const PlaneList now = cutout_copy(plane, lines);
            const std::string what = std::string(c.name) + " pass " + std::to_string(pass);
            EXPECT_EQ(now.size(), c.pieces) << what;
            EXPECT_EQ(before.size(), c.pieces) << what;
            EXPECT_EQ(shapes(now), shapes(before)) << what;
            EXPECT_EQ(shapes(list), kept) << what;
        }
}
