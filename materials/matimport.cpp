#include "materials/matimport.h"

#include <algorithm>
#include <functional>
#include <new>

#include "materials/matexport.h"
#include "materials/unittypes.h"
#include "model/message.h"
#include "model/numtext.h"
#include "model/recfile.h"
#include "model/units.h"
#include "platform/paths.h"

namespace {

// Room for a number field: anything longer is not a number we write.
constexpr int NUMBER_FIELD = 79;

// The fields of one exchange file, read in order.
class Fields {
public:
    explicit Fields(std::FILE* f) : f_(f) {}
    std::string text(int n, bool line = false)
    {
        std::string s;
        matinout_read_field(f_, s, n, line ? 1 : 0);
        return s;
    }
    int integer() { return c_atoi(text(NUMBER_FIELD)); }
    double real() { return c_atof(text(NUMBER_FIELD)); }
    // A length or price written in the display units of unit_type.
    double real(int unit_type) { return from_display_units(real(), unit_type); }
    char letter()
    {
        const std::string s = text(NUMBER_FIELD);
        return s.empty() ? '\0' : s[0];
    }

private:
    std::FILE* f_;
};

// A count of rows read from a file: a negative one reads as none.
int row_count(int count) { return std::max(count, 0); }

// Reads the rows of a record that has room for `room` of them: the first
// `room` through keep, the rest read and dropped so that the next record
// starts in step. Returns the rows kept.
std::int16_t read_rows(int count, int room, const std::function<void(int)>& keep,
                       const std::function<void()>& drop)
{
    count = row_count(count);
    for (int k = 0; k < count; ++k) {
        if (k < room)
            keep(k);
        else
            drop();
    }
    return static_cast<std::int16_t>(std::min(count, room));
}

// Skips one line of a file.
void skip_line(std::FILE* f)
{
    std::string dropped;
    matinout_read_field(f, dropped, 0, 1);
}

// The number of records the database holds of a kind.
template <class List, class Load, class Free>
int count_existing(List& list, Load load, Free release)
{
    int n = 0;
    matinout_with_list(list, load, release, [&](const auto&) { ++n; });
    return n;
}

std::string limit_message(const char* words) { return std::string("Maximum number of ") + words + " reached."; }

// One reader: opens the file, counts the records already there (when
// appending), then reads records through read_record until the file ends
// or the kind holds MATINOUT_MAX_RECORDS. read_record gets the first
// field, already read.
template <class Rec>
int import_kind(const char* file_name, const char* words, const char* routine, std::vector<Rec>& out,
                const std::function<int()>& existing, int first_n,
                const std::function<void(std::FILE*, Fields&, Rec&, const std::string&)>& read_record)
{
    out.clear();
    std::FILE* f = retry_fopen(resolve_ci(matinout_dir() + "/" + file_name).c_str(), "rb");
    if (!f)
        return 1;
    int count = matinout_overwrite() ? 0 : existing();
    if (count >= MATINOUT_MAX_RECORDS) {
        show_message(limit_message(words).c_str());
        retry_fclose(f);
        return 1;
    }
    Fields fields(f);
    std::string first;
    while (matinout_read_field(f, first, first_n, 0)) {
        try {
            out.emplace_back();
        } catch (const std::bad_alloc&) {
            show_message((std::string("ERROR(") + routine + "): Could not allocate memory.").c_str());
            break;
        }
        read_record(f, fields, out.back(), first);
        if (++count >= MATINOUT_MAX_RECORDS) {
            show_message(limit_message(words).c_str());
            break;
        }
    }
    retry_fclose(f);
    return 1;
}

std::int16_t id_of(const std::string& field) { return static_cast<std::int16_t>(c_atoi(field)); }

// The stored tile and shingle unit code of a letter.
std::int16_t tile_unit_code(char letter)
{
    switch (letter) {
    case 'B': return 4;
    case 'L': return 1;
    case 'Q': return 3;
    case 'S': return 2;
    default: return 0;
    }
}

// The supplier and colour halves packed into a field that starts as none.
std::uint16_t packed(int supplier, int color)
{
    std::uint16_t field = 0xFFFF;
    pack_supplier_color(&field, SC_SUPPLIER, supplier);
    pack_supplier_color(&field, SC_COLOR, color);
    return field;
}

}  // namespace

