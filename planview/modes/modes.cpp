/*
 * Routes the plan view's input to the one procedure in charge and handles the changeover between
 * modes. dispatch_modeproc looks first at the sub-mode flags, then at the shared MODE_STATE, whose
 * mode number indexes a table filled at run time. modes_on_startmode and modes_on_endmode change
 * that number around the dispatch, so the order of number, flag and message decides which
 * procedure hears a start or an end. The Reference Point mode does not end the running mode but
 * sets it aside and gives it back. The rest serves modes and dialogs: shared keys, cursor moves,
 * the idle mode, the F2 walk's request and two control subclasses.
 */
#include "planview/modes/modes.h"
#include "planview/draw/navigate.h"

#include "planview/bars/quickmenu.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

#include "planview/modes/appmsg.h"
#include "planview/draw/drawobjects.h"
#include "planview/modes/helptopic.h"
#include "planview/modes/inputpnt.h"
#include "planview/bars/prompt.h"
#include "planview/bars/selbar.h"
#include "planview/bars/subclass.h"
#include "planview/modes/picking.h"
#include "planview/bars/toolwindows.h"
#include "planview/hooks/viewhooks.h"
#include "planview/draw/viewmap.h"
#include "geometry/plan_scale.h"
#include "model/planview_hooks.h"
#include "model/points.h"
#include "model/shellhooks.h"
#include "model/settings.h"
#include "model/strhelp.h"
#include "model/winutil.h"
#include "platform/controls.h"
#include "platform/menu.h"
#include "platform/paths.h"
#include "platform/user.h"

namespace {

// Index 0 stays null, because register_modeproc refuses it and modeproc_of answers the idle mode
// itself. As a function-local static the table is built on first use, so registration works
// however early it comes.
std::array<MODEPROC, MODE_LAST + 1>& table()
{
    static std::array<MODEPROC, MODE_LAST + 1> t{};
    return t;
}

// Indexed by SUBMODE, so the array size must follow that enum.
std::array<MODEPROC, 3>& submodes()
{
    static std::array<MODEPROC, 3> s{};
    return s;
}

int g_selectdetail = 0;
int g_select = 0;
// Null until a reader is installed; objectwalk_running then reports 0.
int (*g_objectwalk)() = nullptr;

// The send is synchronous: on return the main window has already handled the message. Without a
// main window nothing is sent and the result is 0.
LRESULT send_main(UINT msg, WPARAM wparam = 0, LPARAM lparam = 0)
{
    HWND main = main_window();
    return main ? SendMessageA(main, msg, wparam, lparam) : 0;
}

// All four edges count as inside, unlike a Win32 RECT, whose right and bottom are exclusive.
bool in_plan_area(POINT client)
{
    const PIXEL_AREA& a = view_window().area;
    return client.x >= a.left && client.x <= a.right && client.y >= a.top && client.y <= a.bottom;
}

// The cursor's position in the window's client area.
POINT cursor_client(HWND window)
{
    POINT p{};
    GetCursorPos(&p);
    ScreenToClient(window, &p);
    return p;
}

// Packs each coordinate into 16 bits. Receivers must cast the words back to int16_t to keep
// negative positions: -5 travels as 0xFFFB and reads back as -5, but as 65531 without the cast.
LPARAM point_lparam(POINT p) { return MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)); }

// Mode 15 over the running mode: what it had is kept for the pop.
void push_mode(HWND main)
{
    MODE_STATE& m = mode_state();
    if (m.mode_num != 0) {
        prompt_save();
        m.saved_cursor = reinterpret_cast<HCURSOR>(GetClassLongPtrA(main, GCLP_HCURSOR));
        m.saved_topic = get_helptopic();
    }
    set_helptopic(1004);  // the Reference Point mode's topic
    m.refpoint_active = 1;
    // Taken before mode_num is overwritten. Started from idle this stores 0, which pop_mode reads
    // as nothing to restore.
    m.pushed_mode = m.mode_num;
    m.mode_num = MODE_REFPOINT;
}

