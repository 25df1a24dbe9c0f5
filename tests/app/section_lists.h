#pragma once
// A point list of a stored section as the store keeps it, in list order.
#include <vector>

#include "model/points.h"
#include "model/sections.h"

inline std::vector<POINT_REC> list_of(int number, int list)
{
    SECT_NODE* saved = current_section();
    start_sec(0, number);
    std::vector<POINT_REC> out;
    POINT_REC rec;
    for (int id = get_mem_list(list); id != -1; id = rec.next_id) {
        if (get_mem_rec(list, id, rec) == -1)
            break;
        out.push_back(rec);
    }
    set_current_section(saved);
    return out;
}
