// The Header Layout sheet: the header records of one header file (or of
// the title block editor's list) edited as five grids, one per plot size.
//
// The records live in a list for as long as the sheet is open; each page
// builds its grid on its first activation and reads it back on OK. In the
// list a record's show-value flags are 'Y' / 'N'; in the file (and in the
// editor's list) they are the flag bytes 3 / 0 of HDR_REC.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <list>
#include <string>
#include <strings.h>

#include "output/printerfonts.h"
#include "app/settings/hdrsheets.h"
#include "materials/griddialog.h"
#include "materials/ssgrid.h"
#include "model/header.h"
#include "model/message.h"
#include "model/numtext.h"
#include "app/shell/mainwnd.h"
#include "model/recfile.h"
#include "model/settings.h"
#include "model/units.h"
#include "model/winutil.h"
#include "model/planview_hooks.h"
#include "output/titleblock/titleblock.h"
#include "platform/commctrl.h"
#include "platform/dialog.h"
#include "platform/user.h"

namespace {

// The page number is also the index into the per-size arrays of each record, so page 2 ("C") edits
// element 2 of name_x, font and the rest.
constexpr int PAGES = 5;
constexpr int GRID_ID = 200;
constexpr int GRID_ROWS = 12;
constexpr int ADD_LINE = 100;
constexpr int DELETE_LINE = 101;
// Records 0 to 6 cannot be deleted. New records are appended, so these keep their places at the
// head of the list.
constexpr int FIXED_RECORDS = 7;
constexpr const char* DEFAULT_FONT = "Courier New";

// The order must match the cell lists given to append_ssline in fill_rows and ps_hdrlayout_add.
enum Column { C_NAME, C_SHOW_NAME, C_NAME_X, C_NAME_Y, C_SHOW_VALUE, C_VALUE_X, C_VALUE_Y, C_SIZE, C_ANGLE, C_FONT };

// Row n of every built grid stands for record n of the list. Each addition or deletion must
// therefore reach the list and all built grids together.
struct HdrLayoutState {
    int defaults = 0;
    int editorlist = 0;
    // Set by PSN_APPLY; header_layout_sheet stores the list only when it is set.
    int applied = 0;
    int centred = 0;
    std::list<HDR_REC> records;
    // A page's sheet stays null until the page is first activated, and code that walks all pages
    // has to skip such entries.
    GRID_DIALOG grid[PAGES];
};

HdrLayoutState& state()
{
    static HdrLayoutState s;
    return s;
}

// Returns a reference into the program settings, so assigning to it changes the remembered page
// itself.
int& start_page() { return program_settings().header_plotsize; }

// The unit type a position column of a record is shown in; -1: as stored.
int position_unit(const HDR_REC& rec, int col)
{
    // The north arrow keeps an angle and a length in its name position, and %FILENAME keeps a
    // plain number in Name X. The names are compared exactly, case included.
    if (col == C_NAME_X && std::strcmp(rec.name, "%NORTHARROW") == 0)
        return UT_ANGLE;
    if (col == C_NAME_Y && std::strcmp(rec.name, "%NORTHARROW") == 0)
        return UT_FEET;
    if (col == C_NAME_X && std::strcmp(rec.name, "%FILENAME") == 0)
        return -1;
    return UT_THOUSANDTHS;
}

std::int32_t& position_of(HDR_REC& rec, int col, std::size_t s)
{
    switch (col) {
    case C_NAME_X: return rec.name_x[s];
    case C_NAME_Y: return rec.name_y[s];
    case C_VALUE_X: return rec.value_x[s];
    // Any column other than the three above ends up at value_y, so callers must pass one of the
    // four position columns.
    default: return rec.value_y[s];
    }
}

std::string position_text(HDR_REC& rec, int col, std::size_t s)
{
    const int unit = position_unit(rec, col);
    const double v = position_of(rec, col, s);
    const double shown = unit < 0 ? v : to_display_units(v, unit);
    return std::to_string(std::lround(shown));
}

void read_position(HDR_REC& rec, int col, std::size_t s, const std::string& text)
{
    const int unit = position_unit(rec, col);
    const double typed = c_atoi(text);
    long v = std::lround(unit < 0 ? typed : from_display_units(typed, unit));
    // Negative positions become 0: "-5" typed as Name X of %FILENAME has no unit, rounds to -5 and
    // is stored as 0. Text that is not a number also gives 0.
    position_of(rec, col, s) = v < 0 ? 0 : static_cast<std::int32_t>(v);
}

// A flag cell's text; a byte that is neither Y nor N shows "Y" and is bad.
const char* flag_text(char flag, bool& bad)
{
    if (flag == 'N' || flag == 'n')
        return "N";
    // The bad marker is set but never cleared, so one variable can gather the result of a whole
    // column.
    if (flag != 'Y' && flag != 'y')
        bad = true;
    return "Y";
}

char read_flag(const std::string& text, bool& bad)
{
    // Only the first letter counts: "yes" gives 'Y' and "no" gives 'N', while an empty cell or "x"
    // is reported and becomes 'Y'. The cast keeps characters above 127 from reaching toupper as
    // negative numbers.
    const char c = text.empty() ? '\0' : static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if (c == 'Y' || c == 'N')
        return c;
    bad = true;
    return 'Y';
}

void set_columns(SSDATA& sheet)
{
    const char* pos = get_unit_label(UT_THOUSANDTHS);
    // Covers C_NAME (0) to C_FONT (9); a new column needs this count, the enum and both
    // append_ssline lists changed together.
    sheet.columns = 10;
    set_sscolumn(sheet.col(C_NAME), "Name", 19, 19, 0, 0, SSCELL_TEXT, "");
    set_sscolumn(sheet.col(C_SHOW_NAME), "Show Name", 1, 8, 0, 1, SSCELL_SHOW_HEADER_NAME, "");
    set_sscolumn(sheet.col(C_NAME_X), "Name X", 6, 6, 0, 0, SSCELL_TEXT, pos);
    set_sscolumn(sheet.col(C_NAME_Y), "Name Y", 6, 6, 0, 0, SSCELL_TEXT, pos);
    set_sscolumn(sheet.col(C_SHOW_VALUE), "Show Value", 1, 8, 0, 1, SSCELL_SHOW_HEADER_VALUE, "");
    set_sscolumn(sheet.col(C_VALUE_X), "Value X", 6, 6, 0, 0, SSCELL_TEXT, pos);
    set_sscolumn(sheet.col(C_VALUE_Y), "Value Y", 6, 6, 0, 0, SSCELL_TEXT, pos);
    set_sscolumn(sheet.col(C_SIZE), "Size", 3, 3, 0, 0, SSCELL_TEXT, "point");
    set_sscolumn(sheet.col(C_ANGLE), "Angle", 3, 3, 0, 0, SSCELL_TEXT, "deg");
    set_sscolumn(sheet.col(C_FONT), "Font Name", 31, 31, 0, 0, SSCELL_FONT, "");
}

void fill_rows(SSDATA& sheet, int page)
{
    const auto s = static_cast<std::size_t>(page);
    bool bad_name = false, bad_value = false;
    for (HDR_REC& r : state().records) {
        // Records beyond the row limit get no row but stay in the list, so they are still stored
        // on OK with their old contents.
        if (sheet.rows >= SS_MAX_ROWS) {
            show_stringmsg(602, nullptr);
            break;
        }
        // An empty font is shown as the default face, and read_rows then stores that face in the
        // record.
        const char* font = r.font[s][0] ? r.font[s].data() : DEFAULT_FONT;
        if (!append_ssline(sheet, {r.name, flag_text(r.show_name[s], bad_name), position_text(r, C_NAME_X, s),
                                   position_text(r, C_NAME_Y, s),
                                   flag_text(static_cast<char>(r.show_value[s]), bad_value),
                                   position_text(r, C_VALUE_X, s), position_text(r, C_VALUE_Y, s),
                                   std::to_string(r.text_size[s]), std::to_string(r.angle[s]), font}))
            break;
    }
    // Reported after the loop, so many bad bytes in a column give one message and not one for each
    // record.
    if (bad_name)
        show_stringmsg(604, "Show Name");
    if (bad_value)
        show_stringmsg(604, "Show Value");
}

// Reads every column but the name. store_names has taken the names by then, because a property
// sheet sends PSN_KILLACTIVE to its active page before PSN_APPLY.
void read_rows(const SSDATA& sheet, int page)
{
    const auto s = static_cast<std::size_t>(page);
    bool bad_name = false, bad_value = false, bad_font = false;
    int row = 0;
    for (HDR_REC& r : state().records) {
        if (row >= sheet.rows)
            break;
        r.show_name[s] = read_flag(trimmed_sscell(sheet, row, C_SHOW_NAME), bad_name);
        for (int col : {C_NAME_X, C_NAME_Y, C_VALUE_X, C_VALUE_Y})
            read_position(r, col, s, trimmed_sscell(sheet, row, col));
        // Still 'Y' or 'N' at this point; store_list turns the flags into file bytes once all
        // pages have been read.
        r.show_value[s] = static_cast<std::uint8_t>(read_flag(trimmed_sscell(sheet, row, C_SHOW_VALUE), bad_value));
        r.text_size[s] = c_atoi(trimmed_sscell(sheet, row, C_SIZE));
        r.angle[s] = c_atoi(trimmed_sscell(sheet, row, C_ANGLE));
        std::string font = trimmed_sscell(sheet, row, C_FONT);
        // Without a plot printer there is no list to judge a name by: the
        // names stay as typed. The default face is what a reset would give,
        // whether the printer lists it or not.
        if (!font_names().empty() && strcasecmp(font.c_str(), DEFAULT_FONT) != 0 && !find_fontname(font)) {
            font = DEFAULT_FONT;
            bad_font = true;
        }
        // The whole field is zeroed first, so that a shorter name leaves no tail of the old one
        // behind it.
        std::memset(r.font[s].data(), 0, r.font[s].size());
        std::memcpy(r.font[s].data(), font.data(), std::min<std::size_t>(font.size(), 32));
        ++row;
    }
    if (bad_name)
        show_stringmsg(604, "Show Name");
    if (bad_value)
        show_stringmsg(604, "Show Value");
    if (bad_font)
        show_message("WARNING: Bad Font Name was reset.");
}

// Copies every record's name from the list into column 0 and repaints it.
void refresh_names(GRID_DIALOG& g)
{
    SSDATA& sheet = *g.sheet;
    const bool in_names = sheet.current_column == C_NAME;
    // The cursor leaves the name column while the names are rewritten and steps back afterwards,
    // so the current cell is not one of those being replaced.
    if (in_names)
        SendMessageA(g.grid, SSM_MOVE, SSMOVE_NEXT, 0);
    int row = 0;
    for (const HDR_REC& r : state().records)
        if (row < sheet.rows)
            set_sscell(sheet, row++, C_NAME, r.name);
    if (HDC dc = GetDC(g.grid)) {
        paint_sscolumn(dc, sheet, C_NAME);
        ReleaseDC(g.grid, dc);
    }
    if (in_names)
        SendMessageA(g.grid, SSM_MOVE, SSMOVE_PREVIOUS, 0);
}

// Names are common to all plot sizes, while the other columns belong to one page. They go to the
// list when a page is left, and refresh_names brings them into the next page.
void store_names(const SSDATA& sheet)
{
    int row = 0;
    for (HDR_REC& r : state().records) {
        if (row >= sheet.rows)
            break;
        const std::string name = trimmed_sscell(sheet, row++, C_NAME);
        std::memset(r.name, 0, sizeof r.name);
        std::memcpy(r.name, name.data(), std::min<std::size_t>(name.size(), 20));
    }
}

void activate_page(HWND page, int p)
{
    HdrLayoutState& st = state();
    // Centred once for each run of the sheet; otherwise every change of tab would move a window
    // the user had placed elsewhere.
    if (!st.centred) {
        center_window(GetParent(page));
        st.centred = 1;
    }
    GRID_DIALOG& g = st.grid[p];
    // A first activation fills the grid from the list and so already has the current names. If
    // memory runs out the sheet stays null, and the next activation tries again.
    if (!g.sheet) {
        g.sheet = malloc_ssdata();
        if (!g.sheet) {
            show_stringmsg(MSG_OUT_OF_MEMORY, "HdrPageHandler");
            return;
        }
        set_columns(*g.sheet);
        fill_rows(*g.sheet, p);
        attach_dialog_grid(page, GRID_ID, g, GRID_ROWS);
        return;
    }
    // A cell still being edited is committed before the names are overwritten.
    commit_dialog_grid(g);
    refresh_names(g);
}

void delete_line(int p)
{
    HdrLayoutState& st = state();
    const GRID_DIALOG& here = st.grid[p];
    // The current row is also the record's index in the list. A page without a grid gives -1 and
    // ends in the "not selected" warning.
    const int r = here.sheet ? here.sheet->current_row : -1;
    if (r < 0 || r >= static_cast<int>(st.records.size())) {
        show_message("WARNING: No header record has been selected!");
        return;
    }
    if (r < FIXED_RECORDS) {
        show_message("WARNING: Cannot delete first 7 header records!");
        return;
    }
    st.records.erase(std::next(st.records.begin(), r));
    // Pages not built yet need nothing, since they will be filled from the shortened list.
    for (GRID_DIALOG& g : st.grid) {
        if (!g.grid || !g.sheet)
            continue;
        commit_dialog_grid(g);
        // SSM_DELLINE carries no row number, so each grid's current row must be set to the deleted
        // record. The commit comes first, while the current row still belongs to the open edit.
        g.sheet->current_row = r;
        SendMessageA(g.grid, SSM_DELLINE, 0, 0);
    }
}

// Also runs over pages that were released on PSN_APPLY or PSN_RESET and pages never built, so
// release_dialog_grid has to accept those.
void release_grids()
{
    for (GRID_DIALOG& g : state().grid)
        release_dialog_grid(g);
}

// Writes the list to the open header file: records 0.. in list order, the
// live records left after them marked stale, the count word the number
// written.
int store_to_file()
{
    HdrLayoutState& st = state();
    unsigned char buf[HDR_REC_SIZE];
    int written = 0, ok = 1;
    // Works on a copy, so the index and state given here do not reach the list. Numbering from 0
    // closes the gaps that deletions left.
    for (HDR_REC r : st.records) {
        r.index = static_cast<std::int16_t>(written);
        r.state = HDR_LIVE;
        pack_hdr_rec(r, buf);
        if (put_file_rec(h_handle(), written, HDR_REC_SIZE, HDR_FILE_HEADER, buf) != HDR_REC_SIZE)
            ok = 0;
        // Counts a failed write as well: the loop goes on with the next record and the failure
        // shows only in the result.
        ++written;
    }
    if (!h_stale_after(written))
        ok = 0;
    return ok;
}

void to_file_flags(HDR_REC& r)
{
    // Must run only once on a record. On a second pass the byte 3 would no longer equal 'Y', and
    // every shown value would be switched off.
    for (std::uint8_t& f : r.show_value)
        set_hdrflag(&f, f == 'Y' ? 1 : 0);
}

int store_list()
{
    HdrLayoutState& st = state();
    // Both targets hold flag bytes, so the conversion comes before the choice between file and
    // editor list.
    for (HDR_REC& r : st.records)
        to_file_flags(r);
    if (!st.editorlist)
        return store_to_file();
    // The editor's list is replaced as a whole: emptied, then refilled with numbers from 0.
    tbe_free_headers();
    int n = 0;
    for (const HDR_REC& r : st.records)
        tbe_add_headerrec(n++, r);
    return 1;
}

// A dialog procedure receives no page number, so each page has its own wrapper that supplies one
// to the shared handler.
INT_PTR HdrPageAProc(HWND h, UINT m, WPARAM w, LPARAM l) { return HdrPageHandler(h, m, w, l, 0); }
INT_PTR HdrPageBProc(HWND h, UINT m, WPARAM w, LPARAM l) { return HdrPageHandler(h, m, w, l, 1); }
INT_PTR HdrPageCProc(HWND h, UINT m, WPARAM w, LPARAM l) { return HdrPageHandler(h, m, w, l, 2); }
INT_PTR HdrPageDProc(HWND h, UINT m, WPARAM w, LPARAM l) { return HdrPageHandler(h, m, w, l, 3); }
INT_PTR HdrPageEProc(HWND h, UINT m, WPARAM w, LPARAM l) { return HdrPageHandler(h, m, w, l, 4); }

}  // namespace

