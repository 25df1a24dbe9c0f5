#include "model/points.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

#include "model/bytes.h"
#include "model/dirs.h"
#include "model/message.h"
#include "model/recfile.h"
#include "model/savetx.h"
#include "model/secinfo.h"
#include "model/planview_hooks.h"
#include "model/shellhooks.h"
#include "model/storehooks.h"
#include "platform/paths.h"

namespace {

// Whether the N bytes at a and b are equal, compared eight at a time
// (without a library call for every record).
template <std::size_t N>
bool same_record_bytes(const char* a, const unsigned char* b)
{
    std::uint64_t diff = 0;
    std::size_t i = 0;
    for (; i + 8 <= N; i += 8) {
        std::uint64_t x = 0, y = 0;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        diff |= x ^ y;
    }
    for (; i < N; ++i)
        diff |= static_cast<std::uint64_t>(static_cast<unsigned char>(a[i]) ^ b[i]);
    return diff == 0;
}

struct Cursor {
    std::int16_t next = -1;
    std::int16_t prev = -1;
};

std::array<Cursor, 3> g_cursor;
int g_shape_fd = -1;
int g_current_detail = -1;

SECT_POINTS* list_of(SECT_NODE* node, int list)
{
    int slot = point_list_slot(list);
    if (!node || slot < 0)
        return nullptr;
    return &node->points[static_cast<std::size_t>(slot)];
}

const SECT_POINTS* list_of(const SECT_NODE* node, int list)
{
    int slot = point_list_slot(list);
    if (!node || slot < 0)
        return nullptr;
    return &node->points[static_cast<std::size_t>(slot)];
}

// The first point of the id, for reading (the list is not counted as
// written).
const POINT_REC* find_pnt(const SECT_NODE* node, int list, int id)
{
    const SECT_POINTS* pts = list_of(node, list);
    if (!pts || id < 0)
        return nullptr;
    for (const POINT_REC& p : *pts)
        if (p.id == id)
            return &p;
    return nullptr;
}

// The same, to write.
POINT_REC* find_pnt(SECT_NODE* node, int list, int id)
{
    const POINT_REC* found = find_pnt(static_cast<const SECT_NODE*>(node), list, id);
    if (!found)
        return nullptr;
    SECT_POINTS& pts = *list_of(node, list);
    return pts.data() + (found - pts.read().data());
}

std::int16_t& first_of(SECT_NODE* node, int list)
{
    return node->first_id[static_cast<std::size_t>(point_list_slot(list))];
}

std::int16_t first_of(const SECT_NODE* node, int list)
{
    return node->first_id[static_cast<std::size_t>(point_list_slot(list))];
}

// Walks the chain of a list in order, stopping at a repeated id, handing
// each record to visit until it answers false. A record is found by its id,
// the first of that id in the list (as find_pnt finds it), so a repeated id
// is a record seen before. The walk looks each id up in a table of first
// places built once per walk: linear in the list's length. visit walks no
// chain itself (the table is the walk's).
//
// A chain that runs through the list in the list's order with rising ids
// (as reading a shape file or adding at the end leaves it) needs no table:
// each id there is the first of its value and not seen before. The walk
// goes so while the chain does, and takes the table only where it leaves
// that order, with the records walked so far taken.
template <class Visit>
void walk_chain(const SECT_NODE* node, int list, Visit&& visit)
{
    const SECT_POINTS* pts = list_of(node, list);
    if (!pts)
        return;
    int id = first_of(node, list);
    if (id < 0)
        return;
    const std::vector<POINT_REC>& in_order = pts->read();
    std::size_t walked = 0;  // the records walked in list order
    if (!in_order.empty() && in_order[0].id == id) {
        for (;;) {
            const POINT_REC& p = in_order[walked++];
            if (!visit(p))
                return;
            id = p.next_id;
            if (id < 0)
                return;
            if (walked == in_order.size() || in_order[walked].id != id || id <= p.id)
                break;
        }
    }
    // By id: the walk that last set the entry (entries of other walks are
    // unset), the first place of the id in the list, and whether the walk
    // has taken it.
    struct Place {
        std::uint32_t walk = 0;
        std::int32_t at = -1;
        bool taken = false;
    };
    thread_local std::vector<Place> places;
    thread_local std::uint32_t walk = 0;
    if (++walk == 0) {  // the stamps wrapped: start afresh
        std::fill(places.begin(), places.end(), Place{});
        walk = 1;
    }
    const std::uint32_t this_walk = walk;
    for (std::size_t i = 0; i < pts->size(); ++i) {
        const int at_id = (*pts)[i].id;
        if (at_id < 0)
            continue;
        if (static_cast<std::size_t>(at_id) >= places.size())
            places.resize(static_cast<std::size_t>(at_id) + 1);
        Place& e = places[static_cast<std::size_t>(at_id)];
        if (e.walk != this_walk)
            e = Place{this_walk, static_cast<std::int32_t>(i), false};
    }
    for (std::size_t i = 0; i < walked; ++i)
        places[static_cast<std::size_t>(in_order[i].id)].taken = true;
    while (id >= 0 && static_cast<std::size_t>(id) < places.size()) {
        Place& e = places[static_cast<std::size_t>(id)];
        if (e.walk != this_walk || e.taken)
            break;
        e.taken = true;
        const POINT_REC& p = (*pts)[static_cast<std::size_t>(e.at)];
        if (!visit(p))
            break;
        id = p.next_id;
    }
}

// The chain of a list in order (see walk_chain).
std::vector<const POINT_REC*> chain(const SECT_NODE* node, int list)
{
    std::vector<const POINT_REC*> out;
    if (const SECT_POINTS* pts = list_of(node, list))
        out.reserve(pts->size());
    walk_chain(node, list, [&](const POINT_REC& p) {
        out.push_back(&p);
        return true;
    });
    return out;
}

void put_corner(unsigned char* buf, const VIEW_CORNER& c)
{
    std::memset(buf, 0, SHP_CORNER_SIZE);
    le::put_f64(buf, 0, c.x);
    le::put_f64(buf, 8, c.y);
}

VIEW_CORNER get_corner(const unsigned char* buf)
{
    return VIEW_CORNER{le::get_f64(buf, 0), le::get_f64(buf, 8)};
}

POINT_REC unpack_old_point(const unsigned char* in)
{
    POINT_REC p;
    p.id = le::get_i16(in, 0);
    p.x = le::get_f64(in, 2);
    p.y = le::get_f64(in, 10);
    p.z = le::get_f64(in, 18);
    p.angle = le::get_f64(in, 26);
    p.panel_offset = le::get_f64(in, 34);
    p.partial_panel = le::get_i16(in, 42);
    p.next_id = le::get_i16(in, 44);
    p.prev_id = le::get_i16(in, 46);
    p.tile_offset = 0;
    p.reserved = 0;
    return p;
}

// Direction of p seen from the centre c in degrees 0..360, with 0 towards
// smaller world x and 90 towards smaller world y.
double bearing(double cx, double cy, double px, double py)
{
    double a = std::atan2(cy - py, cx - px) * 180.0 / M_PI;
    if (a < 0)
        a += 360.0;
    return a;
}

SECT_NODE* root_node()
{
    for (auto& n : sec_list())
        if (std::strcmp(n->rec.shape_name, "SECT00") == 0)
            return n.get();
    return nullptr;
}

// Reads one list's chain from a shape file read whole (image) into the node.
// Links are rebuilt from the chain as read, so a damaged file leaves a sound
// list.
void read_chain(SECT_NODE* node, const std::string& image, int list, int first, bool old_layout,
                std::set<int>& used_ids, bool& damaged)
{
    auto& pts = node->points[static_cast<std::size_t>(point_list_slot(list))];
    int id = first;
    POINT_REC rec;
    unsigned char buf[std::max(POINT_REC_SIZE, OLDSHP_POINT_SIZE)];
    const int size = old_layout ? OLDSHP_POINT_SIZE : POINT_REC_SIZE;
    const int header = old_layout ? OLDSHP_HEADER_SIZE : SHP_HEADER_SIZE;
    while (id != -1) {
        // A repeated id (a loop), a negative id or an id with no record
        // ends the list at the last good point.
        if (id < 0 || used_ids.count(id)) {
            damaged = true;
            break;
        }
        if (get_image_rec(image, id, size, header, buf) != size) {
            damaged = true;
            break;
        }
        rec = old_layout ? unpack_old_point(buf) : unpack_point_rec(buf);
        rec.id = static_cast<std::int16_t>(id);
        rec.prev_id = pts.empty() ? std::int16_t{-1} : pts.back().id;
        if (!pts.empty())
            pts.back().next_id = rec.id;
        int next = rec.next_id;
        rec.next_id = -1;
        used_ids.insert(id);
        pts.push_back(rec);
        id = next;
    }
    node->first_id[static_cast<std::size_t>(point_list_slot(list))] =
        pts.empty() ? std::int16_t{-1} : pts.front().id;
}

}  // namespace

