#include "platform/letgo.h"

#include <pthread.h>

#include <cstddef>

#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/heapreserve.h"
#include <condition_variable>

namespace global_memory {
namespace {

// The thread that lets go, with what it has to let go of.
class LetGoBehind {
public:
    // Null in a forked child, which has no such thread. Never destroyed:
    // the thread may be letting go as the program exits, and a child
    // forked from the program holds the parent's copy of its lock.
    static LetGoBehind* get()
    {
        static LetGoBehind& behind = *new LetGoBehind;
        return forked ? nullptr : &behind;
    }

    // Whether the thread is there, made now where it was not.
    bool start()
    {
        std::lock_guard lock(mutex_);
        return start_locked();
    }

    // False where there is no thread to take it.
    bool give(std::shared_ptr<void>& what)
    {
        {
            std::lock_guard lock(mutex_);
            if (!start_locked())
                return false;
            queue_.push_back(std::move(what));
        }
        wake_.notify_one();
        return true;
    }

    void finish()
    {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return queue_.empty() && !busy_; });
    }

private:
    LetGoBehind()
    {
        // A child forked from the program lets go on its own thread: the
        // thread and the lock's state are the parent's.
        ::pthread_atfork(nullptr, nullptr, [] { forked = true; });
    }

    bool start_locked()
    {
        if (!worker_.joinable()) {
            try {
                worker_ = std::thread([this] { run(); });
            } catch (const std::system_error&) {
                return false;
            }
        }
        return true;
    }

    void run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return !queue_.empty(); });
            std::shared_ptr<void> what = std::move(queue_.front());
            queue_.pop_front();
            busy_ = true;
            lock.unlock();
            what.reset();
            lock.lock();
            busy_ = false;
            if (queue_.empty())
                done_.notify_all();
        }
    }

    static inline bool forked = false;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::deque<std::shared_ptr<void>> queue_;
    bool busy_ = false;
    std::thread worker_;
};

}  // namespace

void let_go_behind(std::shared_ptr<void> what)
{
    if (LetGoBehind* behind = LetGoBehind::get(); behind && behind->give(what))
        return;
    what.reset();
}

void start_letting_go_behind()
{
    if (LetGoBehind* behind = LetGoBehind::get())
        behind->start();
}

void set_up_program_memory()
{
    keep_heap_in_huge_pages(std::size_t{64} << 20);
    start_letting_go_behind();
}

void finish_letting_go()
{
    if (LetGoBehind* behind = LetGoBehind::get())
        behind->finish();
}

}  // namespace global_memory
