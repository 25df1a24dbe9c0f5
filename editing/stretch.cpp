// Mode 41: Stretch, and its dialog "StretchDlg".
#include "editing/stretch.h"

#include <cmath>
#include <memory>
#include <new>
#include <set>
#include <string>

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
#include "planview/modes/sectchoose.h"
#include "planview/bars/selbar.h"
#include "planview/bars/toolwindows.h"
#include "planview/hooks/viewhooks.h"
#include "planview/draw/viewmap.h"
#include "editing/modetable.h"
#include "geometry/plan_scale.h"
#include "materials/details.h"
#include "model/gdiobjects.h"
#include "model/message.h"
#include "model/planview_hooks.h"
#include "model/points.h"
#include "model/sectnames.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/units.h"
#include "objects/objmodes.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/mousepos.h"
#include "platform/user.h"

namespace {

// Moves the points inside a clicked box, and the ends of the edges that meet them, by the offset
// from a locator point to the cursor. Step 0 awaits the first corner, 1 the second, 2 the stretch
// and 3 another locator. The second corner fills found, and preview, locator picking and storing
// then work from that list. The dialog's choices are applied when an entry is drawn or stored, so
// changing them needs no new search. Previews are inverted, so one must be erased with the state
// that drew it before that state changes.
constexpr int STRETCH_KINDS = SKM_REGULAR | SKM_DORMER | SKM_CUTOUT | SKM_INTERIOR;
constexpr int MSG_NEGATIVE_POINT = 601;
constexpr int SD_OUTLINE = 100, SD_LOWAREA = 101, SD_DETAILS = 102, SD_CHILDREN = 103, SD_OK = 110,
              SD_CANCEL = 111;
constexpr const char* FIRST_PROMPT = "SELECT FIRST STRETCH BOX CORNER";
constexpr const char* STRETCH_PROMPT =
    "STRETCH    A (Adjust), R (Reference), L (Locator Point), S (Specify Stretchable Points)";

// Made by on_start and freed by on_end. The handlers hold a reference into it, so they return
// without touching it once they have called end_mode.
std::unique_ptr<STRETCH_STATE> g_state;

// A corner: the cursor with its x and y distances from the reference
// point snapped, no Attach, no Ortho.
PNT2D corner_at(int px, int py)
{
    double x = 0, y = 0;
    get_inputpoint(px, py, x, y, 0, IS_SNAP_XY, ref_point().x, ref_point().y);
    return PNT2D{x, y, 0};
}

// Unlike a box corner, a stretch point may attach to existing points and obey Ortho.
PNT2D input_at(int px, int py)
{
    double x = 0, y = 0;
    get_inputpoint(px, py, x, y, PICK_ANY, IS_ORTHO | IS_SNAP_XY, ref_point().x, ref_point().y);
    return PNT2D{x, y, 0};
}

// The border counts as inside, so a point exactly on an edge of the box is stretched too.
bool inside(const POINT_REC& p, double xmin, double ymin, double xmax, double ymax)
{
    return p.x >= xmin && p.x <= xmax && p.y >= ymin && p.y <= ymax;
}

// The runs of a list of the current section in chain order (closers left
// out; the outline is one run).
std::vector<std::vector<POINT_REC>> runs_of(int list)
{
    // There is at least one run, possibly empty, and a closer at the end of the list leaves an
    // empty one behind it; callers loop over the points, so an empty run adds nothing.
    std::vector<std::vector<POINT_REC>> runs(1);
    POINT_REC rec;
    std::set<int> seen;
    // The step reads next_id from rec, so rec must hold the record just visited, closers included.
    for (int id = get_mem_list(list); id != -1 && seen.insert(id).second; id = rec.next_id) {
        if (get_mem_rec(list, id, rec) == -1)
            break;
        if (is_separator(rec)) {
            runs.emplace_back();
            continue;
        }
        runs.back().push_back(rec);
    }
    return runs;
}

void toggle_box(const STRETCH_STATE& s)
{
    RubberDC dc;
    rubber_rect(dc.get(), s.corner1, s.corner2, 0);
}

void toggle_preview(const STRETCH_STATE& s, bool marker = true)
{
    RubberDC dc;
    draw_stretchpreview(dc.get(), s);
    if (marker)
        snapmarker_draw(dc.get());
}

void to_first_corner(STRETCH_STATE& s)
{
    s.step = 0;
    // The entries belong to the previous box and would be stale for the next one.
    s.found.clear();
    set_modecursor(CURSOR_CROSS);
    set_prompt(FIRST_PROMPT);
}

void to_stretching(HWND main, STRETCH_STATE& s, bool cursor_to_locator)
{
    s.step = 2;
    set_modecursor(CURSOR_CROSS2);
    set_prompt(STRETCH_PROMPT);
    // This is the first drawing of the preview. Step 2 relies on it being on the screen exactly
    // once, because the next mouse move begins by inverting it away.
    toggle_preview(s, false);
    if (cursor_to_locator)
        set_cursor_world(main, s.locator.x, s.locator.y);
    refresh_mousemove(main);
}

// The stretch at the current point, then the repeat or the end.
void stretch_and_go_on(STRETCH_STATE& s)
{
    HDC dc = init_mem_hdc(HDC_PLANVIEW, -1);
    const int done = store_stretchpnts(dc, s);
    if (dc)
        release_mem_hdc(dc, HDC_PLANVIEW, -1);
    // A refused stretch ends the mode even when repeat is on; a stored one goes back to the first
    // corner.
    if (done && get_repeatflag(STRETCH_MODE, -1)) {
        to_first_corner(s);
        return;
    }
    end_mode();
}

void on_mousemove(STRETCH_STATE& s, LPARAM lparam)
{
    const POINT px = lparam_point(lparam);
    switch (s.step) {
    case 0:
        s.corner1 = corner_at(px.x, px.y);
        coorddisp_points(s.corner1.x, s.corner1.y, ref_point().x, ref_point().y, 0);
        break;
    case 1: {
        toggle_box(s);
        // The corner changes between the two toggles: the first removes the old box, the second
        // draws the new one.
        s.corner2 = corner_at(px.x, px.y);
        toggle_box(s);
        coorddisp_points(s.corner2.x, s.corner2.y, ref_point().x, ref_point().y, 0);
        coorddisp_points(s.corner2.x, s.corner2.y, s.corner1.x, s.corner1.y, 1);
        break;
    }
    case 2: {
        const PNT2D p = input_at(px.x, px.y);
        toggle_preview(s);
        // Like the box, the preview is erased with the old point and marker before either is
        // replaced.
        s.current = p;
        snapmarker_set(1, p.x, p.y);
        toggle_preview(s);
        coorddisp_points(p.x, p.y, ref_point().x, ref_point().y, 0);
        // The second readout is measured from the locator, so it shows the offset the stretch
        // would use.
        coorddisp_points(p.x, p.y, s.locator.x, s.locator.y, 1);
        break;
    }
    default: break;
    }
    update_planwindow_at(lparam);
}

void on_lbutton(HWND main, STRETCH_STATE& s, LPARAM lparam)
{
    const POINT px = lparam_point(lparam);
    switch (s.step) {
    case 0:
        s.corner1 = s.corner2 = corner_at(px.x, px.y);
        s.step = 1;
        set_prompt("SELECT SECOND STRETCH BOX CORNER");
        break;
    case 1: {
        // The box must go before its corners are changed or swapped, while they still describe
        // what is on the screen.
        toggle_box(s);
        s.corner2 = corner_at(px.x, px.y);
        // The search needs lower and upper limits, whichever way the box was dragged: corners (50,
        // 10) and (20, 40) become (20, 10) and (50, 40).
        if (s.corner1.x > s.corner2.x)
            std::swap(s.corner1.x, s.corner2.x);
        if (s.corner1.y > s.corner2.y)
            std::swap(s.corner1.y, s.corner2.y);
        s.found.clear();
        collect_stretchtree(s.found, s.corner1.x, s.corner1.y, s.corner2.x, s.corner2.y);
        if (s.found.empty()) {
            show_message("No Points could be found in Stretch Box!");
            end_mode();
            return;
        }
        // The first entry serves as locator until the user picks another. The current section is
        // searched before those below it, outline first, so its own points take precedence. With
        // current equal to the locator the offset starts at zero.
        s.locator = PNT2D{s.found.front().x, s.found.front().y, 0};
        s.current = s.locator;
        move_refpoint_marked(s.locator.x, s.locator.y);
        to_stretching(main, s, true);
        break;
    }
    case 2: {
        const PNT2D p = input_at(px.x, px.y);
        toggle_preview(s);
        snapmarker_off();
        s.current = p;
        stretch_and_go_on(s);
        break;
    }
    case 3: {
        PNT2D hit;
        // A click that hits no collected point leaves step 3 waiting for another.
        if (pick_stretchpnt(px.x, px.y, s.found, hit)) {
            s.locator = hit;
            // Setting both points alike brings the offset back to zero, so the preview starts
            // again from the unstretched shape.
            s.current = hit;
            to_stretching(main, s, true);
        }
        break;
    }
    default: break;
    }
}

// The right button goes back one stage from the second corner or from locator picking, and ends
// the mode otherwise. Leaving step 3 keeps the old locator and offset.
void on_rbutton(HWND main, STRETCH_STATE& s)
{
    switch (s.step) {
    case 1:
        toggle_box(s);
        to_first_corner(s);
        break;
    case 2:
        toggle_preview(s);
        snapmarker_off();
        end_mode();
        break;
    case 3: to_stretching(main, s, false); break;
    default: end_mode(); break;
    }
}

void open_stretchdlg(HWND main, STRETCH_STATE& s)
{
    objmode_snapmarker_erase();
    worldmap_enable(0);
    enable_planwindow(0);
    // The dialog writes its choices straight into the state, so a copy is kept that still matches
    // the preview on the screen.
    STRETCH_STATE before = s;
    const INT_PTR ok = DialogBoxParamA(nullptr, "StretchDlg", main, StretchDlgProc, 0);
    enable_planwindow(1);
    worldmap_enable(1);
    // After a cancel the choices are unchanged and the preview on the screen is still right.
    if (ok != 1)
        return;
    // Erased with the old choices, drawn with the new ones; using s for both would leave behind
    // edges that were just switched off.
    toggle_preview(before, false);
    toggle_preview(s, false);
}

void on_key(HWND main, STRETCH_STATE& s, int key)
{
    // The letter keys have a meaning of their own only while stretching; in the other steps each
    // key gets the default handling.
    if (s.step != 2) {
        mode_defaultkeys(main, key, ref_point().x, ref_point().y);
        return;
    }
    switch (key) {
    case 'A': {
        PNT2D at;
        const int ok = objmode_typed_offset(main, s.current, at);
        // The preview is removed whether or not an offset was entered, since both ways out leave
        // step 2 or store the points.
        toggle_preview(s, false);
        if (!ok) {
            end_mode();
            return;
        }
        s.current = at;
        stretch_and_go_on(s);
        return;
    }
    case 'L':
        // Step 3 shows no preview; to_stretching draws it again when a locator is picked or the
        // right button is pressed.
        toggle_preview(s);
        snapmarker_off();
        s.step = 3;
        set_modecursor(CURSOR_SELECT);
        set_prompt("SELECT LOCATOR POINT");
        return;
    case 'R': objmode_refpoint_key(); return;
    case 'S': open_stretchdlg(main, s); return;
    default: mode_defaultkeys(main, key, ref_point().x, ref_point().y); return;
    }
}

void on_start()
{
    try {
        g_state = std::make_unique<STRETCH_STATE>();
    } catch (const std::bad_alloc&) {
        show_stringmsg(MSG_OUT_OF_MEMORY, "cv_stretch");
        // No state exists at this point, so the mode and its button are reset directly and
        // end_mode is not used.
        set_current_mode(0);
        toolbar_setbutton(STRETCH_COMMAND, 0);
        return;
    }
    STRETCH_STATE& s = *g_state;
    s.step = 0;
    if (!project_flags().project_open || !current_section()) {
        show_stringmsg(MSG_NO_PROJECT, nullptr);
        end_mode();
        return;
    }
    // The current section is tested again after the kind check, because the next steps read its
    // number.
    if (require_section_kind(STRETCH_KINDS) == 0 || !current_section()) {
        end_mode();
        return;
    }
    snapmarker_off();
    disable_menubar();
    giline_disable();
    toolbar_setoptions(0, 1, 1, 1, 1);
    // Remembered so that stretch_applies can tell this section's own points from those of the
    // sections below it.
    s.section = current_section()->rec.number;
    to_first_corner(s);
}

void on_end()
{
    snapmarker_off();
    g_state.reset();
    mode_finish_ui(0, STRETCH_COMMAND);
    mode_end_checkpoint(STRETCH_COMMAND);
}

// The pen colour of one recorded edge of an entry.
int edge_colour(const STRETCH_PNT& e, double angle)
{
    const COLOR_SETTINGS& c = program_settings().colors;
    switch (e.list) {
    case PL_OUTLINE: return c.outline;
    // A low area edge with angle -1 takes the null edge colour, the others the low area colour.
    case PL_LOWAREA: return angle == -1.0 ? c.nulledge : c.lowarea;
    default: return e.colour;
    }
}

}  // namespace

