/*
 * Wraps the C library's file calls so that failures are counted and can be traced to a path, and
 * reads and writes fixed-size records on top of them. Calls that may be repeated go through retry,
 * which records a final failure with note_file_error; closes and flushes of a file are made once
 * and record theirs directly. Failed reads and seeks by handle also count as read failures, under
 * the path that retry_open or name_handle stored. The image functions do the same record work on a
 * string in memory.
 */
#include "model/recfile.h"

#include <cerrno>
#include <cstring>
#include <deque>
#include <map>

namespace {

int g_attempts = 0;
int g_last_error = 0;
int g_failure_count = 0;
// The errors of the latest failures, the last at the back.
std::deque<int> g_recent_errors;
// The limit holds for the kept reasons, not for g_failure_count, which goes on counting;
// first_file_error_since has to allow for the difference.
constexpr std::size_t RECENT_ERRORS = 256;

void note_file_error(int error)
{
    g_last_error = error;
    ++g_failure_count;
    g_recent_errors.push_back(error);
    if (g_recent_errors.size() > RECENT_ERRORS)
        g_recent_errors.pop_front();
}
unsigned g_read_failures = 0;
std::string g_read_failure_path;

// The paths of the open handles and streams, for the reports of failures.
std::map<int, std::string>& handle_paths()
{
    static std::map<int, std::string> paths;
    return paths;
}

std::map<FILE*, std::string>& stream_paths()
{
    static std::map<FILE*, std::string> paths;
    return paths;
}

void count_stream_failure(FILE* stream)
{
    // A stream not opened by retry_fopen has no path here; its failure still counts, under an
    // empty one.
    auto it = stream_paths().find(stream);
    note_read_failure(it != stream_paths().end() ? it->second : std::string());
}

// Calls op up to three times while failed(result) holds.
template <typename Op, typename Failed>
auto retry(Op op, Failed failed)
{
    g_attempts = 0;
    auto result = op();
    ++g_attempts;
    while (failed(result) && g_attempts < 3) {
        result = op();
        ++g_attempts;
    }
    // Only a failure that outlasts the third try is recorded, with the errno of that last try.
    if (failed(result))
        note_file_error(errno);
    return result;
}

bool is_minus_one(long r) { return r == -1; }

void put_le16(unsigned char* p, std::int16_t v)
{
    // Written byte by byte, so the order in the file does not depend on the machine: 9 becomes 09
    // 00.
    p[0] = static_cast<unsigned char>(v & 0xFF);
    p[1] = static_cast<unsigned char>((static_cast<std::uint16_t>(v) >> 8) & 0xFF);
}

}  // namespace

int last_retry_attempts() { return g_attempts; }

int last_file_error() { return g_last_error; }

int file_failure_count() { return g_failure_count; }

int first_file_error_since(int count)
{
    int since = g_failure_count - count;
    if (since <= 0)
        return 0;
    // The last since entries of the queue are the failures after count: with count 5 and 8
    // failures so far, indexes 5 to 7. When more failed than the queue holds, the search starts at
    // its oldest entry.
    std::size_t from = static_cast<std::size_t>(since) < g_recent_errors.size()
                           ? g_recent_errors.size() - static_cast<std::size_t>(since)
                           : 0;
    for (std::size_t i = from; i < g_recent_errors.size(); ++i)
        if (g_recent_errors[i] != ENOENT)
            return g_recent_errors[i];
    return g_recent_errors[from];
}

std::string file_error_text(int error)
{
    return error == 0 ? std::string("unknown error") : std::string(std::strerror(error));
}

unsigned file_read_failures() { return g_read_failures; }
const std::string& last_read_failure_path() { return g_read_failure_path; }

void note_read_failure(const std::string& path)
{
    ++g_read_failures;
    g_read_failure_path = path;
}

std::string handle_path(int handle)
{
    auto it = handle_paths().find(handle);
    return it != handle_paths().end() ? it->second : std::string();
}

