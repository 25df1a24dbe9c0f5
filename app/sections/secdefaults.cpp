// The Section Defaults sheet: which record it edits (a section chain's or
// a project template's), its three pages, and where OK writes the record.
#include "app/sections/secdefaults.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "estimating/sectlist.h"
#include "materials/coverpages.h"
#include "materials/details.h"
#include "materials/picklists.h"
#include "materials/tileshingle.h"
#include "model/dirs.h"
#include "model/message.h"
#include "model/recfile.h"
#include "model/savetx.h"
#include "model/secinfo.h"
#include "model/sectchains.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/strhelp.h"
#include "model/templates.h"
#include "model/units.h"
#include "model/winutil.h"
#include "objects/objdlgutil.h"
#include "platform/commctrl.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/user.h"

namespace {

enum : int {
    // Coverage page, besides the shared coverage controls.
    IDC_PARTIAL = 114,
    IDC_GRID = 115,
    IDC_CONE_WIDTH = 122,
    IDC_CONE_PARTIAL = 123,
    IDC_CONE_WIDTH_UNIT = 900,
    IDC_RIDGE_OFFSET = 150,  // 150..153 ridge, hip, valley, eave
    // Automatic Details page.
    IDC_FILTER = 600,        // 600..607 the Filter boxes
    IDC_FLATSHEET = 126,
};

constexpr int OFFSET_UNITS[] = {502, 504, 505, 506};
// The detail combos of ridge .. headwall (detail kinds 1..8).
constexpr std::array<int, ADI_COUNT> DETAIL_COMBOS = {117, 118, 119, 120, 121, 123, 124, 125};

const char* const GRID_NAMES[] = {"Vertical", "Horizontal"};
const char* const PARTIAL_NAMES[] = {"At Left",   "At Right", "At Both Ends (Single)", "At Both Ends (Dual)",
                                     "In Middle", "Arrowed",  "Customized"};
// The partial panel code of each entry of 114.
constexpr std::int16_t PARTIAL_CODES[] = {1, 2, 3, 8, 4, 7, 5};
const char* const CONE_PARTIAL_NAMES[] = {"At Left", "At Right", "At Both Ends", "In Middle", "None"};
// The cone/dome partial panel value of each entry of 123.
constexpr double CONE_PARTIAL_CODES[] = {1, 0, 3, 2, 4};

// A cone/dome panel width beyond the coverage width by more than this is
// reset.
constexpr double CONE_WIDTH_TOLERANCE = 0.5000000004;
constexpr double UNREADABLE_TILE_WIDTH = 24.0;  // inches
constexpr int MSG_BAD_VALUE_RESET = 604;        // "Bad %s Was Reset."

// One opening of the sheet: the edited record and what the pages need.
struct DefaultsSheet {
    INF_REC rec;
    COVERSHEET_STATE pages;
    bool template_mode = false;
    char section_kind = 0;  // the current section's kind; 0 in template mode
    // The record as it was opened, the read failures counted by then, and
    // what each control showed once its page was filled.
    INF_REC stored;
    unsigned read_failures = 0;
    std::map<int, std::string> shown;
    // The reports of catalogues that could not be read, shown once each.
    std::set<std::string> told;
};
DefaultsSheet* g_sheet = nullptr;

// ---- Fields the user did not choose -------------------------------------------------------
//
// A page shows what its catalogues hold: a material that could not be
// found there is shown as none, and a panel size or a cone width is judged
// by it. When a catalogue could not be read, such a value is not the
// user's choice, and the record keeps its own value for every field whose
// controls the user left as they were shown.

// The controls of one group of fields (0 ends the list) and how the
// record takes the group's stored values.
struct FieldGroup {
    std::array<int, 3> controls;
    void (*keep)(INF_REC& rec, const INF_REC& stored);
};

template <auto... Members>
void keep_fields(INF_REC& rec, const INF_REC& stored)
{
    ((rec.*Members = stored.*Members), ...);
}

template <int Slot>
void keep_detail(INF_REC& rec, const INF_REC& stored)
{
    rec.detail_material[Slot] = stored.detail_material[Slot];
}

// The panel, its size and the overlap (held to half the panel's length)
// go together; so do the fastener amount and its unit.
const std::vector<FieldGroup>& page_groups(int page)
{
    static const std::vector<FieldGroup> groups[3] = {
        {
            {{800, 0, 0}, keep_fields<&INF_REC::coverage_type>},
            {{100, 102, 104},
             keep_fields<&INF_REC::panel_material, &INF_REC::panel_width, &INF_REC::panel_length, &INF_REC::overlap>},
            {{116, 0, 0}, keep_fields<&INF_REC::overlap_material>},
            {{115, 0, 0}, keep_fields<&INF_REC::grid_orientation>},
            {{114, 0, 0}, keep_fields<&INF_REC::partial_panel>},
            {{700, 0, 0}, keep_fields<&INF_REC::tile_material>},
            {{702, 0, 0}, keep_fields<&INF_REC::waste_factor>},
            {{122, 0, 0}, keep_fields<&INF_REC::cone_panel_width>},
            {{123, 0, 0}, keep_fields<&INF_REC::cone_partial_panel>},
            {{111, 0, 0}, keep_fields<&INF_REC::substrate_material>},
            {{150, 0, 0}, keep_fields<&INF_REC::ridge_offset>},
            {{151, 0, 0}, keep_fields<&INF_REC::hip_offset>},
            {{152, 0, 0}, keep_fields<&INF_REC::valley_offset>},
            {{153, 0, 0}, keep_fields<&INF_REC::eave_offset>},
        },
        {
            {{117, 600, 0}, keep_detail<0>},
            {{118, 601, 0}, keep_detail<1>},
            {{119, 602, 0}, keep_detail<2>},
            {{120, 603, 0}, keep_detail<3>},
            {{121, 604, 0}, keep_detail<4>},
            {{123, 605, 0}, keep_detail<5>},
            {{124, 606, 0}, keep_detail<6>},
            {{125, 607, 0}, keep_detail<7>},
            {{126, 0, 0}, keep_fields<&INF_REC::flat_sheet_material>},
        },
        {
            {{160, 0, 0}, keep_fields<&INF_REC::clip_material>},
            {{161, 0, 0}, keep_fields<&INF_REC::clip_amount>},
            {{162, 0, 0}, keep_fields<&INF_REC::fastener_material>},
            {{163, 164, 0}, keep_fields<&INF_REC::fastener_amount, &INF_REC::fastener_unit>},
        },
    };
    return groups[page];
}

// What a control shows: its text, and a list's selected entry.
std::string control_state(HWND page, int id)
{
    HWND control = GetDlgItem(page, id);
    std::string state = dlg_item_text(page, id);
    char cls[32] = {};
    GetClassNameA(control, cls, sizeof cls);
    if (iequals(cls, "ComboBox"))
        state += "\n" + std::to_string(SendMessageA(control, CB_GETCURSEL, 0, 0));
    else if (iequals(cls, "Button"))
        state += "\n" + std::to_string(SendMessageA(control, BM_GETCHECK, 0, 0));
    return state;
}

// The page's controls as it was filled.
void note_shown(HWND page, int index, DefaultsSheet& s)
{
    for (const FieldGroup& g : page_groups(index))
        for (int id : g.controls)
            if (id != 0)
                s.shown[index * 1000 + id] = control_state(page, id);
}

bool untouched(HWND page, int index, const FieldGroup& g, const DefaultsSheet& s)
{
    for (int id : g.controls) {
        if (id == 0)
            continue;
        auto it = s.shown.find(index * 1000 + id);
        if (it == s.shown.end() || it->second != control_state(page, id))
            return false;
    }
    return true;
}

const FieldGroup& group_of(int index, int control)
{
    for (const FieldGroup& g : page_groups(index))
        if (std::find(g.controls.begin(), g.controls.end(), control) != g.controls.end())
            return g;
    return page_groups(index).front();
}

// After a catalogue could not be read, every group the user left as it
// was shown keeps the record's own values.
void keep_unchosen(HWND page, int index, DefaultsSheet& s)
{
    if (file_read_failures() == s.read_failures)
        return;
    for (const FieldGroup& g : page_groups(index))
        if (untouched(page, index, g, s))
            g.keep(s.rec, s.stored);
}

int selection(HWND dialog, int id) { return static_cast<int>(SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0)); }

