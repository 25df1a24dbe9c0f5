// Kept text ink: written again, it gives exactly the pixels TextOutA gives
// in the ink's font, on a window DC with an origin, a clip and a part left
// out, at every escapement and alignment, cut by the edges; the DC's modes
// that the ink was not made for fall back to TextOutA.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/gdi.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/surface.h"
#include "platform/gdi/textink.h"

namespace {

constexpr int W = 160, H = 120;

class TextInk : public ::testing::Test {
protected:
    void SetUp() override
    {
        gdi::set_font_engine(gdi::FontEngineKind::Builtin);
        surface_ = std::make_shared<gdi::Surface>(W, H);
        // The client area starts at (7, 5); drawing keeps to the clip and
        // leaves out a "child window".
        dc_ = gdi_create_window_dc(surface_, POINT{7, 5}, RECT{3, 2, W - 4, H - 6});
        gdi_exclude_window_dc_rect(dc_, RECT{60, 40, 90, 70});
        // The same without the part left out.
        whole_ = gdi_create_window_dc(surface_, POINT{7, 5}, RECT{3, 2, W - 4, H - 6});
    }
    void TearDown() override
    {
        SelectObject(dc_, GetStockObject(SYSTEM_FONT));
        gdi_release_window_dc(dc_);
        gdi_release_window_dc(whole_);
        gdi::set_font_engine(gdi::FontEngineKind::Builtin);
    }
    void noise()
    {
        std::uint32_t v = 777;
        for (auto& p : surface_->pixels) {
            v = v * 1103515245u + 12345u;
            p = (v >> 8) & 0xFFFFFF;
        }
    }
    // The pixels TextOutA writes in `font`, then those the ink writes with
    // another font selected; the selected font stays.
    void expect_same(HFONT font, const std::shared_ptr<const gdi::TextInk>& ink, int x, int y, const std::string& text,
                     const std::string& what)
    {
        expect_same_on(dc_, font, ink, x, y, text, what);
    }
    void expect_same_on(HDC dc, HFONT font, const std::shared_ptr<const gdi::TextInk>& ink, int x, int y,
                        const std::string& text, const std::string& what)
    {
        noise();
        HGDIOBJ old = SelectObject(dc, font);
        TextOutA(dc, x, y, text.data(), static_cast<int>(text.size()));
        SelectObject(dc, old);
        const std::vector<std::uint32_t> want = surface_->pixels;
        noise();
        const std::vector<std::uint32_t> before = surface_->pixels;
        HGDIOBJ selected = GetCurrentObject(dc, OBJ_FONT);
        ASSERT_TRUE(gdi_text_ink_out(dc, x, y, *ink)) << what;
        EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), selected) << what;
        EXPECT_TRUE(surface_->pixels == want) << what;
        inked_ += surface_->pixels != before;
    }

    std::shared_ptr<gdi::Surface> surface_;
    HDC dc_ = nullptr, whole_ = nullptr;
    int inked_ = 0;
};

HFONT font_of(int height, int width, int escapement, BYTE underline, const char* face)
{
    return CreateFontA(height, width, escapement, escapement, FW_NORMAL, 0, underline, 0, ANSI_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, face);
}

