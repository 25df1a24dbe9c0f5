// Fonts and text: extents against drawn pixels, alignment, escapement,
// forced widths, face names, enumeration; the FreeType engine when fonts exist.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <set>
#include <string>

#include "tests/platform/gdi_fixture.h"
#include "tests/support/fontconfig_families.h"

namespace {

using TextTest = GdiSurfaceTest;

HFONT make_font(int height, int width, int escapement, const char* face)
{
    return CreateFontA(height, width, escapement, escapement, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, face);
}

TEST_F(TextTest, BuiltinMetricsFollowTheHeightAndWidthAsked)
{
    HFONT font = make_font(14, 7, 0, "MS Sans Serif");
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm{};
    ASSERT_TRUE(GetTextMetricsA(dc, &tm));
    EXPECT_EQ(tm.tmHeight, 14);
    EXPECT_EQ(tm.tmAveCharWidth, 7);
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "Hello", 5, &size));
    EXPECT_EQ(size.cx, 35);
    EXPECT_EQ(size.cy, 14);
    char face[LF_FACESIZE];
    EXPECT_EQ(GetTextFaceA(dc, sizeof face, face), 13);
    EXPECT_STREQ(face, "MS Sans Serif");

    // A forced width really widens the text; width 0 takes the default.
    HFONT wide = make_font(-14, 14, 0, "Courier New");
    SelectObject(dc, wide);
    GetTextExtentPoint32A(dc, "Hello", 5, &size);
    EXPECT_EQ(size.cx, 70);
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteObject(wide);

    LOGFONTA lf{};
    EXPECT_EQ(GetObjectA(GetStockObject(SYSTEM_FONT), sizeof lf, &lf), 60);
}

// The box a text of extent (cx, cy) covers for an alignment and a quadrant escapement.
RECT expected_box(int x, int y, SIZE s, int ascent, UINT align, int escapement)
{
    int ox = 0, oy = 0;
    if ((align & TA_CENTER) == TA_CENTER)
        ox = -(s.cx / 2);
    else if (align & TA_RIGHT)
        ox = -s.cx;
    if ((align & TA_BASELINE) == TA_BASELINE)
        oy = -ascent;
    else if (align & TA_BOTTOM)
        oy = -s.cy;
    if (escapement == 0)
        return RECT{x + ox, y + oy, x + ox + s.cx, y + oy + s.cy};
    // 90 degrees: the baseline runs upwards, the cell's "down" points right.
    return RECT{x + oy, y - ox - s.cx, x + oy + s.cy, y - ox};
}

TEST_F(TextTest, DrawnPixelsMatchTheExtentForEveryAlignmentAndEscapement)
{
    const UINT aligns[] = {TA_LEFT | TA_TOP,      TA_CENTER | TA_TOP,      TA_RIGHT | TA_TOP,
                           TA_LEFT | TA_BASELINE, TA_CENTER | TA_BASELINE, TA_RIGHT | TA_BASELINE,
                           TA_LEFT | TA_BOTTOM,   TA_CENTER | TA_BOTTOM,   TA_RIGHT | TA_BOTTOM};
    for (int escapement : {0, 900})
        for (UINT align : aligns) {
            HFONT font = make_font(11, 5, escapement, "Courier New");
            HGDIOBJ old = SelectObject(dc, font);
            fill(0xFFFFFF);
            auto before = pixels();
            SetTextAlign(dc, align);
            SetBkMode(dc, OPAQUE);
            SetBkColor(dc, RGB(0, 0, 255));
            const char* text = "Ab1";
            ASSERT_TRUE(TextOutA(dc, 30, 24, text, 3));
            SIZE size{};
            GetTextExtentPoint32A(dc, text, 3, &size);
            TEXTMETRICA tm{};
            GetTextMetricsA(dc, &tm);
            EXPECT_EQ(changed_box(before), expected_box(30, 24, size, tm.tmAscent, align, escapement))
                << "align " << align << " escapement " << escapement;
            // Transparent text touches only pixels inside that box.
            fill(0xFFFFFF);
            SetBkMode(dc, TRANSPARENT);
            TextOutA(dc, 30, 24, text, 3);
            RECT ink = changed_box(before);
            RECT box = expected_box(30, 24, size, tm.tmAscent, align, escapement);
            EXPECT_GE(ink.left, box.left);
            EXPECT_GE(ink.top, box.top);
            EXPECT_LE(ink.right, box.right);
            EXPECT_LE(ink.bottom, box.bottom);
            SelectObject(dc, old);
            DeleteObject(font);
        }
}

