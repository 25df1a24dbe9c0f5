/*
 * Reads and writes the item, supplier and flat sheet files, and keeps one shared catalogue for
 * each, with its open file and its list in memory. The record functions convert between fixed byte
 * layouts and structs; the plain functions below them pass calls on to the catalogue and translate
 * its answers into return codes. Items have an extra path: when the current file is missing,
 * opening it converts the older ITEM.M72 or, if that does not exist either, creates a default
 * file.
 */
#include "materials/items.h"

#include <cerrno>
#include <string>

#include "materials/matfile.h"
#include "materials/matmsg.h"
#include "model/bytes.h"
#include "model/units.h"

using matfile::Catalogue;
using matfile::MsgStyle;
using matfile::put_cstr;

// ---- record layouts ----

ITEM_REC ITEM_REC::from_bytes(const unsigned char* p)
{
    // The fields are packed without padding: the description starts at 4 and takes 31 bytes, so
    // the supplier starts at 35, and the last text ends at 70 + 21 = 91. to_bytes repeats these
    // offsets, and a change in one must be made in the other.
    ITEM_REC r;
    r.index = le::get_i16(p, 0);
    r.id = le::get_i16(p, 2);
    r.description = le::get_text(p, 4, 31);
    r.supplier = le::get_i16(p, 35);
    r.report_units = le::get_text(p, 37, 16);
    r.type = static_cast<char>(le::get_u8(p, 53));
    r.unit_cost = le::get_f64(p, 54);
    r.markup = le::get_f64(p, 62);
    r.order_info = le::get_text(p, 70, 21);
    return r;
}

void ITEM_REC::to_bytes(unsigned char* p) const
{
    le::put_i16(p, 0, index);
    le::put_i16(p, 2, id);
    put_cstr(p, 4, 31, description);
    le::put_i16(p, 35, supplier);
    put_cstr(p, 37, 16, report_units);
    le::put_u8(p, 53, static_cast<std::uint8_t>(type));
    le::put_f64(p, 54, unit_cost);
    le::put_f64(p, 62, markup);
    put_cstr(p, 70, 21, order_info);
}

// The older layout has no type byte, so the cost starts at 53 instead of 54 and the type is set to
// 'D'. The markup ends at 69 but the order text starts at 79, so ten bytes between them are
// skipped.
ITEM_REC item_from_m72(const unsigned char* p)
{
    ITEM_REC r;
    r.index = le::get_i16(p, 0);
    r.id = le::get_i16(p, 2);
    r.description = le::get_text(p, 4, 31);
    r.supplier = le::get_i16(p, 35);
    r.report_units = le::get_text(p, 37, 16);
    r.unit_cost = le::get_f64(p, 53);
    r.markup = le::get_f64(p, 61);
    r.order_info = le::get_text(p, 79, 21);
    r.type = 'D';
    return r;
}

// Texts of 31, 41, 41, 41, 21 and 21 bytes follow the two numbers, which makes a record of 200
// bytes; to_bytes must keep the same offsets.
SUPPLIER_REC SUPPLIER_REC::from_bytes(const unsigned char* p)
{
    SUPPLIER_REC r;
    r.index = le::get_i16(p, 0);
    r.id = le::get_i16(p, 2);
    r.company = le::get_text(p, 4, 31);
    r.address1 = le::get_text(p, 35, 41);
    r.address2 = le::get_text(p, 76, 41);
    r.address3 = le::get_text(p, 117, 41);
    r.phone = le::get_text(p, 158, 21);
    r.fax = le::get_text(p, 179, 21);
    return r;
}

void SUPPLIER_REC::to_bytes(unsigned char* p) const
{
    le::put_i16(p, 0, index);
    le::put_i16(p, 2, id);
    put_cstr(p, 4, 31, company);
    put_cstr(p, 35, 41, address1);
    put_cstr(p, 76, 41, address2);
    put_cstr(p, 117, 41, address3);
    put_cstr(p, 158, 21, phone);
    put_cstr(p, 179, 21, fax);
}