TEST_F(TextInk, WritesWhatTextOutWritesAtEveryAngleAlignmentAndCut)
{
    const UINT aligns[] = {TA_LEFT | TA_BOTTOM, TA_CENTER | TA_BASELINE, TA_RIGHT | TA_TOP};
    // The middle, across the part left out, and past each edge of the clip.
    const POINT places[] = {{70, 50}, {55, 35}, {-2, 50}, {150, 60}, {70, -3}, {80, 110}};
    std::vector<int> angles{0, 900, 1800, 2700, -450, 3599};
    for (int a = 17; a < 3600; a += 163)
        angles.push_back(a);
    SetBkMode(dc_, TRANSPARENT);
    SetTextColor(dc_, RGB(200, 30, 10));
    for (const int angle : angles)
        for (const UINT align : aligns) {
            const std::string text = angle % 2 ? "12'6\"" : "Wg|_";
            HFONT font = font_of(13 + angle % 7, 0, angle, angle % 3 == 0, "Arial");
            SetTextAlign(dc_, align);
            HGDIOBJ old = SelectObject(dc_, font);
            const auto ink = gdi_text_ink(dc_, text.data(), static_cast<int>(text.size()));
            SIZE extent{}, want{};
            GetTextExtentPoint32A(dc_, text.data(), static_cast<int>(text.size()), &want);
            SelectObject(dc_, old);
            ASSERT_TRUE(ink);
            // Its extent is the text's in its font.
            ASSERT_TRUE(gdi_text_ink_extent(*ink, extent));
            EXPECT_EQ(extent.cx, want.cx);
            EXPECT_EQ(extent.cy, want.cy);
            // Made in the font and alignment given, another font selected
            // and another alignment set: the same ink, the DC as it was.
            const UINT other = align == (TA_RIGHT | TA_TOP) ? TA_LEFT | TA_BOTTOM : TA_RIGHT | TA_TOP;
            SetTextAlign(dc_, other);
            const auto ink_in = gdi_text_ink_in(dc_, font, align, text.data(), static_cast<int>(text.size()));
            EXPECT_EQ(GetCurrentObject(dc_, OBJ_FONT), old);
            EXPECT_EQ(GetTextAlign(dc_), other);
            SetTextAlign(dc_, align);
            ASSERT_TRUE(ink_in);
            ASSERT_TRUE(gdi_text_ink_extent(*ink_in, extent));
            EXPECT_EQ(extent.cx, want.cx);
            EXPECT_EQ(extent.cy, want.cy);
            for (const POINT& at : places) {
                const std::string what = "angle " + std::to_string(angle) + " align " + std::to_string(align) +
                                         " at " + std::to_string(at.x) + "," + std::to_string(at.y);
                expect_same(font, ink, at.x, at.y, text, what);
                expect_same(font, ink_in, at.x, at.y, text, what + " made in the font given");
                SetBkMode(whole_, TRANSPARENT);
                SetTextColor(whole_, RGB(10, 30, 200));
                SetTextAlign(whole_, align);
                expect_same_on(whole_, font, ink, at.x, at.y, text, what + " with nothing left out");
            }
            DeleteObject(font);  // the ink keeps what it needs
        }
    EXPECT_GT(inked_, static_cast<int>(angles.size()) * 3 * 8);
    // Under another font engine an ink's extent is not told.
    const auto ink = gdi_text_ink(dc_, "Wg", 2);
    SIZE extent{};
    ASSERT_TRUE(ink && gdi_text_ink_extent(*ink, extent));
    gdi::set_font_engine(gdi::FontEngineKind::Builtin);
    EXPECT_FALSE(gdi_text_ink_extent(*ink, extent));
}

// Inks made one after the other (as a drawing makes thousands, longer and
// shorter texts in turn) each keep their own pixels and box.
TEST_F(TextInk, InksMadeOneAfterAnotherKeepTheirOwnPixels)
{
    const struct {
        const char* text;
        int height, angle;
    } cases[] = {{"123' 11 15/16\"", 17, 0}, {"7", 11, 0}, {"Wg|_ Wg|_ Wg|_", 14, 0}, {"12'6\"", 13, 900},
                 {"", 12, 0},              {"4' 3\"", 16, 0}};
    SetBkMode(dc_, TRANSPARENT);
    SetTextColor(dc_, RGB(20, 120, 40));
    SetTextAlign(dc_, TA_LEFT | TA_BOTTOM);
    std::vector<HFONT> fonts;
    std::vector<std::shared_ptr<const gdi::TextInk>> inks;
    for (const auto& c : cases) {
        fonts.push_back(font_of(c.height, 0, c.angle, 0, "Arial"));
        HGDIOBJ old = SelectObject(dc_, fonts.back());
        inks.push_back(gdi_text_ink(dc_, c.text, static_cast<int>(std::string(c.text).size())));
        SelectObject(dc_, old);
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string text = cases[i].text;
        if (text.empty()) {
            EXPECT_FALSE(inks[i]) << "no text, no ink";
            continue;
        }
        ASSERT_TRUE(inks[i]) << text;
        // Its box as that of the same ink made alone.
        HGDIOBJ old = SelectObject(dc_, fonts[i]);
        const auto alone = gdi_text_ink(dc_, text.data(), static_cast<int>(text.size()));
        SelectObject(dc_, old);
        RECT box{}, alone_box{};
        ASSERT_TRUE(gdi_text_ink_box(*inks[i], box)) << text;
        ASSERT_TRUE(gdi_text_ink_box(*alone, alone_box)) << text;
        EXPECT_TRUE(box.left == alone_box.left && box.top == alone_box.top && box.right == alone_box.right &&
                    box.bottom == alone_box.bottom)
            << text;
        expect_same(fonts[i], inks[i], 40, 60, text, text);
    }
    for (HFONT font : fonts)
        DeleteObject(font);
}

