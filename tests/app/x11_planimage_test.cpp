// The plan image on a real X server (VANTREL_X11_TESTS=1 with Xvfb), as a
// roofer new to it tries it: Import Plan Image, the scan's name typed into
// the chooser and Enter; the scan (a G4 TIFF, then the same page as a JPEG
// read through the image library) shows under the plan; Plan Image
// Properties shows its size and scale and is closed with Cancel.
#include <X11/keysym.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "annotations/planimg.h"
#include "annotations/plancmds.h"
#include "annotations/planrec.h"
#include "annotations/planwindow.h"
#include "planview/draw/viewmap.h"
#include "model/shellhooks.h"
#include "model/settings.h"
#include "platform/ctl_internal.h"
#include "platform/dialog.h"
#include "platform/x11/x11_backend.h"
#include "tests/annotations/planimage_fixture.h"
#include "tests/app/x11_shell_fixture.h"
#include "tests/support/plan_check.h"
#include "tests/support/x11_layout.h"

namespace {

using x11test::pump_until;

// The back-buffer pixel under a world point.
std::uint32_t pixel_at(double x, double y)
{
    std::int32_t sx = 0, sy = 0;
    worldtoscreen(x, y, sx, sy);
    const std::vector<std::uint32_t> pixels = plancheck::plan_pixels();
    const std::size_t i =
        static_cast<std::size_t>(sy) * static_cast<std::size_t>(plancheck::plan_width()) + static_cast<std::size_t>(sx);
    return i < pixels.size() ? pixels[i] : 0;
}

// The world point of an image pixel of whichever image is loaded.
PNT2D world_of(int column, int row)
{
    double xmax = 0, ymax = 0, xmin = 0, ymin = 0;
    plan_getextents(&xmax, &ymax, &xmin, &ymin);
    PLAN_SUMMARY s;
    plan_summary(s);
    return PNT2D{xmax - (xmax - xmin) * (column + 0.5) / s.width, ymin + (ymax - ymin) * (row + 0.5) / s.height, 0};
}

// Dark as the scan's ink (a JPEG's black need not be exactly 0).
bool dark(std::uint32_t pixel)
{
    return (pixel & 0xFF) < 0x40 && ((pixel >> 8) & 0xFF) < 0x40 && ((pixel >> 16) & 0xFF) < 0x40;
}

// The page as the roofer has it: the chooser's type and how it is made.
struct ScanFile {
    int type;
    const char* name;
    const char* make;  // from p.pbm into the file
    int library;
};

class X11PlanImage : public X11ShellTest {};

}  // namespace

TEST_F(X11PlanImage, ANewUserImportsAScanAndLooksAtItsProperties)
{
    open_project();
    planimage_install();
    TempDir scans;
    // A drawing-like page: its solid box covers columns 333 to 582 and rows
    // 20 to 249.
    write_file(scans.file("p.pbm"), planfix::pbm_bytes(planfix::drawing(1000, 500)));
    PROGRAM_SETTINGS& s = program_settings();
    s.plan_usepath = 2;
    s.importplan_previouspath = scans.path().string();
    s.importplan_scale = 0.125;
    // The magnifier, which would stand over the plan, has its own test.
    s.windows.planwindow_show = 0;
    ASSERT_TRUE(pump_until([&] { return x11::window_of(main) != 0 && differing_pixels(main) == 0; }));

    const ScanFile files[] = {
        {1, "BARN.TIF", "/usr/bin/pamtotiff -g4 -xresolution 200 -yresolution 200 {in} > {out}", 0},
        {7, "BARN.JPG",
         "/usr/bin/convert {in} -type TrueColor -units PixelsPerInch -density 200 -quality 100 JPG:{out}", 1},
    };
    for (const ScanFile& f : files) {
        SCOPED_TRACE(f.name);
        std::string command = f.make;
        command.replace(command.find("{in}"), 4, scans.file("p.pbm"));
        command.replace(command.find("{out}"), 5, scans.file(f.name));
        ASSERT_TRUE(planfix::run(command));
        s.plan_extension = f.type;

        bool chooser_on_screen = false;
        std::string caption;
        user::set_modal_hook([&](user::ModalLoop& loop) {
            if (loop.name != "OpenDlg")
                return;
            HWND dlg = loop.window;
            chooser_on_screen = pump_until([&] { return x11::window_of(dlg) != 0 && differing_pixels(dlg) == 0; });
            char text[64] = {};
            GetWindowTextA(dlg, text, sizeof text);
            caption = text;
            type_text("BARN");
            type(XK_Return);
        });
        PostMessageA(main, WM_COMMAND, 6912, 0);
        ASSERT_TRUE(pump_until([&] {
            return (f.library ? image_isloaded() : plan_isloaded()) == 1 && IsWindowEnabled(main);
        }));
        EXPECT_TRUE(chooser_on_screen);
        EXPECT_EQ(caption, "Import Plan Image");
        PLAN_SUMMARY summary;
        ASSERT_EQ(plan_summary(summary), 1);
        EXPECT_EQ(summary.library, f.library);
        EXPECT_DOUBLE_EQ(summary.scale_factor, 1.0);

        // The box is dark on the plan, the page around it is not, and the
        // server shows what was drawn.
        redraw_view(1, 1);
        const PNT2D box = world_of(458, 135), white = world_of(200, 300);
        EXPECT_TRUE(dark(pixel_at(box.x, box.y))) << pixel_at(box.x, box.y);
        EXPECT_FALSE(dark(pixel_at(white.x, white.y))) << pixel_at(white.x, white.y);
        EXPECT_TRUE(pump_until([&] { return differing_pixels(main) == 0; })) << differing_pixels(main);

        // Plan Image Properties, looked at and cancelled.
        bool props_on_screen = false;
        std::string width, orientation;
        user::set_modal_hook([&](user::ModalLoop& loop) {
            if (loop.name != "PlanPropsDlg")
                return;
            HWND dlg = loop.window;
            props_on_screen = pump_until([&] { return x11::window_of(dlg) != 0 && differing_pixels(dlg) == 0; });
            char text[64] = {};
            GetDlgItemTextA(dlg, 101, text, sizeof text);
            width = text;
            GetDlgItemTextA(dlg, 104, text, sizeof text);
            orientation = text;
            click(x11test::Session::center_of(GetDlgItem(dlg, 108)));
        });
        PostMessageA(main, WM_COMMAND, 6913, 0);
        ASSERT_TRUE(pump_until([&] { return props_on_screen && current_mode() == 0 && IsWindowEnabled(main); }));
        EXPECT_EQ(width, "1000");
        EXPECT_EQ(orientation, "True");
        ASSERT_EQ(plan_summary(summary), 1);
        EXPECT_DOUBLE_EQ(summary.scale_factor, 1.0);
    }
    user::set_modal_hook(nullptr);
}

