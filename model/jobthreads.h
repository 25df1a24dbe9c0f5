#pragma once
// Independent jobs run on several threads at once: work(i) for every i in
// [0, count), each on one of up to `threads` threads (the caller's among
// them; helpers are started only for jobs enough to share). Each job must
// touch only what is its own; whatever it reports is kept for the caller's
// thread (see DeferredMessages). The helpers are those kept from one call
// to the next (see run_jobs_on_kept_threads) where they can be had, else
// threads started for the call: what a job leaves on its thread (a
// thread_local) may be met by a later job of another call.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

namespace job_threads {

// The jobs on the caller's thread and `helpers` of the helpers kept from
// one call to the next (see run_jobs_on_kept_threads), the caller running
// beside() first; false, with nothing run, where those cannot be had: a
// call from a job of theirs or while a round of theirs is open on any
// thread, a child forked from the program, the program's end.
bool run_on_kept(std::size_t count, std::size_t helpers, const std::function<void(std::size_t)>& work,
                 const std::function<void()>& beside);

// The jobs on the caller's thread and `helpers` more; the caller runs
// beside() first. The helpers are the kept ones where they can be had,
// threads started for the call where not.
template <class Work, class Beside>
void run(std::size_t count, std::size_t helpers, Work&& work, Beside&& beside)
{
    if (helpers != 0 && run_on_kept(count, helpers, std::ref(work), std::ref(beside)))
        return;
    std::atomic<std::size_t> next{0};
    auto run = [&] {
        for (std::size_t at = next++; at < count; at = next++)
            work(at);
    };
    std::vector<std::thread> pool;
    pool.reserve(helpers);
    for (std::size_t i = 0; i < helpers; ++i)
        pool.emplace_back(run);
    beside();
    run();
    for (std::thread& t : pool)
        t.join();
}

}  // namespace job_threads

template <class Work>
void run_jobs_on_threads(std::size_t count, std::size_t threads, Work&& work)
{
    const std::size_t helpers = count < 2 || threads < 2 ? 0 : std::min(threads - 1, count - 1);
    job_threads::run(count, helpers, work, [] {});
}

// The same jobs with the caller's thread doing beside() first: helpers are
// set to the jobs (up to threads - 1 of them), the caller runs beside
// meanwhile and then takes the jobs left. beside must touch nothing the
// jobs touch. With one thread, beside and then every job on the caller's.
template <class Work, class Beside>
void run_jobs_beside(std::size_t count, std::size_t threads, Work&& work, Beside&& beside)
{
    const std::size_t helpers = threads < 2 ? 0 : std::min(threads - 1, count);
    job_threads::run(count, helpers, work, beside);
}

// The same jobs on helpers kept from one call to the next: started by the
// first call that asks for them and then left waiting for the next, so that
// work that comes at every drawing, in jobs of a few microseconds, does not
// pay for starting threads each time (which costs the caller a few tenths
// of a millisecond a thread). Up to `threads` threads (the caller's among
// them; none started for a job or a thread alone); the jobs as
// run_jobs_on_threads runs them. Called from any thread: while a round of
// the helpers is open (a call from one of their jobs, or from a thread
// beside the one that opened it), a call starts threads of its own; so
// does a child forked from the program, which has no helpers.
void run_jobs_on_kept_threads(std::size_t count, std::size_t threads, const std::function<void(std::size_t)>& work);
// The same jobs begun on the kept helpers and left to them while the
// caller goes on with other work, touching nothing the jobs touch; end()
// (or the destructor) takes the jobs left on the caller's thread and waits
// for the helpers. Where no helper can be had (one thread, a child forked
// from the program, a round still open, whichever thread opened it), end()
// runs every job on the caller's thread.
class KeptJobs {
public:
    KeptJobs(std::size_t count, std::size_t threads, std::function<void(std::size_t)> work);
    ~KeptJobs() { end(); }
    KeptJobs(const KeptJobs&) = delete;
    KeptJobs& operator=(const KeptJobs&) = delete;
    void end();

private:
    std::function<void(std::size_t)> work_;
    std::size_t count_ = 0;
    bool begun_ = false, ended_ = false;
};
// Starts the helpers of run_jobs_on_kept_threads for up to `threads`
// threads ahead, from a thread of its own: the first call that asks for
// them then finds them started (or waits for them to be), and the caller
// here pays for starting one thread only.
void start_kept_threads_ahead(std::size_t threads);
