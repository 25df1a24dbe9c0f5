// Menu objects, menu bars and menu tracking.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/gdi.h"
#include "platform/menu.h"
#include "platform/resource.h"
#include "platform/user_internal.h"

namespace user {

namespace {

// One entry of a menu. MF_POPUP in flags decides which of id and sub counts: make_item fills sub
// for a popup and leaves id 0, and does the reverse for other items.
struct MenuItem {
    UINT flags = 0;
    UINT_PTR id = 0;
    HMENU sub = nullptr;
    std::string text;
};

struct Menu {
    bool bar = false;
    std::vector<MenuItem> items;
};

// Owns the live menus. A handle is only a key into the map, not an address, so a stale one is
// looked up and found missing rather than followed.
struct Menus {
    std::map<HMENU, std::unique_ptr<Menu>> all;
    std::uintptr_t next = 0x50000;
};

Menus& menus()
{
    static Menus m;
    return m;
}

// Null for a handle that was destroyed or never given out. The Menu is held by pointer, so adding
// other menus does not move it; the result lasts until DestroyMenu or reset_menus drops it.
Menu* get(HMENU h)
{
    auto& all = menus().all;
    auto it = all.find(h);
    return it == all.end() ? nullptr : it->second.get();
}

// Handles run 0x50000, 0x50010, 0x50020 and so on. The number only goes up, so the handle of a
// destroyed menu does not come to mean a newer one.
HMENU create(bool bar)
{
    auto& m = menus();
    HMENU h = reinterpret_cast<HMENU>(m.next);
    m.next += 0x10;
    auto menu = std::make_unique<Menu>();
    menu->bar = bar;
    m.all[h] = std::move(menu);
    return h;
}

// The flag bits an item keeps. Bits that only tell a call how to find its item, such as
// MF_BYPOSITION, are in neither set, so make_item drops them.
constexpr UINT kStateBits = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT;
constexpr UINT kTypeBits = MF_POPUP | MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW | MF_MENUBREAK | MF_MENUBARBREAK | MF_HELP;

// Finds an item by position or (recursively) by command id.
struct Found {
    // The menu that holds the item, which may be a submenu of the one searched. The item pointer
    // goes into that menu's vector and is dead once an item is inserted or erased there.
    HMENU menu = nullptr;
    int index = -1;
    MenuItem* item = nullptr;
};

// By position only h itself is looked at. By command the search goes depth first in item order: a
// submenu is searched when its popup item is reached, before the items after it, and the first
// match wins. A null item in the result means not found.
Found locate(HMENU h, UINT item, UINT flags)
{
    Menu* m = get(h);
    if (!m)
        return {};
    if (flags & MF_BYPOSITION) {
        if (item >= m->items.size())
            return {};
        return Found{h, static_cast<int>(item), &m->items[item]};
    }
    for (std::size_t i = 0; i < m->items.size(); ++i) {
        MenuItem& it = m->items[i];
        // Popups and separators are passed over because their id is no command: a popup's is left
        // at 0, so a search for command 0 would otherwise stop at it.
        if (!(it.flags & MF_POPUP) && !(it.flags & MF_SEPARATOR) && it.id == item)
            return Found{h, static_cast<int>(i), &it};
        if (it.flags & MF_POPUP) {
            Found f = locate(it.sub, item, flags);
            if (f.item)
                return f;
        }
    }
    return {};
}

// With MF_POPUP, id carries the submenu's handle, as in the Win32 calls. Other ids are cut to 16
// bits, the width WM_COMMAND has for them: -1 is kept as 0xFFFF.
MenuItem make_item(UINT flags, UINT_PTR id, LPCSTR text)
{
    MenuItem it;
    it.flags = flags & (kStateBits | kTypeBits);
    if (flags & MF_POPUP)
        it.sub = reinterpret_cast<HMENU>(id);
    else
        it.id = id & 0xFFFF;
    // For bitmap and owner-drawn items the text argument is a handle or the program's own value,
    // not a string, so it must not be read as one.
    if (!(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) && text)
        it.text = text;
    return it;
}

// Builds from the inside out: a submenu must exist before it is appended, since AppendMenuA
// refuses a popup whose handle is not live.
HMENU build(const std::vector<rc::MenuTemplateItem>& items, bool bar)
{
    HMENU h = create(bar);
    for (const auto& t : items) {
        if (t.flags & MF_POPUP) {
            HMENU sub = build(t.popup, false);
            AppendMenuA(h, (t.flags & ~MF_POPUP) | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), t.text.c_str());
        } else {
            AppendMenuA(h, t.flags, t.id, t.text.c_str());
        }
    }
    return h;
}

// What an item shows of its text: the part before a tab, with each
// mnemonic '&' dropped and "&&" shown as one '&'.
std::string visible_label(const std::string& text)
{
    // For example "&Save && E&xit\tCtrl+S" gives "Save & Exit".
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\t')
            break;
        if (text[i] == '&' && i + 1 < text.size() && text[i + 1] != '&')
            continue;
        // Here the '&' is either the first of a pair, and the step moves to the second, which is
        // shown, or the last character of the text, and the step runs off the end and shows
        // nothing.
        if (text[i] == '&')
            ++i;
        if (i < text.size())
            out += text[i];
    }
    return out;
}

int visible_length(const std::string& text)
{
    return static_cast<int>(visible_label(text).size());
}

// The upper-case letter after the first single '&', or 0 when there is none. A pair "&&" is
// stepped over whole: "Save && E&xit" gives 'X'. A '&' at the very end marks nothing, as the loop
// stops one short.
char mnemonic(const std::string& text)
{
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '&') {
            if (text[i + 1] == '&') {
                ++i;
                continue;
            }
            return static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])));
        }
    }
    return 0;
}

// Layout of a popup's items (window client coordinates).
constexpr int kItemHeight = 19;
constexpr int kSeparatorHeight = 8;
// A fixed width per character, so that a popup can be laid out with no device context;
// menubar_item_rect falls back on it when text cannot be measured.
constexpr int kCharWidth = 7;
constexpr int kBarItemMargin = 16;  // 8 either side of a menu-bar item's text

// One rectangle per item, in item order. Painting, hit testing and the placing of submenus all
// call this, so they agree on where an item is. For "Open", a separator and "Exit" the width is
// max(60, 4 * 7 + 48) = 76 and the rows span 2 to 21, 21 to 29 and 29 to 48.
std::vector<RECT> popup_layout(const Menu& m, int* width)
{
    int w = 60;
    for (const auto& it : m.items)
        w = std::max(w, visible_length(it.text) * kCharWidth + 48);
    std::vector<RECT> rects;
    int y = 2;
    for (const auto& it : m.items) {
        int h = (it.flags & MF_SEPARATOR) ? kSeparatorHeight : kItemHeight;
        rects.push_back(RECT{2, y, w - 2, y + h});
        y += h;
    }
    if (width)
        *width = w;
    return rects;
}

// What painting needs of the tracking in progress: the menu each open
// popup shows, its highlighted item, and the highlighted menu-bar item.
struct ShownPopup {
    HMENU menu = nullptr;
    int hilite = -1;
};
// Keyed by popup window. open_level adds the entry, select keeps its highlight up to date and
// close_to removes it. GetMenuItemRect also searches it for the window that shows a given menu.
std::map<HWND, ShownPopup>& shown_popups()
{
    static std::map<HWND, ShownPopup> m;
    return m;
}
// The window whose bar has a highlighted title, with that title's index. Set by select when the
// level is the bar and cleared by finish; paint_menubar reads both.
HWND g_bar_owner = nullptr;
int g_bar_hilite = -1;

