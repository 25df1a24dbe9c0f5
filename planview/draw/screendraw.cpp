/*
 * Draws the plan view through GDI: pixel_of turns world points into pixels, which then go to
 * lines, arcs, texts and rectangles. Section geometry is not kept here but fetched with
 * get_pnt_array for whichever section is current. clear_planview builds the view in layers, from
 * fill and shade through plan image and limit frame to helplines, highlights and underlay, and
 * that order decides what covers what. draw_details also serves plots, where it feeds a shared
 * sorted list of material numbers that stays until clear_dtlmatnumlist. install_planview_drawing
 * hands opening, wiping and clearing of the back buffer to the model as callbacks.
 */
#include "planview/draw/screendraw.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "planview/hooks/annothooks.h"
#include "planview/draw/devdraw.h"
#include "planview/draw/drawmath.h"
#include "planview/draw/drawobjects.h"
#include "planview/draw/dlist.h"
#include "planview/hooks/quotestate.h"
#include "planview/hooks/dxfhooks.h"
#include "planview/modes/inputpnt.h"
#include "planview/draw/navigate.h"
#include "planview/draw/labels.h"
#include "planview/draw/planmarks.h"
#include "planview/hooks/plotstate.h"
#include "planview/modes/sectchoose.h"
#include "planview/draw/viewmap.h"
#include "geometry/conventions.h"
#include "materials/details.h"
#include "model/message.h"
#include "model/planview_hooks.h"
#include "model/points.h"
#include "model/sections.h"
#include "model/settings.h"
#include "platform/gdi.h"

namespace {

POINT pixel_of(double x, double y)
{
    std::int32_t sx = 0, sy = 0;
    worldtoscreen(x, y, sx, sy);
    return POINT{sx, sy};
}

// With a null object the context keeps what it had selected. Nothing is returned, so a caller that
// must restore the earlier object has to save it beforehand, as draw_pointlist does.
template <typename H>
void select_if(HDC hdc, H object)
{
    if (object)
        SelectObject(hdc, object);
}

int background_index() { return program_settings().colors.screen; }

// A font of init_logfont's face with the given cell and escapement (tenths
// of a degree).
HFONT make_logfont(int height, int width, int escapement)
{
    LOGFONTA lf;
    init_logfont(lf);
    lf.lfHeight = height;
    lf.lfWidth = width;
    // GDI wants both angles equal in its default graphics mode, so a turned text has its letters
    // turned with its baseline; 900 makes it read upward.
    lf.lfEscapement = lf.lfOrientation = escapement;
    // The caller owns the font and must deselect it before deleting it.
    return CreateFontIndirectA(&lf);
}

SIZE text_size(HDC hdc, const char* text)
{
    SIZE size{0, 0};
    GetTextExtentPoint32A(hdc, text, static_cast<int>(std::strlen(text)), &size);
    return size;
}

// LineTo leaves out the end pixel (x2, y2). draw_dot relies on this to set a single pixel with a
// thin pen, and lines that meet must each start on the shared pixel.
void pixel_line(HDC hdc, int x1, int y1, int x2, int y2)
{
    MoveToEx(hdc, x1, y1, nullptr);
    LineTo(hdc, x2, y2);
}

}  // namespace

// ---- World-coordinate wrappers ----------------------------------------------------------

void world_moveto(HDC hdc, double x, double y)
{
    POINT p = pixel_of(x, y);
    MoveToEx(hdc, p.x, p.y, nullptr);
}

void world_lineto(HDC hdc, double x, double y)
{
    POINT p = pixel_of(x, y);
    LineTo(hdc, p.x, p.y);
}

void draw_dot(HDC hdc, double x, double y)
{
    POINT p = pixel_of(x, y);
    pixel_line(hdc, p.x, p.y, p.x + 1, p.y);
}

void draw_worldrect(HDC hdc, double x1, double y1, double x2, double y2)
{
    // Rectangle leaves out the right column and bottom row, and no pixel is added here, unlike in
    // the background fill.
    POINT a = pixel_of(x1, y1), b = pixel_of(x2, y2);
    Rectangle(hdc, a.x, a.y, b.x, b.y);
}

void draw_dottedworldline(HDC hdc, const PNT2D& p, const PNT2D& q, int colour_index)
{
    POINT a = pixel_of(p.x, p.y), b = pixel_of(q.x, q.y);
    draw_dottedline(hdc, a.x, a.y, b.x, b.y, colorindex_torgb(colour_index), 3);
}

void xor_line(HDC hdc, double x1, double y1, double x2, double y2, int pen_set)
{
    // R2_NOT ignores the pen's colour and inverts the pixels below, so the pen only decides how
    // wide the line is. Erasing therefore needs the same pen_set as drawing did.
    HPEN pen = pen_set == 0 ? thin_pen(CI_BLACK) : line_pen(CI_BLACK);
    SelectObject(hdc, pen ? reinterpret_cast<HGDIOBJ>(pen) : GetStockObject(BLACK_PEN));
    int previous = SetROP2(hdc, R2_NOT);
    world_moveto(hdc, x1, y1);
    world_lineto(hdc, x2, y2);
    SetROP2(hdc, previous);
}

