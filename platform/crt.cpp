#include "platform/crt.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/sysfile.h"

namespace crt {

namespace {

int g_fmode = O_TEXT_;

int posix_flags(int flags)
{
    int f = 0;
    switch (flags & 3) {
    case O_WRONLY_: f = O_WRONLY; break;
    case O_RDWR_: f = O_RDWR; break;
    default: f = O_RDONLY; break;
    }
    if (flags & O_APPEND_) f |= O_APPEND;
    if (flags & O_CREAT_) f |= O_CREAT;
    if (flags & O_TRUNC_) f |= O_TRUNC;
    if (flags & O_EXCL_) f |= O_EXCL;
    if (flags & O_NOFOLLOW_) f |= O_NOFOLLOW;
    if (flags & O_NONBLOCK_) f |= O_NONBLOCK;
    return f | O_CLOEXEC;
}

mode_t posix_mode(int permission)
{
    mode_t m = 0;
    if (permission & S_IREAD_) m |= 0444;
    if (permission & S_IWRITE_) m |= 0222;
    return m ? m : 0644;
}

// A stream: text mode writes "\n" as CR LF and reads CR LF as "\n";
// binary mode is untouched. The stdio stream above it is unbuffered, so the
// positions it reports are the raw file positions this cookie keeps.
//
// A write that fails is tried again at once, up to three tries in all.
// When it still fails the stream is failed: stdio is told every write was
// taken (so it never holds on to, or writes again, data it has handed
// over), nothing more is written, and stream_failed() and the close report
// the failure.
struct StreamCookie {
    int fd = -1;
    bool text = true;
    bool failed = false;
    int error = 0;  // errno of the write that failed the stream
    FILE* stream = nullptr;
    std::vector<char> buf;  // raw bytes read ahead
    std::size_t next = 0;   // first unconsumed byte of buf
    off_t buf_start = 0;    // file position of buf[0]

    off_t position() const { return buf_start + static_cast<off_t>(next); }

    bool drop_buffer()
    {
        bool ok = true;
        if (next < buf.size())
            ok = sysfile::lseek(fd, position(), SEEK_SET) >= 0;
        buf.clear();
        next = 0;
        return ok;
    }

