// The own bilevel TIFF reader against libtiff's tools and hand-made files.
#include <gtest/gtest.h>

#include "annotations/ccitt.h"
#include "annotations/planread.h"
#include "planimage_fixture.h"
#include "tests/support/driver.h"
#include "tests/support/temp_dir.h"

using namespace planfix;

namespace {

class TiffRead : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(generate_huffmantree(), 1); }
    void TearDown() override { plan_freetiles(); }

    // The page as an uncompressed MinIsBlack TIFF at 300 dpi ("base.tif").
    std::string base(const Page& p, const std::string& extra = "")
    {
        write_file(dir.file("page.pbm"), pbm_bytes(p));
        const std::string tif = dir.file("base.tif");
        EXPECT_TRUE(run("/usr/bin/pamtotiff -none -xresolution 300 -yresolution 300 " + extra + " " +
                        dir.file("page.pbm") + " > " + tif));
        return tif;
    }
    std::string write(const std::string& name, const std::string& bytes)
    {
        write_file(dir.file(name), bytes);
        return dir.file(name);
    }
    // Loads path expecting one message containing text; returns the result.
    int load_expecting(const std::string& path, const std::string& text, int page = 1)
    {
        test::driver().expect_msgbox(IDOK, text);
        const int r = load_tiff(path.c_str(), page, &plan_rec());
        EXPECT_EQ(test::driver().pending(), 0u) << text;
        return r;
    }

    TempDir dir;
};

TEST_F(TiffRead, EveryCompressionAndFillOrderEqualsThePage)
{
    const Page p = drawing(2703, 150);
    const std::string src = base(p);
    const struct {
        const char* options;
    } cases[] = {{"-c none"}, {"-c lzw"}, {"-c packbits"}, {"-c g4"}, {"-c none -f lsb2msb"}, {"-c g4 -f lsb2msb"},
                 {"-c none -r 7"}, {"-c lzw -r 7"}, {"-c packbits -r 7"}, {"-c g4 -r 7"}};
    for (const auto& c : cases) {
        const std::string out = dir.file("out.tif");
        ASSERT_TRUE(run(std::string("/usr/bin/tiffcp ") + c.options + " " + src + " " + out)) << c.options;
        ASSERT_EQ(load_tiff(out.c_str(), 1, &plan_rec()), 1) << c.options;
        EXPECT_EQ(compare(plan_rec(), p), "") << c.options;
        EXPECT_EQ(plan_rec().x_dpi, 300.0);
        EXPECT_EQ(plan_rec().page_count, 1);
        plan_freetiles();
    }
}

TEST_F(TiffRead, MinIsWhiteEqualsMinIsBlack)
{
    const Page p = drawing(700, 90);
    write_file(dir.file("page.pbm"), pbm_bytes(p));
    for (const char* photometric : {"-miniswhite", "-minisblack"})
        for (const char* compression : {"-none", "-g4", "-lzw", "-packbits"}) {
            const std::string out = dir.file("w.tif");
            ASSERT_TRUE(run(std::string("/usr/bin/pamtotiff -xresolution 200 -yresolution 200 ") + photometric + " " +
                            compression + " " + dir.file("page.pbm") + " > " + out));
            ASSERT_EQ(load_tiff(out.c_str(), 1, &plan_rec()), 1) << photometric << compression;
            EXPECT_EQ(compare(plan_rec(), p), "") << photometric << compression;
            plan_freetiles();
        }
}

TEST_F(TiffRead, ModifiedHuffmanEqualsThePage)
{
    const Page p = drawing(2703, 120);
    write_file(dir.file("page.pbm"), pbm_bytes(p));
    const std::string out = dir.file("mh.tif");
    ASSERT_TRUE(run("/usr/bin/python3 -c \"from PIL import Image; Image.open('" + dir.file("page.pbm") + "').save('" +
                    out + "', compression='tiff_ccitt', dpi=(300, 300))\""));
    ASSERT_EQ(load_tiff(out.c_str(), 1, &plan_rec()), 1);
    EXPECT_EQ(compare(plan_rec(), p), "");
}