// One item's text: the part before a tab left, the accelerator after it
// right; '&' marks the mnemonic and is not drawn.
void draw_item_text(HDC dc, const std::string& text, RECT r, COLORREF color)
{
    SetTextColor(dc, color);
    std::size_t tab = text.find('\t');
    // With no tab, find gives npos and substr takes the whole text.
    std::string label = text.substr(0, tab);
    DrawTextA(dc, label.c_str(), static_cast<int>(label.size()), &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (tab != std::string::npos) {
        // DT_NOPREFIX here shows a '&' in the accelerator as it stands; in the label DrawTextA is
        // left to treat it as the mnemonic mark.
        std::string accel = text.substr(tab + 1);
        DrawTextA(dc, accel.c_str(), static_cast<int>(accel.size()), &r,
                  DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
}

// BeginPaint and EndPaint run even when the window has no menu to show: without them the window
// would stay invalid and WM_PAINT would keep coming.
void paint_popup(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    auto it = shown_popups().find(hwnd);
    Menu* m = it == shown_popups().end() ? nullptr : get(it->second.menu);
    if (dc && m) {
        RECT client;
        GetClientRect(hwnd, &client);
        paint_fill(dc, client, GetSysColor(COLOR_MENU));
        HGDIOBJ old_font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(dc, TRANSPARENT);
        auto rects = popup_layout(*m, nullptr);
        for (std::size_t i = 0; i < m->items.size() && i < rects.size(); ++i) {
            const MenuItem& item = m->items[i];
            RECT r = rects[i];
            if (item.flags & MF_SEPARATOR) {
                // A dark line with a white one under it looks engraved. A separator from 21 to 29
                // has its lines at 25 and 26.
                int y = (r.top + r.bottom) / 2;
                paint_line(dc, r.left + 2, y, r.right - 2, y, GetSysColor(COLOR_BTNSHADOW));
                paint_line(dc, r.left + 2, y + 1, r.right - 2, y + 1, RGB(255, 255, 255));
                continue;
            }
            bool hot = static_cast<int>(i) == it->second.hilite;
            bool gray = (item.flags & MF_GRAYED) != 0;
            if (hot)
                paint_fill(dc, r, GetSysColor(COLOR_HIGHLIGHT));
            COLORREF ink = gray ? GetSysColor(COLOR_GRAYTEXT)
                                : GetSysColor(hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
            if (item.flags & MF_CHECKED) {
                // The tick is a short stroke down and a long one up, drawn twice, the second time
                // one pixel lower, to make it thicker.
                int cx = r.left + 8, cy = (r.top + r.bottom) / 2;
                for (int d = 0; d < 2; ++d) {
                    paint_line(dc, cx - 3, cy - 1 + d, cx - 1, cy + 1 + d, ink);
                    paint_line(dc, cx - 1, cy + 1 + d, cx + 4, cy - 4 + d, ink);
                }
            }
            if (item.flags & MF_POPUP) {
                // Four upright lines, each a pixel further right and a pixel shorter at both ends
                // (from cy - 3 to cy + 4 down to cy to cy + 1), make a triangle pointing right.
                int cx = r.right - 10, cy = (r.top + r.bottom) / 2;
                for (int d = 0; d < 4; ++d)
                    paint_line(dc, cx + d, cy - 3 + d, cx + d, cy + 4 - d, ink);
            }
            // Leaves 18 pixels on the left, where the tick is drawn, and 16 on the right, where
            // the submenu arrow is.
            RECT text{r.left + 18, r.top, r.right - 16, r.bottom};
            draw_item_text(dc, item.text, text, ink);
        }
        SelectObject(dc, old_font);
    }
    EndPaint(hwnd, &ps);
}

// MA_NOACTIVATE keeps a click on a popup from taking activation away from the owner. Choosing
// items is not done here but in Tracker, which sees the mouse messages through the modal loop's
// filter.
LRESULT CALLBACK_menu_window(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg == WM_MOUSEACTIVATE)
        return MA_NOACTIVATE;
    if (msg == WM_PAINT) {
        paint_popup(hwnd);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wparam, lparam);
}

const char* kMenuClass = "#32768";

// Registers the class once; later calls find it and return. Tracker::start calls this before any
// popup window is made.
void ensure_menu_class()
{
    if (find_class(kMenuClass))
        return;
    WNDCLASSA wc{};
    wc.style = CS_SAVEBITS;
    wc.lpfnWndProc = CALLBACK_menu_window;
    wc.lpszClassName = kMenuClass;
    // In Win32 a system colour stands in for a class brush as its index plus one, so that colour 0
    // is not taken for no brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_MENU + 1));
    RegisterClassA(&wc);
    if (WindowClass* c = find_class(kMenuClass))
        c->system = true;
}

// ---- Tracking ---------------------------------------------------------------

class Tracker : public MenuTracker {
public:
    // One run of menu tracking. run_tracking makes the tracker, sets loop, calls start, lets the
    // modal loop feed messages to filter until end is called, and then calls finish. The open
    // menus are a stack, levels_, with the root at the bottom; keys act on the top one.
    Tracker(HMENU root, HWND owner, bool bar, UINT flags, bool by_keyboard)
        : root_(root), owner_(owner), bar_(bar), flags_(flags), by_keyboard_(by_keyboard)
    {
    }

    HMENU menu() const override { return root_; }
    HWND owner() const override { return owner_; }

    // The id highlighted in the innermost open menu; 0 when nothing is highlighted there, or only
    // a popup or a separator.
    UINT highlighted() const override
    {
        if (levels_.empty())
            return 0;
        const Level& l = levels_.back();
        Menu* m = get(l.menu);
        if (!m || l.hilite < 0 || l.hilite >= static_cast<int>(m->items.size()))
            return 0;
        const MenuItem& it = m->items[l.hilite];
        return (it.flags & (MF_POPUP | MF_SEPARATOR)) ? 0 : static_cast<UINT>(it.id);
    }

    // Opens the menus leading to the command and highlights it, without choosing it. False when
    // the command is not in the menu or when a popup on the way did not open, as a grayed one does
    // not.
    bool highlight(UINT id) override
    {
        std::vector<std::pair<HMENU, int>> path;
        if (!path_to(root_, id, path))
            return false;
        // path[0] is in the root; open each popup along it.
        std::size_t base = bar_ ? 0 : 0;
        // Keeps only the root, so that popups from an earlier path do not stay open beside the new
        // one.
        close_to(bar_ ? 1 : 1);
        for (std::size_t i = base; i < path.size(); ++i) {
            auto [menu, index] = path[i];
            // Looked up afresh at each step, since opening a popup adds to levels_ and may move
            // its elements. It is null when the step before opened nothing.
            Level* lvl = level_of(menu);
            if (!lvl)
                return false;
            select(*lvl, index, false);
            if (i + 1 < path.size()) {
                if (bar_ && i == 0) {
                    open_bar_popup(index, false);
                } else {
                    open_sub(index);
                }
            }
        }
        return true;
    }

    // WM_INITMENU goes out before anything is shown, so that the owner can still change the menu.
    // For a bar, a bar_index of -1 opens no popup; a popup menu ignores bar_index and uses x and y
    // instead.
    void start(int x, int y, int bar_index)
    {
        ensure_menu_class();
        notify(WM_ENTERMENULOOP, bar_ ? FALSE : TRUE, 0);
        notify(WM_INITMENU, reinterpret_cast<WPARAM>(root_), 0);
        if (bar_) {
            // The bar is level 0 and has no popup window. Its null window is how select, mouse and
            // select_first tell it from a popup.
            levels_.push_back(Level{root_, -1, nullptr});
            if (bar_index < 0)
                select(levels_[0], 0, false);  // the bar alone, its first title highlighted
            else
                open_bar_popup(bar_index, by_keyboard_);
        } else {
            open_level(root_, 0, POINT{x, y});
        }
        if (levels_.empty())
            end(0);  // the menu went away before it showed
    }

    // Runs however tracking ended, so that the owner gets a WM_EXITMENULOOP for the
    // WM_ENTERMENULOOP sent by start.
    void finish()
    {
        // Flags of 0xFFFF with a null menu are the Win32 sign that the menu has closed; a status
        // bar takes its help text down on it.
        notify(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
        close_to(0);
        if (bar_ && g_bar_owner == owner_) {
            g_bar_owner = nullptr;
            g_bar_hilite = -1;
            paint_nonclient(owner_);
        }
        // Only a capture still held by a menu window is released; one that another window has
        // taken in the meantime is left alone.
        if (GetCapture() && find(GetCapture()) && find(GetCapture())->cls->name == kMenuClass)
            ReleaseCapture();
        notify(WM_EXITMENULOOP, bar_ ? FALSE : TRUE, 0);
    }

    // The modal loop's filter.
    bool filter(MSG& msg)
    {
        // True means the message was used up here, false that it is left to the loop. With no
        // level open there is nothing to steer, and the handlers below rely on at least one level
        // being there.
        if (levels_.empty())
            return false;
        switch (msg.message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            // The character the key types comes next and chooses by
            // mnemonic.
            TranslateMessage(&msg);
            // Bit 30 of lParam is set when the key was already down, that is, for auto-repeat.
            key(static_cast<int>(msg.wParam), (msg.lParam & (1 << 30)) != 0);
            return true;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            // Alt or F10 pressed in the menu closes it when it goes up, so
            // that its release does not open the menu bar again.
            if (menu_key_down_ && static_cast<int>(msg.wParam) == menu_key_down_)
                end(0);
            return true;
        case WM_CHAR:
        case WM_SYSCHAR: character(static_cast<char>(msg.wParam)); return true;
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDBLCLK: mouse(msg); return true;
        case WM_TIMER:
            // Only the hover timer on the window it was set for is taken; other timers go on while
            // the menu is open.
            if (msg.wParam != HOVER_TIMER || !hover_.window || msg.hwnd != hover_.window)
                return false;
            hover_due();
            return true;
        default: return false;
        }
    }

    bool ended = false;
    UINT command = 0;
    // Not owned. run_tracking sets it before start, because open_level and close_to record the
    // innermost popup's window in it and end stops it.
    ModalLoop* loop = nullptr;

private:
    // One open menu. hilite is the highlighted item or -1, and window is null for the bar. The
    // submenu opened from level n is level n + 1.
    struct Level {
        HMENU menu;
        int hilite;
        HWND window;
        int from = -1;  // the item of the level above that opened it
    };

    // A submenu opened, or closed, by resting the pointer on an item: it
    // follows after the system's menu show delay, so that the pointer can
    // cross other items on its way into an open submenu.
    static constexpr UINT_PTR HOVER_TIMER = 0x4D48;
    static constexpr UINT HOVER_DELAY = 400;  // ms
    // The wait in progress, if window is not null. The level and item are kept so that hover_due
    // can tell whether the highlight is still where the wait began.
    struct Hover {
        HWND window = nullptr;  // the level's window the timer runs on
        std::size_t level = 0;
        int index = -1;
    };
    Hover hover_;

    void hover_cancel()
    {
        if (hover_.window)
            KillTimer(hover_.window, HOVER_TIMER);
        hover_ = Hover{};
    }

    // The pointer rests on item index of level li (already highlighted).
    void hover(std::size_t li, int index)
    {
        // Decides whether the item under the pointer needs a wait. An open submenu that came from
        // this item is to stay, so a wait begun on another item is dropped.
        const bool open_below = levels_.size() > li + 1;
        if (open_below && levels_[li + 1].from == index) {
            hover_cancel();  // its submenu is the one open
            return;
        }
        Menu* m = get(levels_[li].menu);
        const bool popup = m && index >= 0 && index < static_cast<int>(m->items.size()) &&
                           (m->items[static_cast<std::size_t>(index)].flags & MF_POPUP);
        // With nothing open below, a plain item has nothing to open or close. With a submenu open
        // below, even a plain item goes on to start the timer, which then closes that submenu.
        if (!open_below && !popup) {
            hover_cancel();
            return;
        }
        // Moves within the same item leave the timer running; restarting it each time would put
        // the submenu off for as long as the pointer moved.
        if (hover_.window && hover_.level == li && hover_.index == index)
            return;
        hover_cancel();
        hover_ = Hover{levels_[li].window, li, index};
        SetTimer(hover_.window, HOVER_TIMER, HOVER_DELAY, nullptr);
    }

    void hover_due()
    {
        // Copied first, as hover_cancel clears hover_. The cancel is needed because a Win32 timer
        // repeats until it is killed.
        const Hover h = hover_;
        hover_cancel();
        // The level may have closed, or the keys may have moved the highlight, since the wait
        // began; the timer then changes nothing.
        if (h.level >= levels_.size() || levels_[h.level].hilite != h.index)
            return;
        // open_sub works on the innermost level, so the levels below the item's own must go first.
        // On a plain item open_sub does nothing, and the effect is just the closing.
        close_to(h.level + 1);
        open_sub(h.index);
    }

    // Sends and waits for the owner, whose handler may change or destroy menus meanwhile. Menu
    // pointers got before a notify should therefore be looked up again after it.
    void notify(UINT msg, WPARAM w, LPARAM l)
    {
        if (flags_ & TPM_NONOTIFY)
            return;
        send(owner_, msg, w, l);
    }

    Level* level_of(HMENU m)
    {
        for (Level& l : levels_)
            if (l.menu == m)
                return &l;
        return nullptr;
    }

    // Depth-first search that leaves in path one (menu, index) pair per menu, outermost first. For
    // the second item of a submenu that hangs from the first bar title the path is (bar, 0),
    // (submenu, 1). Pairs of a failed branch are popped again, so a false result leaves path as it
    // was.
    static bool path_to(HMENU menu, UINT id, std::vector<std::pair<HMENU, int>>& path)
    {
        Menu* m = get(menu);
        if (!m)
            return false;
        for (std::size_t i = 0; i < m->items.size(); ++i) {
            const MenuItem& it = m->items[i];
            path.emplace_back(menu, static_cast<int>(i));
            if (!(it.flags & (MF_POPUP | MF_SEPARATOR)) && it.id == id)
                return true;
            if ((it.flags & MF_POPUP) && path_to(it.sub, id, path))
                return true;
            path.pop_back();
        }
        return false;
    }

    void open_level(HMENU menu, int index_in_parent, POINT at)
    {
        // Sent before the menu is looked up and measured: the owner may add, remove or rename
        // items in answer, and the popup must be sized for the result. If the menu is gone
        // afterwards, nothing is opened.
        notify(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(static_cast<WORD>(index_in_parent), 0));
        Menu* m = get(menu);
        if (!m)
            return;
        int width = 0;
        auto rects = popup_layout(*m, &width);
        // Two pixels are left under the last item as above the first: rows ending at 48 give a
        // height of 50. An empty menu is 4 high.
        int height = rects.empty() ? 4 : rects.back().bottom + 2;
        // The alignment flags move only the first popup of TrackPopupMenu; submenus and the popups
        // of a bar stay where their caller puts them.
        if (!bar_ && levels_.empty()) {
            if (flags_ & TPM_RIGHTALIGN)
                at.x -= width;
            else if (flags_ & TPM_CENTERALIGN)
                at.x -= width / 2;
            if (flags_ & TPM_BOTTOMALIGN)
                at.y -= height;
            else if (flags_ & TPM_VCENTERALIGN)
                at.y -= height / 2;
        }
        // Kept on the monitor.
        MONITORINFO mi{sizeof(MONITORINFO), {}, {}, 0};
        GetMonitorInfoA(MonitorFromPoint(at, MONITOR_DEFAULTTONEAREST), &mi);
        // A popup 200 wide asked for at x = 900 on a monitor ending at 1024 is moved to 824. The
        // max is taken last, so a popup larger than the monitor keeps its left and top edges in
        // view.
        at.x = std::max(mi.rcMonitor.left, std::min<LONG>(at.x, mi.rcMonitor.right - width));
        at.y = std::max(mi.rcMonitor.top, std::min<LONG>(at.y, mi.rcMonitor.bottom - height));
        HWND w = CreateWindowExA(0, kMenuClass, "", WS_POPUP | WS_BORDER, at.x, at.y, width, height, owner_,
                                 nullptr, nullptr, nullptr);
        if (w)
            shown_popups()[w] = ShownPopup{menu, -1};
        // Shown without being activated, and only after its shown_popups entry is made, so that
        // the first paint finds the menu.
        ShowWindow(w, SW_SHOWNA);
        levels_.push_back(Level{menu, -1, w, index_in_parent});
        // Only the first popup window takes the capture: level 1 under a bar, level 0 otherwise.
        // It brings in the mouse messages from outside the popups, which mouse needs to switch
        // titles or close the menu.
        if (levels_.size() == (bar_ ? 2u : 1u) && w)
            SetCapture(w);
        if (loop)
            loop->window = w;
    }

    // Closes from the innermost outwards until depth levels are left: 0 closes everything, 1
    // leaves the bar or the root popup.
    void close_to(std::size_t depth)
    {
        // Done while the window the timer runs on still exists.
        if (hover_.window && hover_.level >= depth)
            hover_cancel();
        while (levels_.size() > depth) {
            // The level and its shown_popups entry are removed before the window is destroyed, so
            // that messages handled during DestroyWindow no longer find them.
            Level l = levels_.back();
            levels_.pop_back();
            if (l.window) {
                shown_popups().erase(l.window);
                DestroyWindow(l.window);
            }
        }
        if (loop)
            loop->window = levels_.empty() ? nullptr : levels_.back().window;
    }

    // Moves a level's highlight, has it repainted and tells the owner with WM_MENUSELECT. It does
    // not open or close anything. An index outside the menu, such as -1, is stored but not
    // announced.
    void select(Level& l, int index, bool by_mouse)
    {
        l.hilite = index;
        if (l.window) {
            // Painting reads the highlight from shown_popups and not from the level, so both must
            // change together.
            shown_popups()[l.window].hilite = index;
            InvalidateRect(l.window, nullptr, FALSE);
        } else if (bar_) {
            g_bar_owner = owner_;
            g_bar_hilite = index;
            paint_nonclient(owner_);
        }
        Menu* m = get(l.menu);
        if (!m || index < 0 || index >= static_cast<int>(m->items.size()))
            return;
        const MenuItem& it = m->items[index];
        UINT f = (it.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR)) | MF_HILITE |
                 (by_mouse ? MF_MOUSESELECT : 0);
        // WM_MENUSELECT names a popup by its position and any other item by its id: a popup in
        // third place sends 2, an item with id 104 sends 104.
        WORD item = (it.flags & MF_POPUP) ? static_cast<WORD>(index) : static_cast<WORD>(it.id);
        HMENU menu = l.menu;
        notify(WM_MENUSELECT, MAKEWPARAM(item, static_cast<WORD>(f)), reinterpret_cast<LPARAM>(menu));
    }

    // Opens the bar's popup at index; by keyboard with its first enabled
    // item highlighted, as the keys that open it go on in it.
    void open_bar_popup(int index, bool by_keyboard)
    {
        Menu* bar = get(root_);
        if (!bar || index < 0 || index >= static_cast<int>(bar->items.size()))
            return;
        // Down to the bar first, so that the popup opened below becomes level 1. The title is
        // highlighted even when it has no popup to open or is grayed.
        close_to(1);
        select(levels_[0], index, false);
        const MenuItem& it = bar->items[index];
        if (!(it.flags & MF_POPUP) || (it.flags & (MF_GRAYED | MF_DISABLED)))
            return;
        RECT r{};
        menubar_item_rect(owner_, index, &r);
        open_level(it.sub, index, POINT{r.left, r.bottom});
        // Two levels mean the popup did open; open_level adds none when the owner destroyed the
        // menu in answer to its message.
        if (by_keyboard && levels_.size() == 2)
            select_first();
    }

    // Highlights the first enabled item of the innermost open popup (the
    // first item that is not a separator when none is enabled).
    void select_first()
    {
        Level& l = levels_.back();
        Menu* m = get(l.menu);
        if (!m || !l.window)
            return;
        int first = -1;
        for (std::size_t i = 0; i < m->items.size(); ++i) {
            UINT f = m->items[i].flags;
            if (f & MF_SEPARATOR)
                continue;
            if (!(f & (MF_GRAYED | MF_DISABLED))) {
                select(l, static_cast<int>(i), false);
                return;
            }
            if (first < 0)
                first = static_cast<int>(i);
        }
        if (first >= 0)
            select(l, first, false);
    }

    // Only the bar is up (Alt or F10 alone): no popup open below it.
    bool bar_alone() const { return bar_ && levels_.size() == 1; }

    // Opens the popup at index of the innermost level, so a caller acting on an outer level has to
    // close the ones below it first.
    void open_sub(int index)
    {
        Level& l = levels_.back();
        Menu* m = get(l.menu);
        if (!m || index < 0 || index >= static_cast<int>(m->items.size()))
            return;
        const MenuItem& it = m->items[index];
        if (!(it.flags & MF_POPUP) || (it.flags & (MF_GRAYED | MF_DISABLED)))
            return;
        RECT wr{};
        GetWindowRect(l.window, &wr);
        auto rects = popup_layout(*m, nullptr);
        // The submenu overlaps its parent by 4 pixels and starts level with its item: for a parent
        // window with its right edge at 300 and its top at 100, an item at 29 opens it at (296,
        // 129).
        open_level(it.sub, index, POINT{wr.right - 4, wr.top + rects[index].top});
    }

    // A cmd of 0 means that nothing was chosen. The value becomes the loop's result, which
    // run_tracking returns.
    void end(UINT cmd)
    {
        command = cmd;
        ended = true;
        if (loop)
            end_modal(*loop, cmd);
    }

    // dir is +1 or -1. Grayed items are stopped at, separators are not.
    void move(int dir)
    {
        Level& l = levels_.back();
        Menu* m = get(l.menu);
        if (!m || m->items.empty())
            return;
        int n = static_cast<int>(m->items.size());
        int i = l.hilite;
        // At most n steps, so that a menu of separators alone does not loop for ever.
        for (int step = 0; step < n; ++step) {
            // With no highlight, down starts at the first item and up at the last. Otherwise it
            // wraps: of three items, down from 2 gives (2 + 1 + 3) % 3 = 0 and up from 0 gives (0
            // - 1 + 3) % 3 = 2. Adding n keeps the remainder from being negative.
            i = (i < 0) ? (dir > 0 ? 0 : n - 1) : (i + dir + n) % n;
            if (!(m->items[i].flags & MF_SEPARATOR)) {
                select(l, i, false);
                return;
            }
        }
    }

    // What Enter, a mnemonic or a click does to an item: a popup opens, a command ends tracking
    // with its id. l must be an element of levels_ itself, not a copy, since its address gives its
    // depth.
    void activate_item(Level& l, int index)
    {
        Menu* m = get(l.menu);
        if (!m || index < 0 || index >= static_cast<int>(m->items.size()))
            return;
        const MenuItem& it = m->items[index];
        if (it.flags & MF_SEPARATOR)
            return;
        if (it.flags & MF_POPUP) {
            if (bar_ && &l == &levels_[0])
                open_bar_popup(index, true);
            else {
                // Makes l the innermost level, which open_sub and select_first then work on.
                close_to(static_cast<std::size_t>(&l - &levels_[0]) + 1);
                open_sub(index);
                select_first();
            }
            return;
        }
        if (it.flags & (MF_GRAYED | MF_DISABLED)) {
            end(0);
            return;
        }
        end(static_cast<UINT>(it.id));
    }

    void key(int vk, bool repeat)
    {
        // The levels that Left and Escape do not close one by one: the bar and its popup, or the
        // root popup alone. At that depth Escape ends the menu, and Left goes to the title before
        // when there is a bar.
        std::size_t base = bar_ ? 2 : 1;
        if (bar_alone()) {
            // Along the bar; Down, Up and Enter open the title highlighted.
            int n = std::max(1, GetMenuItemCount(root_));
            // With no title highlighted the keys count from the first. Of five titles, Right from
            // 4 goes to 0 and Left from 0 goes to 4.
            int at = std::max(0, levels_[0].hilite);
            switch (vk) {
            case VK_RIGHT: select(levels_[0], (at + 1) % n, false); return;
            case VK_LEFT: select(levels_[0], (at - 1 + n) % n, false); return;
            case VK_DOWN:
            case VK_UP:
            case VK_RETURN: activate_item(levels_[0], at); return;
            default: break;
            }
        }
        switch (vk) {
        case VK_DOWN: move(+1); break;
        case VK_UP: move(-1); break;
        case VK_RIGHT: {
            // On a popup item Right goes into the submenu; on any other it moves to the next title
            // of the bar, from however deep, as open_bar_popup closes all the popups first.
            Level& l = levels_.back();
            Menu* m = get(l.menu);
            if (m && l.hilite >= 0 && l.hilite < static_cast<int>(m->items.size()) &&
                (m->items[l.hilite].flags & MF_POPUP)) {
                open_sub(l.hilite);
                select_first();
            } else if (bar_) {
                int n = GetMenuItemCount(root_);
                open_bar_popup((levels_[0].hilite + 1) % std::max(1, n), true);
            }
            break;
        }
        case VK_LEFT:
            if (levels_.size() > base)
                close_to(levels_.size() - 1);
            else if (bar_) {
                int n = GetMenuItemCount(root_);
                open_bar_popup((levels_[0].hilite - 1 + n) % std::max(1, n), true);
            }
            break;
        case VK_RETURN: {
            Level& l = levels_.back();
            // Enter with nothing highlighted closes the menu at its outermost popup and is ignored
            // in a deeper one.
            if (l.hilite < 0) {
                if (levels_.size() <= base)
                    end(0);
                break;
            }
            activate_item(l, l.hilite);
            break;
        }
        case VK_ESCAPE:
            if (levels_.size() > base)
                close_to(levels_.size() - 1);
            else
                end(0);
            break;
        case VK_MENU:
        case VK_F10:
            // A repeat does not count: the key that opened the bar may still be held, and letting
            // it go must not close the bar again.
            if (bar_ && !repeat)
                menu_key_down_ = vk;  // closes the menu when it goes up
            break;
        default: break;
        }
    }

    // Looks only in the innermost menu, which is the bar itself while no popup is open. The first
    // item with the letter is chosen at once, even when a later one has the same letter.
    void character(char c)
    {
        Level& l = levels_.back();
        Menu* m = get(l.menu);
        if (!m)
            return;
        // The cast to unsigned char is needed for letters above 127: toupper is undefined for the
        // negative values a signed char would give.
        char up = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (std::size_t i = 0; i < m->items.size(); ++i) {
            if (mnemonic(m->items[i].text) == up && !(m->items[i].flags & MF_SEPARATOR)) {
                select(l, static_cast<int>(i), false);
                activate_item(l, static_cast<int>(i));
                return;
            }
        }
    }

    void mouse(const MSG& msg)
    {
        // Taken as signed 16-bit values: with the capture held the pointer may be left of or above
        // the window, and 0xFFF0 then has to mean -16.
        POINT pt{static_cast<SHORT>(LOWORD(msg.lParam)), static_cast<SHORT>(HIWORD(msg.lParam))};
        ClientToScreen(msg.hwnd, &pt);
        bool press = msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN ||
                     msg.message == WM_LBUTTONDBLCLK || msg.message == WM_RBUTTONDBLCLK;
        bool release = msg.message == WM_LBUTTONUP || msg.message == WM_RBUTTONUP;
        if (release && msg.message == WM_RBUTTONUP && !(flags_ & TPM_RIGHTBUTTON))
            release = true;  // either button chooses, as on the original system
        // Innermost first, because a submenu lies partly over its parent and the one on top must
        // get the pointer. The bar has no window and is dealt with after the loop.
        for (std::size_t li = levels_.size(); li-- > 0;) {
            Level& l = levels_[li];
            if (!l.window)
                continue;
            RECT wr{};
            GetWindowRect(l.window, &wr);
            if (!PtInRect(&wr, pt))
                continue;
            Menu* m = get(l.menu);
            auto rects = popup_layout(*m, nullptr);
            POINT local{pt.x - wr.left, pt.y - wr.top};
            for (std::size_t i = 0; i < rects.size(); ++i) {
                if (!PtInRect(&rects[i], local) || (m->items[i].flags & MF_SEPARATOR))
                    continue;
                // Within an open submenu, its parent item stays highlighted.
                if (li > 0 && levels_[li - 1].window && levels_[li - 1].hilite != l.from)
                    select(levels_[li - 1], l.from, true);
                // Only on a change, so that moving within an item does not send the owner a
                // WM_MENUSELECT each time.
                if (l.hilite != static_cast<int>(i))
                    select(l, static_cast<int>(i), true);
                // A popup opens as soon as the button goes down, a command is chosen when it goes
                // up. So one can press on a title, drag to an item and let go there.
                if (release || (press && (m->items[i].flags & MF_POPUP))) {
                    // A wait still running would otherwise close and reopen the submenu just
                    // opened by the click.
                    hover_cancel();
                    activate_item(l, static_cast<int>(i));
                } else if (msg.message == WM_MOUSEMOVE) {
                    hover(li, static_cast<int>(i));
                }
                return;
            }
            // Over the popup but on a separator or its edge: the menu stays open and nothing is
            // chosen.
            return;
        }
        if (bar_) {
            int n = GetMenuItemCount(root_);
            for (int i = 0; i < n; ++i) {
                RECT r{};
                // On a bar title: with the bar alone a press opens the title's popup; with a popup
                // open, pressing or pointing at another title switches to that one, and pressing
                // the highlighted one closes the menu. A release does nothing here, so the click
                // that opened a popup leaves it open when the button goes up.
                if (menubar_item_rect(owner_, i, &r) && PtInRect(&r, pt)) {
                    // With a menu of the bar open, pointing at another
                    // title opens its menu.
                    if (press && bar_alone())
                        open_bar_popup(i, false);
                    else if ((press || (msg.message == WM_MOUSEMOVE && !bar_alone())) && i != levels_[0].hilite)
                        open_bar_popup(i, false);
                    else if (press)
                        end(0);
                    return;
                }
            }
        }
        if (press)
            end(0);  // a click outside every menu closes it
    }

    HMENU root_;
    HWND owner_;
    bool bar_;
    UINT flags_;
    bool by_keyboard_;
    int menu_key_down_ = 0;  // Alt or F10 went down in the menu
    // Outermost first, without gaps. Adding a level may move the others, so a Level reference must
    // not be used after a popup has been opened.
    std::vector<Level> levels_;
};

// Runs one menu from opening to closing and returns the id chosen, or 0. The loop and the tracker
// refer to each other and both live on this stack frame, so neither may be kept after the return.
UINT run_tracking(HMENU menu, HWND owner, bool bar, UINT flags, int x, int y, int bar_index, bool by_keyboard)
{
    Tracker tracker(menu, owner, bar, flags, by_keyboard);
    ModalLoop loop;
    loop.kind = ModalKind::Menu;
    loop.owner = owner;
    loop.msgf = MSGF_MENU;
    loop.filter = [&](MSG& m) { return tracker.filter(m); };
    loop.cancel = [&] { end_modal(loop, 0); };
    // Cast to the base class first, so that the stored pointer is that of a MenuTracker, the
    // interface, and not of the Tracker.
    loop.data = static_cast<MenuTracker*>(&tracker);
    tracker.loop = &loop;
    char caption[256] = "";
    GetWindowTextA(owner, caption, sizeof caption);
    loop.caption = caption;
    tracker.start(x, y, bar_index);
    // start may already have ended the loop, when no menu could be opened.
    if (!loop.ended)
        run_modal_loop(loop);
    tracker.finish();
    return static_cast<UINT>(loop.result);
}

}  // namespace

// A window with a parent is left alone, as its menu field is not a menu it owns. The handle is
// cleared so that it is not used or destroyed twice.
void destroy_window_menus(HWND hwnd)
{
    Window* w = find(hwnd);
    if (w && !w->parent && w->menu) {
        DestroyMenu(w->menu);
        w->menu = nullptr;
    }
}

// Drops all menus at once. The handle counter is not set back, so old handles stay dead.
void reset_menus()
{
    menus().all.clear();
}

// menu_id goes before menu_name, which is used only when there is no id.
HMENU load_class_menu(const WindowClass& cls)
{
    return LoadMenuA(cls.instance ? cls.instance : reinterpret_cast<HINSTANCE>(1),
                     cls.menu_id ? cls.menu_id : cls.menu_name.c_str());
}

// In screen coordinates. False when the window shows no menu bar or has no such item, and rect is
// then not written.
bool menubar_item_rect(HWND hwnd, int index, RECT* rect)
{
    Window* w = find(hwnd);
    if (!w || !rect)
        return false;
    Menu* m = get(w->menu);
    if (!m || !menubar_height(*w) || index < 0 || index >= static_cast<int>(m->items.size()))
        return false;
    RECT wr = window_rect_on_screen(*w);
    RECT c = client_rect_in_window(*w);
    // The bar lies directly above the client area, so its top is found by going up from there by
    // the bar's height.
    int top = wr.top + c.top - menubar_height(*w);
    int x = wr.left + c.left;
    // Each item is its visible text in the bar's font plus the same margin,
    // so the gaps between items are even whatever the letters.
    HDC dc = GetDC(hwnd);
    HGDIOBJ old_font = dc ? SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT)) : nullptr;
    // A title's place depends on the widths of all those before it, so they are measured from the
    // first on. If measuring fails, "File" counts as 4 * 7 + 16 = 44 and the next title starts 44
    // further right.
    for (int i = 0; i <= index; ++i) {
        std::string label = visible_label(m->items[static_cast<std::size_t>(i)].text);
        SIZE sz{};
        int text_w = static_cast<int>(label.size()) * kCharWidth;
        if (dc && !label.empty() && GetTextExtentPoint32A(dc, label.c_str(), static_cast<int>(label.size()), &sz))
            text_w = sz.cx;
        int width = text_w + kBarItemMargin;
        if (i == index)
            *rect = RECT{x, top, x + width, top + menubar_height(*w)};
        x += width;
    }
    if (dc) {
        SelectObject(dc, old_font);
        ReleaseDC(hwnd, dc);
    }
    return true;
}

