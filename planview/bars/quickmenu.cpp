/*
 * Keeps the last five command ids and builds the right-click popup from a list of ids held in the
 * settings, which a dialog can edit. read_quickmenu turns the stored ids into a menu headed by
 * placeholder items, and quick_popupmenu rewrites those placeholders from the recent list before
 * each showing. The menu handle and the placeholder count describe the same menu, so they change
 * together. The dialog edits a working copy; only OK writes it to the settings and then rebuilds
 * the menu from them.
 */
#include "planview/bars/quickmenu.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>

#include "model/message.h"
#include "model/settings.h"
#include "model/winutil.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/menu.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/resource.h"
#include "platform/user.h"

namespace {

constexpr const char* SECTION = "QUICKMENU";
// Marks a break both in the lists in memory and in the stored qm_ values. It can't clash with a
// command, since command_text has no text for a negative id.
constexpr int SEPARATOR = -1;
constexpr int DEFAULT_QUICKMENU[] = {2000, -1,   3112, -1,   3113, 3114, -1, 3111, -1,   5200,
                                     -1,   6404, -1,   6650, 6651, -1,   10400, -1, 3405, 3406};

RECENT_CMDS g_recent{RECENT_EMPTY, RECENT_EMPTY, RECENT_EMPTY, RECENT_EMPTY, RECENT_EMPTY};
HMENU g_quickmenu = nullptr;
// These items take positions 0 to g_prevcount - 1, and quick_popupmenu changes them by position,
// so the count must match the menu built.
int g_prevcount = 0;  // the "Previous Command:" items heading the menu

// The result is also used as an index limit into g_recent, so the clamp keeps a stored 9 from
// reaching past slot 4.
int read_isprevcmd()
{
    int n = 1;
    ini_get_int(SECTION, "isprevcmd", 1, n);
    // Only five recent commands exist to be shown.
    return std::clamp(n, 0, RECENT_SLOTS);
}

// The stored quick-menu ids (the default list written first when there is
// none), at most 30.
std::vector<int> read_quickmenu_ids()
{
    int count = -1;
    ini_get_int(SECTION, "numquickmenuids", -1, count);
    // Only a missing count brings in the defaults. A stored 0 is a menu emptied on purpose and
    // stays empty.
    if (count == -1) {
        SettingsBatch batch;
        int i = 0;
        for (int id : DEFAULT_QUICKMENU) {
            char key[16];
            std::snprintf(key, sizeof key, "qm_%d", i++);
            ini_put_int(SECTION, key, id);
        }
        ini_put_int(SECTION, "numquickmenuids", i);
        count = i;
    }
    count = std::min(count, QUICKMENU_MAX);
    std::vector<int> ids;
    for (int i = 0; i < count; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "qm_%d", i);
        int id = SEPARATOR;
        ini_get_int(SECTION, key, SEPARATOR, id);
        // An id that no longer has text becomes a separator rather than a blank item.
        ids.push_back(id == SEPARATOR || command_text(id).empty() ? SEPARATOR : id);
    }
    return ids;
}

// Separators at the ends dropped, runs of them made one.
std::vector<int> tidy(const std::vector<int>& ids)
{
    // For example {-1, 5200, -1, -1, 6404, -1} gives {5200, -1, 6404}: the loop drops the leading
    // and repeated breaks, the second loop the trailing one.
    std::vector<int> out;
    for (int id : ids) {
        if (id == SEPARATOR && (out.empty() || out.back() == SEPARATOR))
            continue;
        out.push_back(id);
    }
    while (!out.empty() && out.back() == SEPARATOR)
        out.pop_back();
    return out;
}

}  // namespace

const RECENT_CMDS& recent_cmds() { return g_recent; }
void init_recentcmds() { g_recent.fill(RECENT_EMPTY); }

