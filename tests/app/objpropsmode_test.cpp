// Object Properties on the roofer's planes, headless: the dialogs driven by
// scripts, the picks in the plan by mouse messages and keys. WEST holds
// plane A (0 to 30 x 0 to 20 ft, 6 in 12, elevation 0, sloping towards
// bearing 0) with a detail; EAST holds plane B of the same size 40 ft
// beside it, sloping down to its top edge.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "planview/modes/helptopic.h"
#include "objects/objestimate.h"
#include "objects/objpropsmode.h"
#include "objects/objsettings.h"
#include "tests/app/ini_readback.h"
#include "tests/app/objmodes_fixture.h"

using namespace objmodes_script;
using namespace objmodes_fixture;

namespace {

// Slot in program_settings().repeat_flags that decides whether the mode goes back to Add Object
// after the properties of a newly added object are closed.
constexpr int REPEAT_FLAG_ADDOBJECT = 39;

// Tests queue the answer to a dialog first and then send the key, click or command that opens it.
// Inside the handler they read the mode's working copy; after the mode has ended they compare the
// stored objects, the undo list and the plan with what was there before.
class ObjProps : public ObjModes {
protected:
    void SetUp() override
    {
        // The base builds its own scene first, so its objects are freed and west_ is reset before
        // the two groups are stored. The ids in west_ would otherwise still name objects that are
        // gone.
        ObjModes::SetUp();
        objects_free();
        west_ = West{};
        west_.group = add_group("WEST");
        west_.a = add_plane(west_.group, {ft(0, 0), ft(30, 0), ft(30, 20), ft(0, 20)}, "A");
        find_plane(west_.a)->slope_direction = 0.0;
        west_.detail = add_object(OBJ_DETAIL, {ft(10, 10), ft(20, 10)});
        find_detail(west_.detail)->owner_plane = west_.a;
        east_ = add_group("EAST");
        b_ = add_plane(east_, {ft(40, 0), ft(70, 0), ft(70, 20), ft(40, 20)}, "B");
        find_plane(b_)->slope_direction = 90.0;
        set_currentobject(west_.a, OBJ_PLANE);
        // Puts the finished scene into the undo history. A test that counts undo steps then sees
        // just the step made by the mode, and one undo leads back to exactly this scene.
        project_checkpoint(-1);
        project_flags().checkpoint_due = 0;
        planview_redraw(1, 1);
    }
    // The next property dialog of a kind, answered by the handler.
    void next_dialog(const char* name, std::function<void(test::DialogModal&)> handler)
    {
        // The handler runs later, while the dialog is open, so locals it captures by reference
        // must outlive the click or key that opens the dialog.
        drv.expect_dialog(name, std::move(handler));
    }
    void next_plane_dialog(std::function<void(test::DialogModal&)> handler)
    {
        next_dialog("PlaneObjectPropsDlg", std::move(handler));
    }
    // Valid only while the mode runs, in practice inside a dialog handler: objectprops_state() is
    // null once the mode has ended, and this would dereference it.
    static const PLANEOBJ_REC& working() { return objectprops_state()->plane; }
    std::string saved_objects()
    {
        // Writes the objects file and returns its bytes, so comparing two results covers
        // everything the file holds, not just the fields a test thinks of.
        objects_save(1, 0);
        return file_bytes(objects_file_path());
    }

