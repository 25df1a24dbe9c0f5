// The title block editor's canvas: map, view, painting and the mouse.
#include "app/titleblock/tbecanvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <tuple>

#include "app/titleblock/tbeeditor.h"
#include "planview/draw/drawobjects.h"
#include "planview/modes/picking.h"
#include "model/gdiobjects.h"
#include "model/header.h"
#include "model/settings.h"
#include "model/units.h"
#include "output/plot/plotsheet.h"
#include "output/titleblock/tbedialogs.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/menu.h"
#include "platform/user.h"

namespace {

constexpr const char* kClass = "VANTREL:TBE";
constexpr const char* kDefaultFont = "Courier New";
constexpr const char* kLabelFont = "Times New Roman";
constexpr int kCanvasId = 300;

// The setting is held to 0 to 4 so that it can index the per-size arrays of a header; slot gives
// the same number as an index.
int plot_size_now() { return std::clamp(tbe_settings().tbe_plotsize, 0, 4); }
std::size_t slot() { return static_cast<std::size_t>(plot_size_now()); }

// Half a handle's side in pixels, from 3 to 7. Painting and tbe_pick_handle both use it, so the
// area that reacts is the square that is drawn. A setting of 2 gives 5 and, with the centre pixel,
// a square 11 pixels wide.
int handle_half() { return std::clamp(tbe_settings().tbe_handlesize, 0, 4) + 3; }

bool shown(char flag) { return flag == 'Y' || flag == 'y'; }

// The point under a pixel of the canvas.
void sheet_of(int px, int py, double& x, double& y)
{
    const TBE_CANVAS& c = tbe_canvas();
    tbe_to_sheet(c.view, c.width, c.height, px, py, x, y);
}
POINT pixel_of(double x, double y)
{
    const TBE_CANVAS& c = tbe_canvas();
    return tbe_to_pixel(c.view, c.width, c.height, x, y);
}

// The width of one pixel in sheet units, from which FontCache sizes its fonts; 1.0 stands in while
// the canvas has no width.
double units_per_pixel()
{
    const TBE_CANVAS& c = tbe_canvas();
    return c.width > 0 ? (c.view.xhi - c.view.xlo) / c.width : 1.0;
}

// ---- Text boxes ----
struct FONT_KEY {
    std::string face;
    int height;
    int angle;
    // Compares face, then height, then angle, so fonts that differ in one of them get separate
    // entries in the map.
    bool operator<(const FONT_KEY& o) const
    {
        return std::tie(face, height, angle) < std::tie(o.face, o.height, o.angle);
    }
};

// The fonts of one paint or one pick, made once each and deleted at the end.
class FontCache {
public:
    FontCache() = default;
    // Copies are forbidden because the destructor deletes the fonts, and two copies would delete
    // each font twice.
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;
    // The fonts must no longer be selected in a device context here. text_box puts the old font
    // back after measuring, and paint_into selects a stock font at its end.
    ~FontCache()
    {
        for (auto& [key, font] : fonts_)
            DeleteObject(font);
    }
    // Turns points into pixels through the view, so text grows with the zoom. A point is 1/72 inch
    // and the sheet is measured in thousandths: 9 points are 125 units, and at 5 units per pixel
    // the font is 25 pixels high. The height is part of the key, so the same face at another zoom
    // is another font.
    HFONT get(const std::string& face, int points, int angle)
    {
        double upp = units_per_pixel();
        int height = upp > 0 ? static_cast<int>(std::lround(points * 1000.0 / (upp * 72.0))) : 1;
        // A height of 0 would make Windows pick a default size, so very small text stays at one
        // pixel.
        height = std::max(1, height);
        FONT_KEY key{face, height, angle};
        auto it = fonts_.find(key);
        if (it != fonts_.end())
            return it->second;
        // The negative height asks for the character height without the internal leading.
        // CreateFontA takes its angles in tenths of a degree, hence the 10.
        HFONT f = CreateFontA(-height, 0, angle * 10, angle * 10, 400, 0, 0, 0, 0, 0, 0, 0, 0, face.c_str());
        fonts_.emplace(key, f);
        return f;
    }

private:
    std::map<FONT_KEY, HFONT> fonts_;
};

struct TEXT_LOOK {
    std::string face;
    int points = 9;
    int angle = 0;
};

// Chooses how a part is written at the current plot size. A label always has the fixed label font
// at 10 points, unturned; other parts take the header's own values, with the default font for an
// empty name and 9 points for a size of 0.
TEXT_LOOK look_of(const TBE_NODE& node, const TBE_PART& part)
{
    TEXT_LOOK l;
    if (part.label_font) {
        l.face = kLabelFont;
        l.points = 10;
        return l;
    }
    const std::size_t k = slot();
    const auto& font = node.header.font[k];
    // strnlen bounds the read, so a font name that fills its whole array is still taken correctly.
    l.face = font[0] ? std::string(font.data(), strnlen(font.data(), font.size())) : kDefaultFont;
    l.points = node.header.text_size[k] ? node.header.text_size[k] : 9;
    l.angle = node.header.angle[k];
    return l;
}

// The four pixel corners of a text's extent standing with its bottom-left
// corner on p, turned by the angle about p.
void text_box(HDC dc, FontCache& fonts, const TEXT_LOOK& look, const std::string& text, POINT p, POINT out[4])
{
    // The font is selected only to measure the unturned text; the old one goes back so that the
    // cache can delete its fonts later.
    HGDIOBJ old = SelectObject(dc, fonts.get(look.face, look.points, look.angle));
    SIZE s{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &s);
    SelectObject(dc, old);
    // Pixel y grows downwards, hence the negative heights and the signs of the sine terms. A text
    // 100 wide and 20 high at 90 degrees, standing on (0, 0), gets the corners (0, 0), (0, -100),
    // (-20, -100) and (-20, 0): it runs upwards.
    const double a = look.angle * M_PI / 180.0, ca = std::cos(a), sa = std::sin(a);
    const double dx[4] = {0, static_cast<double>(s.cx), static_cast<double>(s.cx), 0};
    const double dy[4] = {0, 0, -static_cast<double>(s.cy), -static_cast<double>(s.cy)};
    for (int i = 0; i < 4; ++i) {
        out[i].x = p.x + static_cast<LONG>(std::lround(dx[i] * ca + dy[i] * sa));
        out[i].y = p.y + static_cast<LONG>(std::lround(-dx[i] * sa + dy[i] * ca));
    }
}

// Where a header part's text starts on the canvas: at its point, except
// that a label that would run past the sheet's right edge is moved left to
// end there (not beyond the sheet's left edge), so it stays readable on the
// sheet; its point and handle stay where they are.
POINT part_pixel(HDC dc, FontCache& fonts, const TEXT_LOOK& look, const TBE_PART& part, double dx, double dy)
{
    POINT p = pixel_of(part.x + dx, part.y + dy);
    if (!part.label_font)
        return p;
    POINT box[4];
    text_box(dc, fonts, look, part.text, p, box);
    const int size = plot_size_now();
    // Sheet x runs from right to left on the canvas, so the left edge is at the full sheet width
    // and the right edge at x 0.
    const LONG sheet_left = pixel_of(plot_sheet_width(size) * 1000.0, 0).x, sheet_right = pixel_of(0, 0).x;
    // Labels are not turned, so box[1], the bottom right corner, is where the text ends. If it
    // ends at 530 and the sheet at 500, the label starts 30 pixels further left.
    const LONG over = box[1].x - sheet_right;
    if (over > 0)
        p.x = std::max(p.x - over, sheet_left);
    return p;
}

// Gives a memory context for measuring text outside a paint. The caller deletes it.
HDC measuring_dc()
{
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    return dc;
}

// ---- Colours ----
int background_index() { return program_settings().colors.screen; }
// Borders and text are white on a black background and black on the others.
COLORREF item_colour() { return background_index() == CI_BLACK ? RGB(255, 255, 255) : RGB(0, 0, 0); }
// Blue, except on a blue background, where blue handles would vanish and yellow takes over.
COLORREF handle_colour()
{
    return colorindex_torgb(background_index() == CI_BLUE ? CI_YELLOW : CI_BLUE);
}

// ---- Drawing helpers ----
struct Painter {
    HDC dc;
    FontCache fonts;
    // paint_into makes and deletes solid, handle_pen and handle_brush. dotted may be the canvas's
    // own pen, which outlives the paint.
    HPEN solid, dotted, handle_pen;
    HBRUSH handle_brush;

