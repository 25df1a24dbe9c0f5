/*
 * Keeps the recent projects in the program settings and mirrors them in the first submenu of the
 * main window. Adding or removing an entry edits the settings' array in place and then calls
 * sync_recent_menu, which strips the old menu items and appends new ones. The menu code shares
 * g_menu_window and g_separator_pos; until build_recent_menu or remove_recent_menu has handed over
 * a window, syncing does nothing.
 */
#include "model/recent.h"

#include <algorithm>

#include "model/dirs.h"
#include "model/settings.h"
#include "model/strhelp.h"
#include "platform/menu.h"
#include "platform/paths.h"

namespace {

// Upper-cases the project name of an entry; the directory keeps its case.
std::string upper_entry(std::string_view entry)
{
    std::string name = path_name(entry);
    std::size_t cut = entry.size() - name.size();
    return std::string(entry.substr(0, cut)) + to_upper(name);
}

template <typename Entries>
auto& entry(Entries& entries, int i)
{
    return entries[static_cast<std::size_t>(i)];
}

// Returns the first match below limit, which must not exceed the number of slots. Blank slots are
// passed over, so they match no path.
int find_entry(std::string_view path, int limit)
{
    const auto& entries = program_settings().recent_projects;
    for (int i = 0; i < limit; ++i)
        if (!entry(entries, i).empty() && same_recent_entry(entry(entries, i), path))
            return i;
    return -1;
}

}  // namespace

std::string recent_entry_of(std::string_view projects_dir, std::string_view name)
{
    std::string entry = std::string(projects_dir) + to_upper(name);
    return entry.substr(0, RECENT_TEXT_SIZE - 1);
}

bool same_recent_entry(std::string_view a, std::string_view b)
{
    return path_dir(a) == path_dir(b) && iequals(path_name(a), path_name(b));
}

void add_recent_project()
{
    if (is_regressionrun() || program_settings().max_pp == 0)
        return;
    const PROGRAM_DIRS& d = program_dirs();
    add_recent_path(recent_entry_of(d.projects_dir, d.project_name));
}

void add_recent_path(std::string_view path)
{
    PROGRAM_SETTINGS& s = program_settings();
    int max_pp = std::clamp(s.max_pp, 0, MAX_RECENT_PROJECTS);
    if (max_pp == 0)
        return;
    auto& entries = s.recent_projects;
    std::string p = upper_entry(path).substr(0, RECENT_TEXT_SIZE - 1);
    int k = find_entry(p, max_pp);
    if (k == 0)
        return;
    // Entries above the found one (or all but the last) move one place down.
    for (int i = k > 0 ? k - 1 : max_pp - 2; i >= 0; --i)
        entry(entries, i + 1) = entry(entries, i);
    // The copying above runs from the bottom up, so no entry is overwritten before it has moved.
    // With max_pp 4, a match at 2 moves 1 and 0 down over it; no match moves 2, 1 and 0, and entry
    // 3 is lost.
    entries[0] = p;
    for (int i = 0; i < max_pp; ++i)
        if (!entry(entries, i).empty())
            entry(entries, i) = upper_entry(entry(entries, i));
    sync_recent_menu();
}

void remove_recent_project(std::string_view path)
{
    // Searches all slots, so an entry beyond a lowered max_pp, which the menu does not show, can
    // be dropped too.
    int k = find_entry(path, MAX_RECENT_PROJECTS);
    if (k < 0)
        return;
    entry(program_settings().recent_projects, k).clear();
    compact_recent_list();
    sync_recent_menu();
}

void compact_recent_list()
{
    auto& entries = program_settings().recent_projects;
    std::size_t next = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].empty())
            continue;
        // A string is not moved onto itself, which could lose its text.
        if (i != next)
            entries[next] = std::move(entries[i]);
        ++next;
    }
    // Moved-from strings have no defined text, so the tail is cleared: from A, blank, B the list
    // becomes A, B and slot 2 is emptied.
    for (; next < entries.size(); ++next)
        entries[next].clear();
}

std::string recent_menu_label(int i)
{
    if (i < 0 || i >= MAX_RECENT_PROJECTS)
        return {};
    std::string doubled;
    double_ampersands(entry(program_settings().recent_projects, i), doubled);
    // The single & makes the digit the item's access key; a doubled one shows as a plain &.
    return "&" + std::to_string(i + 1) + " " + doubled;
}

namespace {

// The main window whose File menu shows the list, and the position of the
// separator put before the list's items (-1 when there is none).
HWND g_menu_window = nullptr;
int g_separator_pos = -1;

HMENU file_menu()
{
    HMENU bar = g_menu_window ? GetMenu(g_menu_window) : nullptr;
    return bar ? GetSubMenu(bar, 0) : nullptr;
}

// Takes the list's items and their separator out of the File menu.
void strip_recent_items(HMENU file)
{
    // The items go first: they were appended after the separator, so its recorded position still
    // holds.
    for (int i = 0; i < MAX_RECENT_PROJECTS; ++i)
        DeleteMenu(file, static_cast<UINT>(ID_RECENT_FIRST + i), MF_BYCOMMAND);
    if (g_separator_pos >= 0 && g_separator_pos < GetMenuItemCount(file)) {
        UINT state = GetMenuState(file, static_cast<UINT>(g_separator_pos), MF_BYPOSITION);
        // The failure value 0xFFFFFFFF has the separator bit set too, so it is ruled out first.
        if (state != 0xFFFFFFFF && (state & MF_SEPARATOR))
            DeleteMenu(file, static_cast<UINT>(g_separator_pos), MF_BYPOSITION);
    }
    g_separator_pos = -1;
}

// Appends a separator and one item per non-empty entry (entry i always
// bears command 1501 + i).
void append_recent_items(HMENU file)
{
    const PROGRAM_SETTINGS& s = program_settings();
    int max_pp = std::clamp(s.max_pp, 0, MAX_RECENT_PROJECTS);
    for (int i = 0; i < max_pp; ++i) {
        if (entry(s.recent_projects, i).empty())
            continue;
        // Made at the first non-empty entry, so an empty list gets no separator. The item count
        // before appending is the position the separator gets.
        if (g_separator_pos < 0) {
            g_separator_pos = GetMenuItemCount(file);
            AppendMenuA(file, MF_SEPARATOR, 0, nullptr);
        }
        AppendMenuA(file, MF_STRING, static_cast<UINT_PTR>(ID_RECENT_FIRST + i), recent_menu_label(i).c_str());
    }
}

}  // namespace

void build_recent_menu(HWND main_window)
{
    compact_recent_list();
    for (std::string& e : program_settings().recent_projects)
        if (!e.empty())
            e = upper_entry(e);
    if (main_window != g_menu_window)
        g_separator_pos = -1;
    g_menu_window = main_window;
    if (HMENU file = file_menu()) {
        strip_recent_items(file);
        append_recent_items(file);
    }
}

// The window stays remembered, so a later sync_recent_menu puts the items back.
void remove_recent_menu(HWND main_window)
{
    if (main_window != g_menu_window)
        g_separator_pos = -1;
    g_menu_window = main_window;
    if (HMENU file = file_menu())
        strip_recent_items(file);
}

void sync_recent_menu()
{
    if (HMENU file = file_menu()) {
        strip_recent_items(file);
        append_recent_items(file);
    }
}