TEST_F(TiffRead, PagesAreClampedToTheFile)
{
    const Page a = drawing(300, 40, 1), b = drawing(310, 41, 2), c = drawing(320, 42, 3);
    std::string names;
    int i = 0;
    for (const Page* p : {&a, &b, &c}) {
        const std::string pbm = dir.file("p" + std::to_string(i) + ".pbm");
        write_file(pbm, pbm_bytes(*p));
        const std::string tif = dir.file("p" + std::to_string(i++) + ".tif");
        ASSERT_TRUE(run("/usr/bin/pamtotiff -g4 -xresolution 300 -yresolution 300 " + pbm + " > " + tif));
        names += " " + tif;
    }
    const std::string multi = dir.file("multi.tif");
    ASSERT_TRUE(run("/usr/bin/tiffcp" + names + " " + multi));
    const struct {
        int ask, got;
        const Page* page;
    } cases[] = {{0, 1, &a}, {2, 2, &b}, {5, 3, &c}};
    for (const auto& k : cases) {
        ASSERT_EQ(load_tiff(multi.c_str(), k.ask, &plan_rec()), 1);
        EXPECT_EQ(plan_rec().page, k.got);
        EXPECT_EQ(plan_rec().page_count, 3);
        EXPECT_EQ(plan_rec().multi_page, 1);
        EXPECT_EQ(compare(plan_rec(), *k.page), "") << k.ask;
        plan_freetiles();
    }
}

TEST_F(TiffRead, GroupThreeAndPredictorAreRefused)
{
    const std::string src = base(drawing(200, 30));
    const std::string g3 = dir.file("g3.tif"), lzw = dir.file("lzw.tif");
    ASSERT_TRUE(run("/usr/bin/tiffcp -c g3 " + src + " " + g3));
    EXPECT_EQ(load_expecting(g3, "CCITT Group 3 (2d) Fax compression not supported."), 0);
    ASSERT_TRUE(run("/usr/bin/tiffcp -c lzw " + src + " " + lzw));
    ASSERT_TRUE(run("/usr/bin/tiffset -s 317 2 " + lzw));
    EXPECT_EQ(load_expecting(lzw, "LZW with Predictor not supported."), 0);
    EXPECT_EQ(plan_rec().loaded, 0);
    EXPECT_TRUE(plan_rec().tiles.empty());
}

TEST_F(TiffRead, ResolutionsAndUnits)
{
    const std::string strip(4, '\0');
    Ifd ifd = bilevel(8, 4, 1, strip);
    ifd.entries[6] = {282, 5, 1, {1016, 10}};
    ASSERT_EQ(load_tiff(write("r.tif", build_tiff({ifd})).c_str(), 1, &plan_rec()), 1);
    EXPECT_EQ(plan_rec().x_dpi, 101.0);  // the integer quotient
    EXPECT_EQ(plan_rec().y_dpi, 300.0);
    ifd.entries.push_back({296, 3, 1, {3}});
    ASSERT_EQ(load_tiff(write("c.tif", build_tiff({ifd})).c_str(), 1, &plan_rec()), 1);
    EXPECT_DOUBLE_EQ(plan_rec().y_dpi, 300 * 2.540005083);
    ifd.entries.back().values = {1};
    EXPECT_EQ(load_expecting(write("n.tif", build_tiff({ifd})), "Invalid ResolutionUnit."), 0);
    ifd.entries.pop_back();
    ifd.entries[6] = {282, 4, 1, {300}};  // not a RATIONAL: missing
    EXPECT_EQ(load_expecting(write("x.tif", build_tiff({ifd})), "Could not find XResolution."), 0);
    ifd.entries[6] = {282, 5, 1, {300, 0}};
    EXPECT_EQ(load_expecting(write("z.tif", build_tiff({ifd})), "Rational value with 0 denominator."), 0);
}

