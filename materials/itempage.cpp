/*
 * Runs two pages of the materials editor, one for items and one for suppliers, each through a
 * table of operations. Filling turns the list's records into rows and sets aside those that do not
 * fit; storing builds a new list from the rows plus the ones set aside. Adding and copying extend
 * both the sheet and the list, so the two stay in step between fill and store. Deleting works on
 * the lists only and also clears references to the deleted id from other materials.
 */
#include "materials/itempage.h"

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "materials/details.h"
#include "materials/items.h"
#include "materials/matmsg.h"
#include "materials/metpan.h"
#include "model/numtext.h"

namespace {

std::string num(double value) { return format_number(value, 6, 4); }
std::string text_of(const SSDATA& sheet, int row, int col) { return sheet.cell(row, col) ? sheet.cell(row, col) : ""; }

// Guards the functions that read the current row; current_id does no check of its own and relies
// on its callers having made this one.
bool has_current_row(const SSDATA& sheet) { return sheet.current_row >= 0 && sheet.current_row < sheet.rows; }
int current_id(const SSDATA& sheet) { return c_atoi(trimmed_sscell(sheet, sheet.current_row, 0)); }

// ---- Items ----

// The records past the 1000th of the list at the last fill: never shown,
// kept after the stored ones (a longer ITEM.M73 keeps them all).
std::vector<ITEM_REC>& unshown_items()
{
    static std::vector<ITEM_REC> records;
    return records;
}

// Sets bad_type when the type is unusable but never clears it, so one flag can cover a whole
// sheet. The record's index is not taken from the sheet and keeps its default.
ITEM_REC read_item_row(const SSDATA& sheet, int row, bool& bad_type)
{
    ITEM_REC rec;
    rec.id = static_cast<std::int16_t>(c_atoi(trimmed_sscell(sheet, row, IT_ID)));
    rec.description = text_of(sheet, row, IT_DESCRIPTION);
    rec.report_units = text_of(sheet, row, IT_REPORT_UNITS);
    const std::string type = text_of(sheet, row, IT_TYPE);
    const char t = type.empty() ? '\0' : static_cast<char>(std::toupper(static_cast<unsigned char>(type[0])));
    // Only the first letter counts, in either case: "cont" gives 'C'. Empty or unknown text
    // becomes 'D' and is flagged.
    rec.type = t == 'C' ? 'C' : 'D';
    if (t != 'C' && t != 'D')
        bad_type = true;
    rec.unit_cost = parse_length(trimmed_sscell(sheet, row, IT_UNIT_COST));
    if (rec.unit_cost < 0)
        rec.unit_cost = 0;
    rec.markup = parse_length(trimmed_sscell(sheet, row, IT_MARKUP));
    if (rec.markup < 0)
        rec.markup = 0;
    const int supplier = c_atoi(trimmed_sscell(sheet, row, IT_SUPPLIER));
    // Limited before narrowing to 16 bits, where 40000 would otherwise wrap to -25536; it becomes
    // 32767 instead, and -5 becomes -1, the value that delete_supplierline uses for no supplier.
    rec.supplier = static_cast<std::int16_t>(supplier < -1 ? -1 : (supplier > 32767 ? 32767 : supplier));
    rec.order_info = text_of(sheet, row, IT_ORDER_INFO);
    return rec;
}

// The texts must stay in the order of the IT_ columns, since read_item_row picks them up again by
// column number.
int append_item_row(SSDATA& sheet, const ITEM_REC& r)
{
    return append_ssline(sheet, {std::to_string(r.id), r.description, r.report_units,
                                 r.type == 'C' ? "CONT" : "DISCRETE", num(r.unit_cost), num(r.markup),
                                 std::to_string(r.supplier), r.order_info});
}

void load_items() { load_item_list(); }

// ---- Suppliers ----

std::vector<SUPPLIER_REC>& unshown_suppliers()
{
    static std::vector<SUPPLIER_REC> records;
    return records;
}

SUPPLIER_REC read_supplier_row(const SSDATA& sheet, int row)
{
    SUPPLIER_REC rec;
    rec.id = static_cast<std::int16_t>(c_atoi(trimmed_sscell(sheet, row, SU_ID)));
    rec.company = text_of(sheet, row, SU_COMPANY);
    rec.address1 = text_of(sheet, row, SU_ADDRESS1);
    rec.address2 = text_of(sheet, row, SU_ADDRESS2);
    rec.address3 = text_of(sheet, row, SU_ADDRESS3);
    rec.phone = text_of(sheet, row, SU_PHONE);
    rec.fax = text_of(sheet, row, SU_FAX);
    return rec;
}

int append_supplier_row(SSDATA& sheet, const SUPPLIER_REC& r)
{
    return append_ssline(sheet, {std::to_string(r.id), r.company, r.address1, r.address2, r.address3, r.phone, r.fax});
}

void load_suppliers() { load_supplier_list(); }

}  // namespace

