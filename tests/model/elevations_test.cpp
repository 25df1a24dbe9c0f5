// Negative elevations repaired by raising every section, and the limit on
// the number of sections.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "model/elevations.h"
#include "model/sectlimit.h"
#include "platform/msgbox.h"
#include "tests/model/store_fixture.h"

namespace {

class Elevations : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        new_project();
    }
    // A section of kind with governing points at the elevations (list 1 for
    // Regular and Dormer, list 0 otherwise); other points at 0.
    static int section(const char* name, char kind, std::vector<double> zs)
    {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%s", name);
        EXPECT_EQ(create_section(buf, kind), 1);  // left unplaced: only the list matters here
        int n = current_section()->rec.number;
        int list = elevation_list(kind) < 0 ? PL_OUTLINE : elevation_list(kind);
        // The outline first: a section without one is erased.
        if (list == PL_LOWAREA)
            add_pnt(PL_OUTLINE, 1000, 1000, 7, 30, 0, 0, 0, -1, -1);
        int prev = -1;
        double x = 1000;
        for (double z : zs) {
            prev = add_pnt(list, x, 1000, z, 30, 0, 0, 1, prev, -1);
            x += 500;
        }
        if (list == PL_LOWAREA) {
            add_pnt(PL_LOWAREA, SEPARATOR_X, -2, 0, 0, 0, 0, 0, prev, -1);
        }
        return n;
    }
    static std::vector<double> zs_of(int number, int list)
    {
        start_sec(0, number);
        std::vector<double> out;
        POINT_REC rec;
        for (int id = get_mem_list(list); id != -1; id = rec.next_id) {
            get_mem_rec(list, id, rec);
            if (!is_separator(rec))
                out.push_back(rec.z);
        }
        return out;
    }
};

TEST_F(Elevations, LowestFirstPointIsRaisedToZeroWithOneWarning)
{
    msgbox_script::begin();
    int a = section("A", SK_REGULAR, {-3.5, -9.0});
    int b = section("B", SK_CONE, {1.0, 1.0, 1.0});
    int c = section("C", SK_CUTOUT, {-20.0});  // no elevation of its own
    int d = section("D", SK_DORMER, {-1.0});
    start_sec(0, b);
    msgbox_script::expect(IDOK, "All elevations were adjusted");
    EXPECT_EQ(fix_negative_elevations(), 1);
    EXPECT_EQ(msgbox_script::shown().size(), 1u);
    EXPECT_EQ(current_section()->rec.number, b);  // kept current
    // Only first points decide: -3.5 is the lowest, the -9 follows along.
    EXPECT_EQ(zs_of(a, PL_LOWAREA), (std::vector<double>{0.0, -5.5}));
    EXPECT_EQ(zs_of(a, PL_OUTLINE), (std::vector<double>{7.0}));  // outline keeps its z
    EXPECT_EQ(zs_of(b, PL_OUTLINE), (std::vector<double>{4.5, 4.5, 4.5}));
    EXPECT_EQ(zs_of(c, PL_OUTLINE), (std::vector<double>{-20.0}));
    EXPECT_EQ(zs_of(d, PL_LOWAREA), (std::vector<double>{2.5}));
    // Nothing negative any more: nothing to do.
    EXPECT_EQ(fix_negative_elevations(), 0);
    EXPECT_EQ(msgbox_script::shown().size(), 1u);
    msgbox_script::end();
}

TEST_F(Elevations, SectionLimitAtAThousandRecordsOrTheLastShapeName)
{
    msgbox_script::begin();
    EXPECT_EQ(section_limit_reached(), 0);
    std::snprintf(sec_list().back()->rec.shape_name, 21, "%s", "sect999");
    msgbox_script::expect(IDOK, "No more sections can be added!");
    EXPECT_EQ(section_limit_reached(), 1);
    std::snprintf(sec_list().back()->rec.shape_name, 21, "%s", "SECT001");
    while (sec_list().size() < 1000)
        sec_list().push_back(std::make_unique<SECT_NODE>());
    msgbox_script::expect(IDOK, "Maximum Number of Sections reached.");
    EXPECT_EQ(section_limit_reached(), 1);
    EXPECT_EQ(msgbox_script::pending(), 0u);
    msgbox_script::end();
}

}  // namespace
