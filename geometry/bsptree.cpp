#include "geometry/bsptree.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <span>
#include <vector>

#include "geometry/conventions.h"
#include "geometry/cutouts.h"
#include "geometry/polyclean.h"
#include "geometry/roofstore.h"
#include "model/jobthreads.h"
#include "model/message.h"

using geom::EPS;
using geom::PARALLEL_COS;

namespace {

void (*g_busy_step)() = nullptr;

bool has_polygon(const V3D_POLYLIST& p) { return p.polygon && p.polygon->count() > 0; }

// Greatest distance of the polygon in front of and behind the plane.
void reach(const V3D_POLYGON& poly, const V3D_POINT& n, const V3D_POINT& p, double& front,
           double& behind)
{
    double d = vec_dot(n, p);
    front = behind = 0.0;
    for (const V3D_POINT& v : poly.vertices) {
        double e = vec_dot(n, v) - d;
        front = std::max(front, e);
        behind = std::max(behind, -e);
    }
}

}  // namespace

BSP_TREE& bsp_tree()
{
    static BSP_TREE tree;
    return tree;
}

namespace {

// The fingerprint of a key's words and their count. Four lanes take the
// words in turn, so that their multiplications do not wait on each other.
std::uint64_t key_fingerprint(std::span<const std::uint64_t> words)
{
    constexpr std::uint64_t prime = 1099511628211ull;
    std::uint64_t h[4] = {14695981039346656037ull, 0x9e3779b97f4a7c15ull, 0xc2b2ae3d27d4eb4full,
                          0x165667b19e3779f9ull};
    const std::size_t n = words.size();
    h[0] = (h[0] ^ n) * prime;
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4)
        for (int lane = 0; lane < 4; ++lane)
            h[lane] = (h[lane] ^ words[i + static_cast<std::size_t>(lane)]) * prime;
    for (int lane = 0; i < n; ++i, ++lane)
        h[lane] = (h[lane] ^ words[i]) * prime;
    return ((h[0] * prime ^ h[1]) * prime ^ h[2]) * prime ^ h[3];
}

}  // namespace

BSP_PART_KEY::BSP_PART_KEY(std::vector<std::uint64_t> words)
{
    fingerprint_ = key_fingerprint(words);
    words_ = std::make_shared<const std::vector<std::uint64_t>>(std::move(words));
}

std::span<const std::uint64_t> BSP_PART_KEY::words() const
{
    if (!words_)
        return {};
    return *words_;
}

std::uint64_t BSP_PART_KEY::fingerprint() const
{
    static const std::uint64_t none = key_fingerprint({});
    return words_ ? fingerprint_ : none;
}

bool operator==(const BSP_PART_KEY& a, const BSP_PART_KEY& b)
{
    if (a.words_ == b.words_)
        return true;
    if (a.fingerprint() != b.fingerprint())
        return false;
    const std::span<const std::uint64_t> x = a.words(), y = b.words();
    return std::equal(x.begin(), x.end(), y.begin(), y.end());
}

void set_view3d_busy_step(void (*step)()) { g_busy_step = step; }
void view3d_busy_step()
{
    if (g_busy_step)
        g_busy_step();
}

namespace {

// The place in the list of the splitting plane, the list's
// planes given by their places (at): of the first six, the one that fewest
// others cross, the first of those; the seventh when each of the six is
// crossed by more than 100; the first when the list is shorter. A plane
// after the first is counted only while it may still be crossed by fewer
// than the best so far: none after one that nothing crosses.
template <class At>
std::size_t splitter_place(std::size_t count, At&& at)
{
    std::size_t best = 0;
    int best_weight = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0 && best_weight == 0)
            break;
        int weight = 100;
        const V3D_POLYLIST& s = at(i);
        if (i < 6 && has_polygon(s)) {
            weight = 0;
            for (std::size_t j = 0; j < count && (i == 0 || weight < best_weight); ++j) {
                const V3D_POLYLIST& other = at(j);
                if (j == i || !has_polygon(other))
                    continue;
                if (std::fabs(vec_dot(s.normal, other.normal)) < PARALLEL_COS &&
                    planar_position(other.polygon.get(), s.normal, (*s.polygon)[0]) == 2)
                    ++weight;
            }
        }
        if (i == 0 || weight < best_weight) {
            best = i;
            best_weight = weight;
        }
        // Every plane after the first six weighs 100: none after the
        // seventh weighs less than the best.
        if (i >= 6)
            break;
    }
    return best;
}

// A working list of plane clones held last first: its back is the list's
// head, so that taking the head and putting a plane in front are each a
// step at the vector's end.
using PlaneStack = std::vector<PlanePtr>;

PlaneStack stack_of(ScenePlanes planes)
{
    PlaneStack stack;
    stack.reserve(planes.size());
    for (auto it = planes.rbegin(); it != planes.rend(); ++it)
        stack.push_back(std::move(*it));
    return stack;
}

// Takes the splitting plane (splitter_place) off the list.
PlanePtr take_splitter(PlaneStack& planes)
{
    const std::size_t n = planes.size();
    const std::size_t best = n - 1 - splitter_place(n, [&planes, n](std::size_t i) -> const V3D_POLYLIST& {
        return *planes[n - 1 - i];
    });
    PlanePtr chosen = std::move(planes[best]);
    planes.erase(planes.begin() + static_cast<std::ptrdiff_t>(best));
    chosen->normal.w = 1.0;
    return chosen;
}

struct BuildJob {
    V3D_BSPNODE* parent;
    V3D_BSPNODE** slot;
    PlaneStack planes;
};

