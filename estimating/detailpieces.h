#pragma once
// Detail pieces: the flashing runs of a coverage node as 3-D segments,
// joined where they continue each other, and counted into pieces of the
// detail material's stock length and the quantities of its items.
#include "estimating/sectlist.h"

// The detail run counter: -1 at the start of every quantity count, one more
// for each drawn detail run that is mapped.
void reset_detail_run_counter();
int& detail_run_counter();

// Adds one segment to the list (at its head), or merges it into a parallel
// overlapping segment of the same material, kind, run and angle.
void add_detail_segment(DetailSegmentList& list, double fx, double fy, double fz, double tx, double ty,
                        double tz, int material, int kind, double angle, int run);

// Joins segments of the same kind, material, run and angle end to end.
DetailSegmentList& merge_detail_segments(DetailSegmentList& list);

// Counts the pieces and items of every segment into the node's details and
// details_aux lists.
void insert_details(V3D_SECTLIST& node, const DetailSegmentList& segments);
