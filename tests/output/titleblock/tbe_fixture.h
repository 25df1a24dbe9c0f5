#pragma once
// The title block editor's files in a temporary program folder, with the
// plot printer on "PDF File" (the Header Properties sheet lists its faces:
// the built-in ones, "Arial", "Courier New", "MS Sans Serif" and "Times New
// Roman").
#include <memory>
#include <string>

#include "model/fontlist.h"
#include "model/settings.h"
#include "output/printing.h"
#include "output/titleblock/titleblock.h"
#include "platform/gdi/fonts.h"
#include "tests/output/plot/plot_fixture.h"
#include "tests/support/print_env.h"

class TitleBlockFilesTest : public PlotFilesTest {
protected:
    void SetUp() override
    {
        PlotFilesTest::SetUp();
        gdi::set_font_engine(gdi::FontEngineKind::Builtin);
        env_ = std::make_unique<PrintEnvironment>();
        output_install();
        program_settings().plot_printer = "PDF File,PDF," + env_->documents();
    }
    void TearDown() override
    {
        tbe_list_free();
        tbe_undo_free();
        free_fontlist();
        tbe_settings() = TBE_SETTINGS{};
        set_printer_exists(nullptr);
        env_.reset();
        PlotFilesTest::TearDown();
    }

    std::unique_ptr<PrintEnvironment> env_;
};