// Draws with the origin at the window's corner, so the rectangles, which come in screen
// coordinates, are moved back by the window's position.
void paint_menubar(HWND hwnd, HDC dc)
{
    Window* w = find(hwnd);
    Menu* m = w ? get(w->menu) : nullptr;
    if (!m)
        return;
    RECT wr = window_rect_on_screen(*w);
    HGDIOBJ old_font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    for (int i = 0; i < static_cast<int>(m->items.size()); ++i) {
        RECT r{};
        if (!menubar_item_rect(hwnd, i, &r))
            break;
        OffsetRect(&r, -wr.left, -wr.top);
        bool hot = g_bar_owner == hwnd && g_bar_hilite == i;
        if (hot)
            paint_fill(dc, r, GetSysColor(COLOR_HIGHLIGHT));
        const MenuItem& item = m->items[static_cast<std::size_t>(i)];
        COLORREF ink = (item.flags & MF_GRAYED) ? GetSysColor(COLOR_GRAYTEXT)
                                               : GetSysColor(hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
        // Half of kBarItemMargin goes to the left of the text; the other half is what remains on
        // the right.
        RECT text{r.left + 8, r.top, r.right, r.bottom};
        draw_item_text(dc, item.text, text, ink);
    }
    SelectObject(dc, old_font);
}

// Takes any window and works on the top-level one above it. An index of -1 brings up the bar with
// its first title highlighted and no popup.
void track_menubar(HWND hwnd, int index, bool by_keyboard)
{
    HWND top = top_level_of(hwnd);
    HMENU bar = GetMenu(top);
    if (!bar || index < -1 || index >= GetMenuItemCount(bar) || GetMenuItemCount(bar) < 1)
        return;
    UINT cmd = run_tracking(bar, top, true, 0, 0, 0, index, by_keyboard);
    // Posted, not sent, so that the command is handled after the menu's modal loop is over and not
    // from inside it.
    if (cmd)
        PostMessageA(top, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(cmd), 0), 0);
}

}  // namespace user

