#include "model/sections.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <type_traits>

#include "model/annotation_hooks.h"
#include "model/bytes.h"
#include "model/dimen.h"
#include "model/dirs.h"
#include "model/message.h"
#include "model/namelist.h"
#include "model/points.h"
#include "model/shellhooks.h"
#include "model/recfile.h"
#include "model/savetx.h"
#include "model/secinfo.h"
#include "model/planview_hooks.h"
#include "model/sectnames.h"
#include "model/storehooks.h"
#include "model/undo.h"
#include "platform/crt.h"
#include "platform/paths.h"

namespace {

std::vector<std::unique_ptr<SECT_NODE>> g_sections;
SECT_NODE* g_current = nullptr;
std::array<SECT_NODE*, SECT_STACK_SIZE> g_stack{};
int g_stack_top = -1;
PROJECT_FLAGS g_flags;

void copy_name(char* dest, const char* src, std::size_t max_chars)
{
    std::size_t n = 0;
    if (src)
        while (n < max_chars && src[n] != '\0') {
            dest[n] = src[n];
            ++n;
        }
    dest[n] = '\0';
}

SECT_NODE* node_at(int position)
{
    if (position < 0 || position >= static_cast<int>(g_sections.size()))
        return nullptr;
    return g_sections[static_cast<std::size_t>(position)].get();
}

SECT_NODE* node_by_number(int number)
{
    if (number < 0)
        return nullptr;
    // A section's number is its place in the list (the walk of
    // s_next_rec stands on it): looked there first.
    if (SECT_NODE* at = node_at(number); at && at->rec.number == number)
        return at;
    for (auto& n : g_sections)
        if (n->rec.number == number)
            return n.get();
    return nullptr;
}

SECT_NODE* node_by_name(const char* name)
{
    for (auto& n : g_sections)
        if (iequals(n->rec.name, name ? name : ""))
            return n.get();
    return nullptr;
}

// A crossing-number test of a plan point against a closed polygon.
bool point_in_outline(double x, double y, const std::vector<PNT2D>& poly)
{
    bool inside = false;
    std::size_t n = poly.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const PNT2D& a = poly[i];
        const PNT2D& b = poly[j];
        if ((a.y > y) != (b.y > y)) {
            double cx = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (x < cx)
                inside = !inside;
        }
    }
    return inside;
}

// Deletes the first point of a list of the current section until the list
// is empty; a first id that names no point ends it (it would not change).
void clear_point_list(int list)
{
    for (int first = get_mem_list(list); first != -1;) {
        delete_pnt(list, first);
        int now = get_mem_list(list);
        if (now == first)
            break;
        first = now;
    }
}

std::vector<PNT2D> current_outline()
{
    std::vector<PNT2D> pts(MAX_POLY_PNTS);
    int n = get_pnt_array(PL_OUTLINE, pts.data(), 0);
    pts.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return pts;
}

}  // namespace

bool is_toplevel_kind(char kind)
{
    return kind == SK_REGULAR || kind == SK_CONE || kind == SK_BARREL || kind == SK_DOME;
}

void pack_sect_rec(const SECT_REC& r, unsigned char* out)
{
    std::memset(out, 0, SECT_REC_SIZE);
    le::put_i16(out, 0, r.number);
    le::put_i16(out, 2, r.info_index);
    le::put_i16(out, 4, r.next_sibling);
    le::put_i16(out, 6, r.first_child);
    le::put_f64(out, 8, r.xmin);
    le::put_f64(out, 16, r.ymin);
    le::put_f64(out, 24, r.xmax);
    le::put_f64(out, 32, r.ymax);
    out[40] = static_cast<unsigned char>(r.kind);
    out[41] = r.flags;
    le::put_text(out, 42, 21, std::string_view(r.name, strnlen(r.name, 20)));
    le::put_text(out, 63, 21, std::string_view(r.shape_name, strnlen(r.shape_name, 20)));
    le::put_i16(out, 84, r.prev_connected);
    le::put_i16(out, 86, r.next_connected);
}

SECT_REC unpack_sect_rec(const unsigned char* in)
{
    SECT_REC r;
    r.number = le::get_i16(in, 0);
    r.info_index = le::get_i16(in, 2);
    r.next_sibling = le::get_i16(in, 4);
    r.first_child = le::get_i16(in, 6);
    r.xmin = le::get_f64(in, 8);
    r.ymin = le::get_f64(in, 16);
    r.xmax = le::get_f64(in, 24);
    r.ymax = le::get_f64(in, 32);
    r.kind = static_cast<char>(in[40]);
    r.flags = in[41];
    copy_name(r.name, le::get_text(in, 42, 20).c_str(), 20);
    copy_name(r.shape_name, le::get_text(in, 63, 20).c_str(), 20);
    r.prev_connected = le::get_i16(in, 84);
    r.next_connected = le::get_i16(in, 86);
    return r;
}

int point_list_slot(int list)
{
    switch (list) {
    case PL_OUTLINE: return 0;
    case PL_LOWAREA: return 1;
    case PL_DETAILS: return 2;
    default: return -1;
    }
}

