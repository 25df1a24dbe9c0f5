/*
 * Tags roof edges, each tag being stored in the w of the vertex where its edge starts.
 * assign_eaves has to come first: it resets the tags and then marks eaves and headwalls from the
 * section's outline, the dormers and the detail lines. tag_plane_edges next compares the planes
 * with each other; it overwrites the tag of an edge that runs along another plane's edge, and
 * otherwise fills in only edges that have none. A plan grid of edges spares it from testing every
 * pair, and level planes are left out of both passes.
 */
#include "geometry/edgetags.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "geometry/conventions.h"
#include "geometry/plantests.h"
#include "model/message.h"
#include "model/points.h"

using geom::EPS;

namespace {

V3D_POINT flat(const V3D_POINT& p) { return {p.x, p.y, 0.0, p.w}; }

bool on_seg(const V3D_POINT& a, const V3D_POINT& b, const V3D_POINT& p)
{
    return pnt_on_segment(vec_sub(b, a), a, p) != -1.0;
}

// On or inside the plane's outline, in plan.
bool in_plan(const V3D_POLYGON& poly, const V3D_POINT& p)
{
    int n = poly.count();
    V3D_POINT q = flat(p);
    // The border is tested first, so a point on it counts as inside whatever pnt_in_polygon says
    // there.
    for (int i = 0; i < n; ++i)
        if (on_seg(flat(poly[i]), flat(poly[(i + 1) % n]), q))
            return true;
    return pnt_in_polygon(p.x, p.y, poly.vertices.data(), n) == 1;
}

// Rise over the sloping length, not over the run: a rise of 3 on a run of 4 gives 3 / 5 = 0.6. NaN
// fails both comparisons below, so an edge without length is neither level nor steep.
double edge_ratio(const V3D_POINT& a, const V3D_POINT& b)
{
    double len = vec_distance(a, b);
    return std::fabs(b.z - a.z) / len;  // NaN for a zero-length edge
}

bool is_level(const V3D_POINT& a, const V3D_POINT& b) { return edge_ratio(a, b) < geom::LEVEL_RATIO; }
bool is_steep(const V3D_POINT& a, const V3D_POINT& b) { return edge_ratio(a, b) > geom::STEEP_RATIO; }

}  // namespace

// Heights are compared with that of the first vertex, each within EPS. A missing or empty polygon
// counts as not flat, so callers check for the polygon themselves.
int is_flat_plane(const V3D_POLYLIST* plane)
{
    if (!plane || !plane->polygon || plane->polygon->count() == 0)
        return 0;
    const V3D_POLYGON& p = *plane->polygon;
    for (const V3D_POINT& v : p.vertices)
        if (std::fabs(v.z - p[0].z) >= EPS)
            return 0;
    return 1;
}

int edge_under_plane(const V3D_POINT& from, const V3D_POINT& to, const PlaneList& planes,
                     const V3D_POLYLIST* skip)
{
    // Only the middle of the edge is tested. It must lie more than EPS off a plane, on the side
    // the normal points to, so a plane that the edge merely touches does not count.
    V3D_POINT m{(from.x + to.x) / 2, (from.y + to.y) / 2, (from.z + to.z) / 2, 1.0};
    for (const V3D_POLYLIST& p : planes) {
        if (&p == skip || !p.polygon || p.polygon->count() < 3)
            continue;
        if (vec_dot(p.normal, m) > vec_dot(p.normal, (*p.polygon)[0]) + EPS &&
            in_plan(*p.polygon, m))
            return 1;
    }
    return 0;
}

