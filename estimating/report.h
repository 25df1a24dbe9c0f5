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

// Writes text to the stream and its twin form to the twin: the tagged form
// while the tagged report is written (nothing when it is empty), else the
// normal one.
void report_put_both(std::FILE* stream, const std::string& text, const std::string& twin,
                     const std::string& tagged = {});
// The amount rounded to the cent, as the totals print it.
double report_cents(double amount);

// The subtotal of a group of item or detail lines: with Totals Only one
// line of the group label and its money, else the rule and SUBTOTAL (price
// and bid reports), then a blank line.
void report_subtotal_lines(std::FILE* stream, const std::string& label, double cost, double bid);
// The total line of an item, detail or extras section in price and bid
// reports (after its rule when rule holds); adds the amounts, rounded to
// the cent as printed, to the grand totals (a bid report: cost only).
void report_section_total(std::FILE* stream, const char* title, double cost, double bid, bool rule);

// ---- The item sections ----
// Writes the item section of one kind (0 coverage, 1 detail, 2 substrate,
// 3 overlap, 4 all items merged) and adds its money to the grand totals.
void add_items(std::FILE* stream, int kind);
// The column heading of an item block, written only when totals equals the
// report's Totals Only bit.
void item_column_heading(std::FILE* stream, int totals, int kind);
// The lines of one item list, with the subtotal of its group.
void item_lines(std::FILE* stream, const ItemList& items, const std::string& label, int kind);
// One entry per item id, quantities summed, angle -1, ids descending.
void conglomerate_items(const ItemList& list, ItemList& combined);
// 1 when the section has items of the kind (4: any kind).
int section_has_items(const V3D_SECTLIST& node, int kind);
// The whole units an item quantity orders: the whole part, one more when
// the rest is above a hundredth.
int item_units(double quantity);

// ---- The details and extras sections ----
void add_details(std::FILE* stream);
// Writes the project extras; 1.
int add_extras(std::FILE* stream);
void detail_column_heading(std::FILE* stream, int totals);
// The lines of one detail list; flat_sheet is the section's flat-sheet
// material (-1 for the summary, whose flat sheets were collected before).
void detail_lines(std::FILE* stream, const DetailList& details, const std::string& label, int flat_sheet);
// One entry per detail material, lengths and pieces summed, angle 0.
void conglomerate_details(const DetailList& list, DetailList& combined);
