#pragma once
// The hidden-surface tree of the 3D view: the shown roof planes sorted
// into a binary space partitioning tree once per scene rebuild, walked from
// the back to the front for every frame. Plane clones carry the scene's
// own marks: kind 100 regular or dormer, 101 cone, 102 barrel, 103 dome
// facet; group_prev the section plane they were copied from; vertex tags
// (w) -1 on edges not outlined; the normal's w 1.
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <utility>
#include <list>
#include <memory>
#include <span>
#include <vector>

#include "geometry/kernel3d.h"

inline constexpr int SCENE_REGULAR = 100;
inline constexpr int SCENE_CONE = 101;
inline constexpr int SCENE_BARREL = 102;
inline constexpr int SCENE_DOME = 103;

using PlanePtr = std::unique_ptr<V3D_POLYLIST>;
// A working list of plane clones; the front is the head.
using ScenePlanes = std::deque<PlanePtr>;

struct V3D_BSPNODE {
    PlanePtr plane;  // null on a divider between the parts of a scene
    V3D_BSPNODE* parent = nullptr;
    V3D_BSPNODE* front = nullptr;
    V3D_BSPNODE* back = nullptr;
    // A divider's plane: the points p with p . divide_normal >= divide_offset
    // are in front of it.
    V3D_POINT divide_normal{0.0, 0.0, 0.0, 0.0};
    double divide_offset = 0.0;
};
using BspNodeList = std::list<std::unique_ptr<V3D_BSPNODE>>;

// The key of what a part's planes are cloned from: words made once and
// shared by every copy of the key, with their fingerprint. A key given
// again (a copy of the one given before) is known to be that key without
// its words being compared.
class BSP_PART_KEY {
public:
    BSP_PART_KEY() = default;
    BSP_PART_KEY(std::initializer_list<std::uint64_t> words) : BSP_PART_KEY(std::vector<std::uint64_t>(words)) {}
    explicit BSP_PART_KEY(std::vector<std::uint64_t> words);
    std::span<const std::uint64_t> words() const;
    std::size_t size() const { return words().size(); }
    std::uint64_t fingerprint() const;
    friend bool operator==(const BSP_PART_KEY& a, const BSP_PART_KEY& b);

private:
    std::shared_ptr<const std::vector<std::uint64_t>> words_;  // null: no words
    std::uint64_t fingerprint_ = 0;                            // of the words, when there are
};

// One part of a scene built part by part: the keys of what its planes were
// cloned from (one for each input made into it, in order), the fingerprint
// of those keys, its box, its tree's root and its run of the tree's nodes.
// Its serial is given when it is built (no two builds give the same) and
// stays with it while it is kept; changes counts the times its planes were
// handed out to be changed since it was built (bsp_copies_of).
struct BSP_PART {
    // A plane of the part copied from a section plane: the source (its
    // group_prev), its place in the part's run of nodes and the plane.
    struct Copy {
        const V3D_POLYLIST* source;
        std::uint32_t at;
        V3D_POLYLIST* plane;
    };
    std::vector<BSP_PART_KEY> key;
    std::uint64_t fingerprint = 0;
    std::uint64_t serial = 0;
    std::uint64_t changes = 0;
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    V3D_BSPNODE* root = nullptr;
    BspNodeList::iterator first;
    std::size_t count = 0;
    // Its copies in the order of its nodes, listed as it is built (where
    // its nodes are at hand) for the index of copies (bsp_copies_of).
    std::vector<Copy> copies;
};

// The tree: its root and every node with a plane (newest first, or part by
// part); changes counts the builds and frees (the index of copies below is
// made again after one). A scene built part by part has its parts, and the
// dividers that order the parts, apart from the nodes.
struct BSP_TREE {
    V3D_BSPNODE* root = nullptr;
    BspNodeList nodes;
    unsigned long changes = 0;
    std::vector<BSP_PART> parts;
    BspNodeList dividers;
};
BSP_TREE& bsp_tree();

// The tree planes copied from the section plane source (their group_prev),
// in the order of the tree's nodes, found through an index made at the
// first question after the tree was built or freed. They are handed out to
// be changed (their seams drawn or taken off): the parts they lie in count
// a change. Nothing else changes the planes of a part kept. The copies
// handed out stay valid until the tree is built or freed. Once the index is
// made (index_bsp_copies), the copies of planes of different parts may be
// asked for, and changed, on several threads at once until the tree is
// built or freed again.
std::span<V3D_POLYLIST* const> bsp_copies_of(const V3D_POLYLIST& source);
// Makes the index of copies bsp_copies_of finds them through, when the tree
// was built or freed since it was made.
void index_bsp_copies();

