/*
 * Lets the user edit the open project's extra charges in a spreadsheet dialog and saves them back
 * to the extras file. extras_fn drives it: it loads the file into one shared sheet, runs the modal
 * dialog on that sheet, saves when the dialog ends with 1, and frees the sheet. Rows come from the
 * file, from a blank line, or from a second dialog that offers the records of a material category.
 * Both dialogs work on the shared sheet, so it must exist before they open and stay until the grid
 * is gone.
 */
#include "estimating/extrasdlg.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "planview/modes/modes.h"
#include "materials/details.h"
#include "materials/extras.h"
#include "materials/items.h"
#include "materials/listing.h"
#include "materials/matfile.h"
#include "materials/metpan.h"
#include "materials/ssgrid.h"
#include "materials/tileshingle.h"
#include "model/bytes.h"
#include "model/matlistdraw.h"
#include "model/message.h"
#include "model/numtext.h"
#include "model/sections.h"
#include "model/storehooks.h"
#include "model/units.h"
#include "model/winutil.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/user.h"

namespace {

// The column order is description, quantity, unit, cost, markup, order info. init_extrasdata,
// save_extrasdata and the callers of append_row rely on it by position, so a change has to be made
// in all of them.
constexpr int EXTRAS_COLUMNS = 6;
constexpr int GRID_ID = 200;

// One static instance serves the dialog, which is enough because it runs modally. rows_added
// carries word from the adding functions back to ExtrasDlgProc that the sheet has grown and the
// grid must be told.
struct ExtrasDialogState {
    HWND grid = nullptr;
    bool rows_added = false;
};
ExtrasDialogState& dlg_state()
{
    static ExtrasDialogState s;
    return s;
}

std::string number_text(double value) { return format_number(value, 10, 4); }

// One row the Add From List dialog offers: its list text and the cells it
// adds (description, unit of measure, cost per UM, markup, order info).
struct ExtraEntry {
    std::string list_text;
    std::string description, unit, cost, markup, order;
};

// A fresh copy of a material file's records; the list the rest of the
// program keeps in memory is left as it was.
template <class Rec>
std::vector<Rec> fresh_records(MaterialList<Rec>& shared, const std::function<void()>& load)
{
    // The loaders fill the shared list itself, so its content is moved aside, the fresh records
    // are taken out, and the old content is moved back.
    MaterialList<Rec> kept = std::move(shared);
    // A moved-from list has no guaranteed content; assigning a new one makes sure the load starts
    // from the initial state.
    shared = MaterialList<Rec>{};
    load();
    std::vector<Rec> out = std::move(shared.records);
    shared = std::move(kept);
    return out;
}

const char* metric_text(const char* metric, const char* imperial) { return is_metric() ? metric : imperial; }

// The caller supplies the word for 'P', because panels say "Panel" and details say "Pieces". An
// unlisted letter gives an empty unit.
const char* letter_unit(char unit, const char* piece)
{
    switch (unit) {
    case 'P': return piece;
    case 'L': return metric_text("Ln M", "Ln Ft");
    case 'S': return metric_text("Sqr M", "Sqr Ft");
    case 'Q': return metric_text("100 Sqr M", "100 Sqr Ft");
    default: return "";
    }
}

std::string numbered(int id, const std::string& text) { return strprintf("%d  %s", id, text.c_str()); }

// Builds the rows of a category afresh on each call. extras_fill_list shows them and
// extras_addfromlist later picks from a second call by index, so the order must come out the same
// both times.
std::vector<ExtraEntry> category_entries(int category)
{
    std::vector<ExtraEntry> out;
    switch (category) {
    case EXTRAS_METAL_PANELS:
        // A panel's cost, markup and order info belong to its sizes, and no size is chosen here.
        // The row therefore starts with "0.00" and an empty order text for the user to fill in.
        for (const METPAN_REC& r : fresh_records(metpan_list(), load_metpan_list))
            out.push_back({numbered(r.id, r.description), r.description, letter_unit(r.unit, "Panel"), "0.00", "0.00",
                           ""});
        break;
    case EXTRAS_TILES:
        for (const TILESHINGLE_REC& r : fresh_records(tileshingle_list(), [] { load_tileshingle_list(); })) {
            static const char* const units[] = {"Pieces", nullptr, nullptr, nullptr, "Bundles"};
            std::string unit;
            int type = UT_NUMBER2;
            // Text and price type are chosen together so that the converted cost fits the unit
            // shown. Pieces and bundles keep UT_NUMBER2; an unlisted code does too, with an empty
            // unit.
            switch (r.cost_unit) {
            case 0: unit = units[0]; break;
            case 1: unit = metric_text("Ln M", "Ln Ft"); type = UT_PER_FOOT; break;
            case 2: unit = metric_text("Sqr M", "Sqr Ft"); type = UT_PER_SQFT; break;
            case 3: unit = metric_text("100 Sqr M", "100 Sqr Ft"); type = UT_PER_SQFT2; break;
            case 4: unit = units[4]; break;
            default: break;
            }
            out.push_back({numbered(r.id, r.description), r.description, unit,
                           number_text(to_display_units(r.cost, type)), number_text(r.markup), r.order_info});
        }
        break;
    case EXTRAS_DETAILS:
        for (const DETAIL_REC& r : fresh_records(detail_list(), load_detail_list)) {
            // 'L' and unlisted letters both end at UT_PER_FOOT.
            const int type = r.cost_unit == 'P'   ? UT_NUMBER2
                             : r.cost_unit == 'S' ? UT_PER_SQFT
                             : r.cost_unit == 'Q' ? UT_PER_SQFT2
                                                  : UT_PER_FOOT;
            out.push_back({numbered(r.id, r.description), r.description, letter_unit(r.cost_unit, "Pieces"),
                           number_text(to_display_units(r.cost, type)), number_text(r.markup), r.order_info});
        }
        break;
    case EXTRAS_ITEMS:
        for (const ITEM_REC& r : fresh_records(item_list(), load_item_list))
            out.push_back({numbered(r.id, r.description), r.description, r.report_units, number_text(r.unit_cost),
                           number_text(r.markup), r.order_info});
        break;
    case EXTRAS_FLAT_SHEETS:
        for (const FLATSHEETS_REC& r : fresh_records(flatsheets_list(), [] { load_flatsheets_list(); }))
            out.push_back({numbered(r.id, r.description), r.description, "Pieces", number_text(r.cost),
                           number_text(r.markup), r.order_info});
        break;
    case EXTRAS_DEFAULT_EXTRAS:
        // The argument 1 selects the default extras, where 0 stands for the project's own. These
        // records are listed by description alone, without the leading number of the other
        // categories. If the file cannot be opened, the list stays empty.
        if (open_extrasfile(1, 0)) {
            EXTRA_REC r;
            for (int more = get_first_extrarec(r, 1); more; more = get_next_extrarec(r, 1))
                out.push_back({r.description, r.description, r.unit, number_text(r.cost), number_text(r.markup),
                               r.order_info});
            close_extrasfile(1);
        }
        break;
    default: break;
    }
    return out;
}

// Appends a row of six cells; false (message 602) when the sheet is full.
bool append_row(SSDATA& sheet, const std::vector<std::string>& cells)
{
    // The row index equals the current count, so the limit is tested before the row is allocated.
    if (sheet.rows >= SS_MAX_ROWS) {
        show_stringmsg(602, "");
        return false;
    }
    if (!malloc_ssline(sheet, sheet.rows))
        return false;
    for (int c = 0; c < EXTRAS_COLUMNS; ++c)
        set_sscell(sheet, sheet.rows, c, cells[static_cast<std::size_t>(c)]);
    // Counted only after the cells are filled, so a failed allocation leaves the sheet with its
    // former number of rows.
    ++sheet.rows;
    return true;
}

}  // namespace

