// The DXF underlay driven headless through the shell: import through the
// file chooser, moving, saving and opening again, the project scale and
// Undo, the scale measured on the drawing, the visible layers and their
// snap points, closing, and a project whose drawing cannot be read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "annotations/dxfread.h"
#include "annotations/dxfunderlay.h"
#include "app/shell/mainwnd.h"
#include "planview/modes/modes.h"
#include "planview/modes/outline_entry.h"
#include "planview/bars/prompt.h"
#include "planview/modes/picking.h"
#include "planview/draw/viewmap.h"
#include "geometry/plan_scale.h"
#include "model/dirs.h"
#include "model/lifecycle.h"
#include "model/project.h"
#include "model/projset.h"
#include "model/secinfo.h"
#include "model/settings.h"
#include "model/undo.h"
#include "platform/controls.h"
#include "platform/msgbox.h"
#include "tests/app/addroof_script.h"
#include "tests/app/shell_fixture.h"
#include "tests/support/plan_check.h"
#include "tests/support/temp_dir.h"

namespace {

using addroof_script::pixel_of;

// A drawing in inches: a 96 in line on "Walls" (100 world units at 1/8 in
// per foot), a point and a second line on "Hidden".
constexpr const char* PLAN_DXF =
    "  0\nSECTION\n  2\nENTITIES\n"
    "  0\nLINE\n  8\nWalls\n 10\n0.0\n 20\n0.0\n 11\n96.0\n 21\n0.0\n"
    "  0\nLINE\n  8\nHidden\n 10\n0.0\n 20\n48.0\n 11\n96.0\n 21\n48.0\n"
    "  0\nPOINT\n  8\nHidden\n 10\n48.0\n 20\n240.0\n"
    "  0\nENDSEC\n  0\nEOF\n";

class DxfUnderlay : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        start();
        open_new_project(dir_.path().string() + "/");
        ASSERT_DOUBLE_EQ(project_scale(), 0.125);
        register_modeproc(MODE_MOVEDXF, cv_movedxf);
        register_modeproc(MODE_DXFPROPS, cv_dxfprops);
        std::filesystem::create_directories(drawings_.path());
        write_file(drawings_.file("PLAN.DXF"), PLAN_DXF);
        PROGRAM_SETTINGS& s = program_settings();
        s.import_usepath = 2;
        s.importdxf_previouspath = drawings_.path().string();
        s.import_ignoretext = 0;
        s.auto_importdxf = 1;
        SetFocus(main);
    }

    // Import DXF Image with the chooser, as the user fills it in.
    void import(const char* name = "PLAN", const char* scale = "12")
    {
        drv.expect_dialog("OpenDlg", [=](test::DialogModal& d) {
            EXPECT_EQ(d.caption(), "Import DXF Image");
            d.set_text(101, name);
            d.set_text(201, scale);
            d.ok();
        });
        SendMessageA(main, WM_COMMAND, 6910, 0);
    }

    // The plan view at 10 world units a pixel from (1000, 1000).
    void fine_view()
    {
        const RECT& a = shell_state().plan_area;
        WORLD_WINDOW w{1000 + 10.0 * (a.right - a.left), 1000 + 10.0 * (a.bottom - a.top), 1000, 1000};
        planview_window() = w;
        set_worldwindow(w.xmax, w.ymax, w.xmin, w.ymin);
        redraw_view(1, 1);
    }

    void save() { ASSERT_EQ(project_checkpoint(0), 1); }
    void reopen()
    {
        project_state().chosen_dir = dir_.path().string() + "/";
        project_state().chosen_name = "JOB";
        openproj_cmd(main, 0);
        ASSERT_EQ(project_flags().project_open, 1);
    }
    static std::string key(const char* name)
    {
        std::string v;
        projsettings_get(name, v, "?", 260);
        return v;
    }
    static const DXF_LIST& entity(std::size_t i) { return dxf_image().entities.at(i); }

    TempDir dir_;
    TempDir drawings_;
};

