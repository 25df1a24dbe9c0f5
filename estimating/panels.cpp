#include "estimating/panels.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "planview/draw/devdraw.h"
#include "planview/draw/dlist.h"
#include "planview/hooks/plotstate.h"
#include "planview/draw/viewmap.h"
#include "planview/draw/devtext.h"
#include "estimating/accessories.h"
#include "estimating/coverdraw.h"
#include "estimating/planeresults.h"
#include "estimating/exportpanels.h"
#include "estimating/sectlist.h"
#include "model/runmode.h"
#include "model/secinfo.h"
#include "geometry/bsptree.h"
#include "geometry/conventions.h"
#include "geometry/cutouts.h"
#include "geometry/edgetags.h"
#include "geometry/plan_scale.h"
#include "geometry/planecut.h"
#include "geometry/planegroups.h"
#include "geometry/polyclean.h"
#include "geometry/roofstore.h"
#include "materials/items.h"
#include "materials/program_settings.h"
#include "model/jobthreads.h"
#include "model/lengthtext.h"
#include "model/message.h"
#include "model/settings.h"
#include "model/units.h"
#include "objects/objestimate.h"
#include "platform/gdi.h"
#include "platform/gdi/textink.h"

namespace {

constexpr double EPS = 0.0001;
constexpr int DONE_MARK = 10;
constexpr double RAD = 57.29577951308232;

V3D_POINT along(const V3D_POINT& p, const V3D_POINT& dir, double d)
{
    return {p.x + dir.x * d, p.y + dir.y * d, p.z + dir.z * d, p.w};
}

PNT2D to_plan(const V3D_POINT& p)
{
    const double upf = world_units_per_foot();
    return {world_corner_x() - upf * p.x, world_corner_y() - upf * p.y, 0};
}

void draw_segment(HDC dc, const V3D_POINT& a, const V3D_POINT& b, int style)
{
    layout_line(dc, to_plan(a), to_plan(b), style);
}

void draw_outline(HDC dc, const V3D_POLYGON& poly)
{
    const int n = poly.count();
    for (int i = 0; i < n; ++i)
        draw_segment(dc, poly[i], poly[(i + 1) % n], 0);
}

// The chord of the piece across G at distance y from H (a vertical cut).
std::optional<V3D_CUTLINE> chord_at(const V3D_POLYLIST& piece, const V3D_POINT& g, const V3D_POINT& h, double y)
{
    V3D_POINT n{g.x, g.y, 0.0, 1.0};
    if (vec_length(n) < 1e-9)
        return std::nullopt;
    vec_normalize(n);
    return make_cutline(piece, n, along(h, g, y));
}

double plan_length(const V3D_POINT& a, const V3D_POINT& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

V3D_POLYLIST* group_first(V3D_POLYLIST* plane)
{
    while (plane->group_prev)
        plane = plane->group_prev;
    return plane;
}

// Normalises a Customized offset into (-W, 0].
double customized_offset(double e, double w)
{
    while (e < 0.0)
        e += w;
    while (e > 0.0416566667)
        e -= w;
    return e > 0.0 ? 0.0 : e;
}

// How far the first strip of At Both Ends starts before the low end: the
// cut strips at the two ends equal, an odd (Single) or even (Dual) count.
double both_ends_overhang(int type, double extent, double w)
{
    int j = 0;
    double r = extent;
    while (r >= w) {
        r -= w;
        ++j;
    }
    const bool odd = j % 2 != 0;
    double b = ((type == PP_BOTH_SINGLE && !odd) || (type == PP_BOTH_DUAL && odd)) ? (w - r) / 2.0 : w - r / 2.0;
    if (b > w - HALF_INCH)
        b = 0.0;
    return b;
}

// What every strip of a plane group takes from the group's first plane:
// whether it is flat and the direction its panels run in (none for the
// 3-D view).
struct StripFrame {
    bool flat = false;
    V3D_POINT run{};
};
StripFrame strip_frame(const V3D_POLYLIST& first, const V3D_POINT& axis, int op);

// The cut lines of a strip's ends on one plane, and all of them in order.
struct StripEndLines {
    std::vector<CutSegment> low, high, both;
};

// cut_strip with the group's frame worked out once for all its strips.
void cut_framed_strip(HDC dc, V3D_POLYLIST* first, const StripFrame& frame, V3D_SECTLIST& node,
                      const V3D_POINT& axis, int op, const V3D_POINT& p1, const V3D_POINT& p2,
                      const CutlineList* previous, CutlineList& current, int run, const METPAN_REC* panel,
                      const TILESHINGLE_REC* tile, int alternate);

// One plane group's strips: calls cut_strip and keeps the split-line lists.
struct StripLayer {
    HDC dc;
    V3D_SECTLIST& node;
    V3D_POLYLIST* first;
    V3D_POINT origin;
    V3D_POINT axis;
    int op;
    const METPAN_REC* panel;
    const TILESHINGLE_REC* tile;
    CutlineList previous;
    CutlineList current;
    int alternate = 1;
    std::optional<StripFrame> frame{};

    void strip(double x1, double x2, int run)
    {
        current.clear();
        if (first && first->polygon) {
            if (!frame)
                frame = strip_frame(*first, axis, op);
            cut_framed_strip(dc, first, *frame, node, axis, op, along(origin, axis, x1), along(origin, axis, x2),
                             previous.empty() ? nullptr : &previous, current, run, panel, tile, alternate);
        }
        previous = std::move(current);
        current.clear();
        alternate = alternate ? 0 : 1;
    }
};

// In Middle: pairs of full strips from both ends inwards (the high one
// first when the start side is not 1), then the middle cut into one strip
// or two halves.
void middle_strips(StripLayer& s, double lo, double hi, double w, int side)
{
    constexpr double E = HALF_INCH;
    double x = lo, z = hi;
    while (x + w <= z - w) {
        int f = s.alternate;
        if (side == 1) {
            s.strip(x, x + w, -1);
            s.alternate = f;
            s.strip(z - w, z, -1);
        } else {
            s.strip(z - w, z, -1);
            s.alternate = f;
            s.strip(x, x + w, -1);
        }
        s.alternate = f ? 0 : 1;
        x += w;
        z -= w;
    }
    if (z - x > E) {
        if (z - x > w) {
            double m = (x + z) / 2.0;
            if (side == 1) {
                s.strip(x, m, -1);
                s.strip(m, z, -1);
            } else {
                s.strip(m, z, -1);
                s.strip(x, m, -1);
            }
        } else {
            s.strip(x, z, -1);
        }
    }
}

// Strips of the section rules; false for a type outside them.
bool section_strips(StripLayer& s, int type, double lo, double hi, double w, V3D_POLYLIST& plane,
                    double& arrow_at)
{
    constexpr double E = HALF_INCH;
    switch (type) {
    case PP_AT_LEFT:
        for (double x = lo; x < hi - E; x += w)
            s.strip(x, x + w, 0);
        return true;
    case PP_AT_RIGHT:
        for (double x = hi; x > lo + E; x -= w)
            s.strip(x - w, x, 0);
        return true;
    case PP_BOTH_SINGLE:
    case PP_BOTH_DUAL: {
        const double b = both_ends_overhang(type, hi - lo, w);
        for (double x = lo - b; x < hi - E; x += w)
            s.strip(x, x + w, 0);
        return true;
    }
    case PP_IN_MIDDLE:
        middle_strips(s, lo, hi, w, 1);
        return true;
    case PP_CUSTOMIZED: {
        double e = customized_offset(plane.partial_offset, w);
        for (double x = lo + e; x < hi - E; x += w)
            s.strip(x, x + w, 0);
        return true;
    }
    case PP_ARROWED: {
        double f = std::fabs(plane.partial_offset);
        if (f < E)
            f = 0.0;
        if (std::fabs(f - (hi - lo)) < E)
            f = hi - lo;
        if (hi - lo < f) {
            plane.partial_offset = -(hi - lo);
            f = hi - lo;
        }
        double a = lo + f;
        arrow_at = a;
        if (plane.partial_offset < 0.0) {
            for (double x = a - w; lo - w + E < x; x -= w)
                s.strip(x, x + w, 0);
            s.alternate = 0;
            for (double x = a; x < hi - E; x += w)
                s.strip(x, x + w, 1);
        } else {
            for (double x = a; x < hi - E; x += w)
                s.strip(x, x + w, 0);
            s.alternate = 0;
            for (double x = a - w; lo - w + E < x; x -= w)
                s.strip(x, x + w, 1);
        }
        return true;
    }
    default:
        return false;
    }
}

// Strips of a group object, from its start side and strip index.
bool object_strips(StripLayer& s, int type, double lo, double hi, double w, const V3D_POLYLIST& plane,
                   int side, int index)
{
    constexpr double E = HALF_INCH;
    if (type == PP_IN_MIDDLE) {
        middle_strips(s, lo, hi, w, side);
        return true;
    }
    auto count_from = [&](double x0) {
        if (x0 >= hi - E)
            return 0;
        int n = 0;
        while (x0 + n * w < hi - E)
            ++n;
        return n;
    };
    double x0 = 0.0, xe = 0.0;
    int n = 0;
    switch (type) {
    case PP_AT_LEFT:
        x0 = lo;
        n = count_from(x0);
        xe = x0 + n * w;
        break;
    case PP_AT_RIGHT:
        xe = hi;
        if (hi > lo + E)
            while (hi - n * w > lo + E)
                ++n;
        x0 = hi - n * w;
        break;
    case PP_BOTH_SINGLE:
    case PP_BOTH_DUAL:
        x0 = (lo + hi) / 2.0 - (type == PP_BOTH_SINGLE ? w / 2.0 : 0.0);
        while (x0 > lo + E)
            x0 -= w;
        n = count_from(x0);
        xe = x0 + n * w;
        break;
    case PP_CUSTOMIZED:
        x0 = lo + customized_offset(plane.partial_offset, w);
        n = count_from(x0);
        xe = x0 + n * w;
        break;
    default:
        return false;
    }
    auto lay = [&](int i, int run) {
        if (side == 1)
            s.strip(x0 + i * w, x0 + (i + 1) * w, run);
        else
            s.strip(xe - (i + 1) * w, xe - i * w, run);
    };
    if (n >= index) {
        s.alternate = 1;
        for (int i = index - 1; i < n; ++i)
            lay(i, 0);
        if (index > 1) {
            s.alternate = 0;
            for (int i = index - 2; i >= 0; --i)
                lay(i, 1);
        }
    }
    return true;
}

// The arrow of the Arrowed layout at P = O + a A on the group's planes.
void group_arrow(HDC dc, V3D_POLYLIST* first, const V3D_POINT& origin, const V3D_POINT& axis, double a,
                 double width, int reversed, int op, int colour)
{
    const V3D_POINT p = along(origin, axis, a);
    CutlineList segments;
    for (double shift : {0.0, HALF_INCH, -HALF_INCH}) {
        for (V3D_POLYLIST* v = first; v && segments.empty(); v = v->group_next)
            segments = make_cutlines(*v, axis, along(p, axis, shift), 0);
        if (!segments.empty())
            break;
    }
    if (segments.empty())
        return;
    const V3D_CUTLINE* best = &segments.front();
    for (const V3D_CUTLINE& s : segments)
        if (vec_distance(s.p0, s.p1) > vec_distance(best->p0, best->p1))
            best = &s;
    V3D_CUTLINE seg = *best;
    seg.unlink_partner();
    const double dx = seg.p1.x - seg.p0.x, dy = seg.p1.y - seg.p0.y;
    if (axis.x * dy - axis.y * dx > 0.0)
        std::swap(seg.p0, seg.p1);
    draw_panel_arrow(dc, seg, axis, width, reversed, op, colour);
}

// The node's tile or panel record, from the records kept in memory
// (materials/reccache.h), as every section of a rebuild asks.
void read_records(const V3D_SECTLIST& node, const INF_REC& inf, METPAN_REC& panel, bool& have_panel,
                  TILESHINGLE_REC& tile, bool& have_tile)
{
    if (node.coverage == COVERAGE_TILES) {
        const TILESHINGLE_REC* kept = find_tileshingle_rec(inf.tile_material);
        have_tile = kept != nullptr;
        if (kept)
            tile = *kept;
    } else {
        const METPAN_REC* kept = find_metpan_rec(inf.panel_material);
        have_panel = kept != nullptr;
        if (kept)
            panel = *kept;
    }
}

// The direction a level plane's strips follow: the section's reference
// edge or the group object's slope vector.
V3D_POINT level_reference(const V3D_SECTLIST& node, const V3D_POLYLIST& plane)
{
    V3D_POINT r{1.0, 0.0, 0.0, 1.0};
    if (node.owner == OWNER_GROUP_OBJECT) {
        if (!objects_plane_slopevector(plane.id, r))
            r = {1.0, 0.0, 0.0, 1.0};
    } else {
        section_reference_edge(node.section_no, r);
    }
    return r;
}

// The stepping and run axes of a plane: A and B.
void layout_axes(const V3D_SECTLIST& node, const V3D_POLYLIST& plane, V3D_POINT& a, V3D_POINT& b)
{
    if (is_flat_plane(&plane)) {
        const V3D_POINT r = level_reference(node, plane);
        const V3D_POINT across{r.y, -r.x, r.z, 1.0};
        a = node.direction == 1 ? across : r;
        b = node.direction == 1 ? r : across;
        return;
    }
    V3D_POINT n, h;
    plane_horizontal_dir(plane, n, h);
    V3D_POINT f;
    vec_cross(h, n, f);
    if (node.direction == 1) {
        if (f.z < 0.0)
            f = vec_scale(f, -1.0);
        vec_normalize(f);
        a = f;
        b = h;
    } else {
        if (f.z > 0.0)
            f = vec_scale(f, -1.0);
        vec_normalize(f);
        a = h;
        b = f;
    }
}

// The most strips one plane group can take, and the largest strip
// coordinate (feet) at which a strip edge still advances by a panel width.
constexpr double MAX_STRIPS_PER_PLANE = 100000.0;
constexpr double MAX_STRIP_COORDINATE = 1.0e9;

void plane_group_layout(HDC dc, V3D_SECTLIST& node, int op, int colour, const METPAN_REC* panel,
                        const TILESHINGLE_REC* tile)
{
    for (V3D_POLYLIST& p : node.offset_planes) {
        p.kind = 0;
        p.cutlines.clear();
    }
    const double w = node.strip_width;
    for (V3D_POLYLIST& r : node.offset_planes) {
        if (exportpanels_active() && node.coverage == COVERAGE_PANELS)
            exportpanels_setplane(node, r);
        if (r.kind == DONE_MARK || !r.polygon || r.polygon->count() < 3)
            continue;
        V3D_POINT a, b;
        layout_axes(node, r, a, b);
        V3D_POLYLIST* first = group_first(&r);
        double min_a = 0, max_a = 0, min_b = 0, max_b = 0;
        group_extents(first, r, min_a, max_a, min_b, max_b, a, b);
        const V3D_POINT origin = (*r.polygon)[0];
        if (op == PANEL_OP_ORIGIN || op == PANEL_OP_ORIGIN_TILES) {
            r.cutlines.clear();
            V3D_CUTLINE marker;
            marker.p0 = along(origin, a, min_a);
            marker.style = -1;
            r.cutlines.push_front(marker);
        }
        // A damaged plane (coordinates far beyond any roof, or not finite)
        // would take millions of strips, or never advance a strip edge:
        // it gets no panels.
        const double span = max_a - min_a;
        if (!std::isfinite(span) || !(w > 0.0) || span / w > MAX_STRIPS_PER_PLANE ||
            std::fabs(max_a) + std::fabs(min_a) > MAX_STRIP_COORDINATE) {
            show_message("ERROR:calculate_panels - Incorrect Length.");
            continue;
        }
        if (w + EPS > max_a - min_a) {
            if (op != PANEL_OP_VIEW3D) {
                CutlineList current;
                record_panel_piece(dc, node, *first, op, b, nullptr, current, (*first->polygon)[0], 0, panel, tile, 1);
            }
        } else {
            StripLayer s{dc, node, first, origin, a, op, panel, tile, {}, {}, 1};
            const int type = node.coverage == COVERAGE_TILES ? PP_AT_LEFT : r.partial_placement;
            double arrow_at = 0.0;
            bool arrowed = false;
            if (node.owner == OWNER_GROUP_OBJECT) {
                int side = node.coverage == COVERAGE_TILES ? 1 : r.sequence;
                int index = node.coverage == COVERAGE_TILES ? 1 : std::max(1, r.sequence_index);
                if (type == PP_ARROWED || !object_strips(s, type, min_a, max_a, w, r, side, index))
                    show_message("ERROR(calculate_panels): Illegal panel type.");
            } else if (!section_strips(s, type, min_a, max_a, w, r, arrow_at)) {
                show_message("ERROR:calculate_panels - Illegal panel type");
            } else {
                arrowed = type == PP_ARROWED;
            }
            if (arrowed && op != PANEL_OP_VIEW3D && op != PANEL_OP_COUNT)
                group_arrow(dc, first, origin, a, arrow_at, w, r.partial_offset < 0.0, op, colour);
        }
        const double t = std::fabs(node.tile_interval);
        if (op == PANEL_OP_VIEW3D && t > 0.0 && view3d_strip_hooks().interval) {
            for (V3D_POLYLIST* q = first; q; q = q->group_next) {
                double k = std::trunc(q->tile_offset / t);
                double ph = q->tile_offset - k * t;
                for (double u = max_b - (ph + node.start_offset); u > min_b; u -= t)
                    view3d_strip_hooks().interval(*q, b, along(origin, b, u));
            }
        }
    }
}

// Strips across a barrel: the section rules without the half-inch slack.
void barrel_strips(HDC dc, V3D_SECTLIST& node, int op, int colour, const METPAN_REC* panel,
                   const TILESHINGLE_REC* tile)
{
    constexpr double E = HALF_INCH;
    V3D_POLYLIST& first = node.planes.front();
    if (!first.polygon || first.polygon->count() < 3)
        return;
    double lo = 0.0, hi = 0.0;
    plane_run_extent(node.planes, lo, hi);
    V3D_POINT n, a;
    plane_horizontal_dir(first, n, a);
    const V3D_POINT origin = (*first.polygon)[0];
    const int group = first.group;
    const double w = node.strip_width;
    const int type = node.coverage == COVERAGE_TILES ? PP_AT_LEFT : first.partial_placement;
    double covered = 0.0;
    auto strip = [&](double x1, double x2, int run) {
        covered += cut_barrel_strip(dc, node, a, op, group, along(origin, a, x1), along(origin, a, x2), run, panel,
                                    tile);
    };
    double arrow_at = 0.0;
    switch (type) {
    case PP_AT_LEFT:
        for (double x = lo; x < hi; x += w)
            strip(x, x + w, 0);
        break;
    case PP_AT_RIGHT:
        for (double x = hi; x > lo; x -= w)
            strip(x - w, x, 0);
        break;
    case PP_BOTH_SINGLE:
    case PP_BOTH_DUAL: {
        const double b = both_ends_overhang(type, hi - lo, w);
        for (double x = lo - b; x < hi; x += w)
            strip(x, x + w, 0);
        break;
    }
    case PP_IN_MIDDLE: {
        double x = lo, z = hi;
        while (x + w <= z - w) {
            strip(x, x + w, -1);
            strip(z - w, z, -1);
            x += w;
            z -= w;
        }
        if (z - x > EPS) {
            if (z - x > w) {
                const double m = (x + z) / 2.0;
                strip(x, m, -1);
                strip(m, z, -1);
            } else {
                strip(x, z, -1);
            }
        }
        break;
    }
    case PP_CUSTOMIZED: {
        double e = first.partial_offset;
        e -= w * std::trunc(e / w);
        if (e > E)
            e -= w;
        if (e > -E || e < -w + E)
            e = 0.0;
        for (double x = lo + e; x < hi; x += w)
            strip(x, x + w, 0);
        break;
    }
    case PP_ARROWED: {
        double f = std::fabs(first.partial_offset);
        if (f < E)
            f = 0.0;
        if (std::fabs(f - (hi - lo)) < E)
            f = hi - lo;
        if (hi - lo < f) {
            first.partial_offset = -(hi - lo);
            f = hi - lo;
        }
        arrow_at = lo + f;
        const bool down_first = first.partial_offset < 0.0;
        for (int pass = 0; pass < 2; ++pass) {
            const int run = pass == 0 ? 0 : 1;
            if ((pass == 0) == down_first) {
                for (double x = arrow_at - w; lo - w < x; x -= w)
                    strip(x, x + w, run);
            } else {
                for (double x = arrow_at; x < hi; x += w)
                    strip(x, x + w, run);
            }
        }
        if (op != PANEL_OP_VIEW3D && op != PANEL_OP_COUNT) {
            V3D_POLYLIST* head = &first;
            group_arrow(dc, head, origin, a, arrow_at, w, first.partial_offset < 0.0, op, colour);
        }
        break;
    }
    default:
        if (!is_regressionrun())
            show_message("ERROR:calculate_panels - Illegal barrel panel type");
        return;
    }
    if (op == PANEL_OP_COUNT && node.coverage == COVERAGE_TILES)
        count_curved_tiles(node, add_plane_result(&node, group, -1.0), group, covered, 0, panel, tile);
}

void calculate_curved_panels(HDC dc, V3D_SECTLIST& node, int op, int colour, const METPAN_REC* panel,
                             const TILESHINGLE_REC* tile)
{
    switch (node.kind) {
    case SK_CONE:
        if (op != PANEL_OP_VIEW3D && op != PANEL_OP_GRID)
            cut_cone_panels(dc, node, op, panel, tile);
        break;
    case SK_BARREL:
    case SK_BARREL_DORMER:
        barrel_strips(dc, node, op, colour, panel, tile);
        break;
    case SK_DOME:
        if (op != PANEL_OP_VIEW3D && op != PANEL_OP_GRID)
            cut_dome_panels(dc, node, op, node.planes.front().group, panel, tile);
        break;
    default:
        break;
    }
}

}  // namespace

namespace {

// The defaults of the node being laid, read once per calculate_panels
// (of each thread: see lay_panels_ahead).
struct LayoutDefaults {
    const V3D_SECTLIST* node = nullptr;
    INF_REC defaults;
    int colour = DEFAULT_MATERIAL_COLOR;
};
thread_local LayoutDefaults g_layout;

// Keeps the defaults for the duration of one layout.
struct LayoutScope {
    LayoutDefaults saved;
    LayoutScope(const V3D_SECTLIST& node, const INF_REC& inf, int colour) : saved(g_layout)
    {
        g_layout.node = &node;
        g_layout.defaults = inf;
        g_layout.colour = colour;
    }
    ~LayoutScope() { g_layout = saved; }
};

}  // namespace

void node_defaults_and_colour(const V3D_SECTLIST& node, INF_REC& defaults, int& colour)
{
    if (g_layout.node == &node) {
        defaults = g_layout.defaults;
        colour = g_layout.colour;
        return;
    }
    defaults = INF_REC{};
    coverage_node_defaults(node, defaults);
    colour = DEFAULT_MATERIAL_COLOR;
    get_material_color(defaults, colour);
}

VIEW3D_STRIP_HOOKS& view3d_strip_hooks()
{
    static VIEW3D_STRIP_HOOKS hooks;
    return hooks;
}

double upright_text_angle(double a)
{
    if (a >= 90.0 && a < 180.0)
        return a + 180.0;
    if (a >= 180.0 && a < 270.0)
        return a - 180.0;
    return a;
}

int get_material_color(const INF_REC& inf, int& colour)
{
    colour = DEFAULT_MATERIAL_COLOR;
    int c = -1;
    if (inf.coverage_type == COVERAGE_TILES) {
        if (const TILESHINGLE_REC* rec = find_tileshingle_rec(inf.tile_material))
            c = unpack_supplier_color(rec->supplier_color, 1);
    } else if (const METPAN_REC* rec = find_metpan_rec(inf.panel_material)) {
        c = unpack_supplier_color(rec->supplier_color, 1);
    }
    if (c >= 0 && c <= 15)
        colour = c;
    return 1;
}

void draw_panel_arrow(HDC dc, const V3D_CUTLINE& segment, const V3D_POINT& axis, double width, int reversed,
                      int op, int colour)
{
    if (op == PANEL_OP_VIEW3D || op == PANEL_OP_COUNT)
        return;
    if (op == PANEL_OP_GRID || op == PANEL_OP_LENGTHS)
        layout_pen(dc, 4, 0, colour);
    const bool own_pen = op == PANEL_OP_GRID || op == PANEL_OP_LENGTHS || op == PANEL_OP_ORIGIN ||
                         op == PANEL_OP_ORIGIN_TILES;
    if (own_pen)
        layout_pen(dc, 13, detail_color_setting(), 0);
    const V3D_POINT q = {0.75 * segment.p0.x + 0.25 * segment.p1.x, 0.75 * segment.p0.y + 0.25 * segment.p1.y, 0, 0};
    const double d = reversed ? -1.0 : 1.0;
    const V3D_POINT t = {q.x + d * 0.8 * width * axis.x, q.y + d * 0.8 * width * axis.y, 0, 0};
    const PNT2D pq = to_plan(q), pt = to_plan(t);
    layout_line(dc, pq, pt, 0);
    const double bearing = std::atan2(pt.y - pq.y, pt.x - pq.x) * RAD;
    const double half = std::hypot(pt.x - pq.x, pt.y - pq.y) / 2.0;
    for (double turn : {150.0, 210.0}) {
        double b = std::fmod(bearing + turn + 720.0, 360.0) / RAD;
        layout_line(dc, pt, {pt.x + half * std::cos(b), pt.y + half * std::sin(b), 0}, 0);
    }
    if (own_pen)
        layout_pen(dc, 4, 0, colour);
}

// ---- Kept plan drawings of the layouts ------------------------------------

namespace {

// One call of the plan drawing of a layout: a pen (a kind, b colour, c pen),
// a line from (x0, y0) to (x1, y1) (a style) or a label at (x0, y0), x1
// wide and y1 high (a its place in the layout's labels).
struct LayoutStep {
    enum Kind : std::uint8_t { PEN, LINE, LABEL };
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
    std::int32_t a = 0, b = 0, c = 0;
    Kind what = PEN;
};

// The rest of a label: its text is in the layout's texts from `at`, ended
// by a null.
struct LayoutLabel {
    double angle = 0.0;
    std::uint32_t at = 0;
    std::int32_t fit = 0, align = 0, font_kind = 0;
};

// One layout's plan drawing.
struct LayoutDrawing {
    std::vector<LayoutStep> steps;
    std::vector<LayoutLabel> labels;
    std::string texts;
};

// A node's plan drawing with what it was laid from, and the marks the
// layout left on the node's offset planes.
struct KeptLayout {
    // A number naming the drawing (never 0; each layout kept takes a new one).
    std::uint64_t serial = 0;
    std::string key;
    std::size_t head = 0;  // the bytes of the key written before the node's own
    // Those bytes, shared by the layouts laid with the same (see
    // shared_layout_head): checked without reading the key.
    std::shared_ptr<const std::string> head_key;
    // The node as the layout or its last replay left it: its stamp, the
    // count of the list's changes and the first of each of its plane lists
    // then (see laid_as_left).
    std::uint64_t stamp = 0, changes = 0;
    const V3D_POLYLIST* first_plane = nullptr;
    const V3D_POLYLIST* first_offset = nullptr;
    LayoutDrawing drawing;
    std::vector<std::int32_t> offset_kinds;
    std::vector<double> plane_areas;  // of the node's planes, in order
    // Its place in the trail of look-ups (see find_kept_layout).
    std::size_t trail = SIZE_MAX;
    // The drawing as the screen draws it again (see replay_layout).
    struct ScreenReplay {
        // Its steps in runs: a run of solid lines one after the other
        // (lines > 0, from the step), or the one step, a pen's held here
        // (the steps are not read again for it).
        struct Run {
            std::uint32_t step = 0, lines = 0;
            std::int32_t a = 0, b = 0, c = 0;
            LayoutStep::Kind what = LayoutStep::PEN;
        };
        bool runs_made = false;
        std::vector<Run> runs;
        // The pixels of the solid lines' ends, in order, for the window
        // and pixel area (bit for bit) they were worked out for.
        bool ends_made = false;
        std::array<std::uint64_t, 8> view{};
        std::vector<POINT> ends;
        // The runs as the last replay drew them: each step drawn (a pen's
        // with the pen and text colour the DC held after it), or the lines
        // of the runs between drawn in one call (lines > 0, from the end
        // at `at`). While each pen step leaves what it left then, the
        // next replay passes over what that one passed over.
        struct Drawn {
            std::uint32_t run = 0, lines = 0;
            std::size_t at = 0;
            HGDIOBJ object = nullptr;
            COLORREF text = 0;
        };
        bool drawn_made = false;
        std::vector<Drawn> drawn;
        std::size_t passed = 0;  // the pen steps it passed over
    } screen;
};

// The kept drawings by node and operation: the plan, the estimate and a
// quote's 2D view may each draw a node's grid with or without lengths, one
// after the other, and each keeps its own.
struct LayoutSlot {
    const V3D_SECTLIST* node = nullptr;
    int op = 0;
    bool operator==(const LayoutSlot&) const = default;
};
struct LayoutSlotHash {
    std::size_t operator()(const LayoutSlot& s) const
    {
        return std::hash<const V3D_SECTLIST*>()(s.node) ^ (static_cast<std::size_t>(s.op) << 1);
    }
};

std::unordered_map<LayoutSlot, KeptLayout, LayoutSlotHash>& kept_layouts()
{
    static std::unordered_map<LayoutSlot, KeptLayout, LayoutSlotHash> kept;
    return kept;
}

// The kept layouts in the order they were looked up: the drawings go
// through the nodes in the same order each time, so the next one looked up
// is mostly the one after the last found, there without the hash table.
// Let go with any kept layout let go (a layout put in a slot again stays
// where it is, and so does the slot's place in the trail).
struct LayoutTrail {
    std::vector<std::pair<LayoutSlot, KeptLayout*>> slots;
    std::size_t next = 0;
};
LayoutTrail g_trail;

void forget_layout_trail() { g_trail = LayoutTrail{}; }

KeptLayout* find_kept_layout(const LayoutSlot& slot)
{
    auto& slots = g_trail.slots;
    if (g_trail.next < slots.size() && slots[g_trail.next].first == slot)
        return slots[g_trail.next++].second;
    auto& all = kept_layouts();
    const auto found = all.find(slot);
    if (found == all.end())
        return nullptr;
    KeptLayout& kept = found->second;
    if (kept.trail < slots.size() && slots[kept.trail].first == slot && slots[kept.trail].second == &kept) {
        g_trail.next = kept.trail + 1;
        return &kept;
    }
    if (slots.size() > 2 * all.size() + 64)
        forget_layout_trail();
    kept.trail = slots.size();
    slots.emplace_back(slot, &kept);
    g_trail.next = slots.size();
    return &kept;
}

// The drawing being recorded on this thread, null when none.
thread_local LayoutDrawing* g_recording = nullptr;
// Set while a layout is laid ahead (lay_panels_ahead): its drawing is
// recorded, not drawn.
thread_local bool t_record_only = false;

// Where a layout's key goes: written into room (grown as it fills, kept
// at its largest), or checked against a key kept (matching while every
// byte so far is the kept one's).
struct KeyWrite {
    std::string& room;
    std::size_t at = 0;
    // (Written field by field: the room grows seldom, out of the way.)
    void bytes(const void* data, std::size_t size)
    {
        if (room.size() - at < size) [[unlikely]]
            grow(size);
        std::memcpy(room.data() + at, data, size);
        at += size;
    }
    [[gnu::noinline]] void grow(std::size_t size) { room.resize(std::max(2 * room.size(), at + size)); }
};
struct KeyCheck {
    const std::string& key;
    std::size_t at = 0;
    bool same = true;
    void bytes(const void* data, std::size_t size)
    {
        same = same && key.size() - at >= size && std::memcmp(key.data() + at, data, size) == 0;
        at += size;
    }
    bool matched() const { return same && at == key.size(); }
};
struct KeySize {
    std::size_t at = 0;
    void bytes(const void*, std::size_t size) { at += size; }
};
// Writes a key (write(sink) writes it into any sink) into key, in room of
// the key's size (the room key had is used again): written once, field by
// field, into room kept on this thread (a key is written at a time on
// each), then copied.
template <class Write>
void make_key(std::string& key, Write&& write)
{
    thread_local std::string room;
    KeyWrite sink{room};
    write(sink);
    key.assign(room.data(), sink.at);
}

template <class Sink, class T>
void put_key(Sink& sink, const T& value)
{
    static_assert(std::is_trivially_copyable_v<T>);
    sink.bytes(&value, sizeof value);
}

// The node's planes and offset planes by address, each with its place in
// the two lists one after the other.
using PlaneNumbers = std::vector<std::pair<const V3D_POLYLIST*, long>>;

template <class Sink>
void key_planes(Sink& key, const PlaneList& planes, bool with_marks, const PlaneNumbers& number)
{
    auto index = [&](const V3D_POLYLIST* p) -> long {
        if (!p)
            return -1;
        auto found = std::lower_bound(
            number.begin(), number.end(), p,
            [](const auto& entry, const V3D_POLYLIST* q) { return std::less<>()(entry.first, q); });
        return found == number.end() || found->first != p ? -2 : found->second;
    };
    put_key(key, planes.size());
    for (const V3D_POLYLIST& p : planes) {
        put_key(key, p.id);
        put_key(key, p.group);
        put_key(key, p.partial_offset);
        put_key(key, p.tile_offset);
        put_key(key, p.partial_placement);
        put_key(key, p.sequence);
        put_key(key, p.sequence_index);
        put_key(key, p.normal);
        put_key(key, index(p.group_prev));
        put_key(key, index(p.group_next));
        const std::size_t count = p.polygon ? p.polygon->vertices.size() : 0;
        put_key(key, count);
        if (count)
            key.bytes(p.polygon->vertices.data(), count * sizeof(V3D_POINT));
        if (with_marks) {
            put_key(key, p.kind);
            put_key(key, p.cutlines.size());
            for (const V3D_CUTLINE& c : p.cutlines) {
                put_key(key, c.p0);
                put_key(key, c.p1);
                put_key(key, c.done);
                put_key(key, c.style);
                put_key(key, c.word1);
                put_key(key, c.word2);
                put_key(key, c.partner != nullptr);
            }
        }
    }
}

// What the plan drawing of a layout is made from besides the node: the
// operation, the plan scale, the length units, the section defaults and
// the colour.
template <class Sink>
void write_layout_head(Sink& key, int op, const INF_REC& inf, int colour)
{
    put_key(key, op);
    for (double v : {world_units_per_foot(), world_corner_x(), world_corner_y()})
        put_key(key, v);
    const PROGRAM_SETTINGS& s = program_settings();
    for (int v : {is_metric(), s.panellength_units, s.panellength_round, s.panellength_prec,
                  s.panellength_inchfractions, detail_color_setting(), colour})
        put_key(key, v);
    unsigned char defaults[INF_REC_SIZE];
    pack_inf_rec(inf, defaults);
    key.bytes(defaults, sizeof defaults);
}

// What of the node the plan drawing of its layout is made from. The
// offset planes' marks and cut lines are left out for planar nodes: their
// layout clears them before it starts.
template <class Sink>
void write_layout_node(Sink& key, const V3D_SECTLIST& node)
{
    const bool planar = node.kind == SK_REGULAR || node.kind == SK_DORMER;
    put_key(key, node.owner);
    put_key(key, node.kind);
    key.bytes(node.name.c_str(), node.name.size() + 1);
    put_key(key, node.section_no);
    put_key(key, node.object_id);
    put_key(key, node.coverage);
    for (double v : {node.waste_factor, node.strip_width, node.piece_length, node.overlap, node.barrel_value,
                     node.cone_value, node.tile_interval, node.start_offset, node.min_length, node.horz_step})
        put_key(key, v);
    put_key(key, node.min_action);
    put_key(key, node.step_action);
    put_key(key, node.direction);
    put_key(key, node.overlap_material);
    // Room kept from one key to the next (a key is written at a time on
    // each thread).
    thread_local PlaneNumbers number;
    number.clear();
    for (const PlaneList* list : {&node.planes, &node.offset_planes})
        for (const V3D_POLYLIST& p : *list)
            number.emplace_back(&p, static_cast<long>(number.size()));
    std::sort(number.begin(), number.end(),
              [](const auto& a, const auto& b) { return std::less<>()(a.first, b.first); });
    key_planes(key, node.planes, true, number);
    key_planes(key, node.offset_planes, !planar, number);
    if (planar)
        for (const V3D_POLYLIST& p : node.offset_planes)
            if (p.polygon && is_flat_plane(&p))
                put_key(key, level_reference(node, p));
}

// Everything the plan drawing of the node's layout is made from: the head,
// then the node's part.
template <class Sink>
void write_layout_key(Sink& key, const V3D_SECTLIST& node, int op, const INF_REC& inf, int colour)
{
    write_layout_head(key, op, inf, colour);
    write_layout_node(key, node);
}

// Writes the node's layout key into key, in room of the key's size (the
// room key had is used again).
void make_layout_key(std::string& key, const V3D_SECTLIST& node, int op, const INF_REC& inf, int colour)
{
    make_key(key, [&](auto& sink) { write_layout_key(sink, node, op, inf, colour); });
}

// Whether the node's layout would have the key kept.
bool layout_key_is(const std::string& kept, const V3D_SECTLIST& node, int op, const INF_REC& inf, int colour)
{
    KeyCheck sink{kept};
    write_layout_key(sink, node, op, inf, colour);
    return sink.matched();
}

// Whether the node is as the kept layout's key has it (the key's part
// after its head).
bool node_key_is(const std::string& kept, std::size_t head, const V3D_SECTLIST& node)
{
    KeyCheck sink{kept, head};
    write_layout_node(sink, node);
    return sink.matched();
}

const V3D_POLYLIST* first_of(const PlaneList& planes) { return planes.empty() ? nullptr : &planes.front(); }

// The part of a kept layout's key written from the node (after its head).
std::string_view node_part_of(const KeptLayout& kept)
{
    return std::string_view(kept.key).substr(std::min(kept.head, kept.key.size()));
}

// Notes the node as the kept layout leaves it.
void note_left(KeptLayout& kept, const V3D_SECTLIST& node)
{
    kept.stamp = node.build_stamp;
    kept.changes = coverage_changes();
    kept.first_plane = first_of(node.planes);
    kept.first_offset = first_of(node.offset_planes);
}

// Whether nothing took the node to change since the kept layout noted it.
bool left_as_noted(const KeptLayout& kept, const V3D_SECTLIST& node)
{
    return kept.stamp != 0 && node.build_stamp == kept.stamp && coverage_changes() == kept.changes &&
           first_of(node.planes) == kept.first_plane && first_of(node.offset_planes) == kept.first_offset;
}

// The head of a kept layout's key, kept once for all the layouts laid with
// the same scale, units, defaults and colour (most of them share one): its
// check reads what the checks before it read, not the layout's own key.
std::shared_ptr<const std::string> shared_layout_head(std::string_view head)
{
    static std::unordered_map<std::string, std::shared_ptr<const std::string>> heads;
    static std::size_t pruned_at = 0;
    // The layouts kept one after the other mostly share their head: the
    // one found last is taken again without looking it up.
    static std::shared_ptr<const std::string> last;
    if (last && *last == head)
        return last;
    std::string bytes(head);
    if (const auto found = heads.find(bytes); found != heads.end())
        return last = found->second;
    // The heads no kept layout holds any more are let go now and then.
    if (heads.size() > 2 * pruned_at + 64) {
        std::erase_if(heads, [](const auto& h) { return h.second.use_count() == 1; });
        pruned_at = heads.size();
    }
    auto shared = std::make_shared<const std::string>(bytes);
    heads.emplace(std::move(bytes), shared);
    return last = shared;
}

// Whether the node is still as the kept layout left it (nothing took it to
// change since: its stamp and the list's count of changes are those noted)
// and is laid from the same scale, units, defaults and colour: then the
// layout's key holds without going through the node's planes, and the node
// holds what laying it again would leave.
bool laid_as_left(const KeptLayout& kept, const V3D_SECTLIST& node, int op, const INF_REC& inf, int colour)
{
    if (!left_as_noted(kept, node) || !kept.head_key)
        return false;
    KeyCheck sink{*kept.head_key};
    write_layout_head(sink, op, inf, colour);
    return sink.matched();
}

// On the screen, the solid lines one after the other of a kept drawing are
// drawn in one call, as the display list's replay draws its runs: each a
// two-point polyline, the pixels those of moving to its start and drawing
// to its end. The current position is left at the last one's end, where
// drawing them one by one leaves it.
class LayoutLines {
public:
    explicit LayoutLines(HDC dc) : dc_(dc), map_(view_window()) {}
    LayoutLines(const LayoutLines&) = delete;
    LayoutLines& operator=(const LayoutLines&) = delete;
    ~LayoutLines() { flush(); }

