#pragma once
// The DXF underlay: a drawing read from the ENTITIES section of an ASCII
// DXF file and laid under the plan, so that the user can trace over it and
// snap to its points. Its entities and layers, the reader, the conversion
// to world coordinates, the extents and placement, the drawing per visible
// layer and the snap support.
//
// A DXF point (X, Y) becomes the world point (-X x U / S, -Y x U / S) and a
// DXF length L becomes L x U / S, with U the world units per foot and S
// the DXF scale (drawing units per foot of plan, 12 for a drawing in
// inches). The negation keeps the drawing unmirrored on the screen, and DXF
// angles equal the program's bearings.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "geometry/plangeom.h"
#include "platform/win32.h"

// DXF_KIND: what one entity node is.
enum DXF_KIND : std::int32_t {
    DXF_LINE = 0,
    DXF_POINT = 1,
    DXF_CIRCLE = 2,
    DXF_ARC = 3,
    DXF_TEXT = 4,
};

// One entity in world coordinates. Line: (x, y) to (value1, value2).
// Point: (x, y). Circle: centre (x, y), radius value1. Arc: centre,
// radius value1, counter-clockwise (increasing bearing) from start_angle to
// end_angle, degrees. Text: insertion point (bottom left), height value1,
// rotation value2 (degrees).
struct DXF_LIST {
    std::int32_t layer = -1;  // layer id; -1 (no layer) is always drawn
    std::int32_t kind = DXF_LINE;
    double x = 0.0, y = 0.0;
    double value1 = 0.0, value2 = 0.0;
    double start_angle = 0.0, end_angle = 0.0;
    std::string text;
};

// One layer: ids 0, 1, 2 ... in order of first appearance; names compared
// ignoring case; new layers are visible.
inline constexpr int DXF_LAYERNAME_MAX = 255;
struct DXFLAYER_LIST {
    std::int32_t id = 0;
    std::string name;
    std::int32_t visible = 1;
};

// A drawing: its entities in file order and its layers.
struct DXF_IMAGE {
    std::vector<DXF_LIST> entities;
    std::vector<DXFLAYER_LIST> layers;
};

// The underlay of the running program (at most one). `loaded` is the DXF
// display flag (PROGRAM_SETTINGS::show_importdxf): dxf_loaded and
// set_dxf_loaded read and set it.
struct DXF_UNDERLAY {
    std::string file_name;        // dxf_name; empty: no underlay
    double scale = 12.0;          // S of the underlay loaded (dxf_scale)
    double import_scale = 12.0;   // S of the next import
    std::int32_t import_text = 1; // TEXT entities were taken (dxf_importtext)
    double offset_x = 0.0;        // world position of the first entity
    double offset_y = 0.0;
    double props_scale = 12.0;    // the scale DXFPropsDlg edits
};
DXF_UNDERLAY& dxf_underlay();
DXF_IMAGE& dxf_image();
int dxf_loaded();
void set_dxf_loaded(int on);

// ---- Reading ---------------------------------------------------------------
// The most vertices of one polyline taken from a file; a closed one gets
// its first vertex once more after them.
inline constexpr int DXF_MAX_VERTICES = 199;

// What a read left out, for the user: entities of kinds the underlay does
// not show (by name, upper case), a binary DXF (not read at all), an empty
// file, a file without its end marker, and how many entities were taken.
struct DXF_READ_NOTES {
    std::map<std::string, int> skipped;
    bool binary = false;
    bool empty = false;
    bool ended = false;  // the EOF marker was reached
    int entities = 0;
    // Refused whole, in the words of an error: nothing is imported.
    bool refused() const { return binary || empty; }
};

// Reads the file into `image` (appending) at the DXF scale `scale`: 1 when
// it was read (also when it held nothing usable, and for a binary DXF,
// which is not read), 0 when it could not be opened (message 504 with
// "readin_dxffile"). `warning` is set when polyline vertices were dropped.
// skip_text 1 (the file preview) or ignore_text 1 leaves TEXT out. A file
// cut off inside its entities keeps the entities before the one it ended in.
int read_dxf(const std::string& path, DXF_IMAGE& image, double scale, int skip_text, int ignore_text,
             int& warning, DXF_READ_NOTES* notes = nullptr);
// The same into the underlay at the import scale, ignoring TEXT while the
// setting import_ignoretext is 1. The caller frees the old lists first.
int readin_dxffile(const std::string& path, int& warning, int skip_text, DXF_READ_NOTES* notes = nullptr);
// The message that tells what a read left out (empty when it left out
// nothing the user should know of).
std::string dxf_read_message(const std::string& path, const DXF_READ_NOTES& notes);
// The message of a read that dropped vertices.
inline constexpr const char* DXF_VERTEX_WARNING = "WARNING: Not all points on large polylines were imported!";

