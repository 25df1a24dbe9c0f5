#pragma once
// The Reports command: ViewReportsDlg shows the current report file line by
// line, generates reports (through ReportSelectDlg or straight from a
// template), chooses the sections (SelectSectionDlg), copies lines to the
// clipboard and prints the report.
#include <string>

#include "estimating/reportview.h"

#include "platform/win32.h"

// The command (menu 7000). 1 when the dialog ran.
int viewreports_fn(HWND window);

// The template a quote chooses with ReportSelectDlg in mode 0.
std::string& quote_template_name();

// Makes the dialog resizable, as tall as 95% of the work area and wide
// enough for a report's 79 columns in the list's fixed font (within the
// work area); the buttons stay at the bottom and the list fills the rest.
void viewreports_layout(HWND dialog);
// Puts every line (flag 1) or the selected lines (0) of the list on the
// clipboard, each ended by CR LF.
void report_toclipboard(HWND dialog, HWND listbox, int flag);
// Prints the current report file on the report printer.
void print_report_file();

// Runs ReportSelectDlg (mode 1 generate, 0 template choice); 1 on OK.
int run_reportselect_dlg(HWND owner, int mode);
// Runs SelectSectionDlg; 1 on OK.
int run_selectsection_dlg(HWND owner);

INT_PTR ViewReportsDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR ReportSelectDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR SelectSectionDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
void reportselect_sync(HWND dialog, int type);
void reportselect_set_buttons(HWND dialog);
void reportselect_default_name(HWND dialog);
void selectsection_fill(HWND dialog);