void init_itemdata(SSDATA& sheet)
{
    sheet.columns = IT_COLUMNS;
    sheet.fit_columns = 0;
    sheet.row_marker = 1;
    set_sscolumn(sheet.col(IT_ID), "#", 3, 3, 1, 0, SSCELL_TEXT, "");
    set_sscolumn(sheet.col(IT_DESCRIPTION), "Description", 30, 30, 0, 0, SSCELL_TEXT, "");
    set_sscolumn(sheet.col(IT_REPORT_UNITS), "Report Units", 15, 15, 0, 0, SSCELL_TEXT, "");
    set_sscolumn(sheet.col(IT_TYPE), "Type", 8, 8, 0, 1, SSCELL_ITEM_TYPE, "");
    set_sscolumn(sheet.col(IT_UNIT_COST), "Unit Cost", 6, 6, 0, 0, SSCELL_TEXT, "");
    set_sscolumn(sheet.col(IT_MARKUP), "Markup", 6, 6, 0, 0, SSCELL_TEXT, "");
    set_sscolumn(sheet.col(IT_SUPPLIER), "Supplier", 3, 8, 0, 0, SSCELL_SUPPLIER, "");
    set_sscolumn(sheet.col(IT_ORDER_INFO), "Order Info", 20, 20, 0, 0, SSCELL_TEXT, "");
    fill_material_rows(sheet, item_list().records, unshown_items(), append_item_row);
}

void store_itemdata(SSDATA& sheet)
{
    // Built apart from the old list, so nothing of an old record survives unless its row shows it.
    std::vector<ITEM_REC> fresh;
    bool bad_type = false;
    for (int row = 0; row < sheet.rows; ++row)
        fresh.push_back(read_item_row(sheet, row, bad_type));
    // The records without a row go after the visible ones, or storing would lose them. They are
    // copied, not moved, so storing again from the same sheet still finds them.
    fresh.insert(fresh.end(), unshown_items().begin(), unshown_items().end());
    item_list().records = std::move(fresh);
    item_list().loaded = true;
    if (bad_type)
        show_stringmsg(MSG_BAD_RESET, "Item Type");
}

// The record joins the list only once the sheet has accepted the row; a refused row leaves both
// unchanged. The new record carries just its id, and store_itemdata later takes the other values
// from the row.
int add_itemline(SSDATA& sheet, int id)
{
    ITEM_REC rec;
    rec.id = static_cast<std::int16_t>(id);
    if (!append_ssline(sheet, {std::to_string(id), "", "", "DISCRETE", "1", "0", "-1", ""}))
        return 0;
    item_list().records.push_back(std::move(rec));
    return 1;
}

// Copies what the cells say, not the list's record, so edits not yet stored are included. The
// values pass through read_item_row first, so a bad type turns into 'D' without a message and
// negative amounts become 0.
int copy_itemline(SSDATA& sheet, int id)
{
    if (!has_current_row(sheet))
        return 0;
    bool bad_type = false;
    ITEM_REC rec = read_item_row(sheet, sheet.current_row, bad_type);
    rec.id = static_cast<std::int16_t>(id);
    if (!append_item_row(sheet, rec))
        return 0;
    item_list().records.push_back(std::move(rec));
    return 1;
}

// Leaves the sheet's row in place. That row must be gone before store_itemdata runs, since the
// list is rebuilt from the rows and the item would come back.
void delete_itemline(SSDATA& sheet)
{
    if (!has_current_row(sheet))
        return;
    const int id = current_id(sheet);
    std::erase_if(item_list().records, [id](const ITEM_REC& r) { return r.id == id; });
    // The lists have to be in memory before the loops below, which would otherwise find no records
    // and leave the references standing.
    load_metpan_list();
    load_detail_list();
    const auto gone = [id](int item) { return item == id; };
    for (METPAN_REC& p : metpan_list().records)
        matfile::drop_accessories(p, gone);
    for (DETAIL_REC& d : detail_list().records)
        matfile::drop_accessories(d, gone);
}