// Shares no offsets with items after the description: four doubles start at 35, which puts the
// supplier at 67 and the end of the record at 90.
FLATSHEETS_REC FLATSHEETS_REC::from_bytes(const unsigned char* p)
{
    FLATSHEETS_REC r;
    r.index = le::get_i16(p, 0);
    r.id = le::get_i16(p, 2);
    r.description = le::get_text(p, 4, 31);
    r.width = le::get_f64(p, 35);
    r.length = le::get_f64(p, 43);
    r.cost = le::get_f64(p, 51);
    r.markup = le::get_f64(p, 59);
    r.supplier = le::get_i16(p, 67);
    r.order_info = le::get_text(p, 69, 21);
    return r;
}

void FLATSHEETS_REC::to_bytes(unsigned char* p) const
{
    le::put_i16(p, 0, index);
    le::put_i16(p, 2, id);
    put_cstr(p, 4, 31, description);
    le::put_f64(p, 35, width);
    le::put_f64(p, 43, length);
    le::put_f64(p, 51, cost);
    le::put_f64(p, 59, markup);
    le::put_i16(p, 67, supplier);
    put_cstr(p, 69, 21, order_info);
}

ITEM_REC default_item_rec()
{
    ITEM_REC r;
    r.description = "Default Item";
    return r;
}

SUPPLIER_REC default_supplier_rec()
{
    SUPPLIER_REC r;
    r.company = "Default Supplier";
    return r;
}

// Both branches give stored units. Metric starts from round display values, 1.2 by 3.0, and
// converts them, so the metric default is close to 48 by 120 but not equal to it.
FLATSHEETS_REC default_flatsheet_rec()
{
    FLATSHEETS_REC r;
    r.description = "Default Flat Sheet";
    r.width = is_metric() ? from_display_units(1.2, UT_INCHES_M) : 48.0;
    r.length = is_metric() ? from_display_units(3.0, UT_INCHES_M) : 120.0;
    return r;
}

// ---- the files ----

namespace {

// Built on the first call and kept for the rest of the run, so the file handle and the list are
// shared by all the item functions below.
Catalogue<ITEM_REC>& items()
{
    static Catalogue<ITEM_REC> c{"ITEM.M73", "ITM", true, MsgStyle::StringTable, "write_itemlist", "cls_item"};
    return c;
}

Catalogue<SUPPLIER_REC>& suppliers()
{
    static Catalogue<SUPPLIER_REC> c{"SUPPLIER.M72", "SUP", false, MsgStyle::StringTable, "write_supplierlist",
                                     "cls_supplier"};
    return c;
}

Catalogue<FLATSHEETS_REC>& flatsheets()
{
    static Catalogue<FLATSHEETS_REC> c{"FLATSHTS.M95", "FLT", false, MsgStyle::Literal, "write_flatsheets_list",
                                       "close_flatsheets_file"};
    return c;
}

// Items and suppliers answer -1 for failure, which counts as true in a condition, so callers must
// compare with 1. The flat sheet functions answer 0 instead.
int found(bool f) { return f ? 1 : -1; }

// Copies ITEM.M72 (open as old) into a new ITEM.M73, every item of type 'D'.
// A read of ITEM.M72 that fails stops the upgrade: nothing is written.
bool upgrade_m72_items(int old, const std::string& old_path)
{
    auto& c = items();
    std::vector<ITEM_REC> recs;
    // Noted before reading, because the loop below stops on a short read both at the end of the
    // file and on an error; only a changed count tells them apart.
    unsigned failures = file_read_failures();
    unsigned char buf[ITEM_M72_SIZE];
    for (int pos = 0; get_file_rec(old, pos, ITEM_M72_SIZE, 0, buf) == ITEM_M72_SIZE; ++pos) {
        ITEM_REC rec = item_from_m72(buf);
        // Renumbers the record by its position, whatever index the old file held.
        rec.index = static_cast<std::int16_t>(pos);
        recs.push_back(rec);
    }
    if (file_read_failures() != failures) {
        matfile::report_read_failure("opn_item", old_path, "it was not converted and nothing was changed.");
        return false;
    }
    // Runs only after the whole old file has been read, and gives up at the first record that
    // cannot be written.
    auto body = [&recs](int out) {
        for (std::size_t pos = 0; pos < recs.size(); ++pos)
            if (!matfile::write_at(out, static_cast<int>(pos), recs[pos]))
                return false;
        return true;
    };
    return matfile::rewrite_file(c.path(), c.temp_prefix, true, body,
                                 {MsgStyle::StringTable, "opn_item", "cls_item"});
}

}  // namespace

