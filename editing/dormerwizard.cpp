// Mode 33: the dormer, dutch gable and eave extension wizards on the plan.
#include "editing/dormerwizard.h"

#include <cmath>
#include <numbers>

#include "planview/modes/appmsg.h"
#include "planview/draw/drawobjects.h"
#include "planview/modes/helptopic.h"
#include "planview/modes/inputpnt.h"
#include "planview/modes/modes.h"
#include "planview/modes/picking.h"
#include "planview/modes/pickdist.h"
#include "planview/bars/prompt.h"
#include "planview/draw/redraw.h"
#include "planview/modes/repeatflag.h"
#include "planview/draw/rubberband.h"
#include "planview/draw/screendraw.h"
#include "planview/modes/sectchoose.h"
#include "planview/bars/selbar.h"
#include "planview/bars/toolwindows.h"
#include "planview/hooks/viewhooks.h"
#include "planview/draw/viewmap.h"
#include "editing/dormerbuild.h"
#include "editing/dormerdlg.h"
#include "editing/dutchgable.h"
#include "editing/modetable.h"
#include "estimating/sectlist.h"
#include "geometry/plan_scale.h"
#include "materials/picklists.h"
#include "model/message.h"
#include "model/planview_hooks.h"
#include "model/points.h"
#include "model/shellhooks.h"
#include "model/secinfo.h"
#include "model/sections.h"
#include "model/sectlimit.h"
#include "model/settings.h"
#include "model/undo.h"
#include "model/units.h"
#include "model/winutil.h"
#include "platform/dialog.h"
#include "platform/mousepos.h"
#include "platform/user.h"

