/*
 * Checks IS40_ReadTIFF and IS40_GetTIFFDims against pictures that other tools decode from the same
 * files. The fixture makes base files with Netpbm and ImageMagick, tiffcp recodes them into other
 * compressions, strips and tiles, and tiffset changes single tags. The expected pixels come mostly
 * from tiff2rgba, unpacked by a small Python script into an Rgba, which can also be turned as an
 * Orientation tag asks. tiny_tiff() builds files byte by byte where a test needs particular
 * fields. These tools must be installed, and tests that change a file in place work on a copy of
 * their own.
 */
#include <gtest/gtest.h>

#include <algorithm>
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

Read read_tiff(const std::string& path, std::uint32_t bits, std::uint32_t flags, std::uint32_t directory = 0)
{
    // The source has to stay open until read_with returns, because the lambda does the reading
    // inside that call. It is closed here, so callers receive only the finished result.
    CISIO* src = IS40_OpenFileSource(path.c_str());
    EXPECT_NE(src, nullptr) << path;
    Read r = imgtest::read_with(
        [&](Read& out) { return IS40_ReadTIFF(src, &out.width, &out.height, bits, out.palette, directory, flags); });
    IS40_CloseSource(src);
    return r;
}

// The strips of an uncompressed TIFF as tiff2rgba writes it, joined.
constexpr const char* kStripReader = R"(import struct, sys
d = open(sys.argv[1], 'rb').read()
e = '<' if d[:2] == b'II' else '>'
ifd = struct.unpack(e + 'I', d[4:8])[0]
n = struct.unpack(e + 'H', d[ifd:ifd + 2])[0]
tags = {}
for i in range(n):
    tag, kind, count, value = struct.unpack(e + 'HHI4s', d[ifd + 2 + 12 * i:ifd + 14 + 12 * i])
    if kind not in (3, 4):
        continue
    size = 2 if kind == 3 else 4
    raw = value if size * count <= 4 else d[struct.unpack(e + 'I', value)[0]:][:size * count]
    tags[tag] = struct.unpack(e + ('H' if kind == 3 else 'I') * count, raw[:size * count])
assert tags.get(259, (1,))[0] == 1 and tags.get(284, (1,))[0] == 1
out = b''.join(d[o:o + c] for o, c in zip(tags[273], tags[279]))
open(sys.argv[2], 'wb').write(out[:tags[256][0] * tags[257][0] * tags[277][0]])
)";

// le32 puts the low half first, so 900000, which is 0x000DBBA0, becomes A0 BB 0D 00.
std::string le16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
std::string le32(unsigned v) { return le16(v & 0xFFFF) + le16(v >> 16); }

// One directory field. Types follow TIFF: 2 is ASCII, 3 SHORT, 4 LONG, 12 DOUBLE. The count is in
// values, not bytes, so 768 SHORTs need 1536 bytes of data.
struct TiffEntry {
    unsigned tag, type, count;
    std::string data;  // the values, little-endian
};

// A little-endian TIFF of one strip holding `pixels`; the strip's offset
// and byte count are added.
std::string tiny_tiff(std::vector<TiffEntry> entries, const std::string& pixels)
{
    // The strip offset is left empty because it depends on the size of everything before the
    // strip; the second loop fills it in.
    entries.push_back({273, 4, 1, ""});
    entries.push_back({279, 4, 1, le32(static_cast<unsigned>(pixels.size()))});
    // TIFF wants directory entries in ascending tag order, so callers may list theirs in any
    // order.
    std::sort(entries.begin(), entries.end(), [](const TiffEntry& a, const TiffEntry& b) { return a.tag < b.tag; });
    // Header 8, entry count 2, 12 for each entry, and 4 for the offset of the next directory: the
    // first byte after the directory. With 9 entries that is 122.
    unsigned at = 8 + 2 + 12 * static_cast<unsigned>(entries.size()) + 4;
    std::string ifd = le16(static_cast<unsigned>(entries.size())), data;
    for (const TiffEntry& e : entries)
        if (e.data.size() > 4)
            at += static_cast<unsigned>(e.data.size());
    // Values too long for their entry sit between directory and strip, so the strip starts after
    // all of them; a 1536-byte ColorMap moves it from 122 to 1658.
    const unsigned strip = at;
    // Back to the first byte after the directory: the second loop hands out offsets in the same
    // order in which it appends to data, and the two have to stay in step.
    at = 8 + 2 + 12 * static_cast<unsigned>(entries.size()) + 4;
    for (const TiffEntry& e : entries) {
        std::string value = e.tag == 273 ? le32(strip) : e.data;
        ifd += le16(e.tag) + le16(e.type) + le32(e.count);
        // TIFF keeps a value of up to 4 bytes inside the entry, left-aligned and padded here with
        // zeros; a longer one is replaced by its offset.
        if (value.size() > 4) {
            ifd += le32(at);
            data += value;
            at += static_cast<unsigned>(value.size());
        } else {
            ifd += value + std::string(4 - value.size(), '\0');
        }
    }
    // The parts must follow the layout computed above. The first zero after the directory ends the
    // chain of directories, so the file has one image.
    return std::string("II*\0", 4) + le32(8) + ifd + le32(0) + data + pixels;
}

