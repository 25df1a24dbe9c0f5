/*
 * Moves detail records between the shared detail list and the editing sheet. Filling sets up the
 * columns and turns records into rows of display text with append_row; storing parses the rows
 * with read_row, which corrects bad values and flags some of them for a message. Records hold
 * lengths in feet, while the sheet shows the user's units. Adding, copying and deleting a line
 * change the list at once, without waiting for a store. The functions are reached through the
 * table at the end.
 */
#include "materials/detailpage.h"

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "materials/details.h"
#include "materials/mateditor.h"
#include "materials/matmsg.h"
#include "materials/metpanpage.h"
#include "model/numtext.h"
#include "model/units.h"

namespace {

// The records past the 1000th of the list at the last fill: never shown,
// kept after the stored ones.
std::vector<DETAIL_REC>& unshown()
{
    static std::vector<DETAIL_REC> records;
    return records;
}

std::string num(double value) { return format_number(value, 6, 4); }

// The quantity type of a price per unit letter.
int cost_type(char letter)
{
    switch (letter) {
    case 'P': return UT_NUMBER2;
    case 'Q': return UT_PER_SQFT2;
    case 'S': return UT_PER_SQFT;
    default: return UT_PER_FOOT;
    }
}

// The bad fields of a store, in the order their messages come.
enum Bad { B_LENGTH, B_OVERLAP, B_UNIT, B_REUSE_EXTRA, B_COUNT };
// Indexed by Bad, so names and enumerators must keep the same order.
constexpr const char* bad_names[B_COUNT] = {"Length", "Overlap", "Unit of Measure", "Reuse Extra"};

// Every field with a column read from a row into rec and corrected.
void read_row(const SSDATA& sheet, int row, DETAIL_REC& rec, bool (&bad)[B_COUNT])
{
    auto text = [&](int col) { return trimmed_sscell(sheet, row, col); };
    // Parses a cell and converts it from display units to those of the given type.
    auto value = [&](int col, int type) { return from_display_units(parse_length(text(col)), type); };
    rec.description = sheet.cell(row, DT_DESCRIPTION) ? sheet.cell(row, DT_DESCRIPTION) : "";
    rec.detail_type = static_cast<std::int16_t>(c_atoi(text(DT_TYPE)));
    // Width and overlap are shown in inches but held in feet: 18 inches becomes 1.5. A negative
    // width is reset without a message.
    rec.width = value(DT_WIDTH, UT_INCHES_M) / 12;
    if (rec.width < 0)
        rec.width = 0;
    rec.length = value(DT_LENGTH, UT_FEET);
    // The length is settled before the overlap is compared with it. A length of 0 becomes 3; an
    // overlap of 48 inches, or 4 feet, then leaves 3 - 4 = -1, so it is reset to 0 and both fields
    // are flagged.
    if (rec.length <= 0) {
        rec.length = 3;
        bad[B_LENGTH] = true;
    }
    rec.overlap = value(DT_OVERLAP, UT_INCHES_M) / 12;
    if (rec.overlap < 0) {
        rec.overlap = 0;
        bad[B_OVERLAP] = true;
    }
    if (rec.length - rec.overlap <= 0) {
        rec.overlap = 0;
        bad[B_OVERLAP] = true;
    }
    bool bad_unit = false;
    // The letter must be known before the cost is read, since it decides how the price is
    // converted.
    rec.cost_unit = metpan_unit_letter(text(DT_UNIT), bad_unit);
    if (bad_unit)
        bad[B_UNIT] = true;
    const std::string reuse = text(DT_REUSE_EXTRA);
    // Just the first letter counts, in either case, so "no" and "N" both give 'N'. The cast keeps
    // toupper defined for characters above 127.
    const char r = reuse.empty() ? '\0' : static_cast<char>(std::toupper(static_cast<unsigned char>(reuse[0])));
    if (r == 'Y' || r == 'N') {
        rec.reuse_extra = r;
    } else {
        rec.reuse_extra = 'Y';
        bad[B_REUSE_EXTRA] = true;
    }
    rec.reuse_length = value(DT_REUSE_LENGTH, UT_FEET);
    if (rec.reuse_length < 0)
        rec.reuse_length = 0;
    rec.cost = value(DT_COST, cost_type(rec.cost_unit));
    if (rec.cost < 0)
        rec.cost = 0;
    rec.markup = parse_length(text(DT_MARKUP));
    if (rec.markup < 0)
        rec.markup = 0;
    // Limited before narrowing to 16 bits, where a large number would wrap: 40000 is kept as
    // 32767, and anything below -1 becomes -1.
    const int supplier = c_atoi(text(DT_SUPPLIER));
    rec.supplier = static_cast<std::int16_t>(supplier < -1 ? -1 : (supplier > 32767 ? 32767 : supplier));
    rec.order_info = sheet.cell(row, DT_ORDER_INFO) ? sheet.cell(row, DT_ORDER_INFO) : "";
}

// The inverse of read_row. Values go in by position, so their order must follow the columns set up
// in init_detaildata.
int append_row(SSDATA& sheet, const DETAIL_REC& r)
{
    return append_ssline(sheet, {std::to_string(r.id), r.description, std::to_string(r.detail_type),
                                 num(to_display_units(r.width * 12, UT_INCHES_M)),
                                 num(to_display_units(r.length, UT_FEET)),
                                 num(to_display_units(r.overlap * 12, UT_INCHES_M)), detail_unit_text(r.cost_unit),
                                 r.reuse_extra == 'N' ? "NO" : "YES", num(to_display_units(r.reuse_length, UT_FEET)),
                                 num(to_display_units(r.cost, cost_type(r.cost_unit))), num(r.markup),
                                 std::to_string(r.supplier), r.order_info});
}

}  // namespace

