#pragma once
// Hit tests on object polygons, picking objects under a pixel (cycling
// through overlapping objects), finding the plane or group at a pixel,
// picking object points for snapping, and moving the reference point to
// the current object.
#include <cstdint>
#include <vector>

#include "objects/objrecords.h"

// The plan view's mapping, which lives with the application shell: the
// shell installs its screentoworld and convert_toworld here. Until then a
// pixel is one world unit and pixel coordinates are world coordinates.
using ScreenToWorld = void (*)(std::int32_t sx, std::int32_t sy, double& x, double& y);
using ConvertToWorld = void (*)(std::int32_t pixels, double& length);
void set_objects_viewmap(ScreenToWorld to_world, ConvertToWorld length_to_world);
// Sets the reference point and redraws its marker (the shell installs it);
// until then the point is only remembered.
using RefPointSetter = void (*)(double x, double y);
void set_objects_refpoint_setter(RefPointSetter setter);
// The last point refpoint_to_currentobject gave.
PNT2D objects_last_refpoint();

// The pick box's half size in pixels: (selectboxsize x 4 + 8) / 2.
int objects_pickbox_half();
// The pick box around a pixel in world units, corners ordered.
void objects_pickbox(std::int32_t px, std::int32_t py, PNT2D& lo, PNT2D& hi);

// One walk entry (object ID, kind, edge flag, point index, second index).
struct OBJWALK_ENTRY {
    int id = -1;
    int kind = OBJ_NONE;
    int edge = 0;
    int i = -1;
    int j = -1;
};
inline constexpr int OBJWALK_MAX_HITS = 20;

int polygon_hittest(std::int32_t px, std::int32_t py, int edges, int count, const PNT2D* points, const OBJ_BOX& box,
                    int& i, int& j);
int polygon_pixel_inside(std::int32_t px, std::int32_t py, int count, const PNT2D* points, const OBJ_BOX& box);
int polygon_contains_point(double x, double y, int count, const PNT2D* points, const OBJ_BOX& box);
int objects_rect_touches_polygon(int count, const PNT2D* points, const OBJ_BOX& box, const PNT2D& c1,
                                 const PNT2D& c2);
int objects_plane_inside(int plane_id, int other_id);

int objects_hittest_plane(int id, std::int32_t px, std::int32_t py, int edges, int& i, int& j);
int objects_hittest_hole(int id, std::int32_t px, std::int32_t py, int edges, int& i, int& j);
int objects_hittest_detail(int id, std::int32_t px, std::int32_t py, int edges, int& i, int& j);
int objects_hittest_group(int group_id, std::int32_t px, std::int32_t py, int edges, int first_only, int details,
                          int& count, std::vector<OBJWALK_ENTRY>& entries);
int objects_hittest_any(std::int32_t px, std::int32_t py, int edges, int skip_id, int skip_kind, int& id, int& kind,
                        int& i, int& j);

int objects_plane_hit(int id, std::int32_t px, std::int32_t py);
int objects_hole_hit(int id, std::int32_t px, std::int32_t py);
int objects_detail_hit(int id, std::int32_t px, std::int32_t py);
int objects_group_hit(int id, std::int32_t px, std::int32_t py);

int objects_find_hole_at(std::int32_t px, std::int32_t py, int& id);
int objects_find_plane_at(std::int32_t px, std::int32_t py, int& id);
int objects_find_group_at(std::int32_t px, std::int32_t py, int& id);

int objects_pick(std::int32_t px, std::int32_t py, int& id, int& kind);

int objects_pick_planepoint(std::int32_t px, std::int32_t py, int edges, PNT2D& a, PNT2D& b);
int objects_pick_holepoint(std::int32_t px, std::int32_t py, int edges, PNT2D& a, PNT2D& b);
int objects_pick_detailpoint(std::int32_t px, std::int32_t py, int edges, PNT2D& a, PNT2D& b);
int objects_pick_point(std::int32_t px, std::int32_t py, int edges, PNT2D& a, PNT2D& b);

// Point 0 of the object (of a group: of its first plane in list order);
// 0 with a zero point when there is none.
int objects_firstpoint(int id, int kind, PNT2D& point);
void refpoint_to_currentobject();
