// Text listings on the report printer, and the company logo.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>

#include "planview/bars/prompt.h"
#include "output/printing.h"
#include "platform/gdi.h"
#include "platform/msgbox.h"
#include "platform/winspool.h"
#include "tests/output/print_fixture.h"
#include "tests/support/driver.h"
#include "tests/support/pdf_tools.h"
#include "tests/support/private_cups.h"
#include "tests/support/picture_files.h"
#include "tests/support/recording_sink.h"
#include "tests/support/temp_dir.h"

namespace {

using TextPrinting = OutputPrintTest;

// Checks text listings and the company logo from the printing calls through to the finished
// output. A test puts its text in a temporary stream, prints it on the report printer and reads
// the PDF back through the helpers here as lines, words, pixels or image counts. The logo's size
// is checked on a recorded metafile instead, and the last test sends a listing through a private
// CUPS queue. Printer and logo come from the shared program settings, so a test changes those
// before it prints, and it scripts a message box before the call that raises it.
struct Stream {
    explicit Stream(const std::string& text) : f(std::tmpfile())
    {
        // The stream is left standing at its end. The tests still expect the text from its first
        // line, so they count on the print functions to go back to the start.
        std::fputs(text.c_str(), f);
    }
    ~Stream() { std::fclose(f); }
    std::FILE* f;
};

std::string numbered_lines(int n)
{
    std::string text;
    char line[32];
    for (int i = 1; i <= n; ++i) {
        std::snprintf(line, sizeof line, "Line %03d\n", i);
        text += line;
    }
    return text;
}

// The non-blank lines of each page.
std::vector<std::vector<std::string>> page_lines(const std::string& pdf)
{
    std::vector<std::vector<std::string>> pages;
    for (const std::string& text : pdf_page_texts(pdf)) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            // On a line of spaces find_first_not_of returns npos, and erase(0, npos) empties the
            // line, so it is then dropped like one that was empty from the start.
            line.erase(0, line.find_first_not_of(' '));
            if (!line.empty())
                lines.push_back(line);
        }
        // A page without text still adds an empty entry, which keeps the page count and the
        // indexes in step with the PDF.
        pages.push_back(lines);
    }
    return pages;
}

// Images on each page, as pdfimages lists them.
std::vector<int> images_per_page(const std::string& pdf, int pages)
{
    std::string out;
    std::vector<int> counts(static_cast<std::size_t>(pages), 0);
    run_program({"pdfimages", "-list", pdf}, &out);
    std::istringstream in(out);
    std::string line;
    std::getline(in, line);
    std::getline(in, line);  // the headings
    int page = 0;
    // A row starts with its page number. Reading the rest of the row moves on to the next one, and
    // the loop ends when no further number can be read.
    while (in >> page) {
        std::getline(in, line);
        if (page >= 1 && page <= pages)
            ++counts[static_cast<std::size_t>(page - 1)];
    }
    return counts;
}


// The line is edited in place, and the result is 1 when it held a form feed. Text on both sides of
// a form feed is joined, and a carriage return before the newline goes too.
TEST(StripFormfeed, DropsNewlinesAndFormFeeds)
{
    struct Case {
        const char* in;
        const char* out;
        int formfeed;
    };
    const Case cases[] = {
        {"ROOF 1\n", "ROOF 1", 0},    {"\fPAGE 2\n", "PAGE 2", 1}, {"a\fb\n", "ab", 1},
        {"\f\n", "", 1},              {"\r\n", "", 0},             {"no newline", "no newline", 0},
        {"", "", 0},
    };
    for (const Case& c : cases) {
        // String literals must not be written to, so the text is copied into a writable buffer
        // first.
        char line[100];
        std::snprintf(line, sizeof line, "%s", c.in);
        EXPECT_EQ(strip_formfeed(line), c.formfeed) << c.in;
        EXPECT_STREQ(line, c.out);
    }
}

// One line fewer than fits is used, then held between 30 and 65: 3000 / 50 is 60 and gives 59,
// 5000 / 50 would give 99 and is cut to 65, 1000 / 50 would give 19 and is raised to 30. A line
// height of 0 cannot be divided by and gives 55.
TEST(TextLinesPerPage, StayWithinThirtyAndSixtyFive)
{
    struct Case {
        int height, line_height, lines;
    };
    const Case cases[] = {
        {3000, 50, 59}, {5000, 50, 65}, {1000, 50, 30}, {3300, 50, 65}, {3250, 50, 64}, {1550, 50, 30}, {3000, 0, 55},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text_lines_per_page(c.height, c.line_height), c.lines) << c.height << " / " << c.line_height;
}

