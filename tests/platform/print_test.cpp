// Printing: vector DCs, printer DCs making PDF pages, "PDF File", and CUPS
// (a private scheduler) as the printers behind the spooler calls.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>

#include <unistd.h>

#include "platform/gdi.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/vector.h"
#include "platform/kernel.h"
#include "platform/winspool.h"
#include "tests/support/pdf_tools.h"
#include "tests/support/print_env.h"
#include "tests/support/private_cups.h"
#include "tests/support/recording_sink.h"

namespace {

// A printable area of 8 by 10 inches: 2400 / 300 and 3000 / 300.
gdi::DeviceCaps printer_caps()
{
    gdi::DeviceCaps caps;
    caps.horzres = 2400;
    caps.vertres = 3000;
    caps.logpixelsx = caps.logpixelsy = 300;
    return caps;
}

// Keeps the end points of moves and lines and drops other operations, so a rectangle compares as
// its four corners.
std::vector<std::pair<double, double>> points(const gdi::VectorPath& p)
{
    std::vector<std::pair<double, double>> out;
    for (const auto& op : p.ops)
        if (op.kind == gdi::VectorPath::Op::Move || op.kind == gdi::VectorPath::Op::Line)
            out.emplace_back(op.x, op.y);
    return out;
}

using Points = std::vector<std::pair<double, double>>;

// Draws on a DC whose output goes to a recording sink; the tests read the paths, text runs and
// images back from the sink. The built-in font engine is chosen so that glyph advances are fixed
// numbers.
class VectorDc : public ::testing::Test {
protected:
    void SetUp() override
    {
        gdi::set_font_engine(gdi::FontEngineKind::Builtin);
        sink = std::make_shared<RecordingSink>();
        dc = gdi_create_vector_dc(sink, printer_caps());
    }
    void TearDown() override { DeleteDC(dc); }
    std::shared_ptr<RecordingSink> sink;
    HDC dc = nullptr;
};

TEST_F(VectorDc, FiguresKeepTheRasterGeometry)
{
    // Thin pens run through pixel centres; fills cover the pixels the raster fills.
    MoveToEx(dc, 10, 20, nullptr);
    // The end lies beyond the 2400 pixels of the device and is still recorded in full, with half a
    // pixel added to reach the pixel centre.
    LineTo(dc, 3010, 20);
    ASSERT_EQ(sink->paths.size(), 1u);
    EXPECT_EQ(points(sink->paths[0].path), (Points{{10.5, 20.5}, {3010.5, 20.5}}));
    ASSERT_TRUE(sink->paths[0].stroke);
    EXPECT_EQ(sink->paths[0].stroke->width, 1);
    EXPECT_FALSE(sink->paths[0].fill);

    sink->paths.clear();
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(dc, red);
    Rectangle(dc, 10, 10, 50, 30);
    // One call gives two paths, the fill first and the outline over it. The right and bottom edges
    // are exclusive: the last pixel column is 49, so the outline runs at 49.5 while the fill
    // reaches 50.
    ASSERT_EQ(sink->paths.size(), 2u);
    EXPECT_EQ(points(sink->paths[0].path), (Points{{10, 10}, {50, 10}, {50, 30}, {10, 30}}));
    EXPECT_EQ(sink->paths[0].fill->colour, RGB(255, 0, 0));
    EXPECT_EQ(points(sink->paths[1].path), (Points{{10.5, 10.5}, {49.5, 10.5}, {49.5, 29.5}, {10.5, 29.5}}));

    // A wide pen: round ends, its width in device pixels.
    sink->paths.clear();
    HPEN wide = CreatePen(PS_SOLID, 6, RGB(0, 0, 255));
    HGDIOBJ old_pen = SelectObject(dc, wide);
    // The fill spans 0 to 41, a radius of 20.5. The outline runs from pixel centre 0.5 to 40.5, a
    // radius of 20.
    Ellipse(dc, 0, 0, 41, 21);
    ASSERT_EQ(sink->paths.size(), 2u);
    const auto& fill_arc = sink->paths[0].path.ops[0];
    EXPECT_EQ(fill_arc.kind, gdi::VectorPath::Op::Arc);
    EXPECT_DOUBLE_EQ(fill_arc.cx, 20.5);
    EXPECT_DOUBLE_EQ(fill_arc.rx, 20.5);
    EXPECT_DOUBLE_EQ(fill_arc.ry, 10.5);
    EXPECT_TRUE(sink->paths[1].stroke->round);
    EXPECT_EQ(sink->paths[1].stroke->width, 6);
    EXPECT_DOUBLE_EQ(sink->paths[1].path.ops[0].rx, 20);
    // GDI objects must not be deleted while a DC has them selected, so the old pen and brush go
    // back first.
    SelectObject(dc, old_pen);
    SelectObject(dc, old);
    DeleteObject(wide);
    DeleteObject(red);

    // Nothing shows for a null pen and brush, nor for R2_NOP.
    sink->paths.clear();
    SelectObject(dc, GetStockObject(NULL_PEN));
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, 0, 0, 10, 10);
    // A visible pen again, so that R2_NOP alone is what keeps the next line out of the sink.
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SetROP2(dc, R2_NOP);
    LineTo(dc, 5, 5);
    EXPECT_TRUE(sink->paths.empty());
}

