#pragma once
// One sheet of a plot: the roof plan, the border, the dimensions, notes and
// arrows, the title block with its placeholders, the detail materials list,
// the plane list and the cut list, drawn through the device-independent
// primitives on whatever output device the pass has set (plotstate.h). In a
// preview pass the primitives only record into the preview blocks
// (preview.h), so the same code lays out the preview and writes the output.
//
// Positions of the header layout (MULT.HDR) are sheet thousandths of an
// inch (plotsheet.h). Each group of items is recorded into its preview
// block and drawn with its drawing kind (pen, colour, DXF layer, pen file).
#include <cstdint>
#include <string>

#include "estimating/report.h"
#include "model/header.h"
#include "platform/win32.h"

// The entries of one plot size of a header record.
struct HDR_SIZEENTRY {
    char show_name = 'N';
    std::int32_t name_x = 0, name_y = 0, value_x = 0, value_y = 0;
    std::int32_t size = 9, angle = 0;
    std::string font;
};
HDR_SIZEENTRY hdr_getsizeentry(const HDR_REC& rec, int plot_size);
inline bool hdr_shown(char flag) { return flag == 'Y' || flag == 'y'; }

// The sheet of the current plot size with the plot settings' content. The
// coverage mode is plot_grid; the flags plot_labels, plot_plane,
// plot_notes, plot_dimensions and plot_arrows.
void plot_drawing(HDC hdc, int coverage_mode, int section_labels, int plane_labels, int notes, int dimensions,
                  int arrows);

// plot_origin (DMPL and DXF) such that the middle of the saved view of the
// root lands on the middle of the drawing area (or of the sheet when the
// area is not shown): target - factor x 10 x middle.
void plot_setorigin(const HDR_SIZEENTRY& drawing_area, double factor);

// The title block's texts and blocks (headers, placeholders, the cut list
// and the detail materials list) the last pass drew with their place
// outside the sheet of its size.
int plot_offsheet_headers();

void plot_borders(HDC hdc);
void plot_dimens(HDC hdc);
void plot_notes(HDC hdc);
void plot_arrows(HDC hdc);
void plot_header(HDC hdc);
void plot_dtlmatlist(HDC hdc);
void plot_planelist(HDC hdc);
void plot_cutlist(HDC hdc, const CoverageSummaryList& entries);

// Placeholders of the title block.
void plot_northarrow(HDC hdc, double x, double y, double angle, double length);
void plot_comments(HDC hdc, double x, double y, double size, double angle, const char* font);
void plot_hdrnote(HDC hdc, double x, double y, double size, double angle, const char* font, int note);
// The surface area of the plotted sections (name list 0, all when empty),
// square feet.
double plot_totalarea();

// Character size of dimension (kind 9) and note (10) texts on the current
// device: HPGL centimetres, printer device units, DMPL and DXF size number.
double plot_textsize(int kind);

// The text of the "%SCALE" placeholder for the current pass.
std::string plot_scaletext();
