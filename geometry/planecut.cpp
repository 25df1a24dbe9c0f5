/*
 * Finds the segments where roof planes meet and reshapes the planes along them. find_cutlines cuts
 * one polygon by a plane; cut_plane_pair reduces the cuts of two planes to their common part and
 * stores it on one plane or, as linked partners, on both. The trimming, rebuilding and loop
 * functions then use up those stored lines, with the done flag marking a line as spent. Clipping
 * may free a plane's polygon and its lines, so line ends are copied first and the polygon is
 * tested again afterwards. The edge list at the end works from the polygons and not from cut
 * lines.
 */
#include "geometry/planecut.h"

#include <cmath>
#include <iterator>
#include <new>
#include <vector>

#include "geometry/conventions.h"
#include "geometry/polyclean.h"
#include "model/message.h"

using geom::EPS;

namespace {

bool on_line(const V3D_CUTLINE& line, const V3D_POINT& p)
{
    // pnt_on_segment gives the position along the segment as a fraction, or exactly -1.0 when the
    // point is off it.
    return pnt_on_segment(vec_sub(line.p1, line.p0), line.p0, p) != -1.0;
}

bool on_seg(const V3D_POINT& a, const V3D_POINT& b, const V3D_POINT& p)
{
    return pnt_on_segment(vec_sub(b, a), a, p) != -1.0;
}

// True when p lies on an edge of the polygon.
bool on_polygon_edge(const V3D_POLYGON& poly, const V3D_POINT& p)
{
    int n = poly.count();
    for (int i = 0; i < n; ++i)
        if (on_seg(poly[i], poly[(i + 1) % n], p))
            return true;
    return false;
}

void discard(V3D_CUTLINE& line)
{
    // The partner has to be marked before the link is cut, because the link is the way to reach
    // it.
    line.done = 1;
    if (line.partner)
        line.partner->done = 1;
    line.unlink_partner();
}

// Clips the plane on side 1 by the plane through p0 with normal m.
void clip_keeping(V3D_POLYLIST& plane, const V3D_POINT& m, const V3D_POINT& p0)
{
    clip_plane_by_plane(plane, m, p0, 1);
}

// Vertices within EPS of the plane count for neither side, so a polygon that merely touches the
// plane with a corner or an edge does not straddle it.
bool straddles(const V3D_POLYGON& poly, const V3D_POINT& n, double d)
{
    bool above = false, below = false;
    for (const V3D_POINT& v : poly.vertices) {
        double e = vec_dot(n, v);
        if (e > d + EPS)
            above = true;
        if (e < d - EPS)
            below = true;
        if (above && below)
            return true;
    }
    return false;
}

}  // namespace

int planes_cross(const V3D_POLYLIST& a, const V3D_POLYLIST& b)
{
    if (!a.polygon || !b.polygon || a.polygon->count() == 0 || b.polygon->count() == 0)
        return 0;
    const V3D_POINT& a0 = (*a.polygon)[0];
    const V3D_POINT& b0 = (*b.polygon)[0];
    if (!straddles(*b.polygon, a.normal, vec_dot(a.normal, a0)))
        return 0;
    if (!straddles(*a.polygon, b.normal, vec_dot(b.normal, b0)))
        return 0;
    std::optional<V3D_CUTLINE> sa = make_cutline(a, b.normal, b0);
    std::optional<V3D_CUTLINE> sb = make_cutline(b, a.normal, a0);
    if (!sa || !sb)
        return 0;
    if (on_line(*sa, sb->p0) || on_line(*sa, sb->p1))
        return 1;
    // Both segments lie on the line where the planes meet. If neither end of sb is on sa, they can
    // overlap only with sa wholly inside sb, so testing one end of sa is enough.
    return on_line(*sb, sa->p0) ? 1 : 0;
}

CutlineList make_cutlines(const V3D_POLYLIST& plane, const V3D_POINT& n, const V3D_POINT& p,
                          int drop_edges)
{
    CutlineList result;
    thread_local geom::KeptRoom<std::vector<CutSegment>> kept;
    geom::RoomInUse<std::vector<CutSegment>> room(kept);
    std::vector<CutSegment>& found = room.get();
    // The kept vector may still hold segments of an earlier cut, and find_cutlines appends without
    // clearing.
    found.clear();
    find_cutlines(plane, n, p, drop_edges, found);
    for (const CutSegment& s : found)
        result.emplace_front(s.p0, s.p1);
    return result;
}