// A picture as red, green, blue, alpha rows, top-down.
struct Rgba {
    int width = 0, height = 0;
    std::vector<unsigned char> px;
    // There is no range check: x and y must lie inside the picture.
    const unsigned char* at(int x, int y) const { return &px[(static_cast<std::size_t>(y) * width + x) * 4]; }
    std::vector<unsigned char> rgb() const
    {
        std::vector<unsigned char> out;
        for (std::size_t i = 0; i < px.size(); i += 4)
            out.insert(out.end(), px.begin() + static_cast<std::ptrdiff_t>(i), px.begin() + static_cast<std::ptrdiff_t>(i + 3));
        return out;
    }
    // The picture as an Orientation tag value describes it (TIFF 6.0).
    Rgba oriented(int tag) const
    {
        // Tags 5 to 8 exchange rows and columns, so the result takes the other side's length.
        const bool turn = tag >= 5 && tag <= 8;
        Rgba o;
        o.width = turn ? height : width;
        o.height = turn ? width : height;
        o.px.resize(px.size());
        for (int r = 0; r < o.height; ++r)
            for (int c = 0; c < o.width; ++c) {
                // The mapping runs from the shown pixel back to the stored one, so each output
                // pixel is written exactly once.
                int x = c, y = r;  // the stored pixel shown at row r, column c
                switch (tag) {
                case 2: x = width - 1 - c; break;
                case 3: x = width - 1 - c, y = height - 1 - r; break;
                case 4: y = height - 1 - r; break;
                // Exchanging x and y alone mirrors the picture about its main diagonal.
                case 5: x = r, y = c; break;
                // A clockwise quarter turn. For a stored 100 x 50 picture the shown top-left pixel
                // comes from x 0, y 49, the stored bottom-left corner, and the stored top-left
                // ends up at the top right.
                case 6: x = r, y = height - 1 - c; break;
                // The mirror image about the other diagonal: both coordinates are exchanged and
                // reversed.
                case 7: x = width - 1 - r, y = height - 1 - c; break;
                // A quarter turn the other way: the shown top-left pixel is the stored top-right
                // one, x 99, y 0.
                case 8: x = width - 1 - r, y = c; break;
                // Tag 1, like a value outside 1 to 8, leaves the picture as it is stored.
                default: break;
                }
                std::memcpy(&o.px[(static_cast<std::size_t>(r) * o.width + c) * 4], at(x, y), 4);
            }
        return o;
    }
};

class TiffTest : public ::testing::Test {
protected:
    static constexpr int W = 100;
    static constexpr int H = 50;
    TempDir dir;
    std::string ppm, pbm, base, bilevel, min_is_black;
    // Numbers the outputs of copy(), so that no copy replaces an earlier one of the same test.
    int made = 0;

