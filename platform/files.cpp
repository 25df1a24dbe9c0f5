/*
 * Carries out Win32 directory searches, file and directory calls and temporary file naming with
 * POSIX calls. FindFirstFileA reads the whole directory at once, filters and sorts the names, and
 * keeps the filled records in the table behind finds(); FindNextFileA walks that snapshot and
 * FindClose drops it, so a handle is only a key into the table. GetFileAttributesA shares
 * fill_find_data with the search, so both derive attributes by the same rules. The search, removal
 * and attribute calls pass their path through resolve_ci first.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/sysfile.h"

namespace {

struct FindState {
    std::vector<WIN32_FIND_DATAA> entries;
    // Index of the record FindNextFileA copies next; it equals entries.size() once the search is
    // used up.
    std::size_t next = 0;
};

std::map<std::uintptr_t, std::unique_ptr<FindState>>& finds()
{
    static std::map<std::uintptr_t, std::unique_ptr<FindState>> table;
    return table;
}

// Only counts up, so a closed search's handle does not come to mean a later search.
std::uintptr_t g_next_find = 0x1000;

FILETIME to_filetime(const struct timespec& ts)
{
    // 100-nanosecond intervals since 1601-01-01.
    constexpr std::uint64_t kEpochDiff = 11644473600ULL;
    // The Unix epoch itself gives 116444736000000000, split into high 0x019DB1DE and low
    // 0xD53E8000.
    std::uint64_t t = (static_cast<std::uint64_t>(ts.tv_sec) + kEpochDiff) * 10000000ULL +
                      static_cast<std::uint64_t>(ts.tv_nsec) / 100;
    return FILETIME{static_cast<DWORD>(t & 0xFFFFFFFF), static_cast<DWORD>(t >> 32)};
}

void fill_find_data(const std::string& full, const std::string& name, WIN32_FIND_DATAA& d)
{
    // Cleared first, so that when stat fails the times and size are zero beside the name.
    std::memset(&d, 0, sizeof d);
    std::snprintf(d.cFileName, sizeof d.cFileName, "%s", name.c_str());
    struct stat st;
    // stat follows symbolic links, so a dangling link ends here and is still listed, as a normal
    // file.
    if (::stat(full.c_str(), &st) != 0) {
        d.dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
        return;
    }
    DWORD attr = 0;
    if (S_ISDIR(st.st_mode))
        attr |= FILE_ATTRIBUTE_DIRECTORY;
    if (::access(full.c_str(), W_OK) != 0)
        attr |= FILE_ATTRIBUTE_READONLY;
    if (!name.empty() && name[0] == '.' && name != "." && name != "..")
        attr |= FILE_ATTRIBUTE_HIDDEN;
    // FILE_ATTRIBUTE_NORMAL is valid only alone, so it is used when no other bit was set.
    d.dwFileAttributes = attr ? attr : FILE_ATTRIBUTE_NORMAL;
    d.ftCreationTime = to_filetime(st.st_ctim);
    d.ftLastAccessTime = to_filetime(st.st_atim);
    d.ftLastWriteTime = to_filetime(st.st_mtim);
    // A 5 GiB file (0x140000000 bytes) is stored as high 1 and low 0x40000000.
    std::uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint64_t>(st.st_size);
    d.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    d.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFF);
}

// Matches the whole name, recursing at each run of stars. For "*.txt" and "a.b.txt" the rest
// ".txt" is tried at each position in turn, fails at ".b.txt" and succeeds at the last dot.
bool match_here(const char* p, const char* n)
{
    for (; *p; ++p, ++n) {
        if (*p == '*') {
            while (*p == '*')
                ++p;
            if (!*p)
                return true;
            // The rest starts with something other than a star and so needs a character; the end
            // of the name need not be tried.
            for (; *n; ++n)
                if (match_here(p, n))
                    return true;
            return false;
        }
        if (!*n)
            return false;
        // The casts matter for bytes above 127: toupper is undefined for negative values other
        // than EOF.
        if (*p != '?' && std::toupper(static_cast<unsigned char>(*p)) != std::toupper(static_cast<unsigned char>(*n)))
            return false;
    }
    return *n == '\0';
}

}  // namespace

bool wildcard_match(const char* pattern, const char* name)
{
    if (!pattern || !name)
        return false;
    if (match_here(pattern, name))
        return true;
    // As on Windows, "name.*" also matches "name" without an extension.
    std::size_t len = std::strlen(pattern);
    // This is also how "*.*" finds "README": the first pass wants a dot, the second matches with
    // "*" alone.
    if (len >= 2 && pattern[len - 2] == '.' && pattern[len - 1] == '*')
        return match_here(std::string(pattern, len - 2).c_str(), name);
    return false;
}

HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data)
{
    if (!pattern || !data || !*pattern) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::string p = pattern;
    std::size_t slash = p.rfind(PATH_SEP);
    std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : p.substr(0, slash));
    // A pattern ending in the separator leaves an empty mask, which matches no entry and ends in
    // ERROR_FILE_NOT_FOUND.
    std::string mask = slash == std::string::npos ? p : p.substr(slash + 1);
    dir = resolve_ci(dir);
    DIR* d = sysfile::opendir(dir);
    if (!d) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d))
        if (wildcard_match(mask.c_str(), e->d_name))
            names.emplace_back(e->d_name);
    ::closedir(d);
    if (names.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::sort(names.begin(), names.end());
    auto state = std::make_unique<FindState>();
    for (const std::string& n : names) {
        WIN32_FIND_DATAA fd;
        fill_find_data(path_join(dir, n), n, fd);
        state->entries.push_back(fd);
    }
    *data = state->entries[0];
    // Entry 0 has just been handed to the caller.
    state->next = 1;
    std::uintptr_t id = g_next_find++;
    finds()[id] = std::move(state);
    return reinterpret_cast<HANDLE>(id);
}

BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data)
{
    auto it = finds().find(reinterpret_cast<std::uintptr_t>(find));
    if (it == finds().end() || !data) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    FindState& s = *it->second;
    if (s.next >= s.entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *data = s.entries[s.next++];
    return TRUE;
}

BOOL FindClose(HANDLE find)
{
    // Erasing the entry frees its records; an unknown or already closed handle erases nothing and
    // gives FALSE.
    return finds().erase(reinterpret_cast<std::uintptr_t>(find)) ? TRUE : FALSE;
}

BOOL CreateDirectoryA(LPCSTR path, void*)
{
    if (!path)
        return FALSE;
    if (sysfile::mkdir(path, 0755) == 0)
        return TRUE;
    SetLastError(errno == EEXIST ? ERROR_ALREADY_EXISTS : ERROR_PATH_NOT_FOUND);
    return FALSE;
}

BOOL RemoveDirectoryA(LPCSTR path)
{
    if (!path)
        return FALSE;
    if (sysfile::rmdir(resolve_ci(path)) == 0)
        return TRUE;
    SetLastError(errno == ENOTEMPTY ? ERROR_DIR_NOT_EMPTY : ERROR_PATH_NOT_FOUND);
    return FALSE;
}

BOOL DeleteFileA(LPCSTR path)
{
    if (!path)
        return FALSE;
    std::string p = resolve_ci(path);
    struct stat st;
    // lstat looks at a link itself, so a link to a directory is not refused as a directory.
    if (::lstat(p.c_str(), &st) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (S_ISDIR(st.st_mode) || sysfile::unlink(p) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

DWORD GetFileAttributesA(LPCSTR path)
{
    if (!path)
        return INVALID_FILE_ATTRIBUTES;
    std::string p = resolve_ci(path);
    struct stat st;
    // Checked here because fill_find_data reports a missing file as a normal one.
    if (sysfile::stat(p, &st) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    WIN32_FIND_DATAA d;
    fill_find_data(p, path_name(p), d);
    return d.dwFileAttributes;
}

LONG CompareFileTime(const FILETIME* a, const FILETIME* b)
{
    if (!a || !b)
        return 0;
    std::uint64_t x = (static_cast<std::uint64_t>(a->dwHighDateTime) << 32) | a->dwLowDateTime;
    std::uint64_t y = (static_cast<std::uint64_t>(b->dwHighDateTime) << 32) | b->dwLowDateTime;
    return x < y ? -1 : (x > y ? 1 : 0);
}

DWORD GetModuleFileNameA(HMODULE, LPSTR buffer, DWORD size)
{
    if (!buffer || size == 0)
        return 0;
    std::string p = program_dir() + "VANTREL.EXE";
    std::snprintf(buffer, size, "%s", p.c_str());
    // The length actually stored: a 20-character path in a buffer of 8 is cut to 7 characters, and
    // 7 is returned.
    return static_cast<DWORD>(std::min<std::size_t>(p.size(), size - 1));
}

UINT GetTempFileNameA(LPCSTR dir, LPCSTR prefix, UINT unique, LPSTR buffer)
{
    if (!dir || !buffer)
        return 0;
    std::string pre = prefix ? std::string(prefix).substr(0, 3) : std::string();
    auto name_for = [&](UINT n) {
        char tail[16];
        std::snprintf(tail, sizeof tail, "%X.TMP", n & 0xFFFF);
        return path_join(dir, pre + tail);
    };
    if (unique != 0) {
        // A number given by the caller only forms the name; no file is created or looked for.
        std::string p = name_for(unique);
        std::snprintf(buffer, MAX_PATH, "%s", p.c_str());
        return unique & 0xFFFF;
    }
    UINT start = static_cast<UINT>((std::time(nullptr) ^ ::getpid()) & 0xFFFF);
    for (UINT i = 0; i < 0x10000; ++i) {
        // 0 would mean failure to the caller, so 1 takes its place when the count wraps past
        // 0xFFFF.
        UINT n = ((start + i) & 0xFFFF) ? ((start + i) & 0xFFFF) : 1;
        std::string p = name_for(n);
        // O_EXCL makes the check and the creation one step, so two processes cannot both claim the
        // same name.
        int fd = sysfile::open(p, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
        if (fd >= 0) {
            sysfile::close(fd);
            std::snprintf(buffer, MAX_PATH, "%s", p.c_str());
            return n;
        }
        // Only a taken name is worth another number; other errors, such as a missing directory,
        // would repeat.
        if (errno != EEXIST)
            return 0;
    }
    return 0;
}