void init_supplierdata(SSDATA& sheet)
{
    sheet.columns = SU_COLUMNS;
    sheet.fit_columns = 0;
    sheet.row_marker = 1;
    set_sscolumn(sheet.col(SU_ID), "#", 3, 3, 1, 0, SSCELL_TEXT, "");
    set_sscolumn(sheet.col(SU_COMPANY), "Company Name", 30, 30, 0, 0, SSCELL_TEXT, "");
    set_sscolumn(sheet.col(SU_ADDRESS1), "Address 1", 40, 30, 0, 0, SSCELL_TEXT, "");
    set_sscolumn(sheet.col(SU_ADDRESS2), "Address 2", 40, 30, 0, 0, SSCELL_TEXT, "");
    set_sscolumn(sheet.col(SU_ADDRESS3), "Address 3", 40, 30, 0, 0, SSCELL_TEXT, "");
    set_sscolumn(sheet.col(SU_PHONE), "Phone Number", 20, 20, 0, 0, SSCELL_TEXT, "");
    set_sscolumn(sheet.col(SU_FAX), "Fax Number", 20, 20, 0, 0, SSCELL_TEXT, "");
    fill_material_rows(sheet, supplier_list().records, unshown_suppliers(), append_supplier_row);
}

// Works like store_itemdata, but has no flag to report because supplier texts are taken as they
// are.
void store_supplierdata(SSDATA& sheet)
{
    std::vector<SUPPLIER_REC> fresh;
    for (int row = 0; row < sheet.rows; ++row)
        fresh.push_back(read_supplier_row(sheet, row));
    fresh.insert(fresh.end(), unshown_suppliers().begin(), unshown_suppliers().end());
    supplier_list().records = std::move(fresh);
    supplier_list().loaded = true;
}

int add_supplierline(SSDATA& sheet, int id)
{
    SUPPLIER_REC rec;
    rec.id = static_cast<std::int16_t>(id);
    if (!append_ssline(sheet, {std::to_string(id), "", "", "", "", "", ""}))
        return 0;
    supplier_list().records.push_back(std::move(rec));
    return 1;
}

// As with items, the copy comes from the cells and gets the new id before it is appended, so the
// row and the record agree on it.
int copy_supplierline(SSDATA& sheet, int id)
{
    if (!has_current_row(sheet))
        return 0;
    SUPPLIER_REC rec = read_supplier_row(sheet, sheet.current_row);
    rec.id = static_cast<std::int16_t>(id);
    if (!append_supplier_row(sheet, rec))
        return 0;
    supplier_list().records.push_back(std::move(rec));
    return 1;
}

void delete_supplierline(SSDATA& sheet)
{
    if (!has_current_row(sheet))
        return;
    const int id = current_id(sheet);
    std::erase_if(supplier_list().records, [id](const SUPPLIER_REC& r) { return r.id == id; });
    // Panels, details and items can all name a supplier, so all three lists are loaded before they
    // are searched.
    load_metpan_list();
    load_detail_list();
    load_item_list();
    // A panel's supplier is one part of a packed field, so it is read and cleared through the
    // helpers; a plain assignment would overwrite the rest of the field. Details and items hold
    // the number on its own.
    for (METPAN_REC& p : metpan_list().records)
        if (unpack_supplier_color(p.supplier_color, SC_SUPPLIER) == id)
            pack_supplier_color(&p.supplier_color, SC_SUPPLIER, -1);
    for (DETAIL_REC& d : detail_list().records)
        if (d.supplier == id)
            d.supplier = -1;
    for (ITEM_REC& i : item_list().records)
        if (i.supplier == id)
            i.supplier = -1;
}

// These tables are filled by position, so a change in the order of MATERIAL_PAGE_OPS members must
// be repeated here.
const MATERIAL_PAGE_OPS item_page_ops{load_items,   init_itemdata, store_itemdata, add_itemline,
                                      copy_itemline, delete_itemline, "Items",     "Items"};
const MATERIAL_PAGE_OPS supplier_page_ops{load_suppliers,    init_supplierdata,   store_supplierdata,
                                          add_supplierline,  copy_supplierline,   delete_supplierline,
                                          "Suppliers",       "Suppliers"};
