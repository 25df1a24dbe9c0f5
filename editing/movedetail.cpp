// Modes 49 and 50: Move Detail and Copy Detail.
#include "editing/movedetail.h"

#include <cmath>
#include <memory>
#include <new>
#include <string>

#include "planview/modes/appmsg.h"
#include "planview/draw/drawobjects.h"
#include "planview/modes/helptopic.h"
#include "planview/modes/inputpnt.h"
#include "planview/modes/modes.h"
#include "planview/modes/outline_entry.h"
#include "planview/modes/picking.h"
#include "planview/bars/prompt.h"
#include "planview/draw/rubberband.h"
#include "planview/draw/screendraw.h"
#include "planview/modes/sectchoose.h"
#include "planview/bars/selbar.h"
#include "planview/modes/shellmodes.h"
#include "planview/bars/toolwindows.h"
#include "planview/hooks/viewhooks.h"
#include "planview/draw/viewmap.h"
#include "planview/modes/walks.h"
#include "editing/adddetail.h"
#include "editing/modeparts.h"
#include "editing/modetable.h"
#include "editing/pointedit.h"
#include "objects/objmodes.h"
#include "geometry/plan_scale.h"
#include "materials/details.h"
#include "model/message.h"
#include "model/points.h"
#include "model/shellhooks.h"
#include "model/settings.h"
#include "platform/mousepos.h"
#include "platform/user.h"
#include "model/units.h"
#include "platform/gdi.h"

