#pragma once
// Picking the generated roof planes on the plan: a vertex, or an edge
// grown over the collinear edges of the section's other planes, so that a
// ridge split over several planes picks as one line.
#include "model/sections.h"

// 1 and the first plane vertex (planes and vertices in list order) of the
// named section in the pick box under the pixel: world x and y, z in feet,
// the tag of the edge leaving it in the angle field, the plane's partial
// offset and placement in the offset and end-type fields.
int pick_planevertex(int px, int py, const char* section, POINT_REC& a);
// 1 and the first plane edge under the pixel (edges tagged hidden are
// never picked), extended over every collinear edge that continues it.
int pick_planeedge(int px, int py, const char* section, POINT_REC& a, POINT_REC& b);
