#pragma once
// The plot job (app/) seen from the preview window: a preview pass of the
// plot dialog, asked for by Auto Scale, and the dialog's Move popup, asked
// for by a right click on the preview. The shell installs both at start;
// until then neither does anything.
#include "platform/win32.h"

using PLOT_PREVIEWPASS = void (*)(HWND dialog);
using PLOT_MOVEPOPUP = void (*)(HWND dialog, int x, int y);
void install_plot_hooks(PLOT_PREVIEWPASS previewpass, PLOT_MOVEPOPUP movepopup);

// A preview pass of the plot dialog (the preview lists freed first).
void plot_previewpass(HWND dialog);
// The dialog's Move popup at a screen point.
void plot_movepopup(HWND dialog, int x, int y);