void name_handle(int handle, const std::string& path)
{
    if (handle >= 0)
        handle_paths()[handle] = path;
}

int retry_open(const char* path, int flags, int permission)
{
    bool create = (flags & crt::O_CREAT_) != 0;
    int fd = retry([&] { return create ? crt::open(path, flags, permission) : crt::open(path, flags); },
                   is_minus_one);
    if (fd >= 0)
        handle_paths()[fd] = path;
    return fd;
}

int retry_close(int handle)
{
    if (handle == -1)
        return -1;
    // The name is dropped first, since the system may give the number to another file once it is
    // closed.
    handle_paths().erase(handle);
    // Closed once: the handle is released whatever the close returns, so
    // a second try could only fail for a handle no longer open (or close
    // another file given the same number since), and the reason kept would
    // be that instead of the close's own.
    g_attempts = 1;
    const int r = crt::close(handle);
    if (r == -1)
        note_file_error(errno);
    return r;
}

int retry_read(int handle, void* buffer, unsigned count)
{
    if (handle == -1)
        return -1;
    // A count below the one asked for is no failure here: it is neither repeated nor recorded, so
    // callers compare the result with count.
    int r = retry([&] { return crt::read(handle, buffer, count); }, is_minus_one);
    if (r == -1)
        note_read_failure(handle_path(handle));
    return r;
}

int retry_write(int handle, const void* buffer, unsigned count)
{
    if (handle == -1)
        return -1;
    return retry([&] { return crt::write(handle, buffer, count); }, is_minus_one);
}

long retry_lseek(int handle, long offset, int origin)
{
    if (handle == -1)
        return -1;
    long r = retry([&] { return crt::lseek(handle, offset, origin); }, is_minus_one);
    if (r == -1)
        note_read_failure(handle_path(handle));
    return r;
}

int file_access(const char* path, int mode)
{
    // A file found missing is an answer; any other failure is the call's
    // own, and the reason an operation that needed the answer gives.
    const int r = crt::access(path, mode);
    // ENOTDIR means that part of the path is not a directory, and EACCES that the access asked for
    // is refused; both are answers like ENOENT. The call is made once.
    if (r == -1 && errno != ENOENT && errno != ENOTDIR && errno != EACCES)
        note_file_error(errno);
    return r;
}

int retry_mkdir(const char* path)
{
    return retry([&] { return crt::mkdir(path); }, is_minus_one);
}

int retry_rename(const char* old_path, const char* new_path)
{
    return retry([&] { return crt::rename(old_path, new_path); }, [](int r) { return r != 0; });
}

int retry_chsize(int handle, long size)
{
    return retry([&] { return crt::chsize(handle, size); }, is_minus_one);
}

int retry_remove(const char* path)
{
    return retry([&] { return crt::remove(path); }, is_minus_one);
}

FILE* retry_fopen(const char* path, const char* mode)
{
    FILE* f = retry([&] { return crt::fopen(path, mode); }, [](FILE* f) { return f == nullptr; });
    if (f)
        stream_paths()[f] = path;
    return f;
}

int retry_fclose(FILE* stream)
{
    if (!stream)
        return -1;
    // A stream is closed once whatever fclose returns: trying again would
    // close a stream that no longer exists.
    g_attempts = 1;
    stream_paths().erase(stream);
    // Read before fclose, after which the stream may no longer be touched. An earlier failed write
    // outweighs a close that returns 0, and its own error is the one recorded.
    bool failed = crt::stream_failed(stream);
    int error = crt::stream_error(stream);
    int r = std::fclose(stream);
    if (failed)
        note_file_error(error);
    else if (r != 0)
        note_file_error(errno);
    return failed ? EOF : r;
}

char* safe_fgets(char* buffer, int size, FILE* stream)
{
    if (!stream || !buffer || size <= 0)
        return nullptr;
    char* r = std::fgets(buffer, size, stream);
    // fgets returns null at the end of the file too; ferror tells a read error apart, and just
    // that is counted.
    if (!r && std::ferror(stream))
        count_stream_failure(stream);
    return r;
}

