/*
 * Translates between the accessory arrays of a material record and the rows of a sheet. Filling
 * looks up the record, turns stored units and quantities into display text and adds the item's own
 * details; storing parses the rows and overwrites the arrays. One set of pointers into the record
 * serves the three kinds, whose unit codes differ and so have separate tables. The lists of items
 * and records must be loaded beforehand, since lookups search only what is in memory.
 */
#include "materials/itemize.h"

#include <cctype>
#include <cstdio>

#include "materials/details.h"
#include "materials/items.h"
#include "materials/matmsg.h"
#include "materials/metpan.h"
#include "materials/tileshingle.h"
#include "materials/unittypes.h"
#include "model/numtext.h"
#include "model/units.h"
#include "platform/user.h"

namespace {

// The accessory arrays of a record of any kind.
struct Accessories {
    // These pointers reach into the record held by its list, so writing through them changes that
    // record, and they are good only while the list's records stay where they are.
    std::int16_t* count = nullptr;
    std::int16_t* ids = nullptr;
    double* qty = nullptr;
    char* letters = nullptr;          // metal panels
    std::uint8_t* codes = nullptr;    // details, tiles
    int id = 0;
    const std::string* name = nullptr;
};

template <class Rec>
Rec* find_in(MaterialList<Rec>& list, int id)
{
    for (Rec& r : list.records)
        if (r.id == id)
            return &r;
    return nullptr;
}

// On success exactly one of letters and codes is set, and callers pick the unit array by testing
// letters. A kind other than metal panel or detail is looked up as a tile. When the id is not
// found, the struct keeps its null pointers and must not be used.
bool find_accessories(int id, int kind, Accessories& a)
{
    auto fill = [&](auto* rec) {
        if (!rec)
            return false;
        a.count = &rec->accessory_count;
        a.ids = rec->accessory_ids.data();
        a.qty = rec->accessory_qty.data();
        a.id = rec->id;
        a.name = &rec->description;
        return true;
    };
    if (kind == ACC_METPAN) {
        METPAN_REC* r = find_in(metpan_list(), id);
        if (r)
            a.letters = r->accessory_unit.data();
        return fill(r);
    }
    if (kind == ACC_DETAIL) {
        DETAIL_REC* r = find_in(detail_list(), id);
        if (r)
            a.codes = r->accessory_unit.data();
        return fill(r);
    }
    TILESHINGLE_REC* r = find_in(tileshingle_list(), id);
    if (r)
        a.codes = r->accessory_unit.data();
    return fill(r);
}

const ITEM_REC* find_item(int id) { return find_in(item_list(), id); }

bool metric() { return is_metric() != 0; }

// The "UM" text and the quantity type of a stored unit.
const char* unit_text(int kind, int unit, int& qty_type)
{
    const bool m = metric();
    if (kind == ACC_METPAN) {
        switch (static_cast<char>(unit)) {
        case 'I': qty_type = UT_NUMBER2; return "INDIV";
        case 'P': qty_type = UT_NUMBER2; return "PANEL";
        case 'T': qty_type = UT_NUMBER2; return "STRIP";
        case 'Q': qty_type = UT_PER_SQFT2; return "SQUARE";
        case 'S': qty_type = UT_PER_SQFT; return m ? "SQR M" : "SQR FT";
        default: qty_type = UT_PER_FOOT; return m ? "LN M" : "LN FT";
        }
    }
    if (kind == ACC_DETAIL) {
        // Only the low four bits name the unit, because parse_unit keeps the angle choice in bit
        // 0x20 of the same byte. A stored 0x2C gives 12, so it shows as linear with the angle bit
        // ignored here.
        switch (unit & 0x0F) {
        case 12: qty_type = UT_PER_FOOT; return m ? "LN M" : "LN FT";
        case 3: qty_type = UT_PER_SQFT; return m ? "SQR M" : "SQR FT";
        case 1: qty_type = UT_PER_SQFT2; return "SQUARE";
        default: qty_type = UT_NUMBER2; return "PIECE";
        }
    }
    // Tile codes are not detail codes: 1 is linear here but a square for details, and 3 is a
    // square here but an area in feet or metres there.
    switch (unit) {
    case 1: qty_type = UT_PER_FOOT; return m ? "LN M" : "LN FT";
    case 2: qty_type = UT_PER_SQFT; return m ? "SQR M" : "SQR FT";
    case 3: qty_type = UT_PER_SQFT2; return "SQUARE";
    case 4: qty_type = UT_NUMBER2; return "BUNDLE";
    default: qty_type = UT_NUMBER2; return "PIECE";
    }
}

// Reading past the end gives '\0', so parse_unit can test the second and third letters of a short
// text. The cast to unsigned char is needed because toupper is undefined for negative values other
// than EOF.
char upper_at(const std::string& t, std::size_t i)
{
    return i < t.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(t[i]))) : '\0';
}

