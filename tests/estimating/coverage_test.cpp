// The coverage section list rebuilt from sections of the project store,
// and what is counted on it: accessories, clips, fasteners, substrate and
// details of a hip and a gable roof.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "planview/draw/drawoptions.h"
#include "model/settings.h"
#include "estimating/accessories.h"
#include "estimating/detailmap.h"
#include "estimating/detailpieces.h"
#include "model/lengthtext.h"
#include "estimating/planeresults.h"
#include "estimating/quantitycount.h"
#include "estimating/sectlist.h"
#include "geometry/edgetags.h"
#include "model/secinfo.h"
#include "geometry/plan_scale.h"
#include "materials/details.h"
#include "materials/items.h"
#include "materials/metpan.h"
#include "materials/tileshingle.h"
#include "model/namelist.h"
#include "model/settings.h"
#include "model/storehooks.h"
#include "platform/crt.h"
#include "platform/msgbox.h"
#include "platform/win32.h"
#include "tests/estimating/fixture.h"
#include "tests/geometry/store_roof.h"
#include "tests/support/temp_dir.h"

namespace {

// The opens of the file whose path ends as given while this lives.
class OpensOf {
public:
    // The hook holds the address of this object, so the counter has to stay where it was built
    // until its destructor has run. Whatever call comes in, the hook answers 0 and only raises the
    // count on a match.
    explicit OpensOf(std::string ending)
    {
        crt::set_file_call_hook([this, ending](crt::FileCall call, const char* path) {
            const std::string p = path;
            // The length test has to come before the compare: the sizes are unsigned, so for a
            // path shorter than the ending the subtraction would wrap and compare would throw
            // out_of_range.
            if (call == crt::FileCall::Open && p.size() >= ending.size() &&
                p.compare(p.size() - ending.size(), ending.size(), ending) == 0)
                ++count_;
            return 0;
        });
    }
    // An empty hook is put in, not one that was set before, so two counters should not be alive at
    // the same time: the first to go would end the counting of the other.
    ~OpensOf() { crt::set_file_call_hook({}); }
    // A copy would keep a count that the hook never raises, since the hook points at the first
    // object, and its destructor would clear the hook too early.
    OpensOf(const OpensOf&) = delete;
    OpensOf& operator=(const OpensOf&) = delete;
    int count() const { return count_; }

private:
    int count_ = 0;
};

// File times advance in steps: a material file is taken as unchanged only
// a while after its last change.
void let_settle() { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }

// Fixture for rebuild tests: it fixes the plan scale and the settings so that the expected feet
// and areas hold, and gives helpers to store roofs and to change their default records.
class RebuildTest : public CoverageTest {
protected:
    // The base set-up runs first, and the scale and the settings are saved after it, so what
    // TearDown puts back is the state the base class left.
    void SetUp() override
    {
        CoverageTest::SetUp();
        saved_units_ = world_units_per_foot();
        set_world_units_per_foot(10.0);
        set_world_corner(6000.0, 4400.0);
        saved_settings_ = program_settings();
        // This comes after the settings were copied, so whatever it changes in them is undone in
        // TearDown.
        feet_inch_lengths_and_default_panel();
    }
    // Undoes SetUp in reverse and calls the base last. The drawing options are set before the
    // settings are put back, so the saved settings have the last word on anything both of them
    // touch.
    void TearDown() override
    {
        set_drawoptions(COVERAGE_GRID_LENGTHS, 1, 1, 1);
        program_settings() = saved_settings_;
        set_world_units_per_foot(saved_units_);
        CoverageTest::TearDown();
    }
    // Stores a section from its corners in feet and one angle per edge, where angle i belongs to
    // the edge from corner i to the next and -1 marks an edge without a slope. A failed store is
    // reported by EXPECT, as ASSERT cannot be used in a function that returns a value, so the test
    // runs on with -1.
    int roof_section(const char* name, char kind, const std::vector<std::pair<double, double>>& pts,
                     const std::vector<double>& angles)
    {
        int number = store_roof_section(name, kind, pts, angles);
        EXPECT_NE(number, -1);
        return number;
    }
    // Both roofs have the same 40 x 20 outline and differ only in the two short edges, which slope
    // on the hip and are -1 on the gable. HIP must be stored first: the tests take the gable from
    // the front of the coverage list and the hip from its back.
    void hip_and_gable()
    {
        const double s = six_in_twelve();
        hip_ = roof_section("HIP", SK_REGULAR, {{0, 0}, {40, 0}, {40, 20}, {0, 20}}, {s, s, s, s});
        gable_ = roof_section("GABLE", SK_REGULAR, {{0, 0}, {40, 0}, {40, 20}, {0, 20}}, {s, -1, s, -1});
    }
    // Goes through the section record to its info record and returns a copy. A change to that copy
    // reaches the store only through set_defaults. The reads are not checked, so the section must
    // exist.
    INF_REC defaults_of(int section)
    {
        SECT_REC rec;
        s_get_rec(section, rec);
        INF_REC inf;
        i_get_rec(rec.info_index, inf);
        return inf;
    }
    // Writes the info record and nothing else. A test that has already rebuilt raises planes_dirty
    // itself afterwards, or the next rebuild could keep the old nodes.
    void set_defaults(int section, const INF_REC& inf)
    {
        SECT_REC rec;
        s_get_rec(section, rec);
        i_put_rec(rec.info_index, inf);
    }

