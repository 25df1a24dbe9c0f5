/*
 * Names objects, finds them by name and puts them in order, by plain walks over the lists behind
 * object_lists() with no index of its own. The name functions go through each_of_kind, which hands
 * ID, owner and name to a callback, and compare with objname_cmp, so ASCII case does not tell two
 * names apart. Tree entries carry just text, so objecttree_index and objecttree_lookup get between
 * entry and object through the name. The group walks build the member vector afresh per call, so
 * no position is kept between calls.
 */
#include "objects/objnames.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>
#include <utility>
#include <cstring>

#include "model/namelist.h"
#include "model/storehooks.h"
#include "objects/objlists.h"
#include "objects/objsettings.h"

namespace {

// Takes an unsigned char so that bytes above 127 stay positive and sort after the ASCII letters.
// Letters fold down, not up, which puts '_' (95) before 'a' (97) in name order.
int fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

std::string trimmed(const std::string& text)
{
    auto b = text.find_first_not_of(' ');
    if (b == std::string::npos)
        return {};
    auto e = text.find_last_not_of(' ');
    return text.substr(b, e - b + 1);
}

std::string folded(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        c = static_cast<char>(fold(static_cast<unsigned char>(c)));
    return out;
}

int object_name_taken(const char* name) { return objects_name_unused(name) ? 0 : 1; }

// Calls f(id, owner, name) for every object of a kind in list order.
template <class F>
void each_of_kind(int kind, F f)
{
    auto& l = object_lists();
    switch (kind) {
    case OBJ_PLANE:
        for (auto& r : l.planes)
            f(r.id, r.owner_group, r.name);
        break;
    case OBJ_HOLE:
        for (auto& r : l.holes)
            f(r.id, r.owner_plane, r.name);
        break;
    case OBJ_DETAIL:
        for (auto& r : l.details)
            f(r.id, r.owner_plane, r.name);
        break;
    case OBJ_GROUP:
        for (auto& r : l.groups)
            f(r.id, -1, r.name);
        break;
    default:
        break;
    }
}

}  // namespace

int objname_cmp(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        int ca = fold(static_cast<unsigned char>(*a));
        int cb = fold(static_cast<unsigned char>(*b));
        // The ca == 0 test stops equal names at their common end. A shorter name reaches its 0
        // first and so sorts before the longer one: "ab" against "ABC" gives 0 - 99.
        if (ca != cb || ca == 0)
            return ca - cb;
    }
}

void objects_install_namecheck() { set_objectname_check(object_name_taken); }

int objects_name_unused(const char* name)
{
    // Null counts as unused and does not reach objname_cmp, which reads through its pointers.
    if (!name)
        return 1;
    bool taken = false;
    for (int kind = OBJ_PLANE; kind <= OBJ_GROUP && !taken; ++kind)
        each_of_kind(kind, [&](int, int, const char* n) {
            if (objname_cmp(n, name) == 0)
                taken = true;
        });
    return taken ? 0 : 1;
}

int objects_name_free(const char* name) { return objects_name_unused(name); }

int objects_autoname(int kind, char* name)
{
    object_lists();  // the name check sees the objects from here on
    const auto& s = object_settings();
    // k indexes prefix and nametype, so a kind outside the range falls back to the plane's
    // settings.
    const int k = (kind >= OBJ_PLANE && kind <= OBJ_GROUP) ? kind : OBJ_PLANE;
    std::string prefix = s.prefix[k].substr(0, OBJ_PREFIX_LEN);
    const int type = s.nametype[k];
    // The object names, folded, so that a long run of taken names is
    // skipped without searching the lists for each candidate.
    std::unordered_set<std::string> taken;
    for (int kk = OBJ_PLANE; kk <= OBJ_GROUP; ++kk)
        each_of_kind(kk, [&](int, int, const char* n) { taken.insert(folded(n)); });
    auto try_name = [&](const std::string& candidate) {
        // The length test comes first because the strcpy below has no bound. The set holds folded
        // names, so the candidate is folded too before the lookup.
        if (candidate.size() > static_cast<std::size_t>(OBJ_NAME_LEN) || taken.count(folded(candidate)))
            return false;
        if (!check_uniquename(candidate.c_str(), 0))
            return false;
        std::strcpy(name, candidate.c_str());
        return true;
    };
    if (type == NAMETYPE_NUMERIC) {
        for (int n = 1; n <= 9999; ++n)
            if (try_name(prefix + std::to_string(n)))
                return 1;
    } else {
        const char base = type == NAMETYPE_LOWER ? 'a' : 'A';
        for (int len = 1; len <= 3; ++len) {
            int total = 1;
            for (int i = 0; i < len; ++i)
                total *= 26;
            for (int n = 0; n < total; ++n) {
                std::string letters(len, base);
                int v = n;
                // Writes n in base 26 from the right, padded with the base letter. For len 2 and n
                // 28, 28 % 26 = 2 gives 'C', then 1 gives 'B', so the result is "BC"; n 0 gives
                // "AA".
                for (int i = len - 1; i >= 0; --i) {
                    letters[i] = static_cast<char>(base + v % 26);
                    v /= 26;
                }
                if (try_name(prefix + letters))
                    return 1;
            }
        }
    }
    std::strcpy(name, "KABLOOIE");
    return 0;
}

