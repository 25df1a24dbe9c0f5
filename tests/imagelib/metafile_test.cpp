#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "imagelib/imagelib.h"
#include "imagelib/isdib.h"
#include "imagelib/ismetafile.h"
#include "tests/imagelib/tools.h"
#include "tests/support/python_tool.h"

using imgtest::quote;
using imgtest::Read;
using imgtest::run;

namespace {

constexpr std::uint32_t kSize = 1, kDIB = 2, kPercent = 4;

// A placeable WMF: box 0, 0, 1440, 720 at `units` per inch (argument 2),
// window 1440 x 720: a light yellow ground over the whole box, a red
// rectangle, a blue-edged blue ellipse and a green triangle. Argument 3
// "plain" leaves the placeable header out.
const char* kWmfScript = R"PY(
import struct, sys
path, units, kind = sys.argv[1], int(sys.argv[2]), sys.argv[3]
recs = []
def rec(fn, *words, raw=b''):
    body = struct.pack('<%dh' % len(words), *words) + raw
    if len(body) % 2: body += b'\0'
    recs.append(struct.pack('<IH', 3 + len(body) // 2, fn) + body)
def brush(colour): rec(0x02FC, raw=struct.pack('<HIH', 0, colour, 0))
rec(0x0103, 8)                       # SETMAPMODE anisotropic
rec(0x020B, 0, 0)                    # SETWINDOWORG y, x
rec(0x020C, 720, 1440)               # SETWINDOWEXT y, x
rec(0x02FA, 5, 0, 0, raw=struct.pack('<I', 0))  # CREATEPENINDIRECT null pen: object 0
rec(0x012D, 0)                       # SELECTOBJECT
brush(0xC0FFFF); rec(0x012D, 1)      # ground: object 1
rec(0x041B, 720, 1440, 0, 0)         # RECTANGLE bottom, right, top, left
rec(0x01F0, 1)                       # DELETEOBJECT
brush(0x0000FF); rec(0x012D, 1)      # red
rec(0x041B, 600, 700, 100, 100)
rec(0x01F0, 1)
brush(0xFF0000); rec(0x012D, 1)      # blue
rec(0x02FA, 0, 1, 0, raw=struct.pack('<I', 0xFF0000)); rec(0x012D, 2)  # blue pen: object 2
rec(0x0418, 640, 1340, 80, 800)      # ELLIPSE
rec(0x012D, 0)
brush(0x00C000); rec(0x012D, 3)      # green: object 3
rec(0x0324, 3, 200, 700, 1300, 700, 750, 300)  # POLYGON
rec(0x0000)
body = b''.join(recs)
maxrec = max(len(r) for r in recs) // 2
wmf = struct.pack('<HHHIHIH', 1, 9, 0x300, (18 + len(body)) // 2, 4, maxrec, 0) + body
if kind == 'plain':
    data = wmf
else:
    head = struct.pack('<IH4hHI', 0x9AC6CDD7, 0, 0, 0, 1440, 720, units, 0)
    cs = 0
    for i in range(0, 20, 2):
        cs ^= struct.unpack_from('<H', head, i)[0]
    data = head + struct.pack('<H', cs) + wmf
open(path, 'wb').write(data)
)PY";

// The output size an EMF's header gives on its reference device, and the
// frame patched (argument 2: "huge" sets the right and bottom edges far out).
const char* kEmfSizeScript = R"PY(
import struct, sys, math
path = sys.argv[1]
d = bytearray(open(path, 'rb').read())
if len(sys.argv) > 2 and sys.argv[2] == 'huge':
    struct.pack_into('<ii', d, 32, 2**31 - 1, 2**31 - 1)
    open(path, 'wb').write(d)
fl, ft, fr, fb = struct.unpack_from('<4i', d, 24)
dw, dh, mw, mh = struct.unpack_from('<4i', d, 72)
left = math.trunc(dw * fl / (mw * 100)); top = math.trunc(dh * ft / (mh * 100))
print(math.trunc(dw * fr / (mw * 100)) - left, math.trunc(dh * fb / (mh * 100)) - top, fr - fl, fb - ft)
)PY";

Read read_metafile(const std::string& path, std::int32_t a, std::int32_t b, std::uint32_t background,
                   std::uint32_t flags)
{
    return imgtest::read_with([&](Read& x) {
        return IS40_ReadMetafile(path.c_str(), &x.width, &x.height, a, b, background, flags);
    });
}

// The picture as RGB rows, from a packed DIB (flag 2) or the 24-bit result.
std::vector<unsigned char> rgb_of(const Read& r, std::uint32_t flags)
{
    return (flags & kDIB) ? imgtest::dib_to_rgb(r.bytes) : r.bytes;
}

// A PNG as RGB rows through netpbm.
bool read_png(const TempDir& dir, const std::string& png, imgtest::Pnm& out)
{
    std::string ppm = dir.file("png.ppm");
    if (!run("pngtopnm -mix -background white " + quote(png) + " | ppmtoppm > " + quote(ppm)))
        return false;
    return imgtest::read_pnm(ppm, out) && out.channels == 3;
}

std::size_t drawn_count(const std::vector<unsigned char>& a)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i + 2 < a.size(); i += 3)
        n += a[i] < 0xF0 || a[i + 1] < 0xF0 || a[i + 2] < 0xF0;
    return n;
}

