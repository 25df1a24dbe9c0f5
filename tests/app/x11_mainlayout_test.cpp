// The main window on a small screen (1000 x 700) and a large one (1600 x
// 1000; VANTREL_X11_TESTS=1 with Xvfb) as a person sees it, read back from
// the server's picture: every button of every tool-window strip shown
// whole on the screen, every toolbar name inside its cell and clear of the
// buttons, the map's title readable, and the map kept inside the main
// window when that is made smaller.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/titleblock/tbecanvas.h"
#include "app/titleblock/tbeeditor.h"
#include "planview/bars/toolwindows.h"
#include "app/viewing/worldmap.h"
#include "planview/bars/closepreview.h"
#include "model/gdiobjects.h"
#include "model/lifecycle.h"
#include "model/project.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/shellhooks.h"
#include "output/plot/plotsheet.h"
#include "output/titleblock/titleblock.h"
#include "platform/backend.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/surface.h"
#include "platform/resource.h"
#include "platform/x11/x11_backend.h"
#include "tests/app/shell_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/x11_session.h"

#include <X11/Xutil.h>

namespace {

using x11test::pump_until;

// Not constants in spite of the prefix: X11MainLayout::SetUp overwrites both from screen_size()
// before the server starts, and Screen and the checks below read them. A Screen must therefore be
// used under the size it was taken with.
int kScreenWidth = 1000;
int kScreenHeight = 700;

// The server's picture of the whole screen.
class Screen {
public:
    // Copies the picture once, so later drawing is not seen and each changed state needs a new
    // Screen. When the server gives no image, px_ stays empty and at() answers ~0 for every point.
    explicit Screen(Display* d)
    {
        // Waits until the server has worked through the requests already sent on this connection;
        // without it the picture could miss the last drawing.
        XSync(d, False);
        XImage* img = XGetImage(d, DefaultRootWindow(d), 0, 0, kScreenWidth, kScreenHeight, AllPlanes, ZPixmap);
        if (!img)
            return;
        // Rows lie one after another from the top: on the 1000 wide screen the pixel (5, 2) is
        // element 2 * 1000 + 5 = 2005.
        px_.resize(static_cast<std::size_t>(kScreenWidth) * kScreenHeight);
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x)
                px_[static_cast<std::size_t>(y * kScreenWidth + x)] =
                    static_cast<std::uint32_t>(XGetPixel(img, x, y) & 0xFFFFFF);
        XDestroyImage(img);
        // The width is part of the file name because the small and the large fixture share test
        // names; without it one could overwrite the other's picture.
        if (const char* dir = std::getenv("VANTREL_X11_SHOTS"))  // for a person to look at
            save(std::string(dir) + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" + std::to_string(kScreenWidth) + "-" +
                 std::to_string(++shots_) + ".ppm");
    }
    // 0xRRGGBB; ~0 off the screen.
    std::uint32_t at(int x, int y) const
    {
        // Stored pixels are masked to 24 bits, so ~0 can never equal a real colour and a
        // comparison with a picture fails for a point off the screen.
        if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight || px_.empty())
            return ~0u;
        return px_[static_cast<std::size_t>(y * kScreenWidth + x)];
    }

private:
    void save(const std::string& path) const
    {
        // Writes a binary PPM: a text header, then three bytes a pixel in red, green, blue order.
        // A file that can't be opened is passed over, so a bad folder does not fail the test.
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fprintf(f, "P6\n%d %d\n255\n", kScreenWidth, kScreenHeight);
            for (std::uint32_t p : px_) {
                const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                              static_cast<unsigned char>(p)};
                std::fwrite(rgb, 1, 3, f);
            }
            std::fclose(f);
        }
    }
    std::vector<std::uint32_t> px_;
    // Shared by all Screen objects of the run, so several pictures from one test get different
    // numbers.
    static inline int shots_ = 0;
};

