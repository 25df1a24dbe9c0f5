// Export Report on the roofer's hip: the XML file read back by xmllint and
// python's xml, the dialog's boxes, the clipboard and the folder choice.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/exchange/exportreport_cmd.h"
#include "estimating/detailpieces.h"
#include "estimating/exportreport.h"
#include "estimating/sectlist.h"
#include "materials/extras.h"
#include "model/dirs.h"
#include "model/settings.h"
#include "model/units.h"
#include "platform/crt.h"
#include "platform/kernel.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "tests/app/export_faults.h"
#include "tests/app/plot_project.h"
#include "tests/app/section_inf.h"
#include "tests/support/driver.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Fixture for the tests that run the whole command. SetUp puts the program-wide settings,
// materials and sections into a known state and builds the hip; a test then drives the dialog
// through run() and checks the file through summary() or xmllint_passes().
class ExportReport : public PlotFilesTest {
protected:
    void SetUp() override
    {
        PlotFilesTest::SetUp();
        set_metric(0);
        close_all_materials();
        free_view3d_sections();
        reset_detail_run_counter();
        // A fatal failure here ends SetUp, so the test body does not run and hip_ stays -1.
        ASSERT_EQ(i_crt(), 1);
        hip_ = plot_project::build();
        PROGRAM_SETTINGS& s = program_settings();
        // These settings outlive a single run: the dialog's choices are still in them afterwards.
        // Without the reset, a test that turned Save off would change which boxes the next one
        // finds checked.
        exportreport_settings() = EXPORTREPORT_SETTINGS{};
        // With the tab text folder off, the report goes to the path that xml_path() gives.
        s.usetabtextdir = 0;
    }
    void TearDown() override
    {
        // The sections and materials are program-wide, so they are released here before the base
        // class takes down its own part.
        free_view3d_sections();
        close_all_materials();
        PlotFilesTest::TearDown();
    }
    std::string work() const { return dir_.path().string(); }
    // Builds the expected path from the project name, without asking exportreport_path(), so the
    // tests check the command against a separate answer.
    static std::string xml_path() { return project_file_path(program_dirs().project_name + "_EXPORTREPORT.XML"); }

    // Runs the command, the dialog answered by the handler; its result.
    int run(const std::function<void(test::DialogModal&)>& handler)
    {
        auto& drv = test::driver();
        // The handler has to be queued before the command starts, because exportreport_fn returns
        // only after the dialog has been answered.
        drv.expect_dialog("ExportReportDlg", handler);
        const int r = exportreport_fn(nullptr);
        // Nothing may be left in the queue; a command that returned without opening the dialog
        // would otherwise go unnoticed.
        EXPECT_EQ(drv.pending(), 0u);
        return r;
    }

    // What python's xml reads of the file: one "key value" a line.
    std::string summary(const std::string& path)
    {
        const std::string script = work() + "/summary.py";
        // The stream is a temporary, destroyed at the end of this statement, so the script is
        // flushed and closed before python runs it.
        std::ofstream(script) << R"PY(import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
print("ROOT", root.tag)
print("PROJECT", root.findtext("General/ProjectName"), root.findtext("General/ProjectUnitOfMeasure"))
print("HEADERS", " ".join(h.findtext("HeaderName") for h in root.iter("Header")))
for s in root.iter("CoverageSection"):
    print("SECTION", s.findtext("CoverageSectionName"), "%.2f" % float(s.findtext("CoverageSectionArea")),
          s.findtext("CoverageType"), s.findtext("CoverageMetalPanelIndex"))
    for p in s.iter("CoveragePlane"):
        q = sum(int(m.findtext("CoverageMetalPanelQuantity")) for m in p.iter("CoverageMetalPanel"))
        print("PLANE", p.findtext("CoveragePlaneName"), p.findtext("CoveragePlaneSlope"), q)
panels = list(root.iter("CoverageMetalPanel"))
print("QUANTITY", sum(int(m.findtext("CoverageMetalPanelQuantity")) for m in panels))
print("TOTAL", "%.6f" % sum(float(m.findtext("CoverageMetalPanelTotalLength")) for m in panels))
print("AREAS", all(m.find("CoverageMetalPanelArea") is not None for m in panels))
print("WASTE", "nan" in " ".join(m.findtext("CoverageMetalPanelWaste") for m in panels))
print("TEXTS", " ".join(sorted(set(m.findtext("CoverageMetalPanelLengthText") for m in panels))))
print("DBPANELS", " ".join(m.findtext("DatabaseMetalPanelId") + ":" + m.findtext("DatabaseMetalPanelIndex")
                           for m in root.iter("DatabaseMetalPanel")))
print("GROUPS", " ".join(c.tag for c in root))
)PY";
        const std::string out = work() + "/summary.txt";
        // Error output goes into the same file, so a python traceback shows up in the text that
        // the failing checks print.
        const std::string cmd = "/usr/bin/python3 '" + script + "' '" + path + "' > '" + out + "' 2>&1";
        // EXPECT rather than ASSERT, since gtest's fatal checks can only be used in functions that
        // return void.
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        std::ifstream in(out);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static bool xmllint_passes(const std::string& path)
    {
        return std::system(("xmllint --noout '" + path + "'").c_str()) == 0;
    }

