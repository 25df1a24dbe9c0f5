#include "app/viewing/plandrawing.h"

#include "planview/hooks/annothooks.h"
#include "planview/draw/backbuffer.h"
#include "planview/modes/inputpnt.h"
#include "planview/hooks/plotstate.h"
#include "planview/draw/viewmap.h"
#include "estimating/coverdraw.h"

namespace {

void draw_plan(const DRAW_OPTIONS& options)
{
    set_outdev_kind(OUTDEV_SCREEN);
    HDC dc = open_backbuffer_dc(HDC_PLANVIEW);
    if (!dc)
        return;
    view_window().world = planview_window();
    draw_roofplan(dc, options.section_labels, options.plane_labels, options.third_flag, options.coverage_mode,
                  PURPOSE_PLAN);
    planview_draw_annotations(dc);
    // The reference point marker ends the pass, as it ends a replay: the
    // inverting moves of the marker then always find it drawn.
    draw_refpoint(dc);
    close_backbuffer_dc(dc, HDC_PLANVIEW);
}

}  // namespace

void install_coverage_drawing() { install_plan_drawing(draw_plan); }
