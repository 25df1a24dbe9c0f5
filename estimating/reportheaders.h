#pragma once
// Report headers: the lines such as "PROJECT: ..." that head every plain
// text report. The program-wide list pairs a title with the name of the
// value's source ("%COMPANYNAME", "%FILENAME" or a header name of the
// project's MULT.HDR) and lives in section "REPORT HEADERS" of the
// settings file; it is loaded around each use and freed again.
#include <cstdio>
#include <list>
#include <string>

#include "platform/win32.h"

inline constexpr const char* REPORT_HEADERS_SECTION = "REPORT HEADERS";

struct REPORTHEADER_NODE {
    std::string title;  // at most 40 characters
    std::string name;   // at most 19 characters
};
using ReportHeaderList = std::list<REPORTHEADER_NODE>;

// The program-wide list (empty while not loaded).
ReportHeaderList& reportheaders_list();

// Frees the list, reads the section (writing the four defaults first when
// it has no entry count) and builds the list. Returns 1.
int reportheaders_list_initialize();

// Writes one heading line per entry ("TITLE: " padded to the wider of the
// longest title and min_width, then the value cut so that the line stays
// within 79 characters) and, when the twin is written, "TITLE:\tvalue".
// longest receives the longest title length. Reloads and frees the list.
// Returns 1.
int reportheaders_write(std::FILE* stream, int min_width, int* longest);

// With save 1 rewrites the section from the list; always frees the list.
// Returns 1.
int reportheaders_list_store(int save);

// The value an entry's name stands for.
std::string reportheader_value(const std::string& name);

// Empties the three report name lists; the main window calls it once when
// it is created.
void namelists_clear();

// ---- The Report Headers dialog ----
// Edits the list in ReportHeadersDlg and stores it on OK; with disable 1
// the plan image and world map windows are disabled around it. 1.
int reportheaders_dlg(HWND owner, int disable);
INT_PTR ReportHeadersDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