void pack_point_rec(const POINT_REC& r, unsigned char* out)
{
    le::put_i16(out, 0, r.id);
    le::put_f64(out, 2, r.x);
    le::put_f64(out, 10, r.y);
    le::put_f64(out, 18, r.z);
    le::put_f64(out, 26, r.angle);
    le::put_f64(out, 34, r.panel_offset);
    le::put_f64(out, 42, r.tile_offset);
    le::put_i16(out, 50, r.partial_panel);
    le::put_i16(out, 52, r.reserved);
    le::put_i16(out, 54, r.next_id);
    le::put_i16(out, 56, r.prev_id);
}

POINT_REC unpack_point_rec(const unsigned char* in)
{
    POINT_REC r;
    r.id = le::get_i16(in, 0);
    r.x = le::get_f64(in, 2);
    r.y = le::get_f64(in, 10);
    r.z = le::get_f64(in, 18);
    r.angle = le::get_f64(in, 26);
    r.panel_offset = le::get_f64(in, 34);
    r.tile_offset = le::get_f64(in, 42);
    r.partial_panel = le::get_i16(in, 50);
    r.reserved = le::get_i16(in, 52);
    r.next_id = le::get_i16(in, 54);
    r.prev_id = le::get_i16(in, 56);
    return r;
}

int current_detail() { return g_current_detail; }
void set_current_detail(int index) { g_current_detail = index; }

// ---- Reading and stepping ------------------------------------------------------------

int get_mem_list(int list)
{
    const SECT_NODE* cur = current_section();
    if (!cur) {
        show_stringmsg(MSG_CURRENT_SECTION_NULL, "get_mem_list");
        return -1;
    }
    if (point_list_slot(list) < 0)
        return -1;
    return first_of(cur, list);
}

int get_mem_rec(int list, int id, POINT_REC& rec)
{
    const SECT_NODE* cur = current_section();
    if (!cur) {
        show_stringmsg(MSG_CURRENT_SECTION_NULL, "get_mem_rec");
        return -1;
    }
    const POINT_REC* p = find_pnt(cur, list, id);
    if (!p)
        return -1;
    rec = *p;
    Cursor& c = g_cursor[static_cast<std::size_t>(point_list_slot(list))];
    c.next = p->next_id;
    c.prev = p->prev_id;
    return id;
}

int next_mem_rec(int list, POINT_REC& rec)
{
    int slot = point_list_slot(list);
    if (slot < 0)
        return -1;
    return get_mem_rec(list, g_cursor[static_cast<std::size_t>(slot)].next, rec);
}

int prev_mem_rec(int list, POINT_REC& rec)
{
    int slot = point_list_slot(list);
    if (slot < 0)
        return -1;
    return get_mem_rec(list, g_cursor[static_cast<std::size_t>(slot)].prev, rec);
}

void put_mem_rec(int list, int id, const POINT_REC& rec)
{
    SECT_NODE* cur = current_section();
    if (!cur) {
        show_stringmsg(MSG_CURRENT_SECTION_NULL, "put_mem_rec");
        return;
    }
    if (POINT_REC* p = find_pnt(cur, list, id))
        *p = rec;
}

int next_pnt_wrap(int list, POINT_REC& rec)
{
    const SECT_NODE* cur = current_section();
    auto* pts = list_of(cur, list);
    if (!pts)
        return -1;
    const POINT_REC* next = find_pnt(cur, list, rec.next_id);
    if (next && !(list != PL_OUTLINE && is_separator(*next))) {
        rec = *next;
        return rec.id;
    }
    // Back to the first point of this polygon.
    const POINT_REC* p = find_pnt(cur, list, rec.id);
    if (!p)
        return -1;
    for (std::size_t steps = 0; steps < pts->size(); ++steps) {
        const POINT_REC* prev = find_pnt(cur, list, p->prev_id);
        if (!prev || (list != PL_OUTLINE && is_separator(*prev)))
            break;
        p = prev;
    }
    rec = *p;
    return rec.id;
}

int prev_pnt_wrap(int list, POINT_REC& rec)
{
    const SECT_NODE* cur = current_section();
    auto* pts = list_of(cur, list);
    if (!pts)
        return -1;
    const POINT_REC* prev = find_pnt(cur, list, rec.prev_id);
    if (prev && !(list != PL_OUTLINE && is_separator(*prev))) {
        rec = *prev;
        return rec.id;
    }
    // On to the last point of this polygon.
    const POINT_REC* p = find_pnt(cur, list, rec.id);
    if (!p)
        return -1;
    for (std::size_t steps = 0; steps < pts->size(); ++steps) {
        const POINT_REC* next = find_pnt(cur, list, p->next_id);
        if (!next || (list != PL_OUTLINE && is_separator(*next)))
            break;
        p = next;
    }
    rec = *p;
    return rec.id;
}

// ---- Changing -------------------------------------------------------------------------

int add_pnt(int list, double x, double y, double z, double angle, double tile_offset, double panel_offset,
            int partial_panel, int prev_id, int next_id)
{
    SECT_NODE* cur = current_section();
    if (!cur) {
        show_stringmsg(MSG_CURRENT_SECTION_NULL, "add_pnt");
        return -1;
    }
    auto* pts = list_of(cur, list);
    if (!pts)
        return -1;
    POINT_REC p;
    p.id = static_cast<std::int16_t>(new_pnt_id());
    p.x = x;
    p.y = y;
    p.z = z;
    p.angle = angle;
    p.tile_offset = tile_offset;
    p.panel_offset = panel_offset;
    p.partial_panel = static_cast<std::int16_t>(partial_panel);
    p.reserved = 0;
    std::int16_t& first = first_of(cur, list);
    if (first == -1) {
        first = p.id;
    } else if (next_id == first) {
        p.next_id = first;
        if (POINT_REC* old = find_pnt(cur, list, first))
            old->prev_id = p.id;
        first = p.id;
    } else {
        p.prev_id = static_cast<std::int16_t>(prev_id);
        if (next_id != -1) {
            p.next_id = static_cast<std::int16_t>(next_id);
            if (POINT_REC* a = find_pnt(cur, list, prev_id))
                a->next_id = p.id;
            if (POINT_REC* b = find_pnt(cur, list, next_id))
                b->prev_id = p.id;
        } else if (POINT_REC* a = find_pnt(cur, list, prev_id)) {
            a->next_id = p.id;
        }
    }
    pts->push_back(p);
    int id = p.id;
    if (list == PL_OUTLINE || list == PL_LOWAREA)
        update_sect_extents();
    return id;
}

