/*
 * Moves the default extras between their file and a five-column sheet of texts. Loading replaces
 * the caller's sheet, sets the columns and appends a row per record; saving turns the rows back
 * into records numbered by row. Numbers become text through number_text on loading and are read
 * back with parse_length on saving. Both directions close the file they managed to open.
 */
#include "materials/extraspage.h"

#include <string>

#include "materials/extras.h"
#include "materials/matmsg.h"
#include "model/message.h"
#include "model/numtext.h"

namespace {

std::string number_text(double value) { return format_number(value, 10, 4); }

// A cell without text comes back as a null pointer, from which a std::string must not be built, so
// it reads as "".
std::string cell_text(const SSDATA& sheet, int row, int col)
{
    const char* text = sheet.cell(row, col);
    return text ? text : "";
}

}  // namespace

int init_suextrasdata(std::unique_ptr<SSDATA>& sheet)
{
    free_ssdata(sheet);
    sheet = malloc_ssdata();
    if (!sheet) {
        show_stringmsg(MSG_OUT_OF_MEMORY, "init_suextrasdata");
        return 0;
    }
    SSDATA& s = *sheet;
    s.columns = SX_COLUMNS;
    s.fit_columns = 1;
    s.row_marker = 1;
    set_sscolumn(s.col(SX_DESCRIPTION), "Description", 30, 20, 0, 0, SSCELL_TEXT, "");
    set_sscolumn(s.col(SX_UNIT), "Unit of Measure", 20, 10, 0, 0, SSCELL_UNIT_TEXT, "");
    set_sscolumn(s.col(SX_COST), "Cost per UM", 10, 8, 0, 0, SSCELL_TEXT, "");
    set_sscolumn(s.col(SX_MARKUP), "Markup", 10, 8, 0, 0, SSCELL_TEXT, "");
    set_sscolumn(s.col(SX_ORDER_INFO), "Order Info", 20, 10, 0, 0, SSCELL_TEXT, "");
    // The columns are already set here, so a file that does not open still leaves a usable empty
    // sheet and counts as success.
    if (!open_extrasfile(1, 0))
        return 1;
    EXTRA_REC r;
    // A full sheet refuses the next row with message 602.
    for (int more = get_first_extrarec(r, 1); more; more = get_next_extrarec(r, 1))
        if (!append_ssline(s, {r.description, r.unit, number_text(r.cost), number_text(r.markup), r.order_info}))
            break;
    close_extrasfile(1);
    return 1;
}

int save_suextrasdata(const SSDATA* sheet)
{
    // Without a sheet nothing was shown, so nothing is written.
    if (!sheet)
        return 0;
    if (!open_extrasfile(1, 1)) {
        show_message("ERROR(save_suextrasdata): Could not open Extras file.");
        return 0;
    }
    put_extras_version(1);
    for (int i = 0; i < sheet->rows; ++i) {
        EXTRA_REC r;
        r.description = cell_text(*sheet, i, SX_DESCRIPTION);
        r.quantity = 0;
        r.unit = cell_text(*sheet, i, SX_UNIT);
        r.cost = parse_length(cell_text(*sheet, i, SX_COST));
        r.markup = parse_length(cell_text(*sheet, i, SX_MARKUP));
        r.order_info = cell_text(*sheet, i, SX_ORDER_INFO);
        put_extrarec(i, r, 1);
    }
    return close_extrasfile(1);
}

int add_suextrasline(SSDATA& sheet)
{
    // Tested before appending, so that the message for a full sheet names "Extras".
    if (sheet.rows >= SS_MAX_ROWS) {
        show_stringmsg(MSG_MAX_REACHED, "Extras");
        return 0;
    }
    return append_ssline(sheet, {"", "", "0.00", "0.00", ""});
}

int copy_suextrasline(SSDATA& sheet)
{
    const int row = sheet.current_row;
    // Valid rows run from 0 to rows - 1: with 3 rows, both -1 and 3 copy nothing.
    if (row < 0 || row >= sheet.rows)
        return 0;
    // A full sheet refuses the row with message 602.
    return append_ssline(sheet, {cell_text(sheet, row, SX_DESCRIPTION), cell_text(sheet, row, SX_UNIT),
                                 cell_text(sheet, row, SX_COST), cell_text(sheet, row, SX_MARKUP),
                                 cell_text(sheet, row, SX_ORDER_INFO)});
}
