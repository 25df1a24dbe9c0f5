// DC state, stock objects, device capabilities, window and screen DCs,
// palettes, metafiles and PNG output.
#include <cstring>
#include <fstream>

#include "tests/platform/gdi_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using DcTest = GdiSurfaceTest;

// Exercises the GDI layer by making calls on the fixture's DCs and then reading back pixels,
// handles, modes and return values. Every test gets a fresh fixture, so modes left changed by one
// do not reach the next. The metafile tests send the same scene function once straight to the
// memory DC and once to a recording DC, then compare playback with the direct pixels. Before such
// a comparison the surface must be put back to its starting pixels, because inverting modes depend
// on what is already there.
TEST_F(DcTest, SaveAndRestoreBringBackStateAndObjects)
{
    HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    int level = SaveDC(dc);
    EXPECT_EQ(level, 1);
    SelectObject(dc, red);
    SetROP2(dc, R2_NOTXORPEN);
    SetTextAlign(dc, TA_BOTTOM | TA_CENTER);
    SetBkMode(dc, TRANSPARENT);
    // This second save captures the modes set so far, so the two restores below can be told apart:
    // one undoes only the text colour, the other everything.
    SaveDC(dc);
    SetTextColor(dc, RGB(1, 2, 3));
    // A negative argument counts back from the newest save, so -1 pops only the second one. The
    // raster mode was set before that save and stays.
    EXPECT_TRUE(RestoreDC(dc, -1));
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
    EXPECT_EQ(GetROP2(dc), R2_NOTXORPEN);
    // A positive argument names the level SaveDC returned. Restoring level 1 brings back the
    // defaults and the black pen, which also deselects the red pen before it is deleted.
    EXPECT_TRUE(RestoreDC(dc, level));
    EXPECT_EQ(GetROP2(dc), R2_COPYPEN);
    EXPECT_EQ(GetTextAlign(dc), TA_LEFT | TA_TOP);
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), reinterpret_cast<HGDIOBJ>(bitmap));
    EXPECT_FALSE(RestoreDC(dc, 1));  // nothing saved any more
    EXPECT_EQ(SetROP2(dc, 99), 0);   // invalid modes are refused
    DeleteObject(red);
}

TEST_F(DcTest, StockObjectsSurviveDeletion)
{
    for (int i : {WHITE_BRUSH, LTGRAY_BRUSH, BLACK_BRUSH, NULL_BRUSH, WHITE_PEN, BLACK_PEN, NULL_PEN, SYSTEM_FONT,
                  DEFAULT_PALETTE}) {
        HGDIOBJ h = GetStockObject(i);
        ASSERT_NE(h, nullptr) << i;
        // Deleting a stock object reports success but does nothing: the same handle comes back
        // afterwards and still has a type.
        EXPECT_TRUE(DeleteObject(h));
        EXPECT_EQ(GetStockObject(i), h);
        EXPECT_NE(GetObjectType(h), 0u);
    }
    LOGBRUSH lb{};
    GetObjectA(GetStockObject(LTGRAY_BRUSH), sizeof lb, &lb);
    EXPECT_EQ(lb.lbColor, RGB(192, 192, 192));
    // A deleted pen still selected falls back to the default black pen.
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    // The red pen is deleted while selected, so the line from (0,0) shows which pen the DC really
    // uses: a black pixel means the fallback, a red one the old pen.
    SelectObject(dc, pen);
    DeleteObject(pen);
    MoveToEx(dc, 0, 0, nullptr);
    LineTo(dc, 3, 0);
    EXPECT_EQ(px(0, 0), 0u);
    EXPECT_EQ(GetObjectType(pen), 0u);
}

