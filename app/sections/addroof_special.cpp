/*
 * Finishes the shapes that a traced outline alone cannot: round figures, barrels, multi hips and
 * the choice of a wall's edge. addroof_specialstep passes a message to the handler for the current
 * step, and the handlers keep the figure in the state's points. Temporary figures are inverting,
 * so a handler erases with the old values, changes the state and draws again; changing the state
 * first would leave stray lines. A settled figure is erased, addroof_buildsection stores it and
 * end_mode follows as the last call, since the state belongs to the running mode.
 */
#include "app/sections/addroof_special.h"

#include <algorithm>
#include <cmath>

#include "app/sections/addroof.h"
#include "app/sections/barreldlg.h"
#include "app/sections/hiproof.h"
#include "app/shell/mainwnd.h"
#include "planview/modes/appmsg.h"
#include "planview/draw/drawobjects.h"
#include "planview/modes/inputpnt.h"
#include "planview/modes/modes.h"
#include "planview/modes/picking.h"
#include "planview/bars/prompt.h"
#include "planview/draw/rubberband.h"
#include "planview/draw/screendraw.h"
#include "planview/hooks/viewhooks.h"
#include "planview/draw/viewmap.h"
#include "geometry/plan_scale.h"
#include "geometry/plantests.h"
#include "model/gdiobjects.h"
#include "model/message.h"
#include "model/shellhooks.h"
#include "model/settings.h"
#include "model/units.h"
#include "platform/gdi.h"
#include "platform/mousepos.h"
#include "platform/user.h"

