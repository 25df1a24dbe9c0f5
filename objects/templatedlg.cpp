// Setup Object Templates: open (edit in the group coverage sheet), copy and
// delete group templates and choose the current one; and the dialog that
// asks for a new template name.
#include <string>
#include <vector>

#include "planview/modes/modes.h"
#include "model/message.h"
#include "model/recfile.h"
#include "model/savefile.h"
#include "model/strhelp.h"
#include "model/winutil.h"
#include "objects/objdlgutil.h"
#include "objects/grouptemplate.h"
#include "objects/objdialogs.h"
#include "objects/objsettings.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/user.h"

namespace {

// Ids count within one dialog only, so 100 and 102 recur in the second. IDC_CLOSE has the value of
// IDOK, so it also answers an IDOK command.
enum : int {
    IDC_TEMPLATE_NAME = 100,
    IDC_OPEN = 102,
    IDC_DELETE = 103,
    IDC_DEFAULT = 104,
    IDC_COPY = 160,
    IDC_CLOSE = 1,
    // ObjectTemplateNamerDlg.
    IDC_NAMER_NAME = 100,
    IDC_NAMER_OK = 101,
    IDC_NAMER_CANCEL = 102,
    IDC_NAMER_HEADING = 200,
};

inline constexpr int TEMPLATE_NAME_LEN = 255;
// Under this mode the namer lists the existing templates; under another it starts with the
// caller's name in the field.
inline constexpr int NAMER_COPY = 3;

const char* const INVALID_NAME = "WARNING: Object template name is invalid.";

// The text of a combo, at most 255 characters, blanks trimmed.
std::string combo_text(HWND dialog, int id)
{
    // The size counts the terminator, so 255 characters fit; the zeroed buffer makes a read that
    // fails give an empty name.
    char buffer[TEMPLATE_NAME_LEN + 1] = {};
    GetDlgItemTextA(dialog, id, buffer, sizeof buffer);
    std::string text = buffer;
    trim_blanks(text, 1);
    return text;
}

// Case is ignored, so names that differ only in case count as one template, whatever the file
// system says.
bool is_listed(const std::string& name)
{
    for (const std::string& listed : grouptemplate_names())
        if (iequals(listed, name))
            return true;
    return false;
}

void name_combo(HWND combo)
{
    subclass_nameedit(combo, 0);
    // Keeps typed names within what combo_text can read back.
    SendMessageA(combo, CB_LIMITTEXT, TEMPLATE_NAME_LEN, 0);
}

// ---- SetupObjectTemplatesDlg ------------------------------------------------------------------

void setupobjecttemplates_init(HWND dialog)
{
    HWND names = GetDlgItem(dialog, IDC_TEMPLATE_NAME);
    name_combo(names);
    fill_grouptemplate_list(names, 1, 0, nullptr);
    fill_grouptemplate_list(GetDlgItem(dialog, IDC_DEFAULT), 1, 2, nullptr);
    SetFocus(names);
}

void setupobjecttemplates_refresh(HWND dialog)
{
    // Both texts are taken before the lists are refilled and handed back afterwards, so a refresh
    // keeps the typed name and the chosen current template.
    const std::string shown = combo_text(dialog, IDC_DEFAULT);
    const std::string typed = combo_text(dialog, IDC_TEMPLATE_NAME);
    fill_grouptemplate_list(GetDlgItem(dialog, IDC_TEMPLATE_NAME), 1, 0, nullptr);
    SetDlgItemTextA(dialog, IDC_TEMPLATE_NAME, typed.c_str());
    fill_grouptemplate_list(GetDlgItem(dialog, IDC_DEFAULT), 1, 1, shown.c_str());
}

// A name not yet listed is accepted here, unlike in copy and delete: the sheet then starts from
// the default values, and OK makes the file.
void setupobjecttemplates_open(HWND dialog)
{
    const std::string name = combo_text(dialog, IDC_TEMPLATE_NAME);
    if (name.empty())
        return;
    if (!is_plain_file_name(name)) {
        show_message(INVALID_NAME);
        return;
    }
    const std::string path = grouptemplate_path(name);
    GROUPTEMPLATE_REC rec;
    objects_grouptemplate_load(path.c_str(), rec);
    // Saved only on result 1; otherwise the file keeps its former content.
    if (groupobject_materials_sheet(dialog, 0, 1, name.c_str(), rec) == 1)
        objects_grouptemplate_save(path.c_str(), rec);
    setupobjecttemplates_refresh(dialog);
}

// Copies the source template's file into the target file, all or nothing:
// a target that cannot be written whole is not made (or left as it was).
void copy_template(const std::string& source, const std::string& target)
{
    const std::string from = grouptemplate_path(source);
    const std::string to = grouptemplate_path(target);
    std::string bytes;
    // The source is read completely before the target is touched, so a failed read leaves no new
    // file.
    if (!read_whole_file(from, bytes)) {
        show_message("ERROR(setupobjecttemplates_dlg_copy): Could not open source file.");
        return;
    }
    if (!save_whole_file(to, std::move(bytes)))
        show_message("ERROR(setupobjecttemplates_dlg_copy): Could not write target file.");
}

void setupobjecttemplates_dlg_copy(HWND dialog)
{
    const std::string source = combo_text(dialog, IDC_TEMPLATE_NAME);
    if (source.empty())
        return;
    if (!is_plain_file_name(source)) {
        show_message(INVALID_NAME);
        return;
    }
    if (!is_listed(source))
        return;
    // Stays the source name unless the namer returns 1, and the namer refuses listed names, so
    // source and target differ at the copy.
    std::string target = source;
    if (objecttemplatenamer_dlg(dialog, target, NAMER_COPY, 0) == 1)
        copy_template(source, target);
    setupobjecttemplates_refresh(dialog);
}

void setupobjecttemplates_delete(HWND dialog)
{
    const std::string name = combo_text(dialog, IDC_TEMPLATE_NAME);
    if (name.empty() || !is_listed(name))
        return;
    // Compared without case, so another spelling of the default name is refused as well.
    if (iequals(name, GROUPTEMPLATE_DEFAULT)) {
        show_message("WARNING: Cannot delete default group object template.");
        return;
    }
    const std::string question = "About to Delete Group Object Template: " + name;
    if (MessageBoxA(dialog, question.c_str(), "Delete Group Object Template", MB_OKCANCEL | MB_TASKMODAL) != IDOK)
        return;
    retry_remove(grouptemplate_path(name).c_str());
    // Cleared first, or the refresh would put the deleted name back into the edit field.
    SetDlgItemTextA(dialog, IDC_TEMPLATE_NAME, "");
    setupobjecttemplates_refresh(dialog);
}

// Runs for the close button and for IDCANCEL alike, so there is no way to discard the choice: it
// goes into the shared settings and reaches the INI file when they are next written.
void setupobjecttemplates_close(HWND dialog)
{
    char buffer[TEMPLATE_NAME_LEN + 1] = {};
    GetDlgItemTextA(dialog, IDC_DEFAULT, buffer, sizeof buffer);
    object_settings().group_templatename = buffer;
}

// ---- ObjectTemplateNamerDlg ---------------------------------------------------------------

struct NamerParams {
    std::string* name;
    int mode;
};

void objecttemplatenamer_init(HWND dialog, const NamerParams& p)
{
    HWND combo = GetDlgItem(dialog, IDC_NAMER_NAME);
    if (p.mode == NAMER_COPY) {
        SetWindowTextA(dialog, "Copy Group Object Template");
        SetDlgItemTextA(dialog, IDC_NAMER_HEADING, "&New Group Template Name:");
        fill_grouptemplate_list(combo, 1, 2, nullptr);
    } else {
        SetDlgItemTextA(dialog, IDC_NAMER_NAME, p.name->c_str());
    }
    name_combo(combo);
    SetFocus(combo);
}

// 1 with the trimmed name handed back; 0 after a warning.
int objecttemplatenamer_check(HWND dialog, const NamerParams& p)
{
    const std::string name = combo_text(dialog, IDC_NAMER_NAME);
    if (name.empty() || !is_plain_file_name(name)) {
        show_message(INVALID_NAME);
        return 0;
    }
    // The source itself is listed as well, so a copy needs a new name and cannot land on a listed
    // template.
    if (is_listed(name)) {
        show_message("WARNING: Object template name already exists.");
        return 0;
    }
    *p.name = name;
    return 1;
}

}  // namespace

