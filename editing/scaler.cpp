// Mode 71, Measure Scale.
#include "editing/scaler.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <new>

#include "planview/modes/appmsg.h"
#include "planview/draw/drawobjects.h"
#include "planview/modes/inputpnt.h"
#include "planview/modes/modes.h"
#include "planview/modes/picking.h"
#include "planview/draw/planmarks.h"
#include "planview/bars/prompt.h"
#include "planview/draw/rubberband.h"
#include "planview/draw/screendraw.h"
#include "planview/bars/selbar.h"
#include "planview/bars/toolwindows.h"
#include "planview/hooks/viewhooks.h"
#include "planview/draw/viewmap.h"
#include "editing/modeparts.h"
#include "editing/modetable.h"
#include "geometry/plan_scale.h"
#include "materials/picklists.h"
#include "model/message.h"
#include "model/numtext.h"
#include "model/planview_hooks.h"
#include "model/secinfo.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/units.h"
#include "model/winutil.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/mousepos.h"
#include "platform/user.h"

namespace {

// Takes two clicked plan points and shows, in a dialog, the distance between them and the scale at
// which they would measure a typed distance. One SCALER_STATE lives from UM_STARTMODE to
// UM_ENDMODE, and its step tells whether a click is the first or the second. The figures are drawn
// by inversion, so drawing them again with the same state removes them; the handlers therefore
// erase before they change a point and redraw after. The second click opens the dialog, which
// reads the points through g_state, and the mode ends when it closes.
constexpr int ID_DESIRED = 100;
constexpr int ID_SCALE = 101;
constexpr int ID_CURRENT = 102;
constexpr int ID_CURRENT_SCALE = 103;
constexpr int ID_OK = 104;
constexpr int ID_DESIRED_UNIT = 500;
constexpr int ID_SCALE_UNIT = 502;

// Null while the mode is not running. The drawing helpers and input_point dereference it
// unchecked, so they may be called only while the state exists.
std::unique_ptr<SCALER_STATE> g_state;

void draw_band(HDC dc)
{
    const SCALER_STATE& s = *g_state;
    xor_line(dc, s.first.x, s.first.y, s.second.x, s.second.y, 0);
}

void draw_figures(HDC dc)
{
    // Before the first click there is no band, only the snap marker.
    if (g_state->step == 1)
        draw_band(dc);
    snapmarker_draw(dc);
}

// Called once before and once after the dialog; the second call removes the marks only if neither
// point has changed in between.
void mark_both(HDC dc)
{
    draw_band(dc);
    draw_pntmarker(dc, g_state->first.x, g_state->first.y);
    draw_pntmarker(dc, g_state->second.x, g_state->second.y);
}

PNT2D input_point(int px, int py, int& attached)
{
    const SCALER_STATE& s = *g_state;
    double x = 0, y = 0;
    // Ortho needs a fixed point to work from, so it is asked for only once the first point is
    // stored.
    if (s.step == 0)
        attached = get_inputpoint(px, py, x, y, PICK_ANY, 0, 0, 0);
    else
        attached = get_inputpoint(px, py, x, y, PICK_ANY, IS_ORTHO, s.first.x, s.first.y);
    return PNT2D{x, y, 0};
}

void show_desired(HWND dialog)
{
    const SCALER_STATE& s = *g_state;
    const double desired = get_dlg_value(dialog, ID_DESIRED, 12, UT_FEET);
    const double scale = scaler_desired_scale(pnt_distance(s.first, s.second), desired);
    // A zero means no scale can be given, so the field is left blank rather than showing 0.
    if (scale == 0)
        SetDlgItemTextA(dialog, ID_SCALE, "");
    else
        set_dlg_value(dialog, ID_SCALE, scale, 12, 6, 0, UT_SCALE);
}

LRESULT start()
{
    try {
        g_state = std::make_unique<SCALER_STATE>();
    } catch (const std::bad_alloc&) {
        show_message("ERROR(modeprocedure_scaler): Could not allocate memory!");
        // There is no state to tear down yet, so the mode number and the toolbar button are reset
        // directly instead of through end_mode.
        set_current_mode(0);
        toolbar_setbutton(SCALER_CMD, 0);
        return 0;
    }
    snapmarker_off();
    if (!project_flags().project_open) {
        show_message("No Project is Currently Open.");
        end_mode();
        return 0;
    }
    mode_lock_ui();
    g_state->step = 0;
    set_modecursor(CURSOR_CROSS2);
    set_prompt("INPUT FIRST POINT");
    return 0;
}

void take_second(HWND main, SCALER_STATE& s, int px, int py)
{
    int attached = 0;
    const PNT2D p = input_point(px, py, attached);
    // s.second must still hold the last cursor position here, or the band on the screen would not
    // be the one erased.
    with_planview(draw_figures);
    snapmarker_off();
    s.second = p;
    if (pnts_equal(s.first, s.second)) {
        show_message("Sorry, those points are too close together.");
        end_mode();
        return;
    }
    // The points stay marked while the dialog is open.
    with_planview(mark_both);
    planlocked_dialog_param(main, "ScalerDlg", ScalerDlgProc, 0);
    // Repaints what the dialog covered before the marks are inverted a second time.
    UpdateWindow(main);
    with_planview(mark_both);
    end_mode();
}

}  // namespace

