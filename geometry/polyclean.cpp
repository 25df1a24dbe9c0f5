#include "geometry/polyclean.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include "geometry/conventions.h"
#include "geometry/plantests.h"

using geom::EPS;
using geom::PARALLEL_COS;

namespace {

// Unit vector from a to b; a zero vector stays zero.
V3D_POINT unit_from(const V3D_POINT& a, const V3D_POINT& b) { return vec_unit(vec_sub(b, a)); }

bool real_corner(double dot) { return dot > -PARALLEL_COS && dot < PARALLEL_COS; }

// One flag a vertex, for the vertices to keep.
using KeepFlags = std::vector<unsigned char>;

// Keeps the vertices (and attributes) whose keep flag is set, in place (a
// vertex is written only over one already passed).
void compact(std::vector<V3D_POINT>& v, AttrArray* attrs, const KeepFlags& keep)
{
    const bool with_attrs = attrs && attrs->size() == v.size();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (!keep[i])
            continue;
        v[kept] = v[i];
        if (with_attrs)
            (*attrs)[kept] = (*attrs)[i];
        ++kept;
    }
    v.resize(kept);
    if (with_attrs)
        attrs->resize(kept);
}

// The distance of p from the line through a and b (from a when they
// coincide).
double off_line(const V3D_POINT& a, const V3D_POINT& b, const V3D_POINT& p)
{
    V3D_POINT d = vec_sub(b, a);
    double len = vec_length(d);
    V3D_POINT ap = vec_sub(p, a);
    if (len < EPS * 1e-6)
        return vec_length(ap);
    V3D_POINT c{};
    vec_cross(d, ap, c);
    return vec_length(c) / len;
}

// The vertices to keep when corners go only where the outline stays within
// EPS of where it was: vertex i goes when every vertex between its kept
// neighbours (i and those dropped before) lies within EPS of the line
// through them. Neighbours that coincide leave a spike, dropped when it is
// straight. One vertex at a time, so that a long shallow curve is not
// flattened by many small steps. The flags are written into keep.
void corners_kept(const std::vector<V3D_POINT>& v, KeepFlags& keep)
{
    const std::size_t n = v.size();
    keep.assign(n, 1);
    thread_local std::vector<std::size_t> room;
    std::vector<std::size_t>& at = room;
    at.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        at[i] = i;
    for (bool again = true; again && at.size() >= 3;) {
        again = false;
        for (std::size_t k = 0; k < at.size() && at.size() >= 3;) {
            std::size_t prev = at[(k + at.size() - 1) % at.size()];
            std::size_t next = at[(k + 1) % at.size()];
            const V3D_POINT& a = v[prev];
            V3D_POINT b = v[next];
            if (vec_distance(a, b) < EPS) {
                // A spike: its line runs to its farthest vertex.
                double far = -1.0;
                for (std::size_t j = (prev + 1) % n; j != next; j = (j + 1) % n)
                    if (vec_distance(a, v[j]) > far) {
                        far = vec_distance(a, v[j]);
                        b = v[j];
                    }
            }
            bool near = true;
            for (std::size_t j = (prev + 1) % n; near && j != next; j = (j + 1) % n)
                near = off_line(a, b, v[j]) < EPS;
            if (near) {
                keep[at[k]] = 0;
                at.erase(at.begin() + static_cast<std::ptrdiff_t>(k));
                again = true;
            } else {
                ++k;
            }
        }
    }
}

bool on_segment(const V3D_POINT& a, const V3D_POINT& b, const V3D_POINT& p)
{
    return pnt_on_segment(vec_sub(b, a), a, p) != -1.0;
}

