#pragma once
// The recent-command list, the quick menu (the popup of a right click in
// the idle plan view, headed by "Previous Command:" entries) and its
// settings dialog ("QuickMenuDlg"), and the walk over the main menu's
// commands that the settings dialogs list.
#include <array>
#include <string>
#include <vector>

#include "platform/dialog.h"

inline constexpr int RECENT_SLOTS = 5;
inline constexpr int RECENT_EMPTY = 666;  // an empty slot (and the unused items' id)
inline constexpr int QUICKMENU_MAX = 30;

// Five command ids, most recent first.
using RECENT_CMDS = std::array<int, RECENT_SLOTS>;
const RECENT_CMDS& recent_cmds();
void init_recentcmds();
// The id goes first; a former slot holding it is dropped, else the oldest.
void addto_recentcmds(int id);

// The text of a command (the string-table text of id + 20000); empty when
// it has none.
std::string command_text(int id);

// Builds the quick menu from section "QUICKMENU" (writing the default list
// when the section has none).
void read_quickmenu();
// Fills in the "Previous Command:" items and shows the menu at a client
// point of window; 0 when there is no quick menu.
int quick_popupmenu(HWND window, POINT client);
void destroy_quickmenu();
// The quick menu in use (null when none).
HMENU rightclick_popup_menu();

// Every command of a menu and its submenus in item order: its text (plain,
// or "\t" and the text) added to a list box, its id appended to ids.
void collect_menucommands(HMENU menu, HWND list, std::vector<int>& ids, int plain);

INT_PTR QuickMenuDlgProc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam);
// Runs "QuickMenuDlg"; 1 after OK.
int quickmenu_settingsdlg(HWND owner);