namespace {

constexpr double RAD_TO_DEG = 180.0 / 3.14159265358979323846;

const char* const PROMPT_ROUND = "ENTER LAST POINT    A (Angle), F (Full Circle)";
const char* const PROMPT_BARREL = "ENTER LAST POINT ON CURVED EDGE    D (Distance)";
const char* const PROMPT_HIPROOF = "POSITION SECTION    A (Adjust)    T (Toggle Locator Point)";
const char* const PROMPT_WALK = "[<Shift>] <Tab> Next Edge, <Enter> Accept, <Esc> Quit";

// What an index means depends on the step. In step 3, points[0] is the centre, [1] the arc's start
// and [2] its end; in step 4, [0]-[1] is the base and [2]-[3] the far side; in step 5, [0] is the
// position; in steps 9 and 10 the first count points are the wall's outline.
PNT2D& pnt(ADDROOF_STATE& s, int i) { return s.points[static_cast<std::size_t>(i)]; }
const PNT2D& pnt(const ADDROOF_STATE& s, int i) { return s.points[static_cast<std::size_t>(i)]; }

PNT2D refpnt() { return PNT2D{ref_point().x, ref_point().y, 0}; }
double feet(double world) { return world / world_units_per_foot(); }

int input_point(LPARAM lparam, int bits, const PNT2D& origin, PNT2D& out)
{
    return addroof_inputpoint(lparam, bits, origin, out);
}

void update_planwindow(const PNT2D& p)
{
    if (view_hooks().update_planwindow)
        view_hooks().update_planwindow(p.x, p.y);
}

void mode_keys_from(HWND main, int key, const PNT2D& origin) { mode_defaultkeys(main, key, origin.x, origin.y); }

// ---- Cone and dome (step 3) ----

// The rubber band from the centre to the arc's end and the arc from its
// start (a whole circle while both coincide), inverting.
void draw_roundfigure(HDC dc, const ADDROOF_STATE& s, int erase)
{
    const PNT2D& c = pnt(s, 0);
    if (erase != 1)
        rubber_line(dc, c, pnt(s, 2), 0);
    draw_arc(dc, c.x, c.y, s.radius, pnt_bearing(c, pnt(s, 1)), pnt_bearing(c, pnt(s, 2)));
    if (erase == 1)
        rubber_line(dc, c, pnt(s, 2), 1);
}

// Puts the arc's end on the given bearing at the fixed radius, so the cursor's distance from the
// centre has no influence. The old figure is erased while points[2] still holds the old end.
void round_end_at(ADDROOF_STATE& s, double angle)
{
    RubberDC dc;
    draw_roundfigure(dc.get(), s, 1);
    pnt_at_bearing(pnt(s, 2), pnt(s, 0), s.radius, normalize_angle(angle));
    draw_roundfigure(dc.get(), s, 0);
}

// The arc (and its radii when it is not a whole circle) in copy mode.
void draw_round_final(const ADDROOF_STATE& s)
{
    HDC dc = init_mem_hdc(HDC_PLANVIEW, 47);
    if (!dc)
        return;
    int colour = program_settings().colors.outline;
    const PNT2D& c = pnt(s, 0);
    double a1 = pnt_bearing(c, pnt(s, 1)), a2 = pnt_bearing(c, pnt(s, 2));
    HPEN pen = line_pen(colour);
    HGDIOBJ old_pen = SelectObject(dc, pen ? reinterpret_cast<HGDIOBJ>(pen) : GetStockObject(BLACK_PEN));
    int old_rop = SetROP2(dc, R2_COPYPEN);
    draw_arc(dc, c.x, c.y, s.radius, a1, a2);
    SetROP2(dc, old_rop);
    SelectObject(dc, old_pen);
    // The smaller angle between the two ends, whichever way round: a1 = 350 and a2 = 10 give -160,
    // normalized to 200, which leaves 20. Ends at most 1 degree apart count as a whole circle and
    // get no radii.
    double apart = std::fabs(normalize_angle(a2 - a1 + 180.0) - 180.0);
    if (apart > 1.0) {
        draw_fixed_edge(dc, c, pnt(s, 1), colour, 0);
        draw_fixed_edge(dc, c, pnt(s, 2), colour, 0);
    }
    release_mem_hdc(dc, HDC_PLANVIEW, 47);
}

// The end point is settled: a dome asks its height, then the section is
// built. The step goes on when the height is cancelled or refused.
void finish_round(HWND main, ADDROOF_STATE& s)
{
    if (s.values.type == '6') {
        {
            RubberDC dc;
            snapmarker_draw(dc.get());
        }
        snapmarker_off();
        // The proposed height is the radius, a hemisphere, for which dome_angle gives 0. Both
        // early returns come before the figure is erased, so it stays on screen for the next mouse
        // move to erase.
        double r = feet(s.radius), h = r;
        if (!cmdline_getvalue(main, "HEIGHT:", h, UT_FEET)) {
            set_prompt(PROMPT_ROUND);
            return;
        }
        if (h <= 0.0) {
            show_stringmsg(608, nullptr);
            set_prompt(PROMPT_ROUND);
            return;
        }
        s.angle1 = dome_angle(r, h);
    }
    {
        RubberDC dc;
        draw_roundfigure(dc.get(), s, 1);
    }
    draw_round_final(s);
    addroof_buildsection(s, 0);
    end_mode();
}

void round_step(HWND main, ADDROOF_STATE& s, UINT msg, WPARAM wparam, LPARAM lparam)
{
    switch (msg) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN: {
        PNT2D p;
        int attached = input_point(lparam, 0, refpnt(), p);
        double angle = pnt_bearing(pnt(s, 0), p);
        // A free cursor gives whole degrees, so 37.6 becomes 38; an attached one keeps the exact
        // bearing, so the arc ends in line with the picked point.
        if (!attached)
            angle = std::round(angle);
        round_end_at(s, angle);
        coorddisp_setvalues(2, normalize_angle(angle), 0.0);
        update_planwindow(p);
        if (msg == WM_LBUTTONDOWN)
            finish_round(main, s);
        return;
    }
    case WM_KEYDOWN: {
        int key = static_cast<int>(wparam);
        if (key == 'A') {
            double angle = normalize_angle(pnt_bearing(pnt(s, 0), pnt(s, 2)));
            if (!cmdline_getvalue(main, "ARC ANGLE:", angle, UT_ANGLE)) {
                set_prompt(PROMPT_ROUND);
                return;
            }
            round_end_at(s, angle);
            finish_round(main, s);
        } else if (key == 'F') {
            {
                RubberDC dc;
                draw_roundfigure(dc.get(), s, 1);
                // Copying the start point makes both bearings identical, which stands for a whole
                // circle; computing the end through round_end_at could bring in rounding.
                pnt(s, 2) = pnt(s, 1);
                draw_roundfigure(dc.get(), s, 0);
            }
            finish_round(main, s);
        } else {
            mode_keys_from(main, key, pnt(s, 2));
        }
        return;
    }
    case UM_REDRAWTEMP: {
        RubberDC dc;
        draw_fixed_edge(dc.get(), pnt(s, 0), pnt(s, 1), program_settings().colors.outline, 1);
        draw_roundfigure(dc.get(), s, 0);
        return;
    }
    default: return;
    }
}

