/*
 * Forwards project events to function pointers kept in one shared table. Installing replaces the
 * whole table, so a member left null turns its call off.
 */
#include "model/dxfproject_hooks.h"

namespace {
DXF_PROJECT_HOOKS g_hooks;
}

void install_dxf_project_hooks(const DXF_PROJECT_HOOKS& hooks) { g_hooks = hooks; }

void project_rescale_dxf(HWND window, double old_scale)
{
    if (g_hooks.rescale)
        g_hooks.rescale(window, old_scale);
}

void project_write_dxfsettings()
{
    if (g_hooks.write_settings)
        g_hooks.write_settings();
}

void project_free_dxf()
{
    if (g_hooks.free)
        g_hooks.free();
}

void project_autoimport_dxf(HWND window)
{
    if (g_hooks.autoimport)
        g_hooks.autoimport(window);
}
