// One page of the open quote template drawn on the editor's canvas or on
// paper, and the measuring of its text and graphic items.
#include "estimating/quote/quoterender.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "annotations/planimg.h"
#include "planview/hooks/plotstate.h"
#include "planview/draw/screendraw.h"
#include "planview/draw/navigate.h"
#include "planview/draw/view3d_render.h"
#include "planview/draw/viewmap.h"
#include "estimating/coverdraw.h"
#include "estimating/keybytes.h"
#include "estimating/panels.h"
#include "estimating/quantitycount.h"
#include "estimating/quote/quoteflow.h"
#include "estimating/quote/quotesettings.h"
#include "estimating/repinfo.h"
#include "estimating/sectlist.h"
#include "estimating/view3d_scene.h"
#include "geometry/bsptree.h"
#include "geometry/view3d.h"
#include "planview/hooks/quotestate.h"
#include "materials/reccache.h"
#include "model/gdiobjects.h"
#include "model/jobthreads.h"
#include "model/message.h"
#include "model/sections.h"
#include "model/settings.h"
#include "platform/gdi.h"
#include "platform/gdi/surface.h"
#include "platform/user.h"
#include "platform/winspool.h"

namespace {

QuotePrinterDc g_printer = nullptr;
HWND g_canvas = nullptr;

constexpr COLORREF kLightGrey = RGB(192, 192, 192);
constexpr COLORREF kFrame = RGB(0x80, 0x00, 0x80);  // the page frame: 800080

bool project_open() { return project_flags().project_open != 0; }

const QUOTE_PAGE_METRICS& metrics() { return quote_page_metrics(); }

int zoom() { return std::max(1, metrics().zoom); }

// A font for a text item at its point size on this device; null when the
// item has none.
HFONT make_item_font(const QUOTE_ITEM& item, bool on_screen)
{
    const LOGFONTA* f = item.font();
    if (!f)
        return nullptr;
    LOGFONTA lf = *f;
    const std::int32_t* size = const_cast<QUOTE_ITEM&>(item).font_size();
    lf.lfHeight = quote_font_height(size ? *size : 12, on_screen);
    return CreateFontIndirectA(&lf);
}

SIZE text_extent(HDC dc, const std::string& text)
{
    SIZE s{0, 0};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &s);
    return s;
}

// Text at (left, bottom) aligned bottom-left in the item's font; with
// boxed, the light grey box a variable text or header shows on the canvas.
// Returns the text's extent, (0, 0) when nothing was drawn.
SIZE draw_item_text(HDC dc, const QUOTE_ITEM& item, const RECT& r, const std::string& text, bool on_screen,
                    bool boxed)
{
    if (text.empty())
        return {0, 0};
    HFONT font = make_item_font(item, on_screen);
    if (!font)
        return {0, 0};
    HGDIOBJ old_font = SelectObject(dc, font);
    SIZE s = text_extent(dc, text);
    if (on_screen && boxed) {
        HBRUSH grey = CreateSolidBrush(kLightGrey);
        RECT box{r.left, r.bottom - s.cy, r.left + s.cx + 2, r.bottom + 2};
        FillRect(dc, &box, grey);
        DeleteObject(grey);
    }
    if (on_screen)
        draw_dottedrect(dc, r.left, r.bottom - s.cy, r.left + s.cx, r.bottom, RGB(0, 0, 0), 3);
    UINT old_align = SetTextAlign(dc, TA_LEFT | TA_BOTTOM);
    int old_mode = SetBkMode(dc, TRANSPARENT);
    COLORREF old_colour = SetTextColor(dc, RGB(0, 0, 0));
    TextOutA(dc, r.left, r.bottom, text.c_str(), static_cast<int>(text.size()));
    SetTextColor(dc, old_colour);
    SetBkMode(dc, old_mode);
    SetTextAlign(dc, old_align);
    SelectObject(dc, old_font);
    DeleteObject(font);
    return s;
}

// The grey placeholder of a view without a project.
void draw_view_placeholder(HDC dc, const RECT& r, const char* label, bool on_screen)
{
    HBRUSH grey = CreateSolidBrush(kLightGrey);
    HGDIOBJ old_brush = SelectObject(dc, grey);
    HGDIOBJ old_pen = SelectObject(dc, GetStockObject(BLACK_PEN));
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, old_pen);
    SelectObject(dc, old_brush);
    DeleteObject(grey);
    HFONT font = on_screen ? standard_font() : get_quote_font(0);
    HGDIOBJ old_font = font ? SelectObject(dc, font) : nullptr;
    int old_mode = SetBkMode(dc, TRANSPARENT);
    RECT box = r;
    DrawTextA(dc, label, -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SetBkMode(dc, old_mode);
    if (old_font)
        SelectObject(dc, old_font);
}

void mark(HDC dc, int left, int top, int right, int bottom)
{
    draw_dottedrect(dc, left, top, right, bottom, RGB(0, 0, 0), 3);
}

void draw_handles(HDC dc, const QUOTE_LIST& page)
{
    const int b = quote_settings().boxsize;
    HGDIOBJ old_pen = SelectObject(dc, GetStockObject(BLACK_PEN));
    HGDIOBJ old_brush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
    auto handle = [&](POINT p) { Rectangle(dc, p.x - b, p.y - b, p.x + b + 1, p.y + b + 1); };
    for (const QUOTE_ITEM& item : page) {
        POINT p1 = quote_to_device(item.x1, item.y1, true);
        POINT p2 = quote_to_device(item.x2, item.y2, true);
        handle(p1);
        if (item.type == QUOTE_LINE_ITEM) {
            handle(POINT{(p1.x + p2.x) / 2, (p1.y + p2.y) / 2});
            handle(p2);
        } else if (item.type == QUOTE_VIEW3D_ITEM || item.type == QUOTE_VIEW2D_ITEM ||
                   item.type == QUOTE_MULTI_ITEM) {
            handle(p2);
        }
    }
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
}

void draw_grid(HDC dc)
{
    const QUOTE_PAGE_METRICS& m = metrics();
    double g = quote_settings().gridsize;
    if (!quote_settings().snap || g <= 0 || m.ppi_x <= 0 || m.ppi_y <= 0)
        return;
    double width = static_cast<double>(m.printable_width) / m.ppi_x;
    double height = static_cast<double>(m.printable_height) / m.ppi_y;
    if (g >= width)
        return;
    for (int i = 1; i * g < width; ++i)
        for (int j = 1; j * g < height; ++j) {
            POINT p = quote_to_device(i * g, j * g, true);
            SetPixel(dc, p.x, p.y, kLightGrey);
        }
}

