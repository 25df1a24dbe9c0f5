/*
 * Turns pens, lines, arcs and arrows into output for the device that outdev_kind() reports: pixels
 * and display-list records on the screen, text commands for HPGL, DMPL and DXF, or GDI calls on
 * the printer. On a plot pass a primitive offsets its points, writes its output unless the pass
 * only measures, and then feeds the preview in the same coordinates. The shared plot_state()
 * carries the current stream, the DXF layer and the DXF pen point between calls, so dev_pen comes
 * before the primitives it applies to, and a move before its line. Solid screen lines can also be
 * batched through DEV_LINES.
 */
#include "planview/draw/devdraw.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

#include "planview/draw/drawmath.h"
#include "planview/draw/drawobjects.h"
#include "planview/draw/dlist.h"
#include "planview/draw/previewfeed.h"
#include "planview/hooks/plotstate.h"
#include "planview/draw/screendraw.h"
#include "planview/draw/viewmap.h"
#include "model/numtext.h"
#include "model/settings.h"
#include "platform/gdi.h"

namespace {

std::string hpgl_num(double v) { return c_fixed(v, 4); }
// The cast truncates toward zero, so 12.9 becomes 12 and -12.9 becomes -12.
std::string dmpl_num(double v) { return std::to_string(static_cast<long>(v)); }

// For lengths and coordinates only. Angles go straight to dxf_fmtnum, because scaling the drawing
// does not change them.
std::string dxf_num(double v) { return dxf_fmtnum(v * dxf_spacefactor()); }

// The three preview helpers take points that are already offset. They feed the preview lists even
// when there is no context to draw on.
void preview_moveto(HDC hdc, double x, double y)
{
    if (hdc)
        world_moveto(hdc, x, y);
    pp_setcurpos(x, y);
}

void preview_lineto(HDC hdc, double x, double y)
{
    if (hdc)
        world_lineto(hdc, x, y);
    pp_addline(x, y, 0);
}

void preview_arc(HDC hdc, double cx, double cy, double radius, double start, double end)
{
    if (hdc)
        draw_arc(hdc, cx, cy, radius, start, end);
    pp_addarc(cx, cy, radius, start, end);
}

void offset(PNT2D& p) { pp_offsetpoint(p.x, p.y); }

// HPGL offsets are in world units times the divisor.
double divisor() { return plot_state().hpgl_divisor == 0.0 ? 1.0 : plot_state().hpgl_divisor; }

bool writing() { return !measure_only(); }

// The selected pen's colour index on the screen.
int selected_pen_colour(HDC hdc)
{
    LOGPEN lp{};
    HGDIOBJ pen = GetCurrentObject(hdc, OBJ_PEN);
    if (pen && GetObjectA(pen, sizeof lp, &lp))
        return rgb_tocolorindex(lp.lopnColor);
    return CI_BLACK;
}

void printer_point(double x, double y, POINT& p)
{
    std::int32_t dx = 0, dy = 0;
    printer_worldtodevice(x, y, dx, dy);
    pp_checkoverflow(dx, dy);
    p = POINT{dx, dy};
}

}  // namespace

void plot_write(const std::string& text)
{
    if (std::ostream* out = plot_state().out)
        *out << text;
}

int plotter_sweep(double start_angle, double end_angle)
{
    // Equal bearings mean a full circle, and the subtraction below would give 0 for them.
    // Otherwise 350 to 10 gives -340, which becomes 20, and 0 to 90.75 truncates to 90.
    if (start_angle == end_angle)
        return 360;
    int sweep = static_cast<int>(end_angle - start_angle);
    return sweep < 0 ? sweep + 360 : sweep;
}

// ---- Pens ---------------------------------------------------------------------------------------

void printer_selectpen(int colour_index, int thick)
{
    PLOT_STATE& s = plot_state();
    const PROGRAM_SETTINGS& ps = program_settings();
    if (!s.printer_dc)
        return;
    int i = ps.printerplot_monochrome ? CI_BLACK : colour_index;
    if (i < 0 || i >= COLOR_COUNT)
        i = CI_BLACK;
    // The bold set needs both the caller's `thick` and the bold outline setting. If the chosen pen
    // was not created, the one already selected stays in place.
    HPEN pen = thick && ps.printerplot_boldoutline ? s.printer_boldpens[static_cast<std::size_t>(i)]
                                                   : s.printer_pens[static_cast<std::size_t>(i)];
    if (pen)
        SelectObject(s.printer_dc, pen);
}

