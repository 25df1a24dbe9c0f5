/*
 * Keeps the help lines and help points drawn over the plan, together with the list of positions
 * that can be picked on them. Two lists are shared by everything here: g_lines holds the nodes and
 * is what gets saved, while g_points holds the derived crossings and is never written to file.
 * Reading a file replaces g_lines and then rebuilds g_points by crossing each line with the other
 * lines, the section outlines, the roof planes and the objects. Adding a ray extends both lists,
 * but erasing a node changes only g_lines, so the points must be rebuilt separately.
 */
#include "annotations/helplines.h"

#include <cerrno>
#include <cmath>
#include <limits>
#include <vector>

#include "planview/draw/dlist.h"
#include "planview/draw/devdraw.h"
#include "planview/modes/picking.h"
#include "planview/hooks/plotstate.h"
#include "planview/draw/screendraw.h"
#include "planview/draw/viewmap.h"
#include "geometry/plan_scale.h"
#include "model/bytes.h"
#include "model/gdiobjects.h"
#include "model/message.h"
#include "model/dirs.h"
#include "model/points.h"
#include "model/project.h"
#include "model/recfile.h"
#include "model/savetx.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/storehooks.h"
#include "objects/objhelpline.h"
#include "platform/gdi.h"
#include "platform/paths.h"

