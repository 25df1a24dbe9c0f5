// The recent commands, the quick menu and its settings dialog, and the
// keyboard shortcuts with their dialog, driven in the running shell; the
// sections as another program reads them from the settings file.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/shell/shortcuts.h"
#include "planview/modes/appmsg.h"
#include "planview/bars/quickmenu.h"
#include "app/shell/winmain.h"
#include "model/dirs.h"
#include "model/settings.h"
#include "platform/controls.h"
#include "platform/menu.h"
#include "platform/msgbox.h"
#include "tests/app/shell_fixture.h"
#include "tests/app/ini_readback.h"

namespace {

using Names = std::vector<std::string>;
using KeyMap = std::map<std::string, std::string>;


// The items of a menu: their texts, "-" for a separator.
Names items_of(HMENU menu)
{
    Names out;
    // GetMenuItemCount gives -1 for an invalid menu handle, so the loop is skipped and the list
    // comes back empty.
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        if (GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR) {
            out.push_back("-");
            continue;
        }
        // Zero-filled, so an item whose text cannot be read yields an empty string.
        char text[128] = {};
        GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        out.push_back(text);
    }
    return out;
}

// Writes the section in the form read_quickmenu() expects: {2000, 3015} gives numquickmenuids=2,
// qm_0=2000 and qm_1=3015. Clearing first removes higher qm_ keys of a longer earlier list.
// Neither ids nor prev is checked, so tests can store values out of range.
void store_quickmenu(const std::vector<int>& ids, int prev)
{
    SettingsBatch batch;
    ini_clear_section("QUICKMENU");
    ini_put_int("QUICKMENU", "numquickmenuids", static_cast<int>(ids.size()));
    for (std::size_t i = 0; i < ids.size(); ++i)
        ini_put_int("QUICKMENU", ("qm_" + std::to_string(i)).c_str(), ids[i]);
    ini_put_int("QUICKMENU", "isprevcmd", prev);
}

// The settings outlive a single test, so both sections are cleared before and after each one, and
// the recent commands start empty.
class QuickMenu : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ini_clear_section("QUICKMENU");
        ini_clear_section("SHORTCUTS");
        init_recentcmds();
    }
    void TearDown() override
    {
        // The base class goes first, so that anything it still writes to these sections is cleared
        // as well.
        ShellTest::TearDown();
        ini_clear_section("QUICKMENU");
        ini_clear_section("SHORTCUTS");
    }
};

}  // namespace

TEST(RecentCommands, MostRecentFirstWithoutRepeats)
{
    init_recentcmds();
    for (int id : {1, 2, 1, 3})
        addto_recentcmds(id);
    // The second 1 moves to the front instead of appearing twice: 1, then 2 1, then 1 2, then 3 1
    // 2. Unused places hold 666.
    EXPECT_EQ(recent_cmds(), (RECENT_CMDS{3, 1, 2, 666, 666}));
    for (int id : {4, 5, 6, 7, 8, 9})
        addto_recentcmds(id);
    // Six more commands go into five places, so 4 and everything older drop off the end.
    EXPECT_EQ(recent_cmds(), (RECENT_CMDS{9, 8, 7, 6, 5}));
    addto_recentcmds(6);
    // Taking 6 from the fourth place moves 9, 8 and 7 down by one and leaves 5 where it was.
    EXPECT_EQ(recent_cmds(), (RECENT_CMDS{6, 9, 8, 7, 5}));
    init_recentcmds();
}

