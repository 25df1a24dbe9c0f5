/*
 * Measures a distance or a rectangle from two points picked on the plan. A start call resets the
 * step, the first click fixes one corner, mouse moves drag the figure and the second click yields
 * the result; a host mode can route its messages through a single dispatcher. One shared state
 * block holds the step and both points. Marker and figure are inverting, so each change first
 * draws them at the old coordinates to remove them, then stores the new ones and draws again.
 */
#include "planview/modes/pickdist.h"

#include <cmath>
#include <cstdint>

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
#include "geometry/plangeom.h"
#include "model/settings.h"
#include "platform/user.h"

namespace {

constexpr std::size_t CAPTION_MAX = 79;

// A single static block, so one measurement can run at a time.
PICKDIST_STATE& state()
{
    static PICKDIST_STATE s;
    return s;
}

void set_step_prompt(const char* format)
{
    std::string text = format + state().caption;
    set_prompt(text.c_str());
}

// The rubber figure between the first and the current point, inverting:
// drawn twice it is gone.
void draw_figure(HDC dc)
{
    const PICKDIST_STATE& s = state();
    if (s.kind == PICKDIST_RECT) {
        xor_line(dc, s.x1, s.y1, s.x1, s.y2, 0);
        xor_line(dc, s.x1, s.y2, s.x2, s.y2, 0);
        xor_line(dc, s.x2, s.y2, s.x2, s.y1, 0);
        xor_line(dc, s.x2, s.y1, s.x1, s.y1, 0);
    } else {
        xor_line(dc, s.x1, s.y1, s.x2, s.y2, 0);
    }
}

// Takes a plain function pointer, so the lambdas passed in cannot capture and read the shared
// state instead. Without a device context nothing is drawn.
void with_planview(void (*draw)(HDC))
{
    if (HDC dc = init_mem_hdc(HDC_PLANVIEW, -1)) {
        draw(dc);
        release_mem_hdc(dc, HDC_PLANVIEW, -1);
    }
}

// A rectangle leaves out IS_ORTHO, since its second point has to differ from the first in both x
// and y.
int step1_snap() { return state().kind == PICKDIST_RECT ? IS_SNAP_XY : (IS_ORTHO | IS_SNAP_XY); }

// The input point of the step and whether it attached to an existing one.
int input_point(int px, int py, double& x, double& y)
{
    const PICKDIST_STATE& s = state();
    // There is no reference point yet, so the first point is taken without step snapping.
    if (s.step == 0)
        return get_inputpoint(px, py, x, y, PICK_ANY, 0, 0, 0);
    return get_inputpoint(px, py, x, y, PICK_ANY, step1_snap(), s.x1, s.y1);
}

void follow_planwindow(double x, double y)
{
    if (view_hooks().update_planwindow)
        view_hooks().update_planwindow(x, y);
}

}  // namespace

const PICKDIST_STATE& pickdist_state() { return state(); }

int pickdist_start(const char* caption, int kind)
{
    PICKDIST_STATE& s = state();
    s.caption = caption ? std::string(caption).substr(0, CAPTION_MAX) : std::string();
    s.kind = kind;
    s.step = 0;
    set_modecursor(CURSOR_CROSS2);
    set_step_prompt("INPUT FIRST POINT OF ");
    return 1;
}

int pickdist_mousemove(int px, int py)
{
    PICKDIST_STATE& s = state();
    if (s.step != 0 && s.step != 1)
        return 1;
    double x = 0, y = 0;
    const int attached = input_point(px, py, x, y);
    // Erases with the old second point, so it has to run before x2, y2 and the marker are updated.
    with_planview([](HDC dc) {
        snapmarker_draw(dc);
        if (state().step == 1)
            draw_figure(dc);
    });
    if (s.step == 1) {
        s.x2 = x;
        s.y2 = y;
    }
    snapmarker_set(attached, x, y);
    with_planview([](HDC dc) {
        if (state().step == 1)
            draw_figure(dc);
        snapmarker_draw(dc);
    });
    follow_planwindow(x, y);
    return 1;
}