std::vector<PNT2D> arc_chord_points(const PNT2D& centre, double radius, double start, double end,
                                    double radius_units)
{
    std::vector<PNT2D> points;
    auto at = [&](double bearing) {
        PNT2D p;
        pnt_at_bearing(p, centre, radius, normalize_angle(bearing));
        return p;
    };
    // Taking the difference through normalize_angle gives an arc across bearing 0 its real span:
    // 350 to 10 is 20 degrees. Equal bearings give 0, which is turned into a full circle.
    double span = normalize_angle(end - start);
    if (span == 0.0)
        span = 360.0;
    if (radius_units == 0.0) {
        points.push_back(at(start));
        points.push_back(at(end));
        return points;
    }
    // By the law of cosines a chord of 32 units spans an angle with cosine (2r² - 32²) / 2r². For
    // a radius of 32 units that is (2048 - 1024) / 2048 = 0.5, a step of 60 degrees. Below 16
    // units no chord of 32 fits in the circle; the clamp then holds the cosine at -1 and the step
    // at 180 degrees.
    double r2 = 2.0 * radius_units * radius_units;
    double c = std::clamp((r2 - 1024.0) / r2, -1.0, 1.0);
    double step = std::acos(c) * geom::RAD_TO_DEG;
    // For an enormous radius the 1024 is lost in rounding, the cosine becomes 1 and the step 0,
    // and the count below would never end. One chord over the whole span is used instead.
    if (!(step > 0.0))
        step = span;
    int n = 0;
    // Counts the steps rounded up, then shrinks them to equal size, so no chord exceeds the wanted
    // length. A span of 90 with a step of 60 gives n = 2 and a step of 45: points at start, start
    // + 45 and end.
    for (double rest = span; rest > 0.0; rest -= step)
        ++n;
    step = span / n;
    for (int i = 0; i < n; ++i)
        points.push_back(at(start + i * step));
    // The end is computed from its own bearing and not from the summed steps, so rounding cannot
    // leave the arc short of it.
    points.push_back(at(end));
    return points;
}

void draw_arc(HDC hdc, double cx, double cy, double radius, double start, double end)
{
    POINT a = pixel_of(cx - radius, cy - radius), b = pixel_of(cx + radius, cy + radius);
    PNT2D centre{cx, cy, 0};
    // The width is widened to 64 bits before subtracting, since the difference of two 32-bit pixel
    // positions can overflow at high zoom.
    if (std::llabs(static_cast<long long>(b.x) - a.x) > 32768) {
        POINT c = pixel_of(cx, cy), r = pixel_of(cx + radius, cy);
        // The chord length is measured in device pixels, so the radius is passed as its pixel
        // width while the points come back in world units.
        std::vector<PNT2D> chord = arc_chord_points(centre, radius, start, end, std::abs(r.x - c.x));
        world_moveto(hdc, chord.front().x, chord.front().y);
        for (std::size_t i = 1; i < chord.size(); ++i)
            world_lineto(hdc, chord[i].x, chord[i].y);
        return;
    }
    // Arc uses these two points only for the direction of the rays from the centre. Placing them
    // well outside the circle, at least 1000 world units away, keeps the rounding to whole pixels
    // from turning the ends of a small arc.
    double d = std::max(2.0 * radius, 1000.0);
    PNT2D ps, pe;
    pnt_at_bearing(ps, centre, d, normalize_angle(start));
    pnt_at_bearing(pe, centre, d, normalize_angle(end));
    POINT s = pixel_of(ps.x, ps.y), e = pixel_of(pe.x, pe.y);
    // Ends on one pixel would make the device draw the whole circle: that is
    // wanted only when the two bearings are the same (a closed cone).
    if (s.x == e.x && s.y == e.y && start != end)
        return;
    Arc(hdc, std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y), s.x, s.y, e.x, e.y);
}

void draw_worldtext(HDC hdc, const char* text, double x, double y, int alignment)
{
    if (outdev_kind() != OUTDEV_SCREEN || !text)
        return;
    // Recorded before the window test, so a text outside the present window still gets into the
    // display list.
    dlist_add_text(hdc, PNT2D{x, y, 0}, text, alignment);
    if (!pnt_in_window(x, y))
        return;
    POINT p = pixel_of(x, y);
    int n = static_cast<int>(std::strlen(text));
    // The shift by half the text's extent centres it only while the context's own alignment is
    // left and top; this routine does not set the alignment.
    if (alignment == 5) {
        SIZE size = text_size(hdc, text);
        p.x -= size.cx / 2;
        p.y -= size.cy / 2;
    }
    TextOutA(hdc, p.x, p.y, text, n);
}

