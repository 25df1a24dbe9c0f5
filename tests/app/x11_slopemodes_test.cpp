// The slope, offset and inspection modes walked on a real X server
// (VANTREL_X11_TESTS=1 with Xvfb) as a person would: the pointer clicks
// edges and points, keys are pressed, the dialogs are answered as the
// server shows them and "To &Clipboard" reaches the X clipboard; after each
// mode the server shows what the program drew and the plan is a fresh
// drawing.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "app/shell/mainwnd.h"
#include "planview/draw/drawoptions.h"
#include "planview/modes/inputpnt.h"
#include "planview/modes/modes.h"
#include "planview/bars/prompt.h"
#include "editing/edgeangle.h"
#include "editing/inspect.h"
#include "editing/inspectelev.h"
#include "editing/offset.h"
#include "editing/scaler.h"
#include "geometry/plan_scale.h"
#include "model/gdiobjects.h"
#include "model/numtext.h"
#include "model/points.h"
#include "model/sections.h"
#include "model/settings.h"
#include "platform/backend.h"
#include "platform/gdi/surface.h"
#include "platform/kernel.h"
#include "platform/msgbox.h"
#include "tests/app/addroof_script.h"
#include "tests/app/hip_script.h"
#include "tests/app/x11_planwalk_fixture.h"
#include "tests/app/x11_shell_fixture.h"
#include "tests/support/plan_check.h"
#include "tests/support/temp_dir.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using namespace hip_script;
using x11test::pump_until;

constexpr double O = 200;

class X11SlopeModes : public X11PlanWalk {
protected:
    void SetUp() override
    {
        X11PlanWalk::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        register_modeproc(INSPECT_MODE, cv_inspect);
        register_modeproc(MEASUREDIST_MODE, cv_measuredist);
        register_modeproc(INSPECTELEV_MODE, cv_inspectelev);
        register_modeproc(SCALER_MODE, modeprocedure_scaler);
        register_modeproc(EDGETOGGLE_MODE, cv_edgetoggle);
        register_modeproc(EDGEANGLE_MODE, cv_edgeangle);
        register_modeproc(OFFSET_MODE, cv_offset);
        program_settings().repeat_flags.fill(0);
        addroof_script::view_about(store_world_x(O + 20), store_world_y(O + 10), 80);
    }
    // The mode ended, then the plan drawn afresh and shown.
    void expect_settled(const char* what)
    {
        EXPECT_TRUE(pump_until([&] { return current_mode() == 0; })) << what;
        X11PlanWalk::expect_settled(what);
    }
    std::string x_clipboard()
    {
        const std::string out = dir_.path().string() + "/clip.txt";
        pid_t pid = fork();
        if (pid == 0) {
            setenv("DISPLAY", server_->name().c_str(), 1);
            FILE* f = freopen(out.c_str(), "w", stdout);
            (void)f;
            execlp("xclip", "xclip", "-o", "-selection", "clipboard", nullptr);
            _exit(127);
        }
        int status = -1;
        if (!pump_until([&] { return waitpid(pid, &status, WNOHANG) == pid; }))
            return "(xclip did not end)";
        std::string text;
        if (FILE* f = std::fopen(out.c_str(), "rb")) {
            char buf[64];
            std::size_t n = std::fread(buf, 1, sizeof buf, f);
            text.assign(buf, n);
            std::fclose(f);
        }
        return text;
    }
};

