// The group coverage sheet: the coverage settings of a group or of a group
// template on two pages, "Coverage" and "Clips and Fasteners". Each page
// fills itself when first shown and is read back only when the sheet is
// closed with OK.
#include <string>

#include "materials/coverpages.h"
#include "materials/picklists.h"
#include "model/winutil.h"
#include "objects/objdlgutil.h"
#include "objects/objdialogs.h"
#include "platform/commctrl.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/user.h"

namespace {

enum : int {
    // Coverage page, besides the shared coverage controls.
    IDC_GRID = 115,
    IDC_PARTIAL = 114,
    IDC_SEQUENCE = 117,
    IDC_FLATSHEET = 118,
};

// One opening of the sheet: the working copy and its flags.
struct SheetState {
    GROUPTEMPLATE_REC rec;
    COVERSHEET_STATE pages;
};
// The page procedures receive just a window and a message, so they reach the working copy through
// this pointer. It points into the stack frame of groupobject_materials_sheet and is null while no
// sheet is open.
SheetState* g_sheet = nullptr;

const char* const GRID_NAMES[] = {"Vertical", "Horizontal"};
const char* const SEQUENCE_NAMES[] = {"Right to Left", "Left to Right", "Customized"};

void add_strings(HWND dialog, int id, const char* const* texts, int count, int selected)
{
    combo_set_strings(GetDlgItem(dialog, id), texts, count, selected);
}

// CB_GETCURSEL gives -1 when nothing is selected, so callers must map that to a valid code.
int selection(HWND dialog, int id) { return static_cast<int>(SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0)); }

// A group keeps its panel size in inches.
COVERAGE_FIELDS coverage_fields(const GROUPTEMPLATE_REC& r)
{
    COVERAGE_FIELDS f;
    f.coverage_type = r.coverage_type == 1 ? 1 : 0;
    f.panel_material = r.metalpanel_material;
    // The page fields hold feet: a stored 36 inches becomes 3.0 here, and coverage_read multiplies
    // by 12 on the way back. Change both together.
    f.panel_width = r.metalpanel_width / 12.0;
    f.panel_length = r.metalpanel_length / 12.0;
    f.overlap = r.overlap;
    f.overlap_material = r.overlap_material;
    f.tile_material = r.tileshingle_material;
    f.waste_factor = r.tileshingle_waste;
    f.substrate_material = r.substrate_material;
    return f;
}

void coverage_fill(HWND page, const GROUPTEMPLATE_REC& r)
{
    coverage_fields_fill(page, coverage_fields(r), 0);
    HWND flat = GetDlgItem(page, IDC_FLATSHEET);
    fill_flatsheet_list(flat, 1);
    select_material_entry(flat, r.flatsheet_material, 0, 1);
    add_strings(page, IDC_GRID, GRID_NAMES, 2, r.grid_orientation == 1 ? 1 : 0);
    // A stored code the list does not have, such as 7, selects entry 0 instead of leaving the
    // combo box blank.
    const int partial = r.partial_type >= 1 && r.partial_type <= 5 ? r.partial_type : 0;
    add_strings(page, IDC_PARTIAL, OBJ_PARTIAL_NAMES, OBJ_PARTIAL_COUNT, partial);
    const int sequence = r.sequence_type == 1 || r.sequence_type == 2 ? r.sequence_type : 0;
    add_strings(page, IDC_SEQUENCE, SEQUENCE_NAMES, 3, sequence);
}

void coverage_read(HWND page, GROUPTEMPLATE_REC& r)
{
    // Starting from the record's present values means a field that coverage_fields_read leaves
    // alone goes back unchanged.
    COVERAGE_FIELDS f = coverage_fields(r);
    coverage_fields_read(page, f);
    r.coverage_type = f.coverage_type;
    r.metalpanel_material = f.panel_material;
    r.metalpanel_width = f.panel_width * 12.0;
    r.metalpanel_length = f.panel_length * 12.0;
    r.overlap = f.overlap;
    r.overlap_material = f.overlap_material;
    r.tileshingle_material = f.tile_material;
    r.tileshingle_waste = f.waste_factor;
    r.substrate_material = f.substrate_material;
    r.flatsheet_material = coverage_material(page, IDC_FLATSHEET, 1);
    r.grid_orientation = selection(page, IDC_GRID) == 1 ? 1 : 0;
    const int partial = selection(page, IDC_PARTIAL);
    // No selection (-1) is stored as 0, the same fallback that coverage_fill uses.
    r.partial_type = partial >= 0 && partial <= 5 ? partial : 0;
    const int sequence = selection(page, IDC_SEQUENCE);
    r.sequence_type = sequence == 1 || sequence == 2 ? sequence : 0;
}