namespace {

constexpr double RAD = std::numbers::pi / 180.0;
constexpr int PICK_ALL = 0xFFFF;
constexpr int REFPOINT_BUTTON = 10703;
constexpr const char* SELECT_EDGE_PROMPT = "SELECT LOW AREA EDGE (F2 to walk through list)";
constexpr const char* SELECT_PLANE_PROMPT = "SELECT PLANE";
constexpr const char* PLACE_DORMER_PROMPT =
    "PLACE DORMER    A (Adjust)    O (On Slope)    R (Reference)    T (Toggle Locator Point)";
constexpr const char* PLACE_EXTENSION_PROMPT =
    "PLACE EAVE EXTENSION    A (Adjust)    R (Reference)    T (Toggle Locator Point)";

// The wizard of the running mode, kept for its end after the state is gone.
int g_kind = DK_DORMER;

PNT2D plan_of(const POINT_REC& p) { return PNT2D{p.x, p.y, 0}; }
PNT2D refpnt() { return PNT2D{ref_point().x, ref_point().y, 0}; }
// Callers pass sums such as bearing + 270 or bearing + 180 without reducing them, so the angle is
// brought back into one turn here: a bearing of 200 plus 270 is 470, the same direction as 110.
PNT2D along(const PNT2D& p, double d, double bearing)
{
    PNT2D out = p;
    pnt_at_bearing(out, p, d, normalize_angle(bearing));
    return out;
}

const char* place_prompt(const DORMER_STATE& st)
{
    return st.kind == DK_EAVEEXTENSION ? PLACE_EXTENSION_PROMPT : PLACE_DORMER_PROMPT;
}

// An eave extension's place lies on the eave's line.
PNT2D onto_edge(const DORMER_STATE& st, const PNT2D& p)
{
    // The point is dropped square onto the line through the eave's start: its signed distance
    // along the bearing is measured, then stepped off again from the start. Nothing limits the
    // result to the stretch between the two corners. The other kinds keep the point as it is.
    if (st.kind != DK_EAVEEXTENSION)
        return p;
    PNT2D start = plan_of(st.edge_start);
    return along(start, dist_along_bearing(start, p, st.bearing), st.bearing);
}

// The read-outs: the offset from the reference point above; below, the
// distances along and across the eave in feet.
void show_readouts(const DORMER_STATE& st)
{
    PNT2D ref = refpnt(), place{st.place_x, st.place_y, 0};
    coorddisp_points(place.x, place.y, ref.x, ref.y, 0);
    double u = world_units_per_foot();
    double a = dist_along_bearing(ref, place, st.bearing) / u;
    // An extension only slides along the eave, so its second read-out stays 0. For a dormer,
    // bearing + 270 is the direction away from the eave into the roof, the same one
    // draw_dormerfigure uses.
    double c = st.kind == DK_EAVEEXTENSION ? 0.0 : dist_along_bearing(ref, place, st.bearing + 270.0) / u;
    coorddisp_setvalues(4, a, c);
}

// Erases (or draws) the figure, and with marker the snap marker.
void toggle_figures(const DORMER_STATE& st, bool marker)
{
    // The drawing inverts, so a second call erases only if the place, locator and marker are still
    // those of the first. Callers therefore toggle before changing any of them and once more
    // afterwards.
    HDC dc = init_mem_hdc(HDC_PLANVIEW, DORMERWIZARD_MODE);
    if (!dc)
        return;
    draw_dormerfigure(dc, st);
    if (marker)
        snapmarker_draw(dc);
    release_mem_hdc(dc, HDC_PLANVIEW, DORMERWIZARD_MODE);
}

// The input point of a pixel, snapped along the eave from the reference
// point (onto the eave for an extension).
PNT2D input_at(const DORMER_STATE& st, int px, int py)
{
    double x = 0, y = 0, a = 0, c = 0;
    get_inputpoint_along(px, py, x, y, PICK_ALL, IS_ORTHO | IS_SNAP_XY, ref_point().x, ref_point().y, st.bearing, a,
                         c);
    return onto_edge(st, PNT2D{x, y, 0});
}

void abandon_start(int kind)
{
    // The way out when no wizard got going: on_start and edit_overhangs come here before there is
    // a state block and before the menu bar and toolbar options are changed, so on_end's work is
    // not needed.
    set_current_mode(0);
    clear_helptopic();
    toolbar_setbutton(dormerwizard_command(kind), 0);
}

// ---- The overhangs of a dormer section ----

constexpr int OH_SIDE = 100, OH_FRONT = 101, OH_OK = 102, OH_CANCEL = 103, OH_SIDE_UNIT = 154,
              OH_FRONT_UNIT = 156;

// A dormer section that already exists needs no state block or mouse steps; everything happens in
// one modal dialog, and the mode is given up afterwards whether or not the record could be read or
// the values were accepted.
void edit_overhangs(HWND main, const SECT_REC& rec)
{
    INF_REC info;
    if (i_get_rec(rec.info_index, info) != -1) {
        // The dialog writes straight into this array through its creation parameter. That works
        // with a local because DialogBoxParamA does not return before the dialog has closed.
        double values[2] = {info.dormer_side_overhang, info.dormer_front_overhang};
        enable_planwindow(0);
        worldmap_enable(0);
        INT_PTR r = DialogBoxParamA(nullptr, "DormerOverhangDlg", main, DormerOverhangDlgProc,
                                    reinterpret_cast<LPARAM>(values));
        enable_planwindow(1);
        worldmap_enable(1);
        if (r == 1) {
            info.dormer_side_overhang = values[0];
            info.dormer_front_overhang = values[1];
            i_put_rec(rec.info_index, info);
            project_changed();
            mode_end_checkpoint(dormerwizard_command(DK_DORMER));
        }
    }
    abandon_start(DK_DORMER);
}

// ---- Building ----

// After a part was built: the dialog again with the repeat flag, else the
// end of the mode.
void next_part(HWND main, DORMER_STATE& st)
{
    // The repeat flag is looked up per wizard kind. A repeated part reuses the same state block;
    // otherwise on_end frees that block, so nothing may touch st after end_mode.
    if (get_repeatflag(DORMERWIZARD_MODE, st.kind))
        dormer_opendialog(main, st, DORMERDLG_FRESH);
    else
        end_mode();
}

void enter_placing_again(DORMER_STATE& st);

// Builds the dormer or the extension at the place. A refused place keeps
// the mode placing, its figure and marker shown again.
void build_at_place(HWND main, DORMER_STATE& st)
{
    // The step changes before the build starts, so that mouse, key or redraw messages arriving
    // meanwhile fall through cv_dormerwizard unhandled. The callers have already erased the figure
    // and switched the marker off; a refusal brings both back through enter_placing_again.
    st.step = DORMER_STEP_FINISHED;
    int built = st.kind == DK_EAVEEXTENSION ? create_eaveextension(st) : create_dormer(st);
    if (!built) {
        enter_placing_again(st);
        return;
    }
    next_part(main, st);
}

void enter_placing_again(DORMER_STATE& st)
{
    st.step = DORMER_STEP_PLACE;
    set_modecursor(CURSOR_CROSS2);
    set_prompt(place_prompt(st));
    // The marker needs its position before the toggle below, which draws it together with the
    // figure.
    snapmarker_set(1, st.place_x, st.place_y);
    toggle_figures(st, true);
}

// ---- Step 0 ----

void enter_placement(HWND main, DORMER_STATE& st)
{
    // On a counter-clockwise outline the two corners trade places, so that bearing + 270 points
    // from the eave into the roof in either case. Only x and y are exchanged: z and the edge angle
    // stay with edge_start, where the parent's elevation and pitch are read. The bearing must be
    // taken after this.
    if (outline_orientation() == 1) {
        std::swap(st.edge_start.x, st.edge_end.x);
        std::swap(st.edge_start.y, st.edge_end.y);
    }
    st.bearing = pnt_bearing(plan_of(st.edge_start), plan_of(st.edge_end));
    move_refpoint_marked(st.edge_start.x, st.edge_start.y);
    // The cursor is put on the eave's start and its pixel is then read back, so the first place
    // comes from where the cursor really stands, snapped and, for an extension, dropped onto the
    // eave like later mouse positions.
    set_cursor_world(main, st.edge_start.x, st.edge_start.y);
    POINT c{};
    GetCursorPos(&c);
    ScreenToClient(main, &c);
    double x = 0, y = 0, a = 0, b = 0;
    screentoworld(c.x, c.y, x, y);
    snap_point_along(x, y, ref_point().x, ref_point().y, st.bearing, a, b);
    PNT2D p = onto_edge(st, PNT2D{x, y, 0});
    st.place_x = p.x;
    st.place_y = p.y;
    show_readouts(st);
    set_modecursor(CURSOR_CROSS2);
    st.step = DORMER_STEP_PLACE;
    set_prompt(place_prompt(st));
    toggle_figures(st, false);
}

void choosing(HWND main, DORMER_STATE& st, UINT msg, WPARAM wparam, LPARAM lparam)
{
    POINT p = lparam_point(lparam);
    switch (msg) {
    case WM_MOUSEMOVE: {
        double x = 0, y = 0;
        screentoworld(p.x, p.y, x, y);
        if (view_hooks().update_planwindow)
            view_hooks().update_planwindow(x, y);
        return;
    }
    case WM_LBUTTONDOWN:
        if (st.kind == DK_DUTCHGABLE) {
            // Three outcomes: -1 ends the mode, 1 builds at once, and any other result leaves the
            // wizard waiting for another click. Unlike build_at_place, a refused build ends the
            // mode here, because a dutch gable has no placing step to go back to.
            int found = find_dutchgable_apex(st, p.x, p.y);
            if (found == -1) {
                end_mode();
            } else if (found == 1) {
                st.step = DORMER_STEP_FINISHED;
                if (create_dormer(st))
                    next_part(main, st);
                else
                    end_mode();
            }
            return;
        }
        // The search is confined to the points between range_first and range_last, which
        // dormer_opendialog took from the current section. A miss leaves the step unchanged.
        if (!pick_listrange(p.x, p.y, PL_LOWAREA, st.edge_end, st.edge_start, 2, st.range_first.id,
                            st.range_last.id))
            return;
        // An edge angle of exactly -1.0 marks an edge that is not active and cannot carry a dormer
        // or extension; the user is asked again and the step stays at choosing.
        if (st.edge_start.angle == -1.0)
            set_prompt(SELECT_EDGE_PROMPT);
        else
            enter_placement(main, st);
        return;
    case WM_KEYDOWN:
        if (wparam == VK_F2 && st.kind != DK_DUTCHGABLE)
            walklist_start(PL_LOWAREA, 1, 0);
        else
            mode_defaultkeys(main, static_cast<int>(wparam), 0, 0);
        return;
    case UM_WALKDONE:
        if (LOWORD(wparam) != 1) {
            set_prompt(SELECT_EDGE_PROMPT);
            return;
        }
        // The walked point goes into edge_end and its partner into edge_start, the same order as
        // in the mouse pick, so enter_placement can treat both ways of choosing alike.
        walklist_get_point(st.edge_end);
        walklist_get_partnerpoint(st.edge_start);
        if (st.edge_start.angle == -1.0) {
            show_message("Select an active low area edge.");
            set_prompt(SELECT_EDGE_PROMPT);
            return;
        }
        enter_placement(main, st);
        return;
    case WM_RBUTTONDOWN: end_mode(); return;
    case UM_RESETCURSOR: set_modecursor(CURSOR_SELECT); return;
    default: return;
    }
}

// ---- Step 1 ----

// A: offsets typed from the reference point, along the eave and away
// from it (on the parent's slope with O).
void adjust_dormer(HWND main, DORMER_STATE& st, bool on_slope)
{
    const double u = world_units_per_foot();
    const PNT2D ref = refpnt(), place{st.place_x, st.place_y, 0};
    // The foot is the place dropped onto the line through the reference point parallel to the
    // eave. It splits the offset into two legs. With bearing 0, the reference at (0, 0) and the
    // place at (-3, -4), the foot is (-3, 0), giving 3 across and 4 away.
    const PNT2D foot = along(ref, dist_along_bearing(ref, place, st.bearing), st.bearing);
    const double slope_cos = std::cos(st.edge_start.angle * RAD);
    double across = pnt_distance(ref, foot) / u;
    double away = pnt_distance(foot, place) / u;
    // The plan distance becomes the longer distance along the parent's slope for the prompt, and
    // the answer is turned back below. With a slope cosine of 0.8, 8 feet on the plan is offered
    // as 10, and a typed 15 becomes 12 on the plan.
    if (on_slope)
        away /= slope_cos;
    if (!cmdline_getvalues(main, "ACROSS:", on_slope ? "ON SLOPE AWAY FROM EAVE:" : "AWAY FROM EAVE:", across, away,
                           UT_FEET, UT_FEET)) {
        set_prompt(place_prompt(st));
        return;
    }
    if (on_slope)
        away *= slope_cos;
    // The prompt shows lengths without a sign, so the side is kept in these two bearings. A leg of
    // zero length has no direction of its own and falls back to the eave's bearing, or to bearing
    // + 270 for the leg away from the eave.
    const double b1 = pnts_equal(ref, foot) ? st.bearing : pnt_bearing(ref, foot);
    const double b2 = pnts_equal(foot, place) ? st.bearing + 270.0 : pnt_bearing(foot, place);
    PNT2D p = along(along(ref, across * u, b1), away * u, b2);
    // The figure is erased while st still holds the old place; changing place_x or place_y first
    // would leave the old figure on the screen.
    toggle_figures(st, true);
    snapmarker_off();
    st.place_x = p.x;
    st.place_y = p.y;
    build_at_place(main, st);
}

void adjust_extension(HWND main, DORMER_STATE& st)
{
    const double u = world_units_per_foot();
    const PNT2D ref = refpnt(), place{st.place_x, st.place_y, 0};
    const double d = dist_along_bearing(ref, place, st.bearing) / u;
    // The user sees and types a plain length; the side of the reference point is put back from the
    // sign of d. With d at -6, the prompt offers 6 and a typed 8 is used as -8.
    double value = std::fabs(d);
    if (!cmdline_getvalue(main, "ACROSS:", value, UT_FEET)) {
        set_prompt(place_prompt(st));
        return;
    }
    if (d < 0.0)
        value = -value;
    // The reference point need not lie on the eave, since R can move it, so the point found from
    // it is dropped onto the eave's line.
    PNT2D p = onto_edge(st, along(ref, value * u, st.bearing));
    toggle_figures(st, true);
    snapmarker_off();
    st.place_x = p.x;
    st.place_y = p.y;
    build_at_place(main, st);
}

void placing_key(HWND main, DORMER_STATE& st, int key)
{
    switch (key) {
    case 'A':
        if (st.kind == DK_EAVEEXTENSION)
            adjust_extension(main, st);
        else
            adjust_dormer(main, st, false);
        return;
    case 'O':
        if (st.kind == DK_DORMER)
            adjust_dormer(main, st, true);
        else
            mode_defaultkeys(main, key, ref_point().x, ref_point().y);
        return;
    case 'R':
        toolbar_setbutton(REFPOINT_BUTTON, 1);
        start_mode(MODE_REFPOINT, 0);
        return;
    case 'T':
        // The place stays put and only the corner it stands for changes, so the figure jumps
        // around the cursor. It is erased with the old locator and drawn with the new one; the
        // marker does not move and is left out of both toggles.
        toggle_figures(st, false);
        if (st.kind == DK_DORMER) {
            // A dormer steps through 0, 1, 2, 3 and back to 0, and the choice is stored in the
            // settings for the next dormer. An extension only flips between 0 and 1 and is not
            // remembered.
            st.locator = st.locator >= 0 && st.locator < 3 ? st.locator + 1 : 0;
            program_settings().dorm_locator = st.locator;
        } else {
            st.locator = st.locator == 0 ? 1 : 0;
        }
        toggle_figures(st, false);
        return;
    default: mode_defaultkeys(main, key, ref_point().x, ref_point().y); return;
    }
}

void placing(HWND main, DORMER_STATE& st, UINT msg, WPARAM wparam, LPARAM lparam)
{
    POINT p = lparam_point(lparam);
    switch (msg) {
    case WM_MOUSEMOVE: {
        PNT2D at = input_at(st, p.x, p.y);
        // The first toggle removes the figure and marker at the old place, the second draws them
        // at the new one. Both the place and the marker must change between the two, never outside
        // them.
        toggle_figures(st, true);
        st.place_x = at.x;
        st.place_y = at.y;
        snapmarker_set(1, at.x, at.y);
        toggle_figures(st, true);
        if (view_hooks().update_planwindow)
            view_hooks().update_planwindow(at.x, at.y);
        show_readouts(st);
        return;
    }
    case WM_LBUTTONDOWN: {
        // The click's own position is used, not that of the last mouse move. The figure is erased
        // and not redrawn here; it comes back only if the build is refused.
        PNT2D at = input_at(st, p.x, p.y);
        toggle_figures(st, true);
        st.place_x = at.x;
        st.place_y = at.y;
        snapmarker_off();
        build_at_place(main, st);
        return;
    }
    case WM_RBUTTONDOWN:
        // Erasing needs the place and sizes in st, so it has to come before end_mode.
        toggle_figures(st, true);
        snapmarker_off();
        end_mode();
        return;
    case WM_KEYDOWN: placing_key(main, st, static_cast<int>(wparam)); return;
    case UM_RESETCURSOR: set_modecursor(CURSOR_CROSS2); return;
    case UM_REDRAWTEMP: toggle_figures(st, true); return;
    default: return;
    }
}

// ---- Step 1031: measuring a distance for the dialog ----

void measuring(HWND main, DORMER_STATE& st, UINT msg, WPARAM wparam, LPARAM lparam)
{
    double a = 0, b = 0;
    switch (pickdist_message(main, msg, wparam, lparam, a, b)) {
    case PICKDIST_TAKEN:
        // The distance is handed over through the dialog's kept values, and the reopen code tells
        // the dialog to take it up. Giving up the measurement also leads back to the dialog, not
        // out of the wizard.
        dormer_kept().distance = a;
        dormer_opendialog(main, st, DORMERDLG_MEASURED);
        return;
    case PICKDIST_BACKED_OUT: dormer_opendialog(main, st, DORMERDLG_MEASURE_CANCELLED); return;
    default: return;
    }
}

// ---- Start and end ----

void on_start(HWND main, int kind)
{
    // An unknown sub-option falls back to the dormer. The kind is stored before any check because
    // the early exits need it to reset the right toolbar button.
    g_kind = kind >= DK_DORMER && kind <= DK_EAVEEXTENSION ? kind : DK_DORMER;
    SECT_REC rec;
    if (!project_flags().project_open || get_current_section(rec, 1) != 0) {
        show_stringmsg(MSG_NO_PROJECT, nullptr);
        abandon_start(g_kind);
        return;
    }
    int chosen = require_section_kind(g_kind == DK_DORMER ? (SKM_REGULAR | SKM_DORMER) : SKM_REGULAR);
    // A result of 0 gives up; on -1 the current section is read again into rec, because the test
    // of its kind below must see the section that is current now.
    if (chosen == 0 || (chosen == -1 && get_current_section(rec, 1) != 0)) {
        abandon_start(g_kind);
        return;
    }
    // Only the dormer command admits a section of this kind in the mask above, so the other two
    // wizards do not get here.
    if (rec.kind == SK_DORMER) {
        edit_overhangs(main, rec);
        return;
    }
    // The block comes first and the interface changes after it: when it cannot be had, the menu
    // bar and toolbar options have not been touched yet.
    DORMER_STATE* st = new_dormer_state();
    if (!st) {
        abandon_start(g_kind);
        return;
    }
    snapmarker_off();
    st->kind = g_kind;
    disable_menubar();
    giline_disable();
    toolbar_setoptions(0, 1, 1, 1, 1);
    dormer_opendialog(main, *st, DORMERDLG_FRESH);
}

void on_end()
{
    snapmarker_off();
    // The block goes first; the command is then worked out from g_kind, which outlives it. A
    // checkpoint is made at every end of the mode, a cancelled wizard included.
    free_dormer_state();
    int command = dormerwizard_command(g_kind);
    mode_finish_ui(0, command);
    mode_end_checkpoint(command);
}

}  // namespace

