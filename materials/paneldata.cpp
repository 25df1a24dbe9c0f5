/*
 * Edits the size rows of one metal panel on a sheet. init_paneldata writes the rows as text in
 * display units, and store_paneldata parses and corrects them and puts them back into the record
 * in the list. Widths are stored in feet but shown through the inch type, hence the factor 12 in
 * both directions. read_row holds the correction rules and append_size_row the text form, and
 * copying a line runs through both. Adding or copying changes the sheet alone; the record follows
 * at the next store.
 */
#include "materials/paneldata.h"

#include <cctype>
#include <cmath>
#include <string>

#include "materials/matmsg.h"
#include "materials/metpan.h"
#include "materials/unittypes.h"
#include "model/numtext.h"
#include "model/units.h"
#include "platform/user.h"

namespace {

// The pointer goes into the list's vector, so it must not be kept once records are added or
// removed. The list has to be loaded beforehand, and the first record with the id wins.
METPAN_REC* find_panel(int id)
{
    for (METPAN_REC& r : metpan_list().records)
        if (r.id == id)
            return &r;
    return nullptr;
}

std::string num(double value) { return format_number(value, 6, 4); }

char first_upper(const std::string& text)
{
    // An empty cell gives '\0', which matches no letter and so takes the default branch of the
    // switches in read_row. The cast keeps toupper defined for characters above 127.
    return text.empty() ? '\0' : static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
}

// The bad fields of a store, in the order their messages come.
enum Bad { B_WIDTH, B_LENGTH, B_EFF_WIDTH, B_MIN_LENGTH, B_MIN_ACTION, B_STEP_ACTION, B_ROUNDING, B_COUNT };
// Indexed by Bad, so the names must stay in the order of the enumerators.
constexpr const char* bad_names[B_COUNT] = {"Width",      "Length",      "Effective Width", "Minimum Length",
                                            "Min Action", "Step Action", "Rounding Action"};

// One row read and corrected; with plain_money the cost and markup are
// read without unit conversion (Copy Panel).
PANEL_SIZE read_row(const SSDATA& sheet, int row, char unit, bool plain_money, bool (&bad)[B_COUNT])
{
    // Reads a cell as a length and converts it from the display unit of the given type to the
    // stored one.
    auto value = [&](int col, int type) {
        return from_display_units(parse_length(trimmed_sscell(sheet, row, col)), type);
    };
    PANEL_SIZE s;
    // The type yields inches and the record holds feet: 18 becomes 1.5.
    s.width = value(PD_WIDTH, UT_INCHES_M) / 12;
    if (s.width <= 0) {
        s.width = 1.5;
        bad[B_WIDTH] = true;
    }
    // Read and made positive before the length, because the length is checked against it further
    // down.
    s.min_length = value(PD_MIN_LENGTH, UT_FEET);
    if (s.min_length < 0) {
        s.min_length = std::fabs(s.min_length);
        bad[B_MIN_LENGTH] = true;
    }
    switch (first_upper(trimmed_sscell(sheet, row, PD_MIN_ACTION))) {
    case 'D': s.min_action = 'D'; break;
    case 'S': s.min_action = 'S'; break;
    case 'A': s.min_action = 'A'; break;
    default: s.min_action = 'A'; bad[B_MIN_ACTION] = true; break;
    }
    s.length = value(PD_LENGTH, UT_FEET);
    if (s.length <= 0) {
        s.length = 40;
        bad[B_LENGTH] = true;
    }
    // The minimum wins over the length: a length of 10 with a minimum of 12 is stored as 12 and
    // reported as a bad Length.
    if (s.min_length > s.length) {
        s.length = s.min_length;
        bad[B_LENGTH] = true;
    }
    s.eff_width = value(PD_EFF_WIDTH, UT_INCHES_M) / 12;
    // Needs the corrected width from above: a covering width of 16 inches on an 18 inch panel is
    // raised to 18.
    if (s.eff_width < s.width) {
        s.eff_width = s.width;
        bad[B_EFF_WIDTH] = true;
    }
    s.horz_step = value(PD_HORZ_STEP, UT_FEET);
    if (s.horz_step < 0)
        s.horz_step = 0;
    // The step is held between 0 and half the length without a message, so the length must be
    // final by now. With a length of 40, a step of 25 becomes 20.
    if (s.horz_step > s.length / 2)
        s.horz_step = s.length / 2;
    switch (first_upper(trimmed_sscell(sheet, row, PD_STEP_ACTION))) {
    case 'A': s.step_action = 'A'; break;
    case 'S': s.step_action = 'S'; break;
    default: s.step_action = 'S'; bad[B_STEP_ACTION] = true; break;
    }
    // The sign of the interval carries the Round Up answer: 6 with "NO" is stored as -6, with
    // "YES" as 6. A zero has no sign to carry, so it shows as "NO" at the next fill. An unreadable
    // answer keeps the positive value and is flagged.
    s.tile_interval = std::fabs(value(PD_TILE_INTERVAL, UT_INCHES_M));
    switch (first_upper(trimmed_sscell(sheet, row, PD_ROUND_UP))) {
    case 'N': s.tile_interval = -s.tile_interval; break;
    case 'Y': break;
    default: bad[B_ROUNDING] = true; break;
    }
    s.start_offset = value(PD_START_OFFSET, UT_INCHES_M);
    if (s.start_offset < 0)
        s.start_offset = 0;
    // For a copy the money stays in display units, because copy_panelline prints it again without
    // conversion. The markup is a plain fraction and is read alike in both cases.
    if (plain_money) {
        s.cost = parse_length(trimmed_sscell(sheet, row, PD_COST));
        s.markup = parse_length(trimmed_sscell(sheet, row, PD_MARKUP));
    } else {
        s.cost = value(PD_COST, unit_type_of_letter(unit));
        s.markup = parse_length(trimmed_sscell(sheet, row, PD_MARKUP));
    }
    if (s.cost < 0)
        s.cost = 0;
    if (s.markup < 0)
        s.markup = 0;
    s.order_info = sheet.cell(row, PD_ORDER_INFO) ? sheet.cell(row, PD_ORDER_INFO) : "";
    return s;
}

// The row of a size row as the fill shows it; cost and markup as given.
int append_size_row(SSDATA& sheet, const PANEL_SIZE& s, const std::string& cost, const std::string& markup)
{
    // The texts must begin with the letters that read_row looks for, and stand in the order of the
    // sheet's columns. Cost and markup arrive as text because the fill converts the cost while the
    // copy does not.
    const char* min_action = s.min_action == 'D' ? "DISCARD" : s.min_action == 'S' ? "STRETCH" : "ACCUM";
    return append_ssline(sheet, {num(to_display_units(s.width * 12, UT_INCHES_M)),
                                 num(to_display_units(s.length, UT_FEET)),
                                 num(to_display_units(s.eff_width * 12, UT_INCHES_M)),
                                 num(to_display_units(std::fabs(s.min_length), UT_FEET)), min_action,
                                 num(to_display_units(std::fabs(s.horz_step), UT_FEET)),
                                 s.step_action == 'A' ? "ALT" : "STAIR",
                                 num(to_display_units(std::fabs(s.tile_interval), UT_INCHES_M)),
                                 s.tile_interval > 0 ? "YES" : "NO",
                                 num(to_display_units(s.start_offset, UT_INCHES_M)), cost, markup, s.order_info});
}

}  // namespace

