// Mode 13: dragging one point of the outline, the low area or a detail.
#include "editing/pointadjust.h"

#include <cmath>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "planview/modes/appmsg.h"
#include "planview/draw/drawobjects.h"
#include "planview/modes/inputpnt.h"
#include "planview/modes/modes.h"
#include "planview/modes/outline_entry.h"
#include "planview/modes/picking.h"
#include "planview/bars/prompt.h"
#include "planview/modes/repeatflag.h"
#include "planview/draw/rubberband.h"
#include "planview/draw/screendraw.h"
#include "planview/modes/sectchoose.h"
#include "planview/modes/shellmodes.h"
#include "planview/bars/selbar.h"
#include "planview/bars/toolwindows.h"
#include "planview/hooks/viewhooks.h"
#include "planview/draw/viewmap.h"
#include "planview/modes/walks.h"
#include "editing/modetable.h"
#include "editing/pointedit.h"
#include "geometry/plan_scale.h"
#include "materials/details.h"
#include "model/message.h"
#include "model/points.h"
#include "model/shellhooks.h"
#include "model/settings.h"
#include "model/units.h"
#include "platform/mousepos.h"
#include "platform/user.h"

namespace {

constexpr const char* SELECT_PROMPT_SHIFT =
    "SELECT POINT (F2 to walk through list)     + <Shift> (Low Area and Outline)";
constexpr const char* SELECT_PROMPT = "SELECT POINT (F2 to walk through list)";
constexpr const char* DRAG_PROMPT = "ADJUST POINT    A (Adjust), R (Reference)";
constexpr int MSG_NEGATIVE_POINT = 601;

// Lives from start() to finish(). During a drag only drag_x and drag_y move; the stored record
// stays untouched until commit().
std::unique_ptr<ADJUST_STATE> g_adjust;
// The last mouse position seen, kept because key messages carry none and picking_key() needs one.
POINT g_cursor{};
// A point was moved and the plan not yet drawn with it: the mode's end
// draws it.
bool g_plan_owed = false;

int adjust_command(int list)
{
    return list == PL_LOWAREA ? ADJUST_CMD_LOWAREA : list == PL_DETAILS ? ADJUST_CMD_DETAIL : ADJUST_CMD_OUTLINE;
}

PNT2D drag_of(const ADJUST_STATE& s) { return PNT2D{s.drag_x, s.drag_y, 0}; }

// Shows the dragged position twice: against the reference point and against the point's stored
// place.
void readouts(const ADJUST_STATE& s)
{
    coorddisp_points(s.drag_x, s.drag_y, ref_point().x, ref_point().y, 0);
    coorddisp_points(s.drag_x, s.drag_y, s.saved.x, s.saved.y, 1);
}

// The rubber figure and the snap marker, drawn or erased together.
void toggle_band(const ADJUST_STATE& s, bool marker)
{
    // The band is drawn inverted, so a second call with the same position erases it. The drag
    // position must not change between the two calls.
    RubberDC dc;
    adjust_drawband(dc.get(), s, ADJUST_INVERTED);
    if (marker)
        snapmarker_draw(dc.get());
}

// The colour of the current detail's material.
int detail_colour()
{
    // The general detail colour is the answer when no detail is current or its points can't be
    // read.
    int colour = program_settings().colors.detail;
    if (current_detail() == -1)
        return colour;
    PNT2D pts[MAX_POLY_PNTS + 1];
    const int count = get_pnt_array(PL_DETAILS, pts, current_detail());
    if (count < 0)
        return colour;
    std::string abbreviation;
    std::int16_t kind = 0;
    // The entry after the last point carries the detail's code in its y, which is why the array
    // has one place more than the most points allowed.
    get_detail_typeinfo(read_detail_code(pts[count].y).material, abbreviation, colour, kind);
    return colour;
}

// Waits for a point to be picked. The list's first and last records are read anew each time, as
// they bound the pick, and an empty list ends the mode.
void enter_step0(ADJUST_STATE& s)
{
    s.step = 0;
    set_modecursor(CURSOR_SELECT);
    if (get_first_last_pnt(s.list, s.first, s.last) == -1) {
        end_mode();
        return;
    }
    s.colour = program_settings().colors.detail;
    if (s.list == PL_DETAILS) {
        s.colour = detail_colour();
        set_prompt(SELECT_PROMPT);
    } else {
        set_prompt(SELECT_PROMPT_SHIFT);
    }
}

// Creates the state, checks project, section and list, then waits for a point. Without a current
// detail it first starts the detail selection, and UM_SELDONE continues from there.
LRESULT start(int sub)
{
    const int list = sub == 1 ? PL_LOWAREA : sub == 2 ? PL_DETAILS : PL_OUTLINE;
    const int command = adjust_command(list);
    try {
        g_adjust = std::make_unique<ADJUST_STATE>();
    } catch (const std::bad_alloc&) {
        show_stringmsg(MSG_OUT_OF_MEMORY, "cv_adjust");
        set_current_mode(0);
        toolbar_setbutton(command, 0);
        return 0;
    }
    if (!project_flags().project_open || !current_section()) {
        show_stringmsg(MSG_NO_PROJECT, nullptr);
        g_adjust.reset();
        set_current_mode(0);
        toolbar_setbutton(command, 0);
        return 0;
    }
    ADJUST_STATE& s = *g_adjust;
    snapmarker_off();
    s.step = 0;
    s.list = list;
    const int mask = list == PL_DETAILS ? (SKM_REGULAR | SKM_BARREL | SKM_CONE | SKM_DOME | SKM_BARREL_DORMER)
                                        : (SKM_REGULAR | SKM_DORMER | SKM_CUTOUT | SKM_INTERIOR);
    // The kind first: it may make another section current.
    if (require_section_kind(mask) == 0 ||
        (list == PL_DETAILS ? !details_exist_or_say() : get_mem_list(list) == -1)) {
        end_mode();
        return 0;
    }
    disable_menubar();
    giline_disable();
    toolbar_setoptions(0, 1, 1, 1, 1);
    if (list == PL_DETAILS && current_detail() == -1) {
        start_selectdetail();
        return 0;
    }
    enter_step0(s);
    return 0;
}

// After a move, or a refused one: Repeat decides.
void go_on(ADJUST_STATE& s)
{
    if (get_repeatflag(MODE_ADJUST, s.list))
        enter_step0(s);
    else
        end_mode();
}

// The point back at its stored place: the plan drawn from the store.
void put_back(ADJUST_STATE& s)
{
    // With step 0 a UM_REDRAWTEMP draws no band, so the redraw below shows just the stored figure.
    s.step = 0;
    s.drag_x = s.saved.x;
    s.drag_y = s.saved.y;
    redraw_view(1, 0);
}

// Stores the dragged position, moves the partner point if asked, and then repeats or ends.
void commit(ADJUST_STATE& s)
{
    s.step = 0;
    s.point.x = s.drag_x;
    s.point.y = s.drag_y;
    put_mem_rec(s.list, s.point.id, s.point);
    // Finds the partner by the old place in s.saved, which therefore must not be updated before
    // this call.
    adjust_movepartner(s);
    if (s.list != PL_DETAILS)
        update_sect_extents();
    project_changed();
    if (get_repeatflag(MODE_ADJUST, s.list)) {
        // The moved edges, and what the wiped ones crossed, drawn afresh
        // before the next point is asked for.
        redraw_view(1, 0);
        enter_step0(s);
        return;
    }
    // The mode ends at once: the plan is drawn afresh there, once.
    g_plan_owed = true;
    // The flag has to be set before this call, because finish() reads and clears it.
    end_mode();
}

// A new position: refused below 0 (message 601, the point stays), else
// committed.
void place_at(ADJUST_STATE& s, const PNT2D& p)
{
    // Tested before the drag position changes, so a refused position never reaches the store.
    if (negative_position(p)) {
        show_stringmsg(MSG_NEGATIVE_POINT, nullptr);
        put_back(s);
        go_on(s);
        return;
    }
    s.drag_x = p.x;
    s.drag_y = p.y;
    commit(s);
}

// Key A: asks for an offset from the reference point instead of a click. A cancelled question puts
// the point back and ends the mode, even with Repeat on.
void adjust_key(HWND main, ADJUST_STATE& s)
{
    PNT2D at;
    const int ok = ask_offset_from_ref(main, drag_of(s), at);
    // Erased while the state still holds the position the band was drawn at.
    toggle_band(s, false);
    if (!ok) {
        put_back(s);
        end_mode();
        return;
    }
    place_at(s, at);
}

void picked(HWND main, ADJUST_STATE& s, const POINT_REC& point, int shift)
{
    s.point = point;
    // Details have no partner list, so Shift means nothing for them.
    s.shift = s.list == PL_DETAILS ? 0 : shift;
    adjust_startdrag(main, s);
}

void on_lbutton(HWND main, ADJUST_STATE& s, WPARAM wparam, LPARAM lparam)
{
    g_cursor = lparam_point(lparam);
    if (s.step == 0) {
        POINT_REC hit, before;
        if (pick_listrange(g_cursor.x, g_cursor.y, s.list, hit, before, 1, s.first.id, s.last.id))
            picked(main, s, hit, shift_held(wparam));
        return;
    }
    if (s.step != 1)
        return;
    int attached = 0;
    const PNT2D p = input_from_ref(g_cursor.x, g_cursor.y, attached);
    // The band must go before place_at() overwrites the drag position, or it would be erased in
    // the wrong place.
    toggle_band(s, true);
    snapmarker_off();
    place_at(s, p);
}

void on_mousemove(ADJUST_STATE& s, LPARAM lparam)
{
    g_cursor = lparam_point(lparam);
    // follow_drag() moves the band by means of the given drawing function and updates the drag
    // position; the readouts follow only when it reports a move.
    if (follow_drag(s.step == 1, lparam, [&s](HDC dc) { adjust_drawband(dc, s, ADJUST_INVERTED); }, s.drag_x, s.drag_y))
        readouts(s);
}

void on_key(HWND main, ADJUST_STATE& s, int key)
{
    if (s.step == 0 && key == VK_F2)
        walklist_start(s.list, 0, s.list == PL_DETAILS ? 0 : 1);
    else if (s.step == 1 && key == 'A')
        adjust_key(main, s);
    else if (s.step == 1)
        placing_key(main, key);
    else
        picking_key(main, key, g_cursor);
}

void on_rbutton(ADJUST_STATE& s)
{
    if (s.step == 1) {
        // The order matters: the band is erased at its last position, then put_back() resets that
        // position and redraws the plan.
        toggle_band(s, true);
        snapmarker_off();
        put_back(s);
    }
    end_mode();
}

void finish()
{
    // Read before the state is freed, since the toolbar command depends on the list.
    const int list = g_adjust ? g_adjust->list : PL_OUTLINE;
    snapmarker_off();
    g_adjust.reset();
    // The checkpoint after a change draws the plan in full.
    const bool owed = std::exchange(g_plan_owed, false);
    // The checkpoint is run in any case; the owed redraw follows only when the checkpoint did not
    // take place.
    if (!mode_end_checkpoint(adjust_command(list)) && owed)
        redraw_view(1, 1);
    mode_finish_ui(0, adjust_command(list));
}

}  // namespace

