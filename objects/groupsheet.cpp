// The group coverage sheet: the coverage settings of a group or of a group
// template on two pages, "Coverage" and "Clips and Fasteners". Each page
// fills itself when first shown and is read back only when the sheet is
// closed with OK.
#include <array>
#include <string>

#include "materials/metpan.h"
#include "materials/picklists.h"
#include "model/matlistdraw.h"
#include "model/units.h"
#include "model/winutil.h"
#include "objects/objdlgutil.h"
#include "objects/objdialogs.h"
#include "platform/commctrl.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/user.h"

namespace {

enum : int {
    // Coverage page.
    IDC_COVERAGE_TYPE = 800,
    IDC_METPAN = 100,
    IDC_PANELSIZE = 102,
    IDC_PANELSIZE_UNIT = 503,
    IDC_OVERLAP = 104,
    IDC_OVERLAP_UNIT = 501,
    IDC_SUBSTRATE = 111,
    IDC_GRID = 115,
    IDC_PARTIAL = 114,
    IDC_OVERLAP_MATERIAL = 116,
    IDC_SEQUENCE = 117,
    IDC_FLATSHEET = 118,
    IDC_TILE = 700,
    IDC_WASTE = 702,
    // Clips and fasteners page.
    IDC_CLIP = 160,
    IDC_CLIP_AMOUNT = 161,
    IDC_FASTENER = 162,
    IDC_FASTENER_AMOUNT = 163,
    IDC_FASTENER_UNIT = 164,
    IDC_CLIP_UNIT = 900,
};

// One opening of the sheet: the working copy and its flags.
struct SheetState {
    GROUPTEMPLATE_REC rec;
    bool applied = false;
    bool centred = false;
    std::array<bool, 2> filled{};
};
SheetState* g_sheet = nullptr;

const char* const COVERAGE_TYPES[] = {"Metal Panels", "Tiles/Shingles"};
const char* const GRID_NAMES[] = {"Vertical", "Horizontal"};
const char* const SEQUENCE_NAMES[] = {"Right to Left", "Left to Right", "Customized"};
const char* const UNITS_IMPERIAL[] = {"Per Clip", "Inches O.C.", "Per Square Foot", "Per 100 Square Feet",
                                      "Per Panel"};
const char* const UNITS_METRIC[] = {"Per Clip", "Meters O.C.", "Per Square Meter", "Per 100 Square Meters",
                                    "Per Panel"};

// The quantity type of a fastener amount by its unit.
int fastener_unit_type(int unit)
{
    switch (unit) {
    case 1:
        return UT_ONCENTRE;
    case 2:
        return UT_PER_SQFT;
    case 3:
        return UT_PER_SQFT2;
    default:
        return UT_NUMBER2;
    }
}

void add_strings(HWND dialog, int id, const char* const* texts, int count, int selected)
{
    combo_set_strings(GetDlgItem(dialog, id), texts, count, selected);
}

int selection(HWND dialog, int id) { return static_cast<int>(SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0)); }

// A material number of a combo, -1 outside -1..999.
int material_of(HWND dialog, int id, int mode)
{
    const int number = get_material_entry(GetDlgItem(dialog, id), mode);
    return number < -1 || number > 999 ? -1 : number;
}

void fill_items(HWND dialog, int id, int material)
{
    HWND combo = GetDlgItem(dialog, id);
    fill_item_list(combo, 1);
    select_material_entry(combo, material, 0, 1);
}

void enable_overlap_material(HWND dialog)
{
    EnableWindow(GetDlgItem(dialog, IDC_OVERLAP_MATERIAL), get_dlg_value(dialog, IDC_OVERLAP, 8, UT_INCHES_M) > 0.0);
}

