#pragma once
// Independent jobs run on several threads at once: work(i) for every i in
// [0, count), each on one of up to `threads` threads, the caller's among
// them. The other threads are the program's helpers: one pool of them,
// started when first asked for and kept from one call to the next (work
// that comes at every drawing, in jobs of a few microseconds, does not pay
// for starting threads), at most one fewer than the threads the program
// runs on (job_threads::most_threads), named "vantrel-job/N".
//
// The rules every call keeps:
// - Each job touches only what is its own; whatever it reports is kept for
//   the caller's thread (see DeferredMessages). What a job leaves on its
//   thread (a thread_local) may be met by a later job of another call.
// - A call returns once every job has run (or stopped): nothing of it runs
//   on after.
// - A job that throws stops the jobs not yet begun; once the others begun
//   have stopped, the first exception thrown is rethrown on the caller's
//   thread.
// - A call from within a job runs its jobs on that job's thread, as does a
//   call in a child forked from the program and one made while the pool is
//   stopped or gone (the program's end). Calls from several threads at
//   once share the helpers.
// - A helper that cannot be started (std::system_error) leaves its share
//   of the work to the threads there are: the caller's at least.
#include <algorithm>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <thread>

namespace job_threads {

// The processors this process may run on (its affinity: taskset, a
// container's share), not all the machine has; 1 where they cannot be
// read.
std::size_t processors();

// The threads the program's work runs on at once, its own among them: the
// processors it may run on, at most kMostThreads (more find too little
// work of their own), or as set (set_most_threads; 0: as the processors
// say). Every count of threads the program's work is given comes from
// this, and the pool holds one fewer helpers at most.
inline constexpr std::size_t kMostThreads = 8;
std::size_t most_threads();
void set_most_threads(std::size_t threads);

// How a helper is started: std::thread by default (null: the default).
using StartThread = std::thread (*)(std::function<void()> body);
void set_start_thread(StartThread start);

// The helpers started and not stopped.
std::size_t helpers();

// Stops every helper and waits for it to end: a helper in a call's jobs
// takes the jobs left in it first; jobs no helper took are left to their
// caller. The next call that asks for helpers starts them again. Called
// before a project closes and as the program ends; from a job, nothing.
void stop_helpers();

// A call's jobs while they run (see KeptJobs).
struct Round;

// The jobs on the caller's thread and up to `helpers` helpers; the caller
// runs beside() first, meanwhile.
void run(std::size_t count, std::size_t helpers, const std::function<void(std::size_t)>& work,
         const std::function<void()>& beside);

}  // namespace job_threads

template <class Work>
void run_jobs_on_threads(std::size_t count, std::size_t threads, Work&& work)
{
    const std::size_t helpers = count < 2 || threads < 2 ? 0 : std::min(threads - 1, count - 1);
    const std::function<void(std::size_t)> each = std::ref(work);
    job_threads::run(count, helpers, each, {});
}

// The same jobs with the caller's thread doing beside() first: helpers are
// set to the jobs (up to threads - 1 of them), the caller runs beside
// meanwhile and then takes the jobs left. beside must touch nothing the
// jobs touch. With one thread, beside and then every job on the caller's.
// An exception of beside is given to the caller as a job's is.
template <class Work, class Beside>
void run_jobs_beside(std::size_t count, std::size_t threads, Work&& work, Beside&& beside)
{
    const std::size_t helpers = threads < 2 ? 0 : std::min(threads - 1, count);
    const std::function<void(std::size_t)> each = std::ref(work);
    const std::function<void()> first = std::ref(beside);
    job_threads::run(count, helpers, each, first);
}

// The same as run_jobs_on_threads (the helpers are always those kept).
inline void run_jobs_on_kept_threads(std::size_t count, std::size_t threads,
                                     const std::function<void(std::size_t)>& work)
{
    run_jobs_on_threads(count, threads, work);
}

// The same jobs begun on the helpers and left to them while the caller goes
// on with other work, touching nothing the jobs touch; end() takes the jobs
// left on the caller's thread, waits for the helpers in them and rethrows
// the first exception of a job; finish() does the same and gives that
// exception back (null: none). The destructor finishes them too, dropping
// such an exception (end() and finish() are where it is learned of). Up to
// threads - 1 helpers take them; with one thread (or none to be had), end()
// runs every job on the caller's.
class KeptJobs {
public:
    KeptJobs(std::size_t count, std::size_t threads, std::function<void(std::size_t)> work);
    ~KeptJobs();
    KeptJobs(const KeptJobs&) = delete;
    KeptJobs& operator=(const KeptJobs&) = delete;
    void end();
    std::exception_ptr finish() noexcept;

private:
    std::function<void(std::size_t)> work_;
    std::unique_ptr<job_threads::Round> round_;
    bool ended_ = false;
};
