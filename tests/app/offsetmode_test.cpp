// Adjust Panel Offset and Adjust Tile Offset on a gable of 40 x 20 ft at
// 6 in 12 (the hip with both ends not sloped): the keys, the placements,
// the cut list, and that every way out but the accepting click leaves the
// low area and the section defaults as they were.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "app/shell/mainwnd.h"
#include "planview/modes/inputpnt.h"
#include "planview/modes/modes.h"
#include "planview/bars/prompt.h"
#include "editing/edgeangle.h"
#include "editing/offset.h"
#include "estimating/quantitycount.h"
#include "estimating/sectlist.h"
#include "materials/metpan.h"
#include "model/points.h"
#include "model/secinfo.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/undo.h"
#include "platform/msgbox.h"
#include "tests/app/addroof_script.h"
#include "tests/app/hip_script.h"
#include "tests/app/hipmode_fixture.h"
#include "tests/app/shell_fixture.h"
#include "tests/app/store_files.h"
#include "tests/support/message_boxes.h"
#include "tests/support/plan_check.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace addroof_script;
using namespace hip_script;

constexpr double O = 200;
constexpr int REPEAT_OFFSET = 33, REPEAT_TILEOFFSET = 35;

class OffsetMode : public HipModeTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        start();
        // A metal panel 36 in wide with a pressed tile of 14 in.
        METPAN_REC panel = default_metpan_rec();
        panel.id = 1;
        panel.size_count = 1;
        panel.sizes[0].width = 3.0;
        panel.sizes[0].eff_width = 3.0;
        panel.sizes[0].length = 40.0;
        panel.sizes[0].tile_interval = 14.0;
        metpan_list().records.clear();
        metpan_list().records.push_back(default_metpan_rec());  // the defaults' own
        metpan_list().records.push_back(panel);
        metpan_list().loaded = true;
        write_metpanlist();
        metpan_list().clear();
        open_new_project(dir_.path().string() + "/");
        prepare_detail_modes();
        register_modeproc(OFFSET_MODE, cv_offset);
        register_modeproc(EDGETOGGLE_MODE, cv_edgetoggle);
        program_settings().repeat_flags[REPEAT_OFFSET] = 0;
        program_settings().repeat_flags[REPEAT_TILEOFFSET] = 0;
        program_settings().repeat_flags[11] = 0;
        view_about(store_world_x(O + 20), store_world_y(O + 10), 80);
        number_ = store_hip("GABLE", O, O);
        start_sec(0, number_);
        for (int k : {1, 3}) {
            POINT_REC p = list_of(number_, PL_LOWAREA)[static_cast<std::size_t>(k)];
            p.angle = -1;
            put_mem_rec(PL_LOWAREA, p.id, p);
        }
        INF_REC info = inf();
        info.panel_material = 1;
        info.panel_width = 3.0;
        info.panel_length = 40.0;
        info.partial_panel = 1;
        set_inf(info);
        project_changed();
        project_checkpoint(-1);
        project_flags().checkpoint_due = 0;
        redraw_view(1, 1);
    }
    INF_REC inf()
    {
        INF_REC info;
        i_get_rec(current_section()->rec.info_index, info);
        return info;
    }
    void set_inf(const INF_REC& info) { i_put_rec(current_section()->rec.info_index, info); }
    POINT_REC eave() { return list_of(number_, PL_LOWAREA)[0]; }
    // The low area's records and the defaults, byte for byte.
    std::string store_bytes()
    {
        std::string out;
        for (const POINT_REC& p : list_of(number_, PL_LOWAREA)) {
            std::array<unsigned char, POINT_REC_SIZE> b{};
            pack_point_rec(p, b.data());
            out.append(b.begin(), b.end());
        }
        std::array<unsigned char, INF_REC_SIZE> b{};
        pack_inf_rec(inf(), b.data());
        out.append(b.begin(), b.end());
        return out;
    }
    // The cut list of the gable: (length, count) of every run.
    std::vector<std::pair<double, int>> cut_list()
    {
        // The count makes the materials files it lacks.
        test::pass_missing_file_boxes();
        project_flags().planes_dirty = 1;
        metaldata_to_view3d(6);
        calculate_quantities();
        std::vector<std::pair<double, int>> out;
        if (V3D_SECTLIST* node = find_coverage_node(number_))
            for (const PLANE_RESULT& r : node->results)
                for (const CUTLIST_NODE& c : r.cuts)
                    out.emplace_back(std::round(c.length * 1e6) / 1e6, c.count);
        start_sec(0, number_);
        return out;
    }

    int number_ = -1;
};

