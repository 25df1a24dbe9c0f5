/*
 * Opens the dialog that edits a cell, or a whole column at once, according to the column's cell
 * type, and hands the result back as text. sscell_editor turns the type into a dialog name and a
 * parameter, and run_editor runs that dialog modally. The dialog procedures work on the shared
 * state of ss_editor and on OK write ss_edit_text. edit_sscell and change_sscolumn set that state
 * before the run and read it afterwards, so one editor must finish before the next is prepared.
 * The list editors are driven by the table that make_table builds.
 */
#include "materials/sseditors.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string_view>
#include <vector>

#include "materials/details.h"
#include "materials/metpan.h"
#include "materials/picklists.h"
#include "materials/reportnames.h"
#include "materials/ssgrid.h"
#include "model/fontlist.h"
#include "model/gdiobjects.h"
#include "model/matlistdraw.h"
#include "model/numtext.h"
#include "model/settings.h"
#include "model/units.h"
#include "model/winutil.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/paths.h"

namespace {

enum : int { IDC_LABEL = 99, IDC_VALUE = 100, IDC_UNITS = 500, IDC_FILTER = 600 };

const HINSTANCE kProgramResources = reinterpret_cast<HINSTANCE>(1);

// Codes resolved by the unit system when the editor closes.
constexpr const char* kLengthCode = "#LENGTH";
constexpr const char* kAreaCode = "#AREA";

// How a list editor gets its entries.
enum class Fill {
    Choices,       // the fixed entries of the table
    Items,
    Suppliers,
    MetalPanels,
    Details,       // detail materials of the row's kind, with Filter
    DetailTypes,
    FlatSheets,
    TilesShingles,
    PanelWidths,   // the size rows of the row's metal panel
    PanelLengths,
    Suggestions,   // free text with suggestions
    HeaderNames,
};

using Chooser = int (*)(std::string_view text);

// One list editor, by cell type.
struct ListEditor {
    int type;
    const char* caption;
    const char* label;
    const char* metric_label;  // null: the same
    Fill fill;
    // The order matters: the position of an entry is what choose returns and what codes is indexed
    // by.
    std::vector<const char*> entries;
    std::vector<const char*> metric_entries;  // empty: the same
    Chooser choose;                           // the entry of a cell's text
    std::vector<const char*> codes;           // stored for entry 0, 1, ...
    // Set, like choose and codes, only for Fill::Choices; the other fills never read it.
    const char* no_choice;                    // stored when nothing is chosen
    int column_start;                         // the whole column starts on it
};

// Upper-cases one character, or gives '\0' past the end, so the choosers can test any position of
// a short or empty text. The cast to unsigned char keeps toupper defined for characters above 127.
char up(std::string_view t, std::size_t i)
{
    return i < t.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(t[i]))) : '\0';
}

// Gives the position of the text's first letter in letters: with "ADS", "discard" gives 1. An
// empty text or an unlisted letter gives otherwise.
int letter_index(std::string_view t, std::string_view letters, int otherwise)
{
    std::size_t at = letters.find(up(t, 0));
    return up(t, 0) != '\0' && at != std::string_view::npos ? static_cast<int>(at) : otherwise;
}

// Units of measure: L length; S with U third square (100); other S area.
int choose_unit(std::string_view t)
{
    if (up(t, 0) == 'L')
        return 1;
    // "SQUARE" has U as its third letter and gives 3; "SQR FT" and "SQR M" have R there and give
    // 2.
    if (up(t, 0) == 'S')
        return up(t, 2) == 'U' ? 3 : 2;
    return 0;
}
int choose_unit_old_square(std::string_view t) { return t == "Q" ? 3 : choose_unit(t); }
int choose_unit_strip(std::string_view t)
{
    if (up(t, 0) == 'L')
        return 1;
    if (t == "Q")
        return 3;
    // The second letter is tested first, so "STRIP" gives 4 before the third letter can decide
    // between square and area.
    if (up(t, 0) == 'S')
        return up(t, 1) == 'T' ? 4 : up(t, 2) == 'U' ? 3 : 2;
    return up(t, 0) == 'T' ? 4 : 0;
}
int choose_unit_bundle(std::string_view t) { return up(t, 0) == 'B' ? 4 : choose_unit(t); }
// The whole text must be N: "NO" counts as Yes here, whereas choose_first_n takes it as No.
int choose_whole_n(std::string_view t) { return iequals(t, "N") ? 1 : 0; }
int choose_first_n(std::string_view t) { return up(t, 0) == 'N' ? 1 : 0; }
int choose_first_h(std::string_view t) { return up(t, 0) == 'H' ? 1 : 0; }
int choose_first_c(std::string_view t) { return up(t, 0) == 'C' ? 1 : 0; }
int choose_first_s(std::string_view t) { return up(t, 0) == 'S' ? 1 : 0; }
int choose_first_t(std::string_view t) { return up(t, 0) == 'T' ? 1 : 0; }
// The numbers are positions in the Partial Panel entries. L has no case of its own: it, an empty
// text and an unknown letter all give 3, At Left.
int choose_partial(std::string_view t)
{
    switch (up(t, 0)) {
    case 'M': return 0;
    case 'E': return 1;
    case 'D': return 2;
    case 'R': return 4;
    case 'C': return 5;
    case 'A': return 6;
    default: return 3;
    }
}
int choose_min_action(std::string_view t) { return letter_index(t, "ADS", 0); }
int choose_fastener(std::string_view t) { return letter_index(t, "COSQP", 0); }
int choose_cone_partial(std::string_view t)
{
    switch (up(t, 0)) {
    case 'L': return 0;
    case 'E': return 2;
    case 'M': return 3;
    case 'N': return 4;
    default: return 1;
    }
}
// The letters stand in the order of the Fixed Detail Type entries; K is Rake and D is Headwall, so
// "K" gives 6 and "D" gives 8.
int choose_detail_kind(std::string_view t) { return letter_index(t, "MRHVETKSDI", 0); }

