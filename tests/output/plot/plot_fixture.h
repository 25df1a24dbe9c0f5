#pragma once
// A project (with its root section, so the saved view exists) in a
// temporary folder that is also the program directory, default plot and
// layer settings, the constant sheet tables, and an empty plot state.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "planview/hooks/plotstate.h"
#include "planview/draw/viewmap.h"
#include "geometry/plan_scale.h"
#include "model/settings.h"
#include "output/plot/plotport.h"
#include "output/plot/plotsheet.h"
#include "tests/model/store_fixture.h"
#include "tests/support/driver.h"

class PlotFilesTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        saved_settings_ = program_settings();
        saved_port_ = plotport_settings();
        program_settings() = PROGRAM_SETTINGS{};
        PROGRAM_SETTINGS& s = program_settings();
        for (std::size_t i = 0; i < s.dxf_layernames.size(); ++i)
            s.dxf_layernames[i] = DXF_LAYER_DEFAULTS[i];
        s.export_layers.fill(1);
        set_fixed_values(s.fixed);
        plotport_settings() = PLOTPORT_SETTINGS{};
        program_dirs().program_dir = dir_.path().string() + "/";
        new_project();
        // The saved plan view: 8000 x 6000 world units about (5000, 4000).
        put_mem_org(0, 9000, 7000);
        put_mem_org(1, 1000, 1000);
        set_plan_scale(0.125);
        plot_state() = PLOT_STATE{};
        set_outdev_kind(OUTDEV_SCREEN);
        set_measure_only(0);
        set_pixelarea(0, 0, 1100, 850);
    }
    void TearDown() override
    {
        set_outdev_kind(OUTDEV_SCREEN);
        set_measure_only(0);
        plot_state() = PLOT_STATE{};
        program_settings() = saved_settings_;
        plotport_settings() = saved_port_;
        StoreTest::TearDown();
    }
    std::string program_file(const std::string& name) const { return dir_.file(name); }
    // Runs python3 on a script with arguments; its standard output.
    static std::string run(const std::string& command)
    {
        std::string out;
        FILE* p = popen(command.c_str(), "r");
        if (!p)
            return out;
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
        return out;
    }

    PROGRAM_SETTINGS saved_settings_;
    PLOTPORT_SETTINGS saved_port_;
};
