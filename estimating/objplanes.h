#pragma once
// Group objects in the coverage section list: one node per group with its
// planes, less their holes, as 3-D roof planes, and the detail pieces of
// the detail objects drawn on a group's planes.
#include "estimating/sectlist.h"

// Appends one node per group, in name order, to the coverage section list;
// 1, or 0 when memory ran out (the nodes made so far stay).
int objects_compute_planes();

// Puts one detail piece per detail object of the group node's planes at the
// head of the holder's list; 0 when there is no holder or the node is a
// section's, else 1.
int objects_compute_details(const V3D_SECTLIST* node, DetailSegmentList* holder);
