#pragma once
// The material exchange commands run headless over the materials editor's
// fixture: an exchange folder "exchange" in the auxiliary-files directory
// and the export with a folder typed into its dialog.
#include <filesystem>
#include <string>

#include "app/exchange/matinout.h"
#include "model/dirs.h"
#include "tests/app/materials_fixture.h"

class MatInOutTest : public MaterialsEditorTest {
protected:
    void SetUp() override
    {
        MaterialsEditorTest::SetUp();
        out_ = aux("exchange");
        std::filesystem::create_directory(out_);
    }
    // The export with the folder typed into the dialog; its answer.
    int run_export(const std::string& folder)
    {
        drv.expect_dialog("Export Materials Database", [&](test::DialogModal& d) {
            EXPECT_EQ(d.text(IDC_MATINOUT_DIR), program_dirs().auxfiles_dir);
            d.set_text(IDC_MATINOUT_DIR, folder);
            d.click(IDC_MATINOUT_GO);
        });
        return matinout_export_fn(nullptr);
    }
    std::string out_;
};
