/*
 * Holds the call log and the preset answers that seam functions share, and answers one title block
 * command through them. Button states and a second call log stay in view_seams, so clear() and
 * called() cover both.
 */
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
    // A function-local static is built on first use, so start-up order doesn't matter.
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

int titleblockeditor_fn(HWND, int)
{
    note("titleblockeditor_fn");
    return answer("titleblockeditor_fn", 0);
}
