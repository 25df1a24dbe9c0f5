#include "estimating/view3d_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <vector>

#include "estimating/panels.h"
#include "geometry/bsptree.h"
#include "geometry/planecut.h"
#include "geometry/polyclean.h"
#include "model/jobthreads.h"
#include "model/sections.h"
#include "objects/objlists.h"
#include "objects/objnames.h"

int view3d_node_shown(const V3D_SECTLIST& node)
{
    SECT_REC current;
    int object_id = -1, object_kind = -1;
    get_currentobject(object_id, object_kind);
    bool project = get_current_section(current, 0) == 0 && current.number == 0;
    if (project && object_id == -1)
        return 1;
    if (node.owner == OWNER_SECTION) {
        SECT_REC rec;
        if (s_get_rec(node.section_no, rec) == -1)
            return 0;
        return section_in_current(rec, 0) || section_is_selected(rec) ? 1 : 0;
    }
    if (node.owner == OWNER_GROUP_OBJECT)
        return objects_group_listed(node.object_id, 1) == 1 ? 1 : 0;
    return 0;
}

namespace {

// Takes a box into the extents: each bound stays the first of those at it.
void take_box(SCENE_EXTENTS& out, bool& any, const SCENE_EXTENTS& box)
{
    if (!any) {
        out = box;
        any = true;
        return;
    }
    out.xmax = std::max(out.xmax, box.xmax);
    out.ymax = std::max(out.ymax, box.ymax);
    out.zmax = std::max(out.zmax, box.zmax);
    out.xmin = std::min(out.xmin, box.xmin);
    out.ymin = std::min(out.ymin, box.ymin);
    out.zmin = std::min(out.zmin, box.zmin);
}

// Takes the corners of the node's planes into the extents, one by one.
void take_node(SCENE_EXTENTS& out, bool& any, const V3D_SECTLIST& node)
{
    for (const V3D_POLYLIST& plane : node.planes) {
        if (!plane.polygon)
            continue;
        for (const V3D_POINT& v : plane.polygon->vertices)
            take_box(out, any, SCENE_EXTENTS{v.x, v.y, v.z, v.x, v.y, v.z});
    }
}

// The extents of a node, kept while nothing took it to change (its stamp
// and the list's count of changes are those noted).
struct KeptExtents {
    const V3D_SECTLIST* node = nullptr;
    std::uint64_t stamp = 0, changes = 0;
    const V3D_POLYLIST* first = nullptr;
    bool any = false;
    SCENE_EXTENTS extents;
};

bool has_nan(const SCENE_EXTENTS& e)
{
    for (double v : {e.xmax, e.ymax, e.zmax, e.xmin, e.ymin, e.zmin})
        if (std::isnan(v))
            return true;
    return false;
}

// The entries kept for nodes by the pass before, in the list's order then
// (one for each node it passed). A node's entry is the one after the entry
// found before while the list keeps its order; else it is looked up by
// node address in a table made at the first miss.
template <class Entry>
class KeptByNode {
public:
    explicit KeptByNode(std::vector<Entry>& kept) : kept_(kept) {}

    Entry* find(const V3D_SECTLIST* node)
    {
        if (next_ < kept_.size() && kept_[next_].node == node)
            return &kept_[next_++];
        if (!made_) {
            by_node_.reserve(kept_.size());
            for (std::size_t i = 0; i < kept_.size(); ++i)
                by_node_.emplace_back(kept_[i].node, i);
            std::sort(by_node_.begin(), by_node_.end(),
                      [](const auto& a, const auto& b) { return std::less<>()(a.first, b.first); });
            made_ = true;
        }
        const auto found = std::lower_bound(by_node_.begin(), by_node_.end(), node, [](const auto& e, const V3D_SECTLIST* n) {
            return std::less<>()(e.first, n);
        });
        if (found == by_node_.end() || found->first != node)
            return nullptr;
        next_ = found->second + 1;
        return &kept_[found->second];
    }

private:
    std::vector<Entry>& kept_;
    std::size_t next_ = 0;
    bool made_ = false;
    std::vector<std::pair<const V3D_SECTLIST*, std::size_t>> by_node_;
};

// Runs work(i) for every i in [0, count) in runs of nodes on the kept
// helpers (panel_layout_threads() threads at most): each node's work reads
// the node alone and writes its own entry. With beside given, the caller's
// thread runs it meanwhile (it touches nothing the work touches) and the
// runs are left to the helpers while it does.
template <class Work>
void for_nodes_on_threads(std::size_t count, Work&& work, const std::function<void()>& beside = {})
{
    constexpr std::size_t kNodesPerJob = 8;
    const std::size_t jobs = (count + kNodesPerJob - 1) / kNodesPerJob;
    const auto threads = static_cast<std::size_t>(std::max(panel_layout_threads(), 1));
    const auto run = [&](std::size_t job) {
        for (std::size_t i = job * kNodesPerJob; i < std::min(count, (job + 1) * kNodesPerJob); ++i)
            work(i);
    };
    if (beside) {
        run_jobs_beside(jobs, jobs < 2 ? 1 : threads, run, beside);
        return;
    }
    if (jobs < 2 || threads < 2) {
        for (std::size_t job = 0; job < jobs; ++job)
            run(job);
        return;
    }
    run_jobs_on_kept_threads(jobs, std::min(threads, jobs), run);
}

}  // namespace

