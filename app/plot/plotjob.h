#pragma once
// The plot job: the Plot command with its preview dialog "PlotPreviewDlg",
// one pass of a plot (plot_pp) to the printer, a DXF file or a pen plotter,
// the prompt before the output is kept or sent, "AlsoPlotDlg", and the
// drawing export of the edition export, which runs the same passes without
// the dialog. The sheet itself is drawn by plot_drawing (output/plot/plotdraw.h).
#include "platform/win32.h"

// Command 8500.
int plot_fn(HWND main);
INT_PTR PlotPreviewDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR AlsoPlotDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR PlotPromptDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// One pass: preview 1 draws into the preview only, 0 writes the output.
// 1 when a preview pass ran, a plot pass was confirmed with the prompt's
// exit button, or the batch export wrote its file; else 0.
int plot_pp(HWND window, int preview);
// "PlotPromptDlg" over the preview: 0 cancel, 1 do it, 2 do it and exit.
int plot_prompt(HWND window);

// The dialog's controls to the settings and back; 0 when the scale field
// does not hold a positive number (the settings are read all the same).
int pp_readcontrols(HWND dialog);
void pp_initcontrols(HWND dialog);
// Stretches the dialog over the work area and places its bottom controls.
void pp_layoutdialog(HWND dialog);

// The drawing export: a Model Space DXF of the plan without title block or
// lists, as "<project>.DIR/<project>_BREVINDAL_DRAWING.DXF"; every plot
// setting as it was afterwards. 1 when the file was written, else 0.
int export_brevindaldrawing();
// flag 0 saves the plot settings and sets the fixed values of the drawing
// export; 1 restores them.
void plot_batchsettings(int flag);

// The run state of the plot job.
int& plotpreview_isopen();  // the main window skips its child layout while set
int& plot_isbatch();
int& pp_ispreview();
int& pp_passdone();
// Plot scale / project scale, kept while the program runs (1 at start).
double& plot_scaleratio();

// Puts the preview pass and the Move popup into the preview window's
// reach (output/plot/plotjob_hooks.h). Called by the shell at start.
void install_plot_job();
