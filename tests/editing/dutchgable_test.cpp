// The dutch gable's apex search: on roofs the generation builds, and on
// plane lists laid out by hand for the cases a real roof seldom shows.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "editing/dormerbuild.h"
#include "editing/dutchgable.h"
#include "estimating/sectlist.h"
#include "geometry/kernel3d.h"
#include "platform/msgbox.h"
#include "tests/editing/dormer_fixture.h"

namespace {

using namespace dormertest;

constexpr double RISE6 = 26.56505117707799;  // atan(6 / 12) in degrees

class DutchGableApex : public DormerProject {
protected:
    // The hip 40 x 20 ft, eaves at 10 ft, sides at 6 in 12, ends at
    // end_rise in 12, its planes generated, in an 80 ft view.
    int hip(double end_rise, const char* name = "HIP")
    {
        double s = pitch_deg(6), e = pitch_deg(end_rise);
        int h = roof(name, {{0, 0}, {40, 0}, {40, 20}, {0, 20}}, {s, e, s, e}, 10.0);
        metaldata_to_view3d(6);
        view_about(store_world_x(20), store_world_y(10), 80);
        return h;
    }
    // find_dutchgable_apex at the model point (feet).
    int find_at(DORMER_STATE& st, double x, double y)
    {
        std::int32_t px = 0, py = 0;
        worldtoscreen(store_world_x(x), store_world_y(y), px, py);
        return find_dutchgable_apex(st, px, py);
    }
    // The section's generated planes, to be laid out by hand.
    PlaneList& planes_of(const char* name)
    {
        for (V3D_SECTLIST& node : coverage_list())
            if (node.name == name)
                return node.planes;
        ADD_FAILURE() << "no node " << name;
        static PlaneList none;
        return none;
    }
    static void view_about(double x, double y, double width_feet)
    {
        addroof_script::view_about(x, y, width_feet);
    }
};

// A plane through the points (model feet and elevation), its normal
// downward; the edges after the vertices given in hidden are hidden.
V3D_POLYLIST plane(const std::vector<V3D_POINT>& pts, const std::vector<int>& hidden = {})
{
    V3D_POLYLIST p;
    p.polygon = create_polygon(static_cast<int>(pts.size()), 0);
    for (std::size_t i = 0; i < pts.size(); ++i)
        (*p.polygon)[static_cast<int>(i)] = V3D_POINT{pts[i].x, pts[i].y, pts[i].z, 0.0};
    for (int i : hidden)
        (*p.polygon)[i].w = EDGE_HIDDEN;
    V3D_POINT n{};
    vec_cross(vec_sub(pts[1], pts[0]), vec_sub(pts[2], pts[0]), n);
    vec_normalize(n);
    if (n.z > 0)
        n = V3D_POINT{-n.x, -n.y, -n.z, 1.0};
    p.normal = n;
    return p;
}

// The hip of the fixture as planes: the sides, the end at x = 0 and what
// the case puts at the end x = 40.
PlaneList hip_planes(std::vector<V3D_POLYLIST> end)
{
    PlaneList planes;
    planes.push_back(plane({{0, 0, 10}, {40, 0, 10}, {30, 10, 15}, {10, 10, 15}}));
    planes.push_back(plane({{40, 20, 10}, {0, 20, 10}, {10, 10, 15}, {30, 10, 15}}));
    planes.push_back(plane({{0, 20, 10}, {0, 0, 10}, {10, 10, 15}}));
    for (V3D_POLYLIST& p : end)
        planes.push_back(std::move(p));
    return planes;
}

TEST_F(DutchGableApex, TheHipEndGivesItsEaveCornersElevationAndPitches)
{
    struct Case {
        double end_rise, beta;
    };
    const Case cases[] = {{6, RISE6}, {12, 45.0}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end_rise);
        const std::string name = "HIP" + std::to_string(n++);
        hip(c.end_rise, name.c_str());
        DORMER_STATE& st = *new_dormer_state();
        st.kind = DK_DUTCHGABLE;
        ASSERT_EQ(find_at(st, 39, 10), 1);
        EXPECT_NEAR(model_x(st.edge_start.x), 40, 1e-6);
        EXPECT_NEAR(model_y(st.edge_start.y), 20, 1e-6);
        EXPECT_NEAR(model_x(st.edge_end.x), 40, 1e-6);
        EXPECT_NEAR(model_y(st.edge_end.y), 0, 1e-6);
        EXPECT_NEAR(st.edge_start.z, 10, 1e-9);
        EXPECT_NEAR(st.edge_start.angle, c.beta, 1e-6);
        EXPECT_NEAR(st.edge_end.angle, RISE6, 1e-6);
        // The other end: into the roof is towards larger x there.
        ASSERT_EQ(find_at(st, 1, 10), 1);
        EXPECT_NEAR(model_x(st.edge_start.x), 0, 1e-6);
        EXPECT_NEAR(model_y(st.edge_start.y), 0, 1e-6);
        EXPECT_NEAR(model_y(st.edge_end.y), 20, 1e-6);
    }
}

