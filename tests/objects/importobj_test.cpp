// Import Objects: polygon files and aerial reports written by Python's
// xml.etree become groups, planes, cutouts and details with unique names,
// fitted slopes and elevations, placed on the plan, undone in one step;
// and ImportObjectsDlg.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "planview/bars/opendlg.h"
#include "geometry/plan_scale.h"
#include "materials/details.h"
#include "model/shellhooks.h"
#include "model/settings.h"
#include "model/undo.h"
#include "model/units.h"
#include "objects/importobj.h"
#include "objects/objfile.h"
#include "objects_fixture.h"
#include "platform/msgbox.h"
#include "tests/support/driver.h"
#include "detail_stock.h"
#include "xml_etree.h"

namespace {

using xmltest::el;
using xmltest::text_el;

// One point as the file gives it. The id decides its place in the outline, not its position in the
// list, so tests can shuffle, repeat or skip ids.
struct Pt {
    int id;
    double x, y, z;
};

// Attributes are text, and std::to_string writes doubles with six decimals, so coordinates reach
// the importer rounded to that precision.
std::string points_el(const char* tag, const std::vector<Pt>& pts)
{
    std::vector<std::string> children;
    for (const Pt& p : pts)
        children.push_back(el("Point", {{"id", std::to_string(p.id)},
                                        {"x", std::to_string(p.x)},
                                        {"y", std::to_string(p.y)},
                                        {"z", std::to_string(p.z)}}));
    return el(tag, {}, children);
}

// The owner group is given by name, so two polygons join the same group simply by carrying the
// same owner text.
std::string polygon(const std::string& name, const std::string& owner, const std::vector<Pt>& pts)
{
    return el("PolygonObject", {},
              {text_el("PolygonName", name), text_el("PolygonOwnerGroupName", owner), points_el("PolygonPoints", pts)});
}

// A hole finds its polygon through the polygon's name in the file, even when the imported plane
// ends up with a different, unique name.
std::string hole(const std::string& name, const std::string& owner, const std::vector<Pt>& pts)
{
    return el("HoleObject", {},
              {text_el("HoleName", name), text_el("HoleOwnerPolygonName", owner), points_el("HolePoints", pts)});
}

// A level square of side `side` inches at (x, y), height z.
std::vector<Pt> square(double x, double y, double side, double z = 0)
{
    // Ids 0 to 3 go round the square starting along +x, so points 0 and 1 differ by the side in x,
    // and points 1 and 2 by the side in y.
    return {{0, x, y, z}, {1, x + side, y, z}, {2, x + side, y + side, z}, {3, x, y + side, z}};
}

// Fixture that opens a fresh project in feet and inches with message boxes scripted, and offers
// helpers that write a file, import it and look up the results by name.
class ImportObjects : public ObjectsTest {
protected:
    // The project is made after the base SetUp has prepared the object lists. Message boxes are
    // scripted last, so a box shown by an import is recorded and answered without a person.
    void SetUp() override
    {
        ObjectsTest::SetUp();
        new_project();
        objects_install_namecheck();
        set_metric(0);
        msgbox_script::begin();
    }
    // Scripted boxes end first, then the global state the tests touch is reset: the metric switch,
    // the importer's staged data and names, and the undo list. The base class cleans up after
    // that.
    void TearDown() override
    {
        msgbox_script::end();
        set_metric(0);
        importobjects_free();
        importobjects_free_names();
        reset_undo_list();
        ObjectsTest::TearDown();
    }
    // Writes a polygon file of the elements and imports it (format 0).
    int import_polygons(const std::vector<std::string>& elements)
    {
        // The same file name is used for each call, so a second import in one test replaces the
        // first file.
        const std::string path = dir_.file("polygons.xml");
        xmltest::write(path, el("VantrelPolygons", {}, elements));
        return importobjects_from_file(path, 0);
    }
    // Format 1 is the aerial report with its y axis as written; the argument lets a test ask for
    // another format.
    int import_report(const std::string& report, int format = 1)
    {
        const std::string path = dir_.file("report.xml");
        xmltest::write(path, report);
        return importobjects_from_file(path, format);
    }
    static const PLANEOBJ_REC* plane_named(const char* name)
    {
        // The comparison is exact, including case. The pointer leads into the live list, so it
        // should be used before the next import adds planes; null means no plane has that name.
        for (const PLANEOBJ_REC& p : object_lists().planes)
            if (std::strcmp(p.name, name) == 0)
                return &p;
        return nullptr;
    }
    static const GROUPOBJ_REC* group_named(const char* name)
    {
        for (const GROUPOBJ_REC& g : object_lists().groups)
            if (std::strcmp(g.name, name) == 0)
                return &g;
        return nullptr;
    }
    // Texts of the boxes shown since the script began or was last cleared, in order, so a test can
    // compare the whole list and catch an extra message.
    static std::vector<std::string> messages()
    {
        std::vector<std::string> out;
        for (const auto& b : msgbox_script::shown())
            out.push_back(b.text);
        return out;
    }
};

// Names already in the project are kept and the imported ones get a number. Inside one file, WEST
// and west count as the same owner, so both polygons land in the single new group WEST1.
TEST_F(ImportObjects, OneGroupPerOwnerNameAndUniqueNames)
{
    int west = add_group();
    objname_set(find_group(west)->name, "WEST");
    add_plane(west, rect(100, 100, 200, 200), "PLANE_A");
    add_plane(west, rect(100, 100, 200, 200), "ABCDEFGHIJKLMNOPQRST");
    ASSERT_EQ(import_polygons({polygon("PLANE_A", "WEST", square(0, 0, 120)),
                               polygon("ABCDEFGHIJKLMNOPQRST", "west", square(240, 0, 120)),
                               polygon("East1", "EAST", square(0, 240, 120))}),
              1)
        << ::testing::PrintToString(messages());
    // The project's own WEST plus the new WEST1 and EAST.
    ASSERT_EQ(object_lists().groups.size(), 3u);
    const GROUPOBJ_REC* w1 = group_named("WEST1");
    ASSERT_NE(w1, nullptr);
    ASSERT_NE(group_named("EAST"), nullptr);
    ASSERT_NE(plane_named("PLANE_A1"), nullptr);
    EXPECT_EQ(plane_named("PLANE_A1")->owner_group, w1->id);
    // The name already fills 20 characters, so its last letter gives way to the number:
    // ABCDEFGHIJKLMNOPQRST becomes ABCDEFGHIJKLMNOPQRS1, still 20 long.
    ASSERT_NE(plane_named("ABCDEFGHIJKLMNOPQRS1"), nullptr);
    EXPECT_EQ(plane_named("ABCDEFGHIJKLMNOPQRS1")->owner_group, w1->id);
    EXPECT_EQ(plane_named("East1")->owner_group, group_named("EAST")->id);
    // A second import of PLANE_A finds PLANE_A1 taken too.
    ASSERT_EQ(import_polygons({polygon("PLANE_A", "WEST", square(0, 0, 120))}), 1);
    EXPECT_NE(plane_named("PLANE_A2"), nullptr);
    EXPECT_NE(group_named("WEST2"), nullptr);
}

TEST_F(ImportObjects, PointsByIdHolesByPolygonNameAndEmptyNames)
{
    // Ids in any order; 500 is ignored; a repeated id replaces its point.
    const std::vector<Pt> shuffled = {{2, 120, 120, 0}, {0, 0, 0, 0}, {500, 9999, 9999, 0}, {3, 0, 120, 0},
                                      {1, 999, 999, 0}, {1, 120, 0, 0}};
    // Besides the shuffled polygon, the file holds a hole whose polygon does not exist, a polygon
    // with neither name nor owner, and one with two points at extreme coordinates. The import
    // still succeeds with what is usable.
    ASSERT_EQ(import_polygons({polygon("P", "G", shuffled), hole("H", "P", square(30, 30, 30)),
                               hole("Lost", "NOPE", square(60, 60, 10)), polygon("", "", square(300, 0, 60)),
                               polygon("Short", "G", {{0, -9e6, -9e6, -9e6}, {1, 10, 0, 0}})}),
              1);
    const PLANEOBJ_REC* p = plane_named("P");
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->count, 4);
    // The scale is world units per foot, so the 120 inch side is 10 feet, or 10 * s, with the sign
    // turned by the reversed axes.
    const double s = world_units_per_foot();
    // In id order: (0, 0), (120, 0), (120, 120), (0, 120) inches, x and y
    // running against the plan's.
    EXPECT_NEAR(p->points[1].x - p->points[0].x, -10 * s, 1e-9);
    EXPECT_NEAR(p->points[2].y - p->points[1].y, -10 * s, 1e-9);
    EXPECT_NEAR(p->points[3].x - p->points[2].x, 10 * s, 1e-9);
    // The hole Lost names no polygon in the file and is dropped, which leaves H alone.
    ASSERT_EQ(object_lists().holes.size(), 1u);
    EXPECT_STREQ(object_lists().holes[0].name, "H");
    EXPECT_EQ(object_lists().holes[0].owner_plane, p->id);
    // The 2-point polygon is left out; the unnamed polygon and its unnamed
    // group take automatic names.
    EXPECT_EQ(plane_named("Short"), nullptr);
    // ... and out of the placement: the lowest point is P's, not Short's.
    EXPECT_NEAR(p->elevation, 0.0, 1e-9);
    EXPECT_LT(p->points[0].x, 1e5);
    ASSERT_EQ(object_lists().planes.size(), 2u);
    ASSERT_EQ(object_lists().groups.size(), 2u);
    for (const PLANEOBJ_REC& q : object_lists().planes)
        EXPECT_NE(q.name[0], '\0');
    for (const GROUPOBJ_REC& g : object_lists().groups)
        EXPECT_NE(g.name[0], '\0');
}

