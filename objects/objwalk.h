#pragma once
// The object walk: a sub-mode that an object mode starts with F2 to step
// through the points or edges of an object (of a group: of its members in
// walk order) with Tab and Shift+Tab, or clicks and Shift+clicks, and to
// pick one with Enter (Esc or a right click cancel). While it is active the
// mode router gives it every message; its end answers the object mode with
// UM_WALKDONE (wparam 1 accepted, 0 cancelled), which reads the result with
// objectwalk_get.
//
// Points and edges count from 0 in the object's point array; edge i runs
// from point i to point i + 1, the last edge back to point 0; a detail has
// the one edge from point 0 to point 1. Members with nothing to walk (no
// points, or a detail's edges with fewer than two) are passed over.
#include <array>
#include <cstdint>

#include "objects/objpick.h"
#include "platform/win32.h"

using OBJWALK_ENTRIES = std::array<OBJWALK_ENTRY, OBJWALK_MAX_HITS>;

// The walk, one at a time, program-wide.
struct OBJWALK_STATE {
    std::int32_t active = 0;        // 1 while the walk runs
    std::int32_t object_id = -1;    // the object the mode passed
    std::int32_t object_kind = -1;  // 3: the members of a group are walked
    std::int32_t edges = 0;         // 1 edges, 0 points
    std::int32_t member_only = 0;   // group: 1 the marked member alone, 0 all found at the place
    std::int32_t details = 0;       // group: its details are members too
    std::int32_t member_id = -1;    // whose point or edge is marked
    std::int32_t member_kind = -1;
    std::int32_t index = -1;        // the marked point or edge, -1 before the first step
    std::int32_t next = -1;         // the point after it (an edge's other end)
    std::int32_t accepted = 0;      // 1 when ended with Enter and a result was found
    std::int32_t count = 0;         // result entries
    OBJWALK_ENTRIES entries{};
    bool marked = false;            // the marker is drawn on the plan view
};
const OBJWALK_STATE& objectwalk_state();

// Records the walk (no mark yet, no result), sets the active flag and sends
// UM_WALKLIST to the main window. 1.
int objectwalk_start(int id, int kind, int edges, int member_only, int details);
int objectwalk_active();
// Sets the active flag (a redraw sets it aside while the modes beneath
// redraw their figures). 1.
int objectwalk_setflag(int flag);
// The result count and that many entries. 1.
int objectwalk_get(int& count, OBJWALK_ENTRIES& entries);
// The mark one point or edge forward (0) or backward (1). 1.
int objectwalk_step(int backward);
// Ends the walk with its result (1) or without one (0). 1.
int objectwalk_end(int accept);

// Every member point or edge of a group that the pick box about the pixel
// covers (details with details 1), at most OBJWALK_MAX_HITS; the count.
int objects_group_hits(int group_id, std::int32_t px, std::int32_t py, int edges, int details,
                       OBJWALK_ENTRIES& entries);

// The sub-mode procedure and its handlers.
LRESULT objectwalk_proc(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT objectwalk_on_start(HWND main, WPARAM wparam, LPARAM lparam);
LRESULT objectwalk_on_keydown(HWND main, WPARAM wparam, LPARAM lparam);
LRESULT objectwalk_on_redraw(HWND main, WPARAM wparam, LPARAM lparam);