STRETCH_STATE* stretch_state() { return g_state.get(); }

void collect_stretchpnts(std::vector<STRETCH_PNT>& found, double xmin, double ymin, double xmax, double ymax)
{
    SECT_NODE* cur = current_section();
    if (!cur)
        return;
    const int section = cur->rec.number;
    const int detail_colour = program_settings().colors.detail;
    auto in_box = [&](const POINT_REC& p) { return inside(p, xmin, ymin, xmax, ymax); };
    // Outline and low area: closed runs.
    for (int list : {PL_OUTLINE, PL_LOWAREA}) {
        for (const std::vector<POINT_REC>& run : runs_of(list)) {
            const std::size_t n = run.size();
            for (std::size_t i = 0; i < n; ++i) {
                const POINT_REC& p = run[i];
                if (!in_box(p))
                    continue;
                STRETCH_PNT e;
                e.colour = detail_colour;
                e.x = p.x;
                e.y = p.y;
                e.id = p.id;
                e.list = list;
                e.section = section;
                if (n >= 2) {
                    // Neighbours wrap round the closed run: with four points, point 0 has 3 before
                    // it and 1 after it.
                    const POINT_REC& prev = run[(i + n - 1) % n];
                    const POINT_REC& next = run[(i + 1) % n];
                    // A point carries the angle of the edge that leaves it, so the edge arriving
                    // here has the previous point's angle.
                    e.edge_angle = p.angle;
                    e.prev_angle = prev.angle;
                    // An edge between two collected points is recorded once, by its first point.
                    // With points 1 and 2 of a square inside, 1 records the edges to 0 and 2, and
                    // 2 records only the edge to 3.
                    if (!in_box(prev) && n > 2) {
                        e.prev_x = prev.x;
                        e.prev_y = prev.y;
                    }
                    // A run of two has one edge: the first point records it,
                    // the second only when the first stays.
                    if (n > 2 || i == 0 || !in_box(next)) {
                        e.next_x = next.x;
                        e.next_y = next.y;
                        // Tells the drawing code whether the far end moves along or stays where it
                        // is.
                        e.next_inside = in_box(next) ? 1 : 0;
                    }
                }
                found.push_back(e);
            }
        }
    }
    // Details: open runs, each closed by a point carrying its code.
    POINT_REC rec;
    std::vector<POINT_REC> run;
    std::set<int> seen;
    for (int id = get_mem_list(PL_DETAILS); id != -1 && seen.insert(id).second; id = rec.next_id) {
        if (get_mem_rec(PL_DETAILS, id, rec) == -1)
            break;
        if (!is_separator(rec)) {
            // Points are held back until their closer is reached, because the closer's code
            // decides the colour of the whole run.
            run.push_back(rec);
            continue;
        }
        std::string abbreviation;
        int colour = detail_colour;
        std::int16_t kind = 0;
        get_detail_typeinfo(read_detail_code(rec.y).material, abbreviation, colour, kind);
        for (std::size_t i = 0; i < run.size(); ++i) {
            const POINT_REC& p = run[i];
            if (!in_box(p))
                continue;
            STRETCH_PNT e;
            e.colour = colour;
            e.x = p.x;
            e.y = p.y;
            e.id = p.id;
            e.list = PL_DETAILS;
            e.section = section;
            // An open run does not wrap, so its first point has no edge before it and its last
            // none after it.
            if (i > 0 && !in_box(run[i - 1])) {
                e.prev_x = run[i - 1].x;
                e.prev_y = run[i - 1].y;
            }
            if (i + 1 < run.size()) {
                e.next_x = run[i + 1].x;
                e.next_y = run[i + 1].y;
                e.next_inside = in_box(run[i + 1]) ? 1 : 0;
            }
            found.push_back(e);
        }
        run.clear();
    }
}

