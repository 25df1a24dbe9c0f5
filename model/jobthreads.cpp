#include "model/jobthreads.h"
#include "platform/wake.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

#include <pthread.h>

namespace {

// Helper threads kept waiting for the next call. A call opens a round: the
// helpers it asks for take jobs beside the caller until none is left; the
// caller closes the round once every helper that took part is out of it
// (a helper waking after that finds the round closed and waits again).
class KeptHelpers {
public:
    static KeptHelpers* get()
    {
        static KeptHelpers helpers;
        return gone || forked ? nullptr : &helpers;
    }

    // Starts the helpers on a thread of their own (what starting them costs
    // is not the caller's), unless there are as many already.
    void start_ahead(std::size_t helpers)
    {
        std::lock_guard lock(mutex_);
        if (starter_.joinable() || threads_.size() >= helpers)
            return;
        starter_ = std::thread([this, helpers] {
            std::unique_lock lock(mutex_);
            start(lock, helpers);
        });
    }

    // Opens a round of the jobs for `helpers` helpers; false (nothing
    // begun) while the caller's round before is still open.
    // The helpers are asked from any thread: one round is open at a time,
    // a caller finding one open (its own, another thread's, or a helper's
    // job asking from within it) is told so.
    bool begin(std::size_t count, std::size_t helpers, const std::function<void(std::size_t)>& work)
    {
        if (begun_.exchange(true, std::memory_order_acquire))
            return false;
        std::thread starter;
        {
            std::lock_guard lock(mutex_);
            starter = std::move(starter_);
        }
        if (starter.joinable())
            starter.join();
        // Only the helpers asked are woken, once the round is open (not
        // into a lock still held).
        std::vector<thread_sync::Wake*> wake(helpers);
        {
            std::unique_lock lock(mutex_);
            start(lock, helpers);
            work_ = &work;
            count_ = count;
            next_ = 0;
            asked_ = helpers;
            open_ = true;
            round_.fetch_add(1, std::memory_order_release);
            for (std::size_t i = 0; i < helpers; ++i)
                wake[i] = wakes_[i].get();
        }
        for (thread_sync::Wake* w : wake)
            w->notify_one();
        return true;
    }

    // Takes the jobs left and closes the round once no helper is in it.
    void end()
    {
        take_jobs(*work_, count_);
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return taking_ == 0; });
        open_ = false;
        work_ = nullptr;
        lock.unlock();
        begun_.store(false, std::memory_order_release);
    }

    ~KeptHelpers()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_.store(true, std::memory_order_relaxed);
            for (const auto& wake : wakes_)
                wake->notify_one();
        }
        if (starter_.joinable())
            starter_.join();
        for (std::thread& t : threads_)
            if (t.joinable())
                t.join();
        gone = true;
    }

    KeptHelpers(const KeptHelpers&) = delete;
    KeptHelpers& operator=(const KeptHelpers&) = delete;

private:
    KeptHelpers()
    {
        ::pthread_atfork(nullptr, nullptr, [] { forked = true; });
    }

    // Starts helpers up to `helpers` and waits till each has set itself up
    // (a fork or the program's end then never finds one doing so).
    void start(std::unique_lock<std::mutex>& lock, std::size_t helpers)
    {
        while (threads_.size() < helpers) {
            wakes_.push_back(std::make_unique<thread_sync::Wake>());
            threads_.emplace_back([this, index = threads_.size()] { serve(index); });
        }
        ready_.wait(lock, [&] { return set_up_ == threads_.size(); });
    }

    void take_jobs(const std::function<void(std::size_t)>& work, std::size_t count)
    {
        for (std::size_t at = next_++; at < count; at = next_++)
            work(at);
    }

    void serve(std::size_t index)
    {
        std::uint64_t seen = 0;
        std::unique_lock lock(mutex_);
        thread_sync::Wake& wake = *wakes_[index];
        ++set_up_;
        ready_.notify_all();
        for (;;) {
            wake.wait(lock, [&] { return stopping_.load(std::memory_order_relaxed) || round_ != seen; });
            if (stopping_)
                return;
            seen = round_;
            if (!open_ || index >= asked_)
                continue;
            ++taking_;
            const std::function<void(std::size_t)>& work = *work_;
            const std::size_t count = count_;
            lock.unlock();
            take_jobs(work, count);
            lock.lock();
            if (--taking_ == 0)
                done_.notify_one();
        }
    }

    static inline bool gone = false;
    static inline bool forked = false;
    std::mutex mutex_;
    thread_sync::Wake done_, ready_;
    std::vector<std::unique_ptr<thread_sync::Wake>> wakes_;  // a helper's each
    std::vector<std::thread> threads_;
    std::thread starter_;
    const std::function<void(std::size_t)>* work_ = nullptr;
    std::size_t count_ = 0, asked_ = 0, taking_ = 0;
    std::size_t set_up_ = 0;  // helpers set up
    std::atomic<std::size_t> next_{0};
    std::atomic<std::uint64_t> round_{0};  // rounds opened
    bool open_ = false;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> begun_{false};  // a round open
};

}  // namespace

bool job_threads::run_on_kept(std::size_t count, std::size_t helpers, const std::function<void(std::size_t)>& work,
                              const std::function<void()>& beside)
{
    KeptHelpers* kept = KeptHelpers::get();
    if (!kept || !kept->begin(count, helpers, work))
        return false;
    // The round is closed (the jobs left taken, the helpers out of it)
    // before work goes, whatever beside does.
    struct Ending {
        KeptHelpers* kept;
        ~Ending() { kept->end(); }
    } ending{kept};
    beside();
    return true;
}

void start_kept_threads_ahead(std::size_t threads)
{
    if (threads < 2)
        return;
    if (KeptHelpers* kept = KeptHelpers::get())
        kept->start_ahead(threads - 1);
}

KeptJobs::KeptJobs(std::size_t count, std::size_t threads, std::function<void(std::size_t)> work)
    : work_(std::move(work)), count_(count)
{
    const std::size_t helpers = count < 2 || threads < 2 ? 0 : std::min(threads - 1, count - 1);
    if (helpers == 0)
        return;
    if (KeptHelpers* kept = KeptHelpers::get())
        begun_ = kept->begin(count, helpers, work_);
}

void KeptJobs::end()
{
    if (ended_)
        return;
    ended_ = true;
    if (begun_) {
        KeptHelpers::get()->end();
        return;
    }
    for (std::size_t at = 0; at < count_; ++at)
        work_(at);
}

void run_jobs_on_kept_threads(std::size_t count, std::size_t threads, const std::function<void(std::size_t)>& work)
{
    run_jobs_on_threads(count, threads, work);
}