const std::vector<const char*> kUnitPanel = {"Panel", "Linear Feet", "Square Feet", "100 Square Feet"};
const std::vector<const char*> kUnitPanelMetric = {"Panel", "Linear Meters", "Square Meters", "100 Square Meters"};
const std::vector<const char*> kUnitPiece = {"Piece", "Linear Feet", "Square Feet", "100 Square Feet"};
const std::vector<const char*> kUnitPieceMetric = {"Piece", "Linear Meter", "Square Meter", "100 Square Meters"};

std::vector<const char*> plus(std::vector<const char*> list, const char* more)
{
    list.push_back(more);
    return list;
}

// Builds the table of list editors. The first number in a row is the SSCELL_TYPE value; types 0,
// 26, 33 and 40 have no row, because sscell_editor sends them to other dialogs or to none. In a
// Choices row the entries, the codes and the chooser's results must agree position by position, so
// an entry added in the middle shifts all three.
std::vector<ListEditor> make_table()
{
    const std::vector<const char*> yes_no = {"Yes", "No"};
    std::vector<ListEditor> t = {
        {1, "Item List", "&Item List:", nullptr, Fill::Items, {}, {}, nullptr, {}, nullptr, 0},
        {2, "Unit of Measure", "&Unit of Measure:", nullptr, Fill::Choices, kUnitPanel, kUnitPanelMetric, choose_unit,
         {"PANEL", kLengthCode, kAreaCode, "SQUARE"}, kLengthCode, 0},
        {3, "Unit of Measure", "&Unit of Measure:", nullptr, Fill::Choices, kUnitPiece, kUnitPieceMetric,
         choose_unit_old_square, {"PIECE", kLengthCode, kAreaCode, "SQUARE"}, kLengthCode, 0},
        {4, "Unit of Measure", "&Unit of Measure:", nullptr, Fill::Choices, plus(kUnitPanel, "Strip"),
         plus(kUnitPanelMetric, "Strip"), choose_unit_strip, {"PANEL", kLengthCode, kAreaCode, "SQUARE", "STRIP"},
         kLengthCode, 0},
        {5, "Show Header Name", "&Show Header Name:", nullptr, Fill::Choices, yes_no, {}, choose_whole_n, {"Y", "N"},
         "N", 0},
        {6, "Partial Panel", "&Partial Panel:", nullptr, Fill::Choices,
         {"In Middle", "At Both Ends (Single)", "At Both Ends (Dual)", "At Left", "At Right", "Customized", "Arrowed"},
         {}, choose_partial, {"M", "E", "D", "L", "R", "C", "A"}, "M", 3},
        {7, "Supplier", "&Supplier:", nullptr, Fill::Suppliers, {}, {}, nullptr, {}, nullptr, 0},
        {8, "Reuse Extra", "&Reuse Extra:", nullptr, Fill::Choices, yes_no, {}, choose_first_n, {"YES", "NO"}, "YES", 0},
        {9, "Metal Panel", "&Metal Panel:", nullptr, Fill::MetalPanels, {}, {}, nullptr, {}, nullptr, 0},
        {18, "Metal Panel Width", "&Metal Panel Width (inches):", "&Metal Panel Width (meters):", Fill::PanelWidths, {},
         {}, nullptr, {}, nullptr, 0},
        {19, "Metal Panel Length", "&Metal Panel Length (feet):", "&Metal Panel Length (meters):", Fill::PanelLengths,
         {}, {}, nullptr, {}, nullptr, 0},
        {20, "Grid Orientation", "&Grid Orientation:", nullptr, Fill::Choices, {"Vertical", "Horizontal"}, {},
         choose_first_h, {"V", "H"}, "V", 0},
        {21, "Round Up", "&Round Up:", nullptr, Fill::Choices, yes_no, {}, choose_first_n, {"YES", "NO"}, "YES", 0},
        {22, "Type", "&Type:", nullptr, Fill::Choices, {"Discrete", "Continuous"}, {}, choose_first_c,
         {"DISCRETE", "CONT"}, "DISCRETE", 0},
        {23, "Min Action", "&Min Action:", nullptr, Fill::Choices, {"Accumulate", "Discard", "Stretch"}, {},
         choose_min_action, {"ACCUM", "DISCARD", "STRETCH"}, "ACCUM", 0},
        {24, "Step Action", "&Step Action:", nullptr, Fill::Choices, {"Alternate", "Staircase"}, {}, choose_first_s,
         {"ALT", "STAIR"}, "ALT", 0},
        {25, "Detail Type", "&Detail Type:", nullptr, Fill::DetailTypes, {}, {}, nullptr, {}, nullptr, 0},
        {27, "Fastener Unit of Measure", "&Fastener Unit of Measure:", nullptr, Fill::Choices,
         {"Per Clip", "Inches O.C.", "Square Foot", "100 Square Feet", "Per Panel"},
         {"Per Clip", "Meters O.C.", "Square Meter", "100 Square Meters", "Per Panel"}, choose_fastener,
         {"C", "O", "S", "Q", "P"}, "C", 0},
        {28, "Unit of Measure", "&Unit of Measure:", nullptr, Fill::Suggestions,
         {"Panel", "Ln Ft", "Sqr Ft", "100 Sqr Ft", "Pieces", "Units", "Boxes", "Truckloads", "Hours", "Days", "Miles"},
         {"Panel", "Ln M", "Sqr M", "100 Sqr M", "Pieces", "Units", "Boxes", "Truckloads", "Hours", "Days",
          "Kilometers"},
         nullptr, {}, nullptr, 0},
        {29, "Cone/Dome Partial Panel", "&Cone/Dome Partial Panel:", nullptr, Fill::Choices,
         {"At Left", "At Right", "At Both Ends", "In Middle", "None"}, {}, choose_cone_partial,
         {"L", "R", "E", "M", "N"}, "L", 1},
        {30, "Unit of Measure", "&Unit of Measure:", nullptr, Fill::Choices, kUnitPiece, kUnitPieceMetric, choose_unit,
         {"PIECE", kLengthCode, kAreaCode, "SQUARE"}, kLengthCode, 0},
        {31, "Flat Sheet", "&Flat Sheet:", nullptr, Fill::FlatSheets, {}, {}, nullptr, {}, nullptr, 0},
        {32, "Fixed Detail Type", "&Fixed Detail Type:", nullptr, Fill::Choices,
         {"Miscellaneous", "Ridge", "Hip", "Valley", "Eave", "Transition", "Rake", "Sidewall", "Headwall", "High Eave"},
         {}, choose_detail_kind, {"M", "R", "H", "V", "E", "T", "K", "S", "D", "I"}, "M", 0},
        {34, "Report Header Name", "&Report Header Name:", nullptr, Fill::HeaderNames, {}, {}, nullptr, {}, nullptr, 0},
        {35, "Unit of Measure", "&Unit of Measure:", nullptr, Fill::Choices, plus(kUnitPiece, "Bundle"),
         plus(kUnitPieceMetric, "Bundle"), choose_unit_bundle, {"PIECE", kLengthCode, kAreaCode, "SQUARE", "BUNDLE"},
         "PIECE", 0},
        {36, "Coverage Type", "&Coverage Type:", nullptr, Fill::Choices, {"Metal Panels", "Tiles/Shingles"}, {},
         choose_first_t, {"M", "T"}, "M", 0},
        {37, "Tile/Shingle Material", "&Tile/Shingle Material:", nullptr, Fill::TilesShingles, {}, {}, nullptr, {},
         nullptr, 0},
        {38, "Show Header Value", "&Show Header Value:", nullptr, Fill::Choices, yes_no, {}, choose_whole_n, {"Y", "N"},
         "N", 0},
        {39, "Ignore Detail Angle", "&Ignore Detail Angle:", nullptr, Fill::Choices, yes_no, {}, choose_whole_n,
         {"Y", "N"}, "N", 0},
    };
    struct DetailEditor {
        const char* caption;
        const char* label;
    };
    static constexpr DetailEditor kDetails[] = {
        {"Ridge Detail", "&Ridge Detail:"},         {"Hip Detail", "&Hip Detail:"},
        {"Valley Detail", "&Valley Detail:"},       {"Eave Detail", "&Eave Detail:"},
        {"Transition Detail", "&Transition Detail:"}, {"Rake Detail", "&Rake Detail:"},
        {"Sidewall Detail", "&Sidewall Detail:"},   {"Headwall Detail", "&Headwall Detail:"},
    };
    // k runs over types 10 to 17, so the order of kDetails must be that of the SSCELL_DETAIL
    // values; type - 9 later gives the detail kind, 1 to 8.
    for (int k = 0; k < 8; ++k)
        t.push_back({SSCELL_DETAIL_RIDGE + k, kDetails[k].caption, kDetails[k].label, nullptr, Fill::Details, {}, {},
                     nullptr, {}, nullptr, 0});
    return t;
}