void delete_pnt(int list, int id)
{
    SECT_NODE* cur = current_section();
    if (!cur) {
        show_stringmsg(MSG_CURRENT_SECTION_NULL, "delete_pnt");
        return;
    }
    auto* pts = list_of(cur, list);
    if (!pts || first_of(cur, list) == -1) {
        show_message("WARNING(delete_pnt): attempt to delete from empty list");
        return;
    }
    POINT_REC* p = find_pnt(cur, list, id);
    if (!p)
        return;
    POINT_REC* prev = find_pnt(cur, list, p->prev_id);
    POINT_REC* next = find_pnt(cur, list, p->next_id);
    std::int16_t& first = first_of(cur, list);
    if (first == id) {
        first = p->next_id;
        if (next)
            next->prev_id = -1;
    } else if (!next) {
        if (prev)
            prev->next_id = -1;
    } else {
        if (prev)
            prev->next_id = p->next_id;
        next->prev_id = p->prev_id;
    }
    pts->erase(pts->begin() + (p - pts->data()));
    if (list == PL_OUTLINE || list == PL_LOWAREA)
        update_sect_extents();
}

int new_pnt_id()
{
    const SECT_NODE* cur = current_section();
    if (!cur)
        return 0;
    std::set<int> used;
    for (const auto& pts : cur->points)
        for (const POINT_REC& p : pts)
            used.insert(p.id);
    int id = 0;
    while (used.count(id))
        ++id;
    return id;
}

// ---- Runs, details and arrays ----------------------------------------------------------

int get_last_pnt(int list)
{
    const SECT_NODE* cur = current_section();
    if (!cur)
        return -1;
    if (list == PL_OUTLINE || list == PL_LOWAREA) {
        auto c = chain(cur, list);
        if (c.empty() || is_separator(*c.front()))
            return -1;
        if (is_separator(*c.back()))
            return c.size() >= 2 ? c[c.size() - 2]->id : -1;
        return c.back()->id;
    }
    if (list != PL_DETAILS)
        return -1;
    auto c = chain(cur, list);
    if (c.empty())
        return -1;
    if (g_current_detail == -1)
        return c.back()->id;
    int start = get_detail_start(g_current_detail);
    if (start == -1)
        return -1;
    int last = -1;
    bool in = false;
    for (const POINT_REC* p : c) {
        if (p->id == start)
            in = true;
        if (!in)
            continue;
        if (is_separator(*p))
            break;
        last = p->id;
    }
    return last;
}

int get_first_last_pnt(int list, POINT_REC& first, POINT_REC& last)
{
    const SECT_NODE* cur = current_section();
    if (!cur)
        return -1;
    int first_id = list == PL_DETAILS ? (g_current_detail == -1 ? -1 : get_detail_start(g_current_detail))
                                      : (point_list_slot(list) >= 0 ? first_of(cur, list) : -1);
    int last_id = get_last_pnt(list);
    const POINT_REC* f = find_pnt(cur, list, first_id);
    const POINT_REC* l = find_pnt(cur, list, last_id);
    if (!f || !l)
        return -1;
    first = *f;
    last = *l;
    return 1;
}

int get_detail_start(int n)
{
    const SECT_NODE* cur = current_section();
    if (!cur || n < 0)
        return -1;
    auto c = chain(cur, PL_DETAILS);
    int seps = 0;
    for (std::size_t i = 0; i < c.size(); ++i) {
        if (seps == n)
            return is_separator(*c[i]) ? -1 : c[i]->id;
        if (is_separator(*c[i]))
            ++seps;
    }
    return -1;
}

int count_details()
{
    const SECT_NODE* cur = current_section();
    if (!cur || cur->rec.kind == SK_DORMER)
        return -1;
    auto c = chain(cur, PL_DETAILS);
    if (c.empty())
        return -1;
    int n = 0;
    for (const POINT_REC* p : c)
        if (is_separator(*p))
            ++n;
    return n;
}

int count_lowarea_pnts()
{
    const SECT_NODE* cur = current_section();
    if (!cur)
        return 0;
    int n = 0;
    for (const POINT_REC* p : chain(cur, PL_LOWAREA))
        if (!is_separator(*p))
            ++n;
    return n;
}

void delete_detail_pnts(int n)
{
    SECT_NODE* cur = current_section();
    int start = get_detail_start(n);
    if (!cur || start == -1)
        return;
    std::vector<int> ids;
    bool in = false;
    for (const POINT_REC* p : chain(cur, PL_DETAILS)) {
        if (p->id == start)
            in = true;
        if (!in)
            continue;
        ids.push_back(p->id);
        if (is_separator(*p))
            break;
    }
    for (int id : ids)
        delete_pnt(PL_DETAILS, id);
}

int get_outline_xy(int count, double* array)
{
    const SECT_NODE* cur = current_section();
    if (!cur || !array)
        return 0;
    int n = 0;
    for (const POINT_REC* p : chain(cur, PL_OUTLINE)) {
        if (n >= count)
            break;
        array[2 * n] = p->x;
        array[2 * n + 1] = p->y;
        ++n;
    }
    return n;
}

int get_pnt_array(int list, PNT2D* array, int n)
{
    const SECT_NODE* cur = current_section();
    if (!cur || !array)
        return -1;
    if (list == PL_OUTLINE || list == PL_LOWAREA) {
        // Up to the first separator; none when the chain is empty or starts
        // with one.
        bool any = false, separator_first = false;
        int count = 0;
        walk_chain(cur, list, [&](const POINT_REC& p) {
            if (!any) {
                any = true;
                separator_first = is_separator(p);
            }
            if (is_separator(p) || count >= MAX_POLY_PNTS)
                return false;
            array[count].x = p.x;
            array[count].y = p.y;
            array[count].flag = (list == PL_LOWAREA && p.angle == -1) ? 1 : 0;
            ++count;
            return true;
        });
        return !any || separator_first ? -1 : count;
    }
    if (list != PL_DETAILS)
        return -1;
    int start = get_detail_start(n);
    const POINT_REC* p = find_pnt(cur, list, start);
    if (!p)
        return -1;
    int count = 0;
    double last_y = p->y;
    std::set<int> seen;
    while (p && seen.insert(p->id).second) {
        last_y = p->y;
        if (is_separator(*p) || count == 2)
            break;
        array[count++] = PNT2D{p->x, p->y, 0};
        p = find_pnt(cur, list, p->next_id);
    }
    array[count] = PNT2D{SEPARATOR_X, last_y, 0};
    return count;
}

int get_lowarea_array(double (*array)[4])
{
    const SECT_NODE* cur = current_section();
    if (!cur || !array)
        return -1;
    bool any = false;
    int count = 0;
    walk_chain(cur, PL_LOWAREA, [&](const POINT_REC& p) {
        any = true;
        if (is_separator(p) || count >= MAX_POLY_PNTS)
            return false;
        array[count][0] = p.x;
        array[count][1] = p.y;
        array[count][2] = p.z;
        array[count][3] = p.angle;
        ++count;
        return true;
    });
    return any ? count : -1;
}

namespace {

// The points of a section's first low-area run, in order and each once
// (none where the run holds fewer than 3 or more than MAX_POLY_PNTS).
template <class Node>
auto first_lowarea_run(Node* node)
{
    std::vector<decltype(find_pnt(node, PL_LOWAREA, 0))> run;
    std::set<int> seen;
    for (auto* p = find_pnt(node, PL_LOWAREA, first_of(node, PL_LOWAREA)); p && seen.insert(p->id).second;
         p = find_pnt(node, PL_LOWAREA, p->next_id)) {
        if (is_separator(*p))
            break;
        run.push_back(p);
    }
    if (run.size() < 3 || run.size() > MAX_POLY_PNTS)
        run.clear();
    return run;
}

template <class Point>
LOWAREA_POLYGON lowarea_polygon(const std::vector<Point*>& run, double corner_x, double corner_y,
                                double units_per_foot)
{
    LOWAREA_POLYGON out;
    for (const Point* p : run) {
        out.vertices.push_back({(corner_x - p->x) / units_per_foot, (corner_y - p->y) / units_per_foot, p->z,
                                p->angle});
        out.attributes.push_back({static_cast<double>(p->partial_panel), p->panel_offset, p->tile_offset, 0.0});
    }
    return out;
}

}  // namespace