TEST_F(TextTest, EscapementNinetyReadsUpward)
{
    HFONT font = make_font(10, 6, 900, "Arial");
    SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    auto before = pixels();
    TextOutA(dc, 20, 40, "A", 1);
    RECT one = changed_box(before);
    fill(0xFFFFFF);
    TextOutA(dc, 20, 40, "AA", 2);
    RECT two = changed_box(before);
    // The second character lies above the first; the bottom does not move.
    EXPECT_EQ(two.bottom, one.bottom);
    EXPECT_EQ(two.top, one.top - 6);
    EXPECT_EQ(two.left, one.left);
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

TEST_F(TextTest, ExtTextOutClipsAndFillsItsRectangle)
{
    HFONT font = make_font(14, 7, 0, "MS Sans Serif");
    SelectObject(dc, font);
    SetBkColor(dc, RGB(0, 255, 0));
    SetTextColor(dc, RGB(255, 0, 0));
    RECT r{5, 5, 20, 15};
    auto before = pixels();
    ExtTextOutA(dc, 0, 0, ETO_CLIPPED | ETO_OPAQUE, &r, "WWWWWWWW", 8, nullptr);
    EXPECT_EQ(changed_box(before), r);
    // DrawTextA: single line, centred both ways; DT_CALCRECT measures.
    fill(0xFFFFFF);
    RECT calc{0, 0, 0, 0};
    EXPECT_EQ(DrawTextA(dc, "Zoom", -1, &calc, DT_SINGLELINE | DT_CALCRECT), 14);
    EXPECT_EQ(calc.right, 28);
    RECT box{10, 10, 50, 40};
    SetBkMode(dc, OPAQUE);
    DrawTextA(dc, "Zoom", -1, &box, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    EXPECT_EQ(changed_box(before), (RECT{16, 18, 44, 32}));
    EXPECT_EQ(GetTextAlign(dc), TA_LEFT | TA_TOP);
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

// A memory DC on a bitmap of its own, white, writing text in red.
struct TextSurface {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    std::shared_ptr<gdi::Surface> surface;
    TextSurface(HDC screen, int width, int height, HFONT font)
    {
        dc = CreateCompatibleDC(screen);
        bitmap = CreateCompatibleBitmap(screen, width, height);
        old = SelectObject(dc, bitmap);
        surface = gdi_dc_surface(dc);
        std::fill(surface->pixels.begin(), surface->pixels.end(), 0xFFFFFFu);
        SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(200, 0, 0));
    }
    ~TextSurface()
    {
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    TextSurface(const TextSurface&) = delete;
    TextSurface& operator=(const TextSurface&) = delete;
};

// Text, upright or turned, written whole inside the surface, touching its
// edges, cut by them or by the clip, or with a rectangle left out of the
// DC's clip: each pixel is the one the text written on a larger surface
// puts there, except those cut or left out, which keep what they held.
TEST_F(TextTest, TextIsCutOnlyByTheEdgesTheClipAndTheRectanglesLeftOut)
{
    const char* const text = "Wg(1)";
    enum Cut { NONE, CLIP, LEFT_OUT };
    struct Case {
        int x, y;
        Cut cut;
    };
    for (int escapement : {0, 300, 2700}) {
        HFONT font = make_font(14, 7, escapement, "MS Sans Serif");
        // The text's pixels on a surface with room about it: at (M, M) there.
        constexpr int M = 40;
        TextSurface wide(screen, W + 2 * M, H + 2 * M, font);
        TextOutA(wide.dc, M, M, text, 5);
        // The ink's box about the text's origin.
        int left = W + 2 * M, top = H + 2 * M, right = 0, bottom = 0;
        for (int y = 0; y < H + 2 * M; ++y)
            for (int x = 0; x < W + 2 * M; ++x)
                if (wide.surface->at(x, y) != 0xFFFFFFu) {
                    left = std::min(left, x - M);
                    right = std::max(right, x - M + 1);
                    top = std::min(top, y - M);
                    bottom = std::max(bottom, y - M + 1);
                }
        ASSERT_LT(right - left, W - 2);
        ASSERT_LT(bottom - top, H - 2);
        // Where the ink lies in the middle, at the corners, and a pixel past
        // each edge.
        const int mx = (W - left - right) / 2, my = (H - top - bottom) / 2;
        const Case cases[] = {
            {mx, my, NONE},
            {-left, -top, NONE},
            {W - right, H - bottom, NONE},
            {-left - 1, my, NONE},
            {mx, -top - 1, NONE},
            {W - right + 1, my, NONE},
            {mx, H - bottom + 1, NONE},
            {mx, my, CLIP},      // the clip's left edge through its middle
            {mx, my, LEFT_OUT},  // a rectangle through its middle left out
        };
        const RECT cut{W / 2 - 1, 0, W / 2 + 2, H};
        for (const Case& c : cases) {
            TextSurface small(screen, W, H, font);
            if (c.cut == CLIP)
                IntersectClipRect(small.dc, cut.left, 0, W, H);
            else if (c.cut == LEFT_OUT)
                gdi_exclude_window_dc_rect(small.dc, cut);
            TextOutA(small.dc, c.x, c.y, text, 5);
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const bool kept = (c.cut == CLIP && x < cut.left) ||
                                      (c.cut == LEFT_OUT && x >= cut.left && x < cut.right);
                    const std::uint32_t want = kept ? 0xFFFFFFu : wide.surface->at(x - c.x + M, y - c.y + M);
                    ASSERT_EQ(small.surface->at(x, y), want) << "escapement " << escapement << ", text at (" << c.x
                                                             << ", " << c.y << "), pixel (" << x << ", " << y << ")";
                }
        }
        DeleteObject(font);
    }
}

// A turned text drawn right after another that differs from it in one
// thing (its text, advances, angle, alignment or underline) has its own
// pixels, the ones it has drawn after something else, in either order.
TEST_F(TextTest, TurnedTextDrawnAfterAnotherKeepsItsOwnPixels)
{
    struct Text {
        const char* text;
        int escapement;
        bool underline;
        UINT align;
        INT advance;  // 0: the font's
    };
    const Text base{"Wg1", 300, false, TA_LEFT | TA_TOP, 0};
    const Text others[] = {
        {"Wg2", 300, false, TA_LEFT | TA_TOP, 0},
        {"Wg1", 310, false, TA_LEFT | TA_TOP, 0},
        {"Wg1", 300, true, TA_LEFT | TA_TOP, 0},
        {"Wg1", 300, false, TA_CENTER | TA_BASELINE, 0},
        {"Wg1", 300, false, TA_LEFT | TA_TOP, 11},
    };
    auto draw = [&](const Text& t) {
        HFONT font = CreateFontA(14, 7, t.escapement, t.escapement, FW_NORMAL, 0, t.underline ? 1 : 0, 0, ANSI_CHARSET,
                                 OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS,
                                 "MS Sans Serif");
        HGDIOBJ old = SelectObject(dc, font);
        SetTextAlign(dc, t.align);
        const INT dx[3] = {t.advance, t.advance, t.advance};
        fill(0xFFFFFF);
        ExtTextOutA(dc, 24, 20, 0, nullptr, t.text, 3, t.advance ? dx : nullptr);
        SelectObject(dc, old);
        DeleteObject(font);
        return pixels();
    };
    const Text apart{"zz", 0, false, TA_LEFT | TA_TOP, 0};
    for (const Text& other : others) {
        for (const auto& [first, second] : {std::pair{base, other}, std::pair{other, base}}) {
            draw(apart);
            const auto alone = draw(second);
            const auto before = draw(first);
            ASSERT_NE(before, alone) << first.text << " " << second.text;
            EXPECT_EQ(draw(second), alone) << second.text << " after " << first.text << ", escapement "
                                           << second.escapement << ", advance " << second.advance;
        }
    }
}

// Turned text costs what it inks: a line of blanks as wide as a street
// draws in no time, and a letter larger than the surface is worked out
// where the surface shows it, its ink the same whether or not an opaque
// box goes first.
TEST_F(TextTest, LargeTurnedTextCostsItsInkNotItsBox)
{
    HFONT street = make_font(-4000, 4000, 450, "Courier New");
    HFONT large = make_font(-1100, 1100, 450, "Courier New");
    SelectObject(dc, street);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 0, 0));
    auto before = pixels();
    const std::string blanks(200, ' ');
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(TextOutA(dc, 10, 40, blanks.c_str(), static_cast<int>(blanks.size())));
    EXPECT_EQ(count_changed(before), 0);
    SelectObject(dc, large);
    ASSERT_TRUE(TextOutA(dc, -120, -120, "W", 1));
    auto transparent = pixels();
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(0, 0, 255));
    fill(0xFFFFFF);
    ASSERT_TRUE(TextOutA(dc, -120, -120, "W", 1));
    auto opaque = pixels();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    int ink = 0, box = 0;
    for (std::size_t i = 0; i < opaque.size(); ++i) {
        const bool red = transparent[i] == 0xFF0000u;
        ink += red;
        box += opaque[i] == 0x0000FFu;
        EXPECT_EQ(opaque[i] == 0xFF0000u, red) << i;
    }
    EXPECT_GT(ink, 0);
    EXPECT_GT(box, 0);
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(street);
    DeleteObject(large);
}

