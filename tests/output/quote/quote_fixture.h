#pragma once
// The quote pages' fixture: printing set up, an empty template and default
// quote settings with no project open; the page metrics kept and the render
// mode and template put back afterwards.
#include "estimating/quote/quote.h"
#include "estimating/quote/quotesettings.h"
#include "model/settings.h"
#include "planview/hooks/quotestate.h"
#include "tests/output/print_fixture.h"

class QuoteOutputTest : public OutputPrintTest {
protected:
    void SetUp() override
    {
        OutputPrintTest::SetUp();
        quote_template_reset();
        quote_settings() = QUOTE_SETTINGS{};
        project_flags().project_open = 0;
        kept_ = quote_page_metrics();
    }
    void TearDown() override
    {
        quote_page_metrics() = kept_;
        set_quote_render_mode(QUOTE_RENDER_NONE);
        quote_template_reset();
        OutputPrintTest::TearDown();
    }
    QUOTE_PAGE_METRICS kept_;
};
