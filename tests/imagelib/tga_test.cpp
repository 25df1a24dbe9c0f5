/*
 * Compares what IS40_ReadTGA returns with Netpbm's decoding of the same file, or with bytes worked
 * out by hand. The fixture draws a small picture and has pamtotga encode it in several ways;
 * tgatoppm turns such a file back into the rows the tests expect. read_tga() then reads the same
 * bytes from memory, and the tests compare code, pixels and palette. Files with shifted colour
 * maps, cut data or odd header values come from header() or from edited copies of pamtotga's
 * output. The Netpbm tools must be installed, because each test's SetUp() runs some of them.
 */
#include <gtest/gtest.h>

#include <cstring>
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

Read read_tga(const std::string& file, std::uint32_t bits, std::uint32_t flags)
{
    // The source is built over the caller's string, so that string has to live until the read is
    // done; a temporary argument does, as it lasts to the end of the full call.
    CISIO_Memory src(file.data(), file.size());
    return imgtest::read_with(
        [&](Read& r) { return IS40_ReadTGA(&src, &r.width, &r.height, bits, r.palette, flags); });
}

// An 18-byte header.
std::string header(int id_length, int map_type, int type, int map_first, int map_length, int map_bits, int width,
                   int height, int depth, int descriptor)
{
    // The initialiser sets bytes 0 to 2 and zeroes the rest, so the image origin in bytes 8 to 11
    // stays 0 without being written.
    unsigned char h[18] = {static_cast<unsigned char>(id_length), static_cast<unsigned char>(map_type),
                           static_cast<unsigned char>(type)};
    // TGA numbers are little-endian: a width of 29 is stored as 1D 00, and 65535, the largest that
    // fits, as FF FF.
    auto put16 = [&](int at, int v) {
        h[at] = static_cast<unsigned char>(v & 0xFF);
        h[at + 1] = static_cast<unsigned char>((v >> 8) & 0xFF);
    };
    put16(3, map_first);
    put16(5, map_length);
    h[7] = static_cast<unsigned char>(map_bits);
    put16(12, width);
    put16(14, height);
    h[16] = static_cast<unsigned char>(depth);
    h[17] = static_cast<unsigned char>(descriptor);
    // The length is given because the header contains zero bytes, at which a plain C string would
    // end.
    return std::string(reinterpret_cast<const char*>(h), 18);
}

// Holds the picture in four forms, rebuilt in a fresh directory for each test. At 29 pixels a
// 24-bit row is 87 bytes, which is no multiple of 4, so padded and tight rows differ in length and
// cannot be mistaken for each other.
class TgaTest : public ::testing::Test {
protected:
    static constexpr int W = 29;
    static constexpr int H = 11;
    TempDir dir;
    std::string ppm, pam, quantised, grey;

