/*
 * Lets window subclasses hand on messages they do not take: install saves a window's earlier
 * procedure, previous finds it and pass calls it.
 */
#include "planview/bars/subclass.h"

void SubclassTable::install(HWND hwnd, WNDPROC proc)
{
    // A second install would save proc as its own predecessor, and pass would recurse.
    if (!hwnd || has(hwnd))
        return;
    procs_[hwnd] = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hwnd, GWLP_WNDPROC));
    SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
}

WNDPROC SubclassTable::previous(HWND hwnd, UINT msg)
{
    auto it = procs_.find(hwnd);
    if (it == procs_.end())
        return nullptr;
    WNDPROC proc = it->second;
    if (msg == WM_NCDESTROY)
        procs_.erase(it);
    return proc;
}

LRESULT SubclassTable::pass(WNDPROC previous, HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    return previous ? CallWindowProcA(previous, hwnd, msg, wparam, lparam) : DefWindowProcA(hwnd, msg, wparam, lparam);
}
