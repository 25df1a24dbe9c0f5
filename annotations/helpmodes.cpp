// Add Help Point (20), Add Help Line (52) and Delete Help Point / Help Line
// (58).
#include <cmath>
#include <cstdio>
#include <memory>

#include "annotations/annotmodes.h"
#include "annotations/helplines.h"
#include "annotations/modecommon.h"
#include "planview/modes/appmsg.h"
#include "planview/draw/drawobjects.h"
#include "planview/modes/inputpnt.h"
#include "planview/modes/modes.h"
#include "planview/modes/outline_entry.h"
#include "planview/modes/picking.h"
#include "planview/bars/prompt.h"
#include "planview/modes/repeatflag.h"
#include "planview/draw/rubberband.h"
#include "planview/draw/screendraw.h"
#include "planview/bars/toolwindows.h"
#include "planview/modes/walks.h"
#include "geometry/plan_scale.h"
#include "model/message.h"
#include "model/planview_hooks.h"
#include "model/points.h"
#include "model/sectnames.h"
#include "model/settings.h"
#include "model/storehooks.h"
#include "model/units.h"
#include "platform/mousepos.h"
#include "platform/user.h"

namespace {

constexpr int REFPOINT_BUTTON = 10703;
constexpr double PI = 3.14159265358979323846;
constexpr double DEG = PI / 180.0;

// Slope angles are held in degrees, so this gives the rise per unit of run: 45 degrees gives 1.
// The bisecting code divides by it, which is why edges with an angle of 0 or less are turned away
// before it is used.
double tan_deg(double a) { return std::tan(a * DEG); }

// Angular distance of two bearings, 0..180.
double angle_apart(double a, double b) { return std::fabs(std::fmod(a - b + 540.0, 360.0) - 180.0); }

// Called after a point or line is stored. It switches the display of help lines on, so that a new
// one cannot be hidden by the setting. Deleting calls project_changed directly and leaves the
// setting alone.
void show_helplines_changed()
{
    program_settings().draw_helplines = 1;
    project_changed();
}

// ---- Add Help Point ----

struct ADDHELPPNT_STATE {
    // Where the temporary cross now stands on the screen. The cross is erased by drawing it a
    // second time at this position, so change the field only between the erasing and the new
    // drawing.
    PNT2D point;
};
// Lives from UM_STARTMODE to UM_ENDMODE. The mode procedure ignores every other message while it
// is null.
std::unique_ptr<ADDHELPPNT_STATE> g_pnt;

void draw_cross(HDC dc, const PNT2D& p) { draw_helppoint(dc, p); }

void pnt_readouts(const PNT2D& p)
{
    PNT2D r = annot::refpnt();
    coorddisp_points(p.x, p.y, r.x, r.y, 0);
    coorddisp_points(p.x, p.y, r.x, r.y, 1);
}

// Common end of a click and of a typed offset. s lives in g_pnt, which UM_ENDMODE frees, so
// nothing may use s after end_mode.
void store_helppnt(HWND main, ADDHELPPNT_STATE& s, const PNT2D& p)
{
    {
        RubberDC dc;
        // The cross and marker are erased at their old places first; once s.point is overwritten,
        // the old cross could no longer be found.
        draw_cross(dc.get(), s.point);
        snapmarker_draw(dc.get());
        snapmarker_off();
        s.point = p;
        // A second point of (-1, -1) is what marks the node as a help point; is_point tests its x
        // alone.
        insert_helpline(p.x, p.y, -1.0, -1.0);
        // One new point adds just one snap point, so the list is extended here and not rebuilt as
        // it is after a deletion.
        add_helpline_pnt(p);
        draw_helpnode(dc.get(), HLP_NODE{p, PNT2D{-1.0, -1.0, 0}}, program_settings().colors.helpline);
    }
    show_helplines_changed();
    if (get_repeatflag(MODE_ADDHELPPNT, -1) == 0) {
        end_mode();
        return;
    }
    set_prompt("PLACE HELP POINT    A (Adjust), R (Reference)");
    RubberDC dc;
    // Puts the cross back at the stored point for the next round, because the next mouse move
    // begins by drawing there once more to erase it.
    draw_cross(dc.get(), s.point);
    set_cursor_world(main, p.x, p.y);
}

void helppnt_start(HWND main)
{
    g_pnt = std::make_unique<ADDHELPPNT_STATE>();
    snapmarker_off();
    if (!annot::common_start(CURSOR_CROSS2, "PLACE HELP POINT    A (Adjust), R (Reference)"))
        return;
    PNT2D r = annot::refpnt();
    PNT2D p = annot::cursor_world(main);
    // The starting position gets ortho and snap about the reference point, matching the flags
    // helppnt_input passes for later mouse positions.
    ortho_point(p.x, p.y, r.x, r.y);
    snap_point(p.x, p.y, r.x, r.y);
    g_pnt->point = p;
    pnt_readouts(p);
    RubberDC dc;
    draw_cross(dc.get(), p);
}

// Shared by mouse moves and clicks, so a click stores the same picked, ortho-bound and snapped
// position that the cross showed there.
PNT2D helppnt_input(LPARAM lparam)
{
    POINT px = lparam_point(lparam);
    PNT2D r = annot::refpnt();
    PNT2D p;
    get_inputpoint(px.x, px.y, p.x, p.y, PICK_ANY, IS_ORTHO | IS_SNAP_XY, r.x, r.y);
    return p;
}

}  // namespace

