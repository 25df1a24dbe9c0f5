// The DXF underlay reader on files written by ezdxf: polylines of both
// kinds, the vertex limit, bulges against ezdxf's own arcs, layers, texts,
// extents, placement and snap points.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "annotations/dxfread.h"
#include "planview/draw/viewmap.h"
#include "geometry/plan_scale.h"
#include "model/settings.h"
#include "tests/support/driver.h"
#include "tests/support/temp_dir.h"

namespace {

// Writes the test drawings with ezdxf and prints the arc ezdxf makes of
// each bulge between (0, 0) and (2, 0): "bulge cx cy start end radius",
// angles in degrees.
constexpr const char* WRITER = R"PY(
import sys, math, ezdxf
from ezdxf.math import bulge_to_arc
out = sys.argv[1]
square = [(0, 0), (10, 0), (10, 10), (0, 10)]
many = [(i, (i % 2) * 3) for i in range(250)]
ring = [(10 * math.cos(2 * math.pi * i / 199), 10 * math.sin(2 * math.pi * i / 199)) for i in range(199)]
bulges = [1, -1, 0.4, 2.5]
for kind in ('R12', 'LW'):
    def polyline(msp, pts, closed=False, layer='0'):
        if kind == 'R12':
            return msp.add_polyline2d(pts, close=closed, dxfattribs={'layer': layer})
        return msp.add_lwpolyline(pts, close=closed, dxfattribs={'layer': layer})
    for name, pts, closed in (('CLOSED', square, True), ('OPEN', square, False),
                              ('MANY', many, False), ('RING', ring, True)):
        doc = ezdxf.new('R12' if kind == 'R12' else 'R2000')
        polyline(doc.modelspace(), pts, closed)
        doc.saveas('%s/%s_%s.DXF' % (out, kind, name))
    doc = ezdxf.new('R12' if kind == 'R12' else 'R2000')
    msp = doc.modelspace()
    for i, b in enumerate(bulges):
        if kind == 'R12':
            p = msp.add_polyline2d([(0, 0), (2, 0)], dxfattribs={'layer': 'B%d' % i})
            p.vertices[0].dxf.bulge = b
        else:
            msp.add_lwpolyline([(0, 0, b), (2, 0, 0)], format='xyb', dxfattribs={'layer': 'B%d' % i})
    doc.saveas('%s/%s_BULGES.DXF' % (out, kind))
doc = ezdxf.new('R2000')
doc.layers.add('Walls')
msp = doc.modelspace()
msp.add_line((0, 0), (5, 0), dxfattribs={'layer': 'Walls'})
msp.add_line((0, 1), (5, 1), dxfattribs={'layer': 'WALLS'})
msp.add_text('   ', dxfattribs={'layer': 'Notes', 'height': 1}).set_placement((1, 2))
msp.add_text('ROOF', dxfattribs={'layer': 'Notes', 'height': 2, 'rotation': 90}).set_placement((3, 4))
msp.add_circle((20, 20), 2, dxfattribs={'layer': 'Walls'})
msp.add_arc((30, 30), 3, 0, 90, dxfattribs={'layer': 'Other'})
msp.add_point((7, 8), dxfattribs={'layer': 'Other'})
doc.saveas('%s/MIXED.DXF' % out)
for b in bulges:
    c, s, e, r = bulge_to_arc((0, 0), (2, 0), b)
    print(b, c[0], c[1], math.degrees(s) % 360, math.degrees(e) % 360, r)
)PY";

struct ExpectedArc {
    double cx, cy, start, end, radius;
};

