/*
 * Checks the plot and export output by drawing small figures and reading the results back, partly
 * with ezdxf and hp2xx as independent readers. A test sets the sheet size and scale, creates an
 * OUTPUT_PASS for the device, opens the files, sets up the plotter, draws and closes; the files
 * are read only after that. Sheet, scale and pen streams live in the global plot state, which the
 * fixture resets. The printer test at the end needs none of this and checks a calculation alone.
 */
#include <fstream>
#include <algorithm>
#include <sstream>

#include "planview/draw/devdraw.h"
#include "model/header.h"
#include "model/recfile.h"
#include "output/plot/plotout.h"
#include "platform/winspool.h"
#include "tests/output/plot/plot_fixture.h"

namespace {

// Binary mode matters because the plot image read this way is not text. A missing file gives an
// empty string.
std::string slurp(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Reads a DXF with ezdxf: "fixes errors" from its audit, then a line per
// layer (name colour linetype) and per entity (type layer linetype).
constexpr const char* kEzdxf = R"PY(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
a = doc.audit()
print("audit", len(a.fixes), len(a.errors))
for l in doc.layers:
    if l.dxf.name not in ("0", "Defpoints"):
        print("layer", l.dxf.name, l.dxf.color, l.dxf.linetype)
for e in doc.modelspace():
    print("entity", e.dxftype(), e.dxf.layer, e.dxf.get("linetype", "-"))
)PY";

}  // namespace

// Wraps the steps that several tests share: a complete DXF export, a run of the ezdxf script, and
// reading one of the five pen files by its number.
class PlotOutTest : public PlotFilesTest {
protected:
    // A DXF export pass on a sheet of the size: an outline line, a dashed
    // panel line and a low-area arc.
    std::string export_dxf(int size)
    {
        set_plot_size(size);
        OUTPUT_PASS pass(OUTDEV_DXF, 0);
        // An EXPECT is used because the fatal ASSERT macros only work in functions that return
        // nothing, and this one returns a path.
        EXPECT_EQ(opfiles(), 1);
        plot_setarea();
        dev_pen(nullptr, DRAW_OUTLINE, 0, 0);
        dev_line(nullptr, {1000, 1000}, {5000, 1000}, 0);
        dev_pen(nullptr, DRAW_PANEL, 0, 0);
        // The last argument makes the line dashed, which the reader reports as line type
        // DOTTEDLINE.
        dev_line(nullptr, {1000, 2000}, {5000, 2000}, 1);
        dev_pen(nullptr, DRAW_LOWAREA, 0, 0);
        // This arc appears in the file only while the LOWAREA layer is exported, so the second
        // case expects two entities instead of three.
        dev_arc(nullptr, {3000, 4000}, {2000, 4000}, {1000, 4000});
        dxf_closefile();
        return dxf_tempfile_path();
    }
    std::string ezdxf(const std::string& path)
    {
        std::string script = program_file("read.py");
        std::ofstream(script) << kEzdxf;
        // Error output is merged into the result, so a script that fails shows its message in the
        // failed comparison.
        return run("/usr/bin/python3 " + script + " " + path + " 2>&1");
    }
    std::string pen(int n) const { return slurp(penfile_path(n)); }
};

