// Web labels open their address and give the control back on release.
#include <gtest/gtest.h>

#include "app/shell/weblabel.h"
#include "platform/gdi.h"
#include "platform/shell.h"
#include "platform/user.h"

namespace {

// A static-like control: keeps the font it is given.
LRESULT plain_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg == WM_SETFONT) {
        // DefWindowProc does not keep a font, so the handle is stored as a window property.
        // WM_GETFONT answers from it, and gives null until a font has been set.
        SetPropA(hwnd, "FONT", reinterpret_cast<HANDLE>(wparam));
        return 0;
    }
    if (msg == WM_GETFONT)
        return reinterpret_cast<LRESULT>(GetPropA(hwnd, "FONT"));
    return DefWindowProcA(hwnd, msg, wparam, lparam);
}

TEST(WebLabel, OpensItsAddressAndIsReleased)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = plain_proc;
    wc.lpszClassName = "TestLabel";
    RegisterClassA(&wc);
    HWND a = CreateWindowExA(0, "TestLabel", "www.vantrel.com", WS_OVERLAPPED, 0, 0, 100, 20, nullptr, nullptr,
                             nullptr, nullptr);
    HWND b = CreateWindowExA(0, "TestLabel", "x", WS_OVERLAPPED, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
    // Read before subclassing, as the value that releasing must put back.
    LONG_PTR original = GetWindowLongPtrA(a, GWLP_WNDPROC);
    weblabel_subclass(a);
    weblabel_subclass(b);
    EXPECT_NE(GetWindowLongPtrA(a, GWLP_WNDPROC), original);
    // The font was set by the subclassing, through the WM_SETFONT that plain_proc stores.
    auto font = reinterpret_cast<HFONT>(SendMessageA(a, WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    LOGFONTA lf{};
    GetObjectA(font, sizeof lf, &lf);
    EXPECT_EQ(lf.lfUnderline, 1);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(b, WM_GETFONT, 0, 0)), font);  // one shared font

    shell::clear_calls();
    // The answer 1 says the cursor has been dealt with, so default handling does not replace it.
    EXPECT_EQ(SendMessageA(a, WM_SETCURSOR, reinterpret_cast<WPARAM>(a), HTCLIENT), 1);
    SendMessageA(a, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    ASSERT_EQ(shell::calls().size(), 1u);
    EXPECT_EQ(shell::calls()[0].function, "ShellExecuteA");
    EXPECT_EQ(shell::calls()[0].target, "http://www.vantrel.com");

    // Each label is released on its own, and before its window is destroyed.
    weblabel_release(a);
    EXPECT_EQ(GetWindowLongPtrA(a, GWLP_WNDPROC), original);
    weblabel_release(b);
    DestroyWindow(a);
    DestroyWindow(b);
}

}  // namespace
