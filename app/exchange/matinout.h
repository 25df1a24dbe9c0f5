#pragma once
// Export Materials Database (menu 9101): "ExportMaterialsDlg" asks for the
// exchange folder, then the eight exchange files are written there
// (materials/matexport.h). Import Materials Database (menu 9102):
// "ImportMaterialsDlg" asks for the folder and whether to append to or
// overwrite the existing materials, a question confirms, then the files
// are read into the material files (materials/matimport.h).
#include "platform/win32.h"

// Runs the command over the main window; 1 when every file was written
// (then "Materials Database has been successfully exported."), 0 when the
// dialog was cancelled, the folder does not exist or a file could not be
// written.
int matinout_export_fn(HWND main);
INT_PTR ExportMaterialsDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// Runs the import over the main window; 1 after an import (then "Materials
// Database has been successfully imported." when every file was written),
// 0 when the dialog was cancelled, the folder does not exist or the
// question was answered No.
int matinout_import_fn(HWND main);
INT_PTR ImportMaterialsDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// Control ids of the folder dialogs.
enum : int {
    IDC_MATINOUT_DIR = 100,
    IDC_MATINOUT_BROWSE = 101,
    IDC_MATINOUT_OPTION = 102,
    IDC_MATINOUT_GO = 103,
    IDC_MATINOUT_CANCEL = 104,
};
