/*
 * Edits the material lists in a tabbed property sheet and, for single records, in modal dialogs
 * opened from its pages. materials_fn sets up the shared editor state, runs the sheet and cleans
 * up; the page procedures pass their messages to material_page_proc, which finds the page's table
 * row by the index kept in its window. A page holds a sheet and a grid only while it is active:
 * they are filled from the list on activation, stored back and closed on leaving. OK saves the
 * lists once and Cancel drops them, with editing_live telling whether that is still to be done.
 * The Extras sheet instead moves between the editor and its page.
 */
#include "app/exchange/materialsdlg.h"

#include <cstdio>
#include <string>
#include <vector>

#include "planview/modes/helptopic.h"
#include "planview/modes/modes.h"
#include "materials/griddialog.h"
#include "materials/itemize.h"
#include "materials/items.h"
#include "materials/mateditor.h"
#include "materials/matmsg.h"
#include "materials/details.h"
#include "materials/extraspage.h"
#include "materials/metpanpage.h"
#include "materials/tilepage.h"
#include "materials/detailpage.h"
#include "materials/dtltypepage.h"
#include "materials/itempage.h"
#include "materials/paneldata.h"
#include "materials/ssgrid.h"
#include "model/matlistdraw.h"
#include "model/numtext.h"
#include "model/planview_hooks.h"
#include "model/shellhooks.h"
#include "model/sections.h"
#include "model/winutil.h"
#include "output/listings.h"
#include "platform/commctrl.h"
#include "platform/controls.h"
#include "platform/user.h"