const ListEditor* list_editor(int type)
{
    static const std::vector<ListEditor> table = make_table();
    for (const ListEditor& e : table)
        if (e.type == type)
            return &e;
    return nullptr;
}

// Undoes the coding of sscell_editor: type 10 has parameter 18 for one cell and 19 for the column,
// and both give 18 / 2 + 1 = 10. The low bit tells the two apart.
int type_of_parameter(int parameter) { return parameter / 2 + 1; }
bool whole_column_parameter(int parameter) { return (parameter & 1) != 0; }

// The material number a cell holds; -1 when it holds none.
int cell_number(const std::string& text)
{
    // sscanf reads a leading integer and ignores what follows, so "12 x" gives 12; for an empty
    // text it does not return 1, and the result is -1.
    int number = -1;
    return std::sscanf(text.c_str(), "%d", &number) == 1 ? number : -1;
}

void set_edit_text(std::string text)
{
    if (text.size() > SS_EDIT_TEXT_MAX)
        text.resize(SS_EDIT_TEXT_MAX);
    ss_editor().ss_edit_text = std::move(text);
}

// Turns a table code into the text to store. The two unit codes are recognised by pointer, not by
// content, so a table row must use kLengthCode and kAreaCode themselves and not a literal with the
// same characters.
std::string resolve_code(const char* code)
{
    if (code == kLengthCode)
        return is_metric() ? "LN M" : "LN FT";
    if (code == kAreaCode)
        return is_metric() ? "SQR M" : "SQR FT";
    return code;
}

