/*
 * Lets the user step through points, edges, dimensions, notes, arrows or details while another
 * mode waits underneath. A list walk takes its task from walklist_request, keeps the candidate in
 * g_walk and stores the accepted choice before UM_WALKDONE goes to the main window; the detail
 * selection keeps an index in globals and answers with UM_SELDONE. Candidates are shown with
 * inverting marks, so a step erases them with the old state, changes it and draws again. Capture
 * and flag are cleared before either answer, because its handler may start the next sub-mode at
 * once. SelectDlg is a modal dialog returning a list number.
 */
#include "planview/modes/walks.h"

#include <array>
#include <cstring>
#include <memory>
#include <new>

#include "planview/modes/appmsg.h"
#include "planview/draw/drawobjects.h"
#include "planview/modes/modes.h"
#include "planview/modes/picking.h"
#include "planview/draw/planmarks.h"
#include "planview/bars/prompt.h"
#include "planview/bars/selbar.h"
#include "planview/hooks/viewhooks.h"
#include "planview/draw/viewmap.h"
#include "model/message.h"
#include "model/points.h"
#include "model/sectnames.h"
#include "model/storehooks.h"
#include "model/winutil.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/paths.h"
#include "platform/user.h"

namespace {

// ---- The list walk -------------------------------------------------------------

struct WALK_STATE {
    std::int32_t kind = 0;
    // Nonzero makes the walk go by edges: partner then moves along with current.
    std::int32_t edge = 0;
    // Tells finish_walk that it has to pop the section again.
    std::int32_t pushed = 0;  // another section made current for the walk
    POINT_REC current;
    POINT_REC partner;
    // first and last are read once at the start and are the places where a step wraps around.
    POINT_REC first;
    POINT_REC last;
    DIMEN_REC record;
};

// Non-null exactly while a list walk runs; walk_running and cv_selectmode go by it.
std::unique_ptr<WALK_STATE> g_walk;
// Outlives g_walk, which is already freed when the handler of UM_WALKDONE asks for the record.
DIMEN_REC g_walked_record;

bool dimen_kind(int kind) { return kind == DK_DIMENSION || kind == DK_NOTE || kind == DK_ARROW; }
// A list with a single point has the same first and last, hence no second end. Marking it twice
// would also invert the same marker away.
bool has_partner(const WALK_STATE& w) { return w.edge && w.first.id != w.last.id; }

// SendMessageA returns only after the handler has run, so whatever the handler relies on must be
// settled before the call.
LRESULT send_main(UINT msg, WPARAM wparam)
{
    HWND main = main_window();
    return main ? SendMessageA(main, msg, wparam, 0) : 0;
}

void with_planview(const WALK_STATE& w, void (*draw)(HDC, const WALK_STATE&))
{
    if (HDC dc = init_mem_hdc(HDC_PLANVIEW, -1)) {
        draw(dc, w);
        release_mem_hdc(dc, HDC_PLANVIEW, -1);
    }
}

// The marks of the candidate, inverting: drawn twice they are gone.
void draw_marks(HDC dc, const WALK_STATE& w)
{
    if (dimen_kind(w.kind)) {
        draw_pntmarker(dc, w.record.x1, w.record.y1);
        // A note is marked at one point, a dimension or an arrow at both ends.
        if (w.kind != DK_NOTE)
            draw_pntmarker(dc, w.record.x2, w.record.y2);
        return;
    }
    draw_pntmarker(dc, w.current.x, w.current.y);
    if (has_partner(w))
        draw_pntmarker(dc, w.partner.x, w.partner.y);
}
void toggle_marks(const WALK_STATE& w) { with_planview(w, draw_marks); }

const char* walk_prompt(int kind, int shift_option)
{
    switch (kind) {
    case DK_DIMENSION: return "[<Shift>] <Tab> Next Dimension, <Enter> Accept, <Esc> Quit";
    case DK_NOTE: return "[<Shift>] <Tab> Next Note, <Enter> Accept, <Esc> Quit";
    case DK_ARROW: return "[<Shift>] <Tab> Next Arrow, <Enter> Accept, <Esc> Quit";
    default:
        return shift_option ? "[<Shift>] <Tab> Next Point, <Enter> (+ <Shift> Low Area and Outline) Accept, <Esc> Quit"
                            : "[<Shift>] <Tab> Next Point, <Enter> Accept, <Esc> Quit";
    }
}

// The walk's end: its state goes, the capture is released, the flag is
// cleared; answer sends UM_WALKDONE.
void finish_walk(int answer_with, bool answer)
{
    // Marks are not erased here: callers do that first, while the state and the pushed section
    // still exist. The pop must precede the reset, which discards the pushed flag.
    if (g_walk && g_walk->pushed)
        fd_pop();
    // Reset before the answer goes out, so that a new walk started by the UM_WALKDONE handler is
    // not wiped out on return.
    g_walk.reset();
    ReleaseCapture();
    set_selectmode_flag(0);
    if (answer)
        send_main(UM_WALKDONE, static_cast<WPARAM>(answer_with));
}

// The section kinds the chooser offers for a list. The set for details is the one giselect_start
// requires in mode 14, so the two should change together.
int section_mask(int kind)
{
    if (kind == PL_LOWAREA)
        return SKM_REGULAR | SKM_DORMER;
    if (kind == PL_DETAILS)
        return SKM_REGULAR | SKM_BARREL | SKM_CONE | SKM_DOME | SKM_BARREL_DORMER;
    return 0xFF;
}

bool root_current()
{
    // False as well when there is no current section.
    SECT_NODE* cur = current_section();
    return cur && iequals(cur->rec.name, "PROJECT");
}

// The section chooser of a walk over another section; true with it pushed.
bool choose_section(WALK_STATE& w)
{
    // Name and exclusion are cleared so that nothing from an earlier use of the chooser carries
    // over.
    set_rooflist_name("");
    set_rooflist_exclude("");
    set_rooflist_mask(section_mask(w.kind));
    char name[SECT_NAME_LEN + 1] = {};
    if (!run_rooflist_dlg(main_window(), 3))
        return false;
    get_rooflist_name(name);
    // The dialog yields a name while start_sec wants a number, so the name is looked up. On a
    // cancel, an unknown name or a failed start_sec, pushed stays 0 and finish_walk pops nothing.
    for (auto& n : sec_list())
        if (iequals(n->rec.name, name)) {
            if (!start_sec(1, n->rec.number))
                return false;
            w.pushed = 1;
            return true;
        }
    return false;
}

void walk_begin()
{
    std::unique_ptr<WALK_STATE> w(new (std::nothrow) WALK_STATE);
    if (!w) {
        show_stringmsg(MSG_OUT_OF_MEMORY, "cv_selectmode");
        // Neither state nor capture exists yet, so only the flag is cleared before the waiting
        // mode hears that nothing was accepted.
        set_selectmode_flag(0);
        send_main(UM_WALKDONE, 0);
        return;
    }
    const WALKLIST_REQUEST& r = walklist_request();
    w->kind = r.kind;
    w->edge = r.value;
    // Handed over before the checks below, so that their failures can go through finish_walk,
    // which also pops a section already pushed.
    g_walk = std::move(w);
    WALK_STATE& s = *g_walk;
    if (dimen_kind(s.kind)) {
        if (d_first_rec(s.kind, s.record) != 1) {
            finish_walk(0, true);
            return;
        }
    } else {
        if (s.kind == WALK_OTHER_SECTION || root_current()) {
            // Replaced before choose_section, because the section mask, the list reads and the
            // prompt all work from the real list kind.
            if (s.kind == WALK_OTHER_SECTION)
                s.kind = PL_OUTLINE;
            if (!choose_section(s)) {
                finish_walk(0, true);
                return;
            }
        }
        // A missing list, a detail list without a current detail, or no first and last point all
        // end the walk as not accepted.
        if (get_mem_list(s.kind) == -1 || (s.kind == PL_DETAILS && current_detail() == -1) ||
            get_first_last_pnt(s.kind, s.first, s.last) == -1) {
            finish_walk(0, true);
            return;
        }
        s.current = s.first;
        // The partner starts one place behind, across the list's ends. With points 1, 2, 3 the
        // first edge is 3-1, and a step forwards makes it 1-2.
        s.partner = s.last;
    }
    set_prompt(walk_prompt(s.kind, r.option));
    set_modecursor(CURSOR_ARROW);
    // Only now are marks on the plan; the failure paths above must not toggle any.
    toggle_marks(s);
    if (HWND main = main_window())
        SetCapture(main);
}

void walk_step(bool forwards)
{
    WALK_STATE& s = *g_walk;
    // Erases the marks at the old place, so it has to come before the state changes.
    toggle_marks(s);
    if (dimen_kind(s.kind)) {
        // Stepping works on a copy. When there is no further record, the copy is restored before
        // the wrap, so the first or last lookup starts from a valid record.
        DIMEN_REC r = s.record;
        if ((forwards ? d_next_rec(s.kind, r) : d_prev_rec(s.kind, r)) != 1) {
            r = s.record;
            forwards ? d_first_rec(s.kind, r) : d_last_rec(s.kind, r);
        }
        s.record = r;
    } else {
        // Moves one point along the linked list and wraps at either end; a neighbour that cannot
        // be read wraps as well. Going backwards with points 1, 2, 3, the edge 1-2 becomes 3-1:
        // current goes from 2 to 1, and partner, standing on first, goes to 3.
        auto step = [&](POINT_REC& p) {
            POINT_REC next;
            if (forwards) {
                if (p.id == s.last.id || get_mem_rec(s.kind, p.next_id, next) == -1)
                    next = s.first;
            } else if (p.id == s.first.id || get_mem_rec(s.kind, p.prev_id, next) == -1) {
                next = s.last;
            }
            p = next;
        };
        step(s.current);
        if (has_partner(s))
            step(s.partner);
    }
    toggle_marks(s);
}

void walk_accept(bool shift)
{
    WALK_STATE& s = *g_walk;
    WALKLIST_REQUEST& r = walklist_request();
    // Without the Shift option the result is left as it was, so walklist_get_shift means something
    // only for walks started with it.
    if (r.option)
        r.result = shift ? 1 : 0;
    toggle_marks(s);
    if (dimen_kind(s.kind)) {
        g_walked_record = s.record;
    } else {
        r.point = s.current;
        // An edge walk over a single point returns that point twice, so the partner is filled in
        // for edge walks even then.
        if (s.edge)
            r.partner = has_partner(s) ? s.partner : s.current;
    }
    finish_walk(1, true);
}

// The high bit of GetKeyState says the key is down; the low bit is only its toggle state.
bool shift_down() { return (GetKeyState(VK_SHIFT) & 0x8000) != 0; }

// ---- The detail selection ---------------------------------------------------------

int g_detail_walk = 0;
// An index from 0 to g_detail_count - 1, the count being taken when F2 starts the walk.
int g_walked_detail = 0;
int g_detail_count = 0;

// Inverts markers on the first two points of the run at most. An index without points draws
// nothing.
void toggle_detail_marks(int index)
{
    std::array<PNT2D, MAX_POLY_PNTS> run{};
    const int n = get_pnt_array(PL_DETAILS, run.data(), index);
    if (n <= 0)
        return;
    if (HDC dc = init_mem_hdc(HDC_PLANVIEW, -1)) {
        for (int i = 0; i < n && i < 2; ++i)
            draw_pntmarker(dc, run[static_cast<std::size_t>(i)].x, run[static_cast<std::size_t>(i)].y);
        release_mem_hdc(dc, HDC_PLANVIEW, -1);
    }
}

// Does not erase marks; a caller in a detail walk toggles them first. All state is cleared before
// the message because cv_refpoint answers UM_SELDONE by starting a list walk.
void selectdetail_answer(int chosen)
{
    ReleaseCapture();
    set_selectdetail_flag(0);
    g_detail_walk = 0;
    send_main(UM_SELDONE, static_cast<WPARAM>(chosen));
}

void detail_walk_move(int delta)
{
    toggle_detail_marks(g_walked_detail);
    // Adding the count keeps the index from going negative, since % keeps the sign in C++. With 5
    // details, index 0 and delta -1 give -1, then 4; index 4 and delta 1 give 0.
    if (g_detail_count > 0)
        g_walked_detail = ((g_walked_detail + delta) % g_detail_count + g_detail_count) % g_detail_count;
    toggle_detail_marks(g_walked_detail);
}

// ---- SelectDlg ----------------------------------------------------------------------

struct ListChoice {
    int bit;
    const char* text;
    int id;
    int list;
};
// Each row ties a mask bit to its button, the button's control id and the list number the dialog
// returns.
constexpr ListChoice LIST_CHOICES[] = {
    {1, "Roof &Outline", 100, PL_OUTLINE},
    {2, "&Low Area", 102, PL_LOWAREA},
    {4, "De&tail", 103, PL_DETAILS},
    {8, "Other &Roof Section", 104, WALK_OTHER_SECTION},
};

// Converts edges, not sizes: width and height in pixels are right - left and bottom - top of the
// result.
RECT dialog_units(HWND dlg, int x, int y, int w, int h)
{
    RECT r{x, y, x + w, y + h};
    MapDialogRect(dlg, &r);
    return r;
}

INT_PTR SelectDlgProc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam)
{
    switch (msg) {
    case WM_INITDIALOG: {
        const int mask = static_cast<int>(lparam);
        HFONT font = reinterpret_cast<HFONT>(SendMessageA(dlg, WM_GETFONT, 0, 0));
        int n = 0;
        for (const ListChoice& c : LIST_CHOICES) {
            if (!(mask & c.bit))
                continue;
            // Buttons are stacked by n, not by table row, so a masked-out choice leaves no gap.
            // Mask 0xF puts four at y 20, 40, 60 and 80, Cancel at 106 and the client height at
            // 154 dialog units.
            RECT r = dialog_units(dlg, 20, 20 + 20 * n, 100, 14);
            HWND b = CreateWindowExA(0, "BUTTON", c.text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, r.left,
                                     r.top, r.right - r.left, r.bottom - r.top, dlg,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), nullptr, nullptr);
            // A button created by hand does not take over the dialog's font by itself.
            if (b && font)
                SendMessageA(b, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
            ++n;
        }
        RECT cancel = dialog_units(dlg, 50, 26 + 20 * n, 40, 14);
        MoveWindow(GetDlgItem(dlg, IDCANCEL), cancel.left, cancel.top, cancel.right - cancel.left,
                   cancel.bottom - cancel.top, TRUE);
        RECT client = dialog_units(dlg, 0, 0, 140, 74 + 20 * n);
        RECT window{}, inner{};
        GetWindowRect(dlg, &window);
        GetClientRect(dlg, &inner);
        // SetWindowPos takes the outer size, so the caption and borders, the difference between
        // window and client rectangle, are added to the wanted client size.
        const int frame_w = (window.right - window.left) - inner.right;
        const int frame_h = (window.bottom - window.top) - inner.bottom;
        SetWindowPos(dlg, nullptr, 0, 0, client.right + frame_w, client.bottom + frame_h,
                     SWP_NOMOVE | SWP_NOZORDER);
        // Centred after the resize, as the position depends on the final size.
        center_window(dlg);
        SetFocus(GetDlgItem(dlg, IDCANCEL));
        // FALSE keeps the focus just set; TRUE would let the dialog manager set its own.
        return FALSE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wparam);
        if (id == IDCANCEL) {
            // Negative because the outline's list number is 0, which is a valid choice.
            EndDialog(dlg, -1);
            return TRUE;
        }
        for (const ListChoice& c : LIST_CHOICES)
            if (c.id == id) {
                EndDialog(dlg, c.list);
                return TRUE;
            }
        return FALSE;
    }
    default:
        return FALSE;
    }
}

}  // namespace

