// Shared pieces of the point and edge editing modes.
#include "editing/pointedit.h"

#include <cmath>
#include <cstdint>

#include "planview/modes/inputpnt.h"
#include "planview/draw/drawobjects.h"
#include "planview/modes/modes.h"
#include "planview/bars/prompt.h"
#include "planview/draw/rubberband.h"
#include "planview/modes/shellmodes.h"
#include "planview/bars/toolwindows.h"
#include "planview/hooks/viewhooks.h"
#include "planview/modes/outline_entry.h"
#include "planview/modes/picking.h"
#include "planview/draw/viewmap.h"
#include "model/points.h"
#include "model/settings.h"
#include "model/units.h"
#include "objects/objmodes.h"
#include "geometry/plan_scale.h"
#include "platform/gdi.h"
#include "platform/mousepos.h"
#include "platform/user.h"

// Turns mouse pixels into world points taken against the reference point, and keeps the inverted
// figure and the snap marker in step with them. A mouse move enters at follow_drag; in a placing
// step it passes to follow_input, which gets the point from input_from_ref and hands it to the
// caller's move between two drawings. The snap marker outlives each call, so an erase relies on
// the position set by the move before. The rest serves the final edit: a key's offset, the back
// buffer and the search for a point on a spot.
int shift_held(WPARAM wparam) { return ((wparam & MK_SHIFT) || (GetKeyState(VK_SHIFT) & 0x8000)) ? 1 : 0; }

PNT2D input_from_ref(int px, int py, int& attached)
{
    double x = 0, y = 0;
    attached = get_inputpoint(px, py, x, y, PICK_ANY, IS_ORTHO | IS_SNAP_XY, ref_point().x, ref_point().y);
    return PNT2D{x, y, 0};
}

PNT2D input_from_ref(int px, int py)
{
    int attached = 0;
    return input_from_ref(px, py, attached);
}

PNT2D cursor_point_from_ref(HWND window)
{
    POINT c{};
    GetCursorPos(&c);
    ScreenToClient(window, &c);
    double x = 0, y = 0;
    screentoworld(c.x, c.y, x, y);
    // Both calls change x and y in place, so snapping works on the point Ortho has already moved.
    ortho_point(x, y, ref_point().x, ref_point().y);
    snap_point(x, y, ref_point().x, ref_point().y);
    return PNT2D{x, y, 0};
}

PNT2D follow_input(int px, int py, const std::function<void(HDC)>& draw, const std::function<void(const PNT2D&)>& move)
{
    int attached = 0;
    const PNT2D p = input_from_ref(px, py, attached);
    {
        RubberDC dc;
        snapmarker_draw(dc.get());
        draw(dc.get());
        // The position may change only here, between the two drawings: changed earlier, the first
        // draw would miss the old figure and leave it on the screen.
        move(p);
        snapmarker_set(attached, p.x, p.y);
        draw(dc.get());
        snapmarker_draw(dc.get());
    }
    if (view_hooks().update_planwindow)
        view_hooks().update_planwindow(p.x, p.y);
    return p;
}

bool follow_drag(bool placing, LPARAM lparam, const std::function<void(HDC)>& draw, double& drag_x, double& drag_y)
{
    if (!placing) {
        update_planwindow_at(lparam);
        return false;
    }
    const POINT at = lparam_point(lparam);
    follow_input(at.x, at.y, draw, [&drag_x, &drag_y](const PNT2D& p) {
        drag_x = p.x;
        drag_y = p.y;
    });
    return true;
}

int ask_offset_from_ref(HWND window, const PNT2D& drag, PNT2D& out)
{
    {
        RubberDC dc;
        // Erased while its position is still known; snapmarker_off follows, and the block gives up
        // the DC before the values are asked for.
        snapmarker_draw(dc.get());
    }
    snapmarker_off();
    return objmode_ask_offset(window, drag, out);
}

void placing_key(HWND window, int key)
{
    if (key == 'R') {
        toolbar_setbutton(REFPOINT_COMMAND, 1);
        start_mode(MODE_REFPOINT, 0);
        return;
    }
    mode_defaultkeys(window, key, ref_point().x, ref_point().y);
}

void picking_key(HWND window, int key, POINT cursor)
{
    double x = 0, y = 0;
    screentoworld(cursor.x, cursor.y, x, y);
    mode_defaultkeys(window, key, x, y);
}

bool negative_position(const PNT2D& p) { return p.x < 0.0 || p.y < 0.0; }

void wipe_edge(HDC hdc, const PNT2D& p, const PNT2D& q)
{
    draw_fixed_edge(hdc, p, q, program_settings().colors.screen, 0);
}

PlanDC::PlanDC() : dc_(init_mem_hdc(HDC_PLANVIEW, -1)) {}

PlanDC::~PlanDC()
{
    // A failed init_mem_hdc leaves dc_ null: there is nothing to release then, and get() hands out
    // null.
    if (dc_)
        release_mem_hdc(dc_, HDC_PLANVIEW, -1);
}

bool find_on_spot(int list, const PNT2D& p, POINT_REC& out)
{
    POINT_REC first, last;
    if (get_first_last_pnt(list, first, last) == -1)
        return false;
    POINT_REC r = first;
    // Ends the walk after 30001 records, so links that loop without reaching last give false
    // instead of hanging.
    for (int guard = 0; guard <= 30000; ++guard) {
        if (!is_separator(r) && pnts_equal(pnt_of(r), p)) {
            out = r;
            return true;
        }
        // Tested after the comparison, so the last record of the range is itself checked before
        // the walk stops.
        if (r.id == last.id || get_mem_rec(list, r.next_id, r) == -1)
            return false;
    }
    return false;
}
