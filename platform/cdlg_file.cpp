// GetOpenFileNameA / GetSaveFileNameA: a classic file chooser with the
// name edit over the files of the directory that match the chosen
// filter, the directory and its subdirectories beside them, and the
// filter combo below.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "platform/cdlg_internal.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/paths.h"

namespace {

namespace fs = std::filesystem;
using namespace cdlg;

// Lets the user pick a path and reports it in the caller's OPENFILENAMEA. run_file_dialog checks
// the structure, parses the filters and runs the dialog on a FileDialog that lives on its stack.
// The window procedure moves between directories through change_dir, which relists by the patterns
// in force. accept decides whether the typed text is a pattern, a directory or a final file name,
// and stores the outcome for the last of these. After OK, run_file_dialog copies that outcome out
// and may change the process's working directory.
struct Filter {
    std::string label;
    std::vector<std::string> patterns;
};

struct FileDialog {
    OPENFILENAMEA* ofn = nullptr;
    bool save = false;
    std::string caption;
    std::vector<Filter> filters;
    std::vector<std::string> typed;  // patterns typed into the name edit, in force until the filter changes
    std::string dir;
    // Filled by accept when it agrees to end the dialog.
    std::string chosen;
    // Counted from 1 as in OPENFILENAMEA; 0 means that the combo had no selection.
    DWORD filter_index = 0;
    bool read_only = false;
};

// Cuts at semicolons, trims blanks and drops empty pieces: "*.txt; *.doc;" gives "*.txt" and
// "*.doc". A piece of blanks alone is emptied by the first erase, since the search then returns
// npos.
std::vector<std::string> split_patterns(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    // The last piece has no semicolon after it, so its end is set to the size and start then
    // becomes size + 1, which stops the loop.
    while (start <= text.size()) {
        std::size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        std::string p = text.substr(start, end - start);
        p.erase(0, p.find_first_not_of(' '));
        p.erase(p.find_last_not_of(' ') + 1);
        if (!p.empty())
            out.push_back(p);
        start = end + 1;
    }
    return out;
}

// "Label\0pattern\0Label\0pattern\0\0"
std::vector<Filter> parse_filters(LPCSTR text)
{
    std::vector<Filter> out;
    if (!text)
        return out;
    while (*text) {
        Filter f;
        f.label = text;
        text += f.label.size() + 1;
        // A label without a pattern string after it ends the list and is dropped. Going on would
        // step past the closing double null.
        if (!*text)
            break;
        f.patterns = split_patterns(text);
        text += std::strlen(text) + 1;
        out.push_back(std::move(f));
    }
    return out;
}

bool has_wildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

bool is_dir(const std::string& path)
{
    // The error_code overload makes an unreadable path count as no directory instead of throwing
    // out of the window procedure.
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool exists(const std::string& path)
{
    std::error_code ec;
    return fs::exists(path, ec);
}

std::vector<std::string> current_patterns(HWND dlg, const FileDialog& fd)
{
    // Typed patterns win over the combo's filter. With neither in force the list shows all names,
    // so a caller without filters still gets a usable dialog.
    if (!fd.typed.empty())
        return fd.typed;
    int sel = static_cast<int>(SendDlgItemMessageA(dlg, kFilterCombo, CB_GETCURSEL, 0, 0));
    if (sel >= 0 && sel < static_cast<int>(fd.filters.size()))
        return fd.filters[static_cast<std::size_t>(sel)].patterns;
    return {"*"};
}

void fill_lists(HWND dlg, FileDialog& fd)
{
    std::vector<std::string> files, dirs;
    std::error_code ec;
    // An error in opening or reading the directory ends the loop, leaving whatever was gathered so
    // far; a directory that cannot be opened gives empty lists.
    for (fs::directory_iterator it(fd.dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        // Names starting with a dot are left out, directories included.
        if (name.empty() || name[0] == '.')
            continue;
        // Has its own error code, so an entry whose type cannot be read is treated as a file and
        // does not stop the listing through ec.
        std::error_code e2;
        if (it->is_directory(e2)) {
            dirs.push_back(name);
            continue;
        }
        for (const std::string& p : current_patterns(dlg, fd))
            if (wildcard_match(p.c_str(), name.c_str())) {
                files.push_back(name);
                // One match is enough; a file that fits two patterns, such as "*.c" and "*.*", is
                // listed once.
                break;
            }
    }
    HWND file_list = GetDlgItem(dlg, kFileList);
    HWND dir_list = GetDlgItem(dlg, kDirList);
    SendMessageA(file_list, LB_RESETCONTENT, 0, 0);
    SendMessageA(dir_list, LB_RESETCONTENT, 0, 0);
    for (const std::string& f : files)
        SendMessageA(file_list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.c_str()));
    // Compared in upper case, so "beta" comes between "Alpha" and "Gamma" rather than after both.
    std::sort(dirs.begin(), dirs.end(), [](const std::string& a, const std::string& b) {
        return to_upper(a) < to_upper(b);
    });
    // The root has no parent to offer. The test needs change_dir to leave exactly "/" for the
    // root.
    if (fd.dir != "/")
        SendMessageA(dir_list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("[..]"));
    // The brackets mark directories and are taken off again by open_selected_dir, so both places
    // must agree on the form.
    for (const std::string& d : dirs)
        SendMessageA(dir_list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(("[" + d + "]").c_str()));
    SetDlgItemTextA(dlg, kDirLabel, fd.dir.c_str());
}

void change_dir(HWND dlg, FileDialog& fd, const std::string& dir)
{
    std::error_code ec;
    // Folds "." and ".." by text alone: "/a/b/../c/" becomes "/a/c/", and the trailing slash is
    // dropped below. If no absolute path can be made, the name is kept as given.
    fs::path p = fs::absolute(fs::path(dir), ec).lexically_normal();
    fd.dir = ec ? dir : p.string();
    // The size test spares the root, whose only character is the slash.
    if (fd.dir.size() > 1 && fd.dir.back() == '/')
        fd.dir.pop_back();
    fill_lists(dlg, fd);
}

// The path a typed name stands for, relative to the dialog's directory;
// an existing entry found ignoring case is taken as it is written on disk.
std::string full_path(const FileDialog& fd, const std::string& name)
{
    // A name that starts with a slash stands by itself; others are joined to the directory on
    // show.
    std::string path = !name.empty() && name[0] == '/' ? name : path_join(fd.dir, name);
    return resolve_ci(fs::path(path).lexically_normal().string());
}

// The name with the default extension when it has none.
std::string with_default_ext(const FileDialog& fd, const std::string& path)
{
    const char* ext = fd.ofn->lpstrDefExt;
    // Any dot in the last component counts as an extension. With "txt" as the default, "notes"
    // becomes "notes.txt" while "notes.v2" stays as it is.
    if (!ext || !*ext || path_name(path).find('.') != std::string::npos)
        return path;
    return path + "." + ext;
}

bool warn(HWND dlg, const FileDialog& fd, const std::string& text, UINT type = MB_OK | MB_ICONEXCLAMATION)
{
    // True for a Yes answer alone, so a plain OK message yields false and callers ignore it.
    return MessageBoxA(dlg, text.c_str(), fd.caption.c_str(), type) == IDYES;
}

// OK pressed with the name edit's text: true when the dialog may end.
bool accept(HWND dlg, FileDialog& fd)
{
    std::string name = item_text(dlg, kFileName);
    name.erase(0, name.find_first_not_of(' '));
    name.erase(name.find_last_not_of(' ') + 1);
    if (name.empty())
        return false;
    if (has_wildcard(path_name(name))) {
        // A pattern: list by it (in the directory it names, if any).
        std::string dir = path_dir(name);
        fd.typed = split_patterns(path_name(name));
        if (!dir.empty() && is_dir(full_path(fd, dir)))
            change_dir(dlg, fd, full_path(fd, dir));
        else
            fill_lists(dlg, fd);
        SetDlgItemTextA(dlg, kFileName, path_name(name).c_str());
        return false;
    }
    std::string path = full_path(fd, name);
    // A directory is entered and the dialog stays open, with the edit cleared for the name of a
    // file in it.
    if (is_dir(path)) {
        change_dir(dlg, fd, path);
        SetDlgItemTextA(dlg, kFileName, "");
        return false;
    }
    // The name is tried as typed first, so an existing "Makefile" does not gain the default
    // extension. The extended name goes through full_path again to find an entry that differs in
    // case.
    if (!exists(path))
        path = full_path(fd, with_default_ext(fd, name));
    DWORD flags = fd.ofn->Flags;
    std::string parent = path_dir(path);
    // Checked whatever the caller's flags are; a file cannot be opened or created in a directory
    // that is missing.
    if (!parent.empty() && !is_dir(parent)) {
        warn(dlg, fd, name + "\nPath does not exist.\nCheck the path and try again.");
        return false;
    }
    // Taken after the extension was settled, so the questions below concern the final path.
    bool there = exists(path);
    if (!there && (flags & OFN_FILEMUSTEXIST)) {
        warn(dlg, fd, name + "\nFile not found.\nCheck the file name and try again.");
        return false;
    }
    // Reached for a missing file just when OFN_FILEMUSTEXIST is not set; answering No returns to
    // the dialog.
    if (!there && (flags & OFN_CREATEPROMPT) &&
        !warn(dlg, fd, name + "\nThis file does not exist.\nDo you want to create it?", MB_YESNO | MB_ICONQUESTION))
        return false;
    if (there && fd.save && (flags & OFN_OVERWRITEPROMPT) &&
        !warn(dlg, fd, path_name(path) + " already exists.\nDo you want to replace it?", MB_YESNO | MB_ICONEXCLAMATION))
        return false;
    fd.chosen = path;
    // The combo counts from 0 and the caller from 1. Without a selection CB_GETCURSEL gives -1,
    // which becomes 0.
    fd.filter_index = static_cast<DWORD>(SendDlgItemMessageA(dlg, kFilterCombo, CB_GETCURSEL, 0, 0) + 1);
    fd.read_only = IsDlgButtonChecked(dlg, kReadOnly) == BST_CHECKED;
    return true;
}

// Opens the directory chosen in the directory list ("[..]" = the parent).
void open_selected_dir(HWND dlg, FileDialog& fd)
{
    int sel = static_cast<int>(SendDlgItemMessageA(dlg, kDirList, LB_GETCURSEL, 0, 0));
    if (sel < 0)
        return;
    char buf[MAX_PATH];
    SendDlgItemMessageA(dlg, kDirList, LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(buf));
    std::string entry(buf);
    // Strips the brackets put on by fill_lists: "[src]" becomes "src" and "[..]" becomes "..".
    entry = entry.size() >= 2 ? entry.substr(1, entry.size() - 2) : entry;
    // An empty parent is taken as the root, so going up from a top-level directory ends at "/".
    if (entry == "..")
        change_dir(dlg, fd, path_dir(fd.dir).empty() ? "/" : path_dir(fd.dir));
    else
        change_dir(dlg, fd, path_join(fd.dir, entry));
}

INT_PTR CALLBACK_file(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam)
{
    FileDialog* fd = state_of<FileDialog>(dlg, msg, lparam);
    if (!fd)
        return FALSE;
    switch (msg) {
    case WM_INITDIALOG: {
        HWND combo = GetDlgItem(dlg, kFilterCombo);
        for (const Filter& f : fd->filters)
            SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.label.c_str()));
        DWORD index = fd->ofn->nFilterIndex;
        // nFilterIndex counts from 1: 2 selects row 1. Zero or a number beyond the list falls back
        // to the first filter.
        if (!fd->filters.empty())
            SendMessageA(combo, CB_SETCURSEL, index >= 1 && index <= fd->filters.size() ? index - 1 : 0, 0);
        std::string initial = fd->ofn->lpstrFile ? fd->ofn->lpstrFile : "";
        // The starting directory is the caller's initial directory, else the one named in
        // lpstrFile, else the current directory. An initial directory that does not exist leads
        // straight to the current one.
        std::string dir = fd->ofn->lpstrInitialDir && *fd->ofn->lpstrInitialDir ? fd->ofn->lpstrInitialDir : "";
        if (dir.empty() && !path_dir(initial).empty() && is_dir(resolve_ci(path_dir(initial))))
            dir = path_dir(initial);
        if (dir.empty() || !is_dir(resolve_ci(dir))) {
            std::error_code ec;
            dir = fs::current_path(ec).string();
        }
        std::string name = path_name(initial);
        // A wildcard in the initial name acts like a typed pattern. It has to be stored before
        // change_dir, which does the first listing.
        if (has_wildcard(name)) {
            fd->typed = split_patterns(name);
        }
        // Comes after the combo has been filled and its row chosen, because the listing takes its
        // patterns from there.
        change_dir(dlg, *fd, resolve_ci(dir));
        // Leaves a byte for the terminator. This bounds the typed text; the full path may be
        // longer and is measured again by copy_out.
        SendDlgItemMessageA(dlg, kFileName, EM_LIMITTEXT, fd->ofn->nMaxFile ? fd->ofn->nMaxFile - 1 : 0, 0);
        SetDlgItemTextA(dlg, kFileName, name.c_str());
        // The box is absent when the caller set OFN_HIDEREADONLY.
        if (GetDlgItem(dlg, kReadOnly))
            CheckDlgButton(dlg, kReadOnly, (fd->ofn->Flags & OFN_READONLY) ? BST_CHECKED : BST_UNCHECKED);
        HWND edit = GetDlgItem(dlg, kFileName);
        SetFocus(edit);
        SendMessageA(edit, EM_SETSEL, 0, -1);
        // FALSE keeps the focus set above; TRUE would let the dialog manager move it to its own
        // choice.
        return FALSE;
    }
    case WM_COMMAND: {
        int id = LOWORD(wparam);
        WORD code = HIWORD(wparam);
        switch (id) {
        case IDOK:
            // Enter arrives as IDOK while the focus stays in the list, whereas a click on OK has
            // moved the focus to the button and goes to accept.
            if (GetFocus() == GetDlgItem(dlg, kDirList))
                open_selected_dir(dlg, *fd);  // Enter on a directory opens it
            else if (accept(dlg, *fd))
                EndDialog(dlg, IDOK);
            return TRUE;
        case IDCANCEL:
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        case kFileList:
            if (code == LBN_SELCHANGE || code == LBN_DBLCLK) {
                int sel = static_cast<int>(SendDlgItemMessageA(dlg, kFileList, LB_GETCURSEL, 0, 0));
                if (sel >= 0) {
                    char buf[MAX_PATH];
                    SendDlgItemMessageA(dlg, kFileList, LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(buf));
                    SetDlgItemTextA(dlg, kFileName, buf);
                    // A double click first puts the name in the edit, because accept reads it from
                    // there and applies the same checks as OK.
                    if (code == LBN_DBLCLK && accept(dlg, *fd))
                        EndDialog(dlg, IDOK);
                }
            }
            return TRUE;
        case kDirList:
            if (code == LBN_DBLCLK)
                open_selected_dir(dlg, *fd);
            return TRUE;
        case kFilterCombo:
            if (code == CBN_SELCHANGE) {
                // Typed patterns take precedence, so the newly chosen filter would have no effect
                // if they were kept.
                fd->typed.clear();
                fill_lists(dlg, *fd);
            }
            return TRUE;
        default: return FALSE;
        }
    }
    default: return FALSE;
    }
}

