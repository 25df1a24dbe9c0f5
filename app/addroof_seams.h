#pragma once
// Operations of later parts that Add Roof Section calls: the dialogs and
// steps of the special section types (cone, dome, barrel, multi hip, wall),
// mansard closing, the cutout detail settings and drawing templates. Each
// does nothing yet or answers the neutral value named; while the tests
// switch recording on, calls are recorded in seams::calls() and answers
// can be set in seams::answers() (app/command_seams.h).
#include "platform/win32.h"

struct ADDROOF_STATE;

// The steps 3 (cone and dome last point), 4 (barrel width), 5 (multi hip
// position), 9 and 10 (wall edge): every message of those steps but the
// right click (which abandons). Neutral: nothing.
void addroof_specialstep(HWND main, ADDROOF_STATE& state, UINT msg, WPARAM wparam, LPARAM lparam);
// Starts the wall-edge step (9) after a wall's outline was closed.
void addroof_walledge_start(HWND main, ADDROOF_STATE& state);
// "HipRoofDlg" and the multi hip's points: 1 with points filled. Neutral 0
// (the mode ends).
int hiproof_dialog(HWND main);
int compute_hiproofpnts(ADDROOF_STATE& state);
// The number of points of the multi hip's cutout outline (in the state's
// cutout_points) when HipRoofDlg asked for one. Neutral 0 (none).
int hiproof_cutout_count(const ADDROOF_STATE& state);
// The mansard closing of a regular outline: 1 with the mansard outline.
// Neutral 0 (the section is abandoned).
int close_mansard(HWND main, ADDROOF_STATE& state);
// The mansard dialog's "You've &Entered:" (0 low edges, 1 high edges).
int mansard_entered();