TEST_F(QuickMenu, BuiltFromTheSectionWithAccessKeysAndPreviousCommands)
{
    start();
    // No section: the default list is written and used.
    ini_put_int("QUICKMENU", "isprevcmd", 2);
    read_quickmenu();
    int count = 0;
    EXPECT_EQ(ini_get_int("QUICKMENU", "numquickmenuids", 0, count), 20);
    Names items = items_of(rightclick_popup_menu());
    // Two previous commands, a separator and the 20 default entries.
    ASSERT_EQ(items.size(), 23u);
    // The built menu holds the bare label; the command's name is filled in when the menu pops up.
    EXPECT_EQ(items[0], "Previous Command:");
    EXPECT_EQ(items[2], "-");
    EXPECT_EQ(items[3], "&Add Roof Section...");
    EXPECT_EQ(items[21], "Change Undo");  // Undo and Redo take no access key

    // Nothing used yet: both entries show "(Nothing)".
    drv.expect_menu([](test::MenuModal& m) {
        Names shown = items_of(m.menu());
        EXPECT_EQ(shown[0], "Previous Command: (Nothing)");
        EXPECT_EQ(shown[1], "Previous Command: (Nothing)");
        EXPECT_EQ(shown[2], "-");
        m.cancel();
    });
    // The result is 1 although the user cancelled: it tells that a menu was shown. Without a menu
    // it is 0, as checked below.
    EXPECT_EQ(quick_popupmenu(main, POINT{50, 50}), 1);

    // A repeated command comes back through the window.
    addto_recentcmds(2000);
    drv.expect_menu([](test::MenuModal& m) {
        EXPECT_EQ(items_of(m.menu())[0], "Previous Command: Add Roof Section...");
        EXPECT_EQ(GetMenuItemID(m.menu(), 0), 2000u);
        m.choose(2000);
    });
    modetest::messages().clear();
    quick_popupmenu(main, POINT{50, 50});
    // The chosen command arrives as a message, so the mode does not start until the queue has been
    // pumped.
    drv.pump();
    EXPECT_EQ(current_mode(), 40);
    end_running_modes(main);

    // Two texts starting "Add" get different letters; an id without a text
    // is a separator; "isprevcmd" above five shows five.
    store_quickmenu({2000, 3015, 9999, 6000}, 9);
    read_quickmenu();
    items = items_of(rightclick_popup_menu());
    // Letters are given in list order, ignoring case: the first entry takes A, the second finds A
    // used and takes d, and "Draw..." finds d used and takes r.
    EXPECT_EQ(items, (Names{"Previous Command:", "Previous Command:", "Previous Command:", "Previous Command:",
                            "Previous Command:", "-", "&Add Roof Section...", "A&dd Dormer Wizard...", "-",
                            "D&raw..."}));
    // Nothing at all: no menu.
    store_quickmenu({}, 0);
    read_quickmenu();
    EXPECT_EQ(rightclick_popup_menu(), nullptr);
    EXPECT_EQ(quick_popupmenu(main, POINT{5, 5}), 0);
    // A negative number of previous commands counts as none.
    store_quickmenu({}, -3);
    read_quickmenu();
    EXPECT_EQ(rightclick_popup_menu(), nullptr);
}

