#pragma once
// A row of a cutout-detail dialog: a check box that says whether detail
// runs are added along an edge, and beside it an owner-drawn combo of the
// detail materials, enabled only while the box is ticked.
#include "platform/win32.h"

// Fills the combo with "-1 None" and every detail material, selects the
// material number, ticks the check box when flag is 1 and enables the
// combo only while the box is ticked. Returns 1.
int init_materialcheck(HWND dialog, int combo_id, int material, int check_id, int flag);
// Enables the control when the check box is ticked, else disables it.
// Returns 1.
int enable_bycheck(HWND dialog, int control_id, int check_id);
