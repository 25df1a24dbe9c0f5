// Quotes printed on the report printer ("PDF File"): the job over the
// template's pages, and multi objects flowing texts and files over
// continuation sheets.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "planview/hooks/quotestate.h"
#include "estimating/quote/quote.h"
#include "estimating/quote/quoteflow.h"
#include "estimating/quote/quoterender.h"
#include "estimating/quote/quotesettings.h"
#include "model/sections.h"
#include "tests/output/quote/quote_fixture.h"
#include "tests/support/driver.h"
#include "tests/support/pdf_tools.h"
#include "tests/support/picture_files.h"
#include "platform/msgbox.h"

namespace {

class QuotePrintTest : public QuoteOutputTest {
protected:
    void SetUp() override
    {
        QuoteOutputTest::SetUp();
        ASSERT_EQ(quote_read_page_metrics(), 1);
        set_quote_render_mode(QUOTE_RENDER_EDITOR);
    }
    static QUOTE_ITEM fixed_text(const std::string& text, double x, double y)
    {
        QUOTE_ITEM item;
        item.type = QUOTE_FIXTEXT_ITEM;
        item.x1 = x;
        item.y1 = y;
        item.data = QUOTE_FIXTEXT{text, quote_initial_font(), 12};
        return item;
    }
    static QUOTE_ITEM text_file(const std::string& path)
    {
        QUOTE_ITEM item;
        item.type = QUOTE_TEXTFILE_ITEM;
        QUOTE_TEXTFILE f;
        std::snprintf(f.name.data(), f.name.size(), "%s", path.c_str());
        f.font = quote_initial_font();
        f.size = 10;
        item.data = f;
        return item;
    }
    static QUOTE_ITEM multi(double x1, double y1, double x2, double y2, QUOTE_LIST nested)
    {
        QUOTE_ITEM item;
        item.type = QUOTE_MULTI_ITEM;
        item.x1 = x1;
        item.y1 = y1;
        item.x2 = x2;
        item.y2 = y2;
        item.items = std::move(nested);
        return item;
    }
    static QUOTE_ITEM page_number(double x, double y)
    {
        QUOTE_ITEM item;
        item.type = QUOTE_VARTEXT_ITEM;
        item.x1 = x;
        item.y1 = y;
        item.data = QUOTE_VARTEXT{5, quote_initial_font(), 12};
        return item;
    }
    std::string write_file(const std::string& name, const std::string& bytes)
    {
        std::string path = documents() + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // The template printed without a project (the question answered Yes);
    // the text of every sheet. `cut` is a part of the box that tells of
    // lines printed cut, when one is expected.
    std::vector<std::string> print(const std::string& cut = {})
    {
        for (const std::string& f : PrintEnvironment::files(documents()))
            if (f.size() > 4 && f.substr(f.size() - 4) == ".pdf")
                std::filesystem::remove(documents() + "/" + f);
        test::driver().expect_msgbox(IDYES, "No Project is currently open.  Do you want to print?");
        if (!cut.empty())
            test::driver().expect_msgbox(IDOK, cut);
        print_quote(nullptr);
        EXPECT_EQ(test::driver().pending(), 0u);
        std::string pdf = documents() + "/Vantrel Document.pdf";
        EXPECT_TRUE(std::filesystem::exists(pdf));
        return pdf_page_texts(pdf);
    }
};

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        line.erase(0, line.find_first_not_of(' '));
        line.erase(line.find_last_not_of(" \r") + 1);
        if (!line.empty())
            out.push_back(line);
    }
    return out;
}

}  // namespace

TEST_F(QuotePrintTest, ATextFileFlowsOverContinuationSheetsThatRepeatThePage)
{
    std::string file;
    for (int i = 1; i <= 200; ++i)
        file += "Line" + std::to_string(i) + "\r\n";
    std::string path = write_file("LINES.TXT", file);
    QUOTE_LIST nested{fixed_text("Terms", 0, 0), text_file(path)};
    quote_current_page() = {fixed_text("Letterhead", 1, 1), page_number(6, 1), multi(1, 9, 7, 2, nested)};

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        std::vector<std::string> sheets = print();
        ASSERT_GE(sheets.size(), 3u);
        std::vector<std::string> printed;
        for (std::size_t s = 0; s < sheets.size(); ++s) {
            std::vector<std::string> lines = lines_of(sheets[s]);
            // The page's own items on every sheet, the page number counting.
            ASSERT_FALSE(lines.empty());
            EXPECT_NE(lines[0].find("Letterhead"), std::string::npos) << s;
            EXPECT_NE(lines[0].find(std::to_string(s + 1)), std::string::npos) << s;
            for (const std::string& l : lines)
                if (l.rfind("Line", 0) == 0)
                    printed.push_back(l);
            EXPECT_EQ(sheets[s].find("Terms") != std::string::npos, s == 0) << s;
        }
        ASSERT_EQ(printed.size(), 200u);
        for (int i = 0; i < 200; ++i)
            EXPECT_EQ(printed[static_cast<std::size_t>(i)], "Line" + std::to_string(i + 1));
    }
}

TEST_F(QuotePrintTest, BlankLinesAreSkippedAndLongLinesCut)
{
    std::string path = write_file("AB.TXT", "A\r\n\r\nB\r\n" + std::string(300, 'x') + "yyy\r\nC");
    QUOTE_ITEM box = multi(1, 4, 3, 1, {text_file(path)});
    quote_current_page() = {box};
    std::vector<std::string> sheets =
        print("\nPage 1, Multi Object at 1.00 in, 1.00 in (left, top): 1 line of Text File - ");
    ASSERT_EQ(sheets.size(), 1u);
    std::vector<std::string> lines = lines_of(sheets[0]);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "A");
    EXPECT_EQ(lines[1], "B");
    EXPECT_EQ(lines[2].find_first_not_of('x'), std::string::npos);  // cut, its rest gone
    EXPECT_LT(lines[2].size(), 300u);
    EXPECT_EQ(lines[3], "C");
    // A and B on consecutive lines: B's top one line below A's.
    std::vector<PdfWord> words = pdf_words(documents() + "/Vantrel Document.pdf");
    ASSERT_GE(words.size(), 2u);
    double line = words[1].y_min - words[0].y_min;
    EXPECT_GT(line, 5.0);
    EXPECT_LT(line, 15.0);  // 10 points and a little
}