// Start and end are handled before the state is looked up, since one creates it and the other must
// finish the mode even without it.
LRESULT cv_addhelppnt(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg == UM_STARTMODE) {
        helppnt_start(main);
        return 0;
    }
    if (msg == UM_ENDMODE) {
        snapmarker_off();
        g_pnt.reset();
        annot::finish_mode(CMD_ADDHELPPNT);
        return 0;
    }
    ADDHELPPNT_STATE* s = g_pnt.get();
    if (!s)
        return 0;
    switch (msg) {
    case WM_MOUSEMOVE: {
        PNT2D p = helppnt_input(lparam);
        {
            RubberDC dc;
            // Erase, change, draw: cross and marker are drawn again at their old places, then
            // moved, then drawn at the new ones. Changing this order would leave stray figures on
            // the screen.
            draw_cross(dc.get(), s->point);
            snapmarker_draw(dc.get());
            s->point = p;
            snapmarker_set(1, p.x, p.y);
            snapmarker_draw(dc.get());
            draw_cross(dc.get(), p);
        }
        annot::update_planwindow(p);
        pnt_readouts(p);
        break;
    }
    case WM_LBUTTONDOWN: store_helppnt(main, *s, helppnt_input(lparam)); break;
    case WM_RBUTTONDOWN: {
        {
            // UM_ENDMODE turns the marker off but does not erase the cross, so both are taken off
            // the screen here first.
            RubberDC dc;
            draw_cross(dc.get(), s->point);
            snapmarker_draw(dc.get());
        }
        snapmarker_off();
        end_mode();
        break;
    }
    case WM_KEYDOWN: {
        const int key = static_cast<int>(wparam);
        PNT2D r = annot::refpnt();
        if (key == 'A') {
            PNT2D p;
            // The offset is asked relative to the reference point, with the present cross position
            // handed over as well. Cancelling ends the whole mode, not just the question.
            if (!annot::ask_offset(main, s->point, r, p)) {
                end_mode();
                break;
            }
            store_helppnt(main, *s, p);
        } else if (key == 'R') {
            toolbar_setbutton(REFPOINT_BUTTON, 1);
            start_mode(MODE_REFPOINT, 0);
        } else {
            mode_defaultkeys(main, key, r.x, r.y);
        }
        break;
    }
    case UM_RESETCURSOR: set_modecursor(CURSOR_CROSS2); break;
    case UM_REDRAWTEMP: {
        // Drawn once only: this restores figures that have been wiped from the screen, but would
        // erase them if they were still there.
        RubberDC dc;
        draw_cross(dc.get(), s->point);
        snapmarker_draw(dc.get());
        break;
    }
    default: break;
    }
    return 0;
}

// ---- Delete Help Point / Help Line ----

namespace {
// 1 deletes help lines, 0 help points. It is passed on as lines_only, and also selects the prompt,
// the finishing command and the repeat flag.
int g_delhelp_sub = 0;
}

LRESULT cv_delhelp(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    switch (msg) {
    case UM_STARTMODE:
        // The kind to delete comes in the high word of wparam; any value other than zero means
        // lines.
        g_delhelp_sub = HIWORD(wparam) ? 1 : 0;
        annot::common_start(CURSOR_SELECT, g_delhelp_sub ? "SELECT HELP LINE" : "SELECT HELP POINT");
        break;
    case UM_ENDMODE: annot::finish_mode(g_delhelp_sub ? CMD_DELHELPLINE : CMD_DELHELPPNT); break;
    case WM_MOUSEMOVE: annot::update_planwindow(annot::pixel_world(lparam_point(lparam))); break;
    case WM_LBUTTONDOWN: {
        POINT p = lparam_point(lparam);
        int hit = 0;
        {
            RubberDC dc;
            hit = erase_helpline_at(dc.get(), p.x, p.y, g_delhelp_sub);
        }
        // A click that hits nothing keeps the mode running and does not mark the project as
        // changed.
        if (!hit)
            break;
        // Snap points are bare coordinates that don't record which line made them, so the
        // crossings of the deleted line can't be picked out. The whole list is made anew, and must
        // be emptied first because rebuild_helplinepnts only adds.
        free_helplinepnts();
        rebuild_helplinepnts();
        project_changed();
        if (!get_repeatflag(MODE_DELHELP, g_delhelp_sub))
            end_mode();
        break;
    }
    case WM_RBUTTONDOWN: end_mode(); break;
    case WM_KEYDOWN: mode_defaultkeys(main, static_cast<int>(wparam), ref_point().x, ref_point().y); break;
    case UM_RESETCURSOR: set_modecursor(CURSOR_SELECT); break;
    default: break;
    }
    return 0;
}

