/*
 * Runs the project search dialog and the search behind it, kept as an explicit stack of folders
 * that advances one small step at a time. Pressing Search reads the controls and sets a running
 * flag; the idle hook then calls dosearch, which pushes the first folder and steps until a message
 * waits or the stack is empty. A folder's projects are tested before its subfolders are pushed.
 * The dialog procedure, the stepper and the status helpers share g, while g_settings outlives the
 * dialog. Opening a result stores the chosen project before the dialog ends, and the command opens
 * it afterwards.
 */
#include "app/shell/search.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "app/shell/preview.h"
#include "planview/bars/dirbrowser.h"
#include "model/dirs.h"
#include "model/leconvert.h"
#include "model/lifecycle.h"
#include "model/project.h"
#include "model/recfile.h"
#include "model/settings.h"
#include "model/storehooks.h"
#include "model/strhelp.h"
#include "model/winutil.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/paths.h"
#include "platform/user.h"

namespace fs = std::filesystem;

namespace {

constexpr int ID_TEXT = 100, ID_DONAME = 101, ID_DOHDRVALS = 102, ID_DOHDRNOTES = 103, ID_DOCOMMENTS = 104,
              ID_PATH = 105, ID_SUBDIRS = 106, ID_BROWSE = 107, ID_RESULTS = 108, ID_STATUS = 109, ID_SEARCH = 110,
              ID_OPEN = 111, ID_CANCEL = 112, ID_PREVIEW = 113;

// MULT.HDR: a count word, then 436-byte records; the first four are the
// program's own and never searched.
constexpr std::size_t HDR_FIRST_SEARCHED = 2 + 4 * 436;
constexpr std::size_t HDR_REC = 436;
// Offsets within one record, not within the file: the first searched record starts at 2 + 4 * 436
// = 1746, so its state byte is at 1748 and its value fills bytes 1769 to 1797.
constexpr std::size_t HDR_STATE = 2, HDR_VALUE = 23, HDR_VALUE_LEN = 29;

struct Entry {
    std::string name;
    bool dir = false;
    // Kept apart from dir because is_directory follows links: a link to a folder has both flags
    // set, and the walk needs to tell it from a real folder.
    bool link = false;
};

// One folder of the walk: kind 0 looks for projects in it, kind 1 walks
// its subfolders.
struct Node {
    int kind = 0;
    // For kind 0: 0 means the folder is not read yet, 1 to 4 are the tests on the current project,
    // 5 moves on to the next project. For kind 1: 0 means not read yet, 1 means its entries are
    // being walked.
    int step = 0;
    std::string path;
    std::string project;
    std::vector<Entry> entries;
    // Index of the first entry not handled yet. It survives between steps, so a folder resumes
    // where it left off after a subfolder pushed above it is done.
    std::size_t next = 0;
};

struct SearchState {
    HWND dialog = nullptr;
    int running = 0;
    int found = 0;
    // Holds the whole position of the search, so a step can return to the message loop at any
    // point and the next one carries on.
    std::vector<Node> stack;  // the top is the back
    // False while running is set means that Search was pressed but dosearch has not yet set up the
    // first folder.
    bool started = false;
};
SearchState g;

SEARCH_SETTINGS g_settings;

bool ends_with_ci(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && iequals(std::string_view(s).substr(s.size() - tail.size()), tail);
}

// The entries of a folder in name order; those matching *.DIR only when
// projects_only.
std::vector<Entry> list_entries(const std::string& path, bool projects_only)
{
    std::vector<Entry> out;
    std::error_code ec;
    // The error_code overloads keep an unreadable folder from throwing: the loop ends and the
    // entries gathered so far, perhaps none, are returned.
    for (fs::directory_iterator it(path.empty() ? "/" : path, ec), end; !ec && it != end; it.increment(ec)) {
        Entry e;
        e.name = it->path().filename().string();
        if (projects_only && !ends_with_ci(e.name, ".DIR"))
            continue;
        // A separate error code, so that one entry whose type cannot be read counts as neither
        // link nor folder without ending the listing.
        std::error_code e2;
        e.link = it->is_symlink(e2);
        e.dir = it->is_directory(e2);
        out.push_back(std::move(e));
    }
    // The comparison is by byte value, so capitals come before small letters.
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return out;
}

std::string join(const std::string& dir, const std::string& name)
{
    return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

void set_status(const std::string& text)
{
    if (g.dialog)
        SetDlgItemTextA(g.dialog, ID_STATUS, text.c_str());
}

void show_searching(const std::string& path)
{
    // A path of up to 50 characters is shown whole; a longer one becomes its first 49 characters
    // and a "~", again 50 in all.
    std::string shown = path.size() > 50 ? path.substr(0, 49) + "~" : path;
    set_status("Searching " + shown + "...");
}

std::string found_text(const char* lead)
{
    return std::string(lead) + "  " + std::to_string(g.found) + (g.found == 1 ? " project found." : " projects found.");
}

void set_search_button(const char* text)
{
    if (g.dialog)
        SetDlgItemTextA(g.dialog, ID_SEARCH, text);
}

bool header_values_match(const std::string& project, const std::string& pattern)
{
    if (is_le_project(project) == 1)
        return false;
    std::string bytes;
    if (!read_whole_file(resolve_ci(join(project, "MULT.HDR")), bytes))
        return false;
    // The bound requires a complete record, so a cut-off record at the end of the file is ignored
    // rather than read past the end.
    for (std::size_t at = HDR_FIRST_SEARCHED; at + HDR_REC <= bytes.size(); at += HDR_REC) {
        if (bytes[at + HDR_STATE] != '0')
            continue;
        std::string value = bytes.substr(at + HDR_VALUE, HDR_VALUE_LEN);
        // Cuts the value at its first zero byte, so leftovers behind the terminator cannot match.
        // A value that fills all 29 bytes stays whole, because c_str adds its own terminator.
        value.resize(std::strlen(value.c_str()));
        if (text_contains(value, pattern))
            return true;
    }
    return false;
}

// The test of step 1 to 4 on the node's project.
bool project_matches(const Node& n)
{
    const SEARCH_SETTINGS& s = g_settings;
    const std::string& text = s.search_string;
    switch (n.step) {
    case 1: {
        std::string name = fs::path(n.project).filename().string();
        // Drops the ".DIR" ending, so "HOUSE.DIR" is searched as "HOUSE" and the text "dir" does
        // not match every project. The name has at least four characters, since list_entries let
        // only *.DIR through.
        return s.search_doname && text_contains(name.substr(0, name.size() - 4), text);
    }
    case 2: return s.search_dohdrvals && header_values_match(n.project, text);
    case 3:
        if (s.search_dohdrnotes)
            for (int i = 1; i <= 5; ++i)
                if (file_contains(resolve_ci(join(n.project, "HDRNOTE" + std::to_string(i) + ".TXT")), text))
                    return true;
        return false;
    case 4: return s.search_doprojcomments && file_contains(resolve_ci(join(n.project, "COMMENTS.TXT")), text);
    default: return false;
    }
}

void add_result(const std::string& project)
{
    // search_step leaves the remaining tests out after a match, so a project adds one to the count
    // and one line to the list however many of its texts match.
    ++g.found;
    // The list shows the path without ".DIR", and choose_selected and show_selected_preview later
    // split that same text into folder and project name. Changing its form here means changing
    // both of them.
    std::string shown = project.substr(0, project.size() - 4);
    if (g.dialog)
        SendDlgItemMessageA(g.dialog, ID_RESULTS, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
}

// The next project folder of a kind-0 node, else its turn to walk.
void next_project(Node& n)
{
    // A plain file named *.DIR is passed over. A link to a project folder is accepted, as only the
    // subfolder walk refuses links.
    while (n.next < n.entries.size()) {
        const Entry& e = n.entries[n.next++];
        if (e.dir) {
            n.project = join(n.path, e.name);
            n.step = 1;
            return;
        }
    }
    // The project list is no longer needed. Step 0 of kind 1 reads the folder again without the
    // *.DIR filter and sets next back to 0.
    n.entries.clear();
    n.kind = 1;
    n.step = 0;
}

// One step on the top node.
void search_step()
{
    // A reference into the stack: pop_back and push_back make it invalid, so each branch that uses
    // them returns without touching n again.
    Node& n = g.stack.back();
    if (n.kind == 0) {
        if (n.step == 0) {
            n.entries = list_entries(n.path, true);
            n.next = 0;
            n.step = 5;
            next_project(n);
        } else if (n.step == 5) {
            next_project(n);
        } else if (project_matches(n)) {
            add_result(n.project);
            n.step = 5;
        } else {
            // A failed or switched-off test leads to the next one, 1 to 2 to 3 to 4, and after 4
            // to step 5. Each test is a step of its own, so messages get a turn between reading
            // two kinds of files.
            n.step = n.step == 4 ? 5 : n.step + 1;
        }
        return;
    }
    // Checked only once the folder's own projects are done, so without subfolders the search still
    // covers the starting folder and then ends.
    if (!g_settings.search_dosubdirs) {
        g.stack.pop_back();
        return;
    }
    if (n.step == 0) {
        n.entries = list_entries(n.path, false);
        n.next = 0;
        n.step = 1;
        return;
    }
    if (n.next >= n.entries.size()) {
        g.stack.pop_back();
        return;
    }
    Entry e = n.entries[n.next++];
    // Projects are never walked into, and neither is a link to a folder:
    // one that leads back up would never end.
    if (!e.dir || e.link || ends_with_ci(e.name, ".DIR"))
        return;
    Node sub;
    sub.path = join(n.path, e.name);
    show_searching(sub.path);
    // The new folder is on top and is finished before its parent continues, which makes the walk
    // depth first in name order.
    g.stack.push_back(std::move(sub));
}

void stop_search()
{
    if (!g.running)
        return;
    // Dropping the stack gives up the position, so the next Search starts from the beginning.
    // Results already in the list stay and can still be opened.
    g.stack.clear();
    g.running = 0;
    g.started = false;
    set_status(found_text("Search stopped."));
    set_search_button("&Search");
}

std::string item_text(HWND dialog, int id) { return dlg_item_text(dialog, id); }

std::string default_search_path()
{
    std::string dir = program_dirs().program_dir;
    // Strips trailing separators but leaves a lone "/" as it is, since that names the root folder.
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}

void fill_controls(HWND dialog)
{
    const SEARCH_SETTINGS& s = g_settings;
    SetDlgItemTextA(dialog, ID_TEXT, s.search_string.c_str());
    // The limit of 79 characters, and 259 for the path, matches the cuts in read_controls and the
    // sizes 80 and 260 in search_read_settings.
    SendDlgItemMessageA(dialog, ID_TEXT, EM_LIMITTEXT, 79, 0);
    CheckDlgButton(dialog, ID_DONAME, s.search_doname ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, ID_DOHDRVALS, s.search_dohdrvals ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, ID_DOHDRNOTES, s.search_dohdrnotes ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, ID_DOCOMMENTS, s.search_doprojcomments ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemTextA(dialog, ID_PATH, (s.search_path.empty() ? default_search_path() : s.search_path).c_str());
    SendDlgItemMessageA(dialog, ID_PATH, EM_LIMITTEXT, 259, 0);
    CheckDlgButton(dialog, ID_SUBDIRS, s.search_dosubdirs ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, ID_PREVIEW, program_settings().windows.preview_show ? BST_CHECKED : BST_UNCHECKED);
}

// Runs only when a search is started, so changes made to the controls during a search count from
// the next one, and closing the dialog without searching leaves the settings as they were.
void read_controls(HWND dialog)
{
    SEARCH_SETTINGS& s = g_settings;
    s.search_string = item_text(dialog, ID_TEXT).substr(0, 79);
    s.search_doname = IsDlgButtonChecked(dialog, ID_DONAME) == BST_CHECKED;
    s.search_dohdrvals = IsDlgButtonChecked(dialog, ID_DOHDRVALS) == BST_CHECKED;
    s.search_dohdrnotes = IsDlgButtonChecked(dialog, ID_DOHDRNOTES) == BST_CHECKED;
    s.search_doprojcomments = IsDlgButtonChecked(dialog, ID_DOCOMMENTS) == BST_CHECKED;
    std::string path = item_text(dialog, ID_PATH).substr(0, 259);
    fix_backslash(path, 0);
    s.search_path = path;
    s.search_dosubdirs = IsDlgButtonChecked(dialog, ID_SUBDIRS) == BST_CHECKED;
}

void show_selected_preview(HWND dialog)
{
    HWND list = GetDlgItem(dialog, ID_RESULTS);
    int sel = static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0));
    // LB_GETCURSEL gives -1 when nothing is selected; the preview is then left as it is.
    if (sel < 0)
        return;
    fs::path p(list_item_text(list, sel));
    preview_show((p.parent_path().string() + "/").c_str(), to_upper(p.filename().string()).c_str(), 0);
}

// Open: the selected project becomes the chosen one.
bool choose_selected(HWND dialog)
{
    HWND list = GetDlgItem(dialog, ID_RESULTS);
    int sel = static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0));
    if (sel < 0)
        return false;
    // Stopping first keeps the idle hook from adding further results once a project is chosen.
    stop_search();
    fs::path p(list_item_text(list, sel));
    // The entry "/jobs/house" gives the name "HOUSE" and the folder "/jobs/". These must be stored
    // before the dialog ends with 1, because search_project_cmd then goes straight to opening the
    // project.
    project_state().chosen_name = to_upper(p.filename().string());
    project_state().chosen_dir = p.parent_path().string() + "/";
    program_dirs().projects_dir = project_state().chosen_dir;
    return true;
}

