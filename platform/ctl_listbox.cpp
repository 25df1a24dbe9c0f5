// The "LISTBOX" class: single, multiple and extended selection, sorted
// lists, tab stops, owner-drawn items (fixed and variable height). A list
// owned by a combo box reports to the combo.
#include <algorithm>
#include <cstring>

#include "platform/ctl_internal.h"

namespace controls {

namespace {

// Keeps the items, selection, scroll position and focus state of list boxes and answers the LB_
// messages and the input sent to them. CALLBACK_listbox finds the window's ListState in the store,
// made at WM_NCCREATE and freed at WM_NCDESTROY, and passes it to the helpers. Clicks and keys
// that pick an item end in user_select, which changes the selection and then calls notify;
// selection messages from a program change the same state silently. Scrolling goes through
// set_top, which keeps the scroll bar in step, and paint walks the rows from top. With a combo
// attached, notifications go to the combo and owner-draw requests to the combo's parent.
struct Item {
    std::string text;
    // The program's own value; in an owner-drawn list without strings it is the whole item, since
    // text stays empty there.
    ULONG_PTR data = 0;
    // Read in multi-selection lists; a single-selection list goes by ListState::cur instead.
    bool selected = false;
    // Own height in pixels, or 0 to use the list-wide item_height (see height_of).
    int height = 0;
};

// State of one list window; the window style is not copied here but read afresh whenever it is
// needed.
struct ListState {
    std::vector<Item> items;
    // -1 when nothing is selected.
    int cur = -1;     // single selection
    // Stays 0 in an empty list, so the count has to be checked before it is used as an index.
    int caret = 0;    // focus item
    // Fixed end of a Shift range: plain and Ctrl picks move it, Shift picks leave it where it is.
    int anchor = 0;   // extended selection
    // Index of the first row shown; set_top holds it between 0 and max_top.
    int top = 0;
    // Height in pixels of rows that have none of their own.
    int item_height = 0;
    // Tab stops measured from the left edge of the text, already converted from dialog units.
    std::vector<int> tabs;  // pixels
    bool focused = false;
    // True from a button press in the list until its release; a release without that press is
    // ignored.
    bool tracking = false;
    // The owning combo box, or null for a list that stands alone.
    HWND combo = nullptr;
    // Kept to answer WM_GETFONT.
    HFONT font = nullptr;
};

// The store holds each state through a unique_ptr, so a ListState pointer stays good while other
// lists come and go, and dies with the erase at WM_NCDESTROY.
Store<ListState>& store()
{
    static Store<ListState> s;
    return s;
}

DWORD style_of(HWND h) { return static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)); }
bool multi(HWND h) { return (style_of(h) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
bool owner_draw(HWND h) { return (style_of(h) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
// An owner-drawn list without LBS_HASSTRINGS stores bare data values: sorting, typing to select
// and text copies must then not rely on Item::text.
bool has_strings(HWND h) { return !owner_draw(h) || (style_of(h) & LBS_HASSTRINGS); }

// Where owner-draw requests go, and as what.
HWND draw_target(HWND hwnd, const ListState& st) { return GetParent(st.combo ? st.combo : hwnd); }
UINT ctl_type(const ListState& st) { return st.combo ? ODT_COMBOBOX : ODT_LISTBOX; }
// For a combo's list the owner-draw messages carry the combo's id, because the combo's parent does
// not know the inner list.
UINT ctl_id(HWND hwnd, const ListState& st) { return static_cast<UINT>(GetDlgCtrlID(st.combo ? st.combo : hwnd)); }

// Sends synchronously, so the receiver has run when this returns. A combo gets each code whatever
// the style, with id 0 in the low word, while another parent hears it only if the list has
// LBS_NOTIFY.
void notify(HWND hwnd, ListState& st, WORD code)
{
    if (st.combo) {
        SendMessageA(st.combo, WM_COMMAND, MAKEWPARAM(0, code), reinterpret_cast<LPARAM>(hwnd));
        return;
    }
    if (style_of(hwnd) & LBS_NOTIFY)
        notify_parent(hwnd, code);
}

// Needs a valid index; a measured height of 0 falls back to the list-wide height.
int height_of(const ListState& st, int i)
{
    int h = st.items[static_cast<std::size_t>(i)].height;
    return h > 0 ? h : st.item_height;
}

// Counts the rows from top that fit whole, so a row cut off at the bottom does not count. With
// 15-pixel rows in a 50-pixel client area the sums run 15, 30, 45, 60 and the result is 3. Near
// the end of the list it counts just the items left.
int visible_rows(HWND hwnd, const ListState& st)
{
    RECT r;
    GetClientRect(hwnd, &r);
    int y = 0, n = 0;
    for (int i = st.top; i < static_cast<int>(st.items.size()); ++i) {
        y += height_of(st, i);
        if (y > r.bottom)
            break;
        ++n;
    }
    // With no whole row, as in an empty list, the count is estimated from item_height. The result
    // is at least 1 so that paging still moves, and the inner max keeps a zero height from
    // dividing.
    return std::max(1, n == 0 ? static_cast<int>(r.bottom / std::max(1, st.item_height)) : n);
}

// The range is inclusive, hence count - 1. Ten items with three visible give range 0..9 and page
// 3, so the bar ends at 7, the same row max_top finds. SIF_DISABLENOSCROLL greys the bar when
// everything fits.
void update_scrollbar(HWND hwnd, ListState& st)
{
    if (!(style_of(hwnd) & WS_VSCROLL))
        return;
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0,
                  std::max(0, static_cast<int>(st.items.size()) - 1), static_cast<UINT>(visible_rows(hwnd, st)), st.top, 0};
    SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
}

// The largest top index: the one from which the last items fill the client
// area (a list scrolled further would show empty room below its end).
int max_top(HWND hwnd, const ListState& st)
{
    RECT r;
    GetClientRect(hwnd, &r);
    int top = static_cast<int>(st.items.size());
    // Walks back from the end; the body runs before --top, so it adds the height of the item just
    // tested. Ten 15-pixel rows in 50 pixels stop at top 7.
    for (int y = 0; top > 0 && y + height_of(st, top - 1) <= r.bottom; --top)
        y += height_of(st, top - 1);
    // When even the last item is taller than the client area, top is still count; the cap lets
    // that item be the first row. An empty list gives 0.
    return std::min(top, std::max(0, static_cast<int>(st.items.size()) - 1));
}

// Callers may pass a row outside the list, such as a negative one from the wheel or count for
// SB_BOTTOM; the clamp brings it into range.
void set_top(HWND hwnd, ListState& st, int top)
{
    st.top = std::clamp(top, 0, max_top(hwnd, st));
    update_scrollbar(hwnd, st);
    InvalidateRect(hwnd, nullptr, TRUE);
}

// Scrolls no further than needed. With three equal rows visible and top 0, item 5 gives top 5 - 3
// + 1 = 3, which shows 3, 4 and 5. An index outside the list is ignored.
void ensure_visible(HWND hwnd, ListState& st, int i)
{
    if (i < 0 || i >= static_cast<int>(st.items.size()))
        return;
    if (i < st.top)
        set_top(hwnd, st, i);
    else if (i >= st.top + visible_rows(hwnd, st))
        set_top(hwnd, st, i - visible_rows(hwnd, st) + 1);
}

// Client rectangle of a valid item, also when it is scrolled out of view: heights are added below
// top and subtracted above it. With top 4 and 15-pixel rows, item 2 spans -30 to -15.
RECT item_rect(HWND hwnd, const ListState& st, int i)
{
    RECT c;
    GetClientRect(hwnd, &c);
    int y = 0;
    if (i >= st.top)
        for (int k = st.top; k < i; ++k)
            y += height_of(st, k);
    else
        for (int k = i; k < st.top; ++k)
            y -= height_of(st, k);
    return RECT{0, y, c.right, y + height_of(st, i)};
}

// Rows are half-open, so a shared edge belongs to the lower one: with top 2 and 15-pixel rows, y
// 20 is item 3. The x coordinate is not tested, and a point above the client area or below the
// last item gives -1.
int item_at(HWND hwnd, const ListState& st, POINT p)
{
    int y = 0;
    RECT c;
    GetClientRect(hwnd, &c);
    for (int i = st.top; i < static_cast<int>(st.items.size()); ++i) {
        int h = height_of(st, i);
        if (p.y >= y && p.y < y + h)
            return i;
        y += h;
        if (y > c.bottom)
            break;
    }
    return -1;
}

// Asks the owner for a height by WM_MEASUREITEM: of one item when index is 0 or more, of the whole
// list when it is -1. The structure starts with the current item_height, so an owner that leaves
// it alone changes nothing.
void measure(HWND hwnd, ListState& st, int index)
{
    MEASUREITEMSTRUCT mi{ctl_type(st), ctl_id(hwnd, st), static_cast<UINT>(index), 0,
                         static_cast<UINT>(st.item_height), index >= 0 ? st.items[static_cast<std::size_t>(index)].data : 0};
    RECT c;
    GetClientRect(hwnd, &c);
    mi.itemWidth = static_cast<UINT>(c.right);
    SendMessageA(draw_target(hwnd, st), WM_MEASUREITEM, mi.CtlID, reinterpret_cast<LPARAM>(&mi));
    if (index >= 0)
        st.items[static_cast<std::size_t>(index)].height = static_cast<int>(mi.itemHeight);
    else if (mi.itemHeight > 0)
        st.item_height = static_cast<int>(mi.itemHeight);
}

// Adds an item and answers its index, or LB_ERR for an index past the end. For a sorted list of
// strings the given index is ignored.
int insert(HWND hwnd, ListState& st, int index, LPARAM lparam, bool sorted)
{
    Item item;
    if (has_strings(hwnd))
        item.text = lparam ? reinterpret_cast<LPCSTR>(lparam) : "";
    else
        item.data = static_cast<ULONG_PTR>(lparam);
    int count = static_cast<int>(st.items.size());
    if (sorted && has_strings(hwnd)) {
        // The search needs the items to be in compare_items order already; an equal text goes
        // after the ones present.
        index = static_cast<int>(std::upper_bound(st.items.begin(), st.items.end(), item,
                                                  [](const Item& a, const Item& b) { return compare_items(a.text, b.text) < 0; }) -
                                 st.items.begin());
    } else if (index < 0 || index > count) {
        // With three items, -1 appends at 3, an index of 3 passes this branch and also appends,
        // and 4 is refused.
        if (index > count)
            return LB_ERR;
        index = count;
    }
    st.items.insert(st.items.begin() + index, std::move(item));
    // Keeps the selection on the same item when rows are inserted before it; a cur of -1 is below
    // any index and stays.
    if (st.cur >= index)
        ++st.cur;
    // The size test leaves out the first item of an empty list, where the caret must remain 0
    // instead of moving past the end.
    if (st.caret >= index && st.items.size() > 1)
        ++st.caret;
    // Must follow the insertion, since measure reads the item's data and writes its height, and
    // precede the scroll bar update, which counts rows by height.
    if (style_of(hwnd) & LBS_OWNERDRAWVARIABLE)
        measure(hwnd, st, index);
    update_scrollbar(hwnd, st);
    InvalidateRect(hwnd, nullptr, TRUE);
    return index;
}

// Takes a valid index, or -1 to clear the selection and leave the caret. It sends no notification,
// so LB_SETCURSEL and LB_SELECTSTRING stay silent; user_select adds LBN_SELCHANGE.
void select_single(HWND hwnd, ListState& st, int i)
{
    st.cur = i;
    if (i >= 0) {
        st.caret = i;
        ensure_visible(hwnd, st, i);
    }
    InvalidateRect(hwnd, nullptr, TRUE);
}

// Searches from the item after start, wraps round and tests start itself last: with five items and
// start 3 the order is 4, 0, 1, 2, 3. A start outside the list begins at item 0.
int find(const ListState& st, int start, const std::string& s, bool exact)
{
    int n = static_cast<int>(st.items.size());
    if (n == 0)
        return LB_ERR;
    int from = start < 0 || start >= n ? 0 : start + 1;
    for (int k = 0; k < n; ++k) {
        int i = (from + k) % n;
        const std::string& t = st.items[static_cast<std::size_t>(i)].text;
        if (exact ? equal_ci(t, s) : prefix_ci(s, t))
            return i;
    }
    return LB_ERR;
}

void draw_tabbed(HDC dc, HWND hwnd, const ListState& st, const std::string& text, RECT r)
{
    // Two pixels of inset on the left and one above; the row heights taken from line_height
    // include 2 extra pixels for this.
    int x = r.left + 2;
    std::size_t start = 0;
    std::size_t tab_index = 0;
    bool use_tabs = (style_of(hwnd) & LBS_USETABSTOPS) != 0;
    // Each pass draws the text up to the next tab and moves x to the column after it; without
    // LBS_USETABSTOPS the whole text goes out in one pass.
    for (;;) {
        std::size_t tab = use_tabs ? text.find('\t', start) : std::string::npos;
        std::string part = text.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
        TextOutA(dc, x, r.top + 1, part.c_str(), static_cast<int>(part.size()));
        if (tab == std::string::npos)
            break;
        int end = x + text_width(hwnd, part);
        int next = 0;
        if (tab_index < st.tabs.size()) {
            next = r.left + 2 + st.tabs[tab_index];
        } else {
            // Past the listed stops the columns repeat at a fixed step, which is the single stop
            // if there is just one. With a step of 40, text ending 50 pixels in continues at (50 /
            // 40 + 1) * 40 = 80.
            int step = st.tabs.size() == 1 ? st.tabs[0] : dialog::dlu_x(32);
            next = r.left + 2 + ((end - r.left - 2) / std::max(1, step) + 1) * step;
        }
        ++tab_index;
        // Text that already ran past its stop is followed directly, never drawn over.
        x = std::max(next, end);
        start = tab + 1;
    }
}

void paint(HWND hwnd, HDC dc, ListState& st)
{
    RECT c;
    GetClientRect(hwnd, &c);
    // Fills the whole client area here because WM_ERASEBKGND erases nothing for this control.
    fill_sys(dc, c, COLOR_WINDOW);
    HGDIOBJ old = SelectObject(dc, control_font(hwnd));
    SetBkMode(dc, TRANSPARENT);
    bool enabled = IsWindowEnabled(hwnd) != FALSE;
    for (int i = st.top; i < static_cast<int>(st.items.size()); ++i) {
        RECT r = item_rect(hwnd, st, i);
        // Tests the row's top edge, so a row cut off by the bottom edge is still drawn.
        if (r.top >= c.bottom)
            break;
        const Item& it = st.items[static_cast<std::size_t>(i)];
        bool sel = multi(hwnd) ? it.selected : i == st.cur;
        bool focus = st.focused && i == st.caret;
        // The owner draws the row completely, including selection and focus, so the default
        // drawing is skipped.
        if (owner_draw(hwnd)) {
            DRAWITEMSTRUCT di{ctl_type(st), ctl_id(hwnd, st), static_cast<UINT>(i), ODA_DRAWENTIRE,
                              (sel ? ODS_SELECTED : 0u) | (focus ? ODS_FOCUS : 0u) | (enabled ? 0u : ODS_DISABLED),
                              st.combo ? st.combo : hwnd, dc, r, it.data};
            SendMessageA(draw_target(hwnd, st), WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
            continue;
        }
        if (sel)
            fill_sys(dc, r, COLOR_HIGHLIGHT);
        // Disabled wins over selected: a selected row in a disabled list has grey text on the
        // highlight.
        SetTextColor(dc, GetSysColor(!enabled ? COLOR_GRAYTEXT : sel ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        draw_tabbed(dc, hwnd, st, it.text, r);
        if (focus)
            DrawFocusRect(dc, &r);
    }
    SelectObject(dc, old);
}

// Applies a user's pick. An index outside the list, such as the -1 of a click below the last item,
// leaves the selection as it was.
void user_select(HWND hwnd, ListState& st, int i, bool ctrl, bool shift)
{
    if (i < 0 || i >= static_cast<int>(st.items.size()))
        return;
    DWORD style = style_of(hwnd);
    if (style & LBS_NOSEL)
        return;
    if (!multi(hwnd)) {
        // A single-selection list reports real changes only, while the multi-selection paths below
        // notify on each pick.
        bool change = st.cur != i;
        select_single(hwnd, st, i);
        if (change)
            notify(hwnd, st, LBN_SELCHANGE);
        return;
    }
    // LBS_MULTIPLESEL toggles whatever keys are held; an extended list toggles with Ctrl alone.
    if ((style & LBS_MULTIPLESEL) || ((style & LBS_EXTENDEDSEL) && ctrl && !shift)) {
        st.items[static_cast<std::size_t>(i)].selected = !st.items[static_cast<std::size_t>(i)].selected;
        st.anchor = i;
    } else if (shift) {
        // Shift replaces the selection by the range from the anchor, Ctrl+Shift adds the range to
        // it. With anchor 2, Shift on 5 selects 2..5, and Shift on 1 after that selects 1..2.
        if (!ctrl)
            for (Item& it : st.items)
                it.selected = false;
        for (int k = std::min(st.anchor, i); k <= std::max(st.anchor, i); ++k)
            st.items[static_cast<std::size_t>(k)].selected = true;
    } else {
        for (Item& it : st.items)
            it.selected = false;
        st.items[static_cast<std::size_t>(i)].selected = true;
        st.anchor = i;
    }
    st.caret = i;
    ensure_visible(hwnd, st, i);
    InvalidateRect(hwnd, nullptr, TRUE);
    // Sent last, so the receiver finds caret, selection and scroll position settled.
    notify(hwnd, st, LBN_SELCHANGE);
}

void keydown(HWND hwnd, ListState& st, int vk)
{
    int count = static_cast<int>(st.items.size());
    // The parent may answer the key first: -2 means it did the work, an index of 0 or more is the
    // item to select, and -1 goes on to the default handling. A list of a combo does not ask.
    if ((style_of(hwnd) & LBS_WANTKEYBOARDINPUT) && !st.combo) {
        LRESULT r = SendMessageA(GetParent(hwnd), WM_VKEYTOITEM, MAKEWPARAM(static_cast<WORD>(vk), static_cast<WORD>(st.caret)),
                                 reinterpret_cast<LPARAM>(hwnd));
        // The parent's handler may have destroyed the list, so the window is checked before the
        // state is touched again.
        if (!IsWindow(hwnd) || r == -2)
            return;
        if (r >= 0) {
            user_select(hwnd, st, static_cast<int>(r), false, false);
            return;
        }
    }
    if (count == 0)
        return;
    // A multi-selection list moves from the caret, a single-selection list from its selection, or
    // from -1 when it has none.
    int from = multi(hwnd) ? st.caret : (st.cur < 0 ? -1 : st.cur);
    int to = from;
    int page = visible_rows(hwnd, st);
    switch (vk) {
    case VK_UP: case VK_LEFT: to = std::max(0, from - 1); break;
    case VK_DOWN: case VK_RIGHT: to = std::min(count - 1, from + 1); break;
    case VK_HOME: to = 0; break;
    case VK_END: to = count - 1; break;
    case VK_PRIOR: to = std::max(0, from - page + 1); break;
    // A page moves one row less than is visible, which leaves one row of overlap: with page 3 the
    // steps from 0 are 2, then 4.
    case VK_NEXT: to = std::min(count - 1, std::max(0, from) + page - 1); break;
    case VK_SPACE:
        // Passing ctrl as true takes the toggling branch of user_select, in extended lists too.
        if (multi(hwnd))
            user_select(hwnd, st, st.caret, true, false);
        return;
    default: return;
    }
    if (from < 0 && (vk == VK_UP || vk == VK_DOWN))
        to = 0;
    // Here arrows move just the caret and send no notification; Space does the selecting.
    if (multi(hwnd) && (style_of(hwnd) & LBS_MULTIPLESEL)) {
        st.caret = to;
        ensure_visible(hwnd, st, to);
        InvalidateRect(hwnd, nullptr, TRUE);
        return;
    }
    user_select(hwnd, st, to, false, GetKeyState(VK_SHIFT) < 0);
}

LRESULT CALLBACK_listbox(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    ListState* st = store().get(hwnd);
    // Messages that come before WM_NCCREATE or after WM_NCDESTROY have no state and get default
    // handling.
    if (!st && msg != WM_NCCREATE)
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    int count = st ? static_cast<int>(st->items.size()) : 0;
    // The detour through intptr_t turns a WPARAM holding -1 back into -1.
    auto index = static_cast<int>(static_cast<std::intptr_t>(wparam));
    auto valid = [&](int i) { return i >= 0 && i < count; };
    switch (msg) {
    case WM_NCCREATE: {
        ListState& s = store().make(hwnd);
        // Provisional row height for messages that arrive before WM_CREATE measures the font.
        s.item_height = 13 + 2;
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    }
    case WM_CREATE:
        st->item_height = line_height(hwnd) + 2;
        // With no combo attached yet, measure would send the request to the combo box itself as
        // ODT_LISTBOX, so a list directly under a combo is left out.
        if ((style_of(hwnd) & LBS_OWNERDRAWFIXED) && (style_of(hwnd) & WS_CHILD) && class_of(GetParent(hwnd)) != ComboBox)
            measure(hwnd, *st, -1);
        return 0;
    case WM_NCDESTROY:
        store().erase(hwnd);
        return 0;
    case WM_SETFONT:
        // Stored before line_height, which measures in the control's font. Owner-drawn lists keep
        // the height their owner gave.
        st->font = reinterpret_cast<HFONT>(wparam);
        if (!owner_draw(hwnd))
            st->item_height = line_height(hwnd) + 2;
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(st->font);
    case WM_GETDLGCODE:
        // Makes the dialog manager leave arrow keys and characters to the list instead of using
        // them for navigation.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SIZE:
        update_scrollbar(hwnd, *st);
        return 0;
    case WM_SETFOCUS:
        st->focused = true;
        InvalidateRect(hwnd, nullptr, TRUE);
        notify(hwnd, *st, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        st->focused = false;
        InvalidateRect(hwnd, nullptr, TRUE);
        notify(hwnd, *st, LBN_KILLFOCUS);
        return 0;
    case WM_MOUSEACTIVATE:
        // Clicking a dropped list must not take activation from the window that holds the combo.
        return st->combo ? MA_NOACTIVATE : DefWindowProcA(hwnd, msg, wparam, lparam);
    case WM_LBUTTONDOWN: {
        if (!st->combo && GetFocus() != hwnd)
            SetFocus(hwnd);
        // SetFocus runs other handlers, which may destroy this window, so the state is looked up
        // again.
        if (!(st = store().get(hwnd)))
            return 0;
        // The SHORT casts keep the sign, since captured mouse positions can lie left of or above
        // the client area.
        POINT p{static_cast<SHORT>(LOWORD(lparam)), static_cast<SHORT>(HIWORD(lparam))};
        int i = item_at(hwnd, *st, p);
        user_select(hwnd, *st, i, (wparam & MK_CONTROL) != 0, (wparam & MK_SHIFT) != 0);
        st->tracking = true;
        SetCapture(hwnd);
        return 0;
    }
    case WM_LBUTTONUP:
        if (st->tracking) {
            st->tracking = false;
            ReleaseCapture();
            POINT p{static_cast<SHORT>(LOWORD(lparam)), static_cast<SHORT>(HIWORD(lparam))};
            // For a combo a release on an item completes the choice; the selection itself was made
            // at the press. A release elsewhere reports nothing.
            if (st->combo && item_at(hwnd, *st, p) >= 0)
                notify(hwnd, *st, LBN_COMBO_CHOSEN);
        }
        return 0;
    case WM_LBUTTONDBLCLK: {
        POINT p{static_cast<SHORT>(LOWORD(lparam)), static_cast<SHORT>(HIWORD(lparam))};
        if (item_at(hwnd, *st, p) >= 0)
            notify(hwnd, *st, LBN_DBLCLK);
        return 0;
    }
    case WM_MOUSEWHEEL:
        // The division comes first: a delta of -240 is two notches and moves top down 6 rows, and
        // less than one notch moves nothing.
        set_top(hwnd, *st, st->top - static_cast<SHORT>(HIWORD(wparam)) / WHEEL_DELTA * 3);
        return 0;
    case WM_VSCROLL: {
        int page = visible_rows(hwnd, *st);
        switch (LOWORD(wparam)) {
        case SB_LINEUP: set_top(hwnd, *st, st->top - 1); break;
        case SB_LINEDOWN: set_top(hwnd, *st, st->top + 1); break;
        case SB_PAGEUP: set_top(hwnd, *st, st->top - page); break;
        case SB_PAGEDOWN: set_top(hwnd, *st, st->top + page); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: set_top(hwnd, *st, HIWORD(wparam)); break;
        case SB_TOP: set_top(hwnd, *st, 0); break;
        case SB_BOTTOM: set_top(hwnd, *st, count); break;
        default: break;
        }
        return 0;
    }
    case WM_KEYDOWN:
        keydown(hwnd, *st, static_cast<int>(wparam));
        return 0;
    case WM_CHAR: {
        char ch = static_cast<char>(wparam);
        if (static_cast<unsigned char>(ch) < 0x20 || (style_of(hwnd) & LBS_WANTKEYBOARDINPUT && !has_strings(hwnd)))
            return 0;
        if (!has_strings(hwnd))
            return 0;
        // Starts after the current item, so pressing the same letter again steps through the items
        // beginning with it.
        int from = multi(hwnd) ? st->caret : st->cur;
        int i = find(*st, from, std::string(1, ch), false);
        if (i >= 0)
            user_select(hwnd, *st, i, false, false);
        return 0;
    }
    case LB_ADDSTRING:
        return insert(hwnd, *st, -1, lparam, (style_of(hwnd) & LBS_SORT) != 0);
    case LB_INSERTSTRING:
        // Passes sorted as false, so the given position holds even in an LBS_SORT list.
        return insert(hwnd, *st, index, lparam, false);
    case LB_DELETESTRING:
        if (!valid(index))
            return LB_ERR;
        st->items.erase(st->items.begin() + index);
        // With item 4 selected, deleting 2 makes the selection 3, and deleting 4 clears it.
        if (st->cur == index)
            st->cur = -1;
        else if (st->cur > index)
            --st->cur;
        if (st->caret >= static_cast<int>(st->items.size()))
            st->caret = std::max(0, static_cast<int>(st->items.size()) - 1);
        // Setting the same top clamps it to the shorter list and refreshes the scroll bar.
        set_top(hwnd, *st, st->top);
        // Uses the live size because count was taken before the erase.
        return static_cast<LRESULT>(st->items.size());
    case LB_RESETCONTENT:
        st->items.clear();
        st->cur = -1;
        st->caret = st->anchor = st->top = 0;
        update_scrollbar(hwnd, *st);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case LB_GETCOUNT:
        return count;
    case LB_GETCURSEL:
        // In a multi-selection list this answers the caret item, whether or not it is selected.
        if (multi(hwnd))
            return count ? st->caret : LB_ERR;
        return st->cur;
    case LB_SETCURSEL:
        if (multi(hwnd))
            return LB_ERR;
        // An index outside the list, -1 included, clears the selection and is answered with
        // LB_ERR.
        if (!valid(index)) {
            select_single(hwnd, *st, -1);
            return LB_ERR;
        }
        select_single(hwnd, *st, index);
        return index;
    case LB_GETSEL:
        if (!valid(index))
            return LB_ERR;
        return multi(hwnd) ? (st->items[static_cast<std::size_t>(index)].selected ? 1 : 0) : (index == st->cur ? 1 : 0);
    case LB_SETSEL: {
        if (!multi(hwnd))
            return LB_ERR;
        int i = static_cast<int>(lparam);
        // -1 sets or clears the whole list and leaves the caret alone; a single index takes the
        // caret with it.
        if (i == -1) {
            for (Item& it : st->items)
                it.selected = wparam != 0;
        } else if (i >= 0 && i < count) {
            st->items[static_cast<std::size_t>(i)].selected = wparam != 0;
            st->caret = i;
        } else {
            return LB_ERR;
        }
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case LB_SELITEMRANGE:
    case LB_SELITEMRANGEEX: {
        if (!multi(hwnd))
            return LB_ERR;
        int first, last;
        bool on;
        // The two messages pack their parameters differently: the plain one has the flag in wparam
        // and both ends in lparam, the EX one has an end in each and tells the flag from their
        // order.
        if (msg == LB_SELITEMRANGE) {
            on = wparam != 0;
            first = LOWORD(static_cast<std::uintptr_t>(lparam));
            last = HIWORD(static_cast<std::uintptr_t>(lparam));
        } else {
            first = static_cast<int>(wparam);
            last = static_cast<int>(lparam);
            // Must be worked out before the swap below. First 5 and last 2 means clear items 2..5.
            on = first <= last;
        }
        if (first > last)
            std::swap(first, last);
        for (int i = std::max(0, first); i <= std::min(last, count - 1); ++i)
            st->items[static_cast<std::size_t>(i)].selected = on;
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case LB_GETSELCOUNT:
        if (!multi(hwnd))
            return LB_ERR;
        return std::count_if(st->items.begin(), st->items.end(), [](const Item& it) { return it.selected; });
    case LB_GETSELITEMS: {
        if (!multi(hwnd))
            return LB_ERR;
        auto* out = reinterpret_cast<int*>(lparam);
        int n = 0;
        // Writes indexes in ascending order, at most wparam of them; with a null buffer it just
        // counts.
        for (int i = 0; i < count && n < static_cast<int>(wparam); ++i)
            if (st->items[static_cast<std::size_t>(i)].selected) {
                if (out)
                    out[n] = i;
                ++n;
            }
        return n;
    }
    case LB_GETTEXT: {
        if (!valid(index))
            return LB_ERR;
        const Item& it = st->items[static_cast<std::size_t>(index)];
        if (!has_strings(hwnd)) {
            if (lparam)
                std::memcpy(reinterpret_cast<void*>(lparam), &it.data, sizeof it.data);
            return sizeof it.data;
        }
        // Copies the terminating null as well, but the answer leaves it out, so the buffer needs
        // one byte more than LB_GETTEXTLEN says.
        if (lparam)
            std::memcpy(reinterpret_cast<char*>(lparam), it.text.c_str(), it.text.size() + 1);
        return static_cast<LRESULT>(it.text.size());
    }
    case LB_GETTEXTLEN:
        if (!valid(index))
            return LB_ERR;
        return has_strings(hwnd) ? static_cast<LRESULT>(st->items[static_cast<std::size_t>(index)].text.size())
                                 : static_cast<LRESULT>(sizeof(ULONG_PTR));
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
        return find(*st, index, lparam ? reinterpret_cast<LPCSTR>(lparam) : "", msg == LB_FINDSTRINGEXACT);
    case LB_SELECTSTRING: {
        int i = find(*st, index, lparam ? reinterpret_cast<LPCSTR>(lparam) : "", false);
        // A multi-selection list gets the index of the match, and nothing is selected.
        if (i < 0 || multi(hwnd))
            return i < 0 ? LB_ERR : i;
        select_single(hwnd, *st, i);
        return i;
    }
    case LB_GETTOPINDEX:
        return st->top;
    case LB_SETTOPINDEX:
        // An empty list accepts any index, which set_top then clamps to 0.
        if (count && !valid(index))
            return LB_ERR;
        set_top(hwnd, *st, index);
        return 0;
    case LB_GETITEMRECT: {
        if (!valid(index) || !lparam)
            return LB_ERR;
        *reinterpret_cast<RECT*>(lparam) = item_rect(hwnd, *st, index);
        return 1;
    }
    case LB_ITEMFROMPOINT: {
        POINT p{static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lparam))),
                static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(lparam)))};
        int i = item_at(hwnd, *st, p);
        // A miss answers the last item with 1 in the high word; with ten items that is MAKELONG(9,
        // 1).
        return i < 0 ? MAKELONG(static_cast<WORD>(std::max(0, count - 1)), 1) : MAKELONG(static_cast<WORD>(i), 0);
    }
    case LB_GETCARETINDEX:
        return st->caret;
    case LB_SETCARETINDEX:
        if (!valid(index))
            return LB_ERR;
        st->caret = index;
        ensure_visible(hwnd, *st, index);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case LB_SETTABSTOPS: {
        st->tabs.clear();
        auto* stops = reinterpret_cast<const int*>(lparam);
        // No stops given means one default of 32 dialog units, and a single entry repeats across
        // the row in draw_tabbed.
        if (wparam == 0 || !stops)
            st->tabs.push_back(dialog::dlu_x(32));
        else
            for (WPARAM i = 0; i < wparam; ++i)
                st->tabs.push_back(dialog::dlu_x(stops[i]));
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case LB_SETITEMDATA:
        if (!valid(index))
            return LB_ERR;
        st->items[static_cast<std::size_t>(index)].data = static_cast<ULONG_PTR>(lparam);
        return TRUE;
    case LB_GETITEMDATA:
        if (!valid(index))
            return LB_ERR;
        return static_cast<LRESULT>(st->items[static_cast<std::size_t>(index)].data);
    case LB_SETITEMHEIGHT: {
        int h = static_cast<int>(LOWORD(static_cast<std::uintptr_t>(lparam)));
        if (h <= 0 || h > 255)
            return LB_ERR;
        // The index counts only in a variable-height list; otherwise the height applies to the
        // whole list.
        if ((style_of(hwnd) & LBS_OWNERDRAWVARIABLE) && valid(index))
            st->items[static_cast<std::size_t>(index)].height = h;
        else
            st->item_height = h;
        update_scrollbar(hwnd, *st);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case LB_GETITEMHEIGHT:
        if ((style_of(hwnd) & LBS_OWNERDRAWVARIABLE) && valid(index))
            return height_of(*st, index);
        return st->item_height;
    default:
        // The font slot is null because WM_SETFONT and WM_GETFONT are answered above.
        if (auto r = standard_message(hwnd, msg, wparam, lparam, nullptr, [&](HDC dc) { paint(hwnd, dc, *st); }))
            return *r;
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    }
}

}  // namespace

// Has no effect unless the list window already has its state, so it must follow the list's
// creation.
void listbox_attach_combo(HWND list, HWND combo)
{
    if (ListState* st = store().get(list))
        st->combo = combo;
}

HWND combo_of_list(HWND list)
{
    ListState* st = store().get(list);
    return st ? st->combo : nullptr;
}

// Without CS_DBLCLKS the class would get no WM_LBUTTONDBLCLK, and LBN_DBLCLK would not be sent.
void register_listbox_class() { register_system_class("LISTBOX", CALLBACK_listbox, CS_DBLCLKS, COLOR_WINDOW); }

}  // namespace controls