int& matinout_overwrite()
{
    static int overwrite = 0;
    return overwrite;
}

int matinout_read_field(std::FILE* stream, std::string& field, int n, int line)
{
    field.clear();
    int c = std::getc(stream);
    if (c == EOF)
        return 0;
    if (c == 0xFF)
        return 1;
    const auto room = static_cast<std::size_t>(std::max(n, 0));
    for (; c != EOF; c = std::getc(stream)) {
        if (c == '\n' || (c == ',' && !line))
            break;
        if (c == '\r') {
            // A carriage return before a line feed belongs to the line end.
            const int next = std::getc(stream);
            if (next == '\n' || next == EOF)
                break;
            std::ungetc(next, stream);
        }
        if (field.size() < room)
            field += static_cast<char>(c);
    }
    return 1;
}

MatinoutImported& matinout_imported()
{
    static MatinoutImported imported;
    return imported;
}

int matinout_import_metalpanels()
{
    return import_kind<METPAN_REC>(
        "METPAN.TXT", "Metal Panels", "matinout_import_metalpanels", matinout_imported().metalpanels,
        [] { return count_existing(metpan_list(), load_metpan_list, free_metpan_list); }, NUMBER_FIELD,
        [](std::FILE* f, Fields& in, METPAN_REC& r, const std::string& first) {
            r.id = id_of(first);
            r.description = in.text(30);
            r.unit = in.letter();
            const int supplier = in.integer();
            const int color = in.integer();
            r.supplier_color = packed(supplier, color);
            const int sizes = in.integer();
            const int accessories = in.integer();
            const int cost_type = unit_type_of_letter(r.unit);
            r.size_count = read_rows(
                sizes, METPAN_REC::MAX_SIZES,
                [&](int k) {
                    PANEL_SIZE& s = r.sizes[static_cast<std::size_t>(k)];
                    s.width = in.real(UT_FEET);
                    s.eff_width = in.real(UT_FEET);
                    s.length = in.real(UT_FEET);
                    s.min_length = in.real(UT_FEET);
                    s.min_action = in.letter();
                    s.horz_step = in.real(UT_FEET);
                    s.step_action = in.letter();
                    const double interval = in.real(UT_INCHES_M);
                    // Round up is the sign of the interval; no sign for none.
                    s.tile_interval = in.letter() == 'Y' || interval == 0.0 ? interval : -interval;
                    s.start_offset = in.real(UT_INCHES_M);
                    s.cost = in.real(cost_type);
                    s.markup = in.real();
                    s.order_info = in.text(20);
                },
                [&] { skip_line(f); });
            r.accessory_count = read_rows(
                accessories, METPAN_REC::MAX_ACCESSORIES,
                [&](int k) {
                    const auto i = static_cast<std::size_t>(k);
                    r.accessory_ids[i] = static_cast<std::int16_t>(in.integer());
                    const double qty = in.real();
                    r.accessory_unit[i] = in.letter();
                    r.accessory_qty[i] = from_display_units(qty, unit_type_of_panel_accessory(r.accessory_unit[i]));
                },
                [&] { skip_line(f); });
        });
}

