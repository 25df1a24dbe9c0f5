#include "estimating/sectlist.h"

#include "planview/draw/dlist.h"
#include "geometry/roofgen.h"

#include <algorithm>
#include <functional>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <iterator>
#include <map>
#include <cstdio>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/filestamp.h"

#include "materials/reccache.h"
#include "model/lengthtext.h"
#include "estimating/coverdraw.h"
#include "estimating/keybytes.h"
#include "estimating/objplanes.h"
#include "estimating/panels.h"
#include "estimating/exportpanels.h"
#include "estimating/sectlist.h"
#include "model/runmode.h"
#include "model/settings.h"
#include "model/units.h"
#include "model/secinfo.h"
#include "objects/objestimate.h"
#include "objects/objlists.h"
#include "estimating/view3d_scene.h"
#include "geometry/bsptree.h"
#include "geometry/edgetags.h"
#include "geometry/plan_scale.h"
#include "geometry/roofstore.h"
#include "materials/matfile.h"
#include "materials/metpan.h"
#include "materials/tileshingle.h"
#include "model/message.h"
#include "model/namelist.h"
#include "model/points.h"
#include "model/secinfo.h"
#include "model/storehooks.h"
#include "platform/paths.h"
#include "platform/user.h"

namespace {

CoverageList g_list;
int g_view3d_rebuild = 0;
// See coverage_changes(); the stamps are drawn from one count.
std::uint64_t g_coverage_changes = 1;
std::uint64_t g_last_stamp = 0;

void count_coverage_change() { ++g_coverage_changes; }

// Counts what may change the list's group object nodes besides a writable
// list taken (coverage_changes): the list cleared, the objects' nodes built
// again, a group object's node taken to change. A rebuild of changed roofs
// takes out and puts in sections' nodes only.
std::uint64_t g_group_edits = 0;

// The names of the list's group object nodes, in capitals and sorted, as
// the list held them when the two counts were what they say.
struct GroupObjectNames {
    bool valid = false;
    std::uint64_t changes = 0, edits = 0;
    std::vector<std::string> names;
};

const std::vector<std::string>& group_object_names()
{
    static GroupObjectNames kept;
    if (!kept.valid || kept.changes != g_coverage_changes || kept.edits != g_group_edits) {
        kept.names.clear();
        for (const V3D_SECTLIST& node : g_list)
            if (node.owner == OWNER_GROUP_OBJECT)
                kept.names.push_back(to_upper(node.name));
        std::sort(kept.names.begin(), kept.names.end());
        kept.valid = true;
        kept.changes = g_coverage_changes;
        kept.edits = g_group_edits;
    }
    return kept.names;
}

// Frees the nodes and the hidden-surface scene built from them, without
// counting a build: a rebuild counts once, when its planes are made.
void clear_list()
{
    free_bsp_tree();
    g_list.clear();
    ++g_group_edits;
    count_coverage_change();
}

template <typename... Args>
std::string printf_text(const char* format, Args... args)
{
    char buffer[200];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

bool is_child_kind(char kind)
{
    return kind == SK_CUTOUT || kind == SK_INTERIOR || kind == SK_DORMER || kind == SK_BARREL_DORMER;
}

// 1 when the current section has outline points.
bool has_outline()
{
    POINT_REC p;
    return get_mem_rec(PL_OUTLINE, get_mem_list(PL_OUTLINE), p) != -1 && !is_separator(p);
}

void panel_row_values(V3D_SECTLIST& node, const INF_REC& inf)
{
    if (inf.panel_width <= 0)
        show_message("WARNING: Zero width metal panels.");
    if (inf.panel_length <= 0)
        show_message("WARNING: Zero length metal panels.");
    if (!copy_panel_size_row(node, inf.panel_material, inf.panel_width, inf.panel_length)
        && !is_regressionrun())
        show_message(printf_text("WARNING: Length or width in section %s defaults does not match materials database.",
                                 node.name.c_str())
                         .c_str());
}

// Writes the node's coverage values from its defaults record. (The layout
// partial-panel type, 1 for tiles, else the defaults', is the geometry
// engine's to carry to the planes.)
void coverage_values(V3D_SECTLIST& node, const INF_REC& inf, bool size_row)
{
    node.coverage = inf.coverage_type == COVERAGE_TILES ? COVERAGE_TILES : COVERAGE_PANELS;
    if (node.coverage == COVERAGE_TILES) {
        tile_coverage_values(node, inf.tile_material, inf.waste_factor);
        return;
    }
    node.waste_factor = 0.0;
    node.strip_width = inf.panel_width;
    node.piece_length = inf.panel_length;
    node.overlap = inf.overlap;
    node.direction = inf.grid_orientation == 'H' ? 1 : 0;
    node.overlap_material = inf.overlap_material;
    if (size_row)
        panel_row_values(node, inf);
}

// The coverage values of a dormer or barrel dormer node, from the child's
// own defaults record and its parent's node.
V3D_SECTLIST dormer_node(const V3D_SECTLIST& parent, const SECT_REC& child, const INF_REC& child_inf)
{
    V3D_SECTLIST dormer;
    dormer.owner = OWNER_SECTION;
    dormer.kind = child.kind;
    dormer.name = child.name;
    dormer.section_no = child.number;
    coverage_values(dormer, child_inf, false);
    dormer.min_action = 'A';
    if (dormer.coverage == COVERAGE_PANELS) {
        dormer.tile_interval = parent.tile_interval;
        dormer.start_offset = parent.start_offset;
        dormer.min_length = 0.0;
        dormer.horz_step = 0.0;
        dormer.step_action = 'S';
    }
    dormer.direction = parent.direction;
    dormer.cone_value = 0.0;
    dormer.barrel_value = 0.0;
    return dormer;
}

// A dormer or barrel dormer child with an outline and its own defaults.
struct DormerChild {
    SECT_REC rec;
    INF_REC inf;
};

// The dormer and barrel dormer children that have an outline, in child
// order. Their nodes' coverage values are made once their planes are known,
// so a dormer without planes costs no material look-up (nor its warnings).
std::vector<DormerChild> dormer_children(const SECT_REC& sect, const INF_REC& inf)
{
    std::vector<DormerChild> out;
    SECT_REC child = sect;
    if (s_first_child(child) == -1)
        return out;
    std::set<int> seen;
    do {
        if (!seen.insert(child.number).second)
            break;
        if (child.kind != SK_DORMER && child.kind != SK_BARREL_DORMER)
            continue;
        const bool pushed = fd_push(current_section()) != 0;
        if (start_sec(0, child.number) && has_outline()) {
            INF_REC child_inf;
            if (i_get_rec(child.info_index, child_inf) == -1)
                child_inf = inf;
            out.push_back({child, child_inf});
        }
        if (pushed)
            fd_pop();
    } while (s_next_sibling(child) != -1);
    return out;
}

// A top-level section on its way through build_roofs: its node's values
// and its planes' inputs read, the messages of the reading kept to be shown
// in the roofs' order, then its planes built (on any thread).
struct RoofBuild {
    V3D_SECTLIST node;
    std::vector<DormerChild> dormers;
    SECTION_NODES_JOB job;
    // Whether it has planes to build.
    bool read = false;
    std::vector<std::function<void()>> messages;
};

// Reads the section into `r` (r.read false when it has no outline or
// cannot be built).
void read_roof(const SECT_REC& sect, RoofBuild& r)
{
    DeferredMessages deferred;
    if (start_sec(0, sect.number) && has_outline()) {
        V3D_SECTLIST& node = r.node;
        node.owner = OWNER_SECTION;
        node.kind = sect.kind;
        node.name = sect.name;
        node.section_no = sect.number;
        node.family = sect.number;
        INF_REC inf;
        if (i_get_rec(sect.info_index, inf) == -1)
            inf = default_inf_rec();
        coverage_values(node, inf, true);
        r.dormers = dormer_children(sect, inf);
        start_sec(0, sect.number);
        r.read = read_section_nodes_job(sect.name, r.job) != 0;
    }
    r.messages = deferred.take();
}

// The section's node followed by its dormer nodes (the last child first),
// with the planes built, put at the head of `into`; the messages of its
// reading and building shown first.
void take_roof(const SECT_REC& sect, RoofBuild& r, CoverageList& into)
{
    for (const auto& show : r.messages)
        show();
    if (!r.read)
        return;
    RoofNodeList built;
    take_section_nodes(r.job, built);
    if (built.empty())
        return;
    CoverageList out;
    V3D_SECTLIST node = std::move(r.node);
    ROOF_NODE& own = built.front();
    node.planes = std::move(own.planes);
    node.barrel_value = own.arc_radius;
    node.cone_value = own.facet_width;
    out.push_back(std::move(node));
    for (auto it = std::next(built.begin()); it != built.end(); ++it) {
        // A dormer whose planes came out empty makes no node; a barrel
        // dormer's node is made and dropped with the empty ones below.
        if (it->planes.empty() && it->sect_kind == SK_DORMER)
            continue;
        for (const DormerChild& c : r.dormers) {
            if (c.rec.number == it->number && c.rec.kind == it->sect_kind) {
                V3D_SECTLIST d = dormer_node(out.front(), c.rec, c.inf);
                d.family = sect.number;
                d.planes = std::move(it->planes);
                if (d.kind == SK_BARREL_DORMER)
                    d.barrel_value = it->arc_radius;
                out.push_back(std::move(d));
                break;
            }
        }
    }
    purge_empty_sections(out);
    into.splice(into.begin(), out);
}

// The passes of the geometry engine over the list: type 3 groups coplanar
// planes only; every other type runs the rebuild's passes. The passes work
// on the engine's own node form; the planes travel there and back without
// copying. With `kept`, the catalogue of the sections is the one kept,
// of which the sections of those numbers are read again.
void run_node_passes(CoverageList& list, int type, KeptRoofCatalogue* kept = nullptr,
                     const std::vector<int>& numbers = {})
{
    RoofNodeList nodes;
    for (V3D_SECTLIST& n : list) {
        ROOF_NODE r;
        r.owner_kind = n.owner;
        r.sect_kind = n.kind;
        r.name = n.name;
        r.number = n.section_no;
        r.grid_horizontal = n.direction;
        r.planes = std::move(n.planes);
        r.offset_planes = std::move(n.offset_planes);
        r.arc_radius = n.barrel_value;
        r.facet_width = n.cone_value;
        nodes.push_back(std::move(r));
    }
    RoofSectionCatalogue read;
    if (kept)
        kept->read(numbers, nodes);
    else
        read = roof_section_catalogue(nodes);
    const RoofSectionCatalogue& sections = kept ? kept->sections() : read;
    {
        RoofCatalogueScope indexed(sections, kept ? kept->index() : nullptr);
        if (type == 3)
            group_coplanar_planes(nodes, sections);
        else
            run_roof_node_passes(nodes, sections);
    }
    if (kept)
        kept->drop_eaves();
    // Nodes merged into others come back without planes and go. Each node
    // goes back to the first list node of its owner and name.
    std::map<std::pair<int, std::string>, V3D_SECTLIST*> by_name;
    for (V3D_SECTLIST& n : list)
        by_name.emplace(std::make_pair(static_cast<int>(n.owner), to_upper(n.name)), &n);
    for (ROOF_NODE& r : nodes) {
        auto found = by_name.find({r.owner_kind, to_upper(r.name)});
        if (found != by_name.end()) {
            found->second->planes = std::move(r.planes);
            found->second->offset_planes = std::move(r.offset_planes);
        }
    }
    purge_empty_sections(list);
    // The planes are final here: each node's key is made once, for the
    // nodes of this build only (a rebuild of the changed roofs keeps the
    // others' keys with their planes).
    for (V3D_SECTLIST& n : list) {
        n.planes_key = make_planes_key(n.planes);
        note_offset_planes(n);
        n.build_stamp = ++g_last_stamp;
    }
}

// ---- What the list was built from ----------------------------------------
//
// A roof is a top-level section with the sections under it: its nodes are
// made from their records, points and section defaults alone. Roofs joined
// by connection links share nodes (the chain's planes go to its first
// section's node) and are built together.

// The top-level roofs in list order, the bytes each was built from, and the
// roofs joined by connections. Read after every edit, undo and redo: the
// buffers are kept from one reading to the next (a reading goes into the
// set of the reading before last, which is then swapped in).
struct RoofInputs {
    std::vector<int> order;                // top-level section numbers, sibling order
    std::vector<std::string> bytes;        // by section number; meaningful for top-level roofs only
    std::vector<int> joined;               // by section number: least number of the roof's join, -1 when no roof
    std::vector<int> join_first;           // by least number of a join: one roof of it, -1 when none
    std::vector<int> join_next;            // by top-level number: the next roof of its join, -1 after the last
    std::string global;                    // what every roof is built from
    std::string objects;                   // what the group objects' nodes are built from
    bool sound = true;  // numbers are positions and names unique: roofs can be built alone
    // By section number, for top-level roofs: 1 when the roof's bytes equal
    // those of the inputs read against, which keep them (bytes is not
    // written then; take_same_bytes moves them over).
    std::vector<char> same;
    // By section number: the stamp of the node's first ids and lists
    // (section_lists_stamp). A section whose stamp is the same in two
    // readings has the same first ids and points in both.
    std::vector<std::uint64_t> stamps;
    // Working space of the reading.
    std::string section;
    std::vector<int> family, up;
    std::vector<char> seen;

    bool is_roof(int number) const
    {
        return number >= 0 && static_cast<std::size_t>(number) < joined.size() &&
               joined[static_cast<std::size_t>(number)] != -1;
    }
};

int find_root(std::vector<int>& up, int i)
{
    while (up[static_cast<std::size_t>(i)] != i) {
        up[static_cast<std::size_t>(i)] = up[static_cast<std::size_t>(up[static_cast<std::size_t>(i)])];
        i = up[static_cast<std::size_t>(i)];
    }
    return i;
}

void join(std::vector<int>& up, int a, int b)
{
    a = find_root(up, a);
    b = find_root(up, b);
    if (a != b)
        up[static_cast<std::size_t>(std::max(a, b))] = std::min(a, b);
}

// A roof's bytes, section by section: while they equal the bytes of the
// same roof read before (kept), they are only compared, one section at a
// time, and not written.
class RoofBytes {
public:
    RoofBytes(std::string& out, const std::string* kept, std::string& section)
        : out_(out), kept_(kept), section_(section)
    {
        out_.clear();
    }
    // lists_same: the node's first ids and points are known to be those
    // of the kept bytes.
    void add(const SECT_NODE& node, bool lists_same)
    {
        if (!kept_) {
            append_section_inputs(node, out_);
            return;
        }
        if (lists_same) {
            const std::size_t size = section_inputs_size(node);
            if (at_ + size <= kept_->size() && section_inputs_hold_record_and_defaults(node, kept_->data() + at_)) {
                at_ += size;
                return;
            }
        }
        section_.clear();
        append_section_inputs(node, section_);
        if (at_ + section_.size() <= kept_->size() &&
            std::memcmp(kept_->data() + at_, section_.data(), section_.size()) == 0) {
            at_ += section_.size();
            return;
        }
        out_.assign(*kept_, 0, at_);
        out_ += section_;
        kept_ = nullptr;
    }
    // True when the bytes equal the kept ones (out was not written).
    bool same()
    {
        if (!kept_)
            return false;
        if (at_ == kept_->size())
            return true;
        out_.assign(*kept_, 0, at_);
        kept_ = nullptr;
        return false;
    }

private:
    std::string& out_;
    const std::string* kept_;
    std::string& section_;
    std::size_t at_ = 0;
};

// The sections' names as the last reading found them: their bytes place by
// place, and in capitals sorted (as the store finds them, without case),
// with whether a name is given twice. A reading that finds the same bytes
// takes the rest as it is.
struct SectionNames {
    std::string bytes;
    std::vector<std::string> sorted;
    bool repeated = false;
    std::string reading;  // working space
};
SectionNames g_section_names;

// Reads the inputs into `r`, whose buffers are used again; a roof whose
// bytes equal those of `against` is marked same (see RoofInputs).
void read_roof_inputs(RoofInputs& r, const RoofInputs* against = nullptr)
{
    r.sound = true;
    r.order.clear();
    r.global.clear();
    r.objects.clear();
    const auto& list = sec_list();
    const int count = static_cast<int>(list.size());
    const auto ucount = static_cast<std::size_t>(count);
    r.joined.assign(ucount, -1);
    r.same.assign(ucount, 0);
    r.stamps.assign(ucount, 0);
    if (r.bytes.size() < ucount)
        r.bytes.resize(ucount);
    constexpr std::size_t name_size = sizeof(SECT_REC::name);
    SectionNames& names = g_section_names;
    names.reading.resize(ucount * name_size);
    for (int i = 0; i < count; ++i) {
        const SECT_NODE* n = list[static_cast<std::size_t>(i)].get();
        if (!n || n->rec.number != i) {
            r.sound = false;
            return;
        }
        r.stamps[static_cast<std::size_t>(i)] = section_lists_stamp(static_cast<std::size_t>(i), *n);
        std::memcpy(names.reading.data() + static_cast<std::size_t>(i) * name_size, n->rec.name, name_size);
    }
    // Names compared without case, as the store finds them: sorted again
    // when one changed.
    if (names.reading != names.bytes) {
        std::swap(names.reading, names.bytes);
        names.sorted.resize(ucount);
        for (std::size_t i = 0; i < ucount; ++i) {
            std::string& name = names.sorted[i];
            const char* bytes = names.bytes.data() + i * name_size;
            name.assign(bytes, ::strnlen(bytes, name_size));
            std::transform(name.begin(), name.end(), name.begin(),
                           [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; });
        }
        std::sort(names.sorted.begin(), names.sorted.end());
        names.repeated = std::adjacent_find(names.sorted.begin(), names.sorted.end()) != names.sorted.end();
    }
    if (names.repeated) {
        r.sound = false;
        return;
    }
    // A group object named as a section would be found in its place.
    for (const std::string& name : group_object_names())
        if (std::binary_search(names.sorted.begin(), names.sorted.end(), name)) {
            r.sound = false;
            return;
        }
    r.family.assign(ucount, -1);
    std::vector<int>& family = r.family;
    if (count > 0) {
        r.seen.assign(ucount, 0);
        SECT_REC sect = list[0]->rec;
        if (s_first_child(sect) != -1) {
            do {
                char& seen = r.seen[static_cast<std::size_t>(sect.number)];
                if (seen)
                    break;
                seen = 1;
                r.order.push_back(sect.number);
            } while (s_next_sibling(sect) != -1);
        }
    }
    for (int top : r.order) {
        const std::string* kept =
            against && against->is_roof(top) ? &against->bytes[static_cast<std::size_t>(top)] : nullptr;
        RoofBytes bytes(r.bytes[static_cast<std::size_t>(top)], kept, r.section);
        // A section's lists are those of the bytes read against when both
        // readings gave them the same stamp (the
        // record compared first holds the section's number: the bytes
        // there are that section's).
        auto lists_same = [&](int number) {
            const auto at = static_cast<std::size_t>(number);
            return kept && r.stamps[at] != 0 && at < against->stamps.size() && against->stamps[at] == r.stamps[at];
        };
        bytes.add(*list[static_cast<std::size_t>(top)], lists_same(top));
        family[static_cast<std::size_t>(top)] = top;
        SECT_REC child = list[static_cast<std::size_t>(top)]->rec;
        if (s_first_child(child) != -1) {
            do {
                const int at = family[static_cast<std::size_t>(child.number)];
                // Met again in this roof's chain of children: the chain ends.
                if (at == top && child.number != top)
                    break;
                if (at != -1) {
                    // Under two roofs: not a tree to build roof by roof.
                    r.sound = false;
                    return;
                }
                family[static_cast<std::size_t>(child.number)] = top;
                bytes.add(*list[static_cast<std::size_t>(child.number)], lists_same(child.number));
            } while (s_next_sibling(child) != -1);
        }
        r.same[static_cast<std::size_t>(top)] = bytes.same() ? 1 : 0;
    }
    // The plan scale and corner, the root and any section outside the
    // roofs (which a connection may still pass through).
    append_key_bytes(r.global, world_units_per_foot());
    append_key_bytes(r.global, world_corner_x());
    append_key_bytes(r.global, world_corner_y());
    // The units and panel lengths the cut lists are counted and merged in,
    // and the material files the coverage values and counts are read from
    // (a material changed: every roof again).
    const PROGRAM_SETTINGS& settings = program_settings();
    for (int v : {is_metric(), settings.panellength_units, settings.panellength_round, settings.panellength_prec,
                  settings.panellength_inchfractions})
        append_key_bytes(r.global, v);
    for (const char* file : {"ITEM.M73", "METPAN.M73", "DETAIL.M72", "SUPPLIER.M72", "DTLTYPE.M77", "FLATSHTS.M95",
                             "SHINGLES.M98"}) {
        // Size and time of last change in one call (0 and 0 when the file
        // is not there).
        FileStamp stamp;
        read_file_stamp(matfile::aux_path(file), stamp);
        append_key_bytes(r.global, static_cast<std::uint64_t>(stamp.size));
        append_key_bytes(r.global, stamp.modified_ns);
    }
    for (int i = 0; i < count; ++i)
        if (family[static_cast<std::size_t>(i)] == -1)
            append_section_inputs(*list[static_cast<std::size_t>(i)], r.global);
    // The group objects with their planes and holes.
    const OBJECT_LISTS& objects = object_lists();
    static_assert(std::is_trivially_copyable_v<GROUPOBJ_REC> && std::is_trivially_copyable_v<PLANEOBJ_REC> &&
                  std::is_trivially_copyable_v<HOLEOBJ_REC>);
    append_key_bytes(r.objects, objects.groups.size());
    r.objects.append(reinterpret_cast<const char*>(objects.groups.data()), objects.groups.size() * sizeof(GROUPOBJ_REC));
    append_key_bytes(r.objects, objects.planes.size());
    r.objects.append(reinterpret_cast<const char*>(objects.planes.data()), objects.planes.size() * sizeof(PLANEOBJ_REC));
    append_key_bytes(r.objects, objects.holes.size());
    r.objects.append(reinterpret_cast<const char*>(objects.holes.data()), objects.holes.size() * sizeof(HOLEOBJ_REC));
    // Sections joined by connections, through any section.
    std::vector<int>& up = r.up;
    up.resize(ucount);
    for (int i = 0; i < count; ++i)
        up[static_cast<std::size_t>(i)] = i;
    for (int i = 0; i < count; ++i) {
        const SECT_REC& rec = list[static_cast<std::size_t>(i)]->rec;
        if (family[static_cast<std::size_t>(i)] != -1)
            join(up, i, family[static_cast<std::size_t>(i)]);
        for (int link : {static_cast<int>(rec.prev_connected), static_cast<int>(rec.next_connected)})
            if (link >= 0 && link < count)
                join(up, i, link);
    }
    r.join_first.assign(ucount, -1);
    r.join_next.assign(ucount, -1);
    for (int top : r.order) {
        const int root = find_root(up, top);
        r.joined[static_cast<std::size_t>(top)] = root;
        r.join_next[static_cast<std::size_t>(top)] = r.join_first[static_cast<std::size_t>(root)];
        r.join_first[static_cast<std::size_t>(root)] = top;
    }
}

// What the list holds was built from, roof by roof; not valid until the
// whole list was built.
struct BuiltFrom {
    bool valid = false;
    RoofInputs inputs;
};
BuiltFrom g_built;
// The inputs read for the next rebuild: swapped with the built ones, so
// that neither set's buffers are freed or made again.
RoofInputs g_reading;
COVERAGE_REBUILD_COUNT g_last_rebuild;
// The count of changes (coverage_changes) when the list was last made or
// found to hold the roofs' nodes in the order of the built inputs, 0 when
// not known.
std::uint64_t g_list_in_order_at = 0;
// The roofs' nodes in the list, by top-level number: made by a walk over
// the list that found it in order, kept by the rebuilds of changed roofs
// after it, and standing for the list while it was not taken to change
// since (`at` is the count of changes then, 0 when not known).
struct RoofNodes {
    std::uint64_t at = 0;
    std::vector<std::vector<CoverageList::iterator>> of;

    void add(CoverageList::iterator node)
    {
        const auto family = static_cast<std::size_t>(node->family);
        if (of.size() <= family)
            of.resize(family + 1);
        of[family].push_back(node);
    }
};
RoofNodes g_roof_nodes;
// The catalogue of the sections as the inputs built (g_built) give it, for
// the passes over the nodes of the roofs built again; not valid until the
// first rebuild of changed roofs after the whole list was built.
KeptRoofCatalogue g_catalogue;

// The inputs read against the built ones, with the roofs that differ from
// them (those not built then, those gone since and those whose bytes
// changed); false when no roof can be taken alone (the whole list is to be
// built).
bool read_changed_roofs(RoofInputs& now, std::vector<int>& changed)
{
    const RoofInputs& was = g_built.inputs;
    read_roof_inputs(now, &was);
    if (!now.sound || now.global != was.global)
        return false;
    changed.clear();
    for (int top : now.order)
        if (!was.is_roof(top) || !now.same[static_cast<std::size_t>(top)])
            changed.push_back(top);
    for (int top : was.order)
        if (!now.is_roof(top))
            changed.push_back(top);
    return true;
}

// The inputs read become the built ones: the bytes of roofs that are the
// same are taken from those built before.
void take_same_bytes(RoofInputs& now)
{
    RoofInputs& was = g_built.inputs;
    for (int top : now.order)
        if (now.same[static_cast<std::size_t>(top)])
            std::swap(now.bytes[static_cast<std::size_t>(top)], was.bytes[static_cast<std::size_t>(top)]);
    std::swap(g_built.inputs, now);
}

// The top-level roofs in list order, built at the head of `into` one after
// the other (the last roof's nodes come first). The roofs are read one
// after the other, their planes built on several threads when there are
// many, their nodes made in order: the list, and the messages shown, are
// those of a build on one thread.
void build_roofs(const std::vector<int>& order, CoverageList& into)
{
    std::vector<SECT_REC> sects;
    sects.reserve(order.size());
    SECT_REC sect;
    for (int top : order)
        if (s_get_rec(top, sect) != -1)
            sects.push_back(sect);
    std::vector<RoofBuild> roofs(sects.size());
    std::vector<SECTION_NODES_JOB*> jobs;
    // The store's list does not change while the roofs are read and their
    // nodes made: many roofs find their sections through an index of every
    // name, made once; a few (an edit's) look their few names up in the
    // list, which costs less than making the index.
    constexpr std::size_t kRoofsByIndex = 3;
    std::optional<SectionsByNameScope> by_name;
    if (sects.size() >= kRoofsByIndex)
        by_name.emplace();
    for (std::size_t i = 0; i < sects.size(); ++i) {
        read_roof(sects[i], roofs[i]);
        if (roofs[i].read)
            jobs.push_back(&roofs[i].job);
    }
    // A few roofs (an edit's) are built at once on this thread.
    constexpr std::size_t kRoofsPerThread = 8;
    const int threads = jobs.size() < 2 * kRoofsPerThread
                            ? 1
                            : std::min(roof_build_threads(), static_cast<int>(jobs.size() / kRoofsPerThread));
    build_section_nodes_jobs(jobs, threads);
    for (std::size_t i = 0; i < sects.size(); ++i)
        take_roof(sects[i], roofs[i], into);
}

void rebuild_list(int type)
{
    clear_list();
    RoofInputs& inputs = g_reading;
    read_roof_inputs(inputs);
    // The roofs as the tree links them (when the store is sound, exactly
    // the order read above).
    std::vector<int> order;
    SECT_REC root;
    if (s_get_rec(0, root) != -1) {
        SECT_REC sect = root;
        std::set<int> seen;
        if (s_first_child(sect) != -1) {
            do {
                if (!seen.insert(sect.number).second)
                    break;
                order.push_back(sect.number);
            } while (s_next_sibling(sect) != -1);
        }
    }
    build_roofs(order, g_list);
    objects_compute_planes();
    ++g_group_edits;

    run_node_passes(g_list, type);
    count_coverage_change();
    count_planes_build();
    g_built.valid = inputs.sound && type != 3;
    std::swap(g_built.inputs, inputs);
    g_last_rebuild = COVERAGE_REBUILD_COUNT{order.size(), true};
    g_list_in_order_at = g_built.valid ? g_coverage_changes : 0;
    g_roof_nodes.at = 0;
    g_roof_nodes.of.clear();
    g_catalogue.forget();
}

// Where a node stands in the list: the list holds the roofs' nodes from
// the last roof to the first, then the group objects' nodes.
struct ListPlace {
    std::vector<long> position;  // by top-level number: its place in the order, -2 when no roof
    long of(const V3D_SECTLIST& node) const
    {
        if (node.owner == OWNER_GROUP_OBJECT)
            return -1;
        if (node.family < 0 || static_cast<std::size_t>(node.family) >= position.size())
            return -2;
        return position[static_cast<std::size_t>(node.family)];
    }
};

// Puts the roofs' nodes made (in list order, each of a roof of the order)
// where the merge with the list would put them, found by the nodes by
// roof rather than by a walk over the list: a roof's nodes go before those
// of the nearest roof before it in the order that has nodes, else before
// the group objects' nodes. The roofs are put in from the first in the
// order on, so that the nodes by roof found are in the list.
void insert_by_roof(CoverageList& fresh, const ListPlace& place, const std::vector<int>& order)
{
    auto objects = g_list.end();
    while (objects != g_list.begin() && std::prev(objects)->owner == OWNER_GROUP_OBJECT)
        --objects;
    while (!fresh.empty()) {
        const long at = place.of(fresh.back());
        auto first = std::prev(fresh.end());
        while (first != fresh.begin() && place.of(*std::prev(first)) == at)
            --first;
        auto before = objects;
        for (long p = at - 1; p >= 0; --p) {
            const auto family = static_cast<std::size_t>(order[static_cast<std::size_t>(p)]);
            if (family < g_roof_nodes.of.size() && !g_roof_nodes.of[family].empty()) {
                before = g_roof_nodes.of[family].front();
                break;
            }
        }
        g_list.splice(before, fresh, first, fresh.end());
    }
}

// Builds the group objects' nodes again in place of the old ones, with the
// catalogue of the sections kept (which stands for the sections as they are).
void rebuild_object_nodes(int type)
{
    CoverageList sections;
    auto first_object = std::find_if(g_list.begin(), g_list.end(),
                                     [](const V3D_SECTLIST& n) { return n.owner == OWNER_GROUP_OBJECT; });
    sections.splice(sections.begin(), g_list, g_list.begin(), first_object);
    g_list.clear();
    ++g_group_edits;
    objects_compute_planes();
    // No group object: no passes (nor their look-up of every section).
    if (!g_list.empty())
        run_node_passes(g_list, type, &g_catalogue);
    g_list.splice(g_list.begin(), sections);
}

// Builds again only the roofs whose inputs changed since the list was
// built, with the roofs joined to them then or now; false when the whole
// list must be built instead.
bool rebuild_changed_roofs(int type)
{
    if (!g_built.valid || type == 3 || exportpanels_active())
        return false;
    RoofInputs& now = g_reading;
    std::vector<int> changed;
    if (!read_changed_roofs(now, changed))
        return false;
    const RoofInputs& was = g_built.inputs;
    // With the roofs they were joined to and are joined to now.
    std::set<int> roofs;
    while (!changed.empty()) {
        const int top = changed.back();
        changed.pop_back();
        if (!roofs.insert(top).second)
            continue;
        for (const RoofInputs* r : {&was, static_cast<const RoofInputs*>(&now)}) {
            if (!r->is_roof(top))
                continue;
            for (int other = r->join_first[static_cast<std::size_t>(r->joined[static_cast<std::size_t>(top)])];
                 other != -1; other = r->join_next[static_cast<std::size_t>(other)])
                if (!roofs.count(other))
                    changed.push_back(other);
        }
    }
    // Most roofs changed: the whole list is built at the same cost.
    if (roofs.size() * 2 > now.order.size() + 1)
        return false;

    // Its room is kept from one rebuild to the next.
    static ListPlace place;
    place.position.assign(now.joined.size(), -2);
    for (std::size_t i = 0; i < now.order.size(); ++i)
        place.position[static_cast<std::size_t>(now.order[i])] = static_cast<long>(i);
    // The kept nodes must stand in the new order already: so they do when
    // no roof changed, the order is the built one and the list was not
    // taken to change since it was last found in that order.
    auto later_first = [&](const V3D_SECTLIST& a, const V3D_SECTLIST& b) { return place.of(a) > place.of(b); };
    const bool in_order = g_list_in_order_at == g_coverage_changes && now.order == was.order;
    const bool as_left = roofs.empty() && in_order;
    // In the same order, with the nodes by roof standing for the list: the
    // changed roofs' nodes are taken out where they stand, the others stay
    // in order.
    const bool by_roof = !as_left && in_order && g_roof_nodes.at == g_coverage_changes;
    bool roof_nodes_known = true;
    if (by_roof) {
        for (int top : roofs) {
            const auto family = static_cast<std::size_t>(top);
            if (family >= g_roof_nodes.of.size())
                continue;
            for (CoverageList::iterator node : g_roof_nodes.of[family])
                g_list.erase(node);
            g_roof_nodes.of[family].clear();
        }
    } else if (!as_left) {
        g_roof_nodes.at = 0;
        g_roof_nodes.of.clear();
        long last = std::numeric_limits<long>::max();
        for (auto it = g_list.begin(); it != g_list.end();) {
            if (it->owner == OWNER_SECTION && roofs.count(it->family)) {
                it = g_list.erase(it);
                continue;
            }
            // Each node kept stands after the one before it.
            const long at = place.of(*it);
            if (at == -2 || at > last)
                return false;
            last = at;
            if (it->owner == OWNER_SECTION)
                g_roof_nodes.add(it);
            ++it;
        }
    }
    if (!roofs.empty()) {
        std::vector<int> order;
        for (int top : now.order)
            if (roofs.count(top))
                order.push_back(top);
        // The catalogue's entries read again: those of the sections of the
        // roofs built, as they are now and as they were built.
        std::vector<char> built(std::max(now.family.size(), was.family.size()) + 1, 0);
        for (int top : roofs)
            if (top >= 0 && static_cast<std::size_t>(top) < built.size())
                built[static_cast<std::size_t>(top)] = 1;
        auto of_built = [&](const std::vector<int>& family, std::size_t i) {
            return i < family.size() && family[i] >= 0 && built[static_cast<std::size_t>(family[i])];
        };
        std::vector<int> numbers;
        for (std::size_t i = 0; i < built.size(); ++i)
            if (of_built(now.family, i) || of_built(was.family, i))
                numbers.push_back(static_cast<int>(i));
        CoverageList fresh;
        build_roofs(order, fresh);
        run_node_passes(fresh, type, &g_catalogue, numbers);
        // The nodes made stay where they are through the merge. One of no
        // roof (which the next walk would find) leaves them unknown.
        bool all_of_roofs = true;
        for (auto it = fresh.begin(); it != fresh.end(); ++it) {
            all_of_roofs = all_of_roofs && it->owner == OWNER_SECTION && place.of(*it) >= 0;
            if (it->owner == OWNER_SECTION) {
                if (place.of(*it) == -2)
                    roof_nodes_known = false;
                else
                    g_roof_nodes.add(it);
            }
        }
        if (by_roof && all_of_roofs)
            insert_by_roof(fresh, place, now.order);
        else
            g_list.merge(fresh, later_first);
    }
    const bool objects = now.objects != was.objects;
    if (objects)
        rebuild_object_nodes(type);
    if (!roofs.empty() || objects)
        count_planes_build();
    take_same_bytes(now);
    g_last_rebuild = COVERAGE_REBUILD_COUNT{roofs.size(), false, by_roof};
    // The nodes by roof stand for the list when they were found or kept
    // now (a list left as it was keeps what it had).
    if (!as_left)
        g_roof_nodes.at = roof_nodes_known ? g_coverage_changes : 0;
    g_list_in_order_at = g_coverage_changes;
    return true;
}

// The list still stands for the store as the last build left it: the same
// roofs, settings and group objects, so a build now would make the same
// planes.
bool built_list_current()
{
    if (!g_built.valid || g_list.empty())
        return false;
    RoofInputs& now = g_reading;
    std::vector<int> changed;
    if (!read_changed_roofs(now, changed) || !changed.empty())
        return false;
    const RoofInputs& was = g_built.inputs;
    return now.order == was.order && now.joined == was.joined && now.objects == was.objects;
}

// The count of plane builds the scene's cut lines were last drawn for.
std::uint64_t g_scene_builds = ~std::uint64_t{0};

// The 3-D scene of what is shown: the parts of nodes whose planes are the
// same are kept (build_view3d_scene); the panel seams on the scene's planes
// are drawn again, whenever a part was built or the planes were, for the
// nodes whose planes were cloned anew or that changed (lay_view3d_seams).
void build_view3d()
{
    if (g_view3d_rebuild)
        free_bsp_tree();
    std::vector<const V3D_SECTLIST*> cloned;
    const std::size_t built = build_view3d_scene(&cloned);
    if (built == 0 && !g_view3d_rebuild && g_scene_builds == planes_builds())
        return;
    // A node laid again is taken to change by the laying (calculate_panels).
    std::sort(cloned.begin(), cloned.end(), std::less<>());
    // The material files do not change while the seams are drawn.
    const matfile::ReadScope materials_read;
    std::vector<std::pair<V3D_SECTLIST*, bool>> nodes;
    nodes.reserve(g_list.size());
    for (V3D_SECTLIST& node : g_list)
        nodes.emplace_back(&node, !std::binary_search(cloned.begin(), cloned.end(), &node, std::less<>()));
    lay_view3d_seams(nodes);
    g_view3d_rebuild = 0;
    g_scene_builds = planes_builds();
}

int rebuild_hook(int type) { return metaldata_to_view3d(type); }

}  // namespace

namespace {

OFFSET_PLANES_NOTES work_out_offset_planes_notes(const V3D_SECTLIST& node)
{
    OFFSET_PLANES_NOTES notes;
    notes.made = true;
    for (const V3D_POLYLIST& plane : node.offset_planes) {
        if (!plane.polygon)
            continue;
        notes.level = notes.level || is_flat_plane(&plane);
        const std::vector<V3D_POINT>& v = plane.polygon->vertices;
        if (v.empty())
            continue;
        double x = 0.0, y = 0.0, z = 0.0;
        const V3D_POINT* a = &v.back();
        for (const V3D_POINT& b : v) {
            x += a->y * b.z - a->z * b.y;
            y += a->z * b.x - a->x * b.z;
            z += a->x * b.y - a->y * b.x;
            a = &b;
        }
        notes.area += std::sqrt(x * x + y * y + z * z) / 2.0;
    }
    return notes;
}

}  // namespace

void note_offset_planes(V3D_SECTLIST& node) { node.offset_notes = work_out_offset_planes_notes(node); }

OFFSET_PLANES_NOTES offset_planes_notes(const V3D_SECTLIST& node)
{
    return node.offset_notes.made ? node.offset_notes : work_out_offset_planes_notes(node);
}

CoverageList& coverage_list()
{
    count_coverage_change();
    return g_list;
}
const CoverageList& coverage_list_read() { return g_list; }
std::uint64_t coverage_changes() { return g_coverage_changes; }

V3D_SECTLIST& coverage_node_to_change(const V3D_SECTLIST& node)
{
    // The node is one of the list's, which is not const.
    auto& writable = const_cast<V3D_SECTLIST&>(node);
    writable.build_stamp = ++g_last_stamp;
    if (writable.owner == OWNER_GROUP_OBJECT)
        ++g_group_edits;
    return writable;
}

void tile_coverage_values(V3D_SECTLIST& node, int material, double waste_factor)
{
    double exposure = 0, width = 0, step = 0;
    char action = 'S';
    get_tileshingle_values(node.owner, material, node.name.c_str(), exposure, width, step, action);
    node.coverage = COVERAGE_TILES;
    node.waste_factor = waste_factor;
    node.strip_width = exposure;
    node.piece_length = width;
    node.overlap = 0.0;
    node.horz_step = step;
    node.min_action = 'A';
    node.step_action = action;
    node.direction = 1;
    node.overlap_material = -1;
}

int copy_panel_size_row(V3D_SECTLIST& node, int material, double width, double length)
{
    const METPAN_REC* rec = find_metpan_rec(material);
    const int row = rec ? find_panel_size(width, length, rec->size_count, rec->sizes) : -1;
    if (row < 0)
        return 0;
    const PANEL_SIZE& size = rec->sizes[static_cast<std::size_t>(row)];
    node.tile_interval = size.tile_interval / 12.0;
    node.start_offset = size.start_offset / 12.0;
    node.min_length = round_length_feet(std::fabs(size.min_length));
    node.horz_step = size.horz_step;
    node.min_action = size.min_action;
    node.step_action = size.step_action;
    return 1;
}
int& view3d_rebuild_request() { return g_view3d_rebuild; }

void free_view3d_sections()
{
    clear_list();
    g_built.valid = false;
    g_catalogue.forget();
    // No planes left: what was worked out from the old ones goes with them,
    // the plan's kept records too (the project may be closing).
    count_planes_build();
    release_kept_plan_records();
}

void purge_empty_sections(CoverageList& nodes)
{
    for (auto it = nodes.begin(); it != nodes.end();) {
        if (it->planes.empty())
            it = nodes.erase(it);
        else
            ++it;
    }
}

V3D_SECTLIST* find_coverage_node(int section_no)
{
    count_coverage_change();
    for (V3D_SECTLIST& node : g_list) {
        if (node.owner == OWNER_SECTION && node.section_no == section_no)
            return &node;
    }
    return nullptr;
}

int coverage_node_defaults(const V3D_SECTLIST& node, INF_REC& rec)
{
    if (node.owner == OWNER_GROUP_OBJECT)
        return objects_group_to_secinfo(node.object_id, rec);
    SECT_REC sect;
    if (s_get_rec(node.section_no, sect) == -1)
        return 0;
    get_sect_inf(sect, rec);
    return 1;
}

int metaldata_to_view3d(int type)
{
    SECT_REC current;
    if (get_current_section(current, 1) != 0) {
        show_stringmsg(MSG_NO_PROJECT, nullptr);
        return 0;
    }
    // One "invalid height" message at most in the whole rebuild.
    RoofRebuildScope rebuild_scope;
    SECT_NODE* saved = current_section();
    const bool pushed = fd_push(saved) != 0;
    set_current_section(nullptr);
    auto restore_section = [&] {
        if (pushed)
            fd_pop();
        else
            set_current_section(saved);
    };
    if (type == 1 || type == 2)
        dlist_record(1);
    HCURSOR old_cursor = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    const DRAW_OPTIONS options = get_drawoptions();

    if (type == 1 && options.coverage_mode == 104) {
        // The outline drawing needs no planes; it draws with the current
        // section back in place, as every plan drawing does.
        restore_section();
        if (plan_drawing())
            plan_drawing()(options);
        dlist_record(0);
        SetCursor(old_cursor);
        return 1;
    }

    PROJECT_FLAGS& flags = project_flags();
    // An empty list is checked against the store whenever it is asked for.
    if (g_list.empty() && !flags.planes_dirty) {
        if (g_built.valid)
            flags.planes_dirty.set_changes_only();
        else
            flags.planes_dirty = 1;
    }
    if (flags.planes_dirty || exportpanels_active()) {
        // Export Panels takes the planes and counts of a list that still
        // stands for the store: they are the ones a build would make.
        const bool current = !flags.planes_dirty && built_list_current();
        // After project_changed the roofs changed since the last build are
        // enough (an error on the way leaves the list as the store has it:
        // every roof is built).
        if (!current && (!flags.planes_dirty.changes_only() || !rebuild_changed_roofs(type)))
            rebuild_list(type);
        set_current_section(nullptr);
    }
    restore_section();

    if (type == 0)
        build_view3d();
    else if (type == 1 && plan_drawing())
        plan_drawing()(options);
    else if (type == 2 && plan_drawing())
        plan_drawing()(DRAW_OPTIONS{COVERAGE_GRID_LENGTHS, 1, 1, 1});

    flags.planes_dirty = 0;
    if (type == 1 || type == 2)
        dlist_record(0);
    SetCursor(old_cursor);
    return 1;
}

void install_coverage_rebuild() { set_coverage_rebuild(&rebuild_hook); }

COVERAGE_REBUILD_COUNT last_coverage_rebuild() { return g_last_rebuild; }

void get_tileshingle_values(int owner_kind, int material, const char* name, double& exposure,
                            double& width, double& step, char& step_action)
{
    const TILESHINGLE_REC* kept = find_tileshingle_rec(material);
    const char* shown = name ? name : "";
    if (!kept) {
        exposure = 1.0;
        width = 3.0;
        step = 0.0;
        step_action = 'S';
        show_message((owner_kind == OWNER_GROUP_OBJECT
                          ? printf_text("WARNING: Could not find tile/shingle material %d in group object %s.",
                                        material, shown)
                          : printf_text("WARNING: Could not find tile/shingle material %d in section %s defaults.",
                                        material, shown))
                         .c_str());
        return;
    }
    const TILESHINGLE_REC& rec = *kept;
    exposure = rec.exposure / 12.0;
    width = rec.width / 12.0;
    step = rec.step / 12.0;
    step_action = rec.step_action != 0 ? 'S' : 'A';
    if (exposure <= 0)
        show_message("WARNING: Zero exposure tile/shingle.");
    if (width <= 0)
        show_message("WARNING: Zero width tile/shingle.");
}

namespace {

// The first section of the connection chain the section belongs to, after
// moving from a child kind to its parent.
bool family_head(SECT_REC& rec)
{
    if (is_child_kind(rec.kind)) {
        SECT_REC parent;
        if (s_find_parent(rec.number, parent, 1) != 0)
            return false;
        rec = parent;
    }
    s_chain_head(rec);
    return true;
}

bool is_root(const SECT_REC& rec) { return rec.number == 0; }

}  // namespace

int section_is_selected(const SECT_REC& rec)
{
    if (namelist_contains(rec.name, 0))
        return 1;
    SECT_REC r;
    if (s_get_rec(rec.number, r) == -1 || is_root(r))
        return 0;
    if (!family_head(r))
        return 0;
    return namelist_contains(r.name, 0) ? 1 : 0;
}

int section_in_current(const SECT_REC& rec, int default_value)
{
    SECT_REC cur;
    if (get_current_section(cur, 0) != 0 || is_root(cur))
        return default_value;
    if (!family_head(cur))
        return 0;
    // The members met, once the chain goes on past its first (most
    // sections are no chain's: no set is filled for them).
    std::set<int> seen;
    for (bool first = true;; first = false) {
        if (!first && !seen.insert(cur.number).second)
            break;
        if (iequals(cur.name, rec.name))
            return 1;
        SECT_REC child = cur;
        std::set<int> seen_children;
        if (s_first_child(child) != -1) {
            do {
                if (!seen_children.insert(child.number).second)
                    break;
                if (iequals(child.name, rec.name))
                    return 1;
            } while (s_next_sibling(child) != -1);
        }
        const int here = cur.number;
        if (cur.next_connected == -1 || s_get_rec(cur.next_connected, cur) == -1)
            break;
        if (first)
            seen.insert(here);
    }
    return 0;
}
