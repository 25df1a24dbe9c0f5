// The Settings hub and its small dialogs as a user drives them: each hub
// button under its help topic, the snap value in both unit systems, the
// panel-length sizing limits, the panel-length units lists, the
// directories with their checks, the repeatable commands and the flags the
// modes ask, and the keys as another program reads them afterwards.
#include "app/settings/settingsdlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/shell/help.h"
#include "planview/modes/repeatflag.h"
#include "planview/bars/toolwindows.h"
#include "model/dirs.h"
#include "model/numtext.h"
#include "model/settings.h"
#include "model/units.h"
#include "objects/objsettings.h"
#include "platform/controls.h"
#include "platform/msgbox.h"
#include "tests/app/ini_readback.h"
#include "tests/app/settings_hub_fixture.h"
#include "tests/app/shell_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using Names = std::vector<std::string>;

// Adds one thing to the hub fixture: the unit system is put back. set_metric changes state that
// outlives a test, so without this a metric test would make the inch values expected by later ones
// wrong.
class Settings : public SettingsHubTest {
protected:
    void TearDown() override
    {
        // Switched back before the base class closes the shell, so the shutdown already runs in
        // inch units. gtest calls TearDown after a failed ASSERT too, so a test that stops halfway
        // is covered.
        set_metric(0);
        ShellTest::TearDown();
    }
};

}  // namespace

// Keeps a single hub open and presses its buttons one after another, which through_hub can't do as
// it opens a new hub for each dialog. Each dialog is cancelled, so no setting is meant to change
// on the way.
TEST_F(Settings, EachHubButtonOpensItsDialogUnderItsTopic)
{
    start();
    struct Button {
        int id;
        const char* dialog;  // null: the button opens no dialog
        int topic;
    } buttons[] = {
        {101, "AttachDlg", 1200},        {121, "DirectoriesDlg", 1201},  {106, "ExportCLTDlg", 1202},
        {120, "PanelLengthDlg", 1203},   {116, "PanelUnitsDlg", 1205},   {109, "RefPntDlg", 1206},
        {108, "OrthoDlg", 1209},         {115, "ToolwindowsSettingsDlg", 1211},
        {110, "RepeatDlg", 1213},        {112, "SnapDlg", 1216},         {117, "QuickMenuDlg", 1218},
        {118, "ShortcutsDlg", 1219},     {170, "ObjectsSettingsDlg", 1223}, {140, "PrinterSetupDlg", 1220},
        {150, "ColorsDlg", 1221},        {160, "CommDlg", 1222},         {122, "Interface Settings", 1207},
        {105, "DimenSettingsDlg", 1204}, {107, "NoteSettingsDlg", 1208}, {119, "CutoutSettingsDlg", 1224},
    };
    // Set before the hub opens, so that the checks after each click can tell whether a dialog put
    // back the topic it found or left its own behind.
    set_helptopic(409);
    std::vector<int> seen;
    drv.expect_dialog("SettingsDlg", [&](test::DialogModal& hub) {
        EXPECT_EQ(hub.caption(), "Settings");
        for (const Button& b : buttons) {
            // The expectation has to be in place before the click, because the dialog runs modally
            // inside it and the handler is called from there.
            if (b.dialog)
                drv.expect_dialog(b.dialog, [&](test::DialogModal& d) {
                    seen.push_back(get_helptopic());
                    EXPECT_EQ(get_helptopic(), b.topic) << b.dialog;
                    d.cancel();
                });
            hub.click(b.id);
            // Nothing pending means the dialog really opened. Without this check a dead button
            // would go unnoticed here, since the checks in the handler would simply not run.
            EXPECT_EQ(drv.pending(), 0u) << b.id;
            EXPECT_EQ(get_helptopic(), 409) << b.id;  // back to the hub's topic
        }
        hub.click(IDOK);
    });
    EXPECT_EQ(open_settingsdlg(main), 1);
    // One entry for each row of the table, as every row names a dialog.
    EXPECT_EQ(seen.size(), 20u);
    clear_helptopic();
}

