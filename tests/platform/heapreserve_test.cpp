// The heap set up for huge pages: a block of a few megabytes is served from
// the heap's reserve, in memory the kernel backs with huge pages.
#include <gtest/gtest.h>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/heapreserve.h"
#include "platform/hugepages.h"

#include <sys/mman.h>
#include <unistd.h>

namespace {

struct Mapping {
    std::string name;
    bool huge = false;              // advised for huge pages
    bool not_huge = false;          // advised against them
    unsigned long huge_held_kb = 0;  // held in huge pages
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
        if (inside && line.rfind("AnonHugePages:", 0) == 0)
            found.huge_held_kb = std::strtoul(line.c_str() + 14, nullptr, 10);
        if (inside && line.rfind("VmFlags:", 0) == 0) {
            found.huge = line.find(" hg") != std::string::npos;
            found.not_huge = line.find(" nh") != std::string::npos;
            return found;
        }
    }
    return found;
}

// Whether a block of 12 MB served after the set-up lies in the heap, in
// memory advised for huge pages where they are asked for and against them
// where not.
bool reserve_serves_a_picture(bool asked)
{
    global_memory::ask_for_huge_pages(asked);
    global_memory::keep_heap_in_huge_pages(std::size_t{64} << 20);
    // Without the reserve a block of this size would be a mapping of its own.
    std::vector<unsigned char> block(std::size_t{12} << 20);
    const Mapping m = mapping_of(block.data() + block.size() / 2);
    return m.name == "[heap]" && m.huge == asked && m.not_huge == !asked;
}

