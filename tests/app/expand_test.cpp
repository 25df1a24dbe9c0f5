// Expand on the 40 x 20 ft hip at 6 in 12: both lists out and in by a
// foot whichever way they run, the distance on the slope, a cutout's low
// area, the measured distance, the remembered defaults written at exit,
// and a result below 0 refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editing/expand.h"
#include "model/settings.h"
#include "tests/app/ini_readback.h"
#include "tests/app/pointmodes_fixture.h"

namespace {

using namespace pointmodes_fixture;
using namespace addroof_script;

// Runs the Expand command on the fixture's hip with its dialog answered by script, then reads the
// outline, the low area, the roof area and the undo position back. The dialog handler must be
// queued before the command that opens the dialog. Offsets are given in feet from the hip's first
// corner, with the roof lying towards negative x and positive y. The tests share the program's
// kept Expand settings and its undo list, so positions are compared with one read just before the
// command.
class Expand : public PointModes {
protected:
    // ExpandDlg answered: Apply To, Distance Type, distance (and slope).
    void answer(int apply_to, int type, const std::string& distance, const std::string& slope = "")
    {
        // The handler runs later, when the command opens the dialog, so it takes copies of the
        // arguments. An empty slope leaves the slope field as the dialog filled it.
        drv.expect_dialog("ExpandDlg", [=](test::DialogModal& d) {
            d.select(EXD_APPLYTO, apply_to);
            d.select(EXD_DISTTYPE, type);
            d.set_text(EXD_DISTANCE, distance);
            if (!slope.empty())
                d.set_text(EXD_SLOPE, slope);
            d.click(EXD_OK);
        });
    }
    // Both lists run the other way round (corners 0, 3, 2, 1).
    void reverse_hip()
    {
        // Only x and y move between the records; ids and the other fields stay, so corners 1 and 3
        // trade places and the walk turns round. The coordinates come from hip_corner and not from
        // a swap, so a second call does not turn the list back.
        for (int list : {PL_OUTLINE, PL_LOWAREA}) {
            std::vector<POINT_REC> pts = list_of(number_, list);
            const int order[] = {0, 3, 2, 1};
            for (int k = 0; k < 4; ++k) {
                POINT_REC r = pts[static_cast<std::size_t>(k)];
                r.x = hip_corner(order[k]).x;
                r.y = hip_corner(order[k]).y;
                put_mem_rec(list, r.id, r);
            }
        }
    }
    void expect_rectangle(int list, double grow)
    {
        const std::vector<PNT2D> c = corners_of(list);
        ASSERT_EQ(c.size(), 4u);
        // Each side moves outward by grow: with 1 the corners span -41 to 1 in x and -1 to 21 in
        // y, with -1 they span -39 to -1 and 1 to 19.
        const double dx[] = {grow, -40 - grow, -40 - grow, grow};
        const double dy[] = {-grow, -grow, 20 + grow, 20 + grow};
        // Each corner may match any of the four expected ones, since the reversed lists start the
        // same but run the other way.
        for (const PNT2D& p : c) {
            bool found = false;
            for (int k = 0; k < 4; ++k)
                found = found || (std::abs(p.x - from_corner(dx[k], dy[k]).x) < 1e-6 &&
                                  std::abs(p.y - from_corner(dx[k], dy[k]).y) < 1e-6);
            EXPECT_TRUE(found) << list << ": " << p.x << ", " << p.y;
        }
    }
};

TEST_F(Expand, BothListsGrowAndShrinkByAFootWhicheverWayTheyRun)
{
    struct Case {
        bool reversed;
        const char* distance;
        double grow, area;
    };
    // A foot out makes 42 x 22 = 924 sq ft in plan, a foot in 38 x 18 = 684; times sqrt(1.25) for
    // 6 in 12 that is 1033.06 and 764.74.
    const Case cases[] = {{false, "1", 1, 1033.06}, {false, "-1", -1, 764.74}, {true, "1", 1, 1033.06},
                          {true, "-1", -1, 764.74}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.distance) + (c.reversed ? " reversed" : ""));
        if (c.reversed)
            reverse_hip();
        const int position = undo_list().position;
        answer(EXPAND_BOTH, 0, c.distance);
        command_(EXPAND_COMMAND);
        EXPECT_EQ(current_mode(), 0);
        expect_rectangle(PL_OUTLINE, c.grow);
        expect_rectangle(PL_LOWAREA, c.grow);
        EXPECT_NEAR(roof_area(), c.area, 0.005);
        // Asserted, not just expected: the undo below must take back this one expand and nothing
        // before it.
        ASSERT_EQ(undo_list().position, position + 1);
        EXPECT_EQ(last_undo_label(), "Expand Section...");
        EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
        undo_fn(main);
        drv.pump();
        // Opens the section again after the undo, before its area is read and the next case
        // expands it. The untouched 40 x 20 ft roof gives 800 x 1.118 = 894.43.
        start_sec(0, number_);
        EXPECT_NEAR(roof_area(), 894.43, 0.005);
    }
}

