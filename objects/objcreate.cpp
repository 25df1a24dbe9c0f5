/*
 * Creates planes, holes, details and groups, and makes plain and mirrored copies of them. An add
 * builds a complete record with a new id and an automatic name, appends it to the shared object
 * lists and hands back the id. Copies run through the adds and then overwrite the defaults with
 * the source's values, taking owned objects along; mirrors copy first, reflect the copy in place
 * and shift it off negative coordinates. Adds choose owners from the lists as they stand, so
 * groups should exist before planes, and planes before holes and details.
 */
#include "objects/objcreate.h"

#include <algorithm>
#include <new>
#include <vector>

#include "geometry/plan_scale.h"
#include "geometry/plantests.h"
#include "model/message.h"
#include "objects/editpoints.h"
#include "objects/grouptemplate.h"
#include "objects/objlists.h"
#include "objects/objnames.h"
#include "objects/objpick.h"
#include "objects/objsettings.h"

namespace {

// Appends a record; an allocation failure shows message 501 with the
// routine's name and adds nothing.
template <class Rec>
int append(std::vector<Rec>& list, const Rec& rec, const char* routine)
{
    try {
        list.push_back(rec);
    } catch (const std::bad_alloc&) {
        show_stringmsg(MSG_OUT_OF_MEMORY, routine);
        return 0;
    }
    return 1;
}

// Fills a record's outline from the caller's points. The count is clamped to the record's own
// storage, so surplus points are dropped and a negative count becomes 0. The box is computed from
// the points kept; later containment tests take it along with them, so the two must change
// together.
template <class Rec>
void take_points(Rec& r, int count, const PNT2D* points)
{
    const int limit = static_cast<int>(r.points.size());
    r.count = std::clamp(count, 0, limit);
    for (int i = 0; i < r.count; ++i)
        r.points[i] = PNT2D{points[i].x, points[i].y, 0};
    r.box = polygon_extents(r.count, r.points.data());
}

}  // namespace

// Derives a slope direction at right angles to the first edge, pointing out of the polygon. Under
// 2 points it returns 0 with direction 0.
int polygon_default_slopedir(int count, const PNT2D* points, double& direction)
{
    direction = 0.0;
    if (count < 2 || !points)
        return 0;
    const PNT2D& a = points[0];
    const PNT2D& b = points[1];
    const PNT2D mid{(a.x + b.x) / 2.0, (a.y + b.y) / 2.0, 0};
    const double turned = normalize_angle(pnt_bearing(a, b) + 90.0);
    PNT2D probe;
    pnt_at_bearing(probe, mid, world_units_per_foot(), turned);
    // The probe lies one foot from the edge's middle. If it falls inside the polygon, the
    // direction is turned round: an edge of bearing 0 gives 90, and with the probe inside the
    // result is 270.
    direction = pnt_in_polygon(probe.x, probe.y, points, count) ? normalize_angle(turned + 180.0) : turned;
    return 1;
}

// Picks the plane that contains the most of the given points. It returns 0, with plane_id -1, only
// when there are no planes.
int objects_find_ownerplane(int count, const PNT2D* points, int& plane_id)
{
    plane_id = -1;
    const auto& planes = object_lists().planes;
    if (planes.empty())
        return 0;
    // Starting at -1 lets a plane with no points inside win, so an outline lying outside every
    // plane still gets the first one as owner. The strict comparison keeps the earlier plane on a
    // tie: with 2, 3 and 3 points inside, the second plane is chosen.
    int best = -1;
    for (const auto& p : planes) {
        int n = 0;
        for (int i = 0; i < count; ++i)
            if (polygon_contains_point(points[i].x, points[i].y, p.count, p.points.data(), p.box))
                ++n;
        if (n > best) {
            best = n;
            plane_id = p.id;
        }
    }
    return 1;
}

