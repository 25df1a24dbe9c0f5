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
// The toolbar button states set, oldest first (toolbar_setbutton keeps
// them while seam recording is on).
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
// Moves a tool window to a corner of the plan area: 0 upper-right,
// 1 lower-right, 2 upper-left, 3 lower-left.
void move_to_plancorner(HWND window, int corner);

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
// Scrolling and zooming of the plan view by keys.
void idle_viewkeys(int key);
// The quick popup menu at a client point of window; 0 when there is none.
int quick_popupmenu(HWND window, POINT client);
