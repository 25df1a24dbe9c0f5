#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "planview/draw/drawobjects.h"
#include "model/settings.h"
#include "platform/gdi.h"
#include "platform/gdi/surface.h"
#include "platform/headless/headless.h"
#include "platform/resource.h"
#include "platform/user.h"
#include "tests/support/driver.h"
#include "planview/draw/viewmap.h"

TEST(Cursors, ResourceNameByKindAndSettings)
{
    PROGRAM_SETTINGS& s = program_settings();
    struct Case {
        int kind, background, dichromatic, boxsize;
        const char* name;
    } cases[] = {
        {2, 1, 0, 3, "CrossCursor"},      {4, 0, 0, 3, "CrossCursor_"},    {2, 1, 1, 3, "CrossCursor+"},
        {4, 0, 1, 3, "CrossCursor_+"},    {3, 1, 0, 0, "SelectCursor0"},   {3, 1, 0, 4, "SelectCursor4"},
        {3, 0, 1, 7, "SelectCursor3_+"},  {3, 2, 0, -1, "SelectCursor3"},  {0, 0, 1, 3, ""},
        {1, 1, 1, 3, ""},                 {5, 1, 1, 3, ""},
    };
    for (const Case& c : cases) {
        s.colors.screen = c.background;
        s.dichromatic_cursor = c.dichromatic;
        s.selectboxsize = c.boxsize;
        EXPECT_EQ(modecursor_name(c.kind), c.name) << c.kind;
        set_modecursor(c.kind);
        EXPECT_EQ(plan_cursor_name(), c.name);
    }
    s = PROGRAM_SETTINGS{};
}

TEST(Cursors, EveryModeCursorIsAmongTheResources)
{
    PROGRAM_SETTINGS& s = program_settings();
    HINSTANCE program = reinterpret_cast<HINSTANCE>(1);
    std::set<std::string> names;
    for (int kind : {CURSOR_CROSS, CURSOR_SELECT, CURSOR_CROSS2})
        for (int background : {CI_BLACK, CI_WHITE})
            for (int dichromatic : {0, 1})
                for (int size = 0; size <= 4; ++size) {
                    s.colors.screen = background;
                    s.dichromatic_cursor = dichromatic;
                    s.selectboxsize = size;
                    std::string name = modecursor_name(kind);
                    if (!names.insert(name).second)
                        continue;
                    EXPECT_NE(LoadCursorA(program, name.c_str()), nullptr) << name;
                    const rc::CursorImage* img = rc::find_cursor_image(name.c_str());
                    ASSERT_NE(img, nullptr) << name;
                    EXPECT_EQ(img->width, 32) << name;
                    EXPECT_EQ(img->height, 32) << name;
                    EXPECT_EQ(img->hot_x, 16) << name;
                    EXPECT_EQ(img->hot_y, 16) << name;
                    // Light on a black plan, dark on a light one; two colours only for "+".
                    bool black = false, white = false;
                    for (auto p : img->pixels) {
                        black |= p == rc::CursorImage::Black;
                        white |= p == rc::CursorImage::White;
                    }
                    bool light = name.find('_') != std::string::npos;
                    bool two = name.back() == '+';
                    EXPECT_EQ(black, two || !light) << name;
                    EXPECT_EQ(white, two || light) << name;
                    // The line through the hot spot's row is drawn away from the centre.
                    EXPECT_NE(img->at(0, 16), rc::CursorImage::Transparent) << name;
                }
    EXPECT_EQ(names.size(), 24u);
    for (const std::string& e : rc::resources().errors)
        EXPECT_EQ(e.find("app_cursors.rc"), std::string::npos) << e;
    s = PROGRAM_SETTINGS{};
}