    // Draws a solid line, or leaves it (false) when the screen is not the
    // device or the view's window is degenerate. The step stays where it is
    // till the lines pending are recorded (the kept drawing outlives this).
    bool line(const LayoutStep& step)
    {
        if (!on_)
            return false;
        if (recording_) {
            if (&step != run_ + run_lines_) {
                record_run();
                run_ = &step;
            }
            ++run_lines_;
        }
        ends_.push_back(map_.pixel(step.x0, step.y0));
        ends_.push_back(map_.pixel(step.x1, step.y1));
        return true;
    }
    // The lines pending are recorded (with the pen each would be recorded
    // with: nothing selects another between them) and drawn.
    void flush()
    {
        if (ends_.empty())
            return;
        record_run();
        draw(ends_.data(), ends_.size() / 2);
        ends_.clear();
    }
    // Draws the lines between the pairs of pixels given (after those
    // pending).
    void draw(const POINT* pairs, std::size_t lines)
    {
        if (pairs != ends_.data())
            flush();
        std::vector<DWORD>& twos = counts();
        if (twos.size() < lines)
            twos.assign(lines, 2);
        PolyPolyline(dc_, pairs, twos.data(), static_cast<DWORD>(lines));
        MoveToEx(dc_, pairs[2 * lines - 1].x, pairs[2 * lines - 1].y, nullptr);
    }
    // Room for the pixels of `lines` lines pending at once.
    void reserve(std::size_t lines)
    {
        if (on_)
            ends_.reserve(2 * lines);
    }
    bool on() const { return on_; }
    bool recording() const { return recording_; }
    // Records solid lines given as rows of their four coordinates, `stride`
    // bytes apart, with the pen given (the one the DC holds, as the lines
    // pending are recorded with) while the display list records; nothing is
    // drawn.
    void record_rows(HPEN pen, const double* first, std::size_t stride, std::size_t lines)
    {
        if (recording_)
            dlist_add_solid_line_rows(dc_ ? pen : nullptr, first, stride, lines);
    }

private:
    // The steps of the pending lines one after the other (the run ends
    // where a step between is passed over) are recorded in one go, read
    // where they are kept.
    void record_run()
    {
        if (run_lines_ == 0)
            return;
        static_assert(offsetof(LayoutStep, y0) == offsetof(LayoutStep, x0) + sizeof(double) &&
                      offsetof(LayoutStep, x1) == offsetof(LayoutStep, x0) + 2 * sizeof(double) &&
                      offsetof(LayoutStep, y1) == offsetof(LayoutStep, x0) + 3 * sizeof(double));
        const HPEN pen = dc_ ? reinterpret_cast<HPEN>(GetCurrentObject(dc_, OBJ_PEN)) : nullptr;
        dlist_add_solid_line_rows(pen, &run_->x0, sizeof(LayoutStep), run_lines_);
        run_ = nullptr;
        run_lines_ = 0;
    }
    static std::vector<POINT>& ends()
    {
        static std::vector<POINT> room;
        return room;
    }
    static std::vector<DWORD>& counts()
    {
        static std::vector<DWORD> room;
        return room;
    }
    HDC dc_;
    SCREEN_MAP map_;
    bool on_ = outdev_kind() == OUTDEV_SCREEN && map_.valid();
    bool recording_ = dlist_recording() != 0;
    std::vector<POINT>& ends_ = ends();
    const LayoutStep* run_ = nullptr;
    std::size_t run_lines_ = 0;
};

// The pen steps of kept drawings passed over on the screen (ScreenPens),
// and the replays drawn as the replay before drew them.
std::size_t g_pen_steps_passed = 0;
std::size_t g_drawn_replays = 0;
// The kept layouts' keys start_laying compared in full.
std::size_t g_keys_compared = 0;

// What the pen steps of one replay on the screen left on the DC: for each
// pen step's values, the pen and text colour the DC held after it. The
// steps are few and repeat, so they are looked up in order.
class ScreenPens {
public:
    explicit ScreenPens(HDC dc) : dc_(dc) {}
    // Whether a step with these values would leave the DC as it is: a
    // step of them left it holding what it holds now.
    bool holds(int kind, int colour, int pen) const
    {
        if (!known_)
            return false;
        for (std::size_t i = 0; i < count_; ++i)
            if (left_[i].kind == kind && left_[i].colour == colour && left_[i].pen == pen)
                return left_[i].object == object_ && left_[i].text == text_;
        return false;
    }
    // Whether the DC holds the pen and text colour given (known).
    bool holding(HGDIOBJ object, COLORREF text) const { return known_ && object_ == object && text_ == text; }
    // The pen the DC holds (read from it when not known).
    HPEN pen() const { return reinterpret_cast<HPEN>(known_ ? object_ : GetCurrentObject(dc_, OBJ_PEN)); }
    HGDIOBJ object() const { return object_; }
    COLORREF text() const { return text_; }
    // The step of these values was drawn.
    void selected(int kind, int colour, int pen)
    {
        read_again();
        for (std::size_t i = 0; i < count_; ++i)
            if (left_[i].kind == kind && left_[i].colour == colour && left_[i].pen == pen) {
                left_[i].object = object_;
                left_[i].text = text_;
                return;
            }
        if (count_ < left_.size())
            left_[count_++] = Left{kind, colour, pen, object_, text_};
    }
    // The same for a drawing's pen steps in order, their values' places
    // told apart: the values of the steps are kept in the order of their
    // first steps (those past SLOTS are not), so a step's values are at
    // their place from their first step on. holds_at is holds for values
    // whose place is `slot`, selected_at selected.
    static constexpr std::size_t SLOTS = 8;
    bool holds_at(std::size_t slot) const
    {
        return slot < count_ && known_ && left_[slot].object == object_ && left_[slot].text == text_;
    }
    void selected_at(int kind, int colour, int pen, std::size_t slot)
    {
        read_again();
        if (slot < SLOTS) {
            left_[slot] = Left{kind, colour, pen, object_, text_};
            count_ = std::max(count_, slot + 1);
        }
    }
    // Something else was drawn: what the DC holds is not known.
    void forget() { known_ = false; }
    // Something else was drawn: what the DC holds is read from it.
    void read_again()
    {
        object_ = GetCurrentObject(dc_, OBJ_PEN);
        text_ = GetTextColor(dc_);
        known_ = true;
    }

private:
    struct Left {
        int kind = 0, colour = 0, pen = 0;
        HGDIOBJ object = nullptr;
        COLORREF text = 0;
    };
    HDC dc_;
    std::array<Left, SLOTS> left_{};
    std::size_t count_ = 0;
    bool known_ = false;
    HGDIOBJ object_ = nullptr;
    COLORREF text_ = 0;
};

// Draws a label of a kept drawing, at (x, y), width wide and height high,
// its text given.
void replay_label(HDC dc, const char* text, double x, double y, double width, double height,
                  const LayoutLabel& kept)
{
    LTR_LABEL label;
    label.hdc = dc;
    label.text = text;
    label.width = width;
    label.height = height;
    label.angle = kept.angle;
    label.x = x;
    label.y = y;
    label.fit = kept.fit;
    label.align = kept.align;
    label.font_kind = kept.font_kind;
    print_ltr(label);
}

// Draws a step of a kept drawing as the layout drew it.
void replay_step(HDC dc, const LayoutDrawing& drawing, const LayoutStep& step)
{
    switch (step.what) {
    case LayoutStep::PEN:
        dev_pen(dc, step.a, step.b, step.c);
        break;
    case LayoutStep::LINE:
        dev_line(dc, PNT2D{step.x0, step.y0, 0}, PNT2D{step.x1, step.y1, 0}, step.a);
        break;
    case LayoutStep::LABEL: {
        const LayoutLabel& kept = drawing.labels[static_cast<std::size_t>(step.a)];
        replay_label(dc, drawing.texts.c_str() + kept.at, step.x0, step.y0, step.x1, step.y1, kept);
        break;
    }
    }
}

bool solid_line(const LayoutStep& step) { return step.what == LayoutStep::LINE && step.a == 0; }

// Asks for the bytes to be brought toward this thread's caches (the second
// level: nearer ones are filled as they are read), not waiting for them. A
// drawing laid on another thread is in none of this one's caches, and read
// where it lies it makes the replay wait at every line of memory.
void bring_near(const void* data, std::size_t size)
{
    constexpr std::size_t LINE = 64;
    const char* const at = static_cast<const char*>(data);
    for (std::size_t offset = 0; offset < size; offset += LINE)
        __builtin_prefetch(at + offset, 0, 2);
}

// A drawing's steps, labels and texts.
void bring_drawing_near(const LayoutDrawing& drawing)
{
    bring_near(drawing.steps.data(), drawing.steps.size() * sizeof(LayoutStep));
    bring_near(drawing.labels.data(), drawing.labels.size() * sizeof(LayoutLabel));
    bring_near(drawing.texts.data(), drawing.texts.size());
}

// The view's window and pixel area, bit for bit.
std::array<std::uint64_t, 8> view_bits(const VIEW_WINDOW& v)
{
    return {std::bit_cast<std::uint64_t>(v.world.xmax), std::bit_cast<std::uint64_t>(v.world.ymax),
            std::bit_cast<std::uint64_t>(v.world.xmin), std::bit_cast<std::uint64_t>(v.world.ymin),
            static_cast<std::uint64_t>(static_cast<std::uint32_t>(v.area.left)),
            static_cast<std::uint64_t>(static_cast<std::uint32_t>(v.area.top)),
            static_cast<std::uint64_t>(static_cast<std::uint32_t>(v.area.right)),
            static_cast<std::uint64_t>(static_cast<std::uint32_t>(v.area.bottom))};
}

// A drawing laid ahead as the screen draws it, worked out where it was
// laid (see replay_plan) for a view: its steps in order, each solid line's
// coordinates and the pixels of its ends, and each label whole, one after
// the other (the drawing's steps are not read again).
struct ScreenPlan {
    enum What : std::uint32_t { PEN, LINES, LABEL, STEP };
    // A pen step (its values, count() the place ScreenPens keeps them at:
    // see make_screen_plan), a run of solid lines one after the other
    // (count()), a label or another step (count() its place).
    struct Op {
        std::int32_t a = 0, b = 0, c = 0;
        std::uint32_t what_count = 0;  // the count times 4, plus the kind
        What what() const { return static_cast<What>(what_count & 3u); }
        std::uint32_t count() const { return what_count >> 2; }
    };
    struct Label {
        double x = 0.0, y = 0.0, width = 0.0, height = 0.0;
        LayoutLabel kept;
    };
    bool made = false;
    std::array<std::uint64_t, 8> view{};  // (see view_bits)
    std::vector<Op> ops;
    std::vector<std::array<double, 4>> lines;
    std::vector<POINT> ends;
    std::vector<Label> labels;
};

// Works out the plan of the drawing for the view (none where its steps
// cannot be counted in an Op).
void make_screen_plan(const LayoutDrawing& drawing, const VIEW_WINDOW& view, ScreenPlan& plan)
{
    using Op = ScreenPlan::Op;
    plan = ScreenPlan{};
    const std::size_t steps = drawing.steps.size();
    if (steps >= (std::size_t{1} << 30))
        return;
    const auto lines = static_cast<std::size_t>(std::count_if(drawing.steps.begin(), drawing.steps.end(), solid_line));
    plan.ops.reserve(steps - lines + 1);
    plan.lines.reserve(lines);
    plan.ends.reserve(2 * lines);
    plan.labels.reserve(drawing.labels.size());
    const SCREEN_MAP map(view);
    // The pens' values in the order of their first steps (see ScreenPens).
    std::array<std::array<std::int32_t, 3>, ScreenPens::SLOTS> pens{};
    std::size_t pens_seen = 0;
    for (std::size_t i = 0; i < steps; ++i) {
        const LayoutStep& step = drawing.steps[i];
        if (solid_line(step)) {
            if (plan.ops.empty() || plan.ops.back().what() != ScreenPlan::LINES)
                plan.ops.push_back(Op{0, 0, 0, ScreenPlan::LINES});
            plan.ops.back().what_count += 4;
            plan.lines.push_back({step.x0, step.y0, step.x1, step.y1});
            plan.ends.push_back(map.pixel(step.x0, step.y0));
            plan.ends.push_back(map.pixel(step.x1, step.y1));
        } else if (step.what == LayoutStep::PEN) {
            const std::array<std::int32_t, 3> values{step.a, step.b, step.c};
            const std::size_t slot =
                static_cast<std::size_t>(std::find(pens.begin(), pens.begin() + pens_seen, values) - pens.begin());
            if (slot == pens_seen && pens_seen < pens.size())
                pens[pens_seen++] = values;
            plan.ops.push_back(Op{step.a, step.b, step.c, static_cast<std::uint32_t>(slot << 2) | ScreenPlan::PEN});
        } else if (step.what == LayoutStep::LABEL) {
            plan.ops.push_back(Op{0, 0, 0, ScreenPlan::LABEL});
            plan.labels.push_back(ScreenPlan::Label{step.x0, step.y0, step.x1, step.y1,
                                                    drawing.labels[static_cast<std::size_t>(step.a)]});
        } else {
            plan.ops.push_back(Op{0, 0, 0, static_cast<std::uint32_t>(i << 2) | ScreenPlan::STEP});
        }
    }
    plan.view = view_bits(view);
    plan.made = true;
}

// A plan's parts, toward this thread's caches.
void bring_plan_near(const ScreenPlan& plan)
{
    bring_near(plan.ops.data(), plan.ops.size() * sizeof(ScreenPlan::Op));
    bring_near(plan.lines.data(), plan.lines.size() * sizeof plan.lines.front());
    bring_near(plan.ends.data(), plan.ends.size() * sizeof(POINT));
    bring_near(plan.labels.data(), plan.labels.size() * sizeof(ScreenPlan::Label));
}

// The drawings laid ahead drawn from their plans.
std::size_t g_replays_from_plans = 0;

// Draws a drawing laid ahead from its plan, as replay_layout below draws
// it step by step (recording it while the display list records): the
// same records of the same runs of lines, the same pen steps passed over,
// the lines between drawn in one call.
void replay_plan(HDC dc, const LayoutDrawing& drawing, const ScreenPlan& plan, LayoutLines& lines)
{
    ScreenPens pens(dc);
    const std::array<double, 4>* line = plan.lines.data();
    const POINT* ends = plan.ends.data();
    const ScreenPlan::Label* label = plan.labels.data();
    std::size_t pending = 0;
    auto draw_pending = [&] {
        if (pending != 0)
            lines.draw(ends - 2 * pending, pending);
        pending = 0;
    };
    for (const ScreenPlan::Op& op : plan.ops) {
        switch (op.what()) {
        case ScreenPlan::LINES: {
            const std::size_t count = op.count();
            if (lines.recording())
                lines.record_rows(pens.pen(), line->data(), sizeof *line, count);
            line += count;
            ends += 2 * count;
            pending += count;
            break;
        }
        case ScreenPlan::PEN: {
            const std::size_t slot = op.count();
            if (pens.holds_at(slot)) {
                ++g_pen_steps_passed;
                break;
            }
            draw_pending();
            dev_pen(dc, op.a, op.b, op.c);
            pens.selected_at(op.a, op.b, op.c, slot);
            break;
        }
        case ScreenPlan::LABEL:
            draw_pending();
            replay_label(dc, drawing.texts.c_str() + label->kept.at, label->x, label->y, label->width, label->height,
                         label->kept);
            ++label;
            pens.read_again();
            break;
        case ScreenPlan::STEP:
            draw_pending();
            replay_step(dc, drawing, drawing.steps[op.count()]);
            pens.read_again();
            break;
        }
    }
    draw_pending();
    ++g_replays_from_plans;
}

// Draws a kept drawing again. On the screen, while nothing is recorded,
// its runs of solid lines are drawn from the pixels kept for the view
// (worked out again when the view is another), each run in one call, as
// LayoutLines draws them. A drawing laid ahead whose plan is for the view
// in force is drawn from its plan on the screen.
void replay_layout(HDC dc, const LayoutDrawing& drawing, KeptLayout::ScreenReplay* screen,
                   const ScreenPlan* plan = nullptr)
{
    LayoutLines lines(dc);
    if (plan && plan->made && lines.on() && plan->view == view_bits(view_window())) {
        // (Asked for as a whole where nothing brought it near before.)
        bring_plan_near(*plan);
        replay_plan(dc, drawing, *plan, lines);
        return;
    }
    if (screen && lines.on() && !lines.recording()) {
        if (!screen->runs_made) {
            screen->runs.clear();
            for (std::size_t i = 0; i < drawing.steps.size(); ++i) {
                if (solid_line(drawing.steps[i]) && !screen->runs.empty() && screen->runs.back().lines > 0 &&
                    screen->runs.back().step + screen->runs.back().lines == i)
                    ++screen->runs.back().lines;
                else {
                    const LayoutStep& step = drawing.steps[i];
                    screen->runs.push_back({static_cast<std::uint32_t>(i), solid_line(step) ? 1u : 0u, step.a,
                                            step.b, step.c, step.what});
                }
            }
            screen->runs_made = true;
        }
        const VIEW_WINDOW& view = view_window();
        const std::array<std::uint64_t, 8> bits = view_bits(view);
        if (!screen->ends_made || screen->view != bits) {
            const SCREEN_MAP map(view);
            screen->ends.clear();
            for (const LayoutStep& step : drawing.steps)
                if (solid_line(step)) {
                    screen->ends.push_back(POINT{map.x(step.x0), map.y(step.y0)});
                    screen->ends.push_back(POINT{map.x(step.x1), map.y(step.y1)});
                }
            screen->view = bits;
            screen->ends_made = true;
        }
        // On the screen a pen step selects a pen and sets the text colour,
        // nothing else. A pen step that would leave the DC holding what a
        // step of the same pen left before, and holds still, is passed
        // over, and the runs of lines on either side drawn in one call.
        using Drawn = KeptLayout::ScreenReplay::Drawn;
        ScreenPens pens(dc);
        std::size_t from = 0, at = 0;
        // As the last replay drew them while every pen step leaves what it
        // left then (the same steps are passed over); from the first that
        // does not, step by step.
        if (screen->drawn_made) {
            bool same = true;
            for (const Drawn& d : screen->drawn) {
                if (d.lines != 0) {
                    lines.draw(screen->ends.data() + d.at, d.lines);
                    continue;
                }
                const KeptLayout::ScreenReplay::Run& run = screen->runs[d.run];
                if (run.what != LayoutStep::PEN) {
                    replay_step(dc, drawing, drawing.steps[run.step]);
                    pens.forget();
                    continue;
                }
                dev_pen(dc, run.a, run.b, run.c);
                pens.selected(run.a, run.b, run.c);
                if (!pens.holding(d.object, d.text)) {
                    same = false;
                    from = d.run + 1;
                    at = d.at;
                    break;
                }
            }
            if (same) {
                g_pen_steps_passed += screen->passed;
                ++g_drawn_replays;
                return;
            }
            screen->drawn_made = false;
        }
        const bool record = from == 0;
        if (record) {
            screen->drawn.clear();
            screen->passed = 0;
        }
        std::size_t pending = at, lines_pending = 0;
        auto draw_pending = [&] {
            if (lines_pending != 0) {
                lines.draw(screen->ends.data() + pending, lines_pending);
                if (record)
                    screen->drawn.push_back(Drawn{0, static_cast<std::uint32_t>(lines_pending), pending, nullptr, 0});
            }
            pending = at;
            lines_pending = 0;
        };
        for (std::size_t r = from; r < screen->runs.size(); ++r) {
            const KeptLayout::ScreenReplay::Run& run = screen->runs[r];
            if (run.lines == 0) {
                if (run.what == LayoutStep::PEN) {
                    if (pens.holds(run.a, run.b, run.c)) {
                        ++g_pen_steps_passed;
                        if (record)
                            ++screen->passed;
                        continue;
                    }
                    draw_pending();
                    dev_pen(dc, run.a, run.b, run.c);
                    pens.selected(run.a, run.b, run.c);
                    if (record)
                        screen->drawn.push_back(Drawn{static_cast<std::uint32_t>(r), 0, at, pens.object(), pens.text()});
                } else {
                    draw_pending();
                    replay_step(dc, drawing, drawing.steps[run.step]);
                    pens.forget();
                    if (record)
                        screen->drawn.push_back(Drawn{static_cast<std::uint32_t>(r), 0, at, nullptr, 0});
                }
                continue;
            }
            lines_pending += run.lines;
            at += 2 * static_cast<std::size_t>(run.lines);
        }
        draw_pending();
        screen->drawn_made = record;
        return;
    }
    // On the screen a pen step that would leave the DC holding what it
    // holds is passed over, as above: the lines and labels recorded after
    // it take the pen and text colour the DC holds.
    ScreenPens pens(dc);
    lines.reserve(drawing.steps.size());
    // (Asked for as a whole where nothing brought it near before.)
    bring_drawing_near(drawing);
    for (const LayoutStep& step : drawing.steps) {
        if (solid_line(step) && lines.line(step))
            continue;
        if (step.what == LayoutStep::PEN && lines.on()) {
            if (pens.holds(step.a, step.b, step.c)) {
                ++g_pen_steps_passed;
                continue;
            }
            lines.flush();
            dev_pen(dc, step.a, step.b, step.c);
            pens.selected(step.a, step.b, step.c);
            continue;
        }
        lines.flush();
        replay_step(dc, drawing, step);
        // (A label may leave the pen and text colour a pen step after it
        // would select: that step is then passed over too.)
        if (lines.on())
            pens.read_again();
        else
            pens.forget();
    }
}

// Records the plan drawing of one layout while it lives, into room kept
// from one layout to the next (one layout is recorded at a time on each
// thread).
class LayoutRecording {
public:
    explicit LayoutRecording(bool on)
    {
        if (!on || g_recording)
            return;
        room().steps.clear();
        room().labels.clear();
        room().texts.clear();
        g_recording = &room();
        on_ = true;
    }
    ~LayoutRecording()
    {
        if (on_)
            g_recording = nullptr;
    }
    LayoutRecording(const LayoutRecording&) = delete;
    LayoutRecording& operator=(const LayoutRecording&) = delete;
    // The whole drawing recorded (nothing drawn past it).
    bool whole() const { return on_ && g_recording == &room(); }
    // The drawing copied into kept (its room used again).
    void copy_to(LayoutDrawing& kept) const
    {
        kept.steps.assign(room().steps.begin(), room().steps.end());
        kept.labels.assign(room().labels.begin(), room().labels.end());
        kept.texts.assign(room().texts);
    }

private:
    static LayoutDrawing& room()
    {
        thread_local LayoutDrawing drawing;
        return drawing;
    }
    bool on_ = false;
};

}  // namespace

void layout_pen(HDC dc, int kind, int colour_index, int pen_index)
{
    if (g_recording)
        g_recording->steps.push_back(LayoutStep{0.0, 0.0, 0.0, 0.0, kind, colour_index, pen_index, LayoutStep::PEN});
    if (!t_record_only)
        dev_pen(dc, kind, colour_index, pen_index);
}

void layout_line(HDC dc, const PNT2D& p, const PNT2D& q, int style)
{
    if (g_recording)
        g_recording->steps.push_back(LayoutStep{p.x, p.y, q.x, q.y, style, 0, 0, LayoutStep::LINE});
    if (!t_record_only)
        dev_line(dc, p, q, style);
}

void layout_label(const LTR_LABEL& label)
{
    if (g_recording) {
        if (label.text) {
            LayoutDrawing& d = *g_recording;
            const std::size_t length = std::strlen(label.text);
            d.steps.push_back(LayoutStep{label.x, label.y, label.width, label.height,
                                         static_cast<std::int32_t>(d.labels.size()), 0, 0, LayoutStep::LABEL});
            d.labels.push_back(LayoutLabel{label.angle, static_cast<std::uint32_t>(d.texts.size()), label.fit,
                                           label.align, label.font_kind});
            d.texts.append(label.text, length + 1);
        } else {
            // Drawn as given (no text); not kept.
            g_recording = nullptr;
        }
    }
    if (!t_record_only)
        print_ltr(label);
}

std::uint64_t kept_layout_drawing(const V3D_SECTLIST& node, int op)
{
    if ((op != PANEL_OP_GRID && op != PANEL_OP_LENGTHS) || exportpanels_active())
        return 0;
    const KeptLayout* found = find_kept_layout(LayoutSlot{&node, op});
    if (!found || found->stamp == 0)
        return 0;
    INF_REC inf;
    coverage_node_defaults(node, inf);
    int colour = DEFAULT_MATERIAL_COLOR;
    get_material_color(inf, colour);
    return laid_as_left(*found, node, op, inf, colour) ? found->serial : 0;
}

std::size_t kept_layout_pen_steps_passed() { return g_pen_steps_passed; }
std::size_t kept_layout_replays_as_before() { return g_drawn_replays; }
std::size_t kept_layout_keys_compared() { return g_keys_compared; }

void forget_panel_layouts()
{
    kept_layouts().clear();
    forget_layout_trail();
    forget_panels_laid_ahead();
    forget_panel_strips();
}

namespace {

// While set, the 3-D scene's copies of the planes of the node whose seams
// are laid hold the seams its last laying drew (lay_view3d_seams).
bool g_seam_copies_kept = false;

// Whether the node is as a kept layout left it: the marks of its offset
// planes (a planar node's, whose layout clears them first) and its planes'
// areas.
bool left_as_laid(const V3D_SECTLIST& node, const KeptLayout& kept, bool planar)
{
    if (planar) {
        if (kept.offset_kinds.size() != node.offset_planes.size())
            return false;
        auto kind = kept.offset_kinds.begin();
        for (const V3D_POLYLIST& p : node.offset_planes)
            if (p.kind != *kind++ || !p.cutlines.empty())
                return false;
    }
    return plane_areas_summed(node, kept.plane_areas);
}

// Leaves the node as the kept layout left it, taking it to change only
// when it is not so already, and notes it so.
void leave_as_laid(const V3D_SECTLIST& laid, KeptLayout& kept, bool planar)
{
    if (!left_as_laid(laid, kept, planar)) {
        V3D_SECTLIST& node = coverage_node_to_change(laid);
        if (planar) {
            auto kind = kept.offset_kinds.begin();
            for (V3D_POLYLIST& p : node.offset_planes) {
                p.kind = *kind++;
                p.cutlines.clear();
            }
        }
        sum_plane_areas(node, kept.plane_areas);
    }
    note_left(kept, laid);
}

// Takes the seams off the scene's copies of the node's planes.
void clear_seams(const V3D_SECTLIST& node)
{
    for (const PlaneList* list : {&node.planes, &node.offset_planes})
        for (const V3D_POLYLIST& p : *list)
            for (V3D_POLYLIST* copy : bsp_copies_of(p))
                copy->cutlines.clear();
}

}  // namespace

namespace {

// What laying a node for a kept drawing leaves: whether it may be kept,
// its key, its drawing, the marks of its offset planes and its planes'
// areas.
struct LaidLayout {
    bool sound = false;
    std::string key;
    LayoutDrawing drawing;
    std::vector<std::int32_t> offset_kinds;
    std::vector<double> plane_areas;
};

// Whether the layout just laid may be kept: it drew as a second drawing
// would (`clean`: recorded whole, no message) and left the node as its key
// found it, but for the marks of a planar node's offset planes (noted, and
// the areas of the planes of a layout that may be kept).
void check_laid(const V3D_SECTLIST& node, int op, const INF_REC& inf, int colour, bool clean, LaidLayout& laid)
{
    laid.sound = clean && layout_key_is(laid.key, node, op, inf, colour);
    laid.offset_kinds.clear();
    if (node.kind == SK_REGULAR || node.kind == SK_DORMER) {
        laid.offset_kinds.reserve(node.offset_planes.size());
        for (const V3D_POLYLIST& p : node.offset_planes) {
            laid.sound = laid.sound && p.cutlines.empty();
            laid.offset_kinds.push_back(p.kind);
        }
    }
    laid.plane_areas.clear();
    if (laid.sound) {
        laid.plane_areas.reserve(node.planes.size());
        for (const V3D_POLYLIST& p : node.planes)
            laid.plane_areas.push_back(plane_area(&p));
    }
}

// Sums the node's plane areas as keeping the layout laid leaves them: from
// the areas check_laid found when it may be kept.
void sum_laid_areas(V3D_SECTLIST& node, const LaidLayout& laid)
{
    if (laid.sound)
        sum_plane_areas(node, laid.plane_areas);
    else
        sum_plane_areas(node);
}

// Keeps the layout laid in the node's slot, or lets go of the slot's
// drawing when it may not be kept; the node's plane areas summed (unless
// they were when it was laid ahead).
void keep_laid(V3D_SECTLIST& node, int op, const INF_REC& inf, int colour, LaidLayout&& laid,
               bool areas_summed = false)
{
    if (!areas_summed)
        sum_laid_areas(node, laid);
    auto& all = kept_layouts();
    // Nodes come and go with the rebuilds: the kept drawings of nodes
    // gone are let go now and then (those of the nodes there stay).
    const std::size_t most = 4 * coverage_list_read().size() + 64;
    if (all.size() > most) {
        std::unordered_set<const V3D_SECTLIST*> there;
        for (const V3D_SECTLIST& n : coverage_list_read())
            there.insert(&n);
        std::erase_if(all, [&there](const auto& kept) { return there.count(kept.first.node) == 0; });
        if (all.size() > most)
            all.clear();
        forget_layout_trail();
    }
    if (laid.sound) {
        KeptLayout kept;
        kept.key = std::move(laid.key);
        kept.drawing = std::move(laid.drawing);
        kept.offset_kinds = std::move(laid.offset_kinds);
        kept.plane_areas = std::move(laid.plane_areas);
        KeySize head;
        write_layout_head(head, op, inf, colour);
        kept.head = head.at;
        kept.head_key = shared_layout_head(std::string_view(kept.key).substr(0, std::min(kept.head, kept.key.size())));
        static std::uint64_t serials = 0;
        kept.serial = ++serials;
        note_left(all[LayoutSlot{&node, op}] = std::move(kept), node);
        return;
    }
    if (all.erase(LayoutSlot{&node, op}) != 0)
        forget_layout_trail();
}

// The pieces of one strip as cut_strip cut them (those it treated, in
// order), and what they were cut from: the strip's place (bit for bit) and
// a key of the planes of the group it cuts, each as copy_plane copies it.
// The strips of a group cut one after the other share their planes' key.
struct KeptStrip {
    V3D_POINT axis{}, p1{}, p2{};
    std::shared_ptr<const std::string> planes;
    PlaneList pieces;
    // False when its cutting raised a message: the strip is cut again
    // (and shows it again), the strips after it are still taken.
    bool sound = true;
};
using KeptStripList = std::vector<KeptStrip>;
// The strips cut ahead (cut_panel_strips_ahead), by node: the next laying
// of the node (the count) takes the pieces of each strip whose key is the
// same, in turn, instead of cutting them again; so do the layouts laid
// after it while they are kept (KeepPanelStrips), on any thread (the map
// does not change while they are laid).
std::unordered_map<const V3D_SECTLIST*, KeptStripList> g_kept_strips;
std::atomic<std::size_t> g_strips_taken{0};
int g_strips_kept = 0;
// Where the strips a layout cuts on this thread are kept, while cut ahead.
thread_local KeptStripList* t_strips_cut = nullptr;
// The kept strips a laying on this thread takes, and the next of them.
struct StripsTaken {
    const KeptStripList* strips = nullptr;
    std::size_t next = 0;
};
thread_local StripsTaken t_strips_taken;

// While one lives on a thread, the layout laid there takes the strips kept
// of the node given (none when null), from the first.
class TakingStrips {
public:
    explicit TakingStrips(const V3D_SECTLIST* node) : saved_(t_strips_taken)
    {
        const auto kept = node ? g_kept_strips.find(node) : g_kept_strips.end();
        t_strips_taken = {kept == g_kept_strips.end() ? nullptr : &kept->second, 0};
    }
    ~TakingStrips() { t_strips_taken = saved_; }
    TakingStrips(const TakingStrips&) = delete;
    TakingStrips& operator=(const TakingStrips&) = delete;

private:
    StripsTaken saved_;
};

template <class Sink>
void write_strip_planes_key(Sink& sink, const V3D_POLYLIST* first)
{
    for (const V3D_POLYLIST* v = first; v; v = v->group_next) {
        const std::size_t count = v->polygon ? v->polygon->vertices.size() : 0;
        put_key(sink, v->polygon != nullptr);
        put_key(sink, v->id);
        put_key(sink, v->group);
        put_key(sink, v->partial_offset);
        put_key(sink, v->tile_offset);
        put_key(sink, v->partial_placement);
        put_key(sink, v->sequence);
        put_key(sink, v->sequence_index);
        put_key(sink, v->normal);
        put_key(sink, count);
        if (count)
            sink.bytes(v->polygon->vertices.data(), count * sizeof(V3D_POINT));
    }
}

bool same_bits(const V3D_POINT& a, const V3D_POINT& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The key of the planes of the group from first, written into room kept
// on this thread (till the next one is written there).
std::string_view strip_planes_key(const V3D_POLYLIST* first)
{
    thread_local std::string room;
    KeyWrite sink{room};
    write_strip_planes_key(sink, first);
    return std::string_view(room.data(), sink.at);
}

// The strip kept for a strip cut into the pieces given, where the planes
// had the key given: that key the last strip's where it is the same.
KeptStrip keep_strip(const KeptStripList& cut, std::string_view planes, const V3D_POINT& axis,
                     const V3D_POINT& p1, const V3D_POINT& p2, PlaneList&& pieces, bool sound)
{
    KeptStrip kept{axis, p1, p2, nullptr, std::move(pieces), sound};
    if (!cut.empty() && cut.back().planes && *cut.back().planes == planes)
        kept.planes = cut.back().planes;
    else
        kept.planes = std::make_shared<const std::string>(planes);
    return kept;
}

// Whether the strip kept was cut from the strip of the group from first
// between p1 and p2 as they are now.
bool cut_as_kept(const KeptStrip& kept, const V3D_POLYLIST* first, const V3D_POINT& axis, const V3D_POINT& p1,
                 const V3D_POINT& p2)
{
    if (!same_bits(kept.axis, axis) || !same_bits(kept.p1, p1) || !same_bits(kept.p2, p2) || !kept.planes)
        return false;
    KeyCheck check{*kept.planes};
    write_strip_planes_key(check, first);
    return check.matched();
}

// A node laid ahead (lay_panels_ahead): what it was laid from, the node as
// the laying left it (its stamp and the list's count of changes), whether
// its drawing was recorded whole, what it leaves to keep and its messages.
struct LaidAhead {
    V3D_SECTLIST* node = nullptr;
    int op = 0;
    INF_REC inf;
    int colour = DEFAULT_MATERIAL_COLOR;
    std::uint64_t stamp = 0, changes = 0;
    bool whole = false;
    LaidLayout laid;
    // The solid lines of its drawing (counted where it is laid).
    std::size_t solid_lines = 0;
    std::vector<std::function<void()>> messages;
    // The places of the node's plane labels, when worked out with the layout.
    bool place_labels = false, labels_placed = false;
    PLANE_LABEL_PLACES label_places;
    // Where the drawing goes to the screen: the view in force when the
    // laying began (its plan is worked out with the layout, for that view).
    bool on_screen = false;
    VIEW_WINDOW view{};
};

// The nodes laid ahead, in the order laid, and their places there by slot
// (the nodes stay where they were laid: a node drawn takes its own). Both
// are made before the helpers lay and stay as made till they are done:
// while they lay, each job is free, taken (by a helper or by the program's
// thread, which takes the one it draws next when no helper did) or laid,
// and only its taker touches it till it is laid.
std::vector<LaidAhead> g_laid_ahead_jobs;
// The plans of the jobs' drawings (kept with the jobs, made by their takers).
std::vector<ScreenPlan> g_ahead_plans;
std::unordered_map<LayoutSlot, std::size_t, LayoutSlotHash> g_laid_ahead;
enum : int { AHEAD_FREE, AHEAD_TAKEN, AHEAD_LAID };
std::unique_ptr<std::atomic<int>[]> g_ahead_state;
// The inks of each job's plane labels, made by the helper that laid the job
// right after laying it (or, for a job the program's thread laid, by a
// helper once every layout was taken), before the drawing comes to the
// job: while the job's inks are free, a helper may take them, else the
// drawing passes them over (and makes its own); the drawing waits for inks
// taken, and only their taker touches them till they are made.
enum : int { INKS_FREE, INKS_TAKEN, INKS_MADE, INKS_PASSED };
std::unique_ptr<std::atomic<int>[]> g_inks_state;
std::vector<std::vector<std::shared_ptr<const gdi::TextInk>>> g_ahead_inks;
std::optional<KeptJobs> g_laying_ahead;  // the helpers' round, while open
int g_ahead_op = 0;
std::size_t g_ahead_free = 0;  // (see finish_laid_ahead)
// A few nodes (an edit's) are laid when drawn; a thread lays at least a few.
constexpr std::size_t kMinNodesAhead = 8, kNodesPerThread = 8;
std::size_t g_laid_ahead_taken = 0;
int g_panel_layout_threads = 0;

// While one lives on a thread, a layout's drawing is recorded, not drawn.
struct RecordOnly {
    RecordOnly() { t_record_only = true; }
    ~RecordOnly() { t_record_only = false; }
    RecordOnly(const RecordOnly&) = delete;
    RecordOnly& operator=(const RecordOnly&) = delete;
};

// Lays the node as calculate_panels lays a planar node for a kept drawing,
// on any thread: its drawing recorded (not drawn), its messages kept.
void lay_ahead(LaidAhead& job)
{
    DeferredMessages deferred;
    const LayoutScope scope(*job.node, job.inf, job.colour);
    const RecordOnly record_only;
    make_layout_key(job.laid.key, *job.node, job.op, job.inf, job.colour);
    {
        LayoutRecording recording(true);
        layout_pen(nullptr, 4, 0, job.colour);
        const TakingStrips taking(job.node);
        plane_group_layout(nullptr, *job.node, job.op, job.colour, nullptr, nullptr);
        job.whole = recording.whole();
        if (job.whole)
            recording.copy_to(job.laid.drawing);
    }
    const std::vector<LayoutStep>& steps = job.laid.drawing.steps;
    job.solid_lines = static_cast<std::size_t>(std::count_if(steps.begin(), steps.end(), solid_line));
    job.messages = deferred.take();
    check_laid(*job.node, job.op, job.inf, job.colour, job.whole && job.messages.empty(), job.laid);
    // The node is left whole as keeping the layout leaves it, its areas
    // summed: the sections' records, prepared before the layout is taken,
    // key the node as the drawing leaves it (taking the layout does not sum
    // them again).
    sum_laid_areas(*job.node, job.laid);
    // The plane labels drawn after the layout are placed on the node as
    // the layout leaves it.
    if (job.place_labels)
        job.labels_placed = work_out_plane_label_places(*job.node, job.label_places);
}

// Whether the node may be laid ahead (on any thread): a roof section's
// planar node that calculate_panels would not refuse, whose offset planes
// all slope (a level plane reads its section's reference edge from the
// store).

bool may_lay_ahead(const V3D_SECTLIST& node)
{
    if (node.owner != OWNER_SECTION || (node.kind != SK_REGULAR && node.kind != SK_DORMER) || node.planes.empty() ||
        node.strip_width <= 0.0 || node.piece_length <= 0.0 || node.overlap / 12.0 >= node.piece_length)
        return false;
    return !has_level_offset_plane(node);
}

// Adds about what the plan drawing of the node's layout holds (its solid
// lines, labels and their characters), from its offset planes alone, before
// it is laid: no more than a line for each strip's width of a plane's area
// and a few for its outline, a label for every third line (the lengths'
// labels: a piece's) and a few for the plane. (Only the room made for the
// drawing's records follows from it.)
void add_layout_size_about(const V3D_SECTLIST& node, PANELS_LAID_AHEAD_SIZE& size)
{
    constexpr std::size_t LINES_PER_PLANE = 2, LABELS_PER_PLANE = 2, CHARACTERS_PER_LABEL = 7;
    // (The planes' area as the rebuild noted it.)
    const double area = offset_planes_notes(node).area;
    const double strips = area / node.strip_width;
    const std::size_t lines = std::isfinite(strips) && strips < 1e7 ? static_cast<std::size_t>(strips) : 0;
    const std::size_t planes = node.offset_planes.size();
    const std::size_t labels = lines / 3 + planes * LABELS_PER_PLANE;
    size.lines += lines + planes * LINES_PER_PLANE;
    size.labels += labels;
    size.characters += labels * CHARACTERS_PER_LABEL;
}

// Whether calculate_panels would lay the node for op now (rather than draw
// a kept drawing again) and the node may be laid ahead.
bool to_lay_ahead(const V3D_SECTLIST& node, int op)
{
    if (!may_lay_ahead(node))
        return false;
    const auto found = kept_layouts().find(LayoutSlot{&node, op});
    if (found == kept_layouts().end())
        return true;
    KeptLayout& kept = found->second;
    // Left as laid: drawn again (whatever its defaults, checked then).
    if (left_as_noted(kept, node))
        return false;
    INF_REC inf;
    coverage_node_defaults(node, inf);
    int colour = DEFAULT_MATERIAL_COLOR;
    get_material_color(inf, colour);
    if (!layout_key_is(kept.key, node, op, inf, colour))
        return true;
    // The layout holds for the node another laying took to change (the 3-D
    // scene's seams, a count): where that laying left the node as this
    // layout leaves it, the node is noted so, and the next drawing takes
    // the layout without going through its key again.
    if (left_as_laid(node, kept, true))
        note_left(kept, node);
    return false;
}

// Lays the job laid ahead at `at` unless another thread took it (its plan
// made with it): whether this thread laid it.
bool lay_ahead_if_free(LaidAhead* jobs, ScreenPlan* plans, std::atomic<int>* states, std::size_t at)
{
    int free = AHEAD_FREE;
    if (!states[at].compare_exchange_strong(free, AHEAD_TAKEN, std::memory_order_acquire))
        return false;
    LaidAhead& job = jobs[at];
    try {
        lay_ahead(job);
        if (job.whole && job.on_screen)
            make_screen_plan(job.laid.drawing, job.view, plans[at]);
    } catch (...) {
        // Handed back: the drawing, waiting for it, lays it itself (and
        // meets the failure on its own thread).
        states[at].store(AHEAD_FREE, std::memory_order_release);
        states[at].notify_all();
        throw;
    }
    states[at].store(AHEAD_LAID, std::memory_order_release);
    states[at].notify_all();
    return true;
}

// Makes the inks of the plane labels of the job at `at` unless they were
// taken (by another helper) or passed over (by the drawing); none where its
// layout is not laid yet.
void make_inks_if_free(const LaidAhead* jobs, const std::atomic<int>* states, std::atomic<int>* inks,
                       std::vector<std::shared_ptr<const gdi::TextInk>>* made, std::size_t at)
{
    int free = INKS_FREE;
    if (!inks[at].compare_exchange_strong(free, INKS_TAKEN, std::memory_order_acquire))
        return;
    int result = INKS_PASSED;
    const LaidAhead& job = jobs[at];
    if (states[at].load(std::memory_order_acquire) == AHEAD_LAID && job.labels_placed) {
        try {
            made[at] = make_plane_label_inks(*job.node, job.label_places);
            result = INKS_MADE;
        } catch (...) {
            // Passed over: the drawing makes its own.
            inks[at].store(INKS_PASSED, std::memory_order_release);
            inks[at].notify_all();
            throw;
        }
    }
    inks[at].store(result, std::memory_order_release);
    inks[at].notify_all();
}

// The inks of the job at `at` given to the drawing when a helper made them
// (waiting for one making them), else passed over for good.
void take_inks(std::size_t at)
{
    if (!g_inks_state)
        return;
    std::atomic<int>& state = g_inks_state[at];
    for (int now = state.load(std::memory_order_acquire);; now = state.load(std::memory_order_acquire)) {
        if (now == INKS_TAKEN) {
            state.wait(now, std::memory_order_acquire);
        } else if (now == INKS_FREE) {
            if (state.compare_exchange_strong(now, INKS_PASSED, std::memory_order_acquire))
                return;
        } else {
            if (now == INKS_MADE)
                gdi_keep_text_inks_ahead(g_ahead_inks[at]);
            return;
        }
    }
}

// The job at `at` laid: by this thread when nobody took it yet, else by
// the helper that took it. Meanwhile this thread lays the free jobs after
// it (the drawing takes them next), rather than wait idle for a helper
// the system holds up; it waits once none is left free.
void finish_laid_ahead(std::size_t at)
{
    if (!g_laying_ahead)
        return;
    LaidAhead* jobs = g_laid_ahead_jobs.data();
    ScreenPlan* plans = g_ahead_plans.data();
    std::atomic<int>* states = g_ahead_state.get();
    std::atomic<int>& state = states[at];
    lay_ahead_if_free(jobs, plans, states, at);
    // (The jobs before g_ahead_free were taken: a job taken stays taken,
    // unless its helper failed to lay it and handed it back.)
    for (int now = state.load(std::memory_order_acquire); now != AHEAD_LAID;
         now = state.load(std::memory_order_acquire)) {
        if (now == AHEAD_FREE) {
            lay_ahead_if_free(jobs, plans, states, at);
            continue;
        }
        g_ahead_free = std::max(g_ahead_free, at + 1);
        while (g_ahead_free < g_laid_ahead_jobs.size() &&
               states[g_ahead_free].load(std::memory_order_relaxed) != AHEAD_FREE)
            ++g_ahead_free;
        if (g_ahead_free < g_laid_ahead_jobs.size())
            lay_ahead_if_free(jobs, plans, states, g_ahead_free);
        else
            state.wait(now, std::memory_order_acquire);
    }
}

// Brings the job laid ahead at `at` toward this thread's caches when it is
// laid (nothing while it is not: its taker may be writing it), for its
// drawing later: the job, its node's own fields, its drawing and the places
// of its plane labels.
void bring_laid_ahead_near(std::size_t at)
{
    if (at >= g_laid_ahead_jobs.size())
        return;
    // (All are laid once the helpers' round is over.)
    if (g_laying_ahead && g_ahead_state[at].load(std::memory_order_acquire) != AHEAD_LAID)
        return;
    const LaidAhead& job = g_laid_ahead_jobs[at];
    bring_near(&job, sizeof job);
    if (job.node)
        bring_near(job.node, sizeof *job.node);
    // (A drawing with a plan is drawn from the plan.)
    const ScreenPlan& plan = g_ahead_plans[at];
    if (plan.made) {
        bring_plan_near(plan);
        bring_near(job.laid.drawing.texts.data(), job.laid.drawing.texts.size());
    } else {
        bring_drawing_near(job.laid.drawing);
    }
    const auto& places = job.label_places.places;
    bring_near(places.data(), places.size() * sizeof places.front());
}

// Whether the job's layout was laid whole and its node is still as the
// laying left it (nothing took it to change since).
bool left_as_laid_ahead(const LaidAhead& job)
{
    return job.node && job.whole && job.node->build_stamp == job.stamp && coverage_changes() == job.changes &&
           !exportpanels_active();
}

// Keeps the job's layout as the node's for op, with the places of its
// plane labels (placed on the node as the laying left it).
void keep_laid_ahead(LaidAhead& job, int op)
{
    keep_laid(*job.node, op, job.inf, job.colour, std::move(job.laid), true);
    if (job.labels_placed) {
        job.label_places.stamp = job.stamp;
        job.label_places.changes = job.changes;
        keep_plane_label_places(*job.node, std::move(job.label_places));
    }
}

// Draws and keeps what was laid ahead for the node, as calculate_panels
// laying it now would (its messages shown after the drawing): false when
// nothing was, or the node was taken to change since.
bool take_laid_ahead(HDC dc, const V3D_SECTLIST& node, int op)
{
    const auto found = g_laid_ahead.find(LayoutSlot{&node, op});
    if (found == g_laid_ahead.end())
        return false;
    finish_laid_ahead(found->second);
    // (Before the job is touched: a helper may be making its inks.)
    take_inks(found->second);
    const std::size_t found_at = found->second;
    LaidAhead ahead = std::move(g_laid_ahead_jobs[found_at]);
    g_laid_ahead.erase(found);
    if (!left_as_laid_ahead(ahead))
        return false;
    replay_layout(dc, ahead.laid.drawing, nullptr, &g_ahead_plans[found_at]);
    // The drawing comes to the next job after what else it draws of this
    // node and of the sections between.
    bring_laid_ahead_near(found_at + 1);
    for (const auto& show : ahead.messages)
        show();
    keep_laid_ahead(ahead, op);
    ++g_laid_ahead_taken;
    return true;
}

}  // namespace

int panel_layout_threads() { return g_panel_layout_threads > 0 ? g_panel_layout_threads : roof_build_threads(); }
void set_panel_layout_threads(int threads) { g_panel_layout_threads = std::max(threads, 0); }

void lay_panels_ahead(const std::vector<const V3D_SECTLIST*>& nodes, int op, bool place_labels)
{
    begin_laying_panels_ahead(nodes, op, place_labels);
    end_laying_panels_ahead();
}

PANELS_LAID_AHEAD_SIZE begin_laying_panels_ahead(const std::vector<const V3D_SECTLIST*>& nodes, int op,
                                                 bool place_labels, bool label_inks)
{
    forget_panels_laid_ahead();
    PANELS_LAID_AHEAD_SIZE size;
    if ((op != PANEL_OP_GRID && op != PANEL_OP_LENGTHS) || exportpanels_active() || panel_layout_threads() < 2)
        return size;
    std::vector<const V3D_SECTLIST*> to_lay;
    std::unordered_set<const V3D_SECTLIST*> seen;
    // (Its size is told from its planes' notes.)
    for (const V3D_SECTLIST* node : nodes)
        if (node && seen.insert(node).second && to_lay_ahead(*node, op)) {
            to_lay.push_back(node);
            add_layout_size_about(*node, size);
        }
    if (to_lay.size() < kMinNodesAhead)
        return PANELS_LAID_AHEAD_SIZE{};
    std::vector<LaidAhead> jobs(to_lay.size());
    const VIEW_WINDOW view = view_window();
    const bool on_screen = outdev_kind() == OUTDEV_SCREEN && SCREEN_MAP(view).valid();
    for (std::size_t i = 0; i < to_lay.size(); ++i) {
        LaidAhead& job = jobs[i];
        job.on_screen = on_screen;
        job.view = view;
        coverage_node_defaults(*to_lay[i], job.inf);
        get_material_color(job.inf, job.colour);
        job.op = op;
        job.place_labels = place_labels;
        // Laying the node changes it; the slot's kept drawing is let go,
        // whatever laying gives.
        job.node = &coverage_node_to_change(*to_lay[i]);
        if (auto found = kept_layouts().find(LayoutSlot{job.node, op}); found != kept_layouts().end())
            found->second.stamp = 0;
        // The node as the laying leaves it: laying changes neither its stamp
        // nor the list's count of changes.
        job.stamp = job.node->build_stamp;
        job.changes = coverage_changes();
    }
    g_laid_ahead.reserve(jobs.size());
    for (std::size_t i = 0; i < jobs.size(); ++i)
        g_laid_ahead.emplace(LayoutSlot{jobs[i].node, op}, i);
    g_laid_ahead_jobs = std::move(jobs);
    g_ahead_plans.resize(g_laid_ahead_jobs.size());
    g_ahead_state = std::make_unique<std::atomic<int>[]>(g_laid_ahead_jobs.size());
    g_ahead_op = op;
    g_ahead_free = 0;
    const std::size_t count = g_laid_ahead_jobs.size();
    const std::size_t threads = std::min(static_cast<std::size_t>(panel_layout_threads()), count / kNodesPerThread + 1);
    // A job's labels' inks are made by the helper that lays it, right after
    // its layout (the drawing comes to them with the layout: made after
    // every layout, those of the first jobs came too late for it). Those of
    // the jobs the program's thread lays come after every layout, in the
    // same order: jobs count..2 count - 1.
    const bool inks = place_labels && label_inks;
    if (inks) {
        // The helpers that make them find the font engine in force (each
        // would otherwise put one in force at once where no text was made yet).
        gdi_ready_font_engine();
        g_inks_state = std::make_unique<std::atomic<int>[]>(count);
        g_ahead_inks.assign(count, {});
    }
    g_laying_ahead.emplace(inks ? 2 * count : count, threads,
                           [jobs = g_laid_ahead_jobs.data(), plans = g_ahead_plans.data(), states = g_ahead_state.get(),
                            inks_state = g_inks_state.get(), made = g_ahead_inks.data(), count](std::size_t at) {
                               if (at >= count)
                                   make_inks_if_free(jobs, states, inks_state, made, at - count);
                               else if (lay_ahead_if_free(jobs, plans, states, at) && inks_state)
                                   make_inks_if_free(jobs, states, inks_state, made, at);
                           });
    return size;
}

void end_laying_panels_ahead()
{
    if (!g_laying_ahead)
        return;
    // The inks not taken yet are not made: the jobs left to this thread
    // would make them here.
    if (g_inks_state)
        for (std::size_t i = 0; i < g_laid_ahead_jobs.size(); ++i) {
            int free = INKS_FREE;
            g_inks_state[i].compare_exchange_strong(free, INKS_PASSED, std::memory_order_relaxed);
        }
    // (A helper's failure reaches the caller once the round is let go.)
    const std::exception_ptr failure = g_laying_ahead->finish();
    g_laying_ahead.reset();
    g_ahead_state.reset();
    g_inks_state.reset();
    g_ahead_inks.clear();
    if (failure)
        std::rethrow_exception(failure);
}

bool panels_laying_ahead(const V3D_SECTLIST& node)
{
    return g_laying_ahead && g_laid_ahead.count(LayoutSlot{&node, g_ahead_op}) != 0;
}

void finish_laying_ahead(const V3D_SECTLIST& node)
{
    if (!g_laying_ahead)
        return;
    if (const auto found = g_laid_ahead.find(LayoutSlot{&node, g_ahead_op}); found != g_laid_ahead.end())
        finish_laid_ahead(found->second);
}

bool panels_to_lay_ahead(int op)
{
    if ((op != PANEL_OP_GRID && op != PANEL_OP_LENGTHS) || exportpanels_active() || panel_layout_threads() < 2)
        return false;
    std::size_t unkept = 0;
    for (const V3D_SECTLIST& node : coverage_list_read()) {
        const auto found = kept_layouts().find(LayoutSlot{&node, op});
        if ((found == kept_layouts().end() || !left_as_noted(found->second, node)) && ++unkept >= kMinNodesAhead)
            return true;
    }
    return false;
}

namespace {

// A node whose strips are cut ahead: its defaults and colour (as its
// laying takes them) and the strips cut.
struct StripsCut {
    V3D_SECTLIST* node = nullptr;
    INF_REC inf;
    int colour = DEFAULT_MATERIAL_COLOR;
    KeptStripList strips;
};

// The nodes given whose strips are cut ahead (each once, those that may be
// laid ahead and have none kept): none when there are few.
std::vector<StripsCut> strips_to_cut(const std::vector<const V3D_SECTLIST*>& nodes)
{
    std::vector<const V3D_SECTLIST*> to_cut;
    std::unordered_set<const V3D_SECTLIST*> seen;
    for (const V3D_SECTLIST* node : nodes)
        if (node && seen.insert(node).second && may_lay_ahead(*node) && !g_kept_strips.count(node))
            to_cut.push_back(node);
    if (to_cut.size() < kMinNodesAhead)
        return {};
    std::vector<StripsCut> jobs(to_cut.size());
    for (std::size_t i = 0; i < to_cut.size(); ++i) {
        StripsCut& job = jobs[i];
        coverage_node_defaults(*to_cut[i], job.inf);
        get_material_color(job.inf, job.colour);
        // The node is laid (its offset planes' marks set) as its next laying
        // lays it again from the start.
        job.node = &const_cast<V3D_SECTLIST&>(*to_cut[i]);
    }
    return jobs;
}

// Where the strips a layout cuts on this thread are kept while one lives.
class CuttingStrips {
public:
    explicit CuttingStrips(KeptStripList* strips) : saved_(t_strips_cut) { t_strips_cut = strips; }
    ~CuttingStrips() { t_strips_cut = saved_; }
    CuttingStrips(const CuttingStrips&) = delete;
    CuttingStrips& operator=(const CuttingStrips&) = delete;

private:
    KeptStripList* saved_;
};

void cut_strips(StripsCut& job)
{
    // Its messages are those the next laying shows again.
    DeferredMessages deferred;
    const LayoutScope scope(*job.node, job.inf, job.colour);
    const RecordOnly record_only;
    const CuttingStrips cutting(&job.strips);
    plane_group_layout(nullptr, *job.node, PANEL_OP_GRID, job.colour, nullptr, nullptr);
}

void keep_strips_cut(std::vector<StripsCut>& jobs)
{
    for (StripsCut& job : jobs)
        g_kept_strips[job.node] = std::move(job.strips);
}

}  // namespace

void cut_panel_strips_ahead(const std::vector<const V3D_SECTLIST*>& nodes, const std::function<void()>& beside,
                            std::size_t more_count, const std::function<void(std::size_t)>& more)
{
    auto beside_alone = [&] {
        if (more_count == 0) {
            if (beside)
                beside();
            return;
        }
        run_jobs_beside(more_count, static_cast<std::size_t>(std::max(panel_layout_threads(), 1)), more, [&] {
            if (beside)
                beside();
        });
    };
    if (exportpanels_active() || panel_layout_threads() < 2)
        return beside_alone();
    std::vector<StripsCut> jobs = strips_to_cut(nodes);
    if (jobs.empty())
        return beside_alone();
    const std::size_t threads =
        std::min(static_cast<std::size_t>(panel_layout_threads()), jobs.size() / kNodesPerThread + 1);
    // The caller's jobs after the strips, on the same threads.
    const std::size_t cuts = jobs.size();
    auto work = [&jobs, &more, cuts](std::size_t at) {
        if (at < cuts)
            cut_strips(jobs[at]);
        else
            more(at - cuts);
    };
    if (beside)
        run_jobs_beside(cuts + more_count, threads, work, beside);
    else
        run_jobs_on_threads(cuts + more_count, threads, work);
    keep_strips_cut(jobs);
}

namespace {

// Keeps the layouts laid ahead that no drawing took, as a drawing taking
// them keeps them, where the node is still as its laying left it (the
// round over): a drawing that gave most sections their kept records lays
// every node first and takes the layouts of the few it draws, and the
// others, not kept, would be laid again by every drawing after it. A
// layout whose laying raised a message is not kept (its messages are
// shown by a drawing that lays it).
void keep_layouts_not_taken()
{
    for (const auto& [slot, at] : g_laid_ahead) {
        LaidAhead& job = g_laid_ahead_jobs[at];
        if (job.messages.empty() && left_as_laid_ahead(job))
            keep_laid_ahead(job, slot.op);
    }
}

}  // namespace

void forget_panels_laid_ahead()
{
    end_laying_panels_ahead();
    keep_layouts_not_taken();
    g_laid_ahead.clear();
    g_laid_ahead_jobs = std::vector<LaidAhead>();
    g_ahead_plans = std::vector<ScreenPlan>();
    gdi_forget_text_inks_ahead();
}

void forget_panel_strips()
{
    g_kept_strips = decltype(g_kept_strips)();
}
std::size_t panel_strips_taken() { return g_strips_taken.load(std::memory_order_relaxed); }
std::size_t nodes_with_panel_strips() { return g_kept_strips.size(); }

KeepPanelStrips::KeepPanelStrips(bool keep) : keep_(keep)
{
    if (keep_)
        ++g_strips_kept;
}

KeepPanelStrips::~KeepPanelStrips()
{
    if (keep_ && --g_strips_kept == 0)
        forget_panel_strips();
}

void forget_counted_panel_strips()
{
    if (g_strips_kept == 0)
        forget_panel_strips();
}
std::size_t panels_laid_ahead_taken() { return g_laid_ahead_taken; }
std::size_t panels_laid_ahead_drawn_from_plans() { return g_replays_from_plans; }

PANELS_LAID_AHEAD_SIZE panels_laid_ahead_size()
{
    end_laying_panels_ahead();
    PANELS_LAID_AHEAD_SIZE size;
    for (const auto& [slot, at] : g_laid_ahead) {
        const LaidAhead& job = g_laid_ahead_jobs[at];
        size.lines += job.solid_lines;
        size.labels += job.laid.drawing.labels.size();
        size.characters += job.laid.drawing.texts.size();
    }
    return size;
}

namespace {

// A node calculate_panels lays, its checks passed: the node taken to
// change, its defaults and colour, whether its layout is kept, and the room
// of the key and drawing let go from the node's slot.
struct NodeLaying {
    V3D_SECTLIST* node = nullptr;
    INF_REC inf;
    int colour = DEFAULT_MATERIAL_COLOR;
    bool keep = false;
    std::string key;
    LayoutDrawing drawing;
};

// calculate_panels up to the laying: false when the node is drawn from what
// is kept, or not laid (its message shown); else the node is taken to
// change and laying holds what it is laid with.
bool start_laying(HDC dc, const V3D_SECTLIST* laid, int op, NodeLaying& laying)
{
    if (!laid)
        return false;
    if (!g_laid_ahead.empty() && take_laid_ahead(dc, *laid, op))
        return false;
    // The seams go on the scene's copies of the node's planes: those its
    // last laying drew stay only while it is laid as it was laid then.
    const bool seams_kept = op == PANEL_OP_VIEW3D && g_seam_copies_kept;
    g_seam_copies_kept = false;
    // A kept layout of a node nothing took to change since is drawn again
    // (its seams stay) without the node being taken or looked through.
    const bool kept_kind = op == PANEL_OP_GRID || op == PANEL_OP_LENGTHS || (op == PANEL_OP_VIEW3D && seams_kept);
    if (kept_kind && !exportpanels_active()) {
        KeptLayout* found = find_kept_layout(LayoutSlot{laid, op});
        if (found && found->stamp != 0) {
            INF_REC inf;
            coverage_node_defaults(*laid, inf);
            int colour = DEFAULT_MATERIAL_COLOR;
            get_material_color(inf, colour);
            if (laid_as_left(*found, *laid, op, inf, colour)) {
                if (op != PANEL_OP_VIEW3D)
                    replay_layout(dc, found->drawing, &found->screen);
                return false;
            }
        }
    }
    const bool planar = laid->kind == SK_REGULAR || laid->kind == SK_DORMER;
    if (op == PANEL_OP_VIEW3D && seams_kept) {
        const auto found = kept_layouts().find(LayoutSlot{laid, op});
        bool same = false;
        if (found != kept_layouts().end() && !laid->planes.empty() && !exportpanels_active()) {
            INF_REC inf;
            coverage_node_defaults(*laid, inf);
            int colour = DEFAULT_MATERIAL_COLOR;
            get_material_color(inf, colour);
            same = layout_key_is(found->second.key, *laid, op, inf, colour);
            ++g_keys_compared;
        }
        if (same) {
            leave_as_laid(*laid, found->second, planar);
            return false;
        }
        clear_seams(*laid);
    }
    if (laid->planes.empty())
        return false;
    if (laid->strip_width <= 0.0) {
        show_message("ERROR:calculate_panels - Incorrect Width.");
        return false;
    }
    // An end overlap as long as the panel would never advance the split.
    if (laid->piece_length <= 0.0 || laid->overlap / 12.0 >= laid->piece_length) {
        show_message("ERROR:calculate_panels - Incorrect Length.");
        return false;
    }
    INF_REC& inf = laying.inf;
    coverage_node_defaults(*laid, inf);
    int& colour = laying.colour;
    colour = DEFAULT_MATERIAL_COLOR;
    get_material_color(inf, colour);
    const LayoutScope scope(*laid, inf, colour);
    // The plan drawing of a layout is kept (not while Export Panels visits
    // the planes: it is told of each).
    // The 3-D seams of a layout are kept as the seams on the scene's copies
    // of its planes (see above), with the marks it left.
    laying.keep =
        (op == PANEL_OP_GRID || op == PANEL_OP_LENGTHS || op == PANEL_OP_VIEW3D) && !exportpanels_active();
    if (laying.keep && op != PANEL_OP_VIEW3D) {
        auto found = kept_layouts().find(LayoutSlot{laid, op});
        const bool compared = found != kept_layouts().end();
        g_keys_compared += compared;
        if (compared && layout_key_is(found->second.key, *laid, op, inf, colour)) {
            replay_layout(dc, found->second.drawing, &found->second.screen);
            leave_as_laid(*laid, found->second, planar);
            return false;
        }
    }
    // Laying the node changes it (its planes' marks, areas and results).
    laying.node = &coverage_node_to_change(*laid);
    if (laying.keep) {
        // The slot's kept layout is let go below, whatever laying gives:
        // its key's and drawing's room take the new ones.
        if (auto found = kept_layouts().find(LayoutSlot{laying.node, op}); found != kept_layouts().end()) {
            laying.key = std::move(found->second.key);
            laying.drawing = std::move(found->second.drawing);
            found->second.stamp = 0;
        }
    }
    return true;
}

// Lays the node start_laying took to change, as calculate_panels does
// after it, on the caller's thread.
void lay_taken(HDC dc, int op, NodeLaying& laying);

// The seams of a node laid on any thread (lay_view3d_seams of several): its
// laying, what laying it leaves to keep and the messages it raised.
struct SeamsLaid {
    NodeLaying laying;
    LaidLayout laid;
    std::vector<std::function<void()>> before, messages;
};

// Lays the node's seams as calculate_panels does once its checks passed,
// on any thread: its messages kept.
void lay_seams(SeamsLaid& job)
{
    NodeLaying& laying = job.laying;
    V3D_SECTLIST& node = *laying.node;
    DeferredMessages deferred;
    const LayoutScope scope(node, laying.inf, laying.colour);
    make_layout_key(laying.key, node, PANEL_OP_VIEW3D, laying.inf, laying.colour);
    bool whole = false;
    {
        LayoutRecording recording(true);
        const TakingStrips taking(nullptr);
        plane_group_layout(nullptr, node, PANEL_OP_VIEW3D, laying.colour, nullptr, nullptr);
        whole = recording.whole();
        if (whole)
            recording.copy_to(laying.drawing);
    }
    job.messages = deferred.take();
    job.laid.key = std::move(laying.key);
    check_laid(node, PANEL_OP_VIEW3D, laying.inf, laying.colour, whole && job.messages.empty(), job.laid);
    if (job.laid.sound)
        job.laid.drawing = std::move(laying.drawing);
    // The node's areas summed here, as keeping the seams would sum them.
    sum_laid_areas(node, job.laid);
}

// Sets whether the scene's copies of the next node's planes hold the seams
// its last laying drew, for one laying.
struct SeamCopiesKept {
    explicit SeamCopiesKept(bool on) { g_seam_copies_kept = on; }
    ~SeamCopiesKept() { g_seam_copies_kept = false; }
    SeamCopiesKept(const SeamCopiesKept&) = delete;
    SeamCopiesKept& operator=(const SeamCopiesKept&) = delete;
};

}  // namespace

void lay_view3d_seams(V3D_SECTLIST& node, bool copies_kept)
{
    const SeamCopiesKept scope(copies_kept);
    calculate_panels(nullptr, &node, PANEL_OP_VIEW3D);
}

void lay_view3d_seams(const std::vector<std::pair<V3D_SECTLIST*, bool>>& nodes)
{
    const std::size_t threads =
        std::min(static_cast<std::size_t>(panel_layout_threads()), nodes.size() / kNodesPerThread + 1);
    if (nodes.size() < kMinNodesAhead || threads < 2 || exportpanels_active() ||
        !view3d_strip_hooks().on_any_thread) {
        for (const auto& [node, copies_kept] : nodes)
            lay_view3d_seams(*node, copies_kept);
        return;
    }
    // The checks on this thread, node by node (their messages shown after
    // those of the nodes before); the layings on several, but for those of
    // nodes that may not be laid on any thread, laid here. Only a node to
    // be laid is asked whether it may be.
    std::vector<SeamsLaid> jobs(nodes.size());
    std::vector<SeamsLaid*> to_lay;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        DeferredMessages deferred;
        NodeLaying& laying = jobs[i].laying;
        if (const SeamCopiesKept scope(nodes[i].second);
            start_laying(nullptr, nodes[i].first, PANEL_OP_VIEW3D, laying)) {
            if (may_lay_ahead(*laying.node)) {
                to_lay.push_back(&jobs[i]);
            } else {
                lay_taken(nullptr, PANEL_OP_VIEW3D, laying);
                laying.node = nullptr;
            }
        }
        jobs[i].before = deferred.take();
    }
    index_bsp_copies();
    run_jobs_on_threads(to_lay.size(), std::min(threads, to_lay.size() / kNodesPerThread + 1),
                        [&to_lay](std::size_t at) { lay_seams(*to_lay[at]); });
    for (SeamsLaid& job : jobs) {
        for (const auto& show : job.before)
            show();
        if (!job.laying.node)
            continue;
        for (const auto& show : job.messages)
            show();
        keep_laid(*job.laying.node, PANEL_OP_VIEW3D, job.laying.inf, job.laying.colour, std::move(job.laid), true);
    }
}

namespace {

// The newest stamp of the nodes note_kept_layouts_left looked at last, and
// the list's count of changes then.
std::uint64_t g_notes_looked_to = 0, g_notes_looked_at = 0;

}  // namespace

void note_kept_layouts_left()
{
    if (exportpanels_active())
        return;
    // A kept layout whose node was taken to change since it noted it (by
    // a laying of another kind, the count or anything else).
    struct ToNote {
        const V3D_SECTLIST* node = nullptr;
        KeptLayout* kept = nullptr;
        // A kept layout of the same node still noted (null: none): its key's
        // node part is the node as it is now.
        const KeptLayout* noted = nullptr;
        bool here = false;
    };
    std::vector<ToNote> to_note;
    const std::uint64_t changes = coverage_changes();
    // With the list's count as it was, only the nodes taken to change
    // since (their stamps newer) may hold kept layouts noted no longer.
    const bool every = changes != g_notes_looked_at;
    std::uint64_t newest = g_notes_looked_to;
    auto& all = kept_layouts();
    for (const V3D_SECTLIST& node : coverage_list_read()) {
        if (node.build_stamp == 0 || (!every && node.build_stamp <= g_notes_looked_to))
            continue;
        newest = std::max(newest, node.build_stamp);
        const std::size_t first = to_note.size();
        const KeptLayout* noted = nullptr;
        for (int op : {PANEL_OP_GRID, PANEL_OP_LENGTHS, PANEL_OP_VIEW3D}) {
            const auto found = all.find(LayoutSlot{&node, op});
            if (found == all.end() || found->second.stamp == 0)
                continue;
            if (!left_as_noted(found->second, node))
                to_note.push_back(ToNote{&node, &found->second, nullptr, false});
            else if (!noted)
                noted = &found->second;
        }
        for (std::size_t i = first; i < to_note.size(); ++i)
            to_note[i].noted = noted;
    }
    g_notes_looked_to = newest;
    g_notes_looked_at = changes;
    // Whether each holds as start_laying would find it before it leaves
    // the node as laid (what the layout is laid from besides the node, its
    // key's head, is checked wherever it is drawn again), the node only
    // read, and then noted: on several threads (each kept layout noted by
    // one), but for the nodes that may not be laid on any, checked here
    // after. Where another kept layout of the node is still noted (the
    // page's last laying, say), its key's node part holds the node as it is:
    // the two keys' node parts are compared rather than the node's part
    // written again.
    auto check = [](ToNote& n) {
        const bool planar = n.node->kind == SK_REGULAR || n.node->kind == SK_DORMER;
        if (n.node->planes.empty())
            return;
        const bool key_holds = n.noted ? node_part_of(*n.kept) == node_part_of(*n.noted)
                                       : node_key_is(n.kept->key, n.kept->head, *n.node);
        if (key_holds && left_as_laid(*n.node, *n.kept, planar))
            note_left(*n.kept, *n.node);
    };
    const std::size_t threads = to_note.size() < kMinNodesAhead
                                    ? 1
                                    : std::min(static_cast<std::size_t>(panel_layout_threads()),
                                               to_note.size() / kNodesPerThread + 1);
    run_jobs_on_threads(to_note.size(), threads, [&to_note, &check](std::size_t at) {
        ToNote& n = to_note[at];
        n.here = !may_lay_ahead(*n.node);
        if (!n.here)
            check(n);
    });
    // (A node that may not be laid on any thread may read the store for its
    // key: its part is written again.)
    for (ToNote& n : to_note)
        if (n.here) {
            n.noted = nullptr;
            check(n);
        }
}

// A node's count laid on any thread (PanelCounts): its laying, the
// records it is counted with (read ahead on the program's thread) and the
// messages raised before and while it was laid.
struct PanelCounts::Job {
    NodeLaying laying;
    const METPAN_REC* panel = nullptr;
    const TILESHINGLE_REC* tile = nullptr;
    ItemsReadAhead items;
    std::vector<std::function<void()>> before, messages;
};

// The material records the counts are laid with, each read once by id (the
// material files stand still while counted).
struct PanelCounts::Records {
    std::map<int, std::unique_ptr<METPAN_REC>> panels;
    std::map<int, std::unique_ptr<TILESHINGLE_REC>> tiles;