FASTENER_FIELDS fastener_fields(const GROUPTEMPLATE_REC& r)
{
    return FASTENER_FIELDS{r.clip_material, r.clip_amount, r.fastener_material, r.fastener_amount, r.fastener_unit};
}

void fasteners_fill(HWND page, const GROUPTEMPLATE_REC& r) { fastener_fields_fill(page, fastener_fields(r), 0); }

void fasteners_read(HWND page, GROUPTEMPLATE_REC& r)
{
    FASTENER_FIELDS f = fastener_fields(r);
    fastener_fields_read(page, f);
    r.clip_material = f.clip_material;
    r.clip_amount = f.clip_amount;
    r.fastener_material = f.fastener_material;
    r.fastener_amount = f.fastener_amount;
    r.fastener_unit = f.fastener_unit;
}

INT_PTR page_proc(int index, HWND page, UINT msg, LPARAM lparam, void (*fill)(HWND, const GROUPTEMPLATE_REC&),
                  void (*read)(HWND, GROUPTEMPLATE_REC&))
{
    // Hands the state, the page number and two callbacks to coversheet_page, which decides when to
    // run them. With no sheet open the state pointer is null; the callbacks dereference g_sheet,
    // so they must run only while one is open.
    return coversheet_page(
        g_sheet ? &g_sheet->pages : nullptr, index, page, msg, lparam, [&] { fill(page, g_sheet->rec); },
        [&] { read(page, g_sheet->rec); });
}

}  // namespace

INT_PTR GroupObjectMaterials1PageDlgProc(HWND page, UINT msg, WPARAM wparam, LPARAM lparam)
{
    // Commands go to the shared coverage controls and end here; coversheet_page gets the other
    // messages of this page. The second page passes it commands as well.
    if (msg == WM_COMMAND)
        return coverage_fields_command(page, LOWORD(wparam), HIWORD(wparam)) ? TRUE : FALSE;
    return page_proc(0, page, msg, lparam, coverage_fill, coverage_read);
}

INT_PTR GroupObjectMaterials2PageDlgProc(HWND page, UINT msg, WPARAM, LPARAM lparam)
{
    return page_proc(1, page, msg, lparam, fasteners_fill, fasteners_read);
}

// Edits a copy of rec and returns 1 with the changes in rec, or 0 with rec untouched.
int groupobject_materials_sheet(HWND parent, int guard, int caption_kind, const char* name, GROUPTEMPLATE_REC& rec)
{
    SheetState state;
    state.rec = rec;
    // The previous pointer is put back after the run, so a sheet opened from within another does
    // not leave the outer one without its state.
    SheetState* outer = g_sheet;
    g_sheet = &state;

    static constexpr COVERSHEET_PAGE pages[] = {
        {"GroupObjectMaterials1PageDlg", "   Coverage   ", GroupObjectMaterials1PageDlgProc},
        {"GroupObjectMaterials2PageDlg", "   Clips and Fasteners   ", GroupObjectMaterials2PageDlgProc},
    };
    const std::string caption =
        std::string(caption_kind == 1 ? "Group Object Template: " : "Group Object Materials     Group: ") +
        (name ? name : "");
    INT_PTR result = 0;
    {
        // The inner braces end the guard's life as soon as the sheet closes, so the plan window
        // and world map are enabled again before the result is looked at.
        PlanWindowsGuard off(guard);
        result = run_coversheet(parent, caption, pages);
    }
    g_sheet = outer;
    // Both tests must pass: a positive result alone does not copy the edits back unless the pages
    // were also applied.
    if (result < 1 || !state.pages.applied)
        return 0;
    rec = state.rec;
    return 1;
}
