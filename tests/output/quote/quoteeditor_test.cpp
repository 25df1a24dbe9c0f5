// The quote template editor on the "PDF File" report printer: its zoom,
// the page commands, and editing the canvas by mouse messages.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <vector>

#include "planview/draw/backbuffer.h"
#include "planview/hooks/quotestate.h"
#include "planview/draw/viewmap.h"
#include "estimating/quote/quote.h"
#include "estimating/quote/quoterender.h"
#include "estimating/quote/quotesettings.h"
#include "geometry/view3d.h"
#include "model/sections.h"
#include "model/settings.h"
#include "output/quote/quotecanvas_state.h"
#include "output/quote/quoteeditor.h"
#include "platform/commdlg.h"
#include "platform/dialog.h"
#include "platform/menu.h"
#include "tests/output/quote/quote_fixture.h"
#include "tests/support/driver.h"
#include "tests/support/python_tool.h"

namespace {

// Tests the quote template editor by opening its dialog and sending messages to its canvas.
// with_editor() queues a handler and opens the editor, so a test's body runs inside the modal
// dialog and works on shared state: the template, its current page and the drag state. Commands
// start a gesture, clicks given in page inches are turned into canvas pixels, and the drag state
// tells which click comes next. expect_fresh_back_buffer() then compares what the gesture drew
// with a full redraw. Other tests call the layout functions and item dialogs directly, with no
// editor open.
class QuoteEditorTest : public QuoteOutputTest {
protected:
    // Runs body inside the open editor, then closes it (not saving).
    void with_editor(const std::function<void(test::DialogModal&, HWND)>& body)
    {
        // Shows that the handler ran. Without it, a body that was not called would pass with none
        // of its checks made.
        bool seen = false;
        test::driver().expect_dialog("QuoteTempDlg", [&](test::DialogModal& d) {
            seen = true;
            body(d, quote_editor_canvas());
            // Closing asks about saving when the template was modified. The answer is queued in
            // that case alone, since an unused one would still be pending after the close.
            if (quote_template().modified)
                test::driver().expect_msgbox(IDNO, "Do you wish to save current Quote Template?");
            d.click(IDCANCEL);
        });
        quote_template_editor(nullptr);
        EXPECT_TRUE(seen);
        EXPECT_EQ(test::driver().pending(), 0u);
        EXPECT_EQ(quote_editor_canvas(), nullptr);
    }
};

// SendMessageA() returns when the command has been handled, including the dialogs it opens, so
// their answers must be queued before this call.
void command(HWND canvas, int id) { SendMessageA(canvas, WM_COMMAND, static_cast<WPARAM>(id), 0); }

// The canvas pixel of a page point.
POINT pixel(double x, double y)
{
    // Both corners lie on the point, so the handle has the same place whichever corner it belongs
    // to.
    return quote_handle_point(QUOTE_PLACEMENT{x, y, x, y}, 1);
}

void mouse(HWND canvas, UINT msg, double x, double y)
{
    POINT p = pixel(x, y);
    // A mouse message carries each coordinate in 16 bits, so both are cut to a WORD before they
    // are packed.
    SendMessageA(canvas, msg, 0, MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
}
void move(HWND canvas, double x, double y) { mouse(canvas, WM_MOUSEMOVE, x, y); }
void left(HWND canvas, double x, double y) { mouse(canvas, WM_LBUTTONDOWN, x, y); }
void right(HWND canvas, double x, double y) { mouse(canvas, WM_RBUTTONDOWN, x, y); }

std::vector<std::uint32_t> back_pixels()
{
    HBITMAP bitmap = backbuffer_bitmap(HDC_QUOTECANVAS);
    std::vector<std::uint32_t> out;
    if (!bitmap)
        return out;
    HDC screen = GetDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    // With no bit count set and no buffer, GetDIBits() just fills in the header, which supplies
    // the size for the real read.
    GetDIBits(screen, bitmap, 0, 0, nullptr, &info, DIB_RGB_COLORS);
    // The height is negative for a bitmap stored from the top down.
    const int w = info.bmiHeader.biWidth, h = std::abs(info.bmiHeader.biHeight);
    // The first call described the bitmap's own format. At 32 bits a pixel the rows need no
    // padding, so width times height elements hold exactly the whole picture.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    out.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    GetDIBits(screen, bitmap, 0, static_cast<UINT>(h), out.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return out;
}

// The back buffer as a fresh rendering of the page would leave it.
void expect_fresh_back_buffer()
{
    // Read before the redraw, which paints over the same buffer.
    std::vector<std::uint32_t> before = back_pixels();
    quote_redraw();
    // back_pixels() returns nothing when there is no bitmap, and two empty results would compare
    // as equal.
    ASSERT_FALSE(before.empty());
    EXPECT_TRUE(before == back_pixels());
}

// New items go to the front of the page, so this is the one added last. The page must not be
// empty.
const QUOTE_ITEM& head() { return quote_current_page().front(); }

}  // namespace

// The page in printer pixels, the room for it in screen pixels and the divisor expected.
struct ZoomCase {
    int page_w, page_h, avail_w, avail_h, zoom;
};

TEST(QuoteEditorLayout, TheZoomIsTheSmallestDivisorThatFitsBothSides)
{
    // In the first case the room is 1190 by 964. Dividing by 5 would do for the width (1020), but
    // the height needs 7: 6600 / 6 = 1100 is too high and 6600 / 7 is about 943. A page that
    // exactly equals the room keeps divisor 1.
    const ZoomCase cases[] = {
        {5100, 6600, 1280 - 75 - 15, 984 - 20, 7},  // 6600 / 6 = 1100 is too high
        {2500, 2000, 1000, 1000, 3},                // the width needs 3
        {800, 600, 1190, 964, 1},                   // fits
        {1190, 964, 1190, 964, 1},
    };
    for (const ZoomCase& c : cases)
        EXPECT_EQ(quote_zoom_divisor(c.page_w, c.page_h, c.avail_w, c.avail_h), c.zoom) << c.page_w;
}

TEST(QuoteEditorLayout, SnappingGoesToTheNearestGridPointHalfWayDown)
{
    QUOTE_PAGE_METRICS& m = quote_page_metrics();
    // This test has no fixture to restore the page metrics, so it keeps a copy and puts it back at
    // the end.
    QUOTE_PAGE_METRICS kept = m;
    m.ppi_x = m.ppi_y = 600;
    m.zoom = 6;
    quote_settings().gridsize = 0.125;
    const RECT client{0, 0, 800, 1000};
    // With a grid of 0.125, 1.0625 is exactly half way between 1.0 and 1.125 and goes down, while
    // 1.07 goes up. Points outside are held to the canvas: -0.01 becomes 0, and 50 becomes the
    // last pixel column, 799 * 6 / 600 = 7.99 inches, which need not lie on the grid.
    const double cases[][2] = {{1.0625, 1.0}, {1.07, 1.125}, {1.06, 1.0}, {-0.01, 0.0}, {50.0, 799 * 6 / 600.0}};
    for (const auto& c : cases) {
        QUOTE_PLACEMENT p{c[0], c[0], c[0], c[0]};
        quote_snap_to_grid(nullptr, p, client);
        EXPECT_DOUBLE_EQ(p.x1, c[1]) << c[0];
        EXPECT_DOUBLE_EQ(p.x2, c[1]) << c[0];
    }
    m = kept;
}

TEST_F(QuoteEditorTest, PageCommandsAddDeleteAndMovePages)
{
    with_editor([](test::DialogModal& d, HWND canvas) {
        auto& drv = test::driver();
        QUOTE_TEMPLATE& tpl = quote_template();
        // Gives the current page a single line whose x1 is a number, so that a page can be
        // recognised after others were deleted or moved.
        auto mark_page = [&](double n) {
            QUOTE_ITEM line;
            line.type = QUOTE_LINE_ITEM;
            line.x1 = n;
            line.data = QUOTE_LINE{};
            quote_current_page() = {line};
        };
        mark_page(1);
        for (int n = 2; n <= 3; ++n) {
            drv.expect_msgbox(IDYES, "Do you wish to create a new page?");
            command(canvas, QUOTE_CMD_ADDPAGE);
            // The new page becomes the current one, so the mark goes on it.
            EXPECT_EQ(tpl.current_page, n);
            mark_page(n);
        }
        EXPECT_EQ(d.items(180), (std::vector<std::string>{"1", "2", "3"}));
        quote_goto_page(2);
        drv.expect_msgbox(IDYES, "Do you wish to delete the current page?");
        command(canvas, QUOTE_CMD_DELETEPAGE);
        EXPECT_EQ(tpl.page_count, 2);
        char title[200] = {};
        GetWindowTextA(d.hwnd(), title, sizeof title);
        EXPECT_STREQ(title, "Setup Quote Template - Quote Template [Page 2 of 2]");
        // Page 2 of 3 was deleted: the page marked 3 moved up into its place and is now current.
        EXPECT_EQ(quote_current_page().front().x1, 3);
        // Rows of the page list count from 0, so page 2 is row 1.
        EXPECT_EQ(d.selection(180), 1);

        quote_goto_page(1);
        command(canvas, QUOTE_CMD_PAGEUP);  // already first: nothing
        EXPECT_EQ(tpl.current_page, 1);
        EXPECT_EQ(tpl.pages[0].front().x1, 1);
        // Moves the page itself: the two pages trade places and the current number follows the
        // moved one. The next and previous commands below change just which page is shown.
        command(canvas, QUOTE_CMD_PAGEDOWN);
        EXPECT_EQ(tpl.current_page, 2);
        EXPECT_EQ(tpl.pages[0].front().x1, 3);
        EXPECT_EQ(tpl.pages[1].front().x1, 1);
        command(canvas, QUOTE_CMD_NEXTPAGE);  // already last
        EXPECT_EQ(tpl.current_page, 2);
        command(canvas, QUOTE_CMD_PREVPAGE);
        EXPECT_EQ(tpl.current_page, 1);
        EXPECT_EQ(d.selection(180), 0);
        d.select(180, 1);
        EXPECT_EQ(tpl.current_page, 2);

        while (tpl.page_count < QUOTE_MAX_PAGES) {
            drv.expect_msgbox(IDYES, "Do you wish to create a new page?");
            command(canvas, QUOTE_CMD_ADDPAGE);
        }
        // At the limit the warning comes instead of the question, and no page is added.
        drv.expect_msgbox(IDOK, "WARNING: Maximum number of pages reached.");
        command(canvas, QUOTE_CMD_ADDPAGE);
        EXPECT_EQ(tpl.page_count, QUOTE_MAX_PAGES);
        // Answered No: nothing deleted.
        drv.expect_msgbox(IDNO, "Do you wish to delete the current page?");
        command(canvas, QUOTE_CMD_DELETEPAGE);
        EXPECT_EQ(tpl.page_count, QUOTE_MAX_PAGES);
        // Deleting the only page empties it and leaves the count at 1, so the loop watches the
        // contents as well as the count. When the last page left still holds its marked line, one
        // more delete clears it.
        while (tpl.page_count > 1 || !quote_current_page().empty()) {
            drv.expect_msgbox(IDYES, "Do you wish to delete the current page?");
            command(canvas, QUOTE_CMD_DELETEPAGE);
            if (tpl.page_count == 1 && !quote_current_page().empty()) {
                drv.expect_msgbox(IDYES, "Do you wish to delete the current page?");
                command(canvas, QUOTE_CMD_DELETEPAGE);
                break;
            }
        }
        EXPECT_EQ(tpl.page_count, 1);
        EXPECT_TRUE(quote_current_page().empty());
        EXPECT_EQ(d.items(180), (std::vector<std::string>{"1"}));
        EXPECT_EQ(drv.pending(), 0u);
    });
}

TEST_F(QuoteEditorTest, GesturesPlaceResizeMoveAndCancel)
{
    with_editor([](test::DialogModal& d, HWND canvas) {
        auto& drv = test::driver();
        const QUOTE_PAGE_METRICS& m = quote_page_metrics();
        RECT client{};
        GetClientRect(canvas, &client);
        // The right edge in inches: the last pixel column, times the zoom divisor, over the
        // printer's pixels an inch.
        const double max_x = (client.right - 1) * static_cast<double>(m.zoom) / m.ppi_x;
        QUOTE_LIST& page = quote_current_page();

        // A 3D view placed, then resized toward 3 x 2 inches: a 3-inch square.
        command(canvas, 605);
        // The command waits for a first click that sets one corner, and then for a second that
        // sets the other. The prompt in control 101 follows these states.
        EXPECT_EQ(quote_drag_state(), QUOTE_DRAG_PLACE);
        EXPECT_EQ(d.text(101), "Select Point");
        move(canvas, 1, 4);
        left(canvas, 1, 4);
        EXPECT_EQ(quote_drag_state(), QUOTE_DRAG_SECOND);
        EXPECT_EQ(d.text(101), "Select Second Point");
        move(canvas, 4, 2);
        left(canvas, 4, 2);
        EXPECT_EQ(quote_drag_state(), QUOTE_DRAG_NONE);
        EXPECT_EQ(d.text(101), "");
        ASSERT_EQ(page.size(), 1u);
        EXPECT_DOUBLE_EQ(head().x1, 1);
        EXPECT_DOUBLE_EQ(head().y1, 4);
        EXPECT_DOUBLE_EQ(head().x2, 4);
        // The pointer went 3 inches across and 2 down. The longer side counts for both, so y2 is 4
        // - 3 = 1 and not 2; y grows up the page.
        EXPECT_DOUBLE_EQ(head().y2, 1);
        EXPECT_TRUE(quote_template().modified);
        expect_fresh_back_buffer();

        // A multi object resized below an inch stays an inch.
        command(canvas, 609);
        left(canvas, 1, 8);
        // Half an inch across and a quarter down, both less than the smallest size of one inch.
        left(canvas, 1.5, 7.75);
        ASSERT_EQ(page.size(), 2u);
        EXPECT_EQ(head().type, QUOTE_MULTI_ITEM);
        EXPECT_DOUBLE_EQ(head().x2 - head().x1, 1);
        EXPECT_DOUBLE_EQ(head().y1 - head().y2, 1);
        expect_fresh_back_buffer();

        // Moved against the right edge by its first corner: it stops there.
        left(canvas, 1, 8);
        EXPECT_EQ(quote_drag_state(), QUOTE_DRAG_MOVE);
        EXPECT_EQ(d.text(101), "Select New Location");
        // The target is a pixel column, not a point on the page, so this message is built by hand.
        SendMessageA(canvas, WM_LBUTTONDOWN, 0, MAKELPARAM(static_cast<WORD>(client.right - 1), pixel(0, 8).y));
        EXPECT_NEAR(head().x2, max_x, 0.13);  // the grid step
        EXPECT_LE(head().x2, max_x);
        // A move keeps the size: the far corner meets the edge first, and the corner being held
        // stops short of the pointer.
        EXPECT_DOUBLE_EQ(head().x2 - head().x1, 1);
        expect_fresh_back_buffer();

        // A line; dragging its first end moves that end (the ends swap).
        command(canvas, 601);
        left(canvas, 1, 1);
        left(canvas, 3, 1);
        ASSERT_EQ(head().type, QUOTE_LINE_ITEM);
        EXPECT_DOUBLE_EQ(head().x1, 1);
        EXPECT_DOUBLE_EQ(head().x2, 3);
        left(canvas, 1, 1);
        EXPECT_EQ(quote_drag_state(), QUOTE_DRAG_SECOND);
        // The end that was clicked becomes the second point, so the end that stays, at x = 3, is
        // now the first.
        EXPECT_DOUBLE_EQ(head().x1, 3);
        left(canvas, 2, 2);
        EXPECT_DOUBLE_EQ(head().x1, 3);
        EXPECT_DOUBLE_EQ(head().y1, 1);
        EXPECT_DOUBLE_EQ(head().x2, 2);
        EXPECT_DOUBLE_EQ(head().y2, 2);
        expect_fresh_back_buffer();
        // Moved by its middle to the right edge: both ends stay on the canvas.
        left(canvas, 2.5, 1.5);
        EXPECT_EQ(quote_drag_state(), QUOTE_DRAG_MOVE);
        SendMessageA(canvas, WM_LBUTTONDOWN, 0, MAKELPARAM(static_cast<WORD>(client.right - 1), pixel(0, 3).y));
        EXPECT_LE(head().x1, max_x);
        EXPECT_LE(head().x2, max_x);
        EXPECT_GE(head().x2, 0);
        expect_fresh_back_buffer();

        // A right click inside the line's box, away from its handles: the Add menu.
        const QUOTE_ITEM line = head();
        drv.expect_menu([](test::MenuModal& menu) {
            char text[64] = {};
            EXPECT_GT(GetMenuStringA(menu.menu(), 603, text, sizeof text, MF_BYCOMMAND), 0);
            menu.cancel();
        });
        // The middle of a line is a handle too, as the move above showed, so the click lands 0.2
        // inch away from it in both directions.
        right(canvas, (line.x1 + line.x2) / 2 + 0.2, (line.y1 + line.y2) / 2 - 0.2);
        EXPECT_EQ(drv.pending(), 0u);

        // A graphic's inside offers the graphic's menu, and Delete takes it.
        QUOTE_ITEM graphic;
        graphic.type = QUOTE_GRAPHIC_ITEM;
        graphic.x1 = 5;
        graphic.y1 = 3;
        graphic.x2 = 6;
        graphic.y2 = 2;
        graphic.data = QUOTE_GRAPHIC{};
        page.push_back(graphic);
        // Counted with the graphic on the page: deleting it must leave count - 1, and the item
        // added after that brings the page back to count.
        const std::size_t count = page.size();
        drv.expect_menu([](test::MenuModal& menu) {
            char text[64] = {};
            GetMenuStringA(menu.menu(), QUOTE_CMD_COPY, text, sizeof text, MF_BYCOMMAND);
            EXPECT_STREQ(text, "&Copy Graphic...");
            menu.choose(QUOTE_CMD_DELETE);
        });
        right(canvas, 5.5, 2.5);
        // Lets messages left by the menu choice be handled before the page is counted.
        d.pump();
        EXPECT_EQ(page.size(), count - 1);
        for (const QUOTE_ITEM& item : page)
            EXPECT_NE(item.type, QUOTE_GRAPHIC_ITEM);
        expect_fresh_back_buffer();

        // A right click while placing removes the new item; while moving it
        // puts the item back.
        command(canvas, 609);
        // The new item is on the page from the moment of the command, before any click, so
        // cancelling has to take it off again.
        EXPECT_EQ(page.size(), count);
        right(canvas, 4, 4);
        EXPECT_EQ(page.size(), count - 1);
        EXPECT_EQ(quote_drag_state(), QUOTE_DRAG_NONE);
        expect_fresh_back_buffer();
        // The item follows the pointer during a move, so its old place must be copied to compare
        // with afterwards.
        const QUOTE_ITEM before = head();
        command(canvas, QUOTE_CMD_MOVE);
        move(canvas, 4, 6);
        EXPECT_NE(head().x1, before.x1);
        right(canvas, 4, 6);
        EXPECT_DOUBLE_EQ(head().x1, before.x1);
        EXPECT_DOUBLE_EQ(head().y2, before.y2);
        expect_fresh_back_buffer();

        // A line shrunk below 1/16 inch goes.
        const std::size_t lines = page.size();
        command(canvas, 601);
        left(canvas, 6, 6);
        // Both clicks fall on the same point, giving a line of no length, which is removed when
        // the gesture ends.
        left(canvas, 6, 6);
        EXPECT_EQ(page.size(), lines);
        expect_fresh_back_buffer();
        // The pointer's place in inches.
        move(canvas, 2, 3);
        EXPECT_EQ(d.text(100), "2.000\", 3.000\"");
    });
}

TEST_F(QuoteEditorTest, WithoutAPageSizeTheEditorStaysClosed)
{
    // With no page size kept, the editor has to ask the printer, and the opener installed next
    // returns no context.
    quote_page_metrics() = QUOTE_PAGE_METRICS{};
    install_quote_printer([](int, int) -> HDC { return nullptr; });
    test::driver().expect_msgbox(IDOK, "Could Not Create Printer HDC.");
    EXPECT_EQ(quote_template_editor(nullptr), 0);
    // The opener is shared by the whole program and the fixture does not restore it, so the normal
    // one is put back here.
    install_quote_printer(GetMyPrinterDC);
    EXPECT_EQ(test::driver().pending(), 0u);
    EXPECT_EQ(get_quote_render_mode(), QUOTE_RENDER_NONE);
}

TEST_F(QuoteEditorTest, CloseKeepsTheEditorOpenWhenTheSaveDidNotHappen)
{
    auto& drv = test::driver();
    bool closed_once = false;
    drv.expect_dialog("QuoteTempDlg", [&](test::DialogModal& d) {
        quote_template().modified = true;
        drv.expect_msgbox(IDYES, "Do you wish to save current Quote Template?");
        // Yes leads to the file chooser, and cancelling that means nothing was saved, so the close
        // is called off.
        drv.expect_dialog("SaveFileDlg", [](test::DialogModal& save) { save.cancel(); });
        d.click(IDCANCEL);
        EXPECT_FALSE(d.ended());
        EXPECT_NE(quote_editor_canvas(), nullptr);
        // The template still counts as modified, so the second close asks again. No lets it go
        // without saving.
        drv.expect_msgbox(IDNO, "Do you wish to save current Quote Template?");
        d.click(IDCANCEL);
        closed_once = d.ended();
    });
    quote_template_editor(nullptr);
    EXPECT_TRUE(closed_once);
    EXPECT_EQ(drv.pending(), 0u);
    EXPECT_EQ(get_quote_render_mode(), QUOTE_RENDER_NONE);
}

TEST_F(QuoteEditorTest, TextDialogsTakeTheirFontAsTheNextDefaultAndCancelKeepsAll)
{
    with_editor([](test::DialogModal&, HWND canvas) {
        auto& drv = test::driver();
        QUOTE_TEMPLATE& tpl = quote_template();
        // Copied, because the template's default font is what the dialogs may change.
        const LOGFONTA initial = tpl.default_font;
        drv.expect_dialog("FixTextDlg", [](test::DialogModal& d) {
            EXPECT_EQ(d.caption(), "Enter Text");
            d.set_text(110, "Estimate");
            d.ok();
        });
        command(canvas, 602);
        ASSERT_EQ(quote_drag_state(), QUOTE_DRAG_PLACE);
        // One click places a text. Its second corner comes from measuring the text, so no second
        // point is asked for.
        left(canvas, 1, 2);
        const QUOTE_ITEM& text = head();
        ASSERT_EQ(text.type, QUOTE_FIXTEXT_ITEM);
        EXPECT_EQ(std::get<QUOTE_FIXTEXT>(text.data).text, "Estimate");
        EXPECT_GT(text.x2, text.x1);  // measured
        EXPECT_LT(text.y2, text.y1);

        // A company name that is not set cannot be placed: nothing changes.
        program_settings().cmpnyname.clear();
        // A size set by hand shows two things below: the failed placement leaves it alone, and the
        // next text starts from it.
        tpl.default_size = 20;
        const std::size_t count = quote_current_page().size();
        drv.expect_dialog("VarTextDlg", [](test::DialogModal& d) {
            EXPECT_EQ(d.caption(), "Select Variable");
            EXPECT_EQ(d.items(110).size(), 12u);
            d.select(110, 0);
            d.ok();
        });
        command(canvas, 603);
        EXPECT_EQ(quote_drag_state(), QUOTE_DRAG_NONE);
        EXPECT_EQ(quote_current_page().size(), count);
        EXPECT_EQ(tpl.default_size, 20);
        EXPECT_STREQ(tpl.default_font.lfFaceName, initial.lfFaceName);
        // The page number takes the dialog's font and size; after OK they
        // are the defaults.
        drv.expect_dialog("VarTextDlg", [](test::DialogModal& d) {
            d.select(110, 5);
            d.ok();
        });
        command(canvas, 603);
        ASSERT_EQ(quote_drag_state(), QUOTE_DRAG_PLACE);
        // The row chosen in the list is stored as the variable's number.
        EXPECT_EQ(std::get<QUOTE_VARTEXT>(head().data).variable, 5);
        EXPECT_EQ(std::get<QUOTE_VARTEXT>(head().data).size, 20);
        // Cancelling while placing takes the new item off the page, so the count is the one from
        // before.
        quote_cancel_drag();
        EXPECT_EQ(quote_current_page().size(), count);
    });
}

TEST_F(QuoteEditorTest, HeaderNamesReportsAndTextFilesComeFromTheirChoosers)
{
    with_editor([](test::DialogModal&, HWND canvas) {
        auto& drv = test::driver();
        drv.expect_dialog("QuoteSheetHeaderDlg", [](test::DialogModal& d) {
            EXPECT_EQ(d.caption(), "Quote Template Header");
            std::vector<std::string> names = d.items(110);
            for (const char* wanted : {"PROJECT:", "ADDRESS:", "ARCHITECT:"})
                EXPECT_NE(std::find(names.begin(), names.end(), wanted), names.end()) << wanted;
            // The header also knows names that begin with a percent sign; these three must not be
            // offered in the list.
            for (const char* hidden : {"%SCALE", "%NORTHARROW", "%COMMENTS"})
                EXPECT_EQ(std::find(names.begin(), names.end(), hidden), names.end()) << hidden;
            d.select(110, "PROJECT:");
            d.ok();
        });
        command(canvas, 610);
        ASSERT_EQ(quote_drag_state(), QUOTE_DRAG_PLACE);
        EXPECT_STREQ(std::get<QUOTE_HEADER>(head().data).name.data(), "PROJECT:");
        left(canvas, 1, 1);
        // Taken once the header is in place, as the count that both cancelled choosers must leave
        // unchanged.
        const std::size_t count = quote_current_page().size();

        // Cancelling the report chooser adds nothing.
        drv.expect_dialog("ReportSelectDlg", [](test::DialogModal& d) { d.cancel(); });
        command(canvas, 607);
        EXPECT_EQ(quote_drag_state(), QUOTE_DRAG_NONE);
        EXPECT_EQ(quote_current_page().size(), count);
        // Nor does cancelling the text file chooser.
        drv.expect_dialog("OpenDlg", [](test::DialogModal& d) { d.cancel(); });
        command(canvas, 608);
        EXPECT_EQ(quote_current_page().size(), count);
        EXPECT_EQ(drv.pending(), 0u);
    });
}

TEST_F(QuoteEditorTest, ViewAndMultiObjectDialogs)
{
    auto& drv = test::driver();
    // A new 2D view takes mode 101 without a dialog; Properties sets Planes
    // with edge lengths.
    QUOTE_ITEM view;
    view.type = QUOTE_VIEW2D_ITEM;
    ASSERT_EQ(edit_quote_item(nullptr, view, 1), 1);
    EXPECT_EQ(std::get<QUOTE_VIEW2D>(view.data).mode, 101);
    EXPECT_DOUBLE_EQ(view.x2, 1);
    drv.expect_dialog("QUOTE2DVIEWDLG", [](test::DialogModal& d) {
        EXPECT_EQ(d.caption(), "Setup 2D View");
        EXPECT_TRUE(d.checked(101));
        d.check(102);
        d.check(110);
        d.ok();
    });
    ASSERT_EQ(edit_quote_item(nullptr, view, 0), 1);
    // Button 102 plus 128 for edge lengths makes 230.
    EXPECT_EQ(std::get<QUOTE_VIEW2D>(view.data).mode, 230);
    EXPECT_EQ(quote_item_description(view), "2D View - Plane, Edge Lengths");
    QUOTE_ITEM view3d;
    view3d.type = QUOTE_VIEW3D_ITEM;
    ASSERT_EQ(edit_quote_item(nullptr, view3d, 1), 1);
    // The degree sign is one byte, written as a hex escape. The comma or the end of that part must
    // follow it, since further hex digits would be read into the escape.
    EXPECT_EQ(quote_item_description(view3d), "3D View - Tilt 45\xB0, Pan 45\xB0, Zoom x1.00");

    // The multi object's list: the first item up changes nothing, deleting
    // the last selects the new last; every change stays.
    QUOTE_ITEM multi;
    multi.type = QUOTE_MULTI_ITEM;
    multi.items = {view, view3d, view};
    // Gives the third item another mode, so that it differs from the first, which is also a 2D
    // view.
    std::get<QUOTE_VIEW2D>(multi.items[2].data).mode = 100;
    drv.expect_dialog("QUOTEFLOATDLG", [](test::DialogModal& d) {
        EXPECT_EQ(d.items(100).size(), 3u);
        EXPECT_EQ(d.selection(100), 0);
        // Button 120 moves the selected item up, 130 moves it down and 150 deletes it. The
        // selection follows a moved item: from row 0 it goes to row 1.
        d.click(120);
        EXPECT_EQ(d.selection(100), 0);
        EXPECT_EQ(d.items(100)[0], "2D View - Plane, Edge Lengths");
        d.click(130);
        EXPECT_EQ(d.selection(100), 1);
        EXPECT_EQ(d.items(100)[1], "2D View - Plane, Edge Lengths");
        d.select(100, 2);
        d.click(150);
        EXPECT_EQ(d.items(100).size(), 2u);
        EXPECT_EQ(d.selection(100), 1);
        d.cancel();
    });
    // This dialog changes the list as its buttons are pressed, so even Cancel gives 1. The 3D view
    // now comes first, then the Plane view that was moved down.
    ASSERT_EQ(edit_quote_item(nullptr, multi, 0), 1);
    ASSERT_EQ(multi.items.size(), 2u);
    EXPECT_EQ(multi.items[0].type, QUOTE_VIEW3D_ITEM);
    EXPECT_EQ(multi.items[1].type, QUOTE_VIEW2D_ITEM);
    EXPECT_TRUE(quote_template().modified);
}

TEST_F(QuoteEditorTest, ATemplateMadeInTheEditorComesBackByQuickOpen)
{
    auto& drv = test::driver();
    const std::string path = documents() + "/ROOFQUOTE.QUO";
    std::string saved_bytes;
    // Written out without with_editor(), because this editor saves its template instead of
    // throwing it away.
    drv.expect_dialog("QuoteTempDlg", [&](test::DialogModal& d) {
        HWND canvas = quote_editor_canvas();
        command(canvas, 601);  // a line
        left(canvas, 1, 1);
        left(canvas, 4, 1.5);
        drv.expect_dialog("FixTextDlg", [](test::DialogModal& t) {
            t.set_text(110, "Quotation");
            t.ok();
        });
        command(canvas, 602);
        left(canvas, 1, 2);
        drv.expect_dialog("VarTextDlg", [](test::DialogModal& t) {
            t.select(110, 5);
            t.ok();
        });
        command(canvas, 603);
        left(canvas, 5, 2);
        drv.expect_dialog("QuoteSheetHeaderDlg", [](test::DialogModal& t) {
            t.select(110, "ADDRESS:");
            t.ok();
        });
        command(canvas, 610);
        left(canvas, 1, 3);
        command(canvas, 605);  // a 3D view
        left(canvas, 1, 6);
        left(canvas, 3, 4);
        drv.expect_msgbox(IDYES, "Do you wish to create a new page?");
        // The five items so far stay on page 1, and those that follow go to page 2.
        command(canvas, QUOTE_CMD_ADDPAGE);
        command(canvas, 606);  // a 2D view
        left(canvas, 1, 4);
        left(canvas, 3.5, 1.5);
        command(canvas, 609);  // a multi object holding the rest
        left(canvas, 1, 9);
        left(canvas, 6, 5);
        QUOTE_ITEM& multi = quote_current_page().front();
        ASSERT_EQ(multi.type, QUOTE_MULTI_ITEM);
        QUOTE_ITEM graphic;
        graphic.type = QUOTE_GRAPHIC_ITEM;
        QUOTE_GRAPHIC g;
        std::snprintf(g.path.data(), g.path.size(), "/pictures/LOGO.BMP");
        g.scale = 2;
        graphic.data = g;
        QUOTE_ITEM file;
        file.type = QUOTE_TEXTFILE_ITEM;
        QUOTE_TEXTFILE f;
        std::snprintf(f.name.data(), f.name.size(), "/texts/TERMS.TXT");
        f.font = quote_initial_font();
        f.size = 9;
        file.data = f;
        QUOTE_ITEM report = file;
        report.type = QUOTE_REPORT_ITEM;
        // The report starts as a copy of the text file item. The name is cleared first so that no
        // end of the longer path is left behind the new, shorter one.
        std::get<QUOTE_TEXTFILE>(report.data).name = {};
        std::snprintf(std::get<QUOTE_TEXTFILE>(report.data).name.data(), 21, "PRICE");
        // Set directly on the item, without going through the multi object's own dialog.
        multi.items = {graphic, file, report};
        EXPECT_EQ(quote_template().page_count, 2);

        drv.expect_dialog("SaveFileDlg", [&](test::DialogModal& s) {
            s.set_text(1152, path);
            s.ok();
        });
        d.click(130);
        EXPECT_FALSE(quote_template().modified);
        // Taken while the editor is open, because closing empties the template.
        saved_bytes = quote_file_bytes(quote_template());
        d.click(IDCANCEL);
    });
    quote_template_editor(nullptr);
    ASSERT_EQ(drv.pending(), 0u);
    ASSERT_FALSE(saved_bytes.empty());
    EXPECT_TRUE(quote_current_page().empty());  // freed at Close

    // VANTREL.INI holds the path as the first recent template.
    std::string ini = ini_file_path();
    // Reads the settings file with a parser that is not the program's own. Strict mode rejects
    // repeated sections and keys, the names keep their case, and a percent sign in the path is
    // taken as it stands.
    std::string out = python_output("import configparser, sys\n"
                                    "p = configparser.ConfigParser(interpolation=None, strict=True)\n"
                                    "p.optionxform = str\n"
                                    "p.read(sys.argv[1], encoding='cp1252')\n"
                                    "print(p['QUOTE']['qs_previous1'])\n",
                                    {ini});
    EXPECT_EQ(out, path + "\n");

    drv.expect_dialog("QuoteTempDlg", [&](test::DialogModal& d) {
        drv.expect_menu([](test::MenuModal& m) { m.choose(550); });
        d.click(145);
        d.pump();
        const QUOTE_TEMPLATE& tpl = quote_template();
        EXPECT_EQ(tpl.name, "ROOFQUOTE");
        EXPECT_EQ(tpl.page_count, 2);
        // Equal bytes mean that every value written to the file survived being read back.
        EXPECT_EQ(quote_file_bytes(tpl), saved_bytes);
        ASSERT_EQ(tpl.pages[0].size(), 5u);
        // The newest item comes first: 3D view, header, variable, fixed text, line. The text,
        // added second of five, is therefore at index 3.
        EXPECT_EQ(std::get<QUOTE_FIXTEXT>(tpl.pages[0][3].data).text, "Quotation");
        EXPECT_EQ(tpl.pages[1].front().items.size(), 3u);
        // No question is expected here, as a template just opened has not been modified.
        d.click(IDCANCEL);
    });
    quote_template_editor(nullptr);
    EXPECT_EQ(drv.pending(), 0u);
}

TEST_F(QuoteEditorTest, GraphicScaleAndThe3DViewValues)
{
    auto& drv = test::driver();
    QUOTE_PAGE_METRICS& m = quote_page_metrics();
    m.ppi_x = m.ppi_y = 600;
    m.zoom = 6;
    QUOTE_ITEM graphic;
    graphic.type = QUOTE_GRAPHIC_ITEM;
    graphic.x1 = 1;
    graphic.y1 = 2;
    graphic.data = QUOTE_GRAPHIC{};
    struct ScaleCase {
        const char* typed;
        int scale;
    };
    // The scale is held between 1 and 12: 45 becomes 12, 0 becomes 1, and 7 is kept.
    for (const ScaleCase& c : {ScaleCase{"45", 12}, ScaleCase{"0", 1}, ScaleCase{"7", 7}}) {
        drv.expect_dialog("BITMAPDLG", [&](test::DialogModal& d) {
            EXPECT_EQ(d.caption(), "Graphic Properties");
            d.set_text(100, c.typed);
            d.ok();
        });
        ASSERT_EQ(edit_quote_item(nullptr, graphic, 0), 1);
        EXPECT_EQ(std::get<QUOTE_GRAPHIC>(graphic.data).scale, c.scale) << c.typed;
        // No image: the second corner is the first.
        EXPECT_DOUBLE_EQ(graphic.x2, graphic.x1);
    }

    QUOTE_ITEM view;
    view.type = QUOTE_VIEW3D_ITEM;
    ASSERT_EQ(edit_quote_item(nullptr, view, 1), 1);
    // Starts at 0 so that the drag below has to pass through zero.
    std::get<QUOTE_VIEW3D>(view.data).pan = 0;
    drv.expect_dialog("QUOTE3DVIEWDLG", [](test::DialogModal& d) {
        EXPECT_EQ(d.caption(), "Setup 3D View");
        EXPECT_EQ(d.text(120), "1.5");
        EXPECT_EQ(d.text(100), "0");
        // A 10-pixel drag to the right with the left button.
        SendMessageA(d.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
        SendMessageA(d.hwnd(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(110, 100));
        // Ten pixels to the right turn the pan back by 5 degrees, half a degree a pixel, and 0 - 5
        // wraps round to 355.
        EXPECT_EQ(d.text(100), "355");
        // More than the zoom allows: it is held at 2.0, as the stored distance shows.
        d.set_text(120, "2.5");
        d.ok();
    });
    ASSERT_EQ(edit_quote_item(nullptr, view, 0), 1);
    const auto& v = std::get<QUOTE_VIEW3D>(view.data);
    EXPECT_DOUBLE_EQ(v.pan, 355);
    EXPECT_DOUBLE_EQ(v.tilt, 45);
    EXPECT_DOUBLE_EQ(v.distance, 0.5);  // zoom 2.0
    drv.expect_dialog("QUOTE3DVIEWDLG", [](test::DialogModal& d) { d.cancel(); });
    // Cancel gives 0, and the item keeps the values from the OK before.
    EXPECT_EQ(edit_quote_item(nullptr, view, 0), 0);
    EXPECT_DOUBLE_EQ(std::get<QUOTE_VIEW3D>(view.data).distance, 0.5);
}

TEST_F(QuoteEditorTest, TheFontChooserStoresPointsAndTheCanvasHeightAndANewTextTakesTheLastFont)
{
    auto& drv = test::driver();
    HDC screen = GetDC(nullptr);
    ASSERT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
    ReleaseDC(nullptr, screen);
    QUOTE_PAGE_METRICS& m = quote_page_metrics();
    m.ppi_x = m.ppi_y = 600;
    m.zoom = 6;
    LOGFONTA font = quote_initial_font();
    std::int32_t size = 12;
    drv.expect_dialog("Font", [](test::DialogModal& d) {
        EXPECT_EQ(d.text(cdlg::kSize), "12");
        d.set_text(cdlg::kSize, "14");
        d.ok();
    });
    quote_choose_font(nullptr, font, size, false);
    EXPECT_EQ(size, 14);
    // 14 / 72 inch at 600 / 6 = 100 canvas pixels an inch is 19.4, kept as 19. A negative height
    // asks for the height of the characters, not of the whole cell.
    EXPECT_EQ(font.lfHeight, -19);  // 14 points at 600 pixels an inch over 6
    // Cancelled: the size stays.
    drv.expect_dialog("Font", [](test::DialogModal& d) {
        EXPECT_EQ(d.text(cdlg::kSize), "14");
        d.set_text(cdlg::kSize, "30");
        d.cancel();
    });
    // Called with the font just chosen, so the dialog starts at 14. After Cancel both the size and
    // the height must be as they were.
    quote_choose_font(nullptr, font, size, false);
    EXPECT_EQ(size, 14);
    EXPECT_EQ(font.lfHeight, -19);

    // A text's font chosen and the text OK'd: the next new text starts in it.
    QUOTE_ITEM text;
    text.type = QUOTE_FIXTEXT_ITEM;
    std::string face;
    drv.expect_dialog("FixTextDlg", [&](test::DialogModal& d) {
        d.set_text(110, "Roof");
        // Queued from inside the text dialog, since the font dialog opens on top of it when button
        // 120 is clicked.
        drv.expect_dialog("Font", [&](test::DialogModal& f) {
            const std::vector<std::string> faces = f.items(cdlg::kFace);
            ASSERT_FALSE(faces.empty());
            face = faces.back();
            f.select(cdlg::kFace, face);
            f.set_text(cdlg::kSize, "16");
            f.ok();
        });
        d.click(120);
        d.click(IDOK);  // Enter would press the focused Set Font button
    });
    ASSERT_EQ(edit_quote_item(nullptr, text, 1), 1);
    EXPECT_EQ(std::get<QUOTE_FIXTEXT>(text.data).size, 16);
    QUOTE_ITEM next;
    // Another kind of text than the one before, which shows that all share one default font. Its
    // dialog is OK'd without opening the font chooser.
    next.type = QUOTE_VARTEXT_ITEM;
    drv.expect_dialog("VarTextDlg", [](test::DialogModal& d) {
        d.select(110, 5);
        d.ok();
    });
    ASSERT_EQ(edit_quote_item(nullptr, next, 1), 1);
    const auto& v = std::get<QUOTE_VARTEXT>(next.data);
    EXPECT_EQ(v.size, 16);
    EXPECT_EQ(v.font.lfFaceName, face);
    EXPECT_EQ(std::get<QUOTE_FIXTEXT>(text.data).font.lfFaceName, face);
    EXPECT_EQ(drv.pending(), 0u);
}

TEST_F(QuoteEditorTest, TheChoosersStartInTheLastFoldersUsed)
{
    auto& drv = test::driver();
    namespace fs = std::filesystem;
    const std::string logos = documents() + "/Logos", texts = documents() + "/Texts";
    fs::create_directories(logos);
    fs::create_directories(texts);
    // The folder is stored with a slash at the end; the chooser shows it without.
    quote_settings().bmpdir = logos + "/";
    quote_settings().txtfiledir = texts + "/";

    QUOTE_ITEM graphic;
    graphic.type = QUOTE_GRAPHIC_ITEM;
    std::string shown;
    drv.expect_dialog("OpenDlg", [&](test::DialogModal& d) {
        shown = d.text(107);
        d.cancel();
    });
    // Cancelling the chooser for a new item gives 0, so there is no item to place.
    EXPECT_EQ(edit_quote_item(nullptr, graphic, 1), 0);
    EXPECT_EQ(shown, logos);

    QUOTE_ITEM file;
    file.type = QUOTE_TEXTFILE_ITEM;
    drv.expect_dialog("OpenDlg", [&](test::DialogModal& d) {
        shown = d.text(107);
        d.cancel();
    });
    EXPECT_EQ(edit_quote_item(nullptr, file, 1), 0);
    EXPECT_EQ(shown, texts);

    // A folder that has gone: the chooser starts where it usually does.
    quote_settings().bmpdir = documents() + "/Gone/";
    drv.expect_dialog("OpenDlg", [&](test::DialogModal& d) {
        shown = d.text(107);
        d.cancel();
    });
    EXPECT_EQ(edit_quote_item(nullptr, graphic, 1), 0);
    // The usual starting folder is not known here, so the test asks just that some folder is shown
    // and that it is not the missing one.
    EXPECT_NE(shown, documents() + "/Gone");
    EXPECT_FALSE(shown.empty());
    EXPECT_EQ(drv.pending(), 0u);
}

TEST_F(QuoteEditorTest, OnAPaletteDisplayTheCanvasRealisesTheThreeDPalette)
{
    SHADE_TABLE& t = shade_table();
    // The shade table is shared by the program, so its mode is put back after the loop.
    const int kept = t.palette_mode;
    for (int palette : {0, 1}) {
        // Set before the editor opens, because the editor already has its palette, or none, when
        // the body runs.
        t.palette_mode = palette;
        with_editor([&](test::DialogModal&, HWND canvas) {
            EXPECT_EQ(quote_editor_state().palette != nullptr, palette == 1);
            // The answer is 1 when the canvas realised a palette and 0 when it has none, the same
            // numbers as the mode being tried.
            EXPECT_EQ(SendMessageA(canvas, WM_QUERYNEWPALETTE, 0, 0), palette);
            // Asked again to show that the message neither makes a palette nor drops the one there
            // is.
            EXPECT_EQ(quote_editor_state().palette != nullptr, palette == 1);
            if (palette) {
                EXPECT_NE(t.brush[0], nullptr);
            }
        });
        // The palette belongs to the open editor and must be gone after the close, or the next
        // round would start with an old one.
        EXPECT_EQ(quote_editor_state().palette, nullptr);
    }
    t.palette_mode = kept;
}
