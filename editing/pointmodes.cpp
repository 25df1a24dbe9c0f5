// Mode 21: removing a corner of the outline or the low area.
#include "editing/pointmodes.h"

#include <memory>
#include <new>

#include "planview/modes/appmsg.h"
#include "planview/draw/drawobjects.h"
#include "planview/modes/modes.h"
#include "planview/modes/picking.h"
#include "planview/bars/prompt.h"
#include "planview/modes/repeatflag.h"
#include "planview/modes/sectchoose.h"
#include "planview/bars/selbar.h"
#include "planview/bars/toolwindows.h"
#include "planview/hooks/viewhooks.h"
#include "planview/draw/viewmap.h"
#include "planview/modes/walks.h"
#include "editing/modetable.h"
#include "editing/pointedit.h"
#include "geometry/plangeom.h"
#include "model/message.h"
#include "model/points.h"
#include "model/shellhooks.h"
#include "platform/mousepos.h"
#include "platform/user.h"

namespace {

// Removes corners of the outline or the low area, one for each pick. UM_STARTMODE creates the
// state and reads the list's pick range; a click or a finished F2 walk then brings a point to
// removed, which deletes it through erasepnt_remove and either ends the mode or reads the range
// again for the next pick. UM_ENDMODE frees the state, and without a state the other messages do
// nothing.
constexpr const char* LAST_THREE_LOWAREA =
    "The last three Low Area points cannot be deleted.\nUse the Erase All function instead.";
constexpr const char* ERASEPNT_PROMPT =
    "SELECT POINT (F2 to walk through list)     + <Shift> (Low Area and Outline)";

std::unique_ptr<ERASEPNT_STATE> g_erase;
// The pixel of the last mouse message. Key messages carry no position, so the default keys work
// from this one.
POINT g_cursor{};

int erase_command(int list) { return list == PL_LOWAREA ? ERASEPNT_CMD_LOWAREA : ERASEPNT_CMD_OUTLINE; }

void read_range(ERASEPNT_STATE& s) { get_first_last_pnt(s.list, s.first, s.last); }

void ask_for_point()
{
    set_modecursor(CURSOR_SELECT);
    set_prompt(ERASEPNT_PROMPT);
}

// Sub-option 1 takes the low area, any other value the outline. The early failures drop the state
// and reset mode and button through fail; once the list is set, a failure leaves through end_mode.
LRESULT start(int sub)
{
    const int list = sub == 1 ? PL_LOWAREA : PL_OUTLINE;
    const int command = erase_command(list);
    auto fail = [command] {
        set_current_mode(0);
        toolbar_setbutton(command, 0);
        return 0;
    };
    try {
        g_erase = std::make_unique<ERASEPNT_STATE>();
    } catch (const std::bad_alloc&) {
        show_stringmsg(MSG_OUT_OF_MEMORY, "cv_erasepnt");
        return fail();
    }
    if (!project_flags().project_open) {
        show_stringmsg(MSG_NO_PROJECT, nullptr);
        g_erase.reset();
        return fail();
    }
    // The low area is not offered for cutout and interior sections, the outline is.
    const int mask = list == PL_OUTLINE ? (SKM_REGULAR | SKM_DORMER | SKM_CUTOUT | SKM_INTERIOR)
                                        : (SKM_REGULAR | SKM_DORMER);
    if (require_section_kind(mask) == 0) {
        g_erase.reset();
        return fail();
    }
    ERASEPNT_STATE& s = *g_erase;
    s.list = list;
    if (get_mem_list(list) == -1 || get_first_last_pnt(list, s.first, s.last) == -1) {
        end_mode();
        return 0;
    }
    // One point must be free to go: with 4 low area points a removal leaves 3, with 3 the mode
    // stops here before any pick.
    if (list == PL_LOWAREA && count_lowarea_pnts() < LOWAREA_MIN_PNTS + 1) {
        show_message(LAST_THREE_LOWAREA);
        end_mode();
        return 0;
    }
    disable_menubar();
    giline_disable();
    toolbar_setoptions(0, 1, 1, 1, 1);
    ask_for_point();
    return 0;
}

void removed(HWND, const POINT_REC& point, int shift)
{
    ERASEPNT_STATE& s = *g_erase;
    erasepnt_remove(s.list, point, shift);
    // Counted after the removal. Going from 4 low area points to 3 ends the mode even with the
    // repeat flag set, because 3 is below the 4 needed for another pick.
    if (!get_repeatflag(MODE_ERASEPNT, s.list) ||
        (s.list == PL_LOWAREA && count_lowarea_pnts() < LOWAREA_MIN_PNTS + 1)) {
        end_mode();
        return;
    }
    ask_for_point();
    // The deleted point may have been the first or last of the range, so the ids must be read
    // again before the next pick uses them.
    read_range(s);
}

void finish()
{
    // Read before the reset, since the command to finish depends on the list; without a state the
    // outline's command is used.
    const int list = g_erase ? g_erase->list : PL_OUTLINE;
    g_erase.reset();
    mode_end_checkpoint(erase_command(list));
    mode_finish_ui(0, erase_command(list));
}

}  // namespace

