#include "geometry/kernel3d.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <optional>
#include <set>
#include <unordered_map>

#include "geometry/conventions.h"
#include "model/message.h"

using geom::EPS;
using geom::PARALLEL_COS;

// ---- Records --------------------------------------------------------------

V3D_CUTLINE::V3D_CUTLINE(const V3D_CUTLINE& other)
    : p0(other.p0), p1(other.p1), partner(nullptr), done(other.done), style(other.style),
      word1(other.word1), word2(other.word2)
{
}

V3D_CUTLINE& V3D_CUTLINE::operator=(const V3D_CUTLINE& other)
{
    if (this != &other) {
        unlink_partner();
        p0 = other.p0;
        p1 = other.p1;
        done = other.done;
        style = other.style;
        word1 = other.word1;
        word2 = other.word2;
    }
    return *this;
}

void V3D_CUTLINE::unlink_partner()
{
    if (partner) {
        if (partner->partner == this)
            partner->partner = nullptr;
        partner = nullptr;
    }
}

void V3D_CUTLINE::link(V3D_CUTLINE& a, V3D_CUTLINE& b)
{
    a.unlink_partner();
    b.unlink_partner();
    a.partner = &b;
    b.partner = &a;
}

V3D_POLYLIST::V3D_POLYLIST(V3D_POLYLIST&& other) noexcept
    : id(other.id), kind(other.kind), group(other.group), partial_offset(other.partial_offset),
      tile_offset(other.tile_offset), partial_placement(other.partial_placement),
      sequence(other.sequence), sequence_index(other.sequence_index),
      polygon(std::move(other.polygon)), normal(other.normal),
      cutlines(std::move(other.cutlines)), group_prev(other.group_prev),
      group_next(other.group_next)
{
    if (group_prev)
        group_prev->group_next = this;
    if (group_next)
        group_next->group_prev = this;
    other.group_prev = nullptr;
    other.group_next = nullptr;
}

V3D_POLYLIST::~V3D_POLYLIST()
{
    if (group_prev && group_prev->group_next != this)
        group_prev = nullptr;
    if (group_next && group_next->group_prev != this)
        group_next = nullptr;
    leave_group_chain(*this);
}

void V3D_POLYLIST::copy_attributes_from(const V3D_POLYLIST& other)
{
    id = other.id;
    partial_offset = other.partial_offset;
    tile_offset = other.tile_offset;
    partial_placement = other.partial_placement;
    sequence = other.sequence;
    sequence_index = other.sequence_index;
}

// ---- Vectors and angles -------------------------------------------------

void vec_copy(const V3D_POINT& src, V3D_POINT& dst)
{
    dst.x = src.x;
    dst.y = src.y;
    dst.z = src.z;
    dst.w = 1.0;
}

void vec_transform(V3D_POINT& p, const V3D_MATRIX& m)
{
    const double in[4] = {p.x, p.y, p.z, p.w};
    double out[4];
    for (int c = 0; c < 4; ++c)
        out[c] = in[0] * m.m[c] + in[1] * m.m[4 + c] + in[2] * m.m[8 + c] + in[3] * m.m[12 + c];
    p = {out[0], out[1], out[2], out[3]};
}

double sin_deg(double a) { return std::sin(a * M_PI * (1.0 / 180.0)); }
double cos_deg(double a) { return std::cos(a * M_PI * (1.0 / 180.0)); }
double tan_deg(double a) { return std::tan(a * M_PI * (1.0 / 180.0)); }

V3D_POINT vec_unit(const V3D_POINT& a)
{
    V3D_POINT u{a.x, a.y, a.z, 1.0};
    vec_normalize(u);
    return u;
}

// ---- Polygons and planes --------------------------------------------------

PolygonPtr create_polygon(int n, int allow_small)
{
    if (n <= 0 || (n <= 2 && !allow_small))
        return nullptr;
    auto poly = std::make_unique<V3D_POLYGON>();
    poly->vertices.resize(static_cast<std::size_t>(n));
    return poly;
}

int update_polygon(V3D_POLYGON* poly, int i, double x, double y, double z, double w)
{
    if (!poly)
        return 0;
    if (i < 0 || i >= poly->count()) {
        show_stringmsg(MSG_INDEX_OUT_OF_BOUNDS, "update_polygon");
        return 0;
    }
    (*poly)[i] = {x, y, z, w};
    return 1;
}

void free_polygon(PolygonPtr& poly) { poly.reset(); }

void polygon_normal(const V3D_POLYGON* poly, V3D_POINT& out)
{
    out = {0.0, 0.0, -1.0, 1.0};
    if (!poly || poly->count() < 3)
        return;
    static const double thresholds[] = {5.0, 1.0, 0.1, 0.01, 0.001, 0.0001, 0.0};
    int n = poly->count();
    for (double threshold : thresholds) {
        for (int k = 0; k < n; ++k) {
            const V3D_POINT& a = (*poly)[k];
            const V3D_POINT& b = (*poly)[(k + 1) % n];
            const V3D_POINT& c = (*poly)[(k + 2) % n];
            V3D_POINT cross;
            vec_cross(vec_sub(b, a), vec_sub(c, b), cross);
            // The length serves the test and the division alike.
            const double len = vec_length(cross);
            if (len > threshold) {
                cross.x /= len;
                cross.y /= len;
                cross.z /= len;
                if (cross.z > 0.0)
                    cross = {-cross.x, -cross.y, -cross.z, 1.0};
                cross.w = 1.0;
                out = cross;
                return;
            }
        }
    }
}

