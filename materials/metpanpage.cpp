/*
 * Moves the metal panel list into the rows of an editor sheet and back. init_metpandata fills the
 * sheet, the line functions change it while the user edits, and store_metpandata rebuilds the list
 * from it. The sheet shows five values of a record, so the size rows and accessory items live in
 * the list alone and are matched to rows by id. Adding and copying therefore put a record in the
 * list as well as a row in the sheet. Records beyond the sheet's limit wait in unshown() between a
 * fill and the next store.
 */
#include "materials/metpanpage.h"

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "materials/mateditor.h"
#include "materials/matmsg.h"
#include "materials/metpan.h"
#include "model/numtext.h"
#include "model/units.h"

namespace {

// The records past the 1000th of the list at the last fill: never shown,
// kept after the stored ones.
std::vector<METPAN_REC>& unshown()
{
    static std::vector<METPAN_REC> records;
    return records;
}

// The packed supplier/colour word of a row's two cells.
std::uint16_t packed_of(const SSDATA& sheet, int row)
{
    // Starts with both halves at "none", so that each call just replaces its own half. Cells "12"
    // and "-1" give 0x7C0C: supplier 12, no colour.
    std::uint16_t field = 0xFFFF;
    pack_supplier_color(&field, SC_SUPPLIER, c_atoi(trimmed_sscell(sheet, row, MP_SUPPLIER)));
    pack_supplier_color(&field, SC_COLOR, c_atoi(trimmed_sscell(sheet, row, MP_COLOR)));
    return field;
}

int append_row(SSDATA& sheet, const METPAN_REC& r)
{
    return append_ssline(sheet, {std::to_string(r.id), r.description,
                                 std::to_string(unpack_supplier_color(r.supplier_color, SC_SUPPLIER)),
                                 std::to_string(unpack_supplier_color(r.supplier_color, SC_COLOR)),
                                 metpan_unit_text(r.unit)});
}

}  // namespace

// The case of the text is ignored, and its first letter decides except after S, where the third
// letter does: "SQUARE" has U and gives 'Q', "SQR FT" has R and gives 'S'. Q counts only when it
// stands alone. An empty text is bad and yields 'L'.
char metpan_unit_letter(const std::string& text, bool& bad)
{
    auto at = [&](std::size_t i) {
        return i < text.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(text[i]))) : '\0';
    };
    bad = false;
    if (at(0) == 'P')
        return 'P';
    if (text.size() == 1 && at(0) == 'Q')
        return 'Q';
    if (at(0) == 'S')
        return at(2) == 'U' ? 'Q' : 'S';
    if (at(0) == 'L')
        return 'L';
    bad = true;
    return 'L';
}

// Each text returned here must be read back by metpan_unit_letter as the same letter, since the
// store parses what the fill wrote.
const char* metpan_unit_text(char letter)
{
    const bool m = is_metric() != 0;
    switch (letter) {
    case 'P': return "PANEL";
    case 'Q': return "SQUARE";
    case 'S': return m ? "SQR M" : "SQR FT";
    default: return m ? "LN M" : "LN FT";
    }
}

void init_metpandata(SSDATA& sheet)
{
    sheet.columns = 5;
    sheet.fit_columns = 1;
    sheet.row_marker = 1;
    set_sscolumn(sheet.col(MP_ID), "#", 3, 3, 1, 0, SSCELL_TEXT, "");
    set_sscolumn(sheet.col(MP_DESCRIPTION), "Description", 30, 30, 0, 0, SSCELL_TEXT, "");
    set_sscolumn(sheet.col(MP_SUPPLIER), "Supplier", 3, 8, 0, 0, SSCELL_SUPPLIER, "");
    set_sscolumn(sheet.col(MP_COLOR), "Color", 2, 6, 0, 0, SSCELL_COLOR_DEFAULT, "");
    set_sscolumn(sheet.col(MP_UNIT), "UM", 7, 7, 0, 1, SSCELL_UNIT_PANEL, "");
    const auto& records = metpan_list().records;
    // Emptied first, or the tail of an earlier, longer list would be appended again by the next
    // store.
    unshown().clear();
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i >= static_cast<std::size_t>(SS_MAX_ROWS)) {
            show_stringmsg(MSG_MAX_SPREADSHEET_LINES, nullptr);
            unshown().assign(records.begin() + SS_MAX_ROWS, records.end());
            break;
        }
        if (!append_row(sheet, records[i]))
            break;
    }
}

