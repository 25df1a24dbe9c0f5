#pragma once
// A condition threads wait for under a mutex, used as a
// std::condition_variable is, whose notifying never waits.
//
// The C library's condition variable may hold a thread that notifies until
// the waiters woken by an earlier notice have left their wait: where every
// processor is busy (a drawing's helpers at work), those waiters are not
// run for milliseconds, and the program's thread opening a round of jobs
// stood that long in its notice. Here a notice is a count moved on and a
// wake of the threads asleep on it (a futex): it returns at once.
//
// As with a condition variable, what a waiter waits for is changed under
// the mutex before the notice (which may be given with the mutex held or
// after it is let go).

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <ctime>
#include <mutex>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace thread_sync {

class Wake {
public:
    Wake() = default;
    Wake(const Wake&) = delete;
    Wake& operator=(const Wake&) = delete;

    // Waits, `lock` held whenever `ready` is asked, until ready() holds.
    template <class Ready>
    void wait(std::unique_lock<std::mutex>& lock, Ready ready)
    {
        while (!ready())
            sleep(lock, nullptr);
    }

    // The same for at most `time`: whether ready() held at the end.
    template <class Rep, class Period, class Ready>
    bool wait_for(std::unique_lock<std::mutex>& lock, const std::chrono::duration<Rep, Period>& time, Ready ready)
    {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point until = Clock::now() + std::chrono::ceil<Clock::duration>(time);
        while (!ready()) {
            const Clock::duration left = until - Clock::now();
            if (left <= Clock::duration::zero())
                return ready();
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            const timespec span{static_cast<std::time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
            sleep(lock, &span);
        }
        return true;
    }

    // Wakes every waiter (each asks again whether it is ready).
    void notify_all() { notify(INT_MAX); }
    // Wakes one waiter at least.
    void notify_one() { notify(1); }

private:
    // One sleep on the count as it stood under the lock: a notice given
    // since (the count moved on) ends it at once. A waiter counts itself
    // under the lock, so a notice given after what it waits for changed
    // (under the same lock) finds it counted.
    void sleep(std::unique_lock<std::mutex>& lock, const timespec* span)
    {
        const std::uint32_t seen = count_.load(std::memory_order_relaxed);
        sleepers_.fetch_add(1, std::memory_order_relaxed);
        lock.unlock();
        ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&count_), FUTEX_WAIT_PRIVATE, seen, span, nullptr, 0);
        sleepers_.fetch_sub(1, std::memory_order_relaxed);
        lock.lock();
    }

    void notify(int threads)
    {
        count_.fetch_add(1, std::memory_order_seq_cst);
        if (sleepers_.load(std::memory_order_seq_cst) != 0)
            ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&count_), FUTEX_WAKE_PRIVATE, threads, nullptr,
                      nullptr, 0);
    }

    static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
    std::atomic<std::uint32_t> count_{0};
    std::atomic<std::uint32_t> sleepers_{0};
};

}  // namespace thread_sync
