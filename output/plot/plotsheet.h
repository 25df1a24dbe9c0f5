#pragma once
// The four kinds of plot, the five landscape sheet sizes and the sheet
// centre of a plot pass. Sheet coordinates are integers in 1/1000 inch from
// the sheet's top right corner, x growing to the left and y downward like
// world coordinates: a sheet spans 0..W x 1000 by 0..H x 1000.
//
// The coordinate state of a pass lives in plot_state() (planview/hooks/plotstate.h)
// and the active world window (planview/draw/viewmap.h); the output back ends
// (plotout.h) set both at the start of every pass.

enum PLOT_TYPE : int {
    PLOT_TYPE_PRINTER = 0,
    PLOT_TYPE_DXF = 1,
    PLOT_TYPE_DMPL = 2,
    PLOT_TYPE_HPGL = 3,
};
inline constexpr int PLOT_TYPE_COUNT = 4;

// What a plot type shows and sets in the plot dialog.
struct PLOT_TYPE_INFO {
    const char* combo_text;   // "Printer Plot" ...
    int outdev_kind;          // OUTDEV_KIND set for its passes
    const char* action;       // the action button's caption
    const char* question;     // "OK to Print?" ...
    const char* exit_action;  // the "and exit" button's caption
};
// The row of a type (type 0 for a value out of range).
const PLOT_TYPE_INFO& plot_type_info(int type);
// The program setting holding the plot size of a type: printer_plotsize,
// export_plotsize, or plotter_plotsize for DMPL and HPGL.
int& plot_type_size_setting(int type);
// 1 when the type can plot on the size: DMPL C and D only, HPGL A and B
// only with the small plotter (hpgl_size 0), everything else A..E.
int plot_size_accepted(int type, int size);

// 'A'..'E' for sizes 0..4.
char plot_size_letter(int size);
// The sheet of a size in inches (0 for a size out of range).
double plot_sheet_width(int size);
double plot_sheet_height(int size);

// The one current plot size: sets plot_state()'s size and sheet.
void set_plot_size(int size);
int plot_size();

// The sheet centre of the pass (world units of the pass) that the preview's
// auto-centre aims at.
struct SHEET_CENTER {
    double x = 0.0;
    double y = 0.0;
};
SHEET_CENTER& plot_sheetcenter();

// The world window becomes the sheet in sheet units (W x 1000 by
// H x 1000 down to 0, 0) and the sheet centre its middle.
void plot_setarea();