const ADJUST_STATE* adjust_state() { return g_adjust.get(); }

// Finds the points the band is tied to: 0 for a lone point, 1 for a list of two, otherwise 2.
void adjust_neighbours(ADJUST_STATE& s)
{
    s.neighbours = 0;
    POINT_REC prev = s.saved;
    // In a list of one point the wrap leads back to the point itself, which counts as no
    // neighbour.
    if (prev_pnt_wrap(s.list, prev) == -1 || prev.id == s.saved.id)
        return;
    s.neighbours = 1;
    s.prev_x = prev.x;
    s.prev_y = prev.y;
    // An edge's slope is held by its start point, so the edge into the dragged point takes it from
    // the previous record.
    s.prev_unsloped = prev.angle == -1 ? 1 : 0;
    POINT_REC next = s.saved;
    // With two points, next and previous are the same. A second line over the first would cancel
    // it when drawn inverted.
    if (next_pnt_wrap(s.list, next) == -1 || next.id == prev.id)
        return;
    s.neighbours = 2;
    s.next_x = next.x;
    s.next_y = next.y;
}

// Draws the edges at the dragged point in one of three ways: inverted as the rubber band, in the
// screen colour to wipe them, or in their final colours.
void adjust_drawband(HDC hdc, const ADJUST_STATE& s, int way)
{
    if (!hdc)
        return;
    const PNT2D at = drag_of(s);
    const PNT2D prev{s.prev_x, s.prev_y, 0};
    const PNT2D next{s.next_x, s.next_y, 0};
    if (way == ADJUST_INVERTED) {
        if (s.neighbours == 0) {
            draw_dot(hdc, at.x, at.y);
            return;
        }
        world_moveto(hdc, prev.x, prev.y);
        world_lineto(hdc, at.x, at.y);
        if (s.neighbours == 2)
            world_lineto(hdc, next.x, next.y);
        return;
    }
    const COLOR_SETTINGS& c = program_settings().colors;
    int colour = c.screen;
    if (way == ADJUST_FINAL)
        colour = s.list == PL_OUTLINE ? c.outline : s.list == PL_LOWAREA ? c.lowarea : s.colour;
    // The colour for edges without slope is used only in the final drawing; a wipe needs the
    // background colour for both edges.
    auto edge_colour = [&](int unsloped) { return way == ADJUST_FINAL && unsloped ? c.nulledge : colour; };
    if (s.neighbours == 0) {
        draw_fixed_edge(hdc, at, at, colour, 0);
        return;
    }
    draw_fixed_edge(hdc, prev, at, edge_colour(s.prev_unsloped), 0);
    if (s.neighbours == 2)
        draw_fixed_edge(hdc, at, next, edge_colour(s.drag_unsloped), 0);
}