// What set_clockwise_polygon does once the plane's polygon holds the
// points. True when doing it again would leave the plane as it is (the
// orientation settled, see orient_polygon; the rest does the same again).
bool make_clockwise(V3D_POLYLIST& plane)
{
    V3D_POLYGON* poly = plane.polygon.get();
    for (V3D_POINT& v : poly->vertices)
        v.w = 0.0;
    bool settled = false;
    orient_polygon(poly, 0, nullptr, &settled);
    rotate_to_low_edge(poly);
    polygon_normal(poly, plane.normal);
    return settled;
}

// The plane's polygon holding a copy of the points, in the room it has
// (one is made when it has none).
void copy_into_polygon(V3D_POLYLIST& plane, const std::vector<V3D_POINT>& points)
{
    if (!plane.polygon)
        plane.polygon = std::make_unique<V3D_POLYGON>();
    plane.polygon->vertices.assign(points.begin(), points.end());
}

}  // namespace

void set_clockwise_polygon(V3D_POLYLIST& plane, std::vector<V3D_POINT> points)
{
    // The plane's polygon object takes the points (one is made when it has
    // none).
    if (!plane.polygon)
        plane.polygon = std::make_unique<V3D_POLYGON>();
    plane.polygon->vertices = std::move(points);
    make_clockwise(plane);
}

void clean_polygon(V3D_POLYLIST& plane, int want_ccw, AttrArray* attrs)
{
    if (!plane.polygon)
        return;
    std::vector<V3D_POINT>& v = plane.polygon->vertices;
    if (v.size() < 2) {
        plane.polygon.reset();
        return;
    }
    if (geom::refuse_oversize("clean_polygon", v.size()))
        return;
    bool changed = false;
    bool dropped = true;
    // Drops the vertices not kept; false when the polygon went away.
    auto apply = [&](const KeepFlags& keep) {
        if (std::find(keep.begin(), keep.end(), 0) == keep.end())
            return true;
        compact(v, attrs, keep);
        dropped = true;
        if (v.size() >= 2)
            return true;
        plane.polygon.reset();
        return false;
    };
    // The flags in room kept on this thread: every strip a layout cuts
    // cleans its pieces.
    thread_local KeepFlags room;
    KeepFlags& keep = room;
    while (dropped) {
        dropped = false;
        std::size_t n = v.size();
        keep.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            keep[i] = vec_distance(v[i], v[(i + 1) % n]) > EPS;
        if (!apply(keep))
            return;
        corners_kept(v, keep);
        if (!apply(keep))
            return;
        changed = changed || dropped;
    }
    if (changed && v.size() < 3) {
        plane.polygon.reset();
        return;
    }
    orient_polygon(plane.polygon.get(), want_ccw, attrs);
    polygon_normal(plane.polygon.get(), plane.normal);
}

void untangle_polygon(V3D_POLYLIST& plane)
{
    if (!plane.polygon || plane.polygon->count() <= 3)
        return;
    if (geom::refuse_oversize("untangle_polygon", plane.polygon->vertices.size()))
        return;
    std::vector<V3D_POINT>& v = plane.polygon->vertices;
    for (bool again = true; again;) {
        again = false;
        int n = static_cast<int>(v.size());
        for (int d = 0; d < n && !again; ++d) {
            const V3D_POINT& a0 = v[static_cast<std::size_t>(d)];
            const V3D_POINT& a1 = v[static_cast<std::size_t>((d + 1) % n)];
            for (int e = d + 2; e < n; ++e) {
                if (d == 0 && e == n - 1)
                    continue;  // shares vertex 0
                const V3D_POINT& b0 = v[static_cast<std::size_t>(e)];
                const V3D_POINT& b1 = v[static_cast<std::size_t>((e + 1) % n)];
                V3D_POINT x;
                if (!seg_intersect3d(vec_sub(a1, a0), a0, vec_sub(b1, b0), b0, x))
                    continue;
                x.w = b0.w;
                std::vector<V3D_POINT> out(v.begin(), v.begin() + d + 1);
                out.push_back(x);
                out.insert(out.end(), v.begin() + e + 1, v.end());
                v = std::move(out);
                again = true;
                break;
            }
        }
    }
}

