// Coverage validation at a project open: sections whose panels or tiles
// cannot be laid out are offered a reset to a project template.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/shell/covervalid.h"
#include "model/dirs.h"
#include "model/lifecycle.h"
#include "model/runmode.h"
#include "objects/grouptemplate.h"
#include "objects/objcreate.h"
#include "objects/objlists.h"
#include "model/points.h"
#include "model/secinfo.h"
#include "model/sections.h"
#include "tests/app/section_inf.h"
#include "tests/app/shell_fixture.h"
#include "tests/materials/stock.h"
#include "tests/support/temp_dir.h"

namespace {

// Saves and closes projects with chosen coverage faults, then reopens them and checks which
// sections and groups the validation dialog lists and what OK or Cancel does to them. Stocked
// materials decide which coverage is valid. Dialogs and message boxes must be scripted before the
// open, because they are answered while it runs. The derived fixture repeats this for a table of
// cases with groups, and a last test checks the list of faulty items directly.
class CoverageValidation : public ShellTest {
protected:
    TempDir dir;

    // A project with PROJECT, A (an outline, 2 x 40 ft panels, slope 7)
    // and C (no outline, tiles of a missing material), saved and closed.
    void make_project(const std::vector<std::pair<double, double>>& offered)
    {
        // Materials are stocked before the project is made. Each pair in offered is a panel width
        // and length, and tile 99 is deliberately not among the stocked ones.
        start();
        stock_metpan(0, offered);
        stock_tiles({5});
        open_new_project(dir.path().string() + "/");
        // Returns the new section's number. The section is also left current, which the add_pnt
        // call below relies on.
        auto make = [](const char* name) {
            char buf[32];
            std::strcpy(buf, name);
            EXPECT_EQ(create_section(buf, SK_REGULAR), 1);
            place_newsect(0, nullptr);
            return current_section()->rec.number;
        };
        const int a = make("A");
        // Must come before C is made, since the point goes to the current section. This single
        // point is what makes A count as having an outline.
        add_pnt(0, 1000, 1000, 0, 0, 0, 0, 0, -1, -1);
        const int c = make("C");
        change_section_inf(a, [](INF_REC& r) {
            r.panel_width = 1.5;
            r.panel_length = 40;
            // Slope and side overhang get distinctive values so that a reset which keeps them can
            // be told from one that overwrites them.
            r.outline_slope = 7;
            r.dormer_side_overhang = 2;
        });
        change_section_inf(c, [](INF_REC& r) {
            r.coverage_type = 1;
            r.tile_material = 99;
        });
        // Saving is essential: the tests read back what the next open loads.
        ASSERT_EQ(closeproj(main, CLOSE_SAVE), 1);
    }
    // The plan's rebuild at the open warns of a size the panel material
    // does not offer (once: the redraw that follows finds nothing changed
    // to build again).
    void expect_size_warning()
    {
        drv.expect_msgbox(IDOK, "WARNING: Length or width in section A defaults does not match materials database.");
    }
    // Matches the name exactly, including case. An unknown name fails the test and yields a
    // default record, so the caller carries on with meaningless values.
    static INF_REC inf_of(const char* name)
    {
        for (const auto& n : sec_list())
            if (std::strcmp(n->rec.name, name) == 0) {
                INF_REC inf;
                i_get_rec(n->rec.info_index, inf);
                return inf;
            }
        ADD_FAILURE() << name;
        return {};
    }
};

TEST_F(CoverageValidation, ASizeTheMaterialOffersWithinAHundredthOpensWithoutTheDialog)
{
    // The section's 40 differs from the offered 40.005 by 0.005, within the tolerance of 0.01. The
    // stored 40 is kept rather than moved to the offered size.
    make_project({{1.5, 40.005}});
    ASSERT_EQ(openproj(main), 1);
    EXPECT_EQ(project_flags().project_modified, 0);
    EXPECT_DOUBLE_EQ(inf_of("A").panel_length, 40);
}

TEST_F(CoverageValidation, OkResetsListedSectionsKeepingSlopeAndOverhangs)
{
    // Now the difference is 0.02, beyond the tolerance, so the panels count as not offered.
    make_project({{1.5, 40.02}});
    expect_size_warning();
    // PROJECT (tested without an outline) and A; C has no outline.
    drv.expect_dialog("Coverage Validation", [](test::DialogModal& d) {
        EXPECT_EQ(d.text(100), "Total: 2");
        EXPECT_EQ(d.text(120), "Total: 0");
        EXPECT_EQ(d.text(110), "DEFAULT");
        // Control 200 is OK; 300, used in the next test, is Cancel.
        d.click(200);
    });
    ASSERT_EQ(openproj(main), 1);
    EXPECT_EQ(project_flags().project_modified, 1);
    INF_REC a = inf_of("A");
    // The dialog offers the DEFAULT template, and the reset values are expected to equal the
    // program's default record.
    INF_REC tpl = default_inf_rec();
    EXPECT_DOUBLE_EQ(a.outline_slope, 7);
    EXPECT_DOUBLE_EQ(a.dormer_side_overhang, 2);
    EXPECT_EQ(a.coverage_type, tpl.coverage_type);
    EXPECT_DOUBLE_EQ(a.panel_length, tpl.panel_length);
    // C is not listed and keeps its tiles.
    EXPECT_EQ(inf_of("C").tile_material, 99);
}

TEST_F(CoverageValidation, CancelChangesNothing)
{
    make_project({{1.5, 40.02}});
    expect_size_warning();
    drv.expect_dialog("Coverage Validation", [](test::DialogModal& d) { d.click(300); });
    // Cancel rejects only the resets: the project still opens, unmodified, with its unoffered
    // size.
    ASSERT_EQ(openproj(main), 1);
    EXPECT_EQ(project_flags().project_modified, 0);
    EXPECT_DOUBLE_EQ(inf_of("A").outline_slope, 7);
    EXPECT_DOUBLE_EQ(inf_of("A").panel_length, 40);
}

// ---- Sections and groups at an open, case by case -------------------------------------------

// A group's coverage by its kind of fault.
enum class Cover { Valid, NoExposure, NoWidth };

// Starts from the template defaults and changes only what each fault needs. Tiles 7 and 9 get
// their meaning from the exposures stocked in make(): 0 for tile 7 and 12 for tile 9.
GROUPTEMPLATE_REC group_cover(Cover c)
{
    GROUPTEMPLATE_REC r = grouptemplate_defaults();
    switch (c) {
    case Cover::Valid:
        r.coverage_type = 1;
        r.tileshingle_material = 9;
        break;
    case Cover::NoExposure:
        r.coverage_type = 1;
        r.tileshingle_material = 7;
        break;
    case Cover::NoWidth:
        // Only the length is set; the width and the coverage type stay at their defaults.
        r.metalpanel_length = 480;
        break;
    }
    return r;
}

struct OpenCase {
    const char* what;
    bool project_valid;                // else PROJECT's tile is missing
    std::vector<Cover> groups;         // named G1, G2, ...
    bool regression_run;
    // Also decides whether a dialog is scripted at all; when null, group_total is not read.
    const char* section_total;         // null: no dialog
    const char* group_total;
    bool ok;                           // the answer
    // Needs one entry per element of groups, in the same order, since both are read with the same
    // index.
    std::vector<bool> group_reset;     // which groups end with the FLAT template
};

class CoverageAtOpen : public CoverageValidation {
protected:
    // Group ids in the order of the case's groups; refilled by each make().
    std::vector<int> groups_;

