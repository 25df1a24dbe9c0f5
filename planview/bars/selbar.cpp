/*
 * Runs a bar with four drawn buttons and three combo boxes that show and change the current
 * section, detail and object. All state sits in one static Bar. An edit normally ends with
 * UM_GIACCEPT or UM_GICANCEL sent to the bar, which leads to commit: it applies the box that last
 * had the focus, or doesn't, and then sets that box from the current state. The boxes are
 * subclassed so that Enter, Esc and focus changes get there. A button runs on release, then stays
 * drawn pressed until UM_GIBUTTONUP names it. The lists must be filled before their selection is
 * set.
 */
#include "planview/bars/selbar.h"

#include <algorithm>
#include <cstdio>
#include <cctype>
#include <cstring>
#include <vector>

#include "planview/modes/appmsg.h"
#include "planview/draw/drawobjects.h"
#include "planview/modes/inputpnt.h"
#include "planview/modes/modes.h"
#include "planview/bars/prompt.h"
#include "planview/bars/subclass.h"
#include "planview/hooks/viewhooks.h"
#include "model/planview_hooks.h"
#include "model/message.h"
#include "model/points.h"
#include "model/shellhooks.h"
#include "model/sections.h"
#include "model/strhelp.h"
#include "model/winutil.h"
#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/menu.h"
#include "platform/paths.h"
#include "platform/resource.h"
#include "platform/user.h"

namespace {

struct Button {
    const char* label;
    int x;
    int width;
};
// The boxes stand between the buttons, each starting 55 pixels from its button's left edge and
// ending 5 before the next button: the section box runs from 60 to 280, and "Detail:" starts at
// 285.
constexpr Button BUTTONS[GI_BUTTONS] = {
    {"Section:", 5, 50}, {"Detail:", 285, 50}, {"Object:", 397, 50}, {"Quick Draw", 647, 75}};
constexpr int BUTTON_TOP = 2;
constexpr int BUTTON_BOTTOM = 26;
constexpr int SECTION_TEXT_MAX = 25;

struct Bar {
    HWND hwnd = nullptr;
    HWND boxes[3] = {};  // section, detail, object
    // Kept after the focus has gone, as commit needs it to know which box to apply. While it is 0,
    // commit applies and restores nothing.
    int focus_box = 0;   // id of the box that took the focus last
    GILINE_STATE st;
};

Bar& bar()
{
    static Bar b;
    return b;
}

// The subclassed controls and the procedures they had.
SubclassTable& subclassed()
{
    static SubclassTable t;
    return t;
}

// The ids must be consecutive in the order section, detail, object, since the difference is the
// array index.
HWND box(int id) { return id >= GI_SECTIONBOX && id <= GI_OBJECTBOX ? bar().boxes[id - GI_SECTIONBOX] : nullptr; }

std::string trimmed(std::string text)
{
    trim_blanks(text, 1);
    return text;
}

// The mouse handlers ask this, not the disabled flag, which only changes how the buttons are
// drawn.
bool buttons_live() { return current_mode() == 0; }

void repaint();

void enable_bar(bool on)
{
    Bar& b = bar();
    for (HWND c : b.boxes)
        if (c)
            EnableWindow(c, on ? TRUE : FALSE);
    b.st.disabled = on ? 0 : 1;
    repaint();
}

void repaint()
{
    if (bar().hwnd && IsWindow(bar().hwnd))
        InvalidateRect(bar().hwnd, nullptr, TRUE);
}

// Right and bottom edges don't count: "Section:" covers x from 5 to 54, and 55 is a miss. Gaps and
// boxes give -1.
int button_at(POINT p)
{
    for (int i = 0; i < GI_BUTTONS; ++i) {
        RECT r = giline_button_rect(i);
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom)
            return i;
    }
    return -1;
}