TEST_F(PlotOutTest, DxfExportReadsCleanWithItsLayersAndLineTypes)
{
    struct Case {
        bool lowarea;
        bool monochrome;
        const char* expected;
    };
    const Case cases[] = {
        {true, false,
         "audit 0 0\nlayer OUTLINE 94 CONTINUOUS\nlayer LOWAREA 5 CONTINUOUS\nlayer PLANE 3 CONTINUOUS\n"
         "layer PLANELABEL 5 CONTINUOUS\nlayer PANEL 3 CONTINUOUS\nlayer PANELLABEL 7 CONTINUOUS\n"
         "layer DETAIL 1 CONTINUOUS\nlayer BORDER 7 CONTINUOUS\nlayer HEADER 7 CONTINUOUS\n"
         "layer DIMENSION 7 CONTINUOUS\nlayer NOTE 7 CONTINUOUS\nlayer ARROW 7 CONTINUOUS\n"
         "layer TILE 3 CONTINUOUS\nentity LINE OUTLINE -\nentity LINE PANEL DOTTEDLINE\nentity ARC LOWAREA -\n"},
        // The dashed panel line still names its line type with LOWAREA off.
        {false, true,
         "audit 0 0\nlayer OUTLINE 7 CONTINUOUS\nlayer PLANE 7 CONTINUOUS\nlayer PLANELABEL 7 CONTINUOUS\n"
         "layer PANEL 7 CONTINUOUS\nlayer PANELLABEL 7 CONTINUOUS\nlayer DETAIL 7 CONTINUOUS\n"
         "layer BORDER 7 CONTINUOUS\nlayer HEADER 7 CONTINUOUS\nlayer DIMENSION 7 CONTINUOUS\n"
         "layer NOTE 7 CONTINUOUS\nlayer ARROW 7 CONTINUOUS\nlayer TILE 7 CONTINUOUS\n"
         "entity LINE OUTLINE -\nentity LINE PANEL DOTTEDLINE\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // Index 1 of the export flags is the LOWAREA layer.
        program_settings().export_layers[1] = c.lowarea;
        program_settings().exportdxf_monochrome = c.monochrome;
        std::string path = export_dxf(3);
        EXPECT_EQ(ezdxf(path), c.expected);
        std::string text = slurp(path);
        // The number after code 70 is the size of the layer table. It must match the layers
        // written: 13 with LOWAREA, 12 without.
        EXPECT_NE(text.find(c.lowarea ? " 2\nLAYER\n 70\n13\n" : " 2\nLAYER\n 70\n12\n"), std::string::npos);
    }
}

TEST_F(PlotOutTest, DxfNumbersFollowThePrecision)
{
    program_settings().export_precision = 3;
    // World x runs from right to left at 1000 units an inch: on a sheet 11 inches wide, 1000
    // becomes 11 - 1 = 10 and 5000 becomes 11 - 5 = 6.
    std::string text = slurp(export_dxf(0));
    // (1000, 1000) on an A sheet is 10 in right, 7.5 in up.
    EXPECT_NE(text.find("LINE\n  8\nOUTLINE\n 10\n10.000\n 20\n7.500\n 11\n6.000\n 21\n7.500\n"), std::string::npos)
        << text;
}

TEST_F(PlotOutTest, DxfFileThatCannotBeOpenedIsReported)
{
    // The folder does not exist, so the export file cannot be created there.
    program_dirs().projects_dir = dir_.file("missing/");
    test::driver().expect_msgbox(IDOK, "opfiles - Couldn't Open File.");
    OUTPUT_PASS pass(OUTDEV_DXF, 0);
    EXPECT_EQ(opfiles(), 0);
    // Nothing pending means that the expected message was really shown.
    EXPECT_EQ(test::driver().pending(), 0u);
}

TEST_F(PlotOutTest, HpglLargeBSheetSetUpAndPenHeads)
{
    set_plot_size(1);
    plot_state().plot_scale = 0.125;
    {
        OUTPUT_PASS pass(OUTDEV_HPGL, 0);
        ASSERT_EQ(opfiles(), 1);
        plotter_init(nullptr, 0);
        // The argument 1 also writes the closing command, which ends up in the file of pen 5 as
        // "SP;". With 0, as in the next test, pen 5 holds only its head.
        close_penfiles(1);
    }
    std::string p1 = pen(1);
    // A search from position 0 that returns 0 means that the text starts with this set-up.
    ASSERT_EQ(p1.rfind("\x1b.@7040;3:\nDF;\nIP-7464,-4896,7464,4896;\nSC", 0), 0u) << p1;
    double x1, x2, y1, y2;
    ASSERT_EQ(std::sscanf(p1.c_str() + p1.find("SC") + 2, "%lf,%lf,%lf,%lf;", &x1, &x2, &y1, &y2), 4);
    // Both scaling ranges run downwards because plan coordinates grow to the left and down,
    // against the plotter's axes.
    EXPECT_GT(x1, x2);
    EXPECT_GT(y1, y2);
    EXPECT_NE(p1.find(";\nSP1\n"), std::string::npos);
    EXPECT_EQ(pen(2), "SP2\n");
    EXPECT_EQ(pen(5), "SP5\nSP;\n");
    EXPECT_EQ(plot_state().device_left, -8629);  // 17 x 507.61...
    // The height gives 11 x 507.61..., about 5583.7, so the value is cut and not rounded.
    EXPECT_EQ(plot_state().device_top, -5583);
}

TEST_F(PlotOutTest, PenHeadsPerPlotterAndSinglePen)
{
    struct Case {
        int kind;
        int single;
        const char* heads[4];
    };
    const Case cases[] = {
        {OUTDEV_HPGL, 0, {"SP2\n", "SP3\n", "SP4\n", "SP5\n"}},
        {OUTDEV_HPGL, 1, {"SP1\n", "SP1\n", "SP1\n", "SP1\n"}},
        {OUTDEV_DMPL, 0, {"P2\n", "P3\n", "P4\n", "P5\n"}},
        {OUTDEV_DMPL, 1, {"P1\n", "P1\n", "P1\n", "P1\n"}},
    };
    for (const Case& c : cases) {
        plotport_settings().singlepen = c.single;
        OUTPUT_PASS pass(c.kind, 0);
        ASSERT_EQ(opfiles(), 1);
        close_penfiles(0);
        // The head of pen 1 comes from plotter_init, which is not called here, so the file stays
        // empty while pens 2 to 5 get theirs on opening.
        EXPECT_EQ(pen(1), "");
        for (int n = 2; n <= 5; ++n)
            EXPECT_EQ(pen(n), c.heads[n - 2]) << c.kind << " " << c.single << " PEN" << n;
    }
}

TEST_F(PlotOutTest, DmplSetUpBySheetSize)
{
    struct Case {
        int size;
        const char* pen1;
    };
    for (Case c : {Case{3, ";: EF H A P1\nP1\n"}, Case{2, ";: EH H A P1\nP1\n"}}) {
        set_plot_size(c.size);
        OUTPUT_PASS pass(OUTDEV_DMPL, 0);
        ASSERT_EQ(opfiles(), 1);
        plotter_init(nullptr, 0);
        dev_pen(nullptr, DRAW_OUTLINE, 0, 0);
        dev_line(nullptr, {100, 200}, {300, 400}, 0);
        close_penfiles(1);
        // Coordinates go out unchanged, since a world unit is a thousandth of an inch here: the
        // window is the sheet width times 1000 and the centre lies at half the height, times 500.
        EXPECT_EQ(pen(1), std::string(c.pen1) + "U 100,200,\nD 300,400,\n");
        EXPECT_EQ(pen(5), "P5\nP0 @\n");
        const WORLD_WINDOW& w = view_window().world;
        EXPECT_EQ(w.xmax, plot_sheet_width(c.size) * 1000);
        EXPECT_EQ(plot_sheetcenter().y, plot_sheet_height(c.size) * 500);
    }
}

TEST_F(PlotOutTest, PreviewPassWritesNothing)
{
    set_plot_size(1);
    std::ostringstream pen1;
    // A stream is put in by hand so that anything written would be caught. The state keeps only
    // its address, so the stream has to outlive the drawing.
    plot_state().pen_files[0] = &pen1;
    OUTPUT_PASS pass(OUTDEV_HPGL, 1);
    plotter_init(nullptr, 0);
    EXPECT_EQ(pen1.str(), "");
}

TEST_F(PlotOutTest, HpglWindowBeyondRangeIsScaledDownByTens)
{
    struct Case {
        double scale;
        double divisor;
    };
    set_plot_size(4);
    for (Case c : {Case{0.125, 1}, Case{0.005, 10}, Case{0.0005, 100}}) {
        plot_state().plot_scale = c.scale;
        OUTPUT_PASS pass(OUTDEV_HPGL, 1);
        plotter_init(nullptr, 1);
        EXPECT_EQ(plot_state().hpgl_divisor, c.divisor) << c.scale;
        const WORLD_WINDOW& w = view_window().world;
        EXPECT_LE(w.xmax, 32000);
        EXPECT_GE(w.xmin, -32000);
        // The lower bound shows that the divisor is no larger than needed: a value above 3200
        // would pass the limit of 32000 if divided by ten once less.
        EXPECT_GT(w.xmax, 3200) << c.scale;
    }
}

TEST_F(PlotOutTest, ZeroScaleIsReported)
{
    plot_state().plot_scale = 0;
    test::driver().expect_msgbox(IDOK, "plotter_init - Divide by Zero.");
    OUTPUT_PASS pass(OUTDEV_HPGL, 1);
    plotter_init(nullptr, 1);
    EXPECT_EQ(test::driver().pending(), 0u);
}

TEST_F(PlotOutTest, DrawingAreaCentreReceivesThePlanMiddle)
{
    set_plot_size(0);
    plot_state().plot_scale = 0.125;
    // The drawing area of A sheets: name (8000, 1000), value (2000, 6000).
    ASSERT_GE(h_opn(0), 0);
    // The defaults are stored first so that record 2 exists. It is then read, changed and written
    // back whole, which keeps its other fields.
    h_copy_defaults();
    unsigned char buf[HDR_REC_SIZE];
    ASSERT_EQ(get_file_rec(h_handle(), 2, HDR_REC_SIZE, HDR_FILE_HEADER, buf, RECOPT_HDR), HDR_REC_SIZE);
    HDR_REC r = unpack_hdr_rec(buf);
    r.show_name[0] = 'y';
    r.name_x[0] = 8000;
    r.name_y[0] = 1000;
    r.value_x[0] = 2000;
    r.value_y[0] = 6000;
    pack_hdr_rec(r, buf);
    put_file_rec(h_handle(), 2, HDR_REC_SIZE, HDR_FILE_HEADER, buf);
    h_cls();
    OUTPUT_PASS pass(OUTDEV_HPGL, 1);
    plotter_init(nullptr, 1);
    double x = 0, y = 0;
    // The middle of the drawing area is (8000 + 2000) / 2 = 5000 across and (1000 + 6000) / 2 =
    // 3500 down. It must map to the middle of the saved view, (9000 + 1000) / 2 = 5000 and (7000 +
    // 1000) / 2 = 4000.
    sheettoworld_hpgl(5000, 3500, x, y);
    EXPECT_NEAR(x, 5000, 1e-6);  // the saved view's middle
    EXPECT_NEAR(y, 4000, 1e-6);
}

TEST_F(PlotOutTest, LayerColourNumbers)
{
    const int numbers[] = {7, 7, 254, 9, 1, 14, 3, 94, 5, 174, 6, 214, 4, 134, 2, 54};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(dxf_layercolor(i), numbers[i]) << i;
    // A number past the sixteen known colours gives 7, the same value that monochrome export gives
    // below.
    EXPECT_EQ(dxf_layercolor(16), 7);
    program_settings().exportdxf_monochrome = 1;
    EXPECT_EQ(dxf_layercolor(4), 7);
}

TEST_F(PlotOutTest, Hp2xxDrawsTheSquareWhereScalingPutsIt)
{
    set_plot_size(1);
    plot_state().plot_scale = 0.125;  // 100 world units an inch
    {
        OUTPUT_PASS pass(OUTDEV_HPGL, 0);
        ASSERT_EQ(opfiles(), 1);
        plotter_init(nullptr, 0);
        // A 2-inch square about the saved view's middle (the sheet centre)
        // in the outline's pen file, a line in the detail's.
        dev_pen(nullptr, DRAW_OUTLINE, 0, 0);
        // The first corner is repeated at the end, so four lines close the square.
        const PNT2D sq[] = {{4900, 3900}, {5100, 3900}, {5100, 4100}, {4900, 4100}, {4900, 3900}};
        for (int i = 0; i < 4; ++i)
            dev_line(nullptr, sq[i], sq[i + 1], 0);
        dev_pen(nullptr, DRAW_DETAIL, 0, 0);
        dev_line(nullptr, {4000, 3000}, {4100, 3000}, 0);
        close_penfiles(1);
    }
    std::string all;
    // The files are joined in pen order: the set-up stands at the start of pen 1 and the closing
    // command at the end of pen 5.
    for (int n = 1; n <= 5; ++n)
        all += pen(n);
    std::ofstream(program_file("PLOT.HPGL"), std::ios::binary) << all;
    std::string out = program_file("plot.pbm");
    std::string log = run("hp2xx -q -m pbm -t -d 100 -f " + out + " " + program_file("PLOT.HPGL") + " 2>&1");
    std::string pbm = slurp(out);
    ASSERT_EQ(pbm.rfind("P4\n", 0), 0u) << log;
    std::istringstream head(pbm.substr(3));
    int w = 0, h = 0;
    head >> w >> h;
    // The pixel data is the last part of the file, so its start is counted back from the end,
    // whatever the length of the header. Rows are padded to whole bytes: a width of 1101 would
    // take 138 bytes.
    std::size_t bits = pbm.size() - static_cast<std::size_t>((w + 7) / 8) * static_cast<std::size_t>(h);
    // The ink boxes of the lower half (the square) and of the upper half
    // (the detail line: up and to the right of the square on the sheet).
    struct Box {
        // Starting with huge lower and negative upper limits lets the first ink pixel set all four
        // sides.
        int l = 1 << 30, t = 1 << 30, r = -1, b = -1;
    } lower, upper;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char byte = static_cast<unsigned char>(pbm[bits + static_cast<std::size_t>(y * ((w + 7) / 8) + x / 8)]);
            // The leftmost pixel is the highest bit and a set bit is ink. Pixel 10 is in byte 1
            // under the mask 0x80 >> 2 = 0x20.
            if (!(byte & (0x80 >> (x % 8))))
                continue;
            Box& box = y > h / 2 ? lower : upper;
            box.l = std::min(box.l, x);
            box.r = std::max(box.r, x);
            box.t = std::min(box.t, y);
            box.b = std::max(box.b, y);
        }
    // At 100 world units an inch and 100 dots an inch, one unit is one pixel, so the square of 200
    // units measures 200 pixels. The tolerance covers line width and rounding.
    EXPECT_NEAR(lower.r - lower.l, 200, 3);
    EXPECT_NEAR(lower.b - lower.t, 200, 3);
    EXPECT_NEAR(upper.r - upper.l, 100, 3);
    EXPECT_NEAR(upper.l - lower.l, 1000, 5);  // world 4100 against the square's 5100
    EXPECT_NEAR(lower.t - upper.t, 900, 5);   // world 3000 against the square's 3900
}