namespace {

// The grid window's child id on a page or sub-dialog.
constexpr int GRID_ID = 200;
// Rows given to each grid's layout, on the pages and in the record dialogs alike.
constexpr int GRID_ROWS = 11;

void print_tileshingles() { tileshingle_rep(); }
void print_detailtypes() { detailtype_rep(); }
void print_flatsheets() { flatsheets_rep(); }
void print_extras();

// The Extras page has no list of its own: its grid edits the sheet the
// editor built before the property sheet opened.
// Its Add and Copy are add_suextrasline and copy_suextrasline; Delete only
// removes the row.
void no_list() {}
void remove_no_record(SSDATA&) {}
// load is called for every page without a null test, so this page needs a function that does
// nothing; store may stay null because store_page tests it.
const MATERIAL_PAGE_OPS suextras_page_ops{no_list, nullptr, nullptr, nullptr, nullptr, remove_no_record,
                                          "Extras", "Extras"};
// Told by the address of its operations, not by tab number, so the Extras row can move within the
// table.
bool edits_extras(const MATERIAL_PAGE& p) { return p.ops == &suextras_page_ops; }

// The pages in tab order. A new page is one row here plus its procedure.
const MATERIAL_PAGE pages[] = {
    {"MetPanDlg", "  Metal Panels  ", MetPanDlgProc, "MetPanDlgProc", 700, &metpan_page_ops, IDC_MAT_PRINT_METPAN,
     metpan_rep, IDC_MAT_PANELDATA, ACC_METPAN},
    {"TileShingleDlg", "  Tiles/Shingles  ", TileShingleDlgProc, "TileShingleDlgProc", 707, &tileshingle_page_ops,
     IDC_MAT_PRINT, print_tileshingles, 0, ACC_TILE},
    {"DetailDlg", "  Details  ", DetailDlgProc, "DetailDlgProc", 701, &detail_page_ops, IDC_MAT_PRINT, detail_rep, 0,
     ACC_DETAIL},
    {"EditItemDlg", "  Items  ", EditItemProc, "EditItemProc", 702, &item_page_ops, IDC_MAT_PRINT, item_rep, 0, -1},
    {"SupplierDlg", "  Suppliers  ", SupplierDlgProc, "SupplierDlgProc", 703, &supplier_page_ops, IDC_MAT_PRINT,
     supplier_rep, 0, -1},
    {"DetailTypeDlg", "  Detail Types  ", DetailTypeDlgProc, "DetailTypeDlgProc", 704, &detailtype_page_ops,
     IDC_MAT_PRINT, print_detailtypes, 0, -1},
    {"FlatSheetsDlg", "  Flat Sheets  ", FlatSheetsDlgProc, "FlatSheetsDlgProc", 706, &flatsheets_page_ops,
     IDC_MAT_PRINT, print_flatsheets, 0, -1},
    {"SUExtrasDlg", "  Extras  ", SUExtrasDlgProc, "SUExtrasDlgProc", 705, &suextras_page_ops, IDC_MAT_PRINT,
     print_extras, 0, -1},
};

// The sheet and grid of each page while it is the active page.
std::vector<GRID_DIALOG>& page_grids()
{
    // Built at first use with one slot per table row and never resized, so references handed out
    // by page_grid stay valid.
    static std::vector<GRID_DIALOG> grids(static_cast<std::size_t>(material_page_count()));
    return grids;
}

// The table index that material_page_proc put in the window at WM_INITDIALOG; every later message
// relies on it.
int page_index(HWND page) { return static_cast<int>(GetWindowLongPtrA(page, DWLP_USER)); }
GRID_DIALOG& page_grid(int index) { return page_grids()[static_cast<std::size_t>(index)]; }

// A grid sized to its columns that would be wider than the page (the
// grid's font is wider than the one the page is measured in) would hang
// over the page's edges, its row markers out of reach: it keeps the page's
// margins instead and scrolls its columns sideways.
void keep_grid_inside(HWND page, GRID_DIALOG& g)
{
    if (!g.sheet->fit_columns)
        return;
    RECT grid{}, client{};
    GetWindowRect(g.grid, &grid);
    GetClientRect(page, &client);
    // The 40 is a margin of 20 on either side. On a page 600 wide a grid of 560 is left alone,
    // while one of 561 is laid out again with 580 as the third layout value.
    if (grid.right - grid.left <= client.right - 40)
        return;
    // Cleared before the layout message, so the sheet no longer asks for a column fit when the
    // grid handles it.
    g.sheet->fit_columns = 0;
    SSLAYOUT layout{20, 20, client.right - 20, GRID_ROWS};
    SendMessageA(g.grid, SSM_SETLAYOUT, reinterpret_cast<WPARAM>(&layout), 0);
}

// The Extras sheet, on its page's grid while that page is active.
SSDATA* extras_sheet()
{
    // While the Extras page is active its sheet has been moved out of the editor, so the page's
    // slot is searched first and the editor's pointer is the fallback. The caller gets a borrowed
    // pointer, not ownership.
    for (int i = 0; i < material_page_count(); ++i)
        if (edits_extras(material_page(i)) && page_grid(i).sheet)
            return page_grid(i).sheet.get();
    return materials_editor().extras.get();
}

void print_extras() { extras_rep(extras_sheet()); }

// A fresh sheet filled from the page's list (the Extras page: the editor's
// sheet) and a grid showing it; false (after message 501) when the sheet
// cannot be allocated.
bool open_page_grid(HWND page, int index)
{
    const MATERIAL_PAGE& p = material_page(index);
    GRID_DIALOG& g = page_grid(index);
    if (edits_extras(p)) {
        // Ownership passes to the page here and the editor's pointer is empty until
        // close_page_grid gives the sheet back. If there was no sheet to take, this path returns
        // false without a message.
        g.sheet = std::move(materials_editor().extras);
        if (!g.sheet)
            return false;
        attach_dialog_grid(page, GRID_ID, g, GRID_ROWS);
        keep_grid_inside(page, g);
        return true;
    }
    g.sheet = malloc_ssdata();
    if (!g.sheet) {
        show_stringmsg(MSG_OUT_OF_MEMORY, p.proc_name);
        return false;
    }
    // Filled before the grid is attached, so the grid is created over a complete sheet.
    p.ops->fill(*g.sheet);
    attach_dialog_grid(page, GRID_ID, g, GRID_ROWS);
    keep_grid_inside(page, g);
    return true;
}

// The pending edit into its cell and the sheet into the list.
void store_page(int index)
{
    GRID_DIALOG& g = page_grid(index);
    // The list is written only when the pending edit could be committed and the page has a store
    // operation. The Extras page has none, as its sheet is itself the data.
    if (commit_dialog_grid(g) && material_page(index).ops->store)
        material_page(index).ops->store(*g.sheet);
}

// The grid gone; the page's sheet freed, the Extras sheet handed back to
// the editor.
void close_page_grid(int index)
{
    GRID_DIALOG& g = page_grid(index);
    if (edits_extras(material_page(index)) && g.sheet) {
        // The window goes first, while the sheet it shows still belongs to this slot. Afterwards
        // both handle and sheet are empty, so a second call for this page passes on to
        // release_dialog_grid.
        if (g.grid)
            DestroyWindow(g.grid);
        g.grid = nullptr;
        materials_editor().extras = std::move(g.sheet);
        return;
    }
    release_dialog_grid(g);
}

void activate_page(HWND page, int index)
{
    const MATERIAL_PAGE& p = material_page(index);
    MATERIALS_EDITOR& editor = materials_editor();
    // The sheet's window is learned from the page, since materials_fn is still inside the call
    // that runs the sheet. The OK and Cancel presses and the failed-save path need it.
    editor.frame = GetParent(page);
    open_page_grid(page, index);
    SetFocus(GetDlgItem(page, IDC_MAT_ADD));
    set_helptopic(p.help_topic);
    // Centred once per run, when the first tab becomes active; materials_fn sets the flag again
    // for the next run.
    if (index == 0 && editor.centre_once) {
        center_window(editor.frame);
        editor.centre_once = 0;
    }
}

// OK: the first page to hear it writes every list in one save. When that
// fails (reported) the sheet stays open with every edit, the current page
// showing its grid again; PSNRET_INVALID_NOCHANGEPAGE keeps it open.
LRESULT apply_page(int index)
{
    MATERIALS_EDITOR& editor = materials_editor();
    // Windows sends PSN_APPLY to each page that has been created. The first finds editing_live
    // set, saves and clears it; the rest only close their grids, so the save is not repeated on
    // freed lists.
    if (editor.editing_live) {
        store_page(index);
        close_page_grid(index);
        if (!save_material_lists()) {
            // Pressing OK sends PSN_KILLACTIVE before PSN_APPLY, so the visible page has already
            // lost its grid and needs a new one from the unsaved lists. The sheet test keeps a
            // page that still has one from being opened twice.
            HWND current = reinterpret_cast<HWND>(SendMessageA(editor.frame, PSM_GETCURRENTPAGEHWND, 0, 0));
            if (current && !page_grid(page_index(current)).sheet)
                open_page_grid(current, page_index(current));
            return PSNRET_INVALID_NOCHANGEPAGE;
        }
        // Freed only after the save succeeded; until then the lists hold the only copy of the
        // stored edits.
        free_material_lists();
        editor.editing_live = 0;
    }
    close_page_grid(index);
    return PSNRET_NOERROR;
}

// Cancel: the grid is closed without store_page, so edits made since the page was activated are
// dropped, and the lists are freed unsaved. Each created page hears it, but the flag lets only the
// first one free them.
void reset_page(int index)
{
    MATERIALS_EDITOR& editor = materials_editor();
    close_page_grid(index);
    if (editor.editing_live) {
        free_material_lists();
        editor.editing_live = 0;
    }
}

// Panel Data and Itemize: the sheet stored and closed while the dialog
// edits the record of the current row in the list, then built anew.
void run_record_dialog(HWND page, int index, bool panel_data)
{
    GRID_DIALOG& g = page_grid(index);
    // Without a sheet or a valid current row there is no record to open. An empty list ends here,
    // as no index is below zero rows.
    if (!g.sheet || g.sheet->current_row < 0 || g.sheet->current_row >= g.sheet->rows)
        return;
    store_page(index);
    // Column 0 holds the record id. It is read after the store has committed any pending edit, and
    // before the close releases the sheet it is read from.
    const int id = c_atoi(trimmed_sscell(*g.sheet, g.sheet->current_row, 0));
    close_page_grid(index);
    if (panel_data) {
        DialogBoxParamA(nullptr, "LenWidthDlg", page, LenWidthDlgProc, id);
    } else {
        // The creation parameter already carries the id, so the kind travels through this shared
        // variable and must be set before the dialog opens.
        itemize_kind() = material_page(index).itemize_kind;
        DialogBoxParamA(nullptr, "ItemDlg", page, ItemDlgProc, id);
    }
    // Runs whatever the dialog returned, because the page was closed above and would otherwise be
    // left without a grid.
    open_page_grid(page, index);
}

// Carries out a button click on the active page. The sheet is changed first and the grid is told
// afterwards with SSM_ADDLINE or SSM_DELLINE; a refused Add or Copy sends nothing. Ids that match
// no button of this page are ignored.
void page_command(HWND page, int index, int id)
{
    const MATERIAL_PAGE& p = material_page(index);
    GRID_DIALOG& g = page_grid(index);
    if (!g.sheet || !g.grid)
        return;
    SendMessageA(g.grid, SSM_ENDMOVE, 0, 0);
    if (id == IDC_MAT_ADD) {
        if (edits_extras(p) ? add_suextrasline(*g.sheet) : material_page_add(*g.sheet, *p.ops))
            SendMessageA(g.grid, SSM_ADDLINE, 0, 0);
    } else if (id == IDC_MAT_COPY) {
        // The pending edit is put into its cell first, so the copy takes what the user sees and
        // not the older text.
        SendMessageA(g.grid, SSM_COMMIT, 0, 0);
        if (edits_extras(p) ? copy_suextrasline(*g.sheet) : material_page_copy(*g.sheet, *p.ops))
            SendMessageA(g.grid, SSM_ADDLINE, 0, 0);
    } else if (id == IDC_MAT_DELETE) {
        SendMessageA(g.grid, SSM_COMMIT, 0, 0);
        // Runs while the row is still in the sheet; SSM_DELLINE takes it out afterwards. In the
        // other order the current row would no longer be the one to delete.
        material_page_delete(*g.sheet, *p.ops);
        SendMessageA(g.grid, SSM_DELLINE, 0, 0);
    } else if (id == p.print_id) {
        // Id 140 prints on the other pages but is Panel Data on Metal Panels, whose print button
        // is 150, so ids are compared with the page's own table row. The page is stored first so
        // that the list holds the edits when the listing runs.
        store_page(index);
        p.print();
    } else if (p.panel_data_id && id == p.panel_data_id) {
        run_record_dialog(page, index, true);
    } else if (p.itemize_kind >= 0 && id == IDC_MAT_ITEMIZE) {
        run_record_dialog(page, index, false);
    }
}

}  // namespace

