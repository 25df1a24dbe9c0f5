/*
 * Fills two editor pages, detail types and flat sheets, from their record lists and rebuilds the
 * lists from the sheet text. For each page the init function writes the rows and sets aside
 * records that do not fit; the store function parses every row back, replaces bad values, appends
 * the records set aside and then reports each kind of error once. Adding and copying append a row
 * first and a record second, so the two stay in step. Init must run before store, because store
 * relies on the set-aside records of the last fill. The two tables at the end hand these functions
 * to the editor.
 */
#include "materials/dtltypepage.h"

#include <string>
#include <utility>
#include <vector>

#include "materials/details.h"
#include "materials/items.h"
#include "materials/matmsg.h"
#include "model/numtext.h"
#include "model/units.h"

namespace {

// Store reads these texts back, so a value on the sheet keeps only the precision this format gives
// it.
std::string num(double value) { return format_number(value, 6, 4); }
// Turns a null cell into an empty string, since a std::string must not be built from a null
// pointer. The text is not trimmed, unlike the ids and numbers read through trimmed_sscell.
std::string text_of(const SSDATA& sheet, int row, int col) { return sheet.cell(row, col) ? sheet.cell(row, col) : ""; }

// ---- Detail Types ----

// The records past the 1000th of the list at the last fill: never shown,
// kept after the stored ones.
std::vector<DETAILTYPE_REC>& unshown_types()
{
    // Lives as long as the program, so it carries records from init_detailtypedata to a later
    // store. With 1003 types, 1000 become rows and 3 wait here.
    static std::vector<DETAILTYPE_REC> records;
    return records;
}

// The flags are only ever set, not cleared, so one pair can collect the errors of many rows. The
// caller must start them as false.
DETAILTYPE_REC read_type_row(const SSDATA& sheet, int row, bool& bad_kind, bool& bad_color)
{
    DETAILTYPE_REC rec;
    rec.id = static_cast<std::int16_t>(c_atoi(trimmed_sscell(sheet, row, DTY_ID)));
    rec.description = text_of(sheet, row, DTY_DESCRIPTION);
    rec.abbreviation = text_of(sheet, row, DTY_ABBREVIATION);
    int code = 0;
    // An unknown letter leaves code at 0, so the row is stored as Miscellaneous and flagged.
    if (!detailkind_from_letter(trimmed_sscell(sheet, row, DTY_KIND), code))
        bad_kind = true;
    rec.kind = static_cast<std::int16_t>(code);
    // Checked as an int before narrowing: 16 or -1 becomes 4 with the flag set, while 0 and 15 are
    // kept.
    const int color = c_atoi(trimmed_sscell(sheet, row, DTY_COLOR));
    if (color < 0 || color > 15) {
        rec.color = 4;
        bad_color = true;
    } else {
        rec.color = static_cast<std::int16_t>(color);
    }
    return rec;
}

int append_type_row(SSDATA& sheet, const DETAILTYPE_REC& r)
{
    // The texts must follow the column order of the DTY_ enum, since append_ssline gets them by
    // position. The kind travels as its letter, which read_type_row turns back into the code.
    return append_ssline(sheet, {std::to_string(r.id), r.description, detailkind_letter(r.kind), r.abbreviation,
                                 std::to_string(r.color)});
}

void load_types_unless_loaded()
{
    // The guard keeps edits already made in the list from being replaced by the file's content
    // when the page is opened again.
    if (!detailtype_list().loaded)
        load_detailtype_list();
}

// ---- Flat Sheets ----

std::vector<FLATSHEETS_REC>& unshown_sheets()
{
    static std::vector<FLATSHEETS_REC> records;
    return records;
}

// The values index both the flag array and bad_names, so the two lists must keep the same order.
// B_COUNT has to stay last, as it gives their size.
enum Bad { B_WIDTH, B_LENGTH, B_COST, B_MARKUP, B_SUPPLIER, B_COUNT };
constexpr const char* bad_names[B_COUNT] = {"Flat Sheet Width", "Flat Sheet Length", "Flat Sheet Cost",
                                            "Flat Sheet Markup", "Flat Sheet Supplier"};

// Taking the array by reference with its size lets the compiler refuse a flag array of another
// length. As with the type rows, flags are set and not cleared.
FLATSHEETS_REC read_sheet_row(const SSDATA& sheet, int row, bool (&bad)[B_COUNT])
{
    auto value = [&](int col) { return parse_length(trimmed_sscell(sheet, row, col)); };
    FLATSHEETS_REC rec;
    rec.id = static_cast<std::int16_t>(c_atoi(trimmed_sscell(sheet, row, FS_ID)));
    rec.description = text_of(sheet, row, FS_DESCRIPTION);
    // Converted to inches before the test, so the replacements 48 and 120 are in stored units in
    // either display system. Zero counts as bad for width and length.
    rec.width = from_display_units(value(FS_WIDTH), UT_INCHES_M);
    if (rec.width <= 0) {
        rec.width = 48;
        bad[B_WIDTH] = true;
    }
    rec.length = from_display_units(value(FS_LENGTH), UT_INCHES_M);
    if (rec.length <= 0) {
        rec.length = 120;
        bad[B_LENGTH] = true;
    }
    // Cost and markup are taken as typed, without unit conversion. Here zero is valid and only a
    // negative value is replaced.
    rec.cost = value(FS_COST);
    if (rec.cost < 0) {
        rec.cost = 0;
        bad[B_COST] = true;
    }
    rec.markup = value(FS_MARKUP);
    if (rec.markup < 0) {
        rec.markup = 0;
        bad[B_MARKUP] = true;
    }
    const int supplier = c_atoi(trimmed_sscell(sheet, row, FS_SUPPLIER));
    // -1 is a valid entry and passes without a message; -2 becomes -1 with one.
    if (supplier < -1) {
        rec.supplier = -1;
        bad[B_SUPPLIER] = true;
    } else {
        // Capped so that the narrowing cannot wrap: 40000 is stored as 32767, without a message.
        rec.supplier = static_cast<std::int16_t>(supplier > 32767 ? 32767 : supplier);
    }
    rec.order_info = text_of(sheet, row, FS_ORDER_INFO);
    return rec;
}

int append_sheet_row(SSDATA& sheet, const FLATSHEETS_REC& r)
{
    // Width and length go through the inverse of the conversion in read_sheet_row, with the same
    // unit code. Changing one side alone would rescale sheets on every store.
    return append_ssline(sheet, {std::to_string(r.id), r.description, num(to_display_units(r.width, UT_INCHES_M)),
                                 num(to_display_units(r.length, UT_INCHES_M)), num(r.cost), num(r.markup),
                                 std::to_string(r.supplier), r.order_info});
}

void load_flatsheets() { load_flatsheets_list(); }

int current_id(const SSDATA& sheet)
{
    // Column 0 is the id column on both pages, which is why one helper serves both. The id comes
    // from the row's text, not from a position in the list.
    const int row = sheet.current_row;
    if (row < 0 || row >= sheet.rows)
        return -1;
    return c_atoi(trimmed_sscell(sheet, row, 0));
}

}  // namespace

