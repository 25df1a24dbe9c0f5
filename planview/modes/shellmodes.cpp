/*
 * Handles the messages of modes 14 and 15. Each mode allocates its state on UM_STARTMODE, ignores
 * other messages while it has none, and frees it on UM_ENDMODE. In between, a click on the plan
 * becomes the current section, the current object or the new reference point, while detail picking
 * and list walks are handed to the sub-modes of walks.cpp, whose answers come back as UM_SELDONE
 * and UM_WALKDONE. Part of the work goes through view_hooks entries, which may be empty and are
 * tested before each call.
 */
#include "planview/modes/shellmodes.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "planview/modes/appmsg.h"
#include "planview/draw/drawobjects.h"
#include "planview/modes/inputpnt.h"
#include "planview/modes/modes.h"
#include "planview/bars/toolwindows.h"
#include "planview/modes/picking.h"
#include "planview/bars/prompt.h"
#include "planview/draw/rubberband.h"
#include "planview/bars/selbar.h"
#include "planview/bars/toolwindows.h"
#include "planview/hooks/viewhooks.h"
#include "planview/draw/viewmap.h"
#include "planview/modes/walks.h"
#include "model/message.h"
#include "model/planview_hooks.h"
#include "model/points.h"
#include "model/shellhooks.h"
#include "model/strhelp.h"
#include "platform/paths.h"
#include "platform/user.h"

