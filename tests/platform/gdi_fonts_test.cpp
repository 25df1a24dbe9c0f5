// The FreeType engine's faces: a face file opened once serves every size
// and angle, and what it gives is what a face opened alone gives.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/gdi/fonts.h"

namespace {

LOGFONTA logfont(const char* face, LONG height, LONG width, LONG weight, BYTE italic, LONG escapement)
{
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = lf.lfOrientation = escapement;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return lf;
}

// The fonts the plan writes in, among others: labels at many sizes and
// angles, bold and italic, one face name at several cells.
std::vector<LOGFONTA> fonts()
{
    return {
        logfont("Courier New", 4, 2, FW_NORMAL, 0, 3330), logfont("Courier New", 4, 2, FW_NORMAL, 0, 0),
        logfont("Courier New", 14, 7, FW_NORMAL, 0, 0),   logfont("Courier New", -9, 0, FW_NORMAL, 0, 900),
        logfont("MS Sans Serif", 22, 11, FW_NORMAL, 0, 0), logfont("MS Sans Serif", 30, 14, FW_BOLD, 0, 0),
        logfont("Arial", -13, 0, FW_NORMAL, 1, 450),      logfont("Times New Roman", 40, 0, FW_NORMAL, 0, 2700),
        logfont("Courier New", 120, 60, FW_BOLD, 0, 0),
    };
}

void expect_same_face(const gdi::FontFace& a, const gdi::FontFace& b, const std::string& what)
{
    const gdi::FontMetrics &ma = a.metrics(), &mb = b.metrics();
    EXPECT_EQ(ma.ascent, mb.ascent) << what;
    EXPECT_EQ(ma.descent, mb.descent) << what;
    EXPECT_EQ(ma.internal_leading, mb.internal_leading) << what;
    EXPECT_EQ(ma.ave_char_width, mb.ave_char_width) << what;
    EXPECT_EQ(ma.max_char_width, mb.max_char_width) << what;
    EXPECT_EQ(ma.weight, mb.weight) << what;
    EXPECT_EQ(ma.fixed_pitch, mb.fixed_pitch) << what;
    EXPECT_EQ(ma.family, mb.family) << what;
    EXPECT_EQ(a.face_name(), b.face_name()) << what;
    for (int c = 32; c < 256; ++c) {
        const gdi::Glyph& ga = a.glyph(static_cast<unsigned char>(c));
        const gdi::Glyph& gb = b.glyph(static_cast<unsigned char>(c));
        ASSERT_EQ(ga.advance, gb.advance) << what << " character " << c;
        ASSERT_EQ(ga.left, gb.left) << what << " character " << c;
        ASSERT_EQ(ga.top, gb.top) << what << " character " << c;
        ASSERT_EQ(ga.width, gb.width) << what << " character " << c;
        ASSERT_EQ(ga.height, gb.height) << what << " character " << c;
        ASSERT_EQ(ga.mask, gb.mask) << what << " character " << c;
    }
}

std::string describe(const LOGFONTA& lf)
{
    return std::string(lf.lfFaceName) + " " + std::to_string(lf.lfHeight) + "x" + std::to_string(lf.lfWidth) +
           " weight " + std::to_string(lf.lfWeight) + " angle " + std::to_string(lf.lfEscapement);
}

TEST(FreeTypeFacesTest, FacesSharingTheirFileGiveTheGlyphsOfAFaceOpenedAlone)
{
    auto shared = gdi::make_freetype_engine();
    if (!shared)
        GTEST_SKIP() << "fontconfig finds no font";
    // Every font opened first, then their glyphs asked for in turn, one
    // character of each face after another: each face's size is the one
    // in force when it renders.
    std::vector<std::shared_ptr<const gdi::FontFace>> faces;
    for (const LOGFONTA& lf : fonts())
        faces.push_back(shared->open(lf));
    for (int c = 255; c >= 32; --c)
        for (const auto& face : faces)
            face->glyph(static_cast<unsigned char>(c));
    for (std::size_t i = 0; i < faces.size(); ++i) {
        auto alone = gdi::make_freetype_engine();
        expect_same_face(*faces[i], *alone->open(fonts()[i]), describe(fonts()[i]));
    }
}

TEST(FreeTypeFacesTest, TextsAtEveryAngleShareOneFace)
{
    auto engine = gdi::make_freetype_engine();
    if (!engine)
        GTEST_SKIP() << "fontconfig finds no font";
    LOGFONTA upright = logfont("Courier New", 4, 2, FW_NORMAL, 0, 0);
    LOGFONTA turned = upright;
    turned.lfEscapement = turned.lfOrientation = 2969;
    turned.lfUnderline = 1;
    EXPECT_EQ(engine->open(upright), engine->open(turned));
    // Another cell, weight or slant is a face of its own.
    for (auto change : {+[](LOGFONTA& lf) { lf.lfHeight = 5; }, +[](LOGFONTA& lf) { lf.lfWidth = 3; },
                        +[](LOGFONTA& lf) { lf.lfWeight = FW_BOLD; }, +[](LOGFONTA& lf) { lf.lfItalic = 1; },
                        +[](LOGFONTA& lf) { std::strcpy(lf.lfFaceName, "Times New Roman"); }}) {
        LOGFONTA other = upright;
        change(other);
        EXPECT_NE(engine->open(upright), engine->open(other)) << describe(other);
    }
}

// Faces sharing a file asked for their glyphs from several threads at
// once (texts measured where plans are laid out ahead) give the glyphs
// asked for one by one.
TEST(FreeTypeFacesTest, GlyphsAskedFromSeveralThreadsAtOnce)
{
    auto engine = gdi::make_freetype_engine();
    if (!engine)
        GTEST_SKIP() << "fontconfig finds no font";
    std::vector<std::shared_ptr<const gdi::FontFace>> faces;
    for (const LOGFONTA& lf : fonts())
        faces.push_back(engine->open(lf));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&faces, t] {
            for (int c = 32; c < 256; ++c)
                for (std::size_t i = 0; i < faces.size(); ++i)
                    faces[(i + static_cast<std::size_t>(t)) % faces.size()]->glyph(static_cast<unsigned char>(c));
        });
    for (std::thread& t : threads)
        t.join();
    for (std::size_t i = 0; i < faces.size(); ++i) {
        auto alone = gdi::make_freetype_engine();
        expect_same_face(*faces[i], *alone->open(fonts()[i]), describe(fonts()[i]));
    }
}

// A face outlives the engine that made it (a font still selected when the
// engine in force is changed) and still renders.
TEST(FreeTypeFacesTest, AFaceOutlivesItsEngine)
{
    auto engine = gdi::make_freetype_engine();
    if (!engine)
        GTEST_SKIP() << "fontconfig finds no font";
    const LOGFONTA lf = logfont("MS Sans Serif", 22, 11, FW_NORMAL, 0, 0);
    auto face = engine->open(lf);
    engine.reset();
    auto alone = gdi::make_freetype_engine();
    expect_same_face(*face, *alone->open(lf), describe(lf));
}

}  // namespace
