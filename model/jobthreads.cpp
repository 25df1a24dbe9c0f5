#include "model/jobthreads.h"

#include <sched.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

// A call's jobs while they run: the caller and the helpers that join take
// them one at a time. The caller lists the round for the helpers, and once
// it has taken the jobs left it strikes the round off and waits till no
// helper is in it: a helper joins a round only while it is listed.
struct job_threads::Round {
    const std::function<void(std::size_t)>* work = nullptr;
    std::size_t count = 0;
    std::size_t most = 0;  // helpers that may join
    std::atomic<std::size_t> next{0};
    // Under the pool's mutex.
    std::size_t joined = 0;  // helpers that joined
    std::size_t in = 0;      // helpers in it now
    bool listed = false;
    // The first exception a job threw (none is begun after it).
    std::mutex failing;
    std::exception_ptr failure;
};

namespace {

using job_threads::Round;

// Set while the thread runs a job: a call from a job runs its jobs there.
thread_local bool t_in_job = false;

std::atomic<std::size_t> g_most_threads{0};
std::atomic<job_threads::StartThread> g_start_thread{nullptr};

std::thread start_std_thread(std::function<void()> body) { return std::thread(std::move(body)); }

void fail(Round& r, std::exception_ptr e)
{
    // No job is begun after: the jobs still to hand out are past the end.
    r.next.store(r.count, std::memory_order_relaxed);
    const std::lock_guard lock(r.failing);
    if (!r.failure)
        r.failure = std::move(e);
}

// Takes the round's jobs until none is left.
void take_jobs(Round& r)
{
    const bool outer = std::exchange(t_in_job, true);
    for (std::size_t at = r.next.fetch_add(1, std::memory_order_relaxed); at < r.count;
         at = r.next.fetch_add(1, std::memory_order_relaxed)) {
        try {
            (*r.work)(at);
        } catch (...) {
            fail(r, std::current_exception());
        }
    }
    t_in_job = outer;
}

// Every job on the caller's thread, beside() first; an exception goes out
// as it comes (the jobs after it are not begun).
void run_here(std::size_t count, const std::function<void(std::size_t)>& work, const std::function<void()>& beside)
{
    if (beside)
        beside();
    const bool outer = std::exchange(t_in_job, true);
    try {
        for (std::size_t at = 0; at < count; ++at)
            work(at);
    } catch (...) {
        t_in_job = outer;
        throw;
    }
    t_in_job = outer;
}

class Pool {
public:
    // The pool, null where a call runs its jobs on its own thread: in a
    // child forked from the program (which has none of its threads) and
    // at the program's end.
    static Pool* get()
    {
        static Pool pool;
        return gone || forked ? nullptr : &pool;
    }

    ~Pool()
    {
        // A child forked from the program holds the record of threads that
        // are not its own: left as it is.
        if (!forked)
            stop();
        gone = true;
    }

    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    // Lists the round for up to `helpers` helpers, started as needed; false
    // (nothing listed) where no helper can be had.
    bool open(Round& r, std::size_t helpers)
    {
        {
            std::unique_lock lock(mutex_);
            const std::size_t most = job_threads::most_threads() - 1;
            while (!stopping_ && threads_.size() < std::min(helpers, most) && start_one()) {
            }
            r.most = std::min(helpers, threads_.size());
            if (r.most == 0 || stopping_)
                return false;
            r.listed = true;
            rounds_.push_back(&r);
        }
        for (std::size_t i = 0; i < r.most; ++i)
            work_.notify_one();
        return true;
    }

    // Strikes the round off and waits till no helper is in it.
    void close(Round& r)
    {
        std::unique_lock lock(mutex_);
        if (r.listed) {
            std::erase(rounds_, &r);
            r.listed = false;
        }
        done_.wait(lock, [&] { return r.in == 0; });
    }

    void stop()
    {
        std::vector<std::thread> stopped;
        {
            const std::lock_guard lock(mutex_);
            if (stopping_)
                return;
            stopping_ = true;
            stopped = std::move(threads_);
            threads_.clear();
        }
        work_.notify_all();
        for (std::thread& t : stopped)
            t.join();
        const std::lock_guard lock(mutex_);
        stopping_ = false;
    }

    std::size_t size()
    {
        const std::lock_guard lock(mutex_);
        return threads_.size();
    }

private:
    Pool()
    {
        ::pthread_atfork(nullptr, nullptr, [] { forked = true; });
    }

    // Starts one more helper (the mutex held); false where none could be.
    bool start_one()
    {
        const job_threads::StartThread start = g_start_thread.load(std::memory_order_relaxed);
        const std::size_t index = threads_.size() + 1;
        try {
            threads_.push_back((start ? start : start_std_thread)([this, index] { serve(index); }));
        } catch (const std::system_error&) {
            return false;
        }
        return true;
    }