UINT place_labeltext(HDC hdc, const char* text, double x, double y, int code, POINT& p)
{
    // The height comes from the font selected now, so the label font must be selected before this
    // is called. With h = 16 and the point at pixel row 200, code 16 puts the text in rows 184 to
    // 200, code 12 in 168 to 184, code 15 in 152 to 168; below the point, code 19 starts at row
    // 200, code 14 at 216 and code 20 at 232.
    TEXTMETRICA tm{};
    GetTextMetricsA(hdc, &tm);
    int h = tm.tmHeight;
    p = pixel_of(x, y);
    switch (code) {
    case 12:
    case 18:
        p.y -= h;
        return TA_CENTER | TA_BOTTOM;
    case 13: {
        SIZE size = text_size(hdc, text);
        p.x -= size.cx / 2;
        p.y -= size.cy / 2;
        return TA_LEFT | TA_TOP;
    }
    case 14:
    case 17:
        p.y += h;
        return TA_CENTER | TA_TOP;
    case 15:
        p.y -= 2 * h;
        return TA_CENTER | TA_BOTTOM;
    case 16:
        p.y -= h;
        return TA_CENTER | TA_TOP;
    case 19:
        return TA_CENTER | TA_TOP;
    case 20:
        p.y += 2 * h;
        return TA_CENTER | TA_TOP;
    // An unknown code leaves the text on the point's own pixel in whatever alignment the context
    // already has.
    default:
        return GetTextAlign(hdc);
    }
}

void draw_labeltext(HDC hdc, const char* text, double x, double y, int code)
{
    if (outdev_kind() != OUTDEV_SCREEN || !text)
        return;
    HGDIOBJ old_font = SelectObject(hdc, label_font() ? reinterpret_cast<HGDIOBJ>(label_font()) : GetStockObject(SYSTEM_FONT));
    UINT old_align = GetTextAlign(hdc);
    POINT p{};
    const UINT align = place_labeltext(hdc, text, x, y, code, p);
    SetTextAlign(hdc, align);
    // Unpainted, only a text that moves the current position is written
    // (for the position it leaves).
    if (!dev_unpainted() || (align & TA_UPDATECP))
        TextOutA(hdc, p.x, p.y, text, static_cast<int>(std::strlen(text)));
    SetTextAlign(hdc, old_align);
    SelectObject(hdc, old_font);
}

// ---- Pixel routines -------------------------------------------------------------------------

void draw_dottedline(HDC hdc, int x1, int y1, int x2, int y2, COLORREF colour, int step)
{
    int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    if (dx == 0 && dy == 0)
        return;
    // A step of 0 or less would keep the loops below from reaching their end.
    if (step < 1)
        step = 1;
    // Walks along the longer axis so that the dots stay evenly spaced, and swaps the ends so that
    // the walk runs upward. From (10, 0) to (0, 5) with step 3 it starts at x = 0, y = 5.5 and
    // adds -1.5 to y each time, setting (0, 5), (3, 4), (6, 2) and (9, 1). The half added at the
    // start turns the truncation into rounding.
    if (dy < dx) {
        if (x1 > x2) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        double y = y1 + 0.5;
        double inc = static_cast<double>(y2 - y1) / (x2 - x1) * step;
        for (int x = x1; x < x2; x += step, y += inc)
            SetPixel(hdc, x, static_cast<int>(y), colour);
    } else {
        if (y1 > y2) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        double x = x1 + 0.5;
        double inc = static_cast<double>(x2 - x1) / (y2 - y1) * step;
        for (int y = y1; y < y2; y += step, x += inc)
            SetPixel(hdc, static_cast<int>(x), y, colour);
    }
}

void draw_dottedrect(HDC hdc, int left, int top, int right, int bottom, COLORREF colour, int step)
{
    draw_dottedline(hdc, left, top, right, top, colour, step);
    draw_dottedline(hdc, right, top, right, bottom, colour, step);
    draw_dottedline(hdc, right, bottom, left, bottom, colour, step);
    draw_dottedline(hdc, left, bottom, left, top, colour, step);
}

// ---- Plan view --------------------------------------------------------------------------------

