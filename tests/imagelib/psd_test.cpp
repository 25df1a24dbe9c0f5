/*
 * Checks IS40_ReadPSD, IS40_GetPSDDims and the PackBits row decoder. Most documents come from
 * ImageMagick through PsdTest::make(), which also supplies the expected pixels; psd_bytes() builds
 * small ones by hand where the header or the data must have exact values. Other cases take a good
 * document and change one header byte or cut its end off. Several documents are also written to
 * disk and read through imgtest::generic_read, which must agree with the direct read or report the
 * expected code.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "imagelib/imagelib.h"
#include "imagelib/isio.h"
#include "imagelib/ispsd.h"
#include "tests/imagelib/tools.h"

using namespace ImgSource;
using imgtest::quote;
using imgtest::Read;
using imgtest::run;

namespace {

// Reads from memory, with the palette going into the returned Read. The memory source refers to
// the caller's string and is gone when this returns.
Read read_psd(const std::string& file, std::uint32_t bits, std::uint32_t flags)
{
    CISIO_Memory src(file.data(), file.size());
    return imgtest::read_with(
        [&](Read& r) { return IS40_ReadPSD(&src, &r.width, &r.height, bits, r.palette, flags); });
}

// High byte first, the order PSD files use. Only the low 16 bits are written: 0x1234 becomes 0x12,
// 0x34.
void put16(std::string& s, std::uint32_t v)
{
    s += static_cast<char>(v >> 8);
    s += static_cast<char>(v);
}
void put32(std::string& s, std::uint32_t v)
{
    put16(s, v >> 16);
    put16(s, v & 0xFFFF);
}

// A document made by hand: header, the given colour-mode data and
// resources, no layers, then the image data as given.
std::string psd_bytes(std::uint16_t mode, std::uint16_t depth, std::uint16_t channels, std::uint32_t w,
                      std::uint32_t h, const std::string& colour_data, const std::string& resources,
                      std::uint16_t compression, const std::string& data)
{
    // Some tests change bytes by position, so the offsets matter: version at 4, channels at 12,
    // height at 14, width at 18, depth at 22, mode at 24. The colour data's length follows at 26
    // and, when there is no colour data, the length of the resources at 30.
    std::string s = "8BPS";
    put16(s, 1);
    s.append(6, '\0');
    put16(s, channels);
    // Height goes before width in the file, the reverse of the order of this function's
    // parameters.
    put32(s, h);
    put32(s, w);
    put16(s, depth);
    put16(s, mode);
    // The lengths are taken from the strings, so this section and the next always match their
    // declared size. A wrong length has to be patched in afterwards.
    put32(s, static_cast<std::uint32_t>(colour_data.size()));
    s += colour_data;
    put32(s, static_cast<std::uint32_t>(resources.size()));
    s += resources;
    put32(s, 0);
    put16(s, compression);
    // The data goes in untouched; for compressed data the caller would have to supply the table of
    // row lengths too.
    return s + data;
}

// At 13 pixels wide a 1-bit row takes two bytes, three bits of the second unused, and a 24-bit row
// of 39 bytes needs padding in a DIB.
class PsdTest : public ::testing::Test {
protected:
    static constexpr int W = 13;
    static constexpr int H = 7;
    TempDir dir;
    std::string ppm;

    void SetUp() override
    {
        ppm = dir.file("pic.ppm");
        imgtest::write_ppm(ppm, W, H, imgtest::pattern_rgb(W, H));
    }
    // ImageMagick's document of the picture and its own decode of it (the
    // stored values, not unblended from white). Options starting "Palette"
    // make the document of a GIF of the picture in 16 colours, which
    // ImageMagick keeps colour-mapped (and does not read back: the GIF's
    // pixels are the reference); "Bilevel" of a PBM of it.
    bool make(const std::string& options, std::string& file, imgtest::Pnm& expected)
    {
        // Both names are used again on every call. That works because the document and the
        // expected pixels are loaded into the caller's variables before returning.
        const std::string psd = dir.file("x.psd"), back = dir.file("back.ppm");
        std::string input = ppm, rest = options;
        bool decode = true;
        if (options.rfind("Palette", 0) == 0) {
            input = dir.file("q.gif");
            // Skips the 7 letters of the prefix; "Bilevel" is also 7 letters long, so the same
            // number serves below.
            rest = options.substr(7);
            decode = false;
            // back now holds the picture in 16 colours. With decode false it is not overwritten,
            // so it is what gets loaded as the expected pixels at the end.
            if (!run("pnmquant 16 " + quote(ppm) + " > " + quote(back)) ||
                !run("pamtogif " + quote(back) + " > " + quote(input)))
                return false;
        } else if (options.rfind("Bilevel", 0) == 0) {
            input = dir.file("b.pbm");
            rest = options.substr(7);
            if (!run("ppmtopgm " + quote(ppm) + " | pgmtopbm > " + quote(input)))
                return false;
        }
        if (!run("convert " + quote(input) + " " + rest + " " + quote(psd)))
            return false;
        // [0] picks the document's first image, the merged picture, and the ppm: prefix fixes the
        // output format.
        if (decode && !run("convert -define psd:alpha-unblend=off " + quote(psd + "[0]") +
                           " -colorspace sRGB -depth 8 " + quote("ppm:" + back)))
            return false;
        file = read_file(psd);
        return imgtest::read_pnm(back, expected);
    }
};

TEST_F(PsdTest, ImageMagickDocumentsEqualItsDecode)
{
    struct Case {
        const char* options;
        int tolerance;  // CMYK: c x k / 255 truncated; 16 bits: the high byte against v / 257
    };
    // Why some cases allow a difference of 1: for CMYK, 150 * 90 / 255 is 52.94, truncated to 52
    // but rounded to 53; for 16 bits, 0x01FF has the high byte 1, while 511 / 257 rounds to 2.
    const Case cases[] = {
        {"-colorspace Gray -depth 8 -compress None", 0},
        {"-colorspace Gray -depth 8 -compress RLE", 0},
        {"-depth 8 -compress None", 0},
        {"-depth 8 -compress RLE", 0},
        {"-alpha set -channel A -fx 0.5 +channel -depth 8 -compress None", 0},
        {"-alpha set -channel A -fx 0.5 +channel -depth 8 -compress RLE", 0},
        {"-colorspace CMYK -depth 8 -compress None", 1},
        {"-colorspace CMYK -depth 8 -compress RLE", 1},
        {"Palette -depth 8 -compress RLE", 0},
        {"Bilevel -depth 1 -compress None", 0},
        {"Bilevel -depth 1 -compress RLE", 0},
        {"-depth 16 -compress None", 1},
        {"-colorspace Gray -depth 16 -compress None", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        std::string file;
        imgtest::Pnm expected;
        ASSERT_TRUE(make(c.options, file, expected));
        const Read rgb = read_psd(file, 24, 0);
        EXPECT_EQ(rgb.code, 0);
        EXPECT_EQ(rgb.width, static_cast<std::uint32_t>(W));
        EXPECT_EQ(rgb.height, static_cast<std::uint32_t>(H));
        EXPECT_LE(imgtest::max_difference(rgb.bytes, expected.pixels), c.tolerance);

        // The generic read's bitmap, read back, gives the same pixels.
        const std::string path = dir.file("g.psd");
        // generic_read takes a path, so the bytes from memory are written out again first.
        write_file(path, file);
        std::int32_t code = -1;
        const imgtest::Pnm back = imgtest::generic_read(path, code);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(back.width, W);
        // Compared with the library's own 24-bit read and not with ImageMagick's, so this must be
        // exact even in the cases that allow a difference of 1.
        EXPECT_EQ(back.pixels, rgb.bytes);
    }
}

TEST_F(PsdTest, CmykIsConvertedOnTheStoredValuesOrKept)
{
    std::string file;
    imgtest::Pnm expected;
    ASSERT_TRUE(make("-colorspace CMYK -depth 8 -compress RLE", file, expected));
    // Both reads are of the same document, so the formula below can be tested exactly, without
    // ImageMagick's rounding.
    const Read kept = read_psd(file, 32, IS40_PSD_KEEP_CMYK);
    const Read rgb = read_psd(file, 24, 0);
    ASSERT_EQ(kept.bytes.size(), static_cast<std::size_t>(W * H * 4));
    ASSERT_EQ(rgb.bytes.size(), static_cast<std::size_t>(W * H * 3));
    // The fourth stored byte scales the other three: 255 leaves a colour as it is and 0 makes it
    // black. A stored 150 with 90 gives 13500 / 255 = 52.
    for (int i = 0; i < W * H; ++i)
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(rgb.bytes[3 * i + c], kept.bytes[4 * i + c] * kept.bytes[4 * i + 3] / 255) << i;
    // As a DIB: 24 bits, or 32 with the CMYK bytes kept.
    const Read dib = read_psd(file, 24, IS40_PSD_DIB);
    // The bit count passed is 24 both times; it is the flag that makes the DIB 32 bits deep.
    const Read dib32 = read_psd(file, 24, IS40_PSD_DIB | IS40_PSD_KEEP_CMYK);
    BITMAPINFOHEADER h24{}, h32{};
    ASSERT_TRUE(ISReadDIBHeader(dib.bytes.data(), h24));
    ASSERT_TRUE(ISReadDIBHeader(dib32.bytes.data(), h32));
    EXPECT_EQ(h24.biBitCount, 24);
    EXPECT_EQ(h32.biBitCount, 32);
    EXPECT_EQ(imgtest::dib_to_rgb(dib.bytes), rgb.bytes);
}

TEST_F(PsdTest, IndexedAndGreyDocumentsGiveTheirPalettes)
{
    std::string file;
    imgtest::Pnm expected;
    ASSERT_TRUE(make("Palette -depth 8", file, expected));
    const Read indexed = read_psd(file, 8, 0);
    EXPECT_EQ(indexed.code, 0);
    ASSERT_EQ(indexed.bytes.size(), static_cast<std::size_t>(W * H));
    for (int i = 0; i < W * H; ++i) {
        // Goes through the palette, since the order of its entries is the choice of the program
        // that wrote the document.
        const RGBQUAD& q = indexed.palette[indexed.bytes[i]];
        ASSERT_EQ(q.rgbRed, expected.pixels[3 * i]);
        ASSERT_EQ(q.rgbGreen, expected.pixels[3 * i + 1]);
        ASSERT_EQ(q.rgbBlue, expected.pixels[3 * i + 2]);
    }
    ASSERT_TRUE(make("-colorspace Gray -depth 8", file, expected));
    const Read grey = read_psd(file, 8, 0);
    ASSERT_EQ(grey.bytes.size(), static_cast<std::size_t>(W * H));
    // The expected picture is stored as RGB, where a grey pixel has three equal samples, so its
    // red one is enough.
    for (int i = 0; i < W * H; ++i)
        ASSERT_EQ(grey.bytes[i], expected.pixels[3 * i]);
    // A grey document gets a palette in which entry i is level i, so the bytes are at once indices
    // and grey levels.
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(grey.palette[i].rgbGreen, i);
}

TEST_F(PsdTest, SixteenBitSamplesAndCompressedSixteenBitDocuments)
{
    std::string file;
    imgtest::Pnm expected;
    ASSERT_TRUE(make("-alpha set -channel A -fx 0.5 +channel -depth 16 -compress None", file, expected));
    const Read samples = read_psd(file, 24, IS40_PSD_16BIT);
    EXPECT_EQ(samples.code, 0);
    // 13 * 7 pixels of four samples with two bytes each: 728 bytes, though the call asked for 24
    // bits.
    EXPECT_EQ(samples.bytes.size(), static_cast<std::size_t>(W * H * 4 * 2));  // alpha carried too
    const Read eight = read_psd(file, 24, 0);
    ASSERT_EQ(eight.bytes.size(), static_cast<std::size_t>(W * H * 3));
    // Pixel i starts at byte 8 * i of the 16-bit result, and its first byte is the high half of
    // the red sample.
    for (int i = 0; i < W * H; ++i)
        ASSERT_EQ(eight.bytes[3 * i], samples.bytes[8 * i]);  // the high byte

    // 16-bit CMYK: kept as four samples, or three of c x k / 65535.
    ASSERT_TRUE(make("-colorspace CMYK -depth 16 -compress None", file, expected));
    const Read cmyk = read_psd(file, 24, IS40_PSD_16BIT | IS40_PSD_KEEP_CMYK);
    const Read rgb16 = read_psd(file, 24, IS40_PSD_16BIT);
    ASSERT_EQ(cmyk.bytes.size(), static_cast<std::size_t>(W * H * 8));
    ASSERT_EQ(rgb16.bytes.size(), static_cast<std::size_t>(W * H * 6));
    // Joins two bytes, high one first: 0x12, 0x34 gives 0x1234.
    auto sample = [](const std::vector<unsigned char>& b, std::size_t i) { return (b[2 * i] << 8) | b[2 * i + 1]; };
    for (int i = 0; i < W * H; ++i)
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(sample(rgb16.bytes, 3 * i + c),
                      static_cast<int>(static_cast<std::uint64_t>(sample(cmyk.bytes, 4 * i + c)) *
                                       sample(cmyk.bytes, 4 * i + 3) / 65535));

    // Compressed 16-bit data is not read; an 8-bit document has no 16-bit samples.
    ASSERT_TRUE(make("-depth 16 -compress RLE", file, expected));
    EXPECT_EQ(read_psd(file, 24, 0).code, 5);
    EXPECT_EQ(read_psd(file, 24, IS40_PSD_16BIT).code, 46);
    const std::string path = dir.file("c16.psd");
    write_file(path, file);
    // Starts at -1 so that the code checked below must have been set by the call.
    std::int32_t code = -1;
    EXPECT_TRUE(imgtest::generic_read(path, code).pixels.empty());
    EXPECT_EQ(code, 5);
    ASSERT_TRUE(make("-depth 8", file, expected));
    EXPECT_EQ(read_psd(file, 24, IS40_PSD_16BIT).code, 5);
}

TEST_F(PsdTest, HeaderFaultsAndTheGenericReadOfOtherModes)
{
    std::string file;
    imgtest::Pnm expected;
    ASSERT_TRUE(make("-depth 8", file, expected));
    std::string v2 = file;
    // Byte 5 is the low half of the version, so the document now claims version 2. The read and
    // the dimensions call must both refuse it with 46.
    v2[5] = 2;
    EXPECT_EQ(read_psd(v2, 24, 0).code, 46);
    {
        CISIO_Memory src(v2.data(), v2.size());
        std::uint32_t w = 0, h = 0, mode = 0;
        EXPECT_FALSE(IS40_GetPSDDims(&src, &w, &h, &mode, nullptr, 0));
        EXPECT_EQ(ISGetLastErrorCode(), 46);
    }
    std::string deep = file;
    deep[23] = 32;  // depth 32
    EXPECT_EQ(read_psd(deep, 24, 0).code, 47);
    // 16 is not a bit count the reader knows (5), while 8 is known but does not suit an RGB
    // document (47).
    EXPECT_EQ(read_psd(file, 16, 0).code, 5);
    EXPECT_EQ(read_psd(file, 8, 0).code, 47);  // RGB has no colour-mapped result

    // Duotone reads as grey levels, but not through the generic read (47);
    // Lab is refused by the readers.
    ASSERT_TRUE(make("-colorspace Gray -depth 8", file, expected));
    std::string duotone = file;
    // Byte 25 is the low half of the mode. Only the mode changes and the grey samples stay, so the
    // grey document's pixels still serve as the reference.
    duotone[25] = 8;
    const Read levels = read_psd(duotone, 8, 0);
    EXPECT_EQ(levels.code, 0);
    ASSERT_EQ(levels.bytes.size(), static_cast<std::size_t>(W * H));
    // Pixel 5 against its red sample, which is at 3 * 5 = 15 in the expected RGB.
    EXPECT_EQ(levels.bytes[5], expected.pixels[15]);
    const std::string path = dir.file("duo.psd");
    write_file(path, duotone);
    std::int32_t code = -1;
    EXPECT_TRUE(imgtest::generic_read(path, code).pixels.empty());
    EXPECT_EQ(code, 47);
    std::string lab = file;
    lab[25] = 9;
    EXPECT_EQ(read_psd(lab, 24, 0).code, 47);
    // The same document gives 46 when a DIB is asked for and 47 for plain rows.
    EXPECT_EQ(read_psd(lab, 24, IS40_PSD_DIB).code, 46);
}

TEST_F(PsdTest, ResolutionResource)
{
    std::string file;
    imgtest::Pnm expected;
    ASSERT_TRUE(run("convert -density 150 -units PixelsPerInch " + quote(ppm) + " -depth 8 " +
                    quote(dir.file("r.psd"))));
    file = read_file(dir.file("r.psd"));
    CISIO_Memory src(file.data(), file.size());
    std::uint32_t w = 0, h = 0, mode = 0;
    IS40_RESOLUTION res;
    EXPECT_TRUE(IS40_GetPSDDims(&src, &w, &h, &mode, &res, 0));
    // The return value alone is not enough here: further down the call returns true and still
    // leaves a code about the resolution.
    EXPECT_EQ(ISGetLastErrorCode(), 0);
    EXPECT_EQ(w, static_cast<std::uint32_t>(W));
    EXPECT_EQ(h, static_cast<std::uint32_t>(H));
    EXPECT_EQ(mode, 3u);
    EXPECT_EQ(res.unit, 1u);
    EXPECT_EQ(res.x, 150.0);
    EXPECT_EQ(res.y, 150.0);

    // No image resources: the call succeeds and says 5; a section of no
    // valid block says 67.
    const std::string none = psd_bytes(1, 8, 1, 2, 1, "", "", 0, "ab");
    CISIO_Memory s2(none.data(), none.size());
    EXPECT_TRUE(IS40_GetPSDDims(&s2, &w, &h, &mode, &res, 0));
    EXPECT_EQ(ISGetLastErrorCode(), 5);
    // The section's length, 8, is right; its content is what does not form a resource block.
    const std::string junk = psd_bytes(1, 8, 1, 2, 1, "", "junkjunk", 0, "ab");
    CISIO_Memory s3(junk.data(), junk.size());
    EXPECT_TRUE(IS40_GetPSDDims(&s3, &w, &h, &mode, &res, 0));
    EXPECT_EQ(ISGetLastErrorCode(), 67);
}

TEST(PsdPackBits, RowsEndAtTheirSampleCountAndRefuseShortRuns)
{
    unsigned char row[6] = {};
    // A literal of 3, a repeat of 4: more than the 6 samples, still fine.
    const unsigned char long_row[] = {2, 1, 2, 3, 0xFD, 9, 0x80};
    // The numbers after the buffer are the sample count, the step between samples and the first
    // offset. 0xFD is -3 as a signed byte, which repeats the 9 four times; the row has room for
    // three and the last is dropped.
    EXPECT_TRUE(PSDDecodePackBitsRow(row, 6, 1, 0, long_row, sizeof long_row));
    const unsigned char want[6] = {1, 2, 3, 9, 9, 9};
    EXPECT_EQ(std::memcmp(row, want, 6), 0);
    // Every other byte from offset 1.
    unsigned char spread[6] = {};
    const unsigned char rep[] = {0xFE, 7};
    // 0xFE is -2, so the 7 is written three times, at offsets 1, 3 and 5. The zeros between must
    // survive, since in an interleaved row they belong to other channels.
    EXPECT_TRUE(PSDDecodePackBitsRow(spread, 3, 2, 1, rep, sizeof rep));
    const unsigned char spread_want[6] = {0, 7, 0, 7, 0, 7};
    EXPECT_EQ(std::memcmp(spread, spread_want, 6), 0);
    // The count 4 announces five bytes, but only two follow.
    const unsigned char short_literal[] = {4, 1, 2};
    EXPECT_FALSE(PSDDecodePackBitsRow(row, 6, 1, 0, short_literal, sizeof short_literal));
    // A repeat with no byte after it to repeat.
    const unsigned char short_repeat[] = {0xFE};
    EXPECT_FALSE(PSDDecodePackBitsRow(row, 6, 1, 0, short_repeat, sizeof short_repeat));
}

TEST_F(PsdTest, TruncatedAndCorruptCopiesGiveCodes)
{
    std::string file;
    imgtest::Pnm expected;
    ASSERT_TRUE(make("-depth 8 -compress RLE", file, expected));
    // Cuts at 0, 7, 14 and so on, stopping short of the full length, so each copy lacks at least
    // one byte and must not report success.
    for (std::size_t n = 0; n < file.size(); n += 7) {
        const std::string cut = file.substr(0, n);
        const Read r = read_psd(cut, 24, 0);
        EXPECT_NE(r.code, 0) << n;
        // The code is not checked; this only runs the DIB path over the same cut data.
        read_psd(cut, 24, IS40_PSD_DIB);
    }
    // A size beyond the pixel limit is refused; a section longer than the
    // file is 3.
    const std::string big = psd_bytes(3, 8, 3, 60000, 60000, "", "", 0, "");
    // The document claims 3.6 thousand million pixels but has no image data at all, so the refusal
    // has to come from the header.
    EXPECT_EQ(read_psd(big, 24, 0).code, kISCodeTooLarge);
    std::string resources = file;
    // An RGB document has no colour data, so byte 30 is the top byte of the resource length, which
    // becomes at least 0x7F000000, over two thousand million.
    resources[30] = '\x7F';  // the resource section's length, far beyond the file
    EXPECT_EQ(read_psd(resources, 24, 0).code, 3);
    // A document of more channels than the mode has, and of fewer.
    const std::string rgb_two = psd_bytes(3, 8, 2, 2, 1, "", "", 0, "abcd");
    // RGB mode needs three channels; two are refused with 47.
    EXPECT_EQ(read_psd(rgb_two, 24, 0).code, 47);
    // Bitmap mode: 1 bit a pixel, 1 is black.
    const std::string bitmap = psd_bytes(0, 1, 1, 10, 1, "", "", 0, std::string("\xA0\x40", 2));
    // 0xA0 is 10100000 and gives the first eight pixels; the last two come from the top bits of
    // 0x40, 0 and 1, and its other six bits are padding.
    const Read bw = read_psd(bitmap, 8, 0);
    EXPECT_EQ(bw.code, 0);
    const std::vector<unsigned char> bw_want = {1, 0, 1, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(bw.bytes, bw_want);
    // The bits are returned as indices without being inverted; the palette makes 0 white and 1
    // black.
    EXPECT_EQ(bw.palette[0].rgbRed, 255);
    EXPECT_EQ(bw.palette[1].rgbRed, 0);
}

}  // namespace
