// The printer device: pens and text colours by drawing kind, and where
// labels and arcs land on the printed sheet.
#include <algorithm>

#include "planview/draw/devdraw.h"
#include "planview/draw/devtext.h"
#include "tests/planview/draw/draw_fixture.h"

namespace {

// Drawing is recorded in an enhanced metafile that stands in for the printer's context. A test
// either inspects that context directly or calls printed() to turn the recording into pixels.
class PrinterDraw : public PlotTest {
protected:
    static constexpr int DW = 1100, DH = 850;  // device units of the sheet: 10 world units each

    void SetUp() override
    {
        PlotTest::SetUp();
        set_device_range(DW, DH);
        PLOT_STATE& s = plot_state();
        for (std::size_t i = 0; i < s.printer_pens.size(); ++i) {
            // The pen's place in the array is its colour index, which lets the tests look up an
            // expected pen by a colour setting.
            s.printer_pens[i] = CreatePen(PS_SOLID, 1, colorindex_torgb(static_cast<int>(i)));
            s.printer_boldpens[i] = CreatePen(PS_SOLID, 2, colorindex_torgb(static_cast<int>(i)));
        }
        // With no file name the metafile is kept in memory.
        s.printer_dc = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        PLOT_STATE& s = plot_state();
        // The context is already null if printed() closed it. Otherwise it is closed here, which
        // yields a metafile handle that must be deleted in turn. This comes before the pens, since
        // a pen still selected into a context cannot be deleted.
        if (s.printer_dc)
            DeleteEnhMetaFile(CloseEnhMetaFile(s.printer_dc));
        for (std::size_t i = 0; i < s.printer_pens.size(); ++i) {
            DeleteObject(s.printer_pens[i]);
            DeleteObject(s.printer_boldpens[i]);
        }
        PlotTest::TearDown();
    }
    // Plays what was printed onto a white sheet of device pixels.
    std::vector<std::uint32_t> printed()
    {
        PLOT_STATE& s = plot_state();
        // Closing ends the recording and invalidates the context, so the pointer is cleared to
        // keep TearDown from closing it again. A test can therefore call this only once.
        HENHMETAFILE picture = CloseEnhMetaFile(s.printer_dc);
        s.printer_dc = nullptr;
        HDC sheet = CreateCompatibleDC(screen_);
        // Made from the screen because a new memory context holds a monochrome bitmap, and a
        // bitmap compatible with that would have no colours.
        HBITMAP bitmap = CreateCompatibleBitmap(screen_, DW, DH);
        HGDIOBJ old = SelectObject(sheet, bitmap);
        std::shared_ptr<gdi::Surface> surface = gdi_dc_surface(sheet);
        std::fill(surface->pixels.begin(), surface->pixels.end(), 0xFFFFFFu);
        PlayEnhMetaFile(sheet, picture, nullptr);  // at 1:1
        std::vector<std::uint32_t> pixels = surface->pixels;
        SelectObject(sheet, old);
        DeleteObject(bitmap);
        DeleteDC(sheet);
        DeleteEnhMetaFile(picture);
        return pixels;
    }
    static RECT ink_box(const std::vector<std::uint32_t>& px)
    {
        // Starts inside out, so a blank sheet leaves left at 1100 and right at -1. Right and
        // bottom are exclusive: a single inked pixel at (5, 7) gives 5, 7, 6, 8.
        RECT r{DW, DH, -1, -1};
        for (int y = 0; y < DH; ++y)
            for (int x = 0; x < DW; ++x)
                if (px[static_cast<std::size_t>(y * DW + x)] != 0xFFFFFFu) {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1);
                    r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        return r;
    }
};

}  // namespace

