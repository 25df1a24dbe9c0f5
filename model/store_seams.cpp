/*
 * Holds the coverage rebuild, the main window handle and the object name check that other code
 * sets, and answers a range of view and dialog calls with empty bodies or neutral values. The real
 * work is the name check, which walks the section list and then asks the installed object check.
 */
#include "model/store_seams.h"

#include <cstring>
#include <string>

#include "model/message.h"
#include "model/sections.h"
#include "platform/paths.h"

namespace {
CoverageRebuild g_coverage_rebuild = nullptr;
}
void set_coverage_rebuild(CoverageRebuild rebuild) { g_coverage_rebuild = rebuild; }
int run_coverage_rebuild(int kind) { return g_coverage_rebuild ? g_coverage_rebuild(kind) : 0; }
void free_helplinepnts() {}
void rebuild_helplinepnts() {}
int helplines_exist() { return 0; }
void free_helplist(HDC, int) {}
void enable_planwindow(int) {}
namespace {
HWND g_main_window = nullptr;
ObjectNameTaken g_object_name_taken = nullptr;
}
HWND main_window_handle() { return g_main_window; }
void set_main_window_handle(HWND hwnd) { g_main_window = hwnd; }

void set_objectname_check(ObjectNameTaken check) { g_object_name_taken = check; }

int check_uniquename(const char* name, int show)
{
    // A null name is handled as empty text.
    std::string wanted = name ? name : "";
    for (auto& n : sec_list()) {
        std::string have = n->rec.name;
        while (!have.empty() && have.back() == ' ')
            have.pop_back();
        // Trailing blanks are already gone, so a name of blanks only is empty here and the erase
        // does nothing. "  Main  " has become "  Main" and now turns into "Main".
        have.erase(0, have.find_first_not_of(' '));
        // The cut follows the trimming, so leading blanks do not use up the permitted length.
        if (iequals(have.substr(0, SECT_NAME_LEN), wanted)) {
            if (show) {
                std::string text = "WARNING: " + wanted + " already exists (roof).";
                show_message(text.c_str());
            }
            return 0;
        }
    }
    if (g_object_name_taken && g_object_name_taken(wanted.c_str())) {
        if (show) {
            std::string text = "WARNING: " + wanted + " already exists (object).";
            show_message(text.c_str());
        }
        return 0;
    }
    return 1;
}
int run_roofname_dlg(HWND, int) { return 0; }
void get_roofname(char* name)
{
    // Only the terminator is written, so a buffer of one character is enough.
    if (name)
        name[0] = '\0';
}
void set_rooflist_name(const char*) {}
void get_rooflist_name(char* name)
{
    if (name)
        name[0] = '\0';
}
void set_rooflist_exclude(const char*) {}
void set_rooflist_mask(int) {}
int run_rooflist_dlg(HWND, int) { return 0; }
void get_planview_window(double& xmax, double& ymax, double& xmin, double& ymin)
{
    xmax = ymax = xmin = ymin = -1;
}
void draw_dimen(HDC, const void*, int) {}
void draw_note(HDC, const void*, int) {}
void draw_arrow(HDC, const void*, int) {}
