#include "estimating/coverdraw.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "planview/draw/dlist.h"
#include "planview/draw/devdraw.h"
#include "planview/draw/devtext.h"
#include "planview/draw/edgelengths.h"
#include "planview/draw/labels.h"
#include "planview/hooks/dxfhooks.h"
#include "planview/hooks/plotstate.h"
#include "planview/hooks/quotestate.h"
#include "planview/draw/viewmap.h"
#include "planview/draw/screendraw.h"
#include "estimating/detailmap.h"
#include "estimating/detailpieces.h"
#include "estimating/exportpanels.h"
#include "estimating/keybytes.h"
#include "estimating/objdraw.h"
#include "estimating/panels.h"
#include "estimating/planekey.h"
#include "estimating/planeresults.h"
#include "geometry/conventions.h"
#include "geometry/edgetags.h"
#include "geometry/plan_scale.h"
#include "geometry/roofstore.h"
#include "geometry/planecut.h"
#include "materials/covername.h"
#include "materials/details.h"
#include "materials/matfile.h"
#include "materials/metpan.h"
#include "materials/program_settings.h"
#include "materials/reccache.h"
#include "materials/tileshingle.h"
#include "model/dirs.h"
#include "model/gdiobjects.h"
#include "model/jobthreads.h"
#include "model/message.h"
#include "model/namelist.h"
#include "model/points.h"
#include "model/secinfo.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/storehooks.h"
#include "model/units.h"
#include "objects/objlists.h"
#include "objects/objestimate.h"
#include "platform/gdi.h"
#include "platform/gdi/inklayer.h"
#include "platform/gdi/textink.h"
#include "platform/paths.h"
#include "platform/user.h"

namespace {

constexpr double RAD = 57.29577951308232;
constexpr int MAX_OUTLINE = 500;

PLAN_DRAWING g_plan_drawing;

PNT2D to_plan(double x, double y)
{
    const double upf = world_units_per_foot();
    return {world_corner_x() - upf * x, world_corner_y() - upf * y, 0};
}
PNT2D to_plan(const V3D_POINT& p) { return to_plan(p.x, p.y); }

bool screen() { return outdev_kind() == OUTDEV_SCREEN; }

// The screen's line pen of a colour index (the drawing kinds would give
// black for a colour of their own).
void screen_pen(HDC dc, int colour)
{
    if (HPEN pen = line_pen(colour))
        SelectObject(dc, pen);
}

double plan_bearing(const V3D_POINT& from, const V3D_POINT& to)
{
    // Plan x and y run against model x and y.
    double a = std::atan2(-(to.y - from.y), -(to.x - from.x)) * RAD;
    return std::fmod(a + 360.0, 360.0);
}

// The horizontal in-plane direction of a plane, the reference direction for
// a level plane of a section or plane object.
void slope_axes(const V3D_SECTLIST& node, const V3D_POLYLIST& plane, V3D_POINT& n, V3D_POINT& h)
{
    plane_horizontal_dir(plane, n, h);
    if ((node.kind == SK_REGULAR || node.kind == SK_DORMER) && is_flat_plane(&plane)) {
        if (node.owner == OWNER_GROUP_OBJECT) {
            if (!objects_plane_slopevector(plane.id, h))
                h = {1.0, 0.0, 0.0, 1.0};
        } else {
            section_reference_edge(node.section_no, h);
        }
    }
}

void plane_centre(const V3D_POLYLIST& plane, double& cx, double& cy)
{
    double xmin = 1e300, xmax = -1e300, ymin = 1e300, ymax = -1e300;
    for (const V3D_POINT& v : plane.polygon->vertices) {
        xmin = std::min(xmin, v.x);
        xmax = std::max(xmax, v.x);
        ymin = std::min(ymin, v.y);
        ymax = std::max(ymax, v.y);
    }
    cx = (xmin + xmax) / 2.0;
    cy = (ymin + ymax) / 2.0;
}

std::optional<V3D_CUTLINE> fall_line(const V3D_POLYLIST& plane, const V3D_POINT& h, double x, double y)
{
    V3D_POINT nv{h.x, h.y, 0.0, 1.0};
    if (vec_length(nv) < 1e-9)
        return std::nullopt;
    vec_normalize(nv);
    return make_cutline(plane, nv, V3D_POINT{x, y, 0.0, 1.0});
}

// The longest piece of a vertical cut (normal d) through (x, y).
bool longest_cut(const V3D_POLYLIST& plane, const V3D_POINT& d, double& x, double& y)
{
    V3D_POINT nv{d.x, d.y, 0.0, 1.0};
    if (vec_length(nv) < 1e-9)
        return false;
    vec_normalize(nv);
    CutlineList cuts = make_cutlines(plane, nv, V3D_POINT{x, y, plane_z_at(plane.normal, (*plane.polygon)[0], x, y), 1.0}, 0);
    if (cuts.empty())
        return false;
    const V3D_CUTLINE* best = &cuts.front();
    for (const V3D_CUTLINE& c : cuts)
        if (vec_distance(c.p0, c.p1) > vec_distance(best->p0, best->p1))
            best = &c;
    x = (best->p0.x + best->p1.x) / 2.0;
    y = (best->p0.y + best->p1.y) / 2.0;
    return true;
}

// The slope label of a value in display units, to the hundredth. The
// planes of a roof share a few slopes: the last text made is kept.
const char* slope_text(double shown)
{
    static char text[32] = "";
    static double last_shown = 0.0;
    static bool last_metric = false, made = false;
    const bool metric = is_metric() != 0;
    const double rounded = std::round(shown * 100) / 100;
    if (made && metric == last_metric && std::memcmp(&rounded, &last_shown, sizeof rounded) == 0)
        return text;
    if (metric)
        std::snprintf(text, sizeof text, "%.5g\xB0", rounded);
    else
        std::snprintf(text, sizeof text, "%.5g:12", rounded);
    last_shown = rounded;
    last_metric = metric;
    made = true;
    return text;
}

// The label of a text centred on (x, y) in model feet.
LTR_LABEL label_of(HDC dc, const char* text, double x, double y, double width_ft, double height_ft, double angle,
                   int fit)
{
    const PNT2D p = to_plan(x, y);
    LTR_LABEL label;
    label.hdc = dc;
    label.text = text;
    label.width = width_ft;
    label.height = height_ft;
    label.angle = angle;
    label.x = p.x;
    label.y = p.y;
    label.fit = fit;
    label.align = 4;
    return label;
}

void label_at(HDC dc, const char* text, double x, double y, double width_ft, double height_ft, double angle,
              int fit)
{
    print_ltr(label_of(dc, text, x, y, width_ft, height_ft, angle, fit));
}

// The slope arrow of a plane and the place of its text, in model feet, as
// the plane's vertices, normal and fall direction give them. The unit
// system and the settings are applied when it is drawn.
struct SlopeArrow {
    struct XY {
        double x, y;
    };
    V3D_POINT n{}, h{};
    char kind = 0;         // of the node
    std::int32_t owner = 0;
    bool reference = false;  // a level plane whose fall direction comes from elsewhere
    bool fall = false;       // a fall line crosses the plane: something to draw
    double slope = 0.0;      // in 12, 0 for a level plane
    XY tip{}, tail{}, barb1{}, barb2{};
    double angle = 0.0;     // of the text, degrees
    double plan_len = 0.0;  // of the fall line
    double mid_x = 0.0, mid_y = 0.0;
    double cos_up = 0.0, sin_up = 0.0;  // of the text's upward direction

    void work_out(const V3D_SECTLIST& node, const V3D_POLYLIST& plane)
    {
        slope_axes(node, plane, n, h);
        kind = node.kind;
        owner = node.owner;
        reference = (node.kind == SK_REGULAR || node.kind == SK_DORMER) && is_flat_plane(&plane);
        slope = std::tan(std::acos(std::clamp(-n.z, -1.0, 1.0))) * 12.0;
        if (slope < 0.1)
            slope = 0.0;
        double cx = 0, cy = 0;
        plane_centre(plane, cx, cy);
        auto cut = fall_line(plane, h, cx, cy);
        fall = cut.has_value();
        if (!fall)
            return;
        V3D_POINT high = cut->p0, low = cut->p1;
        if (low.z > high.z)
            std::swap(high, low);
        const double vx = low.x - high.x, vy = low.y - high.y;
        plan_len = std::hypot(vx, vy);
        const V3D_POINT t{low.x - 0.1 * vx, low.y - 0.1 * vy, 0, 0};
        tip = {t.x, t.y};
        tail = {high.x + 0.1 * vx, high.y + 0.1 * vy};
        const double dx = 1.4142316 * 0.1 * vx, dy = 1.4142316 * 0.1 * vy;
        const double j = std::hypot(dx, dy);
        barb1 = {t.x - dx / 2 - j * h.x / 2, t.y - dy / 2 - j * h.y / 2};
        barb2 = {t.x - dx / 2 + j * h.x / 2, t.y - dy / 2 + j * h.y / 2};
        angle = upright_text_angle(plan_bearing(high, t));
        mid_x = (tip.x + tail.x) / 2.0;
        mid_y = (tip.y + tail.y) / 2.0;
        const double up = (angle + 90.0) / RAD;
        cos_up = std::cos(up);
        sin_up = std::sin(up);
    }
};

bool same_bits(const void* a, const void* b, std::size_t size) { return std::memcmp(a, b, size) == 0; }

// The slope arrows of one node's planes in the order of its plane list
// (planes of fewer than 3 vertices left out).
class NodeArrows {
public:
    // The arrows, worked out again unless the ones kept were made of the
    // same planes (their key), node kind and owner; a level plane's arrow
    // also when its fall direction moved since.
    const std::vector<SlopeArrow>& of(const V3D_SECTLIST& node)
    {
        PLANES_KEY scratch;
        const PLANES_KEY& key = node_planes_key(node, scratch);
        if (!(key_ == key) || kind_ != node.kind || owner_ != node.owner) {
            key_ = key;
            kind_ = node.kind;
            owner_ = node.owner;
            arrows_.clear();
            for (const V3D_POLYLIST& plane : node.planes)
                if (drawn(plane))
                    arrows_.emplace_back().work_out(node, plane);
            references_ = std::any_of(arrows_.begin(), arrows_.end(),
                                      [](const SlopeArrow& arrow) { return arrow.reference; });
            return arrows_;
        }
        // The reference edge of the section or the object's slope vector
        // may have moved since (the planes are not walked for it where no
        // plane is level).
        if (!references_)
            return arrows_;
        std::size_t index = 0;
        for (const V3D_POLYLIST& plane : node.planes) {
            if (!drawn(plane))
                continue;
            SlopeArrow& arrow = arrows_[index++];
            if (!arrow.reference)
                continue;
            V3D_POINT n, h;
            slope_axes(node, plane, n, h);
            if (!same_bits(&arrow.h, &h, sizeof h))
                arrow.work_out(node, plane);
        }
        return arrows_;
    }

    static bool drawn(const V3D_POLYLIST& plane) { return plane.polygon && plane.polygon->count() >= 3; }

private:
    PLANES_KEY key_;
    char kind_ = 0;
    std::int32_t owner_ = 0;
    std::vector<SlopeArrow> arrows_;
    bool references_ = false;  // some arrow's is a level plane's
};

// What is kept for each thing drawn (a node) from one drawing
// of the plan to the next, found by the thing's address. The things come in
// the same order drawing after drawing. All is let go when too many were
// kept, and when the planes are built again (the nodes are new then),
// unless what is kept is checked against its node wherever it is taken
// (`checked`): a build of the changed roofs leaves the other nodes where
// they are, with what is kept of them. What is kept of the nodes gone is
// let go after a build once they may be as many as those there.
template <class Drawn, class Kept, bool checked = false>
class KeptByAddress {
public:
    Kept& of(const Drawn& drawn)
    {
        constexpr std::size_t MAX_KEPT = 1 << 15;
        if (builds_ != planes_builds() || kept_.size() >= MAX_KEPT) {
            if (checked && kept_.size() < MAX_KEPT) {
                let_go_of_nodes_gone();
            } else {
                kept_.clear();
                index_.clear();
                next_ = 0;
            }
            builds_ = planes_builds();
        }
        if (next_ >= kept_.size() || kept_[next_].first != &drawn) {
            auto [it, added] = index_.try_emplace(&drawn, kept_.size());
            if (added)
                kept_.emplace_back(&drawn, Kept{});
            next_ = it->second;
        }
        return kept_[next_++].second;
    }
    // Whether something is kept of the planes built last.
    bool current() const { return builds_ == planes_builds() && !kept_.empty(); }

private:
    void let_go_of_nodes_gone()
    {
        const CoverageList& nodes = coverage_list_read();
        if (kept_.size() <= 2 * nodes.size() + 64)
            return;
        std::unordered_set<const Drawn*> there;
        for (const V3D_SECTLIST& node : nodes)
            there.insert(&node);
        std::erase_if(kept_, [&there](const auto& kept) { return there.count(kept.first) == 0; });
        index_.clear();
        for (std::size_t i = 0; i < kept_.size(); ++i)
            index_.emplace(kept_[i].first, i);
        next_ = 0;
    }