dialog::Template layout(bool save, const std::string& caption, DWORD flags)
{
    Layout l(save ? "SaveFileDlg" : "OpenFileDlg", caption, 276, 146);
    l.label("File &name:", -1, 6, 6, 90, 9);
    l.edit(kFileName, 6, 16, 90, 12);
    l.list(kFileList, 6, 32, 90, 76);
    l.label("&Directories:", -1, 104, 6, 110, 9);
    l.label("", kDirLabel, 104, 18, 110, 9, SS_LEFTNOWORDWRAP);
    l.list(kDirList, 104, 32, 110, 76, LBS_NOTIFY);
    l.label(save ? "Save file as &type:" : "List files of &type:", -1, 6, 112, 90, 9);
    l.combo(kFilterCombo, 6, 122, 90, 60);
    if (!(flags & OFN_HIDEREADONLY))
        l.check("&Read only", kReadOnly, 104, 124, 80);
    l.button("OK", IDOK, 220, 6, 50, 14, true);
    l.button("Cancel", IDCANCEL, 220, 24, 50, 14);
    return l.get();
}

// Copies text into a caller's buffer of size bytes; false when it does not fit.
bool copy_out(LPSTR buffer, DWORD size, const std::string& text)
{
    // The terminator needs a byte too: five characters do not fit a size of 5 but fit 6. On
    // failure the buffer is left untouched.
    if (!buffer || size <= text.size())
        return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

BOOL run_file_dialog(LPOPENFILENAMEA ofn, bool save)
{
    set_error(0);
    if (!ofn || ofn->lStructSize != sizeof(OPENFILENAMEA)) {
        set_error(CDERR_STRUCTSIZE);
        return FALSE;
    }
    // The result has nowhere to go without a buffer, so the call fails before a window is shown.
    if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
        set_error(CDERR_INITIALIZATION);
        return FALSE;
    }
    FileDialog fd;
    fd.ofn = ofn;
    fd.save = save;
    fd.caption = ofn->lpstrTitle ? ofn->lpstrTitle : save ? "Save As" : "Open";
    fd.filters = parse_filters(ofn->lpstrFilter);
    dialog::Template tpl = layout(save, fd.caption, ofn->Flags);
    if (dialog::run_modal(tpl, ofn->hwndOwner, CALLBACK_file, reinterpret_cast<LPARAM>(&fd)) != IDOK)
        return FALSE;
    // A path that does not fit fails the whole call, and the caller's structure keeps its former
    // contents.
    if (!copy_out(ofn->lpstrFile, ofn->nMaxFile, fd.chosen)) {
        set_error(FNERR_BUFFERTOOSMALL);
        return FALSE;
    }
    std::string name = path_name(fd.chosen);
    // Offsets count from the start of the full path. For "/home/a.txt" the size is 11 and the name
    // takes 5, so the file offset is 6; the dot is at 1 in the name, which puts the extension at 6
    // + 1 + 1 = 8.
    ofn->nFileOffset = static_cast<WORD>(fd.chosen.size() - name.size());
    std::size_t dot = name.rfind('.');
    // Without a dot the extension offset points at the terminator, so reading there gives an empty
    // string.
    ofn->nFileExtension = static_cast<WORD>(dot == std::string::npos ? fd.chosen.size() : ofn->nFileOffset + dot + 1);
    // The title is optional: one that does not fit is not copied, and the call still succeeds.
    if (ofn->lpstrFileTitle)
        copy_out(ofn->lpstrFileTitle, ofn->nMaxFileTitle, name);
    // The filter in force when the dialog ended.
    if (!fd.filters.empty())
        ofn->nFilterIndex = fd.filter_index;
    // The flag is changed just when the box was on show, so a caller that hid it gets its own flag
    // back.
    if (!(ofn->Flags & OFN_HIDEREADONLY))
        ofn->Flags = fd.read_only ? (ofn->Flags | OFN_READONLY) : (ofn->Flags & ~OFN_READONLY);
    // Unless the caller forbids it, the whole process moves to the chosen file's directory, which
    // affects relative paths used later. A failure is reported on stderr and does not undo the
    // choice.
    if (!(ofn->Flags & OFN_NOCHANGEDIR)) {
        std::string dir = path_dir(fd.chosen);
        if (!dir.empty() && ::chdir(dir.c_str()) != 0)
            std::fprintf(stderr, "cannot change to %s\n", dir.c_str());
    }
    return TRUE;
}

}  // namespace

BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn) { return run_file_dialog(ofn, false); }
BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn) { return run_file_dialog(ofn, true); }