TEST_F(VectorDc, TextRunsPlaceEachGlyphAtTheScreenAdvance)
{
    // A negative height asks for the character height itself, here 40 pixels. The advance is then
    // (40 + 1) / 2 = 20 in whole numbers, which gives the offsets checked below.
    HFONT font = CreateFontA(-40, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    SelectObject(dc, font);
    // With baseline alignment the y given is the y of the run; from the default top alignment the
    // font's ascent would come into it.
    SetTextAlign(dc, TA_BASELINE);
    TextOutA(dc, 100, 200, "Ridge", 5);
    ASSERT_EQ(sink->runs.size(), 1u);
    const auto& run = sink->runs[0];
    EXPECT_EQ(run.text, "Ridge");
    EXPECT_DOUBLE_EQ(run.x, 100);
    EXPECT_DOUBLE_EQ(run.y, 200);
    // The built-in face advances every character by (H + 1) / 2.
    EXPECT_EQ(run.offsets, (std::vector<double>{0, 20, 40, 60, 80}));
    DeleteObject(font);
}

TEST_F(VectorDc, BlitsBecomeImagesOverTheirRectangle)
{
    HDC screen = gdi_create_screen_dc();
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 4, 1);
    HGDIOBJ old = SelectObject(mem, bitmap);
    SetPixel(mem, 0, 0, RGB(255, 0, 0));
    SetStretchBltMode(dc, COLORONCOLOR);
    // The image keeps its four source pixels and carries the target size separately, so the
    // scaling is left to whoever draws it. COLORONCOLOR is what makes it not smooth.
    StretchBlt(dc, 0, 0, 400, 100, mem, 0, 0, 4, 1, SRCCOPY);
    ASSERT_EQ(sink->images.size(), 1u);
    const auto& image = sink->images[0];
    EXPECT_EQ(image.width, 400);
    EXPECT_EQ(image.height, 100);
    EXPECT_EQ(image.pixels.width, 4);
    // Image pixels hold red in the high byte, unlike a COLORREF, where RGB(255, 0, 0) is 0x0000FF.
    EXPECT_EQ(image.pixels.at(0, 0), 0xFF0000u);
    EXPECT_FALSE(image.smooth);
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
    gdi_release_window_dc(screen);
}

TEST_F(VectorDc, APictureRecordedIntoAnotherStartsFromFreshState)
{
    // A plot picture played into a page starts with the default pen, even
    // where the page had another selected (and the page gets its pen back).
    HDC plot = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
    MoveToEx(plot, 0, 0, nullptr);
    LineTo(plot, 100, 0);
    HENHMETAFILE picture = CloseEnhMetaFile(plot);
    HDC page = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
    HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    // Selected before the picture is played, so a pen leaking into the picture would turn its line
    // red.
    SelectObject(page, red);
    PlayEnhMetaFile(page, picture, nullptr);
    // Drawn after the picture with no new selection: it comes out red only if playing has given
    // the page its own pen back.
    LineTo(page, 0, 50);
    HENHMETAFILE recorded = CloseEnhMetaFile(page);
    auto out = replay(recorded, 1024, 768, 96);
    ASSERT_EQ(out->paths.size(), 2u);
    EXPECT_EQ(out->paths[0].stroke->colour, RGB(0, 0, 0));
    EXPECT_EQ(out->paths[1].stroke->colour, RGB(255, 0, 0));
    DeleteEnhMetaFile(recorded);
    DeleteEnhMetaFile(picture);
    DeleteObject(red);
}

