#pragma once
// Closes every materials database file and frees every list held in
// memory, so a test starts from nothing.
#include "materials/details.h"
#include "materials/extras.h"
#include "materials/items.h"
#include "materials/metpan.h"
#include "materials/tileshingle.h"

inline void close_all_materials()
{
    cls_item();
    cls_supplier();
    cls_metpan();
    cls_detail();
    close_flatsheets_file();
    close_detailtype_file();
    close_tileshingle_file();
    close_extrasfile(0);
    close_extrasfile(1);
    free_item_list();
    free_supplier_list();
    free_metpan_list();
    free_detail_list();
    free_detailtype_list();
    free_flatsheets_list();
    free_tileshingle_list();
    free_detailcolor_list();
}