int matinout_import_tileshingle()
{
    return import_kind<TILESHINGLE_REC>(
        "SHINGLES.TXT", "Tiles/Shingles", "matinout_import_tileshingle", matinout_imported().tileshingles,
        [] { return count_existing(tileshingle_list(), load_tileshingle_list, free_tileshingle_list); },
        NUMBER_FIELD,
        [](std::FILE* f, Fields& in, TILESHINGLE_REC& r, const std::string& first) {
            r.id = id_of(first);
            r.description = in.text(30);
            r.width = in.real(UT_INCHES_M);
            r.exposure = in.real(UT_INCHES_M);
            r.step = in.real(UT_INCHES_M);
            r.step_action = in.letter() == 'A' ? 0 : 1;
            r.reuse_extra = in.letter() == 'Y' ? 1 : 0;
            r.reuse_width = in.real(UT_INCHES_M);
            r.pieces_per_bundle = static_cast<std::int16_t>(in.integer());
            r.cost_unit = tile_unit_code(in.letter());
            r.cost = in.real(unit_type_of_code(r.cost_unit));
            r.markup = in.real();
            const int supplier = in.integer();
            const int color = in.integer();
            r.supplier_color = packed(supplier, color);
            r.order_info = in.text(20);
            r.accessory_count = read_rows(
                in.integer(), TILESHINGLE_REC::MAX_ACCESSORIES,
                [&](int k) {
                    const auto i = static_cast<std::size_t>(k);
                    r.accessory_ids[i] = static_cast<std::int16_t>(in.integer());
                    const double qty = in.real();
                    const std::int16_t code = tile_unit_code(in.letter());
                    r.accessory_unit[i] = static_cast<std::uint8_t>(code);
                    r.accessory_qty[i] = from_display_units(qty, unit_type_of_code(code));
                },
                [&] { skip_line(f); });
        });
}

int matinout_import_details()
{
    return import_kind<DETAIL_REC>(
        "DETAIL.TXT", "Details", "matinout_import_details", matinout_imported().details,
        [] { return count_existing(detail_list(), load_detail_list, free_detail_list); }, NUMBER_FIELD,
        [](std::FILE* f, Fields& in, DETAIL_REC& r, const std::string& first) {
            r.id = id_of(first);
            r.description = in.text(30);
            r.detail_type = static_cast<std::int16_t>(in.integer());
            r.length = in.real(UT_FEET);
            r.width = in.real(UT_FEET);
            r.overlap = in.real(UT_FEET);
            r.reuse_extra = in.letter();
            r.reuse_length = in.real(UT_FEET);
            r.cost_unit = in.letter();
            r.supplier = static_cast<std::int16_t>(in.integer());
            r.cost = in.real(unit_type_of_letter(r.cost_unit));
            r.markup = in.real();
            r.order_info = in.text(20);
            r.accessory_count = read_rows(
                in.integer(), DETAIL_REC::MAX_ACCESSORIES,
                [&](int k) {
                    const auto i = static_cast<std::size_t>(k);
                    r.accessory_ids[i] = static_cast<std::int16_t>(in.integer());
                    const double qty = in.real();
                    const char kind_letter = in.letter();
                    const int kind = kind_letter == 'L' ? 1 : kind_letter == 'Q' ? 3 : kind_letter == 'S' ? 2 : 0;
                    std::uint8_t unit = 0;
                    set_detailitem_unit(&unit, kind);
                    set_detailitem_angleflag(&unit, in.letter() != 'N');
                    r.accessory_unit[i] = unit;
                    r.accessory_qty[i] = from_display_units(qty, unit_type_of_code(kind));
                },
                [&] { skip_line(f); });
        });
}

int matinout_import_items()
{
    return import_kind<ITEM_REC>(
        "ITEM.TXT", "Items", "matinout_import_items", matinout_imported().items,
        [] { return count_existing(item_list(), load_item_list, free_item_list); }, NUMBER_FIELD,
        [](std::FILE*, Fields& in, ITEM_REC& r, const std::string& first) {
            r.id = id_of(first);
            r.description = in.text(30);
            r.report_units = in.text(15);
            r.type = in.letter();
            r.supplier = static_cast<std::int16_t>(in.integer());
            r.unit_cost = in.real();
            r.markup = in.real();
            r.order_info = in.text(20);
        });
}

int matinout_import_suppliers()
{
    return import_kind<SUPPLIER_REC>(
        "SUPPLIER.TXT", "Suppliers", "matinout_import_suppliers", matinout_imported().suppliers,
        [] { return count_existing(supplier_list(), load_supplier_list, free_supplier_list); }, NUMBER_FIELD,
        [](std::FILE*, Fields& in, SUPPLIER_REC& r, const std::string& first) {
            r.id = id_of(first);
            r.company = in.text(30, true);
            r.address1 = in.text(40, true);
            r.address2 = in.text(40, true);
            r.address3 = in.text(40, true);
            r.phone = in.text(20);
            r.fax = in.text(20);
        });
}