class DxfRead : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") != 0)
            return;
        dir_ = new TempDir();
        write_file(dir_->file("write.py"), WRITER);
        const std::string cmd = "/usr/bin/python3 '" + dir_->file("write.py") + "' '" + dir_->path().string() +
                                "' > '" + dir_->file("ARCS.TXT") + "' 2>&1";
        if (std::system(cmd.c_str()) != 0)
            return;
        std::istringstream in(read_file(dir_->file("ARCS.TXT")));
        double b = 0;
        ExpectedArc a{};
        while (in >> b >> a.cx >> a.cy >> a.start >> a.end >> a.radius)
            arcs_[b] = a;
    }
    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override
    {
        if (arcs_.size() != 4)
            GTEST_SKIP() << "python3-ezdxf did not write the drawings";
        set_plan_scale(0.125);  // 12.5 world units a foot
        program_settings().import_ignoretext = 0;
        image_ = DXF_IMAGE{};
    }
    void TearDown() override { set_plan_scale(0.125); }

    // Reads a drawing in inches (S = 12): 1 when read.
    int read(const std::string& name, int skip_text = 0)
    {
        warning_ = -1;
        return read_dxf(dir_->file(name), image_, 12.0, skip_text, program_settings().import_ignoretext, warning_);
    }
    static double k() { return 12.5 / 12.0; }
    int count(int kind) const
    {
        int n = 0;
        for (const DXF_LIST& e : image_.entities)
            n += e.kind == kind;
        return n;
    }

    static TempDir* dir_;
    static std::map<double, ExpectedArc> arcs_;
    DXF_IMAGE image_;
    int warning_ = 0;
};
TempDir* DxfRead::dir_ = nullptr;
std::map<double, ExpectedArc> DxfRead::arcs_;

TEST_F(DxfRead, ClosedAndOpenPolylinesOfBothKinds)
{
    for (const char* kind : {"R12", "LW"}) {
        SCOPED_TRACE(kind);
        ASSERT_EQ(read(std::string(kind) + "_CLOSED.DXF"), 1);
        EXPECT_EQ(warning_, 0);
        ASSERT_EQ(image_.entities.size(), 4u);
        EXPECT_EQ(count(DXF_LINE), 4);
        // The closing segment runs from the last vertex back to the first,
        // in world coordinates (-X U / S, -Y U / S).
        const DXF_LIST& last = image_.entities.back();
        EXPECT_DOUBLE_EQ(last.x, 0.0);
        EXPECT_DOUBLE_EQ(last.y, -10 * k());
        EXPECT_DOUBLE_EQ(last.value1, 0.0);
        EXPECT_DOUBLE_EQ(last.value2, 0.0);
        EXPECT_DOUBLE_EQ(image_.entities[0].value1, -10 * k());
        image_ = DXF_IMAGE{};
        ASSERT_EQ(read(std::string(kind) + "_OPEN.DXF"), 1);
        EXPECT_EQ(image_.entities.size(), 3u);
        image_ = DXF_IMAGE{};
    }
}

TEST_F(DxfRead, LongPolylinesKeepTheFirst199VerticesAndWarn)
{
    for (const char* kind : {"R12", "LW"}) {
        SCOPED_TRACE(kind);
        ASSERT_EQ(read(std::string(kind) + "_MANY.DXF"), 1);
        EXPECT_EQ(warning_, 1);
        ASSERT_EQ(image_.entities.size(), 198u);  // 199 vertices
        const DXF_LIST& last = image_.entities.back();
        EXPECT_DOUBLE_EQ(last.value1, -198 * k());  // vertex 198 is (198, 0)
        EXPECT_DOUBLE_EQ(last.value2, 0.0);
        image_ = DXF_IMAGE{};
        // A closed ring of exactly 199 vertices: all kept, no warning, and
        // the closing segment back to the first vertex.
        ASSERT_EQ(read(std::string(kind) + "_RING.DXF"), 1);
        EXPECT_EQ(warning_, 0);
        ASSERT_EQ(image_.entities.size(), 199u);
        EXPECT_NEAR(image_.entities.back().value1, -10 * k(), 1e-9);
        EXPECT_NEAR(image_.entities.back().value2, 0.0, 1e-9);
        image_ = DXF_IMAGE{};
    }
}