void chng_col(HDC hdc, int kind, int colour_index, int pen_index)
{
    if (outdev_kind() != OUTDEV_SCREEN) {
        show_message("ERROR(chng_col): called by plot");
        return;
    }
    const COLOR_SETTINGS& c = program_settings().colors;
    // -1 means that the kind leaves the pen alone; DRAW_PLANELABEL changes only the text colour.
    int pen = -1, text = -1;
    switch (kind) {
    case DRAW_OUTLINE: pen = text = c.outline; break;
    case DRAW_LOWAREA: pen = text = c.lowarea; break;
    case DRAW_PLANE:
    case DRAW_PANEL:
    case DRAW_TILE:
        pen = pen_index;
        text = c.letter;
        break;
    case DRAW_PLANELABEL: text = c.lowarea; break;
    case DRAW_DETAIL: pen = text = colour_index; break;
    case DRAW_PANELLABEL:
    case DRAW_BORDER:
    case DRAW_HEADER:
    case DRAW_DIMENSION:
    case DRAW_NOTE:
    case DRAW_ARROW: pen = text = c.letter; break;
    default: pen = text = CI_BLACK; break;
    }
    // While a quote is rendered the same choice goes through the quote functions, and planes,
    // panels and tiles take the panel colour in place of the caller's pen.
    if (get_quote_render_mode() != 0) {
        if (kind == DRAW_PLANE || kind == DRAW_PANEL || kind == DRAW_TILE)
            pen = c.panel;
        if (pen != -1)
            quote_select_pen(hdc, pen);
        quote_set_textcolor(hdc, text);
        return;
    }
    if (pen != -1)
        select_if(hdc, line_pen(pen));
    SetTextColor(hdc, colorindex_torgb(text));
}

void draw_pointlist(HDC hdc, int list, int n, int visible)
{
    const COLOR_SETTINGS& c = program_settings().colors;
    int colour = list == PL_OUTLINE ? c.outline : list == PL_LOWAREA ? c.lowarea : c.detail;
    if (visible == 0)
        colour = c.screen;
    std::vector<PNT2D> pts(MAX_POLY_PNTS + 1);
    int count = get_pnt_array(list, pts.data(), n);
    // Stops on a negative result as well as on a list too short to give an edge.
    if (count < 2)
        return;
    HGDIOBJ old_pen = SelectObject(hdc, line_pen(colour) ? reinterpret_cast<HGDIOBJ>(line_pen(colour))
                                                           : GetStockObject(BLACK_PEN));
    // Erasing paints over the old lines in the background colour, which works only if the pen is
    // copied; an inverting mode left in the context would spoil it.
    int old_rop = SetROP2(hdc, R2_COPYPEN);
    for (int i = 0; i < count; ++i) {
        const PNT2D& a = pts[static_cast<std::size_t>(i)];
        // The modulo closes the polygon from the last point to the first. A two-point detail run
        // is thus drawn there and back along the same line.
        const PNT2D& b = pts[static_cast<std::size_t>((i + 1) % count)];
        // An edge's flag sits on the point it starts from, so the pen is chosen anew for each
        // edge. When erasing, the background pen selected above stays in use for all edges.
        if (list == PL_LOWAREA && visible != 0)
            select_if(hdc, line_pen(a.flag == 1 ? c.nulledge : c.lowarea));
        world_moveto(hdc, a.x, a.y);
        world_lineto(hdc, b.x, b.y);
    }
    SetROP2(hdc, old_rop);
    SelectObject(hdc, old_pen);
}

// With run 2, material 15, abbreviation AB and a star, the screen label is "15-2 (AB)*" when all
// options are on and "(AB)*" when only abbreviations are. On a plot it is "15 (AB)", never with
// run number or star, and with plot material numbers off it stays empty even if abbreviations are
// on.
std::string detail_run_label(int screen, int run, int material, const std::string& abbreviation, bool starred)
{
    const PROGRAM_SETTINGS& s = program_settings();
    std::string label;
    bool abbreviated = s.draw_dtlabbrevs && !abbreviation.empty();
    if (!screen) {
        if (!s.plot_dtlmatnums)
            return label;
        label = std::to_string(material);
        if (abbreviated)
            label += " (" + abbreviation + ")";
        return label;
    }
    if (s.draw_dtlnums && s.draw_dtlmatnums)
        label = std::to_string(material) + "-" + std::to_string(run);
    else if (s.draw_dtlnums)
        label = std::to_string(run);
    else if (s.draw_dtlmatnums)
        label = std::to_string(material);
    if (abbreviated)
        label += (label.empty() ? "(" : " (") + abbreviation + ")";
    if (!label.empty() && starred)
        label += "*";
    return label;
}

