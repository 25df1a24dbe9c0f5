// The "Plan Image" window (the magnifier: marker, cross-hair, corner menu,
// its settings) and the plan view's background cache.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "annotations/planimg.h"
#include "annotations/planimg_lib.h"
#include "annotations/planrec.h"
#include "annotations/planwindow.h"
#include "app/viewing/scrollframes.h"
#include "planview/draw/navigate.h"
#include "planview/draw/screendraw.h"
#include "planview/bars/selbar.h"
#include "planview/hooks/viewhooks.h"
#include "planview/draw/viewmap.h"
#include "model/gdiobjects.h"
#include "model/planview_hooks.h"
#include "model/settings.h"
#include "platform/profile.h"
#include "tests/annotations/planimage_fixture.h"
#include "tests/app/shell_fixture.h"
#include "tests/support/temp_dir.h"

using namespace planfix;

namespace {

std::uint32_t rgb(COLORREF c) { return c & 0xFFFFFF; }

class PlanWindow : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The window opens at its default place and size.
        for (const char* key : {"planwindow_show", "planwindow_x", "planwindow_y", "planwindow_width",
                                "planwindow_height"})
            WritePrivateProfileStringA(INI_SECTION, key, nullptr, ini_file_path().c_str());
        set_placement(10, 10, 800, 600);
        start();
    }
    void TearDown() override
    {
        image_close();
        plan_freetiles();
        ShellTest::TearDown();
    }
    // A drawing-like 2400 x 1800 page at 300 dpi: 100 to 900 by 100 to 700.
    static Page load_drawing()
    {
        Page p = drawing(2400, 1800);
        load_page(p);
        return p;
    }
};

// The client pixels of the window, as GetPixel gives them.
std::vector<std::uint32_t> client_pixels(HWND hwnd, int& width, int& height)
{
    RECT c{};
    GetClientRect(hwnd, &c);
    width = c.right;
    height = c.bottom;
    HDC dc = GetDC(hwnd);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out[static_cast<std::size_t>(y) * width + x] = GetPixel(dc, x, y) & 0xFFFFFF;
    ReleaseDC(hwnd, dc);
    return out;
}

// What the magnifier shows: the image around the marker pixel at the
// centre (pixel(ix, iy) of an image of image_width x image_height), the
// screen colour beyond it, the cross-hair inverting through the centre
// (R2_NOTXORPEN) except where its lines cross.
std::string check_magnifier(HWND hwnd, int image_width, int image_height,
                            const std::function<std::uint32_t(int, int)>& pixel)
{
    int width = 0, height = 0;
    const std::vector<std::uint32_t> shown = client_pixels(hwnd, width, height);
    if (width <= 20 || height <= 20)
        return "a window of " + std::to_string(width) + " x " + std::to_string(height);
    std::int32_t column = 0, row = 0;
    planwindow_marker(column, row);
    const int cx = (width - 1) / 2, cy = (height - 1) / 2;
    const std::uint32_t screen = rgb(colorindex_torgb(program_settings().colors.screen));
    const std::uint32_t pen = rgb(colorindex_torgb(8));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int ix = column - cx + x, iy = row - cy + y;
            std::uint32_t want = screen;
            if (ix >= 0 && iy >= 0 && ix < image_width && iy < image_height)
                want = pixel(ix, iy);
            if ((x == cx) != (y == cy))
                want = ~(want ^ pen) & 0xFFFFFF;
            const std::uint32_t got = shown[static_cast<std::size_t>(y) * width + x];
            if (got != want)
                return "pixel " + std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(got) +
                       " instead of " + std::to_string(want);
        }
    return "";
}

// The same for a bilevel page.
std::string check_magnifier(HWND hwnd, const Page& page, bool invert)
{
    return check_magnifier(hwnd, page.width, page.height,
                           [&](int x, int y) { return page.at(x, y) != invert ? 0x000000u : 0xFFFFFFu; });
}

// The marker pixel of the window as (column, row).
std::pair<std::int32_t, std::int32_t> marker()
{
    std::int32_t column = 0, row = 0;
    planwindow_marker(column, row);
    return {column, row};
}
using Marker = std::pair<std::int32_t, std::int32_t>;

}  // namespace

