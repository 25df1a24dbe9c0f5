// The Section Defaults sheet: which record it edits, where OK writes it,
// the template file it writes, and the rules of its pages.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/sections/secdefaults.h"
#include "app/settings/templatedlg.h"
#include "model/dirs.h"
#include "model/lifecycle.h"
#include "model/secinfo.h"
#include "model/sectchains.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/templates.h"
#include "model/units.h"
#include "platform/crt.h"
#include "platform/msgbox.h"
#include "tests/app/section_inf.h"
#include "tests/app/shell_fixture.h"
#include "tests/materials/stock.h"
#include "tests/support/python_tool.h"
#include "tests/support/temp_dir.h"

namespace {

// Both ids are sent to the main window as WM_COMMAND, so the tests enter through the window's own
// command handling; the ids must stay those the window answers to.
constexpr int SECTION_DEFAULTS = 5200;
constexpr int SETUP_TEMPLATES = 9300;

// Each test gets a running shell, stocked catalogues and a fresh project. A modal dialog holds up
// the call that opens it, so its script and the expected message boxes are queued first, then the
// command is sent, and the records are read back once it returns. Sections are passed around by
// record number and looked up again for each check.
class SectionDefaults : public ShellTest {
protected:
    // As a member it lives until TearDown is over, so the project's directory outlasts the closing
    // of the shell.
    TempDir dir;

    void SetUp() override
    {
        ShellTest::SetUp();
        start();
        // Panel 0 (the factory default, 1.5 x 40 ft) and panel 3.
        stock_metpans({{0, {{1.5, 40}}}, {3, {{2, 20}, {1.5, 10}, {2, 1.5}}}});
        stock_items({5, 6});
        stock_flatsheets({8});
        stock_tiles({9});
        // Detail types 1 (a ridge) and 2 (a hip); materials 20 ridge, 21 hip.
        stock_details({{1, 1}, {2, 2}}, {{20, 1}, {21, 2}});
        open_new_project(dir.path().string() + "/");
        // Cleared last, so that set-up does not count as a change. Tests that build sections first
        // and then check the flag clear it again.
        project_flags().project_modified = 0;
    }
    // The unit system and the detail filters are program settings rather than part of a project,
    // and some page cases change them. Resetting them here also covers a test that stopped early.
    void TearDown() override
    {
        set_metric(0);
        program_settings().detailfilter = {1, 1, 1, 1, 1, 1, 1, 1};
        ShellTest::TearDown();
    }

