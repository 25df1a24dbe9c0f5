// On a real X server (VANTREL_X11_TESTS=1): the 3D view of a hip roof opens
// from the running program, turns with a real key, and C puts the picture
// on the desktop's clipboard, where another client reads it as a PNG.
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "app/viewing/view3d.h"
#include "geometry/bsptree.h"
#include "geometry/plan_scale.h"
#include "geometry/view3d.h"
#include "model/dirs.h"
#include "model/lifecycle.h"
#include "platform/msgbox.h"
#include "platform/x11/x11_backend.h"
#include "tests/app/x11_shell_fixture.h"
#include "tests/geometry/store_roof.h"
#include "tests/support/temp_dir.h"
#include "tests/support/driver.h"
#include "tests/support/x11_session.h"

#include <X11/keysym.h>

namespace {

using x11test::pump_until;

// Puts one hip roof into a fresh project for both tests, so the 3D view has planes to shade.
class X11View3D : public X11ShellTest {
protected:
    void SetUp() override
    {
        X11ShellTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be tested again here before the project is touched.
        if (IsSkipped() || HasFatalFailure())
            return;
        open_project();
        saved_units = world_units_per_foot();
        set_world_units_per_foot(10.0);
        set_world_corner(6000.0, 4400.0);
        // A rise of 1 in 2 as an angle in degrees, about 26.57; with all four edges of the 40 x 20
        // outline at it, the planes meet in a ridge 5 ft above the eaves.
        const double s = std::atan(0.5) * 57.29577951308232;
        ASSERT_NE(store_roof_section("HIP", SK_REGULAR, {{0, 0}, {40, 0}, {40, 20}, {0, 20}}, {s, s, s, s}), -1);
        project_flags().planes_dirty = 1;
    }
    void TearDown() override
    {
        if (view3d_window())
            DestroyWindow(view3d_window());
        // saved_units is still 0 if SetUp returned early; with no main window the scale is left
        // alone.
        if (main)
            set_world_units_per_foot(saved_units);
        X11ShellTest::TearDown();
    }
    double saved_units = 0;
};

TEST_F(X11View3D, TurnsWithARealKeyAndCopiesAPngOfTheRoof)
{
    if (!x11test::have_program("xclip"))
        GTEST_SKIP() << "xclip is not installed";
    SendMessageA(main, WM_COMMAND, 6950, 0);
    HWND view = view3d_window();
    ASSERT_TRUE(view);
    // The tilt is read only after the first drawing is finished, so the key below starts from a
    // settled view.
    ASSERT_TRUE(pump_until([&] { return x11::window_of(view) != 0 && bsp_tree_exists() && !view3d_state().redraw_pending; }));
    const double tilt = view3d_state().tilt;
    type(XK_Down);
    ASSERT_TRUE(pump_until([&] { return view3d_state().tilt == tilt - 5 && !view3d_state().redraw_pending; }));

    // The expected box is scripted before the key is sent, because it comes up while events are
    // pumped; none pending then means the copy has been reported.
    msgbox_script::expect(IDOK, "Screen Image Has Been Copied To The Clipboard.");
    type(XK_c);
    ASSERT_TRUE(pump_until([&] { return msgbox_script::pending() == 0; }));
    RECT client;
    GetClientRect(view, &client);

    std::string out = dir.file("view.png");
    pid_t pid = fork();
    // The child changes only its own DISPLAY and stdout, and leaves by _exit so that the test's
    // exit handlers and buffers are not run twice.
    if (pid == 0) {
        setenv("DISPLAY", server_->name().c_str(), 1);
        FILE* f = freopen(out.c_str(), "w", stdout);
        (void)f;
        execlp("xclip", "xclip", "-selection", "clipboard", "-t", "image/png", "-o", nullptr);
        _exit(127);
    }
    int status = -1;
    // The program owns the clipboard and must keep handling events to answer xclip, so a blocking
    // waitpid would leave each waiting for the other.
    ASSERT_TRUE(pump_until([&] { return waitpid(pid, &status, WNOHANG) == pid; }));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Size and the count of shaded (neither white nor black) pixels.
    std::string cmd = "/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]).convert('RGB'); "
                      "n = sum(1 for p in im.getdata() if p not in ((255,255,255),(0,0,0))); "
                      "print(im.size[0], im.size[1], n)\" " + out;
    FILE* pipe = popen(cmd.c_str(), "r");
    ASSERT_TRUE(pipe);
    int w = 0, h = 0, shaded = 0;
    ASSERT_EQ(std::fscanf(pipe, "%d %d %d", &w, &h, &shaded), 3);
    pclose(pipe);
    EXPECT_EQ(w, client.right);
    EXPECT_EQ(h, client.bottom - 35);
    // A blank picture, or one with black lines only, would count 0 here.
    EXPECT_GT(shaded, 500);
}

TEST_F(X11View3D, ToolbarLabelsKeepClearOfTheButtonEdges)
{
    SendMessageA(main, WM_COMMAND, 6950, 0);
    HWND view = view3d_window();
    ASSERT_TRUE(view);
    ASSERT_TRUE(pump_until([&] { return shown(view) && !view3d_state().redraw_pending; }));
    // No black label pixel on a button's two outermost rows and columns.
    for (int id = 214; id <= 222; ++id) {
        HWND button = GetDlgItem(view3d_state().toolbar, id);
        ASSERT_TRUE(button) << id;
        RECT r;
        GetWindowRect(button, &r);
        // Strips two pixels deep; right and bottom are exclusive, so a button from 10 to 40 is
        // checked at columns 10, 11, 38 and 39.
        const RECT edges[] = {{r.left, r.top, r.right, r.top + 2},
                              {r.left, r.bottom - 2, r.right, r.bottom},
                              {r.left, r.top, r.left + 2, r.bottom},
                              {r.right - 2, r.top, r.right, r.bottom}};
        for (const RECT& e : edges)
            EXPECT_EQ(count_screen_pixels(e, RGB(0, 0, 0)), 0) << "button " << id;
        // Without this a button with no label at all would pass the edge check.
        EXPECT_GT(count_screen_pixels(r, RGB(0, 0, 0)), 10) << "button " << id << " shows no label";
    }
}

}  // namespace
