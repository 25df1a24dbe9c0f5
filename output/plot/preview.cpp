/*
 * Keeps a plot pass as lists of lines, arcs and texts, one list per movable block, and draws them
 * into the preview window's back buffer. Items are stored without their block's offset, so moving
 * a block changes only the offset and needs no new pass. A drag inverts an outline of the block at
 * the mouse, and dropping it adds the mouse's way to the offset. The offsets can also be written
 * into the header layout file. All of this works on one shared state, along with the program's
 * global view window, which the preview window saves when created and restores when destroyed.
 */
#include "output/plot/preview.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>

#include "planview/draw/backbuffer.h"
#include "planview/hooks/plotstate.h"
#include "planview/draw/previewfeed.h"
#include "planview/draw/screendraw.h"
#include "planview/draw/viewmap.h"
#include "model/gdiobjects.h"
#include "model/header.h"
#include "model/message.h"
#include "model/numtext.h"
#include "model/recfile.h"
#include "model/settings.h"
#include "model/units.h"
#include "output/plot/plotjob_hooks.h"
#include "output/plot/plotsheet.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/mousepos.h"
#include "platform/msgbox.h"
#include "platform/user.h"

namespace {

constexpr int PREVIEW_GROUPBOX = 205;
constexpr int SCALE_FIELD = 105;
constexpr double PI = 3.14159265358979323846;

struct PREVIEW_STATE {
    // Item coordinates leave out the block's offset, which is added only when drawing.
    std::array<std::vector<PP_ITEM>, PP_BLOCK_COUNT> lists;
    std::array<PNT2D, PP_BLOCK_COUNT> offsets{};
    // -1 means no block is being recorded, and the feed then ignores lines, arcs and texts.
    int curblock = -1;
    PNT2D curpos{};
    COLORREF line_colour = RGB(0, 0, 0), text_colour = RGB(0, 0, 0);
    // The part of the sheet the printer can reach, in window pixels. While it is empty, no margins
    // are drawn and nothing is clipped.
    std::optional<RECT> printable;
    int outofmemory = 0;
    int overflow = 0;
    // Dragging.
    int drag_block = -1;
    int dragging = 0;
    // The window points where the drag began and where the outline was last drawn. The second must
    // be exact, since the outline is erased by drawing it there again.
    POINT start{}, last{};
    // Which point of the window the mouse is put on when a drag starts, 0 to 5; pp_startmove lists
    // the choices.
    int anchor = 0;
    // A block too large to redraw at every mouse move is dragged as the
    // box around its items (found when the drag starts).
    bool drag_box = false;
    PNT2D box_min{}, box_max{};
    // The window.
    HWND window = nullptr;
    HBITMAP buffer = nullptr;
    // The program's view before the preview took it over, put back when the window is destroyed.
    VIEW_WINDOW saved_view{};
    POINT centre{};
};
PREVIEW_STATE& pp()
{
    static PREVIEW_STATE s;
    return s;
}

bool valid_block(int b) { return b >= 0 && b < PP_BLOCK_COUNT; }

// The device kind of the plot type chosen in the dialog.
int outdev_kind_of_plot() { return plot_type_info(program_settings().plot_plottype).outdev_kind; }

// The current block's offset as the primitives' points need it.
PNT2D current_offset()
{
    PREVIEW_STATE& s = pp();
    if (!valid_block(s.curblock))
        return {0, 0};
    return s.offsets[static_cast<std::size_t>(s.curblock)];
}

// The current block must be valid, which the feed's methods check first. When memory runs out the
// item is dropped and only the flag records it, so the pass carries on with an incomplete list.
void add_item(PP_ITEM item)
{
    PREVIEW_STATE& s = pp();
    try {
        s.lists[static_cast<std::size_t>(s.curblock)].push_back(std::move(item));
    } catch (const std::bad_alloc&) {
        s.outofmemory = 1;
    }
}

// The colour of a line: the printer draws dashed lines in the panel
// colour whatever pen is selected.
COLORREF dashed_colour(int dashed)
{
    const PROGRAM_SETTINGS& ps = program_settings();
    if (!dashed || outdev_kind() != OUTDEV_PRINTER)
        return pp().line_colour;
    return ps.printerplot_monochrome ? RGB(0, 0, 0) : colorindex_torgb(ps.colors.panel);
}

// Records the primitives of a pass into the current block. Each coordinate has the block's offset
// taken off: with an offset of 200, a point at 1500 is stored as 1300, and after a drag to an
// offset of 350 it is drawn at 1650.
class PreviewLists : public PREVIEW_FEED {
public:
    void offsetpoint(double& x, double& y) override
    {
        if (!valid_block(pp().curblock))
            return;
        PNT2D o = current_offset();
        // HPGL coordinates are scaled by hpgl_divisor, so the offset has to be scaled by the same
        // factor before it is added.
        double k = outdev_kind() == OUTDEV_HPGL ? plot_state().hpgl_divisor : 1.0;
        x += o.x * k;
        y += o.y * k;
    }
    void setcurpos(double x, double y) override
    {
        // Needs no block check, because current_offset gives 0, 0 when no block is current.
        PNT2D o = current_offset();
        pp().curpos = {x - o.x, y - o.y};
    }
    void addline(double x, double y, int dashed) override
    {
        if (!valid_block(pp().curblock))
            return;
        PNT2D o = current_offset();
        PNT2D end{x - o.x, y - o.y};
        add_item(PP_LINE{pp().curpos.x, pp().curpos.y, end.x, end.y, dashed, dashed_colour(dashed)});
        // The end becomes the new current position, so a run of calls records a connected
        // polyline.
        pp().curpos = end;
    }
    void addarc(double cx, double cy, double radius, double start, double end) override
    {
        if (!valid_block(pp().curblock))
            return;
        PNT2D o = current_offset();
        add_item(PP_ARC{cx - o.x, cy - o.y, radius, start, end, pp().line_colour});
    }
    void addtext(double x, double y, const char* text, double angle, int height, int width, const char* face) override
    {
        if (!valid_block(pp().curblock))
            return;
        PNT2D o = current_offset();
        add_item(PP_TEXT{height, width, x - o.x, y - o.y, angle, face ? face : "", text ? text : "",
                         pp().text_colour});
    }
    void setcolour(COLORREF line, COLORREF text) override
    {
        // CLR_INVALID leaves that colour as it was, so a caller can change the line or text colour
        // alone.
        if (line != CLR_INVALID)
            pp().line_colour = line;
        if (text != CLR_INVALID)
            pp().text_colour = text;
    }
    void checkoverflow(std::int32_t x, std::int32_t y) override
    {
        // The range of a signed 16-bit coordinate. One point outside sets the flag for good as far
        // as this code goes, and pp_dpiwarning reads it later.
        if (x < -32768 || x > 32767 || y < -32768 || y > 32767)
            pp().overflow = 1;
    }
};

PNT2D to_world(POINT p)
{
    PNT2D w;
    screentoworld(p.x, p.y, w.x, w.y);
    return w;
}

// A world length along a screen angle (degrees, counter-clockwise): world
// x grows to the left and world y downward.
PNT2D along(const PNT2D& p, double length, double degrees)
{
    double a = degrees * PI / 180.0;
    return {p.x - length * std::cos(a), p.y - length * std::sin(a)};
}

// The pen of a colour while a block is drawn; the one selected before
// stays for black (and for the grey and inverted drawing of a drag).
class ItemPens {
public:
    explicit ItemPens(HDC hdc) : hdc_(hdc), kept_(GetCurrentObject(hdc, OBJ_PEN)) {}
    ~ItemPens()
    {
        // GDI doesn't delete a pen that is still selected, so the original pen goes back before
        // the others are deleted.
        SelectObject(hdc_, kept_);
        for (auto& [colour, pen] : pens_)
            DeleteObject(pen);
    }
    ItemPens(const ItemPens&) = delete;
    ItemPens& operator=(const ItemPens&) = delete;
    void select(COLORREF colour, bool coloured)
    {
        if (!coloured || colour == RGB(0, 0, 0)) {
            SelectObject(hdc_, kept_);
            return;
        }
        // Each colour's pen is created once and reused, so a block of thousands of lines in a few
        // colours creates only a few pens.
        auto it = pens_.find(colour);
        if (it == pens_.end())
            it = pens_.emplace(colour, CreatePen(PS_SOLID, 1, colour)).first;
        SelectObject(hdc_, it->second);
    }

private:
    HDC hdc_;
    HGDIOBJ kept_;
    std::map<COLORREF, HPEN> pens_;
};

// Draws one stored item at offset o. Without colour, lines and arcs use the pen already in the
// device context and texts its present text colour, which is how the grey and inverted drawing of
// a drag work.
void draw_item(HDC hdc, const PP_ITEM& item, const PNT2D& o, int outline, bool coloured, ItemPens& pens)
{
    if (const auto* l = std::get_if<PP_LINE>(&item)) {
        PNT2D p{l->x1 + o.x, l->y1 + o.y}, q{l->x2 + o.x, l->y2 + o.y};
        if (l->dashed) {
            draw_dottedworldline(hdc, p, q, coloured ? rgb_tocolorindex(l->colour) : 0);
        } else {
            pens.select(l->colour, coloured);
            world_moveto(hdc, p.x, p.y);
            world_lineto(hdc, q.x, q.y);
        }
    } else if (const auto* a = std::get_if<PP_ARC>(&item)) {
        pens.select(a->colour, coloured);
        world_moveto(hdc, a->cx + o.x, a->cy + o.y);
        draw_arc(hdc, a->cx + o.x, a->cy + o.y, a->radius, a->start, a->end);
    } else if (const auto* t = std::get_if<PP_TEXT>(&item)) {
        // CreateFontA takes tenths of a degree: 45.5 degrees becomes 455. Anything finer than a
        // tenth is cut off.
        int tenth = static_cast<int>(t->angle * 10.0);
        HFONT font = CreateFontA(t->height, t->width, tenth, tenth, 400, 0, 0, 0, 0, 0, 0, 0, 0, t->face.c_str());
        HGDIOBJ old = SelectObject(hdc, font);
        PNT2D p{t->x + o.x, t->y + o.y};
        // The inverting raster operation affects lines but not TextOutA, so a dragged text is
        // drawn as a box that can be erased by drawing it twice.
        if (outline) {
            SIZE extent{};
            GetTextExtentPoint32A(hdc, t->text.c_str(), static_cast<int>(t->text.size()), &extent);
            double w = 0.0, h = 0.0;
            convert_toworld(extent.cx, w);
            convert_toworld(extent.cy, h);
            // From the anchor, b lies one text width along the writing direction, and c and d lie
            // one text height above b and the anchor. At angle 0, b has a smaller world x, which
            // is to the right on the screen.
            PNT2D b = along(p, w, t->angle), c = along(b, h, t->angle + 90.0), d = along(p, h, t->angle + 90.0);
            world_moveto(hdc, p.x, p.y);
            world_lineto(hdc, b.x, b.y);
            world_lineto(hdc, c.x, c.y);
            world_lineto(hdc, d.x, d.y);
            world_lineto(hdc, p.x, p.y);
        } else {
            std::int32_t sx = 0, sy = 0;
            worldtoscreen(p.x, p.y, sx, sy);
            COLORREF kept = coloured ? SetTextColor(hdc, t->colour) : CLR_INVALID;
            TextOutA(hdc, sx, sy, t->text.c_str(), static_cast<int>(t->text.size()));
            if (coloured)
                SetTextColor(hdc, kept);
        }
        SelectObject(hdc, old);
        DeleteObject(font);
    }
}

void draw_worldrect_outline(HDC hdc, double x0, double y0, double x1, double y1)
{
    world_moveto(hdc, x0, y0);
    world_lineto(hdc, x1, y0);
    world_lineto(hdc, x1, y1);
    world_lineto(hdc, x0, y1);
    world_lineto(hdc, x0, y0);
}

// Blocks of more items than this are dragged as their box.
constexpr std::size_t DRAG_ITEMS_MAX = 5000;

// The box around a block's items (texts by their anchor points).
void find_drag_box(int block)
{
    PREVIEW_STATE& s = pp();
    const auto& items = s.lists[static_cast<std::size_t>(block)];
    s.drag_box = items.size() > DRAG_ITEMS_MAX;
    if (!s.drag_box)
        return;
    bool any = false;
    auto add = [&](double x, double y) {
        if (!any) {
            // The first point sets both corners, so the box never includes 0, 0 unless an item
            // reaches it.
            s.box_min = s.box_max = {x, y, 0};
            any = true;
            return;
        }
        s.box_min.x = std::min(s.box_min.x, x);
        s.box_min.y = std::min(s.box_min.y, y);
        s.box_max.x = std::max(s.box_max.x, x);
        s.box_max.y = std::max(s.box_max.y, y);
    };
    for (const PP_ITEM& item : items) {
        if (const auto* l = std::get_if<PP_LINE>(&item)) {
            add(l->x1, l->y1);
            add(l->x2, l->y2);
        } else if (const auto* a = std::get_if<PP_ARC>(&item)) {
            add(a->cx - a->radius, a->cy - a->radius);
            add(a->cx + a->radius, a->cy + a->radius);
        } else if (const auto* t = std::get_if<PP_TEXT>(&item)) {
            add(t->x, t->y);
        }
    }
}

// The block drawn in outline mode with the inverting raster operation, at
// its offset moved by the mouse's way from the start to `at`.
void draw_outline_at(int block, POINT at)
{
    PREVIEW_STATE& s = pp();
    PNT2D& offset = s.offsets[static_cast<std::size_t>(block)];
    PNT2D saved = offset;
    PNT2D a = to_world(at), b = to_world(s.start);
    // The offset is changed only while drawing, because pp_drawblock takes it from the shared
    // state. With an offset of 50, a start at world x 4000 and the mouse at 3900, the block is
    // drawn at -50.
    offset = {saved.x + a.x - b.x, saved.y + a.y - b.y};
    HDC hdc = init_mem_hdc(HDC_PLOTPREVIEW, 1);
    if (hdc) {
        pp_clipprintable(hdc);
        int rop = SetROP2(hdc, R2_NOT);
        if (s.drag_box) {
            const PNT2D o = offset;
            draw_worldrect_outline(hdc, s.box_min.x + o.x, s.box_min.y + o.y, s.box_max.x + o.x, s.box_max.y + o.y);
        } else {
            pp_drawblock(hdc, block, 1);
        }
        SetROP2(hdc, rop);
        release_mem_hdc(hdc, HDC_PLOTPREVIEW, 1);
    }
    // Puts the real offset back; only pp_endmove makes a move permanent.
    offset = saved;
}

void set_window_cursor(LPCSTR name)
{
    if (pp().window)
        SetClassLongPtrA(pp().window, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(LoadCursorA(nullptr, name)));
}

// Ends a drag without moving the block; does nothing when no drag is on.
void cancel_move()
{
    if (pp().dragging)
        pp_endmove(0, pp().last.x, pp().last.y);
}

void make_buffer(int width, int height)
{
    PREVIEW_STATE& s = pp();
    HDC screen = GetDC(s.window);
    // The bitmap is made from the window's device context, since a new memory one holds only a
    // monochrome bitmap and would give a monochrome buffer. The size is kept at 1 or more because
    // a minimised window can report 0.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, std::max(width, 1), std::max(height, 1));
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(mem, bitmap);
    RECT all{0, 0, width, height};
    FillRect(mem, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // The bitmap must leave this temporary device context first, because it can be selected into
    // only one at a time.
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(s.window, screen);
    // The new surface is registered before the old bitmap is deleted, so the back buffer isn't
    // left pointing at a deleted one.
    set_backbuffer_surface(HDC_PLOTPREVIEW, s.window, bitmap);
    if (s.buffer)
        DeleteObject(s.buffer);
    s.buffer = bitmap;
}

}  // namespace

void pp_install()
{
    // Static, because the feed is installed by address and must outlive this call.
    static PreviewLists lists;
    install_preview_feed(&lists);
}

// A block out of range turns recording off instead of being an error.
void pp_setcurblock(int block) { pp().curblock = valid_block(block) ? block : -1; }
int pp_curblock() { return pp().curblock; }

const std::vector<PP_ITEM>& pp_items(int block)
{
    static const std::vector<PP_ITEM> none;
    return valid_block(block) ? pp().lists[static_cast<std::size_t>(block)] : none;
}

PNT2D& pp_blockoffset(int block)
{
    static PNT2D none;
    // Cleared at each call, so a value written through the reference for an invalid block doesn't
    // show up in the next one.
    none = {};
    return valid_block(block) ? pp().offsets[static_cast<std::size_t>(block)] : none;
}

void pp_zerooffsets() { pp().offsets.fill(PNT2D{}); }
int& pp_outofmemory() { return pp().outofmemory; }
int& pp_overflow() { return pp().overflow; }

void pp_dpiwarning()
{
    if (pp().overflow)
        show_message("WARNING: If any errors are encountered then try decreasing the print quality DPI.");
}

// Empties the lists before a new pass and also forgets the printable area and the colours. The
// block offsets survive, so moved blocks stay where the user put them; the memory and overflow
// flags stay as well.
void pp_freelists()
{
    PREVIEW_STATE& s = pp();
    s.printable.reset();
    s.line_colour = s.text_colour = RGB(0, 0, 0);
    for (auto& list : s.lists) {
        list.clear();
        // clear() alone keeps the capacity; this asks for the memory of a large plan to be given
        // back.
        list.shrink_to_fit();
    }
}

void pp_drawblock(HDC hdc, int block, int outline)
{
    if (!hdc || !valid_block(block))
        return;
    const PNT2D o = pp().offsets[static_cast<std::size_t>(block)];
    // The items' own colours when the sheet is drawn in black; a block
    // drawn grey or inverted while it is dragged keeps that pen.
    const bool coloured = !outline && GetCurrentObject(hdc, OBJ_PEN) == GetStockObject(BLACK_PEN);
    ItemPens pens(hdc);
    for (const PP_ITEM& item : pp().lists[static_cast<std::size_t>(block)])
        draw_item(hdc, item, o, outline, coloured, pens);
}

// Repaints the whole sheet from the lists, which also wipes out a drag's grey copy and inverted
// outline.
void pp_redraw()
{
    HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    HDC hdc = init_mem_hdc(HDC_PLOTPREVIEW, 2);
    if (hdc) {
        const PIXEL_AREA& a = view_window().area;
        // FillRect leaves out the right and bottom edges, so 1 is added to cover the area's last
        // column and row.
        RECT all{a.left, a.top, a.right + 1, a.bottom + 1};
        FillRect(hdc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        SelectObject(hdc, GetStockObject(BLACK_PEN));
        SetTextColor(hdc, RGB(0, 0, 0));
        // Text stands on its anchor point, which matches the outline box that draw_item builds
        // upward from the same point.
        SetTextAlign(hdc, TA_BOTTOM);
        // The margins lie outside the printable area, so they must be painted before clipping to
        // it.
        pp_drawmargins(hdc);
        pp_clipprintable(hdc);
        // Block 6 comes after all the others and so lies on top where they overlap.
        for (int b : {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 6})
            pp_drawblock(hdc, b, 0);
        release_mem_hdc(hdc, HDC_PLOTPREVIEW, 2);
    }
    SetCursor(old);
}

void pp_clear()
{
    HDC hdc = init_mem_hdc(HDC_PLOTPREVIEW, 3);
    if (!hdc)
        return;
    const PIXEL_AREA& a = view_window().area;
    RECT all{a.left, a.top, a.right + 1, a.bottom + 1};
    FillRect(hdc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    release_mem_hdc(hdc, HDC_PLOTPREVIEW, 3);
}

void pp_setprintable(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
{
    pp().printable = RECT{left, top, right, bottom};
}

void pp_drawmargins(HDC hdc)
{
    if (!hdc || !pp().printable)
        return;
    const RECT p = *pp().printable;
    const PIXEL_AREA& a = view_window().area;
    HBRUSH brush = CreateSolidBrush(RGB(192, 192, 192));
    // The top and bottom bands run the full width and the side bands only fill the height between
    // them. For an area of 0..400 by 0..300 and a printable part of 10, 8, 390, 292, the left band
    // is 0..10 by 8..292. A band with no width or height is skipped.
    const RECT bands[4] = {
        {a.left, a.top, a.right + 1, p.top},
        {a.left, p.top, p.left, p.bottom},
        {p.right, p.top, a.right + 1, p.bottom},
        {a.left, p.bottom, a.right + 1, a.bottom + 1},
    };
    for (const RECT& band : bands)
        if (band.right > band.left && band.bottom > band.top)
            FillRect(hdc, &band, brush);
    DeleteObject(brush);
}

void pp_clipprintable(HDC hdc)
{
    if (!hdc || !pp().printable)
        return;
    const RECT p = *pp().printable;
    IntersectClipRect(hdc, p.left, p.top, p.right, p.bottom);
}

// Measures the lines and arcs of PP_PLAN alone, without the block's offset; texts don't count.
// Returns 0 and leaves the four results unset when there are none, so callers must check before
// using them.
int pp_blockextents(double& xmin, double& ymin, double& xmax, double& ymax)
{
    bool any = false;
    auto add = [&](double x, double y) {
        if (!any) {
            xmin = xmax = x;
            ymin = ymax = y;
            any = true;
            return;
        }
        xmin = std::min(xmin, x);
        xmax = std::max(xmax, x);
        ymin = std::min(ymin, y);
        ymax = std::max(ymax, y);
    };
    for (const PP_ITEM& item : pp().lists[PP_PLAN]) {
        if (const auto* l = std::get_if<PP_LINE>(&item)) {
            add(l->x1, l->y1);
            add(l->x2, l->y2);
        } else if (const auto* a = std::get_if<PP_ARC>(&item)) {
            PNT2D c{a->cx, a->cy};
            // The negative length turns the direction round, giving the end points centre + radius
            // x (cos, sin) in world axes, where angle 0 points to growing x.
            PNT2D s = along(c, -a->radius, a->start), e = along(c, -a->radius, a->end);
            double x0, y0, x1, y1;
            arc_extents(s, c, e, x0, y0, x1, y1);
            add(x0, y0);
            add(x1, y1);
        }
    }
    return any ? 1 : 0;
}

void pp_autocenter()
{
    double xmin, ymin, xmax, ymax;
    if (pp_blockextents(xmin, ymin, xmax, ymax)) {
        const SHEET_CENTER& c = plot_sheetcenter();
        // The offset is replaced, not added to, because the extents leave it out. For a plan from
        // 1000 to 5000 and a centre at 5500, it becomes 5500 - 3000 = 2500.
        pp().offsets[PP_PLAN] = {c.x - (xmin + xmax) / 2.0, c.y - (ymin + ymax) / 2.0};
    }
    pp_redraw();
}

// Chooses a scale at which the plan fills 80 percent of the sheet in its tighter direction, then
// runs a new preview pass and centres the plan. Returns 0 with nothing changed when there is no
// plan, no area or no extent to measure.
int pp_autoscale(HWND dialog)
{
    double xmin, ymin, xmax, ymax;
    if (!pp_blockextents(xmin, ymin, xmax, ymax))
        return 0;
    double aw = 0.0, ah = 0.0;
    int kind = outdev_kind_of_plot();
    // These two are measured against the sheet in 1/1000 inch; the others against the world
    // window, whatever its units are.
    if (kind == OUTDEV_DXF || kind == OUTDEV_DMPL) {
        aw = plot_state().sheet_width * 1000.0;
        ah = plot_state().sheet_height * 1000.0;
    } else {
        const WORLD_WINDOW& w = view_window().world;
        aw = w.xmax - w.xmin;
        ah = w.ymax - w.ymin;
    }
    if (aw == 0.0 || ah == 0.0)
        return 0;
    double fx = (xmax - xmin) / aw, fy = (ymax - ymin) / ah;
    double f = fx > fy ? fx : fy;
    if (f == 0.0)
        return 0;
    // A plan 4000 wide on 10000 and 1500 high on 7500 gives fractions of 0.4 and 0.2; the larger
    // one rules, and 0.8 / 0.4 doubles the present scale.
    double scale = 0.8 / f * plot_state().plot_scale;
    std::string text = c_fixed(to_display_units(scale, UT_SCALE), 6).substr(0, 8);
    SetDlgItemTextA(dialog, SCALE_FIELD, text.c_str());
    SendDlgItemMessageA(dialog, SCALE_FIELD, EM_SETSEL, 0, -1);
    // The feed appends to the lists, so they have to be emptied before the pass or the items of
    // the old scale would stay beside the new ones.
    pp_freelists();
    plot_previewpass(dialog);
    pp_autocenter();
    return 1;
}

// Starts a drag: leaves a grey copy at the block's old place, picks the starting point, draws the
// first outline and moves the mouse there. An empty or invalid block is refused, so the first item
// can be read below without a check.
void pp_startmove(int block)
{
    PREVIEW_STATE& s = pp();
    if (!valid_block(block) || s.lists[static_cast<std::size_t>(block)].empty())
        return;
    s.drag_block = block;
    s.dragging = 1;
    find_drag_box(block);
    if (s.window)
        SetFocus(s.window);
    set_window_cursor(program_settings().dichromatic_cursor == 1 ? "CrossCursor+" : "CrossCursor");
    HDC hdc = init_mem_hdc(HDC_PLOTPREVIEW, 4);
    if (hdc) {
        pp_clipprintable(hdc);
        // With a pen other than the stock black one selected, pp_drawblock draws every solid line
        // and arc in this grey.
        HPEN grey = CreatePen(PS_SOLID, 1, RGB(192, 192, 192));
        HGDIOBJ old = SelectObject(hdc, grey);
        COLORREF text = SetTextColor(hdc, RGB(192, 192, 192));
        pp_drawblock(hdc, block, 0);
        SetTextColor(hdc, text);
        SelectObject(hdc, old);
        DeleteObject(grey);
        release_mem_hdc(hdc, HDC_PLOTPREVIEW, 4);
    }
    const PIXEL_AREA& a = view_window().area;
    POINT centre = s.centre;
    POINT at = centre;
    switch (s.anchor) {
    // Anchor 0 takes the first item's starting point, centre or text anchor, but only if it lies
    // inside the window; otherwise the window's centre is kept, as it is for anchor 1.
    case 0: {
        const PNT2D o = s.offsets[static_cast<std::size_t>(block)];
        const PP_ITEM& first = s.lists[static_cast<std::size_t>(block)].front();
        PNT2D p;
        if (const auto* l = std::get_if<PP_LINE>(&first))
            p = {l->x1, l->y1};
        else if (const auto* c = std::get_if<PP_ARC>(&first))
            p = {c->cx, c->cy};
        else
            p = {std::get<PP_TEXT>(first).x, std::get<PP_TEXT>(first).y};
        std::int32_t sx = 0, sy = 0;
        worldtoscreen(p.x + o.x, p.y + o.y, sx, sy);
        if (sx > a.left && sx < a.right && sy > a.top && sy < a.bottom)
            at = {sx, sy};
        break;
    }
    // Anchors 2 to 5 go clockwise round the corners from the top left, 5 pixels inside the edges.
    case 2: at = {a.left + 5, a.top + 5}; break;
    case 3: at = {a.right - 5, a.top + 5}; break;
    case 4: at = {a.right - 5, a.bottom - 5}; break;
    case 5: at = {a.left + 5, a.bottom - 5}; break;
    default: break;
    }
    // Start and last begin equal, so the first outline lies exactly on the block's present place.
    // pp_dragmove relies on this outline having been drawn, as its first step erases it.
    s.start = s.last = at;
    draw_outline_at(block, at);
    if (s.window) {
        POINT screen = at;
        // SetCursorPos takes screen coordinates. Putting the mouse on the starting point keeps the
        // block from jumping at the first move.
        ClientToScreen(s.window, &screen);
        SetCursorPos(screen.x, screen.y);
    }
}

void pp_dragmove(int x, int y)
{
    PREVIEW_STATE& s = pp();
    if (!s.dragging)
        return;
    // The old outline must be erased before the last point changes, or its position would be lost
    // and the outline would stay on the sheet.
    draw_outline_at(s.drag_block, s.last);
    s.last = {x, y};
    draw_outline_at(s.drag_block, s.last);
}

void pp_endmove(int accept, int x, int y)
{
    PREVIEW_STATE& s = pp();
    if (!s.dragging)
        return;
    // Cleared first, so that a loss of focus or mouse message arriving during the redraw finds no
    // drag to end or continue.
    s.dragging = 0;
    if (accept) {
        // The offset grows by the mouse's way in world units: from a start at x 4000 to a drop at
        // 3900, an offset of 50 becomes -50. Without accept it stays unchanged.
        PNT2D a = to_world(POINT{x, y}), b = to_world(s.start);
        PNT2D& o = s.offsets[static_cast<std::size_t>(s.drag_block)];
        o = {o.x + a.x - b.x, o.y + a.y - b.y};
    }
    pp_redraw();
    set_window_cursor(IDC_ARROW);
}

int pp_dragging() { return pp().dragging; }
int& pp_anchor() { return pp().anchor; }

// Converts a distance, not a position, to 1/1000 inch, so the window's origin plays no part.
// Fractions are cut off toward zero.
void pp_worldtoinches(double ox, double oy, std::int32_t& x, std::int32_t& y)
{
    int kind = outdev_kind_of_plot();
    // For these two, world units already are 1/1000 inch.
    if (kind == OUTDEV_DXF || kind == OUTDEV_DMPL) {
        x = static_cast<std::int32_t>(ox);
        y = static_cast<std::int32_t>(oy);
        return;
    }
    const WORLD_WINDOW& w = view_window().world;
    const PLOT_STATE& s = plot_state();
    if (w.xmax - w.xmin == 0.0 || w.ymax - w.ymin == 0.0) {
        show_stringmsg(MSG_DIVIDE_BY_ZERO, "pp_worldtoinches");
        x = y = 0;
        return;
    }
    // On a 17 inch sheet shown in a window 6800 units wide, a move of 400 gives 400 x 17000 / 6800
    // = 1000, which is one inch.
    x = static_cast<std::int32_t>(ox * s.sheet_width * 1000.0 / (w.xmax - w.xmin));
    y = static_cast<std::int32_t>(oy * s.sheet_height * 1000.0 / (w.ymax - w.ymin));
}

// Adds each block's move to the positions in the header layout file, for the present plot size
// only. Returns 0 with the file and offsets untouched when the user cancels or the file can't be
// opened.
int save_headerpositions(HWND)
{
    if (MessageBoxA(nullptr, "About to Save New Positions to Header Layout.", "Save Header Layout",
                    MB_OKCANCEL | MB_TASKMODAL) != IDOK)
        return 0;
    if (h_opn(0) < 0)
        return 0;
    HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    PREVIEW_STATE& s = pp();
    std::array<POINT, PP_BLOCK_COUNT> moved{};
    for (int b = 0; b < PP_BLOCK_COUNT; ++b) {
        const PNT2D o = s.offsets[static_cast<std::size_t>(b)];
        std::int32_t x = 0, y = 0;
        // A block that hasn't moved skips the conversion, and with it a needless divide-by-zero
        // message.
        if (o.x != 0.0 || o.y != 0.0)
            pp_worldtoinches(o.x, o.y, x, y);
        moved[static_cast<std::size_t>(b)] = POINT{x, y};
    }
    const std::size_t k = static_cast<std::size_t>(plot_size_index());
    // Shifts a record's value by its block's move, and its name too when the two are placed
    // separately but belong together.
    auto add = [&](HDR_REC& r, int block, bool name) {
        const POINT m = moved[static_cast<std::size_t>(block)];
        if (name) {
            r.name_x[k] += m.x;
            r.name_y[k] += m.y;
        }
        r.value_x[k] += m.x;
        r.value_y[k] += m.y;
    };
    unsigned char buf[HDR_REC_SIZE];
    // Reads, changes and writes back one record; a record that can't be read in full is left
    // alone.
    auto rewrite = [&](int index, const std::function<void(HDR_REC&)>& change) {
        if (get_file_rec(h_handle(), index, HDR_REC_SIZE, HDR_FILE_HEADER, buf, RECOPT_HDR) != HDR_REC_SIZE)
            return;
        HDR_REC r = unpack_hdr_rec(buf);
        change(r);
        pack_hdr_rec(r, buf);
        put_file_rec(h_handle(), index, HDR_REC_SIZE, HDR_FILE_HEADER, buf);
    };
    rewrite(0, [&](HDR_REC& r) { add(r, PP_CUTLIST, true); });
    rewrite(3, [&](HDR_REC& r) { add(r, PP_DETAILLIST, false); });
    rewrite(1, [&](HDR_REC& r) { add(r, PP_HEADERS, true); });
    // From record 4 on, the record's name decides which block it moved with. The loop ends at the
    // first index that gives no full record.
    for (int i = 4; get_file_rec(h_handle(), i, HDR_REC_SIZE, HDR_FILE_HEADER, buf, RECOPT_HDR) == HDR_REC_SIZE;
         ++i) {
        HDR_REC r = unpack_hdr_rec(buf);
        if (r.state == HDR_STALE)
            continue;
        std::string name = r.name;
        if (name == "%COMMENTS")
            add(r, PP_COMMENTS, false);
        else if (name.size() == 9 && name.rfind("%HDRNOTE", 0) == 0 && name[8] >= '1' && name[8] <= '5')
            add(r, PP_HDRNOTE1 + (name[8] - '1'), false);
        else if (name == "%NORTHARROW")
            add(r, PP_NORTHARROW, false);
        else if (name == "%COMPANYNAME" || name == "%TIMEDATE" || name == "%SCALE" || name == "%FILENAME")
            add(r, PP_HEADERS, false);
        else
            add(r, PP_HEADERS, true);
        pack_hdr_rec(r, buf);
        put_file_rec(h_handle(), i, HDR_REC_SIZE, HDR_FILE_HEADER, buf);
    }
    h_cls();
    // The moves are in the layout now: the next pass must not apply them
    // again.
    for (int b = 2; b < PP_BLOCK_COUNT; ++b)
        s.offsets[static_cast<std::size_t>(b)] = PNT2D{};
    SetCursor(old);
    return 1;
}

LRESULT PlotPreviewWndProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    PREVIEW_STATE& s = pp();
    switch (message) {
    case WM_CREATE:
        s.window = hwnd;
        // Resizing the preview changes the global view window, so the view is saved before the
        // first change.
        s.saved_view = view_window();
        // A small buffer gives painting something to use until WM_SIZE brings the real size.
        make_buffer(10, 10);
        return 0;
    case WM_DESTROY:
        // The surface is taken away before its bitmap is deleted, so nothing draws into a deleted
        // buffer.
        set_backbuffer_surface(HDC_PLOTPREVIEW, nullptr, nullptr);
        if (s.buffer)
            DeleteObject(s.buffer);
        s.buffer = nullptr;
        s.window = nullptr;
        s.dragging = 0;
        set_worldwindow(s.saved_view.world.xmax, s.saved_view.world.ymax, s.saved_view.world.xmin,
                        s.saved_view.world.ymin);
        set_pixelarea(s.saved_view.area.left, s.saved_view.area.top, s.saved_view.area.right,
                      s.saved_view.area.bottom);
        return 0;
    case WM_SIZE: {
        RECT r{};
        GetClientRect(hwnd, &r);
        // The new buffer is blank white; the sheet appears again with the next pp_redraw.
        make_buffer(r.right, r.bottom);
        // The pixel area follows the client size, so world coordinates map onto the new window.
        set_pixelarea(0, 0, r.right, r.bottom);
        s.centre = POINT{r.right / 2, r.bottom / 2};
        return 0;
    }
    case WM_PAINT: paint_backbuffer(hwnd, s.buffer, HDC_PLOTPREVIEW); return 0;
    case WM_MOUSEMOVE:
        if (s.dragging) {
            POINT p = lparam_point(lparam);
            pp_dragmove(p.x, p.y);
        }
        return 0;
    case WM_LBUTTONDOWN:
        if (s.dragging) {
            POINT p = lparam_point(lparam);
            pp_endmove(1, p.x, p.y);
        }
        return 0;
    case WM_RBUTTONDOWN:
        // During a drag the right button cancels it; otherwise it opens the move menu, which gets
        // its position in screen coordinates.
        if (s.dragging) {
            cancel_move();
        } else {
            POINT p = lparam_point(lparam);
            ClientToScreen(hwnd, &p);
            plot_movepopup(GetParent(hwnd), p.x, p.y);
        }
        return 0;
    case WM_KEYDOWN:
        // J moves the mouse to the next of the six anchors. The drag is cancelled and started
        // again, so the block goes back to its old offset first and the way is measured from the
        // new point.
        if (s.dragging && (wparam == 'J' || wparam == 'j')) {
            int block = s.drag_block;
            cancel_move();
            s.anchor = (s.anchor + 1) % 6;
            pp_startmove(block);
        }
        return 0;
    // Without the focus the J key no longer arrives, so the drag is given up and the block stays
    // where it was.
    case WM_KILLFOCUS: cancel_move(); return 0;
    default: return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}

void register_plotpreview_class()
{
    WNDCLASSA wc{};
    // A class that is already registered is kept, so opening the dialog again doesn't register it
    // twice.
    if (GetClassInfoA(nullptr, PLOTPREVIEW_CLASS, &wc))
        return;
    wc.lpfnWndProc = PlotPreviewWndProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = PLOTPREVIEW_CLASS;
    RegisterClassA(&wc);
}

// Fills the space to the right of the group box, using the box's own left distance as the margin
// all round. pp().window is set by WM_CREATE, before CreateWindowExA returns.
HWND pp_createwindow(HWND dialog)
{
    register_plotpreview_class();
    RECT box{}, client{};
    GetWindowRect(GetDlgItem(dialog, PREVIEW_GROUPBOX), &box);
    // Turns the rectangle's two corners from screen into dialog coordinates.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&box), 2);
    GetClientRect(dialog, &client);
    int margin = box.left;
    int x = box.right + margin, y = box.top;
    return CreateWindowExA(0, PLOTPREVIEW_CLASS, "", WS_CHILD | WS_VISIBLE | WS_BORDER, x, y,
                           std::max(client.right - x - margin, 1), std::max(client.bottom - y - margin, 1), dialog,
                           nullptr, nullptr, nullptr);
}

HWND pp_window() { return pp().window; }

// Gives the preview the largest size with the world window's proportions that fits the free space,
// so the world window must be set beforehand. Nothing changes when either of them is empty.
void pp_sizewindow(HWND dialog)
{
    PREVIEW_STATE& s = pp();
    if (!s.window)
        return;
    RECT box{}, client{};
    GetWindowRect(GetDlgItem(dialog, PREVIEW_GROUPBOX), &box);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&box), 2);
    GetClientRect(dialog, &client);
    int margin = box.left;
    int left = box.right + margin, top = box.top;
    int free_w = client.right - box.right - 2 * margin, free_h = client.bottom - box.top - margin;
    const WORLD_WINDOW& w = view_window().world;
    double xr = w.xmax - w.xmin, yr = w.ymax - w.ymin;
    if (free_w <= 0 || free_h <= 0 || xr == 0.0 || yr == 0.0)
        return;
    // Full width is tried first: 400 by 300 free pixels and a 17000 by 11000 window give 400 by
    // 258. For 8500 by 11000 the height would be 517, so the height becomes 300 and the width 231.
    int width = free_w, height = static_cast<int>(free_w * (yr / xr));
    if (height >= free_h) {
        height = free_h;
        width = static_cast<int>(free_h * (xr / yr));
    }
    // A change of size sends WM_SIZE, which makes the new buffer and pixel area.
    MoveWindow(s.window, left, top, width, height, TRUE);
}
