#pragma once
// Mode 57, Change Detail Material (command 3303): the current detail run
// gets another material, automatic entry or override flag through
// "GetMatDlg", and is drawn again with its new label at once.
#include "geometry/plangeom.h"
#include "platform/win32.h"

inline constexpr int CHNGDETAILMAT_MODE = 57;
inline constexpr int CHNGDETAILMAT_COMMAND = 3303;

LRESULT cv_chngdetailmat(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);
// Rewrites the current run's code from the chooser; nothing when the
// dialog is cancelled.
void chngdetailmat_apply(HWND window);
// The label anchor of run `run` as the plan's labels of runs 0..run place
// it (runs with two end points only); 0 when the run has none.
int detail_label_position(int run, PNT2D& out);