INT_PTR HdrPageHandler(HWND page, UINT message, WPARAM wparam, LPARAM lparam, int p)
{
    HdrLayoutState& st = state();
    GRID_DIALOG& g = st.grid[p];
    switch (message) {
    case WM_INITDIALOG: return TRUE;
    case WM_NOTIFY: {
        const auto* n = reinterpret_cast<const NMHDR*>(lparam);
        switch (n->code) {
        case PSN_SETACTIVE: activate_page(page, p); break;
        case PSN_KILLACTIVE:
            // Remembers the tab being left as the one to open next time. header_layout_sheet puts
            // the old value back if the sheet is cancelled.
            start_page() = p;
            if (commit_dialog_grid(g))
                store_names(*g.sheet);
            break;
        case PSN_APPLY:
            st.applied = 1;
            // A page that was never opened has no grid to commit, so its part of the records stays
            // as it was loaded.
            if (commit_dialog_grid(g))
                read_rows(*g.sheet, p);
            release_dialog_grid(g);
            break;
        case PSN_RESET: release_dialog_grid(g); break;
        default: return FALSE;
        }
        // A dialog procedure answers a notification through DWLP_MSGRESULT; 0 lets the page change
        // or the OK go ahead. The TRUE returned only says that the message was handled.
        SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
        return TRUE;
    }
    // Posted and not sent, so the grid finishes handling its key before the sheet closes and
    // releases it.
    case SSN_ENTER: PostMessageA(GetParent(page), PSM_PRESSBUTTON, PSBTN_OK, 0); return TRUE;
    case SSN_ESCAPE: PostMessageA(GetParent(page), PSM_PRESSBUTTON, PSBTN_CANCEL, 0); return TRUE;
    case WM_COMMAND:
        if (HIWORD(wparam) != BN_CLICKED)
            return FALSE;
        if (LOWORD(wparam) == ADD_LINE)
            ps_hdrlayout_add(p);
        else if (LOWORD(wparam) == DELETE_LINE)
            delete_line(p);
        else
            return FALSE;
        return TRUE;
    default: return FALSE;
    }
}