int matinout_import_detailtypes()
{
    return import_kind<DETAILTYPE_REC>(
        "DTLTYPE.TXT", "Detail Types", "matinout_import_detailtypes", matinout_imported().detailtypes,
        [] { return count_existing(detailtype_list(), load_detailtype_list, free_detailtype_list); },
        NUMBER_FIELD,
        [](std::FILE*, Fields& in, DETAILTYPE_REC& r, const std::string& first) {
            r.id = id_of(first);
            r.description = in.text(49);
            int code = 0;
            detailkind_from_letter(in.text(NUMBER_FIELD).substr(0, 1), code);
            r.kind = static_cast<std::int16_t>(code);
            r.abbreviation = in.text(14);
            r.color = static_cast<std::int16_t>(in.integer());
        });
}

int matinout_import_flatsheets()
{
    return import_kind<FLATSHEETS_REC>(
        "FLATSHTS.TXT", "Flat Sheets", "matinout_import_flatsheets", matinout_imported().flatsheets,
        [] { return count_existing(flatsheets_list(), load_flatsheets_list, free_flatsheets_list); },
        NUMBER_FIELD,
        [](std::FILE*, Fields& in, FLATSHEETS_REC& r, const std::string& first) {
            r.id = id_of(first);
            r.description = in.text(30);
            r.width = in.real(UT_INCHES_M);
            r.length = in.real(UT_INCHES_M);
            r.cost = in.real();
            r.markup = in.real();
            r.supplier = static_cast<std::int16_t>(in.integer());
            r.order_info = in.text(20);
        });
}

namespace {

// The records of the default extras file, in order; empty when it cannot
// be opened. False when memory ran out (the records read so far kept).
bool read_default_extras(std::vector<EXTRA_REC>& out)
{
    if (!open_extrasfile(1, 0))
        return true;
    bool ok = true;
    EXTRA_REC r;
    for (int more = get_first_extrarec(r, 1); more; more = get_next_extrarec(r, 1)) {
        try {
            out.push_back(r);
        } catch (const std::bad_alloc&) {
            ok = false;
            break;
        }
    }
    close_extrasfile(1);
    return ok;
}

}  // namespace

int matinout_import_extras()
{
    return import_kind<EXTRA_REC>(
        "EXTRAS.TXT", "Extras", "matinout_import_extras", matinout_imported().extras,
        [] {
            std::vector<EXTRA_REC> existing;
            read_default_extras(existing);
            return static_cast<int>(existing.size());
        },
        30,
        [](std::FILE*, Fields& in, EXTRA_REC& r, const std::string& first) {
            r.description = first;
            r.quantity = 0.0;
            r.unit = in.text(20);
            r.cost = in.real();
            r.markup = in.real();
            r.order_info = in.text(20);
        });
}

// ---- renumbering ----

std::array<bool, MATINOUT_MAX_RECORDS>& matinout_used_ids()
{
    static std::array<bool, MATINOUT_MAX_RECORDS> used{};
    return used;
}

