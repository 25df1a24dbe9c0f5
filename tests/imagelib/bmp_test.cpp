/*
 * Reads BMP files from memory and compares codes, sizes and pixels with a picture obtained another
 * way. The fixture cases have command-line tools write the file in a temporary directory and take
 * the reference from bmptopnm or the source picture. The other cases lay out tiny files field by
 * field with Bmp and derive the expected pixels from table indices with rgb_of. Except for the
 * size query, reads go through read_bmp.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "imagelib/imagelib.h"
#include "imagelib/isdib.h"
#include "imagelib/isio.h"
#include "tests/imagelib/tools.h"

using namespace ImgSource;
using imgtest::quote;
using imgtest::Read;
using imgtest::run;

namespace {

Read read_bmp(const std::string& file, std::uint32_t bits, std::uint32_t flags)
{
    CISIO_Memory src(file.data(), file.size());
    return imgtest::read_with(
        [&](Read& r) { return IS40_ReadBMP(&src, &r.width, &r.height, bits, r.palette, flags); });
}

// Low byte first, made with shifts so the host's byte order has no say: 300 gives 2C 01. The
// braces build the string from a list, which keeps zero bytes.
std::string le16(std::uint32_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
std::string le32(std::uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }

// A file with a 40-byte header (or `header_size` in its size field).
struct Bmp {
    // Signed, because a negative height marks rows stored from the top; bytes() writes the two's
    // complement pattern, so -2 becomes FE FF FF FF.
    std::int32_t width = 2, height = 2;
    std::uint32_t bits = 8, compression = 0, colours_used = 0, size_image = 0, header_size = 40;
    std::int64_t off_bits = -1;  // -1: straight after the table
    std::string table, pixels, gap;

    std::string bytes() const
    {
        // These fields take 40 bytes whatever header_size says, so another size there changes one
        // field and moves nothing.
        std::string info = le32(header_size) + le32(static_cast<std::uint32_t>(width)) +
                           le32(static_cast<std::uint32_t>(height)) + le16(1) + le16(bits) + le32(compression) +
                           le32(size_image) + le32(2835) + le32(2835) + le32(colours_used) + le32(0);
        // 54 is the 14-byte file header plus the 40 bytes of info. Four table entries and no gap
        // put the pixels at 54 + 16 = 70.
        const std::uint32_t off = off_bits < 0 ? static_cast<std::uint32_t>(54 + table.size() + gap.size())
                                                : static_cast<std::uint32_t>(off_bits);
        return "BM" + le32(0) + le32(0) + le32(off) + info + table + gap + pixels;
    }
};

// Four colours: entry i has blue 10 i, green 20 i, red 30 i.
std::string four_colours()
{
    std::string t;
    for (int i = 0; i < 4; ++i)
        t += {static_cast<char>(10 * i), static_cast<char>(20 * i), static_cast<char>(30 * i), 0};
    return t;
}

// A 2 x 2 RLE8 file of the four colours.
Bmp rle8_2x2(const std::string& runs)
{
    Bmp b;
    b.compression = 1;
    b.table = four_colours();
    b.colours_used = 4;
    b.pixels = runs;
    return b;
}

std::vector<unsigned char> rgb_of(std::initializer_list<int> indices)
{
    // Red comes first here, the reverse of the table: index 2 gives 60, 40, 20. Indices are listed
    // from the top row down, while a bottom-up file stores its last row first.
    std::vector<unsigned char> out;
    for (int i : indices)
        out.insert(out.end(), {static_cast<unsigned char>(30 * i), static_cast<unsigned char>(20 * i),
                               static_cast<unsigned char>(10 * i)});
    return out;
}

class BmpTest : public ::testing::Test {
protected:
    // At 29 pixels a row needs padding at 24, 8 and 4 bits (87 to 88, 29 to 32 and 15 to 16
    // bytes), so mistakes in row length show up.
    static constexpr int W = 29;
    static constexpr int H = 11;
    TempDir dir;
    std::string ppm;

    void SetUp() override
    {
        ppm = dir.file("pic.ppm");
        imgtest::write_ppm(ppm, W, H, imgtest::pattern_rgb(W, H));
    }
    // The picture reduced for a depth: 2, 16 or 40 colours, or as it is.
    std::string source_for(int bits)
    {
        const std::string out = dir.file("src" + std::to_string(bits) + ".ppm");
        // The colours are reduced first so that they fit the table of the depth ppmtobmp is asked
        // for.
        if (bits == 1)
            EXPECT_TRUE(run("ppmtopgm " + quote(ppm) + " | pgmtopbm | ppmtoppm > " + quote(out)));
        else if (bits == 4)
            EXPECT_TRUE(run("pnmquant 16 " + quote(ppm) + " > " + quote(out)));
        else if (bits == 8)
            EXPECT_TRUE(run("pnmquant 40 " + quote(ppm) + " > " + quote(out)));
        else
            return ppm;
        return out;
    }
    imgtest::Pnm bmptopnm(const std::string& bmp)
    {
        const std::string out = dir.file("back.ppm");
        // ppmtoppm is needed because bmptopnm writes PBM or PGM for pictures without colour, and
        // the comparisons count on three bytes a pixel.
        EXPECT_TRUE(run("bmptopnm " + quote(bmp) + " | ppmtoppm > " + quote(out)));
        imgtest::Pnm p;
        EXPECT_TRUE(imgtest::read_pnm(out, p));
        return p;
    }
    // Compares every result kind of one file with the tool's decode.
    void check_all(const std::string& path, int file_bits) { check_all(path, file_bits, bmptopnm(path)); }
    // Reads the file as DIB, RGB, RGBA and, up to 8 bits, as indices, against one reference. A
    // failed ASSERT leaves just this function, not the test that called it.
    void check_all(const std::string& path, int file_bits, const imgtest::Pnm& expected)
    {
        const std::string file = read_file(path);
        const Read dib = read_bmp(file, 24, IS40_BMP_DIB);
        EXPECT_EQ(dib.code, 0);
        EXPECT_EQ(dib.width, static_cast<std::uint32_t>(W));
        EXPECT_EQ(dib.height, static_cast<std::uint32_t>(H));
        EXPECT_EQ(imgtest::dib_to_rgb(dib.bytes), expected.pixels);

        const Read rgb = read_bmp(file, 24, 0);
        EXPECT_EQ(rgb.code, 0);
        EXPECT_EQ(rgb.bytes, expected.pixels);

        const Read rgba = read_bmp(file, 32, 0);
        ASSERT_EQ(rgba.bytes.size(), static_cast<std::size_t>(W) * H * 4);
        for (int i = 0; i < W * H; ++i) {
            EXPECT_EQ(std::memcmp(&rgba.bytes[4 * i], &expected.pixels[3 * i], 3), 0);
            EXPECT_EQ(rgba.bytes[4 * i + 3], 255);
        }
        if (file_bits > 8)
            return;
        const Read idx = read_bmp(file, 8, 0);
        EXPECT_EQ(idx.code, 0);
        ASSERT_EQ(idx.bytes.size(), static_cast<std::size_t>(W) * H);
        // The order of the table is the writing tool's choice, so the indices are turned into
        // colours before comparing.
        std::vector<unsigned char> through;
        for (unsigned char i : idx.bytes)
            through.insert(through.end(), {idx.palette[i].rgbRed, idx.palette[i].rgbGreen, idx.palette[i].rgbBlue});
        EXPECT_EQ(through, expected.pixels);
        // One-bit output is given for 1-bit files; 4- and 8-bit files are refused with 28.
        EXPECT_EQ(read_bmp(file, 1, 0).code, file_bits == 1 ? 0 : 28);
    }
};

TEST_F(BmpTest, PpmtobmpFilesOfEveryDepthEqualBmptopnm)
{
    for (int bits : {1, 4, 8, 24})
        for (const char* kind : {"-windows", "-os2"}) {
            SCOPED_TRACE(std::to_string(bits) + kind);
            const std::string bmp = dir.file("x.bmp");
            ASSERT_TRUE(run("ppmtobmp " + std::string(kind) + " -bpp " + std::to_string(bits) + " " +
                            quote(source_for(bits)) + " > " + quote(bmp)));
            check_all(bmp, bits);
        }
}

// bmptopnm refuses ImageMagick's runs over an odd width's row padding, so
// the picture given to ImageMagick is the reference.
TEST_F(BmpTest, ImageMagickRle8EqualsItsSourceAndKeepsItsRunsInTheDIB)
{
    const std::string bmp = dir.file("rle.bmp");
    // BMP3: asks for the 40-byte header; ImageMagick's longer ones of 108 or 124 bytes would be
    // refused with code 6.
    ASSERT_TRUE(run("convert " + quote(source_for(8)) + " -type palette -compress RLE BMP3:" + quote(bmp)));
    const std::string file = read_file(bmp);
    // Byte 30 is the low byte of the compression field (14 + 16). If the tool had stored plain
    // rows, the test would prove nothing about runs.
    ASSERT_EQ(file[30], 1);  // compressed
    imgtest::Pnm source;
    ASSERT_TRUE(imgtest::read_pnm(source_for(8), source));
    check_all(bmp, 8, source);
    const Read dib = read_bmp(file, 24, IS40_BMP_DIB);
    BITMAPINFOHEADER h{};
    ASSERT_TRUE(ISReadDIBHeader(dib.bytes.data(), h));
    EXPECT_EQ(h.biCompression, 1u);
}

TEST_F(BmpTest, PadFlagKeepsStoredOrderOfTrueColourFilesOnly)
{
    const std::string bmp = dir.file("x.bmp");
    ASSERT_TRUE(run("ppmtobmp -bpp 24 " + quote(ppm) + " > " + quote(bmp)));
    const imgtest::Pnm expected = bmptopnm(bmp);
    const Read r = read_bmp(read_file(bmp), 24, IS40_BMP_PAD_ROWS);
    const std::size_t stride = (W * 3 + 3) / 4 * 4;
    ASSERT_EQ(r.bytes.size(), stride * H);
    // Stored order is blue, green, red, hence 2 - c on the expected side. Each row starts at a
    // multiple of 88, the 87 bytes rounded up to four.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(r.bytes[y * stride + 3 * x + c], expected.pixels[(y * W + x) * 3 + 2 - c]);
}

TEST(BmpBuilt, TopDownFileReadsLikeBottomUpAndTheDIBKeepsItsOrder)
{
    Bmp up;
    up.table = four_colours();
    up.colours_used = 4;
    // Two index bytes and two of padding a row. The explicit length 8 is needed because the
    // literal holds zero bytes that would end it.
    up.pixels = std::string("\x01\x02\0\0\x03\x00\0\0", 8);  // bottom row first
    Bmp down = up;
    down.height = -2;
    down.pixels = std::string("\x03\x00\0\0\x01\x02\0\0", 8);
    for (std::uint32_t bits : {24u, 8u}) {
        const Read a = read_bmp(up.bytes(), bits, 0);
        const Read b = read_bmp(down.bytes(), bits, 0);
        EXPECT_EQ(a.code, 0);
        EXPECT_EQ(b.code, 0);
        EXPECT_EQ(a.bytes, b.bytes);
        EXPECT_EQ(b.height, 2u);
    }
    EXPECT_EQ(read_bmp(up.bytes(), 24, 0).bytes, rgb_of({3, 0, 1, 2}));
    const Read dib = read_bmp(down.bytes(), 24, IS40_BMP_DIB);
    EXPECT_EQ(static_cast<std::int32_t>(dib.height), -2);
    // Past the 40-byte header and the 16-byte table lie the 8 row bytes, in the file's own order.
    EXPECT_EQ(std::string(dib.bytes.begin() + 40 + 16, dib.bytes.begin() + 40 + 24), down.pixels);
}

TEST(BmpBuilt, Rle4RunsAbsoluteRunsDeltaAndEndOfLine)
{
    Bmp b;
    b.width = 6;
    b.height = 3;
    b.bits = 4;
    b.compression = 2;
    b.table = four_colours();
    b.colours_used = 4;
    // Bottom row: a run of 3 (1,2,1), an absolute run of 3 (3,0,1), end of
    // line; middle row: end of line at once; top row: a delta of 2 to the
    // right, a run of 2 of colour 3, end of bitmap.
    b.pixels = std::string("\x03\x12\x00\x03\x30\x10\x00\x00", 8) + std::string("\x00\x00", 2) +
               std::string("\x00\x02\x02\x00\x02\x33\x00\x01", 8);
    const Read r = read_bmp(b.bytes(), 24, 0);
    EXPECT_EQ(r.code, 0);
    // Listed from the top row. Pixels passed over by the delta or left by the early end of line
    // come out as index 0.
    EXPECT_EQ(r.bytes, rgb_of({0, 0, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 1, 3, 0, 1}));
    const Read idx = read_bmp(b.bytes(), 8, 0);
    EXPECT_EQ(idx.bytes, (std::vector<unsigned char>{0, 0, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 1, 3, 0, 1}));
    // The packed DIB keeps the runs and the same picture.
    EXPECT_EQ(imgtest::dib_to_rgb(read_bmp(b.bytes(), 24, IS40_BMP_DIB).bytes), r.bytes);
}

TEST(BmpBuilt, RleWithoutEndOfBitmapKeepsWhatWasDecodedWithCode3)
{
    const Bmp b = rle8_2x2(std::string("\x02\x02\x00\x00", 4));
    const Read r = read_bmp(b.bytes(), 24, 0);
    EXPECT_EQ(r.code, 3);
    // The runs stop after the bottom row, so the top row stays at index 0 while the finished row
    // is kept.
    EXPECT_EQ(r.bytes, rgb_of({0, 0, 2, 2}));
}

TEST(BmpBuilt, PackedDIBOfRleClampsItsImageSizeToTheBytesPresent)
{
    Bmp b = rle8_2x2(std::string("\x02\x02\x00\x00\x02\x01\x00\x01", 8));
    // The field claims 100000 bytes where 8 follow; code that relied on it unclamped would run
    // past the block.
    b.size_image = 100000;
    const Read r = read_bmp(b.bytes(), 24, IS40_BMP_DIB);
    EXPECT_EQ(r.code, 0);
    BITMAPINFOHEADER h{};
    ASSERT_TRUE(ISReadDIBHeader(r.bytes.data(), h));
    EXPECT_EQ(h.biSizeImage, 8u);
    EXPECT_EQ(imgtest::dib_to_rgb(r.bytes), rgb_of({1, 1, 2, 2}));
}

TEST(BmpBuilt, PixelDataPositionFollowsBfOffBits)
{
    Bmp b;
    b.width = 1;
    b.height = 1;
    b.table = four_colours();
    b.colours_used = 4;
    b.pixels = std::string("\x02\0\0\0", 4);
    // The pixels sit at 70. Offsets 0 and 30 point into the headers, yet colour 2 is expected, so
    // they must be taken as straight after the table.
    for (std::int64_t off : {-1, 0, 14 + 16}) {  // exact, 0, 14 + the table
        b.off_bits = off;
        EXPECT_EQ(read_bmp(b.bytes(), 24, 0).bytes, rgb_of({2})) << off;
    }
    for (std::int64_t off : {-1, 14, 54}) {
        b.off_bits = off;
        EXPECT_EQ(imgtest::dib_to_rgb(read_bmp(b.bytes(), 24, IS40_BMP_DIB).bytes), rgb_of({2})) << off;
    }
    b.off_bits = -1;
    // The pixels move to 76. The gap bytes are index 1, so a reader that ignored the offset would
    // show the wrong colour.
    b.gap = std::string("\x01\x01\x01\x01\x01\x01", 6);  // a gap, then the pixels
    EXPECT_EQ(read_bmp(b.bytes(), 24, 0).bytes, rgb_of({2}));
    EXPECT_EQ(imgtest::dib_to_rgb(read_bmp(b.bytes(), 24, IS40_BMP_DIB).bytes), rgb_of({2}));
    // A gap that the file does not hold.
    b.pixels.clear();
    // The file is now 76 bytes long, so 5000 lies far past its end.
    b.off_bits = 5000;
    EXPECT_EQ(read_bmp(b.bytes(), 24, IS40_BMP_DIB).code, 6);
}

TEST(BmpBuilt, RefusedFilesGiveTheirCodes)
{
    Bmp good;
    good.table = four_colours();
    good.colours_used = 4;
    good.pixels = std::string(8, '\x01');
    struct Case {
        const char* what;
        Bmp file;
        std::uint32_t bits, flags;
        std::int32_t code;
    };
    std::vector<Case> cases;
    auto add = [&](const char* what, auto change, std::uint32_t bits, std::uint32_t flags, std::int32_t code) {
        Bmp f = good;
        change(f);
        cases.push_back({what, f, bits, flags, code});
    };
    for (std::uint32_t flags : {0u, IS40_BMP_DIB})
        for (std::uint32_t bits : {8u, 24u}) {
            add("108-byte header", [](Bmp& f) { f.header_size = 108; }, bits, flags, 6);
            add("124-byte header", [](Bmp& f) { f.header_size = 124; }, bits, flags, 6);
            add("negative width", [](Bmp& f) { f.width = -2; }, bits, flags, 6);
            add("no rows", [](Bmp& f) { f.height = 0; }, bits, flags, 6);
            add("more colours than the depth holds", [](Bmp& f) { f.colours_used = 300; }, bits, flags, 6);
            add("top-down RLE", [](Bmp& f) { f.compression = 1; f.height = -2; }, bits, flags, 6);
        }
    add("RLE4 with 8 bits", [](Bmp& f) { f.compression = 2; }, 24, 0, 6);
    add("compression 4", [](Bmp& f) { f.compression = 4; }, 24, 0, 6);
    // Here the request is at fault, not the file: a depth of 4 gives 5, and 1 bit from an 8-bit
    // file gives 28.
    add("bits 4 asked", [](Bmp&) {}, 4, 0, 5);
    add("8-bit file at 1 bit", [](Bmp&) {}, 1, 0, 28);
    // 200 entries need 800 bytes and the file has 16 of them, so the code is 3, for a short file.
    add("truncated table", [](Bmp& f) { f.colours_used = 200; f.pixels.clear(); }, 24, 0, 3);
    for (const Case& c : cases) {
        const Read r = read_bmp(c.file.bytes(), c.bits, c.flags);
        EXPECT_EQ(r.code, c.code) << c.what << " bits " << c.bits << " flags " << c.flags;
        // Unlike runs that break off, none of these leaves rows to keep.
        EXPECT_TRUE(r.bytes.empty()) << c.what;
    }
    EXPECT_EQ(read_bmp("BX" + good.bytes().substr(2), 24, 0).code, 6);
    EXPECT_EQ(read_bmp("BM", 24, 0).code, 3);
    // The unchanged file reads with 0, so the refusals above come from the changes.
    EXPECT_EQ(read_bmp(good.bytes(), 8, 0).code, 0);
}

TEST(BmpBuilt, DimsReportStoredSizeAndResolution)
{
    Bmp b;
    b.height = -2;
    b.table = four_colours();
    b.colours_used = 4;
    const std::string file = b.bytes();
    CISIO_Memory src(file.data(), file.size());
    std::uint32_t w = 0, h = 0, bits = 0;
    IS40_RESOLUTION res;
    ASSERT_TRUE(IS40_GetBMPDims(&src, &w, &h, &bits, &res, 0));
    EXPECT_EQ(w, 2u);
    EXPECT_EQ(static_cast<std::int32_t>(h), -2);
    EXPECT_EQ(bits, 8u);
    EXPECT_EQ(res.x, 2835.0);
    EXPECT_EQ(res.unit, 2u);
}

TEST_F(BmpTest, TruncatedCopiesReturnCodesWithoutACrash)
{
    const std::string bmp = dir.file("rle.bmp");
    ASSERT_TRUE(run("convert " + quote(source_for(8)) + " -type palette -compress RLE BMP3:" + quote(bmp)));
    const std::string file = read_file(bmp);
    // Lengths 0, 3, 6 and so on cut the file inside its headers, table and runs. A short file may
    // give 3 but not 6, the code of a refused header.
    for (std::size_t n = 0; n < file.size(); n += 3)
        for (std::uint32_t bits : {8u, 24u}) {
            const Read r = read_bmp(file.substr(0, n), bits, 0);
            EXPECT_TRUE(r.code == 0 || r.code == 3) << n;
            const Read d = read_bmp(file.substr(0, n), 24, IS40_BMP_DIB);
            EXPECT_TRUE(d.code == 0 || d.code == 3) << n;
        }
}

}  // namespace