int material_page_count() { return static_cast<int>(sizeof pages / sizeof pages[0]); }
const MATERIAL_PAGE& material_page(int index) { return pages[index]; }

INT_PTR material_page_proc(HWND page, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_INITDIALOG: {
        const auto* psp = reinterpret_cast<const PROPSHEETPAGEA*>(lparam);
        // The creation data carries the page's table index in lParam; it is kept in DWLP_USER
        // because later messages do not bring it. Without creation data the first page is assumed.
        const int index = psp ? static_cast<int>(psp->lParam) : 0;
        SetWindowLongPtrA(page, DWLP_USER, index);
        // Loads the list when the page is created, ahead of the PSN_SETACTIVE that fills a grid
        // from it.
        material_page(index).ops->load();
        return TRUE;
    }
    case WM_NOTIFY: {
        const auto* n = reinterpret_cast<const NMHDR*>(lparam);
        const int index = page_index(page);
        LRESULT result = 0;
        switch (n->code) {
        case PSN_SETACTIVE: activate_page(page, index); break;
        // Leaving a tab writes its edits to the list in memory, not to disk. The result stays 0,
        // which lets the change of page go ahead.
        case PSN_KILLACTIVE:
            store_page(index);
            close_page_grid(index);
            break;
        case PSN_APPLY: result = apply_page(index); break;
        case PSN_RESET: reset_page(index); break;
        default: return FALSE;
        }
        // The property sheet reads a notification's answer from DWLP_MSGRESULT; the TRUE returned
        // below only says that the message was handled. Without this, apply_page could not keep
        // the sheet open.
        SetWindowLongPtrA(page, DWLP_MSGRESULT, result);
        return TRUE;
    }
    case SSN_ENTER:
        // Posted rather than sent, so that OK, which closes the grid, runs only after this handler
        // has returned. Escape does the same with Cancel.
        PostMessageA(materials_editor().frame, PSM_PRESSBUTTON, PSBTN_OK, 0);
        return TRUE;
    case SSN_ESCAPE:
        PostMessageA(materials_editor().frame, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
        return TRUE;
    case WM_COMMAND:
        if (HIWORD(wparam) == BN_CLICKED) {
            page_command(page, page_index(page), LOWORD(wparam));
            return TRUE;
        }
        return FALSE;
    default: return FALSE;
    }
}

