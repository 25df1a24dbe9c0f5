// Dormers, dutch gables and eave extensions built as roof sections.
#include "editing/dormerbuild.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "planview/modes/inputpnt.h"
#include "planview/modes/outline_entry.h"
#include "planview/draw/viewmap.h"
#include "geometry/plan_scale.h"
#include "model/elevations.h"
#include "model/message.h"
#include "model/planview_hooks.h"
#include "model/points.h"
#include "model/shellhooks.h"
#include "model/secinfo.h"
#include "model/sectchains.h"
#include "model/sections.h"
#include "model/sectlimit.h"
#include "model/sectnames.h"
#include "model/settings.h"

namespace {

// Builds new roof sections from the answers held in a DORMER_STATE: corners and elevations are
// computed first, then a section is created, given its points and tied to its parent. Dormers and
// dutch gables become children of the section that was current, while eave extensions and the
// strip behind a gable's face join its chain. Creating a section makes it current, so each builder
// notes the parent's number beforehand, and finish_build returns to the parent. Overhangs come in
// inches and other lengths in feet, and world_units_per_foot scales them to plan coordinates.
constexpr double PI = 3.14159265358979323846;
// Roof angles are held in degrees: multiply by RAD before a trigonometric call, divide by it after
// an inverse one.
constexpr double RAD = PI / 180.0;
constexpr int MSG_NEGATIVE_POINT = 601;
constexpr int MAX_DETAIL_RUNS = 1000;

// The point d world units from p along bearing a.
PNT2D along(const PNT2D& p, double d, double a)
{
    PNT2D out = p;
    pnt_at_bearing(out, p, d, normalize_angle(a));
    out.flag = 0;
    return out;
}

PNT2D plan_of(const POINT_REC& p) { return PNT2D{p.x, p.y, 0}; }

// A corner the store can take: finite and not at a negative world
// coordinate (a negative x reads as a list marker).
bool corners_usable(std::initializer_list<PNT2D> corners)
{
    // The builders test their main corners before creating a section, so a refusal there leaves
    // the project unchanged. The message appears once, at the first bad corner.
    for (const PNT2D& c : corners)
        if (!std::isfinite(c.x) || !std::isfinite(c.y) || c.x < 0.0 || c.y < 0.0) {
            show_stringmsg(MSG_NEGATIVE_POINT, nullptr);
            return false;
        }
    return true;
}

// Appends the points to list `list` of the current section, each at
// elevation z with its edge angle and edge end type.
void add_points(int list, const std::vector<PNT2D>& pts, double z, const std::vector<double>& angles,
                int end_type)
{
    // New points go behind whatever the list already holds. angles needs an entry for each point;
    // angles[i] belongs to the edge from point i to the next one, and -1 marks an edge that does
    // not slope.
    int prev = get_last_pnt(list);
    for (std::size_t i = 0; i < pts.size(); ++i)
        prev = add_pnt(list, pts[i].x, pts[i].y, z, angles[i], 0.0, 0.0, end_type, prev, -1);
}

// Closes a low-area run of the current section.
void close_run(int list)
{
    add_pnt(list, SEPARATOR_X, -2.0, 0.0, 0.0, 0.0, 0.0, 0, get_last_pnt(list), -1);
}

// One detail run of the current section from a to b with a detail code.
void add_detail_run(const PNT2D& a, const PNT2D& b, int code)
{
    // Past the limit the run is dropped without a message, and the build goes on.
    if (count_details() >= MAX_DETAIL_RUNS)
        return;
    append_detail_run(a, b, static_cast<double>(code));
}

// The detail code of a default detail material of the defaults of the
// first section of number's connection chain: -1 none, -100 - material an
// explicit material.
int chain_detail_code(int number, int which)
{
    SECT_REC head;
    INF_REC info;
    if (s_get_rec(chain_head_number(number), head) == -1 || i_get_rec(head.info_index, info) == -1)
        return -1;
    return static_cast<int>(write_detail_code(info.detail_material[static_cast<std::size_t>(which)], true));
}

// The new section's edges drawn at once on the plan view: sloped edges in
// the low-area colour, unsloped ones in the colour of edges that do not
// slope (a barrel's front and back in the outline colour).
void draw_new_edges(const std::vector<PNT2D>& pts, const std::vector<double>& angles, bool barrel)
{
    HDC dc = init_mem_hdc(HDC_PLANVIEW, 330);
    if (!dc)
        return;
    const COLOR_SETTINGS& c = program_settings().colors;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        int colour = angles[i] != -1.0 ? c.lowarea : barrel ? c.outline : c.nulledge;
        draw_fixed_edge(dc, pts[i], pts[(i + 1) % pts.size()], colour, 0);
    }
    release_mem_hdc(dc, HDC_PLANVIEW, 330);
}

