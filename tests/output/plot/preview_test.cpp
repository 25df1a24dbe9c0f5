/*
 * Exercises the plot preview: drawing calls are recorded as items in blocks, and each block can be
 * dragged, centred, scaled or saved at a new position. Recording goes to the current block, and -1
 * means none, so tests select a block, draw inside an output pass and deselect it. The blocks,
 * their offsets, the drag anchor and the overflow flag are shared global state, which the fixture
 * resets before each test. World x runs leftwards on the preview and y downwards, so a drag to the
 * right gives a negative x offset.
 */
#include <cstring>
#include <fstream>
#include <variant>

#include "planview/draw/devdraw.h"
#include "planview/draw/drawobjects.h"
#include "planview/draw/previewfeed.h"
#include "model/header.h"
#include "model/recfile.h"
#include "output/plot/plotjob_hooks.h"
#include "output/plot/plotout.h"
#include "output/plot/preview.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/user.h"
#include "tests/output/plot/plot_fixture.h"

// A printer plot of an A sheet on a preview of 1100 x 850 pixels (10
// world units a pixel) in a test parent holding the scale field 105.
class PreviewTest : public PlotFilesTest {
protected:
    void SetUp() override
    {
        PlotFilesTest::SetUp();
        pp_install();
        pp_freelists();
        pp_zerooffsets();
        pp_anchor() = 0;
        pp_overflow() = 0;
        pp_setcurblock(-1);
        program_settings().plot_plottype = PLOT_TYPE_PRINTER;
        set_plot_size(0);
        plot_state().plot_scale = 0.125;
        controls::ensure_classes();
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "PreviewParent";
        RegisterClassA(&wc);
        parent_ = CreateWindowExA(0, "PreviewParent", "Plot", WS_POPUP | WS_VISIBLE, 0, 0, 1300, 1000, nullptr,
                                  nullptr, nullptr, nullptr);
        CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, parent_,
                        reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(105)), nullptr, nullptr);
        register_plotpreview_class();
        preview_ = CreateWindowExA(0, PLOTPREVIEW_CLASS, "", WS_CHILD | WS_VISIBLE, 150, 50, 1100, 850, parent_,
                                   nullptr, nullptr, nullptr);
        ASSERT_NE(preview_, nullptr);
        ASSERT_EQ(pp_window(), preview_);
        // World x 11000 lies at the left edge and 0 at the right. World (3000, 3000) is thus at
        // pixel ((11000 - 3000) / 10, 3000 / 10) = (800, 300).
        set_worldwindow(11000, 8500, 0, 0);
    }
    void TearDown() override
    {
        // Destroying the parent takes the preview and the scale field with it.
        DestroyWindow(parent_);
        pp_freelists();
        pp_zerooffsets();
        install_preview_feed(nullptr);
        PlotFilesTest::TearDown();
    }
    // A preview pass drawing a line into a block.
    void record_line(int block, PNT2D p, PNT2D q)
    {
        pp_setcurblock(block);
        OUTPUT_PASS pass(OUTDEV_PRINTER, 1);
        dev_pen(nullptr, DRAW_BORDER, 0, 0);
        dev_line(nullptr, p, q, 0);
        // Deselecting the block keeps later drawing in the test from being added to it.
        pp_setcurblock(-1);
    }
    HWND parent_ = nullptr, preview_ = nullptr;
};

