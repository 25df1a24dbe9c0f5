// Export Panels on the roofer's hip: the panels collected from the
// counting pass, their production order, the XML file read back by
// xmllint and python's xml, and the plot and labels on "PDF File".
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <tuple>

#include "app/exchange/exportpanels_cmd.h"
#include "planview/draw/viewmap.h"
#include "estimating/detailpieces.h"
#include "estimating/exportpanels.h"
#include "estimating/quantitycount.h"
#include "estimating/sectlist.h"
#include "model/dirs.h"
#include "model/message.h"
#include "model/settings.h"
#include "model/storehooks.h"
#include "model/units.h"
#include "output/printing.h"
#include "platform/msgbox.h"
#include "platform/gdi/fonts.h"
#include "platform/winspool.h"
#include "tests/app/export_faults.h"
#include "tests/app/plot_project.h"
#include "tests/app/section_inf.h"
#include "tests/support/driver.h"
#include "tests/support/temp_dir.h"
#include "tests/support/pdf_tools.h"
#include "tests/support/print_env.h"

namespace {

namespace fs = std::filesystem;

class ExportPanels : public PlotFilesTest {
protected:
    void SetUp() override
    {
        PlotFilesTest::SetUp();
        set_metric(0);
        close_all_materials();
        free_view3d_sections();
        reset_detail_run_counter();
        ASSERT_EQ(i_crt(), 1);
        hip_ = plot_project::build();
        PROGRAM_SETTINGS& s = program_settings();
        s.exportpanels_doxml = 1;
        s.exportpanels_doplot = 0;
        s.exportpanels_dolabels = 0;
        s.exportpanels_usepath = 0;
    }
    void TearDown() override
    {
        exportpanels_free();
        free_view3d_sections();
        close_all_materials();
        PlotFilesTest::TearDown();
    }
    std::string work() const { return dir_.path().string(); }

    // Changes the hip's section defaults.
    void change_hip(const std::function<void(INF_REC&)>& change)
    {
        change_section_inf(hip_, change);
        project_flags().planes_dirty = 1;
    }

    // Runs the command with only the XML file chosen, its messages answered.
    int run_xml(const std::vector<std::string>& messages)
    {
        return run([&](test::DialogModal& d) {
            for (const std::string& m : messages)
                test::driver().expect_msgbox(IDOK, m.c_str());
            d.click(102);
        });
    }

    int run(const std::function<void(test::DialogModal&)>& handler)
    {
        auto& drv = test::driver();
        drv.expect_dialog("ExportPanelsDlg", handler);
        const int r = exportpanels_fn(nullptr);
        EXPECT_EQ(drv.pending(), 0u);
        return r;
    }