bool is_cone_or_dome(char kind) { return kind == SK_CONE || kind == SK_DOME; }
bool is_barrel(char kind) { return kind == SK_BARREL || kind == SK_BARREL_DORMER; }

// ---- Coverage page ---------------------------------------------------------------------

int partial_entry(int code)
{
    switch (code) {
    case 2: return 1;
    case 3: return 2;
    case 8: return 3;
    case 4: return 4;
    case 7: return 5;
    case 5:
    case 6: return 6;
    default: return 0;
    }
}

int cone_partial_entry(double value)
{
    if (value == 1)
        return 0;
    if (value == 2)
        return 3;
    if (value == 3)
        return 2;
    if (value == 4)
        return 4;
    return 1;
}

COVERAGE_FIELDS coverage_fields(const INF_REC& r)
{
    COVERAGE_FIELDS f;
    f.coverage_type = r.coverage_type != 0 ? 1 : 0;
    f.panel_material = r.panel_material;
    f.panel_width = r.panel_width;
    f.panel_length = r.panel_length;
    f.overlap = r.overlap;
    f.overlap_material = r.overlap_material;
    f.tile_material = r.tile_material;
    f.waste_factor = r.waste_factor;
    f.substrate_material = r.substrate_material;
    return f;
}

double& offset_field(INF_REC& r, int i)
{
    switch (i) {
    case 0: return r.ridge_offset;
    case 1: return r.hip_offset;
    case 2: return r.valley_offset;
    default: return r.eave_offset;
    }
}

