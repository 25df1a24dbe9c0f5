#pragma once
// Export Materials Database (menu 9101): "ExportMaterialsDlg" asks for the
// exchange folder, then the eight exchange files are written there
// (materials/matexport.h).
#include "platform/win32.h"

// Runs the command over the main window; 1 when every file was written
// (then "Materials Database has been successfully exported."), 0 when the
// dialog was cancelled, the folder does not exist or a file could not be
// written.
int matinout_export_fn(HWND main);
INT_PTR ExportMaterialsDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// Control ids of the folder dialogs.
enum : int {
    IDC_MATINOUT_DIR = 100,
    IDC_MATINOUT_BROWSE = 101,
    IDC_MATINOUT_GO = 103,
    IDC_MATINOUT_CANCEL = 104,
};
