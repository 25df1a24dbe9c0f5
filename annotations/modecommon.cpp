/*
 * Holds the steps that annotation modes share: entering and leaving a mode, turning mouse
 * positions into world points, asking for an offset and guarding dialogs. A mode calls
 * common_start first and goes on only when it returns true; on false it has already ended the
 * mode. finish_mode is the matching end, where a waiting edit gets its checkpoint. Points from the
 * mouse pass through pixel_world, which expects client coordinates.
 */
#include "annotations/modecommon.h"

#include <cmath>

#include "planview/draw/drawobjects.h"
#include "planview/modes/inputpnt.h"
#include "planview/modes/modes.h"
#include "planview/bars/prompt.h"
#include "planview/bars/selbar.h"
#include "planview/bars/toolwindows.h"
#include "planview/hooks/viewhooks.h"
#include "planview/draw/viewmap.h"
#include "geometry/plan_scale.h"
#include "model/message.h"
#include "model/shellhooks.h"
#include "model/planview_hooks.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/storehooks.h"
#include "model/undo.h"
#include "model/units.h"
#include "platform/mousepos.h"
#include "platform/user.h"

namespace annot {

bool common_start(int cursor, const char* prompt)
{
    SECT_REC rec;
    if (!project_flags().project_open || get_current_section(rec, 1) != 0) {
        show_stringmsg(MSG_NO_PROJECT, nullptr);
        end_mode();
        return false;
    }
    disable_menubar();
    giline_disable();
    toolbar_setoptions(0, 1, 1, 1, 1);
    set_modecursor(cursor);
    set_prompt(prompt);
    return true;
}

void finish_mode(int command)
{
    set_prompt("");
    mode_finish_ui(0, command);
    if (project_flags().project_open && project_flags().checkpoint_due) {
        project_checkpoint(command);
        redraw_view(1, 1);
    }
}

PNT2D pixel_world(POINT p)
{
    PNT2D w;
    screentoworld(p.x, p.y, w.x, w.y);
    return w;
}

PNT2D cursor_world(HWND main)
{
    POINT c{};
    GetCursorPos(&c);
    // GetCursorPos gives screen coordinates, while pixel_world needs those of the main window's
    // client area.
    ScreenToClient(main, &c);
    return pixel_world(c);
}

PNT2D refpnt() { return PNT2D{ref_point().x, ref_point().y, 0}; }

void update_planwindow(const PNT2D& p)
{
    // Without an installed hook the call does nothing.
    if (view_hooks().update_planwindow)
        view_hooks().update_planwindow(p.x, p.y);
}

double feet(double world) { return world / world_units_per_foot(); }

bool ask_offset(HWND main, const PNT2D& current, const PNT2D& origin, PNT2D& out)
{
    double h = std::fabs(feet(current.x - origin.x)), v = std::fabs(feet(current.y - origin.y));
    if (!cmdline_getvalues(main, "HORIZONTAL:", "VERTICAL:", h, v, UT_FEET, UT_FEET))
        return false;
    offset_by_scaled(current, origin, h, v, out);
    return true;
}

void defaultkeys_unsnapped(HWND main, int key, const PNT2D& origin)
{
    PROGRAM_SETTINGS& s = program_settings();
    const double snap = s.snapval;
    s.snapval = 0;
    // The snap value is a program-wide setting, so the zero may stand only for the length of this
    // call.
    mode_defaultkeys(main, key, origin.x, origin.y);
    s.snapval = snap;
}

DialogGuard::DialogGuard()
{
    worldmap_enable(0);
    enable_planwindow(0);
}

DialogGuard::~DialogGuard()
{
    // Undone in the reverse order of the constructor.
    enable_planwindow(1);
    worldmap_enable(1);
}

}  // namespace annot
