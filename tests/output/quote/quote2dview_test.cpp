// "Setup 2D View" with a project open: its preview shows the plan, and the
// plan view's mapping is the same after the dialog as before it.
#include <gtest/gtest.h>

#include "planview/draw/viewmap.h"
#include "estimating/quote/quote.h"
#include "model/sections.h"
#include "model/settings.h"
#include "output/quote/quoteeditor.h"
#include "platform/commctrl.h"
#include "platform/gdi.h"
#include "platform/user.h"
#include "tests/estimating/fixture.h"
#include "tests/support/driver.h"

namespace {

// Opens the quote's 2D and 3D view dialogs while a project with one section is open. SetUp gives
// the plan view a known window and pixel area, because the 2D preview draws through that same
// mapping and must hand it back unchanged. The first test runs the dialog once with OK and once
// with Cancel, using drawn_pixels() to see that the preview is not blank; the second checks that
// the typed zoom and its spin agree.
class Quote2DViewTest : public CoverageTest {
protected:
    void SetUp() override
    {
        CoverageTest::SetUp();
        new_project();
        add_section("HIP", 'R', {100, 100, 420, 100, 420, 260, 100, 260});
        feet_inch_lengths_and_default_panel();
        planview_window() = WORLD_WINDOW{900, 700, 50, 60};
        set_worldwindow(900, 700, 50, 60);
        set_pixelarea(0, 0, 640, 480);
    }
    // Pixels of the preview (the bitmap at 7, 7 of the dialog) that are not
    // white.
    static int drawn_pixels(HWND dialog)
    {
        HDC dc = GetDC(dialog);
        int n = 0;
        // Looks at every second pixel both ways, 150 by 150 points, so the result counts samples,
        // not pixels. A failed GetPixel() returns all bits set, which the mask turns into white,
        // so it is not counted as drawn.
        for (int y = 7; y < 307; y += 2)
            for (int x = 7; x < 307; x += 2)
                n += (GetPixel(dc, x, y) & 0xFFFFFF) != RGB(255, 255, 255);
        ReleaseDC(dialog, dc);
        return n;
    }
};

}  // namespace

TEST_F(Quote2DViewTest, ThePreviewShowsThePlanAndThePlanViewKeepsItsMapping)
{
    auto& drv = test::driver();
    // Copied, because the dialog changes the live mapping while it is open.
    const VIEW_WINDOW before = view_window();
    const int lengths = program_settings().draw_polygonlengths;
    QUOTE_ITEM view;
    view.type = QUOTE_VIEW2D_ITEM;
    // With 1 as the last argument the item gets its defaults and no dialog opens; with 0, as
    // below, the dialog edits it.
    ASSERT_EQ(edit_quote_item(nullptr, view, 1), 1);
    for (bool ok : {true, false}) {
        drv.expect_dialog("QUOTE2DVIEWDLG", [&](test::DialogModal& d) {
            d.pump();
            EXPECT_GT(drawn_pixels(d.hwnd()), 100) << "the section's outline in the preview";
            d.check(103);
            d.check(110);
            d.pump();
            EXPECT_GT(drawn_pixels(d.hwnd()), 100);
            // The preview maps the section, not the plan view's window.
            EXPECT_EQ(view_window().area.right, 300);
            if (ok)
                d.ok();
            else
                d.cancel();
        });
        EXPECT_EQ(edit_quote_item(nullptr, view, 0), ok ? 1 : 0);
        EXPECT_EQ(drv.pending(), 0u);
        const VIEW_WINDOW& after = view_window();
        EXPECT_EQ(after.world.xmax, before.world.xmax);
        EXPECT_EQ(after.world.ymax, before.world.ymax);
        EXPECT_EQ(after.world.xmin, before.world.xmin);
        EXPECT_EQ(after.world.ymin, before.world.ymin);
        EXPECT_EQ(after.area.right, before.area.right);
        EXPECT_EQ(after.area.bottom, before.area.bottom);
        // Edge lengths were switched on for the preview, which must not leave the program's own
        // setting changed.
        EXPECT_EQ(program_settings().draw_polygonlengths, lengths);
    }
    // The mode is the number of the chosen button, plus 128 for edge lengths: 103 + 128 = 231.
    EXPECT_EQ(std::get<QUOTE_VIEW2D>(view.data).mode, 103 + 128);
}

TEST_F(Quote2DViewTest, WithAProjectTheTypedZoomMovesTheZoomSpin)
{
    auto& drv = test::driver();
    QUOTE_ITEM view;
    view.type = QUOTE_VIEW3D_ITEM;
    ASSERT_EQ(edit_quote_item(nullptr, view, 1), 1);
    drv.expect_dialog("QUOTE3DVIEWDLG", [](test::DialogModal& d) {
        // The spin counts in tenths, so 15 is zoom 1.5. Typing 2.5 below moves it to 20, the limit
        // of 2.0.
        EXPECT_EQ(LOWORD(SendDlgItemMessageA(d.hwnd(), 121, UDM_GETPOS, 0, 0)), 15);
        d.set_text(120, "2.5");
        EXPECT_EQ(LOWORD(SendDlgItemMessageA(d.hwnd(), 121, UDM_GETPOS, 0, 0)), 20);
        d.ok();
    });
    ASSERT_EQ(edit_quote_item(nullptr, view, 0), 1);
    EXPECT_DOUBLE_EQ(std::get<QUOTE_VIEW3D>(view.data).distance, 0.5);  // zoom 2.0
    EXPECT_EQ(drv.pending(), 0u);
}