TEST_F(QuickMenu, SettingsDialogEditsAndTidiesTheList)
{
    start();
    // Untidy on purpose: separators at the start, doubled in the middle and near the end, and an
    // id without a text. The dialog shows them as they are; tidying waits for OK.
    store_quickmenu({-1, 2000, -1, -1, 3112, -1, 9999}, 1);
    drv.expect_dialog("QuickMenuDlg", [this](test::DialogModal& d) {
        EXPECT_EQ(d.caption(), "Quick Menu Settings");
        EXPECT_EQ(d.items(101), (Names{"MENUBREAK", "Add Roof Section...", "MENUBREAK", "MENUBREAK",
                                       "Change Low Area Edge Toggle...", "MENUBREAK", "MENUBREAK"}));
        EXPECT_EQ(d.items(109), (Names{"0", "1", "2", "3", "4", "5"}));
        EXPECT_EQ(d.selection(109), 1);
        ASSERT_GT(d.items(100).size(), 30u);
        // Menu texts can carry a key name after a tab, which must not appear in this list.
        EXPECT_EQ(d.items(100)[0].find('\t'), std::string::npos);
        // A command already there is not inserted again.
        d.select(100, "Add Roof Section...");
        d.select(101, 4);
        d.click(102);
        EXPECT_EQ(d.items(101).size(), 7u);
        d.select(100, "Draw...");
        d.click(102);
        // An entry is inserted after the selected one and becomes the selection: with 4 selected,
        // it lands at 5.
        EXPECT_EQ(d.items(101)[5], "Draw...");
        EXPECT_EQ(d.selection(101), 5);
        d.click(105);  // up
        EXPECT_EQ(d.items(101)[4], "Draw...");
        EXPECT_EQ(d.selection(101), 4);
        d.click(103);  // remove: the next entry takes the selection
        EXPECT_EQ(d.selection(101), 4);
        EXPECT_EQ(d.items(101)[4], "Change Low Area Edge Toggle...");
        // Put back after entry 4, this makes eight entries. The loop below then adds menu breaks,
        // which may repeat where commands may not, until there are 30.
        d.select(100, "Draw...");
        d.click(102);
        // Up to 30 entries.
        while (d.items(101).size() < 30)
            d.click(104);
        drv.expect_msgbox(IDOK, "Sorry, only 30 Quick Menu commands allowed.");
        d.click(104);
        EXPECT_EQ(d.items(101).size(), 30u);
        d.select(109, 3);
        d.click(IDOK);
    });
    EXPECT_EQ(quickmenu_settingsdlg(main), 1);
    int n = 0;
    // Separators at the ends dropped, runs made one.
    EXPECT_EQ(ini_get_int("QUICKMENU", "numquickmenuids", 0, n), 4);
    // The leading break is gone, the two between 2000 and 3112 became one, and the many added ones
    // left no trace at the end.
    EXPECT_EQ(ini_get_int("QUICKMENU", "qm_0", 0, n), 2000);
    EXPECT_EQ(ini_get_int("QUICKMENU", "qm_1", 0, n), -1);
    EXPECT_EQ(ini_get_int("QUICKMENU", "qm_2", 0, n), 3112);
    EXPECT_EQ(ini_get_int("QUICKMENU", "qm_3", 0, n), 6000);
    // Three previous commands, their separator and the four stored entries.
    EXPECT_EQ(items_of(rightclick_popup_menu()).size(), 3u + 1u + 4u);

    // Cancel changes nothing.
    drv.expect_dialog("QuickMenuDlg", [](test::DialogModal& d) {
        d.select(101, 0);
        d.click(103);
        d.cancel();
    });
    EXPECT_EQ(quickmenu_settingsdlg(main), 0);
    EXPECT_EQ(ini_get_int("QUICKMENU", "numquickmenuids", 0, n), 4);

    // The file is read after the shell has finished; main is cleared because its window must not
    // be used again.
    shelltest::finish(main);
    main = nullptr;
    KeyMap q = configparser_section("QUICKMENU");
    EXPECT_EQ(q["numquickmenuids"], "4");
    EXPECT_EQ(q["qm_3"], "6000");
    EXPECT_EQ(q["qm_0"], "2000");
    EXPECT_EQ(q["qm_1"], "-1");
    EXPECT_EQ(q["qm_2"], "3112");
    EXPECT_EQ(q["isprevcmd"], "3");
    // The list stored at the start had seven entries, so the old keys past the new count must
    // really be removed. count() is used because operator[] would create the missing key.
    EXPECT_EQ(q.count("qm_4"), 0u);
}

