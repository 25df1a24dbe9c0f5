// The 3D view window: view set-up and camera, keys, toolbar and tick, the
// palette dialog, the clipboard copy, printing and the saved placement.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/viewing/view3d.h"
#include "planview/draw/view3d_render.h"
#include "estimating/sectlist.h"
#include "materials/metpan.h"
#include "geometry/bsptree.h"
#include "geometry/plan_scale.h"
#include "geometry/view3d.h"
#include "model/winutil.h"
#include "model/colorstore.h"
#include "model/dirs.h"
#include "model/settings.h"
#include "output/printing.h"
#include "platform/crt.h"
#include "platform/gdi.h"
#include "platform/gdi/fonts.h"
#include "platform/kernel.h"
#include "platform/menu.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "tests/app/export_faults.h"
#include "tests/app/shell_fixture.h"
#include "tests/geometry/store_roof.h"
#include "tests/support/message_boxes.h"
#include "tests/support/pdf_tools.h"
#include "tests/support/print_env.h"
#include "tests/support/temp_dir.h"

namespace {

// A rise of 6 in a run of 12 is a slope of 0.5. The factor is 180 / pi, so the result is in
// degrees, about 26.57.
double six_in_twelve() { return std::atan(0.5) * 57.29577951308232; }

// ---- View set-up, without windows ----------------------------------------------------

class ViewSetUp : public ::testing::Test {
protected:
    // The view's state is one shared object, so it is put back to its defaults on both sides of
    // each test. Angles or limits left by one test would otherwise carry over into the next.
    void SetUp() override { view3d_state() = VIEW3D_STATE{}; }
    void TearDown() override { view3d_state() = VIEW3D_STATE{}; }
};

TEST_F(ViewSetUp, LimitsOfASection)
{
    // The maxima come first, then the minima: x 0 to 20, y 0 to 10, z 0 to 6.
    view3d_limits_from_extents({20, 10, 6, 0, 0, 0});
    const VIEW3D_STATE& v = view3d_state();
    EXPECT_EQ(v.grid_x, 41);
    EXPECT_EQ(v.grid_y, 21);
    // 1.5 x 20 is only 30, so a small section gets the least distance, 50.
    EXPECT_EQ(v.base_distance, 50);
    // The floor and the ceiling lie 10 beyond the lowest and highest z: 0 - 10 and 6 + 10.
    EXPECT_EQ(v.floor_z, -10);
    EXPECT_EQ(v.ceiling_z, 16);
    EXPECT_EQ(v.view_span, 50);
    // Twice the base distance.
    EXPECT_EQ(v.eye_distance, 100);
    EXPECT_EQ(v.centre_x, 10);
    EXPECT_EQ(v.centre_y, 5);
    // A large one: 1.5 x 100 = 150.
    view3d_limits_from_extents({100, 40, 10, 0, 0, 0});
    EXPECT_EQ(v.grid_x, 161);
    EXPECT_EQ(v.grid_y, 71);
    EXPECT_EQ(v.base_distance, 150);
}

TEST_F(ViewSetUp, AnglesAreBroughtIntoRange)
{
    // With full rotation on, tilt wraps round the circle (370 gives 10, -10 gives 350). With it
    // off, tilt is clamped to 0..90, so 95 gives 90 and -3 gives 0. Pan wraps either way, but
    // exactly 360 stays 360 and only values beyond it come round.
    struct Case {
        int full_rotation;
        double tilt, pan, want_tilt, want_pan;
    } cases[] = {
        {1, 370, 360, 10, 360}, {1, -10, -5, 350, 355}, {0, 95, 365, 90, 5}, {0, -3, 100, 0, 100},
    };
    VIEW3D_STATE& v = view3d_state();
    for (const Case& c : cases) {
        v.full_rotation = c.full_rotation;
        v.tilt = c.tilt;
        v.pan = c.pan;
        view3d_normalise_angles();
        EXPECT_EQ(v.tilt, c.want_tilt) << c.tilt;
        EXPECT_EQ(v.pan, c.want_pan) << c.pan;
    }
}

TEST_F(ViewSetUp, TopIsThePlanAndFrontLooksFromTheSouth)
{
    view3d_limits_from_extents({20, 10, 6, 0, 0, 0});
    VIEW3D_STATE& v = view3d_state();
    // Tilt 90 looks straight down, and pan 270 turns the plan so that north is up.
    v.tilt = 90;
    v.pan = 270;
    VIEW3D_PROJECTION p = view3d_begin_frame(100, 100, 200);
    // Points are homogeneous, with a last coordinate of 1. Screen y grows downwards, so a point
    // further north must come out with the smaller y.
    POINT c = p({10, 5, 0, 1}), east = p({15, 5, 0, 1}), north = p({10, 10, 0, 1});
    // The margin of 10 pixels asks for a real shift. The tolerance of 1 on the other axis allows
    // for rounding to whole pixels.
    EXPECT_GT(east.x, c.x + 10);
    EXPECT_NEAR(east.y, c.y, 1);
    EXPECT_LT(north.y, c.y - 10);
    EXPECT_NEAR(north.x, c.x, 1);

    v.tilt = 0;
    // A new frame is begun so that the projection is made from the changed tilt.
    p = view3d_begin_frame(100, 100, 200);
    c = p({10, 5, 0, 1});
    POINT up = p({10, 5, 5, 1});
    east = p({15, 5, 0, 1});
    EXPECT_LT(up.y, c.y - 10);
    EXPECT_GT(east.x, c.x + 10);
    // The eye stands eye_distance south of the centre's y of 5: at a distance of 100 that is y =
    // -95.
    EXPECT_NEAR(v.eye.y, 5 - v.eye_distance, 1e-9);  // from -y
}

// Grid dots are scale x scale squares: four per grid point, diagonal below
// the roof, beside the point above it.
TEST_F(ViewSetUp, GridDotsGrowWithThePixelScale)
{
    view3d_limits_from_extents({20, 10, 6, 0, 0, 0});  // 5 x 3 grid points
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made to match the screen's DC and not the memory DC. A new memory DC holds a 1 x 1
    // monochrome bitmap, and a bitmap compatible with it would be monochrome too.
    HBITMAP bmp = CreateCompatibleBitmap(screen, 400, 400);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bmp);
    // 15 grid points of four dots each give 60 black pixels at scale 1. At scale 6 a dot covers 6
    // x 6 = 36 pixels, so the count is 2160, at either tilt.
    struct Case {
        double tilt;
        int scale, black;
    } cases[] = {{90, 1, 15 * 4}, {90, 6, 15 * 4 * 36}, {45, 6, 15 * 4 * 36}};
    for (const Case& c : cases) {
        RECT all{0, 0, 400, 400};
        // Each case starts on white, or the dots of the case before would be counted again.
        FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        view3d_state().tilt = c.tilt;
        render_view3d(dc, VIEW3D_PRINTER, 200, 200, 400, c.scale);
        int black = 0;
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 400; ++x)
                black += GetPixel(dc, x, y) == RGB(0, 0, 0);
        // An exact count also shows that no two dots overlap and that none is cut off at the
        // bitmap's edge.
        EXPECT_EQ(black, c.black) << c.tilt << " " << c.scale;
    }
    // The old bitmap goes back first, because a bitmap must not be deleted while it is selected
    // into a DC.
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
}

