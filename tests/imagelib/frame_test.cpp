/*
 * Checks what lies beneath the image routines: the per-thread state with its last error and log,
 * the allocators and ISBuffer, the progress callback and the bit tables. Errors are provoked with
 * cheap calls, such as IS40_Seek on a null source, and read back from the thread's state. The
 * clock, callbacks and memory limit outlast a test, so each test that sets one resets it before it
 * ends.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "imagelib/imagelib.h"
#include "imagelib/isframe.h"
#include "imagelib/isio.h"
#include "imagelib/ispixels.h"

using namespace ImgSource;

namespace {

// A fixed time lets log texts be compared whole; single digits also show the zero padding,
// 09:05:07.
void nine_oh_five(int& h, int& m, int& s)
{
    h = 9;
    m = 5;
    s = 7;
}

struct ClockGuard {
    ClockGuard() { ISSetClock(nine_oh_five); }
    // Resetting in the destructor also covers a failed ASSERT, which returns from the test early.
    ~ClockGuard() { ISSetClock(nullptr); }
};

}  // namespace

TEST(ImageFrame, StateIsMadeOncePerThread)
{
    ISThreadState* first = ISGetThreadState();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ISGetThreadState(), first);
    ISThreadState* other = nullptr;
    // join comes before other is read; the thread is gone by then, so the pointer is compared but
    // not followed.
    std::thread([&] { other = ISGetThreadState(); }).join();
    EXPECT_NE(other, nullptr);
    EXPECT_NE(other, first);
}

TEST(ImageFrame, FailureIsLoggedWithTimeAndClearedByTheNextRecordingCall)
{
    ClockGuard clock;
    EXPECT_EQ(IS40_Seek(nullptr, 0, 0), FALSE);
    EXPECT_EQ(ISGetLastErrorCode(), 5);
    ASSERT_FALSE(ISGetThreadState()->log.empty());
    const ISLogEntry& e = ISGetThreadState()->log.back();
    EXPECT_EQ(e.text, "Error 5 in IS40_Seek (09:05:07)");
    EXPECT_EQ(e.code, 5);
    EXPECT_EQ(e.kind, kISLogError);

    // e refers into the log, so it is checked before this call adds an entry.
    ISRecordResult(3, nullptr, "plan.jpg");
    EXPECT_EQ(ISGetThreadState()->log.back().text, "Error 3 in (unspecified function) (09:05:07) [plan.jpg]");

    std::uint32_t w = 0, h = 0;
    IS40_GetRotatedPixelSize(0.0, 4, 3, &w, &h);  // records 0
    EXPECT_EQ(ISGetLastErrorCode(), 0);
}

TEST(ImageFrame, LogKeepsTheNewest51)
{
    ClockGuard clock;
    for (int i = 0; i < 60; ++i)
        ISRecordResult(100 + i, "IS40_Test");
    const auto& log = ISGetThreadState()->log;
    ASSERT_EQ(log.size(), 51u);
    // Codes 100 to 159 are recorded; dropping the oldest 9 of 60 leaves 109 first.
    EXPECT_EQ(log.front().code, 109);
    EXPECT_EQ(log.back().code, 159);
}

TEST(ImageFrame, AnotherThreadHasItsOwnLastError)
{
    IS40_Seek(nullptr, 0, 0);
    ASSERT_EQ(ISGetLastErrorCode(), 5);
    std::int32_t seen = -1, after = -1;
    std::thread([&] {
        seen = ISGetLastErrorCode();
        IS40_CloseSource(nullptr);
        after = ISGetLastErrorCode();
    }).join();
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(after, 5);
    IS40_GetRotatedPixelSize(0.0, 1, 1, nullptr, nullptr);
    EXPECT_EQ(ISGetLastErrorCode(), 0);
}

TEST(ImageFrame, AllocatorLimitIsCheckedBeforeAskingTheSystem)
{
    std::size_t calls = global_memory::system_calls();
    CISOutBufAllocator out;
    // One byte over the limit, so refused without a system call, as is a size of 0.
    EXPECT_FALSE(out.allocate(2147348479ull));
    EXPECT_FALSE(out.allocate(0));
    CISInternalAllocator internal;
    EXPECT_FALSE(internal.allocate(2147348479ull));
    EXPECT_EQ(global_memory::system_calls(), calls);

    // The limit itself is passed to the system (refused there by the test
    // limit, so nothing is really taken).
    global_memory::set_test_limit(1 << 20);
    EXPECT_FALSE(out.allocate(2147348478ull));
    EXPECT_EQ(global_memory::system_calls(), calls + 1);
    global_memory::set_test_limit(SIZE_MAX);
}

TEST(ImageFrame, ResultBlocksAreZeroFilledAndFreedWithGlobalFree)
{
    CISOutBufAllocator out;
    ASSERT_TRUE(out.allocate(64));
    ASSERT_TRUE(out.reallocate(4096));
    // After this the allocator holds nothing, and the caller must free the block with GlobalFree,
    // which returns null on success.
    void* block = out.hand_out();
    EXPECT_EQ(out.data(), nullptr);
    EXPECT_EQ(GlobalSize(static_cast<HGLOBAL>(block)), 4096u);
    EXPECT_EQ(static_cast<unsigned char*>(block)[10], 0);
    EXPECT_EQ(GlobalFree(static_cast<HGLOBAL>(block)), nullptr);
}

namespace {
unsigned char g_user_block[64];
int g_user_frees = 0;
void* user_alloc(std::uint32_t size, std::uint32_t user)
{
    // The 0xAB fill would reveal any clearing by the library. Sizes over 64 or a user value other
    // than 42 get null, so a success also shows that 42 was passed through.
    std::memset(g_user_block, 0xAB, sizeof g_user_block);
    return size <= sizeof g_user_block && user == 42 ? g_user_block : nullptr;
}
BOOL user_free(void* block, std::uint32_t)
{
    ++g_user_frees;
    return block == g_user_block;
}
}  // namespace

TEST(ImageFrame, UserCallbacksServeResultBuffersUncleared)
{
    IS40_SetUserAllocCallbacks(user_alloc, nullptr, user_free, 42);
    CISOutBufAllocator out;
    ASSERT_TRUE(out.allocate(16));
    EXPECT_EQ(out.kind(), CISOutBufAllocator::User);
    EXPECT_EQ(out.data()[0], 0xAB);      // not zero-filled by the library
    EXPECT_FALSE(out.reallocate(32));    // no realloc callback
    EXPECT_TRUE(out.free());
    EXPECT_EQ(g_user_frees, 1);
    EXPECT_FALSE(out.allocate(100));     // the callback refuses
    // Working memory never goes to the user.
    CISInternalAllocator internal;
    ASSERT_TRUE(internal.allocate(16));
    EXPECT_EQ(internal.kind(), CISOutBufAllocator::System);
    IS40_SetUserAllocCallbacks(nullptr, nullptr, nullptr, 0);
}

TEST(ImageFrame, TakeOverMovesTheBlock)
{
    CISOutBufAllocator a, b;
    ASSERT_TRUE(a.allocate(8));
    ASSERT_TRUE(b.allocate(8));
    unsigned char* bd = b.data();
    a.take_over(b);
    EXPECT_EQ(a.data(), bd);
    EXPECT_EQ(b.data(), nullptr);
    // Taking over itself must keep the block rather than release it.
    a.take_over(a);
    EXPECT_EQ(a.data(), bd);
    a.free();
}

TEST(ImageFrame, BufferKeepsItsBlockForTheSameCount)
{
    ISBuffer buf;
    ASSERT_TRUE(buf.resize(10));
    unsigned char* p = buf.data();
    EXPECT_TRUE(buf.resize(10));
    EXPECT_EQ(buf.data(), p);
    ASSERT_TRUE(buf.set_bytes("abc", 3));
    EXPECT_EQ(std::memcmp(buf.data(), "abc", 3), 0);
    EXPECT_TRUE(buf.resize(0));
    EXPECT_EQ(buf.data(), nullptr);
    EXPECT_EQ(buf.count(), 0);
}

namespace {
int g_progress_calls = 0;
BOOL stop_at_once(std::uint32_t, std::uint32_t, std::uint32_t)
{
    ++g_progress_calls;
    return FALSE;
}
}  // namespace

TEST(ImageFrame, ProgressOnlyFromTheOutermostRoutine)
{
    IS40_SetProgressCallback(stop_at_once, 0);
    unsigned char rows[4 * 3] = {};
    ISCallContext ctx;
    g_progress_calls = 0;
    // The callback returns FALSE at the first report, so the routine stops with 14 after one call.
    EXPECT_FALSE(ISSwapRBRows(ctx, rows, 1, 4, 3, 3));
    EXPECT_EQ(ctx.code, 14);
    EXPECT_EQ(g_progress_calls, 1);

    ISCallContext nested;
    {
        // While this object lives the next routine counts as nested: the callback is not asked, so
        // it runs to the end and the count stays at 1.
        ISInner outer;  // another routine is running
        EXPECT_TRUE(ISSwapRBRows(nested, rows, 1, 4, 3, 3));
    }
    EXPECT_EQ(nested.code, 0);
    EXPECT_EQ(g_progress_calls, 1);
    IS40_SetProgressCallback(nullptr, 0);
}

TEST(ImageFrame, StaticTables)
{
    EXPECT_EQ(ISBitReverse[0x01], 0x80);
    // 0xC4 is 11000100, which reads 00100011 backwards.
    EXPECT_EQ(ISBitReverse[0xC4], 0x23);
    EXPECT_EQ(ISBitReverseNot[0x01], 0x7F);
    EXPECT_EQ(ISBitMask.msb[1], 0x40);
    EXPECT_EQ(ISBitMask.lsb[1], 0x02);
    EXPECT_EQ(ISBitMask.not_lsb[0], 0xFE);
    const unsigned char expand[8] = {1, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(std::memcmp(ISBitExpand[0xA1].data(), expand, 8), 0);
    // The first index is the last bit and the second the first, counted from the top: bits 1 to 2
    // give 0x60, and a range that ends before it starts gives 0.
    EXPECT_EQ(ISRunMask[7][0], 0xFF);
    EXPECT_EQ(ISRunMask[2][1], 0x60);
    EXPECT_EQ(ISRunMask[1][2], 0x00);
}
