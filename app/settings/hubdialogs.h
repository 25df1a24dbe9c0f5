#pragma once
// Dialogs the settings hub opens for the program's look and its devices:
// "ColorsDlg" (the screen colours), "CommDlg" (digitizer and plotter) and
// the Interface Settings property sheet.
#include "platform/win32.h"

// "ColorsDlg" over owner: 1 after OK (the eleven colour settings stored in
// memory), 0 after Cancel.
int colors_settingsdlg(HWND owner);
INT_PTR ColorsDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
// The dialog's sample drawing in its client area (full: with its frame and
// background).
void draw_colors_sample(HWND dialog, HDC dc, int full);

// "CommDlg" over owner: 1 after OK (the ten port values written to the
// settings file), 0 after Cancel.
int comm_settingsdlg(HWND owner);
INT_PTR CommDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// The Interface Settings sheet over parent: disable 1 disables the
// plan-image window and the world map while it runs. The plan is redrawn
// in full afterwards when a project is open. Returns 1.
int interface_settings_sheet(HWND parent, int disable);
INT_PTR InterfaceSettingsGeneralPageDlgProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR InterfaceSettingsVisibilityPageDlgProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR InterfaceSettingsCommandsPageDlgProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
