// The background cache of the plan view: the screen colour, the shading
// beyond the drawing limit and the plan image drawn once for a view and
// copied while nothing of them changed. A whole page's halftone stretch
// costs hundreds of milliseconds; a copy of the view costs one or two.
//
// The cache is keyed by everything its picture is made of: the plan area
// and the surface's size, the world window, the screen colour and the
// colours its brush and pen have, whether a project is open (the shading),
// and the plan image's own state (its pixels, size, place, scale, turn and
// inversion) with a change count that every change of the image bumps.
// Two caches are kept, the plan view's and the world map's, so that the two
// views do not redraw each other's picture in turn.
#include <algorithm>
#include <array>
#include <vector>

#include "annotations/planimg.h"
#include "annotations/planimg_lib.h"
#include "annotations/planrec.h"
#include "planview/draw/screendraw.h"
#include "planview/draw/viewmap.h"
#include "model/gdiobjects.h"
#include "model/sections.h"
#include "model/settings.h"

namespace {

// The view the cache was drawn for: what the quick redraw checks.
struct VIEW_KEY {
    PIXEL_AREA area{};
    int surface_width = 0, surface_height = 0;
    WORLD_WINDOW world{};
    int colour = -1;
    COLORREF brush_colour = 0, pen_colour = 0;
    int project_open = 0;
    unsigned changes = 0;

    bool operator==(const VIEW_KEY& o) const
    {
        return area.left == o.area.left && area.top == o.area.top && area.right == o.area.right &&
               area.bottom == o.area.bottom && surface_width == o.surface_width &&
               surface_height == o.surface_height && world.xmax == o.world.xmax && world.ymax == o.world.ymax &&
               world.xmin == o.world.xmin && world.ymin == o.world.ymin && colour == o.colour &&
               brush_colour == o.brush_colour && pen_colour == o.pen_colour && project_open == o.project_open &&
               changes == o.changes;
    }
};

// The plan image's own state: the full redraw checks it too, so that a
// change the image did not report shows at the next full redraw.
struct IMAGE_STATE {
    // The library image.
    int image_loaded = 0;
    const void* image_pixels = nullptr;
    std::size_t image_bytes = 0;
    std::int32_t image_width = 0, image_height = 0, image_invert = 0, image_stretch = 0;
    double image_xdpi = 0, image_ydpi = 0, image_x = 0, image_y = 0, image_scale = 0, image_turn = 0;
    // The own plan image.
    int plan_loaded = 0;
    const void* plan_tiles = nullptr;
    std::size_t plan_tile_count = 0;
    std::int32_t plan_width = 0, plan_height = 0, plan_invert = 0;
    PLAN_PLACE plan_at{};

