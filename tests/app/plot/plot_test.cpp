// The plotted sheet as a user checks it: the DXF file read back by ezdxf
// (paper and model space, layers switched off), the HPGL pen files, the
// title block's placeholders, the lists, and the plot dialog's passes.
#include <cstdlib>
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <map>
#include <set>

#include "app/plot/plotjob.h"
#include "planview/draw/devdraw.h"
#include "planview/hooks/plotstate.h"
#include "planview/draw/previewfeed.h"
#include "planview/draw/screendraw.h"
#include "estimating/detailpieces.h"
#include "materials/program_settings.h"
#include "model/header.h"
#include "model/namelist.h"
#include "model/units.h"
#include "output/plot/plotdraw.h"
#include "output/plot/plotout.h"
#include "output/plot/plotport.h"
#include "output/printing.h"
#include "platform/gdi/fonts.h"
#include "platform/msgbox.h"
#include "platform/winspool.h"
#include "tests/support/pdf_tools.h"
#include "tests/support/print_env.h"
#include "output/plot/preview.h"
#include "platform/paths.h"
#include "tests/app/plot_project.h"

namespace {

namespace fs = std::filesystem;
using plot_project::lines_of;

class PlotSheet : public PlotFilesTest {
protected:
    void SetUp() override
    {
        PlotFilesTest::SetUp();
        // Units, open materials, 3D sections, the run counter and the preview lists live outside
        // the fixture object and so outlast a test. They are reset before plot_project::build()
        // makes the new project.
        set_metric(0);
        close_all_materials();
        free_view3d_sections();
        reset_detail_run_counter();
        pp_install();
        pp_freelists();
        pp_zerooffsets();
        ASSERT_EQ(i_crt(), 1);
        plot_project::build();
        PROGRAM_SETTINGS& s = program_settings();
        s.plot_grid = 102;  // Plane
        s.plot_border = 1;
        s.plot_notes = s.plot_dimensions = s.plot_arrows = 1;
        s.plot_space = 0;
        set_plot_size(0);
        // Inches of paper for one foot of roof, used in paper space. The model space test leaves
        // this value in place and still gets real inches.
        plot_state().plot_scale = 0.125;
        plot_state().sheetfactor = 10.0;
        start_sec(0, 0);  // the plot job draws with the root current
    }
    // The program's own lists and the preview feed are let go first, and the base fixture's
    // TearDown comes last because it ends what its SetUp began.
    void TearDown() override
    {
        pp_freelists();
        install_preview_feed(nullptr);
        free_view3d_sections();
        close_all_materials();
        PlotFilesTest::TearDown();
    }
    std::string work() const { return dir_.path().string(); }
    static std::string temp_dxf_path() { return dxf_tempfile_path(); }
    // One DXF plot pass of the sheet into the temporary file.
    std::string dxf_sheet()
    {
        {
            // The inner braces destroy the pass object before the file is read back, so reading
            // happens outside the output pass.
            OUTPUT_PASS pass(OUTDEV_DXF, 0);
            EXPECT_EQ(opfiles(), 1);
            plot_setarea();
            const PROGRAM_SETTINGS& s = program_settings();
            plot_drawing(nullptr, s.plot_grid, s.plot_labels, s.plot_plane, s.plot_notes, s.plot_dimensions,
                         s.plot_arrows);
            // The file must be closed before read_dxf opens it below, otherwise buffered entities
            // could be missing from what is read.
            dxf_closefile();
        }
        return plot_project::read_dxf(dxf_tempfile_path(), work());
    }
    // Picks the numeric words out of one line of the read-back drawing. A word counts only if
    // strtod uses it up: in "LINE PLANE 3 3 8 3" four words do, while "40.00'" is dropped because
    // of its foot mark. A text that is itself a plain number, such as a piece count, is also
    // picked up, so callers reading header lines index from the end.
    static std::vector<double> numbers(const std::string& line)
    {
        std::vector<double> out;
        std::istringstream in(line);
        std::string word;
        while (in >> word) {
            char* end = nullptr;
            double v = std::strtod(word.c_str(), &end);
            if (end && *end == '\0' && end != word.c_str())
                out.push_back(v);
        }
        return out;
    }
    // Takes the first four numbers as the two end points. With fewer than four it gives -1, which
    // no expected length can equal.
    static double length_of(const std::string& line)
    {
        std::vector<double> n = numbers(line);
        return n.size() < 4 ? -1 : std::hypot(n[2] - n[0], n[3] - n[1]);
    }
};

TEST_F(PlotSheet, PaperSpaceDxfHoldsThePlanTheBorderAndTheAnnotationsInInches)
{
    const std::string dxf = dxf_sheet();
    // rfind with position 0 matches only at the very start, so this is a prefix test. ASSERT stops
    // here because coordinates from a file that failed its audit would mean little.
    ASSERT_EQ(dxf.rfind("AUDIT 0 0", 0), 0u) << dxf;
    // The plan's segments, each once whichever planes share it: the roof's
    // middle on the sheet's middle (5.5, 4.25), eaves 5 in, ends 2.5 in,
    // hips 1.767767 in, the ridge 2.5 in.
    std::set<std::string> segments;
    for (const std::string& l : lines_of(dxf, "LINE ")) {
        // Border, header and other lines are left out; only the two layers that carry the plan's
        // edges are compared.
        if (l.rfind("LINE PLANE", 0) != 0 && l.rfind("LINE OUTLINE", 0) != 0)
            continue;
        std::vector<double> n = numbers(l);
        std::pair<double, double> a{n[0], n[1]}, b{n[2], n[3]};
        // An edge shared by two planes may be drawn once in each direction. Putting the lower
        // point first makes (8, 3)-(3, 3) and (3, 3)-(8, 3) the same key, and the set then keeps
        // one of them.
        if (b < a)
            std::swap(a, b);
        char key[96];
        // Three decimals hide rounding noise from the scaling, so equal edges give equal text.
        std::snprintf(key, sizeof key, "(%.3f, %.3f)-(%.3f, %.3f)", a.first, a.second, b.first, b.second);
        segments.insert(key);
    }
    EXPECT_EQ(segments, (std::set<std::string>{
                            "(3.000, 3.000)-(8.000, 3.000)", "(3.000, 5.500)-(8.000, 5.500)",
                            "(3.000, 3.000)-(3.000, 5.500)", "(8.000, 3.000)-(8.000, 5.500)",
                            "(3.000, 3.000)-(4.250, 4.250)", "(3.000, 5.500)-(4.250, 4.250)",
                            "(6.750, 4.250)-(8.000, 3.000)", "(6.750, 4.250)-(8.000, 5.500)",
                            "(4.250, 4.250)-(6.750, 4.250)"}))
        << dxf;
    // The border 9.5 x 7 in.
    std::vector<double> border;
    for (const std::string& l : lines_of(dxf, "LINE BORDER"))
        border.push_back(length_of(l));
    // After sorting, the two short sides come first and the two long sides last, so elements 0 and
    // 3 stand for both pairs. The values are sheet A less 0.75 in on each side: 8.5 - 1.5 = 7 and
    // 11 - 1.5 = 9.5.
    std::sort(border.begin(), border.end());
    ASSERT_EQ(border.size(), 4u) << dxf;
    EXPECT_NEAR(border[0], 7.0, 0.001);
    EXPECT_NEAR(border[3], 9.5, 0.001);
    // The dimension's and the note's texts.
    EXPECT_EQ(lines_of(dxf, "TEXT DIMENSION _40'").size(), 1u) << dxf;
    EXPECT_EQ(lines_of(dxf, "TEXT NOTE FRONT").size(), 1u) << dxf;
    // One arrow of five vertices, its shaft 10 ft = 1.25 in.
    const std::vector<std::string> arrows = lines_of(dxf, "POLYLINE ARROW");
    ASSERT_EQ(arrows.size(), 1u) << dxf;
    // The blank after the 5 ends the vertex count, so 50 or 51 vertices would not match.
    EXPECT_EQ(arrows[0].rfind("POLYLINE ARROW 5 ", 0), 0u);
    // Matches "x,y" pairs only. The vertex count in front has no comma after it and is passed
    // over.
    std::regex pt("(-?[0-9.]+),(-?[0-9.]+)");
    std::vector<PNT2D> v;
    for (std::sregex_iterator it(arrows[0].begin(), arrows[0].end(), pt), end; it != end; ++it)
        v.push_back({std::stod((*it)[1]), std::stod((*it)[2]), 0});
    ASSERT_EQ(v.size(), 5u);
    EXPECT_NEAR(std::hypot(v[1].x - v[0].x, v[1].y - v[0].y), 1.25, 0.001);  // tail to head
}

TEST_F(PlotSheet, TitleBlockAndCutListLieInsideTheBorder)
{
    program_settings().export_cltype = 0;  // no plane list beside the sheet
    const std::string dxf = dxf_sheet();
    const std::vector<std::string> headers = lines_of(dxf, "TEXT HEADER");
    ASSERT_FALSE(headers.empty()) << dxf;
    for (const std::string& h : headers) {
        std::vector<double> n = numbers(h);
        ASSERT_GE(n.size(), 3u) << h;
        // The text may itself contain numbers, so the place is counted from the end of the line: x
        // is third from last and y second from last.
        const double x = n[n.size() - 3], y = n[n.size() - 2];
        // The limits are the border's own edges: 0.75 and 11 - 0.75 = 10.25 across, 0.75 and 8.5 -
        // 0.75 = 7.75 up.
        EXPECT_TRUE(x > 0.75 && x < 10.25 && y > 0.75 && y < 7.75) << h;
    }
    // The blank after the text closes it, so only a header holding exactly this text is found, not
    // one that merely begins with it.
    auto has = [&](const std::string& text) { return dxf.find("TEXT HEADER " + text + " ") != std::string::npos; };
    EXPECT_TRUE(has("894.43_sqr_ft.")) << dxf;
    EXPECT_TRUE(has("Scale:_0.125\"_=_1'")) << dxf;
    EXPECT_TRUE(has("PROJECT:")) << dxf;
    EXPECT_TRUE(has("Length")) << dxf;
    EXPECT_TRUE(has("Number")) << dxf;
    EXPECT_TRUE(has("40.00'_X_36.00\"_Metal_Panel") || dxf.find("40.00'_X_36.00\"") != std::string::npos) << dxf;
    // The counts: 42 pieces, 18 of them 11'3".
    int pieces = 0, long_ones = 0;
    // Height on the sheet of the row for the 11'3" pieces. It stays -1 if that row is absent, and
    // no count can then match it because the headers lie above 0.75 in.
    double row_of_long = -1;
    // A length and its count are separate texts that share only their y. This first loop finds the
    // y of the 11'3" row; the second can then recognise the count standing beside it, whatever
    // order the texts were written in.
    for (const std::string& h : headers) {
        std::vector<double> n = numbers(h);
        if (h.rfind("TEXT HEADER 11'3\"", 0) == 0)
            row_of_long = n[n.size() - 2];
    }
    for (const std::string& h : headers) {
        if (h.rfind("TEXT HEADER _", 0) != 0)
            continue;
        std::vector<double> n = numbers(h);
        // "TEXT HEADER " is 12 characters long, so the search for the first character that is not
        // padding starts right at the text. "TEXT HEADER ____18 ..." gives "18 ...", and atoi
        // stops at the blank after 18. A padded text without a leading number adds 0.
        const int count = std::atoi(h.substr(h.find_first_not_of('_', 12)).c_str());  // "%6d", blanks shown as _
        pieces += count;
        if (std::fabs(n[n.size() - 2] - row_of_long) < 0.001)
            long_ones = count;
    }
    EXPECT_EQ(pieces, 42) << dxf;
    EXPECT_EQ(long_ones, 18) << dxf;
}

TEST_F(PlotSheet, ArrowOnALayerNotExportedLeavesNothing)
{
    program_settings().export_layers[DRAW_ARROW] = 0;
    const std::string dxf = dxf_sheet();
    EXPECT_EQ(dxf.rfind("AUDIT 0 0", 0), 0u) << dxf;
    // Polylines of every layer are looked for, so an arrow that slipped onto another layer would
    // fail the test as well.
    EXPECT_TRUE(lines_of(dxf, "POLYLINE").empty()) << dxf;
}

TEST_F(PlotSheet, SlopeArrowsWithThePlaneLayerOffWriteNothingOnIt)
{
    PROGRAM_SETTINGS& s = program_settings();
    // Slope arrows are asked for while their layer is off. The arrows would show up as polylines
    // and the plane edges as lines, so both kinds are checked.
    s.plot_grid = 103;
    s.plot_slopearrows = 1;
    s.export_layers[DRAW_PLANE] = 0;
    const std::string dxf = dxf_sheet();
    EXPECT_EQ(dxf.rfind("AUDIT 0 0", 0), 0u) << dxf;
    EXPECT_TRUE(lines_of(dxf, "POLYLINE PLANE").empty()) << dxf;
    EXPECT_TRUE(lines_of(dxf, "LINE PLANE").empty()) << dxf;
}

TEST_F(PlotSheet, ModelSpaceDxfIsInRealInches)
{
    program_settings().plot_space = 1;
    plot_state().sheetfactor = 10.0;
    const std::string dxf = dxf_sheet();
    ASSERT_EQ(dxf.rfind("AUDIT 0 0", 0), 0u) << dxf;
    std::map<double, int> lengths;  // of the distinct plan segments
    std::set<std::string> seen;
    for (const std::string& l : lines_of(dxf, "LINE PLANE")) {
        std::vector<double> n = numbers(l);
        // End points are rounded to whole inches to recognise an edge drawn twice, but the length
        // is taken from the unrounded line so that 169.706 survives.
        std::pair<double, double> a{std::round(n[0]), std::round(n[1])}, b{std::round(n[2]), std::round(n[3])};
        if (b < a)
            std::swap(a, b);
        // insert() reports whether the key is new, so each distinct edge is counted once.
        // to_string writes six decimals for every number, which keeps the joined key unambiguous.
        if (seen.insert(std::to_string(a.first) + std::to_string(a.second) + std::to_string(b.first) +
                        std::to_string(b.second))
                .second)
            ++lengths[std::round(length_of(l) * 1000) / 1000];
    }
    // Feet times 12: four hips of 10 ft by 10 ft are 120 * 1.41421 = 169.706 in, the two 20 ft
    // ends and the 20 ft ridge are 240 in, and the two 40 ft eaves are 480 in.
    EXPECT_EQ(lengths, (std::map<double, int>{{169.706, 4}, {240.0, 3}, {480.0, 2}})) << dxf;
    EXPECT_NE(dxf.find("Scale:_1'_=_1'"), std::string::npos) << dxf;
}

}  // namespace

