/*
 * Keeps the open project's planes, holes, details and groups in one static struct and serves
 * lookups, deletes, point edits, moves, rotations and extents by object id and kind. Ownership
 * runs through ids: holes and details name a plane, a plane names a group, so work on an owner
 * searches the lists for its members. Each plane, hole and detail carries a bounding box derived
 * from its points; code that changes points must refresh it, because the extents are built from
 * the boxes alone. A second static struct holds the lists while another project's objects are
 * read.
 */
#include "objects/objlists.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "model/message.h"
#include "objects/editpoints.h"
#include "objects/objnames.h"

const char* objkind_word(int kind)
{
    switch (kind) {
    case OBJ_PLANE: return "Plane";
    // The wording for a hole matches the default name CUTOUT that objects_load_hole gives.
    case OBJ_HOLE: return "Cutout";
    case OBJ_DETAIL: return "Detail";
    case OBJ_GROUP: return "Group";
    default: return "";
    }
}

void objname_set(char (&name)[OBJ_NAME_SIZE], const char* text)
{
    // When text fills all OBJ_NAME_LEN characters, strncpy writes no terminator; the zero fill
    // supplies it, provided OBJ_NAME_SIZE is the larger of the two. A null text leaves an empty
    // name.
    std::memset(name, 0, sizeof name);
    if (text)
        std::strncpy(name, text, OBJ_NAME_LEN);
}

OBJ_BOX polygon_extents(int count, const PNT2D* points)
{
    // Returned with its defaults when there are no points, so callers need not test for an empty
    // polygon.
    OBJ_BOX box;
    if (count > 0 && points)
        pnts_extents(count, points, box.xmin, box.ymin, box.xmax, box.ymax);
    return box;
}

namespace {

// There is a single parking place: parking a second time before restoring would overwrite the
// first set.
OBJECT_LISTS g_parked;

// Returns the first match in list order, so ids have to be unique; objects_new_id provides for
// that.
template <class Rec>
Rec* find_in(std::vector<Rec>& list, int id)
{
    for (auto& r : list)
        if (r.id == id)
            return &r;
    return nullptr;
}

template <class Rec>
int get_from(std::vector<Rec>& list, int id, Rec& out)
{
    Rec* r = find_in(list, id);
    if (!r)
        return 0;
    // out is written only on a hit, so on 0 the caller's record keeps its contents.
    out = *r;
    return 1;
}

// Replaces the whole record, id and box included. The box is not recomputed here, so whoever
// changed points in a copy has to hand it back with a matching box.
template <class Rec>
int put_into(std::vector<Rec>& list, int id, const Rec& rec)
{
    Rec* r = find_in(list, id);
    if (!r)
        return 0;
    *r = rec;
    return 1;
}

// An id that is not in the list is no error, which is why the delete functions return 1 either
// way.
template <class Rec>
void erase_id(std::vector<Rec>& list, int id)
{
    auto it = std::find_if(list.begin(), list.end(), [id](const Rec& r) { return r.id == id; });
    if (it != list.end())
        list.erase(it);
}

template <class Rec>
void rebox(Rec& r)
{
    // To be called after every change to points or count; all stored boxes are expected to agree
    // with the points.
    r.box = polygon_extents(r.count, r.points.data());
}

}  // namespace

OBJECT_LISTS& object_lists()
{
    // The initialiser runs once, on the first call. objects_install_namecheck must not call
    // object_lists() itself, since entering the initialisation of the same static again is
    // undefined behaviour.
    static OBJECT_LISTS lists = [] {
        // Section names and object names share one name space: from now
        // on the section name check sees the objects too.
        objects_install_namecheck();
        return OBJECT_LISTS{};
    }();
    return lists;
}

// The find functions return null for an unknown id. Their pointers lead into the vectors and
// become invalid once a record is added to or erased from that list, so they are for short use
// only.
PLANEOBJ_REC* find_plane(int id) { return find_in(object_lists().planes, id); }
HOLEOBJ_REC* find_hole(int id) { return find_in(object_lists().holes, id); }
DETAILOBJ_REC* find_detail(int id) { return find_in(object_lists().details, id); }
GROUPOBJ_REC* find_group(int id) { return find_in(object_lists().groups, id); }

