#pragma once
// What the project life cycle and the undo history need of the DXF
// underlay, which lives above this library (annotations): its keys written
// into the project settings at every save and checkpoint, its freeing
// before another project opens, its re-import after one opened and its
// rescaling when the project scale changed. The underlay installs them at
// start-up (dxf_install); until then there is no underlay and each does
// nothing.
#include "platform/win32.h"

struct DXF_PROJECT_HOOKS {
    int (*rescale)(HWND window, double old_scale) = nullptr;
    void (*write_settings)() = nullptr;
    void (*free)() = nullptr;
    int (*autoimport)(HWND window) = nullptr;
};
void install_dxf_project_hooks(const DXF_PROJECT_HOOKS& hooks);

void project_rescale_dxf(HWND window, double old_scale);
void project_write_dxfsettings();
void project_free_dxf();
void project_autoimport_dxf(HWND window);
