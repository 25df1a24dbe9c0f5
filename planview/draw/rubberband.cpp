/*
 * Draws the rubber-band figures and undoes them by two means: lines are drawn again under the
 * caller's inverting raster operation, while length labels are painted in copy mode over pixels
 * saved beforehand. A figure is therefore undone in the reverse order of its drawing, with the
 * same points. The dotted pen, the saved labels and the snap marker share one static state; the
 * pen comes from create_dottedpen and goes with delete_rubberpens. A second static state keeps the
 * segments of one inverting pass in a hash grid, so that a repeated segment does not erase itself.
 */
#include "planview/draw/rubberband.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <string>
#include <vector>

#include "planview/draw/drawobjects.h"
#include "planview/draw/screendraw.h"
#include "planview/draw/viewmap.h"
#include "geometry/plan_scale.h"
#include "model/numtext.h"
#include "model/settings.h"
#include "platform/gdi.h"

namespace {

// The pixels under a shown label and where they came from.
struct SavedLabel {
    // Null while nothing is saved; draw_lengthlabel then refuses a removal.
    HBITMAP bitmap = nullptr;
    RECT box{};
};

struct RubberState {
    HPEN dotted = nullptr;
    // Indexed by LENGTHLABEL_TYPE, so the three labels of a right angle can be shown together.
    std::array<SavedLabel, 3> labels{};
    int snap_state = 0;
    double snap_x = 0.0, snap_y = 0.0;
};

RubberState& rubber()
{
    static RubberState s;
    return s;
}

void free_label(SavedLabel& saved)
{
    if (saved.bitmap)
        DeleteObject(saved.bitmap);
    // Clearing the handle marks the label as not shown and keeps the bitmap from being deleted
    // twice.
    saved = SavedLabel{};
}

POINT pixel_of(double x, double y)
{
    std::int32_t sx = 0, sy = 0;
    worldtoscreen(x, y, sx, sy);
    return POINT{sx, sy};
}

// Bearing of p to q, exactly 90/270 for a vertical and 0/180 for a
// horizontal segment (within 0.001).
double label_bearing(const PNT2D& p, const PNT2D& q)
{
    if (std::fabs(p.x - q.x) <= 0.001)
        return p.y < q.y ? 270.0 : 90.0;
    if (std::fabs(p.y - q.y) <= 0.001)
        return q.x > p.x ? 180.0 : 0.0;
    return normalize_angle(pnt_bearing(p, q));
}

// The point of the label box that is laid on the anchor pixel.
enum Corner { TOP_CENTRE, BOTTOM_RIGHT, MIDDLE_RIGHT, BOTTOM_LEFT, BOTTOM_CENTRE, TOP_LEFT, MIDDLE_LEFT, TOP_RIGHT };

struct Placement {
    double turn;  // the anchor moves toward bearing + turn
    Corner corner;
};

// t is the bearing of p to q even for the leg types, where it only tells the quadrant. The exact
// comparisons work because label_bearing returns exactly 0, 90, 180 or 270 for segments along an
// axis. For type 0 and t 45 the anchor moves toward bearing 135 and the box's bottom right corner
// is laid on it.
Placement placement(int type, double t)
{
    if (type == LENGTHLABEL_HORIZONTAL) {
        if (t < 90.0)
            return {270.0, TOP_CENTRE};
        if (t < 180.0)
            return {90.0, TOP_CENTRE};
        if (t < 270.0)
            return {270.0, BOTTOM_CENTRE};
        return {90.0, BOTTOM_CENTRE};
    }
    if (type == LENGTHLABEL_VERTICAL) {
        if (t < 90.0)
            return {270.0, MIDDLE_LEFT};
        if (t < 180.0)
            return {90.0, MIDDLE_RIGHT};
        if (t < 270.0)
            return {270.0, MIDDLE_RIGHT};
        return {90.0, MIDDLE_LEFT};
    }
    if (t == 0.0)
        return {270.0, TOP_CENTRE};
    if (t < 90.0)
        return {90.0, BOTTOM_RIGHT};
    if (t == 90.0)
        return {90.0, MIDDLE_RIGHT};
    if (t < 180.0)
        return {270.0, BOTTOM_LEFT};
    if (t == 180.0)
        return {270.0, BOTTOM_CENTRE};
    if (t < 270.0)
        return {90.0, TOP_LEFT};
    if (t == 270.0)
        return {90.0, MIDDLE_LEFT};
    return {270.0, TOP_RIGHT};
}

}  // namespace

