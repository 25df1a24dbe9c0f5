// Making the current section fit a command, and AddRoofDlg.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "planview/modes/sectchoose.h"
#include "model/planview_hooks.h"
#include "model/sectnames.h"
#include "model/settings.h"
#include "platform/controls.h"
#include "tests/model/sample_sections.h"
#include "tests/model/store_fixture.h"
#include "tests/support/driver.h"

namespace {

// Each test runs on a new project, with the program settings copied beforehand and put back
// afterwards, so values a dialog stores there don't reach the next test.
class SectChoose : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        saved_settings_ = program_settings();
        new_project();
    }
    void TearDown() override
    {
        // The settings go back before the base class takes its store down, the reverse of the
        // order in SetUp.
        program_settings() = saved_settings_;
        StoreTest::TearDown();
    }
    // With no current section the name is empty, so a failing check prints a mismatch instead of
    // following a null pointer.
    static std::string current_name() { return current_section() ? current_section()->rec.name : ""; }
    PROGRAM_SETTINGS saved_settings_;
};

TEST_F(SectChoose, CurrentSectionOfAnAcceptedKindIsKept)
{
    sample::build();
    start_sec(0, sample::rec("CUT1").number);
    EXPECT_EQ(require_section_kind(SKM_CUTOUT), 1);
    EXPECT_EQ(current_name(), "CUT1");
}

TEST_F(SectChoose, RootCurrentWithOneFittingSectionTakesItWithoutAsking)
{
    sample::build();
    ASSERT_EQ(current_name(), "PROJECT");
    // The answer has three values: 1 keeps the current section, -1 means another one was made
    // current, and 0 means none was obtained.
    EXPECT_EQ(require_section_kind(SKM_CUTOUT), -1);
    EXPECT_EQ(current_name(), "CUT1");
    EXPECT_EQ(hilite_section(), sample::rec("CUT1").number);
    EXPECT_EQ(test::driver().pending(), 0u);
}

TEST_F(SectChoose, TwoFittingSectionsAreOfferedWithTheirTags)
{
    sample::build();
    // With a second cutout the choice is no longer clear, so the dialog has to ask. The numbers
    // are x, y pairs, here three corners.
    sample::add("CUT2", SK_CUTOUT, "B", {1110, 1010, 1120, 1010, 1120, 1020});
    // CUT1 or CUT2 as the current section would be accepted at once and no list would appear.
    start_sec(0, 0);
    test::driver().expect_dialog("RoofListDlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.items(100), (std::vector<std::string>{"[C] CUT1", "[C] CUT2"}));
        d.select(100, "[C] CUT2");
        d.ok();
    });
    EXPECT_EQ(require_section_kind(SKM_CUTOUT), -1);
    EXPECT_EQ(current_name(), "CUT2");

    // A current section of another kind asks as well; Cancel answers 0.
    test::driver().expect_dialog("RoofListDlg", [](test::DialogModal& d) { d.cancel(); });
    // CUT2 is a cutout and so matches none of the kinds in this mask. Cancel must leave it
    // current.
    EXPECT_EQ(require_section_kind(SKM_DOME | SKM_CONE | SKM_INTERIOR), 0);
    EXPECT_EQ(current_name(), "CUT2");
}

TEST_F(SectChoose, NothingFittingAnswersZeroSilently)
{
    sample::build();
    // This is the same 0 that Cancel gives, so a caller can't tell the two cases apart by the
    // result.
    EXPECT_EQ(require_section_kind(SKM_DOME), 0);
    EXPECT_EQ(current_name(), "PROJECT");
}

// ---- AddRoofDlg ------------------------------------------------------------------------

constexpr int TYPE_IDS[] = {102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113};

TEST_F(SectChoose, AddRoofDlgGreysTheTypesThatNeedASection)
{
    // The empty project gives 1, and that value, passed to the dialog below, is what greys the
    // buttons.
    ASSERT_EQ(addroof_no_section(), 1);
    test::driver().expect_dialog("AddRoofDlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.caption(), "Add Roof Section");
        // Id 101 is no type button and isn't in TYPE_IDS, so the loop skips it and it gets its own
        // check.
        const std::vector<int> grey = {101, 103, 104, 105, 109, 112, 113};
        for (int id : TYPE_IDS)
            EXPECT_EQ(d.enabled(id), std::find(grey.begin(), grey.end(), id) == grey.end()) << id;
        EXPECT_FALSE(d.enabled(101));
        EXPECT_TRUE(d.checked(102));
        EXPECT_EQ(d.text(100), "A");
        EXPECT_EQ(d.text(132), "0");
        EXPECT_EQ(d.text(133), "12");
        EXPECT_EQ(d.text(900), "ft");
        d.cancel();
    });
    EXPECT_EQ(run_addroof_dlg(nullptr, addroof_no_section()), 0);
}

