#pragma once
// What the project life cycle and the undo history need of the plan image,
// which lives above this library (annotations): its keys written into the
// project settings at every save and checkpoint, its closing before
// another project opens, its re-import after one opened and its rescaling
// when the project scale changed. The plan image installs them at start-up
// (planimage_install); until then there is no plan image and each does
// nothing.
#include "platform/win32.h"

struct PLANIMAGE_PROJECT_HOOKS {
    int (*rescale)(double previous_scale) = nullptr;
    void (*write_settings)() = nullptr;
    void (*close)() = nullptr;
    int (*autoimport)(HWND window) = nullptr;
};
void install_planimage_project_hooks(const PLANIMAGE_PROJECT_HOOKS& hooks);

void project_rescale_planimage(double previous_scale);
void project_write_plansettings();
void project_close_planimage();
void project_autoimport_planimage(HWND window);