// Runs the shell fixture against a private X server. SetUp goes from server to backend to font
// engine to ShellTest, and TearDown goes back from ShellTest, so the program's windows have a live
// display for their whole life.
class X11MainLayout : public ShellTest {
protected:
    // Asked from SetUp and not from a constructor, so the override of a derived fixture takes
    // effect.
    virtual SIZE screen_size() const { return SIZE{1000, 700}; }
    void SetUp() override
    {
        kScreenWidth = screen_size().cx;
        kScreenHeight = screen_size().cy;
        // A machine without a usable server skips the test with the reason instead of failing it.
        if (std::string why = x11test::start_server(server_, xtest_, kScreenWidth, kScreenHeight); !why.empty())
            GTEST_SKIP() << why;
        std::string error;
        ASSERT_TRUE(x11::install(server_->name().c_str(), &error)) << error;
        gdi::set_font_engine(gdi::FontEngineKind::FreeType);  // the faces a person sees
        ShellTest::SetUp();
    }
    void TearDown() override
    {
        // TearDown runs even after SetUp skipped. Without a server ShellTest::SetUp was never
        // reached, so its TearDown must be left out too.
        if (!server_)
            return;
        // The base goes first, while backend and display still work; the server goes last because
        // the backend talks to it.
        ShellTest::TearDown();
        gdi::set_font_engine(gdi::FontEngineKind::Builtin);
        if (x11::active())
            backend::install(nullptr);
        server_.reset();
    }
    // True only when the window exists on the server and no pixel there differs from what the
    // program drew. The checks wait for this before they measure, as drawing reaches the server
    // with a delay.
    bool shown(HWND w) { return x11::window_of(w) != 0 && x11test::differing_pixels(server_->display(), w) == 0; }

    // Where the server shows a screen point of the program (a window
    // manager may have moved the main window to put its frame around it).
    POINT on_server(POINT screen) { return x11test::on_server(server_->display(), main, screen); }

    // Every strip's buttons and names shown whole; with the map opened
    // where it opens by itself, the map clear of every strip.
    void check_toolbars(bool with_map);
    void check_title_block_editor();
    void check_close_preview();

    std::unique_ptr<x11test::Xvfb> server_;
    x11test::XTest xtest_;
    TempDir dir;
};

// Adds up the differences of the three colour channels. Against the face 0xC0C0C0, 0xB0B0B0 gives
// 3 * 16 = 48 and is still background, while 0xA0A0A0 gives 3 * 32 = 96 and counts as ink. A point
// off the screen is never ink.
bool stands_out(std::uint32_t p, std::uint32_t face)
{
    if (p == ~0u)
        return false;
    auto diff = [&](int shift) { return std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((face >> shift) & 0xFF)); };
    return diff(16) + diff(8) + diff(0) > 60;
}

// The root rectangle of a window as the server has it.
RECT server_rect(Display* d, HWND w)
{
    XWindowAttributes a{};
    int x = 0, y = 0;
    ::Window child = 0;
    // A window the server can't describe gives an empty rectangle at 0,0.
    if (!XGetWindowAttributes(d, x11::window_of(w), &a))
        return {};
    // The attributes give a position relative to the parent, which may be a window manager's
    // frame, so the window's own corner is translated to the root instead. The size can be taken
    // from the attributes as it is.
    XTranslateCoordinates(d, x11::window_of(w), DefaultRootWindow(d), 0, 0, &x, &y, &child);
    return RECT{x, y, x + a.width, y + a.height};
}