TEST_F(DcTest, ScreenCapabilities)
{
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 1024);
    EXPECT_EQ(GetDeviceCaps(screen, VERTRES), 768);
    // The width in millimetres follows from the resolution: 1024 pixels * 25.4 / 96 is 270.9,
    // rounded to 271.
    EXPECT_EQ(GetDeviceCaps(screen, HORZSIZE), 271);
    EXPECT_EQ(GetDeviceCaps(screen, TECHNOLOGY), DT_RASDISPLAY);
    EXPECT_EQ(GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE, 0);
    EXPECT_NE(GetDeviceCaps(screen, RASTERCAPS) & RC_STRETCHDIB, 0);
    EXPECT_EQ(GetDeviceCaps(screen, SIZEPALETTE), 0);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(dc, PLANES), 1);
}

TEST_F(DcTest, WindowDcDrawsAtItsOriginInsideItsClip)
{
    auto window = std::make_shared<gdi::Surface>(40, 30, 0xFFFFFF);
    // The origin and the clip are both given in surface coordinates, while drawing calls on the DC
    // count from the origin.
    HDC w = gdi_create_window_dc(window, POINT{10, 5}, RECT{10, 5, 30, 20});
    ASSERT_NE(w, nullptr);
    SelectObject(w, GetStockObject(BLACK_BRUSH));
    // The rectangle overshoots the clip on every side, so exactly the clip area must turn black
    // and the rest of the surface stay white.
    Rectangle(w, -5, -5, 100, 100);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            bool inside = x >= 10 && x < 30 && y >= 5 && y < 20;
            ASSERT_EQ(window->at(x, y), inside ? 0u : 0xFFFFFFu) << x << "," << y;
        }
    RECT clip;
    GetClipBox(w, &clip);
    // The clip box is reported relative to the origin: {10,5,30,20} less (10,5) gives {0,0,20,15}.
    EXPECT_EQ(clip, (RECT{0, 0, 20, 15}));
    EXPECT_EQ(GetPixel(w, 0, 0), RGB(0, 0, 0));
    // DC x 25 is surface x 35, which is on the surface but past the clip's right edge at 30, so
    // there is no colour to read.
    EXPECT_EQ(GetPixel(w, 25, 0), CLR_INVALID);
    EXPECT_TRUE(gdi_release_window_dc(w));
    EXPECT_FALSE(gdi_release_window_dc(dc));  // memory DCs are deleted with DeleteDC
}

TEST_F(DcTest, PalettesKeepTheirResults)
{
    // LOGPALETTE declares a single entry, so this struct repeats its layout with room for three
    // and is cast when passed on.
    struct {
        WORD version, count;
        PALETTEENTRY entries[3];
    } lp{0x300, 3, {{255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}}};
    HPALETTE pal = CreatePalette(reinterpret_cast<LOGPALETTE*>(&lp));
    ASSERT_NE(pal, nullptr);
    HPALETTE old = SelectPalette(dc, pal, FALSE);
    EXPECT_EQ(reinterpret_cast<HGDIOBJ>(old), GetStockObject(DEFAULT_PALETTE));
    EXPECT_EQ(RealizePalette(dc), 3u);
    // (10,240,3) is closest to pure green, the second entry, hence index 1.
    EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(10, 240, 3)), 1u);
    PALETTEENTRY sys[256];
    EXPECT_EQ(GetSystemPaletteEntries(dc, 0, 256, sys), 256u);
    EXPECT_EQ(sys[0].peRed, 0);
    EXPECT_EQ(sys[255].peRed, 255);
    HPALETTE half = CreateHalftonePalette(dc);
    // With a null buffer and a count of zero the call returns the number of entries in the palette
    // instead of copying them.
    EXPECT_EQ(GetPaletteEntries(half, 0, 0, nullptr), 256u);
    SelectPalette(dc, half, TRUE);
    // SelectPalette returns the palette it replaces. Putting the old one back here leaves neither
    // created palette selected when they are deleted.
    EXPECT_EQ(reinterpret_cast<HGDIOBJ>(SelectPalette(dc, old, FALSE)), reinterpret_cast<HGDIOBJ>(half));
    DeleteObject(pal);
    DeleteObject(half);
    // PALETTERGB colours draw as plain RGB.
    SetPixel(dc, 0, 0, PALETTERGB(1, 2, 3));
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(1, 2, 3));
    // Only the version differs in kind from the accepted palette above: 0x200 instead of 0x300
    // makes creation fail.
    LOGPALETTE bad{0x200, 1, {{0, 0, 0, 0}}};
    EXPECT_EQ(CreatePalette(&bad), nullptr);
}

