// Help lines and help points: HLPPNT.HPT as another program reads it, the
// order after a reopen, an unreadable file, and the snap points a rebuild
// finds (help lines, cones and arcs, outlines, objects).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "annotations/helplines.h"
#include "planview/draw/viewmap.h"
#include "geometry/plan_scale.h"
#include "model/message.h"
#include "model/settings.h"
#include "objects/objlists.h"
#include "platform/msgbox.h"
#include "tests/model/store_fixture.h"

namespace {

std::string run_python(const std::string& script, const std::string& arg)
{
    std::string cmd = "/usr/bin/python3 -c '" + script + "' '" + arg + "'";
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe)
        return {};
    std::string out;
    char buf[256];
    while (std::fgets(buf, sizeof buf, pipe))
        out += buf;
    pclose(pipe);
    return out;
}

int count_near(const PNT2D& p, double tol = 0.01)
{
    int n = 0;
    for (const PNT2D& q : helpline_points())
        if (std::fabs(q.x - p.x) <= tol && std::fabs(q.y - p.y) <= tol)
            ++n;
    return n;
}

class HelpLines : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        new_project();
        free_helplist(nullptr, 0);
        object_lists() = OBJECT_LISTS{};
        msgbox_script::begin();
    }
    void TearDown() override
    {
        msgbox_script::end();
        free_helplist(nullptr, 0);
        object_lists() = OBJECT_LISTS{};
        StoreTest::TearDown();
    }
    static void rebuild()
    {
        free_helplinepnts();
        rebuild_helplinepnts();
    }
};

TEST_F(HelpLines, FileReadByPythonHasFortyByteRecordsZeroPaddingAndMinusOneForPoints)
{
    insert_helpline(100.5, 200.25, 300, 400);   // H1 (last in the list)
    insert_helpline(1234.5, 987.0, -1.0, -1.0);  // a help point (head)
    ASSERT_EQ(write_helplist(1, -1), 1);
    const std::string script =
        "import struct,sys\n"
        "b=open(sys.argv[1],\"rb\").read()\n"
        "print(len(b))\n"
        "for i in range(len(b)//40):\n"
        "  r=b[i*40:i*40+40]\n"
        "  a=struct.unpack(\"<dd\",r[0:16]); c=struct.unpack(\"<dd\",r[20:36])\n"
        "  print(\"%g %g %g %g %d\" % (a[0],a[1],c[0],c[1], r[16:20]==bytes(4) and r[36:40]==bytes(4)))\n";
    std::string out = run_python(script, project_file("HLPPNT.HPT"));
    EXPECT_EQ(out, "80\n1234.5 987 -1 -1 1\n100.5 200.25 300 400 1\n");
}

TEST_F(HelpLines, ReopenReversesTheListAndKeepsHelpPoints)
{
    insert_helpline(1, 1, 2, 2);        // H1
    insert_helpline(3, 3, -1, -1);      // H2, a point
    insert_helpline(5, 5, 6, 6);        // H3
    // In list order: H3, H2, H1.
    ASSERT_EQ(write_helplist(1, -1), 1);
    ASSERT_EQ(readin_helplist(nullptr, 1, -1), 1);
    ASSERT_EQ(helpline_list().size(), 3u);
    EXPECT_EQ(helpline_list()[0].p1.x, 1);
    EXPECT_TRUE(helpline_list()[1].is_point());
    EXPECT_EQ(helpline_list()[1].p1.x, 3);
    EXPECT_EQ(helpline_list()[2].p1.x, 5);
    // The help point is a snap point again.
    EXPECT_EQ(count_near(PNT2D{3, 3, 0}), 1);

    // An undo copy goes to its slot and is deleted with it.
    ASSERT_EQ(write_helplist(0, 4), 1);
    EXPECT_TRUE(std::filesystem::exists(tmp_file("HLPPNT.HP4")));
    ASSERT_EQ(readin_helplist(nullptr, 0, 4), 1);
    EXPECT_EQ(helpline_list()[0].p1.x, 5);
    delete_helplist(4);
    delete_helplist(12);
    EXPECT_FALSE(std::filesystem::exists(tmp_file("HLPPNT.HP4")));
}

TEST_F(HelpLines, MissingFileMeansNoHelpLinesAndAnIncompleteRecordIsDropped)
{
    insert_helpline(1, 1, 2, 2);
    EXPECT_EQ(readin_helplist(nullptr, 1, -1), 1);
    EXPECT_EQ(helplines_exist(), 0);
    EXPECT_TRUE(msgbox_script::shown().empty());

    HLP_LIST two;
    two.push_back(HLP_NODE{PNT2D{7, 8, 0}, PNT2D{9, 10, 0}});
    two.push_back(HLP_NODE{PNT2D{1, 2, 0}, PNT2D{-1, -1, 0}});
    std::string bytes = helplist_bytes(two);
    HLP_LIST back = helplist_from_bytes(bytes.substr(0, 79));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].p2.y, 10);
}