// An ink outlives its font: written after the font was deleted and many
// other faces were opened since (the engines keep only the last few), it
// gives what TextOutA gives in the same font made again, under either
// engine.
TEST_F(TextInk, AnInkOutlivesItsFontAndTheFacesOpenedSince)
{
    const std::string text = "Hip 4' jy";
    SetBkMode(dc_, TRANSPARENT);
    SetTextColor(dc_, RGB(20, 120, 40));
    SetTextAlign(dc_, TA_LEFT | TA_BASELINE);
    for (const auto engine : {gdi::FontEngineKind::Builtin, gdi::FontEngineKind::FreeType}) {
        gdi::set_font_engine(engine);
        HFONT font = font_of(15, 0, 0, 1, "Arial");
        HGDIOBJ old = SelectObject(dc_, font);
        const auto ink = gdi_text_ink(dc_, text.data(), static_cast<int>(text.size()));
        SelectObject(dc_, old);
        DeleteObject(font);
        ASSERT_TRUE(ink);
        for (int height = 5; height < 120; ++height) {
            HFONT other = font_of(height, 0, 0, 0, "Times New Roman");
            old = SelectObject(dc_, other);
            TextOutA(dc_, 30, 50, "Wg", 2);
            SelectObject(dc_, old);
            DeleteObject(other);
        }
        HFONT again = font_of(15, 0, 0, 1, "Arial");
        expect_same(again, ink, 40, 60, text, engine == gdi::FontEngineKind::Builtin ? "builtin" : "freetype");
        DeleteObject(again);
    }
    EXPECT_EQ(inked_, 2);
}

