#pragma once
// Object Properties (mode 77): the property dialog of the current object
// on a working copy (OBJECTPROPS_STATE, objdialogs.h), closed and opened
// again around each value picked from the plan: the owner, the slope
// direction from an edge, the elevation by matching a point of another
// object, the planes a group is to own by a window and the partial panel
// offset. Nothing reaches the object lists before OK. Started from the
// menu (sub-option 77) or by Add Object for the object it just made
// (sub-option 75), which then takes the undo checkpoint under Add Object
// and may start Add Object again.
#include <string>

#include "objects/objdialogs.h"
#include "platform/win32.h"

inline constexpr int MODE_OBJECTPROPS = 77;
inline constexpr int CMD_OBJECTPROPS = 2502;
inline constexpr int MODE_ENTEROBJECT = 75;
inline constexpr int CMD_ENTEROBJECT = 2500;

// The sub-options: from the menu, or handed over by Add Object.
inline constexpr int OBJECTPROPS_MENU = 77;
inline constexpr int OBJECTPROPS_ADDED = 75;

// The running mode's working copy (null while the mode does not run).
const OBJECTPROPS_STATE* objectprops_state();

LRESULT objectprops_proc(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);

// Opens the dialog of the object's kind on the working copy and acts on
// its result (applies and ends, ends, or begins a pick step).
void objectprops_dlg(HWND main);
// The prompt of the state's current step.
std::string objectprops_prompt(const OBJECTPROPS_STATE& s);

// The values computed from the picks, into the working plane.
// The slope direction from edge s.index (down to it; toggle 1 down from it).
void objectprops_setslopedir(OBJECTPROPS_STATE& s);
// The elevation that puts locator point s.index at the height of point
// s.second_index of the picked object; unchanged when that cannot be read.
void objectprops_matchelevation(OBJECTPROPS_STATE& s);
// Partial panel type Customized, offset from the plane's far side to the
// offset point s.first_point, in feet.
void objectprops_setpartialoffset(OBJECTPROPS_STATE& s);

// The slope direction that makes a polygon slope down to its edge i (the
// bearing across the edge pointing out of the polygon); toggle 1 reverses
// it.
double objects_edge_slopedir(int count, const PNT2D* points, const OBJ_BOX& box, int i, int toggle);

// 1 while the mode picks an owner or draws its add-planes window: the
// highlight of the current object is not drawn then.
int objectprops_hides_highlight();

// Registers mode 77.
void install_objectprops_mode();