TEST_F(PlanWindow, TheMarkerPixelSitsUnderTheCrossHair)
{
    HWND hwnd = planwindow_handle();
    ASSERT_TRUE(hwnd) << "made with the main window";
    char title[32] = {};
    GetWindowTextA(hwnd, title, sizeof title);
    EXPECT_STREQ(title, "Plan Image");
    EXPECT_EQ(GetParent(hwnd), main);
    // Hidden until an image is loaded.
    show_planwindow(1);
    EXPECT_FALSE(IsWindowVisible(hwnd));
    const Page page = load_drawing();
    show_planwindow(1);
    ASSERT_TRUE(IsWindowVisible(hwnd));
    // 130 x 130 on the plan area's lower-right corner.
    RECT r{};
    GetWindowRect(hwnd, &r);
    const RECT plan = plan_area_screen();
    EXPECT_EQ(r.right - r.left, 130);
    EXPECT_EQ(r.bottom - r.top, 130);
    EXPECT_EQ(r.right - 1, plan.right);
    EXPECT_EQ(r.bottom - 1, plan.bottom);

    // A mode's mouse move, through the hook the modes call.
    ASSERT_TRUE(view_hooks().update_planwindow);
    view_hooks().update_planwindow(500, 400);
    EXPECT_EQ(marker(), Marker(1200, 900));
    EXPECT_EQ(check_magnifier(hwnd, page, false), "");

    // Near the page's top-left corner (world xmax, ymin) the screen colour
    // shows beyond it; inverted, the page shows its negative.
    plan_rec().invert_colors = 1;
    EXPECT_EQ(update_planwindow(899.9, 100.5), 1);
    EXPECT_EQ(marker(), Marker(0, 1));
    EXPECT_EQ(check_magnifier(hwnd, page, true), "");

    // Hidden and gone again.
    show_planwindow(0);
    EXPECT_FALSE(IsWindowVisible(hwnd));
    destroy_planwindow();
    EXPECT_EQ(planwindow_handle(), nullptr);
    EXPECT_EQ(update_planwindow(500, 400), 0);
    show_planwindow(1);  // nothing without the window
    create_planwindow();
    EXPECT_NE(planwindow_handle(), nullptr);
}

TEST_F(PlanWindow, CornerMenuCloseAndSettings)
{
    load_drawing();
    show_planwindow(1);
    HWND hwnd = planwindow_handle();
    ASSERT_TRUE(hwnd && IsWindowVisible(hwnd));
    // Disabled around modal dialogs, through the store's call.
    enable_planwindow(0);
    EXPECT_FALSE(IsWindowEnabled(hwnd));
    enable_planwindow(1);
    EXPECT_TRUE(IsWindowEnabled(hwnd));

    // A click on it while a box of the selection bar is edited accepts
    // the edit; the main window stays active.
    HWND edit = ChildWindowFromPoint(GetDlgItem(giline_window(), GI_SECTIONBOX), POINT{5, 5});
    drv.click(edit, 5, 5);
    ASSERT_EQ(giline_state().edit_open, 1);
    drv.click(hwnd, 20, 20);
    EXPECT_EQ(giline_state().edit_open, 0);
    EXPECT_EQ(GetActiveWindow(), main);

    // Without a project the right button opens no menu.
    drv.mouse_down(hwnd, 20, 20, VK_RBUTTON);
    drv.mouse_up(hwnd, 20, 20, VK_RBUTTON);
    EXPECT_EQ(drv.pending(), 0u);

    open_fake_project("/p/", "HOUSE");
    const RECT plan = plan_area_screen();
    RECT r{};
    drv.expect_menu([](test::MenuModal& menu) { menu.choose(PLANWINDOW_CMD_FIRSTCORNER + 2); });
    drv.mouse_down(hwnd, 20, 20, VK_RBUTTON);
    drv.mouse_up(hwnd, 20, 20, VK_RBUTTON);
    GetWindowRect(hwnd, &r);
    EXPECT_EQ(r.left, plan.left) << "upper-left";
    EXPECT_EQ(r.top, plan.top);
    EXPECT_EQ(GetActiveWindow(), main);
    drv.expect_menu([](test::MenuModal& menu) { menu.choose(PLANWINDOW_CMD_CLOSE); });
    drv.mouse_down(hwnd, 20, 20, VK_RBUTTON);
    drv.mouse_up(hwnd, 20, 20, VK_RBUTTON);
    EXPECT_EQ(drv.pending(), 0u);
    EXPECT_FALSE(IsWindowVisible(hwnd));
    EXPECT_EQ(program_settings().windows.planwindow_show, 0);
    // Closed, it stays hidden when an image asks for it.
    show_planwindow(1);
    EXPECT_FALSE(IsWindowVisible(hwnd));

    // The main window's exit writes where it was and that it is closed.
    GetWindowRect(hwnd, &r);
    shelltest::finish(main);
    main = nullptr;
    int show = -1, x = -1, y = -1, w = -1, h = -1;
    ini_get_bool(INI_SECTION, "planwindow_show", 1, show);
    ini_get_int(INI_SECTION, "planwindow_x", -1, x);
    ini_get_int(INI_SECTION, "planwindow_y", -1, y);
    ini_get_int(INI_SECTION, "planwindow_width", -1, w);
    ini_get_int(INI_SECTION, "planwindow_height", -1, h);
    EXPECT_EQ(show, 0);
    EXPECT_EQ(x, r.left);
    EXPECT_EQ(y, r.top);
    EXPECT_EQ(w, r.right - r.left);
    EXPECT_EQ(h, r.bottom - r.top);
    EXPECT_EQ(planwindow_handle(), nullptr);

    // Started again it keeps its place; the title bar's close also closes.
    shelltest::prepare();
    main = shelltest::start();
    hwnd = planwindow_handle();
    ASSERT_TRUE(hwnd);
    RECT again{};
    GetWindowRect(hwnd, &again);
    EXPECT_EQ(again.left, r.left);
    EXPECT_EQ(again.top, r.top);
    EXPECT_FALSE(plan_isloaded());  // the exit freed the image
    load_drawing();
    program_settings().windows.planwindow_show = 1;
    show_planwindow(1);
    ASSERT_TRUE(IsWindowVisible(hwnd));
    SendMessageA(hwnd, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindowVisible(hwnd));
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_EQ(program_settings().windows.planwindow_show, 0);
}