    // A new section of that kind (under parent when given), made current.
    static int make(const char* name, char kind, const char* parent = nullptr)
    {
        // The name is copied without a length check, so it may have at most 31 characters.
        char buf[32];
        std::strcpy(buf, name);
        EXPECT_EQ(create_section(buf, kind), 1);
        place_newsect(parent ? 1 : 0, parent);
        return current_section()->rec.number;
    }
    // Number 0 picks the PROJECT record. A number that is not in the list leaves the current
    // section as it was, without a failure.
    static void make_current(int number)
    {
        for (const auto& n : sec_list())
            if (n->rec.number == number)
                set_current_section(n.get());
    }
    // Gives a section a slope and overhangs of its own.
    static void own_reals(int number, double slope, double side, double front)
    {
        change_section_inf(number, [&](INF_REC& r) {
            r.outline_slope = slope;
            r.dormer_side_overhang = side;
            r.dormer_front_overhang = front;
        });
    }
    // Equal but for the slope and the overhangs.
    static bool same_but_own_reals(INF_REC a, INF_REC b)
    {
        // Both parameters are copies, so zeroing the three fields that own_reals sets does not
        // touch the caller's records. Everything else must still match, as inf_differs returns 0
        // only for equal records.
        for (INF_REC* r : {&a, &b})
            r->outline_slope = r->dormer_side_overhang = r->dormer_front_overhang = 0;
        return inf_differs(a, b) == 0;
    }
    // SendMessageA returns only after the sheet has closed, so the script may capture the caller's
    // locals by reference. An empty queue afterwards proves that a sheet with exactly this caption
    // did open.
    void sheet(const std::string& caption, std::function<void(test::DialogModal&)> script)
    {
        drv.expect_dialog(caption, std::move(script));
        SendMessageA(main, WM_COMMAND, SECTION_DEFAULTS, 0);
        EXPECT_EQ(drv.pending(), 0u) << caption;
    }
};

// ---- Which record, and where OK writes it ---------------------------------------------

TEST_F(SectionDefaults, AChainIsEditedThroughItsFirstSectionAndEachMemberKeepsItsOwnReals)
{
    // The last member, C, is made current while the caption below names A, which shows that the
    // sheet goes to the head of the chain. The three slopes differ so that a record copied whole
    // from A to B or C would be noticed.
    const int a = make("A", SK_REGULAR);
    const int b = make("B", SK_REGULAR);
    const int c = make("C", SK_REGULAR);
    append_chain(a, b);
    append_chain(a, c);
    own_reals(a, 4, 0, 0);
    own_reals(b, 6, 3, 0);  // an eave extension's own slope
    own_reals(c, 8, 0, 5);
    make_current(c);
    project_flags().project_modified = 0;

    sheet("Section Defaults     Section: A... (Regular)", [](test::DialogModal& d) {
        d.select(100, "3 Panel 3");
        ASSERT_EQ(d.items(102).size(), 3u);
        // The list shows the width in inches and the length in feet, while the record holds both
        // in feet: 18" x 10' is the stocked size {1.5, 10} and is read back below as width 1.5 and
        // length 10.
        d.select(102, "18\" x 10'");
        d.set_text(104, "4");
        d.select(114, "Arrowed");
        // Four different values, so that a swap between the ridge, hip, valley and eave fields
        // would show.
        d.set_text(150, "1");
        d.set_text(151, "2");
        d.set_text(152, "3");
        d.set_text(153, "0.5");
        d.ok();
    });
    const INF_REC ra = section_inf(a), rb = section_inf(b), rc = section_inf(c);
    EXPECT_EQ(ra.panel_material, 3);
    EXPECT_DOUBLE_EQ(ra.panel_width, 1.5);
    EXPECT_DOUBLE_EQ(ra.panel_length, 10);
    EXPECT_DOUBLE_EQ(ra.overlap, 4);
    EXPECT_EQ(ra.partial_panel, 7);
    EXPECT_DOUBLE_EQ(ra.ridge_offset, 1);
    EXPECT_DOUBLE_EQ(ra.hip_offset, 2);
    EXPECT_DOUBLE_EQ(ra.valley_offset, 3);
    EXPECT_DOUBLE_EQ(ra.eave_offset, 0.5);
    // The members are compared with A as whole records, which also covers fields not checked by
    // name; the slopes and overhangs masked out here are checked one by one below.
    EXPECT_TRUE(same_but_own_reals(ra, rb));
    EXPECT_TRUE(same_but_own_reals(ra, rc));
    EXPECT_DOUBLE_EQ(ra.outline_slope, 4);
    EXPECT_DOUBLE_EQ(rb.outline_slope, 6);
    EXPECT_DOUBLE_EQ(rb.dormer_side_overhang, 3);
    EXPECT_DOUBLE_EQ(rc.outline_slope, 8);
    EXPECT_DOUBLE_EQ(rc.dormer_front_overhang, 5);
    EXPECT_EQ(project_flags().project_modified, 1);

    // OK without a change rewrites the same records.
    project_flags().project_modified = 0;
    sheet("Section Defaults     Section: A... (Regular)", [](test::DialogModal& d) {
        // Showing the other two pages takes their controls through the round trip as well. The
        // flag must stay 0 afterwards: it follows a difference in the record, not the press of OK.
        d.show_page(1);
        d.show_page(2);
        d.ok();
    });
    EXPECT_EQ(project_flags().project_modified, 0);
    // B is the telling member here: a rewrite from A that forgot the member's own slope of 6 would
    // change it.
    EXPECT_EQ(inf_differs(section_inf(b), rb), 0);

    // Cancel changes nothing.
    sheet("Section Defaults     Section: A... (Regular)", [](test::DialogModal& d) {
        d.set_text(104, "2");
        d.cancel();
    });
    EXPECT_EQ(project_flags().project_modified, 0);
    EXPECT_DOUBLE_EQ(section_inf(a).overlap, 4);
}

TEST_F(SectionDefaults, ProjectDefaultsAreCopiedToEverySectionOnlyWhenAsked)
{
    const int a = make("A", SK_REGULAR);
    const int b = make("B", SK_REGULAR);
    own_reals(a, 5, 1, 2);
    own_reals(b, 9, 0, 0);
    // Both answers run on the same project, No first: that round puts 3 into PROJECT, and the Yes
    // round puts 6 there and into A and B. The other order would leave the final comparison with
    // nothing to prove.
    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer);
        make_current(0);
        project_flags().project_modified = 0;
        msgbox_script::clear_shown();
        // The question comes up while the sheet's command is still running, so its answer has to
        // be queued before the sheet is opened.
        drv.expect_msgbox(answer, "Would you also like to copy the PROJECT section defaults to all other sections?");
        sheet("Section Defaults     Section: PROJECT", [&](test::DialogModal& d) {
            // Each round types a value the record does not hold yet, so that each OK is a real
            // change.
            d.set_text(104, answer == IDNO ? "3" : "6");
            d.ok();
        });
        // ASSERT rather than EXPECT, since back() on an empty list is undefined.
        ASSERT_FALSE(msgbox_script::shown().empty());
        const msgbox_script::Box& box = msgbox_script::shown().back();
        EXPECT_EQ(box.caption, "Section Defaults");
        // No is the default button, so that a hasty Enter does not overwrite the defaults of the
        // other sections.
        EXPECT_EQ(msgbox::default_button(box.type), IDNO);
        // The flag is set after either answer, because PROJECT's own record changed in both
        // rounds.
        EXPECT_EQ(project_flags().project_modified, 1);
    }
    // No changed PROJECT alone; Yes gave everyone the record.
    const INF_REC root = section_inf(0);
    EXPECT_DOUBLE_EQ(root.overlap, 6);
    for (int s : {a, b}) {
        EXPECT_TRUE(same_but_own_reals(section_inf(s), root)) << s;
    }
    EXPECT_DOUBLE_EQ(section_inf(a).outline_slope, 5);
    EXPECT_DOUBLE_EQ(section_inf(a).dormer_side_overhang, 1);
    EXPECT_DOUBLE_EQ(section_inf(a).dormer_front_overhang, 2);
    EXPECT_DOUBLE_EQ(section_inf(b).outline_slope, 9);
}