TEST_F(PreviewTest, PrimitivesRecordIntoTheCurrentBlockLessItsOffset)
{
    pp_blockoffset(PP_HEADERS) = {10, 20};
    std::ostringstream pen;
    // All pens share one stream, so the text is caught whichever pen dev_pen selects.
    plot_state().pen_files.fill(&pen);
    plot_state().out = &pen;
    {
        pp_setcurblock(PP_HEADERS);
        OUTPUT_PASS pass(OUTDEV_HPGL, 0);
        plot_state().hpgl_divisor = 10;
        dev_pen(nullptr, DRAW_HEADER, 0, 0);
        dev_line(nullptr, {1000, 2000}, {3000, 2000}, 0);
        dev_arc(nullptr, {4000, 2000}, {3000, 2000}, {2000, 2000});
    }
    // Drawn at world + offset x divisor, written and recorded divided.
    EXPECT_EQ(pen.str().substr(0, 48), "PU;PA110.0000,220.0000;\nPD;PA310.0000,220.0000;\n");
    const auto& items = pp_items(PP_HEADERS);
    ASSERT_EQ(items.size(), 2u);
    const auto& line = std::get<PP_LINE>(items[0]);
    EXPECT_DOUBLE_EQ(line.x1, 100);
    EXPECT_DOUBLE_EQ(line.y1, 200);
    EXPECT_DOUBLE_EQ(line.x2, 300);
    const auto& arc = std::get<PP_ARC>(items[1]);
    // The middle point of the three is the centre: 3000 / 10 = 300, and the radius is (4000 -
    // 3000) / 10 = 100.
    EXPECT_DOUBLE_EQ(arc.cx, 300);
    EXPECT_DOUBLE_EQ(arc.radius, 100);
    // No current block: no offset, nothing kept.
    pp_setcurblock(-1);
    pen.str("");
    {
        OUTPUT_PASS pass(OUTDEV_HPGL, 0);
        plot_state().hpgl_divisor = 1;
        dev_line(nullptr, {1, 2}, {3, 4}, 0);
    }
    EXPECT_EQ(pen.str(), "PU;PA1.0000,2.0000;\nPD;PA3.0000,4.0000;\n");
    EXPECT_EQ(pp_items(PP_HEADERS).size(), 2u);
    // The plot state outlives this test's stream, so its pointers are cleared before the stream
    // goes.
    plot_state().pen_files.fill(nullptr);
    plot_state().out = nullptr;
}

TEST_F(PreviewTest, DragMovesTheBlockByTheMouseWayOnlyWhenAccepted)
{
    record_line(PP_BORDER, {3000, 3000}, {5000, 3000});
    pp_anchor() = 1;  // the window centre (550, 425)
    struct Case {
        int button;
        PNT2D offset;
    };
    // The right button cancels and the left accepts. Cancelling comes first, so the accepted drag
    // still starts from a zero offset. From the anchor (550, 425) to (650, 475) is 100 pixels
    // right and 50 down, at 10 units a pixel (-1000, 500); the stop at (600, 440) on the way adds
    // nothing.
    for (Case c : {Case{VK_RBUTTON, {0, 0}}, Case{VK_LBUTTON, {-1000, 500}}}) {
        pp_startmove(PP_BORDER);
        ASSERT_TRUE(pp_dragging());
        test::driver().mouse_move(preview_, 600, 440);
        test::driver().click(preview_, 650, 475, c.button);
        EXPECT_FALSE(pp_dragging());
        EXPECT_NEAR(pp_blockoffset(PP_BORDER).x, c.offset.x, 1e-9);
        EXPECT_NEAR(pp_blockoffset(PP_BORDER).y, c.offset.y, 1e-9);
    }
    // An empty block is not dragged.
    pp_startmove(PP_CUTLIST);
    EXPECT_FALSE(pp_dragging());
}

