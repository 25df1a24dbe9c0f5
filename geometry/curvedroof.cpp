/*
 * Turns a plan polygon into the flat facets of a cone, a dome or a barrel. The polygon's w fields
 * carry angles in degrees, not coordinates. The cone and dome builders share one division of the
 * sweep around P[0], while the barrel steps along its arc by angle. Each builder empties the
 * caller's polygon on every return, gives an empty list for input it refuses, and pushes facets to
 * the front, so the list runs from the last facet made to the first.
 */
#include "geometry/curvedroof.h"

#include <cmath>

#include "geometry/conventions.h"
#include "geometry/polyclean.h"
#include "model/message.h"

using geom::EPS;

namespace {

std::optional<V3D_POLYLIST> make_facet(std::vector<V3D_POINT> pts, std::int16_t id)
{
    V3D_POLYLIST plane;
    plane.id = id;
    set_clockwise_polygon(plane, std::move(pts));
    return plane;
}

double plan_dist(const V3D_POINT& a, const V3D_POINT& b) { return std::hypot(b.x - a.x, b.y - a.y); }

// fmod keeps the sign of its input, so -340 stays -340 and needs the added turn to become 20.
double wrap360(double a)
{
    a = std::fmod(a, 360.0);
    if (a < 0.0)
        a += 360.0;
    return a;
}

// Angles in degrees. The facets numbered part1 and part2 take the width part, the others full; -1
// matches no facet.
struct Slices {
    double start = 0.0;
    double full = 0.0;
    double part = 0.0;
    int count = 0;
    int part1 = -1;
    int part2 = -1;
};

// Start azimuth and the facet division of the sweep from rim to end.
bool slice_arc(const V3D_POLYGON& p, double width, double radius, int mode, Slices& s)
{
    s.start = std::atan2(p[1].y - p[0].y, p[1].x - p[0].x) * geom::RAD_TO_DEG;
    double end = std::atan2(p[2].y - p[0].y, p[2].x - p[0].x) * geom::RAD_TO_DEG;
    // Wrapping carries a sweep across the atan2 seam: from 170 to -170 gives 20. Equal start and
    // end directions give 0, which stands for the full circle.
    double sweep = wrap360(end - s.start);
    if (sweep < 1e-9)
        sweep = 360.0;
    return arc_facet_division(width, radius, sweep, mode, s.full, s.part, s.count, s.part1,
                              s.part2) != 0;
}

double facet_width(double full, double radius)
{
    // Chord of the facet's angle by the law of cosines, with the radius turned from feet to
    // inches: 10 feet and 60 degrees give 120.
    double r = 12.0 * radius;
    return std::sqrt((1.0 - cos_deg(full)) * r * r * 2.0);
}

}  // namespace

std::optional<V3D_POLYLIST> create_cone_facet(const V3D_POINT& c, double height, double base_z,
                                              double r, double az1, double az2, std::int16_t id)
{
    // Going from az2 back to az1 keeps the facet clockwise from above and puts its level eave edge
    // first.
    return make_facet({{c.x + r * cos_deg(az2), c.y + r * sin_deg(az2), base_z, 0.0},
                       {c.x + r * cos_deg(az1), c.y + r * sin_deg(az1), base_z, 0.0},
                       {c.x, c.y, base_z + height, 0.0}},
                      id);
}

std::optional<V3D_POLYLIST> create_dome_facet(const V3D_POINT& c, double base_z, double R,
                                              double az1, double az2, double el1, double el2,
                                              std::int16_t id)
{
    auto at = [&](double a, double g) {
        return V3D_POINT{c.x + R * cos_deg(g) * cos_deg(a), c.y + R * cos_deg(g) * sin_deg(a),
                         base_z + R * sin_deg(g), 0.0};
    };
    // At the pole both upper corners would coincide, so the facet becomes a triangle. The exact
    // comparison works because create_dome_planes passes a literal 90.0 for its top ring.
    if (el2 == 90.0)
        return make_facet({at(az2, el1), at(az1, el1), {c.x, c.y, base_z + R, 0.0}}, id);
    return make_facet({at(az2, el1), at(az1, el1), at(az1, el2), at(az2, el2)}, id);
}