std::unique_ptr<SSDATA>& extras_sheet()
{
    static std::unique_ptr<SSDATA> sheet;
    return sheet;
}

// Returns 0 only when the sheet cannot be allocated. A missing file gives 1 and an empty sheet, so
// a caller that means to save must also look at unknown_version.
int init_extrasdata(bool* unknown_version)
{
    if (unknown_version)
        *unknown_version = false;
    std::unique_ptr<SSDATA>& sheet = extras_sheet();
    free_ssdata(sheet);
    sheet = malloc_ssdata();
    if (!sheet) {
        show_stringmsg(MSG_OUT_OF_MEMORY, "init_extrasdata");
        return 0;
    }
    sheet->columns = EXTRAS_COLUMNS;
    sheet->fit_columns = 1;
    sheet->row_marker = 1;
    set_sscolumn(sheet->col(0), "Description", 30, 20, 0, 0, SSCELL_TEXT, "");
    set_sscolumn(sheet->col(1), "Quantity", 10, 8, 0, 0, SSCELL_TEXT, "");
    set_sscolumn(sheet->col(2), "Unit of Measure", 20, 10, 0, 0, SSCELL_UNIT_TEXT, "");
    set_sscolumn(sheet->col(3), "Cost per UM", 10, 8, 0, 0, SSCELL_TEXT, "");
    set_sscolumn(sheet->col(4), "Markup", 10, 8, 0, 0, SSCELL_TEXT, "");
    set_sscolumn(sheet->col(5), "Order Info", 20, 10, 0, 0, SSCELL_TEXT, "");

    // A file of another version is told apart from a missing one: its
    // records must not be replaced by an empty list.
    if (std::FILE* f = std::fopen(extras_path(0).c_str(), "rb")) {
        unsigned char word[4] = {};
        const bool whole = std::fread(word, 1, 4, f) == 4;
        std::fclose(f);
        // A file shorter than the four-byte version word counts as unknown too, and so does an
        // empty one.
        if (unknown_version && (!whole || le::get_i32(word, 0) != EXTRAS_VERSION))
            *unknown_version = true;
    }
    if (!open_extrasfile(0, 0))
        return 1;
    EXTRA_REC r;
    for (int more = get_first_extrarec(r, 0); more; more = get_next_extrarec(r, 0))
        if (!append_row(*sheet, {r.description, number_text(r.quantity), r.unit, number_text(r.cost),
                                 number_text(r.markup), r.order_info}))
            break;
    close_extrasfile(0);
    return 1;
}

