/*
 * Holds the state of an output pass and converts coordinates and layer names for plotting,
 * printing and DXF export. An OUTPUT_PASS object sets the device kind and the measuring flag for
 * its lifetime. The conversions read the shared plot state, and those to or from world units also
 * read the active world window, so both must be filled in first. Layer lookups go from a drawing
 * kind to its settings key and from there to the user's name for the layer.
 */
#include "planview/hooks/plotstate.h"

#include <algorithm>
#include <cstring>

#include "planview/draw/viewmap.h"
#include "geometry/plan_scale.h"
#include "model/numtext.h"
#include "model/settings.h"
#include "platform/paths.h"

namespace {

int g_outdev = OUTDEV_SCREEN;
int g_measure_only = 0;

// The settings key of each drawing kind's layer name, in kind order.
constexpr std::array<const char*, DRAW_KIND_COUNT> kLayerKeys = {
    "dxflayername_outline", "dxflayername_lowarea",   "dxflayername_plane",  "dxflayername_planelabel",
    "dxflayername_panel",   "dxflayername_panellabel", "dxflayername_detail", "dxflayername_border",
    "dxflayername_header",  "dxflayername_dimension", "dxflayername_note",   "dxflayername_tile",
    "dxflayername_arrow",
};

// Indexed by drawing kind in the same order as kLayerKeys, so a new kind needs its entry at the
// same place in both; kind 6, the detail layer, gives 5.
constexpr std::array<int, DRAW_KIND_COUNT> kPenFiles = {1, 3, 2, 2, 2, 2, 5, 4, 4, 4, 4, 2, 4};

bool is_kind(int kind) { return kind >= 0 && kind < DRAW_KIND_COUNT; }

}  // namespace

int outdev_kind() { return g_outdev; }
void set_outdev_kind(int kind) { g_outdev = kind; }
int measure_only() { return g_measure_only; }
void set_measure_only(int on) { g_measure_only = on; }

OUTPUT_PASS::OUTPUT_PASS(int kind, int measure)
{
    set_outdev_kind(kind);
    set_measure_only(measure);
}

OUTPUT_PASS::~OUTPUT_PASS()
{
    // Goes back to the screen with measuring off, not to the values before the pass, so a nested
    // pass would end the outer one's settings as well.
    set_outdev_kind(OUTDEV_SCREEN);
    set_measure_only(0);
}

const std::string& dxf_layername(int kind)
{
    // Static, so the reference returned for an unknown kind or key stays valid after the call.
    static const std::string none;
    if (!is_kind(kind))
        return none;
    const PROGRAM_SETTINGS& s = program_settings();
    const char* key = kLayerKeys[static_cast<std::size_t>(kind)];
    // Names are stored in the order of DXF_LAYER_KEYS, so the key's text is matched and the kind
    // is not used as an index.
    for (std::size_t i = 0; i < DXF_LAYER_KEYS.size(); ++i)
        if (std::strcmp(DXF_LAYER_KEYS[i], key) == 0)
            return s.dxf_layernames[i];
    return none;
}

int draw_kind_penfile(int kind) { return is_kind(kind) ? kPenFiles[static_cast<std::size_t>(kind)] : 0; }

PLOT_STATE& plot_state()
{
    static PLOT_STATE s;
    return s;
}

int plot_size_index()
{
    int s = plot_state().plot_size;
    return s < 0 ? 0 : (s >= PLOT_SIZE_COUNT ? PLOT_SIZE_COUNT - 1 : s);
}

void plot_transform(double& x, double& y)
{
    const PLOT_STATE& s = plot_state();
    // Scales before shifting, so the origin is in output units: factor 2 and origin 5 take 10 to
    // 25.
    x = x * s.sheetfactor + s.origin_x;
    y = y * s.sheetfactor + s.origin_y;
}

void sheettoworld(double x, double y, double& ox, double& oy)
{
    const PLOT_STATE& s = plot_state();
    const WORLD_WINDOW& w = view_window().world;
    // Sheet coordinates are thousandths of the sheet width's unit: x 5000 on a width of 20 is a
    // quarter of the way from xmin to xmax. A zero width leaves just x / 1000.
    ox = s.sheet_width == 0.0 ? x / 1000.0 : w.xmin + (x / 1000.0 / s.sheet_width) * (w.xmax - w.xmin);
    oy = s.sheet_height == 0.0 ? y / 1000.0 : w.ymin + (y / 1000.0 / s.sheet_height) * (w.ymax - w.ymin);
}

void sheettoworld_hpgl(double x, double y, double& ox, double& oy)
{
    sheettoworld(x, y, ox, oy);
    ox *= plot_state().hpgl_divisor;
    oy *= plot_state().hpgl_divisor;
}

void printer_worldtodevice(double x, double y, std::int32_t& dx, std::int32_t& dy)
{
    const PLOT_STATE& s = plot_state();
    const WORLD_WINDOW& w = view_window().world;
    if (w.xmax - w.xmin == 0.0) {
        dx = 0;
    } else {
        // World x runs against device x: with a device range of 0 to 1000 and a world range of 0
        // to 200, x 50 gives 750.
        double v = s.device_right - (x - w.xmin) / (w.xmax - w.xmin) * (s.device_right - s.device_left);
        dx = round_nearest(v);
    }
    if (w.ymax - w.ymin == 0.0) {
        dy = 0;
    } else {
        double v = s.device_top + (y - w.ymin) / (w.ymax - w.ymin) * (s.device_bottom - s.device_top);
        dy = round_nearest(v);
    }
}

void printer_devicetoworld(double dx, double dy, double& x, double& y)
{
    const PLOT_STATE& s = plot_state();
    const WORLD_WINDOW& w = view_window().world;
    double rx = s.device_right - s.device_left, ry = s.device_bottom - s.device_top;
    x = rx == 0.0 ? 0.0 : w.xmax - (dx - s.device_left) / rx * (w.xmax - w.xmin);
    y = ry == 0.0 ? 0.0 : w.ymin + (dy - s.device_top) / ry * (w.ymax - w.ymin);
}

std::string dxf_fmtnum(double value) { return c_fixed(value, std::min(program_settings().export_precision, 20)); }

double dxf_spacefactor()
{
    double u = world_units_per_foot();
    // With plot_space 1, 25 world units per foot give a factor of 48; a zero unit falls back to 1.
    return program_settings().plot_space == 1 && u != 0.0 ? 1200.0 / u : 1.0;
}

void sheet_to_dxf(double x, double y, double& dx, double& dy)
{
    const PLOT_STATE& s = plot_state();
    dx = s.sheet_width - x * 0.001;
    dy = s.sheet_height - y * 0.001;
}

int dxf_layerison()
{
    const PLOT_STATE& s = plot_state();
    if (s.batch)
        return 1;
    // The first kind whose name matches, ignoring case, decides, so when kinds share a layer name
    // the earlier one's switch counts; 12 is tried before 11. A name that matches no kind counts
    // as off.
    static constexpr int order[DRAW_KIND_COUNT] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 11};
    for (int kind : order)
        if (iequals(dxf_layername(kind), s.dxf_layer))
            return program_settings().export_layers[static_cast<std::size_t>(kind)] ? 1 : 0;
    return 0;
}