struct PageNeeds {
    bool view3d = false, view2d = false, report = false;
};

PageNeeds clear_and_survey(QUOTE_LIST& page)
{
    PageNeeds needs;
    auto visit = [&](QUOTE_ITEM& item) {
        item.done = 0;
        needs.view3d |= item.type == QUOTE_VIEW3D_ITEM;
        needs.view2d |= item.type == QUOTE_VIEW2D_ITEM;
    };
    for (QUOTE_ITEM& item : page) {
        visit(item);
        for (QUOTE_ITEM& nested : item.items) {
            visit(nested);
            needs.report |= nested.type == QUOTE_REPORT_ITEM;
        }
    }
    return needs;
}

std::string face_of(const QUOTE_ITEM& item)
{
    const LOGFONTA* f = item.font();
    return f ? std::string(f->lfFaceName, strnlen(f->lfFaceName, LF_FACESIZE)) : std::string();
}

}  // namespace

// ---- Printer and lifecycle -----------------------------------------------------------
void install_quote_printer(QuotePrinterDc printer) { g_printer = printer; }

HDC quote_printer_dc() { return g_printer ? g_printer(0, 0) : nullptr; }

int quote_read_page_metrics()
{
    HDC dc = quote_printer_dc();
    if (!dc) {
        show_stringmsg(510, nullptr);
        return 0;
    }
    QUOTE_PAGE_METRICS& m = quote_page_metrics();
    const PRINTER_PAGE page = printer_page(dc);
    m.physical_width = page.paper_width;
    m.physical_height = page.paper_height;
    m.printable_width = page.horzres;
    m.printable_height = page.vertres;
    m.ppi_x = page.dpi_x;
    m.ppi_y = page.dpi_y;
    m.offset_x = page.offset_x;
    m.offset_y = page.offset_y;
    m.right_margin = m.physical_width - m.offset_x - m.printable_width;
    m.bottom_margin = m.physical_height - m.offset_y - m.printable_height;
    DeleteDC(dc);
    return 1;
}

void quote_init()
{
    quote_read_page_metrics();
    quote_init_settings();
    set_quote_print_options(quote_settings().qs_monochrome, quote_settings().qs_linesize);
    set_quote_render_mode(QUOTE_RENDER_EDITOR);
}

void quote_close()
{
    quote_save_settings();
    forget_quote_scene_picture();
    set_quote_render_mode(QUOTE_RENDER_NONE);
    set_quote_canvas(nullptr);
}

void set_quote_canvas(HWND canvas) { g_canvas = canvas; }

// ---- Coordinates ---------------------------------------------------------------------
POINT quote_to_device(double x, double y, bool on_screen)
{
    const QUOTE_PAGE_METRICS& m = metrics();
    double div = on_screen ? zoom() : 1;
    // Loaded placements lie within the page's reach; a device value is
    // still kept to what a pixel position can be.
    auto device = [](double v) {
        constexpr double kMost = 1 << 30;
        return static_cast<LONG>(std::isfinite(v) ? std::trunc(std::clamp(v, -kMost, kMost)) : 0.0);
    };
    return POINT{device(x * m.ppi_x / div), device(y * m.ppi_y / div)};
}

RECT quote_item_rect(const QUOTE_ITEM& item, bool on_screen)
{
    POINT p1 = quote_to_device(item.x1, item.y1, on_screen);
    POINT p2 = quote_to_device(item.x2, item.y2, on_screen);
    return RECT{p1.x, p2.y, p2.x, p1.y};
}

LONG quote_font_height(int size, bool on_screen)
{
    double div = on_screen ? zoom() : 1;
    double h = -size * metrics().ppi_y / (div * 72.0);
    return static_cast<LONG>(round_nearest(h));
}

// ---- Items -----------------------------------------------------------------------------
int draw_quote_line(HDC dc, QUOTE_ITEM& item, const RECT& r, int on_screen)
{
    const auto* line = std::get_if<QUOTE_LINE>(&item.data);
    if (!line)
        return 1;
    COLORREF colour = static_cast<COLORREF>(line->colour);
    int width = line->width;
    if (!on_screen) {
        width = quote_settings().qs_linesize;
        if (quote_settings().qs_monochrome == 1)
            colour = RGB(0, 0, 0);
    }
    HPEN pen = CreatePen(line->style, width, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, r.left, r.bottom, nullptr);
    LineTo(dc, r.right, r.top);
    SelectObject(dc, old);
    DeleteObject(pen);
    return 1;
}

int draw_quote_fixtext(HDC dc, QUOTE_ITEM& item, const RECT& r, int on_screen)
{
    if (const auto* t = std::get_if<QUOTE_FIXTEXT>(&item.data))
        draw_item_text(dc, item, r, t->text, on_screen != 0, false);
    return 1;
}

int draw_quote_vartext(HDC dc, QUOTE_ITEM& item, const RECT& r, int on_screen)
{
    if (const auto* v = std::get_if<QUOTE_VARTEXT>(&item.data))
        draw_item_text(dc, item, r,
                       quote_variable_text(v->variable, on_screen ? QUOTE_TEXT_CANVAS : QUOTE_TEXT_PAPER),
                       on_screen != 0, true);
    return 1;
}

int draw_quote_header(HDC dc, QUOTE_ITEM& item, const RECT& r, int on_screen)
{
    if (const auto* h = std::get_if<QUOTE_HEADER>(&item.data))
        draw_item_text(dc, item, r, quote_header_text(*h, on_screen != 0), on_screen != 0, true);
    return 1;
}

namespace {

// The picture of an image file and its size; null when unreadable.
HBITMAP read_picture(const char* path, HDC dc, SIZE& size)
{
    size = {0, 0};
    HBITMAP bitmap = nullptr;
    if (!path || !*path || !image_read(path, dc, &bitmap) || !bitmap)
        return nullptr;
    BITMAP info{};
    GetObjectA(bitmap, sizeof info, &info);
    size = {info.bmWidth, info.bmHeight};
    return bitmap;
}

void stretch_picture(HDC dc, HBITMAP bitmap, SIZE size, int x, int y, double factor)
{
    HDC src = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(src, bitmap);
    int old_mode = SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, x, y, static_cast<int>(std::trunc(size.cx * factor)), static_cast<int>(std::trunc(size.cy * factor)),
               src, 0, 0, size.cx, size.cy, SRCCOPY);
    SetStretchBltMode(dc, old_mode);
    SelectObject(src, old);
    DeleteDC(src);
}

}  // namespace