    std::uint64_t builds_ = 0;
    std::vector<std::pair<const Drawn*, Kept>> kept_;
    std::unordered_map<const Drawn*, std::size_t> index_;
    std::size_t next_ = 0;
};

// The slope arrows of the nodes drawn: a full redraw of an unchanged roof
// works none out again.
KeptByAddress<V3D_SECTLIST, NodeArrows>& slope_arrows()
{
    static KeptByAddress<V3D_SECTLIST, NodeArrows> arrows;
    return arrows;
}

// The extent of a section's outline on the plan, found by the outline's
// drawing and kept for its label later in the same drawing of the plan.
struct OutlineExtent {
    bool known = false;
    bool empty = true;  // no outline: no label either
    double xmin = 1e300, xmax = -1e300, ymin = 1e300, ymax = -1e300;
};

OutlineExtent outline_extent(const PNT2D* pts, int n)
{
    OutlineExtent e;
    e.known = true;
    e.empty = n <= 0;
    for (int i = 0; i < n; ++i) {
        e.xmin = std::min(e.xmin, pts[i].x);
        e.xmax = std::max(e.xmax, pts[i].x);
        e.ymin = std::min(e.ymin, pts[i].y);
        e.ymax = std::max(e.ymax, pts[i].y);
    }
    return e;
}

// Room for the points of a section's outline (drawing is not reentered).
PNT2D* outline_points()
{
    static std::array<PNT2D, MAX_OUTLINE + 1> pts;
    return pts.data();
}

// The section's outline by shape; blank draws all in the current pen. The
// outline's extent goes to extent.
void draw_outline_shape(HDC dc, const SECT_REC& sect, bool blank, OutlineExtent& extent)
{
    PNT2D* const pts = outline_points();
    int n = get_pnt_array(PL_OUTLINE, pts, 0);
    extent = outline_extent(pts, n);
    if (n <= 0)
        return;
    const COLOR_SETTINGS& colours = program_settings().colors;
    if (sect.kind == SK_CONE || sect.kind == SK_DOME) {
        if (n < 3)
            return;
        dev_arc(dc, pts[1], pts[0], pts[2]);
        if (std::hypot(pts[1].x - pts[2].x, pts[1].y - pts[2].y) > 0.0001) {
            dev_line(dc, pts[1], pts[0], 0);
            dev_line(dc, pts[0], pts[2], 0);
        }
        return;
    }
    if (sect.kind == SK_BARREL || sect.kind == SK_BARREL_DORMER) {
        int i = 0;
        for (; i < 4 && i + 1 < n; ++i) {
            if (!blank)
                dev_pen(dc, i % 2 == 0 ? 1 : 0, 0, 0);
            dev_line(dc, pts[static_cast<std::size_t>(i)], pts[static_cast<std::size_t>(i + 1)], 0);
        }
        if (!blank)
            dev_pen(dc, 0, 0, 0);
        dev_line(dc, pts[static_cast<std::size_t>(i)], pts[0], 0);
        return;
    }
    // The lines drawn with one pen go together (flushed before the pen changes).
    DEV_LINES lines(dc);
    lines.closed(pts, static_cast<std::size_t>(n));
    static double low[MAX_OUTLINE][4];
    int m = get_lowarea_array(low);
    if (m <= 0)
        return;
    if (!blank) {
        lines.flush();
        dev_pen(dc, 1, 0, 0);
    }
    for (int i = 0; i < m; ++i) {
        const PNT2D a{low[i][0], low[i][1], 0}, b{low[(i + 1) % m][0], low[(i + 1) % m][1], 0};
        if (low[i][3] == -1.0) {
            if (!screen())
                continue;
            if (!blank) {
                lines.flush();
                screen_pen(dc, colours.nulledge);
            }
            lines.line(a, b);
            if (!blank) {
                lines.flush();
                dev_pen(dc, 1, 0, 0);
            }
            continue;
        }
        lines.line(a, b);
    }
}

// The coverage nodes by name (ignoring case, the first of a name), for one
// drawing of the plan: the list does not change while the plan is drawn.
// Which place of the list a name finds depends on the names in list order
// alone: the index of places is kept from one drawing to the next while the
// list holds the same names in the same order (compared each time), and
// takes the nodes now at those places.
class NodesByName {
public:
    NodesByName() : index_(kept_index())
    {
        const CoverageList& list = coverage_list_read();
        if (index_.holds(list))
            return;
        forget();
        for (const V3D_SECTLIST& node : list) {
            index_.by_name.try_emplace(to_upper(node.name), index_.nodes.size());
            index_.nodes.push_back(&node);
            index_.names.push_back(node.name);
        }
    }
    const V3D_SECTLIST* find(const char* name) const
    {
        auto it = index_.by_name.find(to_upper(name ? name : ""));
        return it == index_.by_name.end() ? nullptr : index_.nodes[it->second];
    }
    // The section's node, looked up by name once for each section number:
    // the passes of a drawing ask for it again and again, and no section
    // changes its name while the plan is drawn.
    const V3D_SECTLIST* of(const SECT_REC& rec)
    {
        if (rec.number < 0)
            return find(rec.name);
        const auto number = static_cast<std::size_t>(rec.number);
        if (number >= found_.size())
            found_.resize(number + 1);
        Found& found = found_[number];
        if (!found.known) {
            found.node = find(rec.name);
            found.known = true;
        }
        return found.node;
    }
    // Drawings that found the index of the drawing before standing.
    static std::size_t reused() { return kept_index().reused; }
    static void forget()
    {
        Index& index = kept_index();
        index.nodes.clear();
        index.names.clear();
        index.by_name.clear();
    }

private:
    struct Index {
        std::vector<const V3D_SECTLIST*> nodes;
        std::vector<std::string> names;
        // The place of the first node of each name.
        std::unordered_map<std::string, std::size_t> by_name;
        std::size_t reused = 0;

        // Whether the list holds the names indexed, in their order; the
        // nodes at the places are taken as they are now.
        bool holds(const CoverageList& list)
        {
            if (list.size() != names.size())
                return false;
            std::size_t i = 0;
            for (const V3D_SECTLIST& node : list) {
                if (names[i] != node.name)
                    return false;
                nodes[i++] = &node;
            }
            ++reused;
            return true;
        }
    };
    static Index& kept_index()
    {
        static Index index;
        return index;
    }
    Index& index_;
    struct Found {
        bool known = false;
        const V3D_SECTLIST* node = nullptr;
    };
    std::vector<Found> found_;  // by section number
};

// Whether each section lies in the current section's family (with the
// drawing's answer for no current section) and whether it is selected, by
// section number, each found once for a drawing of the plan: the drawing
// changes neither the current section nor the selection, and its passes ask
// again and again.
class SectionStanding {
public:
    explicit SectionStanding(int family_default) : family_default_(family_default) {}

    bool in_current(const SECT_REC& rec)
    {
        return known(rec, in_current_, [&] { return section_in_current(rec, family_default_) != 0; });
    }
    bool selected(const SECT_REC& rec)
    {
        return known(rec, selected_, [&] { return section_is_selected(rec) != 0; });
    }
    // Whether the plan shows the section: on the screen those of the
    // current family and the selected ones; elsewhere the selected ones, or
    // with none selected the current family's (every section with no
    // current section).
    bool in_plan(const SECT_REC& rec)
    {
        if (screen())
            return in_current(rec) || selected(rec);
        if (namelist_is_empty(0))
            return section_in_current(rec, 1) != 0;
        return selected(rec);
    }

private:
    // -1 not yet found, else 0 or 1.
    template <class Find>
    static bool known(const SECT_REC& rec, std::vector<signed char>& found, Find&& find)
    {
        if (rec.number < 0)
            return find();
        const auto at = static_cast<std::size_t>(rec.number);
        if (at >= found.size())
            found.resize(at + 1, -1);
        if (found[at] < 0)
            found[at] = find() ? 1 : 0;
        return found[at] == 1;
    }

    int family_default_;
    std::vector<signed char> in_current_, selected_;
};

}  // namespace

void install_plan_drawing(PLAN_DRAWING drawing) { g_plan_drawing = std::move(drawing); }
const PLAN_DRAWING& plan_drawing() { return g_plan_drawing; }

void draw_plane_outlines(HDC dc, const PlaneList& planes)
{
    // to_plan with the plan's scale and corner read once, each vertex once.
    const double upf = world_units_per_foot(), corner_x = world_corner_x(), corner_y = world_corner_y();
    static std::vector<PNT2D> at;
    // Every plane's edges go together.
    DEV_LINES lines(dc);
    for (const V3D_POLYLIST& plane : planes) {
        if (!plane.polygon)
            continue;
        const std::vector<V3D_POINT>& p = plane.polygon->vertices;
        const std::size_t count = p.size();
        at.resize(count);
        for (std::size_t i = 0; i < count; ++i)
            at[i] = PNT2D{corner_x - upf * p[i].x, corner_y - upf * p[i].y, 0};
        for (std::size_t i = 0; i < count; ++i)
            if (p[i].w != EDGE_HIDDEN)
                lines.line(at[i], at[i + 1 == count ? 0 : i + 1]);
    }
}

void draw_plane_slopes(HDC dc, const V3D_SECTLIST& node)
{
    const PROGRAM_SETTINGS& s = program_settings();
    const bool on_screen = screen();
    const bool arrows = on_screen ? s.draw_slopearrow == 1 : s.plot_slopearrows == 1;
    const bool texts = on_screen ? s.draw_slopetext == 1 : s.plot_slopetexts == 1;
    const bool dxf = outdev_kind() == OUTDEV_DXF;
    // to_plan with the plan's scale and corner read once.
    const double upf = world_units_per_foot(), corner_x = world_corner_x(), corner_y = world_corner_y();
    auto plan_of = [&](const SlopeArrow::XY& v) { return PNT2D{corner_x - upf * v.x, corner_y - upf * v.y, 0}; };
    for (const SlopeArrow& arrow : slope_arrows().of(node).of(node)) {
        if (!arrow.fall)
            continue;
        if (arrow.slope > 0.0 && arrows) {
            const PNT2D tip = plan_of(arrow.tip);
            if (dxf) {
                dev_poly4(dc, tip, plan_of(arrow.tail), plan_of(arrow.barb1), plan_of(arrow.barb2));
            } else {
                DEV_LINES lines(dc);
                lines.line(plan_of(arrow.tail), tip);
                lines.line(plan_of(arrow.barb1), tip);
                lines.line(plan_of(arrow.barb2), tip);
            }
        }
        if (!texts)
            continue;
        const char* text = slope_text(to_display_units(arrow.slope, UT_SLOPE));
        const double size = arrow.plan_len / static_cast<double>(std::strlen(text));
        // Half a character up from the arrow's middle, in model feet
        // (plan axes run against the model's).
        const double mx = arrow.mid_x - size / 2.0 * arrow.cos_up;
        const double my = arrow.mid_y - size / 2.0 * arrow.sin_up;
        label_at(dc, text, mx, my, arrow.plan_len, size, arrow.angle, 0);
    }
}

namespace {

using PlaceOfLabel = PLANE_LABEL_PLACES::Place;

// Whether a plane takes a "NAME(group)" label.
bool labelled_plane(const V3D_POLYLIST& plane)
{
    return plane.group != 0 && plane.polygon && plane.polygon->count() >= 3;
}

// Planes of more vertices than this are placed at every drawing: cutting
// them may show the message of an oversized polygon.
constexpr std::size_t MAX_PLACED_VERTICES = geom::MAX_VERTICES / 4;

// Works out where the plane's label goes from its slope axes n and h: from
// the plane's centre, along the longest cuts down the fall line and across
// it in turn, until the walk stops moving; then three quarters along the
// fall line through that point.
void place_plane_label(const V3D_POLYLIST& plane, const V3D_POINT& n, const V3D_POINT& h, PlaceOfLabel& place)
{
    place.vertices = plane.polygon->vertices;
    place.group = plane.group;
    place.normal = plane.normal;
    place.n = n;
    place.h = h;
    double x = 0, y = 0;
    plane_centre(plane, x, y);
    V3D_POINT across;
    vec_cross(n, h, across);
    vec_normalize(across);
    for (int i = 0; i < 10; ++i) {
        const bool fall = i % 2 == 0;
        const double ox = x, oy = y;
        if (!longest_cut(plane, fall ? h : across, x, y))
            break;
        if (fall && std::hypot(x - ox, y - oy) < 0.0001)
            break;
    }
    place.placed = false;
    auto cut = fall_line(plane, h, x, y);
    if (!cut)
        return;
    V3D_POINT a = cut->p0, b = cut->p1;
    if (h.x * (b.y - a.y) - h.y * (b.x - a.x) > 0.0)
        std::swap(a, b);
    place.placed = true;
    place.x = a.x + 0.75 * (b.x - a.x);
    place.y = a.y + 0.75 * (b.y - a.y);
}

// Whether the place was worked out from the plane as it is now, bit for bit.
bool placed_from(const PlaceOfLabel& place, const V3D_POLYLIST& plane, const V3D_POINT& n, const V3D_POINT& h)
{
    const std::vector<V3D_POINT>& v = plane.polygon->vertices;
    return place.vertices.size() == v.size() && same_bits(&place.normal, &plane.normal, sizeof plane.normal) &&
           same_bits(&place.n, &n, sizeof n) && same_bits(&place.h, &h, sizeof h) &&
           std::memcmp(place.vertices.data(), v.data(), v.size() * sizeof(V3D_POINT)) == 0;
}

// Writes "NAME(group)" into text as snprintf's "%s(%d)" writes it (cut to
// the room); its length.
std::size_t plane_label_text(char (&text)[64], const std::string& name, int group)
{
    char number[16];
    const char* const digits_end = std::to_chars(number, number + sizeof number, group).ptr;
    std::size_t n = 0;
    auto put = [&](const char* from, std::size_t count) {
        count = std::min(count, sizeof text - 1 - n);
        std::memcpy(text + n, from, count);
        n += count;
    };
    put(name.c_str(), std::strlen(name.c_str()));
    put("(", 1);
    put(number, static_cast<std::size_t>(digits_end - number));
    put(")", 1);
    text[n] = '\0';
    return n;
}

// A plane's label as draw_plane_labels writes it at (x, y), its text
// written into `text`.
LTR_LABEL plane_label_at(HDC dc, char (&text)[64], const std::string& name, int group, double x, double y)
{
    const std::size_t length = plane_label_text(text, name, group);
    return label_of(dc, text, x, y, 3.0 * static_cast<double>(length), 3.0, 0.0, 0);
}

// The places of the plane labels of the nodes drawn.
// (Each place is checked against its plane where the node changed since.)
KeptByAddress<V3D_SECTLIST, PLANE_LABEL_PLACES, true>& kept_label_places()
{
    static KeptByAddress<V3D_SECTLIST, PLANE_LABEL_PLACES, true> places;
    return places;
}

// The places of plane labels the drawings worked out as they drew.
std::size_t g_label_places_worked_out = 0;

}  // namespace

bool work_out_plane_label_places(const V3D_SECTLIST& node, PLANE_LABEL_PLACES& out)
{
    out.places.clear();
    if (node.kind != SK_REGULAR && node.kind != SK_DORMER)
        return false;
    // Made in one piece (a node laid ahead keeps them in new memory).
    out.places.reserve(static_cast<std::size_t>(
        std::count_if(node.offset_planes.begin(), node.offset_planes.end(), labelled_plane)));
    for (const V3D_POLYLIST& plane : node.offset_planes) {
        if (!labelled_plane(plane))
            continue;
        if (is_flat_plane(&plane) || plane.polygon->vertices.size() > MAX_PLACED_VERTICES) {
            out.places.clear();
            return false;
        }
        V3D_POINT n, h;
        slope_axes(node, plane, n, h);
        place_plane_label(plane, n, h, out.places.emplace_back());
    }
    return true;
}