PROJECT_FLAGS& project_flags() { return g_flags; }
std::vector<std::unique_ptr<SECT_NODE>>& sec_list() { return g_sections; }

std::uint64_t SECT_POINTS::next_tick()
{
    // Counted across threads: two lists never take the same tick.
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}
SECT_NODE* current_section() { return g_current; }
void set_current_section(SECT_NODE* node) { g_current = node; }

// ---- Paths -----------------------------------------------------------------------

std::string snapshot_path(const char* project_file_name, int slot)
{
    std::string name = project_file_name;
    if (!name.empty())
        name.back() = static_cast<char>('0' + slot);
    return path_join(project_tmp_path(), name);
}

std::string sec_file_path(int to_project, int slot)
{
    return to_project ? project_file_path("FILE00.SEC") : snapshot_path("FILE00.SEC", slot);
}

std::string shape_file_path(const char* shape_name, int to_project, int slot)
{
    std::string name = std::string(shape_name) + ".SHP";
    return to_project ? project_file_path(name) : snapshot_path(name.c_str(), slot);
}

std::string shape_file_name(const char* shape_name, int to_project, int slot)
{
    std::string name = std::string(shape_name) + ".SHP";
    if (!to_project)
        name.back() = static_cast<char>('0' + slot);
    // A name that holds a separator is taken as its path would be.
    return name.find(PATH_SEP) == std::string::npos ? name : path_name(shape_file_path(shape_name, to_project, slot));
}