int polygon_avg_normal(const V3D_POLYGON* poly, V3D_POINT& out)
{
    if (!poly || poly->count() < 3) {
        out = {0.0, 0.0, -1.0, 1.0};
        return 1;
    }
    int n = poly->count();
    V3D_POINT sum{0.0, 0.0, 0.0, 1.0};
    int used = 0;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            for (int k = j + 1; k < n; ++k) {
                V3D_POINT c;
                vec_cross(vec_sub((*poly)[j], (*poly)[i]), vec_sub((*poly)[k], (*poly)[j]), c);
                if (vec_length(c) <= 5.0)
                    continue;
                vec_normalize(c);
                if (c.z > 0.0)
                    c = vec_scale(c, -1.0);
                sum = vec_add(sum, c);
                ++used;
            }
    if (used == 0) {
        polygon_normal(poly, out);
        return 1;
    }
    sum = vec_scale(sum, 1.0 / used);
    vec_normalize(sum);
    sum.w = 1.0;
    out = sum;
    return 1;
}

void plane_normal(const V3D_POLYLIST& plane, V3D_POINT& out)
{
    out = plane.normal;
    out.w = 1.0;
}

void horizontal_dir(const V3D_POINT& n, V3D_POINT& out)
{
    if (std::fabs(n.x) < EPS && std::fabs(n.y) < EPS) {
        out = {1.0, 0.0, 0.0, 1.0};
        return;
    }
    V3D_POINT d{-n.y, n.x, 0.0, 1.0};
    vec_normalize(d);
    out = d;
}

void plane_horizontal_dir(const V3D_POLYLIST& plane, V3D_POINT& normal_out, V3D_POINT& dir_out)
{
    polygon_horizontal_dir(plane.normal, plane.polygon.get(), normal_out, dir_out);
}

void polygon_horizontal_dir(const V3D_POINT& normal, const V3D_POLYGON* polygon, V3D_POINT& normal_out,
                            V3D_POINT& dir_out)
{
    normal_out = normal;
    normal_out.w = 1.0;
    bool level = std::fabs(normal_out.x) < EPS && std::fabs(normal_out.y) < EPS;
    if (!level) {
        horizontal_dir(normal_out, dir_out);
        return;
    }
    dir_out = {1.0, 0.0, 0.0, 1.0};
    if (!polygon)
        return;
    const V3D_POLYGON& poly = *polygon;
    int n = poly.count();
    for (int i = 0; i < n; ++i) {
        if (poly[i].w == EDGE_FLAT_REFERENCE) {
            V3D_POINT d = vec_sub(poly[(i + 1) % n], poly[i]);
            vec_normalize(d);
            d.w = 1.0;
            dir_out = d;
            return;
        }
    }
}

double plane_z_at(const V3D_POINT& n, const V3D_POINT& p, double x, double y)
{
    if (std::fabs(n.z) < EPS)
        return 0.0;
    return p.z - ((x - p.x) * n.x + (y - p.y) * n.y) / n.z;
}

int planar_position(const V3D_POLYGON* poly, const V3D_POINT& n, const V3D_POINT& p)
{
    if (!poly) {
        show_stringmsg(MSG_NULL_POINTER, "planar_position");
        return -1;
    }
    double d = vec_dot(n, p);
    bool front = false, behind = false;
    for (const V3D_POINT& v : poly->vertices) {
        double e = vec_dot(n, v);
        if (e > d + EPS)
            front = true;
        else if (e < d - EPS)
            behind = true;
        if (front && behind)
            return 2;
    }
    return front ? 0 : 1;
}

namespace {

// Which way the corner a -> b (unit vectors) turns seen from +z: 1 left,
// -1 right, 0 for a skipped corner; sets stop when the cross product's z
// is exactly 0. dot gets a.b.
int corner_turn_sign(const V3D_POINT& a, const V3D_POINT& b, double& dot, bool& stop)
{
    dot = vec_dot(a, b);
    if (!(dot > -PARALLEL_COS && dot < PARALLEL_COS))
        return 0;
    V3D_POINT c;
    vec_cross(a, b, c);
    if (c.z == 0.0) {
        stop = true;
        return 0;
    }
    return c.z > 0.0 ? 1 : -1;
}

constexpr int UNCLEAR_TURN = 2;

// corner_turn_sign of the corner between the edges d and e (not unit
// vectors) where the edges tell it beyond any rounding of their unit
// vectors: the cosine clear of PARALLEL_COS and the cross product's z
// clear of 0 by far more than rounding moves them; UNCLEAR_TURN otherwise.
int corner_turn_plain(const V3D_POINT& d, const V3D_POINT& e)
{
    const double dd = d.x * d.x + d.y * d.y + d.z * d.z;
    const double ee = e.x * e.x + e.y * e.y + e.z * e.z;
    const double lengths = dd * ee;
    if (!(lengths > 1e-200 && lengths < 1e200))
        return UNCLEAR_TURN;
    const double dot = d.x * e.x + d.y * e.y + d.z * e.z;
    const double cos_squared = dot * dot;
    constexpr double MARGIN = 1e-9;
    if (cos_squared > (PARALLEL_COS + MARGIN) * (PARALLEL_COS + MARGIN) * lengths)
        return 0;
    if (!(cos_squared < (PARALLEL_COS - MARGIN) * (PARALLEL_COS - MARGIN) * lengths))
        return UNCLEAR_TURN;
    const double xy = d.x * e.y, yx = d.y * e.x;
    const double size = std::fabs(xy) + std::fabs(yx);
    if (!(size * size > 1e-100 * lengths))
        return UNCLEAR_TURN;
    const double z = xy - yx;
    if (std::fabs(z) <= 1e-12 * size)
        return UNCLEAR_TURN;
    return z > 0.0 ? 1 : -1;
}

// Signed turning of the corner a -> b: +acos for a left turn, -acos for a
// right turn, 0 for a skipped corner (stop as corner_turn_sign sets it).
double corner_turn(const V3D_POINT& a, const V3D_POINT& b, bool& stop)
{
    double dot = 0.0;
    const int sign = corner_turn_sign(a, b, dot, stop);
    if (sign == 0)
        return 0.0;
    return sign > 0 ? std::acos(dot) : -std::acos(dot);
}

}  // namespace