namespace {

constexpr int SECTION_KINDS = 143;
constexpr int COPYDETAIL_TOPIC = 261;
constexpr const char* POSITION_PROMPT = "POSITION DETAIL    A (Adjust), R (Reference), L (Locator Point)";
constexpr const char* SAME_PLACE = "WARNING: Copy of detail now exists in same place as original.";

// Exists from on_start to on_end. The other handlers receive a reference into it, so such a
// reference must not be used once the mode has ended.
std::unique_ptr<MOVEDETAIL_STATE> g_state;

PNT2D locator(const MOVEDETAIL_STATE& s) { return PNT2D{s.locator_x, s.locator_y, 0}; }

// Shows the same position twice: measured from the reference point (last argument 0) and from the
// locator (last argument 1).
void readouts(const MOVEDETAIL_STATE& s, const PNT2D& p)
{
    coorddisp_points(p.x, p.y, ref_point().x, ref_point().y, 0);
    coorddisp_points(p.x, p.y, s.locator_x, s.locator_y, 1);
}

// Preview and snap marker together (inverting).
void toggle_figures(const MOVEDETAIL_STATE& s, bool marker = true)
{
    RubberDC dc;
    // Because the preview inverts pixels, the call that erases it needs the same dx, dy and points
    // as the call that drew it. Callers therefore toggle first, change the displacement, and
    // toggle again.
    movedetail_drawpreview(dc.get(), s);
    if (marker)
        snapmarker_draw(dc.get());
}

void paint(const MOVEDETAIL_STATE& s, int kind)
{
    HDC dc = init_mem_hdc(HDC_PLANVIEW, -1);
    movedetail_paintrun(dc, s, kind);
    if (dc)
        release_mem_hdc(dc, HDC_PLANVIEW, -1);
}

// The placement abandoned: the run back in place, a copy said to lie on
// its source.
void put_back(MOVEDETAIL_STATE& s)
{
    // Read into a local before end_mode, because on_end frees the state that s refers to and the
    // answer is needed again afterwards.
    const bool moving = s.erase_source != 0;
    if (moving)
        paint(s, 1);
    else
        show_message(SAME_PLACE);
    end_mode();
    // Hiding the run while dragged wiped what touched it (its label): the
    // plan is drawn again.
    if (moving)
        redraw_view(1, 1);
}

void place(MOVEDETAIL_STATE& s)
{
    // All points are tested before any is written, so a refusal leaves the run whole. With a point
    // at x 3 and dx -4 the result is -1 and the entire placement is refused; a result of exactly 0
    // is accepted.
    for (int i = 0; i < s.count; ++i) {
        const PNT2D& p = s.points[static_cast<std::size_t>(i)];
        if (p.x + s.dx < 0.0 || p.y + s.dy < 0.0) {
            // Refused: nothing written.
            show_stringmsg(601, nullptr);
            put_back(s);
            return;
        }
    }
    int same = 0;
    HDC dc = init_mem_hdc(HDC_PLANVIEW, -1);
    movedetail_apply(dc, s, same);
    if (dc)
        release_mem_hdc(dc, HDC_PLANVIEW, -1);
    if (same)
        show_message(SAME_PLACE);
    end_mode();
}

// The way back from choosing a locator. It undoes what the L key did: a run being moved is hidden
// again, whereas the source of a copy stays visible throughout.
void to_positioning(HWND main, MOVEDETAIL_STATE& s, bool cursor_to_locator)
{
    if (s.erase_source)
        paint(s, 0);
    s.step = 0;
    set_modecursor(CURSOR_CROSS2);
    set_prompt(POSITION_PROMPT);
    // Drawn with the dx and dy from before the locator was changed. The next on_mousemove inverts
    // the figure with these same values before it works out new ones.
    toggle_figures(s);
    if (cursor_to_locator)
        set_cursor_world(main, s.locator_x, s.locator_y);
    refresh_mousemove(main);
}

void step0_key(HWND main, MOVEDETAIL_STATE& s, int key)
{
    switch (key) {
    case 'A': {
        // Where the locator would land at this moment: a locator at x 10 with dx 2 offers 12. If
        // the answer is 15, dx becomes 15 - 10 = 5, measured from the original locator and not
        // from the offered point.
        const PNT2D moved{s.locator_x + s.dx, s.locator_y + s.dy, 0};
        PNT2D at;
        const int ok = ask_offset_from_ref(main, moved, at);
        // Erases the preview for both outcomes, and does so before dx and dy are overwritten,
        // since the old values are what it was drawn with.
        toggle_figures(s, false);
        if (!ok) {
            put_back(s);
            return;
        }
        s.dx = at.x - s.locator_x;
        s.dy = at.y - s.locator_y;
        place(s);
        return;
    }
    case 'L':
        toggle_figures(s);
        snapmarker_off();
        // The run being moved was painted out; it is shown again so the user can see the points to
        // choose from.
        if (s.erase_source)
            paint(s, 1);
        s.step = 1;
        set_modecursor(CURSOR_SELECT);
        set_prompt("SELECT LOCATOR POINT (F2 to walk through list)");
        return;
    case 'R': objmode_refpoint_key(); return;
    default: mode_defaultkeys(main, key, ref_point().x, ref_point().y); return;
    }
}

void on_mousemove(MOVEDETAIL_STATE& s, LPARAM lparam)
{
    const POINT px = lparam_point(lparam);
    if (s.step == 0) {
        const PNT2D p = input_from_ref(px.x, px.y);
        // Erase, update, redraw: the displacement and the marker position may change only between
        // the two toggles. With the locator at (10, 5) and the input at (12, 9), dx becomes 2 and
        // dy 4.
        toggle_figures(s);
        s.dx = p.x - s.locator_x;
        s.dy = p.y - s.locator_y;
        snapmarker_set(1, p.x, p.y);
        toggle_figures(s);
        readouts(s, p);
    }
    update_planwindow_at(lparam);
}

void on_lbutton(HWND main, MOVEDETAIL_STATE& s, LPARAM lparam)
{
    const POINT px = lparam_point(lparam);
    if (s.step == 0) {
        // The displacement is taken from the click itself, not from the last mouse move, so the
        // old preview is erased first with the old values.
        const PNT2D p = input_from_ref(px.x, px.y);
        toggle_figures(s);
        snapmarker_off();
        s.dx = p.x - s.locator_x;
        s.dy = p.y - s.locator_y;
        set_modecursor(CURSOR_ARROW);
        set_prompt("");
        place(s);
        return;
    }
    if (s.step != 1)
        return;
    POINT_REC r1, r2;
    // The ids of the run's first and last records bound the search, so that the locator comes from
    // this run. A miss leaves step 1 active for another try.
    if (!pick_listrange(px.x, px.y, PL_DETAILS, r1, r2, 1, s.first.id, s.last.id))
        return;
    s.locator_x = r1.x;
    s.locator_y = r1.y;
    to_positioning(main, s, true);
}

// While a locator is being chosen this cancels the choice alone: the old locator stays and the
// cursor is not moved. While positioning it abandons the placement, and at step -1 it does
// nothing.
void on_rbutton(HWND main, MOVEDETAIL_STATE& s)
{
    if (s.step == 1) {
        to_positioning(main, s, false);
        return;
    }
    if (s.step != 0)
        return;
    toggle_figures(s);
    snapmarker_off();
    if (s.erase_source)
        set_modecursor(CURSOR_ARROW);
    put_back(s);
}

void on_start(HWND main, int sub)
{
    try {
        g_state = std::make_unique<MOVEDETAIL_STATE>();
    } catch (const std::bad_alloc&) {
        // No state exists here, so the mode is reset directly. With sub 1 the copy has already
        // been appended by copydetail_duplicate, hence the warning that it lies on its source.
        show_stringmsg(MSG_OUT_OF_MEMORY, "cv_movedetail");
        if (sub == 1)
            show_message(SAME_PLACE);
        set_current_mode(0);
        toolbar_setbutton(MOVEDETAIL_COMMAND, 0);
        return;
    }
    MOVEDETAIL_STATE& s = *g_state;
    snapmarker_off();
    // Stays -1 while the user is still selecting a detail, which keeps mouse and key handlers from
    // drawing a preview that has not been set up.
    s.step = -1;
    // A refusal has already ended the mode, so s must not be touched after it.
    if (!detail_mode_may_start())
        return;
    mode_lock_ui();
    create_dottedpen();
    s.erase_source = sub == 0 ? 1 : 0;
    // With no current detail, setup is put off until UM_SELDONE reports a selection.
    if (current_detail() != -1)
        movedetail_setup(main, s);
    else
        start_selectdetail();
}

void on_end()
{
    snapmarker_off();
    delete_rubberpens();
    // Dropped before the redraw in mode_end_checkpoint, so a UM_REDRAWTEMP arriving from then on
    // finds no state and draws no preview.
    g_state.reset();
    mode_finish_ui(0, MOVEDETAIL_COMMAND);
    mode_end_checkpoint(MOVEDETAIL_COMMAND);
}

}  // namespace