int dormerwizard_command(int kind)
{
    switch (kind) {
    case DK_DUTCHGABLE: return 3019;
    case DK_EAVEEXTENSION: return 3020;
    default: return 3015;
    }
}

int dormer_opendialog(HWND main, DORMER_STATE& st, int reopen)
{
    set_prompt("");
    // Checked at each opening, so a run of repeated parts stops as soon as the limit is reached,
    // before the user types values for a part that could not be added.
    if (section_limit_reached()) {
        end_mode();
        return 1;
    }
    enable_planwindow(0);
    worldmap_enable(0);
    INT_PTR result = DialogBoxParamA(nullptr, "DORMERDLG", main, DormerDlgProc, reopen);
    enable_planwindow(1);
    worldmap_enable(1);
    if (result == DORMERDLG_SPECIFY) {
        st.step = DORMER_STEP_MEASURING;
        pickdist_start(dormer_kept().caption.c_str(), PICKDIST_LINE);
        return 1;
    }
    // Everything but OK and Specify ends the mode, including the 0 or -1 that DialogBoxParamA
    // returns when the dialog cannot be created.
    if (result != DORMERDLG_OK) {
        end_mode();
        return 1;
    }
    if (st.kind == DK_DUTCHGABLE)
        metaldata_to_view3d(6);
    st.locator = 0;
    if (st.kind == DK_DORMER) {
        // The saved locator is used only within 0 to 3; anything else starts at 0. An extension
        // always starts at 0, as its locator has other meanings.
        int saved = program_settings().dorm_locator;
        st.locator = saved >= 0 && saved <= 3 ? saved : 0;
    }
    // The parent is looked up anew after each OK, so a repeated part is built on whichever section
    // is current then; 0 stands for none.
    SECT_NODE* cur = current_section();
    st.parent = cur ? cur->rec.number : 0;
    st.bearing = 0.0;
    st.step = DORMER_STEP_CHOOSE;
    get_first_last_pnt(PL_LOWAREA, st.range_first, st.range_last);
    set_modecursor(CURSOR_SELECT);
    set_prompt(st.kind == DK_DUTCHGABLE ? SELECT_PLANE_PROMPT : SELECT_EDGE_PROMPT);
    return 1;
}

