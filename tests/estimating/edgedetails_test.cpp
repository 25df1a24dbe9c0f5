// The automatic edge details of a node called again and again, as a plan
// drawing does: a change of the planes, of a section's kind, of the
// materials or of the drawn runs shows at the next call; and the bend
// angles of shared edges met from both planes, where the two planes' views
// of an edge differ.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include "estimating/detailmap.h"
#include "estimating/detailpieces.h"
#include "model/points.h"
#include "model/sections.h"
#include "tests/estimating/fixture.h"

namespace {

INF_REC materials_one_to_eight()
{
    INF_REC defaults;
    for (int k = 0; k < ADI_COUNT; ++k)
        defaults.detail_material[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(k + 1);
    return defaults;
}

DetailSegmentList details_of(const V3D_SECTLIST& node, const INF_REC& defaults = materials_one_to_eight())
{
    DetailSegmentList segs;
    collect_edge_details(defaults, node, segs);
    return segs;
}

// Every field, bit for bit.
std::vector<std::uint64_t> words(const DetailSegmentList& segs)
{
    std::vector<std::uint64_t> out;
    for (const DETAIL_SEGMENT& s : segs) {
        for (double v : {s.from.x, s.from.y, s.from.z, s.from.w, s.to.x, s.to.y, s.to.z, s.to.w})
            out.push_back(std::bit_cast<std::uint64_t>(v));
        for (int v : {s.done, s.kind, s.material, s.run})
            out.push_back(static_cast<std::uint64_t>(v));
    }
    return out;
}

double length_of_kind(const DetailSegmentList& segs, int kind)
{
    double total = 0.0;
    for (const DETAIL_SEGMENT& s : segs)
        if (s.kind == kind)
            total += vec_distance(s.from, s.to);
    return total;
}

// A hip roof over (0, 0)-(40, 20) with its ridge at height z.
void hip_roof_at(PlaneList& planes, int section, double z)
{
    add_plane(planes, {{40, 20, 0, -5}, {40, 0, 0, -3}, {30, 10, z, -3}}, 4, section);
    add_plane(planes, {{0, 0, 0, -5}, {0, 20, 0, -3}, {10, 10, z, -3}}, 3, section);
    add_plane(planes, {{0, 20, 0, -5}, {40, 20, 0, -3}, {30, 10, z, -2}, {10, 10, z, -3}}, 2, section);
    add_plane(planes, {{40, 0, 0, -5}, {0, 0, 0, -3}, {10, 10, z, -2}, {30, 10, z, -3}}, 1, section);
}

// A gable whose south plane reaches only from x 10 to 30: the north plane's
// ridge holds the south plane's whole.
void short_gable(PlaneList& planes, int section)
{
    add_plane(planes, {{0, 20, 0, -5}, {40, 20, 0, -7}, {40, 10, 5, -2}, {0, 10, 5, -7}}, 2, section);
    add_plane(planes, {{30, 0, 0, -5}, {10, 0, 0, -7}, {10, 10, 5, -2}, {30, 10, 5, -7}}, 1, section);
}

using EdgeDetailsAgain = CoverageTest;

TEST_F(EdgeDetailsAgain, MovedPlanesShowAtTheNextCall)
{
    const int section = add_section("HIP", SK_REGULAR, {100, 100, 200, 100, 200, 200});
    const int other = add_section("OTHER", SK_REGULAR, {300, 100, 400, 100, 400, 200});
    V3D_SECTLIST low, high, high_elsewhere;
    low.section_no = static_cast<std::int16_t>(section);
    high.section_no = static_cast<std::int16_t>(section);
    high_elsewhere.section_no = static_cast<std::int16_t>(other);
    hip_roof_at(low.planes, section, 5);
    hip_roof_at(high.planes, section, 8);
    hip_roof_at(high_elsewhere.planes, section, 8);

    const auto first = words(details_of(low));
    EXPECT_EQ(words(details_of(low)), first);
    // The raised ridge: longer hips, each as a node never seen before gives.
    const DetailSegmentList raised = details_of(high);
    EXPECT_EQ(words(raised), words(details_of(high_elsewhere)));
    EXPECT_NE(words(raised), first);
    EXPECT_NEAR(length_of_kind(raised, 2), 4 * std::sqrt(200.0 + 64.0), 1e-9);
    EXPECT_EQ(words(details_of(low)), first);

    // A corner moved by less than a hair still counts; so does a normal.
    double& x = high.planes.front().polygon->vertices[0].x;
    const double kept = x;
    x += 1e-9;
    EXPECT_NE(words(details_of(high)), words(raised));
    x = kept;
    EXPECT_EQ(words(details_of(high)), words(raised));
    high.planes.front().normal.x += 1e-3;
    EXPECT_NE(words(details_of(high)), words(raised));
}

TEST_F(EdgeDetailsAgain, SectionTurnedDormerShowsAtTheNextCall)
{
    const int section = add_section("GABLE", SK_REGULAR, {100, 100, 200, 100, 200, 200});
    V3D_SECTLIST node;
    node.section_no = static_cast<std::int16_t>(section);
    short_gable(node.planes, section);
    DetailSegmentList segs = details_of(node);
    merge_detail_segments(segs);
    EXPECT_NEAR(length_of_kind(segs, 1), 20.0, 1e-9);

    // A dormer's plane takes the whole of its edge along another plane's.
    SECT_REC rec;
    ASSERT_NE(s_get_rec(section, rec), -1);
    rec.kind = SK_DORMER;
    s_put_rec(section, rec);
    segs = details_of(node);
    merge_detail_segments(segs);
    EXPECT_NEAR(length_of_kind(segs, 1), 40.0, 1e-9);

    rec.kind = SK_REGULAR;
    s_put_rec(section, rec);
    segs = details_of(node);
    merge_detail_segments(segs);
    EXPECT_NEAR(length_of_kind(segs, 1), 20.0, 1e-9);
}

TEST_F(EdgeDetailsAgain, MaterialsAndDrawnRunsShowAtTheNextCall)
{
    const int section = add_section("GABLE", SK_REGULAR, {100, 100, 200, 100, 200, 200});
    V3D_SECTLIST node;
    node.section_no = static_cast<std::int16_t>(section);
    gable_roof(node.planes, section);
    auto ridge_materials = [&](const INF_REC& defaults) {
        std::set<int> out;
        for (const DETAIL_SEGMENT& s : details_of(node, defaults))
            if (s.kind == 1)
                out.insert(s.material);
        return out;
    };
    INF_REC defaults = materials_one_to_eight();
    EXPECT_EQ(ridge_materials(defaults), std::set<int>{1});
    defaults.detail_material[0] = 6;
    EXPECT_EQ(ridge_materials(defaults), std::set<int>{6});
    defaults.detail_material[0] = -1;
    EXPECT_TRUE(ridge_materials(defaults).empty());
    // No material at all: no detail; the ridge's alone, the first one (0):
    // the ridge is found all the same.
    INF_REC ridge_only;
    EXPECT_TRUE(details_of(node, ridge_only).empty());
    ridge_only.detail_material[0] = 0;
    EXPECT_EQ(ridge_materials(ridge_only), std::set<int>{0});

    // A drawn run along the ridge (NO-AUTO ridge) stands in place of it.
    auto world = [](double x, double y) { return std::pair<double, double>{6000 - x * 12.5, 4400 - y * 12.5}; };
    auto [ax, ay] = world(0, 10);
    auto [bx, by] = world(40, 10);
    int p = add_pnt(PL_DETAILS, ax, ay, 0, 0, 0, 0, 0, -1, -1);
    p = add_pnt(PL_DETAILS, bx, by, 0, 0, 0, 0, 0, p, -1);
    add_pnt(PL_DETAILS, SEPARATOR_X, -20, 0, 0, 0, 0, 0, p, -1);
    EXPECT_TRUE(ridge_materials(materials_one_to_eight()).empty());
}

// Shared edges seen from each of their two planes: each side's stretch and
// bend angle as the two planes give it, whichever side comes first.
struct SharedCase {
    const char* name;
    std::vector<std::vector<V3D_POINT>> planes;  // listed in this order, the shared edge first
    V3D_POINT from1, to1, from2, to2;           // the stretch seen from each
};

TEST_F(EdgeDetailsAgain, SharedEdgesMetFromBothPlanes)
{
    const int section = add_section("S", SK_REGULAR, {100, 100, 200, 100, 200, 200});
    const SharedCase cases[] = {
        // The hip (0,0,0)-(10,0,5) runs down the first plane's slope: seen
        // from the other end it is turned up the other way, so the two
        // planes give 180 minus each other's angle.
        {"edge down one plane's slope",
         {{{0, 0, 0, -3}, {10, 0, 5, 0}, {10, 10, 5, 0}, {0, 10, 0, 0}},
          {{10, 0, 5, -3}, {0, 0, 0, 0}, {5, -10, 0, 0}}},
         {10, 0, 5},
         {0, 0, 0},
         {0, 0, 0},
         {10, 0, 5}},
        // A level ridge along x, corners shared exactly.
        {"level ridge",
         {{{0, 10, 5, -2}, {40, 10, 5, 0}, {40, 20, 0, 0}}, {{40, 10, 5, -2}, {0, 10, 5, 0}, {0, 0, 0, 0}}},
         {40, 10, 5},
         {0, 10, 5},
         {0, 10, 5},
         {40, 10, 5}},
        // A ridge along y, one plane's corner a hair off the other's.
        {"ridge along y, corners a hair apart",
         {{{10, 0, 5, -2}, {10, 40, 5, 0}, {0, 40, 0, 0}}, {{10, 40.00002, 5, -2}, {10, 0, 5.00001, 0}, {20, 0, 0, 0}}},
         {10, 40.00002, 5},
         {10, 0, 5.00001},
         {10, 0, 5},
         {10, 40, 5}},
        // A valley of which the second plane holds only a part.
        {"valley, part held",
         {{{0, 0, 0, -4}, {20, 20, 10, 0}, {20, 0, 5, 0}}, {{15, 15, 7.5, -4}, {5, 5, 2.5, 0}, {0, 20, 5, 0}}},
         {15, 15, 7.5},
         {5, 5, 2.5},
         {15, 15, 7.5},
         {5, 5, 2.5}},
        // Both planes hold a part of the other's edge.
        {"hip, overlapping parts",
         {{{0, 0, 0, -3}, {30, 0, 15, 0}, {30, 10, 20, 0}}, {{40, 0, 20, -3}, {10, 0, 5, 0}, {20, -10, 0, 0}}},
         {10, 0, 5},
         {30, 0, 15},
         {30, 0, 15},
         {10, 0, 5}},
        // The same hip down the first plane's slope.
        {"hip down a slope, overlapping parts",
         {{{0, 0, 0, -3}, {30, 0, 15, 0}, {30, 10, 15, 0}}, {{40, 0, 20, -3}, {10, 0, 5, 0}, {20, -10, 0, 0}}},
         {10, 0, 5},
         {30, 0, 15},
         {30, 0, 15},
         {10, 0, 5}},
    };
    for (const SharedCase& c : cases) {
        SCOPED_TRACE(c.name);
        V3D_SECTLIST node;
        node.section_no = static_cast<std::int16_t>(section);
        // Planes go to the front of the list: add the last first.
        for (auto it = c.planes.rbegin(); it != c.planes.rend(); ++it) {
            PolygonPtr poly = create_polygon(static_cast<int>(it->size()), 0);
            poly->vertices = *it;
            create_polylist_node(node.planes, std::move(poly), static_cast<std::int16_t>(section));
        }
        ASSERT_EQ(node.planes.size(), 2u);
        const V3D_POLYLIST& first = node.planes.front();
        const V3D_POLYLIST& second = node.planes.back();
        const std::vector<V3D_POINT>& p = first.polygon->vertices;
        const double angle1 = angle_between_planes(first.normal, second.normal, vec_unit(vec_sub(c.to1, c.from1)));
        const double angle2 = angle_between_planes(second.normal, first.normal, vec_unit(vec_sub(c.to2, c.from2)));
        const int kind = p[0].w == -2 ? 1 : p[0].w == -3 ? 2 : 3;

        const DetailSegmentList segs = details_of(node);
        ASSERT_FALSE(segs.empty());
        // The second side is merged into the first where the angles agree.
        const bool one = std::fabs(angle1 - angle2) < 0.0001;
        ASSERT_EQ(segs.size(), one ? 1u : 2u);
        const DETAIL_SEGMENT& last = segs.back();  // the first added
        EXPECT_EQ(last.kind, kind);
        EXPECT_NEAR(vec_distance(last.from, c.from1), 0.0, 1e-12);
        if (one) {
            EXPECT_NEAR(vec_distance(last.to, c.to1), 0.0, 1e-12);
        } else {
            EXPECT_NEAR(vec_distance(segs.front().from, c.from2), 0.0, 1e-12);
            EXPECT_NEAR(vec_distance(segs.front().to, c.to2), 0.0, 1e-12);
        }
        EXPECT_EQ(std::bit_cast<std::uint64_t>(last.angle()), std::bit_cast<std::uint64_t>(angle1));
        if (!one) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(segs.front().angle()), std::bit_cast<std::uint64_t>(angle2));
        }
        // Asked again, the same.
        EXPECT_EQ(words(details_of(node)), words(segs));
    }
}

}  // namespace