INT_PTR SetupObjectTemplatesDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        center_window(dialog);
        setupobjecttemplates_init(dialog);
        // FALSE keeps the focus set in the init function; TRUE would let the dialog manager move
        // it to its default control.
        return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDC_TEMPLATE_NAME:
            // Typing or selecting also sends commands with this id; only a double click opens.
            if (HIWORD(wparam) == CBN_DBLCLK)
                setupobjecttemplates_open(dialog);
            return TRUE;
        case IDC_OPEN:
            setupobjecttemplates_open(dialog);
            return TRUE;
        case IDC_COPY:
            setupobjecttemplates_dlg_copy(dialog);
            return TRUE;
        case IDC_DELETE:
            setupobjecttemplates_delete(dialog);
            return TRUE;
        case IDC_CLOSE:
        case IDCANCEL:
            setupobjecttemplates_close(dialog);
            EndDialog(dialog, 1);
            return TRUE;
        default:
            break;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

int setupobjecttemplates_dlg(HWND parent, int guard)
{
    // Done before the dialog exists, because its lists are filled from the templates on opening.
    objects_grouptemplate_default();
    // Lives until the function returns, so it covers the whole modal dialog.
    PlanWindowsGuard off(guard);
    DialogBoxParamA(nullptr, "SetupObjectTemplatesDlg", parent, SetupObjectTemplatesDlgProc, 0);
    return 1;
}

INT_PTR ObjectTemplateNamerDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam)
{
    switch (msg) {
    case WM_INITDIALOG: {
        // Kept for WM_COMMAND, which arrives without the parameter. The pointer is to a local of
        // objecttemplatenamer_dlg, valid because that call waits for the dialog.
        SetWindowLongPtrA(dialog, DWLP_USER, lparam);
        center_window(dialog);
        if (const auto* p = reinterpret_cast<const NamerParams*>(lparam))
            objecttemplatenamer_init(dialog, *p);
        return FALSE;
    }
    case WM_COMMAND: {
        const auto* p = reinterpret_cast<const NamerParams*>(GetWindowLongPtrA(dialog, DWLP_USER));
        switch (LOWORD(wparam)) {
        case IDC_NAMER_OK:
        case IDOK:
            EndDialog(dialog, p ? objecttemplatenamer_check(dialog, *p) : 0);
            return TRUE;
        case IDC_NAMER_CANCEL:
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
    return FALSE;
}

int objecttemplatenamer_dlg(HWND parent, std::string& name, int mode, int guard)
{
    // The dialog works on a copy, so the caller's name changes only when 1 is returned.
    std::string confirmed = name;
    NamerParams params{&confirmed, mode};
    PlanWindowsGuard off(guard);
    // Cancel, a refused name and a dialog that could not be made all give something other than 1
    // and end here alike.
    if (DialogBoxParamA(nullptr, "ObjectTemplateNamerDlg", parent, ObjectTemplateNamerDlgProc,
                        reinterpret_cast<LPARAM>(&params)) != 1)
        return 0;
    name = confirmed;
    return 1;
}
