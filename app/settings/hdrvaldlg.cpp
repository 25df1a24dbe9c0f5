// "HdrvalDlg", the values of the title-block headers in a grid, and
// "ResetHeaderDlg", which puts the project's header notes and layout back
// to the defaults. The two choices of the reset dialog are kept in the
// settings "resetheader_notes" and "resetheader_layout" (default 1 each).
#include <cstring>
#include <string>
#include <vector>

#include "app/shell/mainwnd.h"
#include "app/settings/projectdlgs.h"
#include "materials/griddialog.h"
#include "materials/ssgrid.h"
#include "model/dirs.h"
#include "model/dircopy.h"
#include "model/hdrnames.h"
#include "platform/paths.h"
#include "model/header.h"
#include "model/message.h"
#include "model/planview_hooks.h"
#include "model/recfile.h"
#include "model/settings.h"
#include "model/storehooks.h"
#include "model/strhelp.h"
#include "model/winutil.h"
#include "platform/dialog.h"
#include "platform/user.h"

namespace {

constexpr int GRID_ID = 300;
// Records 0 to 3 stay out of the grid; reset_layout, which carries values over by name, starts at
// record 0 instead.
constexpr int FIRST_VALUE_REC = 4;

// Reads record i of the open header file; false past its end.
bool read_hdr(int i, HDR_REC& rec)
{
    // A short read is the end marker for the loops below: they have no record count and run until
    // this returns false.
    unsigned char buf[HDR_REC_SIZE];
    if (get_file_rec(h_handle(), i, HDR_REC_SIZE, HDR_FILE_HEADER, buf, RECOPT_HDR) != HDR_REC_SIZE)
        return false;
    rec = unpack_hdr_rec(buf);
    return true;
}

// The caller passes back the whole unpacked record, so name and state are rewritten as read and
// just the value differs.
void write_hdr(int handle, int i, const HDR_REC& rec)
{
    unsigned char buf[HDR_REC_SIZE];
    pack_hdr_rec(rec, buf);
    put_file_rec(handle, i, HDR_REC_SIZE, HDR_FILE_HEADER, buf);
}

// The records the grid shows, in file order: live, from record 4 on, not
// reserved.
template <typename F>
void for_each_value_rec(F f)
{
    // f gets the file index as well as the record, since skipped records make the two counts
    // differ. With record 4 live, 5 not live, 6 reserved and 7 live, f sees indexes 4 and 7, which
    // are grid rows 0 and 1. f returns false to end the walk early.
    HDR_REC rec;
    for (int i = FIRST_VALUE_REC; read_hdr(i, rec); ++i)
        if (rec.state == HDR_LIVE && !is_reserved_header(rec.name))
            if (!f(i, rec))
                return;
}

// Cuts src at 38 characters and adds the terminator, so dest needs room for 39 bytes. strnlen
// keeps the length scan from running past the 38th character.
void copy_value(char* dest, const char* src)
{
    std::size_t n = strnlen(src, 38);
    std::memcpy(dest, src, n);
    dest[n] = '\0';
}

// One instance serves the dialog procedure and end_hdrval, so HdrvalDlg can be open once at a
// time.
GRID_DIALOG& hdrval_dialog()
{
    static GRID_DIALOG d;
    return d;
}

INT_PTR end_hdrval(HWND dialog, int result)
{
    // The commit comes before hdrval_apply, which reads the sheet and not the grid window. Cancel
    // (0) or a failed commit leaves the header file unwritten. The grid is released in either
    // case, and after the apply, because the apply still needs d.sheet.
    GRID_DIALOG& d = hdrval_dialog();
    if (result == 1 && commit_dialog_grid(d))
        hdrval_apply(*d.sheet);
    release_dialog_grid(d);
    EndDialog(dialog, result);
    return TRUE;
}

}  // namespace

INT_PTR run_project_dialog(HWND window, const char* name, DLGPROC proc, int disable)
{
    // The plan-image window and world map are switched off and on in pairs around the modal call;
    // both come back whatever the dialog returned.
    if (disable) {
        enable_planwindow(0);
        worldmap_enable(0);
    }
    INT_PTR r = DialogBoxParamA(reinterpret_cast<HINSTANCE>(1), name, window, proc, 0);
    if (disable) {
        enable_planwindow(1);
        worldmap_enable(1);
    }
    return r;
}

bool is_reserved_header(const char* name) { return is_title_block_header(name, true); }

