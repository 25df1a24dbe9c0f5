#include "platform/wake.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Two threads hand a turn back and forth many times, each waiting for its
// own: a notice lost between a waiter's test and its sleep would leave both
// waiting for good (the test's time limit would end it).
TEST(ThreadWake, TurnsHandedBackAndForthAreNeverLost)
{
    std::mutex mutex;
    thread_sync::Wake wake;
    int turn = 0;
    constexpr int kTurns = 20000;
    auto player = [&](int me) {
        for (int i = 0; i < kTurns; ++i) {
            std::unique_lock lock(mutex);
            wake.wait(lock, [&] { return turn % 2 == me; });
            ++turn;
            lock.unlock();
            wake.notify_one();
        }
    };
    std::thread other(player, 1);
    player(0);
    other.join();
    EXPECT_EQ(turn, 2 * kTurns);
}

// Every waiter is woken by one notice to all, given with the mutex held or
// after it is let go.
TEST(ThreadWake, NotifyAllWakesEveryWaiter)
{
    for (const bool held : {true, false}) {
        std::mutex mutex;
        thread_sync::Wake wake;
        bool open = false;
        std::atomic<int> through{0};
        std::vector<std::thread> waiters;
        for (int i = 0; i < 6; ++i)
            waiters.emplace_back([&] {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return open; });
                ++through;
            });
        std::this_thread::sleep_for(20ms);
        {
            std::unique_lock lock(mutex);
            open = true;
            if (held)
                wake.notify_all();
        }
        if (!held)
            wake.notify_all();
        for (std::thread& t : waiters)
            t.join();
        EXPECT_EQ(through.load(), 6) << (held ? "held" : "let go");
    }
}

// A timed wait ends false when nothing comes within its time, and true as
// soon as what it waits for comes (not at the end of its time).
TEST(ThreadWake, TimedWaitEndsOnTimeOrOnNotice)
{
    std::mutex mutex;
    thread_sync::Wake wake;
    bool ready = false;
    {
        std::unique_lock lock(mutex);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(wake.wait_for(lock, 30ms, [&] { return ready; }));
        EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
        EXPECT_TRUE(lock.owns_lock());
    }
    std::thread giver([&] {
        std::this_thread::sleep_for(20ms);
        std::lock_guard lock(mutex);
        ready = true;
        wake.notify_one();
    });
    std::unique_lock lock(mutex);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(wake.wait_for(lock, 10s, [&] { return ready; }));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    lock.unlock();
    giver.join();
    // Ready before the wait: no wait at all.
    lock.lock();
    EXPECT_TRUE(wake.wait_for(lock, 0ms, [&] { return ready; }));
}

}  // namespace
