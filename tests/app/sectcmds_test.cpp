// The section commands: rename, connect and disconnect, connect all and
// disconnect all, the hierarchy change and Erase All, on a project built
// through the store.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/sections/sectcmds.h"
#include "model/dimen.h"
#include "model/sectchains.h"
#include "model/sectnames.h"
#include "model/storehooks.h"
#include "platform/controls.h"
#include "platform/msgbox.h"
#include "tests/model/sample_sections.h"
#include "tests/model/store_fixture.h"
#include "tests/support/driver.h"

namespace {

using sample::rec;

// Each test runs the commands on the sample project, which has the chains A-B and D-E, the single
// section named by LONG_NAME, and a cutout and an interior under A. The commands get a null window
// and are called directly; their dialogs and boxes must be queued before the call. Chains and
// parents are then read back from the store by section name.
class SectCmds : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        set_coverage_rebuild(nullptr);  // a shell test before may have left the estimating one
        new_project();
        sample::build();
    }
    static void make_current(const char* name) { start_sec(0, rec(name).number); }
    static std::string current_name() { return current_section()->rec.name; }
    // The chain holding the named section, as its names joined by '-'.
    static std::string chain_of(const char* name)
    {
        std::string out;
        // The walk starts at the head whichever member is named, so asking for D can give
        // "A-B-F-D-E".
        for (int n : chain_members(rec(name).number))
            out += (out.empty() ? "" : "-") + std::string(sect_node_numbered(n)->rec.name);
        return out;
    }
    // The entry must be spelled as the chooser shows it: the head's name, with "..." behind it
    // when more sections hang on it, as in "A...". The current section is the one that gets
    // connected.
    static void connect_to(const char* pick)
    {
        std::string entry = pick;
        test::driver().expect_dialog("RoofListDlg", [entry](test::DialogModal& d) {
            d.select(100, entry);
            d.ok();
        });
        msgbox_script::expect(IDOK, "Current section is now connected.");
        EXPECT_EQ(connect_section_cmd(nullptr), 1);
    }
    // Works on the current section too, so make_current has to come first.
    static void disconnect()
    {
        msgbox_script::expect(IDOK, "Current section is now disconnected.");
        EXPECT_EQ(disconnect_section_cmd(nullptr), 1);
    }
};

// ---- Rename ----------------------------------------------------------------------------

TEST_F(SectCmds, RenameStoresTheNewNameEverywhere)
{
    make_current("A");
    test::driver().expect_dialog("RoofNameDlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.text(100), "A");
        // The blanks and the lower case test the clean-up of the input: " north " is stored as
        // NORTH.
        d.set_text(100, " north ");
        d.ok();
    });
    project_flags().project_modified = 0;
    EXPECT_EQ(rename_section_cmd(nullptr), 1);
    EXPECT_EQ(current_name(), "NORTH");
    // A heads the chain A-B, so its name stands in the name list as well as in the record; the old
    // entry must go when the new one comes.
    EXPECT_EQ(namelist_contains("NORTH", 0), 1);
    EXPECT_EQ(namelist_contains("A", 0), 0);
    EXPECT_EQ(project_flags().project_modified, 1);
}

// The input is put in upper case before it is compared, so "e" equals the stored E. The command
// returns 0 as if nothing had been entered, without a box and without marking the project.
TEST_F(SectCmds, RenameToTheSameNameInAnotherCaseChangesNothingSilently)
{
    make_current("E");
    project_flags().project_modified = 0;
    test::driver().expect_dialog("RoofNameDlg", [](test::DialogModal& d) {
        d.set_text(100, "e");
        d.ok();
    });
    EXPECT_EQ(rename_section_cmd(nullptr), 0);
    EXPECT_EQ(current_name(), "E");
    EXPECT_EQ(project_flags().project_modified, 0);
    EXPECT_TRUE(msgbox_script::shown().empty());
}