// The fit turns file points into a slope in inches per 12, the bearing of the fall and the
// elevation of the lowest point in feet. A rise of 60 inches over 120 gives 6 in 12; a lowest
// height of 24 inches gives elevation 2. A vertical face has no finite slope and is expected as 12
// with direction 0.
TEST_F(ImportObjects, FitGivesSlopeDirectionAndElevation)
{
    struct Case {
        const char* what;
        std::vector<IMPORT_POINT> points;  // inches
        double slope, direction, elevation;
    } const cases[] = {
        {"level", {{0, 0, 24}, {120, 0, 24}, {120, 120, 24}, {0, 120, 24}}, 0, 0, 2},
        {"6 in 12 rising along +x", {{0, 0, 0}, {120, 0, 60}, {120, 120, 60}, {0, 120, 0}}, 6, 180, 0},
        {"6 in 12 rising along +y", {{0, 0, 12}, {120, 0, 12}, {120, 120, 72}, {0, 120, 72}}, 6, 270, 1},
        {"vertical", {{0, 0, 0}, {120, 0, 0}, {120, 0, 120}, {0, 0, 120}}, 12, 0, 0},
    };
    const double s = world_units_per_foot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The call rewrites the points in place, so it works on a copy and the original inches
        // stay available for the expectations below.
        std::vector<IMPORT_POINT> pts = c.points;
        double slope = -1, direction = -1, elevation = -1;
        ASSERT_EQ(importobjects_fit_plane(IMPORT_POLYGON, 1, pts, slope, direction, elevation), 1);
        EXPECT_NEAR(slope, c.slope, 1e-9);
        EXPECT_NEAR(direction, c.direction, 1e-9);
        EXPECT_NEAR(elevation, c.elevation, 1e-9);
        // x changes sign on its way to the plan while z keeps its own; 120 inches become -10 * s
        // in x.
        EXPECT_NEAR(pts[1].x, -s * c.points[1].x / 12, 1e-9);  // drawing units
        EXPECT_NEAR(pts[2].z, s * c.points[2].z / 12, 1e-9);
    }
    // Two points fix no plane. The call must fail and leave both the points and the output values
    // untouched, which the preset 5 makes visible.
    std::vector<IMPORT_POINT> two = {{0, 0, 0}, {1, 1, 1}};
    double slope = 5, direction = 5, elevation = 5;
    EXPECT_EQ(importobjects_fit_plane(IMPORT_HOLE, 1, two, slope, direction, elevation), 0);
    EXPECT_EQ(two[1].x, 1);
    EXPECT_EQ(slope, 5);
    // Metric polygon files are in millimetres.
    set_metric(1);
    // 3048 mm is 10 feet, so the second point must land at -10 * s, the same as 120 inches would.
    std::vector<IMPORT_POINT> mm = {{0, 0, 0}, {3048, 0, 0}, {3048, 3048, 0}};
    ASSERT_EQ(importobjects_fit_plane(IMPORT_POLYGON, 1, mm, slope, direction, elevation), 1);
    EXPECT_NEAR(mm[1].x, -10 * s, 1e-9);
}

