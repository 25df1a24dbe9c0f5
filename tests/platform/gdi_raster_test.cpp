// Lines, shapes and raster operations on memory surfaces.
#include <functional>
#include <string>

#include "platform/user.h"
#include "tests/platform/gdi_fixture.h"

namespace {

// Surface pixels read back through px() are 0xRRGGBB, while GDI calls take a COLORREF with red in
// the low byte. That is why RGB(255, 0, 0) is expected back as 0xFF0000. Black and white read the
// same in both layouts.
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;

using RasterTest = GdiSurfaceTest;

// The end pixel is left out of the drawing, yet the current position still moves onto it, so a
// chain of LineTo calls joins without gaps or pixels drawn twice.
TEST_F(RasterTest, LineToLeavesOutTheEndPixel)
{
    MoveToEx(dc, 2, 2, nullptr);
    LineTo(dc, 10, 2);
    for (int x = 2; x < 10; ++x)
        EXPECT_EQ(px(x, 2), kBlack) << x;
    EXPECT_EQ(px(10, 2), kWhite);
    POINT pos;
    GetCurrentPositionEx(dc, &pos);
    EXPECT_EQ(pos.x, 10);

    auto before = pixels();
    MoveToEx(dc, 20, 20, nullptr);
    LineTo(dc, 28, 25);  // x-major: one pixel per column, end left out
    // Columns 20 to 27 take one pixel each, which makes 8. A line that filled the vertical steps
    // as well would change more.
    EXPECT_EQ(count_changed(before), 8);
    EXPECT_EQ(px(20, 20), kBlack);
    EXPECT_EQ(px(28, 25), kWhite);

    // A dot is a line from the pixel to the pixel one to the right.
    before = pixels();
    MoveToEx(dc, 40, 40, nullptr);
    LineTo(dc, 41, 40);
    EXPECT_EQ(count_changed(before), 1);
    EXPECT_EQ(px(40, 40), kBlack);
}

// Each side leaves out its end pixel and the next side starts there, so every corner is inverted
// once. A corner drawn by both sides would be inverted twice and look untouched, which R2_NOT over
// noise makes visible.
TEST_F(RasterTest, FourLinesInRopNotInvertEveryRingPixelOnce)
{
    fill_noise();
    auto before = pixels();
    SetROP2(dc, R2_NOT);
    MoveToEx(dc, 5, 5, nullptr);
    LineTo(dc, 20, 5);
    LineTo(dc, 20, 15);
    LineTo(dc, 5, 15);
    LineTo(dc, 5, 5);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            bool ring = ((y == 5 || y == 15) && x >= 5 && x <= 20) || ((x == 5 || x == 20) && y >= 5 && y <= 15);
            std::uint32_t was = before[static_cast<std::size_t>(y * W + x)];
            // Inverting also sets the top byte, which holds no colour, so the mask cuts the
            // expected value back to 24 bits.
            ASSERT_EQ(px(x, y), ring ? (~was & 0xFFFFFF) : was) << x << "," << y;
        }
}

struct Figure {
    const char* name;
    std::function<void(HDC)> draw;
};

