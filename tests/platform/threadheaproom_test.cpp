// Room made present in a thread's own heap: a huge page at a time, leave()
// asked between pieces and heeded at once; kept by the heap once given
// back, so that the thread's next block of that size faults (nearly)
// nothing; not made where the heap would not keep it.
#include <gtest/gtest.h>

#include <thread>

#include "platform/heapreserve.h"
#include "tests/support/thread_faults.h"

namespace {

constexpr std::size_t kMB = std::size_t{1} << 20;

// Runs body on a thread of its own (its own heap) and waits for it.
template <class Body>
void on_a_thread(Body&& body)
{
    std::thread t(body);
    t.join();
}

TEST(ThreadHeapRoom, MadeAHugePageAtATimeLeftAtOnceAndKept)
{
    if (!thread_faults::huge_pages_given())
        GTEST_SKIP() << "the kernel has no transparent huge pages";
    thread_faults::in_a_program_of_its_own([] {
        global_memory::keep_heap_in_huge_pages(64 * kMB);
        on_a_thread([] {
            ASSERT_TRUE(global_memory::keep_thread_heap_in_huge_pages());
            // Left at the third asking: two pieces made (a block of 20 MB
            // spans 10 or 11 huge pages), the rest still fresh.
            int asked = 0;
            EXPECT_FALSE(global_memory::make_thread_heap_room_present(20 * kMB, [&] { return ++asked == 3; }));
            EXPECT_EQ(asked, 3);
            EXPECT_GE(thread_faults::of_a_block(20 * kMB), 6) << "after room left at the third piece";
            // Made whole: asked between every two pieces; the next block of
            // its size faults (nearly) nothing.
            asked = 0;
            EXPECT_TRUE(global_memory::make_thread_heap_room_present(24 * kMB, [&] { return ++asked < 0; }));
            EXPECT_GE(asked, 11);
            EXPECT_LE(asked, 12);
            EXPECT_LE(thread_faults::of_a_block(24 * kMB), 1) << "after room was made";
        });
    });
}

TEST(ThreadHeapRoom, NoneMadeWhereTheHeapWouldNotKeepIt)
{
    thread_faults::in_a_program_of_its_own([] {
        // The heap not set up: a block this large is mapped apart, given
        // back as it is freed.
        on_a_thread([] {
            int asked = 0;
            EXPECT_TRUE(global_memory::make_thread_heap_room_present(20 * kMB, [&] { return ++asked < 0; }));
            EXPECT_EQ(asked, 0);
        });
        // The program's heap, not a thread's own.
        global_memory::keep_heap_in_huge_pages(64 * kMB);
        int asked = 0;
        EXPECT_TRUE(global_memory::make_thread_heap_room_present(20 * kMB, [&] { return ++asked < 0; }));
        EXPECT_EQ(asked, 0);
    });
}

}  // namespace