    void serve(std::size_t index)
    {
        char name[16];
        std::snprintf(name, sizeof name, "vantrel-job/%zu", index);
        ::pthread_setname_np(::pthread_self(), name);
        std::unique_lock lock(mutex_);
        for (;;) {
            Round* round = nullptr;
            work_.wait(lock, [&] { return stopping_ || (round = round_to_join()) != nullptr; });
            if (!round)
                return;
            ++round->joined;
            ++round->in;
            lock.unlock();
            take_jobs(*round);
            lock.lock();
            if (--round->in == 0)
                done_.notify_all();
        }
    }

    // The first round listed that has jobs to hand out and room for one
    // more helper.
    Round* round_to_join() const
    {
        for (Round* r : rounds_)
            if (r->joined < r->most && r->next.load(std::memory_order_relaxed) < r->count)
                return r;
        return nullptr;
    }

    static inline std::atomic<bool> gone{false};
    static inline std::atomic<bool> forked{false};
    std::mutex mutex_;
    std::condition_variable work_, done_;
    std::vector<std::thread> threads_;
    std::vector<Round*> rounds_;
    bool stopping_ = false;
};

// Opens a round of the jobs on the helpers; false where none can be had
// (the jobs are then the caller's alone).
bool open_round(Round& r, std::size_t count, std::size_t helpers, const std::function<void(std::size_t)>& work)
{
    if (helpers == 0 || count == 0 || t_in_job)
        return false;
    Pool* pool = Pool::get();
    if (!pool)
        return false;
    r.work = &work;
    r.count = count;
    return pool->open(r, helpers);
}

// Takes the jobs left of an open round and waits for the helpers in it;
// the first exception of a job (null: none).
std::exception_ptr end_round(Round& r)
{
    take_jobs(r);
    // (A round is open only where the pool was: where it is no more, its
    // helpers were stopped and every one of them is out.)
    if (Pool* pool = Pool::get())
        pool->close(r);
    return r.failure;
}

}  // namespace

std::size_t job_threads::processors()
{
    cpu_set_t allowed;
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        return static_cast<std::size_t>(std::max(CPU_COUNT(&allowed), 1));
    // A kernel that names more processors than a cpu_set_t holds: the set
    // sized for them.
    for (std::size_t cpus = 2 * CPU_SETSIZE; errno == EINVAL && cpus <= (std::size_t{1} << 20); cpus *= 2) {
        std::vector<cpu_set_t> set((CPU_ALLOC_SIZE(cpus) + sizeof(cpu_set_t) - 1) / sizeof(cpu_set_t));
        const std::size_t bytes = set.size() * sizeof(cpu_set_t);
        if (::sched_getaffinity(0, bytes, set.data()) == 0)
            return static_cast<std::size_t>(std::max(CPU_COUNT_S(bytes, set.data()), 1));
    }
    return 1;
}

std::size_t job_threads::most_threads()
{
    const std::size_t set = g_most_threads.load(std::memory_order_relaxed);
    return set != 0 ? set : std::min(processors(), kMostThreads);
}

void job_threads::set_most_threads(std::size_t threads) { g_most_threads.store(threads, std::memory_order_relaxed); }

void job_threads::set_start_thread(StartThread start) { g_start_thread.store(start, std::memory_order_relaxed); }

std::size_t job_threads::helpers()
{
    Pool* pool = Pool::get();
    return pool ? pool->size() : 0;
}

void job_threads::stop_helpers()
{
    if (t_in_job)
        return;
    if (Pool* pool = Pool::get())
        pool->stop();
}

void job_threads::run(std::size_t count, std::size_t helpers, const std::function<void(std::size_t)>& work,
                      const std::function<void()>& beside)
{
    Round r;
    if (!open_round(r, count, helpers, work)) {
        run_here(count, work, beside);
        return;
    }
    if (beside) {
        try {
            beside();
        } catch (...) {
            fail(r, std::current_exception());
        }
    }
    if (const std::exception_ptr failure = end_round(r))
        std::rethrow_exception(failure);
}

KeptJobs::KeptJobs(std::size_t count, std::size_t threads, std::function<void(std::size_t)> work)
    : work_(std::move(work)), round_(std::make_unique<job_threads::Round>())
{
    const std::size_t helpers = threads < 2 ? 0 : std::min(threads - 1, count);
    if (!open_round(*round_, count, helpers, work_)) {
        // Every job is left to end().
        round_->work = &work_;
        round_->count = count;
    }
}

KeptJobs::~KeptJobs() { static_cast<void>(finish()); }

void KeptJobs::end()
{
    if (const std::exception_ptr failure = finish())
        std::rethrow_exception(failure);
}

std::exception_ptr KeptJobs::finish() noexcept
{
    if (ended_)
        return nullptr;
    ended_ = true;
    return end_round(*round_);
}
