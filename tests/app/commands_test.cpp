// The dispatcher: every kind of command id reaches its handler or starts
// its mode with the right sub-option, topic and button.
#include <filesystem>

#include "annotations/planwindow.h"
#include "planview/modes/appmsg.h"
#include "app/shell/commands.h"
#include "app/exchange/matinout.h"
#include "app/shell/help.h"
#include "planview/bars/prompt.h"
#include "planview/bars/quickmenu.h"
#include "planview/modes/helptopic.h"
#include "planview/hooks/quotestate.h"
#include "app/viewing/worldmap.h"
#include "estimating/quote/quote.h"
#include "materials/details.h"
#include "materials/extras.h"
#include "model/dirs.h"
#include "model/header.h"
#include "model/secinfo.h"
#include "model/lifecycle.h"
#include "model/project.h"
#include "model/runmode.h"
#include "model/undo.h"
#include "model/points.h"
#include "model/sectnames.h"
#include "model/sections.h"
#include "model/settings.h"
#include "platform/gdi.h"
#include "platform/dialog.h"
#include "platform/kernel.h"
#include "platform/msgbox.h"
#include "platform/shell.h"
#include "tests/app/shell_fixture.h"
#include "tests/materials/stock.h"
#include "tests/support/message_boxes.h"
#include "tests/support/temp_dir.h"

