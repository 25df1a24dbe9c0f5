// The three exports on a real X server (VANTREL_X11_TESTS=1), tried as a
// new user would: the Output menu opened with the mouse, Export Report and
// Export Panels chosen from it and their dialogs answered by clicks; the
// Brevindal export (command 12000, as its edition's menu sends it) with
// the user's name and password typed into its dialog. The plan then shows
// what a fresh full redraw draws.
#include <X11/keysym.h>

#include <filesystem>
#include <string>

#include "app/shell/mainwnd.h"
#include "app/exchange/exportbrevindal_cmd.h"
#include "planview/draw/redraw.h"
#include "estimating/exportpanels.h"
#include "estimating/exportreport.h"
#include "model/dirs.h"
#include "model/settings.h"
#include "platform/kernel.h"
#include "platform/menu.h"
#include "platform/x11/x11_backend.h"
#include "tests/app/plot_project.h"
#include "tests/app/x11_shell_fixture.h"
#include "tests/support/plan_check.h"

namespace {

using x11test::pump_until;
namespace fs = std::filesystem;

class X11Exports : public X11ShellTest {
protected:
    void TearDown() override
    {
        user::set_modal_hook({});
        X11ShellTest::TearDown();
    }
    // The position of the bar's popup that holds the command, and the
    // command's position in it.
    bool find_in_bar(UINT command, int& popup, int& item)
    {
        HMENU bar = GetMenu(main);
        for (int p = 0; p < GetMenuItemCount(bar); ++p) {
            HMENU sub = GetSubMenu(bar, p);
            for (int i = 0; sub && i < GetMenuItemCount(sub); ++i)
                if (GetMenuItemID(sub, i) == command) {
                    popup = p;
                    item = i;
                    return true;
                }
        }
        return false;
    }
    // Opens the bar's popup with a click and clicks the command in it; the
    // dialog it opens is answered by on_dialog. True when the dialog was
    // on the screen and has ended.
    bool choose_from_menu(UINT command, const std::string& dialog_name, const std::function<void(HWND)>& on_dialog)
    {
        int popup = -1, item = -1;
        if (!find_in_bar(command, popup, item))
            return false;
        HMENU bar = GetMenu(main);
        HMENU sub = GetSubMenu(bar, popup);
        bool seen = false, done = false;
        user::set_modal_hook([&](user::ModalLoop& loop) {
            if (loop.kind == user::ModalKind::Menu) {
                pump_until([&] { return loop.window && x11::window_of(loop.window) != 0; });
                RECT r{};
                ASSERT_TRUE(GetMenuItemRect(main, sub, static_cast<UINT>(item), &r));
                click(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
                return;
            }
            if (loop.name != dialog_name)
                return;
            seen = pump_until([&] { return x11::window_of(loop.window) != 0 && differing_pixels(loop.window) == 0; });
            on_dialog(loop.window);
        });
        RECT r{};
        if (!GetMenuItemRect(main, bar, static_cast<UINT>(popup), &r))
            return false;
        char text[40] = {};
        GetMenuStringA(bar, static_cast<UINT>(popup), text, sizeof text, MF_BYPOSITION);
        EXPECT_STREQ(text, "&Output");
        click(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        done = pump_until([&] { return seen && IsWindowEnabled(main) && msgbox_script::pending() == 0; });
        user::set_modal_hook({});
        return seen && done;
    }
    void click_item(HWND dialog, int id) { click(x11test::Session::center_of(GetDlgItem(dialog, id))); }
};

TEST_F(X11Exports, OutputMenuDialogsByMouseAndTheBrevindalExportByTyping)
{
    ASSERT_TRUE(pump_until([&] { return x11::window_of(main) != 0; }));
    open_project();
    plot_project::build();
    PROGRAM_SETTINGS& s = program_settings();
    s.usetabtextdir = 0;
    s.exportpanels_usepath = 0;
    planview_redraw(1, 1);
    ASSERT_TRUE(pump_until([&] { return differing_pixels(main) == 0; }));

    // Export Report: To Clipboard ticked by a click, then OK.
    const std::string report = exportreport_path();
    bool report_done = choose_from_menu(8000, "ExportReportDlg", [&](HWND dlg) {
        click_item(dlg, 102);
        ASSERT_TRUE(pump_until([&] { return IsDlgButtonChecked(dlg, 102) == BST_CHECKED; }));
        click_item(dlg, 103);
    });
    EXPECT_TRUE(report_done);
    EXPECT_TRUE(fs::exists(report));
    EXPECT_EQ(clipboard::contents().text.rfind("<?xml", 0), 0u);
    EXPECT_NE(clipboard::contents().text.find("</VantrelReport>"), std::string::npos);

    // Export Panels: the plot and the labels unticked by clicks (their
    // length choices go grey), the XML file written.
    bool combos_greyed = false;
    bool panels_done = choose_from_menu(8600, "ExportPanelsDlg", [&](HWND dlg) {
        click_item(dlg, 101);
        click_item(dlg, 110);
        combos_greyed = pump_until([&] {
            return !IsWindowEnabled(GetDlgItem(dlg, 120)) && !IsWindowEnabled(GetDlgItem(dlg, 130));
        });
        msgbox_script::expect(IDOK, "Panels information has been exported to:");
        click_item(dlg, 102);
    });
    EXPECT_TRUE(panels_done);
    EXPECT_TRUE(combos_greyed);
    EXPECT_TRUE(fs::exists(exportpanels_xml_path()));
    EXPECT_EQ(s.exportpanels_doplot, 0);
    EXPECT_EQ(s.exportpanels_dolabels, 0);

    // The Brevindal export: name and password typed, Export and Upload.
    bool upload_seen = false, upload_enabled = false;
    user::set_modal_hook([&](user::ModalLoop& loop) {
        if (loop.name != "UploadDlg")
            return;
        HWND dlg = loop.window;
        upload_seen = pump_until([&] { return x11::window_of(dlg) != 0 && differing_pixels(dlg) == 0; });
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, 103)));
        retype_edit(dlg, 100, "roofer");
        retype_edit(dlg, 101, "secret");
        upload_enabled = pump_until([&] { return IsWindowEnabled(GetDlgItem(dlg, 103)) != 0; });
        msgbox_script::expect(IDOK, "Brevindal information has been exported but not uploaded");
        click_item(dlg, 103);
    });
    PostMessageA(main, WM_COMMAND, 12000, 0);
    EXPECT_TRUE(pump_until([&] { return upload_seen && IsWindowEnabled(main) && msgbox_script::pending() == 0; }));
    user::set_modal_hook({});
    EXPECT_TRUE(upload_enabled);
    EXPECT_EQ(brevindal_username(), "roofer");
    EXPECT_EQ(brevindal_password(), "secret");
    EXPECT_TRUE(fs::exists(dir.file("JOB.DIR/JOB_BREVINDAL_REPORT_TAB.TXT")));
    EXPECT_TRUE(fs::exists(dir.file("JOB.DIR/JOB_BREVINDAL_DRAWING.DXF")));

    // Nothing of the three is left on the plan.
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
    EXPECT_TRUE(pump_until([&] { return differing_pixels(main) == 0; })) << differing_pixels(main);
}

}  // namespace