    // Section numbers in the store; -1 until the section has been stored.
    int hip_ = -1, gable_ = -1;
    double saved_units_ = 0.0;
    PROGRAM_SETTINGS saved_settings_;
};

TEST_F(RebuildTest, NoProjectOpen)
{
    project_flags().project_open = 0;
    // The expected message is registered before the call that shows it.
    msgbox_script::expect(IDOK, "No Project is currently open.");
    // Without a project the result is 0; with one open it is 1 even when there is nothing to
    // build, as the next test shows.
    EXPECT_EQ(metaldata_to_view3d(6), 0);
    EXPECT_TRUE(coverage_list().empty());
}

// An empty project still counts as a finished rebuild: the result is 1, the change flag is lowered
// and the current section is the one from before the call.
TEST_F(RebuildTest, EmptyProjectGivesAnEmptyList)
{
    SECT_NODE* before = current_section();
    EXPECT_EQ(metaldata_to_view3d(6), 1);
    EXPECT_TRUE(coverage_list().empty());
    EXPECT_EQ(current_section(), before);
    EXPECT_EQ(project_flags().planes_dirty, 0);
}

TEST_F(RebuildTest, HipAndGableNodesWithTheirPlanes)
{
    hip_and_gable();
    SECT_NODE* before = current_section();
    ASSERT_EQ(metaldata_to_view3d(6), 1);
    EXPECT_EQ(current_section(), before);
    ASSERT_EQ(coverage_list().size(), 2u);
    // New nodes go to the head: the gable (built last) comes first.
    const V3D_SECTLIST& gable = coverage_list().front();
    const V3D_SECTLIST& hip = coverage_list().back();
    EXPECT_EQ(gable.name, "GABLE");
    EXPECT_EQ(hip.name, "HIP");
    EXPECT_EQ(hip.section_no, hip_);
    ASSERT_EQ(hip.planes.size(), 4u);
    ASSERT_EQ(gable.planes.size(), 2u);
    // Keyed by the direction in whole degrees, so that small rounding differences in the normals
    // do not split one direction into two keys.
    std::map<double, double> hip_area_by_direction;
    for (const V3D_POLYLIST& p : hip.planes) {
        EXPECT_NEAR(plane_pitch_of(p), 6.0, 1e-6);
        hip_area_by_direction[std::round(get_plane_direction(p.normal))] += plane_area(&p);
    }
    // Length up the slope per foot of run at 6 in 12: sqrt(1 + 0.5 x 0.5) = 1.118. In plan the
    // long hip sides are trapezoids of (40 + 20) / 2 x 10 = 300 and the ends triangles of 20 x 10
    // / 2 = 100.
    const double k = std::sqrt(1.25);
    // Checked before the lookups below, because operator[] would add a missing direction to the
    // map and so hide it from the count.
    ASSERT_EQ(hip_area_by_direction.size(), 4u);
    EXPECT_NEAR(hip_area_by_direction[90], 300 * k, 1e-6);
    EXPECT_NEAR(hip_area_by_direction[270], 300 * k, 1e-6);
    EXPECT_NEAR(hip_area_by_direction[0], 100 * k, 1e-6);
    EXPECT_NEAR(hip_area_by_direction[180], 100 * k, 1e-6);
    std::set<double> gable_dirs;
    for (const V3D_POLYLIST& p : gable.planes) {
        // Each gable plane covers half the outline in plan, 40 x 10 = 400.
        EXPECT_NEAR(plane_area(&p), 400 * k, 1e-6);
        gable_dirs.insert(std::round(get_plane_direction(p.normal)));
    }
    EXPECT_EQ(gable_dirs, (std::set<double>{90, 270}));
    // Groups numbered, offset planes made.
    std::set<int> groups;
    for (const V3D_POLYLIST& p : hip.planes)
        groups.insert(p.group);
    EXPECT_EQ(groups.size(), 4u);
    EXPECT_EQ(hip.offset_planes.size(), 4u);
    // Coverage values of the default metal panel (1.5 x 40 matches the
    // default size row).
    EXPECT_EQ(hip.coverage, COVERAGE_PANELS);
    EXPECT_EQ(hip.strip_width, 1.5);
    EXPECT_EQ(hip.piece_length, 40.0);
    EXPECT_EQ(hip.direction, 0);
    EXPECT_EQ(hip.overlap_material, -1);
    // The rebuild makes nodes and planes but counts nothing; results are filled later by the
    // quantity functions.
    EXPECT_TRUE(hip.results.empty());
}

TEST_F(RebuildTest, RebuildsOnlyAfterAChange)
{
    hip_and_gable();
    ASSERT_EQ(metaldata_to_view3d(6), 1);
    // net_area serves as a marker here: the 42 survives as long as the node is kept, while a newly
    // built node starts at 0.
    coverage_list().front().net_area = 42;
    ASSERT_EQ(metaldata_to_view3d(6), 1);
    EXPECT_EQ(coverage_list().front().net_area, 42);  // not rebuilt
    project_flags().planes_dirty = 1;
    ASSERT_EQ(metaldata_to_view3d(6), 1);
    EXPECT_EQ(coverage_list().front().net_area, 0);
    // The store's change notification runs the rebuild once installed: of
    // the roof that changed only.
    install_coverage_rebuild();
    for (V3D_SECTLIST& node : coverage_list())
        node.net_area = 42;
    // With the rebuild installed but no edit made, the notification must leave the nodes and their
    // markers alone.
    project_changed();
    EXPECT_EQ(coverage_list().front().net_area, 42);  // nothing changed
    const int changed = coverage_list().front().section_no;
    start_sec(0, changed);
    POINT_REC p;
    ASSERT_NE(get_mem_rec(PL_OUTLINE, get_mem_list(PL_OUTLINE), p), -1);
    p.x += 1.0;
    // p is a copy of the first outline point, so the moved point has to be written back before the
    // notification for the change to be found.
    put_mem_rec(PL_OUTLINE, p.id, p);
    project_changed();
    // Nodes are told apart by section number, not by their place in the list, so the check holds
    // wherever the rebuilt node is put.
    for (const V3D_SECTLIST& node : coverage_list())
        EXPECT_EQ(node.net_area, node.section_no == changed ? 0 : 42) << node.name;
    // The installed function is global and would otherwise still be called by later tests.
    set_coverage_rebuild(nullptr);
}

TEST_F(RebuildTest, MismatchedSizeRowWarnsAndLeavesRowValuesZero)
{
    hip_and_gable();
    INF_REC inf = defaults_of(hip_);
    // The size row is 1.5 wide, so 2.0 finds no match. The node still takes its strip width from
    // the section defaults, while the values that come from the row stay 0.
    inf.panel_width = 2.0;
    // 'H' turns up in the node as direction 1; the default panel gives 0.
    inf.grid_orientation = 'H';
    set_defaults(hip_, inf);
    msgbox_script::expect(IDOK, "WARNING: Length or width in section HIP defaults does not match materials database.");
    ASSERT_EQ(metaldata_to_view3d(6), 1);
    const V3D_SECTLIST& hip = coverage_list().back();
    EXPECT_EQ(hip.strip_width, 2.0);
    EXPECT_EQ(hip.tile_interval, 0.0);
    EXPECT_EQ(hip.start_offset, 0.0);
    EXPECT_EQ(hip.min_length, 0.0);
    EXPECT_EQ(hip.horz_step, 0.0);
    EXPECT_EQ(hip.min_action, 0);
    EXPECT_EQ(hip.step_action, 0);
    EXPECT_EQ(hip.direction, 1);
}

TEST_F(RebuildTest, SizeRowValuesAreCopied)
{
    METPAN_REC rec = default_metpan_rec();
    rec.sizes[0].tile_interval = -6;
    rec.sizes[0].start_offset = 3;
    rec.sizes[0].min_length = 2.51;
    rec.sizes[0].horz_step = 0.25;
    rec.sizes[0].min_action = 'D';
    rec.sizes[0].step_action = 'A';
    metpan_list().records = {rec};
    metpan_list().loaded = true;
    write_metpanlist();
    // The list in memory is dropped so that the rebuild has to take the values from the file just
    // written.
    free_metpan_list();
    hip_and_gable();
    ASSERT_EQ(metaldata_to_view3d(6), 1);
    const V3D_SECTLIST& hip = coverage_list().back();
    // The interval and the offset are inches in the record and feet in the node: -6 / 12 = -0.5
    // and 3 / 12 = 0.25. The minimum length is in feet already and goes up to the next whole inch,
    // and horz_step is copied unchanged.
    EXPECT_EQ(hip.tile_interval, -0.5);
    EXPECT_EQ(hip.start_offset, 0.25);
    EXPECT_NEAR(hip.min_length, 2.0 + 7.0 / 12.0, 1e-9);  // 2'6.12" shown as 2'7"
    EXPECT_EQ(hip.horz_step, 0.25);
    EXPECT_EQ(hip.min_action, 'D');
    EXPECT_EQ(hip.step_action, 'A');
}

// The rebuild takes its panel records from the records kept in memory: a
// record changed on the disk by another program and one written by this
// program are both seen at the next rebuild, in the size row copied to the
// node and in the accessories counted from the record; while the file
// stands still a rebuild does not open it.
TEST_F(RebuildTest, PanelRecordsChangedOnTheDiskOrWrittenHereAreSeenByTheRebuild)
{
    store_items({item(5, 'D')});
    detail_list().records = {};
    detail_list().loaded = true;
    write_detaillist();
    free_detail_list();
    hip_and_gable();
    // Panel 0 with a tile interval (inches) in its size row and an
    // accessory (item 5) of so many a strip.
    auto write_panel = [](double interval, double per_strip) {
        METPAN_REC rec = default_metpan_rec();
        rec.sizes[0].tile_interval = interval;
        rec.accessory_count = 1;
        rec.accessory_ids[0] = 5;
        rec.accessory_qty[0] = per_strip;
        rec.accessory_unit[0] = 'T';
        metpan_list().records = {rec};
        metpan_list().loaded = true;
        ASSERT_TRUE(write_metpanlist());
        free_metpan_list();
    };
    struct Rebuilt {
        double interval = 0;  // the hip's, feet
        double items = 0;     // item 5 counted on the hip
    };
    auto rebuild = [] {
        // The roofs do not change in this test, so the flag is raised by hand; otherwise the old
        // nodes would be kept and the panel record not looked at.
        project_flags().planes_dirty = 1;
        EXPECT_EQ(metaldata_to_view3d(6), 1);
        // The accessories are in the results only after counting, so a rebuild alone would show
        // the new interval but no items.
        calculate_quantities();
        Rebuilt r;
        const V3D_SECTLIST& hip = coverage_list().back();
        EXPECT_EQ(hip.name, "HIP");
        r.interval = hip.tile_interval;
        // An item can stand in the results of several planes, so its quantities are added up over
        // the whole roof.
        for (const PLANE_RESULT& result : hip.results)
            for (const REPORT_ITEM_NODE& n : result.accessory_items)
                if (n.item == 5)
                    r.items += n.quantity;
        return r;
    };
    const std::string file = matfile::aux_path("METPAN.M73");

    write_panel(-12, 3);
    // The bytes of the first version are kept and later put back over the second, which plays the
    // part of the other program.
    const std::string three = read_file(file);
    write_panel(-6, 2);
    const Rebuilt first = rebuild();
    EXPECT_EQ(first.interval, -0.5);
    ASSERT_GT(first.items, 0);
    // The record gives 2 of the item per strip, so half the count is the number of strips. The
    // later checks then expect 3 and 4 times that number, as the roof stays the same.
    const double strips = first.items / 2;

    // Unchanged and settled: read once, then not opened again.
    let_settle();
    // This rebuild may still open the file, as its last change was recent when it was read before.
    // The one after it, with the counter in place, must not.
    rebuild();
    const OpensOf opens("METPAN.M73");
    const Rebuilt again = rebuild();
    EXPECT_EQ(opens.count(), 0);
    EXPECT_EQ(again.interval, -0.5);
    EXPECT_EQ(again.items, first.items);

    // Another program writes the file in place (same size).
    ASSERT_EQ(three.size(), read_file(file).size());
    write_file(file, three);
    const Rebuilt on_disk = rebuild();
    // -12 inches and 3 per strip, the values of the first version, are back.
    EXPECT_EQ(on_disk.interval, -1.0);
    EXPECT_EQ(on_disk.items, 3 * strips);

    // This program writes it.
    let_settle();
    // Brings the memory up to date with a settled file again, so that the write below has to
    // displace a record that counts as unchanged.
    rebuild();
    write_panel(-18, 4);
    const Rebuilt written = rebuild();
    // -18 / 12 = -1.5 feet.
    EXPECT_EQ(written.interval, -1.5);
    EXPECT_EQ(written.items, 4 * strips);
}

TEST_F(RebuildTest, TileValuesFromTheTileRecord)
{
    TILESHINGLE_REC t;
    t.id = 3;
    t.width = 36;
    t.exposure = 6;
    t.step = 18;
    // No action set in the record: the node is expected to show 'A' for it.
    t.step_action = 0;
    tileshingle_list().records = {t};
    tileshingle_list().loaded = true;
    write_tileshingle_list();
    free_tileshingle_list();
    hip_and_gable();
    INF_REC inf = defaults_of(gable_);
    inf.coverage_type = 1;
    inf.tile_material = 3;
    inf.waste_factor = 5;
    set_defaults(gable_, inf);
    // Read again from the hip so that the gable's waste factor and tile number are not carried
    // over.
    inf = defaults_of(hip_);
    inf.coverage_type = 1;
    // No tile has the id 9, so the hip gets the warning and falls back to values of its own,
    // checked at the end.
    inf.tile_material = 9;
    set_defaults(hip_, inf);
    msgbox_script::expect(IDOK, "WARNING: Could not find tile/shingle material 9 in section HIP defaults.");
    ASSERT_EQ(metaldata_to_view3d(6), 1);
    const V3D_SECTLIST& gable = coverage_list().front();
    EXPECT_EQ(gable.coverage, COVERAGE_TILES);
    // Inches become feet: exposure 6 / 12 = 0.5 is the strip width, width 36 / 12 = 3 the piece
    // length and step 18 / 12 = 1.5 the horizontal step.
    EXPECT_EQ(gable.strip_width, 0.5);
    EXPECT_EQ(gable.piece_length, 3.0);
    EXPECT_EQ(gable.horz_step, 1.5);
    EXPECT_EQ(gable.step_action, 'A');
    EXPECT_EQ(gable.min_action, 'A');
    EXPECT_EQ(gable.waste_factor, 5);
    EXPECT_EQ(gable.direction, 1);
    EXPECT_EQ(gable.overlap, 0);
    for (const V3D_POLYLIST& p : gable.planes)
        EXPECT_EQ(p.partial_placement, 1);
    const V3D_SECTLIST& hip = coverage_list().back();
    // The fallback for a missing tile record is a strip 1 foot wide with 3 foot pieces and the
    // step action 'S'.
    EXPECT_EQ(hip.strip_width, 1.0);
    EXPECT_EQ(hip.piece_length, 3.0);
    EXPECT_EQ(hip.step_action, 'S');
}

// The tile records as well: the rebuild sees a tile record changed on the
// disk by another program and one written by this program, and does not
// open the tile file while it stands still.
TEST_F(RebuildTest, TileRecordsChangedOnTheDiskOrWrittenHereAreSeenByTheRebuild)
{
    // Rewrites the tile file with a single record and drops the list in memory. The exposure is
    // what tells the versions apart: 12, 6 and 9 inches must come out as strips of 1.0, 0.5 and
    // 0.75 feet.
    auto write_tile = [](double exposure) {
        TILESHINGLE_REC t;
        t.id = 3;
        t.width = 36;
        t.exposure = exposure;  // inches
        tileshingle_list().records = {t};
        tileshingle_list().loaded = true;
        ASSERT_TRUE(write_tileshingle_list());
        free_tileshingle_list();
    };
    hip_and_gable();
    INF_REC inf = defaults_of(gable_);
    inf.coverage_type = 1;
    inf.tile_material = 3;
    set_defaults(gable_, inf);
    // Forces a rebuild and returns the gable's strip width. The flag is needed because only the
    // material file changes between the calls, not the roofs.
    auto strip_width = [] {
        project_flags().planes_dirty = 1;
        EXPECT_EQ(metaldata_to_view3d(6), 1);
        const V3D_SECTLIST& gable = coverage_list().front();
        EXPECT_EQ(gable.name, "GABLE");
        return gable.strip_width;
    };
    const std::string file = matfile::aux_path("SHINGLES.M98");
    write_tile(12);
    const std::string twelve = read_file(file);
    write_tile(6);
    EXPECT_EQ(strip_width(), 0.5);
    let_settle();
    // Reads the now settled file, so that the rebuild in the block below can do without opening
    // it.
    EXPECT_EQ(strip_width(), 0.5);
    {
        // The block ends the counting before the test itself reads and writes the file again.
        const OpensOf opens("SHINGLES.M98");
        EXPECT_EQ(strip_width(), 0.5);
        EXPECT_EQ(opens.count(), 0);
    }
    ASSERT_EQ(twelve.size(), read_file(file).size());
    write_file(file, twelve);  // another program, in place
    EXPECT_EQ(strip_width(), 1.0);
    let_settle();
    EXPECT_EQ(strip_width(), 1.0);
    write_tile(9);
    EXPECT_EQ(strip_width(), 0.75);
}

TEST_F(RebuildTest, FlatSectionIsOnePlaneWithItsReferenceEdge)
{
    // The angle 0 on the second edge makes it the reference edge of a level roof; the other edges
    // are -1. With no slope the area is the plan area, 30 x 10 = 300.
    roof_section("FLAT", SK_REGULAR, {{0, 0}, {30, 0}, {30, 10}, {0, 10}}, {-1, 0, -1, -1});
    ASSERT_EQ(metaldata_to_view3d(6), 1);
    ASSERT_EQ(coverage_list().size(), 1u);
    const V3D_SECTLIST& flat = coverage_list().front();
    ASSERT_EQ(flat.planes.size(), 1u);
    EXPECT_NEAR(plane_area(&flat.planes.front()), 300.0, 1e-9);
    int reference = 0;
    // Edge tags are carried in the w of the vertices, so one reference edge means exactly one
    // vertex with this tag.
    for (const V3D_POINT& v : flat.planes.front().polygon->vertices)
        reference += v.w == EDGE_FLAT_REFERENCE;
    EXPECT_EQ(reference, 1);
}

// Whether a node has a level offset plane, and their area, are noted with
// its planes by the rebuild, of the whole list and of the roofs that
// changed, as the planes show them; a node the rebuild did not make is
// looked at as it is.
TEST_F(RebuildTest, LevelOffsetPlanesAreNotedWithThePlanes)
{
    hip_and_gable();
    // Set from x = 50 on, clear of the other two roofs, which end at x = 40.
    const int flat = roof_section("FLAT", SK_REGULAR, {{50, 0}, {80, 0}, {80, 10}, {50, 10}}, {-1, 0, -1, -1});
    // Works out the answer from the planes themselves, as a yardstick for the noted one.
    auto looked_at = [](const V3D_SECTLIST& n) {
        for (const V3D_POLYLIST& p : n.offset_planes)
            if (p.polygon && is_flat_plane(&p))
                return true;
        return false;
    };
    // Compares the notes of each node with its planes and with the expected answer by name. The
    // list sizes are compared first; a node with an unexpected name would make at() throw.
    auto check = [&](const char* when, const std::map<std::string, bool>& level) {
        ASSERT_EQ(coverage_list_read().size(), level.size()) << when;
        for (const V3D_SECTLIST& n : coverage_list_read()) {
            EXPECT_TRUE(n.offset_notes.made) << when << ' ' << n.name;
            EXPECT_EQ(has_level_offset_plane(n), looked_at(n)) << when << ' ' << n.name;
            EXPECT_EQ(has_level_offset_plane(n), level.at(n.name)) << when << ' ' << n.name;
            double area = 0.0;
            for (const V3D_POLYLIST& p : n.offset_planes)
                area += plane_area(&p);
            EXPECT_NEAR(offset_planes_notes(n).area, area, 1e-6) << when << ' ' << n.name;
        }
    };
    ASSERT_EQ(metaldata_to_view3d(6), 1);
    check("built", {{"HIP", false}, {"GABLE", false}, {"FLAT", true}});
    // The flat roof given a slope: the roof that changed is built again.
    install_coverage_rebuild();
    start_sec(0, flat);
    POINT_REC p;
    bool sloped = false;
    // Walks the chain of low area records to the edge with angle 0, the reference edge of the
    // level roof, and gives it a slope. The walk ends when a record cannot be read or the edge has
    // been changed.
    for (int id = get_mem_list(PL_LOWAREA); !sloped && get_mem_rec(PL_LOWAREA, id, p) != -1; id = p.next_id)
        if (p.angle == 0) {
            p.angle = six_in_twelve();
            put_mem_rec(PL_LOWAREA, p.id, p);
            sloped = true;
        }
    ASSERT_TRUE(sloped);
    project_changed();
    // Shows that the partial rebuild ran; a rebuild of the whole list would pass the checks below
    // as well.
    EXPECT_FALSE(last_coverage_rebuild().whole);
    check("sloped", {{"HIP", false}, {"GABLE", false}, {"FLAT", false}});
    set_coverage_rebuild(nullptr);

    // A node made by hand has no notes from a rebuild, so the answers must come from its planes at
    // the time of asking. The triangle has the area 10 x 10 / 2 = 50, and raising one corner from
    // 5 to 8 must change the answer at once.
    V3D_SECTLIST made;
    V3D_POLYLIST& plane = made.offset_planes.emplace_back();
    plane.polygon = std::make_unique<V3D_POLYGON>();
    plane.polygon->vertices = {{0, 0, 5, 1}, {10, 0, 5, 1}, {10, 10, 5, 1}};
    EXPECT_TRUE(has_level_offset_plane(made));
    EXPECT_NEAR(offset_planes_notes(made).area, 50.0, 1e-9);
    plane.polygon->vertices[2].z = 8;
    EXPECT_FALSE(has_level_offset_plane(made));
}

// Two points for a cone and three for a barrel are too few. Such sections are passed over without
// a message and the rebuild still returns 1.
TEST_F(RebuildTest, CurvedSectionsWithTooFewPointsMakeNoNode)
{
    roof_section("CONE", SK_CONE, {{0, 0}, {10, 0}}, {});
    roof_section("BARREL", SK_BARREL, {{20, 0}, {30, 0}, {30, 10}}, {});
    ASSERT_EQ(metaldata_to_view3d(6), 1);
    EXPECT_TRUE(coverage_list().empty());
}

TEST_F(RebuildTest, SectionSelectionAndFamily)
{
    hip_and_gable();
    SECT_REC hip, gable;
    s_get_rec(hip_, hip);
    s_get_rec(gable_, gable);
    EXPECT_EQ(section_is_selected(hip), 0);
    // The name is added in lower case and must still match HIP.
    namelist_add("hip", 0);
    EXPECT_EQ(section_is_selected(hip), 1);
    EXPECT_EQ(section_is_selected(gable), 0);
    // Connected after HIP, GABLE belongs to HIP's selection and family.
    hip.next_connected = static_cast<std::int16_t>(gable_);
    gable.prev_connected = static_cast<std::int16_t>(hip_);
    s_put_rec(hip_, hip);
    s_put_rec(gable_, gable);
    // GABLE is not in the name list itself; it counts as selected through its link to HIP.
    EXPECT_EQ(section_is_selected(gable), 1);
    start_sec(0, gable_);
    // With GABLE current, HIP belongs to the same family and the answer is 1, not the 7 that was
    // passed in.
    EXPECT_EQ(section_in_current(hip, 7), 1);
    SECT_REC root;
    s_get_rec(0, root);
    EXPECT_EQ(section_in_current(root, 0), 0);
    start_sec(0, 0);
    // With section 0 current there is no family to compare with, and the second argument comes
    // back as it is.
    EXPECT_EQ(section_in_current(hip, 7), 7);
}

// One strip of the gable's south plane: panels 1.5 ft wide, 11.18 ft up
// the slope, shown as 11'3". Counted as the panel layout counts one length
// that is the first and last of its strip.
TEST_F(RebuildTest, AccessoriesClipsFastenersAndSubstrateOfTheGable)
{
    store_items({item(1, 'D'), item(2, 'D'), item(3, 'D'), item(4, 'C'), item(5, 'C')});
    hip_and_gable();
    INF_REC inf = defaults_of(gable_);
    add_clips_fasteners_substrate(inf, 1, 2, 4);
    set_defaults(gable_, inf);
    ASSERT_EQ(metaldata_to_view3d(6), 1);
    V3D_SECTLIST& gable = coverage_list().front();
    ASSERT_EQ(gable.name, "GABLE");
    // This record is handed straight to the counting functions and never written to the file, so
    // the rebuild above did not see its accessories.
    METPAN_REC panel = default_metpan_rec();
    panel.accessory_count = 3;
    panel.accessory_ids[0] = 3;  // 'L' 0.5 per foot, discrete
    panel.accessory_qty[0] = 0.5;
    panel.accessory_unit[0] = 'L';
    panel.accessory_ids[1] = 5;  // 'T' 2 per strip
    panel.accessory_qty[1] = 2;
    panel.accessory_unit[1] = 'T';
    panel.accessory_ids[2] = 5;  // 'I' never counted per piece
    panel.accessory_qty[2] = 9;
    panel.accessory_unit[2] = 'I';

    // The item file is open while the counting runs, since whether a quantity is rounded depends
    // on the item's record, and is closed after the last count.
    opn_item();
    // A run of 10 feet rises 5, so the slope is sqrt(100 + 25) = 11.18 feet, or 11'2.16", which
    // goes up to 11'3" = 11.25.
    const double slope_length = std::sqrt(125.0);
    const double u = round_length_feet(slope_length);
    ASSERT_NEAR(u, 11.25, 1e-9);
    const int panels_per_plane = static_cast<int>(std::ceil(40.0 / 1.5));  // 27
    for (const V3D_POLYLIST& plane : gable.planes) {
        // One result per plane, found by its group; the panels counted below add to it.
        PLANE_RESULT* r = add_plane_result(&gable, plane.group, plane_pitch_of(plane));
        for (int i = 0; i < panels_per_plane; ++i) {
            add_material_accessories(gable, r, 1, 1, u, 0, 0, u * 1.5, &panel, nullptr);
            add_clip_fastener_quantities(r, 1, 1, u, 0, 0, u * 1.5, inf);
        }
    }
    // The areas are summed before the substrate is added, which comes out as the sloping area of
    // both planes: 800 x 1.118 = 894.4.
    sum_plane_areas(gable);
    add_substrate_quantities(gable);
    cls_item();

    ASSERT_EQ(gable.results.size(), 2u);
    std::map<int, double> total;
    double substrate = 0;
    for (const PLANE_RESULT& r : gable.results) {
        for (const REPORT_ITEM_NODE& n : r.accessory_items)
            total[n.item] += n.quantity;
        for (const REPORT_ITEM_NODE& n : r.substrate_items)
            substrate += n.quantity;
    }
    // 2 x 27 = 54 panels. Rounding is done per panel, which is why the clips come to 54 x 6 = 324
    // and not to 54 x 5.625 = 303.75 rounded up.
    const int panels = 2 * panels_per_plane;
    EXPECT_EQ(total[1], panels * 6.0);   // 11.25 x 12 / 24 = 5.625 -> 6 clips
    EXPECT_EQ(total[2], panels * 12.0);  // 2 per clip
    EXPECT_EQ(total[3], panels * 6.0);   // 5.625 -> 6
    EXPECT_EQ(total[5], panels * 2.0);   // once per strip
    EXPECT_NEAR(substrate, 800 * std::sqrt(1.25), 1e-6);
}

TEST(Accessories, RowsByUnit)
{
    V3D_SECTLIST node;
    PLANE_RESULT r;
    METPAN_REC panel;
    panel.accessory_count = 2;
    panel.accessory_ids[0] = 1;  // 'P' needs no item record
    panel.accessory_qty[0] = 1;
    panel.accessory_unit[0] = 'P';
    panel.accessory_ids[1] = 2;  // 'T' on a piece that is not the first
    panel.accessory_qty[1] = 2;
    panel.accessory_unit[1] = 'T';
    // First is 0 here, so the 'T' row is left out and one item remains, the piece row. No item
    // file is opened in this test.
    add_material_accessories(node, &r, 0, 1, 10, 0.5, 0, 15, &panel, nullptr);
    ASSERT_EQ(r.accessory_items.size(), 1u);
    EXPECT_EQ(r.accessory_items.front().quantity, 1.0);
    add_material_accessories(node, nullptr, 1, 1, 10, 0, 0, 15, &panel, nullptr);  // no result: nothing
    // A small excess is dropped before rounding up: 4.04 stays 4 while 4.06 becomes 5.
    EXPECT_EQ(round_discrete(4.04), 4.0);
    EXPECT_EQ(round_discrete(4.06), 5.0);
    EXPECT_EQ(round_discrete(5.0), 5.0);
}

using AccessoryItems = CoverageTest;

TEST_F(AccessoryItems, LinearAndTileRowsAndCuts)
{
    store_items({item(1, 'D'), item(2, 'C'), item(3, 'D')});
    opn_item();
    V3D_SECTLIST panels;
    METPAN_REC panel;
    panel.accessory_count = 1;
    panel.accessory_ids[0] = 1;
    panel.accessory_qty[0] = 0.5;
    panel.accessory_unit[0] = 'L';
    // Counts one length into a fresh result and returns the quantity, 0 if nothing was added. The
    // panel is captured by reference, so the change of item further down takes effect.
    auto linear = [&](double u, int first, double head) {
        PLANE_RESULT r;
        add_material_accessories(panels, &r, first, 0, u, head, 0, 0, &panel, nullptr);
        return r.accessory_items.empty() ? 0.0 : r.accessory_items.front().quantity;
    };
    EXPECT_EQ(linear(10, 0, 0), 5.0);
    // 10.05 x 0.5 = 5.025 is within the tolerance and stays 5; 10.2 x 0.5 = 5.1 goes up to 6.
    EXPECT_EQ(linear(10.05, 0, 0), 5.0);
    EXPECT_EQ(linear(10.2, 0, 0), 6.0);
    EXPECT_EQ(linear(10, 1, 0.5), 5.0);  // 9.5 ft: 4.75 -> 5
    panel.accessory_ids[0] = 2;          // continuous: no rounding
    EXPECT_EQ(linear(10, 1, 0.5), 4.75);
    // The head is taken off only on the first piece: here first is 0, so the full 10 feet count.
    EXPECT_EQ(linear(10, 0, 0.5), 5.0);

    V3D_SECTLIST tiles;
    tiles.coverage = COVERAGE_TILES;
    TILESHINGLE_REC tile;
    tile.width = 36;
    tile.pieces_per_bundle = 20;
    tile.accessory_count = 3;
    tile.accessory_ids[0] = 1;  // bundle, discrete: 1 / 20 per tile
    tile.accessory_qty[0] = 1;
    tile.accessory_unit[0] = 4;
    tile.accessory_ids[1] = 2;  // piece, continuous: by width
    tile.accessory_qty[1] = 1;
    tile.accessory_unit[1] = 0;
    tile.accessory_ids[2] = 7;  // missing item
    tile.accessory_qty[2] = 1;
    tile.accessory_unit[2] = 0;
    PLANE_RESULT r;
    add_material_accessories(tiles, &r, 1, 1, 1.5, 0, 0, 1, nullptr, &tile);
    // The row with the missing item 7 is left out without stopping the others. New items go to the
    // head, so item 2 stands before item 1.
    ASSERT_EQ(r.accessory_items.size(), 2u);
    EXPECT_NEAR(r.accessory_items.front().quantity, 0.5, 1e-12);   // item 2: 1.5 x 12 / 36
    // 1 / 20 stays 0.05 although the item is discrete: tile shares are not rounded up piece by
    // piece, or each tile would use a whole bundle.
    EXPECT_NEAR(r.accessory_items.back().quantity, 0.05, 1e-12);   // item 1
    cls_item();
}

}  // namespace

