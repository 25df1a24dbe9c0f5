// The quote page, the plot and the materials editor leave the plan and
// the 3D scene as they found them: after each, in one program run, a full
// redraw of the plan draws the same frame from as many display records,
// and the 3D scene rebuilt holds the same planes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/exchange/materialsdlg.h"
#include "app/plot/plotjob.h"
#include "planview/draw/dlist.h"
#include "planview/draw/drawoptions.h"
#include "planview/hooks/plotstate.h"
#include "planview/hooks/quotestate.h"
#include "planview/draw/redraw.h"
#include "planview/draw/viewmap.h"
#include "estimating/quote/quote.h"
#include "estimating/quote/quoterender.h"
#include "estimating/sectlist.h"
#include "geometry/bsptree.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/shellhooks.h"
#include "output/plot/plotsheet.h"
#include "output/plot/plotout.h"
#include "output/printing.h"
#include "platform/gdi/fonts.h"
#include "platform/winspool.h"
#include "tests/app/shell_fixture.h"
#include "tests/geometry/generated_project.h"
#include "tests/support/plan_check.h"
#include "tests/support/message_boxes.h"
#include "tests/support/print_env.h"
#include "tests/support/temp_dir.h"

namespace {

// What the user sees of the project: the plan's frame after a full redraw
// with its display record count, and the 3D scene's planes.
struct Picture {
    std::vector<std::uint32_t> frame;
    std::size_t records = 0;
    std::string scene;
    int scene_planes = 0;
};

std::string scene_listing()
{
    std::string out;
    char line[128];
    for (const auto& node : bsp_tree().nodes) {
        const V3D_POLYLIST& p = *node->plane;
        std::snprintf(line, sizeof line, "plane %d kind %d cuts %zu\n", p.id, static_cast<int>(p.kind),
                      p.cutlines.size());
        out += line;
        if (p.polygon)
            for (const V3D_POINT& v : p.polygon->vertices) {
                std::snprintf(line, sizeof line, " %.6f %.6f %.6f\n", v.x, v.y, v.z);
                out += line;
            }
    }
    return out;
}

// Both built afresh from the project, as after its opening.
Picture picture()
{
    Picture p;
    project_flags().planes_dirty = 1;
    redraw_view(1, 1);
    p.frame = plancheck::plan_pixels();
    p.records = dlist_nodes().size();
    view3d_rebuild_request() = 1;
    metaldata_to_view3d(0);
    p.scene = scene_listing();
    p.scene_planes = bsp_plane_count();
    return p;
}

// A page of a 2D view and the price report, with a 3D view or without.
void quote_page(bool with_3d)
{
    QUOTE_PAGE_METRICS& m = quote_page_metrics();
    m.ppi_x = m.ppi_y = 600;
    m.printable_width = 8 * 600;
    m.printable_height = 10 * 600;
    m.zoom = 5;
    set_quote_render_mode(QUOTE_RENDER_EDITOR);
    QUOTE_ITEM view2d;
    view2d.type = QUOTE_VIEW2D_ITEM;
    view2d.x1 = 0.5, view2d.y1 = 5, view2d.x2 = 4, view2d.y2 = 1.5;
    view2d.data = QUOTE_VIEW2D{101};
    QUOTE_ITEM report;
    report.type = QUOTE_REPORT_ITEM;
    QUOTE_TEXTFILE r;
    std::snprintf(r.name.data(), r.name.size(), "PRICE");
    r.font = quote_initial_font();
    report.data = r;
    QUOTE_ITEM multi;
    multi.type = QUOTE_MULTI_ITEM;
    multi.x1 = 0.5, multi.y1 = 9.5, multi.x2 = 7.5, multi.y2 = 5.5;
    multi.items = {report};
    quote_current_page() = {view2d, multi};
    if (with_3d) {
        QUOTE_ITEM view3d = view2d;
        view3d.type = QUOTE_VIEW3D_ITEM;
        view3d.x1 = 4.2, view3d.x2 = 7.7;
        view3d.data = QUOTE_VIEW3D{};
        quote_current_page().push_back(view3d);
    }
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 960, 1200);
    HGDIOBJ old = SelectObject(dc, bitmap);
    draw_quote_page(nullptr, dc, 1);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    set_quote_render_mode(QUOTE_RENDER_NONE);
}