// The list holds each index once, in the order pressed. Releasing 3 from {0, 3, 2} moves the 2
// down and leaves {0, 2}; pressing a pressed button or releasing a raised one changes nothing.
void set_pressed(int index, bool on)
{
    GILINE_STATE& s = bar().st;
    int* end = s.pressed + s.pressed_count;
    int* at = std::find(s.pressed, end, index);
    if (on && at == end && s.pressed_count < 10)
        s.pressed[s.pressed_count++] = index;
    if (!on && at != end) {
        std::copy(at + 1, end, at);
        --s.pressed_count;
    }
}

std::string status_text(int index)
{
    // Button 0 has string 35 and button 3 string 38, so the strings must stay in button order.
    char text[64] = {};
    if (LoadStringA(nullptr, static_cast<UINT>(35 + index), text, sizeof text) <= 0)
        return {};
    return text;
}

void hover(int index)
{
    GILINE_STATE& s = bar().st;
    // Mouse moves arrive in streams, and this keeps the prompt from being set again while the
    // pointer stays on one button.
    if (index == s.hovered)
        return;
    s.hovered = index;
    set_prompt(index >= 0 ? status_text(index).c_str() : "");
}

std::string combo_text(HWND combo, int index)
{
    LRESULT n = SendMessageA(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (n < 0)
        return {};
    // The reported length leaves out the terminating null that CB_GETLBTEXT writes, hence the
    // extra character. It may also exceed the real length, so the string is cut at the null
    // afterwards.
    std::string s(static_cast<std::size_t>(n) + 1, '\0');
    SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(s.data()));
    s.resize(std::strlen(s.c_str()));
    return s;
}

// The name of a section entry (after its kind prefix).
std::string entry_name(const std::string& entry) { return entry.size() > 4 ? trimmed(entry.substr(4)) : std::string(); }

// Compares without regard to case or outer blanks and passes over deleted sections; the first
// match wins.
SECT_NODE* section_named(const std::string& name)
{
    for (auto& node : sec_list())
        if (node && !node->rec.deleted() && iequals(trimmed(node->rec.name), name))
            return node.get();
    return nullptr;
}

void commit_section()
{
    char text[SECTION_TEXT_MAX + 1] = {};
    GetWindowTextA(box(GI_SECTIONBOX), text, sizeof text);
    std::string typed = text;
    // The field may hold a picked entry such as "[R] DECK" or a bare typed "DECK"; both end up as
    // "DECK". A prefix alone gives an empty name.
    if (typed.size() >= 3 && typed[0] == '[' && typed[2] == ']')
        typed = typed.size() > 4 ? typed.substr(4) : std::string();
    typed = trimmed(typed);
    HWND combo = box(GI_SECTIONBOX);
    int n = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        std::string name = entry_name(combo_text(combo, i));
        // Only names in the list are taken. If none matches, nothing is applied and commit puts
        // the current section back in the field.
        if (!iequals(name, typed))
            continue;
        giline_apply_section(name.c_str(), 1);
        set_hilitesection();
        // The detail list depends on the section, so it is rebuilt after the section is applied
        // and before a detail is selected.
        giline_fill_details();
        giline_select_detail();
        reset_refpoint_marked();
        return;
    }
}

void commit_detail()
{
    HWND combo = box(GI_DETAILBOX);
    int sel = static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0));
    if (sel < 0)
        return;
    int n = std::atoi(combo_text(combo, sel).c_str());
    set_current_detail(n < 0 ? -1 : n);
}

void commit_object()
{
    const VIEW_HOOKS& h = view_hooks();
    int kind = 0, id = -1;
    // Hooks may be unset. Without this one there is no way to tell which object the row stands
    // for, so nothing changes.
    if (!h.objectbox_get || !h.objectbox_get(box(GI_OBJECTBOX), kind, id))
        return;
    if (h.set_currentobject)
        h.set_currentobject(id, kind);
    // Comes after the new object is set, as the reference point is to go to that one and not to
    // the former.
    if (h.refpoint_to_currentobject)
        h.refpoint_to_currentobject();
    redraw_view(1, 1);
}

