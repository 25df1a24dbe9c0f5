/*
 * Checks image rotation and the placing of 1-bit and 16-bit blocks in a larger image. A rotation
 * takes two calls: IS40_GetRotatedPixelSize gives the target's size, the test allocates it, and
 * IS40_RotateImage fills it using the strides passed in. Expected pixels come from the convert
 * program or from uniform sources, which blending must leave unchanged. Rotation failures are read
 * with ISGetLastErrorCode, while ISPlaceBitBlock leaves its code in the ISCallContext it is given.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "imagelib/imagelib.h"
#include "imagelib/isrotate.h"
#include "tests/imagelib/tools.h"

using namespace ImgSource;
using imgtest::Pnm;

TEST(Rotation, RotatedSizes)
{
    const double pi = std::numbers::pi;
    // A quarter turn swaps the sides; at pi / 4 both become (100 + 50) * 0.7071 = 106.07, expected
    // as 106.
    struct Case {
        double angle;
        std::uint32_t w, h, rw, rh;
    } cases[] = {
        {0, 100, 50, 100, 50}, {pi / 2, 100, 50, 50, 100}, {pi / 4, 100, 50, 106, 106},
        {pi, 100, 50, 100, 50}, {-pi / 2, 7, 3, 3, 7},
        {0.3, 0, 50, 0, 0}, {0.3, 50, 0, 0, 0},  // an empty image turns into nothing
    };
    for (const Case& c : cases) {
        // Starting at 1 shows that the call really writes the 0 expected for an empty image.
        std::uint32_t rw = 1, rh = 1;
        EXPECT_TRUE(IS40_GetRotatedPixelSize(c.angle, c.w, c.h, &rw, &rh));
        EXPECT_EQ(rw, c.rw) << c.angle << " " << c.w << "x" << c.h;
        EXPECT_EQ(rh, c.rh) << c.angle << " " << c.w << "x" << c.h;
    }
    ISRotatedBounds b = ISGetRotatedBounds(10, 10, pi / 2);
    EXPECT_EQ(b.cosine, 0.0);  // 6e-17 truncated
    EXPECT_EQ(b.sine, 1.0);
}

TEST(Rotation, NearestMatchesQuarterAndHalfTurns)
{
    const int w = 29, h = 17;
    TempDir dir;
    std::string ppm = dir.file("in.ppm");
    std::vector<unsigned char> src = imgtest::pattern_rgb(w, h);
    imgtest::write_ppm(ppm, w, h, src);
    struct Case {
        double angle;
        const char* degrees;
    } cases[] = {{std::numbers::pi / 2, "90"}, {std::numbers::pi, "180"}};
    for (const Case& c : cases) {
        std::string out = dir.file(std::string("r") + c.degrees + ".ppm");
        ASSERT_TRUE(imgtest::run("convert '" + ppm + "' -rotate " + c.degrees + " '" + out + "'"));
        Pnm want;
        ASSERT_TRUE(imgtest::read_pnm(out, want));
        std::uint32_t rw = 0, rh = 0;
        IS40_GetRotatedPixelSize(c.angle, w, h, &rw, &rh);
        ASSERT_EQ(rw, static_cast<std::uint32_t>(want.width)) << c.degrees;
        ASSERT_EQ(rh, static_cast<std::uint32_t>(want.height)) << c.degrees;
        std::vector<unsigned char> dst(rw * rh * 3, 0);
        ASSERT_TRUE(IS40_RotateImage(src.data(), w, h, 3, w * 3, dst.data(), rw * 3, nullptr, 0, c.angle, 0));
        EXPECT_EQ(dst, want.pixels) << c.degrees;
    }
    // By 0 the copy is exact, also for 4 bytes per pixel and padded strides.
    std::vector<unsigned char> src4(w * 4 * h + 8);
    // Rows are 116 bytes, so the same column differs by 116 * 7 mod 256 = 44 from one row to the
    // next and a shifted row would show.
    for (std::size_t i = 0; i < src4.size(); ++i)
        src4[i] = static_cast<unsigned char>(i * 7);
    std::vector<unsigned char> dst4(w * 4 * h, 0);
    ASSERT_TRUE(IS40_RotateImage(src4.data(), w, h, 4, w * 4, dst4.data(), w * 4, nullptr, 0, 0.0, 0));
    EXPECT_EQ(0, std::memcmp(dst4.data(), src4.data(), dst4.size()));
}

TEST(Rotation, BackgroundStaysWhereNoSampleFalls)
{
    const std::uint32_t w = 20, h = 10;
    std::vector<unsigned char> src(w * h * 3, 100);
    std::uint32_t rw, rh;
    const double angle = std::numbers::pi / 4;
    IS40_GetRotatedPixelSize(angle, w, h, &rw, &rh);
    for (std::uint32_t mode : {0u, 1u, 2u}) {
        // The source holds only 100 and the target only 7, so a 7 left over means no sample was
        // written there. The target is about (20 + 10) * 0.7071 = 21 pixels a side, and its
        // corners lie outside the turned image.
        std::vector<unsigned char> dst(rw * rh * 3, 7);
        ASSERT_TRUE(IS40_RotateImage(src.data(), w, h, 3, w * 3, dst.data(), rw * 3, nullptr, 0, angle, mode));
        EXPECT_EQ(dst[0], 7) << mode;                                     // a corner
        EXPECT_EQ(dst[((rh / 2) * rw + rw / 2) * 3], 100) << mode;        // the middle
    }
}

TEST(Rotation, SmoothModesKeepAUniformInterior)
{
    const std::uint32_t w = 31, h = 23;
    for (std::uint32_t bpp : {3u, 4u}) {
        // Weights that add up to one give 150 back exactly, so the comparison needs no tolerance.
        std::vector<unsigned char> src(w * h * bpp, 150);
        for (double angle : {0.2, 1.0, 2.5}) {
            std::uint32_t rw, rh;
            IS40_GetRotatedPixelSize(angle, w, h, &rw, &rh);
            for (std::uint32_t mode : {1u, 2u}) {
                std::vector<unsigned char> dst(rw * rh * bpp, 0);
                ASSERT_TRUE(IS40_RotateImage(src.data(), w, h, bpp, w * bpp, dst.data(), rw * bpp, nullptr, 0, angle,
                                             mode));
                // Pixels whose whole neighbourhood lies inside the source.
                ISRotatedBounds b = ISGetRotatedBounds(w, h, angle);
                int checked = 0;
                for (std::uint32_t j = 0; j < rh; ++j)
                    for (std::uint32_t x = 0; x < rw; ++x) {
                        // Turns the target pixel back into source coordinates: the truncated
                        // minimum is the target's origin, and the inverse rotation gives sx and
                        // sy. The test below keeps two pixels from each edge, so sx runs from 2 to
                        // 28 for a width of 31.
                        double X = std::trunc(b.min_x) + x, Y = std::trunc(b.min_y) + j;
                        double sx = Y * b.sine + X * b.cosine, sy = Y * b.cosine - X * b.sine;
                        if (sx < 2 || sy < 2 || sx > w - 3 || sy > h - 3)
                            continue;
                        ++checked;
                        for (std::uint32_t ch = 0; ch < bpp; ++ch)
                            ASSERT_EQ(dst[(j * rw + x) * bpp + ch], 150) << mode << " " << angle;
                    }
                // Guards against a loop that skips everything; the interior spans 26 by 18, so
                // some 468 pixels should be compared.
                EXPECT_GT(checked, 100);
            }
        }
    }
}

TEST(Rotation, PaletteImages)
{
    RGBQUAD pal[256] = {};
    // Source index 3 and background index 4 have colours far apart, so the match back to an index
    // cannot confuse them.
    pal[3] = {10, 20, 30, 0};
    pal[4] = {200, 200, 200, 0};
    const std::uint32_t w = 12, h = 9;
    std::vector<unsigned char> src(w * h, 3);
    std::uint32_t rw, rh;
    IS40_GetRotatedPixelSize(0.4, w, h, &rw, &rh);
    std::vector<unsigned char> dst(rw * rh, 4);
    ASSERT_TRUE(IS40_RotateImage(src.data(), w, h, 1, w, dst.data(), rw, pal, 5, 0.4, 1));
    EXPECT_EQ(dst[(rh / 2) * rw + rw / 2], 3);  // interpolated colour matched back to its index
    EXPECT_EQ(dst[0], 4);

    std::vector<unsigned char> untouched(rw * rh, 4);
    // Mode 2 is refused for this palette image, and the target must stay as it was.
    EXPECT_FALSE(IS40_RotateImage(src.data(), w, h, 1, w, untouched.data(), rw, pal, 5, 0.4, 2));
    EXPECT_EQ(ISGetLastErrorCode(), 5);
    EXPECT_EQ(untouched, std::vector<unsigned char>(rw * rh, 4));
}

TEST(Rotation, RefusesBadArgumentsAndEmptyImages)
{
    unsigned char a[12] = {}, b[12] = {};
    // Each row spoils one argument of a good 2 x 2 call. Zero sides fail here, although
    // IS40_GetRotatedPixelSize accepts them.
    struct Case {
        const unsigned char* src;
        unsigned char* dst;
        std::uint32_t w, h, bpp;
    } cases[] = {{nullptr, b, 2, 2, 3}, {a, nullptr, 2, 2, 3}, {a, b, 2, 2, 2}, {a, b, 0, 2, 3}, {a, b, 2, 0, 3}};
    for (const Case& c : cases) {
        EXPECT_FALSE(IS40_RotateImage(c.src, c.w, c.h, c.bpp, 6, c.dst, 6, nullptr, 0, 0.5, 0));
        EXPECT_EQ(ISGetLastErrorCode(), 5);
    }
}

namespace {
// Kept outside stop(), which receives nothing but three integers; reset it before each use.
int g_rows = 0;
BOOL stop(std::uint32_t, std::uint32_t, std::uint32_t)
{
    ++g_rows;
    return FALSE;
}
}  // namespace

TEST(Rotation, CancelAfterTheFirstRow)
{
    std::vector<unsigned char> src(10 * 10 * 3, 1), dst(src.size(), 0);
    IS40_SetProgressCallback(stop, 0);
    g_rows = 0;
    EXPECT_FALSE(IS40_RotateImage(src.data(), 10, 10, 3, 30, dst.data(), 30, nullptr, 0, 0.0, 0));
    // Cleared before the checks, so that stop() cannot cancel rotations in later tests.
    IS40_SetProgressCallback(nullptr, 0);
    EXPECT_EQ(ISGetLastErrorCode(), 14);
    EXPECT_EQ(g_rows, 1);
    // A row is 30 bytes: byte 29 ends the finished first row and byte 30 begins the second, which
    // must stay untouched.
    EXPECT_EQ(dst[29], 1);
    EXPECT_EQ(dst[30], 0);
}

TEST(BlockPlacement, BitBlocks)
{
    // An 8 x 2 block of all ones placed into a 16 x 3 image of zeros.
    const unsigned char block[2][2] = {{0xFF, 0xFF}, {0xF0, 0x0F}};  // 12 columns used
    // Flags 0 copies, 1 ANDs, 3 ORs and 8 takes the block's last row first. At x = -3 the 12 set
    // bits of the first row lose three and leave 0xFF 0x80. The low four bits of the block's 0x0F
    // lie past its 12 columns and must not reach the image.
    struct Case {
        std::int64_t x, y;
        std::uint32_t flags;
        unsigned char start;  // fill of the image before
        unsigned char row0[2], row1[2];
    } cases[] = {
        {0, 0, 0, 0x00, {0xFF, 0xF0}, {0xF0, 0x00}},
        {-3, 0, 0, 0x00, {0xFF, 0x80}, {0x80, 0x00}},   // loses its first three columns
        {4, 1, 0, 0x00, {0x00, 0x00}, {0x0F, 0xFF}},
        {0, 0, 8, 0x00, {0xF0, 0x00}, {0xFF, 0xF0}},    // bottom-up block
        {0, 0, 1, 0xAA, {0xAA, 0xAA}, {0xA0, 0x0A}},    // AND; columns past the block keep theirs
        {0, 0, 3, 0x00, {0xFF, 0xF0}, {0xF0, 0x00}},    // OR
        {0, 0, 3, 0x0A, {0xFF, 0xFA}, {0xFA, 0x0A}},
        {16, 0, 0, 0x00, {0x00, 0x00}, {0x00, 0x00}},   // beyond the right edge: nothing
        {0, -2, 0, 0x00, {0x00, 0x00}, {0x00, 0x00}},   // above the top
    };
    for (const Case& c : cases) {
        unsigned char img[3][2];
        std::memset(img, c.start, sizeof img);
        ISCallContext ctx;
        ASSERT_TRUE(ISPlaceBitBlock(ctx, &img[0][0], 16, 3, 2, &block[0][0], 12, 2, 2, c.x, c.y, c.flags));
        EXPECT_EQ(img[0][0], c.row0[0]) << c.x << "," << c.y << " flags " << c.flags;
        EXPECT_EQ(img[0][1], c.row0[1]) << c.x << "," << c.y << " flags " << c.flags;
        EXPECT_EQ(img[1][0], c.row1[0]) << c.x << "," << c.y << " flags " << c.flags;
        EXPECT_EQ(img[1][1], c.row1[1]) << c.x << "," << c.y << " flags " << c.flags;
    }
    ISCallContext ctx;
    unsigned char same[4] = {};
    EXPECT_FALSE(ISPlaceBitBlock(ctx, same, 8, 2, 1, same, 8, 2, 1, 0, 0, 0));
    EXPECT_EQ(ctx.code, 5);
}

TEST(BlockPlacement, SixteenBitBlocks)
{
    std::uint16_t img[3][4] = {};
    const std::uint16_t block[2][3] = {{1, 2, 3}, {4, 5, 6}};
    ISCallContext ctx;
    // Column 0 falls left of the image and the block's second row below it, so only 2 and 3
    // arrive.
    ASSERT_TRUE(ISPlaceBlock16(ctx, &img[0][0], 4, 3, &block[0][0], 3, 2, -1, 2, 1, 4, 3, 0));
    EXPECT_EQ(img[2][0], 2);
    EXPECT_EQ(img[2][1], 3);
    EXPECT_EQ(img[2][2], 0);
    // Flag 4 puts 4 5 6 in row 0 from column 2 on; the 6 falls off the right edge.
    ASSERT_TRUE(ISPlaceBlock16(ctx, &img[0][0], 4, 3, &block[0][0], 3, 2, 2, 0, 1, 4, 3, 4));  // bottom-up
    EXPECT_EQ(img[0][2], 4);
    EXPECT_EQ(img[0][3], 5);
    EXPECT_EQ(img[1][2], 1);
    ASSERT_TRUE(ISPlaceBlock16(ctx, &img[0][0], 4, 3, &block[0][0], 3, 2, 9, 0, 1, 4, 3, 0));
    // Columns -3 to 0 and rows 3 to 6 are clipped to the 10 x 5 image; x1 and y1 are one past the
    // last.
    ISBlockSpan s = ISBlockRange(10, 5, 4, 4, -3, 3);
    EXPECT_EQ(s.x0, 0);
    EXPECT_EQ(s.x1, 1);
    EXPECT_EQ(s.y0, 3);
    EXPECT_EQ(s.y1, 5);
}
