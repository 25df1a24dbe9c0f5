#include "estimating/detailmap.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <set>

#include "estimating/detailpieces.h"
#include "estimating/planekey.h"
#include "geometry/conventions.h"
#include "geometry/edgetags.h"
#include "geometry/plan_scale.h"
#include "geometry/plangeom.h"
#include "geometry/planecut.h"
#include "materials/details.h"
#include "model/message.h"
#include "model/points.h"

namespace {

constexpr double EPS = geom::EPS;

V3D_POINT plan(const V3D_POINT& p) { return {p.x, p.y, 0.0, p.w}; }

// Parameter of p on the plan segment a-b, -1 when off it.
bool on_plan_segment(const V3D_POINT& a, const V3D_POINT& b, const V3D_POINT& p)
{
    return pnt_on_segment(vec_sub(plan(b), plan(a)), plan(a), plan(p)) >= 0.0;
}
bool on_3d_segment(const V3D_POINT& a, const V3D_POINT& b, const V3D_POINT& p)
{
    const V3D_POINT d{b.x - a.x, b.y - a.y, b.z - a.z, 1.0};
    // Planes that share an edge hold the same corners: an end of a segment
    // that is not a point lies on it (as pnt_on_segment finds, at 0 or 1).
    auto same = [](const V3D_POINT& u, const V3D_POINT& v) { return u.x == v.x && u.y == v.y && u.z == v.z; };
    if (same(p, a) || same(p, b)) {
        if (std::fabs(d.x) > EPS || std::fabs(d.y) > EPS || std::fabs(d.z) > EPS)
            return true;
    }
    return pnt_on_segment(d, a, p) >= 0.0;
}
bool plan_equal(const V3D_POINT& a, const V3D_POINT& b) { return vec_distance(plan(a), plan(b)) < EPS; }
bool same_3d(const V3D_POINT& a, const V3D_POINT& b) { return vec_distance(a, b) < EPS; }

V3D_POINT model_of(const POINT_REC& p)
{
    const double upf = world_units_per_foot();
    return {(world_corner_x() - p.x) / upf, (world_corner_y() - p.y) / upf, 0.0, 0.0};
}
PNT2D world_of(double x, double y)
{
    const double upf = world_units_per_foot();
    return {world_corner_x() - x * upf, world_corner_y() - y * upf, 0};
}

struct EdgeRole {
    double tag;
    int kind;  // DETAIL_KIND code
    bool shared;
};
constexpr EdgeRole ROLES[] = {
    {EDGE_RIDGE, 1, true},      {EDGE_HIP, 2, true},       {EDGE_VALLEY, 3, true},   {EDGE_EAVE, 4, false},
    {EDGE_TRANSITION, 5, true}, {EDGE_RAKE, 6, false},     {EDGE_SIDEWALL, 7, false}, {EDGE_HEADWALL, 8, false},
};
const EdgeRole* role_of(double tag)
{
    for (const EdgeRole& r : ROLES) {
        if (r.tag == tag)
            return &r;
    }
    return nullptr;
}

// Runs through the current section's detail runs and those connected after
// it, each section made current in turn; the given section is current at
// the end.
template <typename Fn>
void for_connected_sections(int first_section, Fn fn)
{
    std::set<int> seen;
    int number = first_section;
    while (number != -1 && seen.insert(number).second) {
        SECT_REC rec;
        if (s_get_rec(number, rec) == -1 || !start_sec(0, number))
            break;
        fn(rec);
        number = rec.next_connected;
    }
}

// The runs of any section, read with that section made current for a
// moment.
std::vector<DRAWN_DETAIL_RUN> runs_of(int section_no)
{
    SECT_NODE* saved = current_section();
    std::vector<DRAWN_DETAIL_RUN> runs;
    if (start_sec(0, section_no))
        runs = read_detail_runs();
    set_current_section(saved);
    return runs;
}

struct Mapper {
    const PlaneList& planes;
    DetailSegmentList& segments;
    int material = -1;
    int run = 0;
    V3D_POINT start{}, end{};
    bool mapped = false;

