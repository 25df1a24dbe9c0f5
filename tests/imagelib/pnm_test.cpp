/*
 * Checks IS40_ReadPNM and IS40_GetPNMDims on plain and raw PBM, PGM and PPM files. The fixture
 * makes one picture in the three kinds, Netpbm's tools turn it into the other depths and forms,
 * and pamtopnm's raw output is the reference for the samples. Short files written in the code
 * cover scaling, row layout and errors. After a failed call the tests look at the returned code,
 * the thread's log or ISGetLastErrorCode().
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

// Like the other formats' helpers, but IS40_ReadPNM takes no palette, so the palette of the
// returned Read is not the reader's.
Read read_pnm(const std::string& file, std::uint32_t bits, std::uint32_t flags)
{
    CISIO_Memory src(file.data(), file.size());
    return imgtest::read_with([&](Read& r) { return IS40_ReadPNM(&src, &r.width, &r.height, bits, flags); });
}

// Whether the thread's log holds an entry of `code` other than the
// "Error <code> in ..." line of the entry point.
bool logged_library_message(std::int32_t code)
{
    // rfind with position 0 matches only at the start of the text, so for 78 an entry that begins
    // "Error 78 in " is passed over and any other error entry with that code counts.
    for (const ISLogEntry& e : ISGetThreadState()->log)
        if (e.code == code && e.kind == kISLogError && e.text.rfind("Error " + std::to_string(code) + " in ", 0) != 0)
            return true;
    return false;
}

// With a width of 29, a 1-bit row takes 4 bytes, the last with 3 unused bits, so wrong row lengths
// show up in the comparison.
class PnmTest : public ::testing::Test {
protected:
    static constexpr int W = 29;
    static constexpr int H = 11;
    TempDir dir;
    std::string ppm, pgm, pbm;

    // The PGM is made from the PPM and the PBM from the PGM, so the commands must run in this
    // order.
    void SetUp() override
    {
        ppm = dir.file("pic.ppm");
        imgtest::write_ppm(ppm, W, H, imgtest::pattern_rgb(W, H));
        pgm = dir.file("pic.pgm");
        pbm = dir.file("pic.pbm");
        EXPECT_TRUE(run("ppmtopgm " + quote(ppm) + " > " + quote(pgm)));
        EXPECT_TRUE(run("pgmtopbm -threshold " + quote(pgm) + " > " + quote(pbm)));
    }
    // Gives the path back even if the command failed; the failure is recorded and the test goes on
    // to read whatever is there.
    std::string make(const std::string& name, const std::string& command)
    {
        std::string out = dir.file(name);
        EXPECT_TRUE(run(command + " > " + quote(out)));
        return out;
    }
};

}  // namespace

// Each case is read at its own depth, at twice that depth both scaled and unscaled, and as a DIB;
// PBM files have only the 1-bit read and the DIB.
TEST_F(PnmTest, PlainAndRawOfEveryDepthEqualPamtopnm)
{
    struct Case {
        const char* name;
        std::string command;
        int kind;  // 1 PBM, 8 PGM, 24 PPM
        // format is the file's two magic characters as one number: 'P' is 0x50 and '4' is 0x34,
        // which gives 0x5034.
        std::uint32_t format, maxval;
    } cases[] = {
        {"p1", "pnmtopnm -plain " + quote(pbm), 1, 0x5031, 1},
        {"p4", "cat " + quote(pbm), 1, 0x5034, 1},
        {"p2", "pnmtopnm -plain " + quote(pgm), 8, 0x5032, 255},
        {"p5", "cat " + quote(pgm), 8, 0x5035, 255},
        {"p3", "pnmtopnm -plain " + quote(ppm), 24, 0x5033, 255},
        {"p6", "cat " + quote(ppm), 24, 0x5036, 255},
        {"p5_15", "pnmdepth 15 " + quote(pgm), 8, 0x5035, 15},
        {"p3_15", "pnmdepth 15 " + quote(ppm) + " | pnmtopnm -plain", 24, 0x5033, 15},
        {"p5_65535", "pnmdepth 65535 " + quote(pgm), 8, 0x5035, 65535},
        {"p6_65535", "pnmdepth 65535 " + quote(ppm), 24, 0x5036, 65535},
        {"p2_65535", "pnmdepth 65535 " + quote(pgm) + " | pnmtopnm -plain", 8, 0x5032, 65535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = make(c.name, c.command);
        const std::string file = read_file(path);
        imgtest::Netpbm want;
        ASSERT_TRUE(imgtest::read_netpbm(make(std::string(c.name) + ".raw", "pamtopnm " + quote(path)), want));
        // Samples in the picture: 319 for PBM and PGM, 957 for PPM.
        const std::size_t n = static_cast<std::size_t>(W) * H * want.depth;

        CISIO_Memory src(file.data(), file.size());
        std::uint32_t dw = 0, dh = 0, maxval = 0, format = 0;
        EXPECT_TRUE(IS40_GetPNMDims(&src, &dw, &dh, &maxval, &format, 0));
        EXPECT_EQ(dw, static_cast<std::uint32_t>(W));
        EXPECT_EQ(dh, static_cast<std::uint32_t>(H));
        EXPECT_EQ(maxval, c.maxval);
        EXPECT_EQ(format, c.format);

        if (c.kind == 1) {
            Read r = read_pnm(file, 1, 0);
            EXPECT_EQ(r.code, 0);
            const int row = (W + 7) / 8;
            ASSERT_EQ(r.bytes.size(), static_cast<std::size_t>(row * H));
            // The leftmost pixel is the top bit: x = 10 is in byte 1 at bit 5.
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    ASSERT_EQ((r.bytes[y * row + x / 8] >> (7 - x % 8)) & 1, want.at(x, y, 0));  // 1 black
        } else {
            // Scaled to 8 and to 16 bits, and unscaled.
            Read r8 = read_pnm(file, c.kind, 0);
            // Twice the kind is 16 bits for grey and 48 for colour, with two bytes a sample, low
            // byte first.
            Read r16 = read_pnm(file, c.kind * 2, 0);
            Read raw = read_pnm(file, c.kind * 2, IS40_PNM_RAW_SAMPLES);
            EXPECT_EQ(r8.code, 0);
            ASSERT_EQ(r8.bytes.size(), n);
            ASSERT_EQ(r16.bytes.size(), 2 * n);
            ASSERT_EQ(raw.bytes.size(), 2 * n);
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint32_t v = want.samples[i];
                // The scaling divides and truncates; it does not take the high byte. At maxval
                // 65535 a sample of 65534 gives 254, though its high byte is 255.
                ASSERT_EQ(r8.bytes[i], v * 255 / c.maxval) << i;
                // At maxval 15 a 7 becomes 30583. The largest product, 65535 * 65535, still fits
                // 32 unsigned bits.
                ASSERT_EQ(r16.bytes[2 * i] | (r16.bytes[2 * i + 1] << 8), v * 65535 / c.maxval) << i;
                ASSERT_EQ(raw.bytes[2 * i] | (raw.bytes[2 * i + 1] << 8), v) << i;
            }
        }

        // The packed DIB the generic read asks for.
        Read dib = read_pnm(file, c.kind, IS40_PNM_DIB);
        EXPECT_EQ(dib.code, 0);
        BITMAPINFOHEADER bh{};
        ASSERT_TRUE(ISReadDIBHeader(dib.bytes.data(), bh));
        EXPECT_EQ(bh.biBitCount, c.kind);
        // Two colours for the bilevel table, 256 for the grey one, none for 24 bits.
        EXPECT_EQ(bh.biClrUsed, c.kind == 1 ? 2u : c.kind == 8 ? 256u : 0u);
        std::vector<unsigned char> rgb = imgtest::dib_to_rgb(dib.bytes);
        ASSERT_EQ(rgb.size(), static_cast<std::size_t>(W * H * 3));
        for (int i = 0; i < W * H; ++i) {
            for (int ch = 0; ch < 3; ++ch) {
                // A grey file has one sample a pixel, which has to appear in all three channels of
                // the DIB.
                const std::uint32_t v = want.samples[static_cast<std::size_t>(i) * want.depth + (want.depth == 3 ? ch : 0)];
                const std::uint32_t shown = c.kind == 1 ? (v ? 0 : 255) : v * 255 / c.maxval;  // PBM black is black
                ASSERT_EQ(rgb[3 * i + ch], shown) << i;
            }
        }
    }
}

TEST_F(PnmTest, MaxvalScalingAndLayouts)
{
    // maxval 15: 15 becomes 255 and 7 becomes 119.
    Read r = read_pnm("P2\n2 1\n15\n15 7\n", 8, 0);
    EXPECT_EQ(r.bytes, (std::vector<unsigned char>{255, 119}));

    // Blue first, bottom row first, rows padded to 4 bytes.
    const std::string two_rows = "P3\n2 2\n255\n1 2 3 4 5 6\n7 8 9 10 11 12\n";
    Read bgr = read_pnm(two_rows, 24, IS40_PNM_BGR | IS40_PNM_BOTTOM_UP | IS40_PNM_PAD_ROWS);
    // The row 7 to 12 comes first, with each pixel turned round to 9 8 7 and 12 11 10. Its 6 bytes
    // are filled up to 8 with zeros, then the top row follows in the same way.
    EXPECT_EQ(bgr.bytes, (std::vector<unsigned char>{9, 8, 7, 12, 11, 10, 0, 0, 3, 2, 1, 6, 5, 4, 0, 0}));
}

TEST_F(PnmTest, CutShortRawPgmKeepsItsRows)
{
    const std::string whole = read_file(pgm);
    // Takes away 4 * 29 + 5 = 121 samples of 319. The 198 left are six full rows and 24 pixels of
    // the seventh.
    const std::string cut = whole.substr(0, whole.size() - W * 4 - 5);  // the last rows missing
    Read r = read_pnm(cut, 8, 0);
    EXPECT_EQ(r.code, 78);
    EXPECT_TRUE(logged_library_message(78));
    ASSERT_EQ(r.bytes.size(), static_cast<std::size_t>(W * H));
    EXPECT_EQ(r.width, static_cast<std::uint32_t>(W));
    // A raw PGM with maxval up to 255 has one byte a pixel, so whatever comes before the last 319
    // bytes is the header.
    const std::size_t header = whole.size() - static_cast<std::size_t>(W) * H;
    // Compares only the H - 5 = 6 rows that are complete in the cut file.
    EXPECT_EQ(std::string(r.bytes.begin(), r.bytes.begin() + W * (H - 5)), whole.substr(header, W * (H - 5)));
}

// By default libnetpbm ends the process when it meets an error, so reaching the next case is
// itself part of the check.
TEST_F(PnmTest, BadFilesGiveCodesAndTheProcessGoesOn)
{
    // 78 stands for a file that cannot be read as PNM, including a PAM (P7). 28 is a bit count
    // that does not suit the kind of file, and 5 a flag that does not go with the bit count.
    struct Case {
        std::string file;
        std::uint32_t bits, flags;
        std::int32_t code;
    } cases[] = {
        {"", 8, 0, 78},
        {"P9\n1 1\n255\n\x01", 8, 0, 78},
        {"P7\nWIDTH 1\nHEIGHT 1\nDEPTH 1\nMAXVAL 255\nTUPLTYPE GRAYSCALE\nENDHDR\n\x01", 8, 0, 78},
        {"P5\nabc\n", 8, 0, 78},
        {"P5\n2 2\n0\n\x01\x01\x01\x01", 8, 0, 78},  // maxval 0
        {"P5\n0 2\n255\n", 8, 0, 78},                 // no pixels
        {"P6\n2 1\n70000\n", 24, 0, 78},             // maxval past 16 bits
        {"P2\n2 1\n255\n1 x\n", 8, 0, 78},           // a letter among the samples
        {"P3\n1 1\n255\n1 2 3\n", 8, 0, 28},          // a PPM at 8 bits
        {"P4\n8 1\n\xFF", 24, 0, 28},
        {"P5\n1 1\n255\n\x01", 16, IS40_PNM_DIB, 5},
        {"P6\n1 1\n255\n\x01\x02\x03", 48, IS40_PNM_PAD_ROWS, 5},
    };
    for (const Case& c : cases) {
        Read r = read_pnm(c.file, c.bits, c.flags);
        EXPECT_EQ(r.code, c.code) << c.file;
    }
    std::uint32_t w, h, m, f;
    const std::string bad = "P5\n-3 2\n255\n";
    CISIO_Memory src(bad.data(), bad.size());
    EXPECT_FALSE(IS40_GetPNMDims(&src, &w, &h, &m, &f, 0));
    EXPECT_EQ(ISGetLastErrorCode(), 78);
    // The missing maxval pointer is reported as 5, not as the 78 this source's header gave just
    // before.
    EXPECT_FALSE(IS40_GetPNMDims(&src, &w, &h, nullptr, &f, 0));
    EXPECT_EQ(ISGetLastErrorCode(), 5);
    // Still here, and libnetpbm still answers.
    EXPECT_EQ(read_pnm("P2\n1 1\n255\n9\n", 8, 0).bytes, (std::vector<unsigned char>{9}));
}
