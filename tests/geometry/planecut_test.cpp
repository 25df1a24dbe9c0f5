#include <gtest/gtest.h>

#include "geometry/planecut.h"
#include "geometry/polyclean.h"
#include "tests/geometry/helpers.h"

namespace {

bool segment_is(const V3D_CUTLINE& line, const V3D_POINT& a, const V3D_POINT& b)
{
    return (near3(line.p0, a) && near3(line.p1, b)) || (near3(line.p0, b) && near3(line.p1, a));
}

// Two oversized planes passing through each other along y = 5, z = 5.
struct CrossingPair {
    PlaneList list;
    V3D_POLYLIST& a = add_plane(list, {{10, 0, 0}, {0, 0, 0}, {0, 10, 10}, {10, 10, 10}}, 1);
    V3D_POLYLIST& b = add_plane(list, {{0, 10, 0}, {10, 10, 0}, {10, 0, 10}, {0, 0, 10}}, 2);
};

TEST(PlanePair, CrossingPlanesStorePartneredSegment)
{
    CrossingPair both;
    EXPECT_EQ(planes_cross(both.a, both.b), 1);
    ASSERT_EQ(cut_plane_pair(both.a, both.b, 1), 1);
    ASSERT_EQ(both.a.cutlines.size(), 1u);
    ASSERT_EQ(both.b.cutlines.size(), 1u);
    EXPECT_TRUE(segment_is(both.a.cutlines.front(), {0, 5, 5}, {10, 5, 5}));
    EXPECT_EQ(both.a.cutlines.front().partner, &both.b.cutlines.front());
    EXPECT_EQ(both.b.cutlines.front().partner, &both.a.cutlines.front());

    CrossingPair first_only;
    ASSERT_EQ(cut_plane_pair(first_only.a, first_only.b, 0), 1);
    EXPECT_EQ(first_only.a.cutlines.size(), 1u);
    EXPECT_TRUE(first_only.b.cutlines.empty());
    EXPECT_EQ(first_only.a.cutlines.front().partner, nullptr);
}

TEST(PlanePair, SharedEdgeGivesNothing)
{
    PlaneList list;
    // The two sides of a gable meeting at the ridge y = 5, z = 5.
    V3D_POLYLIST& a = add_plane(list, {{10, 0, 0}, {0, 0, 0}, {0, 5, 5}, {10, 5, 5}});
    V3D_POLYLIST& b = add_plane(list, {{0, 10, 0}, {10, 10, 0}, {10, 5, 5}, {0, 5, 5}});
    EXPECT_EQ(planes_cross(a, b), 0);
    EXPECT_EQ(cut_plane_pair(a, b, 1), 0);
    EXPECT_TRUE(a.cutlines.empty());
    EXPECT_TRUE(b.cutlines.empty());
    // Parallel planes never cross.
    V3D_POLYLIST& c = add_plane(list, {{10, 0, 1}, {0, 0, 1}, {0, 5, 6}, {10, 5, 6}});
    EXPECT_EQ(planes_cross(a, c), 0);
}

TEST(Cutlines, ConcavePolygonsAndTouches)
{
    PlaneList list;
    V3D_POLYLIST& ell =
        add_plane(list, {{0, 0, 0}, {20, 0, 0}, {20, 10, 0}, {10, 10, 0}, {10, 20, 0}, {0, 20, 0}});
    const double r = 1 / std::sqrt(2.0);
    V3D_POINT n{r, r, 0, 1};
    // x + y = 25 crosses both arms: two segments.
    CutlineList two = make_cutlines(ell, n, {25, 0, 0, 1}, 0);
    ASSERT_EQ(two.size(), 2u);
    int found = 0;
    for (const V3D_CUTLINE& s : two)
        found += segment_is(s, {20, 5, 0}, {15, 10, 0}) + segment_is(s, {10, 15, 0}, {5, 20, 0});
    EXPECT_EQ(found, 2);
    // x + y = 20 only touches the inner corner (10, 10): no extra point there.
    CutlineList one = make_cutlines(ell, n, {20, 0, 0, 1}, 0);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_TRUE(segment_is(one.front(), {20, 0, 0}, {0, 20, 0}));
    // Missing the polygon: nothing.
    EXPECT_TRUE(make_cutlines(ell, n, {50, 0, 0, 1}, 0).empty());
}

TEST(Cutlines, DropEdgesLeavesOutAnEdge)
{
    PlaneList list;
    V3D_POLYLIST& square = add_plane(list, {{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}});
    V3D_POINT nx{1, 0, 0, 1};
    // The plane x = 0 holds the edge (0, 0)-(0, 10), the square lying
    // beyond it.
    CutlineList kept = make_cutlines(square, nx, {0, 0, 0, 1}, 0);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(segment_is(kept.front(), {0, 0, 0}, {0, 10, 0}));
    EXPECT_TRUE(make_cutlines(square, nx, {0, 0, 0, 1}, 1).empty());
    // Through the middle: one segment, kept either way.
    CutlineList mid = make_cutlines(square, nx, {4, 0, 0, 1}, 1);
    ASSERT_EQ(mid.size(), 1u);
    EXPECT_TRUE(segment_is(mid.front(), {4, 0, 0}, {4, 10, 0}));
}

// A plane rising from the eave y = 0 (z 0) to y = 10 (z 5), clockwise from
// above, starting at its eave.
V3D_POLYLIST& rising_plane(PlaneList& list)
{
    return add_plane(list, {{10, 0, 0}, {0, 0, 0}, {0, 10, 5}, {10, 10, 5}});
}

TEST(Trim, LowerChordFirstThenReexamined)
{
    PlaneList list;
    V3D_POLYLIST& plane = rising_plane(list);
    plane.cutlines.emplace_front(V3D_POINT{10, 7, 3.5}, V3D_POINT{0, 7, 3.5});
    plane.cutlines.emplace_front(V3D_POINT{10, 4, 2}, V3D_POINT{0, 4, 2});
    trim_at_plane_lines(list);
    ASSERT_NE(plane.polygon, nullptr);
    EXPECT_TRUE(same_ring(*plane.polygon, {{10, 0, 0}, {0, 0, 0}, {0, 4, 2}, {10, 4, 2}}));
    for (const V3D_CUTLINE& line : plane.cutlines)
        EXPECT_EQ(line.done, 1);
}

TEST(Rebuild, WalksBoundaryAndChord)
{
    PlaneList list;
    V3D_POLYLIST& plane = rising_plane(list);
    plane.cutlines.emplace_front(V3D_POINT{10, 4, 2}, V3D_POINT{0, 4, 2});
    rebuild_from_plane_lines(plane);
    ASSERT_NE(plane.polygon, nullptr);
    EXPECT_TRUE(same_ring(*plane.polygon, {{10, 0, 0}, {0, 0, 0}, {0, 4, 2}, {10, 4, 2}}));
    EXPECT_TRUE(near3((*plane.polygon)[0], {10, 0, 0}) || near3((*plane.polygon)[0], {0, 0, 0}));
    EXPECT_TRUE(plane.cutlines.empty());
    // A plane without cut lines is left alone.
    PlaneList other;
    V3D_POLYLIST& bare = rising_plane(other);
    bare.polygon->vertices[0].w = -5;
    rebuild_from_plane_lines(bare);
    EXPECT_EQ((*bare.polygon)[0].w, -5);
}

// A cut line that only touches the plane at a corner, from outside, clips
// away all of it; the lines after it go with the plane and are not read.
TEST(Rebuild, ClipThatEmptiesThePlaneEndsTheWalk)
{
    const V3D_POINT outside[] = {{12, -2, -1}, {8, -2, -1}};
    for (const V3D_POINT& from : outside) {
        PlaneList list;
        V3D_POLYLIST& plane = rising_plane(list);
        plane.cutlines.emplace_back(from, V3D_POINT{10, 0, 0});
        plane.cutlines.emplace_back(V3D_POINT{10, 4, 2}, V3D_POINT{0, 4, 2});
        plane.cutlines.emplace_back(V3D_POINT{10, 6, 3}, V3D_POINT{0, 6, 3});
        rebuild_from_plane_lines(plane);
        EXPECT_TRUE(plane.cutlines.empty());
    }
}

TEST(LineLoop, RectangleOfCutLines)
{
    PlaneList list;
    V3D_POLYLIST& plane = add_plane(list, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, 9);
    plane.tile_offset = 0.25;
    plane.group = 4;
    plane.cutlines.emplace_back(V3D_POINT{0, 0, 0}, V3D_POINT{10, 0, 0});
    plane.cutlines.emplace_back(V3D_POINT{0, 5, 0}, V3D_POINT{0, 0, 0});
    plane.cutlines.emplace_back(V3D_POINT{10, 0, 0}, V3D_POINT{10, 5, 0});
    plane.cutlines.emplace_back(V3D_POINT{10, 5, 0}, V3D_POINT{0, 5, 0});
    V3D_POLYLIST* result = plane_from_line_loop(plane);
    ASSERT_EQ(result, &plane);
    EXPECT_TRUE(same_ring(*plane.polygon, {{0, 0, 0}, {0, 5, 0}, {10, 5, 0}, {10, 0, 0}}));
    EXPECT_EQ(plane.id, 9);
    EXPECT_EQ(plane.tile_offset, 0.25);
    EXPECT_EQ(plane.group, 0);
    EXPECT_TRUE(plane.cutlines.empty());
}

TEST(LineList, MergesOverlapsAndIgnoresCovered)
{
    ThreedLineList lines;
    EXPECT_EQ(addto_threed_linelist(0, 0, 0, 5, 0, 0, lines), 1);
    EXPECT_EQ(addto_threed_linelist(3, 0, 0, 8, 0, 0, lines), 1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE((near3(lines.front().p0, {0, 0, 0}) && near3(lines.front().p1, {8, 0, 0})) ||
                (near3(lines.front().p0, {8, 0, 0}) && near3(lines.front().p1, {0, 0, 0})));
    EXPECT_EQ(addto_threed_linelist(1, 0, 0, 2, 0, 0, lines), 0);
    EXPECT_EQ(addto_threed_linelist(1, 1, 1, 1, 1, 1.00001, lines), 0);
    EXPECT_EQ(addto_threed_linelist(-1, 0, 0, 9, 0, 0, lines), 1);  // covers the entry
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(addto_threed_linelist(0, 1, 0, 8, 1, 0, lines), 1);   // parallel, apart
    EXPECT_EQ(lines.size(), 2u);

    // The edges of two planes sharing a ridge: the ridge is listed once and
    // hidden edges not at all.
    PlaneList planes;
    add_plane(planes, {{10, 0, 0}, {0, 0, 0}, {0, 5, 5}, {10, 5, 5}});
    add_plane(planes, {{0, 10, 0}, {10, 10, 0, -1}, {10, 5, 5}, {0, 5, 5}});
    ThreedLineList edges;
    EXPECT_EQ(make_threed_linelist(planes, edges), 1);
    EXPECT_EQ(edges.size(), 6u);
}

TEST(Gather, CopiesWithoutPartnersInReverseOrder)
{
    CrossingPair pair;
    ASSERT_EQ(cut_plane_pair(pair.a, pair.b, 1), 1);
    CutlineList all = gather_plane_lines(pair.list);
    ASSERT_EQ(all.size(), 2u);
    for (const V3D_CUTLINE& line : all)
        EXPECT_EQ(line.partner, nullptr);
    EXPECT_EQ(pair.a.cutlines.front().partner, &pair.b.cutlines.front());
}

}  // namespace
