// "Setup Default Templates" (command 9300) with "NamerDlg", and "Copy
// Defaults" (command 5300).
#include "app/settings/templatedlg.h"

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "app/sections/secdefaults.h"
#include "planview/modes/modes.h"
#include "planview/bars/prompt.h"
#include "model/dirs.h"
#include "model/message.h"
#include "model/numtext.h"
#include "model/recfile.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/storehooks.h"
#include "model/strhelp.h"
#include "model/templates.h"
#include "model/units.h"
#include "model/winutil.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/msgbox.h"
#include "platform/paths.h"

namespace {

// Ids belong to one dialog each, so numbers such as 100 and 102 recur in the three groups below
// with other meanings.
constexpr int ID_NAME = 100, ID_OPEN = 102, ID_DELETE = 103, ID_DEFAULT = 104, ID_SCALE = 106, ID_COPY = 160,
              ID_UNIT = 900;
constexpr int NAMER_LABEL = 200, NAMER_COMBO = 100, NAMER_OK = 101, NAMER_CANCEL = 102;
constexpr int CD_UPDATE = 100, CD_ALL = 101, CD_NONE = 102, CD_SOURCE = 103;
constexpr int NAME_LIMIT = 255;

std::string trimmed(std::string text)
{
    trim_blanks(text, 1);
    return text;
}

// Ignores case, so "default" matches a listed "DEFAULT".
bool is_listed_template(const std::string& name)
{
    for (const std::string& t : template_names())
        if (iequals(t, name))
            return true;
    return false;
}

// The windows that must not be used while a dialog of this file is open.
struct WindowsDisabled {
    // Kept so that the destructor enables the windows only if this object disabled them.
    bool on;
    explicit WindowsDisabled(bool disable) : on(disable)
    {
        if (on) {
            worldmap_enable(0);
            enable_planwindow(0);
        }
    }
    ~WindowsDisabled()
    {
        // Undone in the reverse order of the constructor.
        if (on) {
            enable_planwindow(1);
            worldmap_enable(1);
        }
    }
};

// ---- TemplateDlg ------------------------------------------------------------------------------

void save_templatename(HWND dialog)
{
    HWND list = GetDlgItem(dialog, ID_DEFAULT);
    LRESULT sel = SendMessageA(list, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives a negative value when nothing is selected; the stored template name then
    // stays as it was.
    if (sel < 0)
        return;
    program_settings().templatename = combo_item_text(list, static_cast<int>(sel));
    ini_put_string(INI_SECTION, "templatename", program_settings().templatename.c_str());
}

void init_templatedlg(HWND dialog)
{
    center_window(dialog);
    HWND name = GetDlgItem(dialog, ID_NAME);
    fill_template_list(name, 1, 0, nullptr);
    subclass_nameedit(name, 0);
    SendMessageA(name, CB_LIMITTEXT, NAME_LIMIT, 0);
    // Filled with the current default template name, which save_templatename replaces by the row
    // selected on leaving.
    fill_template_list(GetDlgItem(dialog, ID_DEFAULT), 1, 1, program_settings().templatename.c_str());
    HWND scale = GetDlgItem(dialog, ID_SCALE);
    // Shown in display units; close_templatedlg converts back with the same unit argument, 1, so
    // the two calls must stay paired.
    SetWindowTextA(scale, format_number(to_display_units(program_settings().default_scale, 1), 8, 6).c_str());
    SendMessageA(scale, EM_LIMITTEXT, 8, 0);
    SetDlgItemTextA(dialog, ID_UNIT, get_unit_label(1));
    SetFocus(name);
}

void close_templatedlg(HWND dialog)
{
    save_templatename(dialog);
    // Cut to the 8 characters that the edit limit allows, parsed, converted back from display
    // units and stripped of its sign, so a negative entry is stored as its positive value.
    double scale = std::fabs(from_display_units(parse_scale_ratio(dlg_item_text(dialog, ID_SCALE).substr(0, 8)), 1));
    // Zero, infinity and NaN are refused here, so default_scale gets a finite, positive value. The
    // fallback 0.125 is already in stored units and is not converted.
    if (scale == 0 || !std::isfinite(scale)) {
        show_message("WARNING: Bad Default Scale was reset.");
        scale = 0.125;
    }
    program_settings().default_scale = scale;
    ini_put_double(INI_SECTION, "default_scale", scale);
    // 2 has no case in open_templatedlg, so its loop ends.
    EndDialog(dialog, 2);
}

INT_PTR TemplateDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        init_templatedlg(dialog);
        // FALSE keeps the focus that init_templatedlg has set; TRUE would let the dialog manager
        // move it.
        return FALSE;
    case WM_CLOSE:
        close_templatedlg(dialog);
        return TRUE;
    case WM_COMMAND: {
        int id = LOWORD(wparam);
        // A double click on a name takes the same path as the Open button.
        if (id == ID_NAME && HIWORD(wparam) == CBN_DBLCLK)
            id = ID_OPEN;
        switch (id) {
        case ID_OPEN:
        case ID_DELETE:
        case ID_COPY:
            // These buttons end the dialog without close_templatedlg, so the chosen default must
            // be saved here or it would be lost when the dialog is opened again.
            save_templatename(dialog);
            template_name() = trimmed(dlg_item_text(dialog, ID_NAME));
            if (id == ID_COPY) {
                // An unlisted name leaves the dialog open after the warning, so another can be
                // picked. Result 3 leads to copy_template.
                if (is_listed_template(template_name()))
                    EndDialog(dialog, 3);
                else
                    show_message("WARNING: Cannot copy non-existent template.");
            } else {
                // The results that open_templatedlg switches on: 0 opens the defaults sheet, 1
                // deletes, and 2, given for a blank name, ends the command.
                EndDialog(dialog, template_name().empty() ? 2 : id == ID_OPEN ? 0 : 1);
            }
            return TRUE;
        case IDOK:
        case IDCANCEL:
            close_templatedlg(dialog);
            return TRUE;
        default: return FALSE;
        }
    }
    default: return FALSE;
    }
}