const char* detail_unit_text(char letter)
{
    return letter == 'P' ? "PIECE" : metpan_unit_text(letter);
}

void init_detaildata(SSDATA& sheet)
{
    // Headings and cell texts take the unit system in force now; the rows have to be read back
    // under the same one.
    const char* in = get_unit_label(UT_INCHES_M);
    const char* ft = get_unit_label(UT_FEET);
    sheet.columns = DT_COLUMNS;
    sheet.fit_columns = 0;
    sheet.row_marker = 1;
    set_sscolumn(sheet.col(DT_ID), "#", 3, 3, 1, 0, SSCELL_TEXT, "");
    set_sscolumn(sheet.col(DT_DESCRIPTION), "Description", 30, 30, 0, 0, SSCELL_TEXT, "");
    set_sscolumn(sheet.col(DT_TYPE), "Type", 3, 6, 0, 0, SSCELL_DETAIL_TYPE, "");
    set_sscolumn(sheet.col(DT_WIDTH), "Width", 6, 6, 0, 0, SSCELL_TEXT, in);
    set_sscolumn(sheet.col(DT_LENGTH), "Length", 6, 6, 0, 0, SSCELL_TEXT, ft);
    set_sscolumn(sheet.col(DT_OVERLAP), "Overlap", 6, 6, 0, 0, SSCELL_TEXT, in);
    set_sscolumn(sheet.col(DT_UNIT), "UM", 7, 7, 0, 1, SSCELL_UNIT_PIECE, "");
    set_sscolumn(sheet.col(DT_REUSE_EXTRA), "Reuse Extra", 3, 8, 0, 1, SSCELL_REUSE_EXTRA, "");
    set_sscolumn(sheet.col(DT_REUSE_LENGTH), "Reuse Length", 6, 8, 0, 0, SSCELL_TEXT, ft);
    set_sscolumn(sheet.col(DT_COST), "Cost", 6, 6, 0, 0, SSCELL_TEXT, "");
    set_sscolumn(sheet.col(DT_MARKUP), "Markup", 6, 6, 0, 0, SSCELL_TEXT, "");
    set_sscolumn(sheet.col(DT_SUPPLIER), "Supplier", 3, 8, 0, 0, SSCELL_SUPPLIER, "");
    set_sscolumn(sheet.col(DT_ORDER_INFO), "Order Info", 20, 20, 0, 0, SSCELL_TEXT, "");
    fill_material_rows(sheet, detail_list().records, unshown(), append_row);
}

void store_detaildata(SSDATA& sheet)
{
    auto& list = detail_list();
    // One set of flags serves all rows, so a field is reported once however many rows were
    // corrected, and after the storing is done.
    bool bad[B_COUNT] = {};
    store_material_rows(sheet, DT_ID, list.records, unshown(),
                        [&](int row, DETAIL_REC& rec) { read_row(sheet, row, rec, bad); });
    list.loaded = true;
    for (int b = 0; b < B_COUNT; ++b)
        if (bad[b])
            show_stringmsg(MSG_BAD_RESET, bad_names[b]);
}

int add_detailline(SSDATA& sheet, int id)
{
    const bool m = is_metric() != 0;
    DETAIL_REC rec;
    rec.id = static_cast<std::int16_t>(id);
    // The defaults are display text, hence a metric and an imperial set. The new record gets no
    // more than its id here; its other values stay in the row until a store.
    if (!append_ssline(sheet, {std::to_string(id), "", "-1", m ? "0.3" : "12", m ? "1" : "3", "0",
                               m ? "LN M" : "LN FT", "YES", "0", "1", "0", "-1", ""}))
        return 0;
    detail_list().records.push_back(std::move(rec));
    return 1;
}

int copy_detailline(SSDATA& sheet, int id)
{
    const int row = sheet.current_row;
    if (row < 0 || row >= sheet.rows)
        return 0;
    const int from = c_atoi(trimmed_sscell(sheet, row, DT_ID));
    DETAIL_REC rec;
    for (const DETAIL_REC& r : detail_list().records)
        if (r.id == from) {
            // Brings along what no column shows; read_row then lays the row's current text over
            // it, so edits not yet stored are copied too.
            rec = r;  // the accessory items
            break;
        }
    // Set after the copy above, which brought the source's id with it.
    rec.id = static_cast<std::int16_t>(id);
    // Required by read_row but not looked at: corrections in a copy raise no message.
    bool bad[B_COUNT] = {};
    read_row(sheet, row, rec, bad);
    if (!append_row(sheet, rec))
        return 0;
    detail_list().records.push_back(std::move(rec));
    return 1;
}

void delete_detailline(SSDATA& sheet)
{
    const int row = sheet.current_row;
    if (row < 0 || row >= sheet.rows)
        return;
    const int id = c_atoi(trimmed_sscell(sheet, row, DT_ID));
    // Drops the record alone; the sheet's row is not touched here.
    std::erase_if(detail_list().records, [id](const DETAIL_REC& r) { return r.id == id; });
}

// Filled by position, so the functions must stay in the order load, fill, store, add, copy,
// delete.
const MATERIAL_PAGE_OPS detail_page_ops{load_detail_list, init_detaildata, store_detaildata, add_detailline,
                                        copy_detailline,  delete_detailline, "Details",      "Details"};