// ---- Metal panel widths and lengths -----------------------------------------

void fill_panel_sizes(HWND combo, int panel_id, bool widths, const std::string& cell, bool choose)
{
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    // If the list is not loaded yet, it is loaded for this call and freed again below, so the
    // caller finds it as it was.
    bool was_loaded = metpan_list().loaded;
    if (!was_loaded)
        load_metpan_list();
    const METPAN_REC* panel = nullptr;
    for (const METPAN_REC& r : metpan_list().records)
        if (r.id == panel_id) {
            panel = &r;
            break;
        }
    if (panel) {
        std::vector<double> seen;
        int count = std::clamp<int>(panel->size_count, 0, METPAN_REC::MAX_SIZES);
        for (int i = 0; i < count; ++i) {
            const PANEL_SIZE& s = panel->sizes[static_cast<std::size_t>(i)];
            double value = widths ? s.width : s.length;
            // Sizes that share a width but differ in length, or the reverse, would otherwise show
            // the same value twice.
            if (std::find(seen.begin(), seen.end(), value) != seen.end())
                continue;
            seen.push_back(value);
            // A width goes from feet to inches before the conversion for display: 1.5 becomes 18.
            double shown = widths ? to_display_units(value * 12.0, UT_INCHES_M) : to_display_units(value, UT_FEET);
            std::string text = format_number(shown, 6, 4);
            SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        }
    }
    // panel points into the records, so it must not be used after this.
    if (!was_loaded)
        free_metpan_list();
    int count = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
    // The cell is compared as text with the formatted entries; if none matches, the first is
    // chosen. With an empty list, -1 leaves nothing selected, and read_ssspecial then stores an
    // empty text.
    int chosen = 0;
    if (choose)
        for (int i = 0; i < count; ++i)
            if (iequals(combo_item_text(combo, i), cell)) {
                chosen = i;
                break;
            }
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(count > 0 ? chosen : -1), 0);
}

// ---- Detail materials with Filter ---------------------------------------------

bool detail_exists(int material)
{
    opn_detail();
    DETAIL_REC rec;
    bool found = get_detail_rec(material, rec) == 1;
    cls_detail();
    return found;
}