// The setting is kept in inches in both unit systems; only the text of the dialog is converted.
// The floor applies to the converted value, so 0 inches and 10 mm both end as 1.0.
TEST_F(Settings, SnapValueHasAFloorOfOneInchInBothUnitSystems)
{
    start();
    PROGRAM_SETTINGS& s = program_settings();
    s.snapval = 6.0;
    through_hub(112, "SnapDlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.caption(), "Snap Value Settings");
        EXPECT_EQ(d.text(100), "6");
        EXPECT_EQ(GetFocus(), d.item(100));
        EXPECT_EQ(d.text(500), get_unit_label(UT_INCHES_MM));
        d.type("0");  // the text is selected: typing replaces it
        d.ok();
    });
    EXPECT_DOUBLE_EQ(s.snapval, 1.0);

    // From here the dialog is opened directly instead of through the hub, so its own result can be
    // checked: 1 after OK, 0 after Cancel.
    set_metric(1);
    drv.expect_dialog("SnapDlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.text(100), "25.4");
        // 10 mm is about 0.39 inch, below the floor, so 1.0 is stored and the next dialog shows
        // 25.4 again.
        d.set_text(100, "10");
        d.ok();
    });
    EXPECT_EQ(open_snapdlg(main), 1);
    EXPECT_DOUBLE_EQ(s.snapval, 1.0);
    drv.expect_dialog("SnapDlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.text(100), "25.4");
        // 304.8 / 25.4 = 12 inches. The comparison allows a small tolerance because the value has
        // been through a conversion.
        d.set_text(100, "304.8");
        d.ok();
    });
    open_snapdlg(main);
    EXPECT_NEAR(s.snapval, 12.0, 1e-9);
    drv.expect_dialog("SnapDlg", [](test::DialogModal& d) {
        // With OK this would be raised to 1.0; the 12.0 found afterwards shows that Cancel stores
        // nothing.
        d.set_text(100, "1");
        d.cancel();
    });
    EXPECT_EQ(open_snapdlg(main), 0);
    EXPECT_NEAR(s.snapval, 12.0, 1e-9);
}

// Three passes over the same dialog: values too large or unusable, values too small, then the
// Default button. Each pass starts from what the one before it stored.
TEST_F(Settings, PanelLengthSizingClampsWhatIsTyped)
{
    start();
    PROGRAM_SETTINGS& s = program_settings();
    through_hub(120, "PanelLengthDlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.text(110), "4");
        EXPECT_EQ(d.text(130), "1");
        d.set_text(110, "30");
        d.set_text(120, "12");
        d.set_text(130, "25");
        d.set_text(150, "0");
        d.set_text(151, "-3");
        d.ok();
    });
    // The minimum is taken as typed and the maximum follows it: 12 is below 30, so it is raised to
    // 30. The scale of 25 is cut to 10, and the font sizes 0 and -3 are both replaced by 8.
    EXPECT_EQ(s.min_lettersize, 30);
    EXPECT_EQ(s.max_lettersize, 30);
    EXPECT_DOUBLE_EQ(s.letter_scale, 10.0);
    EXPECT_EQ(s.polygonlengths_fontsize, 8);
    EXPECT_EQ(s.details_fontsize, 8);

    through_hub(120, "PanelLengthDlg", [](test::DialogModal& d) {
        d.set_text(110, "0");
        d.set_text(120, "9");
        d.set_text(130, "0.01");
        d.set_text(150, "11");
        d.ok();
    });
    // The lower ends: a minimum of 0 becomes 1 and a scale of 0.01 becomes 0.1. The maximum 9 and
    // the font size 11 are within their limits and stay as typed.
    EXPECT_EQ(s.min_lettersize, 1);
    EXPECT_EQ(s.max_lettersize, 9);
    EXPECT_DOUBLE_EQ(s.letter_scale, 0.1);
    EXPECT_EQ(s.polygonlengths_fontsize, 11);

    through_hub(120, "PanelLengthDlg", [](test::DialogModal& d) {
        // Default refills the fields while the dialog stays open; the settings are compared only
        // after OK.
        d.click(140);  // Default
        EXPECT_EQ(d.text(110), "4");
        EXPECT_EQ(d.text(120), "24");
        EXPECT_EQ(d.text(130), "1");
        EXPECT_EQ(d.text(150), "8");
        EXPECT_EQ(d.text(151), "8");
        d.click(IDOK);  // Enter would press the focused Default button again
    });
    EXPECT_EQ(s.min_lettersize, 4);
    EXPECT_EQ(s.max_lettersize, 24);
    EXPECT_DOUBLE_EQ(s.letter_scale, 1.0);
}