void enable_controls(HWND page, std::initializer_list<int> ids, bool on)
{
    for (int id : ids)
        EnableWindow(GetDlgItem(page, id), on ? TRUE : FALSE);
}

void coverage_fill(HWND page, INF_REC& r, const DefaultsSheet& s)
{
    coverage_fields_fill(page, coverage_fields(r), 1);
    combo_set_strings(GetDlgItem(page, IDC_GRID), GRID_NAMES, 2, r.grid_orientation == 'H' ? 1 : 0);
    combo_set_strings(GetDlgItem(page, IDC_PARTIAL), PARTIAL_NAMES, 7, partial_entry(r.partial_panel));
    set_dlg_value(page, IDC_CONE_WIDTH, r.cone_panel_width, 6, 4, 0, UT_INCHES_M);
    set_unit_label(GetDlgItem(page, IDC_CONE_WIDTH_UNIT), UT_INCHES_M);
    combo_set_strings(GetDlgItem(page, IDC_CONE_PARTIAL), CONE_PARTIAL_NAMES, 5,
                      cone_partial_entry(r.cone_partial_panel));
    for (int i = 0; i < 4; ++i) {
        set_dlg_value(page, IDC_RIDGE_OFFSET + i, offset_field(r, i), 4, 2, 0, UT_INCHES_M);
        set_unit_label(GetDlgItem(page, OFFSET_UNITS[i]), UT_INCHES_M);
    }
    if (!s.template_mode) {
        const char kind = s.section_kind;
        if (is_cone_or_dome(kind) || is_barrel(kind))
            enable_controls(page, {150, 151, 152, 153, IDC_PARTIAL, IDC_GRID}, false);
        if (!is_cone_or_dome(kind))
            enable_controls(page, {IDC_CONE_WIDTH, IDC_CONE_PARTIAL}, false);
    }
}