int draw_details(HDC hdc)
{
    const PROGRAM_SETTINGS& s = program_settings();
    bool screen = outdev_kind() == OUTDEV_SCREEN;
    // Room for a run's points, written by get_pnt_array before they are
    // read: kept from call to call rather than made (and cleared) for each
    // section drawn.
    thread_local std::array<PNT2D, MAX_POLY_PNTS + 1> room;
    PNT2D* pts = room.data();
    for (int n = 0;; ++n) {
        int count = get_pnt_array(PL_DETAILS, pts, n);
        // A negative count marks the end of the runs. Any other count but 2 skips just that run,
        // and n still advances, so the labels show the run's own index and not a count of the
        // drawn ones.
        if (count < 0)
            break;
        if (count != 2)
            continue;
        // A run without material is shown on the screen only.
        const DETAIL_CODE code = read_detail_code(pts[2].y);
        if (code.choice == -1 && !screen)
            continue;
        const int material = code.material;
        const bool starred = code.override;
        std::string abbreviation;
        int colour = s.colors.detail;
        std::int16_t type_kind = 0;
        get_detail_typeinfo(material, abbreviation, colour, type_kind);
        dev_pen(hdc, DRAW_DETAIL, colour, 0);
        dev_line(hdc, pts[0], pts[1], 0);

        std::string label = detail_run_label(screen ? 1 : 0, n, material, abbreviation, starred);
        // Only materials whose label is really drawn enter the plot's list, so with plot material
        // numbers off nothing is added.
        if (!screen && !label.empty())
            addto_dtlmatnumlist(material);
        if (!label.empty())
            draw_label(hdc, label.c_str(), pts[0], pts[1], colour, 1);
    }
    return 1;
}

std::array<std::int32_t, DTLMATNUM_MAX>& dtlmatnum_list()
{
    // Filled with -1 on first use, because a zeroed array would look like a list full of material
    // 0.
    static std::array<std::int32_t, DTLMATNUM_MAX> list = [] {
        std::array<std::int32_t, DTLMATNUM_MAX> a;
        a.fill(-1);
        return a;
    }();
    return list;
}

void clear_dtlmatnumlist() { dtlmatnum_list().fill(-1); }

// Keeps the list ascending, without duplicates and with its free entries at the end: adding 5 to
// 3, 7, -1 stops at the 7, moves the tail up and gives 3, 5, 7. As -1 marks a free entry, it
// cannot serve as a material number. When the list is full, an insertion pushes out the largest
// number, and a number larger than all is dropped.
void addto_dtlmatnumlist(std::int32_t material)
{
    auto& list = dtlmatnum_list();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] == -1) {
            list[i] = material;
            return;
        }
        if (list[i] == material)
            return;
        if (list[i] > material) {
            std::move_backward(list.begin() + static_cast<std::ptrdiff_t>(i), list.end() - 1, list.end());
            list[i] = material;
            return;
        }
    }
}

int draw_limitframe(HDC hdc, double x, double y, int colour_index, int second_colour_index, const char* label,
                    int with_axes)
{
    const WORLD_WINDOW& w = view_window().world;
    int colour = colour_index == background_index() ? second_colour_index : colour_index;
    HGDIOBJ old_pen = SelectObject(hdc, thin_pen(colour) ? reinterpret_cast<HGDIOBJ>(thin_pen(colour))
                                                           : GetStockObject(BLACK_PEN));
    COLORREF old_text = SetTextColor(hdc, colorindex_torgb(colour));
    int old_bk = SetBkMode(hdc, TRANSPARENT);
    // The label positions below are worked out for the text's top left corner, so the alignment
    // must be this one.
    UINT old_align = SetTextAlign(hdc, TA_LEFT | TA_TOP);
    HFONT flat = make_logfont(14, 7, 0);
    HFONT upright = make_logfont(14, 7, 900);
    HGDIOBJ old_font = SelectObject(hdc, flat);
    const char* text = label ? label : "";
    int n = static_cast<int>(std::strlen(text));
    SIZE size = text_size(hdc, text);

    if (w.xmin <= x && x <= w.xmax) {
        // The line stops at the corner where the two limits meet, or at the window's edge if that
        // comes first. The smaller and larger pixel are sorted afterwards, so the drawing does not
        // depend on which way the world axes run on the screen.
        POINT top = pixel_of(x, w.ymin), bottom = pixel_of(x, std::min(w.ymax, y));
        int y1 = std::min(top.y, bottom.y), y2 = std::max(top.y, bottom.y);
        int sx = top.x;
        // The label needs its own length plus 10 pixels free at each end; on a shorter line it is
        // left out and the lines run through. With a label 100 wide on pixels 0 to 400, mid is 200
        // and half 60, so the gap runs from 140 to 260.
        if (size.cx + 20 < y2 - y1) {
            int mid = (y1 + y2) / 2, half = size.cx / 2 + 10;
            for (int col : {sx, sx + 2}) {
                pixel_line(hdc, col, y1, col, mid - half);
                pixel_line(hdc, col, mid + half, col, y2);
            }
            SelectObject(hdc, upright);
            // The turned text starts at its lower end and runs upward, hence mid plus half its
            // length. Its height is centred on sx + 1, the column between the two lines.
            TextOutA(hdc, sx + 1 - size.cy / 2, mid + size.cx / 2, text, n);
            SelectObject(hdc, flat);
        } else {
            pixel_line(hdc, sx, y1, sx, y2);
            pixel_line(hdc, sx + 2, y1, sx + 2, y2);
        }
    }
    if (w.ymin <= y && y <= w.ymax) {
        POINT right = pixel_of(w.xmin, y), left = pixel_of(std::min(x, w.xmax), y);
        int x1 = std::min(left.x, right.x), x2 = std::max(left.x, right.x);
        int sy = right.y;
        if (size.cx + 20 < x2 - x1) {
            int mid = (x1 + x2) / 2, half = size.cx / 2 + 10;
            for (int row : {sy, sy - 2}) {
                pixel_line(hdc, x1, row, mid - half, row);
                pixel_line(hdc, mid + half, row, x2, row);
            }
            TextOutA(hdc, mid - size.cx / 2, sy - 1 - size.cy / 2, text, n);
        } else {
            pixel_line(hdc, x1, sy, x2, sy);
            pixel_line(hdc, x1, sy - 2, x2, sy - 2);
        }
    }
    if (with_axes == 1) {
        POINT origin = pixel_of(0, 0), xend = pixel_of(x, 0), yend = pixel_of(0, y);
        // Along y = 0 (the top), the second line below it; along x = 0 (the
        // right), the second line left of it.
        pixel_line(hdc, origin.x, origin.y, xend.x, xend.y);
        pixel_line(hdc, origin.x - 2, origin.y + 2, xend.x + 2, xend.y + 2);
        pixel_line(hdc, origin.x, origin.y, yend.x, yend.y);
        pixel_line(hdc, origin.x - 2, origin.y + 2, yend.x - 2, yend.y - 2);
    }

    // The fonts made here must leave the context before they are deleted, since GDI does not
    // delete a selected object properly.
    SelectObject(hdc, old_font);
    DeleteObject(flat);
    DeleteObject(upright);
    SetTextAlign(hdc, old_align);
    SetBkMode(hdc, old_bk);
    SetTextColor(hdc, old_text);
    SelectObject(hdc, old_pen);
    return 1;
}

