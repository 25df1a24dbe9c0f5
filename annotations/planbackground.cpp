// The background cache of the plan view: the screen colour, the shading
// beyond the drawing limit, the plan image and the limit's label drawn
// once and copied while nothing of them changed.
#include <algorithm>

#include "annotations/planrec.h"
#include "app/view/screendraw.h"
#include "app/view/viewmap.h"
#include "model/settings.h"

namespace {

struct PLAN_BACKGROUND {
    HBITMAP bitmap = nullptr;
    int bitmap_width = 0, bitmap_height = 0;
    PIXEL_AREA area{};
    int colour = -1;
    WORLD_WINDOW world{};
    bool dirty = true;
};

PLAN_BACKGROUND& cache()
{
    static PLAN_BACKGROUND c;
    return c;
}

bool same_area(const PIXEL_AREA& a, const PIXEL_AREA& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool same_world(const WORLD_WINDOW& a, const WORLD_WINDOW& b)
{
    return a.xmax == b.xmax && a.ymax == b.ymax && a.xmin == b.xmin && a.ymin == b.ymin;
}

// What the full redraw puts under the plan, in its order.
void draw_background(HDC dc)
{
    fill_planbackground(dc);
    draw_outsidelimit(dc);
    draw_planimage(dc);
    draw_drawinglimit(dc);
}

}  // namespace

void planbackground_setdirty() { cache().dirty = true; }

void free_planbackground()
{
    PLAN_BACKGROUND& c = cache();
    if (c.bitmap)
        DeleteObject(c.bitmap);
    c = PLAN_BACKGROUND();
}

void paint_planbackground(HDC dc)
{
    PLAN_BACKGROUND& c = cache();
    const VIEW_WINDOW& v = view_window();
    const PIXEL_AREA a = v.area;
    if (a.right < a.left || a.bottom < a.top || a.left < 0 || a.top < 0)
        return;
    // The cache holds the surface from (0, 0) to the area's far corner and
    // is drawn with the plan view's own mapping: a copy is the very picture
    // the full redraw makes.
    const int width = a.right + 1, height = a.bottom + 1;
    const int colour = program_settings().colors.screen;
    const bool current =
        !c.dirty && c.bitmap && same_area(c.area, a) && c.colour == colour && same_world(c.world, v.world);
    HDC mem = CreateCompatibleDC(dc);
    if (!current) {
        if (c.bitmap && (c.bitmap_width != width || c.bitmap_height != height || !same_area(c.area, a))) {
            DeleteObject(c.bitmap);
            c.bitmap = nullptr;
        }
        if (!c.bitmap) {
            c.bitmap = CreateCompatibleBitmap(dc, width, height);
            c.bitmap_width = width;
            c.bitmap_height = height;
        }
        if (!mem || !c.bitmap) {
            // No memory for the cache: the background is drawn in place.
            if (mem)
                DeleteDC(mem);
            free_planbackground();
            draw_background(dc);
            return;
        }
        HGDIOBJ old = SelectObject(mem, c.bitmap);
        draw_background(mem);
        SelectObject(mem, old);
        c.area = a;
        c.colour = colour;
        c.world = v.world;
        c.dirty = false;
    }
    HGDIOBJ old = SelectObject(mem, c.bitmap);
    BitBlt(dc, a.left, a.top, a.right - a.left + 1, a.bottom - a.top + 1, mem, a.left, a.top, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
}