    void SetUp() override
    {
        ppm = dir.file("pic.ppm");
        std::vector<unsigned char> rgb = imgtest::pattern_rgb(W, H);
        imgtest::write_ppm(ppm, W, H, rgb);
        std::string rgba;
        // Alpha steps by 37, which is odd, so the 319 pixels run through all 256 values before one
        // repeats; pixel 7 gets 259 % 256 = 3.
        for (int i = 0; i < W * H; ++i) {
            rgba.append(reinterpret_cast<const char*>(&rgb[3 * i]), 3);
            rgba += static_cast<char>((i * 37) % 256);
        }
        pam = dir.file("pic.pam");
        write_file(pam, "P7\nWIDTH " + std::to_string(W) + "\nHEIGHT " + std::to_string(H) +
                            "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" + rgba);
        quantised = dir.file("q.ppm");
        grey = dir.file("g.pgm");
        // pamtotga can write a colour map only for a picture of at most 256 colours, hence the
        // copy reduced to 40.
        EXPECT_TRUE(run("pnmquant 40 " + quote(ppm) + " > " + quote(quantised)));
        EXPECT_TRUE(run("ppmtopgm " + quote(ppm) + " > " + quote(grey)));
    }
    std::string pamtotga(const std::string& input, const std::string& options, const std::string& name)
    {
        std::string out = dir.file(name);
        // EXPECT is used in these helpers because ASSERT returns without a value and so compiles
        // only in void functions.
        EXPECT_TRUE(run("pamtotga " + options + " " + quote(input) + " > " + quote(out)));
        return read_file(out);
    }
    // tgatoppm's rows, and its alpha plane when asked. 5-bit channels
    // (maxval 31) count 8 a step, as the reader gives them.
    std::vector<unsigned char> tgatoppm(const std::string& tga, std::vector<unsigned char>* alpha = nullptr)
    {
        // The three names are reused on each call and overwritten, so results leave this method as
        // vectors, not as paths.
        std::string in = dir.file("in.tga"), out = dir.file("out.ppm"), a = dir.file("alpha.pgm");
        write_file(in, tga);
        EXPECT_TRUE(run("tgatoppm -alphaout=" + quote(a) + " " + quote(in) + " > " + quote(out)));
        imgtest::Netpbm p;
        EXPECT_TRUE(imgtest::read_netpbm(out, p));
        EXPECT_TRUE(p.maxval == 255 || p.maxval == 31) << p.maxval;
        std::vector<unsigned char> rgb;
        for (std::uint32_t v : p.samples)
            rgb.push_back(static_cast<unsigned char>(p.maxval == 31 ? v * 8 : v));
        // tgatoppm writes the alpha file on each call, but it is read only when the caller wants
        // it. Its samples are passed on without the 5-bit scaling used for colour.
        if (alpha) {
            imgtest::Netpbm ap;
            EXPECT_TRUE(imgtest::read_netpbm(a, ap));
            alpha->assign(ap.samples.begin(), ap.samples.end());
        }
        return rgb;
    }
};

}  // namespace

