// "AddObjectDlg", the choice of what the Add Object mode creates, and the
// Erase Object command.
#include <cstdio>
#include <string>

#include "planview/bars/selbar.h"
#include "model/message.h"
#include "model/namelist.h"
#include "model/shellhooks.h"
#include "model/sections.h"
#include "model/undo.h"
#include "model/winutil.h"
#include "objects/objdlgutil.h"
#include "objects/grouptemplate.h"
#include "objects/objdialogs.h"
#include "objects/objnames.h"
#include "objects/objsettings.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/msgbox.h"
#include "platform/user.h"

namespace {

// The four radio ids must stay consecutive, with IDC_GROUP first and IDC_DETAIL last: the radio
// calls and the WM_COMMAND handler below treat them as one range.
enum : int {
    IDC_IGNORESNAP = 100,
    IDC_OK = 110,
    IDC_CANCEL = 111,
    IDC_GROUP = 200,
    IDC_PLANE = 201,
    IDC_CUTOUT = 202,
    IDC_DETAIL = 203,
    IDC_TEMPLATE_HEADING = 300,
    IDC_TEMPLATE = 301,
};

// Longest template name taken from the combo; accept adds one byte for the terminator, and
// GetDlgItemTextA cuts what is longer.
inline constexpr int TEMPLATE_NAME_LEN = 255;

// The template name kept between openings.
std::string& kept_templatename()
{
    // Empty until the first accept, and emptied again when a kind other than group is accepted.
    static std::string name;
    return name;
}

// The radio of a kind and the kind of a radio.
int radio_of(int kind)
{
    // A kind without a radio of its own falls back to Group, the one radio that init never
    // disables.
    switch (kind) {
    case OBJ_PLANE:
        return IDC_PLANE;
    case OBJ_HOLE:
        return IDC_CUTOUT;
    case OBJ_DETAIL:
        return IDC_DETAIL;
    default:
        return IDC_GROUP;
    }
}

int checked_kind(HWND dialog)
{
    switch (get_checked_radio(dialog, IDC_GROUP, IDC_DETAIL)) {
    case IDC_GROUP:
        return OBJ_GROUP;
    case IDC_PLANE:
        return OBJ_PLANE;
    case IDC_CUTOUT:
        return OBJ_HOLE;
    default:
        return OBJ_DETAIL;
    }
}

// The heading and the template combo for the checked kind.
void show_templates(HWND dialog)
{
    // The kind comes from the radios, so init has to check one of them before it calls this.
    const int kind = checked_kind(dialog);
    char heading[64];
    std::snprintf(heading, sizeof heading, "%s &Object Template:", objkind_word(kind));
    SetDlgItemTextA(dialog, IDC_TEMPLATE_HEADING, heading);
    HWND combo = GetDlgItem(dialog, IDC_TEMPLATE);
    // For the other kinds the combo is emptied as well as disabled, so that no group template
    // stays visible beside them.
    if (kind != OBJ_GROUP) {
        SendMessageA(combo, CB_RESETCONTENT, 0, 0);
        EnableWindow(combo, FALSE);
        return;
    }
    EnableWindow(combo, TRUE);
    fill_grouptemplate_list(combo, 1, 2, nullptr);
}

void init(HWND dialog)
{
    center_window(dialog);
    const OBJECT_LISTS& lists = object_lists();
    int& kind = addobjectdlg_kind();
    // Planes are offered when a group exists, cutouts and details when a plane exists. kind refers
    // to the remembered choice itself, so a correction made here outlasts a cancelled dialog: with
    // no groups, a remembered OBJ_PLANE becomes OBJ_GROUP and the Group radio is checked.
    if (lists.groups.empty()) {
        EnableWindow(GetDlgItem(dialog, IDC_PLANE), FALSE);
        if (kind == OBJ_PLANE)
            kind = OBJ_GROUP;
    }
    if (lists.planes.empty()) {
        EnableWindow(GetDlgItem(dialog, IDC_CUTOUT), FALSE);
        EnableWindow(GetDlgItem(dialog, IDC_DETAIL), FALSE);
        if (kind == OBJ_HOLE || kind == OBJ_DETAIL)
            kind = OBJ_GROUP;
    }
    const int radio = radio_of(kind);
    CheckRadioButton(dialog, IDC_GROUP, IDC_DETAIL, radio);
    SetFocus(GetDlgItem(dialog, radio));
    show_templates(dialog);
    CheckDlgButton(dialog, IDC_IGNORESNAP, object_settings().addobjectdlg_ignoresnap ? BST_CHECKED : BST_UNCHECKED);
}

// Stores the choices outside the dialog, from where addobject_dlg reads them once the window is
// gone.
void accept(HWND dialog)
{
    const int kind = checked_kind(dialog);
    addobjectdlg_kind() = kind;
    std::string name;
    if (kind == OBJ_GROUP) {
        char buffer[TEMPLATE_NAME_LEN + 1] = {};
        GetDlgItemTextA(dialog, IDC_TEMPLATE, buffer, sizeof buffer);
        name = buffer;
    }
    kept_templatename() = name;
    object_settings().addobjectdlg_ignoresnap = IsDlgButtonChecked(dialog, IDC_IGNORESNAP) == BST_CHECKED ? 1 : 0;
}

}  // namespace

