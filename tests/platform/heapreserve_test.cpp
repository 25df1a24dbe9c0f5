// The heap set up for huge pages: a block of a few megabytes is served from
// the heap's reserve, in memory the kernel backs with huge pages.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/heapreserve.h"

#include <unistd.h>

namespace {

struct Mapping {
    std::string name;
    bool huge = false;  // advised for huge pages
};

// The mapping of /proc/self/smaps holding the address.
Mapping mapping_of(const void* address)
{
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    Mapping found;
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        unsigned long from = 0, to = 0;
        char name[512] = "";
        if (std::sscanf(line.c_str(), "%lx-%lx %*s %*s %*s %*s %511s", &from, &to, name) >= 2 &&
            line.find(':') > line.find(' ')) {
            inside = at >= from && at < to;
            if (inside)
                found.name = name;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0) {
            found.huge = line.find(" hg") != std::string::npos;
            return found;
        }
    }
    return found;
}

// Whether a block of 12 MB served after the set-up lies in the heap, in
// memory advised for huge pages.
bool reserve_serves_a_picture()
{
    global_memory::keep_heap_in_huge_pages(std::size_t{64} << 20);
    // Without the reserve a block of this size would be a mapping of its own.
    std::vector<unsigned char> block(std::size_t{12} << 20);
    const Mapping m = mapping_of(block.data() + block.size() / 2);
    return m.name == "[heap]" && m.huge;
}

// The program sets its heap up first thing: so does the test, in a process
// of its own.
TEST(HeapReserve, APictureSizedBlockComesFromTheReserveWithHugePages)
{
    if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage"))
        GTEST_SKIP() << "the kernel has no transparent huge pages";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(reserve_serves_a_picture() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

// Whether a block a worker thread takes from its heap after asking lies in
// memory advised for huge pages, and the block of a worker before it that
// did not ask does not; the program's own thread asking changes nothing.
bool thread_heaps_take_huge_pages()
{
    global_memory::keep_heap_in_huge_pages(std::size_t{64} << 20);
    auto block_on_a_thread = [](bool ask) {
        Mapping m;
        std::thread([&] {
            if (ask)
                global_memory::keep_thread_heap_in_huge_pages();
            std::vector<unsigned char> block(std::size_t{1} << 20);
            m = mapping_of(block.data() + block.size() / 2);
        }).join();
        return m;
    };
    const Mapping before = block_on_a_thread(false);
    global_memory::keep_thread_heap_in_huge_pages();
    std::vector<unsigned char> own(std::size_t{1} << 20);
    const Mapping program = mapping_of(own.data() + own.size() / 2);
    const Mapping asked = block_on_a_thread(true);
    return !before.huge && before.name.empty() && asked.huge && asked.name.empty() && program.name == "[heap]";
}

// Whether a block taken where the heap grew past its reserve lies in memory
// advised for huge pages once the growth is asked for, and not before.
bool heap_growth_takes_huge_pages()
{
    global_memory::keep_heap_in_huge_pages(std::size_t{64} << 20);
    const auto reserved_to = reinterpret_cast<std::uintptr_t>(sbrk(0));
    // Blocks held (never written) until the heap grows past the reserve.
    std::vector<std::unique_ptr<unsigned char[]>> held;
    while (reinterpret_cast<std::uintptr_t>(sbrk(0)) <= reserved_to && held.size() < 64)
        held.emplace_back(new unsigned char[std::size_t{8} << 20]);
    const std::unique_ptr<unsigned char[]> block(new unsigned char[std::size_t{12} << 20]);
    const unsigned char* middle = block.get() + (std::size_t{6} << 20);
    const bool grown = reinterpret_cast<std::uintptr_t>(middle) > reserved_to;
    const Mapping before = mapping_of(middle);
    global_memory::keep_heap_growth_in_huge_pages();
    const Mapping after = mapping_of(middle);
    // Asked again with no growth since, nothing changes.
    global_memory::keep_heap_growth_in_huge_pages();
    return grown && before.name == "[heap]" && !before.huge && after.name == "[heap]" && after.huge &&
           mapping_of(middle).huge;
}

TEST(HeapReserve, TheHeapGrownPastItsReserveTakesHugePagesWhenAsked)
{
    if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage"))
        GTEST_SKIP() << "the kernel has no transparent huge pages";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(heap_growth_takes_huge_pages() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST(HeapReserve, AWorkerThreadsHeapTakesHugePagesWhenItAsks)
{
    if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage"))
        GTEST_SKIP() << "the kernel has no transparent huge pages";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(thread_heaps_take_huge_pages() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

}  // namespace