// A new plane goes to the first group in the list, or to none (-1), and takes its slope from the
// settings. The id is handed out only after the append succeeded, so a caller never gets the id of
// a plane that is not in the list.
int objects_add_plane(int count, const PNT2D* points, int& id)
{
    id = -1;
    PLANEOBJ_REC r;
    r.id = objects_new_id();
    auto& l = object_lists();
    r.owner_group = l.groups.empty() ? -1 : l.groups.front().id;
    objects_autoname(OBJ_PLANE, r.name);
    take_points(r, count, points);
    r.slope = object_settings().defaultslope;
    // Uses the points and count that take_points kept, so it has to follow that call.
    polygon_default_slopedir(r.count, r.points.data(), r.slope_direction);
    if (!l.groups.empty()) {
        const GROUPTEMPLATE_REC& c = l.groups.front().coverage;
        // A customized type in the group's coverage is not passed on; the plane then keeps the
        // default of its record.
        if (c.partial_type != PARTIAL_CUSTOMIZED)
            r.partial_type = c.partial_type;
        if (c.sequence_type != SEQUENCE_CUSTOMIZED)
            r.sequence_type = c.sequence_type;
    }
    if (!append(l.planes, r, "objects_add_plane"))
        return 0;
    id = r.id;
    return 1;
}

int objects_add_hole(int count, const PNT2D* points, int& id)
{
    id = -1;
    HOLEOBJ_REC r;
    r.id = objects_new_id();
    objects_autoname(OBJ_HOLE, r.name);
    take_points(r, count, points);
    // The owner is found by position at creation. Callers that know the owner, such as the copy
    // routines, overwrite it afterwards.
    objects_find_ownerplane(r.count, r.points.data(), r.owner_plane);
    if (!append(object_lists().holes, r, "objects_add_hole"))
        return 0;
    id = r.id;
    return 1;
}

int objects_add_detail(int count, const PNT2D* points, int& id)
{
    id = -1;
    DETAILOBJ_REC r;
    r.id = objects_new_id();
    r.detail_material = 0;
    objects_autoname(OBJ_DETAIL, r.name);
    take_points(r, count, points);
    objects_find_ownerplane(r.count, r.points.data(), r.owner_plane);
    if (!append(object_lists().details, r, "objects_add_detail"))
        return 0;
    id = r.id;
    return 1;
}

int objects_add_group(const char* template_name, int& id)
{
    id = -1;
    GROUPOBJ_REC r;
    r.id = objects_new_id();
    objects_autoname(OBJ_GROUP, r.name);
    // The coverage set here is what later planes read from the first group for their partial and
    // sequence types.
    objects_grouptemplate_get(1, template_name, r.coverage);
    if (!append(object_lists().groups, r, "objects_add_group"))
        return 0;
    id = r.id;
    return 1;
}

// Only groups use template_name, and only the other kinds use count and points. An unknown kind
// returns 0 with id -1.
int objects_add(int kind, const char* template_name, int count, const PNT2D* points, int& id)
{
    id = -1;
    switch (kind) {
    case OBJ_PLANE: return objects_add_plane(count, points, id);
    case OBJ_HOLE: return objects_add_hole(count, points, id);
    case OBJ_DETAIL: return objects_add_detail(count, points, id);
    case OBJ_GROUP: return objects_add_group(template_name, id);
    default: return 0;
    }
}

// ---- Copies ------------------------------------------------------------------------

int objects_copy_hole(int id, int& new_id)
{
    new_id = -1;
    HOLEOBJ_REC src;
    // The source is read into a local record first, because the append may reallocate the list and
    // move the records in it.
    if (!objects_get_hole(id, src) || !objects_add_hole(src.count, src.points.data(), new_id))
        return 0;
    // The copy has the same points as its source, but the add guesses the owner from positions;
    // with overlapping planes that could differ, so the source's owner is restored.
    find_hole(new_id)->owner_plane = src.owner_plane;
    return 1;
}

int objects_copy_detail(int id, int& new_id)
{
    new_id = -1;
    DETAILOBJ_REC src;
    if (!objects_get_detail(id, src) || !objects_add_detail(src.count, src.points.data(), new_id))
        return 0;
    DETAILOBJ_REC* d = find_detail(new_id);
    d->owner_plane = src.owner_plane;
    d->detail_material = src.detail_material;
    return 1;
}