    void add(const V3D_POINT& a, const V3D_POINT& b, double angle)
    {
        add_detail_segment(segments, a.x, a.y, a.z, b.x, b.y, b.z, material, 0, angle, run);
    }

    double edge_angle(const V3D_POLYLIST& plane, int i)
    {
        double angle = 0.0;
        if (detail_angle_by_type(plane, material, angle))
            return angle;
        return detail_angle_at_edge(planes, plane, i);
    }

    void edge_pass()
    {
        for (const V3D_POLYLIST& plane : planes) {
            if (mapped)
                return;
            if (!plane.polygon)
                continue;
            const V3D_POLYGON& poly = *plane.polygon;
            const int n = poly.count();
            for (int i = 0; i < n && !mapped; ++i) {
                const V3D_POINT I = poly[i], J = poly[(i + 1) % n];
                if ((plan_equal(I, start) && plan_equal(J, end)) || (plan_equal(J, start) && plan_equal(I, end))) {
                    add(I, J, edge_angle(plane, i));
                    mapped = true;
                    break;
                }
                const bool s_on = on_plan_segment(I, J, start), e_on = on_plan_segment(I, J, end);
                if (!s_on && !e_on)
                    continue;
                V3D_POINT nrm;
                plane_normal(plane, nrm);
                start.z = plane_z_at(nrm, I, start.x, start.y);
                end.z = plane_z_at(nrm, I, end.x, end.y);
                if (s_on && e_on) {
                    add(start, end, edge_angle(plane, i));
                    mapped = true;
                    break;
                }
                if (e_on) {
                    if (on_plan_segment(start, end, I) && !same_3d(I, end)) {
                        add(I, end, edge_angle(plane, i));
                        end = I;
                    } else if (on_plan_segment(start, end, J) && !same_3d(J, end)) {
                        add(end, J, edge_angle(plane, i));
                        end = J;
                    }
                } else {
                    if (on_plan_segment(start, end, I) && !same_3d(I, start)) {
                        add(I, start, edge_angle(plane, i));
                        start = I;
                    } else if (on_plan_segment(start, end, J) && !same_3d(J, start)) {
                        add(start, J, edge_angle(plane, i));
                        start = J;
                    }
                }
                if (same_3d(start, end))
                    mapped = true;
            }
        }
    }

    void interior_pass()
    {
        for (const V3D_POLYLIST& plane : planes) {
            if (mapped)
                return;
            if (!plane.polygon)
                continue;
            V3D_POINT d = vec_sub(plan(end), plan(start));
            if (vec_length(d) < EPS)
                return;
            V3D_POINT cut_normal{d.y, -d.x, 0.0, 1.0};
            vec_normalize(cut_normal);
            CutlineList pieces = make_cutlines(plane, cut_normal, plan(start), 1);
            if (pieces.empty())
                continue;
            {
                V3D_POINT pd = vec_sub(plan(pieces.front().p1), plan(pieces.front().p0));
                if (vec_dot(vec_unit(pd), vec_unit(d)) <= geom::PARALLEL_COS)
                    std::swap(start, end);
            }
            V3D_POINT nrm;
            plane_normal(plane, nrm);
            double type_angle = 0.0;
            if (!detail_angle_by_type(plane, material, type_angle))
                type_angle = 0.0;
            for (const V3D_CUTLINE& piece : pieces) {
                const bool s_on = on_plan_segment(piece.p0, piece.p1, start);
                const bool e_on = on_plan_segment(piece.p0, piece.p1, end);
                if (!s_on && !e_on)
                    continue;
                start.z = plane_z_at(nrm, piece.p0, start.x, start.y);
                end.z = plane_z_at(nrm, piece.p0, end.x, end.y);
                if (s_on && e_on) {
                    add(start, end, type_angle);
                    mapped = true;
                    break;
                }
                if (s_on) {
                    add(start, piece.p1, type_angle);
                    start = piece.p1;
                } else {
                    add(piece.p0, end, type_angle);
                    end = piece.p0;
                }
            }
            free_segments(pieces);
            if (same_3d(start, end))
                mapped = true;
        }
    }
};

}  // namespace

