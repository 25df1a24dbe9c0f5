// Bitmaps, blits, stretch modes and DIBs.
#include <algorithm>
#include <cstring>
#include <memory>

#include "tests/platform/gdi_fixture.h"

namespace {

using BlitTest = GdiSurfaceTest;

// A memory DC holding a W x 1 bitmap with the given pixels (1-bit when mono).
struct Strip {
    // The strip owns dc and bm. old is the bitmap that the new DC came with, kept so that it can
    // be put back before the DC is deleted.
    HDC dc = nullptr;
    HBITMAP bm = nullptr;
    HGDIOBJ old = nullptr;
    Strip(HDC ref, const std::vector<std::uint32_t>& pixels, bool mono)
    {
        dc = CreateCompatibleDC(ref);
        // The colour bitmap is made compatible with ref, not with dc: a fresh memory DC holds a
        // monochrome bitmap, so asking it would give a 1-bit strip.
        bm = mono ? CreateBitmap(static_cast<int>(pixels.size()), 1, 1, 1, nullptr)
                  : CreateCompatibleBitmap(ref, static_cast<int>(pixels.size()), 1);
        old = SelectObject(dc, bm);
        // Replaces the surface's pixel array directly, without any drawing call. The sizes agree
        // because the bitmap was made pixels.size() wide and one row high.
        gdi_bitmap_surface(bm)->pixels = pixels;
    }
    ~Strip()
    {
        // The bitmap must leave the DC first, since DeleteObject refuses one that is still
        // selected.
        SelectObject(dc, old);
        DeleteObject(bm);
        DeleteDC(dc);
    }
};

TEST_F(BlitTest, OneToOneCopyIntoAWindowSkipsItsChildrenAndClampsTheSource)
{
    fill_noise();
    // Source columns from 10 lie inside the 64-pixel bitmap; from 60 they
    // run past its edge and repeat the last column.
    for (const int sx : {10, 60}) {
        SCOPED_TRACE(sx);
        auto target = std::make_shared<gdi::Surface>(20, 10, 0xFFFFFF);
        // The DC's origin is at (2,1) of the target and its visible area is 16 by 8, columns 2 to
        // 17 and rows 1 to 8. Drawing at 0,0 therefore lands on target pixel (2,1).
        HDC win = gdi_create_window_dc(target, POINT{2, 1}, RECT{2, 1, 18, 9});
        gdi_exclude_window_dc_rect(win, RECT{6, 3, 9, 5});  // a child window
        ASSERT_TRUE(BitBlt(win, 0, 0, 16, 8, dc, sx, 5, SRCCOPY));
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x) {
                const bool inside = x >= 2 && x < 18 && y >= 1 && y < 9;
                const bool child = x >= 6 && x < 9 && y >= 3 && y < 5;
                // Undoes the origin shift to find the source pixel. With sx 60, target column 10
                // asks for column 60 + 10 - 2 = 68, which is clamped to 63. Pixels outside the
                // window or under the child keep the white they started with.
                const std::uint32_t want = inside && !child ? px(std::min(sx + x - 2, W - 1), y - 1 + 5) : 0xFFFFFFu;
                EXPECT_EQ(target->at(x, y), want) << x << "," << y;
            }
        gdi_release_window_dc(win);
    }
}

TEST_F(BlitTest, MonochromeSourceTakesTheDestinationTextAndBackgroundColours)
{
    const BYTE bits[2] = {0xA0, 0x00};  // 1 0 1 0 0 0 0 0, rows padded to 16 bits
    HBITMAP mono = CreateBitmap(8, 1, 1, 1, bits);
    HDC src = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(src, mono);
    SetTextColor(dc, RGB(255, 0, 0));
    // RGB keeps red in the low byte while the surface holds 0xRRGGBB, so this blue reads back as
    // 0x0000FF.
    SetBkColor(dc, RGB(0, 0, 255));
    ASSERT_TRUE(BitBlt(dc, 0, 0, 8, 1, src, 0, 0, SRCCOPY));
    EXPECT_EQ(px(0, 0), 0x0000FFu);  // 1 bit: background colour
    EXPECT_EQ(px(1, 0), 0xFF0000u);  // 0 bit: text colour
    EXPECT_EQ(px(2, 0), 0x0000FFu);
    // The bits are turned into colours first and inverted afterwards: blue 0x0000FF becomes
    // 0xFFFF00 and red 0xFF0000 becomes 0x00FFFF.
    ASSERT_TRUE(BitBlt(dc, 0, 1, 8, 1, src, 0, 0, NOTSRCCOPY));
    EXPECT_EQ(px(0, 1), 0xFFFF00u);
    EXPECT_EQ(px(1, 1), 0x00FFFFu);
    SelectObject(src, old);
    DeleteObject(mono);
    DeleteDC(src);
}