// The stored unit of a "UM" text (and "Ignr Ang" for details) and the
// quantity type that converts "# of".
int parse_unit(int kind, const std::string& um, const std::string& angle, int& qty_type, bool& bad_unit,
               bool& bad_angle)
{
    // The first letter settles most units, but S needs more: "STRIP" has T second, "SQUARE" has U
    // third, and "SQR FT" has R third and so falls through to the plain area unit.
    const char c0 = upper_at(um, 0);
    if (kind == ACC_METPAN) {
        char letter;
        if (c0 == 'S' && upper_at(um, 1) == 'T')
            letter = 'T';
        else if (c0 == 'S')
            letter = upper_at(um, 2) == 'U' ? 'Q' : 'S';
        else if (c0 == 'B' || c0 == 'I' || c0 == 'L' || c0 == 'P')
            letter = c0;
        else {
            // Unknown text becomes the linear unit and raises the flag. The flag is never cleared
            // here, so it gathers over all the rows the caller parses.
            letter = 'L';
            bad_unit = true;
        }
        qty_type = letter == 'L' ? UT_PER_FOOT : letter == 'Q' ? UT_PER_SQFT2 : letter == 'S' ? UT_PER_SQFT : UT_NUMBER2;
        return letter;
    }
    if (kind == ACC_DETAIL) {
        int code;
        if (c0 == 'L')
            code = 12;
        else if (c0 == 'P')
            code = 0;
        else if (c0 == 'S')
            code = upper_at(um, 2) == 'U' ? 1 : 3;
        else {
            code = 12;
            bad_unit = true;
        }
        // N sets bit 0x20, so linear with N is stored as 12 + 32 = 44. Text starting with neither
        // N nor Y leaves the bit clear, as Y does, and is flagged.
        const char a = upper_at(angle, 0);
        if (a == 'N')
            code |= 0x20;
        else if (a != 'Y')
            bad_angle = true;
        // Called only for the quantity type it sets; the returned text is dropped.
        unit_text(kind, code, qty_type);
        return code;
    }
    // A lone "Q" is taken as a square for tiles, while a longer text starting with Q is reset to a
    // piece and flagged.
    int code;
    if (c0 == 'B')
        code = 4;
    else if (c0 == 'L')
        code = 1;
    else if (um.size() == 1 && c0 == 'Q')
        code = 3;
    else if (c0 == 'P')
        code = 0;
    else if (c0 == 'S')
        code = upper_at(um, 2) == 'U' ? 3 : 2;
    else {
        code = 0;
        bad_unit = true;
    }
    qty_type = unit_type_of_code(code);
    return code;
}

// Details have the angle column at 5, which pushes Type, Unit Cost and Markup to 6, 7 and 8; the
// other kinds have them at 5, 6 and 7.
int trailing_column(int kind) { return kind == ACC_DETAIL ? 6 : 5; }

// The order of the texts must match the columns set in init_itemizedata, including the extra angle
// text for details.
int append_item_row(SSDATA& sheet, const ITEM_REC& item, int kind, const std::string& qty, const char* unit,
                    bool ignored)
{
    const char* type = item.type == 'C' ? "CONT" : "DISCRETE";
    const std::string cost = format_number(item.unit_cost, 6, 4);
    const std::string markup = format_number(item.markup, 6, 4);
    if (kind == ACC_DETAIL)
        return append_ssline(sheet, {std::to_string(item.id), item.description, qty, item.report_units, unit,
                                     ignored ? "Y" : "N", type, cost, markup});
    return append_ssline(sheet,
                         {std::to_string(item.id), item.description, qty, item.report_units, unit, type, cost, markup});
}

}  // namespace

