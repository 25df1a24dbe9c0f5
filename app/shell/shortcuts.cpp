/*
 * Keeps the user's Ctrl+Shift shortcuts: reads and writes their settings section, builds the
 * accelerator table from them, and runs the dialog that edits and prints them. The dialog works on
 * a ShortcutsState reached through g_sc, in which ids, keys and the list box entries share one
 * index. A character typed in the key field or on the list ends in key_changed, which updates the
 * state and the entry's line. Nothing is stored until OK or Print calls save_shortcuts, which
 * settles duplicates, writes the section and then rebuilds the shortcuts.
 */
#include "app/shell/shortcuts.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "planview/bars/quickmenu.h"
#include "planview/bars/subclass.h"
#include "app/shell/winmain.h"
#include "materials/listing.h"
#include "model/dirs.h"
#include "model/inikeys.h"
#include "model/message.h"
#include "model/recfile.h"
#include "model/settings.h"
#include "model/winutil.h"
#include "output/printing.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/menu.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/user.h"

namespace {

constexpr const char* SECTION = "SHORTCUTS";
enum : int { IDC_COMMANDS = 100, IDC_KEY = 101, IDC_PRINT = 103, IDC_CLEARALL = 105 };

struct Shortcut {
    char key;
    int id;
};

// The stored shortcuts: only the numbered keys present below the count are
// read, so a damaged count costs nothing.
std::vector<Shortcut> read_shortcuts()
{
    int count = 0;
    ini_get_int(SECTION, "numshortcuts", 0, count);
    std::vector<Shortcut> out;
    if (count <= 0)
        return out;
    for (long long n : ini_numbered_keys(SECTION, "sc_", count)) {
        char key[32];
        std::snprintf(key, sizeof key, "sc_%lld", n);
        std::string text;
        ini_get_string(SECTION, key, "", 80, text);
        // A value is a character, a separator and the command number, so "P,312" gives key 'P' and
        // id 312. Two characters or fewer leave no room for a number and are skipped.
        if (text.size() <= 2)
            continue;
        out.push_back(Shortcut{text[0], std::atoi(text.c_str() + 2)});
    }
    return out;
}

// Entry i of the list box belongs to ids[i] and keys[i], so entries must not be reordered, added
// or removed in one place alone.
struct ShortcutsState {
    std::vector<int> ids;   // the command of each list entry
    std::vector<char> keys;  // its character, 0 none
    SubclassTable subclassed;
};
// Points at a local of shortcuts_settingsdlg, so it is valid only while that dialog runs and null
// when none does.
ShortcutsState* g_sc = nullptr;

LRESULT item(HWND dlg, int id, UINT msg, WPARAM wparam = 0, LPARAM lparam = 0)
{
    return SendDlgItemMessageA(dlg, id, msg, wparam, lparam);
}

std::string entry_text(int index)
{
    const std::string text = command_text(g_sc->ids[static_cast<std::size_t>(index)]);
    const char key = g_sc->keys[static_cast<std::size_t>(index)];
    if (!key)
        return "\t" + text;
    return std::string("[Ctrl+Shift+") + key + "]\t" + text;
}

void show_entry(HWND dlg, int index)
{
    // A list box has no message to change an entry's text, so the entry is deleted and inserted
    // again at the same index. That can lose the selection, which is why it is saved here and set
    // again at the end.
    const int sel = static_cast<int>(item(dlg, IDC_COMMANDS, LB_GETCURSEL));
    const std::string text = entry_text(index);
    item(dlg, IDC_COMMANDS, LB_DELETESTRING, static_cast<WPARAM>(index));
    item(dlg, IDC_COMMANDS, LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.c_str()));
    item(dlg, IDC_COMMANDS, LB_SETCURSEL, static_cast<WPARAM>(sel));
}

// The cast alone would let wide codes through: 0x141 becomes 0x41, 'A'. The comparison with 128 on
// the full value refuses them.
bool shortcut_char(WPARAM c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 && c < 128; }

LRESULT KeyEditProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    WNDPROC previous = g_sc ? g_sc->subclassed.previous(hwnd, msg) : nullptr;
    if (msg == WM_CHAR) {
        // Returning 0 swallows the character before the edit control sees it. Backspace must pass,
        // as it is the way to empty the field.
        if (wparam != VK_BACK && !shortcut_char(wparam))
            return 0;
        wparam = static_cast<WPARAM>(std::toupper(static_cast<int>(wparam)));
    }
    return SubclassTable::pass(previous, hwnd, msg, wparam, lparam);
}