TEST_F(Expand, DistanceOnTheSlopeIsItsPlanRun)
{
    // At 6 in 12 a foot of plan is sqrt(1.25) = 1.1180 ft on the slope, so this distance should
    // move the outline one foot in plan. The four decimals typed leave an error of about 0.00003
    // ft, hence the tolerance of 1e-4.
    answer(EXPAND_OUTLINE, 1, "1.1180", "6");
    command_(EXPAND_COMMAND);
    EXPECT_EQ(current_mode(), 0);
    const std::vector<PNT2D> c = corners_of(PL_OUTLINE);
    ASSERT_EQ(c.size(), 4u);
    EXPECT_NEAR((c[0].x - hip_corner(0).x) / u_, 1.0, 1e-4);
    EXPECT_NEAR((hip_corner(0).y - c[0].y) / u_, 1.0, 1e-4);
    // The low area was not asked for.
    EXPECT_DOUBLE_EQ(corners_of(PL_LOWAREA)[0].x, hip_corner(0).x);
}

TEST_F(Expand, LowAreaOfACutoutChangesNothing)
{
    char name[] = "CUT";
    ASSERT_EQ(create_section(name, SK_CUTOUT), 1);
    // Each add_pnt returns the id that the next point names as its predecessor; -1 starts the
    // chain.
    int prev = -1;
    for (auto [dx, dy] : {std::pair{-10.0, 5.0}, {-14.0, 5.0}, {-14.0, 9.0}, {-10.0, 9.0}})
        prev = add_pnt(PL_OUTLINE, from_corner(dx, dy).x, from_corner(dx, dy).y, 0, -1, 0, 0, 0, prev, -1);
    place_newsect(1, "HIP");
    ASSERT_EQ(current_section()->rec.kind, SK_CUTOUT);
    const int cut = current_section()->rec.number;
    const std::vector<POINT_REC> before = list_of(cut, PL_OUTLINE);
    // Read after the cutout is placed, so that only the expand could move it.
    const int position = undo_list().position;
    answer(EXPAND_LOWAREA, 0, "1");
    command_(EXPAND_COMMAND);
    EXPECT_EQ(current_mode(), 0);
    const std::vector<POINT_REC> after = list_of(cut, PL_OUTLINE);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t k = 0; k < after.size(); ++k)
        EXPECT_DOUBLE_EQ(after[k].x, before[k].x);
    EXPECT_EQ(undo_list().position, position);
}

