#pragma once
// The Metal Panels page of the materials editor on its sheet: one row per
// metal panel (id, description, supplier, colour, unit of measure). The
// size rows and accessory items have no column: storing a row into the
// record with its id keeps them (Panel Data and Itemize edit them).
#include "materials/mateditor.h"

// Column numbers of the page's sheet.
enum : int { MP_ID = 0, MP_DESCRIPTION = 1, MP_SUPPLIER = 2, MP_COLOR = 3, MP_UNIT = 4 };

// Columns and one row per record of the metal panel list; a list of more
// than 1000 records shows its first 1000 (message 602), and the others are
// kept after the stored ones, unchanged, by the next store.
void init_metpandata(SSDATA& sheet);
// Rebuilds the list from the rows (message 604 "Unit of Measure" once
// when a unit text was bad) and marks it loaded.
void store_metpandata(SSDATA& sheet);
int add_metpanline(SSDATA& sheet, int id);
int copy_metpanline(SSDATA& sheet, int id);
void delete_metpanline(SSDATA& sheet);

// The unit letter of a "UM" text; bad is set when the text is no unit.
char metpan_unit_letter(const std::string& text, bool& bad);
// The "UM" text of a unit letter.
const char* metpan_unit_text(char letter);

// The page's operations, for the page table.
extern const MATERIAL_PAGE_OPS metpan_page_ops;