// Adds up the signed turn at each corner of the closed polygon; only the sign of the sum counts.
// The square (0,0), (1,0), (1,1), (0,1) turns left by 90 degrees four times, so the sum is
// positive and the result 1; in reverse order it is negative and the result 0.
int outline_orientation_of(const std::vector<PNT2D>& pts)
{
    const std::size_t n = pts.size();
    if (n < 3)
        return 0;
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const PNT2D& a = pts[(i + n - 1) % n];
        const PNT2D& b = pts[i];
        const PNT2D& c = pts[(i + 1) % n];
        double ix = b.x - a.x, iy = b.y - a.y, ox = c.x - b.x, oy = c.y - b.y;
        double li = std::hypot(ix, iy), lo = std::hypot(ox, oy);
        // A repeated point gives an edge without direction, and dividing by its length would spoil
        // the sum. Both corners touching that edge are passed over; a square with one doubled
        // corner still sums to 270 degrees with the right sign.
        if (li == 0.0 || lo == 0.0)
            continue;
        ix /= li;
        iy /= li;
        ox /= lo;
        oy /= lo;
        double d = ix * ox + iy * oy;
        // Nearly straight corners add nothing worth counting, and at a near reversal the sign of
        // the turn is unreliable. The bounds also keep rounding from handing acos a value beyond
        // 1, which would make the sum NaN.
        if (d > -0.9999 && d < 0.9999) {
            double turn = std::acos(d);
            sum += ix * oy - iy * ox > 0.0 ? turn : -turn;
        }
    }
    return sum > 0.0 ? 1 : 0;
}

