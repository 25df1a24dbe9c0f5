// The section commands: rename, connect and disconnect, the hierarchy
// change and Erase All.
#include "app/sections/sectcmds.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "planview/modes/sectchoose.h"
#include "planview/bars/selbar.h"
#include "model/message.h"
#include "model/namelist.h"
#include "model/planview_hooks.h"
#include "model/shellhooks.h"
#include "model/sectchains.h"
#include "model/sectnames.h"
#include "model/sections.h"
#include "model/storehooks.h"
#include "model/winutil.h"
#include "platform/dialog.h"
#include "platform/paths.h"

namespace {

// The current section of an open project, made to fit mask: false (after
// message 500 without a project) when there is none or nothing fits.
bool current_fitting(SECT_REC& cur, int mask)
{
    if (!project_flags().project_open) {
        show_stringmsg(MSG_NO_PROJECT, nullptr);
        return false;
    }
    if (get_current_section(cur, 1) != 0)
        return false;
    // A result of 0 ends the command. A result of -1 makes the record be read again, because cur
    // is a local copy and would otherwise still describe the section read before the call.
    int fit = require_section_kind(mask);
    if (fit == 0)
        return false;
    if (fit == -1 && get_current_section(cur, 1) != 0)
        return false;
    return true;
}

// For the commands that work on the whole project and have no use for a fitting current section.
bool project_is_open()
{
    if (project_flags().project_open)
        return true;
    show_stringmsg(MSG_NO_PROJECT, nullptr);
    return false;
}

// Gives the stored record itself, whereas current_fitting fills a copy; a change must go through
// here to reach the project. The number must belong to an existing section, since the node is used
// without a test.
SECT_REC& rec_of(int number) { return sect_node_numbered(number)->rec; }

// The box is filled first and the current section selected afterwards, so the selection applies to
// the new entries.
void refill_section_box()
{
    giline_fill_sections();
    giline_select_section();
}

}  // namespace

// ---- Rename ------------------------------------------------------------------------

int rename_section_cmd(HWND)
{
    SECT_REC cur;
    if (!current_fitting(cur, 0xFF))
        return 0;
    // The dialog starts from the present name; get_roofname fetches the result once it has been
    // confirmed.
    set_roofname(cur.name);
    if (!run_dialog_over_plan("RoofNameDlg", RoofNameDlgProc, 1))
        return 0;
    char name[SECT_NAME_LEN + 1] = {};
    get_roofname(name);
    // A name that iequals takes as unchanged, or one that check_uniquename turns down, ends the
    // command before anything is modified.
    if (iequals(name, cur.name) || !check_uniquename(name, 1))
        return 0;
    // cur.name is a copy and still holds the old name here, which the name list needs to find its
    // entry.
    namelist_rename(cur.name, name, 0);
    SECT_REC& r = rec_of(cur.number);
    std::snprintf(r.name, sizeof r.name, "%s", name);
    set_hilitesection();
    project_changed();
    refill_section_box();
    redraw_view(1, 1);
    return 1;
}

// ---- Connect and disconnect --------------------------------------------------------

int connect_section_cmd(HWND)
{
    SECT_REC cur;
    if (!current_fitting(cur, SKM_REGULAR))
        return 0;
    // Leaving the current section out of the list keeps it from being connected to itself.
    set_rooflist_exclude(cur.name);
    set_rooflist_mask(SKM_REGULAR);
    if (!open_rooflist(RL_ASSOCIATED))
        return 0;
    char name[SECT_NAME_LEN + 1] = {};
    get_rooflist_name(name);
    SECT_NODE* chosen = sect_node_named(name);
    if (!chosen)
        return 0;
    if (chosen->rec.kind != SK_REGULAR) {
        show_message("Only Regular roof sections may be connected.");
        return 0;
    }
    // Looks through the whole chain of the chosen section, not just its direct neighbours, so two
    // sections of one chain cannot be joined a second time.
    for (int n : chain_members(chosen->rec.number))
        if (iequals(rec_of(n).name, cur.name)) {
            show_message("Current section is already connected to selected section.");
            return 0;
        }
    // The current section may sit in the middle of a chain, so the head of that chain is looked up
    // and handed over instead of the section itself.
    int head = chain_head_number(cur.number);
    append_chain(chosen->rec.number, head);
    show_message("Current section is now connected.");
    // The name list goes by chain heads. The old head now follows another section, so its entry is
    // dropped.
    namelist_remove(rec_of(head).name, 0);
    project_changed();
    return 1;
}