void collect_stretchtree(std::vector<STRETCH_PNT>& found, double xmin, double ymin, double xmax, double ymax)
{
    SECT_NODE* cur = current_section();
    if (!cur)
        return;
    // The current section comes first, then its children with their own subtrees, so found follows
    // tree order.
    collect_stretchpnts(found, xmin, ymin, xmax, ymax);
    std::set<int> seen{cur->rec.number};
    for (int child = cur->rec.first_child; child != -1 && seen.insert(child).second;) {
        SECT_NODE* node = sect_node_numbered(child);
        if (!node)
            break;
        // A Barrel Dormer is passed over together with everything below it, but its siblings are
        // still visited.
        if (node->rec.kind != SK_BARREL_DORMER) {
            set_current_section(node);
            collect_stretchtree(found, xmin, ymin, xmax, ymax);
            // The recursion works on the current section, so the caller's is put back after each
            // child.
            set_current_section(cur);
        }
        child = node->rec.next_sibling;
    }
}

// An entry must pass two tests: its list is switched on, and it either lies in the section the
// mode started with or children are included. Lists without a switch of their own pass the first.
int stretch_applies(const STRETCH_STATE& s, const STRETCH_PNT& e)
{
    const int allowed = e.list == PL_OUTLINE   ? s.stretch_outline
                        : e.list == PL_LOWAREA ? s.stretch_lowarea
                        : e.list == PL_DETAILS ? s.stretch_details
                                               : 1;
    return allowed && (s.stretch_children || e.section == s.section) ? 1 : 0;
}

