// The aerial roof-measurement report reader on reports written by Python's
// xml.etree: the consistency check's messages, names, line types, point
// coordinates, vertex rings and segments.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "objects/aerial.h"
#include "objects_fixture.h"
#include "platform/msgbox.h"
#include "xml_etree.h"

namespace {

using xmltest::el;

class AerialReader : public ObjectsTest {
protected:
    void SetUp() override
    {
        ObjectsTest::SetUp();
        msgbox_script::begin();
    }
    void TearDown() override
    {
        msgbox_script::end();
        aerialxml_free();
        ObjectsTest::TearDown();
    }
    // Writes the report and reads it; the messages shown are in shown().
    int read(const std::string& root, int reverse_y = 0)
    {
        const std::string path = dir_.file("REPORT.XML");
        xmltest::write(path, root);
        msgbox_script::clear_shown();
        return geomni_xml_data_initialize(path.c_str(), reverse_y);
    }
    static std::string messages()
    {
        std::string all;
        for (const auto& b : msgbox_script::shown())
            all += b.text + "\n";
        return all;
    }

    static std::string point(const std::string& id, const std::string& data)
    {
        return el("POINT", {{"id", id}, {"data", data}});
    }
    static std::string line(const std::string& id, const std::string& path, const std::string& type = "",
                            const std::string& subtype = "")
    {
        xmltest::Attrs a{{"id", id}, {"path", path}};
        if (!type.empty())
            a.emplace_back("type", type);
        if (!subtype.empty())
            a.emplace_back("subtype", subtype);
        return el("LINE", a);
    }
    // A roof with one square face (10 x 10 ft, level at z 0), its lines
    // typed EAVE, RAKE, RIDGE, RAKE, and the face's polygon path.
    static std::string square_roof(const std::string& roof, const std::string& face, const std::string& path,
                                   const std::vector<std::string>& extra_lines = {})
    {
        std::vector<std::string> lines = {line("L1", "P1,P2", "EAVE"), line("L2", "P2,P3", "RAKE"),
                                          line("L3", "P3,P4", "RIDGE"), line("L4", "P4,P1", "RAKE")};
        lines.insert(lines.end(), extra_lines.begin(), extra_lines.end());
        return el("ROOF", {{"id", roof}},
                  {el("FACES", {}, {el("FACE", {{"id", face}, {"designator", "A"}}, {el("POLYGON", {{"path", path}})})}),
                   el("LINES", {}, lines),
                   el("POINTS", {},
                      {point("P1", "0,0,0"), point("P2", "10,0,0"), point("P3", "10,10,0"), point("P4", "0,10,0")})});
    }
    // The vertices of face polygon n as (x, y) pairs in feet.
    static std::vector<std::array<double, 2>> ring(int n)
    {
        char name[OBJ_NAME_SIZE], owner[OBJ_NAME_SIZE];
        int count = 0, flag = 0;
        double pitch = 0;
        std::vector<double> x(500), y(500), z(500);
        EXPECT_EQ(aerialxml_get_polygon(n, 0, name, owner, count, x.data(), y.data(), z.data(), flag, pitch), 1);
        std::vector<std::array<double, 2>> out;
        for (int i = 0; i < count; ++i)
            out.push_back({x[static_cast<std::size_t>(i)] / 12, y[static_cast<std::size_t>(i)] / 12});
        return out;
    }
    // A ring as the same cycle read from its smallest vertex forwards.
    static std::vector<std::array<double, 2>> canonical(std::vector<std::array<double, 2>> r)
    {
        std::rotate(r.begin(), std::min_element(r.begin(), r.end()), r.end());
        if (r.size() > 2 && r[1] > r.back())
            std::reverse(r.begin() + 1, r.end());
        return r;
    }
};

TEST_F(AerialReader, EachCheckMessageFromAMinimalFaultyFile)
{
    const std::string points = el("POINTS", {}, {point("P1", "0,0,0"), point("P2", "1,0,0")});
    struct Case {
        const char* message;
        std::string report;
    };
    const std::vector<Case> cases = {
        {"Duplicate <ROOF> id.", el("REPORT", {}, {el("ROOF", {{"id", "R"}}), el("ROOF", {{"id", "R"}})})},
        {"Duplicate <FACE> id.",
         el("REPORT", {}, {el("ROOF", {{"id", "R"}}, {el("FACE", {{"id", "F"}}), el("FACE", {{"id", "F"}})})})},
        {"Duplicate <LINE> id.",
         el("REPORT", {}, {el("ROOF", {{"id", "R"}}, {el("LINES", {}, {line("L", "P1,P2"), line("L", "P1,P2")}), points})})},
        {"Duplicate <POINT> id.",
         el("REPORT", {}, {el("POINTS", {}, {point("P", "0,0,0"), point("P", "1,1,1")})})},
        {"<ROOF> id can't be referenced.", el("REPORT", {}, {el("ROOF", {}, {el("FACE", {{"id", "F"}})})})},
        {"<FACE> id can't be referenced.",
         el("REPORT", {}, {el("ROOF", {{"id", "R"}}, {el("POLYGON", {{"path", "L"}})})})},
        // A polygon before the first face of a later roof does not join the
        // last face of the roof before.
        {"<FACE> id can't be referenced.",
         el("REPORT", {},
            {el("ROOF", {{"id", "R1"}}, {el("FACE", {{"id", "F1"}})}),
             el("ROOF", {{"id", "R2"}}, {el("POLYGON", {{"path", "L"}})})})},
        {"<LINE> id can't be referenced.",
         el("REPORT", {}, {el("ROOF", {{"id", "R"}}, {el("FACE", {{"id", "F"}}, {el("POLYGON", {{"path", "L9"}})})})})},
        {"<POINT> id can't be referenced.",
         el("REPORT", {}, {el("ROOF", {{"id", "R"}}, {el("LINES", {}, {line("L", "P1,P9")}), points})})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        msgbox_script::expect(IDOK, c.message);
        EXPECT_EQ(read(c.report), 0);
        EXPECT_EQ(messages(), std::string("ERROR(geomni_xml_data_validitycheck): ") + c.message + "\n");
        EXPECT_TRUE(aerial_data().roofs.empty() && aerial_data().faces.empty() && aerial_data().points.empty());
    }
    msgbox_script::clear_shown();
    msgbox_script::expect(IDOK, "Could not open XML file.");
    EXPECT_EQ(geomni_xml_data_initialize(dir_.file("MISSING.XML").c_str(), 0), 0);
    EXPECT_EQ(messages(), "ERROR(geomni_xml_data_initialize): Could not open XML file.\n");
}

TEST_F(AerialReader, NamesTypesAndCoordinates)
{
    const std::string report = el(
        "REPORT", {},
        {square_roof("R1", "F1", "L1,L2,L3,L4", {line("L5", "P1,P3", "EAVE", "transition"), line("L6", "P2,P4", "", "TRANSITION")}),
         square_roof("R2", "F2", "L1,L2,L3,L4"),
         el("POINTS", {}, {point("Q", "10,20,30"), point("P1", "1,1,1"), point("p1", "2,2,2")})});
    ASSERT_EQ(read(report), 1) << messages();
    const AERIAL_DATA& d = aerial_data();
    ASSERT_EQ(d.faces.size(), 2u);
    EXPECT_STREQ(d.faces[0].name, "A");
    EXPECT_STREQ(d.faces[1].name, "A1");
    EXPECT_STREQ(d.roofs[0].name, "R1");
    // subtype "transition" with a type makes TRANSITION; a subtype alone no type.
    ASSERT_EQ(d.lines.size(), 10u);
    EXPECT_EQ(d.lines[4].type, "TRANSITION");
    EXPECT_EQ(d.lines[5].type, "");
    // Points outside the roofs: y as read, feet to inches.
    const AERIAL_POINT& q = d.points[d.points.size() - 3];
    ASSERT_EQ(q.id, "Q");
    EXPECT_DOUBLE_EQ(q.x, 120);
    EXPECT_DOUBLE_EQ(q.y, 240);
    EXPECT_DOUBLE_EQ(q.z, 360);
    // "P1" and "p1" outside the roofs are two points.
    int outside = 0;
    for (const AERIAL_POINT& p : d.points)
        outside += p.roof_id.empty() && (p.id == "P1" || p.id == "p1");
    EXPECT_EQ(outside, 2);
    // Each roof's own P1 is found before the one outside; the second
    // roof's square lies on the first, so its lines add no segment.
    ASSERT_EQ(d.segments.size(), 4u);
    EXPECT_STREQ(d.segments[0].face_name, "A");
    EXPECT_DOUBLE_EQ(d.segments[0].x2, 120);

    ASSERT_EQ(read(report, 1), 1);
    for (const AERIAL_POINT& p : aerial_data().points)
        if (p.id == "Q") {
            EXPECT_DOUBLE_EQ(p.x, 120);
            EXPECT_DOUBLE_EQ(p.y, -240);
            EXPECT_DOUBLE_EQ(p.z, 360);
        }
}

TEST_F(AerialReader, PathInEitherDirectionGivesOneRing)
{
    const std::vector<std::array<double, 2>> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    for (const char* path : {"L1,L2,L3,L4", "L4,L3,L2,L1", "L2,L3,L4,L1", "L1,L5,L3,L6"}) {
        SCOPED_TRACE(path);
        // L5 and L6 are L2 and L4 written the other way round.
        ASSERT_EQ(read(el("REPORT", {}, {square_roof("R", "F", path, {line("L5", "P3,P2"), line("L6", "P1,P4")})})), 1)
            << messages();
        EXPECT_EQ(canonical(ring(0)), canonical(square));
    }
}

TEST_F(AerialReader, LineSharedByTwoFacesIsOneSegmentAndPointIdsKeepTheirCase)
{
    // Two faces of one roof sharing the ridge L3 (P3-P4); the second face
    // is the square above, reached through lines to P5 and P6, and one of
    // its lines ends at "p4", a point of its own.
    const std::string report = el(
        "REPORT", {},
        {el("ROOF", {{"id", "R"}},
            {el("FACE", {{"id", "F1"}, {"name", "South"}}, {el("POLYGON", {{"path", "L1,L2,L3,L4"}})}),
             el("FACE", {{"id", "F2"}, {"name", "North"}}, {el("POLYGON", {{"path", "L3,L7,L8,L9"}})}),
             el("LINES", {},
                {line("L1", "P1,P2", "EAVE"), line("L2", "P2,P3", "RAKE"), line("L3", "P3,P4", "RIDGE"),
                 line("L4", "P4,P1", "RAKE"), line("L7", "P4,P6", "RAKE"), line("L8", "P6,P5", "EAVE"),
                 line("L9", "P5,P3", "RAKE"), line("L10", "P1,p4", "HIP")}),
             el("POINTS", {},
                {point("P1", "0,0,0"), point("P2", "10,0,0"), point("P3", "10,10,5"), point("P4", "0,10,5"),
                 point("P5", "10,20,0"), point("P6", "0,20,0"), point("p4", "7,7,7")})})});
    ASSERT_EQ(read(report), 1) << messages();
    const AERIAL_DATA& d = aerial_data();
    ASSERT_EQ(d.segments.size(), 7u);
    int ridges = 0;
    for (const AERIAL_SEGMENT& s : d.segments)
        if (s.type == "RIDGE") {
            ++ridges;
            EXPECT_STREQ(s.face_name, "South");
        }
    EXPECT_EQ(ridges, 1);
    // L10 ends at p4 (7, 7, 7 ft), not at P4.
    for (const AERIAL_LINE& l : d.lines)
        if (l.id == "L10") {
            EXPECT_EQ(l.second, "p4");
        }
    for (const AERIAL_POINT& p : d.points)
        if (p.id == "p4") {
            EXPECT_DOUBLE_EQ(p.x, 84);
        }
    // The hole-free faces are named by their names, owned by the roof.
    char name[OBJ_NAME_SIZE], owner[OBJ_NAME_SIZE];
    int count = 0, flag = 0;
    double pitch = 0;
    std::vector<double> x(500), y(500), z(500);
    ASSERT_EQ(aerialxml_get_polygon(1, 0, name, owner, count, x.data(), y.data(), z.data(), flag, pitch), 1);
    EXPECT_STREQ(name, "North");
    EXPECT_STREQ(owner, "R");
    EXPECT_EQ(count, 4);
    EXPECT_EQ(aerialxml_get_polygon(2, 0, name, owner, count, x.data(), y.data(), z.data(), flag, pitch), 0);
}

TEST_F(AerialReader, HolesAreNamedInOrderAndLongPathsAreFlagged)
{
    std::vector<std::string> lines, points;
    std::string long_path;
    for (int i = 0; i < 501; ++i) {
        const std::string a = "Q" + std::to_string(i), b = "Q" + std::to_string((i + 1) % 501);
        lines.push_back(line("M" + std::to_string(i), a + "," + b));
        points.push_back(point(a, std::to_string(i) + ",0,0"));
        long_path += (i ? "," : "") + std::string("M") + std::to_string(i);
    }
    const std::string report = el(
        "REPORT", {},
        {el("ROOF", {{"id", "R"}},
            {el("FACE", {{"id", "F"}, {"name", "Big"}},
                {el("POLYGON", {{"path", long_path}}),
                 el("HOLES", {}, {el("POLYGON", {{"path", "M0,M1,M2"}}), el("POLYGON", {{"path", "M3,M4,M5"}})})}),
             el("LINES", {}, lines), el("POINTS", {}, points)})});
    ASSERT_EQ(read(report), 1) << messages();
    char name[OBJ_NAME_SIZE], owner[OBJ_NAME_SIZE];
    int count = 0, flag = 0;
    double pitch = 0;
    std::vector<double> x(500), y(500), z(500);
    EXPECT_EQ(aerialxml_get_polygon(0, 0, name, owner, count, x.data(), y.data(), z.data(), flag, pitch), -1);
    EXPECT_STREQ(name, "Big");
    EXPECT_EQ(count, 0);
    ASSERT_EQ(aerialxml_get_polygon(1, 1, name, owner, count, x.data(), y.data(), z.data(), flag, pitch), 1);
    EXPECT_STREQ(name, "Hole2");
    EXPECT_STREQ(owner, "Big");
    EXPECT_EQ(count, 3);
}

}  // namespace
