/*
 * Carries the steps that the interactive object modes share, from routing a message to drawing
 * temporary figures. A mode's messages pass through objmode_route to one handler each; its start
 * checks for a project before greying the interface, and its end gives the interface back through
 * objmode_finish. In between, typed offsets, mouse input and read-outs are measured from one
 * reference point. The functions keep no state of their own: current mode, reference point, snap
 * marker and segment list are shared with the framework.
 */
#include "objects/objmodes.h"

#include <cmath>

#include "planview/modes/appmsg.h"
#include "planview/draw/drawobjects.h"
#include "planview/modes/inputpnt.h"
#include "planview/modes/modes.h"
#include "planview/modes/picking.h"
#include "planview/bars/prompt.h"
#include "planview/modes/repeatflag.h"
#include "planview/draw/rubberband.h"
#include "planview/draw/screendraw.h"
#include "planview/bars/selbar.h"
#include "planview/bars/toolwindows.h"
#include "planview/hooks/viewhooks.h"
#include "planview/draw/viewmap.h"
#include "geometry/plan_scale.h"
#include "model/message.h"
#include "model/shellhooks.h"
#include "model/sections.h"
#include "model/undo.h"
#include "model/units.h"
#include "objects/objlists.h"
#include "platform/mousepos.h"
#include "platform/user.h"

namespace {
constexpr int REFPOINT_BUTTON = 10703;
}

LRESULT objmode_route(const OBJMODE_ROUTES& routes, HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    // An unlisted message and an empty slot both give 0, so the caller cannot tell them from a
    // handler that returned 0.
    OBJMODE_HANDLER handler = nullptr;
    switch (msg) {
    case UM_STARTMODE: handler = routes.on_initmode; break;
    case WM_MOUSEMOVE: handler = routes.on_mousemove; break;
    case WM_KEYDOWN: handler = routes.on_keydown; break;
    case WM_LBUTTONDOWN: handler = routes.on_lbuttondown; break;
    case WM_RBUTTONDOWN: handler = routes.on_rbuttondown; break;
    case UM_ENDMODE: handler = routes.on_endmode; break;
    case UM_RESETCURSOR: handler = routes.on_resetcursor; break;
    case UM_WALKDONE: handler = routes.on_walkdone; break;
    case UM_REDRAWTEMP: handler = routes.on_redraw; break;
    default: break;
    }
    return handler ? handler(main, wparam, lparam) : 0;
}

// ---- Start and end ----

void objmode_not_started(const OBJMODE_INFO& info)
{
    // Goes idle only while this mode is still the current one, so a mode set in the meantime is
    // not overwritten.
    if (current_mode() == info.mode)
        set_current_mode(MODE_IDLE);
    toolbar_setbutton(info.command, 0);
}

bool objmode_project_check(const OBJMODE_INFO& info)
{
    if (project_flags().project_open)
        return true;
    show_stringmsg(MSG_NO_PROJECT, nullptr);
    objmode_not_started(info);
    return false;
}

void objmode_grey_ui(const OBJMODE_INFO& info)
{
    if (!info.keeps_snapmarker)
        snapmarker_off();
    disable_menubar();
    giline_disable();
    toolbar_setoptions(0, 1, 1, 1, 1);
}

int objmode_current_object(int& id, int& kind)
{
    get_currentobject(id, kind);
    // The range test relies on the four kinds being consecutive numbers. On 0 the mode has already
    // been ended, so the caller must return without setting up its first step.
    if (id != -1 && kind >= OBJ_PLANE && kind <= OBJ_GROUP)
        return 1;
    show_message("WARNING: No current Object.");
    end_mode();
    return 0;
}

void objmode_finish(const OBJMODE_INFO& info, int checkpoint_command, const std::function<void()>& before_checkpoint)
{
    if (!info.keeps_snapmarker)
        snapmarker_off();
    // The callback runs only when a checkpoint will really be taken, and ahead of it, so that its
    // changes are in place by then. The interface is given back on every path.
    if (checkpoint_command != 0 && project_flags().project_open && project_flags().checkpoint_due) {
        if (before_checkpoint)
            before_checkpoint();
        project_checkpoint(checkpoint_command);
        redraw_view(1, 0);
    }
    mode_finish_ui(0, info.command);
}

