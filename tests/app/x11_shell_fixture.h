#pragma once
// The shell started on a real X server (VANTREL_X11_TESTS=1; skipped
// otherwise), with a temporary folder for a project; closed again after
// the test.
#include <X11/keysym.h>

#include <cstdint>
#include <string>

#include "planview/draw/viewmap.h"
#include "model/dirs.h"
#include "model/lifecycle.h"
#include "model/settings.h"
#include "model/winutil.h"
#include "platform/msgbox.h"
#include "tests/app/shell_fixture.h"
#include "tests/support/driver.h"
#include "tests/support/message_boxes.h"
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
        test::pass_missing_file_boxes();
        // A placed window, wholly on the server's screen.
        ini_put_bool(INI_SECTION, "window_show", 0);
        ini_put_int(INI_SECTION, "window_x", 20);
        ini_put_int(INI_SECTION, "window_y", 20);
        ini_put_int(INI_SECTION, "window_width", 760);
        ini_put_int(INI_SECTION, "window_height", 520);
        // The world map would lie over the main window whose pixels the
        // tests compare with what the program drew.
        ini_put_bool(INI_SECTION, "worldmap_show", 0);
        main = shelltest::start();
    }
    void TearDown() override
    {
        test::fail_unexpected_boxes();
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
    // The screen point of a world point of the plan.
    POINT plan_on_screen(double x, double y)
    {
        std::int32_t sx = 0, sy = 0;
        worldtoscreen(x, y, sx, sy);
        POINT p{sx, sy};
        ClientToScreen(main, &p);
        return p;
    }
    // The real pointer onto a world point of the plan.
    void point_at_plan(double x, double y)
    {
        POINT p = plan_on_screen(x, y);
        xtest_.motion(server_->display(), 0, p.x, p.y, 0);
        XFlush(server_->display());
    }
    // Replaces an edit's text as a person would: click, clear, type.
    void retype_edit(HWND dialog, int id, const std::string& text)
    {
        click(x11test::Session::center_of(GetDlgItem(dialog, id)));
        type(XK_End);
        for (int i = 0; i < 14; ++i)
            type(XK_BackSpace);
        type_text(text);
        EXPECT_TRUE(x11test::pump_until([&] { return dlg_item_text(dialog, id) == text; })) << id;
    }

    HWND main = nullptr;
    TempDir dir;
};

// The whole shell on a virtual X server of the test's own (the X11 tests
// run only with VANTREL_X11_TESTS=1 and Xvfb): started, then closed and the
// server stopped; shown(w) tells when the server shows what the program
// drew in a window.
#include <memory>
#include <string>

#include "planview/bars/closepreview.h"
#include "planview/draw/viewmap.h"
#include "platform/backend.h"
#include "platform/x11/x11_backend.h"
#include "tests/app/shell_fixture.h"
#include "tests/support/x11_session.h"

class X11Shell : public ShellTest {
protected:
    void SetUp() override
    {
        if (std::string why = x11test::start_server(server_, xtest_); !why.empty())
            GTEST_SKIP() << why;
        std::string error;
        ASSERT_TRUE(x11::install(server_->name().c_str(), &error)) << error;
        ShellTest::SetUp();
    }
    void TearDown() override
    {
        if (!server_)
            return;
        closepreview_destroy();
        ShellTest::TearDown();
        if (x11::active())
            backend::install(nullptr);
        server_.reset();
    }
    bool shown(HWND w) { return x11::window_of(w) != 0 && x11test::differing_pixels(server_->display(), w) == 0; }
    // The real pointer moved to a screen point of the program (where the
    // server put the main window, a window manager may frame it), with a
    // click of the button when button is not 0.
    void real_pointer(POINT screen, unsigned button = 0)
    {
        Display* d = server_->display();
        const POINT at = x11test::on_server(d, main, screen);
        xtest_.motion(d, 0, at.x, at.y, 0);
        if (button) {
            xtest_.button(d, button, True, 0);
            xtest_.button(d, button, False, 0);
        }
        XFlush(d);
    }
    // The real pointer onto the pixel of a world point of the plan, with a
    // left click when press.
    void real_pointer_world(double x, double y, bool press)
    {
        std::int32_t sx = 0, sy = 0;
        worldtoscreen(x, y, sx, sy);
        POINT at{sx, sy};
        ClientToScreen(main, &at);
        real_pointer(at, press ? 1 : 0);
    }
    // The shell started on a placed window, without the world map (it would
    // lie over the main window whose pixels the tests compare), with a new
    // project in dir.
    void start_with_new_project(const std::string& dir)
    {
        set_placement(20, 20, 760, 520);
        ini_put_bool(INI_SECTION, "worldmap_show", 0);
        start();
        open_new_project(dir + "/");
    }
    // A real key press and release; with a modifier key held around it.
    void real_key(KeySym sym) { x11test::press_key(server_->display(), xtest_, sym); }
    void real_key_with(KeySym modifier, KeySym sym) { x11test::press_key(server_->display(), xtest_, sym, modifier); }

    std::unique_ptr<x11test::Xvfb> server_;
    x11test::XTest xtest_;
};