// The Plot command on sheet D without border: `inside` acts in the
// dialog after its first pass and ends it.
void run_plot(int type, const std::function<void(test::DialogModal&)>& inside)
{
    PROGRAM_SETTINGS& s = program_settings();
    s.plot_plottype = type;
    s.plot_border = 0;
    s.export_plotsize = s.printer_plotsize = 3;
    s.plot_autocenter = 0;
    s.usedxfdir = 0;
    plot_scaleratio() = 1.0;
    auto& drv = test::driver();
    drv.expect_dialog("PlotPreviewDlg", [&](test::DialogModal& d) {
        d.advance_time(150);  // the first pass runs from the timer
        inside(d);
    });
    plot_fn(nullptr);
    EXPECT_EQ(drv.pending(), 0u);
}

void plot_and_exit(test::DialogModal& d)
{
    test::driver().expect_dialog("PlotPromptDlg", [](test::DialogModal& p) { p.click(100); });
    d.click(120);
}

class OperationsLeaveThePlan : public ShellTest {
protected:
    // A new project of eight sections (gables, hips, an L, a dormer, a
    // skylight, a connected gable), estimated, the plan around them.
    void open_project()
    {
        start();
        open_new_project(dir_.path().string() + "/");
        ASSERT_EQ(generated::add_generated_sections(8), 1);
        project_changed();
        start_sec(0, 0);  // the whole project shown
        const double x0 = store_world_x(-10), x1 = store_world_x(320);
        const double y0 = store_world_y(-10), y1 = store_world_y(60);
        planview_window() = WORLD_WINDOW{std::max(x0, x1), std::max(y0, y1), std::min(x0, x1), std::min(y0, y1)};
        SendMessageA(main, WM_COMMAND, 6900, 0);  // Estimate
    }
    TempDir dir_;
};

TEST_F(OperationsLeaveThePlan, ThePlanAndThe3DSceneAreTheSameAfterEachOperation)
{
    open_project();
    const Picture before = picture();
    ASSERT_GT(before.records, 100u);
    ASSERT_GT(before.scene_planes, 20);
    auto& drv = test::driver();
    const struct {
        const char* name;
        std::function<void()> run;
    } cases[] = {
        // The first report makes the item file a new program directory
        // lacks, the first materials editor the supplier file.
        {"quote page with a 3D view",
         [&drv] {
             drv.expect_msgbox(IDOK, "Item File Doesn't Exist");
             quote_page(true);
         }},
        {"quote page without a 3D view", [] { quote_page(false); }},
        {"plot preview", [] { run_plot(PLOT_TYPE_DXF, [](test::DialogModal& d) { d.click(IDCANCEL); }); }},
        {"DXF plot",
         [this] {
             test::driver().expect_msgbox(IDOK, "The drawing has been exported to:");
             run_plot(PLOT_TYPE_DXF, plot_and_exit);
             EXPECT_TRUE(std::filesystem::exists(dir_.file("JOB.DXF")));
         }},
        {"plot to PDF File",
         [] {
             gdi::set_font_engine(gdi::FontEngineKind::FreeType);
             {
                 PrintEnvironment env;
                 output_install();
                 test::pass_saved_pdf_boxes(env.documents());
                 program_settings().plot_printer = "PDF File,PDF," + env.documents();
                 program_settings().printerplot_monochrome = 1;
                 run_plot(PLOT_TYPE_PRINTER, plot_and_exit);
                 EXPECT_EQ(PrintEnvironment::files(env.documents()).size(), 1u);
                 set_fake_printers(nullptr);
                 set_printer_exists(nullptr);
             }
             gdi::set_font_engine(gdi::FontEngineKind::Builtin);
         }},
        {"materials editor cancelled",
         [this, &drv] {
             drv.expect_dialog("Setup Materials Database", [](test::DialogModal& d) { d.click(IDCANCEL); });
             drv.expect_msgbox(IDOK, "Supplier File Doesn't Exist");
             SendMessageA(main, WM_COMMAND, 9100, 0);
         }},
        {"materials editor saved with a new supplier",
         [this, &drv] {
             drv.expect_dialog("Setup Materials Database", [](test::DialogModal& d) {
                 d.show_page(4);  // Suppliers
                 d.click(IDC_MAT_ADD);
                 d.click(IDOK);
             });
             SendMessageA(main, WM_COMMAND, 9100, 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
        EXPECT_EQ(drv.pending(), 0u);
        const Picture after = picture();
        EXPECT_EQ(after.records, before.records);
        EXPECT_EQ(after.scene_planes, before.scene_planes);
        EXPECT_TRUE(after.scene == before.scene);
        EXPECT_EQ(plancheck::differing(after.frame, before.frame), 0u);
    }
}

}  // namespace
