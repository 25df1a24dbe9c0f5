#pragma once
// The benchmarks' Adjust Slope edit: the first low-area edge of a section
// given a slope in 12, the store's change notification following (the
// checkpoint and redraw at the mode's end are the caller's).
#include "editing/edgeangle.h"
#include "model/points.h"
#include "model/sections.h"

inline void set_low_area_slope(int section, double slope_in_12)
{
    start_sec(0, section);
    POINT_REC p;
    get_mem_rec(PL_LOWAREA, get_mem_list(PL_LOWAREA), p);
    p.angle = slope_to_angle(slope_in_12);
    put_mem_rec(PL_LOWAREA, p.id, p);
    project_changed();
}
