// Modes 68 (Move DXF Image) and 74 (DXF Image Properties, with the scale
// measured by two points).
#include <cmath>
#include <memory>
#include <new>

#include "annotations/dxfread.h"
#include "annotations/dxfunderlay.h"
#include "annotations/modecommon.h"
#include "planview/modes/appmsg.h"
#include "planview/draw/drawobjects.h"
#include "planview/modes/helptopic.h"
#include "planview/modes/inputpnt.h"
#include "planview/modes/modes.h"
#include "planview/modes/outline_entry.h"
#include "planview/modes/picking.h"
#include "planview/bars/prompt.h"
#include "planview/draw/rubberband.h"
#include "planview/draw/screendraw.h"
#include "planview/bars/selbar.h"
#include "planview/bars/toolwindows.h"
#include "planview/hooks/viewhooks.h"
#include "planview/draw/viewmap.h"
#include "geometry/plan_scale.h"
#include "model/message.h"
#include "model/planview_hooks.h"
#include "model/shellhooks.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/units.h"
#include "platform/gdi.h"
#include "platform/mousepos.h"
#include "platform/user.h"

namespace {

constexpr int MOVE_COMMAND = 6911;
constexpr int PROPS_COMMAND = 6923;
constexpr const char* MOVE_PROMPT = "POSITION DXF IMAGE    A (Adjust), L (Locator Point)";

// Gives the mouse position in the main window's client pixels, the form that move_input takes, for
// when no mouse message supplies one.
POINT cursor_client(HWND main)
{
    POINT c{};
    GetCursorPos(&c);
    ScreenToClient(main, &c);
    return c;
}

bool project_is_open()
{
    // Only the return value matters: 0 means a current section was found, which counts as an open
    // project. The record itself is dropped.
    SECT_REC rec;
    return get_current_section(rec, 1) == 0;
}

void common_start()
{
    disable_menubar();
    giline_disable();
    toolbar_setoptions(0, 1, 1, 1, 1);
}

void update_planwindow_at(const PNT2D& p)
{
    // The hook may be unset, and then nothing follows the cursor.
    if (view_hooks().update_planwindow)
        view_hooks().update_planwindow(p.x, p.y);
}

// ---- Mode 68 ------------------------------------------------------------------------

struct MOVEDXF_STATE {
    std::int32_t selecting = 0;  // 1 while the locator point is picked
    // Erasing draws the image again at this displacement, so these may change only while the image
    // is off the screen or between the erasing and the new drawing.
    double dx = 0.0, dy = 0.0;   // the displacement the rubber image shows
    PNT2D locator{};
    // Tells whether the inverted image is on the screen now; one drawing too many or too few would
    // leave a stray copy behind.
    bool rubber_shown = false;
};
// Set from move_start until UM_ENDMODE; while it is null, cv_movedxf ignores the other messages.
std::unique_ptr<MOVEDXF_STATE> g_move;

// The point the underlay is carried by: the first entity that is no text
// (an arc by its start point), else the first text.
PNT2D locator_point()
{
    const DXF_IMAGE& image = dxf_image();
    for (const DXF_LIST& e : image.entities) {
        if (e.kind == DXF_TEXT)
            continue;
        // World x and y run against the drawing's axes, so the offset is subtracted: centre (100,
        // 100), radius 10 and start angle 90 give (100, 90).
        if (e.kind == DXF_ARC) {
            const double r = e.start_angle * 3.14159265358979323846 / 180.0;
            return PNT2D{e.x - e.value1 * std::cos(r), e.y - e.value1 * std::sin(r), 0};
        }
        return PNT2D{e.x, e.y, 0};
    }
    // Reached when each entity is a text; move_start has already turned away an empty image.
    return dxf_first_position(image);
}

// The rubber image on or off (drawing it twice erases it).
void toggle_rubber(MOVEDXF_STATE& st)
{
    // Mode 6 inverts the pixels, so a second call with the same dx and dy restores what was there.
    // The flag flips with each drawing.
    RubberDC dc;
    draw_dxfimage(dc.get(), st.dx, st.dy, 6);
    st.rubber_shown = !st.rubber_shown;
}
void hide_rubber(MOVEDXF_STATE& st)
{
    if (st.rubber_shown)
        toggle_rubber(st);
}
void show_rubber(MOVEDXF_STATE& st)
{
    if (!st.rubber_shown)
        toggle_rubber(st);
}

void readouts(const PNT2D& p, const PNT2D& locator)
{
    coorddisp_points(p.x, p.y, locator.x, locator.y, 0);
    coorddisp_points(p.x, p.y, locator.x, locator.y, 1);
}

// Turns a pixel into the input point, with the ortho and snap options working relative to the
// locator. Moving and clicking both use it, so a click lands where the rubber image was shown.
PNT2D move_input(int px, int py, const PNT2D& locator)
{
    double x = 0, y = 0;
    get_inputpoint(px, py, x, y, PICK_ANY, IS_ORTHO | IS_SNAP_XY, locator.x, locator.y);
    return PNT2D{x, y, 0};
}

// Positioning again (at the start and after the locator was chosen): the
// mouse on the locator when it can get there, the rubber image at the
// cursor's displacement.
void begin_positioning(HWND main, MOVEDXF_STATE& st)
{
    st.selecting = 0;
    set_modecursor(CURSOR_CROSS2);
    set_prompt(MOVE_PROMPT);
    PNT2D p = st.locator;
    // When the cursor can be put on the locator, p stays the locator and the displacement starts
    // at 0. Otherwise the image starts at the displacement of wherever the mouse is.
    if (!set_cursor_world(main, st.locator.x, st.locator.y)) {
        const POINT c = cursor_client(main);
        p = move_input(c.x, c.y, st.locator);
    }
    readouts(p, st.locator);
    // The old image has to go before dx and dy change, because it can only be erased at the
    // displacement it was drawn with.
    hide_rubber(st);
    st.dx = p.x - st.locator.x;
    st.dy = p.y - st.locator.y;
    show_rubber(st);
}

LRESULT move_start(HWND main)
{
    // No state exists yet at this point, so the mode number and the toolbar button are reset
    // directly. Once g_move is set, the refusals go through end_mode instead.
    if (!project_is_open()) {
        show_stringmsg(MSG_NO_PROJECT, nullptr);
        set_current_mode(0);
        toolbar_setbutton(MOVE_COMMAND, 0);
        return 0;
    }
    try {
        g_move = std::make_unique<MOVEDXF_STATE>();
    } catch (const std::bad_alloc&) {
        show_stringmsg(MSG_OUT_OF_MEMORY, "cv_movedxf");
        set_current_mode(0);
        toolbar_setbutton(MOVE_COMMAND, 0);
        return 0;
    }
    snapmarker_off();
    if (dxf_image().entities.empty()) {
        // As Close and Properties say it: nothing to move.
        show_message("No DXF Image is Currently Imported.");
        end_mode();
        return 0;
    }
    if (!dxf_loaded()) {
        // A hidden underlay is shown again to be moved.
        set_dxf_loaded(1);
        redraw_view(1, 0);
    }
    common_start();
    // Chosen only after the underlay is known to have entities; begin_positioning measures the
    // displacement from it.
    g_move->locator = locator_point();
    begin_positioning(main, *g_move);
    return 0;
}

// Moves the underlay by (dx, dy) and ends the mode.
void move_and_end(MOVEDXF_STATE& st, double dx, double dy)
{
    {
        // The context is released under the same owner and number it was taken with. move_dxfimage
        // does both the erasing and the new drawing in it.
        HDC dc = init_mem_hdc(HDC_PLANVIEW, 41);
        if (dc) {
            move_dxfimage(dc, dx, dy);
            release_mem_hdc(dc, HDC_PLANVIEW, 41);
        }
    }
    (void)st;
    // UM_ENDMODE frees the mode's state, so callers return right after this and no longer touch
    // st.
    end_mode();
}

void erase_figures(MOVEDXF_STATE& st)
{
    {
        RubberDC dc;
        // The marker is on the screen already, so drawing it once more removes it; switching it
        // off first would leave nothing to erase with.
        snapmarker_draw(dc.get());
    }
    snapmarker_off();
    hide_rubber(st);
}

void move_adjust(HWND main, MOVEDXF_STATE& st)
{
    const double u = world_units_per_foot();
    // The command line shows plain distances in feet without a sign: a displacement of -5 feet is
    // offered as 5. The direction is taken from st.dx and st.dy again afterwards.
    double vx = std::fabs(st.dx) / u, vy = std::fabs(st.dy) / u;
    erase_figures(st);
    if (cmdline_getvalues(main, "HORIZONTAL:", "VERTICAL:", vx, vy, UT_FEET, UT_FEET)) {
        // Each typed distance goes the way the image was carried (no
        // carrying counts as the negative way).
        const double sx = st.dx > 0.0 ? 1.0 : -1.0, sy = st.dy > 0.0 ? 1.0 : -1.0;
        move_and_end(st, sx * vx * u, sy * vy * u);
        return;
    }
    // When the input is cancelled, the mode ends and the underlay stays where it was.
    end_mode();
}

}  // namespace

