/*
 * Splits roof plane polygons along directed cut lines and builds on that to trim planes to
 * outlines, drop or split planes under cutouts and fit dormers into a roof. Outline edges are
 * projected onto a plane and stored as its cut lines; the tracer then walks these lines and the
 * polygon's own edges and collects the pieces to the right of the lines. A line's direction
 * therefore decides which ground survives, and steps that store lines must keep it. Cutting uses
 * the lines up, so whatever else needs them has to read them first.
 */
#include "geometry/cutouts.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "geometry/conventions.h"
#include "geometry/planecut.h"
#include "geometry/planeoutline.h"
#include "geometry/plantests.h"
#include "geometry/polyclean.h"
#include "model/message.h"

using geom::EPS;

namespace {

// Gives the position of p from a (0) to b (1), or exactly -1.0 when p is off the segment. Searches
// for the smallest position must rule out -1.0 first, or a point off the segment would win.
double on_seg_t(const V3D_POINT& a, const V3D_POINT& b, const V3D_POINT& p)
{
    return pnt_on_segment(vec_sub(b, a), a, p);
}
bool on_seg(const V3D_POINT& a, const V3D_POINT& b, const V3D_POINT& p)
{
    return on_seg_t(a, b, p) != -1.0;
}
V3D_POINT flat(const V3D_POINT& p) { return {p.x, p.y, 0.0, 1.0}; }

struct Line {
    V3D_POINT p0;
    V3D_POINT p1;
    bool used = false;
};

// What a trace works in, kept on a thread from one plane to the next: the
// cut lines and the pieces traced (the first count of them; the others
// are room left from planes before).
struct TraceRoom {
    std::vector<Line> lines;
    std::vector<std::vector<V3D_POINT>> pieces;
    std::size_t count = 0;
};

// Traces the pieces of a plane polygon split by the cut lines in the room.
class Tracer {
public:
    // The plane's normal as its polygon has it (see plane_horizontal_dir).
    Tracer(const V3D_POLYGON& poly, const V3D_POINT& normal, TraceRoom& room)
        : poly_(poly), room_(room), lines_(room.lines)
    {
        // h is level and lies in the plane, so its cross product with the normal runs straight up
        // or down the slope; the sign test turns it downhill. On a level plane fall_.z stays near
        // 0, a case ray_cross handles on its own.
        V3D_POINT n{}, h{};
        polygon_horizontal_dir(normal, &poly, n, h);
        vec_cross(n, h, fall_);
        vec_normalize(fall_);
        if (fall_.z > 0.0)
            fall_ = vec_scale(fall_, -1.0);
        // A long walk is a broken input, not a piece.
        limit_ = 4 * (poly_.count() + static_cast<int>(lines_.size())) + 16;
    }

    // The pieces, in the room's pieces.
    void trace()
    {
        // Pieces that begin on the boundary are traced first, because their walks use up the lines
        // they meet. Only lines that no such walk reached are left for inner_piece.
        room_.count = 0;
        for (;;) {
            int edge = -1;
            Line* start = boundary_start(edge);
            if (start) {
                boundary_piece(*start, edge, next_piece());
                ++room_.count;
                continue;
            }
            auto first = std::find_if(lines_.begin(), lines_.end(), [](const Line& l) { return !l.used; });
            if (first == lines_.end())
                break;
            // The count goes up only after success, so the points of a failed attempt stay in the
            // room without being taken for a piece. A failure also ends the trace.
            if (!inner_piece(*first, next_piece()))
                break;
            ++room_.count;
        }
    }

private:
    // The room of the next piece, emptied.
    std::vector<V3D_POINT>& next_piece()
    {
        // Growing the list can move the vectors in it, so the reference returned holds only until
        // the next call.
        if (room_.pieces.size() <= room_.count)
            room_.pieces.emplace_back();
        std::vector<V3D_POINT>& piece = room_.pieces[room_.count];
        piece.clear();
        return piece;
    }

    int n() const { return poly_.count(); }
    const V3D_POINT& v(int i) const { return poly_[((i % n()) + n()) % n()]; }

    // At a corner two edges match and the lower number wins: point 1 is found on edge 0, not on
    // edge 1, so a walk arriving there must first step on to the next edge.
    int edge_of(const V3D_POINT& p) const
    {
        for (int k = 0; k < n(); ++k)
            if (on_seg(v(k), v(k + 1), p))
                return k;
        return -1;
    }

