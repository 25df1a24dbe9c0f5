// Memory made present at once: its contents stay as they were, and its
// first writes then take no page faults.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/heapreserve.h"
#include "platform/hugepages.h"

namespace {

long minor_faults()
{
    rusage r{};
    getrusage(RUSAGE_THREAD, &r);
    return r.ru_minflt;
}

// The pages of a range present now.
std::size_t pages_present(void* at, std::size_t bytes)
{
    constexpr std::size_t kPage = 4096;
    std::vector<unsigned char> in(bytes / kPage);
    EXPECT_EQ(mincore(at, bytes, in.data()), 0);
    return static_cast<std::size_t>(std::count_if(in.begin(), in.end(), [](unsigned char c) { return c & 1; }));
}

TEST(MakePresent, KeepsTheContentsAndSparesTheFirstWritesTheirFaults)
{
    constexpr std::size_t kPages = 256, kPage = 4096, kBytes = kPages * kPage;
    void* mapped = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    auto* bytes = static_cast<unsigned char*>(mapped);
    // Some pages written before (one reaching into the next), the rest never.
    for (std::size_t page = 0; page < kPages; page += 7)
        std::memset(bytes + page * kPage + 4000, static_cast<int>(page % 251) + 1, 200);
    // From an unaligned start: the pages wholly inside are made present.
    if (!global_memory::make_present(bytes + 100, kBytes - 100)) {
        munmap(mapped, kBytes);
        GTEST_SKIP() << "the kernel cannot make memory present at once";
    }
    for (std::size_t page = 0; page < kPages; ++page) {
        for (std::size_t at : {std::size_t{0}, std::size_t{3999}, std::size_t{4000}, std::size_t{4095}}) {
            const std::size_t from = page % 7 == 0 ? 4000 : page % 7 == 1 ? 0 : kPage;
            const std::size_t to = page % 7 == 0 ? kPage : page % 7 == 1 && page > 0 ? 104 : 0;
            const unsigned char want =
                at >= from && at < to ? static_cast<unsigned char>((page - page % 7) % 251 + 1) : 0;
            ASSERT_EQ(bytes[page * kPage + at], want) << "page " << page << " byte " << at;
        }
    }
    const long before = minor_faults();
    for (std::size_t page = 1; page < kPages; ++page)
        bytes[page * kPage + 1] = 0x5A;
    EXPECT_LE(minor_faults() - before, 8);
    munmap(mapped, kBytes);
}

TEST(MakePresent, LeavesASmallRangeAlone)
{
    unsigned char small[4096] = {};
    EXPECT_FALSE(global_memory::make_present(small, sizeof small));
    EXPECT_FALSE(global_memory::make_present(nullptr, std::size_t{1} << 20));
}

// A block of its own: it starts on a huge page, reads zero, takes writes
// over all of it, and is given back whole; nothing for no bytes.
TEST(HugeBlock, StartsOnAHugePageAndHoldsItsBytes)
{
    constexpr std::size_t kHuge = std::size_t{1} << 21;
    for (const std::size_t bytes : {std::size_t{1}, 3 * kHuge + 12345, 4 * kHuge}) {
        global_memory::HugeBlock block = global_memory::huge_block(bytes);
        ASSERT_TRUE(block) << bytes;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.get()) % kHuge, 0u) << bytes;
        EXPECT_GE(block.get_deleter().bytes, bytes);
        EXPECT_EQ(block[0], std::byte{0});
        EXPECT_EQ(block[bytes - 1], std::byte{0});
        std::memset(block.get(), 0x5A, bytes);
        EXPECT_EQ(block[bytes / 2], std::byte{0x5A});
    }
    EXPECT_FALSE(global_memory::huge_block(0));
}

