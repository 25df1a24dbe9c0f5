// The DXF underlay on a real X server (VANTREL_X11_TESTS=1 with Xvfb), as a
// roofer new to it tries it: View, DXF & Plan Image, Import DXF Image by
// the menu's keys; the file's name typed into the chooser and Enter; the
// drawing shows under the plan; View, Draw..., "DXF Layers...", one layer clicked off
// and OK: that layer is gone from the screen.
#include <X11/keysym.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <filesystem>

#include "annotations/dxfread.h"
#include "app/shell/mainwnd.h"
#include "planview/draw/viewmap.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/menu.h"
#include "platform/x11/x11_backend.h"
#include "tests/app/x11_shell_fixture.h"
#include "tests/support/plan_check.h"

namespace {

using x11test::pump_until;

// Two long lines 4 ft apart: "Walls" above, "Hidden" below.
constexpr const char* PLAN_DXF =
    "  0\nSECTION\n  2\nENTITIES\n"
    "  0\nLINE\n  8\nWalls\n 10\n0.0\n 20\n48.0\n 11\n480.0\n 21\n48.0\n"
    "  0\nLINE\n  8\nHidden\n 10\n0.0\n 20\n0.0\n 11\n480.0\n 21\n0.0\n"
    "  0\nENDSEC\n  0\nEOF\n";

class X11Dxf;
X11Dxf* g_test = nullptr;
HMENU g_dxf_menu = nullptr;
HWND g_drawdlg = nullptr;

class X11Dxf : public X11ShellTest {
protected:
    // "Import DXF Image..." clicked once the submenu shows it.
    static void click_import(HWND, UINT, UINT_PTR id, DWORD)
    {
        RECT r{};
        if (!GetMenuItemRect(g_test->main, g_dxf_menu, 0, &r) || r.right <= r.left)
            return;
        KillTimer(nullptr, id);
        g_test->click(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
    static void click_drawdlg_ok(HWND, UINT, UINT_PTR id, DWORD)
    {
        if (!IsWindowEnabled(g_drawdlg))
            return;
        KillTimer(nullptr, id);
        g_test->click(x11test::Session::center_of(GetDlgItem(g_drawdlg, IDOK)));
    }

    // With VANTREL_X11_SHOT set: the whole screen as <shot>.<what>.png, to
    // look at.
    void shoot(const char* what)
    {
        if (const char* shot = std::getenv("VANTREL_X11_SHOT")) {
            const std::string cmd = "import -display " + server_->name() + " -window root " + shot + "." + what +
                                    ".png";
            EXPECT_EQ(std::system(cmd.c_str()), 0);
        }
    }
    // The back-buffer pixel under a world point.
    static std::uint32_t pixel_at(double x, double y)
    {
        std::int32_t sx = 0, sy = 0;
        worldtoscreen(x, y, sx, sy);
        const std::vector<std::uint32_t> pixels = plancheck::plan_pixels();
        const std::size_t i = static_cast<std::size_t>(sy) * static_cast<std::size_t>(plancheck::plan_width()) +
                              static_cast<std::size_t>(sx);
        return i < pixels.size() ? pixels[i] : 0;
    }
    // The midpoint of an entity's line.
    static PNT2D middle(std::size_t i)
    {
        const DXF_LIST& e = dxf_image().entities.at(i);
        return PNT2D{(e.x + e.value1) / 2, (e.y + e.value2) / 2, 0};
    }
};

}  // namespace

TEST_F(X11Dxf, ANewUserImportsADrawingAndTurnsALayerOff)
{
    open_project();
    TempDir drawings;
    write_file(drawings.file("BARN.DXF"), PLAN_DXF);
    program_settings().import_usepath = 2;
    program_settings().importdxf_previouspath = drawings.path().string();
    ASSERT_TRUE(pump_until([&] { return x11::window_of(main) != 0 && differing_pixels(main) == 0; }));

    HMENU bar = GetMenu(main);
    int view = -1;
    char text[32] = {};
    for (int i = 0; i < GetMenuItemCount(bar); ++i) {
        GetMenuStringA(bar, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        if (std::string(text) == "&View")
            view = i;
    }
    ASSERT_GE(view, 0);
    bool chooser_on_screen = false, props_ok = false;
    int menus = 0;
    user::set_modal_hook([&](user::ModalLoop& loop) {
        if (loop.kind == user::ModalKind::Menu) {
            // View is open: "DXF & Plan Image", then its first item.
            ++menus;
            pump_until([&] { return loop.window && x11::window_of(loop.window) != 0; });
            HMENU view_menu = GetSubMenu(GetMenu(main), view);
            int sub = -1;
            for (int i = 0; i < GetMenuItemCount(view_menu); ++i)
                if (GetSubMenu(view_menu, i) && GetMenuItemID(GetSubMenu(view_menu, i), 0) == 6910)
                    sub = i;
            ASSERT_GE(sub, 0);
            RECT r{};
            ASSERT_TRUE(GetMenuItemRect(main, view_menu, static_cast<UINT>(sub), &r));
            click(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
            // Its items open in the same menu loop: the next click comes
            // from a timer that loop runs.
            g_test = this;
            g_dxf_menu = GetSubMenu(view_menu, sub);
            SetTimer(nullptr, 0, 200, click_import);
            return;
        }
        if (loop.name != "OpenDlg")
            return;
        HWND dlg = loop.window;
        chooser_on_screen = pump_until([&] { return x11::window_of(dlg) != 0 && differing_pixels(dlg) == 0; });
        char caption[64] = {};
        GetWindowTextA(dlg, caption, sizeof caption);
        props_ok = std::string(caption) == "Import DXF Image";
        type_text("BARN");
        type(XK_Return);
    });
    RECT item{};
    ASSERT_TRUE(GetMenuItemRect(main, bar, static_cast<UINT>(view), &item));
    click(POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2});
    ASSERT_TRUE(pump_until([&] { return dxf_image().entities.size() == 2 && IsWindowEnabled(main); }));
    EXPECT_EQ(menus, 1);
    EXPECT_TRUE(chooser_on_screen);
    EXPECT_TRUE(props_ok);
    EXPECT_EQ(dxf_loaded(), 1);

    // Both lines are on the plan, and the server shows what was drawn.
    const PNT2D walls = middle(0), hidden = middle(1);
    const PNT2D blank{hidden.x, hidden.y + (hidden.y - walls.y), 0};
    const std::uint32_t background = pixel_at(blank.x, blank.y);
    EXPECT_NE(pixel_at(walls.x, walls.y), background);
    EXPECT_NE(pixel_at(hidden.x, hidden.y), background);
    EXPECT_TRUE(pump_until([&] { return differing_pixels(main) == 0; })) << differing_pixels(main);

    shoot("import");

    // View, Draw..., "DXF Layers...", a click on "Hidden" and OK, OK.
    bool layers_on_screen = false;
    std::vector<std::string> names;
    user::set_modal_hook([&](user::ModalLoop& loop) {
        HWND dlg = loop.window;
        if (loop.kind == user::ModalKind::Menu) {
            // View is open: "Draw...".
            pump_until([&] { return loop.window && x11::window_of(loop.window) != 0; });
            HMENU view_menu = GetSubMenu(GetMenu(main), view);
            for (int i = 0; i < GetMenuItemCount(view_menu); ++i)
                if (GetMenuItemID(view_menu, i) == 6000) {
                    RECT r{};
                    ASSERT_TRUE(GetMenuItemRect(main, view_menu, static_cast<UINT>(i), &r));
                    click(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
                }
            return;
        }
        if (loop.name == "DrawDlg") {
            pump_until([&] { return x11::window_of(dlg) != 0 && differing_pixels(dlg) == 0; });
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, 450)));
            g_drawdlg = dlg;
            click(x11test::Session::center_of(GetDlgItem(dlg, 450)));
            return;
        }
        if (loop.name != "DXFLayersDlg")
            return;
        layers_on_screen = pump_until([&] { return x11::window_of(dlg) != 0 && differing_pixels(dlg) == 0; });
        shoot("layers");
        HWND list = GetDlgItem(dlg, 100);
        for (int i = 0; i < static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0)); ++i) {
            char name[64] = {};
            SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(name));
            names.emplace_back(name);
        }
        RECT r{};
        SendMessageA(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(list, &p);
        click(p);
        pump_until([&] { return SendMessageA(list, LB_GETSEL, 1, 0) == 0; });
        click(x11test::Session::center_of(GetDlgItem(dlg, 103)));
        // Back in Draw, once the layers are closed: its OK.
        SetTimer(nullptr, 0, 200, click_drawdlg_ok);
    });
    click(POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2});
    ASSERT_TRUE(pump_until([&] { return dxflayer_visible(dxf_image(), 1) == 0 && IsWindowEnabled(main); }));
    EXPECT_TRUE(layers_on_screen);
    EXPECT_EQ(names, (std::vector<std::string>{"Walls", "Hidden"}));
    EXPECT_TRUE(pump_until([&] { return pixel_at(hidden.x, hidden.y) == background; }));
    EXPECT_NE(pixel_at(walls.x, walls.y), background);
    EXPECT_TRUE(pump_until([&] { return differing_pixels(main) == 0; })) << differing_pixels(main);
    user::set_modal_hook({});
}