namespace {

// The Plot command's dialog driven as a user would.
class PlotDialog : public PlotSheet {
protected:
    // The base SetUp must run first because it builds the project and makes the sheet settings
    // that this one adds to. Size 0 is sheet A for both export and plotter, and with usedxfdir off
    // the drawing lands beside the project.
    void SetUp() override
    {
        PlotSheet::SetUp();
        PROGRAM_SETTINGS& s = program_settings();
        s.plot_autocenter = 0;
        s.export_plotsize = 0;
        s.plotter_plotsize = 0;
        s.usedxfdir = 0;
        plot_scaleratio() = 1.0;
    }
    // Searches all sections by name and gives the number of the first match, whether or not that
    // section is the current one. The result is -1 when no section has the name.
    static int current_section_number_of(const char* name)
    {
        for (const auto& n : sec_list())
            if (std::string(n->rec.name) == name)
                return n->rec.number;
        return -1;
    }
    std::string project_dxf() const { return dir_.file("JOB.DXF"); }
    // Temporary drawing of the dialog's export. Each dialog test that looks for it expects it to
    // be gone, whether the export went through, was cancelled or was refused.
    std::string temp_dxf() const { return dir_.file("JOB.TEM"); }
    // Reads the whole file in binary, so line ends stay as written. A file that cannot be opened
    // gives an empty string, which lets the pen files be joined without asking which of them
    // exist.
    static std::string read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Runs the Plot command; `inside` acts in the dialog after its first
    // pass and must end it.
    void run_plot(const std::function<void(test::DialogModal&)>& inside, int printer_messages = 0)
    {
        auto& drv = test::driver();
        // The dialog is modal: plot_fn returns only after it has ended. The script for it must
        // therefore be queued before the call, and everything the test does in the dialog happens
        // inside this callback.
        drv.expect_dialog("PlotPreviewDlg", [&](test::DialogModal& d) {
            // Boxes raised by the first pass need their answers queued before time advances, since
            // the pass runs inside advance_time and `inside` is called only afterwards.
            for (int i = 0; i < printer_messages; ++i)
                drv.expect_msgbox(IDOK);
            // This 150 is a time, unlike click(150) in the tests, which presses Update Preview.
            d.advance_time(150);  // the first pass runs from the timer
            inside(d);
        });
        plot_fn(nullptr);
        // Nothing left pending means that every dialog, menu and message the test announced did
        // appear.
        EXPECT_EQ(drv.pending(), 0u);
    }
};

TEST_F(PlotDialog, FirstPassOnTheTimerThenExportAndExit)
{
    program_settings().plot_plottype = PLOT_TYPE_DXF;
    run_plot([&](test::DialogModal& d) {
        EXPECT_FALSE(pp_items(PP_PLAN).empty());
        EXPECT_FALSE(pp_items(PP_BORDER).empty());
        EXPECT_FALSE(pp_items(PP_HEADERS).empty());
        // The scale field shows the 0.125 of PlotSheet::SetUp with six decimals.
        EXPECT_EQ(d.text(105), "0.125000");
        EXPECT_EQ(d.text(120), "Ex&port DXF");
        // Clicking 120 opens the prompt from within the click, so its answer has to be queued
        // first. In the prompt, 100 carries out the plot and ends the dialog, 101 cancels, and 102
        // carries it out and leaves the dialog open.
        test::driver().expect_dialog("PlotPromptDlg", [](test::DialogModal& p) {
            EXPECT_EQ(p.text(99), "OK to Export DXF?");
            p.click(100);  // Export DXF and Exit
        });
        // The file goes where the program chose: it is named, in full.
        test::driver().expect_msgbox(IDOK, "The drawing has been exported to:\n\n" + project_dxf());
        d.click(120);
    });
    // expect_msgbox is also satisfied by a part of the text, as the sheet B message further down
    // shows, so the complete text is compared here.
    EXPECT_EQ(msgbox_script::shown().back().text, "The drawing has been exported to:\n\n" + project_dxf());
    EXPECT_FALSE(fs::exists(temp_dxf()));
    ASSERT_TRUE(fs::exists(project_dxf()));
    const std::string dxf = plot_project::read_dxf(project_dxf(), work());
    EXPECT_EQ(dxf.rfind("AUDIT 0 0", 0), 0u) << dxf;
    EXPECT_EQ(lines_of(dxf, "LINE BORDER").size(), 4u);
    EXPECT_EQ(plotpreview_isopen(), 0);
}

TEST_F(PlotDialog, CancelInThePromptKeepsTheOldDrawingAndLeavesNoTemporaryFile)
{
    program_settings().plot_plottype = PLOT_TYPE_DXF;
    // Known old content makes any overwriting visible: the export goes through a temporary file,
    // and cancelling must leave these words untouched.
    std::ofstream(project_dxf()) << "old drawing";
    run_plot([&](test::DialogModal& d) {
        test::driver().expect_dialog("PlotPromptDlg", [](test::DialogModal& p) { p.click(101); });
        d.click(120);
        EXPECT_FALSE(d.ended());  // the dialog stays open
        // run_plot needs the dialog ended by its callback. The cancelled prompt did not end it, so
        // the test does.
        d.click(IDCANCEL);
    });
    EXPECT_FALSE(fs::exists(temp_dxf()));
    EXPECT_EQ(read(project_dxf()), "old drawing");
}

TEST_F(PlotDialog, PlainExportReplacesTheDrawingAndKeepsTheDialogOpen)
{
    program_settings().plot_plottype = PLOT_TYPE_DXF;
    std::ofstream(project_dxf()) << "old drawing";
    run_plot([&](test::DialogModal& d) {
        test::driver().expect_dialog("PlotPromptDlg", [](test::DialogModal& p) { p.click(102); });
        test::driver().expect_msgbox(IDOK, "The drawing has been exported to:\n\n" + project_dxf());
        d.click(120);
        EXPECT_FALSE(d.ended());
        d.click(IDCANCEL);
    });
    EXPECT_FALSE(fs::exists(temp_dxf()));
    // "ENTITIES" names a section of every DXF drawing, so finding it shows that a real drawing
    // took the place of the old text.
    EXPECT_NE(read(project_dxf()).find("ENTITIES"), std::string::npos);
}

TEST_F(PlotDialog, MissingDxfDirectoryFallsBackBesideTheProjectAndSwitchesItOff)
{
    PROGRAM_SETTINGS& s = program_settings();
    s.plot_plottype = PLOT_TYPE_DXF;
    s.usedxfdir = 1;
    // The folder is deliberately not created, so the setting points nowhere.
    s.dxfdir = dir_.file("NOWHERE");
    run_plot([&](test::DialogModal& d) {
        // The warning is queued ahead of the export message because the directory is tested first
        // and the export then carries on beside the project.
        test::driver().expect_msgbox(IDOK, "Target DXF Directory Does Not Exist.");
        test::driver().expect_dialog("PlotPromptDlg", [](test::DialogModal& p) { p.click(100); });
        test::driver().expect_msgbox(IDOK, "The drawing has been exported to:\n\n" + project_dxf());
        d.click(120);
    });
    EXPECT_TRUE(fs::exists(project_dxf()));
    // The option is cleared in the settings themselves, so the next export does not warn again.
    EXPECT_EQ(program_settings().usedxfdir, 0);
}

TEST_F(PlotDialog, ScalesThatAreNotPositiveNumbersAreRefused)
{
    program_settings().plot_plottype = PLOT_TYPE_DXF;
    run_plot([&](test::DialogModal& d) {
        // "nan" is the subtle one: strtod accepts it as a number, and every ordered comparison
        // with it is false, so a test for "less than or equal to zero" alone would let it through.
        // "abc" and the empty text give no number at all.
        for (const char* bad : {"0", "-0.125", "abc", "nan", ""}) {
            d.set_text(105, bad);
            test::driver().expect_msgbox(IDOK, "ERROR(plot_pp): Invalid scale.");
            d.click(120);
            EXPECT_FALSE(fs::exists(temp_dxf())) << bad;
            // Checked in every round, so a message that failed to appear is tied to the entry that
            // caused it and does not shift the answers of the later rounds.
            EXPECT_EQ(test::driver().pending(), 0u) << bad;
        }
        d.click(IDCANCEL);
    });
    EXPECT_FALSE(fs::exists(project_dxf()));
}

TEST_F(PlotDialog, PlotterSizesTheyCannotTakeAreRefusedAndNothingIsWritten)
{
    PROGRAM_SETTINGS& s = program_settings();
    s.plot_plottype = PLOT_TYPE_DMPL;
    s.plotter_plotsize = 0;
    plotport_settings().hpgl_size = 0;
    // The first pass and the plot are both refused.
    test::driver().expect_msgbox(IDOK, "Only C and D plot sizes are supported for DMPL Plot.");
    run_plot([&](test::DialogModal& d) {
        test::driver().expect_msgbox(IDOK, "Only C and D plot sizes are supported for DMPL Plot.");
        d.click(120);
        EXPECT_EQ(test::driver().pending(), 0u);
        d.select(100, 3);  // HPGL, the small plotter
        // The list counts from A, so index 2 is C. hpgl_size 0 selects the small plotter, which
        // stops at B.
        d.select(110, 2);  // C
        test::driver().expect_msgbox(IDOK, "Only A and B plot sizes are supported for Small HPGL Plot.");
        d.click(120);
        d.click(IDCANCEL);
    });
    // The output is split over up to five pen files; none may exist after two refusals.
    for (int n = 1; n <= 5; ++n)
        EXPECT_FALSE(fs::exists(penfile_path(n))) << n;
}

TEST_F(PlotDialog, UpdatePreviewDiscardsADragAndThePlotUsesIt)
{
    program_settings().plot_plottype = PLOT_TYPE_DXF;
    run_plot([&](test::DialogModal& d) {
        pp_blockoffset(PP_HEADERS) = {500, 0};  // as a drag leaves it
        d.click(150);
        EXPECT_EQ(pp_blockoffset(PP_HEADERS).x, 0);
        // Set after Update Preview, which would zero it again. Offsets are in thousandths of an
        // inch and a positive x moves a block left, so the border's left edge goes from 0.75 to
        // 0.75 - 1 = -0.25 in.
        pp_blockoffset(PP_BORDER) = {1000, 0};  // one inch to the left
        test::driver().expect_dialog("PlotPromptDlg", [](test::DialogModal& p) { p.click(100); });
        test::driver().expect_msgbox(IDOK, "The drawing has been exported to:\n\n" + project_dxf());
        d.click(120);
    });
    const std::string dxf = plot_project::read_dxf(project_dxf(), work());
    // Starts beyond the 11 in width of the sheet, so the first border line replaces it. With no
    // border line at all it stays 100 and the check fails.
    double lowest_x = 100;
    for (const std::string& l : lines_of(dxf, "LINE BORDER")) {
        std::vector<double> n = numbers(l);
        lowest_x = std::min({lowest_x, n[0], n[2]});
    }
    EXPECT_NEAR(lowest_x, -0.25, 0.001) << dxf;
}

}  // namespace

