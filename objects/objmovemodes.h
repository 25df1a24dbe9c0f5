#pragma once
// The modes that change where the current object lies: Move Object (mode
// 81) shifts it by an offset and also places a fresh copy (sub-option 83,
// after the Copy Object command) or a mirrored copy (84, after Mirror);
// Rotate Object (82) turns it about the reference point; Mirror Object
// (84) makes a mirrored copy about an edge, a help line, a side of the
// object's box or an angle, and hands it to Move Object. A plane moves
// with its cutouts and details, a group with all of its planes. Every
// change is checked first: nothing changes when a point would get a
// negative coordinate.
#include <cstdint>
#include <string>

#include "geometry/plangeom.h"
#include "platform/win32.h"

inline constexpr int MODE_MOVEOBJECT = 81;
inline constexpr int MODE_ROTATEOBJECT = 82;
inline constexpr int MODE_MIRROROBJECT = 84;
inline constexpr int CMD_MOVEOBJECT = 2506;
inline constexpr int CMD_ROTATEOBJECT = 2507;
inline constexpr int CMD_COPYOBJECT = 2508;
inline constexpr int CMD_MIRROROBJECT = 2509;

// Move Object's sub-options.
inline constexpr int MOVEOBJECT_MOVE = 81;
inline constexpr int MOVEOBJECT_COPY = 83;
inline constexpr int MOVEOBJECT_MIRROR = 84;

struct MOVEOBJECT_STATE {
    std::int32_t suboption = MOVEOBJECT_MOVE;
    std::int32_t object_id = -1;
    std::int32_t object_kind = -1;
    std::int32_t step = 0;  // 0 position, 1 select locator point
    double dx = 0.0, dy = 0.0;
    PNT2D locator;  // the object point that follows the cursor
    bool feedback_shown = false;
};

struct ROTATEOBJECT_STATE {
    std::int32_t object_id = -1;
    std::int32_t object_kind = -1;
    std::int32_t step = 0;  // 0 rotate, 1 select locator point
    double angle = 0.0;     // degrees in [0, 360)
    PNT2D centre;           // the reference point
    PNT2D locator;
    bool feedback_shown = false;
};

struct MIRROROBJECT_STATE {
    std::int32_t object_id = -1;
    std::int32_t object_kind = -1;
    PNT2D axis_a, axis_b;
};

const MOVEOBJECT_STATE* moveobject_state();
const ROTATEOBJECT_STATE* rotateobject_state();
const MIRROROBJECT_STATE* mirrorobject_state();

LRESULT moveobject_proc(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT rotateobject_proc(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT mirrorobject_proc(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);

std::string moveobject_prompt(int kind, int step);
std::string rotateobject_prompt(int kind, int step);

// Point 0 of the first of the object's planes, then cutouts, then details
// that has points; 0 when none has any.
int objects_first_locator(int id, int kind, PNT2D& point);

// Check, then change: 1 when done, 0 when refused (message 601; for a
// copy being placed also message 611).
int moveobject_apply(const MOVEOBJECT_STATE& s);
int rotateobject_apply(const ROTATEOBJECT_STATE& s);
// The mirrored copy about the state's axis becomes the current object;
// Mirror ends and Move Object (sub-option 84) places the copy. 0 when no
// copy could be made (the mode ends).
int mirrorobject_apply(const MIRROROBJECT_STATE& s);

// The angle of rotation for the cursor point p about centre, turning the
// locator: 0 at the centre, rounded to a whole degree unless attached.
double rotateobject_angle(const PNT2D& centre, const PNT2D& locator, const PNT2D& p, int attached);

// The mirror axis along a side of the box (an arrow key) or through the
// corner that an angle picks, 100 world units long.
void mirrorobject_arrow_axis(WPARAM key, const PNT2D& min, const PNT2D& max, PNT2D& a, PNT2D& b);
void mirrorobject_angle_axis(double angle, const PNT2D& min, const PNT2D& max, PNT2D& a, PNT2D& b);

// The Copy Object command: 1 when a copy was made (Move Object places it).
int copyobject_fn();

// Registers modes 81, 82 and 84.
void install_moveobject_modes();