// name is both cursor and result, so passing the returned name back in steps through the kind.
// With "b", "A" and "a" in the list, an empty name gives "A" and the next call gives "b", because
// names equal to the cursor are skipped. On 0 both name and id stay as they were.
int objects_nextbyname(int kind, int owner, char* name, int& id)
{
    const char* best = nullptr;
    int best_id = -1;
    const bool from_start = name[0] == '\0';
    each_of_kind(kind, [&](int oid, int oowner, const char* n) {
        if (kind != OBJ_GROUP && owner != -1 && oowner != owner)
            return;
        if (!from_start && objname_cmp(n, name) <= 0)
            return;
        if (!best || objname_cmp(n, best) < 0) {
            best = n;
            best_id = oid;
        }
    });
    if (!best)
        return 0;
    std::string found = best;
    std::memset(name, 0, OBJ_NAME_SIZE);
    // strncpy adds no terminator when the name fills OBJ_NAME_LEN, so the zeros written before
    // have to end the string.
    std::strncpy(name, found.c_str(), OBJ_NAME_LEN);
    id = best_id;
    return 1;
}

std::vector<std::string> objects_combo_names(int kind)
{
    std::vector<std::string> names;
    each_of_kind(kind, [&](int, int, const char* n) { names.emplace_back(n); });
    return names;
}

std::string objects_name_of(int id, int kind)
{
    std::string found;
    each_of_kind(kind, [&](int oid, int, const char* n) {
        if (oid == id && found.empty())
            found = n;
    });
    return found;
}

// The first match in list order wins, and id is left alone on a miss.
int objects_id_byname(int kind, const char* name, int& id)
{
    bool hit = false;
    each_of_kind(kind, [&](int oid, int, const char* n) {
        if (!hit && objname_cmp(n, name) == 0) {
            hit = true;
            id = oid;
        }
    });
    return hit ? 1 : 0;
}

namespace {

// The objects of a kind (of one owner) in ascending name order, equal
// names in list order.
std::vector<std::pair<int, std::string>> by_name(int kind, int owner)
{
    std::vector<std::pair<int, std::string>> out;
    each_of_kind(kind, [&](int oid, int oowner, const char* n) {
        // Unlike in objects_nextbyname, owner -1 is no wildcard here: it selects planes, holes or
        // details whose owner is -1.
        if (kind == OBJ_GROUP || oowner == owner)
            out.emplace_back(oid, n);
    });
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return objname_cmp(a.second.c_str(), b.second.c_str()) < 0; });
    return out;
}

}  // namespace

std::vector<std::string> objecttree_entries()
{
    std::vector<std::string> entries{"[NONE]"};
    // Starts from the groups and goes down by owner ID, so a plane whose owner_group matches no
    // group gets no entry, and neither do its holes and details.
    for (auto& [gid, gname] : by_name(OBJ_GROUP, -1)) {
        entries.push_back(gname);
        for (auto& [pid, pname] : by_name(OBJ_PLANE, gid)) {
            entries.push_back("  " + pname);
            for (int kind : {OBJ_HOLE, OBJ_DETAIL})
                for (auto& [mid, mname] : by_name(kind, pid))
                    entries.push_back("    " + mname);
        }
    }
    return entries;
}

int objecttree_index(const std::vector<std::string>& entries, int id, int kind)
{
    if (id < 0)
        return 0;
    std::string name = objects_name_of(id, kind);
    if (name.empty())
        return 0;
    // Starts at 1 to pass over "[NONE]". The indent is trimmed off, so "    H1" is compared as
    // "H1"; the first match wins, whatever kind the entry came from.
    for (std::size_t i = 1; i < entries.size(); ++i)
        if (objname_cmp(trimmed(entries[i]).c_str(), name.c_str()) == 0)
            return static_cast<int>(i);
    return 0;
}

