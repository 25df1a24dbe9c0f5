#pragma once
// The Tiles/Shingles page of the materials editor on its sheet: one row per
// tile or shingle with every field but the accessory items (Itemize edits
// those; storing a row into the record with its id keeps them).
#include <string>

#include "materials/mateditor.h"

// Column numbers of the page's sheet.
enum : int {
    TS_ID = 0,
    TS_DESCRIPTION,
    TS_WIDTH,
    TS_EXPOSURE,
    TS_STEP,
    TS_STEP_ACTION,
    TS_REUSE_EXTRA,
    TS_REUSE_WIDTH,
    TS_PIECES,
    TS_UNIT,
    TS_COST,
    TS_MARKUP,
    TS_SUPPLIER,
    TS_COLOR,
    TS_ORDER_INFO,
    TS_COLUMNS
};

// Columns and one row per record of the tile/shingle list; a list of more
// than 1000 records shows its first 1000 and the others are kept after the
// stored ones, unchanged, by the next store.
void init_tileshingledata(SSDATA& sheet);
// Rebuilds the list from the rows, corrected values with one message 604
// per bad field after all rows, and marks it loaded.
void store_tileshingledata(SSDATA& sheet);
int add_tileshingleline(SSDATA& sheet, int id);
int copy_tileshingleline(SSDATA& sheet, int id);
void delete_tileshingleline(SSDATA& sheet);

// The unit code of a "UM" text (bad set when the text is no unit), and the
// text of a code.
int tile_unit_code(const std::string& text, bool& bad);
const char* tile_unit_text(int code);

// The page's operations, for the page table.
extern const MATERIAL_PAGE_OPS tileshingle_page_ops;