namespace {

void scene_extents(const CoverageList& list, SCENE_EXTENTS& out, const std::function<void()>& beside)
{
    // In the list's order, from the pass before.
    static std::vector<KeptExtents> kept, now;
    KeptByNode<KeptExtents> kept_by_node(kept);
    now.clear();
    out = SCENE_EXTENTS{};
    bool any = false, nan_after_first = false;
    const std::uint64_t changes = coverage_changes();
    // The nodes shown, with the entries kept for them where they still
    // hold; the others' corners are taken on several threads.
    std::vector<std::size_t> to_take;
    for (const V3D_SECTLIST& node : list) {
        if (!view3d_node_shown(node))
            continue;
        const V3D_POLYLIST* first = node.planes.empty() ? nullptr : &node.planes.front();
        const KeptExtents* k = kept_by_node.find(&node);
        if (k && node.build_stamp != 0 && k->stamp == node.build_stamp && k->changes == changes &&
            k->first == first) {
            now.push_back(*k);
        } else {
            to_take.push_back(now.size());
            now.push_back(KeptExtents{&node, node.build_stamp, changes, first, false, {}});
        }
    }
    for_nodes_on_threads(
        to_take.size(),
        [&](std::size_t i) {
            KeptExtents& e = now[to_take[i]];
            take_node(e.extents, e.any, *e.node);
        },
        beside);
    for (const KeptExtents& e : now) {
        if (!e.any)
            continue;
        // Taken node by node, the extents are those of one pass over every
        // corner: each bound is the first of the corners at it.
        nan_after_first = nan_after_first || (any && has_nan(e.extents));
        take_box(out, any, e.extents);
    }
    std::swap(kept, now);
    if (!nan_after_first)
        return;
    // A node whose first corner is not a number stands for none of its
    // corners here, where one pass would pass over that corner alone.
    out = SCENE_EXTENTS{};
    any = false;
    for (const V3D_SECTLIST& node : list)
        if (view3d_node_shown(node))
            take_node(out, any, node);
}

}  // namespace

void view3d_scene_extents(const CoverageList& list, SCENE_EXTENTS& out) { scene_extents(list, out, {}); }

void view3d_set_limits(const std::function<void()>& beside)
{
    SCENE_EXTENTS e;
    scene_extents(coverage_list_read(), e, beside);
    view3d_limits_from_extents(e);
}

namespace {
int scene_kind(char sect_kind)
{
    switch (sect_kind) {
    case SK_CONE:
        return SCENE_CONE;
    case SK_BARREL:
    case SK_BARREL_DORMER:
        return SCENE_BARREL;
    case SK_DOME:
        return SCENE_DOME;
    default:
        return SCENE_REGULAR;
    }
}
}  // namespace