MOVEDETAIL_STATE* movedetail_state() { return g_state.get(); }

void copydetail_duplicate()
{
    const int n = current_detail();
    if (n == -1)
        return;
    PNT2D pts[MAX_POLY_PNTS + 1];
    const int count = get_pnt_array(PL_DETAILS, pts, n);
    if (count < 2)
        return;
    // The array entry after the last point is the run's separator; its y carries the detail type
    // code, which gives the copy the same type.
    append_detail_run(pts[0], pts[1], pts[count].y);
    // The copy was appended, so it has the highest index: with 5 details after the append, it is
    // number 4.
    set_current_detail(count_details() - 1);
    giline_fill_details();
    giline_select_detail();
    project_changed();
}

void movedetail_setup(HWND window, MOVEDETAIL_STATE& s)
{
    PNT2D pts[MAX_POLY_PNTS + 1];
    const int count = get_pnt_array(PL_DETAILS, pts, current_detail());
    // Limits the count to the three points the state can hold: -1 becomes 0, 2 stays 2, 5 becomes
    // 3. The separator below is still looked up with the unlimited count, as that is its place in
    // pts.
    s.count = count < 0 ? 0 : count > 3 ? 3 : count;
    std::string abbreviation;
    int colour = program_settings().colors.detail;
    std::int16_t kind = 0;
    if (count >= 0)
        get_detail_typeinfo(read_detail_code(pts[count].y).material, abbreviation, colour, kind);
    s.colour = colour;
    for (int i = 0; i < s.count; ++i)
        s.points[static_cast<std::size_t>(i)] = pts[i];
    get_first_last_pnt(PL_DETAILS, s.first, s.last);
    s.locator_x = s.points[0].x;
    s.locator_y = s.points[0].y;
    // Has to follow the copying of points, count and colour, because painting works from the state
    // and not from the records.
    if (s.erase_source)
        paint(s, 0);
    move_refpoint_marked(s.locator_x, s.locator_y);
    PNT2D at = locator(s);
    // If the cursor cannot be put on the locator, dragging begins from where it really is, so the
    // first displacement may be other than zero. Otherwise at equals the locator and dx and dy
    // start at 0.
    if (!set_cursor_world(window, s.locator_x, s.locator_y)) {
        POINT c{};
        GetCursorPos(&c);
        ScreenToClient(window, &c);
        at = input_from_ref(c.x, c.y);
    }
    readouts(s, at);
    s.dx = at.x - s.locator_x;
    s.dy = at.y - s.locator_y;
    {
        RubberDC dc;
        movedetail_drawpreview(dc.get(), s);
    }
    // Set once the first preview is on screen, because on_mousemove in step 0 starts by inverting
    // the old figure away.
    s.step = 0;
    set_modecursor(CURSOR_CROSS2);
    set_prompt(POSITION_PROMPT);
}

