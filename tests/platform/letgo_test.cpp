// What is given to be let go behind is let go on the one thread kept for
// it, in the order given, and not while another owner holds it; a child
// forked from the program (which has no such thread) lets go at once on
// its own thread.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/letgo.h"

namespace {

// Notes, as it is let go, its number and the thread it was let go on.
struct Noted {
    struct Log {
        std::mutex mutex;
        std::vector<std::pair<int, std::thread::id>> gone;
    };
    Noted(Log& l, int n) : log(l), number(n) {}
    Noted(const Noted&) = delete;
    Noted& operator=(const Noted&) = delete;
    Log& log;
    int number;
    ~Noted()
    {
        std::lock_guard lock(log.mutex);
        log.gone.emplace_back(number, std::this_thread::get_id());
    }
};

TEST(LetGoBehind, LetGoOnTheThreadKeptForItInTheOrderGiven)
{
    global_memory::start_letting_go_behind();
    Noted::Log log;
    std::shared_ptr<Noted> kept;
    for (int i = 0; i < 200; ++i) {
        auto noted = std::make_shared<Noted>(log, i);
        if (i == 7)
            kept = noted;
        global_memory::let_go_behind(std::move(noted));
    }
    global_memory::finish_letting_go();
    // Every one but the one still held, each after the one given before it.
    ASSERT_EQ(log.gone.size(), 199u);
    for (std::size_t i = 0; i < log.gone.size(); ++i)
        EXPECT_EQ(log.gone[i].first, static_cast<int>(i < 7 ? i : i + 1));
    // All on one thread, not the caller's.
    for (const auto& [number, thread] : log.gone) {
        EXPECT_NE(thread, std::this_thread::get_id()) << number;
        EXPECT_EQ(thread, log.gone.front().second) << number;
    }
    // The one held goes with its last owner.
    kept.reset();
    ASSERT_EQ(log.gone.size(), 200u);
    EXPECT_EQ(log.gone.back().first, 7);
    EXPECT_EQ(log.gone.back().second, std::this_thread::get_id());

    // Given from several threads at once, every one is let go.
    Noted::Log many;
    std::vector<std::thread> givers;
    for (int t = 0; t < 4; ++t)
        givers.emplace_back([&many, t] {
            for (int i = 0; i < 500; ++i)
                global_memory::let_go_behind(std::make_shared<Noted>(many, t * 500 + i));
        });
    for (std::thread& g : givers)
        g.join();
    global_memory::finish_letting_go();
    EXPECT_EQ(many.gone.size(), 2000u);
}

TEST(LetGoBehind, AForkedChildLetsGoAtOnceOnItsOwnThread)
{
    global_memory::start_letting_go_behind();
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        Noted::Log log;
        global_memory::let_go_behind(std::make_shared<Noted>(log, 1));
        const bool here = log.gone.size() == 1 && log.gone.front().second == std::this_thread::get_id();
        std::_Exit(here ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The parent's thread still lets go.
    Noted::Log log;
    global_memory::let_go_behind(std::make_shared<Noted>(log, 2));
    global_memory::finish_letting_go();
    ASSERT_EQ(log.gone.size(), 1u);
    EXPECT_NE(log.gone.front().second, std::this_thread::get_id());
}

}  // namespace
