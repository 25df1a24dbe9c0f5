#pragma once
// Flat sheet quantities of the details section: every counted detail piece
// is a strip as wide as its detail material, strips are packed across the
// width of the sheets of their flat-sheet material (the tightest sheet that
// takes a strip first), identical sheets are grouped into cutting patterns,
// and one line per material gives the sheets needed and their money.
#include <cstdint>
#include <cstdio>
#include <list>
#include <vector>

#include "estimating/quantities.h"

inline constexpr int FLATSHEET_MATERIALS = 10;
inline constexpr int FLATSHEET_ENTRIES = 50;

// Strips of one width and material: the pieces per bend angle.
struct FLATSHEET_GROUP {
    std::int32_t material = -1;
    double width = 0.0;  // feet
    std::vector<double> angles;
    std::vector<double> pieces;
};

// One sheet (or, after grouping, multiplicity sheets) cut to one pattern.
struct FLATSHEET_SHEET {
    std::int32_t multiplicity = 1;
    double remaining = 0.0;  // feet of sheet width still free
    std::vector<double> widths;  // feet, descending
    std::vector<std::int32_t> counts;
};

struct FLATSHEET_STATE {
    std::vector<int> materials;  // in order of first use, at most ten
    bool overflow = false;
    std::list<FLATSHEET_GROUP> groups;  // widest first
    std::list<FLATSHEET_SHEET> sheets[FLATSHEET_MATERIALS];  // remaining ascending
};
FLATSHEET_STATE& flatsheet_state();

int flatsheets_init();
// Adds the pieces of a detail list for one flat-sheet material; 0 (nothing
// done) for the material -1. combine: the Combine Details switch.
int flatsheets_add(int material, const DetailList& details, int combine);
// Packs the strips and groups identical sheets; 0 when there are no strips.
int flatsheets_compute(int combine);
// Writes one line per material (and the cutting patterns when the report
// asks for them); cost and bid are set to their sums. 0 when nothing was
// written.
int flatsheets_write(std::FILE* stream, double& cost, double& bid);
// Shows the warning when a limit was hit, then empties the state.
int flatsheets_free();