void rotate_to_low_edge(V3D_POLYGON* poly)
{
    if (!poly || poly->count() == 0)
        return;
    int n = poly->count();
    int start = -1;
    for (int i = 0; i < n; ++i) {
        const V3D_POINT& a = (*poly)[i];
        const V3D_POINT& b = (*poly)[(i + 1) % n];
        if (std::fabs(a.z - b.z) < EPS && (start < 0 || a.z < (*poly)[start].z))
            start = i;
    }
    if (start < 0) {
        start = 0;
        for (int i = 1; i < n; ++i)
            if ((*poly)[i].z < (*poly)[start].z)
                start = i;
    }
    if (start == 0)
        return;
    std::rotate(poly->vertices.begin(), poly->vertices.begin() + start, poly->vertices.end());
    for (V3D_POINT& v : poly->vertices)
        v.w = 0.0;
}

void prune_polygon(V3D_POLYLIST& plane)
{
    if (!plane.polygon)
        return;
    const std::vector<V3D_POINT>& v = plane.polygon->vertices;
    if (v.size() < 2) {
        plane.polygon.reset();
        return;
    }
    if (geom::refuse_oversize("prune_polygon", v.size()))
        return;
    std::size_t n = v.size();
    std::vector<V3D_POINT> kept{v[0]};
    for (std::size_t i = 1; i < n; ++i) {
        const V3D_POINT& last = kept.back();
        const V3D_POINT& next = v[(i + 1) % n];
        if (vec_distance(v[i], last) > geom::PRUNE_DISTANCE &&
            vec_distance(v[i], next) > geom::PRUNE_DISTANCE &&
            real_corner(vec_dot(unit_from(last, v[i]), unit_from(v[i], next))))
            kept.push_back(v[i]);
    }
    if (kept.size() < 3) {
        plane.polygon.reset();
        return;
    }
    if (kept.size() == n)
        return;
    set_clockwise_polygon(plane, std::move(kept));
}

namespace {

// A plane's attributes as copy_plane copies them (no polygon, no normal).
V3D_POLYLIST copy_plane_attributes(const V3D_POLYLIST& plane)
{
    V3D_POLYLIST copy;
    copy.copy_attributes_from(plane);
    copy.kind = plane.kind;
    copy.group = plane.group;
    return copy;
}

// What clipping a polygon gives: the polygon left as it was, none, or the
// points found, to be set as the polygon (set_clockwise_polygon).
enum class Clipped { LEFT, NONE, POINTS };

// The points of the polygon v on one side of the plane (n, p), as
// clip_plane_by_plane keeps them.
Clipped clip_points(const std::vector<V3D_POINT>& v, const V3D_POINT& n, const V3D_POINT& p, int side,
                    std::vector<V3D_POINT>& pts)
{
    if (geom::refuse_oversize("clip_plane_by_plane", v.size()))
        return Clipped::LEFT;
    double s = side == 1 ? 1.0 : -1.0;
    double k = s * vec_dot(n, p);
    std::size_t cnt = v.size();
    // The corners kept and the crossings in order: a convex polygon has
    // two crossings at most.
    pts.reserve(cnt + 2);
    // Each vertex's side, measured once: as the end of one edge and the
    // start of the next.
    const double d0 = cnt ? s * vec_dot(n, v[0]) : 0.0;
    double dj = d0;
    for (std::size_t i = 0; i < cnt; ++i) {
        const V3D_POINT& vi = v[i];
        const V3D_POINT& vj = v[(i + 1) % cnt];
        const double di = dj;
        dj = i + 1 < cnt ? s * vec_dot(n, vj) : d0;
        if (di <= k)
            pts.push_back(vi);
        if ((di < k && k < dj) || (di > k && k > dj)) {
            V3D_POINT e = vec_sub(vj, vi);
            double denom = vec_dot(n, e);
            if (std::fabs(denom) < EPS)
                return Clipped::LEFT;
            double t = vec_dot(n, vec_sub(p, vi)) / denom;
            pts.push_back(vec_add(vi, vec_scale(e, t)));
        }
    }
    if (geom::refuse_oversize("clip_plane_by_plane", pts.size()))
        return Clipped::LEFT;
    // A point within EPS of the next one (the last's next is the first) is
    // dropped, each measured against the points as found: in place, a point
    // is written only over one already passed.
    if (!pts.empty()) {
        const std::size_t found = pts.size();
        const V3D_POINT first = pts.front();
        std::size_t kept = 0;
        for (std::size_t i = 0; i < found; ++i)
            if (vec_distance(pts[i], i + 1 < found ? pts[i + 1] : first) > EPS)
                pts[kept++] = pts[i];
        pts.resize(kept);
    }
    return pts.size() < 3 ? Clipped::NONE : Clipped::POINTS;
}

// Room for the points a clip finds, kept on this thread (the count clips
// every piece it measures twice), emptied.
std::vector<V3D_POINT>& clip_room()
{
    thread_local std::vector<V3D_POINT> room;
    room.clear();
    return room;
}

}  // namespace

