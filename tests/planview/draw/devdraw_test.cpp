// The device-independent layer on the plotters and DXF: the exact command
// and entity texts, layers and pen files, and the measure-only pass.
#include "planview/draw/devdraw.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "planview/draw/devtext.h"
#include "planview/draw/dlist.h"
#include "planview/draw/screendraw.h"
#include "tests/planview/draw/draw_fixture.h"
#include "tests/support/temp_dir.h"
#include "model/gdiobjects.h"

namespace {

using DeviceDraw = PlotTest;

// The third field is the point's flag, 0 for a plain point.
PNT2D P(double x, double y) { return PNT2D{x, y, 0}; }

// Asks the shell whether a program can be found, so that tests relying on an outside tool can skip
// themselves instead of failing.
bool have(const char* command)
{
    return std::system((std::string("command -v ") + command + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

TEST_F(DeviceDraw, HpglCommands)
{
    // The pass selects the device for as long as the object lives. Its second argument is 0 to
    // write output and 1 to measure only. With take() the test fetches the text written since the
    // last take(), so each expectation covers only the calls just before it.
    OUTPUT_PASS pass(OUTDEV_HPGL, 0);
    // Coordinates are divided by this before they are written: 123.45 becomes 12.3450 and -6.0
    // becomes -0.6000.
    plot_state().hpgl_divisor = 10.0;
    hpgl_moveto(nullptr, 123.45, -6.0);
    hpgl_lineto(nullptr, 2000.0, 100.0);
    EXPECT_EQ(take(), "PU;PA12.3450,-0.6000;\nPD;PA200.0000,10.0000;\n");

    // A dashed line, then a solid one: the line type returns to solid lines
    // and the next command continues its line.
    plot_state().hpgl_divisor = 1.0;
    // The line type is set after the pen-up move and just before the pen goes down. The return to
    // solid carries no line end, which is why the next PU follows LT; directly.
    dev_line(nullptr, P(0, 0), P(4000, 0), 1);
    dev_line(nullptr, P(0, 1000), P(4000, 1000), 0);
    EXPECT_EQ(take(), "PU;PA0.0000,0.0000;\nLT 2;PD;PA4000.0000,0.0000;\nLT;"
                      "PU;PA0.0000,1000.0000;\nPD;PA4000.0000,1000.0000;\n");

    // The sweep is end minus start, brought into one turn: 10 - 350 = -340 becomes 20. Equal
    // angles mean the whole circle, 360. A sweep of half a degree loses its fraction and is
    // written as 0, so it must not be taken for equal angles.
    struct Arc {
        double start, end;
        const char* sweep;
    } arcs[] = {{350, 10, "20"}, {10, 350, "340"}, {90, 90, "360"}, {0, 0.5, "0"}};
    for (const Arc& a : arcs) {
        hpgl_arc(nullptr, P(500, 500), 100, P(400, 500), a.start, a.end);
        EXPECT_EQ(take(), std::string("PU;PA400.0000,500.0000;\nPD;AA500.0000,500.0000,") + a.sweep + ";\n");
    }

    // Label directions: world x grows left and y down, the plotter's the
    // other way; the larger component becomes 100.
    struct Dir {
        // For the last entry the larger component is -40, so both are multiplied by -2.5: -40
        // becomes 100 and 20 becomes -50. The common factor keeps the slope, and its sign turns
        // the axes round.
        double run, rise;
        const char* di;
    } dirs[] = {{-50, 0, "100.0000,0.0000"},  {50, 0, "-100.0000,0.0000"}, {0, 30, "0.0000,-100.0000"},
                {0, -30, "0.0000,100.0000"},   {-40, 20, "100.0000,-50.0000"}};
    for (const Dir& d : dirs) {
        // The text ends with character 3, HPGL's standard label terminator. Without it the plotter
        // would go on taking the following commands as label text.
        hpgl_label(2.5, d.run, d.rise, "AB");
        EXPECT_EQ(take(), std::string("SI2.0000,2.5000;\nDI") + d.di + ";\nLBAB\x03\n");
    }

    // Label text one character at a time, the gaps closed by the width
    // class of the following character.
    hpgl_labelchars("A1.{x");
    // The first character has no gap before it. After it the step depends on the character about
    // to be written: -0.23 before the digit, -0.30 before the point, -0.37 before the brace and
    // -0.10 before the x.
    EXPECT_EQ(take(), "LBA\x03\nCP-0.23,0LB1\x03\nCP-0.30,0LB.\x03\nCP-0.37,0LB{\x03\nCP-0.10,0LBx\x03\n");
    // The plot size sets the relative character size written once at the head of the label, 0.3500
    // for size 3. The characters then follow one by one with the same kind of gaps as above.
    plot_state().plot_size = 3;
    dev_labelstr(nullptr, "I!", 0, 0);
    EXPECT_EQ(take(), "DI1,0;SR0.3500,0.3500;\nLBI\x03\nCP-0.17,0LB!\x03\n");
}

TEST_F(DeviceDraw, HpglSolidLineAfterADashedOneIsDrawnWhole)
{
    if (!have("hp2xx"))
        GTEST_SKIP() << "hp2xx is not installed";
    {
        // The inner block ends the pass before its text is fetched for the file.
        OUTPUT_PASS pass(OUTDEV_HPGL, 0);
        dev_line(nullptr, P(0, 0), P(4000, 0), 1);
        dev_line(nullptr, P(0, 1000), P(4000, 1000), 0);
    }
    TempDir dir;
    // The fetched text holds only the drawing commands, so the start-up and the choice of pen are
    // put in front to make a plot that hp2xx can render.
    write_file(dir.file("PLOT.HPG"), "IN;SP1;\n" + take());
    std::string cmd = "hp2xx -q -m pbm -d 100 -f '" + dir.file("PLOT.PBM") + "' '" + dir.file("PLOT.HPG") +
                      "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::string pbm = read_file(dir.file("PLOT.PBM"));
    int width = 0, height = 0, used = 0;
    // A binary PBM starts with P4, the width and the height, and one white-space character before
    // the pixel data. %n gives the length read so far, so the data begins at used + 1. Eight
    // pixels share a byte and each row is filled up to a whole byte: 13 pixels take (13 + 7) / 8 =
    // 2 bytes.
    ASSERT_EQ(std::sscanf(pbm.c_str(), "P4 %d %d%n", &width, &height, &used), 2);
    std::size_t data = static_cast<std::size_t>(used) + 1, row_bytes = static_cast<std::size_t>((width + 7) / 8);
    // The pixel loop below indexes by this layout without further checks, so a file of another
    // size has to stop the test here.
    ASSERT_EQ(pbm.size(), data + row_bytes * static_cast<std::size_t>(height));
    std::vector<int> ink;  // black pixels per non-empty row
    for (int y = 0; y < height; ++y) {
        int n = 0;
        // The leftmost pixel is the highest bit of its byte: pixel 10 lies in byte 1 at shift 7 -
        // 2 = 5.
        for (int x = 0; x < width; ++x)
            n += (static_cast<unsigned char>(pbm[data + static_cast<std::size_t>(y) * row_bytes + x / 8]) >>
                  (7 - x % 8)) & 1;
        if (n)
            ink.push_back(n);
    }
    // Two inked rows mean that each line came out one row thick, so a row's count is the drawn
    // length of one line.
    ASSERT_EQ(ink.size(), 2u);
    // HPGL y grows upward: the solid line is the first row drawn.
    EXPECT_GE(ink[0], width - 6);
    // The gaps must show in the dashed line: less than three quarters of its row is black, while
    // the solid one may miss at most 6 pixels.
    EXPECT_LT(ink[1], width * 3 / 4);
}

TEST_F(DeviceDraw, DmplCommands)
{
    OUTPUT_PASS pass(OUTDEV_DMPL, 0);
    // DMPL takes whole numbers, and the fraction is cut toward zero: 12.9 gives 12, -12.9 gives
    // -12, and -0.5 gives 0 without a sign.
    dmpldxf_moveto(nullptr, 12.9, -12.9);
    dmpldxf_lineto(nullptr, -0.5, 1000.99);
    EXPECT_EQ(take(), "U 12,-12,\nD 0,1000,\n");
    // Line type 3 is set between the move and the stroke, and type 0 follows at once. Unlike in
    // HPGL, each dashed line therefore leaves the plotter on solid lines.
    dev_line(nullptr, P(10, 20), P(30.7, 40), 1);
    EXPECT_EQ(take(), "U 10,20,\nL3\nD 30,40,\nL0\n");
    // The sweep from 350 to 10 degrees is 20, passing through 0. The next arc starts and ends at
    // the same point and is written as a full 360.
    dmpldxf_arc(nullptr, P(500, 500), 100, P(400, 500), P(600, 500), 350, 10);
    EXPECT_EQ(take(), "U 400,500,\nCA 500,500,20,\n");
    dmpldxf_arc(nullptr, P(500, 500), 100, P(400, 500), P(400, 500), 0, 0);
    EXPECT_EQ(take(), "U 400,500,\nCA 500,500,360,\n");
    // The underscore ends a text in the written command, so one inside the label is replaced by a
    // hyphen: A_B is sent as A-B followed by the closing underscore.
    dev_labelstr(nullptr, "A_B", 0, 0);
    EXPECT_EQ(take(), "S34 A-B_ \n");
    // Sizes 4 to 966 are written. 3 and 967, just outside, must write nothing at all. The
    // direction is cut to whole numbers like the coordinates, 100.8 to 100 and -20.8 to -20.
    struct Rot {
        int size;
        const char* text;
    } rots[] = {{3, ""}, {4, "S(S4,X100,Y-20,)NOTE-1_ \n"}, {966, "S(S966,X100,Y-20,)NOTE-1_ \n"}, {967, ""}};
    for (const Rot& r : rots) {
        dev_rotstr(nullptr, r.size, 100.8, -20.8, "NOTE_1");
        EXPECT_EQ(take(), r.text) << r.size;
    }
}

TEST_F(DeviceDraw, PenFilesFollowTheDrawingKind)
{
    OUTPUT_PASS pass(OUTDEV_DMPL, 0);
    // Pairs each drawing kind with the number of the pen file that its output goes to. Order
    // matters for the last entry: kind 13 has no file of its own and stays on file 4, which kind
    // 12 chose just before.
    struct Case {
        int kind, file;
    } cases[] = {{0, 1}, {1, 3}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 5}, {7, 4}, {8, 4},
                 {9, 4}, {10, 4}, {11, 2}, {12, 4}, {13, 4}};  // above 12: unchanged
    for (const Case& c : cases) {
        // The move that follows uses the kind as its x, so every line in a pen file tells which
        // kind put it there.
        dev_pen(nullptr, c.kind, 0, 0);
        dmpldxf_moveto(nullptr, c.kind, 0);
    }
    // Builds the text each file should hold from the table, in table order. This catches a kind in
    // the wrong file as well as one missing or written twice. Files count from 1, pens_ from 0.
    for (int f = 1; f <= 5; ++f) {
        std::string expected;
        for (const Case& c : cases)
            if (c.file == f)
                expected += "U " + std::to_string(c.kind) + ",0,\n";
        EXPECT_EQ(pens_[static_cast<std::size_t>(f - 1)].str(), expected) << "PEN" << f;
    }
}

TEST_F(DeviceDraw, DxfEntitiesNumbersAndLayers)
{
    PROGRAM_SETTINGS& s = program_settings();
    s.export_precision = 3;
    OUTPUT_PASS pass(OUTDEV_DXF, 0);
    dev_pen(nullptr, DRAW_OUTLINE, 0, 0);
    // Sheet thousandths become inches and both axes turn round. Here x is 11 minus the value and y
    // is 8.5 minus it: 5000 gives 6.000, 500 gives 8.000, and 8500 gives 0.000. The setting above
    // fixes the three decimals.
    dmpldxf_moveto(nullptr, 5000, 500);
    dmpldxf_lineto(nullptr, 1000, 8500);
    EXPECT_EQ(take(), "  0\nLINE\n  8\nOUTLINE\n 10\n6.000\n 20\n8.000\n 11\n10.000\n 21\n0.000\n");

    // A rotated text takes the screen bearing of its direction.
    plot_state().dxf_layer = "NOTE";
    // dev_rotstr takes a direction, not a place, so the text stands where this move left off:
    // 1000, 500 comes out as 10.000, 8.000. The direction 0, -30 points up the screen and is
    // written as 90 degrees.
    dmpldxf_moveto(nullptr, 1000, 500);
    dev_rotstr(nullptr, 85, 0, -30, "UP");
    EXPECT_EQ(take(), "  0\nTEXT\n  8\nNOTE\n 40\n0.500\n 50\n90.000\n  1\nUP\n 10\n10.000\n 20\n8.000\n");

    // "1101": the plane layer (kind 2) is off; kinds 0, 1 and 3 are written.
    exportlayers_from_text("1101", s.export_layers);
    for (int kind : {0, 1, 2, 3}) {
        // Emptied for each kind, so that the last call seen below belongs to this kind's line.
        feed_.calls.clear();
        dev_pen(nullptr, kind, 0, 0);
        dev_line(nullptr, P(1000, 1000), P(2000, 1000), 0);
        std::string text = take();
        if (kind == 2) {
            EXPECT_EQ(text, "");
            // With its layer off, the line still moves the preview's position but draws nothing
            // there, so the preview shows what the file will hold.
            EXPECT_EQ(feed_.calls, (std::vector<std::string>{"pos 1000,1000"}));
        } else {
            EXPECT_NE(text.find("  8\n" + dxf_layername(kind) + "\n"), std::string::npos) << kind;
            EXPECT_EQ(feed_.calls.back(), "line 2000,1000") << kind;
        }
        dev_line(nullptr, P(1000, 1000), P(2000, 1000), 1);
        // The dotted line type must appear for the kinds that are on. For kind 2 nothing is
        // written, so it cannot appear either.
        EXPECT_EQ(take().find("DOTTEDLINE") != std::string::npos, kind != 2) << kind;
    }
    // A name shared by two kinds: the earlier kind of the order decides.
    s.dxf_layernames[2] = "OUTLINE";  // plane layer renamed like the outline
    plot_state().dxf_layer = "outline";
    // Names are compared without regard to case. "outline" now fits both kind 0, which is on, and
    // kind 2, which is off, and the answer is that of kind 0.
    EXPECT_EQ(dxf_layerison(), 1);
    plot_state().dxf_layer = "NO SUCH LAYER";
    EXPECT_EQ(dxf_layerison(), 0);
    plot_state().batch = 1;
    // In a batch the same unknown layer counts as on, while the line above has just found it off.
    EXPECT_EQ(dxf_layerison(), 1);
}

TEST_F(DeviceDraw, DxfPassReadsBackWithTheSettingsLayerNames)
{
    if (std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-ezdxf is not installed";
    PROGRAM_SETTINGS& s = program_settings();
    // Every name gets a prefix that no default has, so the names read back can only have come from
    // the settings.
    for (std::size_t i = 0; i < s.dxf_layernames.size(); ++i)
        s.dxf_layernames[i] = std::string("L_") + DXF_LAYER_DEFAULTS[i];
    // World units are multiplied by this to give sheet thousandths: 2000 * 2 / 1000 = 4 inches for
    // the lines, and the radius 500 gives 1 inch.
    plot_state().sheetfactor = 2.0;
    PNT2D c = P(2000, 2000), start, end;
    // Places both ends on the circle of radius 500 about c, so the arc's radius and angles follow
    // from the points alone. The bearings lie on either side of 0 to make the arc run across it.
    pnt_at_bearing(start, c, 500, 350);
    pnt_at_bearing(end, c, 500, 10);
    {
        OUTPUT_PASS pass(OUTDEV_DXF, 0);
        dev_pen(nullptr, DRAW_OUTLINE, 0, 0);
        dev_line(nullptr, P(1000, 1000), P(3000, 1000), 0);
        dev_pen(nullptr, DRAW_DETAIL, 4, 0);
        dev_line(nullptr, P(1000, 1200), P(3000, 1200), 1);
        dev_pen(nullptr, DRAW_PLANE, 0, 6);
        dev_arc(nullptr, start, c, end);
        dev_arc(nullptr, start, c, start);
        dev_pen(nullptr, DRAW_NOTE, 0, 0);
        dmpldxf_moveto(nullptr, 4000, 4000);
        dev_labelstr(nullptr, "NORTH WING", 4000, 4000);
        dev_pen(nullptr, DRAW_ARROW, 0, 0);
        // The arrow's four points come back as one polyline with five vertices.
        dev_poly4(nullptr, P(3000, 3000), P(3100, 2950), P(3100, 3050), P(3500, 3000));
    }
    TempDir dir;
    // The pass writes bare entities. A reader needs them inside an ENTITIES section with an
    // end-of-file mark, so these are added round the text.
    write_file(dir.file("PLOT.DXF"), "  0\nSECTION\n  2\nENTITIES\n" + take() + "  0\nENDSEC\n  0\nEOF\n");
    // The script prints one line per entity in drawing order, giving its type, its layer and the
    // measures that matter for that type. Rounding to three decimals keeps floating-point noise
    // out of the comparison.
    write_file(dir.file("read.py"),
               "import sys, ezdxf\n"
               "doc = ezdxf.readfile(sys.argv[1])\n"
               "for e in doc.modelspace():\n"
               "    t = e.dxftype()\n"
               "    out = [t, e.dxf.layer]\n"
               "    if t == 'LINE': out += [e.dxf.linetype, round(e.dxf.start.distance(e.dxf.end), 3)]\n"
               "    if t == 'ARC': out += [round(e.dxf.start_angle, 3), round(e.dxf.end_angle, 3), round(e.dxf.radius, 3)]\n"
               "    if t == 'CIRCLE': out += [round(e.dxf.radius, 3)]\n"
               "    if t == 'TEXT': out += [e.dxf.text]\n"
               "    if t == 'POLYLINE': out += [len(list(e.vertices))]\n"
               "    print(' '.join(str(v) for v in out))\n");
    std::string cmd = "/usr/bin/python3 '" + dir.file("read.py") + "' '" + dir.file("PLOT.DXF") + "' > '" +
                      dir.file("OUT.TXT") + "' 2>&1";
    // Errors go to the same file as the output, so a failed run shows the script's own message
    // here.
    ASSERT_EQ(std::system(cmd.c_str()), 0) << read_file(dir.file("OUT.TXT"));
    EXPECT_EQ(read_file(dir.file("OUT.TXT")),
              "LINE L_OUTLINE BYLAYER 4.0\n"       // 2000 world units at sheet factor 2: 4 in
              "LINE L_DETAIL DOTTEDLINE 4.0\n"
              "ARC L_PLANE 350.0 10.0 1.0\n"       // from 350 through 0 to 10 degrees
              "CIRCLE L_PLANE 1.0\n"               // start and end bearing the same
              "TEXT L_NOTE NORTH WING\n"
              "POLYLINE L_ARROW 5\n");
}

TEST_F(DeviceDraw, ModelSpaceDrawsTrueSize)
{
    // At the drawing's own scale a world unit (0.01 in) is 10 sheet
    // thousandths; model space turns DXF inches into real inches.
    program_settings().plot_space = 1;
    plot_state().sheetfactor = 10.0;
    plot_state().sheet_width = 36.0;
    plot_state().sheet_height = 24.0;
    // Forty feet must come out as 40 * 12 = 480 inches.
    double eave = 40 * world_units_per_foot();
    OUTPUT_PASS pass(OUTDEV_DXF, 0);
    dev_pen(nullptr, DRAW_OUTLINE, 0, 0);
    dev_line(nullptr, P(1000, 1000), P(1000 + eave, 1000), 0);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // A result of 4 means that all four coordinates were read and the text between them matched,
    // so the entity is a line on the outline layer.
    ASSERT_EQ(std::sscanf(take().c_str(), "  0\nLINE\n  8\nOUTLINE\n 10\n%lf\n 20\n%lf\n 11\n%lf\n 21\n%lf\n", &x1, &y1,
                          &x2, &y2),
              4);
    // The start minus the end, not the other way round: world x grows to the left and DXF x to the
    // right, so the larger world x has the smaller DXF x.
    EXPECT_NEAR(x1 - x2, 480.0, 1e-6);
    EXPECT_NEAR(y1, y2, 1e-9);
    // The label height stays 12 in model space; its place is scaled.
    dev_labelstr(nullptr, "A", 1000, 1000);
    EXPECT_NE(take().find(" 40\n12.000000\n"), std::string::npos);
}

TEST_F(DeviceDraw, FullCircleOnEveryDevice)
{
    // The arc starts and ends at the same point, 500 to the side of the centre, which each device
    // has to read as the whole circle and not as an empty arc.
    PNT2D c = P(3000, 3000), a = P(2500, 3000);
    struct Case {
        int device;
        const char* expected;  // in the output
    } cases[] = {
        {OUTDEV_HPGL, "PD;AA3000.0000,3000.0000,360;\n"},
        {OUTDEV_DMPL, "CA 3000,3000,360,\n"},
        {OUTDEV_DXF, "  0\nCIRCLE\n"},
    };
    for (const Case& c2 : cases) {
        feed_.calls.clear();
        {
            OUTPUT_PASS pass(c2.device, 0);
            dev_pen(nullptr, DRAW_PLANE, 0, 0);
            dev_arc(dc_, a, c, a);
        }
        // The DMPL output for the plane kind goes to the second pen file, not to the main stream,
        // so both are searched. The pen file is then emptied for the next device.
        std::string text = take() + pens_[1].str();
        pens_[1].str("");
        EXPECT_NE(text.find(c2.expected), std::string::npos) << c2.device << ": " << text;
        ASSERT_FALSE(feed_.calls.empty());
        // Whatever the device, the preview gets the same arc, with equal angles standing for the
        // full circle.
        EXPECT_EQ(feed_.calls.back(), "arc 3000,3000 r500 0..0") << c2.device;
    }
    // On the screen: the whole circle about the centre's pixel.
    fill(0xFFFFFFu);
    set_worldwindow(6000, 4500, 0, 0);
    SelectObject(dc_, GetStockObject(BLACK_PEN));
    // The centre lies at pixel 200, 150 and the start 40 pixels to its left, so the circle should
    // touch 110 above, 190 below and 240 on the right.
    dev_arc(dc_, P(wx(160), wy(150)), P(wx(200), wy(150)), P(wx(160), wy(150)));
    int top = 0, bottom = 0, right = 0;
    // Looks at three neighbouring pixels at each extreme, and at two rows or columns below and to
    // the right, where rounding may put the edge one pixel further in. The left side is the start
    // point and would be inked by a mere stub, so it proves nothing.
    for (int d = -1; d <= 1; ++d) {
        top += at(200 + d, 110) != 0xFFFFFFu;
        bottom += at(200 + d, 189) != 0xFFFFFFu || at(200 + d, 190) != 0xFFFFFFu;
        right += at(239, 150 + d) != 0xFFFFFFu || at(240, 150 + d) != 0xFFFFFFu;
    }
    EXPECT_GT(top, 0);
    EXPECT_GT(bottom, 0);
    EXPECT_GT(right, 0);
}

namespace {

// One pass of a little drawing: outline, dashed detail, arc, label text and
// arrow, as the plot job draws them on each device.
void drawing_pass(HDC hdc)
{
    // The device is the one selected by the surrounding OUTPUT_PASS, which must therefore be open
    // before this function is called.
    int device = outdev_kind();
    dev_pen(hdc, DRAW_OUTLINE, 0, 0);
    dev_line(hdc, P(1000, 1000), P(5000, 1000), 0);
    dev_line(hdc, P(5000, 1000), P(5000, 4000), 0);
    dev_pen(hdc, DRAW_DETAIL, 4, 0);
    dev_line(hdc, P(1000, 1000), P(5000, 4000), 1);
    dev_pen(hdc, DRAW_PLANE, 0, 6);
    dev_arc(hdc, P(2000, 3000), P(3000, 3000), P(3000, 2000));
    dev_pen(hdc, DRAW_NOTE, 0, 0);
    // On the plotters and in DXF the label is preceded by a move to its place. The printer gets no
    // such move, only the coordinates passed with the text.
    if (device == OUTDEV_HPGL)
        hpgl_moveto(hdc, 6000, 6000);
    else if (device == OUTDEV_DMPL || device == OUTDEV_DXF)
        dmpldxf_moveto(hdc, 6000, 6000);
    if (device == OUTDEV_PRINTER)
        printplot_plistr(hdc, "LIST", 6000, 6000, 0);
    else
        dev_labelstr(hdc, "LABEL", 6000, 6000);
    dev_pen(hdc, DRAW_ARROW, 0, 0);
    // DXF takes the arrow as one four-point figure, while the other devices get two strokes that
    // meet at its tip.
    if (device == OUTDEV_DXF) {
        dev_poly4(hdc, P(7000, 7000), P(7100, 6950), P(7100, 7050), P(7500, 7000));
    } else {
        dev_line(hdc, P(7100, 6950), P(7000, 7000), 0);
        dev_line(hdc, P(7500, 7000), P(7000, 7000), 0);
    }
    draw_label(hdc, "12'", P(1000, 1000), P(5000, 1000), 0, 1);
}

// Leaves out the moves, so two passes are compared by what they draw and not by how they got
// there.
std::vector<std::string> drawn(const std::vector<std::string>& calls)
{
    std::vector<std::string> out;
    for (const std::string& c : calls)
        if (c.rfind("pos ", 0) != 0)
            out.push_back(c);
    return out;
}

}  // namespace

TEST_F(DeviceDraw, MeasureOnlyPassFeedsThePreviewAndWritesNothing)
{
    PLOT_STATE& s = plot_state();
    set_device_range(3300, 2550);
    // The printer pass draws with pens from these two tables, so they are filled before the first
    // pass and deleted only after the last one.
    for (int i = 0; i < COLOR_COUNT; ++i) {
        s.printer_pens[static_cast<std::size_t>(i)] = CreatePen(PS_SOLID, 2, colorindex_torgb(i));
        s.printer_boldpens[static_cast<std::size_t>(i)] = CreatePen(PS_SOLID, 3, colorindex_torgb(i));
    }
    feed_.offset_x = 100;  // a preview block moved by the user
    for (int device : {OUTDEV_HPGL, OUTDEV_DMPL, OUTDEV_DXF, OUTDEV_PRINTER}) {
        // Both passes fill these arrays, indexed by the measure flag: entry 0 is the writing pass
        // and entry 1 the measure-only one.
        std::array<std::vector<std::string>, 2> calls;
        std::array<std::string, 2> written;
        std::array<UINT, 2> records{};
        for (int measure : {0, 1}) {
            feed_.calls.clear();
            // Forgets the label places of the pass before, so both passes place their labels from
            // the same state.
            free_labelpoints();
            // A metafile stands in for the printer: every GDI call made on it becomes a record, so
            // printer output can be counted like the text of the other devices.
            s.printer_dc = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
            {
                OUTPUT_PASS pass(device, measure);
                // The stream is set for the measure-only pass too, so its empty result shows that
                // nothing was written and not that there was nowhere to write.
                s.out = &out_;
                drawing_pass(dc_);
            }
            // Closing ends the metafile's device context and gives the picture. The old handle is
            // no longer valid, so it is taken out of the state at once.
            HENHMETAFILE picture = CloseEnhMetaFile(s.printer_dc);
            s.printer_dc = nullptr;
            ENHMETAHEADER header{};
            GetEnhMetaFileHeader(picture, sizeof header, &header);
            records[static_cast<std::size_t>(measure)] = header.nRecords;
            DeleteEnhMetaFile(picture);
            std::string text = take();
            // The pen files are added to the main text, or DMPL output sent to them would be
            // missed. They are emptied so that the next pass starts clean.
            for (auto& pen : pens_) {
                text += pen.str();
                pen.str("");
            }
            written[static_cast<std::size_t>(measure)] = text;
            calls[static_cast<std::size_t>(measure)] = drawn(feed_.calls);
        }
        EXPECT_EQ(written[1], "") << device;
        // The printer is left out because it writes no text. Its output is checked through the
        // metafile's records below.
        if (device != OUTDEV_PRINTER) {
            EXPECT_NE(written[0], "") << device;
        }
        EXPECT_EQ(calls[1], calls[0]) << device;
        // Keeps the comparison above from passing on two empty lists.
        EXPECT_GE(calls[0].size(), 6u) << device;
        if (device == OUTDEV_PRINTER) {
            EXPECT_EQ(records[1], 2u);  // header and end only
            EXPECT_GT(records[0], 10u);
        }
    }
    for (int i = 0; i < COLOR_COUNT; ++i) {
        DeleteObject(s.printer_pens[static_cast<std::size_t>(i)]);
        DeleteObject(s.printer_boldpens[static_cast<std::size_t>(i)]);
    }
}

namespace {

using DeviceLines = DrawTest;

// What drawing lines left: the pixels, the display list's records and
// steps (each field, bit for bit) and the current position.
struct LinesDrawn {
    std::vector<std::uint32_t> pixels;
    std::string records;
    POINT at{};
};

// Hexadecimal floating-point text is exact, so values that differ in the last bit give different
// strings, and -0.0 stays apart from 0.0. A decimal form with few digits would hide both.
std::string bits(double v)
{
    char text[40];
    std::snprintf(text, sizeof text, "%a", v);
    return text;
}

// The pen is printed as its handle value, so two texts can be compared only when both drawings
// used the very same pen object.
std::string list_text()
{
    std::string out;
    for (const DLIST_NODE& n : dlist_nodes())
        out += std::to_string(n.kind) + " " + std::to_string(reinterpret_cast<std::uintptr_t>(n.pen)) + " " +
               std::to_string(n.style) + " " + bits(n.p.x) + "," + bits(n.p.y) + "/" + std::to_string(n.p.flag) +
               " " + bits(n.q.x) + "," + bits(n.q.y) + "/" + std::to_string(n.q.flag) + "\n";
    for (const DLIST_STEP& s : dlist_steps())
        out += "step " + std::to_string(s.kind) + " " + std::to_string(s.node) + " " + std::to_string(s.lines) +
               " " + std::to_string(s.hash) + " " + bits(s.xmin) + " " + bits(s.ymin) + " " + bits(s.xmax) + " " +
               bits(s.ymax) + "\n";
    return out;
}

// What the lines drawn on `dc` left, the recording ended.
LinesDrawn lines_drawn(HDC dc, std::vector<std::uint32_t> pixels)
{
    // The recording is ended before the list is read, and before anything else on the device
    // context could add to it.
    dlist_record(0);
    LinesDrawn d;
    d.pixels = std::move(pixels);
    d.records = list_text();
    GetCurrentPositionEx(dc, &d.at);
    return d;
}

// Lines every way their ends can come: an outline (each line starting
// where the one before ends), lines apart, points flagged, more lines than
// one run holds and than one flush takes, ends far beyond the view, huge,
// infinite and not numbers.
std::vector<std::pair<PNT2D, PNT2D>> test_lines()
{
    std::vector<std::pair<PNT2D, PNT2D>> lines;
    std::vector<PNT2D> ring;
    // Twenty points, a tenth of pi or 18 degrees apart, on an ellipse round the middle of a 6000
    // by 4500 view. Points 3, 10 and 17 carry the flag.
    for (int i = 0; i < 20; ++i) {
        const double a = i * 0.31415926535;
        ring.push_back(PNT2D{3000 + 1800 * std::cos(a), 2250 + 1500 * std::sin(a), i % 7 == 3 ? 1 : 0});
    }
    // The remainder brings the last line back to the first point, so the outline closes.
    for (std::size_t i = 0; i < ring.size(); ++i)
        lines.push_back({ring[i], ring[(i + 1) % ring.size()]});
    std::uint64_t seed = 12345;
    auto next = [&] {
        // A fixed seed gives the same lines on every run. The unsigned product wraps by rule, the
        // shift leaves 53 bits, and dividing by 2 to the 53rd gives a value from 0 up to but not
        // including 1.
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(seed >> 11) / 9007199254740992.0;
    };
    for (int i = 0; i < 170; ++i) {
        const PNT2D p{-3000 + 12000 * next(), -3000 + 10500 * next(), 0};
        // Every third line goes on from the one before.
        const PNT2D q = i % 3 == 0 ? PNT2D{-3000 + 12000 * next(), -3000 + 10500 * next(), 0} : p;
        // By i % 3: 0 is a line between two random points, 1 goes on from the end of the line
        // before to a new point, and 2 is a short line of 40 by -700 standing apart. The ring is
        // already in the list, so back() has a line to return.
        lines.push_back({i % 3 == 1 ? lines.back().second : p, i % 3 == 2 ? PNT2D{p.x + 40, p.y - 700, 0} : q});
    }
    const double far = 1e12, inf = HUGE_VAL, nan = std::nan("");
    // Also here are a line of no length between zeros of opposite sign, the view's full diagonal,
    // and a flagged line of no length at the view's corner.
    for (const auto& [p, q] : std::vector<std::pair<PNT2D, PNT2D>>{
             {{-far, 2000, 0}, {far, 2500, 0}},
             {{3000, -far, 0}, {3100, far, 0}},
             {{1e300, 1e300, 0}, {-1e300, -1e300, 0}},
             {{3000, 2000, 0}, {inf, 2000, 0}},
             {{nan, 2000, 0}, {3000, 2000, 0}},
             {{-0.0, 0.0, 0}, {0.0, -0.0, 0}},
             {{0.0, 0.0, 0}, {6000, 4500, 0}},
             {{6000, 4500, 1}, {6000, 4500, 1}}})
        lines.push_back({p, q});
    return lines;
}

// Lines [first, last) of `lines`, drawn together or each by dev_line.
void draw_lines(HDC dc, const std::vector<std::pair<PNT2D, PNT2D>>& lines, std::size_t first, std::size_t last,
                bool together)
{
    // `last` is not drawn. The batch ends with this function, so what the caller reads afterwards
    // includes the lines it still held.
    if (!together) {
        for (std::size_t i = first; i < last; ++i)
            dev_line(dc, lines[i].first, lines[i].second, 0);
        return;
    }
    DEV_LINES batch(dc);
    for (std::size_t i = first; i < last; ++i)
        batch.line(lines[i].first, lines[i].second);
}

}  // namespace

// Lines drawn together on the screen draw the pixels, records and current
// position of drawing each alone, under every view, pen and raster
// operation, after kept records given or not.
TEST_F(DeviceLines, LinesDrawnTogetherAreThoseDrawnOneByOne)
{
    // The windows push the conversion to pixels to its limits: origins a billion units off, a view
    // only 0.002 units wide, and one so large that the ordinary lines shrink into a single corner.
    struct View {
        const char* name;
        WORLD_WINDOW world;
    } views[] = {
        {"plan", {6000, 4500, 0, 0}},
        {"far away", {1e9 + 6000, 1e9 + 4500, 1e9, 1e9}},
        {"far the other way", {-1e9 + 6000, 4500, -1e9, 0}},
        {"close up", {3000.002, 2250.0015, 3000, 2250}},
        {"huge", {6e15, 4.5e15, 0, 0}},
    };
    // Each pen shows a different slip. With the inverting operation a pixel drawn twice changes
    // back, so a shared corner must be touched equally often both ways. Dashes show where a stroke
    // starts anew. The null pen writes no pixel, yet its records must agree.
    struct Pen {
        const char* name;
        int style, width, rop;
    } pens[] = {
        {"thin", PS_SOLID, 1, R2_COPYPEN},
        {"wide", PS_SOLID, 3, R2_COPYPEN},
        {"dashed", PS_DASH, 1, R2_COPYPEN},
        {"inverting", PS_SOLID, 1, R2_NOTXORPEN},
        {"none", PS_NULL, 1, R2_COPYPEN},
    };
    const std::vector<std::pair<PNT2D, PNT2D>> lines = test_lines();
    for (const View& view : views)
        for (const Pen& pen_kind : pens)
            for (const bool after_kept : {false, true}) {
                // One pen serves both drawings, as its handle is part of the compared records.
                HPEN pen = CreatePen(pen_kind.style, pen_kind.width, RGB(200, 30, 60));
                auto draw = [&](bool together) {
                    dlist_free();
                    set_worldwindow(view.world.xmax, view.world.ymax, view.world.xmin, view.world.ymin);
                    HGDIOBJ old_pen = SelectObject(dc_, pen);
                    const int old_rop = SetROP2(dc_, pen_kind.rop);
                    if (after_kept) {
                        // Records of the recording before given first: the
                        // lines go on from a run lying in its room.
                        dlist_record(1);
                        for (std::size_t i = 0; i < 10; ++i)
                            dev_line(dc_, lines[i].first, lines[i].second, 0);
                        // The copy is taken before the next call starts a new recording, and then
                        // given to that one as its first records.
                        const DLIST_SEGMENT kept = dlist_copy_segment(0, dlist_nodes().size());
                        dlist_record(1);
                        dlist_append_segment(kept);
                    } else {
                        dlist_record(1);
                    }
                    // Clears what the kept lines painted, so the pixels compared are those of the
                    // lines under test. The position set next gives both ways the same known
                    // start.
                    fill(0xFFFFFFu);
                    MoveToEx(dc_, 7, 9, nullptr);
                    if (after_kept)
                        dev_line(dc_, lines[0].first, lines[0].second, 0);
                    draw_lines(dc_, lines, 0, lines.size(), together);
                    const LinesDrawn d = lines_drawn(dc_, pixels());
                    // The old operation and pen go back before the function returns, since the pen
                    // is deleted later and must not be selected in a device context then.
                    SetROP2(dc_, old_rop);
                    SelectObject(dc_, old_pen);
                    return d;
                };
                const LinesDrawn alone = draw(false), together = draw(true);
                // Names the combination in every failure message. There are 5 views, 5 pens and 2
                // starts, so 50 in all.
                const std::string what =
                    std::string(view.name) + ", " + pen_kind.name + (after_kept ? ", after kept records" : "");
                EXPECT_TRUE(together.pixels == alone.pixels) << what;
                EXPECT_EQ(together.records, alone.records) << what;
                EXPECT_EQ(together.at.x, alone.at.x) << what;
                EXPECT_EQ(together.at.y, alone.at.y) << what;
                dlist_free();
                DeleteObject(pen);
            }
    set_worldwindow(6000, 4500, 0, 0);
}

// Lines drawn together while other lines are drawn together draw each at
// once: the same pixels and records in the same order.
TEST_F(DeviceLines, LinesDrawnTogetherInsideOthersAreDrawnAtOnce)
{
    const std::vector<std::pair<PNT2D, PNT2D>> lines = test_lines();
    auto draw = [&](bool nested) {
        dlist_free();
        dlist_record(1);
        fill(0xFFFFFFu);
        SelectObject(dc_, line_pen(CI_BLACK));
        {
            DEV_LINES outer(dc_);
            outer.line(lines[0].first, lines[0].second);
            // Sends out the first line before the inner ones are drawn, which keeps the order of
            // the records the same in both runs.
            outer.flush();
            draw_lines(dc_, lines, 1, 40, nested);
            // The outer batch must still work after an inner one has come and gone. The inner
            // lines are 1 to 39, so this one continues the sequence.
            outer.line(lines[40].first, lines[40].second);
        }
        // Comes after the block, so the outer batch has handed over its last line while the list
        // was still recording.
        dlist_record(0);
        return std::make_pair(pixels(), list_text());
    };
    EXPECT_TRUE(draw(true) == draw(false));
    dlist_free();
}

// On the plot devices lines drawn together are each drawn at once, as
// dev_line draws them: the same commands, entities and preview.
TEST_F(DeviceDraw, LinesDrawnTogetherOnThePlotDevicesAreDevLines)
{
    const std::vector<std::pair<PNT2D, PNT2D>> lines = test_lines();
    for (const int device : {OUTDEV_HPGL, OUTDEV_DMPL, OUTDEV_DXF, OUTDEV_PRINTER}) {
        auto draw = [&](bool together) {
            feed_.calls.clear();
            for (auto& pen_file : pens_)
                pen_file.str("");
            {
                OUTPUT_PASS pass(device, 0);
                dev_pen(dc_, DRAW_OUTLINE, 0, 0);
                // The first 60 lines are the 20 of the ring and 40 of the random ones. The huge,
                // infinite and not-a-number ends are not among them.
                draw_lines(dc_, lines, 0, 60, together);
            }
            std::string out = take();
            // The bar sets the files apart, so a command that lands in the wrong pen file changes
            // the result even when the joined text would be the same.
            for (auto& pen_file : pens_)
                out += "|" + pen_file.str();
            for (const std::string& call : feed_.calls)
                out += call + "\n";
            return out;
        };
        const std::string alone = draw(false);
        EXPECT_FALSE(alone.empty()) << device;
        EXPECT_EQ(draw(true), alone) << device;
    }
}

// A line drawn alone while unpainted is on and the list records writes no
// pixel, solid or dotted, and leaves the records and current position of
// drawing it.
TEST_F(DeviceLines, ALineUnpaintedIsRecordedOnly)
{
    const std::vector<std::pair<PNT2D, PNT2D>> lines = test_lines();
    // The styles include the solid 0 and the dotted 1, and each is drawn once painted and once not
    // under otherwise equal conditions.
    for (int style : {0, 1, -1, 2}) {
        auto draw = [&](bool unpainted) {
            dlist_free();
            dlist_record(1);
            fill(0x123456u);  // not the background's colour either
            SelectObject(dc_, line_pen(CI_BLACK));
            MoveToEx(dc_, 7, 9, nullptr);
            {
                // Made with false, the scope leaves painting on, so both runs take the same path
                // through the test.
                DEV_LINES_UNPAINTED scope(unpainted);
                for (std::size_t i = 0; i < 12; ++i)
                    dev_line(dc_, lines[i].first, lines[i].second, style);
            }
            return lines_drawn(dc_, pixels());
        };
        const LinesDrawn painted = draw(false), unpainted = draw(true);
        const std::vector<std::uint32_t> blank(painted.pixels.size(), 0x123456u);
        // Makes sure that the lines are visible when painted. Without this the blank result below
        // would prove nothing.
        EXPECT_FALSE(painted.pixels == blank) << style;
        EXPECT_TRUE(unpainted.pixels == blank) << style;
        EXPECT_EQ(unpainted.records, painted.records) << style;
        EXPECT_EQ(unpainted.at.x, painted.at.x) << style;
        EXPECT_EQ(unpainted.at.y, painted.at.y) << style;
    }
    dlist_free();
}

// Lines drawn together while unpainted is on write no pixel while the list
// records (the records and position those of drawing them), and their
// pixels when it does not; ended, they write their pixels again.
TEST_F(DeviceLines, LinesUnpaintedAreRecordedOnly)
{
    const std::vector<std::pair<PNT2D, PNT2D>> lines = test_lines();
    // The two switches are independent: unpainted takes effect only while the list records, so the
    // callers below try it with the recording on and off.
    auto draw = [&](bool unpainted, bool recording) {
        dlist_free();
        dlist_record(recording ? 1 : 0);
        fill(0xFFFFFFu);
        SelectObject(dc_, line_pen(CI_BLACK));
        {
            DEV_LINES_UNPAINTED scope(unpainted);
            draw_lines(dc_, lines, 0, lines.size(), true);
        }
        return lines_drawn(dc_, pixels());
    };
    const LinesDrawn painted = draw(false, true), unpainted = draw(true, true);
    const std::vector<std::uint32_t> blank(painted.pixels.size(), 0xFFFFFFu);
    EXPECT_FALSE(painted.pixels == blank);
    EXPECT_TRUE(unpainted.pixels == blank);
    EXPECT_EQ(unpainted.records, painted.records);
    // Guards the comparison above, which two empty lists would also pass.
    EXPECT_FALSE(painted.records.empty());
    EXPECT_EQ(unpainted.at.x, painted.at.x);
    EXPECT_EQ(unpainted.at.y, painted.at.y);
    // With no recording there would be nothing left of the lines, so they are painted although
    // unpainted is on.
    EXPECT_TRUE(draw(true, false).pixels == painted.pixels);
    {
        DEV_LINES_UNPAINTED scope(true);
        // Ends the effect while the object still lives, so the drawing on the next line has to
        // paint before the scope's own end.
        scope.end();
        EXPECT_TRUE(draw(false, true).pixels == painted.pixels);
    }
    dlist_free();
}