// Returns 0 for an index out of range or an entry the choices leave out. With colour 0 the lines
// use the DC's present drawing mode, and with once set a line already drawn in this pass is
// skipped.
int draw_stretchedge(HDC dc, const STRETCH_STATE& s, int index, double dx, double dy, int colour, int once)
{
    if (index < 0 || index >= static_cast<int>(s.found.size()))
        return 0;
    const STRETCH_PNT& e = s.found[static_cast<std::size_t>(index)];
    if (!stretch_applies(s, e))
        return 0;
    const PNT2D p{e.x + dx, e.y + dy, 0};
    auto segment = [&](const PNT2D& a, const PNT2D& b, double angle) {
        // Inverting the same line twice would make it vanish, so shared edges are drawn only the
        // first time they come up.
        if (once && !addto_xorlinelist(a.x, a.y, b.x, b.y))
            return;
        if (colour) {
            draw_fixed_edge(dc, a, b, edge_colour(e, angle), 0);
            return;
        }
        world_moveto(dc, a.x, a.y);
        world_lineto(dc, b.x, b.y);
    };
    // An x of -1.0 marks a neighbour that was not recorded. A recorded previous point lies outside
    // the box, so that end stays put.
    if (e.prev_x != -1.0)
        segment(PNT2D{e.prev_x, e.prev_y, 0}, p, e.prev_angle);
    if (e.next_x != -1.0) {
        // With a point at (10, 10), its next at (30, 10) and dx = 5, the edge runs from (15, 10)
        // to (35, 10) if the next point is inside the box, otherwise to (30, 10).
        const PNT2D q = e.next_inside ? PNT2D{e.next_x + dx, e.next_y + dy, 0} : PNT2D{e.next_x, e.next_y, 0};
        segment(p, q, e.edge_angle);
    }
    return 1;
}