using namespace user;

HMENU CreateMenu() { return create(true); }
HMENU CreatePopupMenu() { return create(false); }

// Each call builds a new menu from the resource, so changing one does not change what the next
// call gives. The instance is ignored.
HMENU LoadMenuA(HINSTANCE, LPCSTR name)
{
    if (!name)
        return nullptr;
    const auto& all = rc::resources().menus;
    auto it = all.find(rc::resource_key(name));
    if (it == all.end())
        return nullptr;
    return build(it->second, true);
}

BOOL DestroyMenu(HMENU h)
{
    Menu* m = get(h);
    if (!m)
        return FALSE;
    // The submenus are noted first, as m is gone after the erase. Erasing before going down also
    // ends the recursion should a menu contain itself.
    std::vector<HMENU> subs;
    for (const auto& it : m->items)
        if (it.flags & MF_POPUP)
            subs.push_back(it.sub);
    menus().all.erase(h);
    for (HMENU s : subs)
        DestroyMenu(s);
    // Top-level windows that used the menu lose the handle, so that they do not go on with a dead
    // one.
    for (auto& [hw, w] : state().windows)
        if (w->menu == h && !w->parent)
            w->menu = nullptr;
    return TRUE;
}

BOOL IsMenu(HMENU h) { return get(h) ? TRUE : FALSE; }