int outline_orientation()
{
    std::vector<PNT2D> pts;
    POINT_REC rec;
    // Walks the outline's linked points only up to the first separator, so one closed loop decides
    // the orientation. The size check below ends the walk if the links run in a circle.
    for (int id = get_mem_list(PL_OUTLINE); id != -1; id = rec.next_id) {
        if (get_mem_rec(PL_OUTLINE, id, rec) == -1 || is_separator(rec))
            break;
        pts.push_back(PNT2D{rec.x, rec.y, 0});
        if (pts.size() > 10000)
            break;
    }
    return outline_orientation_of(pts);
}

// Works in two directions, e along the eave and in away from it, so one set of steps serves eaves
// at any angle. The dormer's depth here is a sketch derived from its width: for 8 feet, the sides
// of a gable run 4 feet in and the ridge 8.
void draw_dormerfigure(HDC dc, const DORMER_STATE& st)
{
    const double u = world_units_per_foot();
    const double e = st.bearing, in = st.bearing + 270.0;
    const double w = st.width * u;
    int rop = SetROP2(dc, R2_NOTXORPEN);
    HGDIOBJ old_pen = SelectObject(dc, GetStockObject(BLACK_PEN));
    auto line = [dc](const PNT2D& a, const PNT2D& b) {
        world_moveto(dc, a.x, a.y);
        world_lineto(dc, b.x, b.y);
    };
    auto polyline = [&](std::initializer_list<PNT2D> pts) {
        const PNT2D* prev = nullptr;
        for (const PNT2D& p : pts) {
            if (prev)
                line(*prev, p);
            prev = &p;
        }
    };
    const PNT2D place{st.place_x, st.place_y, 0};
    if (st.kind == DK_EAVEEXTENSION) {
        // With specify 1 the value is a length along the new slope and is shortened to its plan
        // length: 10 feet at a rise of 9 per 12 is drawn 8 feet long. The extension is drawn
        // toward e + 90, outward from the eave.
        const double len = (st.specify == 1 ? st.value * std::cos(std::atan(st.slope / 12.0)) : st.value) * u;
        PNT2D a = st.locator == 1 ? along(place, w, e + 180.0) : place;
        PNT2D b = along(a, w, e), c = along(b, len, e + 90.0), d = along(a, len, e + 90.0);
        polyline({a, b, c, d, a});
    } else {
        const PNT2D q = dormer_figure(st).q;
        const PNT2D front_mid = along(q, w / 2.0, e);
        const PNT2D corner = along(q, w, e);
        const PNT2D left = along(q, w / 2.0, in), right = along(corner, w / 2.0, in);
        const PNT2D back = along(front_mid, w, in);
        const PNT2D centre = along(front_mid, w / 2.0, in);
        switch (st.style) {
        case DS_SHED: polyline({q, along(q, w, in), along(corner, w, in), corner, q}); break;
        case DS_BARREL: {
            polyline({left, q, corner, right});
            std::int32_t lx = 0, ly = 0, rx = 0, ry = 0;
            worldtoscreen(left.x, left.y, lx, ly);
            worldtoscreen(right.x, right.y, rx, ry);
            // When both ends fall on one pixel the figure is too small for an arc, and GDI takes
            // coinciding arc ends to mean a whole ellipse, so the arc is left out.
            if (lx != rx || ly != ry) {
                // Screen bearings run counter-clockwise from the right,
                // as plan bearings do.
                double from = normalize_angle(e), to = normalize_angle(e + 180.0);
                // Counter-clockwise from e to e + 180 would pass through e + 90, outside the eave.
                // As in is e + 270, the sine is -1 and the ends are swapped, which makes the arc
                // bulge into the roof.
                if (std::sin((in - e) * RAD) < 0.0)
                    std::swap(from, to);
                draw_arc(dc, centre.x, centre.y, w / 2.0, from, to);
            }
            break;
        }
        default:
            polyline({q, left, back, right, corner, q});
            if (st.style == DS_HIP) {
                line(back, centre);
                line(centre, q);
                line(centre, corner);
            } else {
                line(back, front_mid);
            }
            break;
        }
        if (st.style != DS_BARREL) {
            const double side = st.side_overhang / 12.0 * u, front = st.front_overhang / 12.0 * u;
            HPEN dotted = CreatePen(PS_DOT, 0, RGB(0, 0, 0));
            SelectObject(dc, dotted);
            const PNT2D wall1 = along(along(q, side, e), front, in);
            const PNT2D wall2 = along(along(corner, side, e + 180.0), front, in);
            // A wall line with no overhang would lie on the roof outline just drawn and invert its
            // pixels back, so it is left out.
            if (front != 0.0)
                line(wall1, wall2);
            if (side != 0.0) {
                // The walls stop at the roof's back edge. On a shed that is w deep; otherwise the
                // edge runs in at 45 degrees from w / 2. At a width of 8 feet, side 1 and front
                // 0.5, the depth is 4.5, ending 5 feet in, where the edge is 1 foot from the side.
                const double depth = st.style == DS_SHED ? w - front : w / 2.0 - front + side;
                line(wall1, along(wall1, depth, in));
                line(wall2, along(wall2, depth, in));
            }
            // GDI does not delete a pen that is still selected, so the stock pen takes its place
            // first.
            SelectObject(dc, GetStockObject(BLACK_PEN));
            DeleteObject(dotted);
        }
    }
    SelectObject(dc, old_pen);
    SetROP2(dc, rop);
}

