/*
 * Checks the Windows-style kernel calls behind platform/kernel.h: scaled integer division, global
 * memory blocks and the clipboard. The block tests follow a handle from GlobalAlloc through lock
 * and GlobalReAlloc to GlobalFree. Moveable handles must be locked to get an address, while a
 * fixed handle is the address itself. The memory limit and the clipboard are state shared by the
 * whole process, so the tests that change them put them back before ending.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "platform/kernel.h"

TEST(Kernel, MulDivRoundsHalfAwayFromZero)
{
    // 10*3/4 is 7.5 and gives 8, -5*1/2 is -2.5 and gives -3, and 7/3 gives 2. A zero divisor, or
    // a result too big for an int such as 2^30 * 8, gives -1.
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
    // GlobalFree returns the handle itself on failure and null on success.
    EXPECT_EQ(GlobalFree(h), h);  // no longer a block
    EXPECT_EQ(GlobalLock(h), nullptr);
}

TEST(Kernel, FixedBlocksAreTheirAddressAndMoveOnlyWhenAllowed)
{
    HGLOBAL h = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, 3);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalLock(h), static_cast<void*>(h));
    GlobalUnlock(h);
    std::memcpy(h, "ab", 3);
    EXPECT_EQ(GlobalReAlloc(h, 1 << 20, GMEM_FIXED), nullptr);  // may not move
    EXPECT_EQ(GlobalSize(h), 3u);
    HGLOBAL grown = GlobalReAlloc(h, 1 << 20, GMEM_MOVEABLE | GMEM_ZEROINIT);
    ASSERT_NE(grown, nullptr);
    EXPECT_STREQ(static_cast<char*>(grown), "ab");
    EXPECT_EQ(static_cast<unsigned char*>(grown)[(1 << 20) - 1], 0);
    EXPECT_EQ(GlobalSize(grown), 1u << 20);
    EXPECT_EQ(GlobalFree(grown), nullptr);
}

TEST(Kernel, GlobalBlocksGiveNullWhenMemoryIsShort)
{
    global_memory::set_test_limit(1000);
    std::size_t calls = global_memory::system_calls();
    EXPECT_EQ(GlobalAlloc(GMEM_FIXED, 1001), nullptr);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 1000);
    EXPECT_NE(h, nullptr);
    EXPECT_EQ(GlobalReAlloc(h, 2000, GMEM_MOVEABLE), nullptr);
    EXPECT_EQ(GlobalSize(h), 1000u);  // the block stands as it was
    // One call for each of the three requests, the two refused ones included.
    EXPECT_EQ(global_memory::system_calls(), calls + 3);
    // Lifted before the last request, so that its refusal comes from the allocator and not from
    // the limit.
    global_memory::set_test_limit(std::numeric_limits<std::size_t>::max());
    GlobalFree(h);
    // A request no machine can meet gives null as well.
    EXPECT_EQ(GlobalAlloc(GMEM_FIXED, std::numeric_limits<std::size_t>::max() / 2), nullptr);
}

TEST(Kernel, GlobalBlocksServeManyThreads)
{
    std::vector<std::thread> threads;
    // One slot for each thread, so the counts need no lock; they are read after the joins.
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 2000; ++i) {
                HGLOBAL h = GlobalAlloc(i % 2 ? GMEM_FIXED : GMEM_MOVEABLE, 16 + i % 7);
                auto* p = static_cast<unsigned char*>(GlobalLock(h));
                if (!p) {
                    ++failures[t];
                    continue;
                }
                p[0] = static_cast<unsigned char>(t);
                // Growing a fixed block may move it, which changes its handle, so h must be taken
                // anew.
                h = GlobalReAlloc(h, 64, GMEM_MOVEABLE);
                p = static_cast<unsigned char*>(GlobalLock(h));
                if (!p || p[0] != t || GlobalFree(h) != nullptr)
                    ++failures[t];
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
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
    // The refused call above left the block with the caller; from here it belongs to the clipboard
    // and must not be freed.
    EXPECT_EQ(SetClipboardData(CF_TEXT, h), h);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_TRUE(clipboard::contents().has_text);
    EXPECT_EQ(clipboard::contents().text, "hello");
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    EXPECT_FALSE(clipboard::contents().has_text);
}