namespace {

using Commands = ShellTest;

// Sends a command id as a menu choice would. SendMessageA returns after the handler has finished,
// including any dialog it opens, so a test queues its expected dialogs and boxes before calling
// this.
void command(HWND main, int id) { SendMessageA(main, WM_COMMAND, static_cast<WPARAM>(id), 0); }

// One command and what it should start: the mode, its sub-option and the help topic. The last
// field says whether the command goes to the head of the recent commands.
struct ModeCase {
    int id, mode, sub, topic;
    bool recent;
};

TEST_F(Commands, ModeCommandsStartTheirMode)
{
    start();
    const ModeCase cases[] = {
        {2000, 40, 0, 100, true},   {3019, 33, 1, 239, true},  {3020, 33, 2, 258, true},
        {3100, 13, 1, 240, true},   {3300, 13, 2, 260, true},  {3114, 65, 1, 254, true},
        {2502, 77, 77, 112, true},  {2506, 81, 81, 116, true}, {6403, 10, 2, 423, true},
        {6651, 58, 1, 446, true},   {6100, 12, 0, 401, false}, {6700, 11, 0, 408, false},
        {6913, 70, 0, 413, false},  {4300, 19, 0, 303, true},
    };
    for (const ModeCase& c : cases) {
        clear_records();
        // The recent list and the mode are reset for each row. Otherwise an earlier command could
        // still head the list, and a mode still running would be ended first and add a message of
        // its own.
        init_recentcmds();
        set_current_mode(0);
        command(main, c.id);
        ASSERT_FALSE(modetest::messages().empty()) << c.id;
        auto m = modetest::messages().back();
        EXPECT_EQ(m.msg, static_cast<UINT>(UM_STARTMODE)) << c.id;
        // The low word carries the mode and the high word the sub-option; 3019 gives 1 * 65536 +
        // 33.
        EXPECT_EQ(LOWORD(m.wparam), c.mode) << c.id;
        EXPECT_EQ(HIWORD(m.wparam), c.sub) << c.id;
        EXPECT_EQ(current_mode(), c.mode) << c.id;
        EXPECT_EQ(get_helptopic(), c.topic) << c.id;
        // One change alone, the button going down: it stays down while the mode runs. Commands
        // that finish at once record two changes, as the handler test below expects.
        ASSERT_EQ(buttontest::changes().size(), 1u) << c.id;
        EXPECT_EQ(buttontest::changes()[0], std::make_pair(c.id, 1));
        EXPECT_EQ(recent_cmds()[0] == c.id, c.recent) << c.id;
    }
    set_current_mode(0);
    clear_helptopic();
}

TEST_F(Commands, EveryTableModeReachesTheMode)
{
    start();
    int modes = 0;
    // Walks the whole id range and skips ids that are not in the table or that start no mode, so a
    // newly added mode command is tried without being listed here.
    for (int id = 1000; id <= 12001; ++id) {
        COMMAND_INFO info;
        if (!command_info(id, info) || info.mode == 0)
            continue;
        ++modes;
        clear_records();
        set_current_mode(0);
        command(main, id);
        ASSERT_FALSE(modetest::messages().empty()) << id;
        EXPECT_EQ(modetest::messages().back().wparam, mode_value(info.mode, info.sub)) << id;
        EXPECT_EQ(command_helptopic(id), info.topic) << id;  // the help table agrees
    }
    // The count catches a mode command lost from the table and keeps the loop from passing with
    // nothing tried. It has to be changed along with the table.
    EXPECT_EQ(modes, 64);
    set_current_mode(0);
}

// A command that does its work at once, with the help topic the table should give for it.
struct HandlerCase {
    int id;
    int topic;
};

// Runs commands that start no mode. Whatever a command opens is queued by the branches before it
// is sent, and each dialog is closed or cancelled at once so that the loop can go on. A new row
// whose command opens something needs a branch of its own.
TEST_F(Commands, HandlerCommandsRunWithTopicAndButton)
{
    start();
    const HandlerCase cases[] = {
        {1300, 53},              {1425, 58},
        {3010, 230}, {3017, 237}, {4000, 300},
        {2501, 111},  {2511, 121}, {5000, 350},
        {5103, 373}, {5200, 352}, {5600, 356},
        {6200, 402},    {6406, 426}, {6800, 409},
        {6910, 410},          {6922, 418},    {7000, 451},
        {8500, 500},              {9101, 557},
        {9202, 569}, {9300, 553},
        {10400, 603},
        {12000, 2000}, {12001, 2001},
    };
    for (const HandlerCase& c : cases) {
        clear_records();
        // Begins at a value that is no topic, so a dialog that never opened cannot satisfy the
        // checks after the command.
        int topic_seen = -1;
        if (c.id == 10400)  // the Roof Calculator itself
            drv.expect_dialog("CalcDlg", [](test::DialogModal& d) { d.ok(); });
        if (c.id == 3010 || c.id == 3017 || c.id == 4000)  // the section commands need an open project
            drv.expect_msgbox(IDOK, "No Project is currently open.");
        if (c.id == 2501 || c.id == 5000 || c.id == 6200 || c.id == 7000 || c.id == 5600 ||
            c.id == 6910 || c.id == 6406 || c.id == 5200 || c.id == 8500 || c.id == 12000)  // these need a project
            drv.expect_msgbox(IDOK, "No Project is currently open.");
        // The text differs from the one above in its capitals, so these ids are kept apart.
        if (c.id == 6922 || c.id == 5103)  // Close Plan Image and the header notes need a project
            drv.expect_msgbox(IDOK, "No Project is Currently Open.");
        if (c.id == 2511)  // the group templates, closed at once
            drv.expect_dialog("Setup Object Templates", [](test::DialogModal& d) { d.click(1); });
        if (c.id == 9300)  // the templates, closed at once
            drv.expect_dialog("Setup Default Templates", [](test::DialogModal& d) { d.click(IDOK); });
        if (c.id == 1425)  // the project search, cancelled
            drv.expect_dialog("Search For Project", [](test::DialogModal& d) { d.cancel(); });
        if (c.id == 6800)  // the Settings hub under its topic, closed at once
            drv.expect_dialog("SettingsDlg", [&](test::DialogModal& d) {
                // The topic has to be read while the dialog is open, because it is back to 0 once
                // the command returns.
                topic_seen = get_helptopic();
                d.click(IDOK);
            });
        if (c.id == 9101)  // the export's folder dialog, cancelled
            drv.expect_dialog("Export Materials Database", [](test::DialogModal& d) { d.click(104); });
        if (c.id == 12001)  // the associations, closed at once
            drv.expect_dialog("Metal Panel and Detail Associations", [](test::DialogModal& d) { d.click(103); });
        bool plan_locked = false;
        if (c.id == 9202)  // the title block editor over a locked plan, left unchanged
            drv.expect_dialog("TitleBlockEditorDlg", [&](test::DialogModal& d) {
                topic_seen = get_helptopic();
                // A plan window that does not exist counts as not locked, so the later check also
                // proves that there was one.
                plan_locked = planwindow_handle() && !IsWindowEnabled(planwindow_handle());
                d.click(101);
            });
        if (c.id == 1300)  // Delete Project's chooser
            drv.expect_dialog("Delete Project", [](test::DialogModal& d) { d.cancel(); });
        command(main, c.id);
        EXPECT_TRUE(modetest::messages().empty()) << c.id;
        // The button goes down around the handler and up again after it.
        if (buttontest::has_button(c.id)) {
            ASSERT_EQ(buttontest::changes().size(), 2u) << c.id;
            EXPECT_EQ(buttontest::changes()[0], std::make_pair(c.id, 1));
            EXPECT_EQ(buttontest::changes()[1], std::make_pair(c.id, 0));
        } else {
            // An id without a button must not report a change at all.
            EXPECT_TRUE(buttontest::changes().empty()) << c.id;
        }
        EXPECT_EQ(get_helptopic(), 0) << c.id;
        EXPECT_EQ(command_helptopic(c.id), c.topic) << c.id;
        if (c.id == 6800) {
            EXPECT_EQ(topic_seen, 409);
        }
        if (c.id == 9202) {
            EXPECT_EQ(topic_seen, 569);
            EXPECT_TRUE(plan_locked);
        }
    }
}

TEST_F(Commands, QuoteTemplateOpensTheEditorOverALockedPlan)
{
    start();
    // The map is shown first so that its hiding under the editor can be seen. The window may be
    // absent, hence the tests on its handle here and below.
    worldmap_show(1);
    const bool map_shown = worldmap_window() && IsWindowVisible(worldmap_window());
    const HWND plan = planwindow_handle();
    ASSERT_NE(plan, nullptr);
    ASSERT_TRUE(IsWindowEnabled(plan));
    const int topic = get_helptopic();
    bool seen = false;
    drv.expect_dialog("QuoteTempDlg", [&](test::DialogModal& d) {
        seen = true;
        // While the editor is open the plan is disabled, the map hidden, and the topic and render
        // mode are the editor's. Once the command returns each of these is compared with its state
        // before.
        EXPECT_FALSE(IsWindowEnabled(plan));
        EXPECT_EQ(d.caption(), "Setup Quote Template - Quote Template [Page 1 of 1]");
        EXPECT_EQ(get_helptopic(), 570);
        EXPECT_EQ(get_quote_render_mode(), QUOTE_RENDER_EDITOR);
        if (worldmap_window()) {
            EXPECT_FALSE(IsWindowVisible(worldmap_window()));
        }
        d.click(IDCANCEL);
    });
    command(main, 9350);
    EXPECT_TRUE(seen);
    EXPECT_EQ(drv.pending(), 0u);
    EXPECT_EQ(get_quote_render_mode(), QUOTE_RENDER_NONE);
    EXPECT_TRUE(IsWindowEnabled(plan));
    EXPECT_EQ(get_helptopic(), topic);
    if (worldmap_window()) {
        EXPECT_EQ(IsWindowVisible(worldmap_window()) != 0, map_shown);
    }
    EXPECT_EQ(command_helptopic(9350), 570);
}

TEST_F(Commands, MaterialsCommandsKeepTheDetailColours)
{
    start();
    // The link check makes the material files a fresh program directory
    // lacks, saying so.
    test::pass_missing_file_boxes();
    // The import, from a folder holding no exchange file, appended.
    TempDir exchange;
    drv.expect_dialog("Import Materials Database", [&](test::DialogModal& d) {
        // The folder is filled in before the import button is pressed, since the import reads from
        // the folder named there.
        d.set_text(IDC_MATINOUT_DIR, exchange.path().string());
        d.click(IDC_MATINOUT_GO);
    });
    // The import asks before it changes the database, so the question has to be queued ahead of
    // the report of success.
    drv.expect_msgbox(IDYES, "About to append imported information to the materials database.  OK?");
    drv.expect_msgbox(IDOK, "Materials Database has been successfully imported.");
    command(main, 9102);
    EXPECT_EQ(drv.pending(), 0u);
    EXPECT_TRUE(detailcolor_list_built());
    EXPECT_TRUE(std::filesystem::exists(extras_path(1)));
    drv.expect_dialog("Setup Materials Database", [](test::DialogModal& d) { d.cancel(); });
    command(main, 9100);
    EXPECT_EQ(drv.pending(), 0u);
    // Ends the lenient handling of message boxes begun above, so that later tests fail again on a
    // box they did not expect.
    test::fail_unexpected_boxes();
}

TEST_F(Commands, UnknownIdsDoNothing)
{
    start();
    // The ids include 1510, just past the recent projects, and 65535, the largest value the 16-bit
    // id of WM_COMMAND can hold.
    for (int id : {1510, 1999, 4711, 0, 65535, 11002}) {
        clear_records();
        command(main, id);
        EXPECT_TRUE(modetest::messages().empty()) << id;
        EXPECT_TRUE(buttontest::changes().empty()) << id;
        EXPECT_TRUE(msgbox_script::shown().empty()) << id;
        EXPECT_EQ(drv.pending(), 0u) << id;
    }
}

TEST_F(Commands, UndoCheckpointOnlyWhenTheProjectChanged)
{
    start();
    TempDir dir;
    open_new_project(dir.path().string() + "/");
    int entries = undo_list().top;
    command(main, 3012);  // nothing changed: no entry
    EXPECT_EQ(undo_list().top, entries);
    // Stands in for a change to the project; the command that follows adds one entry to the undo
    // list, where the same command added none before.
    project_flags().checkpoint_due = 1;
    command(main, 3012);
    EXPECT_EQ(undo_list().top, entries + 1);
    // The entry at the current position must have a label.
    EXPECT_EQ(undo_list().entries[static_cast<std::size_t>(undo_list().position)].label.empty(), false);
    // A command without U never checkpoints.
    project_flags().checkpoint_due = 1;
    drv.expect_dialog("Project Header Values", [](test::DialogModal& d) { d.click(IDCANCEL); });
    command(main, 5100);
    EXPECT_EQ(undo_list().top, entries + 1);
    project_flags().checkpoint_due = 0;
    // Closing leaves no auto backup behind (the regression run relies on it).
    closeproj(main, CLOSE_DISCARD);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "JOB.TMP"));
}

