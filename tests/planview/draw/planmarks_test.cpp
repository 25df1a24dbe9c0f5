/*
 * Checks two plan-view helpers against hand-worked coordinates. The window test takes its bounds
 * from the world window set just before each call, whichever corner is given first. The marker
 * test draws into a memory bitmap and compares its pixels, which needs both the world window and
 * the pixel area set beforehand.
 */
#include <gtest/gtest.h>

#include "planview/draw/planmarks.h"
#include "planview/draw/viewmap.h"
#include "platform/gdi.h"
#include "platform/gdi/surface.h"

TEST(PlanMarks, PointInWindowIsStrictInEitherAxisOrder)
{
    struct Case {
        double xmax, ymax, xmin, ymin, x, y;
        int inside;
    } cases[] = {
        {1000, 500, 0, 0, 500, 250, 1},  {1000, 500, 0, 0, 0, 250, 0},   {1000, 500, 0, 0, 500, 500, 0},
        {1000, 500, 0, 0, 1500, 250, 0}, {0, 0, 1000, 500, 500, 250, 1}, {0, 0, 1000, 500, 1000, 250, 0},
    };
    for (const Case& c : cases) {
        set_worldwindow(c.xmax, c.ymax, c.xmin, c.ymin);
        EXPECT_EQ(pnt_in_window(c.x, c.y), c.inside) << c.x << "," << c.y;
    }
}

TEST(PlanMarks, PointMarkerIsARingThatTheSecondDrawingErases)
{
    set_worldwindow(1000, 500, 0, 0);
    // 1000 by 500 world units over 200 by 100 pixels is 5 units a pixel, so (500, 250) falls on
    // the centre pixel.
    set_pixelarea(0, 0, 200, 100);
    HDC screen = gdi_create_screen_dc();
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 201, 101);
    HGDIOBJ old = SelectObject(dc, bitmap);
    std::shared_ptr<gdi::Surface> surface = gdi_dc_surface(dc);
    std::fill(surface->pixels.begin(), surface->pixels.end(), 0xFFFFFFu);
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    std::vector<std::uint32_t> before = surface->pixels;

    draw_pntmarker(dc, 500, 250);  // screen (100, 50)
    // The drawing mode must be back at copy, or later drawing in this context would be inverted
    // too.
    EXPECT_EQ(GetROP2(dc), R2_COPYPEN);
    EXPECT_EQ(surface->at(100, 50), 0xFFFFFFu);  // the inside is left alone
    EXPECT_NE(surface->at(90, 50), 0xFFFFFFu);   // the ring is inverted
    EXPECT_EQ(surface->at(85, 50), 0xFFFFFFu);
    draw_pntmarker(dc, 500, 250);
    EXPECT_EQ(surface->pixels, before);

    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    gdi_release_window_dc(screen);
}