    // Goes through the edges in order and, on the first one where an unused line begins, takes the
    // line nearest that edge's start. boundary_piece relies on this: no unused line begins earlier
    // on the same edge, so it can stop as soon as it comes round to that edge again.
    Line* boundary_start(int& edge_out)
    {
        for (int i = 0; i < n(); ++i) {
            Line* best = nullptr;
            double best_t = 2.0;
            for (Line& l : lines_) {
                if (l.used)
                    continue;
                double t = on_seg_t(v(i), v(i + 1), l.p0);
                if (t != -1.0 && t < best_t) {
                    best_t = t;
                    best = &l;
                }
            }
            if (best) {
                edge_out = i;
                return best;
            }
        }
        return nullptr;
    }

    // Follows lines starting on the line just followed; returns the last.
    const Line* follow(const Line* last, std::vector<V3D_POINT>& pts)
    {
        // The next line may begin anywhere on the last one, so only its end is added. Marking each
        // line as it is taken keeps a closed loop from being walked twice.
        for (int guard = 0; guard < limit_; ++guard) {
            Line* nx = nullptr;
            for (Line& l : lines_)
                if (!l.used && on_seg(last->p0, last->p1, l.p0)) {
                    nx = &l;
                    break;
                }
            if (!nx)
                break;
            nx->used = true;
            pts.push_back(nx->p1);
            last = nx;
        }
        return last;
    }

    // Tests whether the fall line from a point crosses edge k, of which only the part from a to
    // the edge's end counts. A crossing within EPS of the point itself is refused, as the walk
    // would gain nothing by it.
    bool ray_cross(const V3D_POINT& from, int k, const V3D_POINT& a, V3D_POINT& out)
    {
        double len;
        if (std::fabs(fall_.z) < EPS) {
            if (!warned_) {
                show_stringmsg(MSG_DIVIDE_BY_ZERO, "cutout_polygon");
                warned_ = true;
            }
            len = 1.0;
        } else {
            // Long enough to pass z = 0 from a point above it: from z 10 with fall_.z -0.5 the
            // length is 21 and the far end lies at z -0.5.
            len = std::fabs(from.z / fall_.z) + 1.0;
        }
        V3D_POINT d = vec_scale(fall_, len);
        const V3D_POINT& b = v(k + 1);
        if (!seg_intersect3d(d, from, vec_sub(b, a), a, out))
            return false;
        return vec_distance(out, from) >= EPS;
    }

    // Follows the start line and its successors, then the polygon in its own order, turning into
    // lines met on the way, until it is back at the start. In a clockwise square (0,0), (0,10),
    // (10,10), (10,0) with a line from (5,0) to (5,10), the walk adds (10,10) and (10,0), which
    // gives the half from x 5 to 10.
    void boundary_piece(Line& start, int start_edge, std::vector<V3D_POINT>& pts)
    {
        pts.push_back(start.p0);
        pts.push_back(start.p1);
        start.used = true;
        double start_t = on_seg_t(v(start_edge), v(start_edge + 1), start.p0);
        const Line* last = &start;
        int k = -1;
        V3D_POINT cur{};
        bool after_line = true;
        for (int guard = 0; guard < limit_; ++guard) {
            if (after_line) {
                last = follow(last, pts);
                cur = pts.back();
                k = edge_of(cur);
                if (k < 0) {
                    // Off the boundary: down the fall line to the first edge crossed.
                    V3D_POINT x{};
                    for (int e = 0; e < n(); ++e)
                        if (ray_cross(cur, e, v(e), x)) {
                            k = e;
                            break;
                        }
                    if (k < 0)
                        return;
                    pts.push_back(x);
                    cur = x;
                }
                // Landing on the start edge at or before the start point closes the piece. Landing
                // past it means the way back leads round the whole polygon: with the start at 0.3,
                // an end at 0.2 closes and one at 0.6 walks on.
                if (k == start_edge && on_seg_t(v(k), v(k + 1), cur) <= start_t + EPS)
                    return;
                after_line = false;
            }
            if (vec_distance(cur, v(k + 1)) < EPS) {
                k = (k + 1) % n();
                if (k == start_edge)
                    return;
                continue;
            }
            // Of the unused lines that begin between here and the corner, the nearest is taken;
            // walking past it would bring ground on its left into the piece.
            Line* best = nullptr;
            double best_t = 2.0;
            for (Line& l : lines_) {
                if (l.used)
                    continue;
                double t = on_seg_t(cur, v(k + 1), l.p0);
                if (t != -1.0 && t < best_t) {
                    best_t = t;
                    best = &l;
                }
            }
            if (best) {
                best->used = true;
                pts.push_back(best->p0);
                pts.push_back(best->p1);
                last = best;
                after_line = true;
                continue;
            }
            pts.push_back(v(k + 1));
            cur = v(k + 1);
            k = (k + 1) % n();
            if (k == start_edge)
                return;
        }
        return;
    }

