// The Header Properties sheet and the Settings dialog of the title block
// editor for a person: on a virtual X server, shown as drawn, typed into
// with real keys and closed with real clicks.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <cstring>

#include "output/titleblock/tbedialogs.h"
#include "platform/backend.h"
#include "platform/commctrl.h"
#include "platform/dialog.h"
#include "platform/x11/x11_backend.h"
#include "tests/output/titleblock/tbe_fixture.h"
#include "tests/support/x11_session.h"

namespace {

class TbeDialogsX11 : public TitleBlockFilesTest {
protected:
    void SetUp() override
    {
        // A non-empty string is the reason no server could be started. GTEST_SKIP returns at once,
        // so the base SetUp does not run then and TearDown has to cope with a half-built fixture.
        if (std::string why = x11test::start_server(server, xtest); !why.empty())
            GTEST_SKIP() << why;
        std::string error;
        ASSERT_TRUE(x11::install(server->name().c_str(), &error)) << error;
        TitleBlockFilesTest::SetUp();
    }
    void TearDown() override
    {
        // The hooks capture locals of the test body by reference, and those are gone by now.
        user::set_modal_hook({});
        // The backend goes before the server it is connected to. The base class is taken down only
        // if env_ is set, since a skipped SetUp leaves it nothing to undo.
        if (x11::active())
            backend::install(nullptr);
        server.reset();
        if (env_)
            TitleBlockFilesTest::TearDown();
    }
    void press(KeySym key)
    {
        Display* d = server->display();
        KeyCode code = XKeysymToKeycode(d, key);
        xtest.key(d, code, True, 0);
        xtest.key(d, code, False, 0);
        XFlush(d);
    }
    // Holds Shift around capitals and the colon: 'O' goes out as Shift plus o, ':' as Shift plus
    // semicolon. Other characters are sent unshifted with their code as the keysym, which X
    // defines alike for Latin-1, so digits work but another shifted sign would need its own case
    // here.
    void type(const char* text)
    {
        Display* d = server->display();
        const KeyCode shift = XKeysymToKeycode(d, XK_Shift_L);
        for (const char* c = text; *c; ++c) {
            const bool upper = *c >= 'A' && *c <= 'Z';
            const bool shifted = upper || *c == ':';
            if (shifted)
                xtest.key(d, shift, True, 0);
            press(*c == ':' ? XK_semicolon : static_cast<KeySym>(upper ? *c - 'A' + 'a' : *c));
            if (shifted)
                xtest.key(d, shift, False, 0);
            XFlush(d);
        }
    }
    // Keeps messages moving while it waits, so that the window can be created on the server and
    // painted.
    bool shown(HWND top)
    {
        return x11test::pump_modal_until(
            [&] { return x11::window_of(top) != 0 && x11test::differing_pixels(server->display(), top) == 0; });
    }

    std::unique_ptr<x11test::Xvfb> server;
    x11test::XTest xtest;
};

TEST_F(TbeDialogsX11, HeaderPropertiesSheetIsTypedIntoAndConfirmed)
{
    HDR_REC rec;
    std::strcpy(rec.name, "PROJECT:");
    rec.name_x[0] = 1000;
    TBE_NODE& node = tbe_list_add(TBE_HEADER, TBE_ORDINARY, nullptr, &rec);
    node.selection = 2;
    tbe_undo_push(-1);
    bool was_shown = false;
    std::string caption, typed;
    // Runs inside the command's modal loop, before tbe_cmd_header_properties returns, so what it
    // sees is kept in locals and checked afterwards.
    user::set_modal_hook([&](user::ModalLoop& loop) {
        HWND sheet = loop.window;
        was_shown = shown(sheet);
        char text[80] = {};
        GetWindowTextA(sheet, text, sizeof text);
        caption = text;
        HWND page = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
        // The name is selected: typing replaces it.
        type("OWNER:");
        // Keys come back through the server, later than the calls that sent them. The old name has
        // 8 characters and the new one 6, so the length tells when the last key is in.
        x11test::pump_modal_until([&] { return GetWindowTextLengthA(GetDlgItem(page, 100)) == 6; });
        GetDlgItemTextA(page, 100, text, sizeof text);
        typed = text;
        EXPECT_TRUE(x11test::pump_modal_until([&] { return x11test::differing_pixels(server->display(), sheet) == 0; }));
        x11test::click_window(server->display(), xtest, GetDlgItem(sheet, IDOK));
        x11test::pump_modal_until([&] { return loop.ended; });
    });
    EXPECT_EQ(tbe_cmd_header_properties(nullptr), 1);
    EXPECT_TRUE(was_shown);
    EXPECT_EQ(caption, "Header Properties for Plot Size A");
    EXPECT_EQ(typed, "OWNER:");
    EXPECT_STREQ(node.header.name, "OWNER:");
    // The position was not touched in the sheet and must come back as it went in.
    EXPECT_EQ(node.header.name_x[0], 1000);
}

TEST_F(TbeDialogsX11, SettingsDialogTakesATypedSnapValue)
{
    tbe_settings().tbe_snapvalue = 100;
    bool was_shown = false;
    user::set_modal_hook([&](user::ModalLoop& loop) {
        HWND dialog = loop.window;
        was_shown = shown(dialog);
        x11test::click_window(server->display(), xtest, GetDlgItem(dialog, 100));
        // From 100, End and two Backspaces leave 1, and typing 50 makes it 150.
        press(XK_End);
        press(XK_BackSpace);
        press(XK_BackSpace);
        type("50");
        x11test::pump_modal_until([&] { return GetWindowTextLengthA(GetDlgItem(dialog, 100)) == 3; });
        x11test::click_window(server->display(), xtest, GetDlgItem(dialog, 102));
        x11test::pump_modal_until([&] { return loop.ended; });
    });
    EXPECT_EQ(tbe_cmd_settings(nullptr), 1);
    EXPECT_TRUE(was_shown);
    EXPECT_EQ(tbe_settings().tbe_snapvalue, 150);
}

}  // namespace
