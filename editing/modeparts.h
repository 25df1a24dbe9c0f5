#pragma once
// Small pieces the slope, offset and inspection modes share: the user
// interface a running mode locks, drawing on the plan's back buffer, the
// overview marker, a modal dialog over the locked plan, and the dialogs
// that only show and close.
#include <cstdint>

#include "platform/mousepos.h"
#include "platform/win32.h"

// Menus and selection bar disabled; of the toolbar only the options Ortho,
// Attach, Snap and Reference Point.
void mode_lock_ui();
// Whether a mode that works on details may start: a project open with a
// current section (message 500 otherwise), a section of a kind that carries
// details (Regular, Barrel, Cone, Dome, Barrel Dormer) and details on it
// (said when there are none). When it may not, the mode is ended.
bool detail_mode_may_start();
// Runs draw on the plan view's back buffer (and shows it).
void with_planview(void (*draw)(HDC));
// The plan-image overview marker onto a world point.
void follow_planwindow(double x, double y);
// A dialog template run modally with a parameter, the world map and the
// plan-image window disabled around it; the dialog's result.
INT_PTR planlocked_dialog_param(HWND owner, const char* template_name, INT_PTR (*proc)(HWND, UINT, WPARAM, LPARAM),
                                LPARAM param);
// WM_COMMAND of a dialog that only shows: OK and Cancel end it with their
// id (TRUE); anything else FALSE.
INT_PTR end_on_ok_or_cancel(HWND dialog, WPARAM wparam);
