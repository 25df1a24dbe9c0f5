#pragma once
// The four object lists of the open project, the current object and the
// operations that read, change, move, rotate and delete objects.
//
// Each list keeps its records in creation (or file) order; ownership is by
// ID: a plane names its group, a hole or detail its plane. IDs are unique
// over all four lists. Results are 1 for success and 0 for failure unless
// said otherwise. "Get" copies the whole record out; "put" overwrites the
// stored record of the same ID.
#include <vector>

#include "objects/objrecords.h"

// The lists, the current object and the pick memory (the last object that
// objects_pick returned). Direct access is for this library's own code and
// tests; other code goes through the operations below.
struct OBJECT_LISTS {
    std::vector<PLANEOBJ_REC> planes;
    std::vector<HOLEOBJ_REC> holes;
    std::vector<DETAILOBJ_REC> details;
    std::vector<GROUPOBJ_REC> groups;
    int current_id = -1;
    int current_kind = OBJ_NONE;
    int pick_id = -1;
    int pick_kind = OBJ_NONE;
};
OBJECT_LISTS& object_lists();

// Record lookup inside the lists (null when there is none).
PLANEOBJ_REC* find_plane(int id);
HOLEOBJ_REC* find_hole(int id);
DETAILOBJ_REC* find_detail(int id);
GROUPOBJ_REC* find_group(int id);

int objects_get_plane(int id, PLANEOBJ_REC& rec);
int objects_get_hole(int id, HOLEOBJ_REC& rec);
int objects_get_detail(int id, DETAILOBJ_REC& rec);
int objects_get_group(int id, GROUPOBJ_REC& rec);
int objects_put_plane(int id, const PLANEOBJ_REC& rec);
int objects_put_hole(int id, const HOLEOBJ_REC& rec);
int objects_put_detail(int id, const DETAILOBJ_REC& rec);
int objects_put_group(int id, const GROUPOBJ_REC& rec);

// Deletion; 1 also when there is no such object. A plane takes its holes
// and details with it, a group its planes (with theirs).
int objects_delete_hole(int id);
int objects_delete_detail(int id);
int objects_delete_plane(int id);
int objects_delete_group(int id);
int objects_delete(int id, int kind);  // 0 for a kind outside 0..3

// The group an object belongs to; out -1 and 0 when a link is missing.
int objects_get_ownergroup(int id, int kind, int& group_id);

int objects_id_unused(int id);
// The smallest non-negative ID no object has.
int objects_new_id();

void set_currentobject(int id, int kind);
void get_currentobject(int& id, int& kind);

// Frees all four lists; current object and pick memory become -1.
void objects_free();
// restore 0: parks the lists, the current object and the pick memory and
// leaves empty lists; restore 1: frees whatever lists exist and brings the
// parked ones back.
void objects_swap_lists(int restore);

// Point edits; the bounding box is recomputed.
int objects_setpoint_plane(int id, int index, double x, double y);
int objects_setpoint_hole(int id, int index, double x, double y);
int objects_setpoint_detail(int id, int index, double x, double y);
int objects_setpoint(int id, int kind, int index, double x, double y);
// Inserts after point index (the new point becomes index + 1); refused
// with full = 1 when the object holds 500 points. A detail holds two
// points and is refused with full = 1 as well.
int objects_insertpoint_plane(int id, int index, double x, double y, int& full);
int objects_insertpoint_hole(int id, int index, double x, double y, int& full);
int objects_insertpoint_detail(int id, int index, double x, double y, int& full);
int objects_insertpoint(int id, int kind, int index, double x, double y, int& full);
// Refused with refused = 1 when the object holds 3 points or fewer.
int objects_removepoint_plane(int id, int index, int& refused);
int objects_removepoint_hole(int id, int index, int& refused);
int objects_removepoint_detail(int id, int index, int& refused);

// Moves and rotations. check_only 1 writes nothing and stops at the first
// point that would get a negative coordinate; negative reports it. A plane
// takes its holes and details along, a group its planes (with theirs).
int objects_move_plane(int id, double dx, double dy, int check_only, int& negative);
int objects_move_hole(int id, double dx, double dy, int check_only, int& negative);
int objects_move_detail(int id, double dx, double dy, int check_only, int& negative);
int objects_move_group(int id, double dx, double dy, int check_only, int& negative);
int objects_move(int id, int kind, double dx, double dy, int check_only, int& negative);
int objects_rotate_plane(int id, double cx, double cy, double angle, int check_only, int& negative);
int objects_rotate_hole(int id, double cx, double cy, double angle, int check_only, int& negative);
int objects_rotate_detail(int id, double cx, double cy, double angle, int check_only, int& negative);
int objects_rotate_group(int id, double cx, double cy, double angle, int check_only, int& negative);
int objects_rotate(int id, int kind, double cx, double cy, double angle, int check_only, int& negative);

// Every point moved by (dx, dy) or turned about (cx, cy); 1 when a result
// is negative in x or y. check_only stops at the first such point and
// leaves the points alone.
int points_translate(int count, PNT2D* points, double dx, double dy, int check_only);
int points_rotate(int count, PNT2D* points, double cx, double cy, double angle, int check_only);

// The number of points of a plane, hole or detail; 0 when there is none.
int objects_pointcount(int id, int kind);

// Points i and (i + 1) mod count of a plane, hole or detail; 0 with zero
// points when i is out of range, the kind is another or the object missing.
int objects_get_edge(int id, int kind, int i, PNT2D& a, PNT2D& b);

// Raises every plane when the lowest elevation is negative, with a warning.
void objects_fix_negative_elevations();
int objects_group_minelevation(int group_id, double& elevation);
int objects_group_setelevation(int group_id, double elevation);
int objects_group_sync_partialtype(int plane_id);
int objects_group_sync_sequence(int plane_id);
int objects_group_push_partialtype(int group_id);
int objects_group_push_sequence(int group_id);

// Small ID lists (newest first); the caller frees them.
using OBJ_IDLIST = std::vector<int>;  // front() is the newest entry
int objects_add_unique_id(OBJ_IDLIST& list, int id);
void objects_idlist_free(OBJ_IDLIST& list);
int objects_idlist_contains(const OBJ_IDLIST& list, int id);
int objects_idlist_get(const OBJ_IDLIST& list, int position, int& id);
int objects_idlist_indexof(const OBJ_IDLIST& list, int id, int& position);

// Extents: of all plane, hole and detail objects; of the current object
// (a group: the union of its planes); of a group's planes. 1 when there
// is anything to measure.
int objects_extents(double& xmin, double& ymin, double& xmax, double& ymax);
int objects_current_extents(double& xmin, double& ymin, double& xmax, double& ymax);
int objects_group_extents(int group_id, PNT2D& min, PNT2D& max);