// ---- The list walk ----------------------------------------------------------------

int walklist_get_shift() { return walklist_request().result; }
void get_walked_dimnote(DIMEN_REC& out) { out = g_walked_record; }
int walk_running() { return g_walk ? 1 : 0; }

LRESULT cv_selectmode(HWND, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg == UM_WALKLIST) {
        walk_begin();
        return 0;
    }
    if (!g_walk) {
        // A walk with no state (its start failed) answers nothing more.
        set_selectmode_flag(0);
        return 0;
    }
    switch (msg) {
    case UM_ENDMODE:
        // The mode under the walk ends: the walk goes without an answer.
        toggle_marks(*g_walk);
        finish_walk(0, false);
        return 0;
    case UM_REDRAWTEMP:
        // Inverts once: marks that were showing disappear, and marks wiped by a repaint come back.
        toggle_marks(*g_walk);
        return 0;
    case WM_MOUSEMOVE:
        update_planwindow_at(lparam);
        return 0;
    case WM_LBUTTONDOWN:
        // A click anywhere is a step, like Tab, and not a pick. Only Enter accepts.
        walk_step((wparam & MK_SHIFT) == 0);
        return 0;
    case WM_RBUTTONDOWN:
        // Same ending as Escape: the waiting mode is told that nothing was accepted.
        toggle_marks(*g_walk);
        finish_walk(0, true);
        return 0;
    case WM_KEYDOWN:
        switch (wparam) {
        case VK_TAB: walk_step(!shift_down()); break;
        case VK_RETURN: walk_accept(shift_down()); break;
        case VK_ESCAPE:
            toggle_marks(*g_walk);
            finish_walk(0, true);
            break;
        default: break;
        }
        return 0;
    default:
        return 0;
    }
}