V3D_POLYLIST copy_plane(const V3D_POLYLIST& plane)
{
    V3D_POLYLIST copy = copy_plane_attributes(plane);
    if (plane.polygon)
        copy.polygon = std::make_unique<V3D_POLYGON>(*plane.polygon);
    polygon_normal(copy.polygon.get(), copy.normal);
    return copy;
}

V3D_POLYLIST clipped_copy(const V3D_POLYLIST& plane, const V3D_POINT& n, const V3D_POINT& p, int side)
{
    V3D_POLYLIST copy;
    clipped_copy_into(plane, n, p, side, copy);
    return copy;
}

namespace {

// clipped_copy_into; true when the copy was made clockwise anew and doing
// it again would leave it as it is.
bool clipped_copy_made(const V3D_POLYLIST& plane, const V3D_POINT& n, const V3D_POINT& p, int side,
                       V3D_POLYLIST& copy)
{
    // The copy's polygon clipped is the plane's clipped: the points kept
    // are read from the plane's; its polygon is copied only where the clip
    // leaves it, and its normal worked out from the plane's polygon as
    // copy_plane works it out, only where the clip does not set it anew.
    // (A copy has no cut lines for the clip to follow.) The copy is made
    // as a new plane would be (every field written), its polygon's room
    // kept.
    leave_group_chain(copy);
    copy.cutlines.clear();
    copy.copy_attributes_from(plane);
    copy.kind = plane.kind;
    copy.group = plane.group;
    std::vector<V3D_POINT>& pts = clip_room();
    switch (plane.polygon ? clip_points(plane.polygon->vertices, n, p, side, pts) : Clipped::LEFT) {
    case Clipped::LEFT:
        if (plane.polygon)
            copy_into_polygon(copy, plane.polygon->vertices);
        else
            copy.polygon.reset();
        polygon_normal(plane.polygon.get(), copy.normal);
        break;
    case Clipped::NONE:
        copy.polygon.reset();
        polygon_normal(plane.polygon.get(), copy.normal);
        break;
    case Clipped::POINTS:
        copy_into_polygon(copy, pts);
        return make_clockwise(copy);
    }
    return false;
}

void clip_in_place(V3D_POLYLIST& plane, const V3D_POINT& n, const V3D_POINT& p, int side, bool made)
{
    if (!plane.polygon)
        return;
    std::vector<V3D_POINT>& pts = clip_room();
    switch (clip_points(plane.polygon->vertices, n, p, side, pts)) {
    case Clipped::LEFT:
        return;
    case Clipped::NONE:
        plane.polygon.reset();
        plane.cutlines.clear();
        return;
    case Clipped::POINTS:
        // Every point kept as it was: made clockwise again, the polygon
        // would stay as it is.
        if (made && pts.size() == plane.polygon->vertices.size() &&
            std::memcmp(pts.data(), plane.polygon->vertices.data(), pts.size() * sizeof(V3D_POINT)) == 0)
            return;
        copy_into_polygon(plane, pts);
        make_clockwise(plane);
        for (V3D_CUTLINE& line : plane.cutlines)
            if (!line.done)
                clip_line_to_plane(line, n, p, side == 1 ? 1 : 0);
        return;
    }
}

}  // namespace