TEST_F(BlitTest, ColourToMonochromeMatchesTheSourceBackground)
{
    Strip colour(dc, {0x00FF00, 0x123456, 0x00FF00}, false);
    // The background colour of the source DC decides here, not that of the destination. Pixels
    // equal to it become 1 bits, read back as white, and the others become black.
    SetBkColor(colour.dc, RGB(0, 255, 0));
    HBITMAP mono = CreateBitmap(3, 1, 1, 1, nullptr);
    HDC m = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(m, mono);
    BitBlt(m, 0, 0, 3, 1, colour.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(m, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(m, 1, 0), RGB(0, 0, 0));
    SelectObject(m, old);
    DeleteObject(mono);
    DeleteDC(m);
}

TEST_F(BlitTest, Rop3CodesAndOverlappingBlits)
{
    fill_noise();
    auto before = pixels();
    Strip s(dc, std::vector<std::uint32_t>(16, 0x5A3C0F), false);
    BitBlt(dc, 3, 3, 16, 1, s.dc, 0, 0, SRCINVERT);
    EXPECT_EQ(px(3, 3), before[3 * W + 3] ^ 0x5A3C0F);
    // The same XOR applied twice cancels out, so the whole surface must match the snapshot,
    // including the pixels outside the strip.
    BitBlt(dc, 3, 3, 16, 1, s.dc, 0, 0, SRCINVERT);
    EXPECT_EQ(pixels(), before);
    // This code uses no source, so a null source DC has to be accepted.
    BitBlt(dc, 0, 0, W, H, nullptr, 0, 0, DSTINVERT);
    EXPECT_EQ(px(5, 5), ~before[5 * W + 5] & 0xFFFFFF);
    BitBlt(dc, 0, 0, 4, 1, s.dc, 0, 0, SRCAND);
    BitBlt(dc, 0, 1, 4, 1, s.dc, 0, 0, SRCPAINT);
    // Rows 0 and 1 were inverted just before, so the expected values combine the strip with the
    // inverted snapshot. The mask drops the top byte that ~ sets, because pixels hold 24 bits.
    EXPECT_EQ(px(0, 0), (~before[0] & 0xFFFFFF) & 0x5A3C0F);
    EXPECT_EQ(px(0, 1), (~before[W] & 0xFFFFFF) | 0x5A3C0F);

    // Scrolling within one surface reads the source before writing.
    fill_noise();
    before = pixels();
    BitBlt(dc, 1, 0, W - 1, H, dc, 0, 0, SRCCOPY);
    // The picture moves right by one, so column 10 holds the old column 9. Copying left to right
    // in place would instead smear column 0 over the whole row.
    EXPECT_EQ(px(10, 7), before[7 * W + 9]);
    EXPECT_EQ(px(W - 1, 7), before[7 * W + W - 2]);
}

TEST_F(BlitTest, StretchModesOnATwoToOneReduction)
{
    constexpr std::uint32_t B = 0x000000, Wt = 0xFFFFFF;
    struct Case {
        int mode;
        std::vector<std::uint32_t> src;
        std::vector<std::uint32_t> expect;
    };
    // Each target pixel covers two source pixels. BLACKONWHITE ANDs them, so white with black
    // gives black; WHITEONBLACK ORs them; COLORONCOLOR keeps the first of the pair; HALFTONE
    // averages each channel. 0x204060 with 0x406080 gives 0x305070, and black with white gives
    // 127.5, rounded up to 0x80.
    const Case cases[] = {
        {BLACKONWHITE, {Wt, B, Wt, Wt, B, B, Wt, Wt}, {B, Wt, B, Wt}},
        {WHITEONBLACK, {Wt, B, B, B, B, B, Wt, Wt}, {Wt, B, B, Wt}},
        {COLORONCOLOR, {Wt, B, B, Wt, Wt, Wt, B, B}, {Wt, B, Wt, B}},
        {HALFTONE, {Wt, B, B, B, Wt, Wt, 0x204060, 0x406080}, {0x808080, B, Wt, 0x305070}},
    };
    for (const auto& c : cases) {
        Strip s(dc, c.src, false);
        // A grey that no case expects, so that a blit running past its four pixels shows up at
        // column 4.
        fill(0x777777);
        SetStretchBltMode(dc, c.mode);
        ASSERT_TRUE(StretchBlt(dc, 0, 0, 4, 1, s.dc, 0, 0, 8, 1, SRCCOPY));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(px(i, 0), c.expect[static_cast<std::size_t>(i)]) << "mode " << c.mode << " pixel " << i;
        EXPECT_EQ(px(4, 0), 0x777777u);
    }
    // Bilevel tiles: BLACKONWHITE keeps thin black lines of a 1-bit source.
    Strip mono(dc, {Wt, Wt, Wt, B, Wt, Wt, Wt, Wt}, true);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 255));
    SetStretchBltMode(dc, BLACKONWHITE);
    // Eight pixels shrink to two, four to each. The first group holds a single black pixel and
    // turns black as a whole; the second is all white.
    StretchBlt(dc, 0, 2, 2, 1, mono.dc, 0, 0, 8, 1, SRCCOPY);
    EXPECT_EQ(px(0, 2), B);
    EXPECT_EQ(px(1, 2), Wt);
    // Enlargement and mirroring.
    Strip s(dc, {0x010101, 0x020202}, false);
    StretchBlt(dc, 0, 4, 4, 1, s.dc, 0, 0, 2, 1, SRCCOPY);
    EXPECT_EQ(px(1, 4), 0x010101u);
    EXPECT_EQ(px(2, 4), 0x020202u);
    // A width of -4 starting at x 4 covers columns 0 to 3 and mirrors the picture, so the second
    // source pixel comes out on the left.
    StretchBlt(dc, 4, 5, -4, 1, s.dc, 0, 0, 2, 1, SRCCOPY);
    EXPECT_EQ(px(0, 5), 0x020202u);
    EXPECT_EQ(px(3, 5), 0x010101u);
}

