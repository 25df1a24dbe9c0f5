#pragma once
// The whole shell on a virtual X server of the test's own (the X11 tests
// run only with VANTREL_X11_TESTS=1 and Xvfb): started, then closed and the
// server stopped; shown(w) tells when the server shows what the program
// drew in a window.
#include <memory>
#include <string>

#include "app/view/closepreview.h"
#include "platform/backend.h"
#include "platform/x11/x11_backend.h"
#include "tests/app/shell_fixture.h"
#include "tests/support/x11_session.h"

class X11Shell : public ShellTest {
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
        closepreview_destroy();
        ShellTest::TearDown();
        if (x11::active())
            backend::install(nullptr);
        server_.reset();
    }
    bool shown(HWND w) { return x11::window_of(w) != 0 && x11test::differing_pixels(server_->display(), w) == 0; }

    std::unique_ptr<x11test::Xvfb> server_;
    x11test::XTest xtest_;
};
