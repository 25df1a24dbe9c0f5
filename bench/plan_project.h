#pragma once
// The plan view at the section limit for the benchmarks: 999 roof sections
// (and the root: 1000 sections) with outlines of 20 points (each a hipped
// 20-sided roof, 16 ft across, in a grid of 40 x 25), built through the
// project store in a temporary folder, the whole drawing in a 1000 x 750
// pixel back buffer.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/plandrawing.h"
#include "app/view/backbuffer.h"
#include "app/view/redraw.h"
#include "app/view/viewhooks.h"
#include "app/view/viewmap.h"
#include "bench/temp_project.h"
#include "estimating/planepick.h"
#include "estimating/sectlist.h"
#include "geometry/plan_scale.h"
#include "model/gdiobjects.h"
#include "model/points.h"
#include "model/project_seams.h"
#include "model/sections.h"
#include "platform/gdi.h"
#include "platform/gdi/surface.h"

namespace planbench {

constexpr int kSections = 999;  // with the root, the 1000 sections a project holds
constexpr int kPoints = 20;
constexpr double kCorner = 30000.0;
constexpr int kWidth = 1000, kHeight = 750;

inline double world(double feet) { return kCorner - world_units_per_foot() * feet; }

inline void add_section(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "S%04d", i);
    if (create_section(name, SK_REGULAR) != 1)
        std::abort();
    place_newsect(0, nullptr);
    const double cx = 10 + 20.0 * (i % 40), cy = 10 + 20.0 * (i / 40);
    const double slope = std::atan(0.5) * 57.29577951308232;
    int prev = -1, low = -1;
    for (int k = 0; k < kPoints; ++k) {
        const double a = 2 * M_PI * k / kPoints;
        const double x = world(cx + 8 * std::cos(a)), y = world(cy + 8 * std::sin(a));
        prev = add_pnt(PL_OUTLINE, x, y, 0, -1, 0, 0, 1, prev, -1);
        low = add_pnt(PL_LOWAREA, x, y, 0, slope, 0, 0, 1, low, -1);
    }
}

struct Project {
    TempProject files{kCorner};
    HBITMAP bitmap = nullptr;

    Project()
    {
        for (int i = 0; i < kSections; ++i)
            add_section(i);
        start_sec(0, 0);

        create_fonts();
        create_thinpens();
        create_linepens();
        create_colorbrushes();
        HDC screen = gdi_create_screen_dc();
        bitmap = CreateCompatibleBitmap(screen, kWidth + 1, kHeight + 1);
        set_backbuffer_surface(HDC_PLANVIEW, nullptr, bitmap);
        // The whole drawing in view: 820 x 615 ft.
        planview_window() =
            WORLD_WINDOW{kCorner, kCorner, kCorner - 820 * world_units_per_foot(), kCorner - 615 * world_units_per_foot()};
        set_pixelarea(0, 0, kWidth, kHeight);
        install_coverage_rebuild();
        install_coverage_drawing();
        install_planview_redraw();
        view_hooks().pick_planevertex = pick_planevertex;
        view_hooks().pick_planeedge = pick_planeedge;
        project_flags().planes_dirty = 1;
        planview_redraw(1, 0);
    }
    ~Project()
    {
        set_backbuffer_surface(HDC_PLANVIEW, nullptr, nullptr);
        DeleteObject(bitmap);
        free_view3d_sections();
    }
};

inline Project& project()
{
    static Project p;
    return p;
}

inline POINT pixel(double x, double y)
{
    std::int32_t sx = 0, sy = 0;
    worldtoscreen(x, y, sx, sy);
    return POINT{sx, sy};
}

}  // namespace planbench
