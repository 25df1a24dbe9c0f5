#pragma once
// The roofer's objects for the object mode tests, headless and X11: group
// WEST with planes A (0 to 30 x 0 to 20 ft) and B (30 to 60 x 0 to 20 ft)
// at 6 in 12 sharing the edge x = 30, and a detail along A's eave that
// ends at their shared eave corner (30, 0). Feet are laid out from the
// world point (X0, Y0), one foot U world units; the view shows two world
// units a pixel, more on a small plan area.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "planview/draw/viewmap.h"
#include "geometry/plan_scale.h"
#include "model/shellhooks.h"
#include "model/settings.h"
#include "objects/objcreate.h"
#include "objects/objlists.h"
#include "objects/objmodes.h"
#include "platform/user.h"
#include "tests/estimating/group_objects.h"

namespace objmodes_script {

inline constexpr double X0 = 1200.0, Y0 = 1200.0;

inline double U() { return world_units_per_foot(); }
inline PNT2D ft(double x, double y) { return PNT2D{X0 + U() * x, Y0 + U() * y, 0}; }

struct West {
    int group = -1, a = -1, b = -1, detail = -1;
};

inline int add_object(int kind, const std::vector<PNT2D>& pts)
{
    int id = -1;
    EXPECT_EQ(objects_add(kind, "DEFAULT", static_cast<int>(pts.size()), pts.data(), id), 1);
    return id;
}

inline int add_plane(int group, const std::vector<PNT2D>& pts, const char* name)
{
    const int id = add_object(OBJ_PLANE, pts);
    PLANEOBJ_REC* p = find_plane(id);
    p->owner_group = group;
    p->slope = 6.0;
    objname_set(p->name, name);
    return id;
}

// A group covered by the default metal panel (18 in wide, 40 ft long).
inline int add_group(const char* name) { return objtest::group(name); }

inline West build_west()
{
    West w;
    w.group = add_group("WEST");
    w.a = add_plane(w.group, {ft(0, 0), ft(30, 0), ft(30, 20), ft(0, 20)}, "A");
    w.b = add_plane(w.group, {ft(30, 0), ft(60, 0), ft(60, 20), ft(30, 20)}, "B");
    w.detail = add_object(OBJ_DETAIL, {ft(20, 0), ft(30, 0)});
    find_detail(w.detail)->owner_plane = w.a;
    set_currentobject(w.group, OBJ_GROUP);
    return w;
}

// A cutout of A cornered at the shared corner.
inline int add_corner_cutout(const West& w)
{
    const int id = add_object(OBJ_HOLE, {ft(25, 0), ft(30, 0), ft(30, 5), ft(25, 5)});
    find_hole(id)->owner_plane = w.a;
    return id;
}

// Plan area in square feet (shoelace).
inline double plan_area(const PLANEOBJ_REC& p)
{
    double twice = 0;
    for (int i = 0; i < p.count; ++i) {
        const PNT2D& s = p.points[static_cast<std::size_t>(i)];
        const PNT2D& t = p.points[static_cast<std::size_t>((i + 1) % p.count)];
        twice += s.x * t.y - t.x * s.y;
    }
    return std::fabs(twice) / 2.0 / (U() * U());
}
// Sloped area: the plan area over the cosine of the slope.
inline double sloped_area(const PLANEOBJ_REC& p) { return plan_area(p) * std::hypot(1.0, p.slope / 12.0); }

// The plan view about the middle of WEST's right half (35, 10 ft), two
// world units a pixel, or as many more whole units as the plan area needs
// to show the tests' points (x 0 to 70 ft, y -4 to 20 ft, with some
// room) where the toolbars leave a small plan area.
inline void view_fixture(const RECT& area)
{
    const PNT2D c = ft(35, 10);
    const double width = area.right - area.left, height = area.bottom - area.top;
    const double room = 60.0;
    const double k = std::max({2.0, std::ceil(2.0 * (35.0 * U() + room) / std::max(width, 1.0)),
                               std::ceil(2.0 * (14.0 * U() + room) / std::max(height, 1.0))});
    const double hw = k * width / 2.0, hh = k * height / 2.0;
    WORLD_WINDOW w{c.x + hw, c.y + hh, c.x - hw, c.y - hh};
    planview_window() = w;
    set_worldwindow(w.xmax, w.ymax, w.xmin, w.ymin);
}

// The object modes as the program installs them (the shell tests record
// every mode), no snapping, Ortho, Attach or repeating, the view on the
// fixture and WEST built afresh (current).
inline West prepare_fixture(const RECT& area)
{
    set_plan_scale(0.125);
    view_fixture(area);
    install_object_modes();
    PROGRAM_SETTINGS& s = program_settings();
    s.snapval = 0;
    s.orthomode = 0;
    s.attachmode = 0;
    s.repeat_flags.fill(0);
    objects_free();
    return build_west();
}

inline POINT pixel(const PNT2D& p)
{
    std::int32_t sx = 0, sy = 0;
    worldtoscreen(p.x, p.y, sx, sy);
    return POINT{sx, sy};
}

}  // namespace objmodes_script
