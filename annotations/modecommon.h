#pragma once
// What every annotation mode does alike: the common start, the end with its
// undo checkpoint, the mouse position of a message and the plan window's
// marker.
#include "geometry/plangeom.h"
#include "platform/mousepos.h"
#include "platform/win32.h"

namespace annot {

// No open project: message 500, the mode ends, false. Else the menus,
// selection bar and options are set for a mode, the cursor and the prompt
// are set, true.
bool common_start(int cursor, const char* prompt);
// The user-interface end of a mode with its command id, and the undo
// checkpoint under that id when an edit is waiting for one.
void finish_mode(int command);
PNT2D pixel_world(POINT p);
PNT2D cursor_world(HWND main);
PNT2D refpnt();
void update_planwindow(const PNT2D& p);
double feet(double world);
// "HORIZONTAL:" and "VERTICAL:" in feet, proposed as the distances of
// current from origin; on OK out is origin offset by them on current's
// side of it. False on Esc.
bool ask_offset(HWND main, const PNT2D& current, const PNT2D& origin, PNT2D& out);
// The keys every mode shares, with the arrow keys stepping the cursor one
// inch (the snap value taken as 0 meanwhile).
void defaultkeys_unsnapped(HWND main, int key, const PNT2D& origin);

// The "Plan Image" window and the world map disabled while a dialog of an
// underlay is open.
struct DialogGuard {
    DialogGuard();
    ~DialogGuard();
    DialogGuard(const DialogGuard&) = delete;
    DialogGuard& operator=(const DialogGuard&) = delete;
};

}  // namespace annot
