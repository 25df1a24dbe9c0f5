/*
 * Moves tile and shingle records between the in-memory material list and the text cells of an
 * editor sheet. Filling turns records into rows through append_row; storing goes the other way
 * through read_row, which parses, converts and corrects each row. Add and Copy put a row on the
 * sheet and a record in the list together, while Delete takes out the record alone. Records that
 * do not fit on the sheet wait in one static vector from fill to store, so a store relies on the
 * fill before it.
 */
#include "materials/tilepage.h"

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "materials/mateditor.h"
#include "materials/matmsg.h"
#include "materials/metpan.h"
#include "materials/tileshingle.h"
#include "model/numtext.h"
#include "model/units.h"

namespace {

// The records past the 1000th of the list at the last fill: never shown,
// kept after the stored ones.
std::vector<TILESHINGLE_REC>& unshown()
{
    static std::vector<TILESHINGLE_REC> records;
    return records;
}

std::string num(double value) { return format_number(value, 6, 4); }

char first_upper(const std::string& text)
{
    // Empty text gives '\0', which matches none of the letters read_row tests for. The cast keeps
    // characters above 127 from reaching toupper as negative values, which would be undefined.
    return text.empty() ? '\0' : static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
}

// The quantity type of a price per unit code.
int cost_type(int code)
{
    // Codes 0 and 4, piece and bundle, have no length or area to convert and share the default
    // with unknown codes.
    switch (code) {
    case 1: return UT_PER_FOOT;
    case 2: return UT_PER_SQFT;
    case 3: return UT_PER_SQFT2;
    default: return UT_NUMBER2;
    }
}

// The bad fields of a store, in the order their messages come.
enum Bad { B_WIDTH, B_EXPOSURE, B_STEP, B_STEP_ACTION, B_REUSE_EXTRA, B_REUSE_WIDTH, B_PIECES, B_UNIT, B_COUNT };
// Indexed by Bad, so both lists must keep the same order.
constexpr const char* bad_names[B_COUNT] = {"Width",       "Exposure",    "Step",              "Step Action",
                                            "Reuse Extra", "Reuse Width", "Pieces Per Bundle", "Unit of Measure"};

// Every field with a column read from a row into rec and corrected; strict
// is the store (invalid step action and reuse letters are bad), not Copy.
void read_row(const SSDATA& sheet, int row, TILESHINGLE_REC& rec, bool strict, bool (&bad)[B_COUNT])
{
    // The id, index and accessory items are not touched here and keep what rec already holds.
    // Flags in bad are only set, not cleared, so the caller passes them in zeroed.
    auto text = [&](int col) { return trimmed_sscell(sheet, row, col); };
    // Cells hold display units and records hold inches, so the corrections below, such as a width
    // of 12, are inches whatever the user sees.
    auto length = [&](int col) { return from_display_units(parse_length(text(col)), UT_INCHES_M); };
    // A cell pointer may be null, and a std::string must not be built from null.
    rec.description = sheet.cell(row, TS_DESCRIPTION) ? sheet.cell(row, TS_DESCRIPTION) : "";
    rec.width = length(TS_WIDTH);
    if (rec.width <= 0) {
        rec.width = 12;
        bad[B_WIDTH] = true;
    }
    rec.exposure = length(TS_EXPOSURE);
    if (rec.exposure <= 0) {
        rec.exposure = 12;
        bad[B_EXPOSURE] = true;
    }
    // Needs the corrected width, since the limit is half of it: at width 36 a step of 18 passes
    // and 18.5 does not.
    rec.step = length(TS_STEP);
    if (rec.step < 0) {
        rec.step = 0;
        bad[B_STEP] = true;
    } else if (rec.step > rec.width / 2) {
        rec.step *= 0.5;
        bad[B_STEP] = true;
    }
    // Any text not starting with A, an empty cell included, becomes STAIR; strict decides only
    // whether that is also flagged.
    const char action = first_upper(text(TS_STEP_ACTION));
    rec.step_action = action == 'A' ? 0 : 1;
    if (strict && action != 'A' && action != 'S')
        bad[B_STEP_ACTION] = true;
    const char reuse = first_upper(text(TS_REUSE_EXTRA));
    rec.reuse_extra = reuse == 'Y' ? 1 : 0;
    if (strict && reuse != 'Y' && reuse != 'N')
        bad[B_REUSE_EXTRA] = true;
    rec.reuse_width = length(TS_REUSE_WIDTH);
    if (rec.reuse_width < 0) {
        rec.reuse_width = 0;
        bad[B_REUSE_WIDTH] = true;
    }
    // Clamped as an int before the narrowing cast, so 40000 becomes 32767 instead of wrapping.
    // Only values below 1 are flagged.
    const int pieces = c_atoi(text(TS_PIECES));
    rec.pieces_per_bundle = static_cast<std::int16_t>(pieces < 1 ? 1 : (pieces > 32767 ? 32767 : pieces));
    if (pieces < 1)
        bad[B_PIECES] = true;
    bool bad_unit = false;
    rec.cost_unit = static_cast<std::int16_t>(tile_unit_code(text(TS_UNIT), bad_unit));
    if (bad_unit)
        bad[B_UNIT] = true;
    // Must follow the unit, because the unit code selects the conversion of the price. A negative
    // cost or markup becomes 0 without a flag.
    rec.cost = from_display_units(parse_length(text(TS_COST)), cost_type(rec.cost_unit));
    if (rec.cost < 0)
        rec.cost = 0;
    rec.markup = parse_length(text(TS_MARKUP));
    if (rec.markup < 0)
        rec.markup = 0;
    // Packed in a fresh word, so nothing of the record's former supplier or colour carries over.
    std::uint16_t field = 0xFFFF;
    pack_supplier_color(&field, SC_SUPPLIER, c_atoi(text(TS_SUPPLIER)));
    pack_supplier_color(&field, SC_COLOR, c_atoi(text(TS_COLOR)));
    rec.supplier_color = field;
    rec.order_info = sheet.cell(row, TS_ORDER_INFO) ? sheet.cell(row, TS_ORDER_INFO) : "";
}

int append_row(SSDATA& sheet, const TILESHINGLE_REC& r)
{
    // The cells follow the TS_ column order. The words written here must start with the letters
    // read_row expects: A or S for the step action, Y or N for reuse.
    const auto in = [](double v) { return num(to_display_units(v, UT_INCHES_M)); };
    return append_ssline(sheet, {std::to_string(r.id), r.description, in(r.width), in(r.exposure), in(r.step),
                                 r.step_action == 0 ? "ALT" : "STAIR", r.reuse_extra == 1 ? "YES" : "NO",
                                 in(r.reuse_width), std::to_string(r.pieces_per_bundle), tile_unit_text(r.cost_unit),
                                 num(to_display_units(r.cost, cost_type(r.cost_unit))), num(r.markup),
                                 std::to_string(unpack_supplier_color(r.supplier_color, SC_SUPPLIER)),
                                 std::to_string(unpack_supplier_color(r.supplier_color, SC_COLOR)), r.order_info});
}

}  // namespace

