/*
 * Maintains one shared list of title and name pairs, kept in the settings file under numbered
 * keys, and prints it as the heading lines of a report. Loading empties and refills the list,
 * printing reloads it, looks up the current value for each name and empties it again, and storing
 * writes it back on request before emptying it. Changes made to the list must therefore be stored
 * before anything prints, because printing replaces them with what the settings file holds.
 */
#include "estimating/reportheaders.h"

#include <algorithm>

#include "materials/listing.h"
#include "model/dirs.h"
#include "model/header.h"
#include "model/namelist.h"
#include "model/settings.h"
#include "platform/paths.h"

namespace {

constexpr int TITLE_CHARS = 40;
constexpr int NAME_CHARS = 19;

struct DefaultHeader {
    const char* title;
    const char* name;
};
constexpr DefaultHeader DEFAULT_HEADERS[] = {
    {"PROJECT", "PROJECT:"},
    {"ADDRESS", "ADDRESS:"},
    {"ARCHITECT", "ARCHITECT:"},
    {"FILENAME", "%FILENAME"},
};

std::string title_key(int i) { return strprintf("rh_%d_title", i); }
std::string name_key(int i) { return strprintf("rh_%d_name", i); }

void write_defaults()
{
    SettingsBatch batch;
    int i = 0;
    for (const DefaultHeader& d : DEFAULT_HEADERS) {
        ini_put_string(REPORT_HEADERS_SECTION, title_key(i).c_str(), d.title);
        ini_put_string(REPORT_HEADERS_SECTION, name_key(i).c_str(), d.name);
        ++i;
    }
    ini_put_int(REPORT_HEADERS_SECTION, "numreportheaders", i);
}

}  // namespace

ReportHeaderList& reportheaders_list()
{
    static ReportHeaderList list;
    return list;
}

int reportheaders_list_initialize()
{
    ReportHeaderList& list = reportheaders_list();
    list.clear();
    // A count of -1 means that no count is stored. A stored 0 is a valid empty list and does not
    // bring the defaults back.
    int count = -1;
    ini_get_int(REPORT_HEADERS_SECTION, "numreportheaders", -1, count);
    if (count == -1) {
        write_defaults();
        ini_get_int(REPORT_HEADERS_SECTION, "numreportheaders", -1, count);
    }
    for (int i = 0; i < count; ++i) {
        REPORTHEADER_NODE node;
        ini_get_string(REPORT_HEADERS_SECTION, title_key(i).c_str(), "", TITLE_CHARS + 1, node.title);
        ini_get_string(REPORT_HEADERS_SECTION, name_key(i).c_str(), "", NAME_CHARS + 1, node.name);
        list.push_back(std::move(node));
    }
    return 1;
}

std::string reportheader_value(const std::string& name)
{
    if (iequals(name, "%COMPANYNAME"))
        return program_settings().cmpnyname;
    if (iequals(name, "%FILENAME"))
        return program_dirs().project_name;
    // Zero-filled, so the result is an empty string when the lookup writes nothing.
    char text[64] = {};
    h_find_value(name.c_str(), text);
    return text;
}

int reportheaders_write(std::FILE* stream, int min_width, int* longest)
{
    reportheaders_list_initialize();
    ReportHeaderList& list = reportheaders_list();
    int l = 0;
    for (const REPORTHEADER_NODE& n : list)
        l = std::max(l, static_cast<int>(n.title.size()));
    if (longest)
        *longest = l;
    const int w = std::max(l, min_width);
    for (const REPORTHEADER_NODE& n : list) {
        const std::string value = reportheader_value(n.name);
        std::string line = n.title + ": ";
        const int pad = w - static_cast<int>(n.title.size());
        if (pad > 0)
            line.append(static_cast<std::size_t>(pad), ' ');
        // The title, padding and ": " take w + 2 characters, which leaves 77 - w of the 79 for the
        // value. With the default titles and min_width 0, w is 9 for ARCHITECT, PROJECT gets 2
        // spaces and 68 characters remain. The twin line keeps the whole value.
        const int room = 77 - w;
        if (room >= 1)
            line += value.substr(0, static_cast<std::size_t>(room));
        report_put(stream, line + "\n");
        report_put_twin(n.title + ":\t" + value + "\n");
    }
    list.clear();
    return 1;
}

int reportheaders_list_store(int save)
{
    ReportHeaderList& list = reportheaders_list();
    if (save == 1) {
        SettingsBatch batch;
        // Clearing first removes the higher numbered keys that a longer earlier list would leave
        // behind.
        ini_clear_section(REPORT_HEADERS_SECTION);
        int i = 0;
        for (const REPORTHEADER_NODE& n : list) {
            ini_put_string(REPORT_HEADERS_SECTION, title_key(i).c_str(), n.title.c_str());
            ini_put_string(REPORT_HEADERS_SECTION, name_key(i).c_str(), n.name.c_str());
            ++i;
        }
        ini_put_int(REPORT_HEADERS_SECTION, "numreportheaders", i);
    }
    list.clear();
    return 1;
}

void namelists_clear()
{
    for (int list = 0; list < 3; ++list)
        namelist_clear(list);
}