TEST_F(HelpLines, UnreadableFileIsReportedAndNeverWrittenOver)
{
    // A folder where the file should be: there, but it cannot be read.
    std::filesystem::create_directories(project_file("HLPPNT.HPT"));
    msgbox_script::expect(IDOK, "HLPPNT.HPT");
    EXPECT_EQ(readin_helplist(nullptr, 1, -1), 0);
    EXPECT_EQ(msgbox_script::shown().size(), 1u);
    EXPECT_EQ(helplist_unreadable(), 1);
    insert_helpline(1, 1, 2, 2);
    EXPECT_EQ(write_helplist(1, -1), 1);
    EXPECT_TRUE(std::filesystem::is_directory(project_file("HLPPNT.HPT")));
    // Undo copies are still taken.
    EXPECT_EQ(write_helplist(0, 1), 1);
    EXPECT_TRUE(std::filesystem::exists(tmp_file("HLPPNT.HP1")));
    // Another project's file is written as usual.
    program_dirs().project_name = "OTHER";
    std::filesystem::create_directories(dir_.path() / "OTHER.DIR");
    EXPECT_EQ(helplist_unreadable(), 0);
    EXPECT_EQ(write_helplist(1, -1), 1);
    EXPECT_EQ(std::filesystem::file_size(dir_.file("OTHER.DIR/HLPPNT.HPT")), 40u);
    program_dirs().project_name = "JOB";
}

TEST_F(HelpLines, TwoCrossingLinesGiveTwoEqualSnapPoints)
{
    insert_helpline(1000, 1000, 3000, 3000);
    insert_helpline(1000, 3000, 3000, 1000);
    insert_helpline(5000, 5000, -1, -1);
    rebuild();
    EXPECT_EQ(count_near(PNT2D{2000, 2000, 0}), 2);
    EXPECT_EQ(count_near(PNT2D{5000, 5000, 0}), 1);
    EXPECT_EQ(helpline_points().size(), 3u);
}

TEST_F(HelpLines, OutlinesLowAreasAndObjectEdgesCount)
{
    add_section("R1", SK_REGULAR, {2000, 2000, 3000, 2000, 3000, 3000, 2000, 3000});
    PLANEOBJ_REC plane;
    plane.id = 1;
    plane.count = 4;
    plane.points[0] = PNT2D{4000, 2000, 0};
    plane.points[1] = PNT2D{5000, 2000, 0};
    plane.points[2] = PNT2D{5000, 3000, 0};
    plane.points[3] = PNT2D{4000, 3000, 0};
    object_lists().planes.push_back(plane);
    // A horizontal line through both squares.
    insert_helpline(0, 2500, 15000, 2500);
    rebuild();
    EXPECT_EQ(count_near(PNT2D{2000, 2500, 0}), 1);
    EXPECT_EQ(count_near(PNT2D{3000, 2500, 0}), 1);
    EXPECT_EQ(count_near(PNT2D{4000, 2500, 0}), 1);
    EXPECT_EQ(count_near(PNT2D{5000, 2500, 0}), 1);
    EXPECT_EQ(helpline_points().size(), 4u);
    // The rebuild leaves the current section as it was, or none.
    SECT_NODE* current = current_section();
    ASSERT_NE(current, nullptr);
    EXPECT_STREQ(current->rec.name, "R1");
    set_current_section(nullptr);
    rebuild();
    EXPECT_EQ(current_section(), nullptr);
    EXPECT_EQ(helpline_points().size(), 4u);
}

TEST_F(HelpLines, FullCircleConeGivesItsCrossingsAndArcItsArcAndRadii)
{
    // Centre (5000, 5000), radius 1000, start = end: a full circle.
    add_section("C1", SK_CONE, {5000, 5000, 6000, 5000, 6000, 5000});
    insert_helpline(3000, 5500, 7000, 5500);
    rebuild();
    const double dx = std::sqrt(1000.0 * 1000.0 - 500.0 * 500.0);
    EXPECT_GE(count_near(PNT2D{5000 + dx, 5500, 0}), 1);
    EXPECT_GE(count_near(PNT2D{5000 - dx, 5500, 0}), 1);
    EXPECT_LE(helpline_points().size(), 4u);
    EXPECT_GE(helpline_points().size(), 2u);
}

TEST_F(HelpLines, ArcGivesItsArcAndRadiusCrossings)
{
    // An arc from bearing 0 to bearing 90 about (5000, 5000): start
    // (4000, 5000) (x grows to the left), end (5000, 4000).
    add_section("C2", SK_CONE, {5000, 5000, 4000, 5000, 5000, 4000});
    double b0 = pnt_bearing(PNT2D{5000, 5000, 0}, PNT2D{4000, 5000, 0});
    double b1 = pnt_bearing(PNT2D{5000, 5000, 0}, PNT2D{5000, 4000, 0});
    ASSERT_NEAR(b0, 0.0, 1e-9);
    ASSERT_NEAR(b1, 90.0, 1e-9);
    // A horizontal line 500 above the centre crosses the arc once and the
    // radius to the end once.
    insert_helpline(3000, 4500, 7000, 4500);
    rebuild();
    const double dx = std::sqrt(1000.0 * 1000.0 - 500.0 * 500.0);
    EXPECT_EQ(count_near(PNT2D{5000 - dx, 4500, 0}), 1);
    EXPECT_EQ(count_near(PNT2D{5000, 4500, 0}), 1);
    EXPECT_EQ(helpline_points().size(), 2u);
}

