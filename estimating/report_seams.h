#pragma once
// What the report writer calls that later parts provide: the View Reports
// list. It does nothing yet; while the tests switch recording on (seam_recording), every
// call is recorded under its name.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace report_seams {
std::vector<std::string>& calls();
}

// Lists the finished report in the View Reports dialog.
void viewreports_load(HWND dialog, int flag);
