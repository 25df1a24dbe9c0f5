// The main menu on a real X server (VANTREL_X11_TESTS=1) as a person uses
// it with a project open: Alt+F opens the File menu on screen and Esc
// closes it; a click on "File" and one on "Open Project..." show the
// project dialog, closed by a click on Cancel; F5 shows the Draw dialog;
// F3 opens the 3D view window.
#include <X11/keysym.h>

#include <string>
#include <vector>

#include "app/viewing/view3d.h"
#include "app/shell/winmain.h"
#include "model/sections.h"
#include "platform/menu.h"
#include "platform/x11/x11_backend.h"
#include "tests/app/x11_shell_fixture.h"
#include "tests/geometry/store_roof.h"

namespace {

using x11test::pump_until;

HWND g_main = nullptr;

// The program's own loop: its keys go through the accelerator table first.
void pump_with_keys()
{
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (g_main && TranslateAcceleratorA(g_main, shell_accelerators(), &m))
            continue;
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    x11::sync();
}

template <class F>
bool pump_keys_until(F cond)
{
    return x11test::pump_with_until(pump_with_keys, cond);
}

class X11Menu : public X11ShellTest {
protected:
    void TearDown() override
    {
        user::set_modal_hook({});
        g_main = nullptr;
        X11ShellTest::TearDown();
    }
    static POINT middle(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
};

struct Seen {
    user::ModalKind kind;
    std::string name;
    bool on_screen = false;
};

TEST_F(X11Menu, APersonOpensTheFileMenuAndTheDialogsOfItsItemsAndKeys)
{
    if (!xtest_.ok())
        GTEST_SKIP() << "no XTest extension";
    open_project();
    store_roof_section("NORTH", SK_REGULAR, {{0, 0}, {40, 0}, {40, 20}, {0, 20}}, {6, 6, 6, 6});
    g_main = main;
    SetForegroundWindow(main);
    SetFocus(main);
    ASSERT_TRUE(pump_keys_until([&] { return shown(main); }));

    // Each modal as it comes: seen on screen, then what the person does in
    // it (step by step).
    std::vector<Seen> seen;
    int step = 0;
    user::set_modal_hook([&](user::ModalLoop& loop) {
        Seen s{loop.kind, loop.name};
        s.on_screen = x11test::pump_modal_until([&] { return loop.window && shown(loop.window); });
        seen.push_back(s);
        switch (step) {
        case 0:  // the File menu opened by Alt+F: Esc closes it
            type(XK_Escape);
            break;
        case 1: {  // the File menu opened by a click: a click on Open Project
            RECT item{};
            ASSERT_TRUE(GetMenuItemRect(nullptr, GetSubMenu(GetMenu(main), 0), 0, &item));
            click(middle(item));
            break;
        }
        default:  // a dialog: a click on Cancel
            if (HWND cancel = GetDlgItem(loop.window, IDCANCEL))
                click(center_of(cancel));
            else
                type(XK_Escape);
            break;
        }
        ++step;
    });

    // Alt+F, then Esc.
    type_with(XK_Alt_L, XK_f);
    ASSERT_TRUE(pump_keys_until([&] { return seen.size() == 1 && user::current_modal() == nullptr; }));
    EXPECT_EQ(seen[0].kind, user::ModalKind::Menu);
    EXPECT_TRUE(seen[0].on_screen);

    // A click on File, one on Open Project..., one on Cancel.
    RECT file{};
    ASSERT_TRUE(user::menubar_item_rect(main, 0, &file));
    click(middle(file));
    ASSERT_TRUE(pump_keys_until([&] { return seen.size() == 3 && user::current_modal() == nullptr; }));
    EXPECT_EQ(seen[1].kind, user::ModalKind::Menu);
    EXPECT_TRUE(seen[1].on_screen);
    EXPECT_EQ(seen[2].name, "OpenDlg");
    EXPECT_TRUE(seen[2].on_screen);
    EXPECT_TRUE(project_is_open());

    // F5: the Draw dialog.
    type(XK_F5);
    ASSERT_TRUE(pump_keys_until([&] { return seen.size() == 4 && user::current_modal() == nullptr; }));
    EXPECT_EQ(seen[3].name, "DrawDlg");
    EXPECT_TRUE(seen[3].on_screen);

    // F3: the 3D view, a window of its own.
    type(XK_F3);
    EXPECT_TRUE(pump_keys_until([&] { return view3d_window() && shown(view3d_window()); }));
    if (HWND v = view3d_window())
        SendMessageA(v, WM_CLOSE, 0, 0);
    pump_keys_until([] { return view3d_window() == nullptr; });
}

}  // namespace