int edge_in_dormer(const V3D_POINT& from, const V3D_POINT& to, const DormerPlaneSets& dormers,
                   int exclude_level)
{
    for (const PlaneList* set : dormers) {
        if (!set)
            continue;
        for (const V3D_POLYLIST& p : *set) {
            if (!p.polygon || p.polygon->count() < 3)
                continue;
            const V3D_POLYGON& poly = *p.polygon;
            if (!in_plan(poly, from))
                continue;
            if (exclude_level) {
                // A plane with a level edge that holds both ends, in height as well as in plan, is
                // passed over. Another plane of the set may still accept the edge.
                bool on_level = false;
                int n = poly.count();
                for (int i = 0; i < n && !on_level; ++i) {
                    const V3D_POINT& a = poly[i];
                    const V3D_POINT& b = poly[(i + 1) % n];
                    on_level = is_level(a, b) && on_seg(a, b, from) && on_seg(a, b, to);
                }
                if (on_level)
                    continue;
            }
            // The far end may lie in a different plane of the same set, so an edge that crosses
            // from one dormer plane to the next is found too.
            for (const V3D_POLYLIST& q : *set)
                if (q.polygon && q.polygon->count() >= 3 && in_plan(*q.polygon, to))
                    return 1;
        }
    }
    return 0;
}

void assign_eaves(PlaneList& planes, const EAVE_INPUT& section, const DormerTest& in_dormer)
{
    if (planes.empty())
        return;
    std::vector<V3D_POINT> outline = section.outline;
    if (outline.size() > geom::MAX_VERTICES)
        outline.resize(geom::MAX_VERTICES);
    // Old tags must go, because later steps fill several of theirs only over EDGE_NONE.
    // EDGE_FLAT_REFERENCE alone is kept.
    for (V3D_POLYLIST& p : planes)
        if (p.polygon)
            for (V3D_POINT& v : p.polygon->vertices)
                if (v.w != EDGE_FLAT_REFERENCE)
                    v.w = EDGE_NONE;

    std::size_t no = outline.size();
    for (V3D_POLYLIST& p : planes) {
        if (!p.polygon || is_flat_plane(&p))
            continue;
        V3D_POLYGON& poly = *p.polygon;
        int n = poly.count();
        for (int i = 0; i < n; ++i) {
            V3D_POINT& a = poly[i];
            const V3D_POINT& b = poly[(i + 1) % n];
            if (!is_level(a, b))
                continue;
            if (in_dormer && in_dormer(a, b, p.id, 1) == 1) {
                a.w = EDGE_HEADWALL;
                continue;
            }
            for (std::size_t k = 0; k < no; ++k) {
                V3D_POINT pk = flat(outline[k]);
                V3D_POINT pn = flat(outline[(k + 1) % no]);
                if (!on_seg(pk, pn, flat(a)) || !on_seg(pk, pn, flat(b)))
                    continue;
                // Tells the low edge of a slope from the high one, as they run in opposite
                // directions. With normal (0, 0.6, -0.8), a low edge along (-1, 0, 0) gives c.z
                // -0.6 and becomes an eave, while the high edge along (1, 0, 0) gives 0.6 and is
                // left alone.
                V3D_POINT u = vec_unit(vec_sub(b, a));
                V3D_POINT c{};
                vec_cross(u, p.normal, c);
                if (c.z < 0.0) {
                    a.w = EDGE_EAVE;
                    break;
                }
            }
        }
    }

    // Two-point detail lines drawn with the eave material.
    std::vector<V3D_POINT> run;
    for (const DETAIL_POINT& d : section.details) {
        // Points collect until a terminator, whose code then gives the material. A third point
        // before it is reported and the points so far are dropped.
        if (!d.terminator) {
            run.push_back({d.x, d.y, 0.0, 1.0});
            if (run.size() == 3) {
                show_stringmsg(MSG_INDEX_OUT_OF_BOUNDS, "assign_eaves");
                run.clear();
            }
            continue;
        }
        if (run.size() >= 2) {
            const int material =
                section.detail_material ? section.detail_material(d.code) : read_detail_code(d.code).material;
            if (material != -1 && material == section.eave_material) {
                for (V3D_POLYLIST& p : planes) {
                    if (!p.polygon || is_flat_plane(&p))
                        continue;
                    V3D_POLYGON& poly = *p.polygon;
                    int n = poly.count();
                    // Slope and earlier tag do not matter here: an edge lying on the detail line
                    // in plan becomes an eave, even if it was a headwall.
                    for (int i = 0; i < n; ++i)
                        if (on_seg(run[0], run[1], flat(poly[i])) &&
                            on_seg(run[0], run[1], flat(poly[(i + 1) % n])))
                            poly[i].w = EDGE_EAVE;
                }
            }
        }
        run.clear();
    }
}

