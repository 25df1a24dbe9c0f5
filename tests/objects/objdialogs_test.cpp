// The object property dialogs on a working copy, the group coverage sheet
// and AddObjectDlg, driven as a user would.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "model/units.h"
#include "objects/grouptemplate.h"
#include "objects/objdialogs.h"
#include "objects_fixture.h"
#include "platform/commctrl.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/msgbox.h"
#include "tests/materials/stock.h"
#include "tests/support/driver.h"

namespace {

// Fixture with a group WEST and its plane PLANE_A, whose slope, direction, elevation, partial and
// sequence values are known. The dialogs work on an OBJECTPROPS_STATE filled from the lists, so
// tests check that copy after the dialog ends while the list record stays as the starting point
// for the next run.
class ObjectDialogs : public ObjectsTest {
protected:
    void SetUp() override
    {
        ObjectsTest::SetUp();
        group_ = add_group();
        objname_set(find_group(group_)->name, "WEST");
        plane_ = add_plane(group_, rect(100, 100, 400, 300), "PLANE_A");
        PLANEOBJ_REC& p = *find_plane(plane_);
        p.slope = 6;
        p.slope_direction = 90;
        p.elevation = 8;
        // The type and the offset belong together: an offset of 2.5 survives a dialog under
        // Customized but not under At Right.
        p.partial_type = PARTIAL_CUSTOMIZED;
        p.partial_offset = 2.5;
        p.sequence_index = 3;
    }
    void TearDown() override
    {
        // The display units are a setting outside the fixture object, so they are put back for
        // whichever test runs next.
        set_metric(0);
        ObjectsTest::TearDown();
    }

    // Builds a fresh working copy from the list. The kind tells the dialog which of the state's
    // records it is to edit, and the id lets it recognise the object's own name.
    OBJECTPROPS_STATE plane_state() const
    {
        OBJECTPROPS_STATE s;
        s.object_id = plane_;
        s.kind = OBJ_PLANE;
        objects_get_plane(plane_, s.plane);
        return s;
    }