void coverage_fill(HWND page, const GROUPTEMPLATE_REC& r)
{
    add_strings(page, IDC_COVERAGE_TYPE, COVERAGE_TYPES, 2, r.coverage_type == 1 ? 1 : 0);
    HWND metpan = GetDlgItem(page, IDC_METPAN);
    fill_metpan_list(metpan, 2);
    select_material_entry(metpan, r.metalpanel_material, 0, 2);
    fill_panelsize_list(GetDlgItem(page, IDC_PANELSIZE), r.metalpanel_material, r.metalpanel_width,
                        r.metalpanel_length / 12.0);
    SetDlgItemTextA(page, IDC_PANELSIZE_UNIT, is_metric() ? "m x m" : "in x ft");
    set_dlg_value(page, IDC_OVERLAP, r.overlap, 6, 4, 0, UT_INCHES_M);
    set_unit_label(GetDlgItem(page, IDC_OVERLAP_UNIT), UT_INCHES_M);
    fill_items(page, IDC_OVERLAP_MATERIAL, r.overlap_material);
    EnableWindow(GetDlgItem(page, IDC_OVERLAP_MATERIAL), r.overlap > 0.0);
    fill_items(page, IDC_SUBSTRATE, r.substrate_material);
    HWND flat = GetDlgItem(page, IDC_FLATSHEET);
    fill_flatsheet_list(flat, 1);
    select_material_entry(flat, r.flatsheet_material, 0, 1);
    add_strings(page, IDC_GRID, GRID_NAMES, 2, r.grid_orientation == 1 ? 1 : 0);
    const int partial = r.partial_type >= 1 && r.partial_type <= 5 ? r.partial_type : 0;
    add_strings(page, IDC_PARTIAL, OBJ_PARTIAL_NAMES, OBJ_PARTIAL_COUNT, partial);
    const int sequence = r.sequence_type == 1 || r.sequence_type == 2 ? r.sequence_type : 0;
    add_strings(page, IDC_SEQUENCE, SEQUENCE_NAMES, 3, sequence);
    HWND tile = GetDlgItem(page, IDC_TILE);
    fill_tileshingle_list(tile, 2);
    select_material_entry(tile, r.tileshingle_material, 0, 2);
    defaults_show_tilesize(page);
    set_dlg_value(page, IDC_WASTE, r.tileshingle_waste, 6, 4, 0, UT_NUMBER);
    defaults_show_coveragefields(page);
}

// Width and length (inches) of the chosen size row of the panel; both 0
// without a row or a readable panel.
void chosen_size(HWND page, int panel, double& width, double& length)
{
    width = 0.0;
    length = 0.0;
    const int row = selection(page, IDC_PANELSIZE);
    if (row < 0)
        return;
    opn_metpan();
    METPAN_REC rec;
    if (get_metpan_rec(panel, rec) == 1 && rec.size_count > 0 && row < rec.size_count) {
        width = rec.sizes[static_cast<std::size_t>(row)].width * 12.0;
        length = rec.sizes[static_cast<std::size_t>(row)].length * 12.0;
    }
    cls_metpan();
}

void coverage_read(HWND page, GROUPTEMPLATE_REC& r)
{
    r.coverage_type = selection(page, IDC_COVERAGE_TYPE) == 1 ? 1 : 0;
    r.metalpanel_material = material_of(page, IDC_METPAN, 2);
    chosen_size(page, r.metalpanel_material, r.metalpanel_width, r.metalpanel_length);
    r.overlap = get_dlg_value(page, IDC_OVERLAP, 8, UT_INCHES_M);
    if (r.overlap < 0.0)
        r.overlap = 0.0;
    if (r.overlap > r.metalpanel_length / 2.0)
        r.overlap = r.metalpanel_length / 2.0;
    r.overlap_material = material_of(page, IDC_OVERLAP_MATERIAL, 1);
    r.substrate_material = material_of(page, IDC_SUBSTRATE, 1);
    r.flatsheet_material = material_of(page, IDC_FLATSHEET, 1);
    r.grid_orientation = selection(page, IDC_GRID) == 1 ? 1 : 0;
    const int partial = selection(page, IDC_PARTIAL);
    r.partial_type = partial >= 0 && partial <= 5 ? partial : 0;
    const int sequence = selection(page, IDC_SEQUENCE);
    r.sequence_type = sequence == 1 || sequence == 2 ? sequence : 0;
    r.tileshingle_material = material_of(page, IDC_TILE, 2);
    r.tileshingle_waste = get_dlg_value(page, IDC_WASTE, 8, UT_NUMBER);
    if (r.tileshingle_waste < 0.0)
        r.tileshingle_waste = 0.0;
}

void fasteners_fill(HWND page, const GROUPTEMPLATE_REC& r)
{
    fill_items(page, IDC_CLIP, r.clip_material);
    set_dlg_value(page, IDC_CLIP_AMOUNT, r.clip_amount, 6, 4, 0, UT_ONCENTRE);
    set_unit_label(GetDlgItem(page, IDC_CLIP_UNIT), UT_ONCENTRE);
    fill_items(page, IDC_FASTENER, r.fastener_material);
    const int unit = r.fastener_unit >= 1 && r.fastener_unit <= 4 ? r.fastener_unit : 0;
    add_strings(page, IDC_FASTENER_UNIT, is_metric() ? UNITS_METRIC : UNITS_IMPERIAL, 5, unit);
    set_dlg_value(page, IDC_FASTENER_AMOUNT, r.fastener_amount, 6, 4, 0, fastener_unit_type(r.fastener_unit));
}

