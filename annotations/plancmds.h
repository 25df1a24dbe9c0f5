#pragma once
// The user's side of the plan image: Import Plan Image (6912) and Close
// Plan Image (6922), its re-import when a project opens, its keys in the
// project settings, the view framed on it, its rescaling when the project
// scale changes, moving it and applying its properties ("PlanPropsDlg"),
// the modes 69 (Move Plan Image) and 70 (Plan Image Properties), and the
// start and end of its data.
#include <string>

#include "geometry/plangeom.h"
#include "platform/win32.h"

// The properties PlanPropsDlg and the measurements of mode 70 propose;
// plan_applyprops applies them.
struct PLAN_PENDING {
    double scale_factor = 1.0;
    double rotation = 0.0;
    int invert_colors = 0;
    int page = 1;
};
PLAN_PENDING& plan_pending();

// What is shown of whichever image is loaded.
struct PLAN_SUMMARY {
    int library = 0;  // 1 the library image, 0 the own image
    std::string name;
    int width = 0, height = 0;
    int orientation_normal = 1;
    int multi_page = 0;
    int page = 1;
    int invert_colors = 0;
    double scale_factor = 1.0;
    double rotation = 0.0;
    double offset_x = 0.0, offset_y = 0.0;
};
// 1 with the loaded image's summary (the library image first), 0 when none
// is loaded.
int plan_summary(PLAN_SUMMARY& out);
// 1 while either image is loaded.
int planimage_loaded();

// Command 6912 "Import Plan Image...": 1 when a file was chosen (whether or
// not it loaded), 0 otherwise.
int open_tiff(HWND parent);
// OpenDlg in mode 7: 1 with the path of the chosen file (the directory,
// the name and the extension of the chosen type) and the scale factor.
int plan_opendlg(HWND parent, std::string& path, double& scale_factor);
// The extension of plan file type `type` (INI plan_extension): "TIF",
// "PLN", ... or the user's extension for 0 and any unknown type.
std::string plan_type_extension(int type);
// Command 6922 "Close Plan Image...": 1 when closed.
int closeplan_fn(HWND parent);
// Frees whichever image is loaded (and forgets one that could not be
// re-imported), hides it and the "Plan Image" window.
void close_planimage();
// Re-imports the open project's plan image from its keys (INI
// auto_importplan): 1 when a plan_name was present and an import tried.
int autoimportplan_fn(HWND parent);
// The project keys of the plan image (plan_name, plan_rotationangle,
// plan_invertcolors, plan_scalefactor, plan_offsetx, plan_offsety,
// plan_pagenumber).
void write_plansettings();
// After a change of the project scale from previous_scale: the image keeps
// its size in feet and goes home; 1 when rescaled.
int rescale_planimage(double previous_scale);
// Moves the image by (dx, dy) world units.
void plan_moveby(double dx, double dy);
// Applies the pending properties: 1 when something changed.
int plan_applyprops(HWND parent);
// The plan view framed on the image: its extents and 3.2 ft of drawing
// around them.
void frame_planimage();

// "PlanPropsDlg": 1 OK, 2 Specify Scale, 3 Specify Rotation, 0 Cancel.
// Its creation parameter: 0 shows the loaded image, 1 the pending values.
INT_PTR PlanPropsDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam);
int run_planpropsdlg(HWND owner, int source);

// Main window creation and exit.
void init_plandata();
void free_plandata();
// 1 when the code trees of the CCITT decoding were built at start.
int plan_codetrees_built();

// The modes (69 Move Plan Image, 70 Plan Image Properties).
LRESULT cv_moveplan(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT cv_scaleplan(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);
// The direction from the first point to the second as the screen shows it
// (degrees: rightwards 0, upwards 90); -1 when the points coincide.
double plan_screen_direction(const PNT2D& first, const PNT2D& second);
inline constexpr int MODE_MOVEPLAN = 69;
inline constexpr int MODE_SCALEPLAN = 70;

// Joins the plan image to the project life cycle and the mode table (the
// shell calls it at start-up).
void planimage_install();