// UM_GIACCEPT (accept) and UM_GICANCEL: commit or restore the box that had
// the focus, then give the focus to the window named.
void commit(bool accept, HWND focus_to)
{
    Bar& b = bar();
    // Copied first, because the calls below may move the focus and so change focus_box.
    int which = b.focus_box;
    if (accept && project_flags().project_open) {
        if (which == GI_OBJECTBOX)
            commit_object();
        else if (which == GI_DETAILBOX)
            commit_detail();
        else if (which == GI_SECTIONBOX)
            commit_section();
    }
    // Runs for accept and cancel alike. After an accept the box shows what was really applied, and
    // after a cancel or a rejected text it returns to the current value.
    if (which == GI_OBJECTBOX)
        giline_select_object();
    else if (which == GI_DETAILBOX)
        giline_select_detail();
    else if (which == GI_SECTIONBOX)
        giline_select_section();
    // The focus change also brings the CBN_KILLFOCUS that clears edit_open, which closes the edit.
    if (focus_to && IsWindow(focus_to))
        SetFocus(focus_to);
    // A detail selection in progress ends on accept and on cancel. The box is disabled only after
    // the focus was moved off it.
    if (selectdetail_active()) {
        EnableWindow(box(GI_DETAILBOX), FALSE);
        dispatch_modeproc(main_window(), UM_SELDETAILEND, 0, 0);
    }
}

LPARAM main_lparam() { return reinterpret_cast<LPARAM>(main_window()); }

// The subclassed section edit field and the detail and object boxes.
LRESULT box_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    WNDPROC previous = subclassed().previous(hwnd, msg);
    Bar& b = bar();
    // The section box is subclassed at its inner edit field, whose parent is the combo. The other
    // two are subclassed themselves and have the bar as parent.
    bool section_edit = GetParent(hwnd) == box(GI_SECTIONBOX);
    switch (msg) {
    case WM_KILLFOCUS: {
        HWND to = reinterpret_cast<HWND>(wparam);
        // Going from the section field to another box, or to a field inside one, applies the typed
        // section. It is sent before the message is passed on, while edit_open is still 1; later
        // the bar would ignore it.
        if (section_edit && to && b.hwnd && (GetParent(to) == b.hwnd || GetParent(GetParent(to)) == b.hwnd))
            SendMessageA(b.hwnd, UM_GIACCEPT, 0, main_lparam());
        break;
    }
    case WM_SETCURSOR:
        // The bar gets no mouse moves while the pointer is over a box, so the tip and the button
        // hint are taken down from here.
        if (HWND tip = hovertip_window(); tip && IsWindow(tip))
            SendMessageA(tip, UM_TIPHIDE, 0, 0);
        SendMessageA(b.hwnd, UM_GIHOVEROFF, 0, 0);
        break;
    case WM_KEYDOWN:
        if (wparam == VK_RETURN) {
            bool dropped = (hwnd == box(GI_DETAILBOX) && b.st.detail_dropped) ||
                           (hwnd == box(GI_OBJECTBOX) && b.st.object_dropped);
            SendMessageA(b.hwnd, dropped ? UM_GICANCEL : UM_GIACCEPT, 0, main_lparam());
            return 0;
        }
        if (wparam == VK_ESCAPE) {
            SendMessageA(b.hwnd, UM_GICANCEL, 0, main_lparam());
            return 0;
        }
        break;
    case WM_KEYUP:
        // The key press was already handled above, so its release is kept from the control too.
        if (wparam == VK_RETURN || wparam == VK_ESCAPE)
            return 0;
        break;
    case WM_CHAR:
        // An edit field would beep at these characters.
        if (wparam == '\r' || wparam == 0x1B)
            return 0;
        // Typed names become upper case, like the entries that giline_section_entry makes.
        if (section_edit)
            wparam = static_cast<WPARAM>(std::toupper(static_cast<unsigned char>(wparam)));
        break;
    default:
        break;
    }
    return SubclassTable::pass(previous, hwnd, msg, wparam, lparam);
}

void subclass(HWND hwnd) { subclassed().install(hwnd, box_proc); }

HWND make_box(HWND parent, int id, int x, int width, DWORD style)
{
    // The height of 300 includes the dropped list. For a child window the menu argument carries
    // the control id, which later comes back in WM_COMMAND.
    HWND c = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | style, x, 2, width, 300, parent,
                             reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)), nullptr, nullptr);
    SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(list_font()), 0);
    return c;
}