TEST_F(Commands, CopyChainsIntoMoveOnlyWhenConfirmed)
{
    start();
    // Without a project nothing is copied and no mode starts.
    msgbox_script::expect(IDOK, "No Project is currently open.");
    command(main, 3008);
    EXPECT_EQ(msgbox_script::pending(), 0u);
    EXPECT_TRUE(modetest::messages().empty());
    // No mode took over, so the button went down and came up again as for any command that
    // finishes at once.
    ASSERT_EQ(buttontest::changes().size(), 2u);
    EXPECT_EQ(buttontest::changes().back(), std::make_pair(3008, 0));

    TempDir dir;
    open_new_project(dir.path().string() + "/");
    char name[] = "ROOF1";
    ASSERT_EQ(create_section(name, SK_REGULAR), 1);
    int prev = -1;
    // Four corners of a 500 by 250 outline, which is 40 by 20 ft at 12.5 units a foot. The slope
    // of 26.565 degrees rises 1 in 2. Each point is given the index of the one before it, and -1
    // begins the chain.
    for (auto [x, y] : {std::pair{3000.0, 3000.0}, {3500.0, 3000.0}, {3500.0, 3250.0}, {3000.0, 3250.0}})
        prev = add_pnt(PL_OUTLINE, x, y, 0, 26.565, 0, 0, 0, prev, -1);
    place_newsect(0, nullptr);
    // The name asked for the copy cancelled: no copy, no mode.
    clear_records();
    drv.expect_dialog("RoofNameDlg", [](test::DialogModal& d) { d.cancel(); });
    command(main, 3008);
    EXPECT_TRUE(modetest::messages().empty());
    EXPECT_EQ(sect_node_named("ROOF2"), nullptr);

    clear_records();
    drv.expect_dialog("RoofNameDlg", [](test::DialogModal& d) {
        d.set_text(100, "ROOF2");
        d.ok();
    });
    command(main, 3008);
    ASSERT_NE(sect_node_named("ROOF2"), nullptr);
    // The copy becomes the current section before the move starts, so it is the copy that gets
    // moved and not the original.
    EXPECT_EQ(current_section(), sect_node_named("ROOF2"));
    ASSERT_FALSE(modetest::messages().empty());
    EXPECT_EQ(modetest::messages().back().wparam, mode_value(24, 1));
    // Button and topic are those of the move command 3003, not of the copy command 3008 that was
    // sent.
    EXPECT_EQ(buttontest::changes().back(), std::make_pair(3003, 1));
    EXPECT_EQ(get_helptopic(), 223);
    // The move is still running after the copy, so it is ended before the project is closed.
    SendMessageA(main, UM_ENDMODE, 0, 0);
    closeproj(main, CLOSE_DISCARD);
    // Copy Object without a project makes no copy, so no mode (the copy
    // placed by Move Object is tried in the object mode tests).
    clear_records();
    msgbox_script::expect(IDOK, "No Project is currently open.");
    command(main, 2508);
    EXPECT_EQ(msgbox_script::pending(), 0u);
    EXPECT_TRUE(modetest::messages().empty());
    EXPECT_EQ(buttontest::changes().back(), std::make_pair(2508, 0));
}