void orient_polygon(V3D_POLYGON* poly, int want_ccw, AttrArray* attrs, bool* settled)
{
    // Turned the other way, each corner turns the other way bit for bit
    // (its edges negated), and a rotation only changes the order of the
    // corners: only a sum of their angles can come out otherwise.
    if (settled)
        *settled = false;
    if (!poly || poly->count() < 3)
        return;
    if (geom::refuse_oversize("orient_polygon", poly->vertices.size()))
        return;
    const int n = poly->count();
    const V3D_POLYGON& v = *poly;
    // The turning at each corner, the corner at vertex i + 1 first and the
    // one at vertex 0 last. The sum's sign is all that is asked: when every
    // corner turns the same way it is that way, and the angles are summed
    // only for a polygon whose corners turn both ways. Most corners tell
    // their way from the edges alone; the others by the edges' unit vectors.
    bool stop = false, left = false, right = false;
    const V3D_POINT first_edge = vec_sub(v[1], v[0]);
    V3D_POINT edge = first_edge;
    for (int i = 0; i < n; ++i) {
        const V3D_POINT next = i + 1 < n ? vec_sub(v[(i + 2) % n], v[i + 1]) : first_edge;
        int turn = corner_turn_plain(edge, next);
        if (turn == UNCLEAR_TURN) {
            double dot = 0.0;
            turn = corner_turn_sign(vec_unit(edge), vec_unit(next), dot, stop);
            if (stop) {
                if (settled)
                    *settled = true;
                return;
            }
        }
        left = left || turn > 0;
        right = right || turn < 0;
        edge = next;
    }
    if (settled)
        *settled = !(left && right);
    double sum = left ? 1.0 : right ? -1.0 : 0.0;
    if (left && right) {
        sum = 0.0;
        const V3D_POINT first = vec_unit(first_edge);
        V3D_POINT a = first;
        for (int i = 0; i < n; ++i) {
            const V3D_POINT b = i + 1 < n ? vec_unit(vec_sub(v[(i + 2) % n], v[i + 1])) : first;
            sum += corner_turn(a, b, stop);
            a = b;
        }
    }
    const bool reverse = (sum > 0.0 && want_ccw == 0) || (sum < 0.0 && want_ccw == 1);
    if (!reverse)
        return;
    // Reversed, each vertex keeps the tag of the edge that starts at it:
    // vertex j takes the points of n - 1 - j and the tag of n - 2 - j (the
    // last keeps its own).
    std::vector<V3D_POINT>& pts = poly->vertices;
    std::reverse(pts.begin(), pts.end());
    const double w0 = pts[0].w;
    for (std::size_t j = 0; j + 1 < pts.size(); ++j)
        pts[j].w = pts[j + 1].w;
    pts.back().w = w0;
    if (attrs && static_cast<int>(attrs->size()) == n) {
        std::reverse(attrs->begin(), attrs->end());
        std::rotate(attrs->begin(), attrs->begin() + 1, attrs->end());
    }
}

void plane_extents(const V3D_POLYLIST* plane, double& xmax, double& ymax, double& xmin,
                   double& ymin, double& zmin)
{
    xmax = ymax = xmin = ymin = zmin = 0.0;
    if (!plane || !plane->polygon || plane->polygon->count() == 0)
        return;
    const V3D_POLYGON& poly = *plane->polygon;
    xmax = xmin = poly[0].x;
    ymax = ymin = poly[0].y;
    zmin = poly[0].z;
    for (const V3D_POINT& v : poly.vertices) {
        xmax = std::fmax(xmax, v.x);
        xmin = std::fmin(xmin, v.x);
        ymax = std::fmax(ymax, v.y);
        ymin = std::fmin(ymin, v.y);
        zmin = std::fmin(zmin, v.z);
    }
}

int count_planes(const PlaneList& planes)
{
    int count = 0;
    for (const V3D_POLYLIST& plane : planes) {
        if (plane.polygon && plane.polygon->count() > 0 &&
            (*plane.polygon)[0].w == EDGE_CONSTRUCTION_WALL)
            continue;
        ++count;
    }
    return count;
}

void slope_exaggeration(const V3D_POLYGON* poly, const PlaneList& planes, int& factor_out)
{
    double least = 0.0;
    bool found = false;
    auto scan = [&](const V3D_POLYGON* p) {
        if (!p)
            return;
        for (const V3D_POINT& v : p->vertices)
            if (v.w > 0.0 && (!found || v.w < least)) {
                least = v.w;
                found = true;
            }
    };
    scan(poly);
    for (const V3D_POLYLIST& plane : planes)
        scan(plane.polygon.get());
    if (found && least > 0.0 && least < 10.0) {
        double factor = std::trunc(tan_deg(10.0) / tan_deg(least)) + 1.0;
        factor_out = factor < MAX_SLOPE_EXAGGERATION ? static_cast<int>(factor) : MAX_SLOPE_EXAGGERATION;
    }
}

int arc_facet_division(double width_in, double radius, double sweep, int mode, double& full_out,
                       double& part_out, int& count_out, int& part_index_out,
                       int& part_index2_out)
{
    if (!(width_in > 0.0) || !(radius > 0.0) || !(sweep > 0.0) || mode < 0 || mode > 4)
        return 0;
    double w = width_in / 12.0;
    // A chord wider than the diameter is one half turn, not a NaN.
    double cosine = std::fmax(-1.0, 1.0 - (w * w) / (2.0 * radius * radius));
    double h = std::acos(cosine) * geom::RAD_TO_DEG;
    if (!(h > 0.0))
        return 0;
    part_index_out = -1;
    part_index2_out = -1;
    if (sweep <= h) {
        full_out = sweep;
        part_out = sweep;
        count_out = 1;
        return 1;
    }
    int count = 1;
    while (count * h < sweep)
        ++count;
    // A sweep that is a whole number of facets up to rounding has no
    // partial facet (not a sliver of 1e-13 degrees).
    const double rounding = 1e-9 * sweep;
    if (count > 1 && sweep - (count - 1) * h <= rounding)
        --count;
    double r = sweep - (count - 1) * h;
    if (std::fabs(count * h - sweep) <= rounding) {
        full_out = h;
        part_out = h;
        count_out = count;
        return 1;
    }
    full_out = h;
    part_out = r;
    switch (mode) {
    case 0:
        part_index_out = count - 1;
        break;
    case 1:
        part_index_out = 0;
        break;
    case 2:
        if (count % 2 == 0) {
            part_out = (h + r) / 2.0;
            part_index_out = count / 2 - 1;
            part_index2_out = count / 2;
        } else {
            part_index_out = (count - 1) / 2;
        }
        break;
    case 3:
        part_out = r / 2.0;
        ++count;
        part_index_out = 0;
        part_index2_out = count - 1;
        break;
    case 4:
        full_out = sweep / count;
        part_out = full_out;
        break;
    }
    count_out = count;
    return 1;
}

