// Panels of cones, domes and barrels, laid facet by facet.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "planview/draw/devdraw.h"
#include "planview/draw/devtext.h"
#include "estimating/accessories.h"
#include "estimating/panels.h"
#include "estimating/planeresults.h"
#include "estimating/sectlist.h"
#include "model/secinfo.h"
#include "geometry/plan_scale.h"
#include "geometry/planecut.h"
#include "geometry/polyclean.h"
#include "model/lengthtext.h"
#include "model/message.h"

namespace {

// One tolerance serves distances, heights and unit-vector components alike, so changing it shifts
// point matching, the level-edge tests and the guards before each division by u.z together.
constexpr double EPS = 0.0001;
constexpr double RAD = 57.29577951308232;

// Up the fall line of a plane with normal n, given its level direction.
V3D_POINT up_direction(const V3D_POINT& n, const V3D_POINT& level)
{
    V3D_POINT u;
    // The cross product lies in the plane at right angles to its level line. Flipping it to z >= 0
    // keeps later divisions of a rise by u.z from giving negative lengths, whichever way the
    // normal points.
    vec_cross(n, level, u);
    if (u.z < 0.0)
        u = vec_scale(u, -1.0);
    vec_normalize(u);
    return u;
}

// Turns the plan part of a fall line into degrees for label text. For (-1, 1) atan gives -45 and
// the added 180 makes 135; for (1, -1) the -45 wraps to 315. An x near zero is caught first,
// because y / x would blow up there.
double label_angle(const V3D_POINT& u)
{
    double a = 0.0;
    if (std::fabs(u.x) < EPS)
        a = 270.0;
    else if (std::fabs(u.y) < EPS)
        a = 0.0;
    else {
        a = std::atan(u.y / u.x) * RAD;
        if (u.x < 0.0)
            a += 180.0;
        a = std::fmod(a + 720.0, 360.0);
    }
    return upright_text_angle(a);
}

// Plain mean of the corners, not weighted by area. An empty polygon would divide by zero, so
// callers pass polygons of three or more corners.
V3D_POINT centroid(const V3D_POLYGON& poly)
{
    V3D_POINT c{0, 0, 0, 0};
    for (const V3D_POINT& v : poly.vertices)
        c = vec_add(c, v);
    return vec_scale(c, 1.0 / poly.count());
}

// Books a single piece in three places: accessories, clips and fasteners, and the node's length
// list. The first two work from the rounded length, while the list receives the rounded and the
// exact one.
void count_piece(V3D_SECTLIST& node, PLANE_RESULT* result, double length, double area, int group, int run,
                 const METPAN_REC* panel, const TILESHINGLE_REC* tile)
{
    INF_REC inf;
    int colour = DEFAULT_MATERIAL_COLOR;
    node_defaults_and_colour(node, inf, colour);
    const double shown = round_length_feet(length);
    add_material_accessories(node, result, 1, 1, shown, 0.0, 0.0, area, panel, tile);
    add_clip_fastener_quantities(result, 1, 1, shown, 0.0, 0.0, area, inf);
    add_panel_length(&node, shown, length, shown, 0.0, area, group, run);
}

bool same_point(const V3D_POINT& a, const V3D_POINT& b) { return vec_distance(a, b) < EPS; }

// Projects p onto the segment as a fraction t, rejects it when t falls outside 0 to 1, then checks
// how far p lies from that spot. The slack on t is relative to the segment's length, the last test
// is an absolute distance.
bool on_segment(const V3D_POINT& a, const V3D_POINT& b, const V3D_POINT& p)
{
    const V3D_POINT d = vec_sub(b, a);
    const double l2 = vec_dot(d, d);
    // A segment this short has no usable direction and would make t meaningless, so it is treated
    // as a point.
    if (l2 < 1e-12)
        return same_point(a, p);
    const double t = vec_dot(vec_sub(p, a), d) / l2;
    if (t < -EPS || t > 1.0 + EPS)
        return false;
    return vec_distance(vec_add(a, vec_scale(d, t)), p) < EPS;
}

// 1 when the two pieces meet along a level edge.
bool meet_on_level_edge(const V3D_POLYLIST& p, const V3D_POLYLIST& q)
{
    const V3D_POLYGON& a = *p.polygon;
    const V3D_POLYGON& b = *q.polygon;
    // Compares every level edge of one piece with every level edge of the other at the same
    // height. Pieces cut from one mesh may be split differently, so an edge lying wholly inside
    // the other also counts, such as 2..6 within 0..10. Edges that merely overlap, such as 0..10
    // and 5..15, do not join.
    for (int i = 0; i < a.count(); ++i) {
        const V3D_POINT& a0 = a[i];
        const V3D_POINT& a1 = a[(i + 1) % a.count()];
        if (std::fabs(a0.z - a1.z) > EPS)
            continue;
        for (int j = 0; j < b.count(); ++j) {
            const V3D_POINT& b0 = b[j];
            const V3D_POINT& b1 = b[(j + 1) % b.count()];
            if (std::fabs(b0.z - b1.z) > EPS || std::fabs(a0.z - b0.z) > EPS)
                continue;
            if ((same_point(a0, b1) && same_point(a1, b0)) || (on_segment(a0, a1, b0) && on_segment(a0, a1, b1)) ||
                (on_segment(b0, b1, a0) && on_segment(b0, b1, a1)))
                return true;
        }
    }
    return false;
}

// One panel over a run of pieces; returns its area (counting), else 0.
double curved_panel_run(HDC dc, V3D_SECTLIST& node, const std::vector<const V3D_POLYLIST*>& run_pieces,
                        const V3D_POINT& across, int op, int group, int run, const METPAN_REC* panel,
                        const TILESHINGLE_REC* tile)
{
    if (run_pieces.empty())
        return 0.0;
    INF_REC inf;
    int colour = DEFAULT_MATERIAL_COLOR;
    node_defaults_and_colour(node, inf, colour);
    V3D_POINT n0;
    polygon_normal(run_pieces.front()->polygon.get(), n0);
    const V3D_POINT u0 = up_direction(n0, across);
    // Marks pieces whose facet has been measured, so that several pieces of one flat facet add
    // their length once.
    std::vector<bool> visited(run_pieces.size(), false);
    std::vector<V3D_POINT> normals(run_pieces.size());
    for (std::size_t i = 0; i < run_pieces.size(); ++i)
        polygon_normal(run_pieces[i]->polygon.get(), normals[i]);
    double area = 0.0, plan = 0.0, length = 0.0, width = 0.0;
    V3D_POINT centre_sum{0, 0, 0, 0};
    int centres = 0;
    for (std::size_t i = 0; i < run_pieces.size(); ++i) {
        // Area is summed before the visited test, because a piece merged into an earlier facet
        // still covers surface.
        if (op == PANEL_OP_COUNT)
            area += plane_area(run_pieces[i]);
        if (visited[i])
            continue;
        visited[i] = true;
        const V3D_POLYGON& t = *run_pieces[i]->polygon;
        const V3D_POINT u = up_direction(normals[i], across);
        double zmin = t[0].z, zmax = t[0].z, amin = 0.0, amax = 0.0;
        // Widens the facet's height range and its extent along the across direction, the latter
        // measured from the first corner of the facet's first piece.
        auto take = [&](const V3D_POLYGON& poly) {
            for (const V3D_POINT& v : poly.vertices) {
                zmin = std::min(zmin, v.z);
                zmax = std::max(zmax, v.z);
                const double a = vec_dot(vec_sub(v, t[0]), across);
                amin = std::min(amin, a);
                amax = std::max(amax, a);
            }
        };
        take(t);
        centre_sum = vec_add(centre_sum, centroid(t));
        ++centres;
        // Normals within about 0.8 degrees of each other (cosine above 0.9999) are taken as one
        // flat facet and share one height range.
        for (std::size_t j = 0; j < run_pieces.size(); ++j)
            if (!visited[j] && vec_dot(normals[j], normals[i]) > 0.9999) {
                visited[j] = true;
                take(*run_pieces[j]->polygon);
            }
        // Length along the slope is rise over the upward part of the unit fall line: a rise of 3
        // with u.z = 0.6 gives 5, and the horizontal part 0.8 then gives a plan length of 4. A
        // level facet yields 0 instead of dividing by zero.
        const double f = std::fabs(u.z) < EPS ? 0.0 : (zmax - zmin) / u.z;
        plan += std::fabs(f) * std::hypot(u.x, u.y);
        length += f * 1.001;
        // The panel bends over all its facets, so lengths add up while the widest facet sets the
        // width.
        width = std::max(width, amax - amin);
    }
    // The label sits at the mean of one centroid per facet, so a facet split into many pieces does
    // not pull it aside.
    const V3D_POINT centre = vec_scale(centre_sum, 1.0 / centres);
    if (op == PANEL_OP_LENGTHS) {
        draw_length_label(dc, node, length, plan, width, label_angle(u0), centre);
        layout_pen(dc, 4, 0, colour);
    }
    if (op != PANEL_OP_COUNT)
        return 0.0;
    area *= 1.001;
    node.net_area += area;
    PLANE_RESULT* result = add_plane_result(&node, group, -1.0);
    // Tiles are not booked per run; the area goes back to the caller, which can pool it and round
    // to whole tiles once.
    if (node.coverage == COVERAGE_TILES || !result)
        return area;
    count_piece(node, result, length, area, group, run, panel, tile);
    return area;
}

}  // namespace