TEST_F(DxfUnderlay, ImportedMovedSavedAndReopenedWhereItWasMoved)
{
    import();
    ASSERT_EQ(dxf_image().entities.size(), 3u);
    EXPECT_EQ(dxf_loaded(), 1);
    EXPECT_EQ(dxf_underlay().file_name, drawings_.file("PLAN.DXF"));
    // Centred in the digitizer area: the 100 x 250 unit drawing.
    EXPECT_DOUBLE_EQ(entity(0).x, (world_corner_x() + 100) / 2);
    EXPECT_DOUBLE_EQ(entity(0).y, (world_corner_y() + 250) / 2);
    const PNT2D before{entity(0).x, entity(0).y, 0};

    // Move DXF Image: A, then 10 ft across and nothing down, towards the
    // cursor's side.
    fine_view();
    SendMessageA(main, WM_COMMAND, 6911, 0);
    ASSERT_EQ(current_mode(), MODE_MOVEDXF);
    addroof_script::move_to(main, before.x - 300, before.y - 300);
    drv.expect_dialog("CmdlineDlg", [](test::DialogModal& d) {
        d.set_text(100, "10");
        d.set_text(101, "0");
        d.ok();
    });
    SendMessageA(main, WM_KEYDOWN, 'A', 0);
    EXPECT_EQ(current_mode(), 0);
    const double u = world_units_per_foot();
    EXPECT_DOUBLE_EQ(entity(0).x, before.x - 10 * u);
    EXPECT_DOUBLE_EQ(entity(0).y, before.y - 0 * u);  // no distance: no move
    EXPECT_DOUBLE_EQ(dxf_underlay().offset_x, before.x - 10 * u);

    save();
    EXPECT_EQ(key("dxf_name"), drawings_.file("PLAN.DXF"));
    EXPECT_EQ(key("dxf_scale"), "12.0000000000");
    EXPECT_EQ(key("dxf_importtext"), "1");
    reopen();
    ASSERT_EQ(dxf_image().entities.size(), 3u);
    EXPECT_EQ(dxf_loaded(), 1);
    EXPECT_NEAR(entity(0).x, before.x - 10 * u, 1e-9);
    EXPECT_NEAR(entity(0).y, before.y, 1e-9);
}

TEST_F(DxfUnderlay, MovedByTheMouseFromAChosenLocatorOrLeftWhereItWas)
{
    import();
    fine_view();
    const PNT2D first{entity(0).x, entity(0).y, 0}, point{entity(2).x, entity(2).y, 0};
    // The rubber image drawn twice leaves the plan as it was.
    const auto plain = plancheck::plan_pixels();
    {
        RubberDC dc;
        draw_dxfimage(dc.get(), 300, 0, 6);
    }
    EXPECT_GT(plancheck::differing(plancheck::plan_pixels(), plain), 0u);
    {
        RubberDC dc;
        draw_dxfimage(dc.get(), 300, 0, 6);
    }
    EXPECT_EQ(plancheck::differing(plancheck::plan_pixels(), plain), 0u);

    // L, a click on the drawing's point: it carries the drawing; a right
    // click ends without moving it, leaving a clean plan.
    SendMessageA(main, WM_COMMAND, 6911, 0);
    EXPECT_EQ(prompt_text(), "POSITION DXF IMAGE    A (Adjust), L (Locator Point)");
    SendMessageA(main, WM_KEYDOWN, 'L', 0);
    EXPECT_EQ(prompt_text(), "SELECT LOCATOR POINT");
    addroof_script::click_at(main, point.x, point.y);
    EXPECT_EQ(prompt_text(), "POSITION DXF IMAGE    A (Adjust), L (Locator Point)");
    addroof_script::move_to(main, point.x + 400, point.y);
    addroof_script::right_click_at(main, point.x + 400, point.y);
    EXPECT_EQ(current_mode(), 0);
    EXPECT_DOUBLE_EQ(entity(0).x, first.x);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());

    // A click 10 ft beside the locator (away from the drawing's points)
    // moves it there.
    SendMessageA(main, WM_COMMAND, 6911, 0);
    addroof_script::click_at(main, first.x + 125, first.y);
    EXPECT_EQ(current_mode(), 0);
    EXPECT_NEAR(entity(0).x, first.x + 125, 12.5);
    EXPECT_DOUBLE_EQ(entity(0).y, first.y);
    EXPECT_DOUBLE_EQ(dxf_underlay().offset_x, entity(0).x);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

TEST_F(DxfUnderlay, ThePreviewDrawsAFileWithoutTouchingTheUnderlay)
{
    import();
    const std::vector<DXF_LIST> before = dxf_image().entities;
    HDC dc = init_mem_hdc(HDC_PLANVIEW, 7);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(draw_dxfpreview(dc, drawings_.file("PLAN.DXF")), 1);
    // The window holds the 10000-unit square at 100000 with a tenth around.
    const WORLD_WINDOW& w = view_window().world;
    EXPECT_LE(w.xmin, 99000.0);
    EXPECT_GE(w.xmax, 111000.0);
    EXPECT_NEAR(std::max(w.ymin - 99000.0, w.xmin - 99000.0), 0.0, 1e-6);  // one side is not widened
    test::driver().expect_msgbox(IDOK, "Couldn't Open File.");
    EXPECT_EQ(draw_dxfpreview(dc, drawings_.file("NONE.DXF")), 0);
    release_mem_hdc(dc, HDC_PLANVIEW, 7);
    ASSERT_EQ(dxf_image().entities.size(), before.size());
    EXPECT_DOUBLE_EQ(entity(0).x, before[0].x);
    redraw_view(1, 1);
}