TEST_F(SectCmds, RenameWarnsAboutANameAnObjectHolds)
{
    // The check compares with the upper-case form, so it matches only if the command converts the
    // typed "skylight" before asking.
    set_objectname_check([](const char* name) { return std::string(name) == "SKYLIGHT" ? 1 : 0; });
    make_current("E");
    // The dialog's own check knows the object as well; an OK that reaches
    // the command anyway (as from a dialog that does not check) is refused
    // by the command's check with its warning.
    test::driver().expect_dialog("RoofNameDlg", [](test::DialogModal& d) {
        d.set_text(100, "skylight");
        EXPECT_FALSE(d.enabled(IDOK));
        // Sending the message straight to the dialog gets past the greyed OK button, which a click
        // could not do.
        SendMessageA(d.hwnd(), WM_COMMAND, IDOK, 0);
    });
    msgbox_script::expect(IDOK, "WARNING: SKYLIGHT already exists (object).");
    EXPECT_EQ(rename_section_cmd(nullptr), 0);
    EXPECT_EQ(current_name(), "E");
    // The check is a global hook and would otherwise refuse names in later tests.
    set_objectname_check(nullptr);
}

TEST_F(SectCmds, CommandsWithoutAProjectShowMessage500)
{
    // Only the flag is cleared while the sections stay in the store, so a command that looked at
    // the store instead of the flag would carry on.
    project_flags().project_open = 0;
    // All seven commands share one signature, so a single loop can check the message and the
    // return value 0 for each.
    int (*const commands[])(HWND) = {rename_section_cmd,      connect_section_cmd,  disconnect_section_cmd,
                                     connect_all_sections,    disconnect_all_sections, change_hierarchy_cmd,
                                     erase_items_cmd};
    for (auto command : commands) {
        msgbox_script::expect(IDOK, "No Project is currently open.");
        EXPECT_EQ(command(nullptr), 0);
    }
    EXPECT_EQ(msgbox_script::pending(), 0u);
}

// ---- Chains ------------------------------------------------------------------------------

TEST_F(SectCmds, ChainsFollowTheExamples)
{
    sample::add("F", SK_REGULAR, nullptr, {1800, 1000, 1900, 1000, 1900, 1100});
    make_current("F");
    connect_to("A...");
    EXPECT_EQ(chain_of("F"), "A-B-F");

    make_current("E");  // the chain D-E goes behind A-B-F, headed by A
    // E is the second member of its chain, yet D comes along and stays in front of it: the whole
    // chain is appended, not just the current section.
    connect_to("A...");
    EXPECT_EQ(chain_of("D"), "A-B-F-D-E");
    // D no longer heads a chain and leaves the name list, while A still stands for all five
    // sections.
    EXPECT_EQ(namelist_contains("D", 0), 0);
    EXPECT_EQ(namelist_contains("A", 0), 1);

    make_current("F");  // already in the chosen chain
    test::driver().expect_dialog("RoofListDlg", [](test::DialogModal& d) {
        // The current section's own chain is left out of the chooser. With A, B, F, D and E all in
        // one chain, only the single Regular section remains to choose.
        EXPECT_EQ(d.items(100), (std::vector<std::string>{sample::LONG_NAME}));
        d.cancel();
    });
    EXPECT_EQ(connect_section_cmd(nullptr), 0);
}

TEST_F(SectCmds, DisconnectingTheMiddleOrTheHead)
{
    sample::add("F", SK_REGULAR, nullptr, {1800, 1000, 1900, 1000, 1900, 1100});
    sample::chain({"B", "F"});
    make_current("B");
    disconnect();
    // The neighbours of the removed section are joined to each other, and B stays current although
    // it has left the chain.
    EXPECT_EQ(chain_of("A"), "A-F");
    EXPECT_EQ(chain_of("B"), "B");
    EXPECT_EQ(current_name(), "B");

    sample::chain({"B", "F"});  // A-B-F again
    // After the first disconnect A pointed straight at F. The links around B are therefore set by
    // hand, in both directions, to get A-B-F back.
    rec("A").next_connected = rec("B").number;
    rec("B").prev_connected = rec("A").number;
    rec("F").prev_connected = rec("B").number;
    ASSERT_EQ(chain_of("A"), "A-B-F");
    make_current("A");
    disconnect();
    // With the head gone, the next member takes over as head, and the name list now has B instead
    // of A.
    EXPECT_EQ(chain_of("B"), "B-F");
    EXPECT_EQ(chain_of("A"), "A");
    EXPECT_EQ(namelist_contains("B", 0), 1);
    EXPECT_EQ(namelist_contains("A", 0), 0);

    // A stands alone by now, so a second disconnect has nothing to undo and returns 0.
    msgbox_script::expect(IDOK, "Current Section is not connected.");
    EXPECT_EQ(disconnect_section_cmd(nullptr), 0);
}