namespace {

TEST_F(PlotSheet, DrawingExportWritesModelSpaceWithoutTitleBlockAndKeepsEverySetting)
{
    PROGRAM_SETTINGS& s = program_settings();
    // These settings differ from what the export itself needs, such as printer output and a
    // border, so a value it forgot to put back would show up at the end.
    s.plot_plottype = PLOT_TYPE_PRINTER;
    s.plot_grid = 104;
    s.panellength_prec = 1;
    s.plot_border = 1;
    s.export_layers[DRAW_NOTE] = 0;  // the export writes every layer
    namelist_add("HIP", 0);
    set_worldwindow(7000, 5000, 5000, 3000);
    // A copy, not a reference: s refers to the live settings, which the export changes while it
    // runs.
    const PROGRAM_SETTINGS before = s;
    const double ratio = plot_scaleratio();
    // Cleared so that the 1 expected at the end can only come from the export.
    project_flags().planes_dirty = 0;
    ASSERT_EQ(export_brevindaldrawing(), 1);
    const std::string file = dir_.file("JOB.DIR/JOB_BREVINDAL_DRAWING.DXF");
    ASSERT_TRUE(fs::exists(file));
    EXPECT_FALSE(fs::exists(temp_dxf_path()));
    const std::string dxf = plot_project::read_dxf(file, work());
    EXPECT_EQ(dxf.rfind("AUDIT 0 0", 0), 0u) << dxf;
    EXPECT_TRUE(lines_of(dxf, "TEXT HEADER").empty()) << dxf;
    EXPECT_TRUE(lines_of(dxf, "LINE BORDER").empty()) << dxf;
    EXPECT_EQ(lines_of(dxf, "TEXT NOTE FRONT").size(), 1u) << dxf;
    // Dimensions were switched on in SetUp, so their absence shows that the export makes its own
    // choice of what to draw.
    EXPECT_TRUE(lines_of(dxf, "TEXT DIMENSION").empty()) << dxf;
    // The plan in real inches: eaves of 480 in.
    int eaves = 0;
    // Adds 1 for each line of 480 in on any layer. At least two are asked for rather than exactly
    // two, because an edge may be written more than once.
    for (const std::string& l : lines_of(dxf, "LINE "))
        eaves += std::fabs(length_of(l) - 480.0) < 0.01;
    EXPECT_GE(eaves, 2) << dxf;
    // Every setting as it was; the cut lists are counted again for the
    // user's next report.
    EXPECT_EQ(s.plot_plottype, before.plot_plottype);
    EXPECT_EQ(s.plot_grid, before.plot_grid);
    EXPECT_EQ(s.panellength_prec, before.panellength_prec);
    EXPECT_EQ(s.plot_space, before.plot_space);
    EXPECT_EQ(s.plot_border, before.plot_border);
    EXPECT_EQ(s.export_layers, before.export_layers);
    EXPECT_EQ(plot_scaleratio(), ratio);
    EXPECT_EQ(project_flags().planes_dirty, 1);
    // List 0 holds the user's choice of sections and list 2 is where it is parked while a plot
    // runs. Afterwards the choice must be back in list 0 and list 2 empty.
    EXPECT_EQ(namelist_contains("HIP", 0), 1);
    EXPECT_TRUE(namelist_is_empty(2));
    EXPECT_EQ(current_section()->rec.number, 0);
    EXPECT_EQ(view_window().world.xmax, 7000);
    EXPECT_EQ(plot_isbatch(), 0);
}

TEST_F(PlotSheet, DrawingExportThatCannotWriteItsFileSaysSo)
{
    // A folder holds the drawing's name: the drawing cannot be put there.
    fs::create_directories(dir_.file("JOB.DIR/JOB_BREVINDAL_DRAWING.DXF/KEEP"));
    test::driver().expect_msgbox(IDOK, "JOB_BREVINDAL_DRAWING.DXF");
    EXPECT_EQ(export_brevindaldrawing(), 0);
    EXPECT_TRUE(fs::exists(temp_dxf_path()));  // the drawing is kept
    EXPECT_TRUE(fs::exists(dir_.file("JOB.DIR/JOB_BREVINDAL_DRAWING.DXF/KEEP")));
    EXPECT_EQ(plot_isbatch(), 0);
}

}  // namespace