// The defaults record of the current section: its slope field and the
// dormer overhangs (inches).
void write_new_defaults(double slope, double side_overhang, double front_overhang)
{
    SECT_NODE* node = current_section();
    INF_REC info;
    if (!node || i_get_rec(node->rec.info_index, info) == -1)
        return;
    // The record is loaded, changed in three fields and stored, so the section's other defaults
    // stay as they were.
    info.outline_slope = slope;
    info.dormer_side_overhang = side_overhang;
    info.dormer_front_overhang = front_overhang;
    i_put_rec(node->rec.info_index, info);
}

// The current section becomes the last child of parent.
void link_last_child(int parent)
{
    SECT_NODE* node = current_section();
    SECT_REC prec;
    if (!node || s_get_rec(parent, prec) == -1) {
        show_message("Error(create_dormer) - Cannot find parent section");
        return;
    }
    int number = node->rec.number;
    if (prec.first_child == -1) {
        prec.first_child = static_cast<std::int16_t>(number);
        s_put_rec(parent, prec);
        return;
    }
    SECT_REC r;
    int at = prec.first_child;
    // Walks the siblings to the last one: with children 4 and 7 and new section 9, the record of 7
    // gets next_sibling 9. A sibling that points to itself counts as the last, and the guard ends
    // the walk if the links form a larger ring.
    for (std::size_t guard = 0; guard <= sec_list().size() && s_get_rec(at, r) != -1; ++guard) {
        if (r.next_sibling == -1 || r.next_sibling == at) {
            r.next_sibling = static_cast<std::int16_t>(number);
            s_put_rec(at, r);
            return;
        }
        at = r.next_sibling;
    }
}

// The current section as a Regular member placed in the tree and appended
// to the chain of section parent.
void join_parent_chain(int parent, double slope)
{
    // Works on the current section, so it has to follow create_named directly, before anything
    // else is made current.
    place_newsect(0, "");
    write_new_defaults(slope, 0.0, 0.0);
    if (SECT_NODE* node = current_section())
        append_chain(parent, node->rec.number);
}

// Creates the section named by the state (a copy: the store upper-cases
// it) of the kind; it becomes current.
bool create_named(const char* name, char kind)
{
    char buf[SECT_NAME_LEN + 1] = {};
    std::snprintf(buf, sizeof buf, "%s", name);
    return create_section(buf, kind) == 1;
}

// The end every wizard's build shares.
void finish_build(DORMER_STATE& st, int parent)
{
    fix_negative_elevations();
    // The build left the new section current; this returns to the parent, so the highlight and the
    // selection bar are refreshed for it.
    start_sec(0, parent);
    set_hilitesection();
    set_current_detail(-1);
    refill_selection_bar();
    project_changed();
    reset_refpoint_marked();
    st.step = DORMER_STEP_FINISHED;
    redraw_view(1, 1);
}

int create_dutchgable(DORMER_STATE& st);

}  // namespace

BARREL_ANGLES barrel_dormer_angles(double width, double height)
{
    BARREL_ANGLES out;
    out.height = height;
    // The negated test also catches a height that is not a number. The arc may be at most a half
    // circle, so a height outside 0 to width / 2 is replaced by width / 2, and the angles stay at
    // the values BARREL_ANGLES starts with.
    if (!(height > 0.0) || height > width / 2.0) {
        out.bad_height = true;
        out.height = width / 2.0;
        return out;
    }
    // Radius of the circle through both eaves and the crown. Width 10 and height 2 give r = (4 +
    // 25) / 4 = 7.25, so a1 = acos(5 / 7.25), about 46.4 degrees, and a2 about 133.6. A height of
    // 5 gives r = 5 and the half circle from 0 to 180.
    double r = (height * height + width * width / 4.0) / (2.0 * height);
    if (r == 0.0) {
        out.bad_height = true;
        out.height = width / 2.0;
        return out;
    }
    out.a1 = std::acos((width / 2.0) / r) / RAD;
    out.a2 = 180.0 - out.a1;
    out.a1 = std::fmin(normalize_angle(out.a1), 180.0);
    out.a2 = std::fmin(normalize_angle(out.a2), 180.0);
    return out;
}