TEST_F(Expand, SpecifyReopensTheDialogWithTypedOrMeasuredDistance)
{
    drv.expect_dialog("ExpandDlg", [](test::DialogModal& d) {
        d.set_text(EXD_DISTANCE, "3");
        d.click(EXD_SPECIFY);
    });
    command_(EXPAND_COMMAND);
    ASSERT_EQ(current_mode(), MODE_EXPAND);
    ASSERT_EQ(expand_state()->step, EXPAND_MEASURING);
    EXPECT_EQ(prompt_text(), "INPUT FIRST POINT OF EXPAND DISTANCE");
    // A right click: the dialog again with the typed distance; Specify...
    // again, and two points 5 ft apart replace it.
    std::string shown;
    drv.expect_dialog("ExpandDlg", [&](test::DialogModal& d) {
        shown = d.text(EXD_DISTANCE);
        d.click(EXD_SPECIFY);
    });
    // The second dialog is queued before the right click, because the click itself opens it.
    right_click_at(main, from_corner(-10, 5).x, from_corner(-10, 5).y);
    drv.pump();
    EXPECT_EQ(std::stod(shown), 3.0);
    ASSERT_EQ(expand_state()->step, EXPAND_MEASURING);
    click(from_corner(-10, 5));
    drv.expect_dialog("ExpandDlg", [&](test::DialogModal& d) {
        shown = d.text(EXD_DISTANCE);
        EXPECT_FALSE(d.visible(EXD_SLOPE));
        d.cancel();
    });
    // The points lie at -10 and -15 ft on the same y, so the measured distance is 5 and takes the
    // place of the typed 3.
    click(from_corner(-15, 5));
    EXPECT_EQ(std::stod(shown), 5.0);
    EXPECT_EQ(current_mode(), 0);
    // The dialog was cancelled after measuring, so the outline must not have moved although a
    // distance had been found.
    EXPECT_DOUBLE_EQ(corners_of(PL_OUTLINE)[0].x, hip_corner(0).x);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

TEST_F(Expand, OkKeepsTheValuesForNextTimeAndWritesThemAtExit)
{
    answer(EXPAND_LOWAREA, 1, "0.5", "8");
    command_(EXPAND_COMMAND);
    // A reference to the live settings, not a copy: the checks after the cancelled dialog see
    // whatever that dialog left there.
    const EXPAND_STATE& kept = expand_settings();
    EXPECT_EQ(kept.apply_to, EXPAND_LOWAREA);
    EXPECT_EQ(kept.distance_type, 1);
    EXPECT_DOUBLE_EQ(kept.distance, 0.5);
    EXPECT_DOUBLE_EQ(kept.slope, 8.0);
    // The next dialog shows them; a cancelled one keeps them.
    drv.expect_dialog("ExpandDlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.selection(EXD_APPLYTO), EXPAND_LOWAREA);
        EXPECT_EQ(d.selection(EXD_DISTTYPE), 1);
        EXPECT_TRUE(d.visible(EXD_SLOPE));
        EXPECT_EQ(d.text(EXD_DISTANCE_LABEL), "&Distance On Slope:");
        d.select(EXD_APPLYTO, 0);
        d.set_text(EXD_DISTANCE, "7");
        d.cancel();
    });
    command_(EXPAND_COMMAND);
    EXPECT_EQ(kept.apply_to, EXPAND_LOWAREA);
    EXPECT_DOUBLE_EQ(kept.distance, 0.5);

    shelltest::finish(main);
    main = nullptr;
    std::map<std::string, std::string> ini = configparser_section(INI_SECTION);
    EXPECT_EQ(ini["expand_applyto"], "1");
    EXPECT_EQ(ini["expand_distancetype"], "1");
    // Checked before the value is read, since operator[] on a missing key would insert an empty
    // string and stod would throw.
    ASSERT_EQ(ini.count("expand_distance"), 1u);
    EXPECT_DOUBLE_EQ(std::stod(ini["expand_distance"]), 0.5);
    EXPECT_DOUBLE_EQ(std::stod(ini["expand_slope"]), 8.0);

    // Read back at the next start.
    expand_settings() = EXPAND_STATE{};
    // The settings in memory were reset just above, so the values checked below can only have been
    // read back at this start.
    start();
    EXPECT_EQ(expand_settings().apply_to, EXPAND_LOWAREA);
    EXPECT_EQ(expand_settings().distance_type, 1);
    EXPECT_DOUBLE_EQ(expand_settings().distance, 0.5);
    EXPECT_DOUBLE_EQ(expand_settings().slope, 8.0);
}

TEST_F(Expand, APointBelowZeroStoresNothing)
{
    const int position = undo_list().position;
    msgbox_script::expect(IDOK, "Negative point not accepted.");
    // A distance of 100000 ft outward carries corners far past zero, whichever list is moved
    // first.
    answer(EXPAND_BOTH, 0, "100000");
    command_(EXPAND_COMMAND);
    EXPECT_EQ(current_mode(), 0);
    EXPECT_DOUBLE_EQ(corners_of(PL_OUTLINE)[0].x, hip_corner(0).x);
    // One corner of each list is checked, so a refusal that came after one list had been stored
    // would show.
    EXPECT_DOUBLE_EQ(corners_of(PL_LOWAREA)[2].y, hip_corner(2).y);
    EXPECT_EQ(undo_list().position, position);
}

}  // namespace