// ---- Barrel (step 4) ----

// The far side and the end from it back to the base (solid), and the
// rubber band from the base's end to the far side with the width's label.
void draw_barrelfigure(HDC dc, const ADDROOF_STATE& s, int erase)
{
    // With the far side still on the base there is nothing to show. Drawing and erasing test the
    // same points, so a skipped draw is matched by a skipped erase.
    if (pnts_equal(pnt(s, 1), pnt(s, 2)))
        return;
    auto sides = [&] {
        world_moveto(dc, pnt(s, 2).x, pnt(s, 2).y);
        world_lineto(dc, pnt(s, 3).x, pnt(s, 3).y);
        world_lineto(dc, pnt(s, 0).x, pnt(s, 0).y);
    };
    if (erase != 1) {
        sides();
        rubber_line(dc, pnt(s, 1), pnt(s, 2), 0);
    } else {
        rubber_line(dc, pnt(s, 1), pnt(s, 2), 1);
        sides();
    }
}

double barrel_width(const ADDROOF_STATE& s) { return feet(pnt_distance(pnt(s, 1), pnt(s, 2))); }

// The rectangle in copy mode: base and far side in the low-area colour,
// the two ends in the roof-outline colour.
void draw_barrel_final(const ADDROOF_STATE& s)
{
    HDC dc = init_mem_hdc(HDC_PLANVIEW, 48);
    if (!dc)
        return;
    const COLOR_SETTINGS& c = program_settings().colors;
    draw_fixed_edge(dc, pnt(s, 0), pnt(s, 1), c.lowarea, 0);
    draw_fixed_edge(dc, pnt(s, 1), pnt(s, 2), c.outline, 0);
    draw_fixed_edge(dc, pnt(s, 2), pnt(s, 3), c.lowarea, 0);
    draw_fixed_edge(dc, pnt(s, 3), pnt(s, 0), c.outline, 0);
    release_mem_hdc(dc, HDC_PLANVIEW, 48);
}

// BarrelDlg for the width (feet): true with the state's angles when OK
// gave two different angles, each brought into [0, 360) and capped at 180.
bool ask_barrel_angles(HWND main, ADDROOF_STATE& s, double width)
{
    if (!barrel_dialog(main, width))
        return false;
    // Angles past a half circle fold onto 180 before the comparison: 180 and 270 both end as 180
    // and are refused. The state is written only when the two differ, so a refusal keeps its
    // earlier angles.
    double a1 = std::min(normalize_angle(barrel_values().angle1), 180.0);
    double a2 = std::min(normalize_angle(barrel_values().angle2), 180.0);
    if (a1 == a2)
        return false;
    s.angle1 = a1;
    s.angle2 = a2;
    return true;
}

void build_barrel(ADDROOF_STATE& s)
{
    {
        RubberDC dc;
        draw_barrelfigure(dc.get(), s, 1);
    }
    draw_barrel_final(s);
    addroof_buildsection(s, 0);
    end_mode();
}