    // The records read_records reads for the node.
    void read(const V3D_SECTLIST& node, const INF_REC& inf, const METPAN_REC*& panel, const TILESHINGLE_REC*& tile)
    {
        if (node.coverage == COVERAGE_TILES)
            tile = kept(tiles, inf.tile_material, find_tileshingle_rec);
        else
            panel = kept(panels, inf.panel_material, find_metpan_rec);
    }

private:
    template <class Rec, class Find>
    static const Rec* kept(std::map<int, std::unique_ptr<Rec>>& records, int id, Find find)
    {
        auto [at, added] = records.try_emplace(id);
        if (added)
            if (const Rec* found = find(id))
                at->second = std::make_unique<Rec>(*found);
        return at->second.get();
    }
};

namespace {

// The start of a node's count as calculate_quantities counts it (the item
// file open meanwhile), on the program's thread: the checks of
// calculate_panels, and the records the count reads. The file opened for a
// node stays open for those after it (kept_open; the material files stand
// still while counted); one that could not be opened is asked for again for
// each node.
void start_count(const V3D_SECTLIST& node, PanelCounts::Job& job, PanelCounts::Records& records, bool& kept_open)
{
    DeferredMessages deferred;
    if (!kept_open)
        opn_item();
    if (start_laying(nullptr, &node, PANEL_OP_COUNT, job.laying)) {
        const INF_REC& inf = job.laying.inf;
        records.read(*job.laying.node, inf, job.panel, job.tile);
        for (int id : {node.overlap_material, int{inf.clip_material}, int{inf.fastener_material}})
            job.items.read(id);
        if (job.panel)
            for (int i = 0; i < job.panel->accessory_count && i < METPAN_REC::MAX_ACCESSORIES; ++i)
                job.items.read(job.panel->accessory_ids[static_cast<std::size_t>(i)]);
        if (job.tile)
            for (int i = 0; i < job.tile->accessory_count && i < TILESHINGLE_REC::MAX_ACCESSORIES; ++i)
                job.items.read(job.tile->accessory_ids[static_cast<std::size_t>(i)]);
    }
    INF_REC defaults;
    if (coverage_node_defaults(node, defaults))
        job.items.read(defaults.substrate_material);
    if (!kept_open && item_file_handle() >= 0)
        kept_open = true;
    else if (!kept_open)
        cls_item();
    job.before = deferred.take();
}

// The pieces of a node's count laid and recorded, as calculate_panels lays
// a planar node for the count, on any thread: its messages kept. With cut
// given, the strips are cut anew and kept there as cut_panel_strips_ahead
// keeps them (each strip's pieces recorded as those of a strip taken);
// else the count takes the strips kept of the node.
void lay_count(PanelCounts::Job& job, KeptStripList* cut = nullptr)
{
    NodeLaying& laying = job.laying;
    V3D_SECTLIST& node = *laying.node;
    DeferredMessages deferred;
    const ItemsReadAhead::Use items(job.items);
    const LayoutScope scope(node, laying.inf, laying.colour);
    {
        const TakingStrips taking(cut ? nullptr : &node);
        const CuttingStrips cutting(cut);
        plane_group_layout(nullptr, node, PANEL_OP_COUNT, laying.colour, job.panel, job.tile);
    }
    sum_plane_areas(node);
    job.messages = deferred.take();
}

// A node's count as calculate_quantities counts it, on the program's thread.
void count_node(const V3D_SECTLIST& node)
{
    opn_item();
    calculate_panels(nullptr, &node, PANEL_OP_COUNT);
    add_substrate_quantities(coverage_node_to_change(node));
    cls_item();
}

}  // namespace

namespace {

// The counts of the nodes given that are laid on several threads, their
// checks and reads done on this thread, node by node (their messages shown
// when the node's count is taken): none when there are few.
std::vector<PanelCounts::Job*> start_counts(const std::vector<const V3D_SECTLIST*>& nodes,
                                            std::vector<std::unique_ptr<PanelCounts::Job>>& jobs,
                                            PanelCounts::Records& records)
{
    if (exportpanels_active() || panel_layout_threads() < 2)
        return {};
    // The nodes that may be laid ahead, each asked once.
    std::vector<std::size_t> ahead;
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i] && may_lay_ahead(*nodes[i]))
            ahead.push_back(i);
    if (ahead.size() < kMinNodesAhead)
        return {};
    std::vector<PanelCounts::Job*> to_lay;
    bool kept_open = false;
    for (const std::size_t i : ahead) {
        jobs[i] = std::make_unique<PanelCounts::Job>();
        start_count(*nodes[i], *jobs[i], records, kept_open);
        if (jobs[i]->laying.node)
            to_lay.push_back(jobs[i].get());
    }
    if (kept_open)
        cls_item();
    return to_lay;
}

