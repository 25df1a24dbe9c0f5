/*
 * Keeps two callbacks handed over at installation and forwards each request to its own, doing
 * nothing while that pointer is null.
 */
#include "output/plot/plotjob_hooks.h"

namespace {
PLOT_PREVIEWPASS g_previewpass = nullptr;
PLOT_MOVEPOPUP g_movepopup = nullptr;
}  // namespace

void install_plot_hooks(PLOT_PREVIEWPASS previewpass, PLOT_MOVEPOPUP movepopup)
{
    g_previewpass = previewpass;
    g_movepopup = movepopup;
}

void plot_previewpass(HWND dialog)
{
    if (g_previewpass)
        g_previewpass(dialog);
}

void plot_movepopup(HWND dialog, int x, int y)
{
    if (g_movepopup)
        g_movepopup(dialog, x, y);
}