    // Both stay -1 until SetUp fills them. gtest makes a new fixture object for each test, so ids
    // do not carry over.
    int group_ = -1;
    int plane_ = -1;
};

// ---- Plane dialog -------------------------------------------------------------------

struct PlaneCase {
    // Shown by SCOPED_TRACE, so a failed check tells which row of the table it came from.
    const char* what;
    // 103 is the slope, 104 the direction, 106 the elevation, 108 the partial type, 112 the
    // sequence type and 113 the panel index.
    int control;
    const char* text;  // typed into an edit; null: combo entry `entry` chosen
    int entry;
    // Gets the working copy's plane after OK and checks the field this row is about.
    std::function<void(const PLANEOBJ_REC&)> check;
};

TEST_F(ObjectDialogs, PlaneDialogClampsWhatItReadsBack)
{
    // Out-of-range input is corrected without a message. A negative slope becomes 0, directions
    // wrap into one turn (-90 + 360 = 270, 450 - 360 = 90), and a panel index of 0 or of letters
    // becomes 1. A negative elevation is legal and stays.
    const PlaneCase cases[] = {
        {"negative slope", 103, "-3", 0, [](const PLANEOBJ_REC& p) { EXPECT_EQ(p.slope, 0.0); }},
        {"direction -90", 104, "-90", 0, [](const PLANEOBJ_REC& p) { EXPECT_DOUBLE_EQ(p.slope_direction, 270.0); }},
        {"direction 450", 104, "450", 0, [](const PLANEOBJ_REC& p) { EXPECT_DOUBLE_EQ(p.slope_direction, 90.0); }},
        {"panel index 0", 113, "0", 0, [](const PLANEOBJ_REC& p) { EXPECT_EQ(p.sequence_index, 1); }},
        {"panel index letters", 113, "abc", 0, [](const PLANEOBJ_REC& p) { EXPECT_EQ(p.sequence_index, 1); }},
        {"panel index 12", 113, "12", 0, [](const PLANEOBJ_REC& p) { EXPECT_EQ(p.sequence_index, 12); }},
        {"negative elevation", 106, "-2", 0, [](const PLANEOBJ_REC& p) { EXPECT_EQ(p.elevation, -2.0); }},
        {"At Right", 108, nullptr, 1,
         [](const PLANEOBJ_REC& p) {
             // Leaving Customized drops the offset, here from the fixture's 2.5 to 0.
             EXPECT_EQ(p.partial_type, PARTIAL_AT_RIGHT);
             EXPECT_EQ(p.partial_offset, 0.0);
         }},
        {"Customized", 108, nullptr, 5,
         [](const PLANEOBJ_REC& p) {
             // Choosing the type the plane already has must not lose its offset.
             EXPECT_EQ(p.partial_type, PARTIAL_CUSTOMIZED);
             EXPECT_EQ(p.partial_offset, 2.5);
         }},
        {"Left to Right", 112, nullptr, 1, [](const PLANEOBJ_REC& p) { EXPECT_EQ(p.sequence_type, 1); }},
    };
    for (const PlaneCase& c : cases) {
        SCOPED_TRACE(c.what);
        OBJECTPROPS_STATE s = plane_state();
        // The script has to be registered before the call below, which opens the dialog and
        // returns once it has ended. Capturing by reference is fine because the script runs within
        // this pass of the loop.
        test::driver().expect_dialog("PlaneObjectPropsDlg", [&](test::DialogModal& d) {
            EXPECT_EQ(d.text(500), "in 12");
            if (c.text)
                d.set_text(c.control, c.text);
            else
                d.select(c.control, c.entry);
            // 110 is the OK button, and it is what makes the dialog read its controls back.
            d.click(110);
        });
        // An assert, since checking the copy means nothing unless the dialog ended with OK.
        ASSERT_EQ(objectprops_dialog(nullptr, 0, s), OBJPROPS_OK);
        c.check(s.plane);
        EXPECT_STREQ(s.plane.name, "PLANE_A");
    }
}

TEST_F(ObjectDialogs, PlaneDialogShowsTheRecordAndCancelChangesNothing)
{
    OBJECTPROPS_STATE s = plane_state();
    // Kept to compare against after the dialog has had its chance to write to s.
    const OBJECTPROPS_STATE before = s;
    test::driver().expect_dialog("PlaneObjectPropsDlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.text(100), "PLANE_A");
        // The owner is shown by the group's name, though the record holds its id.
        EXPECT_EQ(d.text(101), "WEST");
        EXPECT_EQ(d.text(103), "6");
        EXPECT_EQ(d.text(104), "90");
        EXPECT_EQ(d.text(106), "8");
        EXPECT_EQ(d.text(108), "Customized");
        EXPECT_EQ(d.text(113), "3");
        // 700 carries the remark on the name. It is empty here because the plane's own name does
        // not count as taken.
        EXPECT_EQ(d.text(700), "");
        EXPECT_TRUE(d.enabled(110));
        // These edits would change slope, name and partial type if Cancel let them through.
        d.set_text(103, "-3");
        d.set_text(100, "OTHER");
        d.select(108, 0);
        d.cancel();
    });
    EXPECT_EQ(objectprops_dialog(nullptr, 0, s), OBJPROPS_CANCEL);
    // Compares the whole record, so a stray write to a field the dialog does not show would also
    // be caught.
    EXPECT_EQ(std::memcmp(&s.plane, &before.plane, sizeof s.plane), 0);
}