int tile_unit_code(const std::string& text, bool& bad)
{
    // Reading past the end yields '\0', so short texts need no length checks.
    auto at = [&](std::size_t i) {
        return i < text.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(text[i]))) : '\0';
    };
    bad = false;
    switch (at(0)) {
    case 'B': return 4;
    case 'L': return 1;
    case 'P': return 0;
    // The third letter tells the two apart: "SQUARE" has U and gives 3, "SQR FT" has R and gives
    // 2, and a bare "S" also gives 2.
    case 'S': return at(2) == 'U' ? 3 : 2;
    case 'Q':
        if (text.size() == 1)
            return 3;
        break;
    default: break;
    }
    bad = true;
    return 0;
}

const char* tile_unit_text(int code)
{
    // Each text, metric or not, must read back to its own code in tile_unit_code: "LN M" and "LN
    // FT" both give 1. Unknown codes show as PIECE and so are stored as 0.
    const bool m = is_metric() != 0;
    switch (code) {
    case 1: return m ? "LN M" : "LN FT";
    case 2: return m ? "SQR M" : "SQR FT";
    case 3: return "SQUARE";
    case 4: return "BUNDLE";
    default: return "PIECE";
    }
}

void init_tileshingledata(SSDATA& sheet)
{
    // The label and the lengths append_row writes both follow the current unit setting; the store
    // converts back by the setting in force then, so it must not change in between.
    const char* in = get_unit_label(UT_INCHES_M);
    sheet.columns = TS_COLUMNS;
    sheet.fit_columns = 0;
    sheet.row_marker = 1;
    set_sscolumn(sheet.col(TS_ID), "#", 3, 3, 1, 0, SSCELL_TEXT, "");
    set_sscolumn(sheet.col(TS_DESCRIPTION), "Description", 30, 30, 0, 0, SSCELL_TEXT, "");
    set_sscolumn(sheet.col(TS_WIDTH), "Width", 6, 6, 0, 0, SSCELL_TEXT, in);
    set_sscolumn(sheet.col(TS_EXPOSURE), "Exposure", 6, 6, 0, 0, SSCELL_TEXT, in);
    set_sscolumn(sheet.col(TS_STEP), "Step", 6, 6, 0, 0, SSCELL_TEXT, in);
    set_sscolumn(sheet.col(TS_STEP_ACTION), "Step Action", 7, 7, 0, 1, SSCELL_STEP_ACTION, "");
    set_sscolumn(sheet.col(TS_REUSE_EXTRA), "Reuse Extra", 3, 8, 0, 1, SSCELL_REUSE_EXTRA, "");
    set_sscolumn(sheet.col(TS_REUSE_WIDTH), "Reuse Width", 6, 8, 0, 0, SSCELL_TEXT, in);
    set_sscolumn(sheet.col(TS_PIECES), "Pieces/Bdl", 6, 6, 0, 0, SSCELL_TEXT, "");
    set_sscolumn(sheet.col(TS_UNIT), "UM", 6, 6, 0, 1, SSCELL_UNIT_BUNDLE, "");
    set_sscolumn(sheet.col(TS_COST), "Cost", 6, 6, 0, 0, SSCELL_TEXT, "");
    set_sscolumn(sheet.col(TS_MARKUP), "Markup", 6, 6, 0, 0, SSCELL_TEXT, "");
    set_sscolumn(sheet.col(TS_SUPPLIER), "Supplier", 3, 8, 0, 0, SSCELL_SUPPLIER, "");
    set_sscolumn(sheet.col(TS_COLOR), "Color", 2, 6, 0, 0, SSCELL_COLOR_DEFAULT, "");
    set_sscolumn(sheet.col(TS_ORDER_INFO), "Order Info", 20, 20, 0, 0, SSCELL_TEXT, "");
    fill_material_rows(sheet, tileshingle_list().records, unshown(), append_row);
}