// Copies a plane together with the holes and details it owns. The id and name come from the add,
// while the remaining settings are carried over one by one below, so a new field of the plane
// record is copied only if it is added there. A child that cannot be copied is left out and the
// result is still 1.
int objects_copy_plane(int id, int& new_id)
{
    new_id = -1;
    PLANEOBJ_REC src;
    if (!objects_get_plane(id, src) || !objects_add_plane(src.count, src.points.data(), new_id))
        return 0;
    PLANEOBJ_REC* p = find_plane(new_id);
    p->owner_group = src.owner_group;
    p->slope = src.slope;
    p->slope_direction = src.slope_direction;
    p->elevation = src.elevation;
    p->partial_type = src.partial_type;
    p->partial_offset = src.partial_offset;
    p->sequence_type = src.sequence_type;
    p->sequence_index = src.sequence_index;
    p->tile_offset = src.tile_offset;

    auto& l = object_lists();
    // The ids are collected before any copying, because each copy appends to the list being
    // searched. That could invalidate the loop's iterators, and a new copy at first bears the
    // source plane's id as owner and would match as well.
    std::vector<int> holes, details;
    for (auto& h : l.holes)
        if (h.owner_plane == id)
            holes.push_back(h.id);
    for (auto& d : l.details)
        if (d.owner_plane == id)
            details.push_back(d.id);
    for (int h : holes) {
        int copy = -1;
        // objects_copy_hole gives the copy the source's owner, so it must be moved to the new
        // plane here, or the old plane would own both.
        if (objects_copy_hole(h, copy))
            find_hole(copy)->owner_plane = new_id;
    }
    for (int d : details) {
        int copy = -1;
        if (objects_copy_detail(d, copy))
            find_detail(copy)->owner_plane = new_id;
    }
    return 1;
}

// The default template only serves to create the record; its coverage is replaced by the source's
// at once. The planes follow with their own holes and details, again from ids collected
// beforehand, since each plane copy extends the plane list.
int objects_copy_group(int id, int& new_id)
{
    new_id = -1;
    GROUPOBJ_REC src;
    if (!objects_get_group(id, src) || !objects_add_group(GROUPTEMPLATE_DEFAULT, new_id))
        return 0;
    find_group(new_id)->coverage = src.coverage;
    std::vector<int> planes;
    for (auto& p : object_lists().planes)
        if (p.owner_group == id)
            planes.push_back(p.id);
    for (int p : planes) {
        int copy = -1;
        if (objects_copy_plane(p, copy))
            find_plane(copy)->owner_group = new_id;
    }
    return 1;
}

int objects_copy(int id, int kind, int& new_id)
{
    new_id = -1;
    switch (kind) {
    case OBJ_PLANE: return objects_copy_plane(id, new_id);
    case OBJ_HOLE: return objects_copy_hole(id, new_id);
    case OBJ_DETAIL: return objects_copy_detail(id, new_id);
    case OBJ_GROUP: return objects_copy_group(id, new_id);
    default: return 0;
    }
}

// ---- Mirrored copies -----------------------------------------------------------------

void objects_mirror_points(int count, PNT2D* points, const PNT2D& a, const PNT2D& b, double& min_x, double& min_y)
{
    // The minimums start at 0, so they report only how far the mirrored points go below zero.
    // Points with x from 40 to 90 give 0, not 40.
    min_x = 0.0;
    min_y = 0.0;
    for (int i = 0; i < count; ++i) {
        mir_pnt(points[i], a, b);
        min_x = std::min(min_x, points[i].x);
        min_y = std::min(min_y, points[i].y);
    }
}

