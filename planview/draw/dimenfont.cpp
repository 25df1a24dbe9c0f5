/*
 * Sizes a font for dimension, note or plot text from the active view window and hands back a new
 * description that the caller owns. Dimension and note texts get their size from the display
 * list's own cell rule, so both agree. Plot text instead scales the window's pixel area by factors
 * of the current output device and plot size. Each size then passes through one clamp before it is
 * stored.
 */
#include "planview/draw/dimenfont.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "planview/hooks/plotstate.h"
#include "planview/draw/dlist.h"
#include "planview/draw/viewmap.h"
#include "geometry/plan_scale.h"
#include "model/gdiobjects.h"
#include "model/settings.h"

namespace {

// Null until a plotter is installed; the HPGL sizing then takes model 1.
int (*g_plotter_model)() = nullptr;

// A font size in pixels: at least 1, and a number a font can take.
LONG font_size(double pixels)
{
    // Written as a negated test so that a NaN also ends up as 1, as do zero and negative sizes.
    if (!(pixels >= 1.0))
        return 1;
    // Capped before the cast, which drops the fraction: 12.9 gives 12.
    return static_cast<LONG>(std::min(pixels, 32767.0));
}

}  // namespace

void install_dimenfont_plotter(int (*model)()) { g_plotter_model = model; }

std::unique_ptr<LOGFONTA> create_dimenfont(int which)
{
    auto font = std::make_unique<LOGFONTA>();
    init_logfont(*font);
    font->lfWeight = 400;
    const PROGRAM_SETTINGS& s = program_settings();
    const double u = world_units_per_foot();
    const VIEW_WINDOW& v = view_window();
    const double area_w = static_cast<double>(v.area.right) - v.area.left;
    const double area_h = static_cast<double>(v.area.bottom) - v.area.top;
    double height = 1, width = 1;
    if (which == 0 || which == 1) {
        // By the rule the display list replays a note's text by.
        height = width = dlist_scaledtext_cell((which == 0 ? s.dimen_textsize : s.note_textsize) * u,
                                               DLIST_TEXT_NOTE, 0).height;
    } else {
        const PLOT_STATE& p = plot_state();
        const std::size_t size = static_cast<std::size_t>(plot_size_index());
        switch (outdev_kind()) {
        case OUTDEV_DMPL:
        case OUTDEV_DXF: {
            const double hk = outdev_kind() == OUTDEV_DMPL ? 112.0 : 125.0;
            const double wk = outdev_kind() == OUTDEV_DMPL ? 96.0 : 125.0;
            // For DMPL, an area 800 pixels high and a sheet height of 11 give floor(800 * 112 /
            // 11000) = 8. A zero sheet side keeps 1.
            const double sh = std::floor(1000.0 * p.sheet_height), sw = std::floor(1000.0 * p.sheet_width);
            height = sh != 0.0 ? std::floor(area_h * hk / sh) : 1;
            width = sw != 0.0 ? std::floor(area_w * wk / sw) : 1;
            break;
        }
        case OUTDEV_PRINTER:
            height = std::floor(area_h * PLISTR_HEIGHT_FACTOR[size] * 0.01);
            width = std::floor(area_w * PLISTR_WIDTH_FACTOR[size] * 0.01);
            break;
        case OUTDEV_HPGL: {
            const double rx = static_cast<double>(p.device_right) - p.device_left;
            const double ry = static_cast<double>(p.device_bottom) - p.device_top;
            // An empty device range would divide by zero; height and width stay 1.
            if (rx == 0.0 || ry == 0.0)
                break;
            const int model = g_plotter_model ? g_plotter_model() : 1;
            // The scaling points lie model after model, PLOT_SIZES entries each.
            const std::size_t k = static_cast<std::size_t>(model) * PLOT_SIZES + size;
            const POINT p1 = s.fixed.input_p1[k], p2 = s.fixed.input_p2[k];
            height = std::floor((p2.y - p1.y) * area_h * HPGL_CHAR_HEIGHT[size] / (ry * 100.0));
            width = std::floor((p2.x - p1.x) * area_w * HPGL_CHAR_WIDTH[size] / (rx * 100.0));
            break;
        }
        default: height = width = dlist_scaledtext_cell(u, DLIST_TEXT_NOTE, 0).height; break;
        }
    }
    font->lfHeight = font_size(height);
    font->lfWidth = font_size(width);
    return font;
}