namespace {

// Both modes pick with the select-box cursor while menus, the selection bar
// and the tool buttons are greyed (mode 15 keeps the four option buttons).
void grey_for_picking(int options)
{
    disable_menubar();
    giline_disable();
    toolbar_setoptions(0, options, options, options, options);
    set_modecursor(CURSOR_SELECT);
}

// Message 500 and the mode's end when no project is open.
bool project_or_end()
{
    if (project_flags().project_open)
        return true;
    show_stringmsg(MSG_NO_PROJECT, "");
    end_mode();
    return false;
}

// ---- Mode 14 -------------------------------------------------------------------

enum GISELECT_TARGET : std::int32_t {
    GT_SECTION = 0,
    GT_DETAIL = 6,
    GT_OBJECT = 13,
};

struct GISELECT_STATE {
    std::int32_t target = GT_SECTION;
    // Filled for GT_SECTION only: the section current at the start, with which giselect_click
    // compares the picked one.
    char name[SECT_NAME_LEN + 1] = {};
};
std::unique_ptr<GISELECT_STATE> g_giselect;

// The inverse of the mapping in giselect_start: sub 1 gives GT_DETAIL and comes back as 1, sub 2
// gives GT_OBJECT and comes back as 2, and any other sub means a section, button 0.
int button_of(std::int32_t target) { return target == GT_SECTION ? 0 : target == GT_DETAIL ? 1 : 2; }

void follow_planwindow(LPARAM lparam)
{
    if (!view_hooks().update_planwindow)
        return;
    double x = 0, y = 0;
    // The 16-bit casts keep the sign: a client x of -10 arrives as 0xFFF6 and would otherwise be
    // read as 65526.
    screentoworld(static_cast<std::int16_t>(LOWORD(lparam)), static_cast<std::int16_t>(HIWORD(lparam)), x, y);
    view_hooks().update_planwindow(x, y);
}

std::string trimmed(const char* text)
{
    std::string s(text ? text : "");
    trim_blanks(s, 1);
    return s;
}

// 1 when a section of the kinds in mask is current (the chooser may have
// made another one current).
int require_kind(int mask)
{
    // With no hook installed the answer is 1, so the caller goes on as if the kind fitted.
    const auto& hook = view_hooks().require_section_kind;
    return hook ? hook(mask) : 1;
}

void giselect_start(HWND main, WPARAM wparam)
{
    const int sub = HIWORD(wparam);
    std::unique_ptr<GISELECT_STATE> s(new (std::nothrow) GISELECT_STATE);
    if (!s) {
        show_stringmsg(MSG_OUT_OF_MEMORY, "cv_giselect");
        // Without a state cv_giselect drops UM_ENDMODE, so mode_finish_ui would not run. The mode
        // is therefore cleared directly and the bar gets its message with the button number in the
        // high word.
        set_current_mode(0);
        if (HWND bar = giline_window())
            SendMessageA(bar, UM_GIBUTTONUP, static_cast<WPARAM>(sub) << 16, 0);
        return;
    }
    s->target = sub == 1 ? GT_DETAIL : sub == 2 ? GT_OBJECT : GT_SECTION;
    g_giselect = std::move(s);
    GISELECT_STATE& st = *g_giselect;
    SECT_REC rec;
    if (st.target != GT_OBJECT) {
        if (get_current_section(rec, 1) != 0) {
            show_stringmsg(MSG_NO_PROJECT, "");
            end_mode();
            return;
        }
        if (st.target == GT_SECTION) {
            std::snprintf(st.name, sizeof st.name, "%s", rec.name);
        } else {
            // Only 0 stops the mode. The answer -1, another section made current, passes too: rec
            // is not used again on this path, and details_exist_or_say looks at the section
            // current by then.
            if (require_kind(SKM_REGULAR | SKM_BARREL | SKM_CONE | SKM_DOME | SKM_BARREL_DORMER) == 0) {
                end_mode();
                return;
            }
            if (!details_exist_or_say()) {
                end_mode();
                return;
            }
        }
    } else if (!project_or_end()) {
        return;
    }
    grey_for_picking(0);
    // For a detail the sub-mode sets its own prompt and handles the click, which is why
    // giselect_click has no branch for GT_DETAIL. Its UM_SELDONE ends this mode whether or not a
    // detail was chosen.
    if (st.target == GT_OBJECT)
        set_prompt("SELECT OBJECT");
    else if (st.target == GT_SECTION)
        set_prompt("SELECT ROOF SECTION");
    else
        start_selectdetail();
}

void giselect_click(HWND, LPARAM lparam)
{
    // UM_ENDMODE frees the state st refers to, so end_mode has to stay the last step of each
    // branch.
    GISELECT_STATE& st = *g_giselect;
    const int px = static_cast<std::int16_t>(LOWORD(lparam)), py = static_cast<std::int16_t>(HIWORD(lparam));
    if (st.target == GT_SECTION) {
        char name[SECT_NAME_LEN + 1] = {};
        pick_section(px, py, name, 1);
        const std::string picked = trimmed(name);
        // Picking the section that was current at the start, compared without regard to case,
        // leaves the bar, the highlight and the reference point as they are.
        if (!iequals(picked, trimmed(st.name))) {
            // Applied before the calls below, which take no name and so depend on the current
            // section.
            giline_apply_section(picked.c_str(), 1);
            set_hilitesection();
            giline_fill_details();
            giline_select_section();
            giline_select_detail();
            reset_refpoint_marked();
        }
        end_mode();
    } else if (st.target == GT_OBJECT) {
        const VIEW_HOOKS& h = view_hooks();
        // These values reach set_currentobject unchanged when no pick hook is installed.
        int id = -1, kind = 0;
        if (h.objects_pick)
            h.objects_pick(px, py, id, kind);
        if (h.set_currentobject)
            h.set_currentobject(id, kind);
        if (h.refpoint_to_currentobject)
            h.refpoint_to_currentobject();
        giline_select_object();
        redraw_view(1, 1);
        end_mode();
    }
}

// ---- Mode 15 -------------------------------------------------------------------

struct REFPOINT_STATE {
    std::int32_t list = -1;  // the list chosen for the F2 walk
};
std::unique_ptr<REFPOINT_STATE> g_refpoint;

void refpoint_take(HWND main, const POINT_REC& p)
{
    move_refpoint_marked(p.x, p.y);
    set_cursor_world(main, p.x, p.y);
}

void refpoint_start()
{
    g_refpoint.reset(new (std::nothrow) REFPOINT_STATE);
    if (!g_refpoint) {
        show_stringmsg(MSG_OUT_OF_MEMORY, "cv_refpoint");
        end_mode();
        return;
    }
    // On false project_or_end has already ended the mode, so nothing may be greyed after it.
    if (!project_or_end())
        return;
    grey_for_picking(1);
    set_prompt("SELECT REFERENCE POINT (F2 to walk through list)");
    // The pushed mode's snap marker goes.
    snapmarker_draw(nullptr);
    snapmarker_off();
}

}  // namespace