// Prints through the Windows calls and then reads back the files and notices collected by env. The
// font engine is a global setting, so TearDown returns to the built-in one for the tests that
// count on its advances.
class PrintTest : public ::testing::Test {
protected:
    void SetUp() override { gdi::set_font_engine(gdi::FontEngineKind::FreeType); }
    void TearDown() override { gdi::set_font_engine(gdi::FontEngineKind::Builtin); }

    // Gives a DC the caller must delete, or null if no printer has that name.
    HDC printer(const char* name, bool landscape = false)
    {
        HANDLE h = nullptr;
        if (!OpenPrinterA(name, &h, nullptr))
            return nullptr;
        DEVMODEA dm{};
        // Fills dm with the printer's own settings first. For landscape only the orientation is
        // then changed and the whole structure passed in and out again, so that the driver can
        // merge it with the rest.
        DocumentPropertiesA(nullptr, h, nullptr, &dm, nullptr, DM_OUT_BUFFER);
        if (landscape) {
            dm.dmOrientation = DMORIENT_LANDSCAPE;
            DocumentPropertiesA(nullptr, h, nullptr, &dm, &dm, DM_IN_BUFFER | DM_OUT_BUFFER);
        }
        ClosePrinter(h);
        return CreateDCA(nullptr, name, nullptr, &dm);
    }
    static int start(HDC dc, const char* title)
    {
        DOCINFOA doc{sizeof(DOCINFOA), title, nullptr, nullptr, 0};
        return StartDocA(dc, &doc);
    }
    std::string saved(const std::string& name) const { return env.documents() + "/" + name; }
    // Documents being written live in the temporary folder until delivered.
    std::vector<std::string> printing_leftovers() const
    {
        std::vector<std::string> out;
        // A search backwards from position 0 can match only at the start, so this tests for a
        // prefix. The checks on notices and page sizes below use the same form.
        for (const auto& f : PrintEnvironment::files(env.temp()))
            if (f.rfind("vantrel-print-", 0) == 0)
                out.push_back(f);
        return out;
    }

    // Built before SetUp runs and destroyed after TearDown. Each notice is a pair: its text, and a
    // flag that is true for a failure.
    PrintEnvironment env;
};

TEST_F(PrintTest, PdfFileAlwaysExistsAndCupsAbsentNeverWaits)
{
    auto t0 = std::chrono::steady_clock::now();
    DWORD needed = 0, count = 0;
    BYTE probe[1];
    // One byte is too small, so the call fails but stores the size needed, which the second call
    // uses. The strings of the result lie in the same buffer, which must outlive info.
    EXPECT_FALSE(EnumPrintersA(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, probe, 1, &needed, &count));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(EnumPrintersA(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, buffer.data(), needed,
                              &needed, &count));
    ASSERT_EQ(count, 1u);
    auto* info = reinterpret_cast<PRINTER_INFO_2A*>(buffer.data());
    EXPECT_STREQ(info->pPrinterName, "PDF File");
    EXPECT_EQ(info->pServerName, nullptr);
    EXPECT_EQ(std::string(info->pPortName), env.documents());
    char name[64];
    DWORD size = sizeof name;
    ASSERT_TRUE(GetDefaultPrinterA(name, &size));
    EXPECT_STREQ(name, "PDF File");
    // The parts are name, driver and port, separated by commas; for this printer the port is the
    // documents folder.
    EXPECT_EQ(default_printer_device(), "PDF File,PDF," + env.documents());
    EXPECT_EQ(CreateDCA(nullptr, "beta", nullptr, nullptr), nullptr);
    // The limit covers all the calls since t0, including the attempt to open a printer that does
    // not exist.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
}

