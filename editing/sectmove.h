#pragma once
// Moving and turning whole sections: the sections an edit of a roof acts
// on (its connection chain), the sections below a section, the check that
// a transform keeps every point in the positive quadrant, and the
// transforms of a section's points and of its subtree.
#include <functional>
#include <vector>

#include "geometry/plangeom.h"

// The sections Move and Rotate act on: a Regular or Dormer section's
// connection chain, head first; any other section alone.
std::vector<int> moving_chain(int number);

// Every section below number in tree order (a child, then its own
// subtree, then the next sibling); a damaged tree stops at a repeat.
std::vector<int> subtree_of(int number);

// The sections themselves and, with subtrees, everything below each.
std::vector<int> with_subtrees(const std::vector<int>& sections);

// The points of lists 0, 1 and 6 a transform writes (closers, x < 0, are
// left alone) of each section, mapped: 1 when every one keeps x >= 0 and
// y >= 0, else 0 (nothing is changed either way).
int mapped_points_positive(const std::vector<int>& sections, const std::function<void(PNT2D&)>& map);

// mode 0 adds (a, b) to every point with x >= 0 of the current section's
// lists 0, 1 and 6; mode 1 turns each about the centre (a, b) by angle
// degrees. The extents are recomputed.
void transform_sectpnts(double a, double b, double angle, int mode);
// The same for every section below the current one (not itself).
void transform_subtree(double a, double b, double angle, int mode);

// Applies the transform to each section and everything below it, then
// makes the section current on entry current again.
void transform_sections(const std::vector<int>& sections, double a, double b, double angle, int mode);