const SCALER_STATE* scaler_state() { return g_state.get(); }

double scaler_desired_scale(double world_length, double desired_feet)
{
    if (desired_feet == 0)
        return 0;
    // For example, a length of 500 with 20 feet desired gives 500 / 20 * 0.01 = 0.25.
    return world_length / desired_feet * 0.01;
}

INT_PTR ScalerDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM)
{
    if (!g_state)
        return FALSE;
    switch (msg) {
    case WM_INITDIALOG: {
        center_window(dialog);
        const double current = scl_num(pnt_distance(g_state->first, g_state->second));
        set_unit_label(GetDlgItem(dialog, ID_DESIRED_UNIT), UT_FEET);
        set_unit_label(GetDlgItem(dialog, ID_SCALE_UNIT), UT_SCALE);
        SetDlgItemTextA(dialog, ID_CURRENT, format_length(current).c_str());
        const std::string scale = format_number(to_display_units(project_scale(), UT_SCALE), 20, 6);
        SetDlgItemTextA(dialog, ID_CURRENT_SCALE, (is_metric() ? "1:" + scale : scale + " in/ft").c_str());
        // The desired distance starts as the measured one, so the first scale shown belongs to the
        // distance as it stands.
        set_dlg_value(dialog, ID_DESIRED, current, 12, 4, 1, UT_FEET);
        show_desired(dialog);
        return FALSE;
    }
    case WM_COMMAND:
        // The scale follows the typing: each change of the edit field recomputes it.
        if (LOWORD(wparam) == ID_DESIRED && HIWORD(wparam) == EN_CHANGE) {
            show_desired(dialog);
            return TRUE;
        }
        if (LOWORD(wparam) == ID_OK || LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) {
            EndDialog(dialog, LOWORD(wparam));
            return TRUE;
        }
        return FALSE;
    default: return FALSE;
    }
}

LRESULT modeprocedure_scaler(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg == UM_STARTMODE)
        return start();
    if (msg == UM_ENDMODE) {
        snapmarker_off();
        g_state.reset();
        mode_finish_ui(0, SCALER_CMD);
        return 0;
    }
    if (!g_state)
        return 0;
    SCALER_STATE& s = *g_state;
    const POINT at = lparam_point(lparam);
    const int px = at.x, py = at.y;
    switch (msg) {
    case WM_MOUSEMOVE: {
        int attached = 0;
        // The new point is worked out first; the old figures are then erased with the old s.second
        // and marker, and drawn again with the new ones.
        const PNT2D p = input_point(px, py, attached);
        with_planview(draw_figures);
        if (s.step == 1)
            s.second = p;
        snapmarker_set(attached, p.x, p.y);
        with_planview(draw_figures);
        follow_planwindow(p.x, p.y);
        return 0;
    }
    case WM_LBUTTONDOWN:
        if (s.step == 0) {
            int attached = 0;
            const PNT2D p = input_point(px, py, attached);
            // Erased while step is still 0, because from step 1 on draw_figures would add a band
            // that is not on the screen yet.
            with_planview(draw_figures);
            s.first = s.second = p;
            s.step = 1;
            snapmarker_set(attached, p.x, p.y);
            with_planview(draw_figures);
            set_prompt("INPUT SECOND POINT");
        } else {
            take_second(main, s, px, py);
        }
        return 0;
    case WM_KEYDOWN: {
        PROGRAM_SETTINGS& ps = program_settings();
        // Snapping is switched off while the default keys are handled, then the user's value is
        // put back.
        const double saved = ps.snapval;
        ps.snapval = 0;
        mode_defaultkeys(main, static_cast<int>(wparam), s.step == 1 ? s.first.x : 0, s.step == 1 ? s.first.y : 0);
        ps.snapval = saved;
        return 0;
    }
    case WM_RBUTTONDOWN:
        with_planview(draw_figures);
        snapmarker_off();
        end_mode();
        return 0;
    case UM_RESETCURSOR: set_modecursor(CURSOR_CROSS2); return 0;
    case UM_REDRAWTEMP: with_planview(draw_figures); return 0;
    default: return 0;
    }
}