TEST_F(Commands, AnotherModeEndsTheRunningOneFirst)
{
    start();
    command(main, 2000);
    EXPECT_EQ(current_mode(), 40);
    clear_records();
    command(main, 3003);
    const auto& m = modetest::messages();
    // Two messages in this order: the running mode is told to end before the new one is told to
    // start.
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].msg, static_cast<UINT>(UM_ENDMODE));
    EXPECT_EQ(m[1].msg, static_cast<UINT>(UM_STARTMODE));
    EXPECT_EQ(current_mode(), 24);
    EXPECT_EQ(get_helptopic(), 223);  // the new command's topic survives
    SendMessageA(main, UM_ENDMODE, 0, 0);
}

TEST_F(Commands, OptionsAndReferencePoint)
{
    start();
    // A mode has to be running for the toggles to have one to notify.
    set_current_mode(40);
    int ortho = program_settings().orthomode;
    command(main, 11009);  // F12
    EXPECT_EQ(program_settings().orthomode, ortho ? 0 : 1);
    // The key's id 11009 and the button's id 10700 work the same switch. The change is reported
    // for the button, with the new state as its value.
    EXPECT_EQ(buttontest::changes().back(), std::make_pair(10700, program_settings().orthomode));
    // The mode redraws its figures at the cursor.
    ASSERT_FALSE(modetest::messages().empty());
    EXPECT_EQ(modetest::messages().back().msg, static_cast<UINT>(WM_MOUSEMOVE));
    // Sent through the other id, the switch returns to its former state, so nothing has to be
    // restored.
    command(main, 10700);
    EXPECT_EQ(program_settings().orthomode, ortho);

    clear_records();
    int attach = program_settings().attachmode;
    command(main, 11004);
    EXPECT_EQ(program_settings().attachmode, attach ? 0 : 1);
    const auto& m = modetest::messages();
    // Attach resets the cursor before the mode redraws, whereas ortho was checked for the redraw
    // alone.
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].msg, static_cast<UINT>(UM_RESETCURSOR));
    EXPECT_EQ(m[1].msg, static_cast<UINT>(WM_MOUSEMOVE));
    command(main, 10701);
    set_current_mode(0);

    // Snap: its own topic for the dialog, the previous one back afterwards.
    set_helptopic(100);
    clear_records();
    int snap_topic = -1;
    drv.expect_dialog("SnapDlg", [&](test::DialogModal& d) {
        snap_topic = get_helptopic();
        d.cancel();
    });
    command(main, 11006);
    EXPECT_EQ(snap_topic, 1003);
    EXPECT_EQ(get_helptopic(), 100);
    clear_helptopic();

    // Reference point: refused in window adjust and while it runs.
    for (int mode : {11, 15, 70}) {
        clear_records();
        set_current_mode(mode);
        command(main, 11007);
        EXPECT_TRUE(modetest::messages().empty()) << mode;
        EXPECT_EQ(current_mode(), mode);
        EXPECT_TRUE(buttontest::changes().empty());
    }
    // And while a walk runs.
    set_current_mode(24);
    set_selectmode_flag(1);
    command(main, 10703);
    EXPECT_EQ(current_mode(), 24);
    set_selectmode_flag(0);
    // Otherwise it runs over the mode, which is told first.
    clear_records();
    command(main, 10703);
    EXPECT_EQ(current_mode(), 15);
    // The interrupted mode is kept here while the reference point runs on top of it.
    EXPECT_EQ(mode_state().pushed_mode, 24);
    ASSERT_GE(modetest::messages().size(), 2u);
    // The first message goes to the mode being interrupted and the second to the reference point,
    // so mode 24 hears of it before mode 15 starts.
    EXPECT_EQ(modetest::messages()[0].mode, 24);
    EXPECT_EQ(modetest::messages()[0].msg, static_cast<UINT>(UM_REFPOINTENTER));
    EXPECT_EQ(modetest::messages()[1].mode, 15);
    EXPECT_EQ(modetest::messages()[1].wparam, mode_value(15));
    EXPECT_EQ(buttontest::changes().back(), std::make_pair(10703, 1));
    // Ends the reference point and the mode beneath it, which leaves no mode running.
    end_running_modes(main);
    EXPECT_EQ(current_mode(), 0);
}