void printer_textcolor(int colour_index)
{
    PLOT_STATE& s = plot_state();
    if (!s.printer_dc)
        return;
    SetTextColor(s.printer_dc,
                 program_settings().printerplot_monochrome ? RGB(0, 0, 0) : colorindex_torgb(colour_index));
}

void dev_pen(HDC hdc, int kind, int colour_index, int pen_index)
{
    PLOT_STATE& s = plot_state();
    bool known = kind >= 0 && kind < DRAW_KIND_COUNT;
    switch (outdev_kind()) {
    case OUTDEV_SCREEN:
        chng_col(hdc, kind, colour_index, pen_index);
        return;
    case OUTDEV_DXF:
        if (known)
            s.dxf_layer = dxf_layername(kind);
        return;
    case OUTDEV_HPGL:
    case OUTDEV_DMPL:
        // Pen file numbers start at 1, hence the -1. The stream stays current for every later
        // plot_write until another known kind is chosen; an unknown kind leaves it as it was.
        if (known)
            s.out = s.pen_files[static_cast<std::size_t>(draw_kind_penfile(kind) - 1)];
        return;
    case OUTDEV_PRINTER: {
        const COLOR_SETTINGS& c = program_settings().colors;
        // A value of -1 means the kind does not touch that attribute: plane labels set no pen,
        // while planes, panels and tiles set no text colour. The preview receives CLR_INVALID for
        // it, and the printer call is skipped.
        int pen = CI_BLACK, text = -1;
        bool thick = false;
        switch (kind) {
        case DRAW_OUTLINE:
            pen = text = c.outline;
            thick = true;
            break;
        case DRAW_LOWAREA: pen = text = c.lowarea; break;
        case DRAW_PLANE:
        case DRAW_PANEL:
        case DRAW_TILE: pen = c.panel; break;
        case DRAW_PLANELABEL:
            pen = -1;
            text = c.lowarea;
            break;
        case DRAW_DETAIL: pen = text = c.detail; break;
        case DRAW_PANELLABEL:
        case DRAW_BORDER:
        case DRAW_HEADER:
        case DRAW_DIMENSION:
        case DRAW_NOTE:
        case DRAW_ARROW: pen = text = c.letter; break;
        default: pen = text = CI_BLACK; break;
        }
        // The preview draws in the colours the printer will.
        auto rgb = [](int index) {
            return program_settings().printerplot_monochrome || index < 0 || index >= COLOR_COUNT
                       ? RGB(0, 0, 0)
                       : colorindex_torgb(index);
        };
        pp_setcolour(pen != -1 ? rgb(pen) : CLR_INVALID, text != -1 ? rgb(text) : CLR_INVALID);
        // A measuring pass leaves the printer's context untouched.
        if (!writing())
            return;
        if (text != -1)
            printer_textcolor(text);
        if (pen != -1)
            printer_selectpen(pen, thick ? 1 : 0);
        return;
    }
    default:
        return;
    }
}

// ---- HPGL --------------------------------------------------------------------------------------

void hpgl_moveto(HDC hdc, double x, double y)
{
    // The offset is in world units, so it has to be added before the division. With a divisor of
    // 10 and no offset, x = 5000 is written as 500.0000, and the preview gets 500 as well.
    pp_offsetpoint(x, y);
    double hx = x / divisor(), hy = y / divisor();
    if (writing())
        plot_write("PU;PA" + hpgl_num(hx) + "," + hpgl_num(hy) + ";\n");
    preview_moveto(hdc, hx, hy);
}

void hpgl_lineto(HDC hdc, double x, double y)
{
    pp_offsetpoint(x, y);
    double hx = x / divisor(), hy = y / divisor();
    if (writing())
        plot_write("PD;PA" + hpgl_num(hx) + "," + hpgl_num(hy) + ";\n");
    preview_lineto(hdc, hx, hy);
}

