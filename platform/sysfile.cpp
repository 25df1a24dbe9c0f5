/*
 * Wraps the Linux file calls so that a hook can refuse them and the path behind a descriptor stays
 * known. As a rule a wrapper asks refused() first; a non-zero answer becomes errno and -1 (null
 * from opendir), otherwise the call is made through "::", without which it would find the wrapper
 * of the same name again. Calls on a descriptor look up the path that open stored, so the hook is
 * asked by path there too. Calls that add or drop a directory entry report it only after they
 * succeed. The hook and the path table each have their own lock.
 */
#include "platform/sysfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/paths.h"

namespace {

// The hook, set and read under its lock: the calls of a worker thread ask
// it too (set tells, without the lock, whether there is one).
struct Hook {
    std::mutex lock;
    std::shared_ptr<crt::FileCallHook> call;
    std::atomic<bool> set{false};
};

// The file calls' state lives to the very end of the program (it is never
// destroyed): a worker thread may still make calls while the program ends
// and its other static objects go.
Hook& hook_state()
{
    static Hook& h = *new Hook;
    return h;
}

// The pointer is copied under the lock and the function called after its release: a hook may
// install another one without a deadlock, and the old function lives until its last caller is
// done.
std::shared_ptr<crt::FileCallHook> hook()
{
    Hook& h = hook_state();
    if (!h.set.load(std::memory_order_acquire))
        return nullptr;
    std::lock_guard<std::mutex> held(h.lock);
    return h.call;
}

// The path each descriptor was opened with, by descriptor, under its lock
// (files are opened on worker threads too).
struct FdPaths {
    std::mutex lock;
    std::vector<std::string> paths;
};

FdPaths& fd_paths()
{
    static FdPaths& paths = *new FdPaths;
    return paths;
}

void remember(int fd, const std::string& path)
{
    if (fd < 0)
        return;
    FdPaths& f = fd_paths();
    std::lock_guard<std::mutex> held(f.lock);
    // Grows the table to hold fd: descriptor 7 in an empty table makes 8 entries, the first seven
    // empty. A number used again after a close overwrites the old path.
    if (static_cast<std::size_t>(fd) >= f.paths.size())
        f.paths.resize(static_cast<std::size_t>(fd) + 1);
    f.paths[static_cast<std::size_t>(fd)] = path;
}

// The error the hook gives the call, 0 to let it through.
int refused(crt::FileCall call, const std::string& path)
{
    const std::shared_ptr<crt::FileCallHook> h = hook();
    if (!h)
        return 0;
    int e = (*h)(call, path.c_str());
    // Skipping has a meaning for a sync only; asked of another call it becomes a plain EIO.
    if (e == crt::FILE_CALL_SKIP && call != crt::FileCall::Sync)
        return EIO;
    return e;
}

// The flag is tested first, so without a hook no path is looked up or copied.
int refused(crt::FileCall call, int fd)
{
    return hook_state().set.load(std::memory_order_acquire) ? refused(call, sysfile::fd_path(fd)) : 0;
}

}  // namespace

namespace crt {

void set_file_call_hook(FileCallHook h)
{
    Hook& state = hook_state();
    std::lock_guard<std::mutex> held(state.lock);
    // The flag must be taken from h before the next line moves h away.
    state.set.store(static_cast<bool>(h), std::memory_order_release);
    state.call = h ? std::make_shared<FileCallHook>(std::move(h)) : nullptr;
}

bool file_call_hook_set() { return hook_state().set.load(std::memory_order_acquire); }

}  // namespace crt

