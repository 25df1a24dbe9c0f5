#pragma once
// The cutout wizard (mode 86, command 2020 "&Cutout Wizard..."): the user
// sets a cutout type (plain cutout, door, window), its width and height
// (typed, or measured on the plan) and the detail runs around it in
// "CutoutWizardDlg"; then every click on the plan places one rectangular
// cutout section of that size under the current roof section, the clicked
// point at the chosen locator (a corner or the centre), with its details.
#include <array>
#include <cstdint>

#include "app/sections/cutoutdetails.h"
#include "geometry/plangeom.h"
#include "platform/win32.h"

inline constexpr int CUTOUTWIZARD_MODE = 86;
inline constexpr int CUTOUTWIZARD_COMMAND = 2020;
inline constexpr int CUTOUTWIZARD_MEASURING = 1031;
inline constexpr int CUTOUTWIZARD_REDRAWING = 666;

// CUTOUTWIZARD_STATE: the running mode's state.
struct CUTOUTWIZARD_STATE {
    std::int32_t step = 0;     // 0 dialog, 1 placing, 1031 measuring, 666 redrawing
    std::int32_t measure = 0;  // measure target: 0 width, 1 height, 2 rectangle
    std::int32_t locator = 0;  // 0..4: top-left, top-right, bottom-right, bottom-left, centre
    PNT2D place{};             // the placement point (world)
};
// Null while the mode does not run.
CUTOUTWIZARD_STATE* cutoutwizard_state();

// The wizard's values for the running program: type, width and height are
// also the settings "cutoutwizard_type", "cutoutwizard_width" and
// "cutoutwizard_height"; the detail rows of each type are the project's
// cutout detail values.
struct CUTOUTWIZARD_VALUES {
    int type = 0;         // CUTOUT_KIND
    double width = 4.0;   // feet
    double height = 4.0;  // feet
    std::array<std::array<CUTOUTDETAIL_ROW, 3>, 3> rows{};
};
CUTOUTWIZARD_VALUES& cutoutwizard_values();

// The rectangle C1..C4 of a cutout width x height feet whose locator holds
// the point p. World x grows to the left and y downward: C1 is the
// top-left corner on the screen, C2 top-right, C3 bottom-right, C4
// bottom-left; locators 0..3 put p at those corners in the order top-left,
// top-right, bottom-right, bottom-left, and 4 at the centre.
std::array<PNT2D, 4> cutoutwizard_corners(const PNT2D& p, int locator, double width, double height);

// Places one cutout at the state's placement point: a Cutout section under
// the current section, named after it, with its details. A corner at a
// negative coordinate is refused with message 601 and nothing is stored.
// 1 when placed. The mode stays in step 1.
int cutoutwizard_place(HWND main, CUTOUTWIZARD_STATE& state);

// "CutoutWizardDlg": 0 OK, 1 Cancel, 2, 3, 4 the Specify buttons of the
// width, the height and the rectangle.
INT_PTR CutoutWizardDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

LRESULT cv_cutoutwizard_proc(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);
// Registers mode 86.
void install_cutoutwizard_mode();