void find_cutlines(const V3D_POLYLIST& plane, const V3D_POINT& n, const V3D_POINT& p, int drop_edges,
                   std::vector<CutSegment>& found)
{
    if (!plane.polygon)
        return;
    const V3D_POLYGON& poly = *plane.polygon;
    int cnt = poly.count();
    if (cnt < 2 || geom::refuse_oversize("make_cutlines", poly.vertices.size()))
        return;
    double k = vec_dot(n, p);
    V3D_POINT l;
    // The direction of the cut line is square to both normals. The crossings are sorted along its
    // largest component, since they could all share the same value on a smaller one: for (0, 0.8,
    // 0.6) the axis is 1, that is y.
    vec_cross(n, plane.normal, l);
    vec_normalize(l);
    double lx = std::fabs(l.x), ly = std::fabs(l.y), lz = std::fabs(l.z);
    int axis = (lx > ly && lx > lz) ? 0 : (ly >= lx && lz < ly) ? 1 : 2;
    auto in_band = [k](double v) { return v > k - EPS && v < k + EPS; };

    // The crossings, in room kept on this thread: a plan's layouts and
    // labels cut planes by the thousand, a few points each.
    thread_local std::vector<V3D_POINT> room;
    std::vector<V3D_POINT>& pts = room;
    pts.clear();
    for (int i = 0; i < cnt; ++i) {
        int j = (i + 1) % cnt;
        const V3D_POINT& vi = poly[i];
        const V3D_POINT& vj = poly[j];
        double a = vec_dot(n, vi), b = vec_dot(n, vj);
        // An edge lying in the cutting plane adds both its ends, which keeps the number of points
        // even.
        if (in_band(a) && in_band(b)) {
            pts.push_back(vi);
            pts.push_back(vj);
            continue;
        }
        // A vertex exactly at k counts as above, so a path through it is met once: with k = 5,
        // values 3, 5, 8 cross on the first edge alone. A touch from below, 3, 5, 3, is met on
        // both edges and has to be taken out again further down.
        if (!((b >= k && k > a) || (b < k && k <= a)))
            continue;
        V3D_POINT e = vec_sub(vj, vi);
        double ne = vec_dot(n, e);
        if (std::fabs(ne) <= EPS)
            continue;
        double t = vec_dot(n, vec_sub(p, vi)) / ne;
        V3D_POINT x = vec_add(vi, vec_scale(e, t));
        pts.push_back(x);
        // A crossing at a vertex counts once for a real crossing and zero
        // or two times for a touch.
        double other, c;
        // For a crossing at a vertex, other and c become the values of the two vertices next to
        // it; their sides tell a real crossing from a touch.
        if (t < EPS) {
            other = b;
            c = vec_dot(n, poly[(i + cnt - 1) % cnt]);
        } else if (t > 1.0 - EPS) {
            other = a;
            c = vec_dot(n, poly[(j + 1) % cnt]);
        } else {
            continue;
        }
        if (in_band(other) || in_band(c)) {
            double r = in_band(other) ? c : other;
            // One neighbour lies in the cutting plane, so r is the value of the one that leaves
            // it. A second copy of x keeps the count even, and the zero-length pair it can form is
            // skipped below.
            if (r > k)
                pts.push_back(x);
        } else if ((other > k) == (c > k) && (other < k) == (c < k)) {
            // Both neighbours are on the same side: the polygon touches the plane here without
            // passing through, so the point is withdrawn.
            pts.pop_back();
        } else if (pts.size() >= 2 && vec_distance(x, pts[pts.size() - 2]) < EPS) {
            // A real crossing that the edge before has already recorded at this same vertex.
            pts.pop_back();
        }
    }
    if (pts.size() < 2)
        return;
    if (geom::refuse_oversize("make_cutlines", pts.size()))
        return;
    sort_points_by_axis(pts.data(), static_cast<int>(pts.size()), axis);
    // With an even count the points pair up as entry and exit: 0, 3, 5, 9 along the line give 0-3
    // and 5-9, and the gap 3-5 is outside a concave polygon. An odd count can't be paired, so the
    // spans between neighbouring points are taken.
    std::size_t step = pts.size() % 2 == 0 ? 2 : 1;
    for (std::size_t s = 0; s + 1 < pts.size(); s += step) {
        V3D_POINT p0 = pts[s], p1 = pts[s + 1];
        if (vec_distance(p0, p1) < EPS)
            continue;
        if (drop_edges == 1) {
            bool is_edge = false;
            for (int i = 0; i < cnt && !is_edge; ++i) {
                const V3D_POINT& vi = poly[i];
                const V3D_POINT& vj = poly[(i + 1) % cnt];
                is_edge = (vec_distance(p0, vi) < EPS && vec_distance(p1, vj) < EPS) ||
                          (vec_distance(p0, vj) < EPS && vec_distance(p1, vi) < EPS);
            }
            if (is_edge)
                continue;
        }
        // Points copied from vertices bring their w with them, and w on a polygon vertex can hold
        // an edge tag, as make_threed_linelist reads it; a cut segment must not inherit one.
        p0.w = p1.w = 1.0;
        found.push_back({p0, p1});
    }
}

