// Picking on the plan view: the pick box, points and edges of the section
// lists, the search order of pick_point, sections under the cursor in turn,
// detail runs.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "planview/hooks/dxfhooks.h"
#include "planview/modes/picking.h"
#include "planview/hooks/viewhooks.h"
#include "planview/draw/viewmap.h"
#include "geometry/plan_scale.h"
#include "model/settings.h"
#include "tests/model/store_fixture.h"

namespace {

// One world unit a pixel: pixel (sx, sy) is world (1000 - sx, sy).
class Picking : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // Saved before the box size is changed, so that TearDown can put the caller's value back.
        saved_settings_ = program_settings();
        new_project();
        set_plan_scale(0.125);
        set_worldwindow(1000, 1000, 0, 0);
        set_pixelarea(0, 0, 1000, 1000);
        // A setting of 3 makes the box reach 2 * 3 + 4 = 10 pixels, and so 10 world units, to each
        // side of the cursor; the distances in the tests below are chosen around that.
        program_settings().selectboxsize = 3;
        // The turn through overlapping sections is kept between picks, so a count left by an
        // earlier test would change which roof comes first.
        pick_cycle_reset();
    }
    void TearDown() override
    {
        // Some hooks capture local variables of a test, so they are removed here, even when a
        // failed assertion ended that test early.
        view_hooks().objects_pick_point = nullptr;
        view_hooks().pick_planevertex = nullptr;
        view_hooks().pick_planeedge = nullptr;
        program_settings() = saved_settings_;
        StoreTest::TearDown();
    }
    // The inverse of the view mapping, cutting off any fraction. Whole world coordinates come
    // through exactly; the random layouts lose less than a pixel.
    static int px(double x) { return static_cast<int>(1000 - x); }
    static int py(double y) { return static_cast<int>(y); }
    // The point pick at a world point.
    static int point_at(double x, double y, int flags, POINT_REC& a)
    {
        POINT_REC b;
        return pick_point(px(x), py(y), flags, a, b, 0);
    }
    static std::string section_at(double x, double y, int advance)
    {
        char name[SECT_NAME_LEN + 1] = {};
        // pick_section returns 1 even over empty ground, where it gives the root's name PROJECT,
        // so the result can be asserted for every call.
        EXPECT_EQ(pick_section(px(x), py(y), name, advance), 1);
        return name;
    }
    // A run is three records: its two ends and a closer with SEPARATOR_X as its x. prev goes in as
    // the id to link after, -1 for the first run, and comes out as the closer's id, so that the
    // next call continues the same list.
    static void add_run(double x1, double y1, double x2, double y2, int& prev)
    {
        int a = add_pnt(PL_DETAILS, x1, y1, 0, -1, 0, 0, 0, prev, -1);
        int b = add_pnt(PL_DETAILS, x2, y2, 0, -1, 0, 0, 0, a, -1);
        prev = add_pnt(PL_DETAILS, SEPARATOR_X, -1, 0, -1, 0, 0, 0, b, -1);
    }
    PROGRAM_SETTINGS saved_settings_;
};

TEST_F(Picking, TheBoxReachesTwiceTheSettingPlusFourPixels)
{
    add_section("SHED", SK_REGULAR, {500, 500, 600, 500, 600, 600});
    struct Case {
        int size;
        double dx, dy;
        int hit;
    };
    // A setting of 0 reaches 4 pixels, so 4 hits and 5 misses; 3 reaches 10 and 4 reaches 12. The
    // diagonal cases, such as (-4, -4) and (10, 10), hit as well, because the reach is a square
    // box and not a circle.
    const Case cases[] = {
        {0, 4, 0, 1},  {0, 5, 0, 0},   {0, -4, -4, 1}, {0, 0, 5, 0},  {3, 10, 10, 1},
        {3, 11, 0, 0}, {3, -10, 0, 1}, {4, 12, -12, 1}, {4, 0, 13, 0},
    };
    for (const Case& c : cases) {
        program_settings().selectboxsize = c.size;
        POINT_REC a;
        // The cursor pixel lies dx, dy world units from the point (500, 500).
        EXPECT_EQ(pick_point(px(500 + c.dx), py(500 + c.dy), PICK_OUTLINE, a, a, 0), c.hit)
            << c.size << " " << c.dx << " " << c.dy;
    }
}