// Undoes push_mode. The saved prompt, cursor and topic are used only when pushed_mode is not 0,
// since push_mode saves them only then.
void pop_mode(HWND main)
{
    MODE_STATE& m = mode_state();
    m.refpoint_active = 0;
    if (m.pushed_mode != 0) {
        prompt_restore();
        SetClassLongPtrA(main, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(m.saved_cursor));
        set_helptopic(m.saved_topic);
        // The number goes back before the messages below are sent, so that whatever they route
        // through dispatch_modeproc reaches the resumed mode and not mode 15.
        m.mode_num = m.pushed_mode;
        m.pushed_mode = 0;
        SendMessageA(main, UM_RESETCURSOR, 0, 0);
        SendMessageA(main, UM_REFPOINTLEAVE, 0, 0);
        refresh_mousemove(main);
    } else {
        m.mode_num = 0;
        clear_helptopic();
    }
    repaint_toolwindows();
}

// Without a main window or menu the count is 0 and the loop does nothing. DrawMenuBar is needed
// because changing item states does not repaint the bar.
void enable_menubar_items(UINT state)
{
    HWND main = main_window();
    HMENU bar = main ? GetMenu(main) : nullptr;
    for (int i = 0, n = bar ? GetMenuItemCount(bar) : 0; i < n; ++i)
        EnableMenuItem(bar, static_cast<UINT>(i), MF_BYPOSITION | state);
    if (main)
        DrawMenuBar(main);
}

// ---- Control subclasses ----

SubclassTable& name_edits()
{
    static SubclassTable t;
    return t;
}

// The allow-period flag of each subclassed name edit.
std::map<HWND, int>& name_periods()
{
    static std::map<HWND, int> m;
    return m;
}

// Expects c already in upper case; a lower-case letter is refused. Backspace passes because it
// arrives as WM_CHAR too, and refusing it would stop the user deleting.
bool name_char_allowed(int c, int allow_period)
{
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == VK_BACK || c == ' ')
        return true;
    if (c == '.')
        return allow_period >= 1;
    if (c == '/')
        return allow_period == 2;
    // The test for 0 matters: strchr also finds the terminating null, so character 0 would
    // otherwise count as allowed.
    return c != 0 && std::strchr("!#$%&'()+,-;=[]^_{}~@`", c) != nullptr;
}

// Filters WM_CHAR only. A letter is folded to upper case first ('a' 97 becomes 'A' 65), then
// checked, and the folded code is what the edit control receives; a refused character is swallowed
// by returning 0.
LRESULT nameedit_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    WNDPROC previous = name_edits().previous(hwnd, msg);
    // Read before the erase below, because operator[] would create the entry again if it ran
    // afterwards.
    int allow_period = name_periods()[hwnd];
    if (msg == WM_NCDESTROY)
        name_periods().erase(hwnd);
    if (msg == WM_CHAR) {
        int c = static_cast<unsigned char>(wparam);
        if (c >= 'a' && c <= 'z')
            c -= 'a' - 'A';
        if (!name_char_allowed(c, allow_period))
            return 0;
        wparam = static_cast<WPARAM>(c);
    }
    return SubclassTable::pass(previous, hwnd, msg, wparam, lparam);
}

SubclassTable& range_lists()
{
    static SubclassTable t;
    return t;
}

// The visible item under a client point, -1 when none.
int item_at(HWND list, POINT p)
{
    int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    RECT client{};
    GetClientRect(list, &client);
    for (int i = static_cast<int>(SendMessageA(list, LB_GETTOPINDEX, 0, 0)); i >= 0 && i < count; ++i) {
        RECT r{};
        if (SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r)) == LB_ERR)
            break;
        // Items are laid out downward from the top index, so the first one starting below the
        // client area ends the search.
        if (r.top >= client.bottom)
            break;
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom)
            return i;
    }
    return -1;
}