// Writes only the commands; dev_line feeds the preview for dashed lines. The line type stays in
// force on the plotter, so without the closing command the solid lines that follow would come out
// dashed.
void hpgl_dashedline(const PNT2D& p, const PNT2D& q)
{
    if (!writing())
        return;
    plot_write("PU;PA" + hpgl_num(p.x) + "," + hpgl_num(p.y) + ";\n");
    plot_write("LT 2;");
    plot_write("PD;PA" + hpgl_num(q.x) + "," + hpgl_num(q.y) + ";\n");
    plot_write(HPGL_SOLID_LINES);
}

void hpgl_arc(HDC hdc, const PNT2D& centre, double radius, const PNT2D& start, double start_angle,
              double end_angle)
{
    // The centre is offset here, but `start` is passed on as given because hpgl_moveto offsets it
    // itself. That move must come first: the arc command holds only the centre and sweep, and the
    // plotter takes the radius from the distance between its current position and the centre.
    PNT2D c = centre;
    offset(c);
    hpgl_moveto(hdc, start.x, start.y);
    double cx = c.x / divisor(), cy = c.y / divisor(), r = radius / divisor();
    if (writing())
        plot_write("PD;AA" + hpgl_num(cx) + "," + hpgl_num(cy) + "," +
                   std::to_string(plotter_sweep(start_angle, end_angle)) + ";\n");
    preview_moveto(hdc, cx, cy);
    preview_arc(hdc, cx, cy, r, start_angle, end_angle);
}

// ---- DMPL and DXF ------------------------------------------------------------------------------

void dmpldxf_moveto(HDC hdc, double x, double y)
{
    pp_offsetpoint(x, y);
    PLOT_STATE& s = plot_state();
    if (outdev_kind() == OUTDEV_DMPL) {
        if (writing())
            plot_write("U " + dmpl_num(x) + "," + dmpl_num(y) + ",\n");
    } else {
        // A DXF file has no move command, so the point is only remembered as the start of the next
        // LINE. This happens on a measuring pass too.
        sheet_to_dxf(x, y, s.dxf_x, s.dxf_y);
    }
    preview_moveto(hdc, x, y);
}

int dmpldxf_lineto(HDC hdc, double x, double y)
{
    bool dxf = outdev_kind() == OUTDEV_DXF;
    // This leaves before anything changes, so the DXF pen point stays at the last move and not at
    // the end of the skipped line.
    if (dxf && !dxf_layerison())
        return 0;
    pp_offsetpoint(x, y);
    PLOT_STATE& s = plot_state();
    if (dxf) {
        double ex = 0, ey = 0;
        sheet_to_dxf(x, y, ex, ey);
        if (writing())
            plot_write("  0\nLINE\n  8\n" + s.dxf_layer + "\n 10\n" + dxf_num(s.dxf_x) + "\n 20\n" + dxf_num(s.dxf_y) +
                       "\n 11\n" + dxf_num(ex) + "\n 21\n" + dxf_num(ey) + "\n");
        // The pen point advances even when nothing is written, so a run of lines continues from
        // the right place on both kinds of pass.
        s.dxf_x = ex;
        s.dxf_y = ey;
    } else if (writing()) {
        plot_write("D " + dmpl_num(x) + "," + dmpl_num(y) + ",\n");
    }
    preview_lineto(hdc, x, y);
    return 1;
}

// Takes points already transformed and offset, and leaves the preview to dev_line. L3 holds until
// L0 switches back, so the two must stay paired around the line.
void dmpl_dashedline(const PNT2D& p, const PNT2D& q)
{
    if (!writing())
        return;
    plot_write("U " + dmpl_num(p.x) + "," + dmpl_num(p.y) + ",\n");
    plot_write("L3\n");
    plot_write("D " + dmpl_num(q.x) + "," + dmpl_num(q.y) + ",\n");
    plot_write("L0\n");
}

// Unlike a solid line, this carries both ends itself and ignores the old pen point, but it still
// moves the pen point to q. The layer check and the preview belong to dev_line.
void dxf_dashedline(const PNT2D& p, const PNT2D& q)
{
    PLOT_STATE& s = plot_state();
    double px = 0, py = 0, qx = 0, qy = 0;
    sheet_to_dxf(p.x, p.y, px, py);
    sheet_to_dxf(q.x, q.y, qx, qy);
    if (writing())
        plot_write("  0\nLINE\n  8\n" + s.dxf_layer + "\n  6\nDOTTEDLINE\n 10\n" + dxf_num(px) + "\n 20\n" +
                   dxf_num(py) + "\n 11\n" + dxf_num(qx) + "\n 21\n" + dxf_num(qy) + "\n");
    s.dxf_x = qx;
    s.dxf_y = qy;
}

