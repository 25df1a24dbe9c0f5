/*
 * Decides which object, corner or edge lies under a screen pixel, and which object a repeated pick
 * takes next. A pixel becomes a pick box in world units through the mapping set with
 * set_objects_viewmap; until then screen and world units are the same. Two tests build on that
 * box: polygon_hittest looks for a corner or edge, while polygon_pixel_inside also accepts the
 * interior. The searches run them over object_lists(), and objects_pick keeps its last pick there
 * too, so its result depends on the call before.
 */
#include "objects/objpick.h"

#include <algorithm>
#include <cmath>

#include "geometry/plantests.h"
#include "model/settings.h"
#include "objects/objlists.h"

namespace {

void identity_to_world(std::int32_t sx, std::int32_t sy, double& x, double& y)
{
    x = sx;
    y = sy;
}
void identity_length(std::int32_t pixels, double& length) { length = pixels; }

// Both mappings start as the identity and go back to it on null, so the pick functions call them
// without a check. The setter below may be null and is checked before use.
ScreenToWorld g_to_world = identity_to_world;
ConvertToWorld g_length_to_world = identity_length;
RefPointSetter g_refpoint_setter = nullptr;
PNT2D g_last_refpoint{-1.0, -1.0, 0};

bool point_in_box(const PNT2D& p, const PNT2D& lo, const PNT2D& hi)
{
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y;
}

// A segment meets the box when an end lies in it or it crosses a side.
bool segment_meets_box(const PNT2D& a, const PNT2D& b, const PNT2D& lo, const PNT2D& hi)
{
    // Needed apart from the side tests: a segment that lies wholly in the box crosses no side.
    if (point_in_box(a, lo, hi) || point_in_box(b, lo, hi))
        return true;
    const PNT2D c1{lo.x, lo.y, 0}, c2{lo.x, hi.y, 0}, c3{hi.x, hi.y, 0}, c4{hi.x, lo.y, 0};
    const PNT2D* sides[4][2] = {{&c1, &c2}, {&c1, &c4}, {&c3, &c4}, {&c3, &c2}};
    for (auto& s : sides) {
        PNT2D cross;
        if (seg_intersect(cross, a, b, *s[0], *s[1]) == 1)
            return true;
    }
    return false;
}

bool boxes_overlap(const PNT2D& lo, const PNT2D& hi, const OBJ_BOX& box)
{
    return !(hi.x < box.xmin || lo.x > box.xmax || hi.y < box.ymin || lo.y > box.ymax);
}

// The pick box test of the plan view on a closed polygon (two points make
// one segment, one point is a point).
bool pick_polygon_at(std::int32_t px, std::int32_t py, int count, const PNT2D* points)
{
    if (count <= 0)
        return false;
    // The interior is tested at the exact pixel; the pick box below then catches a pixel just
    // outside the outline. Fewer than three points enclose nothing, so they go straight to the
    // box.
    if (count > 2) {
        double x = 0.0, y = 0.0;
        g_to_world(px, py, x, y);
        if (pnt_in_polygon(x, y, points, count))
            return true;
    }
    PNT2D lo, hi;
    objects_pickbox(px, py, lo, hi);
    if (count == 1)
        return point_in_box(points[0], lo, hi);
    for (int i = 0; i < count; ++i) {
        if (point_in_box(points[i], lo, hi) || segment_meets_box(points[i], points[(i + 1) % count], lo, hi))
            return true;
    }
    return false;
}

template <class Rec>
int hittest_rec(const Rec* r, std::int32_t px, std::int32_t py, int edges, int& i, int& j)
{
    i = j = -1;
    if (!r)
        return 0;
    return polygon_hittest(px, py, edges, r->count, r->points.data(), r->box, i, j);
}

template <class Rec>
int hit_rec(const Rec* r, std::int32_t px, std::int32_t py)
{
    if (!r)
        return 0;
    return polygon_pixel_inside(px, py, r->count, r->points.data(), r->box);
}

}  // namespace

void set_objects_viewmap(ScreenToWorld to_world, ConvertToWorld length_to_world)
{
    g_to_world = to_world ? to_world : identity_to_world;
    g_length_to_world = length_to_world ? length_to_world : identity_length;
}