    // Takes sheet coordinates and leaves the pen selected, so paint_into has to select a stock pen
    // before it deletes these.
    void line(double x1, double y1, double x2, double y2, HPEN pen)
    {
        POINT a = pixel_of(x1, y1), b = pixel_of(x2, y2);
        SelectObject(dc, pen);
        MoveToEx(dc, a.x, a.y, nullptr);
        LineTo(dc, b.x, b.y);
    }
    // LineTo leaves out its last pixel, but each side starts where the one before ended, so the
    // corners close.
    void rect(double x1, double y1, double x2, double y2, HPEN pen)
    {
        line(x1, y1, x2, y1, pen);
        line(x2, y1, x2, y2, pen);
        line(x2, y2, x1, y2, pen);
        line(x1, y2, x1, y1, pen);
    }
    // half is in pixels, so handles keep their size at every zoom. The right and bottom edges of
    // FillRect and Rectangle are exclusive, hence the + 1.
    void square(POINT p, int half, bool filled, HPEN pen, HBRUSH brush)
    {
        if (filled) {
            RECT r{p.x - half, p.y - half, p.x + half + 1, p.y + half + 1};
            FillRect(dc, &r, brush);
        } else {
            SelectObject(dc, pen);
            SelectObject(dc, GetStockObject(NULL_BRUSH));
            Rectangle(dc, p.x - half, p.y - half, p.x + half + 1, p.y + half + 1);
        }
    }
    void handle(double x, double y, bool filled) { square(pixel_of(x, y), handle_half(), filled, handle_pen, handle_brush); }
    // p is the bottom-left corner of the text, as the alignment set in paint_into demands;
    // text_box counts from the same corner, so the outline fits. The outline marks a selected
    // part.
    void text(const TEXT_LOOK& look, const std::string& s, POINT p, bool outline)
    {
        SelectObject(dc, fonts.get(look.face, look.points, look.angle));
        TextOutA(dc, p.x, p.y, s.c_str(), static_cast<int>(s.size()));
        if (outline) {
            POINT box[5];
            text_box(dc, fonts, look, s, p, box);
            box[4] = box[0];
            SelectObject(dc, dotted);
            Polyline(dc, box, 5);
        }
    }
};

// What a header node's drag moves of its parts: the displacement of a part
// while dragged, else zero.
bool part_dragged(const TBE_NODE& node, const TBE_PART& part)
{
    // This relies on the numbering of the flags: the drag bit of a part must be its selection bit
    // shifted right by one. Renumbering either set breaks it.
    return (node.drag & (part.bit >> 1)) != 0;
}

// Draws the border at its stored place and, during a move, a second line at the displaced place;
// the record changes only in tbe_apply_move. With one end dragged only that end is displaced, so
// the line stretches. The handle being dragged is drawn filled.
void paint_border(Painter& p, const TBE_NODE& n, double mx, double my, bool dragging)
{
    const BORDER_REC& b = n.border;
    const bool sel = (n.selection & TBE_SEL_BORDER) != 0;
    p.line(b.x1, b.y1, b.x2, b.y2, sel ? p.dotted : p.solid);
    if (sel) {
        p.handle(b.x1, b.y1, dragging && (n.drag & TBE_DRAG_FIRST));
        p.handle(b.x2, b.y2, dragging && (n.drag & TBE_DRAG_SECOND));
        p.handle((b.x1 + b.x2) / 2.0, (b.y1 + b.y2) / 2.0, dragging && (n.drag & TBE_DRAG_LINE));
    }
    if (dragging && n.drag) {
        double x1 = b.x1, y1 = b.y1, x2 = b.x2, y2 = b.y2;
        if (n.drag & (TBE_DRAG_LINE | TBE_DRAG_FIRST)) {
            x1 += mx;
            y1 += my;
        }
        if (n.drag & (TBE_DRAG_LINE | TBE_DRAG_SECOND)) {
            x2 += mx;
            y2 += my;
        }
        p.line(x1, y1, x2, y2, p.solid);
    }
}

// The figure a permanent header draws besides its text, displaced.
void paint_figure(Painter& p, const TBE_NODE& n, double dx, double dy)
{
    const std::size_t k = slot();
    const HDR_REC& h = n.header;
    if (n.special == TBE_CUTLIST) {
        p.rect(h.name_x[k] + dx, h.name_y[k] + dy, h.value_x[k] + dx, h.value_y[k] + dy, p.solid);
    } else if (n.special == TBE_DRAWINGAREA) {
        // The cross stands at the midpoint of the two stored points and reaches 500 units each
        // way.
        double cx = (h.name_x[k] + h.value_x[k]) / 2.0 + dx, cy = (h.name_y[k] + h.value_y[k]) / 2.0 + dy;
        p.line(cx - 500, cy, cx + 500, cy, p.solid);
        p.line(cx, cy - 500, cx, cy + 500, p.solid);
    } else if (n.special == TBE_DETAILMATERIALS) {
        // On the canvas smaller x lies to the right and larger y lies below, so the value point is
        // the top left corner of this 1000 by 2000 rectangle.
        double x = h.value_x[k] + dx, y = h.value_y[k] + dy;
        p.rect(x, y, x - 1000, y + 2000, p.solid);
    }
}

// Draws each visible part of a header, with outline and handle when selected, and a displaced copy
// while it is dragged. A header with no visible part at this plot size draws nothing, not even its
// figure.
void paint_header(Painter& p, const TBE_NODE& n, double mx, double my, bool dragging)
{
    std::vector<TBE_PART> parts = tbe_header_parts(n, plot_size_now());
    if (parts.empty())
        return;
    // These headers are one object, whose figure moves with the text. Ordinary and total area
    // headers have no figure, and their name and value can move apart.
    const bool whole = n.special != TBE_ORDINARY && n.special != TBE_TOTALAREA;
    if (whole)
        paint_figure(p, n, 0, 0);
    for (const TBE_PART& part : parts) {
        const TEXT_LOOK look = look_of(n, part);
        const bool sel = (n.selection & part.bit) != 0;
        p.text(look, part.text, part_pixel(p.dc, p.fonts, look, part, 0, 0), sel);
        if (sel)
            p.handle(part.x, part.y, dragging && part_dragged(n, part));
        if (dragging && part_dragged(n, part)) {
            p.text(look, part.text, part_pixel(p.dc, p.fonts, look, part, mx, my), false);
            if (whole)
                paint_figure(p, n, mx, my);
        }
    }
}

// Redraws the whole buffer from back to front: white, the grey extents, the sheet, borders and
// headers, then the marks of the current state. Later steps cover earlier ones, so the order is
// also the stacking order.
void paint_into(HDC dc)
{
    TBE_CANVAS& c = tbe_canvas();
    const int size = plot_size_now();
    RECT all{0, 0, c.width, c.height};
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &all, white);
    DeleteObject(white);
    HBRUSH grey = CreateSolidBrush(background_index() == CI_LIGHTGRAY ? RGB(120, 120, 120) : RGB(168, 168, 168));
    // The highest x is the leftmost pixel, so xhi goes with the rectangle's left side; taken the
    // other way round the rectangle would be inverted.
    POINT a = pixel_of(c.full.xhi, c.full.ylo), b = pixel_of(c.full.xlo, c.full.yhi);
    RECT ext{a.x, a.y, b.x, b.y};
    FillRect(dc, &ext, grey);
    DeleteObject(grey);
    HBRUSH back = CreateSolidBrush(colorindex_torgb(background_index()));
    a = pixel_of(plot_sheet_width(size) * 1000.0, 0);
    b = pixel_of(0, plot_sheet_height(size) * 1000.0);
    RECT sheet{a.x, a.y, b.x, b.y};
    FillRect(dc, &sheet, back);
    DeleteObject(back);