    void SetUp() override
    {
        ppm = dir.file("pic.ppm");
        imgtest::write_ppm(ppm, W, H, imgtest::pattern_rgb(W, H));
        // The script must be on disk before tiff2rgba() is first called. It joins the strips and
        // cuts the result to width * height * samples bytes.
        write_file(dir.file("strips.py"), kStripReader);
        // This has to come before the two bilevel files, which are made from it.
        pbm = make("pic.pbm", "ppmtopgm " + quote(ppm) + " | pgmtopbm -threshold");
        base = make("base.tif", "pnmtotiff -none " + quote(ppm));
        // Both bilevel files show the same picture but store its bits with opposite meaning, so a
        // reader that ignored the photometric tag would get one of them inverted.
        bilevel = make("bilevel.tif", "pnmtotiff -none -miniswhite " + quote(pbm));
        min_is_black = make("min_is_black.tif", "pnmtotiff -none -minisblack " + quote(pbm));
    }
    // ImageMagick's palette file (16-bit ColorMap) and 16-bit RGB file.
    std::string palette() { return make("palette.tif", "convert " + quote(ppm) + " -colors 40 -type Palette tiff:-"); }
    // Made only on request, so ImageMagick runs just for the tests that need it. The samples are
    // widened to 16 bits first, and the same widening gives a Netpbm reference later.
    std::string deep() { return make("deep.tif", "pnmdepth 65535 " + quote(ppm) + " | convert - -depth 16 tiff:-"); }
    // The output is taken from standard output, so the command, or the last one of a pipe, has to
    // write there.
    std::string make(const std::string& name, const std::string& command)
    {
        const std::string out = dir.file(name);
        EXPECT_TRUE(run(command + " > " + quote(out)));
        return out;
    }
    std::string copy(const std::string& from, const std::string& tiffcp_options)
    {
        const std::string out = dir.file("v" + std::to_string(made++) + ".tif");
        // tiffcp takes the output name as an argument, which is why this does not go through
        // make().
        EXPECT_TRUE(run("tiffcp " + tiffcp_options + " " + quote(from) + " " + quote(out)));
        return out;
    }
    // tiff2rgba -c none, read with Python's struct.
    Rgba tiff2rgba(const std::string& tif)
    {
        const std::string out = dir.file("rgba.tif"), raw = dir.file("rgba.raw");
        EXPECT_TRUE(run("tiff2rgba -c none " + quote(tif) + " " + quote(out)));
        // Both scratch files are overwritten by the next call; the picture survives only in the
        // returned Rgba.
        EXPECT_TRUE(run("/usr/bin/python3 " + quote(dir.file("strips.py")) + " " + quote(out) + " " + quote(raw)));
        CISIO* src = IS40_OpenFileSource(tif.c_str());
        std::uint32_t w = 0, h = 0, bits = 0;
        // Width and height come from the library being tested, and the size check below ties them
        // to the number of bytes tiff2rgba wrote.
        EXPECT_TRUE(IS40_GetTIFFDims(src, 0, &w, &h, &bits, nullptr, 0));
        IS40_CloseSource(src);
        Rgba r;
        r.width = static_cast<int>(w);
        r.height = static_cast<int>(h);
        const std::string bytes = read_file(raw);
        r.px.assign(bytes.begin(), bytes.end());
        EXPECT_EQ(r.px.size(), static_cast<std::size_t>(w) * h * 4);
        return r;
    }
};

// Each byte of a 1-bit result as 0 (white) or 1 (black) pixels.
std::vector<unsigned char> bits_of(const Read& r, std::size_t stride)
{
    std::vector<unsigned char> out;
    // The leftmost pixel is the highest bit: x = 9 is byte 1 shifted right by 6. Only width pixels
    // are taken from a row, so the spare bits and any padding at its end do not count.
    for (std::uint32_t y = 0; y < r.height; ++y)
        for (std::uint32_t x = 0; x < r.width; ++x)
            out.push_back((r.bytes[y * stride + x / 8] >> (7 - x % 8)) & 1);
    return out;
}

std::vector<unsigned char> black_of(const Rgba& p)
{
    std::vector<unsigned char> out;
    // Red alone decides, because the pictures passed in are pure black and white. The 1 for black
    // matches bits_of(), so the two vectors can be compared directly.
    for (std::size_t i = 0; i < p.px.size(); i += 4)
        out.push_back(p.px[i] == 0 ? 1 : 0);
    return out;
}

}  // namespace