    bool operator==(const IMAGE_STATE& o) const
    {
        return image_loaded == o.image_loaded && image_pixels == o.image_pixels && image_bytes == o.image_bytes &&
               image_width == o.image_width && image_height == o.image_height && image_invert == o.image_invert &&
               image_stretch == o.image_stretch && image_xdpi == o.image_xdpi && image_ydpi == o.image_ydpi &&
               image_x == o.image_x && image_y == o.image_y && image_scale == o.image_scale &&
               image_turn == o.image_turn && plan_loaded == o.plan_loaded && plan_tiles == o.plan_tiles &&
               plan_tile_count == o.plan_tile_count && plan_width == o.plan_width && plan_height == o.plan_height &&
               plan_invert == o.plan_invert && plan_at.offset_x == o.plan_at.offset_x &&
               plan_at.offset_y == o.plan_at.offset_y && plan_at.xmax == o.plan_at.xmax &&
               plan_at.ymax == o.plan_at.ymax && plan_at.xmin == o.plan_at.xmin && plan_at.ymin == o.plan_at.ymin;
    }
};

struct PICTURE_KEY {
    VIEW_KEY view;
    IMAGE_STATE image;
};

struct PLAN_BACKGROUND {
    HBITMAP bitmap = nullptr;
    int bitmap_width = 0, bitmap_height = 0;
    PICTURE_KEY key;
    bool valid = false;
    unsigned used = 0;  // when last used, for replacing the older one
};

struct CACHES {
    std::array<PLAN_BACKGROUND, 2> slots;
    unsigned changes = 0;
    unsigned uses = 0;
};

CACHES& caches()
{
    static CACHES c;
    return c;
}

void free_slot(PLAN_BACKGROUND& c)
{
    if (c.bitmap)
        DeleteObject(c.bitmap);
    c = PLAN_BACKGROUND();
}

// The size of the bitmap selected into dc; 0 x 0 when none is.
void surface_size(HDC dc, int& width, int& height)
{
    width = height = 0;
    BITMAP bm{};
    HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
    if (bitmap && GetObjectA(bitmap, sizeof bm, &bm)) {
        width = bm.bmWidth;
        height = bm.bmHeight;
    }
}

COLORREF brush_colour(HBRUSH brush)
{
    LOGBRUSH lb{};
    return brush && GetObjectA(brush, sizeof lb, &lb) ? lb.lbColor : RGB(255, 255, 255);
}

COLORREF pen_colour(HPEN pen)
{
    LOGPEN lp{};
    return pen && GetObjectA(pen, sizeof lp, &lp) ? lp.lopnColor : RGB(255, 255, 255);
}

PICTURE_KEY current_key(HDC dc)
{
    PICTURE_KEY key;
    VIEW_KEY& v = key.view;
    v.area = view_window().area;
    surface_size(dc, v.surface_width, v.surface_height);
    v.world = view_window().world;
    v.colour = program_settings().colors.screen;
    v.brush_colour = brush_colour(color_brush(v.colour));
    v.pen_colour = pen_colour(thin_pen(v.colour));
    v.project_open = project_flags().project_open ? 1 : 0;
    v.changes = caches().changes;
    IMAGE_STATE& k = key.image;
    const PLANIMG_REC& image = planimg_rec();
    k.image_loaded = image.loaded;
    k.image_pixels = image.pixels.data();
    k.image_bytes = image.pixels.size();
    k.image_width = image.width;
    k.image_height = image.height;
    k.image_invert = image.invert_colors;
    k.image_stretch = image.stretch_mode;
    k.image_xdpi = image.x_dpi;
    k.image_ydpi = image.y_dpi;
    k.image_x = image.offset_x;
    k.image_y = image.offset_y;
    k.image_scale = image.scale_factor;
    k.image_turn = image.rotation_angle;
    const PLAN_REC& plan = plan_rec();
    k.plan_loaded = plan.loaded;
    k.plan_tiles = plan.tiles.data();
    k.plan_tile_count = plan.tiles.size();
    k.plan_width = plan.width;
    k.plan_height = plan.height;
    k.plan_invert = plan.invert_colors;
    k.plan_at = plan_place();
    return key;
}

// What the full redraw puts under the plan up to the image, in its order.
void draw_background(HDC dc)
{
    fill_planbackground(dc);
    draw_outsidelimit(dc);
    draw_planimage(dc);
}

// The cache of the current view, drawn anew when it is not current (with
// check_image, also when the image's state is not the one it was drawn
// with); null when no memory is left for it.
PLAN_BACKGROUND* current_cache(HDC dc, const PICTURE_KEY& key, bool check_image)
{
    CACHES& all = caches();
    const PIXEL_AREA& a = key.view.area;
    // The cache holds the surface from (0, 0) to the area's far corner (or
    // the surface's, when larger) and is drawn with the plan view's own
    // mapping: a copy is the very picture the full redraw makes.
    const int width = std::max(a.right + 1, key.view.surface_width);
    const int height = std::max(a.bottom + 1, key.view.surface_height);
    for (PLAN_BACKGROUND& c : all.slots)
        if (c.valid && c.bitmap && c.key.view == key.view && (!check_image || c.key.image == key.image)) {
            c.used = ++all.uses;
            return &c;
        }
    PLAN_BACKGROUND& c =
        *std::min_element(all.slots.begin(), all.slots.end(),
                          [](const PLAN_BACKGROUND& x, const PLAN_BACKGROUND& y) { return x.used < y.used; });
    if (c.bitmap && (c.bitmap_width != width || c.bitmap_height != height))
        free_slot(c);
    if (!c.bitmap) {
        c.bitmap = CreateCompatibleBitmap(dc, width, height);
        c.bitmap_width = width;
        c.bitmap_height = height;
    }
    HDC mem = c.bitmap ? CreateCompatibleDC(dc) : nullptr;
    if (!mem) {
        free_slot(c);
        return nullptr;
    }
    HGDIOBJ old = SelectObject(mem, c.bitmap);
    draw_background(mem);
    SelectObject(mem, old);
    DeleteDC(mem);
    c.key = key;
    c.valid = true;
    c.used = ++all.uses;
    return &c;
}

// The pixels the library image's stretch covers beyond the plan area, as
// up to four bands clipped to the surface; false when they cannot be told
// (a mirrored or empty stretch).
bool image_beyond_area(const PICTURE_KEY& key, std::vector<RECT>& bands)
{
    bands.clear();
    if (!key.image.image_loaded || key.image.image_bytes == 0)
        return true;
    double xmax = 0, ymax = 0, xmin = 0, ymin = 0;
    if (!image_getextents(&xmax, &ymax, &xmin, &ymin))
        return true;
    std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    worldtoscreen(xmax, ymin, x1, y1);
    worldtoscreen(xmin, ymax, x2, y2);
    if (x2 < x1 || y2 < y1)
        return false;
    // The stretch covers x1..x2 and y1..y2 of the surface.
    const RECT image{std::max(x1, 0), std::max(y1, 0), std::min(x2 + 1, key.view.surface_width),
                     std::min(y2 + 1, key.view.surface_height)};
    if (image.left >= image.right || image.top >= image.bottom)
        return true;
    const PIXEL_AREA& a = key.view.area;
    const RECT area{a.left, a.top, a.right + 1, a.bottom + 1};
    auto add = [&](LONG l, LONG t, LONG r, LONG b) {
        if (l < r && t < b)
            bands.push_back(RECT{l, t, r, b});
    };
    const LONG mid_top = std::max(image.top, area.top), mid_bottom = std::min(image.bottom, area.bottom);
    add(image.left, image.top, image.right, std::min(image.bottom, area.top));
    add(image.left, std::max(image.top, area.bottom), image.right, image.bottom);
    add(image.left, mid_top, std::min(image.right, area.left), mid_bottom);
    add(std::max(image.left, area.right), mid_top, image.right, mid_bottom);
    return true;
}

void copy_rect(HDC dc, HDC mem, const RECT& r)
{
    BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, mem, r.left, r.top, SRCCOPY);
}

