/*
 * Stores detail materials and detail types in two catalogue files and joins them into a colour
 * list for drawing and labelling. Each catalogue is a single function-local object whose file
 * handle and in-memory list are shared by the free functions below; these mostly forward to it and
 * turn its result into the code their callers test. build_detailcolor_list reads both files, and
 * until it has succeeded get_detail_typeinfo can give only its defaults. The records use fixed
 * byte offsets, so from_bytes and to_bytes of a record must change together.
 */
#include "materials/details.h"

#include <cstring>
#include <new>

#include "materials/matmsg.h"
#include "materials/program_settings.h"
#include "model/bytes.h"
#include "model/units.h"
#include "platform/paths.h"

using matfile::Catalogue;
using matfile::MsgStyle;
using matfile::put_cstr;

// The position of an entry must equal its code, because detailkind_letter indexes the array by
// code. A new kind goes at the end, together with DETAIL_KIND_COUNT.
const std::array<DETAIL_KIND, DETAIL_KIND_COUNT> detail_kinds{{
    {0, "M", "Miscellaneous", -1, ""},
    {1, "R", "Ridge", -10, "[Automatic Ridge Detail Material]"},
    {2, "H", "Hip", -11, "[Automatic Hip Detail Material]"},
    {3, "V", "Valley", -12, "[Automatic Valley Detail Material]"},
    {4, "E", "Eave", -13, "[Automatic Eave Detail Material]"},
    {5, "T", "Transition", -14, "[Automatic Transition Detail Material]"},
    {6, "K", "Rake", -15, "[Automatic Rake Detail Material]"},
    {7, "S", "Sidewall", -16, "[Automatic Sidewall Detail Material]"},
    {8, "D", "Headwall", -17, "[Automatic Headwall Detail Material]"},
    {9, "I", "High Eave", -1, ""},
}};

// ---- record layouts ----

DETAIL_REC::DETAIL_REC() { matfile::clear_accessories(*this, std::uint8_t{12}); }

DETAIL_REC DETAIL_REC::from_bytes(const unsigned char* p)
{
    DETAIL_REC r;
    // Fields are packed without padding: the 31 bytes of description at 4 end at 34, so supplier
    // starts at the odd offset 35. Reading field by field avoids any dependence on struct layout.
    r.index = le::get_i16(p, 0);
    r.id = le::get_i16(p, 2);
    r.description = le::get_text(p, 4, 31);
    r.supplier = le::get_i16(p, 35);
    r.length = le::get_f64(p, 37);
    r.width = le::get_f64(p, 45);
    r.overlap = le::get_f64(p, 53);
    r.reuse_extra = static_cast<char>(le::get_u8(p, 61));
    r.cost_unit = static_cast<char>(le::get_u8(p, 62));
    r.cost = le::get_f64(p, 63);
    r.markup = le::get_f64(p, 71);
    r.order_info = le::get_text(p, 79, 21);
    // The four offsets are count, ids, quantities and units. With 30 slots they follow each other
    // exactly: 102 + 30 * 2 = 162, 162 + 30 * 8 = 402, 402 + 30 = 432, where reuse_length begins.
    matfile::read_accessories(p, r, 100, 102, 162, 402);
    r.reuse_length = le::get_f64(p, 432);
    r.detail_type = le::get_i16(p, 440);
    return r;
}

void DETAIL_REC::to_bytes(unsigned char* p) const
{
    le::put_i16(p, 0, index);
    le::put_i16(p, 2, id);
    put_cstr(p, 4, 31, description);
    le::put_i16(p, 35, supplier);
    le::put_f64(p, 37, length);
    le::put_f64(p, 45, width);
    le::put_f64(p, 53, overlap);
    le::put_u8(p, 61, static_cast<std::uint8_t>(reuse_extra));
    le::put_u8(p, 62, static_cast<std::uint8_t>(cost_unit));
    le::put_f64(p, 63, cost);
    le::put_f64(p, 71, markup);
    put_cstr(p, 79, 21, order_info);
    matfile::write_accessories(p, *this, 100, 102, 162, 402);
    le::put_f64(p, 432, reuse_length);
    le::put_i16(p, 440, detail_type);
    // Clears bytes 442 to 449, so the caller's buffer need not be zeroed beforehand.
    std::memset(p + 442, 0, SIZE - 442);  // reserved
}

DETAILTYPE_REC DETAILTYPE_REC::from_bytes(const unsigned char* p)
{
    DETAILTYPE_REC r;
    r.index = le::get_i16(p, 0);
    r.id = le::get_i16(p, 2);
    r.description = le::get_text(p, 4, 50);
    r.abbreviation = le::get_text(p, 54, 15);
    r.color = le::get_i16(p, 69);
    r.kind = le::get_i16(p, 71);
    return r;
}