void on_create(HWND hwnd)
{
    Bar& b = bar();
    // A bar created again starts without stale handles, pressed buttons or an open edit.
    b = Bar{};
    b.hwnd = hwnd;
    b.boxes[0] = make_box(hwnd, GI_SECTIONBOX, BUTTONS[0].x + 55, 220, CBS_DROPDOWN | CBS_AUTOHSCROLL);
    b.boxes[1] = make_box(hwnd, GI_DETAILBOX, BUTTONS[1].x + 55, 52, CBS_DROPDOWNLIST);
    b.boxes[2] = make_box(hwnd, GI_OBJECTBOX, BUTTONS[2].x + 55, 190, CBS_DROPDOWNLIST | CBS_AUTOHSCROLL);
    SendMessageA(b.boxes[0], CB_LIMITTEXT, SECTION_TEXT_MAX, 0);
    // Only the section box is an editable combo with a field inside, found here by a point within
    // it. The others are plain drop-down lists that take the keys themselves.
    subclass(ChildWindowFromPoint(b.boxes[0], POINT{5, 5}));
    subclass(b.boxes[1]);
    subclass(b.boxes[2]);
}

void on_box_command(int id, int code)
{
    GILINE_STATE& s = bar().st;
    switch (code) {
    case CBN_SETFOCUS:
        s.edit_open = 1;
        bar().focus_box = id;
        break;
    case CBN_KILLFOCUS:
        s.edit_open = 0;
        break;
    case CBN_DROPDOWN:
        if (id == GI_DETAILBOX)
            s.detail_dropped = 1;
        else if (id == GI_OBJECTBOX)
            s.object_dropped = 1;
        break;
    case CBN_CLOSEUP:
        // Closing the detail or object list applies the selected row at once and gives the focus
        // back to the main window. The section box isn't included: its text waits for Enter, a
        // click on the bar or a move to another box.
        if (id == GI_DETAILBOX || id == GI_OBJECTBOX) {
            (id == GI_DETAILBOX ? s.detail_dropped : s.object_dropped) = 0;
            bar().focus_box = id;
            commit(true, main_window());
        }
        break;
    default:
        break;
    }
}

void quick_draw(HWND hwnd)
{
    // run_button has just marked button 3 as pressed. The index travels in the high word, 3 << 16,
    // and the button is released before the menu opens.
    SendMessageA(hwnd, UM_GIBUTTONUP, static_cast<WPARAM>(3) << 16, 0);
    if (!project_flags().project_open) {
        show_message("No Project is Currently Open.");
        return;
    }
    const VIEW_HOOKS& h = view_hooks();
    std::vector<std::string> templates;
    if (h.drawing_templates)
        templates = h.drawing_templates();
    HMENU menu = CreatePopupMenu();
    // At most 100 templates get the ids 200 to 299, which keeps them clear of the underlay items
    // 100 and 101.
    int n = static_cast<int>(std::min<std::size_t>(templates.size(), 100));
    for (int i = 0; i < n; ++i)
        AppendMenuA(menu, MF_STRING, static_cast<UINT_PTR>(200 + i), templates[static_cast<std::size_t>(i)].c_str());
    if (n > 0)
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    auto shown = [&](int which) { return h.underlay_shown && h.underlay_shown(which) ? MF_CHECKED : 0u; };
    AppendMenuA(menu, MF_STRING | shown(0), 100, "Imported DXF Image");
    AppendMenuA(menu, MF_STRING | shown(1), 101, "Imported Plan Image");
    POINT at{BUTTONS[3].x, BUTTON_BOTTOM};
    ClientToScreen(hwnd, &at);
    // With TPM_RETURNCMD the id comes back here instead of as a WM_COMMAND; 0 means the menu was
    // dismissed, and then the view isn't redrawn.
    UINT chosen = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON | TPM_RETURNCMD, at.x, at.y, 0, hwnd, nullptr));
    DestroyMenu(menu);
    if (chosen == 0)
        return;
    if ((chosen == 100 || chosen == 101) && h.toggle_underlay)
        h.toggle_underlay(static_cast<int>(chosen - 100));
    else if (chosen >= 200 && chosen < 200 + static_cast<UINT>(n) && h.apply_drawingtemplate)
        h.apply_drawingtemplate(templates[chosen - 200]);
    redraw_view(1, 1);
}