// Builds the tree of the list (consumed) under parent; returns its root,
// null for an empty list. Works with an explicit stack, so any depth fits.
V3D_BSPNODE* build_bsp_tree(V3D_BSPNODE* parent, ScenePlanes planes);
// Replaces the program's tree by one built from the list.
void set_bsp_scene(ScenePlanes planes);

// A part of a scene to be: the key of what its planes are cloned from (the
// same key, the same planes), the box of those planes, and what makes the
// clones when the part has to be built.
struct BSP_PART_INPUT {
    BSP_PART_KEY key;
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    std::function<void(ScenePlanes&)> planes;  // pushes the clones to the front
    // Whether planes may be called on any thread, beside the other parts'
    // (it only reads what it clones); else it is called on the caller's.
    bool clones_on_any_thread = false;
};
// Replaces the program's tree by one of parts, each a tree of its own
// planes, ordered by axis-parallel dividers in the gaps (wider than twice
// geom::EPS, so that planes of two parts share no edge) between their
// boxes; parts that no such divider parts from each other are made one. A
// part whose key equals that of a part of the tree before is kept as it
// was built, with its planes' edge tags; the others are built, their edge
// tags cleared and their shared edges marked (as clear_edge_tags and
// mark_shared_edges do); many are built on several threads
// (roof_build_threads), each as a single thread builds it, their messages
// shown afterwards in the parts' order. The tree equals one built from
// nothing, node for node. Returns the number of parts built; built, when given, gets a flag
// for each input: whether its part was built (its planes cloned anew).
std::size_t set_bsp_scene_parts(std::vector<BSP_PART_INPUT> parts, std::vector<bool>* built = nullptr);
void free_bsp_tree();
// The parts of a scene built part by part (their places in bsp_tree().parts)
// in the order walk_back_to_front draws them from eye; parts without planes
// are left out. Empty for a scene not built part by part.
std::vector<std::size_t> bsp_parts_back_to_front(const V3D_POINT& eye);
// While it lives, the tree's walks pass over the parts whose flag in shown
// (by their places in bsp_tree().parts) is false, as if they had no planes;
// the tree is as it was again afterwards. Nothing is left out of a scene
// not built part by part, or when shown is not one flag for each part.
class BspPartsShown {
public:
    explicit BspPartsShown(const std::vector<bool>& shown);
    ~BspPartsShown();
    BspPartsShown(const BspPartsShown&) = delete;
    BspPartsShown& operator=(const BspPartsShown&) = delete;

private:
    std::vector<std::pair<V3D_BSPNODE**, V3D_BSPNODE*>> cut_;
};
// 1 while a tree exists.
int bsp_tree_exists();
// Sets every vertex tag of every tree plane to 0.
void clear_edge_tags();
// Tags -1 the overlapping edges of coplanar tree planes and the level
// seams of barrel and dome facets.
void mark_shared_edges();
// Number of planes in the tree.
int bsp_plane_count();

// Calls draw for every tree plane from the back to the front as seen from
// eye: at each node the subtree on the far side of its plane, the node,
// then the near side. Works with an explicit stack, so any depth fits; the
// planes' marks are left as they are.
template <class Draw>
void walk_back_to_front(const V3D_POINT& eye, Draw&& draw)
{
    // A node with its flag set is drawn when it comes off the stack; one
    // without is opened into far side, itself and near side.
    std::vector<std::pair<V3D_BSPNODE*, bool>> stack;
    if (bsp_tree().root)
        stack.emplace_back(bsp_tree().root, false);
    while (!stack.empty()) {
        auto [node, ready] = stack.back();
        stack.pop_back();
        if (ready) {
            if (node->plane)
                draw(*node->plane);
            continue;
        }
        bool eye_in_front = true;
        if (!node->plane) {
            eye_in_front = vec_dot(node->divide_normal, eye) >= node->divide_offset;
        } else {
            const V3D_POLYLIST& pl = *node->plane;
            if (pl.polygon && pl.polygon->count() > 0)
                eye_in_front = vec_dot(pl.normal, eye) >= vec_dot(pl.normal, (*pl.polygon)[0]);
        }
        V3D_BSPNODE* far = eye_in_front ? node->back : node->front;
        V3D_BSPNODE* near = eye_in_front ? node->front : node->back;
        if (near)
            stack.emplace_back(near, false);
        stack.emplace_back(node, true);
        if (far)
            stack.emplace_back(far, false);
    }
}

// The busy marker advanced once per node while tags are cleared and
// scenes built; nothing until the program installs one.
void set_view3d_busy_step(void (*step)());
void view3d_busy_step();
