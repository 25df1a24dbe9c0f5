#pragma once
// The section-defaults record of a section of the open project, read and
// changed by the section's number.
#include "model/secinfo.h"
#include "model/sections.h"

inline INF_REC section_inf(int number)
{
    SECT_REC r;
    s_get_rec(number, r);
    INF_REC inf;
    i_get_rec(r.info_index, inf);
    return inf;
}

template <class F>
void change_section_inf(int number, F change)
{
    SECT_REC r;
    s_get_rec(number, r);
    INF_REC inf;
    i_get_rec(r.info_index, inf);
    change(inf);
    i_put_rec(r.info_index, inf);
}
