// Coverage validation at a project open: sections whose panels or tiles
// cannot be laid out are offered a reset to a project template.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/covervalid.h"
#include "model/lifecycle.h"
#include "model/points.h"
#include "model/secinfo.h"
#include "model/sections.h"
#include "tests/app/shell_fixture.h"
#include "tests/materials/stock.h"
#include "tests/support/temp_dir.h"

namespace {

class CoverageValidation : public ShellTest {
protected:
    TempDir dir;

    // A project with PROJECT, A (an outline, 2 x 40 ft panels, slope 7)
    // and C (no outline, tiles of a missing material), saved and closed.
    void make_project(const std::vector<std::pair<double, double>>& offered)
    {
        start();
        stock_metpan(0, offered);
        stock_tiles({5});
        open_new_project(dir.path().string() + "/");
        auto make = [](const char* name) {
            char buf[32];
            std::strcpy(buf, name);
            EXPECT_EQ(create_section(buf, SK_REGULAR), 1);
            place_newsect(0, nullptr);
            return current_section()->rec.number;
        };
        const int a = make("A");
        add_pnt(0, 1000, 1000, 0, 0, 0, 0, 0, -1, -1);
        const int c = make("C");
        set_inf(a, [](INF_REC& r) {
            r.panel_width = 1.5;
            r.panel_length = 40;
            r.outline_slope = 7;
            r.dormer_side_overhang = 2;
        });
        set_inf(c, [](INF_REC& r) {
            r.coverage_type = 1;
            r.tile_material = 99;
        });
        if (offered.front().second > 40.01)
            expect_size_warning();
        ASSERT_EQ(closeproj(main, CLOSE_SAVE), 1);
    }
    // The plan's rebuild warns of a size the panel material does not offer.
    void expect_size_warning()
    {
        drv.expect_msgbox(IDOK, "WARNING: Length or width in section A defaults does not match materials database.");
    }
    template <class F>
    static void set_inf(int number, F change)
    {
        SECT_REC r;
        s_get_rec(number, r);
        INF_REC inf;
        i_get_rec(r.info_index, inf);
        change(inf);
        i_put_rec(r.info_index, inf);
    }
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
    make_project({{1.5, 40.005}});
    ASSERT_EQ(openproj(main), 1);
    EXPECT_EQ(project_flags().project_modified, 0);
    EXPECT_DOUBLE_EQ(inf_of("A").panel_length, 40);
}

TEST_F(CoverageValidation, OkResetsListedSectionsKeepingSlopeAndOverhangs)
{
    make_project({{1.5, 40.02}});
    expect_size_warning();
    // PROJECT (tested without an outline) and A; C has no outline.
    drv.expect_dialog("Coverage Validation", [](test::DialogModal& d) {
        EXPECT_EQ(d.text(100), "Total: 2");
        EXPECT_EQ(d.text(120), "Total: 0");
        EXPECT_EQ(d.text(110), "DEFAULT");
        d.click(200);
    });
    ASSERT_EQ(openproj(main), 1);
    EXPECT_EQ(project_flags().project_modified, 1);
    INF_REC a = inf_of("A");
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
    ASSERT_EQ(openproj(main), 1);
    EXPECT_EQ(project_flags().project_modified, 0);
    EXPECT_DOUBLE_EQ(inf_of("A").outline_slope, 7);
    EXPECT_DOUBLE_EQ(inf_of("A").panel_length, 40);
}

TEST(CoverageList, AnItemIsListedOnceIgnoringCase)
{
    free_coveragelist();
    coveragelist_add(0, "Roof");
    coveragelist_add(0, "ROOF");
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
