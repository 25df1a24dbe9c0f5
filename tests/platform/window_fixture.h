#pragma once
// Test windows whose procedure records every message and lets a test
// handle any of them.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "platform/user.h"
#include "tests/support/driver.h"

namespace wintest {

struct Seen {
    HWND hwnd;
    UINT msg;
    WPARAM wparam;
    LPARAM lparam;
};

// Messages seen by recorded windows, oldest first.
std::vector<Seen>& log();
// Handles a message (a value) or leaves it to DefWindowProcA (nullopt).
using Handler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;
void set_handler(Handler h);

LRESULT record_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

// Registers "TestWnd" (no double clicks) and "TestDbl" (CS_DBLCLKS).
void register_classes();

// The messages of one kind a window got, in order.
std::vector<Seen> of(HWND hwnd, UINT msg);
std::vector<UINT> messages(HWND hwnd);
int count(HWND hwnd, UINT msg);

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        log().clear();
        set_handler({});
        register_classes();
    }
    void TearDown() override { set_handler({}); }
    HWND top(int x, int y, int w, int h, DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, const char* cls = "TestWnd",
             HWND owner = nullptr)
    {
        return CreateWindowExA(0, cls, "top", style, x, y, w, h, owner, nullptr, nullptr, nullptr);
    }
    HWND child(HWND parent, int id, int x, int y, int w, int h, DWORD style = WS_CHILD | WS_VISIBLE)
    {
        return CreateWindowExA(0, "TestWnd", "", style, x, y, w, h, parent,
                               reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), nullptr, nullptr);
    }
    test::Driver& drv = test::driver();
};

}  // namespace wintest