TEST(PrinterSheet, TheSheetLiesOnThePaperWhateverMarginsThePrinterReports)
{
    struct Case {
        const char* what;
        PRINTER_PAGE page;
        double width, height;
        std::int32_t left, top, right, bottom;
    };
    // Letter turned at 300 dpi: 3300 x 2550 paper pixels.
    const Case cases[] = {
        {"quarter inch all round, sheet A", {3150, 2400, 75, 75, 3300, 2550, 300, 300}, 11.0, 8.5, -75, -75, 3225,
         2475},
        {"wide right margin", {3000, 2400, 75, 75, 3300, 2550, 300, 300}, 11.0, 8.5, -75, -75, 3225, 2475},
        {"no margin, 600 x 300 dpi", {6600, 2550, 0, 0, 6600, 2550, 600, 300}, 11.0, 8.5, 0, 0, 6600, 2550},
        {"sheet B on Letter: beyond left and bottom", {3150, 2400, 75, 75, 3300, 2550, 300, 300}, 17.0, 11.0,
         -1875, -75, 3225, 3225},
    };
    for (const Case& c : cases) {
        std::int32_t l = 0, t = 0, r = 0, b = 0;
        // The sheet is fixed to the top right corner of the paper, in pixels from the printable
        // area's origin. With margins of 75, right is 3300 - 75 = 3225 and top -75. Sheet B is 17
        // x 300 = 5100 wide, so left is 3225 - 5100 = -1875. The narrower printable width of the
        // second case changes nothing.
        sheet_on_printer(c.page, c.width, c.height, l, t, r, b);
        EXPECT_EQ(l, c.left) << c.what;
        EXPECT_EQ(t, c.top) << c.what;
        EXPECT_EQ(r, c.right) << c.what;
        EXPECT_EQ(b, c.bottom) << c.what;
    }
}
