// The controls and the page protocol the coverage sheets share.
#include "materials/coverpages.h"

#include <cstddef>
#include <vector>

#include "materials/metpan.h"
#include "materials/picklists.h"
#include "model/matlistdraw.h"
#include "model/units.h"
#include "model/winutil.h"
#include "platform/commctrl.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/user.h"

namespace {

// The numbers must match the dialog templates; coverfields.cpp shows and hides several of these
// controls by the same bare numbers.
enum : int {
    IDC_METPAN = 100,
    IDC_PANELSIZE = 102,
    IDC_OVERLAP = 104,
    IDC_SUBSTRATE = 111,
    IDC_OVERLAP_MATERIAL = 116,
    IDC_OVERLAP_UNIT = 501,
    IDC_PANELSIZE_UNIT = 503,
    IDC_WASTE = 702,
    IDC_CLIP = 160,
    IDC_CLIP_AMOUNT = 161,
    IDC_FASTENER = 162,
    IDC_FASTENER_AMOUNT = 163,
    IDC_FASTENER_UNIT = 164,
    IDC_CLIP_UNIT = 900,
};

// The index is the stored coverage_type, and defaults_show_coveragefields compares the second text
// literally, so a rewording has to be made in both places.
const char* const COVERAGE_TYPES[] = {"Metal Panels", "Tiles/Shingles"};
// The position is the stored fastener_unit, on which fastener_unit_type also switches. Both tables
// must keep the same order, or a record would change its meaning with the unit system.
const char* const UNITS_IMPERIAL[] = {"Per Clip", "Inches O.C.", "Per Square Foot", "Per 100 Square Feet",
                                      "Per Panel"};
const char* const UNITS_METRIC[] = {"Per Clip", "Meters O.C.", "Per Square Meter", "Per 100 Square Meters",
                                    "Per Panel"};

// Gives CB_ERR (-1) when nothing is selected; callers have to handle the negative value.
int selection(HWND dialog, int id) { return static_cast<int>(SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0)); }

void enable_overlap_material(HWND page)
{
    EnableWindow(GetDlgItem(page, IDC_OVERLAP_MATERIAL), get_dlg_value(page, IDC_OVERLAP, 8, UT_INCHES_M) > 0.0);
}

// Width and length (feet) of the size row chosen in 102 of the panel; both
// 0 without a row or a readable panel.
void chosen_size(HWND page, int panel, double& width, double& length)
{
    width = 0.0;
    length = 0.0;
    const int row = selection(page, IDC_PANELSIZE);
    if (row < 0)
        return;
    opn_metpan();
    METPAN_REC rec;
    // The combo row serves directly as index into the record's sizes, so the list must show them
    // in record order. The bound also covers a record with fewer sizes than the list had.
    if (get_metpan_rec(panel, rec) == 1 && row < rec.size_count) {
        width = rec.sizes[static_cast<std::size_t>(row)].width;
        length = rec.sizes[static_cast<std::size_t>(row)].length;
    }
    cls_metpan();
}

}  // namespace

int coverage_material(HWND dialog, int id, int mode)
{
    const int number = get_material_entry(GetDlgItem(dialog, id), mode);
    return number < -1 || number > 999 ? -1 : number;
}

void fill_item_combo(HWND dialog, int id, int material, int warn)
{
    HWND combo = GetDlgItem(dialog, id);
    fill_item_list(combo, 1);
    select_material_entry(combo, material, warn, 1);
}