void clipped_copy_into(const V3D_POLYLIST& plane, const V3D_POINT& n, const V3D_POINT& p, int side,
                       V3D_POLYLIST& copy)
{
    clipped_copy_made(plane, n, p, side, copy);
}

void clipped_copy_between(const V3D_POLYLIST& plane, const V3D_POINT& n, const V3D_POINT& p0, int side0,
                          const V3D_POINT& p1, int side1, V3D_POLYLIST& copy)
{
    // The copy made clockwise is left as it is where the second clip keeps
    // every point (it has no cut lines to clip).
    clip_in_place(copy, n, p1, side1, clipped_copy_made(plane, n, p0, side0, copy));
}

void clip_plane_by_plane(V3D_POLYLIST& plane, const V3D_POINT& n, const V3D_POINT& p, int side)
{
    clip_in_place(plane, n, p, side, false);
}

void offset_outline_2d(V3D_POINT* outline, int count, const CutlineList* segments, double a,
                       double b)
{
    if (!outline || count < 2)
        return;
    if (geom::refuse_oversize("offset_outline_2d", static_cast<std::size_t>(count)))
        return;
    std::vector<V3D_POINT> work(static_cast<std::size_t>(count));
    double xmin = outline[0].x, xmax = xmin, ymin = outline[0].y, ymax = ymin;
    for (int i = 0; i < count; ++i) {
        work[static_cast<std::size_t>(i)] = {outline[i].x, outline[i].y, 0.0, 1.0};
        xmin = std::fmin(xmin, outline[i].x);
        xmax = std::fmax(xmax, outline[i].x);
        ymin = std::fmin(ymin, outline[i].y);
        ymax = std::fmax(ymax, outline[i].y);
    }
    V3D_POINT c1{(xmin + xmax) / 2.0, (ymin + ymax) / 2.0, 0.0, 1.0};
    bool have_c2 = segments && !segments->empty();
    V3D_POINT c2{};
    if (have_c2) {
        const V3D_CUTLINE& first = segments->front();
        double sxmin = first.p0.x, sxmax = sxmin, symin = first.p0.y, symax = symin;
        for (const V3D_CUTLINE& line : *segments)
            for (const V3D_POINT* q : {&line.p0, &line.p1}) {
                sxmin = std::fmin(sxmin, q->x);
                sxmax = std::fmax(sxmax, q->x);
                symin = std::fmin(symin, q->y);
                symax = std::fmax(symax, q->y);
            }
        c2 = {(sxmin + sxmax) / 2.0, (symin + symax) / 2.0, 0.0, 1.0};
    }
    auto at = [&](int i) -> V3D_POINT& { return work[static_cast<std::size_t>((i + count) % count)]; };
    const double cos45 = std::cos(45.0 * geom::DEG_TO_RAD);
    for (int i = 0; i < count; ++i) {
        V3D_POINT e0{outline[i].x, outline[i].y, 0.0, 1.0};
        V3D_POINT e1{outline[(i + 1) % count].x, outline[(i + 1) % count].y, 0.0, 1.0};
        bool on_segment_edge = false;
        if (segments)
            for (const V3D_CUTLINE& line : *segments) {
                V3D_POINT o{line.p0.x, line.p0.y, 0.0, 1.0};
                V3D_POINT d{line.p1.x - o.x, line.p1.y - o.y, 0.0, 1.0};
                if (pnt_on_segment(d, o, e0) != -1.0 && pnt_on_segment(d, o, e1) != -1.0) {
                    on_segment_edge = true;
                    break;
                }
            }
        if (on_segment_edge)
            continue;
        V3D_POINT e = vec_unit(vec_sub(at(i + 1), at(i)));
        double h;
        if (have_c2) {
            V3D_POINT u = vec_unit(vec_sub(c1, c2));
            double k = vec_dot(u, e);
            h = (k > -cos45 && k < cos45) ? b : a;
        } else {
            h = std::fmax(a, b);
        }
        if (h <= 0.0)
            continue;
        V3D_POINT nrm{e.y, -e.x, 0.0, 1.0};
        if (vec_dot(nrm, c1) < vec_dot(nrm, at(i)))
            nrm = vec_scale(nrm, -1.0);
        V3D_POINT moved = vec_add(at(i), vec_scale(nrm, h / 12.0));
        V3D_POINT before_dir = vec_sub(at(i), at(i - 1)), before_pt = at(i - 1);
        V3D_POINT after_dir = vec_sub(at(i + 2), at(i + 1)), after_pt = at(i + 1);
        V3D_POINT x;
        if (line_intersect2d(e, moved, before_dir, before_pt, x))
            at(i) = {x.x, x.y, 0.0, 1.0};
        if (line_intersect2d(e, moved, after_dir, after_pt, x))
            at(i + 1) = {x.x, x.y, 0.0, 1.0};
    }
    for (int i = 0; i < count; ++i) {
        outline[i].x = work[static_cast<std::size_t>(i)].x;
        outline[i].y = work[static_cast<std::size_t>(i)].y;
    }
}

