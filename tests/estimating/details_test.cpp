// Detail segments, detail pieces and the automatic details of the hip and
// gable roofs.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <map>
#include <thread>
#include <vector>

#include "estimating/detailmap.h"
#include "estimating/detailpieces.h"
#include "materials/details.h"
#include "materials/items.h"
#include "platform/msgbox.h"
#include "platform/win32.h"
#include "estimating/planeresults.h"
#include "tests/estimating/fixture.h"
#include "tests/geometry/store_roof.h"

namespace {

// By default offcuts are not reused. With 'Y', reuse_length is the shortest offcut worth keeping.
DETAIL_REC detail(int id, double length, double overlap, char reuse = 'N', double reuse_length = 0)
{
    DETAIL_REC d;
    d.id = static_cast<std::int16_t>(id);
    d.description = "Detail " + std::to_string(id);
    d.length = length;
    d.overlap = overlap;
    d.reuse_extra = reuse;
    d.reuse_length = reuse_length;
    return d;
}

// Replaces both stored lists, so a call without items leaves the item list empty. The detail list
// is written out and then freed from memory, which makes the code under test work from the stored
// records instead of this copy.
void store_details(std::vector<DETAIL_REC> details, std::vector<ITEM_REC> items = {})
{
    detail_list().records = std::move(details);
    detail_list().loaded = true;
    write_detaillist();
    free_detail_list();
    store_items(std::move(items));
}

// Lays one level run along x and returns its piece count, or -1 when insert_details put nothing in
// the node, a value no real count can take.
double pieces_of(double run, const DETAIL_REC& rec)
{
    store_details({rec});
    V3D_SECTLIST node;
    DetailSegmentList segs;
    add_detail_segment(segs, 0, 0, 0, run, 0, 0, rec.id, 0, 90, 1);
    insert_details(node, segs);
    return node.details.empty() ? -1.0 : node.details.front().pieces;
}

using DetailPieces = CoverageTest;

TEST_F(DetailPieces, PieceCounts)
{
    // Laps shorten what a further piece adds: 10 + 9.5 + 9.5 reaches past 25, so three pieces.
    EXPECT_NEAR(pieces_of(25, detail(1, 10, 0.5)), 3.0, 1e-9);
    // Two pieces advance 9.5 each, 19 together, and the remaining 6 ft takes 0.6 of a third. Its 4
    // ft offcut is longer than the reuse length of 3, so the count stays a fraction.
    EXPECT_NEAR(pieces_of(25, detail(1, 10, 0.5, 'Y', 3)), 2.6, 1e-9);
    // The 0.02 ft beyond one piece is too little to start another.
    EXPECT_NEAR(pieces_of(10.02, detail(1, 10, 0)), 1.0, 1e-9);
    // A short run still takes a whole piece.
    EXPECT_NEAR(pieces_of(0.3, detail(1, 10, 0)), 1.0, 1e-9);
    EXPECT_NEAR(pieces_of(40, detail(1, 10, 0.5)), 5.0, 1e-9);
    // Two lapped pieces reach 10 + 9.5 = 19.5 ft, so the last half foot takes a third.
    EXPECT_NEAR(pieces_of(20, detail(1, 10, 0.5)), 3.0, 1e-9);
    EXPECT_NEAR(pieces_of(15, detail(1, 10, 0.5)), 2.0, 1e-9);
}

TEST_F(DetailPieces, BadOverlapIsReportedAndCountsNothing)
{
    // With overlap equal to length a further piece would advance 1 - 1 = 0, and no number of
    // pieces could cover the run.
    store_details({detail(4, 1, 1)});
    V3D_SECTLIST node;
    DetailSegmentList segs;
    add_detail_segment(segs, 0, 0, 0, 5, 0, 0, 4, 0, 90, 1);
    // The answer has to be scripted before insert_details runs, since the message comes up inside
    // that call.
    msgbox_script::expect(IDOK, "ERROR(insert_details): Bad length and/or overlap for detail material 4.");
    insert_details(node, segs);
    EXPECT_TRUE(node.details.empty());
}

TEST_F(DetailPieces, ItemsByUnitWithDiscreteRounding)
{
    DETAIL_REC d = detail(2, 10, 0);
    d.width = 0.5;
    d.accessory_count = 4;
    d.accessory_ids = {};
    d.accessory_ids[0] = 7;  // per length, discrete: 0.202 x 20 = 4.04 -> 4
    d.accessory_qty[0] = 0.202;
    d.accessory_unit[0] = 12;
    d.accessory_ids[1] = 8;  // per area, angle specific
    d.accessory_qty[1] = 1;
    d.accessory_unit[1] = 3 | 0x20;
    d.accessory_ids[2] = 9;  // per piece, discrete: 2 x 2 = 4
    d.accessory_qty[2] = 2;
    d.accessory_unit[2] = 0;
    d.accessory_ids[3] = 6;  // missing item: skipped
    d.accessory_qty[3] = 1;
    d.accessory_unit[3] = 0;
    store_details({d}, {item(7, 'D'), item(8, 'C'), item(9, 'D')});
    V3D_SECTLIST node;
    DetailSegmentList segs;
    // The run is 20 ft at 120 degrees: two pieces of 10, and an area of 20 x 0.5 = 10.
    add_detail_segment(segs, 0, 0, 0, 20, 0, 0, 2, 0, 120, 1);
    insert_details(node, segs);
    // Items come out in the reverse of their slot order, 9, 8, 7. An item that is not angle
    // specific carries -1 as its angle; the angle specific one takes the segment's 120.
    ASSERT_EQ(node.details_aux.size(), 3u);
    auto it = node.details_aux.begin();
    EXPECT_EQ(it->item, 9);
    EXPECT_EQ(it->quantity, 4.0);
    EXPECT_EQ(it->angle, -1.0);
    ++it;
    EXPECT_EQ(it->item, 8);
    EXPECT_NEAR(it->quantity, 10.0, 1e-9);
    EXPECT_EQ(it->angle, 120.0);
    ++it;
    EXPECT_EQ(it->item, 7);
    EXPECT_EQ(it->quantity, 4.0);

    // 0.203 x 20 = 4.06 is rounded up, where 4.04 above was rounded down. The record has to be
    // stored again for the change to count. The same segments serve a second time, and slot 0 is
    // now read from the back of the reversed list.
    d.accessory_qty[0] = 0.203;  // 4.06 -> 5
    store_details({d}, {item(7, 'D'), item(8, 'C'), item(9, 'D')});
    V3D_SECTLIST node2;
    insert_details(node2, segs);
    EXPECT_EQ(node2.details_aux.back().quantity, 5.0);
}

TEST(DetailSegments, AddingAndJoining)
{
    DetailSegmentList segs;
    // A piece touching one already there extends it; one bridging two
    // extends the first only, and joining makes them one.
    add_detail_segment(segs, 0, 0, 5, 10, 0, 5, 3, 1, 126.87, -1);
    // Given from 30 to 20, against the direction of the first piece, because segments are matched
    // whichever way they run.
    add_detail_segment(segs, 30, 0, 5, 20, 0, 5, 3, 1, 126.87, -1);
    EXPECT_EQ(segs.size(), 2u);
    // Touches both neighbours but grows the first to 0-20, so the count stays 2 until the merge
    // joins it with 20-30 into one 30 ft segment.
    add_detail_segment(segs, 10, 0, 5, 20, 0, 5, 3, 1, 126.87, -1);
    EXPECT_EQ(segs.size(), 2u);
    merge_detail_segments(segs);
    ASSERT_EQ(segs.size(), 1u);
    EXPECT_NEAR(vec_distance(segs.front().from, segs.front().to), 30.0, 1e-9);
    EXPECT_EQ(segs.front().angle(), 126.87);

    // A segment inside one already there adds nothing; one overlapping it
    // extends it.
    add_detail_segment(segs, 5, 0, 5, 8, 0, 5, 3, 1, 126.87, -1);
    EXPECT_EQ(segs.size(), 1u);
    add_detail_segment(segs, 25, 0, 5, 40, 0, 5, 3, 1, 126.87, -1);
    ASSERT_EQ(segs.size(), 1u);
    EXPECT_NEAR(vec_distance(segs.front().from, segs.front().to), 40.0, 1e-9);
    // Runs backwards from 50 to -10 and so reaches past both ends of the 0-40 segment, which grows
    // to 60 ft.
    add_detail_segment(segs, 50, 0, 5, -10, 0, 5, 3, 1, 126.87, -1);  // covers it
    ASSERT_EQ(segs.size(), 1u);
    EXPECT_NEAR(vec_distance(segs.front().from, segs.front().to), 60.0, 1e-9);

    // Drawn runs of the same material along the same edge stay apart; so do
    // other angles, kinds and materials; short and unmaterialled ones go.
    DetailSegmentList runs;
    // Of the six added, the first four differ from one another in run, angle or material and
    // survive. The fifth is too short and the sixth has material -1, so the merged list holds
    // four.
    add_detail_segment(runs, 0, 0, 0, 10, 0, 0, 4, 0, 90, 1);
    add_detail_segment(runs, 0, 0, 0, 10, 0, 0, 4, 0, 90, 2);
    add_detail_segment(runs, 0, 0, 0, 10, 0, 0, 4, 0, 91, 1);
    add_detail_segment(runs, 0, 0, 0, 10, 0, 0, 5, 0, 90, 1);
    add_detail_segment(runs, 0, 0, 0, 0.00005, 0, 0, 4, 0, 90, 1);
    add_detail_segment(runs, 0, 0, 0, 10, 0, 0, -1, 0, 90, 1);
    merge_detail_segments(runs);
    EXPECT_EQ(runs.size(), 4u);
}

// The automatic details of a section's node with the eight materials 1..8.
DetailSegmentList edge_details(void (*roof)(PlaneList&, int), int section)
{
    V3D_SECTLIST node;
    node.section_no = static_cast<std::int16_t>(section);
    roof(node.planes, section);
    INF_REC defaults;
    // Slot k gets material k + 1, so a segment's material tells which kind of edge it came from.
    // The hip roof test relies on this when it compares material with kind.
    for (int k = 0; k < ADI_COUNT; ++k)
        defaults.detail_material[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(k + 1);
    DetailSegmentList segs;
    collect_edge_details(defaults, node, segs);
    // Merged before returning, so the tests count whole edges and not the parts they were
    // collected in.
    merge_detail_segments(segs);
    return segs;
}

using EdgeDetails = CoverageTest;

TEST_F(EdgeDetails, HipRoofGivesRidgeHipsAndEavesWithTheirAngles)
{
    int section = add_section("HIP", SK_REGULAR, {100, 100, 200, 100, 200, 200});
    DetailSegmentList segs = edge_details(hip_roof, section);
    // The dot product of two 6:12 normals is 0.8 - 0.2 = 0.6 when the planes face apart, as at the
    // ridge, and 0.8 when they face at right angles in plan, as at a hip. That gives about 126.87
    // and 143.13 degrees.
    const double slope = six_in_twelve();
    // Bend angle of two planes = 180 - the angle between their normals.
    const double ridge = 180.0 - std::acos(0.6) * 57.29577951308232;
    const double hip = 180.0 - std::acos(0.8) * 57.29577951308232;
    int ridges = 0, hips = 0, eaves = 0;
    double eave_length = 0;
    for (const DETAIL_SEGMENT& s : segs) {
        const double len = vec_distance(s.from, s.to);
        // A run of -1 marks a segment that came from the planes and not from a drawn run.
        EXPECT_EQ(s.run, -1);
        EXPECT_EQ(s.material, s.kind);
        if (s.kind == 1) {
            ++ridges;
            EXPECT_NEAR(len, 20.0, 1e-9);
            EXPECT_NEAR(s.angle(), ridge, 1e-6);
        } else if (s.kind == 2) {
            ++hips;
            // A hip goes 10 ft each way in plan and rises 5: the root of 100 + 100 + 25 is 15.
            EXPECT_NEAR(len, 15.0, 1e-9);
            EXPECT_NEAR(s.angle(), hip, 1e-6);
        } else if (s.kind == 4) {
            ++eaves;
            eave_length += len;
            EXPECT_NEAR(s.angle(), 90.0 + slope, 1e-6);
        } else {
            ADD_FAILURE() << "kind " << s.kind;
        }
    }
    EXPECT_EQ(ridges, 1);
    EXPECT_EQ(hips, 4);
    EXPECT_EQ(eaves, 4);
    // The eaves go right round the 40 by 20 ft roof: 2 x (40 + 20) = 120.
    EXPECT_NEAR(eave_length, 120.0, 1e-9);
    EXPECT_NEAR(ridge, 180.0 - 2 * slope, 1e-9);

    // Counted with 10 ft stock lapped 6 in: eaves 5 + 5 + 3 + 3, ridge 3,
    // hips 4 x 2.
    std::vector<DETAIL_REC> recs;
    for (int k = 1; k <= 8; ++k)
        recs.push_back(detail(k, 10, 0.5));
    // Detail ids start at 1, so index 3 is material 4, the eave.
    recs[3].accessory_count = 1;  // eave: 1 clip per foot
    recs[3].accessory_ids[0] = 20;
    recs[3].accessory_qty[0] = 1;
    recs[3].accessory_unit[0] = 12;
    store_details(recs, {item(20, 'D')});
    V3D_SECTLIST node;
    insert_details(node, segs);
    // One entry per material, in the order 4, 2, 1. Pieces are rounded up per segment and then
    // added: the eaves need 16, while a single 120 ft run would take 13. Lengths are plain sums
    // without laps.
    ASSERT_EQ(node.details.size(), 3u);
    auto it = node.details.begin();
    EXPECT_EQ(it->material, 4);
    EXPECT_NEAR(it->pieces, 16.0, 1e-9);
    EXPECT_NEAR(it->length, 120.0, 1e-9);
    ++it;
    EXPECT_EQ(it->material, 2);
    EXPECT_NEAR(it->pieces, 8.0, 1e-9);
    EXPECT_NEAR(it->length, 60.0, 1e-9);
    ++it;
    EXPECT_EQ(it->material, 1);
    EXPECT_NEAR(it->pieces, 3.0, 1e-9);
    ASSERT_EQ(node.details_aux.size(), 1u);
    EXPECT_NEAR(node.details_aux.front().quantity, 120.0, 1e-9);
}

TEST_F(EdgeDetails, GableRoofGivesRidgeRakesAndEaves)
{
    int section = add_section("GABLE", SK_REGULAR, {100, 100, 200, 100, 200, 200});
    DetailSegmentList segs = edge_details(gable_roof, section);
    std::map<int, int> count;
    std::map<int, double> length;
    for (const DETAIL_SEGMENT& s : segs) {
        ++count[s.kind];
        length[s.kind] += vec_distance(s.from, s.to);
        // Rakes are held to exactly 90 degrees, without the slope that an eave's angle includes.
        if (s.kind == 6) {
            EXPECT_EQ(s.angle(), 90.0);
        }
    }
    EXPECT_EQ(count[1], 1);
    EXPECT_NEAR(length[1], 40.0, 1e-9);
    EXPECT_EQ(count[4], 2);
    EXPECT_NEAR(length[4], 80.0, 1e-9);
    EXPECT_EQ(count[6], 4);
    // A rake spans 10 ft in plan and rises 5, the root of 125 or about 11.18 ft. Each of the two
    // planes has two.
    EXPECT_NEAR(length[6], 4 * std::sqrt(125.0), 1e-9);
}

TEST_F(EdgeDetails, DrawnRunCoveringTheRidgeReplacesItsAutomaticDetail)
{
    int section = add_section("GABLE", SK_REGULAR, {100, 100, 200, 100, 200, 200});
    // The ridge (0, 10)-(40, 10) in world units, with code -20 (NO-AUTO
    // ridge); then a run with code -12 along the north eave.
    auto world = [](double x, double y) {
        // Both axes are flipped from model to world, at 12.5 units a foot from an origin at (6000,
        // 4400): the model point (40, 10) becomes (5500, 4275).
        return std::pair<double, double>{6000 - x * 12.5, 4400 - y * 12.5};
    };
    auto [ax, ay] = world(0, 10);
    auto [bx, by] = world(40, 10);
    int p = add_pnt(PL_DETAILS, ax, ay, 0, 0, 0, 0, 0, -1, -1);
    p = add_pnt(PL_DETAILS, bx, by, 0, 0, 0, 0, 0, p, -1);
    // A run ends with a separator point whose y holds the material code. Each add_pnt is handed
    // the id of the point before it, which keeps the three in order.
    p = add_pnt(PL_DETAILS, SEPARATOR_X, -20, 0, 0, 0, 0, 0, p, -1);
    DetailSegmentList segs = edge_details(gable_roof, section);
    for (const DETAIL_SEGMENT& s : segs)
        EXPECT_NE(s.kind, 1);
    // The drawn run is found with the edge given backwards, and for a stretch of it from 10 to 20.
    // The south eave has no run along it and gives 0.
    EXPECT_EQ(edge_has_section_detail(section, 40, 10, 0, 10), 1);
    EXPECT_EQ(edge_has_section_detail(section, 10, 10, 20, 10), 1);
    EXPECT_EQ(edge_has_section_detail(section, 0, 0, 40, 0), 0);
}

TEST_F(EdgeDetails, AnglesByDetailType)
{
    detailtype_list().records.clear();
    // Type id, type kind and detail id share one number, so the 4 asked for below means the same
    // case in both lists.
    for (int kind : {4, 8, 9, 6, 1}) {
        DETAILTYPE_REC t;
        t.id = static_cast<std::int16_t>(kind);
        t.abbreviation = "T" + std::to_string(kind);
        t.kind = static_cast<std::int16_t>(kind);
        detailtype_list().records.push_back(t);
    }
    detailtype_list().loaded = true;
    write_detailtype_list();
    free_detailtype_list();
    std::vector<DETAIL_REC> recs;
    for (int kind : {4, 8, 9, 6, 1}) {
        DETAIL_REC d = detail(kind, 10, 0);
        d.detail_type = static_cast<std::int16_t>(kind);
        recs.push_back(d);
    }
    store_details(recs);
    // Runs after both lists have been stored, as it has to find the types and the details there.
    ASSERT_EQ(build_detailcolor_list(), 1);
    PlaneList planes;
    gable_roof(planes);
    double angle = 0;
    const double slope = six_in_twelve();
    // With a slope of about 26.57 degrees, kinds 4 and 8 give 90 + 26.57, kind 9 gives 90 - 26.57
    // and kind 6 stays at 90. A ridge's angle depends on the two planes meeting there, so a single
    // plane yields 0 for kind 1.
    ASSERT_EQ(detail_angle_by_type(planes.front(), 4, angle), 1);
    EXPECT_NEAR(angle, 116.57, 0.005);
    ASSERT_EQ(detail_angle_by_type(planes.front(), 8, angle), 1);
    EXPECT_NEAR(angle, 90 + slope, 1e-9);
    ASSERT_EQ(detail_angle_by_type(planes.front(), 9, angle), 1);
    EXPECT_NEAR(angle, 63.43, 0.005);
    ASSERT_EQ(detail_angle_by_type(planes.front(), 6, angle), 1);
    EXPECT_EQ(angle, 90);
    EXPECT_EQ(detail_angle_by_type(planes.front(), 1, angle), 0);
    // The ridge edge (index 2 of the south plane) is shared; the eave is not.
    EXPECT_NEAR(detail_angle_at_edge(planes, planes.front(), 2), 180 - 2 * slope, 1e-9);
    EXPECT_NEAR(detail_angle_at_edge(planes, planes.front(), 0), 90 + slope, 1e-9);
}

}  // namespace

namespace {

// A stored gable section paired with a node whose planes are built directly by gable_roof. Tests
// draw runs into the section with run() and then call map() to lay them on the node's planes, so
// the runs must be added first.
class DrawnDetails : public CoverageTest {
protected:
    void SetUp() override
    {
        CoverageTest::SetUp();
        section_ = add_section("GABLE", SK_REGULAR, {100, 100, 200, 100, 200, 200});
        SECT_REC rec;
        s_get_rec(section_, rec);
        INF_REC inf;
        i_get_rec(rec.info_index, inf);
        // Changes a local copy, which takes effect through the i_put_rec that follows. Material 11
        // differs from the codes drawn below, so a ridge segment shows where its material came
        // from.
        inf.detail_material[ADI_RIDGE] = 11;
        i_put_rec(rec.info_index, inf);
        node_.name = "GABLE";
        node_.section_no = static_cast<std::int16_t>(section_);
        gable_roof(node_.planes, section_);
    }
    // A drawn run between two model points with its material code.
    void run(double x0, double y0, double x1, double y1, int code)
    {
        // The section has to be current before its detail points are looked up or added. Starting
        // from the last point stored lets repeated calls append their runs one after another.
        start_sec(0, section_);
        int p = get_last_pnt(PL_DETAILS);
        p = add_pnt(PL_DETAILS, store_world_x(x0), store_world_y(y0), 0, 0, 0, 0, 0, p, -1);
        p = add_pnt(PL_DETAILS, store_world_x(x1), store_world_y(y1), 0, 0, 0, 0, 0, p, -1);
        add_pnt(PL_DETAILS, SEPARATOR_X, code, 0, 0, 0, 0, 0, p, -1);
    }
    DetailSegmentList map()
    {
        // The record is read afresh on each call, after the runs have been added, instead of being
        // kept from SetUp.
        SECT_REC rec;
        s_get_rec(section_, rec);
        DetailSegmentList segs;
        map_section_details(rec, node_, segs);
        return segs;
    }
    int section_ = -1;
    V3D_SECTLIST node_;
};

TEST_F(DrawnDetails, RunAlongAnEdgeTakesTheEdge)
{
    run(0, 0, 40, 0, 5);
    DetailSegmentList segs = map();
    ASSERT_EQ(segs.size(), 1u);
    const DETAIL_SEGMENT& s = segs.front();
    EXPECT_EQ(s.kind, 0);
    EXPECT_EQ(s.material, 5);
    EXPECT_EQ(s.run, 0);
    EXPECT_NEAR(vec_distance(s.from, s.to), 40.0, 1e-9);
    // Lying on the eave, the run takes the angle of that edge, 90 plus the slope, although its
    // kind stays 0.
    EXPECT_NEAR(s.angle(), 90 + six_in_twelve(), 1e-9);
    // The counter holds the index of the last run taken, not how many there were: one run leaves
    // it at 0.
    EXPECT_EQ(detail_run_counter(), 0);
    EXPECT_EQ(current_section()->rec.number, section_);
}

TEST_F(DrawnDetails, RunAcrossTheRidgeIsSplitAtThePlaneBoundary)
{
    // The ridge is at y = 10 and z = 5, so each half covers 8 ft in plan, rises 4 and has one end
    // on the ridge. The root of 64 + 16 is about 8.94 ft.
    run(20, 2, 20, 18, 5);
    DetailSegmentList segs = map();
    ASSERT_EQ(segs.size(), 2u);
    double length = 0;
    for (const DETAIL_SEGMENT& s : segs) {
        EXPECT_EQ(s.run, 0);
        length += vec_distance(s.from, s.to);
        EXPECT_TRUE(std::fabs(s.from.z - 5) < 1e-9 || std::fabs(s.to.z - 5) < 1e-9);
    }
    EXPECT_NEAR(length, 2 * std::sqrt(64.0 + 16.0), 1e-9);
}

TEST_F(DrawnDetails, RunLeavingTheRoofIsReportedAndKeepsItsMappedParts)
{
    run(0, 0, 40, 0, -1);  // code -1 is not counted and takes no index
    // The roof ends at y = 20. From y = 5 to the ridge the run is the root of 25 + 6.25, about
    // 5.59 ft, then 11.18 ft down the north side, and the last 10 ft in plan have no plane to lie
    // on. The message calls it Detail 1 because the run before it is not counted.
    run(20, 5, 20, 30, 5);
    msgbox_script::expect(IDOK, "Detail 1 was not completely mapped to section GABLE");
    DetailSegmentList segs = map();
    double length = 0;
    for (const DETAIL_SEGMENT& s : segs)
        length += vec_distance(s.from, s.to);
    EXPECT_NEAR(length, std::sqrt(25.0 + 6.25) + std::sqrt(125.0), 1e-9);
}

TEST_F(DrawnDetails, AutomaticCodesTakeTheSectionMaterial)
{
    run(0, 10, 40, 10, AD_RIDGE);               // ridge material, the automatic one stays
    run(0, 10, 40, 10, AD_RIDGE + AD_NOAUTO_OFFSET);  // covers the automatic ridge
    run(0, 0, 40, 0, AD_EAVE);                  // eave material -1: skipped
    DetailSegmentList segs = map();
    // Both ridge runs lie on the same edge with the same material and angle, and their run index
    // keeps them apart. The skipped eave run takes no index, so the counter ends at 1.
    ASSERT_EQ(segs.size(), 2u);
    for (const DETAIL_SEGMENT& s : segs) {
        EXPECT_EQ(s.material, 11);
        EXPECT_NEAR(s.angle(), 180 - 2 * six_in_twelve(), 1e-9);
    }
    EXPECT_NE(segs.front().run, segs.back().run);
    EXPECT_EQ(detail_run_counter(), 1);
}

TEST_F(DrawnDetails, FlatSectionReferenceEdge)
{
    int flat = add_section("FLAT", SK_REGULAR, {100, 100, 200, 100, 200, 200});
    start_sec(0, flat);
    int p = -1;
    // The third value is the edge's angle, with -1 for unsloped. An angle of 0 still counts as
    // sloped, so the reference edge is the one from (30, 10) to (30, 0), along y. Its sign is left
    // open, hence the absolute values below.
    const double pts[][3] = {{0, 0, -1}, {0, 10, -1}, {30, 10, 0}, {30, 0, -1}};
    for (const auto& q : pts)
        p = add_pnt(PL_LOWAREA, store_world_x(q[0]), store_world_y(q[1]), 0, q[2], 0, 0, 1, p, -1);
    SECT_NODE* before = current_section();
    V3D_POINT dir;
    section_reference_edge(flat, dir);
    EXPECT_EQ(current_section(), before);
    EXPECT_NEAR(std::fabs(dir.x), 0.0, 1e-9);
    EXPECT_NEAR(std::fabs(dir.y), 1.0, 1e-9);
    // Without a low area the direction falls back to the x axis.
    section_reference_edge(section_, dir);  // no low area
    EXPECT_EQ(dir.x, 1.0);
    // Sets dir back to the flat section's edge, which the threads compare with. It must not change
    // again while they run.
    section_reference_edge(flat, dir);

    // Asked on threads beside this one (the layouts laid ahead ask as the
    // plan is drawn), it gives the same edge and leaves this thread's
    // current section and section stack alone.
    std::atomic<bool> done{false};
    std::atomic<int> differed{0};
    std::vector<std::thread> askers;
    for (int t = 0; t < 4; ++t)
        askers.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                V3D_POINT d;
                section_reference_edge(flat, d);
                if (d.x != dir.x || d.y != dir.y)
                    ++differed;
            }
        });
    // Joining on a separate thread leaves this one free to keep switching sections until the
    // askers have finished.
    std::thread stop([&] {
        for (std::thread& a : askers)
            a.join();
        done = true;
    });
    // Taken before the loop, as start_sec with 0 is expected to switch sections without deepening
    // the stack.
    const int depth = sect_stack_depth();
    int moved = 0, rounds = 0;
    while (!done) {
        // Odd rounds take the flat section and even ones the gable, so a section set by another
        // thread would show up as a wrong number in the checks that follow.
        const int number = ++rounds % 2 ? flat : section_;
        start_sec(0, number);
        for (int i = 0; i < 50; ++i)
            if (!current_section() || current_section()->rec.number != number || sect_stack_depth() != depth)
                ++moved;
    }
    // Joined before the counts are read and before the locals the threads refer to go out of
    // scope.
    stop.join();
    EXPECT_EQ(differed, 0);
    EXPECT_EQ(moved, 0) << "in " << rounds << " rounds";
}

}  // namespace
