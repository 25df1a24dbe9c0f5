// CALS rasters and the CCITT code trees.
#include <gtest/gtest.h>

#include "annotations/ccitt.h"
#include "annotations/planread.h"
#include "planimage_fixture.h"
#include "tests/support/driver.h"
#include "tests/support/temp_dir.h"

using namespace planfix;

namespace {

class Cals : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(generate_huffmantree(), 1); }
    void TearDown() override { plan_freetiles(); }

    // The page as CALS through ImageMagick; the header as text records.
    std::string make(const Page& p)
    {
        write_file(dir.file("p.pbm"), pbm_bytes(p));
        EXPECT_TRUE(run("/usr/bin/convert " + dir.file("p.pbm") + " CALS:" + dir.file("p.cal")));
        return read_file(dir.file("p.cal"));
    }
    // Replaces the record starting with key by text.
    static std::string with_record(std::string file, const std::string& key, const std::string& text)
    {
        for (std::size_t at = 0; at < 2048; at += 128)
            if (file.compare(at, key.size(), key) == 0) {
                std::string rec = text;
                rec.resize(128, ' ');
                file.replace(at, 128, rec);
            }
        return file;
    }
    std::string write(const std::string& bytes)
    {
        write_file(dir.file("x.cal"), bytes);
        return dir.file("x.cal");
    }
    TempDir dir;
};

TEST_F(Cals, ImageMagickRasterEqualsThePage)
{
    const Page p = drawing(2703, 140);
    ASSERT_EQ(load_cals(write(make(p)).c_str(), &plan_rec()), 0);
    EXPECT_EQ(compare(plan_rec(), p), "");
    EXPECT_EQ(plan_rec().x_dpi, 200.0);
    EXPECT_EQ(plan_rec().page_count, 1);
    EXPECT_EQ(plan_rec().loaded, 1);
}

TEST_F(Cals, HeaderRules)
{
    const std::string file = make(drawing(100, 30));
    // Density 0 becomes 300 after the warning; the key may be spelt rdensity.
    test::driver().expect_msgbox(IDOK, "Unknown rdensity reset to default");
    ASSERT_EQ(load_cals(write(with_record(file, "rdensty", "RDENSITY: 0")).c_str(), &plan_rec()), 0);
    EXPECT_EQ(plan_rec().x_dpi, 300.0);
    EXPECT_EQ(test::driver().pending(), 0u);
    // Type 2 is refused (not handed to the TIFF reader).
    test::driver().expect_msgbox(IDOK, "Type 2 CALS not supported.");
    EXPECT_EQ(load_cals(write(with_record(file, "rtype", "rtype: 2")).c_str(), &plan_rec()), -1);
    test::driver().expect_msgbox(IDOK, "Unknown CALS not supported.");
    EXPECT_EQ(load_cals(write(with_record(file, "rtype", "dtype: 9")).c_str(), &plan_rec()), -1);
    // Not CALS: no rpelcnt, a short file, no file.
    EXPECT_EQ(load_cals(write(with_record(file, "rpelcnt", "notes: none")).c_str(), &plan_rec()), -2);
    EXPECT_EQ(load_cals(write(file.substr(0, 1000)).c_str(), &plan_rec()), -2);
    EXPECT_EQ(load_cals(dir.file("none.cal").c_str(), &plan_rec()), -2);
    // A size past the allocation limit.
    test::driver().expect_msgbox(IDOK, "Could not allocate memory for bitmap bytes.");
    EXPECT_EQ(load_cals(write(with_record(file, "rpelcnt", "rpelcnt: 2000000000,2000000000")).c_str(), &plan_rec()),
              -1);
    EXPECT_EQ(test::driver().pending(), 0u);
}

TEST_F(Cals, DataWithoutEofbAndWideLines)
{
    // A page wider than 65,534 pixels: changing elements past 16 bits.
    const std::string header = with_record(make(drawing(8, 8)), "rpelcnt", "rpelcnt: 70000,2");
    // Row 0: V0 on the white reference line runs to the row end.
    BitWriter w;
    w.put("1");
    // Row 1: H W0 B5, then V0 runs to the row end (white).
    w.put("001"), w.put("00110101"), w.put("0011"), w.put("1");
    const std::string file = header.substr(0, 2048) + w.bytes;
    ASSERT_EQ(load_cals(write(file).c_str(), &plan_rec()), 0);
    EXPECT_EQ(plan_rec().width, 70000);
    EXPECT_FALSE(tile_black(plan_rec(), 0, 0));
    EXPECT_FALSE(tile_black(plan_rec(), 69999, 0));
    for (int x : {0, 4})
        EXPECT_TRUE(tile_black(plan_rec(), x, 1)) << x;
    EXPECT_FALSE(tile_black(plan_rec(), 5, 1));
    EXPECT_FALSE(tile_black(plan_rec(), 69999, 1));
}

TEST(CodeTrees, EveryCodeIsALeafAndTheTreesRebuild)
{
    ASSERT_EQ(generate_huffmantree(), 1);
    ASSERT_EQ(generate_huffmantree(), 1);
    // Kraft sums: the run trees are complete except for the EOL region.
    for (TREE_SELECT which : {TREE_WHITE, TREE_BLACK}) {
        const CODETREE& t = huffmantree(which);
        int leaves = 0;
        for (const CODETREE_NODE& n : t.nodes)
            if (n.kind != CODE_INNER) {
                ++leaves;
                EXPECT_EQ(n.child[0] | n.child[1], 0);
            }
        EXPECT_EQ(leaves, 64 + 27 + 1 + 13);
    }
    CODETREE t;
    EXPECT_EQ(huffmantree_addcode(t, "", CODE_TERMINATING, 0), 0);
    EXPECT_EQ(huffmantree_addcode(t, "01", CODE_TERMINATING, 0), 1);
    EXPECT_EQ(huffmantree_addcode(t, "011", CODE_TERMINATING, 1), 0);  // runs through a code
    EXPECT_EQ(huffmantree_addcode(t, "0", CODE_TERMINATING, 1), 0);    // a prefix of a code
}

TEST(CodeTrees, PaintRunClearsExactlyItsPixels)
{
    const struct {
        unsigned from, to;
    } cases[] = {{0, 1}, {3, 5}, {7, 9}, {0, 32}, {5, 29}, {8, 16}, {15, 17}};
    for (const auto& c : cases) {
        std::uint8_t row[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        paint_run(row, c.from, c.to);
        for (unsigned x = 0; x < 32; ++x)
            EXPECT_EQ((row[x / 8] >> (7 - x % 8)) & 1, (x >= c.from && x < c.to) ? 0 : 1) << c.from << "-" << c.to;
    }
}

TEST(CodeTrees, Group4OneRowByVerticalZeroIsWhite)
{
    ASSERT_EQ(generate_huffmantree(), 1);
    MONO_PAGE page;
    ASSERT_TRUE(page.allocate(20, 2));
    const std::uint8_t data[] = {0xC0};  // V0 V0
    EXPECT_EQ(decode_group4(data, 1, page, 0, PAINT_BLACK_CODED), DECODE_FINISHED);
    EXPECT_EQ(page.bits, std::vector<std::uint8_t>(page.bits.size(), 0xFF));
    huffmantree_free_all();
    EXPECT_EQ(decode_group4(data, 1, page, 0, PAINT_BLACK_CODED), DECODE_UNRECOGNISED);
}

}  // namespace