HMENU GetMenu(HWND hwnd)
{
    Window* w = find(hwnd);
    return w && !(w->style & WS_CHILD) ? w->menu : nullptr;
}

// A null menu takes the bar away. The menu that was there is not destroyed; it stays with the
// caller.
BOOL SetMenu(HWND hwnd, HMENU menu)
{
    Window* w = find(hwnd);
    if (!w || (w->style & WS_CHILD) || (menu && !get(menu)))
        return FALSE;
    // Measured on both sides of the change: a bar that appears or goes away alters the client
    // height, and the window then needs a WM_SIZE to lay itself out again. Swapping bars of equal
    // height only repaints the frame.
    RECT before = client_rect_in_window(*w);
    w->menu = menu;
    RECT after = client_rect_in_window(*w);
    if (before.bottom - before.top != after.bottom - after.top) {
        invalidate(hwnd, nullptr, true, true);
        send(hwnd, WM_SIZE, IsZoomed(hwnd) ? SIZE_MAXIMIZED : SIZE_RESTORED,
             MAKELPARAM(static_cast<WORD>(after.right - after.left), static_cast<WORD>(after.bottom - after.top)));
    }
    paint_nonclient(hwnd);
    return TRUE;
}

HMENU GetSubMenu(HMENU h, int pos)
{
    Menu* m = get(h);
    if (!m || pos < 0 || pos >= static_cast<int>(m->items.size()))
        return nullptr;
    const MenuItem& it = m->items[pos];
    return (it.flags & MF_POPUP) ? it.sub : nullptr;
}