// The eight page procedures share one body. Which page is meant comes from the index stored in the
// window, not from the procedure that was called.
INT_PTR MetPanDlgProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam)
{
    return material_page_proc(page, message, wparam, lparam);
}

INT_PTR TileShingleDlgProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam)
{
    return material_page_proc(page, message, wparam, lparam);
}

INT_PTR DetailDlgProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam)
{
    return material_page_proc(page, message, wparam, lparam);
}

INT_PTR EditItemProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam)
{
    return material_page_proc(page, message, wparam, lparam);
}

INT_PTR SupplierDlgProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam)
{
    return material_page_proc(page, message, wparam, lparam);
}

INT_PTR DetailTypeDlgProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam)
{
    return material_page_proc(page, message, wparam, lparam);
}

INT_PTR FlatSheetsDlgProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam)
{
    return material_page_proc(page, message, wparam, lparam);
}

INT_PTR SUExtrasDlgProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam)
{
    return material_page_proc(page, message, wparam, lparam);
}

int materials_fn(HWND parent)
{
    const int count = material_page_count();
    std::vector<PROPSHEET_PAGE_DEF> sheet_pages;
    sheet_pages.reserve(static_cast<std::size_t>(count));
    // The pages are passed in table order, since the index each page receives is used to look up
    // its row in the table.
    for (int i = 0; i < count; ++i)
        sheet_pages.push_back({pages[i].template_name, pages[i].title, pages[i].proc});

    MATERIALS_EDITOR& editor = materials_editor();
    editor.centre_once = 1;
    // Marks the lists as waiting for one save or one discard. Set before the sheet runs, because
    // apply_page and reset_page act on the lists only while it is set.
    editor.editing_live = 1;
    editor.coverage_changed = 0;
    editor.frame = nullptr;
    // Whatever was loaded before is dropped, and each page loads its own list again when it is
    // created.
    free_material_lists();
    enable_planwindow(0);
    worldmap_enable(0);
    // Dropped while the materials are edited and built again once the sheet has ended, after
    // Cancel as well as after OK.
    free_detailcolor_list();
    init_suextrasdata(editor.extras);
    const INT_PTR result = run_property_sheet(parent, "Setup Materials Database", sheet_pages.data(), count, 0);
    build_detailcolor_list();
    // A sheet that ended without OK or Cancel reaching a page leaves
    // nothing loaded behind.
    if (editor.editing_live) {
        free_material_lists();
        editor.editing_live = 0;
    }
    // Closes any grid still open. This has to come before the Extras sheet is freed, because
    // closing that page moves the sheet back into the editor.
    for (int i = 0; i < count; ++i)
        close_page_grid(i);
    free_ssdata(editor.extras);
    editor.frame = nullptr;
    // A negative result means the sheet could not be made, so no page ran and there is no change
    // to handle.
    if (result < 0) {
        show_message("Warning - File COMCTL32.DLL out of date.");
    } else if (editor.coverage_changed && project_flags().project_open) {
        // Only a saved change of what the coverage reads rebuilds the plan.
        project_changed();
        redraw_view(1, 1);
    }
    editor.coverage_changed = 0;
    // The plan and map windows were disabled before the sheet opened; every way through the
    // function reaches these two calls.
    enable_planwindow(1);
    worldmap_enable(1);
    return result == 1 ? 1 : 0;
}

