// Modes 69 (Move Plan Image: by a locator point and a target point) and 70
// (Plan Image Properties, with the drawing scale measured by two points of
// known distance or the image's turn by a line that must become
// horizontal or vertical).
#include <cmath>
#include <memory>
#include <new>

#include "annotations/modecommon.h"
#include "annotations/plancmds.h"
#include "planview/modes/appmsg.h"
#include "planview/draw/drawobjects.h"
#include "planview/modes/helptopic.h"
#include "planview/modes/inputpnt.h"
#include "planview/modes/modes.h"
#include "planview/modes/outline_entry.h"
#include "planview/modes/picking.h"
#include "planview/draw/planmarks.h"
#include "planview/bars/prompt.h"
#include "planview/draw/rubberband.h"
#include "planview/draw/screendraw.h"
#include "planview/bars/selbar.h"
#include "planview/bars/toolwindows.h"
#include "planview/draw/viewmap.h"
#include "geometry/plan_scale.h"
#include "geometry/plangeom.h"
#include "model/message.h"
#include "model/planview_hooks.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/storehooks.h"
#include "model/units.h"
#include "platform/mousepos.h"
#include "platform/user.h"

namespace {

// Runs two interactive modes on the loaded plan image: one moves it by a locator point and a
// target point, the other opens the properties dialog and can measure a scale or a turn from two
// picked points. Each handler creates its state on UM_STARTMODE, drops it on UM_ENDMODE and
// ignores other messages while there is none. Step 0 waits for the first point and step 1 for the
// second, with an XOR line and the snap marker following the mouse. A move goes through
// plan_moveby; a measurement is written to plan_pending and the mode restarts, so that the dialog
// opens again.
constexpr int MOVE_COMMAND = 6914;
constexpr int PROPS_COMMAND = 6913;
constexpr int REFPOINT_BUTTON = 10703;
constexpr int PROPS_TOPIC = 413;
constexpr const char* NO_PROJECT = "No Project is Currently Open.";
constexpr const char* NO_IMAGE = "No Plan Image is Currently Imported.";
constexpr const char* TOO_CLOSE = "Sorry, those points are too close together.";

bool project_is_open()
{
    SECT_REC rec;
    return project_flags().project_open && get_current_section(rec, 1) == 0;
}

// The current section is the project itself (no roof section chosen).
bool at_project_section()
{
    SECT_REC rec;
    // The number is looked at only when the call returned 0, that is, when rec was filled.
    return get_current_section(rec, 1) == 0 && rec.number == 0;
}

// A project open with a plan image loaded; else the message and the mode
// ends.
bool image_ready()
{
    if (!project_is_open() || !planimage_loaded()) {
        // The project is tested first, so NO_PROJECT is shown when both are absent. Callers must
        // return at once on false, because the mode has already been ended.
        show_message(project_is_open() ? NO_IMAGE : NO_PROJECT);
        end_mode();
        return false;
    }
    return true;
}

// An XOR line between two world points: drawing it twice erases it.
struct XorLine {
    PNT2D from{}, to{};
    // Has to mirror the screen. It is cleared without drawing only where a redraw of the plan has
    // already wiped the line.
    bool shown = false;
    void toggle()
    {
        RubberDC dc;
        world_moveto(dc.get(), from.x, from.y);
        world_lineto(dc.get(), to.x, to.y);
        shown = !shown;
    }
    void hide()
    {
        if (shown)
            toggle();
    }
    void show_to(const PNT2D& p)
    {
        // The old line must be erased while `to` still holds its old end; otherwise the second
        // drawing would follow another path and leave the first one behind.
        hide();
        to = p;
        toggle();
    }
};

// Draws the marker once more to take it off the screen, then switches it off. The inner block ends
// the RubberDC before the switch.
void snapmarker_hide()
{
    {
        RubberDC dc;
        snapmarker_draw(dc.get());
    }
    snapmarker_off();
}

void snapmarker_move(const PNT2D& p)
{
    RubberDC dc;
    // Drawn at the old place to erase it, then set, then drawn at the new place; the position must
    // not change before the first of the two drawings.
    snapmarker_draw(dc.get());
    snapmarker_set(1, p.x, p.y);
    snapmarker_draw(dc.get());
}

// The plan was drawn anew: the figures of the step come back.
void redraw_figures(int step, XorLine& line)
{
    // The redraw left no line on the screen, so the flag is cleared first and toggle then draws
    // the line once. At step 0 there is no line yet.
    if (step == 1) {
        line.shown = false;
        line.toggle();
    }
    snapmarker_draw(nullptr);
}

PNT2D input_point(LPARAM lparam, int flags, const PNT2D& origin)
{
    const POINT c = lparam_point(lparam);
    PNT2D p;
    get_inputpoint(c.x, c.y, p.x, p.y, PICK_ANY, flags, origin.x, origin.y);
    return p;
}

// The first point followed by the snap marker and the "Plan Image" window.
void track_first_point(LPARAM lparam)
{
    const PNT2D p = input_point(lparam, 0, annot::refpnt());
    snapmarker_move(p);
    annot::update_planwindow(p);
}

// ---- Mode 69 ------------------------------------------------------------------------

struct MOVEPLAN_STATE {
    std::int32_t step = 0;  // 0 choose the locator, 1 position
    // World offset from the locator to the latest target, handed to plan_moveby.
    double dx = 0.0, dy = 0.0;
    // The reference point as it was before the locator took its place. Filled only at the project
    // section, and put back by move_end under the same condition.
    REF_POINT saved_ref{};
    PNT2D locator{};
    XorLine line;
};
// Null while mode 69 has no state; cv_moveplan then ignores everything but start and end.
std::unique_ptr<MOVEPLAN_STATE> g_move;

void move_readouts(const MOVEPLAN_STATE& st, const PNT2D& p)
{
    // The first readout relates p to the reference point, the second to the locator, which shows
    // how far the image would move.
    coorddisp_points(p.x, p.y, ref_point().x, ref_point().y, 0);
    coorddisp_points(p.x, p.y, st.locator.x, st.locator.y, 1);
}

LRESULT move_start()
{
    try {
        g_move = std::make_unique<MOVEPLAN_STATE>();
    } catch (const std::bad_alloc&) {
        show_message("ERROR(cv_moveplan): Could not allocate memory!");
        // Without a state the start is undone by hand: the button is released and the mode number
        // cleared.
        toolbar_setbutton(MOVE_COMMAND, 0);
        set_current_mode(0);
        return 0;
    }
    snapmarker_off();
    if (!image_ready())
        return 0;
    // Only at the project section does move_locator shift the reference point, so only there is
    // something to save.
    if (at_project_section())
        g_move->saved_ref = ref_point();
    disable_menubar();
    giline_disable();
    toolbar_setoptions(0, 1, 1, 1, 1);
    set_modecursor(CURSOR_CROSS2);
    set_prompt("SELECT LOCATOR POINT");
    return 0;
}

void move_locator(HWND main, MOVEPLAN_STATE& st, const PNT2D& p)
{
    st.locator = p;
    // The reference point goes along to the locator until the mode ends.
    if (at_project_section())
        move_refpoint_marked(p.x, p.y);
    st.dx = st.dy = 0.0;
    st.step = 1;
    set_modecursor(CURSOR_CROSS2);
    set_prompt("POSITION PLAN IMAGE    A (Adjust)    R (Reference)");
    snapmarker_move(p);
    // The line starts with no length at the locator and is toggled once, so that its flag is true
    // and the first mouse move erases it properly.
    st.line.from = st.line.to = p;
    st.line.shown = false;
    st.line.toggle();
    // The locator may have been snapped away from the click, so the cursor is brought onto it.
    set_cursor_world(main, p.x, p.y);
}

// Moves the image; the plan is drawn anew, without the mode's figures.
void move_image(MOVEPLAN_STATE& st)
{
    plan_moveby(st.dx, st.dy);
    // The flag is only cleared, not toggled: toggling after the redraw would paint a stray line.
    st.line.shown = false;
    snapmarker_off();
}

void move_adjust(HWND main, MOVEPLAN_STATE& st)
{
    snapmarker_hide();
    // The target so far, offered as the starting value: locator (10, 20) with offset (3, -4) gives
    // (13, 16).
    const PNT2D current{st.locator.x + st.dx, st.locator.y + st.dy, 0};
    PNT2D target;
    const bool ok = annot::ask_offset(main, current, annot::refpnt(), target);
    // Erased on cancel too; the next mouse move draws it again through show_to.
    st.line.hide();
    if (!ok)
        return;
    // Back to an offset from the locator: with locator (10, 20), a target of (15, 16) gives (5,
    // -4).
    st.dx = target.x - st.locator.x;
    st.dy = target.y - st.locator.y;
    move_image(st);
}

LRESULT move_end()
{
    snapmarker_off();
    // Step 1 means that a locator was chosen and the reference point may have moved; at step 0
    // there is nothing to restore. This must come before the reset, since saved_ref lives in the
    // state.
    if (g_move && project_is_open() && planimage_loaded() && g_move->step == 1 && at_project_section())
        move_refpoint_marked(g_move->saved_ref.x, g_move->saved_ref.y);
    g_move.reset();
    mode_finish_ui(0, MOVE_COMMAND);
    return 0;
}

}  // namespace

