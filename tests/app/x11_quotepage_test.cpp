// On a real X server (VANTREL_X11_TESTS=1): with a project of laid roofs
// open, a template whose page holds a 2D view, a 3D view and a report is
// opened in the quote template editor from the Quick Open list. The
// editor's canvas draws it as on the screen on several threads: its 3D
// view, its report's outline and the page's background are drawn while
// the report's count runs. The server shows each item drawn whole, and the
// canvas pixel for pixel as the same page drawn from nothing on one thread.
#include <algorithm>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "estimating/coverdraw.h"
#include "estimating/panels.h"
#include "estimating/quote/quote.h"
#include "estimating/quote/quoterender.h"
#include "estimating/quote/quotesettings.h"
#include "model/gdiobjects.h"
#include "model/sections.h"
#include "model/settings.h"
#include "output/quote/quoteeditor.h"
#include "planview/draw/backbuffer.h"
#include "platform/x11/x11_backend.h"
#include "tests/app/x11_shell_fixture.h"
#include "tests/estimating/quote_from_nothing.h"
#include "tests/geometry/store_roof.h"
#include "tests/support/print_env.h"
#include "tests/support/quote_items.h"
#include "tests/support/x11_layout.h"

#include <X11/keysym.h>

namespace {

using x11test::pump_until;

// A window's pixels, row after row.
struct Pixels {
    int width = 0, height = 0;
    std::vector<COLORREF> px;
    COLORREF at(int x, int y) const { return px[static_cast<std::size_t>(y * width + x)] & 0xFFFFFF; }
};

class X11QuotePage : public X11ShellTest {
protected:
    void SetUp() override
    {
        X11ShellTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        kept_printer = program_settings().report_printer;
        program_settings().report_printer = "PDF File,PDF," + prints.documents();
        open_project();
        // Nine roofs in three rows, hips and gables by turns: enough for
        // the count to cut their strips on several threads. The plan shows
        // the whole project (no roof current).
        const double s = std::atan(0.5) * 57.29577951308232;
        for (int i = 0; i < 9; ++i) {
            const double x = 50.0 * (i % 3), y = 30.0 * (i / 3);
            const std::string name = "ROOF" + std::to_string(i + 1);
            ASSERT_NE(store_roof_section(name.c_str(), SK_REGULAR, {{x, y}, {x + 40, y}, {x + 40, y + 20}, {x, y + 20}},
                                         i % 2 ? std::vector<double>{s, -1, s, -1} : std::vector<double>{s, s, s, s}),
                      -1);
        }
        start_sec(0, 0);
        project_flags().planes_dirty = 1;
        // The screen's page is drawn with its count on several threads.
        set_panel_layout_threads(4);
    }
    void TearDown() override
    {
        user::set_modal_hook({});
        set_panel_layout_threads(0);
        if (main)
            program_settings().report_printer = kept_printer;
        X11ShellTest::TearDown();
    }
    // The template of one page, a 2D view of the grid on the left, a 3D
    // view of the panels on the right and a multi object with the report
    // below, saved in the project's folder and first in the Quick Open
    // list.
    void save_template()
    {
        QUOTE_ITEM view2d = quote_placed(QUOTE_VIEW2D_ITEM, 0.5, 5, 4, 1.5);
        view2d.data = QUOTE_VIEW2D{101};
        QUOTE_ITEM view3d = quote_placed(QUOTE_VIEW3D_ITEM, 4.2, 5, 7.7, 1.5);
        view3d.data = QUOTE_VIEW3D{};
        QUOTE_ITEM report = quote_placed(QUOTE_REPORT_ITEM, 0, 0, 0, 0);
        QUOTE_TEXTFILE r;
        std::strcpy(r.name.data(), "PRICE");
        r.font = quote_initial_font();
        report.data = r;
        QUOTE_ITEM multi = quote_placed(QUOTE_MULTI_ITEM, 0.5, 9.5, 7.5, 5.5);
        multi.items = {report};
        QUOTE_TEMPLATE tpl;
        tpl.pages[0] = {view2d, view3d, multi};
        const std::string path = dir.file("SHOWN.QUO");
        std::ofstream(path, std::ios::binary) << quote_file_bytes(tpl);
        quote_read_recent();
        quote_recent_add(path);
        quote_write_recent();
    }
    // The canvas as the server shows it.
    Pixels canvas_on_server(HWND dlg, HWND canvas)
    {
        RECT c{};
        GetClientRect(canvas, &c);
        POINT corner{0, 0};
        ClientToScreen(canvas, &corner);
        const POINT at = x11test::on_server(server_->display(), dlg, corner);
        const x11test::Shot shot(server_->display(), RECT{at.x, at.y, at.x + c.right, at.y + c.bottom}, screen_);
        Pixels p{c.right, c.bottom, {}};
        for (int y = 0; y < c.bottom; ++y)
            for (int x = 0; x < c.right; ++x)
                p.px.push_back(shot.at(at.x + x, at.y + y));
        return p;
    }
    // The page drawn as the canvas draws it, into a bitmap of the canvas's
    // size, from nothing and on one thread.
    static Pixels one_thread_page(HWND canvas)
    {
        RECT c{};
        GetClientRect(canvas, &c);
        EXPECT_TRUE(quote_page_from_nothing(1));
        HDC screen = GetDC(canvas);
        HDC dc = CreateCompatibleDC(screen);
        ReleaseDC(canvas, screen);
        HBITMAP bitmap =
            create_filled_bitmap(canvas, c.right, c.bottom, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        HGDIOBJ old = SelectObject(dc, bitmap);
        draw_quote_page(canvas, dc, 1);
        Pixels p{c.right, c.bottom, {}};
        for (int y = 0; y < c.bottom; ++y)
            for (int x = 0; x < c.right; ++x)
                p.px.push_back(GetPixel(dc, x, y));
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        return p;
    }

    PrintEnvironment prints;
    std::string kept_printer;
};

// How many pixels of a rectangle of the canvas are as asked, and the
// smallest rectangle holding them (empty when none is).
template <class Is>
int find_in(const Pixels& p, const RECT& r, Is is, RECT* bounds = nullptr)
{
    int n = 0;
    RECT b{r.right, r.bottom, r.left, r.top};
    for (int y = std::max<LONG>(0, r.top); y < std::min<LONG>(p.height, r.bottom); ++y)
        for (int x = std::max<LONG>(0, r.left); x < std::min<LONG>(p.width, r.right); ++x)
            if (is(p.at(x, y))) {
                ++n;
                b = RECT{std::min<LONG>(b.left, x), std::min<LONG>(b.top, y), std::max<LONG>(b.right, x + 1),
                         std::max<LONG>(b.bottom, y + 1)};
            }
    if (bounds)
        *bounds = b;
    return n;
}

RECT inset(const RECT& r, int by) { return RECT{r.left + by, r.top + by, r.right - by, r.bottom - by}; }

// Whether a lies wholly inside b.
bool within(const RECT& a, const RECT& b)
{
    return a.left >= b.left && a.top >= b.top && a.right <= b.right && a.bottom <= b.bottom && a.left < a.right &&
           a.top < a.bottom;
}

std::string hex(COLORREF c)
{
    char text[8];
    std::snprintf(text, sizeof text, "%06lx", static_cast<unsigned long>(c & 0xFFFFFF));
    return text;
}

constexpr COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kGrey = RGB(192, 192, 192),
                   kPageFrame = RGB(0x80, 0x00, 0x80);

}  // namespace

TEST_F(X11QuotePage, ACountedPageWithBothViewsShowsWhatOneThreadDraws)
{
    ASSERT_TRUE(pump_until([&] { return x11::window_of(main) != 0; }));
    save_template();
    bool walked = false, loaded = false;
    RECT dialog{};
    Pixels shown, drawn;
    std::vector<RECT> items;
    std::size_t corners_ahead = 0, corners_of_one = 0;
    user::set_modal_hook([&](user::ModalLoop& loop) {
        if (loop.kind == user::ModalKind::Menu) {
            // Quick Open: the first template listed.
            pump_until([&] { return loop.window && x11::window_of(loop.window) != 0; });
            type(XK_1);
            return;
        }
        if (loop.name != "QuoteTempDlg")
            return;
        HWND dlg = loop.window;
        HWND canvas = quote_editor_canvas();
        EXPECT_TRUE(pump_until([&] { return x11::window_of(dlg) != 0 && differing_pixels(dlg) == 0; }));
        click(center_of(GetDlgItem(dlg, 145)));
        loaded = pump_until([&] { return quote_current_page().size() == 3 && differing_pixels(dlg) == 0; });
        GetWindowRect(dlg, &dialog);
        // (The sections' corners its 2D view took from the count's jobs.)
        corners_ahead = quote_plan_extents_of_page();
        shown = canvas_on_server(dlg, canvas);
        for (const QUOTE_ITEM& item : quote_current_page())
            items.push_back(quote_item_rect(item, true));
        drawn = one_thread_page(canvas);
        corners_of_one = quote_plan_extents_of_page();
        click(center_of(GetDlgItem(dlg, IDCANCEL)));
        walked = true;
    });
    PostMessageA(main, WM_COMMAND, 9350, 0);
    EXPECT_TRUE(pump_until([&] { return walked && !quote_editor_canvas() && IsWindowEnabled(main); }));
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(within(dialog, RECT{0, 0, screen_.cx, screen_.cy}));
    // The screen's page took the sections' corners found on the count's
    // threads; the page of one thread found none ahead.
    EXPECT_GT(corners_ahead, 8u);
    EXPECT_EQ(corners_of_one, 0u);
    ASSERT_EQ(items.size(), 3u);
    ASSERT_GT(shown.width, 300);
    ASSERT_EQ(shown.px.size(), drawn.px.size());
    const RECT plan = items[0], view = items[1], report = items[2];
    for (const RECT& r : items)
        ASSERT_TRUE(within(r, RECT{0, 0, shown.width, shown.height}));

    // The page's dotted frame on each side of the canvas.
    const int w = shown.width, h = shown.height;
    for (const RECT& side : {RECT{0, 0, w, 1}, RECT{0, h - 1, w, h}, RECT{0, 0, 1, h}, RECT{w - 1, 0, w, h}})
        EXPECT_GT(find_in(shown, side, [](COLORREF c) { return c == kPageFrame; }) * 3,
                  (side.right - side.left) + (side.bottom - side.top))
            << side.left << "," << side.top;
    // The 2D view: the roofs' panels in their colour, the nine roofs
    // across the view and none cut at its edges.
    const COLORREF panel = colorindex_torgb(program_settings().colors.panel) & 0xFFFFFF;
    RECT panels{};
    EXPECT_GT(find_in(shown, plan, [&](COLORREF c) { return c == panel; }, &panels), 2000);
    EXPECT_TRUE(within(panels, inset(plan, 2))) << panels.left << "," << panels.top << " " << panels.right << ","
                                                << panels.bottom;
    EXPECT_GT(panels.right - panels.left, (plan.right - plan.left) * 8 / 10);
    // The 3D view: the roofs' planes in several shades, none cut at its
    // edges.
    std::set<COLORREF> shades;
    RECT shaded{};
    const int shaded_count = find_in(
        shown, view,
        [&](COLORREF c) {
            const bool shade = c != kWhite && c != kBlack && c != kGrey;
            if (shade)
                shades.insert(c);
            return shade;
        },
        &shaded);
    EXPECT_GT(shaded_count, 300);
    EXPECT_GE(shades.size(), 4u);
    EXPECT_TRUE(within(shaded, inset(view, 2))) << shaded.left << "," << shaded.top << " " << shaded.right << ","
                                                << shaded.bottom;
    // The report's multi object: its frame whole (but where its handles lie
    // on it) and lines of text in it.
    const int b = quote_settings().boxsize + 2;
    int frame_gaps = 0;
    for (int x = report.left + b; x <= report.right - b; ++x)
        frame_gaps += (shown.at(x, report.top) != kBlack) + (shown.at(x, report.bottom) != kBlack);
    for (int y = report.top + b; y <= report.bottom - b; ++y)
        frame_gaps += (shown.at(report.left, y) != kBlack) + (shown.at(report.right, y) != kBlack);
    EXPECT_EQ(frame_gaps, 0);
    int lines = 0;
    bool in_line = false;
    for (int y = report.top + 1; y < report.bottom; ++y) {
        const bool ink = find_in(shown, RECT{report.left + b, y, report.right - b, y + 1},
                                 [](COLORREF c) { return c == kBlack; }) > 0;
        lines += ink && !in_line;
        in_line = ink;
    }
    EXPECT_EQ(lines, 2);  // "Multi Object" and the report's line

    // Pixel for pixel the page of one thread: where not, in which item.
    // (That page too draws its background and first items beside its
    // count, on the program's thread before the count's jobs: what both
    // would draw wrong the checks of the items above find.)
    const char* const names[] = {"the 2D view", "the 3D view", "the report", "outside the items"};
    int differ[4] = {};
    std::string first;
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x) {
            if (shown.at(x, y) == drawn.at(x, y))
                continue;
            std::size_t in = 0;
            while (in < items.size() && !within(RECT{x, y, x + 1, y + 1}, items[in]))
                ++in;
            if (!differ[0] && !differ[1] && !differ[2] && !differ[3])
                first = " first at (" + std::to_string(x) + ", " + std::to_string(y) + ") in " + names[in] +
                        ": shown " + hex(shown.at(x, y)) + ", of one thread " + hex(drawn.at(x, y));
            ++differ[in];
        }
    EXPECT_EQ(differ[0] + differ[1] + differ[2] + differ[3], 0)
        << names[0] << " " << differ[0] << ", " << names[1] << " " << differ[1] << ", " << names[2] << " "
        << differ[2] << ", " << names[3] << " " << differ[3] << ";" << first;
}