void run_button(HWND hwnd, int index)
{
    set_pressed(index, true);
    repaint();
    // The first three buttons start mode 14 with their index as argument and stay pressed until
    // UM_GIBUTTONUP arrives. Quick Draw releases itself.
    if (index < 3)
        start_mode(14, index);
    else
        quick_draw(hwnd);
}

void paint(HWND hwnd, HDC dc)
{
    const GILINE_STATE& s = bar().st;
    HGDIOBJ old_font = SelectObject(dc, standard_font());
    int old_mode = SetBkMode(dc, TRANSPARENT);
    COLORREF old_colour = GetTextColor(dc);
    for (int i = 0; i < GI_BUTTONS; ++i) {
        RECT r = giline_button_rect(i);
        // A button looks down either because its action is still marked as running or because the
        // mouse holds it with the pointer inside.
        int down = giline_button_pressed(i) || (s.held == i && s.held_down);
        draw_buttonframe(dc, r.left, r.top, r.right, r.bottom, down);
        RECT t = r;
        if (down)
            OffsetRect(&t, 2, 2);
        const char* label = BUTTONS[i].label;
        UINT fmt = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
        // A disabled label is drawn twice, white one pixel down and right and then grey on top,
        // for an engraved look.
        if (s.disabled) {
            RECT e = t;
            OffsetRect(&e, 1, 1);
            SetTextColor(dc, RGB(255, 255, 255));
            DrawTextA(dc, label, -1, &e, fmt);
            SetTextColor(dc, RGB(144, 144, 144));
        } else {
            SetTextColor(dc, RGB(0, 0, 0));
        }
        DrawTextA(dc, label, -1, &t, fmt);
    }
    // The context goes back as it came, and the font must no longer be selected by the time
    // painting ends.
    SetTextColor(dc, old_colour);
    SetBkMode(dc, old_mode);
    SelectObject(dc, old_font);
    (void)hwnd;
}

void on_mousemove(HWND hwnd, LPARAM lparam)
{
    GILINE_STATE& s = bar().st;
    if (!buttons_live())
        return;
    // During capture the pointer may be left of or above the bar. The signed cast turns 0xFFFB
    // into -5; unsigned it would be 65531.
    POINT p{static_cast<std::int16_t>(LOWORD(lparam)), static_cast<std::int16_t>(HIWORD(lparam))};
    if (s.held < 0) {
        if (HWND tip = hovertip_window(); tip && IsWindow(tip))
            SendMessageA(tip, UM_TIPHOVER, reinterpret_cast<WPARAM>(hwnd), lparam);
        hover(button_at(p));
        return;
    }
    // While a button is held only that one reacts: it rises when the pointer leaves it and sinks
    // again on return. Other buttons and the hints stay as they are.
    int inside = button_at(p) == s.held ? 1 : 0;
    if (inside != s.held_down) {
        s.held_down = inside;
        repaint();
    }
}

void on_lbuttondown(HWND hwnd, LPARAM lparam)
{
    GILINE_STATE& s = bar().st;
    // Done before the mode check, so a click on the bar applies an open edit even while a mode
    // runs.
    if (s.edit_open)
        SendMessageA(hwnd, UM_GIACCEPT, 0, main_lparam());
    if (!buttons_live())
        return;
    POINT p{static_cast<std::int16_t>(LOWORD(lparam)), static_cast<std::int16_t>(HIWORD(lparam))};
    int i = button_at(p);
    if (i < 0)
        return;
    s.held = i;
    s.held_down = 1;
    // Capture brings the release here even when it happens outside the bar; without it the button
    // could stay held.
    SetCapture(hwnd);
    repaint();
}

