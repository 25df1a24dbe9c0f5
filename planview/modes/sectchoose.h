#pragma once
// Making sure the current section is of a kind a command or mode accepts,
// and the "Add Roof Section" dialog whose results the add-roof mode reads.
#include "platform/win32.h"

// ---- The current section's kind -------------------------------------------------
// 1 when the current section's kind is in mask (SECT_KIND_MASK); -1 when
// another section was made current (the caller reads the current section
// again); 0 when the user cancelled or nothing fits. With the root current
// a single fitting section is made current without asking; otherwise the
// chooser ("RoofListDlg", purpose 3) offers the fitting sections.
int require_section_kind(int mask);
// With the root current: when exactly one section has a kind in mask, it
// is made current and the answer is -1; else 0 and nothing changes.
int select_single_section(int mask);
// Makes the named section current as the user sees it: highlighted,
// selected in the selection bar, the reference point on its first point.
void make_section_current(const char* name);

// ---- Connect Multiple Sections ------------------------------------------------------
// 1 while mode 72 runs: the plan drawing then leaves out its highlight of
// the current section.
int connectmode_active();
void set_connectmode_active(int on);

// ---- AddRoofDlg ----------------------------------------------------------------------
// ADDROOF_CHOICE: the section type chosen.
enum ADDROOF_CHOICE : int {
    AR_REGULAR = 0,
    AR_INTERIOR = 1,
    AR_CUTOUT = 2,
    AR_DORMER = 3,
    AR_CONE = 4,
    AR_BARREL = 5,
    AR_DOME = 6,
    AR_BARREL_DORMER = 7,
    AR_MULTIHIP = 8,
    AR_WALL = 9,
};
// CUTOUT_KIND: 0 cutout, 1 door cutout, 2 window cutout.
enum CUTOUT_KIND : int {
    CUTOUT_PLAIN = 0,
    CUTOUT_DOOR = 1,
    CUTOUT_WINDOW = 2,
};
// Stores CUTOUT_KIND; 1.
int set_cutoutkind(int kind);
// CUTOUT_KIND as stored; a value outside 0..2 reads as 0.
int get_cutoutkind();

// 1 when the project has no section yet (the root has no first child):
// the types that need an existing section are then greyed.
int addroof_no_section();
// Opens "AddRoofDlg"; no_section 1 greys the reference option and the
// types Interior Low Area, Cutout, Dormer, Barrel Dormer, Door Cutout and
// Window Cutout. 1 on OK with a name, 0 on Cancel or an empty name.
INT_PTR AddRoofDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
int run_addroof_dlg(HWND owner, int no_section);
// The results of the last confirmed AddRoofDlg: the name (21 bytes), the
// kind character ('0'..'9'; '8' multi hip and '9' wall are built as
// Regular sections), the use-reference flag, the zero relative elevation
// in feet and the ignore-snap-for-the-first-point flag. Any pointer may be
// null. Returns the ADDROOF_CHOICE. The slope is the setting addroof_slope.
int get_addroof_values(char* name, char* kind, int* use_reference, double* elevation, int* ignore_snap);