// Replaces the list box's own Shift+click when an item is hit; a click on empty space or without
// Shift goes on to the previous procedure. Example: caret on selected item 2, Shift+click on 5
// selects 2 to 5 and moves the caret to 5; had item 2 been clear, 2 to 5 would be cleared.
LRESULT rangelist_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    WNDPROC previous = range_lists().previous(hwnd, msg);
    if (msg == WM_LBUTTONDOWN && (wparam & MK_SHIFT) && SendMessageA(hwnd, LB_GETCOUNT, 0, 0) > 0) {
        POINT p{static_cast<std::int16_t>(LOWORD(lparam)), static_cast<std::int16_t>(HIWORD(lparam))};
        int hit = item_at(hwnd, p);
        if (hit >= 0) {
            int caret = static_cast<int>(SendMessageA(hwnd, LB_GETCARETINDEX, 0, 0));
            if (caret < 0)
                caret = hit;
            BOOL select = SendMessageA(hwnd, LB_GETSEL, static_cast<WPARAM>(caret), 0) > 0;
            int lo = std::min(caret, hit), hi = std::max(caret, hit);
            SendMessageA(hwnd, LB_SELITEMRANGE, static_cast<WPARAM>(select), MAKELPARAM(lo, hi));
            SendMessageA(hwnd, LB_SETCARETINDEX, static_cast<WPARAM>(hit), 0);
            // A selection changed by messages raises no notification, so the parent is told here
            // as if the user had clicked.
            SendMessageA(GetParent(hwnd), WM_COMMAND,
                         MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(hwnd)), LBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(hwnd));
            return 0;
        }
    }
    return SubclassTable::pass(previous, hwnd, msg, wparam, lparam);
}

// ---- The idle mode ----

void idle_mousemove(LPARAM lparam)
{
    double ox = ref_point().x, oy = ref_point().y;
    // Without a reference point the lower left corner of the plan area serves as origin for
    // snapping and for the displayed distances; this needs an open project.
    if (ox == -1.0) {
        if (!project_flags().project_open)
            return;
        const PIXEL_AREA& a = view_window().area;
        screentoworld(a.left, a.bottom, ox, oy);
    }
    POINT p = {static_cast<std::int16_t>(LOWORD(lparam)), static_cast<std::int16_t>(HIWORD(lparam))};
    double x = 0, y = 0;
    screentoworld(p.x, p.y, x, y);
    snap_point(x, y, ox, oy);
    if (view_hooks().update_planwindow)
        view_hooks().update_planwindow(x, y);
    coorddisp_points(x, y, ox, oy, 0);
}

std::string trimmed(std::string text)
{
    trim_blanks(text, 1);
    return text;
}

std::string current_section_name()
{
    SECT_NODE* cur = current_section();
    return cur ? trimmed(cur->rec.name) : std::string();
}

// A double-click on another section makes that section current; within the current one, unless it
// is PROJECT, it can only change the detail. The roof object under the point is then picked in
// either case, and one redraw at the end shows all the changes.
void idle_doubleclick(LPARAM lparam)
{
    if (!project_flags().project_open)
        return;
    int px = static_cast<std::int16_t>(LOWORD(lparam)), py = static_cast<std::int16_t>(HIWORD(lparam));
    char name[SECT_NAME_LEN + 1] = {};
    pick_section(px, py, name, 1);
    std::string picked = trimmed(name);
    const VIEW_HOOKS& h = view_hooks();
    if (!iequals(picked, current_section_name())) {
        giline_apply_section(picked.c_str(), 0);
        set_hilitesection();
        giline_fill_details();
        giline_select_section();
        giline_select_detail();
        // Comes after the new section is applied, because the reference point is taken from the
        // current section's outline.
        reset_refpoint_marked();
    } else if (!iequals(picked, "PROJECT")) {
        int detail = -1;
        if (pick_detail(px, py, detail) && detail != current_detail()) {
            set_current_detail(detail);
            giline_select_detail();
        }
    }
    // Without a pick hook, id stays -1 and is still handed to set_currentobject.
    int id = -1, kind = 0;
    if (h.objects_pick)
        h.objects_pick(px, py, id, kind);
    if (h.set_currentobject)
        h.set_currentobject(id, kind);
    if (iequals(picked, "PROJECT") && h.refpoint_to_currentobject)
        h.refpoint_to_currentobject();
    giline_select_object();
    redraw_view(1, 1);
}

}  // namespace