// Builds the tree of the list under parent into the node list; returns its
// root.
V3D_BSPNODE* build_into(BspNodeList& nodes, V3D_BSPNODE* parent, PlaneStack planes)
{
    V3D_BSPNODE* result = nullptr;
    std::vector<BuildJob> stack;
    stack.push_back({parent, &result, std::move(planes)});
    while (!stack.empty()) {
        BuildJob job = std::move(stack.back());
        stack.pop_back();
        if (job.planes.empty())
            continue;
        auto node = std::make_unique<V3D_BSPNODE>();
        node->parent = job.parent;
        node->plane = take_splitter(job.planes);
        V3D_BSPNODE* raw = node.get();
        nodes.push_front(std::move(node));
        *job.slot = raw;

        PlaneStack front, back;
        const V3D_POLYLIST& s = *raw->plane;
        if (!has_polygon(s)) {
            // A splitter without polygon splits nothing: all go behind it.
            back = std::move(job.planes);
        } else {
            const V3D_POINT n = s.normal;
            const V3D_POINT p = (*s.polygon)[0];
            while (!job.planes.empty()) {
                PlanePtr plane = std::move(job.planes.back());
                job.planes.pop_back();
                if (!has_polygon(*plane)) {
                    back.push_back(std::move(plane));
                    continue;
                }
                int pos = planar_position(plane->polygon.get(), n, p);
                if (pos == 0) {
                    front.push_back(std::move(plane));
                    continue;
                }
                if (pos != 2) {
                    back.push_back(std::move(plane));
                    continue;
                }
                PlaneList pieces = split_plane_by_plane(*plane, n, p);
                split_self_touching(pieces);
                V3D_POLYLIST* source = plane->group_prev;
                plane->group_prev = nullptr;
                plane.reset();
                for (V3D_POLYLIST& piece : pieces) {
                    if (!has_polygon(piece))
                        continue;
                    auto clone = std::make_unique<V3D_POLYLIST>(std::move(piece));
                    leave_group_chain(*clone);
                    clone->group_prev = source;
                    int side = planar_position(clone->polygon.get(), n, p);
                    if (side == 2) {
                        double ahead, behind;
                        reach(*clone->polygon, n, p, ahead, behind);
                        side = ahead > behind ? 0 : 1;
                    }
                    (side == 0 ? front : back).push_back(std::move(clone));
                }
            }
        }
        stack.push_back({raw, &raw->back, std::move(back)});
        stack.push_back({raw, &raw->front, std::move(front)});
    }
    return result;
}

// Frees the nodes; a plane's group_prev names its source plane, not a
// chain: it is dropped unread.
void free_nodes(BspNodeList& nodes)
{
    for (auto& node : nodes)
        if (node->plane)
            node->plane->group_prev = node->plane->group_next = nullptr;
    nodes.clear();
}

}  // namespace

V3D_BSPNODE* build_bsp_tree(V3D_BSPNODE* parent, ScenePlanes planes)
{
    BSP_TREE& tree = bsp_tree();
    ++tree.changes;
    return build_into(tree.nodes, parent, stack_of(std::move(planes)));
}

void free_bsp_tree()
{
    BSP_TREE& tree = bsp_tree();
    ++tree.changes;
    tree.root = nullptr;
    free_nodes(tree.nodes);
    tree.parts.clear();
    tree.dividers.clear();
}

void set_bsp_scene(ScenePlanes planes)
{
    free_bsp_tree();
    bsp_tree().root = build_bsp_tree(nullptr, std::move(planes));
    for (auto& node : bsp_tree().nodes)
        node->plane->normal.w = 1.0;
}

int bsp_tree_exists() { return bsp_tree().root ? 1 : 0; }

namespace {

// The parts of the tree by their roots (address order), with their places.
using PartsByRoot = std::vector<std::pair<const V3D_BSPNODE*, std::size_t>>;

// Made again only after the tree was built or freed (its count of changes
// moved): the parts and their roots stay until then.
const PartsByRoot& parts_by_root(const BSP_TREE& tree)
{
    static PartsByRoot table;
    static unsigned long made_at = ~0ul;
    static std::size_t made_for = 0;
    if (made_at == tree.changes && made_for == tree.parts.size())
        return table;
    table.clear();
    table.reserve(tree.parts.size());
    for (std::size_t i = 0; i < tree.parts.size(); ++i)
        if (tree.parts[i].root)
            table.emplace_back(tree.parts[i].root, i);
    std::sort(table.begin(), table.end(),
              [](const auto& a, const auto& b) { return std::less<>()(a.first, b.first); });
    made_at = tree.changes;
    made_for = tree.parts.size();
    return table;
}

// The place of the part whose root node is, SIZE_MAX when none.
std::size_t part_at_root(const PartsByRoot& table, const V3D_BSPNODE* node)
{
    const auto found = std::lower_bound(table.begin(), table.end(), node, [](const auto& entry, const V3D_BSPNODE* n) {
        return std::less<>()(entry.first, n);
    });
    return found != table.end() && found->first == node ? found->second : SIZE_MAX;
}

}  // namespace

std::vector<std::size_t> bsp_parts_back_to_front(const V3D_POINT& eye)
{
    const BSP_TREE& tree = bsp_tree();
    std::vector<std::size_t> order;
    if (tree.parts.empty() || !tree.root)
        return order;
    const PartsByRoot& part_of = parts_by_root(tree);
    order.reserve(part_of.size());
    // The dividers as walk_back_to_front opens them: the far side first.
    std::vector<const V3D_BSPNODE*> stack{tree.root};
    while (!stack.empty()) {
        const V3D_BSPNODE* node = stack.back();
        stack.pop_back();
        if (!node)
            continue;
        if (node->plane) {
            if (const std::size_t part = part_at_root(part_of, node); part != SIZE_MAX)
                order.push_back(part);
            continue;
        }
        const bool eye_in_front = vec_dot(node->divide_normal, eye) >= node->divide_offset;
        stack.push_back(eye_in_front ? node->front : node->back);
        stack.push_back(eye_in_front ? node->back : node->front);
    }
    return order;
}

BspPartsShown::BspPartsShown(const std::vector<bool>& shown)
{
    BSP_TREE& tree = bsp_tree();
    if (tree.parts.empty() || shown.size() != tree.parts.size())
        return;
    const PartsByRoot& part_of = parts_by_root(tree);
    auto cut = [&](V3D_BSPNODE*& link) {
        const std::size_t part = link ? part_at_root(part_of, link) : SIZE_MAX;
        if (part != SIZE_MAX && !shown[part]) {
            cut_.emplace_back(&link, link);
            link = nullptr;
        }
    };
    cut(tree.root);
    for (auto& divider : tree.dividers) {
        cut(divider->back);
        cut(divider->front);
    }
}

BspPartsShown::~BspPartsShown()
{
    for (auto it = cut_.rbegin(); it != cut_.rend(); ++it)
        *it->first = it->second;
}

