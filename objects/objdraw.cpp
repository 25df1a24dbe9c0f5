/*
 * Decides, object by object, whether a drawing stage shows it. objects_draw_filter picks the rule
 * by operation and output device; on the screen it asks objects_in_current, which compares the
 * object with the current one and then falls back on name list 0 through the owning group. Nothing
 * is kept between calls: each answer comes from the object lists, the current object and the name
 * list as they stand, so a change of any of them shows at the next drawing.
 */
#include "objects/objdraw.h"

#include "planview/hooks/plotstate.h"
#include "model/namelist.h"
#include "objects/objlists.h"
#include "objects/objnames.h"

namespace {

// 1 when the group of the object is in name list 0.
int group_in_namelist(int id, int kind)
{
    int group_id = -1;
    if (!objects_get_ownergroup(id, kind, group_id))
        return 0;
    const GROUPOBJ_REC* g = find_group(group_id);
    return g && namelist_contains(g->name, 0) ? 1 : 0;
}

// The plane that owns a hole or detail; -1 for other kinds.
int owner_plane_of(int id, int kind)
{
    if (kind == OBJ_HOLE) {
        const HOLEOBJ_REC* h = find_hole(id);
        return h ? h->owner_plane : -1;
    }
    if (kind == OBJ_DETAIL) {
        const DETAILOBJ_REC* d = find_detail(id);
        return d ? d->owner_plane : -1;
    }
    return -1;
}

}  // namespace

int objects_in_current(int id, int kind, int use_current)
{
    if (use_current) {
        int cid = -1, ckind = OBJ_NONE;
        get_currentobject(cid, ckind);
        if (cid >= 0) {
            switch (ckind) {
            case OBJ_PLANE:
                // owner_plane_of gives -1 for planes and groups, which cannot match here because
                // cid is at least 0.
                if ((kind == OBJ_PLANE && id == cid) || owner_plane_of(id, kind) == cid)
                    return 1;
                break;
            case OBJ_HOLE:
            case OBJ_DETAIL:
                if (kind == ckind && id == cid)
                    return 1;
                break;
            case OBJ_GROUP: {
                int group_id = -1;
                if (objects_get_ownergroup(id, kind, group_id) && group_id == cid)
                    return 1;
                break;
            }
            default:
                break;
            }
        }
    }
    return group_in_namelist(id, kind);
}

int objects_draw_filter(int id, int kind, int not_root, int stage, int operation, int group_flag)
{
    if (operation != OBJDRAW_OP_PLAN && operation != OBJDRAW_OP_QUOTE)
        return stage == 1 ? 1 : 0;
    if (outdev_kind() == OUTDEV_SCREEN) {
        int cid = -1, ckind = OBJ_NONE;
        get_currentobject(cid, ckind);
        // With no current object in the root section, everything counts as being worked on and
        // goes to the foreground.
        if ((!not_root && cid < 0) || objects_in_current(id, kind, 1))
            return stage == 1 ? 1 : 0;
        if (group_flag)
            return stage == 1 && objects_group_listed(id, 1) ? 1 : 0;
        // What is left is dimmed background, which only the plan operation has; a quote picture
        // omits it.
        return operation == OBJDRAW_OP_PLAN && stage == 0 ? 1 : 0;
    }
    if (stage != 1)
        return 0;
    return namelist_is_empty(0) || group_in_namelist(id, kind) ? 1 : 0;
}