// Sends each encoding through the reader's output forms, with tgatoppm's rows as the common
// yardstick. The size checks are ASSERTs because the loops after them index into those vectors.
TEST_F(TgaTest, EveryKindEqualsTgatoppm)
{
    struct Case {
        const std::string* input;
        const char* options;
        int depth;        // the file's pixel depth
        bool indexed;     // also read at 8 bits
    } cases[] = {
        {&ppm, "-rgb", 24, false},         {&ppm, "-rgb -norle", 24, false},
        {&quantised, "-cmap", 8, true},    {&quantised, "-cmap -norle", 8, true},
        {&quantised, "-cmap16", 8, true},  {&grey, "-mono", 8, true},
        {&grey, "-mono -norle", 8, true},  {&pam, "", 32, false},
        {&pam, "-norle", 32, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string tga = pamtotga(*c.input, c.options, "f" + std::to_string(n++) + ".tga");
        SCOPED_TRACE(c.options);
        std::vector<unsigned char> alpha;
        const std::vector<unsigned char> want = tgatoppm(tga, &alpha);
        ASSERT_EQ(want.size(), static_cast<std::size_t>(W * H * 3));

        CISIO_Memory src(tga.data(), tga.size());
        std::uint32_t dw = 0, dh = 0, depth = 0;
        // The depth reported is that of a stored pixel: a colour-mapped file gives 8, whatever the
        // size of its map entries.
        EXPECT_TRUE(IS40_GetTGADims(&src, &dw, &dh, &depth, 0));
        EXPECT_EQ(dw, static_cast<std::uint32_t>(W));
        EXPECT_EQ(dh, static_cast<std::uint32_t>(H));
        EXPECT_EQ(depth, static_cast<std::uint32_t>(c.depth));

        Read rgb = read_tga(tga, 24, 0);
        EXPECT_EQ(rgb.code, 0);
        EXPECT_EQ(rgb.bytes, want);

        Read rgba = read_tga(tga, 32, 0);
        ASSERT_EQ(rgba.bytes.size(), static_cast<std::size_t>(W * H * 4));
        for (int i = 0; i < W * H; ++i) {
            ASSERT_EQ(std::memcmp(&rgba.bytes[4 * i], &want[3 * i], 3), 0) << i;
            // Only the 32-bit files carry alpha; for the others the reader has to fill in 255.
            ASSERT_EQ(rgba.bytes[4 * i + 3], c.depth == 32 ? alpha[i] : 255) << i;
        }

        // Blue, green, red in rows padded to 4 bytes.
        Read bgr = read_tga(tga, 24, IS40_TGA_BGR_PAD);
        // (87 + 3) / 4 * 4 = 88, so each row ends in one padding byte and the buffer is 968 bytes.
        const int stride = (W * 3 + 3) / 4 * 4;
        ASSERT_EQ(bgr.bytes.size(), static_cast<std::size_t>(stride * H));
        // Row 2 starts at byte 176 here but at 174 in the tight rows. A reader that left out the
        // padding would be two bytes off by this row, which row 0 could not show.
        EXPECT_EQ(bgr.bytes[stride * 2 + 0], want[W * 3 * 2 + 2]);
        EXPECT_EQ(bgr.bytes[stride * 2 + 2], want[W * 3 * 2 + 0]);

        // The packed DIB the generic read asks for.
        Read dib = read_tga(tga, 24, IS40_TGA_DIB);
        EXPECT_EQ(dib.code, 0);
        BITMAPINFOHEADER bh{};
        ASSERT_TRUE(ISReadDIBHeader(dib.bytes.data(), bh));
        // The DIB keeps the file's own depth even though the call passes 24.
        EXPECT_EQ(bh.biBitCount, c.depth == 8 ? 8 : c.depth);
        EXPECT_EQ(imgtest::dib_to_rgb(dib.bytes), want);
        if (c.depth == 32) {
            // The first DIB pixel is therefore pixel 10 * 29 = 290 of the top-down rows, and byte
            // 3 of its blue, green, red, alpha group is the alpha.
            EXPECT_EQ(ISDIBPixelStart(dib.bytes.data())[3], alpha[(H - 1) * W]);  // bottom row first
        }

        if (c.indexed) {
            Read idx = read_tga(tga, 8, 0);
            EXPECT_EQ(idx.code, 0);
            ASSERT_EQ(idx.bytes.size(), static_cast<std::size_t>(W * H));
            for (int i = 0; i < W * H; ++i) {
                // Colours are compared through the palette, since the order of the map entries is
                // pamtotga's choice and the index values alone prove nothing.
                const RGBQUAD& e = idx.palette[idx.bytes[i]];
                ASSERT_EQ(e.rgbRed, want[3 * i]) << i;
                ASSERT_EQ(e.rgbGreen, want[3 * i + 1]);
                ASSERT_EQ(e.rgbBlue, want[3 * i + 2]);
            }
        }
    }
}

TEST_F(TgaTest, BothOriginsGiveTheSamePicture)
{
    const std::string bottom_up = pamtotga(ppm, "-rgb -norle", "b.tga");
    // The same rows stored top row first, with the descriptor's bit 5.
    const std::size_t start = 18 + static_cast<unsigned char>(bottom_up[0]);
    // Header and id field are kept as they are; byte 0 holds the id's length, so the pixels start
    // at 18 plus that.
    std::string top_down = bottom_up.substr(0, start);
    top_down[17] = static_cast<char>(top_down[17] | 0x20);
    // The last stored row of a bottom-up file is the top of the picture, so it is copied first.
    // Slicing at 87 bytes a row works only because -norle leaves the pixels uncompressed.
    for (int y = H - 1; y >= 0; --y)
        top_down += bottom_up.substr(start + static_cast<std::size_t>(y) * W * 3, W * 3);
    const std::vector<unsigned char> want = tgatoppm(bottom_up);
    // tgatoppm has to agree first, which shows that the rebuilt file is a proper top-down one
    // before the reader is judged by it.
    EXPECT_EQ(tgatoppm(top_down), want);
    EXPECT_EQ(read_tga(top_down, 24, 0).bytes, want);
    EXPECT_EQ(read_tga(bottom_up, 24, 0).bytes, want);
    EXPECT_EQ(imgtest::dib_to_rgb(read_tga(top_down, 24, IS40_TGA_DIB).bytes), want);
}

TEST_F(TgaTest, PacketsAcrossRowsSixteenBitPixelsAndMapOffsets)
{
    // 3 x 2, top row first: a raw packet of 4 pixels and a run of 2, both
    // crossing the row end.
    std::string rle = header(0, 0, 10, 0, 0, 0, 3, 2, 24, 0x20);
    // With its high bit clear, 0x03 announces 3 + 1 = 4 literal pixels: three fill row 0 and the
    // fourth opens row 1.
    rle += std::string("\x03" "\x01\x02\x03" "\x04\x05\x06" "\x07\x08\x09" "\x0A\x0B\x0C", 13);
    // 0x81 has the high bit set and repeats one pixel 1 + 1 = 2 times. Stored as blue 0x10, green
    // 0x20, red 0x30, it comes out as 0x30, 0x20, 0x10.
    rle += std::string("\x81" "\x10\x20\x30", 4);
    Read r = read_tga(rle, 24, 0);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.bytes, (std::vector<unsigned char>{3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 0x30, 0x20, 0x10, 0x30,
                                                   0x20, 0x10}));

    // A 16-bit pixel 0x7FFF: 248 in every channel, alpha 255 (bit 15 ignored).
    Read sixteen = read_tga(header(0, 0, 2, 0, 0, 0, 1, 1, 16, 0) + std::string("\xFF\x7F", 2), 32, 0);
    // Each channel is 5 bits, here 31, and 31 * 8 = 248: the same step of 8 that tgatoppm() above
    // applies.
    EXPECT_EQ(sixteen.bytes, (std::vector<unsigned char>{248, 248, 248, 255}));

    // A map whose first stored entry is 16: entries 0..15 stay clear.
    std::string mapped = header(0, 1, 1, 16, 2, 24, 2, 1, 8, 0x20);
    // Pixel values 0x10 and 0x11 count from 0, not from the first stored entry, so they name the
    // two stored colours as 16 and 17 and are returned unchanged.
    mapped += std::string("\x11\x22\x33" "\x44\x55\x66", 6) + std::string("\x10\x11", 2);
    Read idx = read_tga(mapped, 8, 0);
    EXPECT_EQ(idx.code, 0);
    EXPECT_EQ(idx.bytes, (std::vector<unsigned char>{16, 17}));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(std::memcmp(&idx.palette[i], "\0\0\0\0", 4), 0) << i;
    EXPECT_EQ(idx.palette[16].rgbBlue, 0x11);
    EXPECT_EQ(idx.palette[16].rgbRed, 0x33);
    // A 24-bit map entry has no alpha, so a stored entry gets 255, which sets it apart from the
    // cleared ones below 16.
    EXPECT_EQ(idx.palette[17].rgbReserved, 255);
    EXPECT_EQ(read_tga(mapped, 24, 0).bytes, (std::vector<unsigned char>{0x33, 0x22, 0x11, 0x66, 0x55, 0x44}));
}

