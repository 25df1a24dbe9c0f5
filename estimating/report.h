#pragma once
// The report writer: one text report for the current report options,
// laid out in fixed columns, and its tab-separated twin when the tab-file
// switch is on. The heading, the coverage section, the item, detail and
// extras sections and the grand totals follow in a fixed order.
#include <cstdio>
#include <list>
#include <string>

#include "estimating/cutlines.h"
#include "estimating/sectlist.h"
#include "model/sections.h"
#include "platform/win32.h"

// Writes the report. flag 1: with its heading, listed in the View Reports
// dialog afterwards; 0: no heading (except tagged) and no listing. 1 when
// the report was written, 0 when its file could not be opened.
int generate_report(HWND window, int flag);

// The report file and its twin for the current report name.
std::string report_file_path();
std::string report_twin_path();

// The title, the report headers and the sections line.
void report_heading(std::FILE* stream);

// The current section taken at its top-level roof section: a child
// section's parent, then the first section of its connected chain. 1.
int report_top_section(SECT_REC& rec);

// Whether a node of the coverage section list is in the report (the
// sections choice).
bool report_section_included(const V3D_SECTLIST& node);

// ---- The coverage section ----
struct COVERAGE_SUMMARY_NODE {
    int kind = 0;                 // 0 metal, 1 tiles
    std::int16_t material = -1;
    double width = 0.0;           // feet
    double length = 0.0;          // feet
    double slope = 0.0;           // rise per 12; -1 varied (slope lists)
    CutList long_list;
    CutList short_list;
    double area = 0.0;            // square feet
};
using CoverageSummaryList = std::list<COVERAGE_SUMMARY_NODE>;

// flag 1: writes the coverage section to the stream; returns an empty list.
// flag 0 (stream null): writes nothing and returns the summary list of the
// sections the plotted cut list covers.
CoverageSummaryList add_panels(std::FILE* stream, int flag);

// The column heading of a coverage block, written only when totals equals
// the report's Totals Only bit.
void coverage_column_heading(std::FILE* stream, int totals, int kind);
// 1 when a plane result of the node has a cut list.
int section_has_coverage(const V3D_SECTLIST& node);
// Group labels of totals-only lines (at most 10 characters).
std::string plane_label(const std::string& name, int plane);
std::string slope_label(const std::string& name, double slope);
// The slope as the slope lines show it ("Varied" for -1).
std::string slope_text(double slope);