namespace {

// The edges of the tagged planes in a plan grid: each edge in every cell
// its box (widened by what the segment tests allow) touches, so that the
// edges an edge can meet are found among few.
struct EdgeRef {
    int plane;  // position among the tagged planes
    int k;      // edge k runs from vertex k to k + 1
};

class EdgeGrid {
public:
    EdgeGrid(const std::vector<V3D_POLYLIST*>& planes)
    {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool first = true;
        std::size_t count = 0;
        for (std::size_t q = 0; q < planes.size(); ++q) {
            const V3D_POLYGON& poly = *planes[q]->polygon;
            int n = poly.count();
            for (int k = 0; k < n; ++k) {
                Box b = box(poly[k], poly[(k + 1) % n]);
                EdgeRef e{static_cast<int>(q), k};
                // Without finite bounds no cell can be chosen, so the edge is kept apart and
                // offered to every query.
                if (!b.finite) {
                    everywhere_.push_back(e);
                    continue;
                }
                edges_.push_back({e, b});
                if (first) {
                    x0 = b.x0, y0 = b.y0, x1 = b.x1, y1 = b.y1;
                    first = false;
                } else {
                    x0 = std::min(x0, b.x0), y0 = std::min(y0, b.y0);
                    x1 = std::max(x1, b.x1), y1 = std::max(y1, b.y1);
                }
                ++count;
            }
        }
        x0_ = x0, y0_ = y0;
        // About one cell per edge: 400 edges give 20 by 20 cells, and from 65536 edges on the grid
        // stays at 256 by 256.
        cols_ = rows_ = std::clamp(static_cast<int>(std::sqrt(static_cast<double>(count))), 1, 256);
        cw_ = std::max((x1 - x0) / cols_, 1e-6);
        ch_ = std::max((y1 - y0) / rows_, 1e-6);
        cells_.resize(static_cast<std::size_t>(cols_) * static_cast<std::size_t>(rows_));
        for (std::size_t i = 0; i < edges_.size(); ++i)
            visit(edges_[i].second, [&](std::vector<int>& cell) { cell.push_back(static_cast<int>(i)); });
        stamp_.assign(edges_.size(), 0);
    }

    // Calls f with every edge whose widened box may meet the edge a..b's
    // (each once), the edges of unusable coordinates included.
    template <class F>
    void near(const V3D_POINT& a, const V3D_POINT& b, F f)
    {
        // An edge that spans several cells would come up several times; stamping it with the
        // number of the query stops that. Numbers start at 1, so the initial stamp 0 matches no
        // query. Edges arrive in the order of the cells, not of the planes.
        ++query_;
        Box q = box(a, b);
        if (!q.finite) {
            for (const auto& e : edges_)
                f(e.first);
        } else {
            visit(q, [&](std::vector<int>& cell) {
                for (int i : cell) {
                    if (stamp_[static_cast<std::size_t>(i)] == query_)
                        continue;
                    stamp_[static_cast<std::size_t>(i)] = query_;
                    f(edges_[static_cast<std::size_t>(i)].first);
                }
            });
        }
        for (const EdgeRef& e : everywhere_)
            f(e);
    }

private:
    struct Box {
        double x0, y0, x1, y1;
        bool finite;
    };
    // A point on the segment within the tolerance lies within the
    // tolerance of o + t d for t in [-EPS, 1 + EPS]: the margin covers both.
    static Box box(const V3D_POINT& a, const V3D_POINT& b)
    {
        double margin = 4.0 * EPS * (1.0 + vec_distance(a, b));
        Box r{std::min(a.x, b.x) - margin, std::min(a.y, b.y) - margin, std::max(a.x, b.x) + margin,
              std::max(a.y, b.y) + margin, true};
        r.finite = std::isfinite(r.x0) && std::isfinite(r.y0) && std::isfinite(r.x1) && std::isfinite(r.y1) &&
                   std::isfinite(a.z) && std::isfinite(b.z);
        return r;
    }
    // A box that ends on the grid's far side would give column cols_, one too many; clamping puts
    // it in the last column.
    int col(double x) const { return std::clamp(static_cast<int>(std::floor((x - x0_) / cw_)), 0, cols_ - 1); }
    int row(double y) const { return std::clamp(static_cast<int>(std::floor((y - y0_) / ch_)), 0, rows_ - 1); }
    template <class F>
    void visit(const Box& b, F f)
    {
        for (int r = row(b.y0), r1 = row(b.y1); r <= r1; ++r)
            for (int c = col(b.x0), c1 = col(b.x1); c <= c1; ++c)
                f(cells_[static_cast<std::size_t>(r) * static_cast<std::size_t>(cols_) + static_cast<std::size_t>(c)]);
    }