int init_hdrrec_list(int editorlist)
{
    HdrLayoutState& st = state();
    st.records.clear();
    HDR_REC r;
    if (editorlist) {
        for (int n = 0; tbe_get_headerrec(n, r); ++n)
            st.records.push_back(r);
    } else if (h_first_rec(r) == 1) {
        // h_first_rec has already read the first record into r, so it is stored before the next
        // one is fetched.
        do
            st.records.push_back(r);
        while (h_next_rec(r) == 1);
    }
    for (HDR_REC& rec : st.records)
        for (std::size_t s = 0; s < 5; ++s)
            rec.show_value[s] = check_hdrflag(rec.show_value[s], rec.show_name[s]) ? 'Y' : 'N';
    return 1;
}

int ps_hdrlayout_add(int p)
{
    HdrLayoutState& st = state();
    const GRID_DIALOG& here = st.grid[p];
    // Testing one grid is enough, because additions and deletions go to every built grid and keep
    // their row counts alike.
    if (here.sheet && here.sheet->rows >= SS_MAX_ROWS) {
        show_stringmsg(602, nullptr);
        return 0;
    }
    HDR_REC r;
    // Only a placeholder, since store_to_file numbers the records by their place in the list.
    r.index = 0;
    r.state = HDR_LIVE;
    r.show_name.fill('Y');
    r.show_value.fill('Y');
    r.third_flag.fill('N');
    r.text_size.fill(9);
    st.records.push_back(r);
    for (GRID_DIALOG& g : st.grid) {
        if (!g.grid || !g.sheet)
            continue;
        // These texts repeat the values just given to the record: both flags Y and size 9. Pages
        // built later get the row from the list through fill_rows.
        if (append_ssline(*g.sheet, {"", "Y", "0", "0", "Y", "0", "0", "9", "0", DEFAULT_FONT}))
            SendMessageA(g.grid, SSM_ADDLINE, 0, 0);
    }
    return 1;
}