    Painter p{dc, {}, CreatePen(PS_SOLID, 1, item_colour()), c.dotted, CreatePen(PS_SOLID, 1, handle_colour()),
              CreateSolidBrush(handle_colour())};
    // Made only when the canvas has no dotted pen. Keeping it apart from p.dotted lets the end of
    // the paint delete this pen and leave the canvas's own alone.
    HPEN own_dotted = nullptr;
    if (!p.dotted)
        p.dotted = own_dotted = CreatePen(PS_DOT, 1, item_colour());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, item_colour());
    // text_box and part_pixel place text by its bottom-left corner and count on this alignment.
    SetTextAlign(dc, TA_BOTTOM | TA_LEFT);
    const bool dragging = c.state == TBE_MOVESECOND;
    // The displacement of the move so far, from its first point to the cursor point that
    // tbe_mouseproc has already snapped. It is used only while dragging.
    const double mx = c.ex - c.sx, my = c.ey - c.sy;
    // A border belongs to one plot size and is skipped at the others; a header holds a position
    // for each size, so it is passed on and its parts are worked out for the current one.
    for (const TBE_NODE& n : tbe_list()) {
        if (n.kind == TBE_BORDER && n.plot_size == size)
            paint_border(p, n, mx, my, dragging);
        else if (n.kind == TBE_HEADER)
            paint_header(p, n, mx, my, dragging);
    }
    if (c.attached) {
        POINT q = pixel_of(c.attach_x, c.attach_y);
        // An open square, two pixels larger on each side than a handle, shows which border end the
        // cursor has caught.
        p.square(q, std::clamp(tbe_settings().tbe_handlesize, 0, 4) + 5, false, p.handle_pen, p.handle_brush);
    }
    if (c.state == TBE_SELECTRECT)
        p.rect(c.sx, c.sy, c.ex, c.ey, p.dotted);
    else if (c.state == TBE_BORDERSECOND)
        p.line(c.sx, c.sy, c.ex, c.ey, p.solid);
    else if (c.state == TBE_MOVESECOND)
        p.line(c.sx, c.sy, c.ex, c.ey, p.dotted);
    // A pen or font still selected in a context cannot be deleted properly, so stock objects take
    // their place first. The painter's fonts go with it when the function returns.
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(p.solid);
    DeleteObject(p.handle_pen);
    DeleteObject(p.handle_brush);
    if (own_dotted)
        DeleteObject(own_dotted);
}

// Replaces the off-screen bitmap by a white one of the canvas's current size, so width and height
// have to be set first. A side of 0 becomes 1, so that there is still a bitmap to draw on.
void new_buffer()
{
    TBE_CANVAS& c = tbe_canvas();
    if (c.buffer)
        DeleteObject(c.buffer);
    HDC screen = GetDC(c.hwnd);
    // Made from the window's context: a bitmap compatible with a fresh memory context would be
    // monochrome.
    c.buffer = CreateCompatibleBitmap(screen, std::max(1, c.width), std::max(1, c.height));
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(c.hwnd, screen);
    HGDIOBJ old = SelectObject(dc, c.buffer);
    RECT r{0, 0, std::max(1, c.width), std::max(1, c.height)};
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &r, white);
    DeleteObject(white);
    SelectObject(dc, old);
    DeleteDC(dc);
}

// Scrolling and panning end here: the wanted view is pushed back into the full extents before the
// scroll bars and the picture follow it.
void set_view(const TBE_WINDOW& v)
{
    TBE_CANVAS& c = tbe_canvas();
    c.view = tbe_keep_inside(v, c.full);
    tbe_scrollbars();
    tbe_paint();
}

// Positions are percentages of the full extents, as tbe_scroll_metrics gives them. The horizontal
// one counts from the highest x, because that is the canvas's left side; the vertical one counts
// from the lowest y, the top.
void on_scroll(int bar, WORD code, int thumb)
{
    TBE_CANVAS& c = tbe_canvas();
    const TBE_SCROLL s = tbe_scroll_metrics(c.view, c.full);
    const bool horizontal = bar == SB_HORZ;
    const int page = horizontal ? s.h_page : s.v_page;
    // The whole extent is in view on this axis, so there is nowhere to scroll.
    if (page >= 100)
        return;
    int pos = horizontal ? s.h_pos : s.v_pos;
    switch (code) {
    case SB_LINEUP: pos -= 1; break;
    case SB_LINEDOWN: pos += 1; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: pos = thumb; break;
    default: return;
    }
    pos = std::clamp(pos, 0, 99);
    TBE_WINDOW v = c.view;
    if (horizontal) {
        const double span = v.xhi - v.xlo;
        // With full x from -500 to 35500 and pos 25, xhi becomes 35500 - 9000 = 26500. The span is
        // kept, so scrolling does not change the zoom.
        v.xhi = c.full.xhi - pos / 100.0 * (c.full.xhi - c.full.xlo);
        v.xlo = v.xhi - span;
    } else {
        const double span = v.yhi - v.ylo;
        v.ylo = c.full.ylo + pos / 100.0 * (c.full.yhi - c.full.ylo);
        v.yhi = v.ylo + span;
    }
    set_view(v);
}

// Works from the view and cursor stored when the pan began and not from the last step, so rounding
// does not add up and the sheet point first grabbed returns to the cursor after a stop at the
// edge.
void pan_to(int px, int py)
{
    TBE_CANVAS& c = tbe_canvas();
    if (c.width <= 0 || c.height <= 0)
        return;
    const double ux = (c.pan_view.xhi - c.pan_view.xlo) / c.width;
    const double uy = (c.pan_view.yhi - c.pan_view.ylo) / c.height;
    const double dx = (px - c.pan_cursor.x) * ux, dy = (py - c.pan_cursor.y) * uy;
    TBE_WINDOW v = c.pan_view;
    // x runs leftwards, so a move to the right raises both x limits, while a move down lowers the
    // y limits. At 40 units per pixel, 10 pixels to the right add 400.
    v.xlo += dx;
    v.xhi += dx;
    v.ylo -= dy;
    v.yhi -= dy;
    set_view(v);
}

// Registered at every creation: the class goes with the window manager's
// state, and a second registration of a live class only fails.
void register_class()
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = TbeWndProc;
    wc.lpszClassName = kClass;
    wc.hCursor = LoadCursorA(reinterpret_cast<HINSTANCE>(1), modecursor_name(CURSOR_CROSS).c_str());
    RegisterClassA(&wc);
}