namespace {

// A plotter on a pseudo-terminal standing for COM2.
class PlotHpgl : public PlotDialog {
protected:
    void SetUp() override
    {
        PlotDialog::SetUp();
        char name[256];
        // The test reads the master end and the program opens the slave end by its name. The slave
        // descriptor is also held open here, because on Linux reading the master fails once no
        // slave is open, and the output is read only after the program has finished.
        ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
        setenv("VANTREL_COM2", name, 1);
        plotport_settings().plotport = 2;
        // 1 is the larger plotter; 0 is the small one used in the refusal test above.
        plotport_settings().hpgl_size = 1;
        PROGRAM_SETTINGS& s = program_settings();
        s.plot_plottype = PLOT_TYPE_HPGL;
        s.plotter_plotsize = 0;
        // With border, dimensions, notes and arrows off, the eaves and ends of the plan are the
        // longest straight lines left to measure in the raster image.
        s.plot_border = 0;
        s.plot_dimensions = s.plot_notes = s.plot_arrows = 0;
    }
    void TearDown() override
    {
        unsetenv("VANTREL_COM2");
        close(master_);
        close(slave_);
        PlotDialog::TearDown();
    }
    // Collects what has arrived at the plotter end. It stops once nothing comes for 50 ms, so it
    // has to be called after the plot has been sent.
    std::string drain() const
    {
        std::string got;
        char buf[4096];
        pollfd p{master_, POLLIN, 0};
        while (poll(&p, 1, 50) > 0) {
            ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0)
                break;
            got.append(buf, static_cast<std::size_t>(n));
        }
        return got;
    }
    // -1 until openpty succeeds. If it fails, close() in TearDown merely returns an error.
    int master_ = -1, slave_ = -1;
};

// The longest run of black pixels along rows (or columns) of a PBM image.
int longest_run(const std::string& pbm_path, bool rows)
{
    // Reads a raw PBM (P4): a text header, then rows of bits padded to whole bytes, the leftmost
    // pixel in the highest bit and 1 for black.
    std::ifstream in(pbm_path, std::ios::binary);
    std::string magic;
    int w = 0, h = 0;
    in >> magic >> w >> h;
    // Exactly one whitespace byte separates the height from the bits. Left in the stream it would
    // shift every pixel by eight places.
    in.get();
    // Any other format or an empty image gives -1, which lies outside every range the callers
    // accept.
    if (magic != "P4" || w <= 0 || h <= 0)
        return -1;
    // Rows are rounded up to whole bytes: a width of 10 takes (10 + 7) / 8 = 2 bytes.
    const int stride = (w + 7) / 8;
    std::vector<unsigned char> bits(static_cast<std::size_t>(stride) * static_cast<std::size_t>(h));
    in.read(reinterpret_cast<char*>(bits.data()), static_cast<std::streamsize>(bits.size()));
    auto black = [&](int x, int y) {
        // For x = 10 this is byte 1 of the row, shifted right by 7 - 2 = 5.
        return (bits[static_cast<std::size_t>(y * stride + x / 8)] >> (7 - x % 8)) & 1;
    };
    int best = 0;
    const int outer = rows ? h : w, inner = rows ? w : h;
    for (int a = 0; a < outer; ++a) {
        int run = 0;
        for (int b = 0; b < inner; ++b) {
            // A white pixel resets the run, so only unbroken lines count. The run also starts anew
            // with each row or column.
            run = (rows ? black(b, a) : black(a, b)) ? run + 1 : 0;
            best = std::max(best, run);
        }
    }
    return best;
}

TEST_F(PlotHpgl, PlotAndExitSendsThePenFilesWhichHp2xxDrawsToScale)
{
    run_plot([&](test::DialogModal& d) {
        EXPECT_EQ(d.text(120), "&Plot");
        test::driver().expect_dialog("PlotPromptDlg", [](test::DialogModal& p) { p.click(100); });
        d.click(120);
    });
    std::string all;
    for (int n = 1; n <= 5; ++n)
        all += read(penfile_path(n));
    // ASSERT rather than EXPECT: the substr below needs at least four characters, and with an
    // empty string size() - 4 would wrap round.
    ASSERT_NE(all.find("PD;PA"), std::string::npos);
    EXPECT_EQ(all.substr(all.size() - 4), "SP;\n");
    // What went down the line must equal the pen files joined in order 1 to 5, byte for byte.
    EXPECT_EQ(drain(), all);
    const std::string hpgl = dir_.file("PLOT.HPGL"), pbm = dir_.file("PLOT.PBM"), log = dir_.file("HP2XX.TXT");
    std::ofstream(hpgl, std::ios::binary) << all;
    // Rendered at 100 dots per inch, so the 5 in eave is 500 pixels and the 2.5 in end 250. Both
    // output streams go to the log, which must stay empty.
    const std::string cmd = "hp2xx -q -t -m pbm -d 100 -f '" + pbm + "' '" + hpgl + "' > '" + log + "' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << read(log);
    EXPECT_EQ(read(log), "");
    EXPECT_NEAR(longest_run(pbm, true), 500, 5);
    EXPECT_NEAR(longest_run(pbm, false), 250, 3);
}