TEST_F(TiffTest, CodingsStripsAndTilesEqualTiff2rgba)
{
    // The recodings below are all lossless, so one reference made from the base file serves for
    // each of them.
    const Rgba want = tiff2rgba(base);
    for (const char* options : {"-c none", "-c lzw", "-c packbits", "-c zip", "-c lzw -r 7", "-c zip -t -w 64 -l 64",
                                "-c none -t -w 64 -l 64 -p separate"}) {
        SCOPED_TRACE(options);
        const std::string tif = copy(base, options);
        Read rgba = read_tiff(tif, 32, 0);
        EXPECT_EQ(rgba.code, 0);
        EXPECT_EQ(rgba.bytes, want.px);
        Read rgb = read_tiff(tif, 24, 0);
        EXPECT_EQ(rgb.bytes, want.rgb());
        // Zero bits with the DIB flag leaves the depth to the file.
        Read dib = read_tiff(tif, 0, IS40_TIFF_DIB);
        EXPECT_EQ(dib.code, 0);
        EXPECT_EQ(imgtest::dib_to_rgb(dib.bytes), want.rgb());
        // Padded rows in blue, green, red order.
        Read bgr = read_tiff(tif, 24, IS40_TIFF_PAD_ROWS | IS40_TIFF_SWAP_RB);
        ASSERT_EQ(bgr.bytes.size(), static_cast<std::size_t>(W * 3 * H));  // 300 is a multiple of 4
        // Pixel 7 of the top row: byte 21 holds its blue, which is byte 30 of the reference, and
        // byte 23 its red.
        EXPECT_EQ(bgr.bytes[3 * 7 + 0], want.px[4 * 7 + 2]);
        EXPECT_EQ(bgr.bytes[3 * 7 + 2], want.px[4 * 7 + 0]);
    }
    // The 1-bit path over the same codings, G4 among them, for both
    // photometric interpretations.
    const Rgba bw = tiff2rgba(bilevel);
    // Shows that both files hold one picture, so that a single reference is enough for them.
    EXPECT_EQ(tiff2rgba(min_is_black).px, bw.px);
    for (const char* options : {"-c none", "-c g4", "-c g3", "-c packbits -r 7", "-c lzw -t -w 64 -l 64", "MB -c none",
                                "MB -c g4 -r 7"}) {
        SCOPED_TRACE(options);
        // The MB prefix belongs to this test, not to tiffcp. It selects the min-is-black file, and
        // the pointer is moved past its three characters before the options are used.
        const bool mb = options[0] == 'M';
        const std::string tif = copy(mb ? min_is_black : bilevel, options + (mb ? 3 : 0));
        Read r = read_tiff(tif, 1, 0);
        EXPECT_EQ(r.code, 0);
        // Without the padding flag a row takes (100 + 7) / 8 = 13 bytes.
        EXPECT_EQ(bits_of(r, (W + 7) / 8), black_of(bw));
        // The palette is the same for both photometric meanings: the reader turns the bits of a
        // min-is-black file over instead of swapping the colours.
        EXPECT_EQ(r.palette[0].rgbRed, 255);  // 0 white, 1 black
        EXPECT_EQ(r.palette[1].rgbRed, 0);
        Read dib = read_tiff(tif, 0, IS40_TIFF_DIB);
        BITMAPINFOHEADER bh{};
        ASSERT_TRUE(ISReadDIBHeader(dib.bytes.data(), bh));
        EXPECT_EQ(bh.biBitCount, 1);
        EXPECT_EQ(imgtest::dib_to_rgb(dib.bytes), bw.rgb());
    }
}

