#pragma once
// The shell started on a real X server (VANTREL_X11_TESTS=1; skipped
// otherwise), with a temporary folder for a project; closed again after
// the test.
#include <string>

#include "model/dirs.h"
#include "model/lifecycle.h"
#include "model/settings.h"
#include "platform/msgbox.h"
#include "tests/app/shell_fixture.h"
#include "tests/support/driver.h"
#include "tests/support/temp_dir.h"
#include "tests/support/x11_session.h"

class X11ShellTest : public x11test::Session {
protected:
    void SetUp() override
    {
        Session::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        shelltest::prepare();
        msgbox_script::set_unexpected_handler([](const msgbox_script::Box& box) {
            if (box.text.find("Doesn't Exist") == std::string::npos)
                ADD_FAILURE() << "unexpected message box " << box.text;
        });
        // A placed window, wholly on the server's screen.
        ini_put_bool(INI_SECTION, "window_show", 0);
        ini_put_int(INI_SECTION, "window_x", 20);
        ini_put_int(INI_SECTION, "window_y", 20);
        ini_put_int(INI_SECTION, "window_width", 760);
        ini_put_int(INI_SECTION, "window_height", 520);
        main = shelltest::start();
    }
    void TearDown() override
    {
        msgbox_script::set_unexpected_handler([](const msgbox_script::Box& box) {
            ADD_FAILURE() << "unexpected message box [" << box.caption << "] " << box.text;
        });
        if (main)
            shelltest::finish(main);
        Session::TearDown();
    }
    // Creates and opens project JOB in the temporary folder.
    void open_project()
    {
        program_dirs().projects_dir = dir.path().string() + "/";
        program_dirs().project_name = "JOB";
        // A new project shows its title first.
        test::driver().expect_dialog("TitleDlg", [](test::DialogModal& d) { d.ok(); });
        ASSERT_EQ(openproj(main), 1);
    }

    HWND main = nullptr;
    TempDir dir;
};
