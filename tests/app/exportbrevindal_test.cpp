// The Brevindal export on the roofer's hip: the tagged report's lines in
// their order, the user's options afterwards, and the command's dialog
// with its kept name and password.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/exchange/exportbrevindal_cmd.h"
#include "app/plot/plotjob.h"
#include "planview/hooks/plotstate.h"
#include "estimating/brevindal.h"
#include "estimating/detailpieces.h"
#include "estimating/quantitycount.h"
#include "estimating/repinfo.h"
#include "estimating/report.h"
#include "estimating/sectlist.h"
#include "materials/listing.h"
#include "model/dirs.h"
#include "model/settings.h"
#include "model/units.h"
#include "platform/msgbox.h"
#include "output/plot/preview.h"
#include "tests/app/export_faults.h"
#include "tests/app/plot_project.h"
#include "tests/app/section_inf.h"
#include "tests/support/driver.h"

namespace {

namespace fs = std::filesystem;

// Exports the hip, and in one test a shed beside it, through brevindal_report or the command with
// its dialog, then reads the tagged text file back and compares its lines. The report counts
// pieces to the eighth of an inch while the user's own reports count to whole inches, so several
// tests look at the options and cut lists after the export. Material lists, coverage lists and the
// upload name and password outlive a test, so they are cleared around each one. Dialog handlers
// and message boxes are queued ahead of the command that shows them.
class Brevindal : public PlotFilesTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, as the hip is built in the project it provides; what
        // earlier tests left in the lists is dropped before the build.
        PlotFilesTest::SetUp();
        set_metric(0);
        close_all_materials();
        free_view3d_sections();
        reset_detail_run_counter();
        pp_install();
        pp_freelists();
        pp_zerooffsets();
        ASSERT_EQ(i_crt(), 1);
        hip_ = plot_project::build();
        start_sec(0, 0);
        // The name and password last as long as the program runs; one left by another test would
        // fill the dialog and enable its upload button from the start.
        brevindal_username().clear();
        brevindal_password().clear();
    }
    void TearDown() override
    {
        // The lists are released before the base fixture takes its project down.
        pp_freelists();
        free_view3d_sections();
        close_all_materials();
        PlotFilesTest::TearDown();
    }
    int hip_ = -1;
    static std::string tagged_path()
    {
        return project_file_path(program_dirs().project_name + "_BREVINDAL_REPORT_TAB.TXT");
    }
    static std::string read(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream ss;
        ss << in.rdbuf();
        std::string text = ss.str();
        // Carriage returns are dropped so that the tests can search for text ending in a plain
        // newline. A file that cannot be opened reads as empty text.
        std::erase(text, '\r');
        return text;
    }
    // The tags of the file in order, one each.
    static std::vector<std::string> tags(const std::string& text)
    {
        std::vector<std::string> out;
        std::istringstream in(text);
        std::string line;
        // A tag runs from the leading ### to the first tab; a line without a tab is taken whole,
        // because substr accepts npos as its length.
        while (std::getline(in, line))
            if (line.rfind("###", 0) == 0)
                out.push_back(line.substr(0, line.find('\t')));
        return out;
    }
};

