// The Header Notes sheet: the five title-block notes HDRNOTE1.TXT ..
// HDRNOTE5.TXT of the project directory (or, as defaults for new projects,
// of the auxiliary-files directory), one page with a multi-line edit each.
//
// A note file is plain text, lines ended by a newline except the last.
// Lines are read in pieces of at most NOTE_PIECE characters, so a longer
// line shows as several lines; writing splits a long line the same way,
// so no character is lost.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/settings/hdrsheets.h"
#include "model/dirs.h"
#include "model/message.h"
#include "app/shell/mainwnd.h"
#include "model/recfile.h"
#include "model/savefile.h"
#include "model/savetx.h"
#include "model/winutil.h"
#include "platform/commctrl.h"
#include "platform/dialog.h"
#include "platform/paths.h"
#include "platform/user.h"

namespace {

constexpr int NOTES = 5;
constexpr int NOTE_EDIT = 100;
constexpr std::size_t NOTE_PIECE = 250;

struct HdrNotesState {
    int defaults = 0;
    int loaded[NOTES] = {};
    // A note too large to be shown is never written back from its empty
    // page: the file stays as it is.
    int kept[NOTES] = {};
    int centred = 0;
    // What OK saves: the new text of each page that applied its changes.
    std::optional<std::string> applied[NOTES];
};

HdrNotesState& state()
{
    static HdrNotesState s;
    return s;
}

std::string note_path(int p)
{
    const std::string name = "HDRNOTE" + std::to_string(p + 1) + ".TXT";
    return state().defaults ? auxfiles_path(name) : project_file_path(name);
}

// Reads the next piece of a line: at most NOTE_PIECE characters, without
// its newline (a newline right after a full piece belongs to it). False at
// the end of the file.
bool read_piece(FILE* f, std::string& piece)
{
    piece.clear();
    int c = safe_fgetc(f);
    if (c == EOF)
        return false;
    while (c != EOF && c != '\n') {
        if (c != '\r')
            piece.push_back(static_cast<char>(c));
        if (piece.size() == NOTE_PIECE) {
            c = safe_fgetc(f);
            if (c != '\n' && c != EOF)
                std::ungetc(c, f);
            return true;
        }
        c = safe_fgetc(f);
    }
    return true;
}

// False when the note could not be held in memory (after a message).
bool load_note(HWND page, int p)
{
    const std::string path = note_path(p);
    // A save of the notes that a crash cut short is completed first.
    settle_saved_file(path);
    FILE* f = retry_fopen(path.c_str(), "r");
    if (!f)
        return true;
    std::string text, piece;
    bool room = true;
    try {
        // Room for the whole note at once: every byte of the file, each
        // becoming a line break of two characters at most.
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(resolve_ci(path), ec);
        if (!ec)
            text.reserve(static_cast<std::size_t>(std::min<std::uintmax_t>(size, SIZE_MAX / 4)) * 2 + 1);
        while (read_piece(f, piece))
            text += piece + "\r\n";
    } catch (const std::bad_alloc&) {
        room = false;
    } catch (const std::length_error&) {
        room = false;
    }
    retry_fclose(f);
    if (!room) {
        show_message("Sorry, header notes memory could not be allocated.");
        return false;
    }
    if (text.size() > 1)
        text.resize(text.size() - 2);
    SetDlgItemTextA(page, NOTE_EDIT, text.c_str());
    return true;
}

// Takes the page's note as the sheet's OK saves it (save_notes).
void apply_note(HWND page, int p)
{
    const std::string text = dlg_item_text(page, NOTE_EDIT);
    std::string out;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A line longer than a piece is written as the pieces it is read as.
        for (std::size_t k = NOTE_PIECE; k < line.size(); k += NOTE_PIECE + 1)
            line.insert(k, 1, '\n');
        out += line;
        if (end == std::string::npos)
            break;
        out += '\n';
        start = end + 1;
    }
    state().applied[p] = std::move(out);
}

