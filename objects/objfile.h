#pragma once
// The objects file OBJECTS.OBI of a project, its undo copies
// OBJECTS.OB0..OBJECTS.OB9 and the preview of another project's objects.
#include <cstdio>
#include <string>

#include "geometry/plangeom.h"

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

// The element readers (each reads one element from the open file up to its
// end tag) and writers of the objects file. A polygon reader keeps the
// points whose id lies below the kind's limit (500, a detail 2), a
// repeated id replacing the earlier point, in id order without gaps.
int objects_load_group(FILE* f);
int objects_load_plane(FILE* f);
int objects_load_hole(FILE* f);
int objects_load_detail(FILE* f);
int objects_read_polygon(FILE* f, int kind, int& count, PNT2D* points);
int objects_save_groups(FILE* f);
int objects_save_planes(FILE* f);
int objects_save_holes(FILE* f);
int objects_save_details(FILE* f);
int objects_write_polygon(FILE* f, const char* element, int level, int count, const PNT2D* points);

// Makes the rest of the program use the objects: the section name check
// sees object names, the program settings read and write the object
// settings, and the project life cycle saves, loads and frees the objects.
// Called once at start.
void objects_install();