LOWAREA_POLYGON lowarea_to_polygon(double corner_x, double corner_y, double units_per_foot)
{
    SECT_NODE* cur = current_section();
    if (!cur || units_per_foot == 0)
        return {};
    const auto run = first_lowarea_run(cur);
    for (POINT_REC* p : run)
        if (p->partial_panel == 6)
            p->partial_panel = 5;
    return lowarea_polygon(run, corner_x, corner_y, units_per_foot);
}

LOWAREA_POLYGON lowarea_polygon_of(const SECT_NODE& section, double corner_x, double corner_y, double units_per_foot)
{
    if (units_per_foot == 0)
        return {};
    return lowarea_polygon(first_lowarea_run(&section), corner_x, corner_y, units_per_foot);
}

bool is_auto_detail(int value) { return (value <= -10 && value >= -17) || is_auto_detail_b(value); }
bool is_auto_detail_b(int value) { return value <= -20 && value >= -27; }

int get_auto_detail_material(int value)
{
    int index;
    if (value <= -10 && value >= -17)
        index = -10 - value;
    else if (is_auto_detail_b(value))
        index = -20 - value;
    else
        return -1;
    const SECT_NODE* cur = current_section();
    if (!cur)
        return -1;
    SECT_REC sect = cur->rec;
    s_chain_head(sect);
    INF_REC inf;
    if (i_get_rec(sect.info_index, inf) == -1)
        return -1;
    return inf.detail_material[static_cast<std::size_t>(index)];
}

DETAIL_CODE read_detail_code(double code)
{
    DETAIL_CODE d;
    const int m = static_cast<int>(code);
    if (code == -1.0) {
        d.choice = -1;
        d.override = true;
        d.material = -1;
    } else if (is_auto_detail(m)) {
        d.override = is_auto_detail_b(m);
        d.choice = d.override ? m + 10 : m;
        d.material = get_auto_detail_material(m);
    } else if (code > -100.0) {
        d.choice = m;
        d.override = false;
        d.material = m;
    } else {
        d.choice = static_cast<int>(std::fabs(code) - 100.0);
        d.override = true;
        d.material = d.choice;
    }
    return d;
}

double write_detail_code(int choice, bool override)
{
    if (choice == -1)
        return -1.0;
    if (choice <= AD_RIDGE && choice >= AD_HEADWALL)
        return override ? choice - 10 : choice;
    return override ? -100.0 - choice : choice;
}

int append_detail_run(const PNT2D& a, const PNT2D& b, double code)
{
    set_current_detail(-1);
    int prev = add_pnt(PL_DETAILS, a.x, a.y, 0.0, 0.0, 0.0, 0.0, 0, get_last_pnt(PL_DETAILS), -1);
    if (prev == -1)
        return 0;
    prev = add_pnt(PL_DETAILS, b.x, b.y, 0.0, 0.0, 0.0, 0.0, 0, prev, -1);
    if (prev == -1)
        return 0;
    return add_pnt(PL_DETAILS, SEPARATOR_X, code, 0.0, 0.0, 0.0, 0.0, 0, prev, -1) == -1 ? 0 : 1;
}

// ---- Extents ---------------------------------------------------------------------------------

void grow_extents(SECT_REC& rec, double x, double y)
{
    rec.xmin = std::min(rec.xmin, x);
    rec.xmax = std::max(rec.xmax, x);
    rec.ymin = std::min(rec.ymin, y);
    rec.ymax = std::max(rec.ymax, y);
}

void update_sect_extents()
{
    const SECT_NODE* cur = current_section();
    if (!cur || cur->rec.number == 0)
        return;
    auto c = chain(cur, PL_OUTLINE);
    SECT_REC box;
    box.xmin = box.ymin = box.xmax = box.ymax = 0;
    bool round = (cur->rec.kind == SK_CONE || cur->rec.kind == SK_DOME) && c.size() >= 2;
    if (round) {
        const POINT_REC& p0 = *c[0];
        const POINT_REC& p1 = *c[1];
        double r = std::hypot(p0.x - p1.x, p0.y - p1.y);
        bool full = c.size() < 3;
        double d = bearing(p0.x, p0.y, p1.x, p1.y);
        double a = 0;
        if (!full) {
            a = bearing(p0.x, p0.y, c[2]->x, c[2]->y);
            full = std::fabs(d - a) < 1;
        }
        if (full) {
            box.xmin = p0.x - r;
            box.xmax = p0.x + r;
            box.ymin = p0.y - r;
            box.ymax = p0.y + r;
        } else {
            box.xmin = box.xmax = p0.x;
            box.ymin = box.ymax = p0.y;
            grow_extents(box, p1.x, p1.y);
            grow_extents(box, c[2]->x, c[2]->y);
            auto swept = [&](double angle) { return a > d ? (d <= angle && angle <= a) : (angle >= d || angle <= a); };
            if (swept(0))
                box.xmin = std::min(box.xmin, p0.x - r);
            if (swept(90))
                box.ymin = std::min(box.ymin, p0.y - r);
            if (swept(180))
                box.xmax = std::max(box.xmax, p0.x + r);
            if (swept(270))
                box.ymax = std::max(box.ymax, p0.y + r);
        }
    } else if (!c.empty()) {
        box.xmin = box.xmax = c[0]->x;
        box.ymin = box.ymax = c[0]->y;
        for (const POINT_REC* p : c)
            grow_extents(box, p->x, p->y);
    }
    if (box.xmin == 0 && box.ymin == 0 && box.xmax == 0 && box.ymax == 0) {
        // A section without an outline is erased.
        std::string name = cur->rec.name;
        HDC dc = planview_open_dc();
        erase_section(dc, name.c_str(), 1);
        planview_release_dc(dc);
        return;
    }
    SECT_REC rec = cur->rec;
    rec.xmin = box.xmin;
    rec.ymin = box.ymin;
    rec.xmax = box.xmax;
    rec.ymax = box.ymax;
    s_put_rec(rec.number, rec);
}

// ---- Shape files and the saved view ------------------------------------------------------------

int shape_file_handle() { return g_shape_fd; }

int f_crt(const char* path)
{
    int fd = retry_open(path, OPEN_CREATE);
    if (fd < 0) {
        show_stringmsg(MSG_OPEN_FILE, "f_crt");
        g_shape_fd = -1;
        return -1;
    }
    VIEW_CORNER c0, c1;
    get_planview_window(c0.x, c0.y, c1.x, c1.y);
    unsigned char head[SHP_HEADER_SIZE] = {};
    le::put_i16(head, 0, VERSION_HDR_FIRST);
    le::put_i16(head, 2, VERSION_HDR_SECOND);
    put_corner(head + SHP_CORNER1_OFFSET, c1);
    put_corner(head + SHP_CORNER0_OFFSET, c0);
    for (int i = 0; i < 3; ++i)
        le::put_i16(head, SHP_FIRSTIDS_OFFSET + 2 * i, -1);
    if (put_file_rec(fd, 0, SHP_HEADER_SIZE, 0, head) != SHP_HEADER_SIZE) {
        retry_close(fd);
        show_stringmsg(MSG_OPEN_FILE, "f_crt");
        g_shape_fd = -1;
        return -1;
    }
    g_shape_fd = fd;
    return fd;
}

int f_opn(const char* path)
{
    int fd = retry_open(path, OPEN_UPDATE);
    if (fd < 0)
        return f_crt(path);
    g_shape_fd = fd;
    return fd;
}

