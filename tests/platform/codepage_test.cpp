/*
 * Checks that CP1252 text survives conversion to UTF-8 and back, and that unmappable characters
 * become question marks.
 */
#include <gtest/gtest.h>

#include "platform/codepage.h"

TEST(CodePage, RoundTripsThroughUtf8)
{
    std::string cp = "45\xB0 \x80 caf\xE9 \x93q\x94";
    std::string utf = cp1252_to_utf8(cp);
    EXPECT_EQ(utf, "45\xC2\xB0 \xE2\x82\xAC caf\xC3\xA9 \xE2\x80\x9Cq\xE2\x80\x9D");
    EXPECT_EQ(utf8_to_cp1252(utf), cp);
    EXPECT_EQ(utf8_to_cp1252("\xE4\xB8\xAD!"), "?!");
}
