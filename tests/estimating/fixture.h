#pragma once
// A project in a temporary folder with its own auxiliary-files directory,
// every material file closed, the coverage section list and the group objects
// empty before and after each test; and the hand-built planes of a hip and a
// gable roof, 40 x 20 ft at 6 in 12, as the roof generation tags them.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "estimating/sectlist.h"
#include "geometry/kernel3d.h"
#include "materials/items.h"
#include "materials/metpan.h"
#include "model/settings.h"
#include "tests/model/store_fixture.h"

class CoverageTest : public StoreTest {
protected:
    void SetUp() override;
    void TearDown() override;
};

// A project for priced reports: fresh program settings (put back after),
// 10 world units a foot, panel lengths in feet and whole inches rounded up,
// no items or details, and METPAN holding a 3 ft rib panel of 40 ft at 1.00
// a linear foot with markup 0.25.
class PricedProjectTest : public CoverageTest {
protected:
    void SetUp() override;
    void TearDown() override;
    static METPAN_REC rib_panel(int id, char unit);
    static void store_panels(std::vector<METPAN_REC> panels);
    // A 40 x 20 ft roof at pitch in 12 covered with 3 ft panels of a
    // material; its section number.
    int roof(const char* name, bool hip, double pitch = 6.0, int material = 0, double width = 3.0);

    PROGRAM_SETTINGS saved_settings_;
    double saved_units_ = 0.0;
};

// An item record of the given type letter, and ITEM.M73 holding the items.
ITEM_REC item(int id, char type);
void store_items(std::vector<ITEM_REC> items);
// Clips of the item clip, one per 24 inches of panel, two fasteners of the
// item fastener per clip, and the substrate item in the defaults.
void add_clips_fasteners_substrate(INF_REC& inf, int clip, int fastener, int substrate);

// A plane of the given vertices (x, y, z, tag), its group and section.
V3D_POLYLIST& add_plane(PlaneList& planes, std::initializer_list<V3D_POINT> vertices, int group,
                        int section = 1);

// The four planes of a hip roof over (0, 0)-(40, 20), ridge at z 5 from
// (10, 10) to (30, 10): south, north, west, east, groups 1 to 4.
void hip_roof(PlaneList& planes, int section = 1);
// The two planes of a gable roof over (0, 0)-(40, 20), ridge at z 5 along
// y 10: south and north, groups 1 and 2.
void gable_roof(PlaneList& planes, int section = 1);

// Panel lengths shown in feet and whole inches, rounded up; and METPAN
// holding the default metal panel, in the colour given (-1 its own).
void feet_inch_lengths_and_default_panel(int colour = -1);

// The slope of 6 in 12 in degrees.
inline double six_in_twelve() { return std::atan(0.5) * 57.29577951308232; }