int f_cls()
{
    int r = retry_close(g_shape_fd);
    g_shape_fd = -1;
    if (r != 0) {
        show_stringmsg(MSG_OPEN_FILE, "f_cls");
        return -1;
    }
    return 0;
}

int f_get_rec(int list, int id, POINT_REC& rec)
{
    int slot = point_list_slot(list);
    unsigned char buf[POINT_REC_SIZE];
    if (slot < 0 || get_file_rec(g_shape_fd, id, POINT_REC_SIZE, SHP_HEADER_SIZE, buf) != POINT_REC_SIZE)
        return -1;
    rec = unpack_point_rec(buf);
    g_cursor[static_cast<std::size_t>(slot)] = Cursor{rec.next_id, rec.prev_id};
    return id;
}

int f_next_rec(int list, POINT_REC& rec)
{
    int slot = point_list_slot(list);
    if (slot < 0)
        return -1;
    return f_get_rec(list, g_cursor[static_cast<std::size_t>(slot)].next, rec);
}

int f_get_oldrec(int list, int id, POINT_REC& rec)
{
    int slot = point_list_slot(list);
    unsigned char buf[OLDSHP_POINT_SIZE];
    if (slot < 0 ||
        get_file_rec(g_shape_fd, id, OLDSHP_POINT_SIZE, OLDSHP_HEADER_SIZE, buf) != OLDSHP_POINT_SIZE)
        return -1;
    rec = unpack_old_point(buf);
    g_cursor[static_cast<std::size_t>(slot)] = Cursor{rec.next_id, rec.prev_id};
    return id;
}

int f_next_oldrec(int list, POINT_REC& rec)
{
    int slot = point_list_slot(list);
    if (slot < 0)
        return -1;
    return f_get_oldrec(list, g_cursor[static_cast<std::size_t>(slot)].next, rec);
}

void get_mem_org(int corner, double& x, double& y)
{
    SECT_NODE* root = root_node();
    if (!root) {
        show_message("ERROR(get_mem_org) - Could not find main section");
        return;
    }
    if (corner != 0 && corner != 1) {
        x = y = 0;
        return;
    }
    x = root->corner[static_cast<std::size_t>(corner)].x;
    y = root->corner[static_cast<std::size_t>(corner)].y;
}

void put_mem_org(int corner, double x, double y)
{
    SECT_NODE* root = root_node();
    if (!root) {
        show_message("ERROR(put_mem_org) - Could not find main section");
        return;
    }
    if (corner != 0 && corner != 1)
        return;
    root->corner[static_cast<std::size_t>(corner)] = VIEW_CORNER{x, y};
}

std::string shape_file_bytes(const SECT_NODE& node, std::string image)
{
    if (image.size() < static_cast<std::size_t>(SHP_HEADER_SIZE)) {
        // A new file: the header f_crt writes.
        VIEW_CORNER c0, c1;
        get_planview_window(c0.x, c0.y, c1.x, c1.y);
        unsigned char head[SHP_HEADER_SIZE] = {};
        put_corner(head + SHP_CORNER1_OFFSET, c1);
        put_corner(head + SHP_CORNER0_OFFSET, c0);
        for (int i = 0; i < 3; ++i)
            le::put_i16(head, SHP_FIRSTIDS_OFFSET + 2 * i, -1);
        image.assign(reinterpret_cast<const char*>(head), sizeof head);
    }
    put_image_version(image);
    if (std::strcmp(node.rec.shape_name, "SECT00") == 0) {
        unsigned char c[2 * SHP_CORNER_SIZE];
        put_corner(c, node.corner[0]);
        put_corner(c + SHP_CORNER_SIZE, node.corner[1]);
        put_image_rec(image, 0, 2 * SHP_CORNER_SIZE, SHP_CORNER0_OFFSET, c);
    }
    unsigned char ids[6];
    for (int i = 0; i < 3; ++i)
        le::put_i16(ids, 2 * i, node.first_id[static_cast<std::size_t>(i)]);
    put_image_rec(image, 0, 6, SHP_FIRSTIDS_OFFSET, ids);
    unsigned char buf[POINT_REC_SIZE];
    for (const auto& pts : node.points)
        for (const POINT_REC& p : pts) {
            pack_point_rec(p, buf);
            put_image_rec(image, p.id, POINT_REC_SIZE, SHP_HEADER_SIZE, buf);
        }
    return image;
}

bool shape_file_holds(const SECT_NODE& node, const std::string& image)
{
    // What shape_file_bytes writes over a file, piece by piece: when every
    // piece lies inside the file and holds those bytes already, writing
    // them changes nothing.
    if (image.size() < static_cast<std::size_t>(SHP_HEADER_SIZE))
        return false;
    auto holds = [&](std::size_t offset, const unsigned char* bytes, std::size_t size) {
        return offset + size <= image.size() && std::memcmp(image.data() + offset, bytes, size) == 0;
    };
    static const std::string version = [] {
        std::string v;
        put_image_version(v);
        return v;
    }();
    if (!holds(0, reinterpret_cast<const unsigned char*>(version.data()), version.size()))
        return false;
    if (std::strcmp(node.rec.shape_name, "SECT00") == 0) {
        unsigned char c[2 * SHP_CORNER_SIZE];
        put_corner(c, node.corner[0]);
        put_corner(c + SHP_CORNER_SIZE, node.corner[1]);
        if (!holds(SHP_CORNER0_OFFSET, c, sizeof c))
            return false;
    }
    unsigned char ids[6];
    for (int i = 0; i < 3; ++i)
        le::put_i16(ids, 2 * i, node.first_id[static_cast<std::size_t>(i)]);
    if (!holds(SHP_FIRSTIDS_OFFSET, ids, sizeof ids))
        return false;
    unsigned char buf[POINT_REC_SIZE];
    for (const auto& pts : node.points)
        for (const POINT_REC& p : pts) {
            // A record put_image_rec would not write (a negative id).
            if (p.id < 0)
                continue;
            pack_point_rec(p, buf);
            const std::size_t at = static_cast<std::size_t>(SHP_HEADER_SIZE) +
                                   static_cast<std::size_t>(p.id) * static_cast<std::size_t>(POINT_REC_SIZE);
            if (at + sizeof buf > image.size() || !same_record_bytes<sizeof buf>(image.data() + at, buf))
                return false;
        }
    return true;
}

int write_shape_file(const SECT_NODE& node, const char* path)
{
    SaveScope save(path_dir(path));
    std::string present;
    save.save().content(path_name(path), present);
    save.put_file(path, shape_file_bytes(node, std::move(present)));
    if (!save.finish()) {
        show_stringmsg(MSG_OPEN_FILE, "f_crt");
        return 0;
    }
    return 1;
}

int readin_sec(int from_project, int slot)
{
    return readin_sec(from_project, slot, [](const std::string& path, std::shared_ptr<const std::string>& bytes) {
        auto image = std::make_shared<std::string>();
        if (!read_whole_file(path, *image))
            return false;
        bytes = std::move(image);
        return true;
    });
}