// The loop in the test before ends with Yes, which hides what No did to the sections. Here the
// record is captured before the sheet and compared in full, slope and overhangs included.
TEST_F(SectionDefaults, ANoAnswerLeavesTheOtherSectionsAlone)
{
    const int a = make("A", SK_REGULAR);
    const INF_REC before = section_inf(a);
    make_current(0);
    drv.expect_msgbox(IDNO, "copy the PROJECT section defaults");
    sheet("Section Defaults     Section: PROJECT", [](test::DialogModal& d) {
        d.set_text(104, "3");
        d.ok();
    });
    EXPECT_DOUBLE_EQ(section_inf(0).overlap, 3);
    EXPECT_EQ(inf_differs(section_inf(a), before), 0);
}

// The dormer is current, yet the caption names its parent A and the typed overlap lands in A's
// record. The dormer's own record keeps its 0, so the value is not copied down either.
TEST_F(SectionDefaults, ADormerWithoutPlanesOfItsOwnEditsItsParents)
{
    const int a = make("A", SK_REGULAR);
    const int d = make("D", SK_DORMER, "A");
    make_current(d);
    sheet("Section Defaults     Section: A (Regular)", [](test::DialogModal& dlg) {
        dlg.set_text(104, "5");
        dlg.ok();
    });
    EXPECT_DOUBLE_EQ(section_inf(a).overlap, 5);
    EXPECT_DOUBLE_EQ(section_inf(d).overlap, 0);
}

// ---- Templates ----------------------------------------------------------------------------

// A template that can be neither read nor made opens no sheet (it would
// edit a record never loaded).
TEST_F(SectionDefaults, AnUnreadableTemplateOpensNoSheet)
{
    const std::string saved = template_name();
    // The slash makes the name a path into a directory that does not exist, so neither opening nor
    // creating the file can succeed.
    template_name() = "A/B";
    drv.expect_msgbox(IDOK, "Couldn't Open File.");
    // The second argument 1 selects the template instead of a section. The direct call gives
    // access to the return value, 0 for a sheet that did not open.
    EXPECT_EQ(section_defaults_sheet(main, 1), 0);
    EXPECT_EQ(drv.pending(), 0u);
    EXPECT_EQ(msgbox_script::pending(), 0u);
    // template_name() hands out a reference to shared state, so the old name is put back for the
    // tests that follow.
    template_name() = saved;
}