// Runs the same roof once in inches and once in millimetres, and expects identical elevations and
// a plan position no lower than 100 in x and y.
TEST_F(ImportObjects, PlacedOnThePlanWithTheLowestPointAtElevationZero)
{
    for (int metric : {0, 1}) {
        SCOPED_TRACE(metric);
        // Removes the planes of the previous round; otherwise LOW and HIGH would be taken and the
        // new ones would get numbered names.
        objects_free();
        set_metric(metric);
        const double u = metric ? 25.4 : 1.0;  // file units per inch
        // Far in the negative, the lower face 10 ft up, the other 5 ft higher.
        ASSERT_EQ(import_polygons({polygon("LOW", "G", square(-90000 * u, -50000 * u, 120 * u, 120 * u)),
                                   polygon("HIGH", "G", square(-89000 * u, -50000 * u, 120 * u, 180 * u))}),
                  1);
        double xmin = 1e300, ymin = 1e300;
        for (const PLANEOBJ_REC& p : object_lists().planes)
            for (int i = 0; i < p.count; ++i) {
                xmin = std::min(xmin, p.points[static_cast<std::size_t>(i)].x);
                ymin = std::min(ymin, p.points[static_cast<std::size_t>(i)].y);
            }
        EXPECT_GE(xmin, 100.0 - 1e-9);
        EXPECT_GE(ymin, 100.0 - 1e-9);
        // The whole import is lowered by the height of its lowest point: 120 inches (10 ft) drops
        // to 0 and 180 inches (15 ft) to 5.
        EXPECT_NEAR(plane_named("LOW")->elevation, 0.0, 1e-9);
        EXPECT_NEAR(plane_named("HIGH")->elevation, 5.0, 1e-9);
        const double s = world_units_per_foot();
        // Point 0 has the smaller x in the file but the larger one on the plan, because x is
        // reversed; hence the difference is taken this way round.
        EXPECT_NEAR(plane_named("LOW")->points[0].x - plane_named("LOW")->points[1].x, 10 * s, 1e-6);
    }
}