    // Section number of the hip, for tests that change the section; -1 until SetUp has built it.
    int hip_ = -1;
};

TEST_F(ExportReport, HipFileSaysWhatTheCutListSays)
{
    EXPECT_EQ(run([](test::DialogModal& d) {
                  EXPECT_EQ(d.text(100), xml_path());
                  EXPECT_TRUE(d.checked(101));
                  EXPECT_FALSE(d.checked(102));
                  d.click(103);
              }),
              1);
    ASSERT_TRUE(fs::exists(xml_path()));
    EXPECT_TRUE(xmllint_passes(xml_path()));
    // rfind with position 0 matches only at the very start, so this pins the opening two lines and
    // their CR LF endings.
    EXPECT_EQ(read_file(xml_path()).rfind("<?xml version=\"1.0\"?>\r\n<VantrelReport>\r\n", 0), 0u);
    const std::string s = summary(xml_path());
    EXPECT_NE(s.find("ROOT VantrelReport\n"), std::string::npos) << s;
    EXPECT_NE(s.find("GROUPS General Coverage Details CoverageItems OverlapItems SubstrateItems DetailItems Extras "
                     "Database\n"),
              std::string::npos)
        << s;
    EXPECT_NE(s.find("SECTION HIP 894.43 Metal Panel 0\n"), std::string::npos) << s;
    // The slope is compared as text, so its ten decimals are part of what is checked. The quantity
    // that follows it is left open here.
    for (int g = 1; g <= 4; ++g)
        EXPECT_NE(s.find("PLANE HIP(" + std::to_string(g) + ") 6.0000000000 "), std::string::npos) << s;
    // The sum over the panels of all planes. The newline in the searched text closes the number,
    // so 420 would not match.
    EXPECT_NE(s.find("QUANTITY 42\n"), std::string::npos) << s;
    EXPECT_NE(s.find("TOTAL 344.333333\n"), std::string::npos) << s;
    EXPECT_NE(s.find("AREAS True\n"), std::string::npos) << s;
    EXPECT_NE(s.find("WASTE False\n"), std::string::npos) << s;
    // One id:index pair and then the end of the line: the panel is listed once, however many cut
    // pieces use it.
    EXPECT_NE(s.find("DBPANELS 0:0\n"), std::string::npos) << s;
    // The title block's own records never appear among the headers.
    EXPECT_EQ(s.find("%SCALE"), std::string::npos) << s;
    EXPECT_EQ(s.find("%COMPANYNAME"), std::string::npos) << s;
}

TEST_F(ExportReport, ClipboardOnlyLeavesNoFile)
{
    EXPECT_EQ(run([](test::DialogModal& d) {
                  d.click(101);  // Save off: nothing checked, OK disabled
                  EXPECT_FALSE(d.enabled(103));
                  // Either target is enough to enable OK, so turning the clipboard on brings it
                  // back while Save stays off.
                  d.click(102);
                  EXPECT_TRUE(d.enabled(103));
                  d.click(103);
              }),
              1);
    EXPECT_FALSE(fs::exists(xml_path()));
    const std::string text = clipboard::contents().text;
    EXPECT_EQ(text.rfind("<?xml", 0), 0u) << text.substr(0, 80);
    EXPECT_NE(text.find("</VantrelReport>"), std::string::npos);
    // The choices made in the dialog are kept in the settings after the command has ended.
    EXPECT_EQ(exportreport_settings().save, 0);
    EXPECT_EQ(exportreport_settings().toclipboard, 1);
}

TEST_F(ExportReport, CancelWritesNothing)
{
    // Cancel returns 0, the same value as a failed export, so the result alone does not tell the
    // two apart.
    EXPECT_EQ(run([](test::DialogModal& d) { d.click(104); }), 0);
    EXPECT_FALSE(fs::exists(xml_path()));
}

