#pragma once
// Settings dialogs opened from the settings hub: dimensions, notes and the
// details added around cutouts. Each runs its modal dialog and returns 1
// when it was confirmed, else 0.
#include "platform/win32.h"

int open_dimensettingsdlg(HWND owner);
int open_notesettingsdlg(HWND owner);
int open_cutoutsettingsdlg(HWND owner);
