#pragma once
// The Items and Suppliers pages of the materials editor: both rebuild their
// list from the rows alone. Delete clears the deleted id at once from the
// lists that refer to it (loading them, so that OK rewrites them): an item
// from the accessories of metal panels and details, a supplier from metal
// panels, details and items. Tiles and flat sheets are left to the link
// sweep after the editor.
#include "materials/mateditor.h"

enum : int {
    IT_ID = 0,
    IT_DESCRIPTION,
    IT_REPORT_UNITS,
    IT_TYPE,
    IT_UNIT_COST,
    IT_MARKUP,
    IT_SUPPLIER,
    IT_ORDER_INFO,
    IT_COLUMNS
};
enum : int { SU_ID = 0, SU_COMPANY, SU_ADDRESS1, SU_ADDRESS2, SU_ADDRESS3, SU_PHONE, SU_FAX, SU_COLUMNS };

void init_itemdata(SSDATA& sheet);
// Message 604 with "Item Type" once when a type letter was bad.
void store_itemdata(SSDATA& sheet);
int add_itemline(SSDATA& sheet, int id);
int copy_itemline(SSDATA& sheet, int id);
void delete_itemline(SSDATA& sheet);

void init_supplierdata(SSDATA& sheet);
void store_supplierdata(SSDATA& sheet);
int add_supplierline(SSDATA& sheet, int id);
int copy_supplierline(SSDATA& sheet, int id);
void delete_supplierline(SSDATA& sheet);

extern const MATERIAL_PAGE_OPS item_page_ops;
extern const MATERIAL_PAGE_OPS supplier_page_ops;