namespace {

// The vertices from index first to last, walking forward with wrapping.
std::vector<V3D_POINT> run_of(const std::vector<V3D_POINT>& v, int first, int last)
{
    int n = static_cast<int>(v.size());
    std::vector<V3D_POINT> out;
    for (int i = first;; i = (i + 1) % n) {
        out.push_back(v[static_cast<std::size_t>(i)]);
        if (i == last || static_cast<int>(out.size()) > n)
            break;
    }
    return out;
}

}  // namespace

void split_self_touching(PlaneList& planes)
{
    for (auto it = planes.begin(); it != planes.end(); ++it) {
        V3D_POLYLIST& plane = *it;
        if (!plane.polygon || plane.polygon->count() <= 4)
            continue;
        if (geom::refuse_oversize("split_self_touching", plane.polygon->vertices.size()))
            continue;
        const std::vector<V3D_POINT>& v = plane.polygon->vertices;
        int n = static_cast<int>(v.size());
        int g = -1, f = -1;
        for (int gi = 0; gi < n && g < 0; ++gi)
            for (int fi = 0; fi < n; ++fi) {
                if (fi == gi || fi == (gi + n - 1) % n)
                    continue;
                if (on_segment(v[static_cast<std::size_t>(fi)],
                               v[static_cast<std::size_t>((fi + 1) % n)],
                               v[static_cast<std::size_t>(gi)])) {
                    g = gi;
                    f = fi;
                    break;
                }
            }
        if (g < 0)
            continue;
        int h = (f + 1) % n;
        int s = g;
        int g1 = (g + 1) % n;
        if (on_segment(v[static_cast<std::size_t>(f)], v[static_cast<std::size_t>(h)],
                       v[static_cast<std::size_t>(g1)]))
            s = g1;
        std::vector<V3D_POINT> piece_a{v[static_cast<std::size_t>(g)]};
        if (h != g) {
            std::vector<V3D_POINT> rest = run_of(v, h, (g + n - 1) % n);
            piece_a.insert(piece_a.end(), rest.begin(), rest.end());
        }
        std::vector<V3D_POINT> piece_b = run_of(v, s, f);
        bool have_a = piece_a.size() > 2, have_b = piece_b.size() > 2;
        if (!have_a)
            continue;
        if (have_b) {
            V3D_POLYLIST extra;
            extra.copy_attributes_from(plane);
            extra.group = plane.group;
            set_clockwise_polygon(extra, std::move(piece_b));
            planes.insert(std::next(it), std::move(extra));
        }
        set_clockwise_polygon(plane, std::move(piece_a));
    }
}

