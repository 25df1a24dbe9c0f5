#include "planview/draw/view3d_render.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "planview/hooks/quotestate.h"
#include "planview/draw/screendraw.h"
#include "planview/draw/viewmap.h"
#include "geometry/bsptree.h"
#include "geometry/view3d.h"
#include "model/gdiobjects.h"
#include "model/settings.h"
#include "model/winutil.h"
#include "platform/gdi.h"
#include "platform/user.h"

namespace {

void grow(RECT& r, int x, int y, int margin)
{
    r.left = std::min<LONG>(r.left, x - margin);
    r.top = std::min<LONG>(r.top, y - margin);
    r.right = std::max<LONG>(r.right, x + margin);
    r.bottom = std::max<LONG>(r.bottom, y + margin);
}

}  // namespace

void draw_grid_dot(HDC dc, int x, int y, int size)
{
    if (size <= 1) {
        SetPixelV(dc, x, y, RGB(0, 0, 0));
        return;
    }
    RECT r{x, y, x + size, y + size};
    FillRect(dc, &r, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

int printer_pixel_scale(HDC printer)
{
    HDC screen = GetDC(main_window());
    int screen_dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen)
        ReleaseDC(main_window(), screen);
    if (screen_dpi == 0)
        return 1;
    double ratio = static_cast<double>(GetDeviceCaps(printer, LOGPIXELSX)) / screen_dpi;
    int scale = round_nearest(ratio);
    return std::max(scale, 1);
}

namespace {

// What a frame keeps between its planes.
struct FrameDraw {
    HDC dc;
    const VIEW3D_PROJECTION& project;
    VIEW3D_STATE& v;
    V3D_POINT light;
    const SHADE_TABLE& shades;
    int n;
    int polyback;
    int dot_step;
    bool screen;
    RECT& drawn;
    std::vector<POINT> pts;

    // The plane's polygon in pixels; the screen's drawn extents grow.
    void project_polygon(const V3D_POLYGON& poly)
    {
        pts.clear();
        for (const V3D_POINT& p : poly.vertices) {
            pts.push_back(project(p));
            if (screen)
                grow(drawn, pts.back().x, pts.back().y, 0);
        }
    }
    // The shade brush and pen of the plane, and whether it shows its underside.
    bool shading(const V3D_POLYLIST& plane, HBRUSH& brush, HPEN& pen) const
    {
        int index = shade_index(plane, v.eye, light, n);
        bool underside = index < 0;
        brush = underside ? color_brush(polyback) : shades.brush[static_cast<std::size_t>(index)];
        pen = underside ? thin_pen(polyback) : shades.pen[static_cast<std::size_t>(index)];
        if (!brush)
            brush = reinterpret_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
        if (!pen)
            pen = reinterpret_cast<HPEN>(GetStockObject(BLACK_PEN));
        return underside;
    }
    // Cone and dome facets go without outlines unless the panel lines show.
    bool outlined(const V3D_POLYLIST& plane) const
    {
        return v.panel_lines || (plane.kind != SCENE_CONE && plane.kind != SCENE_DOME);
    }

    // Any device: the polygon filled and edged in its shade, its cut lines,
    // then its outline edge by edge; a quote being printed draws the lines
    // with its own pen.
    void plane_by_edges(V3D_POLYLIST& plane, bool quote)
    {
        const V3D_POLYGON& poly = *plane.polygon;
        project_polygon(poly);
        HBRUSH brush;
        HPEN pen;
        const bool underside = shading(plane, brush, pen);
        HGDIOBJ old_brush = SelectObject(dc, brush);
        SelectObject(dc, pen);
        Polygon(dc, pts.data(), static_cast<int>(pts.size()));
        SelectObject(dc, GetStockObject(BLACK_PEN));
        SelectObject(dc, old_brush);

        auto quote_pen = [&] {
            HGDIOBJ previous = SelectObject(dc, GetStockObject(BLACK_PEN));
            quote_select_pen(dc, CI_BLACK);
            return previous;
        };
        if (v.panel_lines && !underside) {
            HGDIOBJ previous = quote ? quote_pen() : nullptr;
            for (const V3D_CUTLINE& line : plane.cutlines) {
                POINT a = project(line.p0), b = project(line.p1);
                if (line.style == 1) {
                    draw_dottedline(dc, a.x, a.y, b.x, b.y, RGB(0, 0, 0), dot_step);
                } else {
                    MoveToEx(dc, a.x, a.y, nullptr);
                    LineTo(dc, b.x, b.y);
                    SetPixelV(dc, b.x, b.y, RGB(0, 0, 0));
                }
            }
            if (previous)
                SelectObject(dc, previous);
        }
        if (outlined(plane)) {
            HGDIOBJ previous = quote ? quote_pen() : nullptr;
            const int count = static_cast<int>(pts.size());
            MoveToEx(dc, pts[0].x, pts[0].y, nullptr);
            for (int i = 0; i < count; ++i) {
                const POINT& to = pts[static_cast<std::size_t>((i + 1) % count)];
                if (poly[i].w != EDGE_HIDDEN)
                    LineTo(dc, to.x, to.y);
                else
                    MoveToEx(dc, to.x, to.y, nullptr);
            }
            if (previous)
                SelectObject(dc, previous);
        }
    }
};

// The screen's back buffer or a picture, copying pens: the same pixels as
// drawing edge by edge with far fewer calls. Every line here is black and 1
// pixel wide, so the order of the lines within a plane does not change the
// picture: a plane outlined all round is one Polygon with the black pen;
// otherwise the shade-edged Polygon and one Polyline per run of shown edges.
// A solid cut line ends on its last pixel: a second line, one step to the
// right, sets exactly that pixel; a plane's solid cut lines go in one
// PolyPolyline of such two-point lines (black too, drawn after its fill, so
// their order with its other lines does not matter). Figures wholly outside the
// clip box are not sent. Brushes and pens are selected only when they
// change, and the DC is left as edge by edge leaves it.
class ScreenPlanes {
public:
    explicit ScreenPlanes(FrameDraw& f)
        : f_(f), black_(GetStockObject(BLACK_PEN)), old_brush_(GetCurrentObject(f.dc, OBJ_BRUSH))
    {
        clipped_ = GetClipBox(f.dc, &clip_) != 0;
    }
    ~ScreenPlanes()
    {
        if (!any_)
            return;
        select_pen(black_);
        select_brush(old_brush_);
        if (moved_)
            MoveToEx(f_.dc, pos_.x, pos_.y, nullptr);
    }
    ScreenPlanes(const ScreenPlanes&) = delete;
    ScreenPlanes& operator=(const ScreenPlanes&) = delete;

    void plane(V3D_POLYLIST& plane)
    {
        const V3D_POLYGON& poly = *plane.polygon;
        f_.project_polygon(poly);
        const std::vector<POINT>& pts = f_.pts;
        const int count = static_cast<int>(pts.size());
        HBRUSH brush;
        HPEN pen;
        const bool underside = f_.shading(plane, brush, pen);
        const bool outline = f_.outlined(plane);
        int hidden = -1;  // an edge left out of the outline
        for (int i = 0; outline && hidden < 0 && i < count; ++i)
            if (poly[i].w == EDGE_HIDDEN)
                hidden = i;
        const bool all_round = outline && hidden < 0;
        RECT box{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
        for (const POINT& p : pts)
            grow(box, p.x, p.y, 0);
        const bool seen = shown(box);
        any_ = true;
        if (seen) {
            select_brush(reinterpret_cast<HGDIOBJ>(brush));
            select_pen(all_round ? black_ : reinterpret_cast<HGDIOBJ>(pen));
            Polygon(f_.dc, pts.data(), count);
        }
        if (outline) {
            pos_ = pts[0];
            moved_ = true;
        }

        if (f_.v.panel_lines && !underside) {
            for (const V3D_CUTLINE& line : plane.cutlines) {
                POINT a = f_.project(line.p0), b = f_.project(line.p1);
                const bool dotted = line.style == 1;
                if (!outline && !dotted) {
                    pos_ = b;
                    moved_ = true;
                }
                if (!shown(RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)}))
                    continue;
                if (dotted) {
                    draw_dottedline(f_.dc, a.x, a.y, b.x, b.y, RGB(0, 0, 0), f_.dot_step);
                    continue;
                }
                if (b.x == std::numeric_limits<LONG>::max()) {
                    select_pen(black_);
                    MoveToEx(f_.dc, a.x, a.y, nullptr);
                    LineTo(f_.dc, b.x, b.y);
                    SetPixelV(f_.dc, b.x, b.y, RGB(0, 0, 0));
                    continue;
                }
                seams_.insert(seams_.end(), {a, b, b, POINT{b.x + 1, b.y}});
            }
            flush_seams();
        }
        if (!outline || all_round || !seen)
            return;
        select_pen(black_);
        run_.clear();
        for (int k = 1; k <= count; ++k) {
            const int i = (hidden + k) % count;
            if (poly[i].w == EDGE_HIDDEN) {
                flush_run();
                continue;
            }
            if (run_.empty())
                run_.push_back(pts[static_cast<std::size_t>(i)]);
            run_.push_back(pts[static_cast<std::size_t>((i + 1) % count)]);
        }
        flush_run();
    }

private:
    void select_brush(HGDIOBJ brush)
    {
        if (brush != brush_)
            SelectObject(f_.dc, brush);
        brush_ = brush;
    }
    void select_pen(HGDIOBJ pen)
    {
        if (pen != pen_)
            SelectObject(f_.dc, pen);
        pen_ = pen;
    }
    // False when every pixel a figure within the box (inclusive) could set
    // lies outside the clip box: its lines and fills stay within their end
    // points, give or take the dotted lines' rounding.
    bool shown(const RECT& box) const
    {
        constexpr long long margin = 2;
        return !clipped_ || !(box.right + margin < clip_.left || box.left - margin >= clip_.right ||
                              box.bottom + margin < clip_.top || box.top - margin >= clip_.bottom);
    }
    void flush_seams()
    {
        if (seams_.empty())
            return;
        if (twos_.size() < seams_.size() / 2)
            twos_.resize(seams_.size() / 2, 2);
        select_pen(black_);
        PolyPolyline(f_.dc, seams_.data(), twos_.data(), static_cast<DWORD>(seams_.size() / 2));
        seams_.clear();
    }
    void flush_run()
    {
        if (run_.size() >= 2)
            Polyline(f_.dc, run_.data(), static_cast<int>(run_.size()));
        run_.clear();
    }

    FrameDraw& f_;
    RECT clip_{};
    bool clipped_ = false;
    HGDIOBJ black_;
    HGDIOBJ old_brush_;
    HGDIOBJ brush_ = nullptr;
    HGDIOBJ pen_ = nullptr;
    bool any_ = false;
    bool moved_ = false;
    POINT pos_{};
    std::vector<POINT> run_;
    // The plane's solid cut lines as two-point lines, and a count of two
    // for each.
    std::vector<POINT> seams_;
    std::vector<DWORD> twos_;
};

}  // namespace