// A form feed moves its whole line to the next page, even from the middle: "TW\fO" leaves only
// "ONE" on page 1 and prints "TWO" on top of page 2.
TEST_F(TextPrinting, PagesBreakAfterTheirLinesAndAtFormFeeds)
{
    struct Case {
        const char* what;
        std::string text;
        int lines_per_page;
        std::vector<std::size_t> page_sizes;
        std::vector<std::string> page_starts;
    };
    const Case cases[] = {
        // A page with room for 100 lines takes 99.
        {"200 lines", numbered_lines(200), 99, {99, 99, 2}, {"Line 001", "Line 100", "Line 199"}},
        {"form feed", "ONE\nTWO\n\fTHREE\nFOUR\n", 99, {2, 2}, {"ONE", "THREE"}},
        {"form feed in a line", "ONE\nTW\fO\nTHREE\n", 99, {1, 2}, {"ONE", "TWO"}},
        {"form feed alone", "ONE\n\f\nTWO\n", 99, {1, 1}, {"ONE", "TWO"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HDC dc = GetMyPrinterDC(0, 0);
        ASSERT_NE(dc, nullptr);
        int line_height = GetDeviceCaps(dc, VERTRES) / 100;
        // A negative height sets the character height rather than the cell height. Three quarters
        // of the line height leaves space between lines: 32 gives 24.
        HFONT font = CreateFontA(-(line_height * 3 / 4), 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Courier New");
        // The case's name becomes the document name and so the name of the PDF read below.
        // Different names keep the cases' files apart.
        DOCINFOA doc{sizeof(DOCINFOA), c.what, nullptr, nullptr, 0};
        StartDocA(dc, &doc);
        Stream s(c.text);
        print_textpages(dc, s.f, c.lines_per_page, line_height, font);
        EndDoc(dc);
        // The DC goes before the font, because GDI does not delete a font that is still selected
        // into a DC.
        DeleteDC(dc);
        DeleteObject(font);
        auto pages = page_lines(documents() + "/" + c.what + ".pdf");
        ASSERT_EQ(pages.size(), c.page_sizes.size());
        for (std::size_t i = 0; i < pages.size(); ++i) {
            EXPECT_EQ(pages[i].size(), c.page_sizes[i]) << "page " << i + 1;
            EXPECT_EQ(pages[i].front(), c.page_starts[i]);
        }
    }
}

TEST_F(TextPrinting, ReportsPrintAsVantrelDocumentInTwelvePointLines)
{
    // The report printer's lines: 12 points at its resolution.
    HDC dc = GetMyPrinterDC(0, 0);
    ASSERT_NE(dc, nullptr);
    // 12 points at 300 dots per inch are 12 * 300 / 72 = 50 pixels.
    HFONT font = CreateFontA(-50, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Courier New");
    SelectObject(dc, font);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    // print_textfile takes no page length, so the expected one is worked out here from the
    // printable height and the cell height of the same font.
    std::size_t per_page = static_cast<std::size_t>(text_lines_per_page(GetDeviceCaps(dc, VERTRES), tm.tmHeight));
    DeleteDC(dc);
    DeleteObject(font);
    ASSERT_GE(per_page, 30u);
    ASSERT_LE(per_page, 65u);

    // Two full pages and five lines over: at 55 lines a page this is 115 lines, on pages of 55, 55
    // and 5.
    int total = static_cast<int>(2 * per_page + 5);
    Stream s(numbered_lines(total));
    print_textfile(s.f);
    std::string pdf = documents() + "/Vantrel Document.pdf";
    auto pages = page_lines(pdf);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].size(), per_page);
    EXPECT_EQ(pages[1].size(), per_page);
    EXPECT_EQ(pages[2].size(), 5u);
    EXPECT_EQ(prompt_text(), "Saved Vantrel Document.pdf in " + documents());
    EXPECT_EQ(pdf_info(pdf, "Title"), "Vantrel Document");
    // Searching back from position 0 can match only at the start, so text after the size does not
    // matter. 612 x 792 points is Letter, 8.5 by 11 inches.
    EXPECT_EQ(pdf_info(pdf, "Page size").rfind("612 x 792 pts", 0), 0u);
}

TEST_F(TextPrinting, EachPdfFileIsNamedOnceByItsFullPath)
{
    // "PDF File" saves where the user did not choose: each file is named
    // once, in a box of its own ...
    for (const char* name : {"Vantrel Document.pdf", "Vantrel Document (2).pdf"}) {
        SCOPED_TRACE(name);
        // Boxes from the previous round are forgotten, so that the count of one below covers this
        // printout alone.
        msgbox_script::clear_shown();
        const std::string box = "The printout was saved as:\n\n" + documents() + "/" + name;
        test::driver().expect_msgbox(IDOK, box);
        Stream s("Line\n");
        print_textfile(s.f);
        EXPECT_EQ(test::driver().pending(), 0u);
        ASSERT_EQ(msgbox_script::shown().size(), 1u);
        EXPECT_EQ(msgbox_script::shown()[0].text, box);
        EXPECT_EQ(msgbox_script::shown()[0].caption, "Vantrel");
    }
    // ... or, while an operation takes them, in its closing message.
    msgbox_script::clear_shown();
    std::string named;
    {
        // While this object lives it collects the names and no box appears, so its text has to be
        // read before the block ends.
        PrintedFiles printed;
        Stream s("Line\n");
        print_textfile(s.f);
        named = printed.saved_as();
    }
    EXPECT_TRUE(msgbox_script::shown().empty());
    EXPECT_EQ(named, "\n\nSaved as:\n" + documents() + "/Vantrel Document (3).pdf");
}

TEST_F(TextPrinting, AReportLineOnA4ShowsEveryCharacter)
{
    // 79 columns, the last a character with ink across its cell.
    std::string line;
    // The line has no spaces, so it is read back as a single word, the third after "Short" and
    // "line".
    for (int i = 0; i < 78; ++i)
        line += static_cast<char>('A' + i % 26);
    line += 'M';
    for (const char* paper : {"a4", "letter"}) {
        SCOPED_TRACE(paper);
        setenv("PAPERSIZE", paper, 1);
        Stream s("Short line\n" + line + "\n");
        print_textfile(s.f);
        std::string pdf = documents() + "/Vantrel Document.pdf";
        std::vector<PdfWord> words = pdf_words(pdf);
        ASSERT_EQ(words.size(), 3u);
        const PdfWord& last = words[2];
        EXPECT_EQ(last.text, line);
        // The page shows ink in the last character's cell: the line was not
        // cut at the printable area's edge.
        const int dpi = 144;
        GreyImage page = pdf_render(pdf, dpi);
        ASSERT_GT(page.width, 0);
        // The font has a fixed pitch, so a 79th of the word's width is one cell. At 144 dpi a
        // point is two pixels, and the loops scan just the pixels of the last cell.
        double cell = (last.x_max - last.x_min) / 79.0;
        int dark = 0;
        for (int y = static_cast<int>(last.y_min * dpi / 72); y < static_cast<int>(last.y_max * dpi / 72); ++y)
            for (int x = static_cast<int>((last.x_max - cell) * dpi / 72); x < static_cast<int>(last.x_max * dpi / 72); ++x)
                if (x >= 0 && x < page.width && y >= 0 && y < page.height && page.at(x, y) < 128)
                    ++dark;
        EXPECT_GT(dark, 4) << "the line ends at " << last.x_max << " pt";
    }
    // The environment belongs to the whole process, so later tests would otherwise print on the
    // paper set last in the loop.
    setenv("PAPERSIZE", "letter", 1);
}

TEST_F(TextPrinting, AnEmptyTextGivesAnEmptyDocument)
{
    Stream empty("");
    print_textfile(empty.f);
    // A null stream is accepted and, like the empty one, must leave no file behind.
    print_textfile(nullptr);
    EXPECT_TRUE(PrintEnvironment::files(documents()).empty());
    EXPECT_EQ(prompt_text(), "Nothing printed: \"Vantrel Document\" has no pages.");
}

TEST_F(TextPrinting, WithoutAReportPrinterNothingHappens)
{
    program_settings().report_printer = "Gone,,";
    Stream s("text\n");
    test::driver().expect_msgbox(IDOK, "ERROR(GetMyPrinterDC): Could not open printer.");
    print_textfile(s.f);
    EXPECT_TRUE(PrintEnvironment::files(documents()).empty());
}

TEST_F(TextPrinting, LogoFitsTenByTwoLineHeights)
{
    struct Case {
        int width, height;  // of the picture
        double drawn_width, drawn_height;
    };
    // At a line height of 50 the logo's box is 500 x 100. The smaller of the two scales applies to
    // both sides, also upwards: 1000 x 100 is halved to 500 x 50, and 3 x 2 grows by 50 to 150 x
    // 100.
    const Case cases[] = {{400, 100, 400, 100}, {1000, 100, 500, 50}, {120, 120, 100, 100}, {3, 2, 150, 100}};
    TempDir dir;
    program_settings().companylogo = dir.file("ANYTOWN.BMP");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        write_bmp24(program_settings().companylogo, c.width, c.height);
        HDC page = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(print_companylogo(page, 50), 1);
        // Closing the DC turns the recording into a metafile handle, which must stay alive until
        // it has been replayed.
        HENHMETAFILE picture = CloseEnhMetaFile(page);
        auto sink = replay(picture, 2400, 3000, 300);
        DeleteEnhMetaFile(picture);
        ASSERT_EQ(sink->images.size(), 1u);
        const auto& image = sink->images[0];
        EXPECT_EQ(image.x, 0);
        EXPECT_EQ(image.y, 0);
        EXPECT_EQ(image.width, c.drawn_width);
        EXPECT_EQ(image.height, c.drawn_height);
        EXPECT_FALSE(image.smooth);  // colour on colour
    }
}

TEST_F(TextPrinting, LogoThatCannotBeReadIsLeftOut)
{
    HDC page = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(print_companylogo(page, 50), 0);  // no logo set: no message
    program_settings().companylogo = "/LOGOS/GONE.PNG";
    // Scripted only after the first call, which has to stay silent. Both calls return 0, so the
    // box is what tells a missing setting from a file that cannot be read.
    test::driver().expect_msgbox(IDOK, "ERROR(print_companylogo): Could not create company logo bitmap.");
    EXPECT_EQ(print_companylogo(page, 50), 0);
    DeleteEnhMetaFile(CloseEnhMetaFile(page));
}

TEST_F(TextPrinting, LogoTopsTheFirstPageAndPagesStartedByAFormFeed)
{
    TempDir dir;
    program_settings().companylogo = dir.file("LOGO.BMP");
    write_bmp24(program_settings().companylogo, 40, 10);
    // Page 2 begins with the rest of a form-feed line, page 3 after a line
    // holding only a form feed, page 4 after a full page.
    std::string text = "FIRST\n\fSECOND\n\f\nTHIRD\n" + numbered_lines(60);
    // The 60 numbered lines are there to overflow page 3 onto a fourth page.
    Stream s(text);
    print_textfile(s.f);
    std::string pdf = documents() + "/Vantrel Document.pdf";
    ASSERT_EQ(pdf_info(pdf, "Pages"), "4");
    // Only the first page and the one begun by "\fSECOND" carry the logo. A form feed alone on its
    // line starts page 3 without one, and so does the page break before page 4.
    EXPECT_EQ(images_per_page(pdf, 4), (std::vector<int>{1, 1, 0, 0}));
}

TEST(TextPrintingCups, AReportArrivesInTheSpoolAsReadablePdf)
{
    PrintEnvironment env;
    PrivateCups cups;
    if (!cups.started())
        GTEST_SKIP() << cups.why();
    ASSERT_TRUE(cups.add_queue("beta"));
    gdi::set_font_engine(gdi::FontEngineKind::FreeType);
    std::string saved = program_settings().report_printer;
    program_settings().report_printer = "beta,Local Raw Printer,file:///dev/null";
    Stream s("ROOF SECTION SUMMARY\nSection 1   412.50 sq ft\n");
    print_textfile(s.f);
    // Printer and font engine are shared by the process, so both are put back before the
    // assertions below, which may leave the test early.
    program_settings().report_printer = saved;
    gdi::set_font_engine(gdi::FontEngineKind::Builtin);
    auto docs = cups.documents();
    ASSERT_EQ(docs.size(), 1u);
    auto pages = pdf_page_texts(docs[0]);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(pages[0].find("ROOF SECTION SUMMARY"), std::string::npos);
    // The three spaces must survive, since columns in a listing are lined up with spaces.
    EXPECT_NE(pages[0].find("Section 1   412.50 sq ft"), std::string::npos);
}

}  // namespace
