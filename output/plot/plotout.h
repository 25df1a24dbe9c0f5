#pragma once
// The output back ends of a plot pass: setting up the sheet's coordinate
// spaces for the printer, the HPGL and DMPL plotters and the DXF export,
// the printable area on the preview, the DXF file with its tables, the
// five pen files of the plotters and the printer's pens.
//
// A pass (the plot job) runs:
//   set_plot_size(size); plot_state().plot_scale = scale;
//   OUTPUT_PASS pass(kind, measure);      // planview/hooks/plotstate.h
//   opfiles()            (plot passes of DXF, DMPL and HPGL)
//   plotter_init(preview, 0)  or plot_setarea() for DXF and DMPL
//   ... draw the sheet ...
//   dxf_closefile() or close_penfiles(1)
// In a plot pass (measure_only() 0) the plotter set-up commands go into
// PEN1.FIL; in a preview pass nothing is written.
#include <cstdint>
#include <string>

#include "platform/win32.h"

struct PRINTER_PAGE;  // platform/winspool.h

// The device range of a sheet of width x height inches printed at 1:1 on
// that page: the sheet's top right corner (where sheet coordinates start)
// on the paper's top right corner, in the pixels of the printable area.
// A sheet as large as the paper covers it exactly; of a larger one, what
// lies beyond the paper's left and bottom edges is lost.
void sheet_on_printer(const PRINTER_PAGE& page, double width, double height, std::int32_t& left,
                      std::int32_t& top, std::int32_t& right, std::int32_t& bottom);

// Sets up the device of the pass: the device range, the world window
// (centred on the plan's saved view and shifted onto the title block's
// drawing area) and the sheet centre; status 0 also writes the plotter's
// set-up in a plot pass and shades the non-printable bands on the preview.
// The DXF export needs no set-up.
void plotter_init(HDC preview, int status);
// Limits what is drawn on a printer's device context to what the printed
// page shows of the sheet: its device range within the page's printable
// area, as the printer set-up of the pass (plotter_init) found them. The
// preview is cut the same way (its printable rectangle is this one in
// preview pixels).
void clip_to_printed_sheet(HDC dc);
// Moves the world window so that its middle lands on the centre of the
// drawing area of MULT.HDR (record 2) when that is shown for the size;
// the HPGL form then scales the window down by tens (hpgl_divisor) until
// it lies within -32000..32000.
void plot_centerdrawarea();
void plot_centerdrawarea_hpgl();
// Shade the non-printable bands of the sheet on the preview, keep the
// printable rectangle and cut what is drawn on the preview after to it:
// the HPGL plotter's hard limits, or the printer's printable rectangle in
// device units.
void hpgl_drawextents(HDC preview);
void printplot_drawextents(HDC preview, std::int32_t left, std::int32_t top, std::int32_t right,
                           std::int32_t bottom);

// Opens the DXF temporary file (the projects directory + project name +
// ".TEM") with its header and tables, or the five pen files with their
// heads; 1, or 0 after message 504.
int opfiles();
// Ends and closes the DXF file.
void dxf_closefile();
// The DXF temporary file's path.
std::string dxf_tempfile_path();
// Writes the plotter's end into PEN5.FIL when `finish` is 1 and closes the
// pen files that are open.
void close_penfiles(int finish);
// The pen file n (1..5) in the program directory.
std::string penfile_path(int n);

// A COLOR_INDEX to its DXF colour number (7 for every layer when
// exportdxf_monochrome is set).
int dxf_layercolor(int colour_index);
// The 13 DXF layers in the order they are written (kinds 0..10, 12, 11).
inline constexpr int DXF_LAYER_ORDER[13] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 11};
// The colour index of a drawing kind's layer (a plan colour setting).
int dxf_kindcolor(int kind);

// The printer's 16 + 16 pens of plot_state() in the printer line size and
// one unit wider.
void printer_createpens();
void printer_deletepens();