TEST_F(TgaTest, FooterAndExtensionChangeNothing)
{
    const std::string plain = pamtotga(ppm, "-rgb", "p.tga");
    std::string with_footer = plain + std::string(495, '\0');
    const auto extension = static_cast<std::uint32_t>(plain.size());
    for (int i = 0; i < 4; ++i)
        with_footer += static_cast<char>((extension >> (8 * i)) & 0xFF);
    // Together with the offset just written this makes the 26-byte TGA 2.0 footer: 4 bytes for the
    // extension area, 4 zero bytes for no developer area, and an 18-byte signature that includes
    // the final zero.
    with_footer += std::string(4, '\0') + "TRUEVISION-XFILE." + std::string(1, '\0');

    // A lambda without captures can reach only static variables. It is cleared by hand because a
    // static keeps its text if the test is repeated in one process.
    static std::string traced;
    traced.clear();
    ISSetTraceSink([](const char* text) { traced += text; });
    Read a = read_tga(plain, 24, 0);
    Read b = read_tga(with_footer, 24, 0);
    // The sink is removed before the checks, so reads in later tests do not add to the string.
    ISSetTraceSink(nullptr);
    EXPECT_EQ(a.code, 0);
    EXPECT_EQ(b.code, 0);
    EXPECT_EQ(a.bytes, b.bytes);
    // Comparing the whole text also shows that the plain file traced nothing.
    EXPECT_EQ(traced, "Found TGA footer\nFound TGA extension\n");
}