void init_paneldata(HWND dialog, SSDATA& sheet, int panel_id)
{
    const METPAN_REC* panel = find_panel(panel_id);
    if (!panel)
        return;
    // Without a dialog the caption is skipped and the sheet is still filled. snprintf cuts a long
    // description to fit the buffer.
    if (dialog) {
        char caption[80];
        std::snprintf(caption, sizeof caption, "Panel Data: %d  %s", panel->id, panel->description.c_str());
        SetWindowTextA(dialog, caption);
    }
    sheet.columns = PD_COLUMNS;
    sheet.fit_columns = 0;
    sheet.row_marker = 0;
    const char* in = get_unit_label(UT_INCHES_M);
    const char* ft = get_unit_label(UT_FEET);
    set_sscolumn(sheet.col(PD_WIDTH), "Width", 6, 6, 0, 0, SSCELL_TEXT, in);
    set_sscolumn(sheet.col(PD_LENGTH), "Length", 6, 6, 0, 0, SSCELL_TEXT, ft);
    set_sscolumn(sheet.col(PD_EFF_WIDTH), "Eff Width", 6, 6, 0, 0, SSCELL_TEXT, in);
    set_sscolumn(sheet.col(PD_MIN_LENGTH), "Min Length", 6, 6, 0, 0, SSCELL_TEXT, ft);
    set_sscolumn(sheet.col(PD_MIN_ACTION), "Min Action", 7, 7, 0, 1, SSCELL_MIN_ACTION, "");
    set_sscolumn(sheet.col(PD_HORZ_STEP), "Horz Step", 6, 6, 0, 0, SSCELL_TEXT, ft);
    set_sscolumn(sheet.col(PD_STEP_ACTION), "Step Action", 7, 7, 0, 1, SSCELL_STEP_ACTION, "");
    set_sscolumn(sheet.col(PD_TILE_INTERVAL), "Tile Interval", 6, 6, 0, 0, SSCELL_TEXT, in);
    set_sscolumn(sheet.col(PD_ROUND_UP), "Round Up", 6, 6, 0, 1, SSCELL_ROUND_UP, "");
    set_sscolumn(sheet.col(PD_START_OFFSET), "Start Offset", 6, 6, 0, 0, SSCELL_TEXT, in);
    set_sscolumn(sheet.col(PD_COST), "Cost", 6, 6, 0, 0, SSCELL_TEXT, "");
    set_sscolumn(sheet.col(PD_MARKUP), "Markup", 6, 6, 0, 0, SSCELL_TEXT, "");
    set_sscolumn(sheet.col(PD_ORDER_INFO), "Order Info", 20, 20, 0, 0, SSCELL_TEXT, "");
    // The cost is shown per unit of this panel's letter, and the store converts it back by the
    // letter the record has then. A change of the letter in between would alter the stored cost.
    const int cost_type = unit_type_of_letter(panel->unit);
    for (int k = 0; k < panel->size_count; ++k) {
        const PANEL_SIZE& s = panel->sizes[static_cast<std::size_t>(k)];
        if (!append_size_row(sheet, s, num(to_display_units(s.cost, cost_type)), num(s.markup)))
            break;
    }
}

