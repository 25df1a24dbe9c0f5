// Bitmap pictures in the resource text, the pressed and greyed pictures
// derived from them, and LoadBitmapA.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/gdi.h"
#include "platform/resource.h"

namespace {

TEST(ResourceBitmap, PicturesAndDerivedNamesAreRead)
{
    rc::Resources res;
    // The names here are in mixed case, but the lookups below use capitals: Small is kept as
    // SMALL.
    rc::parse(R"(
Small BITMAP
BEGIN
  ".Xo"
  "gRB"
END
"Small_" BITMAP PRESSED Small
"Small+" BITMAP GREYED Small
Bad BITMAP
BEGIN
  "..Z"
END
Ragged BITMAP { "..." ".." }
)",
              "bmp.rc", res);
    // A missing picture ends the test here, before at() is asked for a key that is not there.
    ASSERT_EQ(res.bitmaps.count("SMALL"), 1u);
    const rc::BitmapImage& img = res.bitmaps.at("SMALL");
    EXPECT_EQ(img.width, 3);
    EXPECT_EQ(img.height, 2);
    // Pixels are 0xRRGGBB and at() takes x before y. In the first row ".Xo" gives C0C0C0, 000000
    // and FFFFFF; at(1, 1) is the R of "gRB", FF0000.
    EXPECT_EQ(img.at(0, 0), 0xC0C0C0u);
    EXPECT_EQ(img.at(1, 0), 0x000000u);
    EXPECT_EQ(img.at(2, 0), 0xFFFFFFu);
    EXPECT_EQ(img.at(1, 1), 0xFF0000u);
    // A derived entry holds the operation and then the source's name in capitals, whatever case
    // the text used.
    EXPECT_EQ(res.derived_bitmaps.at("SMALL_"), (std::pair<std::string, std::string>{"PRESSED", "SMALL"}));
    EXPECT_EQ(res.derived_bitmaps.at("SMALL+"), (std::pair<std::string, std::string>{"GREYED", "SMALL"}));
    // The unknown pixel and the ragged row are reported, neither kept.
    ASSERT_EQ(res.errors.size(), 2u);
    EXPECT_NE(res.errors[0].find("unknown pixel 'Z'"), std::string::npos) << res.errors[0];
    EXPECT_NE(res.errors[1].find("row 2"), std::string::npos) << res.errors[1];
    EXPECT_EQ(res.bitmaps.count("BAD"), 0u);
    EXPECT_EQ(res.bitmaps.count("RAGGED"), 0u);
}

TEST(ResourceBitmap, PressedMovesThePictureAndGreyedFlattensIt)
{
    rc::BitmapImage up, pressed, greyed;
    ASSERT_TRUE(rc::find_bitmap_image("icon_addroof", up));  // names ignore case
    ASSERT_TRUE(rc::find_bitmap_image("ICON_ADDROOF_", pressed));
    ASSERT_TRUE(rc::find_bitmap_image("ICON_ADDROOF+", greyed));
    rc::BitmapImage none;
    EXPECT_FALSE(rc::find_bitmap_image("ICON_NONE", none));
    // The picture moves one pixel right and down: (2, 2) must turn up at (3, 3), and the last pair
    // is (20, 20) at (21, 21). The loop keeps clear of the border, whose colours are checked
    // below.
    for (int y = 2; y < 21; ++y)
        for (int x = 2; x < 21; ++x)
            EXPECT_EQ(pressed.at(x + 1, y + 1), up.at(x, y)) << x << "," << y;
    EXPECT_EQ(pressed.at(0, 5), 0x808080u);  // dark above and left
    EXPECT_EQ(pressed.at(23, 5), 0xFFFFFFu);  // light below and right
    EXPECT_EQ(up.at(0, 5), 0xFFFFFFu);
    std::set<unsigned> inside;
    for (int y = 2; y < 22; ++y)
        for (int x = 2; x < 22; ++x)
            inside.insert(greyed.at(x, y));
    // Comparing whole sets fails both when a fourth colour is left over and when one of the three
    // is missing.
    EXPECT_EQ(inside, (std::set<unsigned>{0xC0C0C0, 0x808080, 0xFFFFFF}));
}

TEST(ResourceBitmap, LoadBitmapGivesTheColours)
{
    HBITMAP h = LoadBitmapA(nullptr, "ICON_ADDROOF");
    ASSERT_NE(h, nullptr);
    BITMAP info{};
    ASSERT_GT(GetObjectA(h, sizeof info, &info), 0);
    EXPECT_EQ(info.bmWidth, 24);
    EXPECT_EQ(info.bmHeight, 24);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, h);
    rc::BitmapImage img;
    ASSERT_TRUE(rc::find_bitmap_image("ICON_ADDROOF", img));
    // The image keeps red in the high byte while a COLORREF keeps it in the low one, so each
    // channel is taken out and passed to RGB: 0xFF0000 becomes 0x0000FF.
    for (POINT p : {POINT{0, 0}, POINT{23, 23}, POINT{11, 8}, POINT{17, 17}})
        EXPECT_EQ(GetPixel(dc, p.x, p.y), RGB((img.at(p.x, p.y) >> 16) & 0xFF, (img.at(p.x, p.y) >> 8) & 0xFF,
                                              img.at(p.x, p.y) & 0xFF))
            << p.x << "," << p.y;
    // By GDI's rules a bitmap must be out of the device context before it is deleted, so the old
    // one goes back in first.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(h);
    EXPECT_EQ(LoadBitmapA(nullptr, "NO_SUCH_PICTURE"), nullptr);
}

}  // namespace
