// Metafile files (EMF and WMF records played by our player) and run-length
// DIBs through CreateDIBitmap and StretchDIBits.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "tests/platform/gdi_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

// Little-endian bytes, field by field.
struct Bytes {
    std::string b;
    Bytes& u8(unsigned v)
    {
        b += static_cast<char>(v & 0xFF);
        return *this;
    }
    Bytes& u16(unsigned v) { return u8(v).u8(v >> 8); }
    Bytes& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Bytes& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
    Bytes& raw(const std::string& s)
    {
        b += s;
        return *this;
    }
    std::size_t size() const { return b.size(); }
};

// A 40-byte BITMAPINFOHEADER with `colours` table entries.
Bytes dib_header(int width, int height, int bpp, std::uint32_t compression, std::uint32_t image_size,
                 const std::vector<std::uint32_t>& colours)
{
    Bytes h;
    h.u32(40).i32(width).i32(height).u16(1).u16(bpp).u32(compression).u32(image_size).i32(0).i32(0);
    h.u32(static_cast<std::uint32_t>(colours.size())).u32(0);
    for (std::uint32_t c : colours)
        h.u32(c);  // blue, green, red, 0 as a little-endian 0x00RRGGBB
    return h;
}

const std::vector<std::uint32_t> kColours = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};

// RLE8 of a 6 x 3 picture (bottom row first): a run, an absolute run with
// its pad byte, a delta and a last run; no end of bitmap: biSizeImage ends it.
std::string rle8_pixels()
{
    Bytes p;
    p.u8(4).u8(1).u8(0).u8(3).u8(2).u8(3).u8(2).u8(0).u8(0).u8(0);  // row 0: 1 1 1 1 then 2 3 2
    p.u8(0).u8(2).u8(1).u8(1);                                      // delta: right 1, up 1
    p.u8(2).u8(3);                                                  // row 2: from x=1: 3 3
    return p.b;
}

struct RleCase {
    std::uint32_t compression;
    int bpp;
    std::string data;
    std::vector<std::uint32_t> top_down;  // expected pixels, 6 x 3, rows from the top
};

std::vector<RleCase> rle_cases()
{
    const std::uint32_t K = 0x000000, R = 0xFF0000, G = 0x00FF00, B = 0x0000FF;
    Bytes rle4;
    rle4.u8(5).u8(0x12).u8(0).u8(0);        // row 0: 1 2 1 2 1
    rle4.u8(0).u8(3).u8(0x31).u8(0x20);     // row 1: absolute 3 1 2 (2 bytes, no pad needed)
    rle4.u8(0).u8(0);                       // end of line
    rle4.u8(3).u8(0x33);                    // row 2: 3 3 3
    std::string rle8 = rle8_pixels();
    return {
        {BI_RLE8, 8, rle8,
         // Row 1 gets nothing (the delta skipped it); row 0 keeps x = 0..6.
         {K, B, B, K, K, K,   // top: row 2
          K, K, K, K, K, K,   // row 1
          R, R, R, R, G, B}},
        {BI_RLE4, 4, rle4.b,
         {B, B, B, K, K, K,
          B, R, G, K, K, K,
          R, G, R, G, R, K}},
    };
}

class MetafileFileTest : public GdiSurfaceTest {};