void dmpl_arccmd(const PNT2D& centre, int sweep)
{
    PNT2D c = centre;
    offset(c);
    if (writing())
        plot_write("CA " + dmpl_num(c.x) + "," + dmpl_num(c.y) + "," + std::to_string(sweep) + ",\n");
}

void dmpldxf_arc(HDC hdc, const PNT2D& centre, double radius, const PNT2D& start, const PNT2D&, double start_angle,
                 double end_angle)
{
    bool dxf = outdev_kind() == OUTDEV_DXF;
    if (dxf && !dxf_layerison())
        return;
    PLOT_STATE& s = plot_state();
    // The radius is a length, so it takes only the sheet scale, while the points below go through
    // the full transform.
    double r = radius * s.sheetfactor;
    PNT2D c = centre, p = start;
    plot_transform(p.x, p.y);
    plot_transform(c.x, c.y);
    dmpldxf_moveto(hdc, p.x, p.y);
    if (dxf) {
        // `c` itself must stay without the offset: dmpl_arccmd adds the offset to its own copy,
        // and the preview below makes another. Adding it to `c` here would count it twice in those
        // places.
        PNT2D oc = c;
        offset(oc);
        double cx = 0, cy = 0;
        sheet_to_dxf(oc.x, oc.y, cx, cy);
        if (writing()) {
            // The layer, centre and radius are common to both entities; only the name before them
            // and the two angles after them differ. The radius goes from thousandths to whole
            // sheet units, so 2500 becomes 2.5 before the space factor is applied.
            std::string head = "  8\n" + s.dxf_layer + "\n 10\n" + dxf_num(cx) + "\n 20\n" + dxf_num(cy) + "\n 40\n" +
                               dxf_num(r * 0.001) + "\n";
            if (start_angle == end_angle)
                plot_write("  0\nCIRCLE\n" + head);
            else
                plot_write("  0\nARC\n" + head + " 50\n" + dxf_fmtnum(start_angle) + "\n 51\n" +
                           dxf_fmtnum(end_angle) + "\n");
        }
    } else {
        dmpl_arccmd(c, plotter_sweep(start_angle, end_angle));
    }
    PNT2D oc = c;
    offset(oc);
    preview_arc(hdc, oc.x, oc.y, r, start_angle, end_angle);
}

// ---- Printer -------------------------------------------------------------------------------------

void printer_moveto(HDC hdc, double x, double y)
{
    pp_offsetpoint(x, y);
    PLOT_STATE& s = plot_state();
    if (writing() && s.printer_dc) {
        POINT p;
        printer_point(x, y, p);
        MoveToEx(s.printer_dc, p.x, p.y, nullptr);
    }
    preview_moveto(hdc, x, y);
}

void printer_lineto(HDC hdc, double x, double y)
{
    pp_offsetpoint(x, y);
    PLOT_STATE& s = plot_state();
    if (writing() && s.printer_dc) {
        POINT p;
        printer_point(x, y, p);
        LineTo(s.printer_dc, p.x, p.y);
    }
    preview_lineto(hdc, x, y);
}

