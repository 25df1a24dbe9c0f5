// On a real X server (VANTREL_X11_TESTS=1): a new user exports the
// materials database and imports it again with real clicks: the Setup
// menu, each folder dialog with Browse and OK in the folder browser, the
// import's option list opened and "Overwrite Existing Materials" clicked,
// Yes to the question; the server shows what the program drew, and the
// database is the one exported.
#include <filesystem>
#include <functional>
#include <string>

#include "app/exchange/matinout.h"
#include "materials/items.h"
#include "platform/controls.h"
#include "platform/ctl_internal.h"
#include "platform/x11/x11_backend.h"
#include "tests/app/x11_shell_fixture.h"

namespace {

using x11test::pump_until;

class X11MatInOut : public X11ShellTest {
protected:
    // The Setup menu's position on the bar and the command's in it.
    void find_item(int id, int& menu, int& item)
    {
        HMENU bar = GetMenu(main);
        menu = item = -1;
        for (int i = 0; i < GetMenuItemCount(bar) && menu < 0; ++i)
            if (HMENU sub = GetSubMenu(bar, i))
                for (int k = 0; k < GetMenuItemCount(sub); ++k)
                    if (GetMenuItemID(sub, k) == static_cast<UINT>(id)) {
                        menu = i;
                        item = k;
                    }
    }
    void click_control(HWND dialog, int id) { click(center_of(GetDlgItem(dialog, id))); }

    // The command chosen from the Setup menu with the folder browsed to;
    // choose_option acts on the dialog before its default button.
    void run_from_menu(int id, const char* name, const std::function<void(HWND)>& choose_option)
    {
        int menu = -1, item = -1;
        find_item(id, menu, item);
        ASSERT_GE(menu, 0);
        HMENU bar = GetMenu(main);
        HMENU sub = GetSubMenu(bar, menu);
        bool dialog_shown = false, browser_shown = false, done = false;
        user::set_modal_hook([&](user::ModalLoop& loop) {
            if (loop.kind == user::ModalKind::Menu) {
                pump_until([&] { return loop.window && x11::window_of(loop.window) != 0; });
                RECT r{};
                ASSERT_TRUE(GetMenuItemRect(main, sub, static_cast<UINT>(item), &r));
                click(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
                return;
            }
            if (loop.name == "DirBrowserDlg") {
                HWND browser = loop.window;
                browser_shown = pump_until([&] { return shown(browser); });
                click_control(browser, IDOK);
                return;
            }
            if (loop.name != name)
                return;
            HWND dlg = loop.window;
            dialog_shown = pump_until([&] { return shown(dlg); });
            click_control(dlg, IDC_MATINOUT_BROWSE);
            EXPECT_TRUE(pump_until([&] { return dlg_item_text(dlg, IDC_MATINOUT_DIR) == exchange_; }));
            choose_option(dlg);
            click_control(dlg, IDC_MATINOUT_GO);
            done = true;
        });
        RECT r{};
        ASSERT_TRUE(GetMenuItemRect(main, bar, static_cast<UINT>(menu), &r));
        click(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        EXPECT_TRUE(pump_until([&] { return done && IsWindowEnabled(main) && msgbox_script::pending() == 0; }));
        user::set_modal_hook({});
        EXPECT_TRUE(dialog_shown) << name;
        EXPECT_TRUE(browser_shown) << name;
    }

    std::string exchange_;
};

TEST_F(X11MatInOut, ANewUserExportsAndImportsTheDatabase)
{
    ASSERT_TRUE(pump_until([&] { return x11::window_of(main) != 0; }));
    item_list().records.clear();
    for (int id : {1, 4}) {
        ITEM_REC item;
        item.id = static_cast<std::int16_t>(id);
        item.description = "Item, " + std::to_string(id);
        item_list().records.push_back(item);
    }
    item_list().loaded = true;
    write_itemlist();
    free_item_list();
    // The folder browser starts in the projects folder: the exchange folder.
    exchange_ = dir.file("EXCH");
    std::filesystem::create_directory(exchange_);
    program_dirs().projects_dir = exchange_ + "/";

    msgbox_script::expect(IDOK, "Materials Database has been successfully exported.");
    run_from_menu(9101, "ExportMaterialsDlg", [](HWND) {});
    EXPECT_EQ(read_file(exchange_ + "/ITEM.TXT"),
              "1,Item: 1,,D,-1,1.000000,0.000000,\r\n4,Item: 4,,D,-1,1.000000,0.000000,\r\n");

    // The database changed, then overwritten by the exported one.
    load_item_list();
    item_list().records.pop_back();
    write_itemlist();
    free_item_list();
    msgbox_script::expect(IDYES, "About to destroy the current materials database");
    msgbox_script::expect(IDOK, "Materials Database has been successfully imported.");
    bool list_opened = false;
    run_from_menu(9102, "ImportMaterialsDlg", [&](HWND dlg) {
        HWND combo = GetDlgItem(dlg, IDC_MATINOUT_OPTION);
        EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 0);
        click(center_of(combo));
        list_opened = pump_until([&] { return SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0) != 0; });
        HWND list = controls::combo_list(combo);
        RECT r{};
        SendMessageA(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
        POINT p{r.left + 10, (r.top + r.bottom) / 2};
        ClientToScreen(list, &p);
        click(p);
        EXPECT_TRUE(pump_until([&] { return SendMessageA(combo, CB_GETCURSEL, 0, 0) == 1; }));
    });
    EXPECT_TRUE(list_opened);
    load_item_list();
    ASSERT_EQ(item_list().records.size(), 2u);
    EXPECT_EQ(item_list().records[1].description, "Item: 4");
    free_item_list();
}

}  // namespace