// Inks made ahead on several threads at once, under either engine, for
// fonts at several sizes and angles: given to the thread that writes them,
// gdi_text_ink_in takes each for its own font, alignment and text only
// (once), and it writes what TextOutA writes in the font; a text asked for
// in another font, alignment or text makes its own. An ink made under
// another engine is not taken.
TEST_F(TextInk, InksMadeAheadOnOtherThreadsAreTakenForTheirOwnFontAlignmentAndText)
{
    const struct {
        const char* text;
        int height, width, angle;
        UINT align;
    } cases[] = {{"S12(3)", 14, 8, 0, TA_LEFT | TA_BOTTOM},    {"S12(4)", 14, 8, 0, TA_LEFT | TA_BOTTOM},
                 {"12'6\"", 11, 6, 900, TA_LEFT | TA_BOTTOM}, {"Wg|_ 7", 17, 10, 1234, TA_LEFT | TA_BOTTOM},
                 {"S12(3)", 14, 8, 0, TA_CENTER | TA_BASELINE}, {"S12(3)", 15, 9, 0, TA_LEFT | TA_BOTTOM}};
    SetBkMode(dc_, TRANSPARENT);
    SetTextColor(dc_, RGB(20, 120, 40));
    for (const auto engine : {gdi::FontEngineKind::Builtin, gdi::FontEngineKind::FreeType}) {
        gdi::set_font_engine(engine);
        const std::string what = engine == gdi::FontEngineKind::Builtin ? "builtin" : "freetype";
        std::vector<LOGFONTA> lfs;
        for (const auto& c : cases) {
            LOGFONTA lf{};
            lf.lfHeight = c.height;
            lf.lfWidth = c.width;
            lf.lfEscapement = lf.lfOrientation = c.angle;
            lf.lfWeight = FW_NORMAL;
            std::strcpy(lf.lfFaceName, "Courier New");
            lfs.push_back(lf);
        }
        // Each case made on a thread of its own, all at once.
        std::vector<std::shared_ptr<const gdi::TextInk>> made(std::size(cases));
        {
            std::vector<std::thread> threads;
            for (std::size_t i = 0; i < std::size(cases); ++i)
                threads.emplace_back([&, i] {
                    made[i] = gdi_make_text_ink(lfs[i], cases[i].align, cases[i].text,
                                                static_cast<int>(std::strlen(cases[i].text)));
                });
            for (std::thread& t : threads)
                t.join();
        }
        // Made on this thread too, once under each engine in turn (a thread
        // keeps its font from one ink to the next).
        {
            HFONT font = CreateFontIndirectA(&lfs[3]);
            const auto here = gdi_make_text_ink(lfs[3], cases[3].align, cases[3].text,
                                                static_cast<int>(std::strlen(cases[3].text)));
            ASSERT_TRUE(here) << what;
            const UINT old_align = SetTextAlign(dc_, cases[3].align);
            expect_same(font, here, 70, 60, cases[3].text, what + ", on this thread");
            SetTextAlign(dc_, old_align);
            DeleteObject(font);
        }
        std::vector<std::shared_ptr<const gdi::TextInk>> given = made;
        gdi_keep_text_inks_ahead(given);
        EXPECT_TRUE(given.empty()) << what;
        const std::size_t taken = gdi_text_inks_ahead_taken();
        // Asked for in turn, from the last under one engine and from the
        // first under the other: each case takes its own.
        for (std::size_t turn = 0; turn < std::size(cases); ++turn) {
            const std::size_t i =
                engine == gdi::FontEngineKind::Builtin ? std::size(cases) - 1 - turn : turn;
            const std::string text = cases[i].text;
            HFONT font = CreateFontIndirectA(&lfs[i]);
            const auto ink = gdi_text_ink_in(dc_, font, cases[i].align, text.data(), static_cast<int>(text.size()));
            EXPECT_EQ(ink, made[i]) << what << ", " << i;
            ASSERT_TRUE(ink) << what << ", " << i;
            const UINT old_align = SetTextAlign(dc_, cases[i].align);
            expect_same(font, ink, 70, 60, text, what + ", " + text);
            SetTextAlign(dc_, old_align);
            // Taken once: asked for again, it is made again.
            const auto again = gdi_text_ink_in(dc_, font, cases[i].align, text.data(), static_cast<int>(text.size()));
            EXPECT_NE(again, made[i]) << what << ", " << i;
            DeleteObject(font);
        }
        EXPECT_EQ(gdi_text_inks_ahead_taken() - taken, std::size(cases)) << what;
        // Made under the other engine, or let go: not taken.
        given = made;
        gdi_keep_text_inks_ahead(given);
        gdi::set_font_engine(engine == gdi::FontEngineKind::Builtin ? gdi::FontEngineKind::FreeType
                                                                     : gdi::FontEngineKind::Builtin);
        HFONT font = CreateFontIndirectA(&lfs[0]);
        EXPECT_NE(gdi_text_ink_in(dc_, font, cases[0].align, cases[0].text, 6), made[0]) << what;
        gdi::set_font_engine(engine);
        gdi_forget_text_inks_ahead();
        EXPECT_NE(gdi_text_ink_in(dc_, font, cases[1].align, cases[1].text, 6), made[1]) << what;
        DeleteObject(font);
        EXPECT_EQ(gdi_text_inks_ahead_taken() - taken, std::size(cases)) << what;
    }
    EXPECT_GT(inked_, 0);
}

