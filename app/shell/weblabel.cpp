/*
 * Turns controls into clickable links by swapping in a window procedure of its own and keeping the
 * old one in a window property. That property also marks a control as converted, so a second
 * weblabel_subclass call, or a release without one, does nothing. The labels share one underlined
 * font: the first makes it and the last release deletes it.
 */
#include "app/shell/weblabel.h"

#include <string>

#include "app/shell/mainwnd.h"
#include "platform/gdi.h"
#include "platform/shell.h"
#include "platform/user.h"

namespace {

constexpr const char* PREVIOUS_PROC = "VANTREL:WEBLABEL";

HFONT g_font = nullptr;
int g_uses = 0;

LRESULT weblabel_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    auto previous = reinterpret_cast<WNDPROC>(GetPropA(hwnd, PREVIOUS_PROC));
    switch (msg) {
    case WM_SETCURSOR: {
        HCURSOR hand = LoadCursorA(shell_state().instance, "HandCursor");
        SetCursor(hand ? hand : LoadCursorA(nullptr, IDC_HAND));
        // Returning 1 without calling the previous procedure stops further cursor handling, which
        // would put the class cursor back.
        return 1;
    }
    case WM_LBUTTONDOWN: {
        char text[81] = {};
        GetWindowTextA(hwnd, text, sizeof text);
        std::string address = std::string("http://") + text;
        ShellExecuteA(hwnd, "open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        return 0;
    }
    default:
        break;
    }
    return previous ? CallWindowProcA(previous, hwnd, msg, wparam, lparam) : DefWindowProcA(hwnd, msg, wparam, lparam);
}

}  // namespace

void weblabel_subclass(HWND control)
{
    if (!control || !IsWindow(control) || GetPropA(control, PREVIOUS_PROC))
        return;
    if (!g_font) {
        LOGFONTA lf{};
        auto current = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
        if (!current || !GetObjectA(current, sizeof lf, &lf))
            GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
        lf.lfUnderline = 1;
        g_font = CreateFontIndirectA(&lf);
    }
    ++g_uses;
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(g_font), 0);
    auto previous = reinterpret_cast<HANDLE>(GetWindowLongPtrA(control, GWLP_WNDPROC));
    // Set before the procedure is swapped, so weblabel_proc finds the earlier one from its first
    // message on.
    SetPropA(control, PREVIOUS_PROC, previous);
    SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&weblabel_proc));
}

void weblabel_release(HWND control)
{
    if (!control || !IsWindow(control))
        return;
    HANDLE previous = RemovePropA(control, PREVIOUS_PROC);
    if (!previous)
        return;
    SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    // The label lets go of the shared font before the count below can delete it.
    SendMessageA(control, WM_SETFONT, 0, 0);
    if (--g_uses == 0 && g_font) {
        DeleteObject(g_font);
        g_font = nullptr;
    }
}