// Mouse positions and wheel amounts are signed 16-bit values: 0xFFFF is -1, as for a captured
// mouse just left of the canvas, and not 65535.
int signed_word(WORD w) { return static_cast<short>(w); }

}  // namespace

// One canvas for the whole process, shared by the window procedure, the painting and the mouse
// code, so only one editor window can be open at a time.
TBE_CANVAS& tbe_canvas()
{
    static TBE_CANVAS c;
    return c;
}

// ---- The map ----

TBE_WINDOW tbe_full_extents(int plot_size, int width, int height)
{
    // The extents are the sheet with a margin of 500 units on each side. One axis is then widened
    // until the proportions match the canvas, so that a unit has the same length in x and y.
    const double w = plot_sheet_width(plot_size) * 1000.0, h = plot_sheet_height(plot_size) * 1000.0;
    const double ew = w + 1000.0, eh = h + 1000.0;
    TBE_WINDOW f;
    // Without a canvas size there are no proportions to match, and the divisions below would fail.
    if (width <= 0 || height <= 0) {
        f = TBE_WINDOW{-500, w + 500, -500, h + 500};
    } else if (static_cast<double>(height) / width > eh / ew) {
        // taller than the extents: x spans exactly, y on the same scale
        const double span = ew / width * height;
        // A sheet of 35000 by 23000 on a 900 by 900 canvas: x spans 36000, so y gets 36000 too,
        // centred on the sheet, from -6500 to 29500.
        f = TBE_WINDOW{-500, w + 500, h / 2 - span / 2, h / 2 + span / 2};
    } else {
        const double span = eh / height * width;
        f = TBE_WINDOW{w / 2 - span / 2, w / 2 + span / 2, -500, h + 500};
    }
    // The spans are divisors in tbe_to_pixel, so neither may come out empty or reversed.
    if (!(f.xhi > f.xlo))
        f.xhi = f.xlo + 1;
    if (!(f.yhi > f.ylo))
        f.yhi = f.ylo + 1;
    return f;
}

// Maps a sheet point to the canvas with x mirrored: xlo falls on the right edge and ylo on the
// top. With x from 0 to 1000 on 500 pixels, x 200 gives 500 - 100 = 400. An empty window gives (0,
// 0) instead of a division by zero.
POINT tbe_to_pixel(const TBE_WINDOW& w, int width, int height, double x, double y)
{
    const double sx = w.xhi - w.xlo, sy = w.yhi - w.ylo;
    if (sx == 0 || sy == 0)
        return POINT{0, 0};
    const double px = width - (x - w.xlo) / sx * width;
    const double py = (y - w.ylo) / sy * height;
    return POINT{static_cast<LONG>(std::round(px)), static_cast<LONG>(std::round(py))};
}

// The inverse of tbe_to_pixel, without rounding: in its example pixel 400 gives 100 / 500 * 1000 =
// 200 again. A canvas without size gives (0, 0).
void tbe_to_sheet(const TBE_WINDOW& w, int width, int height, double px, double py, double& x, double& y)
{
    if (width <= 0 || height <= 0) {
        x = y = 0;
        return;
    }
    x = w.xlo + (width - px) / width * (w.xhi - w.xlo);
    y = w.ylo + py / height * (w.yhi - w.ylo);
}

// Moves a view that sticks out back inside without changing its span: in a full range of 0 to 100,
// a view of 90 to 120 becomes 70 to 100. A view at least as wide as the full range becomes the
// full range.
TBE_WINDOW tbe_keep_inside(TBE_WINDOW v, const TBE_WINDOW& full)
{
    auto axis = [](double& lo, double& hi, double flo, double fhi) {
        if (hi - lo >= fhi - flo) {
            lo = flo;
            hi = fhi;
        } else if (lo < flo) {
            hi += flo - lo;
            lo = flo;
        } else if (hi > fhi) {
            lo -= hi - fhi;
            hi = fhi;
        }
    };
    axis(v.xlo, v.xhi, full.xlo, full.xhi);
    axis(v.ylo, v.yhi, full.ylo, full.yhi);
    return v;
}

// The page is the share of the extents in view, the position the share lying before the view, both
// in rounded percent. A view of half the width at the left end gives page 50 and position 0.
// on_scroll turns the position back into a view and has to count from the same ends.
TBE_SCROLL tbe_scroll_metrics(const TBE_WINDOW& view, const TBE_WINDOW& full)
{
    TBE_SCROLL s;
    const double fx = full.xhi - full.xlo, fy = full.yhi - full.ylo;
    if (fx > 0) {
        s.h_page = static_cast<int>(std::lround((view.xhi - view.xlo) / fx * 100.0));
        s.h_pos = static_cast<int>(std::lround((full.xhi - view.xhi) / fx * 100.0));
    }
    if (fy > 0) {
        s.v_page = static_cast<int>(std::lround((view.yhi - view.ylo) / fy * 100.0));
        s.v_pos = static_cast<int>(std::lround((view.ylo - full.ylo) / fy * 100.0));
    }
    return s;
}

// ---- Snapping ----

double tbe_snap(double length, int snap)
{
    // Rounds to whole units first and then works on the magnitude in integers; the sign comes back
    // at the end, so negative lengths snap as the mirror image of positive ones.
    const double whole = std::round(length);
    // A negative step snaps by its size.
    const long long s = std::llabs(static_cast<long long>(snap));
    // A step of 0 means no grid, only whole units.
    if (s == 0)
        return whole;
    const long long m = std::llabs(static_cast<long long>(whole));
    long long q = m / s;
    // Goes up only when the rest is more than half a step: with a step of 250, 125 goes to 0 and
    // 126 to 250. For an odd step the half is cut to a whole number, so with 5 a rest of 3 goes
    // up.
    if (m % s > s / 2)
        ++q;
    const double r = static_cast<double>(q * s);
    return whole < 0 ? -r : r;
}

// Snaps the distance from a start point and not the position itself. From 130 to 290 with a step
// of 100 is 160, snapped to 200, which gives 330.
double tbe_snap_from(double from, double value, int snap) { return from + tbe_snap(value - from, snap); }

// Keeps the larger of the two displacements and puts the other coordinate back on the start point.
// Equal displacements give a horizontal line.
void tbe_ortho(double sx, double sy, double& x, double& y)
{
    if (std::fabs(y - sy) > std::fabs(x - sx))
        x = sx;
    else
        y = sy;
}

// ---- Header parts ----