// The program sets its heap up first thing: so does the test, in a process
// of its own.
TEST(HeapReserve, APictureSizedBlockComesFromTheReserveWithHugePages)
{
    if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage"))
        GTEST_SKIP() << "the kernel has no transparent huge pages";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(reserve_serves_a_picture(true) ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

// Where huge pages are not asked for (a machine whose host takes freed
// memory back), the reserve is advised against them: a system giving them
// unasked leaves them out too.
TEST(HeapReserve, TheReserveIsAdvisedAgainstHugePagesWhereNotAsked)
{
    if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage"))
        GTEST_SKIP() << "the kernel has no transparent huge pages";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(reserve_serves_a_picture(false) ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

// A virtio memory balloon with its feature for reporting free pages (bit 5,
// one character a bit, the first bit first) hands freed memory back to the
// host; no other device and no other bit does.
TEST(HeapReserve, FreePagesAreReportedWhereABalloonReportsThem)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::current_path() / "virtio";
    auto device = [&](const char* name, const char* id, const char* features) {
        fs::create_directories(root / name);
        std::ofstream(root / name / "device") << id << "\n";
        std::ofstream(root / name / "features") << features << "\n";
    };
    struct Case {
        const char* what;
        std::vector<std::array<const char*, 2>> devices;  // id, features
        bool reported;
    };
    const std::vector<Case> cases = {
        {"no devices", {}, false},
        {"a balloon not reporting", {{"0x0005", "0110000100000000"}}, false},
        {"a balloon reporting", {{"0x0005", "0110010100000000"}}, true},
        {"a balloon reporting among others", {{"0x0002", "0010001001100100"}, {"0x0005", "0110010100000000"}}, true},
        {"another device's bit 5", {{"0x0001", "1100010110111011"}}, false},
        {"a balloon's short feature list", {{"0x0005", "01101"}}, false},
    };
    for (const Case& c : cases) {
        fs::remove_all(root);
        fs::create_directories(root);
        int n = 0;
        for (const auto& [id, features] : c.devices)
            device(("virtio" + std::to_string(n++)).c_str(), id, features);
        EXPECT_EQ(global_memory::free_pages_reported(root.c_str()), c.reported) << c.what;
    }
    fs::remove_all(root);
    EXPECT_FALSE(global_memory::free_pages_reported(root.c_str())) << "no such folder";
}

// Huge pages are asked for wherever freed memory stays with the system;
// where a host takes it back, only where a small page's first write is as
// dear as on a machine whose host keeps the page tables apart.
TEST(HeapReserve, HugePagesPayWhereMemoryStaysOrSmallPagesAreDear)
{
    struct Case {
        bool handed_back;
        double small_page_us;
        bool pay;
    };
    const Case cases[] = {
        {false, 0.5, true}, {false, 12.0, true}, {true, 0.0, false},
        {true, 1.5, false}, {true, 3.9, false},  {true, 8.0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(global_memory::huge_pages_pay(c.handed_back, c.small_page_us), c.pay)
            << c.handed_back << " " << c.small_page_us;
    // A first write takes some time and, on any machine, less than a
    // hundredth of a second; none is measured without pages.
    const double us = global_memory::small_page_first_write_us(16);
    EXPECT_GT(us, 0.0);
    EXPECT_LT(us, 10000.0);
    EXPECT_EQ(global_memory::small_page_first_write_us(0), 0.0);
}

// Whether a block a worker thread takes from its heap after asking lies in
// memory advised for huge pages, and the block of a worker before it that
// did not ask does not; the program's own thread asking changes nothing.
bool thread_heaps_take_huge_pages()
{
    global_memory::ask_for_huge_pages(true);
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
    global_memory::ask_for_huge_pages(true);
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

// Whether the blocks of workers alive at once, each with a heap of its own
// (heaps side by side mostly, which the kernel maps as one), all lie in
// memory advised for huge pages once their threads asked; and whether a
// worker's first blocks, written before it asked, lie in a huge page by then
// (where the kernel can make one of the pages already written).
bool side_by_side_heaps_take_huge_pages(bool collapse)
{
    global_memory::ask_for_huge_pages(true);
    global_memory::keep_heap_in_huge_pages(std::size_t{64} << 20);
    constexpr int kWorkers = 8;
    std::vector<Mapping> blocks(kWorkers), firsts(kWorkers);
    std::mutex guard;
    std::condition_variable all_asked;
    int asked = 0;
    std::vector<std::thread> workers;
    for (int i = 0; i < kWorkers; ++i)
        workers.emplace_back([&, i] {
            // Each takes a heap of its own: none ends before all have asked.
            const std::unique_ptr<char[]> first(new char[64]);
            global_memory::keep_thread_heap_in_huge_pages();
            std::vector<unsigned char> block(std::size_t{1} << 20);
            firsts[static_cast<std::size_t>(i)] = mapping_of(first.get());
            blocks[static_cast<std::size_t>(i)] = mapping_of(block.data() + block.size() / 2);
            std::unique_lock<std::mutex> lock(guard);
            if (++asked == kWorkers)
                all_asked.notify_all();
            all_asked.wait(lock, [&] { return asked == kWorkers; });
        });
    for (std::thread& t : workers)
        t.join();
    for (int i = 0; i < kWorkers; ++i) {
        const std::size_t at = static_cast<std::size_t>(i);
        if (!blocks[at].huge || !blocks[at].name.empty() || !firsts[at].huge)
            return false;
        if (collapse && firsts[at].huge_held_kb < 2048)
            return false;
    }
    return true;
}

TEST(HeapReserve, WorkerHeapsSideBySideTakeHugePagesFromTheirFirstBlocks)
{
    if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage"))
        GTEST_SKIP() << "the kernel has no transparent huge pages";
    // Whether the kernel makes huge pages of pages already written.
    constexpr std::size_t kHuge = std::size_t{2} << 20;
    void* room = mmap(nullptr, 2 * kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(room, MAP_FAILED);
    char* aligned = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(room) + kHuge - 1) & ~(kHuge - 1));
    aligned[0] = 1;
    const bool collapse = madvise(aligned, kHuge, 25 /* MADV_COLLAPSE */) == 0;
    munmap(room, 2 * kHuge);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(side_by_side_heaps_take_huge_pages(collapse) ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST(HeapReserve, AWorkerThreadsHeapTakesHugePagesWhenItAsks)
{
    if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage"))
        GTEST_SKIP() << "the kernel has no transparent huge pages";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(thread_heaps_take_huge_pages() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

}  // namespace