// The width typed after D: the far side goes across the base on the side
// it lies now (the right of the base while it still lies on the base).
void barrel_typed_width(HWND main, ADDROOF_STATE& s)
{
    double width = barrel_width(s);
    if (!cmdline_getvalue(main, "DISTANCE:", width, UT_FEET) || width <= 0.0) {
        set_prompt(PROMPT_BARREL);
        return;
    }
    const PNT2D& a = pnt(s, 0);
    const PNT2D& b = pnt(s, 1);
    // dir points square to the base, 270 degrees on from its bearing. A trial point 100 world
    // units out that way is compared with the present far side; if they lie on different sides of
    // the base, dir is reversed, so typing a width does not flip the barrel over.
    double dir = normalize_angle(pnt_bearing(a, b) + 270.0);
    if (!pnts_equal(pnt(s, 2), b)) {
        PNT2D test;
        pnt_at_bearing(test, b, 100.0, dir);
        if (side_of_line(pnt(s, 2), a, b) != side_of_line(test, a, b))
            dir = opposite_angle(dir);
    }
    // Asked before any point moves, so a cancelled dialog leaves the points and the screen as they
    // were.
    if (!ask_barrel_angles(main, s, width)) {
        set_prompt(PROMPT_BARREL);
        return;
    }
    {
        RubberDC dc;
        draw_barrelfigure(dc.get(), s, 1);
        double d = width * world_units_per_foot();
        pnt_at_bearing(pnt(s, 2), b, d, dir);
        pnt_at_bearing(pnt(s, 3), a, d, dir);
        draw_barrelfigure(dc.get(), s, 0);
    }
    build_barrel(s);
}

void barrel_step(HWND main, ADDROOF_STATE& s, UINT msg, WPARAM wparam, LPARAM lparam)
{
    switch (msg) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN: {
        PNT2D p;
        int attached = input_point(lparam, 0, refpnt(), p);
        {
            RubberDC dc;
            draw_barrelfigure(dc.get(), s, 1);
            barrel_farside(s, p, attached ? 0 : 1);
            draw_barrelfigure(dc.get(), s, 0);
        }
        double width = barrel_width(s);
        coorddisp_setvalues(1, width, 0.0);
        update_planwindow(p);
        if (msg != WM_LBUTTONDOWN)
            return;
        // A width that truncated to nothing would build a barrel of no
        // span: the step goes on, as after a zero typed width.
        if (width <= 0.0 || !ask_barrel_angles(main, s, width)) {
            set_prompt(PROMPT_BARREL);
            return;
        }
        build_barrel(s);
        return;
    }
    case WM_KEYDOWN: {
        int key = static_cast<int>(wparam);
        if (key == 'D')
            barrel_typed_width(main, s);
        else
            mode_keys_from(main, key, pnt(s, 2));
        return;
    }
    case UM_REDRAWTEMP: {
        RubberDC dc;
        draw_fixed_edge(dc.get(), pnt(s, 0), pnt(s, 1), program_settings().colors.outline, 1);
        draw_barrelfigure(dc.get(), s, 0);
        return;
    }
    default: return;
    }
}

// ---- Multi hip (step 5) ----

void draw_preview()
{
    // Calls come in pairs around a change, the first removing the preview with the old values and
    // the second showing it with the new ones.
    ADDROOF_STATE* s = addroof_state();
    if (!s)
        return;
    RubberDC dc;
    draw_hiproofpreview(dc.get(), *s);
}

// The preview is still on screen at the old points[0], so it is removed before the position
// changes. If place_hiproof fails, nothing is stored but the mode ends all the same.
void place_at(ADDROOF_STATE& s, const PNT2D& p)
{
    draw_preview();
    pnt(s, 0) = p;
    if (place_hiproof(s))
        addroof_buildsection(s, 0);
    end_mode();
}

