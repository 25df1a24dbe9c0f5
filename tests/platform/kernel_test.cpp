#include <gtest/gtest.h>

#include <cstring>

#include "platform/kernel.h"

TEST(Kernel, MulDivRoundsHalfAwayFromZero)
{
    struct Case {
        int a, b, c, result;
    } cases[] = {
        {10, 3, 4, 8},   {-10, 3, 4, -8}, {5, 1, 2, 3},       {-5, 1, 2, -3}, {7, 1, 3, 2},
        {9, 96, 72, 12}, {1, 1, 0, -1},   {1 << 30, 8, 1, -1}, {5, 1, -2, -3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.result) << c.a << "*" << c.b << "/" << c.c;
}

TEST(Kernel, GlobalBlocksGrowAndFree)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
    ASSERT_NE(h, nullptr);
    auto* p = static_cast<char*>(GlobalLock(h));
    std::memcpy(p, "abc", 4);
    GlobalUnlock(h);
    ASSERT_EQ(GlobalReAlloc(h, 8, GMEM_MOVEABLE), h);
    EXPECT_EQ(GlobalSize(h), 8u);
    EXPECT_STREQ(static_cast<char*>(GlobalLock(h)), "abc");
    GlobalUnlock(h);
    EXPECT_EQ(GlobalFree(h), nullptr);
    EXPECT_EQ(GlobalFree(h), h);  // no longer a block
    EXPECT_EQ(GlobalLock(h), nullptr);
}

TEST(Kernel, ClipboardTakesTextOnlyWhileOpen)
{
    HGLOBAL h = GlobalAlloc(GHND, 6);
    std::memcpy(GlobalLock(h), "hello", 6);
    GlobalUnlock(h);
    EXPECT_EQ(SetClipboardData(CF_TEXT, h), nullptr);  // not open
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_FALSE(OpenClipboard(nullptr));
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_EQ(SetClipboardData(CF_TEXT, h), h);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_TRUE(clipboard::contents().has_text);
    EXPECT_EQ(clipboard::contents().text, "hello");
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    EXPECT_FALSE(clipboard::contents().has_text);
}
