#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "imagelib/isdib.h"
#include "model/bytes.h"
#include "tests/imagelib/tools.h"

using namespace ImgSource;
using namespace le;
using imgtest::Pnm;

namespace {

struct Bmp {
    BITMAPINFOHEADER header{};
    std::vector<RGBQUAD> colours;
    std::vector<unsigned char> data;
};

// Reads a BMP file's header, colour table and pixel data field by field.
bool parse_bmp(const std::string& bytes, Bmp& out)
{
    if (bytes.size() < 54 || bytes.compare(0, 2, "BM") != 0)
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::uint32_t offset = get_u32(p, 10);
    BITMAPINFOHEADER& h = out.header;
    h.biSize = get_u32(p, 14);
    h.biWidth = get_i32(p, 18);
    h.biHeight = get_i32(p, 22);
    h.biPlanes = get_u16(p, 26);
    h.biBitCount = get_u16(p, 28);
    h.biCompression = get_u32(p, 30);
    h.biSizeImage = get_u32(p, 34);
    h.biClrUsed = get_u32(p, 46);
    const std::uint32_t entries = h.biClrUsed ? h.biClrUsed : (1u << h.biBitCount);
    for (std::uint32_t i = 0; i < entries; ++i) {
        const unsigned char* q = p + 54 + 4 * i;
        out.colours.push_back(RGBQUAD{q[0], q[1], q[2], q[3]});
    }
    out.data.assign(p + offset, p + bytes.size());
    return true;
}

// A BMP file of RLE data (`bits` 4 or 8) with a grey-ramp colour table.
std::string make_bmp(int width, int height, int bits, const std::vector<unsigned char>& rle)
{
    const std::uint32_t entries = 1u << bits;
    const std::uint32_t offset = 54 + 4 * entries;
    std::string bytes(offset, '\0');
    auto* p = reinterpret_cast<unsigned char*>(bytes.data());
    p[0] = 'B';
    p[1] = 'M';
    put_u32(p, 2, offset + static_cast<std::uint32_t>(rle.size()));
    put_u32(p, 10, offset);
    put_u32(p, 14, 40);
    put_i32(p, 18, width);
    put_i32(p, 22, height);
    put_u16(p, 26, 1);
    put_u16(p, 28, static_cast<std::uint16_t>(bits));
    put_u32(p, 30, bits == 8 ? 1 : 2);
    put_u32(p, 34, static_cast<std::uint32_t>(rle.size()));
    put_u32(p, 46, entries);
    for (std::uint32_t i = 0; i < entries; ++i) {
        unsigned char v = static_cast<unsigned char>(i * 255 / (entries - 1));
        p[54 + 4 * i] = v;                                        // blue
        p[54 + 4 * i + 1] = static_cast<unsigned char>(255 - v);  // green
        p[54 + 4 * i + 2] = static_cast<unsigned char>(i * 37);   // red
    }
    bytes.append(reinterpret_cast<const char*>(rle.data()), rle.size());
    return bytes;
}

std::vector<unsigned char> decode(const Bmp& b, std::size_t length, std::int32_t* code = nullptr)
{
    const std::size_t n = static_cast<std::size_t>(b.header.biWidth) * std::abs(b.header.biHeight) * 3;
    std::vector<unsigned char> out(n + 64, 0xEE);  // guard bytes after the image
    ISCallContext ctx;
    bool ok = ISRLEDIBToRGB(ctx, b.data.data(), length, b.header, b.colours.data(),
                            static_cast<std::uint32_t>(b.colours.size()), out.data());
    if (code)
        *code = ctx.code;
    EXPECT_TRUE(ok || code);
    for (std::size_t i = n; i < out.size(); ++i)
        EXPECT_EQ(out[i], 0xEE) << "written past the image at " << i - n;
    out.resize(n);
    return out;
}

}  // namespace

TEST(RleDecoding, Rle8FromImageMagickMatchesBmptopnm)
{
    TempDir dir;
    std::string bmp = dir.file("r8.bmp");
    ASSERT_TRUE(imgtest::run("convert -size 40x23 xc:red -fill blue -draw 'rectangle 3,2 19,16' -fill '#30c060' "
                             "-draw 'rectangle 25,5 33,20' -fill white -draw 'point 39,0' -type palette "
                             "-compress RLE BMP3:'" + bmp + "'"));
    Bmp b;
    ASSERT_TRUE(parse_bmp(read_file(bmp), b));
    ASSERT_EQ(b.header.biCompression, 1u);
    std::string ppm = dir.file("r8.ppm");
    ASSERT_TRUE(imgtest::run("bmptopnm '" + bmp + "' > '" + ppm + "'"));
    Pnm want;
    ASSERT_TRUE(imgtest::read_pnm(ppm, want));
    EXPECT_EQ(decode(b, b.data.size()), want.pixels);
}