// The boxes of the horizontal labels of an HPGL plot (plotter units), as
// the plotter lays them out: after "SRw,h;" a letter is w % of P1-P2 wide
// and h % high, each takes a cell of one and a half widths, "CPn,0" moves
// n cells; a label runs from one pen move to the next.
struct HpglLabel {
    std::string text;
    // In plotter units. The box starts at the pen position of the first letter and grows with each
    // further letter.
    double left = 0, bottom = 0, right = 0, top = 0;
};

// A small interpreter for the HPGL commands that matter to text: IP and SC set the coordinate
// system, PA the position, SR the letter size, DI the direction, CP moves by cells and LB writes.
// Each acts on what the earlier ones left behind, so the input must be the pen files joined in
// plotting order.
std::vector<HpglLabel> hpgl_labels(const std::string& hpgl)
{
    std::vector<HpglLabel> labels;
    // P1-P2 and the user scale start as the unit square, so a PA that comes before IP and SC is
    // neither scaled nor divided by zero.
    double p1x = 0, p1y = 0, p2x = 1, p2y = 1, x1 = 0, x2 = 1, y1 = 0, y2 = 1;
    double x = 0, y = 0, width = 0, height = 0;
    // `across` is true while letters run horizontally to the right. `open` is true while further
    // text still belongs to the last label; a pen move clears it.
    bool across = false, open = false;
    std::size_t i = 0;
    // Reads the comma-separated parameters at i and leaves i on the character that ended them. A
    // letter ends them as well as a semicolon or a line end, because it begins the next command.
    auto numbers = [&]() {
        std::vector<double> out;
        std::string word;
        while (i < hpgl.size() && hpgl[i] != ';' && hpgl[i] != '\n' && !std::isalpha(static_cast<unsigned char>(hpgl[i]))) {
            if (hpgl[i] == ',') {
                out.push_back(std::stod(word));
                word.clear();
            } else if (hpgl[i] != ' ') {
                word += hpgl[i];
            }
            ++i;
        }
        // The last number has no comma after it and is still in `word`.
        if (!word.empty())
            out.push_back(std::stod(word));
        return out;
    };
    while (i < hpgl.size()) {
        const char c = hpgl[i];
        if (c == '\x1b') {
            // Device control sequences run from the escape character to a colon. Their letters
            // would otherwise be taken for drawing commands.
            i = hpgl.find(':', i) + 1;
            continue;
        }
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        const std::string op = hpgl.substr(i, 2);
        i += 2;
        // Handled before the parameters are read, since a label is free text up to the \x03
        // character and may hold semicolons, digits and letters that look like commands.
        if (op == "LB") {
            const std::size_t end = hpgl.find('\x03', i);
            const std::string text = hpgl.substr(i, end - i);
            i = end + 1;
            // Labels in other directions are skipped, as the boxes here have horizontal sides
            // only.
            if (!across)
                continue;
            for (char ch : text) {
                // A label is opened by its first letter, not by the pen move, so moves without
                // text leave no empty boxes. Several LB commands with only CP between them join
                // into one label.
                if (!open) {
                    labels.push_back({"", x, y, x, y});
                    open = true;
                }
                HpglLabel& l = labels.back();
                l.text += ch;
                // The box ends at the letter's own width while the pen advances a whole cell. With
                // a width of 100, three letters start at 0, 150 and 300, so the box ends at 400
                // and the pen stands at 450.
                l.right = std::max(l.right, x + width);
                l.top = std::max(l.top, y + height);
                x += 1.5 * width;
            }
            continue;
        }
        const std::vector<double> n = numbers();
        if (op == "IP" && n.size() == 4) {
            p1x = n[0], p1y = n[1], p2x = n[2], p2y = n[3];
        } else if (op == "SC" && n.size() == 4) {
            x1 = n[0], x2 = n[1], y1 = n[2], y2 = n[3];
        } else if (op == "PA" && n.size() == 2) {
            // Maps user units to plotter units in proportion. With P1 at 0, P2 at 10000 and a
            // scale from 0 to 11000, x = 5500 becomes 5500 * 10000 / 11000 = 5000.
            x = p1x + (n[0] - x1) * (p2x - p1x) / (x2 - x1);
            y = p1y + (n[1] - y1) * (p2y - p1y) / (y2 - y1);
            open = false;
        } else if (op == "SR" && n.size() == 2) {
            // Letter sizes are percentages of the P1-P2 distances: with P2 - P1 = 10000 across, SR
            // 0.5 gives letters 50 units wide.
            width = n[0] / 100.0 * (p2x - p1x);
            height = n[1] / 100.0 * (p2y - p1y);
        } else if (op == "DI") {
            across = n.size() == 2 && n[0] > 0 && n[1] == 0;
        } else if (op == "CP" && !n.empty()) {
            // Moves the pen without closing the label, so the text after a cell move still extends
            // the same box.
            x += n[0] * 1.5 * width;
        }
    }
    return labels;
}

TEST_F(PlotHpgl, TheHeadersTextsDoNotOverprintOneAnother)
{
    // The total area's value placed an inch right of its name's start: the
    // plotter's letters make the name longer than that.
    ASSERT_GE(h_opn(0), 0);
    HDR_REC total;
    ASSERT_EQ(h_first_rec(total), 1);
    ASSERT_EQ(h_next_rec(total), 1);
    // Pins the record by its name before it is changed, as the test would mean nothing if another
    // header were second in the file.
    ASSERT_EQ(std::string(total.name), "Total Square Feet =");
    // Header places count in thousandths of an inch from the sheet's right edge, so a smaller x
    // lies further right. All entries get the same value.
    total.value_x.fill(total.name_x[0] - 1000);
    unsigned char buf[HDR_REC_SIZE];
    pack_hdr_rec(total, buf);
    // Index 1 is the second record, the one just read. It is written back in its packed form, and
    // the file is closed before the plot reads the headers.
    ASSERT_EQ(h_put_rec(1, buf), 1);
    h_cls();
    run_plot([&](test::DialogModal& d) {
        test::driver().expect_dialog("PlotPromptDlg", [](test::DialogModal& p) { p.click(100); });
        d.click(120);
    });
    std::string all;
    for (int n = 1; n <= 5; ++n)
        all += read(penfile_path(n));
    drain();
    const std::vector<HpglLabel> labels = hpgl_labels(all);
    auto find = [&](const std::string& part) {
        return std::find_if(labels.begin(), labels.end(),
                            [&](const HpglLabel& l) { return l.text.find(part) != std::string::npos; });
    };
    // Both labels must exist before the iterators from find are followed below.
    ASSERT_NE(find("Total Square Feet ="), labels.end());
    ASSERT_NE(find("sqr ft."), labels.end());
    EXPECT_LT(find("Total Square Feet =")->right, find("sqr ft.")->left);
    for (std::size_t a = 0; a < labels.size(); ++a)
        for (std::size_t b = a + 1; b < labels.size(); ++b) {
            const HpglLabel &p = labels[a], &q = labels[b];
            // Two boxes are clear of each other if one ends before the other begins in either
            // direction; touching edges are allowed.
            const bool apart = p.right <= q.left || q.right <= p.left || p.top <= q.bottom || q.top <= p.bottom;
            EXPECT_TRUE(apart) << "\"" << p.text << "\" over \"" << q.text << "\"";
        }
}

}  // namespace

