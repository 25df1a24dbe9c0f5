/*
 * Holds the materials editor's shared state and the steps its pages have in common. Add, copy and
 * delete check the sheet here, then call the page's own function through its MATERIAL_PAGE_OPS.
 * Saving writes the in-memory lists, not the grids, so a page's rows must be stored back into its
 * list first; only the extras are saved straight from their sheet.
 */
#include "materials/mateditor.h"

#include <string>
#include <vector>

#include "materials/details.h"
#include "materials/extraspage.h"
#include "materials/items.h"
#include "materials/matfile.h"
#include "materials/matmsg.h"
#include "materials/metpan.h"
#include "materials/tileshingle.h"
#include "model/dirs.h"
#include "model/numtext.h"
#include "model/recfile.h"

MATERIALS_EDITOR& materials_editor()
{
    static MATERIALS_EDITOR editor;
    return editor;
}

int next_free_id(const SSDATA& sheet)
{
    // Each hit raises the candidate and restarts the scan, because a row already passed may hold
    // the new value. Rows with ids 1 and 0: 0 is taken, then 1 is taken, and 2 is returned. The
    // result is at most the number of rows, as n rows hold at most n different ids.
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
    // A full sheet is given the id SS_MAX_ROWS, so the one test below refuses both a full sheet
    // and an id past the limit.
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

namespace {

// The files of the lists the coverage of a project reads (panels, tiles
// and shingles, details and their types, items), as they are now; "" for
// one that cannot be read.
std::vector<std::string> coverage_files()
{
    std::vector<std::string> bytes;
    for (const char* name : {"METPAN.M73", "SHINGLES.M98", "DETAIL.M72", "DTLTYPE.M77", "ITEM.M73"}) {
        std::string b;
        read_whole_file(auxfiles_path(name), b);
        bytes.push_back(std::move(b));
    }
    return bytes;
}

}  // namespace

int save_material_lists()
{
    MATERIALS_EDITOR& editor = materials_editor();
    // Read before the save overwrites the files. The flag thus depends on the bytes really
    // differing, and saving unchanged lists does not set it.
    const std::vector<std::string> before = coverage_files();
    // One save: every file is written, or none.
    const bool saved = matfile::save_catalogues(
        "save_material_lists",
        {[] { return !metpan_list().loaded || write_metpanlist(); },
         [] { return !detail_list().loaded || write_detaillist(); },
         [] { return !item_list().loaded || write_itemlist(); },
         [] { return !supplier_list().loaded || write_supplierlist(); },
         [] { return !detailtype_list().loaded || write_detailtype_list(); },
         [] { return !flatsheets_list().loaded || write_flatsheets_list(); },
         [] { return !tileshingle_list().loaded || write_tileshingle_list(); },
         // Without a sheet (it could not be allocated) the extras were
         // never shown: the file is left alone.
         [&] { return !editor.extras || save_suextrasdata(editor.extras.get()) == 1; }});
    // The flag is only raised here, so a later save without changes keeps an earlier one's mark.
    if (saved && coverage_files() != before)
        editor.coverage_changed = 1;
    return saved ? 1 : 0;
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