void movedetail_paintrun(HDC dc, const MOVEDETAIL_STATE& s, int kind)
{
    const int colour = kind == 0 ? program_settings().colors.screen : s.colour;
    // The run is an open line: 3 points give 2 edges, and fewer than 2 points give none.
    for (int i = 0; i + 1 < s.count; ++i)
        draw_fixed_edge(dc, s.points[static_cast<std::size_t>(i)], s.points[static_cast<std::size_t>(i + 1)], colour,
                        0);
}

void movedetail_drawpreview(HDC dc, const MOVEDETAIL_STATE& s)
{
    if (!dc || s.count < 2)
        return;
    // R2_NOT flips whatever is beneath, so no pen colour is needed. The former mode is put back
    // because the caller owns the DC.
    const int old_rop = SetROP2(dc, R2_NOT);
    world_moveto(dc, s.points[0].x + s.dx, s.points[0].y + s.dy);
    for (int i = 1; i < s.count; ++i)
        world_lineto(dc, s.points[static_cast<std::size_t>(i)].x + s.dx, s.points[static_cast<std::size_t>(i)].y + s.dy);
    SetROP2(dc, old_rop);
}

void movedetail_apply(HDC dc, MOVEDETAIL_STATE& s, int& same_place)
{
    // Shifts the stored points in place, so a second call on the same state would add the
    // displacement again.
    for (int i = 0; i < s.count; ++i) {
        s.points[static_cast<std::size_t>(i)].x += s.dx;
        s.points[static_cast<std::size_t>(i)].y += s.dy;
    }
    movedetail_paintrun(dc, s, 1);
    POINT_REC rec = s.first;
    // Walks the records from the first one and replaces x and y alone, keeping ids and links.
    // Stopping at the separator protects the type code held in its y.
    for (int i = 0; i < s.count && !is_separator(rec); ++i) {
        rec.x = s.points[static_cast<std::size_t>(i)].x;
        rec.y = s.points[static_cast<std::size_t>(i)].y;
        put_mem_rec(PL_DETAILS, rec.id, rec);
        if (rec.next_id == -1 || get_mem_rec(PL_DETAILS, rec.next_id, rec) == -1)
            break;
    }
    project_changed();
    // Exact comparison is meant: a copy moved by even a tiny amount counts as placed elsewhere,
    // and a move does not set the flag.
    same_place = !s.erase_source && s.dx == 0.0 && s.dy == 0.0 ? 1 : 0;
}

