// A few damaged header bytes cost neither gigabytes nor seconds: pictures
// beyond the pixel limit are refused before anything is allocated, a
// reader that runs out of data stops with its code and the generic read
// makes no picture of rows never read, and a metafile is played into no
// larger a bitmap than the device it is drawn on.
#include <gtest/gtest.h>

#include <string>

#include "imagelib/imagelib.h"
#include "imagelib/isframe.h"
#include "imagelib/isio.h"
#include "imagelib/ismetafile.h"
#include "platform/gdi.h"
#include "platform/user.h"
#include "tests/imagelib/tools.h"

using namespace ImgSource;

namespace {

std::string le16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string le32(unsigned v) { return le16(v & 0xFFFF) + le16(v >> 16); }

// A WBMP header naming the size, then one byte of pixels.
std::string wbmp(unsigned width, unsigned height)
{
    auto varint = [](unsigned v) {
        std::string out(1, static_cast<char>(v & 0x7F));
        for (v >>= 7; v; v >>= 7)
            out.insert(out.begin(), static_cast<char>(0x80 | (v & 0x7F)));
        return out;
    };
    return std::string(2, '\0') + varint(width) + varint(height) + std::string(1, '\x55');
}

// A GIF whose screen and image are width x height, with one block of LZW
// data and no end: 238 bytes.
std::string gif(unsigned width, unsigned height)
{
    std::string g = "GIF89a" + le16(width) + le16(height) + std::string("\x80\0\0", 3) + std::string("\0\0\0\xFF\xFF\xFF", 6);
    g += "," + le16(0) + le16(0) + le16(width) + le16(height) + std::string(1, '\0');
    g += std::string(1, '\x02');  // minimum code size
    const std::size_t block = 238 - g.size() - 1;
    g += static_cast<char>(block);
    for (std::size_t i = 0; i < block; ++i)
        g += static_cast<char>(0x4C + i * 7);
    return g;
}

// A 52-byte placeable WMF whose box is right x bottom at `units` per inch:
// the header, SAVEDC and the end record.
std::string wmf(unsigned right, unsigned bottom, unsigned units)
{
    std::string p = le32(0x9AC6CDD7) + le16(0) + le16(0) + le16(0) + le16(right) + le16(bottom) + le16(units) + le32(0);
    unsigned sum = 0;
    for (std::size_t i = 0; i < p.size(); i += 2)
        sum ^= static_cast<unsigned char>(p[i]) | (static_cast<unsigned char>(p[i + 1]) << 8);
    p += le16(sum);
    const std::string records = le32(3) + le16(0x001E) + le32(3) + le16(0);
    // Type 1, header of 9 words, version 0x300, size in words, no objects,
    // the largest record 3 words.
    p += le16(1) + le16(9) + le16(0x300) + le32(static_cast<unsigned>((18 + records.size()) / 2)) + le16(0) + le32(3) +
         le16(0);
    return p + records;
}

imgtest::Read generic(const std::string& path, std::int32_t& code)
{
    imgtest::Pnm pic = imgtest::generic_read(path, code);
    imgtest::Read r;
    r.width = static_cast<std::uint32_t>(pic.width);
    r.height = static_cast<std::uint32_t>(pic.height);
    r.bytes = pic.pixels;
    return r;
}

}  // namespace

TEST(DamagedHeaders, PicturesBeyondThePixelLimitAreRefusedBeforeAllocation)
{
    TempDir dir;
    const std::string big = wbmp(16256, 16321);
    ASSERT_EQ(big.size(), 7u);
    {
        CISIO_Memory src(big.data(), big.size());
        std::uint32_t w = 0, h = 0;
        EXPECT_EQ(IS40_ReadWBMP(&src, &w, &h, nullptr, 1, IS40_WBMP_DIB), nullptr);
        EXPECT_EQ(ISGetLastErrorCode(), kISCodeTooLarge);
    }
    const std::string path = dir.file("big.wbmp");
    write_file(path, big);
    std::int32_t code = -1;
    EXPECT_TRUE(generic(path, code).bytes.empty());
    EXPECT_EQ(code, kISCodeTooLarge);
}

TEST(DamagedHeaders, AReaderThatRunsOutOfDataMakesNoPicture)
{
    TempDir dir;
    struct Case {
        const char* name;
        std::string file;
    } cases[] = {
        {"short.wbmp", wbmp(2000, 2000)},
        {"screen.gif", gif(13904, 2592)},
    };
    ASSERT_EQ(cases[1].file.size(), 238u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        write_file(path, c.file);
        std::int32_t code = -1;
        EXPECT_TRUE(generic(path, code).bytes.empty());
        EXPECT_EQ(code, 3);
    }
    // Read directly, the GIF gives its rows so far and the code that says
    // the data ended.
    CISIO_Memory src(cases[1].file.data(), cases[1].file.size());
    std::uint32_t w = 0, h = 0;
    std::int32_t transparent = 0;
    void* dib = IS40_ReadGIF(&src, &w, &h, &transparent, nullptr, 2);
    EXPECT_EQ(ISGetLastErrorCode(), 3);
    EXPECT_NE(dib, nullptr);
    GlobalFree(static_cast<HGLOBAL>(dib));
}

TEST(DamagedHeaders, AMetafileIsNoLargerThanTheDeviceItIsDrawnOn)
{
    TempDir dir;
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    const int screen_w = GetDeviceCaps(screen, HORZRES), screen_h = GetDeviceCaps(screen, VERTRES);
    ReleaseDC(nullptr, screen);
    ASSERT_GT(dpi, 0);
    // A box that makes a 31932 x 6704 bitmap at the screen's resolution.
    const std::string file = wmf(31932, 6704, static_cast<unsigned>(dpi));
    ASSERT_EQ(file.size(), 52u);
    const std::string path = dir.file("box.wmf");
    write_file(path, file);

    // Its own size is beyond the pixel limit.
    std::uint32_t w = 0, h = 0;
    EXPECT_EQ(IS40_ReadMetafile(path.c_str(), &w, &h, 100, 100, 0, 2), nullptr);
    EXPECT_EQ(ISGetLastErrorCode(), kISCodeTooLarge);

    // Read for the screen it is played at most the screen's width, its shape
    // kept.
    std::int32_t code = -1;
    const imgtest::Read r = generic(path, code);
    EXPECT_EQ(code, 0);
    EXPECT_LE(r.width, static_cast<std::uint32_t>(screen_w));
    EXPECT_LE(r.height, static_cast<std::uint32_t>(screen_h));
    EXPECT_TRUE(r.width == static_cast<std::uint32_t>(screen_w) || r.height == static_cast<std::uint32_t>(screen_h));
    EXPECT_NEAR(static_cast<double>(r.width) / r.height, 31932.0 / 6704.0, 0.05);
}
