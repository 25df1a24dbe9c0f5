#pragma once
// The plan view of the benchmarks' section grid (section_grid.h): a back
// buffer of kWidth x kHeight pixels showing the whole drawing (820 x 615
// ft), with the coverage drawing, the redraw and the picking of generated
// roof planes installed. draw() makes the full redraw that builds the
// planes and the display list.
#include "app/viewing/plandrawing.h"
#include "planview/draw/backbuffer.h"
#include "planview/draw/redraw.h"
#include "planview/hooks/viewhooks.h"
#include "planview/draw/viewmap.h"
#include "bench/section_grid.h"
#include "bench/temp_project.h"
#include "estimating/planepick.h"
#include "estimating/sectlist.h"
#include "model/gdiobjects.h"
#include "model/lifecycle.h"
#include "model/sections.h"
#include "platform/gdi.h"
#include "platform/gdi/surface.h"

struct GridPlanView {
    HBITMAP bitmap = nullptr;

    // A view of width x height pixels (the benchmarks' size unless given).
    explicit GridPlanView(int width = section_grid::kWidth, int height = section_grid::kHeight)
    {
        using namespace section_grid;
        create_fonts();
        create_thinpens();
        create_linepens();
        create_colorbrushes();
        HDC screen = gdi_create_screen_dc();
        bitmap = CreateCompatibleBitmap(screen, width + 1, height + 1);
        set_backbuffer_surface(HDC_PLANVIEW, nullptr, bitmap);
        planview_window() =
            WORLD_WINDOW{kCorner, kCorner, kCorner - 820 * world_units_per_foot(), kCorner - 615 * world_units_per_foot()};
        set_pixelarea(0, 0, width, height);
        install_coverage_rebuild();
        install_coverage_drawing();
        install_planview_redraw();
        view_hooks().pick_planevertex = pick_planevertex;
        view_hooks().pick_planeedge = pick_planeedge;
    }
    ~GridPlanView()
    {
        set_backbuffer_surface(HDC_PLANVIEW, nullptr, nullptr);
        DeleteObject(bitmap);
        free_view3d_sections();
    }
    GridPlanView(const GridPlanView&) = delete;
    GridPlanView& operator=(const GridPlanView&) = delete;

    void draw()
    {
        project_flags().planes_dirty = 1;
        planview_redraw(1, 0);
    }
};

// The grid's project in a temporary folder with its plan drawn, made on
// first use, and the pixel of a world point in it.
struct GridProject {
    TempProject files{section_grid::kCorner};
    GridPlanView view;

    GridProject()
    {
        section_grid::add_sections();
        view.draw();
    }
};

inline GridProject& grid_project()
{
    static GridProject p;
    return p;
}

inline POINT grid_pixel(double x, double y)
{
    std::int32_t sx = 0, sy = 0;
    worldtoscreen(x, y, sx, sy);
    return POINT{sx, sy};
}