TEST_F(Commands, NoProjectHandlersSayMessage500)
{
    start();
    const int entries = undo_list().top;
    for (int id : {1100, 1400, 6000, 6900, 6300, 10004}) {
        // One box is queued for each id, directly before the command that shows it.
        msgbox_script::expect(IDOK, "No Project is currently open.");
        command(main, id);
    }
    EXPECT_EQ(undo_list().top, entries);  // nothing to checkpoint
}

TEST_F(Commands, BackupAsksThenCopies)
{
    start();
    TempDir dir;
    open_new_project(dir.path().string() + "/");
    // Onto the project itself: only a save.
    program_settings().mtlbkup = dir.path().string();
    // Here the start of the text is enough for the expected box; the full text with the target
    // path is compared below.
    msgbox_script::expect(IDOK, "Backing up to ");
    msgbox_script::expect(IDOK, "Target directory is same as Source directory");
    command(main, 1400);
    ASSERT_GE(msgbox_script::shown().size(), 1u);
    EXPECT_EQ(msgbox_script::shown()[0].caption, "Backup Project");
    EXPECT_EQ(msgbox_script::shown()[0].text, "Backing up to " + dir.path().string() + "/JOB.");
    EXPECT_EQ(prompt_text(), "");

    // Elsewhere: copied, the project open again.
    TempDir other;
    program_settings().mtlbkup = other.path().string();
    msgbox_script::expect(IDOK, "Backing up to ");
    command(main, 1400);
    // The project's folder is copied under its own name. The project must be open afterwards, so
    // work can go on where it was.
    EXPECT_TRUE(std::filesystem::is_directory(other.path() / "JOB.DIR"));
    EXPECT_EQ(project_flags().project_open, 1);
    // Cancelled: nothing but the prompt emptied.
    set_prompt("BACKING UP");
    msgbox_script::expect(IDCANCEL, "Backing up to ");
    command(main, 1400);
    EXPECT_EQ(prompt_text(), "");
    // The setting still names a temporary folder that is removed with this test, so the default is
    // put back.
    program_settings().mtlbkup = default_backup_dir();
}

TEST_F(Commands, BackupOnAFreshInstallMakesItsFolder)
{
    start();
    // The default: "BACKUP" in the program directory, not there yet.
    const std::string backup = program_dirs().program_dir + "BACKUP";
    ASSERT_EQ(program_settings().mtlbkup, backup);
    // The folder must be missing at first, or the later check would not show that the backup made
    // it.
    ASSERT_FALSE(std::filesystem::exists(backup));
    TempDir dir;
    open_new_project(dir.path().string() + "/");
    msgbox_script::expect(IDOK, "Backing up to " + backup + "/JOB.");
    command(main, 1400);
    EXPECT_TRUE(std::filesystem::is_directory(backup + "/JOB.DIR"));
    EXPECT_EQ(project_flags().project_open, 1);

    // A folder that cannot be made says why, and nothing is copied.
    write_file(dir.file("FILE"), "x");
    program_settings().mtlbkup = dir.file("FILE") + "/BACKUP";
    msgbox_script::expect(IDOK, "Backing up to ");
    msgbox_script::expect(IDOK, "The backup folder " + dir.file("FILE") + "/BACKUP could not be made: Not a directory.");
    command(main, 1400);
    // The failed backup must not leave the project closed.
    EXPECT_EQ(project_flags().project_open, 1);
    program_settings().mtlbkup = backup;
}

