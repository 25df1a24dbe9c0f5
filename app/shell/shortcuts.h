#pragma once
// Keyboard shortcuts: Ctrl+Shift with a letter or digit for any menu
// command, kept in section "SHORTCUTS"; their settings dialog
// ("ShortcutsDlg") and their printed list.
#include "platform/dialog.h"

inline constexpr BYTE SHORTCUT_FLAGS = 15;  // virtual key, no inversion, Shift, Ctrl

// Destroys the table in use (may be null) and returns a new one: a copy of
// "AccelTable" followed by the user's shortcuts. Null, after message 501,
// when it cannot be built.
HACCEL create_shortcuts(HACCEL in_use);

INT_PTR ShortcutsDlgProc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam);
// Runs "ShortcutsDlg"; 1 after OK or Print.
int shortcuts_settingsdlg(HWND owner);
// Writes "pr_short.txt" in the program directory and prints it.
void print_shortcuts();
