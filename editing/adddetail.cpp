// Mode 56: Add Detail.
#include "editing/adddetail.h"

#include <cmath>
#include <memory>
#include <new>

#include "planview/modes/appmsg.h"
#include "planview/draw/drawobjects.h"
#include "planview/modes/inputpnt.h"
#include "planview/modes/modes.h"
#include "planview/modes/outline_entry.h"
#include "planview/modes/picking.h"
#include "planview/bars/prompt.h"
#include "planview/modes/repeatflag.h"
#include "planview/draw/rubberband.h"
#include "planview/modes/sectchoose.h"
#include "planview/bars/selbar.h"
#include "planview/modes/shellmodes.h"
#include "planview/bars/toolwindows.h"
#include "planview/hooks/viewhooks.h"
#include "planview/draw/viewmap.h"
#include "editing/getmatdlg.h"
#include "editing/modetable.h"
#include "geometry/plan_scale.h"
#include "model/message.h"
#include "model/points.h"
#include "model/shellhooks.h"
#include "model/sections.h"
#include "model/settings.h"
#include "platform/mousepos.h"
#include "platform/user.h"
#include "model/units.h"

namespace {

// A mask with one bit for each kind named: 143 = 128 + 8 + 4 + 2 + 1, five bits for five kinds.
constexpr int SECTION_KINDS = 143;  // Regular, Barrel, Cone, Dome, Barrel Dormer
constexpr const char* EDGE_PROMPT = "SELECT ROOF OUTLINE EDGE (F2 to walk through list)    S (Select Points)";
constexpr const char* FIRST_PROMPT = "INPUT FIRST POINT    A (Adjust), R (Reference), S (Select Edge)";
constexpr const char* SECOND_PROMPT = "INPUT SECOND POINT    A (Adjust), R (Reference), S (Select Edge)";

// One state serves the whole mode: on_start makes it, on_end frees it, and cv_adddetail hands it
// to the handlers. Its step decides how a message is read: 0 and 1 take the two points, 2 takes an
// edge. The chosen material is not kept here but in the shared detail_chooser().
std::unique_ptr<ADDDETAIL_STATE> g_state;

PNT2D refpnt() { return PNT2D{ref_point().x, ref_point().y, 0}; }

// The mouse move and the click both come through here, so a click takes its point by the same snap
// and ortho rules that placed the preview.
PNT2D input_point(LPARAM lparam)
{
    const POINT p = lparam_point(lparam);
    double x = 0, y = 0;
    get_inputpoint(p.x, p.y, x, y, PICK_ANY, IS_ORTHO | IS_SNAP_XY, ref_point().x, ref_point().y);
    return PNT2D{x, y, 0};
}

// The temporary figures of the step: the snap marker, and in step 1 the
// rubber band from the first point (inverting: twice erases).
void draw_figures(const ADDDETAIL_STATE& s)
{
    // The band is drawn from the points as they are now, so a change of first, second or step
    // belongs between erase_figures and draw_figures. Changed earlier, the erase would invert a
    // different line and leave the old one on the view.
    RubberDC dc;
    if (s.step == 1)
        rubber_line(dc.get(), s.first, s.second, 0);
    snapmarker_draw(dc.get());
}
void erase_figures(const ADDDETAIL_STATE& s)
{
    RubberDC dc;
    if (s.step == 1)
        rubber_line(dc.get(), s.first, s.second, 1);
    snapmarker_draw(dc.get());
}

void to_points(HWND main, ADDDETAIL_STATE& s)
{
    // Set before refresh_mousemove, so that a mouse move it brings about is handled as a first
    // point and not as edge selection.
    s.step = 0;
    set_modecursor(CURSOR_CROSS2);
    set_prompt(FIRST_PROMPT);
    refresh_mousemove(main);
}

// Erases nothing itself: the band and the marker must be gone before, because at step 2
// erase_figures leaves the band alone.
void to_edges(ADDDETAIL_STATE& s)
{
    s.step = 2;
    set_modecursor(CURSOR_SELECT);
    set_prompt(EDGE_PROMPT);
}

// Reopens the chooser for the next run; false when the mode ended.
bool choose_again(HWND main, ADDDETAIL_STATE& s)
{
    if (!adddetail_choose(main, s)) {
        end_mode();
        return false;
    }
    if (s.step == 0)
        refresh_mousemove(main);
    return true;
}

// What follows a stored run; by_points: it was entered by two points.
void after_run(HWND main, ADDDETAIL_STATE& s, bool by_points)
{
    // With this setting the next run follows at once, without the chooser: the material stays as
    // chosen and the way of entry (points or edge) stays the one just used.
    if (program_settings().adddetail_multiple) {
        if (detail_limit_reached()) {
            end_mode();
            return;
        }
        set_current_detail(-1);
        if (by_points)
            to_points(main, s);
        else
            to_edges(s);
        return;
    }
    // The repeat flag is tested first, so the limit message appears only when another run would
    // have followed.
    if (!get_repeatflag(ADDDETAIL_MODE, -1) || detail_limit_reached()) {
        end_mode();
        return;
    }
    choose_again(main, s);
}

// Also the way out for a cancelled value prompt and for a walk that ends without an edge. With
// multiple runs and the repeat flag both on it reopens the chooser, where another material can be
// picked or Cancel ends the mode; otherwise the mode ends here.
void on_rbutton(HWND main, ADDDETAIL_STATE& s)
{
    if (s.step == 0 || s.step == 1)
        erase_figures(s);
    snapmarker_off();
    if (!program_settings().adddetail_multiple || !get_repeatflag(ADDDETAIL_MODE, -1)) {
        end_mode();
        return;
    }
    choose_again(main, s);
}

void on_mousemove(ADDDETAIL_STATE& s, LPARAM lparam)
{
    if (s.step == 2) {
        update_planwindow_at(lparam);
        return;
    }
    const PNT2D p = input_point(lparam);
    // Erased while s still holds the points last drawn; the new point is stored only after that.
    erase_figures(s);
    if (s.step == 0)
        s.first = p;
    else
        s.second = p;
    snapmarker_set(1, p.x, p.y);
    draw_figures(s);
    coorddisp_points(p.x, p.y, ref_point().x, ref_point().y, 0);
    // The second reading is measured from the reference point while the first point is sought, and
    // from the first point once that is taken.
    if (s.step == 0)
        coorddisp_points(p.x, p.y, ref_point().x, ref_point().y, 1);
    else
        coorddisp_points(p.x, p.y, s.first.x, s.first.y, 1);
    if (view_hooks().update_planwindow)
        view_hooks().update_planwindow(p.x, p.y);
}

// A point taken in step 0 or 1 (a click or a typed point). One below
// zero is refused: nothing taken, the step and its figures as they were.
void take_point(HWND main, ADDDETAIL_STATE& s, const PNT2D& p)
{
    if (p.x < 0.0 || p.y < 0.0) {
        show_stringmsg(601, nullptr);
        return;
    }
    if (s.step == 0) {
        // Must come before step becomes 1, or the erase would invert a band that was never drawn.
        // Setting both points to p then starts the band with no length, not at a left-over second
        // point.
        erase_figures(s);
        s.first = s.second = p;
        s.step = 1;
        snapmarker_set(1, p.x, p.y);
        draw_figures(s);
        set_prompt(SECOND_PROMPT);
        return;
    }
    erase_figures(s);
    snapmarker_off();
    s.second = p;
    // Back to 0 before the run is stored: adddetail_store redraws the view, and a UM_REDRAWTEMP
    // arriving then would draw the finished band again at step 1.
    s.step = 0;
    adddetail_store(main, s.first, s.second);
    after_run(main, s, true);
}

void on_lbutton(HWND main, ADDDETAIL_STATE& s, LPARAM lparam)
{
    if (s.step != 2) {
        take_point(main, s, input_point(lparam));
        return;
    }
    const POINT px = lparam_point(lparam);
    POINT_REC a, b;
    // Roof-plane edges are tried first, the outline only when no plane edge is hit; a and b
    // receive the ends of the edge. A click that hits neither is ignored and the selection goes
    // on.
    if (!pick_point(px.x, px.y, PICK_PLANES, a, b, 1) && !pick_point(px.x, px.y, PICK_OUTLINE, a, b, 1))
        return;
    adddetail_store(main, PNT2D{a.x, a.y, 0}, PNT2D{b.x, b.y, 0});
    after_run(main, s, false);
}

// "A": the pending point at typed distances from the reference point.
void typed_point(HWND main, ADDDETAIL_STATE& s)
{
    const PNT2D pending = s.step == 0 ? s.first : s.second;
    const PNT2D ref = refpnt();
    const double u = world_units_per_foot();
    // The prompts open with the present distances in feet, without sign. With the reference point
    // at (10, 20) feet and the pending point at (13, 16) they offer 3 and 4. In step 1 too they
    // are measured from the reference point, not from the first point.
    double h = std::fabs(pending.x - ref.x) / u, v = std::fabs(pending.y - ref.y) / u;
    if (!cmdline_getvalues(main, "HORIZONTAL:", "VERTICAL:", h, v, UT_FEET, UT_FEET)) {
        on_rbutton(main, s);
        return;
    }
    PNT2D p;
    // The pending point is passed along with the distances because h and v no longer tell on which
    // side of the reference point it lies.
    offset_by_scaled(pending, ref, h, v, p);
    p.flag = 0;
    take_point(main, s, p);
}

void on_key(HWND main, ADDDETAIL_STATE& s, int key)
{
    if (s.step == 2) {
        if (key == VK_F2) {
            walklist_start(0, 1, 0);
        } else if (key == 'S') {
            // S switches between the two ways of entry: here from edges to points, below from
            // points to edges, where a first point already taken is dropped.
            to_points(main, s);
        } else {
            mode_defaultkeys(main, key, ref_point().x, ref_point().y);
        }
        return;
    }
    switch (key) {
    case 'A': typed_point(main, s); return;
    case 'R':
        toolbar_setbutton(REFPOINT_COMMAND, 1);
        start_mode(MODE_REFPOINT, 0);
        return;
    case 'S':
        erase_figures(s);
        snapmarker_off();
        to_edges(s);
        return;
    default: mode_defaultkeys(main, key, ref_point().x, ref_point().y); return;
    }
}

void on_start(HWND main)
{
    try {
        g_state = std::make_unique<ADDDETAIL_STATE>();
    } catch (const std::bad_alloc&) {
        // No state exists at this point, so the current mode and the toolbar button are reset
        // directly and the function leaves before anything uses g_state.
        show_stringmsg(MSG_OUT_OF_MEMORY, "cv_adddetail");
        set_current_mode(0);
        toolbar_setbutton(ADDDETAIL_COMMAND, 0);
        return;
    }
    snapmarker_off();
    ADDDETAIL_STATE& s = *g_state;
    s.edge_first = 1;
    s.step = 0;
    // The section is checked before the tests below, which ask about its kind and its number of
    // runs. A refused start ends the mode before the menu bar is disabled.
    if (!project_flags().project_open || !current_section()) {
        show_stringmsg(MSG_NO_PROJECT, nullptr);
        end_mode();
        return;
    }
    if (require_section_kind(SECTION_KINDS) == 0 || detail_limit_reached()) {
        end_mode();
        return;
    }
    disable_menubar();
    giline_disable();
    toolbar_setoptions(0, 1, 1, 1, 1);
    create_dottedpen();
    if (!adddetail_choose(main, s))
        end_mode();
}

void on_end()
{
    snapmarker_off();
    delete_rubberpens();
    g_state.reset();
    mode_finish_ui(0, ADDDETAIL_COMMAND);
    mode_end_checkpoint(ADDDETAIL_COMMAND);
}

}  // namespace