namespace {

// A shape-file name taken apart as the reader does: its stem ("SECT", or
// "FILE" of the older layout) and its number.
struct ShapeNameParts {
    std::string stem;
    std::string number;
};

ShapeNameParts shape_name_parts(const std::string& shape)
{
    if (shape.size() == 7)
        return {shape.substr(0, 4), shape.substr(4)};
    if (shape.size() >= 2)
        return {shape.substr(0, shape.size() - 2), shape.substr(shape.size() - 2)};
    return {};
}

// Whether node holds exactly what readin_sec takes from the shape file
// image of the present layout: the same corners (with_corners: the root's,
// else none), first ids and lists, point by point, in chain order. A file
// the reader would find damaged never matches (the reader reports it).
bool node_reads_as(const SECT_NODE& node, const std::string& image, bool with_corners)
{
    std::array<VIEW_CORNER, 2> corner{};
    if (with_corners) {
        unsigned char c[2 * SHP_CORNER_SIZE];
        if (get_image_rec(image, 0, 2 * SHP_CORNER_SIZE, SHP_CORNER0_OFFSET, c) == 2 * SHP_CORNER_SIZE)
            corner = {get_corner(c), get_corner(c + SHP_CORNER_SIZE)};
    }
    for (std::size_t i = 0; i < 2; ++i)
        if (std::memcmp(&corner[i].x, &node.corner[i].x, sizeof(double)) != 0 ||
            std::memcmp(&corner[i].y, &node.corner[i].y, sizeof(double)) != 0)
            return false;
    unsigned char ids[6];
    if (get_image_rec(image, 0, 6, SHP_FIRSTIDS_OFFSET, ids) != 6)
        return false;
    // The ids met so far in the node's lists: a chain that comes back to
    // one is what the reader cuts as damaged.
    static thread_local std::vector<unsigned char> met(32768, 0);
    static thread_local std::vector<std::int16_t> marked;
    marked.clear();
    auto unmark = [&] {
        for (std::int16_t id : marked)
            met[static_cast<std::size_t>(id)] = 0;
    };
    unsigned char mine[POINT_REC_SIZE];
    // The records the image holds whole.
    constexpr auto header = static_cast<std::size_t>(SHP_HEADER_SIZE);
    constexpr auto record = static_cast<std::size_t>(POINT_REC_SIZE);
    const std::size_t stored = image.size() < header ? 0 : (image.size() - header) / record;
    const auto* records = reinterpret_cast<const unsigned char*>(image.data()) + (stored ? header : 0);
    for (std::size_t l = 0; l < 3; ++l) {
        const std::vector<POINT_REC>& pts = node.points[l];
        int id = le::get_i16(ids, static_cast<int>(2 * l));
        std::size_t k = 0;
        for (; id != -1; ++k) {
            if (id < 0 || k >= pts.size() || met[static_cast<std::size_t>(id)] ||
                static_cast<std::size_t>(id) >= stored) {
                unmark();
                return false;
            }
            const unsigned char* buf = records + static_cast<std::size_t>(id) * record;
            const POINT_REC& p = pts[k];
            const std::int16_t prev = k == 0 ? std::int16_t{-1} : pts[k - 1].id;
            pack_point_rec(p, mine);
            // The reader takes the id from the chain and the link back from
            // the point before; the rest is the record as stored.
            if (p.id != id || p.prev_id != prev || !same_record_bytes<POINT_REC_SIZE - 4>(reinterpret_cast<const char*>(buf) + 2, mine + 2)) {
                unmark();
                return false;
            }
            met[static_cast<std::size_t>(id)] = 1;
            marked.push_back(static_cast<std::int16_t>(id));
            id = p.next_id;
        }
        const std::int16_t first = pts.empty() ? std::int16_t{-1} : pts.front().id;
        if (k != pts.size() || node.first_id[l] != first) {
            unmark();
            return false;
        }
    }
    unmark();
    return true;
}

// What a node of the list was last found to read as (node_reads_as): the
// shape file's bytes, which no writer changes (a snapshot's file is
// replaced, never written into), and the node's first ids, lists and
// corners as they were then. A node whose fields are still those, byte for
// byte, reads as the same bytes without going through them again.
struct NodeReading {
    // Names this reading alone (0: none).
    std::uint64_t stamp = 0;
    std::shared_ptr<const std::string> file;
    bool with_corners = false;
    std::array<std::int16_t, 3> first_id{};
    std::array<std::vector<POINT_REC>, 3> points;
    std::array<VIEW_CORNER, 2> corner;
    // The write ticks of the lists last found to hold these points
    // (SECT_POINTS): a list with the same tick holds them still.
    mutable std::array<std::uint64_t, 3> ticks{};
};

static_assert(std::is_trivially_copyable_v<POINT_REC> && std::is_trivially_copyable_v<VIEW_CORNER>);

// The last stamp given to a reading or to lists seen (one count for both:
// a stamp names one copy alone).
std::uint64_t g_last_lists_stamp = 0;

std::array<std::uint64_t, 3> write_ticks(const SECT_NODE& node)
{
    return {node.points[0].write_tick(), node.points[1].write_tick(), node.points[2].write_tick()};
}

NodeReading node_reading(const SECT_NODE& node, std::shared_ptr<const std::string> file, bool with_corners)
{
    NodeReading reading{++g_last_lists_stamp, std::move(file), with_corners, node.first_id, {}, node.corner,
                        write_ticks(node)};
    for (std::size_t l = 0; l < 3; ++l)
        reading.points[l] = node.points[l].read();
    return reading;
}

int steady_checks();
void untracked_write();

// Whether the node's fields are those of the reading, byte for byte (a
// field that differs only in the padding between its members counts as
// changed: the node is then compared with its file). A list not written
// since it was last found to hold the reading's points (its write tick) is
// not compared again; with checks on it is, and one that differs stops the
// program.
bool node_holds_reading(const SECT_NODE& node, const NodeReading& reading)
{
    if (std::memcmp(node.first_id.data(), reading.first_id.data(), sizeof node.first_id) != 0 ||
        std::memcmp(node.corner.data(), reading.corner.data(), sizeof node.corner) != 0)
        return false;
    const bool checked = steady_checks() != 0;
    for (std::size_t l = 0; l < 3; ++l) {
        const std::vector<POINT_REC>& mine = node.points[l].read();
        const std::vector<POINT_REC>& then = reading.points[l];
        const bool unwritten = reading.ticks[l] == node.points[l].write_tick();
        if (unwritten && !checked)
            continue;
        const bool same = mine.size() == then.size() &&
                          (mine.empty() || std::memcmp(mine.data(), then.data(), mine.size() * sizeof(POINT_REC)) == 0);
        if (unwritten && !same)
            untracked_write();
        if (!same)
            return false;
        reading.ticks[l] = node.points[l].write_tick();
    }
    return true;
}

// The readings of the list's nodes as the last reading that kept nodes
// left it, place by place (an empty file: none known).
std::vector<NodeReading>& node_readings()
{
    static std::vector<NodeReading> readings;
    return readings;
}

// The first ids, lists and corners last seen at each place of the list
// where the node did not hold its reading (section_lists_stamp): no file,
// stamp 0 where none was kept.
std::vector<NodeReading>& lists_seen()
{
    static std::vector<NodeReading> seen;
    return seen;
}

// The reading of a node kept by readin_sec, that was at place `from` of the
// list before: the first ids, lists and corners last seen there
// (section_lists_stamp's copy) are taken over with their stamp when the
// node holds them still (no second copy is made, and the stamp goes on
// naming the same lists); else they are copied under a new stamp.
NodeReading kept_node_reading(std::size_t from, const SECT_NODE& node, std::shared_ptr<const std::string> file,
                              bool with_corners)
{
    std::vector<NodeReading>& seen = lists_seen();
    if (from >= seen.size() || seen[from].stamp == 0 || !node_holds_reading(node, seen[from]))
        return node_reading(node, std::move(file), with_corners);
    NodeReading reading = std::move(seen[from]);
    seen[from] = NodeReading{};
    reading.file = std::move(file);
    reading.with_corners = with_corners;
    return reading;
}

// The shape-file contents found to hold a node's lists (shape_file_holds),
// by place in the list: the content, the stamp of the lists then
// (section_lists_stamp) and whether the root's corners were compared.
struct HeldShapeFile {
    std::shared_ptr<const std::string> image;
    std::uint64_t stamp = 0;
    bool corners = false;
};

std::vector<HeldShapeFile>& shape_files_held()
{
    static std::vector<HeldShapeFile> held;
    return held;
}

// The stamps given inside the open SectionListsSteady scopes, by place in
// the list: the node each was given for and the stamp (0: none given).
struct SteadyStamp {
    const SECT_NODE* node = nullptr;
    std::uint64_t stamp = 0;
};

struct SteadyScopes {
    int depth = 0;
    std::vector<SteadyStamp> stamps;
    SECTION_LISTS_STEADY_COUNT count;
    // -1: not yet read from VANTREL_CHECK_STEADY_SECTIONS.
    int checks = -1;
};

SteadyScopes& steady_scopes()
{
    static SteadyScopes scopes;
    return scopes;
}

int steady_checks()
{
    SteadyScopes& s = steady_scopes();
    if (s.checks < 0) {
        const char* on = std::getenv("VANTREL_CHECK_STEADY_SECTIONS");
        s.checks = on && std::strcmp(on, "1") == 0 ? 1 : 0;
    }
    return s.checks;
}

// A list found changed under the write tick it was taken as unchanged by.
void untracked_write()
{
    SteadyScopes& s = steady_scopes();
    ++s.count.breaches;
    if (s.checks == 1) {
        std::fprintf(stderr, "a section's points were written without a write tick (SECT_POINTS)\n");
        std::abort();
    }
}

// Whether stamp names what the node at that place holds now: the stamp of
// its reading or of the copy last seen there, compared byte for byte.
bool lists_stamp_holds(std::size_t position, const SECT_NODE& node, std::uint64_t stamp)
{
    const std::vector<NodeReading>& readings = node_readings();
    if (position < readings.size() && readings[position].file && readings[position].stamp == stamp)
        return node_holds_reading(node, readings[position]);
    const std::vector<NodeReading>& seen = lists_seen();
    if (position < seen.size() && seen[position].stamp == stamp)
        return node_holds_reading(node, seen[position]);
    return false;
}

// Notes a stamp given inside a steady scope.
void note_steady_stamp(std::size_t position, const SECT_NODE& node, std::uint64_t stamp)
{
    SteadyScopes& s = steady_scopes();
    if (s.depth == 0)
        return;
    if (position >= s.stamps.size())
        s.stamps.resize(position + 1);
    s.stamps[position] = SteadyStamp{&node, stamp};
}

}  // namespace