// ---- Table and sub-modes ----

void register_modeproc(int mode, MODEPROC proc)
{
    if (mode >= 1 && mode <= MODE_LAST)
        table()[static_cast<std::size_t>(mode)] = proc;
}

// Callers must expect null, both for an unregistered number and for one outside the table.
MODEPROC modeproc_of(int mode)
{
    if (mode == MODE_IDLE)
        return idle_mode_proc;
    if (mode < 1 || mode > MODE_LAST)
        return nullptr;
    return table()[static_cast<std::size_t>(mode)];
}

void register_submode(SUBMODE which, MODEPROC proc)
{
    if (which >= SUBMODE_SELECTDETAIL && which <= SUBMODE_OBJECTWALK)
        submodes()[static_cast<std::size_t>(which)] = proc;
}

int selectdetail_active() { return g_selectdetail; }
int selectmode_active() { return g_select; }
void set_selectdetail_flag(int on) { g_selectdetail = on ? 1 : 0; }
void set_selectmode_flag(int on) { g_select = on ? 1 : 0; }
void set_objectwalk_reader(int (*active)()) { g_objectwalk = active; }
int objectwalk_running() { return g_objectwalk && g_objectwalk() ? 1 : 0; }
int submode_active() { return selectdetail_active() || selectmode_active() || objectwalk_running(); }

MODE_STATE& mode_state()
{
    static MODE_STATE s;
    return s;
}
int current_mode() { return mode_state().mode_num; }
void set_current_mode(int mode) { mode_state().mode_num = mode; }

// An active sub-mode without a procedure drops the message; it does not fall through to the mode
// beneath.
LRESULT dispatch_modeproc(HWND window, UINT msg, WPARAM wparam, LPARAM lparam)
{
    MODEPROC proc = nullptr;
    if (selectdetail_active())
        proc = submodes()[SUBMODE_SELECTDETAIL];
    else if (selectmode_active())
        proc = submodes()[SUBMODE_SELECT];
    else if (objectwalk_running())
        proc = submodes()[SUBMODE_OBJECTWALK];
    else
        proc = modeproc_of(current_mode());
    return proc ? proc(window, msg, wparam, lparam) : 0;
}

// ---- Starting and ending ----

LRESULT start_mode(int mode, int sub)
{
    if (mode == MODE_REFPOINT)
        send_main(UM_REFPOINTENTER);
    return send_main(UM_STARTMODE, mode_value(mode, sub));
}

void end_mode() { send_main(UM_ENDMODE); }

// Two rounds cover mode 15 over another mode: the first end pops to the pushed mode, the second
// ends that one. An object walk takes one round more, since its end leaves the mode running. The
// bound keeps a mode that does not end from looping forever.
void end_running_modes(HWND main)
{
    for (int guard = 0; guard < 4 && current_mode() != 0; ++guard)
        SendMessageA(main, UM_ENDMODE, 0, 0);
}

void modes_on_startmode(HWND main, WPARAM wparam, LPARAM lparam)
{
    MODE_STATE& m = mode_state();
    int mode = LOWORD(wparam);
    // No hints while a mode runs: one showing goes at once.
    if (HWND tip = hovertip_window(); tip && IsWindow(tip))
        SendMessageA(tip, UM_TIPHIDE, 0, 0);
    if (mode == MODE_REFPOINT) {
        // Mode 15 runs once: a second start would lose the pushed mode.
        if (m.refpoint_active)
            return;
        push_mode(main);
    } else {
        if (m.mode_num != 0) {
            // A shortcut into another mode: the running one ends properly
            // first, keeping the new command's topic.
            int topic = get_helptopic();
            // Ending a mode clears the help topic, so the new command's topic is read before and
            // set again after.
            end_running_modes(main);
            set_helptopic(topic);
        }
        // Set before the dispatch below, which finds the new procedure through this number.
        m.mode_num = mode;
    }
    dispatch_modeproc(main, UM_STARTMODE, wparam, lparam);
}

