/*
 * Records calls to the View Reports list, by name and flag, while seam recording is on; otherwise
 * the call does nothing.
 */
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

void viewreports_load(HWND, int flag) { note("viewreports_load " + std::to_string(flag)); }