// ---- Add Help Line ----

namespace {

// State of Add Help Line, alive from UM_STARTMODE to UM_ENDMODE. Its step is 0 for the first
// point, 1 for the angle, 2 and 3 for picking a parallel or perpendicular edge, 4 and 5 for
// placing the line, 6 and 7 for the two low area edges. Its kind is 0 parallel, 1 perpendicular, 2
// angled; kind 1 is placed in step 5, the others in step 4.
std::unique_ptr<ADDHELPLINE_STATE> g_line;
// Rise per 12 of run, so 12 is 45 degrees. It is kept outside the mode state so that the last
// accepted slope is offered again the next time the mode runs.
double g_slope = 12.0;

void line_prompt(const ADDHELPLINE_STATE& s)
{
    const bool multiple = program_settings().addhelpline_ismultiplemode == 1;
    const char* m1 = multiple ? "MULTIPLE " : "";
    const char* m2 = multiple ? "S" : "";
    char buf[160];
    switch (s.step) {
    case 0:
        set_prompt("ENTER FIRST POINT OF HELP LINE   A (Adjust)   R (Ref Pnt)   P (Par)   D (Per)   G (Ang)   B (Bi)");
        break;
    case 1: set_prompt("ENTER ANGLE OF HELP LINE    A (Angle)    (D) Adjust"); break;
    case 2: set_prompt("SELECT PARALLEL EDGE (F2 to walk through list)"); break;
    case 3: set_prompt("SELECT PERPENDICULAR EDGE (F2 to walk through list)"); break;
    case 4:
        std::snprintf(buf, sizeof buf,
                      s.kind == 2 ? "ENTER %sANGLED HELP LINE%s    A (Adjust)    O (On Slope)    R (Reference)"
                                  : "ENTER %sPARALLEL HELP LINE%s    A (Adjust)    O (On Slope)    R (Reference)",
                      m1, m2);
        set_prompt(buf);
        break;
    case 5:
        std::snprintf(buf, sizeof buf,
                      "ENTER %sPERPENDICULAR HELP LINE%s    A (Adjust)    O (On Slope)    R (Reference)", m1, m2);
        set_prompt(buf);
        break;
    case 6: set_prompt("SELECT FIRST LOW AREA EDGE (F2 to walk through list)"); break;
    case 7: set_prompt("SELECT SECOND LOW AREA EDGE (F2 to walk through list)"); break;
    default: break;
    }
}

void draw_ray(HDC dc, const PNT2D& p, double bearing)
{
    // Despite the name, the figure runs both ways through p to the limits of the drawing area,
    // just as the stored line will.
    HLP_NODE n = helpline_through(p, bearing);
    world_moveto(dc, n.p1.x, n.p1.y);
    world_lineto(dc, n.p2.x, n.p2.y);
}

// The inverted figure of the step: the ray of steps 4 and 5, the line of
// step 1; drawing twice erases it.
void draw_temp(ADDHELPLINE_STATE& s)
{
    RubberDC dc;
    // ray_shown keeps steps 4 and 5 from drawing a ray that was never put up or has already been
    // hidden. Step 1 needs no such flag, because its line starts with zero length.
    if ((s.step == 4 || s.step == 5) && s.ray_shown)
        draw_ray(dc.get(), s.first, s.bearing);
    else if (s.step == 1) {
        world_moveto(dc.get(), s.first.x, s.first.y);
        world_lineto(dc.get(), s.second.x, s.second.y);
    }
}

void show_ray(ADDHELPLINE_STATE& s)
{
    // Must be set before draw_temp, which draws no ray without it.
    s.ray_shown = true;
    draw_temp(s);
}

void hide_temp(ADDHELPLINE_STATE& s)
{
    // Erases by redrawing from step, first, second and bearing, so callers must hide the figure
    // before they change any of these, and ray_shown may be cleared only afterwards.
    draw_temp(s);
    s.ray_shown = false;
    RubberDC dc;
    snapmarker_draw(dc.get());
    snapmarker_off();
}

// Makes the line permanent: it is stored, drawn and given its snap points in one call. Callers
// with a temporary figure on the screen hide it first.
void store_ray(const PNT2D& p, double bearing)
{
    {
        RubberDC dc;
        add_helpline_ray(dc.get(), p, bearing);
    }
    show_helplines_changed();
}

void to_step0(HWND main, ADDHELPLINE_STATE& s)
{
    // Choosing low area edges may have switched the current section, so the one that was current
    // when the mode started is restored. A negative number means there was none.
    if (s.start_section >= 0)
        start_sec(0, s.start_section);
    s.step = 0;
    set_modecursor(CURSOR_CROSS2);
    line_prompt(s);
    refresh_mousemove(main);
}

void repeat_or_end(HWND main, ADDHELPLINE_STATE& s)
{
    // end_mode leads to UM_ENDMODE, which frees s; callers must return without touching it again.
    if (get_repeatflag(MODE_ADDHELPLINE, 0))
        to_step0(main, s);
    else
        end_mode();
}

void addhelpline_next(HWND main, ADDHELPLINE_STATE& s)
{
    // In multiple mode the same bearing is kept for another line and the repeat flag is not asked.
    // The ray reappears at s.first, on the line just stored, and follows the next mouse move.
    if (program_settings().addhelpline_ismultiplemode == 1) {
        s.step = s.kind == 1 ? 5 : 4;
        set_modecursor(CURSOR_CROSS2);
        line_prompt(s);
        show_ray(s);
        refresh_mousemove(main);
        return;
    }
    repeat_or_end(main, s);
}

// Turns a pixel into a world point with the snapping of the step: polar about the first point in
// step 1, along the line's bearing in steps 4 and 5, otherwise x and y from the reference point.
// across is written in steps 4 and 5 only, so the caller must give it a starting value.
PNT2D step_input(ADDHELPLINE_STATE& s, LPARAM lparam, double* across = nullptr)
{
    POINT px = lparam_point(lparam);
    PNT2D r = annot::refpnt();
    PNT2D p;
    if (s.step == 1) {
        get_inputpoint(px.x, px.y, p.x, p.y, PICK_ANY, IS_SNAP_POLAR, s.first.x, s.first.y);
    } else if (s.step == 4 || s.step == 5) {
        double along = 0, acr = 0;
        get_inputpoint_along(px.x, px.y, p.x, p.y, PICK_ANY, IS_SNAP_XY, r.x, r.y, s.bearing, along, acr);
        if (across)
            *across = acr;
    } else {
        get_inputpoint(px.x, px.y, p.x, p.y, PICK_ANY, IS_SNAP_XY, r.x, r.y);
    }
    return p;
}

// The first point is fixed (step 0 done).
void first_point_fixed(HWND main, ADDHELPLINE_STATE& s, const PNT2D& p)
{
    // Both ends start at the same place, so the first erase in step 1 draws a line of no length.
    s.first = s.second = p;
    set_cursor_world(main, p.x, p.y);
    s.step = 1;
    PNT2D r = annot::refpnt();
    coorddisp_points(p.x, p.y, r.x, r.y, 0);
    coorddisp_setvalues(2, 0, 0);
    line_prompt(s);
}

// An edge was picked or walked for a parallel or perpendicular line.
void edge_taken(HWND main, ADDHELPLINE_STATE& s, const PNT2D& a, const PNT2D& b)
{
    // The new line takes the bearing of the edge from a to b, turned by 90 degrees for a
    // perpendicular: an edge at 30 gives 120. Step 3 is what tells the two cases apart, so kind
    // must be set before step is changed.
    s.bearing = pnt_bearing(a, b);
    if (s.step == 3)
        s.bearing = normalize_angle(s.bearing + 90.0);
    s.first = a;
    // With the reference point on the edge, the distance shown on mouse moves and the one typed
    // with A or O are both measured from there.
    move_refpoint_marked(a.x, a.y);
    s.kind = s.step == 3 ? 1 : 0;
    s.step = s.step == 3 ? 5 : 4;
    show_ray(s);
    set_cursor_world(main, a.x, a.y);
    set_modecursor(CURSOR_CROSS2);
    line_prompt(s);
}

// RoofListDlg chooses the section of a low-area edge; false ends the mode.
bool choose_edge_section(HWND main, std::int16_t& section)
{
    // The plan window and world map are disabled while the dialog runs and enabled again before
    // its result is tested, so cancelling cannot leave them locked.
    set_rooflist_mask(0xFF);
    enable_planwindow(0);
    worldmap_enable(0);
    int chosen = run_rooflist_dlg(main, RL_REFERENCE);
    enable_planwindow(1);
    worldmap_enable(1);
    if (!chosen)
        return false;
    char name[SECT_NAME_LEN + 1] = {};
    get_rooflist_name(name);
    SECT_REC rec;
    // A result other than 0 means the name was not found. Section number 0 is refused too, and
    // section is then left unchanged.
    if (s_find_name(name, rec) != 0 || rec.number == 0)
        return false;
    // The chosen section has to be current before the edge is picked or walked. UM_ENDMODE or
    // to_step0 switches back.
    start_sec(0, rec.number);
    section = rec.number;
    set_modecursor(CURSOR_SELECT);
    return true;
}

// An edge of the low area picked, from its first point to its second.
void low_edge_taken(HWND main, ADDHELPLINE_STATE& s, const POINT_REC& first, const POINT_REC& second)
{
    if (s.step == 6) {
        // The whole records are kept, not just x and y, since addhelpline_bisect also needs the
        // height and slope angle of each edge.
        s.edge_a = {first, second};
        s.step = 7;
        if (!choose_edge_section(main, s.section_b)) {
            end_mode();
            return;
        }
        line_prompt(s);
        return;
    }
    s.edge_b = {first, second};
    // The result is not looked at: after a failed bisection the mode repeats or ends just as it
    // does after a stored line.
    addhelpline_bisect(s);
    if (get_repeatflag(MODE_ADDHELPLINE, 0))
        to_step0(main, s);
    else
        end_mode();
}

void line_lbutton(HWND main, ADDHELPLINE_STATE& s, LPARAM lparam)
{
    POINT px = lparam_point(lparam);
    switch (s.step) {
    case 0: first_point_fixed(main, s, step_input(s, lparam)); break;
    case 1: {
        PNT2D p = step_input(s, lparam);
        // Hidden before the line is stored, while step and end points still describe the figure on
        // the screen.
        hide_temp(s);
        s.bearing = pnt_bearing(s.first, p);
        store_ray(s.first, s.bearing);
        repeat_or_end(main, s);
        break;
    }
    case 2:
    case 3: {
        POINT_REC a, b;
        // A click that picks no edge leaves the step as it is, so the user can try again.
        if (pick_point(px.x, px.y, PICK_ANY, a, b, 1))
            edge_taken(main, s, PNT2D{a.x, a.y, 0}, PNT2D{b.x, b.y, 0});
        break;
    }
    case 4:
    case 5: {
        PNT2D p = step_input(s, lparam);
        hide_temp(s);
        // Kept so that in multiple mode the next ray starts from the line just placed.
        s.first = p;
        store_ray(p, s.bearing);
        addhelpline_next(main, s);
        break;
    }
    case 6:
    case 7: {
        POINT_REC a, b;
        if (pick_point(px.x, px.y, PICK_LOWAREA, a, b, 1))
            low_edge_taken(main, s, a, b);
        break;
    }
    default: break;
    }
}

// Keys A and O while a parallel, perpendicular or angled line is placed.
void place_by_distance(HWND main, ADDHELPLINE_STATE& s, bool on_slope)
{
    // Finds f, the foot of s.first on the line through the reference point at the bearing; the
    // distance from f is what the user edits. With the reference at (0, 0), dir (1, 0) and s.first
    // at (30, 40), t is 30, f is (30, 0) and the distance is 40 units, turned into feet for the
    // prompt.
    PNT2D r = annot::refpnt();
    PNT2D dir;
    pnt_at_bearing(dir, PNT2D{0, 0, 0}, 1.0, s.bearing);
    const double t = (s.first.x - r.x) * dir.x + (s.first.y - r.y) * dir.y;
    PNT2D f{r.x + t * dir.x, r.y + t * dir.y, 0};
    double d = annot::feet(pnt_distance(f, s.first));
    int ok = 0;
    if (on_slope) {
        // The plan distance is offered as a length on the slope and the answer is turned back into
        // plan: 20 feet at slope 6 is 20 * cos(atan(0.5)), about 17.89 feet. The slope is
        // remembered only if the entry is accepted.
        double along_slope = d / std::cos(std::atan(g_slope / 12.0));
        double slope = g_slope;
        ok = cmdline_getvalues(main, "ON SLOPE DISTANCE:", "SLOPE:", along_slope, slope, UT_FEET, UT_SLOPE);
        if (ok) {
            d = std::cos(std::atan(slope / 12.0)) * along_slope;
            g_slope = slope;
        }
    } else {
        ok = cmdline_getvalue(main, "DISTANCE:", d, UT_FEET);
    }
    // Before the test of ok, so the ray also leaves the screen when the entry is cancelled.
    hide_temp(s);
    if (!ok) {
        end_mode();
        return;
    }
    // The typed distance is laid off on the side where the ray stood. If the ray ran through the
    // reference point there is no such side, and the bearing plus 90 degrees is taken.
    double side = pnt_bearing(f, s.first);
    if (pnt_distance(f, s.first) < 1e-9)
        side = normalize_angle(s.bearing + 90.0);
    PNT2D p;
    pnt_at_bearing(p, f, d * world_units_per_foot(), side);
    s.first = p;
    store_ray(p, s.bearing);
    addhelpline_next(main, s);
}

// Each step handles its own keys and returns; whatever it does not use reaches mode_defaultkeys at
// the end.
void line_key(HWND main, ADDHELPLINE_STATE& s, int key)
{
    PNT2D r = annot::refpnt();
    if (key == VK_F2 && (s.step == 2 || s.step == 3 || s.step == 6 || s.step == 7)) {
        // Low area edges are always walked in list 1, while for a parallel or perpendicular line
        // the user chooses the list first. The edge comes back later with UM_WALKDONE.
        if (s.step == 6 || s.step == 7) {
            walklist_start(1, 1, 0);
            return;
        }
        int list = 0;
        if (!selectdlg_getlist(main, 15, list))
            return;
        s.walk_list = list;
        walklist_start(list, 1, 0);
        return;
    }
    if (key == 'R' && (s.step == 0 || s.step == 4 || s.step == 5)) {
        toolbar_setbutton(REFPOINT_BUTTON, 1);
        start_mode(MODE_REFPOINT, 0);
        return;
    }
    if (s.step == 0) {
        switch (key) {
        case 'A': {
            PNT2D p;
            // During step 0 s.second holds the last mouse position, which is why it is passed
            // here.
            if (!annot::ask_offset(main, s.second, r, p)) {
                end_mode();
                return;
            }
            first_point_fixed(main, s, p);
            return;
        }
        case 'P':
        case 'D':
            s.step = key == 'P' ? 2 : 3;
            set_modecursor(CURSOR_SELECT);
            line_prompt(s);
            return;
        case 'G': {
            double angle = 0.0;
            if (!cmdline_getvalue(main, "ANGLE:", angle, UT_ANGLE)) {
                end_mode();
                return;
            }
            s.bearing = normalize_angle(angle);
            // An angled line starts through the reference point and is then placed like a parallel
            // one, in step 4; kind 2 changes only the wording of the prompt.
            s.first = r;
            s.kind = 2;
            s.step = 4;
            show_ray(s);
            set_cursor_world(main, r.x, r.y);
            line_prompt(s);
            return;
        }
        case 'B':
            s.step = 6;
            if (!choose_edge_section(main, s.section_a)) {
                end_mode();
                return;
            }
            line_prompt(s);
            return;
        default: break;
        }
    } else if (s.step == 1 && (key == 'A' || key == 'D')) {
        double bearing = 0.0;
        if (key == 'A') {
            bearing = pnt_bearing(s.first, s.second);
            int ok = cmdline_getvalue(main, "ANGLE:", bearing, UT_ANGLE);
            // After the entry but before the test of ok, so the temporary line is removed whether
            // the user accepts or cancels.
            hide_temp(s);
            if (!ok) {
                end_mode();
                return;
            }
            bearing = normalize_angle(bearing);
        } else {
            PNT2D p;
            // Here the offset is taken from the first point of the line, not from the reference
            // point, and only its direction is used.
            const bool ok = annot::ask_offset(main, s.second, s.first, p);
            hide_temp(s);
            if (!ok) {
                end_mode();
                return;
            }
            bearing = pnt_bearing(s.first, p);
        }
        s.bearing = bearing;
        store_ray(s.first, bearing);
        repeat_or_end(main, s);
        return;
    } else if ((s.step == 4 || s.step == 5) && (key == 'A' || key == 'O')) {
        place_by_distance(main, s, key == 'O');
        return;
    }
    mode_defaultkeys(main, key, r.x, r.y);
}

void line_mousemove(ADDHELPLINE_STATE& s, LPARAM lparam)
{
    PNT2D r = annot::refpnt();
    // The steps that pick an edge have no temporary figure or snap marker to move.
    if (s.step == 2 || s.step == 3 || s.step == 6 || s.step == 7) {
        annot::update_planwindow(annot::pixel_world(lparam_point(lparam)));
        return;
    }
    double across = 0.0;
    PNT2D p = step_input(s, lparam, &across);
    {
        RubberDC dc;
        snapmarker_draw(dc.get());
        snapmarker_set(1, p.x, p.y);
        snapmarker_draw(dc.get());
    }
    if (s.step == 0) {
        s.second = p;
        coorddisp_points(p.x, p.y, r.x, r.y, 0);
        coorddisp_points(p.x, p.y, r.x, r.y, 1);
    } else if (s.step == 1) {
        // Erases the old figure; the end point may change only between the two calls. Steps 4 and
        // 5 below do the same with s.first.
        draw_temp(s);
        s.second = p;
        draw_temp(s);
        double b = pnt_bearing(s.first, p);
        // A bearing of a full turn is shown as 0.
        if (b >= 360.0)
            b -= 360.0;
        coorddisp_setvalues(2, b, 0);
    } else if (s.step == 4 || s.step == 5) {
        draw_temp(s);
        s.first = p;
        draw_temp(s);
        // across has a sign for the side of the reference point; the readout shows just the
        // distance.
        coorddisp_setvalues(1, scl_num(std::fabs(across)), 0);
    }
    annot::update_planwindow(p);
}

void line_start(HWND main)
{
    g_line = std::make_unique<ADDHELPLINE_STATE>();
    snapmarker_off();
    // Set before common_start can fail, so that UM_ENDMODE does not switch to a section that was
    // never recorded.
    g_line->start_section = -1;
    if (!annot::common_start(CURSOR_CROSS2, ""))
        return;
    if (SECT_NODE* cur = current_section())
        g_line->start_section = cur->rec.number;
    g_line->step = 0;
    line_prompt(*g_line);
    refresh_mousemove(main);
}

}  // namespace

