#pragma once
// Screen drawing in world coordinates on a screen device context (a back
// buffer, viewmap.h): lines, dots, dotted lines, arcs, texts, the current
// section's point lists, the detail runs with their labels, the plan
// background with the drawing limit, and the highlight of the current
// section. Temporary figures (rubberband.h, the highlight) are drawn with
// inverting raster operations, so drawing them again erases them.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "geometry/plangeom.h"
#include "platform/win32.h"

// ---- World-coordinate wrappers (all through worldtoscreen) ----
void world_moveto(HDC hdc, double x, double y);
void world_lineto(HDC hdc, double x, double y);
// One pixel at the point: a line from its pixel to the pixel on its right.
void draw_dot(HDC hdc, double x, double y);
// A rectangle with the selected pen and brush between two world corners.
void draw_worldrect(HDC hdc, double x1, double y1, double x2, double y2);
// draw_dottedline between the pixels of p and q, colour index, every 3rd.
void draw_dottedworldline(HDC hdc, const PNT2D& p, const PNT2D& q, int colour_index);
// Selects the black pen of a set (0 thin pens, 1 line pens) and draws the
// line inverting what lies under it; the pen stays selected.
void xor_line(HDC hdc, double x1, double y1, double x2, double y2, int pen_set);
// The arc about (cx, cy) from the start to the end bearing (degrees as on
// the screen: 0 right, 90 up, counter-clockwise). Equal bearings draw the
// whole circle; an arc whose two ends fall on one pixel draws nothing; an
// arc wider than 32768 pixels is drawn as 32-pixel chords.
void draw_arc(HDC hdc, double cx, double cy, double radius, double start, double end);
// The end points of the chords of a large arc, in world units: the chord is
// 32 units long where the radius measures `radius_units` units on the
// device; the first point lies on the start bearing and the last exactly on
// the end bearing. A radius of 0 units gives the two end points.
std::vector<PNT2D> arc_chord_points(const PNT2D& centre, double radius, double start, double end,
                                    double radius_units);
// A text at a world point (screen output only), also recorded in the
// display list; written only when the point lies strictly inside the
// active window. Alignment 5 centres it on the point; other codes use the
// context's own alignment.
void draw_worldtext(HDC hdc, const char* text, double x, double y, int alignment);
// A text in the label font at a world point (screen output only), placed
// by position code 12..20.
void draw_labeltext(HDC hdc, const char* text, double x, double y, int code);
// Where and in which alignment draw_labeltext writes a label, in the font
// selected: the pixel p and the text alignment.
UINT place_labeltext(HDC hdc, const char* text, double x, double y, int code, POINT& p);

// ---- Pixel routines ----
// Sets every step-th pixel from (x1, y1) toward (x2, y2) to the colour;
// the end pixel itself is never set.
void draw_dottedline(HDC hdc, int x1, int y1, int x2, int y2, COLORREF colour, int step);
// Top, right, bottom and left edges, each corner to corner in that turn.
void draw_dottedrect(HDC hdc, int left, int top, int right, int bottom, COLORREF colour, int step);

// ---- Plan view ----
// The line pen and text colour of a drawing kind on the screen (any other
// device: "ERROR(chng_col): called by plot").
void chng_col(HDC hdc, int kind, int colour_index, int pen_index);
// Point list `list` (0 outline, 1 low area, 6 details: run n) of the
// current section as a closed polygon; visible 0 draws it in the background
// colour (erasing it). Low-area edges without slope take the null-edge
// colour.
void draw_pointlist(HDC hdc, int list, int n, int visible);
// Every two-point detail run of the current section, on any output device,
// with its label.
int draw_details(HDC hdc);
// The label of detail run `run` of a material: on the screen run and
// material numbers as the display options ask ("%d-%d", "%d"), then "(abbr)"
// and "*" for a starred run; on a plot "%d" and " (abbr)" only when plot
// material numbers are on. Empty: no label.
std::string detail_run_label(int screen, int run, int material, const std::string& abbreviation, bool starred);

// The detail material numbers of a plot, ascending, -1 for free entries;
// filled while details are drawn on a plot device, read and cleared by the
// plot's detail materials list.
inline constexpr int DTLMATNUM_MAX = 1000;
std::array<std::int32_t, DTLMATNUM_MAX>& dtlmatnum_list();
void clear_dtlmatnumlist();
void addto_dtlmatnumlist(std::int32_t material);

// A double frame line along world x = x and y = y with a label in a gap of
// each (the second colour when the first is the background's); with_axes
// also frames the world axes.
int draw_limitframe(HDC hdc, double x, double y, int colour_index, int second_colour_index, const char* label,
                    int with_axes);
int shade_beyondlimit(HDC hdc, double x, double y);
// The drawing limit's frame and label, and its shading; 0 without a project.
int draw_drawinglimit(HDC hdc);
int draw_outsidelimit(HDC hdc);
// The current section drawn highlighted (inverting), unless switched off or
// a selection mode runs; 0 when its point buffer cannot be had.
int draw_hilitesection(HDC hdc);
// The current roof object drawn highlighted (inverting): the roof objects'
// highlight_currentobject, which the shell installs at start; nothing
// until then.
void install_object_highlight(void (*highlight)(HDC hdc));
void planview_highlight_object(HDC hdc);
// The whole plan background: background colour, shading beyond the limit,
// the plan image, the limit's label, the section and object highlights.
// quick 1 (the quick redraw) takes colour, shading, plan image and label
// from the plan image's background cache while the image is shown.
int clear_planview(HDC hdc, int quick = 0);
// The plan area filled with the screen colour (its pen and brush).
void fill_planbackground(HDC hdc);

// Installs the plan view's drawing into the project store's hooks
// (model/planview_hooks.h): the back buffer, wiping point lists and
// clearing. Called by the shell at start.
void install_planview_drawing();