namespace {

// Every copy in the tree with its source, sorted by source and, for each
// source, in the order of the tree's nodes: the copies of a source lie side
// by side. In a scene of parts the order is the place of the copy's part
// (high half) and its place in the part; each entry also has its part's
// place and serial.
struct CopyIndex {
    unsigned long changes = ~0ul;
    std::vector<std::pair<const V3D_POLYLIST*, std::uint64_t>> sources;  // source, order
    std::vector<V3D_POLYLIST*> copies;
    std::vector<std::size_t> parts;       // SIZE_MAX in a scene not of parts
    std::vector<std::uint64_t> serials;   // 0 in a scene not of parts
    // The serials of the parts indexed, by place; empty when the index is
    // not one of parts.
    std::vector<std::uint64_t> part_serials;
};

struct CopyEntry {
    const V3D_POLYLIST* source;
    std::uint64_t order;
    V3D_POLYLIST* copy;
    std::size_t part;
    std::uint64_t serial;
};

bool entry_before(const CopyEntry& a, const CopyEntry& b)
{
    return std::less<>()(a.source, b.source) || (a.source == b.source && a.order < b.order);
}

void add_copy(std::vector<CopyEntry>& entries, const V3D_BSPNODE& node, std::uint64_t order, std::size_t part,
              std::uint64_t serial)
{
    if (node.plane && node.plane->group_prev)
        entries.push_back(CopyEntry{node.plane->group_prev, order, node.plane.get(), part, serial});
}

// Entry `at` of the index (its arrays made that size) made e.
void put_entry(CopyIndex& index, std::size_t at, const CopyEntry& e)
{
    index.sources[at] = {e.source, e.order};
    index.copies[at] = e.copy;
    index.parts[at] = e.part;
    index.serials[at] = e.serial;
}

// The serials of the tree's parts, in their order, noted in the index.
void note_part_serials(CopyIndex& index, const BSP_TREE& tree)
{
    index.part_serials.clear();
    for (const BSP_PART& part : tree.parts)
        index.part_serials.push_back(part.serial);
}

void set_entries(CopyIndex& index, const std::vector<CopyEntry>& entries)
{
    index.sources.clear();
    index.copies.clear();
    index.parts.clear();
    index.serials.clear();
    index.sources.reserve(entries.size());
    index.copies.reserve(entries.size());
    index.parts.reserve(entries.size());
    index.serials.reserve(entries.size());
    for (const CopyEntry& e : entries) {
        index.sources.emplace_back(e.source, e.order);
        index.copies.push_back(e.copy);
        index.parts.push_back(e.part);
        index.serials.push_back(e.serial);
    }
}

// The entries of the nodes of the parts not indexed, sorted (no two are
// equal: each node has its own order). Many are gone through and sorted
// in runs of whole parts on several threads, each run in room of its own,
// then the runs merged on as many: the same entries in the same order as
// one sort of them all. A few hundred nodes a run are
// worth waking a helper for: the tens of thousands of a project just
// opened are gone through on every thread there is. Given an index
// (none of whose entries are kept), the runs merged go straight into it
// (made their size), entries left empty: returns whether they did.
bool add_parts_sorted(std::vector<CopyEntry>& entries, const BSP_TREE& tree, const std::vector<char>& indexed,
                      CopyIndex* straight)
{
    constexpr std::size_t kEntriesPerRun = 512;
    std::size_t to_add = 0;
    for (std::size_t i = 0; i < tree.parts.size(); ++i)
        to_add += indexed[i] ? 0 : tree.parts[i].count;
    const std::size_t threads =
        std::min(static_cast<std::size_t>(std::max(roof_build_threads(), 1)), to_add / kEntriesPerRun);
    // (From the part's list of its copies: its nodes, which the threads
    // that built them left in their own heaps, are not gone through.)
    auto add_part = [&tree](std::vector<CopyEntry>& into, std::size_t i) {
        const BSP_PART& part = tree.parts[i];
        for (const BSP_PART::Copy& c : part.copies)
            into.push_back(CopyEntry{c.source, (static_cast<std::uint64_t>(i) << 32) | c.at, c.plane, i, part.serial});
    };
    if (threads < 2) {
        entries.reserve(to_add);
        for (std::size_t i = 0; i < tree.parts.size(); ++i)
            if (!indexed[i])
                add_part(entries, i);
        std::sort(entries.begin(), entries.end(), entry_before);
        return false;
    }
    // The runs: parts side by side, about as many nodes in each.
    struct Run {
        std::size_t first_part = 0, end_part = 0;
        std::vector<CopyEntry> entries;  // (its room kept from one index to the next)
    };
    static std::vector<Run> runs;
    runs.resize(threads);
    std::size_t part = 0, nodes = 0;
    for (std::size_t r = 0; r < threads; ++r) {
        runs[r].first_part = part;
        const std::size_t until = to_add * (r + 1) / threads;
        while (part < tree.parts.size() && (r + 1 == threads || nodes < until)) {
            nodes += indexed[part] ? 0 : tree.parts[part].count;
            ++part;
        }
        runs[r].end_part = part;
    }
    run_jobs_on_kept_threads(threads, threads, [&](std::size_t r) {
        Run& run = runs[r];
        run.entries.clear();
        // (Room for all of them first: grown as they come, a large index's
        // entries would be copied over and over, each time into new memory.)
        std::size_t copies = 0;
        for (std::size_t i = run.first_part; i < run.end_part; ++i)
            copies += indexed[i] ? 0 : tree.parts[i].copies.size();
        run.entries.reserve(copies);
        for (std::size_t i = run.first_part; i < run.end_part; ++i)
            if (!indexed[i])
                add_part(run.entries, i);
        std::sort(run.entries.begin(), run.entries.end(), entry_before);
    });
    // Merged in one round: the keys cut into a slice a thread, at keys
    // sampled evenly from every run (about as many entries fall in each),
    // and each slice's entries of every run merged straight into their
    // places. Within each run the slices follow each other, and an entry's
    // place is the count of the entries of every run before its slice's
    // plus those before it in its slice.
    static std::vector<CopyEntry> samples;
    samples.clear();
    std::size_t total = 0;
    for (const Run& run : runs) {
        total += run.entries.size();
        for (std::size_t s = 1; s < threads && !run.entries.empty(); ++s)
            samples.push_back(run.entries[run.entries.size() * s / threads]);
    }
    std::sort(samples.begin(), samples.end(), entry_before);
    // The first entry of slice j in run r at from[j * threads + r].
    static std::vector<std::size_t> from;
    from.assign((threads + 1) * threads, 0);
    for (std::size_t r = 0; r < threads; ++r)
        from[threads * threads + r] = runs[r].entries.size();
    for (std::size_t j = 1; j < threads && !samples.empty(); ++j) {
        const CopyEntry& cut = samples[j * samples.size() / threads];
        for (std::size_t r = 0; r < threads; ++r) {
            const std::vector<CopyEntry>& e = runs[r].entries;
            from[j * threads + r] =
                static_cast<std::size_t>(std::lower_bound(e.begin(), e.end(), cut, entry_before) - e.begin());
        }
    }
    if (straight) {
        straight->sources.resize(total);
        straight->copies.resize(total);
        straight->parts.resize(total);
        straight->serials.resize(total);
    } else {
        entries.resize(total);
    }
    auto put = [&entries, straight](std::size_t at, const CopyEntry& e) {
        if (!straight) {
            entries[at] = e;
            return;
        }
        put_entry(*straight, at, e);
    };
    run_jobs_on_kept_threads(threads, threads, [&](std::size_t j) {
        std::size_t at = 0;
        std::vector<std::size_t> head(threads), stop(threads);
        for (std::size_t r = 0; r < threads; ++r) {
            head[r] = from[j * threads + r];
            stop[r] = from[(j + 1) * threads + r];
            at += head[r];
        }
        for (;;) {
            std::size_t least = threads;
            for (std::size_t r = 0; r < threads; ++r)
                if (head[r] < stop[r] &&
                    (least == threads || entry_before(runs[r].entries[head[r]], runs[least].entries[head[least]])))
                    least = r;
            if (least == threads)
                break;
            put(at++, runs[least].entries[head[least]++]);
        }
    });
    return straight != nullptr;
}

// Makes the index of the tree again. In a scene of parts, the entries of
// the parts kept since the index was made are kept (a part kept keeps its
// nodes, in their order), at their parts' new places; only the nodes of
// the parts built since are gone through.
void index_copies(CopyIndex& index, const BSP_TREE& tree)
{
    static std::vector<CopyEntry> kept, added, merged;
    kept.clear();
    added.clear();
    merged.clear();
    if (tree.parts.empty()) {
        std::uint64_t order = 0;
        added.reserve(tree.nodes.size());
        for (const auto& node : tree.nodes)
            add_copy(added, *node, order++, SIZE_MAX, 0);
        std::sort(added.begin(), added.end(), entry_before);
        set_entries(index, added);
        index.part_serials.clear();
        return;
    }
    // The new place of each part indexed before (SIZE_MAX: gone), and of
    // each new place whether its part was indexed before, through the new
    // parts by serial. The room of these is kept from one index to the
    // next.
    static std::vector<std::pair<std::uint64_t, std::size_t>> place;
    static std::vector<std::size_t> moved;
    static std::vector<char> indexed;
    place.clear();
    for (std::size_t i = 0; i < tree.parts.size(); ++i)
        place.emplace_back(tree.parts[i].serial, i);
    std::sort(place.begin(), place.end());
    moved.assign(index.part_serials.size(), SIZE_MAX);
    indexed.assign(tree.parts.size(), 0);
    for (std::size_t i = 0; i < index.part_serials.size(); ++i) {
        const auto found = std::lower_bound(place.begin(), place.end(),
                                            std::pair<std::uint64_t, std::size_t>{index.part_serials[i], 0});
        if (found != place.end() && found->first == index.part_serials[i]) {
            moved[i] = found->second;
            indexed[found->second] = 1;
        }
    }
    // The entries of the parts kept, at their parts' new places, in place.
    std::size_t kept_count = 0;
    bool in_order = true;
    for (std::size_t j = 0; j < index.sources.size(); ++j) {
        const std::size_t was = index.parts[j];
        const std::size_t now = was < moved.size() ? moved[was] : SIZE_MAX;
        if (now == SIZE_MAX)
            continue;
        const std::uint64_t within = index.sources[j].second & 0xffffffffu;
        const std::size_t w = kept_count++;
        index.sources[w] = {index.sources[j].first, (static_cast<std::uint64_t>(now) << 32) | within};
        index.copies[w] = index.copies[j];
        index.parts[w] = now;
        index.serials[w] = index.serials[j];
        in_order = in_order && (w == 0 || std::less<>()(index.sources[w - 1].first, index.sources[w].first) ||
                                (index.sources[w - 1].first == index.sources[w].first &&
                                 index.sources[w - 1].second < index.sources[w].second));
    }
    // The nodes of the parts not indexed, sorted: straight into the index
    // when none of its entries are kept.
    if (add_parts_sorted(added, tree, indexed, kept_count == 0 ? &index : nullptr)) {
        note_part_serials(index, tree);
        return;
    }
    if (in_order) {
        // The new entries merged in from the back, in place.
        const std::size_t total = kept_count + added.size();
        index.sources.resize(total);
        index.copies.resize(total);
        index.parts.resize(total);
        index.serials.resize(total);
        std::size_t from = kept_count, take = added.size(), to = total;
        while (take > 0) {
            --to;
            const CopyEntry& a = added[take - 1];
            const bool kept_after =
                from > 0 && (std::less<>()(a.source, index.sources[from - 1].first) ||
                             (a.source == index.sources[from - 1].first && a.order < index.sources[from - 1].second));
            if (kept_after) {
                --from;
                index.sources[to] = index.sources[from];
                index.copies[to] = index.copies[from];
                index.parts[to] = index.parts[from];
                index.serials[to] = index.serials[from];
            } else {
                --take;
                put_entry(index, to, a);
            }
        }
        note_part_serials(index, tree);
        return;
    }
    kept.reserve(kept_count);
    merged.reserve(kept_count + added.size());
    for (std::size_t j = 0; j < kept_count; ++j)
        kept.push_back(CopyEntry{index.sources[j].first, index.sources[j].second, index.copies[j], index.parts[j],
                                 index.serials[j]});
    // The parts kept keep their order but for a source whose copies lie in
    // more than one part, which parts moved past each other may reorder.
    std::sort(kept.begin(), kept.end(), entry_before);
    std::merge(kept.begin(), kept.end(), added.begin(), added.end(), std::back_inserter(merged), entry_before);
    set_entries(index, merged);
    note_part_serials(index, tree);
}

}  // namespace