std::vector<TBE_PART> tbe_header_parts(const TBE_NODE& node, int plot_size)
{
    // Painting, picking and selecting all take a header's parts from here, which keeps them agreed
    // on what is visible and where. Each part has its selection bit, its point, its text and
    // whether it is a label in the fixed font.
    std::vector<TBE_PART> parts;
    if (node.kind != TBE_HEADER)
        return parts;
    const std::size_t k = static_cast<std::size_t>(std::clamp(plot_size, 0, 4));
    const HDR_REC& h = node.header;
    const std::string name(h.name, strnlen(h.name, sizeof h.name));
    const bool show_name = shown(h.show_name[k]);
    const bool show_value = check_hdrflag(h.show_value[k], h.show_name[k]);
    auto value = [](const std::string& s) { return "value(" + s + ")"; };
    switch (node.special) {
    // The three special kinds have a single part. It carries the value bit, yet the name's flag
    // decides whether it is shown.
    case TBE_CUTLIST:
        if (show_name)
            parts.push_back({TBE_SEL_VALUE, double(h.name_x[k]), double(h.name_y[k]), value("Cut List"), true});
        break;
    case TBE_DRAWINGAREA:
        if (show_name)
            parts.push_back({TBE_SEL_VALUE, (h.name_x[k] + h.value_x[k]) / 2.0, (h.name_y[k] + h.value_y[k]) / 2.0,
                             value(name), true});
        break;
    case TBE_DETAILMATERIALS:
        if (show_name)
            parts.push_back(
                {TBE_SEL_VALUE, double(h.value_x[k]), double(h.value_y[k]), value("Detail Materials"), true});
        break;
    default:
        // A placeholder shows only its value, at the value point, again under the name's flag.
        // Only the north arrow's is a label, which part_pixel may shift to keep on the sheet.
        if (node.special == TBE_ORDINARY && tbe_is_placeholder(h.name)) {
            if (show_name)
                parts.push_back({TBE_SEL_VALUE, double(h.value_x[k]), double(h.value_y[k]), value(name),
                                 std::strcmp(h.name, "%NORTHARROW") == 0});
            break;
        }
        if (show_name)
            parts.push_back({TBE_SEL_NAME, double(h.name_x[k]), double(h.name_y[k]), name, false});
        if (show_value)
            parts.push_back({TBE_SEL_VALUE, double(h.value_x[k]), double(h.value_y[k]), value(name), false});
        break;
    }
    return parts;
}

// ---- The window ----

HWND tbe_create_canvas(HWND dialog, const RECT& area)
{
    register_class();
    TBE_CANVAS& c = tbe_canvas();
    // Set before CreateWindowExA, because its messages reach TbeWndProc before it returns and
    // already use the dialog and the state.
    c.dialog = dialog;
    c.state = TBE_SELECT;
    c.attached = 0;
    c.panning = 0;
    c.hwnd = CreateWindowExA(0, kClass, "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_HSCROLL | WS_VSCROLL, area.left,
                             area.top, area.right - area.left, area.bottom - area.top, dialog,
                             reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kCanvasId)), nullptr, nullptr);
    tbe_prompt();
    return c.hwnd;
}

// WM_DESTROY frees the buffer and ends a pan; with the handle cleared, a second call does nothing.
void tbe_destroy_canvas()
{
    TBE_CANVAS& c = tbe_canvas();
    if (c.hwnd && IsWindow(c.hwnd))
        DestroyWindow(c.hwnd);
    c.hwnd = nullptr;
}

// Translates window messages into calls on the canvas. Drawing goes through a buffer that
// tbe_paint fills and WM_PAINT only copies. px and py are decoded for each message but mean
// something only for those that carry a position.
LRESULT TbeWndProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    TBE_CANVAS& c = tbe_canvas();
    const int px = signed_word(LOWORD(static_cast<std::uintptr_t>(lparam)));
    const int py = signed_word(HIWORD(static_cast<std::uintptr_t>(lparam)));
    switch (message) {
    case WM_CREATE: {
        c.hwnd = hwnd;
        RECT r{};
        GetClientRect(hwnd, &r);
        // A small buffer serves until WM_SIZE makes one of the real size; width and height get the
        // client size just after.
        c.width = 10;
        c.height = 10;
        new_buffer();
        c.width = r.right - r.left;
        c.height = r.bottom - r.top;
        return 0;
    }
    case WM_DESTROY:
        if (c.buffer)
            DeleteObject(c.buffer);
        c.buffer = nullptr;
        if (c.panning)
            ReleaseCapture();
        c.panning = 0;
        c.hwnd = nullptr;
        return 0;
    case WM_SIZE:
        c.width = LOWORD(static_cast<std::uintptr_t>(lparam));
        c.height = HIWORD(static_cast<std::uintptr_t>(lparam));
        new_buffer();
        // The full extents depend on the canvas's proportions, so a new size starts again from the
        // whole sheet, and the zoom is lost.
        tbe_reset_view();
        tbe_paint();
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (c.buffer) {
            HDC mem = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(mem, c.buffer);
            const RECT& r = ps.rcPaint;
            // Only the area Windows asks for is copied, at the same position, since buffer and
            // client area share their origin.
            BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, mem, r.left, r.top, SRCCOPY);
            SelectObject(mem, old);
            DeleteDC(mem);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_COMMAND:
        tbe_options_command(LOWORD(wparam));
        return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
        on_scroll(message == WM_HSCROLL ? SB_HORZ : SB_VERT, LOWORD(wparam), signed_word(HIWORD(wparam)));
        return 0;
    case WM_INITMENUPOPUP:
        tbe_options_state(reinterpret_cast<HMENU>(wparam));
        return 0;
    case WM_MOUSEMOVE:
        // The view moves first, so that tbe_mouseproc converts the pixel with the new view.
        if (c.panning)
            pan_to(px, py);
        tbe_mouseproc(message, px, py);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        tbe_mouseproc(message, px, py);
        return 0;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        // With the mouse captured, moves and the button's release still arrive when the cursor
        // leaves the canvas. The cursor and view stored here are the fixed start that pan_to works
        // from.
        SetCapture(hwnd);
        c.panning = 1;
        c.pan_cursor = POINT{px, py};
        c.pan_view = c.view;
        return 0;
    case WM_MBUTTONUP:
        if (c.panning) {
            c.panning = 0;
            ReleaseCapture();
            tbe_mouseproc(WM_MOUSEMOVE, px, py);
        }
        return 0;
    case WM_MOUSEWHEEL: {
        POINT p{px, py};
        // Wheel messages carry screen coordinates, unlike the other mouse messages here.
        ScreenToClient(hwnd, &p);
        tbe_wheelzoom(signed_word(HIWORD(wparam)), p.x, p.y);
        return 0;
    }
    default:
        return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}

// ---- States and drawing ----

void tbe_paint()
{
    // Redraws the buffer and asks for a WM_PAINT without erasing, since the copy covers the whole
    // area. Before the window and its buffer exist it does nothing, so setting a state early is
    // allowed.
    TBE_CANVAS& c = tbe_canvas();
    if (!c.hwnd || !c.buffer)
        return;
    HDC screen = GetDC(c.hwnd);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(c.hwnd, screen);
    HGDIOBJ old = SelectObject(dc, c.buffer);
    paint_into(dc);
    SelectObject(dc, old);
    DeleteDC(dc);
    InvalidateRect(c.hwnd, nullptr, FALSE);
}

void tbe_prompt()
{
    // Indexed by the canvas state, so the order has to follow the numbers of the states.
    static const char* const prompts[] = {
        "SELECT: Select/deselect header/border, select handle, or enter first point of selection rectangle.",
        "SELECT: Enter second point of selection rectangle.",
        "ADD BORDER: Enter first point.",
        "ADD BORDER: Enter second point.",
        "ADD HEADER: Enter point.",
        "MOVE: Enter initial point.",
        "MOVE: Enter offset point.",
    };
    const TBE_CANVAS& c = tbe_canvas();
    if (c.dialog)
        SetDlgItemTextA(c.dialog, 103, prompts[std::clamp(c.state, 0, 6)]);
}

void tbe_show_coords(double x, double y)
{
    const TBE_CANVAS& c = tbe_canvas();
    if (!c.dialog)
        return;
    char text[64];
    std::snprintf(text, sizeof text, "X: %.0f", to_display_units(x, UT_THOUSANDTHS));
    SetDlgItemTextA(c.dialog, 105, text);
    std::snprintf(text, sizeof text, "Y: %.0f", to_display_units(y, UT_THOUSANDTHS));
    SetDlgItemTextA(c.dialog, 104, text);
}