double plane_eave_angle(const V3D_POINT& n)
{
    V3D_POINT nh{n.x, n.y, 0.0, 1.0};
    if (vec_length(nh) < EPS)
        return 90.0;
    double c = vec_dot(n, vec_unit(nh));
    return std::acos(std::fmax(-1.0, std::fmin(1.0, c))) * geom::RAD_TO_DEG;
}

double angle_between_planes(const V3D_POINT& n1, const V3D_POINT& n2, const V3D_POINT& edge_dir)
{
    auto up = [&](const V3D_POINT& n) {
        V3D_POINT u;
        vec_cross(edge_dir, n, u);
        if (u.z < 0.0)
            u = vec_scale(u, -1.0);
        return vec_unit(u);
    };
    double c = vec_dot(up(n1), up(n2));
    return std::acos(std::fmax(-1.0, std::fmin(1.0, c))) * geom::RAD_TO_DEG;
}

std::vector<DRAWN_DETAIL_RUN> read_detail_runs()
{
    std::vector<DRAWN_DETAIL_RUN> runs;
    SECT_NODE* cur = current_section();
    if (!cur)
        return runs;
    std::set<int> seen;
    POINT_REC rec;
    DRAWN_DETAIL_RUN run;
    int id = cur->first_id[static_cast<std::size_t>(point_list_slot(PL_DETAILS))];
    while (id != -1 && seen.insert(id).second && get_mem_rec(PL_DETAILS, id, rec) != -1) {
        if (is_separator(rec)) {
            run.code = static_cast<int>(rec.y);
            runs.push_back(std::move(run));
            run = DRAWN_DETAIL_RUN{};
        } else {
            run.points.push_back(rec);
        }
        id = rec.next_id;
    }
    return runs;
}

int detail_angle_by_type(const V3D_POLYLIST& plane, int material, double& angle)
{
    std::string abbreviation;
    int color = 0;
    std::int16_t kind = 0;
    get_detail_typeinfo(material, abbreviation, color, kind);
    V3D_POINT n;
    plane_normal(plane, n);
    const double e = plane_eave_angle(n);
    switch (kind) {
    case 4:
    case 8: angle = 180.0 - e; return 1;
    case 6:
    case 7: angle = 90.0; return 1;
    case 9: angle = e; return 1;
    default: return 0;
    }
}

double detail_angle_at_edge(const PlaneList& planes, const V3D_POLYLIST& plane, int edge)
{
    V3D_POINT n;
    plane_normal(plane, n);
    if (!plane.polygon || plane.polygon->count() < 2)
        return 180.0 - plane_eave_angle(n);
    const V3D_POLYGON& poly = *plane.polygon;
    const V3D_POINT a = poly[edge], b = poly[(edge + 1) % poly.count()];
    for (const V3D_POLYLIST& other : planes) {
        if (&other == &plane || !other.polygon)
            continue;
        const V3D_POLYGON& op = *other.polygon;
        for (int j = 0; j < op.count(); ++j) {
            if (same_3d(op[j], b) && same_3d(op[(j + 1) % op.count()], a)) {
                V3D_POINT m;
                plane_normal(other, m);
                return angle_between_planes(n, m, vec_unit(vec_sub(b, a)));
            }
        }
    }
    return 180.0 - plane_eave_angle(n);
}