// The bold setting thickens only kind 0: kind 1 with bold on still expects the thin pen.
// Monochrome replaces both pen and text colour with index 0. Kind 2 leaves the text colour alone
// and kind 3 leaves the pen.
TEST_F(PrinterDraw, PensAndTextColoursByDrawingKind)
{
    PROGRAM_SETTINGS& ps = program_settings();
    PLOT_STATE& s = plot_state();
    const COLOR_SETTINGS& c = ps.colors;
    HDC dc = s.printer_dc;
    struct Case {
        int kind, bold, mono;
        HPEN pen;        // null: unchanged
        int text;        // -1: unchanged
    } cases[] = {
        {0, 1, 0, s.printer_boldpens[static_cast<std::size_t>(c.outline)], c.outline},
        {0, 0, 0, s.printer_pens[static_cast<std::size_t>(c.outline)], c.outline},
        {1, 1, 0, s.printer_pens[static_cast<std::size_t>(c.lowarea)], c.lowarea},
        {2, 1, 0, s.printer_pens[static_cast<std::size_t>(c.panel)], -1},
        {3, 1, 0, nullptr, c.lowarea},
        {6, 1, 0, s.printer_pens[static_cast<std::size_t>(c.detail)], c.detail},
        {9, 1, 0, s.printer_pens[static_cast<std::size_t>(c.letter)], c.letter},
        {20, 1, 0, s.printer_pens[0], 0},
        {1, 1, 1, s.printer_pens[0], 0},
        {0, 1, 1, s.printer_boldpens[0], 0},
    };
    OUTPUT_PASS pass(OUTDEV_PRINTER, 0);
    for (const Case& k : cases) {
        ps.printerplot_boldoutline = k.bold;
        ps.printerplot_monochrome = k.mono;
        // A pen and a text colour that the expected results do not use are put in first, so an
        // unchanged value can be told from one set by the previous case.
        SelectObject(dc, GetStockObject(NULL_PEN));
        SetTextColor(dc, RGB(1, 2, 3));
        dev_pen(nullptr, k.kind, 13, 13);  // the colour arguments are the screen's only
        EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), k.pen ? reinterpret_cast<HGDIOBJ>(k.pen) : GetStockObject(NULL_PEN))
            << k.kind;
        EXPECT_EQ(GetTextColor(dc), k.text == -1 ? RGB(1, 2, 3) : colorindex_torgb(k.text)) << k.kind;
    }
}

TEST_F(PrinterDraw, LabelStandsOnItsAnchorOnTheSheet)
{
    {
        OUTPUT_PASS pass(OUTDEV_PRINTER, 0);
        LTR_LABEL l;
        l.text = "EAVE";
        l.width = 12;
        l.height = 3;
        l.x = 6000;  // device (500, 400)
        l.y = 4000;
        l.align = 6;
        l.font_kind = 1;
        EXPECT_EQ(print_ltr(l), 1);
    }
    RECT r = ink_box(printed());
    // Stops here if nothing was printed, as the box would then be inside out.
    ASSERT_LT(r.left, r.right);
    EXPECT_NEAR(r.left, 500, 2);
    // The bottom is exclusive, so 401 allows ink down to row 400, the anchor's own row; the next
    // check keeps the letters from floating well above it.
    EXPECT_LE(r.bottom, 401);
    EXPECT_GT(r.bottom, 395);
    EXPECT_GT(r.right, 510);  // reads to the right on the sheet
}

TEST_F(PrinterDraw, ArcsOfAClosedConeAndOfAHugeRadius)
{
    {
        OUTPUT_PASS pass(OUTDEV_PRINTER, 0);
        dev_pen(nullptr, DRAW_PLANE, 0, 0);
        // Start and end on the same bearing: the whole circle (radius 20).
        dev_arc(nullptr, PNT2D{5800, 4000, 0}, PNT2D{6000, 4000, 0}, PNT2D{5800, 4000, 0});
    }
    RECT r = ink_box(printed());
    // The radius of 200 world units is 20 device units around (500, 400), so ink runs from 480 to
    // 520 across and 380 to 420 down; the exclusive right and bottom add one.
    EXPECT_NEAR(r.left, 480, 1);
    EXPECT_NEAR(r.right, 521, 1);
    EXPECT_NEAR(r.top, 380, 1);
    EXPECT_NEAR(r.bottom, 421, 1);

    // A radius of 30000 world units is 3000 device units: chords through the
    // printer's lines, which feed the preview too; the measuring pass only
    // records the arc.
    for (int measure : {0, 1}) {
        // Emptied for each pass, so that the calls checked below come from this arc alone. The
        // printer context is null by now, since printed() closed it, and only the recorded calls
        // are compared.
        feed_.calls.clear();
        OUTPUT_PASS pass(OUTDEV_PRINTER, measure);
        printer_arc(nullptr, PNT2D{5000, 4000, 0}, 30000, 0, 10);
        if (measure) {
            EXPECT_EQ(feed_.calls, (std::vector<std::string>{"arc 5000,4000 r30000 0..10"}));
        } else {
            // Ten degrees at 3000 device units is an arc about 524 units long, which has to be cut
            // into more than ten pieces.
            EXPECT_GT(feed_.calls.size(), 10u);
            PNT2D end;
            // The last chord must end exactly on the arc's end bearing; both sides are formatted
            // by the same function, so the texts can be compared directly.
            pnt_at_bearing(end, PNT2D{5000, 4000, 0}, 30000, 10);
            EXPECT_EQ(feed_.calls.back(), "line " + RecordingFeed::num(end.x) + "," + RecordingFeed::num(end.y));
        }
    }
}
