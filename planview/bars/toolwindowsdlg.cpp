// The Toolwindows Settings dialog: which tool windows exist, where each is
// docked and in which order, which toolbars each shows, and whether toolbar
// names are drawn. It edits a working copy; OK makes it the live
// arrangement and rebuilds the strips.
#include <algorithm>
#include <cstdio>
#include <new>

#include "planview/bars/toolwindows.h"
#include "model/message.h"
#include "model/storehooks.h"
#include "model/winutil.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/user.h"

namespace {

// Runs a modal editor over list 1, the working copy of the tool windows, while the strips on
// screen keep using list 0. Button and list-box notifications reach small edit functions that
// change the working list and then refresh the list boxes from it, naming the entry to select
// next. Entries carry their tool window's id as item data, so a row is looked up again by id and
// not by its row number. The order of records in the one working list is also the order within
// each side, so moving a window along its side means moving its record. The outer function makes
// the copy, runs the dialog and, on result 1, destroys the old strips, swaps the lists and creates
// new strips.
enum : int {
    IDC_TOOLWINDOWS = 200,
    IDC_ADDTOOLWINDOW = 201,
    IDC_DELETETOOLWINDOW = 202,
    IDC_SHOWNAMES = 203,
    IDC_POSITIONS = 300,
    IDC_POSINSERT = 301,
    IDC_POSREMOVE = 302,
    IDC_POSUP = 303,
    IDC_POSDOWN = 304,
    IDC_POSWINDOWS = 305,
    IDC_POSLABEL = 306,
    IDC_WINTOOLBARS = 400,
    IDC_TBINSERT = 401,
    IDC_TBREMOVE = 402,
    IDC_TBUP = 403,
    IDC_TBDOWN = 404,
    IDC_TOOLBARS = 405,
    IDC_TBLABEL = 406,
    IDC_OK = 100,
    IDC_RESET = 101,
    IDC_CANCEL = 102,
};

// Runs parallel to POSITION_NAMES: the row chosen in the sides list indexes both. The rows don't
// follow the enum values, e.g. row 2 shows "Top" and yields TW_TOP, which is 0.
constexpr int POSITION_CODES[4] = {TW_LEFT, TW_RIGHT, TW_TOP, TW_BOTTOM};
constexpr const char* POSITION_NAMES[4] = {"Left", "Right", "Top", "Bottom"};
// The rows of the list of available toolbars. A row number is not a toolbar id; insert_toolbar
// gets the id from the name, and its upper bound of 15 must match this array's size.
constexpr const char* TOOLBAR_ORDER[15] = {"Main",    "File",    "Add",     "Chg Roof", "Chg Area",
                                           "Chg Dtl", "Erase",   "Objects", "Project",  "Inspect",
                                           "Dimen",   "DXF/Plan", "Output", "Setup",    "Help"};

std::vector<TOOLWINDOW_REC>& work() { return toolwindow_list(1); }

LRESULT item(HWND dlg, int id, UINT msg, WPARAM wparam = 0, LPARAM lparam = 0)
{
    return SendDlgItemMessageA(dlg, id, msg, wparam, lparam);
}

int selection(HWND dlg, int list) { return static_cast<int>(item(dlg, list, LB_GETCURSEL)); }
int count_of(HWND dlg, int list) { return static_cast<int>(item(dlg, list, LB_GETCOUNT)); }

// The id kept with the selected entry of a tool-window list, -1 none.
int selected_id(HWND dlg, int list)
{
    int sel = selection(dlg, list);
    return sel < 0 ? -1 : static_cast<int>(item(dlg, list, LB_GETITEMDATA, static_cast<WPARAM>(sel)));
}

int index_in_work(int id)
{
    for (std::size_t i = 0; i < work().size(); ++i)
        if (work()[i].id == id)
            return static_cast<int>(i);
    return -1;
}

// The pointer goes into the working vector, so adding, erasing or moving a record can leave it
// invalid or pointing at another window. Look the id up again after such a change.
TOOLWINDOW_REC* find_work(int id)
{
    int i = index_in_work(id);
    return i < 0 ? nullptr : &work()[static_cast<std::size_t>(i)];
}

// With no side selected this falls back to row 0, Left, the same fallback position_view uses for
// its label.
int chosen_position(HWND dlg)
{
    int sel = selection(dlg, IDC_POSITIONS);
    return POSITION_CODES[sel < 0 || sel > 3 ? 0 : sel];
}

std::string window_entry(int id)
{
    // Big enough for any int: 11 characters of text, at most 11 for the number, and the
    // terminator.
    char text[32];
    std::snprintf(text, sizeof text, "Toolwindow %d", id);
    return text;
}

int add_entry(HWND dlg, int list, int id)
{
    std::string text = window_entry(id);
    int at = static_cast<int>(item(dlg, list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
    // Uses the index the list box returned, so the id lands on the right entry wherever the text
    // was placed.
    item(dlg, list, LB_SETITEMDATA, static_cast<WPARAM>(at), id);
    return at;
}

// Moves the tool window at index from to stand directly before index
// before (the end when before is the list's size).
void move_before(std::size_t from, std::size_t before)
{
    std::vector<TOOLWINDOW_REC>& l = work();
    TOOLWINDOW_REC moved = l[from];
    l.erase(l.begin() + static_cast<std::ptrdiff_t>(from));
    // Erasing shifts the later records down by one. With A B C D, from 1 and before 3, the erase
    // leaves A C D, before becomes 2, and the result is A C B D: B stands before D, as asked.
    if (before > from)
        --before;
    l.insert(l.begin() + static_cast<std::ptrdiff_t>(std::min(before, l.size())), std::move(moved));
}

// The windows of the chosen side in list 305; the preferred one selected.
void position_view(HWND dlg, int preferred_id)
{
    int sel = selection(dlg, IDC_POSITIONS);
    const char* name = POSITION_NAMES[sel < 0 || sel > 3 ? 0 : sel];
    char label[64];
    std::snprintf(label, sizeof label, "%s T&oolwindows:", name);
    SetDlgItemTextA(dlg, IDC_POSLABEL, label);
    int position = chosen_position(dlg);
    item(dlg, IDC_POSWINDOWS, LB_RESETCONTENT);
    // Row 0 is selected when the preferred id is not on this side; passing -1 asks for that on
    // purpose.
    int chosen = 0;
    for (const TOOLWINDOW_REC& tw : work()) {
        if (tw.position != position)
            continue;
        std::string text = window_entry(tw.id);
        int at = static_cast<int>(item(dlg, IDC_POSWINDOWS, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
        item(dlg, IDC_POSWINDOWS, LB_SETITEMDATA, static_cast<WPARAM>(at), tw.id);
        if (tw.id == preferred_id)
            chosen = at;
    }
    if (count_of(dlg, IDC_POSWINDOWS) > 0)
        item(dlg, IDC_POSWINDOWS, LB_SETCURSEL, static_cast<WPARAM>(chosen));
    // Removing a window from a side docks it on the left, so on the Left side there is nowhere to
    // remove it to.
    EnableWindow(GetDlgItem(dlg, IDC_POSREMOVE), position != TW_LEFT);
}

// The toolbars of the tool window selected in 200; the preferred index
// selected.
void toolbar_view(HWND dlg, int preferred_index)
{
    const TOOLWINDOW_REC* tw = find_work(selected_id(dlg, IDC_TOOLWINDOWS));
    char label[64];
    if (tw)
        std::snprintf(label, sizeof label, "Toolwindow %d Tool&bars:", tw->id);
    else
        std::snprintf(label, sizeof label, "Toolwindow Tool&bars:");
    SetDlgItemTextA(dlg, IDC_TBLABEL, label);
    item(dlg, IDC_WINTOOLBARS, LB_RESETCONTENT);
    if (!tw)
        return;
    for (int t : tw->toolbars) {
        std::string name = toolbar_name_of(t);
        item(dlg, IDC_WINTOOLBARS, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
    int n = count_of(dlg, IDC_WINTOOLBARS);
    // An index out of range, such as -1, selects the first toolbar. An empty list gets no
    // selection.
    if (n > 0)
        item(dlg, IDC_WINTOOLBARS, LB_SETCURSEL,
             static_cast<WPARAM>(preferred_index >= 0 && preferred_index < n ? preferred_index : 0));
}

// Also runs on Reset, so the lists are emptied before filling. The selections in the tool-window
// and sides lists must be set before position_view and toolbar_view, which read them to decide
// what to show.
void fill_dialog(HWND dlg)
{
    item(dlg, IDC_TOOLWINDOWS, LB_RESETCONTENT);
    for (const TOOLWINDOW_REC& tw : work())
        add_entry(dlg, IDC_TOOLWINDOWS, tw.id);
    if (count_of(dlg, IDC_TOOLWINDOWS) > 0)
        item(dlg, IDC_TOOLWINDOWS, LB_SETCURSEL, 0);
    SetFocus(GetDlgItem(dlg, IDC_TOOLWINDOWS));
    CheckDlgButton(dlg, IDC_SHOWNAMES, working_show_toolbarnames() == 1 ? BST_CHECKED : BST_UNCHECKED);
    item(dlg, IDC_POSITIONS, LB_RESETCONTENT);
    for (const char* name : POSITION_NAMES)
        item(dlg, IDC_POSITIONS, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    item(dlg, IDC_POSITIONS, LB_SETCURSEL, 0);
    position_view(dlg, -1);
    toolbar_view(dlg, -1);
    item(dlg, IDC_TOOLBARS, LB_RESETCONTENT);
    for (const char* name : TOOLBAR_ORDER)
        item(dlg, IDC_TOOLBARS, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    item(dlg, IDC_TOOLBARS, LB_SETCURSEL, 0);
}

void delete_toolwindow(HWND dlg)
{
    int sel = selection(dlg, IDC_TOOLWINDOWS);
    // The id must be read before the entry is deleted from the list box, because it is stored
    // there.
    int i = index_in_work(selected_id(dlg, IDC_TOOLWINDOWS));
    if (sel < 0 || i < 0)
        return;
    work().erase(work().begin() + i);
    item(dlg, IDC_TOOLWINDOWS, LB_DELETESTRING, static_cast<WPARAM>(sel));
    int n = count_of(dlg, IDC_TOOLWINDOWS);
    if (n > 0)
        item(dlg, IDC_TOOLWINDOWS, LB_SETCURSEL, static_cast<WPARAM>(std::min(sel, n - 1)));
    // Selects the entry that moved into the deleted row, or the new last one: deleting row 2 of 3
    // leaves n = 2 and selects row 1.
    position_view(dlg, -1);
    toolbar_view(dlg, -1);
}

// Docks the window selected in the main list to the chosen side, directly after the window
// selected there. If that side is empty, the record keeps its place in the working list. A window
// already on that side is left alone.
void insert_at_position(HWND dlg)
{
    int id = selected_id(dlg, IDC_TOOLWINDOWS);
    TOOLWINDOW_REC* tw = find_work(id);
    int position = chosen_position(dlg);
    if (!tw || tw->position == position)
        return;
    tw->position = position;
    int after = index_in_work(selected_id(dlg, IDC_POSWINDOWS));
    // Example: in the order 1, 2, 3, 4 with 2 and 3 at the top, docking 4 there with 2 selected
    // calls move_before(3, 2) and gives 1, 2, 4, 3.
    if (after >= 0)
        move_before(static_cast<std::size_t>(index_in_work(id)), static_cast<std::size_t>(after) + 1);
    position_view(dlg, id);
}

void remove_from_position(HWND dlg)
{
    if (chosen_position(dlg) == TW_LEFT)
        return;
    int sel = selection(dlg, IDC_POSWINDOWS);
    int id = selected_id(dlg, IDC_POSWINDOWS);
    int i = index_in_work(id);
    if (sel < 0 || i < 0)
        return;
    int n = count_of(dlg, IDC_POSWINDOWS);
    // The neighbour to select afterwards: the next entry, or the previous one if the last is
    // removed. Its id is fetched now because position_view empties the list; with a single entry
    // next is -1 and there is no preference.
    int next = sel + 1 < n ? sel + 1 : sel - 1;
    int preferred = next >= 0 ? static_cast<int>(item(dlg, IDC_POSWINDOWS, LB_GETITEMDATA, static_cast<WPARAM>(next))) : -1;
    work()[static_cast<std::size_t>(i)].position = TW_LEFT;
    // Puts the window last among those on the left.
    move_before(static_cast<std::size_t>(i), work().size());
    position_view(dlg, preferred);
}

// Rows of the side's list and indexes in the working list differ, as windows of other sides may
// lie between. Neighbours are therefore found by row, turned into ids and then into working
// indexes.
void move_in_position(HWND dlg, bool up)
{
    int sel = selection(dlg, IDC_POSWINDOWS);
    int n = count_of(dlg, IDC_POSWINDOWS);
    int id = selected_id(dlg, IDC_POSWINDOWS);
    int i = index_in_work(id);
    if (sel < 0 || i < 0)
        return;
    auto id_at = [&](int at) { return static_cast<int>(item(dlg, IDC_POSWINDOWS, LB_GETITEMDATA, static_cast<WPARAM>(at))); };
    if (up) {
        if (sel == 0)
            return;
        move_before(static_cast<std::size_t>(i), static_cast<std::size_t>(index_in_work(id_at(sel - 1))));
    } else {
        if (sel >= n - 1)
            return;
        // Moving down means standing before the entry two rows below: with 2, 3, 5 on the side,
        // moving 2 puts it before 5, giving 3, 2, 5. The last but one has no such entry and goes
        // to the end of the whole list.
        if (sel == n - 2)
            move_before(static_cast<std::size_t>(i), work().size());
        else
            move_before(static_cast<std::size_t>(i), static_cast<std::size_t>(index_in_work(id_at(sel + 2))));
    }
    position_view(dlg, id);
}

void insert_toolbar(HWND dlg)
{
    TOOLWINDOW_REC* tw = find_work(selected_id(dlg, IDC_TOOLWINDOWS));
    int pick = selection(dlg, IDC_TOOLBARS);
    if (!tw || pick < 0 || pick >= 15)
        return;
    if (static_cast<int>(tw->toolbars.size()) >= TOOLWINDOW_MAX_TOOLBARS) {
        show_message("Maximum number of toolbars reached.");
        return;
    }
    int id = toolbar_id_of(TOOLBAR_ORDER[pick]);
    int sel = selection(dlg, IDC_WINTOOLBARS);
    // Inserts after the selected toolbar, or at the end when none is selected. With row 0 of three
    // selected, the new one becomes row 1. The same toolbar may be inserted more than once.
    int at = sel >= 0 ? sel + 1 : static_cast<int>(tw->toolbars.size());
    tw->toolbars.insert(tw->toolbars.begin() + at, id);
    toolbar_view(dlg, at);
}

void remove_toolbar(HWND dlg)
{
    TOOLWINDOW_REC* tw = find_work(selected_id(dlg, IDC_TOOLWINDOWS));
    int sel = selection(dlg, IDC_WINTOOLBARS);
    if (!tw || sel < 0 || sel >= static_cast<int>(tw->toolbars.size()))
        return;
    tw->toolbars.erase(tw->toolbars.begin() + sel);
    int n = static_cast<int>(tw->toolbars.size());
    toolbar_view(dlg, n == 0 ? 0 : std::min(sel, n - 1));
}

void move_toolbar(HWND dlg, bool up)
{
    TOOLWINDOW_REC* tw = find_work(selected_id(dlg, IDC_TOOLWINDOWS));
    int sel = selection(dlg, IDC_WINTOOLBARS);
    // A count of 0 without a tool window keeps the null pointer from being read.
    int n = tw ? static_cast<int>(tw->toolbars.size()) : 0;
    if (!tw || sel < 0 || sel >= n)
        return;
    int other = up ? sel - 1 : sel + 1;
    // The first toolbar can't go up nor the last down; there is no wrapping round.
    if (other < 0 || other >= n)
        return;
    std::swap(tw->toolbars[static_cast<std::size_t>(sel)], tw->toolbars[static_cast<std::size_t>(other)]);
    toolbar_view(dlg, other);
}

}  // namespace

// Adds an empty tool window on the left, at the end of the working list, and selects it in the
// main list.
void toolwindowssettingsdlg_addtoolwindow(HWND dlg)
{
    if (count_of(dlg, IDC_TOOLWINDOWS) >= TOOLWINDOWS_MAX) {
        show_message("Maximum number of toolwindows reached.");
        return;
    }
    int id = 1;
    // Takes the lowest free id, so ids of deleted windows are used again: with 1, 2 and 4 present
    // the new one is 3.
    while (find_work(id))
        ++id;
    try {
        TOOLWINDOW_REC tw;
        tw.id = id;
        tw.position = TW_LEFT;
        // The record is stored before the list box gets its entry, so a failed allocation leaves
        // no entry without a record.
        work().push_back(tw);
    } catch (const std::bad_alloc&) {
        show_message("ERROR(toolwindowssettingsdlg_addtoolwindow): Could not allocate memory.");
        return;
    }
    int at = add_entry(dlg, IDC_TOOLWINDOWS, id);
    item(dlg, IDC_TOOLWINDOWS, LB_SETCURSEL, static_cast<WPARAM>(at));
    position_view(dlg, -1);
    toolbar_view(dlg, -1);
}

INT_PTR ToolwindowsSettingsDlgProc(HWND dlg, UINT msg, WPARAM wparam, LPARAM)
{
    if (msg == WM_INITDIALOG) {
        center_window(dlg);
        fill_dialog(dlg);
        // Returning 0 keeps the dialog manager from moving the focus that fill_dialog has set.
        return 0;  // the focus is set
    }
    if (msg != WM_COMMAND)
        return 0;
    int id = LOWORD(wparam);
    int code = HIWORD(wparam);
    switch (id) {
    case IDC_TOOLWINDOWS:
        if (code == LBN_SELCHANGE)
            toolbar_view(dlg, -1);
        else if (code == LBN_DBLCLK)
            insert_at_position(dlg);
        break;
    case IDC_ADDTOOLWINDOW:
        toolwindowssettingsdlg_addtoolwindow(dlg);
        break;
    case IDC_DELETETOOLWINDOW:
        delete_toolwindow(dlg);
        break;
    case IDC_POSITIONS:
        if (code == LBN_SELCHANGE)
            position_view(dlg, -1);
        break;
    case IDC_POSINSERT:
        insert_at_position(dlg);
        break;
    case IDC_POSREMOVE:
        remove_from_position(dlg);
        break;
    case IDC_POSUP:
    case IDC_POSDOWN:
        move_in_position(dlg, id == IDC_POSUP);
        break;
    case IDC_WINTOOLBARS:
        if (code == LBN_DBLCLK)
            remove_toolbar(dlg);
        break;
    case IDC_TOOLBARS:
        if (code == LBN_DBLCLK)
            insert_toolbar(dlg);
        break;
    case IDC_TBINSERT:
        insert_toolbar(dlg);
        break;
    case IDC_TBREMOVE:
        remove_toolbar(dlg);
        break;
    case IDC_TBUP:
    case IDC_TBDOWN:
        move_toolbar(dlg, id == IDC_TBUP);
        break;
    case IDC_RESET:
        default_toolwindows(1);
        working_show_toolbarnames() = 1;
        fill_dialog(dlg);
        // fill_dialog moves the focus to the tool-window list; this gives it back to the button
        // just pressed.
        SetFocus(GetDlgItem(dlg, IDC_RESET));
        break;
    case IDC_OK:
        // The check box is read only here, so clicking it needs no handler of its own.
        working_show_toolbarnames() = IsDlgButtonChecked(dlg, IDC_SHOWNAMES) == BST_CHECKED ? 1 : 0;
        EndDialog(dlg, 1);
        break;
    case IDC_CANCEL:
    // IDCANCEL is what the dialog manager sends for Esc; it ends the dialog as the Cancel button
    // does.
    case IDCANCEL:
        EndDialog(dlg, 0);
        break;
    default:
        break;
    }
    return 1;
}

int toolwindows_settingsdlg(HWND parent, int flag)
{
    try {
        // A deep copy, toolbar vectors included, so edits don't touch the live list and Cancel
        // needs no undoing.
        toolwindow_list(1) = toolwindow_list(0);
    } catch (const std::bad_alloc&) {
        show_message("ERROR(toolwindows_settingsdlg): Could not allocate memory.");
        free_toolwindows(1);
        return 0;
    }
    working_show_toolbarnames() = show_toolbarnames();
    if (flag == 1) {
        enable_planwindow(0);
        worldmap_enable(0);
    }
    // Blocks until EndDialog. Just a result of 1 applies the changes; Cancel's 0 and the -1 of a
    // dialog that could not be created both leave the live list as it was.
    INT_PTR result = DialogBoxParamA(nullptr, "ToolwindowsSettingsDlg", parent, ToolwindowsSettingsDlgProc, 0);
    if (flag == 1) {
        enable_planwindow(1);
        worldmap_enable(1);
    }
    if (result == 1) {
        // The old strips must go while the live list still describes them. After the swap list 1
        // holds the former arrangement, which is freed below, and the new strips are created from
        // the edited list 0.
        destroy_toolwindow_windows();
        std::swap(toolwindow_list(0), toolwindow_list(1));
        show_toolbarnames() = working_show_toolbarnames();
        create_toolwindow_windows();
        // The hook may not be installed, and calling an empty std::function throws.
        if (toolwindow_hooks().layout_main)
            toolwindow_hooks().layout_main();
    }
    free_toolwindows(1);
    return 1;
}
