// The settings of the program's look and devices and the header sheets on
// a real X server (VANTREL_X11_TESTS=1 with Xvfb), worked by a person with
// the mouse and keys: Colors, Digitizer and Plotter and Interface Settings
// from the hub, the Header Layout and Header Notes sheets from their
// commands, and the splash screen's picture.
#include <X11/keysym.h>

#include <string>

#include "app/settings/settingsdlg.h"
#include "app/shell/splash.h"
#include "model/gdiobjects.h"
#include "model/header.h"
#include "model/settings.h"
#include "model/winutil.h"
#include "platform/dialog.h"
#include "platform/x11/x11_backend.h"
#include "tests/app/x11_shell_fixture.h"
#include "tests/support/plan_check.h"

namespace {

using x11test::pump_until;

class X11HubDialogs : public X11ShellTest {
protected:
    void TearDown() override
    {
        user::set_modal_hook({});
        X11ShellTest::TearDown();
    }
    void press(HWND dlg, int id) { x11test::click_window(server_->display(), xtest_, GetDlgItem(dlg, id)); }
    // The control on the current page of a property sheet.
    static HWND page_item(HWND sheet, int id)
    {
        for (HWND child = GetWindow(sheet, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            if (IsWindowVisible(child))
                if (HWND c = GetDlgItem(child, id))
                    return c;
        return nullptr;
    }
    void press_on_page(HWND sheet, int id)
    {
        x11test::click_window(server_->display(), xtest_, page_item(sheet, id));
    }
};

}  // namespace

TEST_F(X11HubDialogs, ColorsPortsAndInterfaceFromTheHub)
{
    ASSERT_TRUE(pump_until([&] { return x11::window_of(main) != 0; }));
    open_project();
    program_settings().colors.screen = CI_WHITE;
    bool colors_shown = false, comm_shown = false, sheet_shown = false, port_greyed = false;
    bool colors_done = false, comm_done = false, sheet_done = false;
    user::set_modal_hook([&](user::ModalLoop& loop) {
        HWND dlg = loop.window;
        if (loop.name == "SettingsDlg") {
            pump_until([&] { return x11::window_of(dlg) != 0; });
            press(dlg, 150);  // "&Colors..."
            pump_until([&] { return colors_done; });
            press(dlg, 160);  // "&Digitizer and Plotter..."
            pump_until([&] { return comm_done; });
            press(dlg, 122);  // "&Interface..."
            pump_until([&] { return sheet_done; });
            press(dlg, IDOK);
        } else if (loop.name == "ColorsDlg") {
            colors_shown = pump_until([&] { return x11::window_of(dlg) != 0 && differing_pixels(dlg) == 0; });
            // The Background list has the focus: the next colour is Light Gray.
            type(XK_Down);
            pump_until([&] { return SendDlgItemMessageA(dlg, 105, CB_GETCURSEL, 0, 0) == CI_LIGHTGRAY; });
            pump_until([&] { return differing_pixels(dlg) == 0; });
            press(dlg, IDOK);
            colors_done = true;
        } else if (loop.name == "CommDlg") {
            comm_shown = pump_until([&] { return x11::window_of(dlg) != 0 && differing_pixels(dlg) == 0; });
            HWND ports = GetDlgItem(dlg, 108);
            SetFocus(ports);
            for (int i = 0; i < 8; ++i)
                type(XK_Down);  // COM2 .. LPT1
            port_greyed = pump_until([&] { return !IsWindowEnabled(GetDlgItem(dlg, 105)); });
            press(dlg, IDOK);
            comm_done = true;
        } else if (loop.name == "Interface Settings") {
            sheet_shown = pump_until([&] { return x11::window_of(dlg) != 0 && differing_pixels(dlg) == 0; });
            HWND name = page_item(dlg, 600);
            SetFocus(name);
            SendMessageA(name, EM_SETSEL, 0, -1);
            type_text("Roof Co");
            pump_until([&] { return dlg_item_text(GetParent(name), 600) == "Roof Co"; });
            type(XK_Return);
            sheet_done = true;
        }
    });
    EXPECT_EQ(open_settingsdlg(main), 1);
    EXPECT_TRUE(colors_shown);
    EXPECT_TRUE(comm_shown);
    EXPECT_TRUE(port_greyed);
    EXPECT_TRUE(sheet_shown);
    EXPECT_EQ(program_settings().colors.screen, CI_LIGHTGRAY);
    EXPECT_EQ(program_settings().cmpnyname, "Roof Co");
    int plotport = 0;
    EXPECT_EQ(ini_get_int(INI_SECTION, "plotport", 0, plotport), 10);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

TEST_F(X11HubDialogs, HeaderSheetsFromTheirCommandsAndTheSplash)
{
    ASSERT_TRUE(pump_until([&] { return x11::window_of(main) != 0; }));
    open_project();
    bool layout_shown = false, notes_shown = false, splash_shown = false;
    user::set_modal_hook([&](user::ModalLoop& loop) {
        HWND dlg = loop.window;
        if (loop.caption == "Project Header Layout") {
            layout_shown = pump_until([&] { return x11::window_of(dlg) != 0 && differing_pixels(dlg) == 0; });
            press_on_page(dlg, 100);  // "&Add Header Line"
            pump_until([&] { return differing_pixels(dlg) == 0; });
            press(dlg, IDOK);
        } else if (loop.caption == "Project Header Notes") {
            // Its five wide tabs make the sheet wider than the test screen:
            // shown, not compared whole.
            notes_shown = pump_until([&] { return x11::window_of(dlg) != 0; });
            HWND edit = page_item(dlg, 100);
            SetFocus(edit);
            type_text("Call first");
            pump_until([&] { return dlg_item_text(GetParent(edit), 100) == "Call first"; });
            press(dlg, IDOK);
        } else if (loop.name == "SplashDlg") {
            splash_shown = pump_until([&] { return x11::window_of(dlg) != 0 && differing_pixels(dlg) == 0; });
            EndDialog(dlg, 1);
        }
    });
    SendMessageA(main, WM_COMMAND, 5101, 0);
    SendMessageA(main, WM_COMMAND, 5103, 0);
    EXPECT_TRUE(layout_shown);
    EXPECT_TRUE(notes_shown);
    // The line added on the shown page is stored: eight records.
    HDR_REC r;
    int records = 0;
    h_opn(0);
    for (int ok = h_first_rec(r); ok == 1; ok = h_next_rec(r))
        ++records;
    h_cls();
    EXPECT_EQ(records, 8);
    EXPECT_EQ(read_file(project_file_path("HDRNOTE1.TXT")), "Call first");
    write_file(program_dirs().program_dir + "SPLASH.TXT", "\nWelcome\n");
    EXPECT_EQ(show_splash(), 1);
    EXPECT_TRUE(splash_shown);
    EXPECT_EQ(splash_state().builtin, 1);
}
