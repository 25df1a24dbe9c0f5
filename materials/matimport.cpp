#include "materials/matimport.h"

#include <algorithm>
#include <functional>
#include <new>

#include "materials/mateditor.h"
#include "materials/matexport.h"
#include "materials/matfile.h"
#include "materials/unittypes.h"
#include "model/message.h"
#include "model/numtext.h"
#include "model/recfile.h"
#include "model/units.h"
#include "platform/paths.h"

namespace {

// Room for a number field: anything longer is not a number we write.
constexpr int NUMBER_FIELD = 79;

// How a field ended.
enum class Ending {
    None,       // the stream was at its end before the field
    Separator,  // a comma, or the byte 0xFF that is an empty field
    Line,       // a line end
    Stream,     // the end of the stream right after the field
};

// Reads one field as matinout_read_field does; how it ended.
Ending read_field(std::FILE* stream, std::string& field, int n, int line)
{
    field.clear();
    int c = std::getc(stream);
    if (c == EOF)
        return Ending::None;
    if (c == 0xFF)
        return Ending::Separator;
    const auto room = static_cast<std::size_t>(std::max(n, 0));
    for (; c != EOF; c = std::getc(stream)) {
        if (c == '\n')
            return Ending::Line;
        if (c == ',' && !line)
            return Ending::Separator;
        if (c == '\r') {
            // A carriage return before a line feed belongs to the line end.
            const int next = std::getc(stream);
            if (next == '\n')
                return Ending::Line;
            if (next == EOF)
                return Ending::Stream;
            std::ungetc(next, stream);
        }
        if (field.size() < room)
            field += static_cast<char>(c);
    }
    return Ending::Stream;
}

// The fields of one exchange file, read line by line: each line of a
// record is begun with the number of fields its format gives it, and a
// line with fewer or more fields, or a file that ends inside a record,
// stops the reading (failed() then holds the message). Once failed, every
// field reads empty.
class Fields {
public:
    Fields(std::FILE* f, std::string path, const char* routine) : f_(f), path_(std::move(path)), routine_(routine) {}