TEST_F(DxfUnderlay, ProjectScaleDoublesTheDrawingInPlaceAndUndoPutsItBack)
{
    import();
    const std::vector<DXF_LIST> before = dxf_image().entities;
    project_checkpoint(-1);
    drv.expect_dialog("TitleDlg", [](test::DialogModal& d) {
        d.set_text(100, "1:48");  // 1/4 in per foot
        d.ok();
    });
    EXPECT_EQ(run_titledlg(0), 1);
    ASSERT_DOUBLE_EQ(project_scale(), 0.25);
    project_checkpoint(5000);
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_DOUBLE_EQ(entity(i).x, 2 * before[i].x);
        EXPECT_DOUBLE_EQ(entity(i).y, 2 * before[i].y);
        EXPECT_DOUBLE_EQ(entity(i).value1, 2 * before[i].value1);
    }
    EXPECT_DOUBLE_EQ(dxf_underlay().scale, 12.0);  // the DXF scale stays
    undo_fn(main);
    ASSERT_DOUBLE_EQ(project_scale(), 0.125);
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_DOUBLE_EQ(entity(i).x, before[i].x);
        EXPECT_DOUBLE_EQ(entity(i).value2, before[i].value2);
    }
}

TEST_F(DxfUnderlay, AMeasuredDistanceSetsTheScale)
{
    import();
    fine_view();
    const PNT2D a{entity(0).x, entity(0).y, 0}, b{entity(0).value1, entity(0).value2, 0};
    ASSERT_DOUBLE_EQ(std::fabs(a.x - b.x), 100.0);
    drv.expect_dialog("DXFPropsDlg", [&](test::DialogModal& d) {
        EXPECT_EQ(d.caption(), "DXF Image Properties");
        EXPECT_EQ(d.text(100), drawings_.file("PLAN.DXF"));
        EXPECT_EQ(d.text(101), "True");
        EXPECT_EQ(d.text(102), "12");
        d.click(103);  // Specify Scale...
    });
    SendMessageA(main, WM_COMMAND, 6923, 0);
    ASSERT_EQ(current_mode(), MODE_DXFPROPS);
    addroof_script::click_at(main, a.x, a.y);
    // 100 units measured (8 ft) are said to be 16 ft: the drawing doubles.
    drv.expect_dialog("CmdlineDlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.text(100), "8");
        d.set_text(100, "16");
        d.ok();
    });
    drv.expect_dialog("DXFPropsDlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.text(102), "6");
        d.ok();
    });
    addroof_script::click_at(main, b.x, b.y);
    EXPECT_EQ(current_mode(), 0);
    EXPECT_DOUBLE_EQ(dxf_underlay().scale, 6.0);
    EXPECT_DOUBLE_EQ(std::fabs(entity(0).value1 - entity(0).x), 200.0);
    EXPECT_DOUBLE_EQ(program_settings().importdxf_scale, 6.0);
}

TEST_F(DxfUnderlay, HiddenLayersGiveNoSnapPoints)
{
    import();
    fine_view();
    const PNT2D wall{entity(0).x, entity(0).y, 0}, point{entity(2).x, entity(2).y, 0};
    auto snaps_at = [&](const PNT2D& p) {
        const LPARAM at = pixel_of(p.x, p.y);
        POINT_REC r1, r2;
        return pick_point(LOWORD(at), HIWORD(at), PICK_DXF, r1, r2, 0);
    };
    EXPECT_EQ(snaps_at(point), 1);
    EXPECT_EQ(dxf_snap_geometry().points.size(), 5u);
    // The layers dialog: both shown; "Hidden" cleared.
    drv.expect_dialog("DXFLayersDlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.caption(), "Imported DXF Image Layers");
        EXPECT_EQ(d.items(100), (std::vector<std::string>{"Walls", "Hidden"}));
        HWND list = d.item(100);
        EXPECT_GT(SendMessageA(list, LB_GETSEL, 1, 0), 0);
        d.select(100, "Hidden");  // a click in a multiple-selection list toggles
        d.click(103);
    });
    EXPECT_EQ(dxflayers_dialog(main), 1);
    EXPECT_EQ(snaps_at(point), 0);
    EXPECT_EQ(snaps_at(wall), 1);
    EXPECT_EQ(dxf_snap_geometry().points.size(), 2u);
    // Deselect All: still loaded, nothing to snap to.
    drv.expect_dialog("DXFLayersDlg", [](test::DialogModal& d) {
        d.click(102);
        d.click(103);
    });
    EXPECT_EQ(dxflayers_dialog(main), 1);
    EXPECT_EQ(dxf_loaded(), 1);
    EXPECT_EQ(snaps_at(wall), 0);
    EXPECT_TRUE(dxf_snap_geometry().points.empty());
}