int GetMenuItemCount(HMENU h)
{
    Menu* m = get(h);
    return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU h, int pos)
{
    Menu* m = get(h);
    if (!m || pos < 0 || pos >= static_cast<int>(m->items.size()))
        return 0xFFFFFFFF;
    const MenuItem& it = m->items[pos];
    if (it.flags & MF_POPUP)
        return 0xFFFFFFFF;
    return static_cast<UINT>(it.id);
}

// size includes the closing zero: "Open" into a buffer of 3 gives "Op" and returns 2. Without a
// buffer the full length is returned. The text is given raw, with its '&' and tab.
int GetMenuStringA(HMENU h, UINT item, LPSTR buffer, int size, UINT flags)
{
    Found f = locate(h, item, flags);
    if (!f.item)
        return 0;
    const std::string& t = f.item->text;
    if (!buffer || size <= 0)
        return static_cast<int>(t.size());
    int n = static_cast<int>(std::min<std::size_t>(t.size(), size - 1));
    std::memcpy(buffer, t.data(), n);
    buffer[n] = '\0';
    return n;
}

UINT GetMenuState(HMENU h, UINT item, UINT flags)
{
    Found f = locate(h, item, flags);
    if (!f.item)
        return 0xFFFFFFFF;
    UINT state = f.item->flags & (kStateBits | kTypeBits);
    // A popup answers with its item count above the low byte and its flags in it: three items and
    // no flag but MF_POPUP (0x10) give 0x310. A destroyed submenu counts as 0, since its -1 would
    // set all the high bits. Only a search by position gets here, as locate does not match a popup
    // by id.
    if (f.item->flags & MF_POPUP)
        return (static_cast<UINT>(std::max(0, GetMenuItemCount(f.item->sub))) << 8) | (state & 0xFF);
    return state;
}

