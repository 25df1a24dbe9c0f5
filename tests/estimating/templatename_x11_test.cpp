// TemplateNameDlg for a person: on a virtual X server, a name typed with
// real keys is upper-cased and refused while it names a template.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <string>

#include "estimating/repinfo.h"
#include "platform/backend.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/user.h"
#include "platform/x11/x11_backend.h"
#include "tests/support/x11_session.h"

namespace {

// Setup starts the X server before installing the backend that connects to it by name; teardown
// undoes this in reverse.
class X11TemplateName : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::string why = x11test::start_server(server, xtest); !why.empty())
            GTEST_SKIP() << why;
        std::string error;
        ASSERT_TRUE(x11::install(server->name().c_str(), &error)) << error;
    }
    void TearDown() override
    {
        // TearDown still runs when SetUp skipped or failed, so the backend may never have been
        // installed.
        if (x11::active())
            backend::install(nullptr);
        server.reset();
        // The template list outlives the test, so ROOF must not leak into the next one.
        repinfo_list().clear();
    }
    void press(KeySym key) { x11test::press_key(server->display(), xtest, key); }
    void click(HWND control) { x11test::click_window(server->display(), xtest, control); }

    std::unique_ptr<x11test::Xvfb> server;
    x11test::XTest xtest;
};

TEST_F(X11TemplateName, TypedNamesAreUpperCasedAndExistingOnesRefused)
{
    REPINFO_REC roof;
    roof.name = "ROOF";
    repinfo_list() = {roof};
    bool shown = false;
    bool refused = false;
    std::string typed;
    // Set before the dialog runs, because run_templatename_dlg returns only once the dialog is
    // over; the hook does the typing meanwhile.
    user::set_modal_hook([&](user::ModalLoop& loop) {
        HWND dialog = loop.window;
        shown = x11test::pump_until([&] { return x11::window_of(dialog) != 0; });
        HWND ok = GetDlgItem(dialog, IDOK);
        // "REPORT" starts selected: typing replaces it.
        for (KeySym k : {XK_r, XK_o, XK_o, XK_f})
            press(k);
        // Lower-case r, o, o, f becomes ROOF, which matches the listed template, so OK goes
        // disabled; the added s makes ROOFS, which is free, and OK comes back.
        refused = x11test::pump_until([&] { return !IsWindowEnabled(ok); });
        press(XK_s);
        x11test::pump_until([&] { return IsWindowEnabled(ok) != FALSE; });
        // Read the field while the dialog is still open, since the click on OK ends it.
        char text[32] = {};
        GetDlgItemTextA(dialog, 100, text, sizeof text);
        typed = text;
        click(ok);
        x11test::pump_until([&] { return loop.ended; });
    });
    std::string name;
    int result = run_templatename_dlg(nullptr, name);
    // The hook holds references to this test's locals, so it must not outlive them.
    user::set_modal_hook({});
    EXPECT_TRUE(shown);
    EXPECT_TRUE(refused);
    EXPECT_EQ(typed, "ROOFS");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(name, "ROOFS");
}

}  // namespace
