/*
 * Builds a group, its planes and their holes through the program's object lists, top down: the id
 * that group returns is passed to plane, and the id from plane to hole. Each helper adds the
 * object, looks up the new record by that id and overwrites its name, owner and other test values.
 */
#pragma once
// Group objects for the estimate's tests: a group whose panels match the
// default panel material (18 x 480 in), its sloped planes and their holes.
#include <gtest/gtest.h>

#include <vector>

#include "objects/objcreate.h"
#include "objects/objlists.h"

namespace objtest {

inline std::vector<PNT2D> rect(double x1, double y1, double x2, double y2)
{
    return {{x1, y1, 0}, {x2, y1, 0}, {x2, y2, 0}, {x1, y2, 0}};
}

inline int group(const char* name)
{
    int id = -1;
    EXPECT_EQ(objects_add_group("DEFAULT", id), 1);
    GROUPOBJ_REC* g = find_group(id);
    objname_set(g->name, name);
    // Clearing the coverage first leaves just the two sizes set, in inches: 18 x 480 is 1.5 x 40
    // ft.
    g->coverage = GROUPTEMPLATE_REC{};
    g->coverage.metalpanel_width = 18;
    g->coverage.metalpanel_length = 480;
    return id;
}

inline int plane(int group_id, const char* name, const std::vector<PNT2D>& pts, double slope = 6,
                 double direction = 90, double elevation = 0)
{
    int id = -1;
    EXPECT_EQ(objects_add(OBJ_PLANE, "DEFAULT", static_cast<int>(pts.size()), pts.data(), id), 1);
    PLANEOBJ_REC* p = find_plane(id);
    p->owner_group = group_id;
    objname_set(p->name, name);
    p->slope = slope;
    p->slope_direction = direction;
    p->elevation = elevation;
    return id;
}

inline int hole(int plane_id, const char* name, const std::vector<PNT2D>& pts)
{
    int id = -1;
    EXPECT_EQ(objects_add(OBJ_HOLE, "DEFAULT", static_cast<int>(pts.size()), pts.data(), id), 1);
    HOLEOBJ_REC* h = find_hole(id);
    h->owner_plane = plane_id;
    objname_set(h->name, name);
    return id;
}

}  // namespace objtest
