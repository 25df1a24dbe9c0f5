#pragma once
// Operations of other parts of the program that the undo history and the
// project life cycle call. Until their owners provide them, each stands
// here under its own name and does nothing (or answers the neutral value
// given). Each owner replaces its entry by the real operation and deletes
// it here.
#include <functional>

#include "platform/win32.h"

// Roof objects: the objects file of the project (to_project 1) or of an
// undo slot; loading from a path; deleting a slot's copy. 1 = done.
int objects_save(int to_project, int slot);
int objects_load(int from_path, const char* path);
void objects_delete_undofile(int slot);
// Help lines and points (HLPPNT.HPT and its undo copies).
int write_helplist(int to_project, int slot);
int readin_helplist(HWND window, int from_project, int slot);
void delete_helplist(int slot);
// Name list 0 keeps only names that still exist.
void prune_namelist();
// The plan view after the store changed under it.
void set_hilitesection();
void redraw_view(int full, int notify);
void update_scrollbars(int with_project, int flag);
void giline_fill_sections();
void giline_fill_objects();
void giline_select_section();
void giline_select_detail();
void giline_select_object();
// DXF underlay and plan image keep their drawing size across a change of
// the project scale.
void rescale_dxfimage(HWND window, double old_scale);
void rescale_planimage(double old_scale);

// set_dpsqr of the plan view belongs to the shell, above this library: the
// shell installs it at start (it recomputes the world units per foot and
// the point tolerance from the project scale); until then nothing happens.
void install_set_dpsqr(std::function<void(double&)> fn);
void project_set_dpsqr();

// The DXF underlay and plan image keys of the project settings, written at
// save and close by the underlay code.
void write_dxfsettings();
void write_plansettings();