void init_itemizedata(HWND dialog, SSDATA& sheet, int record_id, int kind)
{
    Accessories a;
    if (!find_accessories(record_id, kind, a))
        return;
    if (dialog) {
        static constexpr const char* formats[3] = {"Itemize Metal Panel: %d  %s", "Itemize Detail: %d  %s",
                                                   "Itemize Tile/Shingle: %d  %s"};
        char caption[96];
        // Indexed by kind, so kind must be 0, 1 or 2. A long description is cut so that the
        // caption fits 95 characters and its terminator.
        std::snprintf(caption, sizeof caption, formats[kind], a.id, a.name->c_str());
        SetWindowTextA(dialog, caption);
    }
    const int cell_unit = kind == ACC_METPAN ? SSCELL_UNIT_STRIP
                          : kind == ACC_DETAIL ? SSCELL_UNIT_PIECE_OLDQ
                                               : SSCELL_UNIT_BUNDLE;
    const int t = trailing_column(kind);
    sheet.columns = t + 3;
    sheet.fit_columns = 0;
    sheet.row_marker = 1;
    set_sscolumn(sheet.col(IZ_ID), "#", 3, 3, 1, 0, SSCELL_TEXT, "");
    set_sscolumn(sheet.col(IZ_DESCRIPTION), "Description", 30, 30, 1, 0, SSCELL_TEXT, "");
    set_sscolumn(sheet.col(IZ_QTY), "# of", 6, 6, 0, 0, SSCELL_TEXT, "");
    set_sscolumn(sheet.col(IZ_REPORT_UNITS), "Report Units", 15, 15, 1, 0, SSCELL_TEXT, "");
    set_sscolumn(sheet.col(IZ_UNIT), "UM", 6, 6, 0, 1, cell_unit, "");
    if (kind == ACC_DETAIL)
        set_sscolumn(sheet.col(IZ_ANGLE), "Ignr Ang", 1, 6, 0, 1, SSCELL_IGNORE_DETAIL_ANGLE, "");
    set_sscolumn(sheet.col(t), "Type", 8, 8, 1, 1, SSCELL_ITEM_TYPE, "");
    set_sscolumn(sheet.col(t + 1), "Unit Cost", 6, 6, 1, 0, SSCELL_TEXT, "");
    set_sscolumn(sheet.col(t + 2), "Markup", 6, 6, 1, 0, SSCELL_TEXT, "");
    for (int k = 0; k < *a.count; ++k) {
        const ITEM_REC* item = find_item(a.ids[k]);
        // An accessory whose item is gone gets no row, so storing this sheet later also drops it
        // from the record.
        if (!item)
            continue;
        const int unit = a.letters ? a.letters[k] : a.codes[k];
        int qty_type = UT_NUMBER2;
        const char* text = unit_text(kind, unit, qty_type);
        // Stays 1 for panels and tiles, where append_item_row does not use it.
        int ignored = 1;
        if (kind == ACC_DETAIL)
            get_detailitem_angleflag(static_cast<std::uint8_t>(unit), ignored);
        if (!append_item_row(sheet, *item, kind, format_number(to_display_units(a.qty[k], qty_type), 6, 4), text,
                             ignored != 0))
            break;
    }
}

void store_itemizedata(const SSDATA& sheet, int record_id, int kind)
{
    Accessories a;
    if (!find_accessories(record_id, kind, a))
        return;
    bool bad_unit = false, bad_angle = false;
    // Keeps the writes below within the 30 accessories a record can hold. Entries beyond the new
    // count keep their old contents, and only the count excludes them.
    const int rows = std::min(sheet.rows, ITEMIZE_MAX_ROWS);
    for (int row = 0; row < rows; ++row) {
        a.ids[row] = static_cast<std::int16_t>(c_atoi(trimmed_sscell(sheet, row, IZ_ID)));
        const double qty = parse_length(trimmed_sscell(sheet, row, IZ_QTY));
        int qty_type = UT_NUMBER2;
        const int unit = parse_unit(kind, sheet.cell(row, IZ_UNIT) ? sheet.cell(row, IZ_UNIT) : "",
                                    kind == ACC_DETAIL ? trimmed_sscell(sheet, row, IZ_ANGLE) : "", qty_type, bad_unit,
                                    bad_angle);
        if (a.letters)
            a.letters[row] = static_cast<char>(unit);
        else
            a.codes[row] = static_cast<std::uint8_t>(unit);
        // Must follow parse_unit, which supplies qty_type; this undoes the to_display_units
        // conversion made when the sheet was filled.
        a.qty[row] = from_display_units(qty, qty_type);
    }
    *a.count = static_cast<std::int16_t>(rows);
    if (bad_unit)
        show_stringmsg(MSG_BAD_RESET, "Unit of Measure");
    if (bad_angle)
        show_stringmsg(MSG_BAD_RESET, "Ignore Detail Angle");
}

int append_itemize_rows(SSDATA& sheet, const std::vector<int>& item_ids, int kind)
{
    int added = 0;
    for (int id : item_ids) {
        const ITEM_REC* item = find_item(id);
        if (!item)
            continue;
        // Tested before each row, so the choices that fit are still added: from 28 rows, five
        // existing items give two new rows, one message and a return of 2. Ids without an item are
        // skipped before this test and do not use up room.
        if (sheet.rows >= ITEMIZE_MAX_ROWS) {
            show_stringmsg(MSG_MAX_REACHED, "Items");
            break;
        }
        if (!append_item_row(sheet, *item, kind, "1", metric() ? "LN M" : "LN FT", true))
            break;
        ++added;
    }
    return added;
}

int itemize_entry_id(const std::string& entry)
{
    // Without a blank, find gives npos and substr takes the whole entry. "12 Ridge" gives 12, and
    // nine digits at most keep the number within a 32-bit int.
    std::string head = entry.substr(0, entry.find(' '));
    return c_atoi(head.substr(0, 9));
}