// Stored settings are written first, since the program has to find them when it starts. Faults in
// buttons and names are gathered in a list, so one run reports them all instead of stopping at the
// first.
void X11MainLayout::check_toolbars(bool with_map)
{
    set_placement(0, 0, kScreenWidth, kScreenHeight);
    // On the 1000 wide screen the stored x becomes 1300, beyond the right edge, so the checks
    // further down pass only if the map is brought back inside the main window.
    if (with_map) {
        // The map's place kept from a run on a larger screen.
        ini_put_int(INI_SECTION, "worldmap_x", kScreenWidth + 300);
        ini_put_int(INI_SECTION, "worldmap_y", 100);
    }
    // The map opens where it opens by itself: it lies over the plan, not the strips.
    ini_put_bool(INI_SECTION, "worldmap_show", with_map ? 1 : 0);
    start();
    open_new_project(dir.path().string() + "/");
    if (with_map) {
        // Where the map lies the server shows it, not the main window.
        HWND map = worldmap_window();
        ASSERT_NE(map, nullptr);
        ASSERT_TRUE(pump_until([&] { return shown(map); }));
        // Another 200 ms or more of message handling after the map first matches, so that late
        // moves and repaints are done before places are read.
        for (int i = 0; i < 40; ++i) {
            x11test::pump_once();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    } else {
        ASSERT_TRUE(pump_until([&] { return shown(main); }));
    }
    if (with_map) {
        HWND map = worldmap_window();
        // Its frame (the program's own caption and border) clear of every strip.
        RECT frame{};
        GetWindowRect(map, &frame);
        // GetWindowRect answers in the program's coordinates. The whole frame is shifted by the
        // distance between its corner there and on the server, so it can be compared with the
        // strips' server rectangles.
        const POINT at = on_server(POINT{frame.left, frame.top});
        OffsetRect(&frame, at.x - frame.left, at.y - frame.top);
        const RECT client = server_rect(server_->display(), map);
        // Joins the frame with the window as the server has it, so the map is judged by the full
        // area that either of them covers.
        UnionRect(&frame, &frame, &client);
        for (const TOOLWINDOW_REC& tw : toolwindow_list(0)) {
            RECT strip = server_rect(server_->display(), tw.hwnd), over{};
            // Rectangles that only touch share no area, because right and bottom are exclusive: a
            // map ending at x = 900 is clear of a strip beginning at 900.
            EXPECT_FALSE(IntersectRect(&over, &frame, &strip))
                << "the map (" << frame.left << "," << frame.top << " to " << frame.right << "," << frame.bottom
                << ") lies over the strip at " << strip.left << "," << strip.top << " to " << strip.right << ","
                << strip.bottom;
        }
        // Inside the main window, on the screen.
        const RECT m = server_rect(server_->display(), main);
        EXPECT_TRUE(frame.left >= m.left && frame.top >= m.top && frame.right <= m.right && frame.bottom <= m.bottom)
            << "the map at " << frame.left << "," << frame.top << " to " << frame.right << "," << frame.bottom;
    }
    // One picture serves all strips, so it is taken only after the waiting above.
    const Screen screen(server_->display());
    const std::uint32_t face = 0xC0C0C0;  // the strips' light grey

    std::vector<std::string> problems;
    int buttons = 0;
    for (const TOOLWINDOW_REC& tw : toolwindow_list(0)) {
        RECT strip{};
        GetClientRect(tw.hwnd, &strip);
        for (std::size_t k = 0; k < tw.toolbars.size(); ++k) {
            const TOOLBAR_REC* tb = find_toolbar(tw.toolbars[k]);
            ASSERT_NE(tb, nullptr);
            const int kk = static_cast<int>(k);
            for (std::size_t i = 0; i < tb->commands.size(); ++i) {
                const TOOL_BUTTON* b = find_toolbutton(tb->commands[i]);
                ASSERT_NE(b, nullptr);
                // The position is in the strip's client coordinates, which is why it can be held
                // against the client rectangle before it is converted.
                POINT at = toolwindow_buttonpos(tw, kk, static_cast<int>(i));
                const std::string what = "\"" + tb->name + "\" button " + std::to_string(b->command);
                // The button's 24 x 24 box must end inside the strip: with a right edge of 500, x
                // = 476 fits and 477 does not. A button left out here is not counted either, so
                // the total below fails as well.
                if (at.x < 0 || at.y < 0 || at.x + 24 > strip.right || at.y + 24 > strip.bottom) {
                    problems.push_back(what + " lies beyond its strip");
                    continue;
                }
                // Two conversions are needed: from client to the program's screen, then to the
                // place the server really shows it.
                ClientToScreen(tw.hwnd, &at);
                const POINT s = on_server(at);
                rc::BitmapImage img;
                // A button whose state is 1 is compared with the bitmap that has an underscore
                // after its name.
                ASSERT_TRUE(rc::find_bitmap_image((b->bitmap + (b->state == 1 ? "_" : "")).c_str(), img));
                // Every pixel must match the resource exactly, so a single covered or cut pixel is
                // reported.
                int wrong = 0;
                for (int y = 0; y < img.height; ++y)
                    for (int x = 0; x < img.width; ++x)
                        wrong += screen.at(s.x + x, s.y + y) != (img.at(x, y) & 0xFFFFFF);
                if (wrong)
                    problems.push_back(what + " is not shown whole (" + std::to_string(wrong) + " pixels)");
                ++buttons;
            }
            // The name's cell: before the first button, across the lane.
            const POINT first = toolwindow_buttonpos(tw, kk, 0);
            const bool across_x = tw.position == TW_TOP || tw.position == TW_BOTTOM;
            // The cell is 50 x 49 left of the first button in a horizontal strip, and 49 x 25
            // above it in a vertical one. A first button at (60, 3) in a top strip gives a cell
            // from x 9 to 59 and y 3 to 52, the end values excluded.
            RECT cell = across_x ? RECT{first.x - 51, first.y, first.x - 1, first.y + 49}
                                 : RECT{first.x, first.y - 27, first.x + 49, first.y - 2};
            MapWindowPoints(tw.hwnd, nullptr, reinterpret_cast<POINT*>(&cell), 2);
            const POINT c0 = on_server(POINT{cell.left, cell.top});
            const int cw = cell.right - cell.left, ch = cell.bottom - cell.top;
            int ink = 0, edge = 0;
            // The cell and the pixels around it inside the strip (not its border).
            RECT ring = across_x ? RECT{first.x - 52, first.y - 1, first.x, first.y + 50}
                                 : RECT{first.x - 1, first.y - 28, first.x + 50, first.y - 1};
            // The ring reaches one pixel beyond the cell on each side. Clipping it to the strip,
            // while both are still in client coordinates, keeps what lies outside the strip from
            // counting as ink.
            IntersectRect(&ring, &ring, &strip);
            // The cell has already been moved to screen coordinates; this moves the ring by the
            // same distance, so that subtracting the cell's corner below gives cell-relative
            // pixels.
            OffsetRect(&ring, cell.left - (across_x ? first.x - 51 : first.x), cell.top - (across_x ? first.y : first.y - 27));
            for (int y = ring.top - cell.top; y < ring.bottom - cell.top; ++y)
                for (int x = ring.left - cell.left; x < ring.right - cell.left; ++x)
                    if (stands_out(screen.at(c0.x + x, c0.y + y), face)) {
                        // The first and last columns of the cell count as edge, though its top and
                        // bottom rows do not: in a 50 wide cell, ink belongs in columns 1 to 48.
                        // Text touching either side is thus reported before it leaves the cell.
                        const bool inside = x >= 1 && y >= 0 && x < cw - 1 && y < ch;
                        (inside ? ink : edge) += 1;
                    }
            // Asks for about one and a half ink pixels a character, rounded down: a name of 7
            // letters needs 10. This only tells a drawn name from a blank cell.
            if (ink < 3 * static_cast<int>(tb->name.size()) / 2)
                problems.push_back("\"" + tb->name + "\" shows no name");
            if (edge)
                problems.push_back("\"" + tb->name + "\"'s name runs out of its cell (" + std::to_string(edge) +
                                   " pixels)");
        }
    }
    // A fixed total keeps the loops from passing on missing strips or toolbars. It has to be
    // changed whenever a button is added to or taken from the strips.
    EXPECT_EQ(buttons, 131);
    std::string all;
    for (const std::string& p : problems)
        all += "  " + p + "\n";
    EXPECT_TRUE(problems.empty()) << problems.size() << " problems:\n" << all;
}

TEST_F(X11MainLayout, EveryToolbarButtonAndNameIsShownWholeOnASmallScreen) { check_toolbars(false); }
TEST_F(X11MainLayout, TheMapOpensClearOfEveryToolbar) { check_toolbars(true); }

TEST_F(X11MainLayout, TheMapShowsItsTitleAndStaysInsideTheMainWindowMadeSmaller)
{
    set_placement(0, 0, kScreenWidth, kScreenHeight);
    ini_put_bool(INI_SECTION, "worldmap_show", 1);  // at the plan's top-right corner
    start();
    open_new_project(dir.path().string() + "/");
    HWND map = worldmap_window();
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(pump_until([&] { return shown(map); }));
    Display* d = server_->display();
    {
        // Built only for its constructor, which saves a picture when a folder for them is set.
        const Screen screen(d);
        (void)screen;
    }

    // Its title on the program's own caption bar, beside the close box.
    const int bar = GetSystemMetrics(SM_CYCAPTION);
    RECT wr, cr;
    GetWindowRect(map, &wr);
    GetClientRect(map, &cr);
    // Brings the client area into the same coordinates as wr, so their differences are the
    // thickness of the caption and border.
    MapWindowPoints(map, nullptr, reinterpret_cast<POINT*>(&cr), 2);
    // Holds only where the program draws a caption above the client area; otherwise there is no
    // title of its own to measure.
    if (cr.top > wr.top) {
        const int border = cr.left - wr.left;
        const auto surface = top_level_surface(map);
        // The first pixel inside the border stands for the caption's background, so the title must
        // not begin on it.
        const std::uint32_t fill = surface->at(border + 1, border + 1);
        int first = -1, last = -1;
        // Finds the first and last columns holding anything but background, stopping one caption
        // height before the right border to leave out the close box.
        for (int x = border; x < (wr.right - wr.left) - border - bar; ++x)
            for (int y = border; y < cr.top - wr.top - 1; ++y)
                if (surface->at(x, y) != fill) {
                    if (first < 0)
                        first = x;
                    last = x;
                    break;
                }
        HDC dc = GetDC(map);
        HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        SIZE whole{};
        GetTextExtentPoint32A(dc, "Map", 3, &whole);
        SelectObject(dc, old);
        ReleaseDC(map, dc);
        // The ink covers last - first + 1 columns, and two more are allowed for the blank margins
        // a measured text includes. Ink in columns 10 to 30 passes for a text up to 23 wide. With
        // no ink at all the sum is 3.
        EXPECT_GE(last - first + 3, whole.cx) << "the title is cut";
    }
    // A manager's title bar may draw it larger, beside its icon and as
    // many as three buttons (some keep those the window says it lacks).
    {
        HDC dc = GetDC(map);
        HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        SIZE whole{};
        GetTextExtentPoint32A(dc, "Map", 3, &whole);
        SelectObject(dc, old);
        ReleaseDC(map, dc);
        // One and a half times the text plus six caption heights: a 24 pixel text and an 18 pixel
        // bar ask for 36 + 108 = 144 pixels of client width.
        EXPECT_GE(cr.right - cr.left, whole.cx * 3 / 2 + 6 * bar);
    }

    // The main window made smaller: the map comes along, inside it.
    SetWindowPos(main, nullptr, 0, 0, 700, 500, SWP_NOZORDER);
    // Declared outside the wait so that the failure message can print the last places read.
    RECT m{}, r{};
    // The width below 800 proves that the change from 1000 to 700 has reached the server; without
    // it the old, larger window could satisfy the test at once.
    ASSERT_TRUE(pump_until([&] {
        m = server_rect(d, main);
        r = server_rect(d, map);
        return m.right - m.left < 800 && r.left >= m.left && r.top >= m.top && r.right <= m.right &&
               r.bottom <= m.bottom && shown(map);
    })) << "map at " << r.left << "," << r.top << " " << r.right - r.left << " x " << r.bottom - r.top
        << "; main at " << m.left << "," << m.top << " " << m.right - m.left << " x " << m.bottom - m.top;
    const Screen screen(d);
    (void)screen;
    EXPECT_GE(r.left, 0);
    EXPECT_LE(r.right, kScreenWidth);
}

// The close preview of a roof outline being closed: its caption whole,
// each pane's label clear of the sketch's lines.
void X11MainLayout::check_close_preview()
{
    set_placement(0, 0, kScreenWidth, kScreenHeight);
    ini_put_bool(INI_SECTION, "worldmap_show", 0);
    // Written before the start like the other settings; the caption check below needs far more
    // room than 90 pixels, so the stored width must not be taken as it is.
    ini_put_int(INI_SECTION, "closepreview_width", 90);  // made narrow in an earlier run
    start();
    ASSERT_TRUE(pump_until([&] { return shown(main); }));
    // An L-shaped outline traced from its lower-left corner, open at the right.
    const PNT2D outline[] = {{0, 0, 0}, {0, 4000, 0}, {2000, 4000, 0}, {2000, 1500, 0}, {800, 1500, 0}};
    int kinds[] = {CK_SLOPED, CK_HORIZONTAL, CK_VERTICAL, CK_RIGHTANGLE, CK_MANSARD};
    // The pane count also sets how many entries of kinds are used, so the second round looks at
    // the first three labels only.
    for (int panes : {5, 3}) {
        closepreview_update(panes, kinds, 5, outline);
        HWND w = closepreview_window();
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(pump_until([&] { return shown(w); }));
        const Screen screen(server_->display());
        RECT client{};
        GetClientRect(w, &client);
        const COLORREF line = colorindex_torgb(program_settings().colors.outline);
        // A COLORREF keeps red in its lowest byte, while Screen gives 0xRRGGBB, so the bytes are
        // put in the other order: 0x0000FF becomes 0xFF0000.
        const std::uint32_t line_px = (GetRValue(line) << 16) | (GetGValue(line) << 8) | GetBValue(line);
        HDC dc = GetDC(w);
        HGDIOBJ old = SelectObject(dc, standard_font());
        const std::vector<RECT> rects = closepreview_panes(panes, client.right, client.bottom);
        for (std::size_t i = 0; i < rects.size(); ++i) {
            const char* label = closepreview_label(kinds[i]);
            SIZE text{};
            GetTextExtentPoint32A(dc, label, static_cast<int>(std::strlen(label)), &text);
            // The label is looked for 5 pixels right of and below its pane's corner; this must
            // change along with the place where the preview draws it.
            POINT at{rects[i].left + 5, rects[i].top + 5};
            ClientToScreen(w, &at);
            const POINT s = on_server(at);
            int crossed = 0, ink = 0;
            // Goes one pixel beyond the text on every side, so a line merely touching the label
            // counts as crossing it.
            for (int y = -1; y <= text.cy; ++y)
                for (int x = -1; x <= text.cx; ++x) {
                    const std::uint32_t p = screen.at(s.x + x, s.y + y);
                    crossed += p == line_px;
                    // Dark means a channel sum below 300: 0x505050 gives 240 and counts, 0x808080
                    // gives 384 and does not.
                    ink += p != ~0u && ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 300;
                }
            EXPECT_EQ(crossed, 0) << "\"" << label << "\" of " << panes << " panes is crossed by the outline";
            // More than three dark pixels a character are needed, so a label of 8 letters must
            // show at least 25.
            EXPECT_GT(ink, static_cast<int>(std::strlen(label)) * 3) << "\"" << label << "\" is not drawn";
        }
        SelectObject(dc, old);
        ReleaseDC(w, dc);

        // The caption: the program's own, beside the close box, whole.
        RECT wr{}, cr{};
        GetWindowRect(w, &wr);
        GetClientRect(w, &cr);
        MapWindowPoints(w, nullptr, reinterpret_cast<POINT*>(&cr), 2);
        HDC wdc = GetDC(w);
        HGDIOBJ font = SelectObject(wdc, GetStockObject(DEFAULT_GUI_FONT));
        SIZE whole{};
        GetTextExtentPoint32A(wdc, "Close Preview", 13, &whole);
        SelectObject(wdc, font);
        ReleaseDC(w, wdc);
        const int bar = cr.top - wr.top;
        // Room for the text, two squares of the caption's height and 8 pixels more: a text of 80
        // under a bar of 20 asks for 128.
        EXPECT_GE(wr.right - wr.left, whole.cx + 2 * bar + 8) << "the caption has no room for \"Close Preview\"";
        // A top edge of half a caption or less is a plain border, with no caption drawn by the
        // program to look at.
        if (cr.top - wr.top > GetSystemMetrics(SM_CYCAPTION) / 2) {
            const auto surface = top_level_surface(w);
            const int border = cr.left - wr.left;
            const std::uint32_t fill = surface->at(border + 1, border + 1);
            int first = -1, last = -1;
            for (int x = border; x < (wr.right - wr.left) - border - GetSystemMetrics(SM_CYCAPTION); ++x)
                for (int y = border; y < cr.top - wr.top - 1; ++y)
                    if (surface->at(x, y) != fill) {
                        if (first < 0)
                            first = x;
                        last = x;
                        break;
                    }
            EXPECT_GE(last - first + 3, whole.cx) << "the caption is cut";
        }
        // Ends the round without a window, so the next pane count does not start from this one.
        closepreview_destroy();
    }
}

TEST_F(X11MainLayout, TheClosePreviewShowsItsCaptionAndLabelsWhole) { check_close_preview(); }

// The map after a project of sections was opened, as the server shows it:
// the same pixels as after the plan was drawn afresh, and the plan in them.
TEST_F(X11MainLayout, TheMapShowsTheOpenedPlanAsAFreshDrawingDoes)
{
    set_placement(0, 0, kScreenWidth, kScreenHeight);
    ini_put_bool(INI_SECTION, "worldmap_show", 1);
    start();
    const std::string projects = dir.path().string() + "/";
    save_generated_project(projects, 8);
    // The folder and name are put into the project state first, because the opening is called
    // without a dialog being worked here.
    project_state().chosen_dir = projects;
    project_state().chosen_name = "JOB";
    openproj_cmd(main, 0);
    ASSERT_EQ(project_flags().project_open, 1);
    HWND map = worldmap_window();
    ASSERT_NE(map, nullptr);
    Display* d = server_->display();
    // The map's area (above its strip) on the server.
    auto map_pixels = [&] {
        // EXPECT and not ASSERT, because ASSERT returns without a value and can't be used in a
        // lambda that gives back the pixels.
        EXPECT_TRUE(pump_until([&] { return shown(map); }));
        const RECT r = server_rect(d, map);
        const Screen screen(d);
        std::vector<std::uint32_t> px;
        for (int y = r.top; y < r.bottom - WORLDMAP_STRIP; ++y)
            for (int x = r.left; x < r.right; ++x)
                px.push_back(screen.at(x, y));
        return px;
    };
    const std::vector<std::uint32_t> opened = map_pixels();
    const COLORREF bg = colorindex_torgb(program_settings().colors.screen);
    const std::uint32_t background = (GetRValue(bg) << 16) | (GetGValue(bg) << 8) | GetBValue(bg);
    // Without this, two equally empty maps would pass the comparison at the end.
    EXPECT_GT(std::count_if(opened.begin(), opened.end(), [&](std::uint32_t p) { return p != background; }), 100);
    // The planes are marked dirty and the map's kept picture dropped before the redraw; otherwise
    // the second picture could be the first one again and prove nothing.
    project_flags().planes_dirty = 1;
    worldmap_forget_picture();
    redraw_view(1, 1);
    // Vectors of different lengths are unequal too, so a map that changed its size also fails.
    EXPECT_TRUE(opened == map_pixels());
}

}  // namespace

