// Quote pages printed on the report printer ("PDF File") and read back
// with poppler's tools.
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "planview/hooks/quotestate.h"
#include "estimating/quote/quote.h"
#include "estimating/quote/quoterender.h"
#include "estimating/quote/quotesettings.h"
#include "model/sections.h"
#include "tests/output/quote/quote_fixture.h"
#include "tests/support/pdf_tools.h"

namespace {

class QuotePageTest : public QuoteOutputTest {
protected:
    // The current page printed as the one page of "Quote.pdf".
    std::string print_page()
    {
        HDC dc = quote_printer_dc();
        EXPECT_NE(dc, nullptr);
        if (!dc)
            return {};
        set_quote_render_mode(QUOTE_RENDER_PRINTING);
        create_quote_pens();
        DOCINFOA doc{sizeof(DOCINFOA), "Quote", nullptr, nullptr, 0};
        StartDocA(dc, &doc);
        StartPage(dc);
        draw_quote_page(nullptr, dc, 0);
        EndPage(dc);
        EndDoc(dc);
        DeleteDC(dc);
        delete_quote_pens();
        set_quote_render_mode(QUOTE_RENDER_EDITOR);
        return documents() + "/Quote.pdf";
    }
};

}  // namespace

TEST_F(QuotePageTest, AFixedTextStartsAnInchRightOfThePrintableEdge)
{
    ASSERT_EQ(quote_read_page_metrics(), 1);
    const QUOTE_PAGE_METRICS& m = quote_page_metrics();
    ASSERT_GT(m.ppi_x, 0);
    EXPECT_EQ(m.right_margin, m.physical_width - m.offset_x - m.printable_width);

    QUOTE_ITEM text;
    text.type = QUOTE_FIXTEXT_ITEM;
    text.x1 = 1;
    text.y1 = 2;
    QUOTE_FIXTEXT t;
    t.text = "Estimate";
    t.font = quote_initial_font();
    t.size = 12;
    text.data = t;
    quote_current_page() = {text};
    std::string pdf = print_page();
    std::vector<PdfWord> words = pdf_words(pdf);
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0].text, "Estimate");
    double edge = m.offset_x * 72.0 / m.ppi_x;
    EXPECT_NEAR(words[0].x_min, edge + 72, 1.0);
    // The text stands on the 2-inch line below the printable top.
    double top = m.offset_y * 72.0 / m.ppi_y;
    EXPECT_NEAR(words[0].y_max, top + 144, 4.0);
}

TEST_F(QuotePageTest, AMonochromeQuotePrintsColouredLinesInBlack)
{
    ASSERT_EQ(quote_read_page_metrics(), 1);
    QUOTE_ITEM line;
    line.type = QUOTE_LINE_ITEM;
    line.x1 = 1;
    line.y1 = 1;
    line.x2 = 5;
    line.y2 = 1;
    line.data = QUOTE_LINE{static_cast<std::int32_t>(RGB(255, 0, 0)), 0, 0};
    quote_current_page() = {line};
    const QUOTE_PAGE_METRICS& m = quote_page_metrics();
    // The line's middle on a page rendered at 100 dpi.
    auto darkest_at_line = [&](const std::string& pdf) {
        GreyImage page = pdf_render(pdf, 100);
        int x = static_cast<int>((m.offset_x * 1.0 / m.ppi_x + 3) * 100);
        int y = static_cast<int>((m.offset_y * 1.0 / m.ppi_y + 1) * 100);
        int darkest = 255;
        for (int dy = -2; dy <= 2; ++dy)
            darkest = std::min<int>(darkest, page.at(x, y + dy));
        return darkest;
    };
    quote_settings().qs_monochrome = 0;
    quote_settings().qs_linesize = 5;
    int coloured = darkest_at_line(print_page());
    EXPECT_GT(coloured, 40);  // red prints as a mid grey
    EXPECT_LT(coloured, 128);
    std::filesystem::remove(documents() + "/Quote.pdf");
    quote_settings().qs_monochrome = 1;
    EXPECT_LT(darkest_at_line(print_page()), 20);
}