// ---- Segments and cut lines -----------------------------------------------

std::optional<V3D_CUTLINE> make_cutline(const V3D_POLYLIST& plane, const V3D_POINT& n,
                                        const V3D_POINT& p)
{
    if (!plane.polygon)
        return std::nullopt;
    const V3D_POLYGON& poly = *plane.polygon;
    int cnt = poly.count();
    double d = vec_dot(n, p);
    V3D_POINT found[2];
    int nfound = 0;
    for (int t = 0; t < cnt && nfound < 2; ++t) {
        const V3D_POINT& a = poly[t];
        const V3D_POINT& b = poly[(t + 1) % cnt];
        double na = vec_dot(n, a), nb = vec_dot(n, b);
        if (!((nb >= d && d >= na) || (nb <= d && d <= na)))
            continue;
        V3D_POINT ab = vec_sub(b, a);
        double e = vec_dot(n, ab);
        if (std::fabs(e) <= EPS)
            continue;
        double u = vec_dot(n, vec_sub(p, a)) / e;
        if (!(u > -EPS && u < 1.0 + EPS))
            continue;
        V3D_POINT x = vec_add(a, vec_scale(ab, u));
        if (nfound == 1 && vec_distance(x, found[0]) < EPS)
            continue;
        found[nfound++] = x;
    }
    if (nfound < 2)
        return std::nullopt;
    return V3D_CUTLINE(found[0], found[1]);
}

namespace {

void discard_line(V3D_CUTLINE& line)
{
    line.done = 1;
    if (line.partner)
        line.partner->done = 1;
    line.unlink_partner();
}

}  // namespace

int clip_line_to_plane(V3D_CUTLINE& line, const V3D_POINT& n, const V3D_POINT& p,
                       int keep_below)
{
    if (line.done) {
        discard_line(line);
        return 1;
    }
    double s = keep_below ? 1.0 : -1.0;
    double d = s * vec_dot(n, p);
    double a0 = s * vec_dot(n, line.p0);
    double a1 = s * vec_dot(n, line.p1);
    if (a0 <= d && a1 <= d)
        return 0;
    if (a0 >= d && a1 >= d) {
        discard_line(line);
        return 1;
    }
    V3D_POINT dir = vec_sub(line.p1, line.p0);
    // A spanning line too short to keep goes before the parallel test,
    // which its own shortness would otherwise pass.
    if (vec_length(dir) < EPS) {
        discard_line(line);
        return 1;
    }
    double e = vec_dot(n, dir);
    if (std::fabs(e) < EPS)
        return 0;
    double u = vec_dot(n, vec_sub(p, line.p0)) / e;
    V3D_POINT x = vec_add(line.p0, vec_scale(dir, u));
    V3D_POINT q0 = line.p0, q1 = line.p1;
    if (a0 < d)
        q1 = x;
    else
        q0 = x;
    if (vec_distance(q0, q1) < EPS) {
        discard_line(line);
        return 1;
    }
    line.p0 = {q0.x, q0.y, q0.z, line.p0.w};
    line.p1 = {q1.x, q1.y, q1.z, line.p1.w};
    if (line.partner) {
        line.partner->p0 = line.p0;
        line.partner->p1 = line.p1;
    }
    return 0;
}

namespace {

// The joining of one plane's cut lines. Lines are taken in list order; the
// first line a that meets a parallel line b (|dot| of their directions above
// PARALLEL_COS) end to end takes b in (b turned first to run a's way when
// they run opposite) and the search starts again from the head, until no
// pair joins. Each visit of a parallel pair turns b to run a's way, also
// when they do not join, so that the direction each line is left with
// depends on the order of the visits.
//
// Scanning every pair again after each join costs the square of the lines
// times the joins. Here the same visits are replayed from indexes. Which
// pairs join does not depend on the way the lines run: they are found
// through a grid of the line ends and kept in order. Of the other visits
// only those that turn a line count, the visits of pairs running opposite,
// found through a grid of the directions the lines run in; each line keeps
// the number of lines running opposite to it. A pass then goes only through
// the lines with such a number, up to the first joining pair, and leaves
// the lines, their ends and their directions exactly as a full scan does.
// Lines already run one way (as orient_plane_lines leaves them) cost a few
// look-ups each; parallel lines running either way at random are turned
// one by one as the scan turns them.
class PlaneLineJoiner {
public:
    explicit PlaneLineJoiner(CutlineList& lines)
    {
        for (V3D_CUTLINE& line : lines) {
            line_.push_back(&line);
            unit_.push_back(vec_unit(vec_sub(line.p1, line.p0)));
        }
        dir_cell_.assign(line_.size(), NO_CELL);
        dir_slot_.assign(line_.size(), 0);
        end_cell_.assign(line_.size(), {});
    }