namespace {

// Runs the same checks on a larger server; only the size differs, and SetUp passes it on to
// everything else.
class X11MainLayoutLarge : public X11MainLayout {
protected:
    SIZE screen_size() const override { return SIZE{1600, 1000}; }
};

}  // namespace

void X11MainLayout::check_title_block_editor()
{
    set_placement(0, 0, kScreenWidth, kScreenHeight);
    ini_put_bool(INI_SECTION, "worldmap_show", 0);
    start();
    bool seen = false;
    // The hook has to be in place before the editor is opened, since it does its work while that
    // call is still running and closes the dialog itself.
    user::set_modal_hook([&](user::ModalLoop& loop) {
        if (loop.name != "TitleBlockEditorDlg")
            return;
        HWND dlg = loop.window;
        ASSERT_TRUE(x11test::pump_modal_until([&] { return x11::window_of(dlg) != 0 && shown(dlg); }));
        const Screen screen(server_->display());
        // Nothing of the layout's ink lies beside the sheet.
        const TBE_CANVAS& c = tbe_canvas();
        const int size = tbe_settings().tbe_plotsize;
        // The two corners are crossed: a comes from the sheet's full width and gives the left and
        // top edges, b comes from x = 0 and gives the right and bottom ones. In this view x
        // therefore grows to the left and y downwards.
        POINT a = tbe_to_pixel(c.view, c.width, c.height, plot_sheet_width(size) * 1000.0, 0);
        POINT b = tbe_to_pixel(c.view, c.width, c.height, 0, plot_sheet_height(size) * 1000.0);
        POINT origin{0, 0};
        ClientToScreen(c.hwnd, &origin);
        const POINT s0 = on_server(origin);
        // Counts pure black pixels more than one pixel outside the sheet; that one pixel leaves
        // room for the sheet's own outline and for rounding.
        int beside = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                if ((x < a.x - 1 || x > b.x + 1 || y < a.y - 1 || y > b.y + 1) && screen.at(s0.x + x, s0.y + y) == 0)
                    ++beside;
        EXPECT_EQ(beside, 0) << "pixels of the layout beside the sheet";
        seen = true;
        EndDialog(dlg, IDCANCEL);
    });
    titleblockeditor_fn(main, 1);
    // The hook holds references to this function's locals, so it is removed before they go out of
    // scope.
    user::set_modal_hook({});
    // Catches an editor that never opened, in which case none of the checks in the hook would have
    // run.
    EXPECT_TRUE(seen);
}

TEST_F(X11MainLayout, TheTitleBlockEditorShowsItsHeaderWhole) { check_title_block_editor(); }
TEST_F(X11MainLayoutLarge, TheTitleBlockEditorShowsItsHeaderWhole) { check_title_block_editor(); }
TEST_F(X11MainLayoutLarge, EveryToolbarButtonAndNameIsShownWhole) { check_toolbars(false); }
TEST_F(X11MainLayoutLarge, TheMapOpensClearOfEveryToolbar) { check_toolbars(true); }
TEST_F(X11MainLayoutLarge, TheClosePreviewShowsItsCaptionAndLabelsWhole) { check_close_preview(); }