// Null while the mode is not running; the pointer is good only until UM_ENDMODE.
ADDHELPLINE_STATE* addhelpline_state() { return g_line.get(); }
double& addhelpline_slope() { return g_slope; }

LRESULT cv_addhelpline(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg == UM_STARTMODE) {
        line_start(main);
        return 0;
    }
    if (msg == UM_ENDMODE) {
        // Must come before the reset, which frees the recorded section number.
        if (g_line && g_line->start_section >= 0)
            start_sec(0, g_line->start_section);
        snapmarker_off();
        g_line.reset();
        annot::finish_mode(CMD_ADDHELPLINE);
        return 0;
    }
    ADDHELPLINE_STATE* s = g_line.get();
    if (!s)
        return 0;
    switch (msg) {
    case WM_MOUSEMOVE: line_mousemove(*s, lparam); break;
    case WM_LBUTTONDOWN: line_lbutton(main, *s, lparam); break;
    case WM_RBUTTONDOWN:
        hide_temp(*s);
        // While lines are being placed in multiple mode with repeat on, the right button ends only
        // this series and returns to the first point; in other cases it ends the mode.
        if ((s->step == 4 || s->step == 5) && program_settings().addhelpline_ismultiplemode == 1 &&
            get_repeatflag(MODE_ADDHELPLINE, 0) == 1)
            to_step0(main, *s);
        else
            end_mode();
        break;
    case WM_KEYDOWN: line_key(main, *s, static_cast<int>(wparam)); break;
    case UM_RESETCURSOR:
        if (s->step == 0 || s->step == 1 || s->step == 4 || s->step == 5)
            set_modecursor(CURSOR_CROSS2);
        break;
    case UM_REDRAWTEMP: {
        draw_temp(*s);
        RubberDC dc;
        snapmarker_draw(dc.get());
        break;
    }
    case UM_WALKDONE:
        // A low word of 0 brings no edge, and the step stays as it was. Otherwise the walked point
        // and its partner are treated like a picked edge.
        if (LOWORD(wparam) != 0) {
            POINT_REC p, q;
            walklist_get_point(p);
            walklist_get_partnerpoint(q);
            if (s->step == 2 || s->step == 3)
                edge_taken(main, *s, PNT2D{p.x, p.y, 0}, PNT2D{q.x, q.y, 0});
            else if (s->step == 6 || s->step == 7)
                low_edge_taken(main, *s, p, q);
        }
        break;
    default: break;
    }
    return 0;
}

