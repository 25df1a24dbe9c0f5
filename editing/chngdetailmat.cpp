// Mode 57: Change Detail Material.
#include "editing/chngdetailmat.h"

#include <string>

#include "planview/modes/appmsg.h"
#include "planview/draw/devdraw.h"
#include "planview/draw/labels.h"
#include "planview/hooks/plotstate.h"
#include "planview/modes/modes.h"
#include "planview/draw/screendraw.h"
#include "planview/modes/sectchoose.h"
#include "planview/bars/selbar.h"
#include "planview/bars/toolwindows.h"
#include "planview/hooks/viewhooks.h"
#include "planview/draw/viewmap.h"
#include "planview/modes/walks.h"
#include "editing/getmatdlg.h"
#include "editing/modeparts.h"
#include "editing/modetable.h"
#include "materials/details.h"
#include "model/gdiobjects.h"
#include "model/message.h"
#include "model/points.h"
#include "model/shellhooks.h"
#include "model/sections.h"
#include "model/settings.h"
#include "platform/user.h"
#include "platform/gdi.h"

namespace {

// Gives the current detail run another material and repaints just that run. If a run is already
// current when the mode starts, it is changed at once and the mode ends; otherwise a selection is
// started and UM_SELDONE leads to the same chngdetailmat_apply. The material code lives in the y
// field of the separator record closing the run, so the change is a rewrite of that one record.
// The old label is then overwritten in the screen colour and the new one drawn at the same anchor.
struct RUN_LOOK {
    std::string abbreviation;
    int colour = 0;
};

RUN_LOOK look_of(int material)
{
    RUN_LOOK l;
    // The general detail colour is set before the lookup, so it remains if the lookup supplies
    // none.
    l.colour = program_settings().colors.detail;
    std::int16_t kind = 0;
    get_detail_typeinfo(material, l.abbreviation, l.colour, kind);
    return l;
}

void start(HWND main)
{
    if (!detail_mode_may_start())
        return;
    mode_lock_ui();
    if (current_detail() != -1) {
        chngdetailmat_apply(main);
        end_mode();
        return;
    }
    start_selectdetail();
}

}  // namespace

// The anchor depends on labels placed earlier, so the placement is replayed from run 0. For run 2,
// runs 0 and 1 are placed first and only the third anchor is returned. The label points are freed
// before and after, so each replay starts empty and leaves none behind.
int detail_label_position(int run, PNT2D& out)
{
    free_labelpoints();
    PNT2D pts[MAX_POLY_PNTS + 1];
    int found = 0;
    for (int n = 0; n <= run; ++n) {
        const int count = get_pnt_array(PL_DETAILS, pts, n);
        if (count < 0)
            break;
        // Skipped runs take no label place; if the wanted run itself is one, found stays 0 and out
        // is untouched.
        if (count != 2)
            continue;
        PNT2D anchor;
        place_label(anchor, pts[0], pts[1]);
        if (n == run) {
            out = anchor;
            found = 1;
        }
    }
    free_labelpoints();
    return found;
}

void chngdetailmat_apply(HWND window)
{
    const int run = current_detail();
    const int start_id = get_detail_start(run);
    if (start_id == -1)
        return;
    POINT_REC rec, ends[2], closer;
    bool have_closer = false;
    int count = 0;
    // Walks to the run's separator, keeping its first two points for the drawing. Without a
    // separator there is no code to change.
    for (int id = start_id; id != -1 && get_mem_rec(PL_DETAILS, id, rec) != -1; id = rec.next_id) {
        if (is_separator(rec)) {
            closer = rec;
            have_closer = true;
            break;
        }
        if (count < 2)
            ends[count] = rec;
        ++count;
    }
    if (!have_closer)
        return;
    const DETAIL_CODE old_code = read_detail_code(closer.y);
    DETAIL_CHOOSER& c = detail_chooser();
    // The dialog works on the choice field, while look_of and the labels need the material field.
    // That is why the code is decoded again after writing.
    c.material = old_code.choice;
    c.override_flag = old_code.override ? 1 : 0;
    if (!run_getmatdlg(window, 1))
        return;
    closer.y = write_detail_code(c.material, c.override_flag != 0);
    put_mem_rec(PL_DETAILS, closer.id, closer);
    project_changed();
    const DETAIL_CODE new_code = read_detail_code(closer.y);
    const RUN_LOOK old_look = look_of(old_code.material), new_look = look_of(new_code.material);
    // The new code is already stored here; a run with fewer than two points just has nothing to
    // draw.
    if (count < 2)
        return;

    HDC dc = init_mem_hdc(HDC_PLANVIEW, -1);
    if (!dc)
        return;
    const PNT2D a{ends[0].x, ends[0].y, 0}, b{ends[1].x, ends[1].y, 0};
    dev_pen(dc, DRAW_DETAIL, new_look.colour, 0);
    dev_line(dc, a, b, 0);
    const std::string old_label =
        detail_run_label(1, run, old_code.material, old_look.abbreviation, old_code.override);
    const std::string new_label =
        detail_run_label(1, run, new_code.material, new_look.abbreviation, new_code.override);
    PNT2D anchor;
    // One label is enough to go on: if the new one is empty, the old one must still be painted
    // over.
    if ((!old_label.empty() || !new_label.empty()) && detail_label_position(run, anchor)) {
        const UINT old_align = SetTextAlign(dc, TA_LEFT | TA_BOTTOM);
        // Text in the screen colour erases the old label, which works only with the old wording at
        // the same anchor and alignment.
        const COLORREF old_colour = SetTextColor(dc, colorindex_torgb(program_settings().colors.screen));
        draw_worldtext(dc, old_label.c_str(), anchor.x, anchor.y, 0);
        SetTextColor(dc, colorindex_torgb(new_look.colour));
        draw_worldtext(dc, new_label.c_str(), anchor.x, anchor.y, 0);
        SetTextColor(dc, old_colour);
        SetTextAlign(dc, old_align);
    }
    release_mem_hdc(dc, HDC_PLANVIEW, -1);
}

LRESULT cv_chngdetailmat(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    switch (msg) {
    case UM_STARTMODE: start(main); break;
    case UM_SELDONE:
        // Any other result changes nothing, but the mode ends either way.
        if (wparam == 1)
            chngdetailmat_apply(main);
        end_mode();
        break;
    case WM_MOUSEMOVE: update_planwindow_at(lparam); break;
    case UM_ENDMODE:
        mode_finish_ui(0, CHNGDETAILMAT_COMMAND);
        mode_end_checkpoint(CHNGDETAILMAT_COMMAND);
        break;
    default: break;
    }
    return 0;
}
