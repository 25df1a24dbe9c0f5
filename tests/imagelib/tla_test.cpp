#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imagelib/imagelib.h"
#include "imagelib/isio.h"
#include "imagelib/istla.h"
#include "tests/imagelib/tools.h"

using namespace ImgSource;
using imgtest::quote;
using imgtest::Read;
using imgtest::run;

namespace {

// Writes a TLA file of 11 x 9 pixels in strips of 4 rows with the given
// bytes a pixel and strip filters (applied sub, then up, then Paeth, so
// that a reader undoes Paeth first), two tag blocks and, for 1 byte a
// pixel, a palette of 200 colours. Beside it: .raw, the pixels as stored,
// and .rgb, the colours they stand for.
const char* const kGenerator = R"PY(
import struct, sys, zlib
out, bpp, filters = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
W, H, STRIP = 11, 9, 4
colours = 200 if bpp == 1 else 0
pal = [((i * 3) % 256, (i * 5) % 256, (i * 7) % 256, (i * 11) % 256) for i in range(colours)]
def px(x, y):
    if bpp == 1:
        return bytes([(x * 7 + y * 13) % colours])
    if bpp == 2:
        return struct.pack('<H', ((x * 3 + y) % 32) << 10 | ((x * y) % 32) << 5 | ((x + 5 * y) % 32) | ((x + y) % 2) << 15)
    if bpp == 3:
        return bytes([(x * 23) % 256, (y * 29) % 256, (x * y * 7 + 11) % 256])
    return bytes([(x * 23) % 256, (y * 29) % 256, (x * y * 7 + 11) % 256, (x * 40 + y) % 256])
def rgb(p):
    if bpp == 1:
        b, g, r, a = pal[p[0]]
        return bytes([r, g, b])
    if bpp == 2:
        v = struct.unpack('<H', p)[0]
        return bytes([((v >> 10) & 31) << 3, ((v >> 5) & 31) << 3, (v & 31) << 3])
    return p[:3]
rows = [[px(x, y) for x in range(W)] for y in range(H)]
def paeth(a, b, c):
    pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
    return a if pa <= pb and pa <= pc else (b if pb <= pc else c)
def filt(strip):
    s = [bytearray(r) for r in strip]
    if filters & 1:
        s = [bytearray([r[i] if i < bpp else (r[i] - r[i - bpp]) & 255 for i in range(len(r))]) for r in s]
    if filters & 2 and len(s) > 1:
        s = [s[0]] + [bytearray([(s[k][i] - s[k - 1][i]) & 255 for i in range(len(s[k]))]) for k in range(1, len(s))]
    if filters & 4:
        s = [s[0]] + [bytearray([s[k][i] if i < bpp else (s[k][i] - paeth(s[k][i - bpp], s[k - 1][i], s[k - 1][i - bpp])) & 255
                                 for i in range(len(s[k]))]) for k in range(1, len(s))]
    return b''.join(s)
def chunk(tag, payload):
    return b'\x00' + struct.pack('<HI', tag, len(payload)) + payload
f = b'TLAU' + chunk(100, struct.pack('<H', 1)) + chunk(101, struct.pack('<HHHH', W, H, bpp, colours))
if bpp == 1:
    f += chunk(104, b''.join(bytes(e) for e in pal) + b'more')
elif bpp == 3:
    f += chunk(104, b'skipped')
f += chunk(102, struct.pack('<H', 2)) + chunk(7, b'first tag') + chunk(9, b'second')
f += chunk(103, b'not read')
for top in range(0, H, STRIP):
    strip = [b''.join(r) for r in rows[top:top + STRIP]]
    z = zlib.compress(filt(strip))
    f += chunk(106, struct.pack('<IHH', len(z), len(strip), filters)) + z
open(out, 'wb').write(f)
open(out + '.raw', 'wb').write(b''.join(b''.join(r) for r in rows))
open(out + '.rgb', 'wb').write(b''.join(rgb(p) for r in rows for p in r))
)PY";

constexpr int W = 11;
constexpr int H = 9;