namespace {

CopyIndex& copy_index()
{
    static CopyIndex index;
    BSP_TREE& tree = bsp_tree();
    if (index.changes != tree.changes) {
        index_copies(index, tree);
        index.changes = tree.changes;
    }
    return index;
}

}  // namespace

void index_bsp_copies() { copy_index(); }

std::span<V3D_POLYLIST* const> bsp_copies_of(const V3D_POLYLIST& source)
{
    const CopyIndex& index = copy_index();
    BSP_TREE& tree = bsp_tree();
    // The source asked last on this thread: a layout asks for the copies of
    // one plane strip after strip.
    thread_local struct {
        const V3D_POLYLIST* source = nullptr;
        unsigned long changes = ~0ul;
        std::size_t first = 0, count = 0;
    } last;
    if (last.source != &source || last.changes != index.changes) {
        const auto [from, to] = std::equal_range(
            index.sources.begin(), index.sources.end(), std::pair<const V3D_POLYLIST*, std::uint64_t>{&source, 0},
            [](const auto& a, const auto& b) { return std::less<>()(a.first, b.first); });
        last.source = &source;
        last.changes = index.changes;
        last.first = static_cast<std::size_t>(from - index.sources.begin());
        last.count = static_cast<std::size_t>(to - from);
    }
    const std::size_t first = last.first, count = last.count;
    // Counted whichever thread hands them out.
    for (std::size_t i = first; i < first + count; ++i)
        if (index.parts[i] != SIZE_MAX && (i == first || index.parts[i] != index.parts[i - 1]))
            std::atomic_ref<std::uint64_t>(tree.parts[index.parts[i]].changes).fetch_add(1, std::memory_order_relaxed);
    return std::span<V3D_POLYLIST* const>(index.copies.data() + first, count);
}