TEST_F(BlitTest, StretchDIBitsReadsBottomUpRowsAndReturnsScanLines)
{
    // 2 x 2, 24 bpp, bottom-up: the first stored row is the bottom one.
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = 2;
    bmi.bmiHeader.biHeight = 2;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 24;
    const BYTE bits[16] = {0, 0, 255, 0, 255, 0, 0, 0,  // bottom: red, green (+2 pad)
                           255, 0, 0, 255, 255, 255, 0, 0};  // top: blue, white
    // The result counts source rows, 2, and not the 4 rows drawn. Each source pixel fills a 2 by 2
    // block, so the stored first row shows at the bottom.
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 4, 4, 0, 0, 2, 2, bits, &bmi, DIB_RGB_COLORS, SRCCOPY), 2);
    EXPECT_EQ(px(0, 0), 0x0000FFu);
    EXPECT_EQ(px(3, 0), 0xFFFFFFu);
    EXPECT_EQ(px(0, 3), 0xFF0000u);
    EXPECT_EQ(px(3, 3), 0x00FF00u);

    // 1-bit DIB with a colour table; a top-down one (negative height).
    struct {
        // The colour table has to follow the header directly, because the struct is passed as a
        // BITMAPINFO through a cast.
        BITMAPINFOHEADER h;
        RGBQUAD colours[2];
    } mono{};
    mono.h = bmi.bmiHeader;
    mono.h.biBitCount = 1;
    mono.h.biHeight = -1;
    // RGBQUAD lists blue, green, red, so entry 0 is dark red, 0x800000, and entry 1 is dark blue.
    mono.colours[0] = RGBQUAD{0, 0, 0x80, 0};
    mono.colours[1] = RGBQUAD{0x80, 0, 0, 0};
    // The leftmost pixel is the highest bit. 0x40 is 01000000 in binary, so the first pixel takes
    // entry 0 and the second entry 1.
    const BYTE row[4] = {0x40, 0, 0, 0};  // 0 1
    EXPECT_EQ(StretchDIBits(dc, 10, 10, 2, 1, 0, 0, 2, 1, row, reinterpret_cast<BITMAPINFO*>(&mono), DIB_RGB_COLORS,
                            SRCCOPY),
              1);
    EXPECT_EQ(px(10, 10), 0x800000u);
    EXPECT_EQ(px(11, 10), 0x000080u);
    // A bad header draws nothing.
    BITMAPINFO bad = bmi;
    bad.bmiHeader.biBitCount = 7;
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 2, 2, 0, 0, 2, 2, bits, &bad, DIB_RGB_COLORS, SRCCOPY), 0);
}