namespace {

class Frames : public ::testing::Test {
protected:
    void SetUp() override
    {
        create_colorbrushes();
        create_thinpens();
        HDC screen = gdi_create_screen_dc();
        bitmap = CreateCompatibleBitmap(screen, 40, 30);
        gdi_release_window_dc(screen);
        dc = CreateCompatibleDC(nullptr);
        old = SelectObject(dc, bitmap);
        RECT r{0, 0, 40, 30};
        FillRect(dc, &r, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    void TearDown() override
    {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
        delete_colorbrushes();
        delete_thinpens();
    }
    COLORREF at(int x, int y) { return GetPixel(dc, x, y); }

    HBITMAP bitmap = nullptr;
    HDC dc = nullptr;
    HGDIOBJ old = nullptr;
    const COLORREF light = RGB(192, 192, 192), dark = RGB(144, 144, 144), white = RGB(255, 255, 255),
                   black = RGB(0, 0, 0), cyan = RGB(0, 255, 255);
};

}  // namespace

TEST_F(Frames, SunkenFrame)
{
    HGDIOBJ pen_before = GetCurrentObject(dc, OBJ_PEN);
    draw_sunkenframe(dc, 2, 2, 30, 20, 2, 2);
    EXPECT_EQ(at(2, 2), light);    // filled, edges inclusive
    EXPECT_EQ(at(30, 20), light);
    EXPECT_EQ(at(31, 21), black);  // nothing beyond
    EXPECT_EQ(at(4, 10), dark);    // left edge
    EXPECT_EQ(at(15, 4), dark);    // top edge
    EXPECT_EQ(at(15, 18), white);  // bottom edge
    EXPECT_EQ(at(28, 10), white);  // right edge
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen_before);
}

TEST_F(Frames, ButtonFrame)
{
    draw_buttonframe(dc, 2, 2, 22, 16, 0);
    EXPECT_EQ(at(2, 8), black);    // outline
    EXPECT_EQ(at(12, 2), black);
    EXPECT_EQ(at(3, 8), white);    // light inside left and top
    EXPECT_EQ(at(12, 3), white);
    EXPECT_EQ(at(12, 14), dark);   // two-pixel shadow inside bottom and right
    EXPECT_EQ(at(12, 13), dark);
    EXPECT_EQ(at(20, 8), dark);
    EXPECT_EQ(at(19, 8), dark);
    EXPECT_EQ(at(10, 8), light);   // face

    draw_buttonframe(dc, 2, 2, 22, 16, 1);
    EXPECT_EQ(at(10, 8), cyan);    // pressed face
    EXPECT_EQ(at(3, 8), dark);     // dark inside left and top
    EXPECT_EQ(at(12, 3), dark);
    EXPECT_EQ(at(12, 14), cyan);   // no shadow
}

namespace {

// Two monitors side by side, the primary one with a task bar at its bottom.
class Monitors : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless::set_monitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true},
                                {{1920, 0, 3200, 1024}, {1920, 0, 3200, 1024}, false}});
    }
    void TearDown() override { headless::reset_monitors(); }
};

// The main window: its class carries the plan cursor.
HWND create_main_window(int x, int y, int w, int h)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = "VANTREL:MAIN";
    RegisterClassA(&wc);
    return CreateWindowExA(0, "VANTREL:MAIN", "Vantrel", WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr, nullptr,
                           nullptr, nullptr);
}

}  // namespace

TEST_F(Monitors, SavedWindowsStayOnAMonitor)
{
    struct Case {
        int x, y, w, h;
        int ex, ey, ew, eh;
    } cases[] = {
        // Well inside: unchanged.
        {100, 100, 300, 200, 100, 100, 300, 200},
        // Corner near the right edge of the second monitor, less than a tenth
        // of its work area from it: centred on that monitor at half size.
        {3150, 100, 300, 200, 1920 + 320, 256, 640, 512},
        // Near the right edge of the first but the second monitor lies there.
        {1900, 100, 300, 200, 1900, 100, 300, 200},
        // Off every monitor: centred on the primary one.
        {-500, -500, 300, 200, 480, 260, 960, 520},
        // Near the bottom of the primary.
        {100, 1050, 300, 200, 480, 260, 960, 520},
    };
    for (const Case& c : cases) {
        int x = c.x, y = c.y, w = c.w, h = c.h;
        EXPECT_EQ(fit_windowtomonitor(x, y, w, h), 1);
        EXPECT_EQ(x, c.ex) << c.x << "," << c.y;
        EXPECT_EQ(y, c.ey) << c.x << "," << c.y;
        EXPECT_EQ(w, c.ew) << c.x << "," << c.y;
        EXPECT_EQ(h, c.eh) << c.x << "," << c.y;
    }
}

