/*
 * Collects 3-D detail segments and turns their lengths into piece and item quantities.
 * add_detail_segment stretches a stored segment over an overlapping one or puts the new one at the
 * head of the list, and merge_detail_segments then joins what meets end to end. insert_details
 * reads the finished list and has to come last: pieces are rounded segment by segment, so a run
 * left in two parts would be rounded twice.
 */
#include "estimating/detailpieces.h"

#include <cmath>
#include <cstdio>

#include "estimating/accessories.h"
#include "geometry/conventions.h"
#include "materials/details.h"
#include "materials/items.h"
#include "model/message.h"

namespace {

constexpr double EPS = geom::EPS;
// Half an inch in feet (0.5 / 12), the slack allowed when a run is cut into pieces.
constexpr double HALF_INCH = 0.0416666667;
int g_run_counter = -1;

V3D_POINT dir_of(const DETAIL_SEGMENT& s) { return vec_sub(s.to, s.from); }

bool on_segment(const DETAIL_SEGMENT& s, const V3D_POINT& p) { return pnt_on_segment(dir_of(s), s.from, p) >= 0.0; }

// Dot product of the two segments' unit directions.
double direction_dot(const V3D_POINT& a, const V3D_POINT& b) { return vec_dot(vec_unit(a), vec_unit(b)); }

bool same_point(const V3D_POINT& a, const V3D_POINT& b) { return vec_distance(a, b) < EPS; }

// Copies the position only. The start point carries the bend angle in its fourth component, which
// has to survive when a merge moves the ends.
void set_xyz(V3D_POINT& target, const V3D_POINT& source)
{
    target.x = source.x;
    target.y = source.y;
    target.z = source.z;
}

bool same_class(const DETAIL_SEGMENT& a, const DETAIL_SEGMENT& b)
{
    return a.material == b.material && a.kind == b.kind && a.run == b.run &&
           std::fabs(a.angle() - b.angle()) < EPS;
}

// Merges n into q when they overlap; true when n is taken up by q.
bool merge_into(DETAIL_SEGMENT& q, const DETAIL_SEGMENT& n)
{
    const bool a_on = on_segment(q, n.from);
    const bool b_on = on_segment(q, n.to);
    const bool qs_on = on_segment(n, q.from);
    const bool qe_on = on_segment(n, q.to);
    // With neither end of n on q, n either misses q or covers it whole; q's start lying on n tells
    // the two apart.
    if (!a_on && !b_on) {
        if (!qs_on)
            return false;
        set_xyz(q.from, n.from);
        set_xyz(q.to, n.to);
    } else if (!a_on && b_on) {
        // Only n's end lies on q. If q's start is off n, n runs against q past its far end: q 0 to
        // 10 with n 15 to 8 becomes 0 to 15. Otherwise n covers q's start, and n -5 to 3 gives -5
        // to 10.
        if (!qs_on) {
            set_xyz(q.to, n.from);
        } else {
            set_xyz(q.from, n.from);
            if (qe_on)
                set_xyz(q.to, n.to);
        }
    } else if (a_on && !b_on) {
        if (!qs_on)
            set_xyz(q.to, n.to);
        else if (!qe_on)
            set_xyz(q.from, n.to);
        else {
            set_xyz(q.from, n.from);
            set_xyz(q.to, n.to);
        }
    }
    return true;
}

}  // namespace

void reset_detail_run_counter() { g_run_counter = -1; }
int& detail_run_counter() { return g_run_counter; }

void add_detail_segment(DetailSegmentList& list, double fx, double fy, double fz, double tx, double ty,
                        double tz, int material, int kind, double angle, int run)
{
    DETAIL_SEGMENT n;
    n.from = {fx, fy, fz, angle};
    n.to = {tx, ty, tz, 0.0};
    n.material = material;
    n.kind = kind;
    n.run = run;
    // Rejected before the loop, because a segment without length has no unit direction to compare.
    if (material < 0 || vec_length(dir_of(n)) < EPS)
        return;
    for (DETAIL_SEGMENT& q : list) {
        // The absolute value lets edges drawn in opposite directions merge too.
        if (!same_class(q, n) || std::fabs(direction_dot(dir_of(q), dir_of(n))) <= geom::PARALLEL_COS)
            continue;
        if (merge_into(q, n))
            return;
    }
    list.push_front(n);
}

