#include "estimating/report_seams.h"

#include "platform/seam_recording.h"

namespace report_seams {
std::vector<std::string>& calls()
{
    static std::vector<std::string> c;
    return c;
}
}  // namespace report_seams

namespace {
void note(std::string name)
{
    if (seam_recording())
        report_seams::calls().push_back(std::move(name));
}
}  // namespace

void add_items(std::FILE*, int kind) { note("add_items " + std::to_string(kind)); }
void add_details(std::FILE*) { note("add_details"); }
void add_extras(std::FILE*) { note("add_extras"); }
void viewreports_load(HWND, int flag) { note("viewreports_load " + std::to_string(flag)); }