    // Makes a piece from a chain of lines that begins inside the polygon and ends on its boundary:
    // the chain, then the polygon's edges up to where the fall line from the chain's start crosses
    // them.
    bool inner_piece(Line& any, std::vector<V3D_POINT>& pts)
    {
        Line* first = &any;
        // The line passed in may come from the middle of a chain, so its head is looked for first.
        // A line comes before another when the other's start lies past 0.9999 of its length;
        // coming back to the first line means the chain is a loop.
        for (int guard = 0; guard < limit_; ++guard) {
            Line* before = nullptr;
            for (Line& l : lines_)
                if (!l.used && &l != first && on_seg_t(l.p0, l.p1, first->p0) > 0.9999) {
                    before = &l;
                    break;
                }
            if (!before || before == &any)
                break;
            first = before;
        }
        first->used = true;
        pts.clear();
        pts.push_back(first->p0);
        pts.push_back(first->p1);
        follow(first, pts);
        // A closed loop forms no piece. A plane whose only lines are a hole that touches none of
        // its edges therefore comes back whole, unless it is split through the hole beforehand.
        if (vec_distance(pts.back(), pts.front()) < EPS)
            return false;
        int k = edge_of(pts.back());
        if (k < 0 || vec_distance(pts.back(), v(k)) <= EPS)
            return false;
        V3D_POINT from = pts.front();
        V3D_POINT a = pts.back();
        // One step more than there are edges: the first edge is tried only from the chain's end
        // onwards, then once more from its own start after all the others.
        for (int guard = 0; guard < n() + 1; ++guard) {
            V3D_POINT x{};
            if (ray_cross(from, k, a, x)) {
                pts.push_back(x);
                return true;
            }
            pts.push_back(v(k + 1));
            k = (k + 1) % n();
            a = v(k);
        }
        return false;
    }