// ---- NamerDlg -----------------------------------------------------------------------------------

struct NamerState {
    // Carries the preset name into NamerDlgProc and the answer back to get_newname. There is one
    // shared instance, so only one such dialog can run at a time.
    std::string name;
    int kind = 0;
    int result = NAMER_CANCELLED;
};
NamerState g_namer;

INT_PTR NamerDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG: {
        center_window(dialog);
        HWND combo = GetDlgItem(dialog, NAMER_COMBO);
        subclass_nameedit(combo, 0);
        if (g_namer.kind == 0) {
            SetWindowTextA(dialog, "Copy Project Template");
            SetDlgItemTextA(dialog, NAMER_LABEL, "&New Project Template Name:");
            fill_template_list(combo, 1, 0, nullptr);
        }
        SendMessageA(combo, CB_LIMITTEXT, NAME_LIMIT, 0);
        // Starting at -1 searches the whole list. A preset name found there is selected as a row;
        // any other is just put in the edit field.
        LRESULT at = SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                  reinterpret_cast<LPARAM>(g_namer.name.c_str()));
        if (at >= 0)
            SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
        else
            SetWindowTextA(combo, g_namer.name.c_str());
        SetFocus(combo);
        int end = static_cast<int>(dlg_item_text(dialog, NAMER_COMBO).size());
        // Equal start and end select nothing and put the caret behind the text: a 5-letter name
        // gives 5, 5.
        SendMessageA(combo, CB_SETEDITSEL, 0, MAKELPARAM(end, end));
        return FALSE;
    }
    case WM_CLOSE:
        g_namer.result = NAMER_CANCELLED;
        EndDialog(dialog, 1);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case NAMER_OK:
        case IDOK: {
            std::string name = trimmed(dlg_item_text(dialog, NAMER_COMBO));
            bool listed = false;
            HWND combo = GetDlgItem(dialog, NAMER_COMBO);
            LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
            // Compares with the combo's own rows, ignoring case, and stops at the first match.
            for (LRESULT i = 0; i < count && !listed; ++i)
                listed = iequals(combo_item_text(combo, static_cast<int>(i)), name);
            // The blank test comes first, so blank input is reported as empty whatever the list
            // holds.
            if (name.empty())
                g_namer.result = NAMER_EMPTY;
            else if (listed)
                g_namer.result = NAMER_EXISTS;
            else {
                // The name is stored only in this branch; the other results leave the preset name
                // in place.
                g_namer.result = NAMER_NEW;
                g_namer.name = name;
            }
            // The dialog's return value is 1 for every answer; the outcome travels in
            // g_namer.result.
            EndDialog(dialog, 1);
            return TRUE;
        }
        case NAMER_CANCEL:
        case IDCANCEL:
            g_namer.result = NAMER_CANCELLED;
            EndDialog(dialog, 1);
            return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}

// Runs after TemplateDlg has ended with 3, with template_name() as the source. The name box is
// preset with the source's own name, so confirming it unchanged gives NAMER_EXISTS and copies
// nothing.
void copy_template()
{
    std::string name = template_name();
    switch (get_newname(name, 0, 1)) {
    case NAMER_EMPTY: show_message("WARNING: Cannot copy template due to invalid name."); return;
    case NAMER_EXISTS: show_message("WARNING: Cannot overwrite an already existing template."); return;
    case NAMER_CANCELLED: return;
    default: break;
    }
    copy_template_file(template_name(), name);
}