void printer_arc(HDC hdc, const PNT2D& centre, double radius, double start_angle, double end_angle)
{
    PLOT_STATE& s = plot_state();
    PNT2D c = centre;
    offset(c);
    std::int32_t lx = 0, ty = 0, rx = 0, by = 0;
    printer_worldtodevice(c.x - radius, c.y - radius, lx, ty);
    printer_worldtodevice(c.x + radius, c.y + radius, rx, by);
    // Device coordinates decide how the arc is drawn. A box 2000 units wide gives 1000 and goes to
    // a single Arc call; one 2400 wide gives 1200 and is drawn as chords.
    double half_width = std::fabs(static_cast<double>(rx) - lx) / 2.0;
    if (half_width < 1025.0) {
        if (writing() && s.printer_dc) {
            // Arc uses these two points only for their direction from the centre, so they need not
            // lie on the circle. Placing them 1000 world units out keeps rounding to device units
            // from turning the direction much on a small arc.
            PNT2D ps, pe;
            pnt_at_bearing(ps, c, 1000.0, normalize_angle(start_angle));
            pnt_at_bearing(pe, c, 1000.0, normalize_angle(end_angle));
            POINT a, b;
            printer_point(ps.x, ps.y, a);
            printer_point(pe.x, pe.y, b);
            // Ends on one device point draw the whole circle: only for equal
            // bearings (a closed cone).
            if (a.x != b.x || a.y != b.y || start_angle == end_angle) {
                pp_checkoverflow(lx, ty);
                pp_checkoverflow(rx, by);
                // The box corners are sorted because a device axis may run against the world axis,
                // which would swap left with right or top with bottom.
                Arc(s.printer_dc, std::min(lx, rx), std::min(ty, by), std::max(lx, rx), std::max(ty, by), a.x, a.y,
                    b.x, b.y);
            }
        }
        preview_arc(hdc, c.x, c.y, radius, start_angle, end_angle);
        return;
    }
    // A measuring pass feeds the preview a true arc here, whereas a writing pass feeds it the
    // chords through printer_moveto and printer_lineto.
    if (!writing()) {
        preview_arc(hdc, c.x, c.y, radius, start_angle, end_angle);
        return;
    }
    // Chords measured in device units, drawn through the printer moves and
    // lines (which offset again: the points are taken from the given
    // centre).
    std::int32_t cx = 0, cy = 0, ex = 0, ey = 0;
    printer_worldtodevice(c.x, c.y, cx, cy);
    printer_worldtodevice(c.x + radius, c.y, ex, ey);
    std::vector<PNT2D> chord =
        arc_chord_points(centre, radius, start_angle, end_angle, std::fabs(static_cast<double>(ex) - cx));
    // Relies on arc_chord_points returning at least one point, since front() on an empty vector is
    // undefined.
    printer_moveto(hdc, chord.front().x, chord.front().y);
    for (std::size_t i = 1; i < chord.size(); ++i)
        printer_lineto(hdc, chord[i].x, chord[i].y);
}

// ---- Device-independent primitives --------------------------------------------------------------

void dev_line(HDC hdc, const PNT2D& p, const PNT2D& q, int style)
{
    int kind = outdev_kind();
    if (kind == OUTDEV_SCREEN) {
        // The line is recorded before any return below, so the display list holds it whether or
        // not its pixels are written now.
        dlist_add_line(hdc, p, q, style);
        if (dev_unpainted()) {
            // Where a solid line leaves the current position; a dotted
            // line is pixels alone.
            if (style != 1 && style != -1)
                world_moveto(hdc, q.x, q.y);
            return;
        }
        if (style == 1) {
            draw_dottedworldline(hdc, p, q, selected_pen_colour(hdc));
        } else if (style == -1) {
            draw_dottedworldline(hdc, p, q, program_settings().colors.screen);
        } else {
            world_moveto(hdc, p.x, p.y);
            world_lineto(hdc, q.x, q.y);
        }
        return;
    }
    bool dashed = style != 0;
    // Solid lines pass unoffset points on, because the move and line functions add the offset. The
    // dashed writers do not, so the dashed branches offset these copies first.
    PNT2D a = p, b = q;
    switch (kind) {
    case OUTDEV_HPGL:
        if (!dashed) {
            hpgl_moveto(hdc, p.x, p.y);
            hpgl_lineto(hdc, q.x, q.y);
            return;
        }
        offset(a);
        offset(b);
        a.x /= divisor();
        a.y /= divisor();
        b.x /= divisor();
        b.y /= divisor();
        hpgl_dashedline(a, b);
        break;
    case OUTDEV_PRINTER:
        if (!dashed) {
            printer_moveto(hdc, p.x, p.y);
            printer_lineto(hdc, q.x, q.y);
            return;
        }
        offset(a);
        offset(b);
        // The dots are drawn in the panel colour, or black for a monochrome plot, whatever pen
        // dev_pen selected. The corners are already offset, so they go straight to device units.
        if (writing() && plot_state().printer_dc) {
            POINT da, db;
            printer_point(a.x, a.y, da);
            printer_point(b.x, b.y, db);
            draw_dottedline(plot_state().printer_dc, da.x, da.y, db.x, db.y,
                            colorindex_torgb(program_settings().printerplot_monochrome
                                                 ? CI_BLACK
                                                 : program_settings().colors.panel),
                            5);
        }
        break;
    case OUTDEV_DMPL:
    case OUTDEV_DXF:
        plot_transform(a.x, a.y);
        plot_transform(b.x, b.y);
        if (!dashed) {
            dmpldxf_moveto(hdc, a.x, a.y);
            dmpldxf_lineto(hdc, b.x, b.y);
            return;
        }
        if (kind == OUTDEV_DXF && !dxf_layerison())
            return;
        offset(a);
        offset(b);
        if (kind == OUTDEV_DXF)
            dxf_dashedline(a, b);
        else
            dmpl_dashedline(a, b);
        break;
    default:
        return;
    }
    // Only dashed lines get this far, with `a` and `b` now in the pass's own coordinates. The
    // preview gets them dotted, and the last argument marks the segment as dashed in the lists,
    // where preview_lineto passes 0.
    if (hdc)
        draw_dottedworldline(hdc, a, b, CI_BLACK);
    pp_setcurpos(a.x, a.y);
    pp_addline(b.x, b.y, 1);
}