// ---- The window -----------------------------------------------------------------

class View3DWindow : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // A fresh materials directory says what it creates.
        test::pass_missing_file_boxes();
        start();
        open_new_project(dir_.path().string() + "/");
        // The scale is global and outlives the test, so TearDown puts this value back.
        saved_units_ = world_units_per_foot();
        set_world_units_per_foot(10.0);
        set_world_corner(6000.0, 4400.0);
        const double s = six_in_twelve();
        // A 40 by 20 rectangle with the same slope on all four edges makes a hip roof of four
        // planes. The store answers -1 when it fails.
        ASSERT_NE(store_roof_section("HIP", SK_REGULAR, {{0, 0}, {40, 0}, {40, 20}, {0, 20}}, {s, s, s, s}), -1);
        // The section went straight into the store, so the planes are marked here as needing to be
        // worked out again.
        project_flags().planes_dirty = 1;
    }
    void TearDown() override
    {
        // Several tests end with the view still open, and a failed assertion can leave it open
        // too. It is destroyed before the shell that it belongs to is taken down.
        if (view3d_window())
            DestroyWindow(view3d_window());
        set_world_units_per_foot(saved_units_);
        // Ends the allowance for missing-file boxes made in SetUp.
        test::fail_unexpected_boxes();
        ShellTest::TearDown();
    }
    // Opens the view by its command to the main window, as a user would. The result is null when
    // no view came up, so callers assert on it before going on.
    HWND open()
    {
        SendMessageA(main, WM_COMMAND, 6950, 0);
        drv.pump();
        return view3d_window();
    }
    // Moves the clock on far enough for one frame of the view and no more: the display mode test
    // turns exactly three steps in three ticks.
    void tick()
    {
        drv.advance_time(110);
        drv.pump();
    }

    TempDir dir_;
    double saved_units_ = 0;
};