// A block grown keeps what it holds and the pages it has present, whether
// it grows into the addresses held for it (where it lies), past them where
// the addresses after them are free, or moves (those addresses taken), and
// starts on a huge page; a block with nothing is made anew, and one asked
// to shrink stays as it is.
TEST(HugeBlock, GrownKeepsWhatItHoldsAndThePagesItHasPresent)
{
    constexpr std::size_t kHuge = std::size_t{1} << 21, kPage = 4096;
    enum Growth { WITHIN_ROOM, PAST_ROOM, PAST_ROOM_TAKEN };
    for (const Growth growth : {WITHIN_ROOM, PAST_ROOM, PAST_ROOM_TAKEN}) {
        global_memory::HugeBlock block = global_memory::huge_block(3 * kHuge);
        ASSERT_TRUE(block);
        const std::size_t room = block.get_deleter().reserved;
        ASSERT_GE(room, 3 * kHuge);
        const std::size_t to = growth == WITHIN_ROOM ? room : room + 7 * kHuge;
        // (Where the addresses after its room are mapped already, it moves.)
        void* after = MAP_FAILED;
        if (growth == PAST_ROOM_TAKEN) {
            after = mmap(block.get() + room, kHuge, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
            if (after != MAP_FAILED)
                std::memset(after, 0x33, kHuge);
        }
        for (std::size_t at = 0; at < 3 * kHuge; at += kPage)
            block[at] = static_cast<std::byte>(at / kPage % 251 + 1);
        const std::size_t present = pages_present(block.get(), 3 * kHuge);
        const void* was = block.get();
        ASSERT_TRUE(global_memory::grow_huge_block(block, to - kHuge + 5));
        EXPECT_EQ(block.get_deleter().bytes, to) << growth;
        EXPECT_GE(block.get_deleter().reserved, to) << growth;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.get()) % kHuge, 0u) << growth;
        if (growth == WITHIN_ROOM) {
            EXPECT_EQ(block.get(), was);
        }
        if (growth == PAST_ROOM_TAKEN && after != MAP_FAILED) {
            EXPECT_NE(block.get(), was);
        }
        EXPECT_EQ(pages_present(block.get(), 3 * kHuge), present) << growth;
        for (std::size_t at = 0; at < 3 * kHuge; at += kPage)
            ASSERT_EQ(block[at], static_cast<std::byte>(at / kPage % 251 + 1)) << growth << " " << at;
        EXPECT_EQ(block[3 * kHuge], std::byte{0});
        EXPECT_EQ(block[to - 1], std::byte{0});
        std::memset(block.get() + 3 * kHuge, 0x5A, to - 3 * kHuge);
        if (after != MAP_FAILED) {
            EXPECT_EQ(static_cast<const unsigned char*>(after)[kHuge - 1], 0x33);
            munmap(after, kHuge);
        }
        ASSERT_TRUE(global_memory::grow_huge_block(block, kHuge));
        EXPECT_EQ(block.get_deleter().bytes, to);
        EXPECT_EQ(block[to - 1], std::byte{0x5A});
    }
    global_memory::HugeBlock none{nullptr, global_memory::HugeBlockFree{}};
    ASSERT_TRUE(global_memory::grow_huge_block(none, 5));
    EXPECT_EQ(none.get_deleter().bytes, kHuge);
    EXPECT_EQ(none[4], std::byte{0});
}

