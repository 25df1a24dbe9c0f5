// Cut-list lists: merging counted lengths, packing short pieces into
// minimum-length panels and counting tiles and bundles.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "estimating/cutlines.h"
#include "estimating/report.h"
#include "materials/tileshingle.h"

namespace {

// The one length goes into value, length and net_length, so a test piece starts with no gap
// between gross and net. The count defaults to 1 and both waste figures to 0.
CUTLIST_NODE piece(double length, int count = 1, double waste = 0.0, double waste_factor = 0.0)
{
    CUTLIST_NODE n;
    n.value = n.length = n.net_length = length;
    n.count = count;
    n.waste = waste;
    n.waste_factor = waste_factor;
    return n;
}

using Pieces = std::vector<std::pair<double, int>>;
// Keeps the list's order, so the comparisons below check sorting as well as lengths and counts.
// Waste is left out and has to be checked apart.
Pieces pieces_of(const CutList& l)
{
    Pieces out;
    for (const CUTLIST_NODE& n : l)
        out.emplace_back(n.length, n.count);
    return out;
}

TEST(CutLists, MergeSortsByLengthAndSplitsShortPieces)
{
    // With mode 0 the 12.00005 joins the two 12s and the merged node reads exactly 12, count 3.
    // The 5s join too, 1 + 2 = 3, though their wastes are 0 and 1.5. Mode 2 keeps equal lengths as
    // separate nodes, longest first, with the two 5s in source order.
    CutList source{piece(5), piece(12, 2), piece(3), piece(5, 2, 1.5), piece(12.00005)};
    struct Case {
        double min_length;
        int mode;
        Pieces longs, shorts;
    } cases[] = {
        {0, 0, {{12, 3}, {5, 3}, {3, 1}}, {}},
        {6, 0, {{12, 3}}, {{5, 3}, {3, 1}}},
        {-6, 0, {{12, 3}}, {}},                                        // a negative minimum drops the short pieces
        {0, 2, {{12.00005, 1}, {12, 2}, {5, 1}, {5, 2}, {3, 1}}, {}},  // never merges
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.min_length);
        CutList longs, shorts;
        merge_piecelist(longs, source, shorts, c.min_length, c.mode);
        EXPECT_EQ(pieces_of(longs), c.longs);
        EXPECT_EQ(pieces_of(shorts), c.shorts);
    }
    // Tiles merge only equal waste factors.
    CutList longs, shorts;
    // In mode 1 the factor 5 pieces add up to 4 + 1 = 5, while the 2 with factor 10 stay apart at
    // the same length.
    merge_piecelist(longs, {piece(1, 4, 0, 5), piece(1, 2, 0, 10), piece(1, 1, 0, 5)}, shorts, 0, 1);
    EXPECT_EQ(pieces_of(longs), (Pieces{{1, 5}, {1, 2}}));
    CutList metal;
    merge_piecelist(metal, {piece(5, 1, 2.0), piece(5, 1, 3.0)}, shorts, 0, 0);
    ASSERT_EQ(metal.size(), 1u);
    // Merging adds the wastes, 2 + 3, so none is lost with the node that goes away.
    EXPECT_DOUBLE_EQ(metal.front().waste, 5.0);
}

