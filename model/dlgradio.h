#pragma once
// Radio-button groups of dialogs in any library.
#include "platform/win32.h"

// The id of the first checked radio button among the ids first .. end - 1
// of a dialog, or end when none is checked.
int get_checked_radio(HWND dialog, int first, int end);