// A popup's handle must be live. From then on the submenu goes with this menu: DestroyMenu on the
// parent destroys it too.
BOOL AppendMenuA(HMENU h, UINT flags, UINT_PTR id, LPCSTR text)
{
    Menu* m = get(h);
    if (!m || ((flags & MF_POPUP) && !get(reinterpret_cast<HMENU>(id))))
        return FALSE;
    m->items.push_back(make_item(flags, id, text));
    return TRUE;
}

BOOL InsertMenuA(HMENU h, UINT position, UINT flags, UINT_PTR id, LPCSTR text)
{
    Menu* m = get(h);
    if (!m || ((flags & MF_POPUP) && !get(reinterpret_cast<HMENU>(id))))
        return FALSE;
    MenuItem item = make_item(flags, id, text);
    if (flags & MF_BYPOSITION) {
        // A position past the end appends, so 0xFFFFFFFF always means last.
        std::size_t at = std::min<std::size_t>(position, m->items.size());
        m->items.insert(m->items.begin() + static_cast<std::ptrdiff_t>(at), item);
        return TRUE;
    }
    // By command the new item goes before the one found, in whichever submenu holds it. When none
    // is found it is added at the end of h.
    Found f = locate(h, position, MF_BYCOMMAND);
    if (!f.item) {
        m->items.push_back(item);
        return TRUE;
    }
    Menu* host = get(f.menu);
    host->items.insert(host->items.begin() + f.index, item);
    return TRUE;
}

BOOL ModifyMenuA(HMENU h, UINT position, UINT flags, UINT_PTR id, LPCSTR text)
{
    Found f = locate(h, position, flags);
    if (!f.item)
        return FALSE;
    if ((flags & MF_POPUP) && !get(reinterpret_cast<HMENU>(id)))
        return FALSE;
    // Noted before the item is overwritten, since the item is the only place that holds the old
    // submenu's handle. It is kept alive when the new item uses the same submenu.
    HMENU old_sub = (f.item->flags & MF_POPUP) ? f.item->sub : nullptr;
    *f.item = make_item(flags, id, text);
    // A popup replaced by something else is destroyed with its items.
    if (old_sub && old_sub != f.item->sub)
        DestroyMenu(old_sub);
    return TRUE;
}

namespace {
BOOL remove_item(HMENU h, UINT position, UINT flags, bool destroy)
{
    Found f = locate(h, position, flags);
    if (!f.item)
        return FALSE;
    // Read before the erase, after which f.item no longer points at this item.
    HMENU sub = (f.item->flags & MF_POPUP) ? f.item->sub : nullptr;
    Menu* host = get(f.menu);
    host->items.erase(host->items.begin() + f.index);
    if (destroy && sub)
        DestroyMenu(sub);
    return TRUE;
}
}  // namespace

// The two differ only in the submenu: DeleteMenu destroys it, RemoveMenu leaves it alive and the
// caller has to destroy or reuse it.
BOOL DeleteMenu(HMENU h, UINT position, UINT flags) { return remove_item(h, position, flags, true); }
BOOL RemoveMenu(HMENU h, UINT position, UINT flags) { return remove_item(h, position, flags, false); }