int objects_get_plane(int id, PLANEOBJ_REC& rec) { return get_from(object_lists().planes, id, rec); }
int objects_get_hole(int id, HOLEOBJ_REC& rec) { return get_from(object_lists().holes, id, rec); }
int objects_get_detail(int id, DETAILOBJ_REC& rec) { return get_from(object_lists().details, id, rec); }
int objects_get_group(int id, GROUPOBJ_REC& rec) { return get_from(object_lists().groups, id, rec); }
int objects_put_plane(int id, const PLANEOBJ_REC& rec) { return put_into(object_lists().planes, id, rec); }
int objects_put_hole(int id, const HOLEOBJ_REC& rec) { return put_into(object_lists().holes, id, rec); }
int objects_put_detail(int id, const DETAILOBJ_REC& rec) { return put_into(object_lists().details, id, rec); }
int objects_put_group(int id, const GROUPOBJ_REC& rec) { return put_into(object_lists().groups, id, rec); }

int objects_delete_hole(int id)
{
    erase_id(object_lists().holes, id);
    return 1;
}

int objects_delete_detail(int id)
{
    erase_id(object_lists().details, id);
    return 1;
}

int objects_delete_plane(int id)
{
    auto& l = object_lists();
    erase_id(l.planes, id);
    // Members go even if the plane itself was not found, so no hole or detail is left pointing at
    // this id.
    std::erase_if(l.holes, [id](const HOLEOBJ_REC& h) { return h.owner_plane == id; });
    std::erase_if(l.details, [id](const DETAILOBJ_REC& d) { return d.owner_plane == id; });
    return 1;
}

int objects_delete_group(int id)
{
    auto& l = object_lists();
    erase_id(l.groups, id);
    // The ids are collected first because objects_delete_plane erases from the very list being
    // walked, which would invalidate the loop.
    std::vector<int> owned;
    for (auto& p : l.planes)
        if (p.owner_group == id)
            owned.push_back(p.id);
    for (int pid : owned)
        objects_delete_plane(pid);
    return 1;
}

int objects_delete(int id, int kind)
{
    switch (kind) {
    case OBJ_PLANE: return objects_delete_plane(id);
    case OBJ_HOLE: return objects_delete_hole(id);
    case OBJ_DETAIL: return objects_delete_detail(id);
    case OBJ_GROUP: return objects_delete_group(id);
    // Only an unknown kind gives 0; a known kind gives 1 whether or not the id existed.
    default: return 0;
    }
}

int objects_get_ownergroup(int id, int kind, int& group_id)
{
    group_id = -1;
    // Holes and details are traced to their plane, and the plane to its group: a hole owned by
    // plane 3, itself owned by group 1, yields group 1.
    int plane_id = -1;
    switch (kind) {
    case OBJ_GROUP:
        if (!find_group(id))
            return 0;
        group_id = id;
        return 1;
    case OBJ_PLANE:
        plane_id = id;
        break;
    case OBJ_HOLE:
        if (auto* h = find_hole(id))
            plane_id = h->owner_plane;
        break;
    case OBJ_DETAIL:
        if (auto* d = find_detail(id))
            plane_id = d->owner_plane;
        break;
    default:
        return 0;
    }
    auto* p = find_plane(plane_id);
    // An owner id alone is not enough. The group must still exist, otherwise the object counts as
    // having none and group_id stays -1.
    if (!p || !find_group(p->owner_group))
        return 0;
    group_id = p->owner_group;
    return 1;
}

int objects_id_unused(int id)
{
    // All four kinds share one range of ids, so a plane and a hole never get the same number from
    // objects_new_id.
    return !find_plane(id) && !find_hole(id) && !find_detail(id) && !find_group(id);
}

int objects_new_id()
{
    // Gives the lowest free id from 0: with 0, 1 and 3 in use it returns 2, so ids of deleted
    // objects come back. Nothing is reserved; a second call before the new record is added returns
    // the same id.
    int id = 0;
    while (!objects_id_unused(id))
        ++id;
    return id;
}

void set_currentobject(int id, int kind)
{
    auto& l = object_lists();
    l.current_id = id;
    // A negative id means no current object, whatever kind was passed. Whether the id exists is
    // not checked.
    l.current_kind = id < 0 ? OBJ_NONE : kind;
}

void get_currentobject(int& id, int& kind)
{
    auto& l = object_lists();
    id = l.current_id;
    kind = l.current_kind;
}

void objects_free()
{
    // Replaces the whole struct, so the current object is reset with the lists. Parked lists are
    // not touched.
    object_lists() = OBJECT_LISTS{};
}