TEST_F(Commands, DrawAndEstimateRebuildThePlanes)
{
    start();
    open_fake_project("/p/", "HOUSE");
    drv.expect_dialog("DrawDlg", [](test::DialogModal& d) { d.cancel(); });
    // Called directly, so that the result of a cancelled dialog can be seen: 0.
    EXPECT_EQ(draw_cmd(main), 0);  // the dialog cancelled: nothing rebuilt
    clear_records();
    command(main, 10004);  // Redraw
    EXPECT_EQ(project_flags().planes_dirty, 1);
    // Cleared so that the redraw's mark does not carry over into the next command.
    project_flags().planes_dirty = 0;
    // Unzoom redraws the plan fully under the home window.
    int drawings = fake_plan_drawings();
    command(main, 6300);
    // Exactly one more drawing; the command must not draw the plan twice.
    EXPECT_EQ(fake_plan_drawings(), drawings + 1);
}

TEST_F(Commands, RecentProjectsAndOpen)
{
    start();
    TempDir dir;
    // A reference, so the entries written here are the settings' own and the command's change to
    // them can be seen.
    auto& recent = program_settings().recent_projects;
    recent[1] = dir.file("GONE");
    recent[4].clear();
    // Ids run from 1501 for entry 0, so 1505 is the emptied entry 4 and 1502 is entry 1, which
    // names a project that does not exist. The empty entry is passed over in silence, while the
    // missing project is reported and its entry cleared.
    command(main, 1505);  // no such entry: nothing
    msgbox_script::expect(IDOK, "Could not open " + dir.file("GONE"));
    command(main, 1502);
    EXPECT_TRUE(recent[1].empty());  // dropped from the list
    EXPECT_EQ(project_flags().project_open, 0);
    for (int id : {1510, 1999}) {  // beyond the list: unknown ids
        clear_records();
        msgbox_script::clear_shown();
        command(main, id);
        EXPECT_TRUE(modetest::messages().empty());
        EXPECT_TRUE(buttontest::changes().empty());
        EXPECT_TRUE(msgbox_script::shown().empty());
        EXPECT_EQ(project_flags().project_open, 0);
    }
}

TEST_F(Commands, UpdatesAndHelpContents)
{
    start();
    // Check For Updates says what it does; nothing is opened or fetched.
    shell::clear_calls();
    msgbox_script::expect(IDOK, "fetches nothing over the network");
    command(main, 10600);
    EXPECT_EQ(msgbox_script::pending(), 0u);
    ASSERT_EQ(msgbox_script::shown().size(), 1u);
    EXPECT_EQ(msgbox_script::shown()[0].caption, "Check For Updates");
    // The platform layer records each request to open something, so an empty record proves that
    // none was made.
    EXPECT_TRUE(shell::calls().empty());
    // Table of Contents opens the user's guide beside the program.
    command(main, 10000);
    ASSERT_FALSE(shell::calls().empty());
    EXPECT_EQ(shell::calls().back().function, "HtmlHelpA");
    EXPECT_EQ(shell::calls().back().target, shell::program_folder() + "help/guide.html");
    EXPECT_EQ(shell::calls().back().data, 1006u);
    // Still the one box from the update check: opening the guide showed none.
    EXPECT_EQ(msgbox_script::shown().size(), 1u);
}

TEST_F(Commands, ClipboardCopies)
{
    // The size is set before the start, as the window takes it up when it is made.
    set_placement(0, 0, 640, 480);
    start();
    msgbox_script::expect(IDOK, "Screen Image Has Been Copied To The Clipboard.");
    command(main, 8400);
    EXPECT_NE(clipboard::contents().bitmap, nullptr);
    BITMAP bm{};
    ASSERT_TRUE(GetObjectA(static_cast<HGDIOBJ>(clipboard::contents().bitmap), sizeof bm, &bm));
    const RECT& a = shell_state().plan_area;
    // The area's right and bottom edges belong to it, hence the one added: edges at 0 and 99 make
    // 100 pixels.
    EXPECT_EQ(bm.bmWidth, a.right - a.left + 1);
    EXPECT_EQ(bm.bmHeight, a.bottom - a.top + 1);

    TempDir dir;
    write_file(dir.file("R.TXT"), "line one\r\nline two\r\n");
    EXPECT_EQ(textfile_toclipboard(dir.file("R.TXT").c_str()), 1);
    // Each CR LF of the file reaches the clipboard as a single LF.
    EXPECT_EQ(clipboard::contents().text, "line one\nline two\n");
    msgbox_script::expect(IDOK, "ERROR(textfile_toclipboard): Could not open file.");
    // A file that cannot be opened gives a message box and the result 0.
    EXPECT_EQ(textfile_toclipboard(dir.file("NONE.TXT").c_str()), 0);
}