void end_search_dlg(HWND dialog, int result)
{
    // The search is stopped while g.dialog is still set, as the status and button updates need it.
    // Clearing it afterwards makes is_search_dlg fail for this window.
    stop_search();
    preview_destroy();
    g.dialog = nullptr;
    EndDialog(dialog, result);
}

INT_PTR SearchDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        // A fresh state for each dialog: no search running, no folders left on the stack, and a
        // count of zero.
        g = SearchState{};
        g.dialog = dialog;
        center_window(dialog);
        fill_controls(dialog);
        if (program_settings().windows.preview_show) {
            preview_create(dialog, 0);
            preview_show(nullptr, nullptr, 0);
        }
        // The focus goes to the search text after the preview is up, so
        // that typing goes into the text.
        SendDlgItemMessageA(dialog, ID_TEXT, EM_SETSEL, 0, -1);
        SetFocus(GetDlgItem(dialog, ID_TEXT));
        // FALSE tells the dialog manager that the focus has been set here; with TRUE it would move
        // it to its default control.
        return FALSE;
    case WM_CLOSE: end_search_dlg(dialog, 0); return TRUE;
    case WM_COMMAND: {
        int id = LOWORD(wparam), code = HIWORD(wparam);
        switch (id) {
        case ID_SEARCH:
            if (g.running) {
                stop_search();
            } else {
                read_controls(dialog);
                // No searching happens here. The flag lets project_search_idle call dosearch once
                // the message queue is empty, and started being false makes that call set up a new
                // search.
                g.running = 1;
                g.started = false;
            }
            return TRUE;
        case ID_BROWSE: {
            std::string dir;
            if (run_dirbrowser(dialog, "Search For Project", dir))
                SetDlgItemTextA(dialog, ID_PATH, dir.c_str());
            return TRUE;
        }
        case ID_RESULTS:
            if (code == LBN_DBLCLK) {
                if (choose_selected(dialog))
                    end_search_dlg(dialog, 1);
            } else if (code == LBN_SELCHANGE && program_settings().windows.preview_show) {
                show_selected_preview(dialog);
            }
            return TRUE;
        case ID_OPEN:
        case IDOK:
            if (choose_selected(dialog))
                end_search_dlg(dialog, 1);
            return TRUE;
        case ID_CANCEL:
        case IDCANCEL: end_search_dlg(dialog, 0); return TRUE;
        case ID_PREVIEW:
            // Goes straight into the program settings, unlike the search options, and so holds
            // even if the dialog is cancelled.
            program_settings().windows.preview_show = IsDlgButtonChecked(dialog, ID_PREVIEW) == BST_CHECKED;
            if (program_settings().windows.preview_show) {
                preview_create(dialog, 0);
                show_selected_preview(dialog);
            } else {
                preview_destroy();
            }
            return TRUE;
        default: return FALSE;
        }
    }
    default: return FALSE;
    }
}

}  // namespace

