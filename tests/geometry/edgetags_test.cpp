// Edge tagging: eaves, ridges, transitions, rakes, sidewalls, headwalls and
// the edge tests they use.
#include <gtest/gtest.h>

#include "geometry/edgetags.h"
#include "geometry/polyclean.h"
#include "platform/msgbox.h"
#include "tests/geometry/helpers.h"
#include "tests/geometry/roof_helpers.h"

namespace {

// A clockwise plane with its normal, untagged.
V3D_POLYLIST& plane(PlaneList& l, std::initializer_list<V3D_POINT> pts)
{
    V3D_POLYLIST& p = add_plane(l, pts, 1);
    l.splice(l.end(), l, l.begin());  // keep list order = call order
    // Splicing moves the list node without copying it, so this is the plane just added, and
    // references handed out earlier stay valid as more planes follow.
    V3D_POLYLIST& q = l.back();
    orient_polygon(q.polygon.get(), 0);
    rotate_to_low_edge(q.polygon.get());
    // The normal is taken last, from the vertices in their final order.
    polygon_normal(q.polygon.get(), q.normal);
    (void)p;
    return q;
}

// An edge's tag is stored in the w of its first vertex. The match is directional, so swapping a
// and b finds the copy held by the plane on the other side.
double tag_between(const PlaneList& l, V3D_POINT a, V3D_POINT b)
{
    for (const auto& p : l) {
        const V3D_POLYGON& v = *p.polygon;
        for (int i = 0; i < v.count(); ++i)
            if (near3(v[i], a) && near3(v[(i + 1) % v.count()], b))
                return v[i].w;
    }
    // 99 means that no plane runs an edge from a to b.
    return 99;
}

}  // namespace

TEST(EdgeTags, IsFlatPlane)
{
    PlaneList l;
    // The middle vertex is only 0.00005 higher, which still counts as level; the next plane's full
    // unit does not.
    V3D_POLYLIST& f = add_plane(l, {{0, 0, 2}, {0, 5, 2.00005}, {5, 5, 2}});
    V3D_POLYLIST& s = add_plane(l, {{0, 0, 2}, {0, 5, 3}, {5, 5, 2}});
    EXPECT_EQ(is_flat_plane(&f), 1);
    EXPECT_EQ(is_flat_plane(&s), 0);
    EXPECT_EQ(is_flat_plane(nullptr), 0);
}

TEST(EdgeTags, MansardBreakIsTransitionOnBothCopies)
{
    PlaneList l;
    // Lower steep plane, upper shallow plane, same side, meeting at y = 5, z = 5.
    plane(l, {{0, 0, 0}, {0, 5, 5}, {10, 5, 5}, {10, 0, 0}});
    // This plane rises 2 over 10 where the lower one rises 5 over 5. It runs the shared edge from
    // x = 10 back to 0, so the two lookups below read different planes.
    plane(l, {{0, 5, 5}, {0, 15, 7}, {10, 15, 7}, {10, 5, 5}});
    tag_plane_edges(l, {});
    EXPECT_EQ(tag_between(l, {0, 5, 5}, {10, 5, 5}), EDGE_TRANSITION);
    EXPECT_EQ(tag_between(l, {10, 5, 5}, {0, 5, 5}), EDGE_TRANSITION);
}

TEST(EdgeTags, ShedRoofSidesAreRakes)
{
    PlaneList l;
    plane(l, {{0, 0, 0}, {0, 10, 5}, {10, 10, 5}, {10, 0, 0}});
    tag_plane_edges(l, {});
    // Only the two sides, rising 5 over 10, count; the level edges at y = 0 and y = 10 do not.
    EXPECT_EQ(edges_tagged(l, EDGE_RAKE).size(), 2u);
    // A gentle unshared edge (ratio 0.05) stays untagged.
    PlaneList g;
    plane(g, {{0, 0, 0}, {0, 10, 0.5}, {10, 10, 0.5}, {10, 0, 0}});
    tag_plane_edges(g, {});
    EXPECT_EQ(edges_tagged(g, EDGE_RAKE).size(), 0u);
}

TEST(EdgeTags, HiddenEdgesAreNeverRetagged)
{
    PlaneList l;
    V3D_POLYLIST& p = plane(l, {{0, 0, 0}, {0, 10, 5}, {10, 10, 5}, {10, 0, 0}});
    for (auto& v : p.polygon->vertices)
        v.w = EDGE_HIDDEN;
    // Untagged, this same shape gets two rakes, so four hidden edges left afterwards show that
    // none was overwritten.
    tag_plane_edges(l, {});
    EXPECT_EQ(edges_tagged(l, EDGE_HIDDEN).size(), 4u);
}