namespace {

// The planes of the node the scene shows: the roof planes of a barrel in
// the panel view and of the rest in the other view, else the offset ones.
const PlaneList& scene_planes_of(const V3D_SECTLIST& node, int panel_view)
{
    const bool barrel = node.kind == SK_BARREL || node.kind == SK_BARREL_DORMER;
    return (barrel == (panel_view == 1)) ? node.planes : node.offset_planes;
}

bool in_scene(const V3D_POLYLIST& plane) { return plane.polygon && plane.polygon->count() >= 3; }

// Where a scene part's key is written: counted, appended, or checked
// against a key kept.
struct KeyWordCount {
    std::size_t n = 0;
    void word(std::uint64_t) { ++n; }
};
struct KeyWordAppend {
    std::vector<std::uint64_t>& words;
    void word(std::uint64_t w) { words.push_back(w); }
};
struct KeyWordCheck {
    std::span<const std::uint64_t> kept;
    std::size_t at = 0;
    bool same = true;
    void word(std::uint64_t w)
    {
        same = same && at < kept.size() && kept[at] == w;
        ++at;
    }
    bool matched() const { return same && at == kept.size(); }
};

template <class Sink, class T>
void key_word(Sink& key, const T& value)
{
    static_assert(sizeof(T) <= sizeof(std::uint64_t));
    std::uint64_t word = 0;
    std::memcpy(&word, &value, sizeof value);
    key.word(word);
}

// The key of a node's scene part: the scene kind, then for every plane in
// the scene its address, as its clones name it, and what copy_plane takes
// of it.
template <class Sink>
void write_scene_key(Sink& key, const V3D_SECTLIST& node, const PlaneList& planes)
{
    key_word(key, scene_kind(node.kind));
    for (const V3D_POLYLIST& plane : planes) {
        if (!in_scene(plane))
            continue;
        key_word(key, &plane);
        key_word(key, plane.id);
        key_word(key, plane.group);
        key_word(key, plane.partial_offset);
        key_word(key, plane.tile_offset);
        key_word(key, plane.partial_placement);
        key_word(key, plane.sequence);
        key_word(key, plane.sequence_index);
        key_word(key, plane.polygon->vertices.size());
        for (const V3D_POINT& v : plane.polygon->vertices)
            for (double d : {v.x, v.y, v.z, v.w})
                key_word(key, d);
    }
}

// Whether the node's scene part would have the key kept.
bool scene_key_is(const BSP_PART_KEY& kept, const V3D_SECTLIST& node, const PlaneList& planes)
{
    KeyWordCheck check{kept.words()};
    write_scene_key(check, node, planes);
    return check.matched();
}

// The scene part of a node: its key, written in room of its size, and its
// box.
BSP_PART_INPUT scene_part(const V3D_SECTLIST& node, const PlaneList& planes)
{
    BSP_PART_INPUT part;
    KeyWordCount size;
    write_scene_key(size, node, planes);
    std::vector<std::uint64_t> key;
    key.reserve(size.n);
    KeyWordAppend append{key};
    write_scene_key(append, node, planes);
    bool any = false;
    for (const V3D_POLYLIST& plane : planes) {
        if (!in_scene(plane))
            continue;
        for (const V3D_POINT& v : plane.polygon->vertices) {
            const double c[3] = {v.x, v.y, v.z};
            for (int a = 0; a < 3; ++a) {
                part.lo[a] = any ? std::min(part.lo[a], c[a]) : c[a];
                part.hi[a] = any ? std::max(part.hi[a], c[a]) : c[a];
            }
            any = true;
        }
    }
    part.key = BSP_PART_KEY(std::move(key));
    return part;
}

// What puts the clones of the planes in the scene.
std::function<void(ScenePlanes&)> plane_cloner(const PlaneList& planes, int kind)
{
    return [&planes, kind](ScenePlanes& scene) {
        for (const V3D_POLYLIST& plane : planes) {
            if (!in_scene(plane))
                continue;
            auto clone = std::make_unique<V3D_POLYLIST>(copy_plane(plane));
            // A copy names the list's plane it was made from (the list's
            // nodes are not const; the scene only reads them).
            clone->group_prev = const_cast<V3D_POLYLIST*>(&plane);
            clone->group_next = nullptr;
            clone->kind = kind;
            scene.push_front(std::move(clone));
        }
    };
}

// A node's key and box in the scene as scene_part made them from its plane
// list, kept while nothing took the node to change (its stamp and the
// list's count of changes are those noted).
struct KeptPartKey {
    const V3D_SECTLIST* node = nullptr;
    std::uint64_t stamp = 0, changes = 0;
    const PlaneList* planes = nullptr;
    BSP_PART_KEY key;
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
};

}  // namespace