    const V3D_POLYGON& poly_;
    TraceRoom& room_;
    std::vector<Line>& lines_;
    V3D_POINT fall_{};
    int limit_ = 0;
    bool warned_ = false;
};

// The pieces into which the lines in the room split the polygon of a plane
// with the normal given, made as cutout_polygon makes them, with the
// attributes of plane: none when none forms.
PlaneList traced_pieces(const V3D_POLYLIST& plane, const V3D_POLYGON& poly, const V3D_POINT& normal,
                        TraceRoom& room)
{
    PlaneList result;
    room.count = 0;
    if (!geom::refuse_oversize("cutout_polygon", poly.vertices.size()))
        Tracer(poly, normal, room).trace();
    for (std::size_t k = 0; k < room.count; ++k) {
        std::vector<V3D_POINT>& pts = room.pieces[k];
        // A point within EPS of the last one kept goes (in place: a point
        // is written only over one already passed).
        std::size_t kept = 0;
        for (std::size_t i = 0; i < pts.size(); ++i)
            if (kept == 0 || vec_distance(pts[kept - 1], pts[i]) >= EPS)
                pts[kept++] = pts[i];
        pts.resize(kept);
        while (pts.size() > 1 && vec_distance(pts.back(), pts.front()) < EPS)
            pts.pop_back();
        // Two points enclose no area. This also drops walks that gave up early, and when nothing
        // passes the callers fall back on the whole plane.
        if (pts.size() <= 2)
            continue;
        V3D_POLYLIST& piece = result.emplace_front();
        piece.copy_attributes_from(plane);
        piece.kind = plane.kind;
        piece.group = plane.group;
        // The points are copied out because the room's vectors are filled again for the next
        // plane.
        set_clockwise_polygon(piece, std::vector<V3D_POINT>(pts.begin(), pts.end()));
    }
    return result;
}

// traced_pieces of the plane's polygon cut by the segments given (each
// with its p0 and p1), in room kept on this thread.
template <class Segments>
PlaneList pieces_cut_by(const V3D_POLYLIST& plane, const V3D_POINT& normal, const Segments& segments)
{
    thread_local geom::KeptRoom<TraceRoom> kept;
    geom::RoomInUse<TraceRoom> room(kept);
    std::vector<Line>& lines = room.get().lines;
    lines.clear();
    for (const auto& c : segments)
        lines.push_back({c.p0, c.p1, false});
    return traced_pieces(plane, *plane.polygon, normal, room.get());
}

void clear_lines(PlaneList& planes)
{
    for (V3D_POLYLIST& p : planes)
        p.cutlines.clear();
}

// Centre of the plan bounding box, not of the area: for an L-shaped plane it can lie outside the
// polygon.
V3D_POINT box_centre(const V3D_POLYLIST& plane)
{
    double xmax, ymax, xmin, ymin, zmin;
    plane_extents(&plane, xmax, ymax, xmin, ymin, zmin);
    return {(xmin + xmax) / 2, (ymin + ymax) / 2, 0.0, 1.0};
}

// Plan copy of a plane (z 0) for the chord probe.
V3D_POLYLIST plan_plane(const V3D_POLYLIST& p)
{
    V3D_POLYLIST q;
    auto poly = std::make_unique<V3D_POLYGON>();
    for (const V3D_POINT& v : p.polygon->vertices)
        poly->vertices.push_back({v.x, v.y, 0.0, 0.0});
    // Worked out from the flattened points, since the sloping plane's normal would not fit the
    // level copy.
    polygon_normal(poly.get(), q.normal);
    q.polygon = std::move(poly);
    return q;
}

// An outline within the plane in plan is the clipped plane itself: its
// edges lifted onto the plane become the plane's cut lines, one per edge in
// the outline's order. The projected lines alone miss the edges that run
// along the plane's own edges (nothing is cut there), which would leave
// the loop open and the plane unclipped.
void outline_as_line_loop(V3D_POLYLIST& plane, const V3D_POLYGON& outline)
{
    const V3D_POINT& f = (*plane.polygon)[0];
    auto lifted = [&](const V3D_POINT& p) { return V3D_POINT{p.x, p.y, plane_z_at(plane.normal, f, p.x, p.y), 1.0}; };
    plane.cutlines.clear();
    const int m = outline.count();
    for (int j = 0; j < m; ++j) {
        V3D_POINT a = lifted(outline[j]), b = lifted(outline[(j + 1) % m]);
        if (vec_distance(a, b) >= geom::LEAST_KEPT_SEGMENT)
            plane.cutlines.emplace_front(a, b);
    }
}

}  // namespace

// Cuts each plane by the vertical plane through each outline edge and keeps the part of the chord
// that the edge covers. Old lines go even when there is nothing to project, so a later cut cannot
// follow lines of an earlier step.
void project_cutout_lines(PlaneList& planes, const PlaneList& outlines)
{
    clear_lines(planes);
    if (planes.empty() || outlines.empty())
        return;
    for (const V3D_POLYLIST& o : outlines) {
        if (!o.polygon)
            continue;
        const V3D_POLYGON& op = *o.polygon;
        int m = op.count();
        for (V3D_POLYLIST& P : planes) {
            if (!P.polygon || P.polygon->count() < 3)
                continue;
            const V3D_POINT& f = (*P.polygon)[0];
            const V3D_POINT& nn = P.normal;
            for (int j = 0; j < m; ++j) {
                V3D_POINT a = op[j], b = op[(j + 1) % m];
                // A level vector square to the edge, used as the normal of the vertical plane
                // through it. An edge without plan length leaves it zero, and it must not be
                // normalized then.
                V3D_POINT cn{-(b.y - a.y), b.x - a.x, 0.0, 1.0};
                if (vec_length(cn) > 0.0)
                    vec_normalize(cn);
                CutlineList segs = make_cutlines(P, cn, a, 1);
                if (segs.empty())
                    continue;
                auto z_at = [&](double x, double y) {
                    if (std::fabs(nn.z) < EPS)
                        return 0.0;
                    return f.z - (nn.x * (x - f.x) + nn.y * (y - f.y)) / nn.z;
                };
                V3D_CUTLINE e({a.x, a.y, z_at(a.x, a.y), 1.0}, {b.x, b.y, z_at(b.x, b.y), 1.0});
                if (clip_line_to_plane(e, {0.0, 0.0, 1.0, 1.0}, {0.0, 0.0, 0.0, 1.0}, 0) != 0)
                    continue;
                V3D_POINT ed = vec_sub(e.p1, e.p0);
                for (V3D_CUTLINE& s : segs) {
                    // The chord is turned to run the way the outline edge does, because the side
                    // that is kept depends on it.
                    if (vec_dot(vec_sub(s.p1, s.p0), ed) < 0.0)
                        std::swap(s.p0, s.p1);
                    bool has0 = on_seg(s.p0, s.p1, e.p0);
                    bool has1 = on_seg(s.p0, s.p1, e.p1);
                    if (!has0 && !has1 && !on_seg(e.p0, e.p1, s.p0))
                        continue;
                    // Overlap of chord and edge: a chord from 0 to 10 and an edge from 4 to 15
                    // give 4 to 10. When the edge reaches past both ends of the chord, the whole
                    // chord is taken. An edge from 10 to 20 gives 10 to 10, which is dropped as
                    // too short.
                    V3D_POINT q0 = has0 ? e.p0 : s.p0;
                    V3D_POINT q1 = has1 ? e.p1 : s.p1;
                    if (vec_distance(q0, q1) < geom::LEAST_KEPT_SEGMENT)
                        continue;
                    P.cutlines.emplace_front(q0, q1);
                }
            }
        }
    }
}

