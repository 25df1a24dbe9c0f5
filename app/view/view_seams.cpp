#include "app/view/view_seams.h"

#include <algorithm>

#include "platform/seam_recording.h"

namespace view_seams {
std::vector<std::string>& calls()
{
    static std::vector<std::string> c;
    return c;
}
bool called(const std::string& name)
{
    auto& c = calls();
    return std::find(c.begin(), c.end(), name) != c.end();
}
std::vector<std::pair<int, int>>& buttons()
{
    static std::vector<std::pair<int, int>> b;
    return b;
}
void clear()
{
    calls().clear();
    buttons().clear();
}
}  // namespace view_seams

namespace {
// Only tests record the calls: the running program keeps nothing.
template <class T>
void keep(std::vector<T>& record, T entry)
{
    if (seam_recording())
        record.push_back(std::move(entry));
}

void note(const char* name) { keep(view_seams::calls(), std::string(name)); }
}  // namespace


int plan_getextents(double&, double&, double&, double&)
{
    note("plan_getextents");
    return 0;
}
void paint_planbackground(HDC) { note("paint_planbackground"); }
void show_planwindow(int) { note("show_planwindow"); }
