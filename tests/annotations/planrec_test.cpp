// Tiles, extents, drawing under the plan and tile rotation.
#include <gtest/gtest.h>

#include "annotations/planrec.h"
#include "annotations/planrotate.h"
#include "planview/draw/viewmap.h"
#include "planimage_fixture.h"
#include "tests/support/driver.h"

using namespace planfix;

namespace {

// Checks how a page is cut into tiles, placed in the world, drawn and rotated. Most tests load a
// synthetic page into the record behind plan_rec(), run one operation on it, and compare the tiles
// or the drawn pixels with the page. That record, the placement and the bitmap maker are shared
// between tests, so teardown clears the maker and the tiles. Failures are provoked by a maker that
// returns null at a chosen call.
class PlanRec : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The makers installed below capture a local counter by reference, so none may stay
        // installed once its test body has returned.
        set_plan_bitmapmaker(nullptr);
        plan_freetiles();
    }
};

TEST_F(PlanRec, TilingRule)
{
    // Tiles are at most 512 pixels a side and x1, y1 are inclusive. 513 x 1025 needs 2 columns by
    // 3 rows, and its sixth tile is the single pixel at (512, 1024).
    const struct {
        int w, h;
        std::size_t tiles;
        int last_x1, last_y1;
    } cases[] = {{512, 512, 1, 511, 511}, {513, 512, 2, 512, 511}, {513, 1025, 6, 512, 1024}, {1, 1, 1, 0, 0}};
    for (const auto& c : cases) {
        Page p{c.w, c.h, std::vector<std::uint8_t>(static_cast<std::size_t>(c.w) * c.h, 0)};
        load_page(p);
        const PLAN_TILES& t = plan_rec().tiles;
        ASSERT_EQ(t.size(), c.tiles) << c.w << "x" << c.h;
        EXPECT_EQ(t.back().x1, c.last_x1);
        EXPECT_EQ(t.back().y1, c.last_y1);
        EXPECT_EQ(t.front().first_in_row, 1);
        // Tiles are stored row by row, so index 1 is the second column of the top row, here one
        // pixel wide.
        if (c.w == 513) {
            EXPECT_EQ(t[1].x0, 512);
            EXPECT_EQ(t[1].x1 - t[1].x0 + 1, 1);
            EXPECT_EQ(t[1].first_in_row, 0);
        }
    }
    // Pixels survive the cut, across tile edges.
    const Page p = drawing(1100, 600);
    // Six tiles: the last column is 76 pixels wide and the last row 88 high.
    load_page(p);
    EXPECT_EQ(compare(plan_rec(), p), "");
}

TEST_F(PlanRec, ExtentsOfAPage)
{
    Page p{2400, 1800, std::vector<std::uint8_t>(2400u * 1800u, 0)};
    load_page(p);
    double xmax = 0, ymax = 0, xmin = 0, ymin = 0;
    ASSERT_EQ(plan_getextents(&xmax, &ymax, &xmin, &ymin), 1);
    // The 2400 x 1800 pixels span 800 x 600 world units, three pixels a unit, starting at 100 on
    // both axes.
    EXPECT_DOUBLE_EQ(xmin, 100);
    EXPECT_DOUBLE_EQ(xmax, 900);
    EXPECT_DOUBLE_EQ(ymin, 100);
    EXPECT_DOUBLE_EQ(ymax, 700);
    std::int32_t column = 0, row = 0;
    // Column (900 - 500) * 3 = 1200 and row (400 - 100) * 3 = 900, the middle of the page.
    ASSERT_EQ(plan_markerpixel(500, 400, column, row), 1);
    EXPECT_EQ(column, 1200);
    EXPECT_EQ(row, 900);
    EXPECT_EQ(plan_ismultipage(), 0);
    plan_rec().page_count = 3;
    EXPECT_EQ(plan_ismultipage(), 1);
    plan_freetiles();
    EXPECT_EQ(plan_ismultipage(), 0);
    EXPECT_EQ(plan_markerpixel(500, 400, column, row), 0);
    // A sentinel: without a plan the call must return 0 and leave the output untouched.
    xmax = -1;
    EXPECT_EQ(plan_getextents(&xmax, &ymax, &xmin, &ymin), 0);
    EXPECT_EQ(xmax, -1);
}

TEST_F(PlanRec, BitmapFailureFreesTheTilesMadeSoFar)
{
    int made = 0;
    // 1500 pixels need three tiles across, so the last one fails after two bitmaps exist.
    set_plan_bitmapmaker([&](int w, int h, const void* bits) -> HBITMAP {
        return ++made == 3 ? nullptr : CreateBitmap(w, h, 1, 1, bits);
    });
    PLAN_TILES tiles;
    EXPECT_EQ(plan_maketiles(page_of(drawing(1500, 40)), tiles), 3);
    EXPECT_TRUE(tiles.empty());
}