    // Project JOB<n> made, saved and closed.
    void make(const OpenCase& c, int n)
    {
        stock_metpan(0, {{1.5, 40}});
        stock_tile_exposures({{7, 0.0}, {9, 12.0}});
        // FLAT is a tile template using the valid tile 9. Its waste of 4 tells a reset group from
        // one that was Valid all along, which has tile 9 too.
        GROUPTEMPLATE_REC flat = group_cover(Cover::NoExposure);
        flat.tileshingle_material = 9;
        flat.tileshingle_waste = 4;
        objects_grouptemplate_save(grouptemplate_path("FLAT").c_str(), flat);
        program_dirs().projects_dir = dir.path().string() + "/";
        // A fresh name for each case, so opening it brings up the title dialog of a new project
        // instead of loading an earlier case's files.
        program_dirs().project_name = "JOB" + std::to_string(n);
        drv.expect_dialog("TitleDlg", [](test::DialogModal& d) { d.ok(); });
        ASSERT_EQ(openproj(main), 1);
        char name[8] = "A";
        EXPECT_EQ(create_section(name, SK_REGULAR), 1);
        place_newsect(0, nullptr);
        add_pnt(0, 1000, 1000, 0, 0, 0, 0, 0, -1, -1);
        char empty[8] = "N";  // no outline: never tested
        EXPECT_EQ(create_section(empty, SK_REGULAR), 1);
        place_newsect(0, nullptr);
        change_section_inf(current_section()->rec.number, [](INF_REC& r) {
            r.coverage_type = 1;
            r.tile_material = 99;
        });
        // Section 0 is PROJECT. Its slope and front overhang are set as well, to check later that
        // a reset leaves them alone.
        if (!c.project_valid)
            change_section_inf(0, [](INF_REC& r) {
                r.coverage_type = 1;
                r.tile_material = 99;
                r.outline_slope = 7;
                r.dormer_front_overhang = 3;
            });
        groups_.clear();
        for (Cover g : c.groups) {
            int id = -1;
            ASSERT_EQ(objects_add_group("DEFAULT", id), 1);
            GROUPOBJ_REC rec;
            objects_get_group(id, rec);
            // The group is created from DEFAULT and then has its coverage replaced, so the fault
            // is stored in the group itself and not in a template.
            rec.coverage = group_cover(g);
            // The size is read before the id is appended, so the first group becomes G1.
            objname_set(rec.name, ("G" + std::to_string(groups_.size() + 1)).c_str());
            objects_put_group(id, rec);
            groups_.push_back(id);
        }
        ASSERT_EQ(closeproj(main, CLOSE_SAVE), 1);
    }
    GROUPTEMPLATE_REC coverage_of(int id)
    {
        GROUPOBJ_REC rec;
        EXPECT_EQ(objects_get_group(id, rec), 1);
        return rec.coverage;
    }
};

TEST_F(CoverageAtOpen, SectionsAndGroups)
{
    using C = Cover;
    // In the third case PROJECT is the one faulty section, and G1 and G3 are the two faulty
    // groups; G2 is valid and must survive OK untouched.
    const OpenCase cases[] = {
        {"all valid: no dialog", true, {C::Valid}, false, nullptr, nullptr, false, {false}},
        {"a tile without exposure lists its group; Cancel keeps it", true, {C::Valid, C::NoExposure}, false,
         "Total: 0", "Total: 1", false, {false, false}},
        {"OK resets the listed sections and groups", false, {C::NoWidth, C::Valid, C::NoExposure}, false,
         "Total: 1", "Total: 2", true, {true, false, true}},
        {"the planes regression run never asks", false, {C::NoExposure}, true, nullptr, nullptr, false, {false}},
    };
    start();
    int n = 0;
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.what);
        make(c, ++n);
        if (c.section_total) {
            // Capturing by reference is fine because the handler runs inside openproj below, while
            // c is still in scope.
            drv.expect_dialog("Coverage Validation", [&](test::DialogModal& d) {
                EXPECT_EQ(d.text(100), c.section_total);
                EXPECT_EQ(d.text(120), c.group_total);
                if (c.ok)
                    d.select(130, "FLAT");
                d.click(c.ok ? 200 : 300);
            });
        }
        // The plan's rebuild warns of a tile without exposure that stays.
        for (std::size_t i = 0; i < c.groups.size(); ++i)
            if (c.groups[i] == C::NoExposure && !c.group_reset[i]) {
                drv.expect_msgbox(IDOK, "WARNING: Zero exposure tile/shingle.");
                // One warning is expected however many such groups remain. The third case expects
                // none, since its tile without exposure is replaced by FLAT's.
                break;
            }
        // Set only around the open under test, so that making the next case's project runs in the
        // normal way.
        set_regressionrun(c.regression_run ? 1 : 0);
        ASSERT_EQ(openproj(main), 1);
        set_regressionrun(0);
        // Shows that each scripted dialog and box really appeared; an unscripted one is not what
        // this catches.
        EXPECT_EQ(drv.pending(), 0u);
        EXPECT_EQ(project_flags().project_modified, c.ok ? 1 : 0);
        for (std::size_t i = 0; i < groups_.size(); ++i) {
            const GROUPTEMPLATE_REC cover = coverage_of(groups_[i]);
            EXPECT_EQ(cover.tileshingle_material == 9 && cover.tileshingle_waste == 4, c.group_reset[i]) << i;
        }
        // PROJECT is tested without an outline and keeps its slope and
        // overhangs; N has no outline and is never tested.
        const INF_REC root = inf_of("PROJECT");
        // The missing tile 99 remains only where it was set and not reset: true in the regression
        // case, false after OK and in the cases with a valid PROJECT.
        EXPECT_EQ(root.tile_material == 99, !c.project_valid && !c.ok);
        if (!c.project_valid) {
            EXPECT_DOUBLE_EQ(root.outline_slope, 7);
            EXPECT_DOUBLE_EQ(root.dormer_front_overhang, 3);
        }
        EXPECT_EQ(inf_of("N").tile_material, 99);
        ASSERT_EQ(closeproj(main, CLOSE_DISCARD), 1);
    }
}

TEST(CoverageList, AnItemIsListedOnceIgnoringCase)
{
    // The list outlives a single test, so it is emptied both before and after use.
    free_coveragelist();
    coveragelist_add(0, "Roof");
    coveragelist_add(0, "ROOF");
    // The kind is part of the identity: 0 counts as a section and 1 as a group, so this name is
    // listed again although it matches the two above.
    coveragelist_add(1, "roof");
    int sections = 0, groups = 0;
    count_coveragelist(sections, groups);
    EXPECT_EQ(sections, 1);
    EXPECT_EQ(groups, 1);
    EXPECT_EQ(coveragelist_contains(1, "Roof"), 1);
    free_coveragelist();
    count_coveragelist(sections, groups);
    EXPECT_EQ(sections + groups, 0);
}

}  // namespace