// The scan's name typed with its extension, as a file manager shows it,
// and Enter import it; the Plan Image window then comes up over the plan
// with its caption whole in its title bar.
TEST_F(X11PlanImage, ANameTypedWithItsExtensionImportsTheScanAndItsWindowShowsItsCaption)
{
    open_project();
    planimage_install();
    TempDir scans;
    write_file(scans.file("p.pbm"), planfix::pbm_bytes(planfix::drawing(1000, 500)));
    ASSERT_TRUE(planfix::run("/usr/bin/convert " + scans.file("p.pbm") +
                             " -type TrueColor -units PixelsPerInch -density 200 -quality 100 JPG:" +
                             scans.file("BARN.JPG")));
    PROGRAM_SETTINGS& s = program_settings();
    s.plan_usepath = 2;
    s.importplan_previouspath = scans.path().string();
    s.importplan_scale = 0.125;
    s.plan_extension = 7;
    s.windows.planwindow_show = 1;
    ASSERT_TRUE(pump_until([&] { return x11::window_of(main) != 0 && differing_pixels(main) == 0; }));
    bool chooser_on_screen = false;
    user::set_modal_hook([&](user::ModalLoop& loop) {
        if (loop.name != "OpenDlg")
            return;
        HWND dlg = loop.window;
        chooser_on_screen = pump_until([&] { return x11::window_of(dlg) != 0 && differing_pixels(dlg) == 0; });
        type_text("barn.jpg");
        type(XK_Return);
    });
    PostMessageA(main, WM_COMMAND, 6912, 0);
    ASSERT_TRUE(pump_until([&] { return image_isloaded() == 1 && IsWindowEnabled(main); }));
    user::set_modal_hook(nullptr);
    EXPECT_TRUE(chooser_on_screen);
    PLAN_SUMMARY summary;
    ASSERT_EQ(plan_summary(summary), 1);
    EXPECT_EQ(summary.name, scans.file("BARN.JPG"));

    HWND window = planwindow_handle();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(pump_until([&] {
        return IsWindowVisible(window) && x11::window_of(window) != 0 && differing_pixels(window) == 0;
    }));
    char title[64] = {};
    GetWindowTextA(window, title, sizeof title);
    EXPECT_STREQ(title, "Plan Image");
    // A window manager draws its own title bar; without one the program's
    // frame shows the caption, left of its close box, read from the server.
    if (const char* wm = std::getenv("VANTREL_X11_WM"); wm && *wm)
        return;
    RECT wr{}, cr{};
    GetWindowRect(window, &wr);
    GetClientRect(window, &cr);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&cr), 2);
    const int border = cr.left - wr.left;
    const RECT bar{wr.left + border, wr.top + border, wr.right - border - GetSystemMetrics(SM_CYCAPTION), cr.top - 1};
    const x11test::Shot shot(server_->display(), bar, screen_);
    const COLORREF fill = shot.at(bar.left, bar.top);
    int first = -1, last = -1;
    for (int x = bar.left; x < bar.right; ++x)
        for (int y = bar.top; y < bar.bottom; ++y)
            if (shot.at(x, y) != fill) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    const SIZE whole =
        x11test::text_extent(window, "Plan Image", 0, DT_SINGLELINE | DT_NOPREFIX, GetStockObject(DEFAULT_GUI_FONT));
    ASSERT_GE(first, 0) << "no caption drawn";
    EXPECT_GE(last - first + 3, whole.cx) << "the caption is cut: " << last - first + 1 << " of " << whole.cx;
}