namespace {

// Where a dimension's text goes by the free space on each side of it: the
// text " 40'" is 4 feet long at the text size of 1 foot.
TEST_F(PlotSheet, DimensionWithTwoFeetFreeOnEachSideIsTheShortForm)
{
    PROGRAM_SETTINGS& s = program_settings();
    s.dimen_textsize = 1.0;
    s.plot_notes = s.plot_arrows = 0;
    struct Case {
        double length;  // feet
        bool text_inside;
    } cases[] = {{8.0, false}, {8.08, true}, {20.0, true}, {4.0, false}};
    for (const Case& c : cases) {
        // The list is emptied each round so that the sheet holds one dimension and the single text
        // found belongs to this case.
        dimen_list().clear();
        append_dimen(DK_DIMENSION, plot_project::at(0, -4), plot_project::at(c.length, -4), "40'");
        const std::string dxf = dxf_sheet();
        const std::vector<std::string> texts = lines_of(dxf, "TEXT DIMENSION");
        ASSERT_EQ(texts.size(), 1u) << dxf;
        // The text itself, read back as "_40'", is not a number, so the first number on the line
        // is its x.
        const double x = numbers(texts[0])[0];
        // The dimension runs from x 3 to 3 + length / 8 inches.
        const bool inside = x > 3.0 && x < 3.0 + c.length / 8.0;
        EXPECT_EQ(inside, c.text_inside) << c.length << "\n" << dxf;
    }
}

TEST_F(PlotSheet, FileNameWithNameXOneIsTheBareProjectName)
{
    // The argument 1 is the name x that asks for the bare name. Placing the same header again with
    // 0 there, below, asks for the full path.
    const int n = plot_project::add_header_a("%FILENAME", "", 1, 0, 10000, 6500);
    std::string dxf = dxf_sheet();
    EXPECT_EQ(lines_of(dxf, "TEXT HEADER JOB ").size(), 1u) << dxf;
    plot_project::place_header_a(n, 'Y', 0, 0, 10000, 6500);
    dxf = dxf_sheet();
    const std::string full = to_upper(program_dirs().projects_dir + "JOB");
    EXPECT_EQ(lines_of(dxf, "TEXT HEADER " + full + " ").size(), 1u) << dxf;
}

TEST_F(PlotSheet, CutListOneRowTooLongIsReplacedByTheTwoLines)
{
    // 1 heading row, 3 rows for the entry and its 10 piece lengths: 14.
    program_settings().export_cltype = 0;  // no plane list beside the sheet
    // Each row takes 0.25 in, so 14 rows need 3500 thousandths below the start at 1000. The second
    // placing ends at 13 rows, one too few, and the list must give way to the two lines.
    plot_project::place_header_a(0, 'Y', 2800, 1000, 1200, 1000 + 14 * 250);
    std::string dxf = dxf_sheet();
    EXPECT_EQ(lines_of(dxf, "TEXT HEADER Length").size(), 1u) << dxf;
    plot_project::place_header_a(0, 'Y', 2800, 1000, 1200, 1000 + 13 * 250);
    dxf = dxf_sheet();
    EXPECT_TRUE(lines_of(dxf, "TEXT HEADER Length").empty()) << dxf;
    EXPECT_EQ(lines_of(dxf, "TEXT HEADER CUT_LIST_SUMMARY_IS_TOO_LONG_TO_FIT_HERE").size(), 1u) << dxf;
    EXPECT_EQ(lines_of(dxf, "TEXT HEADER PLEASE_REFER_TO_CUT_LIST_SUMMARY_REPORT").size(), 1u) << dxf;
}

TEST_F(PlotSheet, NameListZeroLimitsThePlanAndTheTotalArea)
{
    const double s6 = six_in_twelve();
    // The shed has the same 40 by 20 ft plan and slope as the hip. Each covers 800 * 1.118034 =
    // 894.43 sq ft of roof, so both together give 1788.85 and the hip alone half of that.
    const int shed = store_roof_section("SHED", SK_REGULAR, {{50, 0}, {90, 0}, {90, 20}, {50, 20}}, {s6, s6, s6, s6});
    SECT_REC rec;
    s_get_rec(shed, rec);
    INF_REC inf;
    i_get_rec(rec.info_index, inf);
    inf.panel_width = 3.0;
    i_put_rec(rec.info_index, inf);
    // Tells the program that the stored planes are out of date, so the new section is taken into
    // the totals. The root section is then made current again, as the plot expects.
    project_flags().planes_dirty = 1;
    start_sec(0, 0);
    std::string dxf = dxf_sheet();
    EXPECT_NE(dxf.find("TEXT HEADER 1788.85_sqr_ft."), std::string::npos) << dxf;
    namelist_add("HIP", 0);
    dxf = dxf_sheet();
    EXPECT_NE(dxf.find("TEXT HEADER 894.43_sqr_ft."), std::string::npos) << dxf;
    // Only the hip's planes: nothing right of its east end (x 8 in).
    for (const std::string& l : lines_of(dxf, "LINE PLANE")) {
        std::vector<double> n = numbers(l);
        EXPECT_LE(std::max(n[0], n[2]), 8.001) << l;
    }
}

}  // namespace