void init_detailtypedata(SSDATA& sheet)
{
    sheet.columns = DTY_COLUMNS;
    sheet.fit_columns = 1;
    sheet.row_marker = 1;
    set_sscolumn(sheet.col(DTY_ID), "#", 3, 3, 1, 0, SSCELL_TEXT, "");
    // The 49 here and the 14 of the abbreviation match the longest texts DETAILTYPE_REC can hold,
    // one less than its fields of 50 and 15 bytes.
    set_sscolumn(sheet.col(DTY_DESCRIPTION), "Description", 49, 30, 0, 0, SSCELL_TEXT, "");
    set_sscolumn(sheet.col(DTY_KIND), "Type", 1, 6, 0, 1, SSCELL_DETAIL_KIND, "");
    set_sscolumn(sheet.col(DTY_ABBREVIATION), "Abbreviation", 14, 10, 0, 0, SSCELL_TEXT, "");
    set_sscolumn(sheet.col(DTY_COLOR), "Color", 2, 6, 0, 0, SSCELL_COLOR, "");
    // Runs after the columns are set up and also refills unshown_types, so every fill replaces
    // what the previous one set aside.
    fill_material_rows(sheet, detailtype_list().records, unshown_types(), append_type_row);
}

void store_detailtypedata(SSDATA& sheet)
{
    // The new list is built completely before the old one is replaced, so an exception while
    // reading rows leaves the old records in place.
    std::vector<DETAILTYPE_REC> fresh;
    bool bad_kind = false, bad_color = false;
    for (int row = 0; row < sheet.rows; ++row)
        fresh.push_back(read_type_row(sheet, row, bad_kind, bad_color));
    // Copied, not moved, so that a second store without a new fill still finds them.
    fresh.insert(fresh.end(), unshown_types().begin(), unshown_types().end());
    detailtype_list().records = std::move(fresh);
    detailtype_list().loaded = true;
    // Messages wait until the list is complete, so ten rows with a bad kind give one message, not
    // ten.
    if (bad_kind)
        show_stringmsg(MSG_BAD_RESET, "Detail Type");
    if (bad_color)
        show_stringmsg(MSG_BAD_RESET, "Color");
}