LRESULT CommandListProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    WNDPROC previous = g_sc ? g_sc->subclassed.previous(hwnd, msg) : nullptr;
    // Lets a key be assigned while the list has the focus. The character goes into the key field,
    // whose EN_CHANGE runs key_changed; returning 0 keeps the list box from using it to jump to an
    // entry.
    if (msg == WM_CHAR && (shortcut_char(wparam) || wparam == VK_BACK)) {
        HWND dlg = GetParent(hwnd);
        char text[2] = {static_cast<char>(std::toupper(static_cast<int>(wparam))), 0};
        SetDlgItemTextA(dlg, IDC_KEY, wparam == VK_BACK ? "" : text);
        return 0;
    }
    return SubclassTable::pass(previous, hwnd, msg, wparam, lparam);
}

void key_changed(HWND dlg)
{
    const int sel = static_cast<int>(item(dlg, IDC_COMMANDS, LB_GETCURSEL));
    // No selection, or an entry whose command has no text, cannot take a key.
    if (sel < 0 || sel >= static_cast<int>(g_sc->ids.size()) || command_text(g_sc->ids[static_cast<std::size_t>(sel)]).empty())
        return;
    char text[4] = {};
    GetDlgItemTextA(dlg, IDC_KEY, text, sizeof text);
    // An empty field gives the character 0, which is the mark for no shortcut, so clearing the
    // field clears the assignment.
    const char key = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    // selection_changed also sets the field and so arrives here; the key is then the same and the
    // entry is not rebuilt.
    if (g_sc->keys[static_cast<std::size_t>(sel)] == key)
        return;
    g_sc->keys[static_cast<std::size_t>(sel)] = key;
    show_entry(dlg, sel);
}

void selection_changed(HWND dlg)
{
    const int sel = static_cast<int>(item(dlg, IDC_COMMANDS, LB_GETCURSEL));
    char text[2] = {sel >= 0 ? g_sc->keys[static_cast<std::size_t>(sel)] : '\0', 0};
    SetDlgItemTextA(dlg, IDC_KEY, text);
}

void save_shortcuts(HWND dlg)
{
    // Counts the commands per character. With 'K' on three commands, the first in list order is
    // written, the second gives the warning and loses its key, and the third loses its key without
    // another warning.
    std::array<int, 256> uses{};
    int written = 0;
    {
        SettingsBatch batch;
        // The section is emptied first, so that a shorter list leaves no old sc_ lines behind.
        ini_clear_section(SECTION);
        for (std::size_t i = 0; i < g_sc->keys.size(); ++i) {
            const char key = g_sc->keys[i];
            if (!key)
                continue;
            const int n = ++uses[static_cast<unsigned char>(key)];
            if (n == 1) {
                char name[32], value[32];
                // Numbered by what is written, not by list index, so the lines run from sc_0
                // without gaps and numshortcuts equals their count.
                std::snprintf(name, sizeof name, "sc_%d", written++);
                std::snprintf(value, sizeof value, "%c,%d", key, g_sc->ids[i]);
                ini_put_string(SECTION, name, value);
                continue;
            }
            if (n == 2) {
                char text[80];
                std::snprintf(text, sizeof text, "WARNING: Ctrl-Shift-%c was only assigned to one command.", key);
                show_message(text);
            }
            g_sc->keys[i] = 0;
            show_entry(dlg, static_cast<int>(i));
        }
        ini_put_int(SECTION, "numshortcuts", written);
    }
    // Called after the block so that the batch has ended before the shortcuts are rebuilt.
    rebuild_shortcuts();
}

}  // namespace

HACCEL create_shortcuts(HACCEL in_use)
{
    // The old handle is gone from here on, even if null is returned, so the caller must replace
    // its copy with the result.
    if (in_use)
        DestroyAcceleratorTable(in_use);
    HACCEL base = LoadAcceleratorsA(nullptr, "AccelTable");
    try {
        std::vector<ACCEL> entries;
        if (base) {
            // With a null buffer the call only returns the number of entries, which sizes the
            // vector for the second call.
            int n = CopyAcceleratorTableA(base, nullptr, 0);
            entries.resize(static_cast<std::size_t>(std::max(n, 0)));
            CopyAcceleratorTableA(base, entries.data(), n);
            DestroyAcceleratorTable(base);
        }
        // The key is made upper case because the entries use virtual-key codes, which equal the
        // ASCII codes of capitals and digits.
        for (const Shortcut& s : read_shortcuts())
            entries.push_back(ACCEL{SHORTCUT_FLAGS, static_cast<WORD>(std::toupper(static_cast<unsigned char>(s.key))),
                                    static_cast<WORD>(s.id)});
        return CreateAcceleratorTableA(entries.data(), static_cast<int>(entries.size()));
    } catch (const std::bad_alloc&) {
        show_stringmsg(MSG_OUT_OF_MEMORY, "create_shortcuts");
        return nullptr;
    }
}