// Writes the version word, then one record per sheet row in row order. The numbers are parsed back
// from the cell texts, so what is saved is what the sheet holds as text.
int save_extrasdata()
{
    const SSDATA* sheet = extras_sheet().get();
    const int rows = sheet ? sheet->rows : 0;
    const bool written = matfile::rewrite_file(
        extras_path(0), "XTR", false,
        [&](int handle) {
            unsigned char word[4];
            le::put_i32(word, 0, EXTRAS_VERSION);
            // A short write returns false from the callback, which is how rewrite_file learns that
            // the new content is incomplete.
            if (put_file_rec(handle, 0, 4, 0, word) != 4)
                return false;
            unsigned char buf[EXTRA_REC::SIZE];
            for (int i = 0; i < rows; ++i) {
                EXTRA_REC r;
                r.description = sheet->cell(i, 0);
                r.quantity = parse_length(sheet->cell(i, 1));
                r.unit = sheet->cell(i, 2);
                r.cost = parse_length(sheet->cell(i, 3));
                r.markup = parse_length(sheet->cell(i, 4));
                r.order_info = sheet->cell(i, 5);
                r.to_bytes(buf);
                if (put_file_rec(handle, i, EXTRA_REC::SIZE, EXTRA_REC::HEADER, buf) != EXTRA_REC::SIZE)
                    return false;
            }
            return true;
        },
        matfile::RewriteMessages{matfile::MsgStyle::Literal, "save_extrasdata", "save_extrasdata", "open Extras"});
    return written ? 1 : 0;
}