TEST_F(SectCmds, ConnectingASectionThatIsNotRegularIsRefused)
{
    make_current("A");
    // The chooser lists Regular heads only; a head whose kind changes
    // while the chooser is open stands for that case.
    test::driver().expect_dialog("RoofListDlg", [](test::DialogModal& d) {
        // The chooser has already been filled at this point, so "D..." can still be picked. The
        // command has to look at the kind again after the choice.
        rec("D").kind = SK_BARREL;
        d.select(100, "D...");
        d.ok();
    });
    msgbox_script::expect(IDOK, "Only Regular roof sections may be connected.");
    EXPECT_EQ(connect_section_cmd(nullptr), 0);
}

// Reads FILE00.SEC by its record layout in a separate program and prints
// "name prev next" for each record.
std::string read_links_with_python(const std::string& path)
{
    // The file has a 2-byte head and 88-byte records; the name is at 42 and the two links are
    // 16-bit numbers at 84, which end the record. The bound len - 87 admits whole records only: 11
    // records make 970 bytes, and the last offset is 882. Links are record indexes, with a
    // negative one for none, and may point forward, so the names are collected before anything is
    // printed.
    const std::string script = R"PY(
import struct, sys
data = open(sys.argv[1], 'rb').read()
names = []
links = []
for off in range(2, len(data) - 87, 88):
    rec = data[off:off + 88]
    name = rec[42:63].split(b'\0')[0].decode('ascii')
    prev, nxt = struct.unpack_from('<hh', rec, 84)
    names.append(name)
    links.append((prev, nxt))
for name, (prev, nxt) in zip(names, links):
    p = names[prev] if prev >= 0 else '-'
    n = names[nxt] if nxt >= 0 else '-'
    print(name, p, n)
)PY";
    const std::string script_path = path + ".py", out_path = path + ".txt";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // script before Python opens it.
    std::ofstream(script_path) << script;
    std::string cmd = "/usr/bin/python3 '" + script_path + "' '" + path + "' > '" + out_path + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(out_path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(SectCmds, ConnectAllChainsTheRegularSectionsOnlyAndTheFileKeepsTheLinks)
{
    msgbox_script::expect(IDOK, "All sections are now connected.");
    EXPECT_EQ(connect_all_sections(nullptr), 1);
    // The two chains and the single Regular section become one chain in record order. The cone,
    // the barrel, the cutout, the interior and the root stay out of it.
    EXPECT_EQ(chain_of("A"), std::string("A-B-D-E-") + sample::LONG_NAME);
    EXPECT_EQ(rec("CUT1").prev_connected, -1);
    EXPECT_EQ(rec("CUT1").next_connected, -1);
    EXPECT_EQ(rec("PROJECT").next_connected, -1);
    EXPECT_TRUE(namelist_is_empty(0));

    ASSERT_EQ(write_sections(1, 0), 1);
    const std::string L = sample::LONG_NAME;
    // Each line gives name, previous and next. "B A D" and "D B E" show the join between the two
    // former chains, and the last line shows the link running past the unconnected records in
    // between.
    EXPECT_EQ(read_links_with_python(project_file("FILE00.SEC")),
              "PROJECT - -\nA - B\nB A D\nD B E\nE D " + L + "\nCONE1 - -\nBARREL1 - -\nCUT1 - -\n"
              "INT1 - -\nBDORM1 - -\n" + L + " E -\n");

    msgbox_script::expect(IDOK, "All sections are now disconnected.");
    EXPECT_EQ(disconnect_all_sections(nullptr), 1);
    for (auto& n : sec_list()) {
        EXPECT_EQ(n->rec.prev_connected, -1);
        EXPECT_EQ(n->rec.next_connected, -1);
    }
}

TEST_F(SectCmds, ConnectAllSkipsACutoutBetweenRegularSections)
{
    // The sample is dropped for a project where Regular sections alternate with other kinds, so
    // that a link to the next record instead of the next Regular section would be caught.
    reset_store();
    new_project();
    sample::add("S1", SK_REGULAR, nullptr, {1000, 1000, 1010, 1000, 1010, 1010});
    sample::add("S2", SK_REGULAR, nullptr, {1020, 1000, 1030, 1000, 1030, 1010});
    sample::add("S3", SK_CUTOUT, "S2", {1021, 1001, 1022, 1001, 1022, 1002});
    sample::add("S4", SK_CONE, nullptr, {1050, 1050, 1060, 1050, 1050, 1060});
    sample::add("S5", SK_REGULAR, nullptr, {1040, 1000, 1050, 1000, 1050, 1010});
    sample::add("S6", SK_DORMER, "S5", {1041, 1001, 1042, 1001, 1042, 1002});
    sample::add("S7", SK_REGULAR, nullptr, {1060, 1000, 1070, 1000, 1070, 1010});
    sample::chain({"S3", "S4"});  // stale links are cleared
    msgbox_script::expect(IDOK, "All sections are now connected.");
    connect_all_sections(nullptr);
    // S3, S4 and S6 are a cutout, a cone and a dormer, so the chain steps from S2 to S5 and from
    // S5 to S7.
    EXPECT_EQ(chain_of("S2"), "S1-S2-S5-S7");
    EXPECT_EQ(rec("S3").prev_connected, -1);
    EXPECT_EQ(rec("S3").next_connected, -1);
    EXPECT_EQ(rec("S4").prev_connected, -1);
}

// ---- Change Section Hierarchy --------------------------------------------------------------

struct HierView {
    // Whether the parent choice (102), the type choice (103) and OK (105) could be used.
    bool parent_enabled, type_enabled, ok_enabled;
    std::vector<std::string> kinds;
};

class Hierarchy : public SectCmds {
protected:
    // Opens the dialog on the current section and cancels it.
    HierView view()
    {
        // Starts with everything false and empty, so a dialog that never opened gives defined
        // values.
        HierView v{};
        test::driver().expect_dialog("ChngHierDlg", [&](test::DialogModal& d) {
            v.parent_enabled = d.enabled(102);
            v.type_enabled = d.enabled(103);
            v.ok_enabled = d.enabled(105);
            v.kinds = d.items(104);
            EXPECT_EQ(d.text(100), current_name());
            // The list of kinds must be visible exactly when the type choice is checked, so this
            // holds in whichever state the dialog opens.
            EXPECT_EQ(d.visible(104), d.checked(103));
            d.cancel();
        });
        EXPECT_EQ(change_hierarchy_cmd(nullptr), 0);
        return v;
    }
    // Changes the current section's type to kind through the dialog.
    void change_type(const std::string& kind)
    {
        // This only queues the dialog; the caller still has to run change_hierarchy_cmd, and can
        // queue the parent chooser in between. The script therefore runs after this function has
        // returned, which is why kind is captured by value.
        test::driver().expect_dialog("ChngHierDlg", [kind](test::DialogModal& d) {
            d.check(103);
            EXPECT_TRUE(d.visible(104));
            d.select(104, kind);
            d.click(105);
        });
    }
    static std::vector<std::string> children(const char* parent)
    {
        std::vector<std::string> out;
        // The children form a linked list: first_child, then next_sibling until -1. The result
        // keeps that order, so front() is the first child.
        for (int c = rec(parent).first_child; c != -1; c = sect_node_numbered(c)->rec.next_sibling)
            out.push_back(sect_node_numbered(c)->rec.name);
        return out;
    }
};

// A section with children under it can change nothing, nor can a cone. A Regular one may change
// its type but has no parent to exchange, and an interior may change both. The kind a section
// already has is not offered, and for a barrel's dormer only Barrel is left.
TEST_F(Hierarchy, WhatEachKindMayChange)
{
    make_current("A");  // a cutout and an interior under it
    HierView v = view();
    EXPECT_FALSE(v.parent_enabled);
    EXPECT_FALSE(v.type_enabled);
    EXPECT_FALSE(v.ok_enabled);

    make_current("CONE1");
    v = view();
    EXPECT_FALSE(v.parent_enabled || v.type_enabled || v.ok_enabled);

    make_current("B");
    v = view();
    EXPECT_FALSE(v.parent_enabled);
    EXPECT_TRUE(v.type_enabled && v.ok_enabled);
    EXPECT_EQ(v.kinds, (std::vector<std::string>{"Cutout", "Interior", "Dormer"}));

    make_current("INT1");
    v = view();
    EXPECT_TRUE(v.parent_enabled && v.type_enabled && v.ok_enabled);
    EXPECT_EQ(v.kinds, (std::vector<std::string>{"Regular", "Cutout", "Dormer"}));

    make_current("BDORM1");
    EXPECT_EQ(view().kinds, (std::vector<std::string>{"Barrel"}));
}

TEST_F(Hierarchy, ADormerMadeRegularBecomesTheRootsFirstChild)
{
    sample::add("DORM", SK_DORMER, "B", {1110, 1010, 1120, 1010, 1120, 1020});
    make_current("DORM");
    change_type("Regular");
    // No parent chooser is queued, because a Regular section goes under the root without a
    // question.
    EXPECT_EQ(change_hierarchy_cmd(nullptr), 1);
    EXPECT_EQ(rec("DORM").kind, SK_REGULAR);
    EXPECT_EQ(children("PROJECT").front(), "DORM");
    EXPECT_TRUE(children("B").empty());
    // The sample has seven sections directly under the root: A, B, D, E, CONE1, BARREL1 and the
    // long-named one. DORM makes eight.
    EXPECT_EQ(children("PROJECT").size(), 8u);
}

TEST_F(Hierarchy, AnInteriorMadeCutoutKeepsItsParent)
{
    make_current("INT1");
    change_type("Cutout");
    EXPECT_EQ(change_hierarchy_cmd(nullptr), 1);
    EXPECT_EQ(rec("INT1").kind, SK_CUTOUT);
    // Both kinds lie in a roof, so no new parent is asked for and the section keeps its place
    // behind CUT1.
    EXPECT_EQ(children("A"), (std::vector<std::string>{"CUT1", "INT1"}));
}

TEST_F(Hierarchy, AParentChangeHangsTheSectionUnderTheChosenRoof)
{
    sample::chain({"CUT1", "INT1"});  // links that must not survive the move
    make_current("CUT1");
    test::driver().expect_dialog("ChngHierDlg", [](test::DialogModal& d) {
        // For a section that has a parent to exchange the dialog opens on the parent choice, so
        // the list of kinds is hidden and OK leads straight to the chooser.
        EXPECT_TRUE(d.checked(102));
        EXPECT_FALSE(d.visible(104));
        d.click(105);
    });
    test::driver().expect_dialog("RoofListDlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.caption(), "Select Parent Section");
        for (const std::string& e : d.items(100))
            EXPECT_NE(e, "A");  // the present parent is left out
        d.select(100, "D");
        d.ok();
    });
    EXPECT_EQ(change_hierarchy_cmd(nullptr), 1);
    EXPECT_EQ(children("D"), (std::vector<std::string>{"CUT1"}));
    EXPECT_EQ(children("A"), (std::vector<std::string>{"INT1"}));
    // The move must clear the links on both sides; a link left in INT1 would point at a section
    // that now lies in another roof.
    EXPECT_EQ(rec("CUT1").prev_connected, -1);
    EXPECT_EQ(rec("CUT1").next_connected, -1);
    EXPECT_EQ(rec("INT1").prev_connected, -1);
    EXPECT_EQ(rec("CUT1").kind, SK_CUTOUT);
}