// ---- Bisecting line ----

int lowarea_winding()
{
    // Works on the low area of the current section, so start_sec must come first. The signed turns
    // at the corners are added up: the square (0,0), (10,0), (10,10), (0,10) turns four times by
    // +90 degrees and gives 1, the reverse order gives 0. Fewer than three points also give 0.
    double pts[MAX_POLY_PNTS + 1][4];
    int n = get_lowarea_array(pts);
    if (n < 3)
        return 0;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const double* a = pts[(i + n - 1) % n];
        const double* b = pts[i];
        const double* c = pts[(i + 1) % n];
        double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        double v[3] = {c[0] - b[0], c[1] - b[1], c[2] - b[2]};
        double lu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
        double lv = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        // A repeated point makes an edge of no length, which has no direction and would divide by
        // zero.
        if (lu == 0.0 || lv == 0.0)
            continue;
        double cosv = (u[0] * v[0] + u[1] * v[1] + u[2] * v[2]) / (lu * lv);
        // Nearly straight corners, under about 0.8 degrees, and near reversals are skipped, as the
        // sign of their turn means little.
        if (std::fabs(cosv) >= 0.9999)
            continue;
        double cz = u[0] * v[1] - u[1] * v[0];
        if (cz == 0.0)
            return 0;
        // acos gives only the size of the turn; its sign comes from the plan cross product.
        sum += cz > 0 ? std::acos(cosv) : -std::acos(cosv);
    }
    return sum > 0 ? 1 : 0;
}