// Takes the current section out of its chain and closes the gap. With the chain 2-3-4 and section
// 3 current, 4 gets 2 as its predecessor and 2 gets 4 as its successor; then both links of 3
// become -1.
int disconnect_section_cmd(HWND)
{
    SECT_REC cur;
    if (!current_fitting(cur, SKM_REGULAR) || cur.kind != SK_REGULAR)
        return 0;
    // A link of -1 means no neighbour on that side; two of them mean the section stands alone.
    if (cur.prev_connected == -1 && cur.next_connected == -1) {
        show_message("Current Section is not connected.");
        return 0;
    }
    // At either end of a chain one link is -1 and no neighbour is expected, so each node is tested
    // before it is relinked.
    SECT_NODE* next = sect_node_numbered(cur.next_connected);
    SECT_NODE* prev = sect_node_numbered(cur.prev_connected);
    if (next)
        next->rec.prev_connected = cur.prev_connected;
    if (prev)
        prev->rec.next_connected = cur.next_connected;
    // The head is leaving and the next section takes its place, so the chain's entry in the name
    // list passes to that section.
    if (!prev && next)
        namelist_rename(cur.name, next->rec.name, 0);
    // cur was copied before the relinking, so the section's own links must be cleared in the
    // stored record.
    SECT_REC& r = rec_of(cur.number);
    r.prev_connected = -1;
    r.next_connected = -1;
    show_message("Current section is now disconnected.");
    project_changed();
    start_sec(0, cur.number);
    return 1;
}

// Builds one chain of the Regular sections in list order and discards the earlier links. For the
// root, Regular 1, Cutout 2 and Regular 3, the result is 1-3, with the root and the cutout
// unlinked.
int connect_all_sections(HWND)
{
    if (!project_is_open())
        return 0;
    auto& list = sec_list();
    SECT_REC* previous = nullptr;
    for (std::size_t i = 0; i < list.size(); ++i) {
        SECT_REC& r = list[i]->rec;
        // The first entry of the list is the root, which stays out of the chain whatever its kind.
        if (i == 0 || r.kind != SK_REGULAR) {
            r.prev_connected = -1;
            r.next_connected = -1;
            continue;
        }
        // Each section starts without a successor; the next Regular one fills that in through
        // previous. The last one therefore keeps -1 without any closing step.
        r.prev_connected = previous ? previous->number : -1;
        r.next_connected = -1;
        if (previous)
            previous->next_connected = r.number;
        previous = &r;
    }
    // Every chain has just been redone, so the name list is emptied instead of being patched entry
    // by entry.
    namelist_clear(0);
    project_changed();
    show_message("All sections are now connected.");
    return 1;
}

// Clears the links of every record, the root and the other kinds included, so no neighbour needs
// relinking as it does for a single section.
int disconnect_all_sections(HWND)
{
    if (!project_is_open())
        return 0;
    for (auto& n : sec_list()) {
        n->rec.prev_connected = -1;
        n->rec.next_connected = -1;
    }
    namelist_clear(0);
    project_changed();
    show_message("All sections are now disconnected.");
    return 1;
}

// ---- Change Section Hierarchy --------------------------------------------------------

