// The kept helpers make room in their own heaps present while left alone:
// the blocks their next jobs take then fault (nearly) nothing; a round
// asked while they do has every helper and the room is made after it; a
// child forked from the program makes none.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include "model/jobthreads.h"
#include "platform/heapreserve.h"
#include "tests/support/thread_faults.h"

namespace {

constexpr std::size_t kMB = std::size_t{1} << 20;
constexpr std::size_t kThreads = 3;  // the caller and two helpers

// Runs one job on each of the caller's thread and the helpers (each job
// waits, up to a few seconds, until every one has begun): what each
// returned on a helper, by helper. False where they did not all begin
// within that wait.
template <class Job>
bool one_job_a_thread(Job&& job, std::map<std::thread::id, long>& on_helpers)
{
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<std::size_t> begun{0};
    std::atomic<bool> together{true};
    std::mutex guard;
    on_helpers.clear();
    run_jobs_on_kept_threads(kThreads, kThreads, [&](std::size_t) {
        ++begun;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (begun.load() < kThreads)
            if (std::chrono::steady_clock::now() > until) {
                together = false;
                break;
            }
        const long done = job();
        if (std::this_thread::get_id() != caller) {
            const std::lock_guard lock(guard);
            on_helpers[std::this_thread::get_id()] = done;
        }
    });
    return together.load();
}

// A block of `bytes` taken, written a byte a page and given back on each
// helper: the faults each took.
std::map<std::thread::id, long> faults_of_a_block_on_each_helper(std::size_t bytes)
{
    std::map<std::thread::id, long> faults;
    EXPECT_TRUE(one_job_a_thread([bytes] { return thread_faults::of_a_block(bytes); }, faults));
    return faults;
}

void next_blocks_find_the_room_present()
{
    // As the program sets its heap up first thing.
    global_memory::keep_heap_in_huge_pages(64 * kMB);
    start_kept_threads_ahead(kThreads);
    // Fresh, a block of 8 MB faults once a huge page at least on a helper.
    const auto fresh = faults_of_a_block_on_each_helper(8 * kMB);
    ASSERT_EQ(fresh.size(), kThreads - 1);
    for (auto [helper, f] : fresh)
        EXPECT_GE(f, 4) << "a fresh block of 8 MB";

    // Room of 24 MB each made (the most a helper makes), a block of 22 MB
    // then finds it present: the heap keeps its freed top.
    make_kept_thread_heaps_present((kThreads - 1) * 24 * kMB);
    finish_making_kept_thread_heaps_present();
    for (auto [helper, f] : faults_of_a_block_on_each_helper(22 * kMB))
        EXPECT_LE(f, 2) << "a block of 22 MB after room was made";
}
TEST(KeptHeapRoom, TheHelpersNextBlocksFindTheRoomPresent)
{
    if (!thread_faults::huge_pages_given())
        GTEST_SKIP() << "the kernel has no transparent huge pages";
    thread_faults::in_a_program_of_its_own(next_blocks_find_the_room_present);
}

void a_round_has_every_helper()
{
    global_memory::keep_heap_in_huge_pages(64 * kMB);
    start_kept_threads_ahead(kThreads);
    std::map<std::thread::id, long> ignored;
    ASSERT_TRUE(one_job_a_thread([] { return 0L; }, ignored));
    // 24 MB each (the helpers begin at once; a huge page of it is what a
    // round asked meanwhile waits for: see ThreadHeapRoom).
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    make_kept_thread_heaps_present((kThreads - 1) * 24 * kMB);
    // Asked once they have begun (a huge page each faulted).
    for (int wait = 0; wait < 1000; ++wait) {
        rusage now{};
        getrusage(RUSAGE_SELF, &now);
        if (now.ru_minflt - before.ru_minflt >= static_cast<long>(kThreads - 1))
            break;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    // Every helper takes a job of the round (each waits for the others);
    // the room is made after it all the same.
    std::map<std::thread::id, long> in_round;
    ASSERT_TRUE(one_job_a_thread([] { return 0L; }, in_round));
    EXPECT_EQ(in_round.size(), kThreads - 1);
    finish_making_kept_thread_heaps_present();
    for (auto [helper, f] : faults_of_a_block_on_each_helper(22 * kMB))
        EXPECT_LE(f, 2) << "a block of 22 MB after room was made";
}
TEST(KeptHeapRoom, ARoundAskedWhileRoomIsMadeHasEveryHelper)
{
    if (!thread_faults::huge_pages_given())
        GTEST_SKIP() << "the kernel has no transparent huge pages";
    thread_faults::in_a_program_of_its_own(a_round_has_every_helper);
}

TEST(KeptHeapRoom, AForkedChildMakesNone)
{
    global_memory::keep_heap_in_huge_pages(64 * kMB);
    start_kept_threads_ahead(kThreads);
    std::map<std::thread::id, long> ignored;
    ASSERT_TRUE(one_job_a_thread([] { return 0L; }, ignored));
    // A child forked from this program (as the program forks), not one
    // started again.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            rusage before{};
            getrusage(RUSAGE_SELF, &before);
            make_kept_thread_heaps_present((kThreads - 1) * 24 * kMB);
            finish_making_kept_thread_heaps_present();
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            rusage after{};
            getrusage(RUSAGE_SELF, &after);
            // No thread started, no room touched (24 MB would fault 12
            // huge pages at least).
            std::size_t threads = 0;
            for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
                ++threads;
            std::_Exit(threads == 1 && after.ru_minflt - before.ru_minflt < 12 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