// One command runs through three dialogs: the template chooser, the sheet opened by its button
// 102, and the chooser again once the sheet has closed. They are queued in that order before the
// command is sent.
TEST_F(SectionDefaults, ANewTemplateIsMadeEditedAndWrittenWithTheDefaultScale)
{
    drv.expect_dialog("Setup Default Templates", [](test::DialogModal& t) {
        t.set_text(100, "NEWT");
        t.click(102);
    });
    drv.expect_dialog("Setup Defaults     Template: NEWT", [](test::DialogModal& d) {
        d.select(100, "3 Panel 3");
        d.select(102, "24\" x 20'");
        d.select(800, "Tiles/Shingles");
        d.set_text(702, "7.5");
        d.ok();
    });
    drv.expect_dialog("Setup Default Templates", [](test::DialogModal& t) { t.click(IDOK); });
    SendMessageA(main, WM_COMMAND, SETUP_TEMPLATES, 0);
    EXPECT_EQ(drv.pending(), 0u);

    // The file is read by a separate program that knows only byte offsets, so writer and reader
    // cannot share a mistake in the layout. The '<' formats are little-endian without padding,
    // which allows a field at the odd offset 145. The record starts after 12 bytes; its last
    // double, at 151, ends at 159, the record's full length.
    const std::string script =
        "import struct, sys\n"
        "b = open(sys.argv[1], 'rb').read()\n"
        "r = b[12:]\n"
        "print(len(r), struct.unpack_from('<d', b, 4)[0], struct.unpack_from('<h', r, 88)[0],\n"
        "      struct.unpack_from('<d', r, 16)[0], struct.unpack_from('<d', r, 24)[0],\n"
        "      struct.unpack_from('<i', r, 145)[0], struct.unpack_from('<d', r, 151)[0])\n";
    // In print order: record length, scale, panel number, width and length in feet (24" is 2.0),
    // the choice of Tiles/Shingles as 1, and the 7.5 typed into control 702.
    EXPECT_EQ(python_output(script, {template_path("NEWT")}), "159 0.125 3 2.0 20.0 1 7.5\n");
    // A template is no part of the project, so editing one must not mark the project as changed.
    EXPECT_EQ(project_flags().project_modified, 0);
}

// ---- The rules of the pages, case by case ------------------------------------------------

struct PageCase {
    // Goes into SCOPED_TRACE, since the cases share one test body and a bare line number would not
    // tell them apart.
    const char* what;
    char kind;                                  // the current section's kind; 0: no project open
    std::function<void(INF_REC&)> stored;       // the record before
    std::vector<std::string> boxes;             // message texts, in order
    std::function<void(test::DialogModal&)> script;  // null: no sheet opens
    // Null where the script cancels or where no sheet opens, as there is then no written record to
    // look at.
    std::function<void(const INF_REC&)> check;
};

// The default also takes kinds without a suffix of their own, such as Cutout; that does no harm,
// because the caption is only used for cases that have a script.
const char* caption_kind(char kind)
{
    switch (kind) {
    case SK_CONE: return " (Cone)";
    case SK_BARREL: return " (Barrel)";
    case SK_DOME: return " (Dome)";
    default: return " (Regular)";
    }
}

