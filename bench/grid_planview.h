#pragma once
// The plan view of the benchmarks' section grid (section_grid.h): a back
// buffer of kWidth x kHeight pixels showing the whole drawing (820 x 615
// ft), with the coverage drawing, the redraw and the picking of generated
// roof planes installed. draw() makes the full redraw that builds the
// planes and the display list.
#include "app/plandrawing.h"
#include "app/view/backbuffer.h"
#include "app/view/redraw.h"
#include "app/view/viewhooks.h"
#include "app/view/viewmap.h"
#include "bench/section_grid.h"
#include "estimating/planepick.h"
#include "estimating/sectlist.h"
#include "model/gdiobjects.h"
#include "model/sections.h"
#include "platform/gdi.h"
#include "platform/gdi/surface.h"

struct GridPlanView {
    HBITMAP bitmap = nullptr;

    GridPlanView()
    {
        using namespace section_grid;
        create_fonts();
        create_thinpens();
        create_linepens();
        create_colorbrushes();
        HDC screen = gdi_create_screen_dc();
        bitmap = CreateCompatibleBitmap(screen, kWidth + 1, kHeight + 1);
        set_backbuffer_surface(HDC_PLANVIEW, nullptr, bitmap);
        planview_window() =
            WORLD_WINDOW{kCorner, kCorner, kCorner - 820 * world_units_per_foot(), kCorner - 615 * world_units_per_foot()};
        set_pixelarea(0, 0, kWidth, kHeight);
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
