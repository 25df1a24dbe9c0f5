/*
 * Holds steps shared by the editing modes: locking the interface, checking that a detail mode may
 * start, drawing on the plan view, and running dialogs while the plan is locked. A mode that gets
 * false from the start check must simply return, because end_mode() has already been called.
 */
#include "editing/modeparts.h"

#include "planview/modes/modes.h"
#include "planview/modes/sectchoose.h"
#include "planview/bars/selbar.h"
#include "planview/bars/toolwindows.h"
#include "planview/hooks/viewhooks.h"
#include "planview/draw/viewmap.h"
#include "planview/modes/walks.h"
#include "model/message.h"
#include "model/planview_hooks.h"
#include "model/sections.h"
#include "platform/dialog.h"
#include "platform/mousepos.h"
#include "platform/user.h"

void mode_lock_ui()
{
    disable_menubar();
    giline_disable();
    toolbar_setoptions(0, 1, 1, 1, 1);
}

bool detail_mode_may_start()
{
    constexpr int detail_section_kinds = 0x8F;  // Regular, Barrel, Cone, Dome, Barrel Dormer
    if (!project_flags().project_open || !current_section()) {
        show_stringmsg(MSG_NO_PROJECT, nullptr);
        end_mode();
        return false;
    }
    // The details are checked only once the section kind has been accepted.
    if (require_section_kind(detail_section_kinds) == 0 || !details_exist_or_say()) {
        end_mode();
        return false;
    }
    return true;
}

void with_planview(void (*draw)(HDC))
{
    if (HDC dc = init_mem_hdc(HDC_PLANVIEW, -1)) {
        draw(dc);
        release_mem_hdc(dc, HDC_PLANVIEW, -1);
    }
}

void follow_planwindow(double x, double y)
{
    // The hook is optional; without it the call does nothing.
    if (view_hooks().update_planwindow)
        view_hooks().update_planwindow(x, y);
}

INT_PTR planlocked_dialog_param(HWND owner, const char* template_name, INT_PTR (*proc)(HWND, UINT, WPARAM, LPARAM),
                                LPARAM param)
{
    // Both windows are enabled again whatever the dialog returns.
    enable_planwindow(0);
    worldmap_enable(0);
    const INT_PTR r = DialogBoxParamA(reinterpret_cast<HINSTANCE>(1), template_name, owner, proc, param);
    enable_planwindow(1);
    worldmap_enable(1);
    return r;
}

INT_PTR end_on_ok_or_cancel(HWND dialog, WPARAM wparam)
{
    if (LOWORD(wparam) != IDOK && LOWORD(wparam) != IDCANCEL)
        return FALSE;
    // The button's id becomes the dialog's result, so the caller can tell IDOK from IDCANCEL.
    EndDialog(dialog, LOWORD(wparam));
    return TRUE;
}