TEST_F(QuotePrintTest, AGraphicTallerThanTheBoxPrintsOnASheetOfItsOwn)
{
    // 100 pixels at scale 20: 2000 printer pixels, the box is 1800 high.
    const std::string logo = documents() + "/TALL.BMP";
    write_bmp24(logo, 10, 100, [](int, int) { return 0u; });
    QUOTE_ITEM graphic;
    graphic.type = QUOTE_GRAPHIC_ITEM;
    QUOTE_GRAPHIC g;
    std::snprintf(g.path.data(), g.path.size(), "%s", logo.c_str());
    g.scale = 20;
    graphic.data = g;
    quote_current_page() = {page_number(6, 1),
                            multi(1, 4, 3, 1, {fixed_text("Before", 0, 0), graphic, fixed_text("After", 0, 0)})};
    std::vector<std::string> sheets = print();
    ASSERT_EQ(sheets.size(), 3u);
    EXPECT_EQ(lines_of(sheets[0]), (std::vector<std::string>{"1", "Before"}));
    EXPECT_EQ(lines_of(sheets[1]), (std::vector<std::string>{"2"}));
    EXPECT_EQ(lines_of(sheets[2]), (std::vector<std::string>{"3", "After"}));
    // The graphic is on the second sheet alone.
    for (int sheet = 1; sheet <= 3; ++sheet) {
        GreyImage image = pdf_render(documents() + "/Vantrel Document.pdf", 20, sheet);
        int dark = 0;
        for (std::uint8_t v : image.pixels)
            dark += v < 64;
        EXPECT_EQ(dark > 100, sheet == 2) << sheet << ": " << dark;
    }
}

TEST_F(QuotePrintTest, WithoutAProjectViewsPrintPlaceholdersAndReportsNothing)
{
    QUOTE_ITEM view;
    view.type = QUOTE_VIEW3D_ITEM;
    view.data = QUOTE_VIEW3D{};
    QUOTE_ITEM report;
    report.type = QUOTE_REPORT_ITEM;
    QUOTE_TEXTFILE f;
    std::snprintf(f.name.data(), f.name.size(), "PRICE");
    f.font = quote_initial_font();
    report.data = f;
    quote_current_page() = {multi(1, 6, 5, 1, {fixed_text("Before", 0, 0), view, report, fixed_text("After", 0, 0)})};
    std::vector<std::string> sheets = print();
    ASSERT_EQ(sheets.size(), 1u);
    std::vector<std::string> lines = lines_of(sheets[0]);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Before");
    EXPECT_EQ(lines[1], "3D View");
    EXPECT_EQ(lines[2], "After");
    // No question answered No: nothing printed.
    std::filesystem::remove(documents() + "/Vantrel Document.pdf");
    test::driver().expect_msgbox(IDNO, "Do you want to print?");
    print_quote(nullptr);
    EXPECT_FALSE(std::filesystem::exists(documents() + "/Vantrel Document.pdf"));
}

TEST_F(QuotePrintTest, LinesWiderThanTheirBoxAreToldOnceBoxByBox)
{
    // A 2.5-inch box: every 50th line a total whose last figures run past
    // its right edge, over continuation sheets; a wide box below it cuts
    // nothing, and a heading wider than the narrow box is cut too.
    const std::string total = "GRAND TOTAL ........ 1099.00  1099.00  1099.00  1099.00";
    std::string file;
    for (int i = 1; i <= 200; ++i)
        file += (i % 50 == 0 ? total : "Line" + std::to_string(i)) + "\r\n";
    std::string narrow = write_file("NARROW.TXT", file);
    std::string wide = write_file("WIDE.TXT", total + "\r\n");
    QUOTE_ITEM heading = fixed_text("BID PRICES, MATERIAL AND LABOUR, AS QUOTED", 0, 0);
    quote_current_page() = {multi(1, 9, 3.5, 2, {heading, text_file(narrow)}),
                            multi(1, 10, 7, 9.2, {text_file(wide)})};
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        std::vector<std::string> sheets = print("Some lines were wider than their box and were printed cut:\n"
                                                "\nPage 1, Multi Object at 1.00 in, 2.00 in (left, top): 1 line of "
                                                "Fixed Text - ");
        ASSERT_GE(sheets.size(), 3u);
        const msgbox_script::Box& told = msgbox_script::shown().back();
        EXPECT_EQ(told.caption, "Print");
        EXPECT_NE(told.text.find("\nPage 1, Multi Object at 1.00 in, 2.00 in (left, top): 4 lines of Text File - " +
                                 narrow),
                  std::string::npos)
            << told.text;
        EXPECT_EQ(told.text.find("9.20 in"), std::string::npos) << told.text;
        // Both boxes' lines keep to the flow: every line printed once, in order.
        int totals = 0, numbered = 0;
        for (const std::string& sheet : sheets)
            for (const std::string& l : lines_of(sheet)) {
                totals += l.rfind("GRAND TOTAL", 0) == 0;
                numbered += l.rfind("Line", 0) == 0;
            }
        EXPECT_EQ(totals, 5);
        EXPECT_EQ(numbered, 196);
    }
}