// Runs the move mode by messages: the mouse carries an inverted image of the underlay, a left
// click or typed distances move the real one, and a right click gives up. While st.selecting is 1,
// the same buttons choose or keep the locator point instead.
LRESULT cv_movedxf(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg == UM_STARTMODE)
        return move_start(main);
    if (msg == UM_ENDMODE) {
        snapmarker_off();
        g_move.reset();
        mode_finish_ui(0, MOVE_COMMAND);
        redraw_view(1, 1);
        return 0;
    }
    if (!g_move)
        return 0;
    MOVEDXF_STATE& st = *g_move;
    switch (msg) {
    case WM_MOUSEMOVE: {
        const POINT c = lparam_point(lparam);
        // While a locator is being picked there is no rubber image and no marker; only the plan
        // window follows the raw cursor position.
        if (st.selecting) {
            double x = 0, y = 0;
            screentoworld(c.x, c.y, x, y);
            update_planwindow_at(PNT2D{x, y, 0});
            return 0;
        }
        const PNT2D p = move_input(c.x, c.y, st.locator);
        {
            RubberDC dc;
            // The old image and marker are erased at their old places before dx, dy and the marker
            // change, and then both are drawn anew. Changing the order would leave traces on the
            // plan.
            if (st.rubber_shown)
                draw_dxfimage(dc.get(), st.dx, st.dy, 6);
            snapmarker_draw(dc.get());
            st.dx = p.x - st.locator.x;
            st.dy = p.y - st.locator.y;
            draw_dxfimage(dc.get(), st.dx, st.dy, 6);
            st.rubber_shown = true;
            snapmarker_set(1, p.x, p.y);
            snapmarker_draw(dc.get());
        }
        update_planwindow_at(p);
        readouts(p, st.locator);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        const POINT c = lparam_point(lparam);
        if (st.selecting) {
            POINT_REC a, b;
            // A click that meets no point of the underlay changes nothing, and the mode keeps
            // waiting. On a hit, the carrying starts again from the new locator.
            if (pick_point(c.x, c.y, PICK_DXF, a, b, 0)) {
                st.locator = PNT2D{a.x, a.y, 0};
                begin_positioning(main, st);
                refresh_mousemove(main);
            }
            return 0;
        }
        // The final position is computed from the click's own pixel and not from the last mouse
        // move, which may lag behind it.
        const PNT2D p = move_input(c.x, c.y, st.locator);
        erase_figures(st);
        st.dx = p.x - st.locator.x;
        st.dy = p.y - st.locator.y;
        move_and_end(st, st.dx, st.dy);
        return 0;
    }
    case WM_RBUTTONDOWN:
        // During the locator choice, the right button only goes back to positioning with the
        // locator as it was. Otherwise it ends the mode without a move.
        if (st.selecting) {
            begin_positioning(main, st);
            refresh_mousemove(main);
            return 0;
        }
        erase_figures(st);
        end_mode();
        return 0;
    case WM_KEYDOWN: {
        const int key = static_cast<int>(wparam);
        // A and L have their meaning only while positioning; during the locator choice they go to
        // the default keys like other keys.
        if (!st.selecting && key == 'A') {
            move_adjust(main, st);
            return 0;
        }
        if (!st.selecting && key == 'L') {
            // The figures are erased before selecting is set, since the handling of mouse moves
            // and redraws leaves them alone from then on.
            erase_figures(st);
            st.selecting = 1;
            set_modecursor(CURSOR_SELECT);
            set_prompt("SELECT LOCATOR POINT");
            return 0;
        }
        mode_defaultkeys(main, key, st.locator.x, st.locator.y);
        return 0;
    }
    case UM_RESETCURSOR:
        set_modecursor(st.selecting ? CURSOR_SELECT : CURSOR_CROSS2);
        return 0;
    case UM_REDRAWTEMP:
        // The plan was drawn anew: the figures are gone and come back.
        if (!st.selecting) {
            // The redraw has wiped the image although the flag still says it is shown; without
            // this reset, show_rubber would do nothing.
            st.rubber_shown = false;
            show_rubber(st);
            snapmarker_draw(nullptr);
        }
        return 0;
    default:
        return 0;
    }
}

