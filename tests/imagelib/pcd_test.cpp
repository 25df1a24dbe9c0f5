#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "imagelib/imagelib.h"
#include "imagelib/isio.h"
#include "imagelib/ispcd.h"
#include "tests/imagelib/tools.h"

using namespace ImgSource;
using imgtest::quote;
using imgtest::Read;
using imgtest::run;

namespace {

constexpr std::size_t kBase = 196608;         // sector 96
constexpr std::size_t kBaseBytes = 768 * 512 * 3 / 2;
constexpr std::size_t k4Base = kBase + kBaseBytes + 4 * 2048;

Read read_pcd(const std::string& file, std::uint32_t index, std::uint32_t flags)
{
    CISIO_Memory src(file.data(), file.size());
    return imgtest::read_with([&](Read& r) { return IS40_ReadPCD(&src, &r.width, &r.height, index, flags); });
}

// A pack whose base images are all one colour (luma y, chroma c1, c2).
std::string flat_pack(unsigned char y, unsigned char c1, unsigned char c2)
{
    std::string f(kBase + kBaseBytes, '\0');
    std::memcpy(&f[2048], "PCD_IPI", 7);
    auto fill = [&](std::size_t at, std::size_t w, std::size_t h) {
        for (std::size_t g = 0; g < h / 2; ++g, at += 3 * w) {
            std::memset(&f[at], y, 2 * w);
            std::memset(&f[at + 2 * w], c1, w / 2);
            std::memset(&f[at + 2 * w + w / 2], c2, w / 2);
        }
    };
    fill(8192, 192, 128);
    fill(47104, 384, 256);
    fill(kBase, 768, 512);
    return f;
}

// Residual data written bit by bit, most significant first.
struct Bits {
    std::string bytes;
    int used = 8;
    void put(std::uint32_t value, int n)
    {
        for (int i = n - 1; i >= 0; --i) {
            if (used == 8) {
                bytes += '\0';
                used = 0;
            }
            if ((value >> i) & 1)
                bytes.back() = static_cast<char>(bytes.back() | (0x80 >> used));
            ++used;
        }
    }
    // A sync and the row header of luma row `row`.
    void row(std::uint32_t row, std::uint32_t plane = 0)
    {
        put(0xFFFFFE, 24);
        put((plane << 14) | (row << 1), 16);
    }
};

// One code table: '10' adds 10, '01' takes 20 away.
Bits residual_start()
{
    Bits b;
    b.put(1, 8);  // two entries
    for (auto [code, delta] : {std::pair<std::uint32_t, int>{0x8000, 10}, {0x4000, -20}}) {
        b.put(1, 8);  // length 2
        b.put(code, 16);
        b.put(static_cast<std::uint32_t>(delta) & 0xFF, 8);
    }
    b.put(0, 16);  // dropped
    b.put(0, 8);
    return b;
}

// A grey pack (Y 100) with the given 4Base residuals, followed by two
// sectors of zeros unless `cut`.
std::string pack_with_residuals(const Bits& residuals, bool cut = false)
{
    std::string pack = flat_pack(100, 156, 137);
    pack.resize(k4Base, '\0');
    pack += residuals.bytes;
    if (!cut)
        pack.append(4096, '\0');
    return pack;
}

class PcdTest : public ::testing::Test {
protected:
    TempDir dir;
};

TEST_F(PcdTest, ImageMagickPacksAtEachBaseResolution)
{
    const std::string ppm = dir.file("pic.ppm"), pcd = dir.file("pic.pcd");
    imgtest::write_ppm(ppm, 768, 512, imgtest::pattern_rgb(768, 512));
    ASSERT_TRUE(run("convert " + quote(ppm) + " " + quote(pcd)));
    const std::string file = read_file(pcd);
    // ImageMagick's own decode, scene 1 being Base/16 and the whole file
    // Base. Its RGB conversion is not the Photo CD one (its grey 128 comes
    // back as Y 141 and converts to 141, where the pack's conversion gives
    // tone[191]), so its PhotoYCC samples are taken unconverted and
    // converted here with the pack's coefficients and tone table. The
    // decoders then differ only where they interpolate chroma differently:
    // at most one sample in 10,000 more than 2 apart, on average within
    // 0.25.
    const auto& tone = PCDToneTable(kPCDClassic);
    struct Case {
        std::uint32_t index;
        const char* scene;
        std::uint32_t w, h;
    };
    for (const Case& c : {Case{3, "", 768, 512}, Case{0, "[1]", 192, 128}, Case{1, "[1]", 192, 128}}) {
        SCOPED_TRACE(c.index);
        const std::string back = dir.file("back.ppm");
        ASSERT_TRUE(run("convert " + quote(pcd + c.scene) + " -set colorspace sRGB -depth 8 " + quote(back)));
        imgtest::Pnm ycc;
        ASSERT_TRUE(imgtest::read_pnm(back, ycc));
        std::vector<unsigned char> expected(ycc.pixels.size());
        for (std::size_t i = 0; i < ycc.pixels.size(); i += 3) {
            const double y = 1.3584 * ycc.pixels[i], c1 = ycc.pixels[i + 1] - 156.0, c2 = ycc.pixels[i + 2] - 137.0;
            const double rgb[3] = {y + 1.8215 * c2, y - 0.4302726 * c1 - 0.9271435 * c2, y + 2.2179 * c1};
            for (int k = 0; k < 3; ++k)
                expected[i + k] = tone[static_cast<std::size_t>(std::clamp(rgb[k], 0.0, 350.0))];
        }
        const Read r = read_pcd(file, c.index, 0);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.width, c.w);
        EXPECT_EQ(r.height, c.h);
        ASSERT_EQ(r.bytes.size(), expected.size());
        double total = 0;
        for (std::size_t i = 0; i < r.bytes.size(); ++i)
            total += std::abs(static_cast<int>(r.bytes[i]) - static_cast<int>(expected[i]));
        std::size_t apart = 0;
        for (std::size_t i = 0; i < r.bytes.size(); ++i)
            apart += std::abs(static_cast<int>(r.bytes[i]) - static_cast<int>(expected[i])) > 2;
        EXPECT_LE(apart, r.bytes.size() / 10000);
        EXPECT_LE(total / static_cast<double>(r.bytes.size()), 0.25);
    }
    // The generic read reads index 3 as a DIB; read back it is the RGB read.
    std::int32_t code = -1;
    const imgtest::Pnm back = imgtest::generic_read(pcd, code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(back.pixels, read_pcd(file, 3, 0).bytes);

    // Rotation attribute 1: a quarter turn anticlockwise.
    std::string turned = file;
    turned[0xE02] = static_cast<char>((turned[0xE02] & ~3) | 1);
    const Read upright = read_pcd(file, 3, 0);
    const Read r1 = read_pcd(turned, 3, 0);
    EXPECT_EQ(r1.width, 512u);
    EXPECT_EQ(r1.height, 768u);
    ASSERT_EQ(r1.bytes.size(), upright.bytes.size());
    for (std::uint32_t i = 0; i < 512; i += 37)
        for (std::uint32_t j = 0; j < 768; j += 41)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(r1.bytes[((767 - j) * 512 + i) * 3 + c], upright.bytes[(i * 768 + j) * 3 + c]);
    const Read dib = read_pcd(turned, 3, IS40_PCD_DIB);
    BITMAPINFOHEADER h{};
    ASSERT_TRUE(ISReadDIBHeader(dib.bytes.data(), h));
    EXPECT_EQ(h.biWidth, 512);
    EXPECT_EQ(h.biHeight, 768);
    EXPECT_EQ(h.biBitCount, 24);
}

TEST(PcdTone, GreyConvertsThroughTheToneTables)
{
    const auto& classic = PCDToneTable(kPCDClassic);
    const auto& pcds = PCDToneTable(kPCDS);
    const int rows[][3] = {{31, 32, 30},    {64, 68, 63},    {100, 107, 101}, {128, 137, 130}, {200, 206, 199},
                           {255, 243, 235}, {300, 254, 249}, {319, 255, 252}, {344, 255, 255}, {350, 255, 255}};
    for (const auto& r : rows) {
        EXPECT_EQ(classic[r[0]], r[1]) << r[0];
        EXPECT_EQ(pcds[r[0]], r[2]) << r[0];
    }
    for (int i = 0; i <= 30; ++i)
        EXPECT_EQ(classic[i], i);
    for (int i = 0; i <= 29; ++i)
        EXPECT_EQ(pcds[i], i);
    for (int i = 1; i < 351; ++i) {
        EXPECT_GE(classic[i], classic[i - 1]);
        EXPECT_GE(pcds[i], pcds[i - 1]);
    }

    // C1 156 and C2 137 are grey: Y 100 gives tone[135] = 144 in a classic
    // pack, tone[140] in a "PCDS" pack.
    std::string pack = flat_pack(100, 156, 137);
    const Read classic_read = read_pcd(pack, 1, 0);
    EXPECT_EQ(classic_read.code, 0);
    EXPECT_EQ(classic_read.bytes, std::vector<unsigned char>(192 * 128 * 3, 144));
    pack[2051] = 'S';
    const Read pcds_read = read_pcd(pack, 2, 0);
    EXPECT_EQ(pcds_read.width, 384u);
    EXPECT_EQ(pcds_read.bytes, std::vector<unsigned char>(384 * 256 * 3, pcds[140]));
}

TEST(PcdUpsample, DoublesWithRoundedMeans)
{
    // 2 x 2 in the top-left of a 4 x 4 plane.
    unsigned char p[17] = {10, 20, 0, 0, 30, 50};
    PCDUpsample2x(2, 2, 4, p);
    const unsigned char want[16] = {10, 15, 20, 20, 20, 28, 35, 35, 30, 40, 50, 50, 30, 40, 50, 50};
    EXPECT_EQ(std::vector<unsigned char>(p, p + 16), std::vector<unsigned char>(want, want + 16));
}

TEST(PcdResiduals, PassesStopAtTheirEnd)
{
    const auto& tone = PCDToneTable(kPCDClassic);
    auto grey = [&](int y) { return tone[static_cast<int>(1.3584 * y)]; };
    auto pixel = [](const Read& r, int x, int y) { return r.bytes[(static_cast<std::size_t>(y) * r.width + x) * 3]; };

    struct Case {
        const char* what;
        std::uint32_t end_row;  // the row header that should end the pass
    };
    for (const Case& c : {Case{"closing row header", 1024}, Case{"row beyond the pass", 5000}}) {
        SCOPED_TRACE(c.what);
        Bits b = residual_start();
        b.row(3);
        for (int i = 0; i < 5; ++i)
            b.put(2, 2);  // +10
        b.row(7);
        for (int i = 0; i < 3; ++i)
            b.put(1, 2);  // -20
        b.row(c.end_row);
        b.row(5);  // after the end: not applied
        for (int i = 0; i < 4; ++i)
            b.put(2, 2);
        b.row(1024);
        const Read r = read_pcd(pack_with_residuals(b), 4, 0);
        ASSERT_EQ(r.code, 0);
        ASSERT_EQ(r.width, 1536u);
        ASSERT_EQ(r.height, 1024u);
        EXPECT_EQ(pixel(r, 4, 3), grey(110));
        EXPECT_EQ(pixel(r, 5, 3), grey(100));
        EXPECT_EQ(pixel(r, 2, 7), grey(80));
        EXPECT_EQ(pixel(r, 3, 7), grey(100));
        EXPECT_EQ(pixel(r, 0, 5), grey(100));
    }

    // A row longer than the pass's width ends the pass at the row's end.
    Bits b = residual_start();
    b.row(9);
    for (int i = 0; i < 1540; ++i)
        b.put(2, 2);
    b.row(11);
    b.put(2, 2);
    b.row(1024);
    const Read r = read_pcd(pack_with_residuals(b), 4, 0);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(pixel(r, 1535, 9), grey(110));
    EXPECT_EQ(pixel(r, 0, 11), grey(100));

    // A residual section cut short ends the pass; index 5 and 6 go on
    // without 16Base data.
    Bits start = residual_start();
    start.row(2);
    start.put(2, 2);
    const Read r5 = read_pcd(pack_with_residuals(start, true), 5, 0);
    EXPECT_EQ(r5.code, 0);
    EXPECT_EQ(r5.width, 3072u);
    // Plane code 1 is corrupt.
    Bits bad = residual_start();
    bad.row(2, 1);
    EXPECT_EQ(read_pcd(pack_with_residuals(bad), 4, 0).code, 63);
}

TEST(PcdFaults, OverviewsShortFilesAndSizes)
{
    std::string overview(8192, '\0');
    std::memcpy(&overview[0], "PCD_OPA", 7);
    EXPECT_EQ(read_pcd(overview, 3, 0).code, 64);
    EXPECT_EQ(read_pcd(std::string(8192, 'x'), 3, 0).code, 63);
    EXPECT_EQ(read_pcd(std::string(100, '\0'), 3, 0).code, 63);
    const std::string pack = flat_pack(100, 156, 137);
    // The base image cut short: 3 and nothing returned.
    const Read cut = read_pcd(pack.substr(0, kBase + 1000), 3, 0);
    EXPECT_EQ(cut.code, 3);
    EXPECT_TRUE(cut.bytes.empty());
    std::uint32_t w = 0, h = 0;
    PCDSize(0, w, h);
    EXPECT_EQ(w, 192u);
    EXPECT_EQ(h, 128u);
    PCDSize(9, w, h);
    EXPECT_EQ(w, 6144u);
    EXPECT_EQ(h, 4096u);
    const Read zero = read_pcd(pack, 0, 0);
    EXPECT_EQ(zero.width, 192u);
    EXPECT_EQ(zero.height, 128u);
}

}  // namespace