namespace {

// The plan file chooser on a small and a large screen.
class X11PlanFileWheel : public X11ShellTest, public ::testing::WithParamInterface<SIZE> {
protected:
    X11PlanFileWheel() { screen_ = GetParam(); }
    // Turns the real wheel by notches (down when positive) where the pointer is.
    void wheel_at(POINT p, int notches)
    {
        Display* d = server_->display();
        xtest_.motion(d, 0, p.x, p.y, 0);
        for (int i = 0; i < std::abs(notches); ++i) {
            const unsigned button = notches > 0 ? 5 : 4;
            xtest_.button(d, button, True, 0);
            xtest_.button(d, button, False, 0);
        }
        XFlush(d);
    }
};

}  // namespace

// The wheel over the File Types list, dropped, brings its PDF entry into
// view for a click; over the folder list it scrolls that list though the
// name field keeps the focus.
TEST_P(X11PlanFileWheel, TheWheelScrollsTheListsOfThePlanFileChooser)
{
    open_project();
    planimage_install();
    TempDir scans;
    for (int i = 0; i < 30; ++i)
        std::filesystem::create_directories(scans.file("FOLDER" + std::to_string(10 + i)));
    PROGRAM_SETTINGS& s = program_settings();
    s.plan_usepath = 2;
    s.importplan_previouspath = scans.path().string();
    s.plan_extension = 1;  // TIFF
    s.windows.planwindow_show = 0;
    ASSERT_TRUE(pump_until([&] { return x11::window_of(main) != 0; }));
    bool done = false;
    LRESULT folders_before = -1, folders_after = -1, types_before = -1, types_after = -1, chosen = -1;
    bool pdf_hidden_at_first = false;
    HWND focus_before = nullptr, focus_after = nullptr;
    user::set_modal_hook([&](user::ModalLoop& loop) {
        if (loop.name != "OpenDlg")
            return;
        HWND dlg = loop.window;
        pump_until([&] { return x11::window_of(dlg) != 0 && differing_pixels(dlg) == 0; });
        // The folder list under the pointer, the focus in the name field.
        HWND folders = GetDlgItem(dlg, 104);
        focus_before = GetFocus();
        folders_before = SendMessageA(folders, LB_GETTOPINDEX, 0, 0);
        wheel_at(center_of(folders), 2);
        pump_until([&] { return SendMessageA(folders, LB_GETTOPINDEX, 0, 0) != folders_before; });
        folders_after = SendMessageA(folders, LB_GETTOPINDEX, 0, 0);
        focus_after = GetFocus();

        // File Types dropped by a click; the wheel over its list.
        HWND types = GetDlgItem(dlg, 204);
        click(center_of(types));
        pump_until([&] { return SendMessageA(types, CB_GETDROPPEDSTATE, 0, 0) != 0; });
        HWND list = controls::combo_list(types);
        pump_until([&] { return x11::window_of(list) != 0 && shown(list); });
        RECT item{}, client{};
        GetClientRect(list, &client);
        types_before = SendMessageA(list, LB_GETTOPINDEX, 0, 0);
        SendMessageA(list, LB_GETITEMRECT, 9, reinterpret_cast<LPARAM>(&item));
        pdf_hidden_at_first = item.bottom > client.bottom;
        POINT middle{client.right / 2, client.bottom / 2};
        ClientToScreen(list, &middle);
        wheel_at(middle, 3);
        pump_until([&] { return SendMessageA(list, LB_GETTOPINDEX, 0, 0) != types_before; });
        types_after = SendMessageA(list, LB_GETTOPINDEX, 0, 0);
        SendMessageA(list, LB_GETITEMRECT, 9, reinterpret_cast<LPARAM>(&item));
        POINT pdf{item.left + 20, (item.top + item.bottom) / 2};
        ClientToScreen(list, &pdf);
        click(pdf);
        pump_until([&] { return SendMessageA(types, CB_GETDROPPEDSTATE, 0, 0) == 0; });
        chosen = SendMessageA(types, CB_GETCURSEL, 0, 0);
        click(center_of(GetDlgItem(dlg, IDCANCEL)));
        done = true;
    });
    PostMessageA(main, WM_COMMAND, 6912, 0);
    ASSERT_TRUE(pump_until([&] { return done && IsWindowEnabled(main); }));
    user::set_modal_hook({});
    EXPECT_GT(folders_after, folders_before);
    EXPECT_EQ(focus_after, focus_before);
    EXPECT_TRUE(pdf_hidden_at_first);
    EXPECT_GT(types_after, types_before);
    EXPECT_EQ(chosen, 9) << "the PDF entry";
}

INSTANTIATE_TEST_SUITE_P(Screens, X11PlanFileWheel, ::testing::Values(SIZE{1000, 700}, SIZE{1600, 1000}),
                         [](const ::testing::TestParamInfo<SIZE>& info) {
                             return std::to_string(info.param.cx) + "x" + std::to_string(info.param.cy);
                         });
