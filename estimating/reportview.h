#pragma once
// The report shown in the View Reports dialog: which file it is and the
// dialog's list of its lines.
#include <string>

#include "platform/win32.h"

// The folder reports are written to, with a trailing separator: the
// report folder when it is in use, else the project's ".DIR" folder.
std::string report_folder();
// The report to show: flag 1 the current report name's file; flag 0 the
// file of a template matching the current options, else the newest
// "<project>_*.TXT" of the report folder that is not a "_TAB.TXT" twin.
// 1 when found.
int find_report_file(std::string& path, std::string& name, int flag);
// Fills the dialog's list (120) from the report file.
void viewreports_load(HWND dialog, int flag);
