// "SecSummDlg": every listed section's defaults in one grid, read back
// with each kind of bad value reset and reported once; "SecSummPODlg",
// the print options of its listing; "ListDlg", the sections and group
// objects the plan shows.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/shell/mainwnd.h"
#include "app/settings/projectdlgs.h"
#include "planview/modes/modes.h"
#include "estimating/sectlist.h"
#include "materials/metpan.h"
#include "materials/griddialog.h"
#include "materials/ssgrid.h"
#include "materials/tileshingle.h"
#include "model/message.h"
#include "model/namelist.h"
#include "model/numtext.h"
#include "model/shellhooks.h"
#include "model/secinfo.h"
#include "model/sections.h"
#include "output/listings.h"
#include "model/storehooks.h"
#include "model/templates.h"
#include "model/units.h"
#include "model/winutil.h"
#include "objects/objlists.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/paths.h"
#include "platform/user.h"

namespace {

constexpr int GRID_ID = 300, ID_PRINT = 101;

// The sheet's columns.
enum Col : int {
    // The order is load-bearing. COLUMNS is indexed by it, the eight detail headings must match
    // ADI_COUNT so that C_FLAT lands on "Flat Sheet" (14 + 8 = 22), and the four offset columns
    // from C_RIDGE_OFF on are reached by adding 0 to 3. A new column needs an entry here, a row at
    // the same place in COLUMNS, and a line in both fill_row and read_row.
    C_SECTION, C_COVERAGE, C_PANEL, C_WIDTH, C_LENGTH, C_OVERLAP, C_OVERLAP_ITEM, C_GRID, C_PARTIAL, C_TILE,
    C_WASTE, C_CONE_WIDTH, C_CONE_PARTIAL, C_SUBSTRATE, C_DETAIL0, C_FLAT = C_DETAIL0 + ADI_COUNT, C_RIDGE_OFF,
    C_HIP_OFF, C_VALLEY_OFF, C_EAVE_OFF, C_CLIP, C_CLIP_AMOUNT, C_FASTENER, C_FAST_AMOUNT, C_FAST_UNIT, C_COUNT
};

// One column as secsumm_build hands it to set_sscolumn; the unit is turned into its label text
// there.
struct ColumnDef {
    const char* heading;
    int length, width, read_only, upper, type;
    int unit;  // UNIT_TYPE of the unit text, 0 none, -1 "%"
};
// Rows stand in Col order. "Fast Amount" has unit 0, hence no label, because its unit changes from
// row to row with the letter in "Fast UM".
constexpr ColumnDef COLUMNS[C_COUNT] = {
    {"Section", 24, 13, 1, 1, SSCELL_TEXT, 0},
    {"Coverage", 1, 8, 0, 1, SSCELL_COVERAGE_TYPE, 0},
    {"Mtl Mat", 3, 8, 0, 0, SSCELL_METAL_PANEL, 0},
    {"Mtl Wid", 6, 6, 0, 0, SSCELL_PANEL_WIDTH, 5},
    {"Mtl Len", 6, 6, 0, 0, SSCELL_PANEL_LENGTH, 4},
    {"Mtl Ovr", 6, 6, 0, 0, SSCELL_TEXT, 5},
    {"Mtl Ovr Item", 3, 8, 0, 0, SSCELL_ITEM, 0},
    {"Mtl Grid", 1, 7, 0, 1, SSCELL_GRID_ORIENTATION, 0},
    {"Mtl Partial", 1, 7, 0, 1, SSCELL_PARTIAL_PANEL, 0},
    {"Tile Mat", 3, 8, 0, 0, SSCELL_TILE_SHINGLE, 0},
    {"Tile Waste", 6, 6, 0, 0, SSCELL_TEXT, -1},
    {"Cone Wid", 6, 6, 0, 0, SSCELL_TEXT, 5},
    {"Prtl Cone", 1, 6, 0, 1, SSCELL_CONE_PARTIAL, 0},
    {"Sub Item", 3, 8, 0, 0, SSCELL_ITEM, 0},
    {"Ridge Det", 3, 8, 0, 0, SSCELL_DETAIL_RIDGE, 0},
    {"Hip Det", 3, 8, 0, 0, SSCELL_DETAIL_RIDGE + 1, 0},
    {"Val Det", 3, 8, 0, 0, SSCELL_DETAIL_RIDGE + 2, 0},
    {"Eave Det", 3, 8, 0, 0, SSCELL_DETAIL_RIDGE + 3, 0},
    {"Trans Det", 3, 8, 0, 0, SSCELL_DETAIL_RIDGE + 4, 0},
    {"Rake Det", 3, 8, 0, 0, SSCELL_DETAIL_RIDGE + 5, 0},
    {"Side Det", 3, 8, 0, 0, SSCELL_DETAIL_RIDGE + 6, 0},
    {"Head Det", 3, 8, 0, 0, SSCELL_DETAIL_HEADWALL, 0},
    {"Flat Sheet", 3, 8, 0, 0, SSCELL_FLAT_SHEET, 0},
    {"Ridge Off", 6, 6, 0, 0, SSCELL_TEXT, 5},
    {"Hip Off", 6, 6, 0, 0, SSCELL_TEXT, 5},
    {"Val Off", 6, 6, 0, 0, SSCELL_TEXT, 5},
    {"Eave Off", 6, 6, 0, 0, SSCELL_TEXT, 5},
    {"Clip Mat", 3, 8, 0, 0, SSCELL_ITEM, 0},
    {"Clip Amount", 6, 8, 0, 0, SSCELL_TEXT, 8},
    {"Fast Mat", 3, 8, 0, 0, SSCELL_ITEM, 0},
    {"Fast Amount", 6, 8, 0, 0, SSCELL_TEXT, 0},
    {"Fast UM", 1, 6, 0, 1, SSCELL_FASTENER_UNIT, 0},
};

// The warnings of secsumm_apply, in the order they are shown.
enum Warning : int { W_GRID, W_MATERIAL, W_SIZE, W_PARTIAL, W_COVERAGE, W_CONE_WIDTH, W_CONE_PARTIAL, W_FAST_UNIT, W_COUNT };
// Indexed by Warning, so both lists must keep the same order. The W_MATERIAL slot is null because
// secsumm_apply shows a full sentence of its own for that one and must not pass this entry on.
constexpr const char* WARNING_WORDS[W_COUNT] = {
    "Metal Panel Grid Style", nullptr,         "Metal Panel Width/Length", "Partial Panel Type",
    "Coverage Type",          "Cone/Dome Panel Width", "Cone/Dome Partial Panel", "Fastener Unit of Measure",
};

std::string real_text(double value) { return format_number(value, 6, 4); }
std::string int_text(int value) { return std::to_string(value); }

// The UNIT_TYPE of the fastener amount by the fastener unit.
int fastener_unit_type(int unit)
{
    // Units 0 and 4 both take the default, 11. fill_row and read_row must both convert through
    // this function, otherwise an amount nobody touched would change when the sheet is read back.
    switch (unit) {
    case 1: return 8;
    case 2: return 13;
    case 3: return 14;
    default: return 11;
    }
}

// The counterpart of the C_PARTIAL switch in read_row; a letter added here must be added there.
// Codes without a case, 6 for example, show as L and are read back as 1.
char partial_letter(int p)
{
    switch (p) {
    case 2: return 'R';
    case 3: return 'E';
    case 4: return 'M';
    case 5: return 'C';
    case 7: return 'A';
    case 8: return 'D';
    default: return 'L';
    }
}

// The counterpart of the C_CONE_PARTIAL switch in read_row. The letters are not interchangeable
// with those of partial_letter: M is 2 here and 4 there. Unlisted codes show as R, which is read
// back as 0.
char cone_partial_letter(int p)
{
    switch (p) {
    case 1: return 'L';
    case 2: return 'M';
    case 3: return 'E';
    case 4: return 'N';
    default: return 'R';
    }
}

// The counterpart of the C_FAST_UNIT switch in read_row. Unlisted codes show as C, which is read
// back as 0.
char fastener_letter(int u)
{
    switch (u) {
    case 1: return 'O';
    case 2: return 'S';
    case 3: return 'Q';
    case 4: return 'P';
    default: return 'C';
    }
}

// The dormer kinds are listed only while the 3-D section list holds them.
bool in_coverage_list(const char* name)
{
    for (const V3D_SECTLIST& n : coverage_list())
        if (iequals(n.name, name))
            return true;
    return false;
}

// A chain is represented by its first member alone, the one with no previous link. Of the kinds
// accepted here only SK_DORMER is also looked up in the coverage list; SK_BARREL_DORMER passes by
// its kind.
bool summary_lists(const SECT_REC& r)
{
    if (r.prev_connected != -1)
        return false;
    switch (r.kind) {
    case SK_REGULAR:
    case SK_CONE:
    case SK_BARREL:
    case SK_DOME:
    case SK_BARREL_DORMER: return true;
    case SK_DORMER: return in_coverage_list(r.name);
    default: return false;
    }
}

// Writes one record as text, converting stored values to display units. read_row undoes each
// conversion, so a unit type or factor changed here has to change there too.
void fill_row(SSDATA& sheet, int row, const SECT_REC& sect, const INF_REC& inf)
{
    auto put = [&](int col, const std::string& text) { set_sscell(sheet, row, col, text); };
    // The dots mark a section that has further members connected after it. secsumm_apply takes
    // them off again before it looks the name up.
    std::string name = sect.name;
    if (sect.next_connected != -1)
        name += "...";
    put(C_SECTION, name);
    put(C_COVERAGE, inf.coverage_type == 1 ? "T" : "M");
    put(C_PANEL, int_text(inf.panel_material));
    // The panel width is stored in a unit twelve times that of the overlap and cone width, which
    // use unit type 5 as they are. A stored 1.5 enters the conversion as 18.
    put(C_WIDTH, real_text(to_display_units(inf.panel_width * 12.0, 5)));
    put(C_LENGTH, real_text(to_display_units(inf.panel_length, 4)));
    put(C_OVERLAP, real_text(to_display_units(inf.overlap, 5)));
    put(C_OVERLAP_ITEM, int_text(inf.overlap_material));
    put(C_GRID, inf.grid_orientation == 'H' ? "H" : "V");
    put(C_PARTIAL, std::string(1, partial_letter(inf.partial_panel)));
    put(C_TILE, int_text(inf.tile_material));
    put(C_WASTE, real_text(inf.waste_factor));
    put(C_CONE_WIDTH, real_text(to_display_units(inf.cone_panel_width, 5)));
    put(C_CONE_PARTIAL, std::string(1, cone_partial_letter(static_cast<int>(inf.cone_partial_panel))));
    put(C_SUBSTRATE, int_text(inf.substrate_material));
    for (int d = 0; d < ADI_COUNT; ++d)
        put(C_DETAIL0 + d, int_text(inf.detail_material[static_cast<std::size_t>(d)]));
    put(C_FLAT, int_text(inf.flat_sheet_material));
    // Must stay in the order of the columns C_RIDGE_OFF to C_EAVE_OFF, and match the pointer array
    // in read_row.
    const double offsets[4] = {inf.ridge_offset, inf.hip_offset, inf.valley_offset, inf.eave_offset};
    for (int i = 0; i < 4; ++i)
        put(C_RIDGE_OFF + i, format_number(to_display_units(offsets[i], 5), 4, 2));
    put(C_CLIP, int_text(inf.clip_material));
    put(C_CLIP_AMOUNT, real_text(to_display_units(inf.clip_amount, 8)));
    put(C_FASTENER, int_text(inf.fastener_material));
    // The amount is converted by the row's own fastener unit, so it is only meaningful together
    // with the letter put in the next column.
    put(C_FAST_AMOUNT, real_text(to_display_units(inf.fastener_amount, fastener_unit_type(inf.fastener_unit))));
    put(C_FAST_UNIT, std::string(1, fastener_letter(inf.fastener_unit)));
}

// Gives the first undeleted section whose name matches without regard to case, or nullptr. The
// pointer refers to the node held by sec_list(), so the caller must not free it or keep it past a
// change to that list.
const SECT_NODE* section_named(const std::string& name)
{
    for (const auto& n : sec_list())
        if (!n->rec.deleted() && iequals(n->rec.name, name))
            return n.get();
    return nullptr;
}

// Lengths go through parse_length, while number_cell takes a plain number; the clip and fastener
// amounts use the latter.
double length_cell(const char* text, int unit_type) { return from_display_units(parse_length(text), unit_type); }
double number_cell(const char* text, int unit_type) { return from_display_units(c_atof(text), unit_type); }

// One row read back into rec; the warnings raised are set in warned.
void read_row(const SSDATA& sheet, int row, const SECT_REC& sect, INF_REC& rec, bool* warned)
{
    auto cell = [&](int col) { return std::string(sheet.cell(row, col)); };
    // An empty cell or one with several characters gives '\0', which matches no case and so falls
    // into the default of each switch, where the value is reset and the warning raised.
    auto letter = [&](int col) {
        std::string t = cell(col);
        return t.size() == 1 ? t[0] : '\0';
    };

    switch (letter(C_COVERAGE)) {
    case 'M': rec.coverage_type = 0; break;
    case 'T': rec.coverage_type = 1; break;
    default:
        rec.coverage_type = 0;
        warned[W_COVERAGE] = true;
    }
    int material = c_atoi(cell(C_PANEL));
    // The range is checked before the cast to 16 bits; 70000 would otherwise wrap to 4464 and pass
    // for a material number.
    if (material < -1 || material > 999)
        material = -1;
    rec.panel_material = static_cast<std::int16_t>(material);
    // Dividing by 12 undoes the factor fill_row applied.
    rec.panel_width = length_cell(sheet.cell(row, C_WIDTH), 5) / 12.0;
    rec.panel_length = length_cell(sheet.cell(row, C_LENGTH), 4);
    // This check runs whatever the coverage type is, so a tile row with no metal panel raises the
    // warning as well.
    if (rec.panel_material == -1) {
        warned[W_MATERIAL] = true;
    } else {
        METPAN_REC panel;
        opn_metpan();
        bool found = get_metpan_rec(rec.panel_material, panel) == 1;
        cls_metpan();
        // A panel without sizes counts as not found. This also guarantees that entry 0 exists for
        // the fallback below.
        if (!found || panel.size_count <= 0) {
            rec.panel_material = -1;
            warned[W_MATERIAL] = true;
        } else {
            // The typed size has to be one the panel is listed with. With no match (a negative
            // index) the first listed size is taken and the warning raised. On a match the listed
            // figures still replace the typed ones, so rounding in the cell text does not creep
            // into the record.
            int at = find_panel_size(rec.panel_width, rec.panel_length, panel.size_count, panel.sizes);
            const PANEL_SIZE& size = panel.sizes[static_cast<std::size_t>(at < 0 ? 0 : at)];
            if (at < 0)
                warned[W_SIZE] = true;
            rec.panel_width = size.width;
            rec.panel_length = size.length;
        }
    }
    // The limit is half the panel width in the overlap's unit: a width of 1.5 is 18 there, so at
    // most 9 is kept. It relies on the width settled above. The inner max keeps the upper bound
    // from falling below 0, which std::clamp requires. Values out of range are limited without a
    // warning.
    rec.overlap = std::clamp(length_cell(sheet.cell(row, C_OVERLAP), 5), 0.0, std::max(0.0, rec.panel_width * 6.0));
    rec.overlap_material = static_cast<std::int16_t>(c_atoi(cell(C_OVERLAP_ITEM)));
    switch (letter(C_GRID)) {
    case 'V':
    case 'H': rec.grid_orientation = letter(C_GRID); break;
    default:
        rec.grid_orientation = 'V';
        warned[W_GRID] = true;
    }
    switch (letter(C_PARTIAL)) {
    case 'A': rec.partial_panel = 7; break;
    case 'C': rec.partial_panel = 5; break;
    case 'D': rec.partial_panel = 8; break;
    case 'E': rec.partial_panel = 3; break;
    case 'M': rec.partial_panel = 4; break;
    case 'R': rec.partial_panel = 2; break;
    case 'L': rec.partial_panel = 1; break;
    default:
        rec.partial_panel = 1;
        warned[W_PARTIAL] = true;
    }
    rec.tile_material = static_cast<std::int16_t>(c_atoi(cell(C_TILE)));
    rec.waste_factor = std::max(0.0, c_atof(cell(C_WASTE)));

    // The widest cone panel allowed: the metal panel's width, or under tile coverage the tile's
    // width, with 24 when the tile record cannot be read.
    double reference = rec.panel_width * 12.0;
    if (rec.coverage_type == 1) {
        TILESHINGLE_REC tile;
        reference = read_tileshingle_rec(rec.tile_material, tile) == 1 ? tile.width : 24.0;
    }
    double cone = length_cell(sheet.cell(row, C_CONE_WIDTH), 5);
    // Up to half a unit over the reference is tolerated. With a reference of 18, 18.5 is kept
    // while 19 becomes 18; zero and negative widths are replaced too.
    if (cone <= 0 || cone > reference + 0.5000000004) {
        cone = reference;
        // The width is reset for every kind of section, but reported only for PROJECT, cones and
        // domes.
        if (iequals(sect.name, "PROJECT") || sect.kind == SK_CONE || sect.kind == SK_DOME)
            warned[W_CONE_WIDTH] = true;
    }
    rec.cone_panel_width = cone;
    switch (letter(C_CONE_PARTIAL)) {
    case 'E': rec.cone_partial_panel = 3; break;
    case 'L': rec.cone_partial_panel = 1; break;
    case 'M': rec.cone_partial_panel = 2; break;
    case 'N': rec.cone_partial_panel = 4; break;
    case 'R': rec.cone_partial_panel = 0; break;
    default:
        rec.cone_partial_panel = 0;
        warned[W_CONE_PARTIAL] = true;
    }
    rec.substrate_material = static_cast<std::int16_t>(c_atoi(cell(C_SUBSTRATE)));
    for (int d = 0; d < ADI_COUNT; ++d)
        rec.detail_material[static_cast<std::size_t>(d)] = static_cast<std::int16_t>(c_atoi(cell(C_DETAIL0 + d)));
    rec.flat_sheet_material = static_cast<std::int16_t>(c_atoi(cell(C_FLAT)));
    double* offsets[4] = {&rec.ridge_offset, &rec.hip_offset, &rec.valley_offset, &rec.eave_offset};
    for (int i = 0; i < 4; ++i)
        *offsets[i] = length_cell(sheet.cell(row, C_RIDGE_OFF + i), 5);
    rec.clip_material = static_cast<std::int16_t>(c_atoi(cell(C_CLIP)));
    rec.clip_amount = number_cell(sheet.cell(row, C_CLIP_AMOUNT), 8);
    rec.fastener_material = static_cast<std::int16_t>(c_atoi(cell(C_FASTENER)));
    // Decoded before the amount, whose conversion depends on it. If only the letter is edited, the
    // same typed number is taken in the new unit: S gives unit 2 and so unit type 13, Q gives 3
    // and 14.
    switch (letter(C_FAST_UNIT)) {
    case 'O': rec.fastener_unit = 1; break;
    case 'P': rec.fastener_unit = 4; break;
    case 'Q': rec.fastener_unit = 3; break;
    case 'S': rec.fastener_unit = 2; break;
    case 'C': rec.fastener_unit = 0; break;
    default:
        rec.fastener_unit = 0;
        warned[W_FAST_UNIT] = true;
    }
    rec.fastener_amount = number_cell(sheet.cell(row, C_FAST_AMOUNT), fastener_unit_type(rec.fastener_unit));
}

}  // namespace