// The width a cone or dome panel may have (inches): the tile's width, or
// the metal panel's.
double coverage_width(const INF_REC& r)
{
    if (r.coverage_type != 1)
        return r.panel_width * 12.0;
    TILESHINGLE_REC tile;
    return read_tileshingle_rec(r.tile_material, tile) == 1 ? tile.width : UNREADABLE_TILE_WIDTH;
}

// A cone/dome panel wider than the coverage allows (or not positive) is
// reset to that width. A width the user left as shown is not judged when
// the tile catalogue could not be read.
void check_cone_width(HWND page, INF_REC& r, const DefaultsSheet& s)
{
    const unsigned failures = file_read_failures();
    const double allowed = coverage_width(r);
    const double width = r.cone_panel_width;
    if (width > 0.0 && width - allowed <= CONE_WIDTH_TOLERANCE)
        return;
    if (width > 0.0 && file_read_failures() != failures && untouched(page, 0, group_of(0, IDC_CONE_WIDTH), s))
        return;
    r.cone_panel_width = allowed;
    if (s.template_mode || is_cone_or_dome(s.section_kind))
        show_stringmsg(MSG_BAD_VALUE_RESET, "Cone/Dome Panel Width");
}

void coverage_read(HWND page, INF_REC& r)
{
    COVERAGE_FIELDS f;
    coverage_fields_read(page, f);
    r.coverage_type = f.coverage_type;
    r.panel_material = static_cast<std::int16_t>(f.panel_material);
    r.panel_width = f.panel_width;
    r.panel_length = f.panel_length;
    r.overlap = f.overlap;
    r.overlap_material = static_cast<std::int16_t>(f.overlap_material);
    r.grid_orientation = selection(page, IDC_GRID) == 1 ? 'H' : 'V';
    const int partial = selection(page, IDC_PARTIAL);
    if (partial >= 0 && partial < 7)
        r.partial_panel = PARTIAL_CODES[partial];
    r.tile_material = static_cast<std::int16_t>(f.tile_material);
    r.waste_factor = f.waste_factor;

    r.cone_panel_width = get_dlg_value(page, IDC_CONE_WIDTH, 8, UT_INCHES_M);
    const int cone = selection(page, IDC_CONE_PARTIAL);
    if (cone >= 0 && cone < 5)
        r.cone_partial_panel = CONE_PARTIAL_CODES[cone];
    r.substrate_material = static_cast<std::int16_t>(f.substrate_material);
    for (int i = 0; i < 4; ++i)
        offset_field(r, i) = get_dlg_value(page, IDC_RIDGE_OFFSET + i, 6, UT_INCHES_M);
}

// ---- Automatic Details page ------------------------------------------------------------

// Material m may stand in the combo of detail kind `kind` (1..8) with its
// filter on.
bool fits_kind(int material, int kind) { return material == -1 || get_detail_kind(material) == kind; }

void fill_detail_combo(HWND page, int index, int material, int warn)
{
    HWND combo = GetDlgItem(page, DETAIL_COMBOS[static_cast<std::size_t>(index)]);
    const int filtered = IsDlgButtonChecked(page, IDC_FILTER + index) == BST_CHECKED ? 1 : 0;
    fill_detail_list(combo, 1, 1, filtered, index + 1, 0);
    select_material_entry(combo, material, warn, 1);
}