TEST_F(ImportObjects, OneUndoRemovesTheWholeImport)
{
    // The object lists must be hooked into the undo store before the first checkpoint, or undo
    // would have no objects to restore.
    objects_install();
    reset_undo_list();
    // Records the empty project as the state to return to. The import then has to add just one
    // step, however many groups, planes and holes it creates.
    ASSERT_EQ(project_checkpoint(-1), 1);
    ASSERT_EQ(import_polygons({polygon("A", "G1", square(0, 0, 120)), polygon("B", "G2", square(200, 0, 120)),
                               hole("H", "A", square(30, 30, 30))}),
              1);
    EXPECT_EQ(object_lists().planes.size(), 2u);
    undo_fn(nullptr);
    EXPECT_TRUE(object_lists().groups.empty());
    EXPECT_TRUE(object_lists().planes.empty());
    EXPECT_TRUE(object_lists().holes.empty());
    redo_fn(nullptr);
    EXPECT_EQ(object_lists().planes.size(), 2u);
    // Leaves an empty object store and no settings hook behind, so later tests do not inherit what
    // this one installed.
    install_object_store(OBJECT_STORE{});
    set_settings_hook(HOOK_OBJECTS, nullptr, nullptr);
}

TEST_F(ImportObjects, NothingStagedOrUnopenableSaysSo)
{
    // The answer must be scripted before the import runs, because the box comes up inside the
    // call.
    msgbox_script::expect(IDOK, "Couldn't Open File.");
    EXPECT_EQ(importobjects_from_file(dir_.file("missing.xml"), 0), 0);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_NE(messages()[0].find("Couldn't Open File."), std::string::npos);
    // Forgets the first message so that the comparison below sees just the one from the second
    // import.
    msgbox_script::clear_shown();
    msgbox_script::expect(IDOK, "no roof faces");
    // A well-formed file whose elements mean nothing to the importer: it opens, stages nothing and
    // must say so without creating a group.
    EXPECT_EQ(import_polygons({el("Other", {}, {})}), 0);
    EXPECT_EQ(messages(), std::vector<std::string>{"The file holds no roof faces to import."});
    EXPECT_TRUE(object_lists().groups.empty());
}

