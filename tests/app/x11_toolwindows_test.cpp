// The tool windows on a real X server (VANTREL_X11_TESTS=1 with Xvfb): the
// strips show the button pictures, and real clicks on buttons run their
// commands.
#include <algorithm>
#include <memory>

#include "planview/bars/toolwindows.h"
#include "model/settings.h"
#include "platform/backend.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/resource.h"
#include "platform/x11/x11_backend.h"
#include "tests/app/shell_fixture.h"
#include "tests/support/x11_session.h"

namespace {

using x11test::pump_until;

class X11Toolwindows : public ShellTest {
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
        ShellTest::TearDown();
        if (x11::active())
            backend::install(nullptr);
        server_.reset();
    }
    bool shown(HWND w) { return x11::window_of(w) != 0 && x11test::differing_pixels(server_->display(), w) == 0; }

    static const TOOLWINDOW_REC& window(int id)
    {
        for (const TOOLWINDOW_REC& tw : toolwindow_list(0))
            if (tw.id == id)
                return tw;
        static TOOLWINDOW_REC none;
        ADD_FAILURE() << "no tool window " << id;
        return none;
    }

    // A button's top-left corner on the main window's surface.
    POINT on_surface(const TOOLWINDOW_REC& tw, int toolbar_index, int button_index)
    {
        POINT p = toolwindow_buttonpos(tw, toolbar_index, button_index);
        ClientToScreen(tw.hwnd, &p);
        RECT m{};
        GetWindowRect(main, &m);
        return POINT{p.x - m.left, p.y - m.top};
    }

    // True when the surface shows the picture at p.
    bool shows_picture(POINT p, const char* name)
    {
        rc::BitmapImage img;
        if (!rc::find_bitmap_image(name, img))
            return false;
        auto surface = top_level_surface(main);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                if ((surface->at(p.x + x, p.y + y) & 0xFFFFFF) != img.at(x, y))
                    return false;
        return true;
    }

    void real_click(POINT surface_point, bool release = true)
    {
        Display* d = server_->display();
        RECT m{};
        GetWindowRect(main, &m);
        const POINT at = x11test::on_server(d, main, POINT{m.left + surface_point.x, m.top + surface_point.y});
        xtest_.motion(d, 0, at.x, at.y, 0);
        xtest_.button(d, 1, True, 0);
        if (release)
            xtest_.button(d, 1, False, 0);
        XFlush(d);
    }

    std::unique_ptr<x11test::Xvfb> server_;
    x11test::XTest xtest_;
};

TEST_F(X11Toolwindows, StripsShowTheButtonsAndRealClicksRunTheirCommands)
{
    if (!xtest_.ok())
        GTEST_SKIP() << "no XTEST library";
    set_placement(10, 10, 760, 560);
    // Main on the left, Setup on the top: every button used is on screen.
    ini_put_int("TOOLBARS", "toolwindows_num", 2);
    ini_put_int("TOOLBARS", "toolwindow1_id", 1);
    ini_put_int("TOOLBARS", "toolwindow1_position", 2);
    ini_put_int("TOOLBARS", "toolwindow1_numtoolbars", 2);
    ini_put_int("TOOLBARS", "toolwindow1_toolbar1", 0);
    ini_put_int("TOOLBARS", "toolwindow1_toolbar2", 3);
    ini_put_int("TOOLBARS", "toolwindow2_id", 4);
    ini_put_int("TOOLBARS", "toolwindow2_position", 0);
    ini_put_int("TOOLBARS", "toolwindow2_numtoolbars", 1);
    ini_put_int("TOOLBARS", "toolwindow2_toolbar1", 13);
    start();
    ASSERT_TRUE(pump_until([&] { return shown(main); })) << x11test::differing_pixels(server_->display(), main);

    // The server shows the pictures where the buttons are: Materials
    // Database first on the top strip, Add Roof Section first on the left.
    const TOOLWINDOW_REC& top = window(4);
    const TOOLWINDOW_REC& left = window(1);
    EXPECT_TRUE(shows_picture(on_surface(top, 0, 0), "ICON_SUMATERIALS"));
    EXPECT_TRUE(shows_picture(on_surface(left, 0, 0), "ICON_ADDROOF"));
    EXPECT_TRUE(shows_picture(on_surface(left, 1, 0), "ICON_INSPECTROOF"));

    // Ortho acts on the press and is drawn pressed.
    int ortho = program_settings().orthomode;
    POINT o = on_surface(left, 0, 1);
    real_click(POINT{o.x + 12, o.y + 12});
    ASSERT_TRUE(pump_until([&] { return program_settings().orthomode != ortho; }));
    const char* drawn = program_settings().orthomode ? "ICON_ORTHO_" : "ICON_ORTHO";
    ASSERT_TRUE(pump_until([&] { return shown(main) && shows_picture(o, drawn); }));

    // Settings on the top strip: pressed and released over it.
    bool hub = false;
    drv.expect_dialog("SettingsDlg", [&](test::DialogModal& d) {
        hub = true;
        EndDialog(d.hwnd(), 1);
    });
    POINT s = on_surface(top, 0, 8);  // Setup's last button
    real_click(POINT{s.x + 12, s.y + 12});
    EXPECT_TRUE(pump_until([&] { return hub; }));
    ASSERT_TRUE(pump_until([&] { return shown(main) && shows_picture(s, "ICON_SETTINGS"); }));
}

}  // namespace