void render_view3d(HDC dc, int target, int cx, int cy, int size, int scale)
{
    VIEW3D_STATE& v = view3d_state();
    const VIEW3D_PROJECTION project = view3d_begin_frame(cx, cy, size);

    const V3D_POINT light = view3d_light_direction();
    const bool screen = target == VIEW3D_SCREEN;
    RECT drawn{cx - 1, cy - 1, cx + 1, cy + 1};

    if (v.grid) {
        const bool below = v.tilt <= 180.0;
        const double z = below ? v.floor_z : v.ceiling_z;
        const int s = std::max(scale, 1);
        const int h = s % 2 == 0 ? s / 2 - 1 : (s - 1) / 2;
        // On the screen, dots wholly outside the clip box would draw nothing.
        RECT clip{};
        const bool clipped = screen && GetClipBox(dc, &clip) != 0;
        auto dot = [&](int x, int y) {
            if (clipped && (x + s <= clip.left || x >= clip.right || y + s <= clip.top || y >= clip.bottom))
                return;
            draw_grid_dot(dc, x, y, s);
        };
        for (double x = v.centre_x - v.grid_x / 2; x <= v.centre_x + v.grid_x / 2; x += 10.0)
            for (double y = v.centre_y - v.grid_y / 2; y <= v.centre_y + v.grid_y / 2; y += 10.0) {
                POINT p = project(V3D_POINT{x, y, z, 1.0});
                if (screen)
                    grow(drawn, p.x, p.y, 1);
                int X = p.x - h, Y = p.y - h;
                if (below) {
                    dot(X - s, Y - s);
                    dot(X + s, Y - s);
                    dot(X - s, Y + s);
                    dot(X + s, Y + s);
                } else {
                    dot(X - s, Y);
                    dot(X, Y - s);
                    dot(X + s, Y);
                    dot(X, Y + s);
                }
            }
    }

    const SHADE_TABLE& shades = shade_table();
    FrameDraw frame{dc,
                    project,
                    v,
                    light,
                    shades,
                    std::clamp(static_cast<int>(shades.palette_size), 1, MAX_SHADES),
                    program_settings().colors.polyback,
                    screen ? 3 : 5,
                    screen,
                    drawn,
                    {}};
    const bool quote = get_quote_render_mode() == 2;
    auto drawable = [](const V3D_POLYLIST& plane) { return plane.polygon && plane.polygon->count() > 0; };
    if ((screen || target == VIEW3D_PICTURE) && !quote && GetROP2(dc) == R2_COPYPEN) {
        ScreenPlanes planes(frame);
        walk_back_to_front(v.eye, [&](V3D_POLYLIST& plane) {
            if (drawable(plane))
                planes.plane(plane);
        });
    } else {
        walk_back_to_front(v.eye, [&](V3D_POLYLIST& plane) {
            if (drawable(plane))
                frame.plane_by_edges(plane, quote);
        });
    }

    if (screen) {
        drawn.right += 1;
        drawn.bottom += 1;
        RECT clipped;
        if (!IntersectRect(&clipped, &drawn, &v.view_rect))
            clipped = RECT{0, 0, 0, 0};
        v.drawn_rect = clipped;
    }
}