int objecttree_lookup(int index, const std::string& text, int& kind, int& id)
{
    kind = OBJ_NONE;
    id = -1;
    if (index == 0)
        return 1;
    if (index < 0)
        return 0;
    std::string name = trimmed(text);
    // The order decides when two kinds share a name: a plane is found before a hole, and a group
    // last.
    for (int k : {OBJ_PLANE, OBJ_HOLE, OBJ_DETAIL, OBJ_GROUP}) {
        if (objects_id_byname(k, name.c_str(), id)) {
            kind = k;
            return 1;
        }
    }
    id = -1;
    return 0;
}

int objects_get_groupname(int group_id, char* name)
{
    name[0] = '\0';
    const GROUPOBJ_REC* g = find_group(group_id);
    if (!g)
        return 0;
    std::strcpy(name, g->name);
    return 1;
}

int objects_groupname_byindex(int index, char* name)
{
    name[0] = '\0';
    auto& groups = object_lists().groups;
    if (index < 0 || index >= static_cast<int>(groups.size()))
        return 0;
    std::strcpy(name, groups[index].name);
    return 1;
}

int objects_group_listed(int group_id, int use_current)
{
    if (use_current) {
        int cid = -1, ckind = OBJ_NONE, owner = -1;
        get_currentobject(cid, ckind);
        // A current object outside the group does not settle the answer: the name list is still
        // asked below.
        if (cid >= 0 && objects_get_ownergroup(cid, ckind, owner) && owner == group_id)
            return 1;
    }
    const GROUPOBJ_REC* g = find_group(group_id);
    return g && namelist_contains(g->name, 0) ? 1 : 0;
}

std::vector<OBJ_MEMBER> objects_group_members(int group_id, int details)
{
    std::vector<OBJ_MEMBER> members;
    auto& l = object_lists();
    // Holes and details refer to their plane, so membership goes through that plane's owner_group.
    // One whose plane is not found belongs to no group.
    auto in_group = [&](int plane_id) {
        const PLANEOBJ_REC* p = find_plane(plane_id);
        return p && p->owner_group == group_id;
    };
    for (auto& p : l.planes)
        if (p.owner_group == group_id)
            members.push_back({p.id, OBJ_PLANE});
    for (auto& h : l.holes)
        if (in_group(h.owner_plane))
            members.push_back({h.id, OBJ_HOLE});
    if (details)
        for (auto& d : l.details)
            if (in_group(d.owner_plane))
                members.push_back({d.id, OBJ_DETAIL});
    return members;
}

int objects_group_firstmember(int group_id, int details, int& id, int& kind)
{
    auto m = objects_group_members(group_id, details);
    if (m.empty())
        return 0;
    id = m.front().id;
    kind = m.front().kind;
    return 1;
}

int objects_group_lastmember(int group_id, int details, int& id, int& kind)
{
    auto m = objects_group_members(group_id, details);
    if (m.empty())
        return 0;
    id = m.back().id;
    kind = m.back().kind;
    return 1;
}

namespace {

// The current member comes by value, so a caller may pass the same variables for id and kind.
// Returns 0 with both untouched when the member is not in the walk, as for a detail with details
// 0.
int step_member(int group_id, int member_id, int member_kind, int details, int step, int& id, int& kind)
{
    auto m = objects_group_members(group_id, details);
    const int n = static_cast<int>(m.size());
    for (int i = 0; i < n; ++i) {
        if (m[i].id == member_id && m[i].kind == member_kind) {
            // Adding n keeps the index from going negative: with n 3, i 0 and step -1 it is 2, the
            // last member. A lone member is its own neighbour.
            const OBJ_MEMBER& o = m[(i + step + n) % n];
            id = o.id;
            kind = o.kind;
            return 1;
        }
    }
    return 0;
}

}  // namespace

int objects_group_nextmember(int group_id, int member_id, int member_kind, int details, int& id, int& kind)
{
    return step_member(group_id, member_id, member_kind, details, 1, id, kind);
}

int objects_group_prevmember(int group_id, int member_id, int member_kind, int details, int& id, int& kind)
{
    return step_member(group_id, member_id, member_kind, details, -1, id, kind);
}