int bsp_plane_count() { return static_cast<int>(bsp_tree().nodes.size()); }

void clear_edge_tags()
{
    for (auto& node : bsp_tree().nodes) {
        view3d_busy_step();
        if (node->plane && node->plane->polygon)
            for (V3D_POINT& v : node->plane->polygon->vertices)
                v.w = 0.0;
    }
}

namespace {

// 1 when the point lies on the edge from a to b.
bool on_edge(const V3D_POINT& a, const V3D_POINT& b, const V3D_POINT& p)
{
    return pnt_on_segment(vec_sub(b, a), a, p) >= 0.0;
}

bool edges_overlap(const V3D_POINT& p0, const V3D_POINT& p1, const V3D_POINT& q0,
                   const V3D_POINT& q1)
{
    bool q0_on_p = on_edge(p0, p1, q0), q1_on_p = on_edge(p0, p1, q1);
    bool p0_on_q = on_edge(q0, q1, p0), p1_on_q = on_edge(q0, q1, p1);
    if ((q0_on_p && q1_on_p) || (p0_on_q && p1_on_q))
        return true;
    // One end of each on the other: a real stretch unless they only touch.
    for (const V3D_POINT* qe : {&q0, &q1}) {
        if (!on_edge(p0, p1, *qe))
            continue;
        for (const V3D_POINT* pe : {&p0, &p1})
            if (on_edge(q0, q1, *pe) && vec_distance(*pe, *qe) > EPS)
                return true;
    }
    return false;
}

}  // namespace

namespace {

// Tags the overlapping edges of P against those of Q that count for the
// pair: all of Q's when the planes are coplanar, the level ones when Q is a
// barrel or dome facet.
void mark_pair(V3D_POLYLIST* P, V3D_POLYLIST* Q)
{
    const bool coplanar = vec_dot(P->normal, Q->normal) > PARALLEL_COS;
    const bool curved = Q->kind == SCENE_BARREL || Q->kind == SCENE_DOME;
    if (!coplanar && !curved)
        return;
    V3D_POLYGON& pp = *P->polygon;
    V3D_POLYGON& qq = *Q->polygon;
    const int pn = pp.count(), qn = qq.count();
    for (int i = 0; i < pn; ++i) {
        V3D_POINT& p0 = pp[i];
        const V3D_POINT& p1 = pp[(i + 1) % pn];
        V3D_POINT pd = vec_sub(p1, p0);
        if (vec_length(pd) < EPS)
            continue;
        pd = vec_unit(pd);
        for (int j = 0; j < qn; ++j) {
            V3D_POINT& q0 = qq[j];
            const V3D_POINT& q1 = qq[(j + 1) % qn];
            if (p0.w == EDGE_HIDDEN && q0.w == EDGE_HIDDEN)
                continue;
            if (!coplanar && std::fabs(q1.z - q0.z) >= EPS)
                continue;
            V3D_POINT qd = vec_sub(q1, q0);
            if (vec_length(qd) < EPS)
                continue;
            if (std::fabs(vec_dot(pd, vec_unit(qd))) <= PARALLEL_COS)
                continue;
            if (edges_overlap(p0, p1, q0, q1)) {
                p0.w = EDGE_HIDDEN;
                q0.w = EDGE_HIDDEN;
            }
        }
    }
}

struct Box {
    double lo[3], hi[3];
};

Box box_of(const V3D_POLYGON& poly)
{
    Box b{{poly[0].x, poly[0].y, poly[0].z}, {poly[0].x, poly[0].y, poly[0].z}};
    for (const V3D_POINT& v : poly.vertices) {
        const double c[3] = {v.x, v.y, v.z};
        for (int k = 0; k < 3; ++k) {
            b.lo[k] = std::min(b.lo[k], c[k]);
            b.hi[k] = std::max(b.hi[k], c[k]);
        }
    }
    return b;
}

}  // namespace

namespace {

// Marks the shared edges among the planes of the nodes from first, count
// of them.
void mark_shared_edges_of(BspNodeList::iterator first, std::size_t count)
{
    // Only planes whose boxes touch can share an edge: a sweep along x
    // pairs them, each pair both ways.
    std::vector<V3D_POLYLIST*> planes;
    for (std::size_t i = 0; i < count; ++i, ++first) {
        auto& node = *first;
        if (node->plane && node->plane->polygon && node->plane->polygon->count() > 1)
            planes.push_back(node->plane.get());
    }
    std::vector<Box> boxes;
    boxes.reserve(planes.size());
    for (V3D_POLYLIST* p : planes)
        boxes.push_back(box_of(*p->polygon));
    std::vector<std::size_t> order(planes.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return boxes[a].lo[0] < boxes[b].lo[0]; });
    const double slack = 2 * EPS;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const Box& a = boxes[order[i]];
        for (std::size_t j = i + 1; j < order.size(); ++j) {
            const Box& b = boxes[order[j]];
            if (b.lo[0] > a.hi[0] + slack)
                break;
            if (b.lo[1] > a.hi[1] + slack || a.lo[1] > b.hi[1] + slack || b.lo[2] > a.hi[2] + slack ||
                a.lo[2] > b.hi[2] + slack)
                continue;
            mark_pair(planes[order[i]], planes[order[j]]);
            mark_pair(planes[order[j]], planes[order[i]]);
        }
    }
}

}  // namespace

void mark_shared_edges()
{
    BSP_TREE& tree = bsp_tree();
    mark_shared_edges_of(tree.nodes.begin(), tree.nodes.size());
}

// ---- Scenes built part by part -----------------------------------------------------

namespace {

// The parts as the dividers order them: a leaf is one input part (or
// several no axis-parallel plane divides, made one); a divider splits
// along an axis at a value.
struct PartLayout {
    // A leaf's input parts: a run of members, in the order of their places.
    struct Leaf {
        std::size_t first = 0, count = 0;
    };
    struct Step {
        bool leaf = false;
        std::size_t index = 0;  // of the leaf or of the divider
    };
    struct Divider {
        int axis = 0;
        double at = 0.0;
        Step back, front;
    };
    std::vector<Leaf> leaves;
    std::vector<std::size_t> members;  // the leaves' input parts, leaf after leaf
    std::vector<Divider> dividers;
    Step top;