TEST_F(Commands, AboutBoxShowsVersionAndWebLabels)
{
    start();
    drv.expect_dialog("AboutVNDlg", [](test::Modal& m) {
        char text[80];
        GetDlgItemTextA(m.hwnd(), 100, text, sizeof text);
        EXPECT_STREQ(text, "Vantrel Version 9.18");
        GetDlgItemTextA(m.hwnd(), 550, text, sizeof text);
        EXPECT_STREQ(text, "Build Number: 00418");
        // The focus is on OK, which is why the Return key at the end closes the box.
        EXPECT_EQ(GetFocus(), GetDlgItem(m.hwnd(), IDOK));
        shell::clear_calls();
        RECT r{};
        GetWindowRect(GetDlgItem(m.hwnd(), 300), &r);
        // The middle of the web label is worked out in screen coordinates and converted, because
        // the click is sent to the dialog and not to the label itself.
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ScreenToClient(m.hwnd(), &p);
        m.click(m.hwnd(), p.x, p.y);
        ASSERT_FALSE(shell::calls().empty());
        EXPECT_EQ(shell::calls().back().target, "http://www.vantrel.com");
        m.key(VK_RETURN);
    });
    command(main, 10200);
    EXPECT_EQ(get_helptopic(), 0);
}

TEST_F(Commands, ExitClosesTheMainWindow)
{
    start();
    command(main, 1500);
    // Both are needed: the window is gone, and the message loop has been told to stop.
    EXPECT_FALSE(IsWindow(main));
    EXPECT_TRUE(drv.quit_posted());
}

}  // namespace

namespace {

// The materials the Section Defaults sheet of a new project lists.
void stock_coverage_materials()
{
    stock_metpan(0, {{1.5, 40}});
    stock_items({5});
    stock_tiles({9});
}

// Open Project on a name that is not yet a project makes it and shows its
// Section Defaults; on a saved project it does not.
TEST_F(Commands, OpenProjectShowsTheSectionDefaultsOfANewProject)
{
    start();
    stock_coverage_materials();
    TempDir dir;
    // The first pass makes the project and the second opens it again under the same name, after a
    // close that saved it. The title and defaults dialogs are queued for the first pass alone.
    for (bool saved_first : {false, true}) {
        if (saved_first) {
            ASSERT_EQ(closeproj(main, CLOSE_SAVE), 1);
        }
        program_dirs().projects_dir = dir.path().string() + "/";
        drv.expect_dialog("Open Project", [](test::DialogModal& d) {
            d.set_text(101, "roofs");
            d.ok();
        });
        bool sheet_shown = false;
        if (!saved_first) {
            drv.expect_dialog("TitleDlg", [](test::DialogModal& d) { d.ok(); });
            drv.expect_dialog("Section Defaults     Section: PROJECT", [&](test::DialogModal& d) {
                sheet_shown = true;
                d.cancel();
            });
        }
        command(main, 1000);
        ASSERT_EQ(project_flags().project_open, 1);
        EXPECT_EQ(drv.pending(), 0u);
        EXPECT_EQ(sheet_shown, !saved_first) << saved_first;
        // The request to show the defaults sheet must be used up by now, or a later opening would
        // show it for a project that is not new.
        EXPECT_EQ(open_secdflts_after_open(), 0);
    }
}

}  // namespace

#include <cmath>

#include "app/shell/mainwnd.h"
#include "materials/metpan.h"
#include "model/gdiobjects.h"
#include "model/storehooks.h"
#include "tests/geometry/store_roof.h"

namespace {

// Pixels of a colour on the plan view's back buffer.
int plan_pixels_of(COLORREF colour)
{
    HBITMAP plan = plan_backbuffer();
    BITMAP info{};
    GetObjectA(plan, sizeof info, &info);
    // Pixels can be read through a device context alone, so the bitmap is selected into a
    // temporary one in memory.
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, plan);
    int n = 0;
    for (int y = 0; y < info.bmHeight; ++y)
        for (int x = 0; x < info.bmWidth; ++x)
            n += GetPixel(mem, x, y) == colour;
    // The old bitmap goes back before the context is deleted; the plan's bitmap must not stay
    // selected, as GDI lets a bitmap be in one context at a time.
    SelectObject(mem, old);
    DeleteDC(mem);
    return n;
}

}  // namespace