// The stored codes aren't list positions: units code 0 is the second entry, "Feet and Inches", and
// precision code 4 is "1/4 Inch". Changing the units in the inch system refills the precision list
// and picks a preset entry, as the two lists have different entries.
TEST_F(Settings, PanelUnitsRefillThePrecisionList)
{
    start();
    PROGRAM_SETTINGS& s = program_settings();
    s.panellength_units = 0;
    s.panellength_prec = 4;
    s.panellength_inchfractions = 0;
    through_hub(116, "PanelUnitsDlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.items(100), (Names{"Inches", "Feet and Inches", "Decimal Feet"}));
        EXPECT_EQ(d.selection(100), 1);
        EXPECT_EQ(d.items(102), (Names{"1/8 Inch", "1/4 Inch", "1/2 Inch", "Inch", "1/2 Foot", "Foot"}));
        EXPECT_EQ(d.selection(102), 1);  // code 4
        EXPECT_TRUE(d.visible(150));
        d.select(100, "Decimal Feet");
        // The earlier choice isn't carried over by a refill: Decimal Feet always comes up with its
        // second entry, "1/10 Foot", and Inches with its fourth, "Inch".
        EXPECT_EQ(d.items(102), (Names{"1/100 Foot", "1/10 Foot", "Foot"}));
        EXPECT_EQ(d.selection(102), 1);
        d.select(100, "Inches");
        EXPECT_EQ(d.items(102).size(), 6u);
        EXPECT_EQ(d.selection(102), 3);  // "Inch"
        d.select(100, "Decimal Feet");
        d.select(102, "1/100 Foot");
        d.select(101, "Round Nearest");
        d.check(150, true);
        d.ok();
    });
    // "Decimal Feet" is stored as 1 and "1/100 Foot" as 2, although they stand third and first in
    // their lists.
    EXPECT_EQ(s.panellength_units, 1);
    EXPECT_EQ(s.panellength_prec, 2);
    EXPECT_EQ(s.panellength_round, 1);
    EXPECT_EQ(s.panellength_inchfractions, 1);

    // Codes out of range select the fallbacks; metric hides the fractions.
    s.panellength_prec = 9;
    // Precision 9 matches no entry for Decimal Feet, so "1/10 Foot" is shown. The dialog is
    // cancelled, so the 9 is still there for the metric dialog below, which falls back to
    // "Millimeter".
    through_hub(116, "PanelUnitsDlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.text(102), "1/10 Foot");
        d.cancel();
    });
    set_metric(1);
    s.panellength_units = 7;
    through_hub(116, "PanelUnitsDlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.items(100), (Names{"Millimeters", "Centimeters", "Meters"}));
        EXPECT_EQ(d.text(100), "Meters");
        EXPECT_EQ(d.items(102), (Names{"Millimeter", "Centimeter", "Decimeter", "Meter"}));
        EXPECT_EQ(d.text(102), "Millimeter");
        EXPECT_FALSE(d.visible(150));
        d.select(100, "Centimeters");
        EXPECT_EQ(d.text(102), "Millimeter");  // no refill in metric
        d.ok();
    });
    // The same codes mean other things in metric: units 1 is "Centimeters" here and was "Decimal
    // Feet" above, and precision 3 is "Millimeter".
    EXPECT_EQ(s.panellength_units, 1);
    EXPECT_EQ(s.panellength_prec, 3);
    EXPECT_EQ(s.panellength_inchfractions, 1);  // not read in metric
}

