#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "geometry/conventions.h"
#include "geometry/polyclean.h"
#include "platform/msgbox.h"
#include "platform/win32.h"
#include "tests/geometry/helpers.h"
#include "tests/geometry/plane_bytes.h"

namespace {

TEST(Clean, DropsDuplicatesCollinearRunsAndSpikes)
{
    struct Case {
        const char* name;
        std::vector<V3D_POINT> in;
        std::vector<V3D_POINT> out;  // empty: the plane is left empty
    } cases[] = {
        {"duplicate corner and midpoint",
         {{0, 0, 0, 1}, {5, 0, 0, 2}, {10, 0, 0, 3}, {10, 10, 0, 4}, {10, 10, 0, 5}, {0, 10, 0, 6}},
         {{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}}},
        {"spike", {{0, 0, 0}, {10, 0, 0}, {15, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}},
         {{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}}},
        {"triangle with a duplicate", {{0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {0, 10, 0}},
         {{0, 0, 0}, {0, 10, 0}, {10, 0, 0}}},
        {"collapses to two points", {{0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {5, 0, 0}}, {}},
    };
    for (Case& c : cases) {
        PlaneList list;
        V3D_POLYLIST& plane = *create_polylist_node(list, std::make_unique<V3D_POLYGON>(), 0);
        plane.polygon->vertices = c.in;
        clean_polygon(plane, 0);
        if (c.out.empty()) {
            EXPECT_EQ(plane.polygon, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(plane.polygon, nullptr) << c.name;
        EXPECT_TRUE(same_ring(*plane.polygon, c.out)) << c.name;
        EXPECT_LE(plane.normal.z, 0) << c.name;
    }
}

TEST(Clean, AttributesAndTagsTravelWithVertices)
{
    PlaneList list;
    V3D_POLYLIST& plane =
        add_plane(list, {{0, 0, 0, 1}, {5, 0, 0, 2}, {10, 0, 0, 3}, {10, 10, 0, 4}, {10, 10, 0, 5},
                         {0, 10, 0, 6}});
    AttrArray attrs;
    for (int i = 0; i < 6; ++i)
        attrs.push_back({double(i + 1), 0, 0, 0});
    clean_polygon(plane, 1, &attrs);  // counter-clockwise wanted: kept as is
    ASSERT_EQ(plane.polygon->count(), 4);
    ASSERT_EQ(attrs.size(), 4u);
    double expect_w[] = {1, 3, 5, 6};  // vertices 0, 2, 4, 5 survive
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ((*plane.polygon)[i].w, expect_w[i]);
        EXPECT_EQ(attrs[static_cast<std::size_t>(i)][0], expect_w[i]);
    }
}

TEST(RotateToLowEdge, StartsAtLowestLevelEdge)
{
    auto poly = make_poly({{0, 10, 5, 1}, {0, 0, 5, 2}, {10, 0, 0, 3}, {20, 0, 0, 4}, {20, 10, 5, 5}});
    rotate_to_low_edge(poly.get());
    EXPECT_TRUE(near3((*poly)[0], {10, 0, 0}));
    for (const V3D_POINT& v : poly->vertices)
        EXPECT_EQ(v.w, 0);
    auto already = make_poly({{10, 0, 0, 3}, {20, 0, 0, 4}, {20, 10, 5, 5}});
    rotate_to_low_edge(already.get());
    EXPECT_EQ((*already)[0].w, 3);  // tags stay
    auto no_level = make_poly({{0, 0, 3}, {1, 0, 1}, {1, 1, 2}});
    rotate_to_low_edge(no_level.get());
    EXPECT_EQ((*no_level)[0].z, 1);
}

TEST(Prune, NearVerticesAndCollinearOnes)
{
    PlaneList list;
    V3D_POLYLIST& near = add_plane(
        list, {{0, 0, 0, 1}, {10, 0, 0, 1}, {10.0005, 0.0003, 0, 1}, {10, 10, 0, 1}, {0, 10, 0, 1}});
    prune_polygon(near);
    EXPECT_EQ(near.polygon->count(), 4);
    EXPECT_EQ((*near.polygon)[0].w, 0);
    V3D_POLYLIST& keep = add_plane(
        list, {{0, 0, 0, 7}, {10, 0, 0, 7}, {10.002, 0.002, 0, 7}, {10, 10, 0, 7}, {0, 10, 0, 7}});
    prune_polygon(keep);
    EXPECT_EQ(keep.polygon->count(), 5);
    EXPECT_EQ((*keep.polygon)[0].w, 7);  // nothing removed: tags stay
    V3D_POLYLIST& line = add_plane(list, {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}});
    prune_polygon(line);
    EXPECT_EQ(line.polygon, nullptr);
}

TEST(Clip, SidesAndWholePlanes)
{
    PlaneList list;
    // A plane rising from z 0 at y 0 to z 5 at y 10.
    V3D_POLYLIST& plane =
        add_plane(list, {{0, 0, 0, -5}, {10, 0, 0, -3}, {10, 10, 5, -2}, {0, 10, 5, -3}});
    V3D_POINT up{0, 0, 1, 1};
    clip_plane_by_plane(plane, up, {0, 0, 2}, 0);  // keep z >= 2
    ASSERT_NE(plane.polygon, nullptr);
    EXPECT_EQ(plane.polygon->count(), 4);
    for (const V3D_POINT& v : plane.polygon->vertices) {
        EXPECT_GE(v.z, 2 - 1e-9);
        EXPECT_EQ(v.w, 0);
    }
    EXPECT_NEAR((*plane.polygon)[0].z, 2, 1e-9);  // starts at the lowest level edge
    EXPECT_LE(plane.normal.z, 0);

    V3D_POLYLIST& kept = add_plane(list, {{0, 0, 0, -5}, {10, 0, 0, -3}, {10, 10, 0, -2}});
    clip_plane_by_plane(kept, up, {0, 0, 1}, 1);  // wholly kept: same shape, tags 0
    EXPECT_TRUE(same_ring(*kept.polygon, {{0, 0, 0}, {10, 10, 0}, {10, 0, 0}}));
    for (const V3D_POINT& v : kept.polygon->vertices)
        EXPECT_EQ(v.w, 0);

    PlaneList other;
    V3D_POLYLIST& partner_plane = add_plane(other, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    V3D_POLYLIST& gone = add_plane(list, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
    gone.cutlines.emplace_front(V3D_POINT{0, 0, 0}, V3D_POINT{1, 0, 0});
    partner_plane.cutlines.emplace_front(V3D_POINT{0, 0, 0}, V3D_POINT{1, 0, 0});
    V3D_CUTLINE::link(gone.cutlines.front(), partner_plane.cutlines.front());
    clip_plane_by_plane(gone, up, {0, 0, 1}, 0);  // wholly discarded
    EXPECT_EQ(gone.polygon, nullptr);
    EXPECT_TRUE(gone.cutlines.empty());
    EXPECT_EQ(partner_plane.cutlines.front().partner, nullptr);
    purge_empty_planes(list);
    EXPECT_EQ(list.size(), 2u);
}

// Points the clip finds within EPS of the next one go, the last measured
// against the first: corners next to crossings, a crossing next to the
// first corner, and a sliver thinner than EPS (the plane left empty).
TEST(Clip, PointsNextToTheFollowingOneGo)
{
    const double near = geom::EPS / 2;
    struct Case {
        const char* name;
        std::vector<V3D_POINT> in;
        double keep_below_x;
        std::vector<V3D_POINT> out;  // empty: the plane is left empty
    } cases[] = {
        // The crossing after the corner at (10, 0) lies within EPS of it,
        // and the corner at (10, 10) within EPS of the crossing before it.
        {"crossings next to corners", {{0, 0, 0}, {10, 0, 0}, {20, 1, 0}, {10, 10, 0}, {0, 10, 0}}, 10 + near,
         {{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10 + near, near / 10, 0}}},
        // The last crossing lies within EPS of the first corner.
        {"crossing next to the first corner", {{10 - near, 0, 0}, {0, 10, 0}, {20, 0, 0}}, 10,
         {{10 - near, 0, 0}, {0, 10, 0}, {10, 5, 0}}},
        {"sliver", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, near, {}},
    };
    for (const Case& c : cases) {
        PlaneList list;
        V3D_POLYLIST& plane = *create_polylist_node(list, std::make_unique<V3D_POLYGON>(), 0);
        plane.polygon->vertices = c.in;
        clip_plane_by_plane(plane, {1, 0, 0, 1}, {c.keep_below_x, 0, 0, 1}, 1);
        if (c.out.empty()) {
            EXPECT_EQ(plane.polygon, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(plane.polygon, nullptr) << c.name;
        EXPECT_EQ(plane.polygon->count(), static_cast<int>(c.out.size())) << c.name;
        EXPECT_TRUE(same_ring(*plane.polygon, c.out)) << c.name;
    }
}

TEST(Clip, CutLinesFollowTheClip)
{
    PlaneList list;
    V3D_POLYLIST& plane = add_plane(list, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    plane.cutlines.emplace_front(V3D_POINT{0, 5, 0}, V3D_POINT{10, 5, 0});
    clip_plane_by_plane(plane, {1, 0, 0, 1}, {4, 0, 0}, 1);  // keep x <= 4
    EXPECT_NEAR(plane.cutlines.front().p1.x, 4, 1e-9);
}

// clipped_copy against copy_plane then clip_plane_by_plane, bit for bit:
// clipped, wholly kept (both given their polygon anew), wholly discarded
// and without a polygon (the copy's normal the plane's polygon's), and a
// crossing edge too steep to cut (the clip leaves the copy as copied);
// each on a plane whose normal is not its polygon's and from both sides.
// clipped_copy_into gives the same in one plane made over and over, from
// what the case before left there (and cut lines and a link at first).
TEST(Clip, ClippedCopyIsTheCopyClipped)
{
    const double tiny = 1e-12;
    struct Case {
        const char* name;
        std::vector<V3D_POINT> in;  // empty: no polygon
        V3D_POINT n, p;
    } cases[] = {
        {"clipped", {{0, 0, 0, -5}, {10, 0, 0, -3}, {10, 10, 5, -2}, {0, 10, 5, -3}}, {0, 0, 1, 1}, {0, 0, 2, 1}},
        {"sloped strip", {{0, 0, 0}, {1.25, 0, 0.1}, {1.25, 3, 1.6}, {0, 3, 1.5}}, {0, 1, 0.5, 1}, {0, 1.1, 0, 1}},
        {"small sliver of a triangle", {{0, 0, 0}, {0.3, 0, 0}, {0.3, 0.2, 0.1}}, {1, 0, 0, 1}, {0.1, 0, 0, 1}},
        {"wholly on one side", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, {0, 0, 1, 1}, {0, 0, 1, 1}},
        {"steep crossing", {{0, 0, 0}, {4 - tiny, 0, 0}, {4 + tiny, 10, 0}, {0, 10, 0}}, {1, 0, 0, 1}, {4, 0, 0, 1}},
        {"no polygon", {}, {1, 0, 0, 1}, {4, 0, 0, 1}},
    };
    auto same_bits = [](const V3D_POINT& a, const V3D_POINT& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    PlaneList held;
    V3D_POLYLIST& into = add_plane(held, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, 9);
    V3D_POLYLIST& linked = add_plane(held, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    insert_in_group_chain(&linked, &into, {1, 0, 0, 1});
    into.cutlines.emplace_front(V3D_POINT{0, 0, 0}, V3D_POINT{1, 1, 0});
    into.partial_offset = 2;
    for (const Case& c : cases)
        for (int side : {0, 1}) {
            PlaneList list;
            V3D_POLYLIST& plane = *create_polylist_node(list, nullptr, 7);
            if (!c.in.empty()) {
                plane.polygon = std::make_unique<V3D_POLYGON>();
                plane.polygon->vertices = c.in;
            }
            plane.kind = 99;
            plane.group = 4;
            plane.tile_offset = 0.25;
            plane.sequence = 3;
            plane.normal = {0.5, 0.5, 0.5, 1};
            V3D_POLYLIST before = copy_plane(plane);
            clip_plane_by_plane(before, c.n, c.p, side);
            const V3D_POLYLIST now = clipped_copy(plane, c.n, c.p, side);
            clipped_copy_into(plane, c.n, c.p, side, into);
            for (const V3D_POLYLIST* made : {&now, static_cast<const V3D_POLYLIST*>(&into)}) {
                const std::string what = std::string(c.name) + " side " + std::to_string(side) +
                                         (made == &into ? " into" : "");
                EXPECT_TRUE(same_bits(made->normal, before.normal)) << what;
                ASSERT_EQ(made->polygon != nullptr, before.polygon != nullptr) << what;
                if (made->polygon) {
                    ASSERT_EQ(made->polygon->count(), before.polygon->count()) << what;
                    for (int i = 0; i < made->polygon->count(); ++i)
                        EXPECT_TRUE(same_bits((*made->polygon)[i], (*before.polygon)[i])) << what << " vertex " << i;
                }
                EXPECT_EQ(made->id, before.id) << what;
                EXPECT_EQ(made->kind, before.kind) << what;
                EXPECT_EQ(made->group, before.group) << what;
                EXPECT_EQ(made->partial_offset, before.partial_offset) << what;
                EXPECT_EQ(made->tile_offset, before.tile_offset) << what;
                EXPECT_EQ(made->sequence, before.sequence) << what;
                EXPECT_TRUE(made->cutlines.empty()) << what;
                EXPECT_TRUE(!made->group_prev && !made->group_next) << what;
            }
        }
}

// clipped_copy_between against clipped_copy_into then clip_plane_by_plane,
// bit for bit, into one plane made over and over: kept whole between the
// two clips (clockwise or not, convex or with corners turning both ways,
// level or sloped), cut at either end, and wholly outside.
TEST(Clip, ClippedBetweenIsTheCopyClippedTwice)
{
    struct Case {
        const char* name;
        std::vector<V3D_POINT> in;
        double from, to;  // the band kept along x
    } cases[] = {
        {"whole clockwise", {{0, 0, 0}, {0, 3, 1.5}, {1.25, 3, 1.5}, {1.25, 0, 0}}, -1, 2},
        {"whole counter-clockwise", {{0, 0, 0}, {1.25, 0, 0}, {1.25, 3, 1.5}, {0, 3, 1.5}}, -1, 2},
        {"whole with a notch", {{0, 0, 0}, {4, 0, 0}, {4, 1, 0}, {1, 1, 0}, {1, 4, 0}, {0, 4, 0}}, -1, 5},
        {"whole, ends on the clips", {{0, 0, 0}, {0, 3, 1.5}, {1.25, 3, 1.5}, {1.25, 0, 0}}, 0, 1.25},
        {"cut at both ends", {{0, 0, 0}, {0, 3, 1.5}, {4, 3, 1.5}, {4, 0, 0}}, 1, 3},
        {"cut at one end", {{0, 0, 0}, {0, 3, 1.5}, {4, 3, 1.5}, {4, 0, 0}}, -1, 3},
        {"wholly outside", {{0, 0, 0}, {0, 3, 1.5}, {4, 3, 1.5}, {4, 0, 0}}, 5, 6},
    };
    const V3D_POINT n{-1, 0, 0, 1};  // side 0 keeps x >= the first clip's, side 1 x <= the second's
    PlaneList held;
    V3D_POLYLIST& into = add_plane(held, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, 9);
    for (const Case& c : cases) {
        PlaneList list;
        V3D_POLYLIST& plane = *create_polylist_node(list, std::make_unique<V3D_POLYGON>(), 7);
        plane.polygon->vertices = c.in;
        plane.group = 2;
        V3D_POLYLIST twice;
        clipped_copy_into(plane, n, {c.from, 0, 0, 1}, 1, twice);
        clip_plane_by_plane(twice, n, {c.to, 0, 0, 1}, 0);
        clipped_copy_between(plane, n, {c.from, 0, 0, 1}, 1, {c.to, 0, 0, 1}, 0, into);
        std::string a, b;
        plane_bytes::put_plane_shape(a, twice);
        plane_bytes::put_plane_shape(b, into);
        EXPECT_EQ(a, b) << c.name;
        EXPECT_TRUE(into.cutlines.empty() && !into.group_prev && !into.group_next) << c.name;
    }
}

TEST(Copy, KeepsTagsAndAttributesButNoLinks)
{
    PlaneList list;
    V3D_POLYLIST& a = add_plane(list, {{0, 0, 0, -5}, {10, 0, 0, -3}, {10, 10, 0, -2}}, 42);
    V3D_POLYLIST& b = add_plane(list, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    a.kind = 1234;
    a.group = 3;
    a.tile_offset = 0.5;
    a.sequence = 0;
    insert_in_group_chain(&b, &a, {1, 0, 0, 1});
    a.cutlines.emplace_front(V3D_POINT{0, 0, 0}, V3D_POINT{1, 0, 0});
    V3D_POLYLIST c = copy_plane(a);
    EXPECT_EQ(c.id, 42);
    EXPECT_EQ(c.kind, 1234);
    EXPECT_EQ(c.group, 3);
    EXPECT_EQ(c.tile_offset, 0.5);
    EXPECT_EQ(c.sequence, 0);
    EXPECT_EQ((*c.polygon)[1].w, -3);
    EXPECT_EQ(c.group_prev, nullptr);
    EXPECT_EQ(c.group_next, nullptr);
    EXPECT_TRUE(c.cutlines.empty());
    EXPECT_NE(c.polygon.get(), a.polygon.get());
}

TEST(Offset, MovesEdgesInward)
{
    V3D_POINT square[] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
    offset_outline_2d(square, 4, nullptr, 6, 12);  // the larger distance, 1 ft
    V3D_POINT expect[] = {{1, 1, 0}, {9, 1, 0}, {9, 9, 0}, {1, 9, 0}};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(near3(square[i], expect[i])) << i << ": " << square[i].x << "," << square[i].y;
    // The edge lying on a segment stays; the others move by a or b.
    V3D_POINT rect[] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
    CutlineList segs;
    segs.emplace_front(V3D_POINT{-1, 0, 0}, V3D_POINT{11, 0, 0});
    offset_outline_2d(rect, 4, &segs, 12, 24);
    // C2 below C1: edges along u (the sides) move by a = 1 ft, the edge
    // across it (the top) by b = 2 ft.
    EXPECT_TRUE(near3(rect[0], {1, 0, 0}));
    EXPECT_TRUE(near3(rect[1], {9, 0, 0}));
    EXPECT_TRUE(near3(rect[2], {9, 8, 0}));
    EXPECT_TRUE(near3(rect[3], {1, 8, 0}));
}

TEST(Split, SelfTouchingPolygonBecomesTwoPlanes)
{
    PlaneList list;
    // Two squares touching at (1, 1).
    add_plane(list, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}, {1, 1, 0},
                     {0, 1, 0}},
              7);
    add_plane(list, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 8);  // 4 vertices: alone
    split_self_touching(list);
    ASSERT_EQ(list.size(), 3u);
    auto it = list.begin();
    EXPECT_EQ(it->id, 8);
    EXPECT_EQ(it->polygon->count(), 4);
    ++it;
    EXPECT_EQ(it->id, 7);
    ++it;
    EXPECT_EQ(it->id, 7);  // the new piece right after the plane
    EXPECT_TRUE(same_ring(*it->polygon, {{1, 1, 0}, {1, 2, 0}, {2, 2, 0}, {2, 1, 0}}));
}

TEST(Split, TaggedSplitKeepsTagsAndMovesTheHead)
{
    PlaneList list;
    add_plane(list, {{5, 5, 0}, {6, 5, 0}, {6, 6, 0}}, 2);
    // A square with a pinch: vertex 3 touches the edge from vertex 5 to 0.
    add_plane(list, {{0, 0, 0, -5}, {4, 0, 0, -3}, {4, 4, 0, -2}, {2, 0, 0, -7}, {0, 4, 0, -4},
                     {0, 2, 0, -6}},
              1);
    split_self_touching_tagged(list);
    // Every piece comes before the second plane; the first piece is the new head.
    ASSERT_GE(list.size(), 3u);
    EXPECT_EQ(list.front().id, 1);
    EXPECT_EQ(list.back().id, 2);
    int pieces = 0;
    for (const V3D_POLYLIST& p : list)
        if (p.id == 1) {
            ++pieces;
            EXPECT_GE(p.polygon->count(), 3);
        }
    EXPECT_GE(pieces, 2);
}

TEST(Untangle, CutsOutALoop)
{
    PlaneList list;
    // A bow tie: edges 0-1 and 2-3 cross at (5, 5).
    V3D_POLYLIST& plane =
        add_plane(list, {{0, 0, 0, 1}, {10, 10, 0, 2}, {10, 0, 0, 3}, {0, 10, 0, 4}});
    untangle_polygon(plane);  // 4 vertices: looked at
    ASSERT_EQ(plane.polygon->count(), 3);
    EXPECT_TRUE(near3((*plane.polygon)[1], {5, 5, 0}));
    EXPECT_EQ((*plane.polygon)[1].w, 3);  // the crossing carries the tag of vertex e
    EXPECT_EQ((*plane.polygon)[0].w, 1);
}

}  // namespace