// Gives a reference into the program settings, so assigning to it changes the setting itself.
// Kinds count from 1: kind 1 uses element 0, and kind 0 would index outside the array.
int& detail_filter_setting(int kind) { return program_settings().detailfilter[static_cast<std::size_t>(kind - 1)]; }

// Refills the list by the present state of the Filter box, so the box must be set before the call,
// and then selects the material number again.
void fill_details(HWND dialog, int kind, int number)
{
    HWND combo = GetDlgItem(dialog, IDC_VALUE);
    int filter = IsDlgButtonChecked(dialog, IDC_FILTER) == BST_CHECKED ? 1 : 0;
    fill_detail_list(combo, 1, 1, filter, kind, 0);
    select_material_entry(combo, number, 0, 1);
}

// The Filter box may narrow the list only while the chosen material is of
// the column's kind (or none).
void enable_filter(HWND dialog, int kind)
{
    int chosen = get_material_entry(GetDlgItem(dialog, IDC_VALUE), 2);
    EnableWindow(GetDlgItem(dialog, IDC_FILTER), chosen == -1 || get_detail_kind(chosen) == kind);
}

// Prepares a detail editor. The Filter box normally follows the setting of the kind. When the cell
// holds an existing material of another kind, the box is cleared and disabled for this dialog,
// since a list narrowed to the column's kind would have no entry for that material; the setting
// itself is not touched. A whole column starts without a material number and on the first entry.
void init_details(HWND dialog, int kind, bool whole, const std::string& cell)
{
    HWND filter = GetDlgItem(dialog, IDC_FILTER);
    int number = whole ? -1 : cell_number(cell);
    bool on = detail_filter_setting(kind) != 0;
    bool enabled = true;
    if (!whole && number != -1 && detail_exists(number) && get_detail_kind(number) != kind) {
        on = false;
        enabled = false;
    }
    CheckDlgButton(dialog, IDC_FILTER, on ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(filter, enabled);
    fill_details(dialog, kind, number);
    if (whole)
        SendDlgItemMessageA(dialog, IDC_VALUE, CB_SETCURSEL, 0, 0);
}

// ---- The colours ------------------------------------------------------------------

bool colors_with_default(int parameter) { return parameter < 0; }

void init_colors(HWND dialog, int parameter)
{
    HWND combo = GetDlgItem(dialog, IDC_VALUE);
    bool with_default = colors_with_default(parameter);
    if (with_default)
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Default"));
    for (int i = 0; i < COLOR_COUNT; ++i)
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(colorindex_name(i)));
    bool whole = parameter == 2 || parameter == -2;
    SetWindowTextA(dialog, whole ? "Column Change" : "Color");
    SetDlgItemTextA(dialog, IDC_LABEL, "&Color:");
    int chosen = 0;
    if (!whole) {
        int number = cell_number(ss_editor().ss_edit_text);
        // Default takes entry 0 and moves the colours down by one: colour 3 is entry 4, and -1 is
        // entry 0. A number outside the list, or no number, falls back to entry 0.
        int entry = number + (with_default ? 1 : 0);
        chosen = entry >= 0 && entry < COLOR_COUNT + (with_default ? 1 : 0) ? entry : 0;
    }
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
    SetFocus(combo);
}

INT_PTR run_dialog(HWND owner, const char* name, DLGPROC proc, int parameter)
{
    return DialogBoxParamA(kProgramResources, name, owner, proc, static_cast<LPARAM>(parameter));
}

// Runs the editor of a choice; 1 with the result in ss_edit_text.
int run_editor(HWND owner, SSEDITOR_CHOICE choice)
{
    if (!choice.dialog)
        return 0;
    std::string_view name = choice.dialog;
    if (name == "SelectFontDlg")
        return select_font(owner, ss_editor().ss_edit_text, choice.parameter);
    DLGPROC proc = name == "SSNormalDlg" ? SSNormalDlgProc : name == "SSColorsDlg" ? SSColorsDlgProc : SSSpecialDlgProc;
    return run_dialog(owner, choice.dialog, proc, choice.parameter) == 1 ? 1 : 0;
}

// Paints at once through a window DC, so the column is up to date before the dialog opens. A
// negative column means none and is ignored, which lets change_sscolumn pass the old
// heading_column unchecked.
void repaint_column(HWND grid, const SSDATA& sheet, int column)
{
    if (column < 0)
        return;
    if (HDC dc = GetDC(grid)) {
        paint_sscolumn(dc, sheet, column);
        ReleaseDC(grid, dc);
    }
}

}  // namespace