std::size_t count_threads(std::size_t jobs)
{
    return std::min(static_cast<std::size_t>(panel_layout_threads()), jobs / kNodesPerThread + 1);
}

}  // namespace

PanelCounts::PanelCounts(const std::vector<const V3D_SECTLIST*>& nodes, const std::function<void()>& beside,
                         std::size_t more_count, const std::function<void(std::size_t)>& more)
    : nodes_(nodes), jobs_(nodes.size()), records_(std::make_unique<Records>())
{
    // Where the counts are not laid ahead or no strips are cut, the strips
    // are cut first and the counts laid after.
    const bool ahead = !exportpanels_active() && panel_layout_threads() >= 2 &&
                       std::count_if(nodes.begin(), nodes.end(), [](const V3D_SECTLIST* node) {
                           return node && may_lay_ahead(*node);
                       }) >= static_cast<std::ptrdiff_t>(kMinNodesAhead);
    std::vector<StripsCut> cuts = ahead ? strips_to_cut(nodes) : std::vector<StripsCut>{};
    if (cuts.empty()) {
        cut_panel_strips_ahead(nodes, beside, more_count, more);
        const std::vector<Job*> to_lay = start_counts(nodes, jobs_, *records_);
        run_jobs_on_threads(to_lay.size(), count_threads(to_lay.size()),
                            [&to_lay](std::size_t at) { lay_count(*to_lay[at]); });
        return;
    }
    // Else a node's count is laid as its strips are cut, in one round: the
    // strips of a node not counted are cut alone, the count of a node whose
    // strips were kept before takes them.
    const std::vector<Job*> to_lay = start_counts(nodes, jobs_, *records_);
    std::unordered_map<const V3D_SECTLIST*, Job*> count_of;
    for (Job* job : to_lay)
        count_of.emplace(job->laying.node, job);
    std::vector<Job*> with_cut(cuts.size(), nullptr), taking;
    for (std::size_t i = 0; i < cuts.size(); ++i)
        if (const auto found = count_of.find(cuts[i].node); found != count_of.end()) {
            with_cut[i] = found->second;
            count_of.erase(found);
        }
    for (Job* job : to_lay)
        if (count_of.count(job->laying.node))
            taking.push_back(job);
    const std::size_t cut_count = cuts.size(), node_jobs = cut_count + taking.size();
    auto work = [&](std::size_t at) {
        if (at < cut_count) {
            if (with_cut[at])
                lay_count(*with_cut[at], &cuts[at].strips);
            else
                cut_strips(cuts[at]);
        } else if (at < node_jobs) {
            lay_count(*taking[at - cut_count]);
        } else {
            more(at - node_jobs);
        }
    };
    if (beside)
        run_jobs_beside(node_jobs + more_count, count_threads(node_jobs), work, beside);
    else
        run_jobs_on_threads(node_jobs + more_count, count_threads(node_jobs), work);
    keep_strips_cut(cuts);
}

