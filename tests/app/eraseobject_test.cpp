// Erase Object (command 2501) in an open project: the question, the
// deletion of a group with all it owns, the estimate without it, and Undo.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "estimating/planeresults.h"
#include "estimating/sectlist.h"
#include "geometry/plan_scale.h"
#include "model/namelist.h"
#include "model/sections.h"
#include "model/undo.h"
#include "objects/objcreate.h"
#include "objects/objfile.h"
#include "objects/objlists.h"
#include "platform/msgbox.h"
#include "tests/app/shell_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using EraseObject = ShellTest;

// Sends the erase command to the main window of a running shell and checks what it does to a
// project built object by object: a group owning two sloped planes, one with a cutout and the
// other with a detail. SendMessage returns only after the command has been handled, so each
// expected message box is queued before the command goes out. The result is judged by the object
// lists, the current object, the name list, the undo list, the estimate's group area and the bytes
// of the saved object file.
void command(HWND main, int id) { SendMessageA(main, WM_COMMAND, static_cast<WPARAM>(id), 0); }

// Reads in binary so that two saves can be compared byte for byte. A file that cannot be opened
// gives an empty string, so the caller first asserts that its reference copy is not empty.
std::string read_bytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Corners run round the rectangle from (x1, y1), along x first; the first corner is not repeated
// at the end.
std::vector<PNT2D> rect(double x1, double y1, double x2, double y2)
{
    return {{x1, y1, 0}, {x2, y1, 0}, {x2, y2, 0}, {x1, y2, 0}};
}

int add(int kind, const std::vector<PNT2D>& pts, const char* name)
{
    int id = -1;
    EXPECT_EQ(objects_add(kind, "DEFAULT", static_cast<int>(pts.size()), pts.data(), id), 1);
    // A zero-filled buffer of the full name size; snprintf cuts a longer name and keeps the final
    // zero.
    char n[OBJ_NAME_SIZE] = {};
    std::snprintf(n, sizeof n, "%s", name);
    switch (kind) {
    case OBJ_PLANE:
        objname_set(find_plane(id)->name, n);
        break;
    case OBJ_HOLE:
        objname_set(find_hole(id)->name, n);
        break;
    default:
        objname_set(find_detail(id)->name, n);
        break;
    }
    return id;
}

// The sloped area (square feet) the estimate covers with group objects;
// -1 when it has no group node.
double group_area()
{
    // Marks the planes dirty so that the estimate is made from the objects as they are now, not
    // from an earlier pass.
    project_flags().planes_dirty = 1;
    EXPECT_EQ(metaldata_to_view3d(6), 1);
    double area = -1;
    for (V3D_SECTLIST& n : coverage_list())
        if (n.owner == OWNER_GROUP_OBJECT) {
            sum_plane_areas(n);
            // The first group node turns the -1 into 0 before adding, so a group of no area stays
            // distinct from no group at all.
            area = (area < 0 ? 0 : area) + n.total_area;
        }
    return area;
}

TEST_F(EraseObject, AGroupGoesWithAllItOwnsAndUndoBringsItBack)
{
    start();
    TempDir dir;
    open_new_project(dir.path().string() + "/");
    const double u = world_units_per_foot();
    int group = -1;
    ASSERT_EQ(objects_add_group("DEFAULT", group), 1);
    objname_set(find_group(group)->name, "WEST");
    find_group(group)->coverage.metalpanel_width = 18;  // the default panel's size
    find_group(group)->coverage.metalpanel_length = 480;
    namelist_add("WEST", 0);
    const double x0 = 10 * u, y0 = 10 * u;
    const int a = add(OBJ_PLANE, rect(x0, y0, x0 + 30 * u, y0 + 20 * u), "A");
    const int b = add(OBJ_PLANE, rect(x0 + 40 * u, y0, x0 + 70 * u, y0 + 20 * u), "B");
    for (int p : {a, b}) {
        find_plane(p)->owner_group = group;
        find_plane(p)->slope = 6;
        find_plane(p)->slope_direction = 90;
    }
    const int hole = add(OBJ_HOLE, rect(x0 + 5 * u, y0 + 5 * u, x0 + 9 * u, y0 + 9 * u), "CUT");
    // The cutout and the detail name a plane as owner, not the group, so the erase has to follow
    // ownership through two levels.
    find_hole(hole)->owner_plane = a;
    const int detail = add(OBJ_DETAIL, {{x0 + 45 * u, y0 + 2 * u, 0}, {x0 + 60 * u, y0 + 2 * u, 0}}, "D1");
    find_detail(detail)->owner_plane = b;
    set_currentobject(group, OBJ_GROUP);
    // Taken before the undo count is read below, so the one entry more at the end belongs to the
    // erase alone.
    ASSERT_EQ(project_checkpoint(2500), 1);
    ASSERT_EQ(objects_save(1, -1), 1);
    const std::string saved = read_bytes(objects_file_path());
    ASSERT_FALSE(saved.empty());
    // Two planes of 30 x 20 ft less the 4 x 4 ft cutout are 1184 sq ft in plan; a slope of 6 in 12
    // stretches them by sqrt(1 + 0.25).
    EXPECT_NEAR(group_area(), (1200 - 16) * std::sqrt(1.25), 0.005);  // 1323.75
    const int entries = undo_list().top;

    // Cancel changes nothing.
    drv.expect_msgbox(IDCANCEL, "About to erase Group Object (including all internal Objects): WEST");
    command(main, 2501);
    EXPECT_EQ(object_lists().planes.size(), 2u);
    EXPECT_EQ(undo_list().top, entries);

    drv.expect_msgbox(IDOK, "About to erase Group Object (including all internal Objects): WEST");
    command(main, 2501);
    EXPECT_EQ(msgbox_script::pending(), 0u);
    const OBJECT_LISTS& lists = object_lists();
    EXPECT_TRUE(lists.groups.empty());
    EXPECT_TRUE(lists.planes.empty());
    EXPECT_TRUE(lists.holes.empty());
    EXPECT_TRUE(lists.details.empty());
    int id = 0, kind = 0;
    get_currentobject(id, kind);
    EXPECT_EQ(id, -1);
    EXPECT_EQ(kind, OBJ_NONE);
    EXPECT_EQ(namelist_contains("WEST", 0), 0);
    EXPECT_EQ(undo_list().top, entries + 1);
    EXPECT_NE(undo_label().find("Erase Object..."), std::string::npos) << undo_label();
    EXPECT_EQ(group_area(), -1);

    undo_fn(main);
    EXPECT_EQ(object_lists().planes.size(), 2u);
    EXPECT_NEAR(group_area(), 1323.75, 0.005);
    // Saving again compares all that the file holds, such as owners and names, and not only the
    // number of objects.
    ASSERT_EQ(objects_save(1, -1), 1);
    EXPECT_EQ(read_bytes(objects_file_path()), saved);

    // Nothing current: a warning, nothing erased.
    set_currentobject(-1, OBJ_NONE);
    drv.expect_msgbox(IDOK, "WARNING: No Object currently selected.");
    command(main, 2501);
    EXPECT_EQ(object_lists().planes.size(), 2u);
    // A current object that is gone.
    set_currentobject(4711, OBJ_HOLE);
    drv.expect_msgbox(IDOK, "ERROR(objects_erase_fn): Could not find current Cutout Object.");
    command(main, 2501);
}

}  // namespace
