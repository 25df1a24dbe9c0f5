// "Printers Settings" for a person: on a virtual X server, shown, changed
// with the keyboard and closed with a click, all through real input.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "model/settings.h"
#include "output/printing.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/winspool.h"
#include "tests/output/print_fixture.h"
#include "platform/backend.h"
#include "platform/x11/x11_backend.h"
#include "tests/support/x11_session.h"

namespace {

// Operates the printers dialog with key presses and clicks sent to a virtual X server, and
// compares the pixels shown there with the dialog's own. SetUp starts the server, installs the X11
// backend on it and then joins printing; TearDown removes the backend while its server still runs.
// show_printersetup() does not return until the dialog ends, so the test acts from a modal hook
// set beforehand.
class PrintersX11 : public OutputPrintTest {
protected:
    void SetUp() override
    {
        if (std::string why = x11test::start_server(server, xtest); !why.empty())
            GTEST_SKIP() << why;
        std::string error;
        ASSERT_TRUE(x11::install(server->name().c_str(), &error)) << error;
        OutputPrintTest::SetUp();
    }
    void TearDown() override
    {
        // A skipped SetUp installs no backend, and TearDown runs all the same.
        if (x11::active())
            backend::install(nullptr);
        server.reset();
        OutputPrintTest::TearDown();
    }
    void press(KeySym key) { x11test::press_key(server->display(), xtest, key); }
    void click(HWND control) { x11test::click_window(server->display(), xtest, control); }

    std::unique_ptr<x11test::Xvfb> server;
    x11test::XTest xtest;
};

TEST_F(PrintersX11, TheDialogIsShownAndAnsweredWithRealInput)
{
    FAKE_PRINTERS f;
    f.printers = {{"", "beta", "file:///dev/null", "Raw", "Office laser", "Room 1"},
                  {"", "Alpha", "ipp://a.example/ipp/print", "Laser", "", "Hall"}};
    set_fake_printers(&f);
    program_settings().report_printer = "Alpha,Laser,ipp://a.example/ipp/print";
    program_settings().plot_printer = "beta,Raw,file:///dev/null";
    bool shown = false;
    std::string where_after_key;
    // The hook captures locals by reference, so it is cleared as soon as the dialog has returned.
    user::set_modal_hook([&](user::ModalLoop& loop) {
        HWND dialog = loop.window;
        shown = x11test::pump_until([&] { return x11::window_of(dialog) != 0 && x11test::differing_pixels(server->display(), dialog) == 0; });
        // The report combo has the focus: the next printer by the arrow key.
        press(XK_Down);
        // Input arrives through the X server some time after it is sent, so the test pumps
        // messages until the selection has moved from row 0, Alpha, to row 1, beta.
        x11test::pump_until([&] { return SendDlgItemMessageA(dialog, IDC_PRINTER_REPORT, CB_GETCURSEL, 0, 0) == 1; });
        char text[64] = {};
        GetDlgItemTextA(dialog, 103, text, sizeof text);
        where_after_key = text;
        // What the person sees matches the dialog's own pixels again.
        EXPECT_TRUE(x11test::pump_until([&] { return x11test::differing_pixels(server->display(), dialog) == 0; }));
        click(GetDlgItem(dialog, IDC_PRINTER_OK));
        // Waits for the click to end the loop; the hook must not return while the click is still
        // on its way.
        x11test::pump_until([&] { return loop.ended; });
    });
    int result = show_printersetup(nullptr, 0);
    user::set_modal_hook({});
    EXPECT_TRUE(shown);
    EXPECT_EQ(where_after_key, "file:///dev/null");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(program_settings().report_printer, "beta,Raw,file:///dev/null");
}

}  // namespace
