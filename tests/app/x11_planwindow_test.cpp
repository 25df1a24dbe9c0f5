// The "Plan Image" window on a real X server (VANTREL_X11_TESTS=1 with
// Xvfb): with a scanned plan loaded, a roofer starts Zoom Selection and
// moves the mouse over the plan; the magnifier follows the pointer, its
// cross-hair over the image pixel under it, as the server shows it.
#include <cstdint>

#include <X11/keysym.h>

#include "annotations/planrec.h"
#include "annotations/planwindow.h"
#include "planview/modes/modes.h"
#include "planview/draw/viewmap.h"
#include "app/viewing/viewmodes.h"
#include "model/planview_hooks.h"
#include "model/shellhooks.h"
#include "model/settings.h"
#include "platform/profile.h"
#include "tests/annotations/planimage_fixture.h"
#include "tests/app/x11_shell_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using x11test::pump_until;

class X11PlanWindow : public X11Shell {
protected:
    void TearDown() override
    {
        plan_freetiles();
        X11Shell::TearDown();
    }
    TempDir dir_;
};

// The image pixel under a client pixel of the main window, as the program
// finds it.
bool pixel_under(int px, int py, std::int32_t& column, std::int32_t& row)
{
    double x = 0, y = 0;
    screentoworld(px, py, x, y);
    return plan_markerpixel(x, y, column, row) == 1;
}

}  // namespace

TEST_F(X11PlanWindow, TheMagnifierFollowsThePointer)
{
    set_placement(20, 20, 760, 520);
    ini_put_bool(INI_SECTION, "worldmap_show", 0);
    for (const char* key : {"planwindow_show", "planwindow_x", "planwindow_y", "planwindow_width", "planwindow_height"})
        WritePrivateProfileStringA(INI_SECTION, key, nullptr, ini_file_path().c_str());
    start();
    open_new_project(dir_.path().string() + "/");
    install_view_modes();
    // A scanned 2400 x 1800 drawing at 300 dpi, in view and shown.
    const planfix::Page page = planfix::drawing(2400, 1800);
    planfix::load_page(page);
    program_settings().show_importplan = 1;
    WORLD_WINDOW w{950, 750, 50, 50};
    fixaspect(w.xmax, w.ymax, w.xmin, w.ymin, 0);
    planview_window() = w;
    redraw_view(1, 1);
    ASSERT_TRUE(pump_until([&] { return shown(main); }));
    // The magnifier over the plan's lower-right corner (the main window's
    // picture on the server includes it from here on).
    show_planwindow(1);
    HWND magnifier = planwindow_handle();
    ASSERT_TRUE(magnifier);
    ASSERT_TRUE(pump_until([&] { return shown(magnifier); }))
        << x11test::differing_pixels(server_->display(), magnifier);

    // View > Zoom Selection..., then the mouse over the plan.
    SendMessageA(main, WM_COMMAND, 6100, 0);
    ASSERT_NE(current_mode(), 0);
    const RECT& a = shell_state().plan_area;
    RECT c{};
    GetClientRect(magnifier, &c);
    const int cx = (c.right - 1) / 2, cy = (c.bottom - 1) / 2;
    const POINT spots[] = {{a.left + (a.right - a.left) / 3, a.top + (a.bottom - a.top) / 2},
                           {a.left + (a.right - a.left) / 2, a.top + (a.bottom - a.top) / 3}};
    for (const POINT& at : spots) {
        std::int32_t column = 0, row = 0;
        ASSERT_TRUE(pixel_under(at.x, at.y, column, row));
        POINT screen = at;
        ClientToScreen(main, &screen);
        real_pointer(screen);
        std::int32_t mc = -1, mr = -1;
        ASSERT_TRUE(pump_until([&] {
            planwindow_marker(mc, mr);
            return mc == column && mr == row;
        })) << "marker " << mc << "," << mr << " for " << column << "," << row;
        ASSERT_TRUE(pump_until([&] { return shown(magnifier); }))
            << x11test::differing_pixels(server_->display(), magnifier);
        // Under the cross-hair's centre the image pixel itself; beside it
        // on the same row of the image, its neighbours left and right.
        HDC dc = GetDC(magnifier);
        auto colour_of = [&](int ix, int iy) { return page.at(ix, iy) ? 0x000000u : 0xFFFFFFu; };
        EXPECT_EQ(GetPixel(dc, cx, cy) & 0xFFFFFF, colour_of(column, row));
        EXPECT_EQ(GetPixel(dc, cx + 3, cy + 3) & 0xFFFFFF, colour_of(column + 3, row + 3));
        EXPECT_EQ(GetPixel(dc, cx - 3, cy - 4) & 0xFFFFFF, colour_of(column - 3, row - 4));
        ReleaseDC(magnifier, dc);
    }
    // Esc ends the mode; the magnifier stays where it is.
    real_key(XK_Escape);
    pump_until([&] { return current_mode() == 0; });
    EXPECT_TRUE(IsWindowVisible(magnifier));
}
