#pragma once
// The detail-material chooser "GetMatDlg" of Add Detail and Change Detail
// Material, and the chooser values both modes share for the running
// program. A choice is -1 (none), -10..-17 (an automatic material of the
// section defaults) or a detail material number; read_detail_code and
// write_detail_code (model/points.h) turn it into a run's code.
#include "platform/win32.h"

struct DETAIL_CHOOSER {
    int material = -1;          // shown and returned by the dialog
    int override_flag = 0;      // "&Override Automatic Details"
    int last_add_material = -1; // Add Detail's last choice
    int last_add_override = 1;
};
DETAIL_CHOOSER& detail_chooser();

// Dialog parameter 0: add mode (the "&Add Multiple Details" box shows the
// setting adddetail_multiple and OK stores it); 1: change mode (the box is
// hidden; a material missing from the list is warned about).
INT_PTR GetMatDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam);
// Opens the dialog with the world map and plan-image window disabled
// around it: 1 after OK, 0 after Cancel.
int run_getmatdlg(HWND owner, int change_mode);
