#pragma once
// The roof objects on the roof plan: the eight object drawers in their two
// sub-passes, with the coverage of the group objects drawn from their nodes
// in the coverage section list.
#include "platform/win32.h"

// Draws the objects of a stage (0 dimmed background, 1 foreground):
// outlines of planes, holes and details and the group coverage, then the
// labels of details, planes, holes and groups. not_root is 1 when the
// current section is not the root; labels and plane_labels are the plan's
// label flags; operation is the drawing purpose of draw_roofplan. 1.
int draw_objects(HDC dc, int not_root, int stage, int labels, int plane_labels, int coverage_mode,
                 int operation);

// The group drawer: sub-pass 0 the coverage of every group that passes the
// draw filter (none in display mode 104), sub-pass 1 the group labels.
void draw_groupobjects(HDC dc, int subpass, int not_root, int stage, int labels, int plane_labels,
                       int coverage_mode, int operation);
