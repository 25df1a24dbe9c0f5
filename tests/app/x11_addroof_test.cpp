// Add Roof Section on a real X server (VANTREL_X11_TESTS=1 with Xvfb): the
// roofer's rectangle drawn by clicks and by typing through the X11 back
// end gives the same section, and the server shows what the program drew.
#include <memory>
#include <string>

#include "app/sections/addroof.h"
#include "model/sections.h"
#include "tests/app/addroof_script.h"
#include "model/settings.h"
#include "tests/app/x11_shell_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using x11test::pump_until;

class X11AddRoof : public X11Shell {
protected:
    TempDir dir_;
};

TEST_F(X11AddRoof, RectangleByClicksAndByTypingOnTheServer)
{
    start_with_new_project(dir_.path().string());
    // Both rectangles are drawn from this one point, so their world coordinates can be compared
    // directly, with no offset between them.
    PNT2D c = addroof_script::prepare_drawing();
    double cx = c.x, cy = c.y;
    ASSERT_TRUE(pump_until([&] { return shown(main); }));

    // The scripted answers go in before the command is sent, because SendMessageA returns only
    // once the command has been handled.
    addroof_script::answer_addroof(drv, '0', 6.0);
    SendMessageA(main, WM_COMMAND, ADDROOF_COMMAND, 0);
    ASSERT_EQ(current_mode(), ADDROOF_MODE);
    PNT2D f = addroof_script::rectangle_by_clicks(main, drv, cx, cy);
    ASSERT_TRUE(pump_until([&] { return current_mode() == 0; }));
    // Entry 0 is neither of the rectangles drawn here: the clicked one becomes entry 1 and the
    // typed one, added next, entry 2.
    ASSERT_EQ(sec_list().size(), 2u);
    // The limit of 21 counts the terminating null, so a name holds at most 20 characters.
    std::snprintf(sec_list().back()->rec.name, 21, "%s", "CLICKED");
    ASSERT_TRUE(pump_until([&] { return shown(main); })) << x11test::differing_pixels(server_->display(), main);

    addroof_script::answer_addroof(drv, '0', 6.0);
    SendMessageA(main, WM_COMMAND, ADDROOF_COMMAND, 0);
    PNT2D g = addroof_script::rectangle_by_typing(main, drv, cx, cy);
    ASSERT_TRUE(pump_until([&] { return current_mode() == 0; }));
    ASSERT_EQ(sec_list().size(), 3u);
    // The two scripts must return the same point exactly before their sections are compared.
    EXPECT_DOUBLE_EQ(f.x, g.x);
    EXPECT_DOUBLE_EQ(f.y, g.y);
    const SECT_NODE& a = *sec_list()[1];
    const SECT_NODE& b = *sec_list()[2];
    for (int slot = 0; slot < 2; ++slot) {
        // A size mismatch ends the test here, which keeps index i within b's list in the loop
        // below.
        ASSERT_EQ(a.points[static_cast<std::size_t>(slot)].size(), b.points[static_cast<std::size_t>(slot)].size());
        for (std::size_t i = 0; i < a.points[static_cast<std::size_t>(slot)].size(); ++i) {
            EXPECT_DOUBLE_EQ(a.points[static_cast<std::size_t>(slot)][i].x, b.points[static_cast<std::size_t>(slot)][i].x);
            EXPECT_DOUBLE_EQ(a.points[static_cast<std::size_t>(slot)][i].y, b.points[static_cast<std::size_t>(slot)][i].y);
        }
    }
    // The pixel difference is worked out only when the wait fails, as the failure message.
    ASSERT_TRUE(pump_until([&] { return shown(main); })) << x11test::differing_pixels(server_->display(), main);
}

}  // namespace