SectionListsSteady::SectionListsSteady()
{
    SteadyScopes& s = steady_scopes();
    if (s.depth++ == 0)
        s.stamps.clear();
}

SectionListsSteady::~SectionListsSteady()
{
    SteadyScopes& s = steady_scopes();
    if (--s.depth != 0)
        return;
    if (steady_checks() != 0) {
        // Every stamp given inside the scope still stands for its node, and
        // the node is still in the list: nothing wrote the lists meanwhile.
        std::unordered_set<const SECT_NODE*> nodes;
        for (const auto& node : sec_list())
            nodes.insert(node.get());
        for (std::size_t position = 0; position < s.stamps.size(); ++position) {
            const SteadyStamp& given = s.stamps[position];
            if (given.stamp == 0)
                continue;
            if (nodes.count(given.node) != 0 && lists_stamp_holds(position, *given.node, given.stamp))
                continue;
            ++s.count.breaches;
            if (steady_checks() == 1) {
                std::fprintf(stderr,
                             "section %zu: its lists were written while they were taken as unchanged "
                             "(SectionListsSteady)\n",
                             position);
                std::abort();
            }
        }
    }
    s.stamps.clear();
}

const SECTION_LISTS_STEADY_COUNT& section_lists_steady_count() { return steady_scopes().count; }

void set_section_lists_steady_checks(int checks) { steady_scopes().checks = checks; }

void forget_section_readings()
{
    forget_section_files();
    lists_seen() = {};
}

void forget_section_files()
{
    // A node that holds its reading keeps the reading's stamp, as lists
    // seen (the file goes).
    std::vector<NodeReading>& readings = node_readings();
    const auto& list = sec_list();
    for (std::size_t position = 0; position < readings.size() && position < list.size(); ++position) {
        NodeReading& reading = readings[position];
        if (!reading.file || !list[position] || !node_holds_reading(*list[position], reading))
            continue;
        std::vector<NodeReading>& seen = lists_seen();
        if (position >= seen.size())
            seen.resize(position + 1);
        reading.file.reset();
        seen[position] = std::move(reading);
    }
    node_readings() = {};
    shape_files_held() = {};
    steady_scopes().stamps.clear();
    // The copies of places past the list's end stand for no node.
    std::vector<NodeReading>& seen = lists_seen();
    if (seen.size() > sec_list().size())
        seen.resize(sec_list().size());
}

std::uint64_t section_reading_stamp(std::size_t position, const SECT_NODE& node)
{
    const std::vector<NodeReading>& readings = node_readings();
    if (position >= readings.size() || !readings[position].file)
        return 0;
    const NodeReading& reading = readings[position];
    return node_holds_reading(node, reading) ? reading.stamp : 0;
}

bool shape_file_holds_at(std::size_t position, const SECT_NODE& node, const std::shared_ptr<const std::string>& image)
{
    if (!image)
        return false;
    // What a shape file holds depends on the node's lists, first ids and
    // (for the root's file) corners alone, and a shared content is never
    // written into: the same content and the same stamp hold as they did.
    const std::uint64_t stamp = section_lists_stamp(position, node);
    const bool corners = std::strcmp(node.rec.shape_name, "SECT00") == 0;
    std::vector<HeldShapeFile>& held = shape_files_held();
    if (position < held.size()) {
        const HeldShapeFile& h = held[position];
        if (h.image == image && h.stamp == stamp && h.corners == corners)
            return true;
    }
    if (!shape_file_holds(node, *image))
        return false;
    if (position >= held.size())
        held.resize(position + 1);
    held[position] = HeldShapeFile{image, stamp, corners};
    return true;
}

std::shared_ptr<const std::string> made_shape_file_at(std::size_t position, const SECT_NODE& node, std::string image)
{
    auto made = std::make_shared<const std::string>(shape_file_bytes(node, std::move(image)));
    // Written over once more it stays as it is: it holds the node.
    std::vector<HeldShapeFile>& held = shape_files_held();
    if (position >= held.size())
        held.resize(position + 1);
    held[position] =
        HeldShapeFile{made, section_lists_stamp(position, node), std::strcmp(node.rec.shape_name, "SECT00") == 0};
    return made;
}

namespace {

std::uint64_t worked_out_lists_stamp(std::size_t position, const SECT_NODE& node)
{
    if (const std::uint64_t read = section_reading_stamp(position, node); read != 0)
        return read;
    std::vector<NodeReading>& seen = lists_seen();
    if (position >= seen.size())
        seen.resize(position + 1);
    NodeReading& copy = seen[position];
    if (copy.stamp == 0 || !node_holds_reading(node, copy)) {
        // The copy's room is used again.
        copy.stamp = ++g_last_lists_stamp;
        copy.first_id = node.first_id;
        copy.corner = node.corner;
        for (std::size_t l = 0; l < 3; ++l)
            copy.points[l].assign(node.points[l].begin(), node.points[l].end());
        copy.ticks = write_ticks(node);
    }
    return copy.stamp;
}

}  // namespace

std::uint64_t section_lists_stamp(std::size_t position, const SECT_NODE& node)
{
    SteadyScopes& steady = steady_scopes();
    if (steady.depth != 0 && position < steady.stamps.size()) {
        const SteadyStamp& given = steady.stamps[position];
        if (given.stamp != 0 && given.node == &node) {
            ++steady.count.given;
            return given.stamp;
        }
    }
    const std::uint64_t stamp = worked_out_lists_stamp(position, node);
    if (steady.depth != 0) {
        ++steady.count.worked_out;
        note_steady_stamp(position, node, stamp);
    }
    return stamp;
}

