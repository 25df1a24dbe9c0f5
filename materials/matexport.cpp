/*
 * Exports the materials database as comma-separated text files in the exchange folder, one
 * function per file. Each export hands write_exchange_file a function that fills an ExchangeFile
 * with lines; the text is gathered in memory and written in one go. Most exports visit their
 * records through matinout_with_list, given the list with its load and free functions, while the
 * extras are read straight from their file. The folder held by matinout_dir must be set
 * beforehand, and matinout_check_dir tests that it exists.
 */
#include "materials/matexport.h"

#include <cstdio>
#include <functional>

#include "materials/details.h"
#include "materials/extras.h"
#include "materials/items.h"
#include "materials/matmsg.h"
#include "materials/metpan.h"
#include "materials/tileshingle.h"
#include "materials/unittypes.h"
#include "model/dirs.h"
#include "model/numtext.h"
#include "model/recfile.h"
#include "model/savefile.h"
#include "model/units.h"
#include "platform/paths.h"

namespace {

// The text of one exchange file being made: its lines end in CR LF.
class ExchangeFile {
public:
    void line(const std::string& text)
    {
        text_ += text;
        text_ += "\r\n";
    }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// A text with every comma written as a colon.
std::string field(std::string text)
{
    // The comma separates fields and nothing is quoted, so a comma inside a text would shift every
    // field after it. The change is one way: the exported text does not show which colons were
    // commas.
    for (char& c : text)
        if (c == ',')
            c = ':';
    return text;
}

// "%f" of a value in the display units of a unit type, in the C locale.
std::string real(double value, int unit_type) { return c_fixed(to_display_units(value, unit_type), 6); }
// For values that have no unit to convert, such as markups, and for costs kept per item or per
// sheet.
std::string real(double value) { return c_fixed(value, 6); }
std::string num(int value) { return std::to_string(value); }
std::string letter(char c) { return std::string(1, c); }

// The fields joined with commas.
std::string join(std::initializer_list<std::string> fields)
{
    std::string out;
    // A flag is used rather than a test for empty output, so that an empty first field still gets
    // its comma: an empty text and 5 give ",5", and the columns keep their places.
    bool first = true;
    for (const std::string& f : fields) {
        if (!first)
            out += ',';
        out += f;
        first = false;
    }
    return out;
}

// Opens the file in the exchange folder, runs write on it and closes it;
// message 504 with the name and 0 when it cannot be created.
int write_exchange_file(const char* name, const std::function<void(ExchangeFile&)>& write)
{
    const std::string path = resolve_ci(matinout_dir() + "/" + name);
    // Opened before write runs, so no list is loaded for a file that cannot be created. Binary
    // mode keeps the CR LF pairs as they were built.
    std::FILE* f = open_saved_stream(path, "wb");
    if (!f) {
        show_stringmsg(MSG_OPEN_FILE, name);
        return 0;
    }
    // The whole text in one write: the stream writes through at once.
    ExchangeFile out;
    write(out);
    if (!out.text().empty())
        std::fputs(out.text().c_str(), f);
    // The result of the close decides whether the export succeeded, so 1 is returned only after
    // it.
    if (close_saved_stream(f) == 0)
        return 1;
    const std::string text = "ERROR(write_exchange_file): Could not write " + path + "; the file is left as it was.";
    show_message(text.c_str());
    return 0;
}

char tile_unit_letter(int code)
{
    // Code 0 has no case of its own: it gets 'P', as does any code outside 1 to 4.
    switch (code) {
    case 1: return 'L';
    case 2: return 'S';
    case 3: return 'Q';
    case 4: return 'B';
    default: return 'P';
    }
}

}  // namespace

// Callers set the folder through the returned reference. A slash and the file name are appended to
// it, so it needs no slash at its end.
std::string& matinout_dir()
{
    static std::string dir;
    return dir;
}

int matinout_check_dir(int export_)
{
    // The test is the same in both directions; export_ only picks the wording of the message.
    if (dir_exists(matinout_dir()))
        return 1;
    show_stringmsg(606, export_ ? "Export Materials Database Directory" : "Import Materials Database Directory");
    return 0;
}

int matinout_export_metalpanels()
{
    return write_exchange_file("METPAN.TXT", [](ExchangeFile& out) {
        // A panel takes one heading line, then size_count size lines, then accessory_count
        // accessory lines. The heading ends with the two counts because nothing else marks where a
        // panel's lines stop.
        matinout_with_list(metpan_list(), load_metpan_list, free_metpan_list, [&](const METPAN_REC& r) {
            out.line(join({num(r.id), field(r.description), letter(r.unit),
                           num(unpack_supplier_color(r.supplier_color, SC_SUPPLIER)),
                           num(unpack_supplier_color(r.supplier_color, SC_COLOR)), num(r.size_count),
                           num(r.accessory_count)}));
            // The unit letter belongs to the panel, so one conversion type serves the costs of all
            // its sizes.
            const int cost_type = unit_type_of_letter(r.unit);
            for (int k = 0; k < r.size_count; ++k) {
                const PANEL_SIZE& s = r.sizes[static_cast<std::size_t>(k)];
                // The sign of tile_interval is a switch and goes out as its own column: 16 is
                // written as the converted 16 with Y, -16 as the same number with N, and 0 as zero
                // with N. min_length is likewise written without its sign.
                out.line(join({real(s.width, UT_FEET), real(s.eff_width, UT_FEET), real(s.length, UT_FEET),
                               real(s.min_length < 0 ? -s.min_length : s.min_length, UT_FEET),
                               letter(s.min_action), real(s.horz_step, UT_FEET), letter(s.step_action),
                               real(s.tile_interval < 0 ? -s.tile_interval : s.tile_interval, UT_INCHES_M),
                               s.tile_interval > 0 ? "Y" : "N", real(s.start_offset, UT_INCHES_M),
                               real(s.cost, cost_type), real(s.markup), field(s.order_info)}));
            }
            for (int k = 0; k < r.accessory_count; ++k) {
                const auto i = static_cast<std::size_t>(k);
                out.line(join({num(r.accessory_ids[i]),
                               real(r.accessory_qty[i], unit_type_of_panel_accessory(r.accessory_unit[i])),
                               letter(r.accessory_unit[i])}));
            }
        });
    });
}

int matinout_export_tileshingle()
{
    return write_exchange_file("SHINGLES.TXT", [](ExchangeFile& out) {
        matinout_with_list(tileshingle_list(), [] { load_tileshingle_list(); }, free_tileshingle_list,
                  [&](const TILESHINGLE_REC& r) {
                      // The same cost_unit code gives both the letter and the conversion of the
                      // cost, so the two columns agree. The flags differ in their tests: any
                      // non-zero step_action is S, but only a reuse_extra of exactly 1 is Y.
                      out.line(join({num(r.id), field(r.description), real(r.width, UT_INCHES_M),
                                     real(r.exposure, UT_INCHES_M), real(r.step, UT_INCHES_M),
                                     r.step_action ? "S" : "A", r.reuse_extra == 1 ? "Y" : "N",
                                     real(r.reuse_width, UT_INCHES_M), num(r.pieces_per_bundle),
                                     letter(tile_unit_letter(r.cost_unit)), real(r.cost, unit_type_of_code(r.cost_unit)),
                                     real(r.markup), num(unpack_supplier_color(r.supplier_color, SC_SUPPLIER)),
                                     num(unpack_supplier_color(r.supplier_color, SC_COLOR)), field(r.order_info),
                                     num(r.accessory_count)}));
                      for (int k = 0; k < r.accessory_count; ++k) {
                          const auto i = static_cast<std::size_t>(k);
                          // Each accessory has its own unit code, which may differ from the tile's
                          // cost unit, so its quantity is converted by that code.
                          out.line(join({num(r.accessory_ids[i]),
                                         real(r.accessory_qty[i], unit_type_of_code(r.accessory_unit[i])),
                                         letter(tile_unit_letter(r.accessory_unit[i]))}));
                      }
                  });
    });
}

int matinout_export_details()
{
    return write_exchange_file("DETAIL.TXT", [](ExchangeFile& out) {
        matinout_with_list(detail_list(), load_detail_list, free_detail_list, [&](const DETAIL_REC& r) {
            // cost_unit and reuse_extra are already letters here and go out as they are, unlike
            // the codes of tiles. The supplier is a plain number, not packed with a colour.
            out.line(join({num(r.id), field(r.description), num(r.detail_type), real(r.length, UT_FEET),
                           real(r.width, UT_FEET), real(r.overlap, UT_FEET), letter(r.reuse_extra),
                           real(r.reuse_length, UT_FEET), letter(r.cost_unit), num(r.supplier),
                           real(r.cost, unit_type_of_letter(r.cost_unit)), real(r.markup), field(r.order_info),
                           num(r.accessory_count)}));
            static constexpr char kind_letters[] = {'P', 'L', 'S', 'Q'};
            for (int k = 0; k < r.accessory_count; ++k) {
                const auto i = static_cast<std::size_t>(k);
                int kind = 0, angle = 0;
                // One accessory_unit value carries both the kind and the angle flag; they are
                // taken apart here and written as two columns.
                get_detailitem_unit(r.accessory_unit[i], kind);
                get_detailitem_angleflag(r.accessory_unit[i], angle);
                // Anything outside 0 to 3 becomes 0, written as 'P'. This must come before the
                // line is built, since kind indexes the four letters and selects the conversion.
                kind = kind >= 0 && kind <= 3 ? kind : 0;
                out.line(join({num(r.accessory_ids[i]), real(r.accessory_qty[i], unit_type_of_code(kind)),
                               letter(kind_letters[kind]), angle ? "Y" : "N"}));
            }
        });
    });
}

int matinout_export_items()
{
    return write_exchange_file("ITEM.TXT", [](ExchangeFile& out) {
        matinout_with_list(item_list(), load_item_list, free_item_list, [&](const ITEM_REC& r) {
            // The cost is per report unit, a free text, so it is written without conversion.
            out.line(join({num(r.id), field(r.description), field(r.report_units), letter(r.type), num(r.supplier),
                           real(r.unit_cost), real(r.markup), field(r.order_info)}));
        });
    });
}

int matinout_export_suppliers()
{
    return write_exchange_file("SUPPLIER.TXT", [](ExchangeFile& out) {
        matinout_with_list(supplier_list(), load_supplier_list, free_supplier_list, [&](const SUPPLIER_REC& r) {
            // A supplier takes five lines, and an empty address still writes its line so that the
            // count stays fixed. The company ends its line and each address has one to itself, so
            // their commas can stay.
            out.line(num(r.id) + "," + r.company);
            out.line(r.address1);
            out.line(r.address2);
            out.line(r.address3);
            // The phone and fax share their line: a comma in either is
            // written as a colon, as in every text of the other files.
            out.line(field(r.phone) + "," + field(r.fax));
        });
    });
}

int matinout_export_detailtypes()
{
    return write_exchange_file("DTLTYPE.TXT", [](ExchangeFile& out) {
        matinout_with_list(detailtype_list(), [] { load_detailtype_list(); }, free_detailtype_list,
                  [&](const DETAILTYPE_REC& r) {
                      out.line(join({num(r.id), field(r.description), detailkind_letter(r.kind),
                                     field(r.abbreviation), num(r.color)}));
                  });
    });
}

int matinout_export_flatsheets()
{
    return write_exchange_file("FLATSHTS.TXT", [](ExchangeFile& out) {
        // The lambda drops the loader's int result, giving it the same form as load_item_list,
        // which returns nothing.
        matinout_with_list(flatsheets_list(), [] { load_flatsheets_list(); }, free_flatsheets_list,
                  [&](const FLATSHEETS_REC& r) {
                      // Width and length follow the display units, but the cost is per sheet and
                      // is not converted.
                      out.line(join({num(r.id), field(r.description), real(r.width, UT_INCHES_M),
                                     real(r.length, UT_INCHES_M), real(r.cost), real(r.markup), num(r.supplier),
                                     field(r.order_info)}));
                  });
    });
}

int matinout_export_extras()
{
    return write_exchange_file("EXTRAS.TXT", [](ExchangeFile& out) {
        if (!open_extrasfile(1, 0))
            return;
        EXTRA_REC r;
        // These records are written without an id or a supplier, and with the cost unconverted,
        // since the unit is a text of its own.
        for (int more = get_first_extrarec(r, 1); more; more = get_next_extrarec(r, 1))
            out.line(join({field(r.description), field(r.unit), real(r.cost), real(r.markup), field(r.order_info)}));
        close_extrasfile(1);
    });
}

int matinout_export_all()
{
    int all = 1;
    for (int (*writer)() : {matinout_export_metalpanels, matinout_export_tileshingle, matinout_export_details,
                            matinout_export_items, matinout_export_suppliers, matinout_export_detailtypes,
                            matinout_export_flatsheets, matinout_export_extras})
        all &= writer();
    return all;
}