namespace {

struct LowEdge {
    PNT2D p1, p2;
    // z is in feet, as the shifts multiply it by world units per foot; angle is the slope in
    // degrees.
    double z = 0, angle = 0;
};

LowEdge low_edge(const std::array<POINT_REC, 2>& e, std::int16_t section)
{
    LowEdge edge{PNT2D{e[0].x, e[0].y, 0}, PNT2D{e[1].x, e[1].y, 0}, e[0].z, e[0].angle};
    // Gives both edges the same sense of travel, so that in addhelpline_bisect the bearing plus 90
    // leads down the roof plane and plus 270 leads up it. A negative section keeps the order of
    // the pick. start_sec leaves the section current; the mode restores the old one later.
    if (section >= 0) {
        start_sec(0, section);
        if (lowarea_winding() == 1)
            std::swap(edge.p1, edge.p2);
    }
    return edge;
}

void shift_edge(LowEdge& e, double distance, double bearing)
{
    // Both ends move by the same amount, so the edge keeps its length and bearing.
    pnt_at_bearing(e.p1, e.p1, distance, bearing);
    pnt_at_bearing(e.p2, e.p2, distance, bearing);
}

// The point of line b reached from m along bearing r; false with the
// message when the line lies behind m.
bool foot_on(const PNT2D& m, double r, const LowEdge& b, PNT2D& p, const char* message)
{
    PNT2D m2;
    // The 100 units only set a direction, because line_crossing treats both lines as infinite.
    // That is also why the bearing to p is checked: a crossing behind m lies 180 degrees off.
    pnt_at_bearing(m2, m, 100.0, r);
    if (!line_crossing(p, m, m2, b.p1, b.p2) || angle_apart(pnt_bearing(m, p), r) > 0.01) {
        show_message(message);
        return false;
    }
    return true;
}

PNT2D midpoint(const LowEdge& e) { return PNT2D{(e.p1.x + e.p2.x) / 2, (e.p1.y + e.p2.y) / 2, 0}; }

}  // namespace