// Sets the pen before testing the coverage, so the device context changes even when no label
// follows. Only panel coverage gets text; x and y are both subtracted from the world corner, which
// turns plan coordinates into layout ones.
void draw_length_label(HDC dc, const V3D_SECTLIST& node, double length, double width, double height, double angle,
                       const V3D_POINT& at)
{
    INF_REC inf;
    int colour = DEFAULT_MATERIAL_COLOR;
    node_defaults_and_colour(node, inf, colour);
    layout_pen(dc, 5, 0, colour);
    if (node.coverage != COVERAGE_PANELS)
        return;
    const std::string text = length_to_text(length);
    const double upf = world_units_per_foot();
    LTR_LABEL label;
    label.hdc = dc;
    label.text = text.c_str();
    label.width = width;
    label.height = height;
    label.angle = angle;
    label.x = world_corner_x() - upf * at.x;
    label.y = world_corner_y() - upf * at.y;
    label.fit = 1;
    label.align = 4;
    layout_label(label);
}

// Converts a pooled area into whole tiles and books them one by one at full size. With a tile area
// of 2, a covered area of 20.08 gives 10.04 and 10 tiles, while 20.4 gives 10.2 and 11.
void count_curved_tiles(V3D_SECTLIST& node, PLANE_RESULT* result, int group, double covered, int run,
                        const METPAN_REC* panel, const TILESHINGLE_REC* tile)
{
    const double a = node.strip_width * node.piece_length;
    // Written as a negated comparison so that a NaN area is turned away along with zero and
    // negative ones.
    if (!(a > 0.0) || !result)
        return;
    const double q = covered / a;
    int n = static_cast<int>(std::trunc(q));
    if (q - n > 0.05)
        ++n;
    for (int i = 0; i < n; ++i)
        count_piece(node, result, node.piece_length, a, group, run, panel, tile);
}