namespace {

// CH_OK and CH_CANCEL are the ids of the dialog's own buttons; the dialog procedure handles them
// together with IDOK and IDCANCEL.
constexpr int CH_NAME = 100, CH_KIND = 101, CH_PARENT = 102, CH_TYPE = 103, CH_NEWKIND = 104, CH_OK = 105,
              CH_CANCEL = 106, CH_NEWKIND_LABEL = 200;

// The last confirmed choice, kept after the dialog has closed. newkind is written for a type
// change only, so with option 0 it may still hold an earlier choice.
struct HierState {
    int option = 0;
    char newkind = SK_REGULAR;
};
HierState& hier()
{
    static HierState s;
    return s;
}

struct KindName {
    char kind;
    const char* name;
};
// Serves both directions: sect_kind_name puts the names into the dialog and kind_named turns the
// chosen text back into a kind. The names must therefore stay distinct.
constexpr std::array<KindName, 8> KIND_NAMES{{
    {SK_REGULAR, "Regular"},
    {SK_CUTOUT, "Cutout"},
    {SK_INTERIOR, "Interior"},
    {SK_DORMER, "Dormer"},
    {SK_CONE, "Cone"},
    {SK_BARREL, "Barrel"},
    {SK_DOME, "Dome"},
    {SK_BARREL_DORMER, "Barrel Dormer"},
}};

// The comparison is exact. Unknown text gives 0, which chnghier_read takes as no choice.
char kind_named(const std::string& name)
{
    for (const KindName& k : KIND_NAMES)
        if (name == k.name)
            return k.kind;
    return 0;
}

// The kinds a section of a kind may become.
std::vector<char> legal_new_kinds(char kind)
{
    switch (kind) {
    case SK_REGULAR: return {SK_CUTOUT, SK_INTERIOR, SK_DORMER};
    case SK_CUTOUT: return {SK_REGULAR, SK_INTERIOR, SK_DORMER};
    case SK_INTERIOR: return {SK_REGULAR, SK_CUTOUT, SK_DORMER};
    case SK_DORMER: return {SK_REGULAR, SK_CUTOUT, SK_INTERIOR};
    case SK_BARREL: return {SK_BARREL_DORMER};
    case SK_BARREL_DORMER: return {SK_BARREL};
    // A cone, a dome or an unknown kind cannot change, which leaves the list of new kinds empty.
    default: return {};
    }
}

// Which of the two changes the dialog offers for a section.
struct HierOptions {
    bool parent = false;
    bool type = false;
};

// Counts the top-level sections after the root, r itself included if it is one. With two roofs, a
// childless Regular section may change its type but not its parent, while a dormer may do both.
// With one roof, the Regular section may do neither and the dormer may only change its type.
HierOptions chnghier_options(const SECT_REC& r)
{
    const auto& list = sec_list();
    int roofs = 0;
    for (std::size_t i = 1; i < list.size(); ++i)
        if (is_toplevel_kind(list[i]->rec.kind))
            ++roofs;
    bool several = roofs >= 2;
    switch (r.kind) {
    case SK_CONE:
    case SK_DOME: return {};
    case SK_REGULAR:
    // A roof that changes type must hang under another roof, so a second one has to exist, and it
    // must have no sections of its own below it.
    case SK_BARREL: return {false, several && r.first_child == -1};
    default: return {several, true};
    }
}

// The list of new kinds and its label matter to a type change alone and are hidden otherwise.
void chnghier_show_type(HWND dialog)
{
    int show = IsDlgButtonChecked(dialog, CH_TYPE) == BST_CHECKED ? SW_SHOW : SW_HIDE;
    ShowWindow(GetDlgItem(dialog, CH_NEWKIND), show);
    ShowWindow(GetDlgItem(dialog, CH_NEWKIND_LABEL), show);
}

void init_chnghierdlg(HWND dialog, int number)
{
    center_window(dialog);
    SECT_NODE* node = sect_node_numbered(number);
    if (!node)
        return;
    const SECT_REC& r = node->rec;
    SetDlgItemTextA(dialog, CH_NAME, r.name);
    SetDlgItemTextA(dialog, CH_KIND, sect_kind_name(r.kind));
    HierOptions allowed = chnghier_options(r);
    EnableWindow(GetDlgItem(dialog, CH_PARENT), allowed.parent);
    EnableWindow(GetDlgItem(dialog, CH_TYPE), allowed.type);
    // The parent change is preselected when both are allowed; the type change is the fallback.
    if (allowed.parent)
        CheckDlgButton(dialog, CH_PARENT, BST_CHECKED);
    else if (allowed.type)
        CheckDlgButton(dialog, CH_TYPE, BST_CHECKED);
    HWND combo = GetDlgItem(dialog, CH_NEWKIND);
    for (char k : legal_new_kinds(r.kind))
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(sect_kind_name(k)));
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
    chnghier_show_type(dialog);
    // With nothing to change, OK is greyed and Cancel becomes the default button, so Enter closes
    // the dialog without a result.
    bool any = allowed.parent || allowed.type;
    EnableWindow(GetDlgItem(dialog, CH_OK), any);
    SendMessageA(dialog, DM_SETDEFID, any ? CH_OK : CH_CANCEL, 0);
    SetFocus(GetDlgItem(dialog, any ? CH_OK : CH_CANCEL));
}