// Upright ink under either font engine, in fonts whose glyphs reach past
// their cells (italics, a leading "j", an underline or strike-out, cells
// of a few pixels): the pixels TextOutA writes, and the box
// gdi_text_ink_box gives is exactly theirs.
TEST_F(TextInk, UprightInkAndItsBoxAreWhatTextOutWrites)
{
    struct Font {
        int height;
        BYTE italic, underline, strikeout;
        const char* face;
    };
    const Font fonts[] = {{-13, 0, 0, 0, "Arial"}, {-13, 1, 0, 0, "Arial"}, {-9, 1, 1, 0, "Times New Roman"},
                          {-20, 1, 0, 1, "Courier New"}, {-5, 0, 1, 1, "Arial"}, {-3, 1, 0, 0, "Arial"}};
    const char* texts[] = {"jfy_|W", "Hip 4'", "f"};
    const UINT aligns[] = {TA_LEFT | TA_TOP, TA_CENTER | TA_BASELINE, TA_RIGHT | TA_BOTTOM};
    const POINT at{72, 50};  // every text wholly within the clip
    for (const auto engine : {gdi::FontEngineKind::Builtin, gdi::FontEngineKind::FreeType})
        for (const Font& f : fonts)
            for (const std::string text : texts)
                for (const UINT align : aligns) {
                    gdi::set_font_engine(engine);
                    HFONT font = CreateFontA(f.height, 0, 0, 0, FW_NORMAL, f.italic, f.underline, f.strikeout,
                                             ANSI_CHARSET, 0, 0, 0, 0, f.face);
                    const char* engine_name = engine == gdi::FontEngineKind::Builtin ? "builtin " : "freetype ";
                    const std::string what = engine_name + std::string(f.face) + " " + std::to_string(f.height) +
                                             " italic " + std::to_string(f.italic) + " '" + text + "' align " +
                                             std::to_string(align);
                    SetTextAlign(whole_, align);
                    SetBkMode(whole_, TRANSPARENT);
                    SetTextColor(whole_, RGB(255, 255, 255));
                    HGDIOBJ old = SelectObject(whole_, font);
                    const auto ink = gdi_text_ink(whole_, text.data(), static_cast<int>(text.size()));
                    std::fill(surface_->pixels.begin(), surface_->pixels.end(), 0u);
                    TextOutA(whole_, at.x, at.y, text.data(), static_cast<int>(text.size()));
                    SelectObject(whole_, old);
                    ASSERT_TRUE(ink) << what;
                    RECT inked{W, H, 0, 0};
                    for (int y = 0; y < H; ++y)
                        for (int x = 0; x < W; ++x)
                            if (surface_->at(x, y)) {
                                inked = RECT{std::min<LONG>(inked.left, x), std::min<LONG>(inked.top, y),
                                             std::max<LONG>(inked.right, x + 1), std::max<LONG>(inked.bottom, y + 1)};
                            }
                    ASSERT_LT(inked.left, inked.right) << what;
                    RECT box{};
                    ASSERT_TRUE(gdi_text_ink_box(*ink, box)) << what;
                    // The client area starts at (7, 5).
                    EXPECT_EQ(box.left + at.x + 7, inked.left) << what;
                    EXPECT_EQ(box.top + at.y + 5, inked.top) << what;
                    EXPECT_EQ(box.right + at.x + 7, inked.right) << what;
                    EXPECT_EQ(box.bottom + at.y + 5, inked.bottom) << what;
                    expect_same_on(whole_, font, ink, at.x, at.y, text, what);
                    DeleteObject(font);
                }
}