int pickdist_click(int px, int py, double& a, double& b)
{
    // Cleared first, so an unfinished measurement gives 0 for both; for a line b stays 0.
    a = b = 0;
    PICKDIST_STATE& s = state();
    double x = 0, y = 0;
    if (s.step == 0) {
        const int attached = input_point(px, py, x, y);
        // Both points start out equal, so the figure drawn here has no extent. It must be drawn
        // all the same, because the next move or click begins by inverting it away.
        s.x1 = s.x2 = x;
        s.y1 = s.y2 = y;
        with_planview([](HDC dc) {
            snapmarker_draw(dc);
            draw_figure(dc);
        });
        snapmarker_set(attached, x, y);
        with_planview([](HDC dc) { snapmarker_draw(dc); });
        // Set after the drawing; from here on moves also draw the figure and snap relative to the
        // first point.
        s.step = 1;
        set_step_prompt("INPUT SECOND POINT OF ");
        return 0;
    }
    if (s.step != 1)
        return 0;
    input_point(px, py, x, y);
    // The figure still on the plan ends at the last mouse position, so it is removed before the
    // clicked point replaces it.
    with_planview([](HDC dc) {
        snapmarker_draw(dc);
        draw_figure(dc);
    });
    snapmarker_off();
    s.x2 = x;
    s.y2 = y;
    if (s.kind == PICKDIST_RECT) {
        // The absolute values make the result independent of the direction dragged. For a line,
        // differences of 3 and 4 give 5 before scaling.
        a = scl_num(std::fabs(s.x2 - s.x1));
        b = scl_num(std::fabs(s.y2 - s.y1));
    } else {
        a = scl_num(std::hypot(s.x2 - s.x1, s.y2 - s.y1));
    }
    return 1;
}

int pickdist_keydown(HWND window, int key)
{
    const PICKDIST_STATE& s = state();
    if (s.step == 0) {
        // Before the first point the keys step by whole inches from (0, 0).
        PROGRAM_SETTINGS& ps = program_settings();
        const double saved = ps.snapval;
        ps.snapval = 0;
        mode_defaultkeys(window, key, 0, 0);
        // The user's snap value is put back once the key is handled.
        ps.snapval = saved;
    } else {
        mode_defaultkeys(window, key, s.x1, s.y1);
    }
    return 1;
}

int pickdist_setcursor()
{
    set_modecursor(CURSOR_CROSS2);
    return 1;
}

// On a freshly repainted plan this restores the figures; on an unchanged one it removes them,
// which pickdist_erase relies on.
int pickdist_redraw()
{
    with_planview([](HDC dc) {
        snapmarker_draw(dc);
        if (state().step == 1)
            draw_figure(dc);
    });
    return 1;
}

int pickdist_erase()
{
    // The figures are inverting: drawn once more they are gone.
    pickdist_redraw();
    snapmarker_off();
    return 1;
}

int pickdist_message(HWND window, UINT msg, WPARAM wparam, LPARAM lparam, double& a, double& b)
{
    // The cast keeps the sign of positions left of or above the window: 0xFFFF becomes -1, not
    // 65535.
    const int px = static_cast<std::int16_t>(LOWORD(lparam)), py = static_cast<std::int16_t>(HIWORD(lparam));
    switch (msg) {
    case WM_MOUSEMOVE: pickdist_mousemove(px, py); break;
    // Left clicks are the one message that writes a and b.
    case WM_LBUTTONDOWN: return pickdist_click(px, py, a, b) == 1 ? PICKDIST_TAKEN : PICKDIST_GOING_ON;
    case WM_RBUTTONDOWN: pickdist_erase(); return PICKDIST_BACKED_OUT;
    case WM_KEYDOWN: pickdist_keydown(window, static_cast<int>(wparam)); break;
    case UM_RESETCURSOR: pickdist_setcursor(); break;
    case UM_REDRAWTEMP: pickdist_redraw(); break;
    default: break;
    }
    return PICKDIST_GOING_ON;
}
