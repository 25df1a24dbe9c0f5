// The kept fonts: one font a logical font, all deleted when the set is
// full, dropped or gone.
#include <gtest/gtest.h>

#include <vector>

#include "planview/draw/keptfont.h"
#include "model/gdiobjects.h"

namespace {

// Escapement and orientation are set together, so the turned variant below differs from the base
// in both.
LOGFONTA logfont(int height, int width, int escapement)
{
    LOGFONTA lf;
    init_logfont(lf);
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = lf.lfOrientation = escapement;
    return lf;
}

// GetObjectType gives 0 for a handle that no longer names an object, so a deleted font compares
// unequal to OBJ_FONT.
bool alive(HFONT font) { return GetObjectType(font) == OBJ_FONT; }

TEST(KeptFonts, OneFontALogicalFontEachPartOfTheKeyCounting)
{
    KEPT_FONTS kept(16);
    const HFONT base = kept.font(logfont(20, 12, 0));
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(kept.font(logfont(20, 12, 0)), base);
    LOGFONTA other_face = logfont(20, 12, 0);
    other_face.lfFaceName[0] = 'X';
    LOGFONTA bold = logfont(20, 12, 0);
    bold.lfWeight = FW_BOLD;
    // Each entry departs from the base in one respect: height, width, angle, face name or weight.
    // A key that left one of them out would hand back the base font for that entry.
    const std::vector<LOGFONTA> others = {logfont(21, 12, 0), logfont(20, 13, 0), logfont(20, 12, 900), other_face,
                                          bold};
    std::vector<HFONT> made;
    for (const LOGFONTA& lf : others) {
        made.push_back(kept.font(lf));
        EXPECT_NE(made.back(), base);
        LOGFONTA back{};
        // GetObjectA returns the number of bytes it copied, so a full LOGFONTA proves that the
        // handle is a live font before its fields are compared.
        ASSERT_EQ(GetObjectA(made.back(), sizeof back, &back), static_cast<int>(sizeof back));
        EXPECT_EQ(back.lfHeight, lf.lfHeight);
        EXPECT_EQ(back.lfEscapement, lf.lfEscapement);
    }
    // Asked again, in another order: the same fonts.
    for (std::size_t i = others.size(); i-- > 0;)
        EXPECT_EQ(kept.font(others[i]), made[i]) << i;
    EXPECT_EQ(kept.font(logfont(20, 12, 0)), base);
    // Five variants and the base make 6; the repeated requests must add nothing.
    EXPECT_EQ(kept.size(), others.size() + 1);
}

TEST(KeptFonts, AFullSetIsDeletedBeforeTheNextFontIsMade)
{
    KEPT_FONTS kept(3);
    std::vector<HFONT> first;
    for (int h = 10; h < 13; ++h)
        first.push_back(kept.font(logfont(h, 6, 0)));
    // Heights 10, 11 and 12 have filled the three places, so a later rise in the generation comes
    // from the fourth request alone.
    const auto generation = kept.generation();
    for (HFONT f : first)
        EXPECT_TRUE(alive(f));
    const HFONT fourth = kept.font(logfont(13, 6, 0));
    EXPECT_TRUE(alive(fourth));
    for (HFONT f : first)
        EXPECT_FALSE(alive(f));
    EXPECT_GT(kept.generation(), generation);
    // The count falls from 3 to 1, not to 3 again: the set is emptied as a whole instead of giving
    // up a single font.
    EXPECT_EQ(kept.size(), 1u);
    // The first logical font again: made anew, and kept.
    const HFONT again = kept.font(logfont(10, 6, 0));
    EXPECT_TRUE(alive(again));
    EXPECT_EQ(kept.font(logfont(10, 6, 0)), again);
}

TEST(KeptFonts, DroppingOrLosingTheSetDeletesItsFonts)
{
    // Declared outside the block so that the handle can still be tested after the set's destructor
    // has run.
    HFONT lost = nullptr;
    {
        KEPT_FONTS kept(8);
        const HFONT a = kept.font(logfont(30, 18, 0));
        const auto generation = kept.generation();
        kept.forget();
        EXPECT_FALSE(alive(a));
        EXPECT_GT(kept.generation(), generation);
        EXPECT_EQ(kept.size(), 0u);
        // The font last found is not handed out once deleted.
        const HFONT b = kept.font(logfont(30, 18, 0));
        EXPECT_TRUE(alive(b));
        lost = b;
    }
    EXPECT_FALSE(alive(lost));
}

}  // namespace