LENGTHLABEL_LAYOUT lengthlabel_layout(HDC hdc, const PNT2D& p, const PNT2D& q, int type)
{
    // For p (0, 0) and q (30, 40) the horizontal leg runs from (0, 0) to (30, 0) and measures 30,
    // the vertical one from (30, 0) to (30, 40) and measures 40, before the division by the units
    // per foot.
    PNT2D a = p, b = q;
    if (type == LENGTHLABEL_HORIZONTAL) {
        b = PNT2D{q.x, p.y, 0};
    } else if (type == LENGTHLABEL_VERTICAL) {
        a = PNT2D{q.x, p.y, 0};
        b = q;
    }
    LENGTHLABEL_LAYOUT out;
    double u = world_units_per_foot();
    // A scale of 0 gives a length of 0 instead of a division by zero.
    out.text = format_length(u == 0.0 ? 0.0 : pnt_distance(a, b) / u);

    // The text must be measured in the font paint_lengthlabel writes with, or it would not fit the
    // box.
    HGDIOBJ old_font = SelectObject(hdc, standard_font() ? reinterpret_cast<HGDIOBJ>(standard_font())
                                                         : GetStockObject(SYSTEM_FONT));
    SIZE size{0, 0};
    GetTextExtentPoint32A(hdc, out.text.c_str(), static_cast<int>(out.text.size()), &size);
    SelectObject(hdc, old_font);

    double t = label_bearing(p, q);
    Placement place = placement(type, t);
    // The anchor moves away from the measured leg a-b, not from p-q, though the turn was chosen by
    // the bearing of p to q.
    double segment_bearing = normalize_angle(pnt_bearing(a, b));
    double shift = 0;
    // The gap of 5 is converted first because the anchor is moved in world coordinates and only
    // then turned into a pixel.
    convert_toworld(5, shift);
    PNT2D mid{(a.x + b.x) / 2, (a.y + b.y) / 2, 0}, anchor;
    pnt_at_bearing(anchor, mid, shift, normalize_angle(segment_bearing + place.turn));
    POINT at = pixel_of(anchor.x, anchor.y);
    LONG w = size.cx, h = size.cy, left = at.x, top = at.y;
    // With a text of 40 by 16 pixels and the anchor at (100, 50), TOP_CENTRE gives the box 80, 50,
    // 120, 66 and BOTTOM_RIGHT gives 60, 34, 100, 50.
    switch (place.corner) {
    case TOP_CENTRE: left -= w / 2; break;
    case BOTTOM_RIGHT: left -= w, top -= h; break;
    case MIDDLE_RIGHT: left -= w, top -= h / 2; break;
    case BOTTOM_LEFT: top -= h; break;
    case BOTTOM_CENTRE: left -= w / 2, top -= h; break;
    case TOP_LEFT: break;
    case MIDDLE_LEFT: top -= h / 2; break;
    case TOP_RIGHT: left -= w; break;
    }
    out.box = RECT{left, top, left + w, top + h};
    return out;
}

void create_dottedpen()
{
    RubberState& s = rubber();
    // A second call keeps the pen already made, so no handle is lost.
    if (!s.dotted)
        s.dotted = CreatePen(PS_DOT, 0, RGB(0, 0, 0));
}

void delete_rubberpens()
{
    RubberState& s = rubber();
    if (s.dotted)
        DeleteObject(s.dotted);
    s.dotted = nullptr;
    // The saved pixels are dropped, not put back: a label still shown stays on the screen.
    for (SavedLabel& l : s.labels)
        free_label(l);
}

