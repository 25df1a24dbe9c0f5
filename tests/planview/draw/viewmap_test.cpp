#include <gtest/gtest.h>

#include <limits>

#include "planview/draw/backbuffer.h"
#include "planview/draw/drawobjects.h"
#include "planview/draw/viewmap.h"
#include "geometry/plan_scale.h"
#include "platform/gdi.h"
#include "platform/gdi/surface.h"
#include "platform/msgbox.h"
#include "platform/user.h"

namespace {

class ViewMap : public ::testing::Test {
protected:
    void SetUp() override
    {
        set_plan_scale(0.125);
        set_worldwindow(1000, 500, 0, 0);
        set_pixelarea(0, 0, 200, 100);
    }
};

}  // namespace

TEST_F(ViewMap, WorldToScreenExamples)
{
    struct Case {
        double x, y;
        std::int32_t sx, sy;
    } cases[] = {
        {0, 0, 200, 0},    {1000, 500, 0, 100}, {2.5, 0, 200, 0},  {500, 250, 100, 50},
        {7.5, 5, 199, 1},  {-10, -10, 202, -2}, {997.5, 0, 1, 0},
    };
    for (const Case& c : cases) {
        std::int32_t sx = -99, sy = -99;
        worldtoscreen(c.x, c.y, sx, sy);
        EXPECT_EQ(sx, c.sx) << c.x << "," << c.y;
        EXPECT_EQ(sy, c.sy) << c.x << "," << c.y;
    }
}

// The mapping taken once gives worldtoscreen's pixels, both coordinates at
// once too: on half pixels either way, far outside (held at the int32
// ends), for NaN, and across many points of an offset window.
TEST_F(ViewMap, ScreenMapGivesWorldToScreensPixels)
{
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    auto same = [](double x, double y) {
        std::int32_t sx = -99, sy = -99;
        worldtoscreen(x, y, sx, sy);
        const SCREEN_MAP map(view_window());
        ASSERT_TRUE(map.valid());
        EXPECT_EQ(map.x(x), sx) << x << "," << y;
        EXPECT_EQ(map.y(y), sy) << x << "," << y;
        const POINT p = map.pixel(x, y);
        EXPECT_EQ(p.x, sx) << x << "," << y;
        EXPECT_EQ(p.y, sy) << x << "," << y;
    };
    struct Case {
        double x, y;
    } cases[] = {
        {2.5, 2.5},   {-2.5, -2.5}, {7.5, 5},      {1002.5, 502.5}, {-0.0, -0.0},  {1e12, -1e12},
        {-1e12, 1e12}, {inf, -inf},  {nan, 3},      {3, nan},        {-7.5, -7.5}, {1000.0 + 1e-9, 500.0 - 1e-9},
    };
    for (const Case& c : cases)
        same(c.x, c.y);
    // Exactly representable half pixels on a window of 10 units a pixel.
    set_worldwindow(1000, 1000, -1000, -1000);
    set_pixelarea(-50, 30, 150, 230);
    for (double x = -1200; x <= 1200; x += 5)
        same(x, -x);
    // An offset window with inexact steps.
    set_worldwindow(4321.5, 2987.25, 1234.5, 876.75);
    set_pixelarea(13, 7, 812, 606);
    for (int i = 0; i < 5000; ++i)
        same(1000.0 + i * 0.7371, 700.0 + i * 0.4519);
}

TEST_F(ViewMap, ScreenToWorldInvertsTheMapping)
{
    double x = 0, y = 0;
    screentoworld(200, 0, x, y);
    EXPECT_DOUBLE_EQ(x, 0);
    EXPECT_DOUBLE_EQ(y, 0);
    screentoworld(0, 100, x, y);
    EXPECT_DOUBLE_EQ(x, 1000);
    EXPECT_DOUBLE_EQ(y, 500);

    // Round trip on an offset area and window: back to the point within
    // half a pixel.
    set_worldwindow(4321.5, 2987.25, 1234.5, 876.75);
    set_pixelarea(13, 7, 812, 606);
    double px = (4321.5 - 1234.5) / 799.0, py = (2987.25 - 876.75) / 599.0;
    for (double wx : {1234.5, 2000.0, 3333.3, 4321.5})
        for (double wy : {876.75, 1500.0, 2987.25}) {
            std::int32_t sx = 0, sy = 0;
            worldtoscreen(wx, wy, sx, sy);
            screentoworld(sx, sy, x, y);
            EXPECT_NEAR(x, wx, px / 2 + 1e-9);
            EXPECT_NEAR(y, wy, py / 2 + 1e-9);
            // and pixels come back exactly
            std::int32_t sx2 = 0, sy2 = 0;
            worldtoscreen(x, y, sx2, sy2);
            EXPECT_EQ(sx2, sx);
            EXPECT_EQ(sy2, sy);
        }

    double length = 0;
    convert_toworld(10, length);
    EXPECT_DOUBLE_EQ(length, 10 * px);
}