namespace {

// The rectangles (pixels, right and bottom excluded) shaded beyond a limit
// at (x, y): at most two.
std::vector<RECT> shade_rects(double x, double y)
{
    const WORLD_WINDOW& w = view_window().world;
    std::vector<RECT> rects;
    auto band = [&](double x1, double y1, double x2, double y2) {
        POINT a = pixel_of(x1, y1), b = pixel_of(x2, y2);
        // Rectangle and the RECTs here exclude right and bottom, so 1 is added to take in the last
        // pixel.
        rects.push_back(RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1});
    };
    // In a window of 0 to 100 both ways, a limit at (80, 60) gives one band with x from 80 to 100
    // over the full height and a second with x from 0 to 80 and y from 60 to 100. With x left of
    // the window's minimum, the first band already covers everything and the second is dropped.
    if (x <= w.xmax)
        band(x, w.ymin, w.xmax, w.ymax);
    if (w.ymax >= y && x >= w.xmin)
        band(w.xmin, y, std::min(x, w.xmax), w.ymax);
    return rects;
}

// The parts of `from` outside `cut`: at most four rectangles.
void subtract_rect(const RECT& from, const RECT& cut, std::vector<RECT>& out)
{
    const LONG top = std::max(from.top, cut.top), bottom = std::min(from.bottom, cut.bottom);
    const LONG left = std::max(from.left, cut.left), right = std::min(from.right, cut.right);
    if (top >= bottom || left >= right) {
        out.push_back(from);
        return;
    }
    // The strips above and below take the full width, those at the sides only the rows between, so
    // the parts never overlap. Cutting {80, 0, 101, 101} out of {0, 0, 100, 100} leaves the single
    // part {0, 0, 80, 100}.
    if (from.top < top)
        out.push_back(RECT{from.left, from.top, from.right, top});
    if (bottom < from.bottom)
        out.push_back(RECT{from.left, bottom, from.right, from.bottom});
    if (from.left < left)
        out.push_back(RECT{from.left, top, left, bottom});
    if (right < from.right)
        out.push_back(RECT{right, top, from.right, bottom});
}

// The colour a pen or brush paints every pixel it touches in, when it is a
// plain one (a solid pen one pixel wide, a solid brush).
bool plain_colour_of(HGDIOBJ object, bool pen, COLORREF& colour)
{
    if (pen) {
        LOGPEN lp{};
        // A width of 0 passes as well, because GDI draws such a pen one pixel wide.
        if (!object || !GetObjectA(object, sizeof lp, &lp) || lp.lopnStyle != PS_SOLID || lp.lopnWidth.x > 1)
            return false;
        colour = lp.lopnColor;
        return true;
    }
    LOGBRUSH lb{};
    if (!object || !GetObjectA(object, sizeof lb, &lb) || lb.lbStyle != BS_SOLID)
        return false;
    colour = lb.lbColor;
    return true;
}