TEST_F(BlitTest, GetDIBitsAndCreateDIBitmapRoundTrip)
{
    fill_noise();
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    SelectObject(dc, old_bitmap);  // read while selected nowhere
    // With no buffer and a bit count of 0, the call fills in the header to describe the bitmap and
    // copies no pixels.
    ASSERT_NE(GetDIBits(screen, bitmap, 0, 0, nullptr, &bmi, DIB_RGB_COLORS), 0);
    EXPECT_EQ(bmi.bmiHeader.biWidth, W);
    EXPECT_EQ(bmi.bmiHeader.biHeight, H);
    EXPECT_EQ(bmi.bmiHeader.biBitCount, 32);
    for (WORD bpp : {WORD(24), WORD(32)}) {
        bmi.bmiHeader.biBitCount = bpp;
        // Rows are padded to whole 32-bit units. At 24 bits and 64 pixels that is (1536 + 31) / 32
        // = 48 units, or 192 bytes a row.
        std::vector<BYTE> bits(static_cast<std::size_t>(((W * bpp + 31) / 32) * 4 * H));
        ASSERT_EQ(GetDIBits(screen, bitmap, 0, H, bits.data(), &bmi, DIB_RGB_COLORS), H);
        HBITMAP copy = CreateDIBitmap(screen, &bmi.bmiHeader, CBM_INIT, bits.data(), &bmi, DIB_RGB_COLORS);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(gdi_bitmap_surface(copy)->pixels, surface->pixels) << bpp;
        DeleteObject(copy);
    }
    SelectObject(dc, bitmap);
}