std::vector<std::shared_ptr<const gdi::TextInk>> make_plane_label_inks(const V3D_SECTLIST& node,
                                                                       const PLANE_LABEL_PLACES& places)
{
    // As draw_plane_labels writes them from the places kept.
    std::vector<std::shared_ptr<const gdi::TextInk>> inks;
    inks.reserve(places.places.size());
    char text[64];
    for (const PlaceOfLabel& place : places.places) {
        if (!place.placed)
            continue;
        inks.push_back(make_screen_label_ink(plane_label_at(nullptr, text, node.name, place.group, place.x, place.y)));
    }
    return inks;
}

void keep_plane_label_places(const V3D_SECTLIST& node, PLANE_LABEL_PLACES&& places)
{
    kept_label_places().of(node) = std::move(places);
}

void draw_plane_labels(HDC dc, const V3D_SECTLIST& node)
{
    char text[64];
    if (node.kind != SK_REGULAR && node.kind != SK_DORMER) {
        if (node.planes.empty() || node.planes.front().group == 0)
            return;
        double xmin = 1e300, xmax = -1e300, ymin = 1e300, ymax = -1e300;
        for (const V3D_POLYLIST& p : node.planes)
            if (p.polygon)
                for (const V3D_POINT& v : p.polygon->vertices) {
                    xmin = std::min(xmin, v.x);
                    xmax = std::max(xmax, v.x);
                    ymin = std::min(ymin, v.y);
                    ymax = std::max(ymax, v.y);
                }
        std::snprintf(text, sizeof text, "%s(%d)", node.name.c_str(), node.planes.front().group);
        label_at(dc, text, (xmin + xmax) / 2, (ymin + ymax) / 2, 3.0 * std::strlen(text), 3.0, 0.0, 0);
        return;
    }
    PLANE_LABEL_PLACES& known = kept_label_places().of(node);
    if (known.stamp != 0 && known.stamp == node.build_stamp && known.changes == coverage_changes()) {
        // The node's labels made and readied a few at once (a node's all,
        // mostly), then written one by one.
        struct Made {
            char text[64];
            LTR_LABEL label;
        };
        constexpr std::size_t AT_ONCE = 32;
        std::array<Made, AT_ONCE> made;
        for (auto place = known.places.begin(); place != known.places.end();) {
            std::size_t n = 0;
            for (; place != known.places.end() && n < AT_ONCE; ++place) {
                if (!place->placed)
                    continue;
                Made& m = made[n++];
                m.label = plane_label_at(dc, m.text, node.name, place->group, place->x, place->y);
                ready_screen_label(m.label);
            }
            for (std::size_t i = 0; i < n; ++i)
                print_ltr(made[i].label);
        }
        return;
    }
    // Each place is checked against its plane (and worked out again where
    // the plane changed): the places no longer stand for the node as a whole.
    known.stamp = known.changes = 0;
    std::vector<PlaceOfLabel>& kept = known.places;
    std::size_t at = 0;
    for (const V3D_POLYLIST& plane : node.offset_planes) {
        if (!labelled_plane(plane))
            continue;
        V3D_POINT n, h;
        slope_axes(node, plane, n, h);
        PlaceOfLabel worked_out;
        const PlaceOfLabel* place = &worked_out;
        if (plane.polygon->vertices.size() > MAX_PLACED_VERTICES) {
            place_plane_label(plane, n, h, worked_out);
            ++g_label_places_worked_out;
        } else {
            if (at == kept.size())
                kept.emplace_back();
            if (!placed_from(kept[at], plane, n, h)) {
                place_plane_label(plane, n, h, kept[at]);
                ++g_label_places_worked_out;
            }
            place = &kept[at++];
        }
        if (!place->placed)
            continue;
        print_ltr(plane_label_at(dc, text, node.name, plane.group, place->x, place->y));
    }
    kept.resize(at);
}

int section_material_name(const SECT_REC& section, std::string& out)
{
    if (!program_settings().roofname_appendmaterial)
        return 0;
    if (section.kind == SK_CUTOUT || section.kind == SK_INTERIOR || section.kind == SK_DORMER)
        return 0;
    if (section.prev_connected != -1)
        return 0;
    out = "unknown material";
    INF_REC inf;
    if (get_sect_inf(section, inf) != 1)
        return 1;
    out = coverage_material_name(inf.coverage_type, inf.tile_material, inf.panel_material);
    return 1;
}

namespace {

// The section's label, at the extent of its outline when the outline's
// drawing found it already.
void section_label(HDC dc, const SECT_REC& section, int pass, OutlineExtent& extent)
{
    if (!extent.known) {
        PNT2D* const pts = outline_points();
        extent = outline_extent(pts, get_pnt_array(PL_OUTLINE, pts, 0));
    }
    if (extent.empty)
        return;
    const double xmin = extent.xmin, xmax = extent.xmax, ymin = extent.ymin, ymax = extent.ymax;
    int position = program_settings().roofname_position;
    if (position < 0 || position > 2)
        position = 0;
    // World y grows downward on the plan: "below" is the larger y.
    const double extra = screen() ? 0.0 : 4.0 * world_units_per_foot();
    const double x = (xmin + xmax) / 2.0;
    const double y = position == 0 ? ymax + extra : position == 1 ? (ymin + ymax) / 2.0 : ymin - extra;
    if (screen()) {
        const COLOR_SETTINGS& colours = program_settings().colors;
        chng_col(dc, 13, pass == 0 ? colours.blank : colours.outline, 0);
        std::string material;
        const bool with_material = section_material_name(section, material) == 1;
        const std::string line = "[" + material + "]";
        // Written from the inks kept for labels alike (a plan writes the
        // same few names again at every drawing).
        auto put = [&](const char* text, int code) {
            if (!dlist_write_label(dc, text, x, y, code))
                draw_labeltext(dc, text, x, y, code);
            dlist_add_text(dc, PNT2D{x, y, 0}, text, code);
        };
        if (position == 0) {
            put(section.name, 14);
            if (with_material)
                put(line.c_str(), 20);
        } else if (position == 1) {
            put(section.name, with_material ? 16 : 13);
            if (with_material)
                put(line.c_str(), 19);
        } else {
            put(section.name, with_material ? 15 : 12);
            if (with_material)
                put(line.c_str(), 18);
        }
        return;
    }
    LTR_LABEL label;
    label.hdc = dc;
    label.text = section.name;
    label.width = 5.0 * std::strlen(section.name);
    label.height = 5.0;
    label.x = x;
    label.y = y;
    label.align = 4;
    print_ltr(label);
}

}  // namespace

void draw_section_label(HDC dc, const SECT_REC& section, int pass)
{
    OutlineExtent extent;
    section_label(dc, section, pass, extent);
}

void draw_detail_segments(HDC dc, const DetailSegmentList& segments)
{
    static const char* const letters = "RHVETKSD";
    const PROGRAM_SETTINGS& s = program_settings();
    for (const DETAIL_SEGMENT& seg : segments) {
        std::string abbreviation;
        int colour = detail_color_setting();
        std::int16_t kind = 0;
        if (get_detail_typeinfo(seg.material, abbreviation, colour, kind) != 1 || colour < 0 || colour > 15)
            colour = detail_color_setting() >= 0 && detail_color_setting() <= 15 ? detail_color_setting() : 4;
        dev_pen(dc, 6, colour, 0);
        const PNT2D a = to_plan(seg.from), b = to_plan(seg.to);
        dev_line(dc, a, b, 0);
        std::string text;
        if (screen() || s.plot_dtlmatnums == 1) {
            char buf[32] = "";
            if (seg.kind >= 1 && seg.kind <= 8) {
                const char letter = letters[seg.kind - 1];
                if (s.draw_dtlnums && s.draw_dtlmatnums)
                    std::snprintf(buf, sizeof buf, "%d-%c", seg.material, letter);
                else if (s.draw_dtlnums)
                    std::snprintf(buf, sizeof buf, "%c", letter);
                else if (s.draw_dtlmatnums)
                    std::snprintf(buf, sizeof buf, "%d", seg.material);
            }
            text = buf;
            if (s.draw_dtlabbrevs == 1 && !abbreviation.empty())
                text += (text.empty() ? "(" : " (") + abbreviation + ")";
        }
        if (text.empty())
            continue;
        addto_dtlmatnumlist(seg.material);
        draw_label(dc, text.c_str(), a, b, colour, 1);
    }
}

namespace {

// ---- The sections' records, kept from one full drawing of the plan to the next ----
//
// A full drawing of the plan on the screen gives the display list each
// section's records of each pass (as it records them); with them is kept what
// that drawing depended on. The next full drawing draws again only the
// sections whose inputs, coverage node, roof, selection or context changed,
// and gives the kept records of the others in their place: the display list
// is the one drawing them all would record, and the picture is painted from
// it.

// The passes of the plan drawing that go section by section.
enum KeptPass : int { PASS_DIMMED, PASS_OUTLINE, PASS_PLANES, PASS_LABEL, KEPT_PASSES };

// What a section's drawing finds in the device context and leaves in it,
// with the label anchors taken (a later label is placed apart from them).
struct DcState {
    HGDIOBJ pen = nullptr, brush = nullptr, font = nullptr;
    COLORREF text = 0;
    UINT align = 0;
    int bk = 0, rop = 0;
    POINT at{0, 0};
    std::vector<PNT2D> labels;

    static DcState of(HDC dc)
    {
        DcState s;
        s.pen = GetCurrentObject(dc, OBJ_PEN);
        s.brush = GetCurrentObject(dc, OBJ_BRUSH);
        s.font = GetCurrentObject(dc, OBJ_FONT);
        s.text = GetTextColor(dc);
        s.align = GetTextAlign(dc);
        s.bk = GetBkMode(dc);
        s.rop = GetROP2(dc);
        GetCurrentPositionEx(dc, &s.at);
        if (labelpoint_count() > 0)
            s.labels = labelpoints_taken();
        return s;
    }
    void put(HDC dc) const
    {
        SelectObject(dc, pen);
        SelectObject(dc, brush);
        SelectObject(dc, font);
        SetTextColor(dc, text);
        SetTextAlign(dc, align);
        SetBkMode(dc, bk);
        SetROP2(dc, rop);
        MoveToEx(dc, at.x, at.y, nullptr);
        free_labelpoints();
        for (const PNT2D& p : labels)
            add_labelpoint(p.x, p.y);
    }
    friend bool operator==(const DcState& a, const DcState& b)
    {
        return a.at.x == b.at.x && a.at.y == b.at.y && same_but_position(a, b);
    }
    // Equal but for the current position.
    static bool same_but_position(const DcState& a, const DcState& b)
    {
        return a.pen == b.pen && a.brush == b.brush && a.font == b.font && a.text == b.text && a.align == b.align &&
               a.bk == b.bk && a.rop == b.rop &&
               std::equal(a.labels.begin(), a.labels.end(), b.labels.begin(), b.labels.end(),
                          [](const PNT2D& p, const PNT2D& q) { return same_bits(&p.x, &q.x, sizeof p.x) && same_bits(&p.y, &q.y, sizeof p.y); });
    }
};

// A section's records of a pass, copied out of the display list whole.
struct KeptPassRecords {
    bool kept = false;
    DcState start, end;
    DLIST_SEGMENT records;

    void give() const { dlist_append_segment(records); }

    // The pass, drawn from the context's state `now`, would record these
    // records, and leave the context's state as `now` becomes here. Its
    // records never depend on the current position it starts from: every
    // line, arc and text on the screen is placed by its own points (the
    // display list holds them so), and none of them moves the position by
    // its own width (TA_UPDATECP is not taken as such). A pass that moved
    // the position leaves it where its last move put it, the same from any
    // start; one that recorded nothing and left the state as it found it
    // leaves the position it is given. A section after one whose outline
    // moved thus starts from another position and is still given. False:
    // the pass is to be drawn.
    bool drawn_from(DcState& now) const
    {
        if (!kept)
            return false;
        if (now == start) {
            now = end;
            return true;
        }
        if (((start.align | end.align) & TA_UPDATECP) != 0 || !DcState::same_but_position(now, start))
            return false;
        if (start.at.x != end.at.x || start.at.y != end.at.y) {
            now = end;
            return true;
        }
        return records.empty() && end == start;
    }
};

// The bulk of a node's key: its planes key's words (shared with the node's
// key, not copied) and its offset planes' corners.
struct NodeBulk {
    PLANES_WORDS planes;
    std::vector<std::uint64_t> corners;
};

struct KeptSection {
    // valid: the passes' records are kept. known: what the section's
    // drawing depends on outside the context (inputs, lists stamp, key,
    // bulk, roof, node and stamps) is as the last drawing found it, though
    // its records may have been drawn in another context (valid implies
    // known).
    bool valid = false, known = false;
    std::string inputs;  // the section's own, as the store gives them
    // The stamp of the first ids and points in inputs
    // (section_lists_stamp), 0 when not known.
    std::uint64_t lists_stamp = 0;
    std::string key;     // its coverage node (as the drawing left it) and selection
    NodeBulk bulk;  // the node's planes and offset planes
    int roof = -1;
    // The node, its build stamp and the list's count of changes when the
    // node was last found as key and bulk hold it: while all three stay,
    // the node is not read again.
    const V3D_SECTLIST* node = nullptr;
    std::uint64_t stamp = 0, changes = 0;
    std::array<KeptPassRecords, KEPT_PASSES> passes;
    // The extent of the outline its kept outline pass drew (not known when
    // that pass drew no outline).
    OutlineExtent outline;