namespace {

// Gathers the lowest coordinates over several outlines, so that all parts of a copy can be moved
// by one common shift. Like the minimums it is fed, it never rises above 0.
struct Lowest {
    double x = 0.0;
    double y = 0.0;
    void add(double mx, double my)
    {
        x = std::min(x, mx);
        y = std::min(y, my);
    }
};

template <class Rec>
void mirror_rec(Rec& r, const PNT2D& a, const PNT2D& b, Lowest& low)
{
    double mx, my;
    objects_mirror_points(r.count, r.points.data(), a, b, mx, my);
    // Mirroring moves the points, so the box from the copy no longer fits and is computed again.
    r.box = polygon_extents(r.count, r.points.data());
    low.add(mx, my);
}

// Mirrors a plane copy with the holes and details it owns.
void mirror_plane_copy(int plane_id, const PNT2D& a, const PNT2D& b, Lowest& low)
{
    PLANEOBJ_REC* p = find_plane(plane_id);
    if (!p)
        return;
    // The slope direction is mirrored as an arrow: two points along it are reflected and their
    // bearing is taken again. Mirrored in a line of bearing 30, a slope of 90 becomes 2 * 30 - 90
    // = -30, that is 330. The starting point does not matter, as reflection treats parallel arrows
    // alike.
    const PNT2D origin{1000.0, 1000.0, 0};
    PNT2D ahead;
    pnt_at_bearing(ahead, origin, 100.0, p->slope_direction);
    PNT2D o = origin;
    mir_pnt(o, a, b);
    mir_pnt(ahead, a, b);
    p->slope_direction = pnt_bearing(o, ahead);
    mirror_rec(*p, a, b, low);
    auto& l = object_lists();
    for (auto& h : l.holes)
        if (h.owner_plane == plane_id)
            mirror_rec(h, a, b, low);
    for (auto& d : l.details)
        if (d.owner_plane == plane_id)
            mirror_rec(d, a, b, low);
}

// Moves a mirrored copy off negative coordinates.
void shift_copy(int id, int kind, const Lowest& low)
{
    // An axis that went negative is moved so that its lowest coordinate lands on 100: a low of -30
    // gives a shift of 130. An axis that stayed at 0 or above is not moved.
    const double sx = low.x < 0.0 ? 100.0 - low.x : 0.0;
    const double sy = low.y < 0.0 ? 100.0 - low.y : 0.0;
    if (sx != 0.0 || sy != 0.0) {
        int negative = 0;
        objects_move(id, kind, sx, sy, 0, negative);
    }
}

}  // namespace

int objects_mirror_hole(int id, const PNT2D& a, const PNT2D& b, int& new_id)
{
    if (!objects_copy_hole(id, new_id))
        return 0;
    Lowest low;
    // The record was just added by the copy, so the lookup finds it. The source stays untouched,
    // since only the copy is reflected.
    mirror_rec(*find_hole(new_id), a, b, low);
    shift_copy(new_id, OBJ_HOLE, low);
    return 1;
}

int objects_mirror_detail(int id, const PNT2D& a, const PNT2D& b, int& new_id)
{
    if (!objects_copy_detail(id, new_id))
        return 0;
    Lowest low;
    mirror_rec(*find_detail(new_id), a, b, low);
    shift_copy(new_id, OBJ_DETAIL, low);
    return 1;
}

int objects_mirror_plane(int id, const PNT2D& a, const PNT2D& b, int& new_id)
{
    if (!objects_copy_plane(id, new_id))
        return 0;
    Lowest low;
    mirror_plane_copy(new_id, a, b, low);
    shift_copy(new_id, OBJ_PLANE, low);
    return 1;
}

int objects_mirror_group(int id, const PNT2D& a, const PNT2D& b, int& new_id)
{
    if (!objects_copy_group(id, new_id))
        return 0;
    // One Lowest covers every plane of the group along with its holes and details, and the shift
    // comes once at the end. Shifting plane by plane would move them by different amounts and pull
    // the roof apart.
    Lowest low;
    std::vector<int> planes;
    for (auto& p : object_lists().planes)
        if (p.owner_group == new_id)
            planes.push_back(p.id);
    for (int p : planes)
        mirror_plane_copy(p, a, b, low);
    shift_copy(new_id, OBJ_GROUP, low);
    return 1;
}

int objects_mirror(int id, int kind, const PNT2D& a, const PNT2D& b, int& new_id)
{
    new_id = -1;
    switch (kind) {
    case OBJ_PLANE: return objects_mirror_plane(id, a, b, new_id);
    case OBJ_HOLE: return objects_mirror_hole(id, a, b, new_id);
    case OBJ_DETAIL: return objects_mirror_detail(id, a, b, new_id);
    case OBJ_GROUP: return objects_mirror_group(id, a, b, new_id);
    default: return 0;
    }
}