namespace {

// The drawn runs of a section's connection chain that stand in place of an
// automatic detail: two-point runs whose code overrides (world units and
// model feet).
struct OverrideRun {
    V3D_POINT a, b;
    PNT2D pa, pb;
};

void section_override_runs(int section_no, std::vector<OverrideRun>& out)
{
    out.clear();
    SECT_REC rec;
    if (s_get_rec(section_no, rec) == -1)
        return;
    s_chain_head(rec);
    std::set<int> visited;
    int number = rec.number;
    while (number != -1 && visited.insert(number).second) {
        for (const DRAWN_DETAIL_RUN& run : runs_of(number)) {
            if (run.points.size() != 2)
                continue;
            if (!read_detail_code(run.code).override)
                continue;
            out.push_back({model_of(run.points[0]), model_of(run.points[1]),
                           PNT2D{run.points[0].x, run.points[0].y, 0}, PNT2D{run.points[1].x, run.points[1].y, 0}});
        }
        SECT_REC r;
        if (s_get_rec(number, r) == -1)
            break;
        number = r.next_connected;
    }
}

bool edge_in_runs(const std::vector<OverrideRun>& runs, double fx, double fy, double tx, double ty)
{
    if (runs.empty())
        return false;
    const V3D_POINT ef{fx, fy, 0.0, 0.0}, et{tx, ty, 0.0, 0.0};
    const PNT2D wf = world_of(fx, fy), wt = world_of(tx, ty);
    for (const OverrideRun& run : runs) {
        if (on_plan_segment(run.a, run.b, ef) && on_plan_segment(run.a, run.b, et))
            return true;
        if ((pnts_equal(run.pa, wf) && pnts_equal(run.pb, wt)) || (pnts_equal(run.pa, wt) && pnts_equal(run.pb, wf)))
            return true;
    }
    return false;
}

// A node's override runs, read when an edge first asks: the section's
// point lists do not change while its details are collected.
class NodeOverrides {
public:
    explicit NodeOverrides(int section_no) : section_no_(section_no) {}
    bool covers(double fx, double fy, double tx, double ty)
    {
        if (!read_) {
            section_override_runs(section_no_, runs_);
            read_ = true;
        }
        return edge_in_runs(runs_, fx, fy, tx, ty);
    }

private:
    int section_no_;
    bool read_ = false;
    std::vector<OverrideRun> runs_;
};

// Two unit directions whose dot product passes PARALLEL_COS differ by less
// than sqrt(2 (1 - PARALLEL_COS)), about 0.0142, in every coordinate. Each
// shared edge keeps the bucket of the x of its direction, in steps of
// DIR_WINDOW: an edge need only be tried against those in the buckets
// within DIR_WINDOW of its own x, the others cannot pass.
constexpr double DIR_WINDOW = 0.02;
constexpr int DIR_BUCKETS = 101;  // x from -1 to 1
constexpr int ANY_DIR = -1;       // not a unit direction (zero or broken): tried by every edge

bool is_unit(const V3D_POINT& u) { return std::fabs(u.x * u.x + u.y * u.y + u.z * u.z - 1.0) <= 1e-9; }
// Rises with x.
int dir_bucket(double x)
{
    const double b = (x + 1.0) * (1.0 / DIR_WINDOW);
    return !(b >= 0.0) ? 0 : b >= DIR_BUCKETS - 1 ? DIR_BUCKETS - 1 : static_cast<int>(b);
}

// An automatic detail found along an edge: its stretch, bend angle and
// DETAIL_KIND.
struct FoundDetail {
    double fx, fy, fz, tx, ty, tz;
    double angle;
    int kind;
};

// An edge of a sloped plane in a role two planes share, with its direction
// reversed (from its end to its start): a node's edges of one role are
// matched against each other. The first stretch an edge finds along another
// plane keeps its bend angle for when that plane's edge finds it back.
struct SharedEdge {
    const V3D_POLYLIST* plane;
    V3D_POINT c, d;
    V3D_POINT back;
    int bucket = ANY_DIR;  // of back.x
    int partner = -1;  // the other edge of the kept stretch, -1 none
    V3D_POINT from{}, to{};
    double angle = 0.0;  // angle_between_planes of this edge's plane and the partner's along from-to
};

bool same_bits(const V3D_POINT& u, const V3D_POINT& v)
{
    return std::bit_cast<std::uint64_t>(u.x) == std::bit_cast<std::uint64_t>(v.x) &&
           std::bit_cast<std::uint64_t>(u.y) == std::bit_cast<std::uint64_t>(v.y) &&
           std::bit_cast<std::uint64_t>(u.z) == std::bit_cast<std::uint64_t>(v.z);
}

// True when no end of either segment can lie on the other as on_3d_segment
// finds it (within EPS of the segment, up to EPS of its length past its
// end): their plan boxes, widened by more than that, stand apart. Not when
// any coordinate is not a number (the widening is not one then).
bool boxes_apart(const V3D_POINT& a, const V3D_POINT& b, const V3D_POINT& c, const V3D_POINT& d)
{
    auto apart = [](double a, double b, double c, double d) {
        const double lo1 = a < b ? a : b, hi1 = a < b ? b : a;
        const double lo2 = c < d ? c : d, hi2 = c < d ? d : c;
        const double slack =
            2.0 * EPS * (1.0 + (hi1 - lo1) + (hi2 - lo2)) + 1e-12 * (std::fabs(lo1) + std::fabs(hi1));
        return lo2 - hi1 > slack || lo1 - hi2 > slack;
    };
    return apart(a.x, b.x, c.x, d.x) || apart(a.y, b.y, c.y, d.y);
}

// The angle of the stretch from-to between the plane of edge own and that of
// edge other, when other worked it out for the same stretch the other way
// round. Reversing the direction negates the cross products bit for bit (but
// for the signs of zeros); with their z not 0 both are turned up alike, so
// the dot product and the angle are the same.
bool angle_found_back(const std::vector<SharedEdge>& list, int other, int own, const V3D_POINT& from,
                      const V3D_POINT& to, double& angle)
{
    const SharedEdge& e = list[static_cast<std::size_t>(other)];
    if (e.partner != own || !same_bits(e.from, to) || !same_bits(e.to, from))
        return false;
    angle = e.angle;
    return true;
}
void keep_angle(SharedEdge& own, int other, const V3D_POINT& from, const V3D_POINT& to, const V3D_POINT& dir,
                const V3D_POINT& n1, const V3D_POINT& n2, double angle)
{
    if (own.partner >= 0)
        return;
    // The z of angle_between_planes's cross products: at or near 0 the
    // reversed direction may be turned up the other way.
    constexpr double TINY = 1e-100;
    if (!(std::fabs(dir.x * n1.y - dir.y * n1.x) > TINY) || !(std::fabs(dir.x * n2.y - dir.y * n2.x) > TINY))
        return;
    own.partner = other;
    own.from = from;
    own.to = to;
    own.angle = angle;
}

}  // namespace