// ---- Mode 74 ------------------------------------------------------------------------------

namespace {

struct DXFPROPS_STATE {
    std::int32_t step = 0;  // 0 the first point, 1 the second
    // The second point follows the mouse during step 1, so it is also the end at which the line
    // has to be erased.
    PNT2D first{}, second{};
    bool line_shown = false;
};
std::unique_ptr<DXFPROPS_STATE> g_props;

// Draws or erases the line between the two points; neither point may change while line_shown is
// true.
void toggle_line(DXFPROPS_STATE& st)
{
    RubberDC dc;
    world_moveto(dc.get(), st.first.x, st.first.y);
    world_lineto(dc.get(), st.second.x, st.second.y);
    st.line_shown = !st.line_shown;
}

// The measured line and a circle at each end, drawn inverting.
void draw_measure(const DXFPROPS_STATE& st)
{
    RubberDC dc;
    world_moveto(dc.get(), st.first.x, st.first.y);
    world_lineto(dc.get(), st.second.x, st.second.y);
    for (const PNT2D& p : {st.first, st.second}) {
        std::int32_t sx = 0, sy = 0;
        worldtoscreen(p.x, p.y, sx, sy);
        HGDIOBJ old_brush = SelectObject(dc.get(), GetStockObject(NULL_BRUSH));
        // Ellipse leaves out its right and bottom edges, so +6 against -5 centres an 11 pixel
        // circle on the point. The null brush keeps the inside of the circle unfilled.
        Ellipse(dc.get(), sx - 5, sy - 5, sx + 6, sy + 6);
        SelectObject(dc.get(), old_brush);
    }
}

// The first point is free; the second is taken with the ortho option relative to the first.
PNT2D props_input(int px, int py, const DXFPROPS_STATE& st)
{
    double x = 0, y = 0;
    if (st.step == 0)
        get_inputpoint(px, py, x, y, PICK_ANY, 0, ref_point().x, ref_point().y);
    else
        get_inputpoint(px, py, x, y, PICK_ANY, IS_ORTHO, st.first.x, st.first.y);
    return PNT2D{x, y, 0};
}

// The mode starts again, so that DXFPropsDlg shows what was measured.
void restart_props()
{
    // This ends the running mode and with it the state, so callers must return without using st
    // again.
    end_mode();
    set_helptopic(421);
    start_mode(MODE_DXFPROPS, 0);
}

LRESULT props_start(HWND main)
{
    try {
        g_props = std::make_unique<DXFPROPS_STATE>();
    } catch (const std::bad_alloc&) {
        show_message("ERROR(cv_dxfprops): Could not allocate memory!");
        set_current_mode(0);
        toolbar_setbutton(PROPS_COMMAND, 0);
        return 0;
    }
    toolbar_setbutton(PROPS_COMMAND, 1);
    snapmarker_off();
    if (!project_is_open()) {
        show_message("No Project is Currently Open.");
        end_mode();
        return 0;
    }
    if (dxf_image().entities.empty()) {
        show_message("No DXF Image is Currently Imported.");
        end_mode();
        return 0;
    }
    // Result 1 accepts the dialog's values, 2 asks for the scale to be measured on the plan, and
    // anything else leaves the mode without a change.
    const int result = run_dxfpropsdlg(main);
    if (result == 1) {
        update_dxfprops(main);
        end_mode();
        return 0;
    }
    if (result != 2) {
        end_mode();
        return 0;
    }
    disable_menubar();
    giline_disable();
    toolbar_setoptions(0, 1, 1, 1, 0);
    g_props->step = 0;
    set_modecursor(CURSOR_CROSS2);
    set_prompt("INPUT FIRST POINT");
    return 0;
}

// Clears the moving figures, lets the user type the true distance between the two points, and
// stores the scale that follows for the dialog. Too close points, a cancelled input and a stored
// scale all lead back to the dialog.
void props_second_point(HWND main, DXFPROPS_STATE& st, const PNT2D& p)
{
    if (st.line_shown)
        toggle_line(st);
    {
        RubberDC dc;
        snapmarker_draw(dc.get());
    }
    snapmarker_off();
    st.second = p;
    // Besides refusing a useless measurement, this keeps length above 0 for the division further
    // down.
    if (pnt_distance(st.first, st.second) <= point_tolerance()) {
        show_message("Sorry, those points are too close together.");
        restart_props();
        return;
    }
    const double length = pnt_distance(st.first, st.second);
    const double u = world_units_per_foot();
    // The line and circles stay visible while the distance is typed; the same call after the input
    // inverts them away again.
    draw_measure(st);
    double typed = length / u;
    const int ok = cmdline_getvalue(main, "DISTANCE:", typed, UT_FEET);
    draw_measure(st);
    if (ok) {
        // Measured 10 feet and typed 20 give m = 2, so a scale of 12 becomes 6. Coordinates are
        // divided by the scale, so the underlay doubles in size. A typed 0 gives m = 0 and is
        // refused, because the scale is divided by m.
        const double m = u * typed / length;
        if (m == 0.0)
            show_message("Sorry, that distance produces a bad scale.");
        else
            dxf_underlay().props_scale = dxf_underlay().scale / m;
    }
    restart_props();
}

}  // namespace