PanelCounts::~PanelCounts() = default;

void PanelCounts::count(const V3D_SECTLIST& node)
{
    const std::size_t at = next_ < nodes_.size() && nodes_[next_] == &node ? next_++ : nodes_.size();
    Job* job = at < jobs_.size() ? jobs_[at].get() : nullptr;
    if (!job) {
        count_node(node);
        return;
    }
    for (const auto& show : job->before)
        show();
    for (const auto& show : job->messages)
        show();
    const ItemsReadAhead::Use items(job->items);
    add_substrate_quantities(coverage_node_to_change(node));
}

namespace {

void lay_taken(HDC dc, int op, NodeLaying& laying)
{
    V3D_SECTLIST* node = laying.node;
    const INF_REC& inf = laying.inf;
    const int colour = laying.colour;
    const bool keep = laying.keep;
    const LayoutScope scope(*node, inf, colour);
    std::string& key = laying.key;
    LayoutDrawing& drawing = laying.drawing;
    if (keep)
        make_layout_key(key, *node, op, inf, colour);
    LayoutRecording recording(keep);
    std::optional<HeldMessages> messages;
    if (keep)
        messages.emplace();
    if (op == PANEL_OP_GRID || op == PANEL_OP_LENGTHS || op == PANEL_OP_ORIGIN || op == PANEL_OP_ORIGIN_TILES)
        layout_pen(dc, 4, 0, colour);
    METPAN_REC panel;
    TILESHINGLE_REC tile;
    bool have_panel = false, have_tile = false;
    if (op == PANEL_OP_COUNT)
        read_records(*node, inf, panel, have_panel, tile, have_tile);
    const METPAN_REC* pp = have_panel ? &panel : nullptr;
    const TILESHINGLE_REC* tp = have_tile ? &tile : nullptr;
    switch (node->kind) {
    case SK_REGULAR:
    case SK_DORMER: {
        // The strips kept of the node's laying ahead are taken while they
        // are cut from the same planes.
        const TakingStrips taking(op == PANEL_OP_VIEW3D ? nullptr : node);
        plane_group_layout(dc, *node, op, colour, pp, tp);
        break;
    }
    default:
        calculate_curved_panels(dc, *node, op, colour, pp, tp);
        break;
    }
    if (keep) {
        // Kept when it drew as a second drawing would (no message, no
        // label without text) and left the node as it found it, but for
        // the marks of the offset planes.
        LaidLayout laid;
        laid.key = std::move(key);
        check_laid(*node, op, inf, colour, recording.whole() && !messages->any(), laid);
        const std::vector<std::string> texts = messages->texts();
        messages.reset();
        for (const std::string& text : texts)
            show_message(text.c_str());
        if (laid.sound) {
            recording.copy_to(drawing);
            laid.drawing = std::move(drawing);
        }
        keep_laid(*node, op, inf, colour, std::move(laid));
        return;
    }
    sum_plane_areas(*node);
}

}  // namespace