    std::vector<std::pair<EdgeRef, Box>> edges_;
    std::vector<EdgeRef> everywhere_;
    std::vector<std::vector<int>> cells_;
    std::vector<unsigned> stamp_;
    unsigned query_ = 0;
    double x0_ = 0, y0_ = 0, cw_ = 1, ch_ = 1;
    int cols_ = 1, rows_ = 1;
};

}  // namespace

void tag_plane_edges(PlaneList& planes, const DormerTest& in_dormer)
{
    if (planes.empty())
        return;
    // Each edge of a plane takes its tag from the last plane in list order
    // with an edge along it; an edge along none that still has no tag and
    // is steep is a rake (or a sidewall), when there is any other plane.
    std::vector<V3D_POLYLIST*> tagged;
    for (V3D_POLYLIST& P : planes)
        if (P.polygon && !is_flat_plane(&P))
            tagged.push_back(&P);
    // The grid stores coordinates and positions but no tags. The loop below changes only tags, so
    // the grid stays valid throughout.
    EdgeGrid grid(tagged);
    for (std::size_t p = 0; p < tagged.size(); ++p) {
        V3D_POLYLIST& P = *tagged[p];
        V3D_POLYGON& pv = *P.polygon;
        int np = pv.count();
        for (int i = 0; i < np; ++i) {
            V3D_POINT& v0 = pv[i];
            const V3D_POINT& v1 = pv[(i + 1) % np];
            if (v0.w == EDGE_HIDDEN)
                continue;
            V3D_POINT dv = vec_sub(v1, v0);
            double lv = vec_length(dv);
            if (!(lv > 0.0))
                continue;
            int last = -1;
            grid.near(v0, v1, [&](const EdgeRef& e) {
                // Calls come in no order of planes, so last holds the highest position matched so
                // far, and planes at or before it need no test.
                if (e.plane == static_cast<int>(p) || e.plane <= last)
                    return;
                const V3D_POLYGON& ev = *tagged[static_cast<std::size_t>(e.plane)]->polygon;
                int ne = ev.count();
                const V3D_POINT& e0 = ev[e.k];
                const V3D_POINT& e1 = ev[(e.k + 1) % ne];
                if (e0.w == EDGE_HIDDEN)
                    return;
                // Neighbouring polygons that run the same way round pass a shared edge in opposite
                // directions, so it is e1 to e0 that has to agree with v0 to v1.
                V3D_POINT de = vec_sub(e0, e1);
                if (!(vec_length(de) > 0.0))
                    return;
                if (vec_dot(vec_unit(dv), vec_unit(de)) <= geom::PARALLEL_COS)
                    return;
                // Either edge lies within the other, or they overlap at one end. With v0 to v1
                // from 0 to 10, an edge e1 to e0 from 4 to 15 passes by the third test and one
                // from -5 to 6 by the fourth.
                bool match = (on_seg(v0, v1, e1) && on_seg(v0, v1, e0)) ||
                             (on_seg(e1, e0, v0) && on_seg(e1, e0, v1)) ||
                             (on_seg(v0, v1, e1) && on_seg(e1, e0, v1)) ||
                             (on_seg(v0, v1, e0) && on_seg(e1, e0, v0));
                if (match)
                    last = e.plane;
            });
            if (last >= 0) {
                const V3D_POLYLIST& E = *tagged[static_cast<std::size_t>(last)];
                const V3D_POLYGON& ev = *E.polygon;
                if (std::fabs(v0.z - v1.z) / lv < geom::LEVEL_RATIO) {
                    // Only the level parts of the normals count, so pitch plays no role: slopes
                    // that face the same way give 1 and a transition, slopes that face opposite
                    // ways give -1 and a ridge.
                    V3D_POINT a{P.normal.x, P.normal.y, 0.0, 1.0};
                    V3D_POINT b{E.normal.x, E.normal.y, 0.0, 1.0};
                    vec_normalize(a);
                    vec_normalize(b);
                    v0.w = vec_dot(a, b) > geom::PARALLEL_COS ? EDGE_TRANSITION : EDGE_RIDGE;
                } else {
                    // Places the other polygon relative to this plane. 0 makes a hip at once; 2
                    // leaves it open, and the question is put the other way round, with this
                    // polygon against the other plane. Anything else is a valley.
                    int pos = planar_position(&ev, P.normal, pv[0]);
                    if (pos == 0)
                        v0.w = EDGE_HIP;
                    else if (pos == 2)
                        v0.w = planar_position(&pv, E.normal, ev[0]) == 0 ? EDGE_HIP : EDGE_VALLEY;
                    else
                        v0.w = EDGE_VALLEY;
                }
            } else if (tagged.size() > 1 && v0.w == EDGE_NONE && is_steep(v0, v1)) {
                // Set as a rake first and changed to a sidewall when a dormer holds the edge or
                // another plane covers its middle. Tags given by assign_eaves are left as they
                // are.
                v0.w = EDGE_RAKE;
                if ((in_dormer && in_dormer(v0, v1, P.id, 0) == 1) || edge_under_plane(v0, v1, planes, &P) == 1)
                    v0.w = EDGE_SIDEWALL;
            }
        }
    }
    // A lone plane has no neighbours to match, so its steep edges are tagged here; only the dormer
    // test can make a sidewall, as there is no second plane to cover the edge.
    if (planes.size() == 1) {
        V3D_POLYLIST& P = planes.front();
        if (P.polygon && !is_flat_plane(&P)) {
            V3D_POLYGON& pv = *P.polygon;
            int np = pv.count();
            for (int i = 0; i < np; ++i) {
                V3D_POINT& v0 = pv[i];
                const V3D_POINT& v1 = pv[(i + 1) % np];
                if (v0.w == EDGE_NONE && is_steep(v0, v1)) {
                    v0.w = EDGE_RAKE;
                    if (in_dormer && in_dormer(v0, v1, P.id, 0) == 1)
                        v0.w = EDGE_SIDEWALL;
                }
            }
        }
    }
    // Runs last, so that ridges, transitions and eaves have their tags already and only level
    // edges still without one are tested against the planes around them.
    for (V3D_POLYLIST& P : planes) {
        if (!P.polygon || is_flat_plane(&P))
            continue;
        V3D_POLYGON& pv = *P.polygon;
        int np = pv.count();
        for (int i = 0; i < np; ++i) {
            V3D_POINT& v0 = pv[i];
            const V3D_POINT& v1 = pv[(i + 1) % np];
            if (v0.w == EDGE_NONE && is_level(v0, v1) && edge_under_plane(v0, v1, planes, &P) == 1)
                v0.w = EDGE_HEADWALL;
        }
    }
}