// Starts the drag: reads the point afresh, wipes its stored edges from the plan and draws the
// first band.
int adjust_startdrag(HWND window, ADJUST_STATE& s)
{
    // The stored record counts, not the picked copy; the copy serves only if the record can't be
    // read.
    if (get_mem_rec(s.list, s.point.id, s.saved) == -1)
        s.saved = s.point;
    s.point = s.saved;
    s.drag_x = s.saved.x;
    s.drag_y = s.saved.y;
    s.drag_unsloped = s.saved.angle == -1 ? 1 : 0;
    adjust_neighbours(s);
    {
        // The block gives up the plan's DC before toggle_band() opens its own.
        PlanDC dc;
        adjust_drawband(dc.get(), s, ADJUST_BACKGROUND);
    }
    // If the cursor can't be moved to the point, the point goes to the cursor, so that band and
    // mouse agree from the start.
    if (!set_cursor_world(window, s.drag_x, s.drag_y)) {
        const PNT2D p = cursor_point_from_ref(window);
        s.drag_x = p.x;
        s.drag_y = p.y;
    }
    toggle_band(s, false);
    readouts(s);
    // Set after the first band is drawn, because a mouse move in step 1 expects a band to erase.
    s.step = 1;
    set_modecursor(CURSOR_CROSS2);
    set_prompt(DRAG_PROMPT);
    return 1;
}

