// Mode 34: Mirror Roof Section.
#include "editing/mirrorroof.h"

#include "planview/modes/appmsg.h"
#include "planview/draw/drawobjects.h"
#include "planview/modes/helptopic.h"
#include "planview/modes/inputpnt.h"
#include "planview/modes/modes.h"
#include "planview/modes/picking.h"
#include "planview/bars/prompt.h"
#include "planview/modes/sectchoose.h"
#include "planview/bars/selbar.h"
#include "planview/bars/toolwindows.h"
#include "planview/hooks/viewhooks.h"
#include "editing/copyroof.h"
#include "editing/moveroof.h"
#include "model/message.h"
#include "model/points.h"
#include "model/sections.h"
#include "model/sectlimit.h"
#include "model/units.h"
#include "objects/objmovemodes.h"
#include "platform/mousepos.h"
#include "platform/user.h"

namespace {

constexpr int ALL_KINDS = 0xff;
constexpr const char* MIRROR_PROMPT =
    "SELECT ROOF EDGE / HELP LINE FOR MIRROR AXIS (F2 to walk through list), Arrow Keys, A (Angle)";

// Leaves lo and hi as the caller had them when there is no current section; on_start does not let
// the mode go on without one.
void box_of_current(PNT2D& lo, PNT2D& hi)
{
    const SECT_NODE* cur = current_section();
    if (!cur)
        return;
    lo = PNT2D{cur->rec.xmin, cur->rec.ymin, 0};
    hi = PNT2D{cur->rec.xmax, cur->rec.ymax, 0};
}

// Copies about the axis, ends this mode and starts the placing.
void mirror_and_place(HWND main, const PNT2D& a, const PNT2D& b)
{
    // The copy is made first, while this mode is still running. The mode then ends whether or not
    // a copy was made, and only a successful copy goes on to placing.
    const int made = copyroof_fn(main, 1, a, b);
    end_mode();
    if (!made)
        return;
    set_helptopic(MOVEROOF_TOPIC);
    toolbar_setbutton(MOVEROOF_COMMAND, 1);
    // Started last, after end_mode() has finished this mode, so that the two modes do not overlap.
    start_mode(MOVEROOF_MODE, 2);
}

void on_start()
{
    if (!project_flags().project_open || !current_section()) {
        show_stringmsg(MSG_NO_PROJECT, nullptr);
        end_mode();
        return;
    }
    // Mirroring adds sections, so the mode also refuses to start once the section limit is
    // reached.
    if (require_section_kind(ALL_KINDS) == 0 || section_limit_reached()) {
        end_mode();
        return;
    }
    disable_menubar();
    giline_disable();
    toolbar_setoptions(0, 1, 1, 1, 1);
    set_modecursor(CURSOR_SELECT);
    set_prompt(MIRROR_PROMPT);
}

void on_key(HWND main, int key)
{
    PNT2D a, b;
    switch (key) {
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        mirrorroof_arrow_axis(key, a, b);
        mirror_and_place(main, a, b);
        return;
    case VK_F2:
        // Only starts the walk. The chosen edge arrives later as UM_WALKDONE in cv_mirrorroof.
        walklist_start(PL_OUTLINE, 1, 0);
        return;
    case 'A': {
        double angle = 0.0;
        // No value entered ends the whole mode; it does not return to picking an axis.
        if (!cmdline_getvalue(main, "MIRROR ANGLE:", angle, UT_ANGLE)) {
            end_mode();
            return;
        }
        mirrorroof_angle_axis(angle, a, b);
        mirror_and_place(main, a, b);
        return;
    }
    default: mode_defaultkeys(main, key, ref_point().x, ref_point().y); return;
    }
}

}  // namespace

// Uses the axis rule of the object mirror mode, given the section's box in place of an object's.
void mirrorroof_arrow_axis(int key, PNT2D& a, PNT2D& b)
{
    PNT2D lo, hi;
    box_of_current(lo, hi);
    mirrorobject_arrow_axis(static_cast<WPARAM>(key), lo, hi, a, b);
}

void mirrorroof_angle_axis(double angle, PNT2D& a, PNT2D& b)
{
    PNT2D lo, hi;
    box_of_current(lo, hi);
    mirrorobject_angle_axis(angle, lo, hi, a, b);
}

LRESULT cv_mirrorroof(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    switch (msg) {
    case UM_STARTMODE: on_start(); break;
    // The mode keeps no state, so there is nothing to free and only the interface is put back.
    case UM_ENDMODE: mode_finish_ui(0, MIRRORROOF_COMMAND); break;
    case WM_MOUSEMOVE: update_planwindow_at(lparam); break;
    case WM_LBUTTONDOWN: {
        POINT_REC p, q;
        const int px = GET_X_LPARAM(lparam), py = GET_Y_LPARAM(lparam);
        // The last argument asks for an edge, so p and q are the two ends of the axis. A miss does
        // nothing and the mode waits for another click.
        if (pick_point(px, py, PICK_OUTLINE | PICK_HELPLINES, p, q, 1))
            mirror_and_place(main, PNT2D{p.x, p.y, 0}, PNT2D{q.x, q.y, 0});
        break;
    }
    case WM_RBUTTONDOWN: end_mode(); break;
    case WM_KEYDOWN: on_key(main, static_cast<int>(wparam)); break;
    case UM_WALKDONE:
        // A low word of 1 means an edge was chosen, and its point and partner point become the
        // axis. Any other value ends the mode.
        if (LOWORD(wparam) == 1) {
            POINT_REC p, q;
            walklist_get_point(p);
            walklist_get_partnerpoint(q);
            mirror_and_place(main, PNT2D{p.x, p.y, 0}, PNT2D{q.x, q.y, 0});
        } else {
            end_mode();
        }
        break;
    default: break;
    }
    return 0;
}