int header_layout_sheet(HWND parent, int defaults, int page, int disable, int editorlist)
{
    if (!defaults && !project_is_open()) {
        show_stringmsg(MSG_NO_PROJECT, nullptr);
        return 0;
    }
    // Kept because leaving a page overwrites the setting even when the sheet is cancelled in the
    // end.
    const int before = start_page();
    // A page of -1 opens the remembered one. A value outside 0 to 4 from either source falls back
    // to page A.
    if (page != -1)
        start_page() = page;
    if (start_page() < 0 || start_page() >= PAGES)
        start_page() = 0;

    HdrLayoutState& st = state();
    st.defaults = defaults;
    st.editorlist = editorlist;
    st.applied = 0;
    st.centred = 0;
    if (!editorlist) {
        // The file stays open until h_cls at the end, since both loading the list and
        // store_to_file work on the open file.
        if (h_opn(defaults) < 0)
            return 0;
        // A count of -1 means there are no header records to edit yet, so the default ones are
        // created or copied in before the list is loaded.
        if (h_count() == -1) {
            if (defaults)
                h_crt_defaults();
            else
                h_copy_defaults();
        }
    }
    int result = 0;
    if (init_hdrrec_list(editorlist)) {
        if (disable) {
            enable_planwindow(0);
            worldmap_enable(0);
        }
        // The font list must exist before the sheet runs, because read_rows checks the typed font
        // names against it on OK. It is freed only after the sheet has closed.
        enum_printerfonts(0, 1);
        static const PROPSHEET_PAGE_DEF pages[PAGES] = {
            {"HeaderPageDlg", "     A     ", HdrPageAProc}, {"HeaderPageDlg", "     B     ", HdrPageBProc},
            {"HeaderPageDlg", "     C     ", HdrPageCProc}, {"HeaderPageDlg", "     D     ", HdrPageDProc},
            {"HeaderPageDlg", "     E     ", HdrPageEProc}};
        const char* caption = defaults ? "Setup Default Header Layout" : "Project Header Layout";
        if (run_property_sheet(parent, caption, pages, PAGES, start_page()) < 0)
            show_message("Warning - File COMCTL32.DLL out of date.");
        release_grids();
        free_fontlist();
        if (disable) {
            enable_planwindow(1);
            worldmap_enable(1);
        }
        // Whether to store depends on a page having received PSN_APPLY, not on the sheet's return
        // value. It must happen before the list is cleared and the file closed below.
        if (st.applied) {
            store_list();
            result = 1;
        } else {
            start_page() = before;
        }
    }
    st.records.clear();
    if (!editorlist)
        h_cls();
    return result;
}