void draw_stretchpreview(HDC dc, const STRETCH_STATE& s)
{
    if (!dc)
        return;
    // The list of drawn lines covers one pass only; left over, it would suppress the lines of the
    // pass meant to erase them.
    clear_xorlinelist();
    const int old_rop = SetROP2(dc, R2_NOT);
    const double dx = s.current.x - s.locator.x, dy = s.current.y - s.locator.y;
    for (std::size_t i = 0; i < s.found.size(); ++i)
        draw_stretchedge(dc, s, static_cast<int>(i), dx, dy, 0, 1);
    SetROP2(dc, old_rop);
    free_xorlinelist();
}

int pick_stretchpnt(int px, int py, const std::vector<STRETCH_PNT>& found, PNT2D& out)
{
    PNT2D lo, hi;
    pick_box(px, py, lo, hi);
    // The original positions are tested, not the stretched ones, and the earliest entry in the
    // pick box wins.
    for (const STRETCH_PNT& e : found)
        if (point_in_box(PNT2D{e.x, e.y, 0}, lo, hi)) {
            out = PNT2D{e.x, e.y, 0};
            return 1;
        }
    return 0;
}

int store_stretchpnts(HDC dc, STRETCH_STATE& s)
{
    SECT_NODE* start = current_section();
    if (!start) {
        show_stringmsg(MSG_CURRENT_SECTION_NULL, "store_stretchpnts");
        return 0;
    }
    const double dx = s.current.x - s.locator.x, dy = s.current.y - s.locator.y;
    // The whole list is checked before anything is written, so a refusal leaves no section half
    // stretched. A point at x = 3 with dx = -5 would land at -2, where a negative x marks a
    // closer.
    for (const STRETCH_PNT& e : s.found)
        if (stretch_applies(s, e) && (e.x + dx < 0.0 || e.y + dy < 0.0)) {
            show_stringmsg(MSG_NEGATIVE_POINT, nullptr);
            s.found.clear();
            return 0;
        }
    std::set<int> touched;
    for (const STRETCH_PNT& e : s.found) {
        if (!stretch_applies(s, e))
            continue;
        SECT_NODE* node = sect_node_numbered(e.section);
        if (!node)
            continue;
        set_current_section(node);
        POINT_REC rec;
        // The stored record is read again so that its other fields survive; only x and y change.
        if (get_mem_rec(e.list, e.id, rec) == -1)
            continue;
        rec.x += dx;
        rec.y += dy;
        put_mem_rec(e.list, e.id, rec);
        touched.insert(e.section);
    }
    // Extents are recomputed once per changed section, after its last point has been written.
    for (int n : touched) {
        set_current_section(sect_node_numbered(n));
        update_sect_extents();
    }
    // The loops above switched sections, so the one current on entry is restored.
    set_current_section(start);
    project_changed();
    if (dc) {
        // The old edges wiped, the stretched ones drawn.
        const int screen = program_settings().colors.screen;
        // The entries still hold the old coordinates, which is what makes wiping possible. The
        // wiping is finished before any new edge is drawn, or it could cut through one.
        for (const STRETCH_PNT& e : s.found) {
            if (!stretch_applies(s, e))
                continue;
            const PNT2D p{e.x, e.y, 0};
            if (e.prev_x != -1.0)
                draw_fixed_edge(dc, PNT2D{e.prev_x, e.prev_y, 0}, p, screen, 0);
            if (e.next_x != -1.0)
                draw_fixed_edge(dc, p, PNT2D{e.next_x, e.next_y, 0}, screen, 0);
        }
        for (std::size_t i = 0; i < s.found.size(); ++i)
            draw_stretchedge(dc, s, static_cast<int>(i), dx, dy, 1, 0);
    }
    // The coordinates in the list are out of date once the points are stored.
    s.found.clear();
    return 1;
}

