/*
 * Fills list and combo boxes with material entries and turns the user's choice back into a number.
 * The fill routines empty the control and add texts built by entry; the select and get routines
 * later find the number again with entry_number, so the text in the control is the only link
 * between an entry and its record. The mode given to fill a control must also be given to select
 * and read it, since it picks the message family and whether entry 0 is skipped. The dialog value
 * routines convert between internal and display units on the way out and back.
 */
#include "materials/picklists.h"

#include <cstdio>
#include <string>
#include <vector>

#include "materials/details.h"
#include "materials/items.h"
#include "materials/metpan.h"
#include "materials/tileshingle.h"
#include "model/message.h"
#include "model/numtext.h"
#include "model/units.h"
#include "model/winutil.h"
#include "platform/controls.h"
#include "platform/dialog.h"

namespace {

const char* const kNone = "-1 None";

// List boxes and combo boxes use different message numbers for the same action, so each helper
// below picks LB_ or CB_ through this test.
bool is_list(int mode) { return mode == 0; }

void reset(HWND control, int mode) { SendMessageA(control, is_list(mode) ? LB_RESETCONTENT : CB_RESETCONTENT, 0, 0); }

void add(HWND control, int mode, const std::string& text)
{
    SendMessageA(control, is_list(mode) ? LB_ADDSTRING : CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// The number must stay in front, followed by a blank: entry_number reads it back from there.
std::string entry(int id, const std::string& text) { return std::to_string(id) + " " + text; }

int count_of(HWND control, int mode)
{
    return static_cast<int>(SendMessageA(control, is_list(mode) ? LB_GETCOUNT : CB_GETCOUNT, 0, 0));
}

int selection_of(HWND control, int mode)
{
    return static_cast<int>(SendMessageA(control, is_list(mode) ? LB_GETCURSEL : CB_GETCURSEL, 0, 0));
}

void select(HWND control, int mode, int index)
{
    SendMessageA(control, is_list(mode) ? LB_SETCURSEL : CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

std::string text_of(HWND control, int mode, int index)
{
    return is_list(mode) ? list_item_text(control, index) : combo_item_text(control, index);
}

// The first entry from `from` on whose number is `number`, -1 when none.
int find_number(HWND control, int mode, int number, int from)
{
    int count = count_of(control, mode);
    for (int i = from; i < count; ++i)
        if (entry_number(text_of(control, mode, i)) == number)
            return i;
    return -1;
}

// The format must hold exactly one %d. A text longer than 79 characters is cut off.
void warn_missing(const char* format, int number)
{
    char text[80];
    std::snprintf(text, sizeof text, format, number);
    show_message(text);
}

// Every record of an open material file, in file order.
template <class Rec, class Fn>
void each_record(int handle, Fn fn)
{
    Rec rec;
    for (int pos = 0; matfile::read_at(handle, pos, rec); ++pos)
        fn(rec);
}

// The mark is added only in imperial display, where 18 inches reads 18"; metric sizes get one more
// decimal and no mark.
std::string size_text(double value, int unit_type, const char* mark)
{
    std::string text = format_number(to_display_units(value, unit_type), 6, is_metric() ? 3 : 2);
    if (!is_metric())
        text += mark;
    return text;
}

}  // namespace

int entry_number(const std::string& text)
{
    int number = 0;
    // %d skips leading blanks and accepts a sign, so "12 Ridge cap" gives 12 and "-1 None" gives
    // -1.
    return std::sscanf(text.c_str(), "%d", &number) == 1 ? number : 0;
}

void fill_metpan_list(HWND control, int mode)
{
    reset(control, mode);
    opn_metpan();
    each_record<METPAN_REC>(metpan_file_handle(), [&](const METPAN_REC& r) { add(control, mode, entry(r.id, r.description)); });
    cls_metpan();
}

void fill_tileshingle_list(HWND control, int mode)
{
    reset(control, mode);
    if (!open_tileshingle_file())
        return;
    each_record<TILESHINGLE_REC>(tileshingle_file_handle(),
                                 [&](const TILESHINGLE_REC& r) { add(control, mode, entry(r.id, r.description)); });
    close_tileshingle_file();
}

void fill_detail_list(HWND control, int mode, int with_none, int by_kind, int kind, int with_automatic)
{
    opn_detail();
    reset(control, mode);
    DETAIL_REC first;
    // Probed before anything is added, so that a file without records shows neither "-1 None" nor
    // the automatic materials.
    if (!matfile::read_at(detail_file_handle(), 0, first)) {
        cls_detail();
        return;
    }
    if (with_none == 1)
        add(control, mode, kNone);
    if (with_automatic)
        for (const DETAIL_KIND& k : detail_kinds)
            if (k.auto_material != -1 && (!by_kind || k.code == kind))
                add(control, mode, entry(k.auto_material, k.auto_name));
    each_record<DETAIL_REC>(detail_file_handle(), [&](const DETAIL_REC& r) {
        if (by_kind == 1) {
            std::string abbreviation;
            int colour = 0;
            // Starts at 0 so that a material for which the lookup sets no kind counts as kind 0.
            // The abbreviation and colour are not used here.
            std::int16_t material_kind = 0;
            get_detail_typeinfo(r.id, abbreviation, colour, material_kind);
            if (material_kind != kind)
                return;
        }
        add(control, mode, entry(r.id, r.description));
    });
    cls_detail();
}

void fill_item_list(HWND control, int mode)
{
    reset(control, mode);
    opn_item();
    ITEM_REC first;
    // The probe only decides on "-1 None"; each_record starts again at position 0, so the first
    // item is still listed.
    if (mode == 1 && matfile::read_at(item_file_handle(), 0, first))
        add(control, mode, kNone);
    each_record<ITEM_REC>(item_file_handle(), [&](const ITEM_REC& r) { add(control, mode, entry(r.id, r.description)); });
    cls_item();
}

void fill_supplier_list(HWND control, int mode)
{
    reset(control, mode);
    if (mode == 1)
        add(control, mode, kNone);
    if (supplier_list().loaded) {
        for (const SUPPLIER_REC& r : supplier_list().records)
            add(control, mode, entry(r.id, r.company));
        return;
    }
    opn_supplier();
    each_record<SUPPLIER_REC>(supplier_file_handle(), [&](const SUPPLIER_REC& r) { add(control, mode, entry(r.id, r.company)); });
    cls_supplier();
}

void fill_detailtype_list(HWND control, int mode)
{
    reset(control, mode);
    add(control, mode, kNone);
    // A list that was already in memory belongs to someone else and must stay loaded; only one
    // loaded here is freed below.
    bool was_loaded = detailtype_list().loaded;
    if (!was_loaded)
        load_detailtype_list();
    for (const DETAILTYPE_REC& r : detailtype_list().records)
        add(control, mode, entry(r.id, r.description));
    if (!was_loaded)
        free_detailtype_list();
}

void fill_flatsheet_list(HWND control, int mode)
{
    reset(control, mode);
    add(control, mode, kNone);
    // When the file cannot be opened the combo still offers "-1 None".
    if (!open_flatsheets_file())
        return;
    each_record<FLATSHEETS_REC>(flatsheets_file_handle(),
                                [&](const FLATSHEETS_REC& r) { add(control, mode, entry(r.id, r.description)); });
    close_flatsheets_file();
}

void select_material_entry(HWND control, int number, int warn, int mode)
{
    // In mode 1 the search starts behind "-1 None". Number 7 in the entries "-1 None", "3 A", "7
    // B" gives index 2; number 9 gives -1 and falls back to index 0.
    int found = number == -1 ? 0 : find_number(control, mode, number, mode == 1 ? 1 : 0);
    if (found < 0) {
        if (warn)
            warn_missing("WARNING: Could not find material %d", number);
        found = 0;
    }
    select(control, mode, found);
}

void select_supplier_entry(HWND control, int id, int warn, int mode)
{
    // In mode 0 there is no "-1 None" entry, so -1 is searched like any other id and can end in
    // the warning.
    int found = (id == -1 && mode == 1) ? 0 : find_number(control, mode, id, mode == 1 ? 1 : 0);
    if (found < 0) {
        if (warn)
            warn_missing("WARNING: Could not find supplier %d", id);
        found = 0;
    }
    select(control, mode, found);
}

int select_detailtype_entry(HWND control, int id, int warn, int mode)
{
    // Every mode starts at 1, because fill_detailtype_list puts "-1 None" first whatever the mode.
    int found = id == -1 ? 0 : find_number(control, mode, id, 1);
    if (found < 0) {
        if (warn == 1)
            warn_missing("WARNING: Could not find detail type %d.", id);
        found = 0;
    }
    select(control, mode, found);
    return 1;
}

int get_material_entry(HWND control, int mode)
{
    int cur = selection_of(control, mode);
    // The first test covers the negative result both controls return when nothing is selected.
    if (cur < 0 || (mode == 1 && cur == 0))
        return -1;
    return entry_number(text_of(control, mode, cur));
}

int get_list_entry_number(HWND listbox, int index) { return entry_number(text_of(listbox, 0, index)); }

void fill_panelsize_list(HWND combo, int panel_id, double width_inches, double length_feet)
{
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    if (panel_id == -1) {
        show_message("Warning: Metal Panel Type required.");
        return;
    }
    opn_metpan();
    METPAN_REC rec;
    // From here on the panel file is open, so each early return has to close it first.
    if (get_metpan_rec(panel_id, rec) != 1) {
        warn_missing("Warning: Metal Panel # %d could not be found.", panel_id);
        cls_metpan();
        return;
    }
    if (rec.size_count <= 0) {
        warn_missing("Warning: Metal Panel # %d has no width / length information.", panel_id);
        cls_metpan();
        return;
    }
    for (int i = 0; i < rec.size_count; ++i) {
        const PANEL_SIZE& s = rec.sizes[static_cast<std::size_t>(i)];
        // Panel widths are kept in feet and shown in inches: 1.5 becomes 18. Lengths stay in feet.
        std::string text = size_text(s.width * 12.0, UT_INCHES_M, "\"") + " x " + size_text(s.length, UT_FEET, "'");
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    // The width argument is in inches and is brought to feet to match the stored rows. The row
    // found is used directly as a combo index, which holds only while the combo keeps the order of
    // adding, so it must not sort its entries.
    int row = find_panel_size(width_inches / 12.0, length_feet, rec.size_count, rec.sizes);
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(row >= 0 ? row : 0), 0);
    cls_metpan();
}

void set_dlg_value(HWND dialog, int id, double value, int width, int decimals, int select, int unit_type)
{
    std::string text = format_number(to_display_units(value, unit_type), width, decimals);
    HWND control = GetDlgItem(dialog, id);
    SetWindowTextA(control, text.c_str());
    // EM_LIMITTEXT restricts only what the user types later; the text set above is not cut by it.
    SendMessageA(control, EM_LIMITTEXT, static_cast<WPARAM>(width), 0);
    if (select) {
        SendMessageA(control, EM_SETSEL, 0, -1);
        SetFocus(control);
    }
}

double get_dlg_value(HWND dialog, int id, int width, int unit_type)
{
    // One byte more than width for the terminating zero, which GetDlgItemTextA counts in its size.
    // A width of 0 or less still gives a one-byte buffer and so an empty text.
    std::vector<char> buffer(static_cast<std::size_t>(width > 0 ? width : 0) + 1, '\0');
    GetDlgItemTextA(dialog, id, buffer.data(), static_cast<int>(buffer.size()));
    std::string_view text(buffer.data());
    double value;
    if (unit_type == UT_SCALE)
        value = parse_scale_ratio(text);
    else if (unit_type == UT_SLOPE)
        value = parse_slope_suffix(text);
    else
        value = parse_length(text);
    // Must get the same unit_type as set_dlg_value did, or the value is converted by another unit
    // than it was shown in.
    return from_display_units(value, unit_type);
}
