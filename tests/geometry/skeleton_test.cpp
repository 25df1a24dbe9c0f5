// The weighted straight skeleton on the degenerate inputs roofs are made
// of: many events at one time and place, collinear and parallel edges,
// very short and almost parallel edges, vertex events, holes, edges that
// stay, and the outlines it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "geometry/skeleton.h"
#include "tests/geometry/outline_samples.h"

namespace {

struct Pt {
    double x;
    double y;
};

using Loop = std::vector<Pt>;

double area(const Loop& p)
{
    double a = 0.0;
    for (std::size_t i = 0; i < p.size(); ++i)
        a += p[i].x * p[(i + 1) % p.size()].y - p[(i + 1) % p.size()].x * p[i].y;
    return a / 2.0;
}

double face_area(const SkeletonFace& f)
{
    double a = 0.0;
    std::size_t n = f.corners.size();
    for (std::size_t i = 0; i < n; ++i)
        a += f.corners[i][0] * f.corners[(i + 1) % n][1] - f.corners[(i + 1) % n][0] * f.corners[i][1];
    return a / 2.0;
}

struct Case {
    const char* name;
    std::vector<Loop> loops;           // counter-clockwise, the outer loop first
    std::vector<std::vector<double>> speeds;  // per loop and edge; empty: all 1
    SkeletonStatus status;
    int faces;          // -1: not checked
    double swept_area;  // the area the faces cover
};

std::vector<std::vector<SkeletonEdge>> edges_of(const Case& c)
{
    std::vector<std::vector<SkeletonEdge>> loops;
    int face = 0;
    for (std::size_t l = 0; l < c.loops.size(); ++l) {
        auto& loop = loops.emplace_back();
        for (std::size_t i = 0; i < c.loops[l].size(); ++i) {
            double s = c.speeds.empty() ? 1.0 : c.speeds[l][i];
            loop.push_back({c.loops[l][i].x, c.loops[l][i].y, s, s > 0.0 ? face : -1});
            ++face;
        }
    }
    return loops;
}

// The edge of every face: loop and index by face number.
std::pair<std::size_t, std::size_t> edge_of_face(const Case& c, int face)
{
    for (std::size_t l = 0; l < c.loops.size(); ++l) {
        if (face < static_cast<int>(c.loops[l].size()))
            return {l, static_cast<std::size_t>(face)};
        face -= static_cast<int>(c.loops[l].size());
    }
    return {0, 0};
}

Loop rect(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

// A comb of `teeth` teeth 6 wide and 20 long with gaps of 4 on a back 10
// deep: the tops of the teeth lie on one line, and so do the gaps' ends.
Loop comb(int teeth)
{
    const double width = teeth * 6.0 + (teeth - 1) * 4.0;
    Loop pts{{0, 0}, {width, 0}};
    for (int t = teeth - 1; t >= 0; --t) {
        const double left = t * 10.0;
        pts.push_back({left + 6.0, 30.0});
        pts.push_back({left, 30.0});
        if (t > 0) {
            pts.push_back({left, 10.0});
            pts.push_back({left - 4.0, 10.0});
        }
    }
    return pts;
}

// Speeds cycling through 3, 2, 1.5 and 1 (12, 8, 6 and 4 in 12), offset
// per loop so that edges along one line move at one speed and at others.
std::vector<double> cycled_speeds(std::size_t n, std::size_t shift)
{
    const double speeds[] = {3.0, 2.0, 1.5, 1.0};
    std::vector<double> out;
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(speeds[(i * 3 + shift + i / 5) % 4]);
    return out;
}

// A block of 4 x 4 courtyards, 4 apart.
std::vector<Loop> courtyards()
{
    std::vector<Loop> loops{rect(0, 0, 50, 42)};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            loops.push_back(rect(4.0 + 12.0 * i, 4.0 + 10.0 * j, 10.0 + 12.0 * i, 9.0 + 10.0 * j));
    return loops;
}

std::vector<std::vector<double>> courtyard_speeds()
{
    std::vector<std::vector<double>> out;
    for (std::size_t l = 0; l < 17; ++l)
        out.push_back(cycled_speeds(4, l));
    return out;
}

const std::vector<Case>& cases()
{
    static const std::vector<Case> all{
        {"Square", {rect(0, 0, 10, 10)}, {}, SkeletonStatus::ok, 4, 100},
        {"RectangleRidge", {rect(0, 0, 40, 20)}, {}, SkeletonStatus::ok, 4, 800},
        // Four arms of one width: every reflex corner and every end meets
        // the others at the centre at one time.
        {"PlusOfEqualArms",
         {{{10, 0}, {20, 0}, {20, 10}, {30, 10}, {30, 20}, {20, 20}, {20, 30}, {10, 30}, {10, 20}, {0, 20}, {0, 10}, {10, 10}}},
         {},
         SkeletonStatus::ok,
         12,
         500},
        // Teeth and gaps of one width: ridges of equal height end together.
        {"CombOfEqualTeeth",
         {{{0, 0}, {30, 0}, {30, 20}, {26, 20}, {26, 8}, {22, 8}, {22, 20}, {18, 20}, {18, 8}, {14, 8}, {14, 20}, {10, 20}, {10, 8}, {6, 8}, {6, 20}, {0, 20}}},
         {},
         SkeletonStatus::ok,
         16,
         30 * 20 - 3 * 4 * 12},
        // Two edges along one line at one speed: one plane, parted along
        // the perpendicular through their common point.
        {"CollinearAtOneSpeed", {{{0, 0}, {5, 0}, {10, 0}, {10, 4}, {0, 4}}}, {}, SkeletonStatus::ok, 5, 40},
        // At two speeds the faster edge takes the slower one's place at
        // once: the slower sweeps nothing.
        {"CollinearAtTwoSpeeds", {{{0, 0}, {5, 0}, {10, 0}, {10, 4}, {0, 4}}}, {{2, 1, 1, 1, 1}}, SkeletonStatus::ok, 4, 40},
        {"VeryShortEdge", {{{0, 0}, {20, 0}, {20, 10}, {10.000001, 10}, {10, 10.000001}, {0, 10.000001}}}, {}, SkeletonStatus::ok, 6,
         20 * 10 + 10 * 0.000001 + 0.5e-12},
        {"AlmostParallelNeighbours", {{{0, 0}, {10, 0}, {20, 1e-7}, {20, 10}, {0, 10}}}, {}, SkeletonStatus::ok, 5,
         200 - 0.5e-6},
        // Two notches whose reflex corners meet head on at the centre.
        {"ReflexCornersMeet",
         {{{0, 0}, {20, 0}, {20, 8}, {12, 10}, {20, 12}, {20, 20}, {0, 20}, {0, 12}, {8, 10}, {0, 8}}},
         {},
         SkeletonStatus::ok,
         10,
         400 - 2 * (8 * 4 / 2.0)},
        {"Courtyard", {rect(0, 0, 30, 30), rect(10, 10, 20, 20)}, {}, SkeletonStatus::ok, 8, 800},
        // The courtyard's walls stay: the outer planes stop at them.
        {"CourtyardOfWalls", {rect(0, 0, 30, 30), rect(10, 10, 20, 20)}, {{1, 1, 1, 1}, {0, 0, 0, 0}},
         SkeletonStatus::ok, -1, 800},
        // A fast eave runs round both sides of a courtyard's faces and
        // closes behind them: its face is parted into two planes.
        {"FastEdgeRunsRoundACourtyard", {rect(0, 0, 15, 27), rect(9, 9, 12, 12)}, {{1, 3, 3, 1}, {1, 1, 1, 1}},
         SkeletonStatus::ok, 9, 396},
        // The same, the face touching the courtyard's faces at one point.
        {"FastEdgeRunsRoundACourtyardTouchingIt", {rect(0, 0, 27, 15), rect(18, 3, 21, 6)}, {{3, 1, 1, 2}, {1, 1, 1, 1}},
         SkeletonStatus::ok, 9, 396},
        {"GableEnds", {rect(0, 0, 40, 20)}, {{1, 0, 1, 0}}, SkeletonStatus::ok, 2, 800},
        {"OnlyWalls", {rect(0, 0, 40, 20)}, {{0, 0, 0, 0}}, SkeletonStatus::ok, 0, 0},
        // Mixed speeds on a rectangle: ends at 1, sides at 2 (as 12 and
        // 6 in 12).
        {"MixedSpeedHip", {rect(0, 0, 40, 20)}, {{2, 1, 2, 1}}, SkeletonStatus::ok, 4, 800},
        // Outlines of many sides along few lines, at mixed speeds: split
        // events on lines that many edges share, and paths that leave the
        // outline soon after they start.
        {"CombOfManyTeethAtMixedSpeeds", {comb(24)}, {cycled_speeds(comb(24).size(), 0)}, SkeletonStatus::ok, -1,
         236.0 * 10.0 + 24 * 6.0 * 20.0},
        {"CombOfManyTeethAtOneSpeed", {comb(24)}, {}, SkeletonStatus::ok, -1, 236.0 * 10.0 + 24 * 6.0 * 20.0},
        {"CourtyardsAtMixedSpeeds", courtyards(), courtyard_speeds(), SkeletonStatus::ok, -1, 50.0 * 42.0 - 16 * 30.0},
        {"BowTieCrosses", {{{0, 0}, {10, 10}, {10, 0}, {0, 10}}}, {}, SkeletonStatus::outer_crosses, 0, 0},
        {"CornerTouchesAnEdge", {{{0, 0}, {10, 0}, {10, 10}, {5, 0}, {0, 10}}}, {}, SkeletonStatus::outer_crosses, 0, 0},
        {"EdgesOverlapBack", {{{0, 0}, {10, 0}, {5, 0}, {5, 5}}}, {}, SkeletonStatus::outer_crosses, 0, 0},
    };
    return all;
}

class Skeletons : public ::testing::TestWithParam<Case> {};

TEST_P(Skeletons, FacesCoverTheSweptAreaEachOnItsPlane)
{
    const Case& c = GetParam();
    SkeletonResult r = weighted_skeleton(edges_of(c));
    ASSERT_EQ(r.status, c.status);
    if (c.faces >= 0) {
        EXPECT_EQ(static_cast<int>(r.faces.size()), c.faces);
    }
    double total = 0.0;
    for (const SkeletonFace& f : r.faces) {
        double a = face_area(f);
        EXPECT_GT(a, 0.0) << "face " << f.face << " not counter-clockwise";
        total += a;
        // Every corner is as far from the edge's line as the edge moves
        // in its time.
        auto [l, i] = edge_of_face(c, f.face);
        const Loop& loop = c.loops[l];
        const Pt& p = loop[i];
        const Pt& q = loop[(i + 1) % loop.size()];
        double len = std::hypot(q.x - p.x, q.y - p.y);
        double speed = c.speeds.empty() ? 1.0 : c.speeds[l][i];
        double side = l == 0 ? 1.0 : -1.0;  // holes run the other way round
        for (const auto& k : f.corners) {
            double dist = side * ((q.x - p.x) * (k[1] - p.y) - (q.y - p.y) * (k[0] - p.x)) / len;
            EXPECT_NEAR(dist, speed * k[2], 1e-9 * (1.0 + dist)) << "face " << f.face;
        }
    }
    EXPECT_NEAR(total, c.swept_area, 1e-9 * (1.0 + c.swept_area));
}

INSTANTIATE_TEST_SUITE_P(Degenerate, Skeletons, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The same outcome, bit for bit.
bool same_result(const SkeletonResult& a, const SkeletonResult& b)
{
    if (a.status != b.status || a.events != b.events || a.holes_left_out != b.holes_left_out ||
        a.faces.size() != b.faces.size())
        return false;
    for (std::size_t i = 0; i < a.faces.size(); ++i)
        if (a.faces[i].face != b.faces[i].face || a.faces[i].corners != b.faces[i].corners)
            return false;
    return true;
}

// A run keeps the room of its lists for the next one on its thread: every
// outline comes out bit for bit as on a thread of its own, whatever ran
// before it (larger or smaller, with holes, refused or failed).
TEST(Skeletons, EachRunStandsAloneWhateverRanBefore)
{
    std::vector<std::vector<std::vector<SkeletonEdge>>> inputs;
    for (const Case& c : cases())
        inputs.push_back(edges_of(c));
    inputs.push_back({{{0, 0, 1, 0}, {1e300, 0, 1, 1}, {40, 20, 1, 2}, {0, 20, 1, 3}}});
    std::vector<SkeletonResult> alone(inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i)
        std::thread([&, i] { alone[i] = weighted_skeleton(inputs[i]); }).join();
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t k = 0; k < inputs.size(); ++k) {
            const std::size_t i = pass == 0 ? k : inputs.size() - 1 - k;
            EXPECT_TRUE(same_result(weighted_skeleton(inputs[i]), alone[i])) << (i < cases().size() ? cases()[i].name : "a corner far out");
        }
}

SkeletonFace face_of(const SkeletonResult& r, int face)
{
    for (const SkeletonFace& f : r.faces)
        if (f.face == face)
            return f;
    return {};
}

double highest(const SkeletonFace& f)
{
    double t = 0.0;
    for (const auto& k : f.corners)
        t = std::max(t, k[2]);
    return t;
}

TEST(Skeletons, RidgeOfTheRectangleRunsBetweenItsHips)
{
    SkeletonResult r = weighted_skeleton({{{0, 0, 1, 0}, {40, 0, 1, 1}, {40, 20, 1, 2}, {0, 20, 1, 3}}});
    SkeletonFace side = face_of(r, 0);
    ASSERT_EQ(side.corners.size(), 4u);
    EXPECT_EQ(side.corners[2], (std::array<double, 3>{30, 10, 10}));
    EXPECT_EQ(side.corners[3], (std::array<double, 3>{10, 10, 10}));
}

TEST(Skeletons, FasterSidesMakeALongerRidge)
{
    // Sides twice as fast as the ends meet at time 5; the ends have moved
    // 5 by then, so the ridge runs from x 5 to 35.
    SkeletonResult r = weighted_skeleton({{{0, 0, 2, 0}, {40, 0, 1, 1}, {40, 20, 2, 2}, {0, 20, 1, 3}}});
    SkeletonFace side = face_of(r, 0);
    ASSERT_EQ(side.corners.size(), 4u);
    EXPECT_NEAR(side.corners[2][0] - side.corners[3][0], 30.0, 1e-12);
    EXPECT_NEAR(highest(side), 5.0, 1e-12);
}

TEST(Skeletons, CornersAndSpeedsOutOfRangeFailWithoutFaces)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        double x;      // the second corner's x
        double speed;  // the first edge's speed
    };
    const Case cases[] = {
        {"a corner at infinity", inf, 1.0},        {"a corner not a number", nan, 1.0},
        {"a corner far out", 1e300, 1.0},         {"an edge infinitely fast", 40.0, inf},
        {"an edge's speed not a number", 40.0, nan}, {"an edge far too fast", 40.0, 1e300},
        {"an edge barely moving", 40.0, 1e-300},
    };
    for (const Case& c : cases) {
        SkeletonResult r = weighted_skeleton({{{0, 0, c.speed, 0}, {c.x, 0, 1, 1}, {40, 20, 1, 2}, {0, 20, 1, 3}}});
        EXPECT_EQ(r.status, SkeletonStatus::failed) << c.what;
        EXPECT_TRUE(r.faces.empty()) << c.what;
    }
}

