// The shared colours, brushes, pens and fonts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "model/gdiobjects.h"
#include "model/settings.h"
#include "platform/gdi.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/surface.h"

// Each row is checked from index to colour, index to name and colour back to index. The way back
// is unambiguous because no two rows share a colour.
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
    // An index outside 0 to 15 gives black and an empty name. An unknown colour gives index 0,
    // which is black as well, so 0 alone does not tell whether the colour was found.
    EXPECT_EQ(colorindex_torgb(16), RGB(0, 0, 0));
    EXPECT_EQ(colorindex_torgb(-1), RGB(0, 0, 0));
    // Dark Gray, with 144 in each part, is near, yet the answer is 0: the match is exact, not the
    // nearest colour.
    EXPECT_EQ(rgb_tocolorindex(RGB(128, 128, 128)), 0);  // not in the table
    EXPECT_STREQ(colorindex_name(16), "");
}

TEST(Colors, SharedBrushesAndPens)
{
    // Must come before create_linepens(), since a pen's width is fixed when it is created.
    program_settings().line_thickness = 3;
    create_colorbrushes();
    create_thinpens();
    create_linepens();
    for (int i = 0; i < COLOR_COUNT; ++i) {
        LOGBRUSH lb{};
        ASSERT_NE(color_brush(i), nullptr);
        GetObjectA(color_brush(i), sizeof lb, &lb);
        EXPECT_EQ(lb.lbColor, colorindex_torgb(i));
        // Zeroed first, so if GetObjectA filled in nothing, the width checks would fail on 0
        // instead of reading leftovers.
        LOGPEN thin{}, line{};
        GetObjectA(thin_pen(i), sizeof thin, &thin);
        GetObjectA(line_pen(i), sizeof line, &line);
        EXPECT_EQ(thin.lopnWidth.x, 1);
        EXPECT_EQ(line.lopnWidth.x, 3);
        EXPECT_EQ(line.lopnColor, colorindex_torgb(i));
    }
    // The index just past the last colour, 15, gives no brush.
    EXPECT_EQ(color_brush(16), nullptr);
    delete_colorbrushes();
    delete_thinpens();
    delete_linepens();
    // After deletion the accessors return null, not the old handles.
    EXPECT_EQ(color_brush(4), nullptr);
    EXPECT_EQ(thin_pen(4), nullptr);
    EXPECT_EQ(line_pen(4), nullptr);
    // The settings are shared by the whole test program, so later tests must not inherit the 3.
    program_settings().line_thickness = 1;
}

TEST(Fonts, SharedFontsAndLogfont)
{
    LOGFONTA lf;
    // Filled with a non-zero pattern so that the zeros checked below must come from init_logfont.
    std::memset(&lf, 0x55, sizeof lf);
    init_logfont(lf);
    EXPECT_EQ(lf.lfWeight, 400);
    EXPECT_EQ(lf.lfHeight, 0);
    EXPECT_EQ(lf.lfItalic, 0);
    EXPECT_STREQ(lf.lfFaceName, "Courier New");

    // No "TextFace actually being used" box at start-up.
    create_fonts();
    // A width of 0, as for the list font, leaves it to the font mapper to pick a width that suits
    // the height.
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

namespace {

// The pixels of texts written in the shared label font, in init_logfont's
// face at an angle (as the plan's scaled texts) and in another face at the
// label's cell, black on white, each in a picture of its own.
std::vector<std::vector<COLORREF>> label_pictures()
{
    LOGFONTA turned;
    init_logfont(turned);
    turned.lfHeight = 12;
    turned.lfWidth = 6;
    // Angles are in tenths of a degree, counterclockwise: 3150 is 315 degrees, so the text runs
    // down to the right at 45 degrees.
    turned.lfEscapement = turned.lfOrientation = 3150;
    LOGFONTA other;
    init_logfont(other);
    other.lfHeight = 22;
    other.lfWidth = 11;
    std::strcpy(other.lfFaceName, "Times New Roman");
    HFONT turned_font = CreateFontIndirectA(&turned);
    HFONT other_font = CreateFontIndirectA(&other);
    std::vector<std::vector<COLORREF>> out;
    // label_font() is borrowed from the shared set, so create_fonts() must have run before. Only
    // the two fonts made here are deleted at the end.
    for (HFONT font : {label_font(), turned_font, other_font}) {
        HDC screen = gdi_create_screen_dc();
        HDC dc = CreateCompatibleDC(screen);
        // Made to match the screen, not dc: a new memory DC holds a monochrome bitmap, and a
        // bitmap compatible with it would lose the grey levels of smoothed text.
        HBITMAP bitmap = CreateCompatibleBitmap(screen, 120, 60);
        DeleteDC(screen);
        HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
        // A new bitmap has no defined content, so without this the pictures could differ where no
        // text was drawn.
        PatBlt(dc, 0, 0, 120, 60, WHITENESS);
        HGDIOBJ old_font = SelectObject(dc, font);
        SetTextColor(dc, RGB(0, 0, 0));
        SetBkMode(dc, TRANSPARENT);
        TextOutA(dc, 10, 30, "S0427 6:12", 10);
        std::vector<COLORREF> pixels;
        // Row by row from the top, so pixel (x, y) is at y * 120 + x.
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 120; ++x)
                pixels.push_back(GetPixel(dc, x, y));
        out.push_back(std::move(pixels));
        // The old objects go back in first, because GDI objects must not be deleted while selected
        // into a DC.
        SelectObject(dc, old_font);
        SelectObject(dc, old_bitmap);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    DeleteObject(turned_font);
    DeleteObject(other_font);
    return out;
}

}  // namespace

// The faces loaded at start-up draw what faces opened at the first text
// draw; a face asked for afterwards (another font chosen) is its own.
TEST(Fonts, FacesLoadedAheadDrawAsFacesOpenedAtFirstUse)
{
    if (!gdi::freetype_available())
        GTEST_SKIP() << "fontconfig finds no font";
    gdi::set_font_engine(gdi::FontEngineKind::FreeType);
    create_fonts();
    const auto at_first_use = label_pictures();
    delete_fonts();

    gdi::set_font_engine(gdi::FontEngineKind::FreeType);
    // The one step the first round does not have, so a difference between the pictures points to
    // loading ahead.
    load_fonts_ahead();
    create_fonts();
    const auto loaded_ahead = label_pictures();
    delete_fonts();
    // Set back before the checks, as a failing ASSERT leaves the test at once and later tests
    // would keep the FreeType engine.
    gdi::set_font_engine(gdi::FontEngineKind::Builtin);

    ASSERT_EQ(at_first_use.size(), 3u);
    for (std::size_t i = 0; i < at_first_use.size(); ++i) {
        EXPECT_EQ(loaded_ahead[i], at_first_use[i]) << "text " << i;
        // Two blank pictures would be equal too, so each must contain some pure black.
        EXPECT_NE(std::count(at_first_use[i].begin(), at_first_use[i].end(), RGB(0, 0, 0)), 0) << "text " << i;
    }
    EXPECT_NE(loaded_ahead[2], loaded_ahead[0]);  // the other face is not the label's
}