    void run()
    {
        const int n = static_cast<int>(line_.size());
        int live = 0;
        for (int a = 0; a < n; ++a)
            live += line_[a]->done ? 0 : 1;
        if (live < 2)
            return;
        // A few lines are looked through one by one.
        gridded_ = live > SMALL;
        live_.assign(line_.size(), 0);
        for (int a = 0; a < n; ++a)
            if (!line_[a]->done)
                index(a);
        opposed_.assign(line_.size(), 0);
        has_opposed_.assign((line_.size() + 63) / 64, 0);
        for (int a = 0; a < n; ++a)
            if (live_[a]) {
                for_each_opposed(a, [&](int) { ++opposed_[a]; });
                mark(a);
                for_each_joining(a, [&](int b) { joining_.insert({std::min(a, b), std::max(a, b)}); });
            }
        std::vector<int> turns;
        for (;;) {
            const bool joins = !joining_.empty();
            const Visit stop = joins ? *joining_.begin() : Visit{n, n};
            // The turns of this pass before its join, line by line in the
            // order visited. While a visits the others, a line running
            // opposite to a is turned by a's visit only, and turning it
            // changes nothing else of a's visits: the lines a turns are
            // those running opposite to it when it starts, in any order.
            for (int a = next_opposed(0); a <= stop.first && a < n; a = next_opposed(a + 1)) {
                turns.clear();
                for_each_opposed(a, [&](int b) {
                    if (a < stop.first || b < stop.second)
                        turns.push_back(b);
                });
                for (int b : turns)
                    turn(b);
            }
            if (!joins)
                return;
            join(stop.first, stop.second);
        }
    }

private:
    using Visit = std::pair<int, int>;  // (line visiting, line visited)
    static constexpr int NO_CELL = -1;
    // Cells of the unit directions: 2^-6 is more than the greatest
    // difference (0.01415) of a coordinate of two unit vectors whose dot
    // product is over PARALLEL_COS, and scales exactly, so such directions
    // lie in neighbouring cells.
    static constexpr double DIR_SCALE = 64.0;
    // Cells of the line ends, 2^-8 ft (scaling exactly): an end near
    // another lies in its cell or, near a cell's side, in the next one.
    static constexpr double END_SCALE = 256.0;
    // From 2^40 ft on, ends near each other are equal.
    static constexpr double END_EXACT = 1099511627776.0;
    static constexpr int SMALL = 24;

    struct EndCell {
        double x = 0.0, y = 0.0, z = 0.0;
        bool operator==(const EndCell&) const = default;
    };
    struct EndCellHash {
        std::size_t operator()(const EndCell& c) const
        {
            std::uint64_t h = std::bit_cast<std::uint64_t>(c.x);
            h = (h ^ (h >> 29)) * 0x9e3779b97f4a7c15ull + std::bit_cast<std::uint64_t>(c.y);
            h = (h ^ (h >> 29)) * 0x9e3779b97f4a7c15ull + std::bit_cast<std::uint64_t>(c.z);
            return static_cast<std::size_t>(h ^ (h >> 32));
        }
    };
    using EndCells = std::array<std::optional<EndCell>, 2>;

    std::vector<V3D_CUTLINE*> line_;
    std::vector<V3D_POINT> unit_;
    std::vector<char> live_;
    bool gridded_ = false;
    std::vector<int> dir_cell_;
    std::vector<std::size_t> dir_slot_;
    std::unordered_map<int, std::vector<int>> dir_cells_;
    std::vector<EndCells> end_cell_;
    std::unordered_map<EndCell, std::vector<int>, EndCellHash> end_cells_;
    std::vector<int> opposed_;  // how many parallel lines run opposite to each
    std::vector<std::uint64_t> has_opposed_;  // a bit for each line with any
    std::set<Visit> joining_;  // (earlier, later) of every pair that joins

    void mark(int a)
    {
        const std::uint64_t bit = std::uint64_t{1} << (a % 64);
        std::uint64_t& word = has_opposed_[static_cast<std::size_t>(a / 64)];
        word = opposed_[a] > 0 ? word | bit : word & ~bit;
    }

    void count_opposed(int a, int b, int change)
    {
        opposed_[a] += change;
        opposed_[b] += change;
        mark(a);
        mark(b);
    }

    // The first line from a on with a parallel line running opposite; the
    // number of lines when none is.
    int next_opposed(int a) const
    {
        const int n = static_cast<int>(line_.size());
        if (a >= n)
            return n;
        std::size_t w = static_cast<std::size_t>(a / 64);
        std::uint64_t word = has_opposed_[w] & (~std::uint64_t{0} << (a % 64));
        while (word == 0) {
            if (++w == has_opposed_.size())
                return n;
            word = has_opposed_[w];
        }
        return static_cast<int>(w * 64) + std::countr_zero(word);
    }

    static int dir_key(int ix, int iy, int iz) { return ((ix + 128) * 256 + iy + 128) * 256 + iz + 128; }
    static int dir_axis(double c) { return static_cast<int>(std::floor(c * DIR_SCALE)); }

    // Whether a direction can be parallel to any (a unit vector of finite
    // coordinates); the others never are and stay out of the grid.
    static bool has_direction(const V3D_POINT& u)
    {
        return std::isfinite(u.x) && std::isfinite(u.y) && std::isfinite(u.z) && vec_dot(u, u) > 0.5;
    }

    // The cell of an end; none for an end no other end is near (a
    // coordinate not finite). Past 2^40 ft the ends near each other are
    // equal, and so is their cell.
    static std::optional<EndCell> end_cell(const V3D_POINT& p)
    {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return std::nullopt;
        return EndCell{std::floor(p.x * END_SCALE) + 0.0, std::floor(p.y * END_SCALE) + 0.0,
                       std::floor(p.z * END_SCALE) + 0.0};
    }

    // The cells on one axis of the ends within EPS of coordinate c: c
    // widened by twice EPS and by more than its rounding.
    static std::pair<double, double> end_range(double c)
    {
        if (!(std::fabs(c) < END_EXACT)) {
            const double k = std::floor(c * END_SCALE) + 0.0;
            return {k, k};
        }
        const double m = 2.0 * EPS + std::fabs(c) * 0x1p-50;
        return {std::floor((c - m) * END_SCALE) + 0.0, std::floor((c + m) * END_SCALE) + 0.0};
    }