// Treats every facet as a panel of its own, measured along its fall line. Panels are booked facet
// by facet; tile area is collected over the whole cone and booked after the loop.
void cut_cone_panels(HDC dc, V3D_SECTLIST& node, int op, const METPAN_REC* panel, const TILESHINGLE_REC* tile)
{
    if (op == PANEL_OP_VIEW3D || op == PANEL_OP_GRID)
        return;
    double tiles = 0.0;
    PLANE_RESULT* last = nullptr;
    int last_group = 0;
    for (const V3D_POLYLIST& facet : node.planes) {
        if (!facet.polygon || facet.polygon->count() < 3)
            continue;
        V3D_POINT n, h;
        plane_horizontal_dir(facet, n, h);
        const V3D_POINT u = up_direction(n, h);
        double zmin = 1e300, zmax = -1e300;
        for (const V3D_POINT& v : facet.polygon->vertices) {
            zmin = std::min(zmin, v.z);
            zmax = std::max(zmax, v.z);
        }
        // u.z near zero means the facet itself lies level, so the length division has no answer.
        // The facet is skipped whole and adds no label, area or piece.
        if (std::fabs(u.z) < EPS) {
            // A facet standing up has no length along its fall line.
            show_stringmsg(MSG_DIVIDE_BY_ZERO, "cut_cone_panels");
            continue;
        }
        const double length = (zmax - zmin) / u.z;
        const double plan = std::fabs(length) * std::hypot(u.x, u.y);
        const V3D_POINT centre = centroid(*facet.polygon);
        if (op == PANEL_OP_LENGTHS) {
            auto cut = make_cutline(facet, u, centre);
            // Without a cut line through the centre, the label box falls back to a fixed width.
            const double width = cut ? vec_distance(cut->p0, cut->p1) : 5.0;
            draw_length_label(dc, node, length, plan, width, label_angle(u), centre);
        }
        if (op == PANEL_OP_COUNT) {
            const double area = plane_area(&facet) * 1.001;
            node.net_area += area;
            // Pitch is the rise per 12 of run, taken from the normal: n.z = -0.8 gives
            // tan(acos(0.8)) * 12 = 9. The clamp stops rounding just past 1 from making acos
            // return NaN.
            const double pitch = std::tan(std::acos(std::clamp(-n.z, -1.0, 1.0))) * 12.0;
            PLANE_RESULT* result = add_plane_result(&node, facet.group, pitch);
            if (node.coverage == COVERAGE_TILES) {
                if (result) {
                    last = result;
                    last_group = facet.group;
                }
                tiles += area;
            } else if (result) {
                count_piece(node, result, length, area, facet.group, -1, panel, tile);
            }
        }
    }
    // Rounding once over the pooled area avoids an extra part tile per facet. The tiles are booked
    // on the last facet that had a result.
    if (op == PANEL_OP_COUNT && node.coverage == COVERAGE_TILES)
        count_curved_tiles(node, last, last_group, tiles, -1, panel, tile);
}