TEST(Skeletons, CollinearEdgesAtOneSpeedPartAtTheirCommonPoint)
{
    SkeletonResult r = weighted_skeleton({{{0, 0, 1, 0}, {5, 0, 1, 1}, {10, 0, 1, 2}, {10, 4, 1, 3}, {0, 4, 1, 4}}});
    SkeletonFace left = face_of(r, 0), right = face_of(r, 1);
    double left_max = 0.0, right_min = 10.0;
    for (const auto& k : left.corners)
        left_max = std::max(left_max, k[0]);
    for (const auto& k : right.corners)
        right_min = std::min(right_min, k[0]);
    EXPECT_EQ(left_max, 5.0);
    EXPECT_EQ(right_min, 5.0);
}

TEST(Skeletons, HolesThatCrossOrLieOutsideAreLeftOut)
{
    int face = 0;
    auto loop = [&](Loop l) {
        std::vector<SkeletonEdge> e;
        for (const Pt& p : l)
            e.push_back({p.x, p.y, 1.0, face++});
        return e;
    };
    SkeletonResult r = weighted_skeleton({loop(rect(0, 0, 30, 30)), loop(rect(25, 10, 35, 20)), loop(rect(40, 0, 45, 5)),
                                          loop(rect(5, 5, 10, 10)), loop(rect(8, 8, 12, 12))});
    EXPECT_EQ(r.status, SkeletonStatus::ok);
    EXPECT_EQ(r.holes_left_out, (std::vector<int>{1, 2, 4}));
    double total = 0.0;
    for (const SkeletonFace& f : r.faces)
        total += face_area(f);
    EXPECT_NEAR(total, 900.0 - 25.0, 1e-9);
}

}  // namespace

