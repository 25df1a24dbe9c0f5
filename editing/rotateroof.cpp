// Mode 25: Rotate Roof Section.
#include "editing/rotateroof.h"

#include <cmath>
#include <memory>
#include <new>

#include "planview/modes/appmsg.h"
#include "planview/draw/drawobjects.h"
#include "planview/modes/inputpnt.h"
#include "planview/modes/modes.h"
#include "planview/modes/outline_entry.h"
#include "planview/modes/picking.h"
#include "planview/bars/prompt.h"
#include "planview/draw/rubberband.h"
#include "planview/draw/screendraw.h"
#include "planview/modes/sectchoose.h"
#include "planview/bars/selbar.h"
#include "planview/bars/toolwindows.h"
#include "planview/hooks/viewhooks.h"
#include "editing/modetable.h"
#include "editing/pointedit.h"
#include "editing/sectmove.h"
#include "geometry/plangeom.h"
#include "model/message.h"
#include "model/points.h"
#include "model/sectnames.h"
#include "model/sections.h"
#include "model/units.h"
#include "objects/editpoints.h"
#include "objects/objmodes.h"
#include "objects/objmovemodes.h"
#include "platform/gdi.h"
#include "platform/mousepos.h"
#include "platform/user.h"

namespace {

// Turns the current section, and the chain of sections that moves with it, about the reference
// point. The step runs from -1 while starting to 0 while rotating, and to 1 while a new locator
// point is picked. In step 0 a mouse move sets the angle from centre, locator and input point and
// redraws the inverted preview; a click or a typed angle goes to rotateroof_apply, which tests the
// turned points before changing the model. While the preview is visible, its centre and angle may
// change only between an erase and a redraw.
constexpr int ALL_KINDS = 0xff;
constexpr int MSG_NEGATIVE_POINT = 601;
constexpr const char* ROTATE_PROMPT = "POSITION ROOF SECTION    A (Angle), L (Locator Point), R (Reference)";

std::unique_ptr<ROTATEROOF_STATE> g_state;

// Read afresh at each use, because the reference point can be moved while the mode runs.
PNT2D centre_now() { return PNT2D{ref_point().x, ref_point().y, 0}; }

// The centre and the angle for an input point at a pixel.
PNT2D track(ROTATEROOF_STATE& s, int px, int py)
{
    PNT2D p;
    // Overwrites the centre and angle the preview is drawn with, so callers erase a visible
    // preview first.
    s.centre = centre_now();
    // The 0 passes none of the Ortho and Snap flags that input_from_ref uses, leaving the angle
    // free; a point can still be attached to.
    const int attached = get_inputpoint(px, py, p.x, p.y, PICK_ANY, 0, s.centre.x, s.centre.y);
    s.angle = rotateobject_angle(s.centre, s.locator, p, attached);
    return p;
}

void readouts(const ROTATEROOF_STATE& s, const PNT2D& p)
{
    coorddisp_points(p.x, p.y, s.centre.x, s.centre.y, 0);
    coorddisp_setvalues(2, s.angle, 0.0);
}

// Inverts the figures: one call shows them, the next with the same state erases them. Pass marker
// false once the snap marker has been taken off separately.
void toggle_figures(const ROTATEROOF_STATE& s, bool marker = true)
{
    RubberDC dc;
    draw_rotatepreview(dc.get(), s);
    if (marker)
        snapmarker_draw(dc.get());
}

void to_rotating(HWND main, ROTATEROOF_STATE& s, bool cursor_to_locator)
{
    s.step = 0;
    set_modecursor(CURSOR_CROSS2);
    set_prompt(ROTATE_PROMPT);
    // Expects the preview to be off the screen, as key L leaves it; the single toggle shows it
    // with the centre and angle kept from before. A new locator does not enter the drawing, only
    // the next angle.
    toggle_figures(s, false);
    if (cursor_to_locator)
        set_cursor_world(main, s.locator.x, s.locator.y);
    refresh_mousemove(main);
}

void on_mousemove(ROTATEROOF_STATE& s, LPARAM lparam)
{
    if (s.step == 0) {
        const POINT px = lparam_point(lparam);
        toggle_figures(s);
        const PNT2D p = track(s, px.x, px.y);
        snapmarker_set(1, p.x, p.y);
        toggle_figures(s);
        readouts(s, p);
    }
    update_planwindow_at(lparam);
}

void on_lbutton(HWND main, ROTATEROOF_STATE& s, LPARAM lparam)
{
    const POINT px = lparam_point(lparam);
    if (s.step == 0) {
        // Erased with the old angle before track replaces it. The angle is then taken at the
        // click's own pixel, not at that of the last move.
        toggle_figures(s);
        snapmarker_off();
        track(s, px.x, px.y);
        rotateroof_apply(main, s);
        // Reached whatever rotateroof_apply answers, so a refused turn also ends the mode.
        end_mode();
        return;
    }
    if (s.step != 1)
        return;
    POINT_REC a, b;
    // A miss stays in step 1 with the old locator, ready for another try.
    if (!pick_point(px.x, px.y, PICK_ANY, a, b, 0))
        return;
    s.locator = PNT2D{a.x, a.y, 0};
    to_rotating(main, s, true);
}

void on_key(HWND main, ROTATEROOF_STATE& s, int key)
{
    if (s.step == 1) {
        if (key == VK_F2)
            walklist_start(PL_OUTLINE, 0, 0);
        else
            mode_defaultkeys(main, key, ref_point().x, ref_point().y);
        return;
    }
    switch (key) {
    case 'A': {
        set_modecursor(CURSOR_ARROW);
        objmode_snapmarker_erase();
        double angle = s.angle;
        const int ok = cmdline_getvalue(main, "ROTATION ANGLE:", angle, UT_ANGLE);
        // The preview goes in either case, since both a typed and a cancelled angle end the mode;
        // a cancelled one leaves the sections unturned.
        toggle_figures(s, false);
        if (ok) {
            s.angle = normalize_angle(angle);
            s.centre = centre_now();
            rotateroof_apply(main, s);
        }
        end_mode();
        return;
    }
    case 'L':
        // Nothing of the preview stays visible during step 1, and to_rotating and UM_REDRAWTEMP
        // count on that.
        toggle_figures(s);
        snapmarker_off();
        s.step = 1;
        set_modecursor(CURSOR_SELECT);
        set_prompt("SELECT LOCATOR POINT (F2 to walk through list)");
        return;
    case 'R': objmode_refpoint_key(); return;
    default: mode_defaultkeys(main, key, ref_point().x, ref_point().y); return;
    }
}

void on_start(HWND main)
{
    try {
        g_state = std::make_unique<ROTATEROOF_STATE>();
    } catch (const std::bad_alloc&) {
        show_stringmsg(MSG_OUT_OF_MEMORY, "cv_rotateroof");
        set_current_mode(0);
        toolbar_setbutton(ROTATEROOF_COMMAND, 0);
        return;
    }
    ROTATEROOF_STATE& s = *g_state;
    snapmarker_off();
    // Marks an unfinished start: cv_rotateroof lets only the start and end messages through while
    // the step is negative, so no handler meets an empty preview.
    s.step = -1;
    if (!project_flags().project_open || !current_section()) {
        show_stringmsg(MSG_NO_PROJECT, nullptr);
        end_mode();
        return;
    }
    // The current section is tested again after the kind check, because its record is read below.
    if (require_section_kind(ALL_KINDS) == 0 || !current_section()) {
        end_mode();
        return;
    }
    disable_menubar();
    giline_disable();
    toolbar_setoptions(0, 1, 1, 1, 1);
    set_modecursor(CURSOR_CROSS2);
    set_prompt(ROTATE_PROMPT);
    s.section = current_section()->rec.number;
    // Without a reference point the section turns about its first point.
    if (ref_point().x < 0.0)
        reset_refpoint_marked();
    // Each node went to the head of the list: the last section first.
    MOVE_OUTLINES chain = build_preview(moving_chain(s.section));
    if (chain.empty()) {
        end_mode();
        return;
    }
    // Stored in reverse of the moving_chain order; rotateroof_apply reverses it again to get the
    // chain back.
    s.preview.assign(chain.rbegin(), chain.rend());
    s.step = 0;
    s.centre = centre_now();
    s.locator = s.preview.front().outline.front();
    PNT2D at = s.centre;
    if (set_cursor_world(main, s.centre.x, s.centre.y)) {
        // With the cursor on the centre there is no direction to measure, so the angle comes from
        // the locator: at bearing 90 it starts at 270, the two adding up to 360. A locator on the
        // centre has no bearing and gives 0.
        s.angle = pnts_equal(s.centre, s.locator) ? 0.0 : 360.0 - pnt_bearing(s.centre, s.locator);
    } else {
        // The cursor could not be put on the centre, so the angle is tracked from where it is now.
        POINT c{};
        GetCursorPos(&c);
        ScreenToClient(main, &c);
        at = track(s, c.x, c.y);
    }
    readouts(s, at);
    // The first drawing, so one toggle shows the preview; no snap marker has been set yet.
    toggle_figures(s, false);
}

void on_end()
{
    snapmarker_off();
    g_state.reset();
    mode_end_checkpoint(ROTATEROOF_COMMAND);
    mode_finish_ui(0, ROTATEROOF_COMMAND);
}

}  // namespace

