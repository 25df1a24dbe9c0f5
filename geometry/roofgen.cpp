#include "geometry/roofgen.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "geometry/conventions.h"
#include "geometry/polyclean.h"
#include "geometry/skeleton.h"
#include "model/message.h"

using geom::EPS;

namespace {

// The messages of the rebuild in progress that were shown, if any.
RoofRebuildScope::Reports* g_rebuild_reports = nullptr;

// Shows the message unless the rebuild (or this roof, outside one) has
// shown it already.
void report_once(bool RoofRebuildScope::Reports::*which, RoofRebuildScope::Reports& own, const char* text)
{
    // A roof built on another thread reports from the program's own, in
    // the roofs' order: whether it was shown is known then.
    if (g_rebuild_reports && defer_message([which, text] {
            RoofRebuildScope::Reports none;
            report_once(which, none, text);
        }))
        return;
    RoofRebuildScope::Reports& reports = g_rebuild_reports ? *g_rebuild_reports : own;
    if (reports.*which)
        return;
    show_message(text);
    reports.*which = true;
}

// The normal of the plane rising from the edge a-b at the slope (degrees),
// to the right of the edge (inside a clockwise outline), z below 0; false
// for an edge without extent in plan.
bool edge_plane_normal(const V3D_POINT& a, const V3D_POINT& b, double slope, V3D_POINT& n)
{
    V3D_POINT d{b.x - a.x, b.y - a.y, b.z - a.z, 1.0};
    double len = vec_length(d);
    V3D_POINT u{d.y, -d.x, len * tan_deg(slope), 1.0};
    vec_cross(d, u, n);
    vec_normalize(n);
    return std::fabs(n.z) >= EPS;
}

bool sloped(double slope) { return slope > 0.0 && slope < 85.0; }

// The rise of the plane with the normal per unit of plan distance, uphill.
double plan_rise(const V3D_POINT& n) { return std::hypot(n.x, n.y) / std::fabs(n.z); }

using PlanPoint = std::array<double, 2>;

// Where the roof of a low area at more than one height starts: each sloped
// edge's plane where it stands at the lowest height of the low area, each
// unsloped edge's wall where it stands; corner k is where the lines of
// edges k-1 and k meet, on the line along which their planes meet, below
// (or at) the low area's own corner k. False where neighbouring lines run
// parallel without being one line.
bool base_corners(const V3D_POLYGON& poly, const std::vector<V3D_POINT>& normals, double zmin,
                  std::vector<PlanPoint>& out)
{
    const int n = poly.count();
    // Each line as a unit normal (a, b) and offset c: a x + b y = c.
    std::vector<std::array<double, 3>> lines(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const V3D_POINT& a = poly[i];
        const V3D_POINT& nn = normals[static_cast<std::size_t>(i)];
        std::array<double, 3>& l = lines[static_cast<std::size_t>(i)];
        if (sloped(a.w))
            l = {nn.x, nn.y, nn.x * a.x + nn.y * a.y - nn.z * (zmin - a.z)};
        else {
            const V3D_POINT& b = poly[(i + 1) % n];
            l = {b.y - a.y, a.x - b.x, 0.0};
            l[2] = l[0] * a.x + l[1] * a.y;
        }
        double len = std::hypot(l[0], l[1]);
        for (double& c : l)
            c /= len;
    }
    out.assign(static_cast<std::size_t>(n), PlanPoint{});
    for (int k = 0; k < n; ++k) {
        const auto& p = lines[static_cast<std::size_t>((k + n - 1) % n)];
        const auto& q = lines[static_cast<std::size_t>(k)];
        const V3D_POINT& v = poly[k];
        double det = p[0] * q[1] - p[1] * q[0];
        if (std::fabs(det) < 1e-9) {
            // One line: the corner moves square to it.
            double off = q[0] * v.x + q[1] * v.y - q[2];
            if (std::fabs(p[0] * q[0] + p[1] * q[1] - 1.0) > 1e-9 ||
                std::fabs(off - (p[0] * v.x + p[1] * v.y - p[2])) > 1e-9)
                return false;
            out[static_cast<std::size_t>(k)] = {v.x - off * q[0], v.y - off * q[1]};
            continue;
        }
        out[static_cast<std::size_t>(k)] = {(p[2] * q[1] - q[2] * p[1]) / det, (p[0] * q[2] - q[0] * p[2]) / det};
    }
    return true;
}

// Twice the signed plan area (counter-clockwise positive).
template <class Corners>
double twice_area(const Corners& pts)
{
    double a = 0.0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const auto& p = pts[i];
        const auto& q = pts[(i + 1) % pts.size()];
        a += p[0] * q[1] - q[0] * p[1];
    }
    return a;
}

