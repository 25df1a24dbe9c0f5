#pragma once
// Report options and report templates. The current report options (the
// ones every report is written from) are kept in the program settings;
// named copies of them, the report templates, are kept in "REPINFO.IRT" of
// the auxiliary-files directory and loaded into a list around each use.
#include <cstdint>
#include <list>
#include <string>

#include "platform/win32.h"

// Option codes: the ids of the report dialog's radio buttons.
enum : int {
    RPT_COVERAGE_NONE = 110,
    RPT_COVERAGE_SEQUENTIAL = 111,
    RPT_COVERAGE_BY_PLANE = 112,
    RPT_COVERAGE_BY_SECTION = 113,
    RPT_COVERAGE_SUMMARY = 114,
    RPT_COVERAGE_BY_SLOPE = 115,
    RPT_COVERAGE_SLOPE_SUMMARY = 116,
    RPT_DETAILS_NONE = 120,
    RPT_DETAILS_BY_SECTION = 121,
    RPT_DETAILS_SUMMARY = 122,
    RPT_TYPE_CUTLIST = 130,
    RPT_TYPE_PRICE = 131,
    RPT_TYPE_BID = 132,
    RPT_COVITEMS_NONE = 140,
    RPT_COVITEMS_ALL_SUMMARY = 144,
    RPT_DETITEMS_NONE = 150,
    RPT_DETITEMS_ALL_SUMMARY = 153,
    RPT_SUBSTRATE_NONE = 170,
    RPT_SUBSTRATE_ALL_SUMMARY = 174,
    RPT_OVERLAP_NONE = 180,
    RPT_OVERLAP_ALL_SUMMARY = 184,
};
// The sections a report covers.
enum : int {
    RPT_SECTIONS_CURRENT = 130,
    RPT_SECTIONS_ALL = 131,
    RPT_SECTIONS_SPECIFY = 132,
};
// Flag bits.
enum : std::int32_t {
    RPT_FLAG_TOTALS_ONLY = 1,
    RPT_FLAG_NO_EXTRAS = 2,
    RPT_FLAG_COMBINE_DETAILS = 4,
    RPT_FLAG_FLATSHEETS = 8,
};

// A report template, or the current report options (39 bytes in the file).
struct REPINFO_REC {
    static constexpr int SIZE = 39;
    static constexpr int NAME_CHARS = 20;

    std::string name;  // at most 20 characters
    std::int16_t coverage = 113;
    std::int16_t details = 121;
    std::int16_t coverage_items = 143;
    std::int16_t detail_items = 152;
    std::int16_t substrate = 172;
    std::int16_t overlap = 182;
    std::int16_t report_type = 130;
    std::int32_t flags = 0;

    static REPINFO_REC from_bytes(const unsigned char* p);
    void to_bytes(unsigned char* p) const;
    // The seven option ids and the flags equal (the name is not compared).
    bool same_options(const REPINFO_REC& other) const;
};

// The current report options, read from and stored into the settings.
REPINFO_REC current_report_options();
void set_current_report_options(const REPINFO_REC& rec);
// The sections choice (130 Current, 131 All, 132 Specify).
int& report_sections_choice();
// The current report name: project name, "_" and report name, upper case.
std::string& current_report_name();
// True when any item grouping holds its "All Summary" id.
bool all_items_summary(const REPINFO_REC& rec);

// The template list (empty while not loaded).
std::list<REPINFO_REC>& repinfo_list();
// "<auxiliary-files directory>/REPINFO.IRT".
std::string repinfo_path();

// Loads the list from the file (an unreadable file gives an empty list).
void read_repinfo();
// Writes the list into the file through a temporary file renamed into
// place (a failure shown with message 504, the old file kept), then frees
// the list. True when the file holds the list.
bool write_repinfo();

// The template of that name (case-insensitive), first in list order; null
// when none.
REPINFO_REC* find_template(const std::string& name);

// Asks a name with TemplateNameDlg and adds a template built from the
// report dialog's buttons at the head of the list; it becomes the current
// options. 1 added, 0 cancelled.
int save_as_template(HWND dialog);
// The options the report dialog's buttons and check boxes show.
REPINFO_REC options_from_dialog(HWND dialog);
// Removes the template the report dialog's combo (102) names. 1 removed.
int delete_template(HWND dialog);
// "NONE" and every template name; selects the last template whose options
// equal the current ones, else "NONE".
void fill_template_combo(HWND combo);
// Applies the template the View Reports combo (112) selects. 1 applied.
int viewreports_apply_template(HWND dialog);
// Writes the report of a named template without any dialog (sections All,
// no twin). 1 when the template was found.
int report_from_template(const char* name);

// TemplateNameDlg: name (at most 20 name characters, upper case) into
// name; 1 OK, 0 Cancel.
int run_templatename_dlg(HWND owner, std::string& name);
INT_PTR TemplateNameDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