ROTATEROOF_STATE* rotateroof_state() { return g_state.get(); }

void draw_rotatepreview(HDC dc, const ROTATEROOF_STATE& s)
{
    if (!dc)
        return;
    // The turn as a matrix, taken from rotate_pnt's turn of the two unit
    // vectors: one pair of products a vertex instead of a bearing and a
    // distance each.
    PNT2D ex{s.centre.x + 1.0, s.centre.y, 0}, ey{s.centre.x, s.centre.y + 1.0, 0};
    rotate_pnt(ex, s.centre, s.angle);
    rotate_pnt(ey, s.centre, s.angle);
    const double xx = ex.x - s.centre.x, xy = ex.y - s.centre.y, yx = ey.x - s.centre.x, yy = ey.y - s.centre.y;
    // Offsets from the centre are weighted by the turned unit vectors. If these come out as (0, 1)
    // and (-1, 0), an offset of (2, 3) becomes (2*0 + 3*-1, 2*1 + 3*0) = (-3, 2).
    auto turned = [&](const PNT2D& p) {
        const double dx = p.x - s.centre.x, dy = p.y - s.centre.y;
        return PNT2D{s.centre.x + dx * xx + dy * yx, s.centre.y + dx * xy + dy * yy, 0};
    };
    // R2_NOT inverts the pixels under the pen, so the same outlines drawn again bring the old
    // picture back.
    const int old_rop = SetROP2(dc, R2_NOT);
    for (const MOVE_OUTLINE& node : s.preview) {
        if (node.outline.empty())
            continue;
        const PNT2D first = turned(node.outline[0]);
        world_moveto(dc, first.x, first.y);
        for (std::size_t i = 1; i < node.outline.size(); ++i) {
            const PNT2D p = turned(node.outline[i]);
            world_lineto(dc, p.x, p.y);
        }
        // The loop draws one edge fewer than there are vertices, 3 for 4 corners; this one closes
        // the outline.
        world_lineto(dc, first.x, first.y);
    }
    SetROP2(dc, old_rop);
}