SS_EDITOR_STATE& ss_editor()
{
    static SS_EDITOR_STATE state;
    return state;
}

// A null dialog means that no editor opens, as for a single text cell or a type out of range. For
// the list editors the parameter carries both the type and the scope: 2 * t - 2 for a cell, 2 * t
// - 1 for the column. The colour and font dialogs have their own small codes.
SSEDITOR_CHOICE sscell_editor(int t, bool whole)
{
    if (t < 0 || t > SSCELL_LAST)
        return {nullptr, 0};
    switch (t) {
    case SSCELL_TEXT:
        return whole ? SSEDITOR_CHOICE{"SSNormalDlg", 0} : SSEDITOR_CHOICE{nullptr, 0};
    // The list of sizes depends on the metal panel of one row, so a whole column gets the plain
    // text editor instead.
    case SSCELL_PANEL_WIDTH:
    case SSCELL_PANEL_LENGTH:
        return whole ? SSEDITOR_CHOICE{"SSNormalDlg", 0} : SSEDITOR_CHOICE{"SSSpecialDlg", 2 * t - 2};
    case SSCELL_COLOR:
        return {"SSColorsDlg", whole ? 2 : 1};
    case SSCELL_COLOR_DEFAULT:
        return {"SSColorsDlg", whole ? -2 : -1};
    case SSCELL_UNIT_TEXT:
        return {"SSSpecial2Dlg", whole ? 55 : 54};
    case SSCELL_FONT:
        return {"SelectFontDlg", whole ? 2 : 1};
    default:
        break;
    }
    bool material = t == SSCELL_ITEM || t == SSCELL_SUPPLIER || t == SSCELL_METAL_PANEL ||
                    (t >= SSCELL_DETAIL_RIDGE && t <= SSCELL_DETAIL_HEADWALL) || t == SSCELL_DETAIL_TYPE ||
                    t == SSCELL_FLAT_SHEET || t == SSCELL_TILE_SHINGLE;
    return {material ? "SSSpecial3Dlg" : "SSSpecialDlg", whole ? 2 * t - 1 : 2 * t - 2};
}

// Edits one cell's text in place. The panel id is needed by the width and length lists. On Cancel,
// or when the type has no dialog, it returns 0 and text keeps its value. The result is not cut to
// the column's max_length here; set_sscell does that when a text is stored.
int edit_sscell(HWND owner, int cell_type, int panel_id, std::string& text)
{
    SSEDITOR_CHOICE choice = sscell_editor(cell_type, false);
    if (!choice.dialog)
        return 0;
    ss_editor().ss_panel_id = panel_id;
    set_edit_text(text);
    if (run_editor(owner, choice) != 1)
        return 0;
    text = ss_editor().ss_edit_text;
    return 1;
}

// Asks for one text and stores it in every row of the column; Cancel changes no cell.
// heading_column names the column while the dialog is open and returns to -1 afterwards in either
// case, and a repaint follows each change of it.
void change_sscolumn(HWND grid, SSDATA& sheet, int column)
{
    if (column < 0 || column >= sheet.columns)
        return;
    int old = sheet.heading_column;
    sheet.heading_column = column;
    if (old != column)
        repaint_column(grid, sheet, old);
    repaint_column(grid, sheet, column);
    const SSCOLUMN& c = sheet.col(column);
    SS_EDITOR_STATE& e = ss_editor();
    // The state outlives each dialog, so values from an earlier editor must be replaced. The panel
    // id is -1 because a column belongs to no single row.
    e.max_length = c.max_length;
    e.upper_case = c.upper_case;
    e.ss_panel_id = -1;
    SSEDITOR_CHOICE choice = sscell_editor(c.cell_type, true);
    if (choice.dialog && std::string_view(choice.dialog) == "SSNormalDlg") {
        e.heading = c.heading;
        e.units = c.units;
    }
    set_edit_text("");
    if (run_editor(GetParent(grid), choice) == 1)
        for (int r = 0; r < sheet.rows; ++r)
            set_sscell(sheet, r, column, e.ss_edit_text);
    sheet.heading_column = -1;
    repaint_column(grid, sheet, column);
}