    void index_direction(int a)
    {
        const V3D_POINT& u = unit_[a];
        if (!gridded_ || !has_direction(u))
            return;
        dir_cell_[a] = dir_key(dir_axis(u.x), dir_axis(u.y), dir_axis(u.z));
        std::vector<int>& in = dir_cells_[dir_cell_[a]];
        dir_slot_[a] = in.size();
        in.push_back(a);
    }

    void unindex_direction(int a)
    {
        if (!gridded_ || dir_cell_[a] == NO_CELL)
            return;
        std::vector<int>& in = dir_cells_[dir_cell_[a]];
        const int last = in.back();
        in[dir_slot_[a]] = last;
        dir_slot_[last] = dir_slot_[a];
        in.pop_back();
        dir_cell_[a] = NO_CELL;
    }

    void index(int a)
    {
        live_[a] = 1;
        if (!gridded_)
            return;
        index_direction(a);
        const V3D_CUTLINE& A = *line_[a];
        end_cell_[a] = {end_cell(A.p0), end_cell(A.p1)};
        for (const std::optional<EndCell>& c : end_cell_[a])
            if (c)
                end_cells_[*c].push_back(a);
    }

    void unindex(int a)
    {
        live_[a] = 0;
        if (!gridded_)
            return;
        unindex_direction(a);
        for (const std::optional<EndCell>& c : end_cell_[a])
            if (c) {
                std::vector<int>& in = end_cells_[*c];
                in.erase(std::find(in.begin(), in.end(), a));
            }
        end_cell_[a] = {};
    }

    double dot(int a, int b) const { return vec_dot(unit_[a], unit_[b]); }

    // f(b) for every live line b parallel to a and running opposite: its
    // direction lies in a cell next to that of -u.
    template <class F>
    void for_each_opposed(int a, F&& f) const
    {
        const V3D_POINT& u = unit_[a];
        if (!has_direction(u))
            return;
        if (!gridded_) {
            for (int b = 0; b < static_cast<int>(line_.size()); ++b)
                if (live_[b] && b != a && dot(a, b) < -PARALLEL_COS)
                    f(b);
            return;
        }
        const int cx = dir_axis(-u.x), cy = dir_axis(-u.y), cz = dir_axis(-u.z);
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dz = -1; dz <= 1; ++dz) {
                    auto it = dir_cells_.find(dir_key(cx + dx, cy + dy, cz + dz));
                    if (it == dir_cells_.end())
                        continue;
                    for (int b : it->second)
                        if (b != a && dot(a, b) < -PARALLEL_COS)
                            f(b);
                }
    }

    // f(b) for every live line b that joins a (a line may come more than
    // once): parallel, and meeting a end to end with b taken to run a's
    // way, whichever way either runs; an end of b is then in a cell within
    // the range of an end of a.
    template <class F>
    void for_each_joining(int a, F&& f) const
    {
        const V3D_CUTLINE& A = *line_[a];
        auto test = [&](int b) {
            if (b == a)
                return;
            const double d = dot(a, b);
            if (!(d < -PARALLEL_COS || d > PARALLEL_COS))
                return;
            const V3D_CUTLINE& B = *line_[b];
            const V3D_POINT& b0 = d < 0.0 ? B.p1 : B.p0;
            const V3D_POINT& b1 = d < 0.0 ? B.p0 : B.p1;
            if (vec_distance(A.p0, b1) < EPS || vec_distance(A.p1, b0) < EPS)
                f(b);
        };
        if (!gridded_) {
            for (int b = 0; b < static_cast<int>(line_.size()); ++b)
                if (live_[b])
                    test(b);
            return;
        }
        for (int e = 0; e < 2; ++e) {
            if (!end_cell_[a][e])
                continue;
            const V3D_POINT& p = e == 0 ? A.p0 : A.p1;
            const auto [x0, x1] = end_range(p.x);
            const auto [y0, y1] = end_range(p.y);
            const auto [z0, z1] = end_range(p.z);
            for (double x = x0; x <= x1; ++x)
                for (double y = y0; y <= y1; ++y)
                    for (double z = z0; z <= z1; ++z) {
                        auto it = end_cells_.find({x, y, z});
                        if (it != end_cells_.end())
                            for (int b : it->second)
                                test(b);
                    }
        }
    }

    void add_pairs(int a)
    {
        for_each_opposed(a, [&](int b) { count_opposed(a, b, 1); });
        for_each_joining(a, [&](int b) { joining_.insert({std::min(a, b), std::max(a, b)}); });
    }

    void drop_pairs(int a)
    {
        for_each_opposed(a, [&](int b) { count_opposed(a, b, -1); });
        for_each_joining(a, [&](int b) { joining_.erase({std::min(a, b), std::max(a, b)}); });
    }

    // b turned to run the other way: its pairs running opposite now run
    // the same way and the other way round. Which pairs join stays.
    void turn(int b)
    {
        for_each_opposed(b, [&](int c) { count_opposed(b, c, -1); });
        V3D_CUTLINE& B = *line_[b];
        std::swap(B.p0, B.p1);
        unindex_direction(b);
        unit_[b] = vec_unit(vec_sub(B.p1, B.p0));
        index_direction(b);
        for_each_opposed(b, [&](int c) { count_opposed(b, c, 1); });
    }