void DETAILTYPE_REC::to_bytes(unsigned char* p) const
{
    le::put_i16(p, 0, index);
    le::put_i16(p, 2, id);
    put_cstr(p, 4, 50, description);
    put_cstr(p, 54, 15, abbreviation);
    le::put_i16(p, 69, color);
    le::put_i16(p, 71, kind);
    // The fields end at 73, which leaves 52 bytes to clear up to the record size of 125.
    std::memset(p + 73, 0, SIZE - 73);  // reserved
}

std::vector<DETAILTYPE_REC> default_detailtype_recs()
{
    struct Def {
        const char* name;
        std::int16_t color;
    };
    // The order matters: the position gives the id and, plus one, the kind. Ridge gets id 0 and
    // kind 1, High Eave id 8 and kind 9. Kind 0, Miscellaneous, gets no default type.
    static constexpr Def defs[9] = {{"Ridge", 4},     {"Hip", 3},  {"Valley", 2},   {"Eave", 8},     {"Transition", 7},
                                    {"Rake", 0},      {"Sidewall", 15}, {"Headwall", 10}, {"High Eave", 9}};
    std::vector<DETAILTYPE_REC> recs;
    for (int i = 0; i < 9; ++i) {
        DETAILTYPE_REC r;
        r.index = r.id = static_cast<std::int16_t>(i);
        r.description = r.abbreviation = defs[i].name;
        r.color = defs[i].color;
        r.kind = static_cast<std::int16_t>(i + 1);
        recs.push_back(r);
    }
    return recs;
}

DETAIL_REC default_detail_rec()
{
    DETAIL_REC r;
    r.description = "Default Detail";
    // Lengths are stored in feet whatever the display units, so the round metric defaults are
    // converted before they are stored.
    r.length = is_metric() ? from_display_units(1.0, UT_FEET) : 3.0;
    r.width = is_metric() ? from_display_units(0.3, UT_FEET) : 1.0;
    r.cost = from_display_units(1.0, UT_PER_FOOT);
    return r;
}

// ---- accessory unit byte and kind letters ----

int get_detailitem_unit(std::uint8_t unit, int& kind)
{
    // The low nibble is returned raw, while kind is its classification: 0x2C returns 12 with kind
    // 1, and 0x25 returns 5 with kind 0. Callers that need the stored value must use the return
    // value, since kind 0 covers several nibbles.
    int nibble = unit & 0x0F;
    switch (nibble) {
    case 12: kind = 1; break;
    case 3: kind = 2; break;
    case 1: kind = 3; break;
    default: kind = 0; break;
    }
    return nibble;
}

void set_detailitem_unit(std::uint8_t* unit, int kind)
{
    // Any kind outside 1 to 3 becomes nibble 0, per piece. The high nibble is kept, so the angle
    // bit survives a change of unit: 0x2C set to kind 2 becomes 0x23.
    std::uint8_t nibble = kind == 1 ? 12 : kind == 2 ? 3 : kind == 3 ? 1 : 0;
    *unit = static_cast<std::uint8_t>((*unit & 0xF0) | nibble);
}

// The flag is the inverse of the bit: flag 1 means the angle is ignored and goes with a clear bit
// 0x20. The setter below keeps the same inversion and leaves the other bits alone.
void get_detailitem_angleflag(std::uint8_t unit, int& flag) { flag = (unit & 0x20) ? 0 : 1; }

void set_detailitem_angleflag(std::uint8_t* unit, int flag)
{
    if (flag)
        *unit = static_cast<std::uint8_t>(*unit & ~0x20);
    else
        *unit = static_cast<std::uint8_t>(*unit | 0x20);
}

int detailkind_from_letter(std::string_view text, int& code)
{
    for (const DETAIL_KIND& k : detail_kinds) {
        if (iequals(text, k.letter)) {
            code = k.code;
            return 1;
        }
    }
    // code is written on failure too, so a caller may use it unchecked and gets Miscellaneous.
    code = 0;
    return 0;
}

std::string detailkind_letter(int code)
{
    // The range check comes before the cast to size_t, which would turn a negative code into a
    // huge index.
    if (code < 0 || code >= DETAIL_KIND_COUNT)
        return "M";
    return detail_kinds[static_cast<std::size_t>(code)].letter;
}

// ---- the files ----

namespace {

// Built on first use, so no other static initialiser can reach it too early. The same object
// serves every detail function here, so opening, reading and closing act on one shared handle.
Catalogue<DETAIL_REC>& details()
{
    static Catalogue<DETAIL_REC> c{"DETAIL.M72", "DTL", false, MsgStyle::StringTable, "write_detaillist",
                                   "cls_detail"};
    return c;
}

Catalogue<DETAILTYPE_REC>& detailtypes()
{
    static Catalogue<DETAILTYPE_REC> c{"DTLTYPE.M77", "DTT", false, MsgStyle::Literal, "write_detailtype_list",
                                       "close_detailtype_file"};
    return c;
}

std::vector<DETAILCOLOR_NODE>& colors()
{
    static std::vector<DETAILCOLOR_NODE> list;
    return list;
}

// Kept apart from the list itself, because a successful build can leave the list empty, and that
// must not look like a list that was never built.
bool g_colors_built = false;

}  // namespace