// The three modes amount to an XOR of the pixel with a value that does not depend on it, so a
// second identical drawing cancels the first. With R2_XORPEN and the pen's green of 0x78, a noise
// value of 0x12 becomes 0x6A and then 0x12 again. This holds only if both passes touch the same
// pixels with the same colours, dash pattern and hatch included.
TEST_F(RasterTest, FiguresDrawnTwiceInInvertingModesRestoreTheSurface)
{
    const POINT star[] = {{30, 2}, {40, 40}, {10, 15}, {50, 15}, {20, 40}};
    const POINT path[] = {{3, 3}, {60, 10}, {5, 44}, {58, 40}, {30, 1}};
    // The lambdas for polygon and polyline hold star and path by reference, so the list must not
    // outlive those arrays. The thin line sets its own start point, because the second pass would
    // otherwise begin where the first one ended.
    std::vector<Figure> figures = {
        {"thin line", [](HDC h) { MoveToEx(h, 1, 1, nullptr); LineTo(h, 60, 37); }},
        {"rectangle", [](HDC h) { Rectangle(h, 4, 4, 40, 30); }},
        {"polygon", [&](HDC h) { Polygon(h, star, 5); }},
        {"polyline", [&](HDC h) { Polyline(h, path, 5); }},
        {"ellipse", [](HDC h) { Ellipse(h, 3, 3, 50, 40); }},
        {"circle r4", [](HDC h) { Ellipse(h, 16, 16, 25, 25); }},
        {"arc", [](HDC h) { Arc(h, 2, 2, 60, 44, 60, 10, 2, 40); }},
        {"pie", [](HDC h) { Pie(h, 2, 2, 60, 44, 2, 40, 60, 10); }},
        {"chord", [](HDC h) { Chord(h, 2, 2, 60, 44, 40, 0, 0, 30); }},
        {"text box", [](HDC h) { RECT r{5, 5, 30, 20}; InvertRect(h, &r); }},
        {"focus rect", [](HDC h) { RECT r{5, 5, 30, 20}; DrawFocusRect(h, &r); }},
    };
    struct PenCase {
        const char* name;
        int style, width;
        int bk_mode;
    };
    // Width 0 and 1 take the one-pixel path, where dash styles apply. Widths 7 and 4 cover wide
    // pens with and without a middle pixel.
    const PenCase pens[] = {{"thin", PS_SOLID, 0, OPAQUE},
                            {"dotted transparent", PS_DOT, 0, TRANSPARENT},
                            {"dashed opaque", PS_DASH, 1, OPAQUE},
                            {"wide", PS_SOLID, 7, OPAQUE},
                            {"wide even", PS_SOLID, 4, OPAQUE}};
    HBRUSH brush = CreateSolidBrush(RGB(10, 200, 30));
    HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(200, 10, 30));
    for (int rop : {R2_NOT, R2_NOTXORPEN, R2_XORPEN})
        for (const auto& p : pens)
            for (HBRUSH b : {brush, hatch})
                for (const auto& f : figures) {
                    // Fresh noise for each combination keeps a failure in one from spreading to
                    // the next, and gives the inversion varied values to restore.
                    fill_noise();
                    auto before = pixels();
                    HPEN pen = CreatePen(p.style, p.width, RGB(200, 120, 40));
                    HGDIOBJ old_pen = SelectObject(dc, pen);
                    HGDIOBJ old_brush = SelectObject(dc, b);
                    SetROP2(dc, rop);
                    SetBkMode(dc, p.bk_mode);
                    SetBkColor(dc, RGB(1, 2, 3));
                    f.draw(dc);
                    // Without this check a figure that draws nothing would pass the restore check
                    // below.
                    EXPECT_NE(pixels(), before) << f.name << " / " << p.name << " rop " << rop;
                    f.draw(dc);
                    EXPECT_EQ(pixels(), before) << f.name << " / " << p.name << " rop " << rop;
                    // The old pen and brush go back first, so the DC never holds a deleted pen.
                    // The two brushes are shared by all the combinations and are deleted only
                    // after the loops.
                    SelectObject(dc, old_pen);
                    SelectObject(dc, old_brush);
                    DeleteObject(pen);
                }
    DeleteObject(brush);
    DeleteObject(hatch);
}

TEST_F(RasterTest, WidePensHaveRoundCapsAndKeepTheirWidth)
{
    HPEN pen = CreatePen(PS_SOLID, 5, RGB(0, 0, 0));
    SelectObject(dc, pen);
    auto before = pixels();
    MoveToEx(dc, 10, 20, nullptr);
    LineTo(dc, 30, 20);
    // Width 5 reaches 2 pixels to each side of the centre line: rows 18 to 22, and columns 10 - 2
    // = 8 to 30 + 2 = 32. The box is exclusive on the right and bottom, hence 33 and 23. Unlike a
    // thin line, a wide one covers its end point, through the cap.
    EXPECT_EQ(changed_box(before), (RECT{8, 18, 33, 23}));
    EXPECT_EQ(px(8, 18), 0xFFFFFFu);  // rounded corner
    EXPECT_EQ(px(8, 20), 0u);
    // A steep line is as wide across as a flat one.
    fill(0xFFFFFF);
    MoveToEx(dc, 20, 2, nullptr);
    LineTo(dc, 22, 40);
    int row = 0;
    for (int x = 0; x < W; ++x)
        row += px(x, 20) == 0;
    EXPECT_EQ(row, 5);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
}