void modes_on_endmode(HWND main, WPARAM wparam, LPARAM lparam)
{
    // A sub-mode running over the mode ends with it: it hears the end (and
    // frees what it holds), its flag is cleared, and the mode beneath still
    // hears the end.
    if (selectdetail_active()) {
        // Sent while the flag is still set, since the flag is what routes it to the sub-mode.
        // Clearing it first would give the mode beneath the end twice.
        dispatch_modeproc(main, UM_ENDMODE, wparam, lparam);
        set_selectdetail_flag(0);
    }
    if (selectmode_active()) {
        dispatch_modeproc(main, UM_ENDMODE, wparam, lparam);
        set_selectmode_flag(0);
    }
    // Noted before the dispatch, because the walk may stop during it and the reader would then
    // answer 0, ending the mode as well.
    bool objectwalk = objectwalk_running() != 0;
    dispatch_modeproc(main, UM_ENDMODE, wparam, lparam);
    if (objectwalk)
        return;
    if (current_mode() == MODE_REFPOINT) {
        pop_mode(main);
    } else {
        mode_state().mode_num = 0;
        clear_helptopic();
    }
}

// ---- Around a mode ----

void disable_menubar() { enable_menubar_items(MF_GRAYED); }
void enable_menubar() { enable_menubar_items(MF_ENABLED); }

// A kind other than 0 or 1 releases no button, for commands started another way. The selection bar
// expects the button id in the high word of wparam.
void mode_finish_ui(int kind, int id)
{
    set_modecursor(CURSOR_ARROW);
    set_prompt("");
    enable_menubar();
    giline_enable();
    toolbar_setoptions(1, 0, 0, 0, 0);
    if (kind == 0) {
        toolbar_setbutton(id, 0);
    } else if (kind == 1) {
        if (HWND bar = giline_window())
            SendMessageA(bar, UM_GIBUTTONUP, static_cast<WPARAM>(id) << 16, 0);
    }
}

void refresh_mousemove(HWND window)
{
    if (!window || !IsWindow(window))
        return;
    // Sent, not posted, so the mode has handled the move when this returns. The wparam of 0
    // reports no button or modifier key as held.
    SendMessageA(window, WM_MOUSEMOVE, 0, point_lparam(cursor_client(window)));
}

// The area test uses client pixels, so it must come before ClientToScreen, which converts p in
// place.
int set_cursor_world(HWND window, double x, double y)
{
    std::int32_t sx = 0, sy = 0;
    worldtoscreen(x, y, sx, sy);
    POINT p{sx, sy};
    if (!window || !in_plan_area(p))
        return 0;
    ClientToScreen(window, &p);
    SetCursorPos(p.x, p.y);
    return 1;
}