// Copies the cache's area to dc, with the image's pixels beyond the area
// when beyond; false when the cache could not be used.
bool copy_cache(HDC dc, bool beyond)
{
    const PICTURE_KEY key = current_key(dc);
    const PIXEL_AREA& a = key.view.area;
    if (a.right < a.left || a.bottom < a.top || a.left < 0 || a.top < 0)
        return false;
    std::vector<RECT> bands;
    if (beyond && !image_beyond_area(key, bands))
        return false;
    // The full redraw (beyond) also sees changes the image did not report.
    PLAN_BACKGROUND* c = current_cache(dc, key, beyond);
    HDC mem = c ? CreateCompatibleDC(dc) : nullptr;
    if (!mem)
        return false;
    HGDIOBJ old = SelectObject(mem, c->bitmap);
    copy_rect(dc, mem, RECT{a.left, a.top, a.right + 1, a.bottom + 1});
    for (const RECT& r : bands)
        copy_rect(dc, mem, r);
    SelectObject(mem, old);
    DeleteDC(mem);
    return true;
}

}  // namespace

void planbackground_setdirty() { ++caches().changes; }

unsigned planbackground_changes() { return caches().changes; }

void free_planbackground()
{
    for (PLAN_BACKGROUND& c : caches().slots)
        free_slot(c);
}

void paint_planbackground(HDC dc)
{
    const PIXEL_AREA& a = view_window().area;
    if (a.right < a.left || a.bottom < a.top || a.left < 0 || a.top < 0)
        return;
    // No memory for the cache: the background is drawn in place.
    if (!copy_cache(dc, false))
        draw_background(dc);
    draw_drawinglimit(dc);
}

int paint_planpicture(HDC dc) { return copy_cache(dc, true) ? 1 : 0; }
