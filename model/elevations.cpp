/*
 * Shifts the elevations of a section's points and uses this to lift the whole model when it starts
 * below zero. fix_negative_elevations walks the sections twice, first to find the lowest first
 * point, then to raise the governing lists; both walks change the current section, so it is put
 * back before each later return.
 */
#include "model/elevations.h"

#include "model/message.h"
#include "model/points.h"
#include "model/sections.h"

int elevation_list(char kind)
{
    switch (kind) {
    case SK_REGULAR:
    case SK_DORMER: return PL_LOWAREA;
    case SK_CONE:
    case SK_BARREL:
    case SK_DOME:
    case SK_BARREL_DORMER: return PL_OUTLINE;
    default: return -1;
    }
}

void shift_list_elevation(int list, double dz)
{
    if (!current_section())
        return;
    POINT_REC rec;
    int guard = 0;
    // The guard ends the walk after 30001 records should the next_id links form a ring.
    for (int id = get_mem_list(list); id != -1 && guard <= 30000; ++guard) {
        if (get_mem_rec(list, id, rec) == -1)
            break;
        if (!is_separator(rec)) {
            rec.z += dz;
            put_mem_rec(list, id, rec);
        }
        id = rec.next_id;
    }
}

namespace {
// Calls fn(list) with each live section that has an elevation made current.
template <class F>
void each_governing(F fn)
{
    for (auto& node : sec_list()) {
        int pl = node->rec.deleted() ? -1 : elevation_list(node->rec.kind);
        if (pl < 0)
            continue;
        set_current_section(node.get());
        fn(pl);
    }
}
}  // namespace

int fix_negative_elevations()
{
    SECT_NODE* remembered = current_section();
    if (!remembered)
        return 0;
    // Starting at 0 lets only negative elevations count: first points at -2.5 and 4 give a raise
    // of 2.5 and end at 0 and 6.5.
    double lowest = 0.0;
    each_governing([&](int pl) {
        POINT_REC first;
        int id = get_mem_list(pl);
        if (id != -1 && get_mem_rec(pl, id, first) != -1 && !is_separator(first) && first.z < lowest)
            lowest = first.z;
    });
    if (!(lowest < 0.0)) {
        set_current_section(remembered);
        return 0;
    }
    double raise = -lowest;
    each_governing([&](int pl) { shift_list_elevation(pl, raise); });
    set_current_section(remembered);
    show_message("WARNING: All elevations were adjusted to eliminate negative elevations.");
    return 1;
}