    // Begins a line of count fields.
    void line(int count)
    {
        left_ = count;
        line_start_ = true;
    }
    // The first field of a record, which begins a line of count fields;
    // false at the end of the file (or after a failure).
    bool first(int count, int n, std::string& field)
    {
        record_line_ = line_ + 1;
        line(count);
        field.clear();
        if (failed())
            return false;
        const Ending e = read_field(f_, field, n, 0);
        return e != Ending::None && took(e);
    }
    std::string text(int n, bool rest_of_line = false)
    {
        std::string s;
        if (failed())
            return s;
        if (left_ <= 0) {
            fail_long(line_ + 1);
            return s;
        }
        took(read_field(f_, s, n, rest_of_line ? 1 : 0));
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
    // Skips a whole line of the record (a row the record has no room for).
    void skip_line()
    {
        if (failed())
            return;
        std::string dropped;
        const Ending e = read_field(f_, dropped, 0, 1);
        if (e == Ending::None)
            fail_end();
        else if (e == Ending::Line)
            ++line_;
    }

    bool failed() const { return !message_.empty(); }
    const std::string& message() const { return message_; }

private:
    // Counts a field read; false (after the failure) when it ended where
    // the line's format does not end a field.
    bool took(Ending e)
    {
        const bool at_start = line_start_;
        line_start_ = false;
        --left_;
        const int at = line_ + 1;
        if (e == Ending::Line)
            ++line_;
        if (e == Ending::None && at_start) {
            fail_end();
            return false;
        }
        // An empty last field at the very end of the file ends its line.
        if (left_ > 0 && e != Ending::Separator) {
            fail_short(at);
            return false;
        }
        if (left_ == 0 && e == Ending::Separator) {
            fail_long(at);
            return false;
        }
        return true;
    }
    void fail(const std::string& what)
    {
        message_ = "ERROR(" + std::string(routine_) + "): " + what + "; nothing was imported.";
    }
    void fail_short(int at) { fail("Line " + std::to_string(at) + " of " + path_ + " has too few fields"); }
    void fail_long(int at) { fail("Line " + std::to_string(at) + " of " + path_ + " has too many fields"); }
    void fail_end() { fail(path_ + " ends inside the record of line " + std::to_string(record_line_)); }

    std::FILE* f_;
    std::string path_;
    const char* routine_;
    int left_ = 0;             // fields still to come on the line
    bool line_start_ = false;  // no field of the line read yet
    int line_ = 0;             // lines read whole
    int record_line_ = 1;      // the line the record began at
    std::string message_;
};

// A count of rows read from a file: a negative one reads as none.
int row_count(int count) { return std::max(count, 0); }

// Reads the rows of a record that has room for `room` of them: the first
// `room` through keep (each a line of `fields` fields), the rest read and
// dropped so that the next record starts in step. Stops at a failure (the
// file ends before its rows, say). Returns the rows kept.
std::int16_t read_rows(Fields& in, int count, int room, int fields, const std::function<void(int)>& keep)
{
    count = row_count(count);
    for (int k = 0; k < count && !in.failed(); ++k) {
        if (k < room) {
            in.line(fields);
            keep(k);
        } else {
            in.skip_line();
        }
    }
    return static_cast<std::int16_t>(std::min(count, room));
}

std::string limit_message(const char* words) { return std::string("Maximum number of ") + words + " reached."; }

// Loads the kind's material list for an append and keeps it; false, after
// a message, when it could not be read (its loader reported why): the
// import then stops, for the ids it holds are not known.
template <class Rec, class Load>
bool load_existing(MaterialList<Rec>& list, Load load, const char* routine, const char* words)
{
    if (!list.loaded)
        load();
    if (list.loaded && !list.unreadable)
        return true;
    show_message((std::string("ERROR(") + routine + "): The existing " + words +
                  " could not be read; nothing was imported.")
                     .c_str());
    return false;
}

// One reader: opens the file, counts the records already there (when
// appending: existing() loads them, or says with a message that they could
// not be read), then reads records through read_record until the file ends
// or the kind holds MATINOUT_MAX_RECORDS. read_record gets the first field,
// already read from a line of first_fields fields. 0 after a failure
// (reported): nothing of the file is kept.
template <class Rec>
int import_kind(const char* file_name, const char* words, const char* routine, std::vector<Rec>& out,
                const std::function<int()>& existing, int first_n, int first_fields,
                const std::function<void(Fields&, Rec&, const std::string&)>& read_record)
{
    out.clear();
    const std::string path = resolve_ci(matinout_dir() + "/" + file_name);
    std::FILE* f = retry_fopen(path.c_str(), "rb");
    if (!f)
        return 1;
    int count = 0;
    if (!matinout_overwrite()) {
        count = existing();
        if (count < 0) {
            retry_fclose(f);
            return 0;
        }
    }
    if (count >= MATINOUT_MAX_RECORDS) {
        show_message(limit_message(words).c_str());
        retry_fclose(f);
        return 1;
    }
    Fields fields(f, path, routine);
    std::string first;
    while (fields.first(first_fields, first_n, first)) {
        try {
            out.emplace_back();
        } catch (const std::bad_alloc&) {
            show_message((std::string("ERROR(") + routine + "): Could not allocate memory.").c_str());
            break;
        }
        read_record(fields, out.back(), first);
        if (fields.failed())
            break;
        if (++count >= MATINOUT_MAX_RECORDS) {
            show_message(limit_message(words).c_str());
            break;
        }
    }
    const bool unread = std::ferror(f) != 0;
    retry_fclose(f);
    if (fields.failed() || unread) {
        out.clear();
        show_message(fields.failed() ? fields.message().c_str()
                                     : (std::string("ERROR(") + routine + "): " + path +
                                        " could not be read; nothing was imported.")
                                           .c_str());
        return 0;
    }
    return 1;
}

// The number of records of a kind's list loaded for an append, or -1 when
// it could not be loaded.
template <class Rec, class Load>
std::function<int()> existing_of(MaterialList<Rec>& list, Load load, const char* routine, const char* words)
{
    return [&list, load, routine, words] {
        return load_existing(list, load, routine, words) ? static_cast<int>(list.records.size()) : -1;
    };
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
    return read_field(stream, field, n, line) == Ending::None ? 0 : 1;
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
        existing_of(metpan_list(), load_metpan_list, "matinout_import_metalpanels", "Metal Panels"), NUMBER_FIELD, 7,
        [](Fields& in, METPAN_REC& r, const std::string& first) {
            r.id = id_of(first);
            r.description = in.text(30);
            r.unit = in.letter();
            const int supplier = in.integer();
            const int color = in.integer();
            r.supplier_color = packed(supplier, color);
            const int sizes = in.integer();
            const int accessories = in.integer();
            const int cost_type = unit_type_of_letter(r.unit);
            r.size_count = read_rows(in, sizes, METPAN_REC::MAX_SIZES, 13, [&](int k) {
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
            });
            r.accessory_count = read_rows(in, accessories, METPAN_REC::MAX_ACCESSORIES, 3, [&](int k) {
                const auto i = static_cast<std::size_t>(k);
                r.accessory_ids[i] = static_cast<std::int16_t>(in.integer());
                const double qty = in.real();
                r.accessory_unit[i] = in.letter();
                r.accessory_qty[i] = from_display_units(qty, unit_type_of_panel_accessory(r.accessory_unit[i]));
            });
        });
}

int matinout_import_tileshingle()
{
    return import_kind<TILESHINGLE_REC>(
        "SHINGLES.TXT", "Tiles/Shingles", "matinout_import_tileshingle", matinout_imported().tileshingles,
        existing_of(tileshingle_list(), load_tileshingle_list, "matinout_import_tileshingle", "Tiles/Shingles"),
        NUMBER_FIELD, 16, [](Fields& in, TILESHINGLE_REC& r, const std::string& first) {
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
            r.accessory_count = read_rows(in, in.integer(), TILESHINGLE_REC::MAX_ACCESSORIES, 3, [&](int k) {
                const auto i = static_cast<std::size_t>(k);
                r.accessory_ids[i] = static_cast<std::int16_t>(in.integer());
                const double qty = in.real();
                const std::int16_t code = tile_unit_code(in.letter());
                r.accessory_unit[i] = static_cast<std::uint8_t>(code);
                r.accessory_qty[i] = from_display_units(qty, unit_type_of_code(code));
            });
        });
}

int matinout_import_details()
{
    return import_kind<DETAIL_REC>(
        "DETAIL.TXT", "Details", "matinout_import_details", matinout_imported().details,
        existing_of(detail_list(), load_detail_list, "matinout_import_details", "Details"), NUMBER_FIELD, 14,
        [](Fields& in, DETAIL_REC& r, const std::string& first) {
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
            r.accessory_count = read_rows(in, in.integer(), DETAIL_REC::MAX_ACCESSORIES, 4, [&](int k) {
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
            });
        });
}

int matinout_import_items()
{
    return import_kind<ITEM_REC>(
        "ITEM.TXT", "Items", "matinout_import_items", matinout_imported().items,
        existing_of(item_list(), load_item_list, "matinout_import_items", "Items"), NUMBER_FIELD, 8,
        [](Fields& in, ITEM_REC& r, const std::string& first) {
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
        existing_of(supplier_list(), load_supplier_list, "matinout_import_suppliers", "Suppliers"), NUMBER_FIELD,
        2, [](Fields& in, SUPPLIER_REC& r, const std::string& first) {
            r.id = id_of(first);
            r.company = in.text(30, true);
            for (std::string* address : {&r.address1, &r.address2, &r.address3}) {
                in.line(1);
                *address = in.text(40, true);
            }
            in.line(2);
            r.phone = in.text(20);
            r.fax = in.text(20);
        });
}

int matinout_import_detailtypes()
{
    return import_kind<DETAILTYPE_REC>(
        "DTLTYPE.TXT", "Detail Types", "matinout_import_detailtypes", matinout_imported().detailtypes,
        existing_of(detailtype_list(), load_detailtype_list, "matinout_import_detailtypes", "Detail Types"),
        NUMBER_FIELD, 5, [](Fields& in, DETAILTYPE_REC& r, const std::string& first) {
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
        existing_of(flatsheets_list(), load_flatsheets_list, "matinout_import_flatsheets", "Flat Sheets"),
        NUMBER_FIELD, 8, [](Fields& in, FLATSHEETS_REC& r, const std::string& first) {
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

// The records of the default extras file an append joins the imported ones
// to, read by the extras reader.
std::vector<EXTRA_REC>& existing_extras()
{
    static std::vector<EXTRA_REC> extras;
    return extras;
}

// Whether existing_extras holds the default extras file: not read yet, read
// (a missing file has none), or there but unreadable.
enum class ExtrasRead { No, Yes, Unreadable };
ExtrasRead& existing_extras_read()
{
    static ExtrasRead read = ExtrasRead::No;
    return read;
}

// Reads the records of the default extras file, in order, into out; a
// missing file has none. False, after a message, when the file is there
// but could not be read whole (it is then never written over), or memory
// ran out.
bool read_default_extras(std::vector<EXTRA_REC>& out)
{
    out.clear();
    const std::string path = extras_path(1);
    const unsigned failures = file_read_failures();
    if (!open_extrasfile(1, 0)) {
        if (!matfile::file_exists(path))
            return true;
        show_message(("ERROR(matinout_import_extras): " + path + " could not be read; nothing was imported.").c_str());
        return false;
    }
    bool memory = true;
    EXTRA_REC r;
    for (int more = get_first_extrarec(r, 1); more; more = get_next_extrarec(r, 1)) {
        try {
            out.push_back(r);
        } catch (const std::bad_alloc&) {
            memory = false;
            break;
        }
    }
    close_extrasfile(1);
    if (!memory) {
        out.clear();
        show_message("ERROR(matinout_saveinfo): Could not allocate memory.");
        return false;
    }
    if (file_read_failures() != failures) {
        out.clear();
        show_message(("ERROR(matinout_import_extras): " + path + " could not be read; nothing was imported.").c_str());
        return false;
    }
    return true;
}

}  // namespace

namespace {

// Reads the default extras file into existing_extras; the number of its
// records, or -1 when it could not be read (reported).
int read_existing_extras()
{
    existing_extras_read() = read_default_extras(existing_extras()) ? ExtrasRead::Yes : ExtrasRead::Unreadable;
    return existing_extras_read() == ExtrasRead::Yes ? static_cast<int>(existing_extras().size()) : -1;
}

}  // namespace

int matinout_import_extras()
{
    existing_extras().clear();
    existing_extras_read() = ExtrasRead::No;
    return import_kind<EXTRA_REC>(
        "EXTRAS.TXT", "Extras", "matinout_import_extras", matinout_imported().extras, read_existing_extras,
        30, 5, [](Fields& in, EXTRA_REC& r, const std::string& first) {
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

// Flags the ids of the kind's material list, loading it when it is not in
// memory (the readers loaded it for an append and keep it until stored).
template <class List, class Load>
void flag_existing(List& list, Load load)
{
    if (!list.loaded)
        load();
    for (const auto& rec : list.records)
        if (rec.id >= 0 && rec.id < MATINOUT_MAX_RECORDS)
            matinout_used_ids()[static_cast<std::size_t>(rec.id)] = true;
}

// Gives every imported record whose id an existing record holds a free id,
// calling follow(old, new) for each change.
template <class Rec>
void renumber(int kind, std::vector<Rec>& imported, const std::function<void(int, int)>& follow)
{
    // Nothing imported, nothing to renumber (and no list to read).
    if (imported.empty())
        return;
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
    case MK_METALPANELS: flag_existing(metpan_list(), load_metpan_list); break;
    case MK_TILESHINGLES: flag_existing(tileshingle_list(), load_tileshingle_list); break;
    case MK_DETAILS: flag_existing(detail_list(), load_detail_list); break;
    case MK_ITEMS: flag_existing(item_list(), load_item_list); break;
    case MK_SUPPLIERS: flag_existing(supplier_list(), load_supplier_list); break;
    case MK_DETAILTYPES: flag_existing(detailtype_list(), load_detailtype_list); break;
    case MK_FLATSHEETS: flag_existing(flatsheets_list(), load_flatsheets_list); break;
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
// after it (appending; the list was loaded before the save), and writes
// the list's file.
template <class Rec, class Write>
bool store_kind(MaterialList<Rec>& list, std::vector<Rec>& imported, Write write)
{
    if (matinout_overwrite()) {
        list.records = std::move(imported);
        list.loaded = true;
        list.unreadable = false;
    } else {
        // A list that could not be loaded (its loader said why) is not
        // written over its file; with nothing to append that is no failure.
        if (!list.loaded || list.unreadable)
            return imported.empty();
        list.records.insert(list.records.end(), std::make_move_iterator(imported.begin()),
                            std::make_move_iterator(imported.end()));
    }
    imported.clear();
    imported.shrink_to_fit();
    return write();
}

bool store_extras(std::vector<EXTRA_REC>& imported)
{
    std::vector<EXTRA_REC>& all = existing_extras();
    if (matinout_overwrite())
        all.clear();
    else if (existing_extras_read() != ExtrasRead::Yes)
        return imported.empty();  // an unreadable file is never written over
    all.insert(all.end(), std::make_move_iterator(imported.begin()), std::make_move_iterator(imported.end()));
    imported.clear();
    imported.shrink_to_fit();
    if (!open_extrasfile(1, 1)) {
        show_message("ERROR(matinout_saveinfo): Could not open Extras file.");
        return false;
    }
    bool written = put_extras_version(1) == 1;
    for (std::size_t i = 0; written && i < all.size(); ++i)
        written = put_extrarec(static_cast<int>(i), all[i], 1) == 1;
    return close_extrasfile(1) == 1 && written;
}

void free_stored_lists()
{
    free_material_lists();
    existing_extras().clear();
    existing_extras().shrink_to_fit();
    existing_extras_read() = ExtrasRead::No;
}

// Appending: every list loaded before the save begins (a missing file is
// made with its defaults then, not inside the save); each file is
// rewritten with what it holds and what is appended.
void load_for_append()
{
    if (matinout_overwrite())
        return;
    for (void (*load)() : {load_metpan_list, load_detail_list, load_item_list, load_supplier_list})
        load();
    if (!tileshingle_list().loaded)
        load_tileshingle_list();
    if (!detailtype_list().loaded)
        load_detailtype_list();
    if (!flatsheets_list().loaded)
        load_flatsheets_list();
    // The extras file holds what it holds when nothing is appended to it;
    // only a missing one is made (empty).
    if (existing_extras_read() == ExtrasRead::No && !matfile::file_exists(extras_path(1))) {
        existing_extras().clear();
        existing_extras_read() = ExtrasRead::Yes;
    }
}

// The lists an import loaded and the imported records, all freed.
void free_import_lists()
{
    free_stored_lists();
    for (void (*release)() : {matinout_free_imported_metalpanels, matinout_free_imported_tileshingle,
                              matinout_free_imported_details, matinout_free_imported_items,
                              matinout_free_imported_suppliers, matinout_free_imported_detailtypes,
                              matinout_free_imported_flatsheets, matinout_free_imported_extras})
        release();
}

}  // namespace

int matinout_saveinfo()
{
    auto& in = matinout_imported();
    load_for_append();
    const bool saved = matfile::save_catalogues(
        "matinout_saveinfo",
        {[&] { return store_kind(metpan_list(), in.metalpanels, write_metpanlist); },
         [&] { return store_kind(tileshingle_list(), in.tileshingles, write_tileshingle_list); },
         [&] { return store_kind(detail_list(), in.details, write_detaillist); },
         [&] { return store_kind(item_list(), in.items, write_itemlist); },
         [&] { return store_kind(supplier_list(), in.suppliers, write_supplierlist); },
         [&] { return store_kind(detailtype_list(), in.detailtypes, write_detailtype_list); },
         [&] { return store_kind(flatsheets_list(), in.flatsheets, write_flatsheets_list); },
         [&] { return store_extras(in.extras); }});
    free_import_lists();
    return saved ? 1 : 0;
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
    // Every file is read before anything is written; a file that cannot be
    // read, or a database that cannot, stops the import with nothing written.
    for (int (*reader)() : {matinout_import_metalpanels, matinout_import_tileshingle, matinout_import_details,
                            matinout_import_items, matinout_import_suppliers, matinout_import_detailtypes,
                            matinout_import_flatsheets, matinout_import_extras}) {
        if (!reader()) {
            free_import_lists();
            return 0;
        }
    }
    for (void (*renumber_kind)() : {matinout_renumber_metalpanels, matinout_renumber_tileshingle,
                                    matinout_renumber_details, matinout_renumber_items, matinout_renumber_suppliers,
                                    matinout_renumber_detailtypes, matinout_renumber_flatsheets})
        renumber_kind();
    return matinout_saveinfo();
}
