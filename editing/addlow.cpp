// Mode 35: Add Low Area.
#include "editing/addlow.h"

#include <cmath>
#include <memory>
#include <new>

#include "planview/modes/appmsg.h"
#include "planview/draw/drawobjects.h"
#include "planview/modes/inputpnt.h"
#include "planview/modes/modes.h"
#include "planview/modes/picking.h"
#include "planview/bars/prompt.h"
#include "planview/draw/rubberband.h"
#include "planview/modes/sectchoose.h"
#include "planview/bars/selbar.h"
#include "planview/modes/shellmodes.h"
#include "planview/bars/toolwindows.h"
#include "planview/hooks/viewhooks.h"
#include "planview/draw/viewmap.h"
#include "editing/modetable.h"
#include "geometry/outlinegeom.h"
#include "geometry/plan_scale.h"
#include "model/message.h"
#include "model/points.h"
#include "model/secinfo.h"
#include "model/sections.h"
#include "model/settings.h"
#include "platform/mousepos.h"
#include "platform/user.h"
#include "model/units.h"

namespace {

// One bit for each of the two kinds: 0x11 = 16 + 1.
constexpr int SECTION_KINDS = 0x11;  // Regular and Dormer
constexpr double RAD_TO_DEG = 180.0 / 3.14159265358979323846;
constexpr const char* START_PROMPT = "SELECT LOW AREA START POINT    A (Adjust), R (Reference)";
constexpr const char* NEXT_PROMPT_X = "SELECT NEXT POINT    U, D, R, L, H, V, S, A, X, B, Q (Quit)";
constexpr const char* NEXT_PROMPT = "SELECT NEXT POINT    U, D, R, L, H, V, S, A, B, Q (Quit)";

// Made by on_start, freed by on_end. Step 0 seeks the start point, step 1 adds points one by one,
// step 8 (from step 1 by X) stretches a rectangle; no step leads back to an earlier one. Points
// gather in s.points and are handed to addlow_close before end_mode when the area is to be kept.
std::unique_ptr<ADDLOW_STATE> g_state;

// Entries 0 to count - 1 are the points taken, and entry count follows the cursor. The array
// therefore needs room for index OUTLINE_MAX_PNTS, which on_lbutton writes when the last point is
// taken. The index is not checked: last_pnt needs count to be at least 1.
PNT2D& entry(ADDLOW_STATE& s, int i) { return s.points[static_cast<std::size_t>(i)]; }
PNT2D& last_pnt(ADDLOW_STATE& s) { return entry(s, s.count - 1); }
PNT2D& floating_pnt(ADDLOW_STATE& s) { return entry(s, s.count); }
PNT2D refpnt() { return PNT2D{ref_point().x, ref_point().y, 0}; }
double feet(double world) { return world / world_units_per_foot(); }
bool negative(const PNT2D& p) { return p.x < 0.0 || p.y < 0.0; }

// The origin is what ortho and the snap work from, so each step passes its own: the reference
// point, the last point taken, or the rectangle's first corner. Step 8 leaves out IS_ORTHO, which
// would hold the corner in line with the first.
PNT2D input_point(LPARAM lparam, int bits, const PNT2D& origin)
{
    const POINT p = lparam_point(lparam);
    double x = 0, y = 0;
    get_inputpoint(p.x, p.y, x, y, PICK_ANY, bits, origin.x, origin.y);
    return PNT2D{x, y, 0};
}

// X is offered only while the start point stands alone, the one case in which step1_key accepts
// it.
void prompt_next(const ADDLOW_STATE& s) { set_prompt(s.count == 1 ? NEXT_PROMPT_X : NEXT_PROMPT); }

// The step's temporary figure (inverting: twice erases).
void draw_band(ADDLOW_STATE& s)
{
    RubberDC dc;
    if (s.step == 1 && s.count >= 1)
        rubber_line(dc.get(), last_pnt(s), floating_pnt(s), 0);
    else if (s.step == 8)
        rubber_rect(dc.get(), entry(s, 0), entry(s, 1), 0);
}
void erase_band(ADDLOW_STATE& s)
{
    RubberDC dc;
    if (s.step == 1 && s.count >= 1)
        rubber_line(dc.get(), last_pnt(s), floating_pnt(s), 1);
    else if (s.step == 8)
        rubber_rect(dc.get(), entry(s, 0), entry(s, 1), 1);
}
// The same call shows and removes the marker, so each showing needs one more call before the
// marker is moved or switched off.
void toggle_marker()
{
    RubberDC dc;
    snapmarker_draw(dc.get());
}

// A value prompt cancelled: the figures and the entered lines go, nothing
// is stored.
void abandon(ADDLOW_STATE& s)
{
    erase_band(s);
    toggle_marker();
    snapmarker_off();
    // The entered edges were drawn as fixed lines and are not part of the band, so they are erased
    // separately. With a single point there is no edge yet.
    if (s.step == 1 && s.count >= 2) {
        RubberDC dc;
        erase_polyline(dc.get(), s.count, s.points.data());
    }
    end_mode();
}

// The start point taken (a click or "A").
void take_start(HWND main, ADDLOW_STATE& s, const PNT2D& p)
{
    toggle_marker();
    snapmarker_off();
    move_refpoint_marked(p.x, p.y);
    // With count 1, entry 1 is the floating point. Setting it to p as well starts the band with no
    // length, so the next erase_band does not invert a line to a stale position.
    entry(s, 0) = entry(s, 1) = p;
    s.count = 1;
    s.step = 1;
    set_cursor_world(main, p.x, p.y);
    prompt_next(s);
}

// The rectangle's opposite corner taken: stored at once.
void finish_rectangle(HWND main, ADDLOW_STATE& s, const PNT2D& corner)
{
    // Needs the old entry 1 and step 8 to find the rectangle on the view, so it comes before the
    // corner is stored.
    erase_band(s);
    entry(s, 1) = corner;
    PNT2D c[4];
    rect_corners(entry(s, 0).x, entry(s, 0).y, corner.x, corner.y, c[0], c[1], c[2], c[3]);
    {
        RubberDC dc;
        // The remainder closes the figure: the edges run 0-1, 1-2, 2-3 and 3-0.
        for (int i = 0; i < 4; ++i)
            draw_fixed_edge(dc.get(), c[i], c[(i + 1) % 4], program_settings().colors.lowarea, 0);
    }
    // The two opposite corners give way to all four, and count becomes 4, so addlow_close finds
    // the rectangle as if its corners had been clicked one by one.
    for (int i = 0; i < 4; ++i)
        entry(s, i) = c[i];
    s.count = 4;
    addlow_close(main, s);
    end_mode();
}

void on_mousemove(ADDLOW_STATE& s, LPARAM lparam)
{
    const PNT2D ref = refpnt();
    switch (s.step) {
    case 0: {
        const PNT2D p = input_point(lparam, IS_SNAP_XY, ref);
        toggle_marker();
        // With count 0 this entry is the floating point. It is kept up to date for the A key,
        // which measures its distances from it.
        entry(s, 0) = p;
        snapmarker_set(1, p.x, p.y);
        toggle_marker();
        coorddisp_points(p.x, p.y, ref.x, ref.y, 0);
        coorddisp_points(p.x, p.y, ref.x, ref.y, 1);
        break;
    }
    case 1: {
        const PNT2D p = input_point(lparam, IS_ORTHO | IS_SNAP_XY, last_pnt(s));
        erase_band(s);
        floating_pnt(s) = p;
        draw_band(s);
        coorddisp_points(p.x, p.y, ref.x, ref.y, 0);
        coorddisp_points(p.x, p.y, last_pnt(s).x, last_pnt(s).y, 1);
        break;
    }
    case 8: {
        const PNT2D p = input_point(lparam, IS_SNAP_XY, entry(s, 0));
        erase_band(s);
        entry(s, 1) = p;
        draw_band(s);
        coorddisp_points(p.x, p.y, ref.x, ref.y, 0);
        coorddisp_points(p.x, p.y, entry(s, 0).x, entry(s, 0).y, 1);
        break;
    }
    default: return;
    }
    update_planwindow_at(lparam);
}

void on_lbutton(HWND main, ADDLOW_STATE& s, LPARAM lparam)
{
    switch (s.step) {
    case 0: {
        const PNT2D p = input_point(lparam, IS_SNAP_XY, refpnt());
        if (negative(p)) {
            // A refused point changes nothing: step, count and figures stay, and the user can
            // click again. Zero itself is accepted.
            show_stringmsg(601, nullptr);
            return;
        }
        take_start(main, s, p);
        return;
    }
    case 1: {
        if (s.count >= OUTLINE_MAX_PNTS)
            return;
        const PNT2D p = input_point(lparam, IS_ORTHO | IS_SNAP_XY, last_pnt(s));
        if (negative(p)) {
            show_stringmsg(601, nullptr);
            return;
        }
        erase_band(s);
        {
            // The block ends this RubberDC before the code goes on; the edge stays on the view as
            // a fixed line, unlike the band.
            RubberDC dc;
            draw_fixed_edge(dc.get(), last_pnt(s), p, program_settings().colors.lowarea, 0);
        }
        // Stored in the floating entry, the point becomes the last one taken when count rises, and
        // the new floating entry starts on it. From count 1, entry 1 is taken, count becomes 2 and
        // entry 2 gets the same point.
        floating_pnt(s) = p;
        ++s.count;
        floating_pnt(s) = p;
        // The list is full, so the area is closed as Q would close it and the mode ends.
        if (s.count >= OUTLINE_MAX_PNTS) {
            addlow_close(main, s);
            end_mode();
            return;
        }
        prompt_next(s);
        return;
    }
    case 8: {
        const PNT2D p = input_point(lparam, IS_SNAP_XY, entry(s, 0));
        if (negative(p)) {
            show_stringmsg(601, nullptr);
            return;
        }
        finish_rectangle(main, s, p);
        return;
    }
    default: return;
    }
}

void on_rbutton(HWND main, ADDLOW_STATE& s)
{
    switch (s.step) {
    // A right click finishes the outline just as Q does. In step 8 it drops the rectangle, and
    // before the start point it leaves with nothing stored.
    case 1:
        addlow_close(main, s);
        break;
    case 8:
        erase_band(s);
        break;
    default:
        toggle_marker();
        snapmarker_off();
        break;
    }
    end_mode();
}

// "A" in steps 0 and 8: the point at typed distances from `from`, towards
// the cursor's side. False when cancelled (the mode ended) or refused
// below zero (nothing changed).
bool typed_point(HWND main, ADDLOW_STATE& s, const PNT2D& from, const PNT2D& cursor, PNT2D& out)
{
    double h = feet(std::fabs(cursor.x - from.x)), v = feet(std::fabs(cursor.y - from.y));
    if (!cmdline_getvalues(main, "HORIZONTAL:", "VERTICAL:", h, v, UT_FEET, UT_FEET)) {
        // This ends the mode, and on_end frees the state, so a caller that gets false must not use
        // s again. False also stands for a refused point, and both callers simply return.
        abandon(s);
        return false;
    }
    offset_by_scaled(cursor, from, h, v, out);
    out.flag = 0;
    if (negative(out)) {
        show_stringmsg(601, nullptr);
        return false;
    }
    return true;
}

// "B": the last point taken back.
void step_back(HWND main, ADDLOW_STATE& s)
{
    // The start point cannot be taken back.
    if (s.count < 2)
        return;
    erase_band(s);
    {
        RubberDC dc;
        // The last edge is painted over in the screen colour, which needs both its ends and so
        // comes before count drops. With count 3 the edge from entry 1 to entry 2 goes, and entry
        // 1 becomes the last point.
        draw_fixed_edge(dc.get(), entry(s, s.count - 2), last_pnt(s), program_settings().colors.screen, 0);
    }
    --s.count;
    PNT2D to = last_pnt(s);
    // The cursor is moved onto the point that is now last. If that fails, the floating point is
    // taken from where the cursor really is, so the band still ends at the cursor.
    if (!set_cursor_world(main, to.x, to.y)) {
        POINT c{};
        GetCursorPos(&c);
        ScreenToClient(main, &c);
        screentoworld(c.x, c.y, to.x, to.y);
        to.flag = 0;
    }
    floating_pnt(s) = to;
    draw_band(s);
    prompt_next(s);
}

void step1_key(HWND main, ADDLOW_STATE& s, int key)
{
    // Copies, because the points in s change while the typed value is carried out.
    const PNT2D last = last_pnt(s), cursor = floating_pnt(s);
    const double u = world_units_per_foot();
    const bool absolute = program_settings().horizvert_input == 1;
    // Prompts for one length in feet, starting from the cursor's present offset, and passes it on
    // with the letter of its direction. Cancel abandons the whole area, not just this point.
    auto one = [&](const char* label, double value, int code) {
        if (!cmdline_getvalue(main, label, value, UT_FEET))
            return abandon(s);
        addlow_typedpnt(main, code, s, value, 0.0);
    };
    auto by_angle = [&](double length, double angle) {
        if (!cmdline_getvalues(main, "LENGTH:", "ANGLE:", length, angle, UT_FEET, UT_ANGLE))
            return abandon(s);
        addlow_typedpnt(main, 'A', s, length, normalize_angle(angle));
    };
    switch (key) {
    // The offered value is negative when the cursor lies on the other side. UP counts towards
    // smaller y and RIGHT towards smaller x: with the last point at x = 30 feet and the cursor at
    // 25, RIGHT offers 5 and LEFT -5. The number pad's 8, 2, 4 and 6 act as U, D, L and R.
    case 'U':
    case VK_NUMPAD8: one("UP:", (last.y - cursor.y) / u, 'U'); return;
    case 'D':
    case VK_NUMPAD2: one("DOWN:", (cursor.y - last.y) / u, 'D'); return;
    case 'L':
    case VK_NUMPAD4: one("LEFT:", (cursor.x - last.x) / u, 'L'); return;
    case 'R':
    case VK_NUMPAD6: one("RIGHT:", (last.x - cursor.x) / u, 'R'); return;
    case 'H': {
        const double h = (last.x - cursor.x) / u;
        // With horizvert_input at 1 the sign is dropped from the offered value: -5 is shown as 5.
        one("HORIZONTAL:", absolute ? std::fabs(h) : h, 'H');
        return;
    }
    case 'V': {
        const double v = (last.y - cursor.y) / u;
        one("VERTICAL:", absolute ? std::fabs(v) : v, 'V');
        return;
    }
    case 'S': {
        double h = std::fabs(last.x - cursor.x) / u, v = std::fabs(last.y - cursor.y) / u;
        if (!cmdline_getvalues(main, "HORIZONTAL:", "VERTICAL:", h, v, UT_FEET, UT_FEET))
            return abandon(s);
        addlow_typedpnt(main, 'S', s, h, v);
        return;
    }
    case 'A': by_angle(feet(pnt_distance(last, cursor)), normalize_angle(pnt_bearing(last, cursor))); return;
    case VK_NUMPAD9:
    case VK_NUMPAD7:
    case VK_NUMPAD1:
    case VK_NUMPAD3: {
        // The corner keys of the number pad stand for the diagonals: 9 is 45 degrees, 7 is 135, 1
        // is 225 and 3 is 315. The offered length is the cursor's distance measured along that
        // diagonal, and both values can still be changed in the prompt.
        const double a = key == VK_NUMPAD9 ? 45.0 : key == VK_NUMPAD7 ? 135.0 : key == VK_NUMPAD1 ? 225.0 : 315.0;
        by_angle(feet(dist_along_bearing(last, cursor, a)), a);
        return;
    }
    case 'X':
        if (s.count != 1)
            return;
        // The line band goes while step is still 1. Then entry 1, until now the floating point,
        // becomes the corner opposite the start and begins on it, so the rectangle starts with no
        // size.
        erase_band(s);
        s.step = 8;
        set_prompt("ENTER RECTANGLE    A (Adjust)");
        entry(s, 1) = entry(s, 0);
        move_refpoint_marked(entry(s, 0).x, entry(s, 0).y);
        draw_band(s);
        return;
    case 'B': step_back(main, s); return;
    case 'Q':
        addlow_close(main, s);
        end_mode();
        return;
    default: mode_defaultkeys(main, key, last.x, last.y); return;
    }
}

void on_key(HWND main, ADDLOW_STATE& s, int key)
{
    switch (s.step) {
    case 0:
        if (key == 'A') {
            PNT2D p;
            if (typed_point(main, s, refpnt(), entry(s, 0), p))
                take_start(main, s, p);
        } else if (key == 'R') {
            toolbar_setbutton(REFPOINT_COMMAND, 1);
            start_mode(MODE_REFPOINT, 0);
        } else {
            mode_defaultkeys(main, key, ref_point().x, ref_point().y);
        }
        return;
    case 1: step1_key(main, s, key); return;
    case 8:
        if (key == 'A') {
            PNT2D p;
            // In step 8 the distances count from the first corner, so the typed values are the
            // width and height of the rectangle.
            if (typed_point(main, s, entry(s, 0), entry(s, 1), p))
                finish_rectangle(main, s, p);
        } else {
            mode_defaultkeys(main, key, entry(s, 1).x, entry(s, 1).y);
        }
        return;
    default: return;
    }
}

void on_redrawtemp(ADDLOW_STATE& s)
{
    switch (s.step) {
    case 0: toggle_marker(); return;
    case 1: {
        {
            RubberDC dc;
            // The edges entered so far are not stored until the area is closed, so they must be
            // drawn again from the points. With count 3 these are 0-1 and 1-2; the closing edge is
            // not shown.
            for (int i = 0; i + 1 < s.count; ++i)
                draw_fixed_edge(dc.get(), entry(s, i), entry(s, i + 1), program_settings().colors.lowarea, 0);
        }
        draw_band(s);
        return;
    }
    case 8: {
        draw_band(s);
        HDC dc = init_mem_hdc(HDC_PLANVIEW, -1);
        draw_refpoint(dc);
        if (dc)
            release_mem_hdc(dc, HDC_PLANVIEW, -1);
        return;
    }
    default: return;
    }
}

void on_start(HWND main)
{
    try {
        g_state = std::make_unique<ADDLOW_STATE>();
    } catch (const std::bad_alloc&) {
        show_stringmsg(MSG_OUT_OF_MEMORY, "cv_addlow");
        set_current_mode(0);
        toolbar_setbutton(ADDLOW_COMMAND, 0);
        return;
    }
    ADDLOW_STATE& s = *g_state;
    create_dottedpen();
    snapmarker_off();
    s.close_code = -1;
    s.list = PL_LOWAREA;
    if (!project_flags().project_open || !current_section()) {
        show_stringmsg(MSG_NO_PROJECT, nullptr);
        end_mode();
        return;
    }
    s.step = 0;
    s.count = 0;
    if (require_section_kind(SECTION_KINDS) == 0) {
        end_mode();
        return;
    }
    INF_REC info;
    // The slope is a rise over 12, turned into degrees: 12 gives 45, 6 about 26.57, 0 gives 0. If
    // the record cannot be read, edge_angle keeps its initial value.
    if (i_get_rec(current_section()->rec.info_index, info) != -1)
        s.edge_angle = std::atan(info.outline_slope / 12.0) * RAD_TO_DEG;
    // A section holds one low area, so the mode refuses to start when the list already exists.
    if (get_mem_list(PL_LOWAREA) != -1) {
        show_message("Current Section already has a Low Area.");
        end_mode();
        return;
    }
    disable_menubar();
    giline_disable();
    toolbar_setoptions(0, 1, 1, 1, 1);
    set_modecursor(CURSOR_CROSS2);
    set_prompt(START_PROMPT);
    set_cursor_world(main, ref_point().x, ref_point().y);
}

// Stores nothing: an area to be kept has gone through addlow_close before end_mode. The state is
// freed here, so references to it end with this call.
void on_end()
{
    snapmarker_off();
    delete_rubberpens();
    g_state.reset();
    mode_finish_ui(0, ADDLOW_COMMAND);
    mode_end_checkpoint(ADDLOW_COMMAND);
}

}  // namespace

// Null before on_start and after on_end, so ask again rather than keep the pointer across the end
// of the mode.
ADDLOW_STATE* addlow_state() { return g_state.get(); }

LRESULT cv_addlow(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg == UM_STARTMODE) {
        on_start(main);
        return 0;
    }
    if (msg == UM_ENDMODE) {
        on_end();
        return 0;
    }
    // Start and end come before this test, as one makes the state and the other must also work
    // without it.
    ADDLOW_STATE* s = g_state.get();
    if (!s)
        return 0;
    switch (msg) {
    case WM_MOUSEMOVE: on_mousemove(*s, lparam); break;
    case WM_LBUTTONDOWN: on_lbutton(main, *s, lparam); break;
    case WM_RBUTTONDOWN: on_rbutton(main, *s); break;
    case WM_KEYDOWN: on_key(main, *s, static_cast<int>(wparam)); break;
    case UM_RESETCURSOR: set_modecursor(CURSOR_CROSS2); break;
    case UM_REDRAWTEMP: on_redrawtemp(*s); break;
    default: break;
    }
    return 0;
}