// Draws a little scene: pens, brushes, fonts, text, blits, inverting modes.
void draw_scene(HDC h, HDC picture)
{
    HPEN pen = CreatePen(PS_SOLID, 3, RGB(200, 0, 0));
    HBRUSH brush = CreateHatchBrush(HS_CROSS, RGB(0, 0, 200));
    // The escapement of 900 is in tenths of a degree, so the text runs straight up.
    HFONT font = CreateFontA(12, 6, 900, 900, FW_BOLD, 0, 1, 0, ANSI_CHARSET, 0, 0, 0, 0, "Courier New");
    HGDIOBJ op = SelectObject(h, pen), ob = SelectObject(h, brush), of = SelectObject(h, font);
    Rectangle(h, 2, 2, 30, 20);
    // R2_NOT inverts whatever lies under the line, so the result depends on the earlier pixels and
    // on the drawing order.
    SetROP2(h, R2_NOT);
    MoveToEx(h, 0, 40, nullptr);
    LineTo(h, 60, 5);
    SetROP2(h, R2_COPYPEN);
    SetTextAlign(h, TA_BOTTOM | TA_CENTER);
    SetTextColor(h, RGB(0, 128, 0));
    SetBkMode(h, TRANSPARENT);
    TextOutA(h, 40, 40, "Eave", 4);
    RECT r{45, 2, 60, 10};
    FillRect(h, &r, static_cast<HBRUSH>(static_cast<void*>(brush)));
    BitBlt(h, 5, 25, 10, 10, picture, 0, 0, SRCCOPY);
    StretchBlt(h, 20, 25, 10, 5, picture, 0, 0, 10, 10, NOTSRCCOPY);
    // The radials point from the centre (40,30) to the right and to the top; counterclockwise
    // between them lies the upper right quarter.
    Pie(h, 30, 20, 50, 40, 50, 30, 40, 20);
    // Only the objects are put back, so that the created ones can be deleted. Text colour,
    // alignment and background mode stay changed on the DC.
    SelectObject(h, op);
    SelectObject(h, ob);
    SelectObject(h, of);
    DeleteObject(pen);
    DeleteObject(brush);
    DeleteObject(font);
}