void objects_swap_lists(int restore)
{
    auto& l = object_lists();
    if (restore) {
        l = std::move(g_parked);
        // A moved-from vector has no guaranteed contents, so the source is explicitly reset, here
        // and in the parking branch.
        g_parked = OBJECT_LISTS{};
    } else {
        g_parked = std::move(l);
        l = OBJECT_LISTS{};
    }
}

// ---- Point edits -------------------------------------------------------------

namespace {

template <class Rec>
int setpoint(Rec* r, int index, double x, double y)
{
    // r is null when the find function knew no such id, so callers can pass its result on
    // unchecked.
    if (!r || index < 0 || index >= r->count)
        return 0;
    r->points[index].x = x;
    r->points[index].y = y;
    rebox(*r);
    return 1;
}

template <class Rec>
int insertpoint(Rec* r, int index, double x, double y, int& full)
{
    full = 0;
    if (!r)
        return 0;
    // The limit is the size of the record's own point array, so one template serves kinds of
    // different capacity.
    const int limit = static_cast<int>(r->points.size());
    // Tested before the index: a full polygon reports full even for an index that would be refused
    // anyway.
    if (r->count >= limit) {
        full = 1;
        return 0;
    }
    // The new point goes behind index, and -1 puts it in front of the first.
    if (index < -1 || index >= r->count)
        return 0;
    // Shifts from the end backwards so that no point is overwritten before it is copied. With
    // count 3 and index 0, points 2 and 1 move to 3 and 2, the new one becomes point 1 and count
    // is 4.
    for (int k = r->count; k > index + 1; --k)
        r->points[k] = r->points[k - 1];
    r->points[index + 1] = PNT2D{x, y, 0};
    ++r->count;
    rebox(*r);
    return 1;
}

template <class Rec>
int removepoint(Rec* r, int index, int& refused)
{
    refused = 0;
    if (!r)
        return 0;
    // Three points are the smallest polygon left standing. refused separates this case from an
    // unknown object or index, which also return 0.
    if (r->count <= 3) {
        refused = 1;
        return 0;
    }
    if (index < 0 || index >= r->count)
        return 0;
    // Closes the gap from the front: with count 5 and index 1, points 2 to 4 move to 1 to 3, and
    // the freed slot 4 is cleared.
    for (int k = index; k < r->count - 1; ++k)
        r->points[k] = r->points[k + 1];
    --r->count;
    r->points[r->count] = PNT2D{};
    rebox(*r);
    return 1;
}

}  // namespace

int objects_setpoint_plane(int id, int index, double x, double y) { return setpoint(find_plane(id), index, x, y); }
int objects_setpoint_hole(int id, int index, double x, double y) { return setpoint(find_hole(id), index, x, y); }
int objects_setpoint_detail(int id, int index, double x, double y) { return setpoint(find_detail(id), index, x, y); }

int objects_setpoint(int id, int kind, int index, double x, double y)
{
    switch (kind) {
    case OBJ_PLANE: return objects_setpoint_plane(id, index, x, y);
    case OBJ_HOLE: return objects_setpoint_hole(id, index, x, y);
    case OBJ_DETAIL: return objects_setpoint_detail(id, index, x, y);
    // Groups have no points of their own and end here.
    default: return 0;
    }
}

int objects_insertpoint_plane(int id, int index, double x, double y, int& full)
{
    return insertpoint(find_plane(id), index, x, y, full);
}
int objects_insertpoint_hole(int id, int index, double x, double y, int& full)
{
    return insertpoint(find_hole(id), index, x, y, full);
}
int objects_insertpoint_detail(int id, int index, double x, double y, int& full)
{
    return insertpoint(find_detail(id), index, x, y, full);
}

int objects_insertpoint(int id, int kind, int index, double x, double y, int& full)
{
    // Set here as well, because a kind without points never reaches insertpoint and the caller
    // still reads full.
    full = 0;
    switch (kind) {
    case OBJ_PLANE: return objects_insertpoint_plane(id, index, x, y, full);
    case OBJ_HOLE: return objects_insertpoint_hole(id, index, x, y, full);
    case OBJ_DETAIL: return objects_insertpoint_detail(id, index, x, y, full);
    default: return 0;
    }
}

