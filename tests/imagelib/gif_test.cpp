/*
 * Checks the GIF reader in two ways. Files written by pamtogif are read as a DIB and as palette
 * indices, and the colours are compared with what giftopnm makes of the same file. Cases that need
 * exact bytes, such as local tables, pixels outside the table and damaged headers, are put
 * together from small builders: screen, then optional control blocks, then image, which calls
 * table and lzw, and a closing semicolon. Both kinds go through read_gif, which reads from memory
 * and gathers pixels, palette, size, transparent index and error code in one value.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "imagelib/imagelib.h"
#include "imagelib/isdib.h"
#include "imagelib/isgif.h"
#include "imagelib/isio.h"
#include "tests/imagelib/tools.h"

using namespace ImgSource;
using imgtest::quote;
using imgtest::Read;
using imgtest::run;

namespace {

// The start value -7 is neither an index nor the -1 that stands for no transparency, so a read
// that leaves the field unset is noticed.
struct GifRead : Read {
    std::int32_t transparent = -7;
};

GifRead read_gif(const std::string& file, std::uint32_t flags)
{
    CISIO_Memory src(file.data(), file.size());
    GifRead out;
    // The callback fills two objects: size and palette go into the Read that read_with passes in,
    // the transparent index straight into out.
    Read r = imgtest::read_with([&](Read& x) {
        return IS40_ReadGIF(&src, &x.width, &x.height, &out.transparent, x.palette, flags);
    });
    // Assigns only the base part, so the transparent index already stored in out is kept.
    static_cast<Read&>(out) = r;
    return out;
}

std::string le16(int v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }

// LZW data for pixels below 2^min_size (min_size 2 or more), coded without
// compression: a clear code before every clear - 2 pixels keeps the codes
// at min_size + 1 bits. Returned as data sub-blocks with the code size byte.
std::string lzw(const std::vector<int>& pixels, int min_size)
{
    // With min_size 2 the clear code is 4, the end code 5 and each code 3 bits wide. Pixels 1, 0
    // become the codes 4, 1, 0, 5, which pack to 0C 0A, and the function returns 02 02 0C 0A 00.
    const int clear = 1 << min_size;
    const int width = min_size + 1;
    std::vector<int> codes;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // A decoder adds a table entry for each code after the first one following a clear.
        // Clearing this often stops the table before its codes need another bit. A min_size of 1
        // would make the divisor zero.
        if (i % (clear - 2) == 0)
            codes.push_back(clear);
        codes.push_back(pixels[i]);
    }
    codes.push_back(clear + 1);
    std::string bytes;
    std::uint32_t acc = 0;
    int count = 0;
    for (int c : codes) {
        // Codes are packed from the low bit up. Fewer than 8 bits are left over from the code
        // before, so the 32-bit accumulator has ample room.
        acc |= static_cast<std::uint32_t>(c) << count;
        count += width;
        while (count >= 8) {
            bytes += static_cast<char>(acc & 0xFF);
            acc >>= 8;
            count -= 8;
        }
    }
    // The last byte is filled up with zero bits.
    if (count > 0)
        bytes += static_cast<char>(acc & 0xFF);
    std::string out(1, static_cast<char>(min_size));
    // A sub-block states its length in one byte, so it holds at most 255 bytes of data.
    for (std::size_t at = 0; at < bytes.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, bytes.size() - at);
        out += static_cast<char>(n);
        out += bytes.substr(at, n);
    }
    // A block of length zero ends the image data.
    out += '\0';
    return out;
}

std::string table(int entries, int seed)
{
    std::string t;
    // Entry i is seed + 10i, seed + 20i, seed + 30i, cut to a byte. Different seeds for the global
    // and local tables let a test tell from one colour which of them was used.
    for (int i = 0; i < entries; ++i)
        t += {static_cast<char>(seed + i * 10), static_cast<char>(seed + i * 20), static_cast<char>(seed + i * 30)};
    return t;
}

// An image descriptor, an optional local table of 2^(n+1) entries and the
// pixel data.
std::string image(int w, int h, int local_n, const std::vector<int>& pixels, int min_size = 2)
{
    std::string s = "," + le16(0) + le16(0) + le16(w) + le16(h);
    // The top bit announces a local table and the low bits give its size: local_n 1 means 4
    // entries. A negative local_n writes no table, so the global one applies. The interlace bit
    // stays clear.
    s += static_cast<char>(local_n >= 0 ? 0x80 | local_n : 0);
    if (local_n >= 0)
        s += table(2 << local_n, 7);
    return s + lzw(pixels, min_size);
}

std::string screen(int w, int h, int global_n)
{
    std::string s = "GIF89a" + le16(w) + le16(h);
    s += static_cast<char>(0x80 | global_n);
    // Background index and aspect ratio, both zero. The length is given because a plain literal
    // would end at its first zero byte.
    s += std::string("\0\0", 2);
    return s + table(2 << global_n, 100);
}

// Builds a graphic control block. Bit 0 of packed says whether index is a transparent colour; with
// that bit clear the index has no meaning.
std::string control(int packed, int index)
{
    return std::string("!\xF9\x04", 3) + static_cast<char>(packed) + le16(5) + static_cast<char>(index) + '\0';
}

const std::string kLoop = std::string("!\xFF\x0BNETSCAPE2.0\x03\x01", 17) + le16(0) + '\0';

// Supplies a picture cut to at most 40 colours, which fits a GIF palette without further loss, and
// wrappers for the two converters.
class GifTest : public ::testing::Test {
protected:
    // Not a multiple of 4, so packed and padded rows differ in length: 29 bytes against 32.
    static constexpr int W = 29;
    static constexpr int H = 11;
    TempDir dir;
    std::string quantised;

    void SetUp() override
    {
        const std::string ppm = dir.file("pic.ppm");
        imgtest::write_ppm(ppm, W, H, imgtest::pattern_rgb(W, H));
        quantised = dir.file("q.ppm");
        EXPECT_TRUE(run("pnmquant 40 " + quote(ppm) + " > " + quote(quantised)));
    }
    std::string pamtogif(const std::string& options, const std::string& name)
    {
        const std::string out = dir.file(name);
        EXPECT_TRUE(run("pamtogif " + options + " " + quote(quantised) + " > " + quote(out)));
        return out;
    }
    imgtest::Pnm giftopnm(const std::string& gif)
    {
        // Each call overwrites the same file, so the picture is loaded into memory before
        // returning.
        const std::string out = dir.file("back.ppm");
        EXPECT_TRUE(run("giftopnm " + quote(gif) + " > " + quote(out)));
        imgtest::Pnm p;
        EXPECT_TRUE(imgtest::read_pnm(out, p));
        return p;
    }
};

TEST_F(GifTest, PlainAndInterlacedFilesEqualGiftopnmAsDIBAndAsIndices)
{
    for (const char* options : {"", "-interlace"}) {
        SCOPED_TRACE(options);
        const std::string gif = pamtogif(options, "x.gif");
        const imgtest::Pnm expected = giftopnm(gif);
        const std::string file = read_file(gif);

        const GifRead dib = read_gif(file, IS40_GIF_DIB);
        EXPECT_EQ(dib.code, 0);
        EXPECT_EQ(dib.width, static_cast<std::uint32_t>(W));
        EXPECT_EQ(dib.height, static_cast<std::uint32_t>(H));
        EXPECT_EQ(dib.transparent, -1);
        EXPECT_EQ(imgtest::dib_to_rgb(dib.bytes), expected.pixels);

        for (std::uint32_t flags : {0u, IS40_GIF_PAD_ROWS}) {
            const GifRead idx = read_gif(file, flags);
            ASSERT_EQ(idx.code, 0);
            // Padding rounds 29 up to 32, giving 352 bytes for the 11 rows instead of 319.
            const std::size_t stride = flags ? (W + 3) / 4 * 4 : W;
            ASSERT_EQ(idx.bytes.size(), stride * H);
            std::vector<unsigned char> rgb;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    // Looks each index up in the returned palette, stepping by the stride so that
                    // padding bytes are never taken for pixels.
                    const RGBQUAD q = idx.palette[idx.bytes[y * stride + x]];
                    rgb.insert(rgb.end(), {q.rgbRed, q.rgbGreen, q.rgbBlue});
                    // Without transparency entry 0 is the one marked.
                    EXPECT_EQ(q.rgbReserved, idx.bytes[y * stride + x] == 0 ? 0 : 255);
                }
            EXPECT_EQ(rgb, expected.pixels);
        }
    }
}

TEST_F(GifTest, TransparentColourGivesItsIndexAndAZeroFourthByte)
{
    const imgtest::Pnm plain = giftopnm(pamtogif("", "p.gif"));
    char colour[32];
    // Names the colour of the first pixel in the form pamtogif accepts, so the first index read
    // back must be the transparent one.
    std::snprintf(colour, sizeof colour, "rgb:%02x/%02x/%02x", plain.pixels[0], plain.pixels[1], plain.pixels[2]);
    const GifRead r = read_gif(read_file(pamtogif(std::string("-transparent=") + colour, "t.gif")), 0);
    ASSERT_EQ(r.code, 0);
    ASSERT_GE(r.transparent, 0);
    EXPECT_EQ(r.bytes[0], r.transparent);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(r.palette[i].rgbReserved, i == r.transparent ? 0 : 255) << i;
}

TEST(GifInterlace, TenRowsFillInTheInterlaceOrder)
{
    std::vector<std::int64_t> order{0};
    std::uint32_t pass = 0;
    // The function gives the row after the one passed in, and a negative value at the end, so row
    // 0 is put in by hand. For 10 rows the passes give 0 and 8, then 4, then 2 and 6, then the odd
    // rows.
    for (std::int64_t row = 0; (row = GIFNextInterlacedRow(static_cast<std::uint32_t>(row), 10, pass)) >= 0;)
        order.push_back(row);
    EXPECT_EQ(order, (std::vector<std::int64_t>{0, 8, 4, 2, 6, 1, 3, 5, 7, 9}));
    // Passes whose first row lies beyond the height are skipped.
    order = {0};
    // The pass is carried from call to call and has to start again at 0 for a new picture.
    pass = 0;
    for (std::int64_t row = 0; (row = GIFNextInterlacedRow(static_cast<std::uint32_t>(row), 2, pass)) >= 0;)
        order.push_back(row);
    EXPECT_EQ(order, (std::vector<std::int64_t>{0, 1}));
}

TEST(GifBuilt, LocalTableControlBlockAndLoopReadOnlyTheFirstFrame)
{
    const std::vector<int> first{0, 1, 2, 3, 3, 2, 1, 0};
    const std::vector<int> second(8, 1);
    // The first control block names index 9 but leaves bit 0 clear, so no transparency may be
    // reported. The second block sets the bit, and a reader that went on to the second frame would
    // give itself away.
    const std::string file = screen(4, 2, 2) + kLoop + control(0x04, 9) + image(4, 2, 1, first) +
                             control(0x01, 2) + image(4, 2, -1, second) + ";";
    const GifRead r = read_gif(file, IS40_GIF_DIB);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.transparent, -1);
    // Skips the 40-byte header and the 256 palette entries of 4 bytes each.
    std::vector<unsigned char> rows(r.bytes.begin() + 40 + 1024, r.bytes.end());
    // Bottom-up rows of 4 bytes.
    EXPECT_EQ(rows, (std::vector<unsigned char>{3, 2, 1, 0, 0, 1, 2, 3}));
    const auto* colours = reinterpret_cast<const RGBQUAD*>(r.bytes.data() + 40);
    // The local table (seed 7), not the global one (seed 100).
    EXPECT_EQ(colours[1].rgbRed, 17);
    EXPECT_EQ(colours[1].rgbGreen, 27);
    EXPECT_EQ(colours[1].rgbBlue, 37);
    // No transparency flagged: entry 0 is the one with a zero fourth byte.
    EXPECT_EQ(colours[0].rgbReserved, 0);
    EXPECT_EQ(colours[1].rgbReserved, 255);
}

TEST_F(GifTest, BuiltAnimationWithLocalTablesEqualsGiftopnmOfItsFirstFrame)
{
    std::vector<int> first, second;
    for (int i = 0; i < 6 * 5; ++i) {
        // Multiplying by 7 modulo 8 runs through all eight indices, so every entry of the local
        // table is used. The second frame keeps to 0 to 2, within the four global colours.
        first.push_back((i * 7) % 8);
        second.push_back(i % 3);
    }
    const std::string gif = dir.file("anim.gif");
    write_file(gif, screen(6, 5, 1) + kLoop + control(0x08, 0) + image(6, 5, 2, first, 3) + control(0x09, 1) +
                        image(6, 5, -1, second) + ";");
    const imgtest::Pnm expected = giftopnm(gif);
    const GifRead r = read_gif(read_file(gif), IS40_GIF_DIB);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(imgtest::dib_to_rgb(r.bytes), expected.pixels);
}

TEST(GifBuilt, PixelOutsideTheTableInUseIsCode12)
{
    // A local table of 4 entries under a global one of 8: index 5 is outside
    // the table in use, index 4 (the count itself) too.
    for (int bad : {4, 5}) {
        // A minimum code size of 3 allows indices up to 7, so 4 and 5 can be coded although the
        // local table ends at 3.
        const GifRead r = read_gif(screen(2, 1, 2) + image(2, 1, 1, {1, bad}, 3) + ";", 0);
        EXPECT_EQ(r.code, 12) << bad;
        // The pixels are still returned along with the error, the bad index unchanged.
        ASSERT_EQ(r.bytes.size(), 2u);
        EXPECT_EQ(r.bytes[1], bad);
    }
    // With no local table the global one of 8 entries is in use, and index 7 is its last valid
    // entry.
    EXPECT_EQ(read_gif(screen(2, 1, 2) + image(2, 1, -1, {1, 7}, 3) + ";", 0).code, 0);
}

TEST(GifBuilt, ErrorsGiveTheirCodes)
{
    const std::string good = screen(2, 1, 0) + image(2, 1, -1, {1, 0}) + ";";
    EXPECT_EQ(read_gif(good, 0).code, 0);
    EXPECT_EQ(read_gif("GIF88a" + good.substr(6), 0).code, 12);
    EXPECT_EQ(read_gif(screen(0, 1, 0) + image(2, 1, -1, {1, 0}) + ";", 0).code, 12);
    EXPECT_EQ(read_gif(screen(2, 1, 0) + image(0, 1, -1, {}) + ";", 0).code, 12);
    // A file that ends before any image gives code 3, as missing data does, and not the 12 of a
    // bad header.
    EXPECT_EQ(read_gif(screen(2, 1, 0) + ";", 0).code, 3);
    // A code size byte of 0 or above 11.
    for (char size : {'\0', '\x0c'}) {
        std::string bad = good;
        // The code size byte follows the 6-byte signature, the 7-byte screen descriptor, two
        // colours of 3 bytes and the 10-byte image descriptor, which puts it at offset 29.
        bad[6 + 7 + 6 + 10] = size;
        EXPECT_EQ(read_gif(bad, 0).code, 3) << int(size);
    }
    // DIB output and padded index rows exclude each other, so asking for both is refused as a bad
    // argument.
    EXPECT_EQ(read_gif(good, IS40_GIF_DIB | IS40_GIF_PAD_ROWS).code, 5);
    std::uint32_t w = 0, h = 0;
    EXPECT_EQ(IS40_ReadGIF(nullptr, &w, &h, nullptr, nullptr, 2), nullptr);
    EXPECT_EQ(ISGetLastErrorCode(), 5);
}

TEST_F(GifTest, TruncatedAndCorruptCopiesReturnCodesWithoutACrash)
{
    const std::string file = read_file(pamtogif("-interlace", "i.gif"));
    // Tries every length from an empty file to one byte short, so the data ends once inside each
    // part of the format. Code 0 is allowed too, as a cut near the end may leave the picture
    // whole.
    for (std::size_t n = 0; n < file.size(); ++n) {
        const GifRead r = read_gif(file.substr(0, n), IS40_GIF_DIB);
        EXPECT_TRUE(r.code == 0 || r.code == 3 || r.code == 12) << n << " " << r.code;
    }
    std::string corrupt = file;
    for (std::size_t i = 800; i < corrupt.size(); i += 7)
        corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5A);
    const GifRead r = read_gif(corrupt, IS40_GIF_DIB);
    EXPECT_TRUE(r.code == 0 || r.code == 12);
}

}  // namespace