TEST(RleDecoding, Rle4FromOwnGeneratorMatchesBmptopnm)
{
    // 9 x 4, bottom row first: encoded runs, absolute runs (with and
    // without padding), end of bitmap. bmptopnm takes no deltas: a run of
    // colour 0 stands for one here and the delta is compared below.
    std::vector<unsigned char> rle = {
        0, 5, 0x12, 0x34, 0x50, 0, 4, 0x33, 0, 0,            // row 3: 1 2 3 4 5 3 3 3 3
        0, 3, 0x45, 0x60, 0, 4, 0x78, 0x9A, 2, 0xBC, 0, 0,   // row 2: 4 5 6 7 8 9 A B C
        2, 0xFF, 3, 0x00, 4, 0x1E, 0, 0,                     // row 1: F F 0 0 0 1 E 1 E
        9, 0x70,                                            // row 0: 7 0 7 0 7 0 7 0 7
        0, 1,                                               // end of bitmap
    };
    TempDir dir;
    std::string bmp = dir.file("r4.bmp");
    write_file(bmp, make_bmp(9, 4, 4, rle));
    Bmp b;
    ASSERT_TRUE(parse_bmp(read_file(bmp), b));
    std::string ppm = dir.file("r4.ppm");
    ASSERT_TRUE(imgtest::run("bmptopnm '" + bmp + "' > '" + ppm + "'"));
    Pnm want;
    ASSERT_TRUE(imgtest::read_pnm(ppm, want));
    EXPECT_EQ(decode(b, b.data.size()), want.pixels);

    // A delta over the three pixels gives the same.
    const std::vector<unsigned char> run0 = {3, 0x00};
    auto at = std::search(rle.begin(), rle.end(), run0.begin(), run0.end());
    ASSERT_NE(at, rle.end());
    at = rle.erase(at, at + 2);
    rle.insert(at, {0, 2, 3, 0});
    Bmp with_delta;
    ASSERT_TRUE(parse_bmp(make_bmp(9, 4, 4, rle), with_delta));
    EXPECT_EQ(decode(with_delta, with_delta.data.size()), want.pixels);
}

TEST(RleDecoding, StaysInsideItsDataAndTheImage)
{
    // Colour 1 painted by the bytes after the data's end would show.
    const std::vector<unsigned char> body = {3, 2, 0, 0, 3, 2};
    std::vector<unsigned char> with_tail = body;
    with_tail.insert(with_tail.end(), {8, 1, 0, 0, 8, 1});
    TempDir dir;
    Bmp b;
    ASSERT_TRUE(parse_bmp(make_bmp(4, 2, 8, with_tail), b));
    auto colour_of = [&](const std::vector<unsigned char>& rgb, int x, int y) { return rgb[(y * 4 + x) * 3]; };
    const unsigned char red1 = 37, red2 = 74, red0 = 0;

    struct Case {
        std::uint32_t size_image;
        std::size_t length;
        unsigned char top_right;  // pixel (3, 0) after the decode
    } cases[] = {
        {0, body.size(), red0},             // no image size: the data's length bounds it
        {1000, body.size(), red0},          // a size past the data: the data's length
        {static_cast<std::uint32_t>(body.size()), with_tail.size(), red0},  // the smaller image size
        {0, with_tail.size(), red1},        // the tail is data now
    };
    for (const Case& c : cases) {
        b.header.biSizeImage = c.size_image;
        auto rgb = decode(b, c.length);
        EXPECT_EQ(colour_of(rgb, 0, 1), red2) << c.size_image << " " << c.length;
        EXPECT_EQ(colour_of(rgb, 3, 0), c.top_right) << c.size_image << " " << c.length;
    }

    // Deltas and runs that leave the image write nothing outside it.
    const std::vector<unsigned char> wild = {0, 2, 250, 0, 5, 2,     // delta far right, then a run
                                             0, 2, 0, 200, 5, 2,      // delta far above
                                             0, 0, 255, 1};
    Bmp w;
    ASSERT_TRUE(parse_bmp(make_bmp(4, 2, 8, wild), w));
    w.header.biSizeImage = 0;
    auto rgb = decode(w, w.data.size());
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(rgb[i * 3], red0) << i;

    // Compression and depth must agree.
    Bmp mismatch = b;
    mismatch.header.biBitCount = 4;
    std::int32_t code = 0;
    decode(mismatch, body.size(), &code);
    EXPECT_EQ(code, 7);
}