// Items running into the bands outside the printable rectangle are cut at
// its edges, as the printed page cuts them: on a redraw and while a block
// is dragged, the bands show their grey and nothing else.
TEST_F(PreviewTest, ItemsAreCutAtThePrintableRectangle)
{
    record_line(PP_PLAN, {11000, 0}, {0, 8500});     // corner to corner
    record_line(PP_BORDER, {5500, 0}, {5500, 8500});  // down the middle, pixel column 550
    // PtInRect leaves out the right and bottom edges, so the last printable row is 809, hence the
    // bottom - 1 below.
    const RECT printable{25, 20, 1075, 810};
    pp_setprintable(printable.left, printable.top, printable.right, printable.bottom);
    auto band_faults = [&] {
        // Any pending paint must be carried out before the pixels are read.
        UpdateWindow(preview_);
        HDC dc = GetDC(preview_);
        int faults = 0;
        for (int y = 0; y < 850; ++y)
            for (int x = 0; x < 1100; ++x) {
                const POINT p{x, y};
                if (!PtInRect(&printable, p))
                    faults += GetPixel(dc, x, y) != RGB(192, 192, 192);
            }
        ReleaseDC(preview_, dc);
        return faults;
    };
    auto inked = [&](int x, int y) {
        HDC dc = GetDC(preview_);
        const COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(preview_, dc);
        // Ink is whatever is neither the white of the paper nor the grey of the bands.
        return c != RGB(255, 255, 255) && c != RGB(192, 192, 192);
    };
    pp_redraw();
    EXPECT_EQ(band_faults(), 0);
    // Drawn up to the edges.
    EXPECT_TRUE(inked(550, printable.top));
    EXPECT_TRUE(inked(550, printable.bottom - 1));
    pp_anchor() = 1;
    pp_startmove(PP_BORDER);
    ASSERT_TRUE(pp_dragging());
    // The block moves 50 pixels left and 25 up, so its line would run from row -25 to 825 and
    // still cross both the top and the bottom band.
    test::driver().mouse_move(preview_, 500, 400);
    EXPECT_EQ(band_faults(), 0);
    test::driver().click(preview_, 500, 400, VK_RBUTTON);
    EXPECT_FALSE(pp_dragging());
    EXPECT_EQ(band_faults(), 0);
}

TEST_F(PreviewTest, JCyclesTheSixAnchors)
{
    record_line(PP_BORDER, {3000, 3000}, {5000, 3000});  // first point at pixel (800, 300)
    pp_startmove(PP_BORDER);
    // Listed from anchor 1, because the first J leaves anchor 0: the window centre, the four
    // corners 5 pixels in, then the block's first point as anchor 0 comes round again.
    const POINT starts[] = {{550, 425}, {5, 5}, {1095, 5}, {1095, 845}, {5, 845}, {800, 300}};
    for (int i = 0; i < 6; ++i) {
        SendMessageA(preview_, WM_KEYDOWN, 'J', 0);
        EXPECT_EQ(pp_anchor(), (i + 1) % 6);
        EXPECT_TRUE(pp_dragging());
        POINT at{};
        GetCursorPos(&at);
        ScreenToClient(preview_, &at);
        EXPECT_EQ(at.x, starts[i].x) << i;
        EXPECT_EQ(at.y, starts[i].y) << i;
    }
    // Losing the focus cancels the drag, so the cursor jumps made by J leave no offset behind.
    SendMessageA(preview_, WM_KILLFOCUS, 0, 0);
    EXPECT_FALSE(pp_dragging());
    EXPECT_EQ(pp_blockoffset(PP_BORDER).x, 0);
}

TEST_F(PreviewTest, AutoScaleOfAWidePlanIsLimitedByTheWidth)
{
    // 4000 x 2000 world units on the 11000 x 8500 window: 0.8 / (4000 / 11000).
    record_line(PP_PLAN, {2000, 2000}, {6000, 2000});
    record_line(PP_PLAN, {6000, 2000}, {6000, 4000});
    double xmin, ymin, xmax, ymax;
    ASSERT_EQ(pp_blockextents(xmin, ymin, xmax, ymax), 1);
    EXPECT_EQ(xmax - xmin, 4000);
    // The plot job's preview pass runs once the field holds the new scale.
    static std::vector<std::string> passes;
    passes.clear();
    install_plot_hooks(
        [](HWND dialog) {
            char field[32];
            GetDlgItemTextA(dialog, 105, field, sizeof field);
            passes.emplace_back(field);
        },
        nullptr);
    EXPECT_EQ(pp_autoscale(parent_), 1);
    install_plot_hooks(nullptr, nullptr);
    char text[32];
    GetDlgItemTextA(parent_, 105, text, sizeof text);
    // The width allows a factor of 0.8 / (4000 / 11000) = 2.2 and the height 0.8 / (2000 / 8500) =
    // 3.4. The smaller one wins: 0.125 x 2.2 = 0.275.
    EXPECT_STREQ(text, "0.275000");
    EXPECT_EQ(passes, std::vector<std::string>{"0.275000"});
    // Autoscale drops the items drawn at the old scale and leaves it to the preview pass to record
    // new ones. The hook here draws nothing, so the block stays empty and the next call finds no
    // plan.
    EXPECT_TRUE(pp_items(PP_PLAN).empty());
    EXPECT_EQ(pp_autoscale(parent_), 0);  // no plan
}

