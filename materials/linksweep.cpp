#include "materials/linksweep.h"

#include <cstdint>

#include "materials/details.h"
#include "materials/items.h"
#include "materials/matmsg.h"
#include "materials/metpan.h"
#include "materials/tileshingle.h"

namespace {

// A reference is judged missing only against a file that could be read:
// when SUPPLIER.M72 or ITEM.M73 cannot be opened (its open routine has
// said so), or the colour list could not be built, every reference of that
// kind is left as it is rather than reset.
bool supplier_exists(int id)
{
    SUPPLIER_REC rec;
    return supplier_file_handle() < 0 || get_supplier_rec(id, rec) == 1;
}

bool item_exists(int id)
{
    ITEM_REC rec;
    return item_file_handle() < 0 || get_item_rec(id, rec) == 1;
}

bool detail_type_known(int material)
{
    std::string abbreviation;
    int color = 0;
    std::int16_t kind = 0;
    return !detailcolor_list_built() || get_detail_typeinfo(material, abbreviation, color, kind) == 1;
}

// A supplier named in a packed supplier/colour word that no supplier has
// becomes "no supplier"; the colour bits are not checked.
bool repair_packed_supplier(std::uint16_t& field)
{
    int supplier = unpack_supplier_color(field, SC_SUPPLIER);
    if (supplier == -1 || supplier_exists(supplier))
        return false;
    pack_supplier_color(&field, SC_SUPPLIER, -1);
    return true;
}

bool repair_supplier(std::int16_t& supplier)
{
    if (supplier == -1 || supplier_exists(supplier))
        return false;
    supplier = -1;
    return true;
}

// Drops the accessory entries whose item no longer exists.
template <class Rec>
bool repair_accessories(Rec& rec)
{
    return matfile::drop_accessories(rec, [](int id) { return !item_exists(id); });
}

// Rewrites a repaired record in place.
template <class Rec>
void put_back(int handle, const Rec& rec)
{
    if (!matfile::write_at(handle, rec.index, rec))
        matfile::report_write_failure("check_material_links");
}

void sweep_metpans()
{
    opn_metpan();
    bool repaired = false;
    METPAN_REC rec;
    for (bool more = matfile::read_at(metpan_file_handle(), 0, rec); more; more = get_next_metpan_rec(rec) == 1) {
        bool changed = repair_packed_supplier(rec.supplier_color);
        changed = repair_accessories(rec) || changed;
        if (changed) {
            put_back(metpan_file_handle(), rec);
            repaired = true;
        }
    }
    if (repaired)
        show_stringmsg(MSG_BAD_RESET, "Metal Panel Data");
    cls_metpan();
}

void sweep_details()
{
    opn_detail();
    bool repaired = false;
    DETAIL_REC rec;
    for (bool more = matfile::read_at(detail_file_handle(), 0, rec); more; more = get_next_detail_rec(rec) == 1) {
        bool changed = repair_supplier(rec.supplier);
        changed = repair_accessories(rec) || changed;
        if (rec.detail_type != -1 && !detail_type_known(rec.id)) {
            rec.detail_type = -1;
            changed = true;
        }
        if (changed) {
            put_back(detail_file_handle(), rec);
            repaired = true;
        }
    }
    if (repaired)
        show_stringmsg(MSG_BAD_RESET, "Detail Data");
    cls_detail();
}

void sweep_flatsheets()
{
    if (!open_flatsheets_file())
        return;
    bool repaired = false;
    FLATSHEETS_REC rec;
    for (bool more = get_first_flatsheet_rec(rec) == 1; more; more = get_next_flatsheet_rec(rec) == 1) {
        if (repair_supplier(rec.supplier)) {
            put_back(flatsheets_file_handle(), rec);
            repaired = true;
        }
    }
    if (repaired)
        show_stringmsg(MSG_BAD_RESET, "Flat Sheets Data");
    close_flatsheets_file();
}

void sweep_tileshingles()
{
    if (!open_tileshingle_file())
        return;
    bool repaired = false;
    TILESHINGLE_REC rec;
    for (bool more = get_first_tileshingle_rec(rec) == 1; more; more = get_next_tileshingle_rec(rec) == 1) {
        bool changed = repair_packed_supplier(rec.supplier_color);
        changed = repair_accessories(rec) || changed;
        if (changed) {
            put_back(tileshingle_file_handle(), rec);
            repaired = true;
        }
    }
    if (repaired)
        show_stringmsg(MSG_BAD_RESET, "Tile/Shingle Data");
    close_tileshingle_file();
}

}  // namespace

void check_material_links()
{
    opn_supplier();
    opn_item();
    sweep_metpans();
    sweep_details();
    sweep_flatsheets();
    sweep_tileshingles();
    cls_supplier();
    cls_item();
}