// ---- Panel Data ----------------------------------------------------------------------

namespace {

// The grid and record id of one open record dialog. Each of the two dialogs has a static one,
// which is enough because they are modal and run one at a time.
struct RecordDialog {
    GRID_DIALOG grid;
    int id = -1;
};
RecordDialog& paneldata_state()
{
    static RecordDialog st;
    return st;
}
RecordDialog& itemize_state()
{
    static RecordDialog st;
    return st;
}

INT_PTR end_record_dialog(HWND dialog, RecordDialog& st, int result, void (*store)(RecordDialog&))
{
    // The sheet is stored only on a nonzero result and a successful commit, and before the release
    // below takes it away. Cancel skips both, so the record keeps its old values.
    if (result && commit_dialog_grid(st.grid))
        store(st);
    release_dialog_grid(st.grid);
    EndDialog(dialog, result);
    return TRUE;
}

void store_paneldialog(RecordDialog& st) { store_paneldata(*st.grid.sheet, st.id); }
void store_itemdialog(RecordDialog& st) { store_itemizedata(*st.grid.sheet, st.id, itemize_kind()); }

}  // namespace

INT_PTR LenWidthDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    RecordDialog& st = paneldata_state();
    switch (message) {
    case WM_INITDIALOG:
        center_window(dialog);
        // On failure the dialog stays up without a sheet, which is why the buttons below test the
        // pointer before using it.
        if (!alloc_dialog_sheet(dialog, st.grid, "LenWidthDlgProc"))
            return TRUE;
        st.id = static_cast<int>(lparam);
        // The id must be set and the sheet filled before the grid is attached to it.
        init_paneldata(dialog, *st.grid.sheet, st.id);
        attach_dialog_grid(dialog, GRID_ID, st.grid, GRID_ROWS);
        SetFocus(GetDlgItem(dialog, IDOK));
        return FALSE;
    case SSN_ENTER: return end_record_dialog(dialog, st, 1, store_paneldialog);
    case SSN_ESCAPE:
    case WM_CLOSE: return end_record_dialog(dialog, st, 0, store_paneldialog);
    case WM_COMMAND: {
        SSDATA* sheet = st.grid.sheet.get();
        switch (LOWORD(wparam)) {
        case IDOK: return end_record_dialog(dialog, st, 1, store_paneldialog);
        case IDCANCEL: return end_record_dialog(dialog, st, 0, store_paneldialog);
        case IDC_MAT_ADD:
            if (sheet && add_panelline(*sheet))
                SendMessageA(st.grid.grid, SSM_ADDLINE, 0, 0);
            return TRUE;
        case IDC_MAT_DELETE:
            if (sheet) {
                // The open cell edit is finished before its row is removed.
                SendMessageA(st.grid.grid, SSM_COMMIT, 0, 0);
                SendMessageA(st.grid.grid, SSM_DELLINE, 0, 0);
            }
            return TRUE;
        case IDC_MAT_COPY:
            if (sheet) {
                // Ends a move and commits the open edit first, so that the copied line has the
                // values on screen.
                SendMessageA(st.grid.grid, SSM_ENDMOVE, 0, 0);
                SendMessageA(st.grid.grid, SSM_COMMIT, 0, 0);
                if (copy_panelline(*sheet, st.id))
                    SendMessageA(st.grid.grid, SSM_ADDLINE, 0, 0);
            }
            return TRUE;
        default: return FALSE;
        }
    }
    default: return FALSE;
    }
}