int objects_removepoint_plane(int id, int index, int& refused) { return removepoint(find_plane(id), index, refused); }
int objects_removepoint_hole(int id, int index, int& refused) { return removepoint(find_hole(id), index, refused); }
int objects_removepoint_detail(int id, int index, int& refused) { return removepoint(find_detail(id), index, refused); }

// ---- Move and rotate -----------------------------------------------------------

int points_translate(int count, PNT2D* points, double dx, double dy, int check_only)
{
    // With check_only nothing is written and the first negative coordinate ends the loop.
    // Otherwise all points are moved even if some turn negative, so a caller that wants to refuse
    // such a move has to check first.
    int negative = 0;
    for (int i = 0; i < count; ++i) {
        double x = points[i].x + dx;
        double y = points[i].y + dy;
        // Zero is allowed: x = 5 moved by -5 passes, while -6 gives -1 and reports negative.
        if (x < 0.0 || y < 0.0) {
            negative = 1;
            if (check_only)
                return 1;
        }
        if (!check_only) {
            points[i].x = x;
            points[i].y = y;
        }
    }
    return negative;
}

int points_rotate(int count, PNT2D* points, double cx, double cy, double angle, int check_only)
{
    int negative = 0;
    const PNT2D centre{cx, cy, 0};
    for (int i = 0; i < count; ++i) {
        // Rotates a copy, so a check leaves the stored points alone. Only x and y are written back
        // below.
        PNT2D p = points[i];
        rotate_pnt(p, centre, angle);
        if (p.x < 0.0 || p.y < 0.0) {
            negative = 1;
            if (check_only)
                return 1;
        }
        if (!check_only) {
            points[i].x = p.x;
            points[i].y = p.y;
        }
    }
    return negative;
}

namespace {

// One transform applied to one object's points: translate or rotate.
struct Transform {
    // Chooses which of the fields below count: dx and dy for a move; cx, cy and angle for a
    // rotation.
    bool rotate = false;
    double dx = 0.0, dy = 0.0;
    double cx = 0.0, cy = 0.0, angle = 0.0;

    template <class Rec>
    int apply(Rec& r, int check_only) const
    {
        int neg = rotate ? points_rotate(r.count, r.points.data(), cx, cy, angle, check_only)
                         : points_translate(r.count, r.points.data(), dx, dy, check_only);
        // A check changes no points, so the box is still right and is left alone.
        if (!check_only)
            rebox(r);
        return neg;
    }
};

// Returns 0 when the object is missing; negative accumulates.
template <class Rec>
int transform_single(Rec* r, const Transform& t, int check_only, int& negative)
{
    if (!r)
        return 0;
    // negative is only raised here, never cleared; transform clears it once at the start, so it
    // can gather over several objects.
    if (t.apply(*r, check_only))
        negative = 1;
    return 1;
}

int transform_plane(int id, const Transform& t, int check_only, int& negative)
{
    auto& l = object_lists();
    PLANEOBJ_REC* p = find_plane(id);
    if (!p)
        return 0;
    // The plane is tested before its members, and in a check one negative coordinate settles the
    // answer. A real run always goes on, because stopping would leave holes and details behind.
    if (t.apply(*p, check_only)) {
        negative = 1;
        if (check_only)
            return 1;
    }
    // The slope direction is an angle in the plan and has to turn with the outline; a plain move
    // leaves it as it is.
    if (!check_only && t.rotate)
        p->slope_direction = normalize_angle(p->slope_direction + t.angle);
    // The plane's holes, then its details; false once the check stops.
    auto members = [&](auto& list) {
        for (auto& r : list) {
            // Ownership is tested first, so objects of other planes are neither moved nor allowed
            // to affect the check.
            if (r.owner_plane == id && t.apply(r, check_only)) {
                negative = 1;
                if (check_only)
                    return false;
            }
        }
        return true;
    };
    // The details are skipped only when the check already stopped at a hole.
    if (members(l.holes))
        members(l.details);
    return 1;
}

int transform_group(int id, const Transform& t, int check_only, int& negative)
{
    // A group without planes still counts as found: the result is 1 and negative stays 0.
    if (!find_group(id))
        return 0;
    std::vector<int> members;
    for (auto& p : object_lists().planes)
        if (p.owner_group == id)
            members.push_back(p.id);
    for (int pid : members) {
        transform_plane(pid, t, check_only, negative);
        // Only a check may stop early; a real run moves every plane of the group.
        if (check_only && negative)
            break;
    }
    return 1;
}

int transform(int id, int kind, const Transform& t, int check_only, int& negative)
{
    // The one place that resets the flag for all moves and rotations. The return value says
    // whether the object exists, and negative whether a coordinate falls below zero; the two are
    // independent.
    negative = 0;
    switch (kind) {
    case OBJ_PLANE: return transform_plane(id, t, check_only, negative);
    case OBJ_HOLE: return transform_single(find_hole(id), t, check_only, negative);
    case OBJ_DETAIL: return transform_single(find_detail(id), t, check_only, negative);
    case OBJ_GROUP: return transform_group(id, t, check_only, negative);
    default: return 0;
    }
}

Transform move_by(double dx, double dy)
{
    Transform t;
    t.dx = dx;
    t.dy = dy;
    return t;
}

// angle is also added to a plane's slope_direction, so it has to be in the same unit.
Transform turn_by(double cx, double cy, double angle)
{
    Transform t;
    t.rotate = true;
    t.cx = cx;
    t.cy = cy;
    t.angle = angle;
    return t;
}

}  // namespace