DORMER_FIGURE dormer_figure(const DORMER_STATE& st)
{
    DORMER_FIGURE fig;
    const double s = world_units_per_foot();
    const double w = st.width, v = st.value, h = st.barrel_height;
    const double so = st.side_overhang / 12.0, fo = st.front_overhang / 12.0;
    const double z0 = st.edge_start.z;
    const double beta = st.edge_start.angle;
    const double tb = std::tan(beta * RAD);
    const double alpha = std::atan(st.slope / 12.0) / RAD;
    const double ta = st.slope / 12.0;
    const bool barrel = st.style == DS_BARREL, shed = st.style == DS_SHED, hip = st.style == DS_HIP;
    // e runs along the eave and in points from the eave up into the roof; adding 180 to either
    // reverses it.
    const double e = st.bearing, in = st.bearing + 270.0;

    // The front's distance from the eave, into the roof.
    PNT2D start = plan_of(st.edge_start), place{st.place_x, st.place_y, 0};
    double d = dist_along_bearing(start, place, normalize_angle(in)) / s;
    // With locators 2 and 3 the placed point lies inside the front corner by both overhangs, so
    // the front itself is nearer the eave by fo. The switch on locator below makes the same shift
    // on the plan.
    if (st.locator == 2 || st.locator == 3)
        d -= fo;
    fig.front = d;

    double z = v;
    // With specify 1, v is the level run from the front to where the dormer's eave, or the shed's
    // roof, meets the parent. With specify 2 it is the shed's length along its slope, or else the
    // ridge length. A gable with z0 10, tb 0.5, d 4, v 6, w 8 and ta 0.5 gets 10 + 0.5 * 10 - 2 =
    // 13. Any other value takes v as the elevation.
    if (st.specify == 1) {
        z = z0 + tb * (d + v) - (shed ? ta * v : 0.0);
    } else if (st.specify == 2) {
        if (shed)
            z = z0 + tb * (d + std::cos(alpha * RAD) * v) - std::sin(alpha * RAD) * v;
        else
            z = z0 + tb * (d + v + (hip ? w / 2.0 : 0.0)) - (barrel ? h : (w / 2.0) * ta);
    }
    fig.elevation = z;

    double depth = w;
    if (shed) {
        // Across the eave: the parent roof's line through the eave and the
        // shed roof's line through its front meet at the back.
        double m1 = bearing_slope(beta), m2 = bearing_slope(alpha);
        // Solves m1 * x = (z - z0) + m2 * (x - d) for x, the distance from the eave to the meeting
        // line. With z - z0 = 3, d = 4, m1 = 0.5 and m2 = 0.25, x is (3 - 1) / 0.25 = 8 and the
        // depth 4. Nearly parallel roofs do not meet usefully, so the depth stays at the width.
        if (std::fabs(m1 - m2) >= 0.0001) {
            double x;
            if (m1 == VERTICAL_SLOPE)
                x = 0.0;
            else if (m2 == VERTICAL_SLOPE)
                x = d;
            else
                x = ((z - z0) - m2 * d) / (m1 - m2);
            depth = x - d;
        }
    } else if (tb != 0.0) {
        double top = barrel ? z + h : z + (w / 2.0) * ta;
        // The ridge runs back level until the parent roof reaches its height. In the gable example
        // above the top is 13 + 2 = 15, so the depth is (15 - 10) / 0.5 - 4 = 6, the ridge length
        // asked for.
        depth = (top - z0) / tb - d;
    }
    // A roof that would meet the parent in front of the dormer, or nowhere, falls back to a depth
    // equal to the width.
    if (!std::isfinite(depth) || depth < 0.0)
        depth = w;
    if (shed)
        depth += 0.01;
    fig.depth = depth;

    PNT2D q = place;
    switch (st.locator) {
    case 1: q = along(place, w * s, e + 180.0); break;
    case 2: q = along(along(place, so * s, e + 180.0), fo * s, in + 180.0); break;
    case 3: q = along(along(along(place, so * s, e), fo * s, in + 180.0), w * s, e + 180.0); break;
    default: break;
    }
    fig.q = q;
    fig.f = along(q, w * s, e);
    fig.g = along(fig.f, depth * s, in);
    fig.k = along(q, depth * s, in);
    return fig;
}