TEST_F(ObjectDialogs, NameRule)
{
    // Sections and objects share one set of names, so this one is closed to the plane as well.
    add_named_section("ROOF1");
    // A change of case only is taken as typed, without a word.
    OBJECTPROPS_STATE s = plane_state();
    test::driver().expect_dialog("PlaneObjectPropsDlg", [](test::DialogModal& d) {
        d.set_text(100, "plane_a");
        EXPECT_TRUE(d.enabled(110));
        d.click(110);
    });
    EXPECT_EQ(objectprops_dialog(nullptr, 0, s), OBJPROPS_OK);
    EXPECT_STREQ(s.plane.name, "plane_a");

    // A free name is taken.
    s = plane_state();
    test::driver().expect_dialog("PlaneObjectPropsDlg", [](test::DialogModal& d) {
        // The blanks around the name are cut off before it is stored.
        d.set_text(100, "  EAVES ");
        d.click(110);
    });
    EXPECT_EQ(objectprops_dialog(nullptr, 0, s), OBJPROPS_OK);
    EXPECT_STREQ(s.plane.name, "EAVES");

    // A section's name: OK greys; should OK still arrive, the old name
    // stays and one warning says so.
    s = plane_state();
    test::driver().expect_dialog("PlaneObjectPropsDlg", [](test::DialogModal& d) {
        d.set_text(100, "roof1");
        EXPECT_EQ(d.text(700), "*already exists");
        EXPECT_FALSE(d.enabled(110));
        // Registered from inside the dialog's script, right before the command that brings the
        // warning up.
        test::driver().expect_msgbox(IDOK, "WARNING: Plane Object name is invalid or already exists.");
        // The button is grey and would not react to a click, so the command it would send goes
        // straight to the dialog window.
        SendMessageA(d.hwnd(), WM_COMMAND, MAKEWPARAM(110, BN_CLICKED), 0);
    });
    // A refused name does not hold the dialog open: it still ends with OK, and just the name falls
    // back.
    EXPECT_EQ(objectprops_dialog(nullptr, 0, s), OBJPROPS_OK);
    EXPECT_STREQ(s.plane.name, "PLANE_A");
    // Nothing left over means the scripted warning really appeared.
    EXPECT_EQ(msgbox_script::pending(), 0u);

    // Specify Elevation with an invalid name: result 4, old name, no message.
    s = plane_state();
    test::driver().expect_dialog("PlaneObjectPropsDlg", [](test::DialogModal& d) {
        d.set_text(100, "ROOF1");
        d.set_text(106, "12");
        // Leaving to pick an elevation reads the fields back as OK does, so 12 is kept. The bad
        // name is dropped silently; no message is scripted here.
        d.click(122);
    });
    EXPECT_EQ(objectprops_dialog(nullptr, 0, s), OBJPROPS_PICK_ELEVATION);
    EXPECT_STREQ(s.plane.name, "PLANE_A");
    EXPECT_EQ(s.plane.elevation, 12.0);

    // An empty name shows "*empty" and greys OK.
    s = plane_state();
    test::driver().expect_dialog("PlaneObjectPropsDlg", [](test::DialogModal& d) {
        d.set_text(100, "");
        EXPECT_EQ(d.text(700), "*empty");
        EXPECT_FALSE(d.enabled(110));
        d.cancel();
    });
    EXPECT_EQ(objectprops_dialog(nullptr, 0, s), OBJPROPS_CANCEL);
}

TEST_F(ObjectDialogs, PickButtonsEndWithTheirResults)
{
    struct Pick {
        int button, result;
    };
    // Each button leaves the dialog with a result of its own, so the caller knows what to have
    // picked. Button 122, for the elevation, is covered by the name test.
    const Pick picks[] = {{120, OBJPROPS_PICK_OWNER}, {121, OBJPROPS_PICK_DIRECTION}, {123, OBJPROPS_PICK_PARTIAL}};
    for (Pick p : picks) {
        OBJECTPROPS_STATE s = plane_state();
        test::driver().expect_dialog("PlaneObjectPropsDlg", [&](test::DialogModal& d) {
            // A value that needs correcting: finding 0 afterwards proves that the fields were read
            // and clamped on this way out as well.
            d.set_text(103, "-1");
            d.click(p.button);
        });
        EXPECT_EQ(objectprops_dialog(nullptr, 0, s), p.result);
        EXPECT_EQ(s.plane.slope, 0.0);  // read back first
    }
}