int objects_move_plane(int id, double dx, double dy, int check_only, int& negative)
{
    return transform(id, OBJ_PLANE, move_by(dx, dy), check_only, negative);
}
int objects_move_hole(int id, double dx, double dy, int check_only, int& negative)
{
    return transform(id, OBJ_HOLE, move_by(dx, dy), check_only, negative);
}
int objects_move_detail(int id, double dx, double dy, int check_only, int& negative)
{
    return transform(id, OBJ_DETAIL, move_by(dx, dy), check_only, negative);
}
int objects_move_group(int id, double dx, double dy, int check_only, int& negative)
{
    return transform(id, OBJ_GROUP, move_by(dx, dy), check_only, negative);
}
int objects_move(int id, int kind, double dx, double dy, int check_only, int& negative)
{
    return transform(id, kind, move_by(dx, dy), check_only, negative);
}

int objects_rotate_plane(int id, double cx, double cy, double angle, int check_only, int& negative)
{
    return transform(id, OBJ_PLANE, turn_by(cx, cy, angle), check_only, negative);
}
int objects_rotate_hole(int id, double cx, double cy, double angle, int check_only, int& negative)
{
    return transform(id, OBJ_HOLE, turn_by(cx, cy, angle), check_only, negative);
}
int objects_rotate_detail(int id, double cx, double cy, double angle, int check_only, int& negative)
{
    return transform(id, OBJ_DETAIL, turn_by(cx, cy, angle), check_only, negative);
}
int objects_rotate_group(int id, double cx, double cy, double angle, int check_only, int& negative)
{
    return transform(id, OBJ_GROUP, turn_by(cx, cy, angle), check_only, negative);
}
int objects_rotate(int id, int kind, double cx, double cy, double angle, int check_only, int& negative)
{
    return transform(id, kind, turn_by(cx, cy, angle), check_only, negative);
}

// ---- Edges -----------------------------------------------------------------------

namespace {

template <class Rec>
int edge_of(const Rec* r, int i, PNT2D& a, PNT2D& b)
{
    if (!r || i < 0 || i >= r->count)
        return 0;
    a = PNT2D{r->points[i].x, r->points[i].y, 0};
    // The last edge wraps round to the start: with count 4, edge 3 runs from point 3 to point 0.
    const auto& q = r->points[(i + 1) % r->count];
    b = PNT2D{q.x, q.y, 0};
    return 1;
}

}  // namespace

int objects_pointcount(int id, int kind)
{
    switch (kind) {
    // 0 stands for a missing object as well as for an empty one, so a loop over edges simply does
    // not run.
    case OBJ_PLANE: return find_plane(id) ? find_plane(id)->count : 0;
    case OBJ_HOLE: return find_hole(id) ? find_hole(id)->count : 0;
    case OBJ_DETAIL: return find_detail(id) ? find_detail(id)->count : 0;
    default: return 0;
    }
}

int objects_get_edge(int id, int kind, int i, PNT2D& a, PNT2D& b)
{
    // Both ends are cleared up front, so on failure the caller gets empty points and not those of
    // an earlier edge.
    a = PNT2D{};
    b = PNT2D{};
    int ok = 0;
    switch (kind) {
    case OBJ_PLANE: ok = edge_of(find_plane(id), i, a, b); break;
    case OBJ_HOLE: ok = edge_of(find_hole(id), i, a, b); break;
    case OBJ_DETAIL: ok = edge_of(find_detail(id), i, a, b); break;
    default: break;
    }
    if (!ok) {
        a = PNT2D{};
        b = PNT2D{};
    }
    return ok;
}