int safe_fgetc(FILE* stream)
{
    if (!stream)
        return -1;
    int c = std::fgetc(stream);
    if (c == EOF && std::ferror(stream))
        count_stream_failure(stream);
    return c;
}

int retry_fgetpos(FILE* stream, fpos_t* position)
{
    if (!stream || !position)
        return -1;
    return retry([&] { return std::fgetpos(stream, position); }, [](int r) { return r != 0; });
}

int retry_fputs(const char* text, FILE* stream)
{
    // A stream that has failed gives EOF but does not meet the retry condition, so nothing is
    // recorded here; retry_fclose records the stream's error.
    if (!stream || !text)
        return -1;
    // The stream tries each failing write three times itself; once it has
    // failed it takes nothing more.
    return retry(
        [&] { return crt::stream_failed(stream) ? EOF : (std::fputs(text, stream) == EOF || crt::stream_failed(stream) ? EOF : 0); },
        [&](int r) { return r == EOF && !crt::stream_failed(stream); });
}

int retry_replace(const char* old_path, const char* new_path)
{
    return retry([&] { return crt::replace(old_path, new_path); }, [](int r) { return r != 0; });
}

int flush_file(int handle)
{
    if (handle == -1)
        return -1;
    int r = crt::fsync(handle);
    if (r != 0)
        note_file_error(errno);
    return r;
}

int retry_sync_dir(const char* path)
{
    return retry([&] { return crt::sync_dir(path); }, is_minus_one);
}

int flush_file_system(const char* path)
{
    int r = crt::sync_file_system(path);
    if (r != 0)
        note_file_error(errno);
    return r;
}

bool read_whole_file(const std::string& path, std::string& bytes, bool* missing)
{
    bytes.clear();
    if (missing)
        *missing = false;
    int fd = retry_open(path.c_str(), OPEN_READ);
    if (fd < 0) {
        // retry has recorded the ENOENT as well, but first_file_error_since passes over it when it
        // finds another error, and it does not count as a read failure.
        if (errno == ENOENT) {
            if (missing)
                *missing = true;
        } else {
            note_read_failure(path);
        }
        return false;
    }
    bool ok = crt::read_rest(fd, bytes) == 0;
    if (!ok) {
        note_file_error(errno);
        note_read_failure(path);
        // What was read so far is dropped, so that part of a file cannot pass for the whole.
        bytes.clear();
    }
    retry_close(fd);
    return ok;
}

bool write_all(int handle, const std::string& bytes)
{
    if (handle < 0)
        return false;
    if (crt::write_whole(handle, bytes.data(), bytes.size()) != 0) {
        note_file_error(errno);
        return false;
    }
    return true;
}

int retry_fseek(FILE* stream, long offset, int origin)
{
    if (!stream)
        return -1;
    return retry([&] { return std::fseek(stream, offset, origin); }, [](int r) { return r != 0; });
}

int get_file_rec(int handle, int index, int size, int header, void* buffer, int option)
{
    if (handle < 0 || index < 0 || size < 1 || header < 0 || !buffer)
        return -1;
    // Record 2 of 436 bytes after a 4-byte header starts at 4 + 2 x 436 = 876.
    long offset = static_cast<long>(header) + static_cast<long>(index) * size;
    if (retry_lseek(handle, offset, crt::SEEK_SET_) == -1)
        return -1;
    // On a short read the buffer may already hold part of the record.
    if (retry_read(handle, buffer, static_cast<unsigned>(size)) != size)
        return -1;
    // The record must reach the end of the five values, 176 + 4 x 5 = 196 bytes. Setting the
    // lowest byte of a zero value to 9 makes the little-endian number 9.
    if (option == RECOPT_HDR && size >= HDR_TEXTSIZE_OFFSET + 4 * HDR_PLOT_SIZES) {
        auto* bytes = static_cast<unsigned char*>(buffer);
        for (int i = 0; i < HDR_PLOT_SIZES; ++i) {
            unsigned char* p = bytes + HDR_TEXTSIZE_OFFSET + 4 * i;
            if (p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 0)
                p[0] = 9;
        }
    }
    return size;
}