INT_PTR AddObjectDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        init(dialog);
        return FALSE;  // the checked radio has the focus
    case WM_COMMAND: {
        const int id = LOWORD(wparam);
        if (id >= IDC_GROUP && id <= IDC_DETAIL) {
            // Just a click changes the kind; other notifications of the radios count as handled
            // but leave the combo alone.
            if (HIWORD(wparam) == BN_CLICKED)
                show_templates(dialog);
            return TRUE;
        }
        if (dialog_okcancel(dialog, id, IDC_OK, IDC_CANCEL, accept))
            return TRUE;
        break;
    }
    default:
        break;
    }
    return FALSE;
}

// The outputs are filled from the stored values whatever the dialog returned, so the caller must
// go by the result. It is 1 when the dialog ended with 1; a dialog that could not be created (-1)
// gives 0.
int addobject_dlg(HWND parent, int guard, int& kind, std::string& template_name, int& ignore_snap)
{
    objects_grouptemplate_default();
    int ok = 0;
    {
        PlanWindowsGuard off(guard);
        ok = DialogBoxParamA(nullptr, "AddObjectDlg", parent, AddObjectDlgProc, 0) == 1 ? 1 : 0;
    }
    kind = addobjectdlg_kind();
    template_name = kept_templatename();
    ignore_snap = object_settings().addobjectdlg_ignoresnap;
    return ok;
}

// ---- Erase Object -------------------------------------------------------------------------

int objects_erase_fn()
{
    if (!project_flags().project_open) {
        show_stringmsg(MSG_NO_PROJECT, nullptr);
        return 0;
    }
    int id = -1;
    int kind = OBJ_NONE;
    get_currentobject(id, kind);
    if (id == -1) {
        show_message("WARNING: No Object currently selected.");
        return 0;
    }
    struct KindTexts {
        const char* missing;
        const char* caption;
        const char* question;
    };
    // Indexed directly by kind, so the rows must follow the values of the OBJ_ constants, with
    // OBJ_PLANE at 0 and OBJ_GROUP at 3.
    static const KindTexts texts[] = {
        {"ERROR(objects_erase_fn): Could not find current Plane Object.", "Erase Plane Object",
         "About to erase Plane Object (including all internal Objects): %s"},
        {"ERROR(objects_erase_fn): Could not find current Cutout Object.", "Erase Cutout Object",
         "About to erase Cutout Object: %s"},
        {"ERROR(objects_erase_fn): Could not find current Detail Object.", "Erase Detail Object",
         "About to erase Detail Object: %s"},
        {"ERROR(objects_erase_fn): Could not find current Group Object.", "Erase Group Object",
         "About to erase Group Object (including all internal Objects): %s"},
    };
    // Keeps the index inside the table; a kind outside it ends the command without a message.
    if (kind < OBJ_PLANE || kind > OBJ_GROUP)
        return 0;
    const KindTexts& t = texts[kind];
    // The name is fetched while the object still exists, since both the question and the name list
    // need it.
    const std::string name = objects_name_of(id, kind);
    const bool found = (kind == OBJ_PLANE && find_plane(id)) || (kind == OBJ_HOLE && find_hole(id)) ||
                       (kind == OBJ_DETAIL && find_detail(id)) || (kind == OBJ_GROUP && find_group(id));
    if (!found) {
        show_message(t.missing);
        return 0;
    }
    // A question longer than 127 characters is cut to fit.
    char question[128];
    std::snprintf(question, sizeof question, t.question, name.c_str());
    if (MessageBoxA(main_window(), question, t.caption, MB_OKCANCEL | MB_TASKMODAL) != IDOK)
        return 0;
    if (kind == OBJ_GROUP)
        namelist_remove(name.c_str(), 0);
    // The selection is cleared right after the deletion, before the list is refilled and the view
    // redrawn, so that neither works with the id of an object that is gone.
    objects_delete(id, kind);
    set_currentobject(-1, OBJ_NONE);
    giline_fill_objects();
    giline_select_object();
    project_changed();
    project_checkpoint(2501);
    redraw_view(1, 1);
    return 1;
}