// Sets up the columns, then appends a row for each listed section in sec_list() order. Sections
// whose record cannot be read are passed over. Filling ends at SS_MAX_ROWS or when a line cannot
// be allocated; sections after that have no row, and secsumm_apply, which goes by rows, leaves
// them alone.
void secsumm_build(SSDATA& sheet)
{
    sheet.columns = C_COUNT;
    for (int c = 0; c < C_COUNT; ++c) {
        const ColumnDef& d = COLUMNS[c];
        const char* unit = d.unit > 0 ? get_unit_label(d.unit) : d.unit < 0 ? "%" : "";
        set_sscolumn(sheet.col(c), d.heading, d.length, d.width, d.read_only, d.upper, d.type, unit);
    }
    bool root_done = false;
    for (const auto& n : sec_list()) {
        const SECT_REC& r = n->rec;
        if (r.deleted())
            continue;
        // The first undeleted PROJECT section is listed whatever its kind or links; a later one of
        // that name has to pass summary_lists like the rest.
        bool root = !root_done && iequals(r.name, "PROJECT");
        if (!root && !summary_lists(r))
            continue;
        root_done = root_done || root;
        INF_REC inf;
        if (i_get_rec(r.info_index, inf) == -1)
            continue;
        // The line must exist before fill_row writes into it, and rows is raised only afterwards,
        // so it counts filled lines only.
        if (sheet.rows >= SS_MAX_ROWS || !malloc_ssline(sheet, sheet.rows))
            break;
        fill_row(sheet, sheet.rows, r, inf);
        ++sheet.rows;
    }
}