LRESULT cv_moveplan(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    // Start and end come before the null test: start creates the state, and end has to tidy the
    // interface even when there is none.
    if (msg == UM_STARTMODE)
        return move_start();
    if (msg == UM_ENDMODE)
        return move_end();
    if (!g_move)
        return 0;
    MOVEPLAN_STATE& st = *g_move;
    switch (msg) {
    case WM_MOUSEMOVE: {
        if (st.step == 0) {
            track_first_point(lparam);
            return 0;
        }
        const PNT2D p = input_point(lparam, IS_ORTHO | IS_SNAP_XY, annot::refpnt());
        st.line.show_to(p);
        // Kept current on each move, so that the A key starts from where the image would go now.
        st.dx = p.x - st.locator.x;
        st.dy = p.y - st.locator.y;
        snapmarker_move(p);
        annot::update_planwindow(p);
        move_readouts(st, p);
        return 0;
    }
    case WM_LBUTTONDOWN:
        if (st.step == 0) {
            move_locator(main, st, input_point(lparam, 0, annot::refpnt()));
            return 0;
        } else {
            // The point is taken anew from the click with the flags used while tracking, so the
            // result does not hang on the last mouse move.
            const PNT2D p = input_point(lparam, IS_ORTHO | IS_SNAP_XY, annot::refpnt());
            st.line.hide();
            snapmarker_hide();
            st.dx = p.x - st.locator.x;
            st.dy = p.y - st.locator.y;
            move_image(st);
            return 0;
        }
    case WM_RBUTTONDOWN:
        st.line.hide();
        snapmarker_hide();
        end_mode();
        return 0;
    case WM_KEYDOWN: {
        const int key = static_cast<int>(wparam);
        // A and R count only once the locator is set; before that they go to the default keys like
        // other keys.
        if (st.step == 1 && key == 'A') {
            move_adjust(main, st);
            return 0;
        }
        if (st.step == 1 && key == 'R') {
            toolbar_setbutton(REFPOINT_BUTTON, 1);
            start_mode(MODE_REFPOINT, 0);
            return 0;
        }
        mode_defaultkeys(main, key, ref_point().x, ref_point().y);
        return 0;
    }
    case UM_RESETCURSOR:
        set_modecursor(CURSOR_CROSS2);
        return 0;
    case UM_REDRAWTEMP:
        redraw_figures(st.step, st.line);
        return 0;
    default:
        return 0;
    }
}

