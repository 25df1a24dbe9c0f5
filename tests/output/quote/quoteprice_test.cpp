// A quote of a priced project printed on "PDF File": the report a multi
// object holds carries the same grand total as the report file the Reports
// command writes from the same template.
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "estimating/quote/quote.h"
#include "estimating/quote/quoteflow.h"
#include "estimating/quote/quoterender.h"
#include "estimating/quote/quotesettings.h"
#include "estimating/repinfo.h"
#include "estimating/report.h"
#include "materials/metpan.h"
#include "model/header.h"
#include "model/secinfo.h"
#include "model/settings.h"
#include "tests/estimating/fixture.h"
#include "tests/output/print_fixture.h"
#include "tests/support/pdf_tools.h"

namespace {

// The words of a text, one blank between them.
std::string words_of(const std::string& line)
{
    std::istringstream in(line);
    std::string out, word;
    while (in >> word)
        out += (out.empty() ? "" : " ") + word;
    return out;
}

// The lines of a text holding a word sequence starting with prefix.
std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::string w = words_of(line);
        if (w.rfind(prefix, 0) == 0)
            out.push_back(w);
    }
    return out;
}

std::string file_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string today()
{
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char text[16] = {};
    std::strftime(text, sizeof text, "%m/%d/%Y", &local);
    return text;
}

class QuotePriceTest : public PricedProjectTest, protected PrintJoin {
protected:
    void SetUp() override
    {
        PricedProjectTest::SetUp();
        join();

        // 36 in panels of 40 ft at 2.00 a linear foot, markup 0.25; a 40 x
        // 20 ft hip at 6 in 12, the partial panel at left.
        METPAN_REC panel = rib_panel(0, 'L');
        panel.sizes[0].cost = 2.0;
        store_panels({panel});
        const int number = roof("HIP", true);
        SECT_REC rec;
        s_get_rec(number, rec);
        INF_REC inf;
        i_get_rec(rec.info_index, inf);
        ASSERT_EQ(inf.partial_panel, 1);  // At Left

        ASSERT_GE(h_opn(0), 0);
        h_copy_defaults();
        ASSERT_EQ(h_cls(), 0);
        h_put_value(4, "BARN");

        // The template "PRICE": coverage summarised, prices, totals only.
        REPINFO_REC price;
        price.name = "PRICE";
        price.coverage = RPT_COVERAGE_SUMMARY;
        price.details = RPT_DETAILS_NONE;
        price.coverage_items = RPT_COVITEMS_NONE;
        price.detail_items = RPT_DETITEMS_NONE;
        price.substrate = RPT_SUBSTRATE_NONE;
        price.overlap = RPT_OVERLAP_NONE;
        price.report_type = RPT_TYPE_PRICE;
        price.flags = RPT_FLAG_TOTALS_ONLY;
        repinfo_list() = {price};
        ASSERT_TRUE(write_repinfo());

        quote_template_reset();
        quote_settings() = QUOTE_SETTINGS{};
        kept_metrics_ = quote_page_metrics();
        ASSERT_EQ(quote_read_page_metrics(), 1);
        set_quote_render_mode(QUOTE_RENDER_EDITOR);
    }
    void TearDown() override
    {
        quote_page_metrics() = kept_metrics_;
        set_quote_render_mode(QUOTE_RENDER_NONE);
        quote_template_reset();
        leave();
        PricedProjectTest::TearDown();
    }
    static QUOTE_ITEM at(int type, double x1, double y1, double x2, double y2)
    {
        QUOTE_ITEM item;
        item.type = type;
        item.x1 = x1;
        item.y1 = y1;
        item.x2 = x2;
        item.y2 = y2;
        return item;
    }

    QUOTE_PAGE_METRICS kept_metrics_;
};

}  // namespace

TEST_F(QuotePriceTest, TheQuotesReportCarriesTheGrandTotalOfTheReportsCommand)
{
    QUOTE_ITEM header = at(QUOTE_HEADER_ITEM, 1, 1, 0, 0);
    QUOTE_HEADER h;
    std::snprintf(h.name.data(), h.name.size(), "PROJECT:");
    h.font = quote_initial_font();
    header.data = h;
    QUOTE_ITEM date = at(QUOTE_VARTEXT_ITEM, 4, 1, 0, 0);
    date.data = QUOTE_VARTEXT{1, quote_initial_font(), 12};
    QUOTE_ITEM page = at(QUOTE_VARTEXT_ITEM, 7, 1, 0, 0);
    page.data = QUOTE_VARTEXT{5, quote_initial_font(), 12};
    QUOTE_ITEM report = at(QUOTE_REPORT_ITEM, 0, 0, 0, 0);
    QUOTE_TEXTFILE r;
    std::snprintf(r.name.data(), r.name.size(), "PRICE");
    r.font = quote_initial_font();
    r.size = 9;
    report.data = r;
    QUOTE_ITEM multi = at(QUOTE_MULTI_ITEM, 0.5, 9.5, 7.5, 1.5);
    multi.items = {report};
    quote_current_page() = {header, date, page, multi};

    const std::string day = today();
    print_quote(nullptr);
    const std::string pdf = documents() + "/Vantrel Document.pdf";
    ASSERT_TRUE(std::filesystem::exists(pdf));
    std::vector<std::string> sheets = pdf_page_texts(pdf);
    ASSERT_EQ(sheets.size(), 1u);
    const std::string& sheet = sheets[0];
    std::vector<std::string> top = lines_starting(sheet, "BARN");
    ASSERT_EQ(top.size(), 1u) << sheet;
    EXPECT_TRUE(top[0] == "BARN " + day + " 1" || top[0] == "BARN " + today() + " 1") << top[0];
    std::vector<std::string> printed = lines_starting(sheet, "GRAND TOTAL");
    ASSERT_EQ(printed.size(), 1u) << sheet;
    EXPECT_EQ(printed[0], "GRAND TOTAL 688.67 860.83");
    EXPECT_EQ(lines_starting(sheet, "METAL TOTAL"),
              std::vector<std::string>{"METAL TOTAL 42 Panels 344.3 LN FT 688.67 860.83"});

    // The Reports command with the same template.
    read_repinfo();
    REPINFO_REC price = *find_template("PRICE");
    repinfo_list().clear();
    set_current_report_options(price);
    current_report_name() = "JOB_REPORTS";
    ASSERT_EQ(generate_report(nullptr, 1), 1);
    std::vector<std::string> written = lines_starting(file_text(project_file("JOB_REPORTS.TXT")), "GRAND TOTAL");
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0], printed[0]);
}