int readin_sec(int from_project, int slot, const SECT_FILE_READER& read, SECT_READ_KEPT* keep)
{
    // The nodes that may be kept are set aside before the list is freed,
    // with what they were last found to read as.
    // The readings' two tables keep their room from one reading to the
    // next; the one set aside is emptied on the way out.
    std::vector<std::unique_ptr<SECT_NODE>> before;
    static std::vector<NodeReading> readings_before;
    struct Emptied {
        ~Emptied() { readings_before.clear(); }
    } emptied;
    std::vector<NodeReading>& readings = node_readings();
    // Inside a steady scope the stamps given go with the list left; the
    // nodes of the list read take their readings' stamps (each holds its
    // reading exactly when it is read).
    steady_scopes().stamps.clear();
    if (keep) {
        before = std::move(sec_list());
        std::swap(readings_before, readings);
        readings.clear();
        readings.reserve(before.size() + 16);
        *keep = SECT_READ_KEPT{};
    }
    free_sectlist();
    std::string sec_path = sec_file_path(from_project, slot);
    // The shape files lie beside the section list.
    const std::string sec_dir = path_dir(sec_path);
    // Every file is read whole, then taken apart in memory.
    std::shared_ptr<const std::string> sec_file;
    if (!read(sec_path, sec_file) || !sec_file)
        return -1;
    const std::string& sec_image = *sec_file;
    // Shape-file names become paths: a name that could lead out of the
    // project directory leaves the whole file unread. The content last
    // found sound is not looked through again (a content shared with a
    // snapshot's known file is never written into).
    static std::shared_ptr<const std::string> found_sound;
    if (sec_file != found_sound) {
        found_sound.reset();
        if (std::string bad = bad_shape_file_name_in(sec_image); !bad.empty()) {
            report_bad_shape_file_name("readin_sec", sec_path, bad);
            return -1;
        }
        found_sound = sec_file;
    }
    // Files are only read here: a shape file that is missing gives a
    // section without points, one that cannot be opened or read counts as
    // a read failure (the caller does not take the project as read), and
    // the older layout is converted only when everything was read.
    unsigned failures = file_read_failures();
    std::vector<std::string> converted;
    auto& list = sec_list();
    // The node of the present list that may stand for a record: the one at
    // its place, else the one of its shape-file name.
    std::unordered_map<std::string, std::size_t> before_by_shape;
    bool indexed = false;
    auto kept_node = [&](std::size_t at, const SECT_REC& rec) -> std::unique_ptr<SECT_NODE>* {
        if (at < before.size() && before[at] && std::strcmp(before[at]->rec.shape_name, rec.shape_name) == 0)
            return &before[at];
        if (before.empty())
            return nullptr;
        if (!indexed) {
            indexed = true;
            for (std::size_t i = 0; i < before.size(); ++i)
                if (before[i])
                    before_by_shape.emplace(before[i]->rec.shape_name, i);
        }
        auto found = before_by_shape.find(rec.shape_name);
        return found != before_by_shape.end() && before[found->second] ? &before[found->second] : nullptr;
    };
    // A shape file's path is made in the room of the one before (as
    // path_join makes it).
    const std::string dir_prefix = sec_dir.empty() ? std::string() : with_trailing_sep(sec_dir);
    std::string path;
    auto shape_path = [&](std::string_view name) {
        while (!sec_dir.empty() && !name.empty() && name.front() == PATH_SEP)
            name.remove_prefix(1);
        path.assign(dir_prefix);
        path.append(name);
    };
    unsigned char buf[SECT_REC_SIZE];
    for (int i = 0; get_image_rec(sec_image, i, SECT_REC_SIZE, SEC_FILE_HEADER, buf) == SECT_REC_SIZE; ++i) {
        SECT_REC rec = unpack_sect_rec(buf);
        if (rec.deleted())
            continue;
        if (iequals(rec.name, "PROJECT"))
            rec.next_sibling = -1;
        const ShapeNameParts shape = shape_name_parts(rec.shape_name);
        const bool old_layout = iequals(shape.stem, "FILE");
        if (!old_layout) {
            shape_path(shape_file_name(rec.shape_name, from_project, slot));
        } else {
            std::snprintf(rec.shape_name, sizeof rec.shape_name, "SECT%s", shape.number.c_str());
            path = project_file_path("FILE" + shape.number + ".SHP");
        }
        std::shared_ptr<const std::string> file;
        const bool have = read(path, file) && file;
        const bool with_corners = shape.number == "00";
        if (have && keep && !old_layout) {
            std::unique_ptr<SECT_NODE>* present = kept_node(list.size(), rec);
            if (present) {
                // The same bytes it was found to read as, and the node as
                // it was then: it reads as them still.
                const auto from = static_cast<std::size_t>(present - before.data());
                NodeReading* then = from < readings_before.size() ? &readings_before[from] : nullptr;
                const bool unchanged = then && then->file == file && then->with_corners == with_corners &&
                                       node_holds_reading(**present, *then);
                if (unchanged || node_reads_as(**present, *file, with_corners)) {
                    (*present)->rec = rec;
                    list.push_back(std::move(*present));
                    readings.resize(list.size() - 1);
                    readings.push_back(unchanged ? std::move(*then)
                                                 : kept_node_reading(from, *list.back(), file, with_corners));
                    note_steady_stamp(list.size() - 1, *list.back(), readings.back().stamp);
                    ++keep->kept;
                    if (unchanged)
                        ++keep->unchanged;
                    continue;
                }
            }
        }
        auto node = std::make_unique<SECT_NODE>();
        node->rec = rec;
        if (keep)
            ++keep->read;
        if (have) {
            const std::string& image = *file;
            if (shape.number == "00") {
                unsigned char c[2 * SHP_CORNER_SIZE];
                int at = old_layout ? OLDSHP_CORNER_OFFSET : SHP_CORNER0_OFFSET;
                if (get_image_rec(image, 0, 2 * SHP_CORNER_SIZE, at, c) == 2 * SHP_CORNER_SIZE) {
                    node->corner[0] = get_corner(c);
                    node->corner[1] = get_corner(c + SHP_CORNER_SIZE);
                }
            }
            unsigned char ids[6];
            int at = old_layout ? OLDSHP_FIRSTIDS_OFFSET : SHP_FIRSTIDS_OFFSET;
            if (get_image_rec(image, 0, 6, at, ids) != 6) {
                show_stringmsg_file(MSG_OPEN_FILE, "readin_sec", path, "the file ends inside its header");
            } else {
                std::set<int> used_ids;
                bool damaged = false;
                const int lists[3] = {PL_OUTLINE, PL_LOWAREA, PL_DETAILS};
                for (int l = 0; l < 3; ++l)
                    read_chain(node.get(), image, lists[l], le::get_i16(ids, 2 * l), old_layout, used_ids, damaged);
                if (damaged && file_read_failures() == failures)
                    report_damaged_file("readin_sec", path);
            }
            if (old_layout)
                converted.push_back(path);
        }
        // A node read whole from a snapshot's bytes that reads as them (a
        // file the reader found damaged never does).
        if (have && keep && !old_layout && node_reads_as(*node, *file, with_corners)) {
            readings.resize(list.size());
            readings.push_back(node_reading(*node, file, with_corners));
            note_steady_stamp(list.size(), *node, readings.back().stamp);
        }
        list.push_back(std::move(node));
    }
    if (keep)
        readings.resize(list.size());
    s_compact_list();
    set_current_section(list.empty() ? nullptr : list.front().get());
    // The older shape files go only once their contents are written anew.
    if (!converted.empty() && file_read_failures() == failures && write_sections(1, -1))
        for (const std::string& old : converted)
            retry_remove(old.c_str());
    return 1;
}