// Made present behind, on a thread of its own: the range is present
// afterwards with its contents as they were, whether or not its owner
// wrote it meanwhile; a range let go before its turn changes nothing.
TEST(MakePresentBehind, MakesTheRangePresentAndKeepsWhatWasWritten)
{
    constexpr std::size_t kPage = 4096, kPages = 1024, kBytes = kPages * kPage;
    const auto resident = [](void* at, std::size_t bytes) {
        std::vector<unsigned char> in(bytes / kPage);
        EXPECT_EQ(mincore(at, bytes, in.data()), 0);
        return static_cast<std::size_t>(std::count_if(in.begin(), in.end(), [](unsigned char c) { return c & 1; }));
    };
    void* gone = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    void* kept = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(gone, MAP_FAILED);
    ASSERT_NE(kept, MAP_FAILED);
    auto* bytes = static_cast<unsigned char*>(kept);
    global_memory::make_present_behind(gone, kBytes);
    munmap(gone, kBytes);
    global_memory::make_present_behind(kept, kBytes);
    // Written by its owner while it may be being made present.
    for (std::size_t page = 0; page < kPages; page += 3)
        bytes[page * kPage + page % kPage] = static_cast<unsigned char>(page % 255 + 1);
    global_memory::finish_making_present();
    std::vector<unsigned char> probe(std::size_t{1} << 20);
    if (!global_memory::make_present(probe.data(), probe.size())) {
        munmap(kept, kBytes);
        GTEST_SKIP() << "the kernel cannot make memory present at once";
    }
    EXPECT_EQ(resident(kept, kBytes), kPages);
    for (std::size_t page = 0; page < kPages; ++page)
        for (std::size_t at : {std::size_t{0}, page % kPage, kPage - 1}) {
            const unsigned char want =
                page % 3 == 0 && at == page % kPage ? static_cast<unsigned char>(page % 255 + 1) : 0;
            ASSERT_EQ(bytes[page * kPage + at], want) << "page " << page << " byte " << at;
        }
    munmap(kept, kBytes);
}

// A large range in small pages (slow to make present), being made present
// behind once this returns; nullptr where the kernel cannot make memory
// present at once.
void* range_at_work(std::size_t bytes)
{
    std::vector<unsigned char> probe(std::size_t{1} << 20);
    if (!global_memory::make_present(probe.data(), probe.size()))
        return nullptr;
    void* range = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (range == MAP_FAILED)
        return nullptr;
    madvise(range, bytes, MADV_NOHUGEPAGE);
    global_memory::make_present_behind(range, bytes);
    while (pages_present(range, 4096) == 0)
        std::this_thread::yield();
    return range;
}