TEST_F(DxfRead, BulgesGiveTheArcsEzdxfMakes)
{
    for (const char* kind : {"R12", "LW"}) {
        SCOPED_TRACE(kind);
        ASSERT_EQ(read(std::string(kind) + "_BULGES.DXF"), 1);
        ASSERT_EQ(image_.entities.size(), 4u);
        const double bulges[] = {1, -1, 0.4, 2.5};
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(bulges[i]);
            const DXF_LIST& e = image_.entities[static_cast<std::size_t>(i)];
            const ExpectedArc& a = arcs_.at(bulges[i]);
            ASSERT_EQ(e.kind, DXF_ARC);
            EXPECT_NEAR(e.x, -a.cx * k(), 1e-9);
            EXPECT_NEAR(e.y, -a.cy * k(), 1e-9);
            EXPECT_NEAR(e.value1, a.radius * k(), 1e-9);
            EXPECT_NEAR(std::fmod(e.start_angle - a.start + 720.0, 360.0), 0.0, 1e-7);
            EXPECT_NEAR(std::fmod(e.end_angle - a.end + 720.0, 360.0), 0.0, 1e-7);
        }
        // Bulge 2.5 sweeps 4 atan(2.5): the long arc, over the chord's
        // far side.
        const DXF_LIST& big = image_.entities[3];
        EXPECT_NEAR(std::fmod(big.end_angle - big.start_angle + 360.0, 360.0), 4 * std::atan(2.5) * 180 / 3.14159265358979323846, 1e-9);
        EXPECT_NEAR(std::fmod(big.end_angle - big.start_angle + 360.0, 360.0), 272.8, 0.01);
        image_ = DXF_IMAGE{};
    }
}

TEST_F(DxfRead, LayersTextsAndIgnoredText)
{
    ASSERT_EQ(read("MIXED.DXF"), 1);
    // "Walls" and "WALLS" are one layer; the blank text is not added.
    ASSERT_EQ(image_.layers.size(), 3u);
    EXPECT_EQ(image_.layers[0].name, "Walls");
    EXPECT_EQ(dxflayer_id(image_, "wAlLs"), 0);
    EXPECT_EQ(image_.entities[0].layer, image_.entities[1].layer);
    EXPECT_EQ(count(DXF_TEXT), 1);
    EXPECT_EQ(count(DXF_CIRCLE), 1);
    EXPECT_EQ(count(DXF_ARC), 1);
    EXPECT_EQ(count(DXF_POINT), 1);
    for (const DXF_LIST& e : image_.entities)
        if (e.kind == DXF_TEXT) {
            EXPECT_EQ(e.text, "ROOF");
            EXPECT_DOUBLE_EQ(e.value1, 2 * k());
            EXPECT_DOUBLE_EQ(e.value2, 90.0);
            EXPECT_DOUBLE_EQ(e.x, -3 * k());
        }
    // With import_ignoretext, and for the preview, no TEXT at all.
    for (int ignore : {1, 0}) {
        image_ = DXF_IMAGE{};
        program_settings().import_ignoretext = ignore;
        ASSERT_EQ(read("MIXED.DXF", ignore ? 0 : 1), 1);
        EXPECT_EQ(count(DXF_TEXT), 0);
        EXPECT_EQ(image_.entities.size(), 5u);
    }
}

