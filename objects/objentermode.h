#pragma once
// Add Object (mode 75): AddObjectDlg asks which kind; a group is made at
// once from its template, a plane or cutout is traced point by point
// (clicks, typed points, arcs and rectangles) and closed, a detail takes
// two points. The new object becomes the current one and Object
// Properties (sub-option 75) opens on it and takes the undo checkpoint.
#include <array>
#include <cstdint>
#include <string>

#include "geometry/plangeom.h"
#include "objects/objrecords.h"
#include "platform/win32.h"

// The steps of the entry.
enum ENTEROBJECT_STEP : std::int32_t {
    ENTER_FIRST = 0,
    ENTER_NEXT = 1,
    ENTER_ABANDONED = 2,
    ENTER_ARCEND = 3,
    ENTER_ARCTIP = 4,
    ENTER_RECTANGLE = 5,
};

// Closing codes preset by the digitizer buttons (0: ask).
enum : std::int32_t {
    ENTER_CLOSE_ASK = 0,
    ENTER_CLOSE_SLOPED = 1,
    ENTER_CLOSE_HORIZONTAL = 2,
    ENTER_CLOSE_VERTICAL = 3,
    ENTER_CLOSE_RIGHTANGLE = 4,
};

struct ENTEROBJECT_STATE {
    std::int32_t ignore_snap = 0;   // the first point of a plane or cutout unsnapped
    std::int32_t snap_variant = 0;  // 0 x/y distances snapped, 1 angle and distance (key M)
    std::string template_name;      // the group template (groups only)
    std::int32_t kind = OBJ_PLANE;  // OBJ_KIND to create
    std::int32_t step = ENTER_FIRST;
    std::int32_t close_code = ENTER_CLOSE_ASK;
    std::int32_t count = 0;         // fixed points; points[count] follows the cursor
    std::array<PNT2D, OBJ_MAX_POINTS + 1> points{};
    bool band_shown = false;        // the step's rubber figure is on the plan
};

const ENTEROBJECT_STATE* enterobject_state();

LRESULT enterobject_proc(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);

// The prompt of the current step and kind.
void enterobject_prompt(const ENTEROBJECT_STATE& s);
// The typed next point of steps 1 and 3 for a key.
void enterobject_keypoint(HWND main, int key);
// Closes (unless auto_close) and creates the object, then hands it to
// Object Properties.
void enterobject_finish(HWND main, int auto_close);
// Widens the view to the fixed points when the last one lies outside it.
void enterobject_autopan(HWND main);
// The digitizer's buttons 4 to 8 and 11 while the mode runs (step 1).
void enterobject_digbutton(HWND main, int x, int y, int button);

// Registers mode 75.
void install_enterobject_mode();