// The return value tells whether the dialog was run, not whether something was saved: leaving it
// by Cancel also gives 1.
int extras_fn(HWND window)
{
    if (!project_flags().project_open) {
        show_message("No Project is Currently Open.");
        return 0;
    }
    bool unknown = false;
    if (!init_extrasdata(&unknown))
        return 0;
    if (unknown) {
        // The message was shown while reading; the file stays as it is.
        free_ssdata(extras_sheet());
        return 0;
    }
    // Both windows are disabled for the time of the dialog and enabled again at the end. The
    // returns above come before this point, so they have nothing to undo.
    enable_planwindow(0);
    worldmap_enable(0);
    const INT_PTR result =
        DialogBoxParamA(reinterpret_cast<HINSTANCE>(1), "ExtrasDlg", window, ExtrasDlgProc, 0);
    if (window)
        InvalidateRect(window, nullptr, TRUE);
    // The dialog edits the sheet directly. With another result the edits are simply lost when the
    // sheet is freed below.
    if (result == 1)
        save_extrasdata();
    free_ssdata(extras_sheet());
    enable_planwindow(1);
    worldmap_enable(1);
    return 1;
}

void extras_addline(HWND dialog, int from_list)
{
    // In the list case extras_addfromlist sets rows_added from within the second dialog; for a
    // blank line it is set below.
    if (from_list) {
        DialogBoxParamA(reinterpret_cast<HINSTANCE>(1), "AddExtrasDlg", dialog, AddExtrasDlgProc, 0);
        InvalidateRect(dialog, nullptr, TRUE);
        return;
    }
    SSDATA* sheet = extras_sheet().get();
    if (sheet && append_row(*sheet, {"", "0", "", "0.00", "0.00", ""}))
        dlg_state().rows_added = true;
}

INT_PTR ExtrasDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    ExtrasDialogState& st = dlg_state();
    // The shared way out for OK and Cancel. The grid goes first, because it holds a plain pointer
    // to the sheet that extras_fn frees once the dialog has returned.
    auto end = [&](int result) {
        if (st.grid)
            DestroyWindow(st.grid);
        st.grid = nullptr;
        EndDialog(dialog, result);
        return TRUE;
    };
    switch (message) {
    case WM_INITDIALOG: {
        center_window(dialog);
        st.grid = CreateWindowExA(0, SPREADSHEET_CLASS, "",
                                  WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL, 0, 0, 10, 10, dialog,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(GRID_ID)), nullptr, nullptr);
        // The grid works on the shared sheet itself, not on a copy made here, so rows appended
        // elsewhere reach the same data.
        SendMessageA(st.grid, SSM_SETDATA, reinterpret_cast<WPARAM>(extras_sheet().get()), 0);
        RECT client{};
        GetClientRect(dialog, &client);
        SSLAYOUT layout{20, 20, client.right - 20, 14};
        SendMessageA(st.grid, SSM_SETLAYOUT, reinterpret_cast<WPARAM>(&layout), 0);
        SetFocus(GetDlgItem(dialog, 100));
        // FALSE tells Windows that the focus was set here; TRUE would let the dialog manager move
        // it to its own choice.
        return FALSE;
    }
    case SSN_ENTER:
        // Brings a cell still being edited into the sheet before the dialog ends, as extras_fn
        // saves from the sheet. The cancelling paths leave this out.
        SendMessageA(st.grid, SSM_COMMIT, 0, 0);
        return end(1);
    case SSN_ESCAPE: return end(0);
    case WM_CLOSE: return end(0);
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case 100:
            SendMessageA(st.grid, SSM_COMMIT, 0, 0);
            return end(1);
        case 104:
        case IDCANCEL: return end(0);
        case 101:
        case 102:
            SendMessageA(st.grid, SSM_ENDMOVE, 0, 0);
            // Cleared first, so that the test below sees only rows added by this command. A
            // cancelled list dialog or a full sheet leaves it false, and the grid is then not told
            // of a new line.
            st.rows_added = false;
            extras_addline(dialog, LOWORD(wparam) == 102 ? 1 : 0);
            if (st.rows_added)
                SendMessageA(st.grid, SSM_ADDLINE, 0, 0);
            return TRUE;
        case 103:
            SendMessageA(st.grid, SSM_ENDMOVE, 0, 0);
            SendMessageA(st.grid, SSM_COMMIT, 0, 0);
            SendMessageA(st.grid, SSM_DELLINE, 0, 0);
            return TRUE;
        default: break;
        }
        break;
    default: break;
    }
    return FALSE;
}