LRESULT cv_giselect(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg == UM_STARTMODE) {
        giselect_start(main, wparam);
        return 0;
    }
    if (!g_giselect)
        return 0;
    switch (msg) {
    case WM_MOUSEMOVE: follow_planwindow(lparam); break;
    case WM_LBUTTONDOWN: giselect_click(main, lparam); break;
    case WM_RBUTTONDOWN:
    case UM_SELDONE: end_mode(); break;
    case WM_KEYDOWN: mode_defaultkeys(main, static_cast<int>(wparam), 0, 0); break;
    case UM_ENDMODE: {
        // Read before the reset, since the target lives in the state being freed.
        const int button = button_of(g_giselect->target);
        g_giselect.reset();
        mode_finish_ui(1, button);
        break;
    }
    default: break;
    }
    return 0;
}

LRESULT cv_refpoint(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg == UM_STARTMODE) {
        refpoint_start();
        return 0;
    }
    if (!g_refpoint)
        return 0;
    switch (msg) {
    case WM_MOUSEMOVE: follow_planwindow(lparam); break;
    case WM_LBUTTONDOWN: {
        POINT_REC a, b;
        // Only the first point is used. A miss leaves the mode running for another click.
        if (pick_point(static_cast<std::int16_t>(LOWORD(lparam)), static_cast<std::int16_t>(HIWORD(lparam)), PICK_ANY,
                       a, b, 0)) {
            refpoint_take(main, a);
            end_mode();
        }
        break;
    }
    case WM_KEYDOWN:
        if (wparam == VK_F2) {
            int list = 0;
            // The mask 0xF offers all four lists. Cancelling the dialog ends the whole mode, not
            // just the walk.
            if (!selectdlg_getlist(main, 0xF, list)) {
                end_mode();
                break;
            }
            // Kept in the state because a detail selection may have to run first; UM_SELDONE then
            // starts the walk from this value.
            g_refpoint->list = list;
            // The walk over a detail list ends at once when no detail is current, so one is
            // selected first.
            if (list == PL_DETAILS && current_detail() == -1)
                start_selectdetail();
            else
                walklist_start(list, 0, 0);
        } else {
            mode_defaultkeys(main, static_cast<int>(wparam), 0, 0);
        }
        break;
    case UM_SELDONE:
        if (wparam == 1)
            walklist_start(g_refpoint->list, 0, 0);
        else
            end_mode();
        break;
    case UM_WALKDONE:
        // The point is fetched only after an accepted walk; a walk that was quit ends the mode
        // with the reference point unmoved.
        if (LOWORD(wparam) == 1) {
            POINT_REC p;
            walklist_get_point(p);
            refpoint_take(main, p);
        }
        end_mode();
        break;
    case WM_RBUTTONDOWN: end_mode(); break;
    case UM_ENDMODE:
        g_refpoint.reset();
        // With an interrupted mode waiting beneath, the menus and the bar stay greyed for it; only
        // without one are they enabled again.
        if (mode_state().pushed_mode == 0) {
            enable_menubar();
            giline_enable();
            toolbar_setoptions(1, 0, 0, 0, 0);
        }
        set_modecursor(CURSOR_ARROW);
        set_prompt("");
        toolbar_setbutton(REFPOINT_COMMAND, 0);
        break;
    default: break;
    }
    return 0;
}

void install_shellmodes()
{
    register_modeproc(MODE_GISELECT, cv_giselect);
    register_modeproc(MODE_REFPOINT, cv_refpoint);
    install_walks();
}
