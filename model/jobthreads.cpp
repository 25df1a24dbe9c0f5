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
// Asked to, the helpers make room in their own heaps present while no round
// comes (see make_room): a round asked meanwhile finds each within a piece
// of that work, and what it left is made once the helpers have been left
// alone a while.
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

    // Has each helper make about bytes / helpers of room in its heap present
    // once it has no round to work in: the next jobs' fresh blocks then
    // fault nothing (see global_memory::make_thread_heap_room_present).
    void make_room(std::size_t bytes)
    {
        std::lock_guard lock(mutex_);
        room_ = bytes;
        ++room_asked_;
        room_left_ = false;
        for (const auto& wake : wakes_)
            wake->notify_one();
    }

    // Waits until every helper has made the room asked for (or found it had
    // none to make).
    void finish_making_room()
    {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] {
            return stopping_ || std::all_of(rooms_made_.begin(), rooms_made_.end(),
                                             [&](std::uint64_t made) { return made == room_asked_; });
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
        // What the jobs leave in the program's heap lies in huge pages too.
        global_memory::keep_heap_growth_in_huge_pages();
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
            rooms_made_.push_back(0);
            threads_.emplace_back([this, index = threads_.size()] { serve(index); });
        }
        ready_.wait(lock, [&] { return set_up_ == threads_.size(); });
    }

    void take_jobs(const std::function<void(std::size_t)>& work, std::size_t count)
    {
        for (std::size_t at = next_++; at < count; at = next_++) {
            global_memory::keep_thread_heap_top_present(kTopAhead);
            work(at);
        }
    }

    void serve(std::size_t index)
    {
        // What a helper's jobs leave for the program lies in its own heap,
        // given huge pages as the program's heap is (where it is not, no
        // room is made in it).
        const bool own_heap = global_memory::keep_thread_heap_in_huge_pages();
        std::uint64_t seen = 0;
        std::unique_lock lock(mutex_);
        std::uint64_t& room_made = rooms_made_[index];
        thread_sync::Wake& wake = *wakes_[index];
        ++set_up_;
        ready_.notify_all();
        const auto asked_again = [&] { return stopping_.load(std::memory_order_relaxed) || round_ != seen; };
        for (;;) {
            if (!own_heap && room_made != room_asked_) {
                room_made = room_asked_;
                ready_.notify_all();
            }
            // Room asked for is made at once, by every helper side by side:
            // a project being opened asks for it before its planes are
            // built, and the blocks of the build, of the first drawings and
            // of the first estimate and quote page then lie in memory made
            // present. (Made only once the helpers were left alone a while,
            // one at a time, most of it came after the first estimate or
            // quote page of a user quick to ask for them, which took their
            // blocks fresh.) Room left for a round is made once no round
            // has come for a while (a drawing's rounds come a few
            // milliseconds apart): the helper is then found at once by a
            // round of every later burst. A round asked meanwhile (one a
            // helper just started was started for, among them) is taken
            // first.
            const auto may_make_room = [&] { return room_made != room_asked_; };
            if (may_make_room() && !asked_again() &&
                (!room_left_ || !wake.wait_for(lock, kLeftAloneAfterRound, asked_again))) {
                if (!may_make_room())
                    continue;
                const std::uint64_t asked = room_asked_;
                const std::size_t bytes = std::min(room_ / threads_.size(), kMostRoom);
                lock.unlock();
                const bool made = global_memory::make_thread_heap_room_present(bytes, [&] {
                    return stopping_.load(std::memory_order_relaxed) || round_.load(std::memory_order_acquire) != seen;
                });
                lock.lock();
                if (made) {
                    room_made = asked;
                    ready_.notify_all();
                } else {
                    room_left_ = true;
                }
                continue;
            }
            wake.wait(lock, [&] { return asked_again() || may_make_room(); });
            if (stopping_)
                return;
            if (round_ == seen)
                continue;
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

    // What a helper's heap has made present ahead of each job it takes
    // (a job laying a large roof's panels takes tens of kilobytes fresh).
    static constexpr std::size_t kTopAhead = std::size_t{512} << 10;
    // The most room a helper makes: a block of it comes from the helper's
    // heap (of 64 MB; blocks of 32 MB or more are mapped apart), which
    // keeps room for what its jobs leave.
    static constexpr std::size_t kMostRoom = std::size_t{24} << 20;
    // How long the helpers are left alone before they make room they left
    // for a round: the call that asked it (a build, a drawing, an estimate,
    // a quote page) may leave the helpers idle for some milliseconds
    // between its rounds, and keeps its processors.
    static constexpr std::chrono::milliseconds kLeftAloneAfterRound{100};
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
    std::atomic<std::uint64_t> round_{0};  // rounds opened (read unlocked between pieces of room made)
    std::size_t room_ = 0;                  // room asked for, shared among the helpers
    std::uint64_t room_asked_ = 0;          // times room was asked for
    std::deque<std::uint64_t> rooms_made_;  // a helper's each: the last asking it made room for
    bool room_left_ = false;                // room left for a round since asked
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

void make_kept_thread_heaps_present(std::size_t bytes)
{
    if (KeptHelpers* kept = KeptHelpers::get())
        kept->make_room(bytes);
}

void finish_making_kept_thread_heaps_present()
{
    if (KeptHelpers* kept = KeptHelpers::get())
        kept->finish_making_room();
}

std::size_t kept_thread_heap_room(std::size_t sections)
{
    // A small project's share is less than a huge page a helper: nothing is
    // made for it (see global_memory::make_thread_heap_room_present).
    constexpr std::size_t kPerSection = std::size_t{112} << 10;
    return sections * kPerSection;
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
