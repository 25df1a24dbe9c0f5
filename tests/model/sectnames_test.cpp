// Section names: the default names, the name field, RoofNameDlg and the
// chooser RoofListDlg for each of its purposes.
#include <gtest/gtest.h>

#include <strings.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/sectnames.h"
#include "model/storehooks.h"
#include "platform/controls.h"
#include "platform/msgbox.h"
#include "tests/model/sample_sections.h"
#include "tests/model/store_fixture.h"
#include "tests/support/driver.h"

namespace {

// Switch for object_tile: 0 lets objects hold no name, 1 makes "TILE" taken. It is global because
// the hook is a plain function, and SetUp clears it so that one test's choice does not reach the
// next.
int g_object_named_tile = 0;
// The comparison is exact in case, so a typed "tile" is refused only when the name reaches this
// check in upper case.
int object_tile(const char* name) { return g_object_named_tile && std::string(name) == "TILE"; }

class SectNames : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        new_project();
        set_objectname_check(object_tile);
        g_object_named_tile = 0;
        set_roofname("");
    }
    void TearDown() override
    {
        // The hook outlives the fixture, so it is taken out here before tests of other fixtures
        // run.
        set_objectname_check(nullptr);
        StoreTest::TearDown();
    }
    static void regular(const std::string& name)
    {
        // The outline is the same small one for each section, since only the names matter to these
        // tests.
        sample::add(name.c_str(), SK_REGULAR, nullptr, {1000, 1000, 1001, 1000, 1001, 1001});
    }
    static std::string unique(const char* base)
    {
        // A name has at most 20 characters; the 21st byte is the terminator.
        char out[21] = {};
        make_unique_name(out, base);
        return out;
    }
};

std::vector<std::string> sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

TEST_F(SectNames, DefaultNamesFollowTheSequence)
{
    // An empty base gives letters at once, without numbers. After Z the sequence goes on with two
    // letters, so 26 taken letters lead to "AA".
    EXPECT_EQ(unique(""), "A");
    regular("A");
    regular("B");
    EXPECT_EQ(unique(""), "C");
    for (char c = 'C'; c <= 'Z'; ++c)
        regular(std::string(1, c));
    EXPECT_EQ(unique(""), "AA");
    EXPECT_EQ(unique("ROOF"), "ROOF1");
    regular("ROOF1");
    EXPECT_EQ(unique("ROOF"), "ROOF2");
    g_object_named_tile = 1;  // a name an object holds is taken as well
    // The result 0 means the name is taken.
    EXPECT_EQ(check_uniquename("TILE", 0), 0);
}

TEST_F(SectNames, LongBasesGetFewerNumbers)
{
    // With 19 characters one digit still fits into 20, two do not. With 20 characters even one
    // digit is too many, so the letters are used from the start.
    const std::string b19(19, 'X'), b20(20, 'Y');
    struct Case {
        std::string base;
        int taken_numbers;  // base1..baseN taken before asking
        std::string expected;
    };
    const Case cases[] = {
        {b19, 0, b19 + "1"},
        {b19, 9, "A"},  // 10 would make 21 characters
        {b20, 0, "A"},
        {"ROOF", 9, "ROOF10"},
    };
    for (const Case& c : cases) {
        // Each case needs an empty store: names left from the case before could take "A" or a
        // number and shift the expected result.
        reset_store();
        new_project();
        for (int i = 1; i <= c.taken_numbers; ++i)
            regular(c.base + std::to_string(i));
        EXPECT_EQ(unique(c.base.c_str()), c.expected) << c.base << " " << c.taken_numbers;
    }
}

TEST_F(SectNames, NothingFreeGivesKablooie)
{
    // Every name free but the base numbers and letters: the object check
    // refuses all of them.
    set_objectname_check([](const char*) { return 1; });
    char out[21] = {};
    // The buffer is filled even on failure, so only the result 0 tells that the text is no free
    // name.
    EXPECT_EQ(make_unique_name(out, "ROOF"), 0);
    EXPECT_STREQ(out, "KABLOOIE");
}

TEST_F(SectNames, SectionNamesCompareTrimmedAndIgnoringCase)
{
    regular("EAST");
    EXPECT_EQ(sect_name_exists("east"), 1);
    // "EAS" shows that the whole name is compared, not just its beginning.
    EXPECT_EQ(sect_name_exists("EAS"), 0);
    // PROJECT was not added by this test, yet it counts as taken.
    EXPECT_EQ(sect_name_exists("PROJECT"), 1);
}