TEST_F(ObjectDialogs, CutoutDetailAndGroupDialogs)
{
    // Gives the owner combo a second plane to switch to.
    const int other = add_plane(group_, rect(500, 100, 700, 300), "PLANE_B");
    const int hole = add(OBJ_HOLE, rect(150, 150, 190, 190));
    // Set by hand, so the test does not depend on how an owner is found from the outline.
    find_hole(hole)->owner_plane = plane_;
    objname_set(find_hole(hole)->name, "HOLE1");

    OBJECTPROPS_STATE s;
    s.object_id = hole;
    s.kind = OBJ_HOLE;
    objects_get_hole(hole, s.hole);
    test::driver().expect_dialog("Cutout Object Properties", [](test::DialogModal& d) {
        EXPECT_EQ(d.text(101), "PLANE_A");
        d.select(101, "PLANE_B");
        d.set_text(100, "PLANE_A");  // taken by the plane
        test::driver().expect_msgbox(IDOK, "WARNING: Cutout Object name is invalid or already exists.");
        SendMessageA(d.hwnd(), WM_COMMAND, MAKEWPARAM(110, BN_CLICKED), 0);
    });
    EXPECT_EQ(objectprops_dialog(nullptr, 0, s), OBJPROPS_OK);
    // The fields are taken one by one: the new owner is kept although the name typed beside it was
    // refused.
    EXPECT_EQ(s.hole.owner_plane, other);
    EXPECT_STREQ(s.hole.name, "HOLE1");

    // Two detail materials, 4 and 1200. The second lies above the numbers the coverage sheet
    // accepts.
    stock_details({{1, 1}}, {{4, 1}, {1200, 1}});
    const int detail = add(OBJ_DETAIL, {{120, 120, 0}, {180, 120, 0}});
    find_detail(detail)->owner_plane = plane_;
    find_detail(detail)->detail_material = 4;
    // Starts from an empty state so that nothing of the hole is left in it.
    s = OBJECTPROPS_STATE{};
    s.object_id = detail;
    s.kind = OBJ_DETAIL;
    objects_get_detail(detail, s.detail);
    test::driver().expect_dialog("DetailObjectPropsDlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.items(103).size(), 2u);  // no "-1 None"
        EXPECT_EQ(d.text(103), "4 Detail 4");
        d.select(103, 1);
        d.click(110);
    });
    EXPECT_EQ(objectprops_dialog(nullptr, 0, s), OBJPROPS_OK);
    EXPECT_EQ(s.detail.detail_material, 1200);  // not range-checked

    s = OBJECTPROPS_STATE{};
    s.object_id = group_;
    s.kind = OBJ_GROUP;
    objects_get_group(group_, s.group);
    // The group record does not list its planes. The caller collects their ids in the state, and
    // the dialog shows one row for each.
    objects_add_unique_id(s.owned_planes, plane_);
    objects_add_unique_id(s.owned_planes, other);
    // The elevation belongs to the state and not to the group record, so it is handed in and read
    // back separately.
    s.group_elevation = 4;
    test::driver().expect_dialog("GroupObjectPropsDlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.items(101).size(), 2u);
        EXPECT_EQ(d.text(103), "4");
        // As with a plane, a negative elevation is taken as typed.
        d.set_text(103, "-1.5");
        d.set_text(100, "East");
        d.click(124);
    });
    EXPECT_EQ(objectprops_dialog(nullptr, 0, s), OBJPROPS_PICK_PLANES);
    EXPECT_EQ(s.group_elevation, -1.5);
    EXPECT_STREQ(s.group.name, "East");
}

