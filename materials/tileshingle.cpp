/*
 * Converts tile and shingle records to and from their fixed 448-byte file layout and offers the
 * file operations on them. Nearly every function here forwards to one shared catalogue object,
 * which holds both the file handle and the in-memory list. A caller either opens the file, looks
 * up or walks records and closes it, or uses the read, find and load functions, which take care of
 * opening themselves.
 */
#include "materials/tileshingle.h"

#include "materials/metpan.h"
#include "materials/reccache.h"
#include "model/bytes.h"
#include "model/units.h"

using matfile::Catalogue;
using matfile::MsgStyle;

TILESHINGLE_REC::TILESHINGLE_REC() { matfile::clear_accessories(*this, std::uint8_t{0}); }

TILESHINGLE_REC TILESHINGLE_REC::from_bytes(const unsigned char* p)
{
    // Fields are packed without padding, so width sits at the odd offset 35 and each field is read
    // by offset, not by copying a struct. The accessory block fills the rest: count at 116, 30 ids
    // of 2 bytes from 118, 30 quantities of 8 from 178, 30 unit bytes from 418, ending at 448.
    TILESHINGLE_REC r;
    r.index = le::get_i16(p, 0);
    r.id = le::get_i16(p, 2);
    r.description = le::get_text(p, 4, 31);
    r.width = le::get_f64(p, 35);
    r.exposure = le::get_f64(p, 43);
    r.step = le::get_f64(p, 51);
    r.step_action = le::get_i32(p, 59);
    r.reuse_extra = le::get_i16(p, 63);
    r.reuse_width = le::get_f64(p, 65);
    r.pieces_per_bundle = le::get_i16(p, 73);
    r.cost_unit = le::get_i16(p, 75);
    r.cost = le::get_f64(p, 77);
    r.markup = le::get_f64(p, 85);
    r.supplier_color = le::get_u16(p, 93);
    r.order_info = le::get_text(p, 95, 21);
    matfile::read_accessories(p, r, 116, 118, 178, 418);
    return r;
}

void TILESHINGLE_REC::to_bytes(unsigned char* p) const
{
    // The offsets must stay equal to those in from_bytes, and p must have room for SIZE bytes.
    // Text fields are one byte longer than their longest text, 31 for 30 characters.
    le::put_i16(p, 0, index);
    le::put_i16(p, 2, id);
    matfile::put_cstr(p, 4, 31, description);
    le::put_f64(p, 35, width);
    le::put_f64(p, 43, exposure);
    le::put_f64(p, 51, step);
    le::put_i32(p, 59, step_action);
    le::put_i16(p, 63, reuse_extra);
    le::put_f64(p, 65, reuse_width);
    le::put_i16(p, 73, pieces_per_bundle);
    le::put_i16(p, 75, cost_unit);
    le::put_f64(p, 77, cost);
    le::put_f64(p, 85, markup);
    le::put_u16(p, 93, supplier_color);
    matfile::put_cstr(p, 95, 21, order_info);
    matfile::write_accessories(p, *this, 116, 118, 178, 418);
}

TILESHINGLE_REC default_tileshingle_rec()
{
    TILESHINGLE_REC r;
    r.description = "Default Tile/Shingle";
    bool metric = is_metric() != 0;
    // Records hold inches, so the metric defaults are converted from display units. The other
    // values repeat the member defaults.
    r.width = metric ? from_display_units(1.0, UT_INCHES_M) : 36.0;
    r.exposure = metric ? from_display_units(0.5, UT_INCHES_M) : 12.0;
    r.step = metric ? from_display_units(0.5, UT_INCHES_M) : 18.0;
    pack_supplier_color(&r.supplier_color, SC_SUPPLIER, -1);
    pack_supplier_color(&r.supplier_color, SC_COLOR, -1);
    return r;
}

namespace {

Catalogue<TILESHINGLE_REC>& tiles()
{
    // Built on the first call, so it does not depend on the initialization order of other source
    // files.
    static Catalogue<TILESHINGLE_REC> c{"SHINGLES.M98", "SHG", false, MsgStyle::Literal, "write_tileshingle_list",
                                        "close_tileshingle_file"};
    return c;
}

}  // namespace

int open_tileshingle_file()
{
    // The callback supplies the contents of a newly created file, a single default record.
    return matfile::open_or_create(tiles(), "open_tileshingle_file",
                                   [] { return std::vector{default_tileshingle_rec()}; });
}

int close_tileshingle_file() { return tiles().close() ? 1 : 0; }
int get_tileshingle_rec(int id, TILESHINGLE_REC& rec) { return tiles().get(id, rec) ? 1 : 0; }
int read_tileshingle_rec(int id, TILESHINGLE_REC& rec)
{
    // The result is not checked, as a failed open ends in a lookup that returns 0. The close acts
    // on the shared catalogue, so do not call this in the middle of a get_first/get_next walk.
    open_tileshingle_file();
    const int found = get_tileshingle_rec(id, rec);
    close_tileshingle_file();
    return found;
}

const TILESHINGLE_REC* find_tileshingle_rec(int id)
{
    // Static, so the record behind the returned pointer outlives the call.
    static matfile::RecordCache<TILESHINGLE_REC> cache;
    return cache.find(tiles(), id, open_tileshingle_file);
}

int get_first_tileshingle_rec(TILESHINGLE_REC& rec) { return tiles().first(rec) ? 1 : 0; }
// Takes no position, so a walk starts with get_first_tileshingle_rec and goes on until this
// returns 0.
int get_next_tileshingle_rec(TILESHINGLE_REC& rec) { return tiles().next(rec) ? 1 : 0; }
bool write_tileshingle_list() { return tiles().write_list(); }
int load_tileshingle_list() { return tiles().load_list(open_tileshingle_file) ? 1 : 0; }
void free_tileshingle_list() { tiles().list.clear(); }
// Gives out the list itself, not a copy: the editor page adds and erases records directly in it.
MaterialList<TILESHINGLE_REC>& tileshingle_list() { return tiles().list; }
int tileshingle_file_handle() { return tiles().handle; }