TEST_F(X11SlopeModes, APersonInspectsMeasuresAndChangesTheSlopes)
{
    const int hip = store_hip("HIP", O, O);
    start_sec(0, hip);
    ref_point() = REF_POINT{store_world_x(O), store_world_y(O)};
    program_settings().attachmode = 1;
    program_settings().dimen_unittype = DU_DECIMAL_FEET;
    redraw_view(1, 1);
    ASSERT_TRUE(pump_until([&] { return shown(main); }));

    // Inspect the low area: a key steps to the next point, Esc ends.
    SendMessageA(main, WM_COMMAND, INSPECT_CMD_LOWAREA, 0);
    ASSERT_EQ(current_mode(), INSPECT_MODE);
    EXPECT_EQ(prompt_text().substr(0, 27), "LIST POINT (0.00,0.00,0.00)");
    real_key(XK_space);
    EXPECT_TRUE(pump_until([&] { return prompt_text().substr(0, 28) == "LIST POINT (40.00,0.00,0.00)"; }));
    real_key(XK_Escape);
    expect_settled("Inspect");

    // Measure Distance over the hip's 20 ft end.
    answer_shown("MeasureDistDlg", [](test::DialogModal& d) { EXPECT_EQ(d.text(100), "20.0000"); });
    SendMessageA(main, WM_COMMAND, MEASUREDIST_CMD, 0);
    pointer_to(O, O, 1);
    ASSERT_TRUE(pump_until([&] { return measuredist_state() && measuredist_state()->step == 1; }));
    pointer_to(O, O + 20, 1);
    expect_settled("Measure Distance");

    // Inspect Elevation on the ridge.
    answer_shown("InspectElevationDlg", [](test::DialogModal& d) { EXPECT_EQ(d.text(101), "5.0000"); });
    SendMessageA(main, WM_COMMAND, INSPECTELEV_CMD, 0);
    ASSERT_EQ(current_mode(), INSPECTELEV_MODE);
    pointer_to(O + 20, O + 10, 1);
    expect_settled("Inspect Elevation");

    // The hierarchy.
    answer_shown("HierarchyDlg", [](test::DialogModal& d) { EXPECT_EQ(d.items(100).size(), 4u); });
    SendMessageA(main, WM_COMMAND, HIERARCHY_CMD, 0);
    expect_settled("Inspect Section Hierarchy");

    // Measure Scale over the hip's 20 ft end, 10 ft desired.
    answer_shown(
        "ScalerDlg",
        [](test::DialogModal& d) {
            d.set_text(100, "10");
            EXPECT_EQ(d.text(101), "0.25");
        },
        104);
    SendMessageA(main, WM_COMMAND, SCALER_CMD, 0);
    pointer_to(O + 40, O, 1);
    ASSERT_TRUE(pump_until([&] { return scaler_state() && scaler_state()->step == 1; }));
    pointer_to(O + 40, O + 20, 1);
    expect_settled("Measure Scale");

    // Edge Toggle on the right end.
    SendMessageA(main, WM_COMMAND, EDGETOGGLE_CMD, 0);
    ASSERT_EQ(current_mode(), EDGETOGGLE_MODE);
    pointer_to(O + 40, O + 10, 1);
    expect_settled("Edge Toggle");
    EXPECT_EQ(addroof_script::list_of(hip, PL_LOWAREA)[1].angle, -1.0);

    // Adjust Slope -1 on the left end, the slope's text to the clipboard.
    answer_shown(
        "AdjustSlopeDlg",
        [](test::DialogModal& d) {
            d.set_text(100, "-1");
            d.check(131, true);
        },
        101);
    SendMessageA(main, WM_COMMAND, ADJUSTSLOPE_CMD, 0);
    ASSERT_EQ(current_mode(), EDGEANGLE_MODE);
    pointer_to(O, O + 10, 1);
    expect_settled("Adjust Slope");
    EXPECT_EQ(addroof_script::list_of(hip, PL_LOWAREA)[3].angle, -1.0);
    adjustslope_clipboard_choice() = 0;
    EXPECT_EQ(clipboard::contents().text, "-1\r\n");
    // The desktop gets its lines ended in LF.
    if (x11test::have_program("xclip")) {
        EXPECT_EQ(x_clipboard(), "-1\n");
    }

    // Adjust Panel Offset on the gable's eave: 12 left arrows, a click.
    SendMessageA(main, WM_COMMAND, PANELOFFSET_CMD, 0);
    ASSERT_EQ(current_mode(), OFFSET_MODE);
    pointer_to(O + 20, O, 1);
    ASSERT_TRUE(pump_until([&] { return offset_state() && offset_state()->step == 1; }));
    for (int i = 0; i < 12; ++i)
        real_key(XK_Left);
    ASSERT_TRUE(pump_until([&] { return std::fabs(offset_state()->point.panel_offset - 0.5) < 1e-9; }));
    EXPECT_TRUE(pump_until([&] { return shown(main); }));
    pointer_to(O + 20, O + 10, 1);
    expect_settled("Adjust Panel Offset");
    EXPECT_NEAR(addroof_script::list_of(hip, PL_LOWAREA)[0].panel_offset, 0.5, 1e-9);
}

