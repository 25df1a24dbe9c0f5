#pragma once
// The dialog procedures behind app/settings/settingdialogs.h, and the arrow sample
// of the dimensions settings.
#include "platform/win32.h"

INT_PTR DimenSettingsDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR NoteSettingsDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CutoutSettingsDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// The sample of DimenSettingsDlg, in its client coordinates: 120 x 24
// pixels starting 10 pixels left of and 8 pixels below the arrow-type
// label (control 50).
RECT dimen_arrowsample_rect(HWND dialog);
// Paints the sample into rect: filled, a 100-pixel dimension line between
// two extension lines, with outlined triangular arrowheads (arrow type 0,
// Standard) or slanted ticks (1, Tick) at both ends.
void draw_dimen_arrowsample(HDC dc, const RECT& rect, int arrow_type);
