#pragma once
// The objects file OBJECTS.OBI of a project, its undo copies
// OBJECTS.OB0..OBJECTS.OB9 and the preview of another project's objects.
#include <string>

inline constexpr const char* OBJECTS_FILE = "OBJECTS.OBI";

// "<project directory>/OBJECTS.OBI" and "<undo directory>/OBJECTS.OB<slot>".
std::string objects_file_path();
std::string objects_undofile_path(int slot);

// Writes the objects: to_project 1 the project's OBJECTS.OBI, 0 the undo
// copy of slot. 1, or 0 after a message.
int objects_save(int to_project, int slot);
// Reads the objects from path (from_path 1) or from the project's
// OBJECTS.OBI into the lists; a missing file is an empty set. 1.
int objects_load(int from_path, const char* path);
// Removes the undo copy of a slot; 0 without action for a slot outside
// 0..9, else 1.
int objects_delete_undofile(int slot);
// Adds another project's plane and hole outlines to the file preview; 1
// when it has at least one, with their extents.
int readin_previewobjects(const char* project_dir, double& xmin, double& ymin, double& xmax, double& ymax);
