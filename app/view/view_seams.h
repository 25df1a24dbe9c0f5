#pragma once
// Operations of the plan view's later parts (underlay snapping, the tool windows,
// the view keys, the quick menu) that the interaction framework calls.
// Each stands here under its own name and does nothing yet (or answers
// the neutral value named); its owner builds it in this library and
// deletes it here. The latest calls are recorded for the tests.
#include <string>
#include <utility>
#include <vector>

#include "geometry/plangeom.h"
#include "platform/win32.h"

namespace view_seams {
// Names of the seams called, oldest first.
std::vector<std::string>& calls();
bool called(const std::string& name);
// The toolbar button states set, oldest first.
std::vector<std::pair<int, int>>& buttons();
// What the underlay snap answers in tests (nothing unless set).
struct Answers {
    bool dxf_hit = false;
    PNT2D dxf_a, dxf_b;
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
// Moves a tool window to a corner of the plan area: 0 upper-right,
// 1 lower-right, 2 upper-left, 3 lower-left.
void move_to_plancorner(HWND window, int corner);

// ---- Underlay and help-line snapping (answers: nothing found) ----
// 1 and the DXF underlay point (edge 0, in a) or line (edge 1, a to b)
// under the pixel.
int dxf_pickpoint(int px, int py, PNT2D& a, PNT2D& b, int edge);
// While help lines are drawn: 1 and the help-line snap point (mode 0, in
// a) or the help line (mode 1, a to b) under the pixel.
int pick_helpline(int px, int py, PNT2D& a, PNT2D& b, int mode);

// ---- Keys and menus of the idle mode ----
// Scrolling and zooming of the plan view by keys.
void idle_viewkeys(int key);
// The quick popup menu at a client point of window; 0 when there is none.
int quick_popupmenu(HWND window, POINT client);