// Rows are tied back to sections by name, not by position, so the Section column has to hold the
// name fill_row wrote. Each row is read over a copy of the stored record, and warnings are held
// until all rows are done, so ten rows with the same kind of error give one message.
void secsumm_apply(const SSDATA& sheet)
{
    bool warned[W_COUNT] = {};
    for (int row = 0; row < sheet.rows; ++row) {
        std::string name = sheet.cell(row, C_SECTION);
        if (name.size() >= 3 && name.compare(name.size() - 3, 3, "...") == 0)
            name.resize(name.size() - 3);
        const SECT_NODE* node = section_named(name);
        // A row whose section can no longer be found by name is skipped silently.
        if (!node)
            continue;
        INF_REC stored;
        if (i_get_rec(node->rec.info_index, stored) == -1)
            continue;
        INF_REC rec = stored;
        read_row(sheet, row, node->rec, rec, warned);
        // Writing only on a difference keeps OK on an unchanged sheet from marking the project as
        // changed. A value that read_row reset counts as a difference and is stored.
        if (inf_differs(rec, stored)) {
            i_put_rec(node->rec.info_index, rec);
            project_changed();
        }
    }
    for (int w = 0; w < W_COUNT; ++w) {
        if (!warned[w])
            continue;
        if (w == W_MATERIAL)
            show_message("WARNING : Valid Metal Panel Material is required.");
        else
            show_stringmsg(604, WARNING_WORDS[w]);
    }
}