TEST_F(ObjectDialogs, GroupMaterialsButtonKeepsTheSheetsResultInTheWorkingCopy)
{
    // The sheet fills its combos from stock, so there has to be something to choose. The one panel
    // size is 2 by 20 feet.
    stock_metpan(0, {{2, 20}});
    stock_items({5});
    stock_flatsheets({8});
    stock_tiles({0});
    OBJECTPROPS_STATE s;
    s.object_id = group_;
    s.kind = OBJ_GROUP;
    objects_get_group(group_, s.group);
    test::driver().expect_dialog("GroupObjectPropsDlg", [](test::DialogModal& d) {
        // The sheet opens on top of the group dialog, so its script must be waiting before button
        // 108 is clicked.
        test::driver().expect_dialog("Group Object Materials     Group: WEST", [](test::DialogModal& sheet) {
            sheet.set_text(104, "6");
            sheet.ok();
        });
        d.click(108);
        // Closing the sheet returns to the group dialog, which needs its own OK.
        EXPECT_FALSE(d.ended());
        d.click(110);
    });
    EXPECT_EQ(objectprops_dialog(nullptr, 0, s), OBJPROPS_OK);
    EXPECT_EQ(s.group.coverage.overlap, 6.0);
    // The script never picks a size; the one in stock was preselected, 2 ft x 12 = 24 inches.
    EXPECT_EQ(s.group.coverage.metalpanel_width, 24.0);
    EXPECT_EQ(find_group(group_)->coverage.overlap, 0.0);  // nothing reached the list
}

// ---- The group coverage sheet ------------------------------------------------------------

class CoverageSheet : public ObjectsTest {
protected:
    // Panel 3 comes in two sizes, 2 by 20 and 1.5 by 10 feet. The record starts on the first of
    // them, which in inches is 24 by 240, so the sheet finds its row.
    void SetUp() override
    {
        ObjectsTest::SetUp();
        stock_metpan(3, {{2, 20}, {1.5, 10}});
        stock_items({5, 6});
        stock_flatsheets({8});
        stock_tiles({9});
        rec_.metalpanel_material = 3;
        rec_.tileshingle_material = 9;
        rec_.metalpanel_width = 24;
        rec_.metalpanel_length = 240;
    }
    void TearDown() override
    {
        // One test switches to metric. Resetting here works even when an assertion ends that test
        // early.
        set_metric(0);
        ObjectsTest::TearDown();
    }
    // Runs the sheet on rec_ with the given script and returns its result, 1 for OK and 0 for
    // Cancel. caption_kind goes to the sheet and also picks the caption to wait for, so the two
    // must agree.
    int run(std::function<void(test::DialogModal&)> script, int caption_kind = 0)
    {
        const char* caption =
            caption_kind == 1 ? "Group Object Template: WEST" : "Group Object Materials     Group: WEST";
        // script is this function's own copy and is not needed again, so it can be moved.
        test::driver().expect_dialog(caption, std::move(script));
        return groupobject_materials_sheet(nullptr, 0, caption_kind, "WEST", rec_);
    }
    // Serves as input and output: the sheet starts from it and writes to it on OK.
    GROUPTEMPLATE_REC rec_ = grouptemplate_defaults();
};