TEST_F(DcTest, PlayedMetafileGivesTheSamePixelsAsDrawingDirectly)
{
    HDC picture = CreateCompatibleDC(screen);
    HBITMAP pbm = CreateCompatibleBitmap(screen, 10, 10);
    HGDIOBJ pold = SelectObject(picture, pbm);
    for (int i = 0; i < 10; ++i)
        SetPixel(picture, i, i, RGB(255, 255, 0));

    fill_noise();
    // This copy of the noise is put back before each playback, as R2_NOT gives equal pixels only
    // over an equal background.
    auto start = pixels();
    draw_scene(dc, picture);
    auto direct = pixels();

    HDC meta = CreateEnhMetaFileA(dc, nullptr, nullptr, nullptr);
    ASSERT_NE(meta, nullptr);
    EXPECT_EQ(GetDeviceCaps(meta, HORZRES), GetDeviceCaps(dc, HORZRES));
    draw_scene(meta, picture);
    SIZE ext{};
    EXPECT_TRUE(GetTextExtentPoint32A(meta, "Eave", 4, &ext));
    HENHMETAFILE emf = CloseEnhMetaFile(meta);
    ASSERT_NE(emf, nullptr);

    // The picture's pixels were copied when recorded.
    SetPixel(picture, 0, 0, RGB(1, 1, 1));
    surface->pixels = start;
    // The scene draws its first rectangle before setting any raster mode. Matching the direct
    // pixels therefore requires playback to start from the default mode, not from the XOR mode set
    // here.
    SetROP2(dc, R2_XORPEN);
    ASSERT_TRUE(PlayEnhMetaFile(dc, emf, nullptr));
    EXPECT_EQ(pixels(), direct);
    // Playback leaves the DC's own state and objects as they were.
    EXPECT_EQ(GetROP2(dc), R2_XORPEN);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));

    // Played at an offset rectangle of the frame's size, the picture moves.
    surface->pixels = start;
    RECT at{3, 4, 3 + GetDeviceCaps(dc, HORZRES), 4 + GetDeviceCaps(dc, VERTRES)};
    SetROP2(dc, R2_COPYPEN);
    PlayEnhMetaFile(dc, emf, &at);
    // Point (10,2) lies on the top edge of the scene's rectangle; moved by (3,4) it must appear at
    // (13,6).
    EXPECT_EQ(px(3 + 10, 4 + 2), direct[2 * W + 10]);

    ENHMETAHEADER header{};
    EXPECT_EQ(GetEnhMetaFileHeader(emf, sizeof header, &header), sizeof header);
    EXPECT_EQ(header.szlDevice.cx, GetDeviceCaps(dc, HORZRES));
    EXPECT_TRUE(DeleteEnhMetaFile(emf));
    EXPECT_FALSE(DeleteEnhMetaFile(emf));
    EXPECT_EQ(CreateEnhMetaFileA(dc, "out.emf", nullptr, nullptr), nullptr);

    SelectObject(picture, pold);
    DeleteObject(pbm);
    DeleteDC(picture);
}