int CollectFamily(const LOGFONTA* lf, const TEXTMETRICA*, DWORD, LPARAM param)
{
    auto* out = reinterpret_cast<std::vector<LOGFONTA>*>(param);
    out->push_back(*lf);
    return 1;
}

TEST_F(TextTest, EnumeratedMonospaceFamiliesReportModernFixedPitch)
{
    for (auto engine : {gdi::FontEngineKind::Builtin, gdi::FontEngineKind::FreeType}) {
        if (engine == gdi::FontEngineKind::FreeType && !gdi::freetype_available())
            continue;
        gdi::set_font_engine(engine);
        LOGFONTA lf{};
        lf.lfCharSet = ANSI_CHARSET;
        std::vector<LOGFONTA> families;
        EnumFontFamiliesExA(dc, &lf, CollectFamily, reinterpret_cast<LPARAM>(&families), 0);
        ASSERT_FALSE(families.empty());
        int fixed = 0;
        for (const auto& f : families)
            if ((f.lfPitchAndFamily & 0xF0) == FF_MODERN) {
                EXPECT_EQ(f.lfPitchAndFamily & 0x03, FIXED_PITCH) << f.lfFaceName;
                ++fixed;
            }
        EXPECT_GT(fixed, 0);
    }
    gdi::set_font_engine(gdi::FontEngineKind::Builtin);
}