// The notes the pages applied, saved together: every note file new, or
// every one as it was (one message says which and why).
void save_notes()
{
    HdrNotesState& st = state();
    bool any = false;
    for (const auto& text : st.applied)
        any = any || text.has_value();
    if (!any)
        return;
    const std::string dir = path_dir(note_path(0));
    const FilesSaved result = save_files_together(dir, [&] {
        for (int p = 0; p < NOTES; ++p)
            if (st.applied[p] && !save_whole_file(note_path(p), *st.applied[p]))
                return false;
        return true;
    });
    if (result.saved)
        return;
    const std::string files = "HDRNOTE1.TXT to HDRNOTE5.TXT in " + dir;
    const std::string text = result.pending
                                 ? "The header notes could not be saved completely (" + result.reason + "): " + files +
                                       " are completed the next time they are read."
                                 : "The header notes could not be saved (" + result.reason + "): " + files +
                                       " were left as they were.";
    show_message(text.c_str());
}

INT_PTR notes_page(HWND page, UINT message, WPARAM wparam, LPARAM lparam, int p)
{
    HdrNotesState& st = state();
    switch (message) {
    case WM_INITDIALOG: return TRUE;
    case WM_NOTIFY: {
        const auto* n = reinterpret_cast<const NMHDR*>(lparam);
        switch (n->code) {
        case PSN_SETACTIVE:
            if (!st.centred) {
                center_window(GetParent(page));
                st.centred = 1;
            }
            if (!st.loaded[p]) {
                st.kept[p] = load_note(page, p) ? 0 : 1;
                st.loaded[p] = 1;
            }
            break;
        case PSN_KILLACTIVE: break;
        case PSN_APPLY:
            if (st.loaded[p] && !st.kept[p])
                apply_note(page, p);
            break;
        default: return FALSE;
        }
        SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wparam) == IDCANCEL) {
            PostMessageA(GetParent(page), PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
            return TRUE;
        }
        return FALSE;
    default: return FALSE;
    }
}

INT_PTR HdrNote1PageProc(HWND h, UINT m, WPARAM w, LPARAM l) { return notes_page(h, m, w, l, 0); }
INT_PTR HdrNote2PageProc(HWND h, UINT m, WPARAM w, LPARAM l) { return notes_page(h, m, w, l, 1); }
INT_PTR HdrNote3PageProc(HWND h, UINT m, WPARAM w, LPARAM l) { return notes_page(h, m, w, l, 2); }
INT_PTR HdrNote4PageProc(HWND h, UINT m, WPARAM w, LPARAM l) { return notes_page(h, m, w, l, 3); }
INT_PTR HdrNote5PageProc(HWND h, UINT m, WPARAM w, LPARAM l) { return notes_page(h, m, w, l, 4); }

}  // namespace

int header_notes_sheet(HWND parent, int defaults)
{
    if (!defaults && !project_is_open()) {
        show_message("No Project is Currently Open.");
        return 0;
    }
    HdrNotesState& st = state();
    st = HdrNotesState{};
    st.defaults = defaults;
    static const PROPSHEET_PAGE_DEF pages[NOTES] = {
        {"HdrNote1PageDlg", "          Note 1          ", HdrNote1PageProc},
        {"HdrNote2PageDlg", "          Note 2          ", HdrNote2PageProc},
        {"HdrNote3PageDlg", "          Note 3          ", HdrNote3PageProc},
        {"HdrNote4PageDlg", "          Note 4          ", HdrNote4PageProc},
        {"HdrNote5PageDlg", "          Note 5          ", HdrNote5PageProc}};
    if (run_property_sheet(parent, defaults ? "Setup Default Header Notes" : "Project Header Notes", pages, NOTES, 0) ==
        1)
        save_notes();
    for (auto& text : st.applied)
        text.reset();
    if (parent)
        UpdateWindow(parent);
    return 1;
}
