#pragma once
// The editing modes walked on a real X server (VANTREL_X11_TESTS=1 with
// Xvfb) as a person would: the shell with a new project in a temporary
// folder and the detail modes' materials, the real pointer put on points
// of the plan, dialogs answered once the server shows them, and the check
// that a mode left the plan drawn afresh and shown.
#include <cstdint>
#include <functional>

#include "planview/draw/viewmap.h"
#include "model/settings.h"
#include "tests/app/hip_script.h"
#include "tests/app/x11_shell_fixture.h"
#include "tests/geometry/store_roof.h"
#include "tests/support/plan_check.h"
#include "tests/support/temp_dir.h"

class X11PlanWalk : public X11Shell {
protected:
    // Derived fixtures return at once when this skipped or failed.
    void SetUp() override
    {
        X11Shell::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (!xtest_.ok())
            GTEST_SKIP() << "no XTest extension";
        start_with_new_project(dir_.path().string());
        hip_script::prepare_detail_modes();
    }
    // The real pointer onto a model point of the plan, with a click of the
    // button when button is not 0.
    void pointer_to(double mx, double my, unsigned button = 0)
    {
        std::int32_t sx = 0, sy = 0;
        worldtoscreen(store_world_x(mx), store_world_y(my), sx, sy);
        POINT p{sx, sy};
        ClientToScreen(main, &p);
        real_pointer(p, button);
    }
    // The plan as the program draws it afresh, and on the server.
    void expect_settled(const char* what)
    {
        SCOPED_TRACE(what);
        EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
        EXPECT_TRUE(x11test::pump_until([&] { return shown(main); }))
            << x11test::differing_pixels(server_->display(), main);
    }
    // Answers a dialog once the server shows it; act does what the person
    // does in it, then the button ok_id is clicked.
    void answer_shown(const char* name, std::function<void(test::DialogModal&)> act, int ok_id = IDOK)
    {
        drv.expect_dialog(name, [this, act, ok_id](test::DialogModal& d) {
            HWND dlg = d.hwnd();
            EXPECT_TRUE(x11test::pump_until([&] { return shown(dlg); }));
            act(d);
            x11test::click_window(server_->display(), xtest_, GetDlgItem(dlg, ok_id));
            x11test::pump_until([&] { return d.ended(); });
        });
    }

    TempDir dir_;
};