void hiproof_step(HWND main, ADDROOF_STATE& s, UINT msg, WPARAM wparam, LPARAM lparam)
{
    switch (msg) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN: {
        PNT2D p;
        input_point(lparam, s.ignore_first_snap ? IS_ORTHO : IS_ORTHO | IS_SNAP_XY, refpnt(), p);
        if (msg == WM_LBUTTONDOWN) {
            place_at(s, p);
            return;
        }
        draw_preview();
        pnt(s, 0) = p;
        draw_preview();
        coorddisp_points(p.x, p.y, ref_point().x, ref_point().y, 0);
        coorddisp_points(p.x, p.y, ref_point().x, ref_point().y, 1);
        update_planwindow(p);
        return;
    }
    case WM_KEYDOWN: {
        int key = static_cast<int>(wparam);
        if (key == 'T') {
            draw_preview();
            s.locator = s.count > 0 ? (s.locator + 1) % s.count : 0;
            draw_preview();
        } else if (key == 'A') {
            PNT2D ref = refpnt(), cur = pnt(s, 0);
            double h = feet(std::fabs(cur.x - ref.x)), v = feet(std::fabs(cur.y - ref.y));
            if (!cmdline_getvalues(main, "HORIZONTAL:", "VERTICAL:", h, v, UT_FEET, UT_FEET)) {
                // Cancelling here ends the whole mode with nothing stored, while the prompts of
                // steps 3 and 4 keep their step running.
                draw_preview();
                end_mode();
                return;
            }
            PNT2D p;
            offset_by_scaled(cur, ref, h, v, p);
            place_at(s, p);
        } else if (s.ignore_first_snap) {
            // snapval is a program-wide setting, so it is zeroed for this one call and restored at
            // once; a return in between would leave it at 0.
            PROGRAM_SETTINGS& st = program_settings();
            double saved = st.snapval;
            st.snapval = 0.0;
            mode_keys_from(main, key, refpnt());
            st.snapval = saved;
        } else {
            mode_keys_from(main, key, refpnt());
        }
        return;
    }
    case UM_REDRAWTEMP: draw_preview(); return;
    default: return;
    }
}

// ---- Wall edge (steps 9 and 10) ----

void mark_edge(const ADDROOF_STATE& s)
{
    RubberDC dc;
    draw_walledge(dc.get(), s);
}

// The first edge in the pick box of the pixel, -1 none.
int edge_at(const ADDROOF_STATE& s, LPARAM lparam)
{
    POINT px = lparam_point(lparam);
    // Edge i runs from point i to the next one, the last edge back to point 0. Near a corner
    // shared by two edges the lower number wins, as the search stops at the first hit.
    for (int i = 0; i < s.count; ++i) {
        POINT_REC a, b;
        a.x = pnt(s, i).x;
        a.y = pnt(s, i).y;
        b.x = pnt(s, (i + 1) % s.count).x;
        b.y = pnt(s, (i + 1) % s.count).y;
        if (pick_pointoredge(px.x, px.y, a, b, 1))
            return i;
    }
    return -1;
}

void set_edge(ADDROOF_STATE& s, int edge)
{
    if (edge == s.edge)
        return;
    mark_edge(s);
    s.edge = edge;
    mark_edge(s);
}

void walledge_step(HWND main, ADDROOF_STATE& s, UINT msg, WPARAM wparam, LPARAM lparam)
{
    switch (msg) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN: {
        int e = edge_at(s, lparam);
        set_edge(s, e);
        if (msg == WM_LBUTTONDOWN && e != -1) {
            mark_edge(s);
            addroof_buildsection(s, 0);
            end_mode();
        }
        return;
    }
    case WM_KEYDOWN: {
        int key = static_cast<int>(wparam);
        if (key == VK_F2) {
            // F2 switches to the Tab walk. The arrow of a hovered edge is erased while s.edge
            // still names it; then the walk starts at edge 0 with the mouse captured until
            // addroof_walkedges releases it.
            mark_edge(s);
            s.step = 10;
            SetCapture(main);
            set_modecursor(CURSOR_ARROW);
            set_prompt(PROMPT_WALK);
            s.edge = 0;
            mark_edge(s);
        } else if (key == 'T') {
            mark_edge(s);
            s.wall_top = s.wall_top ? 0 : 1;
            mark_edge(s);
            walledge_prompt(s);
        } else {
            mode_keys_from(main, key, refpnt());
        }
        return;
    }
    case UM_REDRAWTEMP: {
        HDC dc = init_mem_hdc(HDC_PLANVIEW, 49);
        for (int i = 0; i < s.count; ++i)
            draw_fixed_edge(dc, pnt(s, i), pnt(s, (i + 1) % s.count), program_settings().colors.outline, 0);
        release_mem_hdc(dc, HDC_PLANVIEW, 49);
        mark_edge(s);
        return;
    }
    default: return;
    }
}