TEST_F(ExportReport, MissingTabTextFolderFallsBackToProject)
{
    PROGRAM_SETTINGS& s = program_settings();
    s.usetabtextdir = 1;
    // This folder is never created, so the setting points at nothing when the command runs.
    s.tabtextdir = work() + "/GONE";
    EXPECT_EQ(run([](test::DialogModal& d) { d.click(103); }), 1);
    EXPECT_TRUE(fs::exists(xml_path()));
    // The command turns the setting off itself when it falls back, which is why it has to be set
    // again for the second half.
    EXPECT_EQ(s.usetabtextdir, 0);

    s.usetabtextdir = 1;
    s.tabtextdir = work();
    EXPECT_EQ(exportreport_path(), (fs::path(work()) / (program_dirs().project_name + "_EXPORTREPORT.XML")).string());
}

// A width and length that match no size row: no row index, no areas, and
// the panel is not among the database's panels.
TEST_F(ExportReport, PanelWithoutASizeRow)
{
    change_section_inf(hip_, [](INF_REC& inf) { inf.panel_width = 2.0; });
    project_flags().planes_dirty = 1;
    EXPECT_EQ(run([](test::DialogModal& d) {
                  // Queued while the dialog is open, so it is ready before the click on OK. The
                  // warning does not stop the export: run() still returns 1.
                  test::driver().expect_msgbox(
                      IDOK, "WARNING: Length or width in section HIP defaults does not match materials database.");
                  d.click(103);
              }),
              1);
    ASSERT_TRUE(xmllint_passes(xml_path()));
    const std::string s = summary(xml_path());
    // The section's area is the same as with a matching size; only the index changes, from 0 to
    // -1.
    EXPECT_NE(s.find("SECTION HIP 894.43 Metal Panel -1\n"), std::string::npos) << s;
    EXPECT_NE(s.find("AREAS False\n"), std::string::npos) << s;
    EXPECT_NE(s.find("WASTE False\n"), std::string::npos) << s;
    // The space before the newline comes from print, which separates the label from an empty list.
    EXPECT_NE(s.find("DBPANELS \n"), std::string::npos) << s;
}

// A file that cannot be made or written: the command says so, fails, and
// leaves neither a part of a file nor a clipboard text.
TEST_F(ExportReport, UnwritableFileLeavesNothingBehind)
{
    // Save is on by default, so both targets are now chosen and the test can show that a failed
    // file also keeps the text off the clipboard.
    exportreport_settings().toclipboard = 1;
    const std::string before = clipboard::contents().text;
    // The returned handler copies the vector but not the characters, so the strings must outlive
    // run(). Literals do, and so does text, which is declared before the call.
    auto answer = [](std::vector<const char*> messages) {
        return [messages](test::DialogModal& d) {
            for (const char* m : messages)
                test::driver().expect_msgbox(IDOK, m);
            d.click(103);
        };
    };
    {
        // Each fault object lives in its own block, so this one is gone before the full disk is
        // set up.
        ReadOnlyFolder read_only(fs::path(xml_path()).parent_path().string());
        // Some accounts, such as root, are not held back by folder permissions. The skip leaves
        // the whole test, including the full disk part.
        if (!read_only.holds())
            GTEST_SKIP() << "this system lets the test write into a read-only folder";
        EXPECT_EQ(run(answer({"ERROR(xml_open): Could not open XML file.", "ERROR: Could not open Export Report file."})),
                  0);
    }
    EXPECT_FALSE(fs::exists(xml_path()));
    {
        FullDiskFor full("_EXPORTREPORT.XML");
        const std::string text = "ERROR: Could not write Export Report file " + xml_path() +
                                 " (No space left on device); an earlier one was left as it was.";
        EXPECT_EQ(run(answer({text.c_str()})), 0);
    }
    EXPECT_FALSE(fs::exists(xml_path()));
    EXPECT_EQ(clipboard::contents().text, before);
}