void coverage_fields_fill(HWND page, const COVERAGE_FIELDS& f, int warn)
{
    combo_set_strings(GetDlgItem(page, COVERAGE_TYPE_COMBO), COVERAGE_TYPES, 2, f.coverage_type != 0 ? 1 : 0);
    HWND metpan = GetDlgItem(page, IDC_METPAN);
    fill_metpan_list(metpan, 2);
    select_material_entry(metpan, f.panel_material, warn, 2);
    // The width goes from feet to inches while the length stays in feet, matching the "in x ft"
    // label: a 2 by 10 foot panel is passed as 24 and 10.
    fill_panelsize_list(GetDlgItem(page, IDC_PANELSIZE), f.panel_material, f.panel_width * 12.0, f.panel_length);
    SetDlgItemTextA(page, IDC_PANELSIZE_UNIT, is_metric() ? "m x m" : "in x ft");
    set_dlg_value(page, IDC_OVERLAP, f.overlap, 6, 4, 0, UT_INCHES_M);
    set_unit_label(GetDlgItem(page, IDC_OVERLAP_UNIT), UT_INCHES_M);
    fill_item_combo(page, IDC_OVERLAP_MATERIAL, f.overlap_material, warn);
    EnableWindow(GetDlgItem(page, IDC_OVERLAP_MATERIAL), f.overlap > 0.0);
    HWND tile = GetDlgItem(page, COVERAGE_TILE_COMBO);
    fill_tileshingle_list(tile, 2);
    select_material_entry(tile, f.tile_material, 0, 2);
    // Reads the tile back from the combo, so it has to follow the selection above.
    defaults_show_tilesize(page);
    set_dlg_value(page, IDC_WASTE, f.waste_factor, 6, 4, 0, UT_NUMBER);
    fill_item_combo(page, IDC_SUBSTRATE, f.substrate_material, warn);
    defaults_show_coveragefields(page);
}

void coverage_fields_read(HWND page, COVERAGE_FIELDS& f)
{
    // No selection (-1) counts as metal panels.
    f.coverage_type = selection(page, COVERAGE_TYPE_COMBO) == 1 ? 1 : 0;
    f.panel_material = coverage_material(page, IDC_METPAN, 2);
    // Needs panel_material from the line above, and supplies the length that limits the overlap
    // below.
    chosen_size(page, f.panel_material, f.panel_width, f.panel_length);
    // Overlap is in inches and panel length in feet, so half the length is 12 / 2 = 6 times the
    // feet: a 10 foot panel allows 60 inches. Without a chosen size the length is 0, and the
    // overlap becomes 0 too.
    f.overlap = get_dlg_value(page, IDC_OVERLAP, 8, UT_INCHES_M);
    if (f.overlap < 0.0)
        f.overlap = 0.0;
    // At most half the panel length.
    if (f.overlap > 6.0 * f.panel_length)
        f.overlap = 6.0 * f.panel_length;
    f.overlap_material = coverage_material(page, IDC_OVERLAP_MATERIAL, 1);
    f.tile_material = coverage_material(page, COVERAGE_TILE_COMBO, 2);
    f.waste_factor = get_dlg_value(page, IDC_WASTE, 8, UT_NUMBER);
    if (f.waste_factor < 0.0)
        f.waste_factor = 0.0;
    f.substrate_material = coverage_material(page, IDC_SUBSTRATE, 1);
}

int coverage_fields_command(HWND page, int id, int code)
{
    // Another panel has other sizes, so the list is rebuilt with 0 by 0 in place of a size to look
    // for.
    if (id == IDC_METPAN && code == CBN_SELENDOK)
        fill_panelsize_list(GetDlgItem(page, IDC_PANELSIZE), get_material_entry(GetDlgItem(page, IDC_METPAN), 2), 0.0,
                            0.0);
    else if (id == IDC_OVERLAP && code == EN_CHANGE)
        enable_overlap_material(page);
    else if (id == COVERAGE_TILE_COMBO && code == CBN_SELCHANGE)
        defaults_show_tilesize(page);
    else if (id == COVERAGE_TYPE_COMBO && code == CBN_SELCHANGE)
        defaults_show_coveragefields(page);
    else
        return 0;
    return 1;
}

int fastener_unit_type(int unit)
{
    switch (unit) {
    case 1: return UT_ONCENTRE;
    case 2: return UT_PER_SQFT;
    case 3: return UT_PER_SQFT2;
    // Units 0 and 4 (per clip, per panel) are plain counts without a length or area to convert;
    // values out of range are treated alike.
    default: return UT_NUMBER2;
    }
}

void fastener_fields_fill(HWND page, const FASTENER_FIELDS& f, int warn)
{
    fill_item_combo(page, IDC_CLIP, f.clip_material, warn);
    set_dlg_value(page, IDC_CLIP_AMOUNT, f.clip_amount, 6, 4, 0, UT_ONCENTRE);
    set_unit_label(GetDlgItem(page, IDC_CLIP_UNIT), UT_ONCENTRE);
    fill_item_combo(page, IDC_FASTENER, f.fastener_material, warn);
    // Limits the combo index to the five entries. The amount below may use the raw unit, because
    // an invalid one and unit 0 both give UT_NUMBER2.
    const int unit = f.fastener_unit >= 0 && f.fastener_unit <= 4 ? f.fastener_unit : 0;
    combo_set_strings(GetDlgItem(page, IDC_FASTENER_UNIT), is_metric() ? UNITS_METRIC : UNITS_IMPERIAL, 5, unit);
    set_dlg_value(page, IDC_FASTENER_AMOUNT, f.fastener_amount, 6, 4, 0, fastener_unit_type(f.fastener_unit));
}