// ---- The dialogs ----

namespace {

// The one grid state shared by the messages of SecSummDlgProc and by end_summary. Being static, it
// serves a single open summary dialog at a time.
GRID_DIALOG& summary_dialog()
{
    static GRID_DIALOG d;
    return d;
}

// Ends the dialog; print_option 0 or 1 also prints the listing.
INT_PTR end_summary(HWND dialog, int result, int print_option)
{
    GRID_DIALOG& d = summary_dialog();
    if (result == 1 && commit_dialog_grid(d)) {
        // Applied before the listing is printed, so the listing is made after the edits are
        // stored, and before release_dialog_grid, because the sheet is reached through d.
        secsumm_apply(*d.sheet);
        if (print_option >= 0)
            secsumm_rep(print_option);
    }
    release_dialog_grid(d);
    EndDialog(dialog, result);
    return TRUE;
}

}  // namespace

INT_PTR SecSummDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM)
{
    GRID_DIALOG& d = summary_dialog();
    switch (msg) {
    case WM_INITDIALOG:
        center_window(dialog);
        if (!alloc_dialog_sheet(dialog, d, "SecSummDlgProc"))
            return TRUE;
        secsumm_build(*d.sheet);
        attach_dialog_grid(dialog, GRID_ID, d, 10);
        SetFocus(GetDlgItem(dialog, IDOK));
        // FALSE tells the dialog manager that the focus has been set here; TRUE would make it move
        // the focus to its own choice of control.
        return FALSE;
    // Enter and Escape notifications from the grid end the dialog just as OK and Cancel do.
    case SSN_ENTER: return end_summary(dialog, 1, -1);
    case SSN_ESCAPE:
    case WM_CLOSE: return end_summary(dialog, 0, -1);
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDOK: return end_summary(dialog, 1, -1);
        case IDCANCEL: return end_summary(dialog, 0, -1);
        case ID_PRINT: {
            INT_PTR option =
                DialogBoxParamA(reinterpret_cast<HINSTANCE>(1), "SecSummPODlg", dialog, SecSummPODlgProc, 0);
            // Printing accepts the sheet as OK does, storing the edits and closing it. With 2, the
            // cancelled options, or -1, a dialog that could not be created, the summary stays open
            // with its edits.
            if (option == 0 || option == 1)
                return end_summary(dialog, 1, static_cast<int>(option));
            return TRUE;
        }
        default: return FALSE;
        }
    default: return FALSE;
    }
}

