#pragma once
// The Export Panels command (menu 8600), its dialog and its two printed
// outputs: one plot page per roof plane and one label per panel.
#include "platform/win32.h"

// Runs "ExportPanelsDlg", collects the panels and writes, plots and prints
// as chosen; 1 when it ran, 0 when cancelled or no project is open.
int exportpanels_fn(HWND main);

// One page per plane on the plot printer; 1 when plotted.
int exportpanels_plot();
// Avery 5160 labels (30 a sheet) on the report printer; 1 when printed.
int exportpanels_print_labels();

INT_PTR ExportPanelsDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
void exportpanels_dlg_init(HWND dialog);
void exportpanels_dlg_save(HWND dialog);