// With Repeat on, each click toggles the edge and shows it in its new
// colour at once, on the server too: a second click on the same edge is
// seen to give the slope back.
TEST_F(X11SlopeModes, EdgeToggleShowsTheToggledEdgeAtOnce)
{
    const int hip = store_hip("HIP", O, O);
    start_sec(0, hip);
    program_settings().repeat_flags[11] = 1;  // Edge Toggle's Repeat
    // The outline drawing: the low area's edges in their colours.
    program_settings().draw_coverage = COVERAGE_OUTLINE;
    redraw_view(1, 1);
    ASSERT_TRUE(pump_until([&] { return shown(main); }));
    auto rgb = [](int index) {
        const COLORREF c = colorindex_torgb(index);
        return (std::uint32_t{GetRValue(c)} << 16) | (std::uint32_t{GetGValue(c)} << 8) | GetBValue(c);
    };
    const COLOR_SETTINGS& c = program_settings().colors;
    ASSERT_NE(rgb(c.nulledge), rgb(c.lowarea));
    // The share of the right end's pixels (its middle half) in a colour in
    // the main window as the server shows it.
    auto end_share = [&](int colour) {
        EXPECT_TRUE(pump_until([&] { return shown(main); }));
        const auto surface = top_level_surface(main);
        RECT frame{};
        GetWindowRect(main, &frame);
        std::int32_t x = 0, y0 = 0, y1 = 0;
        worldtoscreen(store_world_x(O + 40), store_world_y(O + 5), x, y0);
        worldtoscreen(store_world_x(O + 40), store_world_y(O + 15), x, y1);
        int n = 0, in = 0;
        for (std::int32_t y = std::min(y0, y1); y <= std::max(y0, y1); ++y, ++n) {
            POINT p{x, y};
            ClientToScreen(main, &p);
            in += (surface->at(p.x - frame.left, p.y - frame.top) & 0xFFFFFFu) == rgb(colour);
        }
        return n ? static_cast<double>(in) / n : 0.0;
    };
    EXPECT_GT(end_share(c.lowarea), 0.9);

    SendMessageA(main, WM_COMMAND, EDGETOGGLE_CMD, 0);
    ASSERT_EQ(current_mode(), EDGETOGGLE_MODE);
    pointer_to(O + 40, O + 10, 1);
    ASSERT_TRUE(pump_until([&] { return addroof_script::list_of(hip, PL_LOWAREA)[1].angle == -1.0; }));
    EXPECT_EQ(current_mode(), EDGETOGGLE_MODE);
    EXPECT_GT(end_share(c.nulledge), 0.9);

    pointer_to(O + 40, O + 10, 1);
    ASSERT_TRUE(pump_until([&] { return addroof_script::list_of(hip, PL_LOWAREA)[1].angle != -1.0; }));
    EXPECT_EQ(current_mode(), EDGETOGGLE_MODE);
    EXPECT_GT(end_share(c.lowarea), 0.9);

    pointer_to(O + 20, O + 30, 3);
    expect_settled("Edge Toggle");
}

}  // namespace
