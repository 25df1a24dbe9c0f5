#pragma once
// The Export Report command (menu 8000) and its dialog.
#include "platform/win32.h"

// Writes the open project's estimate as XML after "ExportReportDlg"; keeps
// the file and copies it to the clipboard as the dialog's boxes say. 1 when
// the file was written, 0 otherwise.
int exportreport_fn(HWND main);

INT_PTR ExportReportDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
void exportreport_dlg_init(HWND dialog);
void exportreport_dlg_save(HWND dialog);
void exportreport_dlg_enable(HWND dialog);
