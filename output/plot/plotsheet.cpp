/*
 * Answers which sheet sizes a kind of plot accepts and keeps the current size, sheet and sheet
 * centre of a pass. Choosing a size stores its width and height in the shared plot state, and
 * setting the area then derives the world window and centre from them, so the size has to be set
 * first.
 */
#include "output/plot/plotsheet.h"

#include <array>

#include "planview/hooks/plotstate.h"
#include "planview/draw/viewmap.h"
#include "model/settings.h"
#include "output/plot/plotport.h"

namespace {

// Indexed directly by PLOT_TYPE, so the rows must stay in the order of that enum.
constexpr std::array<PLOT_TYPE_INFO, PLOT_TYPE_COUNT> kTypes = {{
    {"Printer Plot", OUTDEV_PRINTER, "&Print", "OK to Print?", "Print and &Exit"},
    {"Export DXF", OUTDEV_DXF, "Ex&port DXF", "OK to Export DXF?", "Export DXF and &Exit"},
    {"DMPL Plot", OUTDEV_DMPL, "&Plot", "OK to DMPL Plot?", "Plot and &Exit"},
    {"HPGL Plot", OUTDEV_HPGL, "&Plot", "OK to HPGL Plot?", "Plot and &Exit"},
}};

bool valid_size(int size) { return size >= 0 && size < PLOT_SIZE_COUNT; }

}  // namespace

const PLOT_TYPE_INFO& plot_type_info(int type)
{
    return kTypes[static_cast<std::size_t>(type >= 0 && type < PLOT_TYPE_COUNT ? type : 0)];
}

// Returns a reference, so assigning through it changes the program setting. DMPL and HPGL share
// one, so a size chosen for either applies to both.
int& plot_type_size_setting(int type)
{
    PROGRAM_SETTINGS& s = program_settings();
    switch (type) {
    case PLOT_TYPE_DXF: return s.export_plotsize;
    case PLOT_TYPE_DMPL:
    case PLOT_TYPE_HPGL: return s.plotter_plotsize;
    default: return s.printer_plotsize;
    }
}

int plot_size_accepted(int type, int size)
{
    if (!valid_size(size))
        return 0;
    // Sizes count from 0 for A, so 2 and 3 are C and D.
    if (type == PLOT_TYPE_DMPL)
        return size == 2 || size == 3;
    if (type == PLOT_TYPE_HPGL && plotport_settings().hpgl_size == 0)
        return size <= 1;
    return 1;
}

char plot_size_letter(int size) { return valid_size(size) ? static_cast<char>('A' + size) : '?'; }

double plot_sheet_width(int size)
{
    return valid_size(size) ? program_settings().fixed.paper_width[static_cast<std::size_t>(size)] : 0.0;
}

double plot_sheet_height(int size)
{
    return valid_size(size) ? program_settings().fixed.paper_height[static_cast<std::size_t>(size)] : 0.0;
}

// Size, width and height change together here. A size out of range is stored as given, with a 0 by
// 0 sheet.
void set_plot_size(int size)
{
    PLOT_STATE& s = plot_state();
    s.plot_size = size;
    s.sheet_width = plot_sheet_width(size);
    s.sheet_height = plot_sheet_height(size);
}

int plot_size() { return plot_state().plot_size; }

SHEET_CENTER& plot_sheetcenter()
{
    static SHEET_CENTER c;
    return c;
}

void plot_setarea()
{
    const PLOT_STATE& s = plot_state();
    set_worldwindow(s.sheet_width * 1000.0, s.sheet_height * 1000.0, 0.0, 0.0);
    // Half of 1000 units per inch: a 17 by 11 inch sheet gets a window of 17000 by 11000 and its
    // centre at 8500, 5500.
    plot_sheetcenter() = {s.sheet_width * 500.0, s.sheet_height * 500.0};
}