// The cases run in order on one shell, each with a new section. The one without a project has to
// stay last: it closes the project, and a later case could not make its section.
TEST_F(SectionDefaults, PageRules)
{
    auto nothing = [](INF_REC&) {};
    const PageCase cases[] = {
        {"an overlap is at most half the panel length", SK_REGULAR, nothing, {},
         [](test::DialogModal& d) {
             // The length is in feet and the overlap in inches: 1.5 ft is 18 inches, half of that
             // is 9, so the typed 10 comes back as 9.
             d.select(100, "3 Panel 3");
             d.select(102, "24\" x 1.5'");
             d.set_text(104, "10");
             d.ok();
         },
         [](const INF_REC& r) { EXPECT_DOUBLE_EQ(r.overlap, 9); }},
        {"a bad cone width on a Dome is reset with a message", SK_DOME,
         [](INF_REC& r) { r.cone_panel_width = 0; }, {"Bad Cone/Dome Panel Width Was Reset."},
         [](test::DialogModal& d) {
             // Control 122 can be used on a Dome, so its reset is announced. On a Regular section
             // it is greyed and the same reset to 18 stays silent, as the next case shows.
             EXPECT_TRUE(d.enabled(122));
             d.ok();
         },
         [](const INF_REC& r) { EXPECT_DOUBLE_EQ(r.cone_panel_width, 18); }},
        {"a bad cone width on a Regular section is reset silently", SK_REGULAR,
         [](INF_REC& r) { r.cone_panel_width = 0; }, {},
         [](test::DialogModal& d) {
             EXPECT_FALSE(d.enabled(122));
             EXPECT_FALSE(d.enabled(123));
             d.ok();
         },
         [](const INF_REC& r) { EXPECT_DOUBLE_EQ(r.cone_panel_width, 18); }},
        {"a missing material is reported and the list shows its first entry", SK_REGULAR,
         [](INF_REC& r) { r.substrate_material = 77; }, {"WARNING: Could not find material 77"},
         [](test::DialogModal& d) {
             // Material 77 is not in the stock, so the list falls back to its first entry and OK
             // stores -1; the missing number does not survive in the record.
             EXPECT_EQ(d.text(111), "-1 None");
             d.ok();
         },
         [](const INF_REC& r) { EXPECT_EQ(r.substrate_material, -1); }},
        {"a hip material as ridge turns the ridge filter off; None turns it on", SK_REGULAR,
         [](INF_REC& r) { r.detail_material[ADI_RIDGE] = 21; }, {},
         [](test::DialogModal& d) {
             // Material 21 is a hip detail. A list filtered to ridges would not contain it, so the
             // filter is off and greyed as long as 21 is selected. None belongs to either list,
             // which frees the filter again.
             d.show_page(1);
             EXPECT_FALSE(d.enabled(600));
             EXPECT_FALSE(d.checked(600));
             EXPECT_EQ(d.text(117), "21 Detail 21");
             d.select(117, "-1 None");
             EXPECT_TRUE(d.enabled(600));
             d.click(600);  // the filter on: ridges only
             EXPECT_EQ(d.items(117), (std::vector<std::string>{"-1 None", "20 Detail 20"}));
             EXPECT_EQ(d.text(117), "-1 None");
             d.select(117, "20 Detail 20");
             EXPECT_TRUE(d.enabled(600));
             // The hip list has a filter of its own: it shows 21 and not 20, whatever the ridge
             // filter does.
             EXPECT_EQ(d.items(118), (std::vector<std::string>{"-1 None", "21 Detail 21"}));  // hips
             d.ok();
         },
         [](const INF_REC& r) {
             EXPECT_EQ(r.detail_material[ADI_RIDGE], 20);
             // The filter is kept in the program settings, not in the section's record, so it
             // outlives this case until TearDown.
             EXPECT_EQ(program_settings().detailfilter[0], 1);
         }},
        {"a Cone disables offsets, partial and grid and the details", SK_CONE, nothing, {},
         [](test::DialogModal& d) {
             // The offsets, the partial panel and the grid do not apply to a Cone, while the two
             // cone controls, 122 and 123, stay in use. A Barrel loses those two as well.
             for (int id : {150, 151, 152, 153, 114, 115})
                 EXPECT_FALSE(d.enabled(id)) << id;
             EXPECT_TRUE(d.enabled(122));
             EXPECT_TRUE(d.enabled(123));
             d.show_page(1);
             for (int id : {117, 118, 119, 120, 121, 123, 124, 125, 600, 607})
                 EXPECT_FALSE(d.enabled(id)) << id;
             EXPECT_TRUE(d.enabled(126));
             d.cancel();
         },
         nullptr},
        {"a Barrel also disables the cone controls", SK_BARREL, nothing, {},
         [](test::DialogModal& d) {
             for (int id : {150, 153, 114, 115, 122, 123})
                 EXPECT_FALSE(d.enabled(id)) << id;
             EXPECT_TRUE(d.enabled(100));
             d.cancel();
         },
         nullptr},
        {"fastener amounts are shown and read by their unit", SK_REGULAR,
         [](INF_REC& r) {
             // Metric has to be on before the sheet opens, as the amounts are converted for
             // display. The record itself stays imperial: 12 inches on centre are shown as 0.3048
             // m.
             set_metric(1);
             r.fastener_unit = 1;
             r.fastener_amount = 12;  // inches on centre
         },
         {},
         [](test::DialogModal& d) {
             d.show_page(2);
             EXPECT_EQ(d.text(164), "Meters O.C.");
             EXPECT_EQ(d.text(163), "0.3048");
             d.select(164, "Per Square Meter");
             // A square metre has 10.7639 square feet, so 10.7639 fasteners per square metre are
             // stored as 1.0 per square foot.
             d.set_text(163, "10.7639");
             d.ok();
         },
         [](const INF_REC& r) {
             // Switched back first, so that the remaining cases run in imperial units even if an
             // expectation below fails.
             set_metric(0);
             EXPECT_EQ(r.fastener_unit, 2);
             EXPECT_NEAR(r.fastener_amount, 1.0, 1e-4);  // per square foot
         }},
        {"the sheet has no context-help button", SK_REGULAR, nothing, {},
         [](test::DialogModal& d) {
             EXPECT_EQ(GetWindowLongPtrA(d.hwnd(), GWL_STYLE) & DS_CONTEXTHELP, 0);
             d.cancel();
         },
         nullptr},
        {"a Cutout has no defaults", SK_CUTOUT, nothing, {"No Default Settings for Section S10"}, nullptr,
         nullptr},
        {"without a project nothing opens", 0, nothing, {"No Project is currently open."}, nullptr, nullptr},
    };
    int n = 0;
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The counter names the sections S1, S2 and so on. The Cutout case expects "Section S10"
        // in its message, so adding, removing or moving a case before it means changing that text
        // too.
        const std::string name = "S" + std::to_string(++n);
        int number = -1;
        if (c.kind == 0) {
            ASSERT_EQ(closeproj(main, CLOSE_SAVE), 1);
        } else {
            // A Cutout has to lie in a roof, so a Regular section is made first to be its parent.
            const std::string roof = name + "R";  // a cutout's roof
            if (c.kind == SK_CUTOUT)
                make(roof.c_str(), SK_REGULAR);
            number = make(name.c_str(), c.kind, c.kind == SK_CUTOUT ? roof.c_str() : nullptr);
            // The record is prepared before the sheet opens, since the sheet loads it while
            // opening.
            change_section_inf(number, c.stored);
        }
        for (const std::string& text : c.boxes)
            drv.expect_msgbox(IDOK, text);
        if (c.script)
            drv.expect_dialog(std::string("Section Defaults     Section: ") + name + caption_kind(c.kind), c.script);
        SendMessageA(main, WM_COMMAND, SECTION_DEFAULTS, 0);
        EXPECT_EQ(drv.pending(), 0u);
        EXPECT_EQ(msgbox_script::pending(), 0u);
        if (c.check)
            c.check(section_inf(number));
    }
}