TEST_F(Brevindal, TaggedReportOfTheHip)
{
    PROGRAM_SETTINGS& s = program_settings();
    report_sections_choice() = RPT_SECTIONS_SPECIFY;
    s.tabtext = 0;
    // A copy, taken before the export, to compare with the options the export leaves behind.
    const REPINFO_REC before = current_report_options();
    ASSERT_EQ(brevindal_report(), 1);
    const std::string text = read(tagged_path());
    // Every tag in the report's order.
    std::vector<std::string> t = tags(text);
    // Removes only neighbouring repeats, so a run of lines with one tag counts once while tags
    // that come back later stay. That is why just the first nine are compared with the expected
    // order.
    t.erase(std::unique(t.begin(), t.end()), t.end());
    const std::vector<std::string> order = {"###PROJECTFILENAME", "###METALPANELS", "###SECTIONNAME",
                                            "###PANELDESCRIPTION", "###PANELLENGTH", "###PANELWIDTH",
                                            "###PANELORDERINFO", "###PLANELINE", "###METALPANELLINE"};
    // Asserted because the next line steps order.size() places into t.
    ASSERT_GE(t.size(), order.size()) << text;
    EXPECT_EQ(std::vector<std::string>(t.begin(), t.begin() + static_cast<long>(order.size())), order) << text;
    EXPECT_NE(text.find("###PANELLENGTH\t40.00\n"), std::string::npos) << text;
    // The width is written in inches and the length in feet: the 3 ft panel gives 36.00 beside
    // 40.00.
    EXPECT_NE(text.find("###PANELWIDTH\t36.00\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("###PANELEFFECTIVEWIDTH"), std::string::npos) << text;  // equal to the width
    // Full-length pieces of 11.1803 ft, up to the 1/8 inch.
    EXPECT_NE(text.find("11'2.125\""), std::string::npos) << text;
    // 14 pieces on each of the two trapezoids and 7 on each of the two triangles.
    EXPECT_NE(text.find("###METALPANELTOTAL\t  42\t"), std::string::npos) << text;
    EXPECT_NE(text.find("###TOTALSURFACEAREA\t894.43"), std::string::npos) << text;
    for (const char* tag : {"###METALPANELITEMS", "###OVERLAPITEMS", "###DETAILS"})
        EXPECT_NE(text.find(tag), std::string::npos) << tag;
    EXPECT_FALSE(fs::exists(project_file_path(program_dirs().project_name + "_BREVINDAL_REPORT.TXT")));
    // The user's options are back, and the lists are counted afresh.
    EXPECT_EQ(report_sections_choice(), RPT_SECTIONS_SPECIFY);
    EXPECT_EQ(s.tabtext, 0);
    // The precision is back at the user's setting, though the lines above were written in eighths.
    EXPECT_EQ(s.panellength_prec, 1);
    EXPECT_TRUE(current_report_options().same_options(before));
    EXPECT_EQ(get_brevindal_mode(), 0);
    // The cut lists still hold the report's lengths, so the planes must be marked dirty for the
    // next count to make them again.
    EXPECT_EQ(project_flags().planes_dirty, 1);
}

TEST_F(Brevindal, TilesOnlyGiveNoPanelLines)
{
    // Gives tile material 3 an exposure, as the section below is switched to that material.
    stock_tile_exposures({{3, 6.0}});
    change_section_inf(hip_, [](INF_REC& inf) {
        inf.coverage_type = 1;
        inf.tile_material = 3;
    });
    project_flags().planes_dirty = 1;
    ASSERT_EQ(brevindal_report(), 1);
    const std::string text = read(tagged_path());
    std::vector<std::string> t = tags(text);
    ASSERT_GE(t.size(), 2u) << text;
    EXPECT_EQ(t[0], "###PROJECTFILENAME") << text;
    EXPECT_EQ(t[1], "###METALPANELS") << text;
    // No panels are counted, yet the surface area is that of the same roof and stays at 894.43.
    EXPECT_NE(text.find("###METALPANELTOTAL\t   0\t"), std::string::npos) << text;
    EXPECT_NE(text.find("###TOTALSURFACEAREA\t894.43"), std::string::npos) << text;
    for (const char* tag : {"###SECTIONNAME", "###PANELDESCRIPTION", "###PLANELINE", "###METALPANELLINE"})
        EXPECT_EQ(text.find(tag), std::string::npos) << tag << "\n" << text;
    // The item headings are written even when no section has a panel line.
    for (const char* tag : {"###METALPANELITEMS", "###OVERLAPITEMS", "###DETAILS"})
        EXPECT_NE(text.find(tag), std::string::npos) << tag << "\n" << text;
}

TEST_F(Brevindal, UserReportAfterwardsKeepsItsOwnPrecision)
{
    // The user's report at whole inches: 11'3" lines, merged at that precision.
    ASSERT_EQ(brevindal_report(), 1);
    // Counts as a report of the user's would, straight after the export, without resetting any
    // option in between.
    metaldata_to_view3d(6);
    calculate_quantities();
    bool at_inches = false, at_eighths = false;
    for (const V3D_SECTLIST& node : coverage_list())
        for (const PLANE_RESULT& r : node.results)
            for (const CUTLIST_NODE& c : r.cuts) {
                // The full-length piece of 11.1803 ft goes up to 11'3" at whole inches; 11'2.125"
                // is its length in the tagged report. Finding that one here would mean the
                // export's precision had leaked into the user's count.
                at_inches |= std::fabs(c.length - 11.25) < 1e-9;
                at_eighths |= std::fabs(c.length - (11.0 + 2.125 / 12.0)) < 1e-9;
            }
    EXPECT_TRUE(at_inches);
    EXPECT_FALSE(at_eighths);
}

// A shed whose two strips are 10.02 and 10.05 ft long: two tagged lines at
// the eighth inch, while the user's next count at whole inches (Round Up)
// merges them into one 10'1" line of 2.
TEST_F(Brevindal, StripsApartByAnEighthGiveTwoTaggedLines)
{
    const double slope = 1.0 / std::cos(std::atan(0.5));  // sloped feet a foot of plan
    // The far edge slants, so each 3 ft strip is as long as its right side. d_left is chosen so
    // that the depth halfway, at x = 63, is d_mid: sloped depths of 9.99, 10.02 and 10.05 ft at x
    // = 60, 63 and 66 give strips of 10.02 and 10.05 ft.
    const double d_mid = 10.02 / slope, d_right = 10.05 / slope, d_left = 2 * d_mid - d_right;
    const double s6 = six_in_twelve();
    // Only the first edge, along y = 0, is given a slope; the other three have -1.
    const int shed = store_roof_section("SHED", SK_REGULAR, {{60, 0}, {66, 0}, {66, d_right}, {60, d_left}},
                                        {s6, -1, -1, -1});
    change_section_inf(shed, [](INF_REC& inf) {
        // Two panels of 3 ft fill the 6 ft width, and at 40 ft long one piece covers each strip.
        inf.panel_width = 3.0;
        inf.panel_length = 40.0;
        inf.partial_panel = 1;
    });
    project_flags().planes_dirty = 1;
    ASSERT_EQ(brevindal_report(), 1);
    const std::string text = read(tagged_path());
    std::vector<std::string> shed_lines;
    bool in_shed = false;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // The file also holds the hip's lines. A plane line names its section, and the panel lines
        // after it belong to that plane until the next one. The prefix with its tab is 18
        // characters, so the search from there finds the tab after the length and then the one
        // after the count, where the line is cut.
        if (line.rfind("###PLANELINE", 0) == 0)
            in_shed = line.find("SHED(") != std::string::npos;
        else if (in_shed && line.rfind("###METALPANELLINE\t", 0) == 0)
            shed_lines.push_back(line.substr(0, line.find('\t', line.find('\t', 18) + 1)));
    }
    // 10.05 ft is 10'0.6" and 10.02 ft is 10'0.24"; to the eighth they become 0.625 and 0.250, so
    // they stay apart, the longer one first.
    EXPECT_EQ(shed_lines, (std::vector<std::string>{"###METALPANELLINE\t    10'0.625\"\t  1",
                                                     "###METALPANELLINE\t    10'0.250\"\t  1"}))
        << text;

    metaldata_to_view3d(6);
    calculate_quantities();
    std::vector<std::pair<double, int>> cuts;
    for (const V3D_SECTLIST& node : coverage_list())
        if (node.name == "SHED")
            for (const PLANE_RESULT& r : node.results)
                for (const CUTLIST_NODE& c : r.cuts)
                    cuts.emplace_back(c.length, c.count);
    // At whole inches both strips go up to 10'1", so they share one line with a count of 2.
    ASSERT_EQ(cuts.size(), 1u);
    EXPECT_NEAR(cuts[0].first, 10.0 + 1.0 / 12.0, 1e-9);
    EXPECT_EQ(cuts[0].second, 2);
}

TEST_F(Brevindal, UploadDialogKeepsNameAndPasswordForTheRun)
{
    auto& drv = test::driver();
    drv.expect_dialog("UploadDlg", [&](test::DialogModal& d) {
        EXPECT_EQ(d.caption(), "Export Brevindal Information");
        EXPECT_FALSE(d.enabled(103));  // empty name: only Export Only
        EXPECT_TRUE(d.enabled(104));
        d.set_text(100, "roofer");
        // A name alone is not enough; button 103 needs the password as well.
        EXPECT_FALSE(d.enabled(103));
        d.set_text(101, "secret");
        EXPECT_TRUE(d.enabled(103));
        d.click(105);
    });
    EXPECT_EQ(exportbrevindal_fn(), 0);
    EXPECT_TRUE(brevindal_username().empty());  // Cancel keeps what was kept

    drv.expect_dialog("UploadDlg", [&](test::DialogModal& d) {
        d.set_text(100, "roofer");
        d.set_text(101, "secret");
        // Queued inside the handler, before the click, because the box appears once the dialog has
        // closed and the export has run.
        drv.expect_msgbox(IDOK, "Brevindal information has been exported but not uploaded");
        d.click(103);
    });
    // Counts as a success though nothing was uploaded: the files are written, and the name is kept
    // from here on.
    EXPECT_EQ(exportbrevindal_fn(), 1);
    EXPECT_EQ(brevindal_username(), "roofer");
    EXPECT_TRUE(fs::exists(tagged_path()));
    EXPECT_TRUE(fs::exists(dir_.file("JOB.DIR/JOB_BREVINDAL_DRAWING.DXF")));

    drv.expect_dialog("UploadDlg", [&](test::DialogModal& d) {
        EXPECT_EQ(d.text(100), "roofer");
        EXPECT_EQ(d.text(101), "secret");
        EXPECT_TRUE(d.enabled(103));
        // Emptying the name must not block button 104, which exports without uploading.
        d.set_text(100, "");
        drv.expect_msgbox(IDOK, "Brevindal information has been exported.");
        d.click(104);
    });
    EXPECT_EQ(exportbrevindal_fn(), 1);
    EXPECT_EQ(drv.pending(), 0u);
    // Kept in the run only: in no file of the project or the program.
    for (const auto& e : fs::recursive_directory_iterator(dir_.path())) {
        // Folders are passed over; each regular file under the test's folder is searched for the
        // password as plain text.
        if (!e.is_regular_file())
            continue;
        EXPECT_EQ(read(e.path().string()).find("secret"), std::string::npos) << e.path();
    }
}

TEST_F(Brevindal, NoSuccessWhenTheDrawingCannotBeWritten)
{
    // A folder stands where the drawing should go. With an entry inside it, it can be neither
    // opened for writing nor replaced by renaming a file over it.
    fs::create_directories(dir_.file("JOB.DIR/JOB_BREVINDAL_DRAWING.DXF/KEEP"));
    auto& drv = test::driver();
    drv.expect_dialog("UploadDlg", [&](test::DialogModal& d) {
        drv.expect_msgbox(IDOK, "JOB_BREVINDAL_DRAWING.DXF");
        d.click(104);
    });
    // The tagged report can still be written here, so the result has to depend on the drawing too.
    EXPECT_EQ(exportbrevindal_fn(), 0);
    EXPECT_EQ(drv.pending(), 0u);
}

// A project folder that cannot be written: each writer says so, no
// success message, nothing half-written left in the folder.
TEST_F(Brevindal, ReadOnlyProjectFolderShowsNoSuccess)
{
    const fs::path folder = fs::path(tagged_path()).parent_path();
    std::vector<std::string> before;
    for (const auto& e : fs::directory_iterator(folder))
        before.push_back(e.path().filename().string());
    auto& drv = test::driver();
    std::vector<std::string> shown;
    // Forgets boxes from earlier steps, so that the list read below holds only those of this
    // export.
    msgbox_script::clear_shown();
    // The writers' own messages, whichever they are, are answered with OK.
    msgbox_script::set_unexpected_handler([](const msgbox_script::Box&) {});
    {
        // The inner scope gives the folder its write permission back before it is listed again and
        // before the fixture cleans up.
        ReadOnlyFolder read_only(folder.string());
        if (!read_only.holds())
            GTEST_SKIP() << "this system lets the test write into a read-only folder";
        drv.expect_dialog("UploadDlg", [&](test::DialogModal& d) { d.click(104); });
        EXPECT_EQ(exportbrevindal_fn(), 0);
    }
    for (const auto& box : msgbox_script::shown())
        shown.push_back(box.text);
    // At least one message must have come up; without this check the loop below would pass on an
    // export that failed silently.
    EXPECT_FALSE(shown.empty());
    for (const std::string& text : shown)
        EXPECT_EQ(text.find("has been exported"), std::string::npos) << text;
    std::vector<std::string> after;
    for (const auto& e : fs::directory_iterator(folder))
        after.push_back(e.path().filename().string());
    // A directory iterator gives no fixed order, so both lists are sorted before they are
    // compared.
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    // Equal lists also rule out a leftover temporary file, whatever its name.
    EXPECT_EQ(after, before);
}

}  // namespace
