#pragma once
// Page faults as a thread meets them, and tests run in a program of their
// own: how the heap is set up, and which helper threads have done what, is
// the program's.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>

#include <sys/resource.h>

namespace thread_faults {

// The calling thread's minor page faults so far.
inline long minor_faults()
{
    rusage use{};
    getrusage(RUSAGE_THREAD, &use);
    return use.ru_minflt;
}

// The faults of a block of `bytes` taken, written a byte a page and given
// back on the calling thread.
inline long of_a_block(std::size_t bytes)
{
    const long before = minor_faults();
    auto* block = static_cast<volatile char*>(std::malloc(bytes));
    for (std::size_t at = 0; at < bytes; at += 4096)
        block[at] = 1;
    std::free(const_cast<char*>(block));
    return minor_faults() - before;
}

// Whether the kernel gives transparent huge pages (the heaps' room is
// made a huge page at a time, and counted so by the tests).
inline bool huge_pages_given()
{
    return std::filesystem::exists("/sys/kernel/mm/transparent_hugepage");
}

// Runs body in this test program started again for the test alone (not a
// child forked from this one): the test's failures are its exit code.
template <class Body>
void in_a_program_of_its_own(Body&& body)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            body();
            std::_Exit(testing::Test::HasFailure() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace thread_faults
