// The "COMBOBOX" class: simple, drop-down and drop-down list combo boxes,
// owner-drawn ones included. The edit field is a real "EDIT" child (id
// 1001) and the list a real list box: a child below the edit for a simple
// combo, a popup that may reach outside the dialog for the others.
#include <algorithm>
#include <cstring>

#include "platform/ctl_internal.h"

namespace controls {

namespace {

constexpr int kEditId = 1001;
constexpr int kListId = 1000;
// Used by both layout() and paint(), so the edit field ends where the arrow button begins.
constexpr int kButtonWidth = 16;

// Per-window state of a combo. The items and the selection are not copied here: they live in the
// list box, and the functions below ask it each time.
struct ComboState {
    HWND edit = nullptr;
    HWND list = nullptr;
    bool dropped = false;
    bool focused = false;
    // True while the combo itself writes to the edit, so that the resulting EN_UPDATE and
    // EN_CHANGE are not reported as typing.
    bool setting_text = false;
    // The greatest height of the popup list, taken at creation from the part of the window height
    // below the face.
    int drop_height = 100;
    // Height of the closed box, kept at 6 pixels more than the item height that CB_SETITEMHEIGHT
    // and CB_GETITEMHEIGHT use for the field.
    int face_height = 0;
    HFONT font = nullptr;
};

Store<ComboState>& store()
{
    static Store<ComboState> s;
    return s;
}

DWORD style_of(HWND h) { return static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)); }
// A value from the low two style bits: CBS_SIMPLE is 1, CBS_DROPDOWN 2 and CBS_DROPDOWNLIST 3. As
// 3 contains the bits of both others, compare with ==.
DWORD kind(HWND h) { return style_of(h) & 0x3; }

void notify(HWND combo, WORD code) { notify_parent(combo, code); }

// Asks the list for the length first, then the text. An index the list rejects gives a negative
// length and so an empty string.
std::string item_text(ComboState& st, int i)
{
    LRESULT n = SendMessageA(st.list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    if (n < 0)
        return {};
    // One byte more than the length, for the terminating zero that LB_GETTEXT writes; the resize
    // below takes it off again.
    std::string s(static_cast<std::size_t>(n) + 1, '\0');
    SendMessageA(st.list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.data()));
    s.resize(std::strlen(s.c_str()));
    return s;
}

// Does nothing for a drop-down list, which has no edit. The text is selected only while the combo
// has the focus.
void set_edit_text(ComboState& st, const std::string& text, bool select_all)
{
    if (!st.edit)
        return;
    // The edit sends its notifications from inside SetWindowTextA, so holding the flag around this
    // one call is enough.
    st.setting_text = true;
    SetWindowTextA(st.edit, text.c_str());
    st.setting_text = false;
    if (select_all && st.focused)
        SendMessageA(st.edit, EM_SETSEL, 0, -1);
}

// Copies the list's current choice into the edit; with nothing selected the edit is emptied.
void sync_edit(HWND combo, ComboState& st)
{
    int cur = static_cast<int>(SendMessageA(st.list, LB_GETCURSEL, 0, 0));
    set_edit_text(st, cur >= 0 ? item_text(st, cur) : std::string(), true);
    InvalidateRect(combo, nullptr, TRUE);
}

void layout(HWND combo, ComboState& st)
{
    RECT r;
    GetClientRect(combo, &r);
    int face = st.face_height;
    if (st.edit) {
        // The edit keeps one pixel clear on each side: in a drop-down combo 100 wide, right is 84
        // and the edit is 82 wide, from x = 1 to 83.
        int right = kind(combo) == CBS_SIMPLE ? r.right : r.right - kButtonWidth;
        MoveWindow(st.edit, 1, 1, std::max(0, right - 2), face - 2, TRUE);
    }
    if (kind(combo) == CBS_SIMPLE && st.list)
        MoveWindow(st.list, 0, face, r.right, std::max<int>(0, r.bottom - face), TRUE);
}

// The combo whose list is dropped, if any (one at a time, as the list
// closes when the focus or a click goes elsewhere).
HWND& dropped_combo()
{
    static HWND h = nullptr;
    return h;
}

