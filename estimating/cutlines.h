#pragma once
// The cut-list lines of a report's coverage blocks: one line per piece
// length of metal panels with the subtotal and the breakout of short pieces
// into minimum-length panels, one line of pieces and bundles for tiles and
// shingles; and the list algorithms behind them.
#include <cstdio>
#include <list>

#include "estimating/sectlist.h"
#include "materials/metpan.h"
#include "materials/tileshingle.h"

// The running totals of the coverage section (reset by add_panels).
struct COVERAGE_TOTALS {
    int metal_count = 0;
    double metal_quantity = 0.0;  // display quantities; a cut list: lengths
    double metal_cost = 0.0;      // a bid report: marked up; a cut list: area
    double metal_bid = 0.0;
    int tile_pieces = 0;
    int tile_bundles = 0;
    double tile_cost = 0.0;       // a bid report: marked up
    double tile_bid = 0.0;
};
COVERAGE_TOTALS& coverage_totals();

// Identical minimum-length panels and the pieces cut from each.
struct BREAKOUT_GROUP {
    int count = 1;
    CutList pieces;
};
using BreakoutList = std::list<BREAKOUT_GROUP>;

// Merges the source nodes into the long list (decreasing lengths) or, when
// shorter than the minimum length (above 0), into the short list; with a
// minimum of 0 or below, short nodes are dropped (0 itself sends every
// node to the long list). Mode 0 merges equal lengths, mode 1 (tiles) also
// needs equal waste factors, other modes never merge.
void merge_piecelist(CutList& long_list, const CutList& source, CutList& short_list, double min_length, int mode);

// Packs the short pieces (longest first) into minimum-length panels, first
// fit, a piece fitting only when strictly shorter than what is left; the
// panels counted on min_node, their waste added to it; identical
// neighbouring panels merged into one group. The short list is emptied.
void process_min_length(CutList& short_list, double min_length, CUTLIST_NODE& min_node, BreakoutList& breakout,
                        double width);

// Pieces (waste added, rounded up past 0.05) and bundles of a tile list.
void count_tiles_bundles(const CutList& cuts, const TILESHINGLE_REC& rec, int& pieces, int& bundles);

// The lines of one metal block (cuts may be null) with the subtotal and the
// breakout of the short list (consumed when the action is 'A').
void panel_lines(std::FILE* stream, const CutList* cuts, double width, const METPAN_REC& panel, int size_row,
                 const char* label, CutList& short_list, double min_length, char action);

// The line of one tile block.
void tile_lines(std::FILE* stream, const CutList& cuts, const TILESHINGLE_REC& rec, const char* label);

// The unit label of a metal panel's unit letter ("MIXED " for 'M', six
// blanks for none).
const char* metal_unit_label(char unit);