bool is_shape_file_name(std::string_view name)
{
    if (name.size() != 6 && name.size() != 7)
        return false;
    if (!iequals(name.substr(0, 4), "SECT") && !iequals(name.substr(0, 4), "FILE"))
        return false;
    return std::all_of(name.begin() + 4, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string bad_shape_file_name_in(const std::string& sec_image)
{
    unsigned char buf[SECT_REC_SIZE];
    for (int i = 0; get_image_rec(sec_image, i, SECT_REC_SIZE, SEC_FILE_HEADER, buf) == SECT_REC_SIZE; ++i) {
        SECT_REC r = unpack_sect_rec(buf);
        if (!r.deleted() && !is_shape_file_name(r.shape_name))
            return r.shape_name[0] ? r.shape_name : "\"\"";
    }
    return {};
}

std::string bad_shape_file_name(const std::string& sec_path)
{
    int fd = retry_open(sec_path.c_str(), OPEN_READ);
    if (fd < 0)
        return {};
    // The list in one read, not two calls a record; the records a failed
    // read did bring are checked all the same.
    std::string image;
    if (crt::read_rest(fd, image) != 0)
        note_read_failure(handle_path(fd));
    retry_close(fd);
    return bad_shape_file_name_in(image);
}

void report_bad_shape_file_name(const char* routine, const std::string& sec_path, const std::string& bad)
{
    // The name is what the file held: a byte that is no printable character
    // is shown as "?".
    std::string shown = bad;
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
            c = '?';
    std::string text = std::string("ERROR(") + routine + "): " + sec_path + " is damaged: it names the shape file \"" +
                       shown + "\", which is not a shape-file name. Nothing was read.";
    show_message(text.c_str());
}

void report_damaged_file(const char* routine, const std::string& file)
{
    std::string text = std::string("ERROR(") + routine + "): " + path_name(file) +
                       " is damaged; the rest of it was not read.";
    show_message(text.c_str());
}

// ---- Walking and copying -------------------------------------------------------------

int s_first_rec(SECT_REC& rec)
{
    if (g_sections.empty())
        return -1;
    rec = g_sections.front()->rec;
    return 1;
}

int s_next_rec(SECT_REC& rec)
{
    SECT_NODE* n = node_at(rec.number + 1);
    if (!n)
        return -1;
    rec = n->rec;
    return SECT_REC_SIZE;
}

int s_get_rec(int position, SECT_REC& rec)
{
    SECT_NODE* n = node_at(position);
    if (!n)
        return -1;
    rec = n->rec;
    return SECT_REC_SIZE;
}

void s_put_rec(int position, const SECT_REC& rec)
{
    if (position == -1)
        return;
    SECT_NODE* n = node_at(position);
    if (!n) {
        show_message("Error(s_put_rec) - List too small");
        return;
    }
    n->rec = rec;
}

int s_next_sibling(SECT_REC& rec)
{
    if (rec.next_sibling == -1)
        return -1;
    return s_get_rec(rec.next_sibling, rec);
}

int s_first_child(SECT_REC& rec)
{
    if (rec.first_child == -1)
        return -1;
    return s_get_rec(rec.first_child, rec);
}

int s_find_name(const char* name, SECT_REC& rec)
{
    if (SECT_NODE* n = node_by_name(name)) {
        rec = n->rec;
        return 0;
    }
    show_stringmsg(606, name ? name : "");
    return 1;
}

void s_chain_head(SECT_REC& rec)
{
    // Most sections head their chain (no set made for them).
    if (rec.prev_connected == -1)
        return;
    std::set<int> seen{rec.number};
    while (rec.prev_connected != -1 && seen.insert(rec.prev_connected).second) {
        SECT_REC prev;
        if (s_get_rec(rec.prev_connected, prev) == -1)
            break;
        rec = prev;
    }
}

int s_find_parent(int number, SECT_REC& rec, int skip_root)
{
    if (!skip_root) {
        for (auto& n : g_sections) {
            if (n->rec.first_child == number) {
                rec = n->rec;
                return 0;
            }
            if (n->rec.next_sibling == number) {
                rec = n->rec;
                return 1;
            }
        }
        return -1;
    }
    // Follow the sibling chain back to its first member, then find the
    // section whose first child that member is. Each restart must name a
    // section not sought before, so a damaged sibling loop ends the search.
    std::set<int> sought{number};
    int target = number;
    bool restart = true;
    while (restart) {
        restart = false;
        for (std::size_t i = 1; i < g_sections.size(); ++i) {
            const SECT_REC& r = g_sections[i]->rec;
            if (r.first_child == target) {
                rec = r;
                return 0;
            }
            if (r.next_sibling == target) {
                if (!sought.insert(r.number).second)
                    return -1;
                target = r.number;
                restart = true;
                break;
            }
        }
    }
    return -1;
}

const SECT_REC* SECT_PARENTS::find(int number) const
{
    auto at = std::lower_bound(found_.begin(), found_.end(), number,
                               [](const std::pair<int, SECT_REC>& f, int n) { return f.first < n; });
    return at != found_.end() && at->first == number ? &at->second : nullptr;
}

SECT_PARENTS s_find_parents()
{
    // Section numbers and links are 16-bit: tables over every value of one,
    // kept from one call to the next and cleared where they were written.
    constexpr std::size_t values = 65536;
    auto slot = [](int value) { return static_cast<std::size_t>(value + 32768); };
    struct Tables {
        std::vector<std::uint32_t> child_at = std::vector<std::uint32_t>(values, 0);
        std::vector<std::uint32_t> sibling_at = std::vector<std::uint32_t>(values, 0);
        std::vector<std::uint32_t> found = std::vector<std::uint32_t>(values, 0);
        std::vector<std::uint32_t> sought = std::vector<std::uint32_t>(values, 0);
        std::vector<int> walked, numbers;
    };
    static Tables t;
    // Left part-way (out of memory), the tables are cleared whole.
    struct ClearedOnThrow {
        Tables& t;
        bool done = false;
        ~ClearedOnThrow()
        {
            if (done)
                return;
            for (std::vector<std::uint32_t>* table : {&t.child_at, &t.sibling_at, &t.found, &t.sought})
                std::fill(table->begin(), table->end(), 0u);
        }
    } cleared{t};
    // Where s_find_parent's scan would stop for a target: the first record
    // (from position 1) naming it as first child or as next sibling; 0 when
    // none does.
    for (std::size_t i = g_sections.size(); i-- > 1;) {
        const SECT_REC& r = g_sections[i]->rec;
        t.child_at[slot(r.first_child)] = static_cast<std::uint32_t>(i);
        t.sibling_at[slot(r.next_sibling)] = static_cast<std::uint32_t>(i);
    }
    // found: the parent's position + 1, 1 when none, 0 while not known. A
    // walk back along a sibling chain ends at the first member's parent;
    // every member passed has that parent too, so each member is walked
    // once. A walk that comes back to a member of its own walk (a damaged
    // loop) finds none.
    // The walk that last sought a number (walks are counted from 1).
    std::vector<int>& numbers = t.numbers;  // every number found
    numbers.clear();
    std::uint32_t walk = 0;
    for (std::size_t start = 1; start < g_sections.size(); ++start) {
        t.walked.clear();
        ++walk;
        int target = g_sections[start]->rec.number;
        std::uint32_t parent = 0;
        for (;;) {
            if (const std::uint32_t known = t.found[slot(target)]) {
                parent = known - 1;
                break;
            }
            if (t.sought[slot(target)] == walk)
                break;
            t.sought[slot(target)] = walk;
            t.walked.push_back(target);
            const std::uint32_t c = t.child_at[slot(target)];
            const std::uint32_t b = t.sibling_at[slot(target)];
            if (c != 0 && (b == 0 || c <= b)) {
                parent = c;
                break;
            }
            if (b == 0)
                break;
            target = g_sections[b]->rec.number;
        }
        for (int w : t.walked) {
            t.found[slot(w)] = parent + 1;
            numbers.push_back(w);
        }
    }
    // Each number is found once (a number found is never walked again).
    std::sort(numbers.begin(), numbers.end());
    SECT_PARENTS out;
    for (int n : numbers)
        if (t.found[slot(n)] > 1)
            out.add(n, g_sections[t.found[slot(n)] - 1]->rec);
    // The tables cleared for the next call.
    for (int n : numbers)
        t.found[slot(n)] = t.sought[slot(n)] = 0;
    for (std::size_t i = 1; i < g_sections.size(); ++i) {
        const SECT_REC& r = g_sections[i]->rec;
        t.child_at[slot(r.first_child)] = t.sibling_at[slot(r.next_sibling)] = 0;
    }
    cleared.done = true;
    return out;
}

int get_current_section(SECT_REC& rec, int option)
{
    if (!g_flags.project_open)
        return 1;
    SECT_NODE* n = (option == 0 && g_stack_top >= 0) ? g_stack[0] : g_current;
    if (!n) {
        show_stringmsg(MSG_CURRENT_SECTION_NULL, "get_current_section");
        return 1;
    }
    rec = n->rec;
    return 0;
}

// ---- Current section and stack -------------------------------------------------------

int fd_push(SECT_NODE* node)
{
    if (!node)
        return 0;
    if (g_stack_top >= SECT_STACK_SIZE - 1) {
        show_message("ERROR(fd_push): no room on stack!");
        return 0;
    }
    g_stack[static_cast<std::size_t>(++g_stack_top)] = node;
    return 1;
}

void fd_pop()
{
    if (g_stack_top < 0) {
        show_message("ERROR(fd_pop): stack is empty!");
        g_current = nullptr;
    } else {
        g_current = g_stack[static_cast<std::size_t>(g_stack_top)];
        g_stack[static_cast<std::size_t>(g_stack_top)] = nullptr;
        --g_stack_top;
    }
    if (!g_current)
        show_stringmsg(MSG_CURRENT_SECTION_NULL, "finish_sec");
}

int start_sec(int push, int number)
{
    if (g_sections.empty()) {
        g_current = nullptr;
        return 0;
    }
    if (push) {
        if (!g_current) {
            show_stringmsg(MSG_CURRENT_SECTION_NULL, "start_sec");
            return 0;
        }
        if (!fd_push(g_current))
            return 0;
    }
    if (number == -1)
        return 0;
    SECT_NODE* n = node_by_number(number);
    if (!n)
        return 0;
    g_current = n;
    return 1;
}

void clear_sect_stack()
{
    g_stack.fill(nullptr);
    g_stack_top = -1;
}

int sect_stack_depth() { return g_stack_top + 1; }

// ---- Creating sections -------------------------------------------------------------------

int s_add_rec(int with_info, SECT_REC& rec)
{
    // The smallest number no node uses, rescanning after each hit.
    int number = 0;
    for (bool hit = true; hit;) {
        hit = false;
        for (auto& n : g_sections)
            if (n->rec.number == number) {
                ++number;
                hit = true;
                break;
            }
    }
    rec.number = static_cast<std::int16_t>(number);
    rec.xmin = rec.ymin = rec.xmax = rec.ymax = -1;
    rec.next_sibling = rec.first_child = -1;
    rec.prev_connected = rec.next_connected = -1;
    rec.flags = 0;
    rec.info_index = 0;
    if (with_info) {
        if (inf_count() == 0) {
            show_stringmsg(MSG_NULL_POINTER, "s_add_rec");
        } else {
            INF_REC model;
            i_get_rec(0, model);
            rec.info_index = static_cast<std::int16_t>(inf_append(model));
        }
    }
    auto node = std::make_unique<SECT_NODE>();
    node->rec = rec;
    g_current = node.get();
    g_sections.push_back(std::move(node));
    return 1;
}

int create_section(char* name, char kind)
{
    int last = 999;
    if (!g_sections.empty()) {
        const char* shape = g_sections.back()->rec.shape_name;
        std::size_t len = std::strlen(shape);
        if (len == 6 || len == 7)
            last = std::atoi(shape + 4);
    }
    int shape_number = last + 1;
    if (shape_number > 999)
        show_message("ERROR(create_section): Did not create valid filename!");
    // Two sections must never share a shape file: past the last number, or
    // when that number is taken (a section named from a free number before),
    // take the smallest number no section uses.
    std::set<int> used;
    for (auto& n : g_sections)
        if (std::strlen(n->rec.shape_name) >= 6)
            used.insert(std::atoi(n->rec.shape_name + 4));
    if (shape_number > 999 || used.count(shape_number)) {
        shape_number = 1;
        while (used.count(shape_number))
            ++shape_number;
        if (shape_number > 999)
            return 0;
    }
    SECT_REC rec;
    std::string upper = to_upper(name ? name : "");
    if (name)
        std::memcpy(name, upper.c_str(), upper.size() + 1);
    copy_name(rec.name, upper.c_str(), SECT_NAME_LEN);
    std::snprintf(rec.shape_name, sizeof rec.shape_name, shape_number < 10 ? "SECT0%d" : "SECT%d",
                  shape_number);
    rec.kind = kind;
    return s_add_rec(1, rec);
}

int add_named_section(HWND window, int given, char* name, char kind)
{
    char asked[21] = {};
    if (!given) {
        worldmap_enable(0);
        enable_planwindow(0);
        int ok = run_roofname_dlg(window, 0);
        worldmap_enable(1);
        enable_planwindow(1);
        if (!ok)
            return 0;
        get_roofname(asked);
        name = asked;
    }
    if (!check_uniquename(name, 1))
        return 0;
    if (!create_section(name, kind))
        return 0;
    return 1;
}

int s_crt()
{
    std::string path = project_file_path("FILE00.SEC");
    int fd = retry_open(path.c_str(), OPEN_CREATE);
    if (fd < 0) {
        show_stringmsg(MSG_OPEN_FILE, "s_crt");
        return 0;
    }
    retry_close(fd);
    SECT_REC root;
    copy_name(root.name, "PROJECT", SECT_NAME_LEN);
    copy_name(root.shape_name, "SECT00", SECT_NAME_LEN);
    root.kind = SK_REGULAR;
    return s_add_rec(0, root);
}

void find_sect_at(const SECT_REC& new_rec, SECT_REC& cursor)
{
    if (new_rec.xmin == -1 && new_rec.ymin == -1 && new_rec.xmax == -1 && new_rec.ymax == -1) {
        s_next_rec(cursor);
        return;
    }
    fd_push(g_current);
    g_current = node_by_number(new_rec.number);
    std::vector<PNT2D> outline = g_current ? current_outline() : std::vector<PNT2D>{};
    if (outline.empty()) {
        fd_pop();
        s_next_rec(cursor);
        return;
    }
    bool found = false;
    while (s_next_rec(cursor) != -1) {
        const SECT_REC& r = cursor;
        if (!is_toplevel_kind(r.kind) || r.xmin == -1 || r.ymin == -1 || r.xmax == -1 || r.ymax == -1)
            continue;
        bool x_in = (new_rec.xmax >= r.xmin && new_rec.xmax <= r.xmax) ||
                    (new_rec.xmin >= r.xmin && new_rec.xmin <= r.xmax);
        bool y_in = (new_rec.ymax >= r.ymin && new_rec.ymax <= r.ymax) ||
                    (new_rec.ymin >= r.ymin && new_rec.ymin <= r.ymax);
        if (!x_in || !y_in)
            continue;
        g_current = node_by_number(r.number);
        std::vector<PNT2D> roof = current_outline();
        if (roof.size() >= 3)
            for (const PNT2D& p : outline)
                if (point_in_outline(p.x, p.y, roof)) {
                    found = true;
                    break;
                }
        if (found)
            break;
    }
    if (!found) {
        s_first_rec(cursor);
        s_next_rec(cursor);
    }
    fd_pop();
}

namespace {

// Makes section number the last of the sibling chain that starts at first
// (a chain that loops back on itself ends where it repeats).
void append_to_sibling_chain(int first, int number)
{
    SECT_REC r;
    s_get_rec(first, r);
    std::set<int> seen{r.number};
    while (r.next_sibling != -1 && seen.insert(r.next_sibling).second) {
        SECT_REC next;
        if (s_get_rec(r.next_sibling, next) == -1)
            break;
        r = next;
    }
    if (r.number != number) {
        r.next_sibling = number;
        s_put_rec(r.number, r);
    }
}

}  // namespace

void place_newsect(int mode, const char* parent_name)
{
    if (g_sections.empty() || !g_current) {
        show_message("ERROR(place_newsect) - Failed to add new section");
        return;
    }
    SECT_NODE* root = g_sections.front().get();
    SECT_REC cur = g_current->rec;
    if (root->rec.first_child == -1) {
        root->rec.first_child = cur.number;
        return;
    }
    if (is_toplevel_kind(cur.kind)) {
        append_to_sibling_chain(root->rec.first_child, cur.number);
        return;
    }
    char parent[21] = {};
    if (mode == 1) {
        copy_name(parent, parent_name, SECT_NAME_LEN);
    } else {
        int count = 0;
        const SECT_NODE* only = nullptr;
        for (std::size_t i = 1; i < g_sections.size() && count < 2; ++i) {
            const SECT_REC& r = g_sections[i]->rec;
            if (is_toplevel_kind(r.kind) && !iequals(r.name, cur.name)) {
                ++count;
                only = g_sections[i].get();
            }
        }
        if (count == 1) {
            copy_name(parent, only->rec.name, SECT_NAME_LEN);
        } else {
            SECT_REC cursor;
            s_first_rec(cursor);
            find_sect_at(cur, cursor);
            set_rooflist_name(cursor.name);
            set_rooflist_exclude(cur.name);
            set_rooflist_mask(SKM_REGULAR | SKM_BARREL | SKM_CONE | SKM_DOME);
            worldmap_enable(0);
            enable_planwindow(0);
            int ok = run_rooflist_dlg(main_window_handle(), 0);
            worldmap_enable(1);
            enable_planwindow(1);
            if (ok)
                get_rooflist_name(parent);
        }
    }
    SECT_NODE* p = node_by_name(parent);
    if (!p || p == g_current) {
        show_message("ERROR(place_newsect) - Failed to add new section");
        return;
    }
    if (p->rec.first_child == -1) {
        p->rec.first_child = cur.number;
        return;
    }
    append_to_sibling_chain(p->rec.first_child, cur.number);
}

// ---- Deleting and compacting -----------------------------------------------------------

void s_compact_list()
{
    auto relink = [](int from, int prev_conn, int next_conn, int next_sib) {
        for (auto& n : g_sections) {
            SECT_REC& r = n->rec;
            if (r.prev_connected == from)
                r.prev_connected = static_cast<std::int16_t>(prev_conn);
            if (r.next_connected == from)
                r.next_connected = static_cast<std::int16_t>(next_conn);
            if (r.first_child == from)
                r.first_child = static_cast<std::int16_t>(next_sib);
            if (r.next_sibling == from)
                r.next_sibling = static_cast<std::int16_t>(next_sib);
        }
    };
    // Every record takes its place in the list as its number, all at once:
    // renumbering one record at a time would merge two sections whose
    // numbers stand out of list order (0, 2, 1). A link to a number no
    // section has any more is cut.
    auto renumber = [] {
        // Every record at the place its number names (as a reading leaves
        // them): a number is its place, and a link to none is cut.
        const auto count = static_cast<int>(g_sections.size());
        bool in_place = true;
        for (int i = 0; i < count && in_place; ++i)
            in_place = g_sections[static_cast<std::size_t>(i)]->rec.number == i;
        if (in_place) {
            for (const auto& n : g_sections)
                for (std::int16_t* v : {&n->rec.next_sibling, &n->rec.first_child, &n->rec.prev_connected,
                                        &n->rec.next_connected})
                    if (*v < -1 || *v >= count)
                        *v = -1;
            return;
        }
        // By every 16-bit number: the first place holding it, -1 when none.
        std::vector<int> to(65536, -1);
        auto slot = [](std::int16_t number) { return static_cast<std::size_t>(number + 32768); };
        for (std::size_t i = 0; i < g_sections.size(); ++i)
            if (int& at = to[slot(g_sections[i]->rec.number)]; at == -1)
                at = static_cast<int>(i);
        auto fix = [&](std::int16_t& v) {
            if (v != -1)
                v = static_cast<std::int16_t>(to[slot(v)]);
        };
        for (std::size_t i = 0; i < g_sections.size(); ++i) {
            SECT_REC& r = g_sections[i]->rec;
            r.number = static_cast<std::int16_t>(i);
            fix(r.next_sibling);
            fix(r.first_child);
            fix(r.prev_connected);
            fix(r.next_connected);
        }
    };

    // A child that lies before its deleted parent is only marked by the
    // pass that removes the parent: another pass removes it in turn.
    auto any_deleted = [] {
        return std::any_of(g_sections.begin(), g_sections.end(),
                           [](const std::unique_ptr<SECT_NODE>& n) { return n->rec.deleted(); });
    };
    do {
        std::size_t pos = 0;
        while (pos < g_sections.size()) {
            SECT_NODE* node = g_sections[pos].get();
            SECT_REC r = node->rec;
            if (r.deleted()) {
                relink(r.number, r.prev_connected, r.next_connected, r.next_sibling);
                // Its children go with it: mark them so the pass removes them.
                std::set<int> seen{r.number};
                for (int c = r.first_child; c != -1 && seen.insert(c).second;) {
                    SECT_NODE* child = nullptr;
                    for (auto& n : g_sections)
                        if (n.get() != node && n->rec.number == c) {
                            child = n.get();
                            break;
                        }
                    if (!child)
                        break;
                    child->rec.flags |= SECT_FLAG_DELETED;
                    c = child->rec.next_sibling;
                }
                if (g_current == node)
                    g_current = nullptr;
                for (auto& s : g_stack)
                    if (s == node)
                        s = nullptr;
                g_sections.erase(g_sections.begin() + static_cast<std::ptrdiff_t>(pos));
                continue;
            }
            ++pos;
        }
    } while (any_deleted());
    renumber();
    if (!g_current && !g_sections.empty())
        g_current = g_sections.front().get();
}

void free_sectlist()
{
    g_sections.clear();
    g_current = nullptr;
    // Saved sections are gone with the list: no slot may keep a pointer.
    for (auto& s : g_stack)
        s = nullptr;
}

void erase_section(HDC dc, const char* name, int compact)
{
    if (g_sections.empty())
        return;
    if (iequals(g_sections.front()->rec.name, name ? name : "")) {
        show_message("WARNING: cannot delete the main section");
        return;
    }
    SECT_NODE* node = node_by_name(name);
    if (!node) {
        show_stringmsg(606, name ? name : "");
        return;
    }
    if (g_current && start_sec(1, node->rec.number)) {
        planview_wipe(dc, PL_OUTLINE);
        fd_pop();
    }
    SECT_REC r = node->rec;
    if (r.kind == SK_REGULAR || r.kind == SK_DORMER) {
        if (SECT_NODE* next = node_by_number(r.next_connected))
            next->rec.prev_connected = r.prev_connected;
        if (SECT_NODE* prev = node_by_number(r.prev_connected))
            prev->rec.next_connected = r.next_connected;
        if (r.prev_connected == -1)
            if (SECT_NODE* next = node_by_number(r.next_connected))
                if (namelist_contains(r.name, 0))
                    namelist_rename(r.name, next->rec.name, 0);
        node->rec.prev_connected = node->rec.next_connected = -1;
    }
    namelist_remove(r.name, 0);
    if (g_current == node) {
        g_current = g_sections.front().get();
        set_current_detail(-1);
    }
    node->rec.flags |= SECT_FLAG_DELETED;
    SECT_REC parent;
    int which = s_find_parent(r.number, parent, 0);
    if (which == 0)
        parent.first_child = r.next_sibling;
    else if (which == 1)
        parent.next_sibling = r.next_sibling;
    if (which >= 0)
        s_put_rec(parent.number, parent);
    // Children, collected first: erasing one rewrites the links walked.
    std::vector<std::string> children;
    std::set<int> seen{r.number};
    for (int c = r.first_child; c != -1 && seen.insert(c).second;) {
        SECT_NODE* child = node_by_number(c);
        if (!child)
            break;
        children.emplace_back(child->rec.name);
        c = child->rec.next_sibling;
    }
    for (const std::string& child : children)
        erase_section(dc, child.c_str(), 0);
    if (compact) {
        s_compact_list();
        project_changed();
    }
}

// ---- Writing -------------------------------------------------------------------------------

int write_sections(int to_project, int slot)
{
    std::string path = sec_file_path(to_project, slot);
    SaveScope save(path_dir(path));
    std::string sec;
    unsigned char count[2];
    le::put_i16(count, 0, static_cast<std::int16_t>(static_cast<int>(g_sections.size()) - 1));
    put_image_rec(sec, 0, 2, 0, count);
    int i = 0;
    std::size_t position = 0;
    for (auto& n : g_sections) {
        const std::size_t at = position++;
        SaveTransaction& tx = save.save();
        const std::string name = shape_file_name(n->rec.shape_name, to_project, slot);
        if (n->rec.deleted()) {
            tx.remove(name);
            continue;
        }
        unsigned char buf[SECT_REC_SIZE];
        pack_sect_rec(n->rec, buf);
        put_image_rec(sec, i, SECT_REC_SIZE, SEC_FILE_HEADER, buf);
        // A snapshot shares the file the one before it wrote when the
        // section still reads as it.
        const SECT_NODE& node = *n;
        if (!tx.share_carried(name, [&node, at](const std::shared_ptr<const std::string>& image) {
                return shape_file_holds_at(at, node, image);
            })) {
            std::string present;
            tx.content(name, present);
            // A snapshot's file made anew starts as the project's own file
            // of the section: its view corners (those of the plan view when
            // that file was made) and the records it holds beyond the
            // lists stay, so that the snapshot of a project as saved holds
            // what the project holds.
            if (!to_project && present.empty() &&
                read_whole_file(shape_file_path(n->rec.shape_name, 1, -1), present))
                note_saved_file_sum(shape_file_name(n->rec.shape_name, 1, -1), save_sum_of(present));
            // A snapshot's file is known to hold its section: the next
            // snapshot shares it without comparing the two.
            if (!to_project)
                tx.put(name, made_shape_file_at(at, node, std::move(present)));
            else
                tx.put(name, shape_file_bytes(*n, std::move(present)));
        }
        ++i;
    }
    save.put_file(path, std::move(sec));
    if (!save.finish()) {
        show_stringmsg(MSG_OPEN_FILE, "write_sections");
        return 0;
    }
    return 1;
}

void delete_sect_snapshot(int slot)
{
    if (slot < 0 || slot > 9)
        return;
    std::string path = sec_file_path(0, slot);
    int fd = retry_open(path.c_str(), OPEN_READ);
    if (fd >= 0) {
        unsigned char buf[SECT_REC_SIZE];
        for (int i = 0; get_file_rec(fd, i, SECT_REC_SIZE, SEC_FILE_HEADER, buf) == SECT_REC_SIZE; ++i) {
            SECT_REC r = unpack_sect_rec(buf);
            if (is_shape_file_name(r.shape_name))
                retry_remove(shape_file_path(r.shape_name, 0, slot).c_str());
        }
        retry_close(fd);
    }
    retry_remove(path.c_str());
}

// ---- Bulk erase and change notification ---------------------------------------------------

void erase_items(HWND, int helplines, int lowarea, int details, int dimensions, int notes, int arrows)
{
    HDC dc = planview_open_dc();
    if (helplines && project_helplines_exist()) {
        project_helplines_free(dc, 1);
        project_changed();
    }
    if (lowarea && g_current) {
        planview_wipe(dc, PL_LOWAREA);
        clear_point_list(PL_LOWAREA);
        project_changed();
    }
    if (details && g_current && g_current->rec.kind != SK_DORMER) {
        planview_wipe(dc, PL_DETAILS);
        clear_point_list(PL_DETAILS);
        set_current_detail(-1);
        refill_detail_box();
        project_changed();
    }
    if (dimensions || notes || arrows) {
        for (DIMEN_REC& d : dimen_list()) {
            bool chosen = (dimensions && d.kind == DK_DIMENSION) || (notes && d.kind == DK_NOTE) ||
                          (arrows && d.kind == DK_ARROW);
            if (!chosen)
                continue;
            project_draw_annotation(dc, d, 16);
            d.state = DIMEN_DELETED;
        }
        auto& list = dimen_list();
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [](const DIMEN_REC& d) { return d.state == DIMEN_DELETED; }),
                   list.end());
        project_changed();
    }
    planview_release_dc(dc);
}