TEST_F(Picking, BoxTests)
{
    const PNT2D lo{0, 0, 0}, hi{10, 10, 0};
    struct Case {
        PNT2D a, b;
        int ends, hit;
    };
    // A segment crossing or touching a side counts in either mode; the ends flag matters for one
    // that lies wholly inside and crosses nothing. In the corner cases the line x + y = 20 touches
    // (10, 10) and hits, while x + y = 24 passes outside it.
    const Case cases[] = {
        {{-5, 5}, {15, 5}, 0, 1},    // through the box, both ends outside
        {{-5, -5}, {15, 15}, 1, 1},  // diagonally through
        {{2, 2}, {8, 8}, 1, 1},      // wholly inside
        {{2, 2}, {8, 8}, 0, 0},      // wholly inside, ends not counted
        {{10, -5}, {10, 20}, 0, 1},  // along a side
        {{11, -5}, {11, 20}, 1, 0},  // beside it
        {{-5, 29}, {29, -5}, 1, 0},  // past the corner
        {{-5, 25}, {25, -5}, 1, 1},  // through the corner
    };
    for (const Case& c : cases)
        EXPECT_EQ(segment_in_box(c.a, c.b, lo, hi, c.ends), c.hit) << c.a.x << "," << c.a.y;
    // The sides belong to the box: 10 is in and 10.001 is out.
    EXPECT_EQ(point_in_box({10, 0, 0}, lo, hi), 1);
    EXPECT_EQ(point_in_box({10.001, 0, 0}, lo, hi), 0);
}

TEST_F(Picking, PolygonsByInsideAndByBox)
{
    const PNT2D square[] = {{200, 200}, {800, 200}, {800, 800}, {200, 800}};
    const PNT2D run[] = {{200, 200}, {800, 200}};
    // The centre is 300 units from each side, far beyond the box, so only the inside test can find
    // it. The next point lies outside but 10 units from the edge, just within reach, and the one
    // at 150 is 50 units away.
    EXPECT_EQ(pick_polygon(px(500), py(500), square, 4), 1);  // far from every edge
    EXPECT_EQ(pick_polygon(px(500), py(190), square, 4), 1);  // near an edge, outside
    EXPECT_EQ(pick_polygon(px(500), py(150), square, 4), 0);
    EXPECT_EQ(pick_polygon(px(500), py(500), run, 2), 0);  // a two-point run only near its segment
    EXPECT_EQ(pick_polygon(px(500), py(205), run, 2), 1);
    // With a count of 1 only the first point is used, and it is 5 units away in x and y. A count
    // of 0 finds nothing, even inside the square.
    EXPECT_EQ(pick_polygon(px(205), py(205), run, 1), 1);
    EXPECT_EQ(pick_polygon(px(500), py(500), square, 0), 0);
}

TEST_F(Picking, EdgesOfTheListsTheClosingEdgeToo)
{
    int shed = add_section("SHED", SK_REGULAR, {200, 200, 800, 200, 800, 800, 200, 800});
    int prev = -1;
    // prev carries on from the first run, so both runs stand in one list with a closer between
    // them.
    add_run(300, 300, 300, 700, prev);
    add_run(600, 400, 700, 400, prev);
    struct Case {
        double x, y;
        int flags, edge, hit;
        double ax, ay, bx, by;
    };
    // Each case gives the ends in the order they must come back: for an edge the earlier point
    // first, and for the closing edge the last point and then the first. (450, 550) is the middle
    // of the line from (300, 700) to (600, 400), so it would hit if the closer did not separate
    // the runs.
    const Case cases[] = {
        {500, 200, PICK_OUTLINE, 1, 1, 200, 200, 800, 200},
        {800, 500, PICK_OUTLINE, 1, 1, 800, 200, 800, 800},
        {200, 500, PICK_OUTLINE, 1, 1, 200, 800, 200, 200},  // the closing edge
        {500, 500, PICK_OUTLINE, 1, 0, 0, 0, 0, 0},
        {300, 500, PICK_DETAILS, 1, 1, 300, 300, 300, 700},
        {650, 400, PICK_DETAILS, 1, 1, 600, 400, 700, 400},
        {450, 550, PICK_DETAILS, 1, 0, 0, 0, 0, 0},  // from one run to the next: no edge
        {805, 795, PICK_OUTLINE, 0, 1, 800, 800, 0, 0},
        {300, 700, PICK_OUTLINE | PICK_DETAILS, 0, 1, 300, 700, 0, 0},
    };
    for (const Case& c : cases) {
        POINT_REC a, b;
        // The search must stop here on a wrong answer, since the records checked below are only
        // meaningful after a hit.
        ASSERT_EQ(pick_point(px(c.x), py(c.y), c.flags, a, b, c.edge), c.hit) << c.x << "," << c.y;
        if (!c.hit)
            continue;
        EXPECT_EQ(a.x, c.ax);
        EXPECT_EQ(a.y, c.ay);
        if (c.edge) {
            EXPECT_EQ(b.x, c.bx);
            EXPECT_EQ(b.y, c.by);
        }
        // A hit in a section's list is the stored record whole.
        EXPECT_EQ(a.angle, c.flags == PICK_OUTLINE ? 45 : -1);
    }
    // None of the searches may leave another section current.
    EXPECT_EQ(current_section()->rec.number, shed);
}

