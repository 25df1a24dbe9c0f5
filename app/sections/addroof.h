#pragma once
// Add Roof Section (mode 40, command 2000): the user names a new section
// and picks its type, then traces its outline with clicks, typed distances
// and angles, arcs or a rectangle; the closed outline becomes a stored
// section with its low area, and the mode ends.
//
// The mode procedure lives with the shell (it builds the planes and calls
// the commands around it); the outline entry it shares with the other
// drawing modes is planview/modes/outline_entry.h.
#include <cstdint>
#include <string>
#include <vector>

#include "planview/modes/outline_entry.h"
#include "geometry/plangeom.h"
#include "platform/win32.h"

inline constexpr int ADDROOF_MODE = 40;
inline constexpr int ADDROOF_COMMAND = 2000;
inline constexpr int ADDROOF_ABANDONED = 666;

// The values AddRoofDlg gave.
struct ADDROOF_VALUES {
    std::string name;
    char type = '0';          // '0'..'9', see addroof_stored_kind
    int use_reference = 0;
    double elevation = 0.0;   // zero relative elevation, feet
    int ignore_snap = 0;
};

struct ADDROOF_STATE {
    std::int32_t ignore_first_snap = 0;
    std::int32_t polar_snap = 0;   // 0 snapped x and y; 1 angle and distance
    std::int32_t wall_top = 0;
    std::int32_t step = 0;         // 666: abandoned
    std::int32_t count = 0;        // fixed points
    std::int32_t close_code = -1;  // digitizer preset: 0 sloped, 1 horizontal, 2 vertical, 3 mansard, 4 right angle
    std::vector<PNT2D> points = std::vector<PNT2D>(OUTLINE_MAX_PNTS + 1);
    double angle1 = 0.0;
    double angle2 = 0.0;
    double radius = 0.0;
    std::int32_t locator = 0;
    std::int32_t edge = -1;
    std::vector<PNT2D> cutout_points = std::vector<PNT2D>(OUTLINE_MAX_PNTS);
    ADDROOF_VALUES values;
};

// The running mode's state, null while the mode does not run.
ADDROOF_STATE* addroof_state();

LRESULT cv_addroof(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);

// The input point of a mouse message (get_inputpoint with the INPUT_SNAP
// bits from origin, every pick flag): 1 when attached to a point.
int addroof_inputpoint(LPARAM lparam, int bits, const PNT2D& origin, PNT2D& out);

// The section kind a type is stored as: '8' (multi hip) and '9' (wall)
// are regular sections.
char addroof_stored_kind(char type);
// 1 for the types traced as a free outline ('0', '1', '2', '3', '9').
int addroof_outline_type(char type);
// The prompt of the point-entry step for the type and point count.
const char* addroof_step2_prompt(char type, int count);

// A typed next point (codes of typed_outline_point; 'C' an arc end): a
// point at a negative coordinate is refused with message 601.
void addroof_typedpnt(HWND main, int code, ADDROOF_STATE& state, double value1, double value2);
// Ends the outline: asks how to close it (or takes the preset), then
// builds the section and ends the mode, or abandons it.
void addroof_close(HWND main, ADDROOF_STATE& state, char type);
// Stores the entered outline as a new section (see the mode's file).
void addroof_buildsection(ADDROOF_STATE& state, int mansard);
// Detail runs along the cutout's edges in the current section (its parent):
// side, top and bottom flags with their materials. Returns 1.
int add_cutoutdetails(const ADDROOF_STATE& state, int kind, int side, int side_material, int top,
                      int top_material, int bottom, int bottom_material);
// The arc just entered replaced by its points (AddArcDlg), edges drawn.
void addroof_arcsegments(ADDROOF_STATE& state, char type);
// Grows the view to show the point just entered: 1 when it grew.
int addroof_keepvisible(HWND main, ADDROOF_STATE& state);
// After a section was added: zoom, drawing template, planes and plan
// drawn, scroll bars.
void postaddroof_fn(HWND main);
int walledge_prompt(const ADDROOF_STATE& state);
// Abandons the entry: nothing stored, the plan redrawn in full, the mode
// ended.
void addroof_abandon(ADDROOF_STATE& state);

// Registers mode 40 and the digitizer's closing buttons.
void install_addroof_mode();
