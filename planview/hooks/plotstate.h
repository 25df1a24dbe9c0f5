#pragma once
// The output device that every drawing primitive looks at, the drawing
// kinds that choose pen, colour, DXF layer and pen file, and the plot state
// record a plot pass fills before it draws.
//
// How a pass selects a device (the plot job does this for every pass):
//   1. fill plot_state(): sheet size, plot scale and origin, HPGL divisor,
//      device range, printer context and pens, the output streams;
//   2. set the active world window (set_worldwindow) to the pass's window
//      and the pixel area to the preview surface;
//   3. OUTPUT_PASS pass(kind, measure): sets OUTDEV_KIND and the
//      measure-only flag; its end puts the screen back (kind 1, flag 0);
//   4. draw through dev_pen / dev_line / dev_arc / the text routines with
//      the preview surface's device context (or null) as hdc.
// Under the measure-only flag the primitives write nothing to any pen
// file, DXF file or printer context, yet draw on the preview context and
// feed the preview lists (pp_* in planview/draw/previewfeed.h) just as a real pass.
#include <array>
#include <cstdint>
#include <ostream>
#include <string>

#include "geometry/plangeom.h"
#include "platform/win32.h"

// OUTDEV_KIND: the one program-wide output device kind; 1 (the screen) at
// start-up and whenever no plot pass runs.
enum OUTDEV_KIND : int {
    OUTDEV_SCREEN = 1,
    OUTDEV_HPGL = 2,
    OUTDEV_DMPL = 3,
    OUTDEV_DXF = 4,
    OUTDEV_PRINTER = 5,
};
int outdev_kind();
void set_outdev_kind(int kind);
// 1 during the plot preview's layout pass: no device output at all.
int measure_only();
void set_measure_only(int on);

// Sets the device kind and the measure-only flag for one pass and puts the
// screen back (kind 1, flag 0) when it ends.
class OUTPUT_PASS {
public:
    OUTPUT_PASS(int kind, int measure);
    ~OUTPUT_PASS();
    OUTPUT_PASS(const OUTPUT_PASS&) = delete;
    OUTPUT_PASS& operator=(const OUTPUT_PASS&) = delete;
};

// DRAW_KIND: what is being drawn. Each kind has a DXF layer (a setting),
// a pen file for the pen plotters and its screen and printer colours; kinds
// above 12 draw in black and change no layer or pen file.
enum DRAW_KIND : int {
    DRAW_OUTLINE = 0,     // PEN1, layer "OUTLINE"
    DRAW_LOWAREA = 1,     // PEN3, "LOWAREA"
    DRAW_PLANE = 2,       // PEN2, "PLANE"
    DRAW_PLANELABEL = 3,  // PEN2, "PLANELABEL"
    DRAW_PANEL = 4,       // PEN2, "PANEL"
    DRAW_PANELLABEL = 5,  // PEN2, "PANELLABEL"
    DRAW_DETAIL = 6,      // PEN5, "DETAIL"
    DRAW_BORDER = 7,      // PEN4, "BORDER"
    DRAW_HEADER = 8,      // PEN4, "HEADER"
    DRAW_DIMENSION = 9,   // PEN4, "DIMENSION"
    DRAW_NOTE = 10,       // PEN4, "NOTE"
    DRAW_TILE = 11,       // PEN2, "TILE"
    DRAW_ARROW = 12,      // PEN4, "ARROW"
};
inline constexpr int DRAW_KIND_COUNT = 13;

// The DXF layer name of a kind (its setting), "" above 12.
const std::string& dxf_layername(int kind);
// The pen file of a kind, 1..5 (PEN1.FIL .. PEN5.FIL); 0 above 12.
int draw_kind_penfile(int kind);

inline constexpr int PLOT_SIZE_COUNT = 5;