int create_dormer(DORMER_STATE& st)
{
    if (st.kind == DK_DUTCHGABLE)
        return create_dutchgable(st);
    SECT_NODE* cur = current_section();
    if (!cur)
        return 0;
    const int parent = cur->rec.number;
    const bool barrel = st.style == DS_BARREL;

    BARREL_ANGLES arc;
    if (barrel) {
        arc = barrel_dormer_angles(st.width, st.barrel_height);
        if (arc.bad_height)
            show_message("WARNING: Bad Height; default angles of 0\xB0 and 180\xB0 will be used.");
        // Stored before dormer_figure runs, because the figure takes the barrel's rise from the
        // state.
        st.barrel_height = arc.height;
    }
    DORMER_FIGURE fig = dormer_figure(st);
    if (!std::isfinite(fig.elevation) || !corners_usable({fig.f, fig.g, fig.k, fig.q}))
        return 0;
    if (!create_named(st.name, barrel ? SK_BARREL_DORMER : SK_DORMER))
        return 0;

    const double alpha = std::atan(st.slope / 12.0) / RAD;
    // This order fixes what each angle index means: 0 is the side f-g, 1 the back g-k, 2 the side
    // k-q and 3 the front q-f. The angle lists below depend on it.
    const std::vector<PNT2D> corners{fig.f, fig.g, fig.k, fig.q};
    std::vector<double> outline_angles{alpha, alpha, alpha, alpha};
    if (barrel)
        outline_angles = {arc.a1, -1.0, arc.a2, -1.0};
    add_points(PL_OUTLINE, corners, fig.elevation, outline_angles, barrel ? 1 : 0);
    if (!barrel) {
        // Sides, back (along the parent roof), front.
        std::vector<double> low{alpha, -1.0, alpha, -1.0};
        // A hip also slopes up from its front, and a shed slopes from its front alone; the gable's
        // front stays upright at -1.
        if (st.style == DS_HIP)
            low = {alpha, -1.0, alpha, alpha};
        else if (st.style == DS_SHED)
            low = {-1.0, -1.0, -1.0, alpha};
        add_points(PL_LOWAREA, corners, fig.elevation, low, 1);
        close_run(PL_LOWAREA);
        draw_new_edges(corners, low, false);
    } else {
        draw_new_edges(corners, outline_angles, true);
    }
    link_last_child(parent);
    write_new_defaults(program_settings().addroof_slope, st.side_overhang, st.front_overhang);
    finish_build(st, parent);
    return 1;
}