// ---- Itemize -------------------------------------------------------------------------

int& itemize_kind()
{
    // run_record_dialog sets this before it opens ItemDlg, which reads it when filling, inserting
    // and storing. It must therefore not change while that dialog is up.
    static int kind = ACC_METPAN;
    return kind;
}

namespace {

// The item ids SelectItemDlg chose, in list order.
std::vector<int>& chosen_items()
{
    static std::vector<int> ids;
    return ids;
}

// Runs the chooser and appends a row per chosen item.
void insert_itemizelines(SSDATA& sheet, HWND owner, int kind)
{
    // A full sheet takes no more rows, so the chooser is not even shown.
    if (sheet.rows >= SS_MAX_ROWS)
        return;
    // Emptied before the chooser runs, so that choices from an earlier run cannot be added again.
    chosen_items().clear();
    if (DialogBoxParamA(nullptr, "SelectItemDlg", owner, SelectItemDlgProc, 0) != 1)
        return;
    append_itemize_rows(sheet, chosen_items(), kind);
}

}  // namespace

INT_PTR ItemDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    RecordDialog& st = itemize_state();
    switch (message) {
    case WM_INITDIALOG:
        center_window(dialog);
        if (!alloc_dialog_sheet(dialog, st.grid, "ItemDlgProc"))
            return TRUE;
        st.id = static_cast<int>(lparam);
        // The items must be loaded before the rows are built, and the chooser later lists the same
        // records.
        load_item_list();
        init_itemizedata(dialog, *st.grid.sheet, st.id, itemize_kind());
        attach_dialog_grid(dialog, GRID_ID, st.grid, GRID_ROWS);
        SetFocus(GetDlgItem(dialog, IDOK));
        return FALSE;
    case SSN_ENTER: return end_record_dialog(dialog, st, 1, store_itemdialog);
    case SSN_ESCAPE:
    case WM_CLOSE: return end_record_dialog(dialog, st, 0, store_itemdialog);
    case WM_COMMAND: {
        SSDATA* sheet = st.grid.sheet.get();
        switch (LOWORD(wparam)) {
        case IDOK: return end_record_dialog(dialog, st, 1, store_itemdialog);
        case IDCANCEL: return end_record_dialog(dialog, st, 0, store_itemdialog);
        case IDC_ITEM_INSERT:
            if (sheet) {
                SendMessageA(st.grid.grid, SSM_ENDMOVE, 0, 0);
                // Tested before the chooser opens, so the user is told of the limit before picking
                // anything.
                if (sheet->rows >= ITEMIZE_INSERT_LIMIT) {
                    show_stringmsg(MSG_MAX_REACHED, "Items");
                } else {
                    // insert_itemizelines returns nothing, so a cancelled or empty choice shows
                    // only as an unchanged row count. One SSM_ADDLINE is sent however many rows
                    // were added: going from 3 rows to 7 sends one.
                    const int before = sheet->rows;
                    insert_itemizelines(*sheet, dialog, itemize_kind());
                    if (sheet->rows > before)
                        SendMessageA(st.grid.grid, SSM_ADDLINE, 0, 0);
                }
            }
            return TRUE;
        case IDC_ITEM_REMOVE:
            if (sheet) {
                SendMessageA(st.grid.grid, SSM_ENDMOVE, 0, 0);
                SendMessageA(st.grid.grid, SSM_COMMIT, 0, 0);
                SendMessageA(st.grid.grid, SSM_DELLINE, 0, 0);
            }
            return TRUE;
        default: return FALSE;
        }
    }
    default: return FALSE;
    }
}

