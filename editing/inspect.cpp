// Mode 10, Inspect, and its read-out lines.
#include "editing/inspect.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <new>

#include "planview/modes/appmsg.h"
#include "planview/draw/drawobjects.h"
#include "planview/modes/walks.h"
#include "planview/modes/modes.h"
#include "planview/modes/picking.h"
#include "planview/draw/planmarks.h"
#include "planview/bars/prompt.h"
#include "planview/modes/sectchoose.h"
#include "planview/bars/selbar.h"
#include "planview/bars/toolwindows.h"
#include "planview/hooks/viewhooks.h"
#include "planview/draw/viewmap.h"
#include "editing/modeparts.h"
#include "editing/modetable.h"
#include "geometry/plan_scale.h"
#include "geometry/plangeom.h"
#include "materials/details.h"
#include "model/message.h"
#include "model/points.h"
#include "model/units.h"
#include "platform/mousepos.h"
#include "platform/user.h"

namespace {

// Steps through one point list of the current section and prints a read-out line for each point
// shown. cv_inspect receives the mode's messages: start checks the project, section and list and
// builds the state, a key or click changes the current point, and finish releases everything. The
// state lives in g_state between those two, and while it is null the other messages do nothing.
// The point marker inverts the screen, so it is drawn at the old point to erase it before the
// current point changes, then at the new one.
constexpr double PI = 3.14159265358979323846;

std::unique_ptr<INSPECT_STATE> g_state;
// Set after opn_detail has run, so that finish calls cls_detail just when this mode opened the
// details, even if start gives up early.
int g_detail_open = 0;

int inspect_command(int list)
{
    // Any other list value falls to the outline's command.
    return list == PL_LOWAREA ? INSPECT_CMD_LOWAREA : list == PL_DETAILS ? INSPECT_CMD_DETAIL : INSPECT_CMD_OUTLINE;
}

PNT2D xy(const POINT_REC& p) { return PNT2D{p.x, p.y, 0}; }

std::string format(const char* fmt, auto... args)
{
    char buf[256];
    // snprintf cuts a longer text at 255 characters, so a long material description is shortened
    // and can't overrun the buffer.
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

double len(double feet) { return to_display_units(feet, UT_FEET); }

// The inverting point marker on the current point (not on markers).
void mark_current(const INSPECT_STATE& s)
{
    // x is -2 from start until a first point has been read; there is nothing to mark then.
    if (s.current.x == -2)
        return;
    if (HDC dc = init_mem_hdc(HDC_PLANVIEW, -1)) {
        draw_pntmarker(dc, s.current.x, s.current.y);
        release_mem_hdc(dc, HDC_PLANVIEW, -1);
    }
}

void show_next(INSPECT_STATE& s)
{
    // Copied before current is replaced, because the read-out measures the leg from previous to
    // current. No other fields of previous are needed.
    s.previous.x = s.current.x;
    s.previous.y = s.current.y;
    POINT_REC next;
    // The end of the list and a record that can't be read both end the mode. UM_ENDMODE frees the
    // state that s refers to, so s must not be touched after end_mode.
    if (s.current.next_id == -1 || get_mem_rec(s.list, s.current.next_id, next) == -1) {
        end_mode();
        return;
    }
    s.current = next;
    mark_current(s);
    inspect_showpoint(s);
}

LRESULT start(int sub)
{
    g_detail_open = 0;
    const int list = sub == 1 ? PL_LOWAREA : sub == 2 ? PL_DETAILS : PL_OUTLINE;
    try {
        g_state = std::make_unique<INSPECT_STATE>();
    } catch (const std::bad_alloc&) {
        // Without a state finish would fall back to the outline's button, so the mode and the
        // button of the requested list are reset directly here.
        show_stringmsg(MSG_OUT_OF_MEMORY, "cv_inspect");
        set_current_mode(0);
        toolbar_setbutton(inspect_command(list), 0);
        return 0;
    }
    INSPECT_STATE& s = *g_state;
    // Marks the state as having no point yet; see mark_current.
    s.current.x = -2;
    s.start = 1;
    s.list = list;
    if (!project_flags().project_open || !current_section()) {
        show_stringmsg(MSG_NO_PROJECT, nullptr);
        end_mode();
        return 0;
    }
    // One bit for each section kind the list accepts: 255 sets all eight low bits, 17 is 16 + 1,
    // and 143 is 128 + 8 + 4 + 2 + 1.
    const int mask = list == PL_OUTLINE ? 255 : list == PL_LOWAREA ? 17 : 143;
    if (require_section_kind(mask) == 0) {
        end_mode();
        return 0;
    }
    if (list == PL_DETAILS && !details_exist_or_say()) {
        end_mode();
        return 0;
    }
    const int first_id = get_mem_list(list);
    if (first_id == -1) {
        end_mode();
        return 0;
    }
    mode_lock_ui();
    if (list == PL_DETAILS) {
        opn_detail();
        g_detail_open = 1;
    }
    POINT_REC origin;
    // The first outline point is the zero for the X and Y of all three lists, so a section without
    // an outline can't be inspected, not even its details.
    if (get_mem_list(PL_OUTLINE) == -1 || get_mem_rec(PL_OUTLINE, get_mem_list(PL_OUTLINE), origin) == -1) {
        end_mode();
        return 0;
    }
    s.origin = origin;
    get_mem_rec(list, first_id, s.current);
    // previous starts on the first point and is then moved back by prev_pnt_wrap, so that the
    // first outline read-out already has a leg to measure.
    s.previous = s.current;
    prev_pnt_wrap(list, s.previous);
    // An outline or low area that begins with a separator has no point to show. In the details a
    // separator is shown with its material, so it may come first.
    if (list != PL_DETAILS && is_separator(s.current)) {
        end_mode();
        return 0;
    }
    mark_current(s);
    // inspect_text reads info and kind, so both must be filled before the first inspect_showpoint.
    i_get_rec(current_section()->rec.info_index, s.info);
    s.kind = current_section()->rec.kind;
    inspect_showpoint(s);
    set_modecursor(CURSOR_SELECT);
    return 0;
}

void finish()
{
    if (g_detail_open)
        cls_detail();
    g_detail_open = 0;
    // Read before the reset, since the button to release depends on the list.
    const int list = g_state ? g_state->list : PL_OUTLINE;
    g_state.reset();
    mode_finish_ui(0, inspect_command(list));
    set_modecursor(CURSOR_ARROW);
}

}  // namespace

const INSPECT_STATE* inspect_state() { return g_state.get(); }

std::string inspect_detail_material(double code)
{
    if (code == -1.0)
        return "NO-AUTO No Detail";
    const DETAIL_CODE d = read_detail_code(code);
    // Choices -17 to -10 are automatic materials and are named from detail_kinds; the name stays
    // empty if no kind has that choice. Other choices are looked up as detail records by number.
    if (d.choice <= -10 && d.choice >= -17) {
        std::string name;
        for (const DETAIL_KIND& k : detail_kinds)
            if (k.auto_material == d.choice)
                name = k.auto_name;
        return d.override ? "NO-AUTO " + name : name;
    }
    DETAIL_REC rec;
    const bool found = get_detail_rec(d.material, rec) == 1;
    if (d.override)
        return found ? format("NO-AUTO %d %s", d.material, rec.description.c_str()) : std::string("NO-AUTO Not Found");
    return found ? format("%d %s", d.material, rec.description.c_str()) : std::string("Not Found");
}

std::string inspect_text(INSPECT_STATE& s)
{
    const POINT_REC& p = s.current;
    const bool metric = is_metric() != 0;
    const double w = world_units_per_foot();
    // Origin less point, so X and Y grow as the world coordinates fall. With origin x 5000, point
    // x 4000 and 100 world units to the foot, X is 1000 / 100 = 10 feet, which len then turns into
    // the display unit. z is already in feet.
    const double X = len((s.origin.x - p.x) / w), Y = len((s.origin.y - p.y) / w), z = len(p.z);
    // The angle in degrees becomes a rise in 12: 26.565 degrees has a tangent of 0.5, which gives
    // 6.
    const double S = to_display_units(std::tan(p.angle * PI / 180.0) * 12.0, UT_SLOPE);
    if (s.list == PL_OUTLINE) {
        std::string suffix;
        // The leg's length and bearing are left out when previous has no positive x.
        if (s.previous.x > 0) {
            const double d = len(pnt_distance(xy(s.previous), xy(p)) / w);
            const double b = to_display_units(pnt_bearing(xy(s.previous), xy(p)), UT_ANGLE);
            suffix = format(metric ? "%.3f m @ %.2f\xB0" : "%.2f' @ %.2f\xB0", d, b);
        }
        const char* prefix = "";
        switch (s.kind) {
        case SK_REGULAR: prefix = "REGULAR "; break;
        case SK_CUTOUT: prefix = "CUTOUT "; break;
        case SK_INTERIOR: prefix = "INTERIOR "; break;
        case SK_DORMER: prefix = "DORMER "; break;
        case SK_CONE: prefix = "CONE "; break;
        case SK_BARREL: prefix = "BARREL "; break;
        case SK_DOME: prefix = "DOME "; break;
        case SK_BARREL_DORMER: prefix = "BARREL DORMER "; break;
        default: break;
        }
        return format(metric ? "%sLIST POINT (%.3f,%.3f)<%.2f,%.2f> %s" : "%sLIST POINT (%.2f,%.2f)<%.2f,%.2f> %s",
                      prefix, X, Y, p.x, p.y, suffix.c_str());
    }
    if (s.list == PL_LOWAREA) {
        if (is_separator(p))
            return format("LIST MARKER <%.2f,%.2f>", p.x, p.y);
        // A negative angle stands for a point that is toggled off, so no slope or panel values are
        // printed for it.
        if (p.angle < 0)
            return format(metric ? "LIST POINT (%.3f,%.3f,%.3f)<%.2f,%.2f>, Toggled Off"
                                 : "LIST POINT (%.2f,%.2f,%.2f)<%.2f,%.2f>, Toggled Off",
                          X, Y, z, p.x, p.y);
        const char* partial = "ERROR";
        // The section's value 7 overrides what the single points hold. Otherwise a point value
        // without a case below, such as 6, reads "ERROR".
        if (s.info.partial_panel == 7) {
            partial = "ARROW";
        } else {
            switch (p.partial_panel) {
            case 0: partial = "NULL"; break;
            case 1: partial = "LEFT"; break;
            case 2: partial = "RIGHT"; break;
            case 3: partial = "ENDS (SINGLE)"; break;
            case 4: partial = "MIDDLE"; break;
            case 5: partial = "OFFSET"; break;
            case 8: partial = "ENDS (DUAL)"; break;
            default: break;
            }
        }
        if (s.info.coverage_type == 1)
            return format(metric ? "LIST POINT (%.3f,%.3f,%.3f)<%.2f,%.2f>, Slope %.2f\xB0"
                                 : "LIST POINT (%.2f,%.2f,%.2f)<%.2f,%.2f>, Slope %.2f:12",
                          X, Y, z, p.x, p.y, S);
        return format(metric ? "LIST POINT (%.3f,%.3f,%.3f)<%.2f,%.2f>, Slope %.2f\xB0, Off %.3f, %s, Tile Off %.3f"
                             : "LIST POINT (%.2f,%.2f,%.2f)<%.2f,%.2f>, Slope %.2f:12, Off %.2f, %s, Tile Off %.2f",
                      X, Y, z, p.x, p.y, S, len(p.panel_offset), partial, len(p.tile_offset));
    }
    if (is_separator(p)) {
        // In the details a separator closes a run and carries the run's material code in y. The
        // flag tells the next point that it begins a new run.
        s.start = 1;
        return format("LIST MARKER <%.2f,%.2f>  MATERIAL: %s", p.x, p.y, inspect_detail_material(p.y).c_str());
    }
    std::string suffix;
    // The first point of a run prints no length, since previous is not part of that run. For
    // points A, B, a separator and C, B shows the length A to B, and A and C show none. Clearing
    // start here means that a second call for the same point would print a length.
    if (s.start == 0)
        suffix = format(metric ? "%.3f m" : "%.2f'", len(pnt_distance(xy(s.previous), xy(p)) / w));
    s.start = 0;
    return format(metric ? "DETAIL: LIST POINT (%.3f,%.3f)<%.2f,%.2f> %s"
                         : "DETAIL: LIST POINT (%.2f,%.2f)<%.2f,%.2f> %s",
                  X, Y, p.x, p.y, suffix.c_str());
}

void inspect_showpoint(INSPECT_STATE& s) { set_prompt(inspect_text(s).c_str()); }

LRESULT cv_inspect(HWND, UINT msg, WPARAM wparam, LPARAM lparam)
{
    // Starting and ending are handled before the null test because they create and release the
    // state.
    if (msg == UM_STARTMODE)
        return start(HIWORD(wparam));
    if (msg == UM_ENDMODE) {
        finish();
        return 0;
    }
    if (!g_state)
        return 0;
    INSPECT_STATE& s = *g_state;
    switch (msg) {
    case WM_KEYDOWN:
        // Erases the marker while current still holds the point it was drawn at. This comes before
        // the Escape test, so leaving the mode erases it too.
        mark_current(s);
        if (wparam == VK_ESCAPE) {
            end_mode();
            return 0;
        }
        show_next(s);
        return 0;
    case WM_LBUTTONDOWN: {
        mark_current(s);
        const POINT at = lparam_point(lparam);
        const int px = at.x, py = at.y;
        const int flags = s.list == PL_LOWAREA ? PICK_LOWAREA : s.list == PL_DETAILS ? PICK_DETAILS : PICK_OUTLINE;
        POINT_REC hit, other;
        if (pick_point(px, py, flags, hit, other, 0)) {
            s.current = hit;
            // A picked point needs a new previous. The first point of the list has no prev_id, so
            // it wraps round, as in start.
            if (hit.prev_id == -1 || get_mem_rec(s.list, hit.prev_id, s.previous) == -1) {
                s.previous = hit;
                prev_pnt_wrap(s.list, s.previous);
            }
            mark_current(s);
            inspect_showpoint(s);
        } else {
            // A click that hits no point of the list steps to the next one, as a key does.
            show_next(s);
        }
        return 0;
    }
    case WM_RBUTTONDOWN:
        mark_current(s);
        end_mode();
        return 0;
    case WM_MOUSEMOVE: {
        const POINT p = lparam_point(lparam);
        double x = 0, y = 0;
        screentoworld(p.x, p.y, x, y);
        follow_planwindow(x, y);
        return 0;
    }
    // One draw of the inverting marker puts it back; a second would remove it.
    case UM_REDRAWTEMP: mark_current(s); return 0;
    case UM_RESETCURSOR: set_modecursor(CURSOR_SELECT); return 0;
    default: return 0;
    }
}
