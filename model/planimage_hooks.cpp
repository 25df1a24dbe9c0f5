/*
 * Holds one shared hook table, replaced whole by each install, and forwards every project call to
 * its entry if set; the int results of rescale and autoimport are dropped.
 */
#include "model/planimage_hooks.h"

namespace {
PLANIMAGE_PROJECT_HOOKS g_hooks;
}

void install_planimage_project_hooks(const PLANIMAGE_PROJECT_HOOKS& hooks) { g_hooks = hooks; }

void project_rescale_planimage(double previous_scale)
{
    if (g_hooks.rescale)
        g_hooks.rescale(previous_scale);
}

void project_write_plansettings()
{
    if (g_hooks.write_settings)
        g_hooks.write_settings();
}

void project_close_planimage()
{
    if (g_hooks.close)
        g_hooks.close();
}

void project_autoimport_planimage(HWND window)
{
    if (g_hooks.autoimport)
        g_hooks.autoimport(window);
}