TEST_F(ViewMap, DegenerateWindowsReportDivideByZeroAndChangeNothing)
{
    std::int32_t sx = 7, sy = 8;
    set_worldwindow(5, 500, 5, 0);
    msgbox_script::expect(IDOK, "worldtoscreen - Divide by Zero.");
    worldtoscreen(1, 1, sx, sy);
    EXPECT_EQ(sx, 7);
    EXPECT_EQ(sy, 8);

    set_worldwindow(1000, 500, 0, 0);
    set_pixelarea(0, 0, 200, 0);
    double x = 3, y = 4;
    msgbox_script::expect(IDOK, "screentoworld - Divide by Zero.");
    screentoworld(1, 1, x, y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);

    set_pixelarea(5, 0, 5, 100);
    double length = 9;
    msgbox_script::expect(IDOK, "convert_toworld - Divide by Zero.");
    convert_toworld(3, length);
    EXPECT_EQ(length, 9);

    double xmax = 500, ymax = 500, xmin = 0, ymin = 0;
    msgbox_script::expect(IDOK, "fixaspect - Divide by Zero.");
    fixaspect(xmax, ymax, xmin, ymin, 0);
    ASSERT_EQ(msgbox_script::shown().size(), 4u);
    EXPECT_EQ(msgbox_script::shown()[0].caption, "Error");
}

TEST_F(ViewMap, FixaspectKeepsTheMinimumSizeAndTheMargin)
{
    // 5 ft wide (62.5 world units at 1/8 in per ft) centred near the
    // origin: grows to 10 ft, moves to xmin 0, then with the margin to 100.
    set_pixelarea(0, 0, 100, 100);
    double xmax = 40, xmin = -22.5, ymax = 2000, ymin = 1000;
    fixaspect(xmax, ymax, xmin, ymin, 1);
    EXPECT_DOUBLE_EQ(ymax - ymin, 1000);  // square area: y already the longer
    EXPECT_DOUBLE_EQ(xmax - xmin, 1000);  // x grows to match about its centre
    EXPECT_GE(xmin, 100);

    xmax = 40, xmin = -22.5, ymax = 40, ymin = -22.5;
    fixaspect(xmax, ymax, xmin, ymin, 0);
    EXPECT_DOUBLE_EQ(xmin, 0);
    EXPECT_DOUBLE_EQ(xmax, 125);
    EXPECT_DOUBLE_EQ(ymin, 0);
    EXPECT_DOUBLE_EQ(ymax, 125);

    xmax = 40, xmin = -22.5, ymax = 40, ymin = -22.5;
    fixaspect(xmax, ymax, xmin, ymin, 1);
    EXPECT_DOUBLE_EQ(xmin, 100);
    EXPECT_DOUBLE_EQ(xmax, 225);
    EXPECT_DOUBLE_EQ(ymin, 100);
    EXPECT_DOUBLE_EQ(ymax, 225);
}

