#pragma once
// The temporary figures of the interactive modes: rubber-band lines,
// rectangles and right angles with live length labels, and the snap
// marker. The figures are drawn with the raster operation the caller set
// (an inverting one), so drawing a figure again with the same points erases
// it; a length label keeps the pixels it covers and puts them back when it
// is removed. A mode erases the previous figure before drawing the next.
#include <string>

#include "geometry/plangeom.h"
#include "platform/win32.h"

// The dotted rubber-band pen (PS_DOT, width 0, black), made when a mode
// starts; delete_rubberpens deletes it with any saved label pixels.
void create_dottedpen();
void delete_rubberpens();
HPEN rubber_dottedpen();

// Length label types: 0 the segment p-q, 1 its horizontal leg p to
// (q.x, p.y), 2 its vertical leg (q.x, p.y) to q.
enum LENGTHLABEL_TYPE : int {
    LENGTHLABEL_SEGMENT = 0,
    LENGTHLABEL_HORIZONTAL = 1,
    LENGTHLABEL_VERTICAL = 2,
};
// Shows (erase not 1) or removes (erase 1) the length label of a segment or
// of one of its legs: format_length of the measured length in the standard
// font, in a box beside the segment's middle. Removing a label that is not
// shown does nothing and returns 0; a label must be removed before the same
// type is shown again.
int draw_lengthlabel(HDC hdc, const PNT2D& p, const PNT2D& q, int erase, int type);
// The text of a label of the type and the box it takes (pixels, right and
// bottom exclusive).
struct LENGTHLABEL_LAYOUT {
    std::string text;
    RECT box{};
};
LENGTHLABEL_LAYOUT lengthlabel_layout(HDC hdc, const PNT2D& p, const PNT2D& q, int type);
// Paints a label in copy mode (a framed box in the background colour and
// its text), keeping nothing of what it covers.
void paint_lengthlabel(HDC hdc, const LENGTHLABEL_LAYOUT& label);

// erase 1 removes a figure drawn before with the same points; any other
// value draws it. Nothing for coinciding points.
int rubber_line(HDC hdc, const PNT2D& p, const PNT2D& q, int erase);
int rubber_rect(HDC hdc, const PNT2D& p, const PNT2D& q, int erase);
int rubber_rightangle(HDC hdc, const PNT2D& p, const PNT2D& q, int erase);

// The snap marker: state 1 shows it at the point. snapmarker_draw draws it
// (a 20-pixel blue square, inverting; twice erases it) on hdc, or with a
// null hdc on the plan view's back buffer.
int snapmarker_set(int state, double x, double y);
int snapmarker_off();
int snapmarker_draw(HDC hdc);
int snapmarker_state();

// The segments already drawn in one inverting rubber-band pass. add 1 and
// the segment added to the list; 0 when a segment with the same
// two end points (either way round, within the point tolerance) is there
// already, and the caller must not draw it again. Modes empty the list
// between passes; free also gives its memory back.
int addto_xorlinelist(double x1, double y1, double x2, double y2);
void clear_xorlinelist();
void free_xorlinelist();
