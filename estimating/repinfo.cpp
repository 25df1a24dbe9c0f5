/*
 * Keeps the options a report is written from and the named templates that hold copies of them. A
 * template moves between a 39-byte file record, a REPINFO_REC in one shared list, and the program
 * settings, where the current options live. The list has to be loaded with read_repinfo before a
 * lookup, a combo fill or a save; write_repinfo stores it and empties it. Applying a template
 * copies its values into the settings, so the list may be dropped before the report is generated.
 * The name dialog checks a proposed name against the same list.
 */
#include "estimating/repinfo.h"

#include <algorithm>

#include "planview/modes/modes.h"
#include "estimating/report.h"
#include "materials/matfile.h"
#include "model/bytes.h"
#include "model/dirs.h"
#include "model/recfile.h"
#include "model/settings.h"
#include "model/winutil.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/paths.h"
#include "platform/user.h"

namespace {

constexpr int ID_TEMPLATE_NAME = 100;
constexpr int ID_SELECT_TEMPLATES = 102;  // the report dialog's template combo
constexpr int ID_VIEW_TEMPLATES = 112;    // the View Reports dialog's template combo

std::string combo_text(HWND dialog, int id)
{
    // Room for 20 characters and the terminator; longer text is cut by GetDlgItemTextA.
    char text[REPINFO_REC::NAME_CHARS + 1] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

// The checked button of a radio group first..last; the last when none is.
std::int16_t checked_of(HWND dialog, int first, int last)
{
    for (int id = first; id <= last; ++id)
        if (IsDlgButtonChecked(dialog, id) == BST_CHECKED)
            return static_cast<std::int16_t>(id);
    return static_cast<std::int16_t>(last);
}

// Sets the options and the report name together, since the output file is named from the latter:
// project "Barn" with template "Default" gives "BARN_DEFAULT".
void apply_template(const REPINFO_REC& rec)
{
    set_current_report_options(rec);
    current_report_name() = to_upper(program_dirs().project_name + "_" + rec.name);
}

}  // namespace

// Fixed layout: the name field in bytes 0 to 20, seven 16-bit option ids from byte 21 to 34, the
// 32-bit flags in bytes 35 to 38. to_bytes must keep the same offsets, or existing files become
// unreadable.
REPINFO_REC REPINFO_REC::from_bytes(const unsigned char* p)
{
    REPINFO_REC r;
    r.name = le::get_text(p, 0, 21);
    r.coverage = le::get_i16(p, 21);
    r.details = le::get_i16(p, 23);
    r.coverage_items = le::get_i16(p, 25);
    r.detail_items = le::get_i16(p, 27);
    r.substrate = le::get_i16(p, 29);
    r.overlap = le::get_i16(p, 31);
    r.report_type = le::get_i16(p, 33);
    r.flags = le::get_i32(p, 35);
    return r;
}

void REPINFO_REC::to_bytes(unsigned char* p) const
{
    // write_repinfo reuses one buffer for successive records, so it is zeroed before each is
    // filled.
    std::fill(p, p + SIZE, 0);
    // Cutting at 20 characters keeps the last byte of the 21-byte field clear of name text.
    le::put_text(p, 0, 21, std::string_view(name).substr(0, NAME_CHARS));
    le::put_i16(p, 21, coverage);
    le::put_i16(p, 23, details);
    le::put_i16(p, 25, coverage_items);
    le::put_i16(p, 27, detail_items);
    le::put_i16(p, 29, substrate);
    le::put_i16(p, 31, overlap);
    le::put_i16(p, 33, report_type);
    le::put_i32(p, 35, flags);
}

bool REPINFO_REC::same_options(const REPINFO_REC& o) const
{
    return coverage == o.coverage && details == o.details && coverage_items == o.coverage_items &&
           detail_items == o.detail_items && substrate == o.substrate && overlap == o.overlap &&
           report_type == o.report_type && flags == o.flags;
}

REPINFO_REC current_report_options()
{
    const PROGRAM_SETTINGS& s = program_settings();
    REPINFO_REC r;
    // Only the returned copy gets the fallback name; the setting itself stays empty.
    r.name = s.fixed.report_templatename.empty() ? "Default" : s.fixed.report_templatename;
    r.coverage = s.report_panel;
    r.details = s.report_detail;
    r.coverage_items = s.report_panitem;
    r.detail_items = s.report_detitem;
    r.substrate = s.report_base;
    r.overlap = s.report_over;
    r.report_type = s.report_type;
    r.flags = s.report_options;
    return r;
}

void set_current_report_options(const REPINFO_REC& r)
{
    PROGRAM_SETTINGS& s = program_settings();
    s.fixed.report_templatename = r.name;
    s.report_panel = r.coverage;
    s.report_detail = r.details;
    s.report_panitem = r.coverage_items;
    s.report_detitem = r.detail_items;
    s.report_base = r.substrate;
    s.report_over = r.overlap;
    s.report_type = r.report_type;
    s.report_options = r.flags;
}

int& report_sections_choice() { return program_settings().fixed.report_kind; }

std::string& current_report_name() { return program_settings().fixed.report_filename; }

bool all_items_summary(const REPINFO_REC& r)
{
    return r.coverage_items == RPT_COVITEMS_ALL_SUMMARY || r.detail_items == RPT_DETITEMS_ALL_SUMMARY ||
           r.substrate == RPT_SUBSTRATE_ALL_SUMMARY || r.overlap == RPT_OVERLAP_ALL_SUMMARY;
}

std::list<REPINFO_REC>& repinfo_list()
{
    static std::list<REPINFO_REC> list;
    return list;
}

std::string repinfo_path() { return auxfiles_path("REPINFO.IRT"); }

void read_repinfo()
{
    std::list<REPINFO_REC>& list = repinfo_list();
    // Emptied before the open, so a failed open leaves no templates from an earlier load.
    list.clear();
    const std::string path = resolve_ci(repinfo_path());
    int handle = retry_open(path.c_str(), OPEN_UPDATE);
    if (handle < 0)
        return;
    unsigned char buf[REPINFO_REC::SIZE];
    // Reads by record number until a read returns fewer than 39 bytes, so an incomplete record at
    // the end is not added.
    for (int i = 0; get_file_rec(handle, i, REPINFO_REC::SIZE, VERSION_HDR_SIZE, buf) == REPINFO_REC::SIZE; ++i)
        list.push_back(REPINFO_REC::from_bytes(buf));
    retry_close(handle);
}

bool write_repinfo()
{
    std::list<REPINFO_REC>& list = repinfo_list();
    const bool written = matfile::rewrite_file(
        repinfo_path(), "RPT", true,
        [&](int handle) {
            int i = 0;
            unsigned char buf[REPINFO_REC::SIZE];
            for (const REPINFO_REC& r : list) {
                r.to_bytes(buf);
                // A short write returns false from the callback, which reports the rewrite as
                // failed.
                if (put_file_rec(handle, i++, REPINFO_REC::SIZE, VERSION_HDR_SIZE, buf) != REPINFO_REC::SIZE)
                    return false;
            }
            return true;
        },
        matfile::RewriteMessages{matfile::MsgStyle::StringTable, "write_repinfo", "write_repinfo"});
    // Emptied after a failure too, so unsaved changes are gone and a later lookup needs
    // read_repinfo first.
    list.clear();
    return written;
}

// The pointer refers to the list's own element: it is valid until that element is erased or the
// list is cleared.
REPINFO_REC* find_template(const std::string& name)
{
    for (REPINFO_REC& r : repinfo_list())
        if (iequals(r.name, name))
            return &r;
    return nullptr;
}

// The name is left empty for the caller to fill in. The flags are summed from four check boxes:
// with 160, 200 and 203 checked they are 1 + 8 = 9.
REPINFO_REC options_from_dialog(HWND dialog)
{
    REPINFO_REC r;
    r.coverage = checked_of(dialog, 110, 116);
    r.details = checked_of(dialog, 120, 122);
    r.coverage_items = checked_of(dialog, 140, 144);
    r.detail_items = checked_of(dialog, 150, 153);
    r.substrate = checked_of(dialog, 170, 174);
    r.overlap = checked_of(dialog, 180, 184);
    r.report_type = checked_of(dialog, 130, 132);
    r.flags = 0;
    if (IsDlgButtonChecked(dialog, 160) == BST_CHECKED)
        r.flags |= RPT_FLAG_TOTALS_ONLY;
    // This box works the other way round from the rest: the bit is set when it is not checked.
    // Unchecking 200 in the example above gives 9 + 2 = 11.
    if (IsDlgButtonChecked(dialog, 200) != BST_CHECKED)
        r.flags |= RPT_FLAG_NO_EXTRAS;
    if (IsDlgButtonChecked(dialog, 201) == BST_CHECKED)
        r.flags |= RPT_FLAG_COMBINE_DETAILS;
    if (IsDlgButtonChecked(dialog, 203) == BST_CHECKED)
        r.flags |= RPT_FLAG_FLATSHEETS;
    return r;
}

int save_as_template(HWND dialog)
{
    std::string name;
    if (run_templatename_dlg(dialog, name) != 1)
        return 0;
    REPINFO_REC r = options_from_dialog(dialog);
    r.name = name.substr(0, REPINFO_REC::NAME_CHARS);
    // Changes the list in memory only; the file gets the template when write_repinfo runs.
    repinfo_list().push_front(r);
    set_current_report_options(r);
    return 1;
}

int delete_template(HWND dialog)
{
    const std::string name = combo_text(dialog, ID_SELECT_TEMPLATES);
    // "NONE" is the combo's first row, not a template, so it cannot be deleted.
    if (name.empty() || iequals(name, "NONE"))
        return 0;
    std::list<REPINFO_REC>& list = repinfo_list();
    auto it = std::find_if(list.begin(), list.end(), [&](const REPINFO_REC& r) { return iequals(r.name, name); });
    if (it == list.end())
        return 0;
    list.erase(it);
    return 1;
}

void fill_template_combo(HWND combo)
{
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    SendMessageA(combo, CB_LIMITTEXT, REPINFO_REC::NAME_CHARS, 0);
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("NONE"));
    const REPINFO_REC current = current_report_options();
    // Row 0 is "NONE", so the templates start at row 1. The count matches the combo rows only
    // while the combo keeps the order of insertion, not a sorted one.
    int selected = 0;
    int index = 1;
    for (const REPINFO_REC& r : repinfo_list()) {
        const std::string shown = to_upper(r.name);
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
        // The search goes on after a match: if the templates in rows 1 and 3 both equal the
        // current options, row 3 is selected.
        if (r.same_options(current))
            selected = index;
        ++index;
    }
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

int viewreports_apply_template(HWND dialog)
{
    HWND combo = GetDlgItem(dialog, ID_VIEW_TEMPLATES);
    const LRESULT sel = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    // No selection, or the "NONE" row: the current options stay as they are.
    if (sel == CB_ERR || sel == 0)
        return 0;
    const std::string name = combo_text(dialog, ID_VIEW_TEMPLATES);
    if (iequals(name, "NONE"))
        return 0;
    REPINFO_REC* r = find_template(name);
    if (!r)
        return 0;
    apply_template(*r);
    return 1;
}

// Runs without a window. The tab-file switch is put back at the end, but the sections choice and
// the applied options remain in the settings. The result tells whether the template was found, not
// whether the report could be written.
int report_from_template(const char* name)
{
    report_sections_choice() = RPT_SECTIONS_ALL;
    PROGRAM_SETTINGS& s = program_settings();
    const int saved_tab = s.tabtext;
    // Switched off so that generate_report opens no twin file.
    s.tabtext = 0;
    read_repinfo();
    REPINFO_REC* r = find_template(name ? name : "");
    // Kept as a flag because r dangles once the list is cleared below.
    const bool found = r != nullptr;
    if (found)
        apply_template(*r);
    repinfo_list().clear();
    if (found)
        generate_report(nullptr, 0);
    s.tabtext = saved_tab;
    return found ? 1 : 0;
}

// ---- TemplateNameDlg ----

namespace {

// Points at a local of run_templatename_dlg while its modal dialog runs and is null otherwise, so
// one such dialog can be open at a time.
std::string* g_template_name = nullptr;

void templatename_update(HWND dialog)
{
    char text[REPINFO_REC::NAME_CHARS + 2] = {};
    GetDlgItemTextA(dialog, ID_TEMPLATE_NAME, text, sizeof text);
    const std::string name = text;
    // OK needs a name that is not empty, not the reserved "NONE" and not already in the list,
    // compared without regard to case.
    const bool ok = !name.empty() && !iequals(name, "NONE") && find_template(name) == nullptr;
    EnableWindow(GetDlgItem(dialog, IDOK), ok ? TRUE : FALSE);
}

}  // namespace

INT_PTR TemplateNameDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: {
        center_window(dialog);
        HWND edit = GetDlgItem(dialog, ID_TEMPLATE_NAME);
        subclass_nameedit_control(edit, 0);
        SendMessageA(edit, EM_LIMITTEXT, REPINFO_REC::NAME_CHARS, 0);
        EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
        SetWindowTextA(edit, "REPORT");
        // Sets the state of OK for the suggested name: if a template "REPORT" exists, the button
        // stays disabled until the text changes.
        templatename_update(dialog);
        SendMessageA(edit, EM_SETSEL, 0, -1);
        SetFocus(edit);
        // FALSE tells the dialog manager that the focus has been set here; TRUE would let it move
        // the focus to its default control.
        return FALSE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wparam);
        const int code = HIWORD(wparam);
        if (id == ID_TEMPLATE_NAME && code == EN_CHANGE) {
            templatename_update(dialog);
            return TRUE;
        }
        if (id == IDOK) {
            // An IDOK command can arrive while the button is disabled, so its state is tested
            // before the name is accepted.
            if (!IsWindowEnabled(GetDlgItem(dialog, IDOK)))
                return TRUE;
            char text[REPINFO_REC::NAME_CHARS + 1] = {};
            GetDlgItemTextA(dialog, ID_TEMPLATE_NAME, text, sizeof text);
            if (g_template_name)
                *g_template_name = text;
            EndDialog(dialog, 1);
            return TRUE;
        }
        if (id == IDCANCEL) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        return FALSE;
    }
    default: return FALSE;
    }
}

int run_templatename_dlg(HWND owner, std::string& name)
{
    std::string chosen;
    g_template_name = &chosen;
    const INT_PTR result =
        DialogBoxParamA(reinterpret_cast<HINSTANCE>(1), "TemplateNameDlg", owner, TemplateNameDlgProc, 0);
    g_template_name = nullptr;
    // Cancel and a dialog that could not be created both end here, with the caller's name
    // untouched.
    if (result != 1)
        return 0;
    name = chosen;
    return 1;
}