const char* kFigure = R"FIG(#FIG 3.2  Produced by hand
Landscape
Center
Inches
Letter
100.00
Single
-2
1200 2
2 2 0 1 0 4 50 -1 20 0.000 0 0 -1 0 0 5
	 1200 1200 3600 1200 3600 2400 1200 2400 1200 1200
1 3 0 3 1 2 40 -1 20 0.000 1 0.0000 2400 3600 600 600 2400 3600 3000 3600
2 1 0 5 0 7 30 -1 -1 0.000 0 0 -1 0 0 3
	 600 600 4200 3000 600 4200
2 3 0 2 0 6 45 -1 20 0.000 0 0 -1 0 0 4
	 3000 3000 4200 3600 3000 4200 3000 3000
)FIG";

TEST(Metafile, TheGenericReadPlaysAMetafileFileIntoABitmap)
{
    TempDir dir;
    std::string wmf = dir.file("logo.wmf");
    python_output(kWmfScript, {wmf, "1440", "placeable"});
    std::int32_t code = -1;
    imgtest::Pnm picture = imgtest::generic_read(wmf, code);
    EXPECT_EQ(code, 0);
    // The generic read asks for 100 % of the picture's own size.
    EXPECT_EQ(picture.width, 95);
    EXPECT_EQ(picture.height, 47);
    Read direct = read_metafile(wmf, 100, 100, 0, 0);
    ASSERT_EQ(direct.code, 0);
    EXPECT_EQ(picture.pixels, rgb_of(direct, 0));
}