TEST_F(Picking, ListRangeTestsTheRangesClosingEdgeFirst)
{
    add_section("SHED", SK_REGULAR, {200, 200, 800, 200, 800, 800, 200, 800});
    std::vector<int> ids;
    POINT_REC r;
    // The ids are collected by walking the list from its head until -1, because a range is given
    // by ids and not by positions.
    for (int id = get_mem_rec(PL_OUTLINE, get_mem_list(PL_OUTLINE), r); id != -1; id = next_mem_rec(PL_OUTLINE, r))
        ids.push_back(id);
    ASSERT_EQ(ids.size(), 4u);
    POINT_REC r1, r2;
    // Range of the first three points: edges 3-1, then 1-2, 2-3.
    ASSERT_EQ(pick_listrange(px(500), py(500), PL_OUTLINE, r1, r2, 2, ids[0], ids[2]), 1);  // 3-1 diagonal
    EXPECT_EQ(r1.x, 200);
    EXPECT_EQ(r2.x, 800);
    EXPECT_EQ(r2.y, 800);
    ASSERT_EQ(pick_listrange(px(800), py(500), PL_OUTLINE, r1, r2, 2, ids[0], ids[2]), 1);
    EXPECT_EQ(r1.y, 800);  // the later end
    EXPECT_EQ(r2.y, 200);
    // (200, 500) lies on the edge between the fourth and the first point, which belongs to the
    // whole outline but not to this range.
    EXPECT_EQ(pick_listrange(px(200), py(500), PL_OUTLINE, r1, r2, 2, ids[0], ids[2]), 0);
    ASSERT_EQ(pick_listrange(px(800), py(800), PL_OUTLINE, r1, r2, 1, ids[0], ids[2]), 1);
    EXPECT_EQ(r1.id, ids[2]);
    // The fourth point is in the list but beyond the end of the range, so it is not found either.
    EXPECT_EQ(pick_listrange(px(200), py(800), PL_OUTLINE, r1, r2, 1, ids[0], ids[2]), 0);
}

TEST_F(Picking, SearchOrderSectionObjectUnderlay)
{
    int barn = add_section("BARN", SK_REGULAR, {100, 100, 300, 100, 300, 300});
    // The section added last is the current one, so the shed is current and the barn is an "other"
    // section.
    int shed = add_section("SHED", SK_REGULAR, {500, 500, 700, 500, 700, 700});
    // Object and underlay each report coordinates a few units from the shed's corner, so the point
    // that comes back tells which source answered.
    view_hooks().objects_pick_point = [](int, int, int, PNT2D& a, PNT2D&) {
        a = PNT2D{501, 502, 0};
        return 1;
    };
    DXF_VIEW_HOOKS dxf;
    dxf.pickpoint = [](int, int, PNT2D& a, PNT2D& b, int) {
        a = PNT2D{503, 504, 0};
        b = PNT2D{505, 506, 0};
        return 1;
    };
    install_dxf_view_hooks(dxf);
    struct Case {
        int flags;
        double x, y, z, angle;
    };
    // The shed's corner is at (500, 500). Without the outline bit the object answers, and with the
    // underlay bit alone the underlay does. An expected x of 0 marks a miss.
    const Case cases[] = {
        {PICK_ANY, 500, 500, 0, 45},            // the current section first
        {PICK_ANY & ~PICK_OUTLINE, 501, 502, 0, -1},  // then an object
        {PICK_DXF, 503, 504, 0, -1},            // then the underlay
        {PICK_OTHERSECTIONS, 0, 0, 0, 0},       // the current section is not "other"
    };
    for (const Case& c : cases) {
        POINT_REC a;
        // The record starts with values that no source supplies, which shows what a hit writes: z
        // becomes 0, and the angle -1 for an object or underlay.
        a.z = 9;
        a.angle = 9;
        a.id = 77;
        int hit = point_at(500, 500, c.flags, a);
        if (c.x == 0) {
            EXPECT_EQ(hit, 0);
            continue;
        }
        ASSERT_EQ(hit, 1) << c.flags;
        EXPECT_EQ(a.x, c.x);
        EXPECT_EQ(a.y, c.y);
        EXPECT_EQ(a.angle, c.angle);
        // An object or underlay hit keeps the caller's id.
        EXPECT_EQ(a.id, c.angle == -1 ? 77 : a.id);
        EXPECT_EQ(a.z, 0);
    }
    // Empty hooks replace the ones above, so the searches that follow see only section points.
    install_dxf_view_hooks(DXF_VIEW_HOOKS{});
    // Another section's point: only under 0x008, the current one stays.
    POINT_REC a;
    EXPECT_EQ(point_at(300, 300, PICK_OUTLINE, a), 0);
    ASSERT_EQ(point_at(300, 300, PICK_OTHERSECTIONS, a), 1);
    EXPECT_EQ(a.x, 300);
    // The search goes through other sections but must leave the shed current.
    EXPECT_EQ(current_section()->rec.number, shed);
    // With the root current the current-section bits search every section.
    set_current_section(sec_list().front().get());
    ASSERT_EQ(point_at(300, 300, PICK_OUTLINE, a), 1);
    EXPECT_EQ(a.x, 300);
    EXPECT_EQ(current_section(), sec_list().front().get());
    (void)barn;
}

