#pragma once
// What the object dialogs share: the guard (with guard 1 the plan image
// window and the world map are disabled while a dialog is open and enabled
// again when it closes), the partial panel names of planes and groups, and
// the filling of a combo box with fixed texts.
#include "model/planview_hooks.h"
#include "platform/controls.h"
#include "platform/user.h"

// PARTIAL_AT_LEFT .. PARTIAL_CUSTOMIZED.
inline constexpr const char* OBJ_PARTIAL_NAMES[] = {"At Left",   "At Right",  "At Both Ends (Single)",
                                                    "At Both Ends (Dual)", "In Middle", "Customized"};
inline constexpr int OBJ_PARTIAL_COUNT = 6;

// Empties a combo box, adds count texts and selects entry selected.
inline void combo_set_strings(HWND combo, const char* const* texts, int count, int selected)
{
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < count; ++i)
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(texts[i]));
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

class PlanWindowsGuard {
public:
    explicit PlanWindowsGuard(int guard) : on_(guard == 1)
    {
        if (on_) {
            enable_planwindow(0);
            worldmap_enable(0);
        }
    }
    ~PlanWindowsGuard()
    {
        if (on_) {
            enable_planwindow(1);
            worldmap_enable(1);
        }
    }
    PlanWindowsGuard(const PlanWindowsGuard&) = delete;
    PlanWindowsGuard& operator=(const PlanWindowsGuard&) = delete;

private:
    bool on_;
};