TEST_F(View3DWindow, OpensWithItsToolbarAndDrawsTheRoof)
{
    HWND view = open();
    ASSERT_TRUE(view);
    char title[64];
    GetWindowTextA(view, title, sizeof title);
    EXPECT_STREQ(title, "3D View - Panel View");
    const VIEW3D_STATE& v = view3d_state();
    ASSERT_TRUE(v.toolbar);
    for (int id : {214, 215, 216, 217, 218, 219, 220, 221, 222})
        EXPECT_TRUE(GetDlgItem(v.toolbar, id)) << id;
    EXPECT_EQ(v.tilt, 90);
    EXPECT_EQ(v.pan, 270);
    tick();
    EXPECT_EQ(bsp_tree_exists(), 1);
    // Two trapezoids along the 40 sides and two triangles at the ends.
    EXPECT_EQ(bsp_plane_count(), 4);
    // Drawing the frame clears the request to redraw.
    EXPECT_EQ(v.redraw_pending, 0);
    // Something shaded in the middle of the picture.
    HDC dc = GetDC(view);
    // Seen from above, the hip's ridge runs across the middle of the picture. Ten rows further
    // down, the pixel falls on a sloping plane and not on the ridge line.
    COLORREF mid = GetPixel(dc, (v.view_rect.right) / 2, v.view_rect.bottom / 2 + 10);
    ReleaseDC(view, dc);
    EXPECT_NE(mid, RGB(255, 255, 255));
}

TEST_F(View3DWindow, TheRoofPlanesShowTheirStripSeamsOnePanelApart)
{
    const double s = six_in_twelve();
    // A slope of -1 marks an edge without a roof plane. Here the two 20 ends are gables and the
    // two 40 sides slope. The section starts at x = 60, clear of the hip, which ends at 40.
    ASSERT_NE(store_roof_section("GABLE", SK_REGULAR, {{60, 0}, {100, 0}, {100, 20}, {60, 20}}, {s, -1, s, -1}), -1);
    project_flags().planes_dirty = 1;
    HWND view = open();
    ASSERT_TRUE(view);
    tick();
    ASSERT_EQ(bsp_tree_exists(), 1);
    // On the plane copies: solid seams, each the next one's neighbour at
    // the panels' covering width (the default panel's 18 in).
    const double width = default_metpan_rec().sizes[0].eff_width;
    int planes_with_seams = 0;
    for (const auto& node : bsp_tree().nodes) {
        const V3D_POLYLIST& plane = *node->plane;
        std::vector<const V3D_CUTLINE*> seams;
        for (const V3D_CUTLINE& line : plane.cutlines)
            if (line.style == 0)
                seams.push_back(&line);
        // One seam has no neighbour to measure against. The count of planes checked at the end
        // keeps this skip from letting the test pass with nothing measured.
        if (seams.size() < 2)
            continue;
        ++planes_with_seams;
        V3D_POINT d = vec_sub(seams[0]->p1, seams[0]->p0);
        vec_normalize(d);
        V3D_POINT across;
        // The normal crossed with the seams' direction lies in the plane at right angles to the
        // seams. A point's dot product with it is therefore its position across the panels,
        // whatever the plane's pitch.
        vec_cross(plane.normal, d, across);
        vec_normalize(across);
        std::vector<double> at;
        for (const V3D_CUTLINE* line : seams)
            at.push_back(vec_dot(vec_scale(vec_add(line->p0, line->p1), 0.5), across));
        // The cut lines need not be stored in order across the plane. Sorted, each position stands
        // next to its neighbour's and every gap is positive.
        std::sort(at.begin(), at.end());
        for (std::size_t i = 1; i < at.size(); ++i)
            EXPECT_NEAR(at[i] - at[i - 1], width, 1e-6) << "plane " << plane.id << " seam " << i;
    }
    EXPECT_GE(planes_with_seams, 2);  // the gable's two planes at least
}