const ERASEPNT_STATE* erasepnt_state() { return g_erase.get(); }

void erasepnt_remove(int list, const POINT_REC& point, int shift)
{
    const PNT2D spot = pnt_of(point);
    delete_pnt(list, point.id);
    const int other = list == PL_OUTLINE ? PL_LOWAREA : PL_OUTLINE;
    POINT_REC partner;
    if (shift && find_on_spot(other, spot, partner)) {
        // The minimum protects the low area as the partner list: with 4 points its partner goes
        // too, with 3 it stays and the message appears, while the outline point is already
        // deleted.
        if (list == PL_LOWAREA || count_lowarea_pnts() > LOWAREA_MIN_PNTS) {
            delete_pnt(other, partner.id);
        } else {
            show_message(LAST_THREE_LOWAREA);
        }
    }
    project_changed();
    // The joined edges and whatever the removed ones covered, drawn afresh.
    redraw_view(1, 0);
}

LRESULT cv_erasepnt(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    // Must come before the state test, because this message is the one that creates the state.
    if (msg == UM_STARTMODE)
        return start(HIWORD(wparam));
    if (!g_erase)
        return 0;
    ERASEPNT_STATE& s = *g_erase;
    switch (msg) {
    case WM_MOUSEMOVE: {
        g_cursor = lparam_point(lparam);
        double x = 0, y = 0;
        screentoworld(g_cursor.x, g_cursor.y, x, y);
        if (view_hooks().update_planwindow)
            view_hooks().update_planwindow(x, y);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        g_cursor = lparam_point(lparam);
        POINT_REC hit, before;
        if (pick_listrange(g_cursor.x, g_cursor.y, s.list, hit, before, 1, s.first.id, s.last.id))
            removed(main, hit, ((wparam & MK_SHIFT) || (GetKeyState(VK_SHIFT) & 0x8000)) ? 1 : 0);
        return 0;
    }
    case WM_KEYDOWN:
        if (wparam == VK_F2) {
            // The walk answers later with UM_WALKDONE, which takes the same path as a click.
            walklist_start(s.list, 0, 1);
        } else {
            double x = 0, y = 0;
            screentoworld(g_cursor.x, g_cursor.y, x, y);
            mode_defaultkeys(main, static_cast<int>(wparam), x, y);
        }
        return 0;
    case UM_WALKDONE:
        // Only 1 brings a point; any other answer ends the mode. Shift comes from the walk, as
        // this message carries no mouse key flags.
        if (wparam == 1) {
            POINT_REC walked;
            walklist_get_point(walked);
            removed(main, walked, walklist_get_shift());
        } else {
            end_mode();
        }
        return 0;
    case WM_RBUTTONDOWN:
        end_mode();
        return 0;
    case UM_RESETCURSOR:
        set_modecursor(CURSOR_SELECT);
        return 0;
    case UM_ENDMODE:
        finish();
        return 0;
    default:
        return 0;
    }
}
