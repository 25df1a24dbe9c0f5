/*
 * Checks the WBMP reader in two ways: against pictures converted by netpbm's command-line tools,
 * and against short byte arrays written out by hand. Reads that return pixels go through
 * read_wbmp, which wraps the bytes in a memory source and hands back size, code, palette and
 * buffer as one Read. The netpbm comparison covers the output layouts, while the byte arrays pin
 * down size encoding, truncation, cancelling and refused input. PBM and WBMP give black and white
 * opposite bits, so expected values are inverted throughout.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imagelib/imagelib.h"
#include "imagelib/isdib.h"
#include "imagelib/isframe.h"
#include "imagelib/isio.h"
#include "tests/imagelib/tools.h"

using namespace ImgSource;
using imgtest::quote;
using imgtest::run;

namespace {

using imgtest::Read;

// Passing palette as false hands the reader a null palette pointer, which some cases need to
// provoke a refusal. Each call builds its own source, so reads of the same bytes don't depend on
// each other.
Read read_wbmp(const std::vector<unsigned char>& file, std::uint32_t bits, std::uint32_t flags, bool palette = true)
{
    CISIO_Memory src(file.data(), file.size());
    return imgtest::read_with([&](Read& r) {
        return IS40_ReadWBMP(&src, &r.width, &r.height, palette ? r.palette : nullptr, bits, flags);
    });
}

std::vector<unsigned char> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

// A 1-bit PBM of a checker-and-stripes picture.
std::string make_pbm(const TempDir& dir, int w, int h)
{
    std::string body;
    const int row = (w + 7) / 8;
    for (int y = 0; y < h; ++y) {
        std::string bits(static_cast<std::size_t>(row), '\0');
        // Bits fill each byte from the top: x = 10 lands in byte 1 under mask 0x80 >> 2 = 0x20.
        // The x == y diagonal breaks the repetition, so swapped or shifted rows show up.
        for (int x = 0; x < w; ++x)
            if ((x / 3 + y / 2) % 2 == 0 || x == y)
                bits[static_cast<std::size_t>(x / 8)] |= static_cast<char>(0x80 >> (x % 8));
        body += bits;
    }
    std::string path = dir.file("pic.pbm");
    write_file(path, "P4\n" + std::to_string(w) + " " + std::to_string(h) + "\n" + body);
    return path;
}

}  // namespace

TEST(Wbmp, EveryLayoutEqualsWbmptopbm)
{
    TempDir dir;
    // Neither width is a multiple of 8, so each row ends in unused bits. Width 10 takes 2 bytes
    // packed and 4 padded; width 37 takes 5 and 8.
    for (int w : {10, 37}) {
        const int h = 13;
        std::string pbm = make_pbm(dir, w, h);
        std::string wbmp = dir.file("pic.wbmp"), back = dir.file("back.pbm");
        ASSERT_TRUE(run("pbmtowbmp " + quote(pbm) + " > " + quote(wbmp)));
        ASSERT_TRUE(run("wbmptopbm " + quote(wbmp) + " > " + quote(back)));
        imgtest::Netpbm want;
        ASSERT_TRUE(imgtest::read_netpbm(back, want));
        std::vector<unsigned char> file = bytes_of(read_file(wbmp));

        std::uint32_t dw = 0, dh = 0;
        CISIO_Memory src(file.data(), file.size());
        EXPECT_TRUE(IS40_GetWBMPDims(&src, &dw, &dh, 0));
        EXPECT_EQ(dw, static_cast<std::uint32_t>(w));
        EXPECT_EQ(dh, static_cast<std::uint32_t>(h));

        // 1 bit as stored (1 white), packed and padded rows.
        for (std::uint32_t flags : {0u, IS40_WBMP_PAD_ROWS}) {
            Read r = read_wbmp(file, 1, flags);
            ASSERT_EQ(r.code, 0);
            const std::size_t row = flags ? (w + 31) / 32 * 4 : (w + 7) / 8;
            ASSERT_EQ(r.bytes.size(), row * h) << w;
            // PBM stores 1 for black and WBMP 1 for white, hence 1 - want.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ((r.bytes[y * row + x / 8] >> (7 - x % 8)) & 1, 1 - want.at(x, y, 0)) << x << "," << y;
            EXPECT_EQ(r.palette[0].rgbRed, 0);
            EXPECT_EQ(r.palette[1].rgbRed, 255);
            EXPECT_EQ(r.palette[1].rgbReserved, 255);
        }
        // One byte a pixel.
        Read bytes = read_wbmp(file, 8, 0);
        ASSERT_EQ(bytes.bytes.size(), static_cast<std::size_t>(w * h));
        for (int i = 0; i < w * h; ++i)
            ASSERT_EQ(bytes.bytes[i], 1 - want.samples[i]);
        // A packed DIB shows black as black.
        Read dib = read_wbmp(file, 8, IS40_WBMP_DIB, false);
        ASSERT_EQ(dib.code, 0);
        BITMAPINFOHEADER bh{};
        ASSERT_TRUE(ISReadDIBHeader(dib.bytes.data(), bh));
        // The DIB has 1 bit a pixel although the call asked for 8, and the null palette is
        // accepted because the DIB carries its own colour table.
        EXPECT_EQ(bh.biBitCount, 1);
        EXPECT_EQ(bh.biClrUsed, 2u);
        EXPECT_EQ(bh.biSizeImage, static_cast<DWORD>((w + 31) / 32 * 4 * h));
        std::vector<unsigned char> rgb = imgtest::dib_to_rgb(dib.bytes);
        ASSERT_EQ(rgb.size(), static_cast<std::size_t>(w * h * 3));
        for (int i = 0; i < w * h; ++i)
            ASSERT_EQ(rgb[3 * i], want.samples[i] ? 0 : 255) << i;
    }
}

TEST(Wbmp, MultiByteSizesAndBytePerPixelRows)
{
    // Width 200 as 0x81 0x48, height 1, then 25 bytes of row.
    std::vector<unsigned char> file = {0, 0, 0x81, 0x48, 0x01};
    file.insert(file.end(), 25, 0xA0);
    Read r = read_wbmp(file, 1, 0);
    EXPECT_EQ(r.code, 0);
    // Each size byte gives 7 bits, and a set top bit means another follows: (1 << 7) + 0x48 = 200.
    EXPECT_EQ(r.width, 200u);
    EXPECT_EQ(r.height, 1u);

    // A row byte 0xA0 of a 3-pixel image gives 1, 0, 1.
    Read b = read_wbmp({0, 0, 3, 1, 0xA0}, 8, 0);
    ASSERT_EQ(b.bytes.size(), 3u);
    EXPECT_EQ(b.bytes, (std::vector<unsigned char>{1, 0, 1}));
    Read padded = read_wbmp({0, 0, 3, 1, 0xA0}, 8, IS40_WBMP_PAD_ROWS);
    EXPECT_EQ(padded.bytes, (std::vector<unsigned char>{1, 0, 1, 0}));
}

TEST(Wbmp, TruncatedFileKeepsItsRowsAndCancelStops)
{
    // 8 x 4, two rows present.
    Read r = read_wbmp({0, 0, 8, 4, 0xF0, 0x0F}, 1, 0);
    EXPECT_EQ(r.code, 3);
    // The buffer keeps its full four rows even though the data ends after two.
    ASSERT_EQ(r.bytes.size(), 4u);
    EXPECT_EQ(r.bytes[0], 0xF0);
    EXPECT_EQ(r.bytes[1], 0x0F);

    // Static, so the captureless lambda can reach it and still convert to a plain function
    // pointer.
    static int calls;
    calls = 0;
    IS40_SetProgressCallback([](std::uint32_t, std::uint32_t, std::uint32_t) -> BOOL { return ++calls < 2; }, 0);
    Read c = read_wbmp({0, 0, 8, 4, 1, 2, 3, 4}, 1, 0);
    // Removed before the checks so that later reads don't call it; c.code was already taken inside
    // read_with.
    IS40_SetProgressCallback(nullptr, 0);
    EXPECT_EQ(c.code, 14);
    EXPECT_EQ(calls, 2);
    // The second call returns false, yet row 2 is kept, so a row is stored before its progress
    // call.
    EXPECT_EQ(c.bytes, (std::vector<unsigned char>{1, 2, 0, 0}));
}

TEST(Wbmp, Refusals)
{
    // The oversized width works out as 0x10 << 28 = 2^32, one more than 32 bits hold. The next
    // case has 2^32 - 1 for both sides, which fits and so reaches the pixel limit instead.
    struct Case {
        std::vector<unsigned char> file;
        std::uint32_t bits, flags;
        bool palette;
        std::int32_t code;
    } cases[] = {
        {{0, 1, 8, 1, 0}, 1, 0, true, 53},                         // fixed header not 0
        {{0, 0, 0, 1}, 1, 0, true, 53},                            // width 0
        {{0, 0, 8}, 1, 0, true, 53},                               // no height
        {{0, 0, 0x90, 0x80, 0x80, 0x80, 0x00, 1}, 1, 0, true, 53},  // a width past 32 bits
        {{0, 0, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F}, 1, 0, true, kISCodeTooLarge},  // beyond the pixel limit
        {{0, 0, 8, 1, 0}, 8, 0, false, 5},                         // no palette
        {{0, 0, 8, 1, 0}, 1, IS40_WBMP_DIB | IS40_WBMP_PAD_ROWS, true, 5},
        {{0, 0, 8, 1, 0}, 1, IS40_WBMP_PAD_ROWS, false, 5},
    };
    for (const Case& c : cases) {
        Read r = read_wbmp(c.file, c.bits, c.flags, c.palette);
        EXPECT_EQ(r.code, c.code);
        EXPECT_TRUE(r.bytes.empty());
    }
    std::uint32_t w = 0, h = 0;
    EXPECT_FALSE(IS40_ReadWBMP(nullptr, &w, &h, nullptr, 1, IS40_WBMP_DIB));
    EXPECT_EQ(ISGetLastErrorCode(), 5);
    // One byte is too short for a header, so this code 5 comes from the null height pointer.
    unsigned char none = 0;
    CISIO_Memory src(&none, 1);
    EXPECT_FALSE(IS40_GetWBMPDims(&src, &w, nullptr, 0));
    EXPECT_EQ(ISGetLastErrorCode(), 5);
}
