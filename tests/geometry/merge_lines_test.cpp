// The joining of a plane's cut lines (merge_plane_lines) against the plain
// pass it replays: every pair scanned again from the head after each join.
// Both must leave the very same lines: same order, same done flags, same
// partners and bit for bit the same ends, also where the tolerances are
// only just met or missed and where the parallel lines cannot all be made
// to run one way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <string>

#include "geometry/conventions.h"
#include "geometry/kernel3d.h"
#include "tests/geometry/cutline_samples.h"

namespace {

using geom::EPS;
using geom::PARALLEL_COS;

// The plain pass, as it stood before the lines were indexed.
void reference_merge_plane_lines(PlaneList& planes)
{
    auto discard = [](V3D_CUTLINE& line) {
        line.done = 1;
        if (line.partner)
            line.partner->done = 1;
        line.unlink_partner();
    };
    for (V3D_POLYLIST& plane : planes)
        for (V3D_CUTLINE& line : plane.cutlines)
            if (vec_distance(line.p0, line.p1) < EPS)
                discard(line);
    for (V3D_POLYLIST& plane : planes) {
        bool joined = true;
        while (joined) {
            joined = false;
            for (auto a = plane.cutlines.begin(); a != plane.cutlines.end() && !joined; ++a) {
                if (a->done)
                    continue;
                for (auto b = plane.cutlines.begin(); b != plane.cutlines.end(); ++b) {
                    if (b == a || b->done)
                        continue;
                    double dot = vec_dot(vec_unit(vec_sub(a->p1, a->p0)),
                                         vec_unit(vec_sub(b->p1, b->p0)));
                    if (dot < -PARALLEL_COS)
                        std::swap(b->p0, b->p1);
                    else if (!(dot > PARALLEL_COS))
                        continue;
                    if (vec_distance(a->p0, b->p1) < EPS)
                        a->p0 = b->p0;
                    else if (vec_distance(a->p1, b->p0) < EPS)
                        a->p1 = b->p1;
                    else
                        continue;
                    a->unlink_partner();
                    b->unlink_partner();
                    b->done = 1;
                    joined = true;
                    break;
                }
            }
        }
    }
}

// Every line of the list as text: plane and line position, the ends bit for
// bit, the flags and where its partner is.
std::vector<std::string> describe(const PlaneList& planes)
{
    std::map<const V3D_CUTLINE*, std::pair<int, int>> where;
    int pi = 0;
    for (const V3D_POLYLIST& p : planes) {
        int li = 0;
        for (const V3D_CUTLINE& l : p.cutlines)
            where[&l] = {pi, li++};
        ++pi;
    }
    auto bits = [](double v) {
        std::uint64_t u;
        std::memcpy(&u, &v, sizeof u);
        return std::to_string(u);
    };
    std::vector<std::string> out;
    for (const V3D_POLYLIST& p : planes)
        for (const V3D_CUTLINE& l : p.cutlines) {
            std::string s;
            for (const V3D_POINT* q : {&l.p0, &l.p1})
                for (double v : {q->x, q->y, q->z, q->w})
                    s += bits(v) + " ";
            s += "done " + std::to_string(l.done) + " style " + std::to_string(l.style) + " " +
                 std::to_string(l.word1) + " " + std::to_string(l.word2);
            if (l.partner) {
                auto w = where.find(l.partner);
                s += w == where.end() ? std::string(" partner outside")
                                      : " partner " + std::to_string(w->second.first) + ":" +
                                            std::to_string(w->second.second);
            }
            out.push_back(s);
        }
    return out;
}

// Builds the list twice, joins one with each pass and compares them; the
// number of lines left live by the join.
int expect_same_joins(const std::function<PlaneList()>& build, const std::string& what)
{
    PlaneList plain = build();
    PlaneList indexed = build();
    EXPECT_EQ(describe(plain), describe(indexed)) << what << ": the two builds differ";
    reference_merge_plane_lines(plain);
    merge_plane_lines(indexed);
    std::vector<std::string> want = describe(plain), got = describe(indexed);
    EXPECT_EQ(want.size(), got.size()) << what;
    for (std::size_t i = 0; i < std::min(want.size(), got.size()); ++i)
        if (want[i] != got[i]) {
            ADD_FAILURE() << what << ": line " << i << " differs\n want " << want[i] << "\n got  "
                          << got[i];
            break;
        }
    int live = 0;
    for (const V3D_POLYLIST& p : indexed)
        for (const V3D_CUTLINE& l : p.cutlines)
            live += l.done ? 0 : 1;
    return live;
}

V3D_POLYLIST& add_plane(PlaneList& list)
{
    auto poly = std::make_unique<V3D_POLYGON>();
    poly->vertices = {{0, 0, 0, 0}, {100, 0, 0, 0}, {100, 100, 0, 0}};
    return *create_polylist_node(list, std::move(poly), 1);
}

V3D_POINT rotated(const V3D_POINT& dir, double angle)
{
    // Turned in the plane of dir and z (or x for a vertical dir).
    V3D_POINT axis = std::fabs(dir.z) < 0.9 ? V3D_POINT{0, 0, 1, 1} : V3D_POINT{1, 0, 0, 1};
    V3D_POINT side;
    vec_cross(dir, axis, side);
    vec_normalize(side);
    return vec_add(vec_scale(dir, std::cos(angle)), vec_scale(side, std::sin(angle)));
}

// Lines of several planes: runs of collinear pieces end to end (whole-foot
// or arbitrary ends, pieces either way round, in shuffled order), gaps just
// under and just over the join tolerance, directions just inside and just
// outside the parallel tolerance, overlapping and repeated pieces, pieces
// too short to keep, lines done before, lines of no direction, lines far
// out, and partners within and across the planes.
PlaneList random_lines(unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const double edge_angle = std::acos(PARALLEL_COS);
    PlaneList list;
    const int planes = 1 + pick(3);
    for (int p = 0; p < planes; ++p) {
        V3D_POLYLIST& plane = add_plane(list);
        std::vector<V3D_CUTLINE> lines;
        const int runs = 1 + pick(12);
        for (int r = 0; r < runs; ++r) {
            const bool whole = pick(2) == 0;
            V3D_POINT dir;
            switch (pick(4)) {
            case 0:
                dir = {static_cast<double>(pick(3) - 1), static_cast<double>(pick(3) - 1),
                       static_cast<double>(pick(2)), 1};
                if (vec_length(dir) == 0.0)
                    dir = {1, 0, 0, 1};
                break;
            default:
                dir = {unit(rng) - 0.5, unit(rng) - 0.5, unit(rng) - 0.5, 1};
            }
            dir = vec_unit(dir);
            V3D_POINT at{std::floor(unit(rng) * 40), std::floor(unit(rng) * 40),
                         std::floor(unit(rng) * 10), 0};
            if (!whole)
                at = vec_add(at, {unit(rng), unit(rng), unit(rng), 0});
            if (pick(20) == 0)  // far out, where the ends are coarse
                at.x += pick(2) ? 0x1p41 : 0x1p39;
            const int pieces = 1 + pick(8);
            for (int k = 0; k < pieces; ++k) {
                V3D_POINT d = dir;
                switch (pick(6)) {
                case 0:  // just inside or just outside the parallel tolerance
                    d = rotated(dir, edge_angle * (pick(2) ? 0.999 : 1.001));
                    break;
                case 1:  // slightly off
                    d = rotated(dir, edge_angle * unit(rng) * 0.5);
                    break;
                default:
                    break;
                }
                double len = whole ? 1 + pick(4) : 0.1 + 3 * unit(rng);
                if (pick(12) == 0)
                    len = EPS * (pick(2) ? 0.5 : 1.5);
                V3D_POINT end = vec_add(at, vec_scale(d, len));
                if (whole && d.x == dir.x && d.y == dir.y && d.z == dir.z)
                    end = {std::round(end.x * 8) / 8, std::round(end.y * 8) / 8,
                           std::round(end.z * 8) / 8, 0};
                V3D_POINT start = at;
                switch (pick(8)) {
                case 0:  // a gap just under or just over the tolerance
                    start = vec_add(at, vec_scale(rotated(dir, 1.3), EPS * (pick(2) ? 0.99 : 1.01)));
                    break;
                case 1:  // overlapping the last piece
                    start = vec_sub(at, vec_scale(dir, 0.5 * unit(rng)));
                    break;
                default:
                    break;
                }
                start.w = pick(3) - 2.0;
                end.w = pick(3) - 2.0;
                V3D_CUTLINE line = pick(2) ? V3D_CUTLINE(start, end) : V3D_CUTLINE(end, start);
                line.style = pick(3);
                line.word1 = r;
                line.word2 = k;
                if (pick(25) == 0)
                    line.done = 1;
                lines.push_back(line);
                if (pick(10) == 0)
                    lines.push_back(line);  // a repeated piece
                at = end;
            }
        }
        if (pick(6) == 0) {
            V3D_CUTLINE odd({1, 2, 3, 0}, {1, 2, 3, 0});
            lines.push_back(odd);
            const double nan = std::numeric_limits<double>::quiet_NaN();
            lines.push_back(V3D_CUTLINE({nan, 0, 0, 0}, {1, 0, 0, 0}));
            const double inf = std::numeric_limits<double>::infinity();
            lines.push_back(V3D_CUTLINE({inf, 0, 0, 0}, {1, 0, 0, 0}));
        }
        std::shuffle(lines.begin(), lines.end(), rng);
        for (const V3D_CUTLINE& l : lines)
            plane.cutlines.push_back(l);
    }
    // Partners: pairs of lines anywhere in the list.
    std::vector<V3D_CUTLINE*> all;
    for (V3D_POLYLIST& p : list)
        for (V3D_CUTLINE& l : p.cutlines)
            all.push_back(&l);
    for (std::size_t i = 0; i + 1 < all.size(); i += 2 + static_cast<std::size_t>(pick(3))) {
        std::size_t j = static_cast<std::size_t>(pick(static_cast<int>(all.size())));
        if (j != i && !all[i]->partner && !all[j]->partner)
            V3D_CUTLINE::link(*all[i], *all[j]);
    }
    return list;
}

// The chords of a regular polygon of n corners (each turned from the next
// by less than the parallel tolerance for n of 445 or more, so that chords
// half way round run opposite and the lines cannot all be made to run one
// way), pieces of some chords, either way round and shuffled.
PlaneList polygon_chords(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    PlaneList list;
    V3D_POLYLIST& plane = add_plane(list);
    std::vector<V3D_CUTLINE> lines;
    auto corner = [n](int i) {
        const double a = 2.0 * M_PI * i / n;
        return V3D_POINT{50.0 + 40.0 * std::cos(a), 50.0 + 40.0 * std::sin(a), 3.0, 0.0};
    };
    for (int i = 0; i < n; ++i) {
        V3D_POINT a = corner(i), b = corner(i + 1);
        if (rng() % 5 == 0) {
            V3D_POINT m = vec_scale(vec_add(a, b), 0.5);
            m.w = 0.0;
            lines.emplace_back(a, m);
            lines.emplace_back(m, b);
        } else {
            lines.emplace_back(a, b);
        }
    }
    for (V3D_CUTLINE& l : lines)
        if (rng() % 2)
            std::swap(l.p0, l.p1);
    std::shuffle(lines.begin(), lines.end(), rng);
    for (const V3D_CUTLINE& l : lines)
        plane.cutlines.push_back(l);
    return list;
}

TEST(MergePlaneLines, RandomLinesJoinAsThePlainPass)
{
    for (unsigned seed = 1; seed <= 1500; ++seed)
        expect_same_joins([seed] { return random_lines(seed); }, "seed " + std::to_string(seed));
}

TEST(MergePlaneLines, ManyCollinearPiecesJoinAsThePlainPass)
{
    // One long line cut in 150 pieces on whole feet and one of arbitrary
    // ends, either way round in shuffled order, beside parallel lines a
    // foot apart: each long line is one piece in the end.
    for (unsigned seed = 1; seed <= 2; ++seed) {
        auto build = [seed] {
            std::mt19937 rng(seed);
            PlaneList list;
            V3D_POLYLIST& plane = add_plane(list);
            std::vector<V3D_CUTLINE> lines;
            const V3D_POINT dir = vec_unit({3, 1, seed % 2 ? 0.5 : 0.0, 1});
            for (int row = 0; row < 3; ++row)
                for (int k = 0; k < 150; ++k) {
                    V3D_POINT a = {row * 1.0 + k * 3, k * 1.0, 0, 0};
                    V3D_POINT b = {row * 1.0 + (k + 1) * 3, (k + 1) * 1.0, 0, 0};
                    if (row == 2) {
                        a = vec_add(vec_scale(dir, k * 0.37), {0, 5, 0, 0});
                        b = vec_add(vec_scale(dir, (k + 1) * 0.37), {0, 5, 0, 0});
                        a.w = b.w = 0.0;
                    }
                    const bool reversed = rng() % 2;
                    lines.emplace_back(reversed ? b : a, reversed ? a : b);
                }
            std::shuffle(lines.begin(), lines.end(), rng);
            for (const V3D_CUTLINE& l : lines)
                plane.cutlines.push_back(l);
            return list;
        };
        EXPECT_EQ(expect_same_joins(build, "collinear " + std::to_string(seed)), 3);
    }
}

TEST(MergePlaneLines, ChordsOfRoundOutlinesJoinAsThePlainPass)
{
    for (int n : {60, 500})
        for (unsigned seed = 1; seed <= 2; ++seed)
            expect_same_joins([n, seed] { return polygon_chords(n, seed); },
                              "chords " + std::to_string(n) + " seed " + std::to_string(seed));
}

TEST(MergePlaneLines, SectionCutLinesJoinAsThePlainPass)
{
    for (int shape : {0, 1, 2})
        for (int corners : {32, 128, 500})
            expect_same_joins([=] { return cutline_samples::section_cut_lines(shape, corners); },
                              "section shape " + std::to_string(shape) + " corners " +
                                  std::to_string(corners));
}

}  // namespace