namespace {

// The ends kept by the DEV_LINES that holds them, and whether one does.
struct DEV_LINES_ROOM {
    std::array<PNT2D, 256> ends;
    bool taken = false;
};

DEV_LINES_ROOM& dev_lines_room()
{
    static DEV_LINES_ROOM room;
    return room;
}

// Whether lines drawn together while recording write no pixel (see
// DEV_LINES_UNPAINTED).
bool g_lines_unpainted = false;

}  // namespace

DEV_LINES::DEV_LINES(HDC hdc)
    : hdc_(hdc), kept_(hdc && outdev_kind() == OUTDEV_SCREEN && SCREEN_MAP(view_window()).valid() &&
                       !dev_lines_room().taken)
{
    // Each line takes two ends, so room for 128 lines needs 256 points.
    static_assert(2 * ROOM == std::tuple_size_v<decltype(DEV_LINES_ROOM::ends)>);
    if (kept_) {
        dev_lines_room().taken = true;
        ends_ = dev_lines_room().ends.data();
    }
}

DEV_LINES::~DEV_LINES()
{
    if (!kept_)
        return;
    // The flush has to come before the room is released, as the next holder writes into the same
    // array.
    flush();
    dev_lines_room().taken = false;
}

void DEV_LINES::flush()
{
    if (lines_ == 0)
        return;
    const std::size_t n = lines_;
    // Cleared at once, so the batch is empty again on every way out and the same lines are not
    // recorded twice.
    lines_ = 0;
    // Recorded with the pen dev_line records each with, then drawn as
    // dev_line draws each: a move to its start's pixel and a line to its end's.
    dlist_add_solid_lines(reinterpret_cast<HPEN>(GetCurrentObject(hdc_, OBJ_PEN)), ends_, n);
    const SCREEN_MAP map(view_window());
    if (dev_unpainted()) {
        // Only the current position is set, to the end of the last line; for three lines that is
        // ends_[5].
        const POINT end = map.pixel(ends_[2 * n - 1].x, ends_[2 * n - 1].y);
        MoveToEx(hdc_, end.x, end.y, nullptr);
        return;
    }
    std::array<POINT, 2 * ROOM> pixels;
    for (std::size_t i = 0; i < 2 * n; i += 2) {
        const PNT2D &p = ends_[i], &q = ends_[i + 1];
        // A start equal to the previous line's end reuses that pixel. For a closed triangle,
        // stored as AB, BC, CA, four points are mapped instead of six; the final A is mapped again
        // because only neighbours are compared.
        pixels[i] = i > 0 && p.x == ends_[i - 1].x && p.y == ends_[i - 1].y ? pixels[i - 1] : map.pixel(p.x, p.y);
        pixels[i + 1] = map.pixel(q.x, q.y);
    }
    // PolyPolyline wants a point count for each polyline, and every one here is a separate line of
    // two points. The table is filled on first use and then shared.
    static const std::array<DWORD, ROOM> twos = [] {
        std::array<DWORD, ROOM> a;
        a.fill(2);
        return a;
    }();
    PolyPolyline(hdc_, pixels.data(), twos.data(), static_cast<DWORD>(n));
    // PolyPolyline neither uses nor moves the current position, so it is set here to where a
    // LineTo would have left it.
    MoveToEx(hdc_, pixels[2 * n - 1].x, pixels[2 * n - 1].y, nullptr);
}