HPEN rubber_dottedpen() { return rubber().dotted; }

void paint_lengthlabel(HDC hdc, const LENGTHLABEL_LAYOUT& label)
{
    bool dark = program_settings().colors.screen == CI_BLACK;
    HGDIOBJ old_pen = SelectObject(hdc, GetStockObject(dark ? BLACK_PEN : WHITE_PEN));
    HGDIOBJ old_brush = SelectObject(hdc, GetStockObject(dark ? BLACK_BRUSH : WHITE_BRUSH));
    HGDIOBJ old_font = SelectObject(hdc, standard_font() ? reinterpret_cast<HGDIOBJ>(standard_font())
                                                         : GetStockObject(SYSTEM_FONT));
    // The caller's raster operation is an inverting one, under which box and text would mix with
    // the plan. Copy mode covers it instead, so painting a label twice does not erase it.
    int old_rop = SetROP2(hdc, R2_COPYPEN);
    UINT old_align = SetTextAlign(hdc, TA_LEFT | TA_TOP);
    COLORREF old_colour = SetTextColor(hdc, dark ? RGB(255, 255, 255) : RGB(0, 0, 0));
    int old_bk = SetBkMode(hdc, TRANSPARENT);
    Rectangle(hdc, label.box.left, label.box.top, label.box.right, label.box.bottom);
    TextOutA(hdc, label.box.left, label.box.top, label.text.c_str(), static_cast<int>(label.text.size()));
    SetBkMode(hdc, old_bk);
    SetTextColor(hdc, old_colour);
    SetTextAlign(hdc, old_align);
    SetROP2(hdc, old_rop);
    SelectObject(hdc, old_font);
    SelectObject(hdc, old_brush);
    SelectObject(hdc, old_pen);
}

int draw_lengthlabel(HDC hdc, const PNT2D& p, const PNT2D& q, int erase, int type)
{
    // The type indexes the array of three saved labels, so other values are turned away first.
    if (type < 0 || type > 2)
        return 0;
    SavedLabel& saved = rubber().labels[static_cast<std::size_t>(type)];
    // Removal uses the saved box alone; p and q play no part in it.
    if (erase == 1) {
        if (!saved.bitmap)
            return 0;
        HDC mem = CreateCompatibleDC(hdc);
        HGDIOBJ old = SelectObject(mem, saved.bitmap);
        BitBlt(hdc, saved.box.left, saved.box.top, saved.box.right - saved.box.left, saved.box.bottom - saved.box.top,
               mem, 0, 0, SRCCOPY);
        // The bitmap has to leave the memory DC before free_label, since GDI does not delete a
        // bitmap that is selected into a DC.
        SelectObject(mem, old);
        DeleteDC(mem);
        free_label(saved);
        return 1;
    }
    // Frees pixels left from a label that was not removed; they are not put back on the screen.
    free_label(saved);
    LENGTHLABEL_LAYOUT label = lengthlabel_layout(hdc, p, q, type);
    int w = label.box.right - label.box.left, h = label.box.bottom - label.box.top;
    if (w <= 0 || h <= 0)
        return 1;
    saved.bitmap = CreateCompatibleBitmap(hdc, w, h);
    saved.box = label.box;
    HDC mem = CreateCompatibleDC(hdc);
    HGDIOBJ old_bitmap = SelectObject(mem, saved.bitmap);
    // The pixels are copied before the label is painted, or the label itself would be saved.
    BitBlt(mem, 0, 0, w, h, hdc, label.box.left, label.box.top, SRCCOPY);
    SelectObject(mem, old_bitmap);
    DeleteDC(mem);

    paint_lengthlabel(hdc, label);
    return 1;
}

