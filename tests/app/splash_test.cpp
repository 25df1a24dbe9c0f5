// The start-up splash as SPLASH.TXT asks for it, in virtual time: no file
// no splash; the display time's limits; the texts' positions; OK and
// Escape; the picture centred or fitted; the built-in picture.
#include "app/shell/splash.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "model/dirs.h"
#include "platform/gdi.h"
#include "tests/app/shell_fixture.h"
#include "tests/support/picture_files.h"
#include "tests/support/temp_dir.h"

namespace {

// Starts the shell before each test, then lets the test call show_splash itself. A test writes
// SPLASH.TXT into the program directory, queues a handler for "SplashDlg" and calls show_splash,
// which runs that handler while the dialog is up. The handler reads controls and pixels and moves
// the virtual clock, so no test really waits. What outlives the dialog is read from splash_state
// afterwards.
class Splash : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        start();
    }
    static void write_splash(const std::string& text) { write_file(program_dirs().program_dir + "SPLASH.TXT", text); }
    static bool shown(test::DialogModal& d, int id) { return IsWindowVisible(d.item(id)) != 0; }
};

// GetWindowRect answers in screen coordinates. Mapping the rectangle as two points from the screen
// (null) to the dialog gives client coordinates, the ones the dialog's DC uses in pixel.
RECT picture_area(HWND dialog)
{
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, 104), &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Reads what is already painted, so a handler pumps messages first.
COLORREF pixel(HWND dialog, int x, int y)
{
    HDC dc = GetDC(dialog);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(dialog, dc);
    return c;
}

}  // namespace

TEST_F(Splash, WithoutTheFileThereIsNone)
{
    EXPECT_EQ(show_splash(), 0);
    EXPECT_EQ(drv.pending(), 0u);
}

TEST_F(Splash, DisplayTimeAndCloseFlag)
{
    struct Case {
        const char* lines;
        unsigned time;
        bool closes_on_escape;
    } cases[] = {
        {"\n", 3000, false},
        {"\n\n\n\n-5000\n", 5000, false},
        {"\n\n\n\n60000\n0\n", 10000, false},
        {"\n\n\n\n60000\n1\n", 60000, true},
        {"\n\n\n\n-2147483648\n", 10000, false},
        {"\n\n\n\n99999999999\n7\n", static_cast<unsigned>(INT_MAX), true},
        {"\n\n\n\nsoon\nyes\n", 3000, false},
    };
    for (const Case& c : cases) {
        write_splash(c.lines);
        drv.expect_dialog("SplashDlg", [&](test::DialogModal& d) {
            EXPECT_EQ(d.caption(), "");
            // Control 100 is visible just when the flag lets the user close the splash.
            EXPECT_EQ(shown(d, 100), c.closes_on_escape) << c.lines;
            d.press(VK_ESCAPE);
            d.pump();
            if (c.closes_on_escape) {
                EXPECT_TRUE(d.ended()) << c.lines;
                return;
            }
            EXPECT_FALSE(d.ended()) << c.lines;  // Escape is ignored
            // One millisecond short, then the last one, pins the exact time: with 3000 the dialog
            // is still open at 2999 and gone at 3000.
            d.advance_time(c.time - 1);
            EXPECT_FALSE(d.ended()) << c.lines;
            d.advance_time(1);
            EXPECT_TRUE(d.ended()) << c.lines;
        });
        EXPECT_EQ(show_splash(), 1);
        EXPECT_EQ(drv.pending(), 0u);
        // The cases closed by Escape never run out their time, so this is the only check of their
        // 60000 and INT_MAX.
        EXPECT_EQ(splash_state().time, c.time) << c.lines;
    }
}