// The function passed to open_or is the way out when ITEM.M73 is not there to open.
void opn_item()
{
    auto& c = items();
    matfile::open_or(c, "opn_item", [&c] {
        std::string old_path = matfile::aux_path("ITEM.M72");
        int old = retry_open(old_path.c_str(), OPEN_READ);
        if (old < 0) {
            // Only a missing old file leads to a default one. With any other error the old items
            // may still exist, and a fresh ITEM.M73 would then be opened in their place from now
            // on.
            if (errno != ENOENT) {
                matfile::report_read_failure("opn_item", old_path, "it was not converted and nothing was changed.");
                return;
            }
            crt_item();
            return;
        }
        bool upgraded = upgrade_m72_items(old, old_path);
        // upgrade_m72_items leaves the old file open on success and on failure, so it is closed
        // here before either outcome is handled.
        retry_close(old);
        // Converting only writes the new file, so it still has to be opened; after a failed
        // conversion this is skipped and the catalogue stays closed.
        if (upgraded && !c.open_existing())
            show_stringmsg(MSG_OPEN_FILE, "opn_item");
    });
}

int crt_item() { return matfile::create_default(items(), "Item", "crt_item", {default_item_rec()}, opn_item); }

int cls_item() { return items().close() ? 0 : -1; }
int get_item_rec(int id, ITEM_REC& rec) { return found(items().get(id, rec)); }
int get_first_item_rec(ITEM_REC& rec) { return found(items().first(rec)); }
int get_next_item_rec(ITEM_REC& rec) { return found(items().next(rec)); }
bool write_itemlist() { return items().write_list(); }

void load_item_list() { items().load_list_once(opn_item); }

// Empties the list only; closing the file is left to cls_item.
void free_item_list() { items().list.clear(); }
// Hands out the catalogue's own list, not a copy, so the editor's pages change it in place.
MaterialList<ITEM_REC>& item_list() { return items().list; }
int item_file_handle() { return items().handle; }

void opn_supplier() { matfile::open_or(suppliers(), "opn_supplier", crt_supplier); }

int crt_supplier()
{
    return matfile::create_default(suppliers(), "Supplier", "crt_supplier", {default_supplier_rec()}, opn_supplier);
}

int cls_supplier() { return suppliers().close() ? 0 : -1; }
int get_supplier_rec(int id, SUPPLIER_REC& rec) { return found(suppliers().get(id, rec)); }
int get_next_supplier_rec(SUPPLIER_REC& rec) { return found(suppliers().next(rec)); }
bool write_supplierlist() { return suppliers().write_list(); }

void load_supplier_list() { suppliers().load_list_once(opn_supplier); }

void free_supplier_list() { suppliers().list.clear(); }
MaterialList<SUPPLIER_REC>& supplier_list() { return suppliers().list; }
int supplier_file_handle() { return suppliers().handle; }

int open_flatsheets_file()
{
    auto& c = flatsheets();
    return matfile::open_or_create(c, "open_flatsheets_file", [] { return std::vector{default_flatsheet_rec()}; });
}

// Success is 1 here, while cls_item and cls_supplier return 0 for it.
int close_flatsheets_file() { return flatsheets().close() ? 1 : 0; }
int get_flatsheet_rec(int id, FLATSHEETS_REC& rec) { return flatsheets().get(id, rec) ? 1 : 0; }
int get_first_flatsheet_rec(FLATSHEETS_REC& rec) { return flatsheets().first(rec) ? 1 : 0; }
int get_next_flatsheet_rec(FLATSHEETS_REC& rec) { return flatsheets().next(rec) ? 1 : 0; }
bool write_flatsheets_list() { return flatsheets().write_list(); }
// Unlike the item and supplier loads, this one calls load_list, not load_list_once, and tells the
// caller whether it worked.
int load_flatsheets_list() { return flatsheets().load_list(open_flatsheets_file) ? 1 : 0; }
void free_flatsheets_list() { flatsheets().list.clear(); }
MaterialList<FLATSHEETS_REC>& flatsheets_list() { return flatsheets().list; }
int flatsheets_file_handle() { return flatsheets().handle; }
