#include "app/view/view_seams.h"

#include <algorithm>
#include <cstdio>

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
Answers& answers()
{
    static Answers a;
    return a;
}
void clear()
{
    calls().clear();
    buttons().clear();
    answers() = Answers{};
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

void toolbar_setbutton(int id, int state) { keep(view_seams::buttons(), std::make_pair(id, state)); }
void toolbar_setoptions(int, int, int, int, int) { note("toolbar_setoptions"); }
void toolwindows_repaint() { note("toolwindows_repaint"); }

int pick_point(int, int, int, POINT_REC& a, POINT_REC&, int)
{
    note("pick_point");
    const view_seams::Answers& an = view_seams::answers();
    if (an.point_hit)
        a = an.point;
    return an.point_hit ? 1 : 0;
}
int pick_section(int, int, char* name, int)
{
    note("pick_section");
    const std::string& s = view_seams::answers().section;
    if (name)
        std::snprintf(name, SECT_NAME_LEN + 1, "%s", s.empty() ? "PROJECT" : s.c_str());
    return 1;
}
int pick_sections_cycle(int, int, int, int& number)
{
    note("pick_sections_cycle");
    number = view_seams::answers().section_number;
    return number >= 0 ? 1 : 0;
}
int pick_detail(int, int, int& index)
{
    note("pick_detail");
    index = view_seams::answers().detail;
    return index >= 0 ? 1 : 0;
}

int dxf_getextents(double&, double&, double&, double&)
{
    note("dxf_getextents");
    return 0;
}
int plan_getextents(double&, double&, double&, double&)
{
    note("plan_getextents");
    return 0;
}
void paint_planbackground(HDC) { note("paint_planbackground"); }
void show_planwindow(int) { note("show_planwindow"); }
int quick_popupmenu(HWND, POINT)
{
    note("quick_popupmenu");
    return 0;
}
