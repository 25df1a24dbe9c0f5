/*
 * Checks the PCX reader against Netpbm's own decoder and against small files built byte by byte. A
 * fixture writes a 13 x 7 picture, cuts its colours down where a layout needs it, and has ppmtopcx
 * encode it; the bytes then go through the reader from memory and are compared with what pcxtoppm
 * makes of the same file. The hand-made files pair a 128-byte header with a few run-length bytes,
 * to pin down error codes, cut runs, missing palettes and missing data. The fixture tests need the
 * Netpbm programs on the machine.
 */
#include <gtest/gtest.h>

#include <algorithm>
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

Read read_pcx(const std::string& file, std::uint32_t bits, std::uint32_t flags)
{
    // The memory source is a local that outlives the read, because read_with calls the lambda
    // before this function returns.
    CISIO_Memory src(file.data(), file.size());
    return imgtest::read_with(
        [&](Read& r) { return IS40_ReadPCX(&src, &r.width, &r.height, bits, r.palette, flags); });
}

class PcxTest : public ::testing::Test {
protected:
    // An odd width leaves unused bits and padding at the end of a row: 13 one-bit pixels take 2
    // bytes, and 39 RGB bytes become 40 in a DIB.
    static constexpr int W = 13;
    static constexpr int H = 7;
    TempDir dir;
    std::string ppm;

    void SetUp() override
    {
        ppm = dir.file("pic.ppm");
        imgtest::write_ppm(ppm, W, H, imgtest::pattern_rgb(W, H));
    }
    // Returns the path of a copy with at most that many colours. Two colours go through a bitmap
    // so that they are pure black and white. The checks are EXPECT because ASSERT cannot be used
    // in a function that returns a value.
    std::string reduced(int colours)
    {
        const std::string out = dir.file("q" + std::to_string(colours) + ".ppm");
        if (colours == 2)
            EXPECT_TRUE(run("ppmtopgm " + quote(ppm) + " | pgmtopbm | ppmtoppm > " + quote(out)));
        else
            EXPECT_TRUE(run("pnmquant " + std::to_string(colours) + " " + quote(ppm) + " > " + quote(out)));
        return out;
    }
};