TEST_F(TiffRead, StripHazardsEndInTheirMessageOrAreBounded)
{
    // Uncompressed, MinIsWhite: 0 = white; an 8 x 4 page of one byte a row.
    const std::string strip = std::string("\x80\x40\x20\x10", 4);
    Ifd ifd = bilevel(8, 4, 1, strip);
    // RowsPerStrip 0 and 2^32 - 1 both give one strip.
    for (std::uint32_t rows : {0u, 0xFFFFFFFFu}) {
        Ifd k = ifd;
        k.entries.push_back({278, 4, 1, {rows}});
        ASSERT_EQ(load_tiff(write("rows.tif", build_tiff({k})).c_str(), 1, &plan_rec()), 1) << rows;
        for (int y = 0; y < 4; ++y)
            EXPECT_TRUE(tile_black(plan_rec(), y, y));
        EXPECT_FALSE(tile_black(plan_rec(), 1, 0));
    }
    // Two strips asked for, one offset given.
    Ifd shortarr = ifd;
    shortarr.entries.push_back({278, 4, 1, {2}});
    EXPECT_EQ(load_expecting(write("s.tif", build_tiff({shortarr})), "Could not find StripOffsets."), 0);
    // ImageWidth stored as a RATIONAL counts as missing.
    Ifd wrongtype = ifd;
    wrongtype.entries[0] = {256, 5, 1, {8, 1}};
    EXPECT_EQ(load_expecting(write("t.tif", build_tiff({wrongtype})), "Could not find ImageWidth."), 0);
    // A page past the allocation limit.
    Ifd huge = ifd;
    huge.entries[0].values = {0x7FFF0000u};
    huge.entries[1].values = {0x7FFF0000u};
    EXPECT_EQ(load_expecting(write("h.tif", build_tiff({huge})), "Could not allocate memory for bitmap bytes."), 0);
    // An IFD chain that comes back to itself ends at the repeat.
    std::string looped = build_tiff({ifd});
    const std::uint32_t first = static_cast<std::uint8_t>(looped[4]) | static_cast<std::uint8_t>(looped[5]) << 8;
    looped = build_tiff({ifd}, first);
    ASSERT_EQ(load_tiff(write("loop.tif", looped).c_str(), 3, &plan_rec()), 1);
    EXPECT_EQ(plan_rec().page_count, 1);
    // A strip count past the end of the file is read as far as it goes.
    Ifd longcount = ifd;
    longcount.entries[5].values = {0xFFFFFF00u};
    EXPECT_EQ(load_tiff(write("lc.tif", build_tiff({longcount})).c_str(), 1, &plan_rec()), 1);
    // Values past the end of the file are not read.
    Ifd farvalues = ifd;
    farvalues.entries.push_back({305, 2, 0x40000000u, {}});
    std::string bytes = build_tiff({farvalues});
    EXPECT_EQ(load_expecting(write("fv.tif", bytes), "Could not read"), 0);
    // Not a TIFF at all.
    EXPECT_EQ(load_expecting(write("bad.tif", "XX\x2a"), "Invalid byte order."), 0);
    EXPECT_EQ(load_expecting(write("short.tif", "I"), "Could not read byte order."), 0);
}

TEST_F(TiffRead, PackBitsRunsAreClippedAtTheRowEnd)
{
    // Width 8 (one data byte a row), MinIsBlack: a repeat of 0xFF for 100
    // bytes fills row 0 only; the literal 0x0F is row 1.
    std::string strip;
    strip += static_cast<char>(-99);
    strip += '\xFF';
    strip += '\x00';
    strip += '\x0F';
    ASSERT_EQ(load_tiff(write("pb.tif", build_tiff({bilevel(8, 3, 32773, strip, 1)})).c_str(), 1, &plan_rec()), 1);
    for (int x = 0; x < 8; ++x) {
        EXPECT_FALSE(tile_black(plan_rec(), x, 0));
        EXPECT_EQ(tile_black(plan_rec(), x, 1), x < 4) << x;
        EXPECT_FALSE(tile_black(plan_rec(), x, 2));
    }
}

// Codes at the widths the reader expects (early change).
std::string lzw_codes(const std::vector<std::uint32_t>& codes)
{
    BitWriter w;
    int width = 9;
    std::uint32_t next = 258;
    bool first = true;
    for (std::uint32_t c : codes) {
        w.put(c, width);
        if (c == 256) {
            width = 9, next = 258, first = true;
            continue;
        }
        if (c == 257)
            break;
        if (!first && next < 4096) {
            ++next;
            width = next >= 2047 ? 12 : next >= 1023 ? 11 : next >= 511 ? 10 : 9;
        }
        first = false;
    }
    return w.bytes;
}