TEST_F(ViewMap, FixaspectWidensOnlyTheShortDirection)
{
    struct Case {
        PIXEL_AREA area;
        WORLD_WINDOW in, out;
    } cases[] = {
        // Area twice as wide as high, square window: x extent doubles.
        {{0, 0, 400, 200}, {3000, 3000, 2000, 2000}, {3500, 3000, 1500, 2000}},
        // Area twice as high as wide: y extent doubles.
        {{0, 0, 200, 400}, {3000, 3000, 2000, 2000}, {3000, 3500, 2000, 1500}},
        // Proportions already right: unchanged.
        {{10, 10, 310, 160}, {3000, 2500, 1000, 1500}, {3000, 2500, 1000, 1500}},
    };
    for (const Case& c : cases) {
        view_window().area = c.area;
        WORLD_WINDOW w = c.in;
        fixaspect(w.xmax, w.ymax, w.xmin, w.ymin, 0);
        EXPECT_DOUBLE_EQ(w.xmax, c.out.xmax);
        EXPECT_DOUBLE_EQ(w.ymax, c.out.ymax);
        EXPECT_DOUBLE_EQ(w.xmin, c.out.xmin);
        EXPECT_DOUBLE_EQ(w.ymin, c.out.ymin);
        double aspect = static_cast<double>(c.area.bottom - c.area.top) / (c.area.right - c.area.left);
        EXPECT_NEAR((w.ymax - w.ymin) / (w.xmax - w.xmin), aspect, 1e-12);
    }

    // An area without height cannot give proportions: reported.
    view_window().area = {0, 0, 200, 0};
    WORLD_WINDOW w{3000, 3000, 2000, 2000};
    msgbox_script::expect(IDOK, "fixaspect - Divide by Zero.");
    fixaspect(w.xmax, w.ymax, w.xmin, w.ymin, 0);
}

TEST(Rounding, HalfAwayFromZero)
{
    struct Case {
        double in;
        std::int32_t out;
    } cases[] = {
        {2.5, 3},   {-2.5, -3}, {-0.4, 0}, {0.0, 0}, {0.49999, 0}, {199.5, 200},
        {1e12, std::numeric_limits<std::int32_t>::max()},
        {-1e12, std::numeric_limits<std::int32_t>::min()},
    };
    for (const Case& c : cases) {
        double v = c.in;
        EXPECT_EQ(round_nearest(v), c.out) << c.in;
        EXPECT_EQ(v, c.out);
    }
}

TEST(BackBuffers, NestingIsReportedButCarriedOut)
{
    HDC first = init_mem_hdc(HDC_PLANVIEW, -1);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(mem_hdc_open(), 1);
    msgbox_script::expect(IDOK, "init_mem_hdc(bad count) - -1");
    HDC second = init_mem_hdc(HDC_PLANVIEW, -1);
    EXPECT_NE(second, nullptr);  // still a working context
    release_mem_hdc(second, HDC_PLANVIEW, -1);
    EXPECT_EQ(mem_hdc_open(), 0);
    msgbox_script::expect(IDOK, "release_mem_hdc(bad count) - 7");
    release_mem_hdc(first, HDC_PLANVIEW, 7);
    EXPECT_EQ(msgbox_script::shown().back().caption, "Vantrel");

    // Any other kind gives no context (and, as before, leaves the flag set
    // until the matching release).
    EXPECT_EQ(init_mem_hdc(9, 0), nullptr);
    release_mem_hdc(nullptr, 9, 0);
    EXPECT_EQ(mem_hdc_open(), 0);
}

// A buffer left to its maker is made once, when first drawn into or asked
// for; a new maker or bitmap replaces it.
TEST(BackBuffers, AMadeBufferIsMadeWhenFirstNeeded)
{
    create_fonts();
    int made = 0;
    HBITMAP bitmap = nullptr;
    set_backbuffer_maker(HDC_WORLDMAP, nullptr, [&] {
        ++made;
        bitmap = CreateBitmap(20, 10, 1, 32, nullptr);
        return bitmap;
    });
    repaint_backbuffer_surface(HDC_WORLDMAP);  // nothing drawn, nothing to show
    EXPECT_EQ(made, 0);
    HDC hdc = init_mem_hdc(HDC_WORLDMAP, -1);
    ASSERT_NE(hdc, nullptr);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(GetCurrentObject(hdc, OBJ_BITMAP), reinterpret_cast<HGDIOBJ>(bitmap));
    release_mem_hdc(hdc, HDC_WORLDMAP, -1);
    EXPECT_EQ(backbuffer_bitmap(HDC_WORLDMAP), bitmap);
    EXPECT_EQ(made, 1);
    set_backbuffer_maker(HDC_WORLDMAP, nullptr, [&] { return (++made, nullptr); });
    set_backbuffer_surface(HDC_WORLDMAP, nullptr, nullptr);
    EXPECT_EQ(backbuffer_bitmap(HDC_WORLDMAP), nullptr);
    EXPECT_EQ(made, 1);
    DeleteObject(bitmap);
    delete_fonts();
}

