#pragma once
// A quote page about to be drawn as if nothing had been drawn before it:
// the coverage list built anew, no layouts, 3D scene or page pictures kept.
#include "estimating/coverdraw.h"
#include "estimating/panels.h"
#include "estimating/quote/quoterender.h"
#include "estimating/sectlist.h"
#include "geometry/bsptree.h"
#include "model/sections.h"

// The list built again with the panels laid on the threads given, and
// nothing kept for the next page. False when the list could not be built.
inline bool quote_page_from_nothing(int threads)
{
    set_panel_layout_threads(threads);
    free_view3d_sections();
    project_flags().planes_dirty = 1;
    const bool built = metaldata_to_view3d(6) == 1;
    forget_panel_layouts();
    free_bsp_tree();
    forget_quote_scene_picture();
    forget_quote_plan_picture();
    return built;
}