// Ends with 0 for the compressed listing, 1 for the expanded one and 2 when cancelled.
// SecSummDlgProc passes 0 and 1 straight on as the argument of secsumm_rep, so the numbers must
// stay in step.
INT_PTR SecSummPODlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM)
{
    constexpr int ID_COMPRESSED = 100, ID_EXPANDED = 101;
    switch (msg) {
    case WM_INITDIALOG:
        center_window(dialog);
        CheckRadioButton(dialog, ID_COMPRESSED, ID_EXPANDED, ID_COMPRESSED);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDOK: EndDialog(dialog, IsDlgButtonChecked(dialog, ID_EXPANDED) == BST_CHECKED ? 1 : 0); return TRUE;
        case IDCANCEL: EndDialog(dialog, 2); return TRUE;
        default: return FALSE;
        }
    case WM_CLOSE: EndDialog(dialog, 2); return TRUE;
    default: return FALSE;
    }
}

// Gives 1 when the sheet was accepted, by OK, Enter or printing, and 0 when it was cancelled,
// could not be run or no project is open.
int open_secsummdlg(HWND window)
{
    if (!project_is_open()) {
        show_stringmsg(MSG_NO_PROJECT, nullptr);
        return 0;
    }
    INT_PTR r = run_project_dialog(window, "SecSummDlg", SecSummDlgProc, 0);
    return r == 1 ? 1 : 0;
}