namespace {

template <class List, class Load, class Free>
void flag_existing(List& list, Load load, Free release)
{
    matinout_with_list(list, load, release, [](const auto& rec) {
        if (rec.id >= 0 && rec.id < MATINOUT_MAX_RECORDS)
            matinout_used_ids()[static_cast<std::size_t>(rec.id)] = true;
    });
}

// Gives every imported record whose id an existing record holds a free id,
// calling follow(old, new) for each change.
template <class Rec>
void renumber(int kind, std::vector<Rec>& imported, const std::function<void(int, int)>& follow)
{
    matinout_mark_ids(kind);
    if (matinout_overwrite())
        return;
    auto& used = matinout_used_ids();
    std::array<bool, MATINOUT_MAX_RECORDS> reserved{};
    for (const Rec& r : imported)
        if (r.id >= 0 && r.id < MATINOUT_MAX_RECORDS && !used[static_cast<std::size_t>(r.id)])
            reserved[static_cast<std::size_t>(r.id)] = true;
    int lowest = 0;  // no id below it is free
    for (Rec& r : imported) {
        if (r.id < 0 || r.id >= MATINOUT_MAX_RECORDS || !used[static_cast<std::size_t>(r.id)])
            continue;
        while (lowest < MATINOUT_MAX_RECORDS &&
               (used[static_cast<std::size_t>(lowest)] || reserved[static_cast<std::size_t>(lowest)]))
            ++lowest;
        const int old_id = r.id;
        r.id = static_cast<std::int16_t>(lowest);
        if (lowest < MATINOUT_MAX_RECORDS)
            used[static_cast<std::size_t>(lowest)] = true;
        follow(old_id, r.id);
    }
}

template <class Rec>
void follow_accessories(std::vector<Rec>& records, int old_id, int new_id)
{
    for (Rec& r : records)
        for (int k = 0; k < r.accessory_count; ++k)
            if (r.accessory_ids[static_cast<std::size_t>(k)] == old_id)
                r.accessory_ids[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(new_id);
}

template <class Rec>
void follow_packed_supplier(std::vector<Rec>& records, int old_id, int new_id)
{
    for (Rec& r : records)
        if (unpack_supplier_color(r.supplier_color, SC_SUPPLIER) == old_id)
            pack_supplier_color(&r.supplier_color, SC_SUPPLIER, new_id);
}

template <class Rec>
void follow_supplier(std::vector<Rec>& records, int old_id, int new_id)
{
    for (Rec& r : records)
        if (r.supplier == old_id)
            r.supplier = static_cast<std::int16_t>(new_id);
}

void no_references(int, int) {}

}  // namespace

void matinout_mark_ids(int kind)
{
    matinout_used_ids().fill(false);
    if (matinout_overwrite())
        return;
    switch (kind) {
    case MK_METALPANELS: flag_existing(metpan_list(), load_metpan_list, free_metpan_list); break;
    case MK_TILESHINGLES: flag_existing(tileshingle_list(), load_tileshingle_list, free_tileshingle_list); break;
    case MK_DETAILS: flag_existing(detail_list(), load_detail_list, free_detail_list); break;
    case MK_ITEMS: flag_existing(item_list(), load_item_list, free_item_list); break;
    case MK_SUPPLIERS: flag_existing(supplier_list(), load_supplier_list, free_supplier_list); break;
    case MK_DETAILTYPES: flag_existing(detailtype_list(), load_detailtype_list, free_detailtype_list); break;
    case MK_FLATSHEETS: flag_existing(flatsheets_list(), load_flatsheets_list, free_flatsheets_list); break;
    default: break;
    }
}

void matinout_renumber_metalpanels() { renumber(MK_METALPANELS, matinout_imported().metalpanels, no_references); }
void matinout_renumber_tileshingle() { renumber(MK_TILESHINGLES, matinout_imported().tileshingles, no_references); }
void matinout_renumber_details() { renumber(MK_DETAILS, matinout_imported().details, no_references); }
void matinout_renumber_flatsheets() { renumber(MK_FLATSHEETS, matinout_imported().flatsheets, no_references); }

void matinout_renumber_items()
{
    auto& in = matinout_imported();
    renumber(MK_ITEMS, in.items, [&](int old_id, int new_id) {
        follow_accessories(in.metalpanels, old_id, new_id);
        follow_accessories(in.tileshingles, old_id, new_id);
        follow_accessories(in.details, old_id, new_id);
    });
}

void matinout_renumber_suppliers()
{
    auto& in = matinout_imported();
    renumber(MK_SUPPLIERS, in.suppliers, [&](int old_id, int new_id) {
        follow_packed_supplier(in.metalpanels, old_id, new_id);
        follow_packed_supplier(in.tileshingles, old_id, new_id);
        follow_supplier(in.details, old_id, new_id);
        follow_supplier(in.items, old_id, new_id);
        follow_supplier(in.flatsheets, old_id, new_id);
    });
}

void matinout_renumber_detailtypes()
{
    auto& in = matinout_imported();
    renumber(MK_DETAILTYPES, in.detailtypes, [&](int old_id, int new_id) {
        for (DETAIL_REC& r : in.details)
            if (r.detail_type == old_id)
                r.detail_type = static_cast<std::int16_t>(new_id);
    });
}

// ---- storing ----

namespace {

// Puts the imported records in place of the kind's list (overwriting) or
// after it (appending), writes the list's file and frees the list. When
// appending onto a list that could not be loaded, nothing is written: the
// file would lose its records.
template <class Rec, class Load, class Write, class Free>
bool store_kind(MaterialList<Rec>& list, std::vector<Rec>& imported, Load load, Write write, Free release)
{
    if (matinout_overwrite()) {
        list.records = std::move(imported);
        list.loaded = true;
        list.unreadable = false;
    } else {
        if (!list.loaded)
            load();
        if (!list.loaded) {
            imported.clear();
            release();
            return false;
        }
        list.records.insert(list.records.end(), std::make_move_iterator(imported.begin()),
                            std::make_move_iterator(imported.end()));
    }
    imported.clear();
    imported.shrink_to_fit();
    const bool written = write();
    release();
    return written;
}

bool store_extras(std::vector<EXTRA_REC>& imported)
{
    std::vector<EXTRA_REC> all;
    if (!matinout_overwrite() && !read_default_extras(all))
        show_message("ERROR(matinout_saveinfo): Could not allocate memory.");
    all.insert(all.end(), std::make_move_iterator(imported.begin()), std::make_move_iterator(imported.end()));
    imported.clear();
    imported.shrink_to_fit();
    if (!open_extrasfile(1, 1))
        return false;
    bool written = put_extras_version(1) == 1;
    for (std::size_t i = 0; written && i < all.size(); ++i)
        written = put_extrarec(static_cast<int>(i), all[i], 1) == 1;
    return close_extrasfile(1) == 1 && written;
}

}  // namespace

int matinout_saveinfo()
{
    auto& in = matinout_imported();
    bool all = true;
    all &= store_kind(metpan_list(), in.metalpanels, load_metpan_list, write_metpanlist, free_metpan_list);
    all &= store_kind(tileshingle_list(), in.tileshingles, load_tileshingle_list, write_tileshingle_list,
                      free_tileshingle_list);
    all &= store_kind(detail_list(), in.details, load_detail_list, write_detaillist, free_detail_list);
    all &= store_kind(item_list(), in.items, load_item_list, write_itemlist, free_item_list);
    all &= store_kind(supplier_list(), in.suppliers, load_supplier_list, write_supplierlist, free_supplier_list);
    all &= store_kind(detailtype_list(), in.detailtypes, load_detailtype_list, write_detailtype_list,
                      free_detailtype_list);
    all &= store_kind(flatsheets_list(), in.flatsheets, load_flatsheets_list, write_flatsheets_list,
                      free_flatsheets_list);
    all &= store_extras(in.extras);
    return all ? 1 : 0;
}

namespace {

template <class Rec>
void free_list(std::vector<Rec>& records)
{
    records.clear();
    records.shrink_to_fit();
}

}  // namespace

void matinout_free_imported_metalpanels() { free_list(matinout_imported().metalpanels); }
void matinout_free_imported_tileshingle() { free_list(matinout_imported().tileshingles); }
void matinout_free_imported_details() { free_list(matinout_imported().details); }
void matinout_free_imported_items() { free_list(matinout_imported().items); }
void matinout_free_imported_suppliers() { free_list(matinout_imported().suppliers); }
void matinout_free_imported_detailtypes() { free_list(matinout_imported().detailtypes); }
void matinout_free_imported_flatsheets() { free_list(matinout_imported().flatsheets); }
void matinout_free_imported_extras() { free_list(matinout_imported().extras); }

int matinout_import_all()
{
    for (int (*reader)() : {matinout_import_metalpanels, matinout_import_tileshingle, matinout_import_details,
                            matinout_import_items, matinout_import_suppliers, matinout_import_detailtypes,
                            matinout_import_flatsheets, matinout_import_extras})
        reader();
    for (void (*renumber_kind)() : {matinout_renumber_metalpanels, matinout_renumber_tileshingle,
                                    matinout_renumber_details, matinout_renumber_items, matinout_renumber_suppliers,
                                    matinout_renumber_detailtypes, matinout_renumber_flatsheets})
        renumber_kind();
    return matinout_saveinfo();
}
