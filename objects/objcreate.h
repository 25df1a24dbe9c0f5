#pragma once
// Creating objects from points or a template, copying them, and making
// mirrored copies. Every new object gets the smallest unused ID and an
// automatic name; a new hole or detail finds its plane by where its points
// lie.
#include "objects/objrecords.h"

int objects_add_plane(int count, const PNT2D* points, int& id);
int objects_add_hole(int count, const PNT2D* points, int& id);
int objects_add_detail(int count, const PNT2D* points, int& id);
int objects_add_group(const char* template_name, int& id);
// By kind: planes, holes and details from the points, a group from the
// template. id is -1 on failure.
int objects_add(int kind, const char* template_name, int count, const PNT2D* points, int& id);

// The plane most of the points lie in (ties: the earlier plane); the first
// plane when none holds a point; -1 and 0 when there are no planes.
int objects_find_ownerplane(int count, const PNT2D* points, int& plane_id);
// The default slope direction of a new plane: the plane falls towards its
// first edge. 0 with direction 0 for fewer than 2 points.
int polygon_default_slopedir(int count, const PNT2D* points, double& direction);

// Copies lie exactly over their source; a plane takes its holes and
// details along, a group its planes.
int objects_copy_plane(int id, int& new_id);
int objects_copy_hole(int id, int& new_id);
int objects_copy_detail(int id, int& new_id);
int objects_copy_group(int id, int& new_id);
int objects_copy(int id, int kind, int& new_id);

// Mirrors the points about the line a-b; min_x and min_y become the most
// negative coordinates reached (0 when none is negative).
void objects_mirror_points(int count, PNT2D* points, const PNT2D& a, const PNT2D& b, double& min_x, double& min_y);
// Mirrored copies; a copy that reaches a negative coordinate is moved so
// that its lowest value in that direction becomes 100.
int objects_mirror_plane(int id, const PNT2D& a, const PNT2D& b, int& new_id);
int objects_mirror_hole(int id, const PNT2D& a, const PNT2D& b, int& new_id);
int objects_mirror_detail(int id, const PNT2D& a, const PNT2D& b, int& new_id);
int objects_mirror_group(int id, const PNT2D& a, const PNT2D& b, int& new_id);
int objects_mirror(int id, int kind, const PNT2D& a, const PNT2D& b, int& new_id);