TEST(DxfReadText, GroupCodesLineEndsAndSections)
{
    // Hand-written: CR LF line ends, codes 30, 39 and 62 among the groups,
    // a LINE in BLOCKS that is not read, a layer carried over to the next
    // entity, an unknown entity that ends the pending one.
    TempDir dir;
    const std::string text =
        "  0\r\nSECTION\r\n  2\r\nBLOCKS\r\n  0\r\nLINE\r\n 10\r\n1\r\n 20\r\n1\r\n 11\r\n2\r\n 21\r\n2\r\n"
        "  0\r\nENDSEC\r\n  0\r\nSECTION\r\n  2\r\nENTITIES\r\n"
        "  0\r\nline\r\n  8\r\nA\r\n 62\r\n5\r\n 10\r\n12\r\n 20\r\n0\r\n 30\r\n7\r\n 39\r\n1\r\n 11\r\n24\r\n 21\r\n0\r\n"
        "  0\r\nPOINT\r\n 10\r\n12\r\n 20\r\n12\r\n"
        "  0\r\nHATCH\r\n 10\r\n99\r\n 20\r\n99\r\n"
        "  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
    write_file(dir.file("HAND.DXF"), text);
    set_plan_scale(0.125);
    DXF_IMAGE image;
    int warning = 0;
    ASSERT_EQ(read_dxf(dir.file("HAND.DXF"), image, 12.0, 0, 0, warning), 1);
    ASSERT_EQ(image.entities.size(), 2u);
    EXPECT_EQ(image.entities[0].kind, DXF_LINE);
    EXPECT_DOUBLE_EQ(image.entities[0].x, -12.5);
    EXPECT_DOUBLE_EQ(image.entities[0].value1, -25.0);
    EXPECT_EQ(image.entities[1].layer, image.entities[0].layer);  // the layer carried over
    // A missing file: 0 and message 504.
    test::driver().expect_msgbox(IDOK, "readin_dxffile - Couldn't Open File.");
    EXPECT_EQ(read_dxf(dir.file("NONE.DXF"), image, 12.0, 0, 0, warning), 0);
    // A directory is no DXF file either.
    test::driver().expect_msgbox(IDOK, "Couldn't Open File.");
    EXPECT_EQ(read_dxf(dir.path().string(), image, 12.0, 0, 0, warning), 0);
}

TEST(DxfGeometry, ExtentsPlacementAndSnapPoints)
{
    set_plan_scale(0.125);
    DXF_IMAGE image;
    // A line, and an arc of 270 degrees centred at (-100, -100) world,
    // radius 50, from bearing 0 to 270.
    DXF_LIST line;
    line.kind = DXF_LINE;
    line.x = 0;
    line.y = 0;
    line.value1 = 200;
    line.value2 = 0;
    image.entities.push_back(line);
    DXF_LIST arc;
    arc.kind = DXF_ARC;
    arc.x = 500;
    arc.y = 500;
    arc.value1 = 50;
    arc.start_angle = 0;
    arc.end_angle = 270;
    image.entities.push_back(arc);
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ASSERT_EQ(dxf_image_extents(image, x0, y0, x1, y1), 1);
    // Bearing 0 is world -x, 90 world -y, 180 world +x: the arc reaches
    // all three, not bearing 270's +y beyond its end point.
    EXPECT_DOUBLE_EQ(x0, 0);
    EXPECT_DOUBLE_EQ(x1, 550);
    EXPECT_DOUBLE_EQ(y0, 0);
    EXPECT_DOUBLE_EQ(y1, 550);
    // The standard box: the larger side becomes 10000 units.
    DXF_IMAGE fitted = image;
    fit_dxfimage(fitted, 1, 100000);
    ASSERT_EQ(dxf_image_extents(fitted, x0, y0, x1, y1), 1);
    EXPECT_NEAR(x0, 100000, 1e-6);
    EXPECT_NEAR(x1, 110000, 1e-6);
    // Centred in the digitizer area.
    set_world_corner(6000, 4400);
    fit_dxfimage(image, 0, 0);
    ASSERT_EQ(dxf_image_extents(image, x0, y0, x1, y1), 1);
    EXPECT_DOUBLE_EQ(x0, (6000 - 550) / 2.0);
    EXPECT_DOUBLE_EQ(y0, (4400 - 550) / 2.0);
    // Scaling about the origin doubles every coordinate.
    DXF_IMAGE doubled = image;
    scale_dxfimage(doubled, 2.0);
    EXPECT_DOUBLE_EQ(doubled.entities[1].x, 2 * image.entities[1].x);
    EXPECT_DOUBLE_EQ(doubled.entities[1].value1, 100);
    EXPECT_DOUBLE_EQ(doubled.entities[0].value2, 2 * image.entities[0].value2);
}