void fasteners_read(HWND page, GROUPTEMPLATE_REC& r)
{
    r.clip_material = material_of(page, IDC_CLIP, 1);
    r.clip_amount = get_dlg_value(page, IDC_CLIP_AMOUNT, 8, UT_ONCENTRE);
    r.fastener_material = material_of(page, IDC_FASTENER, 1);
    const int unit = selection(page, IDC_FASTENER_UNIT);
    r.fastener_unit = unit >= 0 && unit <= 4 ? unit : 0;
    r.fastener_amount = get_dlg_value(page, IDC_FASTENER_AMOUNT, 8, fastener_unit_type(r.fastener_unit));
}

// The page protocol: fill on the first activation (the sheet's first
// activation also centres the frame), read back on OK.
INT_PTR page_proc(int index, HWND page, UINT msg, LPARAM lparam, void (*fill)(HWND, const GROUPTEMPLATE_REC&),
                  void (*read)(HWND, GROUPTEMPLATE_REC&))
{
    if (msg == WM_MEASUREITEM)
        return measure_matlist_item(reinterpret_cast<MEASUREITEMSTRUCT*>(lparam));
    if (msg == WM_DRAWITEM)
        return draw_matlist_item(reinterpret_cast<const DRAWITEMSTRUCT*>(lparam), 0);
    if (msg == WM_INITDIALOG)
        return TRUE;
    if (msg != WM_NOTIFY || !g_sheet)
        return FALSE;
    const auto* hdr = reinterpret_cast<const NMHDR*>(lparam);
    SheetState& s = *g_sheet;
    switch (hdr->code) {
    case PSN_SETACTIVE:
        if (!s.centred) {
            s.centred = true;
            center_window(GetParent(page));
        }
        if (!s.filled[static_cast<std::size_t>(index)]) {
            s.filled[static_cast<std::size_t>(index)] = true;
            fill(page, s.rec);
        }
        break;
    case PSN_APPLY:
        s.applied = true;
        if (s.filled[static_cast<std::size_t>(index)])
            read(page, s.rec);
        break;
    default:
        break;
    }
    SetWindowLongPtrA(page, DWLP_MSGRESULT, PSNRET_NOERROR);
    return TRUE;
}

}  // namespace

INT_PTR GroupObjectMaterials1PageDlgProc(HWND page, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg == WM_COMMAND) {
        const int id = LOWORD(wparam);
        const int code = HIWORD(wparam);
        if (id == IDC_METPAN && code == CBN_SELENDOK)
            fill_panelsize_list(GetDlgItem(page, IDC_PANELSIZE), get_material_entry(GetDlgItem(page, IDC_METPAN), 2),
                                0.0, 0.0);
        else if (id == IDC_OVERLAP && code == EN_CHANGE)
            enable_overlap_material(page);
        else if (id == IDC_TILE && code == CBN_SELCHANGE)
            defaults_show_tilesize(page);
        else if (id == IDC_COVERAGE_TYPE && code == CBN_SELCHANGE)
            defaults_show_coveragefields(page);
        else
            return FALSE;
        return TRUE;
    }
    return page_proc(0, page, msg, lparam, coverage_fill, coverage_read);
}

INT_PTR GroupObjectMaterials2PageDlgProc(HWND page, UINT msg, WPARAM, LPARAM lparam)
{
    return page_proc(1, page, msg, lparam, fasteners_fill, fasteners_read);
}

int groupobject_materials_sheet(HWND parent, int guard, int caption_kind, const char* name, GROUPTEMPLATE_REC& rec)
{
    SheetState state;
    state.rec = rec;
    SheetState* outer = g_sheet;
    g_sheet = &state;

    PROPSHEETPAGEA pages[2]{};
    const char* templates[2] = {"GroupObjectMaterials1PageDlg", "GroupObjectMaterials2PageDlg"};
    const char* titles[2] = {"   Coverage   ", "   Clips and Fasteners   "};
    const DLGPROC procs[2] = {GroupObjectMaterials1PageDlgProc, GroupObjectMaterials2PageDlgProc};
    for (int i = 0; i < 2; ++i) {
        pages[i].dwSize = sizeof(PROPSHEETPAGEA);
        pages[i].dwFlags = PSP_USETITLE;
        pages[i].pszTemplate = templates[i];
        pages[i].pszTitle = titles[i];
        pages[i].pfnDlgProc = procs[i];
    }
    const std::string caption =
        std::string(caption_kind == 1 ? "Group Object Template: " : "Group Object Materials     Group: ") +
        (name ? name : "");
    PROPSHEETHEADERA header{};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_USECALLBACK;
    header.hwndParent = parent;
    header.pszCaption = caption.c_str();
    header.nPages = 2;
    header.nStartPage = 0;
    header.ppsp = pages;
    header.pfnCallback = propsheet_callback;

    INT_PTR result = 0;
    {
        PlanWindowsGuard off(guard);
        result = PropertySheetA(&header);
    }
    g_sheet = outer;
    if (result < 1 || !state.applied)
        return 0;
    rec = state.rec;
    return 1;
}