// Groups facets that face the same compass direction, one above the other, and lays a single bent
// panel up each such gore.
void cut_dome_panels(HDC dc, V3D_SECTLIST& node, int op, int group, const METPAN_REC* panel,
                     const TILESHINGLE_REC* tile)
{
    if (op == PANEL_OP_VIEW3D || op == PANEL_OP_GRID)
        return;
    std::vector<const V3D_POLYLIST*> planes;
    std::vector<V3D_POINT> facing;
    for (const V3D_POLYLIST& p : node.planes)
        if (p.polygon && p.polygon->count() >= 3) {
            V3D_POINT n;
            polygon_normal(p.polygon.get(), n);
            // Dropping z leaves the compass direction, so steep and shallow facets of one gore
            // compare equal. A level facet keeps a near-zero vector, matches nothing and stands
            // alone.
            n.z = 0.0;
            if (vec_length(n) > 1e-12)
                vec_normalize(n);
            planes.push_back(&p);
            facing.push_back(n);
        }
    std::vector<bool> visited(planes.size(), false);
    double total = 0.0;
    for (std::size_t i = 0; i < planes.size(); ++i) {
        if (visited[i])
            continue;
        visited[i] = true;
        std::vector<const V3D_POLYLIST*> gore{planes[i]};
        for (std::size_t j = i + 1; j < planes.size(); ++j)
            if (!visited[j] && vec_dot(facing[j], facing[i]) > 0.9999) {
                visited[j] = true;
                gore.push_back(planes[j]);
            }
        V3D_POINT across;
        horizontal_dir(facing[i], across);
        total += curved_panel_run(dc, node, gore, across, op, group, 0, panel, tile);
    }
    if (op == PANEL_OP_COUNT && node.coverage == COVERAGE_TILES)
        count_curved_tiles(node, add_plane_result(&node, group, -1.0), group, total, 0, panel, tile);
}

