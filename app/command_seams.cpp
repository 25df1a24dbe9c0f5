#include "app/command_seams.h"

#include <algorithm>

#include "platform/seam_recording.h"
#include "platform/user.h"

namespace seams {
std::vector<std::string>& calls()
{
    static std::vector<std::string> c;
    return c;
}
std::vector<std::pair<int, int>>& buttons() { return view_seams::buttons(); }
void clear()
{
    calls().clear();
    answers().clear();
    view_seams::clear();
}
bool called(const std::string& name)
{
    auto& c = calls();
    return std::find(c.begin(), c.end(), name) != c.end() || view_seams::called(name);
}
std::map<std::string, int>& answers()
{
    static std::map<std::string, int> a;
    return a;
}
}  // namespace seams

namespace {
void note(const char* name)
{
    if (seam_recording())
        seams::calls().emplace_back(name);
}
int answer(const char* name, int neutral)
{
    auto& a = seams::answers();
    auto it = a.find(name);
    return it == a.end() ? neutral : it->second;
}
}  // namespace

int copyroof_fn(HWND)
{
    note("copyroof_fn");
    return answer("copyroof_fn", 0);
}
int section_defaults_sheet(HWND, int)
{
    note("section_defaults_sheet");
    return answer("section_defaults_sheet", 0);
}
int inspect_hierarchy_fn(HWND)
{
    note("inspect_hierarchy_fn");
    return answer("inspect_hierarchy_fn", 0);
}
int exportreport_fn(HWND)
{
    note("exportreport_fn");
    return answer("exportreport_fn", 0);
}
int exportpanels_fn(HWND)
{
    note("exportpanels_fn");
    return answer("exportpanels_fn", 0);
}
int matinout_export_fn()
{
    note("matinout_export_fn");
    return answer("matinout_export_fn", 0);
}
int matinout_import_fn()
{
    note("matinout_import_fn");
    return answer("matinout_import_fn", 0);
}
int mtldtl_fn()
{
    note("mtldtl_fn");
    return answer("mtldtl_fn", 0);
}
int exportbrevindal_fn()
{
    note("exportbrevindal_fn");
    return answer("exportbrevindal_fn", 0);
}
int titleblockeditor_fn(HWND, int)
{
    note("titleblockeditor_fn");
    return answer("titleblockeditor_fn", 0);
}
void free_namelists() { note("free_namelists"); }