SEARCH_SETTINGS& search_settings() { return g_settings; }

void search_read_settings()
{
    SEARCH_SETTINGS& s = g_settings;
    ini_get_string(INI_SECTION, "search_string", "", 80, s.search_string);
    ini_get_bool(INI_SECTION, "search_doname", 1, s.search_doname);
    ini_get_bool(INI_SECTION, "search_dohdrvals", 1, s.search_dohdrvals);
    ini_get_bool(INI_SECTION, "search_dohdrnotes", 0, s.search_dohdrnotes);
    ini_get_bool(INI_SECTION, "search_doprojcomments", 0, s.search_doprojcomments);
    ini_get_string(INI_SECTION, "search_path", default_search_path().c_str(), 260, s.search_path);
    ini_get_bool(INI_SECTION, "search_dosubdirs", 0, s.search_dosubdirs);
}

void search_write_settings()
{
    const SEARCH_SETTINGS& s = g_settings;
    ini_put_string(INI_SECTION, "search_string", s.search_string.c_str());
    ini_put_bool(INI_SECTION, "search_doname", s.search_doname);
    ini_put_bool(INI_SECTION, "search_dohdrvals", s.search_dohdrvals);
    ini_put_bool(INI_SECTION, "search_dohdrnotes", s.search_dohdrnotes);
    ini_put_bool(INI_SECTION, "search_doprojcomments", s.search_doprojcomments);
    ini_put_string(INI_SECTION, "search_path", (s.search_path.empty() ? default_search_path() : s.search_path).c_str());
    ini_put_bool(INI_SECTION, "search_dosubdirs", s.search_dosubdirs);
}