// A header or extras file that cannot be read: no report short of it. The
// command says which file and why, once, fails, and the earlier report
// stays as it was. A header file that is not there is made as the report
// reads it: a read of it that fails names it, not the work file it is
// written to first.
TEST_F(ExportReport, AFileThatCannotBeReadLeavesTheEarlierReport)
{
    // One extras record is stored first, so that the extras file exists to be read and the last
    // check has a known text to find.
    ASSERT_EQ(open_extrasfile(0, 1), 1);
    ASSERT_EQ(put_extras_version(0), 1);
    EXTRA_REC e;
    e.description = "Skylight";
    ASSERT_EQ(put_extrarec(0, e, 0), 1);
    ASSERT_EQ(close_extrasfile(0), 1);
    write_file(xml_path(), "an earlier report\n");
    const struct {
        const char* file;
        crt::FileCall call;
        bool missing;
    } cases[] = {{"MULT.HDR", crt::FileCall::Open, false},
                 {"MULT.HDR", crt::FileCall::Read, false},
                 {"MULT.HDR", crt::FileCall::Read, true},
                 {"EXTRAS.XTR", crt::FileCall::Read, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.missing ? " missing" : ""));
        const std::string path = project_file_path(c.file);
        if (c.missing)
            fs::remove(resolve_ci(path));
        else
            ASSERT_TRUE(fs::exists(resolve_ci(path)));
        const std::string text = "ERROR: Could not read " + path + " (Input/output error). The Export Report file " +
                                 xml_path() + " was not written; an earlier one was left as it was.";
        // The list of shown boxes is emptied for each case, so the size check below counts this
        // run's messages only.
        msgbox_script::clear_shown();
        EXPECT_EQ(run([&](test::DialogModal& d) {
                      // The file, or the work file it is made in.
                      crt::set_file_call_hook([&](crt::FileCall call, const char* p) {
                          return call == c.call && std::string(p ? p : "").rfind(path, 0) == 0 ? EIO : 0;
                      });
                      test::driver().expect_msgbox(IDOK, text);
                      d.click(103);
                  }),
                  0);
        // The hook refers to c and path, which end with this pass of the loop, so it must be
        // removed before then. It would also disturb later file calls.
        crt::set_file_call_hook({});
        EXPECT_EQ(msgbox_script::pending(), 0u);
        ASSERT_EQ(msgbox_script::shown().size(), 1u);
        EXPECT_EQ(msgbox_script::shown().front().text, text);
        EXPECT_EQ(read_file(xml_path()), "an earlier report\n");
    }
    // With the hook gone the same project exports normally, so the failed runs left nothing that
    // blocks a later one, and the earlier report is now replaced.
    EXPECT_EQ(run([](test::DialogModal& d) { d.click(103); }), 1);
    EXPECT_NE(read_file(xml_path()).find("<ExtraDescription>Skylight</ExtraDescription>"), std::string::npos);
}

// Plain TEST cases: these functions work on values alone and need no project or dialog.
TEST(ExportReportValues, QuantitiesAndWasteAsWritten)
{
    const struct {
        double q;
        // A fraction is rounded up to a whole piece, except for a tiny excess: 3.005 stays 3,
        // while 3.02 becomes 4.
        int written;
    } quantities[] = {{3.0, 3}, {3.005, 3}, {3.02, 4}, {0.5, 1}};
    for (const auto& c : quantities)
        EXPECT_EQ(exportreport_item_quantity(c.q), c.written) << c.q;
    const struct {
        // Waste is an area, given as a percentage of length times width: 7.5 over 10 by 3 is 25.
        // Results above 99 are held at 99, so 120 is written as 99.
        double waste, length, width, written;
    } wastes[] = {
        {0.00004 * 30.0, 10.0, 3.0, 0.0},  // 0.004 percent
        {1.2 * 30.0, 10.0, 3.0, 99.0},     // 120 percent
        {0.25 * 30.0, 10.0, 3.0, 25.0},
        {0.0, 0.0, 3.0, 0.0},              // a zero length: 0, never "nan"
    };
    for (const auto& c : wastes)
        EXPECT_DOUBLE_EQ(exportreport_waste_percent(c.waste, c.length, c.width), c.written) << c.waste;
}

TEST(ExportReportValues, UsedMaterialsKeepTheFirstSizeRow)
{
    // The list is shared by the whole program, so it is emptied before the counts below and again
    // at the end.
    exportreport_freedb();
    exportreport_adddb(0, 5, 2);
    // Repeats the pair 0, 5 with another size row: no entry is added and row 2 stays. The next
    // call differs in its first number and makes the second entry.
    exportreport_adddb(0, 5, 3);
    exportreport_adddb(3, 5, 0);
    ASSERT_EQ(exportreport_db().size(), 2u);
    EXPECT_EQ(exportreport_db().front().size_row, 2);
    exportreport_freedb();
    EXPECT_TRUE(exportreport_db().empty());
}

}  // namespace