TEST_F(TiffTest, PaletteAndSixteenBitFiles)
{
    // ImageMagick writes a 16-bit ColorMap: scaled to 8 bits.
    const std::string palette = this->palette(), deep = this->deep();
    const Rgba want = tiff2rgba(palette);
    for (const char* options : {"-c none", "-c lzw -r 7", "-c zip -t -w 64 -l 64"}) {
        SCOPED_TRACE(options);
        const std::string tif = copy(palette, options);
        Read r = read_tiff(tif, 8, 0);
        EXPECT_EQ(r.code, 0);
        ASSERT_EQ(r.bytes.size(), static_cast<std::size_t>(W * H));
        for (int i = 0; i < W * H; ++i) {
            // The index is looked up before comparing, so the test does not depend on the order of
            // the ColorMap.
            const RGBQUAD& e = r.palette[r.bytes[i]];
            ASSERT_EQ(e.rgbRed, want.px[4 * i]) << i;
            ASSERT_EQ(e.rgbGreen, want.px[4 * i + 1]) << i;
            ASSERT_EQ(e.rgbBlue, want.px[4 * i + 2]) << i;
        }
        Read dib = read_tiff(tif, 0, IS40_TIFF_DIB);
        BITMAPINFOHEADER bh{};
        ASSERT_TRUE(ISReadDIBHeader(dib.bytes.data(), bh));
        EXPECT_EQ(bh.biBitCount, 8);
        EXPECT_EQ(imgtest::dib_to_rgb(dib.bytes), want.rgb());
    }
    // A ColorMap of values up to 255 is taken as it is.
    std::string map;
    // A ColorMap stores all 256 reds, then the greens, then the blues. None of these values is
    // above 255, so scaling them down as 16-bit numbers would turn them to 0.
    for (int c = 0; c < 3; ++c)
        for (unsigned i = 0; i < 256; ++i)
            map += le16(c == 0 ? i : c == 1 ? 255 - i : (i * 7) % 256);
    const std::string narrow = dir.file("narrow.tif");
    // A 4 x 2 picture with photometric 3, palette colour. Its fourth pixel is 0xC8 = 200, the
    // entry examined below.
    write_file(narrow, tiny_tiff({{256, 3, 1, le16(4)}, {257, 3, 1, le16(2)}, {258, 3, 1, le16(8)},
                                  {259, 3, 1, le16(1)}, {262, 3, 1, le16(3)}, {277, 3, 1, le16(1)},
                                  {320, 3, 768, map}},
                                 std::string("\x00\x01\x02\xC8\xFF\x10\x20\x30", 8)));
    Read n = read_tiff(narrow, 8, 0);
    EXPECT_EQ(n.code, 0);
    EXPECT_EQ(n.palette[200].rgbRed, 200);
    EXPECT_EQ(n.palette[200].rgbGreen, 55);
    // 1400 % 256 = 120. The three channels of entry 200 differ, so an exchange of any two would
    // show.
    EXPECT_EQ(n.palette[200].rgbBlue, (200 * 7) % 256);
    EXPECT_EQ(imgtest::dib_to_rgb(read_tiff(narrow, 0, IS40_TIFF_DIB).bytes), tiff2rgba(narrow).rgb());

    // 16-bit samples stay 16-bit (48 bits), red and blue exchanged on request.
    imgtest::Netpbm deep_want;
    // This reference never passes through a TIFF, so it checks the 16-bit samples on their own.
    ASSERT_TRUE(imgtest::read_netpbm(make("deep.ppm", "pnmdepth 65535 " + quote(ppm)), deep_want));
    Read d48 = read_tiff(deep, 48, 0);
    Read d48bgr = read_tiff(deep, 48, IS40_TIFF_SWAP_RB);
    EXPECT_EQ(d48.code, 0);
    ASSERT_EQ(d48.bytes.size(), static_cast<std::size_t>(W * H * 6));
    // Samples lie in the buffer low byte first; i counts samples, not pixels or bytes.
    auto sample = [](const Read& r, std::size_t i) { return r.bytes[2 * i] | (r.bytes[2 * i + 1] << 8); };
    for (int i = 0; i < W * H * 3; ++i)
        ASSERT_EQ(sample(d48, i), deep_want.samples[i]) << i;
    // With red and blue exchanged the first sample is blue, the third of the reference.
    EXPECT_EQ(sample(d48bgr, 0), deep_want.samples[2]);
    EXPECT_EQ(read_tiff(deep, 64, 0).code, 28);  // three samples are 48 bits
    EXPECT_EQ(imgtest::dib_to_rgb(read_tiff(deep, 0, IS40_TIFF_DIB).bytes), tiff2rgba(deep).rgb());

    // 16-bit grey: 16 bits as stored, 8 bits through a grey palette.
    const std::string grey16 = make("grey16.tif", "ppmtopgm " + quote(ppm) +
                                                      " | pnmdepth 65535 | convert - -depth 16 tiff:-");
    Read g16 = read_tiff(grey16, 16, 0);
    Read g8 = read_tiff(grey16, 8, 0);
    ASSERT_EQ(g16.bytes.size(), static_cast<std::size_t>(W * H * 2));
    ASSERT_EQ(g8.bytes.size(), static_cast<std::size_t>(W * H));
    // The 8-bit result is an index, so the grey level is read from the palette. The expected level
    // is cut off, not rounded: 32896 * 255 / 65535 = 128.
    for (int i = 0; i < W * H; ++i)
        ASSERT_EQ(g8.palette[g8.bytes[i]].rgbRed, sample(g16, i) * 255 / 65535) << i;
}