TEST_F(MetafileFileTest, RunLengthDibsThroughCreateDIBitmapAndStretchDIBits)
{
    for (const RleCase& c : rle_cases()) {
        SCOPED_TRACE(c.bpp);
        // The data runs on past biSizeImage with a run that would paint row 1.
        std::string bits = c.data + std::string("\x06\x01\x00\x01", 4);
        Bytes info = dib_header(6, 3, c.bpp, c.compression, static_cast<std::uint32_t>(c.data.size()), kColours);
        const auto* bmi = reinterpret_cast<const BITMAPINFO*>(info.b.data());
        HBITMAP bm = CreateDIBitmap(screen, &bmi->bmiHeader, CBM_INIT, bits.data(), bmi, DIB_RGB_COLORS);
        ASSERT_NE(bm, nullptr);
        HDC mem = CreateCompatibleDC(screen);
        HGDIOBJ old = SelectObject(mem, bm);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 6; ++x)
                EXPECT_EQ(GetPixel(mem, x, y), gdi::colorref_from_pixel(c.top_down[y * 6 + x])) << x << "," << y;
        SelectObject(mem, old);
        DeleteDC(mem);
        DeleteObject(bm);

        // Stretched to twice the size.
        fill(0x808080);
        EXPECT_EQ(StretchDIBits(dc, 10, 10, 12, 6, 0, 0, 6, 3, bits.data(), bmi, DIB_RGB_COLORS, SRCCOPY), 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 6; ++x)
                EXPECT_EQ(px(10 + 2 * x + 1, 10 + 2 * y + 1), c.top_down[y * 6 + x]) << x << "," << y;
    }
}

TEST_F(MetafileFileTest, RunLengthDibsNeedAnImageSizeAndRowsBottomUp)
{
    std::string bits = rle8_pixels();
    for (auto [height, size] : {std::pair{-3, 18u}, std::pair{3, 0u}}) {
        Bytes info = dib_header(6, height, 8, BI_RLE8, size, kColours);
        const auto* bmi = reinterpret_cast<const BITMAPINFO*>(info.b.data());
        EXPECT_EQ(StretchDIBits(dc, 0, 0, 6, 3, 0, 0, 6, 3, bits.data(), bmi, DIB_RGB_COLORS, SRCCOPY), 0);
    }
    // DIB sections never hold run-length pixels.
    Bytes info = dib_header(6, 3, 8, BI_RLE8, 18, kColours);
    void* out = nullptr;
    EXPECT_EQ(CreateDIBSection(screen, reinterpret_cast<const BITMAPINFO*>(info.b.data()), DIB_RGB_COLORS, &out,
                               nullptr, 0),
              nullptr);
}

// ---- Enhanced metafiles --------------------------------------------------------

// An EMF: header (frame 0, 0 to 64 x 48 pixels on a 96 dpi, 1024 x 768
// reference device), then the records, then EOF.
struct Emf {
    std::vector<Bytes> records;
    void add(std::uint32_t type, const Bytes& body)
    {
        Bytes r;
        r.u32(type).u32(static_cast<std::uint32_t>(8 + body.size())).raw(body.b);
        records.push_back(r);
    }
    std::string bytes(std::uint32_t frame_w_himetric, std::uint32_t frame_h_himetric) const
    {
        Bytes all;
        Bytes eof;
        eof.u32(14).u32(20).u32(0).u32(0).u32(20);
        std::uint32_t total = 88;
        for (const auto& r : records)
            total += static_cast<std::uint32_t>(r.size());
        total += 20;
        all.u32(1).u32(88).i32(0).i32(0).i32(63).i32(47);            // type, size, bounds
        all.i32(0).i32(0).i32(static_cast<std::int32_t>(frame_w_himetric)).i32(static_cast<std::int32_t>(frame_h_himetric));
        all.u32(0x464D4520).u32(0x10000).u32(total).u32(static_cast<std::uint32_t>(records.size() + 2));
        all.u16(8).u16(0).u32(0).u32(0).u32(0);                      // handles, reserved, description, palette
        all.i32(1024).i32(768).i32(271).i32(203);                    // device pixels, millimetres
        for (const auto& r : records)
            all.raw(r.b);
        all.raw(eof.b);
        return all.b;
    }
};

Bytes i32s(std::initializer_list<std::int32_t> v)
{
    Bytes b;
    for (auto x : v)
        b.i32(x);
    return b;
}