    // Makes at least n raw bytes available from next; false at end of file
    // or after a read error (errno then set, read_error true).
    bool fill(std::size_t n, bool& read_error)
    {
        while (buf.size() - next < n) {
            if (next > 0) {
                buf.erase(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(next));
                buf_start += static_cast<off_t>(next);
                next = 0;
            }
            char chunk[4096];
            ssize_t got = -1;
            for (int attempt = 0; attempt < 3 && got < 0; ++attempt)
                got = sysfile::read(fd, chunk, sizeof chunk);
            if (got < 0)
                read_error = true;
            if (got <= 0)
                return false;
            if (buf.empty())
                buf_start = ::lseek(fd, 0, SEEK_CUR) - got;
            buf.insert(buf.end(), chunk, chunk + got);
        }
        return true;
    }
};

std::map<FILE*, StreamCookie*>& streams()
{
    static std::map<FILE*, StreamCookie*> table;
    return table;
}

ssize_t stream_read(void* cookie, char* out, size_t size)
{
    auto* c = static_cast<StreamCookie*>(cookie);
    size_t n = 0;
    bool error = false;
    while (n < size) {
        if (!c->fill(1, error))
            break;
        if (!c->text) {
            // Binary: whatever is read ahead goes over at once.
            size_t take = std::min(size - n, c->buf.size() - c->next);
            std::memcpy(out + n, c->buf.data() + c->next, take);
            c->next += take;
            n += take;
            continue;
        }
        char ch = c->buf[c->next];
        if (c->text && ch == '\r' && c->fill(2, error) && c->buf[c->next + 1] == '\n') {
            c->next += 2;
            out[n++] = '\n';
            continue;
        }
        ++c->next;
        out[n++] = ch;
    }
    if (n == 0 && error)
        return -1;
    return static_cast<ssize_t>(n);
}

ssize_t stream_write(void* cookie, const char* data, size_t size)
{
    auto* c = static_cast<StreamCookie*>(cookie);
    if (c->failed)
        return static_cast<ssize_t>(size);
    if (!c->drop_buffer()) {
        c->failed = true;
        c->error = errno;
        return static_cast<ssize_t>(size);
    }
    bool ok;
    if (c->text) {
        // Each line end gets its carriage return: the runs between line
        // ends are copied whole.
        const char* end = data + size;
        std::string out(size + static_cast<size_t>(std::count(data, end, '\n')), '\0');
        char* to = out.data();
        for (const char* from = data; from < end;) {
            const void* found = std::memchr(from, '\n', static_cast<size_t>(end - from));
            const char* stop = found ? static_cast<const char*>(found) : end;
            to = std::copy(from, stop, to);
            if (!found)
                break;
            *to++ = '\r';
            *to++ = '\n';
            from = stop + 1;
        }
        ok = write_whole(c->fd, out.data(), out.size()) == 0;
    } else {
        ok = write_whole(c->fd, data, size) == 0;
    }
    if (!ok) {
        c->failed = true;
        c->error = errno;
    }
    // The stream's position follows the file's (appending writes move it
    // to the end).
    off_t at = ::lseek(c->fd, 0, SEEK_CUR);
    if (at >= 0)
        c->buf_start = at;
    return static_cast<ssize_t>(size);
}

int stream_seek(void* cookie, off64_t* offset, int whence)
{
    auto* c = static_cast<StreamCookie*>(cookie);
    off_t target;
    if (whence == SEEK_CUR) {
        target = c->position() + *offset;
        whence = SEEK_SET;
    } else {
        target = *offset;
    }
    c->buf.clear();
    c->next = 0;
    off_t r = sysfile::lseek(c->fd, target, whence);
    if (r < 0)
        return -1;
    c->buf_start = r;
    *offset = r;
    return 0;
}

int stream_close(void* cookie)
{
    std::unique_ptr<StreamCookie> c(static_cast<StreamCookie*>(cookie));
    streams().erase(c->stream);
    int r = sysfile::close(c->fd);
    return c->failed ? -1 : r;
}

}  // namespace

int open(const char* path, int flags, int permission)
{
    if (!path)
        return -1;
    // A name the program has just made is taken as written; its directory
    // is still found without regard to case.
    std::string p;
    if (flags & O_EXACTNAME_) {
        std::string whole(path);
        std::size_t slash = whole.rfind('/');
        p = slash == std::string::npos ? whole : resolve_ci(whole.substr(0, slash)) + whole.substr(slash);
    } else if (!(flags & O_CREAT_)) {
        // A name that opens as written needs no lookup; only a name not
        // found is looked for without regard to case.
        int fd = sysfile::open(path, posix_flags(flags), posix_mode(permission));
        if (fd >= 0 || (errno != ENOENT && errno != ENOTDIR))
            return fd;
        const int not_found = errno;
        p = resolve_ci(path);
        if (p == path) {
            errno = not_found;
            return -1;
        }
    } else {
        p = resolve_ci(path);
    }
    return sysfile::open(p, posix_flags(flags), posix_mode(permission));
}

int read(int handle, void* buffer, unsigned count)
{
    if (handle < 0 || !buffer)
        return -1;
    return static_cast<int>(sysfile::read(handle, buffer, count));
}

int write(int handle, const void* buffer, unsigned count)
{
    if (handle < 0 || !buffer)
        return -1;
    return static_cast<int>(sysfile::write(handle, buffer, count));
}

long lseek(int handle, long offset, int origin)
{
    if (handle < 0)
        return -1;
    int whence = origin == SEEK_CUR_ ? SEEK_CUR : origin == SEEK_END_ ? SEEK_END : SEEK_SET;
    return static_cast<long>(sysfile::lseek(handle, offset, whence));
}

int chsize(int handle, long size)
{
    if (handle < 0 || size < 0)
        return -1;
    return sysfile::ftruncate(handle, size) == 0 ? 0 : -1;
}

int close(int handle) { return handle < 0 ? -1 : sysfile::close(handle); }

int read_rest(int handle, std::string& bytes)
{
    // The bytes go straight into the string, made as large as the file
    // once; when it is full, a small read tells whether the file ends
    // there (one that grew meanwhile is read on to its end all the same).
    struct stat st;
    std::size_t expect = 0;
    if (::fstat(handle, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        expect = static_cast<std::size_t>(st.st_size);
    bytes.reserve(bytes.size() + expect);
    auto read_retried = [handle](char* into, std::size_t count) {
        ssize_t got = -1;
        for (int attempt = 0; attempt < 3 && got < 0; ++attempt)
            got = sysfile::read(handle, into, count);
        return got;
    };
    for (;;) {
        const std::size_t had = bytes.size();
        const std::size_t room = bytes.capacity() - had;
        ssize_t got;
        if (room >= 4096) {
            bytes.resize(had + room);
            got = read_retried(bytes.data() + had, room);
            bytes.resize(had + static_cast<std::size_t>(got > 0 ? got : 0));
        } else {
            char chunk[16384];
            got = read_retried(chunk, sizeof chunk);
            if (got > 0)
                bytes.append(chunk, static_cast<std::size_t>(got));
        }
        if (got < 0)
            return -1;
        if (got == 0)
            return 0;
    }
}

int write_whole(int handle, const void* buffer, std::size_t count)
{
    const char* data = static_cast<const char*>(buffer);
    std::size_t done = 0;
    int failures = 0;
    while (done < count) {
        ssize_t w = sysfile::write(handle, data + done, count - done);
        if (w > 0) {
            done += static_cast<std::size_t>(w);
            failures = 0;
        } else if (++failures >= 3) {
            return -1;
        }
    }
    return 0;
}

int access(const char* path, int mode)
{
    if (!path)
        return -1;
    int m = F_OK;
    if (mode & 2) m |= W_OK;
    if (mode & 4) m |= R_OK;
    return sysfile::access(resolve_ci(path), m) == 0 ? 0 : -1;
}

int mkdir(const char* path) { return path && sysfile::mkdir(path, 0755) == 0 ? 0 : -1; }

int rmdir(const char* path) { return path && sysfile::rmdir(resolve_ci(path)) == 0 ? 0 : -1; }

int rename(const char* old_path, const char* new_path)
{
    if (!old_path || !new_path)
        return -1;
    std::string from = resolve_ci(old_path);
    std::string to = resolve_ci(new_path);
    // As on Windows, an existing target is never replaced; a target that
    // differs from the source only in case is the same entry here.
    if (to != from && ::access(to.c_str(), F_OK) == 0) {
        errno = EEXIST;
        return -1;
    }
    if (to == from)
        to = new_path;
    return sysfile::rename(from, to, to == from ? 0 : RENAME_NOREPLACE) == 0 ? 0 : -1;
}

int link(const char* old_path, const char* new_path)
{
    if (!old_path || !new_path)
        return -1;
    return sysfile::link(resolve_ci(old_path), new_path) == 0 ? 0 : -1;
}

int replace(const char* old_path, const char* new_path)
{
    if (!old_path || !new_path)
        return -1;
    std::string from = resolve_ci(old_path);
    std::string to = resolve_ci(new_path);
    return sysfile::rename(from, to, 0) == 0 ? 0 : -1;
}

int fsync(int handle) { return handle < 0 ? -1 : (sysfile::fsync(handle) == 0 ? 0 : -1); }

namespace {

// Opens the directory at path and makes the flush on it.
int flush_dir(const char* path, int (*flush)(int fd))
{
    if (!path)
        return -1;
    int fd = sysfile::open(resolve_ci(path), O_RDONLY | O_DIRECTORY, 0);
    if (fd < 0)
        return -1;
    int r = flush(fd);
    int c = sysfile::close(fd);
    return r == 0 && c == 0 ? 0 : -1;
}

}  // namespace

int sync_dir(const char* path) { return flush_dir(path, sysfile::fsync); }

int sync_file_system(const char* path) { return flush_dir(path, sysfile::sync_file_system); }

int remove(const char* path)
{
    if (!path)
        return -1;
    std::string p = resolve_ci(path);
    struct stat st;
    if (::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = EACCES;
        return -1;
    }
    return sysfile::unlink(p) == 0 ? 0 : -1;
}

int fmode() { return g_fmode; }
void set_fmode(int mode) { g_fmode = (mode == O_BINARY_) ? O_BINARY_ : O_TEXT_; }

FILE* fopen(const char* path, const char* mode)
{
    if (!path || !mode || !*mode)
        return nullptr;
    bool text = g_fmode == O_TEXT_;
    std::string posix;
    for (const char* m = mode; *m; ++m) {
        if (*m == 't')
            text = true;
        else if (*m == 'b')
            text = false;
        else if (*m == 'r' || *m == 'w' || *m == 'a' || *m == '+')
            posix.push_back(*m);
    }
    if (posix.empty())
        return nullptr;
    std::string p = resolve_ci(path);
    bool plus = posix.find('+') != std::string::npos;
    int flags = O_CLOEXEC;
    switch (posix[0]) {
    case 'r': flags |= plus ? O_RDWR : O_RDONLY; break;
    case 'w': flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC; break;
    case 'a': flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; break;
    default: return nullptr;
    }
    int fd = sysfile::open(p, flags, 0666);
    if (fd < 0)
        return nullptr;
    auto cookie = std::make_unique<StreamCookie>();
    cookie->fd = fd;
    cookie->text = text;
    cookie_io_functions_t io{stream_read, stream_write, stream_seek, stream_close};
    FILE* f = ::fopencookie(cookie.get(), posix.c_str(), io);
    if (!f) {
        sysfile::close(fd);
        return nullptr;
    }
    cookie->stream = f;
    streams()[f] = cookie.get();
    cookie.release();  // owned by the stream now; freed by stream_close
    std::setvbuf(f, nullptr, _IONBF, 0);
    return f;
}

bool stream_failed(FILE* stream)
{
    auto it = streams().find(stream);
    return it != streams().end() && it->second->failed;
}

int stream_error(FILE* stream)
{
    auto it = streams().find(stream);
    return it != streams().end() && it->second->failed ? it->second->error : 0;
}

}  // namespace crt