// Answers 1 when the sections were turned, 0 for an empty preview or a turn that would take a
// point below 0.
int rotateroof_apply(HWND, ROTATEROOF_STATE& s)
{
    if (s.preview.empty())
        return 0;
    std::vector<int> chain;
    for (auto it = s.preview.rbegin(); it != s.preview.rend(); ++it)
        chain.push_back(it->number);
    const PNT2D centre = centre_now();
    const double angle = s.angle;
    // The whole chain is tested before transform_sections runs, so a refusal leaves no section
    // turned while others are not.
    if (!mapped_points_positive(chain, [&](PNT2D& p) { rotate_pnt(p, centre, angle); })) {
        show_stringmsg(MSG_NEGATIVE_POINT, nullptr);
        return 0;
    }
    transform_sections(chain, centre.x, centre.y, angle, 1);
    // Looked up again by number, so the section the mode was started for is current after the
    // transform.
    set_current_section(sect_node_numbered(s.section));
    project_changed();
    return 1;
}

LRESULT cv_rotateroof(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg == UM_STARTMODE) {
        on_start(main);
        return 0;
    }
    // Handled before the step test, because on_start can end the mode while the step is still -1
    // and the state must be freed then too.
    if (msg == UM_ENDMODE) {
        on_end();
        return 0;
    }
    ROTATEROOF_STATE* s = g_state.get();
    if (!s || s->step < 0)
        return 0;
    switch (msg) {
    case WM_MOUSEMOVE: on_mousemove(*s, lparam); break;
    case WM_LBUTTONDOWN: on_lbutton(main, *s, lparam); break;
    case WM_RBUTTONDOWN:
        // Backs out one level: from picking a locator to rotating with the old one, from rotating
        // out of the mode with nothing applied.
        if (s->step == 1) {
            to_rotating(main, *s, false);
        } else {
            toggle_figures(*s);
            snapmarker_off();
            end_mode();
        }
        break;
    case WM_KEYDOWN: on_key(main, *s, static_cast<int>(wparam)); break;
    case UM_WALKDONE:
        if (s->step != 1)
            break;
        if (LOWORD(wparam) == 1) {
            POINT_REC p;
            walklist_get_point(p);
            s->locator = PNT2D{p.x, p.y, 0};
        }
        // A walk without a choice keeps the old locator and leaves the cursor alone; only a new
        // locator draws the cursor to it.
        to_rotating(main, *s, LOWORD(wparam) == 1);
        break;
    case UM_RESETCURSOR:
        if (s->step == 0)
            set_modecursor(CURSOR_CROSS2);
        break;
    case UM_REDRAWTEMP:
        // Counts on the figures having been wiped: one toggle puts them back, but over a visible
        // preview it would erase it.
        if (s->step == 0)
            toggle_figures(*s);
        break;
    default: break;
    }
    return 0;
}