namespace {

void dotted_segment(HDC hdc, const PNT2D& a, const PNT2D& b)
{
    HPEN pen = rubber().dotted;
    // Without the dotted pen the line is drawn with whatever pen the DC holds.
    HGDIOBJ old = pen ? SelectObject(hdc, pen) : nullptr;
    world_moveto(hdc, a.x, a.y);
    world_lineto(hdc, b.x, b.y);
    if (old)
        SelectObject(hdc, old);
}

void solid_segment(HDC hdc, const PNT2D& a, const PNT2D& b)
{
    world_moveto(hdc, a.x, a.y);
    world_lineto(hdc, b.x, b.y);
}

bool on_one_axis(const PNT2D& p, const PNT2D& q)
{
    // The same 0.001 as in label_bearing, so a segment taken as straight here also gets one of the
    // four exact bearings.
    return std::fabs(p.x - q.x) <= 0.001 || std::fabs(p.y - q.y) <= 0.001;
}

}  // namespace

int rubber_line(HDC hdc, const PNT2D& p, const PNT2D& q, int erase)
{
    if (pnts_equal(p, q))
        return 1;
    // The label saves the plan without the line, and the line is then inverted over the label.
    // Erasing inverts the line first and puts the saved pixels back last; the other way round, the
    // second inversion would draw the line into the restored plan.
    if (erase == 1) {
        dotted_segment(hdc, p, q);
        draw_lengthlabel(hdc, p, q, 1, LENGTHLABEL_SEGMENT);
    } else {
        draw_lengthlabel(hdc, p, q, 0, LENGTHLABEL_SEGMENT);
        dotted_segment(hdc, p, q);
    }
    return 1;
}

int rubber_rect(HDC hdc, const PNT2D& p, const PNT2D& q, int erase)
{
    if (pnts_equal(p, q))
        return 1;
    PNT2D corner{q.x, p.y, 0}, opposite{p.x, q.y, 0};
    auto sides = [&] {
        solid_segment(hdc, p, corner);
        solid_segment(hdc, corner, q);
        dotted_segment(hdc, q, opposite);
        dotted_segment(hdc, opposite, p);
    };
    if (erase == 1) {
        sides();
        // The two labels may overlap, so the one shown last is removed first: its saved pixels can
        // contain part of the other label.
        draw_lengthlabel(hdc, p, q, 1, LENGTHLABEL_HORIZONTAL);
        draw_lengthlabel(hdc, p, q, 1, LENGTHLABEL_VERTICAL);
    } else {
        draw_lengthlabel(hdc, p, q, 0, LENGTHLABEL_VERTICAL);
        draw_lengthlabel(hdc, p, q, 0, LENGTHLABEL_HORIZONTAL);
        sides();
    }
    return 1;
}

int rubber_rightangle(HDC hdc, const PNT2D& p, const PNT2D& q, int erase)
{
    if (pnts_equal(p, q))
        return 1;
    // One leg would have no length here and the other would lie on the segment itself, so only the
    // segment and its own label are drawn.
    if (on_one_axis(p, q)) {
        if (erase == 1) {
            solid_segment(hdc, p, q);
            draw_lengthlabel(hdc, p, q, 1, LENGTHLABEL_SEGMENT);
        } else {
            draw_lengthlabel(hdc, p, q, 0, LENGTHLABEL_SEGMENT);
            solid_segment(hdc, p, q);
        }
        return 1;
    }
    PNT2D corner{q.x, p.y, 0};
    auto lines = [&] {
        dotted_segment(hdc, corner, q);
        dotted_segment(hdc, p, corner);
        solid_segment(hdc, p, q);
    };
    if (erase == 1) {
        lines();
        // Removed in the reverse of the order in which they are shown below, as the boxes may
        // overlap.
        draw_lengthlabel(hdc, p, q, 1, LENGTHLABEL_SEGMENT);
        draw_lengthlabel(hdc, p, q, 1, LENGTHLABEL_HORIZONTAL);
        draw_lengthlabel(hdc, p, q, 1, LENGTHLABEL_VERTICAL);
    } else {
        draw_lengthlabel(hdc, p, q, 0, LENGTHLABEL_VERTICAL);
        draw_lengthlabel(hdc, p, q, 0, LENGTHLABEL_HORIZONTAL);
        draw_lengthlabel(hdc, p, q, 0, LENGTHLABEL_SEGMENT);
        lines();
    }
    return 1;
}

