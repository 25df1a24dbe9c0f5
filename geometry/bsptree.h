#pragma once
// The hidden-surface tree of the 3D view: the shown roof planes sorted
// into a binary space partitioning tree once per scene rebuild, walked from
// the back to the front for every frame. Plane clones carry the scene's
// own marks: kind 100 regular or dormer, 101 cone, 102 barrel, 103 dome
// facet; group_prev the section plane they were copied from; vertex tags
// (w) -1 on edges not outlined; the normal's w 1.
#include <deque>
#include <utility>
#include <list>
#include <memory>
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
    PlanePtr plane;
    V3D_BSPNODE* parent = nullptr;
    V3D_BSPNODE* front = nullptr;
    V3D_BSPNODE* back = nullptr;
};

// The tree: its root and every node (newest first); changes counts the
// builds and frees (the index of copies below is made again after one).
struct BSP_TREE {
    V3D_BSPNODE* root = nullptr;
    std::list<std::unique_ptr<V3D_BSPNODE>> nodes;
    unsigned long changes = 0;
};
BSP_TREE& bsp_tree();

// The tree planes copied from the section plane source (their group_prev),
// in the order of the tree's nodes, found through an index made at the
// first question after the tree was built or freed.
const std::vector<V3D_POLYLIST*>& bsp_copies_of(const V3D_POLYLIST& source);

// Picks the splitting plane of the list, takes it off and returns it.
PlanePtr choose_splitter(ScenePlanes& planes);
// Builds the tree of the list (consumed) under parent; returns its root,
// null for an empty list. Works with an explicit stack, so any depth fits.
V3D_BSPNODE* build_bsp_tree(V3D_BSPNODE* parent, ScenePlanes planes);
// Replaces the program's tree by one built from the list.
void set_bsp_scene(ScenePlanes planes);
void free_bsp_tree();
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
            draw(*node->plane);
            continue;
        }
        const V3D_POLYLIST& pl = *node->plane;
        bool eye_in_front = true;
        if (pl.polygon && pl.polygon->count() > 0)
            eye_in_front = vec_dot(pl.normal, eye) >= vec_dot(pl.normal, (*pl.polygon)[0]);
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
