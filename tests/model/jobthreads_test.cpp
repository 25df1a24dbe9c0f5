// Jobs run on helpers kept from one call to the next: each job runs once,
// on no more threads than asked for, call after call with any count and
// number of threads, whether the caller waits for them or goes on
// meanwhile; a child forked from the program (which has no helpers) runs
// them too.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "model/jobthreads.h"

namespace {

// Runs `count` jobs on up to `threads` threads; every job ran once and the
// threads they ran on were not more than asked for.
void expect_each_job_once(std::size_t count, std::size_t threads)
{
    std::vector<std::atomic<int>> runs(count);
    std::mutex guard;
    std::set<std::thread::id> on;
    run_jobs_on_kept_threads(count, threads, [&](std::size_t at) {
        ++runs[at];
        const std::lock_guard lock(guard);
        on.insert(std::this_thread::get_id());
    });
    for (std::size_t at = 0; at < count; ++at)
        EXPECT_EQ(runs[at].load(), 1) << "job " << at << " of " << count << " on " << threads << " threads";
    EXPECT_LE(on.size(), std::max<std::size_t>(threads, 1)) << count << " jobs";
}

TEST(KeptJobThreads, EachJobRunsOnceCallAfterCall)
{
    for (int round = 0; round < 3; ++round)
        for (std::size_t threads : {0u, 1u, 2u, 8u, 3u})
            for (std::size_t count : {0u, 1u, 2u, 7u, 1000u})
                expect_each_job_once(count, threads);
    // Started ahead, the helpers serve the next call.
    start_kept_threads_ahead(8);
    expect_each_job_once(5000, 8);
}

// Jobs begun and left to the helpers while the caller goes on: each has
// run once when they are ended, a round begun while another is open
// included (its jobs then run at its end, on the caller's thread).
TEST(KeptJobThreads, JobsLeftToTheHelpersHaveRunOnceWhenEnded)
{
    for (std::size_t count : {0u, 1u, 3u, 500u}) {
        std::vector<std::atomic<int>> outer(count), inner(100);
        {
            KeptJobs jobs(count, 8, [&](std::size_t at) { ++outer[at]; });
            // Meanwhile, on the caller's thread.
            KeptJobs nested(inner.size(), 8, [&](std::size_t at) { ++inner[at]; });
            nested.end();
            for (std::size_t at = 0; at < inner.size(); ++at)
                EXPECT_EQ(inner[at].load(), 1) << "nested job " << at;
            jobs.end();
            jobs.end();
        }
        for (std::size_t at = 0; at < count; ++at)
            EXPECT_EQ(outer[at].load(), 1) << "job " << at << " of " << count;
    }
    // Ended by going out of scope.
    std::atomic<int> done{0};
    { KeptJobs jobs(64, 4, [&](std::size_t) { ++done; }); }
    EXPECT_EQ(done.load(), 64);
}

// The jobs of run_jobs_on_threads and run_jobs_beside go to the kept
// helpers: call after call on the same threads, beside() on the caller's
// while they take jobs. Where the helpers cannot be had (a call from one of
// their jobs, or from another thread while a round is open) threads are
// started for the call; every job still runs once.
TEST(KeptJobThreads, JobsOnThreadsAndBesideRunOnTheKeptHelpers)
{
    start_kept_threads_ahead(4);
    std::mutex guard;
    auto helpers_of = [&](bool beside) {
        std::set<std::thread::id> on;
        std::vector<std::atomic<int>> runs(2000);
        std::thread::id beside_on;
        auto work = [&](std::size_t at) {
            ++runs[at];
            // Long enough for every helper to take some.
            std::this_thread::sleep_for(std::chrono::microseconds(20));
            const std::lock_guard lock(guard);
            on.insert(std::this_thread::get_id());
        };
        if (beside)
            run_jobs_beside(runs.size(), 4, work, [&] { beside_on = std::this_thread::get_id(); });
        else
            run_jobs_on_threads(runs.size(), 4, work);
        for (std::size_t at = 0; at < runs.size(); ++at)
            EXPECT_EQ(runs[at].load(), 1) << "job " << at << (beside ? " beside" : "");
        if (beside) {
            EXPECT_EQ(beside_on, std::this_thread::get_id());
        }
        EXPECT_LE(on.size(), 4u);
        on.erase(std::this_thread::get_id());
        return on;
    };
    const std::set<std::thread::id> first = helpers_of(false);
    EXPECT_FALSE(first.empty());
    for (bool beside : {false, true, false, true}) {
        const std::set<std::thread::id> then = helpers_of(beside);
        EXPECT_TRUE(std::includes(first.begin(), first.end(), then.begin(), then.end()))
            << (beside ? "beside" : "on threads");
    }

    // Nested in a job, and from another thread meanwhile.
    std::vector<std::atomic<int>> outer(16), inner(16 * 50), other(300);
    std::thread elsewhere;
    run_jobs_on_threads(outer.size(), 4, [&](std::size_t at) {
        ++outer[at];
        if (at == 0)
            elsewhere = std::thread([&] { run_jobs_on_threads(other.size(), 4, [&](std::size_t k) { ++other[k]; }); });
        run_jobs_beside(50, 3, [&](std::size_t k) { ++inner[at * 50 + k]; }, [] {});
    });
    elsewhere.join();
    for (const auto* each : {&outer, &inner, &other})
        for (std::size_t at = 0; at < each->size(); ++at)
            EXPECT_EQ((*each)[at].load(), 1) << "job " << at << " of " << each->size();
}

TEST(KeptJobThreads, AForkedChildRunsTheJobsWithoutTheParentsHelpers)
{
    expect_each_job_once(100, 4);
    EXPECT_EXIT(
        {
            std::atomic<int> done{0};
            run_jobs_on_kept_threads(100, 4, [&](std::size_t) { ++done; });
            run_jobs_on_threads(100, 4, [&](std::size_t) { ++done; });
            run_jobs_beside(100, 4, [&](std::size_t) { ++done; }, [&] { ++done; });
            std::_Exit(done.load() == 301 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
