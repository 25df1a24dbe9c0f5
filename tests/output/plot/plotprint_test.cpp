/*
 * Prints one line of known length through the printer path into a PDF, renders the page and
 * measures the line in pixels. The fixture supplies the print environment, the fonts and the plot
 * printer, and the test then drives the document itself: pens first, then the device context, the
 * page, the line and the clean-up. It checks that plot scale and printer resolution together give
 * true size on paper.
 */
#include "planview/draw/devdraw.h"
#include "output/plot/plotout.h"
#include "output/printing.h"
#include "platform/gdi/fonts.h"
#include "platform/winspool.h"
#include "tests/output/plot/plot_fixture.h"
#include "tests/support/pdf_tools.h"
#include "tests/support/message_boxes.h"
#include "tests/support/print_env.h"

class PlotPrintTest : public PlotFilesTest {
protected:
    void SetUp() override
    {
        PlotFilesTest::SetUp();
        gdi::set_font_engine(gdi::FontEngineKind::FreeType);
        env_ = std::make_unique<PrintEnvironment>();
        output_install();
        test::pass_saved_pdf_boxes(env_->documents());
        program_settings().plot_printer = "PDF File,PDF," + env_->documents();
    }
    void TearDown() override
    {
        set_fake_printers(nullptr);
        set_printer_exists(nullptr);
        env_.reset();
        gdi::set_font_engine(gdi::FontEngineKind::Builtin);
        PlotFilesTest::TearDown();
    }
    std::unique_ptr<PrintEnvironment> env_;
};

TEST_F(PlotPrintTest, TenInchLineOnAnASheetPrintsTenInchesLong)
{
    set_plot_size(0);
    plot_state().plot_scale = 0.125;  // 100 world units an inch
    OUTPUT_PASS pass(OUTDEV_PRINTER, 0);
    plotter_init(nullptr, 0);
    printer_createpens();
    HDC dc = GetMyPrinterDC(1, 1);
    ASSERT_NE(dc, nullptr);
    DOCINFOA doc{sizeof(DOCINFOA), "Plot", nullptr, nullptr, 0};
    StartDocA(dc, &doc);
    StartPage(dc);
    // The drawing calls get a null context, so the printer context has to be in the plot state
    // before the first of them.
    plot_state().printer_dc = dc;
    dev_pen(nullptr, DRAW_OUTLINE, 0, 0);
    // Sheet A lies on the Letter page turned, whose printable area ends a
    // quarter inch inside each edge: a line from half an inch inside the
    // sheet's right edge is printed whole.
    dev_line(nullptr, {5500, 4000}, {4500, 4000}, 0);
    EndPage(dc);
    EndDoc(dc);
    DeleteDC(dc);
    plot_state().printer_dc = nullptr;
    printer_deletepens();
    // The PDF takes its name from the document name given to StartDoc, and it is read once the
    // document has ended.
    GreyImage page = pdf_render(env_->documents() + "/Plot.pdf", 100);
    ASSERT_GT(page.width, 0);
    int longest = 0;
    for (int y = 0; y < page.height; ++y) {
        // Each row is measured from its first dark pixel to its last, gaps included; blank rows
        // are passed over.
        int l = -1, r = -1;
        for (int x = 0; x < page.width; ++x)
            if (page.at(x, y) < 128) {
                if (l < 0)
                    l = x;
                r = x;
            }
        if (l >= 0)
            longest = std::max(longest, r - l + 1);
    }
    // 1000 world units at 100 an inch make 10 inches, or 1000 pixels at 100 an inch. Two pixels
    // are allowed for line ends and rounding.
    EXPECT_NEAR(longest, 1000, 2);
}
