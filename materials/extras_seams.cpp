/*
 * Reports success for loading and saving the extras without touching the sheet, and appends the
 * called function's name to one shared list while seam recording is on.
 */
#include "materials/extras_seams.h"

#include "materials/sheet.h"
#include "platform/seam_recording.h"

namespace extras_seams {
std::vector<std::string>& calls()
{
    static std::vector<std::string> c;
    return c;
}
}  // namespace extras_seams

namespace {
void note(const char* name)
{
    if (seam_recording())
        extras_seams::calls().emplace_back(name);
}
}  // namespace

int init_suextrasdata(std::unique_ptr<SSDATA>&)
{
    note("init_suextrasdata");
    return 1;
}

int save_suextrasdata(const SSDATA*)
{
    note("save_suextrasdata");
    return 1;
}