TEST_F(TiffTest, OrientationTagOneToEight)
{
    const Rgba upright = tiff2rgba(base);
    const std::string grey_source = make("grey.tif", "ppmtopgm " + quote(ppm) + " | pnmtotiff -none");
    const Rgba grey_upright = tiff2rgba(grey_source);
    const Rgba bw_upright = tiff2rgba(bilevel);
    for (int tag = 1; tag <= 8; ++tag) {
        SCOPED_TRACE(tag);
        const Rgba want = upright.oriented(tag);
        // A new copy for each tag, because tiffset changes the file in place. It alters only the
        // tag; the stored pixels stay those of the base file.
        const std::string tif = copy(base, "-c lzw -r 7");
        ASSERT_TRUE(run("tiffset -s 274 " + std::to_string(tag) + " " + quote(tif)));
        if (tag <= 4) {
            // Up to tag 4 this also checks oriented() itself against another program. From 5 on,
            // width and height change places and the table in oriented() is the only reference.
            EXPECT_EQ(tiff2rgba(tif).px, want.px);  // tiff2rgba turns nothing
        }
        Read r = read_tiff(tif, 32, 0);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.width, static_cast<std::uint32_t>(want.width));
        EXPECT_EQ(r.height, static_cast<std::uint32_t>(want.height));
        EXPECT_EQ(r.bytes, want.px);
        Read dib = read_tiff(tif, 0, IS40_TIFF_DIB);
        EXPECT_EQ(imgtest::dib_to_rgb(dib.bytes), want.rgb());
        // With the flag the pixels come back as stored, whatever the tag says.
        EXPECT_EQ(read_tiff(tif, 32, IS40_TIFF_IGNORE_ORIENTATION).bytes, upright.px);

        // The palette (grey) and 1-bit paths apply the same table.
        const std::string grey = copy(grey_source, "-c none -r 7");
        const std::string bw = copy(bilevel, "-c g4");
        ASSERT_TRUE(run("tiffset -s 274 " + std::to_string(tag) + " " + quote(grey)));
        ASSERT_TRUE(run("tiffset -s 274 " + std::to_string(tag) + " " + quote(bw)));
        EXPECT_EQ(imgtest::dib_to_rgb(read_tiff(grey, 0, IS40_TIFF_DIB).bytes), grey_upright.oriented(tag).rgb());
        const Rgba bw_want = bw_upright.oriented(tag);
        Read b = read_tiff(bw, 1, 0);
        EXPECT_EQ(b.width, static_cast<std::uint32_t>(bw_want.width));
        // The stride follows the width returned: 13 bytes for 100 pixels, but 7 for the 50 that
        // tags 5 to 8 give.
        EXPECT_EQ(bits_of(b, (b.width + 7) / 8), black_of(bw_want));
        EXPECT_EQ(imgtest::dib_to_rgb(read_tiff(bw, 0, IS40_TIFF_DIB).bytes), bw_want.rgb());
    }
    // Orientation 6 turns 100 x 50 into 50 x 100.
    const std::string six = copy(base, "-c none");
    ASSERT_TRUE(run("tiffset -s 274 6 " + quote(six)));
    Read r = read_tiff(six, 24, 0);
    EXPECT_EQ(r.width, 50u);
    EXPECT_EQ(r.height, 100u);
}

TEST_F(TiffTest, BilevelWithoutPhotometric)
{
    // A G4 fax without PhotometricInterpretation is WhiteIsZero; an
    // uncompressed one is BlackIsZero.
    const std::vector<unsigned char> black = black_of(tiff2rgba(bilevel));
    const std::string fax = copy(bilevel, "-c g4");
    const std::string plain = copy(bilevel, "-c none");
    // Removing the tag leaves the bits alone, so the reader has only the compression to go by when
    // it chooses a meaning.
    ASSERT_TRUE(run("tiffset -u 262 " + quote(fax)));
    ASSERT_TRUE(run("tiffset -u 262 " + quote(plain)));
    Read f = read_tiff(fax, 1, 0);
    EXPECT_EQ(bits_of(f, (W + 7) / 8), black);
    Read p = read_tiff(plain, 1, 0);
    // The file was written min-is-white. Read as BlackIsZero, the same bits give the opposite
    // colour for each pixel.
    std::vector<unsigned char> inverted = black;
    for (unsigned char& v : inverted)
        v = static_cast<unsigned char>(1 - v);
    EXPECT_EQ(bits_of(p, (W + 7) / 8), inverted);
    // Bottom-up on request, rows padded to 4 bytes.
    Read up = read_tiff(fax, 1, IS40_TIFF_1BIT_BOTTOM_UP | IS40_TIFF_PAD_ROWS);
    ASSERT_EQ(up.bytes.size(), static_cast<std::size_t>(16 * H));
    // The first row of the bottom-up result is row 49 of the other, at byte 637. Only the 13
    // picture bytes are compared, not the 3 bytes of padding.
    EXPECT_EQ(std::memcmp(up.bytes.data(), f.bytes.data() + (H - 1) * 13, 13), 0);
}

TEST_F(TiffTest, CancelAfterTheFirstBandLeavesNoBuffer)
{
    const std::string deep = this->deep();
    const std::string strips = copy(base, "-c lzw -r 7");
    // Static, so that the callback, which captures nothing, can count in it.
    static int calls;
    // The first call raises the counter to 1, and 1 < 1 is false, so the callback asks to stop as
    // soon as it is asked.
    IS40_SetProgressCallback([](std::uint32_t, std::uint32_t, std::uint32_t) -> BOOL { return ++calls < 1; }, 0);
    for (std::uint32_t bits : {32u, 24u, 48u}) {
        calls = 0;
        const std::string& file = bits == 48 ? deep : strips;
        // The 16-bit file is recoded into strips of 7 rows, as the other one already is, so there
        // is more than one strip left to read when the cancel comes.
        Read r = read_tiff(file == deep ? copy(deep, "-r 7") : file, bits, 0);
        EXPECT_EQ(r.code, 14) << bits;
        EXPECT_TRUE(r.bytes.empty());
        // Exactly one call shows that reading went no further after the refusal.
        EXPECT_EQ(calls, 1);
    }
    // The callback would refuse any later read that consults it, so it is removed before the test
    // ends.
    IS40_SetProgressCallback(nullptr, 0);
}