void hdrval_build(SSDATA& sheet)
{
    // The rows hold no record index. hdrval_apply finds the record of a row by repeating the same
    // walk, so rows must be added in walk order and none left out in between.
    sheet.columns = 2;
    set_sscolumn(sheet.col(0), "Name", 19, 19, 1, 0, SSCELL_TEXT, "");
    set_sscolumn(sheet.col(1), "Value", 29, 29, 0, 0, SSCELL_TEXT, "");
    for_each_value_rec([&](int, const HDR_REC& rec) {
        // Stopping here keeps the rows built so far. The records beyond them are not shown, and
        // hdrval_apply leaves them as they are because it ends at sheet.rows.
        if (sheet.rows >= SS_MAX_ROWS) {
            show_stringmsg(602, nullptr);
            return false;
        }
        if (!malloc_ssline(sheet, sheet.rows))
            return false;
        set_sscell(sheet, sheet.rows, 0, rec.name);
        set_sscell(sheet, sheet.rows, 1, rec.value);
        ++sheet.rows;
        return true;
    });
}

void hdrval_apply(const SSDATA& sheet)
{
    // The walk filters on state and name, and just the value is changed here, so writing during
    // the walk does not alter which records follow. rec is taken by value so that it can be edited
    // before it is written back.
    int row = 0;
    int handle = h_handle();
    for_each_value_rec([&](int i, HDR_REC rec) {
        if (row >= sheet.rows)
            return false;
        copy_value(rec.value, sheet.cell(row++, 1));
        write_hdr(handle, i, rec);
        return true;
    });
}

INT_PTR HdrvalDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM)
{
    GRID_DIALOG& d = hdrval_dialog();
    switch (msg) {
    case WM_INITDIALOG:
        center_window(dialog);
        if (!alloc_dialog_sheet(dialog, d, "HdrvalDlgProc"))
            return TRUE;
        // The sheet is filled before the grid is attached to it, so the grid starts with its rows
        // in place.
        hdrval_build(*d.sheet);
        attach_dialog_grid(dialog, GRID_ID, d, 11);
        SetFocus(GetDlgItem(dialog, IDOK));
        // FALSE tells Windows to keep the focus set on the OK button instead of choosing a control
        // itself.
        return FALSE;
    // Enter and Escape pressed in the grid arrive as its own messages and end the dialog just as
    // OK and Cancel do.
    case SSN_ENTER: return end_hdrval(dialog, 1);
    case SSN_ESCAPE:
    case WM_CLOSE: return end_hdrval(dialog, 0);
    case WM_COMMAND:
        if (LOWORD(wparam) == IDOK)
            return end_hdrval(dialog, 1);
        if (LOWORD(wparam) == IDCANCEL)
            return end_hdrval(dialog, 0);
        return FALSE;
    default: return FALSE;
    }
}

int open_hdrvaldlg(HWND window, int disable)
{
    if (!project_is_open()) {
        show_stringmsg(MSG_NO_PROJECT, nullptr);
        return 0;
    }
    // The header file stays open for as long as the dialog runs: hdrval_build reads it at the
    // start and hdrval_apply writes it on OK, both through h_handle. h_cls follows once the dialog
    // is gone.
    if (h_opn(0) < 0)
        return 0;
    // Defaults copied in here stay in the file even when the dialog is then cancelled.
    if (h_count() == -1)
        h_copy_defaults();
    INT_PTR r = run_project_dialog(window, "HdrvalDlg", HdrvalDlgProc, disable);
    h_cls();
    return r == 1 ? 1 : 0;
}

// ---- Reset Header ----