TEST_F(PrintTest, TheSheetIsTheSystemsPaperAtThreeHundredDpi)
{
    // Points turn into pixels by 300 / 72: 612 points give 2550, and 595.276 give 2480.3, rounded
    // to 2480.
    struct Case {
        const char* paper;
        bool landscape;
        const char* page_size;  // pdfinfo's
        int width, height;      // PHYSICALWIDTH, PHYSICALHEIGHT
    };
    const Case cases[] = {
        {"letter", false, "612 x 792 pts", 2550, 3300},
        {"a4", false, "595.276 x 841.89 pts", 2480, 3508},
        {"a4", true, "841.89 x 595.276 pts", 3508, 2480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.paper) + (c.landscape ? " landscape" : ""));
        // Set before the DC is made, so that its measures follow this case's paper.
        setenv("PAPERSIZE", c.paper, 1);
        HDC dc = printer("PDF File", c.landscape);
        EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), c.width);
        EXPECT_EQ(GetDeviceCaps(dc, PHYSICALHEIGHT), c.height);
        // A quarter inch all round.
        EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETX), 75);
        // Two margins of 75 pixels come off each direction: letter paper leaves 2550 - 150 = 2400.
        EXPECT_EQ(GetDeviceCaps(dc, HORZRES), c.width - 150);
        EXPECT_EQ(GetDeviceCaps(dc, VERTRES), c.height - 150);
        // Each case has its own title, since a repeated one would be saved under a numbered name
        // and the check would read the wrong file.
        std::string title = std::string("Sheet ") + c.paper + (c.landscape ? " L" : "");
        start(dc, title.c_str());
        StartPage(dc);
        EndPage(dc);
        EndDoc(dc);
        DeleteDC(dc);
        EXPECT_EQ(pdf_info(saved(title + ".pdf"), "Page size").rfind(c.page_size, 0), 0u)
            << pdf_info(saved(title + ".pdf"), "Page size");
    }
}

TEST_F(PrintTest, LandscapePageKeepsTrueLengthsAndOrientation)
{
    HDC dc = printer("PDF File", true);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 300);
    EXPECT_GT(GetDeviceCaps(dc, PHYSICALWIDTH), GetDeviceCaps(dc, PHYSICALHEIGHT));
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES) + 2 * GetDeviceCaps(dc, PHYSICALOFFSETX), GetDeviceCaps(dc, PHYSICALWIDTH));
    ASSERT_GT(start(dc, "Plot"), 0);
    StartPage(dc);
    // Ten inches at 300 dots per inch.
    HPEN pen = CreatePen(PS_SOLID, 3, RGB(0, 0, 0));
    SelectObject(dc, pen);
    // The landscape sheet is 11 inches or 3300 pixels wide, and 3150 without its margins, so the
    // line ends right at the edge of the printable area.
    MoveToEx(dc, 150, 300, nullptr);
    LineTo(dc, 150 + 3000, 300);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    DeleteObject(pen);

    std::string pdf = saved("Plot.pdf");
    EXPECT_EQ(pdf_info(pdf, "Page size").rfind("792 x 612 pts", 0), 0u) << pdf_info(pdf, "Page size");
    GreyImage page = pdf_render(pdf, 100);
    ASSERT_GT(page.width, page.height);
    // Finds the widest dark extent in any row. At 100 dpi the three-pixel pen is about one pixel
    // thick and may be smoothed to grey, hence a threshold above the middle. Ten inches should
    // measure 1000 pixels.
    int best = 0;
    for (int y = 0; y < page.height; ++y) {
        int first = -1, last = -1;
        for (int x = 0; x < page.width; ++x)
            if (page.at(x, y) < 160) {
                if (first < 0)
                    first = x;
                last = x;
            }
        if (first >= 0)
            best = std::max(best, last - first + 1);
    }
    EXPECT_NEAR(best, 1000, 2);
    ASSERT_EQ(env.notices.size(), 1u);
    EXPECT_EQ(env.notices[0], std::make_pair("Saved Plot.pdf in " + env.documents(), false));
}