SIZE quote_image_size(const char* path)
{
    SIZE size;
    if (HBITMAP bitmap = read_picture(path, nullptr, size))
        DeleteObject(bitmap);
    return size;
}

bool quote_draw_image(HDC dc, const char* path, int x, int y, double factor)
{
    SIZE size;
    HBITMAP bitmap = read_picture(path, dc, size);
    if (!bitmap)
        return false;
    stretch_picture(dc, bitmap, size, x, y, factor);
    DeleteObject(bitmap);
    return true;
}

int draw_quote_graphic(HDC dc, QUOTE_ITEM& item, const RECT& r, int on_screen)
{
    const auto* g = std::get_if<QUOTE_GRAPHIC>(&item.data);
    if (!g)
        return 1;
    SIZE size;
    HBITMAP bitmap = read_picture(g->path.data(), dc, size);
    if (!bitmap)
        return 1;
    double factor = on_screen ? static_cast<double>(g->scale) / zoom() : g->scale;
    int w = static_cast<int>(std::trunc(size.cx * factor));
    int h = static_cast<int>(std::trunc(size.cy * factor));
    int top = r.bottom - h + 1;
    stretch_picture(dc, bitmap, size, r.left, top, factor);
    DeleteObject(bitmap);
    if (on_screen)
        mark(dc, r.left, top, r.left + w - 1, r.bottom);
    return 1;
}

namespace {

// The last 3D view a quote page drew on the screen, kept with what it was
// drawn from, so that the next one draws again only where the scene's
// parts changed. Outside those parts' boxes the next picture sets the same
// pixels: the view is the same, and the parts that stayed are drawn in the
// same order from the same planes.
class KeptScenePicture {
public:
    // The picture is let go by release (when the quote editor closes); at
    // the program's exit it goes with the process, its DC and bitmap
    // untouched: the drawing layer's tables, made after it when the first
    // page followed a release, are gone by then.
    ~KeptScenePicture() = default;

    // Draws the view of the current scene (w x w pixels, the view set) into
    // the kept picture and returns its DC; null when none can be made.
    HDC draw(HDC dc, int w)
    {
        if (!ready(dc, w))
            return nullptr;
        // The parts' boxes are worked out on another thread while the
        // picture is drawn (both only read the scene), where layouts are
        // laid on several.
        HDC drawn = nullptr;
        run_jobs_beside(box_jobs(), static_cast<std::size_t>(std::min(panel_layout_threads(), 2)),
                        [this](std::size_t job) { work_out_boxes(job); }, [&] { drawn = draw_ready(); });
        keep();
        return drawn;
    }

    // The drawing in three steps, for the parts' boxes to be worked out on
    // whichever threads are at hand: ready makes ready the picture of the
    // current scene (false: none can be made); then draw_ready draws it
    // (returning its DC, null when it could not be) while the jobs
    // work_out_boxes(j), j in [0, box_jobs()), are run on any threads
    // (they and the drawing only read the scene); keep, once all are done,
    // keeps the picture with what it was drawn from. Until then the
    // picture kept is not drawn again in part.
    bool ready(HDC dc, int w)
    {
        next_ = Next{};
        const VIEW3D_PROJECTION project = view3d_begin_frame(w / 2, w / 2, w);
        std::string key = view_key(project, w);
        const int bits = GetDeviceCaps(dc, BITSPIXEL);
        append_key_bytes(key, bits);
        const BSP_TREE& tree = bsp_tree();
        const std::vector<std::size_t> order = bsp_parts_back_to_front(view3d_state().eye);
        std::size_t with_planes = 0;
        for (const BSP_PART& part : tree.parts)
            with_planes += part.root ? 1 : 0;
        const bool by_parts = !tree.parts.empty() && order.size() == with_planes;
        std::vector<PART> now(by_parts ? order.size() : 0);
        for (std::size_t k = 0; k < now.size(); ++k) {
            now[k].serial = tree.parts[order[k]].serial;
            now[k].changes = tree.parts[order[k]].changes;
            now[k].index = order[k];
        }

        RECT dirty{0, 0, 0, 0};
        const bool partial = memory_ && width_ == w && by_parts && kept_by_parts_ && key == key_ &&
                             changed_area(now, project, dirty);
        if (!partial) {
            if (bits != bits_)
                release();
            bits_ = bits;
            if (!make(dc, w))
                return false;
        }
        next_.w = w;
        next_.project = project;
        next_.key = std::move(key);
        next_.by_parts = by_parts;
        next_.partial = partial;
        next_.dirty = dirty;
        next_.now = std::move(now);
        next_.made = true;
        return true;
    }

    std::size_t box_jobs() const { return next_.made && !next_.partial ? (next_.now.size() + kPartsPerJob - 1) / kPartsPerJob : 0; }
    // The most box_jobs() can be once the picture of the scene as it is is
    // made ready (one job a run of the tree's parts).
    static std::size_t most_box_jobs() { return (bsp_tree().parts.size() + kPartsPerJob - 1) / kPartsPerJob; }

    // (A job past box_jobs() works out nothing.)
    void work_out_boxes(std::size_t job)
    {
        if (job >= box_jobs())
            return;
        const BSP_TREE& tree = bsp_tree();
        const std::size_t end = std::min(next_.now.size(), (job + 1) * kPartsPerJob);
        for (std::size_t k = job * kPartsPerJob; k < end; ++k)
            next_.now[k].box = box_of(tree.parts[next_.now[k].index], next_.project, next_.w);
    }