    // Nothing is known or kept; the room of the texts and lists stays.
    void forget()
    {
        valid = known = false;
        outline = OutlineExtent{};
        for (KeptPassRecords& p : passes) {
            p.kept = false;
            p.records = DLIST_SEGMENT{};
        }
    }
    // What `from` knows outside its context, with no records: the drawing
    // in another context still finds its nodes and inputs unchanged by the
    // stamps and reads them no more than the drawing before did.
    void know_as(const KeptSection& from)
    {
        forget();
        if (!from.known)
            return;
        known = true;
        inputs.assign(from.inputs);
        lists_stamp = from.lists_stamp;
        key.assign(from.key);
        bulk.planes = from.bulk.planes;
        bulk.corners.assign(from.bulk.corners.begin(), from.bulk.corners.end());
        roof = from.roof;
        node = from.node;
        stamp = from.stamp;
        changes = from.changes;
    }
};

// A section's pass drawn in the drawing under way: where its records are.
// A pass that does not show the section (by its selection, which its key
// holds) is passed over: it neither draws nor touches the context.
struct DrawnPass {
    bool on = false, passed = false;
    DcState start, end;
    std::size_t first = 0, last = 0;
};

// A section in the drawing under way: what its drawing depends on now.
struct SectionNow {
    bool seen = false, reuse = false;
    const V3D_SECTLIST* node = nullptr;
    // The section's inputs, unless they equal the kept ones (inputs_same).
    std::string inputs, key;
    bool inputs_same = false;
    std::uint64_t lists_stamp = 0;  // of the section's node (section_lists_stamp)
    NodeBulk bulk;  // empty while it equals the kept one
    bool bulk_same = false;
    // The node is unchanged since the kept key was made: key holds the
    // selection only (until the section is to be drawn again).
    bool node_same = false;
    std::uint64_t stamp = 0, changes = 0;
    int roof = -1;
    std::array<DrawnPass, KEPT_PASSES> drawn;
    // The section's outline is the one its kept outline records were drawn
    // from (its inputs and roof unchanged): they hold its lines.
    bool outline_same = false;
    OutlineExtent outline;  // as the outline pass found it now
};

// The sections' records of the drawings of one context.
struct KeptStore {
    std::string context;               // what every section's drawing depends on
    std::vector<KeptSection> sections;  // by section number
    std::uint64_t used = 0;             // the drawing that last used it
};

// A quote page's 2D view of the panel grid, drawn on a surface of its own
// pixels, keeps what its drawing wrote (an ink layer: the pixels and their
// colours, which do not depend on what lay below) with what each section's
// drawing was made from and the box of pixels it may write. The next
// drawing in the same context writes the kept pixels again but in the box
// of the sections whose drawings changed (before and now), and draws there,
// limited to that box, the sections whose boxes reach it: every pixel comes
// out as the whole drawing gives it.

// A section the view shows: its coverage node (none: it draws nothing), the
// kept plan drawing of the node's grid it draws again (0: it lays the node)
// and the box of pixels its drawing may write.
struct QuoteViewSection {
    int number = -1;
    const V3D_SECTLIST* node = nullptr;
    std::uint64_t drawing = 0;
    RECT box{0, 0, 0, 0};
};

struct KeptQuoteView {
    std::string context;  // the last drawing's context and its DC's drawing key
    // The drawing's pixels in that context, when kept.
    std::shared_ptr<gdi::InkLayer> layer;
    std::vector<QuoteViewSection> sections;  // in drawing order, with the layer
    // The pixels of a drawing in that context were found to depend on
    // what lay below: they are not taken again while it lasts.
    bool plain = false;
};

// The threads a drawing reads its sections on at most (0: as many as the
// roofs are built on).
int g_reading_threads = 0;
int reading_threads() { return g_reading_threads > 0 ? g_reading_threads : roof_build_threads(); }
// The nodes whose slope arrows were worked out ahead (SlopeArrowsAhead).
std::size_t g_slope_arrows_ahead = 0;

// Each section of `to` made to know what the same one of `from` knows
// (KeptSection::know_as; `to` made as long as `from`). The first drawing in a
// context after another copies every section's inputs and keys, megabytes
// of them for a large plan: many sections are copied on the kept helpers,
// each touching its own section alone. Their records are let go first, on
// the caller's thread (the last of a copied room's records let go gives
// its block back).
void know_sections_as(std::vector<KeptSection>& to, const std::vector<KeptSection>& from)
{
    for (KeptSection& k : to)
        k.forget();
    // (Sections made here hold nothing to let go.)
    to.resize(from.size());
    constexpr std::size_t SECTIONS_A_JOB = 16;
    const int most = reading_threads();
    const std::size_t jobs = (from.size() + SECTIONS_A_JOB - 1) / SECTIONS_A_JOB;
    run_jobs_on_kept_threads(jobs, std::min(static_cast<std::size_t>(most), from.size() / SECTIONS_A_JOB),
                             [&](std::size_t job) {
                                 const std::size_t end = std::min(from.size(), (job + 1) * SECTIONS_A_JOB);
                                 for (std::size_t i = job * SECTIONS_A_JOB; i < end; ++i)
                                     to[i].know_as(from[i]);
                             });
}

// The plan and the estimate's drawing (its own options) follow each other:
// each keeps a store of its own. A drawing of another context takes the
// store used least lately.
struct KeptDrawing {
    std::array<KeptStore, 2> stores;
    std::uint64_t drawings = 0;
    // Room for the drawing under way, by section number (kept for the next).
    std::vector<SectionNow> now;
    // A quote page's 2D view kept as its pixels (see KeptQuoteView).
    KeptQuoteView quote;

    KeptStore& store_of(std::string context)
    {
        ++drawings;
        KeptStore* store = nullptr;
        for (KeptStore& s : stores)
            if (s.used && s.context == context)
                store = &s;
        if (!store) {
            store = &stores[0];
            for (KeptStore& s : stores)
                if (s.used < store->used)
                    store = &s;
            // The sections as the latest drawing of another context left
            // them: a moved view or other options draw every section again,
            // but need not read again what did not change.
            const KeptStore* latest = nullptr;
            for (const KeptStore& s : stores)
                if (&s != store && s.used && (!latest || s.used > latest->used))
                    latest = &s;
            if (latest) {
                know_sections_as(store->sections, latest->sections);
            } else {
                store->sections.clear();
            }
            store->context = std::move(context);
        }
        store->used = drawings;
        return *store;
    }
};

// The sections whose kept records the last full drawing gave.
std::size_t g_sections_given = 0;
// The sections whose nodes the last full drawing read.
std::size_t g_nodes_read = 0;
// The dimmed outlines the last full drawing took from kept outline records.
std::size_t g_outlines_taken = 0;
bool g_keeping = true;

KeptDrawing& kept_drawing()
{
    static KeptDrawing kept;
    return kept;
}

void key_text(std::string& key, const std::string& text)
{
    append_key_bytes(key, text.size());
    key += text;
}

// A node's bulk compared in place with a kept one while it matches (the
// planes key's words by their making, read only when made apart), written
// to `out` from the first difference on (or from the start when there is
// none to compare with).
class BulkSink {
public:
    BulkSink(NodeBulk& out, const NodeBulk* against) : out_(out), against_(against) {}
    // The planes key's words, first.
    void add_planes(const PLANES_WORDS& words)
    {
        if (against_ && same_ && same_planes_words(words, against_->planes))
            return;
        differs();
        out_.planes = words;
    }
    void add(const void* data, std::size_t words)
    {
        if (against_ && same_) {
            if (at_ + words <= against_->corners.size() &&
                std::memcmp(against_->corners.data() + at_, data, words * sizeof(std::uint64_t)) == 0) {
                at_ += words;
                return;
            }
            differs();
        }
        std::vector<std::uint64_t>& out = out_.corners;
        const std::size_t end = out.size();
        out.resize(end + words);
        std::memcpy(out.data() + end, data, words * sizeof(std::uint64_t));
        at_ += words;
    }
    // The whole bulk equals the one compared with (nothing was written).
    bool same() const { return against_ && same_ && at_ == against_->corners.size(); }

private:
    // The first difference: what matched so far is written out.
    void differs()
    {
        if (!against_ || !same_)
            return;
        same_ = false;
        out_.planes = against_->planes;
        out_.corners.assign(against_->corners.begin(), against_->corners.begin() + static_cast<std::ptrdiff_t>(at_));
    }

    NodeBulk& out_;
    const NodeBulk* against_;
    bool same_ = true;
    std::size_t at_ = 0;
};

// The planes' attributes and marks; their corners and normals too unless
// the node's planes key holds them already.
void key_plane_list(std::string& key, BulkSink* corners, const PlaneList& planes)
{
    // One plane's attributes and marks, written at once (padding zeroed).
    struct PlaneMarks {
        std::int32_t id, kind, group, placement, sequence, sequence_index;
        double partial_offset, tile_offset;
        std::uint64_t count, cutlines;
        std::uint32_t group_prev, group_next;
    };
    append_key_bytes(key, planes.size());
    for (const V3D_POLYLIST& p : planes) {
        PlaneMarks m;
        std::memset(&m, 0, sizeof m);
        m.id = p.id;
        m.kind = p.kind;
        m.group = p.group;
        m.placement = p.partial_placement;
        m.sequence = p.sequence;
        m.sequence_index = p.sequence_index;
        m.partial_offset = p.partial_offset;
        m.tile_offset = p.tile_offset;
        m.count = p.polygon ? p.polygon->vertices.size() : 0;
        m.cutlines = p.cutlines.size();
        m.group_prev = p.group_prev != nullptr;
        m.group_next = p.group_next != nullptr;
        append_key_bytes(key, m);
        if (corners) {
            append_key_bytes(key, p.normal);
            static_assert(sizeof(V3D_POINT) % sizeof(std::uint64_t) == 0);
            if (m.count)
                corners->add(p.polygon->vertices.data(), m.count * (sizeof(V3D_POINT) / sizeof(std::uint64_t)));
        }
        for (const V3D_CUTLINE& c : p.cutlines) {
            append_key_bytes(key, c.p0);
            append_key_bytes(key, c.p1);
            for (std::int32_t v : {c.done, c.style, c.word1, c.word2})
                append_key_bytes(key, v);
        }
    }
}

// A coverage node as the drawing reads it (and as a drawing leaves it):
// its attributes and marks in key, its planes key's words and its offset
// planes' corners in bulk (the words shared with the node's key, the
// corners compared as they are, not copied byte by byte).
void key_node(std::string& key, BulkSink& bulk, const V3D_SECTLIST* node)
{
    append_key_bytes(key, node != nullptr);
    if (!node)
        return;
    append_key_bytes(key, node->owner);
    append_key_bytes(key, node->kind);
    key_text(key, node->name);
    append_key_bytes(key, node->section_no);
    append_key_bytes(key, node->object_id);
    append_key_bytes(key, node->family);
    append_key_bytes(key, node->coverage);
    for (double v : {node->waste_factor, node->net_area, node->strip_width, node->piece_length, node->overlap,
                     node->barrel_value, node->cone_value, node->tile_interval, node->start_offset, node->min_length,
                     node->horz_step, node->total_area})
        append_key_bytes(key, v);
    append_key_bytes(key, node->min_action);
    append_key_bytes(key, node->step_action);
    append_key_bytes(key, node->direction);
    append_key_bytes(key, node->overlap_material);
    PLANES_KEY scratch;
    const PLANES_KEY& planes = node_planes_key(*node, scratch);
    append_key_bytes(key, planes.made);
    append_key_bytes(key, planes.fingerprint);
    append_key_bytes(key, planes.size());
    bulk.add_planes(planes.words);
    key_plane_list(key, nullptr, node->planes);
    key_plane_list(key, &bulk, node->offset_planes);
    append_key_bytes(key, node->results.size());
    append_key_bytes(key, node->details.size());
    append_key_bytes(key, node->details_aux.size());
}

// Everything outside the sections a section's drawing depends on: the view,
// the drawing's options, settings, units, pens and fonts, the material files
// and the project. Any change draws every section again. A section's records
// hold its points as they lie in the world, and its drawing reads the view
// only through its scale: without `with_offset` the view is keyed by its
// scale alone, so that the records kept at one view are given again in
// another of the same scale wherever it lies (a scroll). Pixels kept (the
// quote page's 2D view) stand for their view alone (`with_offset`).
std::string drawing_context(int section_labels, int plane_labels, int mode, int purpose, int family_default,
                            bool with_offset)
{
    std::string key;
    key.reserve(1024);
    const VIEW_WINDOW& view = view_window();
    if (with_offset) {
        append_key_bytes(key, view.world);
        append_key_bytes(key, planview_window());
    } else {
        // The view's scale alone, bit for bit: its window's width and
        // height (and the plan window's), not where it lies.
        const WORLD_WINDOW& plan = planview_window();
        for (double v : {view.world.xmax - view.world.xmin, view.world.ymax - view.world.ymin, plan.xmax - plan.xmin,
                         plan.ymax - plan.ymin})
            append_key_bytes(key, v);
    }
    append_key_bytes(key, view.area);
    for (double v : {world_units_per_foot(), world_corner_x(), world_corner_y()})
        append_key_bytes(key, v);
    for (int v : {section_labels, plane_labels, mode, purpose, family_default, outdev_kind(), get_quote_render_mode(),
                  is_metric(), detail_color_setting()})
        append_key_bytes(key, v);
    for (int type = UT_NUMBER; type <= UT_PER_SQFT2; ++type) {
        append_key_bytes(key, to_display_units(1.2345678, type));
        key += get_unit_label(type);
        key += '\0';
    }
    const PROGRAM_SETTINGS& s = program_settings();
    for (int v : {s.smartmouse, s.show_refpnt, s.selectboxsize, s.line_thickness, s.hilite_thickness,
                  s.hilitecurrentsection, s.draw_dtlnums, s.draw_dtlmatnums, s.draw_dtlabbrevs, s.draw_slopetext,
                  s.draw_slopearrow, s.draw_polygonlengths, s.draw_coverage, s.draw_sectionlabels,
                  s.draw_planelabels, s.panellength_units, s.panellength_round, s.panellength_prec,
                  s.panellength_inchfractions, s.roofname_position, s.roofname_appendmaterial, s.max_lettersize,
                  s.min_lettersize, s.polygonlengths_fontsize, s.details_fontsize, s.plot_dtlnums,
                  s.plot_dtlmatnums, s.plot_polygonlengths, s.plot_slopetexts, s.plot_slopearrows,
                  s.printerplot_monochrome})
        append_key_bytes(key, v);
    append_key_bytes(key, s.letter_scale);
    append_key_bytes(key, s.detailfilter);
    static_assert(std::is_trivially_copyable_v<COLOR_SETTINGS>);
    append_key_bytes(key, s.colors);
    for (int i = 0; i < 16; ++i) {
        append_key_bytes(key, colorindex_torgb(i));
        append_key_bytes(key, line_pen(i));
        append_key_bytes(key, thin_pen(i));
        append_key_bytes(key, color_brush(i));
    }
    for (HFONT font : {standard_font(), label_font(), largelabel_font(), fixed_font(), list_font()})
        append_key_bytes(key, font);
    append_key_bytes(key, matfile::material_writes());
    key += project_dir_path();
    key += '\0';
    key += matfile::aux_path("");
    key += '\0';
    return key;
}

// The planes of the coverage list, offset planes with them.
std::size_t coverage_planes()
{
    std::size_t planes = 0;
    for (const V3D_SECTLIST& node : coverage_list_read())
        planes += node.planes.size() + node.offset_planes.size();
    return planes;
}

// A drawing of the plan that keeps nothing yet records every section anew
// and keeps every one: the room of its records and of their kept copies is
// made at its start, for as many as it will record, rather than grown and
// moved as they come. How much, about, is told by the planes it draws
// (their count, not their corners: the planes' memory is not walked for
// it) and its sections' labels, with the lines and labels of the panel
// layouts it draws besides where given; a drawing of more grows its room
// as it comes. The room for the sections' copies is dlist_copy_room_ahead's.
void make_room_for_drawing_anew(const PANELS_LAID_AHEAD_SIZE& layouts = {})
{
    constexpr std::size_t LINES_PER_PLANE = 4, CHARACTERS_PER_TEXT = 8;
    const std::size_t planes = coverage_planes();
    // (A section's label is a text in the screen's font. A drawing of the
    // grid draws a plane's edges with its layout: of its own it draws about
    // a line to the plane.)
    const std::size_t texts = planes / 2, labels = sec_list().size();
    const std::size_t lines = layouts.lines != 0 ? planes + layouts.lines : planes * LINES_PER_PLANE;
    dlist_room_for(lines, texts + layouts.labels,
                   (texts + labels) * CHARACTERS_PER_TEXT + layouts.characters, labels);
    dlist_copy_room_ahead();
}

// The top-level roof a section belongs to: the head of its connection
// chain, after moving from a child kind to its parent.
int roof_of(SECT_REC rec)
{
    if (rec.kind == SK_CUTOUT || rec.kind == SK_INTERIOR || rec.kind == SK_DORMER || rec.kind == SK_BARREL_DORMER) {
        SECT_REC parent;
        if (s_find_parent(rec.number, parent, 1) != 0)
            return -1;
        rec = parent;
    }
    s_chain_head(rec);
    return rec.number;
}

// One full drawing's use of the kept records.
class SectionRecords {
public:
    SectionRecords(HDC dc, bool on, std::string context)
        : dc_(dc), on_(on), now_(kept_drawing().now),
          kept_(on ? kept_drawing().store_of(std::move(context)).sections : no_sections())
    {
        if (!on_)
            return;
        // The room of the last drawing is written over.
        for (SectionNow& n : now_) {
            n.seen = n.reuse = false;
            n.node = nullptr;
            n.inputs.clear();
            n.inputs_same = false;
            n.lists_stamp = 0;
            n.key.clear();
            n.bulk.planes.reset();
            n.bulk.corners.clear();
            n.bulk_same = false;
            n.node_same = false;
            n.stamp = n.changes = 0;
            n.roof = -1;
            // (A pass's states and places are written where it is drawn.)
            for (DrawnPass& d : n.drawn) {
                d.on = d.passed = false;
                d.first = d.last = 0;
            }
            n.outline_same = false;
            n.outline = OutlineExtent{};
        }
    }
    ~SectionRecords() { end_reading(); }
    SectionRecords(const SectionRecords&) = delete;
    SectionRecords& operator=(const SectionRecords&) = delete;
    bool on() const { return on_; }

