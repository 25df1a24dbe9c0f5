#pragma once
// The sub-modes that run over an interactive mode and hand it a choice:
// the list walk (F2: step through points, edges, dimensions, notes or
// arrows with Tab and accept with Enter), the detail selection (click a
// detail run, walk them with F2, or choose one in the selection bar) and
// the list-type chooser "SelectDlg".
#include "model/dimen.h"
#include "model/sections.h"
#include "platform/win32.h"

// Walk kinds (walklist_start's kind): point lists 0, 1, 6 of the current
// section, dimensions 9, notes 10, arrows 12, and 13 the outline of a
// section the user chooses.
inline constexpr int WALK_OTHER_SECTION = 13;

// The list walk; answers UM_WALKDONE (wparam 1 accepted, 0 not).
LRESULT cv_selectmode(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);
// 1 when the accepted walk was ended with Shift held (Shift option only).
int walklist_get_shift();
// The accepted dimension, note or arrow.
void get_walked_dimnote(DIMEN_REC& out);
// 1 while the list walk runs (its state is allocated).
int walk_running();

// Starts the detail selection over the running mode; it answers
// UM_SELDONE (wparam 1: a detail run is current now).
void start_selectdetail();
// 1 when the current section holds a detail run; otherwise the user is
// told "No Details Exist for the Current Section!" and 0 (the detail
// commands then end).
int details_exist_or_say();
LRESULT cv_selectdetail(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);

// "SelectDlg": mask bits 1 outline, 2 low area, 4 detail, 8 another roof
// section. 1 with the chosen list (0, 1, 6 or 13), 0 when cancelled.
int selectdlg_getlist(HWND parent, int mask, int& list);

// Registers both sub-modes with the mode router.
void install_walks();