// ---- List Roof Sections ----

namespace {

constexpr int ID_LIST = 100, ID_SELECT_ALL = 101, ID_DESELECT_ALL = 102;

// Turns a list entry back into the bare name kept in the name list, "MAIN..." into "MAIN". Names
// under three characters come back as they are.
std::string without_dots(std::string name)
{
    if (name.size() >= 3 && name.compare(name.size() - 3, 3, "...") == 0)
        name.resize(name.size() - 3);
    return name;
}

// Text made only of blanks gives an empty string: the first erase removes everything, and the
// second then starts at position 0, since npos + 1 wraps to 0.
std::string trimmed_upper(const char* text)
{
    std::string s = text;
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    return to_upper(s);
}

void fill_listdlg(HWND list)
{
    auto add = [&](const std::string& entry) {
        // The index returned is the one to select, since a sorted list box may insert the entry
        // anywhere. It is negative when adding failed. Entries already in name list 0 start out
        // selected, so the dialog opens on the earlier choice.
        int at = static_cast<int>(SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str())));
        if (at >= 0 && namelist_contains(without_dots(entry).c_str(), 0))
            SendMessageA(list, LB_SETSEL, TRUE, at);
    };
    for (const auto& n : sec_list()) {
        const SECT_REC& r = n->rec;
        if (r.deleted() || r.prev_connected != -1 || iequals(r.name, "PROJECT"))
            continue;
        // Narrower than summary_lists: neither dormer kind is offered here.
        if (r.kind != SK_REGULAR && r.kind != SK_CONE && r.kind != SK_BARREL && r.kind != SK_DOME)
            continue;
        add(trimmed_upper(r.name) + (r.next_connected != -1 ? "..." : ""));
    }
    // Group names are added as stored, without the trimming and upper-casing the section names
    // get.
    for (const GROUPOBJ_REC& g : object_lists().groups)
        add(g.name);
    SendMessageA(list, LB_SETCARETINDEX, 0, 0);
}

}  // namespace