// Prompt and picture both depend on the state, so a change that goes through here leaves neither
// out of date.
void tbe_set_state(int state)
{
    tbe_canvas().state = state;
    tbe_prompt();
    tbe_paint();
}

// Ends the current action without touching the stored positions or the selection: after a
// cancelled move the same parts are still selected.
void tbe_reset_state()
{
    TBE_CANVAS& c = tbe_canvas();
    for (TBE_NODE& n : tbe_list())
        n.drag = 0;
    c.attached = 0;
    c.attach_x = c.attach_y = 0;
    tbe_set_state(TBE_SELECT);
}

void tbe_reset_view()
{
    TBE_CANVAS& c = tbe_canvas();
    c.full = tbe_full_extents(plot_size_now(), c.width, c.height);
    c.view = c.full;
    // The zoom is the percentage of the extents in view, so 100 shows all and 50 half of each
    // span. A partly turned wheel notch is forgotten too.
    c.zoom = 100;
    c.wheel = 0;
    tbe_scrollbars();
    tbe_show_coords(0, 0);
}

void tbe_scrollbars()
{
    const TBE_CANVAS& c = tbe_canvas();
    if (!c.hwnd)
        return;
    const TBE_SCROLL s = tbe_scroll_metrics(c.view, c.full);
    const int pages[2] = {s.h_page, s.v_page}, positions[2] = {s.h_pos, s.v_pos};
    const int bars[2] = {SB_HORZ, SB_VERT};
    for (int i = 0; i < 2; ++i) {
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        // SIF_DISABLENOSCROLL keeps an unneeded bar in place but disabled. If the bar vanished
        // instead, the client area would change and the WM_SIZE that follows would reset the view.
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
        si.nMin = 0;
        si.nMax = 99;
        if (pages[i] >= 100) {
            si.nPage = 100;
            si.nPos = 0;
            SetScrollInfo(c.hwnd, bars[i], &si, TRUE);
            EnableScrollBar(c.hwnd, static_cast<UINT>(bars[i]), ESB_DISABLE_BOTH);
        } else {
            si.nPage = static_cast<UINT>(std::max(pages[i], 1));
            si.nPos = positions[i];
            EnableScrollBar(c.hwnd, static_cast<UINT>(bars[i]), ESB_ENABLE_BOTH);
            SetScrollInfo(c.hwnd, bars[i], &si, TRUE);
        }
    }
}

// Adds up the wheel amounts and takes one step of ten for each full WHEEL_DELTA of 120, so a fine
// wheel sending 40 at a time zooms at every third message. During a pan it does nothing, because
// pan_to would overwrite the view from its stored start.
void tbe_wheelzoom(int delta, int px, int py)
{
    TBE_CANVAS& c = tbe_canvas();
    if (c.panning)
        return;
    c.wheel += delta;
    auto step = [&](int zoom) {
        zoom = std::clamp(zoom, 10, 100);
        // At 10 or 100 a further step changes nothing and repaints nothing, though the wheel
        // amount is used up.
        if (zoom == c.zoom)
            return;
        c.zoom = zoom;
        if (zoom == 100) {
            c.view = c.full;
        } else {
            double cx = 0, cy = 0;
            // Read with the old view: this is the sheet point that should stay under the cursor.
            sheet_of(px, py, cx, cy);
            const double sx = (c.full.xhi - c.full.xlo) * zoom / 100.0;
            const double sy = (c.full.yhi - c.full.ylo) * zoom / 100.0;
            TBE_WINDOW v;
            // Solves tbe_to_sheet for xlo. With the cursor in the middle of the canvas over x
            // 10000 and a new span of 18000, xlo is 10000 - 9000 = 1000 and xhi 19000. Near the
            // edge tbe_keep_inside may still shift the view, and the point then leaves the cursor.
            v.xlo = c.width > 0 ? cx - (c.width - px) / static_cast<double>(c.width) * sx : cx;
            v.xhi = v.xlo + sx;
            v.ylo = c.height > 0 ? cy - py / static_cast<double>(c.height) * sy : cy;
            v.yhi = v.ylo + sy;
            c.view = tbe_keep_inside(v, c.full);
        }
        tbe_scrollbars();
        tbe_paint();
        // The sheet may have moved under a cursor that stood still, so a move message brings the
        // current state's point up to date.
        tbe_mouseproc(WM_MOUSEMOVE, px, py);
    };
    while (c.wheel >= WHEEL_DELTA) {
        c.wheel -= WHEEL_DELTA;
        step(c.zoom - 10);
    }
    while (c.wheel <= -WHEEL_DELTA) {
        c.wheel += WHEEL_DELTA;
        step(c.zoom + 10);
    }
}

// ---- The mouse ----

void tbe_pick_box(int px, int py, double& xlo, double& ylo, double& xhi, double& yhi)
{
    const int h = pick_box_half();
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    sheet_of(px - h, py - h, x1, y1);
    sheet_of(px + h, py + h, x2, y2);
    // The corners are sorted after the mapping because x is mirrored: the left pixel has the
    // larger x.
    xlo = std::min(x1, x2);
    xhi = std::max(x1, x2);
    ylo = std::min(y1, y2);
    yhi = std::max(y1, y2);
}

// Takes the first border end in list order that lies in the pick box, not the nearest. x and y
// change only when one is found, while the attached flag is set either way.
int tbe_attach_point(int px, int py, double& x, double& y)
{
    TBE_CANVAS& c = tbe_canvas();
    double xlo, ylo, xhi, yhi;
    tbe_pick_box(px, py, xlo, ylo, xhi, yhi);
    auto inside = [&](double ax, double ay) { return xlo <= ax && ax <= xhi && ylo <= ay && ay <= yhi; };
    const int size = plot_size_now();
    for (const TBE_NODE& n : tbe_list()) {
        if (n.kind != TBE_BORDER || n.plot_size != size)
            continue;
        const double ends[2][2] = {{double(n.border.x1), double(n.border.y1)}, {double(n.border.x2), double(n.border.y2)}};
        for (const auto& e : ends)
            if (inside(e[0], e[1])) {
                c.attached = 1;
                c.attach_x = x = e[0];
                c.attach_y = y = e[1];
                return 1;
            }
    }
    c.attached = 0;
    return 0;
}

