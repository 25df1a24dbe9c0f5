/*
 * Draws the 3D view by painting its planes from back to front, so that nearer ones cover farther
 * ones, on the screen or on a printer. The projection set up at the start of the frame turns grid
 * points, vertices and cut lines into pixels. Each plane is filled first, then gets its cut lines
 * and its visible edges. On the screen the touched area is collected on the way and stored,
 * clipped to the view, in the shared view state.
 */
#include "app/view/view3d_render.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/view/quotestate.h"
#include "app/view/screendraw.h"
#include "app/view/viewmap.h"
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
    // FillRect leaves out the right and bottom edges, so the dot is exactly size pixels wide and
    // high.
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
    // A 600 dpi printer and a 96 dpi screen give 6.25, so one screen pixel becomes 6 printer
    // pixels.
    double ratio = static_cast<double>(GetDeviceCaps(printer, LOGPIXELSX)) / screen_dpi;
    int scale = round_nearest(ratio);
    return std::max(scale, 1);
}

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
        // Half the dot size, rounded so that the square around the point stays centred or leans
        // right and down by one pixel: 3 gives 1, 4 gives 1.
        const int h = s % 2 == 0 ? s / 2 - 1 : (s - 1) / 2;
        for (double x = v.centre_x - v.grid_x / 2; x <= v.centre_x + v.grid_x / 2; x += 10.0)
            for (double y = v.centre_y - v.grid_y / 2; y <= v.centre_y + v.grid_y / 2; y += 10.0) {
                POINT p = project(V3D_POINT{x, y, z, 1.0});
                if (screen)
                    grow(drawn, p.x, p.y, 1);
                int X = p.x - h, Y = p.y - h;
                // Four dots surround the point and leave it empty: diagonally for the floor grid,
                // straight beside, above and below it for the ceiling grid.
                if (below) {
                    draw_grid_dot(dc, X - s, Y - s, s);
                    draw_grid_dot(dc, X + s, Y - s, s);
                    draw_grid_dot(dc, X - s, Y + s, s);
                    draw_grid_dot(dc, X + s, Y + s, s);
                } else {
                    draw_grid_dot(dc, X - s, Y, s);
                    draw_grid_dot(dc, X, Y - s, s);
                    draw_grid_dot(dc, X + s, Y, s);
                    draw_grid_dot(dc, X, Y + s, s);
                }
            }
    }

    const SHADE_TABLE& shades = shade_table();
    const int n = std::clamp(static_cast<int>(shades.palette_size), 1, MAX_SHADES);
    const int polyback = program_settings().colors.polyback;
    const int dot_step = screen ? 3 : 5;
    std::vector<POINT> pts;
    walk_back_to_front(v.eye, [&](V3D_POLYLIST& plane) {
        // The outline below starts at the first point, so a plane without vertices must not get
        // that far.
        if (!plane.polygon || plane.polygon->count() == 0)
            return;
        const V3D_POLYGON& poly = *plane.polygon;
        pts.clear();
        for (const V3D_POINT& p : poly.vertices) {
            pts.push_back(project(p));
            if (screen)
                grow(drawn, pts.back().x, pts.back().y, 0);
        }
        int index = shade_index(plane, v.eye, light, n);
        bool underside = index < 0;
        HBRUSH brush = underside ? color_brush(polyback) : shades.brush[static_cast<std::size_t>(index)];
        HPEN pen = underside ? thin_pen(polyback) : shades.pen[static_cast<std::size_t>(index)];
        if (!brush)
            brush = reinterpret_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
        if (!pen)
            pen = reinterpret_cast<HPEN>(GetStockObject(BLACK_PEN));
        // Polygon outlines every edge, hidden ones too, so it uses the pen chosen with the fill;
        // the edges to be seen follow in black.
        HGDIOBJ old_brush = SelectObject(dc, brush);
        SelectObject(dc, pen);
        Polygon(dc, pts.data(), static_cast<int>(pts.size()));
        SelectObject(dc, GetStockObject(BLACK_PEN));
        SelectObject(dc, old_brush);

        // A quote being printed draws lines with its own pen.
        const bool quote = get_quote_render_mode() == 2;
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
                    // LineTo leaves out its end point, so it is set separately.
                    SetPixelV(dc, b.x, b.y, RGB(0, 0, 0));
                }
            }
            if (previous)
                SelectObject(dc, previous);
        }
        // Without panel lines cones and domes get no edges, so their facets show by shade alone.
        if (v.panel_lines || (plane.kind != SCENE_CONE && plane.kind != SCENE_DOME)) {
            HGDIOBJ previous = quote ? quote_pen() : nullptr;
            const int count = static_cast<int>(pts.size());
            MoveToEx(dc, pts[0].x, pts[0].y, nullptr);
            // The w of vertex i tells whether the edge to the next vertex is drawn; with 4
            // vertices the last edge runs from 3 back to 0.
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
    });

    if (screen) {
        // The right and bottom edges of a RECT are exclusive; one more pixel takes in the farthest
        // point.
        drawn.right += 1;
        drawn.bottom += 1;
        RECT clipped;
        if (!IntersectRect(&clipped, &drawn, &v.view_rect))
            clipped = RECT{0, 0, 0, 0};
        v.drawn_rect = clipped;
    }
}