void set_objects_refpoint_setter(RefPointSetter setter) { g_refpoint_setter = setter; }

PNT2D objects_last_refpoint() { return g_last_refpoint; }

// Half the side of the pick box in pixels: a selectboxsize of 3 gives (12 + 8) / 2 = 10, a box
// from 10 pixels left to 10 pixels right of the pointer.
int objects_pickbox_half() { return (program_settings().selectboxsize * 4 + 8) / 2; }

void objects_pickbox(std::int32_t px, std::int32_t py, PNT2D& lo, PNT2D& hi)
{
    const int h = objects_pickbox_half();
    double x1, y1, x2, y2;
    g_to_world(px - h, py - h, x1, y1);
    g_to_world(px + h, py + h, x2, y2);
    // Sorted per axis because the mapping may flip one: where world y grows upwards, the upper
    // screen corner has the larger y, and the box tests need lo below hi.
    lo = PNT2D{std::min(x1, x2), std::min(y1, y2), 0};
    hi = PNT2D{std::max(x1, x2), std::max(y1, y2), 0};
}

// Returns the first corner or edge in point order that meets the pick box, not the nearest. An
// edge gives its two ends in i and j, with count 4 the last one being 3 and 0. A corner leaves j
// at -1, so j must not be used as an index when edges is 0; a miss leaves both at -1.
int polygon_hittest(std::int32_t px, std::int32_t py, int edges, int count, const PNT2D* points, const OBJ_BOX& box,
                    int& i, int& j)
{
    i = j = -1;
    PNT2D lo, hi;
    objects_pickbox(px, py, lo, hi);
    // The stored box rejects far polygons before their points are walked, so it has to be kept in
    // step with the points.
    if (count <= 0 || !boxes_overlap(lo, hi, box))
        return 0;
    for (int k = 0; k < count; ++k) {
        if (edges) {
            int n = (k + 1) % count;
            if (segment_meets_box(points[k], points[n], lo, hi)) {
                i = k;
                j = n;
                return 1;
            }
        } else if (point_in_box(points[k], lo, hi)) {
            i = k;
            return 1;
        }
    }
    return 0;
}

int polygon_pixel_inside(std::int32_t px, std::int32_t py, int count, const PNT2D* points, const OBJ_BOX& box)
{
    double x = 0.0, y = 0.0, h = 0.0;
    g_to_world(px, py, x, y);
    g_length_to_world(objects_pickbox_half(), h);
    h = std::fabs(h);
    // Widened by half a pick box, since a pixel that far outside can still touch the outline. A
    // negative h would shrink the box instead, hence the fabs above.
    if (x < box.xmin - h || x > box.xmax + h || y < box.ymin - h || y > box.ymax + h)
        return 0;
    return pick_polygon_at(px, py, count, points) ? 1 : 0;
}

int polygon_contains_point(double x, double y, int count, const PNT2D* points, const OBJ_BOX& box)
{
    if (count <= 0 || x < box.xmin || x > box.xmax || y < box.ymin || y > box.ymax)
        return 0;
    if (count > 2 && pnt_in_polygon(x, y, points, count))
        return 1;
    const PNT2D p{x, y, 0};
    // A corner counts as contained whatever pnt_in_polygon says about border points, so a polygon
    // contains its own corners.
    for (int i = 0; i < count; ++i)
        if (pnts_equal(p, points[i]))
            return 1;
    return 0;
}

