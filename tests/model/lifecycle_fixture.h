#pragma once
// The store emptied, no project open and no JOB project on disk: the
// starting point of the tests of the project life cycle.
#include <filesystem>

#include "model/lifecycle.h"
#include "model/project.h"
#include "model/shellhooks.h"
#include "model/settings.h"
#include "model/undo.h"
#include "tests/model/project_fixture.h"
#include "tests/model/store_fixture.h"

class ClosedProjectTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        saved_settings_ = program_settings();
        saved_state_ = project_state();
        project_flags().project_open = 0;
        std::filesystem::remove_all(dir_.path() / "JOB.DIR");
        std::filesystem::remove_all(dir_.path() / "JOB.TMP");
        reset_undo_list();
        program_settings().recent_projects = {};
        program_settings().max_pp = 9;
        // The chooser, as a test double: a name the test placed counts as chosen.
        install_project_chooser([](HWND, int) { return project_state().chosen_name.empty() ? 0 : 1; });
        // No title dialog, whatever a shell started earlier in this process
        // installed.
        install_title_dialog(nullptr);
    }
    void TearDown() override
    {
        if (project_flags().project_open)
            closeproj(nullptr, CLOSE_DISCARD);
        reset_undo_list();
        install_project_chooser(nullptr);
        program_settings() = saved_settings_;
        project_state() = saved_state_;
        StoreTest::TearDown();
    }

private:
    PROGRAM_SETTINGS saved_settings_;
    PROJECT_STATE saved_state_;
};
