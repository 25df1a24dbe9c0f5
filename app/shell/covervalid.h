#pragma once
// Coverage validation at project open: roof sections and group objects
// whose coverage cannot be laid out (a missing tile or panel material, a
// tile without exposure or width, a panel size the material does not
// offer) are listed in "CoverageValidationDlg", which offers to reset them
// to a project template and a group object template.
#include <string>

#include "platform/win32.h"

// One listed item: kind 0 roof section, 1 group object.
struct COVERAGE_ENTRY {
    int kind = 0;
    std::string name;  // at most 20 characters
};

void coveragelist_add(int kind, const char* name);
int coveragelist_contains(int kind, const char* name);
// The number of roof-section entries and of group entries.
void count_coveragelist(int& sections, int& groups);
void free_coveragelist();

void check_section_coverage();
void check_group_coverage();
// 1 on OK, 0 on Cancel.
int coverage_validation_dlg();
INT_PTR CoverageValidationDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
void apply_coverage_templates();

// 1 when the user reset the affected items, else 0. The shell installs it
// as the check every project open runs.
int run_coverage_validation();
void install_coverage_validation();