namespace {

// "PDF File" as the plot printer.
class PlotPdf : public PlotDialog {
protected:
    void SetUp() override
    {
        PlotDialog::SetUp();
        // The FreeType engine is chosen before the print environment and the printout are set up.
        // It is a global setting, so TearDown puts the built-in engine back.
        gdi::set_font_engine(gdi::FontEngineKind::FreeType);
        env_ = std::make_unique<PrintEnvironment>();
        output_install();
        PROGRAM_SETTINGS& s = program_settings();
        // A printer is given as name, driver and port, separated by commas. The port here is the
        // folder that receives the PDF files.
        s.plot_printer = "PDF File,PDF," + env_->documents();
        s.plot_plottype = PLOT_TYPE_PRINTER;
        s.printer_plotsize = 0;
        s.printerplot_monochrome = 1;
    }
    // The printer substitutes are removed before the environment is destroyed, and the font engine
    // is restored before the dialog fixture is taken down.
    void TearDown() override
    {
        set_fake_printers(nullptr);
        set_printer_exists(nullptr);
        env_.reset();
        gdi::set_font_engine(gdi::FontEngineKind::Builtin);
        PlotDialog::TearDown();
    }
    std::unique_ptr<PrintEnvironment> env_;
};

TEST_F(PlotPdf, PrintAndExitPutsTheSheetOnPaperToScale)
{
    run_plot([&](test::DialogModal& d) {
        EXPECT_EQ(d.text(120), "&Print");
        test::driver().expect_dialog("PlotPromptDlg", [](test::DialogModal& p) {
            EXPECT_EQ(p.text(99), "OK to Print?");
            p.click(100);
        });
        // Only the start of the message is given, since the file name is chosen by the program.
        test::driver().expect_msgbox(IDOK, "The printout was saved as:\n\n" + env_->documents() + "/");
        d.click(120);
    });
    const std::vector<std::string> files = PrintEnvironment::files(env_->documents());
    ASSERT_EQ(files.size(), 1u);
    const std::string pdf = env_->documents() + "/" + files[0];
    std::string text;
    for (const std::string& page : pdf_page_texts(pdf))
        text += page;
    for (const char* want : {"PROJECT:", "894.43 sqr ft.", "Scale: 0.125\" = 1'", "FRONT", "40'",
                             "40.00' X 36.00\"", "11'3\"", "18"})
        EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
    // At 100 pixels per inch the results read directly as hundredths of an inch: the 9.5 by 7 in
    // border is 950 by 700 pixels.
    GreyImage page = pdf_render(pdf, 100);
    ASSERT_GT(page.width, 0);
    // The longest dark runs across and down the page: the border.
    int across = 0, down = 0;
    for (int y = 0; y < page.height; ++y) {
        int run = 0;
        for (int x = 0; x < page.width; ++x) {
            run = page.at(x, y) < 128 ? run + 1 : 0;
            across = std::max(across, run);
        }
    }
    for (int x = 0; x < page.width; ++x) {
        int run = 0;
        for (int y = 0; y < page.height; ++y) {
            run = page.at(x, y) < 128 ? run + 1 : 0;
            down = std::max(down, run);
        }
    }
    EXPECT_NEAR(across, 950, 3);
    EXPECT_NEAR(down, 700, 3);
    // Sheet A on the Letter page turned: the sheet lies on the paper, so the
    // border 0.75 in inside the sheet lies 0.75 in inside every edge of the
    // page, whatever margins the printer reports.
    ASSERT_EQ(page.width, 1100);
    ASSERT_EQ(page.height, 850);
    std::vector<int> columns, rows;
    for (int x = 0; x < page.width; ++x) {
        int dark = 0;
        for (int y = 0; y < page.height; ++y)
            dark += page.at(x, y) < 128;
        // A column with more than 600 dark pixels can only be a 700 pixel border side, as the
        // plan's ends reach just 250. Across, the limit of 900 lies below the border's 950 and
        // well above the 500 of the eaves.
        if (dark > 600)
            columns.push_back(x);
    }
    for (int y = 0; y < page.height; ++y) {
        int dark = 0;
        for (int x = 0; x < page.width; ++x)
            dark += page.at(x, y) < 128;
        if (dark > 900)
            rows.push_back(y);
    }
    ASSERT_FALSE(columns.empty());
    ASSERT_FALSE(rows.empty());
    EXPECT_NEAR(columns.front(), 75, 2);
    EXPECT_NEAR(columns.back(), 1025, 2);
    EXPECT_NEAR(rows.front(), 75, 2);
    EXPECT_NEAR(rows.back(), 775, 2);
}

// What the preview shows: the words of its texts (those well inside the
// sheet, and all of them) and the colours of its items, every block.
struct PreviewContent {
    // `words` is the widest set that print may show, `inside` the smaller set that it must show.
    // Words near an edge may be cut off on paper, so they appear in `words` alone.
    std::set<std::string> inside, words;
    std::set<std::uint32_t> colours;
};

PreviewContent preview_content()
{
    PreviewContent c;
    // Read from the live view, so the function has to be called while the dialog is open and after
    // the pass it is meant to describe.
    const WORLD_WINDOW w = view_window().world;  // the sheet
    for (int b = 0; b < PP_BLOCK_COUNT; ++b)
        for (const PP_ITEM& item : pp_items(b)) {
            if (const auto* t = std::get_if<PP_TEXT>(&item)) {
                // Position as a fraction of the sheet. Dividing by the signed extent works
                // whichever way an axis runs, because both differences change sign together.
                const double fx = (t->x - w.xmin) / (w.xmax - w.xmin), fy = (t->y - w.ymin) / (w.ymax - w.ymin);
                const bool inside = fx > 0.05 && fx < 0.95 && fy > 0.05 && fy < 0.9;
                std::istringstream in(t->text);
                // Texts are split at blanks because the PDF is compared word by word.
                for (std::string word; in >> word;) {
                    c.words.insert(word);
                    if (inside)
                        c.inside.insert(word);
                }
                c.colours.insert(t->colour);
            } else if (const auto* l = std::get_if<PP_LINE>(&item)) {
                c.colours.insert(l->colour);
            } else if (const auto* a = std::get_if<PP_ARC>(&item)) {
                c.colours.insert(a->colour);
            }
        }
    return c;
}

std::string joined(const auto& set)
{
    std::ostringstream out;
    for (const auto& v : set)
        out << v << " ";
    return out.str();
}

TEST_F(PlotPdf, ThePrintedPageHoldsWhatThePreviewShowsCutToTheSheet)
{
    // A4 turned is wider than sheet A: the sheet lies on the paper's right
    // edge, its left edge 0.69 in inside the paper's, 0.44 in inside the
    // printable area. At half an inch a foot the roof runs past both.
    setenv("PAPERSIZE", "a4", 1);
    PROGRAM_SETTINGS& s = program_settings();
    s.printerplot_monochrome = 0;
    s.plot_grid = 100;  // Grid & Lengths: the panels' lengths too
    PreviewContent shown;
    run_plot([&](test::DialogModal& d) {
        // At this scale the 40 ft roof is 20 in long, far more than the 11 in sheet, so it must be
        // cut at both sides.
        d.set_text(105, "0.500000");
        d.click(150);  // Update Preview
        shown = preview_content();
        test::driver().expect_dialog("PlotPromptDlg", [](test::DialogModal& p) { p.click(100); });
        test::driver().expect_msgbox(IDOK, "The printout was saved as:\n\n" + env_->documents() + "/");
        d.click(120);
    });
    const std::vector<std::string> files = PrintEnvironment::files(env_->documents());
    ASSERT_EQ(files.size(), 1u);
    const std::string pdf = env_->documents() + "/" + files[0];

    // Nothing left of the sheet, the roof right of its edge.
    GreyImage page = pdf_render(pdf, 100);
    ASSERT_GE(page.width, 1169);
    // Counts pixels in columns x0 to x1 over the full height. The limit of 224 is higher than the
    // 128 used above so that pale colours and soft line edges count as ink too.
    auto inked = [&](int x0, int x1) {
        int n = 0;
        for (int y = 0; y < page.height; ++y)
            for (int x = x0; x <= x1; ++x)
                n += page.at(x, y) < 224;
        return n;
    };
    // The sheet begins at 0.69 in, about column 69. Columns 0 to 67 must be blank and 71 to 90
    // must show the roof; the few between are left to rounding.
    EXPECT_EQ(inked(0, 67), 0);
    EXPECT_GT(inked(71, 90), 0);

    // The words the sheet shows on the page (A4 is 842 by 595 points, the
    // sheet from 49.7 points on) are the preview's: all of those well inside
    // the sheet, none the preview does not have.
    auto unescaped = [](std::string t) {  // pdftotext -bbox writes XHTML
        // The ampersand comes last: "&amp;lt;" then becomes "&lt;" and stays so, whereas decoding
        // it first would turn it on into "<".
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"&quot;", "\""}, {"&apos;", "'"},
                                       {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}})
            for (std::size_t at; (at = t.find(from)) != std::string::npos;)
                t.replace(at, from.size(), to);
        return t;
    };
    std::set<std::string> printed;
    // Only words lying wholly on the sheet's part of the page are compared; those cut by its edges
    // are left out.
    for (const PdfWord& w : pdf_words(pdf))
        if (w.x_min >= 50 && w.x_max <= 842 && w.y_max <= 595)
            printed.insert(unescaped(w.text));
    ASSERT_FALSE(printed.empty());
    for (const std::string& w : printed)
        EXPECT_TRUE(shown.words.count(w)) << w << " printed, not shown: " << joined(shown.words);
    for (const std::string& w : shown.inside)
        EXPECT_TRUE(printed.count(w)) << w << " shown, not printed: " << joined(printed);
    const std::set<std::uint32_t> ink = pdf_colours(pdf);
    EXPECT_EQ(ink, shown.colours) << "printed: " << joined(ink) << "\nshown: " << joined(shown.colours);
    EXPECT_GE(shown.colours.size(), 2u);  // black and at least one colour
}

// At a quarter inch a foot a roof larger than the sheet runs into the bands
// the printer cannot print, on Letter and on A4: the preview shows them in
// the band grey only, as the printed page shows nothing there, and the roof
// up to them.
TEST_F(PlotPdf, ThePreviewCutsTheRoofAtTheBandsThePageCannotPrint)
{
    const double s6 = six_in_twelve();
    // The barn is 80 by 80 ft around (20, 10), the middle of the hip's 40 by 20 ft plan. At a
    // quarter inch a foot it measures 20 by 20 in, so it overruns sheet A on all four sides.
    const int barn =
        store_roof_section("BARN", SK_REGULAR, {{-20, -30}, {60, -30}, {60, 50}, {-20, 50}}, {s6, s6, s6, s6});
    SECT_REC rec;
    s_get_rec(barn, rec);
    INF_REC inf;
    i_get_rec(rec.info_index, inf);
    inf.panel_width = 3.0;  // the stock panel's
    inf.panel_length = 40.0;
    i_put_rec(rec.info_index, inf);
    project_flags().planes_dirty = 1;
    start_sec(0, 0);
    // The callback runs the dialog for the printed part it is given and hands back what it
    // measured on the preview. It ends with Cancel, so this callback prints nothing.
    plot_project::expect_bands_cut([&](const plot_project::PrintedPart& part, const std::string&) {
        plot_project::BandCheck c;
        run_plot([&](test::DialogModal& d) {
            d.set_text(105, "0.250000");
            d.click(150);  // Update Preview
            HWND preview = pp_window();
            // Paints at once whatever is still waiting, so that GetPixel reads the updated preview
            // and not the one before it.
            UpdateWindow(preview);
            RECT r{};
            GetClientRect(preview, &r);
            HDC dc = GetDC(preview);
            c = plot_project::check_bands(part, r.right, r.bottom, [&](int x, int y) { return GetPixel(dc, x, y); });
            // The device context is released before the dialog is cancelled, while its window
            // still exists.
            ReleaseDC(preview, dc);
            d.click(IDCANCEL);
        });
        return c;
    });
}

}  // namespace