int objects_rect_touches_polygon(int count, const PNT2D* points, const OBJ_BOX& box, const PNT2D& c1,
                                 const PNT2D& c2)
{
    const PNT2D lo{std::min(c1.x, c2.x), std::min(c1.y, c2.y), 0};
    const PNT2D hi{std::max(c1.x, c2.x), std::max(c1.y, c2.y), 0};
    if (count <= 0 || !boxes_overlap(lo, hi, box))
        return 0;
    // Three cases in turn: the rectangle holds the whole polygon, a rectangle corner lies in the
    // polygon, or two sides cross. The first two are needed because one shape wholly inside the
    // other has no crossing sides.
    if (box.xmin >= lo.x && box.xmax <= hi.x && box.ymin >= lo.y && box.ymax <= hi.y)
        return 1;
    const PNT2D corners[4] = {{lo.x, lo.y, 0}, {lo.x, hi.y, 0}, {hi.x, hi.y, 0}, {hi.x, lo.y, 0}};
    if (count > 2)
        for (auto& c : corners)
            if (pnt_in_polygon(c.x, c.y, points, count))
                return 1;
    for (int i = 0; i < count; ++i) {
        const PNT2D& a = points[i];
        const PNT2D& b = points[(i + 1) % count];
        for (int s = 0; s < 4; ++s) {
            PNT2D cross;
            if (seg_intersect(cross, a, b, corners[s], corners[(s + 1) % 4]) == 1)
                return 1;
        }
    }
    return 0;
}

// Goes by the corners of the first plane. Two planes with the same corners lie inside each other,
// and a plane lies inside itself.
int objects_plane_inside(int plane_id, int other_id)
{
    const PLANEOBJ_REC* p = find_plane(plane_id);
    const PLANEOBJ_REC* o = find_plane(other_id);
    if (!p || !o)
        return 0;
    for (int i = 0; i < p->count; ++i)
        if (!polygon_contains_point(p->points[i].x, p->points[i].y, o->count, o->points.data(), o->box))
            return 0;
    return 1;
}

int objects_hittest_plane(int id, std::int32_t px, std::int32_t py, int edges, int& i, int& j)
{
    return hittest_rec(find_plane(id), px, py, edges, i, j);
}
int objects_hittest_hole(int id, std::int32_t px, std::int32_t py, int edges, int& i, int& j)
{
    return hittest_rec(find_hole(id), px, py, edges, i, j);
}
int objects_hittest_detail(int id, std::int32_t px, std::int32_t py, int edges, int& i, int& j)
{
    return hittest_rec(find_detail(id), px, py, edges, i, j);
}

int objects_hittest_group(int group_id, std::int32_t px, std::int32_t py, int edges, int first_only, int details,
                          int& count, std::vector<OBJWALK_ENTRY>& entries)
{
    count = 0;
    entries.clear();
    if (!find_group(group_id))
        return 0;
    auto& l = object_lists();
    auto in_group = [&](int plane_id) {
        const PLANEOBJ_REC* p = find_plane(plane_id);
        return p && p->owner_group == group_id;
    };
    // false when the walk is to stop.
    auto add = [&](int id, int kind, int i, int j) {
        entries.push_back({id, kind, edges, i, j});
        ++count;
        // Stops at the first hit on request and at OBJWALK_MAX_HITS otherwise. A stop means at
        // least one hit, which is why the loops return 1 there.
        return !(first_only || count >= OBJWALK_MAX_HITS);
    };
    int i, j;
    for (auto& p : l.planes)
        if (p.owner_group == group_id && polygon_hittest(px, py, edges, p.count, p.points.data(), p.box, i, j))
            if (!add(p.id, OBJ_PLANE, i, j))
                return 1;
    for (auto& h : l.holes)
        if (in_group(h.owner_plane) && polygon_hittest(px, py, edges, h.count, h.points.data(), h.box, i, j))
            if (!add(h.id, OBJ_HOLE, i, j))
                return 1;
    if (details)
        for (auto& d : l.details)
            if (in_group(d.owner_plane) && polygon_hittest(px, py, edges, d.count, d.points.data(), d.box, i, j))
                if (!add(d.id, OBJ_DETAIL, i, j))
                    return 1;
    return count > 0 ? 1 : 0;
}

int objects_hittest_any(std::int32_t px, std::int32_t py, int edges, int skip_id, int skip_kind, int& id, int& kind,
                        int& i, int& j)
{
    id = -1;
    kind = OBJ_NONE;
    i = j = -1;
    auto& l = object_lists();
    auto try_list = [&](auto& list, int k) {
        for (auto& r : list) {
            if (r.id == skip_id && k == skip_kind)
                continue;
            if (polygon_hittest(px, py, edges, r.count, r.points.data(), r.box, i, j)) {
                id = r.id;
                kind = k;
                return true;
            }
        }
        return false;
    };
    // The order gives planes precedence over holes and holes over details; || stops at the first
    // hit, so its i and j stay.
    if (try_list(l.planes, OBJ_PLANE) || try_list(l.holes, OBJ_HOLE) || try_list(l.details, OBJ_DETAIL))
        return 1;
    i = j = -1;
    return 0;
}