TEST_F(TextInk, ModesTheInkWasNotMadeForFallBackToTextOut)
{
    HFONT font = font_of(15, 0, 300, 0, "Arial");
    SetTextAlign(dc_, TA_LEFT | TA_BOTTOM);
    SetBkMode(dc_, TRANSPARENT);
    HGDIOBJ old = SelectObject(dc_, font);
    const std::string text = "Ridge 4";
    const auto ink = gdi_text_ink(dc_, text.data(), static_cast<int>(text.size()));
    SelectObject(dc_, old);
    ASSERT_TRUE(ink);
    EXPECT_FALSE(gdi_text_ink(dc_, "", 0));

    SetBkMode(dc_, OPAQUE);
    SetBkColor(dc_, RGB(0, 0, 255));
    expect_same(font, ink, 50, 60, text, "an opaque background");
    SetBkMode(dc_, TRANSPARENT);
    SetTextAlign(dc_, TA_CENTER | TA_TOP);
    expect_same(font, ink, 50, 60, text, "another alignment");
    SetTextAlign(dc_, TA_LEFT | TA_BOTTOM);
    gdi::set_font_engine(gdi::FontEngineKind::FreeType);
    expect_same(font, ink, 50, 60, text, "another font engine");
    DeleteObject(font);
}

// Written in a colour and background mode given with the call: the pixels
// TextOutA writes with those modes and the ink's alignment set, the
// context's own modes untouched, on the kept ink's path and on the
// fallback's (an opaque background, another font engine).
TEST_F(TextInk, ColourAndModesGivenWithTheCallLeaveTheContextsOwn)
{
    HFONT font = font_of(15, 0, 450, 0, "Arial");
    SetTextAlign(dc_, TA_CENTER | TA_BASELINE);
    HGDIOBJ old = SelectObject(dc_, font);
    const std::string text = "Hip 12";
    const auto ink = gdi_text_ink(dc_, text.data(), static_cast<int>(text.size()));
    SelectObject(dc_, old);
    ASSERT_TRUE(ink);
    struct Case {
        int bk_mode;  // given; 0: the context's
        int own_bk;
        bool freetype;
        const char* what;
    } cases[] = {
        {TRANSPARENT, OPAQUE, false, "transparent given over an opaque context"},
        {0, TRANSPARENT, false, "the context's transparent background"},
        {0, OPAQUE, false, "the context's opaque background"},
        {OPAQUE, TRANSPARENT, false, "opaque given"},
        {TRANSPARENT, TRANSPARENT, true, "another font engine"},
    };
    for (const Case& c : cases) {
        gdi::set_font_engine(c.freetype ? gdi::FontEngineKind::FreeType : gdi::FontEngineKind::Builtin);
        SetBkColor(dc_, RGB(0, 0, 255));
        noise();
        SetTextColor(dc_, RGB(20, 160, 40));
        SetTextAlign(dc_, TA_CENTER | TA_BASELINE);
        SetBkMode(dc_, c.bk_mode ? c.bk_mode : c.own_bk);
        old = SelectObject(dc_, font);
        TextOutA(dc_, 70, 55, text.data(), static_cast<int>(text.size()));
        SelectObject(dc_, old);
        const std::vector<std::uint32_t> want = surface_->pixels;
        noise();
        SetTextColor(dc_, RGB(1, 2, 3));
        SetTextAlign(dc_, TA_RIGHT | TA_TOP);
        SetBkMode(dc_, c.own_bk);
        ASSERT_TRUE(gdi_text_ink_out_in(dc_, 70, 55, *ink, RGB(20, 160, 40), c.bk_mode)) << c.what;
        EXPECT_TRUE(surface_->pixels == want) << c.what;
        EXPECT_EQ(GetTextColor(dc_), RGB(1, 2, 3)) << c.what;
        EXPECT_EQ(GetTextAlign(dc_), static_cast<UINT>(TA_RIGHT | TA_TOP)) << c.what;
        EXPECT_EQ(GetBkMode(dc_), c.own_bk) << c.what;
        EXPECT_EQ(GetCurrentObject(dc_, OBJ_FONT), old) << c.what;
    }
    DeleteObject(font);
}

}  // namespace