int add_detailtypeline(SSDATA& sheet, int id)
{
    DETAILTYPE_REC rec;
    rec.id = static_cast<std::int16_t>(id);
    // These texts spell out the defaults of DETAILTYPE_REC, kind 0 as "M" and colour 4, so row and
    // record agree. If the row cannot be added, the list stays unchanged too.
    if (!append_ssline(sheet, {std::to_string(id), "", "M", "", "4"}))
        return 0;
    detailtype_list().records.push_back(std::move(rec));
    return 1;
}

int copy_detailtypeline(SSDATA& sheet, int id)
{
    if (sheet.current_row < 0 || sheet.current_row >= sheet.rows)
        return 0;
    bool bad_kind = false, bad_color = false;
    // Copies what the row shows now, including edits not yet stored. Bad values are corrected in
    // the copy and the flags dropped; the source row is reported when the page is stored.
    DETAILTYPE_REC rec = read_type_row(sheet, sheet.current_row, bad_kind, bad_color);
    rec.id = static_cast<std::int16_t>(id);
    if (!append_type_row(sheet, rec))
        return 0;
    detailtype_list().records.push_back(std::move(rec));
    return 1;
}

void delete_detailtypeline(SSDATA& sheet)
{
    if (sheet.current_row < 0 || sheet.current_row >= sheet.rows)
        return;
    const int id = current_id(sheet);
    // Removes every record with this id, not just one. Only lists change in this function; the
    // sheet row itself is left to the caller.
    std::erase_if(detailtype_list().records, [id](const DETAILTYPE_REC& r) { return r.id == id; });
    // The details must be in memory before their references can be cleared, or details would keep
    // pointing to a type that is gone. With type 3 deleted, a detail of type 3 gets -1, the value
    // for no type.
    load_detail_list();
    for (DETAIL_REC& d : detail_list().records)
        if (d.detail_type == id)
            d.detail_type = -1;
}