void on_lbuttonup(HWND hwnd)
{
    GILINE_STATE& s = bar().st;
    if (!buttons_live() || s.held < 0)
        return;
    ReleaseCapture();
    hover(-1);
    // hover does nothing when no button was hovered, so the prompt is cleared here in any case.
    set_prompt("");
    // Both values are copied and the hold is cleared before the action runs, because Quick Draw
    // opens a menu whose message loop can bring further mouse messages to this window.
    int held = s.held;
    int run = s.held_down;
    s.held = -1;
    s.held_down = 0;
    repaint();
    // Releasing away from the button drops the press without running it.
    if (run)
        run_button(hwnd, held);
}

}  // namespace

LRESULT GilineWndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    Bar& b = bar();
    switch (msg) {
    case WM_CREATE:
        on_create(hwnd);
        return 0;
    case WM_DESTROY:
        // Only the bar that owns the state clears it.
        if (b.hwnd == hwnd)
            b = Bar{};
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        HDC dc = BeginPaint(hwnd, &ps);
        paint(hwnd, dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_COMMAND: {
        int id = LOWORD(wparam);
        if (id >= GI_SECTIONBOX && id <= GI_OBJECTBOX)
            on_box_command(id, HIWORD(wparam));
        return 0;
    }
    case WM_MOUSEMOVE:
        on_mousemove(hwnd, lparam);
        return 0;
    case WM_LBUTTONDOWN:
        on_lbuttondown(hwnd, lparam);
        return 0;
    case WM_LBUTTONUP:
        on_lbuttonup(hwnd);
        return 0;
    case WM_RBUTTONDOWN:
        if (b.st.edit_open)
            SendMessageA(hwnd, UM_GICANCEL, 0, main_lparam());
        return 0;
    case UM_GIACCEPT:
    case UM_GICANCEL:
        // With no box open there is nothing to commit. lparam names the window that gets the focus
        // afterwards; null leaves the focus where it is.
        if (b.st.edit_open)
            commit(msg == UM_GIACCEPT, reinterpret_cast<HWND>(lparam));
        return 0;
    case UM_GIBUTTONUP:
        set_pressed(HIWORD(wparam), false);
        repaint();
        return 0;
    case UM_GIHOVEROFF:
        if (buttons_live() && b.st.hovered >= 0)
            hover(-1);
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    }
}

HWND giline_window() { return bar().hwnd; }

int giline_button_at(POINT client) { return button_at(client); }

void giline_buttontext(char* out, int source, int index)
{
    if (!out)
        return;
    out[0] = '\0';
    // Any other source gives an empty string. out must have room for 80 characters.
    if (source != -3)
        return;
    std::snprintf(out, 80, "%s", status_text(index).c_str());
}

const GILINE_STATE& giline_state() { return bar().st; }

int giline_button_pressed(int index)
{
    const GILINE_STATE& s = bar().st;
    return std::find(s.pressed, s.pressed + s.pressed_count, index) != s.pressed + s.pressed_count ? 1 : 0;
}

RECT giline_button_rect(int index)
{
    // The empty rectangle contains no point, so a bad index can never be hit.
    if (index < 0 || index >= GI_BUTTONS)
        return RECT{};
    const Button& b = BUTTONS[index];
    return RECT{b.x, BUTTON_TOP, b.x + b.width, BUTTON_BOTTOM};
}

void giline_enable() { enable_bar(true); }
void giline_disable() { enable_bar(false); }

void giline_focus(int which)
{
    if (which == 0) {
        // The focus must go to the field inside the combo, found by the same point as in
        // on_create. Values other than 0 and 6 do nothing.
        if (HWND edit = box(GI_SECTIONBOX) ? ChildWindowFromPoint(box(GI_SECTIONBOX), POINT{5, 5}) : nullptr)
            SetFocus(edit);
    } else if (which == 6) {
        if (HWND c = box(GI_DETAILBOX))
            SetFocus(c);
    }
}

