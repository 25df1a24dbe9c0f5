// The object combo boxes of the dialogs and the selection bar, the group
// template lists and the Objects Settings dialog.
#include <string>
#include <vector>

#include "model/shellhooks.h"
#include "model/sections.h"
#include "model/storehooks.h"
#include "objects/grouptemplate.h"
#include "objects/objlists.h"
#include "objects/objnames.h"
#include "objects/objsettings.h"
#include "platform/dialog.h"

namespace {

// The caller passes the reset and add messages, so the same loop serves combo boxes (CB_) and list
// boxes (LB_).
void combo_fill(HWND combo, const std::vector<std::string>& entries, UINT reset, UINT add)
{
    SendMessageA(combo, reset, 0, 0);
    for (const std::string& e : entries)
        SendMessageA(combo, add, 0, reinterpret_cast<LPARAM>(e.c_str()));
}

// Reads the entries back from the control itself, in display order, so their indexes match
// CB_GETCURSEL. A failed count is negative and gives an empty vector.
std::vector<std::string> combo_entries(HWND combo)
{
    std::vector<std::string> out;
    const LRESULT n = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        const LRESULT len = SendMessageA(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
        // CB_GETLBTEXTLEN leaves out the terminating zero, hence the extra byte. An empty entry or
        // an error still gets one zero byte, which reads as an empty string.
        std::vector<char> buffer(len > 0 ? static_cast<std::size_t>(len) + 1 : 1, '\0');
        SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer.data()));
        out.emplace_back(buffer.data());
    }
    return out;
}

// The selected entry's text; false without a selection.
bool combo_selected(HWND combo, int& index, std::string& text)
{
    const LRESULT sel = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    if (sel == CB_ERR)
        return false;
    index = static_cast<int>(sel);
    std::vector<std::string> entries = combo_entries(combo);
    if (index < 0 || index >= static_cast<int>(entries.size()))
        return false;
    text = entries[index];
    return true;
}

bool project_is_open() { return project_flags().project_open != 0; }

}  // namespace

// Fills the combo with the names of one kind and selects the object with this id. The match goes
// through the name, since the entries carry no ids. An id without a name, or one that is not
// listed, selects the first entry.
void objects_fill_combo(HWND combo, int kind, int id)
{
    std::vector<std::string> names = objects_combo_names(kind);
    combo_fill(combo, names, CB_RESETCONTENT, CB_ADDSTRING);
    const std::string name = objects_name_of(id, kind);
    int select = 0;
    for (std::size_t i = 0; i < names.size() && !name.empty(); ++i) {
        if (objname_cmp(names[i].c_str(), name.c_str()) == 0) {
            select = static_cast<int>(i);
            break;
        }
    }
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(select), 0);
}

// The reverse of objects_fill_combo: the selected text is looked up as a name of this kind.
// Without a selection it returns 0 and leaves id as the caller set it.
int objects_combo_getid(HWND combo, int kind, int& id)
{
    int index = -1;
    std::string text;
    if (!combo_selected(combo, index, text))
        return 0;
    return objects_id_byname(kind, text.c_str(), id);
}

void giline_fill_objecttree(HWND combo)
{
    // Emptied before the project check, so that a closed project leaves no entries of an earlier
    // one in the list.
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    if (!project_is_open())
        return;
    combo_fill(combo, objecttree_entries(), CB_RESETCONTENT, CB_ADDSTRING);
}

