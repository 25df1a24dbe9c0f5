#include "platform/crt.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/paths.h"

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
    return f | O_CLOEXEC;
}

mode_t posix_mode(int permission)
{
    mode_t m = 0;
    if (permission & S_IREAD_) m |= 0444;
    if (permission & S_IWRITE_) m |= 0222;
    return m ? m : 0644;
}

// A text-mode stream: "\n" is written as CR LF, CR LF reads as "\n". The
// stdio stream above it is unbuffered, so the positions it reports are the
// raw file positions this cookie keeps.
struct TextCookie {
    int fd = -1;
    std::vector<char> buf;  // raw bytes read ahead
    std::size_t next = 0;   // first unconsumed byte of buf
    off_t buf_start = 0;    // file position of buf[0]

    off_t position() const { return buf_start + static_cast<off_t>(next); }

    void drop_buffer()
    {
        if (next < buf.size())
            ::lseek(fd, position(), SEEK_SET);
        buf.clear();
        next = 0;
    }

    // Makes at least n raw bytes available from next; false at end of file.
    bool fill(std::size_t n)
    {
        while (buf.size() - next < n) {
            if (next > 0) {
                buf.erase(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(next));
                buf_start += static_cast<off_t>(next);
                next = 0;
            }
            char chunk[4096];
            ssize_t got = ::read(fd, chunk, sizeof chunk);
            if (got <= 0)
                return false;
            if (buf.empty())
                buf_start = ::lseek(fd, 0, SEEK_CUR) - got;
            buf.insert(buf.end(), chunk, chunk + got);
        }
        return true;
    }
};

ssize_t text_read(void* cookie, char* out, size_t size)
{
    auto* c = static_cast<TextCookie*>(cookie);
    size_t n = 0;
    while (n < size) {
        if (!c->fill(1))
            break;
        char ch = c->buf[c->next];
        if (ch == '\r' && c->fill(2) && c->buf[c->next + 1] == '\n') {
            c->next += 2;
            out[n++] = '\n';
            continue;
        }
        ++c->next;
        out[n++] = ch;
    }
    return static_cast<ssize_t>(n);
}

ssize_t text_write(void* cookie, const char* data, size_t size)
{
    auto* c = static_cast<TextCookie*>(cookie);
    c->drop_buffer();
    std::string out;
    out.reserve(size + size / 16);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n')
            out.push_back('\r');
        out.push_back(data[i]);
    }
    size_t done = 0;
    while (done < out.size()) {
        ssize_t w = ::write(c->fd, out.data() + done, out.size() - done);
        if (w <= 0)
            return -1;
        done += static_cast<size_t>(w);
    }
    return static_cast<ssize_t>(size);
}

int text_seek(void* cookie, off64_t* offset, int whence)
{
    auto* c = static_cast<TextCookie*>(cookie);
    off_t target;
    if (whence == SEEK_CUR) {
        target = c->position() + *offset;
        whence = SEEK_SET;
    } else {
        target = *offset;
    }
    c->buf.clear();
    c->next = 0;
    off_t r = ::lseek(c->fd, target, whence);
    if (r < 0)
        return -1;
    c->buf_start = r;
    *offset = r;
    return 0;
}

int text_close(void* cookie)
{
    std::unique_ptr<TextCookie> c(static_cast<TextCookie*>(cookie));
    return ::close(c->fd);
}

}  // namespace

int open(const char* path, int flags, int permission)
{
    if (!path)
        return -1;
    std::string p = resolve_ci(path);
    return ::open(p.c_str(), posix_flags(flags), posix_mode(permission));
}

int read(int handle, void* buffer, unsigned count)
{
    if (handle < 0 || !buffer)
        return -1;
    return static_cast<int>(::read(handle, buffer, count));
}

int write(int handle, const void* buffer, unsigned count)
{
    if (handle < 0 || !buffer)
        return -1;
    return static_cast<int>(::write(handle, buffer, count));
}

long lseek(int handle, long offset, int origin)
{
    if (handle < 0)
        return -1;
    int whence = origin == SEEK_CUR_ ? SEEK_CUR : origin == SEEK_END_ ? SEEK_END : SEEK_SET;
    return static_cast<long>(::lseek(handle, offset, whence));
}

int close(int handle) { return handle < 0 ? -1 : ::close(handle); }

int access(const char* path, int mode)
{
    if (!path)
        return -1;
    int m = F_OK;
    if (mode & 2) m |= W_OK;
    if (mode & 4) m |= R_OK;
    return ::access(resolve_ci(path).c_str(), m) == 0 ? 0 : -1;
}

int mkdir(const char* path) { return path && ::mkdir(path, 0755) == 0 ? 0 : -1; }

int rmdir(const char* path) { return path && ::rmdir(resolve_ci(path).c_str()) == 0 ? 0 : -1; }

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
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), to == from ? 0 : RENAME_NOREPLACE) == 0 ? 0 : -1;
}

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
    return ::unlink(p.c_str()) == 0 ? 0 : -1;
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
    if (!text)
        return ::fopen(p.c_str(), (posix + "b").c_str());

    bool plus = posix.find('+') != std::string::npos;
    int flags = O_CLOEXEC;
    switch (posix[0]) {
    case 'r': flags |= plus ? O_RDWR : O_RDONLY; break;
    case 'w': flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC; break;
    case 'a': flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; break;
    default: return nullptr;
    }
    int fd = ::open(p.c_str(), flags, 0666);
    if (fd < 0)
        return nullptr;
    auto cookie = std::make_unique<TextCookie>();
    cookie->fd = fd;
    cookie_io_functions_t io{text_read, text_write, text_seek, text_close};
    FILE* f = ::fopencookie(cookie.get(), posix.c_str(), io);
    if (!f) {
        ::close(fd);
        return nullptr;
    }
    cookie.release();  // owned by the stream now; freed by text_close
    std::setvbuf(f, nullptr, _IONBF, 0);
    return f;
}

}  // namespace crt