TEST_F(OffsetMode, ArrowsShiftThePanelsAndTheCutListFollows)
{
    const int before = undo_index();
    command_(PANELOFFSET_CMD);
    ASSERT_EQ(current_mode(), OFFSET_MODE);
    EXPECT_EQ(prompt_text(), "SELECT LOW AREA EDGE (F2 to walk through list)");
    click_model(O + 10, O + 10);  // not a low-area edge: nothing
    click_model(O, O + 10);       // the gable end is not sloped: nothing
    EXPECT_EQ(offset_state()->step, 0);
    click_model(O + 20, O);
    ASSERT_EQ(offset_state()->step, 1);
    EXPECT_EQ(inf().partial_panel, 5);  // Customized at once
    EXPECT_EQ(prompt_text(), "ADJUST PANEL OFFSET    <-, ->, L, R, E, D, M, S, B");
    key(VK_LEFT, 12);
    EXPECT_NEAR(eave().panel_offset, 0.5, 1e-9);
    EXPECT_EQ(eave().partial_panel, 5);
    key(VK_UP);
    EXPECT_NEAR(eave().panel_offset, 0.5, 1e-9);
    click_model(O + 20, O + 10);
    EXPECT_EQ(current_mode(), 0);
    EXPECT_EQ(undo_index(), before + 1);
    EXPECT_EQ(undo_label(undo_index()), "Change Low Area Adjust Panel Offset...");
    expect_fresh_plan();
    const auto by_mode = cut_list();
    EXPECT_FALSE(by_mode.empty());

    // The same layout set by hand gives the same cut list.
    undo_fn(main);
    drv.pump();
    start_sec(0, number_);
    POINT_REC p = eave();
    p.panel_offset = 0.5;
    p.partial_panel = 5;
    put_mem_rec(PL_LOWAREA, p.id, p);
    INF_REC info = inf();
    info.partial_panel = 5;
    set_inf(info);
    project_changed();
    EXPECT_EQ(cut_list(), by_mode);
}

TEST_F(OffsetMode, LettersPickThePlacement)
{
    command_(PANELOFFSET_CMD);
    click_model(O + 20, O);
    key(VK_LEFT, 3);
    struct Case {
        int key;
        int type;
    };
    for (Case c : {Case{'L', 1}, Case{'R', 2}, Case{'E', 3}, Case{'D', 8}, Case{'M', 4}}) {
        key(VK_RIGHT);
        key(c.key);
        EXPECT_EQ(eave().partial_panel, c.type);
        EXPECT_EQ(eave().panel_offset, 0.0);
    }
    key('L');
    click_model(O + 20, O + 10);
    EXPECT_EQ(eave().partial_panel, 1);
}

TEST_F(OffsetMode, EveryWayOutButTheAcceptPutsTheValuesBack)
{
    const std::string before = store_bytes();
    const int undo_before = undo_index();

    // Keys, then a right click.
    command_(PANELOFFSET_CMD);
    click_model(O + 20, O);
    key(VK_LEFT, 5);
    key('E');
    key(VK_RIGHT, 2);
    right_click_model(O + 20, O + 10);
    EXPECT_EQ(current_mode(), 0);
    EXPECT_TRUE(store_bytes() == before);

    // B into the arrowed placement and back to the offset one (every end
    // type 5), then a right click.
    command_(PANELOFFSET_CMD);
    click_model(O + 20, O);
    msgbox_script::expect(IDYES, "Do you wish to switch to arrow format?");
    key('B');
    EXPECT_EQ(prompt_text(), "ADJUST START POINT    <-, ->, Z, X, T, S, B");
    EXPECT_EQ(inf().partial_panel, 7);
    msgbox_script::expect(IDYES, "Do you wish to switch to offset format?");
    key('B');
    for (const POINT_REC& p : list_of(number_, PL_LOWAREA))
        EXPECT_EQ(p.partial_panel, 5);
    right_click_model(O + 20, O + 10);
    EXPECT_TRUE(store_bytes() == before);

    // Another command ends the mode in the middle of an edit.
    command_(PANELOFFSET_CMD);
    click_model(O + 20, O);
    key(VK_LEFT, 4);
    command_(EDGETOGGLE_CMD);
    EXPECT_EQ(current_mode(), EDGETOGGLE_MODE);
    right_click_model(O + 20, O + 10);
    EXPECT_TRUE(store_bytes() == before);

    EXPECT_EQ(undo_index(), undo_before);
    expect_fresh_plan();
}

TEST_F(OffsetMode, TileOffsetStaysWithinOneTile)
{
    const double tile = 14.0 / 12.0;
    command_(TILEOFFSET_CMD);
    ASSERT_EQ(current_mode(), OFFSET_MODE);
    click_model(O + 20, O);
    EXPECT_EQ(prompt_text(), "ADJUST TILE OFFSET    <-, ->");
    EXPECT_NEAR(offset_state()->tile_length, tile, 1e-12);
    key(VK_RIGHT);
    EXPECT_NEAR(eave().tile_offset, 13.5 / 12.0, 1e-9);
    for (int i = 0; i < 60; ++i) {
        key(VK_LEFT);
        EXPECT_GE(eave().tile_offset, 0.0);
        EXPECT_LT(eave().tile_offset, tile);
    }
    EXPECT_NEAR(eave().tile_offset, std::fmod(13.5 + 60 * 0.5, 14.0) / 12.0, 1e-9);
    key('L');  // no placements here
    EXPECT_EQ(eave().partial_panel, 1);
    click_model(O + 20, O + 10);
    EXPECT_EQ(undo_label(undo_index()), "Change Low Area Adjust Tile Offset...");
}