void split_self_touching_tagged(PlaneList& planes)
{
    auto it = planes.begin();
    while (it != planes.end()) {
        V3D_POLYLIST& plane = *it;
        if (!plane.polygon ||
            geom::refuse_oversize("split_self_touching_tagged", plane.polygon->vertices.size())) {
            ++it;
            continue;
        }
        const std::vector<V3D_POINT>& v = plane.polygon->vertices;
        int n = static_cast<int>(v.size());
        int e_idx = -1, f_idx = -1;
        for (int e = 0; e < n && e_idx < 0; ++e)
            for (int f = 0; f < n; ++f) {
                int i = (f + 1) % n;
                if (f == e || i == e)
                    continue;
                if (on_segment(v[static_cast<std::size_t>(f)], v[static_cast<std::size_t>(i)],
                               v[static_cast<std::size_t>(e)])) {
                    e_idx = e;
                    f_idx = f;
                    break;
                }
            }
        if (e_idx < 0) {
            ++it;
            continue;
        }
        const V3D_POINT touch = v[static_cast<std::size_t>(e_idx)];
        int i_idx = (f_idx + 1) % n;
        std::vector<V3D_POINT> piece1 = run_of(v, e_idx, f_idx);
        std::vector<V3D_POINT> piece2{touch};
        {
            std::vector<V3D_POINT> rest = run_of(v, i_idx, (e_idx + n - 1) % n);
            piece2.insert(piece2.end(), rest.begin(), rest.end());
        }
        for (std::vector<V3D_POINT>* piece : {&piece1, &piece2})
            if (piece->size() > 1 && vec_distance(piece->back(), touch) < EPS)
                piece->pop_back();
        auto make_piece = [&](std::vector<V3D_POINT>& pts) {
            V3D_POLYLIST node;
            node.copy_attributes_from(plane);
            node.kind = plane.kind;
            node.group = plane.group;
            node.polygon = std::make_unique<V3D_POLYGON>();
            node.polygon->vertices = std::move(pts);
            polygon_normal(node.polygon.get(), node.normal);
            rotate_to_low_edge(node.polygon.get());
            return node;
        };
        bool have1 = piece1.size() >= 3, have2 = piece2.size() >= 3;
        if (!have1 && !have2) {
            ++it;
            continue;
        }
        // The pieces take the plane's place in the list and in its group
        // chain (the first piece where the plane was, the second after it).
        V3D_POLYLIST* chain_prev = plane.group_prev;
        V3D_POLYLIST* chain_next = plane.group_next;
        leave_group_chain(plane);
        auto first = planes.end();
        std::vector<V3D_POLYLIST*> made;
        if (have1) {
            first = planes.insert(it, make_piece(piece1));
            made.push_back(&*first);
        }
        if (have2) {
            auto second = planes.insert(it, make_piece(piece2));
            if (first == planes.end())
                first = second;
            made.push_back(&*second);
        }
        if (chain_prev || chain_next) {
            V3D_POLYLIST* before = chain_prev;
            for (V3D_POLYLIST* piece : made) {
                piece->group_prev = before;
                if (before)
                    before->group_next = piece;
                before = piece;
            }
            made.back()->group_next = chain_next;
            if (chain_next)
                chain_next->group_prev = made.back();
        }
        planes.erase(it);
        // Each piece is smaller than the plane, so examining the first piece
        // again ends.
        it = first;
    }
}