// Lays one strip between the planes through p1 and p2. When counting it returns the covered area,
// for other operations 0.
double cut_barrel_strip(HDC dc, V3D_SECTLIST& node, const V3D_POINT& axis, int op, int group, const V3D_POINT& p1,
                        const V3D_POINT& p2, int run, const METPAN_REC* panel, const TILESHINGLE_REC* tile)
{
    if (op == PANEL_OP_VIEW3D) {
        if (view3d_strip_hooks().seam)
            for (V3D_POLYLIST& plane : node.planes)
                view3d_strip_hooks().seam(plane, axis, p1);
        return 0.0;
    }
    PlaneList pieces;
    for (const V3D_POLYLIST& plane : node.planes) {
        if (!plane.polygon)
            continue;
        // Works on copies, so the node's planes stay whole for the next strip. The two clips keep
        // opposite sides, leaving what lies between p1 and p2.
        V3D_POLYLIST copy = clipped_copy(plane, axis, p1, 0);
        if (copy.polygon)
            clip_plane_by_plane(copy, axis, p2, 1);
        if (copy.polygon && copy.polygon->count() >= 3)
            pieces.push_front(std::move(copy));
    }
    if (op == PANEL_OP_GRID || op == PANEL_OP_LENGTHS || op == PANEL_OP_ORIGIN || op == PANEL_OP_ORIGIN_TEXT) {
        split_self_touching(pieces);
        // The axis turned a quarter turn in plan, which is the direction of the strip's side
        // seams.
        V3D_POINT b{axis.y, -axis.x, 0.0, 1.0};
        vec_normalize(b);
        const double upf = world_units_per_foot();
        for (const V3D_POLYLIST& piece : pieces) {
            if (!piece.polygon)
                continue;
            const V3D_POLYGON& poly = *piece.polygon;
            for (int i = 0; i < poly.count(); ++i) {
                const V3D_POINT& a = poly[i];
                const V3D_POINT& c = poly[(i + 1) % poly.count()];
                // Height is left out so that seams climbing over the barrel still compare with the
                // plan direction; an upright edge has no plan length and is passed over.
                V3D_POINT d{c.x - a.x, c.y - a.y, 0.0, 1.0};
                if (vec_length(d) < 1e-9)
                    continue;
                vec_normalize(d);
                // The sign matters: an edge running the opposite way gives about -1 and is not
                // drawn, which keeps the strip's two sides from both being drawn.
                if (vec_dot(d, b) > 0.9999)
                    layout_line(dc, {world_corner_x() - upf * a.x, world_corner_y() - upf * a.y, 0},
                             {world_corner_x() - upf * c.x, world_corner_y() - upf * c.y, 0}, 0);
            }
        }
        if (op != PANEL_OP_LENGTHS)
            return 0.0;
    }
    // Runs: pieces joined along level edges, one panel each.
    std::vector<const V3D_POLYLIST*> rest;
    for (const V3D_POLYLIST& p : pieces)
        if (p.polygon && p.polygon->count() >= 3)
            rest.push_back(&p);
    if (rest.empty())
        return 0.0;
    V3D_POINT n, across;
    // The first piece supplies the across direction for all runs in the strip, so their widths are
    // measured alike.
    plane_horizontal_dir(*rest.front(), n, across);
    double covered = 0.0;
    while (!rest.empty()) {
        std::vector<const V3D_POLYLIST*> run_pieces{rest.front()};
        rest.erase(rest.begin());
        // Each join starts another pass, because the new piece may touch one that was refused
        // before. If A meets B and B meets C, C can join a run begun at A only after B is in it.
        bool joined = true;
        while (joined) {
            joined = false;
            for (auto it = rest.begin(); it != rest.end() && !joined; ++it)
                for (const V3D_POLYLIST* member : run_pieces)
                    if (meet_on_level_edge(*member, **it)) {
                        run_pieces.insert(run_pieces.begin(), *it);
                        rest.erase(it);
                        joined = true;
                        break;
                    }
        }
        covered += curved_panel_run(dc, node, run_pieces, across, op, group, run, panel, tile);
    }
    return covered;
}