TEST_F(BlitTest, BitmapsLiveInOneDcAtATime)
{
    HDC other = CreateCompatibleDC(dc);
    // The bitmap is still selected into dc, so a second DC is refused it and gets a null result.
    EXPECT_EQ(SelectObject(other, bitmap), nullptr);
    EXPECT_FALSE(DeleteObject(bitmap));  // still selected
    // Selecting returns the object that was there before. Once the bitmap has left dc, the other
    // DC may take it.
    HGDIOBJ back = SelectObject(dc, old_bitmap);
    EXPECT_EQ(back, reinterpret_cast<HGDIOBJ>(bitmap));
    HGDIOBJ prev = SelectObject(other, bitmap);
    EXPECT_NE(prev, nullptr);
    SelectObject(other, prev);
    SelectObject(dc, bitmap);
    DeleteDC(other);
    BITMAP bm{};
    EXPECT_EQ(GetObjectA(bitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmWidth, W);
    EXPECT_EQ(bm.bmHeight, H);
    EXPECT_EQ(bm.bmBitsPixel, 32);
}

// BITMAPINFO with room for a full 256-entry colour table.
struct BigInfo {
    BITMAPINFOHEADER header{};
    RGBQUAD colours[256]{};
    // Works because the header and the table lie next to each other, in the layout a BITMAPINFO
    // with a longer table would have.
    BITMAPINFO* get() { return reinterpret_cast<BITMAPINFO*>(this); }
};

// Gives the surface's own 0xRRGGBB form, so table entries compare directly with pixels.
std::uint32_t quad_pixel(const RGBQUAD& q) { return (q.rgbRed << 16) | (q.rgbGreen << 8) | q.rgbBlue; }

TEST_F(BlitTest, GetDIBitsAtFourAndEightBitsGivesAColourTable)
{
    // Table colours come back exactly; others take the nearest entry.
    const std::uint32_t exact[] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x808080};
    for (int x = 0; x < W; ++x)
        for (int y = 0; y < H; ++y)
            surface->at(x, y) = exact[(x + y) % 6];
    // This pixel was white, entry (5 + 5) % 6 = 4. The new colour is in no table entry asked for
    // here, so it has to come back as plain red.
    surface->at(5, 5) = 0xF01010;  // near red
    SelectObject(dc, old_bitmap);
    for (WORD bpp : {WORD(4), WORD(8)}) {
        BigInfo info;
        info.header.biSize = 40;
        info.header.biWidth = W;
        info.header.biHeight = H;
        info.header.biPlanes = 1;
        info.header.biBitCount = bpp;
        std::size_t stride = ((W * bpp + 31) / 32) * 4;
        // Without a buffer the header and the table are filled in.
        ASSERT_NE(GetDIBits(screen, bitmap, 0, H, nullptr, info.get(), DIB_RGB_COLORS), 0);
        EXPECT_EQ(info.header.biSizeImage, stride * H);
        std::vector<BYTE> bits(stride * H);
        ASSERT_EQ(GetDIBits(screen, bitmap, 0, H, bits.data(), info.get(), DIB_RGB_COLORS), H) << bpp;
        // Finds the table index stored for a pixel. The height is positive, so row y lies at H - 1
        // - y; at 4 bits the even column is in the high half of its byte and the odd one in the
        // low half.
        auto index = [&](int x, int y) {
            const BYTE* row = bits.data() + stride * static_cast<std::size_t>(H - 1 - y);
            return bpp == 8 ? row[x] : (row[x / 2] >> ((x & 1) ? 0 : 4)) & 0xF;
        };
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                std::uint32_t want = (x == 5 && y == 5) ? 0xFF0000 : exact[(x + y) % 6];
                ASSERT_EQ(quad_pixel(info.colours[index(x, y)]), want) << bpp << " at " << x << "," << y;
            }
        HBITMAP copy = CreateDIBitmap(screen, &info.header, CBM_INIT, bits.data(), info.get(), DIB_RGB_COLORS);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(gdi_bitmap_surface(copy)->at(7, 3), exact[(7 + 3) % 6]);
        DeleteObject(copy);
    }

    // At 8 bits a logical palette selected into the DC gives the table.
    struct {
        LOGPALETTE lp;
        // LOGPALETTE has room for one entry; this member supplies the storage for the second,
        // directly behind it.
        PALETTEENTRY more[1];
    } pal{{0x300, 2, {{0, 0, 0, 0}}}, {{200, 100, 50, 0}}};
    HPALETTE palette = CreatePalette(&pal.lp);
    // The palette goes into screen because that is the DC handed to GetDIBits below.
    HPALETTE before = SelectPalette(screen, palette, FALSE);
    BigInfo info;
    // The negative height asks for top-down rows, which makes bits[0] the top left pixel.
    info.header = BITMAPINFOHEADER{40, W, -H, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<BYTE> bits(static_cast<std::size_t>(W * H));
    ASSERT_EQ(GetDIBits(screen, bitmap, 0, H, bits.data(), info.get(), DIB_RGB_COLORS), H);
    // Entry 1 is 200, 100, 50, in hex C8, 64, 32. It comes from the palette, not from the colours
    // in the bitmap.
    EXPECT_EQ(quad_pixel(info.colours[1]), 0xC86432u);
    EXPECT_EQ(bits[0], 0);  // black, first row (top-down)
    SelectPalette(screen, before, FALSE);
    DeleteObject(palette);
    SelectObject(dc, bitmap);
}