INT_PTR StretchDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    STRETCH_STATE* s = g_state.get();
    switch (message) {
    case WM_INITDIALOG:
        if (s) {
            CheckDlgButton(dialog, SD_OUTLINE, s->stretch_outline ? BST_CHECKED : BST_UNCHECKED);
            CheckDlgButton(dialog, SD_LOWAREA, s->stretch_lowarea ? BST_CHECKED : BST_UNCHECKED);
            CheckDlgButton(dialog, SD_DETAILS, s->stretch_details ? BST_CHECKED : BST_UNCHECKED);
            CheckDlgButton(dialog, SD_CHILDREN, s->stretch_children ? BST_CHECKED : BST_UNCHECKED);
        }
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case SD_OK:
            if (s) {
                // The choices are written only on OK, so a cancel leaves the state as it was.
                s->stretch_outline = IsDlgButtonChecked(dialog, SD_OUTLINE) == BST_CHECKED ? 1 : 0;
                s->stretch_lowarea = IsDlgButtonChecked(dialog, SD_LOWAREA) == BST_CHECKED ? 1 : 0;
                s->stretch_details = IsDlgButtonChecked(dialog, SD_DETAILS) == BST_CHECKED ? 1 : 0;
                s->stretch_children = IsDlgButtonChecked(dialog, SD_CHILDREN) == BST_CHECKED ? 1 : 0;
            }
            // open_stretchdlg redraws the preview only for a result of 1.
            EndDialog(dialog, 1);
            return TRUE;
        case SD_CANCEL:
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        default: break;
        }
        break;
    default: break;
    }
    return FALSE;
}

LRESULT cv_stretch(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
{
    // Handled before the state is looked up, because this message creates it.
    if (msg == UM_STARTMODE) {
        on_start();
        return 0;
    }
    if (msg == UM_ENDMODE) {
        on_end();
        return 0;
    }
    STRETCH_STATE* s = g_state.get();
    if (!s)
        return 0;
    switch (msg) {
    case WM_MOUSEMOVE: on_mousemove(*s, lparam); break;
    case WM_LBUTTONDOWN: on_lbutton(main, *s, lparam); break;
    case WM_RBUTTONDOWN: on_rbutton(main, *s); break;
    case WM_KEYDOWN: on_key(main, *s, static_cast<int>(wparam)); break;
    case UM_RESETCURSOR:
        if (s->step == 2)
            set_modecursor(CURSOR_CROSS2);
        break;
    case UM_REDRAWTEMP:
        // Puts back the figure of the running step; steps 0 and 3 have none on the screen.
        if (s->step == 1)
            toggle_box(*s);
        else if (s->step == 2)
            toggle_preview(*s);
        break;
    default: break;
    }
    return 0;
}