int cut_plane_pair(V3D_POLYLIST& a, V3D_POLYLIST& b, int both)
{
    if (!planes_cross(a, b))
        return 0;
    CutlineList la = make_cutlines(a, b.normal, (*b.polygon)[0], 1);
    CutlineList lb = make_cutlines(b, a.normal, (*a.polygon)[0], 1);
    if (la.empty() || lb.empty())
        return 0;
    // The overlap code below matches p0 with p0 and p1 with p1, so both lists have to run the same
    // way along the common line.
    if (segments_opposed(la.front(), lb.front()))
        for (V3D_CUTLINE& s : lb)
            std::swap(s.p0, s.p1);
    // Splicing moves the list node itself, so the line keeps its address and the partner pointers
    // stay good. Without both set to 1, b's segment is dropped with lb and no link is made.
    auto store = [&](CutlineList::iterator sa, CutlineList::iterator sb) {
        a.cutlines.splice(a.cutlines.begin(), la, sa);
        if (both == 1) {
            b.cutlines.splice(b.cutlines.begin(), lb, sb);
            V3D_CUTLINE::link(a.cutlines.front(), b.cutlines.front());
        }
    };
    if (segments_same(la.front(), lb.front())) {
        store(la.begin(), lb.begin());
        return 1;
    }
    for (auto sa = la.begin(); sa != la.end(); ++sa) {
        for (auto sb = lb.begin(); sb != lb.end(); ++sb) {
            // Both tests come before sa is changed, as they refer to its full length. The branches
            // narrow sa to the overlap: sa 0-10 with sb 4-15 becomes 4-10, an sb inside sa
            // replaces it, and an sa inside sb stays as it is.
            bool sb0_on = on_line(*sa, sb->p0);
            bool sb1_on = on_line(*sa, sb->p1);
            if (sb0_on) {
                sa->p0 = sb->p0;
                if (sb1_on)
                    sa->p1 = sb->p1;
            } else if (sb1_on) {
                sa->p1 = sb->p1;
            } else if (!on_line(*sb, sa->p0)) {
                continue;
            }
            // Segments that meet in no more than a point share no cut line.
            if (vec_distance(sa->p0, sa->p1) <= EPS)
                continue;
            // Partners must have identical ends, so sb takes over the narrowed segment. The return
            // right after the store also matters: the iterators now belong to the planes' lists.
            sb->p0 = sa->p0;
            sb->p1 = sa->p1;
            store(sa, sb);
            return 1;
        }
    }
    return 0;
}