    // Before the sections are prepared, while nothing kept may be given:
    // the nodes whose layouts are laid ahead while the sections are drawn
    // are read after the drawing, as the drawing found them where nothing
    // but the laying took them to change since they were prepared.
    void read_nodes_after_drawing() { read_after_ = !may_give(); }

    // Before the passes, every section in drawing order.
    void prepare(const SECT_REC& rec, const V3D_SECTLIST* node, bool in_current, bool selected, bool in_plan)
    {
        if (!on_ || rec.number < 0)
            return;
        const auto number = static_cast<std::size_t>(rec.number);
        if (number >= now_.size())
            now_.resize(number + 1);
        SectionNow& n = now_[number];
        n.seen = true;
        n.node = node;
        const std::vector<KeptSection>& kept = kept_;
        const KeptSection* k = number < kept.size() && kept[number].known ? &kept[number] : nullptr;
        const SECT_NODE* sect = current_section();
        const std::size_t name_size = strnlen(rec.name, sizeof rec.name);
        n.lists_stamp = sect ? section_lists_stamp(number, *sect) : 0;
        // Lists with the stamp of the kept inputs' lists: only the record,
        // defaults and name are compared.
        if (k && n.lists_stamp != 0 && k->lists_stamp == n.lists_stamp) {
            const std::size_t size = section_inputs_size(*sect);
            n.inputs_same = k->inputs.size() == size + 1 + name_size && k->inputs[size] == '\0' &&
                            std::memcmp(k->inputs.data() + size + 1, rec.name, name_size) == 0 &&
                            section_inputs_hold_record_and_defaults(*sect, k->inputs.data());
        }
        // The section's inputs and its node's key are read after every
        // section was prepared (see read_sections).
        Reading r;
        r.number = number;
        r.sect = sect;
        r.kept = k;
        std::memcpy(r.name.data(), rec.name, name_size);
        r.name_size = name_size;
        r.inputs = !n.inputs_same;
        if (r.inputs && sect)
            // (The section's defaults, packed when first asked for, are
            // packed here: the readings then only read them.)
            packed_inf_rec(sect->rec.info_index);
        n.roof = roof_of(rec);
        selection_key(n, in_current, selected, in_plan);
        n.stamp = node ? node->build_stamp : 0;
        n.changes = coverage_changes();
        if (k && n.stamp != 0 && k->node == node && k->stamp == n.stamp && k->changes == n.changes) {
            n.node_same = n.bulk_same = true;
        } else if (node && !node->planes_key.made && !read_after_) {
            // A node the rebuild did not key is keyed here (its planes key
            // asks the store about its planes' sections).
            BulkSink bulk(n.bulk, k ? &k->bulk : nullptr);
            key_node(n.key, bulk, node);
            n.bulk_same = bulk.same();
        } else {
            r.node = true;
        }
        if (r.inputs || r.node)
            readings_.push_back(r);
    }

    // After every section was prepared: which are drawn again. `layout`:
    // the drawing is of the planes' layout, which reads the nodes and the
    // store and changes neither.
    void settle(bool layout)
    {
        if (!on_)
            return;
        std::vector<KeptSection>& kept = kept_;
        if (kept.size() < now_.size()) {
            kept.resize(now_.size());
            for (Reading& r : readings_)
                if (r.kept)
                    r.kept = &kept[r.number];
        }
        // With no section kept, every one is drawn again whatever it reads
        // as: its reading is needed only when its records are kept, after
        // the drawing, and is left to the helpers meanwhile (a layout
        // drawing changes nothing they read; a group object's node may be
        // worked out again by the objects' drawing).
        const bool beside = layout && !may_give() && !reads_group_object_node();
        if (!read_after_) {
            read_sections(beside);
        } else {
            // The nodes not laid ahead are read as the drawing finds them,
            // here (a drawing of the grid lays those few in turn, or a group
            // object's node may be worked out again by the objects' drawing).
            for (Reading& r : readings_)
                if (r.node && now_[r.number].node && !panels_laying_ahead(*now_[r.number].node))
                    read_node_here(r);
        }
        // The roofs of sections added, gone or changed are drawn again whole:
        // a section's drawing reads what its roof's other sections hold.
        std::vector<int> changed;
        for (std::size_t i = 0; i < kept.size(); ++i) {
            KeptSection& k = kept[i];
            const bool seen = i < now_.size() && now_[i].seen;
            if (!seen) {
                if (k.valid)
                    changed.push_back(k.roof);
                k.forget();
                continue;
            }
            const SectionNow& n = now_[i];
            // (A section not kept is read no further: its reading may be
            // under way.)
            if (!k.valid) {
                changed.push_back(n.roof);
            } else if (!n.inputs_same) {
                changed.push_back(n.roof);
                changed.push_back(k.roof);
            }
        }
        std::sort(changed.begin(), changed.end());
        for (std::size_t i = 0; i < now_.size(); ++i) {
            SectionNow& n = now_[i];
            if (!n.seen)
                continue;
            KeptSection& k = kept[i];
            if (!k.valid) {
                n.reuse = n.outline_same = false;
                continue;
            }
            const bool key_same = n.node_same ? k.key.compare(0, n.key.size(), n.key) == 0 : k.key == n.key;
            const bool roof_same = k.roof == n.roof && !std::binary_search(changed.begin(), changed.end(), n.roof);
            n.reuse = k.valid && n.inputs_same && key_same && n.bulk_same && roof_same;
            // The outline is drawn from the section's own lists alone (its
            // inputs), whatever its node and selection.
            n.outline_same = k.valid && n.inputs_same && roof_same && k.outline.known &&
                             k.passes[PASS_OUTLINE].kept;
            if (n.reuse) {
                k.node = n.node;
                k.stamp = n.stamp;
                k.changes = n.changes;
                continue;
            }
            // A section drawn again compares its key and bulk after the
            // drawing; the kept section holds them still where they were
            // found the same (see keep_drawn).
        }
    }

    // Gives the section's kept records of the pass in place of drawing it;
    // false when it is to be drawn.
    bool give(int pass, const SECT_REC& rec)
    {
        SectionNow* n = now_of(rec);
        if (!n)
            return false;
        // Each section's records start a run of lines of their own, so
        // that they are copied out and given again whole.
        dlist_cut_run();
        if (n->reuse) {
            const KeptPassRecords& p = kept_[static_cast<std::size_t>(rec.number)].passes[pass];
            if (!known_) {
                state_ = DcState::of(dc_);
                known_ = &state_;
            }
            DcState after = *known_;
            if (p.drawn_from(after)) {
                p.give();
                if (!(after == *known_))
                    after.put(dc_);
                state_ = std::move(after);
                known_ = &state_;
                given_ = true;
                return true;
            }
        }
        DrawnPass& d = n->drawn[static_cast<std::size_t>(pass)];
        d.on = true;
        if (known_)
            d.start = *known_;
        else
            d.start = DcState::of(dc_);
        d.first = dlist_nodes().size();
        known_ = nullptr;
        return false;
    }

    // Something else drew since (the context's state is not known).
    void unknown() { known_ = nullptr; }

    // The lines of the section's outline shape and its extent, taken from
    // the section's kept outline records when its outline is the one they
    // were drawn from: the lines the shape's drawing gives, in its order,
    // whatever the pens (a curved shape draws other records). False (extent
    // untouched) when the outline is to be worked out.
    bool kept_outline(const SECT_REC& rec, std::vector<PNT2D>& ends, OutlineExtent& extent) const
    {
        if (rec.kind == SK_CONE || rec.kind == SK_DOME || rec.kind == SK_BARREL || rec.kind == SK_BARREL_DORMER)
            return false;
        const SectionNow* n = now_of(rec);
        if (!n || !n->outline_same)
            return false;
        const KeptSection& k = kept_[static_cast<std::size_t>(rec.number)];
        if (k.outline.empty) {
            ends.clear();
        } else if (!dlist_segment_lines(k.passes[PASS_OUTLINE].records, ends)) {
            return false;
        }
        extent = k.outline;
        return true;
    }
    // The outline pass drew the section's outline shape, of this extent.
    void outline_drawn(const SECT_REC& rec, const OutlineExtent& extent)
    {
        if (SectionNow* n = now_of(rec))
            n->outline = extent;
    }

    // The pass does not show the section: nothing is drawn or given, and
    // the context is left as it is.
    void passed_over(int pass, const SECT_REC& rec)
    {
        if (SectionNow* n = now_of(rec)) {
            // The list's runs are cut as where a section is given or drawn.
            dlist_cut_run();
            n->drawn[static_cast<std::size_t>(pass)].passed = true;
        }
    }

    // The end of a section's pass drawn.
    void drawn(int pass, const SECT_REC& rec)
    {
        SectionNow* n = now_of(rec);
        if (!n)
            return;
        DrawnPass& d = n->drawn[static_cast<std::size_t>(pass)];
        d.end = DcState::of(dc_);
        d.last = dlist_nodes().size();
        known_ = &d.end;
    }

    // After the drawing: the records of what was drawn are kept, and when
    // some were given in place of drawing, the picture is painted from the
    // display list.
    void finish(int clear)
    {
        if (!on_)
            return;
        if (read_after_)
            read_after_drawing();
        end_reading();
        g_sections_given = g_nodes_read = 0;
        for (const SectionNow& n : now_) {
            // A section to be given may still be drawn when a pass of it
            // starts from another state than the kept one.
            bool drawn = false;
            for (const DrawnPass& d : n.drawn)
                drawn = drawn || d.on;
            g_sections_given += n.seen && n.reuse && !drawn ? 1 : 0;
            g_nodes_read += n.seen && n.node && !n.node_same ? 1 : 0;
        }
        keep_drawn();
        if (given_ || !cleared_) {
            dlist_record(0);
            if (clear)
                clear_planview(dc_);
            dlist_replay(dc_);
            dlist_record_resume();
        }
    }

    // Once every layout laid ahead is laid and the planes are drawn: the
    // readings left till after the drawing are begun on the helpers, and
    // the drawing goes on beside them with what changes neither a node nor
    // the store (the sections' labels); the drawing ends them before it
    // keeps the sections. Not where a group object's node is among them
    // (the objects' drawing may work it out again): those are read after
    // the drawing.
    void read_laid_nodes_beside()
    {
        if (!read_after_ || reads_group_object_node())
            return;
        read_after_drawing(true);
    }

    // Jobs the helpers take before the readings, in the same round (the
    // program's thread goes on meanwhile; see read_sections).
    void read_with(std::size_t count, std::function<void(std::size_t)> work)
    {
        before_count_ = count;
        before_ = std::move(work);
    }

    // Whether kept records are likely to be given: the picture is then
    // painted from the display list at the end, and the view need not be
    // cleared before the drawing (see finish).
    bool may_give() const
    {
        return on_ && std::any_of(kept_.begin(), kept_.end(), [](const KeptSection& k) { return k.valid; });
    }
    // The view was cleared before the drawing.
    void cleared() { cleared_ = true; }

private:
    // What is left to read of a section prepared: its inputs (unless they
    // were found to be the kept ones) and its node's key and bulk (unless
    // its stamps tell they are the kept ones).
    struct Reading {
        std::size_t number = 0;
        const SECT_NODE* sect = nullptr;
        const KeptSection* kept = nullptr;
        std::array<char, sizeof SECT_REC::name> name{};
        std::size_t name_size = 0;
        bool inputs = false, node = false;
    };