constexpr std::uint32_t EMR_SETMAPMODE = 17, EMR_SETWINDOWEXTEX = 9, EMR_SETVIEWPORTEXTEX = 11,
                        EMR_SETWINDOWORGEX = 10, EMR_SELECTOBJECT = 37, EMR_CREATEBRUSHINDIRECT = 39,
                        EMR_BEGINPATH = 59, EMR_ENDPATH = 60, EMR_FILLPATH = 62, EMR_POLYGON16 = 86,
                        EMR_RECTANGLE = 43, EMR_STRETCHDIBITS = 81, EMR_EXTCREATEPEN = 95, EMR_POLYLINE16 = 87,
                        EMR_SAVEDC = 33, EMR_RESTOREDC = 34;

// Plays an EMF file onto the test surface at `rect`.
void play(HDC dc, const std::string& path, const RECT& rect)
{
    HENHMETAFILE mf = GetEnhMetaFileA(path.c_str());
    ASSERT_NE(mf, nullptr);
    EXPECT_TRUE(PlayEnhMetaFile(dc, mf, &rect));
    EXPECT_TRUE(DeleteEnhMetaFile(mf));
}

TEST_F(MetafileFileTest, EmfRecordsMapDrawAndFillPaths)
{
    TempDir dir;
    // Logical 0..640 x 0..480 onto the 64 x 48 pixel frame (anisotropic).
    // 64 px at 96 dpi on the reference device: 64 * 27100 / 1024 hundredths of a mm.
    Emf e;
    e.add(EMR_SETMAPMODE, i32s({MM_ANISOTROPIC}));
    e.add(EMR_SETWINDOWORGEX, i32s({0, 0}));
    e.add(EMR_SETWINDOWEXTEX, i32s({640, 480}));
    e.add(EMR_SETVIEWPORTEXTEX, i32s({64, 48}));
    e.add(EMR_CREATEBRUSHINDIRECT, i32s({1, BS_SOLID, 0x0000FF, 0}));  // red brush: object 1
    e.add(EMR_SELECTOBJECT, i32s({1}));
    e.add(EMR_SELECTOBJECT, i32s({static_cast<std::int32_t>(0x80000000u | NULL_PEN)}));
    // A filled path: the triangle (0,0) (320,0) (0,240) in logical units.
    e.add(EMR_BEGINPATH, Bytes{});
    {
        Bytes b = i32s({0, 0, 0, 0});
        b.u32(3).u16(0).u16(0).u16(320).u16(0).u16(0).u16(240);
        e.add(EMR_POLYGON16, b);
    }
    e.add(EMR_ENDPATH, Bytes{});
    e.add(EMR_FILLPATH, i32s({0, 0, 0, 0}));
    // Saved state: a green solid rectangle, restored after.
    e.add(EMR_SAVEDC, Bytes{});
    e.add(EMR_CREATEBRUSHINDIRECT, i32s({2, BS_SOLID, 0x00FF00, 0}));
    e.add(EMR_SELECTOBJECT, i32s({2}));
    e.add(EMR_RECTANGLE, i32s({400, 300, 600, 460}));
    e.add(EMR_RESTOREDC, i32s({-1}));
    // A 10-unit-wide geometric blue pen: one pixel.
    {
        Bytes b = i32s({3, 0, 0, 0, 0});
        b.u32(0x00010000u | PS_SOLID).u32(10).u32(BS_SOLID).u32(0xFF0000).u32(0).u32(0);
        e.add(EMR_EXTCREATEPEN, b);
    }
    e.add(EMR_SELECTOBJECT, i32s({3}));
    {
        Bytes b = i32s({0, 0, 0, 0});
        b.u32(2).u16(0).u16(400).u16(630).u16(400);
        e.add(EMR_POLYLINE16, b);
    }
    // An RLE8 DIB stretched onto logical (400, 20)-(520, 80): 12 x 6 pixels.
    {
        Bytes info = dib_header(6, 3, 8, BI_RLE8, static_cast<std::uint32_t>(rle8_pixels().size()), kColours);
        std::string bits = rle8_pixels();
        Bytes b = i32s({0, 0, 0, 0});
        const std::uint32_t off_bmi = 80, off_bits = off_bmi + static_cast<std::uint32_t>(info.size());
        b.i32(400).i32(20).i32(0).i32(0).i32(6).i32(3);
        b.u32(off_bmi).u32(static_cast<std::uint32_t>(info.size())).u32(off_bits);
        b.u32(static_cast<std::uint32_t>(bits.size())).u32(DIB_RGB_COLORS).u32(SRCCOPY).i32(120).i32(60);
        b.raw(info.b).raw(bits);
        while (b.size() % 4)
            b.u8(0);
        e.add(EMR_STRETCHDIBITS, b);
    }
    e.add(0x7777, i32s({1, 2, 3}));  // unknown: skipped
    std::string path = dir.file("pic.emf");
    write_file(path, e.bytes(64 * 27100 / 1024, 48 * 20300 / 768));

    HENHMETAFILE mf = GetEnhMetaFileA(path.c_str());
    ASSERT_NE(mf, nullptr);
    ENHMETAHEADER h{};
    ASSERT_EQ(GetEnhMetaFileHeader(mf, sizeof h, &h), sizeof h);
    EXPECT_EQ(h.szlDevice.cx, 1024);
    EXPECT_EQ(h.szlMillimeters.cy, 203);
    EXPECT_EQ(h.rclFrame.right, 64 * 27100 / 1024);
    DeleteEnhMetaFile(mf);

    fill(0xFFFFFF);
    // The DC keeps its own objects and settings across the playback.
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    HGDIOBJ old_pen = SelectObject(dc, pen);
    SetTextColor(dc, RGB(4, 5, 6));
    play(dc, path, RECT{0, 0, W, H});
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), reinterpret_cast<HGDIOBJ>(pen));
    EXPECT_EQ(GetTextColor(dc), RGB(4, 5, 6));
    SelectObject(dc, old_pen);
    DeleteObject(pen);
    EXPECT_EQ(px(2, 2), 0xFF0000u);     // inside the triangle
    EXPECT_EQ(px(20, 20), 0xFFFFFFu);   // outside it
    EXPECT_EQ(px(50, 38), 0x00FF00u);   // the rectangle
    EXPECT_EQ(px(20, 40), 0x0000FFu);   // the pen's line at y = 40
    EXPECT_EQ(px(20, 41), 0xFFFFFFu);
    EXPECT_EQ(px(43, 3), 0x0000FFu);    // the DIB's top row: 0 3 3 0 ... from (40, 2)
    EXPECT_EQ(px(49, 7), 0x00FF00u);    // its bottom row: ... 2 3
    EXPECT_EQ(px(40, 5), 0x000000u);    // the row the delta skipped

    // Played at twice the size, the figures scale with it.
    HBITMAP big = CreateCompatibleBitmap(screen, 2 * W, 2 * H);
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(mem, big);
    RECT all{0, 0, 2 * W, 2 * H};
    FillRect(mem, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    play(mem, path, all);
    EXPECT_EQ(GetPixel(mem, 4, 4), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(mem, 100, 76), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(mem, 40, 80), RGB(0, 0, 255));
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(big);
}