    HDC draw_ready()
    {
        if (!next_.made)
            return nullptr;
        const int w = next_.w;
        // What is kept of the picture holds again once it is kept.
        kept_by_parts_ = false;
        if (!next_.partial) {
            RECT all{0, 0, w, w};
            FillRect(memory_, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            render_view3d(memory_, VIEW3D_PICTURE, w / 2, w / 2, w, 1);
        } else if (!IsRectEmpty(&next_.dirty)) {
            const RECT& dirty = next_.dirty;
            // Drawn again through a DC on the picture clipped to the changed
            // parts' boxes, with only the parts that reach into them.
            std::vector<bool> shown(bsp_tree().parts.size(), false);
            for (const PART& p : next_.now) {
                RECT common;
                shown[p.index] = IntersectRect(&common, &p.box, &dirty) != 0;
            }
            HDC clipped = gdi_create_window_dc(gdi_bitmap_surface(bitmap_), POINT{0, 0}, dirty);
            if (!clipped) {
                release();
                return nullptr;
            }
            FillRect(clipped, &dirty, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            {
                const BspPartsShown only(shown);
                render_view3d(clipped, VIEW3D_PICTURE, w / 2, w / 2, w, 1);
            }
            gdi_release_window_dc(clipped);
        }
        next_.drawn = true;
        return memory_;
    }

    void keep()
    {
        if (next_.drawn) {
            key_ = std::move(next_.key);
            kept_by_parts_ = next_.by_parts;
            parts_ = std::move(next_.now);
        }
        next_ = Next{};
    }

    void release()
    {
        if (memory_) {
            SelectObject(memory_, old_);
            DeleteDC(memory_);
            DeleteObject(bitmap_);
        }
        memory_ = nullptr;
        bitmap_ = nullptr;
        old_ = nullptr;
        width_ = 0;
        parts_.clear();
        key_.clear();
        next_ = Next{};
    }

private:
    // A part as the picture shows it: its serial and count of changes
    // (its planes are as they were while both stay), its box in the
    // picture (exclusive, with a margin) and its place in the tree's parts.
    struct PART {
        std::uint64_t serial = 0, changes = 0;
        RECT box{};
        std::size_t index = 0;
    };

    bool make(HDC dc, int w)
    {
        if (memory_ && width_ == w)
            return true;
        release();
        bitmap_ = CreateCompatibleBitmap(dc, w, w);
        memory_ = bitmap_ ? CreateCompatibleDC(dc) : nullptr;
        if (!memory_) {
            if (bitmap_)
                DeleteObject(bitmap_);
            bitmap_ = nullptr;
            return false;
        }
        old_ = SelectObject(memory_, bitmap_);
        width_ = w;
        return true;
    }

    // Everything besides the scene's planes that the picture's pixels
    // depend on.
    static std::string view_key(const VIEW3D_PROJECTION& project, int w)
    {
        const VIEW3D_STATE& v = view3d_state();
        const SHADE_TABLE& shades = shade_table();
        const int polyback = program_settings().colors.polyback;
        std::string key;
        append_key_bytes(key, w);
        append_key_bytes(key, project.m);
        for (double d : {project.cx, project.cy, project.size, project.span, v.tilt, v.centre_x, v.centre_y,
                         v.floor_z, v.ceiling_z, v.grid_x, v.grid_y})
            append_key_bytes(key, d);
        append_key_bytes(key, v.eye);
        append_key_bytes(key, view3d_light_direction());
        for (int i : {static_cast<int>(v.grid), static_cast<int>(v.panel_lines), get_quote_render_mode(), polyback,
                      static_cast<int>(shades.palette_size)})
            append_key_bytes(key, i);
        append_key_bytes(key, color_brush(polyback));
        append_key_bytes(key, thin_pen(polyback));
        append_key_bytes(key, shades.red);
        append_key_bytes(key, shades.green);
        append_key_bytes(key, shades.blue);
        append_key_bytes(key, shades.brush);
        append_key_bytes(key, shades.pen);
        return key;
    }

    // Where a part's drawing can set pixels: its corners' and its cut
    // lines' ends, and a margin for the lines' ends and dots.
    static RECT box_of(const BSP_PART& part, const VIEW3D_PROJECTION& project, int w)
    {
        constexpr double far = 1e7;
        constexpr LONG margin = 3;
        RECT all{0, 0, w, w};
        double lo_x = HUGE_VAL, lo_y = HUGE_VAL, hi_x = -HUGE_VAL, hi_y = -HUGE_VAL;
        bool anywhere = false;
        auto add = [&](const V3D_POINT& p) {
            const V3D_POINT q = project.exact(p);
            if (!(std::fabs(q.x) < far && std::fabs(q.y) < far)) {
                anywhere = true;
                return;
            }
            // The pixel project(p) gives: q truncated.
            const POINT at{static_cast<LONG>(std::trunc(q.x)), static_cast<LONG>(std::trunc(q.y))};
            lo_x = std::min(lo_x, static_cast<double>(at.x));
            lo_y = std::min(lo_y, static_cast<double>(at.y));
            hi_x = std::max(hi_x, static_cast<double>(at.x));
            hi_y = std::max(hi_y, static_cast<double>(at.y));
        };
        auto node = part.first;
        for (std::size_t k = 0; k < part.count && !anywhere; ++k, ++node) {
            const V3D_POLYLIST* plane = (*node)->plane.get();
            if (!plane)
                continue;
            if (plane->polygon)
                for (const V3D_POINT& p : plane->polygon->vertices)
                    add(p);
            for (const V3D_CUTLINE& c : plane->cutlines) {
                add(c.p0);
                add(c.p1);
            }
        }
        if (anywhere)
            return all;
        if (lo_x > hi_x)
            return RECT{0, 0, 0, 0};
        const RECT r{static_cast<LONG>(lo_x) - margin, static_cast<LONG>(lo_y) - margin,
                     static_cast<LONG>(hi_x) + margin + 1, static_cast<LONG>(hi_y) + margin + 1};
        RECT clipped{0, 0, 0, 0};
        IntersectRect(&clipped, &r, &all);
        return clipped;
    }

    // The parts drawn now against those kept: false when the parts that
    // stayed are not drawn in the order they were. Else dirty is where the
    // parts gone, come or changed lie (before and now); the parts that
    // stayed take over their boxes, the others have theirs worked out.
    bool changed_area(std::vector<PART>& now, const VIEW3D_PROJECTION& project, RECT& dirty)
    {
        const BSP_TREE& tree = bsp_tree();
        // The kept parts by serial, made only when a part is not where the
        // one found before leads (the parts that stay keep their order).
        std::vector<std::pair<std::uint64_t, std::size_t>> was;
        bool was_made = false;
        std::size_t hint = 0;
        constexpr std::size_t none = static_cast<std::size_t>(-1);
        auto kept_at = [&](std::uint64_t serial) {
            if (hint < parts_.size() && parts_[hint].serial == serial)
                return hint++;
            if (!was_made) {
                was.reserve(parts_.size());
                for (std::size_t i = 0; i < parts_.size(); ++i)
                    was.emplace_back(parts_[i].serial, i);
                std::sort(was.begin(), was.end());
                was_made = true;
            }
            const auto found = std::lower_bound(was.begin(), was.end(), std::pair<std::uint64_t, std::size_t>{serial, 0});
            if (found == was.end() || found->first != serial)
                return none;
            hint = found->second + 1;
            return found->second;
        };
        // No two parts of a tree have one serial: those kept do not either.
        std::vector<bool> stayed(parts_.size(), false);
        std::size_t last = 0;
        bool first = true;
        for (PART& p : now) {
            const BSP_PART& part = tree.parts[p.index];
            const std::size_t found = kept_at(p.serial);
            if (found != none && !stayed[found] && parts_[found].changes == p.changes) {
                const std::size_t i = found;
                if (!first && i < last)
                    return false;
                first = false;
                last = i;
                stayed[i] = true;
                p.box = parts_[i].box;
                continue;
            }
            p.box = box_of(part, project, width_);
            UnionRect(&dirty, &dirty, &p.box);
        }
        for (std::size_t i = 0; i < parts_.size(); ++i)
            if (!stayed[i])
                UnionRect(&dirty, &dirty, &parts_[i].box);
        return true;
    }

    static constexpr std::size_t kPartsPerJob = 64;

    // The picture made ready (see ready), till it is kept.
    struct Next {
        bool made = false, drawn = false;
        int w = 0;
        VIEW3D_PROJECTION project;
        std::string key;
        bool by_parts = false, partial = false;
        RECT dirty{0, 0, 0, 0};
        std::vector<PART> now;
    };

    Next next_;
    HBITMAP bitmap_ = nullptr;
    HDC memory_ = nullptr;
    HGDIOBJ old_ = nullptr;
    int width_ = 0;
    int bits_ = 0;  // the bits per pixel of the DC the picture was made for
    bool kept_by_parts_ = false;
    std::string key_;
    std::vector<PART> parts_;
};

KeptScenePicture& kept_scene_picture()
{
    static KeptScenePicture kept;
    return kept;
}

}  // namespace

void forget_quote_scene_picture() { kept_scene_picture().release(); }

namespace {

// The 3D view item whose picture was drawn ahead of the page's items, and
// the picture (null: none could be made) of side w.
struct View3dAhead {
    const QUOTE_ITEM* item = nullptr;
    HDC picture = nullptr;
    int w = 0;
};

// The page's 3D view item whose picture may be drawn ahead, while the count
// cuts its strips: the page's only one, drawn before any 2D view (which
// could change the scene) and with a picture to draw.
QUOTE_ITEM* view3d_to_draw_ahead(QUOTE_LIST& page)
{
    QUOTE_ITEM* found = nullptr;
    for (QUOTE_ITEM& item : page) {
        if (item.type == QUOTE_VIEW2D_ITEM) {
            found = nullptr;
        } else if (item.type == QUOTE_VIEW3D_ITEM) {
            if (found || !std::get_if<QUOTE_VIEW3D>(&item.data))
                return nullptr;
            found = &item;
        }
    }
    for (const QUOTE_ITEM& item : page)
        if (&item != found && item.type == QUOTE_VIEW3D_ITEM)
            return nullptr;
    return found;
}

// The view of a 3D view item set, and the side of the square its view
// spans in the item's rectangle (0: nothing to draw).
int view3d_side(const QUOTE_VIEW3D& v, const RECT& r)
{
    view3d_set_view(v.tilt, v.pan, v.distance, v.show_grid, v.show_panels);
    const int w = std::min(std::abs(r.right - r.left), std::abs(r.bottom - r.top));
    if (w <= 0)
        return 0;
    if (shade_table().brush[0] == nullptr)
        create_palette_brushes();
    return w;
}

// On the screen: the side of the item's picture.
int screen_view3d_side(const QUOTE_VIEW3D& v, const RECT& r) { return std::min(view3d_side(v, r), 2048); }

void show_view3d_picture(HDC dc, const RECT& r, HDC picture, int w)
{
    if (picture)
        BitBlt(dc, r.left, r.top, w, w, picture, 0, 0, SRCCOPY);
    mark(dc, r.left, r.top, r.right, r.bottom);
}

// The 3D view item whose picture was drawn ahead, shown.
int show_view3d_ahead(HDC dc, const RECT& r, const View3dAhead& ahead)
{
    if (ahead.w)
        show_view3d_picture(dc, r, ahead.picture, ahead.w);
    return 1;
}

}  // namespace

int draw_quote_view3d(HDC dc, QUOTE_ITEM& item, const RECT& r, int on_screen)
{
    const auto* v = std::get_if<QUOTE_VIEW3D>(&item.data);
    if (!v)
        return 1;
    if (!project_open()) {
        draw_view_placeholder(dc, r, "3D View", on_screen != 0);
        return 1;
    }
    if (on_screen) {
        if (const int w = screen_view3d_side(*v, r))
            show_view3d_picture(dc, r, kept_scene_picture().draw(dc, w), w);
        return 1;
    }
    const int w = view3d_side(*v, r);
    if (w <= 0)
        return 1;
    // The view fits the square: it spans the square's side.
    int saved = SaveDC(dc);
    RECT square{r.left, r.top, r.left + w, r.top + w};
    FillRect(dc, &square, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    render_view3d(dc, VIEW3D_PRINTER, r.left + w / 2, r.top + w / 2, w, printer_pixel_scale(dc));
    RestoreDC(dc, saved);
    return 1;
}

int draw_quote_view2d(HDC dc, QUOTE_ITEM& item, const RECT& r, int on_screen)
{
    const auto* v = std::get_if<QUOTE_VIEW2D>(&item.data);
    if (!v)
        return 1;
    if (!project_open()) {
        draw_view_placeholder(dc, r, "2D View", on_screen != 0);
        return 1;
    }
    set_pixelarea(r.left, r.top, r.right, r.bottom);
    int& lengths = program_settings().draw_polygonlengths;
    int kept_lengths = lengths;
    lengths = (v->mode & 128) ? 1 : 0;
    // The plan leaves the page's DC as it found it (pen, brush, font and
    // colours): the next page's view starts from the same state, and a
    // kept view is drawn again in the same context.
    const int saved = SaveDC(dc);
    COLORREF old_colour = GetTextColor(dc);
    draw_roofplan(dc, 0, 0, 0, v->mode & 127, PURPOSE_QUOTE);
    SetTextColor(dc, old_colour);
    if (saved)
        RestoreDC(dc, saved);
    lengths = kept_lengths;
    if (on_screen)
        mark(dc, r.left, r.top, r.right, r.bottom);
    return 1;
}

std::string quote_item_description(const QUOTE_ITEM& item)
{
    char text[600] = {};
    switch (item.type) {
    case QUOTE_FIXTEXT_ITEM:
        if (const auto* t = std::get_if<QUOTE_FIXTEXT>(&item.data))
            std::snprintf(text, sizeof text, "Fixed Text - '%s', %d pnt %s", t->text.c_str(), t->size,
                          face_of(item).c_str());
        break;
    case QUOTE_VARTEXT_ITEM:
        if (const auto* v = std::get_if<QUOTE_VARTEXT>(&item.data)) {
            std::string label = quote_variable_text(v->variable, QUOTE_TEXT_LABEL);
            if (label.empty())
                return "Variable Text - Error(Could not load string)";
            std::snprintf(text, sizeof text, "Variable Text - '%s', %d pnt %s", label.c_str(), v->size,
                          face_of(item).c_str());
        }
        break;
    case QUOTE_GRAPHIC_ITEM:
        if (const auto* g = std::get_if<QUOTE_GRAPHIC>(&item.data))
            std::snprintf(text, sizeof text, "Graphic - %s, x%d scale", g->path.data(), g->scale);
        break;
    case QUOTE_VIEW3D_ITEM:
        if (const auto* v = std::get_if<QUOTE_VIEW3D>(&item.data))
            std::snprintf(text, sizeof text, "3D View - Tilt %.0f\xB0, Pan %.0f\xB0, Zoom x%.2f", v->tilt, v->pan,
                          v->distance);
        break;
    case QUOTE_VIEW2D_ITEM:
        if (const auto* v = std::get_if<QUOTE_VIEW2D>(&item.data)) {
            static const char* const kModes[] = {"Grid and Lengths", "Grid", "Plane", "Layout"};
            int mode = v->mode & 127;
            std::snprintf(text, sizeof text, "2D View - %s%s", mode >= 100 && mode <= 103 ? kModes[mode - 100] : "",
                          (v->mode & 128) ? ", Edge Lengths" : "");
        }
        break;
    case QUOTE_REPORT_ITEM:
    case QUOTE_TEXTFILE_ITEM:
        if (const auto* f = std::get_if<QUOTE_TEXTFILE>(&item.data))
            std::snprintf(text, sizeof text, item.type == QUOTE_REPORT_ITEM ? "Report - %s, %d pnt %s"
                                                                               : "Text File - %s, %d pnt %s",
                          quote_chars(f->name).c_str(), f->size, face_of(item).c_str());
        break;
    case QUOTE_HEADER_ITEM:
        if (const auto* h = std::get_if<QUOTE_HEADER>(&item.data))
            std::snprintf(text, sizeof text, "Header - '%s', %d pnt %s", quote_chars(h->name).c_str(), h->size,
                          face_of(item).c_str());
        break;
    case QUOTE_LINE_ITEM:
    case QUOTE_MULTI_ITEM: return "Error";
    default: return {};
    }
    return text;
}

int draw_quote_multi_outline(HDC dc, QUOTE_ITEM& item, const RECT& r)
{
    HBRUSH grey = CreateSolidBrush(kLightGrey);
    HGDIOBJ old_brush = SelectObject(dc, grey);
    HGDIOBJ old_pen = SelectObject(dc, GetStockObject(BLACK_PEN));
    Rectangle(dc, r.left, r.top, r.right + 1, r.bottom + 1);
    SelectObject(dc, old_pen);
    SelectObject(dc, old_brush);
    DeleteObject(grey);
    HGDIOBJ old_font = SelectObject(dc, standard_font());
    int old_mode = SetBkMode(dc, TRANSPARENT);
    UINT old_align = SetTextAlign(dc, TA_LEFT | TA_TOP);
    int y = r.top + 5;
    int line = std::max<int>(1, text_extent(dc, "Multi Object").cy);
    TextOutA(dc, r.left + 5, y, "Multi Object", 12);
    for (const QUOTE_ITEM& nested : item.items) {
        y += line;
        if (y + line > r.bottom - 5)
            break;
        std::string d = quote_item_description(nested);
        TextOutA(dc, r.left + 5, y, d.c_str(), static_cast<int>(d.size()));
    }
    SetTextAlign(dc, old_align);
    SetBkMode(dc, old_mode);
    SelectObject(dc, old_font);
    return 1;
}

// ---- The page ------------------------------------------------------------------------
namespace {

// Whether the page's item draws on the screen the same pixels whenever it is
// drawn during the page's drawing: the 3D view whose picture was drawn ahead,
// and a multi object's outline, which lists its items (a variable text among
// them would show the page's time, set once the count is taken).
bool drawn_alike_on_screen(const QUOTE_ITEM& item, const View3dAhead& ahead)
{
    if (&item == ahead.item)
        return true;
    return item.type == QUOTE_MULTI_ITEM && std::none_of(item.items.begin(), item.items.end(), [](const QUOTE_ITEM& n) {
               return n.type == QUOTE_VARTEXT_ITEM;
           });
}

// On the screen, the items drawn first (the page's last ones) that draw
// alike whenever drawn, drawn now: how many.
std::size_t draw_first_items_alike(HDC dc, QUOTE_LIST& page, const View3dAhead& ahead)
{
    std::size_t drawn = 0;
    for (auto it = page.rbegin(); it != page.rend() && drawn_alike_on_screen(*it, ahead); ++it, ++drawn) {
        QUOTE_ITEM& item = *it;
        const RECT r = quote_item_rect(item, true);
        item.done = &item == ahead.item ? show_view3d_ahead(dc, r, ahead) : draw_quote_multi_outline(dc, item, r);
    }
    return drawn;
}

}  // namespace

void draw_quote_page(HWND canvas, HDC dc, int on_screen)
{
    QUOTE_LIST& page = quote_current_page();
    HCURSOR old_cursor = nullptr;
    PageNeeds needs = clear_and_survey(page);
    // On the screen, the page's background (drawn while the count runs on a
    // page with a report, see below, before anything else is drawn).
    bool background_drawn = false;
    const auto draw_background = [&] {
        if (!on_screen || std::exchange(background_drawn, true))
            return;
        RECT client{};
        if (canvas)
            GetClientRect(canvas, &client);
        FillRect(dc, &client, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        draw_dottedrect(dc, client.left, client.top, client.right - 1, client.bottom - 1, kFrame, 2);
        draw_grid(dc);
    };
    if (!on_screen)
        old_cursor = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    else if (!needs.report || !project_open())
        draw_background();

    // The material files do not change while the page is drawn.
    const matfile::ReadScope materials_read;
    // The 2-D view's layouts take the strips the count cut ahead.
    const KeepPanelStrips strips_kept(needs.view2d && needs.report);
    // A 3D view item draws with its own view of the panel scene: the 3D
    // window's view, its kind of scene and the scene's limits are the
    // user's again afterwards.
    const VIEW3D_STATE kept_3d = view3d_state();
    bool saved_view = false;
    VIEW_WINDOW kept_view = view_window();
    WORLD_WINDOW kept_plan = planview_window();
    int kept_outdev = outdev_kind();
    HPALETTE palette = nullptr, old_palette = nullptr;
    View3dAhead view3d_ahead;
    // The page's last items drawn while the count runs (see below).
    std::size_t drawn_first = 0;
    // The corners of the 2D view's nodes found while the count runs (see
    // below), for the page's drawing.
    std::optional<QuoteViewCornersAhead> corners;
    if (project_open()) {
        // The 2D view's window, zoomed to the project (from the store's
        // sections alone).
        const auto plan_window = [&] {
            saved_view = true;
            set_pixelarea(0, 0, 100, 100);
            set_outdev_kind(OUTDEV_SCREEN);
            zoomcurrent_fn(canvas, 0, 1);
            const WORLD_WINDOW& w = planview_window();
            set_worldwindow(w.xmax, w.ymax, w.xmin, w.ymin);
        };
        // On the screen (no palette made) the 2D view's window is found
        // while the count runs on a page with a report (see below), else
        // while the 3D scene's extents are taken on the helpers.
        const bool window_beside_count = on_screen && needs.view2d && needs.report;
        bool window_found = !needs.view2d || window_beside_count;
        if (needs.view3d) {
            view3d_state().panel_view = 1;
            metaldata_to_view3d(0);
            if (on_screen && !window_found) {
                view3d_set_limits(plan_window);
                window_found = true;
            } else {
                view3d_set_limits();
            }
            if (!on_screen && (GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE)) {
                palette = create_view3d_palette();
                if (palette) {
                    old_palette = SelectPalette(dc, palette, FALSE);
                    RealizePalette(dc);
                }
            }
        } else if (needs.view2d || needs.report) {
            metaldata_to_view3d(6);
        }
        if (!window_found)
            plan_window();
        if (needs.report) {
            // On the screen the 3D view's picture is drawn while the count
            // cuts its strips on other threads: it reads the scene alone.
            // The parts' boxes of a picture drawn anew are worked out by
            // the count's threads once they have cut the strips.
            QUOTE_ITEM* ahead = on_screen && needs.view3d ? view3d_to_draw_ahead(page) : nullptr;
            KeptScenePicture& picture = kept_scene_picture();
            if (ahead) {
                const int w = screen_view3d_side(std::get<QUOTE_VIEW3D>(ahead->data), quote_item_rect(*ahead, true));
                view3d_ahead = View3dAhead{ahead, nullptr, w};
            }
            // The picture is made ready as the count's round begins, and
            // drawn: the round's jobs for the parts' boxes (as many as there
            // may be) wait till it is ready, those past the boxes it has
            // work out nothing. Then the page's background and its items
            // drawn first that draw alike whenever drawn (the picture's item
            // among them) are drawn, ahead of the 2D view and the rest, and
            // the 2D view's window is found: the count's jobs read neither
            // the page's DC nor the plan's window and device.
            const bool to_draw = view3d_ahead.w != 0;
            std::atomic<bool> made_ready{!to_draw};
            // On the screen the 2D view's corners are found among the
            // count's jobs, ahead of the jobs for the parts' boxes: the
            // count reads them only.
            if (needs.view2d && on_screen)
                corners.emplace();
            const std::size_t corner_jobs = corners ? corners->jobs() : 0;
            calculate_quantities(
                [&] {
                    if (to_draw) {
                        // (Told however the making ends, a throw among
                        // them: the box jobs then find no boxes to work
                        // out.)
                        struct Told {
                            std::atomic<bool>& made;
                            ~Told()
                            {
                                made.store(true, std::memory_order_release);
                                made.notify_all();
                            }
                        };
                        bool ready = false;
                        {
                            const Told told{made_ready};
                            ready = picture.ready(dc, view3d_ahead.w);
                        }
                        if (ready)
                            view3d_ahead.picture = picture.draw_ready();
                    }
                    if (on_screen) {
                        draw_background();
                        drawn_first = draw_first_items_alike(dc, page, view3d_ahead);
                    }
                    if (window_beside_count)
                        plan_window();
                },
                corner_jobs + (to_draw ? KeptScenePicture::most_box_jobs() : 0),
                [&picture, &made_ready, &corners, corner_jobs](std::size_t job) {
                    if (job < corner_jobs) {
                        corners->work(job);
                        return;
                    }
                    made_ready.wait(false, std::memory_order_acquire);
                    picture.work_out_boxes(job - corner_jobs);
                });
            picture.keep();
            if (window_beside_count && !saved_view)
                plan_window();
            for (QUOTE_ITEM& item : page)
                for (QUOTE_ITEM& nested : item.items)
                    if (const auto* f = std::get_if<QUOTE_TEXTFILE>(&nested.data);
                        f && nested.type == QUOTE_REPORT_ITEM) {
                        std::string name = quote_chars(f->name);
                        if (!report_from_template(name.c_str()) && !on_screen) {
                            char text[160];
                            std::snprintf(text, sizeof text,
                                          "ERROR: Report template %s doesn't exist thus incorrect report may be "
                                          "printed.",
                                          name.c_str());
                            show_message(text);
                        }
                    }
        }
    }
    draw_background();
    if (on_screen) {
        char time_text[32] = {};
        std::time_t t = std::time(nullptr);
        std::tm local{};
        localtime_r(&t, &local);
        std::strftime(time_text, sizeof time_text, "%I:%M.%S %p", &local);
        set_quote_page_time(time_text);
        set_quote_page_number(quote_template().current_page);
    }

    // On paper a page goes on over continuation sheets while a multi
    // object has nested items left; those sheets repeat the other items.
    for (bool sheet_done = false; !sheet_done;) {
        if (!on_screen)
            set_quote_page_number(quote_printed_page());
        sheet_done = true;
        // (Those drawn while the count ran are drawn.)
        const auto first = page.rbegin() + static_cast<std::ptrdiff_t>(std::exchange(drawn_first, 0));
        for (auto it = first; it != page.rend(); ++it) {
            QUOTE_ITEM& item = *it;
            RECT r = quote_item_rect(item, on_screen != 0);
            switch (item.type) {
            case QUOTE_LINE_ITEM: item.done = draw_quote_line(dc, item, r, on_screen); break;
            case QUOTE_FIXTEXT_ITEM: item.done = draw_quote_fixtext(dc, item, r, on_screen); break;
            case QUOTE_VARTEXT_ITEM: item.done = draw_quote_vartext(dc, item, r, on_screen); break;
            case QUOTE_HEADER_ITEM: item.done = draw_quote_header(dc, item, r, on_screen); break;
            case QUOTE_GRAPHIC_ITEM: item.done = draw_quote_graphic(dc, item, r, on_screen); break;
            case QUOTE_VIEW3D_ITEM:
                item.done = &item == view3d_ahead.item ? show_view3d_ahead(dc, r, view3d_ahead)
                                                       : draw_quote_view3d(dc, item, r, on_screen);
                break;
            case QUOTE_VIEW2D_ITEM: item.done = draw_quote_view2d(dc, item, r, on_screen); break;
            case QUOTE_MULTI_ITEM:
                if (on_screen)
                    item.done = draw_quote_multi_outline(dc, item, r);
                else if (!item.done && !draw_quote_multi_flow(dc, item, r))
                    sheet_done = false;
                break;
            default: break;
            }
        }
        if (!sheet_done) {
            EndPage(dc);
            StartPage(dc);
            quote_sheet_setup(dc);
            set_quote_printed_page(quote_printed_page() + 1);
        }
    }

    if (needs.view3d && project_open()) {
        VIEW3D_STATE& v = view3d_state();
        if (v.panel_view != kept_3d.panel_view)
            view3d_rebuild_request() = 1;  // the scene was built of the other planes
        v.tilt = kept_3d.tilt;
        v.pan = kept_3d.pan;
        v.zoom = kept_3d.zoom;
        v.grid = kept_3d.grid;
        v.panel_lines = kept_3d.panel_lines;
        v.panel_view = kept_3d.panel_view;
        v.base_distance = kept_3d.base_distance;
        v.view_span = kept_3d.view_span;
        v.eye_distance = kept_3d.eye_distance;
        v.centre_x = kept_3d.centre_x;
        v.centre_y = kept_3d.centre_y;
        v.target_z = kept_3d.target_z;
        v.floor_z = kept_3d.floor_z;
        v.ceiling_z = kept_3d.ceiling_z;
        v.grid_x = kept_3d.grid_x;
        v.grid_y = kept_3d.grid_y;
        v.eye = kept_3d.eye;
        v.up_point = kept_3d.up_point;
    }
    if (saved_view) {
        planview_window() = kept_plan;
        view_window() = kept_view;
        set_outdev_kind(kept_outdev);
    }
    // The page's layings took nodes to change after others were noted (the
    // count after the 3D view's seams, the 2D view after the count): those
    // kept layouts that still hold are noted again, with the plan's window
    // back, so that the next page draws them again as laid.
    if (project_open() && (needs.view2d || needs.view3d || needs.report))
        note_kept_layouts_left();
    if (palette) {
        SelectPalette(dc, old_palette, FALSE);
        DeleteObject(palette);
    }
    if (on_screen)
        draw_handles(dc, page);
    else
        SetCursor(old_cursor ? old_cursor : LoadCursorA(nullptr, IDC_ARROW));
}

// ---- Extents ---------------------------------------------------------------------------
void quote_update_extents()
{
    const QUOTE_PAGE_METRICS& m = metrics();
    if (m.ppi_x <= 0 || m.ppi_y <= 0)
        return;
    HDC screen = GetDC(g_canvas);
    HDC dc = CreateCompatibleDC(screen);
    const double z = zoom();
    auto measure = [&](QUOTE_ITEM& item, const std::string& text) {
        if (text.empty())
            return;
        HFONT font = make_item_font(item, true);
        if (!font)
            return;
        HGDIOBJ old = SelectObject(dc, font);
        SIZE s = text_extent(dc, text);
        SelectObject(dc, old);
        DeleteObject(font);
        item.x2 = item.x1 + s.cx * z / m.ppi_x;
        item.y2 = item.y1 - s.cy * z / m.ppi_y;
    };
    QUOTE_TEMPLATE& tpl = quote_template();
    for (int p = 0; p < tpl.page_count; ++p)
        for (QUOTE_ITEM& item : tpl.pages[static_cast<std::size_t>(p)]) {
            if (const auto* t = std::get_if<QUOTE_FIXTEXT>(&item.data))
                measure(item, t->text);
            else if (const auto* v = std::get_if<QUOTE_VARTEXT>(&item.data))
                measure(item, quote_variable_text(v->variable, QUOTE_TEXT_CANVAS));
            else if (const auto* h = std::get_if<QUOTE_HEADER>(&item.data))
                measure(item, quote_header_text(*h, true));
            else if (const auto* g = std::get_if<QUOTE_GRAPHIC>(&item.data)) {
                SIZE s = quote_image_size(g->path.data());
                if (s.cx > 0 && s.cy > 0) {
                    item.x2 = item.x1 + static_cast<double>(s.cx) / m.ppi_x * g->scale;
                    item.y2 = item.y1 - static_cast<double>(s.cy) / m.ppi_y * g->scale;
                }
            }
        }
    DeleteDC(dc);
    ReleaseDC(g_canvas, screen);
}