TEST_F(TiffTest, DimsResolutionAndExtraTags)
{
    const std::string tif = make("res.tif", "convert " + quote(ppm) + " -density 300 -units PixelsPerInch tiff:-");
    CISIO* src = IS40_OpenFileSource(tif.c_str());
    std::uint32_t w = 0, h = 0, bits = 0;
    IS40_RESOLUTION res;
    EXPECT_TRUE(IS40_GetTIFFDims(src, 0, &w, &h, &bits, &res, 0));
    EXPECT_EQ(w, static_cast<std::uint32_t>(W));
    EXPECT_EQ(h, static_cast<std::uint32_t>(H));
    EXPECT_EQ(bits, 24u);
    EXPECT_EQ(res.x, 300.0);
    // In TIFF, resolution unit 2 is the inch.
    EXPECT_EQ(res.unit, 2u);
    EXPECT_FALSE(IS40_GetTIFFDims(src, 3, &w, &h, &bits, &res, 0));  // no such directory
    EXPECT_EQ(ISGetLastErrorCode(), 5);
    // The failed call sets the width back to 0; it was 100 after the call before.
    EXPECT_EQ(w, 0u);
    IS40_CloseSource(src);
    Read dib = read_tiff(tif, 0, IS40_TIFF_DIB);
    BITMAPINFOHEADER bh{};
    ASSERT_TRUE(ISReadDIBHeader(dib.bytes.data(), bh));
    // 300 / 2.54 is 118.11 pixels per centimetre, and 118 * 100 gives the expected number.
    EXPECT_EQ(bh.biXPelsPerMeter, 11800);  // 300 per inch

    // A 1 x 1 grey file with GeoTIFF fields reads without libtiff warnings;
    // a field libtiff does not know is a logged warning.
    auto grey_with = [&](const TiffEntry& extra) {
        // The tag number in the name keeps the files apart, and tiny_tiff() sorts the extra field
        // into place.
        const std::string path = dir.file("extra" + std::to_string(extra.tag) + ".tif");
        write_file(path, tiny_tiff({{256, 3, 1, le16(1)}, {257, 3, 1, le16(1)}, {258, 3, 1, le16(8)},
                                    {259, 3, 1, le16(1)}, {262, 3, 1, le16(1)}, {277, 3, 1, le16(1)}, extra},
                                   "\x7F"));
        return path;
    };
    auto warnings = [](const std::string& path) {
        // The log outlives a read, so it is emptied to count only what this one adds.
        ISGetThreadState()->log.clear();
        Read r = read_tiff(path, 8, 0);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.bytes, (std::vector<unsigned char>{0x7F}));
        int n = 0;
        // An entry counts when code, kind and prefix all fit; rfind with position 0 tests whether
        // the text starts with the prefix. The pixel check above makes sure that the extra field
        // does not disturb the image.
        for (const ISLogEntry& e : ISGetThreadState()->log)
            n += e.code == 20 && e.kind == kISLogWarning && e.text.rfind("LibTiff Warning: ", 0) == 0;
        return n;
    };
    EXPECT_EQ(warnings(grey_with({33550, 12, 3, std::string(24, '\0')})), 0);                   // GeoPixelScale
    EXPECT_EQ(warnings(grey_with({34735, 3, 4, le16(1) + le16(1) + le16(0) + le16(0)})), 0);   // GeoKeyDirectory
    // The text fills exactly 4 bytes with its final zero, so it is stored in the entry itself,
    // while the two fields before it are stored by offset.
    EXPECT_EQ(warnings(grey_with({34737, 2, 4, std::string("abc", 4)})), 0);                  // GeoASCIIParams
    EXPECT_GT(warnings(grey_with({65000, 3, 1, le16(1)})), 0);
}