void project_changed()
{
    g_flags.project_modified = 1;
    g_flags.checkpoint_due = 1;
    // The rebuild compares every section with what its planes were built
    // from and builds only those that differ; the flag stays set for the
    // redraw that follows (which draws in full but finds nothing to build).
    g_flags.planes_dirty.set_changes_only();
    run_coverage_rebuild(6);
    project_helplines_refresh();
    g_flags.planes_dirty.set_changes_only();
}

std::size_t section_inputs_size(const SECT_NODE& node)
{
    const std::size_t points = node.points[0].size() + node.points[1].size() + node.points[2].size();
    return SECT_REC_SIZE + 6 + points * POINT_REC_SIZE + 1 + INF_REC_SIZE;
}

namespace {

// Whether the record is held in memory as pack_sect_rec lays it out: the
// same fields at the same places, little-endian, nothing between them.
constexpr bool sect_rec_held_as_packed()
{
    return std::endian::native == std::endian::little && sizeof(SECT_REC) == SECT_REC_SIZE &&
           std::is_standard_layout_v<SECT_REC> && offsetof(SECT_REC, number) == 0 &&
           offsetof(SECT_REC, info_index) == 2 && offsetof(SECT_REC, next_sibling) == 4 &&
           offsetof(SECT_REC, first_child) == 6 && offsetof(SECT_REC, xmin) == 8 && offsetof(SECT_REC, ymin) == 16 &&
           offsetof(SECT_REC, xmax) == 24 && offsetof(SECT_REC, ymax) == 32 && offsetof(SECT_REC, kind) == 40 &&
           offsetof(SECT_REC, flags) == 41 && offsetof(SECT_REC, name) == 42 && sizeof(SECT_REC::name) == 21 &&
           offsetof(SECT_REC, shape_name) == 63 && sizeof(SECT_REC::shape_name) == 21 &&
           offsetof(SECT_REC, prev_connected) == 84 && offsetof(SECT_REC, next_connected) == 86;
}

// Whether pack_sect_rec(rec) gives the bytes. A record whose memory is
// those bytes packs as them (its names end inside their fields, with
// nothing but zeros after): they are compared as they are first.
bool sect_rec_packs_as(const SECT_REC& rec, const unsigned char* bytes)
{
    if constexpr (sect_rec_held_as_packed())
        if (std::memcmp(&rec, bytes, SECT_REC_SIZE) == 0)
            return true;
    unsigned char packed[SECT_REC_SIZE];
    pack_sect_rec(rec, packed);
    return std::memcmp(bytes, packed, sizeof packed) == 0;
}

}  // namespace