TEST_F(PcxTest, PpmtopcxFilesEqualPcxtoppm)
{
    struct Case {
        const char* options;
        int colours;  // 0: the full picture
        std::uint32_t file_bits;
    };
    // The colour count is kept within what each layout can index, such as 16 for four planes or 40
    // for a 256-entry palette.
    const Case cases[] = {{"-24bit", 0, 24},   {"-8bit", 40, 8},     {"-planes=1", 2, 1},
                          {"-planes=2", 4, 2}, {"-planes=3", 8, 3}, {"-planes=4", 16, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const std::string pcx = dir.file("x.pcx");
        const std::string back = dir.file("back.ppm");
        ASSERT_TRUE(run("ppmtopcx " + std::string(c.options) + " " + quote(c.colours ? reduced(c.colours) : ppm) +
                        " > " + quote(pcx)));
        ASSERT_TRUE(run("pcxtoppm " + quote(pcx) + " > " + quote(back)));
        imgtest::Pnm expected;
        ASSERT_TRUE(imgtest::read_pnm(back, expected));
        const std::string file = read_file(pcx);
        // Two and three planes are the layouts left out here; they still return code 0 and the
        // right size, so only the pixels tell them apart.
        const bool converted = c.file_bits == 1 || c.file_bits == 4 || c.file_bits == 8 || c.file_bits == 24;

        const Read rgb = read_pcx(file, 24, 0);
        EXPECT_EQ(rgb.code, 0);
        EXPECT_EQ(rgb.width, static_cast<std::uint32_t>(W));
        if (converted)
            EXPECT_EQ(rgb.bytes, expected.pixels);
        else  // layouts that are not converted read as zeros
            EXPECT_EQ(rgb.bytes, std::vector<unsigned char>(W * H * 3, 0));
        if (!converted)
            continue;
        const Read dib = read_pcx(file, 24, IS40_PCX_DIB);
        EXPECT_EQ(dib.code, 0);
        EXPECT_EQ(imgtest::dib_to_rgb(dib.bytes), expected.pixels);
        if (c.file_bits <= 8) {
            // An 8-bit read returns indices, so they are looked up in the returned palette before
            // comparing. This leaves the order of the palette entries open.
            const Read idx = read_pcx(file, 8, 0);
            std::vector<unsigned char> through;
            for (unsigned char i : idx.bytes)
                through.insert(through.end(),
                               {idx.palette[i].rgbRed, idx.palette[i].rgbGreen, idx.palette[i].rgbBlue});
            EXPECT_EQ(through, expected.pixels);
        } else {
            // True colour is not reduced to indices; the request is refused with 28.
            EXPECT_EQ(read_pcx(file, 8, 0).code, 28);
        }
    }
}

TEST_F(PcxTest, OneBitFileReadAtOneAndEightBits)
{
    const std::string pcx = dir.file("x.pcx");
    ASSERT_TRUE(run("ppmtopcx -planes=1 " + quote(reduced(2)) + " > " + quote(pcx)));
    const std::string file = read_file(pcx);
    const Read one = read_pcx(file, 1, 0);
    EXPECT_EQ(one.code, 0);
    ASSERT_EQ(one.bytes.size(), static_cast<std::size_t>(2 * H));
    const Read eight = read_pcx(file, 8, 0);
    // The leftmost pixel is the top bit: x = 12 is in byte 1, shifted down by 7 - 4 = 3.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            EXPECT_EQ((one.bytes[y * 2 + x / 8] >> (7 - x % 8)) & 1, eight.bytes[y * W + x]);
    EXPECT_EQ(eight.palette[0].rgbRed, 0);
    EXPECT_EQ(eight.palette[1].rgbRed, 255);
}

// A 128-byte header for hand-made files.
std::string header(int version, int bits_per_plane, int planes, int width, int height, int bytes_per_line)
{
    std::string h(128, '\0');
    h[0] = 10;
    h[1] = static_cast<char>(version);
    h[2] = 1;
    h[3] = static_cast<char>(bits_per_plane);
    // The header holds the last column and row, low byte first, with the first ones left at 0. A
    // height of 65535 is stored as 65534, bytes 0xFE 0xFF.
    h[8] = static_cast<char>((width - 1) & 0xFF);
    h[9] = static_cast<char>((width - 1) >> 8);
    h[10] = static_cast<char>((height - 1) & 0xFF);
    h[11] = static_cast<char>((height - 1) >> 8);
    h[65] = static_cast<char>(planes);
    h[66] = static_cast<char>(bytes_per_line & 0xFF);
    h[67] = static_cast<char>(bytes_per_line >> 8);
    return h;
}

TEST(PcxBuilt, RefusedHeadersGiveTheirCodes)
{
    // 0x01 is below 0xC0, so each byte stands for itself and the rows hold enough data; the
    // refusals come from the header or the arguments.
    const std::string rows(64, '\x01');
    struct Case {
        const char* what;
        std::string file;
        std::uint32_t bits, flags;
        std::int32_t code;
    };
    // Code 22 marks a bad file, 28 a depth the file cannot be read at, and 5 a bad argument. For
    // the short 1-bit line, 17 pixels need 3 bytes and the header gives 2.
    const Case cases[] = {
        {"version 1", header(1, 8, 1, 4, 2, 4) + rows, 8, 0, 22},
        {"version 4", header(4, 8, 1, 4, 2, 4) + rows, 8, 0, 22},
        {"not PCX", "\x0b" + header(5, 8, 1, 4, 2, 4).substr(1) + rows, 8, 0, 22},
        {"four 8-bit planes", header(5, 8, 4, 4, 2, 4) + rows, 24, IS40_PCX_DIB, 28},
        {"line shorter than the width", header(5, 8, 1, 9, 2, 4) + rows, 8, 0, 22},
        {"1-bit line too short", header(5, 1, 1, 17, 2, 2) + rows, 1, 0, 22},
        {"24-bit at 8 bits", header(5, 8, 3, 4, 2, 4) + rows, 8, 0, 28},
        {"bits 4", header(5, 8, 1, 4, 2, 4) + rows, 4, 0, 5},
        {"DIB with padding", header(5, 8, 1, 4, 2, 4) + rows, 24, IS40_PCX_DIB | IS40_PCX_PAD_ROWS, 5},
        {"short header", header(5, 8, 1, 4, 2, 4).substr(0, 100), 8, 0, 22},
    };
    for (const Case& c : cases) {
        const Read r = read_pcx(c.file, c.bits, c.flags);
        EXPECT_EQ(r.code, c.code) << c.what;
        EXPECT_TRUE(r.bytes.empty()) << c.what;
    }
}

TEST(PcxBuilt, EightBitFileWithoutPaletteMarkerGetsGreyRamp)
{
    // Runs: 0xC4 0x07 gives four 7s; a run crossing the line end is cut.
    const std::string file = header(5, 8, 1, 4, 2, 4) + std::string("\xC6\x07\x01\x02\x03\x04", 6);
    const Read r = read_pcx(file, 8, 0);
    EXPECT_EQ(r.code, 0);
    // 0xC6 asks for six 7s but the line holds four. The other two are dropped; carried over, they
    // would make the second row 7, 7, 1, 2.
    EXPECT_EQ(r.bytes, (std::vector<unsigned char>{7, 7, 7, 7, 1, 2, 3, 4}));
    EXPECT_EQ(r.palette[200].rgbRed, 200);
    EXPECT_EQ(r.palette[200].rgbBlue, 200);
    // A truncated file reads its missing rows as zeros.
    const Read cut = read_pcx(file.substr(0, 130), 8, 0);
    // 130 bytes are the header and the one run, which fills the first row only.
    EXPECT_EQ(cut.code, 0);
    EXPECT_EQ(cut.bytes, (std::vector<unsigned char>{7, 7, 7, 7, 0, 0, 0, 0}));
}

TEST(PcxBuilt, HeaderAskingForFarMoreLinesThanTheFileHoldsReadsBlankRowsQuickly)
{
    // 65535 lines of 3 x 65535 bytes each (12 GB decoded) from a file of a
    // few bytes: the rows past the data are blank and cost nothing.
    const std::string file = header(5, 8, 3, 1, 65535, 65535) + std::string("\xC1\x09\xC1\x08\xC1\x07", 6);
    const Read r = read_pcx(file, 24, 0);
    ASSERT_EQ(r.code, 0);
    ASSERT_EQ(r.bytes.size(), 3u * 65535);
    EXPECT_EQ(r.bytes[0], 9);
    EXPECT_EQ(r.bytes[1], 0);  // the green plane starts 65535 bytes on
    EXPECT_EQ(std::count(r.bytes.begin(), r.bytes.end(), 0), 3 * 65535 - 1);
}

TEST_F(PcxTest, TruncatedCopiesReadWithoutACrash)
{
    const std::string pcx = dir.file("x.pcx");
    ASSERT_TRUE(run("ppmtopcx -8bit " + quote(reduced(40)) + " > " + quote(pcx)));
    const std::string file = read_file(pcx);
    // Cuts at every fifth length, from an empty file up through header, rows and palette. Either
    // result is accepted: 0 with blanks for what is missing, or 22.
    for (std::size_t n = 0; n < file.size(); n += 5) {
        const Read r = read_pcx(file.substr(0, n), 24, IS40_PCX_DIB);
        EXPECT_TRUE(r.code == 0 || r.code == 22) << n;
    }
}

}  // namespace
