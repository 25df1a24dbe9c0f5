#pragma once
// A plan view (the plan view's back buffer, open) of 400 x 300 pixels over a world window of 6000 x 4500 units
// (15 units a pixel), the shared pens and fonts, default display and DXF
// settings, and the screen as output device.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "planview/draw/backbuffer.h"
#include "planview/draw/drawobjects.h"
#include "planview/draw/screendraw.h"
#include "planview/draw/previewfeed.h"
#include "planview/draw/labels.h"
#include "planview/hooks/plotstate.h"
#include "planview/draw/viewmap.h"
#include "geometry/plan_scale.h"
#include "model/settings.h"
#include "platform/gdi.h"
#include "platform/gdi/surface.h"

// Every call of the preview feed, as text, in order.
class RecordingFeed : public PREVIEW_FEED {
public:
    std::vector<std::string> calls;
    double offset_x = 0.0, offset_y = 0.0;

    void offsetpoint(double& x, double& y) override
    {
        x += offset_x;
        y += offset_y;
    }
    void setcurpos(double x, double y) override { calls.push_back("pos " + num(x) + "," + num(y)); }
    void addline(double x, double y, int dashed) override
    {
        calls.push_back("line " + num(x) + "," + num(y) + (dashed ? " dashed" : ""));
    }
    void addarc(double cx, double cy, double r, double a, double b) override
    {
        calls.push_back("arc " + num(cx) + "," + num(cy) + " r" + num(r) + " " + num(a) + ".." + num(b));
    }
    void addtext(double x, double y, const char* text, double angle, int height, int width, const char* face) override
    {
        calls.push_back("text " + num(x) + "," + num(y) + " '" + text + "' " + num(angle) + " " +
                        std::to_string(height) + "x" + std::to_string(width) + " " + face);
    }
    void checkoverflow(std::int32_t x, std::int32_t y) override
    {
        if (x < -32768 || x > 32767 || y < -32768 || y > 32767)
            overflow = true;
    }
    bool overflow = false;

    static std::string num(double v)
    {
        std::ostringstream s;
        s.precision(10);
        s << v;
        return s.str();
    }
};

// The program settings' defaults as the settings file gives them.
inline void reset_draw_settings()
{
    static const PROGRAM_SETTINGS defaults;
    PROGRAM_SETTINGS& s = program_settings();
    s = defaults;
    for (std::size_t i = 0; i < s.dxf_layernames.size(); ++i)
        s.dxf_layernames[i] = DXF_LAYER_DEFAULTS[i];
    s.export_layers.fill(1);
}

template <typename Base>
class DrawTestOn : public Base {
protected:
    static constexpr int W = 400, H = 300;

    void SetUp() override
    {
        Base::SetUp();
        saved_settings_ = program_settings();
        reset_draw_settings();
        set_plan_scale(0.125);
        set_world_corner(6000, 4400);
        create_fonts();
        create_thinpens();
        create_linepens();
        create_colorbrushes();
        screen_ = gdi_create_screen_dc();
        bitmap_ = CreateCompatibleBitmap(screen_, W + 1, H + 1);
        set_backbuffer_surface(HDC_PLANVIEW, nullptr, bitmap_);
        set_worldwindow(6000, 4500, 0, 0);
        set_pixelarea(0, 0, W, H);
        plot_state() = PLOT_STATE{};
        set_outdev_kind(OUTDEV_SCREEN);
        set_measure_only(0);
        free_labelpoints();
        dc_ = init_mem_hdc(HDC_PLANVIEW, -1);
        surface_ = gdi_dc_surface(dc_);
        fill(0xFFFFFFu);
    }
    void TearDown() override
    {
        install_preview_feed(nullptr);
        release_mem_hdc(dc_, HDC_PLANVIEW, -1);
        set_backbuffer_surface(HDC_PLANVIEW, nullptr, nullptr);
        DeleteObject(bitmap_);
        gdi_release_window_dc(screen_);
        delete_fonts();
        delete_thinpens();
        delete_linepens();
        delete_colorbrushes();
        set_outdev_kind(OUTDEV_SCREEN);
        set_measure_only(0);
        plot_state() = PLOT_STATE{};
        program_settings() = saved_settings_;
        Base::TearDown();
    }

    void fill(std::uint32_t pixel) { std::fill(surface_->pixels.begin(), surface_->pixels.end(), pixel); }
    std::uint32_t at(int x, int y) const { return surface_->at(x, y); }
    std::vector<std::uint32_t> pixels() const { return surface_->pixels; }
    // Pixels different from white.
    int inked() const
    {
        int n = 0;
        for (std::uint32_t p : surface_->pixels)
            n += p != 0xFFFFFFu;
        return n;
    }
    // The world point of a pixel.
    static double wx(int sx) { return (W - sx) * 15.0; }
    static double wy(int sy) { return sy * 15.0; }

    PROGRAM_SETTINGS saved_settings_;
    HDC screen_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HDC dc_ = nullptr;
    std::shared_ptr<gdi::Surface> surface_;
};
using DrawTest = DrawTestOn<::testing::Test>;

// A plot pass onto an 11 x 8.5 in sheet: the pass's world window is the
// sheet (thousandths), the pen files and the output stream are strings and
// the preview feed records.
class PlotTest : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        set_worldwindow(11000, 8500, 0, 0);
        PLOT_STATE& s = plot_state();
        s.sheet_width = 11.0;
        s.sheet_height = 8.5;
        s.sheetfactor = 1.0;
        for (std::size_t i = 0; i < pens_.size(); ++i)
            s.pen_files[i] = &pens_[i];
        s.out = &out_;
        install_preview_feed(&feed_);
    }
    // The device range of the whole sheet: (0, 0) to (right, bottom).
    static void set_device_range(std::int32_t right, std::int32_t bottom)
    {
        PLOT_STATE& s = plot_state();
        s.device_left = 0;
        s.device_top = 0;
        s.device_right = right;
        s.device_bottom = bottom;
    }
    // What the current output stream received since the last take.
    std::string take()
    {
        std::string text = out_.str();
        out_.str("");
        return text;
    }
    std::ostringstream out_;
    std::array<std::ostringstream, 5> pens_;
    RecordingFeed feed_;
};