// Each of these dialogs is one check box over one setting. For attach and ortho the tool button
// must follow the setting at once, so its state is checked as well.
TEST_F(Settings, CheckBoxDialogsSetTheirSettingAndButtons)
{
    start();
    PROGRAM_SETTINGS& s = program_settings();
    s.attachmode = 0;
    s.orthomode = 1;
    s.export_cltype = 1;
    through_hub(101, "AttachDlg", [](test::DialogModal& d) {
        EXPECT_FALSE(d.checked(100));
        d.check(100, true);
        d.ok();
    });
    EXPECT_EQ(s.attachmode, 1);
    EXPECT_EQ(find_toolbutton(10701)->state, 1);
    through_hub(108, "OrthoDlg", [](test::DialogModal& d) {
        EXPECT_TRUE(d.checked(100));
        d.check(100, false);
        d.ok();
    });
    EXPECT_EQ(s.orthomode, 0);
    EXPECT_EQ(find_toolbutton(10700)->state, 0);
    through_hub(106, "ExportCLTDlg", [](test::DialogModal& d) {
        d.check(100, false);
        d.cancel();
    });
    // Cancel after unchecking the box: the setting keeps its 1.
    EXPECT_EQ(s.export_cltype, 1);
    through_hub(109, "RefPntDlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.text(100), "&Show Reference Point");
        d.check(100, !d.checked(100));
        d.ok();
    });
    // The box was inverted, so a 0 here also shows that the setting was on after the start.
    EXPECT_EQ(s.show_refpnt, 0);
    // With a project open the marker is drawn around the change.
    open_fake_project("/p/", "HOUSE");
    // First on, then off, starting from the 0 left above, so both directions of the change run
    // with a project open.
    for (int on : {1, 0}) {
        through_hub(109, "RefPntDlg", [on](test::DialogModal& d) {
            d.check(100, on == 1);
            d.click(IDOK);
        });
        EXPECT_EQ(s.show_refpnt, on);
    }
}