TEST_F(Picking, RoofPlanesAskedForTheChainHeadThenEveryRoof)
{
    add_section("SHED", SK_REGULAR, {500, 500, 700, 500, 700, 700});
    int hole = add_section("HOLE", SK_CUTOUT, {550, 550, 600, 550, 600, 600});  // under the shed
    add_section("MAIN", SK_REGULAR, {100, 100, 300, 100, 300, 300});
    // The cutout is made current, so the first name asked for has to come from its parent and not
    // from the cutout itself.
    start_sec(0, hole);
    std::vector<std::string> asked;
    // The hook records each name and accepts only MAIN, so the search has to go on past the shed
    // to succeed.
    view_hooks().pick_planevertex = [&](int, int, const char* name, POINT_REC& a) {
        asked.emplace_back(name);
        a.x = 1;
        return std::string(name) == "MAIN" ? 1 : 0;
    };
    POINT_REC a;
    // (900, 900) is far from all the outlines, so the hit can only come from the plane hook.
    EXPECT_EQ(point_at(900, 900, PICK_PLANES, a), 1);
    // The cutout stands for its parent, then the roofs in sibling order.
    EXPECT_EQ(asked, (std::vector<std::string>{"SHED", "SHED", "MAIN"}));
    asked.clear();
    // With the plane bit removed the hook must not be called at all, not merely have its answer
    // ignored.
    EXPECT_EQ(point_at(900, 900, PICK_ANY & ~PICK_PLANES, a), 0);
    EXPECT_TRUE(asked.empty());
}

TEST_F(Picking, OverlappingRoofsInTurn)
{
    add_section("P", SK_REGULAR, {100, 100, 600, 100, 600, 600, 100, 600});
    add_section("Q", SK_REGULAR, {200, 200, 700, 200, 700, 700, 200, 700});
    add_section("R", SK_REGULAR, {300, 300, 800, 300, 800, 800, 300, 800});
    std::vector<std::string> got;
    // (400, 400) lies inside all three squares. Each pick moves the turn on by one, and six picks
    // go round twice, which shows the wrap from R back to P.
    for (int i = 0; i < 6; ++i)
        got.push_back(section_at(400, 400, 1));
    EXPECT_EQ(got, (std::vector<std::string>{"P", "Q", "R", "P", "Q", "R"}));
    pick_cycle_reset();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(section_at(400, 400, 0), "P");
    // Only R here; nothing at all far away (the turn starts again).
    EXPECT_EQ(section_at(750, 750, 1), "R");
    EXPECT_EQ(pick_cycle_counter(), 1);
    // Empty ground gives the root's name and sets the counter back to 0, so the next overlap
    // starts at its first roof.
    EXPECT_EQ(section_at(950, 950, 1), "PROJECT");
    EXPECT_EQ(pick_cycle_counter(), 0);
    // The numbers of the roofs under the cursor, n mod k.
    int number = -1;
    ASSERT_EQ(pick_sections_cycle(px(400), py(400), 4, number), 1);
    // R was added last and is current, so the number before it is Q's.
    EXPECT_EQ(number, current_section()->rec.number - 1);  // Q: 4 mod 3 = 1
    // With no roof under the cursor there is nothing to take the remainder by, and the call
    // reports 0.
    EXPECT_EQ(pick_sections_cycle(px(950), py(950), 0, number), 0);
}