// ---- The detail selection -------------------------------------------------------------

int details_exist_or_say()
{
    if (get_mem_list(PL_DETAILS) != -1 && count_details() > 0)
        return 1;
    show_message("No Details Exist for the Current Section!");
    return 0;
}

void start_selectdetail()
{
    // Set before the message, because the UM_SELDETAIL handler clears the flag again when there is
    // no detail list; set afterwards, it would stay on.
    set_selectdetail_flag(1);
    send_main(UM_SELDETAIL, 0);
}

LRESULT cv_selectdetail(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    const int px = static_cast<std::int16_t>(LOWORD(lparam)), py = static_cast<std::int16_t>(HIWORD(lparam));
    switch (msg) {
    case UM_SELDETAIL:
        if (get_mem_list(PL_DETAILS) == -1) {
            set_selectdetail_flag(0);
            send_main(UM_SELDONE, 0);
            return 0;
        }
        set_modecursor(CURSOR_SELECT);
        if (main)
            SetCapture(main);
        g_detail_walk = 0;
        set_prompt("SELECT DETAIL (F2 to walk through list)");
        return 0;
    case UM_SELDETAILEND:
        if (g_detail_walk)
            toggle_detail_marks(g_walked_detail);
        ReleaseCapture();
        set_selectdetail_flag(0);
        g_detail_walk = 0;
        // Answers by whether a detail is current at this moment, however it came to be chosen.
        send_main(UM_SELDONE, current_detail() != -1 ? 1 : 0);
        return 0;
    case UM_ENDMODE:
        // The mode beneath ends: the selection goes without an answer.
        if (g_detail_walk)
            toggle_detail_marks(g_walked_detail);
        g_detail_walk = 0;
        ReleaseCapture();
        return 0;
    case UM_REDRAWTEMP:
        if (g_detail_walk)
            toggle_detail_marks(g_walked_detail);
        return 0;
    case WM_LBUTTONDOWN:
        // Within the F2 walk a click steps, with Shift backwards. Otherwise it picks, and a miss
        // keeps the selection running.
        if (g_detail_walk) {
            detail_walk_move((wparam & MK_SHIFT) ? -1 : 1);
        } else {
            int index = -1;
            if (pick_detail(px, py, index)) {
                set_current_detail(index);
                giline_select_detail();
                selectdetail_answer(1);
            }
        }
        return 0;
    case WM_RBUTTONDOWN:
        if (g_detail_walk)
            toggle_detail_marks(g_walked_detail);
        selectdetail_answer(0);
        return 0;
    case WM_KEYDOWN: {
        const int key = static_cast<int>(wparam);
        if (!g_detail_walk) {
            if (key == VK_F2) {
                set_modecursor(CURSOR_ARROW);
                g_detail_walk = 1;
                set_prompt("[<Shift>] <Tab> Next, <Enter> Accept, <Esc> Quit");
                g_detail_count = count_details();
                // The walk starts at the first detail, whichever one is current.
                g_walked_detail = 0;
                toggle_detail_marks(g_walked_detail);
            } else {
                mode_defaultkeys(main, key, 0, 0);
            }
            return 0;
        }
        // During the walk, keys other than Tab, Enter and Escape do nothing; mode_defaultkeys sees
        // keys only before F2.
        if (key == VK_TAB) {
            detail_walk_move(shift_down() ? -1 : 1);
        } else if (key == VK_RETURN) {
            toggle_detail_marks(g_walked_detail);
            set_current_detail(g_walked_detail);
            giline_select_detail();
            selectdetail_answer(1);
        } else if (key == VK_ESCAPE) {
            toggle_detail_marks(g_walked_detail);
            selectdetail_answer(0);
        }
        return 0;
    }
    default:
        return 0;
    }
}

// ---- SelectDlg ------------------------------------------------------------------------

int selectdlg_getlist(HWND parent, int mask, int& list)
{
    INT_PTR r = DialogBoxParamA(reinterpret_cast<HINSTANCE>(1), "SelectDlg", parent, SelectDlgProc,
                                static_cast<LPARAM>(mask));
    // On a cancel list is left untouched, so callers must test the answer before reading it.
    if (r < 0)
        return 0;
    list = static_cast<int>(r);
    return 1;
}

void install_walks()
{
    register_submode(SUBMODE_SELECT, cv_selectmode);
    register_submode(SUBMODE_SELECTDETAIL, cv_selectdetail);
}