// Opening is given crt_detail for a file that is not there, and crt_detail in turn is given
// opn_detail, so the two depend on each other's behaviour.
void opn_detail() { matfile::open_or(details(), "opn_detail", crt_detail); }

int crt_detail()
{
    return matfile::create_default(details(), "Detail", "crt_detail", {default_detail_rec()}, opn_detail);
}

// The closers differ in their codes: this one returns 0 for success and -1 for failure, while
// close_detailtype_file returns 1 and 0.
int cls_detail() { return details().close() ? 0 : -1; }
int get_detail_rec(int id, DETAIL_REC& rec) { return details().get(id, rec) ? 1 : -1; }
int get_next_detail_rec(DETAIL_REC& rec) { return details().next(rec) ? 1 : -1; }
bool write_detaillist() { return details().write_list(); }

void load_detail_list() { details().load_list_once(opn_detail); }

void free_detail_list() { details().list.clear(); }
MaterialList<DETAIL_REC>& detail_list() { return details().list; }
int detail_file_handle() { return details().handle; }

int open_detailtype_file()
{
    return matfile::open_or_create(detailtypes(), "open_detailtype_file", default_detailtype_recs);
}

int close_detailtype_file() { return detailtypes().close() ? 1 : 0; }
bool write_detailtype_list() { return detailtypes().write_list(); }
int load_detailtype_list() { return detailtypes().load_list(open_detailtype_file) ? 1 : 0; }
void free_detailtype_list() { detailtypes().list.clear(); }
MaterialList<DETAILTYPE_REC>& detailtype_list() { return detailtypes().list; }

// ---- colour list ----

int build_detailcolor_list()
{
    // Starting from an empty list with the flag cleared means that an early return leaves the
    // state "not built", not a stale list.
    free_detailcolor_list();
    if (!load_detailtype_list())
        return 0;
    const std::vector<DETAILTYPE_REC>& types = detailtypes().list.records;
    auto& c = details();
    opn_detail();
    bool ok = true;
    try {
        DETAIL_REC rec;
        // Reads the detail file by position until a read fails, so the nodes come in file order
        // and the in-memory detail list is neither needed nor changed.
        for (int pos = 0; matfile::read_at(c.handle, pos, rec); ++pos) {
            if (rec.detail_type == -1)
                continue;
            for (const DETAILTYPE_REC& t : types) {
                // The first type with the id wins, so a duplicate id adds no second node. A detail
                // whose type id matches no type gets no node at all.
                if (t.id == rec.detail_type) {
                    colors().push_back({rec.id, t.abbreviation, t.color, t.kind});
                    break;
                }
            }
        }
    } catch (const std::bad_alloc&) {
        // A partly filled list would make some materials look untyped, so it is dropped whole.
        free_detailcolor_list();
        ok = false;
    }
    cls_detail();
    // The nodes hold their own copies of abbreviation, colour and kind, so the types can go. This
    // also empties the shared type list for anyone else who had it loaded; they must load it
    // again.
    free_detailtype_list();
    g_colors_built = ok;
    return ok ? 1 : 0;
}

void free_detailcolor_list()
{
    colors().clear();
    colors().shrink_to_fit();
    g_colors_built = false;
}

bool detailcolor_list_built() { return g_colors_built; }

const std::vector<DETAILCOLOR_NODE>& detailcolor_list() { return colors(); }

int get_detail_typeinfo(int material, std::string& abbreviation, int& color, std::int16_t& kind)
{
    auto valid = [](int c) { return c >= 0 && c <= 15; };
    abbreviation.clear();
    // The defaults are set before the search, so all three outputs are defined on both return
    // values. A colour setting of 16, for example, gives 4.
    color = valid(detail_color_setting()) ? detail_color_setting() : 4;
    kind = 0;
    if (material == -1)
        return 0;
    for (const DETAILCOLOR_NODE& n : colors()) {
        if (n.material == material) {
            abbreviation = n.abbreviation;
            // The stored colour is checked here, not when the list is built, so nodes may carry
            // values outside 0 to 15.
            color = valid(n.color) ? n.color : 4;
            kind = n.kind;
            return 1;
        }
    }
    return 0;
}

int get_detail_kind(int material)
{
    std::string abbreviation;
    int colour = 0;
    std::int16_t kind = 0;
    // The return value can be ignored because kind is set to 0 when the material is not found.
    get_detail_typeinfo(material, abbreviation, colour, kind);
    return kind;
}
