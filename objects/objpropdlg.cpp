// The property dialogs of the four object kinds. Each works on the
// working copy of the Object Properties mode handed in as its init
// parameter and tells the mode by its result what to do next.
#include <cstdio>
#include <cstring>
#include <string>

#include "geometry/plangeom.h"
#include "materials/details.h"
#include "materials/picklists.h"
#include "model/matlistdraw.h"
#include "model/message.h"
#include "model/numtext.h"
#include "model/sectnames.h"
#include "model/storehooks.h"
#include "model/strhelp.h"
#include "model/units.h"
#include "model/winutil.h"
#include "objects/objdlgutil.h"
#include "objects/objdialogs.h"
#include "objects/objnames.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/paths.h"
#include "platform/user.h"

namespace {

// The numbers are shared between the dialogs: 101 is the owner combo or the group's plane list,
// 103 a slope, a detail material or a group elevation, 108 the partial combo or the group's
// materials button. An ID can therefore be interpreted only together with the object kind.
enum : int {
    IDC_NAME = 100,
    IDC_OWNER = 101,
    IDC_OK = 110,
    IDC_CANCEL = 111,
    IDC_NAME_WARNING = 700,
    // Buttons that close the dialog to pick something in the plan.
    IDC_PICK_OWNER = 120,
    IDC_PICK_DIRECTION = 121,
    IDC_PICK_ELEVATION = 122,
    IDC_PICK_PARTIAL = 123,
    IDC_PICK_PLANES = 124,
    // Plane.
    IDC_PLANE_SLOPE = 103,
    IDC_PLANE_DIRECTION = 104,
    IDC_PLANE_ELEVATION = 106,
    IDC_PLANE_PARTIAL = 108,
    IDC_PLANE_SEQUENCE = 112,
    IDC_PLANE_INDEX = 113,
    IDC_PLANE_TILEOFFSET = 114,
    // Detail.
    IDC_DETAIL_MATERIAL = 103,
    // Group.
    IDC_GROUP_PLANES = 101,
    IDC_GROUP_ELEVATION = 103,
    IDC_GROUP_MATERIALS = 108,
};

// The position in this list is the stored sequence_type, so the order must not change: 0 is Right
// to Left, 1 is Left to Right.
const char* const SEQUENCE_NAMES[] = {"Right to Left", "Left to Right"};

// Gives null until WM_INITDIALOG has stored the pointer; some messages reach a dialog before that,
// so callers check it.
OBJECTPROPS_STATE* state_of(HWND dialog)
{
    return reinterpret_cast<OBJECTPROPS_STATE*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

// The record's name field of the working copy's kind.
using NameField = char[OBJ_NAME_SIZE];
// Returned as a reference to the whole array, so the caller writes straight into the working copy
// and the field's size stays part of the type.
NameField& working_name(OBJECTPROPS_STATE& s)
{
    switch (s.kind) {
    case OBJ_PLANE:
        return s.plane.name;
    case OBJ_HOLE:
        return s.hole.name;
    case OBJ_DETAIL:
        return s.detail.name;
    default:
        return s.group.name;
    }
}

// Indexed by object kind, so the order must follow OBJ_PLANE, OBJ_HOLE, OBJ_DETAIL, OBJ_GROUP.
const char* const NAME_WARNINGS[] = {
    "WARNING: Plane Object name is invalid or already exists.",
    "WARNING: Cutout Object name is invalid or already exists.",
    "WARNING: Detail Object name is invalid or already exists.",
    "WARNING: Group Object name is invalid or already exists.",
};

void init_name(HWND dialog, const char* name)
{
    HWND edit = GetDlgItem(dialog, IDC_NAME);
    SendMessageA(edit, EM_LIMITTEXT, OBJ_NAME_LEN, 0);
    SetWindowTextA(edit, name);
    // The whole name is selected, so the first key typed replaces it. Taking the focus here is
    // what obliges WM_INITDIALOG to return FALSE; with TRUE, Windows would set the focus itself.
    SendMessageA(edit, EM_SETSEL, 0, -1);
    SetFocus(edit);
}

// The name check while the name is typed: the object's stored name is its
// own and not taken.
void check_name(HWND dialog)
{
    const OBJECTPROPS_STATE* s = state_of(dialog);
    if (!s)
        return;
    // Has to precede the check, which would otherwise report the object's unchanged name as
    // already taken.
    set_roofname(objects_name_of(s->object_id, s->kind).c_str());
    check_name_field(dialog, IDC_NAME, IDC_OK, IDC_NAME_WARNING, 1);
}

// The name rule: a change of letter case only is taken as typed, so is a
// name that no section and no object bears; anything else keeps the
// stored name, and only OK says so.
void read_name(HWND dialog, OBJECTPROPS_STATE& s, int result)
{
    char buffer[OBJ_NAME_SIZE] = {};
    GetDlgItemTextA(dialog, IDC_NAME, buffer, OBJ_NAME_SIZE);
    std::string text = buffer;
    trim_blanks(text, 1);
    NameField& name = working_name(s);
    std::string stored = objects_name_of(s.object_id, s.kind);
    // If the lookup gives no name, the working copy's present name is the one to fall back on. It
    // is saved here before objname_set overwrites the field.
    if (stored.empty())
        stored = name;
    // With "Plane 1" stored, typing "PLANE 1" passes by the first test and never reaches the
    // uniqueness check, which could find the object itself. An empty text is not sent to that
    // check either, and is turned down unless the stored name is empty too.
    if (iequals(text, stored) || (!text.empty() && check_uniquename(text.c_str(), 0) == 1)) {
        objname_set(name, text.c_str());
        return;
    }
    objname_set(name, stored.c_str());
    // The warning does not keep the dialog open: props_proc closes it after the read in either
    // case. The range test protects the array index.
    if (result == OBJPROPS_OK && s.kind >= OBJ_PLANE && s.kind <= OBJ_GROUP)
        show_message(NAME_WARNINGS[s.kind]);
}

// CB_GETCURSEL gives -1 when nothing is selected, so callers must compare or range-check the
// result before storing it.
int combo_selection(HWND dialog, int id)
{
    return static_cast<int>(SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0));
}

void value_field(HWND dialog, int id, int label, double value, int unit_type)
{
    set_dlg_value(dialog, id, value, 6, 4, 0, unit_type);
    set_unit_label(GetDlgItem(dialog, label), unit_type);
}

// ---- Plane ----------------------------------------------------------------------------

void plane_fill(HWND dialog, const OBJECTPROPS_STATE& s)
{
    const PLANEOBJ_REC& p = s.plane;
    init_name(dialog, p.name);
    objects_fill_combo(GetDlgItem(dialog, IDC_OWNER), OBJ_GROUP, p.owner_group);
    // Written out because the slope passes 8 where value_field passes 6.
    set_dlg_value(dialog, IDC_PLANE_SLOPE, p.slope, 8, 4, 0, UT_SLOPE);
    set_unit_label(GetDlgItem(dialog, 500), UT_SLOPE);
    value_field(dialog, IDC_PLANE_DIRECTION, 501, p.slope_direction, UT_ANGLE);
    value_field(dialog, IDC_PLANE_ELEVATION, 502, p.elevation, UT_FEET);
    // A stored type outside 1 to 5 is shown as entry 0, so 7 appears as 0 and is saved as 0 unless
    // the user picks another.
    const int type = p.partial_type >= 1 && p.partial_type <= 5 ? p.partial_type : 0;
    combo_set_strings(GetDlgItem(dialog, IDC_PLANE_PARTIAL), OBJ_PARTIAL_NAMES, OBJ_PARTIAL_COUNT, type);
    combo_set_strings(GetDlgItem(dialog, IDC_PLANE_SEQUENCE), SEQUENCE_NAMES, 2, p.sequence_type == 1 ? 1 : 0);
    // Four characters at most can be typed, so a typed index ends at 9999 and fits the small
    // buffer in plane_read.
    SendDlgItemMessageA(dialog, IDC_PLANE_INDEX, EM_LIMITTEXT, 4, 0);
    char index[16];
    std::snprintf(index, sizeof index, "%d", p.sequence_index);
    SetDlgItemTextA(dialog, IDC_PLANE_INDEX, index);
    value_field(dialog, IDC_PLANE_TILEOFFSET, 503, p.tile_offset, UT_INCHES_M);
}

void plane_read(HWND dialog, OBJECTPROPS_STATE& s, int result)
{
    read_name(dialog, s, result);
    PLANEOBJ_REC& p = s.plane;
    int owner = -1;
    // The owner changes only when the combo yields an ID; otherwise the record keeps the one it
    // had. Cutouts and details follow the same rule.
    if (objects_combo_getid(GetDlgItem(dialog, IDC_OWNER), OBJ_GROUP, owner) == 1)
        p.owner_group = owner;
    p.slope = get_dlg_value(dialog, IDC_PLANE_SLOPE, 8, UT_SLOPE);
    // A negative slope is raised to 0, while the direction below is normalized instead of being
    // cut off.
    if (p.slope < 0.0)
        p.slope = 0.0;
    p.slope_direction = normalize_angle(get_dlg_value(dialog, IDC_PLANE_DIRECTION, 8, UT_ANGLE));
    p.elevation = get_dlg_value(dialog, IDC_PLANE_ELEVATION, 8, UT_FEET);
    const int partial = combo_selection(dialog, IDC_PLANE_PARTIAL);
    // Without a selection the combo gives -1, which is stored as type 0.
    p.partial_type = partial >= 0 && partial <= 5 ? partial : 0;
    // The offset belongs to the customized type alone. Choosing another type clears it, so
    // switching back later starts from 0.
    if (p.partial_type != PARTIAL_CUSTOMIZED)
        p.partial_offset = 0.0;
    p.sequence_type = combo_selection(dialog, IDC_PLANE_SEQUENCE) == 1 ? 1 : 0;
    char index[8] = {};
    GetDlgItemTextA(dialog, IDC_PLANE_INDEX, index, sizeof index);
    const int number = c_atoi(index);
    // The sequence counts from 1, so a number such as 0 or -3 is stored as 1.
    p.sequence_index = number < 1 ? 1 : number;
    p.tile_offset = get_dlg_value(dialog, IDC_PLANE_TILEOFFSET, 8, UT_INCHES_M);
}

// ---- Cutout and detail ------------------------------------------------------------------

void hole_fill(HWND dialog, const OBJECTPROPS_STATE& s)
{
    init_name(dialog, s.hole.name);
    objects_fill_combo(GetDlgItem(dialog, IDC_OWNER), OBJ_PLANE, s.hole.owner_plane);
}

void hole_read(HWND dialog, OBJECTPROPS_STATE& s, int result)
{
    read_name(dialog, s, result);
    int owner = -1;
    if (objects_combo_getid(GetDlgItem(dialog, IDC_OWNER), OBJ_PLANE, owner) == 1)
        s.hole.owner_plane = owner;
}

void detail_fill(HWND dialog, const OBJECTPROPS_STATE& s)
{
    init_name(dialog, s.detail.name);
    objects_fill_combo(GetDlgItem(dialog, IDC_OWNER), OBJ_PLANE, s.detail.owner_plane);
    HWND material = GetDlgItem(dialog, IDC_DETAIL_MATERIAL);
    // The list has to be filled before the stored material can be selected in it.
    fill_detail_list(material, 2, 0, 0, 0, 0);
    select_material_entry(material, s.detail.detail_material, 0, 2);
}

void detail_read(HWND dialog, OBJECTPROPS_STATE& s, int result)
{
    read_name(dialog, s, result);
    int owner = -1;
    if (objects_combo_getid(GetDlgItem(dialog, IDC_OWNER), OBJ_PLANE, owner) == 1)
        s.detail.owner_plane = owner;
    // Unlike the owner above, the material is stored without a test of the result.
    s.detail.detail_material = get_material_entry(GetDlgItem(dialog, IDC_DETAIL_MATERIAL), 2);
}

// ---- Group ----------------------------------------------------------------------------------

void group_fill(HWND dialog, const OBJECTPROPS_STATE& s)
{
    init_name(dialog, s.group.name);
    HWND list = GetDlgItem(dialog, IDC_GROUP_PLANES);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    // The list is for display: group_read does not read it back, and the planes are changed
    // through the pick button. A plane without a name is left out, so a row number is no index
    // into owned_planes.
    for (int id : s.owned_planes) {
        const std::string name = objects_name_of(id, OBJ_PLANE);
        if (!name.empty())
            SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
    value_field(dialog, IDC_GROUP_ELEVATION, 500, s.group_elevation, UT_FEET);
}

void group_read(HWND dialog, OBJECTPROPS_STATE& s, int result)
{
    read_name(dialog, s, result);
    // Kept in the state beside the group record, not in the record itself.
    s.group_elevation = get_dlg_value(dialog, IDC_GROUP_ELEVATION, 8, UT_FEET);
}

// ---- The common procedure ------------------------------------------------------------------

struct KindDialog {
    // fill copies the state into the controls. read copies the controls back and takes the dialog
    // result, because a rejected name is reported on OK only.
    void (*fill)(HWND, const OBJECTPROPS_STATE&);
    void (*read)(HWND, OBJECTPROPS_STATE&, int);
};

// The result a button asks for, -1 for other controls.
int button_result(int kind, int id)
{
    // Four dialogs share one procedure, so a pick button counts only for the kinds that have it.
    // IDOK and IDCANCEL stand beside the dialogs' own IDs because Windows sends them for Enter and
    // Escape.
    switch (id) {
    case IDC_OK:
    case IDOK:
        return OBJPROPS_OK;
    case IDC_CANCEL:
    case IDCANCEL:
        return OBJPROPS_CANCEL;
    case IDC_PICK_OWNER:
        return kind == OBJ_GROUP ? -1 : OBJPROPS_PICK_OWNER;
    case IDC_PICK_DIRECTION:
        return kind == OBJ_PLANE ? OBJPROPS_PICK_DIRECTION : -1;
    case IDC_PICK_ELEVATION:
        return kind == OBJ_PLANE ? OBJPROPS_PICK_ELEVATION : -1;
    case IDC_PICK_PARTIAL:
        return kind == OBJ_PLANE ? OBJPROPS_PICK_PARTIAL : -1;
    case IDC_PICK_PLANES:
        return kind == OBJ_GROUP ? OBJPROPS_PICK_PLANES : -1;
    default:
        return -1;
    }
}

INT_PTR props_proc(int kind, const KindDialog& k, HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam)
{
    switch (msg) {
    case WM_INITDIALOG: {
        auto* s = reinterpret_cast<OBJECTPROPS_STATE*>(lparam);
        // Stored before the fill, since setting the name text can send EN_CHANGE, and check_name
        // then looks the state up.
        SetWindowLongPtrA(dialog, DWLP_USER, lparam);
        center_window(dialog);
        if (s)
            k.fill(dialog, *s);
        // Run once more after the fill, so the OK button and the warning match the name before
        // anything is typed.
        check_name(dialog);
        return FALSE;  // the name has the focus
    }
    // The owner-draw messages use only their own lparam, not the state. That matters because
    // WM_MEASUREITEM can arrive before WM_INITDIALOG.
    case WM_MEASUREITEM:
        return measure_matlist_item(reinterpret_cast<MEASUREITEMSTRUCT*>(lparam));
    case WM_DRAWITEM:
        return draw_matlist_item(reinterpret_cast<const DRAWITEMSTRUCT*>(lparam), 0);
    case WM_COMMAND: {
        const int id = LOWORD(wparam);
        OBJECTPROPS_STATE* s = state_of(dialog);
        // Each notification of the name field ends here, so moving the focus, for instance, does
        // not lead to a check.
        if (id == IDC_NAME) {
            if (HIWORD(wparam) == EN_CHANGE)
                check_name(dialog);
            return TRUE;
        }
        // The kind is tested as well because 108 is the partial combo in the plane dialog. The
        // sheet gets the working copy's name, which does not yet hold what is typed in the name
        // field.
        if (kind == OBJ_GROUP && id == IDC_GROUP_MATERIALS) {
            if (s)
                groupobject_materials_sheet(dialog, 0, 0, s->group.name, s->group.coverage);
            return TRUE;
        }
        const int result = button_result(kind, id);
        // Notifications from combos and value fields end up here and are left to the default
        // handling.
        if (result < 0)
            break;
        // The fields are read for the pick results too, so what was typed is kept in the working
        // copy while the dialog is closed for picking. Cancel skips the read, and the typed values
        // are dropped.
        if (s && result != OBJPROPS_CANCEL)
            k.read(dialog, *s, result);
        EndDialog(dialog, result);
        return TRUE;
    }
    default:
        break;
    }
    return FALSE;
}

const KindDialog PLANE_DIALOG{plane_fill, plane_read};
const KindDialog HOLE_DIALOG{hole_fill, hole_read};
const KindDialog DETAIL_DIALOG{detail_fill, detail_read};
const KindDialog GROUP_DIALOG{group_fill, group_read};

}  // namespace

// A dialog procedure's fixed signature has no room for the kind, so each kind gets a wrapper that
// supplies it.
INT_PTR PlaneObjectPropsDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam)
{
    return props_proc(OBJ_PLANE, PLANE_DIALOG, dialog, msg, wparam, lparam);
}

