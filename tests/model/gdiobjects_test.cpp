// The shared colours, brushes, pens and fonts.
#include <gtest/gtest.h>

#include <cstring>

#include "model/gdiobjects.h"
#include "model/settings.h"
#include "platform/gdi.h"

TEST(Colors, IndexTable)
{
    struct Case {
        int index;
        const char* name;
        COLORREF rgb;
    } cases[] = {
        {0, "Black", RGB(0, 0, 0)},           {1, "White", RGB(255, 255, 255)},
        {2, "Light Gray", RGB(192, 192, 192)}, {3, "Dark Gray", RGB(144, 144, 144)},
        {4, "Red", RGB(255, 0, 0)},           {5, "Dark Red", RGB(128, 0, 0)},
        {6, "Green", RGB(0, 255, 0)},         {7, "Dark Green", RGB(0, 128, 0)},
        {8, "Blue", RGB(0, 0, 255)},          {9, "Dark Blue", RGB(0, 0, 128)},
        {10, "Magenta", RGB(255, 0, 255)},    {11, "Dark Magenta", RGB(128, 0, 128)},
        {12, "Cyan", RGB(0, 255, 255)},       {13, "Dark Cyan", RGB(0, 128, 128)},
        {14, "Yellow", RGB(255, 255, 0)},     {15, "Brown", RGB(128, 128, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(colorindex_torgb(c.index), c.rgb) << c.index;
        EXPECT_STREQ(colorindex_name(c.index), c.name);
        EXPECT_EQ(rgb_tocolorindex(c.rgb), c.index);
    }
    EXPECT_EQ(colorindex_torgb(16), RGB(0, 0, 0));
    EXPECT_EQ(colorindex_torgb(-1), RGB(0, 0, 0));
    EXPECT_EQ(rgb_tocolorindex(RGB(128, 128, 128)), 0);  // not in the table
    EXPECT_STREQ(colorindex_name(16), "");
}

TEST(Colors, SharedBrushesAndPens)
{
    program_settings().line_thickness = 3;
    create_colorbrushes();
    create_thinpens();
    create_linepens();
    for (int i = 0; i < COLOR_COUNT; ++i) {
        LOGBRUSH lb{};
        ASSERT_NE(color_brush(i), nullptr);
        GetObjectA(color_brush(i), sizeof lb, &lb);
        EXPECT_EQ(lb.lbColor, colorindex_torgb(i));
        LOGPEN thin{}, line{};
        GetObjectA(thin_pen(i), sizeof thin, &thin);
        GetObjectA(line_pen(i), sizeof line, &line);
        EXPECT_EQ(thin.lopnWidth.x, 1);
        EXPECT_EQ(line.lopnWidth.x, 3);
        EXPECT_EQ(line.lopnColor, colorindex_torgb(i));
    }
    EXPECT_EQ(color_brush(16), nullptr);
    delete_colorbrushes();
    delete_thinpens();
    delete_linepens();
    EXPECT_EQ(color_brush(4), nullptr);
    EXPECT_EQ(thin_pen(4), nullptr);
    EXPECT_EQ(line_pen(4), nullptr);
    program_settings().line_thickness = 1;
}

TEST(Fonts, SharedFontsAndLogfont)
{
    LOGFONTA lf;
    std::memset(&lf, 0x55, sizeof lf);
    init_logfont(lf);
    EXPECT_EQ(lf.lfWeight, 400);
    EXPECT_EQ(lf.lfHeight, 0);
    EXPECT_EQ(lf.lfItalic, 0);
    EXPECT_STREQ(lf.lfFaceName, "Courier New");

    // No "TextFace actually being used" box at start-up.
    create_fonts();
    struct Case {
        HFONT font;
        const char* face;
        LONG height, width;
    } cases[] = {
        {standard_font(), "MS Sans Serif", 14, 7},   {label_font(), "MS Sans Serif", 22, 11},
        {largelabel_font(), "MS Sans Serif", 30, 14}, {fixed_font(), "Courier New", 14, 7},
        {list_font(), "Courier New", 16, 0},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.font, nullptr);
        LOGFONTA got{};
        GetObjectA(c.font, sizeof got, &got);
        EXPECT_STREQ(got.lfFaceName, c.face);
        EXPECT_EQ(got.lfHeight, c.height);
        EXPECT_EQ(got.lfWidth, c.width);
        EXPECT_EQ(got.lfWeight, 400);
    }
    delete_fonts();
    EXPECT_EQ(standard_font(), nullptr);
    EXPECT_EQ(list_font(), nullptr);
}