TEST_F(Commands, F11DrawsTheGablesPanelsInTheirColour)
{
    start();
    TempDir dir;
    open_new_project(dir.path().string() + "/");
    METPAN_REC panel = default_metpan_rec();
    // Magenta is chosen as the panel's colour because the plan shows none of it beforehand, so
    // counting its pixels counts the panels.
    pack_supplier_color(&panel.supplier_color, 1, CI_MAGENTA);
    metpan_list().records = {panel};
    metpan_list().loaded = true;
    // Written to the file and then dropped from memory, so that the drawing has to load the panel
    // as it would in a normal run.
    write_metpanlist();
    free_metpan_list();
    // The angle whose tangent is 0.5, in degrees: 26.565, a rise of 6 in 12.
    const double s = std::atan(0.5) * 57.29577951308232;
    // A 40 by 20 rectangle whose edges alternate between the slope and -1, the latter marking the
    // two gable ends.
    ASSERT_NE(store_roof_section("GABLE", SK_REGULAR, {{0, 0}, {40, 0}, {40, 20}, {0, 20}}, {s, -1, s, -1}), -1);
    const COLORREF magenta = colorindex_torgb(CI_MAGENTA);
    // Taken before F11, so the later count can come from the panels alone.
    EXPECT_EQ(plan_pixels_of(magenta), 0);
    drv.key(VK_F11);
    drv.pump();
    // A lower bound and not an exact count, since the number of pixels depends on the scale and
    // the panel layout.
    EXPECT_GT(plan_pixels_of(magenta), 100);
}

namespace {

// The File menu's project commands through the chooser: a new project, a
// copy under another name, and deleting (a name not listed is a cancel).
TEST_F(Commands, ProjectsAreMadeCopiedAndDeletedThroughTheChooser)
{
    start();
    stock_coverage_materials();
    TempDir dir;
    const std::string root = dir.path().string() + "/";
    program_dirs().projects_dir = root;
    // Queues one visit to the project chooser: it checks the names listed and the name already
    // filled in, then types another and accepts.
    auto choose = [&](const char* caption, std::vector<std::string> listed, const char* preset, const char* typed) {
        // The handler copies what it uses, because it runs during a later command, when the
        // parameters of this lambda no longer exist.
        drv.expect_dialog(caption, [=](test::DialogModal& d) {
            EXPECT_EQ(d.items(101), listed) << caption;
            EXPECT_EQ(d.text(101), preset) << caption;
            d.set_text(101, typed);
            d.ok();
        });
    };
    choose("Open Project", {}, "", "job1");
    drv.expect_dialog("TitleDlg", [](test::DialogModal& d) {
        // The title dialog of a new project cannot be cancelled, so its handler has to accept it.
        EXPECT_FALSE(d.enabled(IDCANCEL));
        d.set_text(100, "1:96");
        d.set_text(101, "SMITH HOUSE");
        d.set_text(102, "12 OAK LANE");
        d.ok();
    });
    drv.expect_dialog("Section Defaults     Section: PROJECT", [](test::DialogModal& d) { d.cancel(); });
    command(main, 1000);
    ASSERT_EQ(project_flags().project_open, 1);
    // 1:96 means 12 inches of roof to 12 / 96 = 0.125 inch on paper, and the scale is kept in that
    // form.
    EXPECT_DOUBLE_EQ(project_scale(), 0.125);
    char value[64] = {};
    // Header values 4 and 5 hold the two lines typed into the title dialog.
    h_get_value(4, value);
    EXPECT_STREQ(value, "SMITH HOUSE");
    h_get_value(5, value);
    EXPECT_STREQ(value, "12 OAK LANE");
    // The name was typed in small letters; the project and its folder carry it in capitals.
    EXPECT_EQ(program_dirs().project_name, "JOB1");
    EXPECT_TRUE(std::filesystem::is_directory(root + "JOB1.DIR"));

    // The chooser offers the open project's own name, and the copy is asked for under another.
    choose("Save Project As...", {"JOB1"}, "JOB1", "JOB2");
    drv.expect_msgbox(IDOK, "About to Save Project As: " + root + "JOB2");
    command(main, 1200);
    EXPECT_TRUE(std::filesystem::is_directory(root + "JOB2.DIR"));

    drv.expect_dialog("Open Project", [](test::DialogModal& d) {
        EXPECT_EQ(d.items(101), (std::vector<std::string>{"JOB1", "JOB2"}));
        d.cancel();
    });
    command(main, 1000);

    // No confirming box is queued for the unknown name, because the command must stop before it
    // asks.
    choose("Delete Project", {"JOB1", "JOB2"}, "", "JOB9");
    command(main, 1300);
    EXPECT_TRUE(std::filesystem::is_directory(root + "JOB2.DIR"));
    // Typed in small letters, the name still finds JOB2.
    choose("Delete Project", {"JOB1", "JOB2"}, "", "job2");
    drv.expect_msgbox(IDOK, "About to Delete Project: " + root + "JOB2");
    command(main, 1300);
    EXPECT_FALSE(std::filesystem::exists(root + "JOB2.DIR"));
    // Deleting one project must leave the other's folder in place.
    EXPECT_TRUE(std::filesystem::is_directory(root + "JOB1.DIR"));
}

}  // namespace