void calculate_panels(HDC dc, const V3D_SECTLIST* laid, int op)
{
    NodeLaying laying;
    if (start_laying(dc, laid, op, laying))
        lay_taken(dc, op, laying);
}

void cut_strip(HDC dc, V3D_POLYLIST* first, V3D_SECTLIST& node, const V3D_POINT& axis, int op,
               const V3D_POINT& p1, const V3D_POINT& p2, const CutlineList* previous, CutlineList& current,
               int run, const METPAN_REC* panel, const TILESHINGLE_REC* tile, int alternate)
{
    if (!first || !first->polygon)
        return;
    cut_framed_strip(dc, first, strip_frame(*first, axis, op), node, axis, op, p1, p2, previous, current, run, panel,
                     tile, alternate);
}

namespace {

StripFrame strip_frame(const V3D_POLYLIST& first, const V3D_POINT& axis, int op)
{
    StripFrame frame;
    frame.flat = is_flat_plane(&first) != 0;
    if (op != PANEL_OP_VIEW3D) {
        V3D_POINT n;
        polygon_normal(first.polygon.get(), n);
        V3D_POINT& d = frame.run;
        if (std::fabs(axis.z) > 1e-9) {
            horizontal_dir(n, d);
        } else {
            vec_cross(n, axis, d);
            if (d.z > 0.0)
                d = vec_scale(d, -1.0);
            vec_normalize(d);
        }
    }
    return frame;
}

void cut_framed_strip(HDC dc, V3D_POLYLIST* first, const StripFrame& frame, V3D_SECTLIST& node,
                      const V3D_POINT& axis, int op, const V3D_POINT& p1, const V3D_POINT& p2,
                      const CutlineList* previous, CutlineList& current, int run, const METPAN_REC* panel,
                      const TILESHINGLE_REC* tile, int alternate)
{
    const bool flat = frame.flat;
    const V3D_POINT& d = frame.run;
    PlaneList pieces;
    std::string_view planes_key;
    if (op != PANEL_OP_VIEW3D && (t_strips_cut || t_strips_taken.strips)) {
        StripsTaken& taken = t_strips_taken;
        if (taken.strips) {
            if (taken.next < taken.strips->size() && cut_as_kept((*taken.strips)[taken.next], first, axis, p1, p2)) {
                const KeptStrip& kept = (*taken.strips)[taken.next++];
                if (kept.sound) {
                    for (V3D_POLYLIST* v = first; v; v = v->group_next)
                        v->kind = DONE_MARK;
                    g_strips_taken.fetch_add(1, std::memory_order_relaxed);
                    const V3D_POINT origin = (*first->polygon)[0];
                    for (const V3D_POLYLIST& piece : kept.pieces)
                        record_panel_piece(dc, node, piece, op, d, previous, current, origin, run, panel, tile,
                                           alternate);
                    return;
                }
            } else {
                // From here on the node is cut anew.
                taken.strips = nullptr;
            }
        }
        // The planes' key goes with the pieces kept.
        if (t_strips_cut)
            planes_key = strip_planes_key(first);
    }
    // What the strip raises while cut ahead, to tell whether it is sound
    // (the laying ahead shows nothing: its messages are the next laying's).
    std::optional<DeferredMessages> raised;
    if (t_strips_cut)
        raised.emplace();
    // The lines at the strip's ends, in room kept on this thread.
    thread_local geom::KeptRoom<StripEndLines> kept_lines;
    geom::RoomInUse<StripEndLines> room(kept_lines);
    StripEndLines& lines = room.get();
    for (V3D_POLYLIST* v = first; v; v = v->group_next) {
        v->kind = DONE_MARK;
        if (!v->polygon)
            continue;
        if (op == PANEL_OP_VIEW3D) {
            if (view3d_strip_hooks().seam)
                view3d_strip_hooks().seam(*v, axis, p1);
            continue;
        }
        std::vector<CutSegment>& low = lines.low;
        std::vector<CutSegment>& high = lines.high;
        low.clear();
        high.clear();
        find_cutlines(*v, axis, p1, 1, low);
        find_cutlines(*v, axis, p2, 1, high);
        if (low.empty() && high.empty())
            continue;
        orient_segments(low, flat ? 1 : 0, d);
        orient_segments(high, flat ? 0 : 1, d);
        // The plane's copy cut by them, its cut lines those at the low end
        // then those at the high end, each end's as make_cutlines lists
        // them (the last found first).
        lines.both.assign(low.rbegin(), low.rend());
        lines.both.insert(lines.both.end(), high.rbegin(), high.rend());
        PlaneList cut = cutout_copy(*v, lines.both);
        for (V3D_POLYLIST& piece : cut)
            piece.group = v->group;
        pieces.splice(pieces.end(), cut);
    }
    if (op == PANEL_OP_VIEW3D)
        return;
    split_self_touching(pieces);
    merge_adjacent_planes(pieces);
    const V3D_POINT origin = (*first->polygon)[0];
    for (V3D_POLYLIST& piece : pieces) {
        piece.cutlines.clear();
        clean_polygon(piece, 0);
        // A laying ahead keeps the pieces alone (what it would draw goes
        // nowhere, the split lines it would leave serve the pieces after
        // only): its pieces are recorded by the laying that takes them.
        if (piece.polygon && !t_strips_cut)
            record_panel_piece(dc, node, piece, op, d, previous, current, origin, run, panel, tile, alternate);
    }
    if (t_strips_cut) {
        const bool sound = raised->take().empty();
        raised.reset();
        if (sound)
            pieces.remove_if([](const V3D_POLYLIST& piece) { return !piece.polygon; });
        else
            pieces.clear();
        t_strips_cut->push_back(keep_strip(*t_strips_cut, planes_key, axis, p1, p2, std::move(pieces), sound));
        // The count cutting its strips ahead records the pieces as it
        // records those it takes; a strip that is not sound it cuts again,
        // as it would.
        if (op == PANEL_OP_COUNT) {
            if (!sound) {
                const CuttingStrips cutting(nullptr);
                cut_framed_strip(dc, first, frame, node, axis, op, p1, p2, previous, current, run, panel, tile,
                                 alternate);
                return;
            }
            g_strips_taken.fetch_add(1, std::memory_order_relaxed);
            for (const V3D_POLYLIST& piece : t_strips_cut->back().pieces)
                record_panel_piece(dc, node, piece, op, d, previous, current, origin, run, panel, tile, alternate);
        }
    }
}

}  // namespace