PlaneList cutout_polygon(V3D_POLYLIST&& plane_in)
{
    PlaneList result;
    V3D_POLYLIST plane(std::move(plane_in));
    leave_group_chain(plane);
    if (plane.cutlines.empty() || !plane.polygon || plane.polygon->count() < 3) {
        plane.cutlines.clear();
        result.push_back(std::move(plane));
        return result;
    }
    result = pieces_cut_by(plane, plane.normal, plane.cutlines);
    plane.cutlines.clear();
    // A cut that forms no piece hands the plane back, so the caller does not lose it.
    if (result.empty())
        result.push_back(std::move(plane));
    return result;
}

PlaneList cutout_copy(const V3D_POLYLIST& plane, const std::vector<CutSegment>& lines)
{
    if (lines.empty() || !plane.polygon || plane.polygon->count() < 3) {
        PlaneList result;
        result.push_back(copy_plane(plane));
        return result;
    }
    // The copy's normal, as copy_plane works it out.
    V3D_POINT normal;
    polygon_normal(plane.polygon.get(), normal);
    PlaneList result = pieces_cut_by(plane, normal, lines);
    if (result.empty())
        result.push_back(copy_plane(plane));
    return result;
}

PlaneList::iterator cutout_in_place(PlaneList& planes, PlaneList::iterator it)
{
    PlaneList pieces = cutout_polygon(std::move(*it));
    it = planes.erase(it);
    // erase returned the position after the plane, and splicing in front of that leaves it past
    // the pieces, so a loop over the list does not cut them again.
    planes.splice(it, pieces);
    return it;
}