TEST_F(BlitTest, DibSectionBitsAreSharedWithGdi)
{
    // An 8-bit bottom-up section with four colours.
    BigInfo info;
    info.header = BITMAPINFOHEADER{40, 6, 4, 1, 8, BI_RGB, 0, 0, 0, 4, 0};
    info.colours[0] = RGBQUAD{255, 255, 255, 0};  // white
    info.colours[1] = RGBQUAD{0, 0, 255, 0};      // red
    info.colours[2] = RGBQUAD{0, 255, 0, 0};      // green
    info.colours[3] = RGBQUAD{255, 0, 0, 0};      // blue
    void* raw = nullptr;
    HBITMAP section = CreateDIBSection(screen, info.get(), DIB_RGB_COLORS, &raw, nullptr, 0);
    ASSERT_NE(section, nullptr);
    ASSERT_NE(raw, nullptr);
    auto* bits = static_cast<BYTE*>(raw);
    const std::size_t stride = 8;  // 6 bytes padded to 4
    EXPECT_EQ(bits[0], 0);        // zero-filled

    // What the caller writes shows through GDI: the last stored row is the top.
    bits[3 * stride + 2] = 1;
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(mem, section);
    EXPECT_EQ(GetPixel(mem, 2, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(mem, 0, 0), RGB(255, 255, 255));

    // What GDI draws reaches the bits after GdiFlush, in table indices.
    RECT r{0, 3, 3, 4};
    HBRUSH green = CreateSolidBrush(RGB(0, 250, 0));  // nearest entry: green
    FillRect(mem, &r, green);
    // Written to the very row that GDI has just drawn in, before the flush. Both changes must
    // survive, so the flush may not overwrite the whole row.
    bits[0 * stride + 5] = 3;  // the caller writes meanwhile (bottom-right pixel)
    ASSERT_TRUE(GdiFlush());
    EXPECT_EQ(bits[0], 2);
    EXPECT_EQ(bits[2], 2);
    EXPECT_EQ(bits[3], 0);
    EXPECT_EQ(bits[5], 3);
    EXPECT_EQ(bits[3 * stride + 2], 1);
    EXPECT_EQ(GetPixel(mem, 5, 3), RGB(0, 0, 255));
    // The brush was (0,250,0). Reading 255 back shows that the surface took over the table's
    // colour, so it agrees with the stored index.
    EXPECT_EQ(GetPixel(mem, 1, 3), RGB(0, 255, 0));  // the surface holds table colours

    // Blitting out of the section reads its pixels.
    BitBlt(dc, 10, 10, 6, 4, mem, 0, 0, SRCCOPY);
    EXPECT_EQ(px(12, 10), 0xFF0000u);

    DIBSECTION ds{};
    ASSERT_EQ(GetObjectA(section, sizeof ds, &ds), static_cast<int>(sizeof ds));
    EXPECT_EQ(ds.dsBm.bmBits, raw);
    EXPECT_EQ(ds.dsBm.bmBitsPixel, 8);
    EXPECT_EQ(ds.dsBm.bmWidthBytes, 8);
    EXPECT_EQ(ds.dsBmih.biHeight, 4);
    BigInfo back;
    back.header = BITMAPINFOHEADER{40, 6, 4, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<BYTE> copy(stride * 4);
    ASSERT_EQ(GetDIBits(screen, section, 0, 4, copy.data(), back.get(), DIB_RGB_COLORS), 4);
    // The same size, depth and table give the same bytes, padding included, so the whole buffers
    // can be compared.
    EXPECT_EQ(std::memcmp(copy.data(), bits, copy.size()), 0);
    EXPECT_EQ(quad_pixel(back.colours[3]), 0x0000FFu);

    // The section has to leave the memory DC before it can be deleted, as with other bitmaps. Its
    // bits go with it, so raw and bits must not be used after that.
    SelectObject(mem, old);
    DeleteObject(green);
    DeleteDC(mem);
    EXPECT_TRUE(DeleteObject(section));

    // A 32-bit top-down section: the bits are the surface's own layout.
    BITMAPINFO info32{};
    info32.bmiHeader = BITMAPINFOHEADER{40, 2, -2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    HBITMAP s32 = CreateDIBSection(nullptr, &info32, DIB_RGB_COLORS, &raw, nullptr, 0);
    ASSERT_NE(s32, nullptr);
    // Rows are top-down and 2 pixels wide, so element 1 is the pixel at (1,0). No flush is needed
    // before the surface shows it.
    static_cast<std::uint32_t*>(raw)[1] = 0x123456;
    EXPECT_EQ(gdi_bitmap_surface(s32)->at(1, 0), 0x123456u);
    DeleteObject(s32);

    // Bad requests make nothing.
    int dummy = 0;
    // A section handle is not accepted, and a refused call also resets raw, which until now held
    // the address of the deleted bitmap's bits.
    EXPECT_EQ(CreateDIBSection(screen, &info32, DIB_RGB_COLORS, &raw, &dummy, 0), nullptr);
    EXPECT_EQ(raw, nullptr);
    info32.bmiHeader.biBitCount = 7;
    EXPECT_EQ(CreateDIBSection(screen, &info32, DIB_RGB_COLORS, &raw, nullptr, 0), nullptr);
}

}  // namespace