TEST_F(DutchGableApex, ASideOrNoPlaneUnderTheBoxFindsNothing)
{
    hip(6);
    DORMER_STATE& st = *new_dormer_state();
    st.kind = DK_DUTCHGABLE;
    POINT_REC untouched = st.edge_start;
    // Beside every plane: nothing said, the state as it was.
    EXPECT_EQ(find_at(st, 20, -10), 0);
    EXPECT_EQ(find_at(st, 55, 10), 0);
    EXPECT_EQ(st.edge_start.x, untouched.x);
    // A side plane has its ridge for a top.
    msgbox_script::expect(IDOK, "Sorry, no single apex was found.");
    EXPECT_EQ(find_at(st, 20, 2), -1);
    EXPECT_EQ(msgbox_script::pending(), 0u);
}

TEST_F(DutchGableApex, HandLaidPlaneLists)
{
    hip(6);
    struct Case {
        const char* what;
        std::vector<std::vector<V3D_POINT>> end;  // the planes at x = 40
        std::vector<std::vector<int>> hidden;
        std::vector<V3D_POINT> extra;             // one more plane, when given
        int result;
        const char* message;
        double z, gamma;
    };
    const double r9 = std::atan(9.0 / 12.0) * 57.29577951308232;
    const std::vector<Case> cases = {
        {"whole end", {{{40, 0, 10}, {40, 20, 10}, {30, 10, 15}}}, {{}}, {}, 1, nullptr, 10, RISE6},
        {"end split by a hidden edge",
         {{{40, 0, 10}, {40, 10, 10}, {30, 10, 15}}, {{40, 10, 10}, {40, 20, 10}, {30, 10, 15}}},
         {{1}, {2}},
         {},
         1,
         nullptr,
         10,
         RISE6},
        {"the lowest vertex sets the eave",
         {{{40, 0, 10}, {30, 10, 15}, {40, 20, 10}, {40, 10, 9.5}}}, {{}}, {}, 1, nullptr, 9.5, RISE6},
        // A second plane on the side of the front one, its bearing further
        // from the end's: the front one's pitch counts; nearer: its own.
        {"farther second neighbour",
         {{{40, 0, 10}, {40, 20, 10}, {30, 10, 15}}}, {{}},
         {{30, 10, 15}, {28, 8, 12.87867966}, {30, 7, 13.40900974}}, 1, nullptr, 10, RISE6},
        {"nearer second neighbour",
         {{{40, 0, 10}, {40, 20, 10}, {30, 10, 15}}}, {{}},
         {{30, 10, 15}, {32, 8, 12.87867966}, {33, 10, 13.40900974}}, 1, nullptr, 10, r9},
        {"level plane through the apex",
         {{{40, 0, 10}, {40, 20, 10}, {30, 10, 15}}}, {{}},
         {{30, 10, 15}, {30, 20, 15}, {20, 20, 15}}, 1, nullptr, 10, RISE6},
        {"two tops", {{{40, 0, 10}, {40, 20, 10}, {30, 12, 15}, {30, 8, 15}}}, {{}}, {}, -1,
         "Sorry, no single apex was found.", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<V3D_POLYLIST> end;
        for (std::size_t i = 0; i < c.end.size(); ++i)
            end.push_back(plane(c.end[i], c.hidden[i]));
        PlaneList& planes = planes_of("HIP");
        planes = hip_planes(std::move(end));
        if (!c.extra.empty())
            planes.push_back(plane(c.extra));
        DORMER_STATE& st = *new_dormer_state();
        if (c.message)
            msgbox_script::expect(IDOK, c.message);
        ASSERT_EQ(find_at(st, 39, 10.5), c.result);
        EXPECT_EQ(msgbox_script::pending(), 0u);
        if (c.result != 1)
            continue;
        EXPECT_NEAR(st.edge_start.z, c.z, 1e-9);
        EXPECT_NEAR(st.edge_start.angle, RISE6, 1e-6);
        EXPECT_NEAR(st.edge_end.angle, c.gamma, 1e-6);
    }
}

TEST_F(DutchGableApex, ALevelPlaneIsNoNeighbour)
{
    hip(6);
    // The back side replaced by a level plane at the apex's height.
    PlaneList& planes = planes_of("HIP");
    planes.clear();
    planes.push_back(plane({{0, 0, 10}, {40, 0, 10}, {30, 10, 15}, {10, 10, 15}}));
    planes.push_back(plane({{40, 20, 15}, {0, 20, 15}, {10, 10, 15}, {30, 10, 15}}));
    planes.push_back(plane({{40, 0, 10}, {40, 20, 10}, {30, 10, 15}}));
    DORMER_STATE& st = *new_dormer_state();
    msgbox_script::expect(IDOK, "Sorry, apex neighbors weren't found.");
    EXPECT_EQ(find_at(st, 39, 10), -1);
    EXPECT_EQ(msgbox_script::pending(), 0u);
}

}  // namespace