// Both halves use the same pen and differ only in the background mode. The second line lies on row
// 12, still untouched, so the red found there can only come from the gaps.
TEST_F(RasterTest, DottedPenInTransparentModeLeavesGaps)
{
    HPEN pen = CreatePen(PS_DOT, 0, RGB(0, 0, 0));
    SelectObject(dc, pen);
    SetBkMode(dc, TRANSPARENT);
    MoveToEx(dc, 0, 10, nullptr);
    LineTo(dc, 30, 10);
    int black = 0, white = 0;
    for (int x = 0; x < 30; ++x)
        (px(x, 10) == kBlack ? black : white)++;
    EXPECT_GT(black, 0);
    EXPECT_GT(white, 0);
    // Opaque mode fills the gaps with the background colour.
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(255, 0, 0));
    MoveToEx(dc, 0, 12, nullptr);
    LineTo(dc, 30, 12);
    for (int x = 0; x < 30; ++x)
        EXPECT_TRUE(px(x, 12) == kBlack || px(x, 12) == 0xFF0000) << x;
    SelectObject(dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
}

TEST_F(RasterTest, RectangleAndPolygonExcludeRightAndBottomEdges)
{
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    SelectObject(dc, red);
    auto before = pixels();
    Rectangle(dc, 2, 2, 8, 6);
    // The box is exclusive, so the outline runs through columns 2 to 7 and rows 2 to 5, and the
    // brush fills columns 3 to 6 and rows 3 to 4.
    EXPECT_EQ(changed_box(before), (RECT{2, 2, 8, 6}));
    EXPECT_EQ(px(2, 2), kBlack);
    EXPECT_EQ(px(7, 5), kBlack);
    EXPECT_EQ(px(3, 3), 0xFF0000u);
    EXPECT_EQ(px(6, 4), 0xFF0000u);

    // Without a pen the filled area is one pixel smaller on the right and bottom.
    SelectObject(dc, GetStockObject(NULL_PEN));
    before = pixels();
    Rectangle(dc, 20, 2, 26, 6);
    // The fill covers columns 20 to 24 and rows 2 to 4. A pen would have drawn column 25 and row
    // 5.
    EXPECT_EQ(changed_box(before), (RECT{20, 2, 25, 5}));

    // Polygon interior: pixel centres inside, vertices at pixel corners.
    before = pixels();
    const POINT square[] = {{30, 10}, {40, 10}, {40, 20}, {30, 20}};
    Polygon(dc, square, 4);
    EXPECT_EQ(changed_box(before), (RECT{30, 10, 40, 20}));
    EXPECT_EQ(count_changed(before), 100);

    // With the pen, the outline runs through the vertices (end pixels left out
    // per segment, so the closing corner is drawn once).
    SelectObject(dc, GetStockObject(BLACK_PEN));
    before = pixels();
    const POINT square2[] = {{5, 25}, {15, 25}, {15, 35}, {5, 35}};
    Polygon(dc, square2, 4);
    // The outline lies on the vertices themselves, so column 15 and row 35 are drawn and the
    // exclusive box ends at 16 and 36, one further than the same square without a pen.
    EXPECT_EQ(changed_box(before), (RECT{5, 25, 16, 36}));
    EXPECT_EQ(px(15, 35), kBlack);
    EXPECT_EQ(px(10, 30), 0xFF0000u);

    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(red);
}

TEST_F(RasterTest, PolygonFillModes)
{
    // A pentagram: its centre is inside once for WINDING, twice for ALTERNATE.
    const POINT star[] = {{32, 2}, {44, 40}, {12, 16}, {52, 16}, {20, 40}};
    SelectObject(dc, GetStockObject(NULL_PEN));
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Polygon(dc, star, 5);
    // To the right of the centre, row 22 meets two edges, near x = 38 and x = 44, both running
    // downwards. Two crossings are even, so ALTERNATE leaves the pixel out; their directions add
    // up to 2, which is not zero, so WINDING fills it.
    EXPECT_EQ(px(32, 22), kWhite) << "ALTERNATE leaves the centre empty";
    EXPECT_EQ(px(32, 8), kBlack);
    SetPolyFillMode(dc, WINDING);
    Polygon(dc, star, 5);
    EXPECT_EQ(px(32, 22), kBlack);
}