namespace {

TEST_F(PlotDialog, ATypeChangeResetsTheOffsetsAndShowsThatTypesControls)
{
    PROGRAM_SETTINGS& s = program_settings();
    s.plot_plottype = PLOT_TYPE_PRINTER;
    // The two Monochrome settings are given opposite values, so the single check box shows which
    // of them it stands for.
    s.printerplot_monochrome = 1;
    s.exportdxf_monochrome = 0;
    s.plot_printer = "";
    // The closing argument 1 makes run_plot answer one message box during the first pass.
    run_plot([&](test::DialogModal& d) {
        EXPECT_TRUE(d.checked(101));
        EXPECT_TRUE(d.visible(103));
        EXPECT_FALSE(d.visible(104));
        // Stands for a block the user has dragged; changing the type must drop it without Update
        // Preview being pressed.
        pp_blockoffset(PP_CUTLIST) = {300, 300};
        d.select(100, 1);  // Export DXF
        EXPECT_EQ(pp_blockoffset(PP_CUTLIST).x, 0);
        EXPECT_EQ(d.text(120), "Ex&port DXF");
        EXPECT_FALSE(d.checked(101));  // the DXF export's own Monochrome
        EXPECT_FALSE(d.visible(103));
        EXPECT_TRUE(d.visible(104));
        d.select(104, 1);  // Model Space: no scale to enter
        EXPECT_FALSE(d.enabled(105));
        d.select(104, 0);
        EXPECT_TRUE(d.enabled(105));
        d.select(100, 3);  // HPGL
        EXPECT_EQ(d.text(120), "&Plot");
        EXPECT_FALSE(d.visible(101));
        d.click(IDCANCEL);
    }, 1);
}

TEST_F(PlotDialog, AfterThePlotNameListsAndTheCurrentSectionAreAsBefore)
{
    program_settings().plot_plottype = PLOT_TYPE_DXF;
    namelist_clear(0);
    namelist_add("HIP", 0);
    // A section other than the root is made current, so that its return after the dialog can be
    // told from the root section the plot works with.
    const int hip = current_section_number_of("HIP");
    start_sec(0, hip);
    run_plot([&](test::DialogModal& d) {
        // The plot draws every section unless chosen in the dialog.
        EXPECT_TRUE(namelist_is_empty(0));
        // While the dialog is open the user's choice waits in list 2 and list 0 is free for
        // choices made in the dialog.
        EXPECT_EQ(namelist_contains("HIP", 2), 1);
        EXPECT_EQ(current_section()->rec.number, 0);
        EXPECT_EQ(plotpreview_isopen(), 1);
        d.click(IDCANCEL);
    });
    EXPECT_EQ(namelist_contains("HIP", 0), 1);
    EXPECT_TRUE(namelist_is_empty(2));
    EXPECT_EQ(current_section()->rec.number, hip);
    EXPECT_EQ(plotpreview_isopen(), 0);
    EXPECT_EQ(pp_window(), nullptr);
}

}  // namespace

namespace {

TEST_F(PlotSheet, PlaceholdersDrawTheNorthArrowCommentsNotesAndCompany)
{
    program_settings().cmpnyname = "Smith Roofing";
    // The north arrow: pointing up the sheet (90 degrees), 8 ft long.
    plot_project::add_header_a("%NORTHARROW", "", 90, 8, 2000, 2000);
    plot_project::add_header_a("%COMMENTS", "", 0, 0, 10000, 6000);
    plot_project::add_header_a("%HDRNOTE2", "", 0, 0, 10000, 5000);
    plot_project::add_header_a("%COMPANYNAME", "", 0, 0, 10000, 2000);
    std::ofstream(dir_.file("JOB.DIR/COMMENTS.TXT")) << "FIRST LINE\n\nTHIRD LINE\n";
    std::ofstream(dir_.file("JOB.DIR/HDRNOTE2.TXT")) << "NOTE TWO\n";
    const std::string dxf = dxf_sheet();
    EXPECT_EQ(dxf.rfind("AUDIT 0 0", 0), 0u) << dxf;
    // The shaft from the head at DXF (9, 6.5) down to the tail 1 in below.
    bool shaft = false;
    for (const std::string& l : lines_of(dxf, "LINE HEADER")) {
        std::vector<double> n = numbers(l);
        // The end points are compared in the order they are written, tail first and head second.
        shaft = shaft || (std::fabs(n[0] - 9) < 0.001 && std::fabs(n[1] - 5.5) < 0.001 && std::fabs(n[2] - 9) < 0.001 &&
                          std::fabs(n[3] - 6.5) < 0.001);
    }
    EXPECT_TRUE(shaft) << dxf;
    EXPECT_EQ(lines_of(dxf, "TEXT HEADER N ").size(), 1u) << dxf;
    EXPECT_EQ(lines_of(dxf, "TEXT HEADER Smith_Roofing ").size(), 1u) << dxf;
    EXPECT_EQ(lines_of(dxf, "TEXT HEADER NOTE_TWO ").size(), 1u) << dxf;
    // The empty second line keeps its place: the third is two lines down.
    const std::vector<std::string> first = lines_of(dxf, "TEXT HEADER FIRST_LINE ");
    const std::vector<std::string> third = lines_of(dxf, "TEXT HEADER THIRD_LINE ");
    ASSERT_EQ(first.size(), 1u) << dxf;
    ASSERT_EQ(third.size(), 1u) << dxf;
    // Two steps of 9 / 72.27 in make 0.249 in. Were the empty line dropped, the distance would be
    // only 0.125 in. The difference is positive because y grows upwards in the drawing.
    EXPECT_NEAR(numbers(first[0])[1] - numbers(third[0])[1], 2 * 9 / 72.27, 0.002);
}

}  // namespace

namespace {

TEST_F(PlotDialog, AlsoPlotFromTheOptionsMenuLeavesTheBorderOff)
{
    program_settings().plot_plottype = PLOT_TYPE_DXF;
    run_plot([&](test::DialogModal& d) {
        EXPECT_FALSE(pp_items(PP_BORDER).empty());
        auto& drv = test::driver();
        // Menu and dialog are queued before the click on 114, as both open from within it. Entry
        // 600 leads to the dialog whose box 103 stands for the border.
        drv.expect_menu([](test::MenuModal& m) { m.choose(600); });
        drv.expect_dialog("AlsoPlotDlg", [](test::DialogModal& a) {
            EXPECT_TRUE(a.checked(103));
            a.check(103, false);
            a.click(104);
        });
        d.click(114);  // "Option&s..."
        EXPECT_EQ(program_settings().plot_border, 0);
        // The setting changes at once, but the preview keeps its old items until another pass is
        // run.
        d.click(150);  // "Update Previe&w"
        EXPECT_TRUE(pp_items(PP_BORDER).empty());
        // A pass has run: Save New Positions asks before it writes.
        drv.expect_menu([](test::MenuModal& m) { m.choose(606); });
        // Answered with Cancel, so the test stops at the question and does not confirm writing the
        // header layout.
        drv.expect_msgbox(IDCANCEL, "About to Save New Positions to Header Layout.");
        d.click(114);
        d.click(IDCANCEL);
    });
}

}  // namespace

namespace {

TEST_F(PlotDialog, ASheetWithoutBorderOrWithHeadersOffItIsPointedOutOnceForEachSize)
{
    PROGRAM_SETTINGS& s = program_settings();
    s.plot_plottype = PLOT_TYPE_DXF;
    s.plot_border = 1;
    fs::remove(border_file_path(0));
    // "PROJECT:" 15 in down: off sheet A (8.5 in high).
    plot_project::place_header_a(4, 'Y', 10000, 15000, 8800, 15000);
    auto& drv = test::driver();
    // Earlier messages are dropped so that the count and the index at the end refer to this test
    // alone.
    msgbox_script::clear_shown();
    // The dialog is scripted here rather than through run_plot, because the first pass raises a
    // message whose text matters and must be matched inside the callback.
    drv.expect_dialog("PlotPreviewDlg", [&](test::DialogModal& d) {
        drv.expect_msgbox(IDOK, "The plot of sheet A has no border: its border file " + border_file_path(0) +
                                    " is missing or holds no lines. Borders are drawn with Setup > Title Block "
                                    "Editor.\n\n1 header text lies outside sheet A and will not be on it. Place "
                                    "this project's headers with Options > Edit Header Layout, and those of new "
                                    "projects with Setup > Title Block Editor.");
        d.advance_time(150);
        EXPECT_EQ(drv.pending(), 0u);
        d.click(150);  // Update Preview: said once
        // Sheet B: no border file either, and the header places of a new
        // project suit sheets D and E.
        d.select(110, "B");
        // Only the part about the headers is given; the missing border is checked on the recorded
        // message below.
        drv.expect_msgbox(IDOK, "5 header texts lie outside sheet B");
        d.click(150);
        EXPECT_EQ(drv.pending(), 0u);
        // Borders off, sheet D: nothing to say.
        s.plot_border = 0;
        d.select(110, "D");
        d.click(150);
        d.click(IDCANCEL);
    });
    plot_fn(nullptr);
    EXPECT_EQ(drv.pending(), 0u);
    // Exactly two boxes, one for A and one for B. This also proves that the repeated pass on A and
    // the pass on D stayed silent.
    ASSERT_EQ(msgbox_script::shown().size(), 2u);
    EXPECT_EQ(msgbox_script::shown()[1].text.rfind("The plot of sheet B has no border", 0), 0u);
    EXPECT_EQ(msgbox_script::shown()[1].caption, "Plot Preview");
}

}  // namespace
