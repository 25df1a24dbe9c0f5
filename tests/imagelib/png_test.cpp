/*
 * Checks IS40_ReadPNG and IS40_GetPNGDims on files that pnmtopng and ImageMagick's convert make
 * from one small picture. The fixture writes that picture in several Netpbm forms, make() runs a
 * shell command into a file, and pngtopam() decodes a PNG into a Decoded, the reference for the
 * library's rows, DIBs and palettes. The later tests break files on purpose, or pass wrong
 * arguments, and check the code returned. The progress callback and the thread state outlive a
 * call, so the tests that use them take the callback out again and read the state straight after
 * the call that set it.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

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

// Wraps the bytes in a memory source that lives only for this call. The lambda passes the Read's
// own width, height and palette to the library; the code and the bytes are left to read_with.
// Callers pass bits 0 when they ask for a DIB with IS40_PNG_DIB.
Read read_png(const std::string& file, std::uint32_t bits, std::uint32_t flags)
{
    CISIO_Memory src(file.data(), file.size());
    return imgtest::read_with(
        [&](Read& r) { return IS40_ReadPNG(&src, &r.width, &r.height, bits, r.palette, flags); });
}

using Colour = std::array<unsigned, 3>;

// pngtopam -alphapam's samples, and what a reader should make of them.
struct Decoded {
    int width = 0, height = 0;
    std::uint32_t maxval = 0;
    std::vector<std::array<std::uint32_t, 4>> pixels;  // red, green, blue, alpha at maxval

    // Brings a sample to 8 bits the way the reader is expected to: 0x1234 of a 16-bit file becomes
    // 0x12, and smaller ranges are stretched, so 2 at maxval 3 becomes 170 and 7 at maxval 15
    // becomes 119. maxval must be set first, since zero would divide by zero.
    unsigned to8(std::uint32_t v) const
    {
        return maxval == 65535 ? v >> 8 : maxval == 255 ? v : v * 255 / maxval;
    }
    // libpng's integer compositing, at 16 bits for 16-bit files (then the
    // high byte kept).
    unsigned over(std::uint32_t fg, std::uint32_t a, unsigned bg) const
    {
        if (maxval == 65535) {
            // 257 repeats the byte in both halves, so a background of 0x40 becomes 0x4040 and
            // white becomes exactly 65535.
            const std::uint32_t bg16 = bg * 257;
            if (a == 0)
                return bg16 >> 8;
            if (a == 65535)
                return fg >> 8;
            // Fits 32 bits: the blend is at most 65535 * 65535 + 32768 = 4294868993, and adding
            // its own high half in the next line still stays below 2^32.
            const std::uint32_t t = fg * a + bg16 * (65535 - a) + 32768;
            return ((t + (t >> 16)) >> 16) >> 8;
        }
        const unsigned f = to8(fg), al = to8(a);
        if (al == 0)
            return bg;
        if (al == 255)
            return f;
        // Divides by 255 with rounding, using shifts. Colour 200 at alpha 128 over 64 gives 25600
        // + 8128 + 128 = 33856; adding 33856 >> 8 = 132 makes 33988, and the last shift leaves
        // 132.
        const unsigned t = f * al + bg * (255 - al) + 128;
        return (t + (t >> 8)) >> 8;
    }
    // Expected bytes of a 24-bit read: red, green, blue from the top row down, without padding,
    // with the alpha used up in the blend.
    std::vector<unsigned char> composited(const Colour& bg) const
    {
        std::vector<unsigned char> out;
        for (const auto& p : pixels)
            for (int c = 0; c < 3; ++c)
                out.push_back(static_cast<unsigned char>(over(p[c], p[3], bg[c])));
        return out;
    }
    // Expected bytes of a 32-bit read. Nothing is blended, so a fully clear pixel still carries
    // its stored colour beside alpha 0.
    std::vector<unsigned char> rgba() const
    {
        std::vector<unsigned char> out;
        for (const auto& p : pixels)
            for (int c = 0; c < 4; ++c)
                out.push_back(static_cast<unsigned char>(to8(p[c])));
        return out;
    }
    // The stored colours with alpha ignored, for the DIBs that keep transparency apart from the
    // colour.
    std::vector<unsigned char> rgb() const
    {
        std::vector<unsigned char> out;
        for (const auto& p : pixels)
            for (int c = 0; c < 3; ++c)
                out.push_back(static_cast<unsigned char>(to8(p[c])));
        return out;
    }
};

// googletest builds a new fixture for every test, so the files of one test are not seen by
// another. A width of 29 is a multiple of neither 4 nor 8: a 1-bit row ends inside a byte, and a
// 24-bit row of 87 bytes needs padding in a DIB.
class PngTest : public ::testing::Test {
protected:
    static constexpr int W = 29;
    static constexpr int H = 11;
    TempDir dir;
    std::string ppm, pgm, pbm, alpha, pam;

    // Writes the colours alone, the alpha alone and both together, because pnmtopng takes the
    // alpha as a separate file while convert is given the PAM. The order at the end matters:
    // ppmtopgm reads the PPM, and pgmtopbm reads the PGM made just before.
    void SetUp() override
    {
        ppm = dir.file("pic.ppm");
        const std::vector<unsigned char> rgb = imgtest::pattern_rgb(W, H);
        imgtest::write_ppm(ppm, W, H, rgb);
        std::string a, rgba;
        // The first five pixels get alpha 0, 255, 106, 159 and 212, so the two shortcuts and the
        // blend in Decoded::over() are all reached.
        for (int i = 0; i < W * H; ++i) {
            // Opaque, clear and in between.
            const char v = static_cast<char>(i % 5 == 0 ? 0 : i % 5 == 1 ? 255 : (i * 53) % 256);
            a += v;
            rgba.append(reinterpret_cast<const char*>(&rgb[3 * i]), 3);
            rgba += v;
        }
        alpha = dir.file("alpha.pgm");
        // The samples contain zero bytes, one for each clear pixel. They survive because the
        // strings are joined by length and not as C strings.
        write_file(alpha, "P5\n" + std::to_string(W) + " " + std::to_string(H) + "\n255\n" + a);
        pam = dir.file("pic.pam");
        write_file(pam, "P7\nWIDTH " + std::to_string(W) + "\nHEIGHT " + std::to_string(H) +
                            "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" + rgba);
        pgm = dir.file("pic.pgm");
        pbm = dir.file("pic.pbm");
        EXPECT_TRUE(run("ppmtopgm " + quote(ppm) + " > " + quote(pgm)));
        EXPECT_TRUE(run("pgmtopbm -threshold " + quote(pgm) + " > " + quote(pbm)));
    }
    // The redirection is added at the end, so in a pipeline it catches the output of the last
    // command. The path is returned even if the command failed; the test is then marked as failed
    // but runs on. Using a name twice in a test overwrites the first file.
    std::string make(const std::string& name, const std::string& command)
    {
        const std::string out = dir.file(name);
        EXPECT_TRUE(run(command + " > " + quote(out)));
        return out;
    }
    // Gives each pixel four samples whatever the file's type: grey is copied to red, green and
    // blue, and a missing alpha becomes maxval, meaning opaque. The samples are copied out, so it
    // does no harm that the next call overwrites dec.pam.
    Decoded pngtopam(const std::string& png)
    {
        imgtest::Netpbm p;
        EXPECT_TRUE(imgtest::read_netpbm(make("dec.pam", "pngtopam -alphapam " + quote(png)), p));
        Decoded d;
        d.width = p.width;
        d.height = p.height;
        d.maxval = p.maxval;
        // One or two samples a pixel mean grey, three or four mean colour; alpha, where there is
        // one, is the last sample.
        const bool grey = p.depth <= 2, has_alpha = p.depth == 2 || p.depth == 4;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const std::uint32_t r = p.at(x, y, 0), g = grey ? r : p.at(x, y, 1), b = grey ? r : p.at(x, y, 2);
                d.pixels.push_back({r, g, b, has_alpha ? p.at(x, y, p.depth - 1) : p.maxval});
            }
        return d;
    }
};

}  // namespace

// Each case goes the same way: make the file, decode it with pngtopam, check the dimensions call,
// then compare the 24-bit, 32-bit, DIB and, for grey and palette files, 8-bit reads with that one
// reference.
TEST_F(PngTest, RowsEqualPngtopamCompositedOnBlackOrTheBackground)
{
    // The colour counts steer the palette's bit depth: 40 colours need 8 bits, 12 fit in 4 and 4
    // fit in 2.
    const std::string q40 = make("q40.ppm", "pnmquant 40 " + quote(ppm));
    const std::string q12 = make("q12.ppm", "pnmquant 12 " + quote(ppm));
    const std::string q4 = make("q4.ppm", "pnmquant 4 " + quote(ppm));
    const std::string map = make("map.ppm", "pnmcolormap all " + quote(q12));
    // With bKGD kept out of ImageMagick's files, their expected background is black. tRNS is not
    // in the list, so PNG8 can still carry transparency.
    const std::string im = "-define png:exclude-chunks=gAMA,cHRM,sRGB,bKGD,date,time,tEXt,zTXt,iTXt,pHYs ";
    struct Case {
        const char* name;
        std::string command;
        // The values expected from the file's header, as PNG numbers them: 0 grey, 2 RGB, 3
        // palette, 4 grey with alpha, 6 RGB with alpha.
        int colour_type, bit_depth;
        // What the 24-bit read must blend with: the colour given to -background, or black when the
        // file names none.
        Colour background;
    } cases[] = {
        {"rgb", "pnmtopng " + quote(ppm), 2, 8, {0, 0, 0}},
        {"interlaced", "pnmtopng -interlace " + quote(ppm), 2, 8, {0, 0, 0}},
        {"transparent", "pnmtopng -transparent==rgb:00/00/28 " + quote(ppm), 2, 8, {0, 0, 0}},
        {"background", "pnmtopng -alpha=" + quote(alpha) + " -background=rgb:40/80/c0 " + quote(ppm), 6, 8,
         {0x40, 0x80, 0xC0}},
        {"alpha_interlaced", "pnmtopng -interlace -alpha=" + quote(alpha) + " " + quote(ppm), 6, 8, {0, 0, 0}},
        {"palette8", "pnmtopng -alpha=" + quote(alpha) + " " + quote(q40), 3, 8, {0, 0, 0}},
        {"palette4", "pnmtopng -transparent=" + quote("#000000") + " " + quote(q12), 3, 4, {0, 0, 0}},
        {"palette_option", "pnmtopng -palette=" + quote(map) + " " + quote(q12), 3, 4, {0, 0, 0}},
        {"palette2", "pnmtopng -interlace " + quote(q4), 3, 2, {0, 0, 0}},
        {"grey", "pnmtopng " + quote(pgm), 0, 8, {0, 0, 0}},
        {"grey_alpha", "pnmtopng -alpha=" + quote(alpha) + " -background=rgb:80/80/80 " + quote(pgm), 4, 8,
         {0x80, 0x80, 0x80}},
        {"grey2", "pnmdepth 3 " + quote(pgm) + " | pnmtopng", 0, 2, {0, 0, 0}},
        {"grey4", "pnmdepth 15 " + quote(pgm) + " | pnmtopng", 0, 4, {0, 0, 0}},
        {"grey16", "pnmdepth 65535 " + quote(pgm) + " | pnmtopng -force", 0, 16, {0, 0, 0}},
        {"bilevel", "pnmtopng " + quote(pbm), 0, 1, {0, 0, 0}},
        {"png8", "convert " + quote(pam) + " " + im + "PNG8:-", 3, 8, {0, 0, 0}},
        {"png24", "convert " + quote(pam) + " " + im + "PNG24:-", 2, 8, {0, 0, 0}},
        {"png32", "convert " + quote(pam) + " " + im + "PNG32:-", 6, 8, {0, 0, 0}},
        {"png48", "convert " + quote(pam) + " " + im + "PNG48:-", 2, 16, {0, 0, 0}},
        {"png64", "convert " + quote(pam) + " " + im + "PNG64:-", 6, 16, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = make(std::string(c.name) + ".png", c.command);
        const std::string file = read_file(path);
        Decoded want = pngtopam(path);
        // The comparisons below index the reference by W * H, so a short decode has to stop the
        // test here.
        ASSERT_EQ(want.pixels.size(), static_cast<std::size_t>(W * H));

        CISIO_Memory src(file.data(), file.size());
        std::uint32_t w = 0, h = 0, depth = 0, type = 0, interlace = 0;
        // The four colour values start at 0, which is a real sample value; the call reports -1
        // when there is no transparent colour, and the test below relies on that.
        std::int32_t unused = 0, tr = 0, tg = 0, tb = 0, tgrey = 0;
        ASSERT_TRUE(IS40_GetPNGDims(&src, &w, &h, &depth, &type, &interlace, &unused, &tr, &tg, &tb, &tgrey, nullptr, 0));
        EXPECT_EQ(type, static_cast<std::uint32_t>(c.colour_type));
        EXPECT_EQ(depth, static_cast<std::uint32_t>(c.bit_depth));
        EXPECT_EQ(unused, -1);
        // pngtopam leaves the transparent colour of a grey or RGB file's
        // tRNS chunk opaque: clear it here.
        if (type != 3 && tr >= 0)
            for (auto& p : want.pixels)
                if (type == 0 ? p[0] == static_cast<std::uint32_t>(tgrey)
                              : p[0] == static_cast<std::uint32_t>(tr) && p[1] == static_cast<std::uint32_t>(tg) &&
                                    p[2] == static_cast<std::uint32_t>(tb))
                    p[3] = 0;

        // Must come after the loop above has cleared the transparent colour's alpha. Without that,
        // those pixels would be expected in their own colour instead of the background's.
        Read rgb = read_png(file, 24, 0);
        EXPECT_EQ(rgb.code, 0);
        EXPECT_EQ(rgb.bytes, want.composited(c.background));

        // No background here: under alpha 0 this read gives the stored colour, where the 24-bit
        // read gave the background.
        Read rgba = read_png(file, 32, 0);
        EXPECT_EQ(rgba.code, 0);
        EXPECT_EQ(rgba.bytes, want.rgba());

        // The packed DIB: colour-mapped and grey files keep their colours
        // (transparency in the table's fourth byte), alpha files keep alpha.
        Read dib = read_png(file, 0, IS40_PNG_DIB);
        EXPECT_EQ(dib.code, 0);
        BITMAPINFOHEADER bh{};
        ASSERT_TRUE(ISReadDIBHeader(dib.bytes.data(), bh));
        // The order of the tests matters, as depth 1 decides before the type does. A 2-bit palette
        // goes to 4 bits, grey of 2, 4 or 16 bits goes to 8, 16-bit RGB is cut to 24, and both
        // alpha types give 32.
        const int expected_bits = c.bit_depth == 1 ? 1
                                  : c.colour_type == 3 ? (c.bit_depth < 8 ? 4 : 8)
                                  : c.colour_type == 0 ? 8
                                  : c.colour_type == 2 ? 24
                                                       : 32;
        EXPECT_EQ(bh.biBitCount, expected_bits);
        const std::vector<unsigned char> shown = imgtest::dib_to_rgb(dib.bytes);
        // A 24-bit DIB has no place for transparency, so there it is already blended in. The other
        // depths show the stored colours.
        if (expected_bits == 24)
            EXPECT_EQ(shown, want.composited(c.background));
        else
            EXPECT_EQ(shown, want.rgb());
        if (expected_bits == 32) {
            // The rows are stored bottom row first, so the first pixel in memory is the picture's
            // pixel (H - 1) * W = 290. Its bytes are blue, green, red and then alpha.
            const unsigned char* bottom_left = ISDIBPixelStart(dib.bytes.data());
            EXPECT_EQ(bottom_left[3], want.rgba()[static_cast<std::size_t>((H - 1) * W) * 4 + 3]);
        }

        // Indices and their palette, with tRNS alpha in the fourth byte.
        if (c.colour_type == 3 || c.colour_type == 0) {
            // One byte a pixel, even when the file packs several pixels into a byte.
            Read idx = read_png(file, 8, 0);
            EXPECT_EQ(idx.code, 0);
            ASSERT_EQ(idx.bytes.size(), static_cast<std::size_t>(W * H));
            const std::vector<unsigned char> colours = want.rgba();
            for (int i = 0; i < W * H; ++i) {
                // Compares colours looked up through the palette and not the indices, so the test
                // does not depend on the order of the entries.
                const RGBQUAD& e = idx.palette[idx.bytes[i]];
                const unsigned char* p = &colours[4 * static_cast<std::size_t>(i)];
                ASSERT_EQ(e.rgbRed, p[0]) << i;
                ASSERT_EQ(e.rgbGreen, p[1]) << i;
                ASSERT_EQ(e.rgbBlue, p[2]) << i;
                // For grey files the fourth byte is 255 throughout; only palette files carry alpha
                // there.
                ASSERT_EQ(e.rgbReserved, c.colour_type == 3 ? p[3] : 255) << i;
            }
        }
    }
}

TEST_F(PngTest, InterlacedProgressCountsEveryRowOnce)
{
    const std::string file = read_file(make("i.png", "pnmtopng -interlace " + quote(ppm)));
    // Static because the callback is a plain function pointer, so its lambda cannot capture a
    // local. It is cleared in case the test is repeated in one process.
    static std::vector<std::uint32_t> rows;
    rows.clear();
    // A wrong total makes the callback return false, which cancels the read, so the check on the
    // code below also covers the total.
    IS40_SetProgressCallback([](std::uint32_t row, std::uint32_t total, std::uint32_t) -> BOOL {
        rows.push_back(row);
        return total == static_cast<std::uint32_t>(H);
    }, 0);
    Read r = read_png(file, 24, 0);
    // Taken out before anything else is read, or later reads would go on adding to rows.
    IS40_SetProgressCallback(nullptr, 0);
    EXPECT_EQ(r.code, 0);
    std::vector<std::uint32_t> all;
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(H); ++i)
        all.push_back(i);
    // Rows 0 to 10, once each and in order, although an interlaced file passes over the picture
    // several times.
    EXPECT_EQ(rows, all);

    // Cancelled after the first count: 14, with the buffer.
    IS40_SetProgressCallback([](std::uint32_t, std::uint32_t, std::uint32_t) -> BOOL { return FALSE; }, 0);
    Read c = read_png(file, 32, 0);
    IS40_SetProgressCallback(nullptr, 0);
    EXPECT_EQ(c.code, 14);
    // Cancelling still hands back a buffer of the full size, 29 * 11 * 4 = 1276 bytes.
    EXPECT_EQ(c.bytes.size(), static_cast<std::size_t>(W * H * 4));
}

TEST_F(PngTest, DamagedFilesReturnTheirRowsWithCode15)
{
    // Large enough that libpng reads its data in several pieces.
    const int w = 200, h = 100;
    const std::string big = dir.file("big.ppm");
    imgtest::write_ppm(big, w, h, imgtest::pattern_rgb(w, h));
    // Without compression the file's length follows the rows: 601 bytes each, a filter byte and
    // 600 of samples. Half the file therefore holds about 50 of the 100 rows, well past the 30
    // compared below.
    const std::string whole = read_file(make("w.png", "pnmtopng -compression=0 " + quote(big)));
    Read full = read_png(whole, 24, 0);
    ASSERT_EQ(full.code, 0);

    Read cut = read_png(whole.substr(0, whole.size() / 2), 24, 0);
    EXPECT_EQ(cut.code, 15);
    // The buffer has its full size even for a file cut short. The comparison below needs that, so
    // this one is an ASSERT.
    ASSERT_EQ(cut.bytes.size(), full.bytes.size());
    EXPECT_EQ(std::memcmp(cut.bytes.data(), full.bytes.data(), w * 3 * 30), 0);  // the first rows are there
    bool read_error = false;
    for (const ISLogEntry& e : ISGetThreadState()->log)
        read_error = read_error || (e.text == "read Error" && e.code == 15 && e.kind == kISLogError);
    EXPECT_TRUE(read_error);

    // A header asking for 40000 x 40000 RGBA pixels: refused before any
    // memory is taken.
    auto chunk = [](const std::string& type, const std::string& data) {
        auto be32 = [](std::uint32_t v) {
            return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                               static_cast<char>(v)};
        };
        // The CRC covers the type and the data while the length counts the data alone: for the
        // 13-byte IHDR the length says 13 and the CRC runs over 17 bytes.
        const std::string body = type + data;
        return be32(static_cast<std::uint32_t>(data.size())) + body +
               be32(static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                                     static_cast<uInt>(body.size()))));
    };
    // The explicit 13 is needed because the literal holds zero bytes. 0x9C40 is 40000; at 4 bytes
    // a pixel the picture would take 6.4 thousand million bytes, more than 32 bits can count.
    const std::string ihdr = std::string("\0\0\x9C\x40\0\0\x9C\x40\x08\x06\0\0\0", 13);
    // The first 8 bytes of a good file are the PNG signature. The chunks have correct CRCs, so the
    // size is what gets the file refused.
    const std::string huge = whole.substr(0, 8) + chunk("IHDR", ihdr) + chunk("IDAT", "") + chunk("IEND", "");

    std::string flipped = whole;
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x55);  // IDAT's CRC fails
    // Damage to the file gives 15. An unknown bit count or a clash of flags gives 5, a layout that
    // does not suit the picture 28, and 48 bits from 8-bit samples 17.
    struct Case {
        std::string file;
        std::uint32_t bits, flags;
        std::int32_t code;
    } cases[] = {
        {flipped, 24, 0, 15},
        {huge, 32, 0, kISCodeTooLarge},  // 40000 x 40000: more pixels than any decoded
        {huge, 24, IS40_PNG_DIB, kISCodeTooLarge},
        {whole.substr(0, 20), 24, 0, 15},
        {"GIF89a" + whole.substr(6), 24, 0, 15},
        {whole, 7, 0, 5},
        {whole, 24, IS40_PNG_DIB | IS40_PNG_BGR_PAD, 5},
        {whole, 8, 0, 28},   // RGB at 8 bits
        {whole, 16, 0, 28},  // RGB as grey and alpha
        {whole, 48, 0, 17},  // 8-bit samples at 48 bits
    };
    for (const Case& c : cases) {
        Read r = read_png(c.file, c.bits, c.flags);
        EXPECT_EQ(r.code, c.code) << c.bits;
    }
}

TEST_F(PngTest, DimsTransparencyResolutionAndBackground)
{
    const std::string file = read_file(make("d.png", "pnmtopng -interlace -transparent==rgb:00/00/28 "
                                                     "-background=rgb:01/02/03 -size='2835 5670 1' " +
                                                     quote(ppm)));
    CISIO_Memory src(file.data(), file.size());
    std::uint32_t w = 0, h = 0, depth = 0, type = 0, interlace = 0;
    std::int32_t tr = 0, tg = 0, tb = 0, tgrey = 0;
    IS40_RESOLUTION res;
    // The seventh argument may be null, as here. The interlace pointer may not, as the end of this
    // test shows.
    ASSERT_TRUE(IS40_GetPNGDims(&src, &w, &h, &depth, &type, &interlace, nullptr, &tr, &tg, &tb, &tgrey, &res, 0));
    EXPECT_EQ(w, static_cast<std::uint32_t>(W));
    EXPECT_EQ(h, static_cast<std::uint32_t>(H));
    EXPECT_EQ(interlace, 1u);
    EXPECT_EQ(tr, 0);
    EXPECT_EQ(tg, 0);
    EXPECT_EQ(tb, 0x28);
    EXPECT_EQ(res.x, 2835.0);
    EXPECT_EQ(res.y, 5670.0);
    EXPECT_EQ(res.unit, 1u);
    // The background has no output argument; it is left in the thread's state, so it has to be
    // read before the next call.
    const ISPNGColour kept = ISGetThreadState()->png.last_background;
    EXPECT_EQ(kept.red, 1);
    EXPECT_EQ(kept.blue, 3);

    Read dib = read_png(file, 0, IS40_PNG_DIB);
    BITMAPINFOHEADER bh{};
    ASSERT_TRUE(ISReadDIBHeader(dib.bytes.data(), bh));
    EXPECT_EQ(bh.biXPelsPerMeter, 2835);
    EXPECT_EQ(bh.biYPelsPerMeter, 5670);

    // The same variables are passed again on purpose: they still hold the first file's values, so
    // -1 and 0 below prove that the call resets what a file lacks.
    const std::string plain = read_file(make("p.png", "pnmtopng " + quote(ppm)));
    CISIO_Memory src2(plain.data(), plain.size());
    ASSERT_TRUE(IS40_GetPNGDims(&src2, &w, &h, &depth, &type, &interlace, nullptr, &tr, &tg, &tb, &tgrey, &res, 0));
    EXPECT_EQ(tr, -1);
    EXPECT_EQ(tgrey, -1);
    EXPECT_EQ(res.unit, 0u);
    EXPECT_EQ(ISGetThreadState()->png.last_background.red, 0);
    EXPECT_FALSE(IS40_GetPNGDims(&src2, &w, &h, &depth, &type, nullptr, nullptr, &tr, &tg, &tb, &tgrey, &res, 0));
    EXPECT_EQ(ISGetLastErrorCode(), 5);
}

TEST_F(PngTest, SixteenBitLayouts)
{
    // The PNGs and the raw references below come from the same pnmdepth conversion, so the samples
    // must agree exactly.
    const std::string grey16 = read_file(make("g16.png", "pnmdepth 65535 " + quote(pgm) + " | pnmtopng -force"));
    const std::string rgb16 = read_file(make("c16.png", "pnmdepth 65535 " + quote(ppm) + " | pnmtopng -force"));
    imgtest::Netpbm g, c;
    ASSERT_TRUE(imgtest::read_netpbm(make("g16.pgm", "pnmdepth 65535 " + quote(pgm)), g));
    ASSERT_TRUE(imgtest::read_netpbm(make("c16.ppm", "pnmdepth 65535 " + quote(ppm)), c));

    // At 16 bits the flag decides the meaning of the two bytes: with it, one whole sample, low
    // byte first; without it, a grey byte and an alpha byte. Both give 638 bytes, so the size
    // alone cannot tell them apart.
    Read low_first = read_png(grey16, 16, IS40_PNG_GREY16);
    ASSERT_EQ(low_first.bytes.size(), static_cast<std::size_t>(W * H * 2));
    for (int i = 0; i < W * H; ++i)
        ASSERT_EQ(low_first.bytes[2 * i] | (low_first.bytes[2 * i + 1] << 8), g.samples[i]);

    Read grey_alpha = read_png(grey16, 16, 0);
    ASSERT_EQ(grey_alpha.bytes.size(), static_cast<std::size_t>(W * H * 2));
    for (int i = 0; i < W * H; ++i) {
        ASSERT_EQ(grey_alpha.bytes[2 * i], g.samples[i] >> 8);
        ASSERT_EQ(grey_alpha.bytes[2 * i + 1], 255);
    }

    Read rgb48 = read_png(rgb16, 48, 0);
    // An RGB file has no alpha, so the fourth sample is filled with 65535.
    Read rgba64 = read_png(rgb16, 64, IS40_PNG_BGR_PAD);
    ASSERT_EQ(rgb48.bytes.size(), static_cast<std::size_t>(W * H * 6));
    ASSERT_EQ(rgba64.bytes.size(), static_cast<std::size_t>(W * H * 8));
    // Joins two bytes, low one first: 0x34, 0x12 gives 0x1234.
    auto sample = [](const std::vector<unsigned char>& b, std::size_t i) { return b[2 * i] | (b[2 * i + 1] << 8); };
    for (int i = 0; i < W * H; ++i) {
        for (int ch = 0; ch < 3; ++ch)
            ASSERT_EQ(sample(rgb48.bytes, 3 * i + ch), c.samples[3 * i + ch]);
        ASSERT_EQ(sample(rgba64.bytes, 4 * i), c.samples[3 * i + 2]);  // blue first
        ASSERT_EQ(sample(rgba64.bytes, 4 * i + 3), 65535);
    }
}

TEST_F(PngTest, GammaCorrectionOnlyWhenAskedAndNotForSrgb)
{
    // One mid-grey pixel.
    const std::string grey = dir.file("mid.pgm");
    write_file(grey, "P5\n1 1\n255\n\x80");
    const std::string linear = read_file(make("lin.png", "pnmtopng -gamma=1.0 " + quote(grey)));
    const std::string srgb = read_file(make("srgb.png", "pnmtopng -srgbintent=perceptual " + quote(grey)));
    // The file carries a gamma of 1, but without the flag the sample must come through untouched.
    EXPECT_EQ(read_png(linear, 24, 0).bytes, (std::vector<unsigned char>{128, 128, 128}));
    // Screen gamma 2.9 over a file gamma of 1: 255 x (128 / 255)^(1 / 2.9).
    Read corrected = read_png(linear, 24, IS40_PNG_GAMMA);
    ASSERT_EQ(corrected.bytes.size(), 3u);
    // The formula gives 201.06; the margin of 2 leaves room for rounding in the gamma calculation.
    EXPECT_NEAR(corrected.bytes[0], 201, 2);
    EXPECT_EQ(read_png(srgb, 24, IS40_PNG_GAMMA).bytes, (std::vector<unsigned char>{128, 128, 128}));
}