TEST_F(Monitors, WorkAreaOfTheMainWindowsMonitor)
{
    // Before the main window exists: the primary work area.
    RECT work{};
    EXPECT_EQ(get_workarea(work), 1);
    EXPECT_EQ(work.right, 1920);
    EXPECT_EQ(work.bottom, 1040);

    HWND main = create_main_window(2000, 100, 800, 600);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(get_workarea(work), 1);
    EXPECT_EQ(work.left, 1920);
    EXPECT_EQ(work.bottom, 1024);

    // Lying on no monitor: the primary one.
    SetWindowPos(main, nullptr, 5000, 5000, 800, 600, SWP_NOZORDER);
    EXPECT_EQ(get_workarea(work), 1);
    EXPECT_EQ(work.left, 0);
    EXPECT_EQ(work.bottom, 1040);
    DestroyWindow(main);
}

TEST(Cursors, ModeCursorBecomesTheMainWindowsCursor)
{
    PROGRAM_SETTINGS& s = program_settings();
    s = PROGRAM_SETTINGS{};
    s.dichromatic_cursor = 0;
    HWND main = create_main_window(0, 0, 400, 300);
    ASSERT_NE(main, nullptr);
    set_pixelarea(10, 10, 300, 200);  // the plan area
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    HINSTANCE program = reinterpret_cast<HINSTANCE>(1);
    HCURSOR cross = LoadCursorA(program, "CrossCursor");
    HCURSOR select = LoadCursorA(program, "SelectCursor3");
    ASSERT_NE(cross, nullptr);
    ASSERT_NE(select, nullptr);
    auto class_cursor = [&] { return reinterpret_cast<HCURSOR>(GetClassLongPtrA(main, GCLP_HCURSOR)); };

    // Mouse outside the plan area: only the class cursor changes.
    test::driver().mouse_move(main, 350, 250);
    EXPECT_EQ(GetCursor(), arrow);
    set_modecursor(CURSOR_CROSS);
    EXPECT_EQ(class_cursor(), cross);
    EXPECT_EQ(GetCursor(), arrow);

    // Inside (edges inclusive): shown at once, without a mouse move.
    test::driver().mouse_move(main, 300, 200);
    set_modecursor(CURSOR_SELECT);
    EXPECT_EQ(class_cursor(), select);
    EXPECT_EQ(GetCursor(), select);
    EXPECT_EQ(plan_cursor_name(), "SelectCursor3");
    set_modecursor(CURSOR_ARROW);
    EXPECT_EQ(class_cursor(), arrow);
    EXPECT_EQ(GetCursor(), arrow);
    EXPECT_EQ(plan_cursor_name(), "");

    // The mouse over another window on top of the plan area.
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "Other";
    RegisterClassA(&wc);
    HWND other = CreateWindowExA(0, "Other", "other", WS_POPUP | WS_VISIBLE, 250, 150, 100, 100, nullptr,
                                 nullptr, nullptr, nullptr);
    set_modecursor(CURSOR_CROSS2);
    EXPECT_EQ(class_cursor(), cross);
    EXPECT_EQ(GetCursor(), arrow);
    DestroyWindow(other);
    DestroyWindow(main);
    set_pixelarea(0, 0, 0, 0);
    s = PROGRAM_SETTINGS{};
}