TEST(Metafile, PlaceableWmfSizesFollowTheBoxAndTheFlags)
{
    TempDir dir;
    std::string wmf = dir.file("logo.wmf");
    python_output(kWmfScript, {wmf, "1440", "placeable"});
    struct Case {
        std::int32_t a, b;
        std::uint32_t flags, width, height;
    } cases[] = {
        {100, 100, kDIB, 95, 47},            // 2540 hundredths of a mm at 96 dpi, truncated
        {50, 50, kDIB | kPercent, 47, 23},   // half of that, truncated again
        {200, 100, kDIB | kSize, 200, 100},  // the size asked
        {100, 100, 0, 95, 47},               // 24-bit pixels
        {1, 1, kSize, 1, 1},                 // the smallest picture
        {3, 2, kSize | kDIB, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        Read r = read_metafile(wmf, c.a, c.b, 0, c.flags);
        ASSERT_EQ(r.code, 0);
        EXPECT_EQ(r.width, c.width);
        EXPECT_EQ(r.height, c.height);
        auto rgb = rgb_of(r, c.flags);
        ASSERT_EQ(rgb.size(), static_cast<std::size_t>(c.width) * c.height * 3);
        // Red, blue and green figures on the yellow ground.
        std::size_t red = 0, blue = 0, green = 0, black = 0;
        for (std::size_t i = 0; i < rgb.size(); i += 3) {
            red += rgb[i] == 0xFF && rgb[i + 1] == 0 && rgb[i + 2] == 0;
            green += rgb[i] == 0 && rgb[i + 1] == 0xC0 && rgb[i + 2] == 0;
            blue += rgb[i] == 0 && rgb[i + 1] == 0 && rgb[i + 2] == 0xFF;
            black += rgb[i] == 0 && rgb[i + 1] == 0 && rgb[i + 2] == 0;
        }
        // The ground covers the box but for the last column and row (a
        // rectangle without an outline leaves them, as on Windows).
        EXPECT_LE(black, static_cast<std::size_t>(c.width + c.height));
        if (c.width < 10)
            continue;
        EXPECT_GT(red, rgb.size() / 3 / 10);
        EXPECT_GT(blue, rgb.size() / 3 / 10);
        EXPECT_GT(green, rgb.size() / 3 / 20);
    }
    if (::testing::Test::HasFailure())
        return;
    // The packed DIB is 32 bits a pixel, 40-byte header, the picture's size.
    Read r = read_metafile(wmf, 100, 100, 0, kDIB);
    BITMAPINFOHEADER h{};
    ASSERT_TRUE(ImgSource::ISReadDIBHeader(r.bytes.data(), h));
    EXPECT_EQ(h.biWidth, 95);
    EXPECT_EQ(h.biHeight, 47);
    // The file name matches in any case, as the program's names do.
    Read upper = read_metafile(dir.file("LOGO.WMF"), 100, 100, 0, kDIB);
    EXPECT_EQ(upper.code, 0);
    EXPECT_EQ(upper.bytes, r.bytes);
}

TEST(Metafile, PlaceableWmfCoversWhatWmf2gdDraws)
{
    TempDir dir;
    std::string wmf = dir.file("logo.wmf");
    python_output(kWmfScript, {wmf, "1440", "placeable"});
    // At the size the box gives on a 96 dpi screen and at a larger one.
    for (auto [w, h] : {std::pair{95, 47}, std::pair{400, 200}}) {
        SCOPED_TRACE(w);
        std::string png = dir.file("logo.png");
        ASSERT_TRUE(run("wmf2gd --maxwidth=" + std::to_string(w) + " --maxheight=" + std::to_string(h) +
                        " --maxsize -o " + quote(png) + " " + quote(wmf)));
        imgtest::Pnm theirs;
        ASSERT_TRUE(read_png(dir, png, theirs));
        ASSERT_EQ(theirs.width, w);
        ASSERT_EQ(theirs.height, h);
        Read r = w == 95 ? read_metafile(wmf, 100, 100, 0xFFFFFF, kDIB)
                         : read_metafile(wmf, w, h, 0xFFFFFF, kDIB | kSize);
        ASSERT_EQ(r.code, 0);
        auto ours = rgb_of(r, kDIB);
        ASSERT_EQ(ours.size(), theirs.pixels.size());
        // Every figure pixel wmf2gd draws (anything but the yellow ground)
        // is drawn here in its colour, at the pixel or next to it (the two
        // round edges apart). wmf2gd leaves ellipses unfilled.
        std::size_t figure = 0, missed = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const unsigned char* t = &theirs.pixels[(static_cast<std::size_t>(y) * w + x) * 3];
                if (t[0] > 0xE0 && t[1] > 0xE0 && t[2] > 0xA0)
                    continue;
                ++figure;
                bool found = false;
                for (int v = std::max(0, y - 1); v <= std::min(h - 1, y + 1) && !found; ++v)
                    for (int u = std::max(0, x - 1); u <= std::min(w - 1, x + 1) && !found; ++u) {
                        const unsigned char* o = &ours[(static_cast<std::size_t>(v) * w + u) * 3];
                        found = std::max({std::abs(t[0] - o[0]), std::abs(t[1] - o[1]), std::abs(t[2] - o[2])}) <= 80;
                    }
                missed += !found;
            }
        EXPECT_GT(figure, ours.size() / 3 / 4);
        EXPECT_LE(static_cast<double>(missed) / figure, 0.02) << missed << " of " << figure;
    }
}

