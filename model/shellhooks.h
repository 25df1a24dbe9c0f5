#pragma once
// The shell as the project store sees it: the undo history and the
// project life cycle call the roof objects' file operations, the plan
// view's redraw and upkeep, the main window's title, the help topic, the 3D
// view, the plan window, the title dialog, the coverage check and the
// project chooser through the install_* hooks below. The libraries above
// this one (objects, planview, app) install them at start-up; until then
// each does nothing or answers the neutral value given.
#include <functional>
#include <string>
#include <vector>

#include "model/planview_hooks.h"
#include "platform/win32.h"

// Roof objects: the objects file of the project (to_project 1) or of an
// undo slot; loading from a path; deleting a slot's copy; freeing the
// objects. The objects library sits above this one and installs its
// operations at start (objects_install); until then nothing is written,
// read or freed, and saving and loading answer 1 (done).
struct OBJECT_STORE {
    int (*save)(int to_project, int slot) = nullptr;
    int (*load)(int from_path, const char* path) = nullptr;
    int (*delete_undofile)(int slot) = nullptr;
    void (*free)() = nullptr;
    // The names of the group objects in list order.
    std::vector<std::string> (*group_names)() = nullptr;
};
void install_object_store(const OBJECT_STORE& store);
int project_objects_save(int to_project, int slot);
int project_objects_load(int from_path, const char* path);
void project_objects_delete_undofile(int slot);
void project_objects_free();
// Name list 0 keeps only the names of sections and group objects that
// still exist (sections first, then groups in list order); list 2, its
// working copy, is left empty. Called after an undo or redo. Returns 1.
int prune_namelist();
// The plan view after the store changed under it: the plan view's redraw,
// which the shell installs at start (nothing until then).
void redraw_view(int full, int notify);
void set_redraw_view(void (*redraw)(int full, int notify));
// The selection bar and the reference point belong to the plan view,
// above this library: the shell installs them at start (refill_bar: every
// box of the selection bar filled and selected again; refill_details: the
// detail box of the current section; reset_refpoint: the reference point
// set to the current section's first outline point). Until then nothing
// happens.
struct VIEW_UPKEEP {
    std::function<void()> refill_bar;
    std::function<void()> refill_details;
    std::function<void()> reset_refpoint;
};
void install_view_upkeep(VIEW_UPKEEP upkeep);
void refill_selection_bar();
void refill_detail_box();
void project_reset_refpoint();

// set_dpsqr of the plan view belongs to the shell, above this library: the
// shell installs it at start (it recomputes the world units per foot and
// the point tolerance from the project scale); until then nothing happens.
void install_set_dpsqr(std::function<void(double&)> fn);
void project_set_dpsqr();


// The main window's title and the help topic belong to the shell, above
// this library: the shell installs them at start; until then
// set_maintitle and set_help_context do nothing.
void install_shell_title(std::function<void()> fn);
void install_help_context(std::function<void(int)> fn);

// The 3D view lives above this library: the shell installs its closing,
// the project's colour scheme and the freeing of the 3-D section list at
// start; until then these three do nothing.
struct VIEW3D_HOOKS {
    std::function<void()> close;
    std::function<void(const unsigned char*)> set_colors;
    std::function<void()> free_list;
};
void install_view3d_hooks(VIEW3D_HOOKS hooks);

// The shell around opening and closing a project.
void close_view3d();
void set_maintitle();
void set_help_context(int topic);
// The plan view's world window becomes (xmax, ymax)-(xmin, ymin), fitted to
// the plan area away from zero (fixaspect and set_worldwindow). The shell
// installs the fitting at start (it owns the plan view); until then the
// window is not changed.
void set_plan_window(double xmax, double ymax, double xmin, double ymin);
// Fits a world window to the plan area (fixaspect, keeping it away from
// zero) and makes it the plan view's window; the four values are updated.
// With initial set, the window is first set to the new project's: 10% to
// 90% of the digitizer area.
using PlanWindowFitter =
    std::function<void(double& xmax, double& ymax, double& xmin, double& ymin, bool initial)>;
void install_plan_window(PlanWindowFitter fn);
// The plan view's current world window, corner 0 (xmax, ymax) and corner 1
// (xmin, ymin): a new shape file keeps it as its view corners. The shell
// installs the reading at start; until then all four are -1.
using PlanWindowGetter = std::function<void(double& xmax, double& ymax, double& xmin, double& ymin)>;
void install_planview_window_getter(PlanWindowGetter fn);
void get_planview_window(double& xmax, double& ymax, double& xmin, double& ymin);
// A new project's plan window: 10% to 90% of the digitizer area, stored as
// the root's saved corners.
void init_project_view();
// Title dialog of a new project (name, header values, scale); 1 = OK.
int open_titledlg(int is_new);
// The title dialog itself ("TitleDlg"): the shell installs it at start-up;
// without it open_titledlg leaves the title as it is and returns 1.
int run_titledlg(int is_new);
void install_title_dialog(int (*dialog)(int is_new));
// Section and group coverage checked against the materials database at a
// project open; 1 = the user reset affected items. The shell installs the
// check at start-up (it asks the user); without one nothing is checked.
int validate_coverage();
void install_validate_coverage(int (*check)());
// Shading colours of the 3D view from the project's colour scheme.
void set_project_colors(const unsigned char* color_rec);
// Frees the 3-D section list.
void free_view3d_list();

// "OpenDlg", the project chooser (mode 0 open, 1 save as, 2 delete): 1 with
// its result in project_state().chosen_dir and chosen_name. The dialog
// lives with the plan view's controls; the shell installs it at start-up
// (without one nothing is chosen).
using ProjectChooser = int (*)(HWND window, int mode);
void install_project_chooser(ProjectChooser chooser);
int run_opendlg(HWND window, int mode);
