// Which objects the plan drawing shows in its background and foreground
// stages, on the screen and on plots.
#include <gtest/gtest.h>

#include "planview/hooks/plotstate.h"
#include "model/namelist.h"
#include "objects/objdraw.h"
#include "objects_fixture.h"

namespace {

// Fixture with two groups on one plan: A owns the planes PA and PA2, B owns PB, and a hole lies
// inside PA. That is enough to tell the current plane from its neighbour in the same group (PA2)
// and from a plane of another group (PB).
class DrawFilter : public ObjectsTest {
protected:
    // The base SetUp comes first because the objects go into the lists it prepares. The hole is
    // added without an owner, so owner_plane is set by hand; through it the hole counts as part of
    // PA and so of group A.
    void SetUp() override
    {
        ObjectsTest::SetUp();
        namelist_clear(0);
        a_ = add_group();
        objname_set(find_group(a_)->name, "A");
        b_ = add_group();
        objname_set(find_group(b_)->name, "B");
        pa_ = add_plane(a_, rect(100, 100, 300, 300), "PA");
        pb_ = add_plane(b_, rect(400, 100, 600, 300), "PB");
        ha_ = add(OBJ_HOLE, rect(150, 150, 200, 200));
        find_hole(ha_)->owner_plane = pa_;
        pa2_ = add_plane(a_, rect(100, 400, 300, 600), "PA2");
    }
    // The output device and the name list are global, so both are put back before the base class
    // cleans up, or a later test would start as a plot or with A still listed.
    void TearDown() override
    {
        set_outdev_kind(OUTDEV_SCREEN);
        namelist_clear(0);
        ObjectsTest::TearDown();
    }
    // The stages (bit 0 background, bit 1 foreground) the object is drawn in.
    static int stages(int id, int kind, int not_root, int operation, int group_flag = 0)
    {
        // The shift binds tighter than the bitwise or, so the foreground answer lands in bit 1. A
        // result of 2 means foreground alone, 1 background alone (dimmed) and 0 not drawn; this
        // reading relies on the filter returning 0 or 1.
        return objects_draw_filter(id, kind, not_root, 0, operation, group_flag)
               | objects_draw_filter(id, kind, not_root, 1, operation, group_flag) << 1;
    }
    int a_ = -1, b_ = -1, pa_ = -1, pb_ = -1, ha_ = -1, pa2_ = -1;
};

TEST_F(DrawFilter, StagesOnTheScreenAndOnPlots)
{
    struct Case {
        const char* what;
        int current_id_index;  // into ids below; -1 none
        int current_kind;
        int not_root;
        int output;
        // When true, group A's name is put on name list 0 before the filter is asked.
        bool list_a;
        int id_index;
        int kind;
        int operation;
        int group_flag;
        int expected;
    };
    // ids: 0 group A, 1 group B, 2 plane PA, 3 plane PB, 4 hole of PA, 5 plane PA2
    const Case cases[] = {
        {"root current, no object: all in front", -1, OBJ_NONE, 0, OUTDEV_SCREEN, false, 3, OBJ_PLANE, 7, 0, 2},
        {"a section current: dimmed", -1, OBJ_NONE, 1, OUTDEV_SCREEN, false, 3, OBJ_PLANE, 7, 0, 1},
        {"current plane itself", 2, OBJ_PLANE, 0, OUTDEV_SCREEN, false, 2, OBJ_PLANE, 7, 0, 2},
        {"current plane's hole", 2, OBJ_PLANE, 0, OUTDEV_SCREEN, false, 4, OBJ_HOLE, 7, 0, 2},
        {"plane beside the current one dims", 2, OBJ_PLANE, 0, OUTDEV_SCREEN, false, 5, OBJ_PLANE, 7, 0, 1},
        {"other group's plane dims", 2, OBJ_PLANE, 0, OUTDEV_SCREEN, false, 3, OBJ_PLANE, 7, 0, 1},
        {"not at all on a quote picture", 2, OBJ_PLANE, 0, OUTDEV_SCREEN, false, 3, OBJ_PLANE, 13, 0, 0},
        {"current group: its members", 0, OBJ_GROUP, 0, OUTDEV_SCREEN, false, 4, OBJ_HOLE, 7, 0, 2},
        {"current hole: its plane dims", 4, OBJ_HOLE, 0, OUTDEV_SCREEN, false, 2, OBJ_PLANE, 7, 0, 1},
        {"listed group stays in front", 2, OBJ_PLANE, 0, OUTDEV_SCREEN, true, 5, OBJ_PLANE, 7, 0, 2},
        {"coverage of an unlisted group", 3, OBJ_PLANE, 0, OUTDEV_SCREEN, false, 0, OBJ_GROUP, 7, 1, 0},
        {"coverage of the current plane's group", 2, OBJ_PLANE, 0, OUTDEV_SCREEN, false, 0, OBJ_GROUP, 7, 1, 2},
        {"panel operation: front only", 2, OBJ_PLANE, 1, OUTDEV_SCREEN, false, 3, OBJ_PLANE, 9, 0, 2},
        {"plot, empty list: all", 2, OBJ_PLANE, 1, OUTDEV_PRINTER, false, 3, OBJ_PLANE, 7, 0, 2},
        {"plot, list {A}: A's hole", -1, OBJ_NONE, 0, OUTDEV_DXF, true, 4, OBJ_HOLE, 7, 0, 2},
        {"plot, list {A}: A's coverage", -1, OBJ_NONE, 0, OUTDEV_DXF, true, 0, OBJ_GROUP, 7, 1, 2},
        {"plot, list {A}: not B", -1, OBJ_NONE, 0, OUTDEV_HPGL, true, 3, OBJ_PLANE, 7, 0, 0},
        {"plot, list {A}: not B's coverage", -1, OBJ_NONE, 0, OUTDEV_HPGL, true, 1, OBJ_GROUP, 7, 1, 0},
    };
    // Built here because the ids exist only after SetUp has run; the order must match the index
    // comment above the cases.
    const int ids[] = {a_, b_, pa_, pb_, ha_, pa2_};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_currentobject(c.current_id_index < 0 ? -1 : ids[c.current_id_index], c.current_kind);
        // Cleared for each row, since an A left by an earlier row would turn an empty-list case
        // into a listed one.
        namelist_clear(0);
        if (c.list_a)
            namelist_add("A", 0);
        set_outdev_kind(c.output);
        EXPECT_EQ(stages(ids[c.id_index], c.kind, c.not_root, c.operation, c.group_flag), c.expected);
    }
}

}  // namespace
