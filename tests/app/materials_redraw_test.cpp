// The materials editor in the running shell: a colour given to the metal
// panel of an estimated hip redraws the plan's panel lines in that colour,
// and the plan is then what a full redraw draws.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/exchange/materialsdlg.h"
#include "planview/draw/viewmap.h"
#include "materials/metpan.h"
#include "materials/metpanpage.h"
#include "materials/ssgrid.h"
#include "model/gdiobjects.h"
#include "model/sections.h"
#include "model/storehooks.h"
#include "platform/controls.h"
#include "tests/app/shell_fixture.h"
#include "tests/geometry/store_roof.h"
#include "tests/support/plan_check.h"
#include "tests/support/temp_dir.h"

namespace {

class MaterialsInShell : public ShellTest {
protected:
    // A new project in dir with a 40 x 20 ft hip at 6 in 12 in the middle of
    // the plan, estimated: the coverage shown.
    void estimated_hip(const TempDir& dir)
    {
        open_new_project(dir.path().string() + "/");
        const WORLD_WINDOW view = planview_window();
        const double upf = world_units_per_foot();
        const double ox = (world_corner_x() - (view.xmin + view.xmax) / 2) / upf - 20;
        const double oy = (world_corner_y() - (view.ymin + view.ymax) / 2) / upf - 10;
        const double s = std::atan(0.5) * 57.29577951308232;
        ASSERT_NE(store_roof_section("HIP", SK_REGULAR, {{ox, oy}, {ox + 40, oy}, {ox + 40, oy + 20}, {ox, oy + 20}},
                                     {s, s, s, s}),
                  -1);
        project_changed();
        SendMessageA(main, WM_COMMAND, 6900, 0);  // Estimate
    }
};

// Types a colour into the first metal panel's row.
void type_panel_colour(test::DialogModal& d, const char* colour)
{
    HWND grid = GetDlgItem(d.page(), 200);
    SSDATA& sheet = *spreadsheet_data(grid);
    ASSERT_GE(sheet.rows, 1);
    ASSERT_STREQ(sheet.cell(0, MP_ID), "0");
    int x = 0;
    sscolumn_left(sheet, MP_COLOR, x);
    d.click(grid, x + sheet.col(MP_COLOR).pixel_width / 2, ssrow_top(sheet, 0) + sheet.row_height / 2);
    SendMessageA(spreadsheet_edit(grid), EM_SETSEL, 0, -1);
    d.type(colour);
}

std::size_t pixels_of(COLORREF colour)
{
    // The back buffer holds 0x00RRGGBB.
    const std::uint32_t want = (static_cast<std::uint32_t>(GetRValue(colour)) << 16) |
                               (static_cast<std::uint32_t>(GetGValue(colour)) << 8) | GetBValue(colour);
    std::size_t n = 0;
    for (std::uint32_t p : plancheck::plan_pixels())
        n += (p & 0xFFFFFF) == want;
    return n;
}

TEST_F(MaterialsInShell, APanelColourGivenInTheEditorRedrawsTheEstimatedPlan)
{
    start();
    TempDir dir;
    estimated_hip(dir);
    const COLORREF blue = colorindex_torgb(CI_BLUE);
    const std::size_t blue_before = pixels_of(blue);

    drv.expect_dialog("Setup Materials Database", [](test::DialogModal& d) {
        type_panel_colour(d, "8");
        d.click(IDOK);
    });
    // The link sweep after the sheet makes the files a new program
    // directory lacks.
    drv.expect_msgbox(IDOK, "Supplier File Doesn't Exist");
    drv.expect_msgbox(IDOK, "Item File Doesn't Exist");
    SendMessageA(main, WM_COMMAND, 9100, 0);
    EXPECT_EQ(drv.pending(), 0u);
    load_metpan_list();
    EXPECT_EQ(unpack_supplier_color(metpan_list().records[0].supplier_color, SC_COLOR), CI_BLUE);
    free_metpan_list();
    EXPECT_GT(pixels_of(blue), blue_before + 50);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

// The plan is rebuilt only after a saved change of what the coverage
// reads: not after Cancel (whatever was edited), nor after an OK that
// changed nothing or only what the coverage does not read.
TEST_F(MaterialsInShell, OnlyASavedChangeTheCoverageReadsRebuildsThePlan)
{
    start();
    TempDir dir;
    estimated_hip(dir);
    // The first run makes the files the sweep needs.
    drv.expect_dialog("Setup Materials Database", [](test::DialogModal& d) { d.click(IDOK); });
    drv.expect_msgbox(IDOK, "Supplier File Doesn't Exist");
    drv.expect_msgbox(IDOK, "Item File Doesn't Exist");
    SendMessageA(main, WM_COMMAND, 9100, 0);
    project_flags().project_modified = 0;
    const std::uint64_t builds = planes_builds();
    drv.expect_dialog("Setup Materials Database", [](test::DialogModal& d) {
        type_panel_colour(d, "8");
        d.click(IDCANCEL);
    });
    SendMessageA(main, WM_COMMAND, 9100, 0);
    drv.expect_dialog("Setup Materials Database", [](test::DialogModal& d) { d.click(IDOK); });
    SendMessageA(main, WM_COMMAND, 9100, 0);
    drv.expect_dialog("Setup Materials Database", [](test::DialogModal& d) {
        d.show_page(4);  // Suppliers
        d.click(IDC_MAT_ADD);
        d.click(IDOK);
    });
    SendMessageA(main, WM_COMMAND, 9100, 0);
    EXPECT_EQ(drv.pending(), 0u);
    EXPECT_EQ(planes_builds(), builds);
    EXPECT_EQ(project_flags().project_modified, 0);

    drv.expect_dialog("Setup Materials Database", [](test::DialogModal& d) {
        // A colour the panel does not have yet.
        const bool red = std::string(spreadsheet_data(GetDlgItem(d.page(), 200))->cell(0, MP_COLOR)) == "3";
        type_panel_colour(d, red ? "8" : "3");
        d.click(IDOK);
    });
    SendMessageA(main, WM_COMMAND, 9100, 0);
    EXPECT_GT(planes_builds(), builds);
}

}  // namespace