TEST_F(MetafileFileTest, EmfRecordPastTheDataEndsPlayback)
{
    TempDir dir;
    Emf e;
    e.add(EMR_CREATEBRUSHINDIRECT, i32s({1, BS_SOLID, 0x0000FF, 0}));
    e.add(EMR_SELECTOBJECT, i32s({1}));
    e.add(EMR_RECTANGLE, i32s({0, 0, 10, 10}));
    e.add(EMR_RECTANGLE, i32s({20, 20, 30, 30}));
    std::string bytes = e.bytes(64 * 27100 / 1024, 48 * 20300 / 768);
    // The second rectangle's size now runs past the end of the file.
    std::size_t second = 88 + 24 + 12 + 24;
    bytes[second + 4] = static_cast<char>(0xF0);
    bytes[second + 5] = static_cast<char>(0xFF);
    std::string path = dir.file("cut.emf");
    write_file(path, bytes);
    fill(0xFFFFFF);
    play(dc, path, RECT{0, 0, W, H});
    EXPECT_EQ(px(5, 5), 0xFF0000u);
    EXPECT_EQ(px(25, 25), 0xFFFFFFu);

    // Not enhanced metafiles: too short, another signature, a zero-size device.
    std::string good = e.bytes(100, 100);
    std::string wrong_sig = good;
    wrong_sig[40] = 'X';
    std::string no_mm = good;
    for (int i = 80; i < 84; ++i)
        no_mm[static_cast<std::size_t>(i)] = 0;
    for (const std::string& bad : {good.substr(0, 87), wrong_sig, no_mm}) {
        write_file(path, bad);
        EXPECT_EQ(GetEnhMetaFileA(path.c_str()), nullptr);
    }
    EXPECT_EQ(GetEnhMetaFileA(dir.file("missing.emf").c_str()), nullptr);
}

