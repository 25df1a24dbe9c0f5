/*
 * Turns mouse pixels into the world points that drawing works with, and keeps the reference point
 * and the set of selected sections. A pixel becomes an existing point or its plain world position,
 * which ortho and snapping then adjust relative to an origin. The reference mark and the selection
 * outlines are drawn with inverting raster modes, so the same call shows and removes them. Changes
 * to that state are therefore wrapped in two draws, one with the old state to erase and one with
 * the new; changing it between draws without the first leaves a stale mark.
 */
#include "planview/modes/inputpnt.h"

#include <cmath>
#include <memory>
#include <new>

#include "planview/draw/drawobjects.h"
#include "planview/modes/modes.h"
#include "planview/draw/planmarks.h"
#include "planview/bars/prompt.h"
#include "planview/modes/picking.h"
#include "planview/draw/viewmap.h"
#include "geometry/plan_scale.h"
#include "model/message.h"
#include "model/points.h"
#include "model/sections.h"
#include "model/settings.h"
#include "platform/gdi.h"

namespace {

constexpr double DEG = 3.14159265358979323846 / 180.0;

// Round half away from zero to a whole number.
double round_away(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

double distance(double x1, double y1, double x2, double y2) { return std::hypot(x2 - x1, y2 - y1); }

// The unit vector from (x1, y1) towards (x2, y2); the fallback when they
// coincide.
void direction(double x1, double y1, double x2, double y2, double fx, double fy, double& ux, double& uy)
{
    double d = distance(x1, y1, x2, y2);
    // Coinciding points have no direction, and dividing by their distance would fail.
    if (d == 0.0) {
        ux = fx;
        uy = fy;
        return;
    }
    ux = (x2 - x1) / d;
    uy = (y2 - y1) / d;
}

// The world vector of a bearing of unit length.
void bearing_vector(double bearing, double& ux, double& uy)
{
    // The point one unit from the origin has the vector's components as its coordinates.
    PNT2D o{0, 0, 0}, p;
    pnt_at_bearing(p, o, 1.0, bearing);
    ux = p.x;
    uy = p.y;
}

// The outline points of a section in their order (at most 500).
int section_outline(SECT_NODE* node, PNT2D* points)
{
    // get_pnt_array takes no section and works on the current one, so the node is made current for
    // the call and the former one put back. The buffer must hold MAX_POLY_PNTS points.
    SECT_NODE* was = current_section();
    set_current_section(node);
    int n = get_pnt_array(PL_OUTLINE, points, MAX_POLY_PNTS);
    set_current_section(was);
    return n;
}

SECT_NODE* section_by_number(int number)
{
    // Deleted sections stay in the list and are skipped, so an id kept after its section was
    // deleted gives null. The list still owns the node returned.
    for (auto& node : sec_list())
        if (node && !node->rec.deleted() && node->rec.number == number)
            return node.get();
    return nullptr;
}

// The section under a pixel by the selection's cycle counter; -1 none.
int section_at(int px, int py)
{
    // Callers must tell -1, nothing hit, from 0, which is the root section.
    int number = -1;
    if (!pick_sections_cycle(px, py, multisel().cycle, number))
        return -1;
    return number;
}

void draw_outline(HDC dc, SECT_NODE* node, PNT2D* points)
{
    int n = section_outline(node, points);
    if (n <= 0)
        return;
    char kind = node->rec.kind;
    std::int32_t sx = 0, sy = 0;
    // A cone or dome with fewer than three points lacks the centre and two arc points, and is
    // drawn as a plain polygon below.
    if ((kind == SK_CONE || kind == SK_DOME) && n >= 3) {
        // Centre c, first point a, second point b: the arc a to b about c
        // and, unless a and b lie on one line with c, its two radii.
        const PNT2D &c = points[0], &a = points[1], &b = points[2];
        double r = pnt_distance(c, a);
        std::int32_t cx = 0, cy = 0, ax = 0, ay = 0, bx = 0, by = 0, rx = 0, ry = 0;
        worldtoscreen(c.x, c.y, cx, cy);
        worldtoscreen(a.x, a.y, ax, ay);
        worldtoscreen(b.x, b.y, bx, by);
        worldtoscreen(c.x - r, c.y, rx, ry);
        // The pixel radius is measured along x only and used for both axes. The + 1 on the right
        // and bottom edges is there because GDI leaves those edges out of the bounding box.
        int rp = std::abs(rx - cx);
        if (ax == bx && ay == by)
            Ellipse(dc, cx - rp, cy - rp, cx + rp + 1, cy + rp + 1);
        else
            Arc(dc, cx - rp, cy - rp, cx + rp + 1, cy + rp + 1, ax, ay, bx, by);
        // Twice the signed area of triangle c, a, b. With c at the origin, a (10, 0) and b (0, 10)
        // give 100 and the radii are drawn; b (-10, 0) gives 0 and only the arc appears.
        double cross = (a.x - c.x) * (b.y - c.y) - (a.y - c.y) * (b.x - c.x);
        if (std::fabs(cross) > 0.0001) {
            MoveToEx(dc, bx, by, nullptr);
            LineTo(dc, cx, cy);
            LineTo(dc, ax, ay);
        }
        return;
    }
    worldtoscreen(points[0].x, points[0].y, sx, sy);
    MoveToEx(dc, sx, sy, nullptr);
    // Running to n inclusive with i % n closes the outline: four points give lines to 1, 2, 3 and
    // back to 0.
    for (int i = 1; i <= n; ++i) {
        const PNT2D& p = points[i % n];
        worldtoscreen(p.x, p.y, sx, sy);
        LineTo(dc, sx, sy);
    }
}

// With Attach on, the existing point picked at the pixel (1); else the
// pixel's world point (0).
int attach_or_pixel(int px, int py, int pick_flags, double& x, double& y)
{
    POINT_REC a, b;
    // The second point, b, is required by the call but not used here.
    if (program_settings().attachmode && pick_point(px, py, pick_flags, a, b, 0)) {
        x = a.x;
        y = a.y;
        return 1;
    }
    screentoworld(px, py, x, y);
    return 0;
}

// multisel_draw on the plan view's back buffer.
void multisel_redraw()
{
    HDC dc = init_mem_hdc(HDC_PLANVIEW, -1);
    if (!dc)
        return;
    multisel_draw(dc);
    release_mem_hdc(dc, HDC_PLANVIEW, -1);
}

}  // namespace

// ---- Snapping ----

double snapto(double length)
{
    double snapval = program_settings().snapval;
    if (snapval == 0.0)
        return length;
    // The snap value is in inches, converted here to world units.
    double step = snapval * world_units_per_foot() / 12.0;
    if (step == 0.0) {
        show_stringmsg(MSG_DIVIDE_BY_ZERO, "snapto");
        return length;
    }
    double sign = length > 0 ? 1.0 : (length < 0 ? -1.0 : 0.0);
    // Adding half a step with the length's own sign before truncating rounds to the nearest step,
    // halves away from zero. With step 6, a length of 8 gives 6, 9 gives 12 and -9 gives -12.
    return step * std::trunc((length + 0.5 * step * sign) / step);
}

void snap_point(double& x, double& y, double origin_x, double origin_y)
{
    // Only the offset from the origin is snapped, so the grid starts at the origin and not at
    // world zero.
    x = origin_x + snapto(x - origin_x);
    y = origin_y + snapto(y - origin_y);
}

void snap_point_along(double& x, double& y, double origin_x, double origin_y, double bearing, double& along,
                      double& across)
{
    double b = normalize_angle(bearing);
    // Along an axis the ordinary grid snap is enough, and the bearing only decides which offset
    // counts as along and which as across. Both are returned without sign.
    if (b == 0.0 || b == 90.0 || b == 180.0 || b == 270.0) {
        snap_point(x, y, origin_x, origin_y);
        double ax = std::fabs(x - origin_x), ay = std::fabs(y - origin_y);
        bool vertical = b == 90.0 || b == 270.0;
        along = vertical ? ay : ax;
        across = vertical ? ax : ay;
        return;
    }
    double ux = 0, uy = 0;
    bearing_vector(b, ux, uy);
    // The foot s of the perpendicular from the point to the line.
    double t = (x - origin_x) * ux + (y - origin_y) * uy;
    double sx = origin_x + t * ux, sy = origin_y + t * uy;
    // The two distances are snapped separately: with step 6, a point 8 along and 4 to the side
    // ends 6 along and 6 to the side.
    along = snapto(distance(origin_x, origin_y, sx, sy));
    across = snapto(distance(sx, sy, x, y));
    double ax = 0, ay = 0, cx = 0, cy = 0;
    // The distances carry no sign, so these unit vectors restore the side of the origin and of the
    // line. A fallback is used only where the distance is 0, and then adds nothing to the point.
    direction(origin_x, origin_y, sx, sy, ux, uy, ax, ay);
    direction(sx, sy, x, y, -uy, ux, cx, cy);
    x = origin_x + along * ax + across * cx;
    y = origin_y + along * ay + across * cy;
}

void ortho_point(double& x, double& y, double origin_x, double origin_y)
{
    if (!program_settings().orthomode)
        return;
    // The axis with the larger offset is kept and the other returns to the origin; equal offsets
    // keep x.
    if (std::fabs(y - origin_y) > std::fabs(x - origin_x))
        x = origin_x;
    else
        y = origin_y;
}

int get_inputpoint(int px, int py, double& x, double& y, int pick_flags, int input_flags, double origin_x,
                   double origin_y)
{
    int attached = attach_or_pixel(px, py, pick_flags, x, y);
    // Ortho also moves an attached point, so a result of 1 does not promise that x and y still
    // equal the picked point. Snapping below is for unattached points only.
    if (input_flags & IS_ORTHO)
        ortho_point(x, y, origin_x, origin_y);
    if (attached)
        return 1;
    if (input_flags & IS_SNAP_XY) {
        snap_point(x, y, origin_x, origin_y);
    } else if (input_flags & IS_SNAP_POLAR) {
        PNT2D o{origin_x, origin_y, 0}, p{x, y, 0};
        double bearing = round_away(pnt_bearing(o, p));
        // Brings the whole-degree bearing into 0 up to but not including 360: 359.6 rounds to 360
        // and becomes 0, and -90 becomes 270.
        bearing = std::fmod(std::fmod(bearing, 360.0) + 360.0, 360.0);
        double d = snapto(pnt_distance(o, p));
        pnt_at_bearing(p, o, d, bearing);
        x = p.x;
        y = p.y;
    }
    return 0;
}

int get_inputpoint_along(int px, int py, double& x, double& y, int pick_flags, int input_flags, double origin_x,
                         double origin_y, double bearing, double& along, double& across)
{
    int attached = attach_or_pixel(px, py, pick_flags, x, y);
    if (!attached && (input_flags & IS_SNAP_XY))
        snap_point_along(x, y, origin_x, origin_y, bearing, along, across);
    PNT2D o{origin_x, origin_y, 0}, p{x, y, 0};
    // Measured again from the final point, replacing what snap_point_along stored, so that
    // attached and unsnapped points get their distances too. The ortho and polar flags have no
    // effect in this function.
    along = std::fabs(dist_along_bearing(o, p, bearing));
    across = std::fabs(dist_along_bearing(o, p, normalize_angle(bearing + 90.0)));
    return attached;
}

double dist_along_bearing(const PNT2D& p, const PNT2D& q, double bearing)
{
    double d = pnt_distance(p, q);
    if (d == 0.0)
        return 0.0;
    // The projection of p to q on the bearing, with sign: a q 10 away gives 5 when it lies 60
    // degrees off the bearing and -5 at 120 degrees.
    return d * std::cos((pnt_bearing(p, q) - bearing) * DEG);
}

void offset_by_scaled(const PNT2D& a, const PNT2D& b, double fx, double fy, PNT2D& out)
{
    double w = world_units_per_foot();
    // Copying b first keeps its remaining members. Each axis then moves from b towards a: with 12
    // units per foot and fx 0.5, b.x 100 becomes 94 for a.x 0 and 106 for a.x 200. Equal
    // coordinates move down.
    out = b;
    out.x = a.x <= b.x ? b.x - w * fx : b.x + w * fx;
    out.y = a.y <= b.y ? b.y - w * fy : b.y + w * fy;
}

// ---- The reference point ----

REF_POINT& ref_point()
{
    static REF_POINT r;
    return r;
}

void draw_refpoint(HDC dc)
{
    const REF_POINT& r = ref_point();
    // An x of exactly -1 means that no reference point is set.
    if (!dc || r.x == -1.0 || !program_settings().show_refpnt || !pnt_in_window(r.x, r.y))
        return;
    std::int32_t sx = 0, sy = 0;
    worldtoscreen(r.x, r.y, sx, sy);
    // R2_NOT inverts the pixels whatever the pen colour, so a second call at the same place
    // removes the mark. The view and the display setting must be the same for both calls.
    int old_rop = SetROP2(dc, R2_NOT);
    HGDIOBJ old_pen = SelectObject(dc, thin_pen(CI_BLACK) ? reinterpret_cast<HGDIOBJ>(thin_pen(CI_BLACK))
                                                          : GetStockObject(BLACK_PEN));
    HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    for (int radius : {4, 7})
        Ellipse(dc, sx - radius, sy - radius, sx + radius + 1, sy + radius + 1);
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
    SetROP2(dc, old_rop);
}

void reset_refpoint()
{
    REF_POINT& r = ref_point();
    // Starts from the default record, which remains when there is no current section, when it is
    // the root, or when no first outline point is found.
    r = REF_POINT{};
    SECT_NODE* cur = current_section();
    if (!cur || cur->rec.number == 0)
        return;
    POINT_REC first, last;
    if (get_first_last_pnt(PL_OUTLINE, first, last) == 1) {
        r.x = first.x;
        r.y = first.y;
    }
}

void move_refpoint(HDC dc, double x, double y)
{
    // Erasing must come before the assignment, because draw_refpoint reads the position from the
    // shared record.
    draw_refpoint(dc);
    ref_point() = REF_POINT{x, y};
    draw_refpoint(dc);
}

void reset_refpoint_marked()
{
    HDC dc = init_mem_hdc(HDC_PLANVIEW, -1);
    // draw_refpoint accepts a null context, so the point is still reset when no back buffer is
    // available.
    draw_refpoint(dc);
    reset_refpoint();
    draw_refpoint(dc);
    if (dc)
        release_mem_hdc(dc, HDC_PLANVIEW, -1);
}

void move_refpoint_marked(double x, double y)
{
    HDC dc = init_mem_hdc(HDC_PLANVIEW, -1);
    move_refpoint(dc, x, y);
    if (dc)
        release_mem_hdc(dc, HDC_PLANVIEW, -1);
}

// ---- Multiple selection ----

MULTISEL_SET& multisel()
{
    static MULTISEL_SET m;
    return m;
}

void multisel_clear()
{
    MULTISEL_SET& m = multisel();
    // Old ids stay in the array, and count alone decides which are valid. Nothing is drawn here,
    // so outlines still showing must be erased with multisel_draw beforehand.
    m.count = 0;
    m.hovered = -1;
    m.cycle = 0;
}

void multisel_forget_hover() { multisel().hovered = -1; }
void multisel_set_mode(int on) { multisel().active = on ? 1 : 0; }
int multisel_mode() { return multisel().active; }

int multisel_contains(int id)
{
    const MULTISEL_SET& m = multisel();
    for (int i = 0; i < m.count; ++i)
        if (m.ids[static_cast<std::size_t>(i)] == id)
            return 1;
    return 0;
}

void multisel_add(int id)
{
    MULTISEL_SET& m = multisel();
    // A duplicate would have its outline drawn twice, which cancels it out. When the set is full
    // the id is dropped without notice.
    if (multisel_contains(id) || m.count >= MULTISEL_MAX)
        return;
    m.ids[static_cast<std::size_t>(m.count++)] = id;
}

void multisel_remove(int id)
{
    MULTISEL_SET& m = multisel();
    for (int i = 0; i < m.count; ++i) {
        if (m.ids[static_cast<std::size_t>(i)] != id)
            continue;
        // Closes the gap, so valid ids stay in 0..count - 1 in the order they were added.
        for (int j = i; j + 1 < m.count; ++j)
            m.ids[static_cast<std::size_t>(j)] = m.ids[static_cast<std::size_t>(j + 1)];
        --m.count;
        return;
    }
}

HPEN create_hilitepen()
{
    const PROGRAM_SETTINGS& s = program_settings();
    // The highlight thickness is added on both sides of the line: 2 with a highlight of 3 makes a
    // width of 8. The caller owns the pen and must delete it.
    return CreatePen(PS_SOLID, s.line_thickness + 2 * s.hilite_thickness, RGB(255, 255, 0));
}

void multisel_refresh(HWND window)
{
    // Advanced before the refresh so that the next pick in section_at uses the new counter.
    ++multisel().cycle;
    refresh_mousemove(window);
}

void multisel_prompt() { set_prompt("SELECT/DESELECT ROOF SECTIONS     T (Toggle Foreground Roof Section)"); }

void multisel_draw(HDC dc)
{
    if (!dc)
        return;
    // One buffer serves every outline in turn and then the hovered section's points. If it cannot
    // be allocated, nothing is drawn.
    std::unique_ptr<PNT2D[]> points(new (std::nothrow) PNT2D[MAX_POLY_PNTS]);
    if (!points)
        return;
    const MULTISEL_SET& m = multisel();
    HPEN pen = create_hilitepen();
    // Under R2_NOTXORPEN, drawing the same outline a second time restores the pixels beneath it.
    int old_rop = SetROP2(dc, R2_NOTXORPEN);
    HGDIOBJ old_pen = SelectObject(dc, pen);
    HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    for (int i = 0; i < m.count; ++i)
        if (SECT_NODE* node = section_by_number(m.ids[static_cast<std::size_t>(i)]))
            draw_outline(dc, node, points.get());
    SelectObject(dc, old_brush);
    // The pen has to leave the context before DeleteObject can free it.
    SelectObject(dc, old_pen);
    SetROP2(dc, old_rop);
    DeleteObject(pen);
    if (SECT_NODE* hovered = m.hovered >= 0 ? section_by_number(m.hovered) : nullptr) {
        int n = section_outline(hovered, points.get());
        // The pen is noted and selected again after the loop, so the caller's context keeps it
        // whatever the markers select.
        HGDIOBJ pen_before = GetCurrentObject(dc, OBJ_PEN);
        for (int i = 0; i < n; ++i)
            draw_pntmarker(dc, points[static_cast<std::size_t>(i)].x, points[static_cast<std::size_t>(i)].y);
        SelectObject(dc, pen_before);
    }
}

void multisel_hover(HWND, int px, int py)
{
    int id = section_at(px, py);
    if (id == 0)
        id = -1;  // the root
    // Moving within the same section needs no redraw.
    if (id == multisel().hovered)
        return;
    // Drawn with the old hover to erase it, then again below with the new one; both calls must see
    // the same selected ids.
    multisel_redraw();
    multisel().hovered = static_cast<std::int16_t>(id);
    multisel_redraw();
}

void multisel_toggle(HWND, int px, int py)
{
    int id = section_at(px, py);
    // Skips both a miss (-1) and the root (0), so neither can enter the set here.
    if (id <= 0)
        return;
    // The set changes only between the two draws: the first removes the outlines of the old set
    // and the second draws those of the new one.
    multisel_redraw();
    if (multisel_contains(id))
        multisel_remove(id);
    else
        multisel_add(id);
    multisel_redraw();
}
