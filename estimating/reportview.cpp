/*
 * Finds the text file of a report and shows it line by line in a dialog's list box. The folder
 * comes from the settings or the project, the file search works inside that folder, and the dialog
 * loader opens whatever the search returns. The current report name is shared state: the search
 * reads it for flag 1, and the loader rewrites it after each load, or clears it on failure.
 */
#include "estimating/reportview.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "estimating/repinfo.h"
#include "materials/listing.h"
#include "model/dirs.h"
#include "model/gdiobjects.h"
#include "model/settings.h"
#include "platform/controls.h"
#include "platform/paths.h"
#include "platform/user.h"

namespace fs = std::filesystem;

namespace {

constexpr int LIST_LINE = 99;

bool ends_with_ci(const std::string& text, const std::string& tail)
{
    // The size test comes first because the subtraction is unsigned and would wrap for a text
    // shorter than the tail.
    return text.size() >= tail.size() && iequals(std::string_view(text).substr(text.size() - tail.size()), tail);
}

}  // namespace

std::string report_folder()
{
    const PROGRAM_SETTINGS& s = program_settings();
    if (s.usereportdir)
        return with_trailing_sep(s.reportdir);
    const PROGRAM_DIRS& d = program_dirs();
    return d.projects_dir + d.project_name + ".DIR" + PATH_SEP;
}

int find_report_file(std::string& path, std::string& name, int flag)
{
    const std::string folder = report_folder();
    // This branch does not check that the file exists; a missing one shows up when the caller
    // opens it.
    if (flag == 1) {
        if (current_report_name().empty())
            return 0;
        name = current_report_name() + ".TXT";
        path = folder + name;
        return 1;
    }
    const std::string project = program_dirs().project_name;
    const REPINFO_REC current = current_report_options();
    for (const REPINFO_REC& t : repinfo_list()) {
        if (!t.same_options(current))
            continue;
        const std::string candidate = project + "_" + t.name + ".TXT";
        const std::string found = resolve_ci(folder + candidate);
        if (fs::is_regular_file(found)) {
            name = path_name(found);
            path = found;
            return 1;
        }
    }
    // With an error code, a folder that cannot be opened gives an empty loop and the result 0, not
    // an exception.
    std::error_code ec;
    fs::file_time_type newest{};
    std::string best;
    const std::string prefix = project + "_";
    for (const fs::directory_entry& e : fs::directory_iterator(without_trailing_sep(folder), ec)) {
        if (!e.is_regular_file(ec))
            continue;
        const std::string n = e.path().filename().string();
        // The length test keeps prefix and extension from sharing characters: for project "A" the
        // prefix "A_" needs names of at least 6 characters.
        if (n.size() < prefix.size() + 4 || !iequals(std::string_view(n).substr(0, prefix.size()), prefix) ||
            !ends_with_ci(n, ".TXT"))
            continue;
        if (n.size() >= 8 && ends_with_ci(n, "_TAB.TXT"))
            continue;
        const fs::file_time_type t = e.last_write_time(ec);
        // The first file is taken whatever its time, since the clock's zero may lie later. Equal
        // times go to the smaller name, so directory order does not matter.
        if (best.empty() || t > newest || (t == newest && n < best)) {
            best = n;
            newest = t;
        }
    }
    if (best.empty())
        return 0;
    name = best;
    path = folder + best;
    return 1;
}

void viewreports_load(HWND dialog, int flag)
{
    EnableWindow(GetDlgItem(dialog, 104), FALSE);
    HWND list = GetDlgItem(dialog, 120);
    SendMessageA(list, WM_SETFONT, reinterpret_cast<WPARAM>(list_font()), 0);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    std::string path, name;
    auto add = [&](const std::string& line) {
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    };
    if (!find_report_file(path, name, flag)) {
        current_report_name().clear();
        add("Report has not been generated.");
        SetWindowTextA(dialog, "View Reports");
        return;
    }
    std::FILE* f = std::fopen(path.c_str(), "rt");
    if (!f) {
        current_report_name().clear();
        add(strprintf("Could not open report file %s.", name.c_str()));
        SetWindowTextA(dialog, "View Reports");
        return;
    }
    // Stored without its extension, because a later search with flag 1 appends ".TXT" again.
    current_report_name() = name.size() >= 4 ? name.substr(0, name.size() - 4) : std::string();
    char buf[LIST_LINE + 1];
    // A line longer than 99 characters continues in the next row: 150 characters give rows of 99
    // and 51.
    while (std::fgets(buf, sizeof buf, f)) {
        std::string line(buf);
        line.erase(std::remove_if(line.begin(), line.end(), [](char c) { return c == '\n' || c == '\f' || c == '\r'; }),
                   line.end());
        add(line);
    }
    std::fclose(f);
    SetWindowTextA(dialog, strprintf("View Reports - %s", name.c_str()).c_str());
}