// The earlier flag is saved so that these objects can nest: ending an inner one puts back the
// outer one's state. They must therefore end in reverse order. With `on` false the flag is neither
// set nor restored.
DEV_LINES_UNPAINTED::DEV_LINES_UNPAINTED(bool on) : on_(on), was_(g_lines_unpainted)
{
    if (on_)
        g_lines_unpainted = true;
}

void DEV_LINES_UNPAINTED::end()
{
    if (on_)
        g_lines_unpainted = was_;
    // Makes a second call do nothing, so the destructor is harmless after an explicit end().
    on_ = false;
}

// Both conditions are needed: pixels may be skipped only while the list is recording, or the line
// would be left in neither place.
bool dev_unpainted() { return g_lines_unpainted && dlist_recording(); }

void dev_arc(HDC hdc, const PNT2D& start, const PNT2D& centre, const PNT2D& end)
{
    double sa = vector_angle(centre, start);
    double ea = vector_angle(centre, end);
    // The radius comes from the start point alone; the end point gives only a bearing. With the
    // centre at 0,0, a start at 10,0 and an end at 0,25 the radius is 10.
    double r = pnt_distance(centre, start);
    switch (outdev_kind()) {
    case OUTDEV_SCREEN:
        dlist_add_arc(hdc, start, end, centre);
        draw_arc(hdc, centre.x, centre.y, r, sa, ea);
        break;
    case OUTDEV_HPGL: hpgl_arc(hdc, centre, r, start, sa, ea); break;
    case OUTDEV_PRINTER: printer_arc(hdc, centre, r, sa, ea); break;
    case OUTDEV_DMPL:
    case OUTDEV_DXF: dmpldxf_arc(hdc, centre, r, start, end, sa, ea); break;
    default: break;
    }
}

void dev_poly4(HDC hdc, const PNT2D& head, const PNT2D& tail, const PNT2D& barb1, const PNT2D& barb2)
{
    // An arrow on a layer that is not exported leaves nothing, neither in
    // the file nor on the preview (as lines do).
    if (outdev_kind() == OUTDEV_DXF && !dxf_layerison())
        return;
    // The points are transformed and offset once here, so the code below uses the preview helpers
    // directly; dmpldxf_moveto and dmpldxf_lineto would add the offset again.
    PNT2D pts[4] = {head, tail, barb1, barb2};
    for (PNT2D& p : pts) {
        plot_transform(p.x, p.y);
        offset(p);
    }
    const PNT2D &h = pts[0], &t = pts[1], &b1 = pts[2], &b2 = pts[3];
    preview_moveto(hdc, h.x, h.y);
    preview_lineto(hdc, t.x, t.y);
    preview_moveto(hdc, b1.x, b1.y);
    preview_lineto(hdc, h.x, h.y);
    preview_moveto(hdc, b2.x, b2.y);
    preview_lineto(hdc, h.x, h.y);
    PLOT_STATE& s = plot_state();
    if (writing() && outdev_kind() == OUTDEV_DXF) {
        std::string text = "  0\nPOLYLINE\n  8\n" + s.dxf_layer + "\n 66\n1\n";
        // Passing through the head twice lets one unbroken polyline cover the shaft and both
        // barbs.
        for (const PNT2D* v : {&t, &h, &b1, &h, &b2}) {
            double x = 0, y = 0;
            sheet_to_dxf(v->x, v->y, x, y);
            text += "  0\nVERTEX\n  8\n" + s.dxf_layer + "\n 10\n" + dxf_num(x) + "\n 20\n" + dxf_num(y) + "\n";
        }
        text += "  0\nSEQEND\n";
        plot_write(text);
    }
    // The pen point follows the polyline to its last vertex, the second barb, on measuring passes
    // as well.
    sheet_to_dxf(b2.x, b2.y, s.dxf_x, s.dxf_y);
}
