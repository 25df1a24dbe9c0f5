#pragma once
// The Details page of the materials editor on its sheet: one row per detail
// material with every field but the accessory items (Itemize edits those;
// storing a row into the record with its id keeps them). Width and overlap
// are kept in feet and shown in inches.
#include "materials/mateditor.h"

// Column numbers of the page's sheet.
enum : int {
    DT_ID = 0,
    DT_DESCRIPTION,
    DT_TYPE,
    DT_WIDTH,
    DT_LENGTH,
    DT_OVERLAP,
    DT_UNIT,
    DT_REUSE_EXTRA,
    DT_REUSE_LENGTH,
    DT_COST,
    DT_MARKUP,
    DT_SUPPLIER,
    DT_ORDER_INFO,
    DT_COLUMNS
};

// Columns and one row per record of the detail list; a list of more than
// 1000 records shows its first 1000 and the others are kept after the
// stored ones, unchanged, by the next store.
void init_detaildata(SSDATA& sheet);
// Rebuilds the list from the rows, corrected values with one message 604
// per bad field after all rows, and marks it loaded.
void store_detaildata(SSDATA& sheet);
int add_detailline(SSDATA& sheet, int id);
int copy_detailline(SSDATA& sheet, int id);
void delete_detailline(SSDATA& sheet);

// The "UM" text of a detail's unit letter.
const char* detail_unit_text(char letter);

// The page's operations, for the page table.
extern const MATERIAL_PAGE_OPS detail_page_ops;