    std::span<const std::size_t> inputs(std::size_t leaf) const
    {
        return std::span<const std::size_t>(members).subspan(leaves[leaf].first, leaves[leaf].count);
    }
    // A leaf of the parts given, sorted by their places.
    template <class It>
    Step add_leaf(It first, It last)
    {
        const std::size_t at = members.size();
        members.insert(members.end(), first, last);
        std::sort(members.begin() + static_cast<std::ptrdiff_t>(at), members.end());
        leaves.push_back({at, members.size() - at});
        return Step{true, leaves.size() - 1};
    }
};

// The best divide of a set of parts found so far: along the axis, at the
// value, after the first split parts of the set in order along the axis.
struct Divide {
    bool found = false;
    std::size_t balance = 0;
    int axis = 0;
    double at = 0.0;
    std::size_t split = 0;
};

// Looks along axis a, the set in order of its parts' low ends there, for a
// gap that leaves more even halves than the best so far; true when found.
bool better_gap(const std::vector<BSP_PART_INPUT>& in, std::span<const std::size_t> order, int a, Divide& best)
{
    const double slack = 2 * geom::EPS;
    bool better = false;
    double reach = -std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i + 1 < order.size(); ++i) {
        reach = std::max(reach, in[order[i]].hi[a]);
        const double next = in[order[i + 1]].lo[a];
        if (!(next - reach > slack))
            continue;
        const std::size_t left = i + 1, right = order.size() - left;
        const std::size_t balance = std::min(left, right);
        if (!best.found || balance > best.balance) {
            best = Divide{true, balance, a, (reach + next) / 2, left};
            better = true;
        }
    }
    return better;
}

// Where the set of parts divides best: along the axis and at the gap
// that leaves the most even halves; false when no gap divides it. Each
// axis takes the set in the order the axis before left it, stably sorted
// by its parts' low ends along the axis.
bool find_divide(const std::vector<BSP_PART_INPUT>& in, std::vector<std::size_t>& set, int& axis, double& at,
                 std::size_t& split)
{
    Divide best;
    std::vector<std::size_t> order = set, best_order;
    for (int a = 0; a < 3; ++a) {
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t x, std::size_t y) { return in[x].lo[a] < in[y].lo[a]; });
        if (better_gap(in, order, a, best))
            best_order = order;
    }
    if (best.found) {
        set = std::move(best_order);
        axis = best.axis;
        at = best.at;
        split = best.split;
    }
    return best.found;
}