// The least share of differing drawn pixels over small shifts of `ours`
// against `theirs` (two renderers frame a figure a few pixels apart).
double aligned_difference(const std::vector<unsigned char>& ours, int ow, int oh, const imgtest::Pnm& theirs)
{
    auto drawn = [](const unsigned char* p) { return p[0] < 0xF0 || p[1] < 0xF0 || p[2] < 0xF0; };
    double best = 1.0;
    for (int dy = -6; dy <= 6; ++dy)
        for (int dx = -6; dx <= 6; ++dx) {
            std::size_t n = 0, differ = 0;
            for (int y = 0; y < theirs.height; ++y)
                for (int x = 0; x < theirs.width; ++x) {
                    int ox = x + dx, oy = y + dy;
                    bool o = ox >= 0 && oy >= 0 && ox < ow && oy < oh &&
                             drawn(&ours[(static_cast<std::size_t>(oy) * ow + ox) * 3]);
                    bool t = drawn(&theirs.pixels[(static_cast<std::size_t>(y) * theirs.width + x) * 3]);
                    ++n;
                    differ += o != t;
                }
            best = std::min(best, static_cast<double>(differ) / n);
        }
    return best;
}

TEST(Metafile, Fig2devEmfRendersAtItsFrameSizeAndCoversThePng)
{
    TempDir dir;
    std::string fig = dir.file("roof.fig"), emf = dir.file("roof.emf"), png = dir.file("roof.png");
    write_file(fig, kFigure);
    ASSERT_TRUE(run("fig2dev -L emf " + quote(fig) + " " + quote(emf)));
    ASSERT_TRUE(run("fig2dev -L png " + quote(fig) + " " + quote(png)));
    std::istringstream size(python_output(kEmfSizeScript, {emf}));
    std::uint32_t width = 0, height = 0;
    double frame_w = 0, frame_h = 0;  // hundredths of a millimetre
    size >> width >> height >> frame_w >> frame_h;
    ASSERT_GT(width, 0u);
    // The frame's size on the reference device (fig2dev's: 1,200 dpi), and
    // a tenth of it.
    Read full = read_metafile(emf, 100, 100, 0xFFFFFF, kDIB);
    ASSERT_EQ(full.code, 0);
    EXPECT_EQ(full.width, width);
    EXPECT_EQ(full.height, height);
    Read tenth = read_metafile(emf, 10, 10, 0xFFFFFF, kDIB | kPercent);
    ASSERT_EQ(tenth.code, 0);
    EXPECT_EQ(tenth.width, static_cast<std::uint32_t>(width * 0.1));
    EXPECT_EQ(tenth.height, static_cast<std::uint32_t>(height * 0.1));

    // fig2dev's PNG is 80 dpi: the frame at that resolution.
    imgtest::Pnm theirs;
    ASSERT_TRUE(read_png(dir, png, theirs));
    const int w = static_cast<int>(frame_w / 2540 * 80 + 0.5), h = static_cast<int>(frame_h / 2540 * 80 + 0.5);
    Read r = read_metafile(emf, w, h, 0xFFFFFF, kDIB | kSize);
    ASSERT_EQ(r.code, 0);
    auto ours = rgb_of(r, kDIB);
    ASSERT_EQ(ours.size(), static_cast<std::size_t>(w) * h * 3);
    EXPECT_GT(drawn_count(ours), ours.size() / 3 / 10);
    EXPECT_LE(aligned_difference(ours, w, h, theirs), 0.02);
}

TEST(Metafile, PlainWmfPlaysAtTheConversionExtents)
{
    // A Windows metafile without the placeable header takes 1000 x 1000
    // hundredths of a millimetre: 10 mm on the screen's 1024 pixels for 271 mm.
    TempDir dir;
    std::string wmf = dir.file("plain.wmf");
    python_output(kWmfScript, {wmf, "1440", "plain"});
    Read r = read_metafile(wmf, 100, 100, 0, kDIB);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.width, 1024u * 1000 / 27100);
    EXPECT_EQ(r.height, 768u * 1000 / 20300);
    auto rgb = rgb_of(r, kDIB);
    EXPECT_GT(drawn_count(rgb), rgb.size() / 3 / 3);
}