int put_file_rec(int handle, int index, int size, int header, const void* buffer)
{
    if (handle < 0)
        return 0;
    if (index < 0 || header < 0 || size < 1 || !buffer)
        return -1;
    long offset = static_cast<long>(header) + static_cast<long>(index) * size;
    if (retry_lseek(handle, offset, crt::SEEK_SET_) == -1)
        return -1;
    // A short write comes back as a count below size, so success is a result equal to size.
    return retry_write(handle, buffer, static_cast<unsigned>(size));
}

int put_file_version(int handle)
{
    if (handle < 0)
        return 0;
    unsigned char word[2];
    put_le16(word, VERSION_HDR_FIRST);
    if (retry_lseek(handle, 0, crt::SEEK_SET_) == -1 || retry_write(handle, word, 2) != 2)
        return -1;
    put_le16(word, VERSION_HDR_SECOND);
    if (retry_lseek(handle, 2, crt::SEEK_SET_) == -1 || retry_write(handle, word, 2) != 2)
        return -1;
    return 1;
}

int get_file_version(int handle, std::int16_t* first, std::int16_t* second)
{
    if (handle < 0 || !first)
        return 0;
    unsigned char word[2];
    if (retry_lseek(handle, 0, crt::SEEK_SET_) == -1 || retry_read(handle, word, 2) != 2)
        return 0;
    *first = static_cast<std::int16_t>(word[0] | (word[1] << 8));
    // first is already filled here; the 0 says that not both words were read.
    if (!second)
        return 0;
    if (retry_lseek(handle, 2, crt::SEEK_SET_) == -1 || retry_read(handle, word, 2) != 2)
        return 0;
    *second = static_cast<std::int16_t>(word[0] | (word[1] << 8));
    return 1;
}

void put_image_rec(std::string& image, int index, int size, int header, const void* buffer)
{
    if (index < 0 || header < 0 || size < 1 || !buffer)
        return;
    std::size_t offset = static_cast<std::size_t>(header) + static_cast<std::size_t>(index) * static_cast<std::size_t>(size);
    // The image grows but is not shortened, so rewriting an early record keeps the later ones.
    // Record 2 of 10 bytes after a 4-byte header goes to offset 24 and makes a 4-byte image 34
    // long. buffer must not point into image, as resize may move its bytes.
    if (image.size() < offset + static_cast<std::size_t>(size))
        image.resize(offset + static_cast<std::size_t>(size), '\0');
    std::memcpy(image.data() + offset, buffer, static_cast<std::size_t>(size));
}

int get_image_rec(const std::string& image, int index, int size, int header, void* buffer)
{
    if (index < 0 || size < 1 || header < 0 || !buffer)
        return -1;
    const std::size_t offset =
        static_cast<std::size_t>(header) + static_cast<std::size_t>(index) * static_cast<std::size_t>(size);
    // The length is checked before anything is copied, so buffer is untouched on failure. Text
    // sizes of 0 stay 0, as there is no RECOPT_HDR here.
    if (image.size() < offset + static_cast<std::size_t>(size))
        return -1;
    std::memcpy(buffer, image.data() + offset, static_cast<std::size_t>(size));
    return size;
}

void put_image_version(std::string& image)
{
    unsigned char words[4];
    put_le16(words, VERSION_HDR_FIRST);
    put_le16(words + 2, VERSION_HDR_SECOND);
    // One 4-byte record at offset 0, 09 00 08 00: it overwrites an existing header or starts an
    // empty image.
    put_image_rec(image, 0, 4, 0, words);
}