namespace {

int create_dutchgable(DORMER_STATE& st)
{
    SECT_NODE* cur = current_section();
    if (!cur)
        return 0;
    const int parent = cur->rec.number;
    char parent_name[SECT_NAME_LEN + 1] = {};
    std::memcpy(parent_name, cur->rec.name, sizeof parent_name);
    const double s = world_units_per_foot();
    const PNT2D es = plan_of(st.edge_start), ee = plan_of(st.edge_end);
    const double beta = st.edge_start.angle, gamma = st.edge_end.angle, z0 = st.edge_start.z;
    const double b = pnt_bearing(es, ee), n = normalize_angle(b + 270.0);
    const double m1 = 12.0 * std::tan(beta * RAD), m2 = 12.0 * std::tan(gamma * RAD);
    const double big_l = pnt_distance(es, ee);
    // Plan distance from the eave to the apex of the hip end, where the end's slope m1 and the
    // sides' slope m2 reach the same height. Length 24 with m1 = 12 and m2 = 6 gives 24 * 6 / 24 =
    // 6.
    const double big_u = big_l * m2 / (2.0 * m1);
    const double v = st.value, f = s * st.front_overhang / 12.0;

    double u = 0.0, w = 0.0;
    // Each case finds u, the plan distance from face to apex, and w, the face's width, tied by w =
    // 2 * u * m1 / m2. The value is a sloping side's length in case 3, the level setback from the
    // eave in case 1, the setback measured up the slope in case 2 and the width otherwise. For the
    // hip end above, a level setback of 2 gives u = 4 and w = 16.
    switch (st.specify) {
    case 3:
        w = 2.0 * s * v * std::cos(std::atan(m2 / 12.0));
        u = w * m2 / (2.0 * m1);
        break;
    case 1:
        u = big_u - s * v;
        w = 2.0 * u * m1 / m2;
        break;
    case 2:
        u = big_u - s * v * std::cos(beta * RAD) + (f > 0.0 ? f : 0.0);
        w = 2.0 * u * m1 / m2;
        break;
    default:
        w = s * v;
        u = w * m2 / (2.0 * m1);
        break;
    }
    if (!std::isfinite(u) || !std::isfinite(w) || !std::isfinite(big_u) || u <= 0.0 || w <= 0.0) {
        show_message("The dutch gable's face would lie past the apex of the hip end: it was not built.");
        return 0;
    }
    if (u > big_u) {
        show_message("The dutch gable's face would lie beyond the eave of the hip end: it was not built.");
        return 0;
    }

    PNT2D mid{(es.x + ee.x) / 2.0, (es.y + ee.y) / 2.0, 0};
    PNT2D apex = along(mid, big_u, n);
    PNT2D as = along(apex, w / 2.0, b), at = along(apex, w / 2.0, b + 180.0);
    PNT2D ar = along(as, u, n + 180.0), au = along(at, u, n + 180.0);
    // The face stands on the hip end's slope, so its base rises with the setback: 2 feet in at 45
    // degrees puts it 2 feet above z0.
    const double zf = z0 + (big_u - u) * std::tan(beta * RAD) / s;
    if (!std::isfinite(zf) || !corners_usable({ar, as, at, au}))
        return 0;

    // The strip of the front overhang behind the face.
    bool strip = false;
    PNT2D t{}, u2{}, l{}, m{};
    if (f > 0.0) {
        t = along(ar, f, n);
        u2 = along(au, f, n);
        // l and m are where the hip lines from the face's corners to the apex cross the strip's
        // back edge. Without both crossings, as when the overhang reaches past the apex, the strip
        // is left out and the gable is still built.
        strip = seg_intersect(l, ar, apex, t, u2) == 1 && seg_intersect(m, au, apex, t, u2) == 1 &&
                corners_usable({t, u2, l, m});
    }
    int headwall = -1;
    if (strip && program_settings().dutchgable_dodetails)
        headwall = chain_detail_code(parent, ADI_HEADWALL);

    if (!create_named(st.name, SK_DORMER))
        return 0;
    const std::vector<PNT2D> face{ar, as, at, au};
    add_points(PL_OUTLINE, face, zf, {gamma, gamma, gamma, gamma}, 0);
    const std::vector<double> low{gamma, -1.0, gamma, -1.0};
    add_points(PL_LOWAREA, face, zf, low, 1);
    close_run(PL_LOWAREA);
    draw_new_edges(face, low, false);
    link_last_child(parent);
    write_new_defaults(program_settings().addroof_slope, 0.0, 0.0);

    // The limit is asked again because the gable itself has just taken a section.
    if (strip && !section_limit_reached()) {
        char name[SECT_NAME_LEN + 1] = {};
        make_unique_name(name, parent_name);
        if (create_named(name, SK_REGULAR)) {
            // The outline narrows from the face to l-m along the hip lines, while the low area is
            // the full rectangle ar, t, u2, au, sloping from its front edge au-ar alone.
            add_points(PL_OUTLINE, {ar, l, m, au}, zf, {beta, beta, beta, beta}, 0);
            const std::vector<double> strip_low{-1.0, -1.0, -1.0, beta};
            add_points(PL_LOWAREA, {ar, t, u2, au}, zf, strip_low, 1);
            if (program_settings().dutchgable_dodetails)
                add_detail_run(l, m, headwall);
            draw_new_edges({ar, t, u2, au}, strip_low, false);
            join_parent_chain(parent, program_settings().addroof_slope);
        }
    }
    finish_build(st, parent);
    return 1;
}

}  // namespace