TEST(Metafile, FailuresGiveTheirCodes)
{
    TempDir dir;
    std::string wmf = dir.file("logo.wmf"), zero = dir.file("zero.wmf"), emf = dir.file("huge.emf");
    python_output(kWmfScript, {wmf, "1440", "placeable"});
    python_output(kWmfScript, {zero, "0", "placeable"});
    std::string fig = dir.file("roof.fig");
    write_file(fig, kFigure);
    ASSERT_TRUE(run("fig2dev -L emf " + quote(fig) + " " + quote(emf)));
    python_output(kEmfSizeScript, {emf, "huge"});
    std::string empty = dir.file("empty.wmf"), text = dir.file("text.wmf");
    write_file(empty, "");
    write_file(text, std::string(300, 'x'));

    std::uint32_t w = 7, h = 7;
    EXPECT_EQ(IS40_ReadMetafile(nullptr, &w, &h, 100, 100, 0, kDIB), nullptr);
    EXPECT_EQ(ISGetLastErrorCode(), 5);
    EXPECT_EQ(w, 0u);
    EXPECT_EQ(h, 0u);
    struct Case {
        std::string path;
        std::int32_t code;
    } cases[] = {
        {dir.file("missing.wmf"), 2},
        {zero, 27},   // 0 units per inch: no size
        {empty, 27},  // nothing in the file
        {text, 41},   // not a metafile: the placeable path cannot convert it
        {emf, ImgSource::kISCodeTooLarge},  // a frame whose picture has more pixels than any decoded
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Read r = read_metafile(c.path, 100, 100, 0, kDIB);
        EXPECT_EQ(r.code, c.code);
        EXPECT_TRUE(r.bytes.empty());
        EXPECT_EQ(r.width, 0u);
    }
    // A size of 0 asked makes no bitmap.
    EXPECT_EQ(read_metafile(wmf, 0, 10, 0, kDIB | kSize).code, 23);
}

BOOL stop_at_two(std::uint32_t step, std::uint32_t, std::uint32_t) { return step < 2; }
std::vector<std::uint32_t> g_steps;
BOOL note_step(std::uint32_t step, std::uint32_t rows, std::uint32_t)
{
    g_steps.push_back(step * 10 + rows);
    return TRUE;
}

TEST(Metafile, ProgressStepsAndStop)
{
    TempDir dir;
    std::string wmf = dir.file("logo.wmf");
    python_output(kWmfScript, {wmf, "1440", "placeable"});
    g_steps.clear();
    IS40_SetProgressCallback(note_step, 0);
    Read r = read_metafile(wmf, 100, 100, 0, kDIB);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(g_steps, (std::vector<std::uint32_t>{4, 14, 24, 34}));
    IS40_SetProgressCallback(stop_at_two, 0);
    r = read_metafile(wmf, 100, 100, 0, kDIB);
    EXPECT_EQ(r.code, 14);
    EXPECT_TRUE(r.bytes.empty());
    IS40_SetProgressCallback(nullptr, 0);
}

TEST(Metafile, TruncatedAndCorruptCopiesEndWithoutACrash)
{
    TempDir dir;
    std::string wmf = dir.file("logo.wmf"), emf = dir.file("roof.emf"), fig = dir.file("roof.fig");
    python_output(kWmfScript, {wmf, "1440", "placeable"});
    write_file(fig, kFigure);
    ASSERT_TRUE(run("fig2dev -L emf " + quote(fig) + " " + quote(emf)));
    std::string copy = dir.file("copy");
    for (const std::string& source : {wmf, emf}) {
        const std::string bytes = read_file(source);
        // Cut at every length in steps, then bytes flipped one at a time.
        for (std::size_t n = 0; n < bytes.size(); n += 7) {
            write_file(copy, bytes.substr(0, n));
            Read r = read_metafile(copy, 60, 40, 0, kDIB | kSize);
            EXPECT_TRUE(r.code == 0 || r.code == 27 || r.code == 41) << n << " " << r.code;
            EXPECT_EQ(r.bytes.empty(), r.code != 0);
        }
        for (std::size_t i = 0; i < bytes.size(); i += 5) {
            std::string bad = bytes;
            bad[i] = static_cast<char>(bad[i] ^ 0xA5);
            write_file(copy, bad);
            Read r = read_metafile(copy, 60, 40, 0, kDIB | kSize);
            EXPECT_TRUE(r.code == 0 || r.code == 27 || r.code == 41) << i << " " << r.code;
        }
    }
}

}  // namespace