// ---- Mode 70 ------------------------------------------------------------------------------

namespace {

struct SCALEPLAN_STATE {
    std::int32_t step = 0;  // 0 first point, 1 second point
    std::int32_t kind = 0;  // 0 scale by distance, 1 direction
    // The first point is also the fixed end of the line and the origin for the second point's
    // ortho input.
    PNT2D first{}, second{};
    XorLine line;
};
std::unique_ptr<SCALEPLAN_STATE> g_scale;

const char* scale_prompt(const SCALEPLAN_STATE& st)
{
    const bool horizontal = program_settings().rotateplan_specifyhorizontal == 1;
    if (st.kind == 0)
        return st.step == 0 ? "INPUT FIRST POINT" : "INPUT SECOND POINT";
    if (st.step == 0)
        return horizontal ? "INPUT FIRST POINT OF HORIZONTAL DIRECTION    T (Toggle Direction)"
                          : "INPUT FIRST POINT OF VERTICAL DIRECTION    T (Toggle Direction)";
    return horizontal ? "INPUT SECOND POINT IN POSITIVE HORIZONTAL DIRECTION    T (Toggle Direction)"
                      : "INPUT SECOND POINT IN POSITVE VERTICAL DIRECTION    T (Toggle Direction)";
}

// The mode starts again, so that PlanPropsDlg shows what was measured.
void restart_scaleplan()
{
    // The handler's state is dropped by the end of the mode, so callers must not touch it after
    // this call. The 1 tells the new start that it is a return to the dialog.
    end_mode();
    set_helptopic(PROPS_TOPIC);
    start_mode(MODE_SCALEPLAN, 1);
}

LRESULT scale_start(HWND main, int sub)
{
    try {
        g_scale = std::make_unique<SCALEPLAN_STATE>();
    } catch (const std::bad_alloc&) {
        show_message("ERROR(cv_scaleplan): Could not allocate memory!");
        toolbar_setbutton(PROPS_COMMAND, 0);
        set_current_mode(0);
        return 0;
    }
    toolbar_setbutton(PROPS_COMMAND, 1);
    snapmarker_off();
    if (!image_ready())
        return 0;
    // Result 1 applies the properties, 2 measures the scale by a distance and 3 measures a
    // direction; other results end the mode with nothing applied.
    const int result = run_planpropsdlg(main, sub ? 1 : 0);
    if (result == 1) {
        plan_applyprops(main);
        end_mode();
        return 0;
    }
    if (result != 2 && result != 3) {
        end_mode();
        return 0;
    }
    g_scale->kind = result == 2 ? 0 : 1;
    g_scale->step = 0;
    disable_menubar();
    giline_disable();
    toolbar_setoptions(0, 1, 1, 1, 0);
    set_modecursor(CURSOR_CROSS2);
    set_prompt(scale_prompt(*g_scale));
    return 0;
}

void measure_distance(HWND main, SCALEPLAN_STATE& st)
{
    // Equal points are refused first, because the distance is a divisor below.
    if (pnts_equal(st.first, st.second)) {
        show_message(TOO_CLOSE);
        return;
    }
    const double d = pnt_distance(st.first, st.second);
    const double u = world_units_per_foot();
    // Called before and after the question: the second call draws the same figures again and so
    // erases them.
    auto mark = [&] {
        RubberDC dc;
        draw_pntmarker(dc.get(), st.first.x, st.first.y);
        draw_pntmarker(dc.get(), st.second.x, st.second.y);
        world_moveto(dc.get(), st.first.x, st.first.y);
        world_lineto(dc.get(), st.second.x, st.second.y);
    };
    mark();
    double typed = scl_num(d);
    const int ok = cmdline_getvalue(main, "DISTANCE:", typed, UT_FEET);
    mark();
    if (!ok)
        return;
    PLAN_SUMMARY s;
    plan_summary(s);
    // The factor grows by the true length over the measured one. With factor 2, 12 units to the
    // foot and d = 120, the line measures 10 feet; typing 20 gives 2 * 12 * 20 / 120 = 4.
    const double t = s.scale_factor * u * typed / d;
    // Typing 0 leads here, and the pending factor stays as it was.
    if (t == 0.0)
        show_message("Sorry, that distance produces a bad scale.");
    else
        plan_pending().scale_factor = t;
}

}  // namespace