TEST_F(RasterTest, ArcsRunCounterClockwiseFromStartToEnd)
{
    // Centre (30, 20), radius 15. From east to north: the upper-right quarter only.
    auto before = pixels();
    // The box ends at 46 and 36 exclusive, so the ellipse spans pixels 15 to 45 and 5 to 35. The
    // last four numbers only give directions from the centre: (60, 20) is due east, (30, 0) due
    // north, and neither needs to lie on the curve.
    Arc(dc, 15, 5, 46, 36, 60, 20, 30, 0);
    RECT box = changed_box(before);
    EXPECT_GE(box.left, 29);
    EXPECT_LE(box.bottom, 22);
    EXPECT_EQ(px(45, 20), kBlack);
    EXPECT_EQ(px(30, 5), kBlack);
    // From north to east, counter-clockwise: the other three quarters.
    fill(kWhite);
    Arc(dc, 15, 5, 46, 36, 30, 0, 60, 20);
    EXPECT_EQ(px(15, 20), kBlack);
    EXPECT_EQ(px(30, 35), kBlack);
    // This point is 10 right of and 11 above the centre, so about 15 away: on the circle, but in
    // the quarter this arc leaves out.
    EXPECT_EQ(px(40, 9), kWhite);
    // Start and end on the same radial: the whole ellipse.
    fill(kWhite);
    before = pixels();
    Arc(dc, 15, 5, 46, 36, 60, 20, 60, 20);
    EXPECT_EQ(changed_box(before), (RECT{15, 5, 46, 36}));
}

TEST_F(RasterTest, EllipseFitsItsBoxAndNullBrushKeepsTheInside)
{
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    auto before = pixels();
    // The 9 by 9 box has a middle pixel, so the four extreme points fall exactly 4 away from (20,
    // 20).
    Ellipse(dc, 16, 16, 25, 25);  // radius 4 around (20, 20)
    EXPECT_EQ(changed_box(before), (RECT{16, 16, 25, 25}));
    for (auto [x, y] : {std::pair{16, 20}, {24, 20}, {20, 16}, {20, 24}})
        EXPECT_EQ(px(x, y), kBlack) << x << "," << y;
    EXPECT_EQ(px(20, 20), kWhite);
    EXPECT_EQ(px(16, 16), kWhite);
}

TEST_F(RasterTest, SetPixelIgnoresRop2AndClips)
{
    SetROP2(dc, R2_NOT);
    // With R2_NOT applied, the white pixel would turn black instead of taking the colour given.
    EXPECT_EQ(SetPixel(dc, 3, 3, RGB(10, 20, 30)), RGB(10, 20, 30));
    EXPECT_EQ(GetPixel(dc, 3, 3), RGB(10, 20, 30));
    EXPECT_EQ(SetPixel(dc, W, 3, RGB(1, 1, 1)), CLR_INVALID);
    EXPECT_EQ(GetPixel(dc, -1, 0), CLR_INVALID);
    // Lines far outside the surface are clipped, not drawn from overflowed coordinates.
    auto before = pixels();
    // The ends are 4,000,000,000 apart, more than a 32-bit int holds, so the clipping has to work
    // in a wider type. R2_NOT is still set here, and each pixel of row 10 must change.
    MoveToEx(dc, -2000000000, 10, nullptr);
    LineTo(dc, 2000000000, 10);
    EXPECT_EQ(changed_box(before), (RECT{0, 10, W, 11}));
}