TEST_F(CoverageSheet, SizeRowAndOverlapAreStoredInInches)
{
    // A size of 0 by 0 matches no row, so the script has to choose one itself.
    rec_.metalpanel_width = 0;
    rec_.metalpanel_length = 0;
    EXPECT_EQ(run([](test::DialogModal& d) {
                  EXPECT_EQ(propsheet::page_count(d.hwnd()), 2);
                  EXPECT_EQ(propsheet::page_title(d.hwnd(), 0), "   Coverage   ");
                  EXPECT_EQ(propsheet::page_title(d.hwnd(), 1), "   Clips and Fasteners   ");
                  // The Apply button may be missing or merely hidden; either will do.
                  HWND apply = GetDlgItem(d.hwnd(), propsheet::kApplyId);
                  EXPECT_TRUE(!apply || !IsWindowVisible(apply));
                  EXPECT_EQ(d.text(503), "in x ft");
                  EXPECT_EQ(d.text(100), "3 Panel 3");
                  EXPECT_TRUE(d.visible(100));
                  EXPECT_FALSE(d.visible(700));
                  // This combo stays grey until an overlap is entered, as the check after the
                  // typing shows.
                  EXPECT_FALSE(d.enabled(116));  // no overlap yet
                  const std::vector<std::string> rows = d.items(102);
                  ASSERT_EQ(rows.size(), 2u);
                  // Looks for the row that begins with 24, so the test does not depend on the
                  // order of the sizes.
                  d.select(102, rows[0].rfind("24", 0) == 0 ? 0 : 1);
                  // More than the sheet accepts: 150 is stored as 120.
                  d.set_text(104, "150");
                  EXPECT_TRUE(d.enabled(116));
                  d.ok();
              }),
              1);
    EXPECT_EQ(rec_.metalpanel_width, 24.0);
    EXPECT_EQ(rec_.metalpanel_length, 240.0);
    EXPECT_EQ(rec_.overlap, 120.0);
}

