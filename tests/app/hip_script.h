#pragma once
// The roofer's hips of 40 x 20 ft at 6 in 12 and their cutouts, put into
// the project store by the detail and erase tests (headless and X11);
// points are given in model feet.
#include <gtest/gtest.h>

#include <cstdio>
#include <utility>
#include <vector>

#include "planview/modes/modes.h"
#include "planview/modes/walks.h"
#include "editing/adddetail.h"
#include "editing/addlow.h"
#include "editing/chngdetailmat.h"
#include "editing/erase.h"
#include "editing/getmatdlg.h"
#include "editing/movedetail.h"
#include "model/points.h"
#include "model/secinfo.h"
#include "model/sections.h"
#include "model/settings.h"
#include "tests/geometry/store_roof.h"
#include "tests/objects/detail_stock.h"

namespace hip_script {

constexpr double SLOPE6 = 26.565051177077990;  // atan(6 / 12) in degrees

inline PNT2D at(double mx, double my) { return PNT2D{store_world_x(mx), store_world_y(my), 0}; }

// A section at model feet (x, y) .. (x + 40, y + 20) at 6 in 12: a hip
// when it has its low area, else only its outline.
inline int store_hip(const char* name, double x, double y, bool low_area = true)
{
    std::vector<PNT2D> c = {
        {store_world_x(x), store_world_y(y), 0},
        {store_world_x(x + 40), store_world_y(y), 0},
        {store_world_x(x + 40), store_world_y(y + 20), 0},
        {store_world_x(x), store_world_y(y + 20), 0},
    };
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s", name);
    EXPECT_EQ(create_section(buf, SK_REGULAR), 1);
    const int number = current_section()->rec.number;
    int prev = -1;
    for (const PNT2D& p : c)
        prev = add_pnt(PL_OUTLINE, p.x, p.y, 0, SLOPE6, 0, 0, 0, prev, -1);
    if (low_area) {
        prev = -1;
        for (const PNT2D& p : c)
            prev = add_pnt(PL_LOWAREA, p.x, p.y, 0, SLOPE6, 0, 0, 1, prev, -1);
        add_pnt(PL_LOWAREA, SEPARATOR_X, -2, 0, 0, 0, 0, 0, prev, -1);
    }
    place_newsect(0, nullptr);
    INF_REC info;
    i_get_rec(current_section()->rec.info_index, info);
    info.outline_slope = 6.0;
    i_put_rec(current_section()->rec.info_index, info);
    project_changed();
    return number;
}

// A 4 ft square cutout at model feet (x, y), placed under the parent.
inline void store_cutout(const char* name, const char* parent, double x, double y)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s", name);
    ASSERT_EQ(create_section(buf, SK_CUTOUT), 1);
    int prev = -1;
    for (auto [dx, dy] : std::vector<std::pair<double, double>>{{0, 0}, {4, 0}, {4, 4}, {0, 4}})
        prev = add_pnt(PL_OUTLINE, store_world_x(x + dx), store_world_y(y + dy), 0, -1, 0, 0, 0, prev, -1);
    place_newsect(1, parent);
    project_changed();
}

// The detail and erase modes and the sub-modes installed over the shell
// tests' recorders; ridge (type 1), valley (3) and eave (4) materials 7, 9
// and 12 in stock; snap 12 in, no Ortho, Attach or Repeat, Add Multiple
// on, the chooser as the program starts it.
inline void prepare_detail_modes()
{
    for (auto [mode, proc] : std::vector<std::pair<int, MODEPROC>>{{ADDDETAIL_MODE, cv_adddetail},
                                                                  {ADDLOW_MODE, cv_addlow},
                                                                  {ERASEDETAIL_MODE, cv_erasedetail},
                                                                  {ERASEMULTIPLE_MODE, cv_erasemultiple},
                                                                  {MOVEDETAIL_MODE, cv_movedetail},
                                                                  {COPYDETAIL_MODE, cv_copydetail},
                                                                  {CHNGDETAILMAT_MODE, cv_chngdetailmat}})
        register_modeproc(mode, proc);
    install_walks();
    stock_detail_materials({{1, 1, "R"}, {3, 3, "V"}, {4, 4, "E"}},
                           {{7, 1, "Ridge cap"}, {9, 3, "Valley pan"}, {12, 4, "Eave trim"}});
    PROGRAM_SETTINGS& s = program_settings();
    s.snapval = 12.0;
    s.orthomode = 0;
    s.attachmode = 0;
    s.repeat_flags.fill(0);
    s.adddetail_multiple = 1;
    detail_chooser() = DETAIL_CHOOSER{};
}

}  // namespace hip_script
