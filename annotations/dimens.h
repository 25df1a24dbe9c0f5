#pragma once
// Dimensions, notes and arrows on the plan view: how each record of
// DIMEN_LIST is drawn, hit by the mouse and edited in DimenDlg and NoteDlg.
//
// A dimension (kind 9) runs from point 1 to point 2 with its text; a note
// (kind 10) has its text's bottom-left corner at point 1 and point 2 100
// world units away along its angle; an arrow (kind 12) has its head at
// point 1 and its tail at point 2. Raster modes: 6 inverting (drawing twice
// erases; a note draws its text box), 13 normal, 16 in the background
// colour.
#include <string>

#include "planview/draw/dlist.h"
#include "geometry/plangeom.h"
#include "model/dimen.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/win32.h"

// Copies a text field: an arrow's 20 bytes raw, other kinds as a string.
void copy_dimentext(char* dest, const char* src, int kind);
// The two barb ends of an arrowhead at head (barbs of one foot, at most
// half the arrow's length, 30 degrees off the shaft).
void arrowhead_points(const PNT2D& head, const PNT2D& tail, PNT2D& barb1, PNT2D& barb2);
// Point 2 of a note: 100 world units from point 1 along the angle.
void note_setdirection(DIMEN_REC& rec, double angle);

// Where a dimension's parts go for a text of world size tw x th: S is the
// end with the larger x (on equal x the larger y), F the other; the text
// runs along the bearing S to F (escapement in tenths of a degree), so it
// is never upside down. The long form holds the text between the ends when
// more than two feet are left on each side.
struct DIMEN_LAYOUT {
    PNT2D s, f;
    double angle = 0.0;
    int escapement = 0;
    bool long_form = false;
    double half = 0.0;  // free length on each side of the text
    PNT2D anchor;       // bottom-left of the text
};
DIMEN_LAYOUT dimen_layout(double x1, double y1, double x2, double y2, double tw, double th);

// A dimension drawn while the display list records is recorded whole (its
// ends, text, mode and look) and none of its parts: the replay draws it
// again by draw_dimen_as under the view it is replayed in.
void draw_dimen(HDC dc, const LOGFONTA& font, double x1, double y1, double x2, double y2, const char* text,
                int mode);
// What drawing a dimension reads of the settings and the plan scale, as
// they are now.
DLIST_DIMENSION_LOOK dimen_look();
// draw_dimen with its look given.
void draw_dimen_as(HDC dc, const LOGFONTA& font, const PNT2D& p, const PNT2D& q, const char* text, int mode,
                   const DLIST_DIMENSION_LOOK& look);
// The display list's replay of a dimension record: draw_dimen_as in the
// font of its text under the view.
void install_dimen_replay();
void draw_note(HDC dc, const LOGFONTA& font, const DIMEN_REC& rec, int mode);
void draw_arrow(HDC dc, double hx, double hy, double tx, double ty, int mode);
// Every live record of the kind in list order, in mode 13.
void draw_dimens(HDC dc);
void draw_notes(HDC dc);
void draw_arrows(HDC dc);
// One record in a raster mode, with the font of its kind.
void draw_dimen_rec(HDC dc, const DIMEN_REC& rec, int mode);

// The pick box of a pixel meets the segment.
int pick_segment(int px, int py, double x1, double y1, double x2, double y2);
// 1 and a copy of the first live record of the kind under the pixel.
int pick_dimen(int px, int py, DIMEN_REC& out);
int pick_note(int px, int py, DIMEN_REC& out);
int pick_arrow(int px, int py, DIMEN_REC& out);

// The values DimenDlg and NoteDlg show and return.
struct DIMEN_DIALOG_VALUES {
    double length = 0.0;        // shown measured length (metres for metric units)
    std::string dimen_text;     // at most 19 characters
    std::string note_text;      // at most 19 characters
    double note_angle = 0.0;    // degrees
    int note_multiple = 0;
};
DIMEN_DIALOG_VALUES& dimen_dialog_values();
INT_PTR DimenDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam);
// lparam 0 for a new note (with "Add This Note &Multiple Times"), 1 for a
// change.
INT_PTR NoteDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam);
// Runs a dialog with the world map and the plan image window disabled.
INT_PTR run_annotation_dialog(HWND owner, const char* name, DLGPROC proc, LPARAM param);

// The smallest record number not used by any record of the list.
int next_dimen_number();
// Appends a live record with the lowest unused number; its number.
int append_dimen(int kind, const PNT2D& p1, const PNT2D& p2, const char* text);
