/*
 * Turns a coverage's material number into its description, from the tile records or from the metal
 * panel file, which is opened and closed around the lookup.
 */
#include "materials/covername.h"

#include "materials/metpan.h"
#include "materials/tileshingle.h"

std::string coverage_material_name(int coverage_type, int tile_material, int panel_material)
{
    if (coverage_type == 1) {
        TILESHINGLE_REC rec;
        if (read_tileshingle_rec(tile_material, rec) == 1)
            return rec.description;
        return "unknown material";
    }
    opn_metpan();
    METPAN_REC rec;
    const bool found = get_metpan_rec(panel_material, rec) == 1;
    cls_metpan();
    return found ? rec.description : "unknown material";
}