TEST_F(Splash, TextsTakeTheirPositions)
{
    struct Case {
        const char* lines;
        std::vector<std::pair<int, const char*>> shown;
    } cases[] = {
        {"\n\n\n\n", {}},
        {"\nonly\n", {{102, "only"}}},
        {"\nfirst\n\nthird\n", {{106, "first"}, {107, "third"}}},
        {"\n  one  \ntwo\nthree\n", {{101, "one"}, {102, "two"}, {103, "three"}}},
    };
    for (const Case& c : cases) {
        write_splash(c.lines);
        drv.expect_dialog("SplashDlg", [&](test::DialogModal& d) {
            int visible = 0;
            // Counting over all five controls also catches a text shown where none belongs.
            for (int id : {101, 102, 103, 106, 107})
                visible += shown(d, id) ? 1 : 0;
            EXPECT_EQ(visible, static_cast<int>(c.shown.size())) << c.lines;
            for (auto [id, text] : c.shown) {
                EXPECT_TRUE(shown(d, id)) << id;
                EXPECT_EQ(d.text(id), text);
            }
            // These files set no flag, so the splash ends by its default time of 3000.
            d.advance_time(3000);
        });
        EXPECT_EQ(show_splash(), 1);
    }
}

TEST_F(Splash, PictureIsCentredOrFitted)
{
    TempDir pics;
    // One solid colour on a white area makes each picture edge a sharp change from red to white.
    write_bmp24(program_dirs().program_dir + "LOGO.BMP", 40, 30, [](int, int) { return 0xFF0000u; });
    struct Case {
        const char* lines;
        bool fit;
    } cases[] = {{"logo.bmp\n", false}, {"logo.bmp\n\n\n\n\n0\n1\n", true}};
    for (const Case& c : cases) {
        write_splash(c.lines);
        drv.expect_dialog("SplashDlg", [&](test::DialogModal& d) {
            d.pump();
            const RECT a = picture_area(d.hwnd());
            const int W = a.right - a.left, H = a.bottom - a.top;
            const int cx = a.left + W / 2, cy = a.top + H / 2;
            EXPECT_EQ(pixel(d.hwnd(), cx, cy), RGB(255, 0, 0));
            EXPECT_EQ(pixel(d.hwnd(), a.left, a.top), RGB(0, 0, 0));  // the border
            EXPECT_EQ(pixel(d.hwnd(), a.left + 3, a.top + 3), RGB(255, 255, 255));
            // Unscaled 40 x 30; fitted to the area less 20 pixels in the
            // limiting direction.
            double f = static_cast<double>(H - 20) / 30;
            // The height is tried first and the width takes over if the picture would be too wide.
            // With H = 110, f is 3 and the picture 120 x 90; if W is only 100, 120 exceeds 80, so
            // f becomes 2 and the picture 80 x 60.
            if (40 * f > W - 20)
                f = static_cast<double>(W - 20) / 40;
            const int sw = c.fit ? static_cast<int>(40 * f) : 40, sh = c.fit ? static_cast<int>(30 * f) : 30;
            const int left = a.left + (W - sw) / 2, top = a.top + (H - sh) / 2;
            // Each pair takes the last red pixel and its white neighbour, at the left edge and
            // then at the right, so an error of one pixel in place or width shows.
            EXPECT_EQ(pixel(d.hwnd(), left, top + sh / 2), RGB(255, 0, 0)) << c.lines;
            EXPECT_EQ(pixel(d.hwnd(), left - 1, top + sh / 2), RGB(255, 255, 255)) << c.lines;
            EXPECT_EQ(pixel(d.hwnd(), left + sw - 1, top + sh - 1), RGB(255, 0, 0)) << c.lines;
            EXPECT_EQ(pixel(d.hwnd(), left + sw, top + sh - 1), RGB(255, 255, 255)) << c.lines;
            d.advance_time(3000);
        });
        EXPECT_EQ(show_splash(), 1);
        EXPECT_EQ(splash_state().builtin, 0);
    }
    // An unreadable picture: the built-in one.
    write_file(program_dirs().program_dir + "BAD.BMP", "not a picture");
    write_splash("bad.bmp\n");
    // The test knows nothing of the built-in picture's looks, so it asks only that the centre is
    // not the white background.
    drv.expect_dialog("SplashDlg", [&](test::DialogModal& d) {
        d.pump();
        const RECT a = picture_area(d.hwnd());
        EXPECT_NE(pixel(d.hwnd(), a.left + (a.right - a.left) / 2, a.top + (a.bottom - a.top) / 2),
                  RGB(255, 255, 255));
        d.advance_time(3000);
    });
    EXPECT_EQ(show_splash(), 1);
    EXPECT_EQ(splash_state().builtin, 1);
}
