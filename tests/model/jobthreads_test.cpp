// The program's helper threads: each job runs once, on no more threads than
// asked for nor than the process may run on, call after call, whether the
// caller waits for them or goes on meanwhile; a job's exception reaches
// its caller; a helper that cannot be started leaves its work to the
// caller; a call from a job runs there; the helpers are named, and
// stopped they are gone; a child forked from the program runs the jobs too.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <functional>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "model/jobthreads.h"
#include "tests/support/process_threads.h"

namespace {

// The threads a call's jobs ran on.
class ThreadsSeen {
public:
    void add()
    {
        const std::lock_guard lock(guard_);
        on_.insert(std::this_thread::get_id());
    }
    std::set<std::thread::id> ids()
    {
        const std::lock_guard lock(guard_);
        return on_;
    }

private:
    std::mutex guard_;
    std::set<std::thread::id> on_;
};

// Runs `count` jobs on up to `threads` threads; every job ran once and the
// threads they ran on were not more than asked for.
void expect_each_job_once(std::size_t count, std::size_t threads)
{
    std::vector<std::atomic<int>> runs(count);
    ThreadsSeen seen;
    run_jobs_on_kept_threads(count, threads, [&](std::size_t at) {
        ++runs[at];
        seen.add();
    });
    for (std::size_t at = 0; at < count; ++at)
        EXPECT_EQ(runs[at].load(), 1) << "job " << at << " of " << count << " on " << threads << " threads";
    EXPECT_LE(seen.ids().size(), std::max<std::size_t>(threads, 1)) << count << " jobs";
}

// Long enough for every helper to take some.
void pause() { std::this_thread::sleep_for(std::chrono::microseconds(50)); }

// The pool as the program leaves it, whatever a test set.
class JobThreads : public testing::Test {
protected:
    void TearDown() override
    {
        job_threads::set_start_thread(nullptr);
        job_threads::set_most_threads(0);
        job_threads::stop_helpers();
    }
};

TEST_F(JobThreads, EachJobRunsOnceCallAfterCall)
{
    job_threads::set_most_threads(8);
    for (int round = 0; round < 3; ++round)
        for (std::size_t threads : {0u, 1u, 2u, 8u, 3u})
            for (std::size_t count : {0u, 1u, 2u, 7u, 1000u})
                expect_each_job_once(count, threads);
    EXPECT_LE(job_threads::helpers(), 7u);
}

// Jobs begun and left to the helpers while the caller goes on: each has
// run once when they are ended, jobs begun meanwhile included.
TEST_F(JobThreads, JobsLeftToTheHelpersHaveRunOnceWhenEnded)
{
    job_threads::set_most_threads(8);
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

// The jobs of run_jobs_on_threads and run_jobs_beside go to the same
// helpers call after call, beside() on the caller's thread while they take
// jobs; calls from two threads at once share them.
TEST_F(JobThreads, CallsTakeTheSameHelpers)
{
    job_threads::set_most_threads(4);
    auto helpers_of = [&](bool beside) {
        ThreadsSeen seen;
        std::vector<std::atomic<int>> runs(2000);
        std::thread::id beside_on;
        auto work = [&](std::size_t at) {
            ++runs[at];
            pause();
            seen.add();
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
        std::set<std::thread::id> on = seen.ids();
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
    EXPECT_EQ(job_threads::helpers(), 3u);

    std::vector<std::atomic<int>> mine(500), other(500);
    std::thread elsewhere([&] { run_jobs_on_threads(other.size(), 4, [&](std::size_t k) { ++other[k], pause(); }); });
    run_jobs_on_threads(mine.size(), 4, [&](std::size_t k) { ++mine[k], pause(); });
    elsewhere.join();
    for (const auto* each : {&mine, &other})
        for (std::size_t at = 0; at < each->size(); ++at)
            EXPECT_EQ((*each)[at].load(), 1) << "job " << at;
    EXPECT_EQ(job_threads::helpers(), 3u);
}

// A call from a job runs its jobs on that job's thread, whichever call it
// is; none waits for another.
TEST_F(JobThreads, ACallFromAJobRunsOnItsThread)
{
    job_threads::set_most_threads(4);
    std::vector<std::atomic<int>> outer(16), inner(16 * 60);
    std::atomic<int> elsewhere{0};
    run_jobs_on_threads(outer.size(), 4, [&](std::size_t at) {
        ++outer[at];
        const std::thread::id here = std::this_thread::get_id();
        auto check = [&](std::size_t k) {
            ++inner[at * 60 + k];
            if (std::this_thread::get_id() != here)
                ++elsewhere;
        };
        run_jobs_on_threads(20, 4, [&](std::size_t k) { check(k); });
        run_jobs_beside(20, 4, [&](std::size_t k) { check(20 + k); }, [] {});
        KeptJobs kept(20, 4, [&](std::size_t k) { check(40 + k); });
        kept.end();
    });
    for (const auto* each : {&outer, &inner})
        for (std::size_t at = 0; at < each->size(); ++at)
            EXPECT_EQ((*each)[at].load(), 1) << "job " << at << " of " << each->size();
    EXPECT_EQ(elsewhere.load(), 0);
}

// A job that throws: its exception reaches the caller once every job begun
// has stopped (none runs on after the call), the jobs not yet begun are
// not begun, and the helpers serve the next call.
TEST_F(JobThreads, AJobsExceptionReachesTheCaller)
{
    job_threads::set_most_threads(4);
    struct Way {
        const char* name;
        void (*run)(std::size_t count, const std::function<void(std::size_t)>& work);
    };
    const Way ways[] = {
        {"on threads", [](std::size_t count, const std::function<void(std::size_t)>& work) {
             run_jobs_on_threads(count, 4, work);
         }},
        {"beside", [](std::size_t count, const std::function<void(std::size_t)>& work) {
             run_jobs_beside(count, 4, work, [] {});
         }},
        {"kept", [](std::size_t count, const std::function<void(std::size_t)>& work) {
             KeptJobs jobs(count, 4, work);
             jobs.end();
         }},
        {"kept, finished", [](std::size_t count, const std::function<void(std::size_t)>& work) {
             KeptJobs jobs(count, 4, work);
             if (const std::exception_ptr failure = jobs.finish())
                 std::rethrow_exception(failure);
         }},
        {"one thread", [](std::size_t count, const std::function<void(std::size_t)>& work) {
             run_jobs_on_threads(count, 1, work);
         }},
    };
    for (const Way& way : ways)
        for (std::size_t failing : {0u, 57u, 399u}) {
            std::atomic<int> running{0}, ran{0}, after{0};
            std::atomic<bool> returned{false};
            auto work = [&](std::size_t at) {
                ++running;
                if (returned)
                    ++after;
                pause();
                ++ran;
                --running;
                if (at == failing || at == failing + 1)
                    throw std::runtime_error("job " + std::to_string(at));
            };
            try {
                way.run(400, work);
                ADD_FAILURE() << way.name << ": no exception";
            } catch (const std::runtime_error& e) {
                const std::string what = e.what();
                EXPECT_TRUE(what == "job " + std::to_string(failing) || what == "job " + std::to_string(failing + 1))
                    << way.name << ": " << what;
            }
            returned = true;
            EXPECT_EQ(running.load(), 0) << way.name;
            if (failing + 2 < 400) {
                EXPECT_LT(ran.load(), 400) << way.name << ", failing " << failing;
            }
            pause();
            EXPECT_EQ(after.load(), 0) << way.name;
        }
    // beside's own exception, the jobs all run.
    std::atomic<int> ran{0};
    EXPECT_THROW(run_jobs_beside(
                     100, 4, [&](std::size_t) { ++ran; }, [] { throw std::logic_error("beside"); }),
                 std::logic_error);
    EXPECT_LE(ran.load(), 100);
    expect_each_job_once(1000, 4);
}

// Helpers that cannot be started: the jobs go to the threads there are,
// the caller's at least, and the call neither throws nor loses a job.
std::atomic<int> g_started{0};
std::thread start_none(std::function<void()>) { throw std::system_error(EAGAIN, std::generic_category()); }
std::thread start_one(std::function<void()> body)
{
    if (g_started++ >= 1)
        throw std::system_error(EAGAIN, std::generic_category());
    return std::thread(std::move(body));
}

TEST_F(JobThreads, AHelperThatCannotBeStartedLeavesItsWorkToTheCaller)
{
    job_threads::set_most_threads(4);
    job_threads::stop_helpers();
    job_threads::set_start_thread(start_none);
    for (int kept = 0; kept < 2; ++kept) {
        std::vector<std::atomic<int>> runs(300);
        ThreadsSeen seen;
        auto work = [&](std::size_t at) {
            ++runs[at];
            seen.add();
        };
        if (kept)
            KeptJobs(runs.size(), 4, work).end();
        else
            run_jobs_on_threads(runs.size(), 4, work);
        for (std::size_t at = 0; at < runs.size(); ++at)
            EXPECT_EQ(runs[at].load(), 1) << "job " << at;
        EXPECT_EQ(seen.ids(), std::set<std::thread::id>{std::this_thread::get_id()});
        EXPECT_EQ(job_threads::helpers(), 0u);
    }
    // One started, the next failing: the jobs on the two threads there are.
    job_threads::set_start_thread(start_one);
    std::vector<std::atomic<int>> runs(500);
    ThreadsSeen seen;
    run_jobs_on_threads(runs.size(), 4, [&](std::size_t at) {
        ++runs[at];
        pause();
        seen.add();
    });
    for (std::size_t at = 0; at < runs.size(); ++at)
        EXPECT_EQ(runs[at].load(), 1) << "job " << at;
    EXPECT_LE(seen.ids().size(), 2u);
    EXPECT_EQ(job_threads::helpers(), 1u);
}

// The helpers are named for the program; the caller keeps its own name.
TEST_F(JobThreads, TheHelpersAreNamed)
{
    job_threads::set_most_threads(4);
    std::mutex guard;
    std::set<std::string> names;
    const std::thread::id caller = std::this_thread::get_id();
    run_jobs_on_threads(400, 4, [&](std::size_t) {
        pause();
        if (std::this_thread::get_id() == caller)
            return;
        char name[16] = {};
        ASSERT_EQ(pthread_getname_np(pthread_self(), name, sizeof name), 0);
        const std::lock_guard lock(guard);
        names.insert(name);
    });
    EXPECT_FALSE(names.empty());
    for (const std::string& name : names)
        EXPECT_TRUE(name == "vantrel-job/1" || name == "vantrel-job/2" || name == "vantrel-job/3") << name;
}

// Stopped, the helpers are gone (the process holds the caller's thread
// alone); the next call starts them again.
TEST_F(JobThreads, StoppedHelpersAreGoneAndStartAgain)
{
    job_threads::set_most_threads(4);
    job_threads::stop_helpers();
    // (Under ThreadSanitizer the first thread started also starts one of
    // the sanitizer's own: it is started here, before the count.)
    std::thread([] {}).join();
    const std::size_t before = process_threads();
    expect_each_job_once(1000, 4);
    EXPECT_EQ(job_threads::helpers(), 3u);
    EXPECT_EQ(process_threads(), before + 3);
    job_threads::stop_helpers();
    EXPECT_EQ(job_threads::helpers(), 0u);
    EXPECT_EQ(process_threads(), before);
    expect_each_job_once(1000, 4);
    EXPECT_EQ(job_threads::helpers(), 3u);
}

// The count of threads follows the processors the process may run on: run
// in a process of its own whose processors are narrowed to `count` of
// those this one may run on.
constexpr const char* kProcessorsVariable = "VANTREL_TEST_PROCESSORS";

TEST(JobThreadsAffinity, DISABLED_TheCountFollowsTheProcessors)
{
    const char* want = std::getenv(kProcessorsVariable);
    if (!want)
        GTEST_SKIP() << "run by JobThreadsAffinity.TheCountFollowsTheProcessorsTheProcessMayRunOn";
    const std::size_t processors = std::strtoul(want, nullptr, 10);
    EXPECT_EQ(job_threads::processors(), processors);
    EXPECT_EQ(job_threads::most_threads(), std::min(processors, job_threads::kMostThreads));
    // Asked for more threads than that, a call has no more.
    ThreadsSeen seen;
    run_jobs_on_threads(2000, 16, [&](std::size_t) {
        pause();
        seen.add();
    });
    EXPECT_EQ(job_threads::helpers(), std::min(processors, job_threads::kMostThreads) - 1);
    EXPECT_LE(seen.ids().size(), processors);
}

TEST(JobThreadsAffinity, TheCountFollowsTheProcessorsTheProcessMayRunOn)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &allowed))
            cpus.push_back(cpu);
    EXPECT_EQ(job_threads::processors(), cpus.size());
    for (std::size_t count : {std::size_t{1}, std::size_t{2}, cpus.size()}) {
        if (count > cpus.size())
            continue;
        const pid_t child = fork();
        if (child == 0) {
            cpu_set_t narrowed;
            CPU_ZERO(&narrowed);
            for (std::size_t i = 0; i < count; ++i)
                CPU_SET(cpus[i], &narrowed);
            if (sched_setaffinity(0, sizeof narrowed, &narrowed) != 0)
                _exit(126);
            setenv(kProcessorsVariable, std::to_string(count).c_str(), 1);
            execl("/proc/self/exe", "jobthreads_affinity", "--gtest_also_run_disabled_tests",
                  "--gtest_filter=JobThreadsAffinity.DISABLED_TheCountFollowsTheProcessors",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(child, 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << count << " processors";
        EXPECT_EQ(WEXITSTATUS(status), 0) << count << " processors";
    }
}

TEST_F(JobThreads, AForkedChildRunsTheJobsWithoutTheParentsHelpers)
{
    job_threads::set_most_threads(4);
    expect_each_job_once(100, 4);
    EXPECT_EXIT(
        {
            std::atomic<int> done{0};
            run_jobs_on_kept_threads(100, 4, [&](std::size_t) { ++done; });
            run_jobs_on_threads(100, 4, [&](std::size_t) { ++done; });
            run_jobs_beside(100, 4, [&](std::size_t) { ++done; }, [&] { ++done; });
            KeptJobs(100, 4, [&](std::size_t) { ++done; }).end();
            std::_Exit(done.load() == 401 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