void walk_step(HWND main, ADDROOF_STATE& s, UINT msg, WPARAM wparam, LPARAM lparam)
{
    switch (msg) {
    case WM_MOUSEMOVE: {
        POINT px = lparam_point(lparam);
        double x = 0, y = 0;
        screentoworld(px.x, px.y, x, y);
        update_planwindow(PNT2D{x, y, 0});
        return;
    }
    // A click carries the Shift state in its wparam, but WM_KEYDOWN has the key code there, so Tab
    // has to ask the keyboard.
    case WM_LBUTTONDOWN: addroof_walkedges(main, s, (wparam & MK_SHIFT) ? 1 : 0); return;
    case WM_KEYDOWN:
        switch (static_cast<int>(wparam)) {
        case VK_TAB: addroof_walkedges(main, s, GetKeyState(VK_SHIFT) < 0 ? 1 : 0); return;
        case VK_RETURN:
            // The arrow is erased while s.edge is unchanged; only then does edge 0 replace a
            // missing choice, so the section gets a real edge.
            mark_edge(s);
            s.edge = s.edge < 0 ? 0 : s.edge;
            addroof_walkedges(main, s, 2);
            return;
        case VK_ESCAPE:
            mark_edge(s);
            addroof_walkedges(main, s, 3);
            return;
        default: return;
        }
    case UM_REDRAWTEMP: walledge_step(main, s, msg, wparam, lparam); return;
    default: return;
    }
}

}  // namespace

// The step is read afresh for each message, so a handler hands over to another just by setting
// s.step, as F2 does from 9 to 10.
void addroof_specialstep(HWND main, ADDROOF_STATE& s, UINT msg, WPARAM wparam, LPARAM lparam)
{
    switch (s.step) {
    case 3: round_step(main, s, msg, wparam, lparam); return;
    case 4: barrel_step(main, s, msg, wparam, lparam); return;
    case 5: hiproof_step(main, s, msg, wparam, lparam); return;
    case 9: walledge_step(main, s, msg, wparam, lparam); return;
    case 10: walk_step(main, s, msg, wparam, lparam); return;
    default: return;
    }
}

void addroof_special_enter(HWND main, ADDROOF_STATE& s)
{
    {
        RubberDC dc;
        snapmarker_draw(dc.get());
    }
    snapmarker_off();
    if (s.step == 3) {
        {
            // The first figure must be on screen before the cursor moves, because each mouse move
            // in step 3 begins by erasing one.
            RubberDC dc;
            draw_roundfigure(dc.get(), s, 0);
        }
        set_cursor_world(main, pnt(s, 1).x, pnt(s, 1).y);
    } else if (s.step == 4) {
        set_cursor_world(main, pnt(s, 0).x, pnt(s, 0).y);
    }
}

void addroof_hiproof_start(HWND main, ADDROOF_STATE& s)
{
    pnt(s, 0) = refpnt();
    draw_preview();
    s.step = 5;
    set_prompt(PROMPT_HIPROOF);
    set_cursor_world(main, ref_point().x, ref_point().y);
}

int addroof_walledge_start(HWND main, ADDROOF_STATE& s)
{
    s.step = 9;
    s.edge = -1;
    s.wall_top = 0;
    set_modecursor(CURSOR_SELECT);
    walledge_prompt(s);
    redraw_view(1, 1);
    if (s.count < 2)
        return 1;
    // The cursor goes to the middle of edge 0, where edge_at can find an edge without the user
    // having to search for one.
    PNT2D mid{(pnt(s, 0).x + pnt(s, 1).x) / 2.0, (pnt(s, 0).y + pnt(s, 1).y) / 2.0, 0};
    if (!set_cursor_world(main, mid.x, mid.y))
        refresh_mousemove(main);
    return 1;
}

