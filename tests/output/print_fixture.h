#pragma once
// Printing tests of the program: a private home, documents and temporary
// folder and no CUPS (tests/support/print_env.h), printing joined to the
// program as at start-up, real fonts, and both printers on "PDF File".
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/settings.h"
#include "planview/bars/prompt.h"
#include "output/printing.h"
#include "platform/gdi/fonts.h"
#include "platform/winspool.h"
#include "tests/support/message_boxes.h"
#include "tests/support/print_env.h"

// Printing joined for one test: join() in SetUp, leave() in TearDown.
class PrintJoin {
protected:
    void join()
    {
        gdi::set_font_engine(gdi::FontEngineKind::FreeType);
        env = std::make_unique<PrintEnvironment>();
        output_install();
        saved = program_settings();
        pdf_file = "PDF File,PDF," + env->documents();
        program_settings().report_printer = pdf_file;
        program_settings().plot_printer = pdf_file;
        program_settings().companylogo.clear();
        set_prompt("");
        test::pass_saved_pdf_boxes(env->documents());
    }
    void leave()
    {
        if (!env)
            return;  // skipped before setting up
        program_settings() = saved;
        set_fake_printers(nullptr);
        set_printerinfo_allocation_failure(0);
        set_printer_exists(nullptr);
        env.reset();
        gdi::set_font_engine(gdi::FontEngineKind::Builtin);
    }
    std::string documents() const { return env->documents(); }

    std::unique_ptr<PrintEnvironment> env;
    PROGRAM_SETTINGS saved;
    std::string pdf_file;  // the "PDF File" printer as a setting
};

class OutputPrintTest : public ::testing::Test, protected PrintJoin {
protected:
    void SetUp() override { join(); }
    void TearDown() override { leave(); }
};