int create_eaveextension(DORMER_STATE& st)
{
    SECT_NODE* cur = current_section();
    if (!cur)
        return 0;
    const int parent = cur->rec.number;
    const double s = world_units_per_foot();
    // With specify 1 the length is measured down the slope, so its level part is used: 10 feet at
    // slope 12 is about 7.07 on the plan.
    const double len = st.specify == 1 ? st.value * std::cos(std::atan(st.slope / 12.0)) : st.value;
    const double w = st.width;
    if (!(len > 0.0) || !(w > 0.0))
        return 0;
    const PNT2D es = plan_of(st.edge_start), ee = plan_of(st.edge_end);
    const double b = pnt_bearing(es, ee);
    const double beta = st.edge_start.angle, alpha = std::atan(st.slope / 12.0) / RAD, z0 = st.edge_start.z;

    PNT2D p0{st.place_x, st.place_y, 0};
    if (st.locator == 1)
        p0 = along(p0, w * s, b + 180.0);
    PNT2D p3 = along(p0, w * s, b);
    // b + 90 points away from the roof, opposite to the b + 270 that leads into it. The outer edge
    // therefore drops below the eave: 2 feet out at slope 6 lowers it by 1 foot.
    PNT2D p1 = along(p0, len * s, b + 90.0), p2 = along(p3, len * s, b + 90.0);
    const double ze = z0 - len * st.slope / 12.0;
    if (!std::isfinite(ze) || !corners_usable({p0, p1, p2, p3}))
        return 0;

    // These runs belong to the parent, so they are added while it is still current, before
    // create_named.
    if (program_settings().eaveextension_dodetails) {
        int eave = chain_detail_code(parent, ADI_EAVE);
        int transition = chain_detail_code(parent, ADI_TRANSITION);
        // The part of the eave the extension covers, as distances from the
        // eave's start: runs are kept on the eave.
        double length = pnt_distance(es, ee);
        double t0 = dist_along_bearing(es, p0, b), t3 = t0 + w * s;
        // The extension may overhang either end of the eave, so its span is clipped. On an eave of
        // 30, a span from -5 to 7 covers 0 to 7, which leaves an eave run from 30 to 7 and none at
        // the start.
        double lo = std::fmax(t0, 0.0), hi = std::fmin(t3, length);
        bool covers = hi > lo;
        PNT2D c0 = along(es, lo, b), c3 = along(es, hi, b);
        // Only a change of pitch at the old eave makes a transition; equal slopes carry on as one
        // plane and get no run here.
        if (!within_tol(beta, alpha, 0.001)) {
            add_detail_run(ee, es, -1);
            if (transition != -1 && covers)
                add_detail_run(c3, c0, transition);
        }
        if (eave != -1) {
            if (!covers) {
                add_detail_run(ee, es, eave);
            } else {
                if (!pnts_equal(ee, c3) && hi < length)
                    add_detail_run(ee, c3, eave);
                if (!pnts_equal(c0, es) && lo > 0.0)
                    add_detail_run(c0, es, eave);
            }
        }
    }

    if (!create_named(st.name, SK_REGULAR)) {
        start_sec(0, parent);
        return 0;
    }
    const std::vector<PNT2D> corners{p0, p1, p2, p3};
    add_points(PL_OUTLINE, corners, ze, {alpha, alpha, alpha, alpha}, 0);
    // Edge 1, p1-p2, is the new outer eave and the one that slopes; edge 3, p3-p0, lies against
    // the parent roof.
    const std::vector<double> low{-1.0, alpha, -1.0, -1.0};
    add_points(PL_LOWAREA, corners, ze, low, 1);
    draw_new_edges(corners, low, false);
    join_parent_chain(parent, st.slope);
    finish_build(st, parent);
    return 1;
}
