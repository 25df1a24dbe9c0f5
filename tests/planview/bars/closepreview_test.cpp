// The close preview: pane layout, the panes' drawing, showing, hiding and
// coming back at the same place.
#include <gtest/gtest.h>

#include "planview/bars/closepreview.h"
#include "planview/draw/drawobjects.h"
#include "planview/hooks/viewhooks.h"
#include "planview/draw/viewmap.h"
#include "model/settings.h"
#include "platform/gdi.h"
#include "platform/gdi/surface.h"
#include "platform/user.h"

namespace {

RECT pane(int l, int t, int r, int b) { return RECT{l, t, r, b}; }

bool same(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(ClosePreview, PanesByCountAndProportions)
{
    struct Case {
        int n, w, h;
        std::vector<RECT> panes;
    };
    const Case cases[] = {
        // Five in 300 x 200: two of 150 x 100 above three of about 100.
        {5, 300, 200, {pane(0, 0, 150, 100), pane(150, 0, 299, 100), pane(0, 100, 100, 199), pane(100, 100, 200, 199),
                       pane(200, 100, 299, 199)}},
        {5, 200, 300, {pane(0, 0, 100, 150), pane(0, 150, 100, 299), pane(100, 0, 199, 100), pane(100, 100, 199, 200),
                       pane(100, 200, 199, 299)}},
        {1, 250, 250, {pane(0, 0, 249, 249)}},
        {2, 300, 200, {pane(0, 0, 150, 199), pane(150, 0, 299, 199)}},
        {2, 200, 300, {pane(0, 0, 199, 150), pane(0, 150, 199, 299)}},
        {3, 300, 200, {pane(0, 0, 100, 199), pane(100, 0, 200, 199), pane(200, 0, 299, 199)}},
        {4, 300, 200, {pane(0, 0, 150, 100), pane(150, 0, 299, 100), pane(0, 100, 150, 199), pane(150, 100, 299, 199)}},
        {7, 300, 200, {pane(0, 0, 150, 100), pane(150, 0, 299, 100), pane(0, 100, 100, 199), pane(100, 100, 200, 199),
                       pane(200, 100, 299, 199)}},
        {0, 300, 200, {}},
    };
    for (const Case& c : cases) {
        std::vector<RECT> got = closepreview_panes(c.n, c.w, c.h);
        ASSERT_EQ(got.size(), c.panes.size()) << c.n << " " << c.w << "x" << c.h;
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(same(got[i], c.panes[i])) << c.n << " pane " << i << ": " << got[i].left << "," << got[i].top
                                                  << "-" << got[i].right << "," << got[i].bottom;
    }
}

class ClosePreviewWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = program_settings();
        create_colorbrushes();
        create_thinpens();
        create_fonts();
        set_pixelarea(0, 0, 600, 400);
        planview_window() = WORLD_WINDOW{5000, 4000, 1000, 1000};
        closepreview_setshow(1);
    }
    void TearDown() override
    {
        closepreview_destroy();
        view_hooks().rightangle_closepnt = nullptr;
        delete_fonts();
        delete_thinpens();
        delete_colorbrushes();
        program_settings() = saved_;
    }
    // A pixel of the window's client area.
    COLORREF pixel(int x, int y)
    {
        HWND w = closepreview_window();
        UpdateWindow(w);
        HDC dc = GetDC(w);
        COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(w, dc);
        return c;
    }
    PROGRAM_SETTINGS saved_;
};

const PNT2D SQUARE[] = {{1000, 1000, 0}, {2000, 1000, 0}, {2000, 2000, 0}, {1000, 2000, 0}};

TEST_F(ClosePreviewWindow, OffShowsNothing)
{
    closepreview_setshow(0);
    int kinds[] = {CK_SLOPED};
    EXPECT_EQ(closepreview_update(1, kinds, 4, SQUARE), 1);
    EXPECT_EQ(closepreview_window(), nullptr);
    closepreview_setshow(1);
    EXPECT_EQ(closepreview_update(0, kinds, 4, SQUARE), 1);
    EXPECT_EQ(closepreview_window(), nullptr);
}

TEST_F(ClosePreviewWindow, ClosedByItsBoxItHidesAndComesBackInPlace)
{
    int kinds[] = {CK_SLOPED, CK_HORIZONTAL};
    closepreview_update(2, kinds, 4, SQUARE);
    HWND w = closepreview_window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_NE(GetActiveWindow(), w);  // shown without taking the focus
    char title[32] = {};
    GetWindowTextA(w, title, sizeof title);
    EXPECT_STREQ(title, "Close Preview");
    SetWindowPos(w, nullptr, 120, 90, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageA(w, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(IsWindow(w));
    EXPECT_FALSE(IsWindowVisible(w));
    closepreview_update(2, kinds, 4, SQUARE);
    EXPECT_EQ(closepreview_window(), w);
    EXPECT_TRUE(IsWindowVisible(w));
    RECT r{};
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 120);
    EXPECT_EQ(r.top, 90);
    // Destroyed, it keeps the place for the next polygon.
    closepreview_destroy();
    EXPECT_EQ(closepreview_window(), nullptr);
    closepreview_update(1, kinds, 4, SQUARE);
    GetWindowRect(closepreview_window(), &r);
    EXPECT_EQ(r.left, 120);
    EXPECT_EQ(r.top, 90);
}

TEST_F(ClosePreviewWindow, PanesShowTheClosedPolygonsAndTheirLabels)
{
    program_settings().colors.screen = CI_WHITE;
    program_settings().colors.outline = CI_BLACK;
    // An open run of two points; Right Angle refused: a thick closing edge.
    const PNT2D run[] = {{1000, 1000, 0}, {3000, 1000, 0}};
    int kinds[] = {CK_RIGHTANGLE};
    closepreview_update(1, kinds, 2, run);
    HWND w = closepreview_window();
    RECT c{};
    GetClientRect(w, &c);
    // The run is horizontal, centred below the label's band: the closing
    // edge is 3 pixels thick (the pane's frame aside).
    int dark = 0, first = -1;
    for (int y = 1; y < c.bottom - 1; ++y)
        if (pixel(c.right / 2, y) == RGB(0, 0, 0)) {
            dark += 1;
            first = first < 0 ? y : first;
        }
    EXPECT_EQ(dark, 3);
    const int mid_y = first + 1;
    EXPECT_GT(mid_y, c.bottom / 2);  // the sketch's middle, below the label
    // Accepted: the added corner closes through two thick edges.
    view_hooks().rightangle_closepnt = [](const PNT2D*, int, PNT2D& out, int) {
        out = PNT2D{3000, 2000, 0};
        return 1;
    };
    closepreview_update(1, kinds, 2, run);
    int col = 0;
    for (int x = 0; x < c.right; ++x)
        col += pixel(x, mid_y) == RGB(0, 0, 0);
    EXPECT_GE(col, 5);  // two thick slanting or upright edges cross the middle row
    // The label stands at the pane's top-left corner.
    int label = 0;
    for (int y = 5; y < 20; ++y)
        for (int x = 5; x < 60; ++x)
            label += pixel(x, y) == RGB(0, 0, 0);
    EXPECT_GT(label, 10);
}

}  // namespace