void details_fill(HWND page, INF_REC& r, const DefaultsSheet& s)
{
    auto& filters = program_settings().detailfilter;
    for (int i = 0; i < ADI_COUNT; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        const int material = r.detail_material[slot];
        if (fits_kind(material, i + 1)) {
            CheckDlgButton(page, IDC_FILTER + i, filters[slot] == 1 ? BST_CHECKED : BST_UNCHECKED);
        } else {
            // The chosen material stays visible.
            EnableWindow(GetDlgItem(page, IDC_FILTER + i), FALSE);
            CheckDlgButton(page, IDC_FILTER + i, BST_UNCHECKED);
            filters[slot] = 0;
        }
        fill_detail_combo(page, i, material, 1);
    }
    HWND flat = GetDlgItem(page, IDC_FLATSHEET);
    fill_flatsheet_list(flat, 1);
    select_material_entry(flat, r.flat_sheet_material, 1, 1);
    const char kind = s.section_kind;
    if (!s.template_mode && (is_cone_or_dome(kind) || is_barrel(kind))) {
        for (int i = 0; i < ADI_COUNT; ++i) {
            EnableWindow(GetDlgItem(page, DETAIL_COMBOS[static_cast<std::size_t>(i)]), FALSE);
            EnableWindow(GetDlgItem(page, IDC_FILTER + i), FALSE);
        }
    }
}

void details_read(HWND page, INF_REC& r)
{
    for (std::size_t i = 0; i < DETAIL_COMBOS.size(); ++i)
        r.detail_material[i] = static_cast<std::int16_t>(coverage_material(page, DETAIL_COMBOS[i], 1));
    r.flat_sheet_material = static_cast<std::int16_t>(coverage_material(page, IDC_FLATSHEET, 1));
}

// 1 when the command was one of the detail combos or Filter boxes.
int details_command(HWND page, int id, int code)
{
    for (int i = 0; i < ADI_COUNT; ++i) {
        const int combo = DETAIL_COMBOS[static_cast<std::size_t>(i)];
        if (id == combo && code == CBN_SELCHANGE) {
            const int material = get_material_entry(GetDlgItem(page, combo), 1);
            EnableWindow(GetDlgItem(page, IDC_FILTER + i), fits_kind(material, i + 1) ? TRUE : FALSE);
            return 1;
        }
        if (id == IDC_FILTER + i && code == BN_CLICKED) {
            const int material = get_material_entry(GetDlgItem(page, combo), 1);
            fill_detail_combo(page, i, material, 0);
            program_settings().detailfilter[static_cast<std::size_t>(i)] =
                IsDlgButtonChecked(page, IDC_FILTER + i) == BST_CHECKED ? 1 : 0;
            return 1;
        }
    }
    return 0;
}

// ---- Clips and Fasteners page ----------------------------------------------------------

FASTENER_FIELDS fastener_fields(const INF_REC& r)
{
    return FASTENER_FIELDS{r.clip_material, r.clip_amount, r.fastener_material, r.fastener_amount, r.fastener_unit};
}

void fasteners_fill(HWND page, INF_REC& r, const DefaultsSheet&) { fastener_fields_fill(page, fastener_fields(r), 1); }

void fasteners_read(HWND page, INF_REC& r)
{
    FASTENER_FIELDS f = fastener_fields(r);
    fastener_fields_read(page, f);
    r.clip_material = static_cast<std::int16_t>(f.clip_material);
    r.clip_amount = f.clip_amount;
    r.fastener_material = static_cast<std::int16_t>(f.fastener_material);
    r.fastener_amount = f.fastener_amount;
    r.fastener_unit = static_cast<std::int16_t>(f.fastener_unit);
}

using PageFill = void (*)(HWND, INF_REC&, const DefaultsSheet&);

// Runs part of a page's work with the messages held. Where a catalogue
// could not be read, each page that shows it would say so again, and warn
// of the materials it could not find there: the user is told once in the
// sheet of the file that could not be read (the report that names it), and
// the warnings that only follow from it are not shown. Otherwise the
// messages are shown as they came.
template <class Work>
void tell_once(DefaultsSheet& s, Work work)
{
    const unsigned failures = file_read_failures();
    std::vector<std::string> texts;
    {
        HeldMessages held;
        work();
        texts = held.texts();
    }
    const bool unread = file_read_failures() != failures;
    const std::string& file = last_read_failure_path();
    for (const std::string& text : texts) {
        const bool names_file = !file.empty() && text.find(file) != std::string::npos;
        if (!unread || (names_file && s.told.insert(text).second))
            show_message(text.c_str());
    }
}