// Edits a whole column as free text, under the column's own heading and units. The state must be
// complete before the dialog opens, because WM_INITDIALOG reads the label, the length limit and
// the upper-case flag from it.
INT_PTR SSNormalDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    SS_EDITOR_STATE& e = ss_editor();
    switch (message) {
    case WM_INITDIALOG: {
        center_window(dialog);
        SetDlgItemTextA(dialog, IDC_LABEL, ("&" + e.heading + ":").c_str());
        SetDlgItemTextA(dialog, IDC_UNITS, e.units.c_str());
        HWND edit = GetDlgItem(dialog, IDC_VALUE);
        SetWindowTextA(edit, "");
        // At least 1, since EM_LIMITTEXT takes 0 as a request for its largest limit; at most
        // SS_MAX_TEXT, so the buffer read at IDOK holds the whole text.
        SendMessageA(edit, EM_LIMITTEXT, static_cast<WPARAM>(std::clamp(e.max_length, 1, SS_MAX_TEXT)), 0);
        LONG style = GetWindowLongA(edit, GWL_STYLE);
        SetWindowLongA(edit, GWL_STYLE,
                       e.upper_case ? (style | static_cast<LONG>(ES_UPPERCASE)) : (style & ~static_cast<LONG>(ES_UPPERCASE)));
        SetFocus(edit);
        // FALSE tells the dialog manager that the focus has been set here; with TRUE it would move
        // the focus to its own choice.
        return FALSE;
    }
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDOK: {
            char text[SS_MAX_TEXT + 1] = {};
            GetDlgItemTextA(dialog, IDC_VALUE, text, sizeof text);
            set_edit_text(text);
            EndDialog(dialog, 1);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

// Sets up a list editor from its parameter: caption, label, entries and starting choice. For a
// cell the start comes from ss_edit_text; for a column it does not depend on any cell, since the
// rows may differ.
void init_ssspecial(HWND dialog, int parameter)
{
    SS_EDITOR_STATE& e = ss_editor();
    int type = type_of_parameter(parameter);
    bool whole = whole_column_parameter(parameter);
    // Parameters 18 to 33 are the detail types 10 to 17, for a cell or a column. Not every
    // template need have the box, hence the null test.
    if (HWND filter = GetDlgItem(dialog, IDC_FILTER))
        ShowWindow(filter, parameter >= 18 && parameter <= 33 ? SW_SHOW : SW_HIDE);
    const ListEditor* editor = list_editor(type);
    if (!editor)
        return;
    bool metric = is_metric() != 0;
    SetWindowTextA(dialog, whole ? "Column Change" : editor->caption);
    SetDlgItemTextA(dialog, IDC_LABEL, metric && editor->metric_label ? editor->metric_label : editor->label);
    HWND combo = GetDlgItem(dialog, IDC_VALUE);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    const std::string& cell = e.ss_edit_text;
    int number = whole ? -1 : cell_number(cell);
    // A material list: filled, and the entry of the cell's number chosen.
    auto material = [&](void (*fill)(HWND, int), int mode, auto select) {
        fill(combo, mode);
        select(combo, number, 0, mode);
    };
    switch (editor->fill) {
    case Fill::Choices:
    case Fill::Suggestions: {
        const auto& entries = metric && !editor->metric_entries.empty() ? editor->metric_entries : editor->entries;
        for (const char* entry : entries)
            SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
        if (editor->fill == Fill::Suggestions) {
            SendMessageA(combo, CB_LIMITTEXT, 20, 0);
            SetWindowTextA(combo, whole ? "" : cell.c_str());
        } else {
            // The index counts in the order of adding, so the combo box must not sort its entries.
            int chosen = whole ? editor->column_start : editor->choose(cell);
            SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
        }
        break;
    }
    case Fill::Items:
        material(fill_item_list, 1, select_material_entry);
        break;
    case Fill::Suppliers:
        material(fill_supplier_list, 1, select_supplier_entry);
        break;
    case Fill::MetalPanels:
        material(fill_metpan_list, 2, select_material_entry);
        break;
    case Fill::DetailTypes:
        material(fill_detailtype_list, 1, select_detailtype_entry);
        break;
    case Fill::FlatSheets:
        material(fill_flatsheet_list, 1, select_material_entry);
        break;
    case Fill::TilesShingles:
        material(fill_tileshingle_list, 2, select_material_entry);
        break;
    case Fill::Details:
        init_details(dialog, type - 9, whole, cell);
        break;
    case Fill::PanelWidths:
    case Fill::PanelLengths:
        fill_panel_sizes(combo, e.ss_panel_id, editor->fill == Fill::PanelWidths, cell, !whole);
        break;
    case Fill::HeaderNames:
        reportheaders_fill_namecombo(combo);
        if (whole)
            SendMessageA(combo, CB_SETCURSEL, 0, 0);
        else
            reportheaders_select_name(combo, cell);
        break;
    }
    SetFocus(combo);
}

// Writes the chosen entry to ss_edit_text in the form a cell stores. It returns 0 when there is
// nothing to store, and the dialog then ends as with Cancel. With no entry selected only the
// material lists do so; the other lists have a text for that case.
int read_ssspecial(HWND dialog, int parameter)
{
    const ListEditor* editor = list_editor(type_of_parameter(parameter));
    if (!editor)
        return 0;
    HWND combo = GetDlgItem(dialog, IDC_VALUE);
    int chosen = static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0));
    switch (editor->fill) {
    case Fill::Choices:
        if (chosen >= 0 && chosen < static_cast<int>(editor->codes.size()))
            set_edit_text(resolve_code(editor->codes[static_cast<std::size_t>(chosen)]));
        else
            set_edit_text(resolve_code(editor->no_choice));
        return 1;
    case Fill::Suggestions: {
        char text[SS_EDIT_TEXT_MAX + 1] = {};
        GetWindowTextA(combo, text, sizeof text);
        set_edit_text(text);
        return 1;
    }
    case Fill::PanelWidths:
    case Fill::PanelLengths:
        set_edit_text(chosen >= 0 ? combo_item_text(combo, chosen) : std::string());
        return 1;
    case Fill::HeaderNames: {
        std::string name;
        reportheaders_get_name(combo, name);
        set_edit_text(name);
        return 1;
    }
    default:
        // A material list: the number of the chosen entry.
        if (chosen < 0)
            return 0;
        set_edit_text(std::to_string(entry_number(combo_item_text(combo, chosen))));
        return 1;
    }
}

