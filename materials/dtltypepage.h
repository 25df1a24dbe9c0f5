#pragma once
// The Detail Types and Flat Sheets pages of the materials editor: both
// rebuild their list from the rows alone. Deleting a detail type clears it
// from every detail (the detail list is loaded for that and so rewritten at
// OK).
#include "materials/mateditor.h"

enum : int { DTY_ID = 0, DTY_DESCRIPTION, DTY_KIND, DTY_ABBREVIATION, DTY_COLOR, DTY_COLUMNS };
enum : int {
    FS_ID = 0,
    FS_DESCRIPTION,
    FS_WIDTH,
    FS_LENGTH,
    FS_COST,
    FS_MARKUP,
    FS_SUPPLIER,
    FS_ORDER_INFO,
    FS_COLUMNS
};

void init_detailtypedata(SSDATA& sheet);
// Message 604 with "Detail Type" and then "Color", each once when a row had it bad.
void store_detailtypedata(SSDATA& sheet);
int add_detailtypeline(SSDATA& sheet, int id);
int copy_detailtypeline(SSDATA& sheet, int id);
// Removes the current row's detail type and sets -1 on every detail of it.
void delete_detailtypeline(SSDATA& sheet);

void init_flatsheetsdata(SSDATA& sheet);
void store_flatsheetsdata(SSDATA& sheet);
int add_flatsheetsline(SSDATA& sheet, int id);
int copy_flatsheetsline(SSDATA& sheet, int id);
void delete_flatsheetsline(SSDATA& sheet);

extern const MATERIAL_PAGE_OPS detailtype_page_ops;
extern const MATERIAL_PAGE_OPS flatsheets_page_ops;