// The layout of parts of which some low end is not a number: each set
// sorted again as find_divide sorts it.
PartLayout lay_out_unordered_parts(const std::vector<BSP_PART_INPUT>& in)
{
    PartLayout layout;
    struct Job {
        std::vector<std::size_t> set;
        PartLayout::Step* slot;
    };
    std::vector<std::size_t> all(in.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = i;
    // Steps are written through slots: dividers live in a deque-like
    // vector reserved up front (at most one divider per part).
    layout.dividers.reserve(in.size());
    layout.members.reserve(in.size());
    std::vector<Job> stack;
    stack.push_back({std::move(all), &layout.top});
    while (!stack.empty()) {
        Job job = std::move(stack.back());
        stack.pop_back();
        int axis = 0;
        double at = 0.0;
        std::size_t split = 0;
        if (job.set.size() == 1 || !find_divide(in, job.set, axis, at, split)) {
            *job.slot = layout.add_leaf(job.set.begin(), job.set.end());
            continue;
        }
        *job.slot = PartLayout::Step{false, layout.dividers.size()};
        layout.dividers.push_back({axis, at, {}, {}});
        PartLayout::Divider& d = layout.dividers.back();
        std::vector<std::size_t> back(job.set.begin(), job.set.begin() + static_cast<std::ptrdiff_t>(split));
        std::vector<std::size_t> front(job.set.begin() + static_cast<std::ptrdiff_t>(split), job.set.end());
        std::sort(back.begin(), back.end());
        std::sort(front.begin(), front.end());
        stack.push_back({std::move(front), &d.front});
        stack.push_back({std::move(back), &d.back});
    }
    return layout;
}

// The layout of the parts: each set divided where find_divide divides it.
// The orders find_divide sorts a set into are the orders of all the parts
// (sorted once) with the parts outside the set left out, for sorting by
// the low ends, axis after axis, orders the parts by those ends and then
// by their places; so each set's orders are taken out of its parent's.
PartLayout lay_out_parts(const std::vector<BSP_PART_INPUT>& in)
{
    if (in.empty())
        return PartLayout{};
    for (const BSP_PART_INPUT& part : in)
        for (double v : part.lo)
            if (std::isnan(v))
                return lay_out_unordered_parts(in);
    PartLayout layout;
    // Each axis's order of the parts: a set's orders are a range of each,
    // split in place into the ranges of its halves.
    std::array<std::vector<std::size_t>, 3> order;
    order[0].resize(in.size());
    for (std::size_t i = 0; i < in.size(); ++i)
        order[0][i] = i;
    for (int a = 0; a < 3; ++a) {
        std::vector<std::size_t>& by_axis = order[static_cast<std::size_t>(a)];
        if (a > 0)
            by_axis = order[static_cast<std::size_t>(a - 1)];
        std::stable_sort(by_axis.begin(), by_axis.end(),
                         [&](std::size_t x, std::size_t y) { return in[x].lo[a] < in[y].lo[a]; });
    }
    struct Job {
        std::size_t first, last;
        PartLayout::Step* slot;
    };
    layout.dividers.reserve(in.size());
    layout.members.reserve(in.size());
    std::vector<unsigned char> in_front(in.size(), 0);
    std::vector<std::size_t> fronts;
    std::vector<Job> stack;
    stack.push_back({0, in.size(), &layout.top});
    while (!stack.empty()) {
        const Job job = stack.back();
        stack.pop_back();
        const auto first = static_cast<std::ptrdiff_t>(job.first), last = static_cast<std::ptrdiff_t>(job.last);
        const std::size_t count = job.last - job.first;
        Divide best;
        if (count > 1)
            for (int a = 0; a < 3; ++a)
                better_gap(in, std::span<const std::size_t>(order[static_cast<std::size_t>(a)]).subspan(job.first, count),
                           a, best);
        if (!best.found) {
            *job.slot = layout.add_leaf(order[0].begin() + first, order[0].begin() + last);
            continue;
        }
        *job.slot = PartLayout::Step{false, layout.dividers.size()};
        layout.dividers.push_back({best.axis, best.at, {}, {}});
        PartLayout::Divider& d = layout.dividers.back();
        const std::vector<std::size_t>& split_axis = order[static_cast<std::size_t>(best.axis)];
        for (std::size_t i = job.first; i < job.last; ++i)
            in_front[split_axis[i]] = i - job.first >= best.split ? 1 : 0;
        for (std::vector<std::size_t>& by_axis : order) {
            // The back half first, then the front, each in its order.
            fronts.clear();
            std::size_t to = job.first;
            for (std::size_t i = job.first; i < job.last; ++i) {
                const std::size_t p = by_axis[i];
                if (in_front[p])
                    fronts.push_back(p);
                else
                    by_axis[to++] = p;
            }
            std::copy(fronts.begin(), fronts.end(), by_axis.begin() + static_cast<std::ptrdiff_t>(to));
        }
        const std::size_t middle = job.first + best.split;
        stack.push_back({middle, job.last, &d.front});
        stack.push_back({job.first, middle, &d.back});
    }
    return layout;
}

// The fingerprint of a part's keys: of its members' fingerprints, one
// after the other.
std::uint64_t fingerprint_of(const std::vector<BSP_PART_INPUT>& parts, std::span<const std::size_t> members)
{
    constexpr std::uint64_t prime = 1099511628211ull;
    std::uint64_t h = 14695981039346656037ull;
    for (std::size_t m : members)
        h = (h ^ parts[m].key.fingerprint()) * prime;
    return h;
}

// Whether a part's keys are those of the members.
bool key_is(const std::vector<BSP_PART_KEY>& key, const std::vector<BSP_PART_INPUT>& parts,
            std::span<const std::size_t> members)
{
    if (key.size() != members.size())
        return false;
    for (std::size_t i = 0; i < members.size(); ++i)
        if (!(key[i] == parts[members[i]].key))
            return false;
    return true;
}

// A part's tree built from its clones: its nodes, its root and the messages
// its build raised, held when it was built beside others.
struct PartBuild {
    BspNodeList nodes;
    V3D_BSPNODE* root = nullptr;
    std::vector<BSP_PART::Copy> copies;
    std::vector<std::function<void()>> messages;
};

// Builds the tree of a part's clones, clears their edge tags and marks
// their shared edges, and lists its copies; touches nothing but the clones.
void build_part(PartBuild& out, ScenePlanes clones)
{
    out.root = build_into(out.nodes, nullptr, stack_of(std::move(clones)));
    std::uint32_t at = 0;
    for (auto& node : out.nodes) {
        node->plane->normal.w = 1.0;
        if (node->plane->polygon)
            for (V3D_POINT& v : node->plane->polygon->vertices)
                v.w = 0.0;
        if (node->plane->group_prev)
            out.copies.push_back(BSP_PART::Copy{node->plane->group_prev, at, node->plane.get()});
        ++at;
    }
    mark_shared_edges_of(out.nodes.begin(), out.nodes.size());
}

// The parts are built on the caller's thread alone when the planes cloned
// there are fewer than these and the parts cloned where they are built
// fewer than those (an edit's few parts).
constexpr std::size_t kPlanesToShare = 64, kPartsToShare = 8;

// Builds the parts of the leaves not kept (match none), each from the
// clones its inputs make, in the leaves' order. The parts are independent:
// with parts and planes enough they are built on several threads, the
// clones of inputs that may be cloned on any thread made there too, the
// others here first; each tree is the one a single thread builds, and the
// messages of a leaf's cloning and building are held to be shown in the
// leaves' order, as building them one after the other shows them.
std::vector<PartBuild> build_new_parts(const PartLayout& layout, const std::vector<std::size_t>& match,
                                       std::vector<BSP_PART_INPUT>& parts)
{
    constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
    std::vector<PartBuild> builds(layout.leaves.size());
    std::vector<std::size_t> leaves;
    for (std::size_t l = 0; l < layout.leaves.size(); ++l)
        if (match[l] == none)
            leaves.push_back(l);
    // The clones in the order one list of them all would hold.
    auto clone = [&parts, &layout](std::size_t leaf, ScenePlanes& clones) {
        for (std::size_t m : layout.inputs(leaf))
            parts[m].planes(clones);
    };
    std::vector<ScenePlanes> clones(leaves.size());
    std::vector<char> clone_there(leaves.size(), 0);  // cloned on the build's thread
    std::size_t planes = 0, cloned_there = 0;
    for (std::size_t k = 0; k < leaves.size(); ++k) {
        const std::span<const std::size_t> members = layout.inputs(leaves[k]);
        clone_there[k] = std::all_of(members.begin(), members.end(),
                                     [&parts](std::size_t m) { return parts[m].clones_on_any_thread; });
        if (clone_there[k]) {
            ++cloned_there;
            continue;
        }
        DeferredMessages deferred;
        clone(leaves[k], clones[k]);
        builds[leaves[k]].messages = deferred.take();
        planes += clones[k].size();
    }
    const std::size_t threads = leaves.size() >= 2 && (cloned_there >= kPartsToShare || planes >= kPlanesToShare)
                                    ? std::min(static_cast<std::size_t>(roof_build_threads()), leaves.size())
                                    : 1;
    run_jobs_on_threads(leaves.size(), threads, [&](std::size_t k) {
        PartBuild& out = builds[leaves[k]];
        DeferredMessages deferred;
        if (clone_there[k])
            clone(leaves[k], clones[k]);
        build_part(out, std::move(clones[k]));
        for (auto& show : deferred.take())
            out.messages.push_back(std::move(show));
    });
    return builds;
}

}  // namespace