ADDDETAIL_STATE* adddetail_state() { return g_state.get(); }

int detail_limit_reached()
{
    // With 999 runs one more is allowed, with 1000 none. Asking has a visible effect, the message,
    // so call this only where a refusal should be shown.
    if (count_details() < MAX_DETAIL_RUNS)
        return 0;
    show_stringmsg(603, "Details");
    return 1;
}

int adddetail_choose(HWND window, ADDDETAIL_STATE& s)
{
    set_current_detail(-1);
    giline_select_detail();
    DETAIL_CHOOSER& c = detail_chooser();
    c.material = c.last_add_material;
    // The dialog starts from the material and override last confirmed here. They are saved again
    // only after OK, so Cancel leaves them as they were.
    c.override_flag = c.last_add_override;
    if (!run_getmatdlg(window, 0))
        return 0;
    c.last_add_material = c.material;
    c.last_add_override = c.override_flag;
    if (s.edge_first) {
        to_edges(s);
    } else {
        s.step = 0;
        set_modecursor(CURSOR_CROSS2);
        set_prompt(FIRST_PROMPT);
    }
    return 1;
}

void adddetail_store(HWND, const PNT2D& first, const PNT2D& second)
{
    // The code is made from the chooser as it stands at this moment, so anything that changes
    // detail_chooser() between the OK and this call changes the stored run.
    const DETAIL_CHOOSER& c = detail_chooser();
    append_detail_run(first, second, write_detail_code(c.material, c.override_flag != 0));
    giline_fill_details();
    project_changed();
    redraw_view(1, 1);
}