const char* objmode_kind_word(int kind)
{
    switch (kind) {
    case OBJ_PLANE: return "PLANE";
    case OBJ_HOLE: return "CUTOUT";
    case OBJ_DETAIL: return "DETAIL";
    case OBJ_GROUP: return "GROUP";
    default: return "";
    }
}

// ---- Keys and the repeat rule ----

int objmode_typed_offset(HWND main, const PNT2D& held, PNT2D& out)
{
    objmode_snapmarker_erase();
    return objmode_ask_offset(main, held, out);
}

int objmode_ask_offset(HWND main, const PNT2D& held, PNT2D& out)
{
    set_modecursor(CURSOR_ARROW);
    const PNT2D r = objmode_refpoint();
    const double u = world_units_per_foot();
    // The distances lose their sign here: with the reference point at 10 feet and the held point
    // at 4, h is 6. That is why held and r are passed on again below, to recover the side. Cancel
    // leaves out untouched.
    double h = std::fabs(r.x - held.x) / u, v = std::fabs(r.y - held.y) / u;
    if (!cmdline_getvalues(main, "HORIZONTAL:", "VERTICAL:", h, v, UT_FEET, UT_FEET))
        return 0;
    offset_by_scaled(held, r, h, v, out);
    return 1;
}

void objmode_refpoint_key()
{
    toolbar_setbutton(REFPOINT_BUTTON, 1);
    start_mode(MODE_REFPOINT, 0);
}

void objmode_defaultkeys(HWND main, WPARAM key)
{
    const PNT2D r = objmode_refpoint();
    mode_defaultkeys(main, static_cast<int>(key), r.x, r.y);
}

int objmode_repeat(int mode)
{
    if (get_repeatflag(mode, 0))
        return 1;
    end_mode();
    return 0;
}

// ---- Input ----

void objmode_overview(LPARAM lparam)
{
    const POINT p = lparam_point(lparam);
    double x = 0, y = 0;
    screentoworld(p.x, p.y, x, y);
    if (view_hooks().update_planwindow)
        view_hooks().update_planwindow(x, y);
}

int objmode_inputpoint(LPARAM lparam, PNT2D& p)
{
    const POINT px = lparam_point(lparam);
    const PNT2D r = objmode_refpoint();
    // Clears the whole point first, because the call below is handed only x and y to fill.
    p = PNT2D{};
    return get_inputpoint(px.x, px.y, p.x, p.y, PICK_ANY, IS_ORTHO | IS_SNAP_XY, r.x, r.y);
}

PNT2D objmode_refpoint() { return PNT2D{ref_point().x, ref_point().y, 0}; }

void objmode_readouts(const PNT2D& p)
{
    const PNT2D r = objmode_refpoint();
    coorddisp_points(p.x, p.y, r.x, r.y, 0);
    coorddisp_points(p.x, p.y, r.x, r.y, 1);
}

// ---- Temporary figures ----

ObjRubberPass::ObjRubberPass() { free_xorlinelist(); }

void ObjRubberPass::new_pass() { clear_xorlinelist(); }

void ObjRubberPass::segment(const PNT2D& a, const PNT2D& b)
{
    // A repeated segment is refused, since inverting it twice would wipe it out: after
    // (0,0)-(10,0), the neighbour's (10,0)-(0,0) is skipped. Without new_pass between an erase and
    // the next figure, unchanged segments would be refused too.
    if (!dc() || !addto_xorlinelist(a.x, a.y, b.x, b.y))
        return;
    world_moveto(dc(), a.x, a.y);
    world_lineto(dc(), b.x, b.y);
}

void objmode_snapmarker_erase()
{
    // Erasing has to come first, while the marker's position is still known.
    snapmarker_draw(nullptr);
    snapmarker_off();
}