LRESULT cv_dxfprops(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg == UM_STARTMODE)
        return props_start(main);
    if (msg == UM_ENDMODE) {
        snapmarker_off();
        g_props.reset();
        mode_finish_ui(0, PROPS_COMMAND);
        return 0;
    }
    if (!g_props)
        return 0;
    DXFPROPS_STATE& st = *g_props;
    switch (msg) {
    case WM_MOUSEMOVE: {
        const POINT c = lparam_point(lparam);
        const PNT2D p = props_input(c.x, c.y, st);
        {
            RubberDC dc;
            snapmarker_draw(dc.get());
            snapmarker_set(1, p.x, p.y);
            snapmarker_draw(dc.get());
        }
        if (st.step == 1) {
            // The old line is erased with the old second point before that point is replaced, then
            // the new one is drawn.
            if (st.line_shown)
                toggle_line(st);
            st.second = p;
            toggle_line(st);
        }
        update_planwindow_at(p);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        const POINT c = lparam_point(lparam);
        const PNT2D p = props_input(c.x, c.y, st);
        if (st.step == 0) {
            // Both points start equal and line_shown is still false, so the next mouse move draws
            // its first line without erasing anything.
            st.first = st.second = p;
            st.step = 1;
            set_prompt("INPUT SECOND POINT");
            return 0;
        }
        props_second_point(main, st, p);
        return 0;
    }
    case WM_RBUTTONDOWN:
        if (st.line_shown)
            toggle_line(st);
        restart_props();
        return 0;
    case WM_KEYDOWN: {
        // The arrow keys step the cursor without snapping here.
        annot::defaultkeys_unsnapped(main, static_cast<int>(wparam), st.step ? st.first : annot::refpnt());
        return 0;
    }
    case UM_RESETCURSOR:
        set_modecursor(CURSOR_CROSS2);
        return 0;
    case UM_REDRAWTEMP:
        if (st.step == 1) {
            // The redraw removed the line, so the flag is cleared first and the toggle then draws
            // it again and does not count it as erased.
            st.line_shown = false;
            toggle_line(st);
        }
        snapmarker_draw(nullptr);
        return 0;
    default:
        return 0;
    }
}