// Adds the texts in the order of category_entries. extras_addfromlist treats list position i as
// entry i, which holds only while the list box does not sort.
void extras_fill_list(HWND listbox, int category)
{
    HCURSOR old_cursor = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    SendMessageA(listbox, LB_RESETCONTENT, 0, 0);
    for (const ExtraEntry& e : category_entries(category))
        SendMessageA(listbox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.list_text.c_str()));
    SendMessageA(listbox, LB_SETCARETINDEX, 0, 0);
    SetCursor(old_cursor);
}

void addextras_dlg_init(HWND dialog)
{
    center_window(dialog);
    HWND combo = GetDlgItem(dialog, 100);
    // The order of these names must match the EXTRAS_ category values, because the combo box index
    // is passed on as the category without a table between them.
    for (const char* c : {"Metal Panels", "Tiles/Shingles", "Details", "Items", "Flat Sheets", "Extras"})
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c));
    SendMessageA(combo, CB_SETCURSEL, EXTRAS_DEFAULT_EXTRAS, 0);
    subclass_rangelistbox(GetDlgItem(dialog, 101));
    extras_fill_list(GetDlgItem(dialog, 101), EXTRAS_DEFAULT_EXTRAS);
}

void extras_addfromlist(HWND dialog)
{
    SSDATA* sheet = extras_sheet().get();
    if (!sheet)
        return;
    const int category = static_cast<int>(SendDlgItemMessageA(dialog, 100, CB_GETCURSEL, 0, 0));
    const std::vector<ExtraEntry> entries = category_entries(category);
    HWND list = GetDlgItem(dialog, 101);
    const int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    // The entries are read again here, so their number may differ from the list on screen if a
    // material file has changed; the index is held within both.
    for (int i = 0; i < count && i < static_cast<int>(entries.size()); ++i) {
        // LB_GETSEL gives a positive value for a selected line, 0 for an unselected one and -1 on
        // an error; the last two are both skipped.
        if (SendMessageA(list, LB_GETSEL, static_cast<WPARAM>(i), 0) <= 0)
            continue;
        const ExtraEntry& e = entries[static_cast<std::size_t>(i)];
        // The quantity starts at "0" for the user to fill in. When the sheet is full the loop
        // stops, and the rows added up to then stay.
        if (!append_row(*sheet, {e.description, "0", e.unit, e.cost, e.markup, e.order}))
            break;
        dlg_state().rows_added = true;
    }
}

INT_PTR AddExtrasDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_INITDIALOG: addextras_dlg_init(dialog); return TRUE;
    case WM_MEASUREITEM: return measure_matlist_item(reinterpret_cast<MEASUREITEMSTRUCT*>(lparam));
    case WM_DRAWITEM: {
        const int category = static_cast<int>(SendDlgItemMessageA(dialog, 100, CB_GETCURSEL, 0, 0));
        return draw_matlist_item(reinterpret_cast<const DRAWITEMSTRUCT*>(lparam),
                                 category == EXTRAS_DEFAULT_EXTRAS ? 1 : 0);
    }
    case WM_CLOSE: EndDialog(dialog, 0); return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case 100:
            // The combo box sends other notifications under the same id; only a changed selection
            // should reload the records.
            if (HIWORD(wparam) == CBN_SELCHANGE)
                extras_fill_list(GetDlgItem(dialog, 101),
                                 static_cast<int>(SendDlgItemMessageA(dialog, 100, CB_GETCURSEL, 0, 0)));
            return TRUE;
        case 103:
        case 104: {
            HWND list = GetDlgItem(dialog, 101);
            const int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
            // 103 selects the whole list and 104 clears it. An empty list is left out, since its
            // last index would be -1.
            if (count > 0)
                SendMessageA(list, LB_SELITEMRANGE, LOWORD(wparam) == 103 ? TRUE : FALSE,
                             MAKELPARAM(0, count - 1));
            SendMessageA(list, LB_SETCARETINDEX, 0, 0);
            return TRUE;
        }
        case 102:
            extras_addfromlist(dialog);
            EndDialog(dialog, 1);
            return TRUE;
        case 105:
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        default: break;
        }
        break;
    default: break;
    }
    return FALSE;
}