namespace {

TEST_F(RebuildTest, EdgeDetailsOfTheRebuiltHipRoof)
{
    hip_and_gable();
    ASSERT_EQ(metaldata_to_view3d(6), 1);
    const V3D_SECTLIST& hip = coverage_list().back();
    INF_REC inf = defaults_of(hip_);
    // A different material number in each slot, so that no kind of edge is left out for want of a
    // material.
    for (int k = 0; k < ADI_COUNT; ++k)
        inf.detail_material[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(k + 1);
    DetailSegmentList segs;
    collect_edge_details(inf, hip, segs);
    // Merging comes before counting, as the counts below are of whole edges, such as a single
    // segment for the ridge.
    merge_detail_segments(segs);
    // Angle between the two planes at an edge, 180 degrees less the angle between their normals.
    // At 6 in 12 opposite normals have the cosine (1 - 0.25) / 1.25 = 0.6, giving 126.87 at the
    // ridge; neighbours have 1 / 1.25 = 0.8, giving 143.13 at the hips.
    const double ridge = 180.0 - std::acos(0.6) * 57.29577951308232;
    const double hip_angle = 180.0 - std::acos(0.8) * 57.29577951308232;
    std::map<int, int> count;
    std::map<int, double> length;
    for (const DETAIL_SEGMENT& s : segs) {
        ++count[s.kind];
        length[s.kind] += vec_distance(s.from, s.to);
        if (s.kind == 1) {
            EXPECT_NEAR(s.angle(), ridge, 1e-6);
        }
        if (s.kind == 2) {
            EXPECT_NEAR(s.angle(), hip_angle, 1e-6);
        }
        if (s.kind == 4) {
            EXPECT_NEAR(s.angle(), 90 + six_in_twelve(), 1e-6);
        }
    }
    // The hips run in 10 feet from both ends, leaving a ridge of 40 - 20 = 20. Each hip is sqrt(10
    // x 10 + 10 x 10 + 5 x 5) = 15 long, four make 60, and the eaves go round the outline, 2 x (40
    // + 20) = 120.
    EXPECT_EQ(count[1], 1);
    EXPECT_NEAR(length[1], 20.0, 1e-6);
    EXPECT_EQ(count[2], 4);
    EXPECT_NEAR(length[2], 60.0, 1e-6);
    EXPECT_NEAR(length[4], 120.0, 1e-6);
    EXPECT_EQ(count.size(), 3u);
}

TEST_F(RebuildTest, OversizedLowAreaIsRefused)
{
    std::vector<std::pair<double, double>> pts;
    std::vector<double> angles;
    // 501 corners, one more than the limit named in the message.
    for (int i = 0; i < 501; ++i) {
        double a = i * 2 * 3.14159265358979 / 501;
        pts.push_back({50 + 40 * std::cos(a), 50 - 40 * std::sin(a)});
        angles.push_back(six_in_twelve());
    }
    roof_section("ROUND", SK_REGULAR, pts, angles);
    msgbox_script::expect(IDOK, "More than 500 vertices.");
    // Refusing the section does not fail the rebuild: it returns 1 and the section simply has no
    // node.
    ASSERT_EQ(metaldata_to_view3d(6), 1);
    EXPECT_TRUE(coverage_list().empty());
}

}  // namespace

namespace {

TEST_F(RebuildTest, DormerPlanesJoinTheirParentsNode)
{
    const double s = six_in_twelve();
    gable_ = roof_section("GABLE", SK_REGULAR, {{0, 0}, {40, 0}, {40, 20}, {0, 20}}, {s, -1, s, -1});
    int dormer = roof_section("DORM", SK_DORMER, {{15, 0}, {15, 12}, {25, 12}, {25, 0}}, {s, -1, s, -1});
    SECT_REC parent;
    // Makes sure the store links the dormer to the gable, since the checks on the shared node rest
    // on it.
    ASSERT_EQ(s_find_parent(dormer, parent, 1), 0);
    ASSERT_EQ(parent.number, gable_);
    ASSERT_EQ(metaldata_to_view3d(6), 1);
    ASSERT_EQ(coverage_list().size(), 1u);
    const V3D_SECTLIST& node = coverage_list().front();
    EXPECT_EQ(node.name, "GABLE");
    int dormer_planes = 0;
    double dormer_area = 0, total = 0;
    for (const V3D_POLYLIST& p : node.planes) {
        total += plane_area(&p);
        // A plane keeps the number of the section it came from in its id, which tells the dormer's
        // planes from the roof's own within one node.
        if (p.id == dormer) {
            ++dormer_planes;
            dormer_area += plane_area(&p);
        }
    }
    EXPECT_EQ(dormer_planes, 2);
    // The dormer is 10 wide, so its ridge is 5 feet in and 2.5 up, a height the main roof of the
    // same pitch reaches 5 feet from the eave. Each dormer plane is then a triangle of 5 x 5 / 2 =
    // 12.5 in plan, 25 for both.
    EXPECT_NEAR(dormer_area, 25.0 * std::sqrt(1.25), 1e-3);
    // The roof loses the dormer's footprint, the dormer adds its own planes.
    EXPECT_NEAR(total, 800 * std::sqrt(1.25), 1e-3);
}

// A dormer's material is looked up only when the dormer has planes: a tile
// dormer with an unknown tile warns when it has planes, and one without
// planes (no sloped edge) makes no node and shows nothing.
TEST_F(RebuildTest, DormerMaterialWarningsOnlyForDormersWithPlanes)
{
    const double s = six_in_twelve();
    gable_ = roof_section("GABLE", SK_REGULAR, {{0, 0}, {40, 0}, {40, 20}, {0, 20}}, {s, -1, s, -1});
    int sloped = roof_section("DORM", SK_DORMER, {{15, 0}, {15, 12}, {25, 12}, {25, 0}}, {s, -1, s, -1});
    int level = roof_section("LEVEL", SK_DORMER, {{2, 2}, {2, 6}, {6, 6}, {6, 2}}, {-1, -1, -1, -1});
    // Both dormers get the same missing tile, so the single message expected below, for DORM,
    // shows that LEVEL was not looked up.
    for (int d : {sloped, level}) {
        INF_REC inf = defaults_of(d);
        inf.coverage_type = 1;
        inf.tile_material = 77;
        set_defaults(d, inf);
    }
    msgbox_script::expect(IDOK, "WARNING: Could not find tile/shingle material 77 in section DORM defaults.");
    ASSERT_EQ(metaldata_to_view3d(6), 1);
    ASSERT_EQ(coverage_list().size(), 1u);
    EXPECT_EQ(coverage_list().front().name, "GABLE");
    for (const V3D_POLYLIST& p : coverage_list().front().planes)
        EXPECT_NE(p.id, level);
}

}  // namespace

namespace {

TEST_F(RebuildTest, OutlineRedrawLeavesTheChangeFlagAndThe3DViewClearsItsRequest)
{
    hip_and_gable();
    program_settings().draw_coverage = COVERAGE_OUTLINE;
    project_flags().planes_dirty = 1;
    // With outline coverage this call returns 1 without building. The flag has to stay up, or the
    // change would be lost to the next call that does build.
    EXPECT_EQ(metaldata_to_view3d(1), 1);
    EXPECT_TRUE(coverage_list().empty());  // no rebuild
    EXPECT_EQ(project_flags().planes_dirty, 1);
    set_drawoptions(COVERAGE_GRID_LENGTHS, 1, 1, 1);
    // Raised by hand to see that the call with 0 both rebuilds the list and lowers the request
    // again.
    view3d_rebuild_request() = 1;
    EXPECT_EQ(metaldata_to_view3d(0), 1);
    EXPECT_EQ(coverage_list().size(), 2u);
    EXPECT_EQ(project_flags().planes_dirty, 0);
    EXPECT_EQ(view3d_rebuild_request(), 0);
    // Grouping only: planes come back grouped but untagged.
    project_flags().planes_dirty = 1;
    // Called with 3, the rebuild stops short of the later steps: no vertex has a ridge tag and
    // there are no offset planes.
    EXPECT_EQ(metaldata_to_view3d(3), 1);
    for (const V3D_POLYLIST& p : coverage_list().back().planes)
        for (const V3D_POINT& v : p.polygon->vertices)
            EXPECT_NE(v.w, EDGE_RIDGE);
    EXPECT_TRUE(coverage_list().back().offset_planes.empty());
}

}  // namespace

namespace {

// Adds up the counts of the cut list entries, since one entry stands for several equal pieces.
int counted_pieces(const V3D_SECTLIST& node)
{
    int n = 0;
    for (const PLANE_RESULT& r : node.results)
        for (const CUTLIST_NODE& c : r.cuts)
            n += c.count;
    return n;
}

TEST_F(RebuildTest, QuantitiesAreCountedOncePerRebuild)
{
    store_items({item(1, 'D')});
    DETAIL_REC ridge;
    ridge.id = 1;
    ridge.description = "Ridge";
    ridge.length = 10;
    detail_list().records = {ridge};
    detail_list().loaded = true;
    write_detaillist();
    // Dropped from memory after writing, so the ridge detail is read back from the file.
    free_detail_list();
    hip_and_gable();
    INF_REC with_ridge = defaults_of(gable_);
    // Slot 0 is the ridge, so the gable gets at least one detail to count.
    with_ridge.detail_material[0] = 1;
    set_defaults(gable_, with_ridge);
    ASSERT_EQ(metaldata_to_view3d(6), 1);
    SECT_NODE* before = current_section();
    calculate_quantities();
    EXPECT_EQ(current_section(), before);
    // This reference is used again after the second count, which works because counting leaves the
    // nodes in place; after the later rebuild the node is fetched anew.
    const V3D_SECTLIST& gable = coverage_list().front();
    ASSERT_EQ(gable.name, "GABLE");
    const int pieces = counted_pieces(gable);
    const std::size_t details = gable.details.size();
    const double net = gable.net_area;
    EXPECT_GT(pieces, 0);
    EXPECT_GT(details, 0u);
    // Two planes of 40 x 11.18, together 894.43.
    EXPECT_NEAR(gable.total_area, 2 * std::sqrt(125.0) * 40, 0.01);
    // A second count without a rebuild between must not add to the first: pieces, details and net
    // area stay as they were.
    calculate_quantities();
    EXPECT_EQ(counted_pieces(gable), pieces);
    EXPECT_EQ(gable.details.size(), details);
    EXPECT_EQ(gable.net_area, net);

    // Narrower panels after an edit: the rebuilt list is counted anew.
    INF_REC inf = defaults_of(gable_);
    // Half of 1.5 is 0.75, which matches no size row, hence the warning. Narrower strips mean more
    // pieces on the same net area.
    inf.panel_width = inf.panel_width / 2;
    set_defaults(gable_, inf);
    project_flags().planes_dirty = 1;
    msgbox_script::expect(IDOK, "WARNING: Length or width in section GABLE defaults does not match materials database.");
    ASSERT_EQ(metaldata_to_view3d(6), 1);
    calculate_quantities();
    const V3D_SECTLIST& again = coverage_list().front();
    EXPECT_GT(counted_pieces(again), pieces);
    EXPECT_NEAR(again.net_area, net, 0.01);
}

// Counting with no nodes must neither fail nor move the current section.
TEST_F(RebuildTest, QuantitiesOfAnEmptyListLeaveTheCurrentSection)
{
    SECT_NODE* before = current_section();
    calculate_quantities();
    EXPECT_EQ(current_section(), before);
}

}  // namespace