int objects_plane_hit(int id, std::int32_t px, std::int32_t py) { return hit_rec(find_plane(id), px, py); }
int objects_hole_hit(int id, std::int32_t px, std::int32_t py) { return hit_rec(find_hole(id), px, py); }
// A detail is hit at its outline and not in its interior, unlike planes and holes.
int objects_detail_hit(int id, std::int32_t px, std::int32_t py)
{
    const DETAILOBJ_REC* d = find_detail(id);
    if (!d)
        return 0;
    int i, j;
    return polygon_hittest(px, py, 1, d->count, d->points.data(), d->box, i, j);
}

// A group has no outline of its own: it is hit where one of its planes is. Holes and details are
// not asked.
int objects_group_hit(int id, std::int32_t px, std::int32_t py)
{
    if (!find_group(id))
        return 0;
    for (auto& p : object_lists().planes)
        if (p.owner_group == id && polygon_pixel_inside(px, py, p.count, p.points.data(), p.box))
            return 1;
    return 0;
}

int objects_find_hole_at(std::int32_t px, std::int32_t py, int& id)
{
    id = -1;
    for (auto& h : object_lists().holes) {
        if (polygon_pixel_inside(px, py, h.count, h.points.data(), h.box)) {
            id = h.id;
            return 1;
        }
    }
    return 0;
}

int objects_find_plane_at(std::int32_t px, std::int32_t py, int& id)
{
    id = -1;
    for (auto& p : object_lists().planes) {
        if (!polygon_pixel_inside(px, py, p.count, p.points.data(), p.box))
            continue;
        // Keeps the innermost plane: a later one takes over when it lies inside the one held so
        // far. With B inside A the result is B in either list order; of planes that do not contain
        // one another the earlier stays.
        if (id < 0 || objects_plane_inside(p.id, id))
            id = p.id;
    }
    if (id >= 0)
        return 1;
    // A pixel that hits no plane may still hit a hole, which then stands for the plane that owns
    // it.
    int hole = -1;
    if (objects_find_hole_at(px, py, hole)) {
        const HOLEOBJ_REC* h = find_hole(hole);
        if (h && find_plane(h->owner_plane)) {
            id = h->owner_plane;
            return 1;
        }
    }
    return 0;
}

int objects_find_group_at(std::int32_t px, std::int32_t py, int& id)
{
    id = -1;
    int plane = -1;
    if (!objects_find_plane_at(px, py, plane))
        return 0;
    const PLANEOBJ_REC* p = find_plane(plane);
    if (!p || !find_group(p->owner_group))
        return 0;
    id = p->owner_group;
    return 1;
}

// ---- objects_pick ------------------------------------------------------------------

namespace {

// Candidates of one kind, the last object of the list first.
struct Candidates {
    std::vector<int> ids;
    bool contains(int id) const { return std::find(ids.begin(), ids.end(), id) != ids.end(); }
    int first() const { return ids.empty() ? -1 : ids.front(); }
    // The candidate behind id, the last followed by the first.
    int next_after(int id) const
    {
        // With ids 7, 4, 2 the one after 2 is 7. A lone candidate comes back as its own successor,
        // so callers check for two or more first.
        auto it = std::find(ids.begin(), ids.end(), id);
        if (it == ids.end())
            return -1;
        ++it;
        return it == ids.end() ? ids.front() : *it;
    }
    template <class Pred>
    int first_where(Pred pred) const
    {
        for (int id : ids)
            if (pred(id))
                return id;
        return -1;
    }
};

template <class Rec, class Hit>
Candidates collect(const std::vector<Rec>& list, Hit hit)
{
    Candidates c;
    // Putting each hit at the front turns list order round: hits 2, 4, 7 are stored as 7, 4, 2.
    for (auto& r : list)
        if (hit(r.id))
            c.ids.insert(c.ids.begin(), r.id);
    return c;
}

int plane_group(int plane_id)
{
    const PLANEOBJ_REC* p = find_plane(plane_id);
    return p ? p->owner_group : -1;
}

}  // namespace