bool section_inputs_hold_record_and_defaults(const SECT_NODE& node, const char* bytes)
{
    if (!sect_rec_packs_as(node.rec, reinterpret_cast<const unsigned char*>(bytes)))
        return false;
    // The section defaults follow the lists.
    const auto* defaults =
        reinterpret_cast<const unsigned char*>(bytes + section_inputs_size(node) - (1 + INF_REC_SIZE));
    const unsigned char* inf = packed_inf_rec(node.rec.info_index);
    if (!inf)
        return defaults[0] == 0 &&
               std::all_of(defaults + 1, defaults + 1 + INF_REC_SIZE, [](unsigned char b) { return b == 0; });
    return defaults[0] == 1 && std::memcmp(defaults + 1, inf, INF_REC_SIZE) == 0;
}

void append_section_inputs(const SECT_NODE& node, std::string& out)
{
    const std::size_t at = out.size();
    out.resize(at + section_inputs_size(node));
    auto* bytes = reinterpret_cast<unsigned char*>(out.data()) + at;
    pack_sect_rec(node.rec, bytes);
    bytes += SECT_REC_SIZE;
    for (std::int16_t first : node.first_id) {
        le::put_u16(bytes, 0, static_cast<std::uint16_t>(first));
        bytes += 2;
    }
    for (const auto& list : node.points)
        for (const POINT_REC& p : list) {
            pack_point_rec(p, bytes);
            bytes += POINT_REC_SIZE;
        }
    const unsigned char* inf = packed_inf_rec(node.rec.info_index);
    *bytes++ = inf ? 1 : 0;
    if (inf)
        std::memcpy(bytes, inf, INF_REC_SIZE);
    else
        std::fill(bytes, bytes + INF_REC_SIZE, 0);
}