// ---- Elevations and group values ---------------------------------------------------

void objects_fix_negative_elevations()
{
    auto& planes = object_lists().planes;
    // Starts at zero, not at the first plane, so a project without negative elevations is left
    // unshifted.
    double lowest = 0.0;
    for (auto& p : planes)
        lowest = std::min(lowest, p.elevation);
    if (lowest < 0.0) {
        // Every plane of every group is raised by the same amount, which keeps the height
        // differences: -2, 0 and 5 become 0, 2 and 7.
        for (auto& p : planes)
            p.elevation -= lowest;
        show_message("WARNING: All object elevations were adjusted to eliminate negative elevations.");
    }
}

int objects_group_minelevation(int group_id, double& elevation)
{
    elevation = 0.0;
    int found = 0;
    for (auto& p : object_lists().planes) {
        if (p.owner_group != group_id)
            continue;
        // found lets the first plane replace the initial zero; comparing with that zero alone
        // would give 0 for planes at 5 and 3 and not 3.
        if (!found || p.elevation < elevation)
            elevation = p.elevation;
        found = 1;
    }
    return found;
}

int objects_group_setelevation(int group_id, double elevation)
{
    double current = 0.0;
    if (objects_group_minelevation(group_id, current)) {
        // The group is shifted as a whole so that its lowest plane lands on elevation: planes at 2
        // and 5 set to 10 end at 10 and 13.
        double diff = elevation - current;
        if (diff != 0.0) {
            for (auto& p : object_lists().planes)
                if (p.owner_group == group_id)
                    p.elevation += diff;
        }
    }
    // A negative target takes effect first and is then lifted together with all other planes: a
    // group set to -1 ends at 0 and every other plane rises by 1.
    objects_fix_negative_elevations();
    return 1;
}

namespace {

// The value common to a group's planes, or mixed when any two differ.
template <class Field>
int sync_group_value(int plane_id, Field field, std::int32_t GROUPTEMPLATE_REC::*target, int mixed)
{
    PLANEOBJ_REC* plane = find_plane(plane_id);
    if (!plane)
        return 0;
    GROUPOBJ_REC* group = find_group(plane->owner_group);
    if (!group)
        return 0;
    // The given plane supplies the value that the others are compared with. Types 2, 2, 2 give 2,
    // while 2, 2, 4 give mixed, whichever plane of the group was passed.
    int value = field(*plane);
    for (auto& p : object_lists().planes) {
        if (p.owner_group == group->id && field(p) != value) {
            value = mixed;
            // Needed once value holds mixed, which must not be compared with the remaining planes.
            break;
        }
    }
    group->coverage.*target = value;
    return 1;
}

}  // namespace

int objects_group_sync_partialtype(int plane_id)
{
    // Runs from plane to group, the opposite of objects_group_push_partialtype. Differing offsets
    // do not make a group customized.
    return sync_group_value(
        plane_id, [](const PLANEOBJ_REC& p) { return p.partial_type; }, &GROUPTEMPLATE_REC::partial_type,
        PARTIAL_CUSTOMIZED);
}

int objects_group_sync_sequence(int plane_id)
{
    return sync_group_value(
        plane_id, [](const PLANEOBJ_REC& p) { return p.sequence_type; }, &GROUPTEMPLATE_REC::sequence_type,
        SEQUENCE_CUSTOMIZED);
}

int objects_group_push_partialtype(int group_id)
{
    GROUPOBJ_REC* group = find_group(group_id);
    if (!group)
        return 0;
    // A customized group has no common value to hand down, so its planes keep their own types.
    if (group->coverage.partial_type != PARTIAL_CUSTOMIZED) {
        for (auto& p : object_lists().planes) {
            if (p.owner_group == group_id) {
                p.partial_type = group->coverage.partial_type;
                // The offset is reset together with the type, even for a plane that already had
                // this type.
                p.partial_offset = 0.0;
            }
        }
    }
    return 1;
}