namespace {

// The length label of a panel, as length_to_text writes it. The panels of
// a plan have a few lengths: the texts made on this thread are kept by the
// settings a length's text is made from (the unit system and the panel
// length settings), let go when those change, and by the length as it is
// rounded (in feet and inches, or decimal feet, the text is made from the
// rounded length alone; a metric text, by the length given).
const std::string& panel_length_text(double feet)
{
    struct Kept {
        std::array<int, 5> settings{};
        std::map<std::pair<std::uint64_t, std::uint64_t>, std::string> texts;
    };
    thread_local Kept kept;
    const PROGRAM_SETTINGS& s = program_settings();
    const std::array<int, 5> settings{is_metric(), s.panellength_units, s.panellength_round, s.panellength_prec,
                                      s.panellength_inchfractions};
    constexpr std::size_t MAX_TEXTS = 4096;
    if (settings != kept.settings || kept.texts.size() >= MAX_TEXTS) {
        kept.texts.clear();
        kept.settings = settings;
    }
    std::pair<std::uint64_t, std::uint64_t> key{std::bit_cast<std::uint64_t>(feet), 0};
    if (!is_metric()) {
        double rounded_feet = 0.0, inches = 0.0;
        round_length(feet, rounded_feet, inches);
        key = {std::bit_cast<std::uint64_t>(rounded_feet), std::bit_cast<std::uint64_t>(inches)};
    }
    auto [it, added] = kept.texts.try_emplace(key);
    if (added)
        it->second = length_to_text(feet);
    return it->second;
}

}  // namespace