TEST(CutLists, MinimumLengthBreakout)
{
    const double width = 3.0;
    struct Case {
        const char* what;
        Pieces shorts;
        double min_length;
        std::vector<std::pair<int, Pieces>> groups;
        int panels;
        double waste;
    } cases[] = {
        {"8, 5, 4, 3 into 12",
         {{8, 1}, {5, 1}, {4, 1}, {3, 1}},
         12,
         {{1, {{8, 1}, {3, 1}}}, {1, {{5, 1}, {4, 1}}}},
         2,
         (1 + 3) * width},
        {"four 5 into 10", {{5, 4}}, 10, {{4, {{5, 1}}}}, 4, 4 * 5 * width},
        {"an exact fit is not taken", {{6, 2}}, 12, {{2, {{6, 1}}}}, 2, 2 * 6 * width},
        {"two of a length in one panel", {{3, 4}}, 10, {{1, {{3, 3}}}, {1, {{3, 1}}}}, 2, (1 + 7) * width},
    };
    // The first case, traced: 8 leaves 4 of the 12, the 5 is too long, the 4 would fit exactly and
    // is passed over, and the 3 goes in, leaving 1. Then 5 and 4 leave 3. Waste is (1 + 3) x 3 =
    // 12. Panels cut alike share one group, as the four 5s do with a group count of 4.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CutList shorts;
        for (auto [length, count] : c.shorts)
            shorts.push_back(piece(length, count, 0.5));
        // The count starts at 0, so the panels checked afterwards are those the packing added.
        CUTLIST_NODE min_node = piece(c.min_length, 0);
        BreakoutList groups;
        process_min_length(shorts, c.min_length, min_node, groups, width);
        EXPECT_TRUE(shorts.empty());
        std::vector<std::pair<int, Pieces>> got;
        for (const BREAKOUT_GROUP& g : groups)
            got.emplace_back(g.count, pieces_of(g.pieces));
        EXPECT_EQ(got, c.groups);
        EXPECT_EQ(min_node.count, c.panels);
        // The pieces' own waste moves to the minimum node.
        const double own = 0.5 * static_cast<double>(c.shorts.size());
        // The 0.5 is carried once per list node, not once per piece: four 5s in one node bring
        // 0.5, and the first case's four nodes bring 2.
        EXPECT_NEAR(min_node.waste, c.waste + own, 1e-9);
    }
}

TEST(CutLists, TilesAndBundles)
{
    // The waste factor is a percentage: 10 tiles with 0.4 make 10.04. A fraction this small is
    // dropped, while 10.06 goes up to 11; bundles round the same way, 41 / 20 = 2.05 giving 2 and
    // 17 / 8 = 2.125 giving 3. With 0 per bundle the bundle count equals the pieces. A 10 in strip
    // of a 12 in tile leaves 2 in, enough for a reuse width of 2 but not 2.5, so 12 strips take 12
    // x 10 / 12 = 10 tiles or the full 12.
    struct Case {
        const char* what;
        double value;  // feet
        int count;
        double waste_factor;
        int per_bundle;
        int reuse;
        double reuse_width;
        int pieces, bundles;
    } cases[] = {
        {"10.04 tiles", 3, 10, 0.4, 0, 0, 0, 10, 10},
        {"10.06 tiles", 3, 10, 0.6, 0, 0, 0, 11, 11},
        {"17 at 8 a bundle", 3, 17, 0, 8, 0, 0, 17, 3},
        {"41 at 20 a bundle", 3, 41, 0, 20, 0, 0, 41, 2},
        {"10 in of 12 reused", 10.0 / 12, 12, 0, 1, 1, 2, 10, 10},
        {"10 in of 12 too narrow to reuse", 10.0 / 12, 12, 0, 1, 1, 2.5, 12, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TILESHINGLE_REC rec;
        rec.width = 12;
        rec.pieces_per_bundle = static_cast<std::int16_t>(c.per_bundle);
        rec.reuse_extra = static_cast<std::int16_t>(c.reuse);
        rec.reuse_width = c.reuse_width;
        int pieces = 0, bundles = 0;
        count_tiles_bundles({piece(c.value, c.count, 0, c.waste_factor)}, rec, pieces, bundles);
        EXPECT_EQ(pieces, c.pieces);
        EXPECT_EQ(bundles, c.bundles);
    }
}

TEST(CutLists, GroupLabels)
{
    // Labels hold at most 10 characters, and the name gives way to the suffix: "(12)" leaves room
    // for six letters. A number too long by itself pushes the name out and is cut off, closing
    // bracket included. A slope of -1 stands for varied slopes.
    EXPECT_EQ(plane_label("GABLE", 2), "GABLE(2)");
    EXPECT_EQ(plane_label("LONGSECTIONNAME", 12), "LONGSE(12)");
    EXPECT_EQ(plane_label("X", 1234567890), "(123456789");
    EXPECT_EQ(slope_label("LONGSECTIONNAME", -1), "LONGSEC(V)");
    EXPECT_EQ(slope_label("HIP", 6.0), "HIP(6:12)");
    EXPECT_EQ(slope_text(-1), "Varied");
    EXPECT_EQ(slope_text(4.0), "4");
}

}  // namespace