TEST_F(TgaTest, DamagedFilesGiveTheirCodes)
{
    const std::string raw = pamtotga(ppm, "-rgb -norle", "r.tga");
    const std::string rle = pamtotga(ppm, "-rgb", "l.tga");
    // A valid 2 x 1 file; the cases below replace single bytes of it, index 2 for the image type
    // and index 16 for the depth.
    const std::string small = header(0, 0, 2, 0, 0, 0, 2, 1, 24, 0) + std::string(6, '\x7F');
    // The last column tells whether pixels come back along with the error. Code 3 means the data
    // ended early: half a picture still gives a buffer, but 10 bytes do not even complete the
    // 18-byte header.
    struct Case {
        std::string file;
        std::uint32_t bits, flags;
        std::int32_t code;
        bool buffer;
    } cases[] = {
        {raw.substr(0, raw.size() / 2), 24, 0, 3, true},
        {rle.substr(0, rle.size() / 2), 24, IS40_TGA_DIB, 3, true},
        {raw.substr(0, 10), 24, 0, 3, false},
        {small.substr(0, 2) + "\x04" + small.substr(3), 24, 0, 32, false},  // image type 4
        {small.substr(0, 16) + "\x21" + small.substr(17), 32, 0, 32, false},  // depth 33
        {small.substr(0, 16) + "\x0C" + small.substr(17), 24, 0, 32, true},   // depth 12: no pixel reader
        {header(0, 0, 2, 0, 0, 0, 0, 5, 24, 0), 24, 0, 32, false},           // width 0
        {small, 8, 0, 28, false},                                            // 24-bit file at 8 bits
        {small, 16, 0, 5, false},
        {header(0, 0, 1, 0, 0, 0, 2, 1, 8, 0) + "ab", 8, 0, 32, false},     // mapped without a map
        {header(0, 0, 2, 0, 0, 0, 65535, 65535, 32, 0), 32, 0, kISCodeTooLarge, false},  // beyond the pixel limit
    };
    int n = 0;
    for (const Case& c : cases) {
        Read r = read_tga(c.file, c.bits, c.flags);
        EXPECT_EQ(r.code, c.code) << n;
        EXPECT_EQ(!r.bytes.empty(), c.buffer) << n;
        ++n;
    }
    // Rows before the cut are kept (the file is bottom-up: the last rows).
    Read cut = read_tga(raw.substr(0, raw.size() / 2), 24, 0);
    Read whole = read_tga(raw, 24, 0);
    ASSERT_EQ(cut.bytes.size(), whole.bytes.size());
    // Without an id field the file has 18 + 957 = 975 bytes; its first 487 hold the header and
    // five whole rows of 87. Those are the picture's bottom rows, at the end of the top-down
    // buffer, and the last three are compared.
    EXPECT_TRUE(std::equal(cut.bytes.end() - W * 3 * 3, cut.bytes.end(), whole.bytes.end() - W * 3 * 3));
}