// True when two sides of the ring that are not neighbours cross or touch.
bool ring_touches_itself(const std::vector<std::array<double, 3>>& r)
{
    const std::size_t k = r.size();
    auto orient = [](const std::array<double, 3>& a, const std::array<double, 3>& b, const std::array<double, 3>& c) {
        double v = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
        return (v > 0.0) - (v < 0.0);
    };
    for (std::size_t i = 0; i < k; ++i)
        for (std::size_t j = i + 2; j < k; ++j) {
            if (i == 0 && j == k - 1)
                continue;
            const auto& a = r[i];
            const auto& b = r[(i + 1) % k];
            const auto& c = r[j];
            const auto& d = r[(j + 1) % k];
            if (orient(a, b, c) * orient(a, b, d) <= 0 && orient(c, d, a) * orient(c, d, b) <= 0 &&
                std::max(a[0], b[0]) >= std::min(c[0], d[0]) && std::max(c[0], d[0]) >= std::min(a[0], b[0]) &&
                std::max(a[1], b[1]) >= std::min(c[1], d[1]) && std::max(c[1], d[1]) >= std::min(a[1], b[1]))
                return true;
        }
    return false;
}

// The level plane of a low area with a level edge: the whole low area,
// with the attributes of its first edge that is not unsloped.
PlaneList level_plane(const V3D_POLYGON& poly, const AttrArray& attrs, std::int16_t id)
{
    PlaneList out;
    V3D_POLYLIST& plane = out.emplace_back();
    plane.id = id;
    std::size_t ref = 0;
    for (std::size_t k = 0; k < poly.vertices.size(); ++k)
        if (poly.vertices[k].w != -1.0) {
            ref = k;
            break;
        }
    plane.partial_placement = static_cast<std::int32_t>(attrs[ref][0]);
    plane.partial_offset = attrs[ref][1];
    plane.tile_offset = attrs[ref][2];
    set_clockwise_polygon(plane, poly.vertices);
    return out;
}

// The plan corners of a polygon as (x, y, 0).
std::vector<std::array<double, 3>> plan_ring(const V3D_POLYGON& poly)
{
    std::vector<std::array<double, 3>> r;
    for (const V3D_POINT& v : poly.vertices)
        r.push_back({v.x, v.y, 0.0});
    return r;
}

// Moves the faces of a skeleton that started below a low area at more than
// one height (at `start`) onto the low area: each start corner becomes the
// low area's corner at its height (time (z - zmin) / reference). False
// unless the faces then cover the low area once, every one a simple ring
// that runs counter-clockwise: the wavefront met itself before it reached
// the low area.
bool lift_to_low_area(SkeletonResult& skeleton, const V3D_POLYGON& poly, const std::vector<PlanPoint>& start,
                      const PlaneList& inner, double zmin, double reference)
{
    double covered = 0.0;
    for (SkeletonFace& f : skeleton.faces) {
        for (auto& c : f.corners) {
            if (c[2] != 0.0)
                continue;
            for (std::size_t k = 0; k < start.size(); ++k)
                if (c[0] == start[k][0] && c[1] == start[k][1]) {
                    const V3D_POINT& v = poly[static_cast<int>(k)];
                    c = {v.x, v.y, (v.z - zmin) / reference};
                    break;
                }
        }
        double a = twice_area(f.corners);
        if (!(a > 0.0) || ring_touches_itself(f.corners))
            return false;
        covered += a;
    }
    double want = std::fabs(twice_area(plan_ring(poly)));
    double whole = want;
    std::size_t h = 0;
    for (const V3D_POLYLIST& outline : inner) {
        if (!outline.polygon)
            continue;
        if (std::find(skeleton.holes_left_out.begin(), skeleton.holes_left_out.end(), static_cast<int>(h)) ==
            skeleton.holes_left_out.end())
            want -= std::fabs(twice_area(plan_ring(*outline.polygon)));
        ++h;
    }
    return std::fabs(covered - want) <= 1e-9 * whole;
}

}  // namespace