INT_PTR page_proc(int index, HWND page, UINT msg, LPARAM lparam, PageFill fill, void (*read)(HWND, INF_REC&))
{
    return coversheet_page(
        g_sheet ? &g_sheet->pages : nullptr, index, page, msg, lparam,
        [&] {
            tell_once(*g_sheet, [&] { fill(page, g_sheet->rec, *g_sheet); });
            note_shown(page, index, *g_sheet);
        },
        [&] {
            tell_once(*g_sheet, [&] { read(page, g_sheet->rec); });
            keep_unchosen(page, index, *g_sheet);
            if (index == 0)
                check_cone_width(page, g_sheet->rec, *g_sheet);
        });
}

// ---- Opening and writing back ----------------------------------------------------------

const char* kind_suffix(char kind)
{
    switch (kind) {
    case SK_DORMER: return " (Dormer)";
    case SK_CONE: return " (Cone)";
    case SK_BARREL: return " (Barrel)";
    case SK_DOME: return " (Dome)";
    case SK_BARREL_DORMER: return " (Barrel Dormer)";
    default: return " (Regular)";
    }
}

// A Dormer has its own planes unless they went into its parent's.
bool has_own_planes(const SECT_REC& section)
{
    for (const V3D_SECTLIST& node : coverage_list())
        if (node.owner == OWNER_SECTION && iequals(node.name, section.name))
            return true;
    return false;
}

bool is_root(const SECT_REC& section)
{
    SECT_REC root;
    return s_first_rec(root) != -1 && root.number == section.number;
}

int other_section_count(const SECT_REC& root)
{
    int count = 0;
    for (const auto& node : sec_list())
        if (node->rec.number != root.number && !node->rec.deleted())
            ++count;
    return count;
}

// The record a section gets: the edited one with the section's own slope
// and dormer overhangs.
INF_REC with_own_reals(const INF_REC& edited, const INF_REC& own)
{
    INF_REC rec = edited;
    rec.outline_slope = own.outline_slope;
    rec.dormer_side_overhang = own.dormer_side_overhang;
    rec.dormer_front_overhang = own.dormer_front_overhang;
    return rec;
}

// Writes the edited record into a section's record; true when that changed
// it.
bool put_section_record(const SECT_REC& section, const INF_REC& edited)
{
    INF_REC own;
    if (i_get_rec(section.info_index, own) != INF_REC_SIZE)
        return false;
    const INF_REC rec = with_own_reals(edited, own);
    const bool differs = inf_differs(own, rec) != 0;
    i_put_rec(section.info_index, rec);
    return differs;
}

void write_to_sections(HWND parent, const SECT_REC& edited_section, const INF_REC& edited)
{
    bool changed = false;
    if (is_root(edited_section) && other_section_count(edited_section) > 0 &&
        MessageBoxA(parent, "Would you also like to copy the PROJECT section defaults to all other sections?",
                    "Section Defaults", MB_YESNO | MB_DEFBUTTON2 | MB_TASKMODAL) == IDYES) {
        for (const auto& node : sec_list())
            if (!node->rec.deleted() && put_section_record(node->rec, edited))
                changed = true;
    } else {
        // Every member of the chain keeps its own slope and overhangs (an
        // eave extension has a slope of its own).
        for (int number : chain_members(edited_section.number)) {
            SECT_REC member;
            if (s_get_rec(number, member) != -1 && put_section_record(member, edited))
                changed = true;
        }
    }
    if (changed)
        project_changed();
}