std::string wmf(const std::vector<std::vector<std::uint16_t>>& records, const std::string& tail = "");

// The bounding box of the pixels of one colour (empty when none).
RECT colour_box(const gdi::Surface& s, std::uint32_t colour)
{
    RECT r{s.width, s.height, 0, 0};
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if (s.at(x, y) == colour) {
                r.left = std::min<LONG>(r.left, x);
                r.top = std::min<LONG>(r.top, y);
                r.right = std::max<LONG>(r.right, x + 1);
                r.bottom = std::max<LONG>(r.bottom, y + 1);
            }
    return r;
}

TEST_F(MetafileFileTest, ClipRectanglesHoldUntilRestored)
{
    TempDir dir;
    Emf e;
    e.add(EMR_CREATEBRUSHINDIRECT, i32s({1, BS_SOLID, 0x0000FF, 0}));
    e.add(EMR_SELECTOBJECT, i32s({1}));
    e.add(EMR_SELECTOBJECT, i32s({static_cast<std::int32_t>(0x80000000u | NULL_PEN)}));
    e.add(EMR_SAVEDC, Bytes{});
    e.add(30, i32s({10, 10, 20, 20}));  // EMR_INTERSECTCLIPRECT
    e.add(30, i32s({15, 0, 40, 40}));
    e.add(EMR_RECTANGLE, i32s({0, 0, 64, 30}));
    e.add(EMR_RESTOREDC, i32s({-1}));
    e.add(EMR_RECTANGLE, i32s({0, 40, 64, 48}));
    std::string path = dir.file("clip.emf");
    write_file(path, e.bytes(64 * 27100 / 1024, 48 * 20300 / 768));
    fill(0xFFFFFF);
    play(dc, path, RECT{0, 0, W, H});
    EXPECT_EQ(colour_box(*surface, 0xFF0000).top, 10);
    EXPECT_EQ(px(16, 12), 0xFF0000u);
    EXPECT_EQ(px(12, 12), 0xFFFFFFu);   // cut by the second rectangle
    EXPECT_EQ(px(25, 12), 0xFFFFFFu);   // and by the first
    EXPECT_EQ(px(30, 44), 0xFF0000u);   // restored: no clip
    // The DC draws everywhere again after playback.
    RECT all{0, 0, W, H};
    FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(px(1, 1), 0u);
}

