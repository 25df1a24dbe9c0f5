#pragma once
// Help lines and help points: construction lines across the whole drawing
// area and single construction points, drawn under the roof plan in the
// colour "helpline". Every crossing of a help line with another help line,
// a section outline or low area, a cone or dome circle, a roof plane edge
// or an object edge, and every help point, is a snap point of the pick.
//
// HLPPNT.HPT in the project directory (undo copies HLPPNT.HP0..9 in the
// project's TMP folder): no header, 40-byte little-endian records in list
// order from the head: point 1 x, y (doubles), 4 bytes, point 2 x, y, 4
// bytes (written as zeros). A help point has point 2 = (-1, -1). Reading
// prepends every record, so a write and a read reverse the list.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "geometry/plangeom.h"
#include "platform/win32.h"

inline constexpr int HLP_RECORD_SIZE = 40;

struct HLP_NODE {
    PNT2D p1;
    PNT2D p2;
    bool is_point() const { return p2.x == -1.0; }
};
// The head is the front; new nodes are put at the front.
using HLP_LIST = std::deque<HLP_NODE>;
using HLPPNT_LIST = std::deque<PNT2D>;

HLP_LIST& helpline_list();
HLPPNT_LIST& helpline_points();

// ---- Lists ----
void insert_helpline(double x1, double y1, double x2, double y2);
void add_helpline_pnt(const PNT2D& p);
void free_helplinepnts();
// Fills the snap points from the help lines (without emptying them first).
void rebuild_helplinepnts();
int helplines_exist();
// With erase 1 every node is drawn once more in the background colour on
// dc; then both lists are emptied.
void free_helplist(HDC dc, int erase);

// ---- File and undo copies ----
// to_project 1: HLPPNT.HPT of the project; 0: the undo copy of slot n.
// 1 when written (or, after an unreadable HLPPNT.HPT, left alone); 0 after
// message 504.
int write_helplist(int to_project, int n);
// Empties both lists, reads the file or copy (none there: no help lines),
// then rebuilds the snap points. An HLPPNT.HPT that is there but cannot be
// read is reported and kept from being written over until a project is
// opened again; 0 then, else 1.
int readin_helplist(HWND window, int from_project, int n);
void delete_helplist(int n);
// The records of a list, and a list of records (stops at the first
// incomplete record); for the file routines and their tests.
std::string helplist_bytes(const HLP_LIST& list);
HLP_LIST helplist_from_bytes(const std::string& bytes);
// 1 while the open project's HLPPNT.HPT is one that could not be read.
int helplist_unreadable();

// ---- Snap points ----
// 1 and the point where segment p1-p2 meets the arc from a about centre z
// to e (counter-clockwise by bearing); p1 itself never counts, p2 does.
int e_inter(PNT2D& out, const PNT2D& p1, const PNT2D& p2, const PNT2D& a, const PNT2D& z, const PNT2D& e);
void add_helpline_crossings(const HLP_NODE& line);
void add_helpline_edgepnts(const HLP_NODE& line);
// The crossing of the infinite lines a1-a2 and b1-b2; false (out unchanged)
// for parallel lines.
bool line_crossing(PNT2D& out, const PNT2D& a1, const PNT2D& a2, const PNT2D& b1, const PNT2D& b2);
// The infinite line through p at the bearing, clipped to the drawing area.
HLP_NODE helpline_through(const PNT2D& p, double bearing);
// Stores the line through p at the bearing, draws it in the colour
// "helpline" on dc (when given) and adds its snap points.
void add_helpline_ray(HDC dc, const PNT2D& p, double bearing);

// The roof planes of the 3-D list in world coordinates, one polygon at a
// time; installed by the shell (the list belongs to the estimate).
using PlanePolygonVisitor = std::function<void(const PNT2D* points, int count)>;
void set_helpline_plane_walk(std::function<void(const PlanePolygonVisitor&)> walk);

// ---- Drawing and picking ----
void draw_helplist(HDC dc);
void draw_helppoint(HDC dc, const PNT2D& p);
// One help line or point in copy mode in the pen of a colour index.
void draw_helpnode(HDC dc, const HLP_NODE& node, int colour_index);
// The first help line (lines_only 1) or help point (0) under the pixel is
// erased, unlinked and freed: 1; else 0.
int erase_helpline_at(HDC dc, int px, int py, int lines_only);
// While help lines are shown: mode 1 the first help line under the pixel
// (a to b), mode 0 the first snap point (in a).
int pick_helpline(int px, int py, PNT2D& a, PNT2D& b, int mode);

// Joins the annotations to the project store, the plan view's pick and
// drawing and the mode table; called once at start-up.
void annotations_install();