// The return value becomes the dialog's result: 0 looks like Cancel to change_hierarchy_cmd and
// leaves the stored state untouched.
int chnghier_read(HWND dialog)
{
    HierState& st = hier();
    if (IsDlgButtonChecked(dialog, CH_PARENT) == BST_CHECKED) {
        st.option = 0;
        return 1;
    }
    if (IsDlgButtonChecked(dialog, CH_TYPE) != BST_CHECKED)
        return 0;
    HWND combo = GetDlgItem(dialog, CH_NEWKIND);
    // The kind is found from the entry's text, not its position, so the order of the list does not
    // matter.
    char kind = kind_named(combo_item_text(combo, static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0))));
    if (!kind)
        return 0;
    st.option = 1;
    st.newkind = kind;
    return 1;
}

}  // namespace

int hier_option() { return hier().option; }
char hier_newkind() { return hier().newkind; }

const char* sect_kind_name(char kind)
{
    for (const KindName& k : KIND_NAMES)
        if (k.kind == kind)
            return k.name;
    return "Unknown";
}

INT_PTR ChngHierDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_INITDIALOG:
        init_chnghierdlg(dialog, static_cast<int>(lparam));
        // FALSE keeps the focus that init_chnghierdlg has set; TRUE would let Windows move it to
        // the default control.
        return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case CH_PARENT:
        case CH_TYPE:
            if (HIWORD(wparam) == BN_CLICKED)
                chnghier_show_type(dialog);
            return TRUE;
        case IDOK:
        case CH_OK:
            // IDOK can arrive without a click on the button, so the greyed state is checked here
            // as well.
            if (IsWindowEnabled(GetDlgItem(dialog, CH_OK)))
                EndDialog(dialog, chnghier_read(dialog));
            return TRUE;
        case IDCANCEL:
        case CH_CANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