TEST_F(View3DWindow, HeldKeysStepOncePerFrameAndDisplayModeTurnsUntilAnotherKey)
{
    HWND view = open();
    ASSERT_TRUE(view);
    tick();
    VIEW3D_STATE& v = view3d_state();
    // Four key messages within one frame make one step of 5, so tilt goes from 90 to 95 and not to
    // 110.
    for (int i = 0; i < 4; ++i)
        SendMessageA(view, WM_KEYDOWN, VK_UP, 0);  // auto-repeat before the frame
    EXPECT_EQ(v.tilt, 95);
    tick();
    // The frame has let the key act again, but again only the first of the two messages counts.
    SendMessageA(view, WM_KEYDOWN, VK_UP, 0);
    SendMessageA(view, WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(v.tilt, 100);
    tick();

    SendMessageA(view, WM_KEYDOWN, 'D', 0);
    // Taken before any frame has run, so the three ticks below account for the whole turn of one
    // degree each.
    const double pan = v.pan;
    tick();
    tick();
    tick();
    EXPECT_DOUBLE_EQ(v.pan, pan + 3);
    // Another key stops the turning and still does its own work, here switching the grid off.
    SendMessageA(view, WM_KEYDOWN, 'G', 0);
    EXPECT_EQ(v.display_mode, 0);
    EXPECT_EQ(v.grid, 0);
    tick();
    tick();
    EXPECT_DOUBLE_EQ(v.pan, pan + 3);

    struct Case {
        int key;
        double tilt, pan;
    } presets[] = {{'T', 90, 270}, {'O', 45, 315}, {'F', 0, 270}, {'B', 0, 90}, {'L', 0, 180}, {'R', 0, 0}};
    for (const Case& c : presets) {
        SendMessageA(view, WM_KEYDOWN, c.key, 0);
        EXPECT_EQ(v.tilt, c.tilt) << char(c.key);
        EXPECT_EQ(v.pan, c.pan) << char(c.key);
        // Ends the frame of this key, so that the next preset's key is not taken as a repeat
        // within it.
        tick();
    }
}

TEST_F(View3DWindow, ToolbarControlsRepeatWhileHeld)
{
    HWND view = open();
    ASSERT_TRUE(view);
    tick();
    VIEW3D_STATE& v = view3d_state();
    const RECT t = v.tiltpan_rect;
    // The control's centre, in the toolbar's coordinates. The triangles lie around it, so 8 pixels
    // up is inside the upper one.
    const int cx = t.left + (t.right - t.left) / 2, cy = t.top + (t.bottom - t.top) / 2;
    SendMessageA(v.toolbar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cx, cy - 8));  // the upper triangle
    EXPECT_EQ(v.held_button, 1);
    // The press itself steps at once, before any frame.
    EXPECT_EQ(v.tilt, 95);
    // The frame of the press must not step again, or a short click would move the view twice.
    // Repeating starts with the frame after it: 95 stays, then 100.
    tick();  // the frame of the press
    tick();  // held: one more step
    EXPECT_EQ(v.tilt, 100);
    SendMessageA(v.toolbar, WM_LBUTTONUP, 0, MAKELPARAM(cx, cy - 8));
    EXPECT_EQ(v.held_button, 0);
    tick();
    EXPECT_EQ(v.tilt, 100);
    const RECT z = v.zoom_rect;
    // Zooming also acts on the press, without waiting for a frame.
    SendMessageA(v.toolbar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(z.left + 5, z.bottom - 4));
    EXPECT_EQ(v.held_button, 6);
    EXPECT_DOUBLE_EQ(v.zoom, 1.1);
    SendMessageA(v.toolbar, WM_LBUTTONUP, 0, 0);
    // A command of the menu reaches the toolbar: Done closes.
    SendMessageA(view, WM_COMMAND, 222, 0);
    EXPECT_FALSE(view3d_window());
}

