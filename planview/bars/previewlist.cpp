/*
 * Keeps one program-wide list of preview shapes and one table of hooks, both created on first use.
 * Adding a shape shifts copies of its points, leaving the caller's alone; freeing empties the list
 * and asks for its memory back.
 */
#include "planview/bars/previewlist.h"

namespace {
std::vector<PREVIEW_NODE>& nodes()
{
    static std::vector<PREVIEW_NODE> list;
    return list;
}
}  // namespace

const std::vector<PREVIEW_NODE>& preview_nodes() { return nodes(); }

void addto_previewlist(int kind, int colour, const PNT2D& p1, const PNT2D& p2, const PNT2D& p3)
{
    PREVIEW_NODE n;
    n.kind = kind;
    n.colour = colour;
    const PNT2D* given[3] = {&p1, &p2, &p3};
    for (int i = 0; i < 3; ++i) {
        n.p[i] = *given[i];
        n.p[i].x += PREVIEW_SHIFT;
        n.p[i].y += PREVIEW_SHIFT;
    }
    nodes().push_back(n);
}

void free_previewlist()
{
    nodes().clear();
    nodes().shrink_to_fit();
}

FILEPREVIEW_HOOKS& filepreview_hooks()
{
    static FILEPREVIEW_HOOKS h;
    return h;
}