int search_is_running() { return g.running; }

// The test for null matters because g.dialog is null while no dialog is open, and a null window
// would otherwise count as the search dialog.
int is_search_dlg(HWND window) { return window && window == g.dialog ? 1 : 0; }

void dosearch()
{
    if (!g.running)
        return;
    // Done once per search. Later calls for the same search skip it and continue with the stack as
    // the last call left it.
    if (!g.started) {
        g.started = true;
        g.found = 0;
        g.stack.clear();
        Node first;
        first.path = g_settings.search_path.empty() ? default_search_path() : g_settings.search_path;
        if (g.dialog)
            SendDlgItemMessageA(g.dialog, ID_RESULTS, LB_RESETCONTENT, 0, 0);
        preview_show(nullptr, nullptr, 0);
        show_searching(first.path);
        set_search_button("&Stop");
        g.stack.push_back(std::move(first));
    }
    MSG waiting;
    while (!g.stack.empty()) {
        search_step();
        // The message is only looked at, so the dialog's own loop still receives it. The check
        // follows a step, so each call makes progress even under constant input. If the last step
        // emptied the stack while a message waits, the next call skips the loop and finishes.
        if (PeekMessageA(&waiting, nullptr, 0, 0, PM_NOREMOVE))
            return;
    }
    g.running = 0;
    g.started = false;
    set_status(found_text("Done searching."));
    set_search_button("&Search");
}