// Moves the point at the same spot in the other list, outline or low area, when Shift was held.
// Returns 1 also when no point lies there, and 0 when there was nothing to do.
int adjust_movepartner(ADJUST_STATE& s)
{
    if (s.list == PL_DETAILS || !s.shift || negative_position(drag_of(s)))
        return 0;
    const int other = s.list == PL_OUTLINE ? PL_LOWAREA : PL_OUTLINE;
    POINT_REC partner;
    if (!find_on_spot(other, pnt_of(s.saved), partner))
        return 1;
    partner.x = s.drag_x;
    // Only the place changes; the partner keeps its own slope and other values.
    partner.y = s.drag_y;
    put_mem_rec(other, partner.id, partner);
    return 1;
}

LRESULT cv_adjust(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg == UM_STARTMODE)
        return start(HIWORD(wparam));
    if (!g_adjust)
        return 0;
    ADJUST_STATE& s = *g_adjust;
    switch (msg) {
    case WM_MOUSEMOVE: on_mousemove(s, lparam); return 0;
    case WM_LBUTTONDOWN: on_lbutton(main, s, wparam, lparam); return 0;
    case WM_RBUTTONDOWN: on_rbutton(s); return 0;
    case WM_KEYDOWN: on_key(main, s, static_cast<int>(wparam)); return 0;
    case UM_WALKDONE:
        // A walk that ends after a drag has begun is ignored.
        if (s.step != 0)
            return 0;
        if (wparam == 1) {
            POINT_REC walked;
            walklist_get_point(walked);
            picked(main, s, walked, s.list == PL_DETAILS ? 0 : walklist_get_shift());
        } else {
            end_mode();
        }
        return 0;
    case UM_SELDONE:
        if (wparam == 1)
            enter_step0(s);
        else
            end_mode();
        return 0;
    case UM_REDRAWTEMP:
        if (s.step == 1) {
            {
                PlanDC dc;
                // A copy with the point at its stored place: the redrawn plan shows the old edges
                // there, and those are to be wiped, not the ones at the drag position.
                ADJUST_STATE stored = s;
                stored.drag_x = s.saved.x;
                stored.drag_y = s.saved.y;
                adjust_drawband(dc.get(), stored, ADJUST_BACKGROUND);
            }
            // One call is enough, since the redraw has already removed the old band.
            toggle_band(s, true);
        }
        return 0;
    case UM_RESETCURSOR:
        set_modecursor(s.step == 1 ? CURSOR_CROSS2 : CURSOR_SELECT);
        return 0;
    case UM_ENDMODE: finish(); return 0;
    default: return 0;
    }
}