namespace {

// The plan area drawn by the full or the quick redraw on a surface first
// filled with a colour no redraw uses.
std::vector<std::uint32_t> redraw_plan(int quick)
{
    const PIXEL_AREA& a = view_window().area;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP surface = CreateCompatibleBitmap(screen, a.right + 1, a.bottom + 1);
    HGDIOBJ old = SelectObject(dc, surface);
    HBRUSH odd = CreateSolidBrush(RGB(1, 2, 3));
    RECT all{0, 0, a.right + 1, a.bottom + 1};
    FillRect(dc, &all, odd);
    DeleteObject(odd);
    clear_planview(dc, quick);
    std::vector<std::uint32_t> out;
    for (int y = a.top; y <= a.bottom; ++y)
        for (int x = a.left; x <= a.right; ++x)
            out.push_back(GetPixel(dc, x, y) & 0xFFFFFF);
    SelectObject(dc, old);
    DeleteObject(surface);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return out;
}

// A JPEG of coloured bands, width x height pixels at dpi, at path (made
// with ImageMagick through a PPM in dir).
bool write_bands_jpeg(TempDir& dir, const std::string& path, int width, int height, int dpi)
{
    std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            ppm += static_cast<char>((x / 7) * 37 % 256);
            ppm += static_cast<char>((y / 5) * 53 % 256);
            ppm += static_cast<char>(((x + y) / 11) * 91 % 256);
        }
    write_file(dir.file("bands.ppm"), ppm);
    return run("/usr/bin/convert " + dir.file("bands.ppm") + " -units PixelsPerInch -density " + std::to_string(dpi) +
               " -quality 100 JPG:" + path);
}

int count_black(const std::vector<std::uint32_t>& pixels)
{
    int n = 0;
    for (std::uint32_t p : pixels)
        n += p == 0 ? 1 : 0;
    return n;
}

}  // namespace

TEST_F(PlanWindow, QuickRedrawOfAnUnchangedViewEqualsTheFullOne)
{
    open_fake_project("/p/", "HOUSE");
    load_drawing();
    program_settings().show_importplan = 1;
    ASSERT_EQ(planimage_shown(), 1);
    // The page and the drawing limit's shading both in view.
    set_worldwindow(1200, 800, 50, 50);
    const std::vector<std::uint32_t> full = redraw_plan(0);
    ASSERT_GT(count_black(full), 1000);
    EXPECT_EQ(redraw_plan(1), full) << "drawn into the cache";
    EXPECT_EQ(redraw_plan(1), full) << "copied from the cache";

    // The image moved: the cache is drawn anew.
    plan_place().offset_x = 37;
    plan_computeextents();
    const std::vector<std::uint32_t> moved = redraw_plan(1);
    EXPECT_NE(moved, full);
    EXPECT_EQ(moved, redraw_plan(0));
    // Another world window and another screen colour: drawn anew.
    set_worldwindow(1000, 700, 150, 80);
    EXPECT_EQ(redraw_plan(1), redraw_plan(0));
    program_settings().colors.screen = CI_LIGHTGRAY;
    EXPECT_EQ(redraw_plan(1), redraw_plan(0));
    program_settings().colors.screen = CI_WHITE;

    // While nothing it keys on changes, the cache is copied: a change the
    // image did not report shows only after the cache is marked dirty.
    const std::vector<std::uint32_t> before = redraw_plan(1);
    plan_rec().invert_colors = 1;
    EXPECT_EQ(redraw_plan(1), before);
    planbackground_setdirty();
    const std::vector<std::uint32_t> inverted = redraw_plan(1);
    EXPECT_NE(inverted, before);
    plan_rec().invert_colors = 0;
    // A full redraw marks it dirty itself.
    redraw_plan(0);
    EXPECT_EQ(redraw_plan(1), before);

    // Hidden, the quick redraw draws no image.
    program_settings().show_importplan = 0;
    EXPECT_EQ(count_black(redraw_plan(1)), 0);
}