TEST_F(MetafileFileTest, TextRecordsDrawInTheirFontAndColour)
{
    TempDir dir;
    // MM_TEXT, a 12-pixel font, green text "Hi" from (10, 8), top-left aligned.
    Emf e;
    {
        Bytes b;
        b.u32(1).i32(-12).i32(0).i32(0).i32(0).i32(400).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0);
        for (int i = 0; i < 32; ++i)
            b.u16(i < 5 ? "Arial"[i] : 0);
        e.add(82, b);  // EMR_EXTCREATEFONTINDIRECTW
    }
    e.add(EMR_SELECTOBJECT, i32s({1}));
    e.add(24, i32s({0x00FF00}));   // EMR_SETTEXTCOLOR
    e.add(18, i32s({TRANSPARENT}));  // EMR_SETBKMODE
    {
        Bytes b = i32s({0, 0, 0, 0});
        b.u32(1).u32(0).u32(0);             // graphics mode, scales
        b.i32(10).i32(8).u32(2).u32(76);    // reference point, characters, string offset
        b.u32(0).i32(0).i32(0).i32(0).i32(0).u32(0);  // options, rectangle, no spacing
        b.u16('H').u16('i');
        e.add(84, b);  // EMR_EXTTEXTOUTW
    }
    std::string path = dir.file("text.emf");
    write_file(path, e.bytes(64 * 27100 / 1024, 48 * 20300 / 768));
    fill(0xFFFFFF);
    play(dc, path, RECT{0, 0, W, H});
    RECT box = colour_box(*surface, 0x00FF00);
    EXPECT_GE(box.left, 10);
    EXPECT_LT(box.left, 14);
    EXPECT_GE(box.top, 8);
    EXPECT_LE(box.bottom, 8 + 13);
    EXPECT_GT(box.right - box.left, 6);  // two characters

    // The same text from a Windows metafile (TEXTOUT: count, string, y, x).
    std::string w = wmf({{0x020C, 48, 64},                                      // SETWINDOWEXT
                         {0x02FB, static_cast<std::uint16_t>(-12), 0, 0, 0, 400, 0, 0, 0, 0,
                          'A' | ('r' << 8), 'i' | ('a' << 8), 'l'},             // CREATEFONTINDIRECT
                         {0x012D, 0},
                         {0x0209, 0xFF00, 0},                                   // SETTEXTCOLOR
                         {0x0102, TRANSPARENT},                                 // SETBKMODE
                         {0x0521, 2, 'H' | ('i' << 8), 8, 10}});                // TEXTOUT
    METAFILEPICT pict{MM_ANISOTROPIC, 64 * 27100 / 1024, 48 * 20300 / 768, nullptr};
    HENHMETAFILE mf = SetWinMetaFileBits(static_cast<UINT>(w.size()), reinterpret_cast<const BYTE*>(w.data()),
                                         nullptr, &pict);
    ASSERT_NE(mf, nullptr);
    fill(0xFFFFFF);
    RECT all{0, 0, W, H};
    EXPECT_TRUE(PlayEnhMetaFile(dc, mf, &all));
    DeleteEnhMetaFile(mf);
    RECT again = colour_box(*surface, 0x00FF00);
    EXPECT_EQ(again.left, box.left);
    EXPECT_EQ(again.top, box.top);
    EXPECT_EQ(again.right, box.right);
}

// ---- Windows metafiles -----------------------------------------------------------

// A WMF: header and records (words), then META_EOF.
std::string wmf(const std::vector<std::vector<std::uint16_t>>& records, const std::string& tail)
{
    Bytes body;
    std::size_t max_words = 3;
    for (const auto& r : records) {
        // r[0] is the function, the rest its parameters.
        body.u32(static_cast<std::uint32_t>(r.size() + 2)).u16(r[0]);
        for (std::size_t i = 1; i < r.size(); ++i)
            body.u16(r[i]);
        max_words = std::max(max_words, r.size() + 2);
    }
    body.raw(tail);
    body.u32(3).u16(0);
    Bytes all;
    all.u16(1).u16(9).u16(0x300).u32(static_cast<std::uint32_t>((18 + body.size()) / 2)).u16(4);
    all.u32(static_cast<std::uint32_t>(max_words)).u16(0);
    all.raw(body.b);
    return all.b;
}