// The direction from the first point to the second on the screen (degrees,
// rightwards 0, upwards 90); -1 when the points coincide.
double plan_screen_direction(const PNT2D& first, const PNT2D& second)
{
    // Taken first minus second: from (5, 5) to (2, 2) both differences are 3 and the result is 45.
    const double dx = first.x - second.x, dy = first.y - second.y;
    if (dx == 0.0 && dy == 0.0)
        return -1.0;
    // Lines along an axis get exact values, free of rounding in the arc tangent.
    if (dy == 0.0)
        return dx > 0.0 ? 0.0 : 180.0;
    if (dx == 0.0)
        return dy > 0.0 ? 90.0 : 270.0;
    return normalize_angle(std::atan2(dy, dx) * 180.0 / 3.14159265358979323846);
}

namespace {

void measure_direction(SCALEPLAN_STATE& st)
{
    const double h = plan_screen_direction(st.first, st.second);
    if (h < 0.0) {
        show_message(TOO_CLOSE);
        return;
    }
    // The turn that brings the line to its wanted direction: a line at 30 turns by -30 to become
    // horizontal, one at 80 turns by 10 to become vertical.
    const double correction = program_settings().rotateplan_specifyhorizontal == 1 ? -h : 90.0 - h;
    PLAN_SUMMARY s;
    plan_summary(s);
    // The line was measured on the image as already turned, so the correction is added to the
    // present rotation.
    plan_pending().rotation = normalize_angle(normalize_angle(correction) + s.rotation);
}

}  // namespace