INT_PTR HoleObjectPropsDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam)
{
    return props_proc(OBJ_HOLE, HOLE_DIALOG, dialog, msg, wparam, lparam);
}

INT_PTR DetailObjectPropsDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam)
{
    return props_proc(OBJ_DETAIL, DETAIL_DIALOG, dialog, msg, wparam, lparam);
}

INT_PTR GroupObjectPropsDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam)
{
    return props_proc(OBJ_GROUP, GROUP_DIALOG, dialog, msg, wparam, lparam);
}

int objectprops_dialog(HWND parent, int guard, OBJECTPROPS_STATE& state)
{
    struct Entry {
        const char* name;
        DLGPROC proc;
    };
    // Indexed by object kind, in the same order as NAME_WARNINGS. The range test below must stay
    // ahead of the lookup.
    static const Entry entries[] = {
        {"PlaneObjectPropsDlg", PlaneObjectPropsDlgProc},
        {"HoleObjectPropsDlg", HoleObjectPropsDlgProc},
        {"DetailObjectPropsDlg", DetailObjectPropsDlgProc},
        {"GroupObjectPropsDlg", GroupObjectPropsDlgProc},
    };
    if (state.kind < OBJ_PLANE || state.kind > OBJ_GROUP)
        return OBJPROPS_CANCEL;
    // The guard object lives until the function returns and so spans the whole modal dialog.
    PlanWindowsGuard off(guard);
    const Entry& e = entries[state.kind];
    // A null instance makes Windows look for the template in the program's own executable. The
    // dialog is modal, so the address of state stays valid as long as it is open.
    const INT_PTR result =
        DialogBoxParamA(nullptr, e.name, parent, e.proc, reinterpret_cast<LPARAM>(&state));
    // The -1 that DialogBoxParamA returns on failure lies outside the range and becomes a cancel.
    // A new result code above OBJPROPS_PICK_PARTIAL would be turned into a cancel as well, unless
    // this bound moves with it.
    return result >= OBJPROPS_OK && result <= OBJPROPS_PICK_PARTIAL ? static_cast<int>(result) : OBJPROPS_CANCEL;
}
