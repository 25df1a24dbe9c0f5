// The X11 back end's parts that need no display: keyboard tables, the
// choice of back end, merging of dirty rectangles, clipboard conversions,
// and characters a back end's layout types reaching WM_CHAR.
#define XK_LATIN9
#include <X11/keysym.h>

#include "platform/backend.h"
#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/x11/clipboard_data.h"
#include "platform/x11/dirty.h"
#include "platform/x11/keymap.h"
#include "platform/x11/select.h"
#include "tests/platform/window_fixture.h"

using namespace wintest;

namespace {

TEST(X11Keymap, KeysymsToVirtualKeys)
{
    struct Case {
        std::uint32_t keysym;
        int vk;
    };
    const Case cases[] = {
        {XK_a, 'A'},           {XK_Z, 'Z'},           {XK_0, '0'},          {XK_9, '9'},
        {XK_F1, VK_F1},        {XK_F12, VK_F12},      {XK_Return, VK_RETURN}, {XK_KP_Enter, VK_RETURN},
        {XK_Escape, VK_ESCAPE}, {XK_BackSpace, VK_BACK}, {XK_ISO_Left_Tab, VK_TAB}, {XK_Left, VK_LEFT},
        {XK_Prior, VK_PRIOR},  {XK_Next, VK_NEXT},    {XK_KP_7, VK_NUMPAD0 + 7}, {XK_KP_Home, VK_HOME},
        {XK_KP_Add, VK_ADD},   {XK_KP_Decimal, VK_DECIMAL}, {XK_Shift_R, VK_SHIFT}, {XK_Control_L, VK_CONTROL},
        {XK_Alt_L, VK_MENU},   {XK_semicolon, VK_OEM_1}, {XK_apostrophe, VK_OEM_7}, {XK_minus, VK_OEM_MINUS},
        {XK_Delete, VK_DELETE}, {XK_space, VK_SPACE},
        // AltGr and keys with no virtual key are not passed on.
        {XK_ISO_Level3_Shift, 0}, {XK_adiaeresis, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(x11::vk_from_keysym(c.keysym), c.vk) << std::hex << c.keysym;
        // Every virtual key can be typed back (tests driving real input).
        if (c.vk) {
            EXPECT_EQ(x11::vk_from_keysym(x11::keysym_from_vk(c.vk)), c.vk) << c.vk;
        }
    }
    // A national layout's letter on a punctuation key: its position.
    EXPECT_EQ(x11::vk_from_keycode(48), VK_OEM_7);
    EXPECT_EQ(x11::vk_from_keycode(38), 0);
}

TEST(X11Keymap, KeysymsToCodePage1252Characters)
{
    struct Case {
        std::uint32_t keysym;
        bool ctrl;
        int ch;
    };
    const Case cases[] = {
        {XK_a, false, 'a'},          {XK_A, false, 'A'},          {XK_a, true, 1},
        {XK_Z, true, 26},            {XK_1, true, -1},            {XK_exclam, false, '!'},
        {XK_eacute, false, 0xE9},    {XK_adiaeresis, false, 0xE4}, {XK_ssharp, false, 0xDF},
        {XK_EuroSign, false, 0x80},  {0x10020AC, false, 0x80},    {XK_OE, false, 0x8C},
        {XK_oe, false, 0x9C},        {XK_Scaron, false, 0x8A},    {XK_Return, false, '\r'},
        {XK_Return, true, '\n'},     {XK_BackSpace, false, 8},    {XK_Tab, false, '\t'},
        {XK_Escape, false, 0x1B},    {XK_KP_5, false, '5'},       {XK_KP_Decimal, false, '.'},
        {XK_F1, false, -1},          {XK_Left, false, -1},        {XK_Shift_L, false, -1},
        {0x1000416, false, -1},  // Cyrillic Zhe: not in the code page
    };
    for (const Case& c : cases)
        EXPECT_EQ(x11::cp1252_from_keysym(c.keysym, c.ctrl), c.ch) << std::hex << c.keysym << " ctrl " << c.ctrl;
}

TEST(X11Select, BackendFromEnvironment)
{
    using x11::BackendKind;
    struct Case {
        const char* requested;
        const char* display;
        BackendKind kind;
        bool required;
        bool error;
    };
    const Case cases[] = {
        {nullptr, ":0", BackendKind::X11, false, false},
        {nullptr, nullptr, BackendKind::Headless, false, false},
        {"", "", BackendKind::Headless, false, false},
        {"auto", ":1", BackendKind::X11, false, false},
        {"headless", ":0", BackendKind::Headless, true, false},
        {"X11", nullptr, BackendKind::X11, true, false},
        {"wayland", ":0", BackendKind::Headless, false, true},
    };
    for (const Case& c : cases) {
        x11::BackendChoice got = x11::choose_backend(c.requested, c.display);
        SCOPED_TRACE(c.requested ? c.requested : "(unset)");
        EXPECT_EQ(got.kind, c.kind);
        EXPECT_EQ(got.required, c.required);
        EXPECT_EQ(!got.error.empty(), c.error);
    }
    EXPECT_NE(x11::choose_backend("wayland", ":0").error.find("headless or x11"), std::string::npos);
}

TEST(X11Dirty, NearbyRectanglesMergeDistantOnesStay)
{
    x11::DirtyRects d;
    d.add(RECT{0, 0, 0, 10});  // empty
    EXPECT_TRUE(d.empty());
    d.add(RECT{0, 0, 100, 20});
    d.add(RECT{0, 20, 100, 40});  // touching: one copy
    ASSERT_EQ(d.rects().size(), 1u);
    EXPECT_EQ(d.rects()[0].bottom, 40);
    d.add(RECT{10, 10, 20, 20});  // inside
    EXPECT_EQ(d.rects().size(), 1u);
    d.add(RECT{500, 500, 600, 600});  // far away: its own copy
    EXPECT_EQ(d.rects().size(), 2u);
    // A rectangle joining both pulls them into one.
    d.add(RECT{0, 0, 600, 600});
    ASSERT_EQ(d.rects().size(), 1u);

    // Take cuts to the bounds and clears.
    auto taken = d.take(RECT{4, 4, 300, 200});
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].left, 4);
    EXPECT_EQ(taken[0].right, 300);
    EXPECT_EQ(taken[0].bottom, 200);
    EXPECT_TRUE(d.empty());