int draw_walledge(HDC dc, const ADDROOF_STATE& s)
{
    if (s.edge < 0 || s.count < 2)
        return 0;
    const PNT2D& p = pnt(s, s.edge);
    const PNT2D& q = pnt(s, (s.edge + 1) % s.count);
    // Finds the inner side by trial: a point one foot square to the middle of the edge is tested
    // against the outline, and the direction is reversed if it falls outside. The arrow thus does
    // not depend on which way round the outline was traced.
    double dir = normalize_angle(pnt_bearing(p, q) + 270.0);
    PNT2D mid{(p.x + q.x) / 2.0, (p.y + q.y) / 2.0, 0}, test;
    pnt_at_bearing(test, mid, world_units_per_foot(), dir);
    if (!pnt_in_polygon(test.x, test.y, s.points.data(), s.count))
        dir = opposite_angle(dir);
    return draw_edgearrow(dc, p, q, dir, s.wall_top == 1 ? 1 : 0);
}

int addroof_walkedges(HWND main, ADDROOF_STATE& s, int action)
{
    int n = std::max(s.count, 1);
    if (action == 0 || action == 1) {
        mark_edge(s);
        // Both directions wrap: with 4 edges, next goes from 3 to 0 and previous from 0 to 3. From
        // -1, next gives 0 and previous the last edge.
        if (action == 0)
            s.edge = (s.edge + 1) % n;
        else
            s.edge = s.edge <= 0 ? n - 1 : s.edge - 1;
        mark_edge(s);
        return 1;
    }
    // Accepting and quitting both end the capture taken at F2. The arrow is not erased here, so
    // the caller must have called mark_edge before.
    ReleaseCapture();
    if (action == 2) {
        addroof_buildsection(s, 0);
        end_mode();
    } else if (action == 3) {
        addroof_abandon(s);
    }
    (void)main;
    return 1;
}

void barrel_farside(ADDROOF_STATE& s, const PNT2D& cursor, int snap)
{
    const PNT2D a = pnt(s, 0), b = pnt(s, 1);
    double len = pnt_distance(a, b);
    double u = world_units_per_foot();
    // A base without length has no direction to go across, so the far side is laid on the base and
    // the width becomes 0.
    if (len <= 0.0 || u <= 0.0) {
        pnt(s, 2) = b;
        pnt(s, 3) = a;
        return;
    }
    double dx = (b.x - a.x) / len, dy = (b.y - a.y) / len;
    // The base's direction turned by 90 degrees on the plan (world x grows
    // to the left, y downward); exact along the axes.
    double nx = -dy, ny = dx;
    // For a base within 0.0001 of an axis the normal becomes exactly 0 and 1 or -1, so rounding
    // cannot tilt the ends.
    if (std::fabs(dx) < 0.0001 || std::fabs(dy) < 0.0001) {
        nx = std::fabs(nx) < 0.0001 ? 0.0 : (nx > 0 ? 1.0 : -1.0);
        ny = std::fabs(ny) < 0.0001 ? 0.0 : (ny > 0 ? 1.0 : -1.0);
    }
    double across = ((cursor.x - b.x) * nx + (cursor.y - b.y) * ny) / u;
    if (snap) {
        // snapval is in inches, hence the 12. With snapval 6 the step is 0.5 feet: 7.3 gives q =
        // 14.6, cut to 14 and so 7.0, and -7.3 gives -7.0, both towards the base. The 1e-9 keeps a
        // quotient of 13.9999999999 from falling to 13.
        double step = program_settings().snapval > 0.0 ? program_settings().snapval / 12.0 : 1.0;
        double q = across / step;
        across = std::trunc(q + (q >= 0.0 ? 1e-9 : -1e-9)) * step;
    }
    double d = across * u;
    pnt(s, 2) = PNT2D{b.x + d * nx, b.y + d * ny, 0};
    pnt(s, 3) = PNT2D{a.x + d * nx, a.y + d * ny, 0};
}

double dome_angle(double r, double h)
{
    if (h > r)
        h = r;
    if (h <= 0.0)
        return 85.0;
    // The dome is the cap of a sphere whose centre lies d below the base and whose radius is h +
    // d. With r = 10 and h = 4, d = 84 / 8 = 10.5 and asin(10.5 / 14.5) gives about 46.4 degrees.
    // Flatter domes approach 90, hence the limit of 85.
    double d = (r * r - h * h) / (2.0 * h);
    double a = std::asin(d / (h + d)) * RAD_TO_DEG;
    return std::min(a, 85.0);
}
