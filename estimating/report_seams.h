#pragma once
// Section writers of reports that later parts provide: the item sections,
// the details and extras sections, and the View Reports list. Each does
// nothing yet; while the tests switch recording on (seam_recording), every
// call is recorded under its name.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace report_seams {
std::vector<std::string>& calls();
}

// The item section of one kind (0 coverage, 1 detail, 2 substrate,
// 3 overlap, 4 all items).
void add_items(std::FILE* stream, int kind);
void add_details(std::FILE* stream);
void add_extras(std::FILE* stream);
// Lists the finished report in the View Reports dialog.
void viewreports_load(HWND dialog, int flag);
