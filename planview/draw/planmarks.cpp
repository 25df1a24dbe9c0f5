/*
 * Tests world points against the active world window and draws an inverting ring at a pixel found
 * through worldtoscreen.
 */
#include "planview/draw/planmarks.h"

#include "planview/draw/drawobjects.h"
#include "planview/draw/viewmap.h"
#include "platform/gdi.h"

int pnt_in_window(double x, double y)
{
    const WORLD_WINDOW& w = view_window().world;
    bool increasing = w.xmin < x && x < w.xmax && w.ymin < y && y < w.ymax;
    bool decreasing = w.xmin > x && x > w.xmax && w.ymin > y && y > w.ymax;
    return increasing || decreasing ? 1 : 0;
}

void draw_pntmarker(HDC dc, double x, double y)
{
    if (!dc)
        return;
    if (HPEN black = thin_pen(CI_BLACK))
        SelectObject(dc, black);
    else
        SelectObject(dc, GetStockObject(BLACK_PEN));
    int previous = SetROP2(dc, R2_NOT);
    std::int32_t sx = 0, sy = 0;
    worldtoscreen(x, y, sx, sy);
    // Only the ring is drawn: the inside stays as it was.
    HGDIOBJ brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    // Ellipse leaves out the right and bottom edges of its box, so + 11 against - 10 centres the
    // ring on (sx, sy).
    Ellipse(dc, sx - 10, sy - 10, sx + 11, sy + 11);
    SelectObject(dc, brush);
    SetROP2(dc, previous);
}
