#include "planview/draw/redraw.h"

#include <algorithm>
#include <cstdint>

#include "planview/modes/appmsg.h"
#include "planview/draw/dlist.h"
#include "planview/modes/inputpnt.h"
#include "planview/modes/modes.h"
#include "planview/hooks/plotstate.h"
#include "planview/draw/screendraw.h"
#include "planview/hooks/viewhooks.h"
#include "planview/draw/viewmap.h"
#include "model/planview_hooks.h"
#include "model/shellhooks.h"
#include "model/sections.h"
#include "model/storehooks.h"
#include "model/winutil.h"
#include "model/gdiobjects.h"
#include "platform/user.h"

namespace {

LRESULT send_redrawtemp(HWND main)
{
    return main ? SendMessageA(main, UM_REDRAWTEMP, 0, 0) : 0;
}

LRESULT notify_modes()
{
    HWND main = main_window();
    VIEW_HOOKS& hooks = view_hooks();
    const int select = selectmode_active();
    set_selectmode_flag(0);
    // The object walk can be set aside only through its own flag.
    const bool walk = hooks.objectwalk_setflag && objectwalk_running();
    if (walk)
        hooks.objectwalk_setflag(0);

    LRESULT result = 0;
    MODE_STATE& ms = mode_state();
    if (ms.mode_num == 15 && ms.pushed_mode != 0) {
        // The interrupted mode redraws its figures under the Reference
        // Point mode.
        ms.mode_num = ms.pushed_mode;
        result = send_redrawtemp(main);
        ms.mode_num = 15;
    } else {
        result = send_redrawtemp(main);
    }
    if (select) {
        set_selectmode_flag(1);
        result = send_redrawtemp(main);
    }
    if (walk) {
        // The select walk would take the object walk's notice: it is set
        // aside for that send.
        set_selectmode_flag(0);
        hooks.objectwalk_setflag(1);
        result = send_redrawtemp(main);
        set_selectmode_flag(select);
    }
    return result;
}

}  // namespace

namespace {

// The count of planes builds when a full redraw last recorded the display
// list. Planes built after it (opening a project, a change) make the list
// show old planes: it is not replayed.
std::uint64_t g_recorded_at = 0;

}  // namespace

bool planview_dlist_current() { return g_recorded_at == planes_builds() && !project_flags().planes_dirty; }

LRESULT planview_redraw(int full, int notify)
{
    const WORLD_WINDOW& w = planview_window();
    set_worldwindow(w.xmax, w.ymax, w.xmin, w.ymin);
    set_outdev_kind(OUTDEV_SCREEN);

    if (!project_flags().project_open) {
        // Nothing to compute: the plan view shows its background only.
        dlist_free();
        planview_clear();
    } else if (full || !planview_dlist_current()) {
        if (view_hooks().invalidate_view3d)
            view_hooks().invalidate_view3d();
        run_coverage_rebuild(1);
        g_recorded_at = planes_builds();
    } else if (HDC dc = init_mem_hdc(HDC_PLANVIEW, -1)) {
        clear_planview(dc, 1);
        dlist_replay(dc);
        draw_refpoint(dc);
        release_mem_hdc(dc, HDC_PLANVIEW, -1);
    }

    LRESULT result = 0;
    if (notify)
        result = notify_modes();
    if (worldmap_exists())
        worldmap_redrawtemp();
    return result;
}

void install_planview_redraw()
{
    // The plan's labels are written in the program's fonts: the font engine
    // is started with the plan view (its configuration read once for the
    // program) and their faces opened, not at the first drawing of a
    // project opened.
    load_fonts_ahead();
    set_redraw_view([](int full, int notify) { planview_redraw(full, notify); });
}