void store_metpandata(SSDATA& sheet)
{
    auto& list = metpan_list();
    bool bad_unit = false;
    store_material_rows(sheet, MP_ID, list.records, unshown(), [&](int row, METPAN_REC& rec) {
        rec.description = sheet.cell(row, MP_DESCRIPTION) ? sheet.cell(row, MP_DESCRIPTION) : "";
        rec.supplier_color = packed_of(sheet, row);
        // metpan_unit_letter clears its flag on entry, so each row gets its own and bad_unit
        // collects them; passing bad_unit directly would let a good row hide an earlier bad one.
        bool bad = false;
        rec.unit = metpan_unit_letter(sheet.cell(row, MP_UNIT) ? sheet.cell(row, MP_UNIT) : "", bad);
        bad_unit = bad_unit || bad;
    });
    list.loaded = true;
    if (bad_unit)
        show_stringmsg(MSG_BAD_RESET, "Unit of Measure");
}

// The row is appended first, so that a refused row leaves the list without a matching record. The
// row's texts must say the same as the record: no supplier, no colour, linear unit. The new record
// has no size rows yet.
int add_metpanline(SSDATA& sheet, int id)
{
    METPAN_REC rec;
    rec.id = static_cast<std::int16_t>(id);
    rec.supplier_color = 0xFFFF;
    rec.unit = 'L';
    if (!append_ssline(sheet, {std::to_string(id), "", "-1", "-1", is_metric() ? "LN M" : "LN FT"}))
        return 0;
    metpan_list().records.push_back(std::move(rec));
    return 1;
}

// The hidden data comes from the listed record, but the visible columns come from the sheet, which
// may hold edits not yet stored. If the list has no record with the row's id, the copy starts from
// an empty record.
int copy_metpanline(SSDATA& sheet, int id)
{
    const int row = sheet.current_row;
    if (row < 0 || row >= sheet.rows)
        return 0;
    const int from = c_atoi(trimmed_sscell(sheet, row, MP_ID));
    METPAN_REC rec;
    for (const METPAN_REC& r : metpan_list().records)
        if (r.id == from) {
            rec = r;  // the size rows and accessory items
            break;
        }
    rec.id = static_cast<std::int16_t>(id);
    rec.description = sheet.cell(row, MP_DESCRIPTION) ? sheet.cell(row, MP_DESCRIPTION) : "";
    rec.supplier_color = packed_of(sheet, row);
    bool bad = false;
    rec.unit = metpan_unit_letter(trimmed_sscell(sheet, row, MP_UNIT), bad);
    if (!append_row(sheet, rec))
        return 0;
    metpan_list().records.push_back(std::move(rec));
    return 1;
}

// Removes the record from the list and leaves the sheet's row alone. Without the record, a later
// row with the same id would find no old size rows to take over.
void delete_metpanline(SSDATA& sheet)
{
    const int row = sheet.current_row;
    if (row < 0 || row >= sheet.rows)
        return;
    const int id = c_atoi(trimmed_sscell(sheet, row, MP_ID));
    std::erase_if(metpan_list().records, [id](const METPAN_REC& r) { return r.id == id; });
}

// The entries are matched by position, so their order must follow MATERIAL_PAGE_OPS. The extern
// declaration in the header gives this const object external linkage; without it the name would be
// local to this source.
const MATERIAL_PAGE_OPS metpan_page_ops{
    load_metpan_list, init_metpandata, store_metpandata, add_metpanline, copy_metpanline, delete_metpanline,
    "Materials",      "Metal Panels"};