void project_search_idle(HWND dialog)
{
    if (is_search_dlg(dialog) && search_is_running())
        dosearch();
}

int search_project_cmd(HWND main)
{
    enable_planwindow(0);
    worldmap_enable(0);
    // Blocks until EndDialog; the search runs meanwhile through project_search_idle. The plan
    // window and world map are disabled for that time and enabled again before a project is
    // opened.
    INT_PTR r = DialogBoxParamA(reinterpret_cast<HINSTANCE>(1), "SearchDlg", main, SearchDlgProc, 0);
    enable_planwindow(1);
    worldmap_enable(1);
    UpdateWindow(main);
    if (r == 1)
        openproj_cmd(main, 0);
    return 1;
}

int text_contains(const std::string& text, const std::string& pattern)
{
    if (text.empty() || pattern.empty())
        return 0;
    // The cast to unsigned char is needed because toupper is undefined for the negative values
    // that characters above 127 can have.
    auto up = [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); };
    auto it = std::search(text.begin(), text.end(), pattern.begin(), pattern.end(),
                          [&](char a, char b) { return up(a) == up(b); });
    return it != text.end() ? 1 : 0;
}

int file_contains(const std::string& path, const std::string& pattern)
{
    if (pattern.empty())
        return 0;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return 0;
    // Reads the whole file at once, so a match may cross a line break, but only if the pattern
    // holds the same line break bytes.
    std::string text{std::istreambuf_iterator<char>(in), {}};
    return text_contains(text, pattern);
}
