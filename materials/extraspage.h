#pragma once
// The Extras page of the materials editor: the default extras of
// EXTRAS.XTR in the auxiliary-files directory as a sheet of five columns
// (description, unit, cost per unit, markup, order info). Unlike the
// material pages it has no ids and no list in memory: the editor builds the
// sheet before its property sheet opens, the page's grid edits that sheet,
// and every OK writes it back; the editor frees it afterwards.
#include <memory>

#include "materials/mateditor.h"

enum : int { SX_DESCRIPTION = 0, SX_UNIT, SX_COST, SX_MARKUP, SX_ORDER_INFO, SX_COLUMNS };

// Allocates the sheet and fills it from the default extras file (a missing
// or unreadable file leaves it empty); 0 only when the sheet could not be
// allocated (message 501).
int init_suextrasdata(std::unique_ptr<SSDATA>& sheet);
// Writes the rows to the default extras file, replacing it: quantity 0,
// cost and markup read as numbers (a text that is none gives 0), reserved
// bytes 0. 1 when written; 0 when the file could not be written (with a
// message) or there is no sheet, in which case the file is left alone.
int save_suextrasdata(const SSDATA* sheet);
// Add: a row "", "", "0.00", "0.00", "" (message 603 with "Extras" when the
// sheet is full). Copy: a row with the current row's texts (nothing without
// a current row; message 602 when full). 1 when a row was appended.
int add_suextrasline(SSDATA& sheet);
int copy_suextrasline(SSDATA& sheet);