int snapmarker_set(int state, double x, double y)
{
    // Only the state is stored. A marker on the screen must be erased with snapmarker_draw before
    // it is moved or switched off, because drawing uses the stored point and draws nothing in a
    // state other than 1.
    RubberState& s = rubber();
    s.snap_state = state;
    s.snap_x = x;
    s.snap_y = y;
    return 1;
}

int snapmarker_off()
{
    rubber().snap_state = 0;
    return 1;
}

int snapmarker_state() { return rubber().snap_state; }

int snapmarker_draw(HDC hdc)
{
    const RubberState& s = rubber();
    if (s.snap_state != 1)
        return 1;
    bool own = hdc == nullptr;
    if (own)
        hdc = init_mem_hdc(HDC_PLANVIEW, -1);
    if (!hdc)
        return 1;
    HPEN pen = CreatePen(PS_SOLID, 3, RGB(0, 0, 255));
    HGDIOBJ old_pen = SelectObject(hdc, pen);
    HGDIOBJ old_brush = SelectObject(hdc, GetStockObject(NULL_BRUSH));
    // A second drawing restores the pixels. The blue pen shows blue on white and yellow on black.
    int old_rop = SetROP2(hdc, R2_NOTXORPEN);
    POINT at = pixel_of(s.snap_x, s.snap_y);
    Rectangle(hdc, at.x - 10, at.y - 10, at.x + 10, at.y + 10);
    SetROP2(hdc, old_rop);
    SelectObject(hdc, old_brush);
    // The pen is taken out of the DC before it is deleted.
    SelectObject(hdc, old_pen);
    DeleteObject(pen);
    if (own)
        release_mem_hdc(hdc, HDC_PLANVIEW, -1);
    return 1;
}

namespace {

// The segments drawn in the current pass, chained by the grid cell of
// each segment's first end in an open-addressed table, so that a pass of
// many thousand segments finds a repeat among a few neighbours. A point
// within the tolerance of p lies in the cells that the square of the
// tolerance about p touches (one to four of them). The cell size and the
// tolerance are fixed for the pass when its first segment arrives; the
// table is emptied by moving on to a new generation.
constexpr std::uint32_t NO_SEGMENT = 0xffffffffu;

struct XorSegment {
    // The end whose grid cell decides the chain the segment is put in.
    PNT2D a;
    PNT2D b;
    std::uint32_t next = NO_SEGMENT;  // the previous segment begun in the same cell
};
struct XorCell {
    // Key and head mean something only while the generation is the table's.
    std::uint64_t key = 0;
    std::uint32_t head = NO_SEGMENT;
    std::uint32_t generation = 0;  // the slot is in use when it equals the table's
};
struct XorLines {
    std::vector<XorSegment> segments;
    std::vector<XorCell> cells;  // a power of two in size
    std::uint32_t generation = 1;
    double cell = 1.0;
    double tolerance = 0.0;
};
XorLines& xorlines()
{
    static XorLines lines;
    return lines;
}

std::int64_t cell_index(double v, double cell) { return static_cast<std::int64_t>(std::floor(v / cell)); }

std::uint64_t cell_key(std::int64_t cx, std::int64_t cy)
{
    // Only the low 32 bits of each index survive. Cells that share a key share a chain, which does
    // no harm because drawn_near compares the end points.
    return (static_cast<std::uint64_t>(cx) << 32) ^ (static_cast<std::uint64_t>(cy) & 0xffffffffULL);
}

// The slot of a cell: the one holding its key, else the empty one where it
// would go.
XorCell& cell_slot(XorLines& l, std::uint64_t key)
{
    // The mask needs a table that is not empty and a power of two in size, and the probing ends
    // only because empty slots remain; reserve_cells sees to both.
    const std::size_t mask = l.cells.size() - 1;
    std::size_t i = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 20) & mask;
    while (l.cells[i].generation == l.generation && l.cells[i].key != key)
        i = (i + 1) & mask;
    return l.cells[i];
}