    int east_ = -1, b_ = -1;
};

TEST_F(ObjProps, PicksFromThePlanFillTheWorkingPlaneAndCancelDiscardsThemAll)
{
    const std::string before = saved_objects();
    const int position = undo_list().position;
    program_settings().snapval = 12;  // one foot from the reference point

    // A button click leaves the dialog for a pick in the plan, and the finished pick opens the
    // dialog again. Here 121 asks for the slope edge, 122 for the elevation points and 123 for the
    // partial panel offset, so each handler both reads the last pick and starts the next.
    next_plane_dialog([](test::DialogModal& d) { d.click(121); });
    begin(MODE_OBJECTPROPS);
    EXPECT_EQ(prompt_text(),
              "SELECT PLANE EDGE TO SLOPE DOWN TO (F2 to walk through list)    T (Toggle Direction)");
    key('T');
    EXPECT_EQ(prompt_text(),
              "SELECT PLANE EDGE TO SLOPE DOWN FROM (F2 to walk through list)    T (Toggle Direction)");

    // T pressed: the plane slopes down from the top edge.
    double direction = -1, rise = -1, elevation = -1, offset = -1;
    int partial = -1;
    next_plane_dialog([&](test::DialogModal& d) {
        direction = working().slope_direction;
        d.click(121);
    });
    click(ft(15, 0));
    EXPECT_NEAR(direction, 270.0, 1e-9);

    // Down to the top edge; the bottom edge then rises 10 ft.
    next_plane_dialog([&](test::DialogModal& d) {
        const PLANEOBJ_REC& p = working();
        direction = p.slope_direction;
        objects_plane_rise_at(ft(15, 20).x, ft(15, 20).y, p.slope, p.slope_direction, p.count, p.points.data(),
                              rise);
        d.click(122);
    });
    // The same click as before now gives 90 instead of 270, because the T toggle does not carry
    // over: a new slope pick starts at "slope down to" again.
    click(ft(15, 0));
    EXPECT_NEAR(direction, 90.0, 1e-9);
    // The bottom edge lies 20 ft up the slope from the top edge, and 20 ft at 6 in 12 is 20 x 6 /
    // 12 = 10 ft.
    EXPECT_NEAR(rise, 10.0, 1e-9);

    // A's top corner as the locator, B's bottom corner as the match.
    EXPECT_EQ(prompt_text(), "SELECT PLANE ELEVATION LOCATOR POINT (F2 to walk through list)");
    click(ft(0, 0));
    EXPECT_EQ(prompt_text(), "SELECT MATCHING OBJECT ELEVATION POINT");
    next_plane_dialog([&](test::DialogModal& d) {
        elevation = working().elevation;
        d.click(123);
    });
    // B slopes down to its top edge, so its bottom corner is 10 ft up. A's locator lies on A's own
    // low edge, where the rise is 0, so A's elevation has to become 10 - 0 = 10 ft.
    click(ft(40, 20));
    EXPECT_NEAR(elevation, 10.0, 1e-9);

    // The partial panel line 5 ft in from A's left side (the larger x).
    EXPECT_EQ(prompt_text(), "SELECT PARTIAL PANEL OFFSET (F2 to walk through list)    A (Adjust), R (Reference)");
    next_plane_dialog([&](test::DialogModal& d) {
        partial = d.selection(108);
        offset = working().partial_offset;
        d.cancel();
    });
    move(ft(24.8, 12));
    // With the one foot snap 25.2 becomes 25, and 30 - 25 = 5 ft. Without the snap the offset
    // would be 4.8 and miss the tolerance.
    click(ft(25.2, 10));
    EXPECT_EQ(partial, PARTIAL_CUSTOMIZED);
    EXPECT_NEAR(offset, 5.0, 1e-9);

    expect_ended(CMD_OBJECTPROPS);
    EXPECT_EQ(objectprops_state(), nullptr);
    // Four picks reached the working plane by now, yet the one Cancel at the end must leave
    // neither a changed object nor an undo step.
    EXPECT_EQ(saved_objects(), before);
    EXPECT_EQ(undo_list().position, position);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

TEST_F(ObjProps, WalkAndTypedOffsetPickTheSameValues)
{
    // F2 in the slope step walks A's edges: edge 2 is the bottom edge.
    double direction = -1, offset = -1;
    next_plane_dialog([](test::DialogModal& d) { d.click(121); });
    begin(MODE_OBJECTPROPS);
    // F2 begins at edge 0 and each Tab goes one edge on, so two Tabs reach edge 2. Return then
    // accepts it like a click.
    key(VK_F2);
    key(VK_TAB);
    key(VK_TAB);
    next_plane_dialog([&](test::DialogModal& d) {
        direction = working().slope_direction;
        d.click(123);
    });
    key(VK_RETURN);
    EXPECT_NEAR(direction, 270.0, 1e-9);

    // Typed: 5 ft across the slope from the reference point at A's corner
    // (0, 0), towards the inside.
    ref_point() = REF_POINT{ft(0, 0).x, ft(0, 0).y};
    // The cursor only tells the side on which the typed distance is laid off: from x 0 towards x
    // 4, giving x 5. With the slope at 270 the offset counts from the x 0 side, while the test
    // above, at 90, counts from x 30.
    move(ft(4, 10));
    drv.expect_dialog("CmdlineDlg", [](test::DialogModal& d) {
        d.set_text(100, "5");
        d.ok();
    });
    next_plane_dialog([&](test::DialogModal& d) {
        offset = working().partial_offset;
        d.cancel();
    });
    key('A');
    EXPECT_NEAR(offset, 5.0, 1e-9);
    expect_ended(CMD_OBJECTPROPS);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

TEST_F(ObjProps, OkWritesThePlaneBackAndItsSlopeBecomesTheDefaultKeptInTheSettings)
{
    const std::string before = saved_objects();
    const int position = undo_list().position;
    next_plane_dialog([](test::DialogModal& d) {
        d.set_text(103, "8");
        d.ok();
    });
    SendMessageA(main, WM_COMMAND, CMD_OBJECTPROPS, 0);
    drv.pump();
    expect_ended(CMD_OBJECTPROPS);
    EXPECT_EQ(plane(west_.a).slope, 8.0);
    EXPECT_EQ(object_settings().defaultslope, 8.0);
    ASSERT_EQ(undo_list().position, position + 1);
    EXPECT_NE(last_undo_label().find("Object Properties..."), std::string::npos);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());

    undo_fn(main);
    drv.pump();
    EXPECT_EQ(saved_objects(), before);

    // The undo took back the plane but not the default slope, so the settings must still hold 8.
    // They are read after the shell has finished, and main is cleared because that window is done
    // with.
    shelltest::finish(main);
    main = nullptr;
    std::map<std::string, std::string> v = configparser_section("VANTREL");
    EXPECT_EQ(v["objects_defaultslope"], "8.0000");
}

TEST_F(ObjProps, AGroupShowsItsLowestElevationAndTakesPlanesByAWindow)
{
    const int c = add_plane(west_.group, {ft(0, 30), ft(30, 30), ft(30, 50), ft(0, 50)}, "C");
    find_plane(west_.a)->elevation = 2.0;
    find_plane(c)->elevation = 5.0;
    set_currentobject(west_.group, OBJ_GROUP);
    // C and the new elevations came after the checkpoint in SetUp. They need one of their own, so
    // that the undo below returns to them and not to the scene without C.
    project_checkpoint(-1);
    project_flags().checkpoint_due = 0;
    planview_redraw(1, 1);
    const std::string before = saved_objects();
    const int position = undo_list().position;

    // The lowest plane's elevation shown; 0 shifts both planes down by 2.
    double shown = -1;
    next_dialog("GroupObjectPropsDlg", [&](test::DialogModal& d) {
        shown = objectprops_state()->group_elevation;
        d.set_text(103, "0");
        d.ok();
    });
    SendMessageA(main, WM_COMMAND, CMD_OBJECTPROPS, 0);
    drv.pump();
    expect_ended(CMD_OBJECTPROPS);
    EXPECT_NEAR(shown, 2.0, 1e-9);
    EXPECT_NEAR(plane(west_.a).elevation, 0.0, 1e-9);
    // Both planes move by 0 - 2 = -2 ft, so 5 becomes 3 and the 3 ft between them stays.
    EXPECT_NEAR(plane(c).elevation, 3.0, 1e-9);
    ASSERT_EQ(undo_list().position, position + 1);
    EXPECT_NE(last_undo_label().find("Object Properties..."), std::string::npos);
    undo_fn(main);
    drv.pump();
    EXPECT_EQ(saved_objects(), before);

    // A window across B's edge adds B to the owned planes.
    for (const bool ok : {false, true}) {
        // Cancel has to come first: OK moves B into WEST for good, and a later round could no
        // longer show B being added.
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        set_currentobject(west_.group, OBJ_GROUP);
        planview_redraw(1, 1);
        std::vector<std::string> owned;
        next_dialog("GroupObjectPropsDlg", [&](test::DialogModal& d) { d.click(124); });
        begin(MODE_OBJECTPROPS);
        EXPECT_EQ(get_helptopic(), 130);
        EXPECT_EQ(prompt_text(), "ENTER FIRST ADD PLANE WINDOW CORNER");
        EXPECT_EQ(objectprops_hides_highlight(), 1);
        click(ft(35, 5));
        EXPECT_EQ(prompt_text(), "ENTER SECOND ADD PLANE WINDOW CORNER");
        const std::vector<std::uint32_t> shown = plancheck::plan_pixels();
        move(ft(42, 12));
        EXPECT_NE(plancheck::plan_pixels(), shown);  // the window and B's outline
        next_dialog("GroupObjectPropsDlg", [&](test::DialogModal& d) {
            owned = d.items(101);
            if (ok)
                d.ok();
            else
                d.cancel();
        });
        // The window from (35, 5) to (45, 15) crosses B's side at x 40 without enclosing B, and
        // misses A and C, which end at x 30. The list holds A, C and B in both rounds, since it is
        // read before OK or Cancel is pressed.
        click(ft(45, 15));
        EXPECT_EQ(owned.size(), 3u);
        expect_ended(CMD_OBJECTPROPS);
        EXPECT_EQ(plane(b_).owner_group, ok ? west_.group : east_);
        EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
    }
}

TEST_F(ObjProps, PickingAnOwnerHidesTheHighlightAndARightClickKeepsTheOldOwner)
{
    program_settings().hilitecurrentsection = 1;
    planview_redraw(1, 1);
    next_plane_dialog([](test::DialogModal& d) { d.click(120); });
    begin(MODE_OBJECTPROPS);
    EXPECT_EQ(prompt_text(), "SELECT OWNER GROUP");
    EXPECT_EQ(objectprops_hides_highlight(), 1);
    move(ft(50, 10));  // EAST is the candidate
    // The candidate follows the mouse: a point inside B already selects B's group before the
    // click.
    EXPECT_EQ(objectprops_state()->picked_id, east_);
    int owner = -1;
    next_plane_dialog([&](test::DialogModal& d) {
        owner = working().owner_group;
        d.click(120);
    });
    click(ft(50, 10));
    EXPECT_EQ(owner, east_);
    next_plane_dialog([](test::DialogModal& d) { d.cancel(); });
    // The right click ends the pick, not the mode, so the dialog comes back and needs its own
    // answer. The stored owner is still WEST, although the first pick had put EAST into the
    // working plane.
    click(ft(50, 10), VK_RBUTTON);
    expect_ended(CMD_OBJECTPROPS);
    EXPECT_EQ(plane(west_.a).owner_group, west_.group);
    EXPECT_TRUE(plancheck::plan_is_fresh_redraw());
}

TEST_F(ObjProps, AfterAddObjectTheCheckpointIsAddObjectsAndTheRepeatFlagStartsItAgain)
{
    for (const int repeat : {0, 1}) {
        SCOPED_TRACE(repeat);
        program_settings().repeat_flags[REPEAT_FLAG_ADDOBJECT] = repeat;
        const int position = undo_list().position;
        const int id = add_object(OBJ_HOLE, {ft(2, 2), ft(6, 2), ft(6, 6), ft(2, 6)});
        set_currentobject(id, OBJ_HOLE);
        // The new cutout is marked as a change but not checkpointed here, so the one undo step
        // counted below comes from the mode, even though its dialog is cancelled.
        project_changed();
        modetest::messages().clear();
        next_dialog("HoleObjectPropsDlg", [](test::DialogModal& d) { d.cancel(); });
        if (repeat)
            next_dialog("AddObjectDlg", [](test::DialogModal& d) { d.cancel(); });
        start_mode(MODE_OBJECTPROPS, OBJECTPROPS_ADDED);
        drv.pump();
        EXPECT_EQ(find_hole(id)->owner_plane, west_.a);  // Cancel keeps the cutout
        ASSERT_EQ(undo_list().position, position + 1);
        EXPECT_NE(last_undo_label().find("Add Object..."), std::string::npos);
        // Add Object again shows its dialog first; Cancel there ends it.
        EXPECT_EQ(drv.pending(), 0u);
        EXPECT_EQ(current_mode(), 0);
    }
    // From the menu the repeat flag is not asked.
    set_currentobject(west_.a, OBJ_PLANE);
    // The flag is still 1 from the last round, and no Add Object dialog is queued this time.
    next_plane_dialog([](test::DialogModal& d) { d.cancel(); });
    start_mode(MODE_OBJECTPROPS, 0);
    drv.pump();
    EXPECT_EQ(current_mode(), 0);
}

TEST_F(ObjProps, SlopeDirectionFromAnEdgePointsOutOfThePolygon)
{
    const PLANEOBJ_REC& a = plane(west_.a);
    struct EdgeCase {
        int edge;
        double down_to;
    };
    // Edges: top (y 0), right as stored (x 30), bottom, x 0.
    for (const EdgeCase& c : {EdgeCase{0, 90.0}, EdgeCase{1, 180.0}, EdgeCase{2, 270.0}, EdgeCase{3, 0.0}}) {
        // Edge i runs from point i to the next one, and the bearing points away from the inside.
        // The last argument 1 means sloping down from the edge, which turns the bearing by 180:
        // edge 2 gives 270 + 180 = 450, wrapped to 90.
        EXPECT_NEAR(objects_edge_slopedir(a.count, a.points.data(), a.box, c.edge, 0), c.down_to, 1e-9);
        EXPECT_NEAR(objects_edge_slopedir(a.count, a.points.data(), a.box, c.edge, 1),
                    std::fmod(c.down_to + 180.0, 360.0), 1e-9);
    }
}

}  // namespace