// Writes rec as the record of template name (replacing the file in one
// step); 0 after a message.
int write_template(const std::string& name, const INF_REC& rec)
{
    if (!is_plain_file_name(name)) {
        show_stringmsg(MSG_OPEN_FILE, "section_defaults_sheet");
        return 0;
    }
    SaveTransaction save(program_dirs().auxfiles_dir);
    save.put(to_upper(name) + ".VNI", inf_file_bytes(DEFAULT_PROJECT_SCALE, rec));
    if (!save.commit()) {
        const std::string text = "ERROR(section_defaults_sheet): The template " + template_path(name) +
                                 " could not be written (" + file_error_text(last_file_error()) +
                                 "). It was left as it was.";
        show_message(text.c_str());
        return 0;
    }
    return 1;
}

int run_sheet(HWND parent, const std::string& caption)
{
    static constexpr COVERSHEET_PAGE pages[] = {
        {"Defaults1PageDlg", nullptr, Defaults1PageDlgProc},
        {"Defaults2PageDlg", nullptr, Defaults2PageDlgProc},
        {"Defaults3PageDlg", nullptr, Defaults3PageDlgProc},
    };
    INT_PTR result = 0;
    {
        PlanWindowsGuard off(1);
        result = run_coversheet(parent, caption, pages);
    }
    if (parent)
        UpdateWindow(parent);
    return static_cast<int>(result);
}

}  // namespace

INT_PTR Defaults1PageDlgProc(HWND page, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg == WM_COMMAND)
        return coverage_fields_command(page, LOWORD(wparam), HIWORD(wparam)) ? TRUE : FALSE;
    return page_proc(0, page, msg, lparam, coverage_fill, coverage_read);
}

INT_PTR Defaults2PageDlgProc(HWND page, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg == WM_COMMAND)
        return details_command(page, LOWORD(wparam), HIWORD(wparam)) ? TRUE : FALSE;
    return page_proc(1, page, msg, lparam, details_fill, details_read);
}

INT_PTR Defaults3PageDlgProc(HWND page, UINT msg, WPARAM, LPARAM lparam)
{
    return page_proc(2, page, msg, lparam, fasteners_fill, fasteners_read);
}

int section_defaults_sheet(HWND parent, int template_mode)
{
    DefaultsSheet sheet;
    sheet.template_mode = template_mode != 0;
    SECT_REC edited;
    std::string caption;
    if (sheet.template_mode) {
        // A template that can neither be read nor made leaves nothing to
        // edit.
        if (read_template_rec(template_name(), sheet.rec) != 1)
            return 0;
        caption = "Setup Defaults     Template: " + template_name();
    } else {
        if (!project_flags().project_open) {
            show_stringmsg(MSG_NO_PROJECT, nullptr);
            return 0;
        }
        SECT_REC current;
        if (get_current_section(current, 1) != 0)
            return 0;
        if (current.kind == SK_CUTOUT || current.kind == SK_INTERIOR) {
            char text[64];
            std::snprintf(text, sizeof text, "No Default Settings for Section %s", current.name);
            show_message(text);
            return 0;
        }
        sheet.section_kind = current.kind;
        edited = current;
        SECT_REC parent_section;
        if (current.kind == SK_DORMER && !has_own_planes(current) &&
            s_find_parent(current.number, parent_section, 1) != -1)
            edited = parent_section;
        s_chain_head(edited);
        if (i_get_rec(edited.info_index, sheet.rec) != INF_REC_SIZE)
            return 0;
        if (is_root(edited)) {
            caption = "Section Defaults     Section: PROJECT";
        } else {
            caption = std::string("Section Defaults     Section: ") + edited.name;
            if (edited.next_connected != -1)
                caption += "...";
            caption += kind_suffix(edited.kind);
        }
    }

    sheet.stored = sheet.rec;
    sheet.read_failures = file_read_failures();
    DefaultsSheet* outer = g_sheet;
    g_sheet = &sheet;
    run_sheet(parent, caption);
    g_sheet = outer;
    if (!sheet.pages.applied)
        return 1;
    if (sheet.template_mode)
        return write_template(template_name(), sheet.rec);
    write_to_sections(parent, edited, sheet.rec);
    return 1;
}