void report_roof_not_made()
{
    RoofRebuildScope::Reports own;
    report_once(&RoofRebuildScope::Reports::failed, own, "Error - Generate Roof - Roof Planes Not Made");
}

RoofRebuildScope::RoofRebuildScope() : outer_(g_rebuild_reports)
{
    g_rebuild_reports = outer_ ? outer_ : &reports_;
}

RoofRebuildScope::~RoofRebuildScope() { g_rebuild_reports = outer_; }

bool drop_zero_plan_edges(V3D_POLYGON& poly, AttrArray& attrs)
{
    bool dropped = false;
    bool again = true;
    while (again && poly.count() > 2) {
        again = false;
        int n = poly.count();
        for (int i = 0; i < n; ++i) {
            const V3D_POINT& a = poly[i];
            const V3D_POINT& b = poly[(i + 1) % n];
            if (std::hypot(b.x - a.x, b.y - a.y) < EPS) {
                // The next edge now starts here: it brings its slope and
                // attributes.
                int j = (i + 1) % n;
                poly[i].w = poly[j].w;
                poly.vertices.erase(poly.vertices.begin() + j);
                if (static_cast<std::size_t>(j) < attrs.size()) {
                    attrs[static_cast<std::size_t>(i)] = attrs[static_cast<std::size_t>(j)];
                    attrs.erase(attrs.begin() + j);
                }
                again = true;
                dropped = true;
                break;
            }
        }
    }
    return dropped;
}

std::optional<V3D_POLYLIST> create_plane(double x1, double y1, double z1, double x2, double y2,
                                         double z2, double slope, double xmax, double xmin,
                                         double ymax, double ymin, double zmin, std::int16_t id)
{
    V3D_POLYLIST plane;
    plane.id = id;
    auto poly = std::make_unique<V3D_POLYGON>();
    if (slope >= 0.0 && slope < 85.0) {
        V3D_POINT n{};
        if (!edge_plane_normal({x1, y1, z1, 1.0}, {x2, y2, z2, 1.0}, slope, n)) {
            show_stringmsg(MSG_DIVIDE_BY_ZERO, "create_plane");
            return std::nullopt;
        }
        auto z_at = [&](double x, double y) {
            return z1 - (n.x * (x - x1) + n.y * (y - y1)) / n.z;
        };
        poly->vertices = {{xmin, ymin, z_at(xmin, ymin), 0.0},
                          {xmin, ymax, z_at(xmin, ymax), 0.0},
                          {xmax, ymax, z_at(xmax, ymax), 0.0},
                          {xmax, ymin, z_at(xmax, ymin), 0.0}};
        orient_polygon(poly.get(), 0);
        rotate_to_low_edge(poly.get());
        polygon_normal(poly.get(), plane.normal);
        plane.polygon = std::move(poly);
        clip_plane_by_plane(plane, {0.0, 0.0, 1.0, 1.0}, {xmin, ymin, zmin, 1.0}, 0);
        return plane;
    }
    const double w = EDGE_CONSTRUCTION_WALL;
    poly->vertices = {{x1, y1, zmin, w}, {x2, y2, zmin, w}, {x2, y2, zmin + 100.0, w},
                      {x1, y1, zmin + 100.0, w}};
    polygon_normal(poly.get(), plane.normal);
    plane.polygon = std::move(poly);
    return plane;
}