Read read_tla(const std::string& file, std::uint32_t format, std::uint32_t flags)
{
    CISIO_Memory src(file.data(), file.size());
    return imgtest::read_with(
        [&](Read& r) { return IS40_ReadTLA(&src, &r.width, &r.height, "", format, r.palette, flags); });
}

std::vector<unsigned char> bytes_of(const std::string& s) { return std::vector<unsigned char>(s.begin(), s.end()); }

class TlaTest : public ::testing::Test {
protected:
    TempDir dir;

    std::string make(int bpp, int filters)
    {
        const std::string gen = dir.file("gen.py");
        write_file(gen, kGenerator);
        const std::string out = dir.file("x" + std::to_string(bpp) + "_" + std::to_string(filters) + ".tla");
        EXPECT_TRUE(run("/usr/bin/python3 " + quote(gen) + " " + quote(out) + " " + std::to_string(bpp) + " " +
                        std::to_string(filters)));
        return out;
    }
};

TEST_F(TlaTest, GeneratedFilesGiveTheGeneratorsPixels)
{
    for (int bpp = 1; bpp <= 4; ++bpp) {
        for (int filters : {0, 1, 2, 4, 7}) {
            SCOPED_TRACE("bytes a pixel " + std::to_string(bpp) + ", filters " + std::to_string(filters));
            const std::string path = make(bpp, filters);
            const std::string file = read_file(path);
            // At its own depth the reader gives the pixels as stored.
            const Read stored = read_tla(file, static_cast<std::uint32_t>(bpp), 0);
            EXPECT_EQ(stored.code, 0);
            EXPECT_EQ(stored.width, static_cast<std::uint32_t>(W));
            EXPECT_EQ(stored.height, static_cast<std::uint32_t>(H));
            EXPECT_EQ(stored.bytes, bytes_of(read_file(path + ".raw")));
            const Read rgb = read_tla(file, 3, 0);
            EXPECT_EQ(rgb.bytes, bytes_of(read_file(path + ".rgb")));
            if (bpp == 1) {
                EXPECT_EQ(stored.palette[10].rgbBlue, 30);
                EXPECT_EQ(stored.palette[10].rgbRed, 70);
                EXPECT_EQ(stored.palette[10].rgbReserved, 110);
                EXPECT_EQ(stored.palette[200].rgbRed, 0);
            }
            // Through the generic read and back.
            std::int32_t code = -1;
            const imgtest::Pnm back = imgtest::generic_read(path, code);
            EXPECT_EQ(code, 0);
            EXPECT_EQ(back.pixels, bytes_of(read_file(path + ".rgb")));
        }
    }
}

TEST_F(TlaTest, OutputFormatsAndTagBlocks)
{
    const std::string file24 = read_file(make(3, 7));
    const std::string raw24 = read_file(dir.file("x3_7.tla.raw"));
    EXPECT_EQ(read_tla(file24, 1, 0).code, 5);
    EXPECT_EQ(read_tla(file24, 5, 0).code, 5);
    // 16 bits: 5-5-5 with bit 15 set for every pixel of a 24-bit file.
    const Read packed = read_tla(file24, 2, 0);
    ASSERT_EQ(packed.bytes.size(), static_cast<std::size_t>(W * H * 2));
    for (int i = 0; i < W * H; ++i) {
        const unsigned v = packed.bytes[2 * i] | (packed.bytes[2 * i + 1] << 8);
        const auto* p = reinterpret_cast<const unsigned char*>(raw24.data()) + 3 * i;
        ASSERT_EQ(v, 0x8000u | ((p[0] >> 3) << 10) | ((p[1] >> 3) << 5) | (p[2] >> 3)) << i;
    }
    // Padded rows.
    const Read padded = read_tla(file24, 3, IS40_TLA_PAD_ROWS);
    EXPECT_EQ(padded.bytes.size(), static_cast<std::size_t>(36 * H));
    // The tag blocks of the last file opened are the thread's.
    ISThreadState* state = ISGetThreadState();
    ASSERT_EQ(state->file_data_tags.size(), 2u);
    EXPECT_EQ(std::string(state->file_data_tags[0].data.begin(), state->file_data_tags[0].data.end()), "first tag");

    // A 2-byte file as a DIB is 32-bit, alpha 255 or 0 from bit 15.
    const std::string file16 = read_file(make(2, 0));
    const std::string raw16 = read_file(dir.file("x2_0.tla.raw"));
    const Read dib = read_tla(file16, 0, IS40_TLA_DIB);
    BITMAPINFOHEADER h{};
    ASSERT_TRUE(ISReadDIBHeader(dib.bytes.data(), h));
    EXPECT_EQ(h.biBitCount, 32);
    EXPECT_EQ(h.biHeight, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const unsigned char* q = dib.bytes.data() + 40 + ((H - 1 - y) * W + x) * 4;
            const unsigned v = static_cast<unsigned char>(raw16[2 * (y * W + x)]) |
                               (static_cast<unsigned char>(raw16[2 * (y * W + x) + 1]) << 8);
            ASSERT_EQ(q[3], (v & 0x8000) ? 255 : 0);
            ASSERT_EQ(q[2], ((v >> 10) & 31) << 3);
            ASSERT_EQ(q[0], (v & 31) << 3);
        }

    // The dimensions.
    CISIO_Memory src(file16.data(), file16.size());
    std::uint32_t w = 0, hh = 0, bits = 0;
    EXPECT_TRUE(IS40_GetTLADims_(&src, &w, &hh, &bits, "", 0));
    EXPECT_EQ(bits, 16u);
    EXPECT_EQ(w, static_cast<std::uint32_t>(W));
}