namespace sysfile {

std::string fd_path(int fd)
{
    FdPaths& f = fd_paths();
    std::lock_guard<std::mutex> held(f.lock);
    return fd >= 0 && static_cast<std::size_t>(fd) < f.paths.size() ? f.paths[static_cast<std::size_t>(fd)]
                                                                     : std::string();
}

int open(const std::string& path, int flags, mode_t mode)
{
    if (int e = refused(crt::FileCall::Open, path)) {
        errno = e;
        return -1;
    }
    // O_CLOEXEC keeps the descriptor out of programs started later.
    int fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    remember(fd, path);
    // O_CREAT does not tell whether the file was new, so an existing one is reported as made too.
    if (fd >= 0 && (flags & O_CREAT))
        note_entry_made(path);
    return fd;
}

ssize_t read(int fd, void* buffer, size_t count)
{
    if (int e = refused(crt::FileCall::Read, fd)) {
        errno = e;
        return -1;
    }
    return ::read(fd, buffer, count);
}

ssize_t write(int fd, const void* buffer, size_t count)
{
    if (int e = refused(crt::FileCall::Write, fd)) {
        errno = e;
        return -1;
    }
    return ::write(fd, buffer, count);
}

off_t lseek(int fd, off_t offset, int whence)
{
    if (int e = refused(crt::FileCall::Seek, fd)) {
        errno = e;
        return -1;
    }
    return ::lseek(fd, offset, whence);
}

int ftruncate(int fd, off_t size)
{
    if (int e = refused(crt::FileCall::Write, fd)) {
        errno = e;
        return -1;
    }
    return ::ftruncate(fd, size);
}

// The refusal is put into errno after the real close, which could otherwise overwrite it. The
// caller must not close again: the number may already belong to another file.
int close(int fd)
{
    int e = refused(crt::FileCall::Close, fd);
    int r = ::close(fd);
    if (e) {
        errno = e;
        return -1;
    }
    return r;
}

int fsync(int fd)
{
    if (int e = refused(crt::FileCall::Sync, fd)) {
        // A skipped sync reports success with nothing flushed.
        if (e == crt::FILE_CALL_SKIP)
            return 0;
        errno = e;
        return -1;
    }
    return ::fsync(fd);
}

int sync_file_system(int fd)
{
    if (int e = refused(crt::FileCall::Sync, fd)) {
        if (e == crt::FILE_CALL_SKIP)
            return 0;
        errno = e;
        return -1;
    }
    return ::syncfs(fd);
}

// The hook sees the old name only. On failure nothing runs after renameat2, so its errno reaches
// the caller.
int rename(const std::string& from, const std::string& to, unsigned flags)
{
    if (int e = refused(crt::FileCall::Rename, from)) {
        errno = e;
        return -1;
    }
    int r = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags);
    if (r == 0) {
        note_entry_gone(from);
        note_entry_made(to);
    }
    return r;
}

int link(const std::string& existing, const std::string& to)
{
    if (int e = refused(crt::FileCall::Rename, existing)) {
        errno = e;
        return -1;
    }
    int r = ::link(existing.c_str(), to.c_str());
    if (r == 0)
        note_entry_made(to);
    return r;
}

int unlink(const std::string& path)
{
    if (int e = refused(crt::FileCall::Remove, path)) {
        errno = e;
        return -1;
    }
    int r = ::unlink(path.c_str());
    if (r == 0)
        note_entry_gone(path);
    return r;
}

int mkdir(const std::string& path, mode_t mode)
{
    if (int e = refused(crt::FileCall::MakeDir, path)) {
        errno = e;
        return -1;
    }
    int r = ::mkdir(path.c_str(), mode);
    if (r == 0)
        note_entry_made(path);
    return r;
}

int rmdir(const std::string& path)
{
    if (int e = refused(crt::FileCall::RemoveDir, path)) {
        errno = e;
        return -1;
    }
    int r = ::rmdir(path.c_str());
    if (r == 0)
        note_entry_gone(path);
    return r;
}

// The word struct is needed: this function hides the type of the same name.
int stat(const std::string& path, struct stat* st)
{
    if (int e = refused(crt::FileCall::Query, path)) {
        errno = e;
        return -1;
    }
    return ::stat(path.c_str(), st);
}

int access(const std::string& path, int mode)
{
    if (int e = refused(crt::FileCall::Query, path)) {
        errno = e;
        return -1;
    }
    return ::access(path.c_str(), mode);
}

// The stream's descriptor does not pass through open, so its path is not stored.
DIR* opendir(const std::string& path)
{
    if (int e = refused(crt::FileCall::List, path)) {
        errno = e;
        return nullptr;
    }
    return ::opendir(path.c_str());
}

}  // namespace sysfile