// Ends a drop: tells the parent how it ended, hides the list, then sends CBN_CLOSEUP. With ok
// false only the notification differs; the list selection is not put back.
void close_up(HWND combo, ComboState& st, bool ok)
{
    // Forgotten before the parent is told, so that a close_dropped_combo_unless() called from its
    // handler finds nothing to close.
    if (dropped_combo() == combo)
        dropped_combo() = nullptr;
    notify(combo, ok ? CBN_SELENDOK : CBN_SELENDCANCEL);
    // The parent's handler may have destroyed the combo, and st would then refer to erased state,
    // so this test must come before its next use.
    if (!IsWindow(combo) || !store().get(combo))
        return;
    // Tested here again because the same handler may already have closed the list.
    if (st.dropped) {
        st.dropped = false;
        ShowWindow(st.list, SW_HIDE);
        InvalidateRect(combo, nullptr, TRUE);
        notify(combo, CBN_CLOSEUP);
    }
}

void drop(HWND combo, ComboState& st)
{
    if (st.dropped || kind(combo) == CBS_SIMPLE)
        return;
    // Sent before the list is measured, so a parent that fills the list in this handler gets a
    // popup of the right height.
    notify(combo, CBN_DROPDOWN);
    if (!IsWindow(combo) || !(store().get(combo)))
        return;
    RECT r;
    GetWindowRect(combo, &r);
    int count = static_cast<int>(SendMessageA(st.list, LB_GETCOUNT, 0, 0));
    int ih = static_cast<int>(SendMessageA(st.list, LB_GETITEMHEIGHT, 0, 0));
    // High enough for the items plus a border, but not above drop_height and not below one row.
    // With rows of 16, five items need 82; a drop_height of 60 cuts that to 60, and an empty list
    // or a drop_height of 0 gives 18.
    int h = std::min(st.drop_height, std::max(1, count) * ih + 2);
    h = std::max(h, ih + 2);
    // The popup is placed in screen coordinates, right under the combo and as wide.
    // SWP_NOACTIVATE, like SW_SHOWNA below, leaves the activation where it was.
    SetWindowPos(st.list, HWND_TOP, r.left, r.bottom, r.right - r.left, h, SWP_NOACTIVATE);
    int cur = static_cast<int>(SendMessageA(st.list, LB_GETCURSEL, 0, 0));
    // Scrolls the current choice into view before the list appears.
    if (cur >= 0)
        SendMessageA(st.list, LB_SETTOPINDEX, static_cast<WPARAM>(cur), 0);
    st.dropped = true;
    dropped_combo() = combo;
    ShowWindow(st.list, SW_SHOWNA);
    InvalidateRect(combo, nullptr, TRUE);
}

