/*
 * Keeps what the project store gets from other libraries, each item null until it is set, together
 * with a running count of plane builds. The name check asks the section names first and the
 * installed object check second.
 */
#include "model/storehooks.h"

#include <cstring>
#include <string>

#include "model/message.h"
#include "model/sectnames.h"
#include "platform/paths.h"

namespace {
CoverageRebuild g_coverage_rebuild = nullptr;
}
void set_coverage_rebuild(CoverageRebuild rebuild) { g_coverage_rebuild = rebuild; }
int run_coverage_rebuild(int kind) { return g_coverage_rebuild ? g_coverage_rebuild(kind) : 0; }
namespace {
std::uint64_t g_planes_builds = 0;
}
// The count only goes up, so a cache is current exactly when the count it stored equals this one.
void count_planes_build() { ++g_planes_builds; }
std::uint64_t planes_builds() { return g_planes_builds; }
namespace {
HWND g_main_window = nullptr;
ObjectNameTaken g_object_name_taken = nullptr;
}
HWND main_window_handle() { return g_main_window; }
void set_main_window_handle(HWND hwnd) { g_main_window = hwnd; }

void set_objectname_check(ObjectNameTaken check) { g_object_name_taken = check; }

int check_uniquename(const char* name, int show)
{
    std::string wanted = name ? name : "";
    // The first holder found ends the check, so a name borne by both a section and an object gives
    // one warning, the roof one.
    if (sect_name_exists(wanted.c_str())) {
        if (show) {
            std::string text = "WARNING: " + wanted + " already exists (roof).";
            show_message(text.c_str());
        }
        return 0;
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