namespace {

constexpr double COORD_TOL = 0.0001;
constexpr int OUTLINE_READ_MAX = 500;

HLP_LIST g_lines;
HLPPNT_LIST g_points;
// A project's HLPPNT.HPT that was there but could not be read: it is not
// written over until that project is opened again (empty: none).
std::string g_unreadable;
std::function<void(const PlanePolygonVisitor&)> g_plane_walk;

bool same(double a, double b) { return std::fabs(a - b) <= COORD_TOL; }
bool same_pnt(const PNT2D& a, const PNT2D& b) { return same(a.x, b.x) && same(a.y, b.y); }

std::string helplist_path(int to_project, int n)
{
    // A project has one such file, so n matters only for snapshots.
    return to_project ? project_file_path("HLPPNT.HPT") : snapshot_path("HLPPNT.HPT", n);
}

// ---- What the help lines cross ----

// The model as the rebuild sees it, read once per rebuild: in section
// order the cone and dome arcs, the outlines and the low areas, then the
// roof planes.
struct CrossItem {
    enum Kind { ARC, FULL_CIRCLE, POLYGON } kind = POLYGON;
    // For FULL_CIRCLE the third point is not the end but the point opposite the start.
    std::vector<PNT2D> points;  // arcs: centre, start, end
};

std::vector<CrossItem> read_model_items()
{
    std::vector<CrossItem> items;
    if (!project_flags().project_open)
        return items;
    // The walk below changes the current section, so the caller's section is remembered and put
    // back afterwards.
    SECT_NODE* const saved = current_section();
    const int depth = sect_stack_depth();
    if (saved)
        start_sec(1, -1);
    // Comparing stack depths shows whether start_sec really pushed an entry. Only then may fd_pop
    // undo it; otherwise the section is set back directly.
    const bool pushed = sect_stack_depth() > depth;
    std::vector<PNT2D> buf(OUTLINE_READ_MAX + 1);
    SECT_REC rec;
    for (int ok = s_first_rec(rec); ok != -1; ok = s_next_rec(rec)) {
        if (rec.number == 0 || rec.deleted())
            continue;
        // Makes this section current, which get_pnt_array relies on for both the outline and the
        // low area.
        start_sec(0, rec.number);
        int n = get_pnt_array(PL_OUTLINE, buf.data(), OUTLINE_READ_MAX);
        if (rec.kind == SK_CONE || rec.kind == SK_DOME) {
            if (n >= 3) {
                CrossItem arc;
                arc.points = {buf[0], buf[1], buf[2]};
                if (pnts_equal(buf[1], buf[2])) {
                    arc.kind = CrossItem::FULL_CIRCLE;
                    // e_inter finds nothing on an arc whose ends coincide, so a closed circle is
                    // kept as two halves. The opposite point is twice the centre minus the start:
                    // centre (10, 10) and start (14, 10) give (6, 10).
                    arc.points[2] = PNT2D{2 * buf[0].x - buf[1].x, 2 * buf[0].y - buf[1].y, 0};
                } else {
                    arc.kind = CrossItem::ARC;
                }
                items.push_back(std::move(arc));
            }
        } else if (n >= 2) {
            items.push_back(CrossItem{CrossItem::POLYGON, std::vector<PNT2D>(buf.begin(), buf.begin() + n)});
        }
        // The buffer is used again for the low area; this is possible because the outline points
        // were already copied into their item.
        int low = get_pnt_array(PL_LOWAREA, buf.data(), OUTLINE_READ_MAX);
        if (low >= 2)
            items.push_back(CrossItem{CrossItem::POLYGON, std::vector<PNT2D>(buf.begin(), buf.begin() + low)});
    }
    if (pushed)
        fd_pop();
    else
        set_current_section(saved);
    // Without a registered walk the roof planes are left out. The coverage rebuild comes first so
    // that the walk visits its result.
    if (g_plane_walk) {
        run_coverage_rebuild(6);
        g_plane_walk([&items](const PNT2D* points, int count) {
            if (count >= 2)
                items.push_back(CrossItem{CrossItem::POLYGON, std::vector<PNT2D>(points, points + count)});
        });
    }
    return items;
}

void cross_polygon(const HLP_NODE& line, const std::vector<PNT2D>& pts)
{
    const std::size_t n = pts.size();
    for (std::size_t i = 0; i < n; ++i) {
        PNT2D x;
        // The modulo joins the last point back to the first, closing the outline. An item of two
        // points therefore has its single edge tested in both directions.
        if (seg_intersect(x, line.p1, line.p2, pts[i], pts[(i + 1) % n]) == 1)
            add_helpline_pnt(x);
    }
}

void cross_arcs(const HLP_NODE& line, const CrossItem& item)
{
    const PNT2D &z = item.points[0], &r = item.points[1], &s = item.points[2];
    const PNT2D &a = line.p1, &b = line.p2;
    PNT2D found, second;
    if (item.kind == CrossItem::FULL_CIRCLE) {
        for (int half = 0; half < 2; ++half) {
            const PNT2D& from = half == 0 ? r : s;
            const PNT2D& to = half == 0 ? s : r;
            int got = e_inter(found, a, b, from, z, to);
            if (got)
                add_helpline_pnt(found);
            // e_inter reports one hit, the one nearest its first line point. Swapping the line's
            // ends brings out the other: a line from (0, 0) to (10, 0) through a circle of radius
            // 2 about (5, 0) gives (3, 0) one way and (7, 0) the other. The comparison drops the
            // second when both calls found the same point.
            if (e_inter(second, b, a, from, z, to) && !(got && same_pnt(second, found)))
                add_helpline_pnt(second);
        }
        return;
    }
    PNT2D x;
    // A partial arc is crossed as a sector: the two straight edges from the centre count as well
    // as the curve.
    if (seg_intersect(x, a, b, z, r) == 1)
        add_helpline_pnt(x);
    if (seg_intersect(x, a, b, z, s) == 1)
        add_helpline_pnt(x);
    int got = e_inter(found, a, b, r, z, s);
    if (got)
        add_helpline_pnt(found);
    if (e_inter(second, b, a, r, z, s) && !(got && same_pnt(second, found)))
        add_helpline_pnt(second);
}

void cross_items(const HLP_NODE& line, const std::vector<CrossItem>& items)
{
    for (const CrossItem& item : items) {
        if (item.kind == CrossItem::POLYGON)
            cross_polygon(line, item.points);
        else
            cross_arcs(line, item);
    }
    objects_helpline_points(line.p1, line.p2, [](const PNT2D& p) { add_helpline_pnt(p); });
}

// ---- Drawing ----

// Selects the pen of a colour index in copy mode; restores on leaving.
class PenScope {
public:
    PenScope(HDC dc, int colour_index) : dc_(dc)
    {
        // Falls back to the stock black pen when line_pen gives none, so a valid pen is always
        // selected.
        HPEN pen = line_pen(colour_index);
        old_pen_ = SelectObject(dc, pen ? reinterpret_cast<HGDIOBJ>(pen) : GetStockObject(BLACK_PEN));
        old_rop_ = SetROP2(dc, R2_COPYPEN);
    }
    ~PenScope()
    {
        SetROP2(dc_, old_rop_);
        SelectObject(dc_, old_pen_);
    }
    // A copy would restore the old pen and drawing mode a second time, possibly after another
    // scope had changed them.
    PenScope(const PenScope&) = delete;
    PenScope& operator=(const PenScope&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_pen_ = nullptr;
    int old_rop_ = 0;
};

void draw_node(HDC dc, const HLP_NODE& node)
{
    if (node.is_point())
        draw_helppoint(dc, node.p1);
    else
        dev_line(dc, node.p1, node.p2, 0);
}

int background_colour() { return program_settings().colors.screen; }

}  // namespace

HLP_LIST& helpline_list() { return g_lines; }
HLPPNT_LIST& helpline_points() { return g_points; }

void insert_helpline(double x1, double y1, double x2, double y2)
{
    // New nodes go to the front, so a line inserted later is met first when picking or erasing.
    g_lines.push_front(HLP_NODE{PNT2D{x1, y1, 0}, PNT2D{x2, y2, 0}});
}

// No check for duplicates is made, and z is always stored as 0.
void add_helpline_pnt(const PNT2D& p) { g_points.push_front(PNT2D{p.x, p.y, 0}); }

void free_helplinepnts() { g_points.clear(); }

int helplines_exist() { return g_lines.empty() ? 0 : 1; }

void free_helplist(HDC dc, int erase)
{
    if (erase && dc) {
        set_outdev_kind(OUTDEV_SCREEN);
        // Erasing means drawing the same nodes again in the background colour, so it has to happen
        // before the lists are cleared.
        PenScope pen(dc, background_colour());
        for (const HLP_NODE& node : g_lines)
            draw_node(dc, node);
    }
    g_lines.clear();
    g_points.clear();
}

// Adds to g_points without emptying it first, as readin_helplist has done before its call. A
// crossing of two help lines is entered twice, once from each line.
void rebuild_helplinepnts()
{
    bool any_line = false;
    for (const HLP_NODE& node : g_lines)
        any_line = any_line || !node.is_point();
    std::vector<CrossItem> items;
    // Reading the model walks all sections and runs the coverage rebuild, so it is skipped when
    // there are only points.
    if (any_line)
        items = read_model_items();
    for (const HLP_NODE& node : g_lines) {
        if (node.is_point()) {
            add_helpline_pnt(node.p1);
            continue;
        }
        add_helpline_crossings(node);
        cross_items(node, items);
    }
}

void add_helpline_crossings(const HLP_NODE& line)
{
    for (const HLP_NODE& other : g_lines) {
        if (other.is_point())
            continue;
        // Skips any line with the same two ends in either order. This keeps a line from being
        // crossed with itself, as it is normally in the list already.
        if ((same_pnt(other.p1, line.p1) && same_pnt(other.p2, line.p2)) ||
            (same_pnt(other.p1, line.p2) && same_pnt(other.p2, line.p1)))
            continue;
        PNT2D x;
        if (seg_intersect(x, line.p1, line.p2, other.p1, other.p2) == 1)
            add_helpline_pnt(x);
    }
}

// Reads the model anew on each call, whereas rebuild_helplinepnts reads it once for all lines.
void add_helpline_edgepnts(const HLP_NODE& line) { cross_items(line, read_model_items()); }

void set_helpline_plane_walk(std::function<void(const PlanePolygonVisitor&)> walk) { g_plane_walk = std::move(walk); }

// ---- Line and arc ----

int e_inter(PNT2D& out, const PNT2D& p1, const PNT2D& p2, const PNT2D& a, const PNT2D& z, const PNT2D& e)
{
    // Rejects a zero radius and an arc with equal ends, neither of which has a usable sweep.
    if (pnts_equal(a, z) || pnts_equal(z, e) || pnts_equal(a, e))
        return 0;
    const double r = pnt_distance(a, z);
    // The line is moved so that the arc's centre is the origin; the centre is added back once both
    // solutions are known.
    const double dx = p1.x - z.x, dy = p1.y - z.y;
    // The slope m would divide by nearly zero for an upright line, so that case has its own
    // solution. With r = 5 and dx = 3, the hits lie 4 above and 4 below the centre.
    const bool vertical = std::fabs(p2.x - p1.x) < COORD_TOL;
    const bool horizontal = !vertical && std::fabs(p2.y - p1.y) < COORD_TOL;
    PNT2D c[2];
    if (vertical) {
        if (r < std::fabs(dx))
            return 0;
        double h = std::sqrt(r * r - dx * dx);
        c[0] = PNT2D{dx, h, 0};
        c[1] = PNT2D{dx, -h, 0};
    } else if (horizontal) {
        if (r < std::fabs(dy))
            return 0;
        double w = std::sqrt(r * r - dy * dy);
        c[0] = PNT2D{w, dy, 0};
        c[1] = PNT2D{-w, dy, 0};
    } else {
        const double m = (p2.y - p1.y) / (p2.x - p1.x);
        const double k = dy - m * dx;
        // Putting y = m x + k into x² + y² = r² gives a quadratic in x, and d is a quarter of its
        // discriminant. A negative d means the line passes the circle by.
        const double d = r * r * (m * m + 1) - k * k;
        if (d < 0)
            return 0;
        const double root = std::sqrt(d);
        for (int i = 0; i < 2; ++i) {
            double x = (-k * m + (i == 0 ? -root : root)) / (m * m + 1);
            c[i] = PNT2D{x, m * x + k, 0};
        }
    }
    for (PNT2D& p : c) {
        p.x += z.x;
        p.y += z.y;
    }
    auto distance = [&](const PNT2D& p) {
        if (vertical)
            return std::fabs(p.y - p1.y);
        if (horizontal)
            return std::fabs(p.x - p1.x);
        return (p.x - p1.x) * (p.x - p1.x) + (p.y - p1.y) * (p.y - p1.y);
    };
    // Puts the solution nearer p1 first, since the loop below returns the first one that
    // qualifies. cross_arcs depends on this order.
    if (distance(c[1]) < distance(c[0]))
        std::swap(c[0], c[1]);
    const double start = pnt_bearing(z, a);
    // Angles are measured from the arc's start in the direction of growing bearing, which copes
    // with arcs passing 0. From 350 to 20 the sweep is 30; a point at bearing 10 gives 20 and is
    // inside, one at 340 gives 350 and is outside.
    const double sweep = std::fmod(pnt_bearing(z, e) + 360.0 - start, 360.0);
    auto between = [](double lo_end, double v, double hi_end) {
        // The range leaves out the first end and includes the second, whichever is larger. A hit
        // exactly on p1 is thus not reported, but the call with swapped ends reports it.
        return (lo_end < v && v <= hi_end) || (hi_end <= v && v < lo_end);
    };
    for (const PNT2D& x : c) {
        if (std::fmod(pnt_bearing(z, x) + 360.0 - start, 360.0) > sweep)
            continue;
        bool on_segment = vertical     ? between(p1.y, x.y, p2.y)
                          : horizontal ? between(p1.x, x.x, p2.x)
                                       : between(p1.x, x.x, p2.x) && between(p1.y, x.y, p2.y);
        if (on_segment) {
            out = x;
            return 1;
        }
    }
    return 0;
}

// ---- Rays ----

bool line_crossing(PNT2D& out, const PNT2D& a1, const PNT2D& a2, const PNT2D& b1, const PNT2D& b2)
{
    const double ax = a2.x - a1.x, ay = a2.y - a1.y, bx = b2.x - b1.x, by = b2.y - b1.y;
    const double den = ax * by - ay * bx;
    const double scale = std::hypot(ax, ay) * std::hypot(bx, by);
    // The tolerance grows with both lengths, so the test for parallel lines depends on the angle
    // alone. A line of zero length is refused too, and out is left untouched.
    if (scale == 0.0 || std::fabs(den) <= 1e-12 * scale)
        return false;
    // t is not limited to 0..1: the lines are taken as endless, and the crossing may lie beyond
    // the given points.
    const double t = ((b1.x - a1.x) * by - (b1.y - a1.y) * bx) / den;
    out.x = a1.x + t * ax;
    out.y = a1.y + t * ay;
    return true;
}

HLP_NODE helpline_through(const PNT2D& p, double bearing)
{
    PNT2D q;
    pnt_at_bearing(q, p, 1000.0, bearing);
    const double dx = q.x - p.x, dy = q.y - p.y;
    double lo = -std::numeric_limits<double>::infinity(), hi = std::numeric_limits<double>::infinity();
    bool inside = true;
    auto clip = [&](double start, double delta, double limit) {
        if (std::fabs(delta) < 1e-12) {
            inside = inside && start >= 0.0 && start <= limit;
            return;
        }
        // The line is p + t * (dx, dy), with t counted in steps of 1000. For a start of 300, a
        // delta of 1000 and a limit of 1000, t runs from -0.3 to 0.7. The two axes together leave
        // the overlap of their ranges in lo and hi.
        double t1 = (0.0 - start) / delta, t2 = (limit - start) / delta;
        lo = std::max(lo, std::min(t1, t2));
        hi = std::min(hi, std::max(t1, t2));
    };
    clip(p.x, dx, DRAWING_AREA_X);
    clip(p.y, dy, DRAWING_AREA_Y);
    HLP_NODE node;
    // The line misses the drawing area altogether, so its ends come from ray_endpoint in the two
    // opposite directions.
    if (!inside || lo > hi) {
        ray_endpoint(p, normalize_angle(bearing), node.p1);
        ray_endpoint(p, normalize_angle(bearing + 180.0), node.p2);
        return node;
    }
    // hi is the end in the direction of the bearing, so p1 lies forward and p2 backward, the same
    // order as in the branch above.
    node.p1 = PNT2D{p.x + hi * dx, p.y + hi * dy, 0};
    node.p2 = PNT2D{p.x + lo * dx, p.y + lo * dy, 0};
    return node;
}

void add_helpline_ray(HDC dc, const PNT2D& p, double bearing)
{
    HLP_NODE node = helpline_through(p, bearing);
    insert_helpline(node.p1.x, node.p1.y, node.p2.x, node.p2.y);
    // Without a device context the line is still stored and its points are still added; only the
    // drawing is left out.
    if (dc) {
        PenScope pen(dc, program_settings().colors.helpline);
        dev_line(dc, node.p1, node.p2, 0);
    }
    add_helpline_crossings(node);
    add_helpline_edgepnts(node);
}

// ---- File ----

std::string helplist_bytes(const HLP_LIST& list)
{
    // The string starts as zeros, so record bytes not written below, such as 16 to 19, stay zero.
    // z is not stored.
    std::string bytes(list.size() * HLP_RECORD_SIZE, '\0');
    auto* out = reinterpret_cast<unsigned char*>(bytes.data());
    for (const HLP_NODE& node : list) {
        le::put_f64(out, 0, node.p1.x);
        le::put_f64(out, 8, node.p1.y);
        le::put_f64(out, 20, node.p2.x);
        le::put_f64(out, 28, node.p2.y);
        out += HLP_RECORD_SIZE;
    }
    return bytes;
}

HLP_LIST helplist_from_bytes(const std::string& bytes)
{
    HLP_LIST list;
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    // Bytes at the end that do not fill a whole record are ignored. Adding at the front makes the
    // list run opposite to the order in the file.
    for (std::size_t at = 0; at + HLP_RECORD_SIZE <= bytes.size(); at += HLP_RECORD_SIZE) {
        const unsigned char* r = in + at;
        list.push_front(HLP_NODE{PNT2D{le::get_f64(r, 0), le::get_f64(r, 8), 0},
                                 PNT2D{le::get_f64(r, 20), le::get_f64(r, 28), 0}});
    }
    return list;
}

int helplist_unreadable() { return !g_unreadable.empty() && g_unreadable == helplist_path(1, -1) ? 1 : 0; }

int write_helplist(int to_project, int n)
{
    // Reports success without writing, so that the file that could not be read is not replaced by
    // the list held now. Snapshots are still written.
    if (to_project && helplist_unreadable())
        return 1;
    std::string path = helplist_path(to_project, n);
    SaveScope save(path_dir(path));
    save.put_file(path, helplist_bytes(g_lines));
    if (!save.finish()) {
        show_stringmsg(MSG_OPEN_FILE, "write_helplist");
        return 0;
    }
    return 1;
}

int readin_helplist(HWND, int from_project, int n)
{
    g_lines.clear();
    g_points.clear();
    if (from_project)
        g_unreadable.clear();
    std::string path = helplist_path(from_project, n);
    std::string bytes;
    bool missing = false;
    if (!read_whole_file(path, bytes, &missing)) {
        // No file simply means no help lines, which counts as success; both lists are already
        // empty.
        if (missing)
            return 1;
        if (from_project)
            g_unreadable = path;
        std::string text = "ERROR(readin_helplist): " + path +
                           " could not be read. Its help lines are not shown, and the file is left as it is "
                           "until the project is opened again.";
        show_message(text.c_str());
        return 0;
    }
    g_lines = helplist_from_bytes(bytes);
    rebuild_helplinepnts();
    return 1;
}

void delete_helplist(int n)
{
    // Only snapshot numbers 0 to 9 are accepted; any other number removes nothing.
    if (n < 0 || n > 9)
        return;
    retry_remove(helplist_path(0, n).c_str());
}

// ---- Drawing and picking ----

void draw_helplist(HDC dc)
{
    if (!dc)
        return;
    PenScope pen(dc, program_settings().colors.helpline);
    for (const HLP_NODE& node : g_lines)
        draw_node(dc, node);
}

void draw_helpnode(HDC dc, const HLP_NODE& node, int colour_index)
{
    if (!dc)
        return;
    PenScope pen(dc, colour_index);
    draw_node(dc, node);
}

void draw_helppoint(HDC dc, const PNT2D& p)
{
    // Recorded before the test against the plan area, so the display list also receives points
    // that are not drawn now.
    dlist_add_point(dc, p, 0);
    std::int32_t sx = 0, sy = 0;
    worldtoscreen(p.x, p.y, sx, sy);
    // Only a point on or about the plan area has strokes to draw.
    const PIXEL_AREA& area = view_window().area;
    if (sx < area.left - 8 || sx > area.right + 8 || sy < area.top - 8 || sy > area.bottom + 8)
        return;
    MoveToEx(dc, sx, sy, nullptr);
    // LineTo leaves out its end pixel, so this sets the single centre dot. The strokes in the loop
    // start 2 pixels out and aim at 5, which stays within the margin of 8 tested above.
    LineTo(dc, sx + 1, sy);
    const int dirs[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const auto& d : dirs) {
        MoveToEx(dc, sx + 2 * d[0], sy + 2 * d[1], nullptr);
        LineTo(dc, sx + 5 * d[0], sy + 5 * d[1]);
    }
}

namespace {

bool line_under(int px, int py, const HLP_NODE& node)
{
    POINT_REC a, b;
    a.x = node.p1.x;
    a.y = node.p1.y;
    b.x = node.p2.x;
    b.y = node.p2.y;
    return pick_pointoredge(px, py, a, b, 1) != 0;
}

bool point_under(int px, int py, const PNT2D& p)
{
    PNT2D lo, hi;
    pick_box(px, py, lo, hi);
    return point_in_box(p, lo, hi) != 0;
}

}  // namespace

int erase_helpline_at(HDC dc, int px, int py, int lines_only)
{
    for (auto it = g_lines.begin(); it != g_lines.end(); ++it) {
        // lines_only chooses one kind and excludes the other: lines when it is set, points when it
        // is 0.
        const bool hit = lines_only ? !it->is_point() && line_under(px, py, *it)
                                    : it->is_point() && point_under(px, py, it->p1);
        if (!hit)
            continue;
        if (dc) {
            set_outdev_kind(OUTDEV_SCREEN);
            PenScope pen(dc, background_colour());
            draw_node(dc, *it);
        }
        g_lines.erase(it);
        // Returns at once because the erase has made the iterator invalid; one call removes at
        // most one node.
        return 1;
    }
    return 0;
}

int pick_helpline(int px, int py, PNT2D& a, PNT2D& b, int mode)
{
    // Help lines that are switched off cannot be picked either.
    if (program_settings().draw_helplines == 0)
        return 0;
    if (mode == 1) {
        for (const HLP_NODE& node : g_lines)
            if (!node.is_point() && line_under(px, py, node)) {
                a = node.p1;
                b = node.p2;
                return 1;
            }
        return 0;
    }
    // In any mode but 1 the derived points are searched, and only a is set; b keeps what the
    // caller put there.
    for (const PNT2D& p : g_points)
        if (point_under(px, py, p)) {
            a = p;
            return 1;
        }
    return 0;
}