void store_paneldata(const SSDATA& sheet, int panel_id)
{
    METPAN_REC* panel = find_panel(panel_id);
    if (!panel)
        return;
    bool bad[B_COUNT] = {};
    // The record has room for 20 rows, so further sheet rows are not stored. When the count
    // shrinks from 5 to 3, entries 3 and 4 of the array keep their old values but no longer count.
    const int rows = std::min(sheet.rows, METPAN_REC::MAX_SIZES);
    panel->size_count = static_cast<std::int16_t>(rows);
    for (int row = 0; row < rows; ++row)
        panel->sizes[static_cast<std::size_t>(row)] = read_row(sheet, row, panel->unit, false, bad);
    // The flags are only ever set while rows are read, so a field that was bad in several rows
    // gives one message, after all rows are stored.
    for (int b = 0; b < B_COUNT; ++b)
        if (bad[b])
            show_stringmsg(MSG_BAD_RESET, bad_names[b]);
}

int add_panelline(SSDATA& sheet)
{
    if (sheet.rows >= PANELDATA_MAX_ROWS) {
        show_stringmsg(MSG_MAX_REACHED, "Metal Panel Types");
        return 0;
    }
    const bool m = is_metric() != 0;
    // The texts are display values: 18 inches and 40 feet match the fallbacks of 1.5 and 40 in
    // read_row, so an untouched new row in those units is stored without a correction.
    return append_ssline(sheet, {m ? "0.5" : "18", m ? "12" : "40", m ? "0.5" : "18", "0", "ACCUM", "0", "STAIR",
                                 "0", "NO", "0", "1", "0", ""});
}

int copy_panelline(SSDATA& sheet, int panel_id)
{
    const int row = sheet.current_row;
    if (row < 0 || row >= sheet.rows)
        return 0;
    if (sheet.rows >= PANELDATA_MAX_ROWS) {
        show_stringmsg(MSG_MAX_REACHED, "Panel Data");
        return 0;
    }
    const METPAN_REC* panel = find_panel(panel_id);
    // The flags are dropped without a message. The copy shows corrected values while the source
    // row keeps its text, which the next store will report.
    bool bad[B_COUNT] = {};
    // With plain money the unit letter is not used, so the 'L' for a panel that is not found has
    // no effect on the result.
    const PANEL_SIZE s = read_row(sheet, row, panel ? panel->unit : 'L', true, bad);
    return append_size_row(sheet, s, num(s.cost), num(s.markup));
}