// Three passes: folders and an extension that OK must judge, silent corrections, and the Default
// button. Each folder has a list that says whether it is used and an edit for its path, which are
// stored separately.
TEST_F(Settings, DirectoriesCheckTheOutputFoldersAndTheExtension)
{
    start();
    TempDir tmp;
    PROGRAM_SETTINGS& s = program_settings();
    s.plan_userextension = "PLN";
    s.usetabtextdir = 0;
    const std::string exists = tmp.path().string();
    through_hub(121, "DirectoriesDlg", [&](test::DialogModal& d) {
        EXPECT_EQ(d.items(100), (Names{"Standard", "Specify"}));
        EXPECT_EQ(d.items(106), (Names{"Standard", "Specify", "Previous"}));
        EXPECT_FALSE(d.enabled(110));
        EXPECT_FALSE(d.enabled(120));
        d.select(100, "Specify");  // the edit and browse button come alive at once
        EXPECT_TRUE(d.enabled(110));
        EXPECT_TRUE(d.enabled(120));
        // This folder can't be found and isn't under /media, so OK reports it and switches its use
        // off, while the path itself is kept without its trailing separator.
        d.set_text(110, "/nosuch-vantrel-dir/REPORTS/");
        d.select(101, "Specify");
        d.set_text(111, "/media/nosuch-vantrel-stick");
        d.select(102, "Specify");
        d.set_text(112, exists + "/");
        d.select(114, "Previous");
        d.set_text(117, "T?F");
        // Cancelling the folder browser must leave the typed paths alone; the stored values below
        // confirm it.
        drv.expect_dialog("DirBrowserDlg", [](test::DialogModal& b) { b.cancel(); });
        d.click(122);
        // Both messages come up while OK is handled, so they are scripted before the click, in the
        // order in which the dialog shows them.
        drv.expect_msgbox(IDOK, "Report Directory Does Not Exist.");
        drv.expect_msgbox(IDOK, "WARNING: Bad user-defined plan file extension was reset.");
        d.click(IDOK);
    });
    EXPECT_EQ(s.usereportdir, 0);
    EXPECT_EQ(s.reportdir, "/nosuch-vantrel-dir/REPORTS");  // kept, not upper-cased
    EXPECT_EQ(s.usetabtextdir, 1);  // removable media may be away for now
    EXPECT_EQ(s.tabtextdir, "/media/nosuch-vantrel-stick");
    EXPECT_EQ(s.usedxfdir, 1);
    EXPECT_EQ(s.dxfdir, exists);
    EXPECT_EQ(s.plan_usepath, 2);
    // "T?F" isn't accepted as an extension and PLN takes its place.
    EXPECT_EQ(s.plan_userextension, "PLN");

    // A short folder switches its use off without a message; the extension
    // is stored upper case; Standard auxiliary files show the program folder.
    const std::string program = program_dirs().program_dir.substr(0, program_dirs().program_dir.size() - 1);
    through_hub(121, "DirectoriesDlg", [&](test::DialogModal& d) {
        EXPECT_EQ(d.selection(102), 1);
        // One character is too short for a folder. No message box is scripted for this pass, since
        // the use is switched off silently.
        d.set_text(112, "x");
        d.set_text(117, "tif");
        d.select(201, "Specify");
        d.set_text(211, "/somewhere");
        d.select(201, "Standard");
        // Going back to Standard overwrites the typed "/somewhere". The folder is shown without
        // the trailing separator that program_dir carries, which is why program was cut by one
        // character.
        EXPECT_EQ(d.text(211), program);
        d.ok();
    });
    EXPECT_EQ(s.usedxfdir, 0);
    EXPECT_EQ(s.plan_userextension, "TIF");
    EXPECT_EQ(s.auxiliaryfiles_usepath, 0);
    EXPECT_EQ(s.auxiliaryfiles_path, program);

    // Default: every list Standard, every folder the program folder.
    through_hub(121, "DirectoriesDlg", [&](test::DialogModal& d) {
        // Moves one list away from Standard first, so that Default has a change to undo.
        d.select(300, "Specify");
        d.set_text(301, exists);
        d.click(500);
        for (int list : {150, 300, 100, 101, 102, 106, 114, 212, 201})
            EXPECT_EQ(d.selection(list), 0) << list;
        EXPECT_EQ(d.text(110), program);
        // The backup folder is the exception: its default comes from default_backup_dir, not from
        // the program folder.
        EXPECT_EQ(d.text(113), default_backup_dir());
        EXPECT_EQ(d.text(117), "PLN");
        EXPECT_FALSE(d.enabled(301));
        EXPECT_FALSE(d.enabled(123));
        d.click(IDOK);
    });
    EXPECT_EQ(s.plan_usepath, 0);
    EXPECT_EQ(s.plan_userextension, "PLN");
    EXPECT_EQ(s.mtlbkup, default_backup_dir());
    // Starts at -1, a value the call isn't expected to give, so the 0 below must have been written
    // by get_importobjects_path.
    int use = -1;
    std::string dir;
    get_importobjects_path(use, dir);
    EXPECT_EQ(use, 0);
}