TEST_F(RasterTest, FillFrameAndPatBlt)
{
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    RECT r{4, 4, 10, 8};
    auto before = pixels();
    FillRect(dc, &r, blue);
    EXPECT_EQ(changed_box(before), r);
    EXPECT_EQ(px(9, 7), 0x0000FFu);
    fill(kWhite);
    FrameRect(dc, &r, blue);
    // The 6 by 4 frame has two rows of 6 and two more pixels in each side column, 16 in all. The
    // snapshot from the start still serves, since the surface was filled white again.
    EXPECT_EQ(count_changed(before), 2 * 6 + 2 * 2);
    EXPECT_EQ(px(6, 6), kWhite);
    fill_noise();
    before = pixels();
    SelectObject(dc, blue);
    // PATINVERT XORs the brush into the surface, so the second call undoes the first.
    PatBlt(dc, 0, 0, W, H, PATINVERT);
    PatBlt(dc, 0, 0, W, H, PATINVERT);
    EXPECT_EQ(pixels(), before);
    PatBlt(dc, 10, 10, -5, -5, BLACKNESS);  // negative extents are normalised
    EXPECT_EQ(changed_box(before), (RECT{5, 5, 10, 10}));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(blue);
}

TEST_F(RasterTest, DrawingIntoAMonochromeBitmapMapsColoursToBlackOrWhite)
{
    HDC mono = CreateCompatibleDC(dc);
    HBITMAP bm = CreateCompatibleBitmap(mono, 8, 8);  // the memory DC holds a 1-bit bitmap
    BITMAP info{};
    ASSERT_EQ(GetObjectA(bm, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmBitsPixel, 1);
    HGDIOBJ old = SelectObject(mono, bm);
    // The two colours lie near the ends of the scale, so the test does not fix where between them
    // the change from black to white happens.
    SetPixel(mono, 1, 1, RGB(250, 240, 230));
    SetPixel(mono, 2, 1, RGB(20, 40, 10));
    EXPECT_EQ(GetPixel(mono, 1, 1), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(mono, 2, 1), RGB(0, 0, 0));
    // The bitmap has to leave the DC before it is deleted, and the DC goes last.
    SelectObject(mono, old);
    DeleteObject(bm);
    DeleteDC(mono);
}

TEST_F(RasterTest, DrawEdgeDrawsTwoLayersAndAdjustsTheRectangle)
{
    // System colours are COLORREFs and have to be converted to the surface's pixel layout before
    // they are compared with px().
    auto sys = [](int index) { return gdi::pixel_from_colorref(GetSysColor(index)); };
    RECT r{10, 10, 30, 20};
    ASSERT_TRUE(DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_MIDDLE | BF_ADJUST));
    // Each of the two layers takes one pixel off every side, so BF_ADJUST moves 10, 10, 30, 20 in
    // by 2 to leave the area inside the edge.
    EXPECT_EQ(r, (RECT{12, 12, 28, 18}));
    EXPECT_EQ(px(10, 10), sys(COLOR_BTNSHADOW));     // outer top-left
    EXPECT_EQ(px(29, 19), sys(COLOR_BTNHIGHLIGHT));  // outer bottom-right owns its corners
    EXPECT_EQ(px(29, 10), sys(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(px(11, 11), sys(COLOR_3DDKSHADOW));    // inner top-left
    EXPECT_EQ(px(28, 18), sys(COLOR_3DLIGHT));       // inner bottom-right
    EXPECT_EQ(px(20, 15), sys(COLOR_BTNFACE));       // middle
    EXPECT_EQ(px(30, 20), 0xFFFFFFu);                // right and bottom exclusive

    // Only the sides asked for; no adjustment without BF_ADJUST.
    fill(0xFFFFFF);
    RECT top{0, 0, 8, 8};
    ASSERT_TRUE(DrawEdge(dc, &top, BDR_RAISEDOUTER, BF_TOP));
    EXPECT_EQ(top, (RECT{0, 0, 8, 8}));
    // A single outer layer on the top side alone colours row 0 up to its last column, 7, and
    // leaves the left side below it white.
    EXPECT_EQ(px(7, 0), sys(COLOR_3DLIGHT));
    EXPECT_EQ(px(0, 1), 0xFFFFFFu);
    EXPECT_FALSE(DrawEdge(dc, &top, EDGE_RAISED, BF_DIAGONAL));
}

}  // namespace