// RoofNameDlg asking a new name: the default, the field check on each
// change, and the name returned trimmed and upper case.
TEST_F(SectNames, RoofNameDlgChecksTheNameAsItIsTyped)
{
    regular("A");
    g_object_named_tile = 1;
    auto& drv = test::driver();
    // The script is queued first and runs while run_roofname_dlg has the dialog open.
    drv.expect_dialog("RoofNameDlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.caption(), "New Roof Section");
        EXPECT_EQ(d.text(99), "New Roof Section &Name:");
        // Section A exists, so the proposed default is the next letter.
        EXPECT_EQ(d.text(100), "B");
        EXPECT_TRUE(d.enabled(IDOK));
        EXPECT_EQ(d.text(500), "");
        // Blanks alone trim to nothing and count as an empty name.
        d.set_text(100, "   ");
        EXPECT_FALSE(d.enabled(IDOK));
        EXPECT_EQ(d.text(500), "*empty");
        d.set_text(100, "a");
        EXPECT_FALSE(d.enabled(IDOK));
        EXPECT_EQ(d.text(500), "*already exists");
        d.set_text(100, "tile");  // an object's name
        EXPECT_EQ(d.text(500), "*already exists");
        d.set_text(100, "  east ");
        EXPECT_TRUE(d.enabled(IDOK));
        EXPECT_EQ(d.text(500), "");
        d.ok();
    });
    ASSERT_EQ(run_roofname_dlg(nullptr, 0), 1);
    char name[21];
    get_roofname(name);
    EXPECT_STREQ(name, "EAST");

    drv.expect_dialog("RoofNameDlg", [](test::DialogModal& d) { d.cancel(); });
    EXPECT_EQ(run_roofname_dlg(nullptr, 0), 0);
}

TEST_F(SectNames, RenamingAcceptsTheOwnNameInAnotherCase)
{
    regular("EAST");
    // The name set here is both the field's first text and the one name the duplicate check lets
    // pass. EAST exists in the store, so "east" would otherwise be refused.
    set_roofname("EAST");
    test::driver().expect_dialog("RoofNameDlg", [](test::DialogModal& d) {
        EXPECT_EQ(d.caption(), "Rename Roof Section");
        EXPECT_EQ(d.text(99), "Roof Section &Name:");
        EXPECT_EQ(d.text(100), "EAST");
        d.set_text(100, "east");
        EXPECT_TRUE(d.enabled(IDOK));
        EXPECT_EQ(d.text(500), "");
        d.ok();
    });
    // The second argument 1 asks for a rename, which changes the caption and label as well as the
    // duplicate check.
    ASSERT_EQ(run_roofname_dlg(nullptr, 1), 1);
    char name[21];
    get_roofname(name);
    EXPECT_STREQ(name, "EAST");
}

// ---- RoofListDlg ------------------------------------------------------------------

class RoofList : public SectNames {
protected:
    void SetUp() override
    {
        // The base setup goes first, because it creates the new project that the sample sections
        // are added to.
        SectNames::SetUp();
        sample::build();
        // Name, exclusion and mask are inputs the chooser reads from shared state, not from
        // arguments, so leftovers of an earlier test must go.
        set_rooflist_name("");
        set_rooflist_exclude("");
        set_rooflist_mask(0);
    }
    // Opens the chooser, checks caption and entries and picks entry pick
    // (none: Cancel); the dialog's result.
    int choose(int purpose, const std::string& caption, const std::vector<std::string>& expected,
               const std::string& pick = {}, const std::string& preselected = {})
    {
        // Capturing by reference works because the dialog opens and closes inside
        // run_rooflist_dlg, before this method returns.
        test::driver().expect_dialog("RoofListDlg", [&](test::DialogModal& d) {
            EXPECT_EQ(d.caption(), caption);
            std::vector<std::string> items = d.items(100);
            // Both sides are sorted so that callers can give the entries in any order; the order
            // on screen, rising without regard to case, is checked next.
            EXPECT_EQ(sorted(items), sorted(expected)) << "purpose " << purpose;
            EXPECT_TRUE(std::is_sorted(items.begin(), items.end(), [](const std::string& a, const std::string& b) {
                return strcasecmp(a.c_str(), b.c_str()) < 0;
            }));
            int sel = d.selection(100);
            // When an expected preselection is missing and nothing is selected, the index is -1
            // and the other branch fails the test.
            if (!preselected.empty() && sel >= 0)
                EXPECT_EQ(items[static_cast<std::size_t>(sel)], preselected);
            else
                EXPECT_EQ(sel, 0);
            if (pick.empty()) {
                d.cancel();
                return;
            }
            d.select(100, pick);
            d.ok();
        });
        return run_rooflist_dlg(nullptr, purpose);
    }
    static std::string chosen()
    {
        char name[21];
        get_rooflist_name(name);
        return name;
    }
};

// This name uses all 20 characters, so an entry with a tag or ellipsis is longer than a name
// buffer of 21 bytes.
const std::string L = sample::LONG_NAME;

