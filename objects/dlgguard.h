#pragma once
// The guard of the object dialogs: with guard 1 the plan image window and
// the world map are disabled while a dialog is open and enabled again
// when it closes.
#include "model/planview_hooks.h"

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