TEST_F(TextTest, AnsiEnumerationOffersTheWesternFamiliesOnly)
{
    if (!gdi::freetype_available())
        GTEST_SKIP() << "fontconfig finds no font";
    gdi::set_font_engine(gdi::FontEngineKind::FreeType);
    auto names = [this](BYTE charset) {
        LOGFONTA lf{};
        lf.lfCharSet = charset;
        std::vector<LOGFONTA> families;
        EnumFontFamiliesExA(dc, &lf, CollectFamily, reinterpret_cast<LPARAM>(&families), 0);
        std::set<std::string> out;
        for (const auto& f : families)
            out.insert(f.lfFaceName);
        return out;
    };
    EXPECT_EQ(names(ANSI_CHARSET), fontconfig_families(true, false));
    EXPECT_EQ(names(DEFAULT_CHARSET), fontconfig_families(false, false));
    gdi::set_font_engine(gdi::FontEngineKind::Builtin);
}

TEST_F(TextTest, FreeTypeEngineSubstitutesFacesAndHonoursWidths)
{
    if (!gdi::freetype_available())
        GTEST_SKIP() << "fontconfig finds no font";
    gdi::set_font_engine(gdi::FontEngineKind::FreeType);
    HFONT font = make_font(-14, 0, 0, "Arial");
    HGDIOBJ old = SelectObject(dc, font);
    char face[LF_FACESIZE] = {};
    ASSERT_GT(GetTextFaceA(dc, sizeof face, face), 0);
    EXPECT_STRNE(face, "Arial");  // the face really used, e.g. Liberation Sans or DejaVu Sans
    SIZE normal{}, narrow{};
    GetTextExtentPoint32A(dc, "Roof plane", 10, &normal);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    EXPECT_GE(tm.tmHeight, 14);
    EXPECT_EQ(normal.cy, tm.tmHeight);
    HFONT slim = make_font(-14, 4, 0, "Arial");
    SelectObject(dc, slim);
    GetTextExtentPoint32A(dc, "Roof plane", 10, &narrow);
    EXPECT_LT(narrow.cx, normal.cx);
    // Ink stays within the extent box.
    SetBkMode(dc, TRANSPARENT);
    auto before = pixels();
    TextOutA(dc, 2, 2, "Roof plane", 10);
    RECT ink = changed_box(before);
    EXPECT_GT(count_changed(before), 0);
    EXPECT_GE(ink.left, 2);
    EXPECT_LE(ink.right, 2 + narrow.cx);
    EXPECT_LE(ink.bottom, 2 + narrow.cy);
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteObject(slim);
    gdi::set_font_engine(gdi::FontEngineKind::Builtin);
}

}  // namespace