TEST_F(Hierarchy, ARegularMadeDormerAsksItsNewParent)
{
    // B is chained behind A, and only Regular sections may be connected, so the change has to take
    // it out of the chain as well as out of the root's children.
    make_current("B");  // leaves the chain A-B
    change_type("Dormer");
    test::driver().expect_dialog("RoofListDlg", [](test::DialogModal& d) {
        // The section itself must not be offered, or it could become its own parent.
        for (const std::string& e : d.items(100))
            EXPECT_NE(e, "B");
        d.select(100, "E");
        d.ok();
    });
    EXPECT_EQ(change_hierarchy_cmd(nullptr), 1);
    EXPECT_EQ(rec("B").kind, SK_DORMER);
    EXPECT_EQ(children("E"), (std::vector<std::string>{"B"}));
    EXPECT_EQ(chain_of("A"), "A");
    for (const std::string& top : children("PROJECT"))
        EXPECT_NE(top, "B");

    // Cancelling the chooser changes nothing.
    make_current("D");
    // The new kind has already been accepted in the first dialog when the chooser is cancelled. D
    // must still be Regular, so the kind may be stored only once a parent is known.
    change_type("Cutout");
    test::driver().expect_dialog("RoofListDlg", [](test::DialogModal& d) { d.cancel(); });
    EXPECT_EQ(change_hierarchy_cmd(nullptr), 0);
    EXPECT_EQ(rec("D").kind, SK_REGULAR);
}