PlaneList generate_roof(PlaneList& generating, PlaneList* interior, const AttrArray& attrs_in,
                        std::int16_t id)
{
    PlaneList inner;
    if (interior)
        inner.swap(*interior);
    if (generating.empty())
        return PlaneList{};
    PlaneList gen;
    gen.swap(generating);
    V3D_POLYLIST& node = gen.front();
    if (!node.polygon)
        return PlaneList{};
    AttrArray attrs = attrs_in;
    attrs.resize(node.polygon->vertices.size(), VertexAttrs{0.0, 0.0, 0.0, 0.0});
    if (drop_zero_plan_edges(*node.polygon, attrs))
        orient_polygon(node.polygon.get(), 0, &attrs);
    const V3D_POLYGON& poly = *node.polygon;
    const int n = poly.count();
    if (n < 3)
        return PlaneList{};
    for (const V3D_POINT& v : poly.vertices)
        if (v.w == 0.0)
            return level_plane(poly, attrs, id);

    RoofRebuildScope::Reports own;
    double zmin = poly[0].z;
    bool level_base = true;
    for (const V3D_POINT& v : poly.vertices)
        zmin = std::min(zmin, v.z);
    for (const V3D_POINT& v : poly.vertices)
        level_base = level_base && std::fabs(v.z - zmin) < EPS;
    // Every sloped edge rises as a plane; the slope of the first sloped edge
    // is the reference that the skeleton's time counts in.
    std::vector<V3D_POINT> normals(static_cast<std::size_t>(n));
    int sloped_edges = 0;
    double reference = 0.0;
    for (int i = 0; i < n; ++i) {
        const V3D_POINT& a = poly[i];
        if (!sloped(a.w))
            continue;
        ++sloped_edges;
        if (reference == 0.0)
            reference = tan_deg(a.w);
        if (!edge_plane_normal(a, poly[(i + 1) % n], a.w, normals[static_cast<std::size_t>(i)])) {
            show_stringmsg(MSG_DIVIDE_BY_ZERO, "create_plane");
            show_stringmsg(MSG_OUT_OF_MEMORY, "generate_roof");
            return PlaneList{};
        }
    }
    if (sloped_edges > 4 && zmin < 0.0)
        report_once(&RoofRebuildScope::Reports::invalid_height, own, "Error(neighbour_clip) - invalid height.");

    // A low area at more than one height: the wavefront starts where every
    // plane stands at the lowest height, outside the low area, and reaches
    // each corner of the low area at the corner's own height.
    std::vector<PlanPoint> start;
    if (!level_base && !base_corners(poly, normals, zmin, start)) {
        report_once(&RoofRebuildScope::Reports::failed, own, "Error - Generate Roof - Roof Planes Not Made");
        return PlaneList{};
    }
    std::vector<std::vector<SkeletonEdge>> loops(1);
    for (int i = 0; i < n; ++i) {
        const V3D_POINT& a = poly[i];
        bool s = sloped(a.w);
        if (level_base)
            loops[0].push_back({a.x, a.y, s ? 1.0 : 0.0, s ? i : -1});
        else
            loops[0].push_back({start[static_cast<std::size_t>(i)][0], start[static_cast<std::size_t>(i)][1],
                                0.0, s ? i : -1});
    }
    // The interior outlines' planes rise from the base height away from
    // their courtyards; an edge without a usable slope stays as a wall.
    std::vector<const V3D_POLYLIST*> outlines;
    int face = n;
    for (const V3D_POLYLIST& outline : inner) {
        if (!outline.polygon)
            continue;
        outlines.push_back(&outline);
        std::vector<SkeletonEdge>& loop = loops.emplace_back();
        for (const V3D_POINT& a : outline.polygon->vertices) {
            bool s = a.w > 5.0 && a.w < 85.0;
            if (!s)
                show_message("Error - Generate Roof - Missing Interior Edge");
            else if (reference == 0.0)
                reference = tan_deg(a.w);
            loop.push_back({a.x, a.y, 0.0, s ? face : -1});
            ++face;
        }
    }
    if (reference == 0.0)
        return PlaneList{};
    // Speeds relative to the reference slope: at time t every plane stands
    // reference x t above the base.
    std::vector<double> slope_of(static_cast<std::size_t>(face), 0.0);
    for (int i = 0; i < n; ++i)
        slope_of[static_cast<std::size_t>(i)] = poly[i].w;
    for (std::size_t l = 1; l < loops.size(); ++l)
        for (std::size_t k = 0; k < loops[l].size(); ++k)
            if (loops[l][k].face >= 0)
                slope_of[static_cast<std::size_t>(loops[l][k].face)] = outlines[l - 1]->polygon->vertices[k].w;
    for (auto& loop : loops)
        for (SkeletonEdge& e : loop)
            if (e.face >= 0)
                e.speed = reference / tan_deg(slope_of[static_cast<std::size_t>(e.face)]);
    if (!level_base)
        for (SkeletonEdge& e : loops[0])
            if (e.face >= 0)
                e.speed = reference / plan_rise(normals[static_cast<std::size_t>(e.face)]);

    SkeletonResult skeleton = weighted_skeleton(loops);
    if (skeleton.status == SkeletonStatus::outer_crosses && (level_base || ring_touches_itself(plan_ring(poly)))) {
        report_once(&RoofRebuildScope::Reports::crossing, own, "Error - Generate Roof - Low Area Crosses Itself");
        return PlaneList{};
    }
    if (skeleton.status != SkeletonStatus::ok ||
        (!level_base && !lift_to_low_area(skeleton, poly, start, inner, zmin, reference))) {
        report_once(&RoofRebuildScope::Reports::failed, own, "Error - Generate Roof - Roof Planes Not Made");
        return PlaneList{};
    }
    if (!skeleton.holes_left_out.empty())
        report_once(&RoofRebuildScope::Reports::interior_crossing, own,
                    "Error - Generate Roof - Interior Outline Crosses or Lies Outside");

    // Faces by edge: the planes of the interior outlines come first, the
    // last outline first, then those of the generating edges, each in
    // edge order.
    std::vector<std::vector<const SkeletonFace*>> by_face(static_cast<std::size_t>(face));
    for (const SkeletonFace& f : skeleton.faces)
        by_face[static_cast<std::size_t>(f.face)].push_back(&f);
    std::vector<int> order;
    int first_of_outline = face;
    for (auto it = outlines.rbegin(); it != outlines.rend(); ++it) {
        int count = (*it)->polygon->count();
        first_of_outline -= count;
        for (int k = 0; k < count; ++k)
            order.push_back(first_of_outline + k);
    }
    for (int i = 0; i < n; ++i)
        order.push_back(i);

    PlaneList result;
    for (int f : order) {
        for (const SkeletonFace* sf : by_face[static_cast<std::size_t>(f)]) {
            // Clockwise from above: the corners in reverse.
            std::vector<V3D_POINT> pts;
            for (auto c = sf->corners.rbegin(); c != sf->corners.rend(); ++c) {
                pts.push_back({(*c)[0], (*c)[1], zmin + reference * (*c)[2], 0.0});
            }
            V3D_POLYLIST& plane = result.emplace_back();
            plane.id = id;
            if (f < n) {
                const VertexAttrs& at = attrs[static_cast<std::size_t>(f)];
                plane.partial_placement = static_cast<std::int32_t>(at[0]);
                plane.partial_offset = at[1];
                plane.tile_offset = at[2];
            } else {
                plane.partial_placement = 1;
            }
            auto polygon = std::make_unique<V3D_POLYGON>();
            polygon->vertices = std::move(pts);
            rotate_to_low_edge(polygon.get());
            polygon_normal(polygon.get(), plane.normal);
            plane.polygon = std::move(polygon);
        }
    }
    return result;
}
