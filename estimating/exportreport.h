#pragma once
// Export Report: the whole estimate of the open project as one XML file,
// "<project>_EXPORTREPORT.XML", for other software: project data and
// header values, coverage per section and plane with the cut list or tile
// counts, details, the four kinds of item quantities, the extras and the
// materials database records the estimate used.
#include <cstdint>
#include <cstdio>
#include <list>
#include <string>

// One material the export used.
struct EXPORTDB_NODE {
    std::int32_t kind = 0;      // 0 metal panel, 1 tile or shingle, 2 detail material, 3 item
    std::int32_t material = 0;  // material number
    std::int32_t size_row = 0;  // metal panels: matched size row, -1 none; others 0
};
using ExportDbList = std::list<EXPORTDB_NODE>;

// The used materials of the write in progress.
ExportDbList& exportreport_db();
// Appends (kind, material, size row) unless that kind and material are
// listed already; 1.
int exportreport_adddb(int kind, int material, int size_row);
void exportreport_freedb();

// The keys exportreport_save (keep the file, default 1) and
// exportreport_toclipboard (copy its text to the clipboard, default 0).
struct EXPORTREPORT_SETTINGS {
    int save = 1;
    int toclipboard = 0;
};
EXPORTREPORT_SETTINGS& exportreport_settings();
void exportreport_read_settings();
void exportreport_write_settings();

// The file the export writes. With usetabtextdir on and its folder
// missing, usetabtextdir is switched off (and stays off).
std::string exportreport_path();

// Writes the file (the quantities as the last calculate_quantities left
// them); 1, or 0 after a message ("ERROR: Could not open Export Report
// file." and the others below). The file is written whole or not at all:
// when the project's header values (MULT.HDR) or extras (EXTRAS.XTR) could
// not be read, or the file could not be written, an earlier file stays as
// it was.
int exportreport_write();

// The groups; each returns 1 (exportreport_items 0 for an unknown type:
// 0 coverage, 1 detail, 2 substrate, 3 overlap items; exportreport_general
// and exportreport_extras 0 when their file could not be read whole, the
// readers' own messages then held).
int exportreport_general(std::FILE* f);
int exportreport_coverage(std::FILE* f);
int exportreport_details(std::FILE* f);
int exportreport_items(std::FILE* f, int type);
int exportreport_extras(std::FILE* f);
int exportreport_database(std::FILE* f);

// The quantity written for an item: the whole part, plus 1 when the
// fraction is above 0.01.
int exportreport_item_quantity(double q);
// A waste in percent as written: 0 below 0.01, 99 above 99, 0 for a
// quantity that is not a number.
double exportreport_waste_percent(double waste, double total_length, double width);