int addhelpline_bisect(ADDHELPLINE_STATE& s)
{
    // Checked first because the shifts below divide by the tangent of these angles.
    if (s.edge_a[0].angle <= 0 || s.edge_b[0].angle <= 0) {
        show_message("ERROR(addhelpline_bisect): Toggled off or flat low area edges do not intersect.");
        return 0;
    }
    LowEdge a = low_edge(s.edge_a, s.section_a);
    LowEdge b = low_edge(s.edge_b, s.section_b);
    const double u = world_units_per_foot();
    // Brings both edges to one height by sliding the higher one down its own plane. With heights
    // 10 and 8 and a slope of 45 degrees the edge moves 2 feet outwards. All cases below rely on
    // equal heights.
    if (a.z > b.z) {
        shift_edge(a, (a.z - b.z) * u / tan_deg(a.angle), pnt_bearing(a.p1, a.p2) + 90.0);
        a.z = b.z;
    } else if (b.z > a.z) {
        shift_edge(b, (b.z - a.z) * u / tan_deg(b.angle), pnt_bearing(b.p1, b.p2) + 90.0);
        b.z = a.z;
    }
    const double ba = pnt_bearing(a.p1, a.p2), bb = pnt_bearing(b.p1, b.p2);
    PNT2D x;
    double bearing = ba;
    // Edges that are not parallel: x is where they cross at their common height, y where the
    // contour lines z + 10 feet further up cross. Both points lie on both planes, so x to y is the
    // line sought. At height 8 the rise is 18 feet: a 45 degree plane moves in 18 feet, one of
    // slope 6 in 12 moves 36.
    if (angle_apart(ba, bb) > 0.01 && angle_apart(ba, bb + 180.0) > 0.01) {
        if (!line_crossing(x, a.p1, a.p2, b.p1, b.p2))
            return 0;
        LowEdge a2 = a, b2 = b;
        shift_edge(a2, (a.z + 10.0) * u / tan_deg(a.angle), ba + 270.0);
        shift_edge(b2, (b.z + 10.0) * u / tan_deg(b.angle), bb + 270.0);
        PNT2D y;
        if (!line_crossing(y, a2.p1, a2.p2, b2.p1, b2.p2))
            return 0;
        bearing = pnt_bearing(x, y);
    } else if (angle_apart(ba, bb + 180.0) <= 0.01) {
        PNT2D m = midpoint(a), p;
        double r = normalize_angle(ba + 270.0);
        if (!foot_on(m, r, b, p,
                     "ERROR(addhelpline_bisect): These opposite facing parallel low area edges do not intersect."))
            return 0;
        // The planes rise towards each other and meet where their heights agree. With 30 units
        // between them and tangents 1 and 0.5, x lies 30 / (2 + 1) = 10 from a: a has risen 10 *
        // 1, b 20 * 0.5. The line keeps the bearing of a.
        pnt_at_bearing(x, m, pnt_distance(m, p) / (tan_deg(a.angle) / tan_deg(b.angle) + 1.0), r);
    } else {
        // With equal slopes the planes are parallel and q below would be 1, giving a division by
        // zero.
        if (std::fabs(a.angle - b.angle) < 1e-12) {
            show_message(
                "ERROR(addhelpline_bisect): These same facing parallel low area edges do not intersect (3).");
            return 0;
        }
        // Planes rising the same way meet only if the steeper one starts further up, so the search
        // goes from the flatter edge towards the steeper one.
        const bool a_lower = a.angle < b.angle;
        const LowEdge& from = a_lower ? a : b;
        const LowEdge& to = a_lower ? b : a;
        PNT2D m = midpoint(from), p;
        double r = normalize_angle((a_lower ? ba : bb) + 270.0);
        if (!foot_on(m, r, to, p,
                     a_lower ? "ERROR(addhelpline_bisect): These same facing parallel low area edges do not "
                               "intersect (1)."
                             : "ERROR(addhelpline_bisect): These same facing parallel low area edges do not "
                               "intersect (2)."))
            return 0;
        const double d = pnt_distance(m, p);
        const double q = a_lower ? tan_deg(b.angle) / tan_deg(a.angle) : tan_deg(a.angle) / tan_deg(b.angle);
        // q is the steeper tangent over the flatter, so above 1. With d = 10 and tangents 0.5 and
        // 1, q is 2 and x lies 10 + 10 / 1 = 20 from the flatter edge: it has risen 20 * 0.5 = 10,
        // the steeper one 10 * 1.
        pnt_at_bearing(x, m, d + d / (q - 1.0), r);
    }
    store_ray(x, normalize_angle(bearing));
    return 1;
}

void install_annotation_modes()
{
    register_modeproc(MODE_ADDHELPPNT, cv_addhelppnt);
    register_modeproc(MODE_ADDHELPLINE, cv_addhelpline);
    register_modeproc(MODE_DELHELP, cv_delhelp);
    install_dimension_modes();
}