    // a takes b in; b is done, and a's pairs are found again.
    void join(int a, int b)
    {
        V3D_CUTLINE& A = *line_[a];
        V3D_CUTLINE& B = *line_[b];
        const bool opposite = dot(a, b) < 0.0;
        // Each leaves the indexes once its pairs are dropped, so that the
        // pair of the two is dropped once.
        drop_pairs(a);
        unindex(a);
        drop_pairs(b);
        unindex(b);
        if (opposite)
            std::swap(B.p0, B.p1);
        if (vec_distance(A.p0, B.p1) < EPS)
            A.p0 = B.p0;
        else
            A.p1 = B.p1;
        A.unlink_partner();
        B.unlink_partner();
        B.done = 1;
        unit_[a] = vec_unit(vec_sub(A.p1, A.p0));
        index(a);
        add_pairs(a);
    }
};

}  // namespace

void merge_plane_lines(PlaneList& planes)
{
    for (V3D_POLYLIST& plane : planes)
        for (V3D_CUTLINE& line : plane.cutlines)
            if (vec_distance(line.p0, line.p1) < EPS)
                discard_line(line);
    for (V3D_POLYLIST& plane : planes)
        PlaneLineJoiner(plane.cutlines).run();
}

namespace {

// Turns the segment from p0 to p1 to run with dir (against 0) or against
// it (against 1): its ends' x, y and z swapped where it does not.
void orient_ends(V3D_POINT& p0, V3D_POINT& p1, int against, const V3D_POINT& dir)
{
    double k = vec_dot(vec_sub(p1, p0), dir);
    if ((against == 0 && k < 0.0) || (against == 1 && k > 0.0)) {
        std::swap(p0.x, p1.x);
        std::swap(p0.y, p1.y);
        std::swap(p0.z, p1.z);
    }
}

}  // namespace

void orient_segments(CutlineList& lines, int against, const V3D_POINT& dir)
{
    for (V3D_CUTLINE& line : lines)
        orient_ends(line.p0, line.p1, against, dir);
}

void orient_segments(std::vector<CutSegment>& lines, int against, const V3D_POINT& dir)
{
    for (CutSegment& line : lines)
        orient_ends(line.p0, line.p1, against, dir);
}

void orient_plane_lines(V3D_POLYLIST& plane, int flag)
{
    V3D_POINT n, d;
    plane_horizontal_dir(plane, n, d);
    for (V3D_CUTLINE& line : plane.cutlines) {
        double k0 = vec_dot(line.p0, d), k1 = vec_dot(line.p1, d);
        bool level = std::fabs(line.p0.z - line.p1.z) < EPS;
        bool swap = (flag == 0 || level) ? k1 > k0 : k1 < k0;
        if (swap)
            std::swap(line.p0, line.p1);
    }
}

int segments_opposed(const V3D_CUTLINE& a, const V3D_CUTLINE& b)
{
    return vec_dot(vec_unit(vec_sub(a.p1, a.p0)), vec_unit(vec_sub(b.p1, b.p0))) < 0.0;
}

int segments_same(const V3D_CUTLINE& a, const V3D_CUTLINE& b)
{
    return vec_distance(a.p0, b.p0) < EPS && vec_distance(a.p1, b.p1) < EPS;
}

int seg_intersect3d(const V3D_POINT& da, const V3D_POINT& oa, const V3D_POINT& db,
                    const V3D_POINT& ob, V3D_POINT& out)
{
    // Axis pairs of the three projections: xy, yz, zx.
    auto comp = [](const V3D_POINT& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; };
    double best_gap = 0.0;
    V3D_POINT best{};
    bool have = false;
    for (int proj = 0; proj < 3; ++proj) {
        int u = proj, v = (proj + 1) % 3;
        double gap = 1.0001;
        V3D_POINT point{};
        double dau = comp(da, u), dav = comp(da, v), dbu = comp(db, u), dbv = comp(db, v);
        if (std::fabs(dau) > EPS) {
            double k = dbv - dbu * dav / dau;
            if (std::fabs(k) > EPS) {
                double t = ((dav / dau) * (comp(ob, u) - comp(oa, u)) + (comp(oa, v) - comp(ob, v))) / k;
                double s = (comp(ob, u) + dbu * t - comp(oa, u)) / dau;
                if (s > -EPS && s < 1.0 + EPS && t > -EPS && t < 1.0 + EPS) {
                    point = vec_add(oa, vec_scale(da, s));
                    gap = vec_distance(point, vec_add(ob, vec_scale(db, t)));
                }
            }
        }
        if (gap <= EPS && (!have || gap <= best_gap)) {
            best_gap = gap;
            best = point;
            have = true;
        }
    }
    if (!have) {
        out = {0.0, 0.0, 0.0, 0.0};
        return 0;
    }
    best.w = 1.0;
    out = best;
    return 1;
}

double pnt_on_segment(const V3D_POINT& d, const V3D_POINT& o, const V3D_POINT& p)
{
    const double dc[3] = {d.x, d.y, d.z};
    const double oc[3] = {o.x, o.y, o.z};
    const double pc[3] = {p.x, p.y, p.z};
    // A point on the segment lies within EPS of a point of it whose t is
    // at most EPS beyond either end: one outside the segment's box by more
    // than that (and any rounding) along an axis is not on it.
    for (int axis = 0; axis < 3; ++axis) {
        const double end = oc[axis] + dc[axis];
        const double span = std::fabs(dc[axis]);
        const double margin = 2.0 * EPS * (1.0 + span) + 1e-9 * (std::fabs(oc[axis]) + span + std::fabs(pc[axis]));
        if (pc[axis] < std::min(oc[axis], end) - margin || pc[axis] > std::max(oc[axis], end) + margin)
            return -1.0;
    }
    double best_t = -1.0, best_res = 0.0;
    bool have = false;
    for (int axis = 0; axis < 3; ++axis) {
        double t = -1.0, res = 1.0;
        if (std::fabs(dc[axis]) > EPS) {
            t = (pc[axis] - oc[axis]) / dc[axis];
            if (t < -EPS || t > 1.0 + EPS)
                t = -1.0;
            res = vec_distance(p, vec_add(o, vec_scale(d, t)));
        }
        if (!have || res <= best_res) {
            best_res = res;
            best_t = t;
            have = true;
        }
    }
    return best_res < EPS ? best_t : -1.0;
}