void mode_defaultkeys(HWND window, int key, double origin_x, double origin_y)
{
    if (key < VK_RETURN || key > VK_DOWN)
        return;
    // One inch of roof, multiplied by the snap value if there is one: with 24 world units per foot
    // and snapval 6 the step is 24 / 12 x 6 = 12 units.
    double step = world_units_per_foot() / 12.0;
    if (program_settings().snapval != 0.0)
        step *= program_settings().snapval;
    POINT cursor = cursor_client(window);
    if (key == VK_RETURN) {
        // Posted, so the click is handled after the current key message. Outside the plan area
        // Enter does nothing, while Esc below works anywhere.
        if (in_plan_area(cursor))
            PostMessageA(window, WM_LBUTTONDOWN, 0, point_lparam(cursor));
        return;
    }
    if (key == VK_ESCAPE) {
        PostMessageA(window, WM_RBUTTONDOWN, 0, point_lparam(cursor));
        return;
    }
    // World x grows to the left and y downward.
    double dx = 0, dy = 0;
    switch (key) {
    case VK_LEFT: dx = step; break;
    case VK_RIGHT: dx = -step; break;
    case VK_UP: dy = -step; break;
    case VK_DOWN: dy = step; break;
    case VK_HOME: dx = step, dy = -step; break;
    case VK_PRIOR: dx = -step, dy = -step; break;
    case VK_END: dx = step, dy = step; break;
    case VK_NEXT: dx = -step, dy = step; break;
    default: return;
    }
    double x = 0, y = 0;
    screentoworld(cursor.x, cursor.y, x, y);
    // Starting on the snap grid and adding whole steps keeps the target on the grid.
    snap_point(x, y, origin_x, origin_y);
    std::int32_t sx0 = 0, sy0 = 0;
    worldtoscreen(x, y, sx0, sy0);
    // Whole steps until the pixel changes (a bounded number of them).
    for (int i = 0; i < 100000; ++i) {
        x += dx;
        y += dy;
        std::int32_t sx = sx0, sy = sy0;
        worldtoscreen(x, y, sx, sy);
        if (sx != sx0 || sy != sy0)
            break;
    }
    // A target outside the plan area leaves the cursor where it was.
    set_cursor_world(window, x, y);
}

// ---- The idle mode ----

LRESULT idle_mode_proc(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    switch (msg) {
    case WM_KEYDOWN:
        idle_viewkeys(static_cast<int>(wparam));
        return 0;
    case WM_MOUSEMOVE:
        idle_mousemove(lparam);
        return 0;
    case WM_LBUTTONDBLCLK:
        idle_doubleclick(lparam);
        return 0;
    case WM_RBUTTONDOWN:
        quick_popupmenu(main, POINT{static_cast<std::int16_t>(LOWORD(lparam)), static_cast<std::int16_t>(HIWORD(lparam))});
        return 0;
    default:
        return 0;
    }
}

// ---- The F2 walk request ----

WALKLIST_REQUEST& walklist_request()
{
    static WALKLIST_REQUEST r;
    return r;
}

// The request and the flag must be complete before the send, which runs the handler at once. The
// point and partner are not reset, so until a walk stores new ones they still hold the earlier
// values.
void walklist_start(int kind, int value, int option)
{
    WALKLIST_REQUEST& r = walklist_request();
    r.kind = kind;
    r.value = value;
    r.option = option;
    r.result = 0;
    set_selectmode_flag(1);
    send_main(UM_WALKLIST);
}

void walklist_get_point(POINT_REC& out) { out = walklist_request().point; }
void walklist_get_partnerpoint(POINT_REC& out) { out = walklist_request().partner; }

// ---- Control subclasses ----

bool is_name_text(std::string_view text, int allow_period)
{
    if (text.empty())
        return false;
    for (char ch : text) {
        int c = static_cast<unsigned char>(ch);
        if (c >= 'a' && c <= 'z')
            c -= 'a' - 'A';
        if (c == VK_BACK || !name_char_allowed(c, allow_period))
            return false;
    }
    return true;
}

void subclass_nameedit(HWND combo, int allow_period)
{
    HWND edit = combo ? ChildWindowFromPoint(combo, POINT{5, 5}) : nullptr;
    // ChildWindowFromPoint returns the parent itself when no child lies at the point, and the
    // combo box must not be subclassed in place of its edit. A null combo also ends here.
    if (edit == combo)
        return;
    subclass_nameedit_control(edit, allow_period);
}

// A control already subclassed keeps its first allow_period; a second call changes nothing. The
// flag is stored before the install so that nameedit_proc finds it from its first message.
void subclass_nameedit_control(HWND edit, int allow_period)
{
    if (!edit || name_edits().has(edit))
        return;
    name_periods()[edit] = allow_period;
    name_edits().install(edit, nameedit_proc);
}

void subclass_rangelistbox(HWND listbox) { range_lists().install(listbox, rangelist_proc); }