// An aerial report: two faces sharing the ridge, a step flashing written
// "StepFlash", a gutter (a type without a row) and a transition.
std::string aerial_report()
{
    // A face lists line ids and a line lists two point ids, so an outline is found in two steps.
    // L3 stands in both faces, which makes it the shared ridge. Face S climbs 5 over a run of 10,
    // in agreement with its written pitch of 6 in 12.
    auto line = [](const char* id, const char* path, const char* type) {
        return el("LINE", {{"id", id}, {"path", path}, {"type", type}});
    };
    auto point = [](const char* id, const char* data) { return el("POINT", {{"id", id}, {"data", data}}); };
    return el("REPORT", {},
              {el("ROOF", {{"id", "Main"}},
                  {el("FACE", {{"id", "F1"}, {"designator", "S"}}, {el("POLYGON", {{"path", "L1,L2,L3,L4"}, {"pitch", "6"}})}),
                   el("FACE", {{"id", "F2"}, {"designator", "N"}}, {el("POLYGON", {{"path", "L3,L5,L6,L7"}})}),
                   el("LINES", {},
                      {line("L1", "P1,P2", "Gutter"), line("L2", "P2,P3", "StepFlash"), line("L3", "P3,P4", "RIDGE"),
                       line("L4", "P4,P1", "stepflash"), line("L5", "P4,P6", "HIP"), line("L6", "P6,P5", "EAVE"),
                       line("L7", "P5,P3", "FLASHING")}),
                   el("POINTS", {},
                      {point("P1", "0,0,0"), point("P2", "20,0,0"), point("P3", "20,10,5"), point("P4", "0,10,5"),
                       point("P5", "20,20,0"), point("P6", "0,20,0")})})});
}

TEST_F(ImportObjects, AerialReportLineTypesTakeTheirRowsMaterials)
{
    OBJECT_SETTINGS& s = object_settings();
    // The materials differ from row to row, so the number found on a detail tells which row it
    // came from: 11 is the ridge row, 12 hip, 14 eave, 17 step flashing and 18 flashing.
    s.import_materialid = {11, 12, -1, 14, 15, 16, 17, 18};  // valley none
    ASSERT_EQ(import_report(aerial_report()), 1) << ::testing::PrintToString(messages());
    ASSERT_EQ(object_lists().groups.size(), 1u);
    EXPECT_STREQ(object_lists().groups[0].name, "Main");
    ASSERT_NE(plane_named("S"), nullptr);
    ASSERT_NE(plane_named("N"), nullptr);
    EXPECT_NEAR(plane_named("S")->slope, 6.0, 1e-9);
    // Segments in order: L1 gutter (no row: no detail, number 1 used),
    // L2 and L4 step flashing, L3 ridge once, then N's L5, L6, L7.
    std::vector<std::pair<std::string, int>> details;
    // Collected in list order, so the comparison also proves the numbering and that the shared
    // ridge was not added twice.
    for (const DETAILOBJ_REC& d : object_lists().details)
        details.emplace_back(d.name, d.detail_material);
    const std::vector<std::pair<std::string, int>> expected = {
        {"Detail2", 17}, {"Detail3", 11}, {"Detail4", 17}, {"Detail5", 12}, {"Detail6", 14}, {"Detail7", 18}};
    EXPECT_EQ(details, expected);
    for (const DETAILOBJ_REC& d : object_lists().details)
        if (std::strcmp(d.name, "Detail3") == 0) {
            // The ridge belongs to both faces but is owned by S, the face that reaches it first.
            EXPECT_EQ(d.owner_plane, plane_named("S")->id);
        }
}

