#pragma once
// The point modes of the current object: Adjust Point on Object (mode 78)
// moves a point, Add Point to Object (79) inserts one into an edge, Remove
// Point from Object (80) deletes one. On a group they act on every member
// point or edge found at the place picked, so that corners and edges that
// neighbouring planes, cutouts and details share change together.
//
// Step 0 picks (a click, or F2 and the object walk); modes 78 and 79 then
// place the new position in step 1 (a click, or A and typed offsets), show
// the rubber band meanwhile and apply; mode 80 removes at once. After an
// edit the mode's repeat flag decides between step 0 and the end.
#include <cstdint>
#include <string>

#include "geometry/plangeom.h"
#include "objects/objwalk.h"
#include "platform/win32.h"

inline constexpr int MODE_ADJUSTOBJECTPOINT = 78;
inline constexpr int MODE_ADDOBJECTPOINT = 79;
inline constexpr int MODE_REMOVEOBJECTPOINT = 80;
inline constexpr int CMD_ADJUSTOBJECTPOINT = 2503;
inline constexpr int CMD_ADDOBJECTPOINT = 2504;
inline constexpr int CMD_REMOVEOBJECTPOINT = 2505;

// Modes 78 and 79.
struct OBJPOINT_STATE {
    std::int32_t object_id = -1;
    std::int32_t object_kind = -1;  // OBJ_KIND; a detail only in mode 78
    std::int32_t step = 0;          // 0 select, 1 place
    PNT2D new_position;             // where the chosen point goes, or the new point
    PNT2D start_position;           // the chosen point, or the chosen edge's first end
    std::int32_t count = 0;         // chosen entries
    OBJWALK_ENTRIES entries{};      // points (78) or edges (79)
    bool feedback_shown = false;    // the rubber band is on the plan view
};

// Mode 80.
struct REMOVEOBJPOINT_STATE {
    std::int32_t object_id = -1;
    std::int32_t object_kind = -1;
    std::int32_t step = 0;  // always 0
    std::int32_t count = 0;
    OBJWALK_ENTRIES entries{};
};

// The running modes' states (null while the mode does not run).
const OBJPOINT_STATE* adjustobjectpoint_state();
const OBJPOINT_STATE* addobjectpoint_state();
const REMOVEOBJPOINT_STATE* removeobjectpoint_state();

LRESULT adjustobjectpoint_proc(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT addobjectpoint_proc(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT removeobjectpoint_proc(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);

// The prompt of a step for an object kind ("SELECT PLANE POINT (F2 to walk
// through list)", "ADJUST GROUP POINT    A (Adjust), R (Reference)", ...).
std::string adjustobjectpoint_prompt(int kind, int step);
std::string addobjectpoint_prompt(int kind, int step);
std::string removeobjectpoint_prompt(int kind);

// The edits. A new position at a negative x or y is refused with message
// 601 (0, nothing changes); else every entry's point is set, or the new
// point inserted after every entry's first end (an object at 500 points
// is left alone, with one note after the others changed). Removal leaves
// objects of 3 points alone, with one note. Each edit ends with
// project_changed and a full redraw; 1.
int adjustobjectpoint_apply(const OBJPOINT_STATE& s);
int addobjectpoint_apply(const OBJPOINT_STATE& s);
int removeobjectpoint_apply(const REMOVEOBJPOINT_STATE& s);

// Registers modes 78, 79 and 80.
void install_objectpoint_modes();