namespace {

// A block of 3 ft cells with a few cells taken out: the boundary loops of
// what is left (the outer one first), or none when cells touch only at a
// corner or the rest falls apart.
std::vector<Loop> block_with_gaps(std::mt19937& rng)
{
    int w = 4 + static_cast<int>(rng() % 6), h = 4 + static_cast<int>(rng() % 6);
    std::set<std::pair<int, int>> cells;
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            cells.insert({x, y});
    for (int r = static_cast<int>(rng() % 6); r > 0; --r)
        cells.erase({static_cast<int>(rng() % static_cast<unsigned>(w)), static_cast<int>(rng() % static_cast<unsigned>(h))});
    if (cells.empty())
        return {};
    // Boundary sides with the cells on their left.
    std::map<std::pair<int, int>, std::vector<std::pair<int, int>>> next;
    for (auto [x, y] : cells) {
        if (!cells.count({x, y - 1}))
            next[{x, y}].push_back({x + 1, y});
        if (!cells.count({x + 1, y}))
            next[{x + 1, y}].push_back({x + 1, y + 1});
        if (!cells.count({x, y + 1}))
            next[{x + 1, y + 1}].push_back({x, y + 1});
        if (!cells.count({x - 1, y}))
            next[{x, y + 1}].push_back({x, y});
    }
    for (const auto& kv : next)
        if (kv.second.size() != 1)
            return {};
    std::set<std::pair<int, int>> seen{*cells.begin()};
    std::vector<std::pair<int, int>> todo{*cells.begin()};
    while (!todo.empty()) {
        auto [x, y] = todo.back();
        todo.pop_back();
        for (std::pair<int, int> n : {std::pair{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}})
            if (cells.count(n) && seen.insert(n).second)
                todo.push_back(n);
    }
    if (seen.size() != cells.size())
        return {};
    std::vector<Loop> loops;
    std::set<std::pair<int, int>> used;
    for (const auto& kv : next) {
        if (used.count(kv.first))
            continue;
        Loop all;
        for (auto p = kv.first;;) {
            used.insert(p);
            all.push_back({3.0 * p.first, 3.0 * p.second});
            p = next[p][0];
            if (p == kv.first)
                break;
        }
        Loop corners;
        for (std::size_t i = 0; i < all.size(); ++i) {
            const Pt& a = all[(i + all.size() - 1) % all.size()];
            const Pt& b = all[i];
            const Pt& c = all[(i + 1) % all.size()];
            if ((b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x) != 0.0)
                corners.push_back(b);
        }
        loops.push_back(corners);
    }
    std::sort(loops.begin(), loops.end(), [](const Loop& a, const Loop& b) { return area(a) > area(b); });
    return loops;
}

}  // namespace