// Finds the handle under a pixel and flags what a drag of it moves. Returns 1 with the handle's
// point in x and y, 0 when there is none and -1 when the header picker was left without a choice.
// Only selected parts show handles, so only they are tested, and headers win over borders.
int tbe_pick_handle(int px, int py, double& x, double& y)
{
    const int size = plot_size_now();
    const int half = handle_half();
    auto hit = [&](double hx, double hy) {
        POINT p = pixel_of(hx, hy);
        return std::abs(p.x - px) <= half && std::abs(p.y - py) <= half;
    };
    // tbe_apply_move moves whatever is flagged, so flags from an earlier drag have to go first.
    for (TBE_NODE& n : tbe_list())
        n.drag = 0;
    struct Candidate {
        // Points into tbe_list, so the list must stay as it is until the choice is made.
        TBE_NODE* node;
        int bit;
        double x, y;
        std::string entry;
    };
    std::vector<Candidate> found;
    for (TBE_NODE& n : tbe_list()) {
        if (n.kind != TBE_HEADER || !(n.selection & (TBE_SEL_NAME | TBE_SEL_VALUE)))
            continue;
        for (const TBE_PART& part : tbe_header_parts(n, size))
            if ((n.selection & part.bit) && hit(part.x, part.y))
                found.push_back({&n, part.bit, part.x, part.y, part.text});
    }
    if (!found.empty()) {
        std::size_t chosen = 0;
        if (found.size() > 1) {
            std::vector<std::string> entries;
            for (const Candidate& f : found)
                entries.push_back(f.entry);
            // With several header handles on one spot the user chooses by their texts; a single
            // one is taken without asking. If the picker is left, no flag has been set yet and
            // nothing will move.
            int i = tbe_header_picker(tbe_canvas().dialog, entries);
            if (i < 0)
                return -1;
            chosen = std::min(static_cast<std::size_t>(i), found.size() - 1);
        }
        Candidate& f = found[chosen];
        f.node->drag = f.bit == TBE_SEL_NAME ? TBE_DRAG_NAME : TBE_DRAG_VALUE;
        x = f.x;
        y = f.y;
        return 1;
    }
    // Unlike headers, each selected border with a handle here is flagged, so borders that meet in
    // a corner move that corner together. x and y end up as the point of the last one found.
    int any = 0;
    for (TBE_NODE& n : tbe_list()) {
        if (n.kind != TBE_BORDER || n.plot_size != size || !(n.selection & TBE_SEL_BORDER))
            continue;
        const BORDER_REC& b = n.border;
        const double mx = (b.x1 + b.x2) / 2.0, my = (b.y1 + b.y2) / 2.0;
        // The middle is tested first, so on a line too short to keep its handles apart the whole
        // line is taken.
        if (hit(mx, my)) {
            n.drag = TBE_DRAG_LINE;
            x = mx;
            y = my;
        } else if (hit(b.x1, b.y1)) {
            n.drag = TBE_DRAG_FIRST;
            x = b.x1;
            y = b.y1;
        } else if (hit(b.x2, b.y2)) {
            n.drag = TBE_DRAG_SECOND;
            x = b.x2;
            y = b.y2;
        } else {
            continue;
        }
        any = 1;
    }
    return any;
}

// Toggles the first thing the click meets, header parts before borders, and returns 1; 0 means the
// click met nothing.
int tbe_click_select(int px, int py)
{
    const int size = plot_size_now();
    PNT2D lo, hi;
    tbe_pick_box(px, py, lo.x, lo.y, hi.x, hi.y);
    double cx = 0, cy = 0;
    sheet_of(px, py, cx, cy);
    HDC dc = measuring_dc();
    int toggled = 0;
    {
        FontCache fonts;
        for (TBE_NODE& n : tbe_list()) {
            if (n.kind != TBE_HEADER)
                continue;
            for (const TBE_PART& part : tbe_header_parts(n, size)) {
                POINT box[4];
                const TEXT_LOOK look = look_of(n, part);
                // The same part_pixel as in painting, so a label moved back onto the sheet is
                // picked where it is seen.
                text_box(dc, fonts, look, part.text, part_pixel(dc, fonts, look, part, 0, 0), box);
                PNT2D corner[4];
                for (int i = 0; i < 4; ++i) {
                    double x = 0, y = 0;
                    sheet_of(box[i].x, box[i].y, x, y);
                    corner[i] = PNT2D{x, y, 0};
                }
                bool hit = false;
                // The edges come first: one that passes through the pick box is a hit. A click
                // well inside a large text touches no edge and is left to the next test.
                for (int i = 0; i < 4 && !hit; ++i)
                    hit = segment_in_box(corner[i], corner[(i + 1) % 4], lo, hi, 1) != 0;
                if (!hit) {
                    // the pick box's centre inside the (turned) box
                    int crossings = 0;
                    for (int i = 0; i < 4; ++i) {
                        const PNT2D& a = corner[i];
                        const PNT2D& b = corner[(i + 1) % 4];
                        // Counts the edges that a ray from the centre towards larger x crosses; an
                        // odd count means inside. In a box from 0 to 10, the point (4, 5) crosses
                        // only the side at 10. The first comparison counts a shared corner once
                        // and leaves out level edges, so the division is never by zero.
                        if ((a.y > cy) != (b.y > cy) && cx < a.x + (cy - a.y) * (b.x - a.x) / (b.y - a.y))
                            ++crossings;
                    }
                    hit = crossings % 2 == 1;
                }
                if (hit) {
                    n.selection ^= part.bit;
                    toggled = 1;
                    break;
                }
            }
            if (toggled)
                break;
        }
    }
    DeleteDC(dc);
    if (toggled)
        return 1;
    for (TBE_NODE& n : tbe_list()) {
        if (n.kind != TBE_BORDER || n.plot_size != size)
            continue;
        PNT2D a{double(n.border.x1), double(n.border.y1), 0}, b{double(n.border.x2), double(n.border.y2), 0};
        if (segment_in_box(a, b, lo, hi, 1)) {
            n.selection ^= TBE_SEL_BORDER;
            return 1;
        }
    }
    return 0;
}

void tbe_select_rect(double x1, double y1, double x2, double y2)
{
    // The corners are sorted, so the rectangle may be drawn in either direction.
    const double xlo = std::min(x1, x2), xhi = std::max(x1, x2), ylo = std::min(y1, y2), yhi = std::max(y1, y2);
    // This function only adds to the selection, where a click toggles. A header part counts by its
    // point and not by its text's extent; a border needs both ends inside.
    auto inside = [&](double x, double y) { return xlo <= x && x <= xhi && ylo <= y && y <= yhi; };
    const int size = plot_size_now();
    for (TBE_NODE& n : tbe_list()) {
        if (n.kind == TBE_HEADER) {
            for (const TBE_PART& part : tbe_header_parts(n, size))
                if (inside(part.x, part.y))
                    n.selection |= part.bit;
        } else if (n.plot_size == size && inside(n.border.x1, n.border.y1) && inside(n.border.x2, n.border.y2)) {
            n.selection |= TBE_SEL_BORDER;
        }
    }
}

// Flags everything selected for the move command, while tbe_pick_handle flags only what its handle
// moves. Selected borders move as whole lines, and those of other plot sizes stay put.
void tbe_set_dragflags()
{
    const int size = plot_size_now();
    for (TBE_NODE& n : tbe_list()) {
        n.drag = 0;
        if (n.kind == TBE_BORDER) {
            if (n.plot_size == size && (n.selection & TBE_SEL_BORDER))
                n.drag = TBE_DRAG_LINE;
        } else {
            if (n.selection & TBE_SEL_NAME)
                n.drag |= TBE_DRAG_NAME;
            if (n.selection & TBE_SEL_VALUE)
                n.drag |= TBE_DRAG_VALUE;
        }
    }
}