TEST(EdgeTags, FlatPlaneKeepsItsReferenceEdgeOnly)
{
    PlaneList l;
    V3D_POLYLIST& p = plane(l, {{0, 0, 3}, {0, 10, 3}, {10, 10, 3}, {10, 0, 3}});
    (*p.polygon)[2].w = EDGE_FLAT_REFERENCE;
    EAVE_INPUT e;
    // The outline matches the plane in plan, yet no edge of the flat plane may become an eave.
    e.outline = {{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}};
    assign_eaves(l, e, {});
    tag_plane_edges(l, {});
    EXPECT_EQ(edges_tagged(l, EDGE_FLAT_REFERENCE).size(), 1u);
    EXPECT_EQ(edges_tagged(l, EDGE_NONE).size(), 3u);
}

TEST(EdgeTags, EaveDetailRunAndLongRun)
{
    PlaneList l;
    // A plane whose lower level edge (y = 4) is inside the outline.
    plane(l, {{0, 4, 0}, {0, 10, 3}, {10, 10, 3}, {10, 4, 0}});
    EAVE_INPUT e;
    e.eave_material = 17;
    // Points form a run that ends at the entry flagged true, which carries the material. The first
    // run spans the edge from x = 0 to 10 at y = 4; the second has three points and brings up the
    // message.
    e.details = {{false, -1, 4}, {false, 11, 4}, {true, 0, 0, 17},
                 {false, 0, 0}, {false, 1, 1}, {false, 2, 2}, {true, 0, 0, 17}};
    msgbox_script::expect(IDOK, "assign_eaves - Index Out of Bounds.");
    assign_eaves(l, e, {});
    EXPECT_EQ(edges_tagged(l, EDGE_EAVE).size(), 1u);
    // Material written as -100 - code.
    e.details = {{false, -1, 4}, {false, 11, 4}, {true, 0, 0, -117}};
    assign_eaves(l, e, {});
    EXPECT_EQ(edges_tagged(l, EDGE_EAVE).size(), 1u);
    e.details = {{false, -1, 4}, {false, 11, 4}, {true, 0, 0, 18}};
    // The list still carries the eave from the previous call. Material 18 does not match 17, so
    // the count dropping to 0 also shows that assign_eaves clears old eave tags.
    assign_eaves(l, e, {});
    EXPECT_EQ(edges_tagged(l, EDGE_EAVE).size(), 0u);
}

TEST(EdgeTags, UnderPlaneGivesSidewallAndHeadwall)
{
    PlaneList l;
    // A big plane above a small one whose edges end under it.
    plane(l, {{0, 0, 10}, {0, 20, 20}, {20, 20, 20}, {20, 0, 10}});
    plane(l, {{5, 5, 0}, {5, 10, 3}, {10, 10, 3}, {10, 5, 0}});
    tag_plane_edges(l, {});
    // The big plane is at height 15 over y = 10, well above this edge at 3. The level top edge
    // becomes the headwall and the two sloping sides the sidewalls.
    EXPECT_EQ(tag_between(l, {5, 10, 3}, {10, 10, 3}), EDGE_HEADWALL);
    EXPECT_EQ(edges_tagged(l, EDGE_SIDEWALL).size(), 2u);
}

TEST(EdgeTags, EdgeInDormer)
{
    PlaneList dormer;
    add_plane(dormer, {{0, 0, 0}, {0, 4, 2}, {4, 4, 2}, {4, 0, 0}});
    // The set holds a pointer to the list, so dormer must outlive it.
    DormerPlaneSets sets{&dormer};
    // The dormer is 0.5 to 1.5 high along this edge, which runs at 0, so an edge need not lie on
    // the plane to count.
    EXPECT_EQ(edge_in_dormer({1, 1, 0}, {3, 3, 0}, sets, 0), 1);
    // One end beyond the dormer, at x = 9, is enough to rule the edge out.
    EXPECT_EQ(edge_in_dormer({1, 1, 0}, {9, 3, 0}, sets, 0), 0);
    // Lying on the dormer's level edge counts only without exclude_level.
    EXPECT_EQ(edge_in_dormer({0, 0, 0}, {4, 0, 0}, sets, 0), 1);
    EXPECT_EQ(edge_in_dormer({0, 0, 0}, {4, 0, 0}, sets, 1), 0);
}