TEST_F(QuickMenu, ShortcutsKeepTheFirstUseAndRunFromTheMainWindow)
{
    // A damaged count reads only the keys present.
    ini_put_int("SHORTCUTS", "numshortcuts", 2000000000);
    ini_put_string("SHORTCUTS", "sc_0", "Q,6000");
    ini_put_string("SHORTCUTS", "sc_3", "x");
    auto t0 = std::chrono::steady_clock::now();
    start();
    // A loader that tried two billion keys one by one would run far past this limit.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
    HACCEL base = LoadAcceleratorsA(nullptr, "AccelTable");
    // With no buffer the call just returns the number of entries, which sizes the table below.
    const int base_count = CopyAcceleratorTableA(base, nullptr, 0);
    DestroyAcceleratorTable(base);
    std::vector<ACCEL> table(static_cast<std::size_t>(base_count + 1));
    ASSERT_EQ(CopyAcceleratorTableA(shell_accelerators(), nullptr, 0), base_count + 1);
    CopyAcceleratorTableA(shell_accelerators(), table.data(), base_count + 1);
    // FVIRTKEY 1, FNOINVERT 2, FSHIFT 4 and FCONTROL 8 add up to 15, which makes the key
    // Ctrl+Shift+Q.
    EXPECT_EQ(table.back().fVirt, 15);
    EXPECT_EQ(table.back().key, 'Q');
    EXPECT_EQ(table.back().cmd, 6000);

    drv.expect_dialog("ShortcutsDlg", [this](test::DialogModal& d) {
        EXPECT_EQ(d.caption(), "Keyboard Shortcuts Settings");
        // An entry without a shortcut starts with the tab; one with a shortcut has it in brackets
        // before the tab.
        EXPECT_EQ(d.items(100)[0].substr(0, 1), "\t");
        d.select(100, "[Ctrl+Shift+Q]\tDraw...");
        EXPECT_EQ(d.text(101), "Q");
        d.set_text(101, "");
        EXPECT_EQ(d.items(100)[static_cast<std::size_t>(d.selection(100))], "\tDraw...");
        // (Time passes between the clicks: two on the same spot would be a
        // double click.)
        d.advance_time(1000);
        d.select(100, "\tAdd Roof Section...");
        ASSERT_EQ(d.items(100)[static_cast<std::size_t>(d.selection(100))], "\tAdd Roof Section...");
        d.set_text(101, "e");
        EXPECT_EQ(d.text(101), "E");
        const int first = d.selection(100);
        EXPECT_EQ(d.items(100)[static_cast<std::size_t>(first)], "[Ctrl+Shift+E]\tAdd Roof Section...");
        // Keys typed on the list go to the edit.
        d.advance_time(1000);
        d.select(100, "\tAdd Dormer Wizard...");
        d.press('E');
        EXPECT_EQ(d.text(101), "E");
        d.advance_time(1000);
        d.select(100, "\tRoof Calculator...");
        // E now stands at three commands. The dialog accepts this while editing; OK warns and
        // keeps it for the first one in the list.
        d.set_text(101, "E");
        d.advance_time(1000);
        d.select(100, "\tSection Defaults...");
        d.set_text(101, "5");
        drv.expect_msgbox(IDOK, "WARNING: Ctrl-Shift-E was only assigned to one command.");
        d.click(IDOK);
    });
    EXPECT_EQ(shortcuts_settingsdlg(main), 1);
    int n = 0;
    // Q was emptied and two of the three uses of E were dropped, leaving E and 5, numbered from 0
    // in list order.
    EXPECT_EQ(ini_get_int("SHORTCUTS", "numshortcuts", 0, n), 2);
    std::string sc;
    ini_get_string("SHORTCUTS", "sc_0", "", 80, sc);
    EXPECT_EQ(sc, "E,2000");
    ini_get_string("SHORTCUTS", "sc_1", "", 80, sc);
    EXPECT_EQ(sc, "5,5200");

    // Ctrl+Shift+E typed into the main window runs Add Roof Section.
    SetFocus(main);
    drv.key('E', test::Ctrl | test::Shift);
    drv.pump();
    EXPECT_EQ(current_mode(), 40);
    end_running_modes(main);

    // The dialog shows what was saved; Clear All and Cancel keep it.
    drv.expect_dialog("ShortcutsDlg", [](test::DialogModal& d) {
        Names items = d.items(100);
        EXPECT_NE(std::find(items.begin(), items.end(), "[Ctrl+Shift+E]\tAdd Roof Section..."), items.end());
        EXPECT_NE(std::find(items.begin(), items.end(), "\tAdd Dormer Wizard..."), items.end());
        // Clears every shortcut in the dialog's own list; the saved ones stay because the dialog
        // is then cancelled.
        d.click(105);
        for (const std::string& s : d.items(100))
            EXPECT_EQ(s.substr(0, 1), "\t");
        d.cancel();
    });
    EXPECT_EQ(shortcuts_settingsdlg(main), 0);

    // Print saves, then writes the list next to the program and prints it
    // on the report printer (here one that cannot be opened).
    const std::string saved_printer = program_settings().report_printer;
    program_settings().report_printer = "Nowhere,winspool,Ne00:";
    drv.expect_dialog("ShortcutsDlg", [](test::DialogModal& d) { d.click(103); });
    drv.expect_msgbox(IDOK, "Could not open printer.");
    // The result is still 1, since saving succeeded before the printer failed.
    EXPECT_EQ(shortcuts_settingsdlg(main), 1);
    program_settings().report_printer = saved_printer;
    // Opened as binary so that line ends and the form feed are compared as written.
    std::ifstream in(program_dirs().program_dir + "pr_short.txt", std::ios::binary);
    const std::string listing{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(listing.find("KEYBOARD SHORTCUTS"), std::string::npos);
    // The form feed right after the second line shows that no further shortcut follows in the
    // listing.
    EXPECT_NE(listing.find("\n[Ctrl+Shift+E]    Add Roof Section...\n[Ctrl+Shift+5]    Section Defaults...\n\f"),
              std::string::npos)
        << listing;

    shelltest::finish(main);
    main = nullptr;
    KeyMap s = configparser_section("SHORTCUTS");
    EXPECT_EQ(s["numshortcuts"], "2");
    EXPECT_EQ(s["sc_0"], "E,2000");
    EXPECT_EQ(s["sc_1"], "5,5200");
}