void trim_at_plane_lines(PlaneList& planes)
{
    // Short lines go in a pass of their own over all planes, because discarding one also marks its
    // partner, which may sit on a plane visited earlier or later.
    for (V3D_POLYLIST& plane : planes)
        for (V3D_CUTLINE& line : plane.cutlines)
            if (vec_distance(line.p0, line.p1) < geom::LEAST_CUT_LINE)
                discard(line);
    for (V3D_POLYLIST& plane : planes) {
        // One clip per round. The polygon, its vertices and the lines' orientation may all differ
        // after a clip, so they are read afresh; since a round marks its line done, the loop ends.
        for (;;) {
            if (!plane.polygon)
                break;
            orient_plane_lines(plane, 0);
            const V3D_POLYGON& poly = *plane.polygon;
            int n = poly.count();
            V3D_CUTLINE* winner = nullptr;
            for (int i = 0; i < n && !winner; ++i) {
                const V3D_POINT& vi = poly[i];
                const V3D_POINT& vj = poly[(i + 1) % n];
                for (V3D_CUTLINE& line : plane.cutlines) {
                    // A line can cut the plane in two only if it runs from boundary to boundary.
                    // The first edge with such a line decides, and among the lines starting on
                    // that edge the lowest start wins.
                    if (line.done || !on_seg(vi, vj, line.p0) || !on_polygon_edge(poly, line.p1))
                        continue;
                    if (!winner || line.p0.z < winner->p0.z)
                        winner = &line;
                }
            }
            if (!winner)
                break;
            winner->done = 1;
            winner->unlink_partner();
            // Copied because the clip can free the line that winner points to.
            V3D_POINT p0 = winner->p0;
            V3D_POINT m;
            // The cross product lies in the roof plane, square to the line, so the clipping plane
            // stands upright on the roof plane along the line.
            vec_cross(plane.normal, vec_sub(winner->p1, p0), m);
            vec_normalize(m);
            // Vertex 0 alone decides which way m points, and with it the side that is kept, so the
            // polygon's starting vertex matters here.
            if (vec_dot(m, poly[0]) > vec_dot(m, p0))
                m = vec_scale(m, -1.0);
            clip_keeping(plane, m, p0);
        }
    }
}