TEST_F(DxfUnderlay, AnUnreadableDrawingKeepsItsKeysUntilClosed)
{
    import();
    save();
    closeproj(main, CLOSE_SAVE);
    // The drive is away when the project opens: a message, no drawing, and
    // the keys stay through the next save.
    std::filesystem::rename(drawings_.file("PLAN.DXF"), drawings_.file("AWAY.TMP"));
    drv.expect_msgbox(IDOK, "readin_dxffile - Couldn't Open File.");
    reopen();
    EXPECT_TRUE(dxf_image().entities.empty());
    save();
    EXPECT_EQ(key("dxf_name"), drawings_.file("PLAN.DXF"));
    closeproj(main, CLOSE_SAVE);
    std::filesystem::rename(drawings_.file("AWAY.TMP"), drawings_.file("PLAN.DXF"));
    reopen();
    ASSERT_EQ(dxf_image().entities.size(), 3u);
    // Close DXF Image: Cancel keeps it, OK closes it and its keys go.
    drv.expect_msgbox(IDCANCEL, "About to Close DXF Image.");
    EXPECT_EQ(closedxf_fn(main), 0);
    EXPECT_EQ(dxf_image().entities.size(), 3u);
    drv.expect_msgbox(IDOK, "About to Close DXF Image.");
    EXPECT_EQ(closedxf_fn(main), 1);
    EXPECT_EQ(dxf_loaded(), 0);
    save();
    EXPECT_EQ(key("dxf_name"), "");
    drv.expect_msgbox(IDOK, "No DXF Image is Currently Imported.");
    EXPECT_EQ(closedxf_fn(main), 0);
}

// A file refused in words (a binary DXF, an empty file) leaves no underlay
// behind: nothing shown, nothing kept under its name, no key saved.
TEST_F(DxfUnderlay, ARefusedFileLeavesNoUnderlay)
{
    write_file(drawings_.file("BINARY.DXF"), std::string("AutoCAD Binary DXF\r\n\x1a\0", 23) + "\x00\x00SECTION");
    write_file(drawings_.file("ZERO.DXF"), "");
    struct Case {
        const char* name;
        const char* message;
    };
    for (const Case c : {Case{"BINARY", "ERROR(readin_dxffile): BINARY.DXF is a binary DXF file, which is not read. Save "
                                        "the drawing as an ASCII DXF file and import that."},
                         Case{"ZERO", "ERROR(readin_dxffile): ZERO.DXF is empty: it holds no drawing."}}) {
        SCOPED_TRACE(c.name);
        import();
        ASSERT_EQ(dxf_image().entities.size(), 3u);
        drv.expect_msgbox(IDOK, c.message);
        import(c.name);
        EXPECT_EQ(drv.pending(), 0u);
        EXPECT_TRUE(dxf_image().entities.empty());
        EXPECT_EQ(dxf_underlay().file_name, "");
        EXPECT_EQ(dxf_loaded(), 0);
        EXPECT_EQ(dxf_underlay_loaded(), 0);
        save();
        EXPECT_EQ(key("dxf_name"), "");
        drv.expect_msgbox(IDOK, "No DXF Image is Currently Imported.");
        EXPECT_EQ(closedxf_fn(main), 0);
    }
}

TEST_F(DxfUnderlay, ImportWarnsWhenPolylinePointsWereLeftOut)
{
    std::string text = "  0\nSECTION\n  2\nENTITIES\n  0\nLWPOLYLINE\n  8\nRidge\n 90\n250\n";
    for (int i = 0; i < 250; ++i)
        text += " 10\n" + std::to_string(i) + "\n 20\n" + std::to_string(i % 2) + "\n";
    write_file(drawings_.file("LONG.DXF"), text + "  0\nENDSEC\n  0\nEOF\n");
    drv.expect_msgbox(IDOK, "WARNING: Not all points on large polylines were imported!");
    import("LONG");
    EXPECT_EQ(dxf_image().entities.size(), 198u);
    EXPECT_EQ(dxf_loaded(), 1);
}

TEST_F(DxfUnderlay, ADrawingNamedOutsideAnyFolderIsNotOpened)
{
    const std::string bad[] = {"../PLAN.DXF", drawings_.path().string() + "/../x/PLAN.DXF", "/etc/passwd",
                               drawings_.file("PLAN.DXF\x01")};
    for (const std::string& name : bad)
        EXPECT_FALSE(is_dxf_underlay_path(name)) << name;
    EXPECT_TRUE(is_dxf_underlay_path(drawings_.file("PLAN.DXF")));
    EXPECT_TRUE(is_dxf_underlay_path(drawings_.file("plan.dxf")));
    projsettings_put("dxf_name", "/dev/zero");
    drv.expect_msgbox(IDOK, "which is not the path of a DXF file");
    EXPECT_EQ(autoimportdxf_fn(main), 0);
    EXPECT_TRUE(dxf_image().entities.empty());
}

}  // namespace