// Needs no shell: the flags are set directly and then asked for by mode and kind. The rows
// expecting 0 matter as much as the others, as they show that one flag doesn't answer for another
// kind of the same mode, or for a mode without a flag such as 99.
TEST(RepeatFlags, ModesAskTheirFlag)
{
    PROGRAM_SETTINGS& s = program_settings();
    s.repeat_flags.fill(0);
    for (int f : {3, 6, 16, 25, 38, 44})
        s.repeat_flags[static_cast<std::size_t>(f)] = 1;
    struct Case {
        int mode, kind, result;
    } cases[] = {
        {13, 6, 1},  {13, 0, 0},  {13, 2, 0},  {21, 0, 1}, {21, 1, 0}, {21, 2, 0},  {37, 2, 1}, {37, 3, 0},
        {58, 1, 1},  {58, 0, 0},  {33, 2, 1},  {33, 0, 0}, {60, 7, 1}, {99, 0, 0},
    };
    // For example, mode 13 with kind 6 reads flag 3, "Point Adjust Detail", which is set above;
    // kinds 0 and 2 of the same mode find theirs clear.
    for (const Case& c : cases)
        EXPECT_EQ(get_repeatflag(c.mode, c.kind), c.result) << c.mode << "," << c.kind;
    // Every name of the list stands for a flag, each once.
    int count = 0;
    const char* const* names = repeat_names(count);
    ASSERT_EQ(count, 39);
    std::vector<int> flags;
    for (int i = 0; i < count; ++i) {
        int f = repeatflag_of_name(names[i]);
        EXPECT_GE(f, 0) << names[i];
        // The flag is looked for among those already collected before it is added, so a second
        // name for the same flag would count 1 here.
        EXPECT_EQ(std::count(flags.begin(), flags.end(), f), 0) << names[i];
        flags.push_back(f);
    }
    // Names are matched without regard to case, and an unknown name gives -1.
    EXPECT_EQ(repeatflag_of_name("point adjust DETAIL"), 3);
    EXPECT_EQ(repeatflag_of_name("Nothing"), -1);
    // A plain TEST has no fixture to tidy up after it, so the settings are put back to their
    // defaults here for whatever runs next in the process.
    program_settings() = PROGRAM_SETTINGS{};
}