LRESULT cv_scaleplan(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg == UM_STARTMODE)
        return scale_start(main, HIWORD(wparam));
    if (msg == UM_ENDMODE) {
        snapmarker_off();
        g_scale.reset();
        mode_finish_ui(0, PROPS_COMMAND);
        return 0;
    }
    if (!g_scale)
        return 0;
    SCALEPLAN_STATE& st = *g_scale;
    switch (msg) {
    case WM_MOUSEMOVE: {
        if (st.step == 0) {
            track_first_point(lparam);
            return 0;
        }
        const PNT2D p = input_point(lparam, IS_ORTHO, st.first);
        st.line.show_to(p);
        annot::update_planwindow(p);
        return 0;
    }
    case WM_LBUTTONDOWN:
        if (st.step == 0) {
            const PNT2D p = input_point(lparam, 0, annot::refpnt());
            st.first = st.second = p;
            snapmarker_move(p);
            st.line.from = st.line.to = p;
            st.line.shown = false;
            st.line.toggle();
            st.step = 1;
            set_prompt(scale_prompt(st));
            return 0;
        } else {
            st.second = input_point(lparam, IS_ORTHO, st.first);
            // Both figures go before measure_distance puts its own marks on the screen and asks
            // for the distance.
            st.line.hide();
            snapmarker_hide();
            if (st.kind == 0)
                measure_distance(main, st);
            else
                measure_direction(st);
            // Runs after a refused or cancelled measurement too, so the user comes back to the
            // dialog either way.
            restart_scaleplan();
            return 0;
        }
    case WM_RBUTTONDOWN:
        st.line.hide();
        snapmarker_hide();
        // A right click gives up the measurement only and leads back to the dialog, unlike mode
        // 69, which ends.
        restart_scaleplan();
        return 0;
    case WM_KEYDOWN: {
        const int key = static_cast<int>(wparam);
        if (st.kind == 1 && key == 'T') {
            // A reference into the program settings, so the choice outlives the mode; it can be
            // switched at either step.
            int& horizontal = program_settings().rotateplan_specifyhorizontal;
            horizontal = horizontal == 1 ? 0 : 1;
            set_prompt(scale_prompt(st));
            return 0;
        }
        annot::defaultkeys_unsnapped(main, key, st.step ? st.first : annot::refpnt());
        return 0;
    }
    case UM_RESETCURSOR:
        set_modecursor(CURSOR_CROSS2);
        return 0;
    case UM_REDRAWTEMP:
        redraw_figures(st.step, st.line);
        return 0;
    default:
        return 0;
    }
}