// The metal panel catalogue cannot be read while the sheet is filled: the
// panel, its size and the overlap shown are not the user's choice, and OK
// keeps the section's own (and judges the cone width by them, without a
// reset); a field the user changed is written.
TEST_F(SectionDefaults, FieldsResetByAnUnreadableCatalogueKeepTheirValues)
{
    const int s = make("S", SK_DOME);
    change_section_inf(s, [](INF_REC& r) {
        r.panel_material = 3;
        r.panel_width = 2;
        r.panel_length = 20;
        r.overlap = 6;
        r.cone_panel_width = 18;
        r.cone_partial_panel = 1;
    });
    // The hook returns an errno value to make a call fail, or 0 to let it through. Only reads of
    // the panel catalogue fail, and a call may come without a path.
    crt::set_file_call_hook([](crt::FileCall call, const char* path) {
        const std::string p = path ? path : "";
        return call == crt::FileCall::Read && p.find("METPAN") != std::string::npos ? EIO : 0;
    });
    // The failed reads bring up message boxes that this test does not queue. The empty handler
    // accepts them, and they can still be looked through below.
    msgbox_script::set_unexpected_handler([](const msgbox_script::Box&) {});
    msgbox_script::clear_shown();
    sheet("Section Defaults     Section: S (Dome)", [](test::DialogModal& d) {
        // The script runs after the sheet has been filled, so the catalogue is readable again when
        // OK is pressed. The values are then kept because the fill failed, not because OK could
        // not read either.
        crt::set_file_call_hook({});
        // The one real change: it has to reach the record as 2 although the fields around it are
        // held back.
        d.select(123, "In Middle");
        d.ok();
    });
    // Judged by the blank panel fields on the sheet, the width of 18 would look wrong and be reset
    // with the Cone/Dome message, so no box may mention it.
    for (const msgbox_script::Box& b : msgbox_script::shown())
        EXPECT_EQ(b.text.find("Cone/Dome"), std::string::npos) << b.text;
    const INF_REC r = section_inf(s);
    EXPECT_EQ(r.panel_material, 3);
    EXPECT_DOUBLE_EQ(r.panel_width, 2);
    EXPECT_DOUBLE_EQ(r.panel_length, 20);
    EXPECT_DOUBLE_EQ(r.overlap, 6);
    EXPECT_DOUBLE_EQ(r.cone_panel_width, 18);
    EXPECT_DOUBLE_EQ(r.cone_partial_panel, 2);
}

}  // namespace