TEST_F(SectChoose, TypeButtonsSwitchTheValueEdits)
{
    // One regular section is enough to turn the no-section answer to 0.
    sample::add("ROOF", SK_REGULAR, nullptr, {1000, 1000, 1010, 1000, 1010, 1010});
    ASSERT_EQ(addroof_no_section(), 0);
    struct Case {
        int id;
        bool elevation, slope;
    };
    static const Case cases[] = {
        {102, true, true},   {103, false, true},  {104, false, false}, {105, true, true},
        {106, true, true},   {107, true, false},  {108, true, false},  {109, true, false},
        {110, true, true},   {111, true, false},  {112, false, false}, {113, false, false},
    };
    test::driver().expect_dialog("AddRoofDlg", [](test::DialogModal& d) {
        EXPECT_TRUE(d.enabled(101));
        for (const Case& c : cases) {
            // All types are tried in one dialog, so edits must also come back: 104 disables both
            // and 105 enables both again.
            d.check(c.id);
            EXPECT_EQ(d.enabled(132), c.elevation) << c.id;
            EXPECT_EQ(d.enabled(133), c.slope) << c.id;
        }
        d.cancel();
    });
    EXPECT_EQ(run_addroof_dlg(nullptr, 0), 0);
}

TEST_F(SectChoose, AddRoofDlgReturnsItsValues)
{
    sample::add("ROOF", SK_REGULAR, nullptr, {1000, 1000, 1010, 1000, 1010, 1010});
    // The cutout kind outlives a dialog and a test, so it starts here from a set value.
    set_cutoutkind(0);
    test::driver().expect_dialog("AddRoofDlg", [](test::DialogModal& d) {
        // The name comes back trimmed and in capitals: "  porch " becomes "PORCH".
        d.set_text(100, "  porch ");
        // Typed before button 112 disables this edit. The negative slope ends up as 0.0 in the
        // settings.
        d.set_text(133, "-3");
        d.check(112);  // Door Cutout: the slope is read all the same
        d.check(101);
        d.check(131);
        d.ok();
    });
    ASSERT_EQ(run_addroof_dlg(nullptr, 0), 1);
    char name[21] = {};
    char kind = 0;
    // The start value -1 is no valid flag, so a result of 1 shows that the call wrote it.
    int use_ref = -1, ignore_snap = -1;
    double elevation = -1;
    EXPECT_EQ(get_addroof_values(name, &kind, &use_ref, &elevation, &ignore_snap), AR_CUTOUT);
    EXPECT_STREQ(name, "PORCH");
    EXPECT_EQ(kind, '1');
    EXPECT_EQ(get_cutoutkind(), CUTOUT_DOOR);
    EXPECT_EQ(use_ref, 1);
    EXPECT_EQ(ignore_snap, 1);
    EXPECT_DOUBLE_EQ(elevation, 0.0);
    EXPECT_DOUBLE_EQ(program_settings().addroof_slope, 0.0);

    // The ignore-snap flag is kept for the next use; a wall leaves the
    // cutout kind alone.
    test::driver().expect_dialog("AddRoofDlg", [](test::DialogModal& d) {
        EXPECT_TRUE(d.checked(131));
        EXPECT_FALSE(d.checked(101));
        d.check(111);
        d.set_text(132, "2.5");
        d.ok();
    });
    ASSERT_EQ(run_addroof_dlg(nullptr, 0), 1);
    // Outputs the caller doesn't want may be null.
    EXPECT_EQ(get_addroof_values(nullptr, &kind, nullptr, &elevation, nullptr), AR_WALL);
    EXPECT_EQ(kind, '9');
    EXPECT_DOUBLE_EQ(elevation, 2.5);
    EXPECT_EQ(get_cutoutkind(), CUTOUT_DOOR);
}

TEST_F(SectChoose, AnEmptyOrTakenNameCannotBeConfirmed)
{
    sample::add("ROOF", SK_REGULAR, nullptr, {1000, 1000, 1010, 1000, 1010, 1010});
    test::driver().expect_dialog("AddRoofDlg", [](test::DialogModal& d) {
        // The name is taken although the existing section is spelled "ROOF", so case doesn't
        // count.
        d.set_text(100, "roof");
        EXPECT_FALSE(d.enabled(IDOK));
        EXPECT_EQ(d.text(500), "*already exists");
        d.set_text(100, "  ");
        EXPECT_FALSE(d.enabled(IDOK));
        EXPECT_EQ(d.text(500), "*empty");
        // An OK that reaches the dialog anyway ends it like Cancel.
        SendMessageA(d.hwnd(), WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(run_addroof_dlg(nullptr, 0), 0);
}

TEST(CutoutKind, ValuesOutsideTheRangeReadAsACutout)
{
    set_cutoutkind(7);
    EXPECT_EQ(get_cutoutkind(), CUTOUT_PLAIN);
    // A value within the range must come back unchanged, which shows that the getter doesn't
    // simply answer CUTOUT_PLAIN.
    set_cutoutkind(CUTOUT_WINDOW);
    EXPECT_EQ(get_cutoutkind(), CUTOUT_WINDOW);
}

}  // namespace