namespace {

// Draws, on every hidden-surface copy of the roof plane, the line in which
// the plane (normal, point) cuts it; style 1 dashed.
void add_plane_line(V3D_POLYLIST& plane, const V3D_POINT& normal, const V3D_POINT& point, int style)
{
    for (V3D_POLYLIST* copy : bsp_copies_of(plane)) {
        if (!copy->polygon)
            continue;
        for (V3D_CUTLINE& line : make_cutlines(*copy, normal, point, 1)) {
            copy->cutlines.emplace_back(line.p0, line.p1);
            copy->cutlines.back().style = style;
        }
    }
}

}  // namespace

void install_view3d_strip_hooks()
{
    view3d_strip_hooks().seam = [](V3D_POLYLIST& plane, const V3D_POINT& normal, const V3D_POINT& point) {
        add_plane_line(plane, normal, point, 0);
    };
    view3d_strip_hooks().interval = [](V3D_POLYLIST& plane, const V3D_POINT& normal, const V3D_POINT& point) {
        add_plane_line(plane, normal, point, 1);
    };
    // A node's planes have their copies in its own part of the scene.
    view3d_strip_hooks().on_any_thread = true;
}

std::size_t build_view3d_scene(std::vector<const V3D_SECTLIST*>* cloned)
{
    const CoverageList& list = coverage_list_read();
    const int panel_view = view3d_state().panel_view;
    const std::uint64_t changes = coverage_changes();
    // In the list's order, from the build before.
    static std::vector<KeptPartKey> kept, now;
    KeptByNode<KeptPartKey> kept_by_node(kept);
    now.clear();
    std::vector<BSP_PART_INPUT> parts;
    std::vector<const V3D_SECTLIST*> nodes;
    // The nodes shown, with their kept keys; whether those hold and the
    // keys and boxes of the others are worked out on several threads.
    struct Shown {
        const V3D_SECTLIST* node;
        const PlaneList* planes;
        KeptPartKey* kept;
        bool same = false;
        BSP_PART_INPUT part;
    };
    std::vector<Shown> shown;
    std::vector<std::size_t> to_work;  // those not known to be as kept
    for (const V3D_SECTLIST& node : list) {
        if (!view3d_node_shown(node))
            continue;
        view3d_busy_step();
        const PlaneList& planes = scene_planes_of(node, panel_view);
        KeptPartKey* k = kept_by_node.find(&node);
        const bool same = k && node.build_stamp != 0 && k->stamp == node.build_stamp && k->changes == changes &&
                          k->planes == &planes;
        if (!same)
            to_work.push_back(shown.size());
        shown.push_back(Shown{&node, &planes, k, same, {}});
    }
    for_nodes_on_threads(to_work.size(), [&](std::size_t i) {
        Shown& s = shown[to_work[i]];
        // A node taken to change since (laid again, say) mostly has the
        // planes it had: its key is checked against the kept one word by
        // word, and the kept key (the same words) and box taken.
        s.same = s.kept && scene_key_is(s.kept->key, *s.node, *s.planes);
        if (!s.same)
            s.part = scene_part(*s.node, *s.planes);
    });
    for (Shown& s : shown) {
        const V3D_SECTLIST& node = *s.node;
        const PlaneList& planes = *s.planes;
        KeptPartKey* k = s.kept;
        BSP_PART_INPUT part;
        if (s.same) {
            part.key = k->key;
            std::copy(k->lo, k->lo + 3, part.lo);
            std::copy(k->hi, k->hi + 3, part.hi);
            k->stamp = node.build_stamp;
            k->changes = changes;
            k->planes = &planes;
            now.push_back(std::move(*k));
        } else {
            part = std::move(s.part);
            KeptPartKey made{&node, node.build_stamp, changes, &planes, part.key, {}, {}};
            std::copy(part.lo, part.lo + 3, made.lo);
            std::copy(part.hi, part.hi + 3, made.hi);
            now.push_back(std::move(made));
        }
        // A key of the kind alone: no plane is in the scene.
        if (part.key.size() <= 1)
            continue;
        part.planes = plane_cloner(planes, scene_kind(node.kind));
        // The cloner only reads the node's planes.
        part.clones_on_any_thread = true;
        parts.push_back(std::move(part));
        nodes.push_back(&node);
    }
    std::swap(kept, now);
    std::vector<bool> built;
    const std::size_t count = set_bsp_scene_parts(std::move(parts), cloned ? &built : nullptr);
    if (cloned) {
        cloned->clear();
        for (std::size_t i = 0; i < nodes.size(); ++i)
            if (built[i])
                cloned->push_back(nodes[i]);
    }
    return count;
}
