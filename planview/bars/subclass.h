#pragma once
// The windows a part of the plan view has subclassed, with the procedures
// they had: messages a subclass does not take go on to those.
#include <map>

#include "platform/user.h"

class SubclassTable {
public:
    // Puts proc in front of the window's procedure (once per window).
    void install(HWND hwnd, WNDPROC proc);
    bool has(HWND hwnd) const { return procs_.count(hwnd) != 0; }
    // The procedure the window had, null for a window not in the table;
    // the window is forgotten with its last message (WM_NCDESTROY).
    WNDPROC previous(HWND hwnd, UINT msg);
    // Hands the message to that procedure (DefWindowProcA without one).
    static LRESULT pass(WNDPROC previous, HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

private:
    std::map<HWND, WNDPROC> procs_;
};