TEST_F(PrintTest, AClipRectangleRecordedInAPictureCutsThePrintedPage)
{
    // A picture cut to the middle inch of a line three inches long, then
    // a line after RestoreDC, uncut; played on the page as a plot is.
    HDC dc = printer("PDF File", true);
    ASSERT_NE(dc, nullptr);
    // The printer DC is the reference device, so the picture is recorded in the page's own pixels,
    // 300 to the inch.
    HDC picture = CreateEnhMetaFileA(dc, nullptr, nullptr, nullptr);
    HPEN pen = CreatePen(PS_SOLID, 9, RGB(0, 0, 0));
    SelectObject(picture, pen);
    // The first save and restore must undo an empty clip region. If it stayed, the second round
    // could not give SIMPLEREGION, because clipping only ever intersects with what is there.
    int level = SaveDC(picture);
    EXPECT_EQ(IntersectClipRect(picture, 600, 0, 900, 2000), SIMPLEREGION);
    EXPECT_EQ(IntersectClipRect(picture, 0, 0, 300, 2000), NULLREGION);  // within the first: nothing left
    RestoreDC(picture, level);
    SaveDC(picture);
    EXPECT_EQ(IntersectClipRect(picture, 600, 0, 900, 2000), SIMPLEREGION);
    MoveToEx(picture, 300, 300, nullptr);
    LineTo(picture, 1200, 300);
    // -1 means the most recent save, so the next line is drawn without the clip.
    RestoreDC(picture, -1);
    MoveToEx(picture, 300, 600, nullptr);
    LineTo(picture, 1200, 600);
    HENHMETAFILE played = CloseEnhMetaFile(picture);
    ASSERT_GT(start(dc, "Clip"), 0);
    StartPage(dc);
    // The whole printable area, matching the reference device, so the picture plays at its true
    // size.
    RECT area{0, 0, GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)};
    PlayEnhMetaFile(dc, played, &area);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    // Read while the DC still exists: 75 / 3 = 25 pixels in the rendering.
    const int offset = GetDeviceCaps(dc, PHYSICALOFFSETX) / 3;  // page pixels at 100 dpi
    DeleteDC(dc);
    DeleteEnhMetaFile(played);
    DeleteObject(pen);

    GreyImage page = pdf_render(saved("Clip.pdf"), 100);
    ASSERT_GT(page.width, 0);
    // First and last dark column of a row, or -1 for both when the row is blank.
    auto run = [&](int y) {
        int first = -1, last = -1;
        for (int x = 0; x < page.width; ++x)
            if (page.at(x, y) < 128) {
                if (first < 0)
                    first = x;
                last = x;
            }
        return std::make_pair(first, last);
    };
    // The cut line is 300 units or 100 rendered pixels long, the whole one 900 units or 300
    // pixels. The limits 150 and 250 lie between, and the test for a negative row keeps the first
    // match of each.
    int cut_row = -1, whole_row = -1;
    for (int y = 0; y < page.height; ++y) {
        auto [f, l] = run(y);
        if (f < 0)
            continue;
        if (l - f + 1 < 150 && cut_row < 0)
            cut_row = y;
        if (l - f + 1 > 250 && whole_row < 0)
            whole_row = y;
    }
    ASSERT_GE(cut_row, 0);
    ASSERT_GE(whole_row, 0);
    EXPECT_LT(cut_row, whole_row);  // the cut line is the upper one
    // Clip edges 600 and 900 become columns 200 and 300, so with the margin of 25 the cut line
    // runs from 225 to 325. The whole line runs from 125 to 425.
    EXPECT_NEAR(run(cut_row).first, offset + 200, 2);
    EXPECT_NEAR(run(cut_row).second, offset + 300, 2);
    EXPECT_NEAR(run(whole_row).first, offset + 100, 2);
    EXPECT_NEAR(run(whole_row).second, offset + 400, 2);
}