// With {10, 20, 30, 40, 50}, adding 30 gives {30, 10, 20, 40, 50}, and adding 60 instead gives
// {60, 10, 20, 30, 40}. Empty slots move down like any other entry.
void addto_recentcmds(int id)
{
    RECENT_CMDS next;
    next.fill(RECENT_EMPTY);
    next[0] = id;
    std::size_t n = 1;
    for (int former : g_recent)
        if (former != id && n < next.size())
            next[n++] = former;
    g_recent = next;
}

std::string command_text(int id)
{
    // String ids are 16 bits wide, so 45535 is the highest id that still fits after 20000 is
    // added.
    if (id < 0 || id > 65535 - 20000)
        return {};
    char text[256] = {};
    if (LoadStringA(nullptr, static_cast<UINT>(id + 20000), text, sizeof text) <= 0)
        return {};
    return text;
}

void read_quickmenu()
{
    // The old menu goes first, so that the early return below leaves none rather than an outdated
    // one.
    destroy_quickmenu();
    const std::vector<int> ids = read_quickmenu_ids();
    const int prev = read_isprevcmd();
    if (ids.empty() && prev == 0)
        return;
    g_quickmenu = CreatePopupMenu();
    std::set<int> used;  // access letters taken, lower case
    for (int id : ids) {
        if (id == SEPARATOR) {
            AppendMenuA(g_quickmenu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        std::string text = command_text(id);
        // Each item but these two gets an access key at its first letter not yet taken. After
        // "Pan" has taken p, "Print" becomes "P&rint"; when all its letters are taken, it gets
        // none.
        if (id != 3405 && id != 3406) {
            for (std::size_t i = 0; i < text.size(); ++i) {
                unsigned char c = static_cast<unsigned char>(text[i]);
                if (!std::isalpha(c) || used.count(std::tolower(c)))
                    continue;
                used.insert(std::tolower(c));
                text.insert(i, 1, '&');
                break;
            }
        }
        AppendMenuA(g_quickmenu, MF_STRING, static_cast<UINT_PTR>(id), text.c_str());
    }
    if (prev > 0) {
        // Everything here is inserted at position 0, so the separator must go in first to end up
        // below the placeholders.
        if (GetMenuItemCount(g_quickmenu) > 0)
            InsertMenuA(g_quickmenu, 0, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
        for (int i = 0; i < prev; ++i)
            InsertMenuA(g_quickmenu, 0, MF_BYPOSITION | MF_STRING, RECENT_EMPTY, "Previous Command:");
    }
    g_prevcount = prev;
}

int quick_popupmenu(HWND window, POINT client)
{
    if (!g_quickmenu)
        return 0;
    // The index is both the slot in g_recent and the item's position in the menu, which puts the
    // latest command on top.
    for (int i = 0; i < g_prevcount; ++i) {
        int id = g_recent[static_cast<std::size_t>(i)];
        std::string text = id == RECENT_EMPTY ? std::string() : command_text(id);
        // An empty slot and a command without text look the same and both carry RECENT_EMPTY as
        // their id.
        if (text.empty()) {
            text = "(Nothing)";
            id = RECENT_EMPTY;
        }
        std::string item = "Previous Command: " + text;
        ModifyMenuA(g_quickmenu, static_cast<UINT>(i), MF_BYPOSITION | MF_STRING, static_cast<UINT_PTR>(id),
                    item.c_str());
    }
    ClientToScreen(window, &client);
    // The choice reaches window as a WM_COMMAND, so the 1 returned says that a menu was put up,
    // not that something was chosen.
    TrackPopupMenu(g_quickmenu, TPM_LEFTALIGN | TPM_LEFTBUTTON, client.x, client.y, 0, window, nullptr);
    return 1;
}

void destroy_quickmenu()
{
    if (g_quickmenu)
        DestroyMenu(g_quickmenu);
    g_quickmenu = nullptr;
    g_prevcount = 0;
}

HMENU rightclick_popup_menu() { return g_quickmenu; }

void collect_menucommands(HMENU menu, HWND list, std::vector<int>& ids, int plain)
{
    const int n = GetMenuItemCount(menu);
    for (int pos = 0; pos < n; ++pos) {
        // Popups are followed before the id is read, because GetMenuItemID has no command id for
        // them.
        if (HMENU sub = GetSubMenu(menu, pos)) {
            collect_menucommands(sub, list, ids, plain);
            continue;
        }
        if (GetMenuState(menu, static_cast<UINT>(pos), MF_BYPOSITION) & MF_SEPARATOR)
            continue;
        const int id = static_cast<int>(GetMenuItemID(menu, pos));
        const std::string text = command_text(id);
        if (text.empty())
            continue;
        const std::string shown = plain ? text : "\t" + text;
        // Text and id are added in step. insert_command uses the list index directly in ids, so
        // both must start empty and the list box must keep the order of adding.
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
        ids.push_back(id);
    }
}

// ---- QuickMenuDlg ------------------------------------------------------------------------

namespace {

enum : int {
    IDC_COMMANDS = 100,
    IDC_QUICK = 101,
    IDC_INSERT = 102,
    IDC_REMOVE = 103,
    IDC_BREAK = 104,
    IDC_UP = 105,
    IDC_DOWN = 106,
    IDC_PREVIOUS = 109,
};

struct QuickMenuState {
    std::vector<int> commands;  // the ids of list 100
    std::vector<int> quick;     // the working list
};
// Points to the state of the running dialog. The dialog procedure and its helpers use it
// unchecked, so it must be set before the dialog is created.
QuickMenuState* g_qm = nullptr;

LRESULT item(HWND dlg, int id, UINT msg, WPARAM wparam = 0, LPARAM lparam = 0)
{
    return SendDlgItemMessageA(dlg, id, msg, wparam, lparam);
}

// Rows match the entries of quick one to one, which lets the other helpers use the selected row as
// an index; a select of -1 leaves no row selected.
void fill_quick(HWND dlg, int select)
{
    item(dlg, IDC_QUICK, LB_RESETCONTENT);
    for (int id : g_qm->quick) {
        std::string text = id == SEPARATOR ? "MENUBREAK" : command_text(id);
        item(dlg, IDC_QUICK, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    item(dlg, IDC_QUICK, LB_SETCURSEL, static_cast<WPARAM>(select));
}

void insert_entry(HWND dlg, int id)
{
    if (static_cast<int>(g_qm->quick.size()) >= QUICKMENU_MAX) {
        char text[80];
        std::snprintf(text, sizeof text, "Sorry, only %d Quick Menu commands allowed.", QUICKMENU_MAX);
        show_message(text);
        return;
    }
    int sel = static_cast<int>(item(dlg, IDC_QUICK, LB_GETCURSEL));
    // The entry goes below the selected row, or last when none is selected. It is then selected
    // itself, so several inserts in a row keep their order.
    int at = sel < 0 ? static_cast<int>(g_qm->quick.size()) : sel + 1;
    g_qm->quick.insert(g_qm->quick.begin() + at, id);
    fill_quick(dlg, at);
}

void insert_command(HWND dlg)
{
    int sel = static_cast<int>(item(dlg, IDC_COMMANDS, LB_GETCURSEL));
    if (sel < 0 || sel >= static_cast<int>(g_qm->commands.size()))
        return;
    int id = g_qm->commands[static_cast<std::size_t>(sel)];
    // A command may appear once only. Breaks go straight to insert_entry and may repeat.
    if (std::find(g_qm->quick.begin(), g_qm->quick.end(), id) != g_qm->quick.end())
        return;
    insert_entry(dlg, id);
}

void remove_command(HWND dlg)
{
    int sel = static_cast<int>(item(dlg, IDC_QUICK, LB_GETCURSEL));
    if (sel < 0 || sel >= static_cast<int>(g_qm->quick.size()))
        return;
    g_qm->quick.erase(g_qm->quick.begin() + sel);
    int n = static_cast<int>(g_qm->quick.size());
    // The selection stays on the same row, now the next entry. Removing row 4 of 0 to 4 selects
    // row 3, and removing the sole entry selects none.
    fill_quick(dlg, sel < n ? sel : n - 1);
}

void move_command(HWND dlg, int by)
{
    int sel = static_cast<int>(item(dlg, IDC_QUICK, LB_GETCURSEL));
    int to = sel + by;
    // Without a selection sel is -1 and moving down would give row 0, so sel needs its own test.
    if (sel < 0 || to < 0 || to >= static_cast<int>(g_qm->quick.size()))
        return;
    std::swap(g_qm->quick[static_cast<std::size_t>(sel)], g_qm->quick[static_cast<std::size_t>(to)]);
    fill_quick(dlg, to);
}

void save_quickmenu(HWND dlg)
{
    const std::vector<int> ids = tidy(g_qm->quick);
    int prev = static_cast<int>(item(dlg, IDC_PREVIOUS, LB_GETCURSEL));
    {
        SettingsBatch batch;
        // Clearing removes qm_ keys beyond the new count, but also isprevcmd, which therefore has
        // to be written again below.
        ini_clear_section(SECTION);
        ini_put_int(SECTION, "numquickmenuids", static_cast<int>(ids.size()));
        for (std::size_t i = 0; i < ids.size(); ++i) {
            char key[32];
            std::snprintf(key, sizeof key, "qm_%zu", i);
            ini_put_int(SECTION, key, ids[i]);
        }
        ini_put_int(SECTION, "isprevcmd", std::clamp(prev, 0, RECENT_SLOTS));
    }
    // Called after the block, so the batch has ended before the section is read back.
    read_quickmenu();
}

}  // namespace

INT_PTR QuickMenuDlgProc(HWND dlg, UINT msg, WPARAM wparam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG: {
        center_window(dlg);
        HMENU menu = main_window() ? GetMenu(main_window()) : nullptr;
        if (menu)
            collect_menucommands(menu, GetDlgItem(dlg, IDC_COMMANDS), g_qm->commands, 1);
        g_qm->quick = read_quickmenu_ids();
        fill_quick(dlg, -1);
        // Row i holds the number i, so the selected row is itself the count that save_quickmenu
        // stores.
        for (int i = 0; i <= RECENT_SLOTS; ++i) {
            char text[4];
            std::snprintf(text, sizeof text, "%d", i);
            item(dlg, IDC_PREVIOUS, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        }
        item(dlg, IDC_PREVIOUS, LB_SETCURSEL, static_cast<WPARAM>(read_isprevcmd()));
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wparam), code = HIWORD(wparam);
        switch (id) {
        case IDC_COMMANDS:
            if (code == LBN_DBLCLK)
                insert_command(dlg);
            return TRUE;
        case IDC_QUICK:
            if (code == LBN_DBLCLK)
                remove_command(dlg);
            return TRUE;
        case IDC_INSERT:
            insert_command(dlg);
            return TRUE;
        case IDC_REMOVE:
            remove_command(dlg);
            return TRUE;
        case IDC_BREAK:
            insert_entry(dlg, SEPARATOR);
            return TRUE;
        case IDC_UP:
            move_command(dlg, -1);
            return TRUE;
        case IDC_DOWN:
            move_command(dlg, 1);
            return TRUE;
        case IDOK:
            save_quickmenu(dlg);
            EndDialog(dlg, 1);
            return TRUE;
        case IDCANCEL:
            EndDialog(dlg, 0);
            return TRUE;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
    return FALSE;
}

int quickmenu_settingsdlg(HWND owner)
{
    QuickMenuState state;
    // The former pointer is put back afterwards, as state lives on this stack frame and must not
    // be reached once the dialog has closed.
    QuickMenuState* outer = g_qm;
    g_qm = &state;
    INT_PTR r = DialogBoxParamA(nullptr, "QuickMenuDlg", owner, QuickMenuDlgProc, 0);
    g_qm = outer;
    return r == 1 ? 1 : 0;
}