LRESULT cv_movedetail(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    // Start and end are handled before the state is looked up, since at the start there is none
    // yet and after a failed start there may be none to end.
    if (msg == UM_STARTMODE) {
        on_start(main, HIWORD(wparam));
        return 0;
    }
    if (msg == UM_ENDMODE) {
        on_end();
        return 0;
    }
    MOVEDETAIL_STATE* s = g_state.get();
    if (!s)
        return 0;
    switch (msg) {
    case UM_SELDONE:
        if (wparam == 1)
            movedetail_setup(main, *s);
        else
            end_mode();
        break;
    case WM_MOUSEMOVE: on_mousemove(*s, lparam); break;
    case WM_LBUTTONDOWN: on_lbutton(main, *s, lparam); break;
    case WM_RBUTTONDOWN: on_rbutton(main, *s); break;
    case WM_KEYDOWN:
        if (s->step == 0)
            step0_key(main, *s, static_cast<int>(wparam));
        else if (s->step == 1 && wparam == VK_F2)
            walklist_start(PL_DETAILS, 0, 0);
        else
            mode_defaultkeys(main, static_cast<int>(wparam), ref_point().x, ref_point().y);
        break;
    case UM_WALKDONE:
        if (s->step != 1)
            break;
        // A walk that ends without a chosen point keeps the former locator and leaves the cursor
        // where it is.
        if (LOWORD(wparam) == 1) {
            POINT_REC p;
            walklist_get_point(p);
            s->locator_x = p.x;
            s->locator_y = p.y;
        }
        to_positioning(main, *s, LOWORD(wparam) == 1);
        break;
    case UM_RESETCURSOR:
        if (s->step == 0)
            set_modecursor(CURSOR_CROSS2);
        break;
    case UM_REDRAWTEMP:
        if (s->step == 0) {
            // A redraw of the plan brings the source run back and wipes the inverted figures. The
            // run is hidden again first, then the figures are drawn with a single toggle.
            if (s->erase_source)
                paint(*s, 0);
            toggle_figures(*s);
        }
        break;
    default: break;
    }
    return 0;
}

LRESULT cv_copydetail(HWND main, UINT msg, WPARAM wparam, LPARAM)
{
    auto copy_and_place = [] {
        // The copy is made before end_mode, so the checkpoint in this mode's UM_ENDMODE can cover
        // it; the later placement is left to mode 49's own checkpoint.
        copydetail_duplicate();
        end_mode();
        set_helptopic(COPYDETAIL_TOPIC);
        toolbar_setbutton(MOVEDETAIL_COMMAND, 1);
        // Sub-option 1 arrives in the high word of wparam and makes on_start clear erase_source,
        // so the source stays drawn.
        start_mode(MOVEDETAIL_MODE, 1);
    };
    switch (msg) {
    case UM_STARTMODE:
        if (!project_flags().project_open || !current_section()) {
            show_stringmsg(MSG_NO_PROJECT, nullptr);
            end_mode();
            break;
        }
        // The tests run left to right and stop at the first refusal. The limit matters here
        // because copying adds a detail, which moving does not.
        if (require_section_kind(SECTION_KINDS) == 0 || detail_limit_reached() || !details_exist_or_say()) {
            end_mode();
            break;
        }
        disable_menubar();
        giline_disable();
        toolbar_setoptions(0, 1, 1, 1, 1);
        if (current_detail() != -1)
            copy_and_place();
        else
            start_selectdetail();
        break;
    case UM_SELDONE:
        if (wparam == 1)
            copy_and_place();
        else
            end_mode();
        break;
    case UM_ENDMODE:
        mode_finish_ui(0, COPYDETAIL_COMMAND);
        mode_end_checkpoint(COPYDETAIL_COMMAND);
        break;
    default: break;
    }
    (void)main;
    return 0;
}