TEST_F(Picking, CutoutInsideItsParent)
{
    add_section("BARN", SK_REGULAR, {100, 100, 600, 100, 600, 600, 100, 600});
    add_section("DOOR", SK_CUTOUT, {300, 300, 400, 300, 400, 400, 300, 400});
    add_section("SILO", SK_CONE, {800, 800, 900, 800, 800, 900});  // centre, start, end
    // (350, 350) lies in both the door and the barn; the cutout wins over the roof that holds it.
    EXPECT_EQ(section_at(350, 350, 0), "DOOR");
    EXPECT_EQ(section_at(500, 200, 0), "BARN");
    EXPECT_EQ(section_at(830, 830, 0), "SILO");
    // (780, 780) is about 28 units from the cone's centre and so within its radius of 100, but on
    // the far side from the arc. The cone therefore counts as the quarter between its start and
    // end, not as a full circle.
    EXPECT_EQ(section_at(780, 780, 0), "PROJECT");
    // A cutout counts for its roof's number.
    int number = -1;
    // The same pixel that names the door above gives the barn's number here.
    ASSERT_EQ(pick_sections_cycle(px(350), py(350), 0, number), 1);
    SECT_REC barn;
    ASSERT_EQ(s_find_name("BARN", barn), 0);
    EXPECT_EQ(number, barn.number);
}

TEST_F(Picking, DetailRunsByIndex)
{
    add_section("SHED", SK_REGULAR, {200, 200, 800, 200, 800, 800, 200, 800});
    int index = -1;
    // With no runs stored the search has to end in a plain miss.
    EXPECT_EQ(pick_detail(px(300), py(500), index), 0);
    int prev = -1;
    add_run(300, 300, 300, 700, prev);
    add_run(600, 300, 600, 700, prev);
    struct Case {
        double x, y;
        int hit, index;
    };
    // The index counts runs from 0, not records, so the second run is 1 although its first record
    // is the fourth in the list. (605, 650) is 5 units beside that run and hits; (600, 720) is 20
    // beyond its end and misses.
    const Case cases[] = {{300, 500, 1, 0}, {605, 650, 1, 1}, {450, 500, 0, -1}, {600, 720, 0, -1}};
    for (const Case& c : cases) {
        // Reset for each case, so an index left from the last hit cannot pass for this one's.
        index = -1;
        EXPECT_EQ(pick_detail(px(c.x), py(c.y), index), c.hit) << c.x;
        EXPECT_EQ(index, c.index);
    }
}

// Random layouts of overlapping roofs with outlines, low areas (split by
// run closers) and detail runs: every pick with the bounds shortcuts gives
// what the plain scan of every point and edge gives, hit or miss, and the
// same points.
class PickingLayouts : public Picking {
protected:
    static std::vector<PNT2D> random_layout(std::mt19937& rng, int layout, int sections)
    {
        // Centres from 150 to 850 with offsets up to 60 keep each point between 90 and 910, inside
        // the window.
        std::uniform_real_distribution<double> centre(150, 850), offset(-60, 60);
        std::uniform_int_distribution<int> count(0, 7);
        std::vector<PNT2D> placed;
        for (int s = 0; s < sections; ++s) {
            const std::string name = "L" + std::to_string(layout) + "R" + std::to_string(s);
            const double cx = centre(rng), cy = centre(rng);
            // Each point made is also noted in placed, so the test can aim its picks at places
            // where there is something to hit.
            auto near = [&] {
                PNT2D p{cx + offset(rng), cy + offset(rng), 0};
                placed.push_back(p);
                return p;
            };
            const PNT2D a = near(), b = near(), c = near();
            add_section(name.c_str(), SK_REGULAR, {a.x, a.y, b.x, b.y, c.x, c.y});
            int prev = -1;
            for (int k = count(rng); k > 0; --k) {
                const PNT2D p = near();
                prev = add_pnt(PL_OUTLINE, p.x, p.y, 0, 45, 0, 0, 1, prev, -1);
            }
            prev = -1;
            for (int k = count(rng); k > 0; --k) {
                const PNT2D p = near();
                prev = add_pnt(PL_LOWAREA, p.x, p.y, 0, 30, 0, 0, 1, prev, -1);
                // k counts down, so a list of three or more points gets its closer just before its
                // last two points, and a shorter one stays a single run. No closing or connecting
                // edge may be found across that gap.
                if (k == 3)
                    prev = add_pnt(PL_LOWAREA, SEPARATOR_X, -1, 0, -1, 0, 0, 0, prev, -1);
            }
            prev = -1;
            // Halving the count gives 0 to 3 runs, so some sections have no details at all.
            for (int k = count(rng) / 2; k > 0; --k) {
                const PNT2D p = near(), q = near();
                add_run(p.x, p.y, q.x, q.y, prev);
            }
        }
        return placed;
    }
    // The fields are compared exactly, ids and links included: both searches should return the
    // same stored record, not merely one at the same place.
    static bool same_point(const POINT_REC& a, const POINT_REC& b)
    {
        return a.id == b.id && a.x == b.x && a.y == b.y && a.z == b.z && a.angle == b.angle &&
               a.panel_offset == b.panel_offset && a.tile_offset == b.tile_offset &&
               a.partial_panel == b.partial_panel && a.next_id == b.next_id && a.prev_id == b.prev_id;
    }
};

