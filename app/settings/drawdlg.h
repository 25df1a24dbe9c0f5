#pragma once
// The Drawing Options dialog ("DrawDlg"): the coverage mode, what the plan
// shows, and the drawing templates.
#include "platform/dialog.h"

// Runs the dialog; 1 when the plan must be redrawn.
int run_drawdlg(HWND owner);
INT_PTR DrawDlgProc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam);
INT_PTR DrawingTemplateDlgProc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam);