INT_PTR DormerOverhangDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_INITDIALOG: {
        SetWindowLongPtrA(dialog, GWLP_USERDATA, lparam);
        const double* values = reinterpret_cast<const double*>(lparam);
        center_window(dialog);
        set_dlg_value(dialog, OH_SIDE, values ? values[0] : 0.0, 8, 4, 0, UT_INCHES_M);
        set_dlg_value(dialog, OH_FRONT, values ? values[1] : 0.0, 8, 4, 0, UT_INCHES_M);
        set_unit_label(GetDlgItem(dialog, OH_SIDE_UNIT), UT_INCHES_M);
        set_unit_label(GetDlgItem(dialog, OH_FRONT_UNIT), UT_INCHES_M);
        set_dlg_value(dialog, OH_SIDE, values ? values[0] : 0.0, 8, 4, 1, UT_INCHES_M);
        // FALSE tells the dialog manager not to set the default focus itself.
        return FALSE;
    }
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case OH_OK: {
            auto* values = reinterpret_cast<double*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
            if (values) {
                // fmax also returns 0 when the field yields a NaN, so neither a negative nor an
                // invalid overhang reaches the record.
                values[0] = std::fmax(get_dlg_value(dialog, OH_SIDE, 8, UT_INCHES_M), 0.0);
                values[1] = std::fmax(get_dlg_value(dialog, OH_FRONT, 8, UT_INCHES_M), 0.0);
            }
            EndDialog(dialog, 1);
            return TRUE;
        }
        case OH_CANCEL:
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}

LRESULT cv_dormerwizard(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    // Start and end are handled ahead of the state check, since at the start there is no block
    // yet. Other messages are dropped while none exists.
    if (msg == UM_STARTMODE) {
        on_start(main, HIWORD(wparam));
        return 0;
    }
    if (msg == UM_ENDMODE) {
        on_end();
        return 0;
    }
    DORMER_STATE* st = dormer_state();
    if (!st)
        return 0;
    // A handler may end the mode and so free the block, which is why st is not used after this
    // switch. The finished step has no case, so messages during a build are ignored.
    switch (st->step) {
    case DORMER_STEP_CHOOSE: choosing(main, *st, msg, wparam, lparam); break;
    case DORMER_STEP_PLACE: placing(main, *st, msg, wparam, lparam); break;
    case DORMER_STEP_MEASURING: measuring(main, *st, msg, wparam, lparam); break;
    default: break;
    }
    return 0;
}

void install_dormerwizard_mode() { register_modeproc(DORMERWIZARD_MODE, cv_dormerwizard); }