// The plan's background with the shade beyond the drawing limit over it.
// When both paint plain copies of one colour each, the background is
// painted only where no shade covers it: the same pixels, each painted
// once.
void fill_background_and_shade(HDC hdc)
{
    const PIXEL_AREA& a = view_window().area;
    const int bg = background_index();
    HGDIOBJ brush = color_brush(bg) ? reinterpret_cast<HGDIOBJ>(color_brush(bg)) : GetStockObject(WHITE_BRUSH);
    HGDIOBJ pen = thin_pen(bg) ? reinterpret_cast<HGDIOBJ>(thin_pen(bg)) : GetStockObject(WHITE_PEN);
    COLORREF pen_colour = 0, brush_colour = 0;
    // Splitting the background is only invisible if each part's outline matches its inside: with
    // differing pen and brush colours the seams would show as lines. Any other raster operation
    // would make the result depend on the old pixels. In these cases the whole area is filled and
    // then shaded.
    if (GetROP2(hdc) != R2_COPYPEN || !plain_colour_of(pen, true, pen_colour) ||
        !plain_colour_of(brush, false, brush_colour) || pen_colour != brush_colour) {
        fill_planbackground(hdc);
        shade_beyondlimit(hdc, DRAWING_LIMIT_X, DRAWING_LIMIT_Y);
        return;
    }
    std::vector<RECT> parts{RECT{a.left, a.top, a.right + 1, a.bottom + 1}}, left;
    // Each shade band is cut from all parts left by the band before, so the result is the area
    // outside both.
    for (const RECT& cut : shade_rects(DRAWING_LIMIT_X, DRAWING_LIMIT_Y)) {
        left.clear();
        for (const RECT& part : parts)
            subtract_rect(part, cut, left);
        parts.swap(left);
    }
    HGDIOBJ old_brush = SelectObject(hdc, brush);
    HGDIOBJ old_pen = SelectObject(hdc, pen);
    for (const RECT& part : parts)
        Rectangle(hdc, part.left, part.top, part.right, part.bottom);
    SelectObject(hdc, old_pen);
    SelectObject(hdc, old_brush);
    shade_beyondlimit(hdc, DRAWING_LIMIT_X, DRAWING_LIMIT_Y);
}

}  // namespace

int shade_beyondlimit(HDC hdc, double x, double y)
{
    // A light gray background would hardly differ from the usual shade, so it gets a darker one.
    COLORREF shade = background_index() == CI_LIGHTGRAY ? RGB(120, 120, 120) : RGB(168, 168, 168);
    HPEN pen = CreatePen(PS_SOLID, 1, shade);
    HBRUSH brush = CreateSolidBrush(shade);
    HGDIOBJ old_pen = SelectObject(hdc, pen);
    HGDIOBJ old_brush = SelectObject(hdc, brush);
    for (const RECT& r : shade_rects(x, y))
        Rectangle(hdc, r.left, r.top, r.right, r.bottom);
    SelectObject(hdc, old_brush);
    SelectObject(hdc, old_pen);
    DeleteObject(brush);
    DeleteObject(pen);
    return 1;
}

int draw_drawinglimit(HDC hdc)
{
    if (!project_flags().project_open)
        return 0;
    draw_limitframe(hdc, DRAWING_LIMIT_X, DRAWING_LIMIT_Y, CI_RED, CI_YELLOW, "DRAWING LIMIT: DO NOT ENCROACH!", 0);
    return 1;
}

int draw_outsidelimit(HDC hdc)
{
    if (!project_flags().project_open)
        return 0;
    shade_beyondlimit(hdc, DRAWING_LIMIT_X, DRAWING_LIMIT_Y);
    return 1;
}

namespace {
void (*g_object_highlight)(HDC) = nullptr;
}

void install_object_highlight(void (*highlight)(HDC hdc)) { g_object_highlight = highlight; }

void planview_highlight_object(HDC hdc)
{
    if (g_object_highlight)
        g_object_highlight(hdc);
}