// The pixels the drawing puts on a white surface of w x h, as black flags.
std::vector<std::uint8_t> draw_to(int w, int h, double xmax, double ymax, double xmin, double ymin)
{
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP surface = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(dc, surface);
    RECT r{0, 0, w, h};
    FillRect(dc, &r, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    set_worldwindow(xmax, ymax, xmin, ymin);
    set_pixelarea(0, 0, w - 1, h - 1);
    // EXPECT, not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_EQ(draw_planimage(dc), 1);
    std::vector<std::uint8_t> black(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            black[static_cast<std::size_t>(y) * w + x] = (GetPixel(dc, x, y) & 0xFFFFFF) == 0 ? 1 : 0;
    // A bitmap must be deselected from its DC before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(surface);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return black;
}

TEST_F(PlanRec, DrawingPlacesTilesWithoutGapOrOverlap)
{
    // 1030 x 520 at 100 dpi: one world unit a pixel; drawn one to one, the
    // screen shows the page (world x grows to the left: the page's column
    // 0 is the screen's left edge when the window's xmax is the extent's).
    const Page p = drawing(1030, 520);
    load_page(p, 100, 100);
    const PLAN_PLACE& e = plan_place();
    const std::vector<std::uint8_t> shown = draw_to(1030, 520, e.xmax, e.ymax, e.xmin, e.ymin);
    int differing = 0;
    for (int y = 0; y < 520; ++y)
        for (int x = 0; x < 1030; ++x)
            differing += shown[static_cast<std::size_t>(y) * 1030 + x] != p.at(x, y);
    // The extents span W and not W - 1 pixels: the mapping stretches by
    // one pixel in 1030 at most.
    EXPECT_LT(differing, 1030 * 520 / 50);
    // Every screen row and column is painted by some tile: a white page
    // drawn inverted shows no white pixel.
    Page white{1030, 520, std::vector<std::uint8_t>(1030u * 520u, 0)};
    load_page(white, 100, 100);
    plan_rec().invert_colors = 1;
    const std::vector<std::uint8_t> neg = draw_to(1030, 520, e.xmax, e.ymax, e.xmin, e.ymin);
    // The surface starts white and the inverted page paints black, so a gap between tiles would
    // leave a 0 flag.
    EXPECT_EQ(std::count(neg.begin(), neg.end(), 0), 0);
}

TEST_F(PlanRec, OnePixelImagesDrawWithoutDividingByZero)
{
    for (auto [w, h] : {std::pair{1, 1}, std::pair{1, 600}, std::pair{600, 1}}) {
        Page p{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h, 1)};
        load_page(p, 10, 10);
        const PLAN_PLACE& e = plan_place();
        // At 10 dpi one pixel is 10 world units, so with 10 units of margin the 1 x 1 page covers
        // about a third of the surface each way.
        const std::vector<std::uint8_t> shown = draw_to(50, 50, e.xmax + 10, e.ymax + 10, e.xmin - 10, e.ymin - 10);
        EXPECT_GT(std::count(shown.begin(), shown.end(), 1), 0) << w << "x" << h;
    }
}

TEST_F(PlanRec, RotationByRightAnglesAndAnyAngle)
{
    Page p{1000, 600, std::vector<std::uint8_t>(1000u * 600u, 0)};
    p = drawing(1000, 600);
    load_page(p);
    // A nonzero start value shows that the call itself writes 0.
    int destroyed = 5;
    ASSERT_EQ(planimage_rotate_fn(90, &destroyed), 1);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(plan_rec().width, 600);
    EXPECT_EQ(plan_rec().height, 1000);
    // Counter-clockwise on the screen: the old top-right corner is the new
    // top-left one.
    Page turned{600, 1000, std::vector<std::uint8_t>(600u * 1000u, 0)};
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 1000; ++x)
            if (p.at(x, y))
                turned.set(y, 999 - x);
    EXPECT_EQ(compare(plan_rec(), turned), "");

    load_page(p);
    ASSERT_EQ(planimage_rotate_fn(45, &destroyed), 1);
    // Both sides of the bounding box are (1000 + 600) * cos 45°, about 1131.
    EXPECT_NEAR(plan_rec().width, 1131, 2);
    EXPECT_NEAR(plan_rec().height, 1131, 2);
    EXPECT_FALSE(tile_black(plan_rec(), 0, 0));  // a white corner
}

TEST_F(PlanRec, RotationRefusalsKeepTheTiles)
{
    const Page p = drawing(700, 300);
    load_page(p, 300, 200);
    int destroyed = 5;
    test::driver().expect_msgbox(IDOK, "Plan image has differing x/y resolutions.");
    EXPECT_EQ(planimage_rotate_fn(30, &destroyed), 0);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(compare(plan_rec(), p), "");

    load_page(p);
    int made = 0;
    // Installed after load_page, so only the rotation's bitmaps are counted. The turned page is
    // about 756 x 610 pixels, four tiles, and the second one fails.
    set_plan_bitmapmaker([&](int w, int h, const void* bits) -> HBITMAP {
        return ++made == 2 ? nullptr : CreateBitmap(w, h, 1, 1, bits);
    });
    test::driver().expect_msgbox(IDOK, "Could not create bitmap.");
    EXPECT_EQ(planimage_rotate_fn(30, &destroyed), 0);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(plan_rec().width, 700);
    // The old tiles must survive with their pixels and bitmaps, so they may be released only once
    // the whole new set exists.
    EXPECT_EQ(compare(plan_rec(), p), "");
    for (const PLAN_TILE& t : plan_rec().tiles)
        EXPECT_NE(t.bitmap, nullptr);

    plan_freetiles();
    test::driver().expect_msgbox(IDOK, "No plan image is currently imported.");
    EXPECT_EQ(planimage_rotate_fn(30, &destroyed), 0);
    // Nothing pending means that each of the three refusals showed its message.
    EXPECT_EQ(test::driver().pending(), 0u);
}

}  // namespace