    // Reads what the sections prepared left to read. Each reading touches
    // its own section's room alone (what the drawing does not write of it)
    // and only reads the store, the nodes and the kept sections: a drawing
    // of many sections reads them on several threads, with the results of
    // a reading on one. `beside`: the program's thread goes on with the
    // drawing, which ends the reading before it keeps the sections.
    void read_sections(bool beside)
    {
        auto read = [this](std::size_t at) {
            const Reading& r = readings_[at];
            SectionNow& n = now_[r.number];
            if (r.inputs) {
                std::string& inputs = n.inputs;
                inputs.clear();
                // Made in one piece (a section drawn first after opening
                // takes new memory for it).
                inputs.reserve((r.sect ? section_inputs_size(*r.sect) : 0) + 1 + r.name_size);
                if (r.sect)
                    append_section_inputs(*r.sect, inputs);
                inputs.push_back('\0');
                inputs.append(r.name.data(), r.name_size);
                n.inputs_same = r.kept && r.kept->inputs == inputs;
                if (n.inputs_same)
                    inputs.clear();
            }
            if (r.node) {
                BulkSink bulk(n.bulk, r.kept ? &r.kept->bulk : nullptr);
                key_node(n.key, bulk, n.node);
                n.bulk_same = bulk.same();
            }
        };
        constexpr std::size_t SECTIONS_PER_THREAD = 16;
        const int most = reading_threads();
        const std::size_t before = std::exchange(before_count_, 0), count = before + readings_.size();
        std::function<void(std::size_t)> jobs = read;
        if (before != 0)
            jobs = [before, work = std::move(before_), read](std::size_t at) {
                if (at < before)
                    work(at);
                else
                    read(at - before);
            };
        reading_.emplace(count, std::min(static_cast<std::size_t>(most), count / SECTIONS_PER_THREAD),
                         std::move(jobs));
        if (!beside)
            end_reading();
    }

    // Whether a section to be read has a group object's node.
    bool reads_group_object_node() const
    {
        return std::any_of(readings_.begin(), readings_.end(), [&](const Reading& r) {
            return now_[r.number].node && now_[r.number].node->owner == OWNER_GROUP_OBJECT;
        });
    }

    // The readings left till after the drawing (see
    // read_nodes_after_drawing), on the helpers: a node taken to change by
    // more than its laying is not read (its section is not kept: its key is
    // not the one the drawing found); one the rebuild did not key is keyed
    // here. `beside`: the drawing goes on meanwhile (see
    // read_laid_nodes_beside).
    void read_after_drawing(bool beside = false)
    {
        read_after_ = false;
        for (Reading& r : readings_) {
            const SectionNow& n = now_[r.number];
            if (!r.node || !n.node)
                continue;
            if (n.node->build_stamp != n.stamp || coverage_changes() != n.changes)
                r.node = false;
            else if (!n.node->planes_key.made)
                read_node_here(r);
        }
        read_sections(beside);
    }

    // Reads the node of the reading on this thread, which is then left
    // without it.
    void read_node_here(Reading& r)
    {
        SectionNow& n = now_[r.number];
        BulkSink bulk(n.bulk, r.kept ? &r.kept->bulk : nullptr);
        key_node(n.key, bulk, n.node);
        n.bulk_same = bulk.same();
        r.node = false;
    }

    void end_reading()
    {
        if (!reading_)
            return;
        // (Let go whether or not a reading failed; a failure then reaches
        // the caller.)
        const std::exception_ptr failure = reading_->finish();
        reading_.reset();
        readings_.clear();
        if (failure)
            std::rethrow_exception(failure);
    }

    SectionNow* now_of(const SECT_REC& rec) const
    {
        if (!on_ || rec.number < 0 || static_cast<std::size_t>(rec.number) >= now_.size())
            return nullptr;
        SectionNow& n = now_[static_cast<std::size_t>(rec.number)];
        return n.seen ? &n : nullptr;
    }

    static void selection_key(SectionNow& n, bool in_current, bool selected, bool in_plan)
    {
        n.key.push_back(in_current ? '1' : '0');
        n.key.push_back(selected ? '1' : '0');
        n.key.push_back(in_plan ? '1' : '0');
    }

    // The records of the passes drawn, read from the display list in one
    // walk; a section is kept when its drawing left its node as it found it
    // (a drawing again would start from the same node). A section given
    // whose pass was drawn all the same (it started from another state)
    // keeps that pass as drawn now, so that the next drawing gives it.
    void keep_drawn()
    {
        std::vector<KeptSection>& kept = kept_;
        struct Range {
            std::size_t first, last;
            KeptPassRecords* into;
        };
        std::vector<Range> ranges;
        // (The passes' states are moved out: the drawing is over.)
        known_ = nullptr;
        auto keep_passes = [&](SectionNow& n, KeptSection& k) {
            for (int pass = 0; pass < KEPT_PASSES; ++pass) {
                DrawnPass& d = n.drawn[static_cast<std::size_t>(pass)];
                KeptPassRecords& p = k.passes[static_cast<std::size_t>(pass)];
                if (!d.on)
                    continue;
                if (pass == PASS_OUTLINE)
                    k.outline = n.outline;
                p.kept = true;
                p.start = std::move(d.start);
                p.end = std::move(d.end);
                p.records = DLIST_SEGMENT{};
                if (d.last > d.first)
                    ranges.push_back(Range{d.first, d.last, &p});
            }
        };
        // The node is as the section's drawing found it: its stamps say so
        // (the drawing, as every other change, takes the node to change or
        // counts a change of every node), or its key is made again.
        auto node_as_found = [](const SectionNow& n) {
            return n.node && n.stamp != 0 && n.node->build_stamp == n.stamp && coverage_changes() == n.changes;
        };
        for (std::size_t i = 0; i < now_.size(); ++i) {
            SectionNow& n = now_[i];
            if (!n.seen)
                continue;
            KeptSection& k = kept[i];
            if (n.reuse) {
                // Its inputs are the kept ones.
                if (n.lists_stamp != 0)
                    k.lists_stamp = n.lists_stamp;
                if (std::none_of(n.drawn.begin(), n.drawn.end(), [](const DrawnPass& d) { return d.on; }))
                    continue;
                if (!node_as_found(n)) {
                    std::string after(k.key, 0, 3);
                    NodeBulk after_bulk;
                    BulkSink sink(after_bulk, &k.bulk);
                    key_node(after, sink, n.node);
                    if (after != k.key || !sink.same()) {
                        k.forget();
                        continue;
                    }
                }
                k.stamp = n.node ? n.node->build_stamp : 0;
                k.changes = coverage_changes();
                keep_passes(n, k);
                continue;
            }
            bool whole = true;
            for (const DrawnPass& d : n.drawn)
                whole = whole && (d.on || d.passed);
            // The key and bulk the drawing started from: the kept ones where
            // they were found the same (the selection is the section's now).
            if (n.node_same)
                k.key.replace(0, n.key.size(), n.key);
            else
                std::swap(k.key, n.key);
            if (!n.bulk_same)
                std::swap(k.bulk, n.bulk);
            if (!n.inputs_same)
                std::swap(k.inputs, n.inputs);
            k.forget();
            if (!whole)
                continue;
            if (!node_as_found(n)) {
                std::string after(k.key, 0, 3);
                NodeBulk after_bulk;
                BulkSink sink(after_bulk, &k.bulk);
                key_node(after, sink, n.node);
                if (after != k.key || !sink.same())
                    continue;
            }
            k.valid = k.known = true;
            k.lists_stamp = n.lists_stamp;
            k.roof = n.roof;
            k.node = n.node;
            k.stamp = n.node ? n.node->build_stamp : 0;
            k.changes = coverage_changes();
            keep_passes(n, k);
        }
        // Copied out together, in one room made at once; the records
        // copied on a few of the program's helpers while the drawing ends
        // and the plan is looked at (the next recording waits for them).
        std::vector<std::pair<std::size_t, std::size_t>> stretches;
        stretches.reserve(ranges.size());
        for (const Range& r : ranges)
            stretches.emplace_back(r.first, r.last);
        std::vector<DLIST_SEGMENT> copies = dlist_copy_segments_behind(stretches);
        for (std::size_t i = 0; i < ranges.size(); ++i)
            ranges[i].into->records = std::move(copies[i]);
    }

    HDC dc_;
    bool on_;
    bool given_ = false, cleared_ = false;
    bool read_after_ = false;
    // The context's state after the last section's pass, when known: the
    // end of the pass drawn last (the room of the sections stays while they
    // are drawn), or state_.
    const DcState* known_ = nullptr;
    DcState state_;
    std::vector<SectionNow>& now_;
    std::vector<KeptSection>& kept_;
    std::vector<Reading> readings_;
    std::size_t before_count_ = 0;
    std::function<void(std::size_t)> before_;
    std::optional<KeptJobs> reading_;  // under way

    static std::vector<KeptSection>& no_sections()
    {
        static std::vector<KeptSection> none;
        return none;
    }
};

// The slope arrows of a drawing of the layout that keeps nothing yet (the
// first after the planes were built: every section drawn, each node's
// arrows worked out) are worked out ahead on the kept helpers, as the
// sections are read, each node's on one thread: the planes pass takes each
// node's as it comes to it (working them out itself where no helper has
// them done yet) and keeps them as it would have kept its own. A node whose
// arrows read the store or the objects (a level plane's fall direction, a
// key the rebuild did not make) or a group object's is left to the pass.
class SlopeArrowsAhead {
public:
    SlopeArrowsAhead()
    {
        const int most = reading_threads();
        if (most < 2 || slope_arrows().current())
            return;
        for (const V3D_SECTLIST& node : coverage_list_read())
            if ((node.kind == SK_REGULAR || node.kind == SK_DORMER) && node.owner != OWNER_GROUP_OBJECT &&
                node.planes_key.made)
                nodes_.push_back(&node);
        ahead_ = std::vector<Ahead>(nodes_.size());
    }
    SlopeArrowsAhead(const SlopeArrowsAhead&) = delete;
    SlopeArrowsAhead& operator=(const SlopeArrowsAhead&) = delete;

    std::size_t count() const { return nodes_.size(); }
    // The job of the node numbered `at` (on any thread).
    void work(std::size_t at)
    {
        if (!closed_.load(std::memory_order_relaxed))
            work_out(at);
    }
    // Before the node's slopes are drawn: its arrows kept where they were
    // worked out ahead.
    void take(const V3D_SECTLIST& node)
    {
        // The pass comes to the nodes mostly in the list's order: the next
        // one is looked at first, the index made only where it is not.
        std::size_t at = next_;
        if (at >= nodes_.size() || nodes_[at] != &node) {
            if (index_.empty())
                for (std::size_t i = 0; i < nodes_.size(); ++i)
                    index_.emplace(nodes_[i], i);
            const auto it = index_.find(&node);
            if (it == index_.end())
                return;
            at = it->second;
        }
        next_ = at + 1;
        Ahead& a = ahead_[at];
        // (A helper still at them is not waited for: the pass works them
        // out itself.)
        if (!work_out(at) && a.state.load(std::memory_order_acquire) != DONE)
            return;
        if (a.made) {
            slope_arrows().of(node) = std::move(a.arrows);
            a.made = false;
            ++g_slope_arrows_ahead;
        }
    }
    // The nodes not taken yet are left to the pass.
    void close() { closed_.store(true, std::memory_order_relaxed); }

private:
    enum : char { FREE, TAKEN, DONE };
    struct Ahead {
        std::atomic<char> state{FREE};
        bool made = false;
        NodeArrows arrows;
    };

    // Works out the node's arrows unless another thread took them.
    bool work_out(std::size_t at)
    {
        Ahead& a = ahead_[at];
        char free = FREE;
        if (!a.state.compare_exchange_strong(free, TAKEN, std::memory_order_acquire))
            return false;
        const V3D_SECTLIST& node = *nodes_[at];
        a.made = std::none_of(node.planes.begin(), node.planes.end(),
                              [](const V3D_POLYLIST& plane) { return is_flat_plane(&plane) != 0; });
        if (a.made)
            a.arrows.of(node);
        a.state.store(DONE, std::memory_order_release);
        return true;
    }