namespace {

constexpr int ID_NOTES = 100, ID_LAYOUT = 101, ID_RESET_OK = 102, ID_RESET_CANCEL = 103;

// OK is available while at least one of the two boxes is ticked, so a reset of nothing cannot be
// confirmed.
void enable_reset_ok(HWND dialog)
{
    bool any = IsDlgButtonChecked(dialog, ID_NOTES) == BST_CHECKED || IsDlgButtonChecked(dialog, ID_LAYOUT) == BST_CHECKED;
    EnableWindow(GetDlgItem(dialog, ID_RESET_OK), any ? TRUE : FALSE);
}

void reset_notes()
{
    // The five old notes are removed first, so none of them is left when create_project_hdrnotes
    // runs.
    for (int n = 1; n <= 5; ++n)
        retry_remove(project_file_path("HDRNOTE" + std::to_string(n) + ".TXT").c_str());
    create_project_hdrnotes();
}

// The values of the live records of a copy of the header file, by name.
struct KeptValue {
    std::string name;
    std::string value;
};

void reset_layout()
{
    // Replaces the layout but keeps the user's values: the old file is copied aside, MULT.HDR is
    // removed and filled from the defaults, and old values are put back where a default header has
    // the same name. Old headers that the defaults lack are dropped.
    if (h_opn(0) < 0)
        return;
    // Here the defaults are all that is needed, with no old values to carry over.
    if (h_count() == -1) {
        h_copy_defaults();
        h_cls();
        return;
    }
    const std::string keep_path = auxfiles_path("RESETHDR.TMP");
    retry_remove(keep_path.c_str());
    bool kept = false;
    int keep = retry_open(keep_path.c_str(), OPEN_CREATE);
    if (keep < 0) {
        show_message("ERROR(resetheader): Could not retain header values.");
    } else {
        // The copy reads through the open header handle, so it has to come before h_cls, and h_cls
        // before the file is removed. If the copy fails, the reset still goes on and the headers
        // get their default values.
        kept = copy_file_handles(h_handle(), keep) >= 0;
    }
    h_cls();
    retry_remove(project_file_path("MULT.HDR").c_str());
    if (h_opn(0) < 0) {
        if (keep >= 0)
            retry_close(keep);
        retry_remove(keep_path.c_str());
        return;
    }
    h_copy_defaults();
    if (kept) {
        std::vector<KeptValue> values;
        unsigned char buf[HDR_REC_SIZE];
        for (int i = 0; get_file_rec(keep, i, HDR_REC_SIZE, HDR_FILE_HEADER, buf, RECOPT_HDR) == HDR_REC_SIZE; ++i) {
            HDR_REC old = unpack_hdr_rec(buf);
            // Records that are not live are passed over, so a value left in one cannot return
            // under a live header's name.
            if (old.state == HDR_LIVE)
                values.push_back({old.name, old.value});
        }
        HDR_REC rec;
        for (int i = 0; read_hdr(i, rec); ++i) {
            if (rec.state != HDR_LIVE)
                continue;
            // Names match without regard to case, and the first match wins. If the old file held
            // "Scale" twice, with 10 and then 20, a default record "SCALE" gets 10. A record
            // without a match keeps its default value.
            for (const KeptValue& v : values)
                if (iequals(v.name, rec.name)) {
                    copy_value(rec.value, v.value.c_str());
                    write_hdr(h_handle(), i, rec);
                    break;
                }
        }
    }
    h_cls();
    if (keep >= 0)
        retry_close(keep);
    retry_remove(keep_path.c_str());
}

}  // namespace

INT_PTR ResetHeaderDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG: {
        center_window(dialog);
        int notes = 1, layout = 1;
        // The boxes start as they were when OK was last pressed; without a stored setting both are
        // ticked.
        ini_get_bool(INI_SECTION, "resetheader_notes", 1, notes);
        ini_get_bool(INI_SECTION, "resetheader_layout", 1, layout);
        CheckDlgButton(dialog, ID_NOTES, notes == 1 ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, ID_LAYOUT, layout == 1 ? BST_CHECKED : BST_UNCHECKED);
        enable_reset_ok(dialog);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case ID_NOTES:
        case ID_LAYOUT: enable_reset_ok(dialog); return TRUE;
        // Windows sends IDOK for Enter when the dialog has no default button, even while the
        // ID_RESET_OK button is disabled, hence the check of the button's state.
        case IDOK:
        case ID_RESET_OK: {
            if (!IsWindowEnabled(GetDlgItem(dialog, ID_RESET_OK)))
                return TRUE;
            // The settings are also how the choices reach resetheader, which reads them back after
            // the dialog has closed and its controls are gone.
            ini_put_bool(INI_SECTION, "resetheader_notes", IsDlgButtonChecked(dialog, ID_NOTES) == BST_CHECKED);
            ini_put_bool(INI_SECTION, "resetheader_layout", IsDlgButtonChecked(dialog, ID_LAYOUT) == BST_CHECKED);
            EndDialog(dialog, 1);
            return TRUE;
        }
        case IDCANCEL:
        case ID_RESET_CANCEL: EndDialog(dialog, 0); return TRUE;
        default: return FALSE;
        }
    case WM_CLOSE: EndDialog(dialog, 0); return TRUE;
    default: return FALSE;
    }
}

int resetheader(HWND window, int disable)
{
    if (!project_is_open()) {
        show_stringmsg(MSG_NO_PROJECT, nullptr);
        return 0;
    }
    INT_PTR r = run_project_dialog(window, "ResetHeaderDlg", ResetHeaderDlgProc, disable);
    if (r != 1)
        return 0;
    int notes = 0, layout = 0;
    ini_get_bool(INI_SECTION, "resetheader_notes", 1, notes);
    ini_get_bool(INI_SECTION, "resetheader_layout", 1, layout);
    // SetCursor returns the previous cursor, or null if there was none; the arrow stands in for
    // null when it is restored below.
    HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    if (notes)
        reset_notes();
    if (layout)
        reset_layout();
    SetCursor(old ? old : LoadCursorA(nullptr, IDC_ARROW));
    show_message("Project header has been reset to default header.");
    // Nonzero when the layout came from the defaults (the plot preview
    // then warns that it must be updated).
    return layout ? 1 : 0;
}