// Another thread's mmap and munmap, each waiting while a piece of a range
// is made present, get through long before the range is all present. (Each
// of the eight calls may wait for a piece on every thread making memory
// present: the range is large enough that, even so and on a loaded
// machine, most of it is still to come.)
TEST(MakePresentBehind, LetsAnotherThreadsMappingThroughLongBeforeItEnds)
{
    constexpr std::size_t kBytes = std::size_t{256} << 20, kPages = kBytes / 4096;
    void* range = range_at_work(kBytes);
    if (!range)
        GTEST_SKIP() << "the kernel cannot make memory present at once";
    for (int i = 0; i < 4; ++i) {
        void* other = mmap(nullptr, std::size_t{1} << 20, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(other, MAP_FAILED);
        munmap(other, std::size_t{1} << 20);
    }
    EXPECT_LT(pages_present(range, kBytes), kPages / 2);
    global_memory::finish_making_present();
    EXPECT_EQ(pages_present(range, kBytes), kPages);
    munmap(range, kBytes);
}

// A block let go while it waits its turn is not made present after: the
// memory mapped where it was stays as it is.
TEST(MakePresentBehind, PassesOverABlockLetGoBeforeItsTurn)
{
    constexpr std::size_t kBusy = std::size_t{64} << 20, kBytes = std::size_t{8} << 20;
    void* busy = range_at_work(kBusy);
    if (!busy)
        GTEST_SKIP() << "the kernel cannot make memory present at once";
    void* was = nullptr;
    {
        global_memory::HugeBlock block = global_memory::huge_block(kBytes);
        ASSERT_TRUE(block);
        was = block.get();
        global_memory::make_present_behind(was, kBytes);
    }
    void* again = mmap(was, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    ASSERT_EQ(again, was);
    madvise(again, kBytes, MADV_NOHUGEPAGE);
    global_memory::finish_making_present();
    EXPECT_EQ(pages_present(again, kBytes), 0u);
    munmap(again, kBytes);
    munmap(busy, kBusy);
}

// Ranges asked for from several threads at once, blocks among them let go
// while they wait or are being made present, the others written by their
// owners meanwhile: once all are made present, each range kept is present
// whole and holds what its owner wrote.
TEST(MakePresentBehind, RangesAskedFromSeveralThreadsEndPresentAsWritten)
{
    constexpr std::size_t kPage = 4096, kBytes = (std::size_t{3} << 20) + 5 * kPage, kRanges = 6;
    std::vector<unsigned char> probe(std::size_t{1} << 20);
    if (!global_memory::make_present(probe.data(), probe.size()))
        GTEST_SKIP() << "the kernel cannot make memory present at once";
    std::vector<std::vector<unsigned char*>> kept(4);
    std::vector<std::thread> owners;
    for (std::size_t t = 0; t < kept.size(); ++t)
        owners.emplace_back([&, t] {
            for (std::size_t i = 0; i < kRanges; ++i) {
                global_memory::HugeBlock gone = global_memory::huge_block(kBytes);
                if (gone)
                    global_memory::make_present_behind(gone.get(), kBytes);
                void* at = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
                if (at == MAP_FAILED)
                    continue;
                auto* bytes = static_cast<unsigned char*>(at);
                global_memory::make_present_behind(bytes, kBytes);
                for (std::size_t page = i % 3; page < kBytes / kPage; page += 3)
                    bytes[page * kPage + t] = static_cast<unsigned char>(page % 251 + 1);
                kept[t].push_back(bytes);
            }
        });
    for (std::thread& owner : owners)
        owner.join();
    global_memory::finish_making_present();
    for (std::size_t t = 0; t < kept.size(); ++t) {
        ASSERT_EQ(kept[t].size(), kRanges);
        for (std::size_t i = 0; i < kRanges; ++i) {
            unsigned char* bytes = kept[t][i];
            EXPECT_EQ(pages_present(bytes, kBytes), kBytes / kPage) << t << " " << i;
            for (std::size_t page = 0; page < kBytes / kPage; ++page)
                ASSERT_EQ(bytes[page * kPage + t], page % 3 == i % 3 ? page % 251 + 1 : 0) << t << " " << i << " " << page;
            munmap(bytes, kBytes);
        }
    }
}

// Ranges asked for while the threads are held back (from two threads at
// once, one hold ending before the other) wait, nothing of them made
// present, till the last hold ends; then they are made present whole.
TEST(MakePresentBehind, RangesAskedWhileHeldBackWaitForTheLastHoldToEnd)
{
    constexpr std::size_t kBytes = std::size_t{8} << 20, kPages = kBytes / 4096;
    std::vector<unsigned char> probe(std::size_t{1} << 20);
    if (!global_memory::make_present(probe.data(), probe.size()))
        GTEST_SKIP() << "the kernel cannot make memory present at once";
    void* first = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    void* second = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(first, MAP_FAILED);
    ASSERT_NE(second, MAP_FAILED);
    std::optional<global_memory::PresentBehindHold> hold;
    hold.emplace();
    std::mutex step;
    std::condition_variable stepped;
    int at = 0;
    const auto go = [&](int to) {
        std::unique_lock lock(step);
        at = to;
        stepped.notify_all();
        stepped.wait(lock, [&] { return at != to; });
    };
    std::thread other([&] {
        const global_memory::PresentBehindHold other_hold;
        global_memory::make_present_behind(second, kBytes);
        std::unique_lock lock(step);
        stepped.wait(lock, [&] { return at == 1; });
        at = 2;
        stepped.notify_all();
        // Held till told to end.
        stepped.wait(lock, [&] { return at == 3; });
        at = 4;
        stepped.notify_all();
    });
    global_memory::make_present_behind(first, kBytes);
    go(1);
    hold.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(pages_present(first, kBytes), 0u);
    EXPECT_EQ(pages_present(second, kBytes), 0u);
    go(3);
    other.join();
    global_memory::finish_making_present();
    EXPECT_EQ(pages_present(first, kBytes), kPages);
    EXPECT_EQ(pages_present(second, kBytes), kPages);
    munmap(first, kBytes);
    munmap(second, kBytes);
}

// In a child forked from a program whose thread is at work, a range is
// made present at once on the child's own thread.
TEST(MakePresentBehind, AForkedChildMakesItsRangesPresentItself)
{
    constexpr std::size_t kBytes = std::size_t{8} << 20;
    void* busy = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(busy, MAP_FAILED);
    global_memory::make_present_behind(busy, kBytes);
    const pid_t child = fork();
    if (child == 0) {
        void* own = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (own == MAP_FAILED)
            _exit(2);
        global_memory::make_present_behind(own, kBytes);
        global_memory::finish_making_present();
        unsigned char in = 0;
        _exit(mincore(static_cast<char*>(own) + kBytes / 2, 4096, &in) == 0 && (in & 1) ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    global_memory::finish_making_present();
    munmap(busy, kBytes);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 2);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's range was not made present";
}

// Ranges given back while they are being made present behind, with no word
// to the threads at work on them (as the heap gives back its free memory):
// the pages those threads go on to read are found missing, and the program
// goes on.
TEST(MakePresentBehind, RangesGivenBackWhileAtWorkAreLeft)
{
    constexpr std::size_t kBytes = std::size_t{2} << 20;
    for (int i = 0; i < 40; ++i) {
        void* range = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(range, MAP_FAILED);
        madvise(range, kBytes, MADV_NOHUGEPAGE);
        global_memory::make_present_behind(range, kBytes);
        std::this_thread::sleep_for(std::chrono::microseconds(25 * (i % 20)));
        munmap(range, kBytes);
    }
    global_memory::finish_making_present();
}

// Each page of a range read: what the range holds is as it was; a range
// partly given back, or partly not readable, is read up to there, the fault
// caught each time.
TEST(ReadEachPage, ReadsWhatIsMappedAndCatchesTheFaultWhereNothingIs)
{
    constexpr std::size_t kPage = 4096, kPages = 64;
    auto* bytes = static_cast<unsigned char*>(mmap(nullptr, kPages * kPage, PROT_READ | PROT_WRITE,
                                                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(static_cast<void*>(bytes), MAP_FAILED);
    const std::size_t kBytes = kPages * kPage;
    for (std::size_t page = 0; page < kPages; page += 2)
        bytes[page * kPage + page] = static_cast<unsigned char>(page + 1);
    EXPECT_TRUE(global_memory::read_each_page(bytes, kBytes));
    for (std::size_t page = 0; page < kPages; ++page)
        ASSERT_EQ(bytes[page * kPage + page], page % 2 == 0 ? page + 1 : 0) << "page " << page;
    munmap(bytes + 20 * kPage, kPage);
    EXPECT_FALSE(global_memory::read_each_page(bytes, kBytes));
    EXPECT_TRUE(global_memory::read_each_page(bytes + 21 * kPage, 43 * kPage));
    mprotect(bytes + 40 * kPage, kPage, PROT_NONE);
    EXPECT_FALSE(global_memory::read_each_page(bytes + 21 * kPage, 43 * kPage));
    EXPECT_FALSE(global_memory::read_each_page(bytes, kBytes));
    EXPECT_TRUE(global_memory::read_each_page(bytes + 41 * kPage, 23 * kPage));
    munmap(bytes, 20 * kPage);
    munmap(bytes + 21 * kPage, 43 * kPage);
}

// A fault that is not a reading's ends the program as it would have: with
// the default action where the program had no handler, and in the handler
// the program had before the reading's was put in place.
TEST(ReadEachPage, AFaultElsewhereIsHandledAsBefore)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::vector<unsigned char> range(std::size_t{1} << 20);
    const auto fault = [] {
        rlimit none{0, 0};
        setrlimit(RLIMIT_CORE, &none);
        *static_cast<volatile int*>(nullptr) = 1;
    };
    ASSERT_TRUE(global_memory::read_each_page(range.data(), range.size()));
    EXPECT_EXIT(fault(), testing::KilledBySignal(SIGSEGV), "");
}

TEST(ReadEachPage, AFaultElsewhereReachesTheHandlerThereBefore)
{
    // (Each death test's process starts anew, its handlers as the program
    // first had them: this one's is in place before the reading's.)
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct sigaction before {}, own {};
    own.sa_flags = SA_SIGINFO;
    own.sa_sigaction = [](int, siginfo_t*, void*) { _exit(42); };
    sigemptyset(&own.sa_mask);
    ASSERT_EQ(sigaction(SIGSEGV, &own, &before), 0);
    EXPECT_EXIT(
        {
            std::vector<unsigned char> range(std::size_t{1} << 20);
            if (global_memory::read_each_page(range.data(), range.size()))
                *static_cast<volatile int*>(nullptr) = 1;
            _exit(1);
        },
        testing::ExitedWithCode(42), "");
    sigaction(SIGSEGV, &before, nullptr);
}

}  // namespace

namespace {

// The program's heap set up as the program sets it up, holding blocks of
// its own; false where the kernel cannot make memory present at once.
bool heap_holding_blocks(std::vector<std::vector<int>>& held)
{
    global_memory::keep_heap_in_huge_pages(std::size_t{64} << 20);
    std::vector<unsigned char> probe(std::size_t{1} << 20);
    if (!global_memory::make_present(probe.data(), probe.size()))
        return false;
    for (int i = 0; i < 64; ++i)
        held.emplace_back(static_cast<std::size_t>(1000 + 37 * i), i + 1);
    return true;
}

void expect_blocks_as_they_were(const std::vector<std::vector<int>>& held)
{
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(held[static_cast<std::size_t>(i)], std::vector<int>(static_cast<std::size_t>(1000 + 37 * i), i + 1));
}

// Takes `bytes` from the heap as a drawing takes its vectors, not yet
// written, and expects every page wholly in it present.
void expect_next_block_present(std::size_t bytes)
{
    constexpr std::size_t kPage = 4096;
    void* next = std::malloc(bytes);
    ASSERT_NE(next, nullptr);
    const auto from = (reinterpret_cast<std::uintptr_t>(next) + kPage - 1) & ~(kPage - 1);
    std::vector<unsigned char> in(bytes / kPage - 1);
    ASSERT_EQ(mincore(reinterpret_cast<void*>(from), in.size() * kPage, in.data()), 0);
    EXPECT_EQ(std::count_if(in.begin(), in.end(), [](unsigned char c) { return c & 1; }),
              static_cast<std::ptrdiff_t>(in.size()));
    std::free(next);
}

}  // namespace

// The memory the program's heap gives out next is made present behind:
// a block taken afterwards finds its pages present, and what the heap's
// blocks held before is as it was.
TEST(MakeHeapPresentBehind, TheHeapsNextBlockFindsItsPagesPresent)
{
    constexpr std::size_t kBytes = std::size_t{8} << 20;
    std::vector<std::vector<int>> held;
    if (!heap_holding_blocks(held))
        GTEST_SKIP() << "the kernel cannot make memory present at once";
    global_memory::make_heap_present_behind(kBytes);
    global_memory::finish_making_present();
    expect_blocks_as_they_were(held);
    expect_next_block_present(kBytes / 2);
}

// The free top of the program's heap is made present behind without a
// block taken from it: however much is asked for, the heap neither grows
// nor changes, and a block taken afterwards from its top finds its pages
// present.
TEST(MakeHeapTopPresentBehind, TheHeapsTopIsMadePresentAndNotGrown)
{
    std::vector<std::vector<int>> held;
    if (!heap_holding_blocks(held))
        GTEST_SKIP() << "the kernel cannot make memory present at once";
    void* const end = sbrk(0);
    global_memory::make_heap_top_present_behind(std::size_t{1} << 40);
    global_memory::finish_making_present();
    EXPECT_EQ(sbrk(0), end);
    expect_blocks_as_they_were(held);
    expect_next_block_present(std::size_t{8} << 20);
}