DetailSegmentList& merge_detail_segments(DetailSegmentList& list)
{
    for (auto p = list.begin(); p != list.end(); ++p) {
        bool joined = true;
        while (joined) {
            joined = false;
            for (auto s = list.begin(); s != list.end(); ++s) {
                if (s == p || !same_class(*p, *s))
                    continue;
                const double dot = direction_dot(dir_of(*p), dir_of(*s));
                bool join = false;
                if (dot > geom::PARALLEL_COS) {
                    if (same_point(p->from, s->to)) {
                        set_xyz(p->from, s->from);
                        join = true;
                    } else if (same_point(p->to, s->from)) {
                        set_xyz(p->to, s->to);
                        join = true;
                    }
                } else if (dot < -geom::PARALLEL_COS) {
                    if (same_point(p->from, s->from)) {
                        set_xyz(p->from, s->to);
                        join = true;
                    } else if (same_point(p->to, s->to)) {
                        set_xyz(p->to, s->from);
                        join = true;
                    }
                }
                if (join) {
                    // p must stay valid here, so the list type has to keep its other iterators
                    // across an erase. The scan then restarts, since p's new end may meet a
                    // segment already passed; each join removes one element, so this ends.
                    list.erase(s);
                    joined = true;
                    break;
                }
            }
        }
    }
    return list;
}

void insert_details(V3D_SECTLIST& node, const DetailSegmentList& segments)
{
    opn_detail();
    opn_item();
    for (const DETAIL_SEGMENT& seg : segments) {
        DETAIL_REC rec;
        if (seg.material < 0 || get_detail_rec(seg.material, rec) != 1)
            continue;
        const double L = rec.length, O = rec.overlap;
        if (L - O <= 0) {
            char text[120];
            std::snprintf(text, sizeof text,
                          "ERROR(insert_details): Bad length and/or overlap for detail material %d.", seg.material);
            show_message(text);
            continue;
        }
        const double a = vec_length(dir_of(seg));
        // Example with L = 10, O = 0.5, a = 25: c is 14.96, two steps of 9.5 give s = 19 and k =
        // 2, the remaining 6 makes f = 2.6, and g becomes 3.
        const double c = a - L - HALF_INCH;
        double s = 0.0;
        int k = 0;
        while (c > 0 && s < c) {
            s += L - O;
            ++k;
        }
        double f = a - s > L - HALF_INCH ? k + 1.0 : k + (a - s) / L;
        double g = std::trunc(f);
        if (f - g > HALF_INCH)
            g += 1.0;
        // A positive run never takes less than one piece.
        if (f > 0.0 && g < 1.0)
            g = 1.0;
        // The fraction stands only if the offcut is long enough to use again: in the example (3 -
        // 2.6) * 10 = 4 feet. Otherwise whole pieces are counted.
        if (!(rec.reuse_extra == 'Y' && (g - f) * L >= rec.reuse_length - HALF_INCH))
            f = g;
        merge_details(node.details, REPORT_DETAIL_NODE{seg.material, a, f, seg.angle()});

        for (int i = 0; i < rec.accessory_count && i < DETAIL_REC::MAX_ACCESSORIES; ++i) {
            const auto k2 = static_cast<std::size_t>(i);
            ITEM_REC item;
            if (rec.accessory_ids[k2] < 0 || get_item_rec(rec.accessory_ids[k2], item) != 1)
                continue;
            int kind = 0, ignore_angle = 1;
            get_detailitem_unit(rec.accessory_unit[k2], kind);
            get_detailitem_angleflag(rec.accessory_unit[k2], ignore_angle);
            const double q = rec.accessory_qty[k2];
            // Kind 1 counts by length, 2 by area, 3 by hundreds of area, the rest by piece. With a
            // = 25, width 2, q = 3 and f = 2.6 that is 75, 150, 1.5 or 7.8.
            double quantity = kind == 1   ? a * q
                              : kind == 2 ? a * rec.width * q
                              : kind == 3 ? a * rec.width * q * 0.01
                                          : f * q;
            if (item.type == 'D')
                quantity = round_discrete(quantity);
            // An item that ignores the angle is passed with -1, so its quantities are not split by
            // bend angle.
            merge_items(node.details_aux,
                        REPORT_ITEM_NODE{rec.accessory_ids[k2], quantity, ignore_angle ? -1.0 : seg.angle()});
        }
    }
    cls_detail();
    cls_item();
}