// ---- CopyDfltsDlg -------------------------------------------------------------------------------

// Entries of the lists that are sections (the root included).
int g_section_entries = 0;

// The list text of a section: trimmed, cut to SECT_NAME_LEN and in upper case, with dots added
// when another section is connected after it. "roof" with a successor becomes "ROOF...".
std::string chain_entry(const SECT_REC& rec)
{
    std::string name = to_upper(trimmed(rec.name).substr(0, SECT_NAME_LEN));
    return rec.next_connected != -1 ? name + "..." : name;
}

// Takes the chain mark off again, because sections are looked up by their bare name.
std::string without_dots(std::string entry)
{
    strip_ellipsis(entry);
    return entry;
}

void fill_copydflts_lists(HWND dialog)
{
    HWND update = GetDlgItem(dialog, CD_UPDATE);
    HWND source = GetDlgItem(dialog, CD_SOURCE);
    std::vector<std::string> entries{"PROJECT"};
    SECT_REC rec;
    for (int r = s_first_rec(rec); r != -1; r = s_next_rec(rec)) {
        // Record 0 is left out, and so are deleted records. A section with a predecessor is
        // skipped too, so a chain appears once, under its first section.
        if (rec.number == 0 || rec.deleted() || rec.prev_connected != -1)
            continue;
        if (rec.kind == SK_REGULAR || rec.kind == SK_CONE || rec.kind == SK_BARREL || rec.kind == SK_DOME)
            entries.push_back(chain_entry(rec));
    }
    for (const std::string& e : entries) {
        SendMessageA(update, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.c_str()));
        SendMessageA(source, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.c_str()));
    }
    // Taken before the templates are added, so a row of the source list is a section exactly when
    // its index is below this count. With PROJECT and two sections it is 3, and row 3 is the first
    // template.
    g_section_entries = static_cast<int>(entries.size());
    for (const std::string& t : template_names()) {
        std::string entry = "(T) " + t;
        SendMessageA(source, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    }
    SendMessageA(source, LB_SETCURSEL, 0, 0);
    SetFocus(update);
}

// Every section of the chain that starts at rec takes source's values but
// keeps its own outline slope and dormer overhangs.
void copy_defaults_along_chain(SECT_REC rec, const INF_REC& source)
{
    // Stops a chain that leads back into itself: with 4, 7, 4 the walk ends at the second visit to
    // 4.
    std::set<int> seen;
    for (;;) {
        if (!seen.insert(rec.number).second)
            break;
        INF_REC own;
        // A section whose defaults cannot be read is not written, but the walk still goes on to
        // the next one.
        if (i_get_rec(rec.info_index, own) != -1) {
            INF_REC next = source;
            next.outline_slope = own.outline_slope;
            next.dormer_side_overhang = own.dormer_side_overhang;
            next.dormer_front_overhang = own.dormer_front_overhang;
            i_put_rec(rec.info_index, next);
        }
        // Loads the next section into rec itself; the end of the chain or a failed read ends the
        // walk.
        if (rec.next_connected == -1 || s_get_rec(rec.next_connected, rec) == -1)
            break;
    }
}

// OK: asks, then copies. Returns after the question was answered.
void apply_copy_defaults(HWND dialog)
{
    HWND source_list = GetDlgItem(dialog, CD_SOURCE);
    int at = static_cast<int>(SendMessageA(source_list, LB_GETCURSEL, 0, 0));
    if (at < 0)
        return;
    std::string entry = list_item_text(source_list, at);
    bool is_section = at < g_section_entries;
    // The prefix "(T) " is four characters long, so "(T) BARN" gives "BARN". It must match the one
    // added in fill_copydflts_lists.
    std::string name = is_section ? without_dots(entry) : entry.substr(4);
    std::string text = is_section ? "About to use Section " + entry + " Defaults."
                                  : "About to use Template " + name + " Defaults.";
    if (MessageBoxA(dialog, text.c_str(), "Copy Defaults", MB_OKCANCEL | MB_TASKMODAL) != IDOK)
        return;
    INF_REC source;
    if (is_section) {
        SECT_REC rec;
        // The source is read completely before anything is written, so it stays the same for all
        // targets even if its own section is among them.
        if (s_find_name(name.c_str(), rec) != 0 || i_get_rec(rec.info_index, source) == -1)
            return;
    } else if (!read_template_rec(name, source)) {
        return;
    }
    HWND update = GetDlgItem(dialog, CD_UPDATE);
    int count = static_cast<int>(SendMessageA(update, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        // LB_GETSEL is positive for a selected row, 0 for an unselected one and negative on an
        // error.
        if (SendMessageA(update, LB_GETSEL, static_cast<WPARAM>(i), 0) <= 0)
            continue;
        SECT_REC rec;
        // Rows name only the first section of a chain, so the copy has to follow the chain from
        // there.
        if (s_find_name(without_dots(list_item_text(update, i)).c_str(), rec) == 0)
            copy_defaults_along_chain(rec, source);
    }
    project_changed();
}

INT_PTR CopyDfltsDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        center_window(dialog);
        subclass_rangelistbox(GetDlgItem(dialog, CD_UPDATE));
        fill_copydflts_lists(dialog);
        return FALSE;
    case WM_CLOSE:
        EndDialog(dialog, 0);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case CD_ALL:
        case CD_NONE:
            // The comparison gives 1 for CD_ALL and 0 for CD_NONE; index -1 applies it to every
            // row.
            SendDlgItemMessageA(dialog, CD_UPDATE, LB_SETSEL, LOWORD(wparam) == CD_ALL, -1);
            return TRUE;
        case IDOK:
            apply_copy_defaults(dialog);
            // Closes whether or not the question was confirmed, since apply_copy_defaults reports
            // nothing back.
            EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}

}  // namespace