// A section the mode cannot work on says why instead of doing nothing.
TEST_F(OffsetMode, ASectionWithoutALayoutToShiftSaysSo)
{
    struct Case {
        const char* name;
        int command;
        void (*arrange)(INF_REC& info);
        const char* message;
    };
    const Case cases[] = {
        {"a panel without tiles", TILEOFFSET_CMD, [](INF_REC& info) { info.panel_material = 0; },
         "WARNING: The panel of the Current Section has no tile length."},
        {"tiles and shingles", PANELOFFSET_CMD, [](INF_REC& info) { info.coverage_type = 1; },
         "WARNING: The Current Section is covered with Tiles/Shingles."},
    };
    const INF_REC kept = inf();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        INF_REC info = kept;
        c.arrange(info);
        set_inf(info);
        drv.expect_msgbox(IDOK, c.message);
        command_(c.command);
        EXPECT_EQ(msgbox_script::pending(), 0u);
        EXPECT_EQ(current_mode(), 0);
        set_inf(kept);
    }
}

TEST_F(OffsetMode, ArrowedStartPointOnlyTurnsWithT)
{
    INF_REC info = inf();
    info.partial_panel = 7;
    set_inf(info);
    command_(PANELOFFSET_CMD);
    click_model(O + 20, O);
    EXPECT_EQ(offset_state()->sub, 2);
    EXPECT_EQ(prompt_text(), "ADJUST START POINT    <-, ->, Z, X, T, S, B");
    struct Step {
        int key;
        double offset;
    };
    const double step = 1.0 / 24.0;
    const Step steps[] = {{VK_RIGHT, 0.0}, {'X', 0.0},          {VK_LEFT, step}, {'Z', step + 3.0},
                          {'X', step},     {VK_RIGHT, 0.0},     {VK_RIGHT, 0.0}, {VK_LEFT, step},
                          {'T', -step},    {VK_LEFT, -2 * step}, {'X', 0.0},     {'X', 0.0}};
    for (const Step& s : steps) {
        key(s.key);
        EXPECT_NEAR(eave().panel_offset, s.offset, 1e-9) << s.key;
    }
    EXPECT_EQ(inf().partial_panel, 7);
    right_click_model(O + 20, O + 10);
}

// S projects a picked point onto the layout's direction: along the eave
// with the vertical grid, so that corners 40 ft apart differ by 40 ft and
// a corner straight up the slope gives the same offset.
TEST_F(OffsetMode, SPlacesThePanelsAtAPickedPoint)
{
    command_(PANELOFFSET_CMD);
    click_model(O + 20, O);
    auto pick = [&](double mx, double my) {
        key('S');
        EXPECT_EQ(prompt_text(), "SELECT POINT");
        EXPECT_EQ(offset_state()->step, 2);
        click_model(mx, my);
        EXPECT_EQ(offset_state()->step, 1);
        EXPECT_EQ(eave().partial_panel, 5);
        return eave().panel_offset;
    };
    const double h0 = pick(O, O);
    const double h1 = pick(O + 40, O);
    const double h3 = pick(O, O + 20);
    EXPECT_NEAR(h0 - h1, 40.0, 1e-6);
    EXPECT_NEAR(h3, h0, 1e-6);
    // A right click in step 2 goes back to the keys.
    key('S');
    right_click_model(O + 20, O + 10);
    EXPECT_EQ(offset_state()->step, 1);
    EXPECT_EQ(prompt_text(), "ADJUST PANEL OFFSET    <-, ->, L, R, E, D, M, S, B");
    right_click_model(O + 20, O + 10);
    EXPECT_EQ(current_mode(), 0);
}

// Save, Adjust Panel Offset and Adjust Tile Offset accepted, Undo, save:
// the store files as the first save wrote them.
TEST_F(OffsetMode, UndoGivesTheSavedFilesBack)
{
    const auto first = store_files::save_and_read(main);
    ASSERT_GE(first.size(), 3u);
    for (int command : {PANELOFFSET_CMD, TILEOFFSET_CMD}) {
        SCOPED_TRACE(command);
        command_(command);
        click_model(O + 20, O);
        key(VK_LEFT, 3);
        click_model(O + 20, O + 10);
        EXPECT_EQ(current_mode(), 0);
        EXPECT_NE(eave().panel_offset + eave().tile_offset, 0.0);
        undo_fn(main);
        drv.pump();
        start_sec(0, number_);
        EXPECT_EQ(eave().panel_offset, 0.0);
        EXPECT_EQ(eave().tile_offset, 0.0);
        EXPECT_EQ(eave().partial_panel, 1);
        EXPECT_EQ(inf().partial_panel, 1);
        EXPECT_EQ(list_of(number_, PL_LOWAREA)[1].angle, -1.0);
        const auto again = store_files::save_and_read(main);
        ASSERT_EQ(again.size(), first.size());
        for (std::size_t i = 0; i < first.size(); ++i)
            EXPECT_TRUE(again[i] == first[i]) << first[i].first;
    }
}

}  // namespace