LRESULT cv_adddetail(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg == UM_STARTMODE) {
        on_start(main);
        return 0;
    }
    if (msg == UM_ENDMODE) {
        on_end();
        return 0;
    }
    // Start and end are handled above this test because the first creates the state and the second
    // must clean up even if none was made. Other messages are ignored without a state.
    ADDDETAIL_STATE* s = g_state.get();
    if (!s)
        return 0;
    switch (msg) {
    case WM_MOUSEMOVE: on_mousemove(*s, lparam); break;
    case WM_LBUTTONDOWN: on_lbutton(main, *s, lparam); break;
    case WM_RBUTTONDOWN: on_rbutton(main, *s); break;
    case WM_KEYDOWN: on_key(main, *s, static_cast<int>(wparam)); break;
    case UM_RESETCURSOR:
        if (s->step != 2)
            set_modecursor(CURSOR_CROSS2);
        break;
    case UM_REDRAWTEMP:
        // A repaint wipes the inverted figures, so they are drawn once more without an erase. Edge
        // selection has none to restore.
        if (s->step != 2)
            draw_figures(*s);
        break;
    case UM_WALKDONE:
        // 1 means an edge was chosen: the walk's point and its partner are the two ends of the
        // run. Any other result counts as a right click.
        if (LOWORD(wparam) == 1) {
            POINT_REC p, q;
            walklist_get_point(p);
            walklist_get_partnerpoint(q);
            adddetail_store(main, PNT2D{p.x, p.y, 0}, PNT2D{q.x, q.y, 0});
            after_run(main, *s, false);
        } else {
            on_rbutton(main, *s);
        }
        break;
    default: break;
    }
    return 0;
}
