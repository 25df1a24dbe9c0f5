/*
 * Copies the current section's outline into a scratch buffer of the largest polygon size, then
 * tests the given points in turn until one lies inside.
 */
#include "geometry/outline_hits.h"

#include <vector>

#include "geometry/plantests.h"
#include "model/points.h"

int any_pnt_in_outline(const PNT2D* points, int count)
{
    if (!points || count <= 0)
        return 0;
    std::vector<PNT2D> outline(MAX_POLY_PNTS);
    int n = get_pnt_array(PL_OUTLINE, outline.data(), 0);
    if (n <= 0)
        return 0;
    for (int i = 0; i < count; ++i)
        if (pnt_in_polygon(points[i].x, points[i].y, outline.data(), n))
            return 1;
    return 0;
}
