#pragma once
// Operations of later parts that Add Roof Section calls: the dialogs and
// steps of the special section types (cone, dome, barrel, multi hip, wall),
// mansard closing, the cutout detail settings and drawing templates. Each
// does nothing yet or answers the neutral value named; while the tests
// switch recording on, calls are recorded in seams::calls() and answers
// can be set in seams::answers() (app/command_seams.h).
#include "platform/win32.h"

struct ADDROOF_STATE;

// "AddCutoutDlg" for the cutout kind (when its prompt is on): 1 OK.
// Neutral 1 (as with the prompt off).
int addcutout_dialog(HWND main, int disable);
// The project's cutout detail values of a kind. Neutral: nothing added.
int cutoutdetails_get(int kind, int& side, int& side_material, int& top, int& top_material, int& bottom,
                      int& bottom_material);