void fastener_fields_read(HWND page, FASTENER_FIELDS& f)
{
    f.clip_material = coverage_material(page, IDC_CLIP, 1);
    f.clip_amount = get_dlg_value(page, IDC_CLIP_AMOUNT, 8, UT_ONCENTRE);
    f.fastener_material = coverage_material(page, IDC_FASTENER, 1);
    // The unit has to be read before the amount, whose conversion depends on it.
    const int unit = selection(page, IDC_FASTENER_UNIT);
    f.fastener_unit = unit >= 0 && unit <= 4 ? unit : 0;
    f.fastener_amount = get_dlg_value(page, IDC_FASTENER_AMOUNT, 8, fastener_unit_type(f.fastener_unit));
}

INT_PTR coversheet_page(COVERSHEET_STATE* sheet, int index, HWND page, UINT msg, LPARAM lparam,
                        const std::function<void()>& fill, const std::function<void()>& read)
{
    // Windows sends this for an owner-drawn combo before WM_INITDIALOG, so it is answered ahead of
    // the test for a running sheet.
    if (msg == WM_MEASUREITEM)
        return measure_matlist_item(reinterpret_cast<MEASUREITEMSTRUCT*>(lparam));
    if (msg == WM_DRAWITEM)
        return draw_matlist_item(reinterpret_cast<const DRAWITEMSTRUCT*>(lparam), 0);
    if (msg == WM_INITDIALOG)
        return TRUE;
    if (msg != WM_NOTIFY || !sheet)
        return FALSE;
    const auto* hdr = reinterpret_cast<const NMHDR*>(lparam);
    // The index must be below 4, the size of the filled array.
    const auto slot = static_cast<std::size_t>(index);
    switch (hdr->code) {
    case PSN_SETACTIVE:
        // The flag belongs to the whole sheet, so moving to another page does not pull the frame
        // back after the user has dragged it.
        if (!sheet->centred) {
            sheet->centred = true;
            center_window(GetParent(page));
        }
        // Filling once keeps the user's edits when a page is shown again. The flag is set before
        // fill() runs, so a nested activation would not fill twice.
        if (!sheet->filled[slot]) {
            sheet->filled[slot] = true;
            fill();
        }
        break;
    case PSN_APPLY:
        sheet->applied = true;
        // A page that was not opened has controls without the caller's values; reading it would
        // overwrite the settings with blanks.
        if (sheet->filled[slot])
            read();
        break;
    default: break;
    }
    // A dialog procedure returns a notification's result through DWLP_MSGRESULT, with TRUE to say
    // it is set. PSNRET_NOERROR is 0, which also accepts the activation or the leaving of a page.
    SetWindowLongPtrA(page, DWLP_MSGRESULT, PSNRET_NOERROR);
    return TRUE;
}

INT_PTR run_coversheet(HWND parent, const std::string& caption, std::span<const COVERSHEET_PAGE> pages)
{
    // The header points into this vector and into the caption, so both must live until
    // PropertySheetA returns, which for this modal sheet is after it closes. The elements start
    // zeroed, leaving the unused fields empty.
    std::vector<PROPSHEETPAGEA> sheet_pages(pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        PROPSHEETPAGEA& p = sheet_pages[i];
        p.dwSize = sizeof(PROPSHEETPAGEA);
        p.dwFlags = pages[i].title ? PSP_USETITLE : 0;
        p.pszTemplate = pages[i].template_name;
        p.pszTitle = pages[i].title;
        p.pfnDlgProc = pages[i].proc;
    }
    PROPSHEETHEADERA header{};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_USECALLBACK;
    header.hwndParent = parent;
    header.pszCaption = caption.c_str();
    header.nPages = static_cast<UINT>(sheet_pages.size());
    header.nStartPage = 0;
    header.ppsp = sheet_pages.data();
    header.pfnCallback = propsheet_callback;
    return PropertySheetA(&header);
}
