#pragma once
// The weighted straight skeleton of a plan polygon with holes. Every edge
// of the boundary moves inward, parallel to itself, at its own speed (an
// edge of speed 0 stays where it is); the region each edge sweeps until the
// polygon is used up is that edge's face. In (x, y, time) space each edge
// is a plane and every corner of the skeleton is where three such planes
// meet, so a face lifted by time is a planar roof plane.
//
// Every decision that depends on the order or the coincidence of events is
// exact: the planes keep double coefficients, a point is the solution of
// three of them, and a comparison that floating point with a running error
// bound cannot settle is made again in rational arithmetic (GMP). Many
// events at one time and place (rectilinear outlines with equal widths),
// parallel edges meeting along a ridge, collinear neighbours and very short
// or almost parallel edges are therefore decided consistently. The work is
// iterative throughout, whatever the size of the outline.
#include <array>
#include <vector>

// One edge of a boundary loop: its start point (it ends at the next edge's
// start), how fast it moves inward (distance per unit of time, 0 for an
// edge that stays) and the number of the face it sweeps, its own (-1 when
// no face is wanted, as for an edge that stays).
struct SkeletonEdge {
    double x = 0.0;
    double y = 0.0;
    double speed = 0.0;
    int face = -1;
};

// A face swept by one edge: its corners (x, y, time) counter-clockwise in
// plan, starting with the start of its edge, without collinear corners. An
// edge whose face is pinched apart sweeps more than one.
struct SkeletonFace {
    int face = -1;
    std::vector<std::array<double, 3>> corners;
};

enum class SkeletonStatus {
    ok,
    outer_crosses,  // the outer loop crosses or touches itself: no faces
    failed,         // the wavefront could not be completed, or corners or speeds
                    // lie far out of range: no faces
};

struct SkeletonResult {
    SkeletonStatus status = SkeletonStatus::ok;
    // Holes left out because they cross or touch the outer loop or another
    // hole, or lie outside the outer loop (positions in the input).
    std::vector<int> holes_left_out;
    std::vector<SkeletonFace> faces;
    // Events handled (for the benchmark's growth figures).
    int events = 0;
};

// loops[0] is the outer boundary, any further loops are holes. A loop may
// run either way round: each is turned so that the polygon lies on its
// left, every edge keeping its own speed and face. Loops of fewer than
// three edges are ignored.
SkeletonResult weighted_skeleton(const std::vector<std::vector<SkeletonEdge>>& loops);

// Whether this thread's runs take the shortcuts of exact arithmetic that
// give the same bits as the general path faster (on unless turned off;
// tests compare the two).
void skeleton_shortcuts(bool on);