TEST_F(MetafileFileTest, WindowsMetafileBitsBecomeAnEnhancedMetafile)
{
    TempDir dir;
    // Window 0..100 x 0..50 onto the picture: a blue rectangle over the
    // left half and a DIB stretched over the right top quarter.
    Bytes info = dib_header(2, 1, 24, BI_RGB, 0, {});
    // DIBSTRETCHBLT: rop, source height, width, y, x, destination height,
    // width, y, x, then a 2 x 1 DIB: red, green.
    Bytes r;
    r.u16(static_cast<std::uint16_t>(SRCCOPY & 0xFFFF)).u16(static_cast<std::uint16_t>(SRCCOPY >> 16));
    r.u16(1).u16(2).u16(0).u16(0).u16(25).u16(50).u16(0).u16(50);
    r.raw(info.b);
    r.u8(0).u8(0).u8(0xFF).u8(0).u8(0xFF).u8(0).u8(0).u8(0);  // row padded to 8 bytes
    Bytes blt;
    blt.u32(static_cast<std::uint32_t>((6 + r.size()) / 2)).u16(0x0B41).raw(r.b);
    std::string w = wmf({{0x020B, 0, 0},                          // SETWINDOWORG y, x
                         {0x020C, 50, 100},                       // SETWINDOWEXT y, x
                         {0x02FC, BS_SOLID, 0x0000, 0x00FF, 0},   // blue brush: object 0
                         {0x012D, 0},                             // SELECTOBJECT
                         {0x02FA, PS_NULL, 0, 0, 0, 0},           // null pen: object 1
                         {0x012D, 1},
                         {0x041B, 50, 50, 0, 0}},                 // RECTANGLE bottom, right, top, left
                        blt.b);
    std::string path = dir.file("pic.wmf");
    write_file(path, w);
    HMETAFILE h = GetMetaFileA(path.c_str());
    ASSERT_NE(h, nullptr);
    UINT n = GetMetaFileBitsEx(h, 0, nullptr);
    ASSERT_EQ(n, w.size());
    std::vector<BYTE> bits(n);
    EXPECT_EQ(GetMetaFileBitsEx(h, n - 1, bits.data()), 0u);
    EXPECT_EQ(GetMetaFileBitsEx(h, n, bits.data()), n);
    EXPECT_TRUE(DeleteMetaFile(h));
    EXPECT_FALSE(DeleteMetaFile(h));

    METAFILEPICT pict{MM_ANISOTROPIC, 1000, 500, nullptr};
    HENHMETAFILE e = SetWinMetaFileBits(n, bits.data(), screen, &pict);
    ASSERT_NE(e, nullptr);
    ENHMETAHEADER hdr{};
    ASSERT_EQ(GetEnhMetaFileHeader(e, sizeof hdr, &hdr), sizeof hdr);
    EXPECT_EQ(hdr.rclFrame.right, 1000);
    EXPECT_EQ(hdr.rclFrame.bottom, 500);
    fill(0xFFFFFF);
    RECT rect{0, 0, 60, 30};
    EXPECT_TRUE(PlayEnhMetaFile(dc, e, &rect));
    EXPECT_EQ(px(10, 10), 0x0000FFu);   // the rectangle, left half
    EXPECT_EQ(px(40, 5), 0xFF0000u);    // the DIB's left pixel, red
    EXPECT_EQ(px(55, 5), 0x00FF00u);    // its right pixel, green
    EXPECT_EQ(px(45, 25), 0xFFFFFFu);   // nothing drawn there
    DeleteEnhMetaFile(e);

    // Not Windows metafiles: a placeable file (GetMetaFileA refuses it, as
    // Windows does) and bytes of another kind.
    std::string placeable = std::string("\xD7\xCD\xC6\x9A", 4) + std::string(18, '\0') + w;
    write_file(path, placeable);
    EXPECT_EQ(GetMetaFileA(path.c_str()), nullptr);
    EXPECT_EQ(SetWinMetaFileBits(static_cast<UINT>(placeable.size()),
                                 reinterpret_cast<const BYTE*>(placeable.data()), nullptr, &pict),
              nullptr);
}

}  // namespace