// A figure drawn at scale k: every coordinate, the wide pen and the font grow
// with k. Text and FillRect ignore the ROP2 mode; `figures_only` leaves them out.
void draw_scaled_scene(HDC h, int k, bool figures_only = false)
{
    HPEN wide = CreatePen(PS_SOLID, 3 * k, RGB(200, 0, 0));
    // This pen is one pixel wide at every k, so the scaled comparison also expects playback to
    // keep it at one pixel while the wide pen grows from 3 to 6.
    HPEN thin = CreatePen(PS_SOLID, 1, RGB(0, 0, 160));
    HBRUSH brush = CreateSolidBrush(RGB(0, 160, 0));
    // A negative height asks for the character height without internal leading, rather than the
    // cell height.
    HFONT font = CreateFontA(-6 * k, 3 * k, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    HGDIOBJ op = SelectObject(h, wide), ob = SelectObject(h, brush), of = SelectObject(h, font);
    Rectangle(h, 2 * k, 2 * k, 12 * k, 9 * k);
    SelectObject(h, thin);
    MoveToEx(h, 1 * k, 20 * k, nullptr);
    LineTo(h, 30 * k, 3 * k);
    Ellipse(h, 14 * k, 10 * k, 24 * k, 18 * k);
    POINT tri[3] = {{2 * k, 22 * k}, {10 * k, 12 * k}, {14 * k, 22 * k}};
    Polygon(h, tri, 3);
    Arc(h, 20 * k, 2 * k, 30 * k, 10 * k, 30 * k, 6 * k, 25 * k, 2 * k);
    if (!figures_only) {
        SetBkMode(h, TRANSPARENT);
        SetTextColor(h, RGB(90, 0, 90));
        TextOutA(h, 17 * k, 19 * k, "Ab", 2);
        RECT r{26 * k, 12 * k, 31 * k, 22 * k};
        FillRect(h, &r, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    SelectObject(h, op);
    SelectObject(h, ob);
    SelectObject(h, of);
    DeleteObject(wide);
    DeleteObject(thin);
    DeleteObject(brush);
    DeleteObject(font);
}

TEST_F(DcTest, PlayedMetafileMapsItsFrameOntoTheRectangle)
{
    // The frame is given in hundredths of a millimetre: half the surface at 96 dpi.
    auto himetric = [](int px) { return (px * 2540 + 48) / 96; };
    // Adding 48, half the divisor, rounds to the nearest unit: 32 pixels become 81328 / 96 = 847.
    RECT frame{0, 0, himetric(W / 2), himetric(H / 2)};
    HDC meta = CreateEnhMetaFileA(dc, nullptr, &frame, nullptr);
    ASSERT_NE(meta, nullptr);
    draw_scaled_scene(meta, 1);
    HENHMETAFILE emf = CloseEnhMetaFile(meta);
    ASSERT_NE(emf, nullptr);

    // The frame covers 32 by 24 pixels, so the first case plays it at its own size and the second
    // at twice that.
    struct Case {
        int k;
        RECT at;
    } cases[] = {{1, {0, 0, W / 2, H / 2}}, {2, {0, 0, W, H}}};
    for (const Case& c : cases) {
        fill(0xFFFFFF);
        draw_scaled_scene(dc, c.k);
        auto direct = pixels();
        fill(0xFFFFFF);
        ASSERT_TRUE(PlayEnhMetaFile(dc, emf, &c.at));
        EXPECT_EQ(count_changed(direct), 0) << "scale " << c.k;
    }

    // Scaled playback keeps inverting modes exact: figures played twice in
    // R2_NOT (wide pens, fills, arcs) give every pixel back.
    HDC inverting = CreateEnhMetaFileA(dc, nullptr, &frame, nullptr);
    // The mode is recorded with the figures, and the scene never sets one itself, so every figure
    // is played back inverted.
    SetROP2(inverting, R2_NOT);
    draw_scaled_scene(inverting, 1, true);
    HENHMETAFILE twice = CloseEnhMetaFile(inverting);
    fill_noise();
    auto noise = pixels();
    RECT whole{0, 0, W, H};
    PlayEnhMetaFile(dc, twice, &whole);
    // Without this check a playback that drew nothing would also pass the final comparison with
    // the noise.
    EXPECT_GT(count_changed(noise), 0);
    PlayEnhMetaFile(dc, twice, &whole);
    EXPECT_EQ(count_changed(noise), 0);
    DeleteEnhMetaFile(twice);

    // Played into a smaller rectangle, the picture shrinks into it.
    fill(0xFFFFFF);
    auto blank = pixels();
    // The target is 16 by 12 pixels, half the frame in each direction, and one extra pixel is
    // allowed at the right and bottom.
    RECT small{4, 4, 4 + W / 4, 4 + H / 4};
    ASSERT_TRUE(PlayEnhMetaFile(dc, emf, &small));
    RECT box = changed_box(blank);
    EXPECT_GE(box.left, small.left);
    EXPECT_GE(box.top, small.top);
    EXPECT_LE(box.right, small.right + 1);
    EXPECT_LE(box.bottom, small.bottom + 1);
    // An empty change box is {64,48,0,0}, which passes all four bounds above, so this line proves
    // that something was drawn.
    EXPECT_GT(count_changed(blank), 0);
    DeleteEnhMetaFile(emf);
}

TEST_F(DcTest, WritesAPngOfASurface)
{
    TempDir dir;
    Rectangle(dc, 1, 1, 20, 20);
    std::string path = dir.file("surface.png");
    std::string error;
    ASSERT_TRUE(gdi::write_png(dc, path, &error)) << error;
    std::string bytes = read_file(path);
    ASSERT_GT(bytes.size(), 8u);
    // The PNG signature is eight bytes long and has a non-text byte before the letters, hence the
    // offset of 1.
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    // The directory does not exist, so writing must fail and leave a message in the error string.
    EXPECT_FALSE(gdi::write_png(*surface, dir.file("missing/dir/x.png"), &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