// A drop-down combo's window is as high as its face (the list is a popup
// of its own); the children are placed again.
void fit_face(HWND combo)
{
    ComboState* st = store().get(combo);
    if (st && kind(combo) != CBS_SIMPLE) {
        RECT r;
        GetWindowRect(combo, &r);
        SetWindowPos(combo, nullptr, 0, 0, r.right - r.left, st->face_height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Looked up again because SetWindowPos sends messages. The direct call is needed as well: a
    // combo that already has the right size gets no WM_SIZE, and a simple one is not resized
    // above.
    if ((st = store().get(combo)))
        layout(combo, *st);
}

// The user moved the selection (arrows, list click).
void selection_changed(HWND combo, ComboState& st)
{
    // The edit is brought up to date before CBN_SELCHANGE, so the parent can read the new text in
    // its handler. That handler may destroy the combo, so callers check IsWindow before going on.
    if (st.edit)
        sync_edit(combo, st);
    InvalidateRect(combo, nullptr, TRUE);
    notify(combo, CBN_SELCHANGE);
}

void paint(HWND combo, HDC dc, ComboState& st)
{
    RECT r;
    GetClientRect(combo, &r);
    fill_sys(dc, r, COLOR_BTNFACE);
    // The edit and list of a simple combo are children that draw themselves, and there is no arrow
    // button.
    if (kind(combo) == CBS_SIMPLE)
        return;
    RECT face{0, 0, r.right, st.face_height};
    RECT button{face.right - kButtonWidth, 0, face.right, face.bottom};
    bool enabled = IsWindowEnabled(combo) != FALSE;
    if (kind(combo) == CBS_DROPDOWNLIST) {
        RECT field{0, 0, button.left, face.bottom};
        fill_sys(dc, field, enabled ? COLOR_WINDOW : COLOR_BTNFACE);
        draw_sunken(dc, field);
        InflateRect(&field, -2, -2);
        int cur = static_cast<int>(SendMessageA(st.list, LB_GETCURSEL, 0, 0));
        if (style_of(combo) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) {
            // The parent draws the field; ODS_COMBOBOXEDIT tells it that this is the closed box
            // and not a row of the list. With no selection the item id is -1 as an unsigned number
            // and the item data is 0.
            DRAWITEMSTRUCT di{ODT_COMBOBOX, static_cast<UINT>(GetDlgCtrlID(combo)), static_cast<UINT>(cur), ODA_DRAWENTIRE,
                              ODS_COMBOBOXEDIT | (st.focused ? ODS_SELECTED | ODS_FOCUS : 0u) | (enabled ? 0u : ODS_DISABLED),
                              combo, dc, field,
                              cur >= 0 ? static_cast<ULONG_PTR>(SendMessageA(st.list, LB_GETITEMDATA, static_cast<WPARAM>(cur), 0)) : 0};
            SendMessageA(GetParent(combo), WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
        } else {
            // Highlighted only while the list is closed; once it is open, the field goes back to
            // plain colours.
            if (st.focused && !st.dropped)
                fill_sys(dc, field, COLOR_HIGHLIGHT);
            HGDIOBJ old = SelectObject(dc, control_font(combo));
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, GetSysColor(!enabled ? COLOR_GRAYTEXT : st.focused && !st.dropped ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
            std::string text = cur >= 0 ? item_text(st, cur) : std::string();
            RECT tr = field;
            tr.left += 1;
            // DT_NOPREFIX shows an ampersand in an item as it is instead of underlining the next
            // letter.
            DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
            SelectObject(dc, old);
            if (st.focused && !st.dropped)
                DrawFocusRect(dc, &field);
        }
    }
    draw_raised(dc, button);
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    HGDIOBJ old = SelectObject(dc, pen);
    int cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2 - 1;
    // Draws the arrow as rows of 7, 5, 3 and 1 pixels. LineTo leaves out its end point, so the
    // first row covers cx - 3 to cx + 3.
    for (int i = 0; i < 4; ++i) {
        MoveToEx(dc, cx - 3 + i, cy + i, nullptr);
        LineTo(dc, cx + 4 - i, cy + i);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

// Focus entered or left the combo (its edit and list count as the combo).
void focus_changed(HWND combo, ComboState& st, bool gained)
{
    // Repeated reports of the same state stop here, so the parent gets one CBN_SETFOCUS or
    // CBN_KILLFOCUS for each change.
    if (gained == st.focused)
        return;
    // A loss is judged by where the focus is now: a move between the box, its edit and its list is
    // not a loss.
    HWND now = GetFocus();
    if (!gained && (now == combo || (now && (now == st.edit || now == st.list))))
        return;
    st.focused = gained;
    InvalidateRect(combo, nullptr, TRUE);
    if (gained) {
        if (st.edit)
            SendMessageA(st.edit, EM_SETSEL, 0, -1);
        notify(combo, CBN_SETFOCUS);
    } else {
        // Leaving with the list open counts as cancelling, and the parent hears of the closing
        // before CBN_KILLFOCUS.
        if (st.dropped)
            close_up(combo, st, false);
        // A start of -1 removes the selection, so the text does not stay highlighted without the
        // focus.
        if (st.edit && IsWindow(st.edit))
            SendMessageA(st.edit, EM_SETSEL, static_cast<WPARAM>(-1), 0);
        if (IsWindow(combo))
            notify(combo, CBN_KILLFOCUS);
    }
}

// Returns true if the combo used the key, which includes arrows that could not move the selection.
bool keydown(HWND combo, ComboState& st, int vk)
{
    // GetKeyState sets the top bit while a key is down, which makes the result negative.
    bool alt = GetKeyState(VK_MENU) < 0;
    // F4 and Alt with an arrow open and close the list; closing it this way accepts the choice.
    if (vk == VK_F4 || (alt && (vk == VK_DOWN || vk == VK_UP))) {
        if (st.dropped)
            close_up(combo, st, true);
        else
            drop(combo, st);
        return true;
    }
    if (st.dropped && (vk == VK_RETURN || vk == VK_ESCAPE)) {
        close_up(combo, st, vk == VK_RETURN);
        return true;
    }
    // Home and End move the choice only in a drop-down list. With an edit field they are not used
    // here, as they belong to its caret.
    if (vk == VK_UP || vk == VK_DOWN || vk == VK_PRIOR || vk == VK_NEXT ||
        (kind(combo) == CBS_DROPDOWNLIST && (vk == VK_HOME || vk == VK_END))) {
        int before = static_cast<int>(SendMessageA(st.list, LB_GETCURSEL, 0, 0));
        int count = static_cast<int>(SendMessageA(st.list, LB_GETCOUNT, 0, 0));
        if (count == 0)
            return true;
        int to = before;
        // Each case keeps the index within 0 to count - 1, also from -1 (nothing selected). With 5
        // items, Down and Up from -1 both give 0, Page Down from -1 gives min(4, 0 + 8) = 4, and
        // Page Up from 3 gives 0.
        switch (vk) {
        case VK_UP: to = std::max(0, before - 1); break;
        case VK_DOWN: to = before < 0 ? 0 : std::min(count - 1, before + 1); break;
        case VK_PRIOR: to = std::max(0, before - 8); break;
        case VK_NEXT: to = std::min(count - 1, std::max(0, before) + 8); break;
        case VK_HOME: to = 0; break;
        case VK_END: to = count - 1; break;
        default: break;
        }
        // At either end of the list nothing moves, and the parent is not told.
        if (to != before) {
            SendMessageA(st.list, LB_SETCURSEL, static_cast<WPARAM>(to), 0);
            selection_changed(combo, st);
            // With the list closed each step is already a final choice. With it open, CBN_SELENDOK
            // waits for close_up().
            if (!st.dropped && IsWindow(combo))
                notify(combo, CBN_SELENDOK);
        }
        return true;
    }
    return false;
}

LRESULT CALLBACK_combo(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    ComboState* st = store().get(hwnd);
    // Past this point st is not null, except in WM_NCCREATE, which makes the state. Any call that
    // sends messages to the parent may still end its life, so cases that go on using it look it up
    // again.
    if (!st && msg != WM_NCCREATE)
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    switch (msg) {
    case WM_NCCREATE:
        store().make(hwnd);
        // The scroll-bar styles of a combo box are meant for its list: the
        // box itself has no scroll bars.
        SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(style_of(hwnd) & ~(WS_VSCROLL | WS_HSCROLL)));
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    // Builds the combo in a fixed order: face height, list, row height, edit, and last the placing
    // of the children. A lookup that finds the state gone returns -1, which makes the creation
    // fail.
    case WM_CREATE: {
        auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lparam);
        DWORD style = style_of(hwnd);
        st->face_height = line_height(hwnd) + 8;
        if (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) {
            // An owner-drawn combo is measured twice: here item -1 stands for the field, and
            // further down item 0 for the list rows. With a line height of 16 the face is 24 and
            // 18 is proposed; an answer of 20 makes the face 26.
            MEASUREITEMSTRUCT mi{ODT_COMBOBOX, static_cast<UINT>(GetDlgCtrlID(hwnd)), static_cast<UINT>(-1), 0,
                                 static_cast<UINT>(st->face_height - 6), 0};
            SendMessageA(GetParent(hwnd), WM_MEASUREITEM, mi.CtlID, reinterpret_cast<LPARAM>(&mi));
            if ((st = store().get(hwnd)) == nullptr)
                return -1;
            st->face_height = static_cast<int>(mi.itemHeight) + 6;
        }
        // The height given at creation includes the opened list: 120 with a face of 24 leaves 96
        // for the list.
        st->drop_height = std::max(0, cs->cy - st->face_height);
        DWORD lstyle = WS_VSCROLL | WS_BORDER | LBS_NOTIFY;
        if (style & CBS_SORT) lstyle |= LBS_SORT;
        if (style & CBS_OWNERDRAWFIXED) lstyle |= LBS_OWNERDRAWFIXED;
        if (style & CBS_OWNERDRAWVARIABLE) lstyle |= LBS_OWNERDRAWVARIABLE;
        // The list keeps strings unless the combo is owner-drawn without CBS_HASSTRINGS; in that
        // case an item is just the value passed in.
        if ((style & CBS_HASSTRINGS) || !(style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE))) lstyle |= LBS_HASSTRINGS;
        HWND list;
        // A popup is not clipped by the dialog as a child would be, and the combo is its owner.
        // WS_EX_TOOLWINDOW keeps it off the taskbar.
        if (kind(hwnd) == CBS_SIMPLE)
            list = CreateWindowExA(0, "LISTBOX", "", lstyle | WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, hwnd,
                                   reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kListId)), nullptr, nullptr);
        else
            list = CreateWindowExA(WS_EX_TOOLWINDOW, "LISTBOX", "", lstyle | WS_POPUP, 0, 0, 0, 0, hwnd, nullptr, nullptr,
                                   nullptr);
        if (!(st = store().get(hwnd)))
            return -1;
        st->list = list;
        listbox_attach_combo(list, hwnd);
        if (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) {
            MEASUREITEMSTRUCT mi{ODT_COMBOBOX, static_cast<UINT>(GetDlgCtrlID(hwnd)), 0, 0,
                                 static_cast<UINT>(line_height(hwnd) + 2), 0};
            SendMessageA(GetParent(hwnd), WM_MEASUREITEM, mi.CtlID, reinterpret_cast<LPARAM>(&mi));
            if (!(st = store().get(hwnd)))
                return -1;
            SendMessageA(list, LB_SETITEMHEIGHT, 0, static_cast<LPARAM>(mi.itemHeight));
        }
        // A drop-down list gets no edit, and st->edit stays null. Much of the code below tests
        // that pointer to tell whether there is a text field.
        if (kind(hwnd) != CBS_DROPDOWNLIST) {
            DWORD estyle = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL;
            if (style & CBS_UPPERCASE) estyle |= ES_UPPERCASE;
            HWND edit = CreateWindowExA(0, "EDIT", "", estyle, 0, 0, 0, 0, hwnd,
                                        reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kEditId)), nullptr, nullptr);
            if (!(st = store().get(hwnd)))
                return -1;
            st->edit = edit;
        }
        fit_face(hwnd);
        return 0;
    }
    case WM_NCDESTROY:
        // A simple combo's list is a child window and goes away with it; the popup is destroyed
        // here. The state is erased afterwards because its handle is still needed.
        if (st->list && !(GetWindowLongA(st->list, GWL_STYLE) & WS_CHILD))
            DestroyWindow(st->list);
        store().erase(hwnd);
        return 0;
    case WM_SIZE:
        layout(hwnd, *st);
        return 0;
    case WM_SETFONT:
        st->font = reinterpret_cast<HFONT>(wparam);
        if (st->edit)
            SendMessageA(st->edit, WM_SETFONT, wparam, lparam);
        if (st->list)
            SendMessageA(st->list, WM_SETFONT, wparam, lparam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(st->font);
    case WM_GETDLGCODE:
        // While the list is open the combo asks for all keys, so that Enter and Escape reach
        // keydown() instead of the dialog's default and cancel buttons.
        return DLGC_WANTCHARS | DLGC_WANTARROWS | (st->dropped ? DLGC_WANTALLKEYS : 0);
    case WM_ENABLE:
        if (st->edit)
            EnableWindow(st->edit, static_cast<BOOL>(wparam));
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_SETFOCUS:
        // Hands the focus on to the edit, whose EN_SETFOCUS then leads to focus_changed(). Without
        // an edit the box keeps the focus and reports it itself.
        if (st->edit) {
            SetFocus(st->edit);
            return 0;
        }
        focus_changed(hwnd, *st, true);
        return 0;
    case WM_KILLFOCUS:
        // With an edit this message only means that the box passed the focus on; the real loss
        // arrives as EN_KILLFOCUS.
        if (!st->edit)
            focus_changed(hwnd, *st, false);
        return 0;
    case WM_LBUTTONDOWN: {
        if (kind(hwnd) == CBS_SIMPLE)
            return 0;
        if (st->edit && GetFocus() != st->edit)
            SetFocus(st->edit);
        else if (!st->edit && GetFocus() != hwnd)
            SetFocus(hwnd);
        // Setting the focus notifies the parent, which may destroy the combo in its handler.
        if (!(st = store().get(hwnd)))
            return 0;
        if (st->dropped)
            close_up(hwnd, *st, true);
        else
            drop(hwnd, *st);
        return 0;
    }
    case WM_KEYDOWN:
        keydown(hwnd, *st, static_cast<int>(wparam));
        return 0;
    case WM_MOUSEWHEEL:
        // The open list scrolls; a closed box keeps its choice.
        if (st->dropped || kind(hwnd) == CBS_SIMPLE)
            return SendMessageA(st->list, WM_MOUSEWHEEL, wparam, lparam);
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    case WM_CHAR:
        // Typing a letter in a drop-down list goes to the next item that begins with it. The
        // search starts after the current item and wraps, so with Ash, Birch and Beech repeated B
        // gives 1, 2, 1. Control characters are left out.
        if (kind(hwnd) == CBS_DROPDOWNLIST && static_cast<unsigned char>(wparam) >= 0x20) {
            int before = static_cast<int>(SendMessageA(st->list, LB_GETCURSEL, 0, 0));
            int i = static_cast<int>(SendMessageA(st->list, LB_FINDSTRING, static_cast<WPARAM>(before),
                                                  reinterpret_cast<LPARAM>(std::string(1, static_cast<char>(wparam)).c_str())));
            // If the only match is the current item, the search comes back to it and nothing is
            // reported.
            if (i >= 0 && i != before) {
                SendMessageA(st->list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
                selection_changed(hwnd, *st);
                if (!st->dropped && IsWindow(hwnd))
                    notify(hwnd, CBN_SELENDOK);
            }
        }
        return 0;
    case WM_COMMAND: {
        auto from = reinterpret_cast<HWND>(lparam);
        WORD code = HIWORD(wparam);
        // The test of from matters: lparam is null for menu commands, and in a drop-down list
        // st->edit is null too, so the two would compare equal.
        if (from && from == st->edit) {
            switch (code) {
            case EN_SETFOCUS: focus_changed(hwnd, *st, true); break;
            case EN_KILLFOCUS: focus_changed(hwnd, *st, false); break;
            case EN_UPDATE:
                if (!st->setting_text)
                    notify(hwnd, CBN_EDITUPDATE);
                break;
            case EN_CHANGE:
                if (!st->setting_text) {
                    // Typing picks the matching item only while the list shows.
                    char buf[1024];
                    GetWindowTextA(st->edit, buf, sizeof buf);
                    // The search starts at the top of the list. With the list closed, the edit
                    // empty or no match, i is -1 and the list selection is cleared, since the text
                    // no longer stands for a chosen item.
                    int i = st->dropped && buf[0] ? static_cast<int>(SendMessageA(st->list, LB_FINDSTRING, static_cast<WPARAM>(-1),
                                                                                   reinterpret_cast<LPARAM>(buf)))
                                                  : -1;
                    SendMessageA(st->list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
                    notify(hwnd, CBN_EDITCHANGE);
                }
                break;
            default: break;
            }
            return 0;
        }
        if (from && from == st->list) {
            switch (code) {
            case LBN_SELCHANGE:
                selection_changed(hwnd, *st);
                // A simple combo has no list to close, so each selection in it counts as final at
                // once.
                if (kind(hwnd) == CBS_SIMPLE && IsWindow(hwnd))
                    notify(hwnd, CBN_SELENDOK);
                break;
            case LBN_COMBO_CHOSEN:
                if (st->dropped)
                    close_up(hwnd, *st, true);
                break;
            case LBN_DBLCLK:
                if (kind(hwnd) == CBS_SIMPLE)
                    notify(hwnd, CBN_DBLCLK);
                break;
            default: break;
            }
        }
        return 0;
    }
    case WM_SETTEXT:
        if (st->edit) {
            // Changes the text only: the list selection stays, and setting_text keeps the parent
            // from getting CBN_EDITCHANGE.
            set_edit_text(*st, lparam ? reinterpret_cast<LPCSTR>(lparam) : "", false);
            return TRUE;
        }
        return CB_ERR;
    case WM_GETTEXT:
        if (st->edit)
            return SendMessageA(st->edit, msg, wparam, lparam);
        if (lparam && wparam) {
            int cur = static_cast<int>(SendMessageA(st->list, LB_GETCURSEL, 0, 0));
            std::string t = cur >= 0 ? item_text(*st, cur) : std::string();
            // wparam counts the terminating zero: for "Birch" and a buffer of 5, four characters
            // and the zero are written and 4 is returned.
            std::size_t n = std::min<std::size_t>(t.size(), wparam - 1);
            std::memcpy(reinterpret_cast<char*>(lparam), t.data(), n);
            reinterpret_cast<char*>(lparam)[n] = '\0';
            return static_cast<LRESULT>(n);
        }
        return 0;
    case WM_GETTEXTLENGTH: {
        if (st->edit)
            return SendMessageA(st->edit, msg, wparam, lparam);
        int cur = static_cast<int>(SendMessageA(st->list, LB_GETCURSEL, 0, 0));
        return cur >= 0 ? static_cast<LRESULT>(item_text(*st, cur).size()) : 0;
    }
    case WM_MEASUREITEM:
    case WM_DRAWITEM:
        return 0;
    // The item messages go straight to the list. Its results can be returned unchanged because
    // LB_ERR and CB_ERR have the same value, as do LB_ERRSPACE and CB_ERRSPACE.
    case CB_ADDSTRING: return SendMessageA(st->list, LB_ADDSTRING, wparam, lparam);
    case CB_INSERTSTRING: return SendMessageA(st->list, LB_INSERTSTRING, wparam, lparam);
    case CB_DELETESTRING: return SendMessageA(st->list, LB_DELETESTRING, wparam, lparam);
    case CB_GETCOUNT: return SendMessageA(st->list, LB_GETCOUNT, 0, 0);
    case CB_GETCURSEL: return SendMessageA(st->list, LB_GETCURSEL, 0, 0);
    case CB_GETLBTEXT: return SendMessageA(st->list, LB_GETTEXT, wparam, lparam);
    case CB_GETLBTEXTLEN: return SendMessageA(st->list, LB_GETTEXTLEN, wparam, lparam);
    case CB_FINDSTRING: return SendMessageA(st->list, LB_FINDSTRING, wparam, lparam);
    case CB_FINDSTRINGEXACT: return SendMessageA(st->list, LB_FINDSTRINGEXACT, wparam, lparam);
    case CB_GETITEMDATA: return SendMessageA(st->list, LB_GETITEMDATA, wparam, lparam);
    case CB_SETITEMDATA: return SendMessageA(st->list, LB_SETITEMDATA, wparam, lparam);
    case CB_GETTOPINDEX: return SendMessageA(st->list, LB_GETTOPINDEX, 0, 0);
    case CB_SETTOPINDEX: return SendMessageA(st->list, LB_SETTOPINDEX, wparam, 0);
    case CB_RESETCONTENT:
        SendMessageA(st->list, LB_RESETCONTENT, 0, 0);
        set_edit_text(*st, {}, false);
        InvalidateRect(hwnd, nullptr, TRUE);
        return CB_OKAY;
    case CB_SETCURSEL: {
        LRESULT r = SendMessageA(st->list, LB_SETCURSEL, wparam, 0);
        // Reads the selection back from the list instead of trusting wparam, so an index of -1
        // empties the edit. A choice made by the program sends no CBN_SELCHANGE.
        sync_edit(hwnd, *st);
        return r;
    }
    case CB_SELECTSTRING: {
        LRESULT r = SendMessageA(st->list, LB_SELECTSTRING, wparam, lparam);
        // Without a match the edit keeps its text.
        if (r >= 0)
            sync_edit(hwnd, *st);
        return r;
    }
    case CB_LIMITTEXT:
        if (st->edit)
            SendMessageA(st->edit, EM_LIMITTEXT, wparam, 0);
        return st->edit ? TRUE : CB_ERR;
    case CB_SETEDITSEL: {
        if (!st->edit)
            return CB_ERR;
        // The two halves are signed 16-bit positions: 0xFFFF becomes -1, so an lparam of
        // 0xFFFF0000 gives 0 and -1, which selects everything.
        auto a = static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lparam)));
        auto b = static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(lparam)));
        SendMessageA(st->edit, EM_SETSEL, static_cast<WPARAM>(static_cast<std::intptr_t>(a)), b);
        return TRUE;
    }
    case CB_GETEDITSEL:
        return st->edit ? SendMessageA(st->edit, EM_GETSEL, wparam, lparam) : CB_ERR;
    case CB_SHOWDROPDOWN:
        if (wparam)
            drop(hwnd, *st);
        else if (st->dropped)
            close_up(hwnd, *st, false);
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return st->dropped ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT: {
        if (!lparam)
            return CB_ERR;
        RECT r;
        GetWindowRect(hwnd, &r);
        // The window itself is only as high as its face, so the list's greatest height is added:
        // 24 + 96 gives 120, in screen coordinates.
        r.bottom = r.top + st->face_height + st->drop_height;
        *reinterpret_cast<RECT*>(lparam) = r;
        return CB_OKAY;
    }
    case CB_SETITEMHEIGHT:
        // Index -1 means the field, other values the list rows. The cast to int accepts -1 whether
        // the caller widened it to 64 bits with or without its sign.
        if (static_cast<int>(static_cast<std::intptr_t>(wparam)) == -1) {
            st->face_height = static_cast<int>(lparam) + 6;
            fit_face(hwnd);
            return CB_OKAY;
        }
        return SendMessageA(st->list, LB_SETITEMHEIGHT, wparam, lparam);
    case CB_GETITEMHEIGHT:
        if (static_cast<int>(static_cast<std::intptr_t>(wparam)) == -1)
            return st->face_height - 6;
        return SendMessageA(st->list, LB_GETITEMHEIGHT, wparam, 0);
    default:
        // No font slot is passed, because WM_SETFONT and WM_GETFONT are handled above.
        if (auto r = standard_message(hwnd, msg, wparam, lparam, nullptr, [&](HDC dc) { paint(hwnd, dc, *st); }))
            return *r;
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    }
}

}  // namespace