namespace {

// Fails the first three opens of the metal panel catalogue (one open, all
// its tries) or every read of it.
enum class CatalogueFault { OpenFailsThreeTimes, ReadsFail };

void fail_metpan(CatalogueFault fault)
{
    // The hook outlives this function and may be copied, so the count lives in shared storage
    // instead of a local variable.
    auto opens = std::make_shared<int>(0);
    crt::set_file_call_hook([fault, opens](crt::FileCall call, const char* path) {
        const std::string p = path ? path : "";
        if (p.find("METPAN.M73") == std::string::npos)
            return 0;
        if (fault == CatalogueFault::ReadsFail)
            return call == crt::FileCall::Read ? EIO : 0;
        // The count goes up only for Open calls: opens 1, 2 and 3 get EIO, and the fourth and
        // later ones go through.
        return call == crt::FileCall::Open && ++*opens <= 3 ? EIO : 0;
    });
}

}  // namespace

// A catalogue that could not be opened is one that could not be read: OK
// on a template the user left as shown writes back what the template held
// (never the materials the pages could not show), and the user is told
// once.
TEST_F(SectionDefaults, ATemplateLeftAsShownKeepsItsMaterialsWhenTheCatalogueCannotBeRead)
{
    const std::string saved = template_name();
    template_name() = "OLDT";
    auto template_sheet = [&](std::function<void(test::DialogModal&)> script) {
        drv.expect_dialog("Setup Defaults     Template: OLDT", std::move(script));
        section_defaults_sheet(main, 1);
        EXPECT_EQ(drv.pending(), 0u);
    };
    // The first pass runs with a readable catalogue and writes a template holding a real panel,
    // which the passes below could lose.
    template_sheet([](test::DialogModal& d) {
        d.select(100, "3 Panel 3");
        d.select(102, "24\" x 20'");
        d.ok();
    });
    // Comparing the whole file byte by byte also catches a change in a field that no page shows.
    const std::string before = read_file(template_path("OLDT"));
    for (CatalogueFault fault : {CatalogueFault::OpenFailsThreeTimes, CatalogueFault::ReadsFail}) {
        SCOPED_TRACE(fault == CatalogueFault::ReadsFail ? "reads fail" : "the open fails three times");
        msgbox_script::set_unexpected_handler([](const msgbox_script::Box&) {});
        msgbox_script::clear_shown();
        fail_metpan(fault);
        template_sheet([](test::DialogModal& d) {
            crt::set_file_call_hook({});
            d.ok();
        });
        // The script already removes the hook; this repeats it for a sheet that never opened, so
        // that the hook cannot reach the next round.
        crt::set_file_call_hook({});
        EXPECT_EQ(read_file(template_path("OLDT")), before);
        std::vector<std::string> texts;
        for (const msgbox_script::Box& b : msgbox_script::shown())
            texts.push_back(b.text);
        // One box for each round, however many calls failed. ASSERT, because texts[0] is read
        // next.
        ASSERT_EQ(texts.size(), 1u) << ::testing::PrintToString(texts);
        EXPECT_NE(texts[0].find("METPAN.M73"), std::string::npos) << texts[0];
        // The system's text for EIO, which shows that the cause is passed on to the user and not
        // just the file name.
        EXPECT_NE(texts[0].find("Input/output error"), std::string::npos) << texts[0];
    }
    template_name() = saved;
}