int draw_hilitesection(HDC hdc)
{
    const PROGRAM_SETTINGS& s = program_settings();
    if (!s.hilitecurrentsection || !project_flags().project_open)
        return 1;
    if (multisel_mode() || connectmode_active() || is_winadjmode())
        return 1;
    SECT_NODE* node = nullptr;
    // The number is compared with hilite_section, and deleted records are passed over since they
    // may still be in the list.
    for (auto& n : sec_list())
        if (n->rec.number == hilite_section() && !n->rec.deleted())
            node = n.get();
    if (!node || node->rec.number == 0)
        return 1;

    std::vector<PNT2D> pts;
    try {
        pts.resize(MAX_POLY_PNTS + 1);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // get_pnt_array works on the current section, so the highlighted one is made current just for
    // this call. The saved one must be put back before any return, or the selection would change
    // through drawing.
    SECT_NODE* saved = current_section();
    set_current_section(node);
    int count = get_pnt_array(PL_OUTLINE, pts.data(), 0);
    set_current_section(saved);
    char kind = node->rec.kind;
    if (kind < SK_REGULAR || kind > SK_BARREL_DORMER || count < 1)
        return 1;

    // The extra width is doubled so that the highlight sticks out by hilite_thickness on both
    // sides of the normal line.
    HPEN pen = CreatePen(PS_SOLID, s.line_thickness + 2 * s.hilite_thickness, RGB(255, 255, 0));
    HGDIOBJ old_pen = SelectObject(hdc, pen);
    // This mode inverts the pixels where the pen's colour bits are 0, so drawing the same figure
    // twice restores them. Yellow shows as yellow on white and as blue on black.
    int old_rop = SetROP2(hdc, R2_NOTXORPEN);
    if (kind == SK_CONE || kind == SK_DOME) {
        if (count >= 3) {
            // For these kinds the list holds the centre and then the two ends of the arc. When the
            // ends coincide the figure is a closed circle and gets no radii.
            const PNT2D &c = pts[0], &a = pts[1], &b = pts[2];
            draw_arc(hdc, c.x, c.y, pnt_distance(c, a), vector_angle(c, a), vector_angle(c, b));
            if (pnt_distance(a, b) > 0.0001) {
                world_moveto(hdc, b.x, b.y);
                world_lineto(hdc, c.x, c.y);
                world_lineto(hdc, a.x, a.y);
            }
        }
    } else {
        for (int i = 0; i < count; ++i) {
            const PNT2D& a = pts[static_cast<std::size_t>(i)];
            const PNT2D& b = pts[static_cast<std::size_t>((i + 1) % count)];
            world_moveto(hdc, a.x, a.y);
            world_lineto(hdc, b.x, b.y);
        }
    }
    SetROP2(hdc, old_rop);
    SelectObject(hdc, old_pen);
    DeleteObject(pen);
    return 1;
}

void fill_planbackground(HDC hdc)
{
    const PIXEL_AREA& a = view_window().area;
    int bg = background_index();
    HGDIOBJ old_brush = SelectObject(hdc, color_brush(bg) ? reinterpret_cast<HGDIOBJ>(color_brush(bg))
                                                          : GetStockObject(WHITE_BRUSH));
    HGDIOBJ old_pen = SelectObject(hdc, thin_pen(bg) ? reinterpret_cast<HGDIOBJ>(thin_pen(bg))
                                                     : GetStockObject(WHITE_PEN));
    // The area's right and bottom are its last pixels, while Rectangle stops one before; without
    // the 1 a strip of the old picture would remain.
    Rectangle(hdc, a.left, a.top, a.right + 1, a.bottom + 1);
    SelectObject(hdc, old_pen);
    SelectObject(hdc, old_brush);
}

int clear_planview(HDC hdc, int quick)
{
    if (quick && planimage_shown()) {
        // The cached background: colour, shading, plan image and label.
        planview_paint_planbackground(hdc);
    } else {
        // Over a plan image the background up to the image comes from the
        // image's cache: the stretch of a whole page runs only when the view
        // or the image changed.
        if (!planimage_shown() || !planview_paint_planpicture(hdc)) {
            if (project_flags().project_open)
                fill_background_and_shade(hdc);
            else
                fill_planbackground(hdc);
            planview_draw_planimage(hdc);
        }
        // Drawn after the image so that the image cannot cover the frame. The quick path gets the
        // frame's label from the cache.
        draw_drawinglimit(hdc);
    }
    planview_draw_helplines(hdc);
    draw_hilitesection(hdc);
    planview_highlight_object(hdc);
    // The underlay last, as a replay of the display list draws it over all
    // of these (drawn and recorded only by a full drawing).
    planview_draw_dxf(hdc);
    return 1;
}

void install_planview_drawing()
{
    PLANVIEW_DRAWING d;
    d.open_dc = [] { return init_mem_hdc(HDC_PLANVIEW, -1); };
    d.release_dc = [](HDC dc) { release_mem_hdc(dc, HDC_PLANVIEW, -1); };
    d.wipe_pointlist = [](HDC dc, int list) {
        if (!dc)
            return;
        if (list != PL_DETAILS) {
            draw_pointlist(dc, list, 0, 0);
            return;
        }
        // Details consist of separate runs, each a point list of its own, so they are erased one
        // by one; the other lists have only run 0.
        for (int n = 0, count = count_details(); n < count; ++n)
            draw_pointlist(dc, PL_DETAILS, n, 0);
    };
    d.clear = [] {
        HDC dc = init_mem_hdc(HDC_PLANVIEW, -1);
        if (dc) {
            clear_planview(dc);
            release_mem_hdc(dc, HDC_PLANVIEW, -1);
        }
    };
    install_planview_drawing_hooks(d);
}