// ---- Erase All -------------------------------------------------------------------------------

TEST_F(SectCmds, EraseAllWithTheRootCurrentGreysTheSectionChoices)
{
    DIMEN_REC note;
    note.kind = DK_NOTE;
    DIMEN_REC dimension;
    dimension.kind = DK_DIMENSION;
    // One record of each kind, so that erasing the notes can be told from emptying the whole list.
    dimen_list() = {note, dimension};
    test::driver().expect_dialog("EraseDlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.caption(), "Erase All");
        EXPECT_FALSE(d.enabled(101));
        EXPECT_FALSE(d.enabled(102));
        // With 101 and 102 greyed, the focus has to go to the first choice that can be used.
        EXPECT_EQ(GetFocus(), d.item(103));
        d.check(104);
        d.ok();
    });
    EXPECT_EQ(erase_items_cmd(nullptr), 1);
    ASSERT_EQ(dimen_list().size(), 1u);
    EXPECT_EQ(dimen_list().front().kind, DK_DIMENSION);
    // The choices are remembered after OK: the one checked reads 1, the untouched one 0.
    EXPECT_EQ(erase_choices().notes, 1);
    EXPECT_EQ(erase_choices().lowarea, 0);
}

TEST_F(SectCmds, EraseAllClearsTheCurrentSectionsLowArea)
{
    make_current("A");
    add_pnt(PL_LOWAREA, 1, 1, 0, 30, 0, 0, 1, -1, -1);
    // Without a point in the list first, the check for an empty list below would prove nothing.
    ASSERT_FALSE(current_section()->points[1].empty());
    test::driver().expect_dialog("EraseDlg", [](test::DialogModal& d) {
        EXPECT_TRUE(d.enabled(101));
        EXPECT_EQ(GetFocus(), d.item(101));
        d.check(101);
        d.ok();
    });
    EXPECT_EQ(erase_items_cmd(nullptr), 1);
    EXPECT_TRUE(current_section()->points[1].empty());
    EXPECT_EQ(erase_choices().lowarea, 1);

    test::driver().expect_dialog("EraseDlg", [](test::DialogModal& d) { d.cancel(); });
    EXPECT_EQ(erase_items_cmd(nullptr), 0);
}

}  // namespace