int edge_has_section_detail(int section_no, double fx, double fy, double tx, double ty)
{
    std::vector<OverrideRun> runs;
    section_override_runs(section_no, runs);
    return edge_in_runs(runs, fx, fy, tx, ty) ? 1 : 0;
}

namespace {

// The automatic details along the tagged edges of the planes, in the order
// they are added: the stretches with their kinds and bend angles, before the
// drawn runs that stand in place of some are taken out.
void find_edge_details(const PlaneList& planes, std::vector<FoundDetail>& found)
{
    found.clear();
    // Kept between calls: a plan drawing asks once per section.
    static std::vector<const V3D_POLYLIST*> sloped;
    static std::array<std::vector<SharedEdge>, std::size(ROLES)> shared;
    sloped.clear();
    for (auto& list : shared)
        list.clear();
    for (const V3D_POLYLIST& P : planes) {
        if (!P.polygon || is_flat_plane(&P))
            continue;
        sloped.push_back(&P);
        const V3D_POLYGON& pp = *P.polygon;
        const int pc = pp.count();
        for (int j = 0; j < pc; ++j) {
            const EdgeRole* role = role_of(pp[j].w);
            if (!role || !role->shared)
                continue;
            const V3D_POINT& c = pp[j];
            const V3D_POINT& d = pp[(j + 1) % pc];
            const V3D_POINT back = vec_unit({c.x - d.x, c.y - d.y, c.z - d.z, 1.0});
            shared[static_cast<std::size_t>(role - ROLES)].push_back(
                {&P, c, d, back, is_unit(back) ? dir_bucket(back.x) : ANY_DIR});
        }
    }
    // The planes' own shared edges come again in the order they were listed.
    std::array<int, std::size(ROLES)> next{};
    for (const V3D_POLYLIST* plane : sloped) {
        const V3D_POLYLIST& N = *plane;
        V3D_POINT nn;
        plane_normal(N, nn);
        const V3D_POLYGON& poly = *N.polygon;
        const int count = poly.count();
        int dormer = -1;  // is_dormer_plane(N), asked once
        bool have_eave = false;
        double eave = 0.0;  // 180 - e, asked once
        for (int i = 0; i < count; ++i) {
            const EdgeRole* role = role_of(poly[i].w);
            if (!role)
                continue;
            const V3D_POINT a = poly[i], b = poly[(i + 1) % count];
            if (!role->shared) {
                double angle = 90.0;  // rakes and sidewalls
                if (role->kind != 6 && role->kind != 7) {
                    if (!have_eave) {
                        eave = 180.0 - plane_eave_angle(nn);
                        have_eave = true;
                    }
                    angle = eave;
                }
                found.push_back({a.x, a.y, a.z, b.x, b.y, b.z, angle, role->kind});
                continue;
            }
            std::vector<SharedEdge>& list = shared[static_cast<std::size_t>(role - ROLES)];
            const int own = next[static_cast<std::size_t>(role - ROLES)]++;
            // This edge's direction: its listed direction turned round, the
            // same unit vector up to the signs of zeros.
            const SharedEdge& own_edge = list[static_cast<std::size_t>(own)];
            const V3D_POINT ab{-own_edge.back.x, -own_edge.back.y, -own_edge.back.z, 1.0};
            int first = 0, last = DIR_BUCKETS - 1;
            if (own_edge.bucket != ANY_DIR) {
                first = dir_bucket(ab.x - DIR_WINDOW);
                last = dir_bucket(ab.x + DIR_WINDOW);
            }
            const int listed = static_cast<int>(list.size());
            for (int k = 0; k < listed; ++k) {
                const int key = list[static_cast<std::size_t>(k)].bucket;
                if ((key < first || key > last) && key != ANY_DIR)
                    continue;
                const SharedEdge& edge = list[static_cast<std::size_t>(k)];
                if (edge.plane == &N)
                    continue;
                // vec_dot, written out for the compiler to keep in the loop.
                if (edge.back.x * ab.x + edge.back.y * ab.y + edge.back.z * ab.z <= geom::PARALLEL_COS)
                    continue;
                const V3D_POLYLIST& P = *edge.plane;
                const V3D_POINT c = edge.c, d = edge.d;
                if (dormer < 0)
                    dormer = is_dormer_plane(N) ? 1 : 0;
                V3D_POINT from, to;
                bool part = true;
                if (dormer == 1) {
                    from = a;
                    to = b;
                } else if (boxes_apart(a, b, c, d)) {
                    part = false;
                } else if (on_3d_segment(a, b, c) && on_3d_segment(a, b, d)) {
                    from = c;
                    to = d;
                } else if (on_3d_segment(c, d, a) && on_3d_segment(c, d, b)) {
                    from = a;
                    to = b;
                } else if (on_3d_segment(a, b, d) && on_3d_segment(c, d, b)) {
                    from = d;
                    to = b;
                } else if (on_3d_segment(a, b, c) && on_3d_segment(c, d, a)) {
                    from = c;
                    to = a;
                } else {
                    part = false;
                }
                const V3D_POINT span{to.x - from.x, to.y - from.y, to.z - from.z, 1.0};
                if (!part || std::sqrt(span.x * span.x + span.y * span.y + span.z * span.z) < EPS)
                    continue;
                double angle = 0.0;
                if (!angle_found_back(list, k, own, from, to, angle)) {
                    V3D_POINT pn;
                    plane_normal(P, pn);
                    const V3D_POINT dir = vec_unit(span);
                    angle = angle_between_planes(nn, pn, dir);
                    keep_angle(list[static_cast<std::size_t>(own)], k, from, to, dir, nn, pn, angle);
                }
                if (role->kind == 5)
                    angle = 180.0 - angle;
                found.push_back({from.x, from.y, from.z, to.x, to.y, to.z, angle, role->kind});
            }
        }
    }
}

// What a section's node gave last: the same planes give the same details,
// and a full redraw hands every section's planes, mostly unchanged.
struct EdgeDetailMemo {
    PLANES_KEY key;  // of the planes the details were found on
    std::vector<FoundDetail> found;
};

}  // namespace

