#pragma once
// The materials database editor's shared state and its page operations:
// the seven in-memory material lists are edited through grid sheets, one
// page per list; a page fills a fresh sheet from its list when it becomes
// active and stores the sheet back when it is left; OK writes every loaded
// list once (save_material_lists) and frees them (free_material_lists).
// The property sheet and its page procedures sit above (app/exchange/materialsdlg.h).
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "materials/sheet.h"
#include "model/numtext.h"
#include "platform/win32.h"

// What the editor holds while the sheet is open.
struct MATERIALS_EDITOR {
    // Set when the sheet opens; cleared by whichever page first handles OK
    // or Cancel, so that the write-back and the freeing happen once.
    int editing_live = 0;
    // Set when the sheet opens; cleared by the first activation of the
    // start page, which centres the frame.
    int centre_once = 0;
    // The property sheet's frame (Enter and Escape in a grid press its
    // buttons).
    HWND frame = nullptr;
    // The Extras sheet: built before the property sheet opens, freed after.
    std::unique_ptr<SSDATA> extras;
    // Set by a save that changed a list the coverage of a project reads.
    int coverage_changed = 0;
};
MATERIALS_EDITOR& materials_editor();

// The operations of one material page. copy reads the current row's texts
// into a new record with the given id and appends it and its row; it
// returns 1, or 0 when nothing was appended. remove deletes from the list
// every record with the current row's id.
struct MATERIAL_PAGE_OPS {
    void (*load)();                  // at the page's creation
    void (*fill)(SSDATA& sheet);     // columns and one row per record
    void (*store)(SSDATA& sheet);    // the rows back into the list
    int (*add)(SSDATA& sheet, int id);
    int (*copy)(SSDATA& sheet, int id);
    void (*remove)(SSDATA& sheet);
    const char* add_noun;   // message 603 on Add
    const char* copy_noun;  // messages 603 and 501 on Copy
};

// One row per record of a list, appended by append (0 when no row could
// be added); the records past the 1000th, which get no row, are kept in
// unshown for the page's store to put back after the stored ones.
template <typename Rec, typename Append>
void fill_material_rows(SSDATA& sheet, const std::vector<Rec>& records, std::vector<Rec>& unshown, Append append)
{
    unshown.clear();
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i >= static_cast<std::size_t>(SS_MAX_ROWS)) {
            unshown.assign(records.begin() + SS_MAX_ROWS, records.end());
            break;
        }
        if (!append(sheet, records[i]))
            break;
    }
}

// The rows of the sheet back into records, in the rows' order: a row's
// record is the first record not yet taken whose id is the row's (its
// first cell, blanks trimmed, read as a decimal integer), which keeps its
// fields the sheet does not show, else a new one with that id; read(row,
// rec) reads the row's cells into it. The unshown records follow.
template <typename Rec, typename Read>
void store_material_rows(SSDATA& sheet, int id_column, std::vector<Rec>& records, const std::vector<Rec>& unshown,
                         Read read)
{
    std::vector<Rec> old = std::move(records);
    std::vector<bool> taken(old.size(), false);
    std::vector<Rec> fresh;
    fresh.reserve(static_cast<std::size_t>(sheet.rows) + unshown.size());
    for (int row = 0; row < sheet.rows; ++row) {
        const int id = c_atoi(trimmed_sscell(sheet, row, id_column));
        Rec rec;
        rec.id = static_cast<std::int16_t>(id);
        for (std::size_t i = 0; i < old.size(); ++i)
            if (!taken[i] && old[i].id == id) {
                rec = std::move(old[i]);
                taken[i] = true;
                break;
            }
        read(row, rec);
        fresh.push_back(std::move(rec));
    }
    fresh.insert(fresh.end(), unshown.begin(), unshown.end());
    records = std::move(fresh);
}

// The smallest non-negative id that no row of the sheet holds (the first
// cell of a row, blanks trimmed, read as a decimal integer).
int next_free_id(const SSDATA& sheet);

// Add and Copy on a page's sheet (the checks of a full sheet, message 603
// with the page's noun); 1 when a row was appended.
int material_page_add(SSDATA& sheet, const MATERIAL_PAGE_OPS& ops);
int material_page_copy(SSDATA& sheet, const MATERIAL_PAGE_OPS& ops);
// Delete: nothing without a current row; else the page's remove.
void material_page_delete(SSDATA& sheet, const MATERIAL_PAGE_OPS& ops);

// Writes each loaded list to its file: metal panels, details, items,
// suppliers, detail types, flat sheets, tiles and shingles; then the
// Extras sheet. All in one save: 1 when every file was written, else 0
// with every file as it was (the failure reported) and the lists kept.
// Sets the editor's coverage_changed when a list the coverage reads
// changed.
int save_material_lists();
// Frees the seven lists in the order above, each marked not loaded.
void free_material_lists();