    // Many scattered rectangles stay few, covering every one.
    for (int i = 0; i < 30; ++i)
        d.add(RECT{i * 200, (i % 5) * 300, i * 200 + 10, (i % 5) * 300 + 10});
    EXPECT_LE(d.rects().size(), x11::DirtyRects::kMaxRects);
    for (int i = 0; i < 30; ++i) {
        POINT p{i * 200 + 5, (i % 5) * 300 + 5};
        bool covered = false;
        for (const RECT& r : d.rects())
            covered = covered || (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom);
        EXPECT_TRUE(covered) << i;
    }
    // Bounds that miss everything leave nothing.
    EXPECT_TRUE(d.take(RECT{-50, -50, -1, -1}).empty());
}

TEST(X11Clipboard, TextForOtherPrograms)
{
    EXPECT_EQ(x11::clipboard_utf8("Ridge\r\nHip 12\xB0\r\n\x80 5"), "Ridge\nHip 12\xC2\xB0\n\xE2\x82\xAC 5");
    EXPECT_EQ(x11::clipboard_latin1("Ridge\r\nHip 12\xB0\r\n\x80 5"), "Ridge\nHip 12\xB0\n? 5");
    EXPECT_EQ(x11::clipboard_utf8("a\rb\r"), "a\rb\r");  // a lone CR is kept
    EXPECT_EQ(x11::clipboard_utf8(""), "");
}

TEST(X11Clipboard, BitmapAsPng)
{
    HDC screen = GetDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(screen, 3, 2);
    ReleaseDC(nullptr, screen);
    std::vector<unsigned char> png;
    ASSERT_TRUE(x11::clipboard_png(bmp, png));
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
    DeleteObject(bmp);
    EXPECT_FALSE(x11::clipboard_png(bmp, png));
    EXPECT_TRUE(png.empty());
}

class BackendKeys : public WindowTest {};

TEST_F(BackendKeys, TheLayoutsCharacterReachesWmChar)
{
    HWND w = top(0, 0, 200, 200);
    SetFocus(w);
    drv.pump();
    log().clear();
    auto press = [](int vk, int ch) {
        backend::InputEvent ev;
        ev.kind = backend::InputEvent::KeyDown;
        ev.vk = vk;
        ev.ch = ch;
        user_push_input(ev);
        ev.kind = backend::InputEvent::KeyUp;
        ev.ch = -1;
        user_push_input(ev);
    };
    press(VK_OEM_7, 0xE4);  // a German keyboard's a-umlaut key
    press('2', '"');         // Shift+2 there
    press(VK_F2, 0);         // types nothing
    press('Q', -1);          // no character given: the US table
    drv.pump();
    std::vector<WPARAM> chars;
    for (const Seen& s : of(w, WM_CHAR))
        chars.push_back(s.wparam);
    EXPECT_EQ(chars, (std::vector<WPARAM>{0xE4, '"', 'q'}));
    EXPECT_EQ(count(w, WM_KEYDOWN), 4);
}

}  // namespace

namespace {

class BackendMoves : public WindowTest {};

TEST_F(BackendMoves, TheDesktopsGeometryIsTakenAndTheMaximisedStateKept)
{
    HWND w = top(100, 100, 300, 200);
    drv.pump();
    ShowWindow(w, SW_MAXIMIZE);
    drv.pump();
    log().clear();
    // The window manager maximised it to its own idea of the work area.
    user_window_moved(w, RECT{0, 20, 1000, 700});
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 1000);
    EXPECT_TRUE(IsZoomed(w));
    EXPECT_EQ(count(w, WM_SIZE), 1);
    EXPECT_EQ(count(w, WM_MOVE), 1);
    ShowWindow(w, SW_RESTORE);
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.bottom, 300);
}

}  // namespace
