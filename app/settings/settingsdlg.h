#pragma once
// The Settings hub ("SettingsDlg") and the small settings dialogs it opens:
// snap value, attach, ortho, reference point, export cut list, panel-length
// sizing and units, repeatable commands and directories. Every dialog
// changes the program settings in memory when confirmed; they reach the
// settings file when the program ends.
#include <string>

#include "platform/win32.h"

// Runs the hub with the plan image window and the world map disabled.
int open_settingsdlg(HWND owner);
// Runs "SnapDlg" the same way (the Snap toolbar command).
int open_snapdlg(HWND owner);

// The RepeatDlg list, in its order (39 names).
const char* const* repeat_names(int& count);
// The repeat flag a RepeatDlg name stands for (any case); -1 for none.
int repeatflag_of_name(const std::string& name);

INT_PTR SettingsDlgProc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam);
INT_PTR SnapDlgProc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam);
INT_PTR AttachDlgProc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam);
INT_PTR OrthoDlgProc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam);
INT_PTR RefPntDlgProc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam);
INT_PTR ExportCLTDlgProc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam);
INT_PTR PanelLengthDlgProc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam);
INT_PTR PanelUnitsDlgProc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam);
INT_PTR RepeatDlgProc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam);
INT_PTR DirectoriesDlgProc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam);