    std::vector<const V3D_SECTLIST*> nodes_;
    std::vector<Ahead> ahead_;
    std::unordered_map<const V3D_SECTLIST*, std::size_t> index_;  // made when first needed
    std::size_t next_ = 0;
    std::atomic<bool> closed_{false};
};

// ---- A quote page's 2D view, kept as the pixels it wrote (see KeptQuoteView) ----

KeptQuoteView& kept_quote_view() { return kept_drawing().quote; }
// The sections the last kept quote view drew (every one it shows when it
// was drawn whole).
std::size_t g_quote_sections_drawn = 0;

// Whether the drawing of the plan keeps its pixels as a quote page's 2D
// view: the grid of planar sections drawn on the screen's terms, nothing
// but the sections' layouts drawn (no labels, edge lengths or objects) and
// nothing recorded.
bool quote_view_kept(HDC dc, int purpose, int mode, int section_labels, int plane_labels)
{
    if (!g_keeping || !dc || purpose != PURPOSE_QUOTE || mode != COVERAGE_GRID || !screen() || section_labels ||
        plane_labels || dlist_recording() || exportpanels_active() || program_settings().draw_polygonlengths == 1 ||
        get_quote_render_mode() == QUOTE_RENDER_PRINTING)
        return false;
    const OBJECT_LISTS& objects = object_lists();
    return objects.planes.empty() && objects.holes.empty() && objects.details.empty() && objects.groups.empty() &&
           SCREEN_MAP(view_window()).valid();
}

// How far beyond a line's ends its pixels may lie: the half width of the
// widest pen the grid is drawn with (on a quote page on the screen, the
// plan's line pens), with a pixel to spare; more when a pen is not known.
LONG pen_room()
{
    LONG widest = 1;
    for (int i = 0; i < 16; ++i) {
        LOGPEN pen{};
        if (!line_pen(i) || GetObjectA(line_pen(i), sizeof pen, &pen) != static_cast<int>(sizeof pen))
            return 16;
        widest = std::max(widest, pen.lopnWidth.x);
    }
    return widest / 2 + 2;
}

// The extent of a node's corners, those of its planes and offset planes
// (in the list's units), the first of them at each bound.
struct CornerExtent {
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    bool any = false;
};

CornerExtent corner_extent(const V3D_SECTLIST& node)
{
    CornerExtent e;
    for (const PlaneList* planes : {&node.planes, &node.offset_planes})
        for (const V3D_POLYLIST& plane : *planes) {
            if (!plane.polygon)
                continue;
            for (const V3D_POINT& v : plane.polygon->vertices) {
                e.xmin = e.any ? std::min(e.xmin, v.x) : v.x;
                e.xmax = e.any ? std::max(e.xmax, v.x) : v.x;
                e.ymin = e.any ? std::min(e.ymin, v.y) : v.y;
                e.ymax = e.any ? std::max(e.ymax, v.y) : v.y;
                e.any = true;
            }
        }
    return e;
}

// The box of pixels the drawing of the node's grid may write: its corners'
// extent `e`, with room for a panel arrow (which reaches out from a plane
// by less than a strip's width and a half) and for the pen (`room`
// pixels). False when the box is not a number.
bool quote_view_box(const V3D_SECTLIST& node, CornerExtent e, const SCREEN_MAP& map, LONG room, RECT& box)
{
    box = RECT{0, 0, 0, 0};
    if (!e.any)
        return true;
    const double reach = 2.0 * std::fabs(node.strip_width) + 1.0;
    e.xmin -= reach, e.xmax += reach, e.ymin -= reach, e.ymax += reach;
    if (!std::isfinite(e.xmin) || !std::isfinite(e.xmax) || !std::isfinite(e.ymin) || !std::isfinite(e.ymax))
        return false;
    const PNT2D a = to_plan(e.xmin, e.ymin), b = to_plan(e.xmax, e.ymax);
    const POINT p = map.pixel(a.x, a.y), q = map.pixel(b.x, b.y);
    const LONG most = 1L << 28;
    if (std::abs(p.x) > most || std::abs(p.y) > most || std::abs(q.x) > most || std::abs(q.y) > most)
        return false;
    box = RECT{std::min(p.x, q.x) - room, std::min(p.y, q.y) - room, std::max(p.x, q.x) + room + 1,
               std::max(p.y, q.y) + room + 1};
    return true;
}

// How many nodes' corner extents the last drawing of a kept quote view
// took from those found ahead.
std::size_t g_quote_extents_ahead = 0;
// How many of them were found ahead of its page (QuoteViewCornersAhead).
std::size_t g_quote_extents_of_page = 0;

// The nodes' corner extents found in a job, and their nodes.
constexpr std::size_t kNodesPerCornersJob = 16;
using CornerExtents = std::vector<std::pair<const V3D_SECTLIST*, CornerExtent>>;

// The corners' extents of the nodes of the job given, each at its node's
// place.
void find_corner_extents(const std::vector<const V3D_SECTLIST*>& nodes, CornerExtents& by_node, std::size_t job)
{
    const std::size_t end = std::min(nodes.size(), (job + 1) * kNodesPerCornersJob);
    for (std::size_t i = job * kNodesPerCornersJob; i < end; ++i)
        by_node[i] = {nodes[i], corner_extent(*nodes[i])};
}

void sort_by_node(CornerExtents& by_node)
{
    std::sort(by_node.begin(), by_node.end(),
              [](const auto& x, const auto& y) { return std::less<>()(x.first, y.first); });
}

}  // namespace

// The corners' extents a quote page found ahead (see QuoteViewCornersAhead):
// found in the list's order, sorted by node by the job that finds the last.
struct QuoteViewCornersAhead::Found {
    std::vector<const V3D_SECTLIST*> nodes;
    CornerExtents by_node;
    std::atomic<std::size_t> left{0};  // the jobs not done
    bool sorted = false;
    // The list and its planes they were found of.
    std::uint64_t builds = 0, changes = 0;

    // Whether every node given is found, of the list and planes as they are.
    bool holds(const std::vector<const V3D_SECTLIST*>& of) const
    {
        if (!sorted || builds != planes_builds() || changes != coverage_changes())
            return false;
        return std::all_of(of.begin(), of.end(), [this](const V3D_SECTLIST* node) {
            return std::binary_search(by_node.begin(), by_node.end(), node, [](const auto& x, const auto& y) {
                return std::less<>()(node_of(x), node_of(y));
            });
        });
    }

private:
    static const V3D_SECTLIST* node_of(const CornerExtents::value_type& x) { return x.first; }
    static const V3D_SECTLIST* node_of(const V3D_SECTLIST* node) { return node; }
};

namespace {

// The corners found ahead of the page being drawn, while it lives.
const QuoteViewCornersAhead::Found* g_page_corners = nullptr;

// The corners' extents of the nodes whose layouts are laid ahead, found on
// the kept helpers before the laying begins (or ahead of the page, see
// QuoteViewCornersAhead): a kept quote view finds its sections' boxes from
// them. (Read while the nodes are laid, the corners lie beside what the
// helpers write, and the program's thread waits for nearly every one of
// them in turn.) Laying leaves the corners as they are.
class CornerExtentsAhead {
public:
    void find(const std::vector<const V3D_SECTLIST*>& nodes)
    {
        if (g_page_corners && g_page_corners->holds(nodes)) {
            used_ = &g_page_corners->by_node;
            return;
        }
        by_node_.resize(nodes.size());
        const std::size_t jobs = (nodes.size() + kNodesPerCornersJob - 1) / kNodesPerCornersJob;
        run_jobs_on_kept_threads(jobs, static_cast<std::size_t>(std::max(panel_layout_threads(), 1)),
                                 [&](std::size_t job) { find_corner_extents(nodes, by_node_, job); });
        sort_by_node(by_node_);
    }
    const CornerExtent* of(const V3D_SECTLIST* node) const
    {
        const auto found = std::lower_bound(used_->begin(), used_->end(), node, [](const auto& x, const auto* n) {
            return std::less<>()(x.first, n);
        });
        return found != used_->end() && found->first == node ? &found->second : nullptr;
    }
    // Whether they were found ahead of the page.
    bool of_page() const { return used_ != &by_node_; }

private:
    CornerExtents by_node_;
    const CornerExtents* used_ = &by_node_;
};

}  // namespace

void forget_kept_plan_records()
{
    // Every entry goes, the room of the lists of entries stays: the next
    // drawing makes its entries anew in memory already in use.
    KeptDrawing& kept = kept_drawing();
    for (KeptStore& store : kept.stores) {
        store.context.clear();
        store.sections.clear();
        store.used = 0;
    }
    kept.drawings = 0;
    kept.now.clear();
    NodesByName::forget();
    forget_quote_plan_picture();
}
void release_kept_plan_records()
{
    kept_drawing() = KeptDrawing{};
    forget_kept_plan_records();
}
void forget_quote_plan_picture() { kept_quote_view() = KeptQuoteView{}; }

QuoteViewCornersAhead::QuoteViewCornersAhead() : found_(std::make_unique<Found>())
{
    // (None where the layouts are laid on one thread: none is laid ahead.)
    if (panel_layout_threads() >= 2)
        for (const V3D_SECTLIST& node : coverage_list_read())
            if (node.results.empty())
                found_->nodes.push_back(&node);
    found_->by_node.resize(found_->nodes.size());
    found_->left = jobs();
    found_->builds = planes_builds();
    found_->changes = coverage_changes();
    if (!g_page_corners)
        g_page_corners = found_.get();
}

QuoteViewCornersAhead::~QuoteViewCornersAhead()
{
    if (g_page_corners == found_.get())
        g_page_corners = nullptr;
}

std::size_t QuoteViewCornersAhead::jobs() const
{
    return (found_->nodes.size() + kNodesPerCornersJob - 1) / kNodesPerCornersJob;
}

void QuoteViewCornersAhead::work(std::size_t job)
{
    Found& f = *found_;
    find_corner_extents(f.nodes, f.by_node, job);
    if (f.left.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        sort_by_node(f.by_node);
        f.sorted = true;
    }
}
std::size_t quote_plan_sections_drawn() { return g_quote_sections_drawn; }
std::size_t quote_plan_extents_ahead() { return g_quote_extents_ahead; }
std::size_t quote_plan_extents_of_page() { return g_quote_extents_of_page; }
std::vector<RECT> quote_plan_section_boxes()
{
    std::vector<RECT> boxes;
    for (const QuoteViewSection& v : kept_quote_view().sections)
        boxes.push_back(v.box);
    return boxes;
}
std::size_t kept_plan_sections_given() { return g_sections_given; }
std::size_t kept_plan_nodes_read() { return g_nodes_read; }
std::size_t kept_plan_outlines_taken() { return g_outlines_taken; }
std::size_t plane_label_places_worked_out() { return g_label_places_worked_out; }
std::size_t plan_slope_arrows_ahead() { return g_slope_arrows_ahead; }
std::size_t plan_node_index_reused() { return NodesByName::reused(); }
void set_plan_reading_threads(int threads) { g_reading_threads = threads; }
void set_plan_record_keeping(int on)
{
    g_keeping = on != 0;
    forget_kept_plan_records();
}