TEST_F(View3DWindow, PanelViewToggleRetitlesAndRebuilds)
{
    HWND view = open();
    ASSERT_TRUE(view);
    tick();
    SendMessageA(view, WM_KEYDOWN, 'X', 0);
    char title[64];
    GetWindowTextA(view, title, sizeof title);
    EXPECT_STREQ(title, "3D View - Underlay View");
    EXPECT_EQ(view3d_state().panel_view, 0);
    EXPECT_EQ(bsp_plane_count(), 4);  // the roof planes now
    HMENU options = GetSubMenu(GetMenu(view), 2);
    // The item's text and check marks are brought up to date when the popup is about to open. No
    // menu really opens here, so the message is sent by hand.
    SendMessageA(view, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(options), 2);
    char item[40] = {};
    GetMenuStringA(options, 226, item, sizeof item, MF_BYCOMMAND);
    // The item names the view it would switch to, not the one showing.
    EXPECT_STREQ(item, "Panel &View\tX");
    EXPECT_EQ(GetMenuState(options, 224, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    // The menu command takes the same toggle as the X key, back to the panel view.
    SendMessageA(view, WM_COMMAND, 226, 0);
    GetWindowTextA(view, title, sizeof title);
    EXPECT_STREQ(title, "3D View - Panel View");
}

TEST_F(View3DWindow, ClosingMaximisedIsRememberedAndReopensMaximised)
{
    HWND view = open();
    ASSERT_TRUE(view);
    ShowWindow(view, SW_MAXIMIZE);
    // Escape closes the view, and closing writes its placement to the settings.
    SendMessageA(view, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(view3d_window());
    int show = -1;
    // The default given is 0, so a 1 can only have been read from the stored key.
    ini_get_int("VIEW3D", "window_show", 0, show);
    EXPECT_EQ(show, 1);
    view = open();
    ASSERT_TRUE(view);
    EXPECT_TRUE(IsZoomed(view));
    ShowWindow(view, SW_RESTORE);
    // 100 x 100 is below the least size of 287 x 320, so the window, and with it the saved size,
    // comes out larger.
    SetWindowPos(view, nullptr, 30, 40, 100, 100, SWP_NOZORDER);  // raised to the least size
    SendMessageA(view, WM_KEYDOWN, VK_ESCAPE, 0);
    int w = 0, h = 0;
    // The default is now 1, so the 0 expected below must have been written on closing.
    ini_get_int("VIEW3D", "window_show", 1, show);
    ini_get_int("VIEW3D", "window_width", 0, w);
    ini_get_int("VIEW3D", "window_height", 0, h);
    EXPECT_EQ(show, 0);
    EXPECT_GE(w, 287);
    EXPECT_GE(h, 320);
}

TEST_F(View3DWindow, FirstOpensInTheMiddleOfTheWorkAreaAtTwoThirdsOfIt)
{
    HWND view = open();
    ASSERT_TRUE(view);
    RECT r{}, work{};
    GetWindowRect(view, &r);
    get_workarea(work);
    EXPECT_GE(r.left, work.left);
    EXPECT_GE(r.top, work.top);
    EXPECT_LE(r.right, work.right);
    EXPECT_LE(r.bottom, work.bottom);
    EXPECT_GE(r.right - r.left, (work.right - work.left) * 2 / 3);
    EXPECT_GE(r.bottom - r.top, (work.bottom - work.top) * 2 / 3);
    // Closed and opened again: where it was left.
    SetWindowPos(view, nullptr, work.left + 10, work.top + 20, 400, 350, SWP_NOZORDER);
    SendMessageA(view, WM_KEYDOWN, VK_ESCAPE, 0);
    view = open();
    ASSERT_TRUE(view);
    GetWindowRect(view, &r);
    EXPECT_EQ(r.left, work.left + 10);
    EXPECT_EQ(r.top, work.top + 20);
    EXPECT_EQ(r.right - r.left, 400);
}

TEST_F(View3DWindow, CopiesThePictureLessTheToolbarToTheClipboard)
{
    HWND view = open();
    ASSERT_TRUE(view);
    tick();
    // The box is answered from this script while the key message is still being handled, so it has
    // to be set up before the key is sent.
    msgbox_script::expect(IDOK, "Screen Image Has Been Copied To The Clipboard.");
    SendMessageA(view, WM_KEYDOWN, 'C', 0);
    EXPECT_EQ(msgbox_script::pending(), 0u);
    HANDLE bitmap = clipboard::contents().bitmap;
    ASSERT_TRUE(bitmap);
    BITMAP info{};
    GetObjectA(reinterpret_cast<HBITMAP>(bitmap), sizeof info, &info);
    RECT client;
    GetClientRect(view, &client);
    EXPECT_EQ(info.bmWidth, client.right);
    // The bitmap is as wide as the client area and 35 rows shorter, the height of the toolbar.
    EXPECT_EQ(info.bmHeight, client.bottom - 35);
}

TEST_F(View3DWindow, PaletteDialogClampsAddsDeletesAndSaves)
{
    HWND view = open();
    ASSERT_TRUE(view);
    tick();
    // The steps run while the modal dialog is up, inside the SendMessage of the A key below, so
    // they must be registered first.
    drv.expect_dialog("PaletteDlg", [](test::DialogModal& d) {
        const std::vector<std::string> before = d.items(120);
        // Row 0 serves for the refused delete and row 1 for the duplicate name.
        ASSERT_GE(before.size(), 2u);
        // Add with a name differing only in case: nothing.
        d.select(120, 1);
        d.set_text(110, "1");  // clears the selection
        d.set_text(120, before[1]);
        std::string upper = before[1];
        // The cast matters: toupper is undefined for a negative char, which an accented letter may
        // be.
        for (char& ch : upper)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        d.set_text(120, upper);
        d.click(100);
        EXPECT_EQ(d.items(120).size(), before.size());
        // Delete of the first scheme: nothing.
        d.select(120, 0);
        d.click(101);
        EXPECT_EQ(d.items(120).size(), before.size());
        // Values out of range.
        d.set_text(110, "-5");
        d.set_text(111, "300");
        d.set_text(112, "80");
        d.set_text(113, "20");
        d.set_text(114, "0");
        d.set_text(115, "0");
        d.set_text(120, "Sunset");
        d.click(100);
        EXPECT_EQ(d.items(120).size(), before.size() + 1);
        EXPECT_EQ(d.items(120).back(), "Sunset");
        d.click(1);
    });
    SendMessageA(view, WM_KEYDOWN, 'A', 0);
    EXPECT_EQ(drv.pending(), 0u);
    const COLOR_REC& cur = shade_table().current_scheme;
    EXPECT_STREQ(cur.name, "Sunset");
    EXPECT_EQ(cur.red_low, 0);
    EXPECT_EQ(cur.red_high, 255);
    EXPECT_EQ(cur.blue_low, 80);
    EXPECT_EQ(cur.blue_high, 80);  // raised to its minimum
    // The table follows at once and the view redraws.
    EXPECT_EQ(shade_table().red[0], 0);
    // Low and high blue are both 80, so every shade between them is 80 as well.
    EXPECT_EQ(shade_table().blue[100], 80);
    // No tick has run since the dialog closed, so the redraw is still waiting.
    EXPECT_EQ(view3d_state().redraw_pending, 1);

    // COLOR.PRJ holds the scheme: name (31 bytes) then six 16-bit values.
    const std::string prj = resolve_ci(project_file_path("COLOR.PRJ"));
    // The file is read by a separate program and not by the program's own unpacking, so a mistake
    // shared by packing and unpacking would show. The name ends at its first zero byte, and the
    // numbers are little-endian.
    const std::string script = "import struct,sys\n"
                               "d=open(sys.argv[1],'rb').read()\n"
                               "n=d[:31].split(b'\\0')[0].decode()\n"
                               "print(n, *struct.unpack('<6h', d[31:43]))\n";
    // Python takes the script from standard input, and the file's path is its first argument. The
    // quoted EOF keeps the shell from changing anything in the script.
    FILE* pipe = popen(("/usr/bin/python3 - " + prj + " <<'EOF'\n" + script + "EOF\n").c_str(), "r");
    ASSERT_TRUE(pipe);
    char line[128] = {};
    ASSERT_TRUE(std::fgets(line, sizeof line, pipe));
    pclose(pipe);
    // Each colour is stored with its high value before its low one, so red reads 255 0 and blue 80
    // 80.
    EXPECT_STREQ(line, "Sunset 255 0 0 0 80 80\n");
    // COLOR.LST holds the list with the new scheme last.
    std::ifstream lst(resolve_ci(auxfiles_path("COLOR.LST")), std::ios::binary | std::ios::ate);
    ASSERT_TRUE(lst);
    const auto bytes = static_cast<long>(lst.tellg());
    EXPECT_EQ(bytes % COLOR_REC_SIZE, 0);
    std::vector<char> last(COLOR_REC_SIZE);
    lst.seekg(bytes - COLOR_REC_SIZE);
    lst.read(last.data(), COLOR_REC_SIZE);
    EXPECT_STREQ(unpack_color_rec(reinterpret_cast<const unsigned char*>(last.data())).name, "Sunset");
}

// Schemes that cannot be saved (a full disk) stay in the dialog as edited,
// with one message; the files and the scheme in use are as they were.
TEST_F(View3DWindow, PaletteSchemesThatCannotBeSavedStayInTheDialog)
{
    HWND view = open();
    ASSERT_TRUE(view);
    tick();
    const std::string lst = resolve_ci(auxfiles_path("COLOR.LST"));
    const std::string prj = resolve_ci(project_file_path("COLOR.PRJ"));
    const std::string lst_before = read_file(lst), prj_before = read_file(prj);
    // An empty list would make the comparison at the end prove nothing.
    ASSERT_FALSE(lst_before.empty());
    // Copied to a string, since the scheme's own name buffer could change under a pointer.
    const std::string name_before = shade_table().current_scheme.name;
    drv.expect_dialog("PaletteDlg", [&](test::DialogModal& d) {
        d.set_text(110, "10");  // clears the selection
        d.set_text(120, "Sunset");
        d.click(100);
        {
            // The full disk lasts only for this block, so it covers the OK click and nothing after
            // it.
            FullDiskFor full("COLOR.LST");
            drv.expect_msgbox(IDOK, "The color schemes could not be saved (No space left on device): " +
                                           auxfiles_path("COLOR.LST") + " and " + project_file_path("COLOR.PRJ") +
                                           " were left as they were.");
            d.click(1);
        }
        // The failed save leaves the dialog open with the new scheme still listed. Cancel then
        // closes it without saving.
        EXPECT_FALSE(d.ended());
        EXPECT_EQ(d.items(120).back(), "Sunset");
        d.click(2);
    });
    SendMessageA(view, WM_KEYDOWN, 'A', 0);
    EXPECT_EQ(drv.pending(), 0u);
    EXPECT_EQ(shade_table().current_scheme.name, name_before);
    EXPECT_EQ(read_file(lst), lst_before);
    EXPECT_EQ(read_file(prj), prj_before);
}

// A COLOR.LST that cannot be opened, or read whole, when the dialog opens
// is said so with the system's reason and never written over with the part
// read; OK still sets the project's scheme, and says where it was saved and
// that the list was not.
TEST_F(View3DWindow, PaletteListThatCouldNotBeReadIsNotWrittenOver)
{
    HWND view = open();
    ASSERT_TRUE(view);
    tick();
    const std::string lst = resolve_ci(auxfiles_path("COLOR.LST"));
    const std::string lst_before = read_file(lst);
    const struct {
        crt::FileCall call;
        int error;
        std::string said;  // when the dialog opens
    } cases[] = {
        {crt::FileCall::Open, EACCES,
         "ERROR(open_color): " + auxfiles_path("COLOR.LST") +
             " could not be opened (Permission denied); it was left as it is."},
        {crt::FileCall::Read, EIO,
         "ERROR(PaletteDlgProc): " + auxfiles_path("COLOR.LST") +
             " could not be read (Input/output error); the color schemes listed are not saved over it."},
    };
    for (const auto& c : cases) {
        const std::string reason = std::strerror(c.error);
        SCOPED_TRACE(reason);
        const std::string saved = "WARNING(PaletteDlgProc): The project's color scheme was saved in " +
                                  project_file_path("COLOR.PRJ") + ". The color schemes listed were not saved in " +
                                  auxfiles_path("COLOR.LST") + ", which could not be read (" + reason +
                                  "); it was left as it is.";
        // Gives the case's error for its own kind of call on COLOR.LST, and 0, meaning no failure,
        // for everything else. The length is tested first because size() - 9 would wrap round for
        // a shorter path and substr would throw.
        crt::set_file_call_hook([&c](crt::FileCall call, const char* path) {
            const std::string p = path ? path : "";
            return call == c.call && p.size() >= 9 && p.substr(p.size() - 9) == "COLOR.LST" ? c.error : 0;
        });
        // The boxes of the case before are dropped, so the list compared below holds this case's
        // alone.
        msgbox_script::clear_shown();
        drv.expect_msgbox(IDOK, c.said);
        drv.expect_dialog("PaletteDlg", [&](test::DialogModal& d) {
            // From here the file could be opened and written again. If the list stays as it was
            // after OK, it is because the dialog remembers the failed reading.
            crt::set_file_call_hook({});
            d.set_text(110, "10");
            d.set_text(120, "Dusk " + reason);
            drv.expect_msgbox(IDOK, saved);
            d.click(1);
        });
        SendMessageA(view, WM_KEYDOWN, 'A', 0);
        // Repeated in case the dialog never opened and so never took the hook away.
        crt::set_file_call_hook({});
        EXPECT_EQ(drv.pending(), 0u);
        std::vector<std::string> texts;
        for (const msgbox_script::Box& b : msgbox_script::shown())
            texts.push_back(b.text);
        // Exactly these two boxes, in this order: the failure on opening, then what OK saved and
        // what it did not.
        EXPECT_EQ(texts, (std::vector<std::string>{c.said, saved}));
        EXPECT_EQ(shade_table().current_scheme.name, "Dusk " + reason);
        EXPECT_EQ(read_file(lst), lst_before);
        const std::string prj = read_file(resolve_ci(project_file_path("COLOR.PRJ")));
        ASSERT_EQ(prj.size(), static_cast<std::size_t>(COLOR_REC_SIZE));
        EXPECT_EQ(unpack_color_rec(reinterpret_cast<const unsigned char*>(prj.data())).name, "Dusk " + reason);
    }
}

class View3DPrint : public View3DWindow {
protected:
    void SetUp() override
    {
        // The font engine and the print environment are in place before the base SetUp starts the
        // program.
        gdi::set_font_engine(gdi::FontEngineKind::FreeType);
        env = std::make_unique<PrintEnvironment>();
        View3DWindow::SetUp();
        output_install();
        // The last part of the printer's entry is the folder where the printed file is looked for.
        program_settings().report_printer = "PDF File,PDF," + env->documents();
        test::pass_saved_pdf_boxes(env->documents());
        // Without a logo, the dark pixels counted on the page cannot come from one.
        program_settings().companylogo.clear();
    }
    void TearDown() override
    {
        // The program is taken down while the print environment still exists; only then are the
        // environment and the font engine given up.
        View3DWindow::TearDown();
        env.reset();
        gdi::set_font_engine(gdi::FontEngineKind::Builtin);
    }
    std::unique_ptr<PrintEnvironment> env;
};

TEST_F(View3DPrint, PrintsOneLandscapePageOfTheShadedRoof)
{
    HWND view = open();
    ASSERT_TRUE(view);
    tick();
    // Printing asks first, and the scripted OK lets it go on.
    msgbox_script::expect(IDOK, "Print 3D Image?");
    SendMessageA(view, WM_KEYDOWN, 'P', 0);
    drv.pump();
    std::vector<std::string> files = PrintEnvironment::files(env->documents());
    ASSERT_EQ(files.size(), 1u);
    const std::string pdf = env->documents() + "/" + files[0];
    EXPECT_EQ(pdf_info(pdf, "Pages"), "1");
    const std::string size = pdf_info(pdf, "Page size");
    double pw = 0, ph = 0;
    ASSERT_EQ(std::sscanf(size.c_str(), "%lf x %lf", &pw, &ph), 2) << size;
    // Landscape: the page is wider than it is high.
    EXPECT_GT(pw, ph);
    GreyImage page = pdf_render(pdf, 30);
    int dark = 0;
    // A limit of 200 out of 255 takes in the greys of the shading as well as black lines.
    for (std::uint8_t g : page.pixels)
        dark += g < 200;
    EXPECT_GT(dark, 100);  // the shaded planes
}

}  // namespace
