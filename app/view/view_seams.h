#pragma once
// Operations of the plan view's later parts (picking, the tool windows,
// the view keys, the quick menu) that the interaction framework calls.
// Each stands here under its own name and does nothing yet (or answers
// the neutral value named); its owner builds it in this library and
// deletes it here. The latest calls are recorded for the tests.
#include <string>
#include <utility>
#include <vector>

#include "model/sections.h"
#include "platform/win32.h"

namespace view_seams {
// Names of the seams called, oldest first.
std::vector<std::string>& calls();
bool called(const std::string& name);
// The toolbar button states set, oldest first.
std::vector<std::pair<int, int>>& buttons();
// What the picks answer: the section's name (empty: "PROJECT"), the detail
// run (-1: none), the top-level roof's number (-1: none) and, when
// point_hit is set, the point.
struct Answers {
    std::string section;
    int detail = -1;
    int section_number = -1;
    bool point_hit = false;
    POINT_REC point;
};
Answers& answers();
void clear();
}  // namespace view_seams

// ---- Tool windows ----
// Presses (1) or releases (0) the toolbar button of a command id.
void toolbar_setbutton(int id, int state);
// kind 1 enables every button; kind 0 greys all but the option buttons
// (Ortho, Attach, Snap, Reference Point) whose flag is 1.
void toolbar_setoptions(int kind, int ortho, int attach, int snap, int refpoint);
void toolwindows_repaint();

// ---- Picking (answers: nothing found) ----
// 1 and the existing point (edge 0) or edge (edge 1: a to b) in the pick
// box under the pixel.
int pick_point(int px, int py, int flags, POINT_REC& a, POINT_REC& b, int edge);
// Always 1: the name of the section under the pixel, "PROJECT" when none;
// advance 1 moves on to the next of overlapping sections.
int pick_section(int px, int py, char* name, int advance);
// 1 and the number of the (n mod k)-th of the k top-level roofs under the
// pixel.
int pick_sections_cycle(int px, int py, int n, int& number);
// 1 and the detail run of the current section under the pixel.
int pick_detail(int px, int py, int& index);

// ---- Keys and menus of the idle mode ----
// ---- Underlays (DXF drawing and plan image) ----
// 1 with the world extents of the loaded DXF underlay (of the plan image);
// 0 when none is loaded.
int dxf_getextents(double& xmin, double& ymin, double& xmax, double& ymax);
int plan_getextents(double& xmin, double& ymin, double& xmax, double& ymax);
// The plan area's background from the plan image's cached picture.
void paint_planbackground(HDC hdc);
// Shows (1) or hides (0) the plan image overview window.
void show_planwindow(int on);

// The quick popup menu at a client point of window; 0 when there is none.
int quick_popupmenu(HWND window, POINT client);