void store_tileshingledata(SSDATA& sheet)
{
    auto& list = tileshingle_list();
    bool bad[B_COUNT] = {};
    // One bad array serves all rows, so a field wrong in several rows still gives a single
    // message.
    store_material_rows(sheet, TS_ID, list.records, unshown(),
                        [&](int row, TILESHINGLE_REC& rec) { read_row(sheet, row, rec, true, bad); });
    // Keeps load_tiles_unless_loaded from reading the file over the rows just stored.
    list.loaded = true;
    for (int b = 0; b < B_COUNT; ++b)
        if (bad[b])
            show_stringmsg(MSG_BAD_RESET, bad_names[b]);
}

int add_tileshingleline(SSDATA& sheet, int id)
{
    const bool m = is_metric() != 0;
    TILESHINGLE_REC rec;
    rec.id = static_cast<std::int16_t>(id);
    // These are display-unit texts, hence the separate metric values. The row goes in first, so a
    // failed append leaves the list unchanged.
    if (!append_ssline(sheet, {std::to_string(id), "", m ? "1" : "36", m ? "0.5" : "12", m ? "0.5" : "18", "STAIR",
                               "NO", "0", "1", "PIECE", "1", "0", "-1", "-1", ""}))
        return 0;
    // Carries just the id and the constructor's defaults; the next store takes the visible fields
    // from the row.
    tileshingle_list().records.push_back(std::move(rec));
    return 1;
}

int copy_tileshingleline(SSDATA& sheet, int id)
{
    const int row = sheet.current_row;
    if (row < 0 || row >= sheet.rows)
        return 0;
    // The source record supplies what the sheet does not show. If no record has this id, the copy
    // starts from defaults with no accessory items.
    const int from = c_atoi(trimmed_sscell(sheet, row, TS_ID));
    TILESHINGLE_REC rec;
    rec.accessory_count = 0;
    for (const TILESHINGLE_REC& r : tileshingle_list().records)
        if (r.id == from) {
            rec = r;  // the accessory items
            break;
        }
    // Set after the assignment above, which also brought in the source's id.
    rec.id = static_cast<std::int16_t>(id);
    bool bad[B_COUNT] = {};
    // Reads the visible fields from the row, so edits not yet stored are copied too. The flags are
    // dropped: corrections made here raise no message.
    read_row(sheet, row, rec, false, bad);
    if (!append_row(sheet, rec))
        return 0;
    tileshingle_list().records.push_back(std::move(rec));
    return 1;
}

void delete_tileshingleline(SSDATA& sheet)
{
    const int row = sheet.current_row;
    if (row < 0 || row >= sheet.rows)
        return;
    // The id comes from the current row, so this must run while that row is still on the sheet.
    // The row itself is not removed here.
    const int id = c_atoi(trimmed_sscell(sheet, row, TS_ID));
    std::erase_if(tileshingle_list().records, [id](const TILESHINGLE_REC& r) { return r.id == id; });
}

namespace {
void load_tiles_unless_loaded()
{
    if (!tileshingle_list().loaded)
        load_tileshingle_list();
}
}  // namespace

// The entries are positional and must match the member order of MATERIAL_PAGE_OPS.
const MATERIAL_PAGE_OPS tileshingle_page_ops{load_tiles_unless_loaded, init_tileshingledata, store_tileshingledata,
                                             add_tileshingleline,      copy_tileshingleline, delete_tileshingleline,
                                             "Tiles/Shingles",         "Tiles/Shingles"};