TEST_F(PreviewTest, AutoCenterPutsThePlanMiddleOnTheSheetCentre)
{
    record_line(PP_PLAN, {2000, 2000}, {6000, 4000});
    // A text far out does not count.
    pp_setcurblock(PP_PLAN);
    pp_addtext(20000, 20000, "far", 0, 10, 5, "Arial");
    pp_setcurblock(-1);
    ASSERT_EQ(pp_items(PP_PLAN).size(), 2u);
    plot_sheetcenter() = {5500, 4250};
    pp_autocenter();
    // The line's middle is (4000, 3000), and the sheet centre less that gives (1500, 1250). Had
    // the text at 20000 counted, the middle would lie far beyond the sheet centre and the offsets
    // would turn negative.
    EXPECT_DOUBLE_EQ(pp_blockoffset(PP_PLAN).x, 1500);
    EXPECT_DOUBLE_EQ(pp_blockoffset(PP_PLAN).y, 1250);
}

TEST_F(PreviewTest, PrinterPointsBeyondSixteenBitsBringTheDpiWarning)
{
    HDC dc = CreateCompatibleDC(nullptr);
    PLOT_STATE& s = plot_state();
    s.printer_dc = dc;
    // 40000 device pixels over 11000 world units is about 3.64 a unit. As x is mirrored, world
    // 10000 lands near 3636, while world 100 lands near 39636, past the signed 16-bit limit of
    // 32767.
    s.device_right = 40000;
    s.device_bottom = 30000;
    {
        OUTPUT_PASS pass(OUTDEV_PRINTER, 0);
        dev_line(nullptr, {10000, 100}, {9000, 100}, 0);  // device x about 3600
    }
    EXPECT_EQ(pp_overflow(), 0);
    // No box is queued here, as none may appear while the overflow flag is 0.
    pp_dpiwarning();  // nothing to say
    {
        OUTPUT_PASS pass(OUTDEV_PRINTER, 0);
        dev_line(nullptr, {100, 100}, {200, 100}, 0);  // device x about 39600
    }
    EXPECT_EQ(pp_overflow(), 1);
    test::driver().expect_msgbox(IDOK, "try decreasing the print quality DPI.");
    pp_dpiwarning();
    EXPECT_EQ(test::driver().pending(), 0u);
    s.printer_dc = nullptr;
    DeleteDC(dc);
}