// Walks round the old boundary and turns off along a cut line where one starts, then rejoins the
// boundary where the line ends. On a square v0 to v3 with a line from P on v1-v2 to Q on v2-v3,
// the new outline is v0, v1, P, Q, v3: corner v2 is cut off.
void rebuild_from_plane_lines(V3D_POLYLIST& plane)
{
    if (plane.cutlines.empty() || !plane.polygon || plane.polygon->count() < 3)
        return;
    if (geom::refuse_oversize("rebuild_from_plane_lines", plane.polygon->vertices.size())) {
        plane.cutlines.clear();
        return;
    }
    orient_plane_lines(plane, 0);
    // A copy, so the walk keeps its footing whatever becomes of the plane's polygon; vert wraps
    // the index, so that vert(n) is vertex 0 on the closing edge.
    const std::vector<V3D_POINT> v = plane.polygon->vertices;
    const int n = static_cast<int>(v.size());
    auto vert = [&](int i) -> const V3D_POINT& { return v[static_cast<std::size_t>(i % n)]; };

    std::vector<V3D_POINT> out{v[0], v[1]};
    V3D_POINT s0 = v[1], s1 = v[2 % n];
    // The index of the next old vertex to be written. In boundary mode S ends at that vertex, and
    // the walk is over once i reaches n with no line left to take on the closing edge.
    int i = 2;
    bool line_mode = false;
    auto all_done = [&] {
        for (const V3D_CUTLINE& line : plane.cutlines)
            if (!line.done)
                return false;
        return true;
    };
    // Every step consumes a line, advances along the boundary or leaves
    // line mode, so the walk is bounded; the guard only protects against
    // bad input.
    for (std::size_t guard = 0; guard < 100000; ++guard) {
        if (!line_mode) {
            V3D_CUTLINE* take = nullptr;
            // Among the lines starting on this piece the lowest one is taken, not the nearest.
            for (V3D_CUTLINE& line : plane.cutlines)
                if (!line.done && on_seg(s0, s1, line.p0) && (!take || line.p0.z < take->p0.z))
                    take = &line;
            if (take) {
                take->done = 1;
                out.push_back(take->p0);
                s0 = take->p0;
                s1 = take->p1;
                line_mode = true;
                continue;
            }
            if (i >= n)
                break;
            s0 = vert(i);
            s1 = vert(i + 1);
            out.push_back(vert(i));
            ++i;
            continue;
        }
        // Line mode: the nearest line met along S.
        V3D_POINT sd = vec_sub(s1, s0);
        double slen2 = vec_dot(sd, sd);
        V3D_CUTLINE* take = nullptr;
        double best_t = 0.0;
        V3D_POINT best_hit{};
        for (V3D_CUTLINE& line : plane.cutlines) {
            if (line.done)
                continue;
            // A line counts as met if it starts on S or crosses it; t is the fraction along S in
            // both cases, so the two kinds can be compared.
            double t = pnt_on_segment(sd, s0, line.p0);
            V3D_POINT hit = line.p0;
            if (t == -1.0) {
                V3D_POINT x;
                if (!seg_intersect3d(sd, s0, vec_sub(line.p1, line.p0), line.p0, x))
                    continue;
                hit = x;
                // The crossing is projected on S to get the same kind of fraction that
                // pnt_on_segment returns.
                t = slen2 > 0.0 ? vec_dot(vec_sub(x, s0), sd) / slen2 : 0.0;
            }
            if (!take || t < best_t) {
                take = &line;
                best_t = t;
                best_hit = hit;
            }
        }
        if (take) {
            take->done = 1;
            out.push_back(best_hit);
            s0 = best_hit;
            s1 = take->p1;
            continue;
        }
        V3D_POINT e = s1;
        out.push_back(e);
        line_mode = false;
        // The line came back to the edge it left from, so the rest of that edge is walked and i
        // stays put.
        if (on_seg(vert(i - 1), vert(i), e)) {
            s0 = e;
            s1 = vert(i);
            continue;
        }
        bool found = false;
        // The vertices between i and the edge where the line ends are skipped, which is what
        // removes the cut-off part. The closing edge is not searched: with all lines used, the
        // outline simply closes from E to vertex 0.
        for (int j = i; j <= n - 2; ++j)
            if (on_seg(vert(j), vert(j + 1), e)) {
                i = j + 1;
                s0 = e;
                s1 = vert(j + 1);
                found = true;
                break;
            }
        if (found)
            continue;
        if (all_done())
            break;
        // Off the boundary: the line that goes on across the plan line
        // through E perpendicular to the last piece, else the nearest one.
        V3D_POINT piece = vec_sub(out[out.size() - 1], out[out.size() - 2]);
        // Heights are ignored here. With a unit piece the dot product below is the plan distance
        // from E along the piece, so a value near 0 means the line starts level with E, to either
        // side of it.
        piece.z = 0.0;
        vec_normalize(piece);
        V3D_CUTLINE* next = nullptr;
        for (V3D_CUTLINE& line : plane.cutlines) {
            if (line.done)
                continue;
            V3D_POINT d = vec_sub(line.p0, e);
            d.z = 0.0;
            if (std::fabs(vec_dot(d, piece)) <= EPS && (!next || line.p0.z < next->p0.z))
                next = &line;
        }
        if (!next) {
            // Starting from 1.0 makes this the reach as well: a line that begins 1.0 or farther
            // from E is not joined.
            double best = 1.0;
            for (V3D_CUTLINE& line : plane.cutlines) {
                if (line.done)
                    continue;
                double dist = vec_distance(line.p0, e);
                if (dist < best) {
                    best = dist;
                    next = &line;
                }
            }
        }
        if (!next)
            break;
        next->done = 1;
        out.push_back(next->p0);
        s0 = next->p0;
        s1 = next->p1;
        line_mode = true;
    }
    // With fewer than 3 points the old polygon stays.
    if (out.size() >= 3 && !geom::refuse_oversize("rebuild_from_plane_lines", out.size()))
        set_clockwise_polygon(plane, std::move(out));
    // A clip that empties the plane also clears its lines: the walk stops
    // there rather than step into the freed list.
    for (auto it = plane.cutlines.begin(); plane.polygon && it != plane.cutlines.end();) {
        V3D_CUTLINE& line = *it++;
        if (line.done)
            continue;
        // Unused lines with no end on the new outline don't clip anything and are dropped by the
        // final clear.
        if (!on_polygon_edge(*plane.polygon, line.p0) && !on_polygon_edge(*plane.polygon, line.p1))
            continue;
        line.done = 1;
        line.unlink_partner();
        V3D_POINT p0 = line.p0;
        V3D_POINT m;
        vec_cross(plane.normal, vec_sub(line.p1, line.p0), m);
        vec_normalize(m);
        // Here m is turned to point up the slope, unlike in trim_at_plane_lines, where vertex 0
        // decides.
        if (m.z < 0.0)
            m = vec_scale(m, -1.0);
        clip_keeping(plane, m, p0);
    }
    plane.cutlines.clear();
}

