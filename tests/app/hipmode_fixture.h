#pragma once
// The shell with a new project for the slope, offset and inspection mode
// tests on the hips of hip_script: commands, keys and clicks at model feet,
// and the check that the plan is a fresh drawing.
#include <gtest/gtest.h>

#include "planview/modes/modes.h"
#include "planview/draw/redraw.h"
#include "model/shellhooks.h"
#include "platform/user.h"
#include "tests/app/addroof_script.h"
#include "tests/app/hip_script.h"
#include "tests/app/shell_fixture.h"
#include "tests/support/plan_check.h"
#include "tests/support/temp_dir.h"

class HipModeTest : public ShellTest {
protected:
    // The shell, a new project and the detail modes' settings.
    void start_project()
    {
        start();
        open_new_project(dir_.path().string() + "/");
        hip_script::prepare_detail_modes();
    }
    void command_(int id)
    {
        SendMessageA(main, WM_COMMAND, static_cast<WPARAM>(id), 0);
        drv.pump();
    }
    void key(int vk, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            SendMessageA(main, WM_KEYDOWN, static_cast<WPARAM>(vk), 0);
        drv.pump();
    }
    void click_model(double mx, double my)
    {
        const PNT2D p = hip_script::at(mx, my);
        addroof_script::click_at(main, p.x, p.y);
        drv.pump();
    }
    void right_click_model(double mx, double my)
    {
        const PNT2D p = hip_script::at(mx, my);
        addroof_script::right_click_at(main, p.x, p.y);
        drv.pump();
    }
    // The plan's back buffer is what a full redraw draws.
    void expect_fresh_plan()
    {
        const auto after = plancheck::plan_pixels();
        redraw_view(1, 1);
        EXPECT_EQ(plancheck::differing(after, plancheck::plan_pixels()), 0u);
    }

    TempDir dir_;
};
