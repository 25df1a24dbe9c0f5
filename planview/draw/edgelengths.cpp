/*
 * Writes the 3-D length of each edge that make_threed_linelist yields for the planes.
 * draw_polygonlengths turns the ends of an edge into world coordinates and then takes one of two
 * paths: for the screen it hands both ends to draw_label, which works with the shared anchor list
 * of the labels, and for other devices it probes a point beside the edge's middle to choose the
 * alignment for print_ltr.
 */
#include "planview/draw/edgelengths.h"

#include <cmath>
#include <vector>

#include "planview/draw/devtext.h"
#include "planview/hooks/quotestate.h"
#include "planview/draw/labels.h"
#include "planview/hooks/plotstate.h"
#include "geometry/plan_scale.h"
#include "geometry/planecut.h"
#include "geometry/plantests.h"
#include "model/lengthtext.h"
#include "model/settings.h"
#include "platform/gdi.h"

namespace {

// The side direction of an edge of bearing B: up or down the screen for a
// horizontal edge, left or right for a vertical one, else at right angles
// on the side that keeps the text's reading order.
double side_direction(double b)
{
    if (b == 0.0 || b == 180.0)
        return 90.0;
    if (b == 90.0 || b == 270.0)
        return 0.0;
    // Both directions of one edge give the same side: 45 gives 45 + 270 = 315, and 225 gives 225 +
    // 90 = 315.
    return normalize_angle(b > 0.0 && b < 180.0 ? b + 270.0 : b + 90.0);
}

// 1 when no plane contains the model point in plan.
int outside_planes(const PlaneList& planes, double x, double y)
{
    std::vector<PNT2D> ring;
    for (const V3D_POLYLIST& plane : planes) {
        if (!plane.polygon)
            continue;
        ring.clear();
        for (const V3D_POINT& v : plane.polygon->vertices)
            ring.push_back(PNT2D{v.x, v.y, 0});
        if (ring.size() >= 3 && pnt_in_polygon(x, y, ring.data(), static_cast<int>(ring.size())))
            return 0;
    }
    return 1;
}

}  // namespace

// The two codes of each pair add up to 8: bearing 45 gives 0 outside and 8 inside, bearing 135
// gives 6 and 2.
int polygonlength_alignment(double b, int outside)
{
    if (b == 0.0 || b == 180.0)
        return outside ? 7 : 1;
    if (b == 90.0 || b == 270.0)
        return outside ? 3 : 5;
    if ((b > 0.0 && b < 90.0) || (b > 180.0 && b < 270.0))
        return outside ? 0 : 8;
    return outside ? 6 : 2;
}

int draw_polygonlengths(HDC hdc, const PlaneList* planes)
{
    if (!planes)
        return 1;
    bool screen = outdev_kind() == OUTDEV_SCREEN;
    HGDIOBJ old_font = nullptr;
    int quote = get_quote_render_mode();
    if (screen && hdc && (quote == 1 || quote == 2))
        if (HFONT font = get_quote_font(quote == 1 ? 2 : 1))
            old_font = SelectObject(hdc, font);

    ThreedLineList edges;
    make_threed_linelist(*planes, edges);
    // Anchors left by an earlier pass would push these labels away from the midpoints of their
    // edges.
    free_labelpoints();
    double u = world_units_per_foot();
    double cx = world_corner_x(), cy = world_corner_y();
    for (const THREED_LINE& e : edges) {
        PNT2D p{cx - e.p0.x * u, cy - e.p0.y * u, 0};
        PNT2D q{cx - e.p1.x * u, cy - e.p1.y * u, 0};
        double dx = e.p1.x - e.p0.x, dy = e.p1.y - e.p0.y, dz = e.p1.z - e.p0.z;
        // Measured in model coordinates, before scaling, and with the height: differences of 3, 4
        // and 12 give 13.
        std::string text = length_to_text(std::sqrt(dx * dx + dy * dy + dz * dz));
        if (screen) {
            draw_label(hdc, text.c_str(), p, q, program_settings().colors.letter, 1);
            continue;
        }
        double b = pnt_bearing(p, q);
        PNT2D m{(p.x + q.x) / 2, (p.y + q.y) / 2, 0}, t;
        pnt_at_bearing(t, m, u, side_direction(b));
        // The planes are in model units, so the test point goes back through the inverse of the
        // step that made p and q; a zero scale cannot be divided by and counts as outside.
        int outside = u == 0.0 ? 1 : outside_planes(*planes, (cx - t.x) / u, (cy - t.y) / u);
        LTR_LABEL label;
        label.hdc = hdc;
        label.text = text.c_str();
        label.width = 3.0 * static_cast<double>(text.size());
        label.height = 3.0;
        label.angle = 0.0;
        label.x = m.x;
        label.y = m.y;
        label.align = polygonlength_alignment(b, outside);
        label.font_kind = 1;
        print_ltr(label);
    }
    if (old_font)
        SelectObject(hdc, old_font);
    return 1;
}
