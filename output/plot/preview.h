#pragma once
// The plot preview's blocks: everything a plot pass draws is also recorded
// into one of twelve display lists, each with an offset (in the preview's
// world coordinates) added to all its items. The user moves a block by
// dragging it on the preview window ("VANTREL:PLOTPREVIEWHDC"); the window
// is redrawn from the lists without a pass. The offsets apply to the next
// pass and can be saved into the project's header layout.
//
// A pass records into the block set with pp_setcurblock (-1: none); the
// drawing primitives reach the lists through the preview feed
// (planview/draw/previewfeed.h), which pp_install puts in place.
#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "geometry/plangeom.h"
#include "platform/win32.h"

enum PP_BLOCK : int {
    PP_PLAN = 0,  // the roof plan, dimensions, notes, arrows
    PP_BORDER = 1,
    PP_HEADERS = 2,
    PP_CUTLIST = 3,
    PP_DETAILLIST = 4,
    PP_COMMENTS = 5,
    PP_NORTHARROW = 6,
    PP_HDRNOTE1 = 7,  // .. 11: header notes 1..5
};
inline constexpr int PP_BLOCK_COUNT = 12;

// Items, positions relative to the block's offset; each in the colour the
// printer draws it in (black for the other plot types).
struct PP_LINE {
    double x1, y1, x2, y2;
    int dashed;
    COLORREF colour;
};
struct PP_ARC {
    double cx, cy, radius, start, end;  // degrees
    COLORREF colour;
};
struct PP_TEXT {
    int height, width;  // of the font, in the units of the surface drawn on
    double x, y, angle;
    std::string face;
    std::string text;
    COLORREF colour;
};
using PP_ITEM = std::variant<PP_LINE, PP_ARC, PP_TEXT>;

// Makes the preview lists the drawing primitives' preview feed.
void pp_install();
void pp_setcurblock(int block);
int pp_curblock();
const std::vector<PP_ITEM>& pp_items(int block);
PNT2D& pp_blockoffset(int block);
void pp_zerooffsets();
// Set when an item could not be kept; the pass reports it.
int& pp_outofmemory();
// Set by a printer device point outside -32768..32767 (pp_checkoverflow of
// planview/draw/previewfeed.h).
int& pp_overflow();
// "WARNING: If any errors are encountered then try decreasing the print
// quality DPI." when a point overflowed.
void pp_dpiwarning();

// Frees the printable rectangle and every item.
void pp_freelists();

// ---- Drawing the preview ----
// Draws a block's items at their offset; outline 1 draws texts as their
// boxes (while dragging).
void pp_drawblock(HDC hdc, int block, int outline);
// Paints the preview white, shades the margins, draws every block (the
// north arrow last) cut to the printable rectangle and repaints the
// window.
void pp_redraw();
// Paints the preview white.
void pp_clear();
// The printable rectangle of the sheet in preview pixels; the bands
// outside it are shaded on every redraw.
void pp_setprintable(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
void pp_drawmargins(HDC hdc);
// Cuts what is drawn on hdc after to the printable rectangle, as the
// printed page is cut (nothing without one).
void pp_clipprintable(HDC hdc);

// ---- Placing blocks ----
// The box of the plan block's lines and arcs (without its offset); 0 when
// it has none.
int pp_blockextents(double& xmin, double& ymin, double& xmax, double& ymax);
// Moves the plan block's middle onto the sheet centre and redraws.
void pp_autocenter();
// Scales the plan to fill 0.8 of the sheet in its tighter direction: the
// scale field 105 of the dialog gets the new scale, a preview pass runs
// and the plan is centred; 0 when there is nothing to scale.
int pp_autoscale(HWND dialog);

// ---- Dragging ----
// Starts dragging a block (nothing for an empty one): the block is shown
// grey with an inverted outline, the mouse is put at the anchor.
void pp_startmove(int block);
// Moves the outline with the mouse (preview pixels).
void pp_dragmove(int x, int y);
// Ends the drag; accepted, the block's offset moves by the mouse's way.
void pp_endmove(int accept, int x, int y);
int pp_dragging();
// The anchor of the next drag: 0 the block's first item (inside the
// preview), 1 the centre, 2..5 the corners from top left clockwise.
int& pp_anchor();

// ---- Saving ----
// A block offset in sheet thousandths (truncated).
void pp_worldtoinches(double ox, double oy, std::int32_t& x, std::int32_t& y);
// After "About to Save New Positions to Header Layout." adds the offsets
// of the blocks to the current size's positions in MULT.HDR and zeroes
// the offsets saved; 1 saved, 0 cancelled.
int save_headerpositions(HWND dialog);

// ---- The preview window ----
inline constexpr const char* PLOTPREVIEW_CLASS = "VANTREL:PLOTPREVIEWHDC";
LRESULT PlotPreviewWndProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
void register_plotpreview_class();
// The preview child of the dialog right of its group box 205.
HWND pp_createwindow(HWND dialog);
HWND pp_window();
// Fits the preview window into the dialog's free area at the sheet's
// aspect ratio.
void pp_sizewindow(HWND dialog);