// The index is worked out from the entries the combo holds now, not from a newly built tree, so it
// fits what is shown even if the objects have changed since the fill.
void objects_combo_select(HWND combo, int kind, int id)
{
    if (!project_is_open())
        return;
    const int index = objecttree_index(combo_entries(combo), id, kind);
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// Both outputs are reset first, so each early return leaves OBJ_NONE and -1. The lookup gets the
// position as well as the text of the entry.
int objects_combo_get(HWND combo, int& kind, int& id)
{
    kind = OBJ_NONE;
    id = -1;
    if (!project_is_open())
        return 0;
    int index = -1;
    std::string text;
    if (!combo_selected(combo, index, text))
        return 0;
    return objecttree_lookup(index, text, kind, id);
}

// A nonzero combo selects the combo box messages, zero the list box ones; sending the wrong set
// would address a different control class. A negative index leaves the list without a selection,
// because the reset has cleared it.
void fill_grouptemplate_list(HWND control, int combo, int mode, const char* name)
{
    const std::vector<std::string> names = grouptemplate_names();
    combo_fill(control, names, combo ? CB_RESETCONTENT : LB_RESETCONTENT, combo ? CB_ADDSTRING : LB_ADDSTRING);
    const int index = grouptemplate_select_index(names, mode, name);
    if (index >= 0)
        SendMessageA(control, combo ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// ---- ObjectsSettingsDlg ------------------------------------------------------------

namespace {

enum : int {
    IDC_OBJSET_OK = 100,
    IDC_OBJSET_CANCEL = 101,
    IDC_GROUP_PREFIX = 110,
    IDC_PLANE_PREFIX = 111,
    IDC_HOLE_PREFIX = 112,
    IDC_GROUP_TYPE = 113,
    IDC_PLANE_TYPE = 114,
    IDC_HOLE_TYPE = 115,
    IDC_DETAIL_PREFIX = 116,
    IDC_DETAIL_TYPE = 117,
};

// Ties an object kind to its prefix edit and naming combo. The kind is also the index into the
// prefix and nametype settings, so loading and saving both run over this one table.
struct KindControls {
    int kind;
    int prefix;
    int type;
};
constexpr KindControls KIND_CONTROLS[] = {
    {OBJ_GROUP, IDC_GROUP_PREFIX, IDC_GROUP_TYPE},
    {OBJ_PLANE, IDC_PLANE_PREFIX, IDC_PLANE_TYPE},
    {OBJ_HOLE, IDC_HOLE_PREFIX, IDC_HOLE_TYPE},
    {OBJ_DETAIL, IDC_DETAIL_PREFIX, IDC_DETAIL_TYPE},
};

// The position is the stored nametype, 0 to 2, so a reordering would change the meaning of saved
// settings.
const char* const NAMETYPE_TEXTS[] = {"Alphabetical (Uppercase)", "Alphabetical (Lowercase)", "Numerical"};

// Strips spaces only, at both ends. For "  AB " the first other character is at 2 and the last at
// 3, so 3 - 2 + 1 = 2 characters are kept. A text of blanks alone gives an empty string.
std::string trim_blanks(const std::string& text)
{
    auto b = text.find_first_not_of(' ');
    if (b == std::string::npos)
        return {};
    return text.substr(b, text.find_last_not_of(' ') - b + 1);
}

}  // namespace

INT_PTR ObjectsSettingsDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM)
{
    OBJECT_SETTINGS& s = object_settings();
    switch (msg) {
    case WM_INITDIALOG:
        dialog::center_on_work_area(dialog, GetParent(dialog));
        for (const KindControls& k : KIND_CONTROLS) {
            SendDlgItemMessageA(dialog, k.prefix, EM_LIMITTEXT, OBJ_PREFIX_LEN, 0);
            // EM_LIMITTEXT restricts typing but not text set by the program, so a longer stored
            // prefix is cut here as well.
            SetDlgItemTextA(dialog, k.prefix, s.prefix[k.kind].substr(0, OBJ_PREFIX_LEN).c_str());
            HWND combo = GetDlgItem(dialog, k.type);
            combo_fill(combo, {NAMETYPE_TEXTS[0], NAMETYPE_TEXTS[1], NAMETYPE_TEXTS[2]}, CB_RESETCONTENT,
                       CB_ADDSTRING);
            const int type = s.nametype[k.kind];
            SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(type == 1 || type == 2 ? type : 0), 0);
        }
        SetFocus(GetDlgItem(dialog, IDC_GROUP_PREFIX));
        // The range 0 to -1 selects the whole text, so typing replaces the prefix at once.
        SendDlgItemMessageA(dialog, IDC_GROUP_PREFIX, EM_SETSEL, 0, -1);
        return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDC_OBJSET_OK:
            for (const KindControls& k : KIND_CONTROLS) {
                // One byte more than the prefix length, for the terminating zero.
                char buffer[OBJ_PREFIX_LEN + 1] = "";
                GetDlgItemTextA(dialog, k.prefix, buffer, sizeof buffer);
                s.prefix[k.kind] = trim_blanks(buffer);
                const LRESULT sel = SendDlgItemMessageA(dialog, k.type, CB_GETCURSEL, 0, 0);
                // A missing selection (CB_ERR) is stored as 0, like the first entry.
                s.nametype[k.kind] = (sel == 1 || sel == 2) ? static_cast<int>(sel) : 0;
            }
            EndDialog(dialog, 1);
            return TRUE;
        case IDC_OBJSET_CANCEL:
        case IDCANCEL:
            EndDialog(dialog, 0);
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

// With guard set, the plan window and the world map are disabled while the modal dialog runs and
// enabled again after it. Each call before the dialog has its counterpart after it, so a return
// added in between would leave the windows disabled and the help context set.
int objectssettings_dlg(HWND parent, int guard)
{
    if (guard) {
        enable_planwindow(0);
        worldmap_enable(0);
    }
    set_help_context(1223);
    const INT_PTR result = DialogBoxParamA(nullptr, "ObjectsSettingsDlg", parent, ObjectsSettingsDlgProc, 0);
    set_help_context(0);
    if (guard) {
        enable_planwindow(1);
        worldmap_enable(1);
    }
    // DialogBoxParamA returns -1 when the dialog cannot be created, so only an exact 1 counts as
    // OK.
    return result == 1 ? 1 : 0;
}