void record_panel_piece(HDC dc, V3D_SECTLIST& node, const V3D_POLYLIST& piece, int op, const V3D_POINT& run_dir,
                        const CutlineList* previous, CutlineList& current, const V3D_POINT& origin, int run,
                        const METPAN_REC* panel, const TILESHINGLE_REC* tile, int alternate)
{
    if (!piece.polygon || piece.polygon->count() < 3)
        return;
    constexpr double E = HALF_INCH;
    INF_REC inf;
    int colour = DEFAULT_MATERIAL_COLOR;
    node_defaults_and_colour(node, inf, colour);
    const bool round_up = node.tile_interval >= 0.0;
    const double t = std::fabs(node.tile_interval);
    double extra = 0.0, head = 0.0, tail = 0.0;
    const V3D_POLYGON& poly = *piece.polygon;
    const V3D_POINT g = vec_scale(run_dir, -1.0);
    V3D_POINT h = poly[0];
    double len = 0.0;
    const bool geometry = op != PANEL_OP_ORIGIN && op != PANEL_OP_ORIGIN_TEXT;
    if (geometry) {
        V3D_POINT n, x;
        polygon_normal(&poly, n);
        vec_cross(n, g, x);
        if (x.z < 0.0)
            x = vec_scale(x, -1.0);
        vec_normalize(x);
        double gmin = 0, gmax = 0, xmin = 0, xmax = 0;
        int hi = 0;
        for (int i = 0; i < poly.count(); ++i) {
            const V3D_POINT rel = vec_sub(poly[i], poly[0]);
            const double gv = vec_dot(g, rel), xv = vec_dot(x, rel);
            if (gv < gmin) {
                gmin = gv;
                hi = i;
            }
            gmax = std::max(gmax, gv);
            xmin = std::min(xmin, xv);
            xmax = std::max(xmax, xv);
        }
        len = gmax - gmin;
        const double wid = xmax - xmin;
        if (len < E || wid < E)
            return;
        h = poly[hi];
        h = along(h, x, xmin - vec_dot(x, vec_sub(h, poly[0])));
        h.w = 0.0;
        if (t > E) {
            double ph = piece.tile_offset - t * std::trunc(piece.tile_offset / t);
            if (ph < 0.0)
                ph += t;
            if (ph < 0.02083333335 || ph > t - 0.02083333335)
                ph = 0.0;
            double v = vec_dot(g, origin) - vec_dot(g, h) + ph;
            v -= t * std::trunc(v / t);
            h = along(h, g, v);
            if (v < -(t - E))
                v += t;
            head = v <= -E ? -v : 0.0;
            if (round_up) {
                double r1 = head - node.start_offset + len;
                r1 -= t * std::trunc(r1 / t);
                tail = r1 < E ? 0.0 : t - r1;
            }
            double total = tail + head + len;
            if (round_up) {
                double k = std::trunc((total - node.start_offset) / t);
                if ((total - node.start_offset) - k * t > E)
                    k += 1.0;
                total = k * t + node.start_offset;
            }
            if (total > len) {
                extra = (total - len) * wid;
                len = total;
            }
        }
    }
    if (op != PANEL_OP_COUNT) {
        if (op == PANEL_OP_GRID || op == PANEL_OP_LENGTHS)
            layout_pen(dc, 11, 0, colour);
        if (geometry && t > E) {
            const int style = op == PANEL_OP_ORIGIN_DASHED ? -1 : 1;
            for (double y = node.start_offset - t; y < t + len; y += t)
                if (auto c = chord_at(piece, g, h, y))
                    draw_segment(dc, c->p0, c->p1, style);
        }
        if (op == PANEL_OP_GRID || op == PANEL_OP_LENGTHS)
            layout_pen(dc, 4, 0, colour);
        if (op != PANEL_OP_ORIGIN_TILES && op != PANEL_OP_ORIGIN_DASHED)
            draw_outline(dc, poly);
    }
    if (op != PANEL_OP_LENGTHS && op != PANEL_OP_COUNT)
        return;
    double angle = 0.0;
    if (std::fabs(g.x) < EPS) {
        angle = 270.0;
    } else if (std::fabs(g.y) < EPS) {
        angle = 0.0;
    } else {
        angle = std::atan(g.y / g.x) * RAD;
        if (g.x < 0.0)
            angle += 180.0;
        angle = std::fmod(angle + 720.0, 360.0);
    }
    angle = upright_text_angle(angle);

    const double lmax = node.piece_length;
    double pos = 0.0;
    bool first = true, more = true, aligned = false;
    std::optional<double> pitch;  // the piece's, for every length counted
    while (more) {
        const double rest = len - pos;
        double u = 0.0, f = 0.0;
        if (rest > lmax + E) {
            u = lmax;
            if (node.direction == 1 && node.horz_step > 0.0 && previous && !previous->empty() && !aligned) {
                aligned = true;
                if (auto c = chord_at(piece, g, h, pos + lmax)) {
                    double q = vec_dot(g, previous->back().p0);
                    q += (node.step_action == 'A' && alternate == 1) ? -node.horz_step : node.horz_step;
                    u = lmax - (vec_dot(g, c->p0) - q);
                    while (u < 0.0)
                        u += lmax;
                    while (u > lmax)
                        u -= lmax;
                    if (u <= 0.0)
                        u += lmax;
                }
            }
            f = u - node.overlap / 12.0;
            if (f <= 0.0)  // the overlap would swallow the length
                return;
            if (auto c = chord_at(piece, g, h, pos + u)) {
                c->unlink_partner();
                current.push_front(*c);
            }
        } else {
            more = false;
            u = rest >= lmax ? lmax : rest;
            f = u;
        }
        if (op == PANEL_OP_LENGTHS) {
            auto c = chord_at(piece, g, h, pos + f / 2.0);
            if (!c)
                c = chord_at(piece, g, h, pos);
            if (!c)
                c = chord_at(piece, g, h, pos + f);
            if (!c)
                return;
            const V3D_POINT mid{(c->p0.x + c->p1.x) / 2.0, (c->p0.y + c->p1.y) / 2.0, 0.0, 0.0};
            const PNT2D place = to_plan(mid);
            layout_pen(dc, 5, 0, colour);
            if (node.coverage != COVERAGE_TILES) {
                const std::string& text = panel_length_text(u);
                LTR_LABEL label;
                label.hdc = dc;
                label.text = text.c_str();
                label.width = u * std::hypot(g.x, g.y);
                label.height = plan_length(c->p0, c->p1);
                label.angle = angle;
                label.x = place.x;
                label.y = place.y;
                label.fit = 1;
                label.align = 4;
                label.font_kind = 0;
                layout_label(label);
            }
            if (more) {
                layout_pen(dc, 4, 0, colour);
                if (auto s = chord_at(piece, g, h, pos + f))
                    draw_segment(dc, s->p0, s->p1, 0);
            }
        }
        // The length as it is counted, rounded once (again where it is
        // made the least length).
        double feet = 0.0, inches = 0.0;
        if (op == PANEL_OP_COUNT)
            round_length(u, feet, inches);
        if (op == PANEL_OP_COUNT &&
            (feet + inches / 12.0 > node.min_length - EPS || node.min_action == 'A' || node.min_action == 'S')) {
            double area = 0.0, waste = 0.0, overlap_area = 0.0, overlap_width = 0.0;
            // The length's part and its overlap, in planes kept on this
            // thread (their polygons' room serves every piece counted).
            thread_local geom::KeptRoom<std::pair<V3D_POLYLIST, V3D_POLYLIST>> kept_parts;
            geom::RoomInUse<std::pair<V3D_POLYLIST, V3D_POLYLIST>> parts(kept_parts);
            V3D_POLYLIST& part = parts.get().first;
            clipped_copy_between(piece, g, along(h, g, pos), 0, along(h, g, pos + u), 1, part);
            if (part.polygon && part.polygon->count() >= 3) {
                if (exportpanels_active() && node.coverage == COVERAGE_PANELS)
                    exportpanels_addpanel(part, u);
                area = plane_area(&part);
                waste = u * node.strip_width - area;
                if (waste < EPS)
                    waste = 0.0;
                if (f < u) {
                    V3D_POLYLIST& lap = parts.get().second;
                    clipped_copy_into(part, g, along(h, g, pos + f), 0, lap);
                    overlap_area = plane_area(&lap);
                    if (auto c = chord_at(piece, g, h, pos + u - (u - f) / 2.0))
                        overlap_width = vec_distance(c->p0, c->p1);
                }
            }
            if (node.min_action == 'S' && u < node.min_length) {
                u = node.min_length;
                round_length(u, feet, inches);
            }
            const double u0 = u;
            u = feet + inches / 12.0;
            node.net_area += area - overlap_area;
            waste += extra;
            if (!pitch)
                pitch = plane_pitch_of(piece);
            PLANE_RESULT* result = add_plane_result(&node, piece.group, *pitch);
            if (result) {
                ITEM_REC lap_item;
                if (overlap_width > 0.0 && count_item_record(node.overlap_material, lap_item)) {
                    const double shown = to_display_units(overlap_width, UT_FEET);
                    result->overlap_length += shown;
                    result->overlap_count += 1;
                    merge_items(result->overlap_items,
                                REPORT_ITEM_NODE{node.overlap_material,
                                                 lap_item.type == 'D' ? round_discrete(shown) : shown, -1.0});
                }
                const int last = more ? 0 : 1;
                add_material_accessories(node, result, first, last, u, head, tail, area, panel, tile);
                add_clip_fastener_quantities(result, first, last, u, head, tail, area, inf);
                double net = u;
                if (first && last)
                    net = u - head - tail;
                else if (first)
                    net = u - head;
                else if (last)
                    net = u - tail;
                add_panel_length(&node, u, u0, net, waste, area - overlap_area, piece.group, run);
                first = false;
            }
        }
        pos += f;
    }
}
