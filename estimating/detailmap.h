#pragma once
// Detail-to-section mapping: automatic details along the tagged edges of a
// section's roof planes, drawn detail runs laid onto the planes, and the
// bend angles that keep details of different angles apart in the counts.
#include <vector>

#include "estimating/sectlist.h"
#include "model/secinfo.h"

// A drawn detail run of a section's detail list: its points (world units)
// and the material code of its closing point.
struct DRAWN_DETAIL_RUN {
    std::vector<POINT_REC> points;
    int code = -1;
};
// The drawn detail runs of the current section, in list order.
std::vector<DRAWN_DETAIL_RUN> read_detail_runs();

// Appends the automatic segments of a roof section's node. What a
// section's planes give is kept by section number and used again while the
// planes (corners, tags, normals, order) and their sections' kinds stay the
// same bit for bit; the materials and the drawn runs that stand in place of
// details are taken at every call.
void collect_edge_details(const INF_REC& defaults, const V3D_SECTLIST& node, DetailSegmentList& segments);

// Appends the segments of the drawn detail runs of the section and of the
// sections connected after it.
void map_section_details(const SECT_REC& section, const V3D_SECTLIST& node, DetailSegmentList& segments);

// The bend angle at edge i of the plane: the angle between the planes when
// another plane of the list holds the edge reversed, else 180 - e.
double detail_angle_at_edge(const PlaneList& planes, const V3D_POLYLIST& plane, int edge);

// The angle the detail type of the material fixes on this plane: 1 with
// the angle, 0 when its type fixes none.
int detail_angle_by_type(const V3D_POLYLIST& plane, int material, double& angle);

// 1 when a drawn run of the section's connection chain stands in place of
// the automatic detail of the edge (ends in model feet).
int edge_has_section_detail(int section_no, double fx, double fy, double tx, double ty);

// The angle in degrees between two planes along an edge direction, each
// taken up its plane.
double angle_between_planes(const V3D_POINT& n1, const V3D_POINT& n2, const V3D_POINT& edge_dir);
// e of a plane: acos(n . unit(nh)) in degrees, 90 minus its slope.
double plane_eave_angle(const V3D_POINT& normal);