void tbe_apply_move(double dx, double dy)
{
    // Positions are whole units, so fractions are cut towards zero: 12.7 gives 12 and -12.7 gives
    // -12. The opposite move therefore leads exactly back.
    const auto ox = static_cast<std::int32_t>(std::trunc(dx)), oy = static_cast<std::int32_t>(std::trunc(dy));
    const std::size_t k = slot();
    const int size = plot_size_now();
    for (TBE_NODE& n : tbe_list()) {
        if (!n.drag)
            continue;
        if (n.kind == TBE_BORDER) {
            if (n.plot_size != size)
                continue;
            if (n.drag & (TBE_DRAG_LINE | TBE_DRAG_FIRST)) {
                n.border.x1 += ox;
                n.border.y1 += oy;
            }
            if (n.drag & (TBE_DRAG_LINE | TBE_DRAG_SECOND)) {
                n.border.x2 += ox;
                n.border.y2 += oy;
            }
            continue;
        }
        HDR_REC& h = n.header;
        if (n.special == TBE_DRAWINGAREA) {
            if (n.drag & TBE_DRAG_VALUE) {
                // Both points become the displaced midpoint: x values of 1000 and 5000 moved by
                // 200 both end at 3200. The drawing area is shown by its midpoint alone, so it
                // looks the same afterwards.
                const auto mx = static_cast<std::int32_t>((h.name_x[k] + h.value_x[k]) / 2.0 + ox);
                const auto my = static_cast<std::int32_t>((h.name_y[k] + h.value_y[k]) / 2.0 + oy);
                h.name_x[k] = h.value_x[k] = mx;
                h.name_y[k] = h.value_y[k] = my;
            }
            continue;
        }
        const bool cutlist = n.special == TBE_CUTLIST;
        // The cut list has only a value part to drag, but its rectangle runs from the name point
        // to the value point, so both have to move.
        if ((n.drag & TBE_DRAG_NAME) || (cutlist && (n.drag & TBE_DRAG_VALUE))) {
            h.name_x[k] += ox;
            h.name_y[k] += oy;
        }
        if (n.drag & TBE_DRAG_VALUE) {
            h.value_x[k] += ox;
            h.value_y[k] += oy;
        }
    }
}

// Runs the editor's states from the mouse. It first works out the sheet point the state should
// use, by attaching, ortho and snapping, and then acts on the message. Moves update the points and
// coordinates, the left button advances the state, and the right button cancels, or opens the
// options menu in TBE_SELECT.
void tbe_mouseproc(UINT message, int px, int py)
{
    TBE_CANVAS& c = tbe_canvas();
    const TBE_SETTINGS& s = tbe_settings();
    double x = 0, y = 0;
    sheet_of(px, py, x, y);
    const int state = c.state;
    bool attach_changed = false;
    // The range test relies on the order of the state numbers. When an end is caught, x and y
    // become exactly that end.
    if (s.tbe_attach && state >= TBE_BORDERFIRST && state <= TBE_MOVESECOND && state != TBE_HEADERPOINT) {
        const int was = c.attached;
        tbe_attach_point(px, py, x, y);
        attach_changed = was != c.attached;
    }
    if (state == TBE_BORDERFIRST || state == TBE_MOVEFIRST) {
        // An attached point is left as it is; snapping would pull it off the border's end.
        if (!c.attached) {
            x = tbe_snap(x, s.tbe_snapvalue);
            y = tbe_snap(y, s.tbe_snapvalue);
        }
    } else if (state == TBE_BORDERSECOND || state == TBE_MOVESECOND) {
        // Ortho comes after attaching, so with both on the line stays straight even if that takes
        // it off the caught end. A free second point is then snapped by its distance from the
        // first, which makes lengths multiples of the step.
        if (s.tbe_ortho)
            tbe_ortho(c.sx, c.sy, x, y);
        if (!c.attached) {
            x = tbe_snap_from(c.sx, x, s.tbe_snapvalue);
            y = tbe_snap_from(c.sy, y, s.tbe_snapvalue);
        }
    } else if (state == TBE_HEADERPOINT) {
        x = tbe_snap(x, s.tbe_snapvalue);
        y = tbe_snap(y, s.tbe_snapvalue);
    }

    if (message == WM_MOUSEMOVE) {
        switch (state) {
        case TBE_SELECT:
            c.sx = x;
            c.sy = y;
            break;
        case TBE_SELECTRECT:
            c.ex = x;
            c.ey = y;
            tbe_paint();
            break;
        case TBE_BORDERFIRST:
        case TBE_MOVEFIRST:
            c.sx = x;
            c.sy = y;
            tbe_show_coords(x, y);
            // Before the first point is set, only the attachment mark depends on the cursor, so a
            // repaint is needed only when it appears or goes.
            if (attach_changed)
                tbe_paint();
            break;
        case TBE_BORDERSECOND:
        case TBE_MOVESECOND:
            c.ex = x;
            c.ey = y;
            tbe_show_coords(x, y);
            tbe_paint();
            break;
        case TBE_HEADERPOINT:
            c.sx = x;
            c.sy = y;
            tbe_show_coords(x, y);
            break;
        default: break;
        }
        return;
    }
    if (message == WM_RBUTTONDOWN) {
        if (state == TBE_SELECT) {
            POINT p{px, py};
            ClientToScreen(c.hwnd, &p);
            if (HMENU menu = tbe_options_menu())
                TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, p.x, p.y, 0, c.hwnd, nullptr);
        } else {
            tbe_reset_state();
        }
        return;
    }
    if (message != WM_LBUTTONDOWN)
        return;
    switch (state) {
    case TBE_SELECT: {
        double hx = 0, hy = 0;
        // -1, a picker left without a choice, matches neither branch below: the click ends there
        // and toggles nothing.
        const int picked = tbe_pick_handle(px, py, hx, hy);
        if (picked == 1) {
            c.sx = c.ex = hx;
            c.sy = c.ey = hy;
            tbe_set_state(TBE_MOVESECOND);
            POINT p = pixel_of(hx, hy);
            ClientToScreen(c.hwnd, &p);
            // The cursor jumps to the handle's exact point, which is also the start of the move,
            // so the displacement begins at zero wherever in the handle the click fell.
            SetCursorPos(p.x, p.y);
        } else if (picked == 0) {
            if (tbe_click_select(px, py)) {
                tbe_paint();
            } else {
                // The click met nothing, so it becomes the first corner of a selection rectangle,
                // with no extent yet.
                c.sx = c.ex = x;
                c.sy = c.ey = y;
                tbe_set_state(TBE_SELECTRECT);
            }
        }
        break;
    }
    case TBE_SELECTRECT:
        c.ex = x;
        c.ey = y;
        tbe_select_rect(c.sx, c.sy, c.ex, c.ey);
        tbe_set_state(TBE_SELECT);
        break;
    case TBE_BORDERFIRST:
        c.sx = c.ex = x;
        c.sy = c.ey = y;
        tbe_set_state(TBE_BORDERSECOND);
        break;
    case TBE_BORDERSECOND:
        c.ex = x;
        c.ey = y;
        tbe_add_border(c.sx, c.sy, c.ex, c.ey);
        // The undo entry is pushed after the change, here and in the header and move cases below.
        tbe_undo_push(500);
        tbe_reset_state();
        break;
    case TBE_HEADERPOINT:
        // Nothing is pushed when tbe_add_header returns 0.
        if (tbe_add_header(x, y))
            tbe_undo_push(503);
        tbe_reset_state();
        break;
    case TBE_MOVEFIRST:
        c.sx = c.ex = x;
        c.sy = c.ey = y;
        // The flags come before the new state, because tbe_set_state repaints at once and draws
        // the flagged parts displaced.
        tbe_set_dragflags();
        tbe_set_state(TBE_MOVESECOND);
        break;
    case TBE_MOVESECOND:
        c.ex = x;
        c.ey = y;
        tbe_apply_move(c.ex - c.sx, c.ey - c.sy);
        // The flags have done their work in tbe_apply_move and are cleared before tbe_undo_push is
        // called, so the list carries no drag marks at that point.
        for (TBE_NODE& n : tbe_list())
            n.drag = 0;
        tbe_undo_push(506);
        tbe_reset_state();
        break;
    default: break;
    }
}
