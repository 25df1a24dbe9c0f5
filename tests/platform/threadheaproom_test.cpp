// Room made present in a thread's own heap: a huge page at a time, leave()
// asked between pieces and heeded at once; kept by the heap once given
// back, so that the thread's next block of that size faults (nearly)
// nothing; not made where the heap would not keep it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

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

// The next memory of a thread's own heap made present ahead of each job:
// the blocks the jobs keep fault (nearly) nothing, one after another; and
// nothing is made before the heaps are set up to keep their freed memory.
TEST(ThreadHeapTop, MadePresentAheadOfTheBlocksTheJobsKeep)
{
    thread_faults::in_a_program_of_its_own([] {
        // A block taken, written a byte a page and kept: its faults.
        const auto kept_block = [](std::vector<void*>& kept, std::size_t bytes) {
            const long before = thread_faults::minor_faults();
            auto* block = static_cast<volatile char*>(std::malloc(bytes));
            for (std::size_t at = 0; at < bytes; at += 4096)
                block[at] = 1;
            kept.push_back(const_cast<char*>(block));
            return thread_faults::minor_faults() - before;
        };
        on_a_thread([&] {
            std::vector<void*> kept;
            global_memory::keep_thread_heap_top_present(kMB);
            EXPECT_GE(kept_block(kept, 400 << 10), 64) << "the heap not set up";
            for (void* block : kept)
                std::free(block);
        });
        global_memory::keep_heap_in_huge_pages(64 * kMB);
        on_a_thread([&] {
            std::vector<void*> kept;
            for (int job = 0; job < 5; ++job) {
                global_memory::keep_thread_heap_top_present(kMB);
                EXPECT_LE(kept_block(kept, 400 << 10), 2) << "job " << job;
            }
            EXPECT_GE(kept_block(kept, 3 * kMB), 500) << "beyond what was made";
            for (void* block : kept)
                std::free(block);
        });
    });
}

}  // namespace