TEST_F(PlanWindow, TheImageWidensTheScrollRangeAndItsButtonShowsTheWindow)
{
    open_fake_project("/p/", "HOUSE");
    const SCROLL_STATE& s = scroll_state();
    double before_x = 0, before_y = 0;
    compute_extent(before_x, before_y);
    load_drawing();
    plan_place().offset_x = before_x + 5000;
    plan_computeextents();
    double x = 0, y = 0;
    compute_extent(x, y);
    EXPECT_DOUBLE_EQ(x, before_x + 5000 + 900);
    EXPECT_DOUBLE_EQ(y, before_y);

    // The vertical frame's plan button: hides and shows the window again.
    planbutton_update(1);
    ASSERT_EQ(s.plan_greyed, 0);
    show_planwindow(1);
    HWND hwnd = planwindow_handle();
    ASSERT_TRUE(IsWindowVisible(hwnd));
    const RECT b = planbutton_rect(s.vframe);
    drv.click(s.vframe, b.left + 3, b.top + 3);
    EXPECT_FALSE(IsWindowVisible(hwnd));
    EXPECT_EQ(program_settings().windows.planwindow_show, 0);
    drv.click(s.vframe, b.left + 3, b.top + 3);
    EXPECT_TRUE(IsWindowVisible(hwnd));
    EXPECT_EQ(program_settings().windows.planwindow_show, 1);

    // No image: the button is greyed.
    plan_freetiles();
    planbutton_update(1);
    EXPECT_EQ(s.plan_greyed, 1);
}

// A JPEG of coloured bands (400 x 300 pixels at 100 dpi) read through the
// image library: the magnifier shows its pixels one for one around the
// marker, and the plan view's quick redraw equals the full one, also after
// the image was moved.
TEST_F(PlanWindow, ALibraryImageUnderTheCrossHairAndInTheCache)
{
    open_fake_project("/p/", "HOUSE");
    TempDir dir;
    const std::string path = dir.file("BANDS.JPG");
    ASSERT_TRUE(write_bands_jpeg(dir, path, 400, 300, 100));
    ASSERT_EQ(image_open(main, path.c_str(), 1.0, 1, 1), 1);
    const PLANIMG_REC& r = planimg_rec();
    ASSERT_EQ(r.width, 400);
    ASSERT_EQ(r.height, 300);
    const auto pixel = [&](int x, int y) {
        const std::uint8_t* p = &r.pixels[(static_cast<std::size_t>(y) * r.width + x) * 3];
        return rgb(RGB(p[0], p[1], p[2]));
    };

    // 100 to 500 by 100 to 400; column 0 at the largest x.
    show_planwindow(1);
    HWND hwnd = planwindow_handle();
    ASSERT_TRUE(IsWindowVisible(hwnd));
    EXPECT_EQ(update_planwindow(300.3, 250.7), 1);
    EXPECT_EQ(marker(), Marker(199, 150));
    EXPECT_EQ(check_magnifier(hwnd, 400, 300, pixel), "");
    // At the top-left pixel the screen colour shows beyond the image.
    EXPECT_EQ(update_planwindow(499.9, 100.5), 1);
    EXPECT_EQ(marker(), Marker(0, 0));
    EXPECT_EQ(check_magnifier(hwnd, 400, 300, pixel), "");
    // Inverted, the negative shows (the pixels stay as read).
    planimg_rec().invert_colors = 1;
    EXPECT_EQ(update_planwindow(300.3, 250.7), 1);
    EXPECT_EQ(check_magnifier(hwnd, 400, 300, [&](int x, int y) { return pixel(x, y) ^ 0xFFFFFFu; }), "");
    planimg_rec().invert_colors = 0;

    // The plan view: quick equals full, drawn into the cache and copied.
    program_settings().show_importplan = 1;
    ASSERT_EQ(planimage_shown(), 1);
    set_worldwindow(700, 500, 50, 50);
    const std::vector<std::uint32_t> full = redraw_plan(0);
    EXPECT_EQ(redraw_plan(1), full) << "drawn into the cache";
    EXPECT_EQ(redraw_plan(1), full) << "copied from the cache";
    // Moved by the image library: the cache is drawn anew.
    image_moveby(37, 0);
    const std::vector<std::uint32_t> moved = redraw_plan(1);
    EXPECT_NE(moved, full);
    EXPECT_EQ(moved, redraw_plan(0));
    image_setoffsets(100, 100);
    EXPECT_EQ(redraw_plan(1), full);
    // Inverted through its properties: the cache is drawn anew, the image
    // shows its negative, still as the full redraw has it.
    image_setprops(main, 1.0, 0.0, 1, 1);
    const std::vector<std::uint32_t> inverted = redraw_plan(1);
    EXPECT_EQ(inverted, redraw_plan(0));
    std::int32_t sx = 0, sy = 0;
    worldtoscreen(300.3, 250.7, sx, sy);
    const std::size_t at = static_cast<std::size_t>(sy - view_window().area.top) *
                               static_cast<std::size_t>(view_window().area.right - view_window().area.left + 1) +
                           static_cast<std::size_t>(sx - view_window().area.left);
    EXPECT_EQ(inverted[at], full[at] ^ 0xFFFFFFu);
    // Closed: no image in the quick redraw either.
    image_close();
    EXPECT_EQ(planimage_shown(), 0);
}