int get_newname(std::string& name, int kind, int disable_windows)
{
    // The result starts as cancelled, so a dialog that cannot be opened also counts as cancelled.
    g_namer = NamerState{name, kind, NAMER_CANCELLED};
    WindowsDisabled off(disable_windows != 0);
    DialogBoxParamA(reinterpret_cast<HINSTANCE>(1), "NamerDlg", main_window(), NamerDlgProc, 0);
    // For any other result the caller's name is left untouched.
    if (g_namer.result == NAMER_NEW)
        name = g_namer.name;
    return g_namer.result;
}

int open_templatedlg(HWND main)
{
    // Each round opens the dialog anew, so its lists are refilled after a sheet, a deletion or a
    // copy. The loop ends when the dialog is closed or a deletion is declined.
    for (;;) {
        // DEFAULT.VNI is always there: made when it does not exist, left
        // alone (and reported) when it exists but cannot be opened.
        bool missing = false;
        int fd = open_template_file("DEFAULT", "open_templatedlg", missing);
        if (fd < 0 && missing)
            fd = crt_defaultinf("DEFAULT");
        // Only whether the file can be opened matters here, so the descriptor is closed at once.
        if (fd >= 0)
            retry_close(fd);
        INT_PTR result;
        {
            // The inner block ends before the switch, so the windows are enabled again by the time
            // a sheet or message box follows.
            WindowsDisabled off(true);
            result = DialogBoxParamA(reinterpret_cast<HINSTANCE>(1), "TemplateDlg", main, TemplateDlgProc, 0);
        }
        switch (result) {
        case 0: section_defaults_sheet(main, 1); break;
        case 1: {
            // Ignores case. The break leaves only the switch, so the dialog comes back after the
            // message.
            if (iequals(template_name(), "DEFAULT")) {
                show_message("Cannot delete DEFAULT template.");
                break;
            }
            std::string text = "About to Delete Template: " + template_name();
            if (MessageBoxA(main, text.c_str(), "Delete Template", MB_OKCANCEL | MB_TASKMODAL) != IDOK)
                return 1;
            const std::string path = template_path(template_name());
            // The name is checked first, so retry_remove is not called for one that is not a plain
            // file name.
            if (!is_plain_file_name(template_name()) || retry_remove(path.c_str()) != 0) {
                std::string error = "ERROR(open_templatedlg): The template " + path + " could not be deleted (" +
                                    file_error_text(last_file_error()) + ").";
                show_message(error.c_str());
                break;
            }
            retry_sync_dir(program_dirs().auxfiles_dir.c_str());
            // If the deleted template was the default one, the setting falls back to DEFAULT,
            // which cannot be deleted here.
            if (iequals(program_settings().templatename, template_name())) {
                program_settings().templatename = "DEFAULT";
                ini_put_string(INI_SECTION, "templatename", "DEFAULT");
            }
            break;
        }
        case 3: copy_template(); break;
        // Also takes the -1 of a dialog that could not be created, which would otherwise repeat
        // without end.
        default: return 1;
        }
    }
}

int open_copydfltsdlg(HWND main)
{
    if (!project_flags().project_open) {
        show_stringmsg(MSG_NO_PROJECT, nullptr);
        return 0;
    }
    {
        // Scoped so that the windows are enabled again before the prompt is cleared.
        WindowsDisabled off(true);
        DialogBoxParamA(reinterpret_cast<HINSTANCE>(1), "CopyDfltsDlg", main, CopyDfltsDlgProc, 0);
    }
    set_prompt("");
    return 1;
}
