/*
 * Finds where a help line crosses the edges of planes, holes and details by ruling out each
 * polygon whose box lies apart from the line's and then intersecting the line with the remaining
 * edges, handing each hit straight to add.
 */
#include "objects/objhelpline.h"

#include <algorithm>

#include "objects/objlists.h"

namespace {

void helpline_cross_polygon(const PNT2D& a, const PNT2D& b, int count, const PNT2D* points,
                            const std::function<void(const PNT2D&)>& add)
{
    if (count < 2)
        return;
    const OBJ_BOX box = polygon_extents(count, points);
    // The comparisons are strict, so boxes that merely touch still reach the edge test.
    if (std::max(a.x, b.x) < box.xmin || std::min(a.x, b.x) > box.xmax || std::max(a.y, b.y) < box.ymin ||
        std::min(a.y, b.y) > box.ymax)
        return;
    for (int i = 0; i < count; ++i) {
        PNT2D x;
        // Only a result of 1 from seg_intersect counts as a crossing.
        if (seg_intersect(x, a, b, points[i], points[(i + 1) % count]) == 1)
            add(x);
    }
}

template <typename List>
void helpline_cross_list(const PNT2D& a, const PNT2D& b, const List& list,
                         const std::function<void(const PNT2D&)>& add)
{
    for (const auto& rec : list)
        helpline_cross_polygon(a, b, rec.count, rec.points.data(), add);
}

}  // namespace

void objects_helpline_points(const PNT2D& a, const PNT2D& b, const std::function<void(const PNT2D&)>& add)
{
    const OBJECT_LISTS& lists = object_lists();
    helpline_cross_list(a, b, lists.planes, add);  // helpline_cross_planes
    helpline_cross_list(a, b, lists.holes, add);   // helpline_cross_holes
    helpline_cross_list(a, b, lists.details, add); // helpline_cross_details
}
