#include "materials/mateditor.h"

#include "materials/details.h"
#include "materials/extraspage.h"
#include "materials/items.h"
#include "materials/matmsg.h"
#include "materials/metpan.h"
#include "materials/tileshingle.h"
#include "model/numtext.h"

MATERIALS_EDITOR& materials_editor()
{
    static MATERIALS_EDITOR editor;
    return editor;
}

int next_free_id(const SSDATA& sheet)
{
    int candidate = 0;
    for (bool taken = true; taken;) {
        taken = false;
        for (int r = 0; r < sheet.rows; ++r)
            if (c_atoi(trimmed_sscell(sheet, r, 0)) == candidate) {
                ++candidate;
                taken = true;
                break;
            }
    }
    return candidate;
}

int material_page_add(SSDATA& sheet, const MATERIAL_PAGE_OPS& ops)
{
    if (sheet.rows >= SS_MAX_ROWS) {
        show_stringmsg(MSG_MAX_REACHED, ops.add_noun);
        return 0;
    }
    return ops.add(sheet, next_free_id(sheet));
}

int material_page_copy(SSDATA& sheet, const MATERIAL_PAGE_OPS& ops)
{
    if (sheet.current_row < 0 || sheet.current_row >= sheet.rows)
        return 0;
    const int id = sheet.rows >= SS_MAX_ROWS ? SS_MAX_ROWS : next_free_id(sheet);
    if (id >= SS_MAX_ROWS) {
        show_stringmsg(MSG_MAX_REACHED, ops.copy_noun);
        return 0;
    }
    return ops.copy(sheet, id);
}

void material_page_delete(SSDATA& sheet, const MATERIAL_PAGE_OPS& ops)
{
    if (sheet.rows < 1 || sheet.current_row < 0 || sheet.current_row >= sheet.rows)
        return;
    ops.remove(sheet);
}

int save_material_lists()
{
    if (metpan_list().loaded)
        write_metpanlist();
    if (detail_list().loaded)
        write_detaillist();
    if (item_list().loaded)
        write_itemlist();
    if (supplier_list().loaded)
        write_supplierlist();
    if (detailtype_list().loaded)
        write_detailtype_list();
    if (flatsheets_list().loaded)
        write_flatsheets_list();
    if (tileshingle_list().loaded)
        write_tileshingle_list();
    return save_suextrasdata(materials_editor().extras.get());
}

void free_material_lists()
{
    free_metpan_list();
    free_detail_list();
    free_item_list();
    free_supplier_list();
    free_detailtype_list();
    free_flatsheets_list();
    free_tileshingle_list();
}