// Repeated picks at one spot walk through the objects there, guided by the last pick kept in the
// lists. Starting with no earlier pick, and with a group, its one plane and a hole in it all hit,
// successive calls give the group, the plane, the hole, the plane, the hole. With no hole they
// give the group, the plane, the group again.
int objects_pick(std::int32_t px, std::int32_t py, int& id, int& kind)
{
    auto& l = object_lists();
    const Candidates groups = collect(l.groups, [&](int g) { return objects_group_hit(g, px, py); });
    const Candidates planes = collect(l.planes, [&](int p) { return objects_plane_hit(p, px, py); });
    const Candidates holes = collect(l.holes, [&](int h) { return objects_hole_hit(h, px, py); });
    const Candidates details = collect(l.details, [&](int d) { return objects_detail_hit(d, px, py); });

    id = -1;
    kind = OBJ_NONE;
    if (groups.ids.empty() && planes.ids.empty() && holes.ids.empty() && details.ids.empty()) {
        // Forgets the last pick, so that the next hit starts again from the group.
        l.pick_id = -1;
        l.pick_kind = OBJ_NONE;
        return 0;
    }

    auto choose = [&](int cid, int ckind) {
        if (cid < 0)
            return false;
        id = cid;
        kind = ckind;
        return true;
    };
    auto hole_of = [](int h) {
        const HOLEOBJ_REC* r = find_hole(h);
        return r ? r->owner_plane : -1;
    };
    auto detail_of = [](int d) {
        const DETAILOBJ_REC* r = find_detail(d);
        return r ? r->owner_plane : -1;
    };

    const int last = l.pick_id;
    bool picked = false;
    if (last >= 0) {
        switch (l.pick_kind) {
        case OBJ_GROUP:
            if (groups.contains(last)) {
                picked = choose(planes.first_where([&](int p) { return plane_group(p) == last; }), OBJ_PLANE);
                if (!picked && groups.ids.size() >= 2)
                    picked = choose(groups.next_after(last), OBJ_GROUP);
            }
            break;
        case OBJ_PLANE:
            if (planes.contains(last)) {
                // Goes down into the plane, holes before details. With neither, it moves on to the
                // next plane hit.
                picked = choose(holes.first_where([&](int h) { return hole_of(h) == last; }), OBJ_HOLE) ||
                         choose(details.first_where([&](int d) { return detail_of(d) == last; }), OBJ_DETAIL);
                if (!picked && planes.ids.size() >= 2)
                    picked = choose(planes.next_after(last), OBJ_PLANE);
            } else {
                // The pixel has left the last plane, so a plane of the same group is taken
                // directly, without going through the group again. Ungrouped planes give -1;
                // without the test on g they would match one another as if they shared a group.
                const int g = plane_group(last);
                if (g >= 0)
                    picked = choose(planes.first_where([&](int p) { return plane_group(p) == g; }), OBJ_PLANE);
            }
            break;
        case OBJ_HOLE:
        case OBJ_DETAIL: {
            const bool is_hole = l.pick_kind == OBJ_HOLE;
            const int owner = is_hole ? hole_of(last) : detail_of(last);
            // The last object is no longer in the lists or has no owner, so the choice starts over
            // below.
            if (owner < 0)
                break;
            const Candidates& same = is_hole ? holes : details;
            const Candidates& other = is_hole ? details : holes;
            auto owner_of = [&](bool hole_list, int x) { return hole_list ? hole_of(x) : detail_of(x); };
            const int same_kind = is_hole ? OBJ_HOLE : OBJ_DETAIL;
            const int other_kind = is_hole ? OBJ_DETAIL : OBJ_HOLE;
            const bool last_is_candidate = same.contains(last);
            // Another object of the same kind and plane comes first, then one of the other kind.
            // With holes 7 and 4 of one plane both hit, a last pick of 7 gives 4.
            picked = choose(same.first_where([&](int x) {
                             return owner_of(is_hole, x) == owner && (!last_is_candidate || x != last);
                         }),
                            same_kind) ||
                     choose(other.first_where([&](int x) { return owner_of(!is_hole, x) == owner; }), other_kind);
            // With no sibling to take, goes back up to the owning plane, or to a plane of its
            // group when the owner is not hit.
            if (!picked && planes.contains(owner))
                picked = choose(owner, OBJ_PLANE);
            if (!picked) {
                const int g = plane_group(owner);
                if (g >= 0)
                    picked = choose(planes.first_where([&](int p) { return plane_group(p) == g; }), OBJ_PLANE);
            }
            break;
        }
        default:
            break;
        }
    }
    if (!picked) {
        // At least one candidate list is not empty here, so this chain finds something, and id is
        // valid when it is stored as the last pick for the next call.
        picked = choose(groups.first(), OBJ_GROUP) || choose(planes.first(), OBJ_PLANE) ||
                 choose(holes.first(), OBJ_HOLE) || choose(details.first(), OBJ_DETAIL);
    }
    l.pick_id = id;
    l.pick_kind = kind;
    return 1;
}