// Courtyards in blocks of equal cells: every width equal, the outer edges
// and the courtyards' edges meeting all at once; at one speed and at three
// (a faster edge can run round a courtyard's faces, and its face is then
// parted into planes without holes).
TEST(Skeletons, CourtyardsInBlocksOfEqualCells)
{
    std::mt19937 rng(31);
    int tried = 0;
    for (int k = 0; k < 3000 && tried < 400; ++k) {
        std::vector<Loop> loops = block_with_gaps(rng);
        if (loops.size() < 2)
            continue;
        ++tried;
        Case c{"", loops, {}, SkeletonStatus::ok, -1, 0.0};
        for (const Loop& l : loops) {
            c.swept_area += area(l);
            std::vector<double>& s = c.speeds.emplace_back();
            for (std::size_t i = 0; i < l.size(); ++i)
                s.push_back(tried % 2 ? 1.0 + static_cast<double>(rng() % 3) : 1.0);
        }
        SkeletonResult r = weighted_skeleton(edges_of(c));
        ASSERT_EQ(r.status, SkeletonStatus::ok) << "block #" << k;
        EXPECT_TRUE(r.holes_left_out.empty()) << "block #" << k;
        double total = 0.0;
        for (const SkeletonFace& f : r.faces) {
            EXPECT_GT(face_area(f), 0.0) << "block #" << k;
            total += face_area(f);
            auto [l, i] = edge_of_face(c, f.face);
            const Loop& loop = c.loops[l];
            const Pt& p = loop[i];
            const Pt& q = loop[(i + 1) % loop.size()];
            double len = std::hypot(q.x - p.x, q.y - p.y);
            for (const auto& corner : f.corners) {
                double dist = ((q.x - p.x) * (corner[1] - p.y) - (q.y - p.y) * (corner[0] - p.x)) / len;
                EXPECT_NEAR(dist, c.speeds[l][i] * corner[2], 1e-9 * (1.0 + dist)) << "block #" << k;
            }
        }
        EXPECT_NEAR(total, c.swept_area, 1e-9 * c.swept_area) << "block #" << k;
    }
    EXPECT_EQ(tried, 400);
}