// Returns the earlier gray and disabled bits, so 0 means that the item was enabled and -1 that
// there is no such item. MF_ENABLED is 0 and clears both bits. Nothing is repainted here.
BOOL EnableMenuItem(HMENU h, UINT item, UINT flags)
{
    Found f = locate(h, item, flags);
    if (!f.item)
        return -1;
    UINT old = f.item->flags & (MF_GRAYED | MF_DISABLED);
    f.item->flags = (f.item->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return static_cast<BOOL>(old);
}

DWORD CheckMenuItem(HMENU h, UINT item, UINT flags)
{
    Found f = locate(h, item, flags);
    if (!f.item)
        return 0xFFFFFFFF;
    DWORD old = f.item->flags & MF_CHECKED;
    f.item->flags = (f.item->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    return old;
}

BOOL DrawMenuBar(HWND hwnd)
{
    Window* w = find(hwnd);
    if (!w || !GetMenu(hwnd))
        return FALSE;
    paint_nonclient(hwnd);
    return TRUE;
}

// Does not return until the menu is closed. With TPM_RETURNCMD the result is the id chosen, or 0,
// and no WM_COMMAND is posted.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*)
{
    if (!get(menu) || !find(owner))
        return FALSE;
    UINT cmd = run_tracking(menu, owner, false, flags, x, y, 0, false);
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(cmd);
    // The owner is looked up again, as it may have been destroyed while the menu was up.
    if (cmd && find(owner))
        PostMessageA(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(cmd), 0), 0);
    return TRUE;
}

// In screen coordinates, from the bar of hwnd or from an open popup. A popup menu that is not on
// the screen has no rectangle and gives FALSE.
BOOL GetMenuItemRect(HWND hwnd, HMENU menu, UINT item, LPRECT rect)
{
    Menu* m = get(menu);
    if (!m || !rect || item >= m->items.size())
        return FALSE;
    if (hwnd && GetMenu(hwnd) == menu)
        return menubar_item_rect(hwnd, static_cast<int>(item), rect) ? TRUE : FALSE;
    for (const auto& [window, shown] : shown_popups()) {
        if (shown.menu != menu)
            continue;
        // The popup's layout is in its window's coordinates.
        RECT wr{};
        GetWindowRect(window, &wr);
        RECT r = popup_layout(*m, nullptr)[item];
        OffsetRect(&r, wr.left, wr.top);
        *rect = r;
        return TRUE;
    }
    return FALSE;
}

// ---- Accelerators --------------------------------------------------------------

namespace {
// Kept like the menus: handles count up from 0x60000 in steps of 0x10 and are not given out again
// after DestroyAcceleratorTable.
struct AccelTables {
    std::map<HACCEL, std::vector<ACCEL>> all;
    std::uintptr_t next = 0x60000;
};
AccelTables& accels()
{
    static AccelTables t;
    return t;
}

// The popup holding command id in menu (recursively), with its position
// in its parent.
bool holder_of(HMENU menu, UINT id, HMENU* popup, int* index)
{
    // Each submenu's own items are looked at before its deeper ones. A command that sits directly
    // in menu, not in a popup, is not found, and popup and index are written only on success.
    Menu* m = get(menu);
    if (!m)
        return false;
    for (std::size_t i = 0; i < m->items.size(); ++i) {
        const MenuItem& it = m->items[i];
        if (!(it.flags & MF_POPUP))
            continue;
        Menu* sub = get(it.sub);
        if (!sub)
            continue;
        for (const MenuItem& si : sub->items)
            if (!(si.flags & (MF_POPUP | MF_SEPARATOR)) && si.id == id) {
                *popup = it.sub;
                *index = static_cast<int>(i);
                return true;
            }
        if (holder_of(it.sub, id, popup, index))
            return true;
    }
    return false;
}
}  // namespace

HACCEL CreateAcceleratorTableA(const ACCEL* entries, int count)
{
    if (!entries || count <= 0)
        return nullptr;
    auto& t = accels();
    HACCEL h = reinterpret_cast<HACCEL>(t.next);
    t.next += 0x10;
    // The entries are copied, so the caller's array may go away.
    t.all[h] = std::vector<ACCEL>(entries, entries + count);
    return h;
}

HACCEL LoadAcceleratorsA(HINSTANCE, LPCSTR name)
{
    const auto& all = rc::resources().accelerators;
    auto it = all.find(rc::resource_key(name));
    if (it == all.end() || it->second.empty())
        return nullptr;
    return CreateAcceleratorTableA(it->second.data(), static_cast<int>(it->second.size()));
}

int CopyAcceleratorTableA(HACCEL table, LPACCEL entries, int count)
{
    auto& all = accels().all;
    auto it = all.find(table);
    if (it == all.end())
        return 0;
    if (!entries)
        return static_cast<int>(it->second.size());
    int n = std::min<int>(count, static_cast<int>(it->second.size()));
    std::copy(it->second.begin(), it->second.begin() + n, entries);
    return n;
}

BOOL DestroyAcceleratorTable(HACCEL table) { return accels().all.erase(table) ? TRUE : FALSE; }

// Returns 1 when the key belongs to the table, even if no command was sent, and 0 when the caller
// should go on with the message.
int TranslateAcceleratorA(HWND hwnd, HACCEL table, LPMSG msg)
{
    if (!msg || !find(hwnd))
        return 0;
    auto& all = accels().all;
    auto tit = all.find(table);
    if (tit == all.end())
        return 0;
    bool keydown = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
    bool chr = msg->message == WM_CHAR || msg->message == WM_SYSCHAR;
    if (!keydown && !chr)
        return 0;
    // GetKeyState sets the top bit of its result while the key is down, which makes it negative.
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    bool alt = GetKeyState(VK_MENU) < 0;
    // A copy, because the handlers run by the sends below may destroy the table while its entry is
    // still in use.
    std::vector<ACCEL> entries = tit->second;
    for (const ACCEL& a : entries) {
        if (a.fVirt & FVIRTKEY) {
            if (!keydown || a.key != msg->wParam)
                continue;
            // The three modifiers must match exactly: an entry for Ctrl+S does not fire on
            // Ctrl+Shift+S.
            if (((a.fVirt & FSHIFT) != 0) != shift || ((a.fVirt & FCONTROL) != 0) != ctrl ||
                ((a.fVirt & FALT) != 0) != alt)
                continue;
        } else {
            // A character entry is matched on what was typed. Shift and Ctrl have already had
            // their effect on the character, so only Alt is compared.
            if (!chr || a.key != (msg->wParam & 0xFF))
                continue;
            if (((a.fVirt & FALT) != 0) != alt)
                continue;
        }
        // A match: the key is used up whether or not a command follows.
        if (GetCapture() || IsIconic(hwnd))
            return 1;
        HMENU bar = GetMenu(hwnd);
        HMENU popup = nullptr;
        int index = 0;
        if (bar && holder_of(bar, a.cmd, &popup, &index)) {
            // The owner gets the same two messages as if the menu were being opened, so that it
            // can gray or enable the item before its state is read. A command that is in no popup
            // of the bar is sent without this check.
            send(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
            send(hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(static_cast<WORD>(index), 0));
            UINT st = GetMenuState(bar, a.cmd, MF_BYCOMMAND);
            if (st != 0xFFFFFFFF && (st & (MF_GRAYED | MF_DISABLED)))
                return 1;
        }
        // The 1 in the high word marks the command as coming from an accelerator; the menus above
        // post 0 there.
        send(hwnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
        return 1;
    }
    return 0;
}
