/*
 * Keeps the recorded calls and button states in two function-local lists, built on first use and
 * shared by every caller until clear empties them.
 */
#include "app/view/view_seams.h"

#include <algorithm>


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