// Adds one polyline of count vertices (DXF units) as its line and arc
// segments; bulges[i] bends the segment from vertex i to i + 1. 1 when
// added.
int addto_dxfpolyline(DXF_IMAGE& image, const double* xs, const double* ys, const double* bulges, int count,
                      double scale, const std::string& layer);
// The arc of a bulge between two DXF points, in DXF units and degrees:
// counter-clockwise from start to end about the centre. The bulge is the
// tangent of a quarter of the included angle, negative for a clockwise
// turn from p to q; any bulge other than 0 gives an arc (beyond 1 or -1
// one over a half circle).
struct DXF_BULGEARC {
    double cx = 0.0, cy = 0.0;
    double radius = 0.0;
    double start_angle = 0.0, end_angle = 0.0;
};
DXF_BULGEARC dxf_bulge_arc(double px, double py, double qx, double qy, double bulge);

// Frees the underlay's entities and layers.
void free_dxflist();

// ---- Layers -----------------------------------------------------------------
// Adds a layer unless one of that name exists (ignoring case).
void add_dxflayer(DXF_IMAGE& image, const std::string& name);
// The id of a layer, -1 when unknown.
int dxflayer_id(const DXF_IMAGE& image, const std::string& name);
void set_dxflayer_visible(DXF_IMAGE& image, int id, int visible);
// 1 when entities of the layer id are drawn and snapped to.
int dxflayer_visible(const DXF_IMAGE& image, int id);

// ---- Extents and placement ------------------------------------------------------
// 1 with the world box of all entities; 0 (and 0, 0, 0, 0) without any.
int dxf_image_extents(const DXF_IMAGE& image, double& xmin, double& ymin, double& xmax, double& ymax);
// The underlay's box while one is loaded: 1 with it, else 0.
int dxf_getextents(double& xmin, double& ymin, double& xmax, double& ymax);
// Every position (and line end) moved by (dx, dy).
void shift_dxfimage(DXF_IMAGE& image, double dx, double dy);
// Every position, line end, radius and text height multiplied by k.
void scale_dxfimage(DXF_IMAGE& image, double k);
// The first entity's position, (0, 0) without entities.
PNT2D dxf_first_position(const DXF_IMAGE& image);
// Flag 1: the drawing fitted into a square of 10000 units at (origin,
// origin). Flag 0: the underlay centred in the digitizer area (or started
// at 100 where it is larger), the offsets kept, the plan view framed
// around it, the display flag set and the plan redrawn.
void fit_dxfimage(DXF_IMAGE& image, int flag, double origin);
void fit_dxfimage(int flag, double origin);
// The plan view's window around the underlay (widened by 3.2 feet on every
// side), the display flag set, the plan redrawn.
void frame_dxfimage();

// ---- Drawing -------------------------------------------------------------------
// Draws the entities of the visible layers shifted by (dx, dy): mode 6
// inverting (rubber image), 13 normal, 16 erasing in the background colour.
void draw_dxfimage(HDC hdc, const DXF_IMAGE& image, double dx, double dy, int mode);
void draw_dxfimage(HDC hdc, double dx, double dy, int mode);
// What the plan view's redraw calls: the underlay while it is shown.
int draw_dxfunderlay(HDC hdc);
// Erases the underlay, shifts it by (dx, dy), keeps the first entity's
// position as the offsets and draws it again.
void move_dxfimage(HDC hdc, double dx, double dy);
// A cross of five pixels at a world point.
void draw_pointcross(HDC hdc, double x, double y);

// The file chooser's DXF preview, on a surface whose pixel area is set:
// reads the file (without TEXT, at scale 12) into a drawing of its own,
// fits it to 10000 units at 100000, makes the window around it (a tenth of
// its size as margin) the active one and draws it. 1 when something was
// drawn; the underlay is left as it was.
int draw_dxfpreview(HDC hdc, const std::string& path);

// ---- Snapping -----------------------------------------------------------------
// 1 and the underlay point (edge 0, in a) or line (edge 1, a to b) under
// the pixel; hidden layers are skipped. 0 while no underlay is shown.
int dxf_pickpoint(int px, int py, PNT2D& a, PNT2D& b, int edge);
// The snap geometry of the shown underlay's visible layers, for the
// help-point snap list: its snap points (line ends, points, arc centres,
// ends and mid-arc points, circle centres and quadrant points) and its
// line segments. Empty while no underlay is shown.
struct DXF_SNAPGEOMETRY {
    std::vector<PNT2D> points;
    std::vector<std::pair<PNT2D, PNT2D>> lines;
};
DXF_SNAPGEOMETRY dxf_snap_geometry();