V3D_POLYLIST* plane_from_line_loop(V3D_POLYLIST& plane)
{
    std::vector<V3D_POINT> chain;
    if (!plane.cutlines.empty()) {
        V3D_CUTLINE& first = plane.cutlines.front();
        first.done = 1;
        chain.push_back(first.p0);
        chain.push_back(first.p1);
        for (bool closed = false; !closed;) {
            V3D_CUTLINE* take = nullptr;
            // A line follows on if its p0 lies on the chain's last piece; lines are not turned
            // round to fit.
            for (V3D_CUTLINE& line : plane.cutlines)
                if (!line.done && on_seg(chain[chain.size() - 2], chain.back(), line.p0)) {
                    take = &line;
                    break;
                }
            if (!take)
                break;
            take->done = 1;
            // The closing point is not stored twice: lines A-B, B-C and C-A give the chain A, B,
            // C.
            if (vec_distance(take->p1, chain.front()) < EPS)
                closed = true;
            else
                chain.push_back(take->p1);
            // An emptied chain falls under the 3-point test below, so the plane keeps its polygon.
            if (geom::refuse_oversize("plane_from_line_loop", chain.size())) {
                chain.clear();
                break;
            }
        }
    }
    // The plane leaves its group chain and loses its cut lines in any case.
    leave_group_chain(plane);
    plane.cutlines.clear();
    if (chain.size() < 3)
        return &plane;
    set_clockwise_polygon(plane, std::move(chain));
    plane.kind = 0;
    plane.group = 0;
    return &plane;
}

CutlineList gather_plane_lines(const PlaneList& planes)
{
    CutlineList result;
    for (const V3D_POLYLIST& plane : planes)
        for (const V3D_CUTLINE& line : plane.cutlines)
            result.push_front(line);
    return result;
}

int addto_threed_linelist(double x0, double y0, double z0, double x1, double y1, double z1,
                          ThreedLineList& list)
{
    V3D_POINT a{x0, y0, z0, 1.0}, b{x1, y1, z1, 1.0};
    if (vec_distance(a, b) < EPS)
        return 0;
    for (auto it = list.begin(); it != list.end();) {
        // Worked out again for each entry, since a merge may have moved a or b.
        V3D_POINT nd = vec_sub(b, a);
        V3D_POINT ed = vec_sub(it->p1, it->p0);
        double cosine = vec_dot(vec_unit(nd), vec_unit(ed));
        // The absolute value lets edges drawn in opposite directions count as parallel.
        if (std::fabs(cosine) <= geom::PARALLEL_COS) {
            ++it;
            continue;
        }
        bool a_on = pnt_on_segment(ed, it->p0, a) != -1.0;
        bool b_on = pnt_on_segment(ed, it->p0, b) != -1.0;
        if (a_on && b_on)
            return 0;
        bool e0_on = pnt_on_segment(nd, a, it->p0) != -1.0;
        bool e1_on = pnt_on_segment(nd, a, it->p1) != -1.0;
        // The new edge covers this entry, which goes; the search continues because the edge may
        // cover or join others.
        if (e0_on && e1_on) {
            it = list.erase(it);
            continue;
        }
        if ((!a_on && !b_on) || (!e0_on && !e1_on)) {
            ++it;
            continue;
        }
        // Partial overlap, or end to end: the new edge grows to the entry's far end and replaces
        // it. Entry 0-10 with new edge 6-15 has a on the entry, so a moves to 0 and the result is
        // 0-15.
        const V3D_POINT outer = e0_on ? it->p1 : it->p0;
        if (a_on)
            a = outer;
        else
            b = outer;
        it = list.erase(it);
    }
    try {
        list.push_front({a, b});
    } catch (const std::bad_alloc&) {
        show_message("ERROR(addto_threed_linelist): Could not allocate memory.");
        return 0;
    }
    return 1;
}

int make_threed_linelist(const PlaneList& roof_planes, ThreedLineList& list)
{
    list.clear();
    for (const V3D_POLYLIST& plane : roof_planes) {
        if (!plane.polygon)
            continue;
        const V3D_POLYGON& poly = *plane.polygon;
        int n = poly.count();
        for (int i = 0; i < n; ++i) {
            // The w of vertex i tags the edge from it to the next vertex.
            if (poly[i].w == EDGE_HIDDEN)
                continue;
            const V3D_POINT& p = poly[i];
            const V3D_POINT& q = poly[(i + 1) % n];
            // The result is ignored: 0 is normal here, as an edge shared by two planes is already
            // covered when the second plane brings it.
            addto_threed_linelist(p.x, p.y, p.z, q.x, q.y, q.z, list);
        }
    }
    return 1;
}