// Asks everything first and modifies the tree last, so cancelling either dialog leaves the project
// as it was. A parent change, or a roof becoming an attached kind, asks for the new parent; an
// attached section becoming a roof goes under the root; a dormer becoming a cutout keeps its place
// and changes kind only.
int change_hierarchy_cmd(HWND)
{
    SECT_REC cur;
    if (!current_fitting(cur, 0xFF))
        return 0;
    if (!run_dialog_over_plan("ChngHierDlg", ChngHierDlgProc, cur.number))
        return 0;
    const int option = hier_option();
    const char newkind = hier_newkind();
    const bool was_roof = cur.kind == SK_REGULAR || cur.kind == SK_BARREL;
    const bool to_roof = option == 1 && (newkind == SK_REGULAR || newkind == SK_BARREL);
    int new_parent = -1;  // -1: the section stays where it is
    if (option == 0 || was_roof) {
        SECT_REC parent;
        // For a parent change the present parent is left out of the list, since choosing it would
        // change nothing. Otherwise the section itself is left out.
        const char* exclude = cur.name;
        if (option == 0 && s_find_parent(cur.number, parent, 1) == 0)
            exclude = parent.name;
        set_rooflist_name("");
        set_rooflist_mask(SKM_REGULAR | SKM_BARREL | SKM_CONE | SKM_DOME);
        set_rooflist_exclude(exclude);
        if (!open_rooflist(RL_PARENT))
            return 0;
        char name[SECT_NAME_LEN + 1] = {};
        get_rooflist_name(name);
        SECT_NODE* chosen = sect_node_named(name);
        // A section hung under itself would form a loop in the tree.
        if (!chosen || chosen->rec.number == cur.number)
            return 0;
        new_parent = chosen->rec.number;
    } else if (to_roof) {
        new_parent = sec_list().front()->rec.number;
    }
    if (new_parent != -1) {
        // The section must leave its old parent before it is hung under the new one, or it would
        // be reachable from both.
        s_unlink_section(cur.number);
        hang_under(cur.number, new_parent);
    }
    if (option == 1)
        rec_of(cur.number).kind = newkind;
    set_hilitesection();
    project_changed();
    refill_section_box();
    return 1;
}

// ---- Erase All -----------------------------------------------------------------------

namespace {
constexpr int ER_LOWAREA = 101, ER_DETAILS = 102, ER_DIMENSIONS = 103, ER_NOTES = 104, ER_HELPLINES = 107,
              ER_ARROWS = 108;
// The writable choices stay inside this file; other code gets the const view from erase_choices.
ERASE_CHOICES& choices()
{
    static ERASE_CHOICES c;
    return c;
}
}  // namespace

const ERASE_CHOICES& erase_choices() { return choices(); }

INT_PTR EraseDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_INITDIALOG: {
        int root = lparam == 1 ? 1 : 0;
        // The parameter comes with WM_INITDIALOG only, so the root flag is kept in the dialog for
        // the IDOK branch.
        SetWindowLongPtrA(dialog, DWLP_USER, root);
        center_window(dialog);
        if (root) {
            EnableWindow(GetDlgItem(dialog, ER_LOWAREA), FALSE);
            EnableWindow(GetDlgItem(dialog, ER_DETAILS), FALSE);
        }
        SetFocus(GetDlgItem(dialog, root ? ER_DIMENSIONS : ER_LOWAREA));
        return FALSE;
    }
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDOK: {
            ERASE_CHOICES& c = choices();
            // Starting from zeros keeps low areas and details at 0 for the root, even if an
            // earlier run for another section had them checked.
            c = ERASE_CHOICES{};
            auto checked = [&](int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 1 : 0; };
            if (!GetWindowLongPtrA(dialog, DWLP_USER)) {
                c.lowarea = checked(ER_LOWAREA);
                c.details = checked(ER_DETAILS);
            }
            c.dimensions = checked(ER_DIMENSIONS);
            c.notes = checked(ER_NOTES);
            c.arrows = checked(ER_ARROWS);
            c.helplines = checked(ER_HELPLINES);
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

int erase_items_cmd(HWND window)
{
    if (!project_is_open())
        return 0;
    SECT_REC cur;
    if (get_current_section(cur, 1) != 0)
        return 0;
    int root = cur.number == sec_list().front()->rec.number ? 1 : 0;
    if (!run_dialog_over_plan("EraseDlg", EraseDlgProc, root))
        return 0;
    const ERASE_CHOICES& c = choices();
    // All the choices are plain ints and the arguments do not follow the order of the struct's
    // fields, so a swapped pair would compile unnoticed.
    erase_items(window, c.helplines, c.lowarea, c.details, c.dimensions, c.notes, c.arrows);
    return 1;
}
