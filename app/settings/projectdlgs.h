#pragma once
// The project-wide dialogs of the Project menu: the title-block header
// values ("HdrvalDlg"), the reset of the header to the defaults
// ("ResetHeaderDlg"), the section summary ("SecSummDlg" with its print
// options "SecSummPODlg") and the list of sections and group objects the
// plan shows ("ListDlg"). Each needs an open project (message 500).
#include <memory>

#include "materials/sheet.h"
#include "platform/dialog.h"
#include "platform/win32.h"

// disable 1 (from the menu): the world map and the plan image window are
// disabled while the dialog is open.
int open_hdrvaldlg(HWND window, int disable);
int resetheader(HWND window, int disable);
int open_secsummdlg(HWND window);
int open_listdlg(HWND window, int disable);

// Runs one of these dialogs modally on window; disable 1 disables the
// world map and the plan image window meanwhile.
INT_PTR run_project_dialog(HWND window, const char* name, DLGPROC proc, int disable);

INT_PTR HdrvalDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam);
INT_PTR ResetHeaderDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam);
INT_PTR SecSummDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam);
// 0 Compressed, 1 Expanded, 2 cancelled.
INT_PTR SecSummPODlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam);
INT_PTR ListDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam);

// The header values sheet of the open MULT.HDR: one row (name, value) for
// every live record from record 4 on whose name is not one the plot fills
// itself; at most 1000 rows (message 602 beyond). Applying writes each
// such record's value from its row, in the same order.
void hdrval_build(SSDATA& sheet);
void hdrval_apply(const SSDATA& sheet);
// A header name the plot fills itself ("%SCALE", "%TIMEDATE", ...).
bool is_reserved_header(const char* name);

// The section summary sheet: the root and every listed chain head, one
// row each with its defaults as texts; applying reads the rows back into
// the sections' defaults, showing each kind of bad value once.
void secsumm_build(SSDATA& sheet);
void secsumm_apply(const SSDATA& sheet);