TEST(EInter, CrossingsOfSegmentAndArc)
{
    const PNT2D z{0, 0, 0}, a{100, 0, 0}, e{-100, 0, 0};
    PNT2D out;
    // The arc runs counter-clockwise by bearing from a: its middle lies a
    // quarter turn on from a.
    PNT2D middle;
    pnt_at_bearing(middle, z, 100.0, pnt_bearing(z, a) + 90.0);
    const double y_on_arc = middle.y;
    ASSERT_NEAR(std::fabs(y_on_arc), 100.0, 1e-9);
    // Vertical segment through the centre meets the arc once.
    ASSERT_EQ(e_inter(out, PNT2D{0, -200, 0}, PNT2D{0, 200, 0}, a, z, e), 1);
    EXPECT_NEAR(out.y, y_on_arc, 1e-9);
    EXPECT_NEAR(out.x, 0, 1e-9);
    // A segment that stops short does not.
    EXPECT_EQ(e_inter(out, PNT2D{0, 0, 0}, PNT2D{0, y_on_arc / 2, 0}, a, z, e), 0);
    // p1 on the circle never counts, p2 does.
    EXPECT_EQ(e_inter(out, PNT2D{0, y_on_arc, 0}, PNT2D{0, 0, 0}, a, z, e), 0);
    EXPECT_EQ(e_inter(out, PNT2D{0, 0, 0}, PNT2D{0, y_on_arc, 0}, a, z, e), 1);
    // A sloped segment: the crossing nearer to p1 first.
    ASSERT_EQ(e_inter(out, PNT2D{-200, y_on_arc * 0.5 - 200 * 0.001, 0}, PNT2D{200, y_on_arc * 0.5 + 200 * 0.001, 0},
                      a, z, e),
              1);
    EXPECT_LT(out.x, 0);
    EXPECT_NEAR(std::hypot(out.x, out.y), 100.0, 1e-6);
    // Degenerate arcs give nothing.
    EXPECT_EQ(e_inter(out, PNT2D{0, -200, 0}, PNT2D{0, 200, 0}, a, a, e), 0);
}

TEST_F(HelpLines, RayIsStoredByItsBorderPointsWithItsSnapPoints)
{
    add_helpline_ray(nullptr, PNT2D{5000, 5000, 0}, 45.0);
    ASSERT_EQ(helpline_list().size(), 1u);
    const HLP_NODE& n = helpline_list()[0];
    auto on_border = [](const PNT2D& p) {
        return std::fabs(p.x) < 1e-6 || std::fabs(p.x - DRAWING_AREA_X) < 1e-6 || std::fabs(p.y) < 1e-6 ||
               std::fabs(p.y - DRAWING_AREA_Y) < 1e-6;
    };
    EXPECT_TRUE(on_border(n.p1));
    EXPECT_TRUE(on_border(n.p2));
    EXPECT_NEAR(normalize_angle(pnt_bearing(n.p2, n.p1)), 45.0, 1e-9);
    // A second ray crossing it adds the crossing once (the rebuild adds it
    // from both lines).
    add_helpline_ray(nullptr, PNT2D{5000, 5000, 0}, 135.0);
    EXPECT_EQ(count_near(PNT2D{5000, 5000, 0}), 1);
    rebuild();
    EXPECT_EQ(count_near(PNT2D{5000, 5000, 0}), 2);
}

TEST_F(HelpLines, HiddenHelpLinesAreNeitherPickedNorSnappedToYetKeepTheirSnapPoints)
{
    set_worldwindow(400, 400, 0, 0);
    set_pixelarea(0, 0, 400, 400);
    insert_helpline(0, 200, 400, 200);
    insert_helpline(200, 0, 200, 400);
    rebuild();
    std::int32_t px = 0, py = 0;
    worldtoscreen(200, 200, px, py);
    PNT2D a, b;
    program_settings().draw_helplines = 1;
    ASSERT_EQ(pick_helpline(px, py, a, b, 0), 1);
    EXPECT_NEAR(a.x, 200, 1e-9);
    worldtoscreen(100, 200, px, py);
    ASSERT_EQ(pick_helpline(px, py, a, b, 1), 1);
    EXPECT_NEAR(b.y, 200, 1e-9);
    program_settings().draw_helplines = 0;
    EXPECT_EQ(pick_helpline(px, py, a, b, 1), 0);
    EXPECT_EQ(pick_helpline(px, py, a, b, 0), 0);
    rebuild();
    EXPECT_EQ(helpline_points().size(), 2u);
    program_settings().draw_helplines = 1;
}

}  // namespace
