/*
 * Keeps three ordered lists of names in memory for the whole program, addressed by list number.
 * Each routine first turns the number into a list through list_at and gives up when it is out of
 * range. Lookups go through find_name and ignore case, while the spelling first stored is the one
 * kept. Positions are plain vector indices, so removing a name moves the later ones down by one.
 */
#include "model/namelist.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "platform/paths.h"

namespace {

constexpr int NAMELIST_COUNT = 3;
// Also sets the buffer size for callers of namelist_get: 20 characters and the null, 21 bytes.
constexpr std::size_t NAME_MAX_CHARS = 20;

std::array<std::vector<std::string>, NAMELIST_COUNT> g_lists;

std::vector<std::string>* list_at(int list)
{
    if (list < 0 || list >= NAMELIST_COUNT)
        return nullptr;
    return &g_lists[static_cast<std::size_t>(list)];
}

// Returns end() when nothing matches. A null name is looked up as the empty name.
std::vector<std::string>::iterator find_name(std::vector<std::string>& l, const char* name)
{
    return std::find_if(l.begin(), l.end(), [&](const std::string& s) { return iequals(s, name ? name : ""); });
}

std::string stored(const char* name)
{
    std::string s = name ? name : "";
    if (s.size() > NAME_MAX_CHARS)
        s.resize(NAME_MAX_CHARS);
    return s;
}

}  // namespace

int namelist_add(const char* name, int list)
{
    auto* l = list_at(list);
    if (!l)
        return 0;
    // A name already listed is left alone and still counts as success, so 1 does not mean that the
    // list grew.
    if (find_name(*l, name) == l->end())
        l->push_back(stored(name));
    return 1;
}

int namelist_contains(const char* name, int list)
{
    auto* l = list_at(list);
    return l && find_name(*l, name) != l->end() ? 1 : 0;
}

bool namelist_is_empty(int list)
{
    // A list number out of range reports as empty.
    auto* l = list_at(list);
    return !l || l->empty();
}

int namelist_count(int list)
{
    auto* l = list_at(list);
    return l ? static_cast<int>(l->size()) : 0;
}

int namelist_get(int list, int i, char* name)
{
    auto* l = list_at(list);
    if (!l || i < 0 || i >= static_cast<int>(l->size()) || !name)
        return 0;
    const std::string& s = (*l)[static_cast<std::size_t>(i)];
    // Copies the null too; the caller's buffer is not checked for size.
    std::memcpy(name, s.c_str(), s.size() + 1);
    return 1;
}

int namelist_rename(const char* old_name, const char* new_name, int list)
{
    auto* l = list_at(list);
    if (!l)
        return 0;
    auto it = find_name(*l, old_name);
    if (it == l->end())
        return 0;
    auto other = find_name(*l, new_name);
    // When only the case changes, as from "beam" to "Beam", the search finds the entry itself,
    // which must be rewritten and not erased. A renamed entry keeps its position.
    if (other != l->end() && other != it) {
        // The new name is listed already: the list keeps it once.
        l->erase(it);
        return 1;
    }
    *it = stored(new_name);
    return 1;
}

int namelist_remove(const char* name, int list)
{
    auto* l = list_at(list);
    if (!l)
        return 0;
    auto it = find_name(*l, name);
    if (it == l->end())
        return 0;
    // Later names move down, so a loop that removes while counting upwards would skip one.
    l->erase(it);
    return 1;
}

int namelist_clear(int list)
{
    auto* l = list_at(list);
    if (!l)
        return 0;
    l->clear();
    return 1;
}

int namelist_copy(int source, int target)
{
    auto* s = list_at(source);
    auto* t = list_at(target);
    if (!s || !t)
        return 0;
    if (s == t)
        return 1;
    *t = *s;
    return 1;
}

void namelist_free_all()
{
    for (auto& l : g_lists)
        l.clear();
}