TEST_F(CoverageSheet, WithoutASizeRowWidthLengthAndOverlapAreZero)
{
    // A nonzero start, so the 0 expected below must come from the sheet.
    rec_.overlap = 10;
    EXPECT_EQ(run([](test::DialogModal& d) {
                  EXPECT_EQ(d.text(102).rfind("24", 0), 0u);  // the stored size preselected
                  // Index -1 clears the combo's selection, which leaves OK with no size to read.
                  // Width and length become 0, and the overlap goes with them.
                  SendMessageA(d.item(102), CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
                  d.ok();
              }),
              1);
    EXPECT_EQ(rec_.metalpanel_width, 0.0);
    EXPECT_EQ(rec_.metalpanel_length, 0.0);
    EXPECT_EQ(rec_.overlap, 0.0);
}

TEST_F(CoverageSheet, MaterialNumbersOutOfRangeAreStoredAsNone)
{
    // One number above the accepted range and one below it; both must end as -1.
    for (const char* entry : {"1000 Far", "-2 Odd"}) {
        SCOPED_TRACE(entry);
        // Set up again for each entry with valid numbers, so that every -1 found afterwards was
        // written in this round.
        rec_ = grouptemplate_defaults();
        rec_.metalpanel_material = 3;
        rec_.tileshingle_material = 9;
        rec_.overlap_material = 5;
        rec_.substrate_material = 6;
        rec_.flatsheet_material = 8;
        rec_.clip_material = 5;
        rec_.fastener_material = 6;
        EXPECT_EQ(run([&](test::DialogModal& d) {
                      for (int id : {100, 116, 111, 118, 700}) {
                          HWND c = d.item(id);
                          // Messages reach the control even when it is hidden, as the tile combo
                          // 700 is while metal panels are chosen. The added entry is expected to
                          // come last, so count - 1 selects it.
                          SendMessageA(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
                          SendMessageA(c, CB_SETCURSEL, SendMessageA(c, CB_GETCOUNT, 0, 0) - 1, 0);
                      }
                      // The clip and fastener combos sit on the second page, which is read back
                      // only once it has been shown.
                      d.show_page(1);
                      for (int id : {160, 162}) {
                          HWND c = d.item(id);
                          SendMessageA(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
                          SendMessageA(c, CB_SETCURSEL, SendMessageA(c, CB_GETCOUNT, 0, 0) - 1, 0);
                      }
                      d.ok();
                  }),
                  1);
        EXPECT_EQ(rec_.metalpanel_material, -1);
        EXPECT_EQ(rec_.overlap_material, -1);
        EXPECT_EQ(rec_.substrate_material, -1);
        EXPECT_EQ(rec_.flatsheet_material, -1);
        EXPECT_EQ(rec_.tileshingle_material, -1);
        EXPECT_EQ(rec_.clip_material, -1);
        EXPECT_EQ(rec_.fastener_material, -1);
    }
}

TEST_F(CoverageSheet, CancelLeavesTheRecordAndUnvisitedPagesAreNotRead)
{
    rec_.fastener_unit = 3;
    rec_.fastener_amount = 7;
    rec_.clip_material = 99;  // not in the list: kept while its page is never shown
    const GROUPTEMPLATE_REC before = rec_;
    // Both pages are visited and the overlap is edited, yet Cancel must leave the record equal to
    // its copy.
    EXPECT_EQ(run([](test::DialogModal& d) {
                  d.set_text(104, "3");
                  d.show_page(1);
                  d.cancel();
              }),
              0);
    EXPECT_EQ(rec_, before);

    // OK without opening the second page: its values are left as they were, even the clip number
    // the combo could not have shown.
    EXPECT_EQ(run([](test::DialogModal& d) { d.ok(); }, 1), 1);
    EXPECT_EQ(rec_.clip_material, 99);
    EXPECT_EQ(rec_.fastener_amount, 7.0);
}

TEST_F(CoverageSheet, TilesShowTheirOwnControls)
{
    EXPECT_EQ(run([](test::DialogModal& d) {
                  // Switching the type swaps the panel controls for the tile ones at once, while
                  // 111 and 118 serve both types and stay.
                  d.select(800, "Tiles/Shingles");
                  EXPECT_TRUE(d.visible(700));
                  EXPECT_TRUE(d.visible(702));
                  EXPECT_FALSE(d.visible(100));
                  EXPECT_FALSE(d.visible(104));
                  EXPECT_TRUE(d.visible(111));
                  EXPECT_TRUE(d.visible(118));
                  EXPECT_EQ(d.text(701), "36\" x 12\"");
                  // A negative waste is stored as 0.
                  d.set_text(702, "-4");
                  d.ok();
              }),
              1);
    EXPECT_EQ(rec_.coverage_type, 1);
    EXPECT_EQ(rec_.tileshingle_material, 9);
    EXPECT_EQ(rec_.tileshingle_waste, 0.0);
}

TEST_F(CoverageSheet, FastenerUnitsFollowTheDisplayUnits)
{
    // The stored unit is the entry's position in the combo: 0 is Per Clip, and Per Panel, picked
    // below, is 4.
    rec_.fastener_unit = 0;
    rec_.fastener_amount = 4;
    EXPECT_EQ(run([](test::DialogModal& d) {
                  d.show_page(1);
                  EXPECT_EQ(d.items(164), (std::vector<std::string>{"Per Clip", "Inches O.C.", "Per Square Foot",
                                                                    "Per 100 Square Feet", "Per Panel"}));
                  EXPECT_EQ(d.text(163), "4");
                  d.select(164, "Per Panel");
                  d.set_text(163, "5");
                  d.ok();
              }),
              1);
    EXPECT_EQ(rec_.fastener_unit, 4);
    EXPECT_EQ(rec_.fastener_amount, 5.0);

    // Metric changes the wording of the entries but not their number or order, so a stored unit
    // keeps its meaning.
    set_metric(1);
    EXPECT_EQ(run([](test::DialogModal& d) {
                  EXPECT_EQ(d.text(503), "m x m");
                  d.show_page(1);
                  EXPECT_EQ(d.items(164), (std::vector<std::string>{"Per Clip", "Meters O.C.", "Per Square Meter",
                                                                    "Per 100 Square Meters", "Per Panel"}));
                  d.cancel();
              }),
              0);
}

// ---- AddObjectDlg --------------------------------------------------------------------------

class AddObject : public ObjectsTest {
protected:
    void SetUp() override
    {
        ObjectsTest::SetUp();
        // Assigning through the call changes the kind the dialog remembers from one opening to the
        // next, so it is reset before and after each test.
        addobjectdlg_kind() = OBJ_GROUP;
    }
    void TearDown() override
    {
        addobjectdlg_kind() = OBJ_GROUP;
        ObjectsTest::TearDown();
    }
};

TEST_F(AddObject, WithoutGroupsOnlyAGroupCanBeAdded)
{
    // The remembered kind asks for a plane, but without a group that choice is closed and the
    // dialog falls back to Group.
    addobjectdlg_kind() = OBJ_PLANE;
    // Starting values the dialog does not return, so the checks below prove that it filled them
    // in.
    int kind = -1, snap = -1;
    std::string name;
    test::driver().expect_dialog("AddObjectDlg", [](test::DialogModal& d) {
        EXPECT_TRUE(d.checked(200));
        EXPECT_FALSE(d.enabled(201));
        EXPECT_FALSE(d.enabled(202));
        EXPECT_FALSE(d.enabled(203));
        EXPECT_EQ(d.text(300), "Group &Object Template:");
        EXPECT_EQ(d.items(301), std::vector<std::string>{"DEFAULT"});  // made for the dialog
        // Check box 100 is the snap setting that comes back as 0.
        d.check(100, false);
        d.click(110);
    });
    EXPECT_EQ(addobject_dlg(nullptr, 0, kind, name, snap), 1);
    EXPECT_EQ(kind, OBJ_GROUP);
    EXPECT_EQ(name, "DEFAULT");
    EXPECT_EQ(snap, 0);
}

TEST_F(AddObject, WithGroupsButNoPlanesCutoutAndDetailAreGreyed)
{
    add_group();
    // A detail needs a plane to sit on. There is none yet, so the dialog again starts on Group.
    addobjectdlg_kind() = OBJ_DETAIL;
    // Two saved templates, which together with DEFAULT make the three entries expected below.
    objects_grouptemplate_save(grouptemplate_path("ALPHA").c_str(), grouptemplate_defaults());
    objects_grouptemplate_save(grouptemplate_path("BETA").c_str(), grouptemplate_defaults());
    // The remembered template is found in spite of its case, and the combo shows it as BETA.
    object_settings().group_templatename = "beta";
    int kind = -1, snap = -1;
    std::string name = "unchanged";
    test::driver().expect_dialog("AddObjectDlg", [](test::DialogModal& d) {
        EXPECT_TRUE(d.checked(200));
        EXPECT_TRUE(d.enabled(201));
        EXPECT_FALSE(d.enabled(202));
        EXPECT_FALSE(d.enabled(203));
        EXPECT_EQ(d.items(301).size(), 3u);
        EXPECT_EQ(d.text(301), "BETA");
        // Planes have no templates to offer here, so the combo is emptied and greyed, and the name
        // comes back empty.
        d.check(201);
        EXPECT_EQ(d.text(300), "Plane &Object Template:");
        EXPECT_FALSE(d.enabled(301));
        EXPECT_TRUE(d.items(301).empty());
        d.click(110);
    });
    EXPECT_EQ(addobject_dlg(nullptr, 0, kind, name, snap), 1);
    EXPECT_EQ(kind, OBJ_PLANE);
    EXPECT_EQ(name, "");
    EXPECT_EQ(snap, 1);

    // Cancel hands back what was kept.
    test::driver().expect_dialog("AddObjectDlg", [](test::DialogModal& d) {
        // The choice made with OK in the first dialog was remembered.
        EXPECT_TRUE(d.checked(201));
        // Both changes are dropped by Cancel, which answers 0 but still fills in the remembered
        // kind, name and snap.
        d.check(200);
        d.check(100, false);
        d.cancel();
    });
    // Spoiled on purpose, so the old values can only have come from the dialog.
    kind = -1;
    name = "x";
    EXPECT_EQ(addobject_dlg(nullptr, 0, kind, name, snap), 0);
    EXPECT_EQ(kind, OBJ_PLANE);
    EXPECT_EQ(name, "");
    EXPECT_EQ(snap, 1);
}

}  // namespace