INT_PTR SSSpecialDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    SS_EDITOR_STATE& e = ss_editor();
    switch (message) {
    case WM_INITDIALOG:
        // Only WM_INITDIALOG brings the parameter, so it is kept in the shared state for the later
        // messages.
        e.ss_editor_param = static_cast<int>(lparam);
        center_window(dialog);
        init_ssspecial(dialog, e.ss_editor_param);
        return FALSE;
    // An owner-drawn combo box can ask for its item height before WM_INITDIALOG, so this must not
    // rely on anything set there.
    case WM_MEASUREITEM:
        return measure_matlist_item(reinterpret_cast<MEASUREITEMSTRUCT*>(lparam));
    case WM_DRAWITEM:
        return draw_matlist_item(reinterpret_cast<const DRAWITEMSTRUCT*>(lparam), 0);
    case WM_COMMAND: {
        int type = type_of_parameter(e.ss_editor_param);
        bool details = type >= SSCELL_DETAIL_RIDGE && type <= SSCELL_DETAIL_HEADWALL;
        switch (LOWORD(wparam)) {
        case IDC_VALUE:
            // CB_SETCURSEL sends no CBN_SELCHANGE, so this runs when the user picks an entry and
            // not while init_details fills the list.
            if (details && HIWORD(wparam) == CBN_SELCHANGE)
                enable_filter(dialog, type - 9);
            return TRUE;
        case IDC_FILTER:
            if (details && HIWORD(wparam) == BN_CLICKED) {
                int kind = type - 9;
                // The choice is read before the list is refilled, so that fill_details can select
                // it again.
                int chosen = get_material_entry(GetDlgItem(dialog, IDC_VALUE), 2);
                fill_details(dialog, kind, chosen);
                // The setting changes with the click and stays changed even if the dialog ends
                // with Cancel.
                detail_filter_setting(kind) = IsDlgButtonChecked(dialog, IDC_FILTER) == BST_CHECKED ? 1 : 0;
            }
            return TRUE;
        case IDOK:
            EndDialog(dialog, read_ssspecial(dialog, e.ss_editor_param) ? 1 : 0);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        }
        break;
    }
    }
    return FALSE;
}

// Shows the colours by position and stores the colour number; IDOK undoes the shift that
// init_colors made for Default.
INT_PTR SSColorsDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    SS_EDITOR_STATE& e = ss_editor();
    switch (message) {
    case WM_INITDIALOG:
        e.ss_editor_param = static_cast<int>(lparam);
        center_window(dialog);
        init_colors(dialog, e.ss_editor_param);
        return FALSE;
    case WM_MEASUREITEM:
        return measure_matlist_item(reinterpret_cast<MEASUREITEMSTRUCT*>(lparam));
    case WM_DRAWITEM:
        if (const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam))
            draw_color_item(*d, colors_with_default(e.ss_editor_param));
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDOK: {
            int chosen = static_cast<int>(SendDlgItemMessageA(dialog, IDC_VALUE, CB_GETCURSEL, 0, 0));
            if (chosen < 0)
                chosen = 0;
            // With Default in the list, entry 0 is stored as -1 and entry 4 as 3; without it the
            // entry is the number.
            set_edit_text(std::to_string(chosen - (colors_with_default(e.ss_editor_param) ? 1 : 0)));
            EndDialog(dialog, 1);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        }
        break;
    }
    return FALSE;
}