TEST_F(RoofList, ParentPurposeListsRoofsButTheExcludedAndPreselects)
{
    // The lower case "b" leaves out section B, so the exclusion ignores case.
    set_rooflist_exclude("b");
    set_rooflist_name("D");
    EXPECT_EQ(choose(RL_PARENT, "Select Parent Section", {"A", "D", "E", "CONE1", "BARREL1", L}, "E", "D"), 1);
    EXPECT_EQ(chosen(), "E");
}

TEST_F(RoofList, ReferencePurposeListsEverySectionButTheRoot)
{
    // No entry is picked, so the dialog is cancelled and the result is 0.
    EXPECT_EQ(choose(RL_REFERENCE, "Select Reference Section",
                     {"A", "B", "D", "E", "CONE1", "BARREL1", "CUT1", "INT1", "BDORM1", L}),
              0);
}

TEST_F(RoofList, AssociatedPurposeListsOtherChainHeads)
{
    // Excluding B drops its whole chain, so A is not offered either. The ellipsis marks a head
    // with further members; the long name stands alone and has none.
    set_rooflist_exclude("B");  // in the chain headed by A
    EXPECT_EQ(choose(RL_ASSOCIATED, "Select Associated Section", {"D...", L}, "D..."), 1);
    EXPECT_EQ(chosen(), "D");
    set_rooflist_exclude(L.c_str());
    EXPECT_EQ(choose(RL_ASSOCIATED, "Select Associated Section", {"A...", "D..."}), 0);
}

TEST_F(RoofList, SectionPurposeTagsEachEntryAndReturnsTheWholeName)
{
    set_rooflist_mask(SKM_REGULAR | SKM_CUTOUT);
    std::vector<std::string> expected = {"[R] A", "[R] B", "[R] D", "[R] E", "[C] CUT1", "[R] " + L};
    EXPECT_EQ(choose(RL_SECTION, "Select Section", expected, "[R] " + L), 1);
    EXPECT_EQ(chosen(), L);  // all 20 characters, not cut by the tag
    // The sample holds no dome, so that bit adds no entry.
    set_rooflist_mask(SKM_CONE | SKM_DOME | SKM_BARREL_DORMER | SKM_INTERIOR);
    EXPECT_EQ(choose(RL_SECTION, "Select Section", {"[O] CONE1", "[A] BDORM1", "[I] INT1"}, "[A] BDORM1"), 1);
    EXPECT_EQ(chosen(), "BDORM1");
}

TEST_F(RoofList, ChainHeadWithAFullLengthNameComesBackWhole)
{
    sample::chain({L.c_str(), "B"});  // B leaves A's chain for the long one
    // A still points to B after the new chain is made. Ending its link here leaves A alone, which
    // is why it is listed without an ellipsis.
    sample::rec("A").next_connected = -1;
    set_rooflist_exclude("D");
    EXPECT_EQ(choose(RL_ASSOCIATED, "Select Associated Section", {"A", L + "..."}, L + "..."), 1);
    EXPECT_EQ(chosen(), L);
}

TEST_F(RoofList, MatchEdgePurposeLeavesOutTheOwnChain)
{
    // The named section's parent decides which chain is left out: for CUT1 that is A-B, for BDORM1
    // it is BARREL1.
    set_rooflist_name("CUT1");  // under A, whose chain is A-B
    EXPECT_EQ(choose(RL_MATCHEDGE, "Select Section", {"D...", "BARREL1", L, "BDORM1"}, "BDORM1"), 1);
    EXPECT_EQ(chosen(), "BDORM1");
    set_rooflist_name("BDORM1");  // under BARREL1
    EXPECT_EQ(choose(RL_MATCHEDGE, "Select Section", {"A...", "D...", L}), 0);
}

TEST_F(RoofList, NothingToListEndsAtOnceWithZero)
{
    // With no dome to list, no dialog opens, so none is scripted, and the name set before stays.
    set_rooflist_mask(SKM_DOME);
    set_rooflist_name("KEPT");
    EXPECT_EQ(run_rooflist_dlg(nullptr, RL_SECTION), 0);
    EXPECT_EQ(test::driver().pending(), 0u);
    EXPECT_EQ(chosen(), "KEPT");
}

TEST(RoofListEntry, TagAndEllipsisComeOffTheWholeEntry)
{
    // "[R]" without a blank and a name after it is no tag and stays whole.
    const std::pair<std::string, std::string> cases[] = {
        {"[R] " + L, L}, {L + "...", L}, {"[C] CUT1", "CUT1"}, {"A", "A"}, {"[R]", "[R]"}, {"D...", "D"},
    };
    for (const auto& [entry, name] : cases)
        EXPECT_EQ(rooflist_entry_name(entry), name) << entry;
}

}  // namespace
