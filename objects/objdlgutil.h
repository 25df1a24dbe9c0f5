#pragma once
// What the object dialogs share: the guard (with guard 1 the plan image
// window and the world map are disabled while a dialog is open and enabled
// again when it closes) and the partial panel names of planes and groups.
#include "model/planview_hooks.h"
#include "model/winutil.h"
#include "platform/controls.h"
#include "platform/user.h"

// PARTIAL_AT_LEFT .. PARTIAL_CUSTOMIZED.
inline constexpr const char* OBJ_PARTIAL_NAMES[] = {"At Left",   "At Right",  "At Both Ends (Single)",
                                                    "At Both Ends (Dual)", "In Middle", "Customized"};
inline constexpr int OBJ_PARTIAL_COUNT = 6;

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