bool has_ezdxf() { return std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") == 0; }

// Runs a Python script of ezdxf calls that writes its drawings into the
// folder it is given as its first argument.
void write_with_ezdxf(const TempDir& dir, const std::string& script)
{
    write_file(dir.file("write.py"), script);
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + dir.file("write.py") + "' '" + dir.path().string() + "'").c_str()), 0);
}

}  // namespace

// Drawings that give the underlay little or nothing say so: what was left
// out by kind, a binary DXF, an empty file, a file cut off before its end.
TEST(DxfReadNotes, WhatWasLeftOutIsTold)
{
    if (!has_ezdxf())
        GTEST_SKIP() << "python3-ezdxf is not installed";
    TempDir dir;
    write_with_ezdxf(dir, R"PY(
import sys, ezdxf
out = sys.argv[1]
def doc_with(fill, name, fmt='asc'):
    doc = ezdxf.new('R2000')
    fill(doc, doc.modelspace())
    doc.saveas('%s/%s' % (out, name), fmt=fmt)
def blocks(doc, msp):
    b = doc.blocks.new('DOOR')
    b.add_line((0, 0), (1, 0))
    msp.add_blockref('DOOR', (5, 5))
    msp.add_blockref('DOOR', (9, 5))
def curves(doc, msp):
    msp.add_line((0, 0), (5, 0))
    msp.add_ellipse((0, 0), major_axis=(4, 0), ratio=0.5)
    msp.add_spline([(0, 0), (1, 2), (3, 1), (4, 4)])
    msp.add_mtext('Roof notes')
def solid(doc, msp):
    msp.add_3dface([(0, 0, 0), (1, 0, 1), (1, 1, 2)])
doc_with(blocks, 'BLOCKS.DXF')
doc_with(curves, 'CURVES.DXF')
doc_with(solid, 'SOLID.DXF')
doc_with(lambda d, m: None, 'EMPTY.DXF')
doc_with(curves, 'BINARY.DXF', fmt='bin')
)PY");
    write_file(dir.file("ZERO.DXF"), "");
    // The curves' file cut off inside its entities, after the line.
    const std::string whole = read_file(dir.file("CURVES.DXF"));
    const std::size_t ellipse = whole.find("ELLIPSE");
    ASSERT_NE(ellipse, std::string::npos);
    write_file(dir.file("CUT.DXF"), whole.substr(0, ellipse + 40));
    set_plan_scale(0.125);
    struct Case {
        const char* file;
        int entities;
        std::string message;  // empty: nothing to tell
    };
    const std::string left_out = " not drawn, being of kinds the underlay does not show (";
    const std::string nothing = " Nothing in it can be shown: the underlay is empty.";
    const std::string blocks_note = "; block references (INSERT) are not expanded.";
    const Case cases[] = {
        {"BLOCKS.DXF", 0, "WARNING(readin_dxffile): BLOCKS.DXF: 2 entities were" + left_out + "2 INSERT)" + blocks_note + nothing},
        {"CURVES.DXF", 1,
         "WARNING(readin_dxffile): CURVES.DXF: 3 entities were" + left_out + "1 ELLIPSE, 1 MTEXT, 1 SPLINE)."},
        {"SOLID.DXF", 0, "WARNING(readin_dxffile): SOLID.DXF: 1 entity was" + left_out + "1 3DFACE)." + nothing},
        {"EMPTY.DXF", 0, "WARNING(readin_dxffile): EMPTY.DXF:" + nothing},
        {"BINARY.DXF", 0,
         "ERROR(readin_dxffile): BINARY.DXF is a binary DXF file, which is not read. Save the drawing as an ASCII "
         "DXF file and import that."},
        {"ZERO.DXF", 0, "ERROR(readin_dxffile): ZERO.DXF is empty: it holds no drawing."},
        {"CUT.DXF", 1,
         "WARNING(readin_dxffile): CUT.DXF: The file ends before its end marker (EOF): it may have been cut off, "
         "and only what came before the cut was read. 1 entity was" + left_out + "1 ELLIPSE)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        DXF_IMAGE image;
        DXF_READ_NOTES notes;
        int warning = 0;
        ASSERT_EQ(read_dxf(dir.file(c.file), image, 12.0, 0, 0, warning, &notes), 1);
        EXPECT_EQ(static_cast<int>(image.entities.size()), c.entities);
        EXPECT_EQ(notes.entities, c.entities);
        EXPECT_EQ(dxf_read_message(dir.file(c.file), notes), c.message);
    }
    // A whole drawing of lines alone has nothing to tell.
    DXF_IMAGE image;
    DXF_READ_NOTES notes;
    int warning = 0;
    write_file(dir.file("LINES.DXF"), "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n0\n20\n0\n11\n1\n21\n1\n0\nENDSEC\n0\nEOF\n");
    ASSERT_EQ(read_dxf(dir.file("LINES.DXF"), image, 12.0, 0, 0, warning, &notes), 1);
    EXPECT_EQ(dxf_read_message(dir.file("LINES.DXF"), notes), "");
}

// The entities left out are counted as the user drew them: a block
// reference with its attributes is one INSERT, a text of three columns one
// MTEXT (written as one, or as one MTEXT a column), and the viewport of a
// layout onto the drawing is none the user drew.
TEST(DxfReadNotes, LeftOutEntitiesAreCountedAsTheUserDrewThem)
{
    if (!has_ezdxf())
        GTEST_SKIP() << "python3-ezdxf is not installed";
    TempDir dir;
    write_with_ezdxf(dir, R"PY(
import sys, ezdxf
out = sys.argv[1]
for version in ('R2000', 'R2018'):
    doc = ezdxf.new(version)
    msp = doc.modelspace()
    tag = doc.blocks.new('TAG')
    tag.add_line((0, 0), (1, 0))
    for i, name in enumerate(('NAME', 'SIZE', 'NOTE')):
        tag.add_attdef(name, (0, i))
    msp.add_blockref('TAG', (5, 5)).add_auto_attribs({'NAME': 'Ridge', 'SIZE': '12', 'NOTE': 'new'})
    for i in range(3):
        msp.add_mtext_static_columns(['one', 'two', 'three'], width=5, gutter_width=1, height=10)
    msp.add_line((0, 0), (5, 0))
    doc.layout('Layout1').page_setup()
    doc.saveas('%s/%s.DXF' % (out, version))
)PY");
    for (const char* version : {"R2000", "R2018"}) {
        SCOPED_TRACE(version);
        const std::string path = dir.file(std::string(version) + ".DXF");
        // The files hold what the count leaves out.
        const std::string text = read_file(path);
        EXPECT_NE(text.find("\nATTRIB"), std::string::npos);
        EXPECT_NE(text.find("\nVIEWPORT"), std::string::npos);
        DXF_IMAGE image;
        DXF_READ_NOTES notes;
        int warning = 0;
        ASSERT_EQ(read_dxf(path, image, 12.0, 0, 0, warning, &notes), 1);
        EXPECT_EQ(notes.entities, 1);
        EXPECT_EQ(notes.skipped, (std::map<std::string, int>{{"INSERT", 1}, {"MTEXT", 3}}));
        EXPECT_EQ(dxf_read_message(path, notes),
                  std::string("WARNING(readin_dxffile): ") + version +
                      ".DXF: 4 entities were not drawn, being of kinds the underlay does not show (1 INSERT, 3 "
                      "MTEXT); block references (INSERT) are not expanded.");
    }
    // The R2000 file writes each text's later columns as MTEXTs of their own.
    const std::string r2000 = read_file(dir.file("R2000.DXF"));
    int mtexts = 0;
    for (std::size_t at = r2000.find("\nMTEXT"); at != std::string::npos; at = r2000.find("\nMTEXT", at + 1))
        ++mtexts;
    EXPECT_EQ(mtexts, 9);
}