int objects_group_push_sequence(int group_id)
{
    GROUPOBJ_REC* group = find_group(group_id);
    if (!group)
        return 0;
    // As for the partial type: the customized marker is never copied into planes.
    if (group->coverage.sequence_type != SEQUENCE_CUSTOMIZED) {
        for (auto& p : object_lists().planes)
            if (p.owner_group == group_id)
                p.sequence_type = group->coverage.sequence_type;
    }
    return 1;
}

// ---- ID lists ------------------------------------------------------------------------

int objects_add_unique_id(OBJ_IDLIST& list, int id)
{
    // An id already present counts as success, so 0 means only that memory ran out.
    if (objects_idlist_contains(list, id))
        return 1;
    try {
        // New ids go to the front, so positions found earlier shift by one: adding 9 to 4, 7 gives
        // 9, 4, 7.
        list.insert(list.begin(), id);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

void objects_idlist_free(OBJ_IDLIST& list)
{
    list.clear();
    // clear alone keeps the allocated memory; this asks the vector to give it back.
    list.shrink_to_fit();
}

int objects_idlist_contains(const OBJ_IDLIST& list, int id)
{
    return std::find(list.begin(), list.end(), id) != list.end() ? 1 : 0;
}

int objects_idlist_get(const OBJ_IDLIST& list, int position, int& id)
{
    if (position < 0 || position >= static_cast<int>(list.size()))
        return 0;
    id = list[position];
    return 1;
}

int objects_idlist_indexof(const OBJ_IDLIST& list, int id, int& position)
{
    auto it = std::find(list.begin(), list.end(), id);
    if (it == list.end())
        return 0;
    // position is written only when the id is found.
    position = static_cast<int>(it - list.begin());
    return 1;
}

// ---- Extents ---------------------------------------------------------------------------

namespace {

struct Extents {
    // Tells a still empty sum from a real box, so the defaults of box never take part in a
    // comparison.
    bool any = false;
    OBJ_BOX box;
    void add(const OBJ_BOX& b)
    {
        if (!any) {
            box = b;
            any = true;
            return;
        }
        box.xmin = std::min(box.xmin, b.xmin);
        box.ymin = std::min(box.ymin, b.ymin);
        box.xmax = std::max(box.xmax, b.xmax);
        box.ymax = std::max(box.ymax, b.ymax);
    }
    // 1 with the extents, 0 when nothing was added.
    int put(double& xmin, double& ymin, double& xmax, double& ymax) const
    {
        // Returns before touching the arguments, so callers keep their old extents when there is
        // nothing to show.
        if (!any)
            return 0;
        xmin = box.xmin;
        ymin = box.ymin;
        xmax = box.xmax;
        ymax = box.ymax;
        return 1;
    }
};

// A group's extents come from its planes alone; holes and details are not looked at.
Extents group_extents(int group_id)
{
    Extents e;
    for (auto& p : object_lists().planes)
        if (p.owner_group == group_id)
            e.add(p.box);
    return e;
}

}  // namespace

int objects_extents(double& xmin, double& ymin, double& xmax, double& ymax)
{
    auto& l = object_lists();
    Extents e;
    for (auto& p : l.planes)
        e.add(p.box);
    for (auto& h : l.holes)
        e.add(h.box);
    for (auto& d : l.details)
        e.add(d.box);
    return e.put(xmin, ymin, xmax, ymax);
}

int objects_current_extents(double& xmin, double& ymin, double& xmax, double& ymax)
{
    auto& l = object_lists();
    Extents e;
    // A current id whose object no longer exists adds nothing, so the result is 0 just as with no
    // current object.
    switch (l.current_kind) {
    case OBJ_PLANE:
        if (auto* p = find_plane(l.current_id))
            e.add(p->box);
        break;
    case OBJ_HOLE:
        if (auto* h = find_hole(l.current_id))
            e.add(h->box);
        break;
    case OBJ_DETAIL:
        if (auto* d = find_detail(l.current_id))
            e.add(d->box);
        break;
    case OBJ_GROUP:
        e = group_extents(l.current_id);
        break;
    default:
        break;
    }
    return e.put(xmin, ymin, xmax, ymax);
}

int objects_group_extents(int group_id, PNT2D& min, PNT2D& max)
{
    Extents e = group_extents(group_id);
    // min and max are left as they were when the group has no planes.
    if (!e.any)
        return 0;
    min = PNT2D{e.box.xmin, e.box.ymin, 0};
    max = PNT2D{e.box.xmax, e.box.ymax, 0};
    return 1;
}