// ---- Object points -------------------------------------------------------------------

namespace {

template <class Rec>
int pick_point_in(const std::vector<Rec>& list, std::int32_t px, std::int32_t py, int edges, PNT2D& a, PNT2D& b)
{
    for (auto& r : list) {
        int i, j;
        if (polygon_hittest(px, py, edges, r.count, r.points.data(), r.box, i, j)) {
            a = PNT2D{r.points[i].x, r.points[i].y, 0};
            // In corner mode j is -1, so it is not used as an index and b is left as it was.
            if (edges)
                b = PNT2D{r.points[j].x, r.points[j].y, 0};
            return 1;
        }
    }
    return 0;
}

}  // namespace

int objects_pick_planepoint(std::int32_t px, std::int32_t py, int edges, PNT2D& a, PNT2D& b)
{
    return pick_point_in(object_lists().planes, px, py, edges, a, b);
}
int objects_pick_holepoint(std::int32_t px, std::int32_t py, int edges, PNT2D& a, PNT2D& b)
{
    return pick_point_in(object_lists().holes, px, py, edges, a, b);
}
int objects_pick_detailpoint(std::int32_t px, std::int32_t py, int edges, PNT2D& a, PNT2D& b)
{
    return pick_point_in(object_lists().details, px, py, edges, a, b);
}

int objects_pick_point(std::int32_t px, std::int32_t py, int edges, PNT2D& a, PNT2D& b)
{
    // Short-circuiting keeps the first hit: a and b from a plane are not overwritten by a hole at
    // the same spot.
    return objects_pick_planepoint(px, py, edges, a, b) || objects_pick_holepoint(px, py, edges, a, b) ||
                   objects_pick_detailpoint(px, py, edges, a, b)
               ? 1
               : 0;
}

int objects_firstpoint(int id, int kind, PNT2D& point)
{
    point = PNT2D{};
    auto first_of = [&](const auto* r) {
        if (!r || r->count <= 0)
            return 0;
        point = PNT2D{r->points[0].x, r->points[0].y, 0};
        return 1;
    };
    switch (kind) {
    case OBJ_PLANE: return first_of(find_plane(id));
    case OBJ_HOLE: return first_of(find_hole(id));
    case OBJ_DETAIL: return first_of(find_detail(id));
    case OBJ_GROUP:
        if (!find_group(id))
            return 0;
        for (auto& p : object_lists().planes)
            if (p.owner_group == id)
                return first_of(&p);
        return 0;
    default: return 0;
    }
}

void refpoint_to_currentobject()
{
    int id = -1, kind = OBJ_NONE;
    get_currentobject(id, kind);
    // Survives when there is no current object; otherwise objects_firstpoint overwrites it, with
    // PNT2D{} if the object has no points.
    PNT2D p{-1.0, -1.0, 0};
    if (id >= 0)
        objects_firstpoint(id, kind, p);
    // Stored before the setter runs, so a setter that calls objects_last_refpoint gets the new
    // point.
    g_last_refpoint = p;
    if (g_refpoint_setter)
        g_refpoint_setter(p.x, p.y);
}