    std::string python(const std::string& code, const std::string& path)
    {
        const std::string script = work() + "/check.py";
        std::ofstream(script) << code;
        const std::string out = work() + "/check.txt";
        const std::string cmd = "/usr/bin/python3 '" + script + "' '" + path + "' > '" + out + "' 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        std::ifstream in(out);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    int hip_ = -1;
};

constexpr const char* kSummary = R"PY(import sys, math, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
print("ROOFS", root.findtext("NumberOfRoofs"), len(root.findall("Roof")))
def pts(e, p):
    n = len(e) // 2
    return [(float(e.findtext(p % ("X", i + 1))), float(e.findtext(p % ("Y", i + 1)))) for i in range(n)]
def area(ps):
    return abs(sum(ps[i][0] * ps[(i + 1) % len(ps)][1] - ps[(i + 1) % len(ps)][0] * ps[i][1]
                   for i in range(len(ps)))) / 2
def text(ft):
    inches = math.ceil(ft * 12 - 1e-6)
    return "%d'%d\"" % (inches // 12, inches % 12)
for roof in root.findall("Roof"):
    print("ROOF", roof.findtext("RoofName"), roof.findtext("NumberOfPlanes"), roof.findtext("MaterialWidth"),
          roof.findtext("MaterialCoilWidth"), roof.findtext("MaterialLength"))
    for plane in roof.findall("Plane"):
        panels = plane.findall("MetalPanel")
        orders = sorted(int(p.findtext("PanelOrder")) for p in panels)
        widths = [max(x for x, y in pts(p.find("Extents2DPolygon"), "%s2D%d")) for p in panels]
        heights = [text(max(y for x, y in pts(p.find("Extents2DPolygon"), "%s2D%d"))) for p in panels]
        total = sum(area(pts(p.find("Aligned2DPolygon"), "%s2D%d")) for p in panels)
        print("PLANE", plane.findtext("PlaneName"), plane.findtext("NumberOfPanels"), len(panels),
              orders == list(range(1, len(panels) + 1)), max(widths) <= 3.0 + 1e-6, "%.2f" % total,
              " ".join(heights))
)PY";

TEST_F(ExportPanels, HipXmlSaysWhatTheCutListSays)
{
    EXPECT_EQ(run([](test::DialogModal& d) {
                  EXPECT_TRUE(d.checked(100));
                  EXPECT_FALSE(d.enabled(120));  // plot off: its lengths choice too
                  test::driver().expect_msgbox(IDOK, "Panels information has been exported to:");
                  d.click(102);
              }),
              1);
    EXPECT_EQ(exportpanels_active(), 0);
    EXPECT_TRUE(exportpanels_list().empty());
    const std::string path = exportpanels_xml_path();
    EXPECT_EQ(path, program_dirs().projects_dir + program_dirs().project_name + "_EXPORTPANELS.XML");
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(std::system(("xmllint --noout '" + path + "'").c_str()), 0);
    EXPECT_EQ(read_file(path).rfind("<?xml version=\"1.0\"?>\r\n<VantrelPanels>\r\n", 0), 0u);
    const std::string s = python(kSummary, path);
    EXPECT_NE(s.find("ROOFS 1 1\n"), std::string::npos) << s;
    EXPECT_NE(s.find("ROOF HIP 4 3.0000000000 3.0000000000 40.0000000000\n"), std::string::npos) << s;
    const std::string trapezoid = "3'5\" 6'9\" 10'1\" 11'3\" 11'3\" 11'3\" 11'3\" 11'3\" 11'3\" 11'3\" 11'3\" 7'10\" "
                                  "4'6\" 1'2\"";
    const std::string triangle = "3'5\" 6'9\" 10'1\" 11'3\" 9'0\" 5'8\" 2'3\"";
    // The hip's planes: trapezoids 1 and 3, triangles 2 and 4.
    EXPECT_NE(s.find("PLANE HIP(1) 14 14 True True 335.41 "), std::string::npos) << s;
    EXPECT_NE(s.find("PLANE HIP(2) 7 7 True True 111.80 "), std::string::npos) << s;
    EXPECT_NE(s.find("PLANE HIP(3) 14 14 True True 335.41 "), std::string::npos) << s;
    EXPECT_NE(s.find("PLANE HIP(4) 7 7 True True 111.80 "), std::string::npos) << s;
    // The heights as the cut list gives them, in some order per plane.
    auto sorted_words = [](const std::string& line) {
        std::istringstream in(line);
        std::vector<std::string> w;
        std::string t;
        while (in >> t)
            w.push_back(t);
        std::sort(w.begin(), w.end());
        return w;
    };
    std::istringstream lines(s);
    std::string line;
    int planes = 0;
    while (std::getline(lines, line)) {
        if (line.rfind("PLANE ", 0) != 0)
            continue;
        ++planes;
        std::vector<std::string> w = sorted_words(line);
        const std::string& want = line.find(" 14 14 ") != std::string::npos ? trapezoid : triangle;
        std::vector<std::string> expected = sorted_words(want);
        for (const std::string& e : expected) {
            auto at = std::find(w.begin(), w.end(), e);
            ASSERT_NE(at, w.end()) << e << " in " << line;
            w.erase(at);
        }
    }
    EXPECT_EQ(planes, 4);
}

// The export over a list that still stands for the project lays the kept
// planes again, and writes what it writes after a whole build; a section
// changed behind the list's back is built again.
TEST_F(ExportPanels, KeptPlanesExportAsAWholeBuild)
{
    auto export_text = [&] {
        HeldMessages held;
        exportpanels_collect();
        EXPECT_EQ(exportpanels_write_xml(), 1);
        exportpanels_free();
        return read_file(exportpanels_xml_path());
    };
    auto whole_build = [&] {
        free_view3d_sections();
        return export_text();
    };
    change_section_inf(hip_, [](INF_REC& inf) { inf.substrate_material = 4; });
    const std::string fresh = whole_build();
    ASSERT_NE(fresh.find("<MetalPanel>"), std::string::npos);
    // The list counted (as for a quote), then exported twice: no build,
    // and the panels the first export laid are taken again.
    ASSERT_EQ(metaldata_to_view3d(2), 1);
    calculate_quantities();
    const std::uint64_t builds = planes_builds();
    EXPECT_EQ(export_text(), fresh);
    EXPECT_EQ(export_text(), fresh);
    EXPECT_EQ(planes_builds(), builds);
    // The counts the export left (with the substrate) are the ones a count
    // after a whole build makes.
    auto results = [] {
        std::vector<std::tuple<double, double, std::size_t, std::size_t>> r;
        for (const V3D_SECTLIST& n : coverage_list_read())
            for (const PLANE_RESULT& p : n.results)
                r.emplace_back(p.area, p.net_area, p.cuts.size(), p.substrate_items.size());
        return r;
    };
    const auto kept = results();
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(std::get<3>(kept.front()), 1u);
    free_view3d_sections();
    ASSERT_EQ(metaldata_to_view3d(2), 1);
    calculate_quantities();
    EXPECT_EQ(results(), kept);
    // Counted for a quote, not by the export: laid again for its panels.
    EXPECT_EQ(export_text(), fresh);
    EXPECT_EQ(results(), kept);
    // Wider panels stored without the change being announced: the list no
    // longer stands for the project and is built again.
    change_section_inf(hip_, [](INF_REC& inf) { inf.panel_width = 2.0; });
    const std::string narrow = export_text();
    EXPECT_NE(narrow, fresh);
    EXPECT_NE(planes_builds(), builds);
    EXPECT_EQ(narrow, whole_build());
}

TEST_F(ExportPanels, CancelExportsNothing)
{
    EXPECT_EQ(run([](test::DialogModal& d) { d.click(103); }), 0);
    EXPECT_FALSE(fs::exists(exportpanels_xml_path()));
}

TEST_F(ExportPanels, UsePathPutsTheFileThere)
{
    PROGRAM_SETTINGS& s = program_settings();
    s.exportpanels_usepath = 1;
    s.exportpanels_path = work();
    EXPECT_EQ(exportpanels_xml_path(), (fs::path(work()) / (program_dirs().project_name + "_EXPORTPANELS.XML")).string());
}

// "PDF File" for one test, with the fonts a PDF reader sees.
struct PdfPrinting {
    PdfPrinting()
    {
        gdi::set_font_engine(gdi::FontEngineKind::FreeType);
        env = std::make_unique<PrintEnvironment>();
        output_install();
    }
    ~PdfPrinting()
    {
        set_fake_printers(nullptr);
        set_printer_exists(nullptr);
        env.reset();
        gdi::set_font_engine(gdi::FontEngineKind::Builtin);
    }
    PdfPrinting(const PdfPrinting&) = delete;
    PdfPrinting& operator=(const PdfPrinting&) = delete;
    std::unique_ptr<PrintEnvironment> env;
};

TEST_F(ExportPanels, LabelsOnPdfFileTakeTwoSheets)
{
    PdfPrinting pdf_printing;
    const auto& env = pdf_printing.env;
    PROGRAM_SETTINGS& s = program_settings();
    s.report_printer = "PDF File,PDF," + env->documents();
    s.exportpanels_doxml = 0;
    s.exportpanels_dolabels = 1;
    s.exportpanels_labellengths = 1;
    auto& drv = test::driver();
    EXPECT_EQ(run([&](test::DialogModal& d) {
                  EXPECT_TRUE(d.enabled(130));
                  drv.expect_msgbox(IDOK, "Please ensure Avery 5160 labels are loaded.");
                  drv.expect_msgbox(IDOK, "Panel labels have been printed.");
                  d.click(102);
              }),
              1);
    const std::vector<std::string> files = PrintEnvironment::files(env->documents());
    ASSERT_EQ(files.size(), 1u);
    const std::string pdf = env->documents() + "/" + files[0];
    EXPECT_EQ(pdf_info(pdf, "Pages"), "2");
    // The labels' file, in a folder the user did not choose, is named once,
    // in the closing message.
    EXPECT_EQ(msgbox_script::shown().back().text, "Panel labels have been printed.\n\nSaved as:\n" + pdf);
    int ids = 0;
    for (int page = 1; page <= 2; ++page) {
        int on_page = 0;
        for (const PdfWord& w : pdf_words(pdf, page))
            on_page += w.text.rfind("HIP_", 0) == 0;
        EXPECT_EQ(on_page, page == 1 ? 30 : 12);
        ids += on_page;
    }
    EXPECT_EQ(ids, 42);
    // The 31st label: top left of the second sheet (the 5160 grid's first cell).
    const std::vector<PdfWord> second = pdf_words(pdf, 2);
    ASSERT_FALSE(second.empty());
    const PdfWord& first = second.front();
    EXPECT_LT(first.x_min, 0.19 * 72 + 2.625 * 72);
    EXPECT_LT(first.y_max, 0.5 * 72 + 72);
}

// Coverage that lays no panel down the slope exports a file without roofs.
TEST_F(ExportPanels, NoRoofWhereNoPanelRunsDownTheSlope)
{
    stock_tile_exposures({{3, 6.0}});
    const struct {
        const char* what;
        std::function<void(INF_REC&)> change;
    } cases[] = {
        {"tiles only",
         [](INF_REC& inf) {
             inf.coverage_type = 1;
             inf.tile_material = 3;
         }},
        {"horizontal grid", [](INF_REC& inf) { inf.grid_orientation = 'H'; }},
    };
    for (const auto& c : cases) {
        change_hip(c.change);
        EXPECT_EQ(run_xml({"Panels information has been exported to:"}), 1) << c.what;
        const std::string path = exportpanels_xml_path();
        EXPECT_EQ(std::system(("xmllint --noout '" + path + "'").c_str()), 0) << c.what;
        const std::string s = python(kSummary, path);
        EXPECT_EQ(s, "ROOFS 0 0\n") << c.what;
        fs::remove(path);
        change_hip([](INF_REC& inf) {
            inf.coverage_type = 0;
            inf.grid_orientation = 'V';
        });
    }
}

// A width and length that match no size row of the panel: the coil width
// is the panel width, after the rebuild's warning.
TEST_F(ExportPanels, PanelWithoutASizeRowTakesItsWidthAsCoilWidth)
{
    change_hip([](INF_REC& inf) { inf.panel_width = 2.0; });
    EXPECT_EQ(run_xml({"WARNING: Length or width in section HIP defaults does not match materials database.",
                       "Panels information has been exported to:"}),
              1);
    const std::string s = python(kSummary, exportpanels_xml_path());
    EXPECT_NE(s.find("ROOF HIP 4 2.0000000000 2.0000000000 40.0000000000\n"), std::string::npos) << s;
}

// Where the file cannot be made or written, the run says so and leaves no
// part of a file behind.
TEST_F(ExportPanels, UnwritableFileLeavesNothingBehind)
{
    const std::string path = exportpanels_xml_path();
    {
        ReadOnlyFolder read_only(fs::path(path).parent_path().string());
        if (!read_only.holds())
            GTEST_SKIP() << "this system lets the test write into a read-only folder";
        EXPECT_EQ(run_xml({"ERROR(xml_open): Could not open XML file.", "ERROR: Could not open Export Panels file."}),
                  1);
    }
    EXPECT_FALSE(fs::exists(path));
    {
        FullDiskFor full("_EXPORTPANELS.XML");
        EXPECT_EQ(run_xml({"ERROR(xml_close): Could not close XML file.", "ERROR: Could not write Export Panels file."}),
                  1);
    }
    EXPECT_FALSE(fs::exists(path));
}

// The plot: a page per plane, named, with the plane's panel numbers; the
// plane as the plan shows it, so the panel first in production order (the
// largest x along the run) lies furthest right.
TEST_F(ExportPanels, PlotOnPdfFileHasAPagePerPlane)
{
    PdfPrinting pdf_printing;
    const auto& env = pdf_printing.env;
    PROGRAM_SETTINGS& s = program_settings();
    s.plot_printer = "PDF File,PDF," + env->documents();
    s.exportpanels_doxml = 0;
    s.exportpanels_doplot = 1;
    s.exportpanels_plotlengths = 1;
    const VIEW_WINDOW before = view_window();
    auto& drv = test::driver();
    EXPECT_EQ(run([&](test::DialogModal& d) {
                  EXPECT_TRUE(d.enabled(120));
                  drv.expect_msgbox(IDOK, "Please ensure paper is loaded.");
                  drv.expect_msgbox(IDOK, "Panels information has been plotted.");
                  d.click(102);
              }),
              1);
    EXPECT_EQ(view_window().world.xmax, before.world.xmax);
    EXPECT_EQ(view_window().world.ymin, before.world.ymin);
    EXPECT_EQ(view_window().area.right, before.area.right);
    // The production order of the planes as the command computed it.
    exportpanels_collect();
    std::map<int, int> first_in_order;  // plane: panel number of order 1
    for (const auto& [key, node] : exportpanels_list())
        if (node.panel_order == 1)
            first_in_order[node.plane_number] = node.panel_number;
    exportpanels_free();
    ASSERT_EQ(first_in_order.size(), 4u);

    const std::vector<std::string> files = PrintEnvironment::files(env->documents());
    ASSERT_EQ(files.size(), 1u);
    const std::string pdf = env->documents() + "/" + files[0];
    ASSERT_EQ(pdf_info(pdf, "Pages"), "4");
    EXPECT_EQ(msgbox_script::shown().back().text, "Panels information has been plotted.\n\nSaved as:\n" + pdf);
    for (int page = 1; page <= 4; ++page) {
        const std::vector<PdfWord> words = pdf_words(pdf, page);
        std::string title;
        std::map<int, double> numbers;  // panel number: its x
        for (std::size_t i = 0; i < words.size(); ++i) {
            if (words[i].text == "Plane:" && i + 1 < words.size())
                title = "Plane: " + words[i + 1].text;
            const std::string& t = words[i].text;
            if (!t.empty() && t.find_first_not_of("0123456789") == std::string::npos)
                numbers[std::stoi(t)] = (words[i].x_min + words[i].x_max) / 2.0;
        }
        EXPECT_EQ(title, "Plane: HIP(" + std::to_string(page) + ")");
        const int panels = page % 2 ? 14 : 7;
        ASSERT_EQ(static_cast<int>(numbers.size()), panels) << page;
        EXPECT_EQ(numbers.begin()->first, 1);
        EXPECT_EQ(numbers.rbegin()->first, panels);
        double rightmost = -1.0;
        int at = 0;
        for (const auto& [number, x] : numbers)
            if (x > rightmost) {
                rightmost = x;
                at = number;
            }
        EXPECT_EQ(at, first_in_order[page]) << page;
    }
}

// Without the printer the plot and the labels say why and claim nothing.
TEST_F(ExportPanels, NoPrinterNoSuccessMessage)
{
    PdfPrinting pdf_printing;
    PROGRAM_SETTINGS& s = program_settings();
    s.plot_printer = "No Such Plotter,winspool,Ne00:";
    s.report_printer = "No Such Printer,winspool,Ne01:";
    s.exportpanels_doxml = 0;
    s.exportpanels_doplot = 1;
    s.exportpanels_dolabels = 1;
    auto& drv = test::driver();
    EXPECT_EQ(run([&](test::DialogModal& d) {
                  drv.expect_msgbox(IDOK, "Please ensure paper is loaded.");
                  drv.expect_msgbox(IDOK, "ERROR(GetMyPrinterDC): Could not open printer.");
                  drv.expect_msgbox(IDOK, "Please ensure Avery 5160 labels are loaded.");
                  drv.expect_msgbox(IDOK, "ERROR(GetMyPrinterDC): Could not open printer.");
                  d.click(102);
              }),
              1);
    EXPECT_TRUE(PrintEnvironment::files(pdf_printing.env->documents()).empty());
}

// Panels of one plane given directly: a square of side 1 at x from `at`.
void add_square(double x, double y)
{
    exportpanels_addpanel(std::vector<V3D_POINT>{{x, y, 0, 1}, {x + 1, y, 0, 1}, {x + 1, y + 1, 0, 1}, {x, y + 1, 0, 1}},
                          1.0);
}

TEST(ExportPanelsOrder, KeysWithinAHundredthGoBySmallestY)
{
    const V3D_POINT normal{0, 0, -1, 1}, run{-1, 0, 0, 1};  // run rotation: the identity
    struct Case {
        double second_x;
        int first_order, second_order;
    } cases[] = {
        {0.005, 2, 1},  // the largest x agree within 0.01: smaller y first
        {0.02, 2, 1},   // the larger x first
        {-0.02, 1, 2},
    };
    for (const Case& c : cases) {
        exportpanels_free();
        exportpanels_set_active(1);
        exportpanels_setplane(0, 3.0, 40.0, "Roof", 1, normal, run, 0);
        add_square(0.0, 5.0);
        add_square(c.second_x, 0.0);
        exportpanels_compute_panelorder();
        ASSERT_EQ(exportpanels_list().size(), 2u);
        auto it = exportpanels_list().begin();
        EXPECT_EQ(it->second.panel_order, c.first_order) << c.second_x;
        EXPECT_EQ(std::next(it)->second.panel_order, c.second_order) << c.second_x;
    }
    exportpanels_free();
}

TEST(ExportPanelsOrder, ListSortsByNameWithoutCasePlaneAndPanel)
{
    exportpanels_free();
    exportpanels_set_active(1);
    const V3D_POINT normal{0, 0, -1, 1}, run{-1, 0, 0, 1};
    exportpanels_setplane(0, 3.0, 40.0, "b", 2, normal, run, 0);
    add_square(0, 0);
    exportpanels_setplane(0, 3.0, 40.0, "A", 1, normal, run, 0);
    add_square(0, 0);
    add_square(2, 0);
    exportpanels_setplane(0, 3.0, 40.0, "B", 1, normal, run, 0);
    add_square(0, 0);
    // A zero run direction or a plane seen edge on records nothing.
    exportpanels_setplane(0, 3.0, 40.0, "C", 1, normal, V3D_POINT{0, 0, 0, 1}, 0);
    add_square(0, 0);
    exportpanels_setplane(0, 3.0, 40.0, "C", 1, V3D_POINT{1, 0, 0, 1}, run, 0);
    add_square(0, 0);
    // Pieces across the slope are not exported.
    exportpanels_setplane(0, 3.0, 40.0, "D", 1, normal, run, 1);
    add_square(0, 0);
    std::vector<std::string> ids;
    for (const auto& [key, node] : exportpanels_list())
        ids.push_back(exportpanels_panel_id(node));
    EXPECT_EQ(ids, (std::vector<std::string>{"A_1_1", "A_1_2", "B_1_1", "b_2_1"}));
    EXPECT_EQ(exportpanels_count_roofs(), 2);
    EXPECT_EQ(exportpanels_count_planes(exportpanels_list().begin()), 1);
    EXPECT_EQ(exportpanels_count_planes(std::next(exportpanels_list().begin(), 2)), 2);
    EXPECT_EQ(exportpanels_count_panels(exportpanels_list().begin()), 2);
    exportpanels_free();
    EXPECT_EQ(exportpanels_active(), 0);
}

}  // namespace
