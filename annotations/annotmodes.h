#pragma once
// The interactive modes of the annotations: help points and help lines
// (modes 20, 52, 58), dimensions, notes and arrows (37 to 39, 46 to 48, 59,
// 60). Each takes (window, message, wParam, lParam) as every mode does.
#include <array>
#include <cstdint>

#include "geometry/plangeom.h"
#include "model/sections.h"
#include "platform/win32.h"

inline constexpr int MODE_ADDHELPPNT = 20;
inline constexpr int MODE_ADDHELPLINE = 52;
inline constexpr int MODE_DELHELP = 58;
inline constexpr int CMD_ADDHELPLINE = 6650;
inline constexpr int CMD_DELHELPLINE = 6651;
inline constexpr int CMD_ADDHELPPNT = 6652;
inline constexpr int CMD_DELHELPPNT = 6653;

LRESULT cv_addhelppnt(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT cv_addhelpline(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT cv_delhelp(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);

// The state of Add Help Line while it runs (null otherwise).
struct ADDHELPLINE_STATE {
    std::int32_t kind = 0;  // 0 parallel, 1 perpendicular, 2 angled
    std::int32_t step = 0;  // 0 first point .. 7 second low-area edge
    std::int32_t walk_list = 0;
    double bearing = 0.0;
    PNT2D first;
    PNT2D second;
    std::int16_t start_section = -1;
    std::int16_t section_a = -1, section_b = -1;
    std::array<POINT_REC, 2> edge_a{}, edge_b{};
    bool ray_shown = false;  // the inverted ray of steps 4 and 5 is drawn
};
ADDHELPLINE_STATE* addhelpline_state();
// The slope in 12 the O key proposes (the last one typed).
double& addhelpline_slope();

// The bisecting help line of the two low-area edges of the state (each
// p1-p2 with elevation z and edge angle); 1 when stored, 0 after its
// message.
int addhelpline_bisect(ADDHELPLINE_STATE& state);
// 1 when the current section's low area turns positively, else 0.
int lowarea_winding();

LRESULT cv_adddimen(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT cv_deldimen(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT cv_chngdimen(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT cv_addnote(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT cv_delnote(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT cv_chngnote(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT cv_addarrow(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT cv_delarrow(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);

// Registers the mode procedures of the annotations.
void install_annotation_modes();
void install_dimension_modes();