namespace {

// A comb of teeth of whole-foot widths, gaps and lengths on a back.
Loop random_comb(std::mt19937& rng, int teeth)
{
    std::uniform_int_distribution<int> width(1, 4), length(3, 12);
    std::vector<int> lefts, rights, lengths;
    int x = 0;
    for (int t = 0; t < teeth; ++t) {
        lefts.push_back(x);
        x += 2 * width(rng);
        rights.push_back(x);
        lengths.push_back(length(rng));
        x += 2 * width(rng);
    }
    const int back = 2 * width(rng);
    Loop pts{{0.0, 0.0}, {static_cast<double>(rights.back()), 0.0}};
    for (int t = teeth - 1; t >= 0; --t) {
        pts.push_back({static_cast<double>(rights[t]), static_cast<double>(back + lengths[t])});
        pts.push_back({static_cast<double>(lefts[t]), static_cast<double>(back + lengths[t])});
        if (t > 0) {
            pts.push_back({static_cast<double>(lefts[t]), static_cast<double>(back)});
            pts.push_back({static_cast<double>(rights[t - 1]), static_cast<double>(back)});
        }
    }
    return pts;
}

}  // namespace

// The shortcuts of exact arithmetic give the general path's bits: the same
// events and faces, corner for corner, on seeded stepped, comb, star and
// courtyard outlines at one pitch and at mixed pitches, whole and scaled
// off the binary grid, with corners nudged into near ties, and on the
// degenerate cases above.
TEST(Skeletons, ShortcutsGiveTheBitsOfTheGeneralArithmetic)
{
    std::mt19937 rng(79);
    const double speeds[] = {1.0, 1.5, 2.0, 3.0, 0.75, 1.0 / 3.0};
    std::vector<std::pair<std::string, std::vector<Loop>>> outlines;
    for (int k = 0; k < 60; ++k) {
        const int corners = 4 + 2 * static_cast<int>(rng() % 30);
        Loop step;
        for (const auto& p : stepped_outline(rng, corners))
            step.push_back({p.first, p.second});
        outlines.push_back({"stepped", {step}});
        outlines.push_back({"comb", {random_comb(rng, 2 + static_cast<int>(rng() % 8))}});
        Loop star;
        for (const auto& p : star_outline(rng, 5 + static_cast<int>(rng() % 40)))
            star.push_back({p.first, p.second});
        outlines.push_back({"star", {star}});
        // Off the binary grid (tenths), far from the origin, and with one
        // corner nudged by a hair (near ties of events).
        Loop tenths = step, far = step, nudged = step;
        for (Pt& p : tenths)
            p = {p.x * 0.1, p.y * 0.3};
        for (Pt& p : far)
            p = {p.x + 1e6, p.y - 3e5};
        nudged[rng() % nudged.size()].x += 1e-9;
        outlines.push_back({"tenths", {tenths}});
        outlines.push_back({"far", {far}});
        outlines.push_back({"nudged", {nudged}});
    }
    for (int k = 0; k < 40; ++k) {
        std::vector<Loop> loops = block_with_gaps(rng);
        if (loops.size() >= 2)
            outlines.push_back({"courtyards", loops});
    }
    std::vector<std::pair<std::string, std::vector<std::vector<SkeletonEdge>>>> inputs;
    for (const auto& [name, loops] : outlines)
        for (int pitches = 0; pitches < 3; ++pitches) {
            Case c{"", loops, {}, SkeletonStatus::ok, -1, 0.0};
            for (const Loop& l : loops) {
                if (pitches == 0)
                    break;
                std::vector<double>& s = c.speeds.emplace_back();
                for (std::size_t i = 0; i < l.size(); ++i)
                    s.push_back(speeds[rng() % (pitches == 1 ? 4 : 6)]);
            }
            inputs.push_back({name + (pitches == 0 ? "" : pitches == 1 ? ", mixed pitches" : ", odd pitches"),
                              edges_of(c)});
        }
    for (const Case& c : cases())
        inputs.push_back({c.name, edges_of(c)});
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const auto& [name, loops] = inputs[i];
        skeleton_shortcuts(false);
        const SkeletonResult general = weighted_skeleton(loops);
        skeleton_shortcuts(true);
        const SkeletonResult fast = weighted_skeleton(loops);
        EXPECT_TRUE(same_result(fast, general)) << name << " #" << i;
        if (i + cases().size() < inputs.size()) {
            EXPECT_EQ(general.status, SkeletonStatus::ok) << name << " #" << i;
        }
    }
}