PlaneList create_barrel_planes(PolygonPtr& polygon, double width, double& radius_out,
                               int placement, double offset, std::int16_t id)
{
    PlaneList list;
    if (!polygon || polygon->count() < 4) {
        polygon.reset();
        return list;
    }
    V3D_POLYGON& P = *polygon;
    double c = 0.0;
    double side = plan_dist(P[0], P[1]);
    if (placement == 5) {
        if (width == 0.0) {
            polygon.reset();
            return list;
        }
        // What is left of the side after the offset and the whole widths: side 10, offset 3 and
        // width 3 leave 1. Facets past the crown take it as their offset.
        double e = side - offset;
        c = e - width * std::trunc(e / width);
    } else if (placement == 7 && side >= std::fabs(offset) && width != 0.0) {
        // Arrowed without a width has no remainder to place.
        double e = side - std::fabs(offset);
        c = e - width * std::trunc(e / width);
    }
    // The loop below climbs from a0 to a2, so the smaller angle has to come first.
    if (P[0].w > P[2].w)
        std::swap(P[0].w, P[2].w);
    double a0 = P[0].w, a2 = P[2].w;
    V3D_POINT s{P[1].x - P[2].x, P[1].y - P[2].y, 0.0, 1.0};
    double B = vec_length(s);
    if (B < EPS || std::fabs(a0 - a2) < 1.0) {
        polygon.reset();
        return list;
    }
    if (a0 > 85.0 && a0 < 95.0 && a2 > 85.0 && a2 < 95.0) {
        show_message("Barrel section is too flat.  Use a flat regular section instead.");
        polygon.reset();
        radius_out = 0.0;
        return list;
    }
    // The section spans B across the arc, which is R times the difference of the cosines: 60 and
    // 120 degrees give R equal to B.
    double R = std::fabs(B / (cos_deg(a0) - cos_deg(a2)));
    radius_out = R;
    double zc = P[0].z - R * std::fmin(sin_deg(a0), sin_deg(a2));
    // Shifts both ends back to the arc's axis, so that at(A1, a0) lands on P[1] and at(A1, a2) on
    // P[2] in plan.
    double q = R * cos_deg(a0) / B;
    V3D_POINT A1{P[1].x - q * s.x, P[1].y - q * s.y, 0.0, 1.0};
    V3D_POINT A0{P[0].x - q * s.x, P[0].y - q * s.y, 0.0, 1.0};
    V3D_POINT u = vec_scale(s, R / B);
    auto at = [&](const V3D_POINT& a, double ang) {
        return V3D_POINT{a.x + cos_deg(ang) * u.x, a.y + cos_deg(ang) * u.y, zc + R * sin_deg(ang), 0.0};
    };
    double V = a0;
    bool broken = false;
    double over = 0.0;
    while (V < a2) {
        double E;
        if (broken) {
            E = std::fmin(90.0 + over, a2);
            broken = false;
        } else {
            E = std::fmin(V + 10.0, a2);
            // No facet may straddle the crown at 90 degrees, since the two sides get different
            // placements. A step from 85 to 95 is cut at 90, and the next facet covers only the 5
            // left over, so later joints stay where they were.
            if (V < 90.0 && E >= 90.0) {
                over = E - 90.0;
                E = 90.0;
                broken = over > 0.0;
            }
        }
        if (E != V) {
            auto f = make_facet({at(A1, V), at(A0, V), at(A0, E), at(A1, E)}, id);
            if (f) {
                if (E <= 90.0) {
                    f->partial_placement = placement;
                    f->partial_offset = offset;
                } else {
                    // Beyond the crown the slope faces the other way, so placements 1 and 2 trade
                    // places.
                    f->partial_placement = placement == 1 ? 2 : placement == 2 ? 1 : placement;
                    f->partial_offset = c;
                }
                list.push_front(std::move(*f));
            }
        }
        V = E;
    }
    polygon.reset();
    return list;
}

PlaneList create_cone_planes(PolygonPtr& polygon, double width, int mode, std::int16_t id,
                             double& facet_width_out)
{
    PlaneList list;
    if (!polygon || polygon->count() < 3) {
        polygon.reset();
        return list;
    }
    const V3D_POLYGON& P = *polygon;
    double r = plan_dist(P[0], P[1]);
    double h = r * tan_deg(P[0].w);
    Slices s;
    if (!slice_arc(P, width, r, mode, s)) {
        polygon.reset();
        return list;
    }
    facet_width_out = facet_width(s.full, r);
    double t = 0.0;
    for (int i = 0; i < s.count; ++i) {
        double f = (i == s.part1 || i == s.part2) ? s.part : s.full;
        auto facet = create_cone_facet(P[0], h, P[0].z, r, wrap360(s.start + t),
                                       wrap360(s.start + t + f), id);
        t += f;
        if (facet)
            list.push_front(std::move(*facet));
    }
    polygon.reset();
    return list;
}

PlaneList create_dome_planes(PolygonPtr& polygon, double width, int mode, double& radius_out,
                             std::int16_t id, double& facet_width_out)
{
    PlaneList list;
    if (!polygon || polygon->count() < 3) {
        polygon.reset();
        return list;
    }
    const V3D_POLYGON& P = *polygon;
    double r = plan_dist(P[0], P[1]);
    double e = 0.0, d = 0.0;
    if (P[0].w > 0.0) {
        // The cap keeps the tangent and 1 / cos finite as the angle nears 90.
        e = std::fmin(P[0].w, 85.0);
        d = r * tan_deg(e);
    }
    // The sphere's centre lies d below the rim, so the sphere meets the rim at elevation e: r 10
    // and e 60 give R 20 and d about 17.3.
    double R = e == 0.0 ? r : r / cos_deg(e);
    radius_out = R;
    Slices s;
    if (!slice_arc(P, width, R, mode, s)) {
        polygon.reset();
        return list;
    }
    facet_width_out = facet_width(s.full, R);
    double zb = P[0].z - d;
    for (double g = e;; g += 10.0) {
        // The top ring takes in whatever would leave a sliver under the pole: from e 65 the rings
        // are 65 to 75 and 75 to 90.
        bool last = g + 20.0 >= 90.0;
        double g2 = last ? 90.0 : g + 10.0;
        double t = 0.0;
        for (int i = 0; i < s.count; ++i) {
            double f = (i == s.part1 || i == s.part2) ? s.part : s.full;
            auto facet = create_dome_facet(P[0], zb, R, wrap360(s.start + t),
                                           wrap360(s.start + t + f), g, g2, id);
            t += f;
            if (facet)
                list.push_front(std::move(*facet));
        }
        if (last)
            break;
    }
    // P refers into this polygon, so it can be released only after the last facet is made.
    polygon.reset();
    return list;
}