// Sets values through the dialogs, closes the shell so that the settings are written, then reads
// the file with a separate parser. This covers the way from the edit fields to the text on disk.
TEST_F(Settings, RepeatDialogShowsAndStoresTheFlagsAndTheFileReadsBack)
{
    start();
    PROGRAM_SETTINGS& s = program_settings();
    s.repeat_flags.fill(0);
    s.repeat_flags[1] = 1;  // a flag without a name stays as it is
    s.repeat_flags[36] = 1;
    s.snapval = 2.5;
    through_hub(110, "RepeatDlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.caption(), "Repeatable Commands Settings");
        const Names items = d.items(100);
        ASSERT_EQ(items.size(), 39u);
        EXPECT_EQ(items.front(), "Dormer Wizard");
        EXPECT_EQ(items.back(), "Match Edge");
        HWND list = d.item(100);
        // Flag 36 belongs to the first entry, "Dormer Wizard". Two flags are set but only one
        // entry is selected, because flag 1 has no name and so no place in the list.
        EXPECT_GT(SendMessageA(list, LB_GETSEL, 0, 0), 0);
        EXPECT_EQ(SendMessageA(list, LB_GETSELCOUNT, 0, 0), 1);
        // The first of these buttons selects the whole list and the second clears it, which also
        // drops "Dormer Wizard".
        d.click(101);
        EXPECT_EQ(SendMessageA(list, LB_GETSELCOUNT, 0, 0), 39);
        d.click(102);
        EXPECT_EQ(SendMessageA(list, LB_GETSELCOUNT, 0, 0), 0);
        // The list takes several selections, so the second call adds to the first instead of
        // replacing it.
        d.select(100, "Point Adjust Detail");
        d.select(100, "Match Edge");
        d.ok();
    });
    // Mode 13 with kind 6 asks flag 3 and mode 32 asks flag 34, the two entries just selected.
    EXPECT_EQ(get_repeatflag(13, 6), 1);
    EXPECT_EQ(get_repeatflag(32, 0), 1);
    EXPECT_EQ(get_repeatflag(33, 0), 0);
    EXPECT_EQ(s.repeat_flags[1], 1);
    // What the other dialogs set, as they set it.
    TempDir reports;
    through_hub(121, "DirectoriesDlg", [&](test::DialogModal& d) {
        d.select(100, "Specify");
        d.set_text(110, reports.path().string() + "/");
        d.select(114, "Previous");
        d.set_text(113, "/backup/");
        d.set_text(117, "tif");
        d.click(IDOK);
    });
    through_hub(120, "PanelLengthDlg", [](test::DialogModal& d) {
        d.set_text(110, "5");
        d.set_text(130, "2.5");
        d.set_text(151, "11");
        d.click(IDOK);
    });
    through_hub(116, "PanelUnitsDlg", [](test::DialogModal& d) {
        // Only the units are chosen; the refill picks "1/10 Foot" by itself, which is the
        // precision 1 expected in the file.
        d.select(100, "Decimal Feet");
        d.click(IDOK);
    });
    const std::pair<int, const char*> boxes[] = {
        {101, "AttachDlg"}, {108, "OrthoDlg"}, {109, "RefPntDlg"}, {106, "ExportCLTDlg"}};
    // Each box is inverted, whatever it held, so no setting can pass by still having its starting
    // value. The expected values are therefore taken from kept, not written out.
    for (auto [button, name] : boxes) {
        through_hub(button, name, [](test::DialogModal& d) {
            d.check(100, !d.checked(100));
            d.click(IDOK);
        });
    }
    // A copy, because s refers to the live settings: the file is compared with the values as they
    // stood before the shell was closed.
    const PROGRAM_SETTINGS kept = s;

    // Closed by hand, as the file can be read only once the shell has written it. TearDown calls
    // finish again; with main null it skips the project and the window, but shell_shutdown runs a
    // second time.
    shelltest::finish(main);
    main = nullptr;
    std::map<std::string, std::string> v = configparser_section("VANTREL");
    const std::string flags = v["repeat_cmds"];
    ASSERT_GE(flags.size(), 35u);
    // One character for each flag, at the position of its number. Flag 1 came through untouched by
    // the dialog, and 36 is 0 since its entry was deselected.
    EXPECT_EQ(flags[1], '1');
    EXPECT_EQ(flags[3], '1');
    EXPECT_EQ(flags[34], '1');
    EXPECT_EQ(flags[36], '0');
    // Compared as numbers, so the test doesn't depend on how many decimals are written.
    EXPECT_DOUBLE_EQ(c_atof(v["snapval"]), 2.5);
    EXPECT_EQ(v["min_lettersize"], "5");
    EXPECT_DOUBLE_EQ(c_atof(v["letter_scale"]), 2.5);
    EXPECT_EQ(v["details_fontsize"], "11");
    EXPECT_EQ(v["panellength_units"], "1");
    EXPECT_EQ(v["panellength_prec"], "1");
    EXPECT_EQ(v["plan_userextension"], "TIF");
    EXPECT_EQ(v["plan_usepath"], "2");
    EXPECT_EQ(v["usereportdir"], "1");
    // Typed with a trailing separator and stored without it, as is the backup folder below.
    EXPECT_EQ(v["reportdir"], reports.path().string());
    EXPECT_EQ(v["mtlbkup"], "/backup");
    EXPECT_EQ(v["attachmode"], std::to_string(kept.attachmode));
    EXPECT_EQ(v["orthomode"], std::to_string(kept.orthomode));
    EXPECT_EQ(v["show_refpnt"], std::to_string(kept.show_refpnt));
    EXPECT_EQ(v["export_cltype"], std::to_string(kept.export_cltype));
}