TEST_F(PreviewTest, SavedHeaderPositionsMoveOrdinaryHeadersOfTheSizeOnly)
{
    ASSERT_GE(h_opn(0), 0);
    h_copy_defaults();
    h_cls();
    // Add "%COMPANYNAME" as record 7.
    ASSERT_GE(h_opn(0), 0);
    HDR_REC company;
    std::strcpy(company.name, "%COMPANYNAME");
    company.index = 7;
    company.name_x = {100, 100, 100, 100, 100};
    company.value_x = {200, 200, 200, 200, 200};
    unsigned char buf[HDR_REC_SIZE];
    pack_hdr_rec(company, buf);
    put_file_rec(h_handle(), 7, HDR_REC_SIZE, HDR_FILE_HEADER, buf);
    // The count is the number of the last record: with 7, the reader below prints eight lines, for
    // records 0 to 7.
    h_set_count(7);
    // The file is closed before the script, a separate process, reads it.
    h_cls();
    const std::string script = program_file("xs.py");
    // Reads the file independently of the program's own code: a 2-byte prefix, then records of 436
    // bytes, taking two little-endian integers at byte 76 (Name X) and two at byte 116 (Value X).
    std::ofstream(script) << "import struct,sys\nd=open(sys.argv[1],'rb').read()\n"
                             "for i in range((len(d)-2)//436):\n"
                             "  o=2+i*436\n"
                             "  print(*struct.unpack_from('<2i',d,o+76),*struct.unpack_from('<2i',d,o+116))\n";
    const std::string read = "/usr/bin/python3 " + script + " " + project_file("MULT.HDR");
    std::string before = run(read);

    // The headers an inch to the left, the cut list moved too.
    pp_blockoffset(PP_HEADERS) = {1000, 0};
    pp_blockoffset(PP_CUTLIST) = {0, 500};
    test::driver().expect_msgbox(IDCANCEL, "About to Save New Positions to Header Layout.");
    // Cancel must leave both the file and the offsets alone; the second save relies on the offsets
    // still being there.
    EXPECT_EQ(save_headerpositions(parent_), 0);
    EXPECT_EQ(run(read), before);
    test::driver().expect_msgbox(IDOK, "About to Save New Positions to Header Layout.");
    EXPECT_EQ(save_headerpositions(parent_), 1);
    EXPECT_EQ(test::driver().pending(), 0u);
    // Columns: Name X of A and B, Value X of A and B.
    EXPECT_EQ(run(read), "10000 10000 9000 9000\n"      // cut list: moved down only
                         "4750 3750 2500 1500\n"        // total area
                         "0 0 0 0\n"                    // drawing area
                         "0 0 1000 1000\n"              // detail materials
                         "12000 11000 10500 9500\n"     // PROJECT:
                         "12000 11000 10500 9500\n"     // ADDRESS:
                         "12000 11000 10500 9500\n"     // ARCHITECT:
                         "100 100 1200 200\n")          // %COMPANYNAME: its value only
        << before;
    EXPECT_EQ(pp_blockoffset(PP_HEADERS).x, 0);  // saved moves are not applied again
    EXPECT_EQ(pp_blockoffset(PP_CUTLIST).y, 0);
}

TEST_F(PreviewTest, WindowTakesTheFreeAreaAtTheSheetsAspect)
{
    // Group box 205 at (10, 10)-(140, 400): the free area starts at x 150,
    // y 10 and is 1140 x 980 in the 1300 x 1000 parent.
    CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 10, 10, 130, 390, parent_,
                    reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(205)), nullptr, nullptr);
    // The fixture's preview has a fixed size, so it makes way for one that the program creates and
    // places itself.
    DestroyWindow(preview_);
    HWND preview = pp_createwindow(parent_);
    ASSERT_EQ(pp_window(), preview);
    struct Case {
        double xrange, yrange;
        RECT expected;
    };
    // At 11000 x 8500 the full width of 1140 needs a height of 1140 x 8500 / 11000 = 880, so the
    // bottom is 10 + 880 = 890. A square sheet that wide would need 1140 of the 980 available, so
    // the height decides and the right edge is 150 + 980 = 1130.
    const Case cases[] = {
        {11000, 8500, {150, 10, 1290, 890}},   // width-limited
        {11000, 11000, {150, 10, 1130, 990}},  // height-limited
    };
    for (const Case& c : cases) {
        set_worldwindow(c.xrange, c.yrange, 0, 0);
        pp_sizewindow(parent_);
        RECT r{};
        GetWindowRect(preview, &r);
        // GetWindowRect answers in screen coordinates; both corners are turned into the parent's,
        // in which the expected values are given.
        MapWindowPoints(nullptr, parent_, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
}