TEST_F(TiffTest, DamagedFilesAndRefusals)
{
    const std::string strips = copy(base, "-c lzw -r 7");
    const std::string whole = read_file(strips);
    // The strips come before the directory: keep the directory, drop strip data.
    std::string holed = whole;
    // Overwrites bytes 6308 to 7507 and leaves the length alone, so the directory's offsets stay
    // true. The positions lie in LZW data and do not correspond to picture rows.
    for (std::size_t i = 8 + 300 * 7 * 3; i < 8 + 300 * 25; ++i)
        holed[i] = static_cast<char>(0xFF);
    const std::string damaged = dir.file("holed.tif");
    write_file(damaged, holed);
    // Strips 5 to 10 past the end of the file (a little-endian file with
    // LONG offsets).
    const std::string grey_holed = make("g.tif", "ppmtopgm " + quote(ppm) + " | pnmtotiff -none -rowsperstrip 5");
    {
        std::string g = read_file(grey_holed);
        // The casts to unsigned char keep bytes from 0x80 up from turning negative, and the top
        // byte is made unsigned before the shift by 24, which could overflow an int.
        auto u32 = [&](std::size_t at) {
            return static_cast<unsigned char>(g[at]) | static_cast<unsigned char>(g[at + 1]) << 8 |
                   static_cast<unsigned char>(g[at + 2]) << 16 | static_cast<unsigned>(static_cast<unsigned char>(g[at + 3])) << 24;
        };
        // The code below reads and writes little-endian numbers only, so another byte order has to
        // stop the test here.
        ASSERT_EQ(g.substr(0, 2), "II");
        const std::size_t ifd = u32(4);
        const unsigned count = static_cast<unsigned char>(g[ifd]) | static_cast<unsigned char>(g[ifd + 1]) << 8;
        for (unsigned i = 0; i < count; ++i) {
            const std::size_t e = ifd + 2 + 12 * i;
            if ((static_cast<unsigned char>(g[e]) | static_cast<unsigned char>(g[e + 1]) << 8) == 273) {
                // 50 rows at 5 a strip make 10 strips. Ten LONGs do not fit in the entry, so its
                // value field holds the offset of the array patched below.
                ASSERT_EQ(u32(e + 4), 10u);
                // Indexes 4 to 9 are the fifth to tenth strips. 900000 is far beyond a file with
                // 5000 bytes of grey pixels; the first four strips remain readable.
                for (unsigned k = 4; k < 10; ++k)
                    g.replace(u32(e + 8) + 4 * k, 4, le32(900000));
            }
        }
        write_file(grey_holed, g);
    }
    const std::string cut = dir.file("cut.tif");
    // The directory lies behind the strips, so half the file has lost it and there is nothing to
    // describe the image.
    write_file(cut, whole.substr(0, whole.size() / 2));
    const std::string huge = copy(base, "-c none");
    // Only the two size tags change. 70000 * 70000 is 4.9 billion pixels, more than 32 bits can
    // count.
    ASSERT_TRUE(run("tiffset -s 256 70000 " + quote(huge) + " && tiffset -s 257 70000 " + quote(huge)));
    const std::string not_tiff = dir.file("junk.tif");
    write_file(not_tiff, "II*\0\xFF\xFF\xFF\x7F" + std::string(40, 'x'));

    // Code 20 goes with trouble reported by libtiff, 28 with a depth the file does not hold, and 5
    // with a request that is not accepted as such. The last column tells whether an image is
    // returned in spite of the code.
    struct Case {
        const std::string* file;
        std::uint32_t bits, flags;
        std::int32_t code;
        bool buffer;
    } cases[] = {
        {&damaged, 32, 0, 20, false},   // libtiff's RGBA reading stops at the bad strip
        {&grey_holed, 8, 0, 20, true},  // strips past the end: noted, the image kept
        {&cut, 32, 0, 20, false},
        {&not_tiff, 24, 0, 20, false},
        {&huge, 32, 0, kISCodeTooLarge, false},  // 70000 x 70000: refused before reading
        {&strips, 12, 0, 5, false},
        {&strips, 1, 0, 28, false},
        {&strips, 8, 0, 28, false},
        {&strips, 48, 0, 28, false},
        {&bilevel, 0, IS40_TIFF_DIB | IS40_TIFF_PAD_ROWS, 5, false},
    };
    for (const Case& c : cases) {
        Read r = read_tiff(*c.file, c.bits, c.flags);
        EXPECT_EQ(r.code, c.code) << *c.file << " " << c.bits;
        EXPECT_EQ(!r.bytes.empty(), c.buffer) << *c.file << " " << c.bits;
    }
    // The log is searched once after all the cases, so one libtiff error among them is enough.
    bool logged = false;
    for (const ISLogEntry& e : ISGetThreadState()->log)
        logged = logged || (e.code == 20 && e.kind == kISLogError && e.text.rfind("LibTiff Error: ", 0) == 0);
    EXPECT_TRUE(logged);
    std::uint32_t w = 0, h = 0;
    CISIO* src = IS40_OpenFileSource(strips.c_str());
    // Called directly, because read_tiff() always passes a palette.
    EXPECT_EQ(IS40_ReadTIFF(src, &w, &h, 8, nullptr, 0, 0), nullptr);  // no palette
    EXPECT_EQ(ISGetLastErrorCode(), 5);
    IS40_CloseSource(src);
}