TEST(GdiClip, AMemoryDcIsCutToItsClipRectangleUntilRestored)
{
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(mem, 40, 20);
    SelectObject(mem, bitmap);
    RECT all{0, 0, 40, 20};
    FillRect(mem, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    int level = SaveDC(mem);
    // Right and bottom are exclusive: columns 10 to 29 and rows 5 to 14 stay open to drawing.
    EXPECT_EQ(IntersectClipRect(mem, 10, 5, 30, 15), SIMPLEREGION);
    FillRect(mem, &all, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // Restored before the pixels are read, because GetPixel reports an invalid colour outside the
    // clip region.
    RestoreDC(mem, level);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            EXPECT_EQ(GetPixel(mem, x, y), (x >= 10 && x < 30 && y >= 5 && y < 15) ? RGB(0, 0, 0) : RGB(255, 255, 255))
                << x << "," << y;
    FillRect(mem, &all, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));  // restored: the whole bitmap
    EXPECT_EQ(GetPixel(mem, 0, 0), RGB(0, 0, 0));
    // The DC goes first, so the bitmap is no longer selected when it is deleted.
    DeleteDC(mem);
    DeleteObject(bitmap);
}

TEST_F(PrintTest, TextStaysTextWithTheScreensGlyphPositions)
{
    const char* line = "Valley flashing 26 ga, 10 ft lengths with hemmed edges";
    HFONT font = CreateFontA(-50, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");  // 12 points at 300 dpi
    // On the screen: where each word starts.
    HDC screen = gdi_create_screen_dc();
    HGDIOBJ old = SelectObject(screen, font);
    // A word starts where the text before it ends, so the extent of the first i characters plus
    // the 200 used in TextOutA is its expected x. The index is kept because the tolerance grows
    // with the glyphs already placed.
    std::vector<std::pair<double, std::size_t>> starts;  // x, glyphs before
    for (std::size_t i = 0, n = std::strlen(line); i < n; ++i)
        if (line[i] != ' ' && (i == 0 || line[i - 1] == ' ')) {
            SIZE s{};
            GetTextExtentPoint32A(screen, line, static_cast<int>(i), &s);
            starts.emplace_back(200 + s.cx, i);
        }
    SelectObject(screen, old);
    gdi_release_window_dc(screen);

    HDC dc = printer("PDF File");
    ASSERT_NE(dc, nullptr);
    int offset_x = GetDeviceCaps(dc, PHYSICALOFFSETX);
    start(dc, "Words");
    StartPage(dc);
    SelectObject(dc, font);
    TextOutA(dc, 200, 400, line, static_cast<int>(std::strlen(line)));
    EndPage(dc);
    EndDoc(dc);
    DeleteDC(dc);
    DeleteObject(font);

    auto words = pdf_words(saved("Words.pdf"));
    system(("cp '" + saved("Words.pdf") + "' /tmp/words.pdf").c_str());
    // PDF positions are in points from the edge of the sheet: 300 / 72 turns them into pixels, and
    // taking off the margin gives DC coordinates. "Valley" at 200 with a margin of 75 lies at 275
    // pixels, or 66 points. "edges" has 49 characters before it and so may be off by 0.5 + 0.03 *
    // 49 = 1.97 pixels.
    ASSERT_EQ(words.size(), starts.size());
    EXPECT_EQ(words[0].text, "Valley");
    EXPECT_EQ(words.back().text, "edges");
    // PDF places glyphs in thousandths of an em: a few hundredths of a pixel
    // a glyph at most (cairo's own advances would drift seven pixels here).
    for (std::size_t i = 0; i < words.size(); ++i)
        EXPECT_NEAR(words[i].x_min * 300 / 72 - offset_x, starts[i].first, 0.5 + 0.03 * starts[i].second)
            << words[i].text;
}

TEST_F(PrintTest, TheDcsStateCarriesOverPages)
{
    HDC dc = printer("PDF File");
    HFONT big = CreateFontA(-100, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");  // 24 points
    // Selected once, before the document starts. Nothing selects it again for the second page, so
    // the height of "TWO" shows whether the font was kept.
    SelectObject(dc, big);
    start(dc, "Pages");
    for (const char* word : {"ONE", "TWO"}) {
        StartPage(dc);
        TextOutA(dc, 0, 0, word, 3);
        EndPage(dc);
    }
    EndDoc(dc);
    DeleteDC(dc);
    DeleteObject(big);
    for (int page = 1; page <= 2; ++page) {
        auto words = pdf_words(saved("Pages.pdf"), page);
        ASSERT_EQ(words.size(), 1u);
        // The box of a word is about as high as the font size; 100 pixels at 300 dpi are 24
        // points.
        EXPECT_NEAR(words[0].y_max - words[0].y_min, 24, 3) << words[0].text;
    }
}

TEST_F(PrintTest, DocumentsNeverOverwriteAndLeaveNothingHalfWritten)
{
    // Prints one document from start to end on a new DC and returns what EndDoc gave. Without a
    // page the document is only opened and closed.
    auto print_one = [&](const char* title, bool page) {
        HDC dc = printer("PDF File");
        start(dc, title);
        if (page) {
            StartPage(dc);
            TextOutA(dc, 0, 0, "x", 1);
            EndPage(dc);
        }
        int r = EndDoc(dc);
        DeleteDC(dc);
        return r;
    };
    EXPECT_GT(print_one("Report", true), 0);
    EXPECT_GT(print_one("Report", true), 0);
    EXPECT_GT(print_one("a/b", true), 0);
    // A document without pages prints nothing.
    EXPECT_GT(print_one("Empty", false), 0);
    // The second "Report" gets a number instead of replacing the first, and the slash becomes an
    // underscore, as it cannot stand in a file name. "Empty" leaves no file although its EndDoc
    // succeeds.
    EXPECT_EQ(PrintEnvironment::files(env.documents()),
              (std::vector<std::string>{"Report (2).pdf", "Report.pdf", "a_b.pdf"}));
    EXPECT_EQ(env.notices.back(), std::make_pair(std::string("Nothing printed: \"Empty\" has no pages."), false));

    // Aborted, stopped by the abort procedure, or dropped with the DC: no file anywhere.
    HDC dc = printer("PDF File");
    start(dc, "Aborted");
    StartPage(dc);
    EndPage(dc);
    EXPECT_GT(AbortDoc(dc), 0);
    // The procedure asks to stop, which EndPage reports as SP_APPABORT. The document is over by
    // then, so EndDoc has nothing to end and gives SP_ERROR.
    SetAbortProc(dc, [](HDC, int) -> BOOL { return FALSE; });
    start(dc, "Stopped");
    StartPage(dc);
    EXPECT_EQ(EndPage(dc), SP_APPABORT);
    EXPECT_EQ(EndDoc(dc), SP_ERROR);
    // Taken away again so that deleting the DC is what ends the next document, with its page still
    // open.
    SetAbortProc(dc, nullptr);
    start(dc, "Dropped");
    StartPage(dc);
    DeleteDC(dc);
    EXPECT_EQ(PrintEnvironment::files(env.documents()).size(), 3u);
    EXPECT_TRUE(printing_leftovers().empty());
}

TEST_F(PrintTest, AFolderThatCannotTakeTheFileFailsCleanly)
{
    // The home folder (no documents folder configured) is a file.
    std::string not_a_folder = env.temp() + "/home-file";
    write_file(not_a_folder, "");
    setenv("HOME", not_a_folder.c_str(), 1);
    // The folder settings are looked up here and none are written, so the documents folder falls
    // back to HOME.
    setenv("XDG_CONFIG_HOME", env.temp().c_str(), 1);
    HDC dc = printer("PDF File");
    start(dc, "Report");
    StartPage(dc);
    EndPage(dc);
    // The pages are written to the temporary folder first, so the unusable target shows up when
    // the finished file is delivered.
    EXPECT_EQ(EndDoc(dc), SP_ERROR);
    DeleteDC(dc);
    ASSERT_EQ(env.notices.size(), 1u);
    EXPECT_TRUE(env.notices[0].second);
    EXPECT_EQ(env.notices[0].first.rfind("Could not print \"Report\" on PDF File: cannot write into ", 0), 0u)
        << env.notices[0].first;
    EXPECT_TRUE(printing_leftovers().empty());
}

// Adds a scheduler of its own with two queues, so the tests do not depend on the printers of the
// machine. "Alpha" is the default and has no comment or location.
class CupsPrintTest : public PrintTest {
protected:
    void SetUp() override
    {
        PrintTest::SetUp();
        cups = std::make_unique<PrivateCups>();
        // Skipping leaves SetUp at once and the test body does not run, but TearDown still does.
        if (!cups->started())
            GTEST_SKIP() << cups->why();
        ASSERT_TRUE(cups->add_queue("beta", "Office laser", "Room 1"));
        ASSERT_TRUE(cups->add_queue("Alpha", "", "", "file:///dev/null"));
        ASSERT_TRUE(cups->set_default("Alpha"));
    }
    void TearDown() override
    {
        // Stops the scheduler before the base class takes down what was set up ahead of it.
        cups.reset();
        PrintTest::TearDown();
    }
    std::unique_ptr<PrivateCups> cups;
};

TEST_F(CupsPrintTest, DestinationsAreThePrinters)
{
    DWORD needed = 0, count = 0;
    EnumPrintersA(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed, &count));
    // The two queues and "PDF File", which is listed beside them.
    ASSERT_EQ(count, 3u);
    auto* info = reinterpret_cast<PRINTER_INFO_2A*>(buffer.data());
    // Looked up by name, so the order of the list does not matter. The entries point into buffer
    // and are valid as long as it is.
    std::map<std::string, const PRINTER_INFO_2A*> by_name;
    for (DWORD i = 0; i < count; ++i)
        by_name[info[i].pPrinterName] = &info[i];
    ASSERT_TRUE(by_name.count("beta") && by_name.count("Alpha") && by_name.count("PDF File"));
    const PRINTER_INFO_2A& beta = *by_name["beta"];
    EXPECT_STREQ(beta.pComment, "Office laser");
    EXPECT_STREQ(beta.pLocation, "Room 1");
    EXPECT_STREQ(beta.pPortName, "file:///dev/null");
    EXPECT_STREQ(beta.pDriverName, "Local Raw Printer");
    EXPECT_EQ(beta.pServerName, nullptr);
    // With a default queue set, it takes the place of "PDF File" as the default device.
    EXPECT_EQ(default_printer_device(), "Alpha,Local Raw Printer,file:///dev/null");

    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterA("BETA", &h, nullptr));  // names compare ignoring case
    DWORD size = 0;
    BYTE one[1];
    EXPECT_FALSE(GetPrinterDriverA(h, nullptr, 2, one, 1, &size));
    std::vector<BYTE> driver(size);
    ASSERT_TRUE(GetPrinterDriverA(h, nullptr, 2, driver.data(), size, &size));
    EXPECT_STREQ(reinterpret_cast<DRIVER_INFO_2A*>(driver.data())->pDriverPath, "Local Raw Printer");
    // With mode 0 the call only returns the size of the settings, here a plain DEVMODEA with no
    // driver data after it.
    EXPECT_EQ(DocumentPropertiesA(nullptr, h, nullptr, nullptr, nullptr, 0), static_cast<LONG>(sizeof(DEVMODEA)));
    ClosePrinter(h);
}

TEST_F(CupsPrintTest, AJobArrivesInTheSpoolAsReadablePdf)
{
    HDC dc = printer("beta");
    ASSERT_NE(dc, nullptr);
    start(dc, "Vantrel Document");
    StartPage(dc);
    TextOutA(dc, 0, 0, "ROOF SECTION SUMMARY", 20);
    EndPage(dc);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    auto docs = cups->documents();
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(read_file(docs[0]).substr(0, 5), "%PDF-");
    // Finding the words proves that the text was sent as characters and not as mere shapes.
    auto pages = pdf_page_texts(docs[0]);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(pages[0].find("ROOF SECTION SUMMARY"), std::string::npos);
    ASSERT_EQ(env.notices.size(), 1u);
    // The job number is given by the scheduler, so only the text before it is compared.
    EXPECT_EQ(env.notices[0].first.rfind("Sent to beta (job ", 0), 0u);
    EXPECT_TRUE(printing_leftovers().empty());
}

TEST_F(CupsPrintTest, AStoppedSchedulerFailsQuicklyLeavingNothing)
{
    HDC dc = printer("beta");
    ASSERT_NE(dc, nullptr);
    start(dc, "Report");
    StartPage(dc);
    TextOutA(dc, 0, 0, "x", 1);
    EndPage(dc);
    // Stopped after the page is complete, so the failure meets EndDoc as it hands the job over.
    // The clock starts afterwards and leaves out the time that stopping takes.
    cups->stop();
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(EndDoc(dc), SP_ERROR);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
    DeleteDC(dc);
    ASSERT_EQ(env.notices.size(), 1u);
    EXPECT_TRUE(env.notices[0].second);
    EXPECT_EQ(env.notices[0].first.rfind("Could not print \"Report\" on beta: ", 0), 0u);
    EXPECT_TRUE(printing_leftovers().empty());
    // A failed job is not saved as a PDF in the documents folder instead.
    EXPECT_TRUE(PrintEnvironment::files(env.documents()).empty());
}

}  // namespace