TEST_F(TlaTest, BadFilesGiveTheirCodes)
{
    const std::string good = read_file(make(1, 4));
    struct Case {
        const char* what;
        std::size_t at;
        char value;
        std::int32_t code;
    };
    // Offsets: version at 11, header payload at 20 (width, height, bytes a
    // pixel at 24, colours at 26), palette chunk length at 31.
    const Case cases[] = {
        {"version 2", 11, 2, 52},
        {"5 bytes a pixel", 24, 5, 52},
        {"more than 256 colours", 27, 1, 52},
        {"short palette", 31, 4, 52},
        {"protected signature", 3, 1, 52},
        {"not a TLA file", 0, 'X', 52},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bad = good;
        bad[c.at] = c.value;
        EXPECT_EQ(read_tla(bad, 1, 0).code, c.code);
        EXPECT_EQ(read_tla(bad, 0, IS40_TLA_DIB).code, c.code);
    }
    // The protected variant is refused by the generic read with 5.
    std::string protected_file = good;
    protected_file[3] = 1;
    const std::string path = dir.file("p.tla");
    write_file(path, protected_file);
    std::int32_t code = -1;
    EXPECT_TRUE(imgtest::generic_read(path, code).pixels.empty());
    EXPECT_EQ(code, 5);

    // Truncated copies: a code, and the rows read so far.
    for (std::size_t n = 0; n < good.size(); n += 5) {
        const Read r = read_tla(good.substr(0, n), 1, 0);
        EXPECT_NE(r.code, 0) << n;
        read_tla(good.substr(0, n), 0, IS40_TLA_DIB);
    }
    // A strip of no rows, or of more rows than the picture has, is 48.
    const std::size_t strip = good.find(std::string("\x00\x6A\x00\x08\x00\x00\x00", 7));
    ASSERT_NE(strip, std::string::npos);
    for (char high : {'\x00', '\x7F'}) {
        std::string rows = good;
        rows[strip + 11] = 0;
        rows[strip + 12] = high;
        EXPECT_EQ(read_tla(rows, 1, 0).code, 48);
    }
}

TEST(TlaFilters, PaethThenUpThenSub)
{
    // Two rows of two 1-byte pixels, every filter: undone Paeth first.
    unsigned char strip[4] = {10, 5, 3, 4};
    TLAUnfilterStrip(strip, 2, 2, 1, 7);
    // Paeth: row 1 byte 1 += the left byte 3 (pa 5, pb 7, pc 12) -> 7.
    // Up: row 1 += row 0 -> 13, 12. Sub: 10, 15; 13, 25.
    const unsigned char want[4] = {10, 15, 13, 25};
    EXPECT_EQ(std::vector<unsigned char>(strip, strip + 4), std::vector<unsigned char>(want, want + 4));
}

}  // namespace