// The plot state: owned and set by the plot job for each output, read by
// the drawing layer. Coordinates of a pass:
// - the world window of the pass is the active world window (viewmap.h);
//   for the printer and HPGL plans are drawn in world units onto it; HPGL
//   writes world / hpgl_divisor;
// - for DMPL and DXF the surface is the sheet in thousandths of an inch
//   (x from the sheet's right edge leftward, y from its top downward), and
//   world points reach it through plot_transform (x * sheetfactor +
//   origin_x);
// - DXF numbers are inches: (W - x / 1000, H - y / 1000), x rightward and
//   y upward, times 1200 / world units per foot in model space.
struct PLOT_STATE {
    int plot_size = 0;           // 0..4: sheets A..E
    double sheet_width = 11.0;   // W, inches
    double sheet_height = 8.5;   // H, inches
    double plot_scale = 0.125;   // the scale entered for the plot, inches per foot
    double sheetfactor = 1.0;    // world units -> sheet thousandths (DMPL, DXF)
    double origin_x = 0.0;       // sheet thousandths
    double origin_y = 0.0;
    double hpgl_divisor = 1.0;   // 1 or a power of 10
    // The device coordinates of the whole sheet: printer pixels or HPGL
    // plotter units.
    std::int32_t device_left = 0;
    std::int32_t device_top = 0;
    std::int32_t device_right = 0;
    std::int32_t device_bottom = 0;
    // The printer's (metafile) device context and the plot job's printer
    // pens by COLOR_INDEX: of the printer line size and one unit wider.
    HDC printer_dc = nullptr;
    std::array<HPEN, 16> printer_pens{};
    std::array<HPEN, 16> printer_boldpens{};
    // 1 while a drawing is plotted without the preview dialog: every DXF
    // layer counts as exported.
    int batch = 0;
    // Output streams, owned by the plot job: PEN1.FIL .. PEN5.FIL for the
    // plotters, the DXF file; `out` is the current one (dev_pen switches the
    // pen files; the plot job sets it to the DXF file).
    std::array<std::ostream*, 5> pen_files{};
    std::ostream* dxf_file = nullptr;
    std::ostream* out = nullptr;
    // The current DXF layer and the DXF pen point (the last point moved or
    // drawn to, DXF inches before the model-space factor).
    std::string dxf_layer;
    double dxf_x = 0.0;
    double dxf_y = 0.0;
};
PLOT_STATE& plot_state();

// Per plot size A..E: HPGL relative character width and height ("SR"),
// printer list-text width and height factors.
inline constexpr std::array<double, PLOT_SIZE_COUNT> HPGL_CHAR_WIDTH = {0.6, 0.5, 0.4, 0.35, 0.3};
inline constexpr std::array<double, PLOT_SIZE_COUNT> HPGL_CHAR_HEIGHT = {0.5, 0.4, 0.4, 0.35, 0.3};
inline constexpr std::array<double, PLOT_SIZE_COUNT> PLISTR_WIDTH_FACTOR = {0.6, 0.6, 0.5, 0.4, 0.4};
inline constexpr std::array<double, PLOT_SIZE_COUNT> PLISTR_HEIGHT_FACTOR = {0.8, 0.8, 0.7, 0.6, 0.6};
// The plot size clamped to 0..4 for the tables.
int plot_size_index();

// World point to sheet thousandths: x * sheetfactor + origin_x, likewise y.
void plot_transform(double& x, double& y);
// A sheet point (thousandths) to the world window of the pass: xmin +
// x / 1000 / W * (xmax - xmin) (x / 1000 when W is 0), likewise y; the HPGL
// form is also multiplied by the HPGL divisor.
void sheettoworld(double x, double y, double& ox, double& oy);
void sheettoworld_hpgl(double x, double y, double& ox, double& oy);

// A world point of the pass to printer device units, mapped like
// worldtoscreen onto the device range (0 for a degenerate axis), and back
// (unrounded).
void printer_worldtodevice(double x, double y, std::int32_t& dx, std::int32_t& dy);
void printer_devicetoworld(double dx, double dy, double& x, double& y);

// DXF numbers: "%.<n>f" with n = export_precision.
std::string dxf_fmtnum(double value);
// The factor of every DXF coordinate and length: 1200 / world units per
// foot in model space, 1 in paper space.
double dxf_spacefactor();
// A sheet point in DXF inches (before the model-space factor).
void sheet_to_dxf(double x, double y, double& dx, double& dy);

// 1 when the current DXF layer may be written: every layer during a batch
// plot; otherwise the export flag of the first kind (in the order 0..10,
// 12, 11) whose layer name equals it ignoring case; 0 for an unknown name.
int dxf_layerison();
