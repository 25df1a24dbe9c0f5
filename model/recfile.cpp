#include "model/recfile.h"

#include <cstring>

namespace {

int g_attempts = 0;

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
    return result;
}

bool is_minus_one(long r) { return r == -1; }

void put_le16(unsigned char* p, std::int16_t v)
{
    p[0] = static_cast<unsigned char>(v & 0xFF);
    p[1] = static_cast<unsigned char>((static_cast<std::uint16_t>(v) >> 8) & 0xFF);
}

}  // namespace

int last_retry_attempts() { return g_attempts; }

int retry_open(const char* path, int flags, int permission)
{
    bool create = (flags & crt::O_CREAT_) != 0;
    return retry([&] { return create ? crt::open(path, flags, permission) : crt::open(path, flags); },
                 is_minus_one);
}

int retry_close(int handle)
{
    if (handle == -1)
        return -1;
    return retry([&] { return crt::close(handle); }, is_minus_one);
}

int retry_read(int handle, void* buffer, unsigned count)
{
    if (handle == -1)
        return -1;
    return retry([&] { return crt::read(handle, buffer, count); }, is_minus_one);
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
    return retry([&] { return crt::lseek(handle, offset, origin); }, is_minus_one);
}

int file_access(const char* path, int mode) { return crt::access(path, mode); }

int retry_mkdir(const char* path)
{
    return retry([&] { return crt::mkdir(path); }, is_minus_one);
}

int retry_rename(const char* old_path, const char* new_path)
{
    return retry([&] { return crt::rename(old_path, new_path); }, [](int r) { return r != 0; });
}

int retry_remove(const char* path)
{
    return retry([&] { return crt::remove(path); }, is_minus_one);
}

FILE* retry_fopen(const char* path, const char* mode)
{
    return retry([&] { return crt::fopen(path, mode); }, [](FILE* f) { return f == nullptr; });
}

int retry_fclose(FILE* stream)
{
    if (!stream)
        return -1;
    // A stream is closed once whatever fclose returns: trying again would
    // close a stream that no longer exists.
    g_attempts = 1;
    return std::fclose(stream);
}

char* safe_fgets(char* buffer, int size, FILE* stream)
{
    if (!stream || !buffer || size <= 0)
        return nullptr;
    return std::fgets(buffer, size, stream);
}

int safe_fgetc(FILE* stream)
{
    if (!stream)
        return -1;
    return std::fgetc(stream);
}

int retry_fgetpos(FILE* stream, fpos_t* position)
{
    if (!stream || !position)
        return -1;
    return retry([&] { return std::fgetpos(stream, position); }, [](int r) { return r != 0; });
}

int retry_fputs(const char* text, FILE* stream)
{
    if (!stream || !text)
        return -1;
    return retry([&] { return std::fputs(text, stream); }, [](int r) { return r == EOF; });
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
    long offset = static_cast<long>(header) + static_cast<long>(index) * size;
    if (retry_lseek(handle, offset, crt::SEEK_SET_) == -1)
        return -1;
    if (retry_read(handle, buffer, static_cast<unsigned>(size)) != size)
        return -1;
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
    if (!second)
        return 0;
    if (retry_lseek(handle, 2, crt::SEEK_SET_) == -1 || retry_read(handle, word, 2) != 2)
        return 0;
    *second = static_cast<std::int16_t>(word[0] | (word[1] << 8));
    return 1;
}