TEST(BackBuffers, DrawingGoesIntoTheSurfaceBitmap)
{
    create_fonts();
    HDC screen = gdi_create_screen_dc();
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 20, 10);
    gdi_release_window_dc(screen);
    set_backbuffer_surface(HDC_WORLDMAP, nullptr, bitmap);

    HDC hdc = init_mem_hdc(HDC_WORLDMAP, -1);
    ASSERT_NE(hdc, nullptr);
    EXPECT_EQ(GetBkMode(hdc), TRANSPARENT);
    EXPECT_EQ(GetROP2(hdc), R2_COPYPEN);
    EXPECT_EQ(GetTextAlign(hdc) & TA_BOTTOM, TA_BOTTOM);
    EXPECT_EQ(GetCurrentObject(hdc, OBJ_FONT), reinterpret_cast<HGDIOBJ>(standard_font()));
    EXPECT_EQ(remembered_mem_hdc(HDC_WORLDMAP), nullptr);  // only kinds 1 and 2 are remembered
    RECT r{0, 0, 20, 10};
    FillRect(hdc, &r, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    MoveToEx(hdc, 0, 5, nullptr);
    LineTo(hdc, 20, 5);
    release_mem_hdc(hdc, HDC_WORLDMAP, -1);

    // The bitmap is free again and holds the drawing.
    HDC check = CreateCompatibleDC(nullptr);
    SelectObject(check, bitmap);
    EXPECT_EQ(GetPixel(check, 3, 5), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(check, 3, 4), RGB(255, 255, 255));
    DeleteDC(check);

    HDC plan = init_mem_hdc(HDC_PLANVIEW, -1);
    EXPECT_EQ(remembered_mem_hdc(HDC_PLANVIEW), plan);
    release_mem_hdc(plan, HDC_PLANVIEW, -1);
    EXPECT_EQ(remembered_mem_hdc(HDC_PLANVIEW), nullptr);

    set_backbuffer_surface(HDC_WORLDMAP, nullptr, nullptr);
    DeleteObject(bitmap);
    delete_fonts();
}

TEST(BackBuffers, ReleaseRepaintsTheSurfaceAtOnce)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "Surface";
    RegisterClassA(&wc);
    auto make = [](int x) {
        return CreateWindowExA(0, "Surface", "", WS_POPUP | WS_VISIBLE, x, 0, 130, 130, nullptr, nullptr, nullptr,
                               nullptr);
    };
    HWND map = make(0), plan = make(200), preview = make(400);
    for (HWND w : {map, plan, preview})
        UpdateWindow(w);  // the first paint of a new window
    HDC screen = gdi_create_screen_dc();
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 130, 130);
    gdi_release_window_dc(screen);

    struct Case {
        int kind;
        HWND window;
        HBITMAP bitmap;
        int paints;
        RECT painted;
    } cases[] = {
        // The world map less its button strip.
        {HDC_WORLDMAP, map, bitmap, 1, {0, 0, 130, 130 - WORLDMAP_BUTTONSTRIP}},
        {HDC_PLANVIEW, plan, bitmap, 1, {0, 0, 130, 130}},
        // A plot without the preview dialog: no bitmap, nothing to show.
        {HDC_PLOTPREVIEW, preview, nullptr, 0, {}},
    };
    for (const Case& c : cases) {
        set_backbuffer_surface(c.kind, c.window, c.bitmap);
        user::PaintRecord before = user::paint_record(c.window);
        HDC hdc = init_mem_hdc(c.kind, -1);
        ASSERT_NE(hdc, nullptr) << c.kind;
        release_mem_hdc(hdc, c.kind, -1);
        // Painted before the release returned, without erasing.
        user::PaintRecord after = user::paint_record(c.window);
        EXPECT_EQ(after.begin_paint_count - before.begin_paint_count, c.paints) << c.kind;
        EXPECT_EQ(after.erase_count, before.erase_count) << c.kind;
        if (c.paints) {
            EXPECT_EQ(after.last_paint.top, c.painted.top) << c.kind;
            EXPECT_EQ(after.last_paint.right, c.painted.right) << c.kind;
            EXPECT_EQ(after.last_paint.bottom, c.painted.bottom) << c.kind;
        }
        set_backbuffer_surface(c.kind, nullptr, nullptr);
    }
    DeleteObject(bitmap);
    for (HWND w : {map, plan, preview})
        DestroyWindow(w);
}
