/*
 * Checks the helpers that convert, pack, turn, fill and draw raw pixel buffers and packed DIBs.
 * Inputs are short literal rows, whose results can be worked out by hand, or seeded noise sent
 * through a conversion and back. The internal helpers report through an ISCallContext that the
 * test inspects, while the IS40 entry points report through ISGetLastErrorCode, which has to be
 * read before the next call changes it. DIBs that a helper allocates are global memory and are
 * freed by the test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "imagelib/imagelib.h"
#include "imagelib/isdib.h"
#include "imagelib/ispixels.h"
#include "platform/gdi/surface.h"

using namespace ImgSource;

namespace {

// Builds a 40-byte info header followed by zeros. The default 1024 extra bytes have room for a
// full table of 256 four-byte colours; fields not passed in, such as biSizeImage, stay 0.
std::vector<unsigned char> dib_header(std::int32_t w, std::int32_t h, std::uint16_t bits, std::uint32_t compression,
                                      std::uint32_t clr_used, std::size_t extra = 1024)
{
    std::vector<unsigned char> d(40 + extra, 0);
    BITMAPINFOHEADER bh{};
    bh.biSize = 40;
    bh.biWidth = w;
    bh.biHeight = h;
    bh.biPlanes = 1;
    bh.biBitCount = bits;
    bh.biCompression = compression;
    bh.biClrUsed = clr_used;
    std::memcpy(d.data(), &bh, sizeof bh);
    return d;
}

// The generator's sequence is fixed by the standard, so a seed gives the same bytes on each run
// and a failure can be repeated.
std::vector<unsigned char> noise(std::size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::vector<unsigned char> v(n);
    for (auto& b : v)
        b = static_cast<unsigned char>(gen());
    return v;
}

}  // namespace

TEST(DibUtils, SizesAndPixelStarts)
{
    // Size is the 40-byte header, 4 bytes per palette entry, and rows rounded up to 4 bytes. For 5
    // x 2 at 24 bits a row is 15 bytes, padded to 16, so 40 + 2 * 16 = 72.
    struct Size {
        std::uint32_t w, h, bits, entries;
        std::uint64_t bytes;
    } sizes[] = {
        {5, 2, 24, 0, 72}, {5, 2, 32, 0, 80},      {9, 3, 1, 2, 3 * 4 + 48},
        {9, 3, 4, 16, 3 * 8 + 64 + 40}, {3, 3, 8, 256, 12 + 1024 + 40},
        {5, 2, 16, 0, 0},  // not a packed-DIB depth: 5
        {70000, 70000, 24, 0, 70000ull * 210000 + 40},  // no 32-bit wrap
    };
    for (const Size& s : sizes) {
        ISCallContext ctx;
        EXPECT_EQ(ISDIBSize(ctx, s.w, s.h, s.bits, s.entries), s.bytes) << s.w << "x" << s.h << "x" << s.bits;
        // A size of 0 is the failure result, and it comes with code 5.
        EXPECT_EQ(ctx.code, s.bytes ? 0 : 5);
    }
    // Pixels follow the header and colour table. Three 4-bit colours give 40 + 12 = 52; a count of
    // 0 means the full table, 40 + 16 * 4 = 104. Compression 3 puts three 4-byte masks there
    // instead. At 32 bits the count of 5 adds nothing.
    struct Start {
        std::uint16_t bits;
        std::uint32_t compression, clr_used;
        std::ptrdiff_t offset;
    } starts[] = {{4, 0, 3, 52}, {4, 0, 0, 104}, {8, 0, 0, 1064}, {16, 3, 0, 52}, {24, 0, 0, 40}, {32, 0, 5, 40}};
    for (const Start& s : starts) {
        auto d = dib_header(4, 4, s.bits, s.compression, s.clr_used);
        EXPECT_EQ(static_cast<unsigned char*>(IS40_DIBPixelStart(d.data())) - d.data(), s.offset) << s.bits;
    }
}

TEST(DibUtils, QueryEntryPoints)
{
    auto d24 = dib_header(7, -3, 24, 0, 0);
    // The 99 shows that a call really wrote its result.
    std::int32_t v = 99;
    EXPECT_TRUE(IS40_DIBWidth(d24.data(), &v));
    EXPECT_EQ(v, 7);
    EXPECT_TRUE(IS40_DIBHeight(d24.data(), &v));
    // The sign is kept: a negative height marks a top-down DIB.
    EXPECT_EQ(v, -3);
    EXPECT_TRUE(IS40_DIBBitCount(d24.data(), &v));
    EXPECT_EQ(v, 24);
    EXPECT_EQ(IS40_GetDIBPalette(d24.data(), &v), nullptr);
    EXPECT_EQ(ISGetLastErrorCode(), 28);

    auto d8 = dib_header(7, 3, 8, 0, 0);
    EXPECT_EQ(IS40_GetDIBPalette(d8.data(), &v), d8.data() + 40);
    EXPECT_EQ(v, 256);
    // Success sets the code back to 0; it was 28 from the 24-bit query above.
    EXPECT_EQ(ISGetLastErrorCode(), 0);

    auto bad = dib_header(7, 3, 8, 0, 0);
    // biSize is the first field and is stored low byte first, so this one byte changes it from 40
    // to 12.
    bad[0] = 12;  // an OS/2 header
    v = 99;
    EXPECT_FALSE(IS40_DIBWidth(bad.data(), &v));
    // A failed query still writes its output, setting it to 0 rather than leaving the 99.
    EXPECT_EQ(v, 0);
    EXPECT_EQ(ISGetLastErrorCode(), 5);
    EXPECT_FALSE(IS40_DIBWidth(nullptr, &v));
    EXPECT_FALSE(IS40_DIBHeight(d8.data(), nullptr));
    EXPECT_EQ(IS40_DIBPixelStart(bad.data()), nullptr);
    EXPECT_EQ(IS40_GetDIBPalette(nullptr, &v), nullptr);
    EXPECT_EQ(ISGetLastErrorCode(), 5);
}

TEST(DibUtils, RgbToDib24FlipsAndSwaps)
{
    const unsigned char rgb[2][15] = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
                                      {21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35}};
    ISCallContext ctx;
    // With a null output buffer the helper allocates the DIB itself, sized exactly: 40 + 2 * 16 =
    // 72.
    void* dib = ISRGBToDIB24(ctx, &rgb[0][0], 5, 2, 15, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(GlobalSize(static_cast<HGLOBAL>(dib)), 72u);
    auto* p = static_cast<unsigned char*>(dib);
    BITMAPINFOHEADER h;
    ASSERT_TRUE(ISReadDIBHeader(dib, h));
    EXPECT_EQ(h.biSizeImage, 32u);
    EXPECT_EQ(h.biBitCount, 24);
    // The last source row begins 21, 22, 23, 24, 25, 26; with blue first that is 23, 22, 21 and
    // then 26.
    const unsigned char first[4] = {23, 22, 21, 26};
    EXPECT_EQ(std::memcmp(p + 40, first, 4), 0);      // last source row, blue first
    // The second DIB row starts at 40 + 16, past the padding byte, and holds the first source row.
    EXPECT_EQ(std::memcmp(p + 56, "\x03\x02\x01", 3), 0);
    // Back to RGB rows.
    unsigned char back[30];
    EXPECT_TRUE(ISPackedDIBToRGB(ctx, dib, 72, back));
    EXPECT_EQ(std::memcmp(back, rgb, 30), 0);
    GlobalFree(static_cast<HGLOBAL>(dib));

    // Flags: kept order and byte order.
    unsigned char own[72];
    // Flags 3 set both options at once, so the first source row is copied as it is. The caller's
    // buffer is returned, so there is nothing to free.
    ASSERT_EQ(ISRGBToDIB24(ctx, &rgb[0][0], 5, 2, 15, own, 3), own);
    EXPECT_EQ(std::memcmp(own + 40, rgb[0], 15), 0);
    EXPECT_EQ(ISRGBToDIB24(ctx, &rgb[0][0], 0, 2, 15, nullptr, 0), nullptr);
    EXPECT_EQ(ctx.code, 5);
}

TEST(DibUtils, OtherConversionsRoundTrip)
{
    const int w = 13, h = 7;
    auto rgba = noise(w * h * 4, 1);
    ISCallContext ctx;
    void* dib32 = ISRGBAToDIB32(ctx, rgba.data(), w, h, w * 4, nullptr);
    ASSERT_NE(dib32, nullptr);
    auto* p = static_cast<unsigned char*>(dib32) + 40;
    // Rows are flipped here too, so the first DIB pixel is from the last source row: blue comes
    // from offset 2, and alpha keeps its place at 3.
    EXPECT_EQ(p[0], rgba[(h - 1) * w * 4 + 2]);
    EXPECT_EQ(p[3], rgba[(h - 1) * w * 4 + 3]);
    GlobalFree(static_cast<HGLOBAL>(dib32));

    // Indices through a palette DIB at each depth.
    for (std::uint32_t bits : {1u, 4u, 8u}) {
        // The noise is masked below so that each index has a palette entry. A width of 13 needs
        // row padding at all three depths: 2 to 4, 7 to 8 and 13 to 16 bytes.
        std::vector<unsigned char> idx = noise(w * h, bits);
        for (auto& i : idx)
            i = static_cast<unsigned char>(i & ((1u << bits) - 1));
        std::vector<RGBQUAD> pal(1u << bits);
        // RGBQUAD begins with blue, so blue is i and red is 255 - i. The two are never equal, so a
        // swap of red and blue shows at any index.
        for (std::size_t i = 0; i < pal.size(); ++i)
            pal[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(2 * i), static_cast<BYTE>(255 - i), 0};
        void* dib = ISIndexToDIB(ctx, idx.data(), w, h, w, static_cast<std::uint32_t>(pal.size()), bits, pal.data(), nullptr);
        ASSERT_NE(dib, nullptr) << bits;
        std::vector<unsigned char> rgb(w * h * 3);
        ASSERT_TRUE(ISPackedDIBToRGB(ctx, dib, GlobalSize(static_cast<HGLOBAL>(dib)), rgb.data()));
        for (int i = 0; i < w * h; ++i) {
            const RGBQUAD& q = pal[idx[i]];
            ASSERT_EQ(rgb[i * 3], q.rgbRed) << bits << " " << i;
            ASSERT_EQ(rgb[i * 3 + 2], q.rgbBlue) << bits << " " << i;
        }
        GlobalFree(static_cast<HGLOBAL>(dib));
    }
}

TEST(DibUtils, BitmapsRoundTripThroughGdi)
{
    const int w = 9, h = 4;
    auto rgb = noise(w * h * 3, 7);
    ISCallContext ctx;
    void* dib = ISRGBToDIB24(ctx, rgb.data(), w, h, w * 3, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    HBITMAP bm = ISDIBToBitmap(ctx, dib, nullptr, nullptr);
    ASSERT_NE(bm, nullptr) << ctx.code;
    // Reading the bitmap's bits back takes a device context; the screen one is released at the
    // end.
    HDC screen = gdi_create_screen_dc();
    std::vector<unsigned char> back(w * h * 3);
    EXPECT_TRUE(ISBitmapToRGB(ctx, bm, screen, nullptr, back.data()));
    EXPECT_EQ(ctx.code, 0);
    // The pixels are noise, so lost low bits, a flip or a red and blue swap would show here.
    EXPECT_EQ(back, rgb);
    // This format request is refused with null and 17, while the bitmap itself is still valid.
    void* bitfields = ISBitmapToDIB(ctx, bm, 3, nullptr);
    EXPECT_EQ(bitfields, nullptr);
    EXPECT_EQ(ctx.code, 17);
    DeleteObject(bm);
    gdi_release_window_dc(screen);
    GlobalFree(static_cast<HGLOBAL>(dib));
}

TEST(DibUtils, RowConversions)
{
    const RGBQUAD colours[2] = {{10, 20, 30, 0}, {40, 50, 60, 0}};
    unsigned char out[16];
    // 0x40 is binary 01 at the top, so pixel 0 takes colour 0 and pixel 1 colour 1. Colours are
    // blue first and the output red first, hence 30, 20, 10 (0x1E 0x14 0x0A).
    const unsigned char one_bit[1] = {0x40};
    ISDIBRowToRGB(one_bit, out, 2, 1, colours, 2, nullptr, false, 0, false);
    EXPECT_EQ(std::memcmp(out, "\x1E\x14\x0A\x3C\x32\x28", 6), 0);
    // This is 0x7FFF low byte first. Without masks it is read as 5-5-5, and a full 31 widens to
    // 255. The fourth output byte is the alpha argument, 9.
    const unsigned char white555[2] = {0xFF, 0x7F};
    ISDIBRowToRGB(white555, out, 1, 16, nullptr, 0, nullptr, true, 9, false);
    EXPECT_EQ(std::memcmp(out, "\xFF\xFF\xFF\x09", 4), 0);
    const std::uint32_t masks565[3] = {0xF800, 0x07E0, 0x001F};
    // 0x07E0 is full green under the 5-6-5 masks. The 6-bit 63 comes out as 63 * 4 = 0xFC, not
    // 0xFF.
    const unsigned char green565[2] = {0xE0, 0x07};
    ISDIBRowToRGB(green565, out, 1, 16, nullptr, 0, masks565, false, 0, false);
    EXPECT_EQ(std::memcmp(out, "\x00\xFC\x00", 3), 0);
    // At 32 bits alpha comes from the pixel, 4, and not from the argument, 0.
    const unsigned char px32[4] = {1, 2, 3, 4};
    ISDIBRowToRGB(px32, out, 1, 32, nullptr, 0, nullptr, true, 0, false);
    EXPECT_EQ(std::memcmp(out, "\x03\x02\x01\x04", 4), 0);
    // Index 255 lies past the two colours given, and must give black rather than a read beyond the
    // table.
    const unsigned char index_too_big[1] = {0xFF};
    ISDIBRowToRGB(index_too_big, out, 1, 8, colours, 2, nullptr, false, 0, false);
    EXPECT_EQ(std::memcmp(out, "\0\0\0", 3), 0);
}

TEST(PixelUtils, FillRect)
{
    // Flags 0 writes the colour's low byte first, so 16711680 (0xFF0000) becomes 00 00 FF; flag 1
    // reverses it. A start outside the buffer or an empty rectangle counts as success and writes
    // nothing.
    struct Case {
        std::uint32_t x, y, w, h, colour, flags;
        int bpp;
        const char* first;  // bytes of pixel (x, y) after the fill, or null when nothing is written
    } cases[] = {
        {0, 0, 2, 2, 16711680, 0, 3, "\x00\x00\xFF"},
        {0, 0, 2, 2, 16711680, 1, 3, "\xFF\x00\x00"},
        {1, 1, 9, 9, 0x80112233, 0, 4, "\x33\x22\x11\x80"},
        {4, 0, 1, 1, 0xFFFFFF, 0, 3, nullptr},  // x equal to the width
        {0, 3, 1, 1, 0xFFFFFF, 0, 3, nullptr},
        {0, 0, 0, 5, 0xFFFFFF, 0, 3, nullptr},
    };
    for (const Case& c : cases) {
        // The stride is 16 at both depths, so at 3 bytes per pixel each row ends in 4 spare bytes
        // that must keep 0xEE.
        std::vector<unsigned char> buf(4 * 3 * 4, 0xEE);
        ISCallContext ctx;
        EXPECT_TRUE(ISFillRect(ctx, buf.data(), 4, 3, 4 * 4, c.x, c.y, c.w, c.h, c.colour, c.bpp, c.flags));
        if (c.first) {
            EXPECT_EQ(std::memcmp(&buf[c.y * 16 + c.x * c.bpp], c.first, c.bpp), 0) << c.colour;
            // The last byte of the buffer is padding at 3 bytes per pixel. At 4 it belongs to the
            // corner pixel, which the 9 x 9 fill from (1, 1) reaches after being cut to 3 x 2.
            EXPECT_EQ(buf.back() == 0xEE, c.bpp == 3) << "clipped to the buffer";
        } else {
            EXPECT_EQ(buf, std::vector<unsigned char>(48, 0xEE));
        }
    }
    ISCallContext ctx;
    unsigned char b[3];
    EXPECT_FALSE(ISFillRect(ctx, b, 1, 1, 3, 0, 0, 1, 1, 0, 2, 0));
    EXPECT_EQ(ctx.code, 5);
    std::vector<unsigned char> whole(12, 1);
    EXPECT_TRUE(ISFillRect(ctx, whole.data(), 2, 2, 6, 0, 0, 2, 2, 0x7F7F7F, 3, 0));
    EXPECT_EQ(whole, std::vector<unsigned char>(12, 0x7F));
}

TEST(PixelUtils, SixteenToEight)
{
    struct Case {
        // Low byte first, so the second pair is 0x7EFF = 32511. Divided by 257 that is just over
        // 126.5 and rounds to 0x7F; by the rule, 255 - 126 = 129 is above 128.
        unsigned char l, h;
        std::uint32_t flags;
        unsigned char out;
    } cases[] = {
        // The sample / 257 rounded: h + 1 only when l - h is above 128.
        {0xFF, 0x7F, 0, 0x7F}, {0xFF, 0x7E, 0, 0x7F}, {0x80, 0x7F, 0, 0x7F}, {0xFF, 0xFF, 0, 0xFF},
        {0x12, 0x34, 1, 0x12},
    };
    for (const Case& c : cases) {
        const unsigned char src[2] = {c.l, c.h};
        unsigned char out = 0;
        ISCallContext ctx;
        EXPECT_TRUE(IS16To8(ctx, src, &out, 1, 1, 1, 2, 1, c.flags));
        EXPECT_EQ(out, c.out) << int(c.l) << " " << int(c.h);
    }
}

TEST(PixelUtils, ColourMatchTiesAndCache)
{
    CISColorMatch m;
    EXPECT_EQ(m.match(1, 2, 3), 0u);  // no palette yet
    RGBQUAD pal[256] = {};
    pal[0] = {0, 0, 0, 0};
    pal[1] = {100, 100, 100, 0};
    pal[2] = {100, 100, 100, 0};  // the same colour again
    // In RGBQUAD order this is red 250, while match takes red first, so (240, 0, 0) is nearest to
    // it.
    pal[3] = {0, 0, 250, 0};
    m.set_palette(pal, 4);
    // Entries 1 and 2 are the same colour; the lower index wins.
    EXPECT_EQ(m.match(100, 100, 100), 1u);
    EXPECT_EQ(m.match(240, 0, 0), 3u);
    EXPECT_EQ(m.match(50, 50, 50), 0u);  // equally near 0 and 1: the first
    // Three lookups since the palette was set; the one made without a palette is not counted.
    EXPECT_EQ(m.cache_size(), 3u);
    // Each new i is a new colour, so the cache grows by one each time until it holds 255.
    for (int i = 0; m.cache_size() < 255; ++i)
        m.match(static_cast<unsigned char>(i), 1, 200);
    m.match(1, 2, 3);  // the 256th distinct colour
    // The cache does not grow to 256: it is emptied and starts again with this colour.
    EXPECT_EQ(m.cache_size(), 1u);
    // A null palette empties the cache but leaves the colours in place, as the match two lines on
    // shows.
    m.set_palette(nullptr, 0);
    EXPECT_EQ(m.cache_size(), 0u);
    EXPECT_EQ(m.match(240, 0, 0), 3u);  // the palette stays
}

TEST(PixelUtils, PackAndUnpack)
{
    const int w = 11, h = 3;
    // Depths 3 and 5 do not divide 8, so their values straddle byte borders. The 33 pixels are
    // packed as one unbroken stream, with no row stride.
    for (int bits : {1, 2, 3, 4, 5, 8}) {
        auto src = noise(w * h, bits);
        for (auto& v : src)
            v = static_cast<unsigned char>(v & ((1 << bits) - 1));
        std::vector<unsigned char> packed(w * h + 8), back(w * h);
        ISCallContext ctx;
        ASSERT_TRUE(ISPackPixels(ctx, src.data(), packed.data(), w, h, w, 0, bits, true));
        ASSERT_TRUE(ISUnpackPixels(ctx, packed.data(), back.data(), w, h, bits));
        EXPECT_EQ(back, src) << bits;
    }
    // Row mode starts each row on its own byte; 1 bit takes any nonzero byte as 1.
    const unsigned char row[2][9] = {{0, 2, 0, 0, 0, 0, 0, 0, 255}, {1, 0, 0, 0, 0, 0, 0, 0, 0}};
    unsigned char out[2][4] = {};
    ISCallContext ctx;
    ASSERT_TRUE(ISPackPixels(ctx, &row[0][0], &out[0][0], 9, 2, 9, 4, 1, false));
    // Pixel 1 holds 2 and sets the second bit from the top. Pixel 8 holds 255 and opens the second
    // byte, and the next row starts 4 bytes on.
    EXPECT_EQ(out[0][0], 0x40);
    EXPECT_EQ(out[0][1], 0x80);
    EXPECT_EQ(out[1][0], 0x80);
    unsigned char idx[4];
    // The high nibble comes first; with three indices the last low nibble is not used.
    const unsigned char four[2] = {0x12, 0x30};
    EXPECT_TRUE(ISUnpackIndices(four, idx, 3, 4));
    EXPECT_EQ(std::memcmp(idx, "\x01\x02\x03", 3), 0);
    const unsigned char two[1] = {0x1B};  // 0 1 2 3
    unsigned char nibbles[2];
    EXPECT_TRUE(ISPack2To4(ctx, two, nibbles, 4, 1, 1, 2, 2));
    EXPECT_EQ(nibbles[0], 0x01);
    EXPECT_EQ(nibbles[1], 0x23);
}

TEST(PixelUtils, FlipsMirrorsAndSwaps)
{
    unsigned char img[3][6] = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}, {13, 14, 15, 16, 17, 18}};
    ISCallContext ctx;
    // The calls build on one another, so their order matters: after this flip row 0 is 13 to 18,
    // the mirror makes it 16, 17, 18, 13, 14, 15, and the swap then puts 18 first.
    ASSERT_TRUE(ISFlipVertical(ctx, &img[0][0], 6, 3, 6));
    EXPECT_EQ(img[0][0], 13);
    EXPECT_EQ(img[2][5], 6);
    ASSERT_TRUE(ISMirror(ctx, &img[0][0], 2, 3, 6, 3));
    EXPECT_EQ(std::memcmp(img[0], "\x10\x11\x12\x0D\x0E\x0F", 6), 0);
    ASSERT_TRUE(ISSwapRBRows(ctx, &img[0][0], 2, 3, 6, 3));
    EXPECT_EQ(img[0][0], 18);
    std::uint16_t s16[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(ISMirror16(ctx, s16, 2, 1, 6, 3));
    EXPECT_EQ(s16[0], 4);
    ASSERT_TRUE(ISSwapRB16(ctx, s16, 2, 1, 6, 3));
    EXPECT_EQ(s16[0], 6);
    EXPECT_EQ(ISSwap16(0x1234), 0x3412);

    // A 10-pixel 1-bit row: pixel i goes to 9 - i.
    unsigned char bits[2][4] = {{0xC0, 0x40, 0, 0}, {0x00, 0x80, 0, 0}};  // pixels 0, 1, 9 / 8
    ASSERT_TRUE(ISMirror1(ctx, &bits[0][0], 10, 2, 4));
    EXPECT_EQ(bits[0][0], 0x80);  // pixel 9 -> 0, pixels 1 and 0 -> 8 and 9
    EXPECT_EQ(bits[0][1], 0xC0);
    // Pixel 8 moves to 9 - 8 = 1. The width is not a multiple of 8, so reversing whole bytes alone
    // would leave the row shifted by the 6 unused bits.
    EXPECT_EQ(bits[1][0], 0x40);
    EXPECT_EQ(bits[1][1], 0x00);
}

namespace {

// Reads one pixel of a 1-bit image, where the leftmost pixel is the top bit of its byte.
bool bit(const std::vector<unsigned char>& img, std::uint32_t stride, std::uint32_t row, std::uint32_t col)
{
    return (img[row * stride + col / 8] >> (7 - col % 8)) & 1;
}

}  // namespace

TEST(PixelUtils, QuarterTurnsMatchTheirDefinition)
{
    for (auto [w, h] : {std::pair<std::uint32_t, std::uint32_t>{19, 13}, {16, 8}, {8, 24}, {5, 3}}) {
        // The spare byte per row makes the source stride differ from the packed width, so a turn
        // that ignored the stride would read the wrong bits.
        const std::uint32_t sstride = (w + 7) / 8 + 1;
        auto src = noise(sstride * h, w * h);
        for (int kind = 0; kind <= 2; ++kind) {
            // Kind 1 is the half turn and keeps the shape; the quarter turns swap width and
            // height.
            const std::uint32_t dw = kind == 1 ? w : h, dh = kind == 1 ? h : w;
            const std::uint32_t dstride = (dw + 7) / 8;
            std::vector<unsigned char> dst(dstride * dh, 0);
            std::vector<unsigned char> pix(w * h * 3), pdst(w * h * 3);
            for (std::uint32_t i = 0; i < h; ++i)
                for (std::uint32_t j = 0; j < w; ++j)
                    pix[(i * w + j) * 3] = static_cast<unsigned char>(i * 16 + j);
            ISCallContext ctx;
            ASSERT_TRUE(ISRotate90_1(ctx, src.data(), w, h, sstride, dst.data(), dstride, kind));
            ASSERT_TRUE(ISRotate90(ctx, pix.data(), w, h, w * 3, pdst.data(), dw * 3, 3, kind));
            for (std::uint32_t i = 0; i < h; ++i)
                for (std::uint32_t j = 0; j < w; ++j) {
                    // Where source pixel (i, j) must land. For kind 0 the top-left pixel goes to
                    // row 0, column h - 1, which is clockwise; for kind 2 it goes to row w - 1,
                    // column 0, which is anticlockwise.
                    std::uint32_t r = kind == 0 ? j : kind == 1 ? h - 1 - i : w - 1 - j;
                    std::uint32_t c = kind == 0 ? h - 1 - i : kind == 1 ? w - 1 - j : i;
                    ASSERT_EQ(bit(dst, dstride, r, c), bit(src, sstride, i, j))
                        << w << "x" << h << " kind " << kind << " at " << i << "," << j;
                    ASSERT_EQ(pdst[(r * dw + c) * 3], pix[(i * w + j) * 3]);
                }
            // In place gives the same as the copying turn.
            std::vector<unsigned char> inplace = pix;
            ASSERT_TRUE(ISRotate90InPlace(ctx, inplace.data(), w, h, 3, kind));
            EXPECT_EQ(inplace, pdst);
        }
    }
    ISCallContext ctx;
    unsigned char a[4] = {}, b[4] = {};
    // Kinds stop at 2; 3 is refused with the bad-argument code.
    EXPECT_FALSE(ISRotate90_1(ctx, a, 2, 2, 1, b, 1, 3));
    EXPECT_EQ(ctx.code, 5);
}

TEST(PixelUtils, StretchDrawRgbScalesIntoTheDevice)
{
    const unsigned char rgb[2][9] = {{255, 0, 0, 0, 255, 0, 0, 0, 255}, {10, 20, 30, 40, 50, 60, 70, 80, 90}};
    auto surface = std::make_shared<gdi::Surface>(8, 6, 0xFFFFFF);
    gdi::DeviceCaps caps;
    HDC dc = gdi_create_device_dc(surface, caps);
    // The 3 x 2 picture is doubled to 6 x 4 at (1, 1), which leaves a border one pixel wide on the
    // 8 x 6 surface.
    ASSERT_TRUE(IS40_StretchDrawRGB(dc, &rgb[0][0], 3, 2, 9, 1, 1, 6, 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            // Each source pixel covers a 2 x 2 block. At x = 3, y = 2 it is row 1, pixel 1: 40,
            // 50, 60, expected as 0x28323C.
            const unsigned char* s = &rgb[y / 2][(x / 2) * 3];
            std::uint32_t want = (static_cast<std::uint32_t>(s[0]) << 16) | (s[1] << 8) | s[2];
            ASSERT_EQ(surface->at(x + 1, y + 1) & 0xFFFFFF, want) << x << "," << y;
        }
    // Opposite corners of the border stay white, so the drawing kept to its rectangle.
    EXPECT_EQ(surface->at(0, 0) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(surface->at(7, 5) & 0xFFFFFF, 0xFFFFFFu);
    DeleteDC(dc);

    gdi::DeviceCaps printer;
    // A device that says it cannot stretch DIBs gets code 26 and no drawing. The rectangle starts
    // at (0, 0) here, so that pixel would have turned red.
    printer.rastercaps &= ~RC_STRETCHDIB;
    auto page = std::make_shared<gdi::Surface>(8, 6, 0xFFFFFF);
    HDC pdc = gdi_create_device_dc(page, printer);
    EXPECT_FALSE(IS40_StretchDrawRGB(pdc, &rgb[0][0], 3, 2, 9, 0, 0, 6, 4));
    EXPECT_EQ(ISGetLastErrorCode(), 26);
    EXPECT_EQ(page->at(0, 0) & 0xFFFFFF, 0xFFFFFFu);
    DeleteDC(pdc);
    EXPECT_FALSE(IS40_StretchDrawRGB(nullptr, &rgb[0][0], 3, 2, 9, 0, 0, 6, 4));
    EXPECT_EQ(ISGetLastErrorCode(), 5);
}
