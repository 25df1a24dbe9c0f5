// The Settings hub on a real X server (VANTREL_X11_TESTS=1 with Xvfb), used
// as a person would: the hub shown whole, a click on "Snap Value..." opens
// its dialog with the value selected, typing replaces it and Enter keeps
// it; a click on "Ortho..." opens its dialog, a click on the box and on OK
// switch ortho; a click on OK closes the hub.
#include <X11/keysym.h>

#include <string>

#include "app/settings/settingsdlg.h"
#include "model/settings.h"
#include "model/units.h"
#include "model/winutil.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/x11/x11_backend.h"
#include "tests/app/x11_shell_fixture.h"

namespace {

using x11test::pump_until;

class X11Settings : public X11ShellTest {
protected:
    void TearDown() override
    {
        user::set_modal_hook({});
        X11ShellTest::TearDown();
    }
    // A real click in the middle of a dialog's control.
    void press(HWND dlg, int id) { x11test::click_window(server_->display(), xtest_, GetDlgItem(dlg, id)); }
};

}  // namespace

TEST_F(X11Settings, ClicksAndKeysChangeTheSnapValueAndOrtho)
{
    ASSERT_TRUE(pump_until([&] { return x11::window_of(main) != 0; }));
    set_metric(0);
    PROGRAM_SETTINGS& s = program_settings();
    s.snapval = 12.0;
    s.orthomode = 0;
    bool hub_shown = false, snap_shown = false, snap_selected = false, ortho_shown = false, ortho_checked = false;
    bool snap_done = false, ortho_done = false;
    user::set_modal_hook([&](user::ModalLoop& loop) {
        HWND dlg = loop.window;
        if (loop.name == "SettingsDlg") {
            hub_shown = pump_until([&] { return x11::window_of(dlg) != 0 && differing_pixels(dlg) == 0; });
            press(dlg, 112);  // "Snap &Value..."
            snap_done = pump_until([&] { return s.snapval == 3.0; });
            press(dlg, 108);  // "&Ortho..."
            ortho_done = pump_until([&] { return s.orthomode == 1; });
            EXPECT_TRUE(pump_until([&] { return differing_pixels(dlg) == 0; }));
            press(dlg, IDOK);
        } else if (loop.name == "SnapDlg") {
            snap_shown = pump_until([&] { return x11::window_of(dlg) != 0 && differing_pixels(dlg) == 0; });
            HWND edit = GetDlgItem(dlg, 100);
            DWORD start = 0, end = 0;
            SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
            snap_selected = GetFocus() == edit && start == 0 && end == 2;  // "12" ready to be typed over
            type_text("3");
            pump_until([&] { return dlg_item_text(dlg, 100) == "3"; });
            type(XK_Return);
        } else if (loop.name == "OrthoDlg") {
            ortho_shown = pump_until([&] { return x11::window_of(dlg) != 0 && differing_pixels(dlg) == 0; });
            press(dlg, 100);
            ortho_checked = pump_until([&] { return IsDlgButtonChecked(dlg, 100) == BST_CHECKED; });
            press(dlg, IDOK);
        }
    });
    EXPECT_EQ(open_settingsdlg(main), 1);
    EXPECT_TRUE(hub_shown);
    EXPECT_TRUE(snap_shown);
    EXPECT_TRUE(snap_selected);
    EXPECT_TRUE(snap_done);
    EXPECT_TRUE(ortho_shown);
    EXPECT_TRUE(ortho_checked);
    EXPECT_TRUE(ortho_done);
    EXPECT_DOUBLE_EQ(s.snapval, 3.0);
    EXPECT_EQ(s.orthomode, 1);
}