void init_flatsheetsdata(SSDATA& sheet)
{
    // The label follows the display system, like the converted numbers in the width and length
    // columns.
    const char* in = get_unit_label(UT_INCHES_M);
    sheet.columns = FS_COLUMNS;
    sheet.fit_columns = 0;
    sheet.row_marker = 1;
    set_sscolumn(sheet.col(FS_ID), "#", 3, 3, 1, 0, SSCELL_TEXT, "");
    set_sscolumn(sheet.col(FS_DESCRIPTION), "Description", 30, 30, 0, 0, SSCELL_TEXT, "");
    set_sscolumn(sheet.col(FS_WIDTH), "Width", 6, 6, 0, 0, SSCELL_TEXT, in);
    set_sscolumn(sheet.col(FS_LENGTH), "Length", 6, 6, 0, 0, SSCELL_TEXT, in);
    set_sscolumn(sheet.col(FS_COST), "Cost", 6, 6, 0, 0, SSCELL_TEXT, "");
    set_sscolumn(sheet.col(FS_MARKUP), "Markup", 6, 6, 0, 0, SSCELL_TEXT, "");
    set_sscolumn(sheet.col(FS_SUPPLIER), "Supplier", 3, 8, 0, 0, SSCELL_SUPPLIER, "");
    set_sscolumn(sheet.col(FS_ORDER_INFO), "Order Info", 20, 20, 0, 0, SSCELL_TEXT, "");
    fill_material_rows(sheet, flatsheets_list().records, unshown_sheets(), append_sheet_row);
}

void store_flatsheetsdata(SSDATA& sheet)
{
    std::vector<FLATSHEETS_REC> fresh;
    bool bad[B_COUNT] = {};
    for (int row = 0; row < sheet.rows; ++row)
        fresh.push_back(read_sheet_row(sheet, row, bad));
    // Keeps the sheets past the shown rows, at the end and in their old order. Without this,
    // storing a long list would cut it off.
    fresh.insert(fresh.end(), unshown_sheets().begin(), unshown_sheets().end());
    flatsheets_list().records = std::move(fresh);
    flatsheets_list().loaded = true;
    // Reports in enum order, so width comes first and supplier last, whichever row was bad first.
    for (int b = 0; b < B_COUNT; ++b)
        if (bad[b])
            show_stringmsg(MSG_BAD_RESET, bad_names[b]);
}

int add_flatsheetsline(SSDATA& sheet, int id)
{
    const bool m = is_metric() != 0;
    FLATSHEETS_REC rec;
    rec.id = static_cast<std::int16_t>(id);
    // The texts are in display units, so a metric row starts with round metric sizes instead of
    // converted inches. Store later takes the sizes from this text, not from the record pushed
    // below.
    if (!append_ssline(sheet, {std::to_string(id), "", m ? "1.2" : "48", m ? "3" : "120", "0", "0", "-1", ""}))
        return 0;
    flatsheets_list().records.push_back(std::move(rec));
    return 1;
}

int copy_flatsheetsline(SSDATA& sheet, int id)
{
    if (sheet.current_row < 0 || sheet.current_row >= sheet.rows)
        return 0;
    bool bad[B_COUNT] = {};
    // Goes through the parser and back to text, so the new row shows corrected values where the
    // source row has bad ones.
    FLATSHEETS_REC rec = read_sheet_row(sheet, sheet.current_row, bad);
    rec.id = static_cast<std::int16_t>(id);
    if (!append_sheet_row(sheet, rec))
        return 0;
    flatsheets_list().records.push_back(std::move(rec));
    return 1;
}

void delete_flatsheetsline(SSDATA& sheet)
{
    if (sheet.current_row < 0 || sheet.current_row >= sheet.rows)
        return;
    const int id = current_id(sheet);
    // The id was taken before the list changes and is captured by value, so the test does not
    // depend on the sheet or on the record being removed.
    std::erase_if(flatsheets_list().records, [id](const FLATSHEETS_REC& r) { return r.id == id; });
}

// The entries are positional: load, init, store, add, copy, delete, then the two texts. Add and
// copy share one signature, so swapping them would compile unnoticed.
const MATERIAL_PAGE_OPS detailtype_page_ops{load_types_unless_loaded, init_detailtypedata, store_detailtypedata,
                                            add_detailtypeline,       copy_detailtypeline, delete_detailtypeline,
                                            "Detail Types",           "Detail Types"};
const MATERIAL_PAGE_OPS flatsheets_page_ops{load_flatsheets,    init_flatsheetsdata, store_flatsheetsdata,
                                            add_flatsheetsline, copy_flatsheetsline, delete_flatsheetsline,
                                            "Flat Sheets",      "Flat Sheets"};