std::size_t set_bsp_scene_parts(std::vector<BSP_PART_INPUT> parts, std::vector<bool>* built_inputs)
{
    BSP_TREE& tree = bsp_tree();
    ++tree.changes;
    const PartLayout layout = lay_out_parts(parts);

    // The old parts; their nodes lie in the tree's list one part after the
    // other, in the parts' order.
    std::vector<BSP_PART> old = std::move(tree.parts);
    tree.parts.clear();
    // The dividers' nodes are used again for the new dividers.
    BspNodeList spare_dividers = std::move(tree.dividers);
    tree.dividers.clear();
    tree.root = nullptr;
    std::size_t old_nodes = 0;
    for (const BSP_PART& part : old)
        old_nodes += part.count;
    if (old.empty())
        free_nodes(tree.nodes);
    // The old parts by fingerprint (and place).
    static std::vector<std::pair<std::uint64_t, std::size_t>> by_fingerprint;
    by_fingerprint.clear();
    for (std::size_t i = 0; i < old.size(); ++i)
        by_fingerprint.emplace_back(old[i].fingerprint, i);
    std::sort(by_fingerprint.begin(), by_fingerprint.end());

    // Each leaf's part: the old one of the same key when there is one.
    constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
    std::vector<std::uint64_t> fingerprints(layout.leaves.size());
    std::vector<std::size_t> match(layout.leaves.size(), none);
    std::vector<bool> taken(old.size(), false);
    bool in_order = old_nodes == tree.nodes.size();
    std::size_t last_taken = 0;
    bool any_taken = false;
    for (std::size_t l = 0; l < layout.leaves.size(); ++l) {
        const std::span<const std::size_t> members = layout.inputs(l);
        fingerprints[l] = fingerprint_of(parts, members);
        auto from = std::lower_bound(by_fingerprint.begin(), by_fingerprint.end(),
                                     std::pair<std::uint64_t, std::size_t>{fingerprints[l], 0});
        for (auto it = from; it != by_fingerprint.end() && it->first == fingerprints[l]; ++it) {
            const std::size_t i = it->second;
            if (taken[i] || !key_is(old[i].key, parts, members))
                continue;
            taken[i] = true;
            match[l] = i;
            in_order = in_order && (!any_taken || i > last_taken);
            last_taken = i;
            any_taken = true;
            break;
        }
    }

    // The nodes of the old parts that stay: left where they lie when the
    // parts that stay keep their order (the others are taken out of the
    // list and the new ones put in between), else each part's run taken
    // out of the list and all put back in the new order.
    // The parts not kept are let go after the new ones are built (no new
    // node takes the place of an old one).
    std::vector<BspNodeList> runs;
    auto end_of = [](const BSP_PART& part) { return std::next(part.first, static_cast<std::ptrdiff_t>(part.count)); };
    if (in_order) {
        runs.resize(old.size());
        for (std::size_t i = 0; i < old.size(); ++i)
            if (!taken[i] && old[i].count > 0)
                runs[i].splice(runs[i].end(), tree.nodes, old[i].first, end_of(old[i]));
    } else if (!old.empty()) {
        runs.resize(old.size());
        for (std::size_t i = 0; i < old.size(); ++i)
            if (old[i].count > 0)
                runs[i].splice(runs[i].end(), tree.nodes, old[i].first, end_of(old[i]));
        free_nodes(tree.nodes);
    }
    // In place, a new part's nodes go before those of the next part that
    // stays.
    std::vector<BspNodeList::iterator> before(layout.leaves.size(), tree.nodes.end());
    if (in_order) {
        auto next = tree.nodes.end();
        for (std::size_t l = layout.leaves.size(); l-- > 0;) {
            before[l] = next;
            if (match[l] != none && old[match[l]].count > 0)
                next = old[match[l]].first;
        }
    }

    std::vector<PartBuild> builds = build_new_parts(layout, match, parts);
    std::size_t built = 0;
    if (built_inputs)
        built_inputs->assign(parts.size(), false);
    std::vector<V3D_BSPNODE*> leaf_roots(layout.leaves.size(), nullptr);
    tree.parts.reserve(layout.leaves.size());
    for (std::size_t l = 0; l < layout.leaves.size(); ++l) {
        const std::span<const std::size_t> members = layout.inputs(l);
        BSP_PART part;
        part.fingerprint = fingerprints[l];
        for (int a = 0; a < 3; ++a) {
            part.lo[a] = parts[members.front()].lo[a];
            part.hi[a] = parts[members.front()].hi[a];
            for (std::size_t m : members) {
                part.lo[a] = std::min(part.lo[a], parts[m].lo[a]);
                part.hi[a] = std::max(part.hi[a], parts[m].hi[a]);
            }
        }
        BspNodeList nodes;
        if (match[l] != none) {
            BSP_PART& o = old[match[l]];
            // The keys given now, equal to the old ones: a key given again
            // is then known at once.
            part.key = std::move(o.key);
            for (std::size_t i = 0; i < members.size(); ++i)
                part.key[i] = parts[members[i]].key;
            part.root = o.root;
            part.serial = o.serial;
            part.changes = o.changes;
            part.count = o.count;
            part.copies = std::move(o.copies);
            if (in_order)
                part.first = part.count > 0 ? o.first : tree.nodes.end();
            else
                nodes = std::move(runs[match[l]]);
        } else {
            for (std::size_t m : members)
                part.key.push_back(parts[m].key);
            static std::uint64_t serials = 0;
            part.serial = ++serials;
            PartBuild& made = builds[l];
            for (const auto& show : made.messages)
                show();
            part.root = made.root;
            part.copies = std::move(made.copies);
            nodes = std::move(made.nodes);
            for (std::size_t k = 0; k < nodes.size(); ++k)
                view3d_busy_step();
            ++built;
            if (built_inputs)
                for (std::size_t m : members)
                    (*built_inputs)[m] = true;
        }
        if (match[l] == none || !in_order) {
            // A part of no planes has no run of nodes (its first names none).
            part.count = nodes.size();
            part.first = part.count > 0 ? nodes.begin() : tree.nodes.end();
            tree.nodes.splice(in_order ? before[l] : tree.nodes.end(), nodes);
        }
        if (part.root)
            part.root->parent = nullptr;
        leaf_roots[l] = part.root;
        tree.parts.push_back(std::move(part));
    }
    // The parts not kept go with their planes.
    for (BspNodeList& run : runs)
        free_nodes(run);

    // The dividers over the parts.
    std::vector<V3D_BSPNODE*> divider_nodes;
    divider_nodes.reserve(layout.dividers.size());
    for (const PartLayout::Divider& d : layout.dividers) {
        if (spare_dividers.empty())
            tree.dividers.push_back(std::make_unique<V3D_BSPNODE>());
        else
            tree.dividers.splice(tree.dividers.end(), spare_dividers, spare_dividers.begin());
        V3D_BSPNODE& node = *tree.dividers.back();
        node = V3D_BSPNODE{};
        node.divide_normal = V3D_POINT{d.axis == 0 ? 1.0 : 0.0, d.axis == 1 ? 1.0 : 0.0, d.axis == 2 ? 1.0 : 0.0, 0.0};
        node.divide_offset = d.at;
        divider_nodes.push_back(&node);
    }
    auto node_of = [&](const PartLayout::Step& step) {
        return step.leaf ? leaf_roots[step.index] : divider_nodes[step.index];
    };
    for (std::size_t i = 0; i < layout.dividers.size(); ++i) {
        V3D_BSPNODE* d = divider_nodes[i];
        d->back = node_of(layout.dividers[i].back);
        d->front = node_of(layout.dividers[i].front);
        for (V3D_BSPNODE* child : {d->back, d->front})
            if (child)
                child->parent = d;
    }
    if (!layout.leaves.empty() || !layout.dividers.empty())
        tree.root = node_of(layout.top);
    return built;
}