int draw_roofplan(HDC dc, int section_labels, int plane_labels, int clear, int mode, int purpose)
{
    // The material files do not change while the plan is drawn.
    const matfile::ReadScope materials_read;
    PROGRAM_SETTINGS& s = program_settings();
    const int saved_text = s.draw_slopetext, saved_arrow = s.draw_slopearrow;
    if (purpose == PURPOSE_QUOTE) {
        s.draw_slopetext = 1;
        s.draw_slopearrow = 1;
    }
    SECT_REC current;
    const bool real_section = get_current_section(current, 0) == 0 && current.number != 0;
    const int depth = sect_stack_depth();
    start_sec(1, -1);
    const bool pushed = sect_stack_depth() > depth;
    int object_id = -1, object_kind = 0;
    get_currentobject(object_id, object_kind);
    const int family_default = object_id < 0 ? 1 : 0;
    const COLOR_SETTINGS& colours = s.colors;
    const bool origin_drawing = purpose >= 9 && purpose <= 12;
    // A full drawing of the plan on the screen draws again only the
    // sections that changed since the last one (see SectionRecords).
    const bool keeping = g_keeping && dc && clear && screen() && purpose == PURPOSE_PLAN && dlist_recording();
    // (Made before the sections' records: its jobs run in their round,
    // which ends with them.)
    std::optional<SlopeArrowsAhead> arrows_ahead;
    SectionRecords records = keeping ? SectionRecords(dc, true, drawing_context(section_labels, plane_labels, mode,
                                                                                purpose, family_default, false))
                                     : SectionRecords(dc, false, std::string());
    // Drawn from the display list at the end when records are given: the
    // clearing is done then, and the lines drawn till then need write no
    // pixel (the list paints them all).
    const bool keeps_nothing = records.on() && !records.may_give();
    // (A drawing of the panel grid makes it once its layouts are laid ahead,
    // below: it lays them on several threads, whose heaps grow as they go,
    // and its records are many more than its planes tell.)
    const bool grid = mode == COVERAGE_GRID_LENGTHS || mode == COVERAGE_GRID;
    if (keeps_nothing && !grid)
        make_room_for_drawing_anew();
    if (keeps_nothing && mode == COVERAGE_LAYOUT &&
        (screen() ? s.draw_slopearrow == 1 || s.draw_slopetext == 1
                  : s.plot_slopearrows == 1 || s.plot_slopetexts == 1))
        arrows_ahead.emplace();
    DEV_LINES_UNPAINTED unpainted(records.on() && !keeps_nothing);
    if (clear && screen() && !records.may_give()) {
        clear_planview(dc);
        records.cleared();
    } else if (clear && screen()) {
        // The underlay is recorded first, as clearing records it: the
        // picture painted from the list at the end shows it.
        planview_draw_dxf(dc);
    }
    NodesByName nodes;
    // The extent of each section's outline, by section number, from its
    // outline's drawing to its label's.
    std::vector<OutlineExtent> extents;
    OutlineExtent unnumbered;
    auto extent_of = [&](const SECT_REC& rec) -> OutlineExtent& {
        if (rec.number < 0)
            return unnumbered = OutlineExtent{};
        const std::size_t number = static_cast<std::size_t>(rec.number);
        if (number >= extents.size())
            extents.resize(number + 1);
        return extents[number];
    };

    // The sections drawn, by number, while a kept quote view is drawn
    // again where it changed (every section while empty).
    std::vector<char> only;
    auto for_sections = [&](auto&& body) {
        SECT_REC rec;
        for (int ok = s_first_rec(rec); ok != -1; ok = s_next_rec(rec)) {
            if (rec.number == 0)
                continue;
            if (!only.empty() && (rec.number < 0 || static_cast<std::size_t>(rec.number) >= only.size() ||
                                  !only[static_cast<std::size_t>(rec.number)]))
                continue;
            start_sec(0, rec.number);
            body(rec);
        }
    };
    SectionStanding standing(family_default);
    auto selected = [&](const SECT_REC& rec, int pass_purpose) {
        if (pass_purpose == PURPOSE_ALL)
            return true;
        if (pass_purpose >= 9 && pass_purpose <= 12)
            return section_in_current(rec, 1) != 0;
        return standing.in_plan(rec);
    };
    const auto shown = [&](const SECT_REC& rec) { return selected(rec, purpose); };
    // The layouts the planes pass would lay one after the other are laid
    // ahead, in the sections' order, on the kept helpers
    // (begin_laying_panels_ahead), while this thread goes on with the
    // drawing: the planes pass takes each section's layout as it comes to
    // it, and nothing before it touches a node laid ahead till its layout
    // is laid (finish_laying_ahead). A section is kept as its drawing leaves
    // it, as from a drawing after the one that laid it: the sections'
    // records read the nodes as laid, after the drawing. Where kept records
    // may be given (which is told by the nodes' keys before the passes),
    // every layout is laid first. (The quote view kept as pixels finds its
    // sections' boxes before the pass from their planes' corners, which the
    // laying leaves as they are: those of the nodes laid ahead are read on
    // the helpers before the laying begins, see CornerExtentsAhead.)
    const bool quote_kept = quote_view_kept(dc, purpose, mode, section_labels, plane_labels);
    CornerExtentsAhead extents_ahead;
    const int ahead_op = mode == COVERAGE_GRID ? PANEL_OP_GRID : PANEL_OP_LENGTHS;
    struct EndLaying {
        ~EndLaying() { end_laying_panels_ahead(); }
    } end_laying;
    bool laying_ahead = false;
    PANELS_LAID_AHEAD_SIZE layouts;
    if ((mode == COVERAGE_GRID_LENGTHS || (mode == COVERAGE_GRID && !origin_drawing)) &&
        panels_to_lay_ahead(ahead_op)) {
        std::vector<const V3D_SECTLIST*> ahead;
        for_sections([&](const SECT_REC& rec) {
            if (rec.kind == SK_CUTOUT || rec.kind == SK_INTERIOR || !shown(rec))
                return;
            if (const V3D_SECTLIST* node = nodes.of(rec))
                ahead.push_back(node);
        });
        if (quote_kept)
            extents_ahead.find(ahead);
        layouts = begin_laying_panels_ahead(ahead, ahead_op, plane_labels != 0 && !origin_drawing, screen());
        laying_ahead = !records.may_give();
        if (!laying_ahead) {
            end_laying_panels_ahead();
            layouts = panels_laid_ahead_size();
        }
    }
    // The records of a drawing of the grid are mostly its layouts' lines and
    // labels: its room is made for them where they are laid ahead (laid in
    // turn, they are not known till drawn).
    if (keeps_nothing && grid && layouts.lines != 0)
        make_room_for_drawing_anew(layouts);
    // Every section drawn is copied out at the end: the room for the copies
    // is made ready from here, off the program's thread, as large as the
    // list's room made for the drawing.
    if (keeps_nothing)
        dlist_copy_room_ahead();
    // The labels placed before the drawing are forgotten: its labels keep
    // apart from its own only, whatever was drawn before it, and a section's
    // kept records start from the state they were drawn from.
    free_labelpoints();
    if (records.on()) {
        if (laying_ahead)
            records.read_nodes_after_drawing();
        for_sections([&](const SECT_REC& rec) {
            const V3D_SECTLIST* node = nodes.of(rec);
            records.prepare(rec, node, standing.in_current(rec), standing.selected(rec), standing.in_plan(rec));
        });
        if (arrows_ahead)
            records.read_with(arrows_ahead->count(), [&ahead = *arrows_ahead](std::size_t at) { ahead.work(at); });
        records.settle(mode == COVERAGE_LAYOUT);
    }
    // `shows` tells whether the pass draws the section at all (by what the
    // section's key holds, never by the context's state).
    auto for_pass = [&](int pass, auto&& shows, auto&& body) {
        records.unknown();
        for_sections([&](const SECT_REC& rec) {
            if (!shows(rec)) {
                records.passed_over(pass, rec);
                return;
            }
            if (records.give(pass, rec))
                return;
            body(rec);
            records.drawn(pass, rec);
        });
    };

    // Dimmed pass: the sections outside the current family and selection.
    // An outline whose kept records hold its lines is drawn from them (all
    // in the current pen, as the shape's drawing draws a dimmed one).
    g_outlines_taken = 0;
    if (screen() && purpose == PURPOSE_PLAN) {
        const auto dimmed = [&](const SECT_REC& rec) {
            return !standing.in_current(rec) && !standing.selected(rec);
        };
        std::vector<PNT2D> outline;
        for_pass(PASS_DIMMED, dimmed, [&](const SECT_REC& rec) {
            screen_pen(dc, colours.blank);
            if (records.kept_outline(rec, outline, extent_of(rec))) {
                DEV_LINES lines(dc);
                for (std::size_t i = 0; i + 1 < outline.size(); i += 2)
                    lines.line(outline[i], outline[i + 1]);
                ++g_outlines_taken;
            } else {
                draw_outline_shape(dc, rec, true, extent_of(rec));
            }
            if (const V3D_SECTLIST* node = nodes.of(rec)) {
                finish_laying_ahead(*node);
                draw_plane_outlines(dc, node->planes);
            }
            if (section_labels)
                section_label(dc, rec, 0, extent_of(rec));
        });
    }
    draw_objects(dc, real_section, 0, section_labels, plane_labels, mode, purpose);

    if (purpose == PURPOSE_PLAN || purpose == PURPOSE_ALL) {
        for_pass(PASS_OUTLINE, shown, [&](const SECT_REC& rec) {
            dev_pen(dc, 0, 0, 0);
            if ((!screen() && outdev_kind() != OUTDEV_DXF && mode != COVERAGE_OUTLINE) || mode == COVERAGE_PLANES)
                return;
            draw_outline_shape(dc, rec, false, extent_of(rec));
            records.outline_drawn(rec, extent_of(rec));
        });
    }

    const auto planes_body = [&](const SECT_REC& rec) {
        const V3D_SECTLIST* node = nullptr;
        if (mode != COVERAGE_OUTLINE && rec.kind != SK_CUTOUT && rec.kind != SK_INTERIOR)
            node = nodes.of(rec);
        if (node)
            finish_laying_ahead(*node);
        INF_REC inf;
        get_sect_inf(rec, inf);
        int colour = DEFAULT_MATERIAL_COLOR;
        get_material_color(inf, colour);
        const bool planar = rec.kind == SK_REGULAR || rec.kind == SK_DORMER;
        if (node) {
            bool labels = true;
            switch (mode) {
            case COVERAGE_GRID_LENGTHS:
            case COVERAGE_GRID:
                if (mode == COVERAGE_GRID && origin_drawing) {
                    calculate_panels(dc, node, purpose);
                    labels = false;
                    break;
                }
                if (outdev_kind() == OUTDEV_DXF || rec.kind == SK_CONE || rec.kind == SK_BARREL ||
                    rec.kind == SK_DOME) {
                    dev_pen(dc, 2, 0, colour);
                    draw_plane_outlines(dc, node->offset_planes);
                }
                if (!screen() && planar) {
                    dev_pen(dc, 2, 0, colour);
                    draw_plane_slopes(dc, *node);
                }
                calculate_panels(dc, node,
                                 mode == COVERAGE_GRID ? PANEL_OP_GRID : PANEL_OP_LENGTHS);
                break;
            case COVERAGE_PLANES:
                dev_pen(dc, 2, 0, colour);
                draw_plane_outlines(dc, node->offset_planes);
                if (!screen() && planar) {
                    dev_pen(dc, 2, 0, colour);
                    draw_plane_slopes(dc, *node);
                }
                break;
            case COVERAGE_LAYOUT:
                dev_pen(dc, 2, 0, colour);
                draw_plane_outlines(dc, node->planes);
                if (planar) {
                    dev_pen(dc, 2, 0, colour);
                    if (arrows_ahead)
                        arrows_ahead->take(*node);
                    draw_plane_slopes(dc, *node);
                }
                break;
            default:
                labels = false;
                break;
            }
            if (labels && plane_labels && !origin_drawing) {
                dev_pen(dc, 3, 0, 0);
                draw_plane_labels(dc, *node);
            }
        }
        if (purpose == PURPOSE_PLAN && mode != COVERAGE_PLANES) {
            free_labelpoints();
            dev_pen(dc, 6, detail_color_setting(), 0);
            if (node && (!screen() || mode != COVERAGE_OUTLINE)) {
                DetailSegmentList segments;
                collect_edge_details(inf, *node, segments);
                merge_detail_segments(segments);
                draw_detail_segments(dc, segments);
            }
            draw_details(dc);
            free_labelpoints();
        }
        if (node && mode != COVERAGE_OUTLINE &&
            (screen() ? s.draw_polygonlengths : s.plot_polygonlengths) == 1) {
            dev_pen(dc, 3, 0, 0);
            draw_polygonlengths(dc, &node->planes);
        }
    };
    // A quote page's 2D view kept as its pixels: the kept pixels written
    // again, the sections whose drawings changed drawn again where they lie
    // (see KeptQuoteView).
    const auto draw_quote_view = [&] {
        KeptQuoteView& kept = kept_quote_view();
        std::string context = drawing_context(section_labels, plane_labels, mode, purpose, family_default, true);
        context += '\0';
        const std::string dc_key = gdi_dc_drawing_key(dc, false);
        context += dc_key;
        bool sound = !dc_key.empty();
        const SCREEN_MAP map(view_window());
        const LONG room = pen_room();
        std::vector<QuoteViewSection> now;
        now.reserve(kept.sections.size());
        const bool same_context = kept.layer && kept.context == context;
        g_quote_extents_ahead = 0;
        g_quote_extents_of_page = 0;
        for_sections([&](const SECT_REC& rec) {
            if (!sound || !shown(rec))
                return;
            QuoteViewSection v;
            v.number = rec.number;
            if (rec.kind != SK_CUTOUT && rec.kind != SK_INTERIOR)
                v.node = nodes.of(rec);
            if (v.node) {
                // A curved roof draws its offset planes' outlines besides.
                if (rec.kind == SK_CONE || rec.kind == SK_BARREL || rec.kind == SK_DOME) {
                    sound = false;
                    return;
                }
                v.drawing = kept_layout_drawing(*v.node, PANEL_OP_GRID);
                // The node draws the drawing it drew the last time: nothing
                // took it to change since its box was found (the box was
                // found in the drawing that drew or kept that drawing).
                const std::size_t at = now.size();
                if (same_context && at < kept.sections.size() && v.drawing != 0 &&
                    kept.sections[at].number == v.number && kept.sections[at].node == v.node &&
                    kept.sections[at].drawing == v.drawing)
                    v.box = kept.sections[at].box;
                else if (const CornerExtent* e = extents_ahead.of(v.node)) {
                    sound = quote_view_box(*v.node, *e, map, room, v.box);
                    ++g_quote_extents_ahead;
                    g_quote_extents_of_page += extents_ahead.of_page();
                } else {
                    sound = quote_view_box(*v.node, corner_extent(*v.node), map, room, v.box);
                }
            }
            now.push_back(v);
        });
        // Where the sections' drawings changed, before and now. A node to
        // be laid is drawn wherever it lies (its laying changes it as the
        // whole drawing's would), though it write no pixel.
        bool whole = !sound || !kept.layer || kept.context != context || kept.sections.size() != now.size();
        const bool lays = std::any_of(now.begin(), now.end(),
                                      [](const QuoteViewSection& v) { return v.node && v.drawing == 0; });
        RECT dirty{0, 0, 0, 0};
        for (std::size_t i = 0; !whole && i < now.size(); ++i) {
            const QuoteViewSection& was = kept.sections[i];
            const QuoteViewSection& is = now[i];
            if (was.number != is.number) {
                whole = true;
                break;
            }
            if (was.node == is.node && was.drawing == is.drawing && (is.drawing != 0 || !is.node) &&
                EqualRect(&was.box, &is.box))
                continue;
            UnionRect(&dirty, &dirty, &was.box);
            UnionRect(&dirty, &dirty, &is.box);
        }
        const auto draw = [&] { for_pass(PASS_PLANES, shown, planes_body); };
        // Drawn twice for its pixels: the second drawing lays again only
        // what the first could not keep, whose messages it showed.
        int runs = 0;
        const auto draw_again = [&] {
            if (runs++ == 0) {
                draw();
                return;
            }
            const HeldMessages shown_before;
            draw();
        };
        std::vector<std::size_t> drawn;
        if (whole) {
            // The pixels are taken as the sections are drawn, marked and
            // read within the sections' boxes only (their drawings write no
            // pixel outside them), so that the next drawing in this context
            // draws only what changed. Where a taking found them depending
            // on what lay below (drawn twice), the context is drawn once
            // and the next drawing in the context that follows takes them.
            kept.layer.reset();
            const bool after_plain = kept.plain && kept.context != context;
            if (kept.context != context)
                kept.plain = false;
            if (sound && !kept.plain && !after_plain) {
                RECT area{0, 0, 0, 0};
                for (const QuoteViewSection& v : now)
                    if (v.node)
                        UnionRect(&area, &area, &v.box);
                kept.layer = gdi_take_ink_layer_in(dc, area, draw_again);
                kept.plain = !kept.layer;
            } else {
                draw();
            }
            for (std::size_t i = 0; i < now.size(); ++i)
                drawn.push_back(i);
        } else if (IsRectEmpty(&dirty) && !lays) {
            if (!gdi_put_ink_layer(dc, *kept.layer)) {
                kept.layer.reset();
                draw();
            }
        } else {
            int most = 0;
            for (const QuoteViewSection& v : now)
                most = std::max(most, v.number);
            only.assign(static_cast<std::size_t>(most) + 1, 0);
            for (std::size_t i = 0; i < now.size(); ++i) {
                RECT common;
                if (now[i].node && (now[i].drawing == 0 || IntersectRect(&common, &now[i].box, &dirty))) {
                    only[static_cast<std::size_t>(now[i].number)] = 1;
                    drawn.push_back(i);
                }
            }
            if (!gdi_put_ink_layer_outside(dc, *kept.layer, {dirty})) {
                only.clear();
                kept.layer.reset();
                draw();
            } else if (!gdi_retake_ink_layer_in(dc, *kept.layer, dirty, draw_again)) {
                kept.layer.reset();
            }
            only.clear();
        }
        g_quote_sections_drawn = drawn.size();
        kept.context = std::move(context);
        if (sound && kept.layer) {
            // The sections drawn now draw again the drawings they kept.
            for (std::size_t i : drawn)
                if (now[i].node)
                    now[i].drawing = kept_layout_drawing(*now[i].node, PANEL_OP_GRID);
            kept.sections = std::move(now);
        } else {
            kept.layer.reset();
            kept.sections.clear();
        }
    };
    if (quote_kept)
        draw_quote_view();
    else
        for_pass(PASS_PLANES, shown, planes_body);
    if (arrows_ahead)
        arrows_ahead->close();
    forget_panels_laid_ahead();
    records.read_laid_nodes_beside();

    if (keeps_nothing) {
        // Every section drawn is copied out at the end (nothing was kept):
        // the room for the copies made ready meanwhile, off the program's
        // thread, is grown where the list came out larger than its room.
        dlist_copy_room_ahead();
    }
    if (purpose == PURPOSE_PLAN || purpose == PURPOSE_ALL) {
        for_pass(PASS_LABEL, shown, [&](const SECT_REC& rec) {
            dev_pen(dc, 0, 0, 0);
            if (section_labels)
                section_label(dc, rec, 1, extent_of(rec));
        });
    }
    if (pushed)
        fd_pop();
    const int result = draw_objects(dc, real_section, 1, section_labels, plane_labels, mode, purpose);
    unpainted.end();
    records.finish(clear);
    if (purpose == PURPOSE_QUOTE) {
        s.draw_slopetext = saved_text;
        s.draw_slopearrow = saved_arrow;
    }
    return result;
}