// One face has 501 lines, one above the limit, and the other is a triangle. The large one must be
// skipped with a message naming it while the rest of the report is still imported.
TEST_F(ImportObjects, AFaceOfMoreThan500LinesIsLeftOutByName)
{
    std::vector<std::string> lines, points;
    std::string path;
    for (int i = 0; i < 501; ++i) {
        // Spreads 501 points evenly over a circle of radius 40 around (50, 50); the modulo below
        // closes the ring by joining Q500 to Q0.
        const double a = 6.283185307179586 * i / 501;
        const std::string p = "Q" + std::to_string(i), q = "Q" + std::to_string((i + 1) % 501);
        lines.push_back(el("LINE", {{"id", "M" + std::to_string(i)}, {"path", p + "," + q}}));
        points.push_back(el("POINT", {{"id", p}, {"data", std::to_string(50 + 40 * std::cos(a)) + "," +
                                                               std::to_string(50 + 40 * std::sin(a)) + ",0"}}));
        path += (i ? ",M" : "M") + std::to_string(i);
    }
    // The triangle reuses points of the circle, which shows that skipping the large face does not
    // take its points away from others.
    lines.push_back(el("LINE", {{"id", "T1"}, {"path", "Q0,Q100"}}));
    lines.push_back(el("LINE", {{"id", "T2"}, {"path", "Q100,Q200"}}));
    lines.push_back(el("LINE", {{"id", "T3"}, {"path", "Q200,Q0"}}));
    const std::string report =
        el("REPORT", {},
           {el("ROOF", {{"id", "R"}},
               {el("FACE", {{"id", "F1"}, {"name", "Round"}}, {el("POLYGON", {{"path", path}})}),
                el("FACE", {{"id", "F2"}, {"name", "Tri"}}, {el("POLYGON", {{"path", "T1,T2,T3"}})}),
                el("LINES", {}, lines), el("POINTS", {}, points)})});
    msgbox_script::expect(IDOK, "face Round");
    ASSERT_EQ(import_report(report), 1);
    EXPECT_EQ(plane_named("Round"), nullptr);
    ASSERT_NE(plane_named("Tri"), nullptr);
    EXPECT_EQ(plane_named("Tri")->count, 3);
}