void print_shortcuts()
{
    const std::string path = program_dirs().program_dir + "pr_short.txt";
    // Opened for writing and reading, since the same handle is printed from. The flush and rewind
    // before print_textfile are needed to switch from one to the other.
    std::FILE* f = retry_fopen(path.c_str(), "w+");
    if (!f) {
        show_stringmsg(MSG_OPEN_FILE, "print_shortcuts");
        return;
    }
    char stamp[80];
    get_timestamp(stamp);
    print_listing_heading(f, "KEYBOARD SHORTCUTS", stamp, 0, 0);
    std::fputs("\n", f);
    // Lists the keys held by the open dialog, not the stored ones; without a dialog only the
    // heading is written.
    for (std::size_t i = 0; g_sc && i < g_sc->keys.size(); ++i)
        if (g_sc->keys[i])
            std::fprintf(f, "[Ctrl+Shift+%c]    %s\n", g_sc->keys[i], command_text(g_sc->ids[i]).c_str());
    std::fputs("\f", f);
    std::fflush(f);
    std::rewind(f);
    print_textfile(f);
    std::fclose(f);
}

// Uses g_sc without checking it, so the dialog must be started through shortcuts_settingsdlg.
INT_PTR ShortcutsDlgProc(HWND dlg, UINT msg, WPARAM wparam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG: {
        center_window(dlg);
        HWND list = GetDlgItem(dlg, IDC_COMMANDS);
        int stop = 55;
        SendMessageA(list, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop));
        HMENU menu = main_window() ? GetMenu(main_window()) : nullptr;
        if (menu)
            collect_menucommands(menu, list, g_sc->ids, 0);
        // Must follow the collecting of the commands, as it gives each of them an empty key. A
        // stored shortcut whose command is not in the list is not shown; if two name the same
        // command, the later one replaces the earlier.
        g_sc->keys.assign(g_sc->ids.size(), 0);
        for (const Shortcut& s : read_shortcuts())
            for (std::size_t i = 0; i < g_sc->ids.size(); ++i)
                if (g_sc->ids[i] == s.id) {
                    g_sc->keys[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(s.key)));
                    show_entry(dlg, static_cast<int>(i));
                    break;
                }
        item(dlg, IDC_KEY, EM_LIMITTEXT, 1);
        g_sc->subclassed.install(GetDlgItem(dlg, IDC_KEY), KeyEditProc);
        g_sc->subclassed.install(list, CommandListProc);
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wparam), code = HIWORD(wparam);
        switch (id) {
        case IDC_COMMANDS:
            if (code == LBN_SELCHANGE)
                selection_changed(dlg);
            return TRUE;
        case IDC_KEY:
            if (code == EN_CHANGE)
                key_changed(dlg);
            return TRUE;
        case IDC_CLEARALL:
            for (std::size_t i = 0; i < g_sc->keys.size(); ++i)
                if (g_sc->keys[i]) {
                    // Changes only the dialog's state; Cancel still leaves the stored shortcuts as
                    // they were.
                    g_sc->keys[i] = 0;
                    show_entry(dlg, static_cast<int>(i));
                }
            SetDlgItemTextA(dlg, IDC_KEY, "");
            return TRUE;
        case IDOK:
            save_shortcuts(dlg);
            EndDialog(dlg, 1);
            return TRUE;
        case IDC_PRINT:
            // Saving first clears duplicate keys, so the printed list agrees with what was stored.
            save_shortcuts(dlg);
            print_shortcuts();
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

int shortcuts_settingsdlg(HWND owner)
{
    ShortcutsState state;
    // The earlier pointer is put back afterwards, so it never refers to the local state once this
    // function has returned.
    ShortcutsState* outer = g_sc;
    g_sc = &state;
    INT_PTR r = DialogBoxParamA(nullptr, "ShortcutsDlg", owner, ShortcutsDlgProc, 0);
    g_sc = outer;
    return r == 1 ? 1 : 0;
}
