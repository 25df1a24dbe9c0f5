#pragma once
// Label placement: the anchors the labels of the current drawing pass have
// taken, and the placement of a segment's label at the first of nine
// positions along it that no earlier label of the pass took. The same
// placement serves the screen and every plot device.
#include <vector>

#include "geometry/plangeom.h"
#include "platform/win32.h"

// One anchor taken in the current pass (world units).
struct LABEL_POINT {
    double x = 0.0;
    double y = 0.0;
};

// Empties the anchor list; the plan drawing does it at the start of every
// pass, other label passes before their own.
void free_labelpoints();
// 1 when a taken anchor coincides with the point (both axes within the
// point tolerance).
int labelpoint_taken(const PNT2D& point);
// Records an anchor (newest first); null when memory ran out.
const LABEL_POINT* add_labelpoint(double x, double y);
// The number of anchors taken.
int labelpoint_count();
// The anchors taken, the first taken first (adding them in this order to an
// empty list makes the same list).
std::vector<PNT2D> labelpoints_taken();

// The label position of the segment p1-p2: the first free candidate of the
// midpoint M, (M + p1) / 2, (M + p2) / 2, p1, p2, then the three-eighths,
// five-eighths, one-eighth and seven-eighths points, recorded as taken;
// when all nine are taken, M (not recorded).
void place_label(PNT2D& anchor, const PNT2D& p1, const PNT2D& p2);

// Places and writes the label of segment p1-p2 on the current output
// device. On the screen in the colour of colour_index, standing on its
// anchor (mode 1) or hanging from it (other modes); on a plot device through
// print_ltr (3 ft per character wide, 3 ft high, bottom start at the
// anchor) with the pen and layer the caller selected.
void draw_label(HDC hdc, const char* text, const PNT2D& p1, const PNT2D& p2, int colour_index, int mode);