TEST_F(ImportObjects, DialogRowsFiltersAndStoredKeys)
{
    // Detail types 1 (ridge) and 7 (sidewall); materials 5 (ridge), 9 (sidewall).
    stock_detail_materials({{1, 1, "R"}, {7, 7, "SW"}}, {{5, 1, "Ridge cap"}, {9, 7, "Step flashing"}});

    // A reference to the live settings, so the checks after the dialog read what it stored.
    OBJECT_SETTINGS& s = object_settings();
    s.importobjects_xmlfileformat = 0;
    s.import_materialid = {9, -1, -1, -1, -1, -1, 9, -1};  // a sidewall material on the ridge row
    s.import_filter = {1, 1, 1, 1, 1, 1, 1, 0};
    // The callback is registered first and runs while importobjects_dlg is open. Control 100 is
    // the format list; 200, 300 and 400 plus the row are that row's material list, filter box and
    // caption.
    test::driver().expect_dialog("ImportObjectsDlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.caption(), "Import Objects");
        EXPECT_EQ(d.items(100), (std::vector<std::string>{"Vantrel", "Aerial Imagery", "Aerial Imagery (reverse y-axis)"}));
        EXPECT_EQ(d.selection(100), 0);
        // In the first format the material rows have no use and stay hidden until an aerial format
        // is chosen.
        for (int row = 0; row < 8; ++row)
            EXPECT_FALSE(d.visible(200 + row) || d.visible(300 + row) || d.visible(400 + row)) << row;
        d.select(100, 1);
        EXPECT_TRUE(d.visible(200) && d.visible(300) && d.visible(400));
        EXPECT_EQ(d.text(400), "&Ridge Material:");
        // Ridge row: the stored sidewall material greys and clears the filter
        // and the list is unfiltered.
        EXPECT_FALSE(d.enabled(300));
        EXPECT_FALSE(d.checked(300));
        EXPECT_EQ(d.items(200), (std::vector<std::string>{"-1 None", "5 Ridge cap", "9 Step flashing"}));
        EXPECT_EQ(d.selection(200), 2);
        // Sidewall row: filtered to its own type.
        EXPECT_TRUE(d.enabled(306));
        EXPECT_TRUE(d.checked(306));
        EXPECT_EQ(d.items(206), (std::vector<std::string>{"-1 None", "9 Step flashing"}));
        // Choosing the ridge material enables the filter; filtering keeps it.
        d.select(200, "5 Ridge cap");
        EXPECT_TRUE(d.enabled(300));
        // Filtering shortens the list to ridge materials, and the chosen one stays selected at
        // index 1, after the None entry.
        d.check(300);
        EXPECT_EQ(d.items(200), (std::vector<std::string>{"-1 None", "5 Ridge cap"}));
        EXPECT_EQ(d.selection(200), 1);
        // The last row starts with its filter off, so the sidewall material is on offer; picking
        // one of another type greys the filter box, as on the ridge row.
        d.select(207, "9 Step flashing");
        EXPECT_FALSE(d.enabled(307));
        d.click(101);
    });
    EXPECT_EQ(importobjects_dlg(nullptr), 1);
    EXPECT_EQ(s.importobjects_xmlfileformat, 1);
    // Row 0 changed from 9 to 5 and row 7 from -1 to 9; the untouched rows keep their values.
    EXPECT_EQ(s.import_materialid, (std::array<int, 8>{5, -1, -1, -1, -1, -1, 9, 9}));
    EXPECT_EQ(s.import_filter, (std::array<int, 8>{1, 1, 1, 1, 1, 1, 1, 0}));

    // Cancel stores nothing.
    test::driver().expect_dialog("ImportObjectsDlg", [](test::DialogModal& d) {
        // The format is changed before cancelling, so a dialog that stored its choices too early
        // would be caught by the check for 1 below.
        d.select(100, 2);
        d.cancel();
    });
    EXPECT_EQ(importobjects_dlg(nullptr), 0);
    EXPECT_EQ(s.importobjects_xmlfileformat, 1);
    // Releases the colour list that stock_detail_materials built.
    free_detailcolor_list();
}

TEST_F(ImportObjects, TheCommandRunsTheDialogAndTheChooser)
{
    // The chooser starts in the import folder of the settings.
    std::filesystem::create_directories(dir_.path() / "imports");
    xmltest::write(dir_.file("imports/roof.xml"), el("VantrelPolygons", {}, {polygon("A", "G", square(0, 0, 120))}));
    objects_install();
    set_importobjects_path(1, dir_.file("imports/").c_str());
    object_settings().importobjects_xmlfileformat = 0;
    stock_detail_materials({{1, 1, "R"}}, {{5, 1, "Ridge cap"}});
    // Both dialogs are scripted ahead because the command opens them within one call: first the
    // import settings, accepted as they stand, then the file chooser.
    test::driver().expect_dialog("ImportObjectsDlg", [](test::DialogModal& d) { d.click(101); });
    test::driver().expect_dialog("OpenDlg", [](test::DialogModal& d) {
        // The chooser shows roof.xml in upper case without its extension, and the name typed in
        // lower case still finds the file.
        EXPECT_EQ(d.items(101), std::vector<std::string>{"ROOF"});
        d.set_text(101, "roof");
        d.ok();
    });
    EXPECT_EQ(importobjects_fn(nullptr), 1);
    EXPECT_NE(plane_named("A"), nullptr);
    // The command also turns the preview window on once the import has succeeded.
    EXPECT_EQ(program_settings().windows.preview_show, 1);
    free_detailcolor_list();
    install_object_store(OBJECT_STORE{});
    set_settings_hook(HOOK_OBJECTS, nullptr, nullptr);
    install_objects_startdir(nullptr);

    // With no project open the command must stop at the message; the comparison of the whole
    // message list shows that nothing else was reported.
    project_flags().project_open = 0;
    msgbox_script::clear_shown();
    msgbox_script::expect(IDOK, "No Project");
    EXPECT_EQ(importobjects_fn(nullptr), 0);
    EXPECT_EQ(messages(), std::vector<std::string>{"No Project is currently open."});
}

}  // namespace