TEST_F(PickingLayouts, TheShortcutsPickWhatThePlainScanPicks)
{
    const int flag_cases[] = {PICK_ANY,
                              PICK_OUTLINE,
                              PICK_LOWAREA | PICK_DETAILS,
                              PICK_OTHERSECTIONS,
                              PICK_OUTLINE | PICK_OTHERSECTIONS,
                              PICK_DETAILS | PICK_LOWAREA | PICK_OTHERSECTIONS};
    // The fixed seed repeats the same number sequence, so a failure can be run again.
    std::mt19937 rng(20261213);
    int hits = 0, picks = 0;
    // The six layouts add 3, 7, 11, 15, 19 and 23 roofs, 78 in all, so the overlaps grow from one
    // to the next.
    for (int layout = 0; layout < 6; ++layout) {
        // Each layout over the roofs of the last.
        const std::vector<PNT2D> placed = random_layout(rng, layout, 3 + 4 * layout);
        std::uniform_int_distribution<std::size_t> which(0, placed.size() - 1);
        // The jitter of 14 pixels goes past the box's reach of 10, so aimed picks include near
        // misses, where a bound drawn too tight or too loose would show.
        std::uniform_int_distribution<int> jitter(-14, 14), anywhere(0, 999);
        std::uniform_int_distribution<std::size_t> current(0, sec_list().size() - 1);
        for (int trial = 0; trial < 300; ++trial) {
            int x = anywhere(rng), y = anywhere(rng);
            // Three trials in four aim near a point of the newest layout; the fourth falls
            // anywhere in the window.
            if (trial % 4 != 0) {
                const PNT2D& p = placed[which(rng)];
                x = px(p.x) + jitter(rng);
                y = py(p.y) + jitter(rng);
            }
            // The root (every section's lists) or one roof current.
            SECT_NODE* cur = sec_list()[trial % 2 ? 0 : current(rng)].get();
            for (int flags : flag_cases)
                for (int edge : {0, 1}) {
                    // Set again for each combination, so both searches start from the same current
                    // section.
                    set_current_section(cur);
                    POINT_REC plain_a, plain_b, a, b;
                    // The plain scan runs first with the bounds off and is the reference; the same
                    // pick is then repeated with them on. Both write to fresh records, so the
                    // comparison after a miss covers whatever was left in them as well.
                    set_pick_bounds(0);
                    const int plain = pick_point(x, y, flags, plain_a, plain_b, edge);
                    set_pick_bounds(1);
                    const int fast = pick_point(x, y, flags, a, b, edge);
                    ++picks;
                    hits += plain;
                    ASSERT_EQ(fast, plain) << layout << " " << x << "," << y << " flags " << flags << " edge " << edge;
                    EXPECT_TRUE(same_point(a, plain_a)) << layout << " " << x << "," << y;
                    EXPECT_TRUE(same_point(b, plain_b)) << layout << " " << x << "," << y;
                    // The search has to restore the current section even after it went through
                    // others.
                    EXPECT_EQ(current_section(), cur);
                }
        }
    }
    // The layouts are dense enough for both answers to be common.
    EXPECT_GT(hits, picks / 5);
    EXPECT_LT(hits, picks - picks / 5);
}

}  // namespace