void sort_points_by_axis(V3D_POINT* points, int n, int axis)
{
    auto key = [axis](const V3D_POINT& v) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; };
    for (int i = 0; i < n - 1; ++i) {
        int least = i;
        for (int j = i + 1; j < n; ++j)
            if (key(points[j]) < key(points[least]))
                least = j;
        if (least != i)
            std::swap(points[i], points[least]);
    }
}

// ---- Lists ----------------------------------------------------------------

V3D_POLYLIST* create_polylist_node(PlaneList& head, PolygonPtr poly, std::int16_t id)
{
    V3D_POLYLIST& plane = head.emplace_front();
    polygon_normal(poly.get(), plane.normal);
    plane.polygon = std::move(poly);
    plane.id = id;
    return &plane;
}

V3D_POLYLIST* last_polylist(PlaneList& planes) { return planes.empty() ? nullptr : &planes.back(); }

V3D_CUTLINE* last_segment(CutlineList& lines) { return lines.empty() ? nullptr : &lines.back(); }

namespace {

V3D_POLYLIST* chain_head(V3D_POLYLIST* plane)
{
    // A chain holds distinct planes, so a walk longer than this has met a cycle.
    std::size_t guard = 0;
    while (plane->group_prev && ++guard < 1000000)
        plane = plane->group_prev;
    return plane;
}

double chain_projection(const V3D_POLYLIST* plane, const V3D_POINT& dir)
{
    if (!plane->polygon || plane->polygon->count() == 0)
        return 0.0;
    return vec_dot(dir, (*plane->polygon)[0]);
}

void link_between(V3D_POLYLIST* plane, V3D_POLYLIST* before, V3D_POLYLIST* after)
{
    plane->group_prev = before;
    plane->group_next = after;
    if (before)
        before->group_next = plane;
    if (after)
        after->group_prev = plane;
}

}  // namespace

void leave_group_chain(V3D_POLYLIST& plane)
{
    if (plane.group_prev)
        plane.group_prev->group_next = plane.group_next;
    if (plane.group_next)
        plane.group_next->group_prev = plane.group_prev;
    plane.group_prev = plane.group_next = nullptr;
}

void insert_in_group_chain(V3D_POLYLIST* plane, V3D_POLYLIST* member, const V3D_POINT& dir)
{
    if (!plane || !member)
        return;
    for (V3D_POLYLIST* m = chain_head(member); m; m = m->group_next)
        if (m == plane)
            return;
    // A plane moves from any chain it was in: it can belong to one only.
    leave_group_chain(*plane);
    double x = chain_projection(plane, dir);
    V3D_POLYLIST* cur = member;
    if (chain_projection(cur, dir) < x) {
        for (;;) {
            V3D_POLYLIST* prev = cur->group_prev;
            if (!prev) {
                link_between(plane, nullptr, cur);
                return;
            }
            if (chain_projection(prev, dir) < x) {
                cur = prev;
                continue;
            }
            link_between(plane, prev, cur);
            return;
        }
    }
    for (;;) {
        V3D_POLYLIST* next = cur->group_next;
        if (!next) {
            link_between(plane, cur, nullptr);
            return;
        }
        if (chain_projection(next, dir) >= x) {
            cur = next;
            continue;
        }
        link_between(plane, cur, next);
        return;
    }
}

void number_plane_groups(const std::vector<PlaneGroupSection>& sections)
{
    for (const PlaneGroupSection& section : sections) {
        if (!section.planes)
            continue;
        for (V3D_POLYLIST& plane : *section.planes) {
            plane.kind = 0;
            plane.group = 0;
        }
    }
    for (const PlaneGroupSection& section : sections) {
        if (!section.planes)
            continue;
        switch (section.sect_kind) {
        case '0':
        case '3': {
            int b = 0;
            for (V3D_POLYLIST& plane : *section.planes) {
                if (plane.kind != 0)
                    continue;
                ++b;
                for (V3D_POLYLIST* m = chain_head(&plane); m; m = m->group_next) {
                    m->group = b;
                    m->kind = 1234;
                }
            }
            break;
        }
        case '4':
        case '5':
        case '6':
        case '7':
            for (V3D_POLYLIST& plane : *section.planes)
                plane.group = 1;
            break;
        default:
            break;
        }
    }
}

void purge_empty_planes(PlaneList& planes)
{
    planes.remove_if([](const V3D_POLYLIST& plane) { return !plane.polygon; });
}

void free_segments(CutlineList& lines) { lines.clear(); }

void free_polylist(PlaneList& planes) { planes.clear(); }

// ---- Matrices ---------------------------------------------------------------

namespace {

V3D_MATRIX identity()
{
    V3D_MATRIX m;
    m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0;
    return m;
}

}  // namespace

void matrix_translate(double tx, double ty, double tz, V3D_MATRIX& out)
{
    out = identity();
    out.m[12] = tx;
    out.m[13] = ty;
    out.m[14] = tz;
}

void matrix_rotate_x(double s, double c, V3D_MATRIX& out)
{
    out.m = {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1};
}

void matrix_rotate_y(double s, double c, V3D_MATRIX& out)
{
    out.m = {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
}

void matrix_rotate_z(double s, double c, V3D_MATRIX& out)
{
    out.m = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

void matrix_flip_z(V3D_MATRIX& out)
{
    out = identity();
    out.m[10] = -1.0;
}

void matrix_perspective(double d, V3D_MATRIX& out)
{
    if (d == 0.0)
        d = 0.0001;
    out.m = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1.0 / d, 0, 0, 0, 0};
}

void matrix_multiply(V3D_MATRIX& a, const V3D_MATRIX& b)
{
    V3D_MATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0.0;
            for (int k = 0; k < 4; ++k)
                s += a.m[4 * i + k] * b.m[4 * k + j];
            r.m[4 * i + j] = s;
        }
    a = r;
}