// Corners of a that all lie inside b settle the question. Otherwise an edge of a crossing one of
// b's rules it out, and if none does, the chords of both planes along one probe line are compared.
int plane_within_plan(const V3D_POLYLIST& a, const V3D_POLYLIST& b)
{
    if (!a.polygon || !b.polygon || a.polygon->count() < 3 || b.polygon->count() < 3)
        return 0;
    const V3D_POLYGON& pa = *a.polygon;
    const V3D_POLYGON& pb = *b.polygon;
    int na = pa.count(), nb = pb.count();
    std::vector<PNT2D> bp;
    for (const V3D_POINT& v : pb.vertices)
        bp.push_back({v.x, v.y, 0});
    bool all_in = true;
    for (const V3D_POINT& v : pa.vertices)
        if (!pnt_in_polygon(v.x, v.y, bp.data(), nb)) {
            all_in = false;
            break;
        }
    if (all_in)
        return 1;
    for (int i = 0; i < na; ++i) {
        V3D_POINT a0 = flat(pa[i]), a1 = flat(pa[(i + 1) % na]);
        for (int j = 0; j < nb; ++j) {
            V3D_POINT b0 = flat(pb[j]), b1 = flat(pb[(j + 1) % nb]);
            V3D_POINT x{};
            if (seg_intersect3d(vec_sub(a1, a0), a0, vec_sub(b1, b0), b0, x)) {
                double t = on_seg_t(b0, b1, x);
                // A crossing within 0.0001 of either end of b's edge counts as touching a corner
                // and decides nothing.
                if (t > 0.0001 && t < 0.9999)
                    return 0;
            }
        }
    }
    V3D_POINT ca = box_centre(a), cb = box_centre(b);
    V3D_POINT d = vec_sub(cb, ca);
    d.z = 0.0;
    if (vec_length(d) < EPS)
        d = {1.0, 0.0, 0.0, 1.0};
    // Square to the direction between the two box centres, so the vertical plane with this normal
    // holds both of them. Equal centres give no direction, and the x axis is used instead.
    V3D_POINT cn{d.y, -d.x, 0.0, 1.0};
    vec_normalize(cn);
    V3D_POLYLIST fa = plan_plane(a), fb = plan_plane(b);
    CutlineList chords_a = make_cutlines(fa, cn, cb, 1);
    CutlineList chords_b = make_cutlines(fb, cn, cb, 1);
    if (chords_a.empty() || chords_b.empty())
        return 0;
    // Each chord of a must lie whole within one chord of b. With b from 0 to 10, a chord from 2 to
    // 8 passes, while one from 2 to 12 has a single end inside and fails at once.
    for (const V3D_CUTLINE& ca_line : chords_a) {
        bool accepted = false;
        for (const V3D_CUTLINE& cb_line : chords_b) {
            bool h0 = on_seg(cb_line.p0, cb_line.p1, ca_line.p0);
            bool h1 = on_seg(cb_line.p0, cb_line.p1, ca_line.p1);
            if (h0 && h1) {
                accepted = true;
                break;
            }
            if (h0 != h1)
                return 0;
        }
        if (!accepted)
            return 0;
    }
    return 1;
}

PlaneList clip_planes_to_outline(PlaneList& planes, PlaneList& outlines)
{
    clear_lines(planes);
    PlaneList result;
    if (planes.empty()) {
        outlines.clear();
        return result;
    }
    if (outlines.empty() || !outlines.front().polygon) {
        result.swap(planes);
        return result;
    }
    result.swap(planes);
    PlaneList first;
    // The outline is moved out before the list is cleared, because the loop below refers to it to
    // the end.
    first.splice(first.begin(), outlines, outlines.begin());
    outlines.clear();
    const V3D_POLYLIST& outline = first.front();
    project_cutout_lines(result, first);
    for (auto it = result.begin(); it != result.end();) {
        // Lines on a plane mean that the outline runs over it: an outline lying within the plane
        // gives the plane its shape, any other one cuts it. A plane without lines is kept or
        // dropped as a whole.
        if (!it->cutlines.empty()) {
            if (plane_within_plan(outline, *it)) {
                outline_as_line_loop(*it, *outline.polygon);
                plane_from_line_loop(*it);
                ++it;
            } else {
                it = cutout_in_place(result, it);
            }
        } else if (is_exterior2(&*it, &outline)) {
            it = result.erase(it);
        } else {
            ++it;
        }
    }
    purge_empty_planes(result);
    return result;
}

PlaneList split_plane_by_plane(const V3D_POLYLIST& plane, const V3D_POINT& normal,
                               const V3D_POINT& point)
{
    PlaneList result;
    if (!plane.polygon)
        return result;
    V3D_POLYLIST a = copy_plane(plane);
    CutlineList segs = make_cutlines(plane, normal, point, 1);
    if (segs.empty()) {
        for (const V3D_CUTLINE& c : plane.cutlines)
            a.cutlines.emplace_back(c.p0, c.p1);
        result.push_back(std::move(a));
        return result;
    }
    V3D_POLYLIST b = copy_plane(plane);
    // Both copies get the same chord, in opposite directions, so each keeps the other's waste.
    // With a chord from (5,0) to (5,10) in a square 10 wide, a keeps x 5 to 10 and b keeps x 0 to
    // 5.
    for (const V3D_CUTLINE& s : segs) {
        a.cutlines.emplace_back(s.p0, s.p1);
        b.cutlines.emplace_back(s.p1, s.p0);
    }
    PlaneList pa = cutout_polygon(std::move(a));
    PlaneList pb = cutout_polygon(std::move(b));
    result.splice(result.end(), pa);
    result.splice(result.end(), pb);
    for (V3D_POLYLIST& p : result) {
        p.kind = plane.kind;
        p.partial_placement = plane.partial_placement;
        p.partial_offset = plane.partial_offset;
        p.sequence = plane.sequence;
        p.sequence_index = plane.sequence_index;
        leave_group_chain(p);
    }
    return result;
}

