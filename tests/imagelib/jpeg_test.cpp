/*
 * Checks the JPEG reader against independent tools: each picture is made by cjpeg or convert, and
 * djpeg's decoded rows serve as the expected bytes wherever pixels are compared. The fixture
 * writes one small PPM per test, its helpers turn that into JPEG files and reference rows, and
 * read_jpg runs the library's open, read, error code and close sequence and copies out the buffer.
 * The last error code, the log and the two callbacks live in the library between calls, so a code
 * must be fetched right after the call it belongs to, and a callback must be removed once its read
 * is done.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "imagelib/imagelib.h"
#include "imagelib/isdib.h"
#include "imagelib/isframe.h"
#include "imagelib/isio.h"
#include "imagelib/isjpeg.h"
#include "tests/imagelib/tools.h"

using namespace ImgSource;
using imgtest::Pnm;
using imgtest::run;

namespace {

// A read of `path` through the entry points; the buffer is freed at the end.
struct Read {
    std::uint32_t width = 0, height = 0;
    std::int32_t code = -1;
    std::vector<unsigned char> bytes;  // the whole result buffer
    // True when a buffer came back, which is not the same as code 0: a cancelled read has ok set
    // and code 14.
    bool ok = false;
};

Read read_jpg(const std::string& path, std::uint32_t bits, std::uint32_t flags, std::size_t size_hint = 0)
{
    Read r;
    CISIO* src = IS40_OpenFileSource(path.c_str());
    EXPECT_NE(src, nullptr) << path;
    if (!src)
        return r;
    void* buf = IS40_ReadJPG(src, &r.width, &r.height, bits, flags);
    // Fetched before the source is closed, so that it is the outcome of the read and not of a
    // later call.
    r.code = ISGetLastErrorCode();
    IS40_CloseSource(src);
    if (buf) {
        r.ok = true;
        // Tests compare whole buffers and exact sizes, so this has to be the picture's byte count
        // without any rounding up.
        std::size_t n = GlobalSize(static_cast<HGLOBAL>(buf));
        auto* p = static_cast<unsigned char*>(buf);
        r.bytes.assign(p, p + n);
        GlobalFree(static_cast<HGLOBAL>(buf));
    }
    (void)size_hint;
    return r;
}

class JpegTest : public ::testing::Test {
protected:
    // Neither side is a multiple of 8, so the last blocks are partial, and a row needs padding in
    // both depths: 37 grey bytes grow to 40, and 111 colour bytes to 112.
    static constexpr int W = 37;
    static constexpr int H = 23;
    TempDir dir;
    std::string ppm;

    void SetUp() override
    {
        ppm = dir.file("pic.ppm");
        imgtest::write_ppm(ppm, W, H, imgtest::pattern_rgb(W, H));
    }
    // Encodes the fixture's PPM and returns the new file's path. A failed run is recorded but the
    // path is still returned, since gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    std::string cjpeg(const std::string& name, const std::string& options)
    {
        std::string out = dir.file(name);
        EXPECT_TRUE(run("cjpeg " + options + " -outfile '" + out + "' '" + ppm + "'"));
        return out;
    }
    // djpeg's rows; `warned` accepts its exit status 2 (warnings given).
    Pnm djpeg(const std::string& jpg, bool warned = false)
    {
        Pnm pnm;
        std::string out = jpg + ".pnm";
        std::string cmd = "djpeg -pnm -outfile '" + out + "' '" + jpg + "'";
        // With `warned`, exit status 0 passes at once and 2 passes through the test; another
        // status, such as 1 for an error, still fails.
        EXPECT_TRUE(run(warned ? "{ " + cmd + " || test $? = 2; }" : cmd));
        EXPECT_TRUE(imgtest::read_pnm(out, pnm)) << out;
        return pnm;
    }
};

}  // namespace

// A plain read must return code 0 and tightly packed, top-down rows identical to djpeg's, whatever
// the entropy coding, scan order, subsampling or restart interval.
TEST_F(JpegTest, RowsEqualDjpegForEveryCoding)
{
    struct Case {
        const char* name;
        const char* options;
        std::uint32_t bits;
    } cases[] = {
        {"grey.jpg", "-grayscale", 8},
        {"grey24.jpg", "-grayscale", 24},
        {"ycc.jpg", "-quality 90", 24},
        {"rgb.jpg", "-rgb", 24},
        {"prog.jpg", "-progressive", 24},
        {"arith.jpg", "-arithmetic", 24},
        {"restart.jpg", "-restart 1", 24},
        {"sub.jpg", "-sample 2x2 -optimize", 24},
    };
    for (const Case& c : cases) {
        std::string jpg = cjpeg(c.name, c.options);
        Pnm expected = djpeg(jpg);
        Read r = read_jpg(jpg, c.bits, 0);
        ASSERT_TRUE(r.ok) << c.name << " code " << r.code;
        EXPECT_EQ(r.code, 0) << c.name;
        EXPECT_EQ(r.width, static_cast<std::uint32_t>(W));
        EXPECT_EQ(r.height, static_cast<std::uint32_t>(H));
        std::vector<unsigned char> want = expected.pixels;
        // djpeg writes one channel for a grey file, so its rows are widened before comparing: a
        // sample of 77 becomes 77, 77, 77.
        if (c.bits == 24 && expected.channels == 1) {  // grey delivered as three equal bytes
            want.clear();
            for (unsigned char g : expected.pixels)
                want.insert(want.end(), 3, g);
        }
        EXPECT_EQ(r.bytes, want) << c.name;
    }
}

// Missing data is no error for the reader: it returns code 0 and the full height, and the part it
// could not decode must match what djpeg fills in.
TEST_F(JpegTest, CutShortFileDecodesToFullSize)
{
    std::string jpg = cjpeg("whole.jpg", "-quality 95");
    std::string cut = dir.file("cut.jpg");
    std::size_t size = read_file(jpg).size();
    ASSERT_TRUE(run("head -c " + std::to_string(size * 2 / 3) + " '" + jpg + "' > '" + cut + "'"));
    Pnm expected = djpeg(cut, true);
    Read r = read_jpg(cut, 24, 0);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.height, static_cast<std::uint32_t>(H));
    EXPECT_EQ(r.bytes, expected.pixels);
}

TEST_F(JpegTest, DimsReportSizeDepthColourSpaceAndCoding)
{
    struct Case {
        const char* name;
        const char* options;
        // The cases show flag bit 1 for progressive and bit 2 for arithmetic coding, so a file
        // with both gives 3. Colour space is 1 for grey and 3 for YCbCr.
        std::uint32_t bits, space, flags;
    } cases[] = {
        {"d_grey.jpg", "-grayscale", 8, 1, 0},
        {"d_ycc.jpg", "", 24, 3, 0},
        {"d_prog.jpg", "-progressive", 24, 3, 1},
        {"d_arith.jpg", "-arithmetic -progressive", 24, 3, 3},
    };
    for (const Case& c : cases) {
        std::string jpg = cjpeg(c.name, c.options);
        CISIO* src = IS40_OpenFileSource(jpg.c_str());
        // Flags start at 99 because 0 is a valid answer; a call that left them unwritten would
        // otherwise pass the first two cases.
        std::uint32_t w = 0, h = 0, bits = 0, space = 0, flags = 99;
        IS40_RESOLUTION res;
        EXPECT_TRUE(IS40_GetJPGDims(src, &w, &h, &bits, &space, &flags, &res, 0)) << c.name;
        EXPECT_EQ(w, static_cast<std::uint32_t>(W));
        EXPECT_EQ(h, static_cast<std::uint32_t>(H));
        EXPECT_EQ(bits, c.bits) << c.name;
        EXPECT_EQ(space, c.space) << c.name;
        EXPECT_EQ(flags, c.flags) << c.name;
        EXPECT_EQ(res.unit, 0u);  // cjpeg writes JFIF 1:1 without unit
        IS40_CloseSource(src);
    }
    std::uint32_t w = 0;
    CISIO* src = IS40_OpenFileSource(cjpeg("d.jpg", "").c_str());
    // Only the width pointer is given, and the call is refused with code 5. Depth, colour space
    // and flags may be null, as the density test does.
    EXPECT_FALSE(IS40_GetJPGDims(src, &w, nullptr, nullptr, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(ISGetLastErrorCode(), 5);
    IS40_CloseSource(src);
}

TEST_F(JpegTest, LayoutsAndDepths)
{
    std::string grey = cjpeg("g.jpg", "-grayscale");
    std::string colour = cjpeg("c.jpg", "");
    Pnm grey_pix = djpeg(grey);
    Pnm colour_pix = djpeg(colour);

    // Grey as a packed DIB: 8 bits, a 256-entry grey palette, rows bottom-up.
    Read g = read_jpg(grey, 24, IS40_JPG_DIB);
    ASSERT_TRUE(g.ok);
    BITMAPINFOHEADER h;
    ASSERT_TRUE(ISReadDIBHeader(g.bytes.data(), h));
    // 24 bits were asked for, yet a grey picture becomes an 8-bit DIB with a palette.
    EXPECT_EQ(h.biBitCount, 8);
    EXPECT_EQ(h.biClrUsed, 256u);
    EXPECT_EQ(h.biHeight, H);
    // Rows are rounded up to 4 bytes: (37 + 3) / 4 * 4 = 40, so the 23 rows take 920 bytes.
    const std::uint32_t grey_row = (W + 3) / 4 * 4;
    EXPECT_EQ(h.biSizeImage, grey_row * H);
    // The pixels start at 1064, after the 40-byte header and 256 palette entries of 4 bytes; the
    // total is 1984.
    EXPECT_EQ(g.bytes.size(), 1064u + grey_row * H);
    // Entry 77 starts at byte 40 + 308 = 348. It holds its own index as the grey level, and its
    // fourth byte is 255.
    EXPECT_EQ(g.bytes[40 + 4 * 77 + 0], 77);
    EXPECT_EQ(g.bytes[40 + 4 * 77 + 3], 255);
    EXPECT_EQ(std::memcmp(&g.bytes[1064], &grey_pix.pixels[(H - 1) * W], W), 0);  // last row first

    // Colour with padded rows: blue, green, red.
    Read p = read_jpg(colour, 24, IS40_JPG_PAD_ROWS);
    ASSERT_TRUE(p.ok);
    const std::size_t row = (W * 3 + 3) / 4 * 4;
    ASSERT_EQ(p.bytes.size(), row * H);
    // Looks at the first pixel of the second row, which starts at byte 112 here but at 111 in
    // djpeg's unpadded rows. Padding keeps the rows top-down; only the byte order is reversed.
    EXPECT_EQ(p.bytes[row + 0], colour_pix.pixels[W * 3 + 2]);
    EXPECT_EQ(p.bytes[row + 2], colour_pix.pixels[W * 3 + 0]);

    // Refusals.
    struct Refusal {
        const std::string* file;
        std::uint32_t bits, flags;
        std::int32_t code;
    } refusals[] = {
        {&colour, 8, 0, 9},  {&colour, 32, 0, 9}, {&grey, 32, 0, 9},
        {&colour, 16, 0, 5}, {&colour, 0, 0, 5},
    };
    for (const Refusal& r : refusals) {
        Read x = read_jpg(*r.file, r.bits, r.flags);
        EXPECT_FALSE(x.ok) << r.bits;
        EXPECT_EQ(x.code, r.code) << r.bits;
    }

    // Raw YCbCr delivers the decoder's own samples.
    Read ycc = read_jpg(colour, 24, IS40_JPG_RAW_YCBCR);
    ASSERT_TRUE(ycc.ok);
    EXPECT_NE(ycc.bytes, colour_pix.pixels);
}

// The four stored channels are read first and then used to compute what both RGB conversions must
// give.
TEST_F(JpegTest, CmykKeepsStoredBytesOrTruncatesToRgb)
{
    std::string cmyk = dir.file("cmyk.jpg");
    ASSERT_TRUE(run("convert '" + ppm + "' -colorspace CMYK -quality 95 '" + cmyk + "'"));
    Read keep = read_jpg(cmyk, 32, IS40_JPG_KEEP_CMYK);
    ASSERT_TRUE(keep.ok) << keep.code;
    ASSERT_EQ(keep.bytes.size(), static_cast<std::size_t>(W) * H * 4);
    Read rgb = read_jpg(cmyk, 24, 0);
    ASSERT_TRUE(rgb.ok);
    Pnm dj = djpeg(cmyk);
    ASSERT_EQ(dj.channels, 3);
    for (std::size_t i = 0; i < static_cast<std::size_t>(W) * H; ++i) {
        const unsigned char* c = &keep.bytes[i * 4];
        for (int ch = 0; ch < 3; ++ch) {
            // The library truncates where djpeg rounds. For a channel of 200 and a fourth byte of
            // 99, the product over 255 is 77.6: 77 is expected here and 78 from djpeg, so the two
            // cannot be compared directly.
            ASSERT_EQ(rgb.bytes[i * 3 + ch], c[ch] * c[3] / 255) << i;
            ASSERT_EQ(dj.pixels[i * 3 + ch], static_cast<int>(c[ch] * c[3] / 255.0 + 0.5)) << i;
        }
    }
    // Keeping CMYK needs 32 bits a pixel; with 24 the read is refused.
    Read refused = read_jpg(cmyk, 24, IS40_JPG_KEEP_CMYK);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.code, 9);
    Read dib = read_jpg(cmyk, 32, IS40_JPG_DIB);  // a DIB is always 24 bits here
    ASSERT_TRUE(dib.ok);
    EXPECT_EQ(reinterpret_cast<const BITMAPINFOHEADER*>(dib.bytes.data())->biBitCount, 24);
}

TEST_F(JpegTest, DensityBecomesPixelsPerMetre)
{
    std::string base = read_file(cjpeg("dens.jpg", ""));
    // The patches below use fixed offsets, which hold only if the JFIF segment comes first: unit
    // at byte 13, then two big-endian 16-bit densities at 14 and 16. The explicit length 5 keeps
    // the closing NUL in the compared string.
    ASSERT_EQ(base.substr(6, 5), std::string("JFIF\0", 5));
    struct Case {
        unsigned char unit;
        unsigned char density;
        std::int32_t per_metre;
    } cases[] = {{1, 72, 2800}, {2, 2, 200}, {0, 3, 0}};
    for (const Case& c : cases) {
        std::string bytes = base;
        bytes[13] = static_cast<char>(c.unit);
        bytes[14] = bytes[16] = 0;
        bytes[15] = bytes[17] = static_cast<char>(c.density);
        std::string path = dir.file("dens" + std::to_string(c.unit) + ".jpg");
        write_file(path, bytes);
        Read r = read_jpg(path, 24, IS40_JPG_DIB);
        ASSERT_TRUE(r.ok);
        BITMAPINFOHEADER h;
        std::memcpy(&h, r.bytes.data(), sizeof h);
        EXPECT_EQ(h.biXPelsPerMeter, c.per_metre) << int(c.unit);
        EXPECT_EQ(h.biYPelsPerMeter, c.per_metre) << int(c.unit);

        CISIO* src = IS40_OpenFileSource(path.c_str());
        std::uint32_t w, hh;
        IS40_RESOLUTION res;
        ASSERT_TRUE(IS40_GetJPGDims(src, &w, &hh, nullptr, nullptr, nullptr, &res, 0));
        // The dimension call reports the file's own unit and number, without the conversion made
        // for the DIB header.
        EXPECT_EQ(res.unit, c.unit);
        EXPECT_EQ(res.x, c.density);
        IS40_CloseSource(src);
    }
}

// The conversion works in place. Success leaves dots per metre and unit 1; a unit that does not
// fit a known convention clears both value and unit.
TEST(JpegResolution, Conventions)
{
    struct Case {
        int convention;
        double value;
        std::uint32_t unit;
        bool result;
        double per_metre;
    } cases[] = {
        {0, 72, 1, true, 2800}, {0, 300, 1, true, 11800}, {1, 2, 2, true, 200}, {0, 5, 0, false, 0},
        {2, 3780, 1, true, 3780}, {2, 3780, 2, false, 0}, {3, 40, 1, true, 4000}, {3, 40, 0, false, 0},
        {4, 2835, 1, true, 2835}, {5, 96, 0, true, 3700},
    };
    for (const Case& c : cases) {
        IS40_RESOLUTION r{c.value, c.value, c.unit};
        EXPECT_EQ(ISConvertResolution(&r, c.convention), c.result) << c.convention << " " << c.value;
        EXPECT_EQ(r.x, c.per_metre) << c.convention << " " << c.value;
        EXPECT_EQ(r.unit, c.result ? 1u : 0u);
    }
    // A convention outside the known range fails too, but leaves the value as it was instead of
    // clearing it.
    IS40_RESOLUTION untouched{7, 7, 1};
    EXPECT_FALSE(ISConvertResolution(&untouched, 6));
    EXPECT_FALSE(ISConvertResolution(&untouched, -1));
    EXPECT_EQ(untouched.x, 7);
    EXPECT_FALSE(ISConvertResolution(nullptr, 0));
}

TEST_F(JpegTest, EmptyAndBrokenSources)
{
    std::string empty = dir.file("empty.jpg");
    write_file(empty, "");
    Read r = read_jpg(empty, 24, 0);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.code, 9);
    const auto& log = ISGetThreadState()->log;
    // Must stop the test here, since the entries are indexed back from the end.
    ASSERT_GE(log.size(), 2u);
    // A failed read logs the cause first and then a line naming the entry point, so the cause is
    // the last but one.
    EXPECT_EQ(log[log.size() - 2].text, "Empty input file");
    EXPECT_EQ(log[log.size() - 2].code, 9);
    // rfind with start 0 can only match at the beginning, which makes this a prefix test.
    EXPECT_EQ(log.back().text.rfind("Error 9 in IS40_ReadJPG (", 0), 0u);

    std::string junk = dir.file("junk.jpg");
    write_file(junk, std::string(300, 'x'));
    Read j = read_jpg(junk, 24, 0);
    EXPECT_FALSE(j.ok);
    EXPECT_EQ(j.code, 9);

    EXPECT_EQ(IS40_ReadJPG(nullptr, nullptr, nullptr, 24, 0), nullptr);
    EXPECT_EQ(ISGetLastErrorCode(), 5);
    // A missing source gives 5, while a source object that exists but was never opened gives 38.
    CISIO_File closed;  // never opened
    EXPECT_EQ(IS40_ReadJPG(&closed, nullptr, nullptr, 24, 0), nullptr);
    EXPECT_EQ(ISGetLastErrorCode(), 38);
}

namespace {
// The callbacks are plain functions without a context argument of the test's own, so they count in
// globals, which each test resets before its read.
int g_rows = 0;
// Returning FALSE asks the library to stop, here already at row 0; a count above 1 would mean that
// it went on regardless.
BOOL stop_after_first(std::uint32_t row, std::uint32_t, std::uint32_t)
{
    ++g_rows;
    return row == 0 ? FALSE : TRUE;
}
int g_passes = 0;
BOOL count_pass(const void*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t)
{
    ++g_passes;
    return TRUE;
}
}  // namespace

TEST_F(JpegTest, CancelStopsAfterOneRow)
{
    std::string jpg = cjpeg("cancel.jpg", "");
    Pnm full = djpeg(jpg);
    IS40_SetProgressCallback(stop_after_first, 0);
    g_rows = 0;
    Read r = read_jpg(jpg, 24, 0);
    // Removed before the assertions, because a failing ASSERT leaves the test and the callback
    // would then cancel reads in later tests.
    IS40_SetProgressCallback(nullptr, 0);
    EXPECT_EQ(r.code, 14);
    EXPECT_EQ(g_rows, 1);
    ASSERT_TRUE(r.ok);  // the buffer as far as it was filled
    EXPECT_EQ(std::memcmp(r.bytes.data(), full.pixels.data(), W * 3), 0);
    // Byte 116 lies in the second row, which was never decoded and still holds zero.
    EXPECT_EQ(r.bytes[W * 3 + 5], 0);
}

TEST_F(JpegTest, ProgressiveDisplayReportsEachPass)
{
    std::string jpg = cjpeg("passes.jpg", "-progressive");
    Pnm full = djpeg(jpg);
    IS40_SetJPGPassCallback(count_pass, 0);
    g_passes = 0;
    Read r = read_jpg(jpg, 24, IS40_JPG_PROGRESSIVE_DISPLAY);
    IS40_SetJPGPassCallback(nullptr, 0);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.code, 0);
    // Several reports show that the picture was delivered in stages; the last stage must still
    // equal an ordinary full decode.
    EXPECT_GT(g_passes, 1);
    EXPECT_EQ(r.bytes, full.pixels);
}

// A decoder reads its input in blocks and can run past the image's end. The flag must put the
// position back right behind the image, so that data following it can be read from the same
// source.
TEST_F(JpegTest, SeekBackLeavesTheSourceAfterTheImage)
{
    std::string jpg = cjpeg("tail.jpg", "");
    std::string bytes = read_file(jpg);
    std::string with_tail = dir.file("withtail.bin");
    write_file(with_tail, bytes + std::string(10000, 'T'));
    CISIO* src = IS40_OpenFileSource(with_tail.c_str());
    std::uint32_t w, h;
    void* buf = IS40_ReadJPG(src, &w, &h, 24, IS40_JPG_SEEK_BACK);
    ASSERT_NE(buf, nullptr);
    GlobalFree(static_cast<HGLOBAL>(buf));
    // Closing returns the source's position, which must be the length of the JPEG alone, without
    // the 10000 bytes of tail.
    EXPECT_EQ(IS40_CloseSource(src), static_cast<std::int32_t>(bytes.size()));
}