// Finds the combo that a child edit or list belongs to. WS_CHILD is tested because GetParent
// returns the owner for a popup, so the list of a drop-down combo gives null here.
HWND combo_of(HWND child)
{
    HWND parent = GetParent(child);
    if (parent && (GetWindowLongA(child, GWL_STYLE) & WS_CHILD) && class_of(parent) == ComboBox)
        return parent;
    return nullptr;
}

// Closes the open list as cancelled, unless target belongs to that combo: the box, its list or a
// child of either. A null target closes it too.
void close_dropped_combo_unless(HWND target)
{
    HWND combo = dropped_combo();
    ComboState* st = combo && IsWindow(combo) ? store().get(combo) : nullptr;
    // The remembered combo is gone or already closed, so the stale handle is dropped.
    if (!st || !st->dropped) {
        dropped_combo() = nullptr;
        return;
    }
    if (target == combo || target == st->list || (target && IsChild(combo, target)) || (target && IsChild(st->list, target)))
        return;
    close_up(combo, *st, false);
}

// A window without combo state counts as not dropped.
bool combo_dropped(HWND combo)
{
    ComboState* st = store().get(combo);
    return st && st->dropped;
}

HWND combo_list(HWND combo)
{
    ComboState* st = store().get(combo);
    return st ? st->list : nullptr;
}

void register_combo_class() { register_system_class("COMBOBOX", CALLBACK_combo, CS_DBLCLKS, COLOR_BTNFACE); }

}  // namespace controls