INT_PTR SelectItemDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    HWND list = GetDlgItem(dialog, IDC_SELITEM_LIST);
    switch (message) {
    case WM_INITDIALOG:
        center_window(dialog);
        subclass_rangelistbox(list);
        for (const ITEM_REC& item : item_list().records) {
            char entry[64];
            // The id leads the text because IDOK reads it back from there: id 12 with description
            // "Ridge" gives "12 Ridge". A long description is cut to fit 63 characters, which
            // leaves the id whole.
            std::snprintf(entry, sizeof entry, "%d %s", item.id, item.description.c_str());
            SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
        }
        SendMessageA(list, LB_SETCARETINDEX, 0, 0);
        SetFocus(list);
        return FALSE;
    case WM_MEASUREITEM: return measure_matlist_item(reinterpret_cast<MEASUREITEMSTRUCT*>(lparam));
    case WM_DRAWITEM: return draw_matlist_item(reinterpret_cast<const DRAWITEMSTRUCT*>(lparam), 0);
    case WM_CLOSE: EndDialog(dialog, 0); return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        // Index -1 makes LB_SETSEL act on every entry of a multiple-selection list.
        case IDC_SELITEM_ALL: SendMessageA(list, LB_SETSEL, TRUE, -1); return TRUE;
        case IDC_SELITEM_NONE: SendMessageA(list, LB_SETSEL, FALSE, -1); return TRUE;
        case IDOK: {
            // The count can be zero, or negative on an error, so the buffer is sized and filled
            // only for a positive one.
            const int count = static_cast<int>(SendMessageA(list, LB_GETSELCOUNT, 0, 0));
            std::vector<int> selected(static_cast<std::size_t>(count > 0 ? count : 0));
            if (count > 0)
                SendMessageA(list, LB_GETSELITEMS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(selected.data()));
            chosen_items().clear();
            for (int index : selected) {
                // Selections past the row limit are dropped, and the earlier ones in list order
                // are kept.
                if (static_cast<int>(chosen_items().size()) >= ITEMIZE_MAX_ROWS)
                    break;
                chosen_items().push_back(itemize_entry_id(list_item_text(list, index)));
            }
            // Ends with 1 even when nothing is selected; the caller then appends an empty choice
            // and its row count stays the same.
            EndDialog(dialog, 1);
            return TRUE;
        }
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}
