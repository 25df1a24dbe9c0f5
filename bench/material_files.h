#pragma once
// The material files a fresh folder lacks, made as the first estimate or
// quote page would make them (which builds every roof again after them):
// a user's program directory holds them before the timed calls.
#include "materials/details.h"
#include "materials/items.h"

inline void make_material_files()
{
    opn_item();
    cls_item();
    opn_supplier();
    cls_supplier();
    opn_detail();
    cls_detail();
}