void collect_edge_details(const INF_REC& defaults, const V3D_SECTLIST& node, DetailSegmentList& segments)
{
    if (node.owner == OWNER_GROUP_OBJECT || node.kind == SK_CONE || node.kind == SK_BARREL ||
        node.kind == SK_DOME || node.kind == SK_BARREL_DORMER)
        return;
    // An edge gives a segment only with a detail material for its kind:
    // with none at all, there is nothing to look for.
    if (std::none_of(defaults.detail_material.begin(), defaults.detail_material.end(),
                     [](std::int16_t material) { return material >= 0; }))
        return;
    static std::vector<EdgeDetailMemo> memos;  // by section number
    static std::vector<FoundDetail> unkept;
    const std::vector<FoundDetail>* found = &unkept;
    if (node.section_no >= 0) {
        const auto at = static_cast<std::size_t>(node.section_no);
        if (memos.size() <= at)
            memos.resize(at + 1);
        EdgeDetailMemo& memo = memos[at];
        PLANES_KEY scratch;
        const PLANES_KEY& key = node_planes_key(node, scratch);
        if (!(memo.key == key)) {
            memo.key = key;
            find_edge_details(node.planes, memo.found);
        }
        found = &memo.found;
    } else {
        find_edge_details(node.planes, unkept);
    }
    NodeOverrides overrides(node.section_no);
    for (const FoundDetail& f : *found) {
        if (overrides.covers(f.fx, f.fy, f.tx, f.ty))
            continue;
        add_detail_segment(segments, f.fx, f.fy, f.fz, f.tx, f.ty, f.tz,
                           defaults.detail_material[static_cast<std::size_t>(f.kind - 1)], f.kind, f.angle, -1);
    }
}

void map_section_details(const SECT_REC& section, const V3D_SECTLIST& node, DetailSegmentList& segments)
{
    for_connected_sections(section.number, [&](const SECT_REC&) {
        std::vector<DRAWN_DETAIL_RUN> runs = read_detail_runs();
        for (std::size_t b = 0; b < runs.size(); ++b) {
            const DRAWN_DETAIL_RUN& run = runs[b];
            if (run.points.empty())
                continue;
            const int material = read_detail_code(run.code).material;
            if (material < 0)
                continue;
            Mapper m{node.planes, segments};
            m.material = material;
            m.run = ++detail_run_counter();
            m.start = model_of(run.points.front());
            m.end = model_of(run.points.back());
            m.edge_pass();
            m.interior_pass();
            if (!m.mapped) {
                char text[160];
                std::snprintf(text, sizeof text, "Detail %d was not completely mapped to section %s",
                              static_cast<int>(b), node.name.c_str());
                show_message(text);
            }
        }
    });
    start_sec(0, section.number);
}