// The choice lives in name list 0, which is read when the list is filled and rewritten on OK
// alone; cancelling leaves it as it was.
INT_PTR ListDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG: {
        center_window(dialog);
        HWND list = GetDlgItem(dialog, ID_LIST);
        subclass_rangelistbox(list);
        fill_listdlg(list);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case ID_SELECT_ALL:
        case ID_DESELECT_ALL:
            // An index of -1 makes LB_SETSEL act on every item of a multiple-selection list box.
            SendDlgItemMessageA(dialog, ID_LIST, LB_SETSEL, LOWORD(wparam) == ID_SELECT_ALL ? TRUE : FALSE, -1);
            return TRUE;
        case IDOK: {
            // Emptied first so that names deselected in this round drop out. OK with nothing
            // selected leaves the name list empty.
            namelist_clear(0);
            HWND list = GetDlgItem(dialog, ID_LIST);
            int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
            for (int i = 0; i < count; ++i) {
                // Zero means not selected and a negative value is LB_ERR; both are skipped.
                if (SendMessageA(list, LB_GETSEL, static_cast<WPARAM>(i), 0) <= 0)
                    continue;
                char text[64] = {};
                // The length leaves out the terminating null, so 63 characters is the longest
                // entry that fits. Longer ones are left out of the name list rather than
                // overrunning the buffer.
                if (SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0) < static_cast<LRESULT>(sizeof text)) {
                    SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
                    namelist_add(without_dots(text).c_str(), 0);
                }
            }
            EndDialog(dialog, 1);
            return TRUE;
        }
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        default: return FALSE;
        }
    case WM_CLOSE: EndDialog(dialog, 0); return TRUE;
    default: return FALSE;
    }
}

// A nonzero disable goes to run_project_dialog and also has the view redrawn afterwards, even if
// the dialog was cancelled. Gives 1 only when it was closed with OK.
int open_listdlg(HWND window, int disable)
{
    if (!project_is_open()) {
        show_stringmsg(MSG_NO_PROJECT, nullptr);
        return 0;
    }
    INT_PTR r = run_project_dialog(window, "ListDlg", ListDlgProc, disable);
    if (disable)
        redraw_view(1, 1);
    return r == 1 ? 1 : 0;
}