int split_through_centre(PlaneList& planes, PlaneList::iterator it, const V3D_POLYLIST& other)
{
    if (it == planes.end() || !it->polygon || !other.polygon)
        return 0;
    V3D_POLYLIST& P = *it;
    P.cutlines.clear();
    V3D_POINT n{}, h{};
    plane_horizontal_dir(P, n, h);
    V3D_POINT c = box_centre(other);
    // h is level, so the vertical plane that has it as normal runs straight down the slope.
    PlaneList pieces = split_plane_by_plane(P, h, c);
    if (pieces.empty())
        return 0;
    V3D_POLYLIST& first = pieces.front();
    // The list node stays and only takes over the first piece's shape, so iterators to it remain
    // valid; cut_dormers_into_roof needs this when it splits one plane by several loops.
    P.polygon = std::move(first.polygon);
    P.normal = first.normal;
    P.cutlines.clear();
    for (const V3D_CUTLINE& l : first.cutlines)
        P.cutlines.emplace_back(l.p0, l.p1);
    pieces.pop_front();
    planes.splice(std::next(it), pieces);
    // Also 1 when the cut missed the plane and it came back as a single piece.
    return 1;
}

void remove_covered_planes(PlaneList& planes, const PlaneList& cutouts)
{
    for (const V3D_POLYLIST& K : cutouts) {
        if (!K.polygon)
            continue;
        for (auto it = planes.begin(); it != planes.end();) {
            // Taken before the list changes. Pieces spliced in after the plane are passed over for
            // this cutout but are tested against the ones that follow.
            auto next = std::next(it);
            if (plane_within_plan(*it, K)) {
                planes.erase(it);
            } else if (plane_within_plan(K, *it)) {
                split_through_centre(planes, it, K);
            }
            it = next;
        }
    }
}

PlaneList cut_dormers_into_roof(PlaneList& roof, const std::vector<DORMER_CUT>& dormers)
{
    PlaneList all_loops;
    if (roof.empty() || dormers.empty())
        return all_loops;
    for (const DORMER_CUT& d : dormers) {
        if (!d.planes)
            continue;
        PlaneList& dp = *d.planes;
        // kind serves as a mark here, 1 for a roof plane that this dormer meets. Its values on
        // entry are lost, and the planes end with 0.
        for (V3D_POLYLIST& r : roof)
            r.kind = 0;
        for (V3D_POLYLIST& e : dp) {
            e.cutlines.clear();
            for (V3D_POLYLIST& r : roof)
                if (e.polygon && r.polygon && cut_plane_pair(e, r, 0))
                    r.kind = 1;
            orient_plane_lines(e, 1);
        }
        merge_plane_lines(dp);
        // Gathered before the cutting below clears the planes' lines, since outline_from_planes
        // still needs them.
        CutlineList segs = gather_plane_lines(dp);
        for (auto it = dp.begin(); it != dp.end();)
            it = cutout_in_place(dp, it);
        purge_empty_planes(dp);
        PlaneList loops = outline_from_planes(dp, &segs, d.side_overhang, d.front_overhang);
        for (V3D_POLYLIST& l : loops)
            clean_polygon(l, 1);
        purge_empty_planes(loops);
        // Pieces of a split take over kind 1 from their plane, so splitting while going through
        // the roof would split the new pieces again. The iterators are collected first, and
        // splicing does not invalidate them.
        std::vector<PlaneList::iterator> met;
        for (auto it = roof.begin(); it != roof.end(); ++it)
            if (it->kind == 1)
                met.push_back(it);
        for (auto it : met) {
            for (const V3D_POLYLIST& l : loops)
                split_through_centre(roof, it, l);
            it->kind = 0;
        }
        for (V3D_POLYLIST& r : roof)
            r.kind = 0;
        all_loops.splice(all_loops.begin(), loops);
    }
    purge_empty_planes(roof);
    return all_loops;
}
