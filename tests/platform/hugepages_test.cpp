// Memory made present at once: its contents stay as they were, and its
// first writes then take no page faults.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <sys/resource.h>

#include "platform/hugepages.h"

namespace {

long minor_faults()
{
    rusage r{};
    getrusage(RUSAGE_THREAD, &r);
    return r.ru_minflt;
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

}  // namespace