// A library image larger than the plan area, on a surface larger than the
// area: the full redraw copies the cached picture, and the surface is the
// one the image's own drawing makes, beyond the area too.
TEST_F(PlanWindow, TheFullRedrawOverALibraryImageEqualsDrawingIt)
{
    open_fake_project("/p/", "HOUSE");
    TempDir dir;
    const std::string path = dir.file("BANDS.JPG");
    ASSERT_TRUE(write_bands_jpeg(dir, path, 200, 150, 50));
    ASSERT_EQ(image_open(main, path.c_str(), 1.0, 1, 1), 1);
    program_settings().show_importplan = 1;
    ASSERT_EQ(planimage_shown(), 1);
    const VIEW_WINDOW saved = view_window();
    // The image spans 100 to 500 by 100 to 400; the area shows 150 to 450
    // by 150 to 350 in pixels 20 to 320 by 30 to 230 of a 360 x 260 surface.
    set_pixelarea(20, 30, 320, 230);
    set_worldwindow(450, 350, 150, 150);
    auto draw = [&](bool cached) {
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP surface = CreateCompatibleBitmap(screen, 360, 260);
        HGDIOBJ old = SelectObject(dc, surface);
        HBRUSH odd = CreateSolidBrush(RGB(1, 2, 3));
        RECT all{0, 0, 360, 260};
        FillRect(dc, &all, odd);
        DeleteObject(odd);
        if (cached) {
            clear_planview(dc, 0);
        } else {
            // What the full redraw drew before its picture had a cache.
            fill_planbackground(dc);
            draw_outsidelimit(dc);
            draw_planimage(dc);
            draw_drawinglimit(dc);
        }
        std::vector<std::uint32_t> out;
        for (int y = 0; y < 260; ++y)
            for (int x = 0; x < 360; ++x)
                out.push_back(GetPixel(dc, x, y) & 0xFFFFFF);
        SelectObject(dc, old);
        DeleteObject(surface);
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
        return out;
    };
    const std::vector<std::uint32_t> drawn = draw(false);
    // The image reaches beyond the area on every side.
    EXPECT_NE(drawn[5 * 360 + 5], 0x030201u);
    EXPECT_NE(drawn[250 * 360 + 350], 0x030201u);
    EXPECT_EQ(draw(true), drawn) << "drawn into the cache";
    EXPECT_EQ(draw(true), drawn) << "copied from the cache";
    image_moveby(13, 7);
    const std::vector<std::uint32_t> moved = draw(false);
    EXPECT_NE(moved, drawn);
    EXPECT_EQ(draw(true), moved);
    image_close();
    set_pixelarea(saved.area.left, saved.area.top, saved.area.right, saved.area.bottom);
    set_worldwindow(saved.world.xmax, saved.world.ymax, saved.world.xmin, saved.world.ymin);
}