// A kind of SK_REGULAR + 2 with the name " deck " gives "[I] DECK"; the root gets "[P] " whatever
// its kind, and an unknown kind "[?] ". The prefix must stay four characters long, because
// entry_name and commit_section cut off that many.
std::string giline_section_entry(char kind, const char* name, bool root)
{
    static const char* const PREFIX = "RCIDOBMA";
    std::string entry = "[P] ";
    if (!root) {
        int k = kind - SK_REGULAR;
        entry = std::string("[") + (k >= 0 && k < 8 ? PREFIX[k] : '?') + "] ";
    }
    return entry + to_upper(trimmed(name ? name : ""));
}

void giline_fill_sections()
{
    HWND combo = box(GI_SECTIONBOX);
    if (!combo)
        return;
    // Emptied before the project check, so that a closed project leaves no old sections in the
    // list.
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    if (!project_flags().project_open)
        return;
    for (auto& node : sec_list()) {
        if (!node || node->rec.deleted())
            continue;
        std::string entry = giline_section_entry(node->rec.kind, node->rec.name, node->rec.number == 0);
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    }
}

void giline_fill_details()
{
    HWND combo = box(GI_DETAILBOX);
    if (!combo)
        return;
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    if (!project_flags().project_open || !current_section())
        return;
    // Row i reads "i", which is why giline_select_detail can use the current detail directly as a
    // row and commit_detail can read the number back.
    for (int i = 0, n = count_details(); i < n; ++i) {
        std::string entry = std::to_string(i);
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    }
}

void giline_fill_objects()
{
    HWND combo = box(GI_OBJECTBOX);
    if (!combo)
        return;
    if (view_hooks().fill_objectbox)
        view_hooks().fill_objectbox(combo);
    else
        SendMessageA(combo, CB_RESETCONTENT, 0, 0);
}

void giline_select_section()
{
    HWND combo = box(GI_SECTIONBOX);
    if (!combo)
        return;
    SECT_NODE* cur = current_section();
    std::string name = cur ? trimmed(cur->rec.name) : std::string();
    int n = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
    int found = -1;
    // Searched by name, since deleted sections are left out and rows don't follow positions in
    // sec_list. With no current section or no match, -1 clears the selection.
    for (int i = 0; i < n && found < 0 && cur; ++i)
        if (iequals(entry_name(combo_text(combo, i)), name))
            found = i;
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
}

void giline_select_detail()
{
    if (HWND combo = box(GI_DETAILBOX))
        SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(current_detail()), 0);
}

void giline_select_object()
{
    HWND combo = box(GI_OBJECTBOX);
    if (combo && view_hooks().select_objectbox)
        view_hooks().select_objectbox(combo);
}

void giline_refill()
{
    // Filling a list drops its selection, so each select call must follow its fill.
    giline_fill_sections();
    giline_select_section();
    giline_fill_details();
    giline_select_detail();
    giline_fill_objects();
    giline_select_object();
}

int giline_apply_section(const char* name, int redraw)
{
    std::string wanted = trimmed(name ? name : "");
    SECT_NODE* cur = current_section();
    // Choosing the section already shown changes nothing, so the current detail survives and no
    // redraw runs. An unknown name below is ignored in the same way.
    if (cur && iequals(trimmed(cur->rec.name), wanted))
        return 0;
    SECT_NODE* node = section_named(wanted);
    if (!node)
        return 0;
    set_current_section(node);
    set_hilitesection();
    // A detail number counts within one section and would mean something else in the new one. It
    // is cleared before the redraw so the view doesn't show it.
    set_current_detail(-1);
    if (redraw == 1)
        redraw_view(1, 1);
    if (view_hooks().refresh_view3d)
        view_hooks().refresh_view3d();
    return 0;
}

int giline_finish_edit(int flag)
{
    Bar& b = bar();
    // 1 says that no edit was open. Otherwise flag 0 accepts and any other value cancels, and the
    // message has been fully handled by the time 0 is returned.
    if (!b.st.edit_open || !b.hwnd)
        return 1;
    SendMessageA(b.hwnd, flag == 0 ? UM_GIACCEPT : UM_GICANCEL, 0, main_lparam());
    return 0;
}