TEST_F(TiffRead, LzwHazards)
{
    // KwKwK: 'A', then the code being defined (258) gives "AA"; then the
    // end. Width 24: one row of three bytes, MinIsBlack.
    const std::string kwk = lzw_codes({256, 0x0F, 258, 257});
    ASSERT_EQ(load_tiff(write("k.tif", build_tiff({bilevel(24, 2, 5, kwk, 1)})).c_str(), 1, &plan_rec()), 1);
    for (int x = 0; x < 24; ++x)
        EXPECT_EQ(tile_black(plan_rec(), x, 0), x % 8 < 4) << x;
    // No end-of-information, and more data than the page holds: bounded.
    std::vector<std::uint32_t> many = {256};
    for (int i = 0; i < 3000; ++i)
        many.push_back(0xFF);
    ASSERT_EQ(load_tiff(write("m.tif", build_tiff({bilevel(8, 4, 5, lzw_codes(many), 1)})).c_str(), 1, &plan_rec()),
              1);
    EXPECT_FALSE(tile_black(plan_rec(), 0, 3));
    // A table that fills up without Clear, on a page large enough to take it.
    std::vector<std::uint32_t> full = {256};
    for (int i = 0; i < 3900; ++i)
        full.push_back(0x00);
    EXPECT_EQ(load_expecting(write("f.tif", build_tiff({bilevel(8, 5000, 5, lzw_codes(full), 1)})),
                             "LZW code table full without Clear code."),
              0);
    // A code far beyond the table.
    EXPECT_EQ(load_expecting(write("i.tif", build_tiff({bilevel(8, 4, 5, lzw_codes({256, 1, 400}), 1)})),
                             "Invalid LZW code."),
              0);
}

TEST_F(TiffRead, HuffmanCodeHazards)
{
    // Group 4, width 8: row 0 is H W2 B2 then V0 (pixels 2 and 3 black);
    // row 1 H W6 B0 leaves a0 at 6, and VL3 would put a1 at 5, left of a0.
    BitWriter w;
    w.put("001"), w.put("0111"), w.put("11"), w.put("1");
    w.put("001"), w.put("1110"), w.put("0000110111"), w.put("0000010");
    EXPECT_EQ(load_expecting(write("g4.tif", build_tiff({bilevel(8, 4, 4, w.bytes)})),
                             "imported only up until unrecognized Huffman code"),
              1);
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(tile_black(plan_rec(), x, 0), x == 2 || x == 3) << x;
    // More rows than the page: decoding stops at the last row.
    BitWriter rows;
    for (int i = 0; i < 40; ++i)
        rows.put("001"), rows.put("0111"), rows.put("11"), rows.put("1");
    ASSERT_EQ(load_tiff(write("rows.tif", build_tiff({bilevel(8, 3, 4, rows.bytes)})).c_str(), 1, &plan_rec()), 1);
    EXPECT_TRUE(tile_black(plan_rec(), 3, 2));
    // A run past the width fails the load.
    BitWriter wide;
    wide.put("001"), wide.put("1011"), wide.put("0011");  // W4 B5 on width 8
    EXPECT_EQ(load_expecting(write("wide.tif", build_tiff({bilevel(8, 2, 4, wide.bytes)})),
                             "Run length is greater than ImageWidth."),
              0);
    // Modified Huffman with an EOL inside: row 0 kept, then the warning.
    BitWriter mh;
    mh.put("0111"), mh.put("11"), mh.put("0111");  // W2 B2 W2 = 6
    mh.put(0, 8 - mh.used);
    mh.put("000000000001");
    EXPECT_EQ(load_expecting(write("mh.tif", build_tiff({bilevel(6, 3, 2, mh.bytes)})),
                             "imported only up until unrecognized Huffman code"),
              1);
    EXPECT_TRUE(tile_black(plan_rec(), 2, 0));
    EXPECT_FALSE(tile_black(plan_rec(), 2, 1));
}

TEST_F(TiffRead, FillOrderTwoIsBitReversedData)
{
    const std::string src = base(drawing(400, 60));
    const std::string a = dir.file("a.tif"), b = dir.file("b.tif");
    ASSERT_TRUE(run("/usr/bin/tiffcp -c g4 " + src + " " + a));
    ASSERT_TRUE(run("/usr/bin/tiffcp -c g4 -f lsb2msb " + src + " " + b));
    ASSERT_EQ(load_tiff(a.c_str(), 1, &plan_rec()), 1);
    PLAN_TILES first = std::move(plan_rec().tiles);
    ASSERT_EQ(load_tiff(b.c_str(), 1, &plan_rec()), 1);
    ASSERT_EQ(first.size(), plan_rec().tiles.size());
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(first[i].bits, plan_rec().tiles[i].bits);
}

TEST_F(TiffRead, MissingFileIsReported)
{
    EXPECT_EQ(load_expecting(dir.file("none.tif"), "The following file could not be opened:\n"), 0);
}

}  // namespace