void chain_segment(XorLines& l, std::uint32_t index)
{
    XorSegment& s = l.segments[index];
    XorCell& c = cell_slot(l, cell_key(cell_index(s.a.x, l.cell), cell_index(s.a.y, l.cell)));
    if (c.generation != l.generation) {
        c.generation = l.generation;
        c.key = cell_key(cell_index(s.a.x, l.cell), cell_index(s.a.y, l.cell));
        // A slot from an earlier generation still holds an index into the emptied segment list, so
        // its head must not be followed.
        c.head = NO_SEGMENT;
    }
    s.next = c.head;
    c.head = index;
}

// Room for one more segment at half load at most.
void reserve_cells(XorLines& l)
{
    // With 1024 cells, 512 segments fit; the next one doubles the table to 2048.
    if ((l.segments.size() + 1) * 2 <= l.cells.size())
        return;
    l.cells.assign(std::max<std::size_t>(1024, l.cells.size() * 2), XorCell{});
    // Fresh cells carry generation 0, so they count as empty under 1. The segments are then
    // chained anew, as their slots depend on the table's size.
    l.generation = 1;
    for (std::uint32_t i = 0; i < l.segments.size(); ++i)
        chain_segment(l, i);
}

// A segment of the pass whose first end lies near p and that joins a and b
// either way round.
bool drawn_near(XorLines& l, const PNT2D& p, const PNT2D& a, const PNT2D& b)
{
    // With a tolerance of 0.01 and a cell of 0.16, x 0.165 spans 0.155 to 0.175 and so columns 0
    // and 1, while x 0.08 stays in column 0.
    const std::int64_t x0 = cell_index(p.x - l.tolerance, l.cell), x1 = cell_index(p.x + l.tolerance, l.cell);
    const std::int64_t y0 = cell_index(p.y - l.tolerance, l.cell), y1 = cell_index(p.y + l.tolerance, l.cell);
    for (std::int64_t cx = x0; cx <= x1; ++cx)
        for (std::int64_t cy = y0; cy <= y1; ++cy) {
            const XorCell& c = cell_slot(l, cell_key(cx, cy));
            if (c.generation != l.generation)
                continue;
            for (std::uint32_t i = c.head; i != NO_SEGMENT; i = l.segments[i].next) {
                const XorSegment& s = l.segments[i];
                if ((pnts_equal(s.a, a) && pnts_equal(s.b, b)) || (pnts_equal(s.a, b) && pnts_equal(s.b, a)))
                    return true;
            }
        }
    return false;
}

}  // namespace

int addto_xorlinelist(double x1, double y1, double x2, double y2)
{
    const PNT2D a{x1, y1, 0}, b{x2, y2, 0};
    XorLines& l = xorlines();
    if (l.segments.empty()) {
        l.tolerance = std::max(point_tolerance(), 0.0);
        // The lower bound keeps cell_index from dividing by zero when the tolerance is 0.
        l.cell = std::max(16.0 * l.tolerance, 1e-6);
    }
    // Must come before the search, which probes the table even when no segment has been added.
    reserve_cells(l);
    // A repeat begins at a or at b.
    if (drawn_near(l, a, a, b) || drawn_near(l, b, a, b))
        return 0;
    l.segments.push_back({a, b, NO_SEGMENT});
    chain_segment(l, static_cast<std::uint32_t>(l.segments.size() - 1));
    return 1;
}

void clear_xorlinelist()
{
    XorLines& l = xorlines();
    l.segments.clear();
    // The old cells are left as they are and merely stop matching, so emptying costs no pass over
    // the table. Generation 0 is skipped because it marks fresh cells.
    if (++l.generation == 0) {
        // After four billion passes the old marks would look current.
        l.cells.assign(l.cells.size(), XorCell{});
        l.generation = 1;
    }
}

void free_xorlinelist()
{
    XorLines& l = xorlines();
    l.segments.clear();
    l.segments.shrink_to_fit();
    l.cells.clear();
    l.cells.shrink_to_fit();
    // The next addto_xorlinelist finds no cells and allocates the first 1024 again.
    l.generation = 1;
}
